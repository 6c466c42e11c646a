// Conversions of stored values into engine units: knots, row boundaries, the symmetric
// conversions, the quantised ones, and the inverses as round trips.

#include "parameters/ParameterConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using C = ParameterConversions;

// One knot: a conversion, an input and the expected output, named for the failure message.
struct Noeud {
    const char* nom;
    float (*conversion)(float);
    float v;
    float attendu;
};

// Knots of each conversion; a value at a row bound takes the next row, which meets the same knot.
const Noeud kKnots[] = {
    {"MilliSec", C::ParamToMilliSec, 0.0f, 0.0f},
    {"MilliSec", C::ParamToMilliSec, 0.25f, 13.0f},
    {"MilliSec", C::ParamToMilliSec, 0.5f, 195.0f},
    {"MilliSec", C::ParamToMilliSec, 0.75f, 2743.0f},
    {"MilliSec", C::ParamToMilliSec, 1.0f, 38415.0f},
    {"Release", C::ParamToMilliSecRelease, 0.0f, 2.0f},
    {"Release", C::ParamToMilliSecRelease, 0.05f, 30.0f},
    {"Release", C::ParamToMilliSecRelease, 0.2f, 300.0f},
    {"Release", C::ParamToMilliSecRelease, 0.7f, 5000.0f},
    {"Release", C::ParamToMilliSecRelease, 1.0f, 70000.0f},
    {"Suiveur", C::ParamToMilliSecSuiveur, 0.0f, 2.0f},
    {"Suiveur", C::ParamToMilliSecSuiveur, 0.1f, 10.0f},
    {"Suiveur", C::ParamToMilliSecSuiveur, 0.2f, 30.0f},
    {"Suiveur", C::ParamToMilliSecSuiveur, 0.7f, 50.0f},
    {"Suiveur", C::ParamToMilliSecSuiveur, 1.0f, 300.0f},
    {"Delai", C::ParamToMilliSecDelai, 0.0f, 0.0f},
    {"Delai", C::ParamToMilliSecDelai, 0.1f, 100.0f},
    {"Delai", C::ParamToMilliSecDelai, 0.2f, 500.0f},
    {"Delai", C::ParamToMilliSecDelai, 0.7f, 1000.0f},
    {"Delai", C::ParamToMilliSecDelai, 1.0f, 3000.0f},
    {"DelaiSte", C::ParamToMilliSecDelaiSte, 0.0f, 0.0f},
    {"DelaiSte", C::ParamToMilliSecDelaiSte, 0.1f, 100.0f},
    {"DelaiSte", C::ParamToMilliSecDelaiSte, 0.5f, 500.0f},
    {"DelaiSte", C::ParamToMilliSecDelaiSte, 0.8f, 2000.0f},
    {"DelaiSte", C::ParamToMilliSecDelaiSte, 1.0f, 5000.0f},
    {"DelaiChor", C::ParamToMilliSecDelaiChor, 0.0f, 0.0f},
    {"DelaiChor", C::ParamToMilliSecDelaiChor, 0.3f, 1.0f},
    {"DelaiChor", C::ParamToMilliSecDelaiChor, 0.5f, 5.0f},
    {"DelaiChor", C::ParamToMilliSecDelaiChor, 0.8f, 20.0f},
    {"DelaiChor", C::ParamToMilliSecDelaiChor, 1.0f, 30.0f},
    {"Freq", C::ParamToFreq, 0.0f, 20.0f},
    {"Freq", C::ParamToFreq, 0.05f, 40.0f},
    {"Freq", C::ParamToFreq, 0.2f, 200.0f},
    {"Freq", C::ParamToFreq, 0.3f, 1000.0f},
    {"Freq", C::ParamToFreq, 1.0f, 22045.0f},
    {"FreqRing", C::ParamToFreqRing, 0.0f, 0.01f},
    {"FreqRing", C::ParamToFreqRing, 0.05f, 5.0f},
    {"FreqRing", C::ParamToFreqRing, 0.2f, 50.0f},
    {"FreqRing", C::ParamToFreqRing, 0.3f, 500.0f},
    {"FreqRing", C::ParamToFreqRing, 1.0f, 5000.0f},
    {"LowFreq", C::ParamToLowFreq, 0.0f, 0.00625f},
    {"LowFreq", C::ParamToLowFreq, 0.1f, 0.025f},
    {"LowFreq", C::ParamToLowFreq, 0.2f, 0.1f},
    {"LowFreq", C::ParamToLowFreq, 0.3f, 1.0f},
    {"LowFreq", C::ParamToLowFreq, 1.0f, 20.0f},
    {"LowFreqChor", C::ParamToLowFreqChor, 0.0f, 1e-7f},
    {"LowFreqChor", C::ParamToLowFreqChor, 0.01f, 0.1f},
    {"LowFreqChor", C::ParamToLowFreqChor, 0.1f, 0.2f},
    {"LowFreqChor", C::ParamToLowFreqChor, 0.3f, 5.0f},
    {"LowFreqChor", C::ParamToLowFreqChor, 1.0f, 15.0f},
    {"Resonnance", C::ParamToResonnance, 0.0f, 0.0f},
    {"Resonnance", C::ParamToResonnance, 0.1f, 4.0f},
    {"Resonnance", C::ParamToResonnance, 0.5f, 18.0f},
    {"Resonnance", C::ParamToResonnance, 0.8f, 19.8f},
    {"Resonnance", C::ParamToResonnance, 1.0f, 20.0f},
    {"Width", C::ParamToWidth, 0.0f, 0.0f},
    {"Width", C::ParamToWidth, 0.1f, 0.01f},
    {"Width", C::ParamToWidth, 0.5f, 0.25f},
    {"Width", C::ParamToWidth, 0.9f, 0.49f},
    {"Width", C::ParamToWidth, 1.0f, 0.5f},
    {"dBGain", C::ParamTodBGain, 0.0f, -60.0f},
    {"dBGain", C::ParamTodBGain, 0.2f, -20.0f},
    {"dBGain", C::ParamTodBGain, 0.5f, 0.0f},
    {"dBGain", C::ParamTodBGain, 0.8f, 6.0f},
    {"dBGain", C::ParamTodBGain, 1.0f, 24.0f},
    {"dBVol", C::ParamTodBVol, 0.0f, -100.0f},
    {"dBVol", C::ParamTodBVol, 0.05f, -80.0f},
    {"dBVol", C::ParamTodBVol, 0.5f, -12.0f},
    {"dBVol", C::ParamTodBVol, 1.0f, 12.0f},
    {"FineTune", C::ParamToFineTune, 0.5f, 1.0f},
    {"FineTune", C::ParamToFineTune, 0.6f, 1.0005f},
    {"FineTune", C::ParamToFineTune, 0.7f, 1.003f},
    {"FineTune", C::ParamToFineTune, 0.8f, 1.02f},
    {"FineTune", C::ParamToFineTune, 1.0f, 1.0594631f},
    {"FineTune", C::ParamToFineTune, 0.2f, 0.98f},
    {"FineTune", C::ParamToFineTune, 0.0f, 0.9405369f},
    {"FineTuneLfo", C::ParamToFineTuneLfo, 0.5f, 1.0f},
    {"FineTuneLfo", C::ParamToFineTuneLfo, 0.6f, 1.5f},
    {"FineTuneLfo", C::ParamToFineTuneLfo, 0.7f, 4.0f},
    {"FineTuneLfo", C::ParamToFineTuneLfo, 0.8f, 16.0f},
    {"FineTuneLfo", C::ParamToFineTuneLfo, 1.0f, 32.0f},
    {"FineTuneLfo", C::ParamToFineTuneLfo, 0.3f, 0.25f},
    {"FineTuneLfo", C::ParamToFineTuneLfo, 0.0f, 1.0f / 32.0f},
    {"Niveau", C::ParamToNiveau, 0.5f, 0.0f},
    {"Niveau", C::ParamToNiveau, 0.52f, 0.0f},
    {"Niveau", C::ParamToNiveau, 0.46f, 0.0f},
    {"Niveau", C::ParamToNiveau, 0.8f, 0.25f},
    {"Niveau", C::ParamToNiveau, 0.95f, 0.6f},
    {"Niveau", C::ParamToNiveau, 1.0f, 1.0f},
    {"Niveau", C::ParamToNiveau, 0.2f, -0.25f},
    {"Niveau", C::ParamToNiveau, 0.0f, -1.0f},
    {"PenteFreq", C::ParamToPenteFreq, 0.17f, 0.5f},
    {"PenteFreq", C::ParamToPenteFreq, 0.18f, 0.72f},
    {"PenteFreq", C::ParamToPenteFreq, 0.25f, 1.0f},
    {"PenteFreq", C::ParamToPenteFreq, 0.46f, 2.0f},
    {"PenteFreq", C::ParamToPenteFreq, 0.6f, 2.4f},
    {"PenteFreq", C::ParamToPenteFreq, 0.79f, 3.0f},
    {"PenteFreq", C::ParamToPenteFreq, 1.04f, 4.0f},
    {"PenteFreq", C::ParamToPenteFreq, 0.05f, 0.2f},
    // nothing is clamped: the end rows go on in a straight line
    {"Freq", C::ParamToFreq, -0.1f, -20.0f},
    {"dBVol", C::ParamTodBVol, 1.5f, 36.0f},
    {"Release", C::ParamToMilliSecRelease, -1.0f, -558.0f},
};

} // namespace

// The tolerance is relative above 1: 38415 allows about 0.077, while 0.00625 allows 2e-6. The last
// three knots extend the end rows in a straight line. Freq's first row through (0, 20) and (0.05,
// 40) rises 400 per unit, giving −20 at −0.1. dBVol through (0.5, −12) and (1, 12) gives 36 at
// 1.5, and Release through (0, 2) and (0.05, 30) gives −558 at −1.
TEST(ParameterConversions, KnotsAndRowBoundaries) {
    for (const Noeud& c : kKnots) {
        const float r = c.conversion(c.v);
        EXPECT_NEAR(r, c.attendu, 2e-6f * std::max(1.0f, std::fabs(c.attendu))) << c.nom << "(" << c.v << ")";
    }
}

TEST(ParameterConversions, ExactValuesWhereTheRowsAreExact) {
    // Exact equality is used where the row yields the value with no rounding: the unit point of
    // both fine tunes, the flat zero of Niveau from 0.46 to 0.52, and 0 dB of the gain.
    EXPECT_EQ(C::ParamToFineTune(0.5f), 1.0f);
    EXPECT_EQ(C::ParamToFineTuneLfo(0.5f), 1.0f);
    EXPECT_EQ(C::ParamToNiveau(0.5f), 0.0f);
    EXPECT_EQ(C::ParamToNiveau(0.46f), 0.0f);
    // The check that follows rebuilds the second release row in float: 1799.9999 × 0.05 −
    // 59.999992 is about 30.000003, the knot of 30.
    EXPECT_EQ(C::ParamTodBGain(0.5f), 0.0f);
    // 0.05 is the bound of the first release row: it takes the second.
    EXPECT_EQ(C::ParamToMilliSecRelease(0.05f), 1799.9999f * 0.05f - 59.999992f);
}

TEST(ParameterConversions, QuantisedConversions) {
    // The expected notes fit rounding 127 × v. For example, 0.5 gives 63.5 → 64, 0.004 gives 0.508
    // → 1 and 0.003 gives 0.381 → 0.
    EXPECT_EQ(C::ParamToNote(0.0f), 0);
    EXPECT_EQ(C::ParamToNote(0.5f), 64);
    EXPECT_EQ(C::ParamToNote(1.0f), 127);
    EXPECT_EQ(C::ParamToNote(0.003f), 0);
    EXPECT_EQ(C::ParamToNote(0.004f), 1);

    struct Sync {
        // code is a float compared with the integer the conversion answers.
        float v, code;
    };
    // The cases fit sixteen steps of 1/16 from −8, with 0 and −1 skipped: 0.4374 is step 6 → −2,
    // 0.4375 is step 7 → 1, 0.5 is step 8 → 2 and 0.9375 is step 15 → 9. Inputs at or past 1 stay
    // at 9, and negatives stay at −8.
    for (const Sync& s : {Sync{0.0f, -8}, Sync{0.0624f, -8}, Sync{0.0625f, -7}, Sync{0.4374f, -2},
                          Sync{0.4375f, 1}, Sync{0.49f, 1}, Sync{0.5f, 2}, Sync{0.9374f, 8}, Sync{0.9375f, 9},
                          Sync{1.0f, 9}, Sync{-3.0f, -8}, Sync{7.0f, 9}}) {
        EXPECT_EQ(C::ParamToSyncLfo(s.v), s.code) << s.v;
    }

    // Range 1 fits 2 × 512^v: 0 gives 2, 0.5 gives 2 × 22.627 ≈ 45.2548 and 1 gives 1024.
    EXPECT_NEAR(C::ParamToFreqbod(0.5f, 1), 45.254834f, 1e-4f);
    EXPECT_NEAR(C::ParamToFreqbod(0.0f, 1), 2.0f, 1e-6f);
    EXPECT_NEAR(C::ParamToFreqbod(1.0f, 1), 1024.0f, 1e-3f);
    // Ranges 2 to 5 have their own scales, each checked at one point.
    EXPECT_FLOAT_EQ(C::ParamToFreqbod(1.0f, 2), 5.0f);
    EXPECT_FLOAT_EQ(C::ParamToFreqbod(0.25f, 3), -25.0f);
    EXPECT_FLOAT_EQ(C::ParamToFreqbod(0.0f, 4), -500.0f);
    EXPECT_FLOAT_EQ(C::ParamToFreqbod(1.0f, 5), 5000.0f);
    // Any range outside 1..5 answers the input unchanged.
    for (long range : {0L, 6L, -1L}) {
        EXPECT_EQ(C::ParamToFreqbod(0.3f, range), 0.3f) << range;
    }
}

TEST(ParameterConversions, ValuesFromOutsideStayDefined) {
    // Values a host, a chunk or a preset file may hold: no undefined conversion to an integer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(C::ParamToNote(nan), 0);
    // 1e30 is expected above 127 and −infinity below 0, so note values are not clamped to the MIDI
    // range.
    EXPECT_GT(C::ParamToNote(1e30f), 127);
    EXPECT_LT(C::ParamToNote(-inf), 0);
    EXPECT_EQ(C::ParamToSyncLfo(nan), 9);
    // NaN passes straight through the frequency conversion.
    EXPECT_TRUE(std::isnan(C::ParamToFreq(nan)));
    EXPECT_GT(C::ParamToFineTuneLfo(-1e30f), 0.0f); // the reciprocal side never divides by 0
}

TEST(ParameterConversions, InversesRoundTrip) {
    // A conversion and its inverse, named for the failure message.
    struct Paire {
        const char* nom;
        float (*aller)(float);
        float (*retour)(float);
    };
    const Paire paires[] = {
        {"Freq", C::ParamToFreq, C::FreqToParam},
        {"Resonnance", C::ParamToResonnance, C::ResonnanceToParam},
        {"dBGain", C::ParamTodBGain, C::dBGainToParam},
    };
    for (const Paire& p : paires) {
        // 1001 inputs, 0, 0.001 and so on up to 1, must each come back within 2e-6.
        for (int i = 0; i <= 1000; ++i) {
            const float v = static_cast<float>(i) / 1000.0f;
            EXPECT_NEAR(p.retour(p.aller(v)), v, 2e-6f) << p.nom << " v = " << v;
        }
    }
    // From the unit side, on both sides of every break.
    for (float f : {20.0f, 39.99f, 40.0f, 199.9f, 200.0f, 999.9f, 1000.0f, 22045.0f}) {
        // Values such as 39.99 and 40, 199.9 and 200, and 999.9 and 1000 put each row's inverse to
        // work at both edges of a break.
        EXPECT_NEAR(C::ParamToFreq(C::FreqToParam(f)), f, 1e-5f * f) << f;
    }
    for (float r : {0.0f, 3.99f, 4.0f, 17.99f, 18.0f, 19.79f, 19.8f, 20.0f}) {
        // 4, 18 and 19.8 are the Resonnance breaks, each also tried just below.
        EXPECT_NEAR(C::ParamToResonnance(C::ResonnanceToParam(r)), r, 1e-5f) << r;
    }
    for (float g : {-60.0f, -20.01f, -20.0f, -0.01f, 0.0f, 5.99f, 6.0f, 24.0f}) {
        // dBGain breaks at −20, 0 and 6. The tolerance is looser here, at 1e-4.
        EXPECT_NEAR(C::ParamTodBGain(C::dBGainToParam(g)), g, 1e-4f) << g;
    }
    // The break itself takes the upper row.
    EXPECT_NEAR(C::FreqToParam(1000.0f), 0.3f, 1e-7f);
    // Exact equality pins the upper row's formula: 9019.286 / 30064.287 is about 0.3, the input of
    // the Freq knot at 1000.
    EXPECT_EQ(C::FreqToParam(1000.0f), (1000.0f + 8019.286f) / 30064.287f);
    // 0 dB likewise takes the upper row: 10 / 20 = 0.5, the input of the 0 dB knot.
    EXPECT_EQ(C::dBGainToParam(0.0f), (0.0f + 10.0f) / 20.0f);
}
