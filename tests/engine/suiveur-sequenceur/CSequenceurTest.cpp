// CSequenceur: step orders, clock timing over sample rates, tempo sync and rate modulation, step
// waits with repeats and ties, trigger length, output-4 rules, smoothing and chord ratios,
// trigger inputs, unison, switching, ignored indices and allocation failure.
#include "../TauxEssai.h"
#include "engine/CSequenceur.h"
#include "engine/ReglagesEssai.h"

#include "engine/enveloppe-ampli/Banc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using essai::N;
using essai::kTaux;

struct Horloge {
    int64_t Progression = 0;
    int64_t SyncTempo = 0;
    float Tempo = 120.0f;
    int64_t Ratio = 0;
    float Rate = 2.0f;    // Hz
    float Sustain = 0.0f; // ms
    float Amount = 0.0f;
    float Lissage[4] = {}; // ms
    int64_t Regle4 = 0;
};

// Distinct values for every row and step, inside -1..1.
float ValeurPas(int64_t r, int64_t q) {
    return -0.9f + 0.05f * static_cast<float>(q * 3 + r);
}

// The sequencer as the engine wires it: Init at 44100 Hz with 16 voices, clock settings, then the
// rate change to `freqEch` (so the settings must follow it), every output of voice 0 taken, and
// the eight steps set with waits of 1 in order 1..8.
struct Sequenceur {
    ParamSequenceur Param;
    CSequenceur S;
    BufferAudio* Valeur[CSequenceur::kNbrSorties] = {};
    BufferAudio* Trigg = nullptr;
    BufferAudio* TriggPas[CSequenceur::kNbrPas] = {};
    int64_t NbrBlocs = 0;

    explicit Sequenceur(const Horloge& h = {}, float freqEch = 44100.0f, int64_t voix = 16) {
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = N;
        Param.TailleHistorique = kNbrEchGarde;
        EXPECT_EQ(S.Init(Param, CSequenceur::kCodeNbrPolyphonie, 44100), 0);
        Regle(h);
        if (freqEch != 44100.0f) {
            S.ChgtFreq(freqEch);
        }
        for (int64_t k = 0; k < CSequenceur::kNbrSorties; ++k) {
            Valeur[k] = S.GetAdrOutput(CSequenceur::kLocalSortie1 + k, 0);
        }
        Trigg = S.GetAdrOutput(CSequenceur::kLocalTrigg, 0);
        for (int64_t q = 0; q < CSequenceur::kNbrPas; ++q) {
            TriggPas[q] = S.GetAdrOutput(CSequenceur::kLocalTriggPas1 + q, 0);
            Pas(q, 1, (q + 1) % CSequenceur::kNbrPas);
        }
    }
    void Regle(const Horloge& h) {
        Param.Progression = h.Progression;
        Param.SyncTempo = h.SyncTempo;
        Param.Tempo = h.Tempo;
        Param.RatioSync[0] = h.Ratio;
        Param.Rate = h.Rate;
        Param.TempsSustain = h.Sustain;
        Param.Amount[0] = h.Amount;
        for (int k = 0; k < 4; ++k) {
            Param.Lissage[k] = h.Lissage[k];
        }
        Param.TypeSortie4 = h.Regle4;
        S.Parametrage(Param, CSequenceur::kCodeHorloge);
    }
    void Pas(int64_t q, int64_t attente, int64_t suivant, int64_t liaison = 0, int64_t repet = 0) {
        Param.Pas = q;
        for (int64_t r = 0; r < 3; ++r) {
            Param.SortiePas[r] = ValeurPas(r, q);
        }
        Param.AttentePas = attente;
        Param.SuivantPas = suivant;
        Param.LiaisonPas = liaison;
        Param.RepetPas = repet;
        S.Parametrage(Param, CSequenceur::kCodePas);
    }
    void Commande(int64_t code, int64_t pas = 0) {
        Param.Pas = pas;
        S.Parametrage(Param, code);
    }
    void Start() { Commande(CSequenceur::kCodeStart); }
    void Bloc() {
        S.GestionSequenceur();
        ++NbrBlocs;
    }
    // Runs `blocs` blocks; answers the steps entered (a step entered twice in a row counts once)
    // and the block numbers (from 1, counted since construction) at which they were entered.
    std::string Parcours(int64_t blocs, std::vector<int64_t>* instants = nullptr) {
        std::string pas;
        int64_t courant = S.GetPasCourant();
        for (int64_t b = 0; b < blocs; ++b) {
            Bloc();
            if (S.GetPasCourant() != courant) {
                courant = S.GetPasCourant();
                pas += static_cast<char>('0' + courant);
                if (instants != nullptr) {
                    instants->push_back(NbrBlocs);
                }
            }
        }
        return pas;
    }
    int64_t GateTrigg(int64_t v = 0) const { return Trigg[v].Trigg[kCelluleGate]; }
};

// The logistic sequence x = 4 x (1 - x) from 0.0001, as the random choices read it.
std::vector<double> Logistique(int64_t n) {
    std::vector<double> x;
    double v = 0.0001;
    for (int64_t k = 0; k < n; ++k) {
        v = 4.0 * v * (1.0 - v);
        x.push_back(v);
    }
    return x;
}

// ---- Step orders ----

TEST(CSequenceur, StepOrders) {
    struct Cas {
        const char* Nom;
        int64_t Progression;
        std::vector<std::pair<int64_t, int64_t>> Suivants; // (step, next) changed from 1..8 in order
        std::string Attendu;
    };
    std::string aleatoire;
    char precedent = '7'; // the step before the start
    for (double x : Logistique(20)) {
        const char c = static_cast<char>('0' + static_cast<int64_t>(7.0 * x + 0.5));
        if (c != precedent) {
            aleatoire += c;
        }
        precedent = c;
    }
    const Cas cas[] = {
        {"forward", 0, {}, "01234567012"},
        {"back and forth", 1, {}, "01234567654321012"},
        {"custom next", 0, {{0, 3}, {3, 5}, {5, 0}}, "035035"},
        {"back and forth with a shorter loop", 1, {{4, 0}}, "012343210123"},
        {"next -1 ends the sequence", 0, {{2, -1}}, "0127"},
        {"next 8 picks a random step",
         0,
         {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}},
         aleatoire},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Horloge h;
        h.Progression = c.Progression;
        h.Rate = 100.0f; // a tick about every 10 blocks
        Sequenceur s(h);
        for (auto [q, suivant] : c.Suivants) {
            s.Pas(q, 1, suivant);
        }
        s.Start();
        const std::string pas = s.Parcours(400); // about 40 ticks
        EXPECT_EQ(pas.substr(0, c.Attendu.size()), c.Attendu);
    }
}

// After an end the sequencer is stopped at step 8 and its outputs glide to 0 and stay there; a
// new start plays from step 1.
TEST(CSequenceur, EndOfSequenceStopsAndOutputsGlideToZero) {
    Horloge h;
    h.Rate = 100.0f;
    h.Lissage[0] = 5.0f;
    Sequenceur s(h);
    s.Pas(0, 1, -1);
    s.Start();
    EXPECT_EQ(s.Parcours(10), "0");
    EXPECT_GT(std::fabs(s.Valeur[0]->Echantillons[0]), 0.5f);
    EXPECT_EQ(s.Parcours(2000), "7");
    EXPECT_EQ(s.Parcours(2000), "");
    EXPECT_LT(std::fabs(s.Valeur[0]->Echantillons[0]), 1e-6f);
    EXPECT_EQ(s.Valeur[1]->Echantillons[N - 1], 0.0f); // no smoothing on row 2
    s.Start();
    EXPECT_EQ(s.Parcours(1), "0");
}

// ---- Clock ----

// Forward at 2 Hz with waits of 1: the first tick comes with the first block after the start and
// enters step 1; tick k comes with the first block that has moved the clock past k x 500 ms.
TEST(CSequenceur, TwoHertzStepsEveryFiveHundredMillisecondsAtEveryRate) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Sequenceur s({}, fs);
        s.Start();
        std::vector<int64_t> instants;
        const double msParBloc = N * 1000.0 / fs;
        const std::string pas = s.Parcours(static_cast<int64_t>(8.2 * fs / N), &instants);
        ASSERT_EQ(pas, "01234567012345670"); // ticks at 0, 0.5, ..., 8 s
        for (size_t k = 0; k < instants.size(); ++k) {
            const double attendu = 1.0 + std::ceil(static_cast<double>(k) * 500.0 / msParBloc);
            EXPECT_NEAR(static_cast<double>(instants[k]), attendu, 1.0) << k;
        }
    }
}

// Ticks per second: tempo / 60 times a positive ratio, divided by a negative one; the rate
// modulation input scales the rate by 64^(m amount).
TEST(CSequenceur, TempoSyncAndRateModulation) {
    struct Cas {
        const char* Nom;
        int64_t Sync;
        int64_t Ratio;
        float Modulation, Amount;
        double TicksParSeconde;
    };
    const Cas cas[] = {
        {"120 BPM ratio 2", 1, 2, 0.0f, 0.0f, 4.0},
        {"120 BPM ratio -2", 1, -2, 0.0f, 0.0f, 1.0},
        {"120 BPM ratio 1", 1, 1, 0.0f, 0.0f, 2.0},
        {"free 2 Hz, modulation +1/6, amount 1", 0, 0, 1.0f / 6.0f, 1.0f, 4.0},
        {"free 2 Hz, modulation -1/3, amount 0.5", 0, 0, -1.0f / 3.0f, 0.5f, 1.0},
    };
    for (float fs : kTaux) {
        for (const Cas& c : cas) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, " << c.Nom);
            Horloge h;
            h.SyncTempo = c.Sync;
            h.Ratio = c.Ratio;
            h.Amount = c.Amount;
            Sequenceur s(h, fs);
            banc::Source modulation(kSignalEchantillons, 1, 1);
            modulation.Remplit(0, c.Modulation);
            if (c.Amount != 0.0f) {
                for (int64_t v = 0; v < kNbrVoix; ++v) {
                    s.S.SetAdrBufferModulation(&modulation.Sortie[v], v);
                }
            }
            s.Start();
            std::vector<int64_t> instants;
            s.Parcours(static_cast<int64_t>(9.5 * fs / N), &instants);
            ASSERT_GE(instants.size(), 9u);
            // Seconds from the second to the ninth step change (the start sets the phase from
            // the unmodulated period, so the first interval differs under modulation).
            const double duree = static_cast<double>(instants[8] - instants[1]) * N / fs;
            EXPECT_NEAR(duree * c.TicksParSeconde / 7.0, 1.0, 2.0 * N / fs * c.TicksParSeconde / 7.0);
        }
    }
}

// ---- Step timing ----

// Step 1 waits 3 ticks. Step triggers while it is current: the one at the step change (unless
// step 8 before it is tied) and one on each further tick when it repeats. Every trigger lasts
// the minimum of 3 blocks.
TEST(CSequenceur, WaitRepeatAndTieTriggers) {
    struct Cas {
        int64_t Repet, Liaison;
        int64_t Triggers;
    };
    const Cas cas[] = {{1, 0, 3}, {0, 0, 1}, {0, 1, 0}, {1, 1, 2}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.Repet << ", tie " << c.Liaison);
        Horloge h;
        h.Rate = 100.0f;
        Sequenceur s(h);
        s.Pas(0, 3, 1, 0, c.Repet);
        s.Pas(7, 1, 0, c.Liaison, 0);
        s.Start();
        int64_t triggers = 0, blocsPas0 = 0, gate = 0, longueur = 0;
        std::vector<int64_t> longueurs;
        while (s.S.GetPasCourant() != 1 && s.NbrBlocs < 1000) {
            s.Bloc();
            const int64_t g = s.GateTrigg();
            if (s.S.GetPasCourant() == 0) {
                ++blocsPas0;
                triggers += (g == 1 && gate == 0) ? 1 : 0;
            }
            if (g == 1) {
                ++longueur;
            } else {
                if (gate == 1) {
                    longueurs.push_back(longueur);
                }
                longueur = 0;
            }
            gate = g;
        }
        EXPECT_EQ(triggers, c.Triggers);
        // Three ticks of 10 ms.
        EXPECT_NEAR(static_cast<double>(blocsPas0), 30.0 * 44100.0 / 1000.0 / N, 1.0);
        for (int64_t l : longueurs) {
            EXPECT_EQ(l, 3);
        }
    }
}

// The step trigger lasts (long)(blocks per ms x TempsSustain + 0.5) blocks, at least 3, at the
// rate in use: set before a rate change, it keeps its length in ms.
TEST(CSequenceur, TriggerLengthInBlocksFollowsRate) {
    for (float fs : kTaux) {
        for (float sustain : {0.0f, 1.0f, 100.0f}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, " << sustain << " ms");
            Horloge h;
            h.Rate = 0.5f;
            h.Sustain = sustain;
            Sequenceur s(h, fs);
            s.Start();
            int64_t blocs = 0;
            for (int64_t b = 0; b < 1000; ++b) {
                s.Bloc();
                blocs += s.GateTrigg();
            }
            const auto attendu = static_cast<int64_t>(fs / 1000.0f / N * sustain + 0.5f);
            EXPECT_EQ(blocs, std::max<int64_t>(attendu, 3));
        }
    }
}

// ---- Output 4 ----

// The row output 4 reads at each of the first 24 steps after a start, by rule.
TEST(CSequenceur, OutputFourRules) {
    const std::pair<int64_t, const char*> cas[] = {
        {0, "111111112222222233333333"}, {1, "333333332222222211111111"},  {2, "111111112222222211111111"},
        {3, "111111113333333311111111"}, {4, "222222223333333322222222"},  {5, "231231231231231231231231"},
        {6, "213213213213213213213213"}, {7, "212121212121212121212121"},  {8, "313131313131313131313131"},
        {9, "323232323232323232323232"}, {10, "111112323231112323123123"}, {11, "111111111111111111111111"},
    };
    for (auto [regle, attendu] : cas) {
        SCOPED_TRACE(regle);
        Horloge h;
        h.Rate = 100.0f;
        h.Regle4 = regle;
        Sequenceur s(h);
        s.Start();
        std::string lignes;
        int64_t courant = -1;
        while (lignes.size() < 24 && s.NbrBlocs < 1000) {
            s.Bloc();
            const int64_t q = s.S.GetPasCourant();
            if (q == courant) {
                continue;
            }
            courant = q;
            const float v = s.Valeur[3]->Echantillons[0];
            char ligne = '?';
            for (int64_t r = 0; r < 3; ++r) {
                if (std::fabs(v - ValeurPas(r, q)) < 1e-5f) {
                    ligne = static_cast<char>('1' + r);
                }
            }
            lignes += ligne;
        }
        EXPECT_EQ(lignes, attendu);
    }
}

// ---- Values and chord ratios ----

// Each row glides once per block toward its target with time constant Lissage ms, at the rate in
// use, and the value fills the whole block; its history holds the previous block.
TEST(CSequenceur, SmoothingTimeConstantAndWholeBlock) {
    for (float fs : kTaux) {
        for (int64_t r = 0; r < 2; ++r) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, row " << r + 1);
            Horloge h;
            h.Lissage[0] = 50.0f;
            h.Lissage[1] = 5.0f;
            Sequenceur s(h, fs);
            s.Param.Pas = 0;
            s.Param.SortiePas[r] = 1.0f;
            s.S.Parametrage(s.Param, CSequenceur::kCodePas);
            s.Start();
            int64_t blocs = 0;
            float precedent = 0.0f;
            const float* x = s.Valeur[r]->Echantillons;
            while (x[0] < 1.0f - std::exp(-1.0f) && blocs < 10000) {
                s.Bloc();
                ++blocs;
                for (int64_t i = 1; i < N; ++i) {
                    ASSERT_EQ(x[i], x[0]);
                }
                for (int64_t k = 1; k <= kNbrEchGarde; ++k) {
                    ASSERT_EQ(x[-k], precedent);
                }
                precedent = x[0];
            }
            // The first block at or past 1 - 1/e: within one block after the time constant.
            const double attendu = h.Lissage[r] * fs / 1000.0 / N;
            EXPECT_NEAR(static_cast<double>(blocs), attendu + 0.5, 0.55);
        }
    }
}

// A row value v gives the ratio 2^(round(12 v) / 12); values outside -1..1 (and NaN) read the
// ends of the table. Output 4's ratio follows the selected row.
TEST(CSequenceur, ChordRatios) {
    const std::pair<float, float> cas[] = {
        {0.0f, 1.0f},
        {1.0f, 2.0f},
        {-1.0f, 0.5f},
        {0.5f, static_cast<float>(std::pow(2.0, 0.5))},
        {-1.0f / 12.0f, static_cast<float>(std::pow(2.0, -1.0 / 12.0))},
        {3.0f, 2.0f},
        {-1e30f, 0.5f},
        {std::numeric_limits<float>::quiet_NaN(), 0.5f},
    };
    for (auto [valeur, ratio] : cas) {
        SCOPED_TRACE(valeur);
        Sequenceur s;
        s.Param.Pas = 0;
        s.Param.SortiePas[0] = valeur;
        s.Param.SortiePas[1] = 0.0f;
        s.Param.SortiePas[2] = 0.0f;
        s.Param.AttentePas = 1;
        s.Param.SuivantPas = 1;
        s.S.Parametrage(s.Param, CSequenceur::kCodePas);
        s.Start();
        s.Bloc();
        ASSERT_EQ(s.S.GetPasCourant(), 0);
        EXPECT_FLOAT_EQ(s.S.GetAccord1(), ratio);
        EXPECT_FLOAT_EQ(s.S.GetAccord4(), ratio); // rule 0 moved output 4 to row 1 at step 1
        EXPECT_FLOAT_EQ(s.S.GetAccord2(), 1.0f);
        EXPECT_FLOAT_EQ(s.S.GetAccord3(), 1.0f);
    }
}

// ---- Trigger inputs ----

// Start, stop and next step act on a rise of cell 1, or on a cell-4 pulse while it is 1; next
// step ticks whether running or not. Go-to-step moves at once and switches the step triggers;
// a row input selects output 4's row.
TEST(CSequenceur, TriggerInputs) {
    Sequenceur s; // 2 Hz: a tick every 502 blocks
    banc::Source start(kSignalTrigg), stop(kSignalTrigg), suivant(kSignalTrigg), aller(kSignalTrigg),
        ligne(kSignalTrigg);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.SetAdrBufferTrigg(CSequenceur::kLocalStart, &start.Sortie[v], v);
        s.S.SetAdrBufferTrigg(CSequenceur::kLocalStop, &stop.Sortie[v], v);
        s.S.SetAdrBufferTrigg(CSequenceur::kLocalSuivant, &suivant.Sortie[v], v);
        s.S.SetAdrBufferTrigg(CSequenceur::kLocalSetPas8, &aller.Sortie[v], v);
        s.S.SetAdrBufferTrigg(CSequenceur::kLocalLigne1 + 1, &ligne.Sortie[v], v);
    }
    start.Sortie[0].Trigg[kCelluleGateGlobale] = 1;
    EXPECT_EQ(s.Parcours(1), "0");
    EXPECT_EQ(s.Parcours(300), "");                   // held: no new start
    start.Sortie[0].Trigg[kCelluleRetriggGlobal] = 1; // another gate on while held: start again
    s.Bloc();
    start.Sortie[0].Trigg[kCelluleRetriggGlobal] = 0;
    EXPECT_EQ(s.Parcours(400), ""); // the clock restarted: no tick 502 blocks after the first start
    EXPECT_EQ(s.Parcours(200), "1");

    stop.Sortie[0].Trigg[kCelluleGateGlobale] = 1;
    EXPECT_EQ(s.Parcours(1000), "");
    suivant.Sortie[0].Trigg[kCelluleGateGlobale] = 1;
    EXPECT_EQ(s.Parcours(3), "2");
    suivant.Sortie[0].Trigg[kCelluleGateGlobale] = 0;
    s.Bloc();
    suivant.Sortie[0].Trigg[kCelluleGateGlobale] = 1;
    EXPECT_EQ(s.Parcours(1), "3");
    EXPECT_EQ(s.TriggPas[3]->Trigg[kCelluleGate], 1);

    aller.Sortie[0].Trigg[kCelluleGateGlobale] = 1;
    EXPECT_EQ(s.Parcours(1), "7");
    EXPECT_EQ(s.TriggPas[3]->Trigg[kCelluleGate], 0);
    EXPECT_EQ(s.TriggPas[7]->Trigg[kCelluleGate], 1);
    EXPECT_NEAR(s.Valeur[0]->Echantillons[0], ValeurPas(0, 7), 1e-6f);

    ligne.Sortie[0].Trigg[kCelluleGateGlobale] = 1; // row 2; rule 0 changes rows only at step 1
    s.Bloc();
    EXPECT_NEAR(s.Valeur[3]->Echantillons[0], ValeurPas(1, 7), 1e-6f);
}

// The sequencer's trigger outputs carry, in their voice-0 record, the cells trigger inputs read:
// its step trigger patched into its own next-step input advances it at every block once the
// clock has ticked (each tick restarts the trigger while it is on: a cell-4 pulse), and a step's
// trigger patched there advances it once, as it turns on.
TEST(CSequenceur, ItsOwnTriggersPatchedIntoItsNextStepInputAdvanceIt) {
    Horloge h;
    h.Rate = 0.5f; // the clock alone ticks every 2 s
    Sequenceur s(h);
    s.S.SetAdrBufferTrigg(CSequenceur::kLocalSuivant, s.Trigg, 0);
    s.Start();
    EXPECT_EQ(s.Parcours(1), "0"); // the clock's first tick
    EXPECT_EQ(s.Trigg[0].Trigg[kCelluleGateGlobale], 1);
    EXPECT_EQ(s.Trigg[0].Trigg[kCelluleRetriggGlobal], 0); // turned on from off
    EXPECT_EQ(s.Parcours(1), "1");                         // the next-step input
    EXPECT_EQ(s.Trigg[0].Trigg[kCelluleRetriggGlobal], 1); // turned on again while on
    EXPECT_EQ(s.Parcours(9), "234567012");

    Sequenceur t(h);
    t.S.SetAdrBufferTrigg(CSequenceur::kLocalSuivant, t.TriggPas[0], 0);
    t.Start();
    EXPECT_EQ(t.Parcours(1), "0");
    EXPECT_EQ(t.TriggPas[0][0].Trigg[kCelluleGateGlobale], 1);
    EXPECT_EQ(t.Parcours(1), "1"); // step 1's gate on, step 0's off
    EXPECT_EQ(t.TriggPas[0][0].Trigg[kCelluleGateGlobale], 0);
    EXPECT_EQ(t.Parcours(500), "");
}

// With the unison flag every voice below the voice count carries the step triggers; leaving
// unison clears the other voices.
TEST(CSequenceur, UnisonWritesEveryVoice) {
    Sequenceur s({}, 44100.0f, 4);
    s.S.SetUnisson(1);
    s.Start();
    s.Bloc();
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EXPECT_EQ(s.TriggPas[0][v].Trigg[kCelluleGate], v < 4 ? 1 : 0) << v;
        EXPECT_EQ(s.Trigg[v].Trigg[kCelluleGate], v < 4 ? 1 : 0) << v;
    }
    s.S.SetUnisson(0);
    s.Bloc();
    for (int64_t v = 1; v < kNbrVoix; ++v) {
        EXPECT_EQ(s.TriggPas[0][v].Trigg[kCelluleGate], 0) << v;
    }
    EXPECT_EQ(s.TriggPas[0][0].Trigg[kCelluleGate], 1);
}

// ---- Commands and switching ----

// Steps outside 0..7 and rows outside 0..2 are ignored, as are successors above 8.
TEST(CSequenceur, IndicesOutOfRangeAreIgnored) {
    Horloge h;
    h.Rate = 100.0f;
    Sequenceur s(h);
    s.Pas(8, 5, 3);
    s.Pas(-1, 5, 3);
    s.Pas(2, 1, 9); // step 3's successor stays step 4
    s.Commande(CSequenceur::kCodeAllerAuPas, 8);
    s.Commande(CSequenceur::kCodeAllerAuPas, -1);
    EXPECT_EQ(s.S.GetPasCourant(), 7);
    s.Commande(CSequenceur::kCodeLigneSortie4, 3);
    s.Commande(CSequenceur::kCodeLigneSortie4, -1);
    s.Start();
    EXPECT_EQ(s.Parcours(75), "01234567"); // ticks every 10.02 blocks
    // Going to a step leaves no gate on the step left.
    ASSERT_EQ(s.TriggPas[7]->Trigg[kCelluleGate], 1);
    s.Commande(CSequenceur::kCodeAllerAuPas, 5);
    EXPECT_EQ(s.S.GetPasCourant(), 5);
    s.Bloc();
    EXPECT_EQ(s.TriggPas[7]->Trigg[kCelluleGate], 0);
}

// The module runs while an output is referenced or a chord ratio is taken; once neither is, its
// next block clears the value and trigger records once.
TEST(CSequenceur, SwitchingOffClearsOutputsOnce) {
    Sequenceur s;
    s.S.SetUnisson(1);
    s.Start();
    s.Bloc();
    ASSERT_NE(s.Valeur[0]->Echantillons[0], 0.0f);
    s.S.DemandeSortieAccord();
    for (int64_t k = 0; k < 4; ++k) {
        s.S.LibereAdrOutput(CSequenceur::kLocalSortie1 + k, 0);
    }
    s.S.LibereAdrOutput(CSequenceur::kLocalTrigg, 0);
    for (int64_t q = 0; q < 8; ++q) {
        s.S.LibereAdrOutput(CSequenceur::kLocalTriggPas1 + q, 0);
    }
    EXPECT_EQ(s.S.OnOff(), 1);
    s.S.LibereSortieAccord();
    s.S.LibereSortieAccord(); // the count stays at 0
    EXPECT_EQ(s.S.OnOff(), 0);
    s.Bloc();
    for (int64_t i = -kNbrEchGarde; i < N; ++i) {
        ASSERT_EQ(s.Valeur[0]->Echantillons[i], 0.0f);
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            ASSERT_EQ(s.TriggPas[0][v].Trigg[i], 0);
        }
    }
    const int64_t pas = s.S.GetPasCourant();
    s.Parcours(2000); // off: the clock stands
    EXPECT_EQ(s.S.GetPasCourant(), pas);
    s.S.DemandeSortieAccord();
    EXPECT_EQ(s.S.OnOff(), 1);
    s.S.LibereSortieAccord();
    EXPECT_EQ(s.S.OnOff(), 0);
}

TEST(CSequenceur, FailedInitReleasesEverythingAndRendersNothing) {
    GardeEssai garde;
    sEssai.RefuseAllocation = banc::Refuse;
    for (int64_t n : {0, 7, 31}) {
        SCOPED_TRACE(n);
        banc::Refus = n;
        ParamSequenceur p;
        p.NbrPolyphonie = 16;
        p.TailleBloc = N;
        p.TailleHistorique = kNbrEchGarde;
        CSequenceur s;
        EXPECT_EQ(s.Init(p, CSequenceur::kCodeNbrPolyphonie, 44100), 1);
        s.GetAdrOutput(CSequenceur::kLocalTrigg, 0);
        s.GestionSequenceur(); // nothing to render into: no fault
        banc::Refus = -1;
        EXPECT_EQ(s.Init(p, CSequenceur::kCodeNbrPolyphonie, 44100), 0);
        EXPECT_NE(s.GetAdrOutput(CSequenceur::kLocalTriggPas1 + 7, 31), nullptr);
    }
}

} // namespace
