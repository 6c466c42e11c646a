// The ladder family of CFiltrage (types 12..15): low-pass calibration, slope and
// self-oscillation, high-pass, band-pass and notch edges against their stage formulas, FM and
// width modulation, restarts.
#include "../TauxEssai.h"
#include "../NiveauxEssai.h"
#include "BancFiltrage.h"
#include "engine/ReglagesEssai.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace filtrage {
namespace {

using essai::kTaux;

double Db(const std::vector<float>& h, double f, double sr) {
    return 20.0 * std::log10(std::abs(Transformee(h, f, sr)));
}

TEST(FiltrageZalk, LowPassIsCalibratedAtItsCutoffAndFalls24DbPerOctave) {
    // Without resonance the ladder is linear: a gain of 2 in the pass band, four stages of -3 dB
    // at the cutoff, 24 dB per octave above it.
    for (float sr : kTaux) {
        BancFiltrage banc(sr, 3);
        const float coupures[] = {500.0f, 2000.0f, 8000.0f};
        for (int64_t v = 0; v < 3; ++v) {
            banc.reglage[v] = {kFiltreZalkPasseBas, coupures[v], 0.0f};
        }
        const auto h = banc.ReponsesImpulsion(16384);
        for (int64_t v = 0; v < 3; ++v) {
            const double fc = coupures[v];
            SCOPED_TRACE(::testing::Message() << "rate " << sr << ", cutoff " << fc);
            EXPECT_NEAR(std::abs(Transformee(h[v], 0.0, sr)), 2.0, 1e-3);
            EXPECT_NEAR(Db(h[v], fc, sr) - Db(h[v], 0.0, sr), -12.0, 0.8);
            if (8.0 * fc <= 0.2 * sr) {
                EXPECT_NEAR(Db(h[v], 8.0 * fc, sr) - Db(h[v], 4.0 * fc, sr), -24.0, 1.0);
            }
        }
    }
}

TEST(FiltrageZalk, LowPassOscillatesOnItsOwnAtTheTopOfItsResonance) {
    // Resonance 20 (ladder Q 4): entering the ladder from a biquad type kicks the input once and
    // the loop rings on at the cutoff. Resonance 18 rings out after an impulse. A ladder at
    // resonance 19.9 (Q below 3.99) gets no kick, and none later when the resonance reaches 20
    // while the voice stays in the family: without input it stays silent.
    for (float sr : kTaux) {
        const float coupures[] = {200.0f, 1000.0f, 5000.0f};
        BancFiltrage banc(sr, 7);
        for (int64_t v = 0; v < 3; ++v) {
            banc.reglage[v] = {kFiltreZalkPasseBas, coupures[v], 20.0f};
            banc.reglage[v + 3] = {kFiltreZalkPasseBas, coupures[v], 18.0f};
        }
        banc.reglage[6] = {kFiltreZalkPasseBas, 1000.0f, 19.9f};
        const auto n = static_cast<int64_t>(sr);
        const auto y =
            banc.Rend(n, [](int64_t v, int64_t i) { return v >= 3 && v < 6 && i == 0 ? 1.0f : 0.0f; });
        for (int64_t v = 0; v < 6; ++v) {
            SCOPED_TRACE(::testing::Message() << "rate " << sr << ", voice " << v);
            const std::vector<float> fin(y[v].end() - n / 2, y[v].end());
            if (v < 3) {
                EXPECT_GT(fluxtest::rms(fin), 0.3);
                EXPECT_LT(fluxtest::peak(fin), 1.0);
                EXPECT_NEAR(fluxtest::zeroCrossingFrequency(fin, sr), coupures[v], 0.02 * coupures[v]);
            } else {
                EXPECT_LT(fluxtest::peak(fin), 1e-6);
            }
        }
        for (float e : y[6]) {
            ASSERT_EQ(e, 0.0f);
        }
        banc.reglage[6].resonance = 20.0f;
        const auto suite = banc.Rend(4400, [](int64_t, int64_t) { return 0.0f; });
        for (float e : suite[6]) {
            ASSERT_EQ(e, 0.0f);
        }
    }
}

// Renders the ladder voices' impulse responses and compares them with the stage formulas:
// type 13 four high-pass stages at F; 14 four (low-pass F2, high-pass F) pairs; 15 four
// low-pass stages at F2 plus four high-pass stages at F.
struct CasZalk {
    int64_t type;
    float coupure;
    float resonance;
    float largeur;
    double F;  // expected high-pass edge
    double F2; // expected low-pass edge
};

std::complex<double> ReponseZalk(const CasZalk& c, double f, double sr) {
    const std::complex<double> haut = std::pow(EtageHaut(c.F, f, sr), 4);
    if (c.type == kFiltreZalkPasseHaut) {
        return haut;
    }
    const std::complex<double> bas = std::pow(EtageBas(c.F2, f, sr), 4);
    return c.type == kFiltreZalkPasseBande ? bas * haut : bas + haut;
}

// The band width w is one per filter (the last one received): cases of one width share a bench.
void VerifieZalk(const std::vector<CasZalk>& cas, float sr) {
    std::vector<float> largeurs;
    for (const CasZalk& c : cas) {
        if (std::find(largeurs.begin(), largeurs.end(), c.largeur) == largeurs.end()) {
            largeurs.push_back(c.largeur);
        }
    }
    for (float largeur : largeurs) {
        std::vector<CasZalk> groupe;
        std::copy_if(cas.begin(), cas.end(), std::back_inserter(groupe),
                     [&](const CasZalk& c) { return c.largeur == largeur; });
        BancFiltrage banc(sr, static_cast<int64_t>(groupe.size()));
        for (size_t v = 0; v < groupe.size(); ++v) {
            banc.reglage[v] = {groupe[v].type, groupe[v].coupure, groupe[v].resonance, largeur};
        }
        const auto h = banc.ReponsesImpulsion(32768);
        for (size_t v = 0; v < groupe.size(); ++v) {
            const CasZalk& c = groupe[v];
            SCOPED_TRACE(::testing::Message() << "rate " << sr << ", type " << c.type << ", cutoff "
                                              << c.coupure << ", width " << c.largeur);
            for (double r = 1.0 / 32.0; r <= 32.0; r *= 2.0) {
                const double f = c.coupure * r;
                if (f >= 10.0 && f < 0.49 * sr) {
                    ExpectMagnitude(std::abs(Transformee(h[v], f, sr)), std::abs(ReponseZalk(c, f, sr)),
                                    "magnitude", f);
                }
            }
        }
    }
}

TEST(FiltrageZalk, HighPassIsFourStagesAtTheCutoff) {
    for (float sr : kTaux) {
        const double fmax = 0.45 * sr;
        std::vector<CasZalk> cas;
        for (float fc : {200.0f, 1000.0f, 5000.0f}) {
            cas.push_back({kFiltreZalkPasseHaut, fc, 0.0f, 0.0f, fc, 0.0});
        }
        cas.push_back({kFiltreZalkPasseHaut, 10.0f, 0.0f, 0.0f, 30.0, 0.0});
        // Past fmax the cutoff keeps gliding and the stages fade out.
        cas.push_back({kFiltreZalkPasseHaut, 1.2f * static_cast<float>(fmax), 20.0f, 0.0f,
                       1.2f * static_cast<float>(fmax), 0.0});
        VerifieZalk(cas, sr);
    }
    // 24 dB per octave well below the cutoff.
    BancFiltrage banc(48000.0f, 1);
    banc.reglage[0] = {kFiltreZalkPasseHaut, 4000.0f, 0.0f};
    const auto h = banc.ReponsesImpulsion(32768);
    EXPECT_NEAR(Db(h[0], 125.0, 48000.0) - Db(h[0], 62.5, 48000.0), 24.0, 0.5);
}

TEST(FiltrageZalk, BandPassAndNotchEdgesSit3wOctavesAroundTheCutoff) {
    for (float sr : kTaux) {
        const double fmax = 0.45 * sr;
        std::vector<CasZalk> cas;
        for (int64_t type : {kFiltreZalkPasseBande, kFiltreZalkCoupeBande}) {
            const bool bande = type == kFiltreZalkPasseBande;
            // (cutoff, width, lower edge, upper edge): w = 1/3 is one octave each side, w = 1
            // three, each edge limited to [30 Hz, 0.45 sr].
            struct Bords {
                float coupure, largeur;
                double bas, haut;
            };
            const Bords bords[] = {{1000.0f, 0.0f, 1000.0, 1000.0},
                                   {1000.0f, 1.0f / 3.0f, 500.0, 2000.0},
                                   {1000.0f, 1.0f, 125.0, 8000.0},
                                   {100.0f, 1.0f, 30.0, 800.0},
                                   {5000.0f, 1.0f, 625.0, std::min(40000.0, fmax)}};
            for (const Bords& b : bords) {
                cas.push_back(
                    {type, b.coupure, 0.0f, b.largeur, bande ? b.bas : b.haut, bande ? b.haut : b.bas});
            }
        }
        VerifieZalk(cas, sr);
    }
}

TEST(FiltrageZalk, BandPassPassesAndNotchRemovesBetweenTheEdges) {
    const float sr = 44100.0f;
    BancFiltrage banc(sr, 2);
    banc.reglage[0] = {kFiltreZalkPasseBande, 1000.0f, 0.0f, 1.0f / 3.0f};
    banc.reglage[1] = {kFiltreZalkCoupeBande, 1000.0f, 0.0f, 1.0f / 3.0f};
    const auto h = banc.ReponsesImpulsion(32768);
    for (double dehors : {125.0, 8000.0}) {
        EXPECT_GT(Db(h[0], 1000.0, sr) - Db(h[0], dehors, sr), 15.0) << dehors;
        EXPECT_LT(Db(h[1], 1000.0, sr) - Db(h[1], dehors, sr), -10.0) << dehors;
    }
}

TEST(FiltrageZalk, FmOfOneNinthRaisesTheCutoffOneOctaveAndRmWidensTheBand) {
    // Each voice with FM (or width modulation) must answer as its twin set one octave up (or one
    // third wider: one octave further out on each side) without modulation. Modulation records
    // flagged constant take the per-block path, the others the per-sample one.
    const float sr = 48000.0f;
    for (bool constante : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "constant " << constante);
        // FM: width 1/3 for the band types, voices in pairs (modulated, twin).
        BancFiltrage fm(sr, 8);
        fm.Amounts(1.0f, 0.0f, 0.0f, 1.0f);
        fm.BrancheModulation(kFiltrageLocalFm1, constante, 0.0f);
        int64_t v = 0;
        for (int64_t type :
             {kFiltreZalkPasseBas, kFiltreZalkPasseHaut, kFiltreZalkPasseBande, kFiltreZalkCoupeBande}) {
            fm.reglage[v] = {type, 600.0f, 0.0f, 1.0f / 3.0f};
            std::fill_n(fm.Modulation(kFiltrageLocalFm1, v), kNbrEchSynthese, 1.0f / 9.0f);
            fm.reglage[v + 1] = {type, 1200.0f, 0.0f, 1.0f / 3.0f};
            v += 2;
        }
        const auto h = fm.ReponsesImpulsion(32768);
        // Width modulation: w = 0 moved by 1/3 against w = 1/3 without modulation.
        BancFiltrage rm(sr, 2), jumeau(sr, 2);
        rm.Amounts(1.0f, 1.0f, 1.0f, 0.5f);
        rm.BrancheModulation(kFiltrageLocalRm, constante, 2.0f / 3.0f);
        for (int64_t k = 0; k < 2; ++k) {
            const int64_t type = k == 0 ? kFiltreZalkPasseBande : kFiltreZalkCoupeBande;
            rm.reglage[k] = {type, 1000.0f, 0.0f, 0.0f};
            jumeau.reglage[k] = {type, 1000.0f, 0.0f, 1.0f / 3.0f};
        }
        const auto hRm = rm.ReponsesImpulsion(32768);
        const auto hJumeau = jumeau.ReponsesImpulsion(32768);
        for (double f = 50.0; f < 20000.0; f *= 2.0) {
            for (int64_t k = 0; k < 8; k += 2) {
                SCOPED_TRACE(::testing::Message() << "type " << fm.reglage[k].type);
                ExpectMagnitude(std::abs(Transformee(h[k], f, sr)), std::abs(Transformee(h[k + 1], f, sr)),
                                "FM", f);
            }
            for (int64_t k = 0; k < 2; ++k) {
                ExpectMagnitude(std::abs(Transformee(hRm[k], f, sr)),
                                std::abs(Transformee(hJumeau[k], f, sr)), "width modulation at", f);
            }
        }
    }
}

TEST(FiltrageZalk, EnteringATypeRestartsTheHighPassChain) {
    // Voices arriving at the band-pass from the ladder high-pass, the ladder low-pass and a
    // biquad restart it with a zeroed chain and edges set from the cutoff: from the change on
    // they render the same samples.
    BancFiltrage banc(44100.0f, 3);
    banc.reglage[0] = {kFiltreZalkPasseHaut, 300.0f, 5.0f};
    banc.reglage[1] = {kFiltreZalkPasseBas, 3000.0f, 10.0f};
    banc.reglage[2] = {kFiltreCloche, 800.0f, 2.0f, 0.0f, 6.0f};
    std::mt19937 gen(11);
    std::vector<float> x(100 * kNbrEchSynthese);
    for (float& e : x) {
        e = std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen);
    }
    auto source = [&](int64_t, int64_t i) { return x[static_cast<size_t>(i)]; };
    banc.Rend(50 * kNbrEchSynthese, source);
    for (int64_t v = 0; v < 3; ++v) {
        banc.reglage[v] = {kFiltreZalkPasseBande, 1500.0f, 0.0f, 0.2f};
    }
    const auto y = banc.Rend(50 * kNbrEchSynthese,
                             [&](int64_t v, int64_t i) { return source(v, i + 50 * kNbrEchSynthese); });
    EXPECT_GT(fluxtest::rms(y[0]), 0.01);
    EXPECT_EQ(y[0], y[1]);
    EXPECT_EQ(y[0], y[2]);
}

TEST(FiltrageZalk, LowPassCutoffIsLimitedTo30HzAndFmax) {
    // Cutoffs beyond the limits render the same samples as the limits themselves.
    for (float sr : kTaux) {
        BancFiltrage banc(sr, 4);
        banc.reglage[0] = {kFiltreZalkPasseBas, 1.0f, 0.0f};
        banc.reglage[1] = {kFiltreZalkPasseBas, 20.0f, 0.0f};
        banc.reglage[2] = {kFiltreZalkPasseBas, 1e5f, 0.0f};
        banc.reglage[3] = {kFiltreZalkPasseBas, 1e6f, 0.0f};
        std::mt19937 gen(5);
        std::vector<float> x(4400);
        for (size_t i = 440; i < x.size(); ++i) {
            x[i] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen);
        }
        const auto y = banc.Rend(4400, [&](int64_t, int64_t i) { return x[static_cast<size_t>(i)]; });
        EXPECT_EQ(y[0], y[1]) << sr;
        EXPECT_EQ(y[2], y[3]) << sr;
        EXPECT_GT(fluxtest::rms(y[2]), 10.0 * fluxtest::rms(y[0])) << sr;
    }
}

// The short step of the low-pass (its feedback loop without the stages) rounds elsewhere than
// the plain step, but stays within 2e-6 of it on one filter, from low cutoffs to those whose loop
// gain is reduced, from no resonance to self-oscillation, at every rate.
TEST(FiltrageZalk, LowPassShortStepStaysNearThePlainStep) {
    constexpr int64_t kVoix = 18;
    static constexpr float kCoupures[] = {60.0f, 400.0f, 1500.0f, 6000.0f, 12000.0f, 19000.0f};
    static constexpr float kResonances[] = {0.0f, 1.5f, 3.0f, 3.6f, 3.9f, 4.0f};
    for (float sr : kTaux) {
        const auto rendu = [sr](bool plain) {
            GardeEssai garde;
            sEssai.EchelleEtageParEtage = plain;
            BancFiltrage banc(sr, kVoix);
            for (int64_t v = 0; v < kVoix; ++v) {
                banc.reglage[v] = {kFiltreZalkPasseBas, kCoupures[v % 6], kResonances[(v + v / 6) % 6]};
            }
            std::mt19937 gen(5);
            std::uniform_real_distribution<float> bruit(-0.2f, 0.2f);
            return banc.Rend(400 * kNbrEchSynthese, [&](int64_t v, int64_t i) {
                const auto t = static_cast<float>(i);
                return 0.4f * std::sin(0.013f * static_cast<float>(v + 1) * t) + bruit(gen);
            });
        };
        const auto plain = rendu(true);
        const auto court = rendu(false);
        double ecart = 0.0;
        size_t differents = 0;
        for (int64_t v = 0; v < kVoix; ++v) {
            for (size_t i = 0; i < plain[v].size(); ++i) {
                const double d =
                    std::fabs(static_cast<double>(court[v][i]) - static_cast<double>(plain[v][i]));
                ecart = std::isnan(d) ? INFINITY : std::max(ecart, d);
                differents += d != 0.0 ? 1 : 0;
            }
        }
        EXPECT_LE(ecart, 2e-6) << "rate " << sr; // measured: up to 3.6e-7
        EXPECT_GT(differents, 0u) << "rate " << sr << ": the short step does not run";
    }
}

// Low-pass voices run together give the samples they give one by one, with each instruction set,
// also overdriven (the saturation's table position held at the table's end) and with a NaN and an
// infinity in the input (the denormal guard's other path).
class FiltrageZalkParNiveau : public niveaux::ParNiveau {};

TEST_P(FiltrageZalkParNiveau, LowPassVoicesTogetherGiveWhatTheyGiveAloneAlsoOverdriven) {
    constexpr int64_t kVoix = 20;
    const auto rendu = [](bool groupes) {
        GardeEssai garde;
        sEssai.FiltrageVoieParVoie = !groupes;
        BancFiltrage banc(44100.0f, kVoix);
        for (int64_t v = 0; v < kVoix; ++v) {
            banc.reglage[v] = {kFiltreZalkPasseBas, 300.0f + 900.0f * static_cast<float>(v),
                               2.0f + 0.1f * static_cast<float>(v)};
        }
        const auto y = banc.Rend(200 * kNbrEchSynthese, [](int64_t v, int64_t i) {
            if (v == 7 && i == 3000) {
                return std::numeric_limits<float>::quiet_NaN();
            }
            if (v == 9 && i >= 4000) {
                return std::numeric_limits<float>::infinity();
            }
            return 40.0f * std::sin(0.01f * static_cast<float>((v + 1) * i));
        });
        return y;
    };
    const auto seules = rendu(false);
    EXPECT_GT(fluxtest::rms(seules[0]), 5.0); // the saturation's table ends at 4.9
    EXPECT_TRUE(std::isnan(seules[7].back()));
    const auto ensemble = rendu(true);
    for (int64_t v = 0; v < kVoix; ++v) {
        size_t differents = 0;
        for (size_t i = 0; i < seules[v].size(); ++i) {
            const float a = ensemble[v][i];
            const float b = seules[v][i];
            differents +=
                (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b)) ? 0 : 1;
        }
        EXPECT_EQ(differents, 0u) << "voice " << v;
    }
}

NIVEAUX_INSTANCIE(FiltrageZalkParNiveau);

} // namespace
} // namespace filtrage
