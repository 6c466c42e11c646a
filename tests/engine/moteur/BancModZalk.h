// Test bench of the engine assembly: an engine set up as the plug-in does it, command helpers,
// and read access to the engine's private state where no public operation shows it.
#pragma once

#include "PatchsModZalk.h"
#include "engine/CModZalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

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
    static int64_t EtatEnveloppe(const CModZalk& m, int64_t k, int64_t v) { return m.Adsr[k].SortieEtat(v); }
    static int64_t Remplissage(const CModZalk& m) { return m.RemplissageEntree; }
    static int64_t Lecture(const CModZalk& m) { return m.LectureEntree; }
    static float DryDelai(const CModZalk& m) { return m.DryDelai; }
    static float Largeur(const CModZalk& m, int64_t i) { return m.ReglagesOsc[i].Largeur; }
    static float FacteurGrossier(const CModZalk& m, int64_t i) { return m.ReglagesOsc[i].FacteurGrossier; }
    static float FacteurAccord(const CModZalk& m, int64_t i) { return m.ReglagesOsc[i].FacteurAccord; }
    static int64_t ModeLfo(const CModZalk& m, int64_t i) { return m.ReglagesOsc[i].ModeLfo; }
    static const float* AmountsFiltre(const CModZalk& m) { return m.ParamFiltre.Amount; }
    static const CSuperMixe& SuperMixe(const CModZalk& m) { return m.SuperMixe; }
    static const CSequenceur& Sequenceur(const CModZalk& m) { return m.Sequenceur; }
    static const CAdsr& Adsr(const CModZalk& m, int64_t k) { return m.Adsr[k]; }
    // The on flag of the module that owns output id `sortie` (1 for the engine's and the mixer's
    // outputs, which have none).
    static int64_t ProprietaireActif(const CModZalk& m, int64_t sortie);
    // Switches amplifier k on as a patched audio input does (its outputs are referenced by the
    // engine from Init): the mono legato test reads whether an amplifier holds the voice.
    static void BrancheVca(CModZalk& m, int64_t k, BufferAudio* entree) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            m.Vca[k].SetAdrBufferInput(CVca::kLocalAudio, entree, v);
        }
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
    patchs::Envoie(m, code, remplit);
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

// ---- Patches ----

// Output and input ids used by the tests.
inline constexpr int64_t kSortieOsc1Scie = 0;
inline constexpr int64_t kSortieOsc1Sinus = 2;
inline constexpr int64_t kSortieEnvVca1 = 49;
inline constexpr int64_t kSortieEnvVca2 = 50;
inline constexpr int64_t kSortieMixe1 = 57;
inline constexpr int64_t kSortieTriggClavier = 77;
inline constexpr int64_t kSortieBlanc0 = 88;
inline constexpr int64_t kSortieTriggExtern1 = 121;
inline constexpr int64_t kSortieExterneLeft = 136;
inline constexpr int64_t kEntreeFm1Osc1 = 0;
inline constexpr int64_t kEntreeMixe1 = 100;
inline constexpr int64_t kEntreeVca1 = 132;
inline constexpr int64_t kEntreeVca2 = 133;
inline constexpr int64_t kEntreeTriggEnvVca1 = 136;
inline constexpr int64_t kEntreeTriggEnvVca2 = 137;

// Envelope `code` (2, 3: amplifier envelopes; 4..9: ENV1..ENV6), times in ms.
inline void RegleEnveloppe(CModZalk& m, int64_t code, float attaque, float decay, float sustain,
                           float release) {
    Commande(m, code, [&](ParamModZalk& p) {
        p.TempsAttaque = attaque;
        p.TempsSlop = 1.0f;
        p.TempsDecay = decay;
        p.TempsRelease = release;
        p.NiveauSlop = 1.0f;
        p.NiveauSustain = sustain;
    });
}

// Oscillator `index` (0..8) at footage 8' without transpose, following keyboard follower 1.
inline void RegleOscillateur(CModZalk& m, int64_t index, float tune = 1.0f, int64_t range = 3) {
    Commande(m, 16, [&](ParamModZalk& p) {
        p.Index = index;
        p.Range = range;
        p.Transpose = 0.5f;
        p.Accord = 0.5f;
        p.Tune = tune;
        p.Width = 0.5f;
        p.SuiviClavier = 1;
        p.ChoixKeyb = 1;
    });
}

using patchs::SuiviChromatique;

// Amplifier k (1, 2) at `db` without clipping.
inline void RegleVca(CModZalk& m, int64_t k, float db = 0.0f) {
    Commande(m, 65 + k, [&](ParamModZalk& p) {
        p.Volume = db;
        p.Clip = 0;
    });
}

// Pan gains: bus 1 left and right, bus 2 left and right.
inline void Pan(CModZalk& m, float g1, float d1, float g2, float d2) {
    Commande(m, 60, [&](ParamModZalk& p) {
        p.GainGauche = g1;
        p.GainDroite = g2;
    });
    Commande(m, 61, [&](ParamModZalk& p) {
        p.GainGauche = d1;
        p.GainDroite = d2;
    });
}

// A playable instrument on bus k: oscillator 1's `sortie` into amplifier k, the keyboard gate
// into amplifier k's envelope.
inline void Instrument(CModZalk& m, int64_t k = 1, int64_t sortie = kSortieOsc1Sinus, float release = 50.0f) {
    Commande(m, 128, [](ParamModZalk& p) { p.Tune = 0.0f; }); // no drift: exact pitches
    SuiviChromatique(m);
    RegleOscillateur(m, 0);
    RegleEnveloppe(m, 1 + k, 1.0f, 10.0f, 1.0f, release);
    RegleVca(m, k);
    m.ValideConnection(sortie, kEntreeVca1 + k - 1);
    m.ValideConnection(kSortieTriggClavier, kEntreeTriggEnvVca1 + k - 1);
}

// `blocs` blocks rendered by Synthese: left and right.
struct Rendu {
    std::vector<float> G, D;
};
inline Rendu Rend(CModZalk& m, int64_t blocs) {
    Rendu r;
    r.G.resize(static_cast<size_t>(blocs * kNbrEchSynthese));
    r.D.resize(r.G.size());
    for (int64_t b = 0; b < blocs; ++b) {
        m.Synthese(r.G.data() + b * kNbrEchSynthese, r.D.data() + b * kNbrEchSynthese);
    }
    return r;
}

} // namespace moteur

// The on flag of an output's owner, by the output id ranges of the routing.
inline int64_t AccesTestModZalk::ProprietaireActif(const CModZalk& m, int64_t o) {
    if (o < 45) {
        return m.Oscillateurs[o / 5].OnOff();
    }
    if (o < 49) {
        return m.Filtres[o - 45].OnOff();
    }
    if (o < 57) {
        return m.Adsr[o - 49].OnOff();
    }
    if (o < 73) {
        return 1; // mixer
    }
    if (o < 86) {
        return 1; // engine
    }
    if (o < 88) {
        return m.DualTriggDelai.OnOff();
    }
    if (o < 94) {
        return m.Noise.OnOff();
    }
    if (o < 104) {
        return m.Lfo[(o - 94) / 5].OnOff();
    }
    if (o < 117) {
        return m.Sequenceur.OnOff();
    }
    if (o < 123) {
        return 1; // engine
    }
    if (o < 125) {
        return m.Lfo[o - 123].OnOff();
    }
    if (o < 134) {
        return m.Oscillateurs[o - 125].OnOff();
    }
    if (o < 138) {
        return 1; // engine
    }
    if (o < 150) {
        return m.Suiveurs[(o - 138) / 3].OnOff();
    }
    if (o < 152) {
        return m.Samples[o - 150].OnOff();
    }
    if (o == 152) {
        return m.RingMod.OnOff();
    }
    if (o == 153) {
        return m.Formant.OnOff();
    }
    if (o < 157) {
        return m.Bodshift.OnOff();
    }
    return 1; // engine
}
