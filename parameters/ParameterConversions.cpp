#include "parameters/ParameterConversions.h"

#include "parameters/Troncature.h"

#include <array>
#include <cmath>
#include <cstddef>

// Most conversions are piecewise linear: a few knots (value, unit) joined by straight segments
// that spread out the lower part of a knob's travel. A segment row applies to v below its bound;
// the last row takes every other v, not-a-number included. The coefficients are the
// single-precision lines through the knots and are used as they stand, never recomputed.

namespace {

struct Segment {
    float borne; // the row applies when v < borne (unused in the last row)
    float a, b;  // result = a * v + b
};

template <std::size_t N> float Lineaire(const std::array<Segment, N>& lignes, float v) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (v < lignes[i].borne) {
            return lignes[i].a * v + lignes[i].b;
        }
    }
    return lignes[N - 1].a * v + lignes[N - 1].b;
}

// Inverts a conversion segment by segment; the segment is chosen by the unit value u against
// the unit bounds (the knots between the segments).
template <std::size_t N>
float Inverse(const std::array<Segment, N>& lignes, const std::array<float, N - 1>& bornesUnite, float u) {
    std::size_t i = 0;
    while (i + 1 < N && !(u < bornesUnite[i])) {
        ++i;
    }
    return (u - lignes[i].b) / lignes[i].a;
}

// Symmetric conversions fold the value about 0.5: d = v - 0.5 above, 0.5 - v at or below.
bool CoteHaut(float v) {
    return v > 0.5f;
}
float Distance(float v) {
    return CoteHaut(v) ? v - 0.5f : 0.5f - v;
}

constexpr std::array<Segment, 4> kRelease = {{
    {0.05f, 560.0f, 2.0f},
    {0.2f, 1799.9999f, -59.999992f},
    {0.7f, 9400.0f, -1580.0f},
    {0.0f, 216666.66f, -146666.66f},
}};
constexpr std::array<Segment, 4> kSuiveur = {{
    {0.1f, 80.0f, 2.0f},
    {0.2f, 200.0f, -10.0f},
    {0.7f, 40.0f, 22.0f},
    {0.0f, 833.3333f, -533.3333f},
}};
constexpr std::array<Segment, 4> kDelai = {{
    {0.1f, 1000.0f, 0.0f},
    {0.2f, 4000.0f, -300.0f},
    {0.7f, 1000.0f, 300.0f},
    {0.0f, 6666.6665f, -3666.6665f},
}};
// The first two rows are the same line.
constexpr std::array<Segment, 4> kDelaiSte = {{
    {0.1f, 1000.0f, 0.0f},
    {0.5f, 1000.0f, 0.0f},
    {0.8f, 5000.0f, -2000.0f},
    {0.0f, 15000.001f, -10000.001f},
}};
// The last two rows are the same line through 20 ms at 0.8 and 30 ms at 1.
constexpr std::array<Segment, 4> kDelaiChor = {{
    {0.3f, 3.3333333f, 0.0f},
    {0.5f, 20.000002f, -5.000001f},
    {0.8f, 49.999996f, -19.999998f},
    {0.0f, 50.000004f, -20.000004f},
}};
constexpr std::array<Segment, 4> kFreq = {{
    {0.05f, 400.0f, 20.0f},
    {0.2f, 1066.6666f, -13.333332f},
    {0.3f, 7999.9995f, -1399.9999f},
    {0.0f, 30064.287f, -8019.286f},
}};
constexpr std::array<float, 3> kBornesFreq = {40.0f, 200.0f, 1000.0f};
constexpr std::array<Segment, 4> kFreqRing = {{
    {0.05f, 99.799995f, 0.01f},
    {0.2f, 300.0f, -10.0f},
    {0.3f, 4499.9995f, -849.99994f},
    {0.0f, 6428.572f, -1428.5717f},
}};
constexpr std::array<Segment, 4> kLowFreq = {{
    {0.1f, 0.1875f, 0.00625f},
    {0.2f, 0.75f, -0.050000004f},
    {0.3f, 8.999999f, -1.6999998f},
    {0.0f, 27.142859f, -7.1428576f},
}};
constexpr std::array<Segment, 4> kLowFreqChor = {{
    {0.01f, 9.99999f, 1e-7f},
    {0.1f, 1.111111f, 0.08888889f},
    {0.3f, 23.999998f, -2.1999998f},
    {0.0f, 14.285714f, 0.7142854f},
}};
constexpr std::array<Segment, 4> kResonnance = {{
    {0.1f, 40.0f, 0.0f},
    {0.5f, 35.0f, 0.5f},
    {0.8f, 5.999997f, 15.000002f},
    {0.0f, 1.0000039f, 18.999996f},
}};
constexpr std::array<float, 3> kBornesResonnance = {4.0f, 18.0f, 19.8f};
constexpr std::array<Segment, 4> kWidth = {{
    {0.1f, 0.099999994f, 0.0f},
    {0.5f, 0.59999996f, -0.049999997f},
    {0.9f, 0.6000001f, -0.05000004f},
    {0.0f, 0.09999988f, 0.40000013f},
}};
constexpr std::array<Segment, 4> kdBGain = {{
    {0.2f, 200.0f, -60.0f},
    {0.5f, 66.666664f, -33.333332f},
    {0.8f, 20.0f, -10.0f},
    {0.0f, 90.00001f, -66.00001f},
}};
constexpr std::array<float, 3> kBornesdBGain = {-20.0f, 0.0f, 6.0f};
constexpr std::array<Segment, 3> kdBVol = {{
    {0.05f, 400.0f, -100.0f},
    {0.5f, 151.11111f, -87.55556f},
    {0.0f, 48.0f, -36.0f},
}};

// Symmetric conversions: rows on d = |v - 0.5|.
constexpr std::array<Segment, 4> kFineTune = {{
    {0.1f, 0.0050000004f, 0.0f},
    {0.2f, 0.024999999f, -0.0019999999f},
    {0.3f, 0.16999997f, -0.030999994f},
    {0.0f, 0.19731548f, -0.039194647f},
}};
constexpr std::array<Segment, 4> kFineTuneLfo = {{
    {0.1f, 5.0f, 1.0f},
    {0.2f, 25.0f, -1.0f},
    {0.3f, 119.99999f, -19.999998f},
    {0.0f, 80.00001f, -8.000004f},
}};
constexpr std::array<Segment, 4> kNiveau = {{
    {0.05f, 0.0019999999f, 0.0f},
    {0.3f, 0.9996f, -0.049879998f},
    {0.45f, 2.333334f, -0.45000023f},
    {0.0f, 7.9999976f, -2.999999f},
}};
constexpr double kZoneMorteNiveau = 9e-5; // |amount| below this is exactly 0

// Key-follow detents: within 0.05 (strict, double precision) of a position, the slope is fixed.
struct Cran {
    double position;
    float pente;
};
constexpr std::array<Cran, 5> kCransPente = {
    {{0.125, 0.5f}, {0.25, 1.0f}, {0.5, 2.0f}, {0.75, 3.0f}, {1.0, 4.0f}}};
constexpr double kLargeurCran = 0.05;

// Tempo ratio codes by sixteenths of the value; -1 and 0 do not occur.
constexpr std::array<float, 16> kCodesSync = {-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9};

} // namespace

float ParameterConversions::ParamToMilliSec(float v) {
    return static_cast<float>(std::pow(14.0, 4.0 * static_cast<double>(v))) - 1.0f;
}

float ParameterConversions::ParamToMilliSecRelease(float v) {
    return Lineaire(kRelease, v);
}
float ParameterConversions::ParamToMilliSecSuiveur(float v) {
    return Lineaire(kSuiveur, v);
}
float ParameterConversions::ParamToMilliSecDelai(float v) {
    return Lineaire(kDelai, v);
}
float ParameterConversions::ParamToMilliSecDelaiSte(float v) {
    return Lineaire(kDelaiSte, v);
}
float ParameterConversions::ParamToMilliSecDelaiChor(float v) {
    return Lineaire(kDelaiChor, v);
}
float ParameterConversions::ParamToFreq(float v) {
    return Lineaire(kFreq, v);
}
float ParameterConversions::FreqToParam(float hertz) {
    return Inverse(kFreq, kBornesFreq, hertz);
}
float ParameterConversions::ParamToFreqRing(float v) {
    return Lineaire(kFreqRing, v);
}
float ParameterConversions::ParamToLowFreq(float v) {
    return Lineaire(kLowFreq, v);
}
float ParameterConversions::ParamToLowFreqChor(float v) {
    return Lineaire(kLowFreqChor, v);
}
float ParameterConversions::ParamToResonnance(float v) {
    return Lineaire(kResonnance, v);
}

float ParameterConversions::ResonnanceToParam(float resonance) {
    return Inverse(kResonnance, kBornesResonnance, resonance);
}

float ParameterConversions::ParamToWidth(float v) {
    return Lineaire(kWidth, v);
}
float ParameterConversions::ParamTodBGain(float v) {
    return Lineaire(kdBGain, v);
}
float ParameterConversions::dBGainToParam(float decibels) {
    return Inverse(kdBGain, kBornesdBGain, decibels);
}
float ParameterConversions::ParamTodBVol(float v) {
    return Lineaire(kdBVol, v);
}

float ParameterConversions::ParamToFineTune(float v) {
    const float h = Lineaire(kFineTune, Distance(v));
    return CoteHaut(v) ? 1.0f + h : 1.0f - h;
}

float ParameterConversions::ParamToFineTuneLfo(float v) {
    const float h = Lineaire(kFineTuneLfo, Distance(v));
    return CoteHaut(v) ? h : 1.0f / h;
}

float ParameterConversions::ParamToNiveau(float v) {
    const float h = Lineaire(kNiveau, Distance(v));
    const float niveau = CoteHaut(v) ? h : -h;
    const double large = niveau;
    return (large < kZoneMorteNiveau && large > -kZoneMorteNiveau) ? 0.0f : niveau;
}

long ParameterConversions::ParamToNote(float v) {
    return TronqueEntier(127.0f * v + 0.5f);
}

float ParameterConversions::ParamToPenteFreq(float v) {
    const double large = v;
    for (const Cran& cran : kCransPente) {
        if (std::fabs(large - cran.position) < kLargeurCran) {
            return cran.pente;
        }
    }
    return 4.0f * v;
}

float ParameterConversions::ParamToSyncLfo(float v) {
    for (std::size_t i = 0; i + 1 < kCodesSync.size(); ++i) {
        if (v < static_cast<float>(i + 1) / 16.0f) {
            return kCodesSync[i];
        }
    }
    return kCodesSync.back();
}

float ParameterConversions::ParamToFreqbod(float v, long range) {
    // Ranges 2..5: a signed shift of +-5, +-50, +-500 or +-5000 Hz around the middle.
    static constexpr std::array<double, 4> kEchelles = {10.0, 100.0, 1000.0, 10000.0};
    if (range == 1) {
        return 2.0f * std::pow(2.0f, 9.0f * v);
    }
    if (range >= 2 && range <= 5) {
        return static_cast<float>((static_cast<double>(v) - 0.5) *
                                  kEchelles[static_cast<std::size_t>(range - 2)]);
    }
    return v;
}
