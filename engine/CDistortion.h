// CDistortion: a one-channel distortion processing a float buffer in place: a waveshaping curve,
// a band-pass filter and a smoothed output level. It belongs to the engine's module library; the
// engine holds no instance of it and no command reaches it.
//
// Curves (drive d = Gain, 0..1; s keeps the sign of x, x = 0 counting as negative):
//   kTypePuissance  |s| = |x|^p, p = 1 - 0.9 d held within 0.1..1: d = 0 passes x unchanged,
//                   d = 1 raises small inputs strongly (|x| = 0.001 gives about 0.5)
//   kTypeLog        t = d / 5 held within 1e-6..0.2; below t |s| = |x|, from t on
//                   |s| = (ln |x| + 1 - ln t) / (1 - ln t): a step up to 1 / (1 - ln t) at the
//                   threshold, then a logarithmic rise through 1 at |x| = 1
//   any other type  no processing at all
//
// Band-pass: the analog (w/Q) s / (s^2 + (w/Q) s + w^2) through the bilinear transform
// s = 2 rate (1 - z^-1)/(1 + z^-1) without prewarping, w = 2 pi f0; with h = 1 / (2 rate),
// u = (h w)^2, v = h w / Q and D = 1 + v + u:
//
//   b0 = v / D, b1 = 0, b2 = -b0, a1 = (2u - 2) / D, a2 = (1 - v + u) / D
//
// so the gain is 1 at the digital frequency (rate / pi) atan(pi f0 / rate), slightly below f0.
// The centre f0 = Frequence / 2 is held within 50..10000 Hz, Q = 2 Resonance within 1e-4..2.
// The output level glides to 10^(Volume / 20) with a time constant of rate x 3e-6 samples.
//
// A rate change redesigns the band-pass for the new rate, so the module then sounds as if it had
// been set up at the new rate.
//
// Threads: any one thread at a time; no allocation at all.
#pragma once

#include <cstdint>

// Settings of the distortion (sub-command kCodeReglages).
struct ParamDistortion {
    int64_t Type = 0;       // kTypePuissance, kTypeLog, any other value: no processing
    float Gain = 0.0f;      // drive 0..1
    float Frequence = 0.0f; // twice the band-pass centre, Hz
    float Resonance = 0.0f; // half the band-pass Q
    float Volume = 0.0f;    // output level in dB
};

class CDistortion {
public:
    // Sub-command of Parametrage: every setting of ParamDistortion.
    static constexpr int64_t kCodeReglages = 3;

    // Curve types.
    static constexpr int64_t kTypePuissance = 17;
    static constexpr int64_t kTypeLog = 18;

    // Every member zero.
    CDistortion() = default;

    // Sets the rate (Hz), level 1.0, filter memories 0, and the band-pass for a centre of 900 Hz
    // and Q 0.8. The type stays 0 (no processing) until the first kCodeReglages. Answers 0.
    int64_t Init(int64_t freqEch);

    // Nothing to release.
    void Fin() {}
    void ReStart() {}

    // New rate in Hz: level smoothing and the band-pass redesigned for it.
    void ChgtFreq(float freqEch);

    // Applies kCodeReglages; other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamDistortion& param, int64_t sousCommande);

    // Shapes, filters and levels the n samples of `buffer` in place (kTypePuissance and kTypeLog);
    // other types, and a null buffer, leave it alone.
    void Traitement(float* buffer, int64_t n);

private:
    void Conception();
    // Band-pass and level of one shaped sample.
    float Filtre(float s);
    void DistSqr(float* buffer, int64_t n);
    void DistLog(float* buffer, int64_t n);

    float FreqEch = 0.0f;
    int64_t Type = 0;
    float Drive = 0.0f;
    float CoefLissage = 0.0f;
    float Centre = 0.0f; // band-pass centre f0, Hz
    float Q = 0.0f;
    float B0 = 0.0f, B1 = 0.0f, B2 = 0.0f, A1 = 0.0f, A2 = 0.0f;
    float Y2 = 0.0f, Y1 = 0.0f, X2 = 0.0f, X1 = 0.0f;
    float NiveauCible = 0.0f;
    float NiveauCourant = 0.0f;
};
