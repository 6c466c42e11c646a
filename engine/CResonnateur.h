// CResonnateur: the fixed filter bank of an output bus. The engine holds two, one per bus, and
// passes the bus's block through it in place while the bus's bank is switched on.
//
// Fourteen second-order sections in series, band 0 first:
//
//   band  kind        Hz     Q (q = QualBande, 0..1, 0.5 neutral)
//    0    low shelf     80   0.707
//    1    bell         125   125/95 x up/down
//    2..11 bell        175, 250, 350, 500, 700, 1000, 1400, 2000, 2800, 4000: f / (previous f) x up/down
//   12    bell        5600   5600/2400 x up/down
//   13    high shelf  6400   0.707
//
// with up = 1 + 20 (q - 0.5), down = 1 when q > 0.5, else up = 1, down = 1 + 20 (0.5 - q): q = 1
// multiplies the neutral Q by 11, q = 0 divides it by 11. A band whose gain is 0 dB is off and
// costs nothing; with every band at 0 dB the bank passes the bus bit for bit.
//
// Design (analog prototype, then bilinear transform with the corner prewarped, so the band's
// frequency lands exactly where it is named), with w = 2 rate tan(pi f / rate) and g = 10^(G/20):
//
//   bell       (s^2 + g (w/Q) s + w^2) / (s^2 + (w/Q) s + w^2)           g >= 1
//              (s^2 + (w/Q) s + w^2) / (s^2 + (w/g)/Q s + w^2)           g < 1 (the mirror of 1/g)
//   low shelf  (s^2 + sqrt(g) (w/Q) s + g w^2) / (s^2 + (w/Q) s + w^2)   DC gain g
//   high shelf (g s^2 + sqrt(g) (w/Q) s + w^2) / (s^2 + (w/Q) s + w^2)   top gain g
//
// (for g < 1 a shelf is designed for 1/g and inverted). A new design does not jump: each band's
// five coefficients glide toward it with a 1.7389 ms time constant, per sample while any of them
// is more than 1e-5 away. The input of every section is dithered by about 1e-30 to keep its
// double-precision recursion out of denormal numbers.
//
// A rate change redesigns every band for the new rate (the coefficients glide there as after a
// command), so the bank then sounds as if it had been set up at the new rate.
//
// Threads: engine thread; no allocation at all.
#pragma once

#include <cstdint>

// The engine's record for both banks, filled before each band command.
struct ParamResonnateur {
    int64_t Index = 0;      // band 0..13 (held within)
    float QualBande = 0.0f; // quality control 0..1, 0.5 neutral (bands 1 to 12)
    float GainBande = 0.0f; // band gain in dB; 0 switches the band off
};

class CResonnateur {
public:
    // Sub-command of Parametrage: gain and quality of band Index.
    static constexpr int64_t kCodeBande = 3;

    static constexpr int64_t kNbrBandes = 14;
    static constexpr float kTempsGlisse = 0.0017389f; // s, coefficient glide time constant

    // Every member zero but the dither state (1).
    CResonnateur() = default;

    // Sets the rate (Hz) and puts every band off, at rest, with identity coefficients; the first
    // command to a band glides from there. Answers 0.
    int64_t Init(int64_t freqEch);

    // Nothing to release.
    void Fin() {}
    void ReStart() {}

    // New rate in Hz: glide factor, and every band redesigned for it.
    void ChgtFreq(float freqEch);

    // kCodeBande designs band Index (held within 0..13) for GainBande and QualBande and switches
    // it on when the gain is not 0; other codes do nothing. Answers 0.
    int64_t Parametrage(const ParamResonnateur& param, int64_t sousCommande);

    // Filters the n samples of `buffer` in place through the bands that are on, band 0 first.
    // Does nothing for a null buffer.
    void Traitement(float* buffer, int64_t n);

private:
    enum { kB0, kB1, kB2, kA1, kA2, kNbrCoefs };

    // Design of one band (see the header comment): the five coefficients, normalised by A0.
    void CalculCoefficient();
    void PasseBande(double w, float g);
    void FiltrePlateau(double w, float g);
    void Identite();
    float TransformationFrequence(float f, float freqEch) const;
    void TransformationBilineaire(bool echange);
    void ConcoitBande(int64_t b);
    void Filtrage(int64_t b);

    float FreqEch = 0.0f;
    float CoefGlisse = 0.0f; // k = 1 - exp(-1 / (0.0017389 rate))
    float* Buffer = nullptr;
    int64_t TailleBuffer = 0;

    // Per band.
    double X1[kNbrBandes] = {};
    double X2[kNbrBandes] = {};
    double Y1[kNbrBandes] = {};
    double Y2[kNbrBandes] = {};
    double Courants[kNbrBandes][kNbrCoefs] = {};
    double Cibles[kNbrBandes][kNbrCoefs] = {};
    int64_t Actif[kNbrBandes] = {};
    float Gains[kNbrBandes] = {};    // dB, as last commanded
    float Qualites[kNbrBandes] = {}; // q, as last commanded

    uint32_t Alea = 1; // dither generator state

    // Design area: analog numerator N2 s^2 + N1 s + N0 and denominator D2 s^2 + D1 s + D0,
    // replaced by B0, B1, B2 and A0, A1, A2 by the transform.
    double N2 = 0.0, N1 = 0.0, N0 = 0.0;
    double D2 = 0.0, D1 = 0.0, D0 = 0.0;
    float FrequenceConception = 0.0f;
    float QConception = 0.0f;
    float GainConception = 0.0f;
    int64_t TypeConception = 0;
};
