// CWaveShape: linear response (impulse, DC gain), saturation, table edges, aliasing against a
// plain per-sample arctangent, channel state and allocation failure.
#include "engine/CWaveShape.h"
#include "engine/ReglagesEssai.h"

#include "Banc.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<float> Traite(CWaveShape& w, std::vector<float> x, int64_t canal = 0) {
    for (size_t i = 0; i < x.size(); i += kNbrEchSynthese)
        w.Traitement(x.data() + i, std::min<int64_t>(kNbrEchSynthese, static_cast<int64_t>(x.size() - i)),
                     canal);
    return x;
}

struct Shaper : CWaveShape {
    Shaper() { EXPECT_EQ(Init(44100), 0); }
};

TEST(CWaveShape, SmallImpulseGivesSymmetricResponseAroundThirtyTwoAndAHalf) {
    Shaper w;
    // Small enough for the curve's slope to be 1 (atan(u) = u within 2e-4), large against the
    // resolution of the table position (1/1024 of an entry, 1.2e-6 in x).
    constexpr float kA = 0.02f;
    std::vector<float> x(200, 0.0f);
    x[0] = kA;
    const std::vector<float> y = Traite(w, x);
    EXPECT_NEAR(y[32] / kA, 0.6193, 1e-3);
    EXPECT_NEAR(y[33] / kA, 0.6193, 1e-3);
    const auto pic =
        std::max_element(y.begin(), y.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_TRUE(pic - y.begin() == 32 || pic - y.begin() == 33);
    double somme = 0.0;
    for (int64_t k = 0; k < 66; ++k)
        somme += y[k];
    for (int64_t k = 0; k <= 32; ++k)
        EXPECT_NEAR(y[33 + k], y[32 - k], 1e-4f * kA) << k;
    for (size_t k = 66; k < y.size(); ++k)
        EXPECT_EQ(y[k], 0.0f) << k;                 // finite response: 66 samples
    EXPECT_NEAR(somme / kA, 1.0071 * 1.0063, 1e-3); // DC gain of the cascade
}

TEST(CWaveShape, ConstantInputsSettleAtDcGainOrSaturation) {
    Shaper w;
    // Small: 1.0135 v (interpolator 1.0071, decimator 1.0063). Overdriven: the table's ends
    // through the decimator, +-1.4711 x 1.0063.
    const struct {
        float v, attendu, tolerance;
    } cas[] = {{0.01f, 0.010135f, 2e-6f},
               {-0.01f, -0.010135f, 2e-6f},
               {100.0f, 1.4804f, 2e-4f},
               {-100.0f, -1.4804f, 2e-4f}};
    int64_t canal = 0;
    for (const auto& c : cas) {
        const std::vector<float> y = Traite(w, std::vector<float>(440, c.v), canal++);
        EXPECT_NEAR(y.back(), c.attendu, c.tolerance) << c.v;
    }
}

TEST(CWaveShape, CurveStaysInsideItsTableAtTheEdgesAndOnNaN) {
    Shaper w;
    const float haut = static_cast<float>(std::atan(8191.0 * 20.0 / 16384.0)); // entry 16383
    const float bas = static_cast<float>(std::atan(-10.0));                    // entry 0
    // Just below 10 the position lies in the last cell (or rounds to 16384): read the top entry.
    for (float x : {std::nextafter(10.0f, 0.0f), 9.9999f, 9.9995f, 10.0f, 1e30f,
                    std::numeric_limits<float>::infinity()})
        EXPECT_EQ(w.Forme(x), haut) << x;
    for (float x : {-10.0f - 1e-5f, -1e30f, -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(w.Forme(x), bas) << x;
    EXPECT_NEAR(w.Forme(-10.0f), bas, 1e-6f);
    EXPECT_EQ(w.Forme(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Monotonic up to the top.
    EXPECT_LE(w.Forme(9.998f), w.Forme(9.9995f));
    EXPECT_NEAR(w.Forme(0.5f), std::atan(0.5f), 1e-6f);

    // A NaN sample is forgotten: every output is finite, and silence follows it out.
    std::vector<float> x(200, 0.0f);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> y = Traite(w, x);
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_EQ(y.back(), 0.0f);
}

// Driving a 3 kHz sine hard makes odd harmonics up to far above Nyquist. A per-sample curve
// folds them back (the 9th, 27 kHz, lands at 17.1 kHz; the 11th, 33 kHz, at 11.1 kHz); the
// oversampled shaper removes most of them before decimating.
TEST(CWaveShape, OversamplingAttenuatesFoldedHarmonics) {
    constexpr double kFs = 44100.0;
    Shaper w;
    std::vector<float> x = fluxtest::sine(3000.0, kFs, 16384 + 2048, 4.0);
    std::vector<float> direct(x.size());
    std::transform(x.begin(), x.end(), direct.begin(), [](float v) { return std::atan(v); });
    const std::vector<float> y = Traite(w, x);
    const std::vector<float> fy(y.begin() + 2048, y.end());
    const std::vector<float> fd(direct.begin() + 2048, direct.end());
    const fluxtest::Spectrum sy = fluxtest::spectrum(fy, kFs);
    const fluxtest::Spectrum sd = fluxtest::spectrum(fd, kFs);
    for (double repli : {17100.0, 11100.0}) {
        // Relative to each signal's own fundamental (the baseline of the same run).
        const double ry = sy.amplitudeNear(repli, 50.0) / sy.amplitudeNear(3000.0, 50.0);
        const double rd = sd.amplitudeNear(repli, 50.0) / sd.amplitudeNear(3000.0, 50.0);
        EXPECT_LT(fluxtest::toDb(ry), fluxtest::toDb(rd) - 30.0) << repli << " Hz";
    }
}

TEST(CWaveShape, ChannelsKeepTheirOwnStateAndReInitClearsIt) {
    Shaper w;
    std::vector<float> fort(88, 3.0f);
    Traite(w, fort, 5);
    // Channel 4 is untouched: silence in, silence out.
    const std::vector<float> silence(88, 0.0f);
    EXPECT_EQ(Traite(w, silence, 4), silence);
    // Channel 5 carries a tail until it is cleared.
    EXPECT_NE(Traite(w, silence, 5)[0], 0.0f);
    Traite(w, fort, 5);
    w.ReInit(5);
    EXPECT_EQ(Traite(w, silence, 5), silence);
    // Out of range: left unchanged.
    for (int64_t canal : {-1, 32})
        EXPECT_EQ(Traite(w, fort, canal), fort);
}

TEST(CWaveShape, FailedInitAnswersOneAndLeavesBlocksUnchanged) {
    // The rings are the shaper's only allocation (the shared table is static).
    GardeEssai garde;
    sEssai.RefuseAllocation = banc::Refuse;
    for (int64_t n : {0}) {
        CWaveShape w;
        banc::Refus = n;
        EXPECT_EQ(w.Init(44100), 1) << n;
        const std::vector<float> x = fluxtest::sine(1000.0, 44100.0, 88, 5.0);
        EXPECT_EQ(Traite(w, x), x);
        w.ReInit(0);
        banc::Refus = -1;
        EXPECT_EQ(w.Init(44100), 0);
        EXPECT_NE(Traite(w, x), x);
    }
}

} // namespace
