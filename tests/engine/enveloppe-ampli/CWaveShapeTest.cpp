// CWaveShape: linear response (impulse, DC gain), saturation, table edges, aliasing against a
// plain per-sample arctangent, channel state and allocation failure; the folded form against the
// plain sums at every instruction set.
#include "engine/CWaveShape.h"
#include "../NiveauxEssai.h"
#include "engine/ReglagesEssai.h"

#include "Banc.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<float> Traite(CWaveShape& w, std::vector<float> x, int64_t canal = 0) {
    for (size_t i = 0; i < x.size(); i += kNbrEchSynthese) {
        w.Traitement(x.data() + i, std::min<int64_t>(kNbrEchSynthese, static_cast<int64_t>(x.size() - i)),
                     canal);
    }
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
    for (int64_t k = 0; k < 66; ++k) {
        somme += y[k];
    }
    for (int64_t k = 0; k <= 32; ++k) {
        EXPECT_NEAR(y[33 + k], y[32 - k], 1e-4f * kA) << k;
    }
    for (size_t k = 66; k < y.size(); ++k) {
        EXPECT_EQ(y[k], 0.0f) << k; // finite response: 66 samples
    }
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
                    std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(w.Forme(x), haut) << x;
    }
    for (float x : {-10.0f - 1e-5f, -1e30f, -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(w.Forme(x), bas) << x;
    }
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
    for (int64_t canal : {-1, 32}) {
        EXPECT_EQ(Traite(w, fort, canal), fort);
    }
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

// ---- The folded form against the plain sums ----

// Blocks of `taille` samples of x through one channel, in the plain form or the folded one.
std::vector<float> TraiteForme(const std::vector<float>& x, bool repliee, int64_t taille) {
    GardeEssai garde;
    sEssai.WaveShapeNonReplie = !repliee;
    Shaper w;
    std::vector<float> y = x;
    for (size_t i = 0; i < y.size(); i += static_cast<size_t>(taille)) {
        w.Traitement(y.data() + i, std::min<int64_t>(taille, static_cast<int64_t>(y.size() - i)), 7);
    }
    return y;
}

class WaveShapeReplie : public niveaux::ParNiveau {};

// Every output sample within 1e-6 of full scale of the plain sums: white noise over the table's
// range and beyond, a driven chord, a quiet sine, lone impulses and a chord with infinities and a
// NaN, in blocks of the engine's size and of odd sizes (one sample, a part of a pass, more than
// one pass).
TEST_P(WaveShapeReplie, StaysWithinAMillionthOfThePlainSums) {
    std::mt19937 alea(1234);
    std::uniform_real_distribution<float> uniforme(-12.0f, 12.0f);
    std::vector<float> bruit(6000);
    for (float& v : bruit) {
        v = uniforme(alea);
    }
    std::vector<float> accord = fluxtest::sine(220.0, 44100.0, 6000, 2.5);
    const std::vector<float> tierce = fluxtest::sine(277.2, 44100.0, 6000, 1.5);
    const std::vector<float> aigu = fluxtest::sine(5000.0, 44100.0, 6000, 0.8);
    for (size_t i = 0; i < accord.size(); ++i) {
        accord[i] += tierce[i] + aigu[i];
    }
    std::vector<float> impulsions(6000, 0.0f);
    for (size_t i = 100; i < impulsions.size(); i += 997) {
        impulsions[i] = i % 2 == 0 ? 9.0f : -0.3f;
    }
    // Infinities of both signs and a NaN (the plain form's blocks), between finite blocks.
    std::vector<float> infinis = accord;
    infinis[1000] = std::numeric_limits<float>::infinity();
    infinis[1003] = -std::numeric_limits<float>::infinity();
    infinis[3000] = std::numeric_limits<float>::infinity();
    infinis[4500] = std::nanf("");
    const std::vector<std::pair<const char*, std::vector<float>>> signaux = {
        {"noise", bruit},
        {"chord", accord},
        {"quiet sine", fluxtest::sine(1000.0, 44100.0, 6000, 0.01)},
        {"impulses", impulsions},
        {"infinities", infinis}};
    for (const auto& [nom, x] : signaux) {
        for (int64_t taille :
             {kNbrEchSynthese, int64_t{1}, int64_t{5}, int64_t{13}, int64_t{64}, int64_t{100}}) {
            SCOPED_TRACE(testing::Message() << nom << ", blocks of " << taille);
            const std::vector<float> plain = TraiteForme(x, false, taille);
            const std::vector<float> repliee = TraiteForme(x, true, taille);
            double ecart = 0.0;
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_TRUE(std::isfinite(plain[i]) && std::isfinite(repliee[i])) << i;
                ecart = std::max(ecart, std::fabs(static_cast<double>(repliee[i]) - plain[i]));
            }
            EXPECT_LE(ecart, 1e-6);
        }
    }
}

// The folded form keeps the alias floor and the harmonics of the plain sums: a driven 3 kHz sine,
// its folded harmonics (17.1 and 11.1 kHz) and its own odd harmonics (9 and 15 kHz), each within
// 0.1 dB of the plain form's (relative to the fundamental) or lower.
TEST_P(WaveShapeReplie, KeepsTheAliasFloorAndHarmonicLevels) {
    constexpr double kFs = 44100.0;
    const std::vector<float> x = fluxtest::sine(3000.0, kFs, 16384 + 2048, 4.0);
    const auto niveaux = [&](bool repliee) {
        const std::vector<float> y = TraiteForme(x, repliee, kNbrEchSynthese);
        const fluxtest::Spectrum s = fluxtest::spectrum(std::vector<float>(y.begin() + 2048, y.end()), kFs);
        std::vector<double> db;
        for (double f : {17100.0, 11100.0, 9000.0, 15000.0}) {
            db.push_back(fluxtest::toDb(s.amplitudeNear(f, 50.0) / s.amplitudeNear(3000.0, 50.0)));
        }
        return db;
    };
    const std::vector<double> plain = niveaux(false);
    const std::vector<double> repliee = niveaux(true);
    for (size_t k = 0; k < plain.size(); ++k) {
        EXPECT_LE(repliee[k], plain[k] + 0.1) << k;
    }
}

NIVEAUX_INSTANCIE(WaveShapeReplie);

} // namespace
