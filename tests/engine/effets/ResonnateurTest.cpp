// CResonnateur: bit-exact pass-through at 0 dB, band responses and the Q law against the analog
// prototypes, the mirror of a cut, shelves deaf to quality, the coefficient glide, band indices
// held in range, and the rate change.
#include "engine/CResonnateur.h"

#include "BancEffets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using effets::kTaux;
using essai::N;

struct BandeAttendue {
    double Frequence;
    double Reference; // bells: neutral Q = Frequence / Reference
    int Type;         // 4 bell, 8 high shelf, 9 low shelf
};
constexpr BandeAttendue kBandes[14] = {
    {80, 0, 9},      {125, 95, 4},    {175, 125, 4},   {250, 175, 4},   {350, 250, 4},
    {500, 350, 4},   {700, 500, 4},   {1000, 700, 4},  {1400, 1000, 4}, {2000, 1400, 4},
    {2800, 2000, 4}, {4000, 2800, 4}, {5600, 2400, 4}, {6400, 0, 8},
};

// The Q law: neutral Q times 1 + 20 (q - 0.5) above the middle, divided by 1 + 20 (0.5 - q) below.
double QAttendu(int64_t b, double q) {
    if (kBandes[b].Type != 4) {
        return 0.707;
    }
    const double neutre = kBandes[b].Frequence / kBandes[b].Reference;
    return q > 0.5 ? neutre * (1.0 + 20.0 * (q - 0.5)) : neutre / (1.0 + 20.0 * (0.5 - q));
}

// |H| of band b at f Hz: the analog prototype at the image x = 2 fs tan(pi f / fs) of f, with
// the corner prewarped the same way. A cut is the exact inverse of the boost of the same size.
double ReponseAttendueDb(int64_t b, double gainDb, double q, double f, double fs) {
    const double g = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double w = 2.0 * fs * std::tan(std::numbers::pi * kBandes[b].Frequence / fs);
    const double x = 2.0 * fs * std::tan(std::numbers::pi * f / fs);
    const double Q = QAttendu(b, q);
    const std::complex<double> s(0.0, x);
    std::complex<double> num, den = s * s + (w / Q) * s + w * w;
    switch (kBandes[b].Type) {
    case 4:
        num = s * s + g * (w / Q) * s + w * w;
        break;
    case 9:
        num = s * s + std::sqrt(g) * (w / Q) * s + g * w * w;
        break;
    default:
        num = g * s * s + std::sqrt(g) * (w / Q) * s + w * w;
        break;
    }
    const double db = 20.0 * std::log10(std::abs(num / den));
    return gainDb < 0.0 ? -db : db;
}

struct BancResonnateur {
    CResonnateur Bank;
    float Fs;
    explicit BancResonnateur(float fs) : Fs(fs) {
        // As the engine does: Init at 44100 Hz, then the host's rate.
        EXPECT_EQ(Bank.Init(44100), 0);
        if (fs != 44100.0f) {
            Bank.ChgtFreq(fs);
        }
    }
    void Bande(int64_t b, float gainDb, float q) {
        ParamResonnateur p;
        p.Index = b;
        p.GainBande = gainDb;
        p.QualBande = q;
        EXPECT_EQ(Bank.Parametrage(p, CResonnateur::kCodeBande), 0);
    }
    void Blocs(std::vector<float>& x) {
        for (size_t i = 0; i + N <= x.size(); i += N) {
            Bank.Traitement(x.data() + i, N);
        }
    }
    // Silence long enough for every glide to end (about 50 time constants).
    void Repos() {
        std::vector<float> z(static_cast<size_t>(Fs * 0.1f) / N * N, 0.0f);
        Blocs(z);
    }
    std::vector<float> Impulsion(size_t n = 1 << 15) {
        std::vector<float> h(n, 0.0f);
        h[0] = 1.0f;
        Blocs(h);
        return h;
    }
};

TEST(CResonnateur, AllBandsAtZeroDbPassTheBusBitForBit) {
    BancResonnateur banc(48000.0f);
    const std::vector<float> entree = effets::Bruit(44 * 200, 1);
    std::vector<float> x = entree;
    banc.Blocs(x); // nothing commanded yet
    EXPECT_EQ(x, entree);
    // A band switched on, then every band set to 0 dB with any quality.
    banc.Bande(5, 6.0f, 0.5f);
    banc.Blocs(x);
    for (int64_t b = 0; b < 14; ++b) {
        banc.Bande(b, 0.0f, static_cast<float>(b) / 13.0f);
    }
    x = entree;
    banc.Blocs(x);
    EXPECT_EQ(x, entree);
    banc.Bank.Traitement(nullptr, N); // no buffer: nothing happens
}

TEST(CResonnateur, BandResponsesFollowThePrototypesAndTheQLaw) {
    struct Cas {
        int64_t Bande;
        float GainDb;
        float Q;
    };
    const Cas cas[] = {
        {5, 6.0f, 0.5f},                     // bell of Q 500/350 at 500 Hz
        {5, -6.0f, 0.5f},                    // its mirror
        {12, 9.0f, 0.5f},                    // Q 5600/2400
        {7, 6.0f, 1.0f},                     // Q 11 x 1000/700
        {7, -12.0f, 0.0f},                   // Q (1000/700) / 11
        {1, 3.0f, 0.8f},                     // Q 125/95 x 7
        {9, -4.0f, 0.3f},                    // Q (2000/1400) / 5
        {0, 6.0f, 0.5f},                     // low shelf at 80 Hz
        {0, -9.0f, 0.5f},  {13, 6.0f, 0.5f}, // high shelf at 6400 Hz
        {13, -3.0f, 0.9f},
    };
    for (float fs : kTaux) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(testing::Message()
                         << fs << " Hz, band " << c.Bande << ", " << c.GainDb << " dB, q " << c.Q);
            BancResonnateur banc(fs);
            banc.Bande(c.Bande, c.GainDb, c.Q);
            banc.Repos();
            const std::vector<float> h = banc.Impulsion();
            const double f0 = kBandes[c.Bande].Frequence;
            for (double r : {0.125, 0.5, 0.8, 1.0, 1.25, 2.0, 8.0}) {
                const double f = f0 * r;
                if (f > 0.45 * fs) {
                    continue;
                }
                EXPECT_NEAR(effets::ReponseDb(h, f, fs), ReponseAttendueDb(c.Bande, c.GainDb, c.Q, f, fs),
                            0.01)
                    << f << " Hz";
            }
            // Anchors: a bell reaches its gain at its frequency, a shelf on its plateau.
            if (kBandes[c.Bande].Type == 4) {
                EXPECT_NEAR(effets::ReponseDb(h, f0, fs), c.GainDb, 0.01);
            } else if (kBandes[c.Bande].Type == 9) {
                EXPECT_NEAR(effets::ReponseDb(h, 5.0, fs), c.GainDb, 0.05);
            } else {
                EXPECT_NEAR(effets::ReponseDb(h, 0.49 * fs, fs), c.GainDb, 0.05);
            }
        }
    }
}

TEST(CResonnateur, ShelvesIgnoreQuality) {
    for (int64_t b : {0, 13}) {
        BancResonnateur a(48000.0f), z(48000.0f);
        a.Bande(b, 7.5f, 0.0f);
        z.Bande(b, 7.5f, 1.0f);
        a.Repos();
        z.Repos();
        EXPECT_EQ(a.Impulsion(4096), z.Impulsion(4096)) << b;
    }
}

TEST(CResonnateur, BandIndexIsHeldWithinTheBank) {
    BancResonnateur haut(48000.0f), treize(48000.0f), bas(48000.0f), zero(48000.0f);
    haut.Bande(40, 6.0f, 0.5f);
    treize.Bande(13, 6.0f, 0.5f);
    bas.Bande(-3, 6.0f, 0.5f);
    zero.Bande(0, 6.0f, 0.5f);
    for (BancResonnateur* b : {&haut, &treize, &bas, &zero}) {
        b->Repos();
    }
    EXPECT_EQ(haut.Impulsion(4096), treize.Impulsion(4096));
    EXPECT_EQ(bas.Impulsion(4096), zero.Impulsion(4096));
}

// At the Nyquist frequency the high shelf's gain is its plateau gain g, and the shelf itself
// settles within a few samples, so an alternating input shows the coefficient glide: late in it
// the distance to g falls as exp(-t / 1.7389 ms).
TEST(CResonnateur, CoefficientsGlideWithA1Point7MsTimeConstant) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        BancResonnateur banc(fs);
        banc.Repos();
        banc.Bande(13, 12.0f, 0.5f);
        const double tau = 0.0017389 * fs; // samples
        std::vector<float> x(static_cast<size_t>(40.0 * tau) / N * N + N);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = (i % 2 == 0) ? 1.0f : -1.0f;
        }
        banc.Blocs(x);
        auto amplitude = [&](size_t i) { return std::fabs(static_cast<double>(x[i])); };
        const double fin = amplitude(x.size() - 1);
        EXPECT_NEAR(20.0 * std::log10(fin), 12.0, 0.05);
        const auto n1 = static_cast<size_t>(3.0 * tau), n2 = static_cast<size_t>(7.0 * tau);
        const double mesure =
            static_cast<double>(n2 - n1) / std::log((amplitude(n1) - fin) / (amplitude(n2) - fin));
        EXPECT_NEAR(mesure / tau, 1.0, 0.03);
        // The gain rises without overshoot (but for the last 1e-5 of the coefficients, which the end
        // of the glide leaves out).
        for (size_t i = 1; i < x.size(); ++i) {
            ASSERT_LE(amplitude(i - 1), amplitude(i) * (1.0 + 5e-4)) << i;
        }
    }
}

TEST(CResonnateur, ASecondCommandGlidesOnFromTheCurrentCoefficients) {
    // +12 dB, then -12 dB about one time constant into the glide (between 1.5 and 3.7 times).
    BancResonnateur banc(48000.0f);
    banc.Repos();
    banc.Bande(13, 12.0f, 0.5f);
    auto alterne = [](std::vector<float>& x) {
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = (i % 2 == 0) ? 1.0f : -1.0f;
        }
    };
    std::vector<float> x(2 * N);
    alterne(x);
    banc.Blocs(x);
    const double avant = std::fabs(x.back());
    EXPECT_GT(avant, 1.5);
    EXPECT_LT(avant, 3.7);
    banc.Bande(13, -12.0f, 0.5f);
    x.assign(40 * N, 0.0f);
    alterne(x);
    banc.Blocs(x);
    // The glide goes on from there (neither from the identity nor from +12 dB) ...
    EXPECT_NEAR(std::fabs(x[0]) / avant, 1.0, 0.05);
    // ... and falls steadily to -12 dB.
    for (size_t i = 1; i < x.size(); ++i) {
        ASSERT_GE(std::fabs(x[i - 1]) * (1.0 + 5e-4), std::fabs(x[i])) << i;
    }
    EXPECT_NEAR(20.0 * std::log10(std::fabs(x.back())), -12.0, 0.05);
}

// After a rate change the bank sounds as if it had been set up at the new rate.
TEST(CResonnateur, RateChangeRedesignsEveryBand) {
    for (float fs : {48000.0f, 96000.0f}) {
        BancResonnateur change(44100.0f);
        CResonnateur neuf;
        ASSERT_EQ(neuf.Init(static_cast<int64_t>(fs)), 0);
        for (int64_t b : {0, 4, 7, 12, 13}) {
            ParamResonnateur p;
            p.Index = b;
            p.GainBande = 5.0f - static_cast<float>(b);
            p.QualBande = 0.7f;
            change.Bank.Parametrage(p, CResonnateur::kCodeBande);
            neuf.Parametrage(p, CResonnateur::kCodeBande);
        }
        change.Repos();
        change.Bank.ChgtFreq(fs);
        change.Fs = fs;
        change.Repos();
        std::vector<float> z(static_cast<size_t>(fs * 0.1f) / N * N, 0.0f);
        for (size_t i = 0; i + N <= z.size(); i += N) {
            neuf.Traitement(z.data() + i, N);
        }
        std::vector<float> h = change.Impulsion(8192);
        std::vector<float> g(8192, 0.0f);
        g[0] = 1.0f;
        for (size_t i = 0; i + N <= g.size(); i += N) {
            neuf.Traitement(g.data() + i, N);
        }
        for (size_t i = 0; i < h.size(); ++i) {
            ASSERT_NEAR(h[i], g[i], 1e-6) << fs << " Hz, sample " << i;
        }
    }
}

} // namespace
