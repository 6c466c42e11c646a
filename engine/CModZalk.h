// CModZalk: the voice and patch engine of one plug-in instance.
//
// The engine holds every module by value (nine oscillators, four filters, eight envelopes, two
// amplifiers, the mixer, the trigger delay, the noise source, two LFOs, four envelope followers,
// the formant filter, the ring modulator, the frequency shifter, two sample-and-holds, the step
// sequencer, and per output bus a filter bank, a delay, a chorus and a phaser), one parameter
// record per module type, the lookup tables the modules share, and patchable outputs of its own
// (keyboard gates and followers, wheel, pads, velocity, pressure, external gates, end-of-sound
// gates, the host's input audio and the final mix).
//
// Life: construction (all zero, nothing allocated) -> Init (everything allocated at 44100 Hz;
// answers 1 after releasing everything when memory ran out) -> commands, connections and
// rendering -> Fin -> destruction. Every entry point does nothing while the engine is not
// initialised (before Init, after a failed Init, after Fin), so a caller that ignores Init's
// answer never reaches freed or missing buffers.
//
// Voices: up to 32, in one of three play modes: poly (a voice per note, stealing released then
// oldest voices), mono (voice 0 with a stack of held notes, last-note priority) and unison (every
// voice in use plays voice 0's note; the voice spread detunes and pans them). Keyboard pitch
// reaches oscillators and filters through four keyboard followers, each a position in the
// semitone table per voice (CModZalkVoix.cpp).
//
// Sources: life and own outputs (CModZalk.cpp), voices and followers (CModZalkVoix.cpp),
// commands (CModZalkCommandes.cpp), block rendering (CModZalkSynthese.cpp), audio queues and
// editor queries (CModZalkFiles.cpp), patch routing (CModZalkRoutage.cpp).
//
// Threads: the engine takes no lock. Commands, connections and rendering must not overlap; the
// caller serialises them. Nothing here allocates outside Init and Fin.
#pragma once

#include "engine/CAdsr.h"
#include "engine/CBodshift.h"
#include "engine/CChorus.h"
#include "engine/CDelai.h"
#include "engine/CDualTriggDelai.h"
#include "engine/CFiltrage.h"
#include "engine/CFormant.h"
#include "engine/CLfo.h"
#include "engine/CNoise.h"
#include "engine/COscillateur.h"
#include "engine/CPhaser.h"
#include "engine/CResonnateur.h"
#include "engine/CRingMod.h"
#include "engine/CSample.h"
#include "engine/CSequenceur.h"
#include "engine/CSuiveur.h"
#include "engine/CSuperMixe.h"
#include "engine/CVca.h"
#include "engine/ContratModule.h"
#include "engine/ParamModZalk.h"
#include "engine/TablesFonctions.h"
#include "engine/TravailMoteur.h"

#include <atomic>
#include <cstdint>

class CModZalk {
public:
    // Module counts.
    static constexpr int64_t kNbrOscillateurs = 9;
    static constexpr int64_t kNbrFiltres = 4;
    static constexpr int64_t kNbrAdsr = 8; // amplifier envelopes 0 and 1, then ENV1..ENV6
    static constexpr int64_t kNbrVca = 2;
    static constexpr int64_t kNbrLfo = 2;
    static constexpr int64_t kNbrSuiveurs = 4;
    static constexpr int64_t kNbrSample = 2;
    static constexpr int64_t kNbrBus = 2;
    static constexpr int64_t kNbrSuivisClavier = 4; // keyboard followers 1..4

    // Notes and velocities as note events limit them.
    static constexpr int64_t kNoteMin = 21;
    static constexpr int64_t kNoteMax = 127;
    static constexpr int64_t kNbrVelocites = 127; // velocity gains (k + 1) / 127, k = 0..126
    static constexpr int64_t kPasDeNote = -1;

    // Held-note stack of mono and unison play: 30 notes.
    static constexpr int64_t kNbrNotesPile = 30;

    // Play modes (command 24, Polyphonie).
    static constexpr int64_t kModeMono = 0;
    static constexpr int64_t kModeUnisson = 1;
    static constexpr int64_t kModePoly = 2;

    // Table sizes of Init.
    static constexpr int64_t kNbrTranspose = 25; // transpose tables, indexed by position x 24
    static constexpr int64_t kNbrBend = 48;      // bend ratios, indexed by range position x 47
    static constexpr float kCentreDemiTons = 508.0f;

    // Patch routing: output ids 0..158, input ids 0..204.
    static constexpr int64_t kNbrIdSorties = 159;
    static constexpr int64_t kNbrIdEntrees = 205;
    // External-input queue: samples per channel.
    static constexpr int64_t kTailleFileEntree = 8192;

    // The engine's own outputs, by the local numbers GetAdrOutput takes. Per-voice outputs have
    // 32 records; single outputs one, whatever the voice asked.
    static constexpr int64_t kLocalTriggClavier = 0;    // OUT_TRIGG_CLAVIER: keyboard gate
    static constexpr int64_t kLocalTriggOffClavier = 1; // OUT_TRIGG_OFF_CLAVIER: key-release gate
    static constexpr int64_t kLocalTriggSuivit1 = 2;    // OUT_TRIGG_SUIVIT1..4: 2..5
    static constexpr int64_t kLocalSuivitClavier1 = 6;  // OUT_SUIVIT_CLAVIER1..4: 6..9
    static constexpr int64_t kLocalMolette = 16;        // OUT_MOLETTE (single)
    static constexpr int64_t kLocalVelocite = 17;       // OUT_VELOCITE
    static constexpr int64_t kLocalAfterTouch = 18;     // OUT_AFTER_TOUCH
    static constexpr int64_t kLocalPad2d1X = 19;        // OUT_PAD2D1_X, _Y, OUT_PAD2D2_X, _Y: 19..22 (single)
    static constexpr int64_t kLocalTriggExtern1 = 23;   // OUT_TRIGG_EXTERN1, 2: 23, 24
    static constexpr int64_t kLocalFin1Trigg = 25;      // OUT_FIN1_TRIGG
    static constexpr int64_t kLocalFin2Trigg = 32;      // OUT_FIN2_TRIGG
    static constexpr int64_t kLocalExterneLeft = 33;    // OUT_EXTERNE_LEFT, _RIGHT: 33, 34 (single)
    static constexpr int64_t kLocalZfgLeft = 35;        // OUT_ZFG_LEFT, _RIGHT: 35, 36 (single)

    CModZalk();
    // Releases what Init allocated (Fin); the owner normally calls Fin first.
    ~CModZalk();
    CModZalk(const CModZalk&) = delete;
    CModZalk& operator=(const CModZalk&) = delete;

    // ---- Life (CModZalk.cpp) ----

    // Builds the lookup tables, initialises every module at 44100 Hz, allocates the engine's own
    // outputs and queues and sets every default. Reads NbrCanaux. Answers 0, or 1 when memory ran
    // out, after releasing everything (the engine then stays uninitialised and inert).
    int64_t Init(const ParamModZalk& p);
    // Releases everything Init allocated; the engine is inert afterwards. Safe to call twice.
    void Fin();
    // New sample rate in Hz (command 26): silences every voice, runs one block at the old rate
    // so that the silence reaches every buffer, then hands the rate to every module and renews
    // the engine's smoothing coefficients; then puts the voices (notes, stacks, glides, keyboard
    // followers) at rest and restarts (ReStart), so that the engine goes on as a fresh one at the
    // new rate with the same settings. Rates that are not positive are ignored.
    void ChgtFreqEch(float freqEch);
    // Puts every voice's envelopes to rest, empties the delay, chorus and phaser lines, puts every
    // level glide (amplifiers, mixer AM, frequency shifter, bus effects, pans, master volume,
    // wheel, pads) back at its start, from which it glides to the value set, and zeroes the samples
    // of the audio queues (fill levels stay). No value that went wrong survives it.
    void ReStart();
    // Every note off (command 1 with note -1), then ReStart.
    void PanicReStart();
    // 1 between a successful Init and Fin.
    int64_t EstInitialise() const { return Initialise; }

    // ---- Commands (CModZalkCommandes.cpp) ----

    // Applies command `code` with the fields of `p` it reads; other codes do nothing. Command 16
    // writes the clamped pulse width back into p.Width. Answers 0.
    int64_t Parametrage(ParamModZalk& p, int64_t code);

    // ---- Block rendering (CModZalkSynthese.cpp) ----

    // Renders one block of 44 samples of the stereo output into `gauche` and `droite` (the
    // output queue calls it). Nothing while the engine is not initialised.
    void Synthese(float* gauche, float* droite);
    // What the instance has rendered since construction (TravailMoteur.h): its own counts and
    // its modules'. Gathered on call; rendering only raises plain counters.
    TravailMoteur Travail() const;

    // ---- Audio queues and editor queries (CModZalkFiles.cpp) ----

    // Delivers *nbr samples (of the waiting ones plus at most one block rendered now) into the
    // arrays, replacing their contents; stores the count delivered in *nbr and 1 in *encore when
    // samples still wait. The right array is written only for two channels. A caller that needs
    // more calls again with its arrays advanced. An engine that is not initialised delivers
    // silence. Answers 0.
    int64_t SortieEchantillons(float* gauche, float* droite, int64_t* nbr, int64_t* encore);
    // The same, adding to the arrays' contents.
    int64_t SortieEchantillonsAdd(float* gauche, float* droite, int64_t* nbr, int64_t* encore);
    // Appends `nbr` samples of the host's input (a null array gives zeros) to the external-input
    // queue of 8192 samples per channel; what does not fit is dropped. Answers 0.
    int64_t EntreeEchantillons(const float* gauche, const float* droite, int64_t nbr);
    // Samples waiting in the output queue (below one block between calls).
    int64_t TestFifoSortie() const { return RemplissageSortie; }
    // Whether a block with a non-zero first input sample was read since the last call (read and
    // cleared).
    int64_t GetEtatExterneLeft();
    int64_t GetEtatExterneRight();
    // Gate state of envelope follower n (0..3), 0 for other numbers.
    int64_t GetEtatSuiveur(int64_t n) const;
    // Pulse flag of LFO 1 for 0, of LFO 2 for any other value (read and cleared).
    int64_t GetEtatLfo(int64_t n);
    // The sequencer's current step 0..7.
    int64_t GetPasSequenceur() const;
    // Formant band `bande` (held within 0..3): frequency in Hz, gain in dB, width.
    void GetFormantFilter(int64_t bande, float* frequence, float* gain, float* largeur) const;
    // The editor's idle hook: nothing to do.
    void IdleFonction() {}

    // ---- Patch routing (CModZalkRoutage.cpp) ----
    // Output ids 0..158 and input ids 0..204. An id outside its range is no connection: it
    // touches no table and calls no module; neither does a voice outside 0..31.

    // Connects output `sortie` to input `entree` for all 32 voices, unless the input is taken.
    // Answers 0.
    int64_t ValideConnection(int64_t sortie, int64_t entree);
    // Disconnects the input for all voices and returns the references it held on its output.
    void LibereConnectionEntree(int64_t entree);
    // The output feeding the input, -1 when free.
    int64_t RetourneConnectionEntree(int64_t entree) const;
    // The input most recently connected to the output (reset by any disconnection of it), -1.
    int64_t RetourneConnectionSortie(int64_t sortie) const;
    // The output's record for the voice, with one reference taken; null for an unknown id.
    BufferAudio* RechercheAdresseSortie(int64_t sortie, int64_t voix);
    // Returns one reference on the output.
    void LibereAdresseSortie(int64_t sortie, int64_t voix);
    // Binds (unbinds) the input of the voice to the record; ids with no input do nothing.
    void InitAdresseEntree(int64_t entree, BufferAudio* b, int64_t voix);
    void LibereAdresseEntree(int64_t entree, int64_t voix);

    // ---- Voices and keyboard followers (CModZalkVoix.cpp) ----

    // Note events (command 1): Note limited to 21..127, Velocite to 0..126.
    void NoteOnPolyphonique(const ParamModZalk& p);
    void NoteOffPolyphonique(const ParamModZalk& p);
    void NoteOnMonophonique(const ParamModZalk& p);
    void NoteOffMonophonique(const ParamModZalk& p);
    // Voice count n (clamped to 1..32) to the engine and every module; the releasing-voice limit
    // becomes n - 1.
    void ProgPolyphonique(int64_t n);
    // Gate operation on the 32 records of one of the engine's trigger outputs, for voice `voix`
    // (0..31; others do nothing): on sets the gate (or the retrigger pulse when it is already
    // set), off clears it; voice 0's record carries the any-gate cell and its pulse.
    void TriggOnOff(BufferAudio* sortie, int64_t on, int64_t voix);
    // Cell 0 of the voice's keyboard gate: 1 while the voice is gated (0 for a voice outside 0..31).
    int64_t GetToucheEnfoncee(int64_t voix) const;

    // Follower k (1..4) of voice `voix` takes the pitch p (in notes): table position and output
    // value. Other followers and voices do nothing.
    void MajSuivitClavier(float p, int64_t voix, int64_t k);
    // x times follower h's ratio for the voice (x unchanged for h outside 1..4). The position is
    // held within the semitone table.
    float AppliqueSuiviClavierOsc(float x, int64_t h, int64_t voix) const;
    float AppliqueSuiviClavierFiltre(float x, int64_t h, int64_t voix) const;
    // Range trigger of follower k (1..4) for note n on voice `voix`.
    void TriggSuivitClavier(int64_t n, int64_t voix, int64_t k);

    // ---- Engine outputs (CModZalk.cpp) ----

    // The record of output `local` for voice `voix` (the one record of a single output); counts
    // one reference. Null, and nothing counted, for a local that names no output or a voice
    // outside 0..31.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference on that output (not below 0); answers the total of references on all
    // the engine's outputs.
    int64_t LibereAdrOutput(int64_t local, int64_t voix);
    // References held on output `local` (0 for a local that names no output).
    int64_t GetNbrReferences(int64_t local) const;

private:
    // Read access for the engine's tests.
    friend struct AccesTestModZalk;

    // The engine's own outputs, by slot: ten per-voice trigger outputs, six per-voice sample
    // outputs, nine single outputs.
    enum SortieMoteur : int {
        kTriggClavier,
        kTriggOffClavier,
        kTriggSuivit1,
        kTriggSuivit2,
        kTriggSuivit3,
        kTriggSuivit4,
        kTriggExtern1,
        kTriggExtern2,
        kFin1Trigg,
        kFin2Trigg,
        kSuivitClavier1,
        kSuivitClavier2,
        kSuivitClavier3,
        kSuivitClavier4,
        kVelocite,
        kAfterTouch,
        kMolette,
        kPad2d1X,
        kPad2d1Y,
        kPad2d2X,
        kPad2d2Y,
        kExterneLeft,
        kExterneRight,
        kZfgLeft,
        kZfgRight,
        kNbrSortiesMoteur
    };
    static constexpr int kNbrSortiesTrigg = kSuivitClavier1;                // slots 0..9
    static constexpr int kNbrSortiesParVoix = kMolette;                     // slots 0..15
    static constexpr int kNbrSortiesUniques = kNbrSortiesMoteur - kMolette; // slots 16..24

    // Slot of a local output number, -1 for none.
    static int Emplacement(int64_t local);
    // The records of a slot: 32 for a per-voice output, one for a single output.
    BufferAudio* Sortie(int slot);
    bool Reference(int slot) const { return References[slot].Nombre > 0; }

    // Keyboard follower k (1..4).
    struct SuiviClavier {
        int64_t Seuil = 0;     // threshold note: pitches at or below it count as it
        int64_t Pivot = 0;     // note at which the follower is neutral
        float Pente = 0.0f;    // semitones of ratio per semitone of pitch
        int64_t TriggBas = 0;  // range trigger: lower note
        int64_t TriggHaut = 0; // range trigger: upper note
        int64_t SuitGlide = 0; // 1: takes the glide position, 0: the note
        int64_t DemiTons = 0;  // 1: ratios without interpolation (glides in semitone steps)
        int64_t SuitBend = 0;  // 1: its targets bend
        float SigneBend = 0.0f;
        float Position[kNbrVoix] = {}; // semitone-table position
        float Valeur[kNbrVoix] = {};   // output value -1..1
    };

    // Per oscillator settings (commands 16, 100, 34, 36).
    struct ReglageOscillateur {
        int64_t ChoixKeyb = 0;
        int64_t ChoixSeq = 0;
        int64_t SuiviClavier = 0;
        float Largeur = 0.0f;         // fine width
        float FacteurGrossier = 0.0f; // footage x transpose x coarse tune
        float FacteurAccord = 0.0f;   // fine tune
        int64_t SyncOn = 0;
        int64_t ModeLfo = 0; // low-frequency mode
        float FacteurBend = 0.0f;
    };

    // Per filter settings (commands 17 to 20, 96 to 99, 36).
    struct ReglageFiltre {
        int64_t Type = 0;
        float Coupure = 0.0f; // base cutoff, Hz
        float Resonance = 0.0f;
        float ValeurBrute = 0.0f;
        float Gain = 0.0f; // dB
        int64_t ChoixKeyb = 0;
        int64_t ChoixSeq = 0;
        float FacteurBend = 0.0f;
    };

    // Per output bus rendering state.
    struct Bus {
        float PanGaucheCible = 0.0f, PanDroiteCible = 0.0f;
        float PanGauche = 0.0f, PanDroite = 0.0f;
        int64_t Resonnateur = 0;  // filter bank on
        int64_t Delai = 0;        // delay on
        int64_t ChorusPhaser = 0; // chorus-or-phaser on
        float* Buffer = nullptr;  // one block
        int64_t Ecrit = 0;
        float NiveauFin = 0.0f; // end-of-sound level follower
        int64_t Sonne = 0;
        int64_t EtatTrigg = 0;
    };

    // On flags of the modules, read once at the start of every block.
    struct Actifs {
        int64_t Vca[kNbrVca] = {};
        int64_t Noise = 0, Formant = 0, RingMod = 0, Bodshift = 0;
        int64_t Sample[kNbrSample] = {};
        int64_t Suiveur[kNbrSuiveurs] = {};
        int64_t Lfo[kNbrLfo] = {};
        int64_t Filtre[kNbrFiltres] = {};
        int64_t Osc[kNbrOscillateurs] = {};
    };

    // Life helpers (CModZalk.cpp).
    template <class F> void PourChaqueModule(F f);
    int64_t InitModules();
    int64_t AlloueSortiesMoteur();
    void Defauts();
    void VoixAuRepos();
    void LissagesAuRepos();
    // The queues' fill levels as Init leaves them: the input behind its cushion of two silent
    // blocks, the output empty (ReStart zeroes their samples).
    void FilesAuDepart();
    // Every module output of every voice zeroed, history and cells included (a module skips a silent
    // voice and would hand its last block to the voice's next note), the amplifiers' bus feeds too.
    void EffaceSortiesModules();
    void EcartInit();
    void EcartVoix(float amplitude);
    void ChgtFreqBloc();
    // The voice state to the modules that follow it; with `tous`, whatever their on flags.
    void EtatVoixModules(int64_t voix, int64_t etat, bool tous);

    // Rendering helpers (CModZalkSynthese.cpp).
    void LitActifs();
    void SortiesControle();
    void Voix(int64_t voix);
    void Glisse(int64_t voix);
    float Accord(int64_t rangee) const;
    void SuiviSansClavier();
    void BusSortie(int64_t b, float* gauche, float* droite);
    void FinDeSon(int64_t b);
    void Gains(Bus& bus, float facteur, float* gauche, float* droite, bool ajoute);
    void EffetsBus(int64_t b, float* gauche, float* droite);
    void VolumeGeneral(float* gauche, float* droite);
    void Plafonne(float* gauche, float* droite) const;
    void EffaceImpulsions();

    // Queue helpers (CModZalkFiles.cpp).
    int64_t Livre(float* gauche, float* droite, int64_t* nbr, int64_t* encore, bool ajoute);
    void LitEntreeExterne();
    void AjouteEntree(const float* gauche, const float* droite, int64_t nbr);

    // Routing helper (CModZalkRoutage.cpp): f applied to one module instance.
    template <class F> decltype(auto) Visite(uint8_t module, int64_t instance, F f);

    // Command helpers (CModZalkCommandes.cpp).
    void ReglageOsc(ParamModZalk& p);
    void ChoixSequence(int64_t& choix, int64_t nouveau);

    // Voice helpers (CModZalkVoix.cpp).
    int64_t Gate(int slot, int64_t voix) const;
    void DemarreVoix(int64_t voix, int64_t note);
    void RelanceLfo(int64_t voix);
    void RelacheVoix(int64_t voix);
    void RemplitVelocite(int64_t voix, float gain);
    void CompactePile();
    void ReinitialiseClavier();
    void ReglageSuivi(int64_t k, const ParamModZalk& p);
    void ReglageBend(float bend);
    void ModeJeu(int64_t mode);
    float AppliqueSuivi(float x, int64_t h, int64_t voix) const;

    // ---- Modules, each type with its shared record ----
    COscillateur Oscillateurs[kNbrOscillateurs];
    ParamOscillateur ParamOsc;
    CFiltrage Filtres[kNbrFiltres];
    ParamFiltrage ParamFiltre;
    CAdsr Adsr[kNbrAdsr];
    ParamAdsr ParamEnv;
    CVca Vca[kNbrVca];
    ParamVca ParamAmpli;
    CSuperMixe SuperMixe;
    ParamSuperMixe ParamMixe;
    CDualTriggDelai DualTriggDelai;
    ParamDualTriggDelai ParamTriggDelai;
    CNoise Noise;
    ParamNoise ParamBruit;
    CLfo Lfo[kNbrLfo];
    ParamLfo ParamLfos;
    CSuiveur Suiveurs[kNbrSuiveurs];
    ParamSuiveur ParamSuivi;
    CFormant Formant;
    ParamFormant ParamForm;
    CRingMod RingMod;
    ParamRingMod ParamRing;
    CBodshift Bodshift;
    ParamBodshift ParamBod;
    CSample Samples[kNbrSample];
    ParamSample ParamSampleHold;
    CResonnateur Resonnateurs[kNbrBus];
    // The last settings each band received, so that a rate change can set a bank up afresh.
    ParamResonnateur BandesRecues[kNbrBus][CResonnateur::kNbrBandes] = {};
    int64_t BandeRecue[kNbrBus][CResonnateur::kNbrBandes] = {};
    ParamResonnateur ParamReso;
    CDelai Delais[kNbrBus];
    ParamDelaiSte ParamDelai;
    CChorus Chorus[kNbrBus];
    ParamChorus ParamCho;
    CPhaser Phasers[kNbrBus];
    ParamPhaser ParamPha;
    CSequenceur Sequenceur;
    ParamSequenceur ParamSeq;

    TablesFonctions Tables;

    // ---- Engine-wide scalars ----
    int64_t Initialise = 0;
    float FreqEchKhz = 0.0f;
    float FreqEch = 0.0f;
    float InvFreqEch = 0.0f;
    int64_t NbrEchSynthese = 0;
    int64_t NbrEchGarde = 0;
    int64_t NbrEchTotal = 0;
    int64_t NbrCanaux = 0;
    int64_t NbrOscillateursActifs = 0;
    float CoefRapide = 0.0f;    // 0.1 ms: wheel and pads
    float CoefMoyen = 0.0f;     // 3 ms: aftertouch
    float CoefPanVolume = 0.0f; // bus pan gains and master volume
    float CoefNiveau = 0.0f;    // 100 ms: end-of-sound level follower

    // The engine's own counts of what it renders: blocks, module blocks, sounding voices.
    TravailMoteur Compte;

    // ---- Voices ----
    int64_t NbrVoixDemandees = 0; // command 101
    int64_t NbrVoix = 0;          // voices in use: every per-voice loop runs below it
    int64_t LimiteRelease = 0;
    int64_t VoixMono = 0;
    int64_t Poly = 0, Unisson = 0, VoixPartagee = 0;
    int64_t Legato = 0, RetriggClavier = 0;
    int64_t Glide = 0;     // glide on
    float PasGlide = 0.0f; // notes per block
    int64_t Pedale = 0;
    int64_t Note[kNbrVoix] = {};
    float GainVelocite[kNbrVoix] = {};
    int64_t EtatVoix[kNbrVoix] = {};
    int64_t ToucheTenue[kNbrVoix] = {};
    int64_t PremiereNote[kNbrVoix] = {};
    float PositionGlide[kNbrVoix] = {};
    float AfterTouchCible[kNbrVoix] = {};
    float AfterTouchCourant[kNbrVoix] = {};
    float FacteurEcart[kNbrVoix] = {}; // pitch spread
    float PoidsBus1[kNbrVoix] = {};    // pan weight A
    float PoidsBus2[kNbrVoix] = {};    // pan weight B
    int64_t PileNotes[kNbrVoix] = {};
    float PileGains[kNbrVoix] = {};
    int64_t NbrNotesPileCourant = 0;
    double EcartX = 0.0; // spread sequence state
    double EcartR = 0.0;

    // ---- Pitch ----
    SuiviClavier Suivis[kNbrSuivisClavier];
    ReglageOscillateur ReglagesOsc[kNbrOscillateurs];
    ReglageFiltre ReglagesFiltre[kNbrFiltres];
    float BaseBendOsc = 0.0f;
    float BaseBendFiltre = 0.0f;
    float FrequenceClavier = 0.0f; // keyboard base frequency, Hz
    float AccordGlobal = 0.0f;     // global tuning factor
    double DemiTon = 0.0;          // 2^(1/12)

    // ---- Small tables ----
    float TableVelocite[kNbrVelocites] = {};
    float TableTransposeDemiTons[kNbrTranspose] = {};
    float TableTransposeQuartes[kNbrTranspose] = {};
    float TableBend[kNbrBend] = {};
    float SeuilFin[3] = {}; // 10^-3, 10^-3.5, 10^-3.75

    // ---- Rendering state ----
    Bus Buses[kNbrBus];
    float DryDelai = 0.0f;
    float DryEffet = 0.0f;
    int64_t ChorusChoisi = 0;
    float VolumeCible = 0.0f, Volume = 0.0f;
    int64_t TonReference = 0;
    float PhaseReference = 0.0f;
    float MoletteCible = 0.0f, MoletteCourante = 0.0f;
    float PadsCibles[4] = {}, PadsCourants[4] = {};
    BufferAudio* SortiesVca[kNbrVca][kNbrVoix] = {}; // the amplifiers' bus feeds

    Actifs On;
    float* Temporaire[2] = {}; // bus 2's chorus or phaser ahead of its delay, one block each

    // ---- Audio queues ----
    float* FileSortie[2] = {};
    int64_t RemplissageSortie = 0;
    float* FileEntree[2] = {};
    int64_t LectureEntree = 0;
    int64_t RemplissageEntree = 0;
    int64_t EntreeActive = 0;
    // Activity of the external input, read and cleared by the editor's thread.
    std::atomic<int64_t> ActiviteEntree[2] = {};

    // ---- Engine outputs ----
    SortieModule SortiesParVoix[kNbrSortiesParVoix];
    BufferAudio SortiesUniques[kNbrSortiesUniques];
    CompteurReferences References[kNbrSortiesMoteur];
    CompteurReferences TotalReferences;

    // ---- Routing: the output id feeding each input, the input last fed by each output ----
    int64_t ConnectionEntree[kNbrIdEntrees] = {};
    int64_t ConnectionSortie[kNbrIdSorties] = {};
};
