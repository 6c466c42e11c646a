// CChorus: taps per type on a constant input, tap delays by impulse (still and modulated, with
// the stereo offsets), depth held within 0..1, taps beyond the line at high rates, aliasing of
// input and output, blocks against single samples, and a failed Init. CLfoSin: runs of steps and
// of factors against single ones.
#include "../NiveauxEssai.h"
#include "engine/CChorus.h"
#include "engine/ReglagesEssai.h"

#include "BancEffets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using effets::kTaux;
using essai::N;

// Type 2 (three taps), base delay 10 ms, still modulators, wet 0 dB.
struct BancChorus : effets::BancBus<CChorus, ParamChorus> {
    explicit BancChorus(float fs, int64_t type = 2) : BancBus(fs) {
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
        BancChorus banc(48000.0f, type);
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
                BancChorus banc(fs, type);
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
            BancChorus banc(fs, type);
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
        BancChorus a(48000.0f), b(48000.0f);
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
        BancChorus banc(fs);
        banc.P.Sweep = 400.0f;
        banc.P.Profondeur = 1.0f;
        banc.P.RateEffet = 2.0f;
        banc.P.ProfStereo = 400.0f; // offsets up to 10 s
        banc.P.RateStereo = 1.0f;
        banc.Commande();
        std::vector<float> x(banc.Echantillons(1.6), 1.0f), sg, sd;
        banc.Rendu(x, sg, sd);
        for (size_t i = x.size() - 1000; i < x.size(); ++i) {
            ASSERT_NEAR(sg[i], -3.0f, 1e-5) << fs << " " << i;
        }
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
                BancChorus banc(48000.0f);
                banc.P.RateEffet = rate;
                banc.P.RateStereo = rate;
                banc.P.ProfStereo = prof;
                banc.P.Sweep = sweep;
                banc.P.Profondeur = nan;
                banc.Commande();
                std::vector<float> sg, sd;
                banc.Rendu(x, sg, sd);
                for (size_t i = 0; i < x.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(sg[i]) && std::isfinite(sd[i]))
                        << rate << " " << prof << " " << sweep << " " << i;
                }
            }
        }
    }
}

TEST(CChorus, InputMayBeAnOutput) {
    BancChorus a(48000.0f), b(48000.0f);
    for (BancChorus* c : {&a, &b}) {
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
    for (size_t i = 0; i < x.size(); i += N) {
        b.E.Traitement(g.data() + i, g.data() + i, d.data() + i, N);
    }
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(g[i], x[i] + sg[i]) << i;
    }
    EXPECT_EQ(d, sd);
}

// A block of 44 samples gives, to the bit, what 44 calls of one sample give, for each type, with
// settings changing on the way: taps within the line (read over the whole block) and, once the
// 96000-sample lines are full, taps held at their depth (read sample by sample between the
// writes), also when a fast stereo modulator takes single samples of a side beyond the line
// (offsets swinging 0 to 2178.5 ms against a line of 2177 ms). The single samples run once, with
// the plain instruction set; the blocks with each instruction set in turn against them.
TEST(CChorus, BlocksSoundAsSampleBySample) {
    constexpr size_t kBlocs = 2600;
    const std::vector<float> x = effets::Bruit(N * kBlocs, 5);
    struct Cas {
        float Sweep, RateStereo, ProfStereo;
    };
    for (int64_t type : {0, 1, 2, 3}) {
        for (const Cas& cas : {Cas{7.0f, 0.2f, 0.4f}, Cas{990.0f, 0.2f, 0.4f}, Cas{0.01f, 501.0f, 87.14f}}) {
            const float sweep = cas.Sweep;
            SCOPED_TRACE(testing::Message() << type << " " << sweep);
            // A new chorus over x, `n` samples a call, its settings changed every 500 blocks.
            const auto rendu = [&](size_t n, std::vector<float>& g, std::vector<float>& d) {
                BancChorus c(44100.0f, type);
                g.assign(x.size(), 0.0f);
                d.assign(x.size(), 0.0f);
                for (size_t b = 0; b < kBlocs; ++b) {
                    if (b % 500 == 0) {
                        c.P.Sweep = sweep * (1.0f + 0.0004f * static_cast<float>(b));
                        c.P.Profondeur = b == 0 ? 0.3f : (b == 1000 ? 0.0f : 1.0f);
                        c.P.RateEffet = 0.6f + 0.001f * static_cast<float>(b);
                        c.P.RateStereo = cas.RateStereo;
                        c.P.ProfStereo = cas.ProfStereo;
                        c.P.Wet = -4.0f - 0.001f * static_cast<float>(b);
                        c.Commande();
                    }
                    for (size_t k = b * N; k < (b + 1) * N; k += n) {
                        c.E.Traitement(x.data() + k, g.data() + k, d.data() + k, static_cast<int64_t>(n));
                    }
                }
            };
            std::vector<float> g2, d2;
            {
                jeu::NiveauImpose base(jeu::Niveau::Base);
                rendu(1, g2, d2);
            }
            niveaux::ChaqueNiveau([&] {
                std::vector<float> g1, d1;
                rendu(N, g1, d1);
                for (size_t i = 0; i < x.size(); ++i) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(g1[i]), std::bit_cast<uint32_t>(g2[i])) << i;
                    ASSERT_EQ(std::bit_cast<uint32_t>(d1[i]), std::bit_cast<uint32_t>(d2[i])) << i;
                }
            });
        }
    }
}

// The runs of the modulators and of their factors, with each instruction set.
class CChorusParNiveau : public niveaux::ParNiveau {};

// Modulators stepped in runs, one to five side by side, give to the bit the phases and sines of
// single steps: slow and fast rates, steps beyond two table lengths (wrapped by fmod), phases
// crossing the wrap within a run, a modulator without tables (zeros), runs of 1 to 100 steps
// (across the vector widths); with each instruction set.
TEST_P(CChorusParNiveau, LfoRunsOfStepsMatchSingleSteps) {
    struct Cas {
        float Frequence; // Hz at 44100 Hz
        int64_t Avance;  // single steps taken first
        bool Tables;
    };
    const Cas cas[] = {
        {0.6f, 0, true},       // 0.11 entries per step
        {3.0f, 14695, true},   // 0.56 per step, a few steps below the wrap
        {8.1f, 0, true},       // 1.5 per step: sixteen steps span about 23 entries
        {5000.0f, 3, true},    // 929 per step: wraps every nine steps
        {100000.0f, 0, true},  // 18576 per step: beyond two table lengths
        {0.353553f, 0, false}, // no tables
    };
    const int64_t longueurs[] = {1, 7, 16, 44, 100, 3, 17, 64};
    ParamLfoSin p;
    p.FreqEch = 44100.0f;
    p.NbrEch = 1;
    for (int64_t compte = 1; compte <= 5; ++compte) {
        SCOPED_TRACE(compte);
        CLfoSin bloc[5], seul[5];
        CLfoSin* m[5];
        for (int64_t j = 0; j < compte; ++j) {
            // The modulators in another order for each count, so that each case meets each lane.
            const Cas& c = cas[static_cast<size_t>(j + compte) % std::size(cas)];
            for (CLfoSin* l : {&bloc[j], &seul[j]}) {
                effets::RefusAllocation refus(c.Tables ? -1 : 0);
                EXPECT_EQ(l->Init(p, 0), c.Tables ? 0 : 1);
                p.Frequence = c.Frequence;
                l->Parametrage(p, CLfoSin::kCodeFrequence);
                for (int64_t i = 0; i < c.Avance; ++i) {
                    l->GestionLfo();
                }
            }
            m[j] = &bloc[j];
        }
        std::vector<float> v[5];
        float* pv[5];
        for (int64_t n : longueurs) {
            for (int64_t j = 0; j < compte; ++j) {
                v[j].assign(static_cast<size_t>(n), 7.0f);
                pv[j] = v[j].data();
            }
            CLfoSin::GestionLfoBlocs(m, pv, compte, n);
            for (int64_t j = 0; j < compte; ++j) {
                for (int64_t i = 0; i < n; ++i) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(v[j][i]), std::bit_cast<uint32_t>(seul[j].GestionLfo()))
                        << n << " " << j << " " << i;
                }
                ASSERT_EQ(std::bit_cast<uint32_t>(bloc[j].Phase()), std::bit_cast<uint32_t>(seul[j].Phase()));
                ASSERT_EQ(bloc[j].SortieLfoPuissance(0.7f), seul[j].SortieLfoPuissance(0.7f));
            }
        }
    }
}

// Factors taken in runs give to the bit the factors taken one by one: depths 0, 1, within, beyond
// and undefined, sines from -1 to 1 (ends and the last table entry among them), undefined and
// infinite; runs of slowly moving sines (their entries close together or spanning about 30) and
// of scattered ones; runs not a multiple of the vector widths (the last factor answered too); a
// modulator without tables (1); with each instruction set.
TEST_P(CChorusParNiveau, LfoRunsOfFactorsMatchSingleFactors) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float profondeurs[] = {0.0f, 1.0f, 0.3f, 0.999f, -2.0f, 2.0f, nan, 1e-30f};
    const std::vector<float> bruit = effets::Bruit(200, 3);
    std::vector<float> lent(200), tresLent(200), disperse(200);
    for (size_t i = 0; i < lent.size(); ++i) {
        lent[i] = std::sin(0.01f * static_cast<float>(i)) * (i < 100 ? 1.0f : -1.0f);
        tresLent[i] = 0.9f + 0.0005f * static_cast<float>(i); // about 2 entries per step at depth 1
        disperse[i] = bruit[i];
    }
    lent[157] = 1.0f; // the last entry used (8190) at depth 1
    lent[158] = -1.0f;
    disperse[5] = nan;
    disperse[40] = inf;
    disperse[41] = -inf;
    disperse[60] = 1.0f;
    ParamLfoSin p;
    p.FreqEch = 44100.0f;
    p.NbrEch = 1;
    CLfoSin l, sans;
    ASSERT_EQ(l.Init(p, 0), 0);
    effets::RefusAllocation refus(1);
    ASSERT_EQ(sans.Init(p, 0), 1);
    for (const CLfoSin* m : {&l, &sans}) {
        for (float prof : profondeurs) {
            for (const std::vector<float>* v : {&lent, &tresLent, &disperse}) {
                for (int64_t debut : {0, 3}) {
                    for (int64_t n : {1, 9, 44, 197}) {
                        SCOPED_TRACE(testing::Message() << m->Pret() << " " << prof << " " << (v == &lent)
                                                        << " " << debut << " " << n);
                        std::vector<float> profondeur(static_cast<size_t>(n), prof), y(profondeur.size());
                        if (n > 40) {
                            profondeur[40] = 0.5f; // one depth out of line
                        }
                        const float* x = v->data() + debut;
                        const float dernier = m->PuissanceBloc(profondeur.data(), x, y.data(), n);
                        ASSERT_EQ(std::bit_cast<uint32_t>(dernier), std::bit_cast<uint32_t>(y.back()));
                        for (int64_t i = 0; i < n; ++i) {
                            ASSERT_EQ(std::bit_cast<uint32_t>(y[i]),
                                      std::bit_cast<uint32_t>(m->Puissance(profondeur[i], x[i])))
                                << i;
                        }
                    }
                }
            }
        }
    }
}

NIVEAUX_INSTANCIE(CChorusParNiveau);

// Silent input into a line whose taps reach only silence (CGestionFifo::kSeuilSilence) leaves
// their reads out: the chorus sounds as when it always reads, to the bit, its modulators running
// on through the silence. The reads stop once the taps (at most about 40 ms back here) have
// passed the last sound, not once a whole line (1000 x 96 samples) of zeros has gone in.
TEST(CChorus, SilenceLeavesTheReadsOutAndTheModulatorsRunOn) {
    const auto rendu = [](bool toujours, std::vector<float>& sg, std::vector<float>& sd) {
        GardeEssai garde;
        sEssai.LignesSansSilence = toujours;
        BancChorus banc(44100.0f);
        banc.P.Profondeur = 0.6f;
        banc.P.RateEffet = 2.0f;
        banc.P.RateStereo = 0.3f;
        banc.P.ProfStereo = 0.5f;
        banc.Commande();
        std::vector<float> x = effets::Bruit(banc.Echantillons(3.0), 3);
        std::fill(x.begin() + static_cast<std::ptrdiff_t>(banc.Echantillons(0.2)),
                  x.begin() + static_cast<std::ptrdiff_t>(banc.Echantillons(2.5)), 0.0f);
        banc.Rendu(x, sg, sd);
        return banc.E.TranchesLues();
    };
    std::vector<float> sg, sd, tg, td;
    const int64_t lus = rendu(false, sg, sd);
    const int64_t toujoursLus = rendu(true, tg, td);
    EXPECT_NE(sg.back(), 0.0f);
    EXPECT_EQ(sg, tg);
    EXPECT_EQ(sd, td);
    // 0.7 s of sound and 2.3 s of silence: the reads go on for 50 ms of the silence at most.
    EXPECT_LE(lus, toujoursLus * 75 / 300) << toujoursLus;
}

TEST(CChorus, FailedInitIsReportedAndTheChorusStaysSilent) {
    // The line, then two tables for each of the four modulators.
    effets::VerifieEchecsInit<CChorus, ParamChorus>(9);
}

} // namespace
