// CSuperMixe: link chains (which channels render, where sums land), AM laws, gain smoothing,
// inversion, soft clip wiring, voice status, global inputs, reference floor, allocation failure.
#include "../TauxEssai.h"
#include "engine/CSuperMixe.h"
#include "engine/ReglagesEssai.h"

#include "EchecInit.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

using essai::N;
constexpr int64_t kCanaux = CSuperMixe::kNbrCanaux;
using essai::kTaux;

// The mixer as the engine wires it: Init at 44100 Hz, optional rate change, every channel's audio
// input bound for every voice, the first `voix` voices sounding. All 16 x 32 output records are
// taken once (to keep their addresses) and released, so no channel starts referenced.
struct Mixe {
    ParamSuperMixe Param;
    CSuperMixe M;
    banc::Source Audio[kCanaux];
    banc::Source Am;
    BufferAudio* S[kCanaux][kNbrVoix] = {};

    explicit Mixe(float freqEch = 44100.0f, int64_t voix = 1) {
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = N;
        Param.TailleHistorique = kNbrEchGarde;
        EXPECT_EQ(M.Init(Param, CSuperMixe::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            M.ChgtFreq(freqEch);
        }
        for (int64_t ch = 0; ch < kCanaux; ++ch) {
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                S[ch][v] = M.GetAdrOutput(ch, v);
                M.LibereAdrOutput(ch, v);
                M.SetAdrBufferInput(ch, &Audio[ch].Sortie[v], v);
            }
        }
        for (int64_t v = 0; v < voix; ++v) {
            Statut(v, kEtatVoixSonne);
        }
    }
    void Statut(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.EtatVoie = etat;
        M.Parametrage(Param, CSuperMixe::kCodeEtatVoie);
    }
    void Niveau(int64_t ch, float db, int64_t inversion = 0, int64_t clip = 0) {
        Param.Canal = ch;
        Param.Niveau = db;
        Param.Inversion = inversion;
        Param.Clip = clip;
        M.Parametrage(Param, CSuperMixe::kCodeNiveau);
    }
    void Amount(int64_t ch, float amount) {
        Param.Canal = ch;
        Param.Niveau = amount;
        M.Parametrage(Param, CSuperMixe::kCodeAm);
    }
    void Lien(int64_t ch, int64_t on) {
        Param.Canal = ch;
        Param.Link = on;
        M.Parametrage(Param, CSuperMixe::kCodeLink);
    }
    void Blocs(int64_t n) {
        for (int64_t b = 0; b < n; ++b) {
            M.GestionSuperMixe();
        }
    }
    const float* Y(int64_t ch, int64_t v = 0) const { return S[ch][v]->Echantillons; }
};

// ---- Link chains ----

// Channel ch carries 2^ch / 65536 at 0 dB, so every output is an exact sum whose bits name the
// channels in it.
TEST(CSuperMixe, LinkChainsRenderAndSumAsTheTableSays) {
    struct Cas {
        const char* Nom;
        std::initializer_list<int> Liens;
        std::initializer_list<int> References;
        std::initializer_list<int> SansEntree;
        unsigned Rendus; // bits of the channels that render: each output carries its own bit...
        std::initializer_list<std::pair<int, unsigned>> Sommes; // ...but a chain's head its sum
    };
    const Cas cas[] = {
        {"independent channels", {}, {0, 3}, {}, 0x9, {}},
        {"chain 0-2 read at its head", {1, 2}, {0}, {}, 0x7, {{0, 0x7}}},
        {"an unlinked channel does not wake the chain before it", {1, 2}, {3}, {}, 0x8, {}},
        {"chain read in its middle: the sum lands nowhere", {1, 2, 3}, {2}, {}, 0xc, {}},
        {"chain opened by channel 1", {2, 3}, {1}, {}, 0xe, {{1, 0xe}}},
        {"two chains", {1, 3}, {0, 2}, {}, 0xf, {{0, 0x3}, {2, 0xc}}},
        {"head and member both read", {1, 2}, {0, 2}, {}, 0x7, {{0, 0x7}}},
        {"head without input", {1, 2}, {0}, {0}, 0x7, {{0, 0x6}}},
        {"channel 0 cannot be linked", {0}, {0}, {}, 0x1, {}},
        {"every channel linked to channel 0",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {0},
         {},
         0xffff,
         {{0, 0xffff}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Mixe m(44100.0f, 2);
        for (int64_t ch = 0; ch < kCanaux; ++ch) {
            for (int64_t v = 0; v < 2; ++v) {
                m.Audio[ch].Remplit(v, std::ldexp(1.0f, static_cast<int>(ch) - 16));
            }
        }
        for (int ch : c.Liens) {
            m.Lien(ch, 1);
        }
        for (int ch : c.References) {
            m.M.GetAdrOutput(ch, 0);
        }
        for (int ch : c.SansEntree) {
            for (int64_t v = 0; v < 2; ++v) {
                m.M.LibereAdrInput(ch, v);
            }
        }
        m.Blocs(3);
        for (int64_t ch = 0; ch < kCanaux; ++ch) {
            unsigned attendu = (c.Rendus >> ch) & 1u ? 1u << ch : 0u;
            for (const auto& [tete, bits] : c.Sommes) {
                if (tete == ch) {
                    attendu = bits;
                }
            }
            for (int64_t v = 0; v < 2; ++v) {
                for (int64_t i : {int64_t{0}, N - 1}) {
                    EXPECT_EQ(m.Y(ch, v)[i] * 65536.0f, static_cast<float>(attendu))
                        << "channel " << ch << " voice " << v << " sample " << i;
                }
            }
        }
    }
}

TEST(CSuperMixe, LinkSwitchedOffSplitsTheChainAgain) {
    Mixe m;
    m.Audio[0].Remplit(0, 0.25f);
    m.Audio[1].Remplit(0, 0.5f);
    m.M.GetAdrOutput(0, 0);
    m.Lien(1, 1);
    m.Blocs(1);
    EXPECT_EQ(m.Y(0)[0], 0.75f);
    m.Lien(1, 0);
    m.Blocs(2);
    EXPECT_EQ(m.Y(0)[0], 0.25f);
    EXPECT_EQ(m.Y(1)[0], 0.0f); // unreferenced again: cleared
}

// An idle channel's outputs read as constant: when it first falls idle, again after it rendered
// (its outputs then carrying the input's flag), and for the voices added while it stayed idle.
TEST(CSuperMixe, IdleChannelFlagsItsOutputsConstantEachTimeItFallsIdle) {
    Mixe m(44100.0f, 2);
    const auto constantes = [&](int64_t voix) {
        int64_t n = 0;
        for (int64_t v = 0; v < voix; ++v) {
            n += m.S[3][v]->Constante;
        }
        return n;
    };
    m.Blocs(1);
    EXPECT_EQ(constantes(2), 2);
    EXPECT_EQ(constantes(4), 2); // voices 2 and 3 are not rendered
    m.M.GetAdrOutput(3, 0);
    m.Blocs(1);
    EXPECT_EQ(constantes(2), 0); // the input's flag
    m.M.LibereAdrOutput(3, 0);
    m.Blocs(2);
    EXPECT_EQ(constantes(2), 2);
    m.Param.NbrPolyphonie = 4;
    m.M.Parametrage(m.Param, CSuperMixe::kCodeNbrPolyphonie);
    m.Blocs(1);
    EXPECT_EQ(constantes(4), 4);
}

// The settled-gain pass (a linked channel's y = G x added into its chain's sum together) gives,
// to the bit, what the general path gives (ReglagesEssai::SuperMixeSansRaccourcis): chains with and without
// clip, constant and varying inputs and AM, level and invert changes that glide and settle, a
// silent voice, a channel fed by its chain head's output and one fed by its own output.
TEST(CSuperMixe, SettledGainPassGivesWhatTheGeneralPathGives) {
    constexpr int64_t kVoix = 5;
    struct Banc {
        Mixe M{44100.0f, kVoix};
        Banc() {
            for (int64_t ch : {1, 2, 3, 5, 6, 9, 10, 13, 14}) {
                M.Lien(ch, 1);
            }
            for (int64_t ch : {0, 4, 8, 12, 15}) {
                M.M.GetAdrOutput(ch, 0);
            }
            M.Niveau(2, -3.0f, 0, 1); // clip inside chain 0
            M.Niveau(9, 2.0f, 1);
            M.Niveau(13, -1.0f, 0, 1);
            for (int64_t v = 0; v < kVoix; ++v) {
                M.M.SetAdrBufferModulation(3, &M.Am.Sortie[v], v);
                M.M.SetAdrBufferModulation(14, &M.Am.Sortie[v], v);
                M.M.SetAdrBufferInput(5, M.S[4][v], v); // the chain head's output
                M.M.SetAdrBufferInput(6, M.S[6][v], v); // its own output
            }
            M.Audio[10].Sortie[0].Constante = 1;
            M.Audio[10].Sortie[0].Globale = 1;
        }
        void Bloc(int64_t b) {
            if (b == 6) {
                M.Niveau(1, -12.0f);
                M.Niveau(9, 2.0f, 0);
                M.Statut(3, kEtatVoixSilence);
            }
            if (b == 16) {
                M.Statut(3, kEtatVoixSonne);
            }
            M.Am.Sortie[0].Constante = b % 4 == 0 ? 1 : 0;
            for (int64_t ch = 0; ch < kCanaux; ++ch) {
                for (int64_t v = 0; v < kVoix; ++v) {
                    for (int64_t i = 0; i < N; ++i) {
                        const auto n = static_cast<float>(b * N + i);
                        const auto k = static_cast<float>(ch * kVoix + v + 1);
                        M.Audio[ch].Sortie[v].Echantillons[i] = 0.6f * std::sin(0.013f * k * n) + 0.01f * k;
                        M.Am.Sortie[v].Echantillons[i] = std::sin(0.002f * k * n);
                    }
                }
            }
            M.Blocs(1);
        }
    };
    Banc general, raccourci;
    for (int64_t b = 0; b < 40; ++b) {
        {
            GardeEssai garde;
            sEssai.SuperMixeSansRaccourcis = true;
            general.Bloc(b);
        }
        raccourci.Bloc(b);
        for (int64_t ch = 0; ch < kCanaux; ++ch) {
            for (int64_t v = 0; v < kVoix; ++v) {
                ASSERT_EQ(std::memcmp(general.M.Y(ch, v), raccourci.M.Y(ch, v), N * sizeof(float)), 0)
                    << "block " << b << ", channel " << ch << ", voice " << v;
                ASSERT_EQ(general.M.S[ch][v]->Constante, raccourci.M.S[ch][v]->Constante);
            }
        }
    }
    EXPECT_NE(general.M.Y(0, 0)[N - 1], 0.0f);
}

// ---- Gain and AM ----

// Steady gain y / x for every law: channels 0..11 exponential, 12..15 linear, with level and
// inversion; the AM source flagged constant (one target per block) or not (per sample).
TEST(CSuperMixe, AmLawsGiveTheirSteadyGains) {
    struct Cas {
        int64_t Canal;
        float Db;
        int64_t Inversion;
        float Amount;
        float Am;
        double Gain;
    };
    const double g6 = std::pow(10.0, -6.0 / 20.0);
    const Cas cas[] = {
        {0, 0.0f, 0, 0.25f, 0.5f, 10.0}, // 10^(2 x 4 x 0.25 x 0.5)
        {0, 0.0f, 0, 0.25f, -0.5f, 0.1},
        {11, 0.0f, 0, 0.125f, 1.0f, 10.0},
        {3, 0.0f, 0, 0.0f, 1.0f, 1.0}, // amount 0: t = G
        {7, -6.0f, 1, 0.25f, 0.25f, -g6 * std::pow(10.0, 0.5)},
        {12, 0.0f, 0, 0.25f, 1.0f, 1.0}, // (0.5 x 4 x 0.25 x 1 + 0.5)
        {13, 0.0f, 0, 0.25f, -1.0f, 0.0},
        {14, 0.0f, 0, 0.0f, 1.0f, 0.5}, // amount 0: t = 0.5 G
        {15, -6.0f, 1, 0.125f, 0.5f, -g6 * 0.625},
    };
    for (const Cas& c : cas) {
        for (int64_t constante : {1, 0}) {
            SCOPED_TRACE(testing::Message()
                         << "channel " << c.Canal << " am " << c.Am << " constant " << constante);
            Mixe m;
            m.Am.Sortie[0].Constante = constante;
            m.M.SetAdrBufferModulation(c.Canal, &m.Am.Sortie[0], 0);
            m.Am.Remplit(0, c.Am);
            m.Audio[c.Canal].Remplit(0, 0.25f);
            m.M.GetAdrOutput(c.Canal, 0);
            m.Niveau(c.Canal, c.Db, c.Inversion);
            m.Amount(c.Canal, c.Amount);
            m.Blocs(40);
            EXPECT_NEAR(m.Y(c.Canal)[N - 1] / 0.25, c.Gain, 1e-4 * std::max(1.0, std::fabs(c.Gain)));
        }
    }
}

// A 200 Hz AM sine on the linear law: the gain follows t = 0.5 + 0.5 A am through the per-sample
// 0.3 ms smoothing, so the output's 200 Hz amplitude is 0.5 A a |H|, H the one-pole response.
TEST(CSuperMixe, VaryingAmIsSmoothedPerSampleWithPointThreeMs) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Mixe m(fs);
        m.M.SetAdrBufferModulation(12, &m.Am.Sortie[0], 0);
        m.Audio[12].Remplit(0, 1.0f);
        m.M.GetAdrOutput(12, 0);
        m.Amount(12, 0.25f); // A = 1
        const std::vector<float> am = fluxtest::sine(200.0, fs, 70000);
        std::vector<float> y;
        for (size_t i = 0; i + N <= am.size(); i += N) {
            std::copy(am.begin() + static_cast<long>(i), am.begin() + static_cast<long>(i + N),
                      m.Am.Sortie[0].Echantillons);
            m.Blocs(1);
            y.insert(y.end(), m.Y(12), m.Y(12) + N);
        }
        const double k = 1.0 - std::exp(-1.0 / (0.3 * fs * 0.001));
        const double w = 2.0 * std::numbers::pi * 200.0 / fs;
        const double h = k / std::abs(1.0 - (1.0 - k) * std::polar(1.0, -w));
        y.resize(65536); // a power of two: amplitudeNear needs an unpadded transform
        const fluxtest::Spectrum sp = fluxtest::spectrum(y, fs);
        EXPECT_NEAR(sp.amplitudeNear(200.0, 20.0) / (0.5 * h), 1.0, 0.005);
        EXPECT_NEAR(fluxtest::mean(y), 0.5, 0.01);
    }
}

// Invert at 0 dB: the gain glides from +1 to -1 per sample with 0.3 ms, crossing 0 after
// 0.3 ms x ln 2, then the output is exactly -x.
TEST(CSuperMixe, InversionGlidesWithPointThreeMsThenNegates) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Mixe m(fs);
        m.Audio[0].Remplit(0, 0.5f);
        m.M.GetAdrOutput(0, 0);
        m.Blocs(1);
        EXPECT_EQ(m.Y(0)[0], 0.5f); // g starts at G = 1: no glide
        m.Niveau(0, 0.0f, 1);
        m.Blocs(1);
        int64_t i = 0;
        while (i < N && m.Y(0)[i] > 0.0f) {
            ++i;
        }
        ASSERT_LT(i, N);
        // Interpolated crossing, in samples from the block start (sample i is the first step).
        const double a = m.Y(0)[i - 1], b = m.Y(0)[i];
        const double croisement = static_cast<double>(i) + a / (a - b);
        const double k = 1.0 - std::exp(-1.0 / (0.3 * fs * 0.001));
        EXPECT_NEAR(croisement, std::log(0.5) / std::log(1.0 - k), 0.05);
        EXPECT_NEAR(std::log(0.5) / std::log(1.0 - k) / (0.3e-3 * fs * std::log(2.0)), 1.0, 0.06);
        m.Blocs(10);
        EXPECT_EQ(m.Y(0)[0], -0.5f);
        EXPECT_EQ(m.Y(0)[N - 1], -0.5f);
    }
}

// ---- Soft clip ----

TEST(CSuperMixe, ClipShapesThroughTheChannelsWaveshaperButNeverAConstantInput) {
    Mixe m(44100.0f, 2);
    CWaveShape reference;
    ASSERT_EQ(reference.Init(44100), 0);
    m.M.GetAdrOutput(4, 0);
    m.Niveau(4, 0.0f, 0, 1);
    const std::vector<float> x = fluxtest::sine(300.0, 44100.0, 20 * N, 3.0);
    for (int64_t b = 0; b < 20; ++b) {
        float attendu[N];
        for (int64_t v = 0; v < 2; ++v) {
            std::copy(x.begin() + b * N, x.begin() + (b + 1) * N, m.Audio[4].Sortie[v].Echantillons);
        }
        std::copy(x.begin() + b * N, x.begin() + (b + 1) * N, attendu);
        reference.Traitement(attendu, N, 1);
        m.Blocs(1);
        for (int64_t i = 0; i < N; ++i) {
            ASSERT_EQ(m.Y(4, 1)[i], attendu[i]) << "block " << b << " sample " << i;
        }
    }
    EXPECT_LT(fluxtest::peak(std::vector<float>(m.Y(4), m.Y(4) + N)), 1.5);

    // An envelope-like input (flagged constant) passes unshaped.
    m.Audio[4].Sortie[0].Constante = 1;
    m.Audio[4].Remplit(0, 3.0f);
    m.Blocs(1);
    EXPECT_EQ(m.Y(4)[0], 3.0f);
    EXPECT_EQ(m.S[4][0]->Constante, 1);
}

// ---- Feedback ----

// Channel 0 reads its own output (a cable from the mixer back into it, one block late) and
// channel 1 adds a sine of one period per block into its chain: at 0 dB the loop sums the sine
// without end, above 0 dB it multiplies by the gain every block. Both stop growing at the bound: every sample
// is a number within +-8, and the last of two seconds is no louder than the first.
TEST(CSuperMixe, AChannelPatchedBackIntoItselfStopsGrowingAtTheBound) {
    constexpr int64_t kBlocsSeconde = 44100 / N;
    const std::vector<float> x = fluxtest::sine(44100.0 / N, 44100.0, 3 * kBlocsSeconde * N, 0.25);
    for (const float db : {0.0f, 12.0f}) {
        SCOPED_TRACE(testing::Message() << db << " dB");
        Mixe m;
        m.M.SetAdrBufferInput(0, m.S[0][0], 0);
        m.M.GetAdrOutput(0, 0);
        m.Niveau(0, db);
        m.Lien(1, 1);
        std::vector<float> y;
        for (int64_t b = 0; b < 3 * kBlocsSeconde; ++b) {
            std::copy(x.begin() + b * N, x.begin() + (b + 1) * N, m.Audio[1].Sortie[0].Echantillons);
            m.Blocs(1);
            y.insert(y.end(), m.Y(0), m.Y(0) + N);
        }
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float s) { return std::fabs(s) <= 8.0f; }));
        const auto seconde = static_cast<std::size_t>(kBlocsSeconde * N);
        const double deuxieme = fluxtest::rms(y.data() + seconde, seconde);
        const double troisieme = fluxtest::rms(y.data() + 2 * seconde, seconde);
        EXPECT_GT(deuxieme, 0.25);
        EXPECT_LE(troisieme, deuxieme * 1.01);
    }
}

// ---- Voices and inputs ----

// In poly mode a silent voice is cleared once (its block was not 0) and restarts at the channel's
// gain without a glide; with every voice processed it keeps rendering.
TEST(CSuperMixe, SilentVoiceIsClearedOnceAndRestartsAtTheChannelGain) {
    Mixe m;
    m.Audio[0].Remplit(0, 0.5f);
    m.M.GetAdrOutput(0, 0);
    m.Blocs(1);
    m.Statut(0, kEtatVoixSilence);
    m.Niveau(0, -20.0f);
    m.Blocs(1);
    EXPECT_EQ(m.Y(0)[0], 0.0f);
    EXPECT_EQ(m.Y(0)[-1], 0.0f); // history cleared as well
    EXPECT_EQ(m.S[0][0]->Constante, 1);
    m.Statut(0, kEtatVoixSonne);
    m.Blocs(1);
    EXPECT_FLOAT_EQ(m.Y(0)[0], 0.05f); // g = G at once

    m.M.Parametrage(m.Param, CSuperMixe::kCodeToutesVoies);
    m.Statut(0, kEtatVoixSilence);
    m.Blocs(1);
    EXPECT_FLOAT_EQ(m.Y(0)[0], 0.05f);
    m.M.Parametrage(m.Param, CSuperMixe::kCodeVoiesSonnantes);
    m.Blocs(1);
    EXPECT_EQ(m.Y(0)[0], 0.0f);
}

TEST(CSuperMixe, GlobalInputServesEveryVoiceAndHistoryFollows) {
    Mixe m(44100.0f, 8);
    m.Audio[2].Sortie[0].Globale = 1;
    m.M.GetAdrOutput(2, 0);
    for (int64_t b = 0; b < 2; ++b) {
        for (int64_t i = 0; i < N; ++i) {
            m.Audio[2].Sortie[0].Echantillons[i] = static_cast<float>(b * N + i) / 1024.0f;
            m.Audio[2].Sortie[7].Echantillons[i] = -1.0f;
        }
        m.Blocs(1);
    }
    for (int64_t i = 0; i < N; ++i) {
        EXPECT_EQ(m.Y(2, 7)[i], static_cast<float>(N + i) / 1024.0f);
    }
    for (int64_t k = 1; k <= kNbrEchGarde; ++k) {
        EXPECT_EQ(m.Y(2, 7)[-k], static_cast<float>(N - k) / 1024.0f);
    }
}

TEST(CSuperMixe, ReleasingMoreThanTakenLeavesTheCountAtZero) {
    Mixe m;
    m.Audio[5].Remplit(0, 0.5f);
    m.M.GetAdrOutput(5, 0);
    for (int r = 0; r < 3; ++r) {
        m.M.LibereAdrOutput(5, 0);
    }
    m.Blocs(1);
    EXPECT_EQ(m.Y(5)[0], 0.0f);
    m.M.GetAdrOutput(5, 0); // one reference renders again
    m.Blocs(1);
    EXPECT_EQ(m.Y(5)[0], 0.5f);
    // Out-of-range channels are clamped: 99 is channel 15, -3 channel 0.
    EXPECT_EQ(m.M.GetAdrOutput(99, 0), m.S[15][0]);
    EXPECT_EQ(m.M.GetAdrOutput(-3, 0), m.S[0][0]);
}

// ---- Allocation failure ----

TEST(CSuperMixe, InitAnswersOneWhenAnyAllocationFailsTheWaveshapersIncluded) {
    ParamSuperMixe p;
    p.NbrPolyphonie = 2;
    p.TailleBloc = N;
    p.TailleHistorique = kNbrEchGarde;
    auto init = [&p](CSuperMixe& m) { return m.Init(p, CSuperMixe::kCodeNbrPolyphonie, 44100); };
    auto sortie = [](CSuperMixe& m) { return m.GetAdrOutput(0, 0); };
    auto gestion = [](CSuperMixe& m) { m.GestionSuperMixe(); };
    // Channel by channel (33 allocations each): its 32 output buffers, then its waveshaper's rings.
    // Outputs of channels 0, 6 and 15, then the waveshapers of channels 0 and 9.
    for (int64_t rang : {0, 6 * 33 + 8, 15 * 33 + 31, 32, 9 * 33 + 32}) {
        banc::VerifieEchecInit<CSuperMixe>(rang, init, sortie, gestion);
    }
}

} // namespace
