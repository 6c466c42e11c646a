// COscillateur: the engine's audio oscillator, polyphonic over up to 32 voices.
//
// Per voice it renders a band-limited ramp (saw), a band-limited pulse of variable width
// (square, levels -0.5 and +0.5), a sine (amplitude 1), a triangle (the pulse filtered, or a
// true triangle in low-frequency mode), a sync signal for other oscillators (one tick position
// per sample) and a gate (1 while the pulse is high in a block whose FM was constant).
// Modulation per voice: four exponential FM inputs (16^(amount x input) on the frequency), one
// linear FM input (10000 Hz per unit), two pulse-width inputs and one hard-sync input.
//
// The engine sends every voice its base frequency in Hz, width and state before each block
// (sub-command 3) and calls Synthese once per block of 44 samples. Generation runs one to two
// blocks ahead of reading: each voice writes into rings of 256 slots (ramp, pulse, triangle,
// sine, sync positions), because a band-limited step reaches samples before its edge; the
// block driver copies one block per call from a read index shared by all voices into the
// output buffers that some input reads. How the rings are written (phase, edges, step tables,
// sync) is told in OscillateurGeneration.cpp.
//
// Local numbers (GetAdrOutput, LibereAdrOutput, SetAdrBufferModulation, LibereAdrInput):
//   outputs  1 saw, 2 square, 3 triangle, 4 sine, 16 sync (kind 1), 17 trigger (kind 2)
//   inputs   9, 10, 12, 13 exponential FM 1, 2, 4, 5; 11 linear FM (FM 3); 14, 15 PWM 1, 2;
//            16 sync (takes only a sync-kind buffer)
#pragma once

#include "engine/ContratModule.h"
#include "engine/TablesFonctions.h"

#include <cstdint>

// The record the engine shares among its nine oscillators: it fills the fields a sub-command
// reads, then calls Parametrage of one oscillator. The oscillator copies what it needs at once.
struct ParamOscillateur {
    // Common head of the module records. The oscillator reads only the voice count (Init,
    // sub-commands 2 and 11); it reports block size and history itself (GetNbrEch*).
    int64_t NbrPolyphonie = 0;
    int64_t NbrEchSynthese = 0;
    int64_t NbrEchGarde = 0;

    int64_t Voie = 0;             // voice index (sub-command 3)
    float Frequence = 0.0f;       // voice base frequency in Hz (3)
    float Width = 0.0f;           // pulse width 0..0.5 (3)
    int64_t Etat = 0;             // voice state: 16 sounding, 18 silent (3)
    int64_t ConstantBloc = 0;     // 1: mark the voice's four audio outputs constant over the block (3)
    int64_t SuiviOff = 0;         // 1: keyboard tracking off, every output global (9)
    int64_t SyncOn = 0;           // hard-sync mode 0 off, 1 every master reset, 2 late resets only (3)
    int64_t ModeOsc = 0;          // random start phase on/off (4); accepted and unused (10)
    int64_t ModeLfo = 0;          // low-frequency mode (5)
    float CoefDerive = 0.0f;      // drift smoothing coefficient per block (6)
    float AmplitudeDerive = 0.0f; // drift depth (6)
    float Amount[5] = {};         // FM amounts 1..5 (7); PWM amounts 1, 2 in the first two (8)

    // The engine's sine table: TailleTableSinus entries of sin(2 pi i / size) and a wrap entry.
    int64_t TailleTableSinus = 0;
    const float* TableSinus = nullptr;
    // The engine's table of 16^x over [MinPuissance16, MaxPuissance16).
    const float* TablePuissance16 = nullptr;
    int64_t TailleTablePuissance16 = 0;
    float MinPuissance16 = 0.0f;
    float MaxPuissance16 = 0.0f;
};

class COscillateur {
public:
    // Local numbers of the outputs.
    static constexpr int64_t kSortieScie = 1;
    static constexpr int64_t kSortieCarre = 2;
    static constexpr int64_t kSortieTriangle = 3;
    static constexpr int64_t kSortieSinus = 4;
    static constexpr int64_t kSortieSynchro = 16;
    static constexpr int64_t kSortieTrigg = 17;
    // Local numbers of the inputs.
    static constexpr int64_t kEntreeFm1 = 9;
    static constexpr int64_t kEntreeFm2 = 10;
    static constexpr int64_t kEntreeFm3 = 11; // linear
    static constexpr int64_t kEntreeFm4 = 12;
    static constexpr int64_t kEntreeFm5 = 13;
    static constexpr int64_t kEntreePwm1 = 14;
    static constexpr int64_t kEntreePwm2 = 15;
    static constexpr int64_t kEntreeSync = 16;

    // Sub-commands of Parametrage.
    static constexpr int64_t kCmdNbrVoix31 = 2; // voice count, at most 31
    static constexpr int64_t kCmdVoix = 3;      // state, frequency, width, sync mode of one voice
    static constexpr int64_t kCmdPhaseAleatoire = 4;
    static constexpr int64_t kCmdModeLfo = 5;
    static constexpr int64_t kCmdDerive = 6;
    static constexpr int64_t kCmdAmountsFm = 7;
    static constexpr int64_t kCmdAmountsPwm = 8;
    static constexpr int64_t kCmdSuiviOff = 9;
    static constexpr int64_t kCmdModeOsc = 10;
    static constexpr int64_t kCmdNbrVoix = 11; // voice count, at most 32
    static constexpr int64_t kCmdToutesVoixOn = 12;
    static constexpr int64_t kCmdToutesVoixOff = 13;

    // Sync cells: the value of a slot that holds no position.
    static constexpr int64_t kPasDePosition = -300000;

    COscillateur();
    ~COscillateur();
    COscillateur(const COscillateur&) = delete;
    COscillateur& operator=(const COscillateur&) = delete;

    // Sets up the oscillator for `frequenceEch` Hz and allocates its rings and output buffers;
    // `numero` (1..9) seeds its chaotic generators; `code` is not read. Takes the sine and 16^x
    // tables from the record, or builds its own when a pointer is null. Answers 0, or 1 after
    // freeing everything when memory ran out.
    int64_t Init(const ParamOscillateur& p, int64_t code, int64_t frequenceEch, int64_t numero);
    // Frees what Init allocated; safe to call twice.
    void Fin();
    // New sample rate in Hz: rate-dependent coefficients and the step table band. History, ring
    // size and lead keep their Init values.
    void ChgtFreq(float frequenceEch);
    // Picks oversampling, step table, step length and confirmation span for the stored rate.
    int64_t CalculDiscontinuite();
    // Applies one sub-command (constants above); unknown codes do nothing. Answers 0.
    int64_t Parametrage(const ParamOscillateur& p, int64_t sousCommande);
    // Renders one block for every voice that sounds and is read (or every voice with
    // process-all on).
    void Synthese();

    // Record of output `local` for voice `voix`; counts one reference and switches the module
    // on. Null for an unknown local or voice (the total still counts the call).
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference (an output's count stops at 0, the total does not); the module is off
    // when the total falls below 1. Answers the new total.
    int64_t LibereAdrOutput(int64_t local, int64_t voix);
    // Plugs input `local` (9..16) of voice `voix`; the sync input keeps only a sync-kind buffer.
    void SetAdrBufferModulation(int64_t local, BufferAudio* buffer, int64_t voix);
    // Unplugs input `local` (9..16) of voice `voix`.
    void LibereAdrInput(int64_t local, int64_t voix);
    // The active flag: the engine calls Synthese only while it is non-zero.
    int64_t OnOff() const { return Actif; }
    int64_t GetNbrEchSynthese() const { return NbrEchSynthese; }
    int64_t GetNbrEchGarde() const { return NbrEchGarde; }
    // Voice blocks generated since construction (TravailMoteur.h).
    int64_t VoixGenerees() const { return NbrVoixGenerees; }
    // Does nothing.
    void ReStart() {}

    // Longest rewind after an edge, in samples (Confirmation + 1).
    static constexpr int64_t kReculMax = 16;

    // Read-only views for tests and the engine's assembly.
    int64_t GetSurechantillonnage() const { return Surech; } // ticks per sample: 512, 1024 or 2048
    int64_t GetIndexLecture() const { return IndexLecture; }

private:
    // Output slots of the per-voice arrays.
    enum : int { kScie, kCarre, kTriangle, kSinus, kSynchro, kTrigg, kNbrSorties };
    // Modulation input slots.
    enum : int { kFm1, kFm2, kFm3, kFm4, kFm5, kPwm1, kPwm2, kSync, kNbrEntrees };
    // Rings of a voice.
    enum : int { kAnneauScie, kAnneauCarre, kAnneauTriangle, kAnneauSinus, kAnneauSynchro, kNbrAnneaux };

    // A modulation buffer (history + block floats) and its written flag.
    struct BufferModulation {
        float* Echantillons = nullptr; // first block sample; NbrEchGarde history samples in front
        int64_t Ecrit = 0;
    };

    // Per-voice state: the shell's fields and the generation state (OscillateurGeneration.cpp).
    struct Voix {
        // Shell.
        int64_t Etat = kEtatVoixSilence;
        int64_t Depart = 1;           // 1: the next pitch step starts a new note
        int64_t ArretEfface = 0;      // 1: a note ran; clear the voice once it stops running
        int64_t PositionEcriture = 0; // ring slot where generation continues
        int64_t References[kNbrSorties] = {};
        // What the current (or last) pass produces: the sine, the triangle, the edges (any of
        // ramp, pulse, sync, trigger, triangle).
        int64_t SinusLu = 0, TriangleLu = 0, FrontsUtiles = 0;

        // Pitch and width.
        float Frequence = 1.0f;        // Hz after modulation and clamping
        float Periode = 1.0f;          // 1 / Frequence, s
        float FrequenceBase = 0.0f;    // Hz from sub-command 3, times the drift factor
        float LargeurCible = 0.1f;     // width from sub-command 3
        float LargeurLissee = 0.1f;    // follows 0.5 x PWM + width target, 1 ms
        float LargeurAppliquee = 0.1f; // width of the current period parameters
        int64_t ModeSync = 0;          // from sub-command 3
        int64_t FmLente = 1;           // the FM of the last pass was constant over the block

        // Phase and edges (ticks = samples x oversampling).
        double Phase = 0.0;        // ramp value; falls by Inc per sample, jumps up at edges
        float Niveau = -0.5f;      // pulse value between edges
        int64_t Haut = 0;          // 1 while the pulse is high
        int64_t Position = 0;      // ticks since the last rising edge
        int64_t N = 0;             // period, ticks
        int64_t M = 0;             // high part, ticks
        double R = 0.0;            // 1 / (N - M)
        double Inc = 0.0;          // phase decrement per sample: os x R
        double SeuilBas = 0.0;     // a low pulse rises when the phase falls to it
        double SeuilHaut = 0.0;    // a high pulse falls when the phase falls to it
        double J = 0.0;            // phase jump at a falling edge: M x R
        int64_t EtatFront = 0;     // 0 free, 1 edge pending, 2 sync pending
        int64_t Compteur = 0;      // samples counted since the crossing or the sync
        double PhaseSync = 0.0;    // the phase at the master's reset instant
        int64_t DernierMaitre = 0; // master position of the last pending-sync sample, ticks
        int64_t ModeSyncVerrouille = 0;
        int64_t SlotFront = -1; // ring slot of the last edge, -1 none
        int64_t LargeurChangee = 0;
        int64_t FrequenceChangee = 0;

        // Triangle.
        float GainTri = 0.0f;        // current gain g
        float GainTriCible = 0.0f;   // target G = 4 x 6^(0.5 - w)
        float CoefPasseHaut = 0.99f; // a
        float CoefPasseBas = 0.0f;   // b
        float EtatTriS = 0.0f, EtatTriP = 0.0f;
        // Width and frequency of the last change of G and a; computed when the triangle reads them.
        float LargeurCoefTri = 0.1f, FrequenceCoefTri = 1.0f;
        int64_t CoefTriAJour = 1;
        float ValeurTriLfo = 0.0f, IncTriLfo = 0.0f; // low-frequency triangle ring content

        // Sine: index into the sine table and its increment per sample.
        float PhaseSinus = 0.0f;
        float IncSinus = 0.0f;

        // Rings, RingTaille slots each.
        float* AnneauScie = nullptr;
        float* AnneauCarre = nullptr;
        float* AnneauTriangle = nullptr;
        float* AnneauSinus = nullptr;
        int64_t* AnneauSynchro = nullptr;
        // Per ring (kAnneau*): clearing sweeps behind the reader still due before the whole
        // ring is back to its cleared content; a block that may write the ring starts a full
        // turn again, a ring at 0 holds only cleared slots.
        int64_t BalayagesDus[kNbrAnneaux] = {};
    };

    // Shell (COscillateur.cpp).
    void EffaceVoix(Voix& v, int64_t iv);
    void EffaceSorties(int64_t iv);
    void EffaceSortie(int64_t iv, int s);
    void CoefficientsLissage();
    void SortieEch(int64_t iv, bool carre, bool scie, bool triangle, bool sinus, bool synchro, bool trigg);
    void CopieAnneau(const float* anneau, float* dest) const;
    void EffaceDerriere(Voix& v) const;
    void SortieEchTriangle(Voix& v, float* dest);
    // Input b times amount into m: the first input of a sum assigns (or, unplugged, zeroes the
    // buffer once), the others add. fin 1: the first sample only (constant FM, PWM); fin =
    // block size: history and block (FM that varies within the block).
    void Accumule(BufferModulation& m, const BufferAudio* b, float amount, bool premier, int64_t fin) const;
    void TraitBufferModulationFm(int64_t iv);
    void TraitBufferModulationWidth(int64_t iv);

    // Generation (OscillateurGeneration.cpp).
    void GenerationOscillateurs(int64_t iv, bool sinusLu, bool triangleLu, bool frontsUtiles, bool synchroLu);
    // The pitch step, told the voice's edge state: answers kNoteRepete when it must run again at
    // the next sample, kNoteVerrouilleSync when the sync mode may be latched (nothing pending),
    // kNoteParametres when the period parameters must be recomputed (CalculParametres).
    static constexpr int64_t kNoteRepete = 1, kNoteVerrouilleSync = 2, kNoteParametres = 4;
    int64_t GestionNote(Voix& v, int64_t indexPasse, int64_t etatFront);
    void CalculParametres(Voix& v);
    void CoefficientsTriangle(Voix& v) const;
    float Puissance16(float x) const;

    // Sizes and rates.
    int64_t Numero = 0;
    float FreqEch = 44100.0f;
    float FreqEchMs = 44.1f; // samples per millisecond
    float InvFreqEch = 1.0f / 44100.0f;
    float MoinsSeizeSurFreqEch = -16.0f / 44100.0f;
    int64_t NbrEchSynthese = kNbrEchSynthese;
    int64_t NbrEchGarde = 0;
    int64_t NbrVoix = 0;

    // Step-table band (CalculDiscontinuite).
    int64_t Surech = 512;                   // os, ticks per sample
    const float* Echelon = nullptr;         // step table
    int64_t TailleEchelon = 0;              // entries (even)
    const float* EchelonParPhase = nullptr; // the same by phase: row p holds T[p + k os], k < ColonnesEchelon
    int64_t ColonnesEchelon = 0;
    int64_t LongueurEchelon = 0;   // L, samples
    int64_t CentreEchelon = 0;     // Z
    int64_t Confirmation = 0;      // S, samples
    int64_t ConfirmationTicks = 0; // S x os
    float SurechFreqEch = 0.0f;    // os x rate, ticks per second
    float InvSurechFreqEch = 0.0f;

    // Rings.
    int64_t Avance = 0;       // lead of generation over reading, samples
    int64_t TailleAnneau = 0; // slots (power of two)
    int64_t MasqueAnneau = 0;
    int64_t BalayagesParTour = 0; // clearing sweeps (a block each) that cover a whole ring
    int64_t IndexLecture = 0;

    // Smoothing coefficients per sample.
    float Coef03ms = 0.0f; // triangle gain
    float Coef1ms = 0.0f;  // width
    float Coef2ms = 0.0f;  // low-frequency triangle gain

    // Tables.
    const float* TableSinus = nullptr;
    int64_t TailleTableSinus = 0;
    float* TableSinusPropre = nullptr; // built here when the engine gave none
    LecteurTable Puissance16Lecteur;
    float* TablePuissance16Propre = nullptr;

    // Chaotic generators and drift.
    double X1 = 0.0, X2 = 0.0, X3 = 0.0;
    float Derive = 0.0f;
    float CoefDerive = 2e-6f;
    float AmplitudeDerive = 1.0f;

    // Settings.
    float AmountFm[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float AmountPwm[2] = {1.0f, 1.0f};
    int64_t PhaseAleatoire = 1;
    int64_t ModeLfo = 0;
    int64_t SuiviOff = 0;
    int64_t ToutesVoix = 0;

    // Module switching.
    int64_t Actif = 0;
    int64_t NbrVoixGenerees = 0;
    int64_t EffacementEnAttente = 0;
    CompteurReferences TotalReferences;

    // Modulation buffers of the voice being generated.
    BufferModulation ModExp, ModLin, ModPwm;
    float* StockageModulation = nullptr;

    // Per voice.
    Voix Voies[kNbrVoix];
    float* StockageAnneaux = nullptr;
    int64_t* StockageSynchro = nullptr;

    // Outputs and inputs.
    SortieModule Sorties[kNbrSorties];
    EntreeModule Entrees[kNbrEntrees] = {};
    // Per input slot: the voices whose pointer is not null (0: the slot reads as unplugged for
    // every voice).
    int64_t Branchees[kNbrEntrees] = {};
    void BrancheEntree(int e, int64_t voix, BufferAudio* buffer);
};
