// CGestionFifo: the fractional delay line of the output-bus effects (the stereo delay holds two,
// the chorus two). One sample goes in per call; reads take a delay in milliseconds and
// interpolate the fractional position by one of four read modes.
//
// Layout: the line holds N = (maximum delay in ms) x 96 samples, so it is deep enough for the
// maximum delay at rates up to 96 kHz. Every sample is written twice, at the write position in
// the upper half [N, 2N) of a 2N-sample buffer and at the same position in the lower half, so
// the history of the last N samples always lies contiguously behind the most recent one:
//
//   buffer:  [ mirror of upper half | upper half ]
//              0                 N-1  N       2N-1
//   buffer[dernier - k] (0 <= k <= N-1) is the sample written k calls ago.
//
// A read needs no wrap test, only an index subtraction.
//
// Read modes, with d = t x samples per ms, i = trunc(d), f = d - i and x0 = the sample i calls
// back, x1 and x2 the two older ones:
//   kModeTronque   x0
//   kModeLineaire  (1 - f) x0 + f x1 (any mode code the others do not claim)
//   kModePasseTout y = x1 + (1 - f)(x0 - y_prev): first-order allpass interpolator whose state
//                  carries from read to read (meant for one read per written sample)
//   kModeSpline    w0 x0 + w1 x1 + w2 x2 with w0 = -(1 - f)^2 / 2, w1 = -(1 + f)^2 / 2 + 3 f^2 / 2,
//                  w2 = -f^2 / 2: the quadratic B-spline weights with their sign reversed, so a
//                  spline read returns the smoothed history inverted (a line of 1.0 reads -1.0)
//                  and centred d + 0.5 samples behind the most recent sample.
// The effects read in spline mode (the mode after Init).
//
// Depth: a read whose delay would need samples older than the line holds (delays beyond the
// maximum given to Init, or rates above 96 kHz near it) is clamped to the deepest delay the read
// mode can serve: N - 1 samples truncated, N - 2 linear and allpass, N - 3 spline. Negative and
// undefined delays read at 0. No read leaves the buffer at any rate or setting.
//
// Threads: engine thread only; Init and AllocationFifo allocate, everything else is real-time safe.
#pragma once

#include <cmath>
#include <cstdint>

// Settings of a line: the first word is not read; Mode is the read mode (sub-command kCodeMode).
struct ParamGestionFifo {
    int64_t Reserve = 0;
    int64_t Mode = 0;
};

class CGestionFifo {
public:
    // Sub-command of Parametrage: read mode from ParamGestionFifo::Mode.
    static constexpr int64_t kCodeMode = 2;

    // Read modes (any other value reads linearly).
    static constexpr int64_t kModePasseTout = 2;
    static constexpr int64_t kModeSpline = 4;
    static constexpr int64_t kModeTronque = 5;
    static constexpr int64_t kModeLineaire = 1;

    // Samples per millisecond the line is sized for (96 kHz).
    static constexpr int64_t kEchParMsMax = 96;
    // The smallest line: the spline read needs the two samples behind the one it starts at.
    static constexpr int64_t kTailleMin = 3;

    CGestionFifo() = default;
    ~CGestionFifo() { Fin(); }
    CGestionFifo(const CGestionFifo&) = delete;
    CGestionFifo& operator=(const CGestionFifo&) = delete;

    // Sets the rate (Hz) and the depth N = trunc(delaiMaxMs x 96) samples (at least kTailleMin),
    // allocates 2N zeroed samples (a buffer from an earlier Init is freed first), puts the indices
    // at the start, the allpass state at 0 and the read mode at kModeSpline. Answers 0, or 1 when
    // the allocation failed (the line then has no buffer: writes do nothing, reads answer 0).
    int64_t Init(float freqEch, float delaiMaxMs);

    // Allocates and zeroes the 2N samples when there is no buffer; otherwise nothing. Answers 0,
    // or 1 when the allocation failed.
    int64_t AllocationFifo();

    // New rate in Hz: samples per millisecond. The depth N does not change.
    void ChgtFreq(float freqEch);

    // Sub-command kCodeMode sets the read mode; other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamGestionFifo& param, int64_t sousCommande);

    // Stores one sample (nothing without a buffer).
    void EntreeFifo(float x);

    // The sample t ms back, by the current read mode (0 without a buffer).
    float SortieFifo(float t);

    // The four reads whatever the read mode (0 without a buffer). SortieFifoFIR is the linear
    // read under another name. The allpass read updates the allpass state.
    float SortieFifoTronc(float t) const;
    float SortieFifoLineaire(float t) const;
    float SortieFifoFIR(float t) const { return SortieFifoLineaire(t); }
    float SortieFifoSpline(float t) const;
    float SortieFifoPasseTout(float t);

    // Stores n samples, as n calls of EntreeFifo do.
    void EntreeFifoBloc(const float* x, int64_t n);

    // Spline reads of a run of n samples: y[i] is what SortieFifoSpline(t[i]) answers when the
    // most recent sample is the one `decalage + i` writes after the current most recent one (a
    // negative count: that many writes before it). So a caller that has already written its n
    // samples reads with decalage = 1 - n, one that reads before writing with decalage = 0.
    // Valid when SplineBlocPossible allows the run; otherwise the values are unspecified, but no
    // read leaves the line. Without a buffer every y[i] is 0. Eight reads at a time where the
    // processor has AVX-512, four where it has AVX2.
    void SortieFifoSplineBloc(const float* t, float* y, int64_t n, int64_t decalage) const;

    // The delays of a run, for SplineBlocPossible. Negative and undefined delays read at 0 ms:
    // they count as 0.
    struct Plage {
        float Min = __builtin_inff();
        float Max = 0.0f;
        void Ajoute(float t) {
            const float u = t > 0.0f ? t : 0.0f;
            Min = u < Min ? u : Min;
            Max = u > Max ? u : Max;
        }
    };

    // True when every spline read of SortieFifoSplineBloc(t, y, n, decalage) with delays within
    // `plage` needs only samples written before the call and still held.
    bool SplineBlocPossible(const Plage& plage, int64_t n, int64_t decalage) const;

    // Zeroes all 2N samples when there is a buffer; indices and allpass state stay.
    void ReInitFifo();

    // Free the buffer; safe to call twice.
    void LiberationFifo();
    void Fin() { LiberationFifo(); }

    // Depth N in samples (0 before Init).
    int64_t Taille() const { return N; }

    // True when the line holds only zeros (its last N writes were 0, or it was zeroed since):
    // every read answers 0, so an effect whose input is silent too may leave its reads out.
    bool Muette() const { return Buffer == nullptr || NulsEcrits >= N; }

    // True when the n values are all 0 (a NaN is not).
    static bool Nuls(const float* x, int64_t n) {
        bool nuls = true;
        for (int64_t i = 0; i < n; ++i) {
            nuls = nuls && x[i] == 0.0f;
        }
        return nuls;
    }

    // The magnitude below which the effects take a value for silence (1e-15, -300 dBFS): hundreds
    // of dB below hearing, yet far above where an echo's float values reach exact zero (around
    // 1e-32, where the 1e-25 guard of the recursive sums rounds them away). An echo that loses
    // 20 dB a second takes 17 s more to get from here to zero, and its line a whole line's length
    // of zeros after that (6.5 s for the delay's) to hold nothing but zeros (Muette). What an
    // effect leaves out by not reading below it stays under 1e-13 (-260 dBFS) of its output.
    static constexpr float kSeuilSilence = 1e-15f;

    // True when the n values all lie below kSeuilSilence in magnitude (a NaN does not).
    static bool Faibles(const float* x, int64_t n) {
        bool faibles = true;
        for (int64_t i = 0; i < n; ++i) {
            faibles = faibles && std::fabs(x[i]) < kSeuilSilence;
        }
        return faibles;
    }

    // True when every spline read at a delay within `plage`, from the current most recent sample
    // on, meets only samples below kSeuilSilence: the writes it reaches back to all were (or the
    // line was zeroed since). Such a read answers less than kSeuilSilence; an effect whose input
    // is as faint may leave its reads out and write zeros.
    bool SilencieuseSur(const Plage& plage) const;

private:
    // Most recent sample minus i, and f, for a read t ms back whose interpolation needs
    // `voisins` older samples; the delay is clamped into the line (see the header comment).
    const float* Position(float t, int64_t voisins, float& f) const;

    float* Buffer = nullptr;
    int64_t N = 0;
    int64_t Taille2N = 0;
    int64_t Dernier = 0;       // position of the most recent sample, in [N, 2N)
    int64_t Ecriture = 0;      // next write position in the upper half
    int64_t NulsEcrits = 0;    // writes since the last one that was not 0, or N once zeroed
    int64_t FaiblesEcrits = 0; // writes since the last one of kSeuilSilence or more, or N once zeroed
    int64_t Miroir = 0;        // next write position in the lower half: Ecriture - N
    float FreqEch = 0.0f;
    float EchParMs = 0.0f;
    float EtatPasseTout = 0.0f;
    int64_t Mode = 0;
};
