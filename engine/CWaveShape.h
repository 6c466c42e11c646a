// CWaveShape: the soft clipper inside the amplifiers (one each) and the mixer (one per channel).
//
// It shapes one voice's block in place with an arctangent curve evaluated at twice the sample
// rate, so that the harmonics the curve adds do not fold back:
//
//   x ──► interpolate x2 ──► u0, u1 ──► S(u0), S(u1) ──► filter + decimate /2 ──► y
//
//   S(x) = atan(x) read from a 16384-entry table over -10 .. +10 (1/819.2 per entry) with linear
//   interpolation; beyond the table S holds its end values (about +-1.4711). Small signals pass
//   with unity slope, large ones approach +-1.4711.
//
// Both filters use the engine's 66-tap symmetric half-band low-pass h (sTableMidi's second
// kernel): the interpolator is its two polyphase halves (32 taps each, h[1]..h[64]), the
// decimator the whole kernel. For small signals the shaper is therefore a linear-phase filter
// with a delay of 32.5 samples and a DC gain of 1.0071 x 1.0063 = 1.0135.
//
// State: every channel (the owner passes its voice index, 0..31) has its own pair of filter
// histories, so the shaper serves all voices of its owner. The shaping table is shared by every
// instance in the process: it is built once, on the first Init, and only read afterwards (so
// instances initialised and running on different threads do not race on it).
//
// Threads: Init, Fin and destruction on the engine's thread before and after rendering;
// Traitement and ReInit on the engine's thread while rendering, without allocating.
#pragma once

#include "engine/JeuInstructions.h"

#include <cstdint>

class CWaveShape {
public:
    // Table geometry and filter sizes.
    static constexpr int64_t kTailleTable = 16384;      // entries of the shaping table
    static constexpr int64_t kCentreTable = 8192;       // entry of atan(0)
    static constexpr float kEchelleTable = 819.2f;      // entries per unit of input
    static constexpr float kLimiteTable = 10.0f;        // input range -10 .. +10
    static constexpr int64_t kTailleNoyau = 66;         // taps of the half-band kernel
    static constexpr int64_t kSurech = 2;               // oversampling factor
    static constexpr int64_t kPrisesInterpolation = 32; // inputs per interpolation sum (h[1]..h[64])
    static constexpr int64_t kNbrCanaux = 32;           // channels (one per voice)

    CWaveShape();
    // Frees the filter states.
    ~CWaveShape();
    // Held by value in its owner, never copied.
    CWaveShape(const CWaveShape&) = delete;
    CWaveShape& operator=(const CWaveShape&) = delete;

    // Allocates and zeroes the filter states of the 32 channels and takes the shared table (built on the
    // first call in the process); freqEch is the sample rate in Hz (stored only). Answers 0, or 1
    // when the allocation failed: the shaper then leaves every block it is given unchanged. The
    // owner must pass a 1 on as its own Init's answer.
    //
    // With `memoire`, the shaper also keeps, per channel, its last block of at most 64 samples
    // (the state before it, its input and its output) for TraitementComme of another shaper.
    int64_t Init(int64_t freqEch, bool memoire = false);

    // Frees the filter states (the shared table stays); safe to call twice.
    void Fin();

    // Stores the sample rate in Hz; the shaping does not depend on it.
    void ChgtFreq(float freqEch);

    // Clears the filter state of channel `canal` (0..31) so that no tail of an earlier note is
    // heard. Other channels, or a shaper without state, do nothing.
    void ReInit(int64_t canal);

    // Shapes `nbr` samples at `echantillons` in place with the filter state of channel `canal`
    // (0..31). A channel outside 0..31, or a shaper whose Init failed, leaves them unchanged.
    void Traitement(float* echantillons, int64_t nbr, int64_t canal);

    // Traitement, or the same without the arithmetic: when `modele` (initialised with memoire)
    // last shaped a block of channel `canal` from this channel's present state and the same
    // `nbr` input samples, bit for bit, its output and its state after that block are copied.
    void TraitementComme(const CWaveShape& modele, float* echantillons, int64_t nbr, int64_t canal);

    // The shaping curve S(x): atan(x) from the table by linear interpolation; x >= 10 and the
    // last table cell give the top entry (atan(9.99878) = 1.4711156), x < -10 the bottom entry
    // (atan(-10) = -1.4711276), and a NaN gives 0. Needs a filled table (after a successful Init).
    float Forme(float x) const;

private:
    const float* Table = nullptr; // the shared shaping table (after a successful Init)

    // Samples per stage pass; longer calls are taken in passes of this many.
    static constexpr int64_t kBlocMax = 64;
    // A channel's state: the last 32 inputs, and the last 64 shaped values at twice the rate,
    // split into even (u0) and odd (u1) ones, oldest first.
    static constexpr int64_t kDemiHistoriqueFormes = 32;
    static constexpr int64_t kTailleHistorique = kPrisesInterpolation + 2 * kDemiHistoriqueFormes;
    struct Canal {
        float* Entrees = nullptr;
        float* Pairs = nullptr;
        float* Impairs = nullptr;
    };

    // A block of at most kBlocMax samples in the plain form: one arithmetic, written for vectors
    // and compiled for each instruction set (JeuInstructions.h), which TraitementSimple picks.
    template <jeu::Niveau N> void Etapes(float* x, int64_t m, Canal& c) const;
    // The fast form of Etapes (CWaveShapeReplie.cpp): the same filters with their sums folded on
    // the kernel's symmetry, within 1e-6 of full scale of the plain sums; and Traitement's blocks
    // through it, the form in use unless a test asks for the plain one. A block whose inputs (or
    // the inputs kept before it) are not all finite goes through the plain form: an infinity
    // would make a folded sum undefined where the plain sum is infinite.
    template <jeu::Niveau N> void EtapesRepliees(float* x, int64_t m, Canal& c) const;
    void TraitementReplie(float* echantillons, int64_t nbr, Canal& canal) const;
    // Traitement's blocks through the plain form.
    void TraitementSimple(float* echantillons, int64_t nbr, Canal& canal) const;

    // A channel's last block, with memoire: its state before and after (Entrees, Pairs, Impairs
    // as laid out in Historiques), its input and its output; Nbr is 0 when none is kept.
    struct Memoire {
        float* Avant = nullptr;
        float* Apres = nullptr;
        float* Entree = nullptr;
        float* Sortie = nullptr;
        int64_t Nbr = 0;
    };
    static constexpr int64_t kTailleMemoire = 2 * kTailleHistorique + 2 * kBlocMax;

    float* Historiques = nullptr; // one allocation: every channel's state
    float* Memoires = nullptr;    // with memoire: every channel's last block
    Memoire Derniers[kNbrCanaux];
    Canal Canaux[kNbrCanaux];
    float ValeurHaut = 0.0f; // table entry 16383
    float ValeurBas = 0.0f;  // table entry 0
    float FreqEch = 0.0f;    // Hz
};
