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

// The same curve as lines t -> kOrigine[i] + t kPente[i] over [i, i + 1), t = 10 |y|: one
// product and one sum after the table read instead of the weights of the two entries.
struct DroitesSaturation {
    float Origine[kTailleSaturation] = {};
    float Pente[kTailleSaturation] = {};
    constexpr DroitesSaturation() {
        for (int64_t k = 0; k + 1 < kTailleSaturation; ++k) {
            Pente[k] = kSaturation[k + 1] - kSaturation[k];
            Origine[k] = kSaturation[k] - static_cast<float>(k) * Pente[k];
        }
    }
};
inline constexpr DroitesSaturation kDroites;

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
        if (__builtin_expect(std::fabs(x) >= 0x1p-58f, 1)) {
            return;
        }
        x += 1e-25f;
        x -= 1e-25f;
    }

    // r = tanh(y) from the table, read at 10 |y|; a NaN reads the first entry.
    [[gnu::always_inline]] static void Saturation(float y, float& r) {
        float t = std::fabs(10.0f * y);
        if (t > kPositionSaturationMax) {
            t = kPositionSaturationMax;
        } else if (!(t >= 0.0f)) {
            t = 0.0f;
        }
        const auto i = static_cast<int64_t>(t);
        const float fr = t - static_cast<float>(i);
        r = std::copysign((1.0f - fr) * kSaturation[i] + fr * kSaturation[i + 1], y);
    }

    // The same curve from its lines (kDroites) at z = 10 y, for the short step; a NaN reads the
    // last line.
    [[gnu::always_inline]] static void SaturationDroites(float z, float& r) {
        float t = std::fabs(z);
        t = t < kPositionSaturationMax ? t : kPositionSaturationMax;
        const auto i = static_cast<int64_t>(t);
        r = std::copysign(kDroites.Origine[i] + t * kDroites.Pente[i], z);
    }

    // True when no value is below 2^-58 in magnitude (a NaN counts as large): Purge would keep
    // them all.
    [[gnu::always_inline]] static bool Grands(float a, float b, float c, float d, float e) {
        const auto g = [](float v) { return !(std::fabs(v) < 0x1p-58f); };
        return g(a) && g(b) && g(c) && g(d) && g(e);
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
    if constexpr (!kRhoUn) {
        retour = retour * e.Rho;
    }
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

namespace echelle {

// THE SHORT STEP
// The stages are linear: with g = (10/13) gs, stage k's new state is
//     y_k' = y_k + (b_k + g x_k),   b_k = (3/13) gs x_k,prev - gs y_k,
// whose b_k is known before the step's input x arrives; with s_k = y_k + b_k,
//     y_1' = y_1 + (b_1 + g s_0 + g^2 x),  ...,
//     y_3' = y_3 + (q + g^4 x),  q = b_3 + g s_2 + g^2 s_1 + g^3 s_0,
// and, with x = u - k r (k = 0.52 rs rho), y_3' = y_3 + (a - (g^4 k) r), a = q + g^4 u. The
// saturation reads the table at 10 y_3' = 10 (y_3 + a) - (10 g^4 k) r, so the feedback loop
// from r to the next r is one product, one difference and the saturation (kDroites), instead
// of the four stages in turn; the states follow off that loop. Each state still changes by one
// sum of its increment, as in Pas, so that the roundings stay as small; but they fall
// elsewhere, so the samples differ from Pas's in their last bits (and the loop carries those
// differences on).

// The terms of a step that stay for the block, from the stage coefficient gs.
template <class F> struct TermesCourts {
    F G, G2, G3, G4; // powers of (10/13) gs
    F Gs;
    F Entree; // (3/13) gs
};

template <class F> [[gnu::always_inline]] inline void Termes(const F& gs, TermesCourts<F>& t) {
    t.G = (10.0f / 13.0f) * gs;
    t.G2 = t.G * t.G;
    t.G3 = t.G2 * t.G;
    t.G4 = t.G2 * t.G2;
    t.Gs = gs;
    t.Entree = (3.0f / 13.0f) * gs;
}

// One step from u with the terms t; x receives the fourth stage's output. O provides Purge,
// Grands and SaturationDroites. Every state Pas guards is guarded here too, at once: when some
// value is small, each is guarded, and the saturation is taken again where the guarded output
// changed.
template <bool kRhoUn = false, class F, class O>
[[gnu::always_inline]] inline void PasCourt(const F& u, Etat<F>& e, const TermesCourts<F>& t, const O& o,
                                            F& x) {
    e.Rs = e.Rs + 0.1f * (e.Resonance - e.Rs);
    o.Purge(e.Rs);
    F k = 0.52f * e.Rs;
    if constexpr (!kRhoUn) {
        k = k * e.Rho;
    }
    F b[4], s[3];
    for (int j = 0; j < 4; ++j) {
        b[j] = t.Entree * e.EtageEntree[j] - t.Gs * e.EtageEtat[j];
    }
    for (int j = 0; j < 3; ++j) {
        s[j] = e.EtageEtat[j] + b[j];
    }
    const F q1 = b[1] + t.G * s[0];
    const F q2 = b[2] + (t.G * s[1] + t.G2 * s[0]);
    const F q3 = (b[3] + t.G * s[2]) + (t.G2 * s[1] + t.G3 * s[0]);
    const F a = q3 + t.G4 * u;
    const F gk = t.G4 * k;
    const F z = 10.0f * (e.EtageEtat[3] + a) - (10.0f * gk) * e.Retour;
    const F y3 = e.EtageEtat[3] + (a - gk * e.Retour);
    x = u - k * e.Retour;
    const F y0 = e.EtageEtat[0] + (b[0] + t.G * x);
    const F y1 = e.EtageEtat[1] + (q1 + t.G2 * x);
    const F y2 = e.EtageEtat[2] + (q2 + t.G3 * x);
    e.EtageEntree[0] = x;
    e.EtageEntree[1] = y0;
    e.EtageEntree[2] = y1;
    e.EtageEntree[3] = y2;
    e.EtageEtat[0] = y0;
    e.EtageEtat[1] = y1;
    e.EtageEtat[2] = y2;
    e.EtageEtat[3] = y3;
    o.SaturationDroites(z, e.Retour);
    if (__builtin_expect(!o.Grands(x, y0, y1, y2, y3), 0)) {
        o.Purge(e.EtageEntree[0]);
        for (int j = 0; j < 4; ++j) {
            o.Purge(e.EtageEtat[j]);
            if (j < 3) {
                e.EtageEntree[j + 1] = e.EtageEtat[j];
            }
        }
        // Only where the guard changed the output is the saturation read again, so that a voice
        // gets the same value whichever voices share its vector.
        const F y3Garde = e.EtageEtat[3];
        o.SaturationDroites(y3Garde == y3 ? z : 10.0f * y3Garde, e.Retour);
    }
    x = e.EtageEtat[3];
}

} // namespace echelle
