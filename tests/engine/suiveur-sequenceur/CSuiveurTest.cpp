// CSuiveur: level time constant over sample rates, open and close thresholds with hysteresis,
// side input, gate cells of voice 0, silent voices, unreferenced gates, switching and allocation
// failure.
#include "../TauxEssai.h"
#include "engine/CSuiveur.h"
#include "engine/ReglagesEssai.h"

#include "engine/enveloppe-ampli/Banc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using essai::N;
using essai::kTaux;
constexpr float kSansLissage = 1e-6f; // a time so short that k = 1: the level is |x|
const float kH = static_cast<float>(std::pow(10.0, 0.05));

// One follower as the engine wires it: Init at 44100 Hz, optional rate change, the signal input
// bound and every output taken on all 32 voices, the first `voix` voices sounding.
struct Suiveur {
    ParamSuiveur Param;
    CSuiveur S;
    banc::Source Signal{kSignalEchantillons, 1};
    banc::Source Laterale;
    BufferAudio* Niveau[kNbrVoix] = {};
    BufferAudio* Gate[kNbrVoix] = {};
    BufferAudio* Inverse[kNbrVoix] = {};

    explicit Suiveur(float freqEch = 44100.0f, int64_t voix = 2) {
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = N;
        Param.TailleHistorique = kNbrEchGarde;
        EXPECT_EQ(S.Init(Param, CSuiveur::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            S.ChgtFreq(freqEch);
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            S.SetAdrBufferInput(CSuiveur::kLocalSignal, &Signal.Sortie[v], v);
            Niveau[v] = S.GetAdrOutput(CSuiveur::kLocalNiveau, v);
            Gate[v] = S.GetAdrOutput(CSuiveur::kLocalGate, v);
            Inverse[v] = S.GetAdrOutput(CSuiveur::kLocalGateInverse, v);
        }
        for (int64_t v = 0; v < voix; ++v) {
            Etat(v, kEtatVoixSonne);
        }
    }
    void Etat(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.EtatVoie = etat;
        S.Parametrage(Param, CSuiveur::kCodeEtatVoie);
    }
    void Regle(float temps, float seuilDb, int64_t mode = 0) {
        Param.TempsAttaque = temps;
        Param.Seuil = seuilDb;
        Param.Etat = mode;
        S.Parametrage(Param, CSuiveur::kCodeReglages);
    }
    void Lie(int64_t v) { S.SetAdrBufferInput(CSuiveur::kLocalLaterale, &Laterale.Sortie[v], v); }
    void Bloc() { S.GestionSuiveur(); }
    int64_t G(int64_t v, int64_t cellule = kCelluleGate) const { return Gate[v]->Trigg[cellule]; }
    int64_t I(int64_t v, int64_t cellule = kCelluleGate) const { return Inverse[v]->Trigg[cellule]; }
};

// ---- Level ----

// A unit step reaches 1 - 1/e after T / 100 seconds: 200 ms for T = 20, 50 ms for T = 5, whether
// the time came before or after the rate change.
TEST(CSuiveur, LevelTimeConstantIsTOverHundredSecondsAtEveryRate) {
    for (float fs : kTaux) {
        for (float temps : {20.0f, 5.0f}) {
            for (bool avant : {false, true}) {
                SCOPED_TRACE(testing::Message() << fs << " Hz, T " << temps << (avant ? ", set before" : ""));
                Suiveur s(avant ? 44100.0f : fs, 1);
                s.Regle(temps, 0.0f);
                if (avant) {
                    s.S.ChgtFreq(fs);
                }
                s.Signal.Remplit(0, -1.0f); // rectified
                const double attendu = temps * 0.01 * fs;
                int64_t n = 0;
                double croisement = -1.0;
                while (croisement < 0.0 && n < 4 * static_cast<int64_t>(attendu)) {
                    s.Bloc();
                    for (int64_t i = 0; i < N && croisement < 0.0; ++i, ++n) {
                        if (s.Niveau[0]->Echantillons[i] >= 1.0f - std::exp(-1.0f)) {
                            croisement = static_cast<double>(n + 1); // samples of smoothing so far
                        }
                    }
                }
                EXPECT_NEAR(croisement, attendu, 1.5);
            }
        }
    }
}

// Before any settings the level is |x| itself, also after a rate change (as after Init at the
// new rate); the mode word decides whether the level is flagged constant or as its signal.
TEST(CSuiveur, LevelIsUnsmoothedUntilSettingsAndFlagFollowsModeWord) {
    Suiveur s(48000.0f, 1);
    s.Signal.Sortie[0].Constante = 0;
    for (int64_t i = 0; i < N; ++i) {
        s.Signal.Sortie[0].Echantillons[i] = (i % 2 == 0) ? -0.25f * i : 0.5f;
    }
    s.Bloc();
    for (int64_t i = 0; i < N; ++i) {
        ASSERT_EQ(s.Niveau[0]->Echantillons[i], (i % 2 == 0) ? 0.25f * i : 0.5f) << i;
    }
    EXPECT_EQ(s.Niveau[0]->Constante, 1);
    // History: the previous block's last samples lie in front of the new one.
    s.Bloc();
    for (int64_t k = 1; k <= kNbrEchGarde; ++k) {
        EXPECT_EQ(s.Niveau[0]->Echantillons[-k], s.Niveau[0]->Echantillons[N - k]);
    }

    s.Regle(20.0f, 0.0f, 1);
    s.Bloc();
    EXPECT_EQ(s.Niveau[0]->Constante, 0);
    s.Signal.Sortie[0].Constante = 1;
    s.Bloc();
    EXPECT_EQ(s.Niveau[0]->Constante, 1);
}

// ---- Gates ----

// Constant levels given as multiples of the threshold t: the gate opens above t h and closes
// below t / h (h = 1 dB); between the two it keeps its value. Voice 0's cell 1 says some gate is
// on, cell 4 that it was already on at the previous block; the inverted record the opposite.
TEST(CSuiveur, GateOpensAboveAndClosesBelowOneDecibelAroundThreshold) {
    struct Pas {
        float Facteur;
        int64_t Gate, Cellule4, CelluleInverse4;
    };
    const Pas pas[] = {
        {0.5f, 0, 0, 0},    // below t / h: closed
        {1.0f, 0, 0, 1},    // in between: stays closed
        {1.125f, 1, 0, 0},  // above t h (1.1220): opens
        {1.12f, 1, 1, 0},   // in between: stays open
        {0.8915f, 1, 1, 0}, // just above t / h (0.8913): stays open
        {0.889f, 0, 0, 0},  // below: closes
        {0.5f, 0, 0, 1},    // closed
        {1.121f, 0, 0, 1},  // just below t h: stays closed
        {1.1225f, 1, 0, 0}, // just above: opens
    };
    for (float seuilDb : {0.0f, -6.0f, -20.0f}) {
        SCOPED_TRACE(seuilDb);
        const float t = static_cast<float>(std::pow(10.0, 0.05 * seuilDb));
        Suiveur s(44100.0f, 1);
        s.Regle(kSansLissage, seuilDb);
        for (const Pas& p : pas) {
            SCOPED_TRACE(p.Facteur);
            s.Signal.Remplit(0, p.Facteur * t);
            s.Bloc();
            EXPECT_EQ(s.G(0), p.Gate);
            EXPECT_EQ(s.I(0), 1 - p.Gate);
            EXPECT_EQ(s.G(0, kCelluleGateGlobale), p.Gate);
            EXPECT_EQ(s.I(0, kCelluleGateGlobale), 1 - p.Gate);
            EXPECT_EQ(s.G(0, kCelluleRetriggGlobal), p.Cellule4);
            EXPECT_EQ(s.I(0, kCelluleRetriggGlobal), p.CelluleInverse4);
            EXPECT_EQ(s.S.GetEtat(), p.Gate);
        }
    }
    // At 0 dB the edges lie at 1.122 and 0.891.
    EXPECT_NEAR(kH, 1.122, 5e-4);
    EXPECT_NEAR(1.0f / kH, 0.891, 5e-4);
}

// With the level smoothed, a 0 dB gate opens when the rising level crosses 1.122: for a step to
// 2.0 with T = 20 after -T/100 ln(1 - 1.122/2) seconds. The level is flagged constant, so only
// each block's first sample is compared: the gate opens in the block after the crossing.
TEST(CSuiveur, SmoothedLevelOpensGateWhenItCrossesUpperThreshold) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Suiveur s(fs, 1);
        s.Regle(20.0f, 0.0f);
        s.Signal.Remplit(0, 2.0f);
        int64_t blocs = 0;
        while (s.G(0) == 0 && blocs < 10000) {
            s.Bloc();
            ++blocs;
        }
        const double attendu = -0.2 * std::log(1.0 - kH / 2.0) * fs / N;
        EXPECT_NEAR(static_cast<double>(blocs) - 1.5, attendu, 0.55);
    }
}

// A side input replaces the level. Flagged as audio (constant 0) every sample is compared and
// the last one decides the gate left in cell 0; flagged constant only its first sample is.
TEST(CSuiveur, SideInputComparedPerSampleUnlessConstant) {
    Suiveur s(44100.0f, 2);
    s.Regle(kSansLissage, 0.0f);
    s.Lie(0);
    s.Lie(1);
    float* x = s.Laterale.Sortie[0].Echantillons;

    s.Laterale.Remplit(0, 0.0f);
    x[10] = 2.0f; // opens, then closes on the zeros after it
    s.Bloc();
    EXPECT_EQ(s.G(0), 0);
    EXPECT_EQ(s.I(0), 1);
    EXPECT_EQ(s.G(0, kCelluleGateGlobale), 1); // it was on within the block

    s.Laterale.Remplit(0, 1.0f); // in between after the peak: stays open
    x[20] = -2.0f;
    s.Bloc();
    EXPECT_EQ(s.G(0), 1);

    s.Laterale.Sortie[0].Constante = 1; // only sample 0 counts
    s.Laterale.Remplit(0, 2.0f);
    x[0] = 0.0f;
    s.Bloc();
    EXPECT_EQ(s.G(0), 0);
    EXPECT_EQ(s.G(0, kCelluleGateGlobale), 0);

    // Voice 1 compares its own side input; the signal (0) plays no part.
    s.Laterale.Remplit(1, 3.0f);
    s.Bloc();
    EXPECT_EQ(s.G(1), 1);
    EXPECT_EQ(s.G(0, kCelluleGateGlobale), 1);

    // Unbinding one voice's side input sets the side count to 0: every voice compares its own
    // level (0) from then on.
    s.S.LibereAdrInput(CSuiveur::kLocalLaterale, 0);
    s.Bloc();
    EXPECT_EQ(s.G(1), 0);
    EXPECT_EQ(s.I(1), 1);
}

// A voice the engine reports silent has its gates and retrigger cells cleared and its level
// zeroed; it restarts from 0 when it sounds again.
TEST(CSuiveur, SilentVoiceIsClearedAndRestartsFromZero) {
    Suiveur s(44100.0f, 2);
    s.Regle(20.0f, -20.0f);
    s.Signal.Remplit(1, 1.0f);
    for (int i = 0; i < 100; ++i) {
        s.Bloc();
    }
    ASSERT_EQ(s.G(1), 1);
    s.Gate[1]->Trigg[kCelluleRetrigg] = 1;
    s.Etat(1, kEtatVoixSilence);
    s.Bloc();
    EXPECT_EQ(s.G(1), 0);
    EXPECT_EQ(s.I(1), 0);
    EXPECT_EQ(s.Gate[1]->Trigg[kCelluleRetrigg], 0);
    for (int64_t i = -kNbrEchGarde; i < N; ++i) {
        ASSERT_EQ(s.Niveau[1]->Echantillons[i], 0.0f) << i;
    }
    EXPECT_EQ(s.S.GetEtat(), 0);

    s.Etat(1, kEtatVoixSonne);
    s.Bloc();
    const float k = static_cast<float>(1.0 - std::exp(-1.0 / (441.0 * 20.0)));
    EXPECT_NEAR(s.Niveau[1]->Echantillons[0], k, 1e-7);
}

// With no gate output referenced the gates of sounding voices are cleared every block and the
// editor's gate state is left as it was.
TEST(CSuiveur, UnreferencedGatesAreClearedAndStateIsKept) {
    Suiveur s(44100.0f, 1);
    s.Regle(kSansLissage, 0.0f);
    s.Signal.Remplit(0, 2.0f);
    s.Bloc();
    ASSERT_EQ(s.S.GetEtat(), 1);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.LibereAdrOutput(CSuiveur::kLocalGate, v);
        s.S.LibereAdrOutput(CSuiveur::kLocalGateInverse, v);
    }
    s.Inverse[0]->Trigg[kCelluleRetrigg] = 1;
    s.Bloc();
    EXPECT_EQ(s.S.OnOff(), 1); // the level output and the signal input keep it on
    EXPECT_EQ(s.G(0), 0);
    EXPECT_EQ(s.I(0), 0);
    EXPECT_EQ(s.I(0, kCelluleRetrigg), 0);
    EXPECT_EQ(s.S.GetEtat(), 1);
    EXPECT_EQ(s.Niveau[0]->Echantillons[0], 2.0f);
}

// ---- Switching ----

// The follower stays on while its signal input is bound or an output is referenced; once both
// are gone its next block clears every voice's level and gates, and the gate state.
TEST(CSuiveur, SwitchingOffClearsOutputsOnce) {
    Suiveur s(44100.0f, 2);
    s.Regle(kSansLissage, 0.0f);
    s.Signal.Remplit(0, 2.0f);
    s.Bloc();
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.LibereAdrOutput(CSuiveur::kLocalNiveau, v);
        s.S.LibereAdrOutput(CSuiveur::kLocalGate, v);
        s.S.LibereAdrOutput(CSuiveur::kLocalGateInverse, v);
    }
    EXPECT_EQ(s.S.OnOff(), 1);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        s.S.LibereAdrInput(CSuiveur::kLocalSignal, v);
    }
    EXPECT_EQ(s.S.OnOff(), 0);
    s.Bloc();
    EXPECT_EQ(s.S.GetEtat(), 0);
    for (int64_t v = 0; v < 2; ++v) {
        for (int64_t i = -kNbrEchGarde; i < N; ++i) {
            ASSERT_EQ(s.Niveau[v]->Echantillons[i], 0.0f);
            ASSERT_EQ(s.Gate[v]->Trigg[i], 0);
            ASSERT_EQ(s.Inverse[v]->Trigg[i], 0);
        }
    }
    // Switched on again by an output alone, with no signal bound: the level stays 0.
    s.S.GetAdrOutput(CSuiveur::kLocalNiveau, 0);
    s.Bloc();
    EXPECT_EQ(s.Niveau[0]->Echantillons[0], 0.0f);
}

TEST(CSuiveur, FailedInitReleasesEverythingAndRendersNothing) {
    GardeEssai garde;
    sEssai.RefuseAllocation = banc::Refuse;
    for (int64_t n : {0, 1, 31}) {
        SCOPED_TRACE(n);
        banc::Refus = n;
        ParamSuiveur p;
        p.NbrPolyphonie = 3;
        p.TailleBloc = N;
        p.TailleHistorique = kNbrEchGarde;
        CSuiveur s;
        EXPECT_EQ(s.Init(p, CSuiveur::kCodeNbrPolyphonie, 44100), 1);
        s.GetAdrOutput(CSuiveur::kLocalGate, 0);
        s.GestionSuiveur(); // nothing to render into: no fault
        banc::Refus = -1;
        EXPECT_EQ(s.Init(p, CSuiveur::kCodeNbrPolyphonie, 44100), 0);
        EXPECT_NE(s.GetAdrOutput(CSuiveur::kLocalNiveau, 31), nullptr);
    }
}

} // namespace
