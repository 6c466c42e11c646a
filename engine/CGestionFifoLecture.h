// The reads of CGestionFifo (CGestionFifo.h) that its source shares with the runs of spline reads
// (CGestionFifoFormes.cpp): delays in samples, spline weights and reads.
#pragma once

#include <algorithm>
#include <cstdint>

namespace fifo {

// Older samples each read mode interpolates with, behind the one it starts at.
constexpr int64_t kVoisinsTronque = 0;
constexpr int64_t kVoisinsLineaire = 1;
constexpr int64_t kVoisinsSpline = 2;

// The delay t ms in samples, held within 0..dMax (negative, zero and undefined delays give 0),
// split into its whole part (the answer) and its fraction f.
inline int64_t Retard(float t, float echParMs, float dMax, float& f) {
    float d = t * echParMs;
    if (!(d > 0.0f)) { // negative, zero or undefined
        d = 0.0f;
    }
    if (d > dMax) {
        d = dMax;
    }
    const auto i = static_cast<int64_t>(d);
    f = d - static_cast<float>(i);
    return i;
}

// The spline weights of the fraction f, in double from the float fraction (and its float square).
struct Poids {
    double W0, W1, W2;
};
inline Poids PoidsSpline(float f) {
    const double fd = f;
    const double f2 = f * f;
    return {-0.5 * (1.0 - fd) * (1.0 - fd), -0.5 * (1.0 + fd) * (1.0 + fd) + 1.5 * f2, -0.5 * f2};
}

// The spline read from x[0] (the newest of the three samples) with the weights w.
[[gnu::always_inline]] inline float Spline(const float* x, const Poids& w) {
    float s = static_cast<float>(x[0] * w.W0);
    s = static_cast<float>(s + x[-1] * w.W1);
    return static_cast<float>(s + x[-2] * w.W2);
}

inline float Spline(const float* x, float f) {
    return Spline(x, PoidsSpline(f));
}

// n spline reads with the same weights starting at consecutive samples: y[i] from x[i].
[[gnu::always_inline]] inline void SplineFixeCorps(const float* x, const Poids& w, float* y, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        y[i] = Spline(x + i, w);
    }
}

// Reads i0..n-1 of SortieFifoSplineBloc one at a time: read i starts at dernier + decalage + i
// - k, held within [3 - taille, 0] of dernier (the history the line holds).
inline void SplineBlocBase(const float* dernier, int64_t taille, float echParMs, const float* t, float* y,
                           int64_t i0, int64_t n, int64_t decalage) {
    const auto dMax = static_cast<float>(taille - 1 - kVoisinsSpline);
    for (int64_t i = i0; i < n; ++i) {
        float f;
        const int64_t ecart = decalage + i - Retard(t[i], echParMs, dMax, f);
        const float* x = dernier + std::clamp(ecart, 1 + kVoisinsSpline - taille, int64_t{0});
        y[i] = Spline(x, f);
    }
}

// Reads 0..n-1 of SortieFifoSplineBloc several at a time, with the hand-written form of the
// instruction set in use (AVX2: four at a time, AVX-512: eight); answers how many it made from
// the start (0 on the base set; the caller makes the rest one at a time). Positions are
// computed in 32 bits: taille, decalage and decalage + n must lie within +-2^30.
int64_t SplineBlocVecteurs(const float* dernier, int64_t taille, float echParMs, const float* t, float* y,
                           int64_t n, int64_t decalage);

} // namespace fifo
