// CPhaser: notch frequencies against the corner formula (6 and 12 stages, corner limits), the
// constant-input steady state with feedback, the LFO sweep and the right side's phase offset,
// the input shared with the right output, and a failed Init.
#include "engine/CPhaser.h"

#include "BancEffets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using effets::kTaux;
using essai::N;
constexpr double kPi = std::numbers::pi;

// Six stages at 1000 Hz, no depth, no feedback, wet 0 dB.
struct BancPhaser : effets::BancBus<CPhaser, ParamPhaser> {
    explicit BancPhaser(float fs) : BancBus(fs) {
        P.Type = 6;
        P.Sweep = 1000.0f;
        P.RateEffet = 0.0f;
        P.Profondeur = 0.0f;
        P.Resonance = 0.0f;
        P.ProfStereo = 0.0f;
        P.Wet = 0.0f;
    }
    // 10 ms for the settings to arrive, then both sides' responses to a unit impulse over 0.5 s.
    void ReponseImpulsionnelle(std::vector<float>& sg, std::vector<float>& sd) {
        std::vector<float> x(Echantillons(0.01), 0.0f);
        Rendu(x, sg, sd);
        x.assign(Echantillons(0.5), 0.0f);
        x[0] = 1.0f;
        Rendu(x, sg, sd);
    }
};

// The digital frequency whose analog image (x = 2 fs tan(pi F / fs)) is x.
double Numerique(double x, double fs) {
    return fs / kPi * std::atan(x / (2.0 * fs));
}

// Notches of an N-stage chain with corner fc: where N (pi - 2 atan(x / w)) is an odd multiple of
// pi, that is x / w = tan((N - 1 - 2m) pi / 2N), m = 0 .. N/2 - 1.
std::vector<double> Encoches(int etages, double fc, double fs) {
    std::vector<double> f;
    for (int m = 0; m < etages / 2; ++m) {
        f.push_back(Numerique(2.0 * kPi * fc * std::tan((etages - 1 - 2 * m) * kPi / (2.0 * etages)), fs));
    }
    return f;
}

// With depth 0 both sides are a static all-pass mix; their responses vanish at the notches.
// Near a notch |H| grows linearly with the distance, so |H| at the predicted frequency below a
// twentieth of |H| 1 % away puts the true notch within 0.05 % of the prediction.
TEST(CPhaser, NotchesSitWhereTheCornerFormulaPutsThem) {
    struct Cas {
        int64_t Type;
        int Etages;
        float Sweep;
        double Coin; // the corner after the 20..22000 Hz limits
    };
    const Cas cas[] = {
        {6, 6, 1000.0f, 1000.0}, {12, 12, 1000.0f, 1000.0}, {7, 12, 300.0f, 300.0},      {6, 6, 5.0f, 20.0},
        {12, 12, 5.0f, 20.0},    {6, 6, 30000.0f, 22000.0}, {12, 12, 30000.0f, 22000.0},
    };
    for (float fs : kTaux) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, type " << c.Type << ", sweep " << c.Sweep);
            BancPhaser banc(fs);
            banc.P.Type = c.Type;
            banc.P.Sweep = c.Sweep;
            banc.Commande();
            std::vector<float> sg, sd;
            banc.ReponseImpulsionnelle(sg, sd);
            EXPECT_EQ(sg, sd);
            for (double f : Encoches(c.Etages, c.Coin, fs)) {
                const double a = std::abs(effets::Reponse(sg, f, fs));
                const double bas = std::abs(effets::Reponse(sg, f * 0.99, fs));
                const double haut = std::abs(effets::Reponse(sg, f * 1.01, fs));
                EXPECT_LT(a, 0.05 * std::min(bas, haut)) << f << " Hz";
                EXPECT_GT(std::min(bas, haut), 1e-4) << f << " Hz";
            }
        }
    }
}

// With feedback, one side is H = (1 + A / (1 - r z^-1 L^5 A)) / 2: A the chain of first-order
// all-passes (a - z^-1) / (1 - a z^-1), a = (2 - wT) / (2 + wT), L the bilinear one-pole
// (1 + z^-1) / ((1 + g) + (1 - g) z^-1), g = fs / (pi fc) for six stages and fs / (2 pi fc) for
// twelve, fed with the chain's previous output.
TEST(CPhaser, ResponseWithFeedbackFollowsTheChainFormula) {
    const double fc = 700.0, r = 0.7;
    for (float fs : kTaux) {
        for (int etages : {6, 12}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, " << etages << " stages");
            BancPhaser banc(fs);
            banc.P.Type = etages;
            banc.P.Sweep = static_cast<float>(fc);
            banc.P.Resonance = static_cast<float>(r);
            banc.Commande();
            std::vector<float> sg, sd;
            banc.ReponseImpulsionnelle(sg, sd);
            const double wT = 2.0 * kPi * fc / fs;
            const double a = (2.0 - wT) / (2.0 + wT);
            const double g = fs / (kPi * fc * (etages == 6 ? 1.0 : 2.0));
            for (double f : {50.0, 300.0, 700.0, 1500.0, 4000.0, 12000.0}) {
                const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * f / fs); // z^-1
                const std::complex<double> A = std::pow((a - zi) / (1.0 - a * zi), etages);
                const std::complex<double> L = (1.0 + zi) / ((1.0 + g) + (1.0 - g) * zi);
                const std::complex<double> H = (1.0 + A / (1.0 - r * zi * std::pow(L, 5) * A)) / 2.0;
                EXPECT_LT(std::abs(effets::Reponse(sg, f, fs) - H), 1e-4 * std::max(1.0, std::abs(H))) << f;
            }
        }
    }
}

// A constant x settles at (x + x / (1 - resonance)) / 2 on both sides; resonance 1.5 acts as 0.99.
TEST(CPhaser, ConstantInputSettlesAtTheFeedbackSteadyState) {
    const float x0 = 0.25f;
    for (float fs : kTaux) {
        for (int64_t type : {6, 12}) {
            for (float reso : {0.0f, 0.5f, 0.9f, 1.5f}) {
                SCOPED_TRACE(testing::Message() << fs << " Hz, type " << type << ", resonance " << reso);
                BancPhaser banc(fs);
                banc.P.Type = type;
                banc.P.Sweep = 2000.0f;
                banc.P.Resonance = reso;
                banc.Commande();
                std::vector<float> x(banc.Echantillons(3.0), x0), sg, sd;
                banc.Rendu(x, sg, sd);
                const double r = std::min(reso, 0.99f);
                const double attendu = (x0 + x0 / (1.0 - r)) / 2.0;
                EXPECT_NEAR(sg.back(), attendu, 1e-4 * attendu);
                EXPECT_NEAR(sd.back(), attendu, 1e-4 * attendu);
            }
        }
    }
}

// The corner of a side, read back from its gain at f0 = 2000 Hz, well above the corners: there
// the six stages' phase N (pi - 2 atan(x / w)) stays below pi and the gain |cos(phase / 2)|
// falls steadily as the corner rises, so it can be inverted. Two phasers fed with a sine and a
// cosine give the gain sample by sample.
TEST(CPhaser, CornersSweepByTheLfoAndTheRightSideLags) {
    const double f0 = 2000.0, sweep = 200.0, profondeur = 0.5, rate = 1.0;
    for (float fs : kTaux) {
        for (float decalage : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, offset " << decalage);
            BancPhaser s(fs), c(fs);
            for (BancPhaser* b : {&s, &c}) {
                b->P.Sweep = static_cast<float>(sweep);
                b->P.Profondeur = static_cast<float>(profondeur);
                b->P.RateEffet = static_cast<float>(rate);
                b->P.ProfStereo = decalage;
                b->Commande();
            }
            const size_t n = s.Echantillons(1.2);
            std::vector<float> xs(n), xc(n), sg, sd, cg, cd;
            for (size_t i = 0; i < n; ++i) {
                xs[i] = static_cast<float>(std::sin(2.0 * kPi * f0 * static_cast<double>(i) / fs));
                xc[i] = static_cast<float>(std::cos(2.0 * kPi * f0 * static_cast<double>(i) / fs));
            }
            s.Rendu(xs, sg, sd);
            c.Rendu(xc, cg, cd);
            const double x = 2.0 * fs * std::tan(kPi * f0 / fs);
            auto coin = [&](double g) {
                const double phase = 2.0 * std::acos(std::min(g, 1.0));
                return x / (2.0 * kPi * std::tan((kPi - phase / 6.0) / 2.0));
            };
            for (size_t i = s.Echantillons(0.05); i < n; i += static_cast<size_t>(fs / 200.0f)) {
                const double t = static_cast<double>(i + 1) / fs; // the LFO has stepped i + 1 times
                const double attenduG = sweep * std::pow(4.0, profondeur * std::sin(2.0 * kPi * rate * t));
                const double attenduD =
                    sweep * std::pow(4.0, profondeur * std::sin(2.0 * kPi * rate * t - kPi * decalage));
                EXPECT_NEAR(coin(std::hypot(sg[i], cg[i])) / attenduG, 1.0, 0.015) << t;
                EXPECT_NEAR(coin(std::hypot(sd[i], cd[i])) / attenduD, 1.0, 0.015) << t;
            }
        }
    }
}

// Depths beyond +-1, huge or undefined offsets and rates: the LFO's table reads stay inside
// (under the address sanitizer) and the output stays finite.
TEST(CPhaser, ExtremeSettingsKeepEveryReadInsideTheTables) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> x = effets::Bruit(2200, 4);
    for (float profondeur : {5.0f, -5.0f, 1e30f, nan}) {
        for (float decalage : {1e20f, -3.7f, nan}) {
            for (float rate : {1e12f, 3.0f, nan}) {
                BancPhaser banc(48000.0f);
                banc.P.Profondeur = profondeur;
                banc.P.ProfStereo = decalage;
                banc.P.RateEffet = rate;
                banc.Commande();
                std::vector<float> sg, sd;
                banc.Rendu(x, sg, sd);
                for (size_t i = 0; i < x.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(sg[i]) && std::isfinite(sd[i]))
                        << profondeur << " " << decalage << " " << rate << " " << i;
                }
            }
        }
    }
}

TEST(CPhaser, InputMayBeTheRightOutput) {
    BancPhaser a(48000.0f), b(48000.0f);
    for (BancPhaser* p : {&a, &b}) {
        p->P.Profondeur = 0.7f;
        p->P.RateEffet = 2.0f;
        p->P.Resonance = 0.6f;
        p->P.ProfStereo = 0.3f;
        p->Commande();
    }
    const std::vector<float> x = effets::Bruit(4400, 3);
    std::vector<float> sg, sd;
    a.Rendu(x, sg, sd);
    std::vector<float> g(x.size(), 0.0f), partage = x;
    for (size_t i = 0; i < x.size(); i += N) {
        b.E.Traitement(partage.data() + i, g.data() + i, partage.data() + i, N);
    }
    EXPECT_EQ(g, sg);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(partage[i], x[i] + sd[i]) << i;
    }
}

TEST(CPhaser, FailedInitIsReportedAndThePhaserStaysSilent) {
    // The LFO's two tables.
    effets::VerifieEchecsInit<CPhaser, ParamPhaser>(2);
}

} // namespace
