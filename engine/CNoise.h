// CNoise: the noise source (one instance in the engine).
//
// Per voice: two independent white noises from chaotic logistic maps (not from an integer
// generator), a pink noise derived from each, and two one-pole filters for patched signals:
//
//   local  output                 signal
//     3    OUT_NOISE_WHITE0       white 0: x <- 4 r0 x (1 - x), output 2x - 1
//     4    OUT_NOISE_WHITE1       white 1: the same with its own map
//     5    OUT_NOISE_PINK0        pink from white 0 (about -3 dB per octave)
//     6    OUT_NOISE_PINK1        pink from white 1
//     7    OUT_NOISE_PASSE_HAUT   high-pass of input local 1
//     8    OUT_NOISE_PASSE_BAS    low-pass of input local 2
//
// Each voice's maps start from slightly different values, so the voices are uncorrelated. Only
// referenced outputs are computed (a white noise also when its pink is referenced), and only for
// sounding voices; the others keep their previous block and their maps do not advance.
//
// Filters: coefficient a = (2 f / rate - 1)^2 for a cutoff f in Hz, smoothed once per block
// (5 ms). Low-pass y = x - a (x - y): a = 1 holds, a = 0 passes. High-pass
// y = a (y + x - x_prev): a = 1 passes, a = 0 silences.
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/ContratModule.h"

#include <cstdint>

// The engine's one record for the noise source. It fills the fields a sub-command needs, then
// calls Parametrage, which copies them at once.
struct ParamNoise {
    int64_t NbrPolyphonie = 0;    // voice count (Init with kCodeNbrPolyphonie, sub-command 36)
    int64_t TailleBloc = 0;       // block size N in samples (Init)
    int64_t TailleHistorique = 0; // history length H in samples (Init)
    int64_t Voie = 0;             // voice index (38)
    int64_t EtatVoie = 0;         // the engine's state of that voice: 16 sounding, 18 silent (38)
    float FreqPasseBas = 0.0f;    // low-pass cutoff in Hz (39)
    float FreqPasseHaut = 0.0f;   // high-pass cutoff in Hz (39)
};

class CNoise {
public:
    // Local numbers of the inputs (SetAdrBufferInput / LibereAdrInput).
    static constexpr int64_t kEntreePasseHaut = 1;
    static constexpr int64_t kEntreePasseBas = 2;
    // Local numbers of the outputs.
    static constexpr int64_t kSortieBlanc0 = 3;
    static constexpr int64_t kSortieBlanc1 = 4;
    static constexpr int64_t kSortieRose0 = 5;
    static constexpr int64_t kSortieRose1 = 6;
    static constexpr int64_t kSortiePasseHaut = 7;
    static constexpr int64_t kSortiePasseBas = 8;

    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeNbrPolyphonie = 36; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 38;      // state of voice Voie = EtatVoie
    static constexpr int64_t kCodeFiltres = 39;       // low-pass and high-pass cutoffs

    CNoise() = default;
    ~CNoise() { Fin(); }
    CNoise(const CNoise&) = delete;
    CNoise& operator=(const CNoise&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples), allocates
    // the 6 x 32 zeroed output buffers and starts every voice's maps (x0 = 0.1 + 0.01 v,
    // x1 = 0.6 + 0.01 v, r0 = 0.9999999 + 1e-10 v, r1 = 0.9999998 + 1e-10 v). Both filters start
    // with coefficient 1: the low-pass holds 0 and the high-pass passes until cutoffs are sent.
    // Answers 0, or 1 when an allocation failed, after freeing everything (Fin).
    int64_t Init(const ParamNoise& param, int64_t code, int64_t freqEch);

    // Frees the output buffers; safe to call twice.
    void Fin();

    // New sample rate in Hz: recomputes the coefficient smoothing and the targets of both filters
    // from the last cutoffs received.
    void ChgtFreq(float freqEch);

    // Applies sub-command 36, 38 or 39 (see the constants); other codes do nothing. A cutoff
    // equal to the last one received for its filter leaves that filter alone. Answers 0.
    int64_t Parametrage(const ParamNoise& param, int64_t sousCommande);

    // Input local 1 (high-pass) or 2 (low-pass) of voice `voix`; other locals are ignored. No
    // counting.
    void SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t local, int64_t voix);

    // Output `local` (3..8) of voice `voix` (null for another local or a voice outside 0..31).
    // Every call takes one reference on the module (and, for locals 3..8, on that output) and
    // switches it on.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // Drops one reference (an output's count stops at 0); at 0 or below the module is off and
    // its buffers are cleared at the next block.
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The on flag.
    int64_t OnOff() const { return Actif; }

    // Renders one block for every sounding voice (per-block entry, called while on; when off it
    // clears the buffers once).
    void GestionNoise();

    // Voices whose low-pass or high-pass run side by side, and the longest block they take
    // (longer blocks run voice by voice).
    static constexpr int64_t kVoiesFiltre = 8;
    static constexpr int64_t kBlocFiltreMax = 128;

private:
    // Output slots.
    enum : int { kBlanc0, kBlanc1, kRose0, kRose1, kPasseHaut, kPasseBas, kNbrSorties };

    // Kellet's refined pink filter: seven one-pole states.
    struct EtatRose {
        double B[7] = {};
    };

    static int SlotSortie(int64_t local);
    bool Reference(int slot) const { return ReferencesSortie[slot].Nombre > 0; }
    float Coefficient(float frequence) const;
    void Blanc(BufferAudio& sortie, double& x, double r);
    void Rosir(BufferAudio& sortie, const BufferAudio& blanc, EtatRose& etat);

    // The low-pass (Haut false) or high-pass (Haut true) voices of a pass put aside, with their
    // inputs, run side by side once kVoiesFiltre are waiting and at the end of the pass.
    struct GroupeFiltre {
        int64_t Nombre = 0;
        int64_t Voix[kVoiesFiltre] = {};
        const float* Entrees[kVoiesFiltre] = {};
    };
    template <bool Haut> void Filtre(GroupeFiltre& groupe, int64_t v, const BufferAudio* entree);
    template <bool Haut> void FiltreVoix(int64_t v, const float* x);
    template <bool Haut> void RenduGroupe(GroupeFiltre& groupe);
    bool LectureDifferable(const BufferAudio* b, int64_t v) const;
    bool BlancsEnAvance() const;
    void BlancsGroupes();

    // Rate and sizes.
    float FreqEch = 0.0f;
    float InvFreqEch = 0.0f;
    int64_t NbrPolyphonie = 0;
    int64_t TailleBloc = 0;
    int64_t TailleHistorique = 0;
    int64_t TailleBuffer = 0;

    SortieModule Sortie[kNbrSorties];

    // Per voice.
    EntreeModule EntreePasseHaut = {};
    EntreeModule EntreePasseBas = {};
    int64_t EtatVoie[kNbrVoix] = {};
    double X0[kNbrVoix] = {};
    double X1[kNbrVoix] = {};
    double R0[kNbrVoix] = {};
    double R1[kNbrVoix] = {};
    double PasseBas[kNbrVoix] = {};        // low-pass state y
    double PasseHaut[kNbrVoix] = {};       // high-pass state y
    double PasseHautEntree[kNbrVoix] = {}; // high-pass previous input
    EtatRose Rose0[kNbrVoix];
    EtatRose Rose1[kNbrVoix];

    // Switching.
    CompteurReferences ReferencesSortie[kNbrSorties];
    CompteurReferences References; // the module's: every GetAdrOutput minus every LibereAdrOutput
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;

    // Filter coefficients: current (smoothed) and target, and the cutoffs they come from.
    float CoefPasseBas = 0.0f;
    float CiblePasseBas = 0.0f;
    float CoefPasseHaut = 0.0f;
    float CiblePasseHaut = 0.0f;
    float DernierPasseBas = 0.0f; // Hz
    float DernierPasseHaut = 0.0f;
    float CoefLissage = 0.0f; // k_b: 5 ms per block
};
