// Voices, notes, the mono stack, unison, keyboard gates and the voice spread of CModZalk.
#include "BancModZalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace moteur;
using A = AccesTestModZalk;

constexpr int64_t kClavier = CModZalk::kLocalTriggClavier;
constexpr int64_t kOffClavier = CModZalk::kLocalTriggOffClavier;

// The voices whose keyboard gate is on.
std::vector<int64_t> VoixTenues(const CModZalk& m) {
    std::vector<int64_t> v;
    for (int64_t i = 0; i < kNbrVoix; ++i) {
        if (m.GetToucheEnfoncee(i) != 0) {
            v.push_back(i);
        }
    }
    return v;
}

// ---- Poly ----

TEST(ModZalkPoly, NotesTakeTheLowestFreeVoiceAndNoteOffsFindThemByTheLimitedNote) {
    auto m = Moteur();
    NbrVoix(*m, 4);
    NoteOn(*m, 60);
    NoteOn(*m, 10);  // limited to 21
    NoteOn(*m, 200); // limited to 127
    EXPECT_EQ(VoixTenues(*m), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(A::Note(*m, 1), 21);
    EXPECT_EQ(A::Note(*m, 2), 127);

    NoteOff(*m, 10);
    EXPECT_EQ(VoixTenues(*m), (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(A::Note(*m, 1), 21); // the pitch holds through the release
    // Voice 1 is free again (gate off, silent): the lowest free voice.
    NoteOn(*m, 67);
    EXPECT_EQ(A::Note(*m, 1), 67);
    EXPECT_EQ(VoixTenues(*m), (std::vector<int64_t>{0, 1, 2}));
}

TEST(ModZalkPoly, VelocityGainsGoToTheVelocityOutputWhileItIsReferenced) {
    auto m = Moteur();
    NbrVoix(*m, 4);
    std::vector<BufferAudio*> sortie;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        sortie.push_back(m->GetAdrOutput(CModZalk::kLocalVelocite, v));
    }
    const struct {
        int64_t Velocite;
        float Gain;
    } cas[] = {{127, 1.0f}, {126, 1.0f}, {1, 2.0f / 127.0f}, {0, 1.0f / 127.0f}, {-5, 1.0f / 127.0f}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Velocite);
        NoteOn(*m, 60, c.Velocite); // voice 0, free again after each note (nothing renders)
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            ASSERT_FLOAT_EQ(sortie[0]->Echantillons[i], c.Gain);
        }
        NoteOff(*m, 60);
    }
}

TEST(ModZalkPoly, KeyReleaseGateOpensOnlyForTheLastKeyAndThePedalHoldsTheGates) {
    auto m = Moteur();
    NbrVoix(*m, 4);
    NoteOn(*m, 60);
    NoteOn(*m, 64);
    NoteOff(*m, 60); // another key is down
    EXPECT_EQ(Cellule(*m, kClavier, 0, kCelluleGate), 0);
    EXPECT_EQ(Cellule(*m, kOffClavier, 0, kCelluleGate), 0);
    NoteOff(*m, 64); // the last key
    EXPECT_EQ(Cellule(*m, kOffClavier, 1, kCelluleGate), 1);

    Pedale(*m, 1);
    NoteOn(*m, 67);
    NoteOff(*m, 67);
    EXPECT_EQ(VoixTenues(*m), (std::vector<int64_t>{0})); // 67 took voice 0, held by the pedal
    Pedale(*m, 0);
    EXPECT_TRUE(VoixTenues(*m).empty());
    EXPECT_EQ(Cellule(*m, kOffClavier, 0, kCelluleGate), 1);

    // Every note off (note -1): every gate released.
    NoteOn(*m, 60);
    NoteOn(*m, 62);
    NoteOff(*m, -1);
    EXPECT_TRUE(VoixTenues(*m).empty());
}

TEST(ModZalkGates, GateOperationWritesRetriggerAndAnyGateCells) {
    auto m = Moteur();
    NbrVoix(*m, 4);
    // Voice 0's record is the first of the output's 32.
    BufferAudio* records = m->GetAdrOutput(CModZalk::kLocalTriggExtern1, 0);
    m->TriggOnOff(records, 1, 2);
    EXPECT_EQ(records[2].Trigg[kCelluleGate], 1);
    EXPECT_EQ(records[2].Trigg[kCelluleRetrigg], 0);
    EXPECT_EQ(records[0].Trigg[kCelluleGateGlobale], 1);
    EXPECT_EQ(records[0].Trigg[kCelluleRetriggGlobal], 0);
    m->TriggOnOff(records, 1, 2); // again while on: retrigger pulse
    EXPECT_EQ(records[2].Trigg[kCelluleRetrigg], 1);
    EXPECT_EQ(records[0].Trigg[kCelluleRetriggGlobal], 1);
    m->TriggOnOff(records, 1, 3);
    m->TriggOnOff(records, 0, 2);
    EXPECT_EQ(records[2].Trigg[kCelluleGate], 0);
    EXPECT_EQ(records[2].Trigg[kCelluleRetrigg], 0);
    EXPECT_EQ(records[0].Trigg[kCelluleGateGlobale], 1); // voice 3 still on
    m->TriggOnOff(records, 0, 3);
    EXPECT_EQ(records[0].Trigg[kCelluleGateGlobale], 0);
    EXPECT_EQ(records[0].Trigg[kCelluleRetriggGlobal], 0);
    // Voices outside 0..31 do nothing.
    m->TriggOnOff(records, 1, 32);
    m->TriggOnOff(records, 1, -1);
    EXPECT_EQ(records[0].Trigg[kCelluleGateGlobale], 0);
    EXPECT_EQ(m->GetToucheEnfoncee(-1), 0);
    EXPECT_EQ(m->GetToucheEnfoncee(32), 0);

    // Commands 103 and 104 gate the external outputs of voice 0.
    Commande(*m, kCmdTriggExtern1, [](ParamModZalk& p) { p.Etat = 1; });
    EXPECT_EQ(records[0].Trigg[kCelluleGate], 1);
    Commande(*m, kCmdTriggExtern1, [](ParamModZalk& p) { p.Etat = 0; });
    EXPECT_EQ(records[0].Trigg[kCelluleGate], 0);
}

// ---- Voice count and play mode ----

TEST(ModZalkVoix, VoiceCountIsHeldWithinOneTo32AndWaitsInMonoForUnisonOrPoly) {
    auto m = Moteur();
    const struct {
        int64_t Demande, Attendu;
    } cas[] = {{40, 32}, {8, 8}, {0, 1}, {-3, 1}};
    for (const auto& c : cas) {
        NbrVoix(*m, c.Demande);
        EXPECT_EQ(A::NbrVoix(*m), c.Attendu) << c.Demande;
        EXPECT_EQ(A::LimiteRelease(*m), c.Attendu - 1);
    }
    NbrVoix(*m, 6);
    ModeJeu(*m, CModZalk::kModeMono);
    EXPECT_EQ(A::NbrVoix(*m), 1);
    NbrVoix(*m, 12); // stored only
    EXPECT_EQ(A::NbrVoix(*m), 1);
    ModeJeu(*m, CModZalk::kModeUnisson);
    EXPECT_EQ(A::NbrVoix(*m), 12);
    EXPECT_EQ(A::Unisson(*m), 1);
}

TEST(ModZalkVoix, AnUnknownPlayModeChangesNoSwitchButReleasesEveryGate) {
    auto m = Moteur();
    NbrVoix(*m, 4);
    NoteOn(*m, 60);
    NoteOn(*m, 62);
    ModeJeu(*m, 3);
    EXPECT_EQ(A::Poly(*m), 1);
    EXPECT_EQ(A::NbrVoix(*m), 4);
    EXPECT_TRUE(VoixTenues(*m).empty());
    EXPECT_EQ(A::Note(*m, 0), CModZalk::kPasDeNote);
    EXPECT_EQ(Cellule(*m, kOffClavier, 0, kCelluleGate), 1);
}

// ---- Mono and unison ----

// A mono engine whose amplifier 1 is patched, so that a held key makes the next note legato.
struct Mono {
    std::unique_ptr<CModZalk> M = Moteur();
    BufferAudio Entree;
    explicit Mono(int64_t mode = CModZalk::kModeMono, int64_t voix = 1) {
        NbrVoix(*M, voix);
        ModeJeu(*M, mode);
        A::BrancheVca(*M, 0, &Entree);
    }
};

TEST(ModZalkMono, ALegatoNoteChangesThePitchAndTheReleasedNoteComesBackWithoutAGate) {
    Mono mono;
    CModZalk& m = *mono.M;
    NoteOn(m, 60);
    NoteOn(m, 64); // legato, no retrigger (RetriggClavier is 1 after Init)
    EXPECT_EQ(A::Note(m, 0), 64);
    EXPECT_EQ(A::NbrNotesPile(m), 1);
    EXPECT_EQ(Cellule(m, kClavier, 0, kCelluleRetrigg), 0);
    NoteOff(m, 64);
    EXPECT_EQ(A::Note(m, 0), 60);
    EXPECT_EQ(m.GetToucheEnfoncee(0), 1);
    EXPECT_EQ(A::NbrNotesPile(m), 0);
    NoteOff(m, 60);
    EXPECT_EQ(m.GetToucheEnfoncee(0), 0);
    EXPECT_EQ(A::Note(m, 0), CModZalk::kPasDeNote);

    // With keyboard retrigger the legato note sends the retrigger pulse.
    Commande(m, kCmdGlide, [](ParamModZalk& p) { p.RetriggClavier = 0; });
    NoteOn(m, 60);
    NoteOn(m, 62);
    EXPECT_EQ(Cellule(m, kClavier, 0, kCelluleRetrigg), 1);
}

TEST(ModZalkMono, AReleasedHeldNoteLeavesTheStack) {
    Mono mono;
    CModZalk& m = *mono.M;
    for (int64_t n : {60, 62, 64}) {
        NoteOn(m, n);
    }
    NoteOff(m, 62);
    EXPECT_EQ(A::NbrNotesPile(m), 1);
    NoteOff(m, 64);
    EXPECT_EQ(A::Note(m, 0), 60);
}

TEST(ModZalkMono, TheStackKeepsThirtyNotesAndAFullStackKeepsTheNewest) {
    Mono mono;
    CModZalk& m = *mono.M;
    // 31 notes held in turn: 30 pushes.
    for (int64_t n = 40; n < 71; ++n) {
        NoteOn(m, n);
    }
    EXPECT_EQ(A::NbrNotesPile(m), 30);
    // One more: the stack is full, its top takes the newest held note (70).
    NoteOn(m, 71);
    EXPECT_EQ(A::NbrNotesPile(m), 30);
    NoteOff(m, 71);
    EXPECT_EQ(A::Note(m, 0), 70);
    NoteOff(m, 70);
    EXPECT_EQ(A::Note(m, 0), 68); // 69 made room for 70
    for (int64_t n = 68; n >= 40; --n) {
        NoteOff(m, n);
    }
    EXPECT_EQ(m.GetToucheEnfoncee(0), 0);
    EXPECT_EQ(A::NbrNotesPile(m), 0);
}

TEST(ModZalkMono, ThePedalHoldsTheLastKeyAndANoteOffWithoutGateResetsEverything) {
    Mono mono;
    CModZalk& m = *mono.M;
    Pedale(m, 1);
    NoteOn(m, 60);
    NoteOff(m, 60);
    EXPECT_EQ(m.GetToucheEnfoncee(0), 1);
    EXPECT_EQ(A::Note(m, 0), 60);
    Pedale(m, 0);
    EXPECT_EQ(m.GetToucheEnfoncee(0), 0);

    NoteOn(m, 60);
    NoteOn(m, 62);
    NoteOff(m, -1);
    EXPECT_EQ(m.GetToucheEnfoncee(0), 0);
    EXPECT_EQ(A::NbrNotesPile(m), 0);
    EXPECT_EQ(A::Note(m, 0), CModZalk::kPasDeNote);
}

TEST(ModZalkUnisson, EveryVoiceInUseFollowsTheMonoVoice) {
    Mono mono(CModZalk::kModeUnisson, 4);
    CModZalk& m = *mono.M;
    std::vector<BufferAudio*> velocite;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        velocite.push_back(m.GetAdrOutput(CModZalk::kLocalVelocite, v));
    }
    NoteOn(m, 60, 127);
    EXPECT_EQ(VoixTenues(m), (std::vector<int64_t>{0, 1, 2, 3}));
    NoteOn(m, 64, 1); // legato: every voice takes the pitch and the gain
    for (int64_t v = 0; v < 4; ++v) {
        EXPECT_EQ(A::Note(m, v), 64) << v;
        EXPECT_FLOAT_EQ(velocite[static_cast<size_t>(v)]->Echantillons[0], 2.0f / 127.0f) << v;
    }
    EXPECT_EQ(A::Note(m, 4), CModZalk::kPasDeNote);
    NoteOff(m, 64); // back to 60 everywhere, with 60's gain
    for (int64_t v = 0; v < 4; ++v) {
        EXPECT_EQ(A::Note(m, v), 60) << v;
        EXPECT_FLOAT_EQ(velocite[static_cast<size_t>(v)]->Echantillons[0], 1.0f) << v;
    }
    NoteOff(m, 60);
    EXPECT_TRUE(VoixTenues(m).empty());
}

// The mono and unison modes run every voice's oscillators, sounding or not. A voice that falls
// silent there goes back to the frequency it had before its first note (the oscillator's lowest,
// 0.0107 Hz), instead of going on at the pitch of its last note.
TEST(ModZalkUnisson, AVoiceThatFallsSilentRestsItsOscillatorsAtTheirLowestFrequency) {
    for (const auto& [mode, voix] :
         {std::pair{CModZalk::kModeMono, int64_t{1}}, std::pair{CModZalk::kModeUnisson, int64_t{4}}}) {
        SCOPED_TRACE(mode == CModZalk::kModeMono ? "mono" : "unison");
        auto m = Moteur();
        NbrVoix(*m, voix);
        ModeJeu(*m, mode);
        Instrument(*m); // oscillator 1's sine into amplifier 1, a release of 50 ms
        std::vector<const BufferAudio*> sinus;
        for (int64_t v = 0; v < voix; ++v) {
            sinus.push_back(m->RechercheAdresseSortie(kSortieOsc1Sinus, v));
        }
        // The sign changes of each voice's sine over 100 blocks (0.1 s).
        const auto croisements = [&] {
            std::vector<int> n(sinus.size(), 0);
            std::vector<float> avant(sinus.size(), 0.0f);
            for (int64_t b = 0; b < 100; ++b) {
                Rend(*m, 1);
                for (size_t v = 0; v < sinus.size(); ++v) {
                    for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                        const float x = sinus[v]->Echantillons[i];
                        n[v] += (x < 0.0f) != (avant[v] < 0.0f) ? 1 : 0;
                        avant[v] = x;
                    }
                }
            }
            return n;
        };
        NoteOn(*m, 69);
        for (int n : croisements()) {
            EXPECT_NEAR(n, 88, 2) << "440 Hz while the note sounds";
        }
        NoteOff(*m, 69);
        Rend(*m, 1000); // the release (50 ms) is over after 460 ms
        for (int64_t v = 0; v < voix; ++v) {
            ASSERT_EQ(A::EtatVoix(*m, v), kEtatVoixSilence) << v;
        }
        for (int n : croisements()) {
            EXPECT_LE(n, 1) << "at most one sign change at the lowest frequency";
        }
        for (int64_t v = 0; v < voix; ++v) {
            m->LibereAdresseSortie(kSortieOsc1Sinus, v);
        }
    }
}

// ---- Voice spread ----

TEST(ModZalkVoix, SpreadKeepsVoicesNearUnityAndCentredAndGrowsWithItsAmount) {
    auto m = Moteur();
    // After Init (pan weights 0.5 +- (0.1 x + 0.01) x), and after command 121 with 0 (+- 0.01 x).
    for (float ecartPan : {0.11f, 0.01f}) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            EXPECT_NEAR(A::FacteurEcart(*m, v), 1.0f, 1e-4f + 2.4e-7f) << v; // 1e-4 and float rounding
            EXPECT_NEAR(A::PoidsBus1(*m, v), 0.5f, ecartPan) << v;
            EXPECT_FLOAT_EQ(A::PoidsBus1(*m, v) + A::PoidsBus2(*m, v), 1.0f) << v;
        }
        Commande(*m, kCmdEcart, [](ParamModZalk& p) { p.Tune = 0.0f; });
    }
    Commande(*m, kCmdEcart, [](ParamModZalk& p) { p.Tune = 1.0f; });
    // Voice 31 rises by 31/32 x 0.22 of its frequency; the pan weights stay within 0.5 +- 0.11.
    EXPECT_NEAR(A::FacteurEcart(*m, 31), 1.0f + 31.0f / 32.0f * 0.22f, 2e-4f);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EXPECT_LE(std::fabs(A::PoidsBus1(*m, v) - 0.5f), 0.11f) << v;
    }
}

} // namespace

// ---- Voice stealing, with envelopes that run ----

namespace {

// One step of a scenario: a note on or off, or blocks rendered.
struct Pas {
    enum Type { On, Off, Blocs, LimiteRelease } Quoi;
    int64_t Valeur;
};

TEST(ModZalkPoly, ANewNoteTakesAFreeVoiceThenTheSameNoteThenTheLongestReleaseThenTheOldest) {
    const struct {
        const char* Nom;
        int64_t Voix; // voices in use
        std::vector<Pas> Etapes;
        int64_t Note;     // the new note
        int64_t Attendue; // the voice it takes
    } cas[] = {
        {"free voice first, the lowest",
         4,
         {{Pas::On, 60}, {Pas::On, 62}, {Pas::On, 64}, {Pas::Blocs, 2}, {Pas::Off, 62}, {Pas::Blocs, 2}},
         67,
         3},
        {"a released voice that finished is free again",
         2,
         {{Pas::On, 60}, {Pas::On, 62}, {Pas::Blocs, 2}, {Pas::Off, 60}, {Pas::Blocs, 1100}},
         67,
         0},
        {"no free voice: the same note releasing, though not the longest",
         4,
         {{Pas::On, 60},
          {Pas::On, 62},
          {Pas::On, 64},
          {Pas::On, 65},
          {Pas::Blocs, 2},
          {Pas::Off, 62},
          {Pas::Blocs, 5},
          {Pas::Off, 64},
          {Pas::Blocs, 2}},
         64,
         2},
        {"no free voice: the longest in release",
         4,
         {{Pas::On, 60},
          {Pas::On, 62},
          {Pas::On, 64},
          {Pas::On, 65},
          {Pas::Blocs, 2},
          {Pas::Off, 64},
          {Pas::Blocs, 5},
          {Pas::Off, 62},
          {Pas::Blocs, 2}},
         67,
         2},
        {"every voice gated: the oldest",
         3,
         {{Pas::On, 60},
          {Pas::Blocs, 2},
          {Pas::On, 62},
          {Pas::Blocs, 2},
          {Pas::On, 64},
          {Pas::Blocs, 2},
          {Pas::Off, 60},
          {Pas::Blocs, 1100},
          {Pas::On, 65},
          {Pas::Blocs, 2}},
         67,
         1},
        {"every voice gated in the same block: the lowest",
         3,
         {{Pas::On, 60}, {Pas::On, 62}, {Pas::On, 64}, {Pas::Blocs, 3}},
         67,
         0},
        {"two releasing with equal counters: the lowest",
         3,
         {{Pas::On, 60},
          {Pas::On, 62},
          {Pas::On, 64},
          {Pas::Blocs, 2},
          {Pas::Off, 62},
          {Pas::Off, 64},
          {Pas::Blocs, 2}},
         67,
         1},
        {"more releasing than the limit: the longest in release, though a voice is free",
         4,
         {{Pas::On, 60},
          {Pas::On, 62},
          {Pas::On, 64},
          {Pas::Blocs, 2},
          {Pas::Off, 62},
          {Pas::Blocs, 3},
          {Pas::Off, 60},
          {Pas::Blocs, 2},
          {Pas::LimiteRelease, 1}},
         67,
         1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        auto m = Moteur();
        Instrument(*m, 1, kSortieOsc1Sinus, 100.0f); // releases last about a second
        NbrVoix(*m, c.Voix);
        for (const Pas& p : c.Etapes) {
            switch (p.Quoi) {
            case Pas::On:
                NoteOn(*m, p.Valeur);
                break;
            case Pas::Off:
                NoteOff(*m, p.Valeur);
                break;
            case Pas::Blocs:
                Rend(*m, p.Valeur);
                break;
            case Pas::LimiteRelease:
                Commande(*m, 39, [&](ParamModZalk& r) { r.NbrNotesRelease = p.Valeur; });
                break;
            }
        }
        const auto avant = VoixTenues(*m);
        NoteOn(*m, c.Note);
        EXPECT_EQ(A::Note(*m, c.Attendue), c.Note);
        EXPECT_EQ(m->GetToucheEnfoncee(c.Attendue), 1);
        if (std::find(avant.begin(), avant.end(), c.Attendue) == avant.end()) {
            EXPECT_EQ(VoixTenues(*m).size(), avant.size() + 1);
        }
    }
}

TEST(ModZalkPoly, PressureReachesTheSoundingVoicesOfItsNote) {
    auto m = Moteur();
    Instrument(*m);
    NbrVoix(*m, 4);
    std::vector<const BufferAudio*> pression;
    for (int64_t v = 0; v < 4; ++v) {
        pression.push_back(m->RechercheAdresseSortie(85, v));
    }
    NoteOn(*m, 60);
    NoteOn(*m, 64);
    Rend(*m, 2);
    Commande(*m, 41, [](ParamModZalk& p) {
        p.Note = 64;
        p.AfterTouch = 0.8f;
    });
    // One smoothing step per block with the 3 ms coefficient: a time constant of 132 blocks.
    Rend(*m, 1200);
    EXPECT_NEAR(pression[1]->Echantillons[43], 0.8f, 1e-3f);
    EXPECT_EQ(pression[0]->Echantillons[43], 0.0f);
    Commande(*m, 41, [](ParamModZalk& p) {
        p.Note = -1;
        p.AfterTouch = 0.5f;
    });
    Rend(*m, 1200);
    EXPECT_NEAR(pression[0]->Echantillons[0], 0.5f, 1e-3f);
    EXPECT_NEAR(pression[1]->Echantillons[0], 0.5f, 1e-3f);
    EXPECT_EQ(pression[2]->Echantillons[0], 0.0f); // silent voice
}

} // namespace
