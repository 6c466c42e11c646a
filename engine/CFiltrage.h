// CFiltrage: the engine's polyphonic multimode filter module.
//
// One instance filters, for every sounding voice, one block of the voice's audio input into the
// voice's output record, with a filter type chosen per voice from two families:
//
//   code  family  response
//    4    biquad  bell: peak or dip of Gain dB at the cutoff
//    5    biquad  second-order high-pass
//    6    biquad  second-order low-pass
//    7    biquad  second-order band-pass, unity gain at the cutoff
//    8    biquad  high shelf of Gain dB
//    9    biquad  low shelf of Gain dB
//   10    biquad  second-order notch
//   11    biquad  pass-through
//   12    ladder  24 dB low-pass with resonance, saturating, run at twice the sample rate
//   13    ladder  24 dB high-pass (four first-order stages)
//   14    ladder  band-pass: high-pass edge 3w octaves below, low-pass edge 3w octaves above the
//                 cutoff, w = ValeurBrute (0..1)
//   15    ladder  notch: low-pass edge 3w octaves below, high-pass edge 3w octaves above
//
// The biquad family designs one second-order section from an analog prototype by the bilinear
// transform once per voice and block, and glides its coefficients toward the design sample by
// sample (see CFiltrage.cpp). The ladder family lives in FiltreZalk.cpp.
//
// Every type's output lags its input by kTailleFenetre (40) samples: the filter reads the 40
// input samples carried from the previous block, then the first N - 40 of the new block.
//
// Modulation: three FM inputs (locals 13..15) are summed with the amounts a1..a3 and move the
// cutoff exponentially, by 512^FM: one unit of FM is nine octaves. The fourth modulation input
// (local 16) adds 40 x a4 x m to the biquad resonance, or a4 x m to the ladder band width w.
// Cutoffs are limited to [30 Hz, 0.45 x sample rate] before design. A slow chaotic drift
// detunes the biquad cutoffs by the depth sub-command 11 sets (the engine's voice detune).
//
// Contract (engine/BufferAudio.h): the engine keeps one ParamFiltrage for its four instances,
// writes the fields a sub-command reads and calls Parametrage; every block it sends, for each
// voice in use, sub-command 3 then 4, and calls Filtrage while OnOff answers non-zero. The module
// is switched on by GetAdrOutput and counts references on the whole module. All operations run
// on the engine's thread; only Init allocates, only Fin frees.
#pragma once

#include "engine/ContratModule.h"
#include "engine/TablesFonctions.h"

#include <cstdint>

// The engine's parameter record of the filters, shared by its four instances. Frequencies in
// Hz, gains in dB; tables as the engine's TablesFonctions describes them.
struct ParamFiltrage {
    int64_t NbrPolyphonie = 0;    // voice count (Init, sub-command 6); limited to 32
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Voie = 0;             // voice index 0..31 (sub-commands 3, 4)
    int64_t EtatVoie = 0;         // the engine's state of that voice, kEtatVoixSonne or kEtatVoixSilence (4)
    float Frequence = 0.0f;       // cutoff in Hz, already keyboard-followed and tuned (3)
    float Resonance = 0.0f;       // resonance control 0..20 (3)
    float ValeurBrute = 0.0f;     // the resonance knob's raw value 0..1: ladder band width w (3)
    int64_t TypeFiltre = 0;       // filter type code 4..15 (3)
    float Gain = 0.0f;            // gain in dB of the bell and shelf types (3)
    // [0..2] FM1..FM3 amounts, [3] amount of the fourth modulation input, [4] spare (5).
    float Amount[5] = {};
    float CoefDerive = 0.0f;      // drift smoothing coefficient per block; the engine sends 2e-6 (11)
    float AmplitudeDerive = 0.0f; // drift depth; the engine sends 10 x its voice-detune value (11)

    // The engine's tables (Init); a null pointer makes the filter build its own. The 10^x and
    // sine tables are carried but not read.
    const float* TablePuissance512 = nullptr;
    int64_t TailleTablePuissance512 = 0;
    float MinPuissance512 = 0.0f;
    float MaxPuissance512 = 0.0f;
    const float* TablePuissance8 = nullptr;
    int64_t TailleTablePuissance8 = 0;
    float MinPuissance8 = 0.0f;
    float MaxPuissance8 = 0.0f;
    const float* TablePuissance10 = nullptr;
    int64_t TailleTablePuissance10 = 0;
    float MinPuissance10 = 0.0f;
    float MaxPuissance10 = 0.0f;
    const float* TableTan = nullptr;
    int64_t TailleTableTan = 0;
    float MinTan = 0.0f;
    float MaxTan = 0.0f;
    const float* TableSinus = nullptr;
    int64_t TailleTableSinus = 0;
    float MinSinus = 0.0f;
    float MaxSinus = 0.0f;
};

// Filter type codes (ParamFiltrage::TypeFiltre).
inline constexpr int64_t kFiltreCloche = 4;
inline constexpr int64_t kFiltrePasseHaut = 5;
inline constexpr int64_t kFiltrePasseBas = 6;
inline constexpr int64_t kFiltrePasseBande = 7;
inline constexpr int64_t kFiltrePlateauHaut = 8;
inline constexpr int64_t kFiltrePlateauBas = 9;
inline constexpr int64_t kFiltreCoupeBande = 10;
inline constexpr int64_t kFiltreNeutre = 11;
inline constexpr int64_t kFiltreZalkPasseBas = 12;
inline constexpr int64_t kFiltreZalkPasseHaut = 13;
inline constexpr int64_t kFiltreZalkPasseBande = 14;
inline constexpr int64_t kFiltreZalkCoupeBande = 15;

// Sub-commands of CFiltrage::Parametrage, with the record fields they read.
// kFiltrageReglageVoie: Voie, TypeFiltre, Frequence, Gain, ValeurBrute, Resonance.
inline constexpr int64_t kFiltrageReglageVoie = 3;
inline constexpr int64_t kFiltrageEtatVoie = 4;       // Voie, EtatVoie
inline constexpr int64_t kFiltrageAmounts = 5;        // Amount[0..4]
inline constexpr int64_t kFiltragePolyphonie = 6;     // NbrPolyphonie
inline constexpr int64_t kFiltrageToutesVoixOn = 9;   // filter every voice below the count, sounding or not
inline constexpr int64_t kFiltrageToutesVoixOff = 10; // filter sounding voices only
inline constexpr int64_t kFiltrageDerive = 11;        // CoefDerive, AmplitudeDerive

// Input locals of SetAdrBufferModulation and LibereAdrInput.
inline constexpr int64_t kFiltrageLocalFm1 = 13;
inline constexpr int64_t kFiltrageLocalFm2 = 14;
inline constexpr int64_t kFiltrageLocalFm3 = 15;
inline constexpr int64_t kFiltrageLocalRm = 16;    // resonance, or ladder band width
inline constexpr int64_t kFiltrageLocalAudio = 17; // LibereAdrInput only: the audio input

class CFiltrage {
public:
    static constexpr int64_t kTailleFenetre = 40; // carried input samples: the filter's lag
    static constexpr int64_t kFamilleZalk = 1;    // types 12..15
    static constexpr int64_t kFamilleBiquad = 2;  // every other type

    // Every voice's cutoff after Init, in Hz.
    static constexpr float kCoupureDepart = 20000.0f;

    // Zeroes every member; the output records get their defaults. Buffers exist after Init.
    CFiltrage() = default;
    CFiltrage(const CFiltrage&) = delete;
    CFiltrage& operator=(const CFiltrage&) = delete;
    // The owner calls Fin first; destruction only drops the tables the filter built.
    ~CFiltrage() = default;

    // Takes voice count (at most 32), block size and history length from the record and the
    // rate in Hz; puts every voice at its defaults (low-pass, 20 kHz, Q 1, silent); allocates the
    // buffers; takes the record's 512^x, 8^x and tangent tables (or builds its own when a pointer
    // is null). The ladder cutoff glide starts at 0.5 ms (ChgtFreq sets 0.1 ms). `code` is not
    // read (the engine passes 2). Answers 0, or 1 after Fin when memory ran out.
    int64_t Init(const ParamFiltrage& param, int64_t code, int64_t freqEch);
    // Frees every buffer and every table the filter built; safe to call twice.
    void Fin();
    // New sample rate in Hz: rate-dependent members and the cutoff glide (0.1 ms). The next
    // block designs from the new rate.
    void ChgtFreq(float freqEch);
    // Applies one sub-command (kFiltrage*); others do nothing. Answers 0.
    int64_t Parametrage(const ParamFiltrage& param, int64_t sousCommande);

    // Binds the audio input of voice `voix` (0..31); null unbinds.
    void SetAdrBufferInput(BufferAudio* b, int64_t voix);
    // Binds modulation input `local` (kFiltrageLocalFm1..kFiltrageLocalRm) of voice `voix`;
    // other locals do nothing.
    void SetAdrBufferModulation(int64_t local, BufferAudio* b, int64_t voix);
    // Unbinds input `local` (13..16 modulation, 17 audio) of voice `voix`; others do nothing.
    void LibereAdrInput(int64_t local, int64_t voix);
    // The output record of voice `voix`; one reference more, the module switches on.
    BufferAudio* GetAdrOutput(int64_t voix);
    // One reference less; answers the count (no floor). At 0 or below the module switches off
    // and its output records are zeroed.
    int64_t LibereAdrOutput(int64_t voix);
    // The on flag: the engine calls Filtrage only while it is non-zero.
    int64_t OnOff() const { return Actif; }

    // One block: every voice below the count that sounds (or every one, with sub-command 9) is
    // filtered into its output record; the others keep their last block. Called with the module
    // off, it zeroes the outputs once per activation.
    void Filtrage();
    // One voice's block (called by Filtrage).
    void FiltrageVoie(int64_t voix);
    // Voice blocks filtered since construction, by family (TravailMoteur.h).
    int64_t VoixBiquadsFiltrees() const { return VoixBiquads; }
    int64_t VoixEchellesFiltrees() const { return VoixEchelles; }

private:
    // Second-order section H(z) = (B0 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2).
    struct Biquad {
        double B0 = 1.0, B1 = 0.0, B2 = 0.0, A1 = 0.0, A2 = 0.0;
    };

    // Per-voice state.
    struct Voix {
        int64_t TypeDemande = 0;
        int64_t TypeCourant = 0;
        int64_t FamilleDemandee = 0; // kFamilleZalk or kFamilleBiquad
        int64_t FamilleCourante = 0;
        int64_t Etat = 0;           // from sub-command 4
        int64_t Statut = 0;         // kEtatVoixSonne: filtered in the last block, else kEtatVoixSilence
        float Coupure = 0.0f;       // cutoff in Hz
        float CoupureLissee = 0.0f; // drifting cutoff of the biquads
        float Frequence = 0.0f;     // ladder: current frequency F (high-pass edge)
        float Frequence2 = 0.0f;    // ladder: second current frequency F2 (low-pass edge)
        float CoupureLente = 0.0f;  // biquad slow cutoff; smoothed cutoff of the ladder low-pass
        float Q = 0.0f;
        float QCourant = 0.0f;
        float GainDb = 0.0f;
        // Biquad: current and target coefficients, state (float between blocks).
        Biquad Courant;
        Biquad Cible;
        float X1 = 0.0f, X2 = 0.0f, Y1 = 0.0f, Y2 = 0.0f;
        // Ladder high-pass chain (types 13..15): previous input and output of each stage.
        float HautEntree[4] = {};
        float HautSortie[4] = {};
        // Ladder low-pass chain of types 14 and 15: stage outputs.
        double BasSortie[4] = {};
        // Ladder low-pass (type 12): previous input sample, per stage previous input and state,
        // smoothed resonance, feedback value. Zeroed by construction only.
        float EntreePrecedente = 0.0f;
        float EtageEntree[4] = {};
        float EtageEtat[4] = {};
        float ResonanceLissee = 0.0f;
        float Retour = 0.0f;
        float* Fenetre = nullptr; // kTailleFenetre carried + N new input samples (owned)
    };

    // Frequencies and coefficients of one ladder block (FiltreZalk.cpp).
    struct CoefZalk {
        double PoleHaut = 0.0; // high-pass pole p
        double GainHaut = 0.0; // high-pass gain g
        double PoleBas = 0.0;  // low-pass pole pl
    };

    static constexpr float kFreqMin = 30.0f;      // lowest cutoff in Hz; the highest is FreqMax
    static constexpr double kGlisseCoef = 0.001f; // biquad coefficient glide per sample (the float 0.001)

    // x limited to [lo, hi]; a NaN takes the lower bound.
    static float Limite(float x, float lo, float hi) {
        if (!(x >= lo)) {
            return lo;
        }
        return x > hi ? hi : x;
    }

    // Constant-over-block flag of an input as the voice's own record states it (voice 0's
    // global record when the voice has none); an unbound input counts as constant.
    static bool EntreeConstante(const EntreeModule& entree, int64_t voix) {
        const BufferAudio* b = entree[voix] != nullptr ? entree[voix] : LectureEntree(entree, voix);
        return b == nullptr || b->Constante != 0;
    }

    // 512^x, 8^x and tan x from the tables; arguments beyond a table's bounds (NaN included)
    // read its end entries.
    float Puissance512(float x) const { return LecteurPuissance512.Lire(x); }
    float Puissance8(float x) const { return LecteurPuissance8.Lire(x); }
    float Tan(float x) const { return LecteurTan.Lire(x); }

    // FM sum of the voice's block into BufferFm; sets FmLente.
    void TraitBufferModulationFm(int64_t voix);
    // Drift generator, one step; the voice's drifting cutoff moves toward the drifted cutoff.
    void PasDerive(Voix& v);

    // Biquad family (CFiltrage.cpp).
    void EtapeBiquad(int64_t voix, const float* entree, float* sortie);
    float TransformationFrequence(float f) const;
    void CalculCoefficient(float f, float q, float gainDb, int64_t type);
    void PasseBas(double w, double q);
    void PasseHaut(double w, double q);
    void PasseBande(double w, double q, int64_t type, float gainDb);
    void FiltrePlateau(double w, double q, int64_t type, float gainDb);
    // Bilinear transform of the prototype into Conception; `echange` inverts the section.
    void TransformationBilineaire(bool echange);

    // The voices set aside during Filtrage, run several at once (FiltreZalk.cpp): ladder
    // low-pass voices with constant terms, ladder types 13..15 with settled edges, biquads.
    void FiltrageGroupes();
    template <int L> void GroupesLowZalk();
    template <int L> void GroupesChaines();
    template <int L> void GroupesBiquads();

    // Ladder family (FiltreZalk.cpp).
    void EtapeZalk(int64_t voix, const float* entree, float* sortie);
    // Types 13..15: the routine of the voice's current type.
    void FiltrageTypeZalk(Voix& v, int64_t voix, const float* entree, float* sortie);
    void FiltrageLowZalk(Voix& v, const float* entree, float decalage, float* sortie);
    void FiltrageHightZalk(Voix& v, const float* entree, float* sortie);
    void FiltrageBandeZalk(Voix& v, int64_t voix, const float* entree, float* sortie);
    void FiltrageCutZalk(Voix& v, int64_t voix, const float* entree, float* sortie);
    // The two chains of the band-pass (`bande`) or the notch.
    void FiltrageDeuxChainesZalk(Voix& v, int64_t voix, const float* entree, float* sortie, bool bande);
    CoefZalk InterpFreqHightZalk(double f) const;
    CoefZalk InterpFreqBandeZalk(double f, double f2) const;
    // Edges of the band-pass or notch: f the high-pass edge, f2 the low-pass edge, from the FM
    // factor and bas = 8^-width, haut = 8^width; each limited to [30, fmax].
    void BordsBandeZalk(int64_t type, float facteurFm, float bas, float haut, float coupure, float& f,
                        float& f2) const;

    // Rates and sizes.
    float FreqEch = 44100.0f;
    float FreqEchMs = 44.1f;
    float InvFreqEch = 1.0f / 44100.0f;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0; // H + N + kTailleFenetre
    float FreqMax = 0.0f;     // 0.45 x rate
    float InvFreqMax = 0.0f;
    int64_t NbrVoix = 0;
    float CoefGlisse = 0.0f; // ladder cutoff glide per sample
    float Largeur = 0.0f;    // ladder band width w (last ValeurBrute)
    float Amount[5] = {};

    float* BufferFm = nullptr;     // FM of the current voice's block (L floats)
    float* BufferDouble = nullptr; // the ladder low-pass's 2N oversampled values, per voice
    // Signals of voices run side by side, one voice per lane: 2 x 32 x N doubles, aligned on 64
    // bytes inside the allocation BufferLanesBrut.
    double* BufferLanes = nullptr;
    double* BufferLanesBrut = nullptr;
    int64_t FmLente = 0; // 1: FM is constant over the block, only BufferFm[0] holds it

    // Ladder low-pass voices set aside for FiltrageGroupes: their block's terms (the
    // feedback reduction rho and the stage coefficient gs) and their output block.
    struct Differe {
        int64_t Voix = 0;
        float Rho = 0.0f;
        float Gs = 0.0f;
        float* Sortie = nullptr;
    };
    Differe Differes[kNbrVoix];
    int64_t NbrDifferes = 0;
    int64_t Groupage = 0; // 1 while Filtrage runs its voices: steady ladder voices are set aside

    // Voices of types 13..15 whose edges are settled for the block, set aside for
    // FiltrageGroupes: the block's stage coefficients, input window and output block.
    // Indexed by type - kFiltreZalkPasseHaut.
    struct DiffereChaine {
        int64_t Voix = 0;
        CoefZalk C;
        const float* Entree = nullptr;
        float* Sortie = nullptr;
    };
    // Biquad voices set aside for FiltrageGroupes once their block's target is designed:
    // input window and output block (coefficients and state stay in the voice).
    struct DiffereBiquad {
        int64_t Voix = 0;
        const float* Entree = nullptr;
        float* Sortie = nullptr;
    };
    DiffereBiquad DifferesBiquads[kNbrVoix];
    int64_t NbrDifferesBiquads = 0;
    static constexpr int64_t kTypesChaines = 3;
    DiffereChaine DifferesChaines[kTypesChaines][kNbrVoix];
    int64_t NbrDifferesChaines[kTypesChaines] = {};

    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    CompteurReferences Compteur;
    int64_t VoixBiquads = 0, VoixEchelles = 0; // voice blocks filtered, by family
    int64_t ToutesVoix = 0;

    // Drift: logistic generator state and rate, smoothed drift value, smoothing and depth.
    double EtatDerive = 0.0;
    double TauxDerive = 0.0;
    float Derive = 0.0f;
    float CoefDerive = 0.0f;
    float AmplitudeDerive = 0.0f;

    // Tables: readers, and the tables the filter built itself when the record carried none.
    LecteurTable LecteurPuissance512;
    LecteurTable LecteurPuissance8;
    LecteurTable LecteurTan;
    TablesFonctions TablesPropres;

    // Design area shared by the voices: the analog prototype N2 s^2 + N1 s + N0 over
    // D2 s^2 + D1 s + D0, then the digital section after the transform.
    double N2 = 0.0, N1 = 0.0, N0 = 0.0, D2 = 0.0, D1 = 0.0, D0 = 0.0;
    Biquad Conception;

    Voix Voies[kNbrVoix];
    SortieModule Sortie;
    EntreeModule EntreeAudio = {};
    EntreeModule EntreeModulation[4] = {}; // FM1, FM2, FM3, RM
};
