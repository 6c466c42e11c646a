// CRingMod: sum and difference only, images of the high-quality mode against the normal mode,
// depth and its modulation, carrier FM and rate, silent voices, switching, failed Init.
#include "engine/CRingMod.h"

#include "Mesures.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using mesures::kTaux;
using mesures::N;

// The ring modulator as the engine wires it: Init at 44100 Hz with the engine's sine table, then
// the rate; every output record taken, the audio input plugged for every voice, the first
// `voix` voices sounding.
struct Anneau {
    ParamRingMod Param;
    CRingMod Ring;
    banc::Source Audio;
    banc::Source Mult;
    banc::Source Fm{kSignalEchantillons, 1};
    banc::Source Depth{kSignalEchantillons, 1};
    BufferAudio* Sorties[kNbrVoix] = {};
    float FreqEch;

    explicit Anneau(float freqEch = 44100.0f, int64_t voix = 1) : FreqEch(freqEch) {
        Param.NbrEchSynthese = N;
        Param.NbrEchGarde = kNbrEchGarde;
        Param.NbrPolyphonie = voix;
        Param.TableSinus = mesures::Tables().Sinus.Table;
        Param.TailleTableSinus = mesures::Tables().Sinus.Taille;
        EXPECT_EQ(Ring.Init(Param, CRingMod::kCodeNbrPolyphonie, 44100.0f), 0);
        if (freqEch != 44100.0f) {
            Ring.ChgtFreq(freqEch);
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Sorties[v] = Ring.GetAdrOutput(CRingMod::kLocalSortie, v);
            Ring.SetAdrBufferInput(CRingMod::kLocalAudio, &Audio.Sortie[v], v);
        }
        for (int64_t v = 0; v < voix; ++v) {
            Etat(v, kEtatVoixSonne);
        }
    }
    void Etat(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.Etat = etat;
        Ring.Parametrage(Param, CRingMod::kCodeEtatVoie);
    }
    void Reglages(float rate, float depth, int64_t hq) {
        Param.Rate = rate;
        Param.Niveau = depth;
        Param.Etat = hq;
        Ring.Parametrage(Param, CRingMod::kCodeReglages);
    }
    void Amount(int64_t code, float amount) {
        Param.Niveau = amount;
        Ring.Parametrage(Param, code);
    }
    void Plug(int64_t local, banc::Source& s) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Ring.SetAdrBufferInput(local, &s.Sortie[v], v);
        }
    }
    // Voice 0's output for the audio a and, when given, the multiplier m.
    std::vector<float> Rend(const std::vector<float>& a, const std::vector<float>* m = nullptr) {
        return mesures::Rend(a.size(), *Sorties[0], [&](size_t i) {
            mesures::Ecrit(a, i, Audio.Sortie[0]);
            if (m != nullptr) {
                mesures::Ecrit(*m, i, Mult.Sortie[0]);
            }
            Ring.GestionRingMod();
        });
    }
    void Blocs(int64_t n) {
        for (int64_t b = 0; b < n; ++b) {
            Ring.GestionRingMod();
        }
    }
};

// The steady part of a rendering: the last 2^15 samples.
std::vector<float> Fin(const std::vector<float>& y) {
    constexpr size_t kFenetre = 1 << 15;
    return {y.end() - kFenetre, y.end()};
}

// Largest spectrum magnitude outside +-exclusion Hz of the given frequencies (and above 20 Hz).
double PlusFortAilleurs(const fluxtest::Spectrum& s, const std::vector<double>& frequences,
                        double exclusion) {
    double m = 0.0;
    for (size_t k = 0; k < s.magnitude.size(); ++k) {
        const double f = static_cast<double>(k) * s.binHz();
        if (f < 20.0) {
            continue;
        }
        const bool pres = std::any_of(frequences.begin(), frequences.end(),
                                      [&](double c) { return std::fabs(f - c) <= exclusion; });
        if (!pres) {
            m = std::max(m, s.magnitude[k]);
        }
    }
    return m;
}

// ---- Sum and difference ----

// A sine at fa times a sine at fc is 0.5 cos((fa - fc) t) - 0.5 cos((fa + fc) t): two lines of
// half the amplitude, nothing at fa or fc, nothing else. Normal and high-quality modes, the
// internal carrier and the multiplier input, at every rate.
TEST(CRingMod, ProductHoldsSumAndDifferenceOnly) {
    constexpr double fa = 3000.0;
    constexpr double fc = 440.0;
    // Away from the two lines (beyond 40 bins) the exact product measures -120 to -126 dB below
    // them, the limit of the window and of float samples: the output must stay within 2 dB of
    // that baseline, and below -115 dB.
    constexpr double kPlancherDb = -115.0;
    for (float fs : kTaux) {
        for (int64_t hq : {0, 1}) {
            for (bool multiplicateur : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << fs << " Hz, hq " << hq << ", multiplier " << multiplicateur);
                Anneau r(fs);
                r.Reglages(static_cast<float>(fc), 1.0f, hq);
                const size_t n = 1 << 16;
                const std::vector<float> a = fluxtest::sine(fa, fs, n);
                const std::vector<float> m = fluxtest::sine(fc, fs, n);
                if (multiplicateur) {
                    r.Plug(CRingMod::kLocalMultiplicateur, r.Mult);
                }
                const std::vector<float> y = Fin(r.Rend(a, multiplicateur ? &m : nullptr));
                const fluxtest::Spectrum s = fluxtest::spectrum(y, fs);
                // Through the high-quality filters the level gains up to 0.15 dB (passband ripple).
                const double tolerance = hq != 0 ? 0.02 : 0.001;
                EXPECT_NEAR(s.amplitudeNear(fa - fc, 5.0), 0.5, 0.5 * tolerance);
                EXPECT_NEAR(s.amplitudeNear(fa + fc, 5.0), 0.5, 0.5 * tolerance);
                const double reste = PlusFortAilleurs(s, {fa - fc, fa + fc}, 40.0 * s.binHz());
                // Baseline: the exact product through the same window.
                std::vector<float> ideal(n);
                for (size_t i = 0; i < n; ++i) {
                    ideal[i] = static_cast<float>(static_cast<double>(a[i]) * static_cast<double>(m[i]));
                }
                const fluxtest::Spectrum si = fluxtest::spectrum(Fin(ideal), fs);
                const double resteIdeal = PlusFortAilleurs(si, {fa - fc, fa + fc}, 40.0 * si.binHz());
                EXPECT_LT(mesures::Db(reste / 0.5), kPlancherDb);
                EXPECT_LT(mesures::Db(reste / resteIdeal), 2.0);
            }
        }
    }
}

// The sum above the Nyquist frequency folds back in normal mode at full level; high quality
// filters it out at twice the rate. Multiplier input at fixed fractions of the rate (0.35 and 0.2:
// difference 0.15, sum 0.55 folding to 0.45) at every rate; the internal carrier at 5 kHz against
// audio near the top of the band where its sum passes the Nyquist frequency.
TEST(CRingMod, HighQualityImagesStayBelowNormalMode) {
    struct Cas {
        float FreqEch;
        double Audio;
        double Porteuse; // Hz
        bool Multiplicateur;
    };
    const Cas cas[] = {
        {44100.0f, 0.35 * 44100.0, 0.2 * 44100.0, true},
        {48000.0f, 0.35 * 48000.0, 0.2 * 48000.0, true},
        {96000.0f, 0.35 * 96000.0, 0.2 * 96000.0, true},
        {44100.0f, 17500.0, 5000.0, false},
        {48000.0f, 19200.0, 5000.0, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.FreqEch << " Hz, " << c.Audio << " x " << c.Porteuse);
        const double fs = c.FreqEch;
        const double voulu = c.Audio - c.Porteuse;
        const double image = fs - (c.Audio + c.Porteuse);
        double niveaux[2][2]; // [hq][wanted, image]
        for (int64_t hq : {0, 1}) {
            Anneau r(c.FreqEch);
            r.Reglages(static_cast<float>(c.Porteuse), 1.0f, hq);
            const size_t n = 1 << 16;
            const std::vector<float> a = fluxtest::sine(c.Audio, fs, n);
            const std::vector<float> m = fluxtest::sine(c.Porteuse, fs, n);
            if (c.Multiplicateur) {
                r.Plug(CRingMod::kLocalMultiplicateur, r.Mult);
            }
            const fluxtest::Spectrum s =
                fluxtest::spectrum(Fin(r.Rend(a, c.Multiplicateur ? &m : nullptr)), fs);
            niveaux[hq][0] = s.amplitudeNear(voulu, 5.0);
            niveaux[hq][1] = s.amplitudeNear(image, 5.0);
        }
        // Normal mode: the folded sum is as loud as the difference.
        EXPECT_NEAR(niveaux[0][1] / niveaux[0][0], 1.0, 0.01);
        // High quality: the difference keeps its level (within the kernel's passband, 0.2 of the
        // doubled rate: -0.12 dB there); the image is 75 dB down or more (the kernel's stopband: -79 dB at
        // the edge, -88 dB for the multiplier case).
        EXPECT_NEAR(niveaux[1][0] / niveaux[0][0], 1.0, 0.03);
        EXPECT_LT(mesures::Db(niveaux[1][1] / niveaux[1][0]), -75.0);
        EXPECT_LT(mesures::Db(niveaux[1][1] / niveaux[0][1]), -75.0);
    }
}

// ---- Depth ----

// Depth 0 passes the audio unchanged (bit for bit, in both modes); depth 1 leaves no dry part
// (checked above: nothing at the audio frequency).
TEST(CRingMod, DepthZeroPassesTheAudio) {
    for (int64_t hq : {0, 1}) {
        for (bool multiplicateur : {false, true}) {
            SCOPED_TRACE(testing::Message() << "hq " << hq << ", multiplier " << multiplicateur);
            Anneau r;
            r.Reglages(440.0f, 0.0f, hq);
            const std::vector<float> a = fluxtest::sine(1234.0, 44100.0, 20 * N, 0.8);
            const std::vector<float> m = fluxtest::sine(300.0, 44100.0, 20 * N);
            if (multiplicateur) {
                r.Plug(CRingMod::kLocalMultiplicateur, r.Mult);
            }
            r.Blocs(4); // the smoothed depth reaches 0 from its initial 1
            const std::vector<float> y = r.Rend(a, multiplicateur ? &m : nullptr);
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(y[i], a[i]) << i;
            }
        }
    }
}

// With the multiplier plugged at 0 the output is (1 - d) a, which reads the depth d. The depth
// input moves it to (0.01 + depth) x 10^(2 amount y), held to 0..1; y = 0 leaves the setting; a
// negative setting counts as 0.
TEST(CRingMod, DepthInputRaisesTheDepthExponentially) {
    struct Cas {
        float Profondeur, Amount, Entree, Attendu;
    };
    const Cas cas[] = {
        {0.3f, 1.0f, 0.0f, 0.3f},
        {0.3f, 1.0f, 0.25f, 0.31f * std::sqrt(10.0f)},
        {0.3f, 0.5f, 0.5f, 0.31f * std::sqrt(10.0f)},
        {0.3f, 1.0f, -0.5f, 0.031f},
        {0.3f, 1.0f, 0.5f, 1.0f},
        {-0.2f, 1.0f, 0.0f, 0.0f},
        {-0.2f, 1.0f, 0.5f, 0.1f},
        {1.5f, 1.0f, 0.0f, 1.0f},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.Profondeur << ", " << c.Amount << " x " << c.Entree);
        Anneau r;
        r.Reglages(440.0f, c.Profondeur, 0);
        r.Amount(CRingMod::kCodeAmountDepth, c.Amount);
        r.Plug(CRingMod::kLocalMultiplicateur, r.Mult); // zeros
        r.Plug(CRingMod::kLocalDepth, r.Depth);
        r.Depth.Remplit(0, c.Entree);
        r.Audio.Remplit(0, 0.5f);
        r.Blocs(4);
        EXPECT_NEAR(1.0f - r.Sorties[0]->Echantillons[N - 1] / 0.5f, c.Attendu, 1e-5f);
    }
}

// ---- Carrier ----

// With constant audio at depth 1 the output is the carrier itself. The FM input multiplies its
// frequency by 64^(amount x fm), held to 0.01 .. 5000 Hz; the frequency is the same in both modes
// and at every rate.
TEST(CRingMod, FmMultipliesTheCarrierBy64PerUnit) {
    struct Cas {
        float Base, Amount, Fm;
        double Attendu;
    };
    const Cas cas[] = {
        {440.0f, 1.0f, 0.0f, 440.0}, {50.0f, 1.0f, 1.0f, 3200.0}, {100.0f, 1.0f, 1.0f, 5000.0},
        {100.0f, 1.0f, -0.5f, 12.5}, {200.0f, 0.5f, -1.0f, 25.0}, {9000.0f, 1.0f, 0.0f, 5000.0},
    };
    for (float fs : kTaux) {
        for (int64_t hq : {0, 1}) {
            for (const Cas& c : cas) {
                SCOPED_TRACE(testing::Message()
                             << fs << " Hz, hq " << hq << ", " << c.Base << " Hz, fm " << c.Fm);
                Anneau r(fs);
                r.Reglages(c.Base, 1.0f, hq);
                r.Amount(CRingMod::kCodeAmountFm, c.Amount);
                r.Plug(CRingMod::kLocalFm, r.Fm);
                r.Fm.Remplit(0, c.Fm);
                const std::vector<float> a(1 << 17, 1.0f);
                const std::vector<float> y = r.Rend(a);
                const double f = fluxtest::zeroCrossingFrequency({y.begin() + 4096, y.end()}, fs);
                EXPECT_NEAR(f / c.Attendu, 1.0, 1e-4);
            }
        }
    }
}

// ---- Voices and switching ----

// A silent voice, a voice without audio and a released module all leave zeros (history too).
TEST(CRingMod, StoppedVoicesReadZero) {
    auto zero = [](const BufferAudio* b) {
        return std::all_of(b->Echantillons - b->NbrEchGarde, b->Echantillons + b->NbrEchSynthese,
                           [](float x) { return x == 0.0f; });
    };
    Anneau r(44100.0f, 2);
    r.Reglages(440.0f, 0.5f, 1);
    r.Audio.Remplit(0, 0.5f);
    r.Audio.Remplit(1, 0.5f);
    r.Blocs(3);
    ASSERT_FALSE(zero(r.Sorties[0]));
    ASSERT_FALSE(zero(r.Sorties[1]));

    r.Etat(0, kEtatVoixSilence);
    r.Ring.LibereAdrInput(CRingMod::kLocalAudio, 1);
    r.Blocs(1);
    EXPECT_TRUE(zero(r.Sorties[0]));
    EXPECT_TRUE(zero(r.Sorties[1]));

    // Both sound again; then every reference is dropped: the module is off and cleared once.
    r.Etat(0, kEtatVoixSonne);
    r.Ring.SetAdrBufferInput(CRingMod::kLocalAudio, &r.Audio.Sortie[1], 1);
    r.Blocs(2);
    ASSERT_FALSE(zero(r.Sorties[1]));
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        r.Ring.LibereAdrOutput(CRingMod::kLocalSortie, v);
    }
    EXPECT_EQ(r.Ring.OnOff(), 0);
    r.Blocs(1);
    EXPECT_TRUE(zero(r.Sorties[0]));
    EXPECT_TRUE(zero(r.Sorties[1]));
}

// Every allocation of Init can fail: Init answers 1 having freed what it had (the sanitizer
// checks for leaks), and rendering then does nothing.
TEST(CRingMod, FailedInitFreesEverything) {
    ParamRingMod p; // no sine table: the module builds its own
    p.NbrEchSynthese = N;
    p.NbrEchGarde = kNbrEchGarde;
    p.NbrPolyphonie = kNbrVoix;
    const int64_t allocations = mesures::AllocationsInit<CRingMod>(
        [&](CRingMod& r) { return r.Init(p, CRingMod::kCodeNbrPolyphonie, 44100.0f); },
        [](CRingMod& r) {
            r.GestionRingMod();
            EXPECT_EQ(r.GetAdrOutput(CRingMod::kLocalSortie, 0)->Echantillons, nullptr);
        });
    EXPECT_EQ(allocations, 34); // own sine table, 32 outputs, the rings
}

} // namespace
