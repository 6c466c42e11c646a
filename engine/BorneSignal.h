// The bound of every signal the engine feeds back into itself or hands to the host.
//
// A patch can close a loop whose gain exceeds 1 (a mixer channel reading its own output or its
// chain's sum, a filter's resonance around the mixer, the final mix patched back into an
// amplifier): without a bound its state grows by the loop gain every block until it overflows,
// and the infinities and NaNs it then holds never leave it. The mixer's outputs, the final-mix
// outputs and the instrument's output are therefore held within +-kBorneSignal (+18 dBFS), far
// above any ordinary level: samples within pass untouched, bit for bit, samples beyond are held at
// the bound, and a sample that is no number becomes 0.
#pragma once

#include <cmath>
#include <cstdint>

inline constexpr float kBorneSignal = 8.0f; // +18 dBFS

// Holds the n samples of x within +-kBorneSignal, as said above. A first pass without branches
// (vectorised) finds whether any sample is beyond; only then are they corrected.
inline void BorneSignal(float* x, int64_t n) {
    int dehors = 0;
    for (int64_t i = 0; i < n; ++i) {
        dehors |= std::fabs(x[i]) <= kBorneSignal ? 0 : 1;
    }
    if (dehors == 0) {
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        if (!(std::fabs(x[i]) <= kBorneSignal)) {
            x[i] = std::isnan(x[i]) ? 0.0f : std::copysign(kBorneSignal, x[i]);
        }
    }
}
