// The shaping curve of CWaveShape::Forme over a pass of values, hand-written for AVX2 and
// AVX-512 (CWaveShapeFormes.cpp); the plain form calls Forme value by value.
#pragma once

#include <cstdint>

namespace formes {

// y[n] = the curve at 2 s[n] for n < m, m rounded up to eight values (AVX2) or sixteen (AVX-512),
// s holding that many; t is the curve's table, haut and bas its values beyond both ends. The same
// comparisons, products and sums in the same order as Forme, lane by lane.
__attribute__((target("avx2"))) void FormeAvx2(const float* t, float haut, float bas, const double* s,
                                               float* y, int64_t m);
__attribute__((target("avx512f"))) void FormeAvx512(const float* t, float haut, float bas, const double* s,
                                                    float* y, int64_t m);

} // namespace formes
