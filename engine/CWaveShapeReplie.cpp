// The waveshaper's fast form (CWaveShape.cpp holds the plain one, its reference): the same
// interpolation by 2, arctangent curve and decimation by 2 through the 66-tap half-band kernel h,
// with the filters' sums folded on the kernel's symmetry h[65 - i] = h[i]:
//
//   Interpolation: with X the 32 inputs before the block (oldest first) then the block, sample n
//   has the two sums u0[n] = sum_k c[k] X[n + k] and u1[n] = sum_k c[31 - k] X[n + k], k < 32,
//   c[k] = h[63 - 2k] (taps h[1]..h[64]). Folded:
//       u0 + u1 = sum_{k<16} (c[k] + c[31 - k]) (X[n + k] + X[n + 31 - k])
//       u0 - u1 = sum_{k<16} (c[k] - c[31 - k]) (X[n + k] - X[n + 31 - k])
//   32 products for both sums instead of 64 (the halves of u0 = ((u0 + u1) + (u0 - u1)) / 2 go
//   into the coefficients).
//   Decimation: with P and I the even and the odd shaped values at twice the rate (32 of each
//   before the block, oldest first, then the block's), sample n is sum_{k<66} h[65 - k] Y[2n + k],
//   Y[2i] = P[i], Y[2i + 1] = I[i]. Its terms pair up as h[k] (Y[2n + k] + Y[2n + 65 - k]),
//   k = 0..32, 33 products; k = 2j reads P[n + j] and I[n + 32 - j], k = 2j + 1 reads I[n + j]
//   and P[n + 32 - j]: every operand a contiguous run.
//
// Each sum runs in double, its terms split between two accumulators, samples side by side in
// vectors of the instruction set (passes of three, two and one vector, then one vector or half a
// vector for the rest); with AVX-512, and with AVX2 where the processor has FMA, each product is
// fused with the sum it joins. The regrouping and the fusing change only the last bits of the
// double sums: after the rounding to float the outputs stay within 1e-6 of full scale of the
// plain sums (and mostly equal them). The curve reads the table with the vector forms of
// CWaveShapeFormes.cpp. Only for finite inputs are the folded sums the plain ones (an infinity,
// or two of opposite signs, can make a folded sum NaN where the plain sum is infinite): a block
// with an input that is not finite, in it or among the 32 kept, takes the plain form.
#include "engine/CWaveShape.h"
#include "engine/CWaveShapeFormes.h"
#include "engine/JeuInstructions.h"
#include "engine/SommesBloc.h"
#include "engine/TableMidi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The forms with FMA fuse each product with the sum it joins: GCC through the option on the
// functions of those forms (FUSIONNE), clang through its pragma for this file (its forms without
// FMA then keep the product and the sum apart).
#if defined(__clang__)
#pragma clang fp contract(fast)
#define FUSIONNE
#else
#define FUSIONNE __attribute__((optimize("fp-contract=fast")))
#endif

namespace {

constexpr int64_t kDemiPrises = 16;       // folded interpolation terms
constexpr int64_t kTermesDecimation = 33; // folded decimation terms
constexpr int64_t kHistorique = 32;       // values kept before a block, in X and in P and I

// The folded coefficients of a kernel h[0..65]: the interpolation's sums and differences, times
// `facteur`, and the decimation's first half of h.
struct Termes {
    double Somme[kDemiPrises];
    double Difference[kDemiPrises];
    double Decimation[kTermesDecimation];

    static Termes Construit(const double* h, double facteur) {
        Termes t{};
        for (int64_t k = 0; k < kDemiPrises; ++k) {
            const double a = h[63 - 2 * k];
            const double b = h[63 - 2 * (31 - k)];
            t.Somme[k] = facteur * (a + b);
            t.Difference[k] = facteur * (a - b);
        }
        for (int64_t k = 0; k < kTermesDecimation; ++k) {
            t.Decimation[k] = h[k];
        }
        return t;
    }
};

namespace detail {

template <class W> [[gnu::always_inline]] inline void Charge(W& w, const double* p) {
    std::memcpy(&w, p, sizeof w);
}

template <class W> [[gnu::always_inline]] inline void Range(double* p, const W& w) {
    std::memcpy(p, &w, sizeof w);
}

template <class W> constexpr int64_t kLargeur = static_cast<int64_t>(sizeof(W) / sizeof(double));

template <class W, int64_t NV>
[[gnu::always_inline]] inline void PasseInterpolation(const double* X, int64_t n0, const Termes& t,
                                                      double* s0, double* s1) {
    constexpr int64_t L = kLargeur<W>;
    W somme[NV] = {};
    W difference[NV] = {};
    JEU_DEROULE(16)
    for (int64_t k = 0; k < kDemiPrises; ++k) {
        W cs, cd;
        sommes::Diffuse(cs, t.Somme[k]);
        sommes::Diffuse(cd, t.Difference[k]);
        JEU_DEROULE(3)
        for (int64_t j = 0; j < NV; ++j) {
            W a, b;
            Charge(a, X + n0 + L * j + k);
            Charge(b, X + n0 + L * j + 31 - k);
            somme[j] += cs * (a + b);
            difference[j] += cd * (a - b);
        }
    }
    JEU_DEROULE(3)
    for (int64_t j = 0; j < NV; ++j) {
        Range(s0 + n0 + L * j, somme[j] + difference[j]);
        Range(s1 + n0 + L * j, somme[j] - difference[j]);
    }
}

template <class W, int64_t NV>
[[gnu::always_inline]] inline void PasseDecimation(const double* P, const double* I, int64_t n0,
                                                   const Termes& t, double* y) {
    constexpr int64_t L = kLargeur<W>;
    W pairs[NV] = {};
    W impairs[NV] = {};
    JEU_DEROULE(17)
    for (int64_t j = 0; j <= kTermesDecimation / 2; ++j) {
        W c;
        sommes::Diffuse(c, t.Decimation[2 * j]);
        JEU_DEROULE(3)
        for (int64_t v = 0; v < NV; ++v) {
            W a, b;
            Charge(a, P + n0 + L * v + j);
            Charge(b, I + n0 + L * v + 32 - j);
            pairs[v] += c * (a + b);
        }
        if (2 * j + 1 < kTermesDecimation) {
            sommes::Diffuse(c, t.Decimation[2 * j + 1]);
            JEU_DEROULE(3)
            for (int64_t v = 0; v < NV; ++v) {
                W a, b;
                Charge(a, I + n0 + L * v + j);
                Charge(b, P + n0 + L * v + 32 - j);
                impairs[v] += c * (a + b);
            }
        }
    }
    JEU_DEROULE(3)
    for (int64_t v = 0; v < NV; ++v) {
        Range(y + n0 + L * v, pairs[v] + impairs[v]);
    }
}

// Runs passe(n0, NV, W) over m samples (see the top of this file); the passes read and write at
// most up to m rounded up to a whole vector V.
template <class V, class F> [[gnu::always_inline]] inline void ParPasses(int64_t m, F&& passe) {
    constexpr int64_t L = kLargeur<V>;
    int64_t n0 = 0;
    for (; m - n0 >= 3 * L; n0 += 3 * L) {
        passe(n0, std::integral_constant<int64_t, 3>{}, std::type_identity<V>{});
    }
    if (m - n0 >= 2 * L) {
        passe(n0, std::integral_constant<int64_t, 2>{}, std::type_identity<V>{});
        n0 += 2 * L;
    }
    if (m - n0 >= L) {
        passe(n0, std::integral_constant<int64_t, 1>{}, std::type_identity<V>{});
        n0 += L;
    }
    if (m - n0 > L / 2) {
        passe(n0, std::integral_constant<int64_t, 1>{}, std::type_identity<V>{});
    } else if (m - n0 > 0) {
        passe(n0, std::integral_constant<int64_t, 1>{}, std::type_identity<sommes::Demi<V>>{});
    }
}

} // namespace detail

// The interpolation sums of m samples into s0 and s1 (see the top of this file), with vectors V.
// X must be readable, and finite, up to index 31 + m rounded up to a whole V; s0 and s1 are
// written that far.
template <class V>
[[gnu::always_inline]] inline void Interpole(const double* X, int64_t m, const Termes& t, double* s0,
                                             double* s1) {
    detail::ParPasses<V>(
        m, [&](int64_t n0, auto nv, auto w) __attribute__((always_inline)) {
            detail::PasseInterpolation<typename decltype(w)::type, decltype(nv)::value>(X, n0, t, s0, s1);
        });
}

// The decimation sums of m samples into y, from P and I (see the top of this file), with vectors
// V. P and I must be readable, and finite, up to index 32 + m rounded up to a whole V; y is
// written that far.
template <class V>
[[gnu::always_inline]] inline void Decime(const double* P, const double* I, int64_t m, const Termes& t,
                                          double* y) {
    detail::ParPasses<V>(
        m, [&](int64_t n0, auto nv, auto w) __attribute__((always_inline)) {
            detail::PasseDecimation<typename decltype(w)::type, decltype(nv)::value>(P, I, n0, t, y);
        });
}

// True when the n floats at x are all finite. The folded sums equal the plain ones only for finite
// inputs: an infinity (or two of opposite signs) can make a folded sum NaN where the plain sum is
// infinite, so a block with one takes the plain form.
inline bool Finis(const float* x, int64_t n) {
    uint32_t exposants = 0;
    for (int64_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        exposants |= ((bits & 0x7f800000u) == 0x7f800000u) ? 1u : 0u;
    }
    return exposants == 0;
}

namespace detail {
template <class F> __attribute__((target("avx2,fma"))) FUSIONNE void Avx2Fma(F& corps) {
    corps(jeu::Constante<jeu::Niveau::Avx2>{});
}
template <class F> __attribute__((target("avx512f,fma"))) FUSIONNE void Avx512Fma(F& corps) {
    corps(jeu::Constante<jeu::Niveau::Avx512>{});
}
inline bool FmaDisponible() {
    static const bool fma = __builtin_cpu_supports("fma");
    return fma;
}
} // namespace detail

// Runs corps(Constante<N>{}) compiled for the level in use N, as jeu::ParNiveau does, except that
// the AVX-512 form (every AVX-512 F processor has FMA) and, where the processor has FMA, the AVX2
// form fuse each product with the sum it joins (one rounding). The body must be inlined (a lambda
// marked always_inline, always-inline helpers).
template <class F> void ParNiveauFma(F&& corps) {
    const jeu::Niveau n = jeu::NiveauCourant();
    if (n >= jeu::Niveau::Avx512) {
        return detail::Avx512Fma(corps);
    }
    if (n >= jeu::Niveau::Avx2 && detail::FmaDisponible()) {
        return detail::Avx2Fma(corps);
    }
    jeu::ParNiveau<jeu::Niveau::Avx2>(corps);
}

// The kernel's folded terms; the interpolation's sums halved (u0 and u1 are half the folded sum
// and difference; the curve's factor 2 comes after).
const Termes& TermesNoyau() {
    static const Termes termes = Termes::Construit(sTableMidi.NoyauDemiBande2, 0.5);
    return termes;
}

} // namespace

// GCC 12 takes the pass arrays below (each read only where a pass wrote it) for uninitialised
// reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

template <jeu::Niveau N>
[[gnu::always_inline]] inline void CWaveShape::EtapesRepliees(float* x, int64_t m, Canal& c) const {
    using V = jeu::Doubles<N>;
    const Termes& t = TermesNoyau();
    constexpr int64_t P = kPrisesInterpolation;
    constexpr int64_t D = kDemiHistoriqueFormes;
    static_assert(P == kHistorique && D == kHistorique);
    constexpr int64_t kPad = 16; // past the block: a pass's last vector, the curve's 16 lanes
    constexpr int64_t kTaille = P + kBlocMax + kPad;

    // 1. Interpolation from the 32 inputs kept and the block, in double, zeros after it.
    float entrees[P + kBlocMax];
    std::memcpy(entrees, c.Entrees, P * sizeof(float));
    std::memcpy(entrees + P, x, static_cast<size_t>(m) * sizeof(float));
    // The passes read up to m rounded up to a whole vector.
    constexpr int64_t L = static_cast<int64_t>(sizeof(V) / sizeof(double));
    const int64_t mPasses = (m + L - 1) / L * L;
    double X[kTaille];
    for (int64_t i = 0; i < P + m; ++i) {
        X[i] = static_cast<double>(entrees[i]);
    }
    for (int64_t i = P + m; i < P + mPasses; ++i) {
        X[i] = 0.0;
    }
    double s0[kBlocMax + kPad];
    double s1[kBlocMax + kPad];
    Interpole<V>(X, m, t, s0, s1);
    const int64_t mForme = (m + 15) / 16 * 16;
    for (int64_t i = m; i < mForme; ++i) {
        s0[i] = s1[i] = 0.0;
    }

    // 2. The curve, behind the 32 shaped values of each parity kept.
    float pairs[D + kBlocMax + kPad];
    float impairs[D + kBlocMax + kPad];
    std::memcpy(pairs, c.Pairs, D * sizeof(float));
    std::memcpy(impairs, c.Impairs, D * sizeof(float));
    formes::Courbes<N>(*this, Table, ValeurHaut, ValeurBas, s0, s1, pairs + D, impairs + D, m);

    // 3. Decimation, in double, zeros after the block.
    constexpr int64_t kTailleFormes = D + kBlocMax + kPad;
    double Pd[kTailleFormes];
    double Id[kTailleFormes];
    for (int64_t i = 0; i < D + m; ++i) {
        Pd[i] = static_cast<double>(pairs[i]);
        Id[i] = static_cast<double>(impairs[i]);
    }
    for (int64_t i = D + m; i < D + mPasses; ++i) {
        Pd[i] = Id[i] = 0.0;
    }
    double y[kBlocMax + kPad];
    Decime<V>(Pd, Id, m, t, y);
    for (int64_t n = 0; n < m; ++n) {
        x[n] = static_cast<float>(y[n]);
    }

    // The channel's state for the next block.
    std::memcpy(c.Entrees, entrees + m, P * sizeof(float));
    std::memcpy(c.Pairs, pairs + m, D * sizeof(float));
    std::memcpy(c.Impairs, impairs + m, D * sizeof(float));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void CWaveShape::TraitementReplie(float* echantillons, int64_t nbr, Canal& canal) const {
    for (int64_t debut = 0; debut < nbr; debut += kBlocMax) {
        float* x = echantillons + debut;
        const int64_t m = std::min(nbr - debut, kBlocMax);
        if (!Finis(canal.Entrees, kPrisesInterpolation) || !Finis(x, m)) {
            TraitementSimple(x, m, canal);
            continue;
        }
        ParNiveauFma([&](auto forme)
                         __attribute__((always_inline)) { EtapesRepliees<forme.value>(x, m, canal); });
    }
}
