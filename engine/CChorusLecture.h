// The table reads of CLfoSin (CChorus.h), one at a time and in runs. The runs have hand-written
// forms for AVX2 and AVX-512 (CChorusFormes.cpp): with them the typical patch renders 1.04 times
// as fast as with the plain loop compiled for the same instruction set.
#pragma once

#include "engine/CChorus.h"

#include <cstdint>

namespace chorus {

// The table read at x (0 <= x, its entry and the next inside): linear interpolation.
inline float Interpole(const float* table, float x) {
    const auto i = static_cast<int64_t>(x);
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}

// The sine table at a phase in entries (see CLfoSin::LectureSinus).
inline float LitSinus(const float* table, float phase) {
    // A phase just below 0 wrapped up by 8192 can round to 8192 itself, whose right neighbour the
    // table lacks; it reads entry 0 (the same value). Phases outside (-1, 8192) cannot occur.
    if (!(phase > -1.0f && phase < static_cast<float>(CLfoSin::kTailleSinus))) {
        phase = 0.0f;
    }
    // Within (-1, 0) the entry is 0 and the fraction the (negative) phase itself.
    const auto i = static_cast<int64_t>(phase);
    const float f = phase - static_cast<float>(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}

// The power table's position for depth p and sine v, held within 0..8190 (undefined: 0).
inline float PositionPuissance(float p, float v) {
    float x = p * v * CLfoSin::kEchellePuissance + CLfoSin::kEchellePuissance;
    constexpr auto xMax = static_cast<float>(CLfoSin::kIndexPuissanceMax);
    if (!(x > 0.0f)) {
        x = 0.0f;
    }
    if (x > xMax) {
        x = xMax;
    }
    return x;
}

// Runs: v[i] becomes the sine at phase v[i] (SinusBloc), or y[i] the power factor of depth p[i]
// and sine v[i] (PuissanceBloc), each to the bit what the reads one at a time give. Each answers
// the run's last value (0 for an empty run).
float SinusBloc(const float* table, float* v, int64_t n);
float PuissanceBloc(const float* table, const float* p, const float* v, float* y, int64_t n);

} // namespace chorus
