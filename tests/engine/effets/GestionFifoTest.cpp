// CGestionFifo: the four read modes on known histories, the mirrored wrap, reads held within the
// line's depth at any rate, ReInitFifo and a failed allocation.
#include "../NiveauxEssai.h"
#include "engine/CGestionFifo.h"

#include "BancEffets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// At 1000 Hz one millisecond is exactly one sample, so delays read as sample counts.
constexpr float kUnEchParMs = 1000.0f;

// A line of `ms` ms at `taux` Hz in read mode `mode` holding `n` samples: 1, 2, ..., n.
struct Ligne {
    CGestionFifo Fifo;
    explicit Ligne(int64_t n, int64_t mode = CGestionFifo::kModeSpline, float taux = kUnEchParMs,
                   float ms = 1.0f) {
        EXPECT_EQ(Fifo.Init(taux, ms), 0);
        ParamGestionFifo p;
        p.Mode = mode;
        Fifo.Parametrage(p, CGestionFifo::kCodeMode);
        for (int64_t k = 1; k <= n; ++k) {
            Fifo.EntreeFifo(static_cast<float>(k));
        }
    }
};

TEST(CGestionFifo, ReadModesOnAKnownHistory) {
    // After 1, 2, 3: truncated at 0 ms reads 3; linear halfway between 2 and 1 reads 1.5.
    Ligne l(3);
    EXPECT_EQ(l.Fifo.SortieFifoTronc(0.0f), 3.0f);
    EXPECT_EQ(l.Fifo.SortieFifoTronc(1.9f), 2.0f);
    EXPECT_FLOAT_EQ(l.Fifo.SortieFifoLineaire(1.5f), 1.5f);
    EXPECT_EQ(l.Fifo.SortieFifoLineaire(1.0f), 2.0f); // f = 0 gives x0 exactly
    EXPECT_FLOAT_EQ(l.Fifo.SortieFifoFIR(0.25f), 2.75f);

    // The history 1..50: the sample k calls back holds 50 - k.
    Ligne r(50);
    for (float d : {0.0f, 0.25f, 3.5f, 10.75f, 40.125f}) {
        const auto i = static_cast<int64_t>(d);
        const double f = d - static_cast<float>(i);
        const double x0 = 50.0 - static_cast<double>(i);
        const double x1 = x0 - 1.0, x2 = x0 - 2.0;
        SCOPED_TRACE(d);
        EXPECT_NEAR(r.Fifo.SortieFifoLineaire(d), (1.0 - f) * x0 + f * x1, 1e-5);
        const double spline =
            -0.5 * (1 - f) * (1 - f) * x0 + (-0.5 * (1 + f) * (1 + f) + 1.5 * f * f) * x1 - 0.5 * f * f * x2;
        EXPECT_NEAR(r.Fifo.SortieFifoSpline(d), spline, 1e-4);
        // The reversed B-spline reproduces a ramp, inverted and centred d + 0.5 samples back.
        EXPECT_NEAR(r.Fifo.SortieFifoSpline(d), -(50.0 - d - 0.5), 1e-4);
    }
}

TEST(CGestionFifo, SplineOfAConstantLineReadsMinusOne) {
    CGestionFifo fifo;
    ASSERT_EQ(fifo.Init(kUnEchParMs, 1.0f), 0);
    for (int k = 0; k < 96; ++k) {
        fifo.EntreeFifo(1.0f);
    }
    for (float d = 0.0f; d < 90.0f; d += 0.37f) {
        EXPECT_FLOAT_EQ(fifo.SortieFifo(d), -1.0f) << d; // spline is the mode after Init
    }
}

TEST(CGestionFifo, AllpassReadCarriesItsStateFromReadToRead) {
    // History 1..10; a read at 2.25 samples: x0 = 8, x1 = 7, f = 0.25.
    Ligne l(10, CGestionFifo::kModePasseTout);
    const float y1 = l.Fifo.SortieFifo(2.25f);
    EXPECT_FLOAT_EQ(y1, 7.0f + 0.75f * (8.0f - 0.0f));
    const float y2 = l.Fifo.SortieFifo(2.25f);
    EXPECT_FLOAT_EQ(y2, 7.0f + 0.75f * (8.0f - y1));
}

TEST(CGestionFifo, ModeSelectsTheRead) {
    struct Cas {
        int64_t Mode;
        float Attendu; // a read 2.5 samples back in the history 1..10
    };
    const Cas cas[] = {{CGestionFifo::kModeTronque, 8.0f},
                       {CGestionFifo::kModeLineaire, 7.5f},
                       {7, 7.5f}, // any other code reads linearly
                       {CGestionFifo::kModeSpline, -7.0f},
                       {CGestionFifo::kModePasseTout, 7.0f + 0.5f * 8.0f}};
    for (const Cas& c : cas) {
        Ligne l(10, c.Mode);
        EXPECT_FLOAT_EQ(l.Fifo.SortieFifo(2.5f), c.Attendu) << c.Mode;
    }
    // Other sub-commands change nothing.
    Ligne l(10, CGestionFifo::kModeTronque);
    ParamGestionFifo p;
    p.Mode = CGestionFifo::kModeLineaire;
    EXPECT_EQ(l.Fifo.Parametrage(p, 3), 0);
    EXPECT_EQ(l.Fifo.SortieFifo(2.5f), 8.0f);
}

TEST(CGestionFifo, HistoryStaysRightAcrossTheWrap) {
    // 1 ms at 1000 Hz: N = 96 samples. After n writes the sample k back holds n - k.
    CGestionFifo fifo;
    ASSERT_EQ(fifo.Init(kUnEchParMs, 1.0f), 0);
    ASSERT_EQ(fifo.Taille(), 96);
    for (int64_t n = 1; n <= 3 * 96 + 7; ++n) {
        fifo.EntreeFifo(static_cast<float>(n));
        for (int64_t k = 0; k < std::min<int64_t>(n, 96); ++k) {
            ASSERT_EQ(fifo.SortieFifoTronc(static_cast<float>(k)), static_cast<float>(n - k))
                << n << " " << k;
        }
    }
}

TEST(CGestionFifo, ReadsBeyondTheDepthStopAtTheOldestSampleTheModeCanServe) {
    // History 1..500 in a 96-sample line: the oldest sample held is 500 - 95 = 405.
    Ligne l(500, CGestionFifo::kModeSpline);
    const float loin = 1e6f;
    EXPECT_EQ(l.Fifo.SortieFifoTronc(loin), 405.0f);
    EXPECT_EQ(l.Fifo.SortieFifoLineaire(loin), 406.0f);                        // N - 2 back, f = 0
    EXPECT_FLOAT_EQ(l.Fifo.SortieFifoSpline(loin), -0.5f * (407.0f + 406.0f)); // N - 3 back
    EXPECT_EQ(l.Fifo.SortieFifoTronc(std::numeric_limits<float>::infinity()), 405.0f);
    // Negative and undefined delays read the most recent sample.
    EXPECT_EQ(l.Fifo.SortieFifoTronc(-3.0f), 500.0f);
    EXPECT_EQ(l.Fifo.SortieFifoTronc(std::numeric_limits<float>::quiet_NaN()), 500.0f);

    // Above 96 kHz the longest delay needs more samples than the line holds (10 ms at 192 kHz:
    // 1920 samples in a 960-sample line); the read stops at the line's depth.
    CGestionFifo rapide;
    ASSERT_EQ(rapide.Init(192000.0f, 10.0f), 0);
    ASSERT_EQ(rapide.Taille(), 960);
    for (int64_t n = 1; n <= 3000; ++n) {
        rapide.EntreeFifo(static_cast<float>(n));
    }
    EXPECT_EQ(rapide.SortieFifoTronc(10.0f), 3000.0f - 959.0f);
    EXPECT_FLOAT_EQ(rapide.SortieFifoSpline(10.0f), -0.5f * (3000.0f - 957.0f + 3000.0f - 958.0f));
}

TEST(CGestionFifo, ReInitSilencesWithoutMovingTheIndices) {
    Ligne l(130, CGestionFifo::kModeTronque);
    l.Fifo.ReInitFifo();
    for (float d = 0.0f; d < 96.0f; d += 1.0f) {
        ASSERT_EQ(l.Fifo.SortieFifo(d), 0.0f);
    }
    l.Fifo.EntreeFifo(7.0f);
    EXPECT_EQ(l.Fifo.SortieFifo(0.0f), 7.0f);
    EXPECT_EQ(l.Fifo.SortieFifo(1.0f), 0.0f);
}

// A line is silent once its last N writes were 0, or once zeroed, whether written one sample or a
// run at a time; a single value other than 0 (a NaN too) ends it until N more zeros follow.
TEST(CGestionFifo, SilentOnlyWhenEverySampleItHoldsIsZero) {
    CGestionFifo f;
    ASSERT_EQ(f.Init(kUnEchParMs, 10.0f), 0);
    const int64_t n = f.Taille();
    EXPECT_TRUE(f.Muette()); // zeroed by Init
    const auto zeros = [&](int64_t nbr, bool bloc) {
        const std::vector<float> z(static_cast<size_t>(nbr), 0.0f);
        if (bloc) {
            f.EntreeFifoBloc(z.data(), nbr);
        } else {
            for (int64_t k = 0; k < nbr; ++k) {
                f.EntreeFifo(0.0f);
            }
        }
    };
    for (const float x : {0.5f, -0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        for (bool bloc : {false, true}) {
            SCOPED_TRACE(testing::Message() << x << (bloc ? " in a run" : " alone"));
            std::vector<float> v = {0.0f, x, 0.0f, 0.0f};
            if (bloc) {
                f.EntreeFifoBloc(v.data(), 4);
            } else {
                for (float e : v) {
                    f.EntreeFifo(e);
                }
            }
            if (x == 0.0f) { // -0 is 0
                EXPECT_TRUE(f.Muette());
                continue;
            }
            EXPECT_FALSE(f.Muette());
            zeros(n - 3, bloc); // the value is still held, N - 1 writes back
            EXPECT_FALSE(f.Muette());
            zeros(1, bloc);
            EXPECT_TRUE(f.Muette());
        }
    }
    f.EntreeFifo(1.0f);
    f.ReInitFifo();
    EXPECT_TRUE(f.Muette());
    EXPECT_TRUE(CGestionFifo::Nuls(std::vector<float>(5, -0.0f).data(), 5));
    EXPECT_FALSE(CGestionFifo::Nuls(std::vector<float>{0.0f, 1e-30f}.data(), 2));
}

// For the effects' idle test, a line is silent at a delay once every write a spline read there
// reaches (the d + 3 latest at d samples) lay below kSeuilSilence, or the line was zeroed since;
// one value at the bound or beyond (a NaN too) ends it until that many faint writes follow,
// whether written one sample or a run at a time. A read there answers less than the bound.
TEST(CGestionFifo, SilentAtADelayOnceEveryWriteItsReadsReachIsFaint) {
    constexpr float kFaible = 0.99f * CGestionFifo::kSeuilSilence;
    CGestionFifo f;
    ASSERT_EQ(f.Init(kUnEchParMs, 10.0f), 0);
    const int64_t n = f.Taille();
    const auto plage = [](float ms) {
        CGestionFifo::Plage p;
        p.Ajoute(ms);
        return p;
    };
    const auto ecrit = [&](const std::vector<float>& v, bool bloc) {
        if (bloc) {
            f.EntreeFifoBloc(v.data(), static_cast<int64_t>(v.size()));
        } else {
            for (float e : v) {
                f.EntreeFifo(e);
            }
        }
    };
    EXPECT_TRUE(f.SilencieuseSur(plage(1e9f))); // zeroed by Init
    for (const float x :
         {CGestionFifo::kSeuilSilence, -0.5f, std::numeric_limits<float>::quiet_NaN(), -kFaible}) {
        for (bool bloc : {false, true}) {
            SCOPED_TRACE(testing::Message() << x << (bloc ? " in a run" : " alone"));
            ecrit({kFaible, x, -kFaible}, bloc);
            const bool faible = std::fabs(x) < CGestionFifo::kSeuilSilence;
            // Writes since x: 1. A read at 5 samples reaches x until 8 faint writes have followed.
            for (int64_t depuis = 1; depuis <= 9; ++depuis) {
                EXPECT_EQ(f.SilencieuseSur(plage(5.0f)), faible || depuis >= 8) << depuis;
                EXPECT_EQ(f.SilencieuseSur(plage(0.0f)), faible || depuis >= 3) << depuis;
                if (f.SilencieuseSur(plage(5.0f))) {
                    for (float t = 0.0f; t <= 5.0f; t += 0.25f) {
                        ASSERT_LT(std::fabs(f.SortieFifoSpline(t)), CGestionFifo::kSeuilSilence) << t;
                    }
                }
                ecrit({depuis % 2 == 0 ? 0.0f : kFaible}, bloc);
            }
            // Delays beyond the line read at its depth: they reach x until n faint writes follow.
            EXPECT_EQ(f.SilencieuseSur(plage(1e9f)), faible);
            ecrit(std::vector<float>(static_cast<size_t>(n - 10), -kFaible), bloc);
            EXPECT_TRUE(f.SilencieuseSur(plage(1e9f)));
        }
    }
    f.EntreeFifo(1.0f);
    EXPECT_FALSE(f.SilencieuseSur(plage(0.0f)));
    f.ReInitFifo();
    EXPECT_TRUE(f.SilencieuseSur(plage(1e9f)));
    EXPECT_TRUE(CGestionFifo::Faibles(std::vector<float>{0.0f, kFaible, -kFaible, -0.0f}.data(), 4));
    for (const float x : {CGestionFifo::kSeuilSilence, -CGestionFifo::kSeuilSilence,
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(CGestionFifo::Faibles(std::vector<float>{0.0f, x}.data(), 2)) << x;
    }
}

TEST(CGestionFifo, RateChangeKeepsMillisecondsAndDepth) {
    CGestionFifo fifo;
    ASSERT_EQ(fifo.Init(44100.0f, 10.0f), 0);
    fifo.ChgtFreq(96000.0f);
    EXPECT_EQ(fifo.Taille(), 960);
    ParamGestionFifo p;
    p.Mode = CGestionFifo::kModeTronque;
    fifo.Parametrage(p, CGestionFifo::kCodeMode);
    for (int64_t n = 1; n <= 1000; ++n) {
        fifo.EntreeFifo(static_cast<float>(n));
    }
    EXPECT_EQ(fifo.SortieFifo(5.0f), 1000.0f - 480.0f);
}

// Spline reads of a run give, to the bit, what single reads give when the writes and reads of
// the run are interleaved: read-then-write (offset 0, the stereo delay) and write-then-read
// (offset 1 - n, the chorus), with runs that are not a multiple of four or eight, delays that
// are held at 0 or at the depth, runs at one constant delay, and runs SplineBlocPossible
// refuses; the runs with each instruction set this processor has.
void VerifieLecturesSpline() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Cas {
        bool LitAvant;    // reads before the run's writes
        int64_t N;        // run length
        float Debut, Pas; // delays Debut + Pas i ms
        float Special;    // put at i = 3 when not 0
        bool Possible;
    };
    const Cas cas[] = {
        {true, 44, 5.0f, 0.37f, 0.0f, true},  {true, 43, 250.0f, -0.01f, 1e6f, true},
        {true, 44, 0.5f, 0.0f, 0.0f, false},  {true, 44, 5.0f, 0.1f, nan, false},
        {false, 44, 5.0f, 0.37f, 0.0f, true}, {false, 7, 0.0f, 0.011f, -3.0f, true},
        {false, 64, 1.0f, 0.02f, nan, true},  {false, 44, 2180.0f, 0.0f, 0.0f, false},
        {true, 44, 250.3f, 0.0f, 0.0f, true}, {false, 43, 3.7f, 0.0f, 0.0f, true},
        {true, 44, 1e6f, 0.0f, 0.0f, true},   {false, 1, 4.0f, 0.0f, 0.0f, true},
        {false, 9, 0.2f, 0.05f, 0.0f, true},
    };
    const std::vector<float> bruit = effets::Bruit(100000, 11);
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.LitAvant << " " << c.N << " " << c.Debut);
        CGestionFifo bloc, seul;
        ASSERT_EQ(bloc.Init(44100.0f, 1000.0f), 0);
        ASSERT_EQ(seul.Init(44100.0f, 1000.0f), 0);
        for (size_t i = 0; i + 100 < bruit.size(); ++i) { // past the wrap of the 96000 samples
            bloc.EntreeFifo(bruit[i]);
            seul.EntreeFifo(bruit[i]);
        }
        const float* x = bruit.data() + bruit.size() - 100;
        std::vector<float> t(static_cast<size_t>(c.N)), y(t.size()), attendu(t.size());
        CGestionFifo::Plage plage;
        for (int64_t i = 0; i < c.N; ++i) {
            t[i] = c.Debut + c.Pas * static_cast<float>(i);
            if (i == 3 && c.Special != 0.0f) {
                t[i] = c.Special;
            }
            plage.Ajoute(t[i]);
        }
        const int64_t decalage = c.LitAvant ? 0 : 1 - c.N;
        ASSERT_EQ(bloc.SplineBlocPossible(plage, c.N, decalage), c.Possible);
        if (!c.Possible) {
            continue;
        }
        if (!c.LitAvant) {
            bloc.EntreeFifoBloc(x, c.N);
        }
        bloc.SortieFifoSplineBloc(t.data(), y.data(), c.N, decalage);
        for (int64_t i = 0; i < c.N; ++i) {
            if (!c.LitAvant) {
                seul.EntreeFifo(x[i]);
            }
            attendu[i] = seul.SortieFifoSpline(t[i]);
            if (c.LitAvant) {
                seul.EntreeFifo(x[i]);
            }
        }
        for (int64_t i = 0; i < c.N; ++i) {
            ASSERT_EQ(y[i], attendu[i]) << i;
        }
        if (c.LitAvant) {
            bloc.EntreeFifoBloc(x, c.N);
        }
        EXPECT_EQ(bloc.SortieFifoTronc(0.0f), seul.SortieFifoTronc(0.0f));
    }
}

class CGestionFifoParNiveau : public niveaux::ParNiveau {};

TEST_P(CGestionFifoParNiveau, RunsOfSplineReadsMatchSingleReads) {
    VerifieLecturesSpline();
}

NIVEAUX_INSTANCIE(CGestionFifoParNiveau);

TEST(CGestionFifo, FailedAllocationIsReportedAndTheLineStaysInert) {
    CGestionFifo fifo;
    {
        effets::RefusAllocation refus(0);
        EXPECT_EQ(fifo.Init(48000.0f, 100.0f), 1);
    }
    fifo.EntreeFifo(1.0f);
    EXPECT_EQ(fifo.SortieFifo(0.0f), 0.0f);
    EXPECT_EQ(fifo.SortieFifoPasseTout(0.0f), 0.0f);
    fifo.ReInitFifo();
    // A later AllocationFifo provides the buffer; a second one keeps it.
    EXPECT_EQ(fifo.AllocationFifo(), 0);
    fifo.EntreeFifo(2.0f);
    EXPECT_EQ(fifo.SortieFifoTronc(0.0f), 2.0f);
    EXPECT_EQ(fifo.AllocationFifo(), 0);
    EXPECT_EQ(fifo.SortieFifoTronc(0.0f), 2.0f);
    fifo.Fin();
    fifo.Fin();
    EXPECT_EQ(fifo.SortieFifo(0.0f), 0.0f);
}

} // namespace
