// CDistortion: curve values of both types, the band-pass response and its limits (also after a
// rate change), the output level, and types that leave the buffer alone.
#include "engine/CDistortion.h"

#include "BancEffets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using effets::kTaux;
using essai::N;

ParamDistortion Reglages(int64_t type, float drive, float frequence = 1800.0f, float resonance = 0.4f,
                         float volume = 0.0f) {
    ParamDistortion p;
    p.Type = type;
    p.Gain = drive;
    p.Frequence = frequence;
    p.Resonance = resonance;
    p.Volume = volume;
    return p;
}

// The first output sample of a fresh module is b0 x curve(x) (the filter's memories are 0 and
// the level is 1), so its ratio to the first sample for an input of 1 through the straight curve
// (power type, drive 0) is curve(x).
float Courbe(const ParamDistortion& p, float x) {
    auto premier = [](const ParamDistortion& r, float v) {
        CDistortion d;
        d.Init(48000);
        d.Parametrage(r, CDistortion::kCodeReglages);
        d.Traitement(&v, 1);
        return v;
    };
    return premier(p, x) / premier(Reglages(CDistortion::kTypePuissance, 0.0f), 1.0f);
}

TEST(CDistortion, CurveValues) {
    const double unSurUnMoinsLn01 = 1.0 / (1.0 - std::log(0.1)); // 0.3028
    struct Cas {
        int64_t Type;
        float Drive, X;
        double Attendu;
    };
    const Cas cas[] = {
        {17, 0.0f, 0.3f, 0.3}, // drive 0: straight
        {17, 0.0f, -0.7f, -0.7},
        {17, 1.0f, 0.001f, std::pow(0.001, 0.1)}, // about 0.5
        {17, 1.0f, -0.001f, -std::pow(0.001, 0.1)},
        {17, 0.5f, 0.25f, std::pow(0.25, 0.55)},
        {17, 3.0f, 0.2f, std::pow(0.2, 0.1)}, // exponent held at 0.1
        {17, -2.0f, 0.2f, 0.2},               // and at 1
        {18, 0.5f, 0.05f, 0.05},              // below the threshold 0.1: straight
        {18, 0.5f, 0.1f, unSurUnMoinsLn01},   // the step at the threshold
        {18, 0.5f, 1.0f, 1.0},
        {18, 0.5f, -0.5f, -(std::log(0.5) + 1.0 - std::log(0.1)) * unSurUnMoinsLn01},
        {18, 5.0f, 0.1f, 0.1}, // threshold held at 0.2
        {18, 0.0f, 0.5f, (std::log(0.5) + 1.0 - std::log(1e-6)) / (1.0 - std::log(1e-6))}, // at 1e-6
    };
    for (const Cas& c : cas) {
        EXPECT_NEAR(Courbe(Reglages(c.Type, c.Drive), c.X), c.Attendu, 2e-6 + 2e-6 * std::fabs(c.Attendu))
            << c.Type << " drive " << c.Drive << " x " << c.X;
    }
}

// The band-pass (w/Q) s / (s^2 + (w/Q) s + w^2), w = 2 pi f0, at the analog image of f, with
// f0 = Frequence / 2 held within 50..10000 Hz and Q = 2 Resonance within 1e-4..2. Drive 0 of the
// power curve leaves only the filter and the level. The settings are sent at 44100 Hz and the
// rate changed afterwards: the filter follows the rate.
TEST(CDistortion, BandPassFollowsItsDesignAndLimits) {
    struct Cas {
        float Frequence, Resonance;
        double Centre, Q;
    };
    const Cas cas[] = {{1800.0f, 0.4f, 900.0, 0.8},
                       {20.0f, 1.0f, 50.0, 2.0},
                       {40000.0f, 0.5f, 10000.0, 1.0},
                       {6000.0f, 5.0f, 3000.0, 2.0},
                       {500.0f, 0.0f, 250.0, 1e-4}};
    for (float fs : kTaux) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(testing::Message()
                         << fs << " Hz, Frequence " << c.Frequence << ", Resonance " << c.Resonance);
            CDistortion d;
            ASSERT_EQ(d.Init(44100), 0);
            d.Parametrage(Reglages(CDistortion::kTypePuissance, 0.0f, c.Frequence, c.Resonance),
                          CDistortion::kCodeReglages);
            d.ChgtFreq(fs);
            std::vector<float> h(static_cast<size_t>(fs), 0.0f);
            h[0] = 1.0f;
            for (size_t i = 0; i + N <= h.size(); i += N) {
                d.Traitement(h.data() + i, N);
            }
            const double w = 2.0 * std::numbers::pi * c.Centre;
            for (double r : {0.1, 0.5, 0.9, 1.0, 1.2, 2.0, 10.0}) {
                const double f = c.Centre * r;
                if (f > 0.45 * fs) {
                    continue;
                }
                const std::complex<double> s(0.0, 2.0 * fs * std::tan(std::numbers::pi * f / fs));
                const double attendu = std::abs((w / c.Q) * s / (s * s + (w / c.Q) * s + w * w));
                EXPECT_NEAR(std::abs(effets::Reponse(h, f, fs)), attendu, 1e-4 + 5e-3 * attendu)
                    << f << " Hz";
            }
            // Unity gain at the digital image of the centre.
            const double pic = fs / std::numbers::pi * std::atan(std::numbers::pi * c.Centre / fs);
            EXPECT_NEAR(std::abs(effets::Reponse(h, pic, fs)), 1.0, 1e-3);
        }
    }
}

TEST(CDistortion, OutputLevel) {
    const std::vector<float> x = effets::Bruit(4400, 5);
    std::vector<float> a = x, b = x;
    CDistortion pleine, reduite;
    pleine.Init(48000);
    reduite.Init(48000);
    pleine.Parametrage(Reglages(CDistortion::kTypeLog, 0.3f, 1800.0f, 0.4f, 0.0f),
                       CDistortion::kCodeReglages);
    reduite.Parametrage(Reglages(CDistortion::kTypeLog, 0.3f, 1800.0f, 0.4f, -6.0f),
                        CDistortion::kCodeReglages);
    pleine.Traitement(a.data(), static_cast<int64_t>(a.size()));
    reduite.Traitement(b.data(), static_cast<int64_t>(b.size()));
    // The level arrives within a few samples (a time constant of rate x 3e-6 samples).
    for (size_t i = 3; i < x.size(); ++i) {
        if (std::fabs(a[i]) > 1e-3f) {
            ASSERT_NEAR(b[i] / a[i], std::pow(10.0, -6.0 / 20.0), 1e-5) << i;
        }
    }
}

TEST(CDistortion, OtherTypesLeaveTheBufferAlone) {
    for (int64_t type : {0, 5, 16, 19}) {
        CDistortion d;
        d.Init(48000);
        d.Parametrage(Reglages(type, 0.8f), CDistortion::kCodeReglages);
        std::vector<float> x(N), y(N);
        for (int64_t i = 0; i < N; ++i) {
            x[i] = y[i] = std::sin(0.3f * static_cast<float>(i));
        }
        d.Traitement(y.data(), N);
        EXPECT_EQ(x, y) << type;
        d.Traitement(nullptr, N);
    }
    // Before any setting the type is 0: nothing happens either; other sub-commands are ignored.
    CDistortion d;
    d.Init(48000);
    EXPECT_EQ(d.Parametrage(Reglages(CDistortion::kTypePuissance, 1.0f), 4), 0);
    std::vector<float> x(N, 0.25f);
    d.Traitement(x.data(), N);
    EXPECT_EQ(x, std::vector<float>(N, 0.25f));
}

} // namespace
