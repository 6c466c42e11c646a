// The biquad family of CFiltrage: measured magnitude responses against the analog prototypes
// carried through the prewarped bilinear transform, cutoff clamps, FM and RM, glide, restart.
#include "../TauxEssai.h"
#include "BancFiltrage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace filtrage {
namespace {

using essai::kTaux;

// The analog prototype of `type` at the digital frequency f: s = j 2 sr tan(pi f / sr), with the
// cutoff prewarped the same way; the bilinear transform maps the one onto the other.
std::complex<double> Prototype(int64_t type, double fc, double q, double gainDb, double f, double sr) {
    const double w = 2.0 * sr * std::tan(kPi * fc / sr);
    const std::complex<double> s(0.0, 2.0 * sr * std::tan(kPi * f / sr));
    const std::complex<double> d = s * s + w / q * s + w * w;
    const double g = std::pow(10.0, gainDb / 20.0);
    const double gb = g >= 1.0 ? g : 1.0 / g; // a cut is the inverse of the boost
    std::complex<double> h;
    switch (type) {
    case kFiltrePasseBas:
        return w * w / d;
    case kFiltrePasseHaut:
        return s * s / d;
    case kFiltrePasseBande:
        return w / q * s / d;
    case kFiltreCoupeBande:
        return (s * s + w * w) / d;
    case kFiltreCloche:
        h = (s * s + gb * w / q * s + w * w) / d;
        break;
    case kFiltrePlateauHaut:
        h = (gb * s * s + std::sqrt(gb) * w / q * s + w * w) / d;
        break;
    case kFiltrePlateauBas:
        h = (s * s + std::sqrt(gb) * w / q * s + gb * w * w) / d;
        break;
    default:
        return 1.0;
    }
    return g >= 1.0 ? h : 1.0 / h;
}

// Q of a biquad voice for a resonance setting.
double QBiquad(int64_t type, double resonance) {
    const bool etroit = type == kFiltreCloche || type == kFiltrePasseBande || type == kFiltreCoupeBande;
    return resonance + (etroit ? 0.01f : 0.707f);
}

struct Cas {
    int64_t type;
    float frequence; // sent cutoff
    float resonance;
    float gain;
    float fm = 0.0f;    // FM1 value (amount 1)
    float rm = 0.0f;    // fourth input value
    double coupure = 0; // the cutoff the design must land on (0: the sent one)
    double q = 0;       // the Q the design must use (0: from the resonance)
};

// Renders the cases in batches of 32 voices and compares every voice's measured magnitude at
// frequencies around its cutoff with the prototype's.
void VerifieReponses(const std::vector<Cas>& cas, float sr, bool modulation, float a4 = 1.0f) {
    constexpr double kRapports[] = {0.125, 0.25, 0.5, 0.7071, 0.9, 1.0, 1.1, 1.4142, 2.0, 4.0, 8.0};
    for (size_t debut = 0; debut < cas.size(); debut += kNbrVoix) {
        const auto nbr = static_cast<int64_t>(std::min<size_t>(kNbrVoix, cas.size() - debut));
        BancFiltrage banc(sr, nbr);
        if (modulation) {
            banc.Amounts(1.0f, 1.0f, 1.0f, a4);
            banc.BrancheModulation(kFiltrageLocalFm1, true, 0.0f);
            banc.BrancheModulation(kFiltrageLocalRm, true, 0.0f);
        }
        for (int64_t v = 0; v < nbr; ++v) {
            const Cas& c = cas[debut + static_cast<size_t>(v)];
            banc.reglage[v] = {c.type, c.frequence, c.resonance, 0.0f, c.gain};
            if (modulation) {
                std::fill_n(banc.Modulation(kFiltrageLocalFm1, v), kNbrEchSynthese, c.fm);
                std::fill_n(banc.Modulation(kFiltrageLocalRm, v), kNbrEchSynthese, c.rm);
            }
        }
        const auto h = banc.ReponsesImpulsion(16384);
        for (int64_t v = 0; v < nbr; ++v) {
            const Cas& c = cas[debut + static_cast<size_t>(v)];
            const double fc = c.coupure > 0 ? c.coupure : c.frequence;
            const double q = c.q > 0 ? c.q : QBiquad(c.type, c.resonance);
            SCOPED_TRACE(::testing::Message() << "rate " << sr << ", type " << c.type << ", cutoff "
                                              << c.frequence << ", resonance " << c.resonance << ", gain "
                                              << c.gain << ", FM " << c.fm << ", RM " << c.rm);
            for (double r : kRapports) {
                const double f = fc * r;
                if (f < 5.0 || f > 0.48 * sr) {
                    continue;
                }
                ExpectMagnitude(std::abs(Transformee(h[v], f, sr)),
                                std::abs(Prototype(c.type, fc, q, c.gain, f, sr)), "magnitude", f);
            }
        }
    }
}

TEST(FiltrageBiquad, MagnitudeFollowsThePrototypeThroughThePrewarpedBilinearTransform) {
    struct Type {
        int64_t code;
        float gain;
    };
    const Type types[] = {{kFiltrePasseBas, 0},    {kFiltrePasseHaut, 0},    {kFiltrePasseBande, 0},
                          {kFiltreCoupeBande, 0},  {kFiltreCloche, 9},       {kFiltreCloche, -9},
                          {kFiltrePlateauHaut, 6}, {kFiltrePlateauHaut, -6}, {kFiltrePlateauBas, 6},
                          {kFiltrePlateauBas, -12}};
    for (float sr : kTaux) {
        std::vector<Cas> cas;
        for (const Type& t : types) {
            for (float fc : {250.0f, 2500.0f, 12000.0f}) {
                for (float res : {0.0f, 6.0f}) {
                    // The narrow types' Q is the resonance + 0.01: keep their lowest Q at 0.31.
                    const bool etroit = QBiquad(t.code, 0.0) < 0.5;
                    cas.push_back({t.code, fc, etroit && res == 0.0f ? 0.3f : res, t.gain});
                }
            }
        }
        // Cutoffs are designed within [30 Hz, 0.45 sr].
        for (int64_t type : {kFiltrePasseBas, kFiltrePasseBande}) {
            cas.push_back({type, 20.0f, 1.0f, 0.0f, 0.0f, 0.0f, 30.0});
            cas.push_back({type, 1e6f, 1.0f, 0.0f, 0.0f, 0.0f, 0.45 * sr});
        }
        cas.push_back({kFiltrePasseHaut, 30000.0f, 1.0f, 0.0f, 0.0f, 0.0f, std::min(30000.0, 0.45 * sr)});
        VerifieReponses(cas, sr, false);
    }
}

TEST(FiltrageBiquad, ResponseAnchorsAtTheCutoff) {
    // Low-pass |H| = Q, band-pass 1, notch 0, bell and shelves their gain, at 44.1 kHz.
    const float sr = 44100.0f;
    BancFiltrage banc(sr, 5);
    banc.reglage[0] = {kFiltrePasseBas, 1000.0f, 3.0f};
    banc.reglage[1] = {kFiltrePasseBande, 1000.0f, 3.0f};
    banc.reglage[2] = {kFiltreCoupeBande, 1000.0f, 3.0f};
    banc.reglage[3] = {kFiltreCloche, 1000.0f, 3.0f, 0.0f, -12.0f};
    banc.reglage[4] = {kFiltrePlateauHaut, 1000.0f, 0.0f, 0.0f, 6.0f};
    const auto h = banc.ReponsesImpulsion(16384);
    EXPECT_NEAR(std::abs(Transformee(h[0], 1000.0, sr)), 3.707, 0.01);
    EXPECT_NEAR(std::abs(Transformee(h[1], 1000.0, sr)), 1.0, 0.003);
    EXPECT_LT(std::abs(Transformee(h[2], 1000.0, sr)), 1e-4);
    EXPECT_NEAR(std::abs(Transformee(h[3], 1000.0, sr)), std::pow(10.0, -12.0 / 20.0), 0.002);
    EXPECT_NEAR(std::abs(Transformee(h[4], 20000.0, sr)), std::pow(10.0, 6.0 / 20.0), 0.01);
    EXPECT_NEAR(std::abs(Transformee(h[4], 20.0, sr)), 1.0, 0.003);
}

TEST(FiltrageBiquad, FmMovesTheCutoffByNineOctavesPerUnitAndRmTheQ) {
    for (float sr : kTaux) {
        const std::vector<Cas> cas = {
            {kFiltrePasseBande, 100.0f, 4.0f, 0.0f, 1.0f / 9.0f, 0.0f, 200.0},    // one octave up
            {kFiltrePasseBande, 30.0f, 4.0f, 0.0f, 1.0f, 0.0f, 30.0 * 512.0},     // nine octaves
            {kFiltrePasseBande, 8000.0f, 4.0f, 0.0f, -1.0f / 3.0f, 0.0f, 1000.0}, // three down
            {kFiltrePasseBas, 1000.0f, 4.0f, 0.0f, 0.0f, 0.0f, 1000.0},           // FM 0: untouched
            {kFiltrePasseBas, 300.0f, 2.0f, 0.0f, 2.0f, 0.0f, 0.45 * sr},         // FM past fmax
            {kFiltrePasseBande, 1000.0f, 1.0f, 0.0f, 0.0f, 0.2f, 0, 1.01 + 4.0},  // RM: Q + 40 x 0.5 x 0.2
            {kFiltrePasseBande, 1000.0f, 1.0f, 0.0f, 0.0f, 2.0f, 0, 40.0},        // limited to 40
            {kFiltrePasseBas, 1000.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 0.707},        // limited to 0.707
        };
        VerifieReponses(cas, sr, true, 0.5f);
    }
}

TEST(FiltrageBiquad, FmInputsAreSummedWithTheirAmounts) {
    // 1/9 of FM is one octave: FM1 x 1 + FM2 x 0.5 + FM3 x 2 = 1/9 takes 1000 Hz to 2000 Hz.
    const float sr = 48000.0f;
    BancFiltrage banc(sr, 1);
    banc.Amounts(1.0f, 0.5f, 2.0f, 0.0f);
    banc.BrancheModulation(kFiltrageLocalFm1, true, 1.0f / 27.0f);
    banc.BrancheModulation(kFiltrageLocalFm2, true, 2.0f / 27.0f);
    banc.BrancheModulation(kFiltrageLocalFm3, true, 1.0f / 54.0f);
    banc.reglage[0] = {kFiltrePasseBande, 1000.0f, 5.0f};
    const auto h = banc.ReponsesImpulsion(16384);
    for (double f : {500.0, 1000.0, 1800.0, 2000.0, 2200.0, 4000.0}) {
        ExpectMagnitude(std::abs(Transformee(h[0], f, sr)),
                        std::abs(Prototype(kFiltrePasseBande, 2000.0, 5.01, 0.0, f, sr)), "magnitude", f);
    }
}

TEST(FiltrageBiquad, ZeroGainAndPassThroughTypesDelayTheInputExactly) {
    BancFiltrage banc(44100.0f, 4);
    banc.reglage[0] = {kFiltreCloche, 1000.0f, 3.0f, 0.0f, 0.0f};
    banc.reglage[1] = {kFiltrePlateauHaut, 1000.0f, 3.0f, 0.0f, 0.0f};
    banc.reglage[2] = {kFiltrePlateauBas, 1000.0f, 3.0f, 0.0f, 0.0f};
    banc.reglage[3] = {kFiltreNeutre, 1000.0f, 3.0f, 0.0f, 6.0f};
    std::mt19937 gen(7);
    std::vector<float> x(4400);
    for (float& e : x) {
        e = std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen);
    }
    const auto y = banc.Rend(static_cast<int64_t>(x.size()),
                             [&](int64_t, int64_t i) { return x[static_cast<size_t>(i)]; });
    for (int64_t v = 0; v < 4; ++v) {
        for (int64_t i = 0; i < kRetard; ++i) {
            EXPECT_EQ(y[v][i], 0.0f);
        }
        for (size_t i = kRetard; i < x.size(); ++i) {
            ASSERT_EQ(y[v][i], x[i - kRetard]) << "voice " << v << " sample " << i;
        }
    }
}

TEST(FiltrageBiquad, TypeChangeRestartsWithoutGlide) {
    // Two voices come to the high-pass from different types: from the change on, their state is
    // zeroed and the new coefficients apply at once, so they render the same samples.
    BancFiltrage banc(44100.0f, 2);
    banc.reglage[0] = {kFiltrePasseBas, 800.0f, 4.0f};
    banc.reglage[1] = {kFiltreCoupeBande, 3000.0f, 0.0f};
    std::mt19937 gen(3);
    std::vector<float> x(100 * kNbrEchSynthese);
    for (float& e : x) {
        e = std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen);
    }
    auto source = [&](int64_t, int64_t i) { return x[static_cast<size_t>(i)]; };
    const auto avant = banc.Rend(50 * kNbrEchSynthese, source);
    EXPECT_GT(std::fabs(avant[0].back() - avant[1].back()), 1e-3f);
    banc.reglage[0] = {kFiltrePasseHaut, 2000.0f, 1.0f};
    banc.reglage[1] = {kFiltrePasseHaut, 2000.0f, 1.0f};
    const auto apres = banc.Rend(50 * kNbrEchSynthese,
                                 [&](int64_t v, int64_t i) { return source(v, i + 50 * kNbrEchSynthese); });
    EXPECT_EQ(apres[0], apres[1]);
}

TEST(FiltrageBiquad, CoefficientsGlideTowardANewDesign) {
    // A low-pass whose cutoff falls from 8 kHz to 500 Hz under a sine of one period per block:
    // the coefficients glide with a time constant of 1000 samples, so the sine's level stays at
    // the old response for the first blocks and reaches the new one within 13000 samples.
    const float sr = 44100.0f;
    const double f = sr / static_cast<double>(kNbrEchSynthese);
    BancFiltrage banc(sr, 1);
    banc.reglage[0] = {kFiltrePasseBas, 8000.0f, 0.0f};
    auto sinus = [&](int64_t, int64_t i) {
        return static_cast<float>(std::sin(2.0 * kPi * f * static_cast<double>(i) / sr));
    };
    const int64_t avant = 200 * kNbrEchSynthese;
    const auto y = banc.Rend(avant, sinus);
    banc.reglage[0].frequence = 500.0f;
    const auto apres =
        banc.Rend(300 * kNbrEchSynthese, [&](int64_t v, int64_t i) { return sinus(v, i + avant); });
    auto niveau = [](const std::vector<float>& x, int64_t bloc) {
        const auto debut = x.begin() + bloc * kNbrEchSynthese;
        float m = 0.0f;
        std::for_each(debut, debut + kNbrEchSynthese, [&](float e) { m = std::max(m, std::fabs(e)); });
        return m;
    };
    const double ancien = std::abs(Prototype(kFiltrePasseBas, 8000.0, 0.707, 0.0, f, sr));
    const double nouveau = std::abs(Prototype(kFiltrePasseBas, 500.0, 0.707, 0.0, f, sr));
    EXPECT_NEAR(niveau(y[0], 199), ancien, 0.002);
    for (int64_t b = 0; b < 10; ++b) {
        EXPECT_NEAR(niveau(apres[0], b), ancien, 0.01 * ancien) << "block " << b;
    }
    EXPECT_GT(std::fabs(niveau(apres[0], 150) - nouveau), 0.1);
    EXPECT_NEAR(niveau(apres[0], 299), nouveau, 0.005 * nouveau);
}

} // namespace
} // namespace filtrage
