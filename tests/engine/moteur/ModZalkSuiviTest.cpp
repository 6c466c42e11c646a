// Keyboard followers, their range triggers and the bend factors of CModZalk.
#include "BancModZalk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace moteur;
using A = AccesTestModZalk;

// s^k, s = 2^(1/12): the semitone table's entry 508 + k.
double DemiTons(double k) {
    return std::pow(std::pow(2.0, 1.0 / 12.0), k);
}

void RegleSuivi(CModZalk& m, int64_t k, float pente, int64_t pivot, int64_t seuil, int64_t portamento = 1,
                int64_t bend = 1, int64_t bas = 64, int64_t haut = 64) {
    Commande(m, kCmdSuivi1 + k - 1, [&](ParamModZalk& p) {
        p.PenteSuivi = pente;
        p.PivotSuivi = pivot;
        p.SeuilSuivi = seuil;
        p.PortamentoSuivi = portamento;
        p.PitchBendSuivi = bend;
        p.SeuilInfTrig = bas;
        p.SeuilSupTrig = haut;
    });
}

TEST(ModZalkSuivi, RatioAndOutputValueFollowSlopePivotThresholdAndPitch) {
    const struct {
        float Pente;
        int64_t Pivot, Seuil;
        float Hauteur;
        int64_t Portamento;
        double Ratio; // expected ratio
        float Valeur; // expected output value
    } cas[] = {
        {1.0f, 60, 0, 72.0f, 1, 2.0, 0.2f},                    // an octave up
        {1.0f, 60, 0, 48.0f, 1, 0.5, -0.2f},                   // an octave down
        {1.0f, 60, 70, 50.0f, 1, DemiTons(10), 10.0f / 60.0f}, // below the threshold: the threshold
        {1.0f, 60, 70, 70.0f, 1, DemiTons(10), 10.0f / 60.0f}, // at it
        {2.0f, 60, 0, 66.0f, 1, 2.0, 0.2f},                    // two semitones of ratio per semitone
        {0.0f, 60, 0, 72.0f, 1, 1.0, 0.0f},                    // slope 0: neutral
        {1.0f, 60, 0, 60.5f, 1, (1.0 + DemiTons(1)) / 2.0, 0.5f / 60.0f}, // glide: linear in the ratio
        {1.0f, 60, 0, 60.5f, 2, 1.0, 0.5f / 60.0f},                       // glide in semitone steps
        {1.0f, 0, 0, 72.0f, 1, DemiTons(72), 1.0f},                       // pivot 0 saturates by the sign
        {-1.0f, 0, 0, 72.0f, 1, DemiTons(-72), -1.0f},
        {1.0f, 0, 0, 0.0f, 1, 1.0, 0.0f},               // pivot 0 and d = 0
        {4.0f, 0, 0, 127.0f, 1, DemiTons(508), 1.0f},   // the table's last entry
        {8.0f, 0, 0, 127.0f, 1, DemiTons(508), 1.0f},   // beyond it: held at the end
        {8.0f, 127, 0, 1.0f, 1, DemiTons(-508), -1.0f}, // below it: held at the start
    };
    auto m = Moteur();
    constexpr int64_t k = 2;
    BufferAudio* sortie = m->GetAdrOutput(CModZalk::kLocalSuivitClavier1 + k - 1, 5);
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message()
                     << "slope " << c.Pente << " pivot " << c.Pivot << " threshold " << c.Seuil << " pitch "
                     << c.Hauteur << " portamento " << c.Portamento);
        RegleSuivi(*m, k, c.Pente, c.Pivot, c.Seuil, c.Portamento);
        m->MajSuivitClavier(c.Hauteur, 5, k);
        const float ratio = m->AppliqueSuiviClavierOsc(1.0f, k, 5);
        EXPECT_NEAR(ratio / c.Ratio, 1.0, 2e-6);
        EXPECT_FLOAT_EQ(m->AppliqueSuiviClavierFiltre(1000.0f, k, 5), 1000.0f * ratio);
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            ASSERT_FLOAT_EQ(sortie->Echantillons[i], c.Valeur);
        }
    }
    // Follower choices outside 1..4 leave the value alone; so do unknown followers and voices.
    EXPECT_EQ(m->AppliqueSuiviClavierOsc(440.0f, 0, 5), 440.0f);
    EXPECT_EQ(m->AppliqueSuiviClavierOsc(440.0f, 5, 5), 440.0f);
    m->MajSuivitClavier(72.0f, 5, 0);
    m->MajSuivitClavier(72.0f, 32, k);
    m->MajSuivitClavier(72.0f, -1, k);
}

TEST(ModZalkSuivi, PositionsMoveWithNotesAndTheSlopeOnly) {
    auto m = Moteur();
    RegleSuivi(*m, 1, 1.0f, 60, 0);
    m->MajSuivitClavier(72.0f, 0, 1);
    EXPECT_FLOAT_EQ(A::Position(*m, 1, 0), 520.0f);
    EXPECT_FLOAT_EQ(A::Position(*m, 1, 1), CModZalk::kCentreDemiTons); // other voices untouched
}

TEST(ModZalkSuivi, RangeTriggersFireInsideTheirRangeOrOutsideAnInvertedOne) {
    const struct {
        int64_t Bas, Haut, Note;
        bool Declenche;
    } cas[] = {{64, 64, 64, true},  {64, 64, 63, false}, {64, 64, 65, false}, {70, 50, 70, true},
               {70, 50, 127, true}, {70, 50, 50, true},  {70, 50, 21, true},  {70, 50, 60, false},
               {30, 90, 30, true},  {30, 90, 91, false}};
    auto m = Moteur();
    constexpr int64_t k = 3;
    int64_t voix = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.Bas << ".." << c.Haut << " note " << c.Note);
        RegleSuivi(*m, k, 0.0f, 60, 127, 1, 1, c.Bas, c.Haut);
        m->TriggSuivitClavier(c.Note, voix, k);
        EXPECT_EQ(Cellule(*m, CModZalk::kLocalTriggSuivit1 + k - 1, voix, kCelluleGate), c.Declenche ? 1 : 0);
        ++voix;
    }
    // Note-ons fire them (default range 64..64) and key releases close them.
    auto n = Moteur();
    NoteOn(*n, 64);
    NoteOn(*n, 65);
    EXPECT_EQ(Cellule(*n, CModZalk::kLocalTriggSuivit1, 0, kCelluleGate), 1);
    EXPECT_EQ(Cellule(*n, CModZalk::kLocalTriggSuivit1, 1, kCelluleGate), 0);
    NoteOff(*n, 64);
    EXPECT_EQ(Cellule(*n, CModZalk::kLocalTriggSuivit1, 0, kCelluleGate), 0);
}

TEST(ModZalkSuivi, BendFactorsFollowTheRangeAtTheNextBendAndTheFollowersBendSign) {
    auto m = Moteur();
    auto bend = [&](float b) { Commande(*m, kCmdPitchBend, [&](ParamModZalk& p) { p.PitchBend = b; }); };
    auto range = [&](float osc, float filtre) {
        Commande(*m, kCmdBenderRange, [&](ParamModZalk& p) {
            p.BenderOsc = osc;
            p.BenderFiltre = filtre;
        });
    };
    // Oscillators follow follower 1 after Init, filters none.
    range(0.5f, 2.0f); // 0.5 x 47 = 23.5: 24 semitones
    for (int64_t i = 0; i < CModZalk::kNbrOscillateurs; ++i) {
        EXPECT_FLOAT_EQ(A::BendOsc(*m, i), 1.0f) << "range alone changes nothing";
    }
    bend(1.0f);
    EXPECT_NEAR(A::BendOsc(*m, 0), 4.0f, 4e-6f);
    EXPECT_NEAR(A::BendOsc(*m, 8), 4.0f, 4e-6f);
    EXPECT_FLOAT_EQ(A::BendFiltre(*m, 0), 1.0f);
    bend(-0.5f);
    EXPECT_NEAR(A::BendOsc(*m, 0), 0.5f, 1e-6f);

    // Inverted bend, and no bend.
    RegleSuivi(*m, 1, 0.0f, 60, 127, 1, 2);
    bend(1.0f);
    EXPECT_NEAR(A::BendOsc(*m, 0), 0.25f, 1e-6f);
    RegleSuivi(*m, 1, 0.0f, 60, 127, 1, 0);
    bend(1.0f);
    EXPECT_FLOAT_EQ(A::BendOsc(*m, 0), 1.0f);

    // Range positions outside 0..1 are held within the bend table: 1 and 48 semitones.
    RegleSuivi(*m, 1, 0.0f, 60, 127, 1, 1);
    for (const auto& [position, demiTons] : {std::pair{-3.0f, 1.0}, std::pair{7.0f, 48.0},
                                             std::pair{1.0f, 48.0}, std::pair{std::nanf(""), 1.0}}) {
        range(position, 2.0f);
        bend(1.0f);
        EXPECT_NEAR(A::BendOsc(*m, 0) / DemiTons(demiTons), 1.0, 1e-6) << position;
    }
}

} // namespace
