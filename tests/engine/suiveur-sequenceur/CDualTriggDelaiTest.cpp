// CDualTriggDelai: a table of delays and modes against the output gates block by block, the
// cells it carries and never writes, voices and global sources, switching and allocation failure.
#include "engine/CDualTriggDelai.h"
#include "engine/ReglagesEssai.h"

#include "engine/enveloppe-ampli/Banc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The trigger delay as the engine wires it: Init at 44100 Hz, both trigger inputs bound on every
// voice, both outputs taken on every voice.
struct Delai {
    ParamDualTriggDelai Param;
    CDualTriggDelai D;
    banc::Source Entree1{kSignalTrigg};
    banc::Source Entree2{kSignalTrigg};
    BufferAudio* Sortie1[kNbrVoix] = {};
    BufferAudio* Sortie2[kNbrVoix] = {};

    explicit Delai(int64_t voix = 2) {
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = kNbrEchSynthese;
        Param.TailleHistorique = kNbrEchGarde;
        EXPECT_EQ(D.Init(Param, CDualTriggDelai::kCodeNbrPolyphonie, 44100), 0);
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            D.SetAdrBufferTriggInput(CDualTriggDelai::kLocal1, &Entree1.Sortie[v], v);
            D.SetAdrBufferTriggInput(CDualTriggDelai::kLocal2, &Entree2.Sortie[v], v);
            Sortie1[v] = D.GetAdrOutput(CDualTriggDelai::kLocal1, v);
            Sortie2[v] = D.GetAdrOutput(CDualTriggDelai::kLocal2, v);
        }
    }
    void Regle(float d1, float d2, int64_t mode) {
        Param.TempsDelaiTrigg[0] = d1;
        Param.TempsDelaiTrigg[1] = d2;
        Param.ModeDelaiTrigg = mode;
        D.Parametrage(Param, CDualTriggDelai::kCodeReglages);
    }
    void Bloc() { D.GestionDualTriggDelai(); }
    int64_t S1(int64_t v, int64_t c = kCelluleGate) const { return Sortie1[v]->Trigg[c]; }
    int64_t S2(int64_t v, int64_t c = kCelluleGate) const { return Sortie2[v]->Trigg[c]; }
};

// One character per block: the gate of voice 0's inputs and outputs.
struct Cas {
    const char* Nom;
    float D1, D2;
    int64_t Mode;
    const char* Entree1;
    const char* Entree2;
    const char* Sortie1;
    const char* Sortie2;
};

const Cas kCas[] = {
    {"delays 0 follow the gates in the same block", 0.0f, 0.0f, CDualTriggDelai::kModeEntree2, "0110111000",
     "0001111100", "0110111000", "0001111100"},
    {"2.9 counts as 2 blocks", 2.9f, 2.9f, CDualTriggDelai::kModeEntree2, //
     "01111100", "00111110", "00011100", "00001110"},
    {"input 2 delayed by 4", 0.0f, 4.0f, CDualTriggDelai::kModeEntree2, //
     "0000000000", "0111111000", "0000000000", "0000011000"},
    {"a gate shorter than D1 never opens", 3.0f, 0.0f, CDualTriggDelai::kModeEntree2, //
     "0111000111100", "0000000000000", "0000000000100", "0000000000000"},
    {"mode 1: one input, outputs 5 and 10 blocks late", 5.0f, 10.0f, CDualTriggDelai::kModeEntree1,
     "01111111111111100", "01111111111111100", "00000011111111100", "00000000000111100"},
    {"mode 2: output 2 opens 3 blocks after output 1", 2.0f, 3.0f, CDualTriggDelai::kModeCascade,
     "0111111111100", "0000000000000", "0001111111100", "0000001111100"},
    {"mode 2 with delays 0 and short gates", 0.0f, 0.0f, CDualTriggDelai::kModeCascade, //
     "011101111000", "000000000000", "011101111000", "011101111000"},
    {"mode 2 with delays 1", 1.0f, 1.0f, CDualTriggDelai::kModeCascade, //
     "011101111000", "000000000000", "001100111000", "000100011000"},
    {"mode 2 ignores input 2", 0.0f, 0.0f, CDualTriggDelai::kModeCascade, //
     "0000", "0110", "0000", "0000"},
    {"another mode leaves output 2 alone", 0.0f, 0.0f, 7, //
     "0110", "0110", "0110", "0000"},
};

// Cell 1 of voice 0's record of each output is that output's own "any gate".
TEST(CDualTriggDelai, DelaysAndModesAgainstOutputGates) {
    for (const Cas& c : kCas) {
        SCOPED_TRACE(c.Nom);
        Delai d(1);
        d.Regle(c.D1, c.D2, c.Mode);
        std::string s1, s2, any1, any2;
        for (size_t b = 0; c.Entree1[b] != '\0'; ++b) {
            d.Entree1.Sortie[0].Trigg[kCelluleGate] = c.Entree1[b] - '0';
            d.Entree2.Sortie[0].Trigg[kCelluleGate] = c.Entree2[b] - '0';
            d.Bloc();
            s1 += static_cast<char>('0' + d.S1(0));
            s2 += static_cast<char>('0' + d.S2(0));
            any1 += static_cast<char>('0' + d.S1(0, kCelluleGateGlobale));
            any2 += static_cast<char>('0' + d.S2(0, kCelluleGateGlobale));
        }
        EXPECT_EQ(s1, c.Sortie1);
        EXPECT_EQ(s2, c.Sortie2);
        EXPECT_EQ(any1, c.Sortie1);
        EXPECT_EQ(any2, c.Sortie2);
    }
}

// Cell 3 of an input is carried while its gate is low and kept while it is high; retrigger
// pulses (cell 2) are never written. A mode outside 0..2 leaves output 2 as it stood.
TEST(CDualTriggDelai, CarriesCellThreeWritesNoPulseAndUnknownModeFreezesOutputTwo) {
    Delai d(1);
    d.Regle(0.0f, 0.0f, CDualTriggDelai::kModeEntree1);
    d.Entree1.Sortie[0].Trigg[3] = 7;
    d.Entree1.Sortie[0].Trigg[kCelluleRetrigg] = 1;
    d.Bloc();
    EXPECT_EQ(d.S1(0, 3), 7);
    EXPECT_EQ(d.S2(0, 3), 7);
    d.Entree1.Sortie[0].Trigg[kCelluleGate] = 1;
    d.Entree1.Sortie[0].Trigg[3] = 9;
    d.Bloc();
    EXPECT_EQ(d.S1(0), 1);
    EXPECT_EQ(d.S1(0, 3), 7);
    EXPECT_EQ(d.S1(0, kCelluleRetrigg), 0);
    EXPECT_EQ(d.S2(0, kCelluleRetrigg), 0);

    d.Regle(0.0f, 0.0f, -1);
    d.Entree1.Sortie[0].Trigg[kCelluleGate] = 0;
    d.Bloc();
    EXPECT_EQ(d.S1(0), 0);
    EXPECT_EQ(d.S2(0), 1);
    EXPECT_EQ(d.S2(0, kCelluleGateGlobale), 1);
}

// Voices count on their own; voice 0's cell 1 gathers every voice below the voice count. A global
// source is read through voice 0's record; a record that is not a trigger is no gate.
TEST(CDualTriggDelai, VoicesGlobalSourcesAndOtherKinds) {
    Delai d(3);
    d.Regle(2.0f, 0.0f, CDualTriggDelai::kModeEntree2);
    d.Entree1.Sortie[1].Trigg[kCelluleGate] = 1;
    for (int b = 0; b < 3; ++b) {
        d.Bloc();
    }
    EXPECT_EQ(d.S1(0), 0);
    EXPECT_EQ(d.S1(1), 1);
    EXPECT_EQ(d.S1(0, kCelluleGateGlobale), 1);
    EXPECT_EQ(d.S2(0, kCelluleGateGlobale), 0);

    banc::Source globale(kSignalTrigg, 0, 1);
    globale.Sortie[0].Trigg[kCelluleGate] = 1;
    banc::Source audio(kSignalEchantillons);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        d.D.SetAdrBufferTriggInput(CDualTriggDelai::kLocal1, &globale.Sortie[v], v);
        d.D.SetAdrBufferTriggInput(CDualTriggDelai::kLocal2, &audio.Sortie[v], v);
    }
    d.Regle(0.0f, 0.0f, CDualTriggDelai::kModeEntree2);
    d.Bloc();
    for (int64_t v = 0; v < 3; ++v) {
        EXPECT_EQ(d.S1(v), 1) << v;
        EXPECT_EQ(d.S2(v), 0) << v;
    }
    EXPECT_EQ(d.S1(3), 0); // above the voice count

    // Unbound inputs: no gate.
    d.D.LibereAdrTrigg(CDualTriggDelai::kLocal1, 2);
    globale.Sortie[0].Globale = 0;
    d.Bloc();
    EXPECT_EQ(d.S1(2), 0);
}

// While off the counters restart and the outputs are cleared once; a gate held across the off
// time is delayed again from the moment the module is back on.
TEST(CDualTriggDelai, SwitchingOffRestartsCountersAndClearsOutputs) {
    Delai d(1);
    d.Regle(3.0f, 0.0f, CDualTriggDelai::kModeEntree2);
    d.Entree1.Sortie[0].Trigg[kCelluleGate] = 1;
    for (int b = 0; b < 4; ++b) {
        d.Bloc();
    }
    ASSERT_EQ(d.S1(0), 1);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        d.D.LibereAdrOutput(CDualTriggDelai::kLocal1, v);
        d.D.LibereAdrOutput(CDualTriggDelai::kLocal2, v);
    }
    EXPECT_EQ(d.D.OnOff(), 0);
    d.Bloc();
    for (int64_t i = -kNbrEchGarde; i < kNbrEchSynthese; ++i) {
        ASSERT_EQ(d.Sortie1[0]->Trigg[i], 0);
    }

    d.D.GetAdrOutput(CDualTriggDelai::kLocal1, 0);
    std::string s;
    for (int b = 0; b < 5; ++b) {
        d.Bloc();
        s += static_cast<char>('0' + d.S1(0));
    }
    EXPECT_EQ(s, "00011");
}

// Delays that are not finite numbers of blocks stay defined: NaN counts as 0, infinity never
// opens.
TEST(CDualTriggDelai, NonFiniteDelays) {
    Delai d(1);
    d.Regle(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
            CDualTriggDelai::kModeEntree1);
    d.Entree1.Sortie[0].Trigg[kCelluleGate] = 1;
    d.Bloc();
    d.Bloc();
    EXPECT_EQ(d.S1(0), 1);
    EXPECT_EQ(d.S2(0), 0);
}

TEST(CDualTriggDelai, FailedInitReleasesEverythingAndRendersNothing) {
    GardeEssai garde;
    sEssai.RefuseAllocation = banc::Refuse;
    for (int64_t n : {0, 5, 31}) {
        SCOPED_TRACE(n);
        banc::Refus = n;
        ParamDualTriggDelai p;
        p.NbrPolyphonie = 3;
        p.TailleBloc = kNbrEchSynthese;
        p.TailleHistorique = kNbrEchGarde;
        CDualTriggDelai d;
        EXPECT_EQ(d.Init(p, CDualTriggDelai::kCodeNbrPolyphonie, 44100), 1);
        d.GetAdrOutput(CDualTriggDelai::kLocal1, 0);
        d.GestionDualTriggDelai(); // nothing to render into: no fault
        banc::Refus = -1;
        EXPECT_EQ(d.Init(p, CDualTriggDelai::kCodeNbrPolyphonie, 44100), 0);
        EXPECT_NE(d.GetAdrOutput(CDualTriggDelai::kLocal2, 31), nullptr);
    }
}

} // namespace
