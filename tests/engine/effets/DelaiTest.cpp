// CDelai: echo times (manual, tempo-synced, held at 3000 ms and at the line's depth), the
// inversion of every echo, feedback and cross gains held at 0.99 together, the time glide, the
// rate change, ReStart and a failed Init.
#include "engine/CDelai.h"
#include "engine/ReglagesEssai.h"

#include "BancEffets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using effets::kTaux;
using essai::N;
constexpr float kSilenceDb = -400.0f; // a gain of 0 for every purpose

struct BancDelai {
    CDelai Delai;
    ParamDelaiSte Param;
    float Fs;
    explicit BancDelai(float fs) : Fs(fs) {
        // As the engine does: Init at 44100 Hz, then the host's rate.
        EXPECT_EQ(Delai.Init(44100), 0);
        if (fs != 44100.0f) {
            Delai.ChgtFreq(fs);
        }
        Param.NiveauDelai[0] = Param.NiveauDelai[1] = kSilenceDb;
        Param.CrossDelai[0] = Param.CrossDelai[1] = kSilenceDb;
        Param.TempsDelai[0] = Param.TempsDelai[1] = 10.0f;
        Commande();
    }
    void Commande() { EXPECT_EQ(Delai.Parametrage(Param, CDelai::kCodeReglages), 0); }
    // Renders the inputs block by block (lengths rounded down to whole blocks) into fresh outputs.
    void Stereo(const std::vector<float>& g, const std::vector<float>& d, std::vector<float>& sg,
                std::vector<float>& sd) {
        sg.assign(g.size(), 0.0f);
        sd.assign(g.size(), 0.0f);
        for (size_t i = 0; i + N <= g.size(); i += N) {
            Delai.TraitementStereo(g.data() + i, d.data() + i, sg.data() + i, sd.data() + i, N);
        }
    }
    void Mono(const std::vector<float>& x, std::vector<float>& sg, std::vector<float>& sd) {
        sg.assign(x.size(), 0.0f);
        sd.assign(x.size(), 0.0f);
        for (size_t i = 0; i + N <= x.size(); i += N) {
            Delai.TraitementMono(x.data() + i, sg.data() + i, sd.data() + i, N);
        }
    }
    // Silence while the times glide to their targets (10000-sample time constant) and the lines
    // empty.
    void Repos() {
        std::vector<float> z(200000, 0.0f), sg, sd;
        Mono(z, sg, sd);
    }
    std::vector<float> Impulsion(double secondes) const {
        std::vector<float> x(static_cast<size_t>(secondes * Fs) / N * N, 0.0f);
        x[0] = 1.0f;
        return x;
    }
};

// The spline read centres an echo half a sample behind the most recent sample, which is the
// previous input: 1.5 samples behind the set time. Reads stop at the line's depth, 3000 x 96
// samples minus the spline's two neighbours.
double CentreAttendu(double ms, double fs) {
    return std::min(ms * fs / 1000.0, 3000.0 * 96.0 - 3.0) + 1.5;
}

TEST(CDelai, EchoTimesManualAndTempoSynced) {
    struct Cas {
        int64_t Sync;
        float Tempo;
        int64_t Ratio[2];
        float Temps[2];
        double Attendu[2]; // ms
    };
    const Cas cas[] = {
        {1, 120.0f, {1, -2}, {10.0f, 10.0f}, {500.0, 250.0}},  // a beat at 120 BPM is 500 ms
        {1, 120.0f, {8, 3}, {10.0f, 10.0f}, {3000.0, 1500.0}}, // 4000 ms held at 3000
        {1, 0.0f, {1, 1}, {123.4f, 37.0f}, {123.4, 37.0}},     // tempo 0 keeps the manual times
        {0, 120.0f, {1, 1}, {80.0f, 3500.0f}, {80.0, 3000.0}}, // no sync; manual held at 3000
    };
    for (float fs : kTaux) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(testing::Message()
                         << fs << " Hz, " << c.Attendu[0] << " / " << c.Attendu[1] << " ms");
            BancDelai banc(fs);
            banc.Param.SyncTempo = c.Sync;
            banc.Param.Tempo = c.Tempo;
            for (int k = 0; k < 2; ++k) {
                banc.Param.RatioSync[k] = c.Ratio[k];
                banc.Param.TempsDelai[k] = c.Temps[k];
            }
            banc.Commande();
            banc.Repos();
            std::vector<float> sg, sd;
            banc.Mono(banc.Impulsion(3.2), sg, sd);
            const std::vector<float>* sorties[2] = {&sg, &sd};
            for (int k = 0; k < 2; ++k) {
                const auto echos = effets::Echos(*sorties[k], 0, static_cast<int64_t>(sg.size()));
                ASSERT_EQ(echos.size(), 1u) << k;
                EXPECT_NEAR(echos[0].Centre, CentreAttendu(c.Attendu[k], fs), 0.02) << k;
                EXPECT_NEAR(echos[0].Somme, -1.0, 1e-5) << k; // inverted, wet 0 dB
            }
        }
    }
}

// An impulse into one side: the first echo (sum -1) comes back on that side only; the second
// echo carries the feedback on the same side and the cross gain on the other, each inverted
// again. Every feedback is held at 0.99, then each cross gain at 0.99 minus the feedback of the
// line it feeds.
TEST(CDelai, FeedbackPlusCrossFeedbackNeverAbove099) {
    struct Cas {
        float RetourDb, CroiseDb;
    };
    const Cas cas[] = {{0.0f, 0.0f}, {6.0f, -6.0f}, {-6.0f, 0.0f}, {-6.0f, -9.0f}, {-20.0f, -1.0f}};
    for (const Cas& c : cas) {
        const double retour = std::min(std::pow(10.0, c.RetourDb / 20.0), 0.99);
        const double croise = std::min(std::pow(10.0, c.CroiseDb / 20.0), 0.99 - retour);
        for (int cote = 0; cote < 2; ++cote) {
            SCOPED_TRACE(testing::Message() << c.RetourDb << " / " << c.CroiseDb << " dB, side " << cote);
            BancDelai banc(48000.0f);
            for (int k = 0; k < 2; ++k) {
                banc.Param.NiveauDelai[k] = c.RetourDb;
                banc.Param.CrossDelai[k] = c.CroiseDb;
            }
            banc.Commande();
            banc.Repos();
            std::vector<float> x = banc.Impulsion(0.025), zero(x.size(), 0.0f), sg, sd;
            if (cote == 0) {
                banc.Stereo(x, zero, sg, sd);
            } else {
                banc.Stereo(zero, x, sg, sd);
            }
            const std::vector<float>& meme = cote == 0 ? sg : sd;
            const std::vector<float>& autre = cote == 0 ? sd : sg;
            // 10 ms = 480 samples: echoes around 481.5 and 961.5.
            const auto e1 = effets::Echos(meme, 400, 700), e2 = effets::Echos(meme, 900, 1100);
            const auto a1 = effets::Echos(autre, 400, 700), a2 = effets::Echos(autre, 900, 1100);
            ASSERT_EQ(e1.size(), 1u);
            EXPECT_NEAR(e1[0].Somme, -1.0, 1e-5);
            EXPECT_TRUE(a1.empty());
            ASSERT_EQ(e2.size(), 1u);
            EXPECT_NEAR(e2[0].Somme, retour, 1e-5);
            if (croise > 1e-6) {
                ASSERT_EQ(a2.size(), 1u);
                EXPECT_NEAR(a2[0].Somme, croise, 1e-5);
            } else {
                EXPECT_TRUE(a2.empty());
            }
        }
    }
}

// After a change of time, each echo of an impulse train lies where the time has glided to:
// T(n) = new + (old - new) exp(-n / 10000), n samples since the command.
TEST(CDelai, TimeGlidesWithA10000SampleTimeConstant) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        BancDelai banc(fs);
        banc.Param.TempsDelai[0] = banc.Param.TempsDelai[1] = 100.0f;
        banc.Commande();
        banc.Repos();
        banc.Param.TempsDelai[0] = banc.Param.TempsDelai[1] = 50.0f;
        banc.Commande();
        // Impulses 60 ms apart, so that no two echoes share the 50 ms span an echo can move in.
        const auto periode = static_cast<size_t>(0.06 * fs);
        std::vector<float> x(60000 / N * N, 0.0f), sg, sd;
        for (size_t i = 0; i < x.size(); i += periode) {
            x[i] = 1.0f;
        }
        banc.Mono(x, sg, sd);
        // The echo of the impulse at m lies between m + new and m + old samples; at its centre c
        // the time is c - m - 1.5 samples.
        const double ancien = 100.0 * fs / 1000.0, nouveau = 50.0 * fs / 1000.0;
        size_t verifies = 0;
        for (size_t m = 0; m + periode + static_cast<size_t>(ancien) < x.size(); m += periode) {
            const auto echos = effets::Echos(sg, static_cast<int64_t>(m + nouveau) - 2,
                                             static_cast<int64_t>(m + ancien) + 4);
            ASSERT_EQ(echos.size(), 1u) << m;
            const double c = echos[0].Centre;
            const double t = c - static_cast<double>(m) - 1.5;
            const double attendu = nouveau + (ancien - nouveau) * std::exp(-c / 10000.0);
            EXPECT_NEAR(t, attendu, 0.01 * (ancien - nouveau)) << m;
            ++verifies;
        }
        EXPECT_GE(verifies, x.size() / periode - 2);
    }
}

TEST(CDelai, WetLevelAndReStart) {
    BancDelai banc(48000.0f);
    banc.Param.Wet = -6.0f;
    banc.Commande();
    banc.Repos();
    std::vector<float> x = banc.Impulsion(0.02), sg, sd;
    banc.Mono(x, sg, sd);
    const auto echos = effets::Echos(sg, 0, static_cast<int64_t>(sg.size()));
    ASSERT_EQ(echos.size(), 1u);
    EXPECT_NEAR(echos[0].Somme, -std::pow(10.0, -6.0 / 20.0), 1e-4);

    // An impulse in flight is gone after ReStart.
    x.assign(x.size(), 0.0f);
    x[0] = 1.0f;
    std::vector<float> debut(x.begin(), x.begin() + N), reste(x.begin() + N, x.end());
    banc.Mono(debut, sg, sd);
    banc.Delai.ReStart();
    banc.Mono(reste, sg, sd);
    for (float v : sg) {
        ASSERT_EQ(v, 0.0f);
    }

    // The time stays where it glided: the next impulse echoes at the set time at once, as before
    // the restart, with nothing gliding back from the time Init starts with.
    banc.Delai.ReStart();
    x.assign(x.size(), 0.0f);
    x[0] = 1.0f;
    banc.Mono(x, sg, sd);
    const auto apres = effets::Echos(sg, 0, static_cast<int64_t>(sg.size()));
    ASSERT_EQ(apres.size(), 1u);
    EXPECT_NEAR(apres[0].Centre, CentreAttendu(10.0, 48000.0), 0.01);
    EXPECT_NEAR(apres[0].Somme, echos[0].Somme, 1e-6);
}

TEST(CDelai, InputsMayBeTheOutputs) {
    BancDelai a(48000.0f), b(48000.0f);
    std::vector<float> g(4400), d(4400);
    for (size_t i = 0; i < g.size(); ++i) {
        g[i] = std::sin(0.01f * static_cast<float>(i));
        d[i] = std::cos(0.023f * static_cast<float>(i));
    }
    std::vector<float> sg, sd;
    a.Stereo(g, d, sg, sd);
    for (size_t i = 0; i < g.size(); i += N) {
        b.Delai.TraitementStereo(g.data() + i, d.data() + i, g.data() + i, d.data() + i, N);
    }
    for (size_t i = 0; i < g.size(); ++i) {
        ASSERT_EQ(g[i], std::sin(0.01f * static_cast<float>(i)) + sg[i]) << i;
        ASSERT_EQ(d[i], std::cos(0.023f * static_cast<float>(i)) + sd[i]) << i;
    }
}

// A block of 44 samples gives, to the bit, what 44 calls of one sample give, while the times
// glide (10000-sample time constant) from 1000 ms to echoes shorter than a block (read sample by
// sample between the writes) and back up (read over the whole block). The gains stay put: they
// settle within the first block, which both render as one call.
// Silent input into lines whose reads reach only silence (values below
// CGestionFifo::kSeuilSilence, -300 dBFS) leaves the reads out. Through an echo tail that rings
// for about two seconds with feedback, the long silence after it and the echo of a
// second impulse, the delay sounds as when it always reads: to the bit wherever that lies above
// -300 dBFS, and within 1e-14 (-280 dBFS) of it everywhere. The reads stop within a few blocks
// of the echo's fall below the bound, not once a whole line (3000 x 96 samples) of zeros has
// gone in after the echo's last float above zero (another second).
TEST(CDelai, SilenceLeavesTheReadsOutButNeverCutsAnEcho) {
    constexpr size_t kBlocs = 12000; // 12 s
    const auto rendu = [](bool toujours, std::vector<float>& sg, std::vector<float>& sd,
                          std::vector<int64_t>& lus) {
        GardeEssai garde;
        sEssai.LignesSansSilence = toujours;
        BancDelai b(44100.0f);
        b.Param.NiveauDelai[0] = -3.0f;
        b.Param.NiveauDelai[1] = -4.0f;
        b.Param.CrossDelai[0] = -9.0f;
        b.Param.Wet = -1.0f;
        b.Param.TempsDelai[0] = 10.0f;
        b.Param.TempsDelai[1] = 7.0f;
        b.Commande();
        std::vector<float> x(N * kBlocs, 0.0f);
        x[3] = 1.0f;
        x[N * 11000 + 5] = -0.5f;
        sg.assign(x.size(), 0.0f);
        sd.assign(x.size(), 0.0f);
        for (size_t i = 0; i < x.size(); i += N) {
            b.Delai.TraitementMono(x.data() + i, sg.data() + i, sd.data() + i, N);
            lus.push_back(b.Delai.TranchesLues());
        }
    };
    std::vector<float> sg, sd, tg, td;
    std::vector<int64_t> lus, toujoursLus;
    rendu(false, sg, sd, lus);
    rendu(true, tg, td, toujoursLus);
    ASSERT_EQ(toujoursLus.back(), static_cast<int64_t>(kBlocs));
    // Still ringing after a second.
    EXPECT_TRUE(std::any_of(sg.begin() + 44100, sg.begin() + 44100 + 882, [](float e) { return e != 0.0f; }));
    EXPECT_TRUE(
        std::any_of(sg.begin() + N * 11000, sg.begin() + N * 11100, [](float e) { return e != 0.0f; }));
    // The block after which the reference's echo stays below the bound.
    size_t fin = 0;
    for (size_t i = 0; i < N * 11000; ++i) {
        const float e = std::max(std::fabs(tg[i]), std::fabs(td[i]));
        ASSERT_TRUE(std::isfinite(e));
        fin = e >= CGestionFifo::kSeuilSilence ? i / N + 1 : fin;
    }
    EXPECT_GT(fin, 1000u);
    EXPECT_LT(fin, 3000u);
    // Once a little more than the deepest read (10 ms, 10 blocks) has gone by, no reads until the
    // second impulse; then they read again.
    EXPECT_EQ(lus[11000 - 1], lus[fin + 12]);
    EXPECT_GT(lus.back(), lus[11000 - 1]);
    for (const auto& [a, b] : {std::pair{&sg, &tg}, std::pair{&sd, &td}}) {
        for (size_t i = 0; i < a->size(); ++i) {
            if ((*a)[i] != (*b)[i]) {
                ASSERT_LT(std::fabs((*b)[i]), CGestionFifo::kSeuilSilence) << i;
                ASSERT_LT(std::fabs((*a)[i] - (*b)[i]), 1e-14f) << i;
            }
        }
    }
}

TEST(CDelai, BlocksSoundAsSampleBySample) {
    constexpr size_t kBlocs = 3200;
    const std::vector<float> g = effets::Bruit(N * kBlocs, 8), d = effets::Bruit(N * kBlocs, 9);
    BancDelai bloc(44100.0f), seul(44100.0f);
    std::vector<float> g1(g.size(), 0.0f), d1(g1), g2(g1), d2(g1);
    for (size_t b = 0; b < kBlocs; ++b) {
        if (b == 0 || b == 2400) {
            for (BancDelai* c : {&bloc, &seul}) {
                c->Param.NiveauDelai[0] = -3.0f;
                c->Param.NiveauDelai[1] = -4.0f;
                c->Param.CrossDelai[0] = c->Param.CrossDelai[1] = -9.0f;
                c->Param.Wet = -2.0f;
                c->Param.TempsDelai[0] = b == 0 ? 0.3f : 40.0f;
                c->Param.TempsDelai[1] = b == 0 ? 0.1f : 30.0f;
                c->Commande();
            }
        }
        const size_t i = b * N;
        bloc.Delai.TraitementStereo(g.data() + i, d.data() + i, g1.data() + i, d1.data() + i, N);
        if (b == 0) {
            seul.Delai.TraitementStereo(g.data(), d.data(), g2.data(), d2.data(), N);
        } else {
            for (size_t k = i; k < i + N; ++k) {
                seul.Delai.TraitementStereo(g.data() + k, d.data() + k, g2.data() + k, d2.data() + k, 1);
            }
        }
    }
    for (size_t i = 0; i < g.size(); ++i) {
        ASSERT_EQ(g1[i], g2[i]) << i;
        ASSERT_EQ(d1[i], d2[i]) << i;
    }
}

TEST(CDelai, FailedInitIsReportedAndTheDelayStaysSilent) {
    for (int64_t n = 0; n < 2; ++n) {
        CDelai delai;
        {
            effets::RefusAllocation refus(n);
            EXPECT_EQ(delai.Init(48000), 1) << n;
            EXPECT_EQ(effets::Refusees, 1) << n;
        }
        effets::ResteMuet([&](auto... a) { delai.TraitementMono(a...); });
        delai.ReStart();
        delai.Fin();
        delai.Fin();
    }
}

} // namespace
