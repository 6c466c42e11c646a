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

#include <cstdint>

class CWaveShape {
public:
    // Table geometry and filter sizes.
    static constexpr int64_t kTailleTable = 16384; // entries of the shaping table
    static constexpr int64_t kCentreTable = 8192;  // entry of atan(0)
    static constexpr float kEchelleTable = 819.2f; // entries per unit of input
    static constexpr float kLimiteTable = 10.0f;   // input range -10 .. +10
    static constexpr int64_t kTailleNoyau = 66;    // taps of the half-band kernel
    static constexpr int64_t kSurech = 2;          // oversampling factor
    static constexpr int64_t kPrisesPhase = 33;    // taps per polyphase half
    static constexpr int64_t kTailleAnneau = 512;  // values per mirrored ring
    static constexpr int64_t kRetourAnneau = 256;  // where the write position returns
    static constexpr int64_t kNbrCanaux = 32;      // channels (one per voice)

    CWaveShape();
    // Frees the rings.
    ~CWaveShape();
    // Held by value in its owner, never copied.
    CWaveShape(const CWaveShape&) = delete;
    CWaveShape& operator=(const CWaveShape&) = delete;

    // Allocates and zeroes the rings of the 32 channels and takes the shared table (built on the
    // first call in the process); freqEch is the sample rate in Hz (stored only). Answers 0, or 1
    // when the allocation failed: the shaper then leaves every block it is given unchanged. The
    // owner must pass a 1 on as its own Init's answer.
    int64_t Init(int64_t freqEch);

    // Frees the rings and clears their pointers (the shared table stays); safe to call twice.
    void Fin();

    // Stores the sample rate in Hz; the shaping does not depend on it.
    void ChgtFreq(float freqEch);

    // Clears both rings of channel `canal` (0..31) so that no tail of an earlier note is heard;
    // the write positions stay. Other channels, or a shaper without rings, do nothing.
    void ReInit(int64_t canal);

    // Shapes `nbr` samples at `echantillons` in place with the filter state of channel `canal`
    // (0..31). A channel outside 0..31, or a shaper whose Init failed, leaves them unchanged.
    void Traitement(float* echantillons, int64_t nbr, int64_t canal);

    // The shaping curve S(x): atan(x) from the table by linear interpolation; x >= 10 and the
    // last table cell give the top entry (atan(9.99878) = 1.4711156), x < -10 the bottom entry
    // (atan(-10) = -1.4711276), and a NaN gives 0. Needs a filled table (after a successful Init).
    float Forme(float x) const;

    // Test seam for allocation failures: when set, Init calls it before allocating the rings;
    // answering true makes that allocation fail as if memory had run out. Null in the product.
    static inline bool (*sRefuseAllocation)() = nullptr;

private:
    const float* Table = nullptr; // the shared shaping table (after a successful Init)

    // One channel's filter state: two mirrored rings. A value is written at P1 and at
    // P2 = P1 - 256 and both advance; when P1 reaches 512 it returns to 256 and P2 to 0, so the
    // last 256 values always lie contiguously just below P1.
    struct Canal {
        float* Interpolation = nullptr; // input samples
        float* Decimation = nullptr;    // shaped samples at twice the rate
        int64_t P1Interpolation = kRetourAnneau;
        int64_t P2Interpolation = 0;
        int64_t P1Decimation = kRetourAnneau;
        int64_t P2Decimation = 0;
    };

    float* Anneaux = nullptr; // one allocation holding the 64 rings
    Canal Canaux[kNbrCanaux];
    float ValeurHaut = 0.0f; // table entry 16383
    float ValeurBas = 0.0f;  // table entry 0
    float FreqEch = 0.0f;    // Hz
};
