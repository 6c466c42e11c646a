// Construction, Init's tables, the engine's own outputs, Fin, and the rate-following modules.
#include "../enveloppe-ampli/Banc.h"
#include "BancModZalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace moteur;
using A = AccesTestModZalk;

TEST(ModZalkInit, SmallTablesHoldTheirRatios) {
    auto m = Moteur();
    const double s = std::pow(2.0, 1.0 / 12.0);
    EXPECT_FLOAT_EQ(A::TableVelocite(*m)[0], 1.0f / 127.0f);
    EXPECT_FLOAT_EQ(A::TableVelocite(*m)[126], 1.0f);
    // Each two steps double the ratio, the first by 4/3 and the second by 3/2, and index 12 is
    // unity. So index 14 is 2, index 22 is 2 to the 4th times 2, or 32, and index 0, six pairs
    // below unity, is 1/64.
    const float* quartes = A::TableTransposeQuartes(*m);
    const struct {
        int64_t Index;
        float Ratio;
    } cas[] = {{0, 1.0f / 64.0f}, {1, 1.0f / 48.0f}, {12, 1.0f},          {13, 4.0f / 3.0f},
               {14, 2.0f},        {22, 32.0f},       {23, 128.0f / 3.0f}, {24, 64.0f}};
    for (const auto& c : cas) {
        EXPECT_FLOAT_EQ(quartes[c.Index], c.Ratio) << c.Index;
    }
    // The semitone table spans two octaves around unity at index 12: index 0 is half and index 24
    // is double.
    EXPECT_FLOAT_EQ(A::TableTransposeDemiTons(*m)[0], 0.5f);
    EXPECT_FLOAT_EQ(A::TableTransposeDemiTons(*m)[12], 1.0f);
    EXPECT_FLOAT_EQ(A::TableTransposeDemiTons(*m)[24], 2.0f);
    // The bend table's entry i is 2 to the power (i+1)/12. Index 0 is one semitone, and index 47
    // is 48 semitones, or 2 to the 4th, which is 16.
    EXPECT_FLOAT_EQ(A::TableBend(*m)[0], static_cast<float>(s));
    EXPECT_FLOAT_EQ(A::TableBend(*m)[47], 16.0f);
}

// A Unique record is one buffer shared by every voice, so asking for voices 0 and 7 yields the
// same pointer. The other records are per voice. Globale is the same on both voices either way.
TEST(ModZalkSorties, RecordsCarryTheirKindFlagsAndCountReferencesDownToZero) {
    auto m = Moteur();
    const struct {
        int64_t Local, Type, Constante, Globale;
        bool Unique;
    } cas[] = {
        {CModZalk::kLocalTriggClavier, kSignalTrigg, 1, 0, false},
        {CModZalk::kLocalTriggOffClavier, kSignalTrigg, 1, 0, false},
        {CModZalk::kLocalTriggSuivit1 + 3, kSignalTrigg, 1, 0, false},
        {CModZalk::kLocalSuivitClavier1 + 2, kSignalEchantillons, 1, 0, false},
        {CModZalk::kLocalMolette, kSignalEchantillons, 1, 1, true},
        {CModZalk::kLocalVelocite, kSignalEchantillons, 1, 0, false},
        {CModZalk::kLocalAfterTouch, kSignalEchantillons, 1, 0, false},
        {CModZalk::kLocalPad2d1X + 3, kSignalEchantillons, 1, 1, true},
        {CModZalk::kLocalTriggExtern1 + 1, kSignalTrigg, 1, 1, false},
        {CModZalk::kLocalFin1Trigg, kSignalTrigg, 1, 1, false},
        {CModZalk::kLocalFin2Trigg, kSignalTrigg, 1, 1, false},
        {CModZalk::kLocalExterneLeft + 1, kSignalEchantillons, 0, 1, true},
        {CModZalk::kLocalZfgLeft, kSignalEchantillons, 0, 1, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Local);
        BufferAudio* b0 = m->GetAdrOutput(c.Local, 0);
        BufferAudio* b7 = m->GetAdrOutput(c.Local, 7);
        ASSERT_NE(b0, nullptr);
        EXPECT_EQ(b0->TypeSignal, c.Type);
        EXPECT_EQ(b0->Constante, c.Constante);
        EXPECT_EQ(b0->Globale, c.Globale);
        EXPECT_EQ(b7->Globale, c.Globale);
        EXPECT_EQ(b0->NbrEchGarde, kNbrEchGarde);
        EXPECT_EQ(b0->NbrEchSynthese, kNbrEchSynthese);
        EXPECT_EQ(b0->FreqEch, 44100.0f);
        EXPECT_EQ(b0->TempsTrigg, 10.0f);
        EXPECT_EQ(b0 == b7, c.Unique);
        // Two requests (voices 0 and 7) count as two references even when both return the same
        // shared record.
        EXPECT_EQ(m->GetNbrReferences(c.Local), 2);
        // Three releases against two references: the count must stop at 0 rather than go negative.
        for (int i = 0; i < 3; ++i) {
            m->LibereAdrOutput(c.Local, 0);
        }
        EXPECT_EQ(m->GetNbrReferences(c.Local), 0);
    }
    EXPECT_EQ(m->LibereAdrOutput(CModZalk::kLocalMolette, 0), 0); // the total stops at 0 too
    // Locals that name no output, and voices outside 0..31, give nothing and count nothing.
    for (int64_t local : {-1, 10, 15, 26, 31, 37, 1000}) {
        // An unknown local must not create a record or bump any count, so its reference count
        // stays 0.
        EXPECT_EQ(m->GetAdrOutput(local, 0), nullptr) << local;
        EXPECT_EQ(m->GetNbrReferences(local), 0);
    }
    for (int64_t voix : {-1, 32}) {
        EXPECT_EQ(m->GetAdrOutput(CModZalk::kLocalVelocite, voix), nullptr);
        EXPECT_EQ(m->GetNbrReferences(CModZalk::kLocalVelocite), 0);
    }
}

TEST(ModZalkInit, AnEngineNotInitialisedOrReleasedIgnoresEveryCall) {
    // Every call below must return its neutral value and change nothing on an engine that has no
    // tables.
    auto verifieInerte = [](CModZalk& m) {
        EXPECT_EQ(m.EstInitialise(), 0);
        EXPECT_EQ(m.GetAdrOutput(CModZalk::kLocalMolette, 0), nullptr);
        ParamModZalk p;
        p.Etat = 3;
        p.Note = 60;
        // The codes include note, setting and state commands. Each must answer 0 without acting,
        // because Etat 3 and Note 60 would otherwise trigger work.
        for (int64_t code : {1, 24, 26, 101, 112, 121}) {
            EXPECT_EQ(m.Parametrage(p, code), 0);
        }
        EXPECT_EQ(m.GetToucheEnfoncee(0), 0);
        m.ChgtFreqEch(48000.0f);
        m.ReStart();
        m.PanicReStart();
        m.MajSuivitClavier(60.0f, 0, 1);
        // With no engine behind it, keyboard tracking hands the frequency back untouched.
        EXPECT_EQ(m.AppliqueSuiviClavierOsc(440.0f, 1, 0), 440.0f);
    };
    {
        CModZalk jamais;
        verifieInerte(jamais);
    }
    auto m = Moteur();
    NoteOn(*m, 60);
    // Fin after a held note returns the engine to the uninitialised state, so the same checks
    // apply as for a never-initialised one.
    m->Fin();
    verifieInerte(*m);
    m->Fin(); // twice: nothing is released twice
    // Init again after Fin, and Init over an initialised engine, start afresh.
    ParamModZalk p;
    p.NbrCanaux = 2;
    // Init twice in a row must give a fresh engine each time, with no key left down from the note
    // before Fin.
    EXPECT_EQ(m->Init(p), 0);
    EXPECT_EQ(m->Init(p), 0);
    EXPECT_EQ(m->EstInitialise(), 1);
    EXPECT_EQ(m->GetToucheEnfoncee(0), 0);
}

// ---- Modules whose rate-dependent coefficients follow a rate change ----
// Settings sent at 44.1 kHz followed by a change to 48 kHz must sound exactly as the same
// settings sent after the change.

TEST(ModZalkFreqEch, EnvelopeSettingsFollowARateChange) {
    // Builds a fresh two-voice envelope at 44.1 kHz and applies the settings either before or
    // after the switch to 48 kHz. Both orders must give identical samples, so the stored times
    // must be turned into coefficients again on ChgtFreq.
    const auto rendu = [](bool reglagesAvant) {
        ParamAdsr p;
        p.NbrPolyphonie = 2;
        p.TailleBloc = kNbrEchSynthese;
        p.TailleHistorique = kNbrEchGarde;
        p.ModeTrigg = 2;
        CAdsr a;
        EXPECT_EQ(a.Init(p, CAdsr::kCodeNbrPolyphonie, 44100), 0);
        auto regle = [&](float sustain) {
            p.TempsAttaque = 3.0f;
            p.TempsSlop = 5.0f;
            p.TempsDecay = 20.0f;
            p.TempsRelease = 40.0f;
            p.NiveauSlop = 0.8f;
            p.NiveauSustain = sustain;
            p.RetriggEnveloppe = 1; // the retrigger fall (0.2 ms) runs too
            a.Parametrage(p, CAdsr::kCodeReglages);
        };
        if (reglagesAvant) {
            regle(0.5f);
        }
        a.ChgtFreq(48000.0f);
        if (!reglagesAvant) {
            regle(0.5f);
        }
        banc::Source gate(kSignalTrigg);
        // The gate source's trigger cells drive voice 0. Its output history is read block by block
        // after each GestionAdsr.
        a.SetAdrBufferTrigg(&gate.Sortie[0], 0);
        const BufferAudio* sortie = a.GetAdrOutput(CAdsr::kLocalSortie, 0);
        std::vector<float> y;
        for (int64_t bloc = 0; bloc < 120; ++bloc) {
            // The gate is up for 80 blocks, with a retrigger at block 40 and a sustain change at
            // block 60. This covers attack, retrigger fall, sustain glide and release at the new
            // rate.
            gate.Sortie[0].Trigg[kCelluleGate] = bloc < 80 ? 1 : 0;
            gate.Sortie[0].Trigg[kCelluleRetrigg] = bloc == 40 ? 1 : 0;
            if (bloc == 60) {
                regle(0.2f); // the sustain glide (2 ms) runs too
            }
            a.GestionAdsr();
            y.insert(y.end(), sortie->Echantillons, sortie->Echantillons + kNbrEchSynthese);
        }
        return y;
    };
    EXPECT_EQ(rendu(true), rendu(false));
}

TEST(ModZalkFreqEch, LfoDelayAndFadeFollowARateChange) {
    // One LFO voice; only the first sample of each of 400 blocks is kept.
    const auto rendu = [](bool reglagesAvant) {
        ParamLfo p;
        p.NbrPolyphonie = 1;
        p.NbrEchSynthese = kNbrEchSynthese;
        p.NbrEchGarde = kNbrEchGarde;
        CLfo l;
        EXPECT_EQ(l.Init(p, CLfo::kCodeNbrPolyphonie, 44100), 0);
        auto regle = [&] {
            p.Rate = 3.0f;
            p.WidthLfo = 0.5f;
            p.DelaiLfo = 100.0f; // ms
            p.FadeLfo = 50.0f;
            l.Parametrage(p, CLfo::kCodeReglages);
        };
        if (reglagesAvant) {
            regle();
        }
        l.ChgtFreq(48000.0f);
        if (!reglagesAvant) {
            regle();
        }
        const BufferAudio* sortie = l.GetAdrOutput(CLfo::kSortieTriangle, 0);
        // Voice 0 is marked sounding and then restarted, so the delay counts from block 0.
        p.Voie = 0;
        p.Etat = kEtatVoixSonne;
        l.Parametrage(p, CLfo::kCodeEtatVoie);
        l.Parametrage(p, CLfo::kCodeRelance);
        std::vector<float> y;
        for (int64_t bloc = 0; bloc < 400; ++bloc) {
            l.GestionLfo();
            y.push_back(sortie->Echantillons[0]);
        }
        return y;
    };
    const std::vector<float> avant = rendu(true);
    EXPECT_EQ(avant, rendu(false));
    // The delay holds the output at 0 for 100 ms: 109 blocks at 48 kHz.
    EXPECT_EQ(avant[108], 0.0f);
    EXPECT_NE(avant[110], 0.0f);
}

} // namespace
