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
// The routines using this are compiled for each instruction set, with its widest vectors of
// doubles (JeuInstructions.h: V2d, V4d, V8d are Doubles of the base, AVX2 and AVX-512 levels).
#pragma once

#include "engine/JeuInstructions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sommes {

using V2d = jeu::Doubles<jeu::Niveau::Base>;
using V4d = jeu::Doubles<jeu::Niveau::Avx2>;
using V8d = jeu::Doubles<jeu::Niveau::Avx512>;

// Vectors per pass: with two sums per sample (S = 2) twelve sums stay in registers, on AVX2's
// sixteen as on the baseline's sixteen.
inline constexpr int64_t kVecteurs = 6;

// Samples per pass with vectors V.
template <class V>
inline constexpr int64_t kPasse = kVecteurs * static_cast<int64_t>(sizeof(V) / sizeof(double));

// m rounded up to whole passes: the sums are computed (and their outputs written) at most that
// far, so the inputs must be readable, and finite, up to o[t] + Arrondi<V>(m) - 1 for every t.
template <class V> constexpr int64_t Arrondi(int64_t m) {
    return (m + kPasse<V> - 1) / kPasse<V> * kPasse<V>;
}

// v = copies of c: with GCC and vectors of four or eight, one broadcast from memory (0.0 + c, the
// vector extensions' broadcast, costs an addition and a shuffle on the arithmetic units). Clang
// checks the register constraint outside the instruction set's routine: it takes 0.0 + c.
template <class V> [[gnu::always_inline]] inline void Diffuse(V& v, const double& c) {
#if defined(__GNUC__) && !defined(__clang__)
    if constexpr (sizeof(V) == 64) {
        asm("vbroadcastsd %1, %0" : "=v"(v) : "m"(c));
        return;
    } else if constexpr (sizeof(V) == 32) {
        asm("vbroadcastsd %1, %0" : "=x"(v) : "m"(c));
        return;
    }
#endif
    v = V{} + c;
}

// Keeps e in a register so that its users share one load (GCC would otherwise fold a load into
// each product).
template <class V> [[gnu::always_inline]] inline void EnRegistre(V& e) {
#if defined(__GNUC__) && !defined(__clang__)
    if constexpr (sizeof(V) == 64) {
        asm("" : "+v"(e));
    } else {
        asm("" : "+x"(e));
    }
#else
    static_cast<void>(e);
#endif
}

// Half of a vector: a pass's last vector when no more than half of it is needed.
template <class V> struct DemiT;
template <> struct DemiT<V8d> {
    using Type = V4d;
};
template <> struct DemiT<V4d> {
    using Type = V2d;
};
template <> struct DemiT<V2d> {
    using Type = double;
};
template <class V> using Demi = typename DemiT<V>::Type;

// The first half of v (a register's low half: no instruction).
template <class V> [[gnu::always_inline]] inline void Moitie(const V& v, Demi<V>& moitie) {
    if constexpr (std::is_same_v<Demi<V>, double>) {
        moitie = v[0];
    } else if constexpr (sizeof(V) == 32) {
        moitie = __builtin_shufflevector(v, v, 0, 1);
    } else {
        moitie = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    }
}

// One pass of Fir from sample n0: NV vectors V, then (with kDemi) half a vector.
template <class V, int64_t S, int64_t NV, bool kDemi>
[[gnu::always_inline]] inline void Passe(const double* x, const int64_t* o, const double* c, int64_t T,
                                         int64_t n0, double* const* y) {
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    using D = Demi<V>;
    V a[S][NV] = {};
    D ad[S] = {};
    for (int64_t t = 0; t < T; ++t) {
        V coef[S];
        D coefDemi[S];
        JEU_DEROULE(2)
        for (int64_t s = 0; s < S; ++s) {
            Diffuse(coef[s], c[S * t + s]);
            Moitie(coef[s], coefDemi[s]);
        }
        const double* xt = x + o[t] + n0;
        JEU_DEROULE(6)
        for (int64_t j = 0; j < NV; ++j) {
            V e;
            std::memcpy(&e, xt + L * j, sizeof e);
            if constexpr (S > 1) {
                EnRegistre(e); // one load for the S products
            }
            JEU_DEROULE(2)
            for (int64_t s = 0; s < S; ++s) {
                a[s][j] += coef[s] * e;
            }
        }
        if constexpr (kDemi) {
            D e;
            std::memcpy(&e, xt + L * NV, sizeof e);
            JEU_DEROULE(2)
            for (int64_t s = 0; s < S; ++s) {
                ad[s] += coefDemi[s] * e;
            }
        }
    }
    JEU_DEROULE(2)
    for (int64_t s = 0; s < S; ++s) {
        JEU_DEROULE(6)
        for (int64_t j = 0; j < NV; ++j) {
            std::memcpy(y[s] + n0 + L * j, &a[s][j], sizeof(V));
        }
        if constexpr (kDemi) {
            std::memcpy(y[s] + n0 + L * NV, &ad[s], sizeof(D));
        }
    }
}

// S sums per sample over the same terms: y[s][n] = sum over t of c[S t + s] x[o[t] + n], n < m
// (rounded up to whole passes). No coefficient may be -0 (its broadcast, 0 + c, would be +0).
// A last pass that needs no more than five and a half vectors takes just that many (44 samples,
// the engine's block, are five and a half vectors of eight). Inlined into each instruction set's
// routine.
template <class V, int64_t S>
[[gnu::always_inline]] inline void Fir(const double* x, const int64_t* o, const double* c, int64_t T,
                                       int64_t m, double* const* y) {
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    for (int64_t n0 = 0; n0 < m; n0 += kPasse<V>) {
        if (m - n0 <= (kVecteurs - 1) * L + L / 2) {
            Passe<V, S, kVecteurs - 1, true>(x, o, c, T, n0, y);
        } else {
            Passe<V, S, kVecteurs, false>(x, o, c, T, n0, y);
        }
    }
}

// Decimation by two: y[n] = sum over k < T of c[k] Y[2n + k] (ascending) or of c[k] Y[2n + T - 1 - k]
// (descending), n < m, each sum in double, term after term in the order of k. Y is given as its
// four phases F[r][q] = Y[4q + r]. An even sample 2p and the odd one after it, 2p + 1, read the
// same values two terms apart: ascending, the even sum's term k and the odd sum's term k - 2;
// descending, the odd sum's term k and the even sum's term k - 2. Every load serves both, each
// sum still taking its terms in order. The even samples come out in yPairs[p], the odd ones in
// yImpairs[p] (both up to ArrondiDemi<V>(m)). F[r] must be readable, and finite, below index
// ArrondiDemi<V>(m) + (T + 1) / 4.
template <class V> constexpr int64_t ArrondiDemi(int64_t m) {
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    return ((m + 1) / 2 + L - 1) / L * L;
}

// Step tau of a pass of Decime2 from p0, reading Y[4 p + u] (u = tau ascending, T + 1 - tau
// descending): term tau of the sums a that lead (kAvance, tau < T) and term tau - 2 of the sums b
// that follow two terms behind (kRetard, tau >= 2).
template <class V, int64_t NV, bool kDescendant, bool kAvance, bool kRetard>
[[gnu::always_inline]] inline void PasDecime2(const double* const* F, const double* c, int64_t T, int64_t tau,
                                              int64_t p0, V* a, V* b) {
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    const int64_t u = kDescendant ? T + 1 - tau : tau;
    const double* src = F[u % 4] + u / 4 + p0;
    V ca = {};
    V cb = {};
    if constexpr (kAvance) {
        Diffuse(ca, c[tau]);
    }
    if constexpr (kRetard) {
        Diffuse(cb, c[tau - 2]);
    }
    JEU_DEROULE(4)
    for (int64_t j = 0; j < NV; ++j) {
        V e;
        std::memcpy(&e, src + L * j, sizeof e);
        EnRegistre(e); // one load for both products
        if constexpr (kAvance) {
            a[j] += ca * e;
        }
        if constexpr (kRetard) {
            b[j] += cb * e;
        }
    }
}

// A pass of Decime2: NV vectors of even sums and NV of odd ones, from p0.
template <class V, int64_t NV, bool kDescendant>
[[gnu::always_inline]] inline void PasseDecime2(const double* const* F, const double* c, int64_t T,
                                                int64_t p0, double* yPairs, double* yImpairs) {
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    V a[NV] = {};
    V b[NV] = {};
    PasDecime2<V, NV, kDescendant, true, false>(F, c, T, 0, p0, a, b);
    PasDecime2<V, NV, kDescendant, true, false>(F, c, T, 1, p0, a, b);
    int64_t tau = 2;
    for (; tau + 3 < T; tau += 4) { // four steps: the four phases, each from its register
        PasDecime2<V, NV, kDescendant, true, true>(F, c, T, tau, p0, a, b);
        PasDecime2<V, NV, kDescendant, true, true>(F, c, T, tau + 1, p0, a, b);
        PasDecime2<V, NV, kDescendant, true, true>(F, c, T, tau + 2, p0, a, b);
        PasDecime2<V, NV, kDescendant, true, true>(F, c, T, tau + 3, p0, a, b);
    }
    for (; tau < T; ++tau) {
        PasDecime2<V, NV, kDescendant, true, true>(F, c, T, tau, p0, a, b);
    }
    PasDecime2<V, NV, kDescendant, false, true>(F, c, T, T, p0, a, b);
    PasDecime2<V, NV, kDescendant, false, true>(F, c, T, T + 1, p0, a, b);
    double* yA = kDescendant ? yImpairs : yPairs;
    double* yB = kDescendant ? yPairs : yImpairs;
    JEU_DEROULE(4)
    for (int64_t j = 0; j < NV; ++j) {
        std::memcpy(yA + p0 + L * j, &a[j], sizeof(V));
        std::memcpy(yB + p0 + L * j, &b[j], sizeof(V));
    }
}

// The four phases of Decime2 (Y[4q + r], q < n, in double) from the even values E and the odd
// ones O of Y (Y[2i] = E[i], Y[2i + 1] = O[i]). Inlined into each instruction set's routine.
[[gnu::always_inline]] inline void Phases(const float* E, const float* O, int64_t n, double* const* F) {
    for (int64_t q = 0; q < n; ++q) {
        F[0][q] = static_cast<double>(E[2 * q]);
        F[2][q] = static_cast<double>(E[2 * q + 1]);
    }
    for (int64_t q = 0; q < n; ++q) {
        F[1][q] = static_cast<double>(O[2 * q]);
        F[3][q] = static_cast<double>(O[2 * q + 1]);
    }
}

// T at least 2. Inlined into each instruction set's routine.
template <class V, bool kDescendant = false>
[[gnu::always_inline]] inline void Decime2(const double* const* F, const double* c, int64_t T, int64_t m,
                                           double* yPairs, double* yImpairs) {
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    const int64_t nbrPairs = (m + 1) / 2;
    for (int64_t p0 = 0; p0 < nbrPairs; p0 += 3 * L) {
        const int64_t reste = nbrPairs - p0;
        if (reste > 2 * L) {
            PasseDecime2<V, 3, kDescendant>(F, c, T, p0, yPairs, yImpairs);
        } else if (reste > L) {
            PasseDecime2<V, 2, kDescendant>(F, c, T, p0, yPairs, yImpairs);
        } else {
            PasseDecime2<V, 1, kDescendant>(F, c, T, p0, yPairs, yImpairs);
        }
    }
}

} // namespace sommes
