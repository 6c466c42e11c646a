// Sums of products over a block of samples side by side: the filters that run at twice the
// sample rate (the waveshaper's and the ring modulator's half-band interpolation and decimation)
// compute, for every sample n of a block, sums
//
//     y[n] = c[0] x[o[0] + n] + c[1] x[o[1] + n] + ... + c[T - 1] x[o[T - 1] + n]
//
// each in double precision, term after term from 0.0, in the order of t. Taken sample by sample,
// every term needs a load and the sum waits on the previous term. Here a pass of samples is taken
// side by side, in vectors of two, four or eight doubles, with all of the pass's sums held in
// registers: term t of every sample of the pass, then term t + 1. Every single sum still adds the
// same products in the same order, with one rounding per product and per sum (the engine is
// compiled without contraction of products and sums): the result is the same to the bit as the
// sample-by-sample sums, with every instruction set.
//
// The routines using this are compiled for three instruction sets (plain x86-64, AVX2, AVX-512)
// and pick the best one the processor runs (Niveau).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sommes {

using V2d = double __attribute__((vector_size(16)));
using V4d = double __attribute__((vector_size(32)));
using V8d = double __attribute__((vector_size(64)));

// Instruction sets: plain x86-64 (vectors of two doubles), AVX2 (four), AVX-512 (eight).
inline constexpr int64_t kNiveauBase = 0;
inline constexpr int64_t kNiveauAvx2 = 1;
inline constexpr int64_t kNiveauAvx512 = 2;

// The best instruction set of this processor.
int64_t NiveauMachine();

// Test seam: when 0 or more, the routines use that instruction set (at most the machine's best).
// -1 in the product.
inline int64_t sNiveauForce = -1;

inline int64_t Niveau() {
    return sNiveauForce >= 0 ? std::min(sNiveauForce, NiveauMachine()) : NiveauMachine();
}

// Vectors per pass: with two sums per sample (S = 2) twelve sums stay in registers, on AVX2's
// sixteen as on the baseline's sixteen.
inline constexpr int64_t kVecteurs = 6;

// Samples per pass with vectors V.
template <class V> inline constexpr int64_t kPasse = kVecteurs * static_cast<int64_t>(sizeof(V) / sizeof(double));

// m rounded up to whole passes: the sums are computed (and their outputs written) that far, so
// the inputs must be readable, and finite, up to o[t] + Arrondi<V>(m) - 1 for every t.
template <class V> constexpr int64_t Arrondi(int64_t m) {
    return (m + kPasse<V> - 1) / kPasse<V> * kPasse<V>;
}

// S sums per sample over the same terms: y[s][n] = sum over t of c[S t + s] x[o[t] + n], n < m
// (rounded up to whole passes). No coefficient may be -0 (its broadcast, 0 + c, would be +0).
// Inlined into each instruction set's routine.
template <class V, int64_t S>
[[gnu::always_inline]] inline void Fir(const double* x, const int64_t* o, const double* c, int64_t T,
                                       int64_t m, double* const* y) {
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    for (int64_t n0 = 0; n0 < m; n0 += kPasse<V>) {
        V a[S][kVecteurs] = {};
        for (int64_t t = 0; t < T; ++t) {
            V coef[S];
#pragma GCC unroll 2
            for (int64_t s = 0; s < S; ++s)
                coef[s] = V{} + c[S * t + s]; // a broadcast (of a coefficient other than -0)
            const double* xt = x + o[t] + n0;
#pragma GCC unroll 6
            for (int64_t j = 0; j < kVecteurs; ++j) {
                V e;
                std::memcpy(&e, xt + L * j, sizeof e);
#pragma GCC unroll 2
                for (int64_t s = 0; s < S; ++s)
                    a[s][j] += coef[s] * e;
            }
        }
#pragma GCC unroll 2
        for (int64_t s = 0; s < S; ++s)
#pragma GCC unroll 6
            for (int64_t j = 0; j < kVecteurs; ++j)
#pragma GCC unroll 8
                for (int64_t l = 0; l < L; ++l)
                    y[s][n0 + L * j + l] = a[s][j][l];
    }
}

} // namespace sommes
