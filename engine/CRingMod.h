// CRingMod: the ring modulator, one module, polyphonic over up to 32 voices.
//
// Per voice and sample, with a the audio input and d the smoothed depth (0..1):
//
//   multiplier input plugged:   y = (1 - d) a + d m a             m: the multiplier input
//   otherwise (sine carrier):   y = (1 - d) a + d s a             s = sin(2 pi f t)
//
// so depth 0 passes the audio unchanged and depth 1 gives the pure product, whose spectrum
// holds the sum and difference frequencies only. The carrier frequency f (base frequency in Hz)
// is modulated exponentially once per block by the FM input: f = 64^(amount x fm) x base, held
// to 0.01 .. 5000 Hz. The depth input raises the depth exponentially: (0.01 + depth) x
// 10^(2 x amount x input), held to 0..1.
//
// High-quality mode multiplies at twice the sample rate: the audio (and the multiplier) are
// interpolated by 2 through the engine's 66-tap half-band kernel, the product is filtered by the
// same kernel and decimated, so the part of the sum above the Nyquist frequency is removed
// instead of folding back (the kernel rejects 0.5 .. 1.5 of the base rate by about 79 dB). The
// product then lags the dry path by 32.5 samples; the carrier runs at the doubled rate with half
// the increment, so its frequency does not change with the mode.
//
// Local numbers: output 4; inputs 1 audio, 2 FM, 3 depth, 5 multiplier. The audio and multiplier
// inputs read the voice's own record; FM and depth read voice 0's record when it is global and
// take the first sample of the block.
//
// Threads: every operation runs on the engine's thread; only Init allocates.
#pragma once

#include "engine/ContratModule.h"
#include "engine/TablesFonctions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The engine's record for the ring modulator. It fills the fields a sub-command needs, then calls
// Parametrage, which copies them at once.
struct ParamRingMod {
    int64_t NbrEchSynthese = 0; // block size in samples (Init with kCodeNbrPolyphonie)
    int64_t NbrEchGarde = 0;    // history length in samples (Init with kCodeNbrPolyphonie)
    int64_t NbrPolyphonie = 0;  // voice count (Init, sub-command 35); limited to 32
    // The engine's sine table: TailleTableSinus entries of sin(2 pi i / size) and a wrap entry
    // (Init). A null pointer makes the module build its own.
    const float* TableSinus = nullptr;
    int64_t TailleTableSinus = 0;
    float Rate = 0.0f;   // carrier frequency in Hz (34)
    float Niveau = 0.0f; // depth 0..1 (34); FM amount (37); depth amount (38)
    int64_t Voie = 0;    // voice index (36)
    int64_t Etat = 0;    // voice state, 16 sounding or 18 silent (36); high-quality switch (34)
};

// What the ring modulator and the frequency shifter share.

// Block size, history length and voice count as their Init reads them: from the record when
// `duRecord` (the engine's code), the voice count at most 32; otherwise 44, 12 and 1.
struct TaillesModule {
    int64_t NbrEchSynthese = 0;
    int64_t NbrEchGarde = 0;
    int64_t NbrPolyphonie = 0;

    template <class Param> static TaillesModule Lit(const Param& p, bool duRecord) {
        if (!duRecord) {
            return {kNbrEchSynthese, 12, 1};
        }
        return {p.NbrEchSynthese, p.NbrEchGarde, p.NbrPolyphonie < kNbrVoix ? p.NbrPolyphonie : kNbrVoix};
    }
};

// A sine table of Taille entries followed by a wrap entry (entry Taille = entry 0), read at a
// phase: a fractional index. The engine's table, or one built by Prend when the record carries
// none.
class LecteurSinus {
public:
    // Takes the given table, or builds one when it is null (an allocation of Init: the test hook
    // is asked before it, contrat::AllocationRefusee). Answers 0, or 1 when memory ran out.
    int64_t Prend(const float* table, int64_t taille);
    // Frees a table built by Prend; safe to call twice.
    void Libere();

    // Brings a phase back into 0 .. Taille. Phases that ran far out (an unreasonable frequency)
    // are reduced by fmod in one step; a NaN phase restarts at 0. Inline: the carrier calls it
    // twice per sample in high quality.
    double Enroule(double phase) const {
        const auto taille = static_cast<double>(Taille);
        if (!(phase >= -taille && phase < 2.0 * taille)) {
            phase = std::fmod(phase, taille);
            if (std::isnan(phase)) {
                return 0.0;
            }
        }
        while (phase >= taille) {
            phase -= taille;
        }
        while (phase < 0.0) {
            phase += taille;
        }
        // A tiny negative phase rounds to taille itself when taille is added: that is phase 0.
        return phase < taille ? phase : 0.0;
    }

    // The table at a phase within 0 .. Taille, by linear interpolation between entries i, i + 1.
    float Lire(double phase) const {
        const auto i = static_cast<int64_t>(phase);
        const auto f = static_cast<float>(phase - static_cast<double>(i));
        return (1.0f - f) * Table[i] + f * Table[i + 1];
    }

    const float* Table = nullptr;
    int64_t Taille = 0;

private:
    TablesFonctions Propres;
};

class CRingMod {
public:
    // Sub-commands of Parametrage.
    static constexpr int64_t kCodeReglages = 34;      // Rate, Niveau (depth), Etat (high quality)
    static constexpr int64_t kCodeNbrPolyphonie = 35; // voice count (also Init's set-voice-count code)
    static constexpr int64_t kCodeEtatVoie = 36;      // state of voice Voie = Etat
    static constexpr int64_t kCodeAmountFm = 37;      // FM amount = Niveau
    static constexpr int64_t kCodeAmountDepth = 38;   // depth amount = Niveau

    // Local numbers.
    static constexpr int64_t kLocalSortie = 4;
    static constexpr int64_t kLocalAudio = 1;
    static constexpr int64_t kLocalFm = 2;
    static constexpr int64_t kLocalDepth = 3;
    static constexpr int64_t kLocalMultiplicateur = 5;

    // Mirrored rings of the high-quality filters.
    static constexpr int64_t kTailleAnneau = 512; // values per ring
    static constexpr int64_t kRetourAnneau = 256; // where the write position returns
    // Inputs per interpolation sum (taps h[1]..h[64] of the half-band kernel).
    static constexpr int64_t kPrisesInterpolation = 32;

    CRingMod() = default;
    ~CRingMod() { Fin(); }
    CRingMod(const CRingMod&) = delete;
    CRingMod& operator=(const CRingMod&) = delete;

    // Sets the rate (freqEch in Hz) and the sizes (from the record with code kCodeNbrPolyphonie,
    // the voice count at most 32; otherwise 1 voice, 44 samples, 12 history samples), takes the
    // sine table, allocates the 32 zeroed output buffers and the voices' rings. Carrier 100 Hz,
    // depth 1, both amounts 1, normal mode; every voice silent with its carrier phase at 0. The
    // module starts off. Answers 0, or 1 when an allocation failed, after freeing everything (Fin).
    int64_t Init(const ParamRingMod& param, int64_t code, float freqEch);

    // Frees the output buffers, the rings and the module's own sine table; safe to call twice.
    void Fin();

    // New sample rate in Hz: the depth smoothing follows; the carrier increment is computed from
    // the rate every block. Gives the same sound as an Init at that rate.
    void ChgtFreq(float freqEch);

    // Applies sub-command 34 to 38 (see the constants); other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamRingMod& param, int64_t sousCommande);

    // Plugs (unplugs) input `local` (1, 2, 3 or 5) of voice `voix`; other locals do nothing.
    void SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix);
    void LibereAdrInput(int64_t local, int64_t voix);

    // Voice `voix`'s output record for local 4, null for another local or a voice outside 0..31.
    // Every call counts one reference more in the total and switches the module on; local 4 also
    // counts on the output.
    BufferAudio* GetAdrOutput(int64_t local, int64_t voix);
    // The reverse: the output's count stops at 0; the module is off when the total falls below 1
    // (its outputs are then cleared once at the next block).
    void LibereAdrOutput(int64_t local, int64_t voix);

    // The active flag: the engine calls GestionRingMod only while it is non-zero.
    int64_t OnOff() const { return Actif; }

    // Renders one block for every sounding voice below the voice count (per-block entry).
    void GestionRingMod();

private:
    // A mirrored ring: every value is written at A and at B = A - 256; when A reaches 512 it
    // returns to 256 and B to 0, so the last 256 values always lie contiguously just below A.
    struct Anneau {
        float* Valeurs = nullptr;
        int64_t A = kRetourAnneau;
        int64_t B = 0;
        void Ecrit(float v) {
            Valeurs[A++] = v;
            Valeurs[B++] = v;
            if (A >= kTailleAnneau) {
                A = kRetourAnneau;
                B = 0;
            }
        }
        // Ecrit for v[0], v[1] .. v[n - 1], a run at a time.
        void EcritBloc(const float* v, int64_t n) {
            while (n > 0) {
                const int64_t k = n < kTailleAnneau - A ? n : kTailleAnneau - A;
                std::memcpy(Valeurs + A, v, static_cast<size_t>(k) * sizeof(float));
                std::memcpy(Valeurs + B, v, static_cast<size_t>(k) * sizeof(float));
                A += k;
                B += k;
                v += k;
                n -= k;
                if (A >= kTailleAnneau) {
                    A = kRetourAnneau;
                    B = 0;
                }
            }
        }
        // The value written k writes ago (0: the newest).
        float Passe(int64_t k) const { return Valeurs[A - 1 - k]; }
    };

    // One voice's high-quality state: audio interpolator, product decimator, multiplier interpolator.
    struct Anneaux {
        Anneau Audio;
        Anneau Decimation;
        Anneau Multiplicateur;
    };

    void TraitementVoie(int64_t v);
    void ArretVoie(int64_t v);
    void Coefficients();
    // Writes x into the ring and answers the two interpolated values at twice the rate.
    static void SurEchantillonnage2(Anneau& anneau, float x, float& x0, float& x1);
    // Writes two values at twice the rate into the ring and answers one filtered output.
    static float SousEchantillonnage2(Anneau& anneau, float x0, float x1);
    // The high-quality path over a block, the sums of the filters taken a block at a time
    // (SommesBloc.h): n samples of audio a (and of the multiplier m, or null for the carrier)
    // into y, with depth d, dry gain sec and the carrier's phase and increment. The same values
    // as the two routines above sample by sample; compiled for each instruction set (V: the
    // vectors of doubles of the set, JeuInstructions.h).
    template <class V>
    static void InterpoleBloc(Anneau& anneau, const float* entree, int64_t nb, float* x0, float* x1);
    template <class V>
    void BlocHauteQualite(Anneaux& anneaux, const float* a, const float* m, float* y, int64_t n, float d,
                          float sec, double& phase, double increment) const;
    // BlocHauteQualite with the vectors of the instruction set in use (CRingModFormes.cpp).
    void BlocHauteQualiteParNiveau(Anneaux& anneaux, const float* a, const float* m, float* y, int64_t n,
                                   float d, float sec, double& phase, double increment) const;

    // Rate and sizes.
    float FreqEch = 0.0f;
    int64_t NbrEchSynthese = 0;
    int64_t NbrEchGarde = 0;
    int64_t NbrPolyphonie = 0;

    // Settings.
    float Frequence = 0.0f;  // base carrier frequency, Hz
    float Profondeur = 0.0f; // base depth, at least 0
    float AmountFm = 0.0f;
    float AmountDepth = 0.0f;
    int64_t Surech = 0;          // high-quality flag
    float CoefProfondeur = 0.0f; // depth smoothing, per block

    LecteurSinus Sinus; // the carrier's table

    // Switching.
    int64_t Actif = 0;
    int64_t EffacementEnAttente = 0;
    CompteurReferences References; // every GetAdrOutput minus every LibereAdrOutput
    CompteurReferences ReferencesSortie;

    // Per voice.
    SortieModule Sortie;
    EntreeModule EntreeAudio = {};
    EntreeModule EntreeMultiplicateur = {};
    EntreeModule EntreeFm = {};
    EntreeModule EntreeDepth = {};
    int64_t EtatVoie[kNbrVoix] = {};
    int64_t EnMarche[kNbrVoix] = {};       // the voice wrote its output since the last clear
    double Phase[kNbrVoix] = {};           // carrier phase, table index
    float ProfondeurLissee[kNbrVoix] = {}; // smoothed depth d
    float* MemoireAnneaux = nullptr;       // one allocation for every ring
    Anneaux AnneauxVoie[kNbrVoix];
};
