// CSample: the clocked staircase over sample rates, rate modulation, zero rate, trigger mode,
// glide time, global and per-voice sources, idle voices, switching, allocation failure.
#include "../TauxEssai.h"
#include "engine/CSample.h"

#include "../mixer/EchecInit.h"
#include "engine/TablesFonctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using essai::N;
using essai::kTaux;

// One sample-and-hold as the engine wires it: the engine's 64^x table, Init at 44100 Hz,
// optional rate change, the output taken for every voice, the signal input bound for every
// voice, the first `voix` voices sounding.
struct Sh {
    TablesFonctions Tables;
    ParamSample Param;
    CSample S;
    banc::Source Signal;
    banc::Source Trigg{kSignalTrigg};
    banc::Source Modulation{kSignalEchantillons, 1};
    float FreqEch;
    int64_t Temps = 0; // samples rendered
    BufferAudio* Sorties[kNbrVoix] = {};

    explicit Sh(float freqEch = 44100.0f, int64_t voix = 1) : FreqEch(freqEch) {
        EXPECT_EQ(Tables.Construire(), 0);
        Param.TablePuissance64 = Tables.Puissance64.Table;
        Param.TailleTablePuissance64 = Tables.Puissance64.Taille;
        Param.MinPuissance64 = Tables.Puissance64.Min;
        Param.MaxPuissance64 = Tables.Puissance64.Max;
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = N;
        Param.TailleHistorique = kNbrEchGarde;
        EXPECT_EQ(S.Init(Param, CSample::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            S.ChgtFreq(freqEch);
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Sorties[v] = S.GetAdrOutput(CSample::kSortie, v);
            S.SetAdrBufferInput(CSample::kEntreeSignal, &Signal.Sortie[v], v);
        }
        for (int64_t v = 0; v < voix; ++v) {
            Etat(v, kEtatVoixSonne);
        }
    }
    void Reglages(float rate, float glide, int64_t trigg = 0, float amount = 0.0f) {
        Param.Rate = rate;
        Param.Portamento = glide;
        Param.Clip = trigg;
        Param.Amount = amount;
        S.Parametrage(Param, CSample::kCodeReglages);
    }
    void Etat(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.EtatVoie = etat;
        S.Parametrage(Param, CSample::kCodeEtatVoie);
    }
    // One block with voice v's signal = the sample count (over 65536, exact in floats).
    void BlocRampe(int64_t v = 0) {
        for (int64_t i = 0; i < N; ++i) {
            Signal.Sortie[v].Echantillons[i] = static_cast<float>(Temps + i) / 65536.0f;
        }
        S.GestionSample();
        Temps += N;
    }
    const float* Y(int64_t v = 0) const { return Sorties[v]->Echantillons; }

    // Clocked on the ramp for `blocs` blocks: answers the sampling instants (samples), checking
    // that each new value is the input at its instant.
    std::vector<int64_t> Instants(int64_t blocs) {
        std::vector<int64_t> t;
        float precedent = Y()[-1];
        for (int64_t b = 0; b < blocs; ++b) {
            BlocRampe();
            for (int64_t i = 0; i < N; ++i) {
                if (Y()[i] != precedent) {
                    EXPECT_EQ(Y()[i] * 65536.0f, static_cast<float>(Temps - N + i));
                    t.push_back(Temps - N + i);
                }
                precedent = Y()[i];
            }
        }
        return t;
    }
};

double PeriodeMoyenne(const std::vector<int64_t>& t) {
    return static_cast<double>(t.back() - t.front()) / static_cast<double>(t.size() - 1);
}

// ---- Clock mode ----

// 1000 Hz without glide: a staircase with a step every rate / 1000 samples (44.1 at 44.1 kHz:
// 44 or 45 samples apart, 44.1 on average), each step the input at its instant.
TEST(CSample, ClockedStaircaseTakesANewValueEveryPeriod) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Sh s(fs);
        s.Reglages(1000.0f, 0.0f);
        const std::vector<int64_t> t = s.Instants(300);
        ASSERT_GT(t.size(), 100u);
        const double p = fs / 1000.0;
        for (size_t k = 1; k < t.size(); ++k) {
            const auto ecart = static_cast<double>(t[k] - t[k - 1]);
            ASSERT_TRUE(ecart == std::floor(p) || ecart == std::ceil(p)) << ecart;
        }
        EXPECT_NEAR(PeriodeMoyenne(t) / p, 1.0, 1.0 / static_cast<double>(t.size()));
        EXPECT_EQ(s.Sorties[0]->Constante, 0); // above 250 Hz the output varies within a block
    }
}

// R = rate x 8^(amount x m): amount 1 and m = +-1 multiply and divide by 8; the law goes on past
// |amount x m| = 3 (4096 at 4).
TEST(CSample, RateModulationFollowsEightToTheInput) {
    const struct {
        float Rate;
        float Amount;
        float M;
        double Facteur;
    } cas[] = {{100.0f, 1.0f, 1.0f, 8.0},
               {100.0f, 1.0f, -1.0f, 0.125},
               {100.0f, 0.5f, 1.0f, std::sqrt(8.0)},
               {1.0f, 1.0f, 4.0f, 4096.0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.Amount << " x " << c.M);
        Sh s;
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            s.S.SetAdrBufferInput(CSample::kEntreeModulation, &s.Modulation.Sortie[v], v);
        }
        s.Modulation.Remplit(0, c.M);
        s.Reglages(c.Rate, 0.0f, 0, c.Amount);
        const double p = 44100.0 / (c.Rate * c.Facteur);
        const std::vector<int64_t> t = s.Instants(static_cast<int64_t>(40.0 * p / N) + 2);
        ASSERT_GE(t.size(), 30u);
        EXPECT_NEAR(PeriodeMoyenne(t) / p, 1.0, 2e-3);
    }
}

TEST(CSample, ZeroRateTakesNoValue) {
    Sh s;
    s.Reglages(0.0f, 0.0f);
    EXPECT_TRUE(s.Instants(5000).empty());
    EXPECT_EQ(s.Y()[N - 1], 0.0f);
    EXPECT_EQ(s.Sorties[0]->Constante, 1);
}

// ---- Trigger mode ----

// A rising gate samples sample 0 of its block; a held gate does not, unless a retrigger pulse
// (cell 2) comes; a record of another kind on the trigger input is ignored.
TEST(CSample, TriggerModeSamplesOnRisingGatesAndRetriggers) {
    Sh s;
    s.Reglages(1000.0f, 0.0f, 1);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.SetAdrBufferInput(CSample::kEntreeTrigg, &s.Trigg.Sortie[v], v);
    }
    int64_t* cellules = s.Trigg.Sortie[0].Trigg;
    const struct {
        int64_t Gate;
        int64_t Retrigg;
        int64_t Instant; // sample count whose value is held after the block, -1: 0 (none yet)
    } pas[] = {{0, 0, -1},    {1, 0, 2 * N}, {1, 0, 2 * N}, {1, 1, 4 * N},
               {0, 0, 4 * N}, {0, 1, 4 * N}, {1, 0, 7 * N}};
    int64_t bloc = 1;
    s.BlocRampe(); // block 0: no gate
    for (const auto& p : pas) {
        SCOPED_TRACE(bloc);
        cellules[kCelluleGate] = p.Gate;
        cellules[kCelluleRetrigg] = p.Retrigg;
        s.BlocRampe();
        const float attendu = p.Instant < 0 ? 0.0f : static_cast<float>(p.Instant) / 65536.0f;
        EXPECT_EQ(s.Y()[0], attendu);
        EXPECT_EQ(s.Y()[N - 1], attendu);
        EXPECT_EQ(s.Sorties[0]->Constante, 1);
        ++bloc;
    }
    // A sample-kind record on the trigger input does nothing.
    banc::Source autre;
    s.S.SetAdrBufferInput(CSample::kEntreeTrigg, &autre.Sortie[0], 0);
    s.BlocRampe();
    EXPECT_EQ(s.Y()[0], static_cast<float>(7 * N) / 65536.0f);
}

// ---- Glide ----

// y glides toward the held value with k = 1 - exp(-1 / (samples per ms x T)): it reaches
// 1 - 1/e of a step after T ms. Until the first settings the coefficient is 0 (output 0).
TEST(CSample, GlideTimeConstantIsTheGivenMilliseconds) {
    {
        Sh neuf; // no settings sent: k = 0
        neuf.Signal.Remplit(0, 1.0f);
        for (int b = 0; b < 5; ++b) {
            neuf.S.GestionSample();
        }
        EXPECT_EQ(neuf.Y()[N - 1], 0.0f);
    }
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Sh s(fs);
        s.Signal.Remplit(0, 1.0f);
        s.Reglages(1000.0f, 2.0f, 1); // trigger mode: sampled once by the gate
        s.S.SetAdrBufferInput(CSample::kEntreeTrigg, &s.Trigg.Sortie[0], 0);
        s.Trigg.Sortie[0].Trigg[kCelluleGate] = 1;
        std::vector<float> y;
        for (int b = 0; b < 20; ++b) {
            s.S.GestionSample();
            y.insert(y.end(), s.Y(), s.Y() + N);
        }
        size_t n = 0;
        while (y[n] < 1.0f - std::exp(-1.0f)) {
            ++n;
        }
        // Interpolated crossing, in steps: sample i holds the value after i + 1 steps.
        const double a = y[n - 1], b = y[n];
        const double croisement = static_cast<double>(n) + (1.0 - std::exp(-1.0) - a) / (b - a);
        EXPECT_NEAR(croisement / (2.0 * fs / 1000.0), 1.0, 2e-3);
    }
}

// ---- Voices and sources ----

// A global source is sampled by voice 0 alone and the output says so; when a per-voice source
// replaces it the flag follows and every voice samples its own input again.
TEST(CSample, GlobalFlagFollowsTheSourceItReads) {
    Sh s(44100.0f, 4);
    s.Reglages(20.0f, 0.0f);
    banc::Source globale(kSignalEchantillons, 1, 1);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.SetAdrBufferInput(CSample::kEntreeSignal, &globale.Sortie[v], v);
    }
    for (int64_t v = 0; v < 4; ++v) {
        globale.Remplit(v, 0.25f * static_cast<float>(v + 1));
    }
    for (int b = 0; b < 100; ++b) {
        s.S.GestionSample();
    }
    EXPECT_EQ(s.Sorties[0]->Globale, 1);
    EXPECT_EQ(s.Y(0)[N - 1], 0.25f);
    EXPECT_EQ(s.Y(3)[N - 1], 0.0f); // not rendered: consumers read voice 0

    // Voice 0 falls silent, then a per-voice source is patched.
    s.Etat(0, kEtatVoixSilence);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.SetAdrBufferInput(CSample::kEntreeSignal, &s.Signal.Sortie[v], v);
    }
    for (int64_t v = 0; v < 4; ++v) {
        s.Signal.Remplit(v, 0.25f * static_cast<float>(v + 1));
    }
    for (int b = 0; b < 100; ++b) {
        s.S.GestionSample();
    }
    EXPECT_EQ(s.Sorties[0]->Globale, 0);
    EXPECT_EQ(s.Y(0)[N - 1], 0.0f); // silent
    EXPECT_EQ(s.Y(3)[N - 1], 1.0f);
}

TEST(CSample, IdleVoicesAreClearedAndASwitchedOffModuleToo) {
    Sh s(44100.0f, 2);
    s.Reglages(1000.0f, 0.0f);
    s.Signal.Remplit(0, 0.5f);
    s.Signal.Remplit(1, 0.5f);
    for (int b = 0; b < 3; ++b) {
        s.S.GestionSample();
    }
    EXPECT_EQ(s.Y(1)[N - 1], 0.5f);
    s.S.LibereAdrInput(CSample::kEntreeSignal, 1); // unbound signal: idle
    s.S.GestionSample();
    EXPECT_EQ(s.Y(1)[N - 1], 0.0f);
    EXPECT_EQ(s.Y(1)[-1], 0.0f);
    EXPECT_EQ(s.Y(0)[N - 1], 0.5f);

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.LibereAdrOutput(CSample::kSortie, v);
    }
    EXPECT_EQ(s.S.OnOff(), 0);
    s.S.GestionSample();
    EXPECT_EQ(s.Y(0)[N - 1], 0.0f);
}

TEST(CSample, InitAnswersOneWhenAnyAllocationFails) {
    ParamSample p;
    for (int64_t rang : {0, 31}) {
        banc::VerifieEchecInit<CSample>(
            rang, [&p](CSample& s) { return s.Init(p, 0, 44100); },
            [](CSample& s) { return s.GetAdrOutput(CSample::kSortie, 0); },
            [](CSample& s) { s.GestionSample(); });
    }
}

} // namespace
