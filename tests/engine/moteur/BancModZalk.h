// Test bench of the engine assembly: an engine set up as the plug-in does it, command helpers,
// and read access to the engine's private state where no public operation shows it.
#pragma once

#include "engine/CModZalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Read access to the engine's internals (the engine names this struct its friend).
struct AccesTestModZalk {
    static int64_t NbrVoix(const CModZalk& m) { return m.NbrVoix; }
    static int64_t NbrVoixDemandees(const CModZalk& m) { return m.NbrVoixDemandees; }
    static int64_t LimiteRelease(const CModZalk& m) { return m.LimiteRelease; }
    static int64_t Poly(const CModZalk& m) { return m.Poly; }
    static int64_t Unisson(const CModZalk& m) { return m.Unisson; }
    static int64_t Note(const CModZalk& m, int64_t v) { return m.Note[v]; }
    static int64_t EtatVoix(const CModZalk& m, int64_t v) { return m.EtatVoix[v]; }
    static int64_t NbrNotesPile(const CModZalk& m) { return m.NbrNotesPileCourant; }
    static float FacteurEcart(const CModZalk& m, int64_t v) { return m.FacteurEcart[v]; }
    static float PoidsBus1(const CModZalk& m, int64_t v) { return m.PoidsBus1[v]; }
    static float PoidsBus2(const CModZalk& m, int64_t v) { return m.PoidsBus2[v]; }
    static float BendOsc(const CModZalk& m, int64_t i) { return m.ReglagesOsc[i].FacteurBend; }
    static float BendFiltre(const CModZalk& m, int64_t f) { return m.ReglagesFiltre[f].FacteurBend; }
    static float Position(const CModZalk& m, int64_t k, int64_t v) { return m.Suivis[k - 1].Position[v]; }
    static const float* TableVelocite(const CModZalk& m) { return m.TableVelocite; }
    static const float* TableTransposeQuartes(const CModZalk& m) { return m.TableTransposeQuartes; }
    static const float* TableTransposeDemiTons(const CModZalk& m) { return m.TableTransposeDemiTons; }
    static const float* TableBend(const CModZalk& m) { return m.TableBend; }
    // Switches amplifier k on as a patched audio input does (its outputs are referenced by the
    // engine from Init): the mono legato test reads whether an amplifier holds the voice.
    static void BrancheVca(CModZalk& m, int64_t k, BufferAudio* entree) {
        for (int64_t v = 0; v < kNbrVoix; ++v)
            m.Vca[k].SetAdrBufferInput(CVca::kLocalAudio, entree, v);
    }
};

namespace moteur {

// Engine commands used by the tests.
inline constexpr int64_t kCmdNote = 1;
inline constexpr int64_t kCmdModeJeu = 24;
inline constexpr int64_t kCmdFreqEch = 26;
inline constexpr int64_t kCmdSuivi1 = 27;
inline constexpr int64_t kCmdGlide = 31;
inline constexpr int64_t kCmdBenderRange = 34;
inline constexpr int64_t kCmdPitchBend = 36;
inline constexpr int64_t kCmdNbrVoix = 101;
inline constexpr int64_t kCmdTriggExtern1 = 103;
inline constexpr int64_t kCmdPedale = 112;
inline constexpr int64_t kCmdEcart = 121;

// An engine as the plug-in sets it up: Init with two channels, then command 26 with the rate.
// On the heap: the engine is large.
inline std::unique_ptr<CModZalk> Moteur(float freqEch = 44100.0f) {
    auto m = std::make_unique<CModZalk>();
    ParamModZalk p;
    p.NbrCanaux = 2;
    EXPECT_EQ(m->Init(p), 0);
    p.FreqEch = freqEch;
    m->Parametrage(p, kCmdFreqEch);
    return m;
}

// Sends command `code` with a record prepared by `remplit`.
template <class Remplit> void Commande(CModZalk& m, int64_t code, Remplit remplit) {
    ParamModZalk p;
    remplit(p);
    m.Parametrage(p, code);
}

inline void NoteOn(CModZalk& m, int64_t note, int64_t velocite = 100) {
    Commande(m, kCmdNote, [&](ParamModZalk& p) {
        p.Etat = 3;
        p.Note = note;
        p.Velocite = velocite;
    });
}

inline void NoteOff(CModZalk& m, int64_t note) {
    Commande(m, kCmdNote, [&](ParamModZalk& p) {
        p.Etat = 4;
        p.Note = note;
    });
}

inline void NbrVoix(CModZalk& m, int64_t n) {
    Commande(m, kCmdNbrVoix, [&](ParamModZalk& p) { p.NbrPolyphonie = n; });
}

inline void ModeJeu(CModZalk& m, int64_t mode) {
    Commande(m, kCmdModeJeu, [&](ParamModZalk& p) { p.Polyphonie = mode; });
}

inline void Pedale(CModZalk& m, int64_t etat) {
    Commande(m, kCmdPedale, [&](ParamModZalk& p) { p.Etat = etat; });
}

// Cell `cellule` of voice v's record of the engine output `local` (taken without a reference:
// the test reads what the engine wrote).
inline int64_t Cellule(CModZalk& m, int64_t local, int64_t v, int64_t cellule) {
    BufferAudio* b = m.GetAdrOutput(local, v);
    m.LibereAdrOutput(local, v);
    return b->Trigg[cellule];
}

} // namespace moteur
