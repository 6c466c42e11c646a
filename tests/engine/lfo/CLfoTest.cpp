// CLfo: periods over sample rates, tempo codes, waveform shapes and widths, PWM and FM inputs,
// rate and width limits, fade-in and delay, trigger cells, pulse flag, switching, allocation.
#include "../TauxEssai.h"
#include "engine/CLfo.h"

#include "../mixer/EchecInit.h"
#include "engine/TablesFonctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using essai::N;
using essai::kTaux;
constexpr int64_t kLocaux[] = {CLfo::kSortieSinus,    CLfo::kSortieCarre, CLfo::kSortieScie,
                               CLfo::kSortieTriangle, CLfo::kSortieSh,    CLfo::kSortieTrigg};

// One LFO as the engine wires it: the engine's sine table, Init at 44100 Hz, optional rate
// change, the outputs in `locaux` taken for every voice, the first `voix` voices sounding, no
// delay and no fade time (full level from the second block on).
struct Lfo {
    TablesFonctions Tables;
    ParamLfo Param;
    CLfo L;
    float FreqEch;
    BufferAudio* S[72][kNbrVoix] = {};

    explicit Lfo(float freqEch = 44100.0f, int64_t voix = 2, std::vector<int64_t> locaux = {})
        : FreqEch(freqEch) {
        EXPECT_EQ(Tables.Construire(), 0);
        Param.TableSinus = Tables.Sinus.Table;
        Param.TailleTableSinus = Tables.Sinus.Taille;
        Param.NbrPolyphonie = voix;
        Param.NbrEchSynthese = N;
        Param.NbrEchGarde = kNbrEchGarde;
        EXPECT_EQ(L.Init(Param, CLfo::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            L.ChgtFreq(freqEch);
        }
        if (locaux.empty()) {
            locaux.assign(std::begin(kLocaux), std::end(kLocaux));
        }
        for (int64_t local : locaux) {
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                S[local][v] = L.GetAdrOutput(local, v);
            }
        }
        for (int64_t v = 0; v < voix; ++v) {
            Etat(v, kEtatVoixSonne);
        }
        Reglages(1.0f, 0.5f);
    }
    void Reglages(float rate, float width, float delai = 0.0f, float fade = 0.0f) {
        Param.Rate = rate;
        Param.WidthLfo = width;
        Param.DelaiLfo = delai;
        Param.FadeLfo = fade;
        L.Parametrage(Param, CLfo::kCodeReglages);
    }
    void Etat(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.Etat = etat;
        L.Parametrage(Param, CLfo::kCodeEtatVoie);
    }
    void Blocs(int64_t n) {
        for (int64_t b = 0; b < n; ++b) {
            L.GestionLfo();
        }
    }
    float V(int64_t local, int64_t v = 0) const { return S[local][v]->Echantillons[0]; }
    double DureeBloc() const { return static_cast<double>(N) / FreqEch; }

    // Mean period in seconds over `blocs` blocks, from the cycle starts (square rising).
    double PeriodeCarre(int64_t blocs) {
        std::vector<int64_t> debuts;
        float precedent = V(CLfo::kSortieCarre);
        for (int64_t b = 0; b < blocs; ++b) {
            Blocs(1);
            if (V(CLfo::kSortieCarre) > 0.5f && precedent < 0.5f) {
                debuts.push_back(b);
            }
            precedent = V(CLfo::kSortieCarre);
        }
        if (debuts.size() < 2) {
            return 0.0;
        }
        return static_cast<double>(debuts.back() - debuts.front()) / static_cast<double>(debuts.size() - 1) *
               DureeBloc();
    }
};

// Blocks for about `cycles` periods at `rate` Hz.
int64_t BlocsPour(double cycles, double rate, float fs) {
    return static_cast<int64_t>(cycles / rate * fs / static_cast<double>(N)) + 2;
}

// ---- Rate ----

// The mean period of the square (cycle starts) and of the sine (upward zero crossings) is 1 / rate
// at every sample rate; the averaging over 20 cycles leaves less than one block of error.
TEST(CLfo, PeriodIsOneOverRateAtEverySampleRate) {
    for (float fs : kTaux) {
        for (float rate : {0.5f, 3.0f, 20.0f}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, rate " << rate);
            Lfo l(fs);
            l.Reglages(rate, 0.5f);
            const int64_t blocs = BlocsPour(20.5, rate, fs);
            std::vector<int64_t> montees;
            std::vector<int64_t> debuts;
            float sinus = 0.0f, carre = 0.0f;
            for (int64_t b = 0; b < blocs; ++b) {
                l.Blocs(1);
                if (l.V(CLfo::kSortieSinus) >= 0.0f && sinus < 0.0f) {
                    montees.push_back(b);
                }
                if (l.V(CLfo::kSortieCarre) > 0.5f && carre < 0.5f) {
                    debuts.push_back(b);
                }
                sinus = l.V(CLfo::kSortieSinus);
                carre = l.V(CLfo::kSortieCarre);
            }
            // The sine phase is a float in table entries: its rounding adds up to about 5e-5.
            for (const auto& [evenements, arrondi] : {std::pair{&montees, 5e-5}, std::pair{&debuts, 0.0}}) {
                ASSERT_GE(evenements->size(), 20u);
                const double periode = static_cast<double>(evenements->back() - evenements->front()) /
                                       static_cast<double>(evenements->size() - 1) * l.DureeBloc();
                EXPECT_NEAR(periode * rate, 1.0, 1.05 * l.DureeBloc() * rate / 19.0 + arrondi);
            }
        }
    }
}

// At 120 BPM (2 beats per second) a negative code divides, a positive one multiplies.
TEST(CLfo, TempoCodesAtOneHundredTwentyBpm) {
    const struct {
        int64_t Code;
        double Rate;
    } cas[] = {{-8, 0.25}, {-4, 0.5}, {-2, 1.0}, {1, 2.0}, {3, 6.0}, {9, 18.0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Code);
        Lfo l;
        l.Param.SyncTempo = 1;
        l.Param.Tempo = 120.0f;
        l.Param.RatioSync = c.Code;
        l.Reglages(7.0f, 0.5f); // the rate in Hz is not used
        const double periode = l.PeriodeCarre(BlocsPour(10.5, c.Rate, 44100.0f));
        EXPECT_NEAR(periode * c.Rate, 1.0, l.DureeBloc() * c.Rate / 9.0);
    }
}

// ---- Shapes ----

// Over one cycle at 1 Hz: the square is high for w of the period; the triangle falls from 1 to
// -1 while it is low and rises back while it is high; the ramp falls from 1 to -1 while the
// square is low and from 1 to 1 - 2w / (1 - w) while it is high (two equal falls at w = 0.5).
TEST(CLfo, WidthSetsTheShareOfTheRisingPartAndTheRampSpan) {
    for (float w : {0.5f, 0.25f, 0.1f}) {
        SCOPED_TRACE(w);
        Lfo l;
        l.Reglages(1.0f, w);
        const int64_t cycle = BlocsPour(1.0, 1.0, 44100.0f);
        l.Blocs(2 * cycle); // past the start-up part cycle
        int64_t hauts = 0, montees = 0, descentes = 0;
        double triMin = 10.0, triMax = -10.0, scieMax = -10.0;
        double scieMin[2] = {10.0, 10.0}; // square low, high
        float tri = l.V(CLfo::kSortieTriangle);
        for (int64_t b = 0; b < cycle; ++b) {
            l.Blocs(1);
            const bool haut = l.V(CLfo::kSortieCarre) > 0.5f;
            hauts += haut ? 1 : 0;
            const float t = l.V(CLfo::kSortieTriangle);
            if (haut && t > tri) {
                ++montees;
            }
            if (!haut && t < tri) {
                ++descentes;
            }
            tri = t;
            triMin = std::min(triMin, static_cast<double>(t));
            triMax = std::max(triMax, static_cast<double>(t));
            scieMin[haut] = std::min(scieMin[haut], static_cast<double>(l.V(CLfo::kSortieScie)));
            scieMax = std::max(scieMax, static_cast<double>(l.V(CLfo::kSortieScie)));
        }
        const double pas = 2.0 / (1.0 - w) * l.DureeBloc(); // ramp step per block
        EXPECT_NEAR(static_cast<double>(hauts) / static_cast<double>(cycle), w,
                    2.0 / static_cast<double>(cycle));
        EXPECT_GE(montees, hauts - 2);
        EXPECT_GE(descentes, cycle - hauts - 2);
        EXPECT_NEAR(triMin, -1.0, pas);
        EXPECT_NEAR(triMax, 1.0, 2.0 / w * l.DureeBloc());
        EXPECT_NEAR(scieMax, 1.0, pas);
        EXPECT_NEAR(scieMin[0], -1.0, pas);
        EXPECT_NEAR(scieMin[1], 1.0 - 2.0 * w / (1.0 - w), pas);
    }
}

TEST(CLfo, TriggerCellsFollowThePartsOfTheCycleInVoiceZerosGlobalRecord) {
    Lfo l;
    l.Reglages(2.0f, 0.25f);
    const BufferAudio& trigg = *l.S[CLfo::kSortieTrigg][5];
    EXPECT_EQ(l.S[CLfo::kSortieTrigg][0]->Globale, 1);
    EXPECT_EQ(trigg.TypeSignal, kSignalTrigg);
    for (int64_t b = 0; b < 2000; ++b) {
        l.Blocs(1);
        const int64_t* c = l.S[CLfo::kSortieTrigg][0]->Trigg;
        const int64_t haut = l.V(CLfo::kSortieCarre) > 0.5f ? 1 : 0;
        ASSERT_EQ(c[kCelluleGate], 1 - haut);
        ASSERT_EQ(c[kCelluleGateGlobale], haut);
        ASSERT_EQ(c[kCelluleRetriggGlobal], 0);
    }
}

// ---- Modulation ----

// The PWM input (voices 0 and 1 added) moves the width at the next cycle start: 0.5 x amount x
// (p0 + p1) + width. Pushed to 1 or beyond it stops at 0.95, and every output stays finite.
TEST(CLfo, PwmMovesTheWidthAtTheNextCycleStartWithinItsCeiling) {
    const struct {
        float Valeur; // on voices 0 and 1
        float Amount;
        double Largeur;
    } cas[] = {{0.1f, 1.0f, 0.35}, {-0.1f, 1.0f, 0.15}, {1.0f, 1.0f, 0.95}, {2.0f, 1.0f, 0.95}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Valeur);
        Lfo l;
        banc::Source pwm;
        pwm.Remplit(0, c.Valeur);
        pwm.Remplit(1, c.Valeur);
        l.Param.Amount[1] = c.Amount;
        l.Reglages(1.0f, 0.25f);
        l.L.SetAdrBufferModulation(CLfo::kEntreePwm, &pwm.Sortie[0], 0);
        l.L.SetAdrBufferModulation(CLfo::kEntreePwm, &pwm.Sortie[1], 1);
        const int64_t cycle = BlocsPour(1.0, 1.0, 44100.0f);
        l.Blocs(2 * cycle);
        int64_t hauts = 0;
        for (int64_t b = 0; b < cycle; ++b) {
            l.Blocs(1);
            hauts += l.V(CLfo::kSortieCarre) > 0.5f ? 1 : 0;
            for (int64_t local : kLocaux) {
                if (local != CLfo::kSortieTrigg) {
                    ASSERT_TRUE(std::isfinite(l.V(local)));
                }
            }
            ASSERT_GE(l.V(CLfo::kSortieTriangle), -1.1f);
            ASSERT_LE(l.V(CLfo::kSortieTriangle), 1.1f);
        }
        EXPECT_NEAR(static_cast<double>(hauts) / static_cast<double>(cycle), c.Largeur, 3.0 / cycle);

        // Unplugged: the set width again, from the next cycle start on.
        l.L.LibereAdrInput(CLfo::kEntreePwm, 0);
        l.Blocs(2 * cycle);
        hauts = 0;
        for (int64_t b = 0; b < cycle; ++b) {
            l.Blocs(1);
            hauts += l.V(CLfo::kSortieCarre) > 0.5f ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<double>(hauts) / static_cast<double>(cycle), 0.25, 3.0 / cycle);
    }
}

// Record widths above 0.5 would push the logistic factor past 1; the S&H value stays in (0, 1).
TEST(CLfo, SampleAndHoldValueStaysWithinZeroAndOneForAnyWidth) {
    for (float w : {0.0f, 0.5f, 0.9f, 1.0f, 3.0f}) {
        SCOPED_TRACE(w);
        Lfo l(44100.0f, 1, {CLfo::kSortieSh});
        l.Reglages(400.0f, w); // a new value nearly every block
        double mini = 1.0, maxi = 0.0;
        float precedent = -1.0f;
        int64_t nouvelles = 0;
        for (int64_t b = 0; b < 20000; ++b) {
            l.Blocs(1);
            const float x = l.V(CLfo::kSortieSh);
            if (b > 0) {
                mini = std::min(mini, static_cast<double>(x));
                maxi = std::max(maxi, static_cast<double>(x));
            }
            nouvelles += x != precedent ? 1 : 0;
            precedent = x;
        }
        EXPECT_GT(mini, 0.0);
        EXPECT_LT(maxi, 1.0);
        EXPECT_GT(nouvelles, 5000);
    }
}

// FM multiplies the rate by 64^(amount x (f0 + f1)); a global source counts once; unplugging
// returns to the base rate at the next block.
TEST(CLfo, FmMultipliesTheRateBySixtyFourToTheInput) {
    const struct {
        float Valeur;
        int64_t Globale;
        double Facteur;
    } cas[] = {{0.25f, 0, 8.0}, {0.25f, 1, std::sqrt(8.0)}, {-0.25f, 0, 0.125}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.Valeur << " global " << c.Globale);
        Lfo l;
        banc::Source fm(kSignalEchantillons, 1, c.Globale);
        fm.Remplit(0, c.Valeur);
        fm.Remplit(1, c.Valeur);
        l.Param.Amount[0] = 1.0f;
        l.Reglages(2.0f, 0.5f);
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            l.L.SetAdrBufferModulation(CLfo::kEntreeFm, &fm.Sortie[v], v);
        }
        const double rate = 2.0 * c.Facteur;
        const double periode = l.PeriodeCarre(BlocsPour(10.5, rate, 44100.0f));
        EXPECT_NEAR(periode * rate, 1.0, l.DureeBloc() * rate / 9.0);

        l.L.LibereAdrInput(CLfo::kEntreeFm, 1); // voice 1 unplugged: the input counts as unplugged
        const double base = l.PeriodeCarre(BlocsPour(10.5, 2.0, 44100.0f));
        EXPECT_NEAR(base * 2.0, 1.0, l.DureeBloc() * 2.0 / 9.0);
    }
}

// Rates beyond half the block rate cannot be shown by a once-per-block oscillator; they are held
// just below it, where the cycle takes two blocks and the ramp and triangle stay bounded.
TEST(CLfo, RateIsHeldBelowHalfTheBlockRateAndTheShapesStayBounded) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Lfo l(fs);
        banc::Source fm(kSignalEchantillons, 1);
        fm.Remplit(0, 3.0f);
        fm.Remplit(1, 3.0f);
        l.Param.Amount[0] = 1.0f;
        l.Reglages(20.0f, 0.5f); // 20 x 64^6 Hz asked
        l.L.SetAdrBufferModulation(CLfo::kEntreeFm, &fm.Sortie[0], 0);
        l.L.SetAdrBufferModulation(CLfo::kEntreeFm, &fm.Sortie[1], 1);
        double extreme = 0.0;
        int64_t bascules = 0;
        float carre = 0.0f;
        for (int64_t b = 0; b < 100000; ++b) {
            l.Blocs(1);
            extreme = std::max({extreme, std::fabs(static_cast<double>(l.V(CLfo::kSortieScie))),
                                std::fabs(static_cast<double>(l.V(CLfo::kSortieTriangle)))});
            bascules += l.V(CLfo::kSortieCarre) != carre ? 1 : 0;
            carre = l.V(CLfo::kSortieCarre);
        }
        EXPECT_LT(extreme, 3.5);    // a run-away ramp would be far beyond after 100000 blocks
        EXPECT_GT(bascules, 99000); // the square toggles (nearly) every block
    }
}

// ---- Fade-in and delay ----

// A voice starting to sound gets 0 for trunc(delay x blocks per ms) + 1 blocks, then the fade
// gain rises as 1 - (1 - c)^n with c = 1 - exp(-1 / (fade x rate / 1000)) per block. Read on the
// S&H output, which holds its first value 0.1 at a very low rate.
TEST(CLfo, VoiceFadesInAfterItsDelay) {
    for (float fs : kTaux) {
        for (float fade : {0.0f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, fade " << fade);
            Lfo l(fs, 2);
            l.Etat(0, kEtatVoixSilence);
            l.Etat(1, kEtatVoixSilence);
            l.Reglages(1e-5f, 0.5f, 100.0f, fade);
            l.Etat(0, kEtatVoixSonne);
            const auto delai = static_cast<int64_t>(100.0f * (fs / (44.0f * 1000.0f)));
            for (int64_t b = 0; b <= delai; ++b) {
                l.Blocs(1);
                ASSERT_EQ(l.V(CLfo::kSortieSh), 0.0f) << b;
                ASSERT_EQ(l.V(CLfo::kSortieSh, 1), 0.0f); // silent voice
            }
            const double c = fade == 0.0f ? 1.0 : 1.0 - std::exp(-1.0 / (fade * fs / 1000.0));
            for (int64_t n = 1; n <= 400; ++n) {
                l.Blocs(1);
                ASSERT_NEAR(l.V(CLfo::kSortieSh) / 0.1, 1.0 - std::pow(1.0 - c, static_cast<double>(n)), 1e-4)
                    << n;
            }
        }
    }
}

TEST(CLfo, SilenceAndNoteStartRestartTheFade) {
    Lfo l;
    l.Reglages(1e-5f, 0.5f, 0.0f, 1.0f);
    l.Blocs(200);
    EXPECT_GT(l.V(CLfo::kSortieSh), 0.09f);
    l.Param.Voie = 0;
    l.L.Parametrage(l.Param, CLfo::kCodeRelance); // a new note on voice 0
    l.Blocs(1);
    EXPECT_EQ(l.V(CLfo::kSortieSh), 0.0f);
    EXPECT_GT(l.V(CLfo::kSortieSh, 1), 0.09f);
    l.Etat(1, kEtatVoixSilence);
    l.Blocs(1);
    EXPECT_EQ(l.V(CLfo::kSortieSh, 1), 0.0f);
}

// ---- Switching, pulse flag and tables ----

TEST(CLfo, PulseFlagIsRaisedByACycleStartAndClearedByReading) {
    Lfo l(44100.0f, 1, {CLfo::kSortieCarre});
    l.Reglages(5.0f, 0.5f);
    l.L.GetEtat();
    int64_t pulses = 0;
    for (int64_t b = 0; b < BlocsPour(10.0, 5.0, 44100.0f); ++b) {
        l.Blocs(1);
        pulses += l.L.GetEtat();
        EXPECT_EQ(l.L.GetEtat(), 0);
    }
    EXPECT_NEAR(static_cast<double>(pulses), 10.0, 1.0);
}

// Parts nobody reads do not advance: the sine starts from phase 0 when first taken. Releasing
// every output switches the module off and clears its outputs once.
TEST(CLfo, UnreadPartsStandStillAndAReleasedModuleIsCleared) {
    Lfo l(44100.0f, 1, {CLfo::kSortieCarre});
    l.Reglages(3.0f, 0.5f);
    l.Blocs(500);
    BufferAudio* sinus = l.L.GetAdrOutput(CLfo::kSortieSinus, 0);
    l.Blocs(1);
    const double phase = 2.0 * std::numbers::pi * 3.0 * l.DureeBloc();
    EXPECT_NEAR(sinus->Echantillons[0], std::sin(phase), 1e-4);

    EXPECT_EQ(l.L.LibereAdrOutput(CLfo::kSortieSinus, 0), kNbrVoix);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        l.L.LibereAdrOutput(CLfo::kSortieCarre, v);
    }
    EXPECT_EQ(l.L.OnOff(), 0);
    l.L.GestionLfo();
    EXPECT_EQ(l.V(CLfo::kSortieCarre), 0.0f);
    EXPECT_EQ(sinus->Echantillons[0], 0.0f);
    EXPECT_EQ(sinus->Echantillons[-1], 0.0f);
}

TEST(CLfo, BuildsItsOwnSineTableWhenNoneIsGiven) {
    ParamLfo p;
    CLfo l;
    ASSERT_EQ(l.Init(p, 0, 44100), 0);
    ASSERT_EQ(l.GetTailleTableSinus(), 8192);
    const float* t = l.GetAdrTableSinus();
    for (int64_t i : {0, 1024, 2048, 5000, 8191}) {
        EXPECT_NEAR(t[i], std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 8192.0), 1e-7);
    }
    EXPECT_EQ(t[8192], t[0]);

    TablesFonctions tables;
    ASSERT_EQ(tables.Construire(), 0);
    p.TableSinus = tables.Sinus.Table;
    p.TailleTableSinus = tables.Sinus.Taille;
    ASSERT_EQ(l.Init(p, 0, 44100), 0);
    EXPECT_EQ(l.GetAdrTableSinus(), tables.Sinus.Table);
}

TEST(CLfo, InitAnswersOneWhenAnyAllocationFails) {
    ParamLfo p; // no sine table: the first allocation is the LFO's own table, then 6 x 32 outputs
    for (int64_t rang : {0, 1, 100, 192}) {
        banc::VerifieEchecInit<CLfo>(
            rang, [&p](CLfo& l) { return l.Init(p, 0, 44100); },
            [](CLfo& l) { return l.GetAdrOutput(CLfo::kSortieSinus, 0); }, [](CLfo& l) { l.GestionLfo(); });
    }
}

} // namespace
