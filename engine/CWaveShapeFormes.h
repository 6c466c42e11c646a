// The shaping curve of CWaveShape::Forme over a pass of values, hand-written for AVX2 and
// AVX-512 (CWaveShapeFormes.cpp); the plain form calls Forme value by value.
#pragma once

#include "engine/JeuInstructions.h"

#include <cstdint>

namespace formes {

// y[n] = the curve at 2 s[n] for n < m, m rounded up to eight values (AVX2) or sixteen (AVX-512),
// s holding that many; t is the curve's table, haut and bas its values beyond both ends. The same
// comparisons, products and sums in the same order as Forme, lane by lane.
__attribute__((target("avx2"))) void FormeAvx2(const float* t, float haut, float bas, const double* s,
                                               float* y, int64_t m);
__attribute__((target("avx512f"))) void FormeAvx512(const float* t, float haut, float bas, const double* s,
                                                    float* y, int64_t m);

// The curve over two runs of values, 2 s0[n] into y0[n] and 2 s1[n] into y1[n] (n < m), with the
// form of instruction set N (the plain one calls w.Forme value by value); s0 and s1 hold m values
// rounded up to sixteen.
template <jeu::Niveau N, class W>
[[gnu::always_inline]] inline void Courbes(const W& w, const float* t, float haut, float bas,
                                           const double* s0, const double* s1, float* y0, float* y1,
                                           int64_t m) {
    if constexpr (N == jeu::Niveau::Avx512) {
        FormeAvx512(t, haut, bas, s0, y0, m);
        FormeAvx512(t, haut, bas, s1, y1, m);
    } else if constexpr (N == jeu::Niveau::Avx2) {
        FormeAvx2(t, haut, bas, s0, y0, m);
        FormeAvx2(t, haut, bas, s1, y1, m);
    } else {
        for (int64_t n = 0; n < m; ++n) {
            y0[n] = w.Forme(2.0f * static_cast<float>(s0[n]));
            y1[n] = w.Forme(2.0f * static_cast<float>(s1[n]));
        }
    }
}

} // namespace formes
