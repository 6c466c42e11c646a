// CModZalk: construction, initialisation, release, sample-rate change, restarts, and the
// reference counting of the engine's own outputs.
#include "engine/CModZalk.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Rate and sizes every module is initialised with; the plug-in sends the host's rate (command 26)
// right after Init.
constexpr int64_t kFreqEchInit = 44100;
// Every module record is prepared for this many voices in Init, and NbrVoixDemandees and NbrVoix
// start at it. Defauts then raises NbrVoix to kNbrVoixInitMoteur while the modules stay prepared
// for three.
constexpr int64_t kNbrVoixInit = 3;
// Only the sequencer's record head takes 16 voices; every other module record head gets
// kNbrVoixInit.
constexpr int64_t kNbrVoixSequenceur = 16;
constexpr int64_t kNbrVoixInitMoteur = 16;

// Set-voice-count codes of the modules (each Init reads its record's head with it).
constexpr int64_t kCodeInitOscillateur = 2;
// Oscillators and filters are both initialised with code 2; the other modules use their own
// class's kCodeNbrPolyphonie.
constexpr int64_t kCodeInitFiltre = 2;

// Smoothing times of the engine in ms.
constexpr double kTempsRapide = 0.1;
// Through CoefLissage at 44.1 kHz, 0.1 ms gives 1 - exp(-1/4.41) ≈ 0.203 and 3 ms gives 1 -
// exp(-1/132.3) ≈ 0.0075.
constexpr double kTempsMoyen = 3.0;
// Used only by Defauts: 0.005 ms at 44.1 kHz gives 1 - exp(-4.535) ≈ 0.989, so pans and master
// volume almost jump to their targets after Init.
constexpr double kTempsPanVolumeInit = 0.005;
// Used only by ChgtFreqEch: 10 ms at 44.1 kHz gives ≈ 0.00227. After a rate change, pans and
// volume glide much more slowly than after Init.
constexpr double kTempsPanVolume = 10.0;
// 100 ms at 44.1 kHz gives 1 - exp(-1/4410) ≈ 0.000227 per sample.
constexpr double kTempsNiveau = 100.0;

// Defaults of Init.
constexpr float kFrequenceClavier = 261.62f; // keyboard base frequency, Hz
constexpr float kCoupureFiltre1 = 10000.0f;  // Hz
constexpr float kCoupureFiltres = 1000.0f;   // Hz
constexpr float kBaseBendFiltre = 2.0f;      // one octave
constexpr float kLargeurOsc = 0.2f;
constexpr float kFacteurGrossierOsc = 0.4f;

// 1 - exp(-1 / (k t)), k the rate in kHz and t a time in ms, in double precision.
float CoefLissage(float khz, double ms) {
    // The product is formed in double before the exponential, and only the result is narrowed to
    // float. Callers only pass a rate already checked to be positive.
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(khz) * ms)));
}

float* AlloueFloats(int64_t n) {
    // Callers treat a null return as memory exhaustion and abort Init with 1.
    return contrat::AlloueTableau<float>(n);
}

void LibereFloats(float*& p) {
    // The pointer is taken by reference and nulled after delete[], so a second Fin deletes nothing
    // twice (delete[] of null does nothing).
    delete[] p;
    p = nullptr;
}

// The head of a module record as every Init reads it: voice count, block size, history length
// (named TailleBloc and TailleHistorique in some records, NbrEchSynthese and NbrEchGarde in others).
template <class Param> void Tete(Param& p, int64_t voix, int64_t bloc, int64_t garde) {
    p.NbrPolyphonie = voix;
    // The field pair is chosen at compile time. A record with neither TailleBloc nor
    // NbrEchSynthese does not compile.
    if constexpr (requires { p.TailleBloc; }) {
        p.TailleBloc = bloc;
        p.TailleHistorique = garde;
    } else {
        p.NbrEchSynthese = bloc;
        p.NbrEchGarde = garde;
    }
}

} // namespace

// Every module instance: filters, oscillators, envelopes, amplifiers, mixer, trigger delay, ring
// modulator, frequency shifter, formant filter, sample-and-holds, followers, noise, LFOs, then
// the output-bus effects and the sequencer.
template <class F> void CModZalk::PourChaqueModule(F f) {
    // Applies f to every element of a module array, so arrays and single instances can be listed
    // in one order below.
    const auto chacun = [&f](auto& modules) {
        for (auto& m : modules) {
            f(m);
        }
    };
    // Fin and the rate change both walk this list, so a module type added to the engine must be
    // added here too, or it is neither released nor told the new rate.
    chacun(Filtres);
    chacun(Oscillateurs);
    chacun(Adsr);
    chacun(Vca);
    f(SuperMixe);
    f(DualTriggDelai);
    f(RingMod);
    f(Bodshift);
    f(Formant);
    chacun(Samples);
    chacun(Suiveurs);
    f(Noise);
    chacun(Lfo);
    chacun(Resonnateurs);
    chacun(Delais);
    chacun(Chorus);
    chacun(Phasers);
    f(Sequenceur);
}

CModZalk::CModZalk() = default;

CModZalk::~CModZalk() {
    // The float arrays and the engine outputs' cached pointers are nulled by Fin, so running it
    // again after the owner's own Fin frees none of those arrays twice.
    Fin();
}

// ---- Init ----

int64_t CModZalk::Init(const ParamModZalk& p) {
    // Releases whatever a previous Init allocated, and clears Initialise, before anything is
    // allocated again.
    Fin();

    // 1. Rates, channels, tuning, voices.
    FreqEch = static_cast<float>(kFreqEchInit);
    // The rate is always 44100 here, whatever the host runs at: FreqEchKhz = 44.1 and InvFreqEch ≈
    // 2.268e-5. The host's rate arrives later through ChgtFreqEch.
    FreqEchKhz = FreqEch / 1000.0f;
    InvFreqEch = 1.0f / FreqEch;
    NbrCanaux = p.NbrCanaux;
    AccordGlobal = 1.0f;
    VolumeCible = Volume = 1.0f;
    NbrVoixDemandees = kNbrVoixInit;
    NbrVoix = kNbrVoixInit;
    NbrOscillateursActifs = kNbrOscillateurs;
    LimiteRelease = 1;
    // 2^(1/12) ≈ 1.059463, the ratio of one semitone. The bend and transpose tables of Defauts are
    // powers of it.
    DemiTon = std::pow(2.0, 1.0 / 12.0);

    // 2. Lookup tables; 3 and 4. modules; 6. the engine's own outputs.
    if (Tables.Construire() != 0 || InitModules() != 0 || AlloueSortiesMoteur() != 0) {
        // The steps short-circuit, so the first failure stops the rest. Fin then releases the
        // partial allocations; it copes with null pointers because every array starts null.
        Fin();
        return 1;
    }

    // 5, 7 and 8. Voice and pitch state, defaults, spread.
    Defauts();
    // Initialise is set last, so every entry point stays inert until tables, modules, outputs and
    // defaults are all in place.
    Initialise = 1;
    return 0;
}

int64_t CModZalk::InitModules() {
    // 3. Oscillators; they give the block and history sizes of everything else.
    Tete(ParamOsc, kNbrVoixInit, kNbrEchSynthese, kNbrEchGarde);
    // Oscillator 0 reports the block and history sizes it actually uses (read back below). Every
    // later record head takes those sizes, not the constants passed here.
    ParamOsc.TailleTableSinus = Tables.Sinus.Taille;
    ParamOsc.TableSinus = Tables.Sinus.Table;
    ParamOsc.TablePuissance16 = Tables.Puissance16.Table;
    ParamOsc.TailleTablePuissance16 = Tables.Puissance16.Taille;
    ParamOsc.MinPuissance16 = Tables.Puissance16.Min;
    ParamOsc.MaxPuissance16 = Tables.Puissance16.Max;
    for (int64_t k = 0; k < kNbrOscillateurs; ++k) {
        // Each oscillator gets its own index, 1..9, as the last argument.
        if (Oscillateurs[k].Init(ParamOsc, kCodeInitOscillateur, kFreqEchInit, k + 1) != 0) {
            return 1;
        }
    }
    NbrEchSynthese = Oscillateurs[0].GetNbrEchSynthese();
    NbrEchGarde = Oscillateurs[0].GetNbrEchGarde();
    // NbrEchTotal is one block plus its history, the full length of a module output record.
    NbrEchTotal = NbrEchSynthese + NbrEchGarde;

    // 4. The other modules, each record's head with 3 voices and the oscillators' sizes.
    Tete(ParamFiltre, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    // Copies one shared table's pointer, size and input range into the four matching fields of a
    // module record. The tables must outlive the modules, which is why Fin releases them last.
    const auto table = [](const DescripteurTable& d, const float*& t, int64_t& n, float& lo, float& hi) {
        t = d.Table;
        n = d.Taille;
        lo = d.Min;
        hi = d.Max;
    };
    table(Tables.Puissance512, ParamFiltre.TablePuissance512, ParamFiltre.TailleTablePuissance512,
          ParamFiltre.MinPuissance512, ParamFiltre.MaxPuissance512);
    table(Tables.Puissance8, ParamFiltre.TablePuissance8, ParamFiltre.TailleTablePuissance8,
          ParamFiltre.MinPuissance8, ParamFiltre.MaxPuissance8);
    table(Tables.Puissance10, ParamFiltre.TablePuissance10, ParamFiltre.TailleTablePuissance10,
          ParamFiltre.MinPuissance10, ParamFiltre.MaxPuissance10);
    table(Tables.Tan, ParamFiltre.TableTan, ParamFiltre.TailleTableTan, ParamFiltre.MinTan,
          ParamFiltre.MaxTan);
    table(Tables.Sinus, ParamFiltre.TableSinus, ParamFiltre.TailleTableSinus, ParamFiltre.MinSinus,
          ParamFiltre.MaxSinus);
    for (CFiltrage& f : Filtres) {
        if (f.Init(ParamFiltre, kCodeInitFiltre, kFreqEchInit) != 0) {
            return 1;
        }
    }

    Tete(ParamEnv, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    ParamEnv.ModeTrigg = 2; // amplifier envelopes: per-voice gates
    for (int64_t k = 0; k < kNbrVca; ++k) {
        if (Adsr[k].Init(ParamEnv, CAdsr::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
            return 1;
        }
    }

    for (Bus& b : Buses) {
        // Each bus mixes one block. A null return aborts Init, and Init's Fin frees the buffers
        // already taken.
        if ((b.Buffer = AlloueFloats(NbrEchSynthese)) == nullptr) {
            return 1;
        }
    }
    for (float*& t : Temporaire) {
        if ((t = AlloueFloats(NbrEchSynthese)) == nullptr) {
            return 1;
        }
    }

    Tete(ParamAmpli, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    for (int64_t k = 0; k < kNbrVca; ++k) {
        if (Vca[k].Init(ParamAmpli, CVca::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
            return 1;
        }
        // The bus feed of every voice, referenced for the engine's whole life.
        constexpr int64_t kLocalBus = 3;
        // These pointers into each amplifier's bus output, local 3, are cached for every voice.
        // They stay valid until Fin nulls them, after the amplifiers are released.
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            SortiesVca[k][v] = Vca[k].GetAdrOutput(kLocalBus, v);
        }
    }

    ParamEnv.ModeTrigg = 1; // auxiliary envelopes: a global trigger through voice 0
    for (int64_t k = kNbrVca; k < kNbrAdsr; ++k) {
        if (Adsr[k].Init(ParamEnv, CAdsr::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
            return 1;
        }
    }

    // External input behind a cushion of two blocks of silence; empty output queue.
    for (float*& f : FileEntree) {
        // Per channel: 8192 samples of input queue, and an output queue of two blocks.
        if ((f = AlloueFloats(kTailleFileEntree)) == nullptr) {
            return 1;
        }
    }
    for (float*& f : FileSortie) {
        if ((f = AlloueFloats(2 * NbrEchSynthese)) == nullptr) {
            return 1;
        }
    }
    // Sets the input fill to two blocks ahead of the read position, so the first blocks rendered
    // read the cushion. With 44-sample blocks that is 88 samples.
    FilesAuDepart();

    Tete(ParamMixe, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    if (SuperMixe.Init(ParamMixe, CSuperMixe::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
        return 1;
    }

    Tete(ParamTriggDelai, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    if (DualTriggDelai.Init(ParamTriggDelai, CDualTriggDelai::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
        return 1;
    }

    Tete(ParamBruit, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    if (Noise.Init(ParamBruit, CNoise::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
        return 1;
    }

    Tete(ParamRing, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    ParamRing.TableSinus = Tables.Sinus.Table;
    ParamRing.TailleTableSinus = Tables.Sinus.Taille;
    // The ring modulator and the frequency shifter take the rate as a float; the other modules
    // take the integer constant.
    if (RingMod.Init(ParamRing, CRingMod::kCodeNbrPolyphonie, static_cast<float>(kFreqEchInit)) != 0) {
        return 1;
    }

    Tete(ParamBod, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    ParamBod.TableSinus = Tables.Sinus.Table;
    ParamBod.TailleTableSinus = Tables.Sinus.Taille;
    if (Bodshift.Init(ParamBod, CBodshift::kCodeNbrPolyphonie, static_cast<float>(kFreqEchInit)) != 0) {
        return 1;
    }

    Tete(ParamForm, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    table(Tables.Puissance512, ParamForm.TablePuissance512, ParamForm.TailleTablePuissance512,
          ParamForm.MinPuissance512, ParamForm.MaxPuissance512);
    table(Tables.Puissance10, ParamForm.TablePuissance10, ParamForm.TailleTablePuissance10,
          ParamForm.MinPuissance10, ParamForm.MaxPuissance10);
    table(Tables.Tan, ParamForm.TableTan, ParamForm.TailleTableTan, ParamForm.MinTan, ParamForm.MaxTan);
    if (Formant.Init(ParamForm, CFormant::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
        return 1;
    }

    Tete(ParamSampleHold, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    table(Tables.Puissance64, ParamSampleHold.TablePuissance64, ParamSampleHold.TailleTablePuissance64,
          ParamSampleHold.MinPuissance64, ParamSampleHold.MaxPuissance64);
    for (CSample& s : Samples) {
        if (s.Init(ParamSampleHold, CSample::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
            return 1;
        }
    }

    Tete(ParamSuivi, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    for (CSuiveur& s : Suiveurs) {
        if (s.Init(ParamSuivi, CSuiveur::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
            return 1;
        }
    }

    Tete(ParamLfos, kNbrVoixInit, NbrEchSynthese, NbrEchGarde);
    ParamLfos.TableSinus = Tables.Sinus.Table;
    ParamLfos.TailleTableSinus = Tables.Sinus.Taille;
    for (CLfo& l : Lfo) {
        if (l.Init(ParamLfos, CLfo::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
            return 1;
        }
    }

    Tete(ParamSeq, kNbrVoixSequenceur, NbrEchSynthese, NbrEchGarde);
    if (Sequenceur.Init(ParamSeq, CSequenceur::kCodeNbrPolyphonie, kFreqEchInit) != 0) {
        return 1;
    }

    // The output-bus effects last: their delay lines are the largest allocations (several MB).
    for (CResonnateur& r : Resonnateurs) {
        // The filter banks, delays, chorus and phaser take only the rate, or a small record of
        // rate and block size, not a voice-count head.
        if (r.Init(kFreqEchInit) != 0) {
            return 1;
        }
    }
    for (auto& bus : BandeRecue) {
        // No band settings are recorded yet, so a rate change replays no band until a band command
        // has been stored in BandesRecues.
        std::fill(std::begin(bus), std::end(bus), int64_t{0});
    }
    for (CDelai& d : Delais) {
        if (d.Init(kFreqEchInit) != 0) {
            return 1;
        }
    }
    ParamCho.FreqEch = static_cast<float>(kFreqEchInit);
    ParamCho.NbrEchSynthese = NbrEchSynthese;
    for (CChorus& c : Chorus) {
        if (c.Init(ParamCho) != 0) {
            return 1;
        }
    }
    ParamPha.FreqEch = static_cast<float>(kFreqEchInit);
    ParamPha.NbrEchSynthese = NbrEchSynthese;
    for (CPhaser& ph : Phasers) {
        if (ph.Init(ParamPha) != 0) {
            return 1;
        }
    }
    return 0;
}

int64_t CModZalk::AlloueSortiesMoteur() {
    // Kind, Constante and Globale of every output.
    struct Forme {
        // Type, and the Constante and Globale flags copied into every record of the slot.
        int64_t Type, Constante, Globale;
    };
    constexpr Forme kTrigg{kSignalTrigg, 1, 0};
    constexpr Forme kTriggGlobal{kSignalTrigg, 1, 1};
    constexpr Forme kControle{kSignalEchantillons, 1, 0};
    constexpr Forme kControleGlobal{kSignalEchantillons, 1, 1};
    constexpr Forme kAudioGlobal{kSignalEchantillons, 0, 1};
    // By slot: 0..5 per-voice gates; 6..9 (external and end-of-sound gates) marked global; 10..15
    // followers, velocity and pressure; 16..20 wheel and pads, global; 21..24 input and mix audio,
    // global and not constant.
    constexpr Forme kFormes[kNbrSortiesMoteur] = {
        kTrigg,          kTrigg,          kTrigg,          kTrigg,          kTrigg,
        kTrigg,          kTriggGlobal,    kTriggGlobal,    kTriggGlobal,    kTriggGlobal,
        kControle,       kControle,       kControle,       kControle,       kControle,
        kControle,       kControleGlobal, kControleGlobal, kControleGlobal, kControleGlobal,
        kControleGlobal, kAudioGlobal,    kAudioGlobal,    kAudioGlobal,    kAudioGlobal};

    for (int slot = 0; slot < kNbrSortiesMoteur; ++slot) {
        // Slots 0..15 get kNbrVoix records, one per voice; slots 16..24 get one record each.
        const int64_t nbr = slot < kNbrSortiesParVoix ? kNbrVoix : 1;
        BufferAudio* b = Sortie(slot);
        if (contrat::AlloueSorties(b, nbr, NbrEchGarde, NbrEchSynthese, kFormes[slot].Type) != 0) {
            return 1;
        }
        for (int64_t v = 0; v < nbr; ++v) {
            b[v].Constante = kFormes[slot].Constante;
            b[v].Globale = kFormes[slot].Globale;
        }
        // Reference counts start from zero with every allocation, per slot and in total.
        References[slot] = {};
    }
    TotalReferences = {};
    return 0;
}

void CModZalk::VoixAuRepos() {
    // Voices silent, no note, empty stack, glide at note 64 and free to jump, followers centred.
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        // Every voice slot is reset, not only the NbrVoix in use. Voices above the count are then
        // clean if the count later rises.
        EtatVoix[v] = kEtatVoixSilence;
        Note[v] = kPasDeNote;
        PileNotes[v] = kPasDeNote;
        PileGains[v] = 0.0f;
        PositionGlide[v] = 64.0f;
        PremiereNote[v] = 1;
        ToucheTenue[v] = 0;
        GainVelocite[v] = 0.0f;
        AfterTouchCible[v] = AfterTouchCourant[v] = 0.0f;
        for (SuiviClavier& s : Suivis) {
            // Each follower sits at the semitone table's centre, 508, with output 0, so it applies
            // a neutral ratio until a note moves it.
            s.Position[v] = kCentreDemiTons;
            s.Valeur[v] = 0.0f;
        }
    }
    NbrNotesPileCourant = 0;
    VoixMono = 0;
}

void CModZalk::LissagesAuRepos() {
    // Where Init and Defauts put them; each glides from there to the target set.
    Volume = 1.0f;
    // Only the current values are reset; the targets (VolumeCible, MoletteCible, PadsCibles, pan
    // targets) are kept. Each smoothed value then glides from here back to what was set, instead
    // of resuming a value that went wrong.
    MoletteCourante = 0.0f;
    for (float& p : PadsCourants) {
        p = 0.0f;
    }
    for (Bus& b : Buses) {
        b.NiveauFin = 0.0f;
    }
    Buses[0].PanGauche = Buses[0].PanDroite = 1.0f;
    // Bus 0 starts with both pans at 1 and bus 1 with both at 0.
    Buses[1].PanGauche = Buses[1].PanDroite = 0.0f;
}

void CModZalk::Defauts() {
    // 5. The voices at rest.
    VoixAuRepos();
    // Every oscillator starts with keyboard pitch, follower 1, no sync, audio-rate mode and a
    // neutral fine tune and bend.
    for (ReglageOscillateur& o : ReglagesOsc) {
        o.Largeur = kLargeurOsc;
        o.FacteurGrossier = kFacteurGrossierOsc;
        o.FacteurAccord = 1.0f;
        o.SyncOn = 0;
        o.ModeLfo = 0;
        o.ChoixKeyb = 1;
        o.ChoixSeq = 0;
        o.SuiviClavier = 1;
        o.FacteurBend = 1.0f;
    }

    // 7. Filters, followers, play mode, glide, wheels, buses, tables, routing.
    FrequenceClavier = kFrequenceClavier;
    // Every filter starts low-pass with resonance 1 and gain 0 dB. Filter 1 opens at 10 kHz and
    // the others at 1 kHz.
    for (int64_t f = 0; f < kNbrFiltres; ++f) {
        ReglageFiltre& r = ReglagesFiltre[f];
        r.Type = kFiltrePasseBas;
        r.Coupure = f == 0 ? kCoupureFiltre1 : kCoupureFiltres;
        r.Resonance = 1.0f;
        r.ValeurBrute = 1.0f;
        r.Gain = 0.0f;
        r.ChoixKeyb = 0;
        r.ChoixSeq = 0;
        r.FacteurBend = 1.0f;
    }
    ParamModZalk suivi;
    // This local record carries only the follower fields ReglageSuivi reads. Threshold 127, pivot
    // 60 and slope 0 make all four followers neutral.
    suivi.SeuilSuivi = 127;
    suivi.PivotSuivi = 60;
    suivi.PenteSuivi = 0.0f;
    suivi.SeuilInfTrig = 64;
    suivi.SeuilSupTrig = 64;
    suivi.PortamentoSuivi = 1;
    suivi.PitchBendSuivi = 1;
    for (int64_t k = 1; k <= kNbrSuivisClavier; ++k) {
        ReglageSuivi(k, suivi);
    }
    NbrVoix = kNbrVoixInitMoteur; // the modules stay prepared for 3 voices until command 101
    Poly = 1;
    Unisson = 0;
    VoixPartagee = 0;
    Legato = 0;
    RetriggClavier = 1;
    PasGlide = 1.0f;
    Glide = 0;
    Pedale = 0;
    MoletteCible = MoletteCourante = 0.0f;
    for (int i = 0; i < 4; ++i) {
        PadsCibles[i] = PadsCourants[i] = 0.0f;
    }
    // The oscillators bend one semitone, about 1.0595, and the filters by a factor of 2.
    BaseBendOsc = static_cast<float>(DemiTon);
    BaseBendFiltre = kBaseBendFiltre;

    for (Bus& b : Buses) {
        b.Resonnateur = b.Delai = b.ChorusPhaser = 0;
        b.Ecrit = 0;
        b.NiveauFin = 0.0f;
        b.Sonne = 0;
        b.EtatTrigg = 0;
    }
    // Targets and current values are equal, so the pans do not glide at start.
    Buses[0].PanGaucheCible = Buses[0].PanDroiteCible = Buses[0].PanGauche = Buses[0].PanDroite = 1.0f;
    Buses[1].PanGaucheCible = Buses[1].PanDroiteCible = Buses[1].PanGauche = Buses[1].PanDroite = 0.0f;
    ChorusChoisi = 0;
    DryDelai = DryEffet = 0.0f;
    TonReference = 0;
    PhaseReference = 0.0f;

    // Derived from the current FreqEchKhz, so a call at 44.1 kHz gives the figures worked out
    // beside the time constants. ChgtFreqEch renews them for the new rate.
    CoefRapide = CoefLissage(FreqEchKhz, kTempsRapide);
    CoefMoyen = CoefLissage(FreqEchKhz, kTempsMoyen);
    CoefPanVolume = CoefLissage(FreqEchKhz, kTempsPanVolumeInit);
    CoefNiveau = CoefLissage(FreqEchKhz, kTempsNiveau);

    for (int64_t k = 0; k < kNbrVelocites; ++k) {
        // Velocity index k gives (k + 1)/127: index 0 gives about 0.0079, index 126 gives exactly
        // 1.
        TableVelocite[k] = static_cast<float>(k + 1) / 127.0f;
    }
    for (int64_t k = 0; k < kNbrTranspose; ++k) {
        // Index k gives 2^((k - 12)/12): index 0 gives 0.5, index 12 gives 1, index 24 gives 2.
        TableTransposeDemiTons[k] = static_cast<float>(std::pow(DemiTon, static_cast<double>(k - 12)));
    }
    // Octave and fourth steps alternate: index 2j+12 holds 2^j and index 2j+13 holds 4/3·2^j. So
    // index 0 is 1/64, index 12 is 1, index 13 is 1.333 and index 23 is about 42.67.
    for (int64_t j = -6; j <= 5; ++j) {
        const double octave = std::ldexp(1.0, static_cast<int>(j));
        TableTransposeQuartes[2 * j + 12] = static_cast<float>(octave);
        TableTransposeQuartes[2 * j + 13] = static_cast<float>(4.0 / 3.0 * octave);
    }
    // The loop stops at j = 5, so the last index gets the next octave, 2^6 = 64, instead of a
    // fourth.
    TableTransposeQuartes[24] = 64.0f;
    for (int64_t k = 0; k < kNbrBend; ++k) {
        // Index k gives k + 1 semitones: index 0 ≈ 1.0595, index 11 = 2, index 47 = 16.
        TableBend[k] = static_cast<float>(std::pow(DemiTon, static_cast<double>(k + 1)));
    }

    // -1 marks a free input and an output with no input.
    std::fill(std::begin(ConnectionEntree), std::end(ConnectionEntree), int64_t{-1});
    std::fill(std::begin(ConnectionSortie), std::end(ConnectionSortie), int64_t{-1});
    // Three end-of-sound thresholds: 0.001, about 0.000316 and about 0.000178.
    SeuilFin[0] = static_cast<float>(std::pow(10.0, -3.0));
    SeuilFin[1] = static_cast<float>(std::pow(10.0, -3.5));
    SeuilFin[2] = static_cast<float>(std::pow(10.0, -3.75));

    // 8. Spread sequence.
    EcartInit();
}

// ---- Fin ----

void CModZalk::Fin() {
    // Cleared before anything is freed, so every entry point treats the engine as inert from here
    // on.
    Initialise = 0;
    PourChaqueModule([](auto& module) { module.Fin(); });

    for (float*& f : FileSortie) {
        LibereFloats(f);
    }
    for (Bus& b : Buses) {
        LibereFloats(b.Buffer);
    }
    for (float*& t : Temporaire) {
        LibereFloats(t);
    }
    for (float*& f : FileEntree) {
        LibereFloats(f);
    }
    for (int slot = 0; slot < kNbrSortiesMoteur; ++slot) {
        // Each slot is freed with the same record count AlloueSortiesMoteur allocated for it.
        LibereBuffers(Sortie(slot), slot < kNbrSortiesParVoix ? kNbrVoix : 1);
    }
    for (auto& vca : SortiesVca) {
        for (BufferAudio*& b : vca) {
            // These pointed into the amplifiers' outputs, which the module Fin above already
            // released.
            b = nullptr;
        }
    }
    // The tables go last, because modules and records hold pointers into them.
    Tables.Libere();
}

// ---- Sample-rate change ----

void CModZalk::ChgtFreqEch(float freqEch) {
    // The negated comparison also rejects NaN, since any comparison with NaN is false. An
    // uninitialised engine ignores the call.
    if (Initialise == 0 || !(freqEch > 0.0f)) {
        return;
    }
    // 1. The rate.
    FreqEchKhz = freqEch / 1000.0f;
    // FreqEchKhz is updated here because the smoothing coefficients below are computed from it.
    FreqEch = freqEch;
    InvFreqEch = 1.0f / freqEch;

    // 2. Every voice silent, in every module.
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        // The shared records' voice fields are rewritten for each voice before each module is
        // told. Every envelope goes to rest and every module, off or on, sees the voice silent.
        ParamEnv.Voie = v;
        for (CAdsr& a : Adsr) {
            a.Parametrage(ParamEnv, CAdsr::kCodeRepos);
        }
        EtatVoix[v] = kEtatVoixSilence;
        EtatVoixModules(v, kEtatVoixSilence, true);
        ParamFiltre.Voie = v;
        ParamFiltre.EtatVoie = kEtatVoixSilence;
        for (CFiltrage& f : Filtres) {
            f.Parametrage(ParamFiltre, kFiltrageEtatVoie);
        }
        ParamOsc.Voie = v;
        ParamOsc.Etat = kEtatVoixSilence;
        for (COscillateur& o : Oscillateurs) {
            o.Parametrage(ParamOsc, COscillateur::kCmdVoix);
        }
    }

    // 3. Every module output cleared, then one block at the old rate, whatever the modules' on
    // flags, so that the silence reaches every buffer (the output buses are not rendered) and each
    // module that is off takes the clear it has pending, as after Init.
    EffaceSortiesModules();
    // Runs every module once, ignoring the on flags, in the order rendering uses.
    ChgtFreqBloc();

    // 4. The new rate to every module. The filter banks are set up afresh: their memory holds the
    // old rate's signal, which rings on through the bands redesigned for the new one.
    PourChaqueModule([freqEch](auto& module) { module.ChgtFreq(freqEch); });
    // The banks are initialised again at the integer part of the rate (48000.0 gives 48000), then
    // told the exact rate. Only bands flagged in BandeRecue are replayed from BandesRecues.
    for (int64_t b = 0; b < kNbrBus; ++b) {
        Resonnateurs[b].Init(static_cast<int64_t>(freqEch));
        Resonnateurs[b].ChgtFreq(freqEch);
        for (int64_t bande = 0; bande < CResonnateur::kNbrBandes; ++bande) {
            if (BandeRecue[b][bande] != 0) {
                Resonnateurs[b].Parametrage(BandesRecues[b][bande], CResonnateur::kCodeBande);
            }
        }
    }

    // 5. The engine's smoothing coefficients.
    CoefRapide = CoefLissage(FreqEchKhz, kTempsRapide);
    CoefMoyen = CoefLissage(FreqEchKhz, kTempsMoyen);
    // The pan and volume smoothing now takes 10 ms, not the near-instant 0.005 ms Defauts used.
    CoefPanVolume = CoefLissage(FreqEchKhz, kTempsPanVolume);
    CoefNiveau = CoefLissage(FreqEchKhz, kTempsNiveau);

    // 6. As a fresh engine at the new rate: the voices' notes, stacks, glides and followers at rest,
    // the engine's own outputs cleared (no gate left set), every glide back at its start, the lines
    // and queues empty.
    VoixAuRepos();
    // The engine's own outputs are cleared for every record they were allocated with, so no
    // keyboard gate stays set across the change.
    for (int slot = 0; slot < kNbrSortiesMoteur; ++slot) {
        BufferAudio* b = Sortie(slot);
        for (int64_t v = 0; v < (slot < kNbrSortiesParVoix ? kNbrVoix : 1); ++v) {
            EffaceBuffer(b[v]);
        }
    }
    // ReStart zeroes the queues' samples but leaves their fill levels, so FilesAuDepart must
    // follow to put them back as Init left them.
    ReStart();
    FilesAuDepart();
}

void CModZalk::FilesAuDepart() {
    // Reads from the start with two silent blocks already counted as filled, the input is marked
    // inactive, and the output queue is empty.
    LectureEntree = 0;
    RemplissageEntree = 2 * NbrEchSynthese;
    EntreeActive = 0;
    RemplissageSortie = 0;
}

void CModZalk::EtatVoixModules(int64_t voix, int64_t etat, bool tous) {
    // The record's voice and state fields, then the sub-command to each module that is on.
    const auto envoie = [&](auto& param, auto voie, auto etatVoie, int64_t code, auto& module,
                            int64_t actif) {
        // Pointers to members let one lambda write records whose fields are named differently
        // (Voie or Index, EtatVoie or Etat). The fields are written even when the module is
        // skipped.
        param.*voie = voix;
        param.*etatVoie = etat;
        if (tous || actif != 0) {
            module.Parametrage(param, code);
        }
    };
    for (int64_t k = 0; k < kNbrVca; ++k) {
        envoie(ParamAmpli, &ParamVca::Voie, &ParamVca::EtatVoie, CVca::kCodeEtatVoie, Vca[k], On.Vca[k]);
    }
    // The mixer is always told, whatever `tous` is. Filters and oscillators are not covered here;
    // ChgtFreqEch sends them their state separately.
    envoie(ParamMixe, &ParamSuperMixe::Voie, &ParamSuperMixe::EtatVoie, CSuperMixe::kCodeEtatVoie, SuperMixe,
           1);
    envoie(ParamBruit, &ParamNoise::Voie, &ParamNoise::EtatVoie, CNoise::kCodeEtatVoie, Noise, On.Noise);
    envoie(ParamForm, &ParamFormant::Index, &ParamFormant::EtatVoie, CFormant::kCodeEtatVoie, Formant,
           On.Formant);
    envoie(ParamRing, &ParamRingMod::Voie, &ParamRingMod::Etat, CRingMod::kCodeEtatVoie, RingMod, On.RingMod);
    envoie(ParamBod, &ParamBodshift::Voie, &ParamBodshift::Etat, CBodshift::kCodeEtatVoie, Bodshift,
           On.Bodshift);
    for (int64_t k = 0; k < kNbrSample; ++k) {
        envoie(ParamSampleHold, &ParamSample::Voie, &ParamSample::EtatVoie, CSample::kCodeEtatVoie,
               Samples[k], On.Sample[k]);
    }
    for (int64_t k = 0; k < kNbrSuiveurs; ++k) {
        envoie(ParamSuivi, &ParamSuiveur::Voie, &ParamSuiveur::EtatVoie, CSuiveur::kCodeEtatVoie, Suiveurs[k],
               On.Suiveur[k]);
    }
    for (int64_t k = 0; k < kNbrLfo; ++k) {
        envoie(ParamLfos, &ParamLfo::Voie, &ParamLfo::Etat, CLfo::kCodeEtatVoie, Lfo[k], On.Lfo[k]);
    }
}

void CModZalk::ChgtFreqBloc() {
    // Control sources first (sequencer, trigger delay, envelopes), then oscillators and filters,
    // the processors, the LFOs and finally the amplifiers. The on flags in On are not consulted.
    Sequenceur.GestionSequenceur();
    DualTriggDelai.GestionDualTriggDelai();
    for (CAdsr& a : Adsr) {
        a.GestionAdsr();
    }
    for (COscillateur& o : Oscillateurs) {
        o.Synthese();
    }
    for (CFiltrage& f : Filtres) {
        f.Filtrage();
    }
    SuperMixe.GestionSuperMixe();
    Noise.GestionNoise();
    for (CSuiveur& s : Suiveurs) {
        s.GestionSuiveur();
    }
    RingMod.GestionRingMod();
    Bodshift.GestionBodshift();
    Formant.GestionFormant();
    for (CSample& s : Samples) {
        s.GestionSample();
    }
    for (CLfo& l : Lfo) {
        l.GestionLfo();
    }
    for (CVca& v : Vca) {
        v.GestionVca();
    }
}

// ---- Restarts ----

void CModZalk::ReStart() {
    // Does nothing before Init or after Fin, so a caller can call it at any time.
    if (Initialise == 0) {
        return;
    }
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        ParamEnv.Voie = v;
        for (CAdsr& a : Adsr) {
            a.Parametrage(ParamEnv, CAdsr::kCodeRepos);
        }
    }
    for (int64_t b = 0; b < kNbrBus; ++b) {
        // Only the delay, chorus and phaser lines of each bus restart; the filter banks keep their
        // state.
        Chorus[b].ReStart();
        Delais[b].ReStart();
        Phasers[b].ReStart();
    }
    for (CVca& v : Vca) {
        v.ReStart();
    }
    SuperMixe.ReStart();
    Bodshift.ReStart();
    LissagesAuRepos();
    // The samples are zeroed over each queue's full capacity. A panic therefore turns whatever was
    // queued into silence without changing how much is queued.
    for (float* f : FileSortie) {
        std::fill_n(f, 2 * NbrEchSynthese, 0.0f);
    }
    for (float* f : FileEntree) {
        std::fill_n(f, kTailleFileEntree, 0.0f);
    }
}

void CModZalk::PanicReStart() {
    if (Initialise == 0) {
        return;
    }
    ParamModZalk p;
    // Command 1 with state 4, note -1 and velocity 0 releases every note before the restart.
    p.Etat = 4;
    p.Note = kPasDeNote;
    p.Velocite = 0;
    Parametrage(p, 1);
    ReStart();
}

// ---- The engine's own outputs ----

int CModZalk::Emplacement(int64_t local) {
    // Maps a local output number to a slot of SortieMoteur. Locals 10..15 and 26..31, like any
    // other unlisted value, give -1. For example, local 4 gives kTriggSuivit3 (slot 4), local 21
    // gives kPad2d2X (slot 19) and local 36 gives kZfgRight (slot 24).
    switch (local) {
    case kLocalTriggClavier:
        return kTriggClavier;
    case kLocalTriggOffClavier:
        return kTriggOffClavier;
    case kLocalTriggSuivit1:
    case kLocalTriggSuivit1 + 1:
    case kLocalTriggSuivit1 + 2:
    case kLocalTriggSuivit1 + 3:
        return kTriggSuivit1 + static_cast<int>(local - kLocalTriggSuivit1);
    case kLocalSuivitClavier1:
    case kLocalSuivitClavier1 + 1:
    case kLocalSuivitClavier1 + 2:
    case kLocalSuivitClavier1 + 3:
        return kSuivitClavier1 + static_cast<int>(local - kLocalSuivitClavier1);
    case kLocalMolette:
        return kMolette;
    case kLocalVelocite:
        return kVelocite;
    case kLocalAfterTouch:
        return kAfterTouch;
    case kLocalPad2d1X:
    case kLocalPad2d1X + 1:
    case kLocalPad2d1X + 2:
    case kLocalPad2d1X + 3:
        return kPad2d1X + static_cast<int>(local - kLocalPad2d1X);
    case kLocalTriggExtern1:
    case kLocalTriggExtern1 + 1:
        return kTriggExtern1 + static_cast<int>(local - kLocalTriggExtern1);
    case kLocalFin1Trigg:
        return kFin1Trigg;
    case kLocalFin2Trigg:
        return kFin2Trigg;
    case kLocalExterneLeft:
    case kLocalExterneLeft + 1:
        return kExterneLeft + static_cast<int>(local - kLocalExterneLeft);
    case kLocalZfgLeft:
    case kLocalZfgLeft + 1:
        return kZfgLeft + static_cast<int>(local - kLocalZfgLeft);
    default:
        return -1;
    }
}

BufferAudio* CModZalk::Sortie(int slot) {
    // Slots 0..15 give the first of that output's per-voice records. A single slot s gives the one
    // record at SortiesUniques[s - 16].
    if (slot < kNbrSortiesParVoix) {
        return SortiesParVoix[slot];
    }
    return &SortiesUniques[slot - kNbrSortiesParVoix];
}

BufferAudio* CModZalk::GetAdrOutput(int64_t local, int64_t voix) {
    const int slot = Emplacement(local);
    // The voice is checked even for a single output, whose one record is returned whichever valid
    // voice asked.
    if (Initialise == 0 || slot < 0 || !contrat::VoieValide(voix)) {
        return nullptr;
    }
    // Both counts rise only on the path that returns a record. A null answer counts nothing, so
    // callers should not release it.
    References[slot].Prend();
    TotalReferences.Prend();
    return slot < kNbrSortiesParVoix ? &SortiesParVoix[slot][voix] : Sortie(slot);
}

int64_t CModZalk::LibereAdrOutput(int64_t local, int64_t voix) {
    const int slot = Emplacement(local);
    if (Initialise == 0 || slot < 0 || !contrat::VoieValide(voix)) {
        return TotalReferences.Nombre;
    }
    // The slot count and the total drop together, keeping the total equal to the sum of the slots.
    // An unknown local or voice changes neither and just reports the total.
    References[slot].Rend(true);
    TotalReferences.Rend(true);
    return TotalReferences.Nombre;
}

int64_t CModZalk::GetNbrReferences(int64_t local) const {
    const int slot = Emplacement(local);
    // No initialisation check: after Fin this reports the counts as they stood.
    // AlloueSortiesMoteur resets them on the next Init.
    return slot < 0 ? 0 : References[slot].Nombre;
}
