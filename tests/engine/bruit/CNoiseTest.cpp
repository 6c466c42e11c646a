// CNoise: exact first white samples, white statistics and flat spectrum, pink slope, filter
// responses and their smoothing over sample rates, voice status, switching, allocation failure.
#include "../TauxEssai.h"
#include "engine/CNoise.h"
#include "../NiveauxEssai.h"
#include "engine/ReglagesEssai.h"

#include "../mixer/EchecInit.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <tuple>
#include <vector>

namespace {

using essai::N;
using essai::kTaux;
constexpr int64_t kLocaux[] = {CNoise::kSortieBlanc0, CNoise::kSortieBlanc1,    CNoise::kSortieRose0,
                               CNoise::kSortieRose1,  CNoise::kSortiePasseHaut, CNoise::kSortiePasseBas};

// The noise source as the engine wires it: Init at 44100 Hz, optional rate change, the outputs
// in `locaux` taken for every voice, the filter inputs bound for every voice, the first `voix`
// voices sounding.
struct Bruit {
    ParamNoise Param;
    CNoise B;
    banc::Source Entree;
    float FreqEch;
    BufferAudio* S[9][kNbrVoix] = {};

    explicit Bruit(float freqEch = 44100.0f, int64_t voix = 2, std::vector<int64_t> locaux = {})
        : FreqEch(freqEch) {
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = N;
        Param.TailleHistorique = kNbrEchGarde;
        EXPECT_EQ(B.Init(Param, CNoise::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            B.ChgtFreq(freqEch);
        }
        if (locaux.empty()) {
            locaux.assign(std::begin(kLocaux), std::end(kLocaux));
        }
        for (int64_t local : locaux) {
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                S[local][v] = B.GetAdrOutput(local, v);
            }
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            B.SetAdrBufferInput(CNoise::kEntreePasseBas, &Entree.Sortie[v], v);
            B.SetAdrBufferInput(CNoise::kEntreePasseHaut, &Entree.Sortie[v], v);
        }
        for (int64_t v = 0; v < voix; ++v) {
            Etat(v, kEtatVoixSonne);
        }
    }
    void Etat(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.EtatVoie = etat;
        B.Parametrage(Param, CNoise::kCodeEtatVoie);
    }
    void Coupures(float bas, float haut) {
        Param.FreqPasseBas = bas;
        Param.FreqPasseHaut = haut;
        B.Parametrage(Param, CNoise::kCodeFiltres);
    }
    // Renders `blocs` blocks and answers output `local` of voice v, concatenated.
    std::vector<float> Rendu(int64_t local, int64_t v, int64_t blocs) {
        std::vector<float> y;
        for (int64_t b = 0; b < blocs; ++b) {
            B.GestionNoise();
            y.insert(y.end(), S[local][v]->Echantillons, S[local][v]->Echantillons + N);
        }
        return y;
    }
    // Renders the filters on input x (voice 0) and answers both outputs.
    void Filtre(const std::vector<float>& x, std::vector<float>& bas, std::vector<float>& haut) {
        for (size_t i = 0; i + N <= x.size(); i += static_cast<size_t>(N)) {
            std::copy(x.begin() + static_cast<long>(i), x.begin() + static_cast<long>(i) + N,
                      Entree.Sortie[0].Echantillons);
            B.GestionNoise();
            const float* yb = S[CNoise::kSortiePasseBas][0]->Echantillons;
            const float* yh = S[CNoise::kSortiePasseHaut][0]->Echantillons;
            bas.insert(bas.end(), yb, yb + N);
            haut.insert(haut.end(), yh, yh + N);
        }
    }
};

double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t decalage = 0) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i + decalage < a.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i + decalage];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i + decalage]) * b[i + decalage];
    }
    return ab / std::sqrt(aa * bb);
}

// ---- White and pink ----

TEST(CNoise, FirstWhiteSamplesOfVoiceZeroAreExact) {
    Bruit b(44100.0f, 2, {CNoise::kSortieRose0}); // white 0 runs for its pink noise
    b.B.GestionNoise();
    const float* w = b.B.GetAdrOutput(CNoise::kSortieBlanc0, 0)->Echantillons;
    EXPECT_FLOAT_EQ(w[0], -0.28000006f);
    EXPECT_FLOAT_EQ(w[1], 0.84319973f);
    EXPECT_FLOAT_EQ(w[2], -0.42197165f);
    EXPECT_FLOAT_EQ(w[3], 0.64387971f);
    // Voice 1 starts elsewhere; white 1 was not asked for and stays silent.
    EXPECT_NE(b.B.GetAdrOutput(CNoise::kSortieBlanc0, 1)->Echantillons[0], w[0]);
    EXPECT_EQ(b.B.GetAdrOutput(CNoise::kSortieBlanc1, 0)->Echantillons[0], 0.0f);
}

// 2x - 1 of the logistic map: mean 0, variance 1/2 (arcsine law), no correlation between
// successive samples, between the two noises or between voices; a flat spectrum.
TEST(CNoise, WhiteNoisesAreCenteredUncorrelatedAndFlat) {
    Bruit b(44100.0f, 2);
    const int64_t blocs = 6000;
    std::vector<float> w[3];
    for (int64_t k = 0; k < blocs; ++k) {
        b.B.GestionNoise();
        for (auto [i, local, v] :
             {std::tuple{0, CNoise::kSortieBlanc0, 0}, std::tuple{1, CNoise::kSortieBlanc1, 0},
              std::tuple{2, CNoise::kSortieBlanc0, 1}}) {
            w[i].insert(w[i].end(), b.S[local][v]->Echantillons, b.S[local][v]->Echantillons + N);
        }
    }
    for (const auto& x : w) {
        EXPECT_NEAR(fluxtest::mean(x), 0.0, 0.01);
        EXPECT_NEAR(fluxtest::rms(x) * fluxtest::rms(x), 0.5, 0.01);
        EXPECT_NEAR(Correlation(x, x, 1), 0.0, 0.01);
    }
    EXPECT_NEAR(Correlation(w[0], w[1]), 0.0, 0.01);
    EXPECT_NEAR(Correlation(w[0], w[2]), 0.0, 0.01);

    w[0].resize(262144);
    const fluxtest::Spectrum sp = fluxtest::spectrum(w[0], 44100.0);
    const double reference = sp.bandPower(1000.0, 2000.0) / 1000.0; // octave power per Hz
    for (double f : {100.0, 400.0, 4000.0, 10000.0}) {
        EXPECT_NEAR(fluxtest::toDb(std::sqrt(sp.bandPower(f, 2.0 * f) / f / reference)), 0.0, 0.5) << f;
    }
}

// Equal power in every octave: the power density falls 3.01 dB per octave, from 40 Hz to
// 10 kHz (least-squares slope over the octaves; white noise measured alike gives 0).
TEST(CNoise, PinkNoiseFallsThreeDecibelsPerOctave) {
    Bruit b(44100.0f, 1, {CNoise::kSortieRose1, CNoise::kSortieBlanc1});
    std::vector<float> rose, blanc;
    for (int64_t k = 0; k < 24000; ++k) {
        b.B.GestionNoise();
        rose.insert(rose.end(), b.S[CNoise::kSortieRose1][0]->Echantillons,
                    b.S[CNoise::kSortieRose1][0]->Echantillons + N);
        blanc.insert(blanc.end(), b.S[CNoise::kSortieBlanc1][0]->Echantillons,
                     b.S[CNoise::kSortieBlanc1][0]->Echantillons + N);
    }
    rose.resize(1 << 20);
    blanc.resize(1 << 20);
    auto pente = [](const std::vector<float>& x, std::vector<double>& niveaux) {
        const fluxtest::Spectrum sp = fluxtest::spectrum(x, 44100.0);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const int n = 8; // octaves from 40 Hz
        for (int k = 0; k < n; ++k) {
            const double f = 40.0 * std::ldexp(1.0, k);
            const double db = 10.0 * std::log10(sp.bandPower(f, 2.0 * f) / f); // density
            niveaux.push_back(db);
            sx += k;
            sy += db;
            sxx += k * k;
            sxy += k * db;
        }
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    };
    std::vector<double> niveauxRose, niveauxBlanc;
    const double penteRose = pente(rose, niveauxRose);
    const double penteBlanc = pente(blanc, niveauxBlanc);
    EXPECT_NEAR(penteRose - penteBlanc, -3.01, 0.1);
    EXPECT_NEAR(penteBlanc, 0.0, 0.1);
    for (size_t k = 0; k < niveauxRose.size(); ++k) { // each octave on the line
        EXPECT_NEAR(niveauxRose[k] - niveauxRose[0] - penteRose * static_cast<double>(k), 0.0, 0.3) << k;
    }
    EXPECT_NEAR(fluxtest::mean(rose), 0.0, 0.05);
}

// ---- Filters ----

// Until cutoffs arrive both coefficients are 1: the low-pass holds 0, the high-pass passes.
TEST(CNoise, FiltersStartHoldingAndPassing) {
    Bruit b;
    const std::vector<float> x = fluxtest::sine(500.0, 44100.0, 10 * N, 0.7);
    std::vector<float> bas, haut;
    b.Filtre(x, bas, haut);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(bas[i], 0.0f);
        ASSERT_EQ(haut[i], x[i]);
    }
}

// Once the coefficient a = (2 f / rate - 1)^2 has glided, a 1 kHz tone passes the low-pass at
// (1 - a) / |1 - a e^-jw| and the high-pass at a |1 - e^-jw| / |1 - a e^-jw|.
TEST(CNoise, FilterGainsFollowTheirCoefficientsAtEveryRate) {
    for (float fs : kTaux) {
        for (float coupure : {100.0f, 1000.0f, 5000.0f}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, cutoff " << coupure);
            Bruit b(fs, 1);
            b.Coupures(coupure, coupure);
            const std::vector<float> x = fluxtest::sine(1000.0, fs, static_cast<size_t>(fs / 2), 0.5);
            std::vector<float> bas, haut;
            b.Filtre(x, bas, haut);
            const double a = std::pow(2.0 * coupure / fs - 1.0, 2.0);
            const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * 1000.0 / fs);
            const double gBas = (1.0 - a) / std::abs(1.0 - a * z);
            const double gHaut = a * std::abs(1.0 - z) / std::abs(1.0 - a * z);
            const auto moitie = static_cast<long>(bas.size() / 2); // settled
            const double xr = fluxtest::rms(x.data() + moitie, bas.size() / 2);
            EXPECT_NEAR(fluxtest::rms(bas.data() + moitie, bas.size() / 2) / xr / gBas, 1.0, 2e-3);
            EXPECT_NEAR(fluxtest::rms(haut.data() + moitie, haut.size() / 2) / xr / gHaut, 1.0, 2e-3);
        }
    }
}

TEST(CNoise, LowPassAtHalfTheRatePassesItsInputOnceGlided) {
    Bruit b;
    b.Coupures(22050.0f, 0.0f);
    const std::vector<float> x = fluxtest::sine(3000.0, 44100.0, 400 * N, 0.8);
    std::vector<float> bas, haut;
    b.Filtre(x, bas, haut);
    for (size_t i = x.size() - 10 * N; i < x.size(); ++i) {
        ASSERT_NEAR(bas[i], x[i], 1e-6f);
    }
}

// The coefficients glide once per block: a_b - a_target shrinks by exp(-N / (0.005 rate)) per
// block. a_b is measured from the low-pass: over a block of constant input c, c - y falls by
// a_b^N; the input alternates +-1 so that every block starts far from it.
TEST(CNoise, CoefficientsGlideWithFiveMilliseconds) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Bruit b(fs, 1);
        b.Coupures(0.05f * fs, 0.0f); // a: 1 -> 0.81
        const double cible = 0.81;
        std::vector<double> ecarts;
        float y = 0.0f;
        for (int64_t k = 0; k < 6; ++k) {
            const float c = (k % 2 == 0) ? 1.0f : -1.0f;
            b.Entree.Remplit(0, c);
            b.B.GestionNoise();
            const float fin = b.S[CNoise::kSortiePasseBas][0]->Echantillons[N - 1];
            const double ab = std::pow((c - fin) / static_cast<double>(c - y), 1.0 / static_cast<double>(N));
            ecarts.push_back(ab - cible);
            y = fin;
        }
        const double attendu = std::exp(-static_cast<double>(N) / (0.005 * fs));
        for (size_t k = 1; k < ecarts.size(); ++k) {
            EXPECT_NEAR(ecarts[k] / ecarts[k - 1], attendu, 2e-3) << k;
        }
    }
}

// A cutoff received before a sample-rate change keeps its frequency in Hz; sending the same
// value again changes nothing.
TEST(CNoise, CutoffsFollowASampleRateChangeAndRepeatsChangeNothing) {
    Bruit b;
    b.Coupures(2000.0f, 2000.0f);
    b.B.ChgtFreq(96000.0f);
    b.Coupures(2000.0f, 2000.0f);
    const std::vector<float> x = fluxtest::sine(1000.0, 96000.0, 96000 / 2, 0.5);
    std::vector<float> bas, haut;
    b.Filtre(x, bas, haut);
    const double a = std::pow(2.0 * 2000.0 / 96000.0 - 1.0, 2.0);
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * 1000.0 / 96000.0);
    const auto moitie = static_cast<long>(bas.size() / 2);
    const double xr = fluxtest::rms(x.data() + moitie, bas.size() / 2);
    EXPECT_NEAR(fluxtest::rms(bas.data() + moitie, bas.size() / 2) / xr, (1.0 - a) / std::abs(1.0 - a * z),
                2e-3);
}

// ---- Voices, switching, allocation ----

// A voice that stops sounding keeps its blocks and its maps stand still: when it sounds again
// its noise goes on exactly where it stopped.
TEST(CNoise, SilentVoiceKeepsItsBlocksAndItsNoiseResumesWhereItStopped) {
    Bruit continu(44100.0f, 1);
    const std::vector<float> attendu = continu.Rendu(CNoise::kSortieRose0, 0, 4);

    Bruit b(44100.0f, 1);
    std::vector<float> y = b.Rendu(CNoise::kSortieRose0, 0, 2);
    b.Etat(0, kEtatVoixSilence);
    const std::vector<float> gele = b.Rendu(CNoise::kSortieRose0, 0, 3);
    for (int64_t i = 0; i < 3 * N; ++i) {
        ASSERT_EQ(gele[static_cast<size_t>(i)], y[static_cast<size_t>(N + i % N)]);
    }
    b.Etat(0, kEtatVoixSonne);
    const std::vector<float> suite = b.Rendu(CNoise::kSortieRose0, 0, 2);
    y.insert(y.end(), suite.begin(), suite.end());
    EXPECT_EQ(y, attendu);
}

TEST(CNoise, ReleasedModuleClearsItsOutputsOnce) {
    Bruit b(44100.0f, 1, {CNoise::kSortieBlanc0});
    b.B.GestionNoise();
    EXPECT_NE(b.S[CNoise::kSortieBlanc0][0]->Echantillons[5], 0.0f);
    EXPECT_EQ(b.B.GetAdrOutput(99, 0), nullptr); // no such output; still counted
    b.B.LibereAdrOutput(99, 0);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        b.B.LibereAdrOutput(CNoise::kSortieBlanc0, v);
    }
    EXPECT_EQ(b.B.OnOff(), 0);
    b.B.GestionNoise();
    EXPECT_EQ(b.S[CNoise::kSortieBlanc0][0]->Echantillons[5], 0.0f);
    EXPECT_EQ(b.S[CNoise::kSortieBlanc0][0]->Echantillons[-3], 0.0f);
}

// ---- Voices side by side ----

// Every output of 11 voices over 60 blocks, as bits, with the filter inputs wired as `cablage`
// says: 0 an outside source, 1 the voice's own white noise into the low-pass and its low-pass
// into the high-pass, 2 the next voice's white noise into the low-pass and the voice's pink
// noise into the high-pass (a filter reading a later voice's noise: the white noises then run
// voice by voice in the pass). Voices stop and start, the cutoffs move.
std::vector<uint32_t> RenduFiltres(int cablage) {
    constexpr int64_t kVoix = 11;
    Bruit b(44100.0f, kVoix);
    b.Coupures(800.0f, 300.0f);
    for (int64_t v = 0; v < kVoix && cablage != 0; ++v) {
        const int64_t source = cablage == 1 ? v : (v + 1) % kVoix;
        b.B.SetAdrBufferInput(CNoise::kEntreePasseBas, b.S[CNoise::kSortieBlanc0][source], v);
        b.B.SetAdrBufferInput(CNoise::kEntreePasseHaut,
                              cablage == 1 ? b.S[CNoise::kSortiePasseBas][v] : b.S[CNoise::kSortieRose0][v],
                              v);
    }
    std::vector<uint32_t> bits;
    for (int64_t bloc = 0; bloc < 60; ++bloc) {
        if (bloc == 20 || bloc == 35) {
            b.Etat(3, bloc == 20 ? kEtatVoixSilence : kEtatVoixSonne);
        }
        if (bloc == 30) {
            b.Coupures(5000.0f, 40.0f);
        }
        for (int64_t v = 0; v < kVoix; ++v) {
            for (int64_t i = 0; i < N; ++i) {
                b.Entree.Sortie[v].Echantillons[i] =
                    std::sin(0.01f * static_cast<float>((bloc * N + i) * (v + 1)));
            }
        }
        b.B.GestionNoise();
        for (int64_t local : kLocaux) {
            for (int64_t v = 0; v < kVoix; ++v) {
                for (int64_t i = 0; i < N; ++i) {
                    bits.push_back(std::bit_cast<uint32_t>(b.S[local][v]->Echantillons[i]));
                }
            }
        }
    }
    return bits;
}

class CNoiseParNiveau : public niveaux::ParNiveau {};

TEST_P(CNoiseParNiveau, VoicesSideBySideGiveTheBitsOfVoicesAlone) {
    for (int cablage : {0, 1, 2}) {
        std::vector<uint32_t> seules;
        {
            GardeEssai garde;
            sEssai.NoiseVoieParVoie = true;
            seules = RenduFiltres(cablage);
        }
        EXPECT_TRUE(RenduFiltres(cablage) == seules) << "wiring " << cablage;
    }
}

NIVEAUX_INSTANCIE(CNoiseParNiveau);

TEST(CNoise, InitAnswersOneWhenAnyAllocationFails) {
    ParamNoise p;
    for (int64_t rang : {0, 50, 191}) {
        banc::VerifieEchecInit<CNoise>(
            rang, [&p](CNoise& n) { return n.Init(p, 0, 44100); },
            [](CNoise& n) { return n.GetAdrOutput(CNoise::kSortieBlanc0, 0); },
            [](CNoise& n) { n.GestionNoise(); });
    }
}

} // namespace
