// The step of the ladder low-pass (CFiltrage type 12, FiltreZalk.cpp), written once for one voice
// (F = float) and for a vector of voices side by side (F = a vector of floats, one voice to a
// lane, FiltreZalkGroupes.cpp): the same float operations in the same order, so every lane gets
// the bits of its voice alone.
//
// One oversampled step from the input u:
//     rs += 0.1 (2Q - rs)                                   resonance glide
//     x = u - 0.52 rs r rho                                 saturated feedback r
//     a = (10 x + 3 x_prev) / 13,  y += gs (a - y),  x = y  each of the four stages
//     r = tanh(x)                                           from the table kSaturation
// with a denormal guard (Purge) on rs, on x and on each stage's state.
#pragma once

#include <cmath>
#include <cstdint>

namespace echelle {

// Saturation of the feedback: entry i = tanh(i / 10), rounded to six decimals.
inline constexpr int64_t kTailleSaturation = 50;
inline constexpr float kSaturation[kTailleSaturation] = {
    0.000000f, 0.099668f, 0.197375f, 0.291313f, 0.379949f, 0.462117f, 0.537050f, 0.604368f, 0.664037f,
    0.716298f, 0.761594f, 0.800499f, 0.833655f, 0.861723f, 0.885352f, 0.905148f, 0.921669f, 0.935409f,
    0.946806f, 0.956237f, 0.964028f, 0.970452f, 0.975743f, 0.980096f, 0.983675f, 0.986614f, 0.989027f,
    0.991007f, 0.992632f, 0.993963f, 0.995055f, 0.995949f, 0.996682f, 0.997283f, 0.997775f, 0.998178f,
    0.998508f, 0.998778f, 0.999000f, 0.999181f, 0.999329f, 0.999451f, 0.999550f, 0.999632f, 0.999699f,
    0.999753f, 0.999798f, 0.999835f, 0.999865f, 0.999889f};
inline constexpr float kPositionSaturationMax = 48.99999f; // keeps i + 1 inside the table

// The state a step carries, for one voice or one vector of voices.
template <class F> struct Etat {
    F Resonance; // 2Q: the target of the resonance glide
    F Rho, Gs;   // the step's frequency terms: loop gain reduction and stage coefficient
    F Rs;        // smoothed resonance
    F Retour;    // saturated feedback r
    F EtageEntree[4], EtageEtat[4];
};

// The guard and the saturation for one voice.
struct Scalaire {
    // Adding and removing 1e-25 flushes a denormal value to zero and leaves others as they are.
    // From 2^-58 on, 1e-25 is below half a float step, so both operations give x back exactly:
    // they are skipped there, which takes them off the recursion's critical path.
    [[gnu::always_inline]] static void Purge(float& x) {
        if (__builtin_expect(std::fabs(x) >= 0x1p-58f, 1))
            return;
        x += 1e-25f;
        x -= 1e-25f;
    }

    // r = tanh(y) from the table, read at 10 |y|; a NaN reads the first entry.
    [[gnu::always_inline]] static void Saturation(float y, float& r) {
        float t = std::fabs(10.0f * y);
        if (t > kPositionSaturationMax)
            t = kPositionSaturationMax;
        else if (!(t >= 0.0f))
            t = 0.0f;
        const auto i = static_cast<int64_t>(t);
        const float fr = t - static_cast<float>(i);
        r = std::copysign((1.0f - fr) * kSaturation[i] + fr * kSaturation[i + 1], y);
    }
};

// One step from u (O: Purge and Saturation for F); x receives the fourth stage's output (by
// reference: a vector of eight floats returned by value would change the calling convention
// without AVX). With kRhoUn (rho is 1 in every lane) the product by rho, which gives its
// operand back, is left out.
template <bool kRhoUn = false, class F, class O>
[[gnu::always_inline]] inline void Pas(const F& u, Etat<F>& e, const O& o, F& x) {
    e.Rs = e.Rs + 0.1f * (e.Resonance - e.Rs);
    o.Purge(e.Rs);
    F retour = 0.52f * e.Rs * e.Retour;
    if constexpr (!kRhoUn)
        retour = retour * e.Rho;
    x = u - retour;
    o.Purge(x);
    for (int k = 0; k < 4; ++k) {
        const F a = (10.0f / 13.0f) * x + (3.0f / 13.0f) * e.EtageEntree[k];
        e.EtageEntree[k] = x;
        e.EtageEtat[k] = e.EtageEtat[k] + e.Gs * (a - e.EtageEtat[k]);
        o.Purge(e.EtageEtat[k]);
        x = e.EtageEtat[k];
    }
    o.Saturation(x, e.Retour);
}

} // namespace echelle
