// The ladder family of CFiltrage (types 12..15, shown as "Zalk Vcf").
//
// LOW-PASS (type 12) is a four-stage ladder with saturated feedback, run at twice the sample
// rate. Each stage is a one-pole low-pass
//     a = (10 x + 3 x_prev) / 13,   y += gs (a - y)
// whose input pair adds a zero at z = -0.3, compensating part of the one-pole's phase lag so
// that the loop resonates near the cutoff. gs = 0.9892 wn - 0.4342 wn^2 + 0.1381 wn^3 -
// 0.0202 wn^4 is a fit of 1 - exp(-wn), wn = 2 pi f / (2 sr) the cutoff in radians per
// oversampled step. The feedback subtracts 0.52 rs tanh(y4) from the ladder input: with the
// resonance rs gliding to 2Q (0..8) the loop gain reaches 4.16, past the ladder's oscillation
// threshold of 4, and tanh bounds the oscillation. Above 10 kHz (f > 5000 on the halved
// scale) the loop gain is reduced by rho = 1.05 - 1e-5 f. The input is doubled by linear
// interpolation; the output keeps the first step of every pair, times 2.
//
// HIGH-PASS stages (types 13..15) are y = g (x - x_prev) + p y_prev with the pole
// p = (1 - 2F/sr)^2, which approaches 1 - 4F/sr for low F, and g = 1/(2 - p); above fmax the
// pole stays at fmax's and the gain falls by G = 10^((24 - 24 F/fmax)/20), so a high-pass swept
// past fmax fades out. LOW-PASS stages of types 14 and 15 are v += (1 - pl) (x - v) with
// pl = (2 F2/sr - 1)^2. Type 13 is four high-pass stages; the band-pass (14) interleaves four
// low-pass and four high-pass stages; the notch (15) adds the outputs of a four-stage low-pass
// and a four-stage high-pass.
//
// Their edges F (high-pass) and F2 (low-pass) follow the cutoff, FM and the band width; they are
// designed once per block while they stay within 5 % of the block's target and the modulation
// is constant, and otherwise glide per sample (coefficient kc) toward per-sample targets.
#include "engine/CFiltrage.h"
#include "engine/JeuInstructions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <immintrin.h>

namespace {

// Saturation of the low-pass feedback: entry i = tanh(i / 10), rounded to six decimals.
constexpr int64_t kTailleSaturation = 50;
constexpr float kSaturation[kTailleSaturation] = {
    0.000000f, 0.099668f, 0.197375f, 0.291313f, 0.379949f, 0.462117f, 0.537050f, 0.604368f, 0.664037f,
    0.716298f, 0.761594f, 0.800499f, 0.833655f, 0.861723f, 0.885352f, 0.905148f, 0.921669f, 0.935409f,
    0.946806f, 0.956237f, 0.964028f, 0.970452f, 0.975743f, 0.980096f, 0.983675f, 0.986614f, 0.989027f,
    0.991007f, 0.992632f, 0.993963f, 0.995055f, 0.995949f, 0.996682f, 0.997283f, 0.997775f, 0.998178f,
    0.998508f, 0.998778f, 0.999000f, 0.999181f, 0.999329f, 0.999451f, 0.999550f, 0.999632f, 0.999699f,
    0.999753f, 0.999798f, 0.999835f, 0.999865f, 0.999889f};
constexpr float kPositionSaturationMax = 48.99999f; // keeps i + 1 inside the table

// tanh(y) from the table, read at 10 |y|; a NaN reads the first entry.
inline float Saturation(float y) {
    float t = std::fabs(10.0f * y);
    if (t > kPositionSaturationMax)
        t = kPositionSaturationMax;
    else if (!(t >= 0.0f))
        t = 0.0f;
    const auto i = static_cast<int64_t>(t);
    const float fr = t - static_cast<float>(i);
    return std::copysign((1.0f - fr) * kSaturation[i] + fr * kSaturation[i + 1], y);
}

// Adding and removing 1e-25 flushes a denormal value to zero and leaves others as they are.
// From 2^-58 on, 1e-25 is below half a float step, so both operations give x back exactly:
// they are skipped there, which takes them off the recursion's critical path.
inline float Purge(float x) {
    if (__builtin_expect(std::fabs(x) >= 0x1p-58f, 1))
        return x;
    x += 1e-25f;
    x -= 1e-25f;
    return x;
}

constexpr float kDecalageDemarrage = -1.999996f; // start kick of a fully resonant low-pass
constexpr float kQDemarrage = 3.99f;
constexpr float kEcartLent = 0.05f; // an edge within 5 % of its target is set at once
constexpr float kEcartLentSansModulation = 0.01f;

} // namespace

// ---- Ladder step of FiltrageVoie ----

void CFiltrage::EtapeZalk(int64_t voix, const float* entree, float* sortie) {
    Voix& v = Voies[voix];
    v.CoupureLissee = v.Coupure;
    const float fm0 = BufferFm[0];
    const float f0 = fm0 != 0.0f ? Puissance512(fm0) * v.Coupure : v.Coupure;
    v.QCourant = v.Q;

    if (v.FamilleCourante == kFamilleZalk) {
        if (v.TypeCourant == kFiltreZalkPasseBas) {
            FiltrageLowZalk(v, entree, 0.0f, sortie);
            return;
        }
        if (v.Statut == kEtatVoixSonne) {
            FiltrageTypeZalk(v, voix, entree, sortie);
            return;
        }
    }

    // Restart: entering the family, a voice's first block after an unfiltered one, or a change
    // to type 13..15. Only the high-pass chain is zeroed.
    const float lambda = 1.0f - v.Q / 64.0f;
    v.Frequence = f0 > lambda * FreqMax ? lambda * FreqMax : Limite(f0, kFreqMin, FreqMax);
    if (v.TypeDemande == kFiltreZalkPasseBande || v.TypeDemande == kFiltreZalkCoupeBande)
        BordsBandeZalk(v.TypeDemande, 1.0f, Puissance8(-Largeur), Puissance8(Largeur), v.Coupure, v.Frequence,
                       v.Frequence2);
    std::fill(std::begin(v.HautEntree), std::end(v.HautEntree), 0.0f);
    std::fill(std::begin(v.HautSortie), std::end(v.HautSortie), 0.0f);
    v.TypeCourant = v.TypeDemande;
    v.FamilleCourante = v.FamilleDemandee;

    if (v.TypeCourant != kFiltreZalkPasseBas) {
        FiltrageTypeZalk(v, voix, entree, sortie);
        return;
    }
    // A fully resonant ladder entered from the biquads gets one kick, so that it starts to ring
    // without input.
    float decalage = 0.0f;
    if (v.Q > kQDemarrage) {
        decalage = kDecalageDemarrage;
        EtatDerive = 1e-6;
    }
    FiltrageLowZalk(v, entree, decalage, sortie);
}

void CFiltrage::FiltrageTypeZalk(Voix& v, int64_t voix, const float* entree, float* sortie) {
    switch (v.TypeCourant) {
    case kFiltreZalkPasseHaut:
        FiltrageHightZalk(v, entree, sortie);
        break;
    case kFiltreZalkPasseBande:
        FiltrageBandeZalk(v, voix, entree, sortie);
        break;
    default:
        FiltrageCutZalk(v, voix, entree, sortie);
        break;
    }
}

// ---- Type 12 ----

void CFiltrage::FiltrageLowZalk(Voix& v, const float* entree, float decalage, float* sortie) {
    const int64_t n = TailleBloc;
    float* u = BufferDouble + (&v - Voies) * 2 * n;

    // Twice the rate: the mean of two neighbours, then the sample. Sample i's neighbour is the
    // previous block's last sample for i = 0, and entree[i - 1] + decalage (computed again, the
    // same float) after it, so that four samples at a time go through vectors.
    using F4 = float __attribute__((vector_size(16)));
    float precedente = v.EntreePrecedente;
    int64_t i = 0;
    if (n > 0) {
        const float x = entree[0] + decalage;
        u[0] = (x + precedente) * 0.5f;
        u[1] = x;
        precedente = x;
        i = 1;
    }
    for (; i + 4 <= n; i += 4) {
        F4 x, xp;
        std::memcpy(&x, entree + i, sizeof(F4));
        std::memcpy(&xp, entree + i - 1, sizeof(F4));
        x = x + decalage;
        xp = xp + decalage;
        const F4 m = (x + xp) * 0.5f;
        const F4 bas = __builtin_shufflevector(m, x, 0, 4, 1, 5);
        const F4 haut = __builtin_shufflevector(m, x, 2, 6, 3, 7);
        std::memcpy(u + 2 * i, &bas, sizeof(F4));
        std::memcpy(u + 2 * i + 4, &haut, sizeof(F4));
        precedente = x[3];
    }
    for (; i < n; ++i) {
        const float x = entree[i] + decalage;
        u[2 * i] = (x + precedente) * 0.5f;
        u[2 * i + 1] = x;
        precedente = x;
    }
    v.EntreePrecedente = precedente;

    const float coupure = v.Coupure;
    const float resonance = 2.0f * v.QCourant;
    const float limiteHaute = 0.5f * FreqMax;
    const float limiteBasse = 0.5f * kFreqMin;
    const bool lente = FmLente != 0;
    float s = v.CoupureLente;
    float rs = v.ResonanceLissee;
    float retour = v.Retour;
    float etageEntree[4], etat[4];
    std::copy(std::begin(v.EtageEntree), std::end(v.EtageEntree), etageEntree);
    std::copy(std::begin(v.EtageEtat), std::end(v.EtageEtat), etat);

    // The step's frequency terms from the smoothed cutoff s and the FM factor p = 512^m.
    struct Termes {
        float Rho, Gs;
    };
    const auto termes = [&](float p, float cs) {
        float f = p * cs * 0.5f;
        if (f > limiteHaute)
            f = limiteHaute;
        else if (!(f >= limiteBasse))
            f = limiteBasse;
        const float rho = f > 5000.0f ? 1.05f - 0.00001f * f : 1.0f;
        const float wn = f * 6.2831855f * InvFreqEch;
        const float wn2 = wn * wn;
        return Termes{rho, 0.9892f * wn - 0.4342f * wn2 + 0.1381f * wn2 * wn - 0.0202f * wn2 * wn2};
    };
    // One oversampled step: resonance glide, feedback, four stages, saturation.
    const auto pas = [&](int64_t j, const Termes& t) {
        rs = Purge(rs + 0.1f * (resonance - rs));
        float x = Purge(u[j] - 0.52f * rs * retour * t.Rho);
        for (int k = 0; k < 4; ++k) {
            const float a = (10.0f / 13.0f) * x + (3.0f / 13.0f) * etageEntree[k];
            etageEntree[k] = x;
            etat[k] = Purge(etat[k] + t.Gs * (a - etat[k]));
            x = etat[k];
        }
        retour = Saturation(x);
        u[j] = 2.0f * x;
    };

    if (lente && s + 0.08f * (coupure - s) == s) {
        // Constant FM and a smoothed cutoff that has come as near as its glide brings it: s
        // stays put, so every step has the same terms; they are computed once.
        const Termes t = termes(Puissance512(BufferFm[0]), s);
        if (Groupage != 0) {
            // Run with the block's other steady voices (the doubled input waits in u).
            Differes[NbrDifferes++] = {&v - Voies, t.Rho, t.Gs, sortie};
            return;
        }
        for (int64_t j = 0; j < 2 * n; ++j)
            pas(j, t);
    } else {
        const float p = lente ? Puissance512(BufferFm[0]) : 0.0f;
        for (int64_t j = 0; j < 2 * n; ++j) {
            s += 0.08f * (coupure - s);
            pas(j, termes(lente ? p : Puissance512(BufferFm[j / 2]), s));
        }
    }

    for (int64_t i = 0; i < n; ++i)
        sortie[i] = u[2 * i];
    v.CoupureLente = s;
    v.ResonanceLissee = rs;
    v.Retour = retour;
    std::copy(std::begin(etageEntree), std::end(etageEntree), v.EtageEntree);
    std::copy(std::begin(etat), std::end(etat), v.EtageEtat);
}

// ---- Type 12, several voices at once ----
//
// Voices whose block has constant terms go through exactly the steps of FiltrageLowZalk, one
// voice per vector lane (four lanes on the baseline, eight with AVX2), and up to two such vectors
// side by side: the same float operations in the same order on each lane, so every voice gets
// the same samples as on its own, while the recursions overlap. The number of vectors is a
// compile-time constant, so that their state stays in registers.

namespace {

template <int L> struct TypesLanes;
template <> struct TypesLanes<2> {
    using Flottants = float __attribute__((vector_size(8)));
    using Entiers = int32_t __attribute__((vector_size(8)));
};
template <> struct TypesLanes<4> {
    using Flottants = float __attribute__((vector_size(16)));
    using Entiers = int32_t __attribute__((vector_size(16)));
};
template <> struct TypesLanes<8> {
    using Flottants = float __attribute__((vector_size(32)));
    using Entiers = int32_t __attribute__((vector_size(32)));
};
template <> struct TypesLanes<16> {
    using Flottants = float __attribute__((vector_size(64)));
    using Entiers = int32_t __attribute__((vector_size(64)));
};

// The helpers take and give their vectors by reference: an eight-float vector passed by value
// would have a different calling convention without AVX (about which GCC and clang warn).
template <int L> struct Lanes {
    using Flottants = typename TypesLanes<L>::Flottants;
    using Entiers = typename TypesLanes<L>::Entiers;

    // True when every lane of g (0 or -1 each) is -1.
    static bool Tous(const Entiers& g) {
        if constexpr (L == 4) {
            return (g[0] & g[1] & g[2] & g[3]) != 0;
        } else {
            const typename TypesLanes<4>::Entiers moities =
                __builtin_shufflevector(g, g, 0, 1, 2, 3) & __builtin_shufflevector(g, g, 4, 5, 6, 7);
            return Lanes<4>::Tous(moities);
        }
    }

    // Purge, lane by lane; when no lane is small (the usual case) x is kept as it is, which
    // keeps the two additions off the recursion's critical path, as the branch of Purge does.
    static void Purge(Flottants& x) {
        const Entiers grand = (Flottants)((Entiers)x & 0x7fffffff) >= 0x1p-58f;
        if (__builtin_expect(Tous(grand), 1))
            return;
        const Flottants lente = (x + 1e-25f) - 1e-25f;
        x = grand ? x : lente;
    }

    // r = Saturation(y), lane by lane.
    static void Saturation(const Flottants& y, Flottants& r) {
        const Flottants max = Flottants{} + kPositionSaturationMax;
        const Flottants zero = {};
        Flottants t = (Flottants)((Entiers)(10.0f * y) & 0x7fffffff);
        t = t > kPositionSaturationMax ? max : t;
        t = t >= 0.0f ? t : zero;
        const Entiers i = __builtin_convertvector(t, Entiers);
        const Flottants fr = t - __builtin_convertvector(i, Flottants);
        Flottants bas, haut;
        for (int l = 0; l < L; ++l) {
            bas[l] = kSaturation[i[l]];
            haut[l] = kSaturation[i[l] + 1];
        }
        const Flottants v = (1.0f - fr) * bas + fr * haut;
        r = (Flottants)(((Entiers)v & 0x7fffffff) | ((Entiers)y & INT32_MIN));
    }
};

// The state of one vector of voices, lane by lane. Left uninitialised: every lane is set
// before use (Complete fills the lanes without a voice).
template <int L> struct Groupe {
    using F = typename Lanes<L>::Flottants;
    F Resonance, Rho, Gs, Rs, Retour;
    F EtageEntree[4], Etat[4];
    float* U[L];
    float* S[L]; // output blocks: the even steps' values go there
    int Nbr;     // lanes with a voice of their own; the others repeat lane 0 and are dropped

    // Lanes without a voice of their own take lane 0's.
    void Complete() {
        for (int l = Nbr; l < L; ++l) {
            Resonance[l] = Resonance[0];
            Rho[l] = Rho[0];
            Gs[l] = Gs[0];
            Rs[l] = Rs[0];
            Retour[l] = Retour[0];
            for (int k = 0; k < 4; ++k) {
                EtageEntree[k][l] = EtageEntree[k][0];
                Etat[k][l] = Etat[k][0];
            }
            U[l] = U[0];
        }
    }

    [[gnu::always_inline]] void Pas(int64_t j) {
        F x;
        for (int l = 0; l < L; ++l)
            x[l] = U[l][j];
        Rs = Rs + 0.1f * (Resonance - Rs);
        Lanes<L>::Purge(Rs);
        x = x - 0.52f * Rs * Retour * Rho;
        Lanes<L>::Purge(x);
        for (int k = 0; k < 4; ++k) {
            const F a = (10.0f / 13.0f) * x + (3.0f / 13.0f) * EtageEntree[k];
            EtageEntree[k] = x;
            Etat[k] = Etat[k] + Gs * (a - Etat[k]);
            Lanes<L>::Purge(Etat[k]);
            x = Etat[k];
        }
        Lanes<L>::Saturation(x, Retour);
        if ((j & 1) == 0) {
            const F y = 2.0f * x;
            for (int l = 0; l < Nbr; ++l)
                S[l][j >> 1] = y[l];
        }
    }
};

// The 2n oversampled steps of G vectors side by side, their state in locals.
template <int L, int G> [[gnu::always_inline]] inline void Pas(Groupe<L>* g, int64_t n) {
    Groupe<L> q[G];
    for (int k = 0; k < G; ++k)
        q[k] = g[k];
    for (int64_t j = 0; j < 2 * n; ++j)
        for (int k = 0; k < G; ++k)
            q[k].Pas(j);
    for (int k = 0; k < G; ++k)
        g[k] = q[k];
}

// ---- The same steps with AVX-512, sixteen voices per vector ----
//
// The same float operations in the same order as Groupe::Pas; what changes is how they reach
// their results:
//  - the saturation table is read by permutations of registers holding the table (entries i and
//    i + 1 from two shifted copies), instead of one load per lane;
//  - the clamp of the table position and the denormal guard run only when a lane needs them, on
//    a branch that leaves the usual path without those operations (as Purge does);
//  - in a block whose every lane has rho = 1 the product by rho (which gives its operand back
//    exactly) is left out.

// The table, then the table shifted by one entry, each padded with zeros to 64 entries.
struct TableSaturation64 {
    alignas(64) float Bas[64] = {};
    alignas(64) float Haut[64] = {};
    constexpr TableSaturation64() {
        for (int64_t k = 0; k < kTailleSaturation; ++k)
            Bas[k] = kSaturation[k];
        for (int64_t k = 0; k + 1 < kTailleSaturation; ++k)
            Haut[k] = kSaturation[k + 1];
    }
};
constexpr TableSaturation64 kSaturation64;

struct Etat512 {
    __m512 Bas[4], Haut[4];
};

__attribute__((target("avx512f"), always_inline)) inline __m512 Abs512(__m512 x) {
    return _mm512_castsi512_ps(_mm512_and_epi32(_mm512_castps_si512(x), _mm512_set1_epi32(0x7fffffff)));
}

__attribute__((target("avx512f"), always_inline)) inline __m512 Purge512(__m512 x) {
    const __mmask16 grand = _mm512_cmp_ps_mask(Abs512(x), _mm512_set1_ps(0x1p-58f), _CMP_GE_OQ);
    if (__builtin_expect(grand == 0xffff, 1))
        return x;
    const __m512 petit = _mm512_set1_ps(1e-25f);
    const __m512 lente = _mm512_sub_ps(_mm512_add_ps(x, petit), petit);
    return _mm512_mask_blend_ps(grand, lente, x);
}

__attribute__((target("avx512f"), always_inline)) inline __m512 Saturation512(__m512 y, const Etat512& e) {
    const __m512 max = _mm512_set1_ps(kPositionSaturationMax);
    __m512 t = Abs512(_mm512_mul_ps(_mm512_set1_ps(10.0f), y));
    if (__builtin_expect(_mm512_cmp_ps_mask(t, max, _CMP_LE_OQ) != 0xffff, 0)) {
        t = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(t, max, _CMP_GT_OQ), t, max);
        t = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(t, _mm512_setzero_ps(), _CMP_GE_OQ), t);
    }
    // 0 <= t < 49: truncation as an integer and as a float agree.
    const __m512i i = _mm512_maskz_cvttps_epi32(0xffff, t);
    const __m512 fr =
        _mm512_sub_ps(t, _mm512_maskz_roundscale_ps(0xffff, t, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    const __mmask16 haute = _mm512_test_epi32_mask(i, _mm512_set1_epi32(32));
    const __m512 bas = _mm512_mask_blend_ps(haute, _mm512_permutex2var_ps(e.Bas[0], i, e.Bas[1]),
                                            _mm512_permutex2var_ps(e.Bas[2], i, e.Bas[3]));
    const __m512 haut = _mm512_mask_blend_ps(haute, _mm512_permutex2var_ps(e.Haut[0], i, e.Haut[1]),
                                             _mm512_permutex2var_ps(e.Haut[2], i, e.Haut[3]));
    const __m512 v =
        _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(1.0f), fr), bas), _mm512_mul_ps(fr, haut));
    // The magnitude of v (never negative) with the sign of y.
    return _mm512_castsi512_ps(_mm512_ternarylogic_epi32(_mm512_castps_si512(v), _mm512_castps_si512(y),
                                                         _mm512_set1_epi32(INT32_MIN), 0xd8));
}

template <int G, bool RhoUn>
__attribute__((target("avx512f"), always_inline)) inline void Pas512(Groupe<16>* g, int64_t n) {
    using F = Groupe<16>::F;
    Etat512 e;
    for (int k = 0; k < 4; ++k) {
        e.Bas[k] = _mm512_load_ps(kSaturation64.Bas + 16 * k);
        e.Haut[k] = _mm512_load_ps(kSaturation64.Haut + 16 * k);
    }
    __m512 resonance[G], rho[G], gs[G], rs[G], retour[G], entree[G][4], etat[G][4];
    for (int q = 0; q < G; ++q) {
        resonance[q] = g[q].Resonance;
        rho[q] = g[q].Rho;
        gs[q] = g[q].Gs;
        rs[q] = g[q].Rs;
        retour[q] = g[q].Retour;
        for (int k = 0; k < 4; ++k) {
            entree[q][k] = g[q].EtageEntree[k];
            etat[q][k] = g[q].Etat[k];
        }
    }
    const __m512 c052 = _mm512_set1_ps(0.52f);
    const __m512 c01 = _mm512_set1_ps(0.1f);
    const __m512 c10 = _mm512_set1_ps(10.0f / 13.0f);
    const __m512 c3 = _mm512_set1_ps(3.0f / 13.0f);
    const __m512 deux = _mm512_set1_ps(2.0f);
    for (int64_t j = 0; j < 2 * n; ++j) {
        for (int q = 0; q < G; ++q) {
            F u;
            for (int l = 0; l < 16; ++l)
                u[l] = g[q].U[l][j];
            rs[q] = Purge512(_mm512_add_ps(rs[q], _mm512_mul_ps(c01, _mm512_sub_ps(resonance[q], rs[q]))));
            __m512 r = _mm512_mul_ps(_mm512_mul_ps(c052, rs[q]), retour[q]);
            if constexpr (!RhoUn)
                r = _mm512_mul_ps(r, rho[q]);
            __m512 x = Purge512(_mm512_sub_ps(u, r));
            for (int k = 0; k < 4; ++k) {
                const __m512 a = _mm512_add_ps(_mm512_mul_ps(c10, x), _mm512_mul_ps(c3, entree[q][k]));
                entree[q][k] = x;
                etat[q][k] =
                    Purge512(_mm512_add_ps(etat[q][k], _mm512_mul_ps(gs[q], _mm512_sub_ps(a, etat[q][k]))));
                x = etat[q][k];
            }
            retour[q] = Saturation512(x, e);
            if ((j & 1) == 0) {
                const F y = _mm512_mul_ps(deux, x);
                for (int l = 0; l < g[q].Nbr; ++l)
                    g[q].S[l][j >> 1] = y[l];
            }
        }
    }
    for (int q = 0; q < G; ++q) {
        g[q].Rs = rs[q];
        g[q].Retour = retour[q];
        for (int k = 0; k < 4; ++k) {
            g[q].EtageEntree[k] = entree[q][k];
            g[q].Etat[k] = etat[q][k];
        }
    }
}

// The steps of one or two vectors of sixteen voices (not inlined: called once per pass).
__attribute__((target("avx512f"))) void PasAvx512(Groupe<16>* g, int groupes, int64_t n) {
    bool rhoUn = true;
    for (int q = 0; q < groupes; ++q)
        rhoUn = rhoUn && _mm512_cmp_ps_mask(g[q].Rho, _mm512_set1_ps(1.0f), _CMP_EQ_OQ) == 0xffff;
    if (groupes == 2)
        rhoUn ? Pas512<2, true>(g, n) : Pas512<2, false>(g, n);
    else
        rhoUn ? Pas512<1, true>(g, n) : Pas512<1, false>(g, n);
}

} // namespace

template <int L, bool Avx512> [[gnu::always_inline]] inline void CFiltrage::GroupesLowZalk() {
    const int64_t n = TailleBloc;
    constexpr int64_t kParPassage = 2 * L;
    for (int64_t debut = 0; debut < NbrDifferes; debut += kParPassage) {
        Groupe<L> q[2];
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferes; ++r) {
            const Differe& d = Differes[debut + r];
            const Voix& v = Voies[d.Voix];
            Groupe<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            g.Resonance[l] = 2.0f * v.QCourant;
            g.Rho[l] = d.Rho;
            g.Gs[l] = d.Gs;
            g.Rs[l] = v.ResonanceLissee;
            g.Retour[l] = v.Retour;
            for (int k = 0; k < 4; ++k) {
                g.EtageEntree[k][l] = v.EtageEntree[k];
                g.Etat[k][l] = v.EtageEtat[k];
            }
            g.U[l] = BufferDouble + d.Voix * 2 * n;
            g.S[l] = d.Sortie;
            g.Nbr = l + 1;
        }
        const auto groupes = static_cast<int>((std::min(kParPassage, NbrDifferes - debut) + L - 1) / L);
        for (int k = 0; k < groupes; ++k)
            q[k].Complete();
        if constexpr (Avx512)
            PasAvx512(q, groupes, n);
        else if (groupes == 2)
            Pas<L, 2>(q, n);
        else
            Pas<L, 1>(q, n);
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferes; ++r) {
            const Differe& d = Differes[debut + r];
            Voix& v = Voies[d.Voix];
            const Groupe<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            v.ResonanceLissee = g.Rs[l];
            v.Retour = g.Retour[l];
            for (int k = 0; k < 4; ++k) {
                v.EtageEntree[k] = g.EtageEntree[k][l];
                v.EtageEtat[k] = g.Etat[k][l];
            }
        }
    }
    NbrDifferes = 0;
}

// ---- Stage coefficients ----

CFiltrage::CoefZalk CFiltrage::InterpFreqHightZalk(double f) const {
    const double fmax = FreqMax;
    const double gain = f < fmax ? 1.0 : std::pow(10.0, (24.0 - 24.0 * f / fmax) / 20.0);
    const double fc = std::min(f, fmax);
    const double q = 2.0 * fc / static_cast<double>(FreqEch) - 1.0;
    CoefZalk c;
    c.PoleHaut = q * q * gain;
    c.GainHaut = gain / (2.0 - c.PoleHaut);
    return c;
}

CFiltrage::CoefZalk CFiltrage::InterpFreqBandeZalk(double f, double f2) const {
    CoefZalk c = InterpFreqHightZalk(f);
    const double q = 2.0 * f2 / static_cast<double>(FreqEch) - 1.0;
    c.PoleBas = q * q;
    return c;
}

void CFiltrage::BordsBandeZalk(int64_t type, float facteurFm, float bas, float haut, float coupure, float& f,
                               float& f2) const {
    const float fBas = Limite(bas * coupure * facteurFm, kFreqMin, FreqMax);
    const float fHaut = Limite(haut * coupure * facteurFm, kFreqMin, FreqMax);
    // Band-pass: high-pass edge below, low-pass edge above; the notch the other way round.
    f = type == kFiltreZalkPasseBande ? fBas : fHaut;
    f2 = type == kFiltreZalkPasseBande ? fHaut : fBas;
}

// ---- Type 13 ----

void CFiltrage::FiltrageHightZalk(Voix& v, const float* entree, float* sortie) {
    const int64_t n = TailleBloc;
    bool rapide = FmLente == 0;
    CoefZalk c;
    if (!rapide) {
        const float fm0 = BufferFm[0];
        const float f = Limite(fm0 != 0.0f ? Puissance512(fm0) * v.Coupure : v.Coupure, kFreqMin, FreqMax);
        if (std::fabs(v.Frequence - f) > kEcartLent * f) {
            rapide = true;
            std::fill(BufferFm + 1, BufferFm + n, fm0);
        } else {
            v.Frequence = f;
            c = InterpFreqHightZalk(f);
            if (Groupage != 0) {
                // Run with the block's other settled voices of the type.
                DifferesChaines[0][NbrDifferesChaines[0]++] = {&v - Voies, c, entree, sortie};
                return;
            }
        }
    }

    double xp[4], yp[4];
    std::copy(std::begin(v.HautEntree), std::end(v.HautEntree), xp);
    std::copy(std::begin(v.HautSortie), std::end(v.HautSortie), yp);
    float frequence = v.Frequence;
    for (int64_t i = 0; i < n; ++i) {
        if (rapide) {
            // The target is not limited: past fmax the stages fade out (InterpFreqHightZalk).
            const float f = Puissance512(BufferFm[i]) * v.Coupure;
            frequence -= CoefGlisse * (frequence - f);
            c = InterpFreqHightZalk(frequence);
        }
        double x = entree[i];
        for (int k = 0; k < 4; ++k) {
            const double y = c.GainHaut * (x - xp[k]) + c.PoleHaut * yp[k];
            xp[k] = x;
            yp[k] = y;
            x = y;
        }
        sortie[i] = static_cast<float>(x);
    }
    v.Frequence = frequence;
    for (int k = 0; k < 4; ++k) {
        v.HautEntree[k] = static_cast<float>(xp[k]);
        v.HautSortie[k] = static_cast<float>(yp[k]);
    }
}

// ---- Types 14 and 15 ----

void CFiltrage::FiltrageBandeZalk(Voix& v, int64_t voix, const float* entree, float* sortie) {
    FiltrageDeuxChainesZalk(v, voix, entree, sortie, true);
}

void CFiltrage::FiltrageCutZalk(Voix& v, int64_t voix, const float* entree, float* sortie) {
    FiltrageDeuxChainesZalk(v, voix, entree, sortie, false);
}

void CFiltrage::FiltrageDeuxChainesZalk(Voix& v, int64_t voix, const float* entree, float* sortie,
                                        bool bande) {
    const int64_t n = TailleBloc;
    const int64_t type = bande ? kFiltreZalkPasseBande : kFiltreZalkCoupeBande;
    const BufferAudio* rm = LectureEntree(EntreeModulation[3], voix);
    const float* modulation = rm != nullptr ? EchantillonsEntree(rm) : nullptr;
    const float a4 = Amount[3];
    // Without the width input the width factors hold for the whole block.
    const float basFixe = Puissance8(-Largeur);
    const float hautFixe = Puissance8(Largeur);
    auto bords = [&](int64_t i, float& f, float& f2) {
        const float fm = BufferFm[i];
        const float facteurFm = fm != 0.0f ? Puissance512(fm) : 1.0f;
        if (modulation != nullptr) {
            const float largeur = Largeur + modulation[i] * a4;
            BordsBandeZalk(type, facteurFm, Puissance8(-largeur), Puissance8(largeur), v.Coupure, f, f2);
        } else {
            BordsBandeZalk(type, facteurFm, basFixe, hautFixe, v.Coupure, f, f2);
        }
    };

    bool rapide = FmLente == 0;
    CoefZalk c;
    if (!rapide) {
        float f, f2;
        bords(0, f, f2);
        const float ecart2 = rm != nullptr ? kEcartLent : kEcartLentSansModulation;
        if ((rm != nullptr && !EntreeConstante(EntreeModulation[3], voix)) ||
            std::fabs(v.Frequence - f) > kEcartLent * f || std::fabs(v.Frequence2 - f2) > ecart2 * f2) {
            rapide = true;
            std::fill(BufferFm + 1, BufferFm + n, BufferFm[0]);
        } else {
            v.Frequence = f;
            v.Frequence2 = f2;
            c = InterpFreqBandeZalk(f, f2);
            if (Groupage != 0) {
                // Run with the block's other settled voices of the type.
                const int64_t t = type - kFiltreZalkPasseHaut;
                DifferesChaines[t][NbrDifferesChaines[t]++] = {voix, c, entree, sortie};
                return;
            }
        }
    }

    double xp[4], yp[4], l[4];
    std::copy(std::begin(v.HautEntree), std::end(v.HautEntree), xp);
    std::copy(std::begin(v.HautSortie), std::end(v.HautSortie), yp);
    std::copy(std::begin(v.BasSortie), std::end(v.BasSortie), l);
    float frequence = v.Frequence;
    float frequence2 = v.Frequence2;
    for (int64_t i = 0; i < n; ++i) {
        if (rapide) {
            float f, f2;
            bords(i, f, f2);
            frequence -= CoefGlisse * (frequence - f);
            frequence2 -= CoefGlisse * (frequence2 - f2);
            c = InterpFreqBandeZalk(frequence, frequence2);
        }
        const double x = entree[i];
        double haut = x; // the high-pass chain's signal
        double bas = x;  // the low-pass chain's signal
        for (int k = 0; k < 4; ++k) {
            bas -= c.PoleBas * (bas - l[k]);
            l[k] = bas;
            if (bande)
                haut = bas;
            const double y = c.GainHaut * (haut - xp[k]) + c.PoleHaut * yp[k];
            xp[k] = haut;
            yp[k] = y;
            haut = y;
            if (bande)
                bas = y;
        }
        sortie[i] = static_cast<float>(bande ? haut : bas + haut);
    }
    v.Frequence = frequence;
    v.Frequence2 = frequence2;
    std::copy(std::begin(l), std::end(l), v.BasSortie);
    for (int k = 0; k < 4; ++k) {
        v.HautEntree[k] = static_cast<float>(xp[k]);
        v.HautSortie[k] = static_cast<float>(yp[k]);
    }
}

// ---- Types 13..15, several voices at once ----
//
// Voices whose edges are settled for the block run the stage chains of FiltrageHightZalk and
// FiltrageDeuxChainesZalk with one voice per lane of a vector of doubles (two lanes on the
// baseline, four with AVX2, eight with AVX-512), up to kVecteursChaines vectors side by side.
// A stage's output samples depend only on its input samples and its own state, so the block
// runs stage after stage over all its samples (the band-pass: low-pass 1, high-pass 1, low-pass
// 2, ...; the notch: its low-pass chain, its high-pass chain, then their sum): every value is
// the same double operation on the same operands as sample by sample, while each stage's
// recursion overlaps those of the other vectors.

namespace {

constexpr int kVecteursChaines = 4;

enum class Chaine { Haut, Bande, Coupe };

// Vectors of L doubles (the floats of L lanes: TypesLanes).
template <int L> struct TypesDoubles;
template <> struct TypesDoubles<2> {
    using D = double __attribute__((vector_size(16)));
};
template <> struct TypesDoubles<4> {
    using D = double __attribute__((vector_size(32)));
};
template <> struct TypesDoubles<8> {
    using D = double __attribute__((vector_size(64)));
};

template <int L> struct Chaines {
    using D = typename TypesDoubles<L>::D;
    D Gain, Pole, PoleBas;
    D Xp[4], Yp[4], Bas[4];
    const float* E[L];
    float* S[L];
    int Nbr; // lanes with a voice of their own; the others repeat lane 0 and are dropped

    // Lanes without a voice of their own take lane 0's.
    void Complete() {
        for (int l = Nbr; l < L; ++l) {
            Gain[l] = Gain[0];
            Pole[l] = Pole[0];
            PoleBas[l] = PoleBas[0];
            for (int k = 0; k < 4; ++k) {
                Xp[k][l] = Xp[k][0];
                Yp[k][l] = Yp[k][0];
                Bas[k][l] = Bas[k][0];
            }
            E[l] = E[0];
        }
    }
};

// Low-pass stage k of G vectors over the n samples of w (sample i of vector q at w[i G + q]):
// v += (1 - pl) (x - v), written as the chains write it, x -= pl (x - v).
template <int L, int G>
[[gnu::always_inline]] inline void EtageBasChaines(Chaines<L>* g, int k, typename Chaines<L>::D* w, int64_t n) {
    using D = typename Chaines<L>::D;
    D pole[G], etat[G];
    for (int q = 0; q < G; ++q) {
        pole[q] = g[q].PoleBas;
        etat[q] = g[q].Bas[k];
    }
    for (int64_t i = 0; i < n; ++i) {
        for (int q = 0; q < G; ++q) {
            D x = w[i * G + q];
            x -= pole[q] * (x - etat[q]);
            etat[q] = x;
            w[i * G + q] = x;
        }
    }
    for (int q = 0; q < G; ++q)
        g[q].Bas[k] = etat[q];
}

// High-pass stage k: y = g (x - x_prev) + p y_prev.
template <int L, int G>
[[gnu::always_inline]] inline void EtageHautChaines(Chaines<L>* g, int k, typename Chaines<L>::D* w, int64_t n) {
    using D = typename Chaines<L>::D;
    D gain[G], pole[G], xp[G], yp[G];
    for (int q = 0; q < G; ++q) {
        gain[q] = g[q].Gain;
        pole[q] = g[q].Pole;
        xp[q] = g[q].Xp[k];
        yp[q] = g[q].Yp[k];
    }
    for (int64_t i = 0; i < n; ++i) {
        for (int q = 0; q < G; ++q) {
            const D x = w[i * G + q];
            const D y = gain[q] * (x - xp[q]) + pole[q] * yp[q];
            xp[q] = x;
            yp[q] = y;
            w[i * G + q] = y;
        }
    }
    for (int q = 0; q < G; ++q) {
        g[q].Xp[k] = xp[q];
        g[q].Yp[k] = yp[q];
    }
}

// r[j][l] becomes r[l][j]: a square of L x L floats turned over its diagonal.
template <int L> [[gnu::always_inline]] inline void Transpose(typename TypesLanes<L>::Flottants* r) {
    using F = typename TypesLanes<L>::Flottants;
    if constexpr (L == 2) {
        const F c0 = __builtin_shufflevector(r[0], r[1], 0, 2);
        const F c1 = __builtin_shufflevector(r[0], r[1], 1, 3);
        r[0] = c0;
        r[1] = c1;
    } else if constexpr (L == 4) {
        const F t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
        const F t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
        const F t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
        const F t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
        r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else {
        F t[8], u[8];
        for (int k = 0; k < 8; k += 2) {
            t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (int k = 0; k < 8; k += 4) {
            u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (int k = 0; k < 4; ++k) {
            r[k] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            r[k + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

// The input blocks of G vectors of voices (g[q].E[l], n samples) into w as doubles, sample i of
// vector q at w[i G + q]; L samples of L voices at a time, turned over between voice rows and
// sample vectors, the last n mod L samples one by one.
template <int L, int G, typename V>
[[gnu::always_inline]] inline void EntreesLanes(const V* g, typename TypesDoubles<L>::D* w, int64_t n) {
    using D = typename TypesDoubles<L>::D;
    using F = typename TypesLanes<L>::Flottants;
    const int64_t entier = n - n % L;
    for (int q = 0; q < G; ++q) {
        for (int64_t i = 0; i < entier; i += L) {
            F r[L];
            for (int l = 0; l < L; ++l)
                std::memcpy(&r[l], g[q].E[l] + i, sizeof(F));
            Transpose<L>(r);
            for (int j = 0; j < L; ++j)
                w[(i + j) * G + q] = __builtin_convertvector(r[j], D);
        }
        for (int64_t i = entier; i < n; ++i)
            for (int l = 0; l < L; ++l)
                w[i * G + q][l] = g[q].E[l][i];
    }
}

// The other way: w rounded to floats into the output blocks g[q].S[l] of the lanes that have a
// voice of their own.
template <int L, int G, typename V>
[[gnu::always_inline]] inline void SortiesLanes(const V* g, const typename TypesDoubles<L>::D* w, int64_t n) {
    using F = typename TypesLanes<L>::Flottants;
    const int64_t entier = n - n % L;
    for (int q = 0; q < G; ++q) {
        for (int64_t i = 0; i < entier; i += L) {
            F r[L];
            for (int j = 0; j < L; ++j)
                r[j] = __builtin_convertvector(w[(i + j) * G + q], F);
            Transpose<L>(r);
            for (int l = 0; l < g[q].Nbr; ++l)
                std::memcpy(g[q].S[l] + i, &r[l], sizeof(F));
        }
        for (int64_t i = entier; i < n; ++i)
            for (int l = 0; l < g[q].Nbr; ++l)
                g[q].S[l][i] = static_cast<float>(w[i * G + q][l]);
    }
}

// The block of G vectors: inputs into w (and w2 for the notch), the stages, outputs.
template <int L, int G, Chaine M>
[[gnu::always_inline]] inline void PasChaines(Chaines<L>* g, double* lanes, int64_t n) {
    using D = typename Chaines<L>::D;
    D* w = reinterpret_cast<D*>(lanes);
    D* w2 = w + n * G;
    EntreesLanes<L, G>(g, w, n);
    if constexpr (M == Chaine::Coupe)
        std::copy(w, w + n * G, w2);
    for (int k = 0; k < 4; ++k) {
        if constexpr (M != Chaine::Haut)
            EtageBasChaines<L, G>(g, k, w, n);
        if constexpr (M == Chaine::Bande)
            EtageHautChaines<L, G>(g, k, w, n);
    }
    if constexpr (M != Chaine::Bande)
        for (int k = 0; k < 4; ++k)
            EtageHautChaines<L, G>(g, k, M == Chaine::Coupe ? w2 : w, n);
    if constexpr (M == Chaine::Coupe)
        for (int64_t j = 0; j < n * G; ++j)
            w[j] = w[j] + w2[j];
    SortiesLanes<L, G>(g, w, n);
}

template <int L, Chaine M>
[[gnu::always_inline]] inline void PasChaines(Chaines<L>* g, int groupes, double* lanes, int64_t n) {
    static_assert(kVecteursChaines == 4);
    switch (groupes) {
    case 1:
        PasChaines<L, 1, M>(g, lanes, n);
        break;
    case 2:
        PasChaines<L, 2, M>(g, lanes, n);
        break;
    case 3:
        PasChaines<L, 3, M>(g, lanes, n);
        break;
    default:
        PasChaines<L, 4, M>(g, lanes, n);
        break;
    }
}

} // namespace

template <int L> [[gnu::always_inline]] inline void CFiltrage::GroupesChaines() {
    const int64_t n = TailleBloc;
    constexpr int64_t kParPassage = kVecteursChaines * L;
    for (int64_t t = 0; t < kTypesChaines; ++t) {
        const int64_t nbr = NbrDifferesChaines[t];
        for (int64_t debut = 0; debut < nbr; debut += kParPassage) {
            Chaines<L> q[kVecteursChaines];
            for (int64_t r = 0; r < kParPassage && debut + r < nbr; ++r) {
                const DiffereChaine& d = DifferesChaines[t][debut + r];
                const Voix& v = Voies[d.Voix];
                Chaines<L>& g = q[r / L];
                const auto l = static_cast<int>(r % L);
                g.Gain[l] = d.C.GainHaut;
                g.Pole[l] = d.C.PoleHaut;
                g.PoleBas[l] = d.C.PoleBas;
                for (int k = 0; k < 4; ++k) {
                    g.Xp[k][l] = v.HautEntree[k];
                    g.Yp[k][l] = v.HautSortie[k];
                    g.Bas[k][l] = v.BasSortie[k];
                }
                g.E[l] = d.Entree;
                g.S[l] = d.Sortie;
                g.Nbr = l + 1;
            }
            const auto groupes = static_cast<int>((std::min(kParPassage, nbr - debut) + L - 1) / L);
            for (int k = 0; k < groupes; ++k)
                q[k].Complete();
            if (t == 0)
                PasChaines<L, Chaine::Haut>(q, groupes, BufferLanes, n);
            else if (t == 1)
                PasChaines<L, Chaine::Bande>(q, groupes, BufferLanes, n);
            else
                PasChaines<L, Chaine::Coupe>(q, groupes, BufferLanes, n);
            for (int64_t r = 0; r < kParPassage && debut + r < nbr; ++r) {
                Voix& v = Voies[DifferesChaines[t][debut + r].Voix];
                const Chaines<L>& g = q[r / L];
                const auto l = static_cast<int>(r % L);
                for (int k = 0; k < 4; ++k) {
                    v.HautEntree[k] = static_cast<float>(g.Xp[k][l]);
                    v.HautSortie[k] = static_cast<float>(g.Yp[k][l]);
                    // The high-pass (type 13) keeps its low-pass chain as it stands.
                    if (t != 0)
                        v.BasSortie[k] = g.Bas[k][l];
                }
            }
        }
        NbrDifferesChaines[t] = 0;
    }
}

// ---- Biquads, several voices at once ----
//
// The sample loop of EtapeBiquad (coefficient glide toward the block's target, then the direct
// form) with one voice per lane of a vector of doubles, kVecteursBiquads vectors side by side:
// the same double operations in the same order on each lane.

namespace {

constexpr int kVecteursBiquads = 2;

template <int L> struct Biquads {
    using D = typename TypesDoubles<L>::D;
    D Courant[5], Cible[5]; // B0, B1, B2, A1, A2
    D X1, X2, Y1, Y2;
    const float* E[L];
    float* S[L];
    int Nbr; // lanes with a voice of their own; the others repeat lane 0 and are dropped

    // Lanes without a voice of their own take lane 0's.
    void Complete() {
        for (int l = Nbr; l < L; ++l) {
            for (int m = 0; m < 5; ++m) {
                Courant[m][l] = Courant[m][0];
                Cible[m][l] = Cible[m][0];
            }
            X1[l] = X1[0];
            X2[l] = X2[0];
            Y1[l] = Y1[0];
            Y2[l] = Y2[0];
            E[l] = E[0];
        }
    }
};

template <int L, int G>
[[gnu::always_inline]] inline void PasBiquads(Biquads<L>* g, double* lanes, double glisse, int64_t n) {
    using D = typename TypesDoubles<L>::D;
    D* w = reinterpret_cast<D*>(lanes);
    EntreesLanes<L, G>(g, w, n);
    D c[G][5], t[G][5], x1[G], x2[G], y1[G], y2[G];
    for (int q = 0; q < G; ++q) {
        for (int m = 0; m < 5; ++m) {
            c[q][m] = g[q].Courant[m];
            t[q][m] = g[q].Cible[m];
        }
        x1[q] = g[q].X1;
        x2[q] = g[q].X2;
        y1[q] = g[q].Y1;
        y2[q] = g[q].Y2;
    }
    const D k = D{} + glisse;
    for (int64_t i = 0; i < n; ++i) {
        for (int q = 0; q < G; ++q) {
            for (int m = 0; m < 5; ++m)
                c[q][m] += k * (t[q][m] - c[q][m]);
            const D x = w[i * G + q];
            const D y = c[q][0] * x + c[q][1] * x1[q] + c[q][2] * x2[q] - c[q][3] * y1[q] - c[q][4] * y2[q];
            x2[q] = x1[q];
            x1[q] = x;
            y2[q] = y1[q];
            y1[q] = y;
            w[i * G + q] = y;
        }
    }
    for (int q = 0; q < G; ++q) {
        for (int m = 0; m < 5; ++m)
            g[q].Courant[m] = c[q][m];
        g[q].X1 = x1[q];
        g[q].X2 = x2[q];
        g[q].Y1 = y1[q];
        g[q].Y2 = y2[q];
    }
    SortiesLanes<L, G>(g, w, n);
}

} // namespace

template <int L> [[gnu::always_inline]] inline void CFiltrage::GroupesBiquads() {
    const int64_t n = TailleBloc;
    constexpr int64_t kParPassage = kVecteursBiquads * L;
    static_assert(kVecteursBiquads == 2);
    for (int64_t debut = 0; debut < NbrDifferesBiquads; debut += kParPassage) {
        Biquads<L> q[kVecteursBiquads];
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferesBiquads; ++r) {
            const DiffereBiquad& d = DifferesBiquads[debut + r];
            const Voix& v = Voies[d.Voix];
            Biquads<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            const double courant[5] = {v.Courant.B0, v.Courant.B1, v.Courant.B2, v.Courant.A1, v.Courant.A2};
            const double cible[5] = {v.Cible.B0, v.Cible.B1, v.Cible.B2, v.Cible.A1, v.Cible.A2};
            for (int m = 0; m < 5; ++m) {
                g.Courant[m][l] = courant[m];
                g.Cible[m][l] = cible[m];
            }
            g.X1[l] = v.X1;
            g.X2[l] = v.X2;
            g.Y1[l] = v.Y1;
            g.Y2[l] = v.Y2;
            g.E[l] = d.Entree;
            g.S[l] = d.Sortie;
            g.Nbr = l + 1;
        }
        const auto groupes = static_cast<int>((std::min(kParPassage, NbrDifferesBiquads - debut) + L - 1) / L);
        for (int k = 0; k < groupes; ++k)
            q[k].Complete();
        if (groupes == 2)
            PasBiquads<L, 2>(q, BufferLanes, kGlisseCoef, n);
        else
            PasBiquads<L, 1>(q, BufferLanes, kGlisseCoef, n);
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferesBiquads; ++r) {
            Voix& v = Voies[DifferesBiquads[debut + r].Voix];
            const Biquads<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            v.Courant = {g.Courant[0][l], g.Courant[1][l], g.Courant[2][l], g.Courant[3][l], g.Courant[4][l]};
            v.X1 = static_cast<float>(g.X1[l]);
            v.X2 = static_cast<float>(g.X2[l]);
            v.Y1 = static_cast<float>(g.Y1[l]);
            v.Y2 = static_cast<float>(g.Y2[l]);
        }
    }
    NbrDifferesBiquads = 0;
}

// ---- The voices set aside, by instruction set ----
//
// Written once, compiled for the baseline (ladder low-pass: four float lanes; chains and
// biquads: two double lanes), for AVX2 (eight, four) and for AVX-512 (the ladder's own AVX-512
// steps with sixteen lanes; eight double lanes), each picked by the processor's instruction set
// (JeuInstructions.h); none contracts a product and a sum into one rounding, so all give the same
// bits.
void CFiltrage::FiltrageGroupes() {
    jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
        constexpr jeu::Niveau N = forme.value;
        constexpr int kFlottants = jeu::kOctets<N> / sizeof(float);
        constexpr int kDoubles = jeu::kOctets<N> / sizeof(double);
        GroupesLowZalk<kFlottants, N == jeu::Niveau::Avx512>();
        GroupesChaines<kDoubles>();
        GroupesBiquads<kDoubles>();
    });
}
