// CChorus: taps per type on a constant input, tap delays by impulse (still and modulated, with
// the stereo offsets), depth held within 0..1, taps beyond the line at high rates, aliasing of
// input and output, and a failed Init.
#include "engine/CChorus.h"

#include "BancEffets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using effets::kTaux;
constexpr int64_t N = 44;

// Type 2 (three taps), base delay 10 ms, still modulators, wet 0 dB.
struct Banc : effets::BancBus<CChorus, ParamChorus> {
    explicit Banc(float fs, int64_t type = 2) : BancBus(fs) {
        P.Type = type;
        P.Sweep = 10.0f;
        P.Profondeur = 0.0f;
        P.RateEffet = 0.0f;
        P.RateStereo = 0.0f;
        P.ProfStereo = 0.0f;
        P.Wet = 0.0f;
    }
};

int64_t Prises(int64_t type) {
    return type == 0 ? 1 : (type == 1 ? 2 : 3);
}

// Once the lines are full of a constant 1, every tap reads -1 (spline reads invert), whatever
// the modulation.
TEST(CChorus, ConstantInputAddsMinusOnePerTap) {
    for (int64_t type : {0, 1, 2, 5}) {
        Banc banc(48000.0f, type);
        banc.P.Profondeur = 0.7f;
        banc.P.RateEffet = 3.0f;
        banc.P.RateStereo = 0.4f;
        banc.P.ProfStereo = 0.5f;
        banc.Commande();
        std::vector<float> x(banc.Echantillons(0.5), 1.0f), sg, sd;
        banc.Rendu(x, sg, sd);
        for (size_t i = x.size() / 2; i < x.size(); ++i) {
            ASSERT_NEAR(sg[i], -static_cast<float>(Prises(type)), 1e-5) << type << " " << i;
            ASSERT_NEAR(sd[i], -static_cast<float>(Prises(type)), 1e-5) << type << " " << i;
        }
    }
}

// Depth 0 puts every tap at the base delay plus the side's offset: one echo of -1 per tap,
// half a sample behind the delay (the spline read; the input is written before the reads). A still stereo
// modulator puts both offsets at w = 12.5 ProfStereo ms.
TEST(CChorus, StillTapsSitAtTheBaseDelayPlusTheOffset) {
    for (float fs : kTaux) {
        for (int64_t type : {0, 1, 2}) {
            for (float prof : {0.0f, 0.8f}) {
                SCOPED_TRACE(testing::Message() << fs << " Hz, type " << type << ", stereo " << prof);
                Banc banc(fs, type);
                banc.P.Sweep = 7.0f;
                banc.P.ProfStereo = prof;
                banc.Commande();
                std::vector<float> z(banc.Echantillons(0.05), 0.0f), sg, sd;
                banc.Rendu(z, sg, sd); // base delay and depth reach their settings
                std::vector<float> x(banc.Echantillons(0.05), 0.0f);
                x[0] = 1.0f;
                banc.Rendu(x, sg, sd);
                const double centre = (7.0 + 12.5 * prof) * fs / 1000.0 + 0.5;
                for (const auto* s : {&sg, &sd}) {
                    const auto echos = effets::Echos(*s, 0, static_cast<int64_t>(x.size()));
                    ASSERT_EQ(echos.size(), 1u);
                    EXPECT_NEAR(echos[0].Centre, centre, 0.01);
                    EXPECT_NEAR(echos[0].Somme, -static_cast<double>(Prises(type)), 1e-5);
                }
                if (prof == 0.0f) {
                    EXPECT_EQ(sg, sd);
                }
            }
        }
    }
}

// Moving taps: after 5 s at RateEffet 0.05 Hz modulator 1 is a quarter cycle in, modulators 2
// and 3 (at 0.707106 and 0.353553 of the rate) less far; each tap of an impulse then comes out
// where its delay Sweep x 4^(depth x sine) plus the side's offset w (1 +- sine of modulator 4)
// has reached. Three separate echoes of -1 per side for type 2, two for type 1, one for type 0.
TEST(CChorus, ModulatedTapDelaysFollowTheirModulators) {
    const double rates[4] = {0.05, 0.05 * 0.707106, 0.05 * 0.707106 * 0.5, 0.05};
    const double sweep = 20.0, profondeur = 0.5, w = 12.5 * 0.4;
    for (float fs : kTaux) {
        for (int64_t type : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, type " << type);
            Banc banc(fs, type);
            banc.P.Sweep = static_cast<float>(sweep);
            banc.P.Profondeur = static_cast<float>(profondeur);
            banc.P.RateEffet = 0.05f;
            banc.P.RateStereo = 0.05f;
            banc.P.ProfStereo = 0.4f;
            banc.Commande();
            const size_t m0 = banc.Echantillons(5.0);
            std::vector<float> x(m0 + banc.Echantillons(0.1), 0.0f), sg, sd;
            x[m0] = 1.0f;
            banc.Rendu(x, sg, sd);
            auto sinus = [&](int k, double n) {
                return std::sin(2.0 * std::numbers::pi * rates[k] * n / fs);
            };
            for (int cote = 0; cote < 2; ++cote) {
                const auto echos = effets::Echos(cote == 0 ? sg : sd, static_cast<int64_t>(m0),
                                                 static_cast<int64_t>(x.size()));
                ASSERT_EQ(echos.size(), static_cast<size_t>(Prises(type))) << cote;
                std::vector<double> attendus;
                for (int k = 0; k < Prises(type); ++k) {
                    // The tap read at output sample n sees the delay of sample n: solve
                    // n - m0 - 0.5 = delay(n) in samples.
                    double n = static_cast<double>(m0) + sweep * fs / 1000.0;
                    for (int it = 0; it < 20; ++it) {
                        const double decalage = w * (1.0 + (cote == 0 ? 1.0 : -1.0) * sinus(3, n));
                        const double ms = sweep * std::pow(4.0, profondeur * sinus(k, n)) + decalage;
                        n = static_cast<double>(m0) + 0.5 + ms * fs / 1000.0;
                    }
                    attendus.push_back(n);
                }
                std::sort(attendus.begin(), attendus.end());
                for (size_t k = 0; k < echos.size(); ++k) {
                    const double ms = (attendus[k] - static_cast<double>(m0)) * 1000.0 / fs;
                    EXPECT_NEAR((echos[k].Centre - static_cast<double>(m0)) * 1000.0 / fs, ms, 0.01 * ms)
                        << cote << " tap " << k;
                    EXPECT_NEAR(echos[k].Somme, -1.0, 0.01) << cote << " tap " << k;
                }
            }
        }
    }
}

TEST(CChorus, DepthIsHeldWithinZeroToOne) {
    struct Cas {
        float Profondeur, Equivalente;
    };
    for (const Cas& c : {Cas{1.5f, 1.0f}, Cas{-0.5f, 0.0f}, Cas{-40.0f, 0.0f}, Cas{1e30f, 1.0f}}) {
        Banc a(48000.0f), b(48000.0f);
        a.P.RateEffet = b.P.RateEffet = 1.3f;
        a.P.Profondeur = c.Profondeur;
        b.P.Profondeur = c.Equivalente;
        a.Commande();
        b.Commande();
        const std::vector<float> x = effets::Bruit(a.Echantillons(1.0));
        std::vector<float> ag, ad, bg, bd;
        a.Rendu(x, ag, ad);
        b.Rendu(x, bg, bd);
        EXPECT_EQ(ag, bg) << c.Profondeur;
        EXPECT_EQ(ad, bd) << c.Profondeur;
    }
}

// Taps deeper than the 1000 ms line (400 ms at full depth reaches 1600 ms; at 192 kHz the line
// holds only 500 ms) read at the line's depth: a full line of 1 still reads -1 per tap.
TEST(CChorus, TapsBeyondTheLineReadAtItsDepth) {
    for (float fs : {96000.0f, 192000.0f}) {
        Banc banc(fs);
        banc.P.Sweep = 400.0f;
        banc.P.Profondeur = 1.0f;
        banc.P.RateEffet = 2.0f;
        banc.P.ProfStereo = 400.0f; // offsets up to 10 s
        banc.P.RateStereo = 1.0f;
        banc.Commande();
        std::vector<float> x(banc.Echantillons(1.6), 1.0f), sg, sd;
        banc.Rendu(x, sg, sd);
        for (size_t i = x.size() - 1000; i < x.size(); ++i)
            ASSERT_NEAR(sg[i], -3.0f, 1e-5) << fs << " " << i;
    }
}

// Huge or undefined rates, offsets and delays: every line and table read stays inside (under
// the address sanitizer) and the output stays finite.
TEST(CChorus, ExtremeSettingsKeepEveryReadInside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> x = effets::Bruit(2200, 4);
    for (float rate : {1e12f, nan}) {
        for (float prof : {-1e9f, inf, nan}) {
            for (float sweep : {-50.0f, 1e9f, nan}) {
                Banc banc(48000.0f);
                banc.P.RateEffet = rate;
                banc.P.RateStereo = rate;
                banc.P.ProfStereo = prof;
                banc.P.Sweep = sweep;
                banc.P.Profondeur = nan;
                banc.Commande();
                std::vector<float> sg, sd;
                banc.Rendu(x, sg, sd);
                for (size_t i = 0; i < x.size(); ++i)
                    ASSERT_TRUE(std::isfinite(sg[i]) && std::isfinite(sd[i]))
                        << rate << " " << prof << " " << sweep << " " << i;
            }
        }
    }
}

TEST(CChorus, InputMayBeAnOutput) {
    Banc a(48000.0f), b(48000.0f);
    for (Banc* c : {&a, &b}) {
        c->P.Profondeur = 0.4f;
        c->P.RateEffet = 1.0f;
        c->P.ProfStereo = 0.3f;
        c->P.RateStereo = 0.2f;
        c->Commande();
    }
    const std::vector<float> x = effets::Bruit(4400);
    std::vector<float> sg, sd;
    a.Rendu(x, sg, sd);
    std::vector<float> g = x, d(x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); i += N)
        b.E.Traitement(g.data() + i, g.data() + i, d.data() + i, N);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(g[i], x[i] + sg[i]) << i;
    EXPECT_EQ(d, sd);
}

// A block of 44 samples gives, to the bit, what 44 calls of one sample give, for each type, with
// settings changing on the way: taps within the line (read over the whole block) and, once the
// 96000-sample lines are full, taps held at their depth (read sample by sample between the
// writes).
TEST(CChorus, BlocksSoundAsSampleBySample) {
    constexpr size_t kBlocs = 2600;
    const std::vector<float> x = effets::Bruit(N * kBlocs, 5);
    for (int64_t type : {0, 1, 2}) {
        for (float sweep : {7.0f, 990.0f}) {
            SCOPED_TRACE(testing::Message() << type << " " << sweep);
            Banc bloc(44100.0f, type), seul(44100.0f, type);
            std::vector<float> g1(x.size(), 0.0f), d1(x.size(), 0.0f), g2(g1), d2(d1);
            for (size_t b = 0; b < kBlocs; ++b) {
                if (b % 500 == 0) {
                    for (Banc* c : {&bloc, &seul}) {
                        c->P.Sweep = sweep * (1.0f + 0.0004f * static_cast<float>(b));
                        c->P.Profondeur = b == 0 ? 0.3f : 1.0f;
                        c->P.RateEffet = 0.6f + 0.001f * static_cast<float>(b);
                        c->P.RateStereo = 0.2f;
                        c->P.ProfStereo = 0.4f;
                        c->P.Wet = -4.0f - 0.001f * static_cast<float>(b);
                        c->Commande();
                    }
                }
                const size_t i = b * N;
                bloc.E.Traitement(x.data() + i, g1.data() + i, d1.data() + i, N);
                for (size_t k = i; k < i + N; ++k)
                    seul.E.Traitement(x.data() + k, g2.data() + k, d2.data() + k, 1);
            }
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_EQ(g1[i], g2[i]) << i;
                ASSERT_EQ(d1[i], d2[i]) << i;
            }
        }
    }
}

TEST(CChorus, FailedInitIsReportedAndTheChorusStaysSilent) {
    // The line, then two tables for each of the four modulators.
    effets::VerifieEchecsInit<CChorus, ParamChorus>(9);
}

} // namespace
