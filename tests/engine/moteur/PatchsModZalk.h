// Two patches for measuring the engine (and checking that its sound does not change):
//   Complet: 32 voices held, 9 oscillators summed through the mixer with clip, 3 filters (2
//            ladders), ring modulator in high quality, frequency shifter, formant filter, noise,
//            both LFOs, the 6 auxiliary envelopes, both amplifiers with clip, both buses with
//            every filter-bank band, chorus and delay.
//   Typique: 8 voices (or as many as asked), 3 oscillators, 1 ladder filter, amplifier 1, chorus
//            and delay.
// No test framework here: the benchmark uses it too.
#pragma once

#include "engine/CModZalk.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace patchs {

template <class Remplit> void Envoie(CModZalk& m, int64_t code, Remplit remplit) {
    ParamModZalk p;
    remplit(p);
    m.Parametrage(p, code);
}

// Init, then the host's rate, as the plug-in does.
inline std::unique_ptr<CModZalk> Moteur(float freqEch) {
    auto m = std::make_unique<CModZalk>();
    ParamModZalk p;
    p.NbrCanaux = 2;
    m->Init(p);
    p.FreqEch = freqEch;
    m->Parametrage(p, 26);
    return m;
}

inline void Oscillateur(CModZalk& m, int64_t k, float tune) {
    Envoie(m, 16, [&](ParamModZalk& p) {
        p.Index = k;
        p.Range = 3;
        p.Transpose = 0.5f;
        p.Accord = 0.5f;
        p.Tune = tune;
        p.Width = 0.3f;
        p.SuiviClavier = 1;
        p.ChoixKeyb = 1;
    });
}

inline void Enveloppe(CModZalk& m, int64_t code) {
    Envoie(m, code, [](ParamModZalk& p) {
        p.TempsAttaque = 5.0f;
        p.TempsSlop = 5.0f;
        p.TempsDecay = 200.0f;
        p.TempsRelease = 300.0f;
        p.NiveauSlop = 0.9f;
        p.NiveauSustain = 0.7f;
    });
}

inline void Filtre(CModZalk& m, int64_t f, int64_t type, float frequence) {
    Envoie(m, 17 + f, [&](ParamModZalk& p) {
        p.TypeFiltre = type;
        p.Frequence = frequence;
        p.Resonance = 4.0f;
        p.ValeurBrute = 0.4f;
        p.ChoixKeyb = 1;
    });
}

// Mixer channel c (0..15) at `db`, with clip; linked to the channel before it when `lie`.
inline void Canal(CModZalk& m, int64_t c, float db, bool clip, bool lie) {
    Envoie(m, 21, [&](ParamModZalk& p) {
        p.Canal = c;
        p.Niveau = db;
        p.Clip = clip ? 1 : 0;
    });
    Envoie(m, 23, [&](ParamModZalk& p) {
        p.Canal = c;
        p.Clip = lie ? 1 : 0;
    });
}

inline void Bus(CModZalk& m, int64_t b, bool bandes) {
    if (bandes) {
        for (int64_t bande = 0; bande < 14; ++bande) {
            Envoie(m, 64 + b, [&](ParamModZalk& p) {
                p.Index = bande;
                p.GainBande = bande % 2 == 0 ? 3.0f : -3.0f;
                p.QualBande = 0.6f;
                p.RoutageVca = 1;
            });
        }
    }
    Envoie(m, b == 0 ? 73 : 80, [](ParamModZalk& p) {
        p.TempsDelai[0] = 250.0f;
        p.TempsDelai[1] = 375.0f;
        p.NiveauDelai[0] = p.NiveauDelai[1] = -8.0f;
        p.CrossDelai[0] = p.CrossDelai[1] = -14.0f;
        p.Wet = -8.0f;
        p.Dry = 0.0f;
        p.RoutageVca = 1;
    });
    Envoie(m, 81 + b, [](ParamModZalk& p) {
        p.Type = 2;
        p.Profondeur = 0.3f;
        p.Sweep = 7.0f;
        p.RateEffet = 0.6f;
        p.RateStereo = 0.2f;
        p.ProfStereo = 0.4f;
        p.Wet = -4.0f;
    });
    Envoie(m, 134 + b, [](ParamModZalk& p) {
        p.RoutageVca = 1;
        p.Dry = 0.0f;
    });
}

// Keyboard follower k at one semitone per note around note 60 (note 69 gives 440 Hz from the
// keyboard base of 261.62 Hz).
inline void SuiviChromatique(CModZalk& m, int64_t k = 1) {
    Envoie(m, 26 + k, [](ParamModZalk& p) {
        p.PenteSuivi = 1.0f;
        p.PivotSuivi = 60;
        p.SeuilSuivi = 0;
        p.PortamentoSuivi = 1;
        p.PitchBendSuivi = 1;
        p.SeuilInfTrig = 64;
        p.SeuilSupTrig = 64;
    });
}

inline void Commun(CModZalk& m, int64_t voix) {
    Envoie(m, 101, [&](ParamModZalk& p) { p.NbrPolyphonie = voix; });
    SuiviChromatique(m);
    Enveloppe(m, 2);
    Enveloppe(m, 3);
    Envoie(m, 133, [](ParamModZalk& p) { p.Etat = 1; }); // chorus
    Envoie(m, 60, [](ParamModZalk& p) {
        p.GainGauche = 0.8f;
        p.GainDroite = 0.3f;
    });
    Envoie(m, 61, [](ParamModZalk& p) {
        p.GainGauche = 0.5f;
        p.GainDroite = 0.7f;
    });
}

inline void Cables(CModZalk& m, std::initializer_list<std::pair<int64_t, int64_t>> cables) {
    for (const auto& [o, i] : cables) {
        m.ValideConnection(o, i);
    }
}

inline void Joue(CModZalk& m, int64_t voix) {
    for (int64_t v = 0; v < voix; ++v) {
        Envoie(m, 1, [&](ParamModZalk& p) {
            p.Etat = 3;
            p.Note = 36 + v * 2;
            p.Velocite = 100;
        });
    }
}

inline std::unique_ptr<CModZalk> Complet(float freqEch) {
    auto m = Moteur(freqEch);
    CModZalk& e = *m;
    Commun(e, 32);
    for (int64_t k = 0; k < CModZalk::kNbrOscillateurs; ++k) {
        Oscillateur(e, k, 1.0f + 0.002f * static_cast<float>(k));
        Canal(e, k, -12.0f, true, k > 0);   // the nine summed into channel 1's output
        e.ValideConnection(5 * k, 100 + k); // saw
        e.ValideConnection(94, 8 * k);      // LFO 1 into FM1
    }
    Filtre(e, 0, 12, 900.0f);  // ladder low-pass
    Filtre(e, 1, 14, 1500.0f); // ladder band-pass
    Filtre(e, 2, 6, 3000.0f);  // biquad low-pass
    for (int64_t code = 4; code <= 9; ++code) {
        Enveloppe(e, code);
    }
    Envoie(e, 83, [](ParamModZalk& p) {
        p.Rate = 3.0f;
        p.WidthLfo = 0.5f;
    });
    Envoie(e, 84, [](ParamModZalk& p) {
        p.Rate = 0.7f;
        p.WidthLfo = 0.3f;
    });
    Envoie(e, 42, [](ParamModZalk& p) {
        p.Amount[0] = 0.3f;
        p.Amount[1] = 0.1f;
    });
    Envoie(e, 43, [](ParamModZalk& p) { p.Amount[0] = 0.2f; });
    Envoie(e, 46, [](ParamModZalk& p) { p.Amount[0] = 0.01f; });
    Envoie(e, 70, [](ParamModZalk& p) {
        p.FreqPasseBas = 3000.0f;
        p.FreqPasseHaut = 100.0f;
    });
    Envoie(e, 120, [](ParamModZalk& p) {
        p.Rate = 220.0f;
        p.Niveau = 0.5f;
        p.Etat = 1; // high quality
        p.Amount[1] = 0.5f;
    });
    Envoie(e, 130, [](ParamModZalk& p) {
        p.Rate = 30.0f;
        p.Niveau = 0.4f;
        p.Range = 2;
        p.Amount[0] = 0.5f;
    });
    Envoie(e, 137, [](ParamModZalk& p) {
        p.ValeurBrute = 0.3f;
        p.Amount[3] = 0.3f;
    });
    for (int64_t c = 12; c < 15; ++c) {
        Canal(e, c, -6.0f, false, c > 12);
    }
    for (int64_t k = 1; k <= 2; ++k) {
        Envoie(e, 65 + k, [](ParamModZalk& p) {
            p.Volume = -3.0f;
            p.Clip = 1;
        });
    }
    Bus(e, 0, true);
    Bus(e, 1, true);
    Cables(e, {
                  {57, 84},   // mixer 1 (the oscillators) into filters 1 and 2
                  {57, 89},   //
                  {88, 148},  // white noise into the noise low-pass
                  {92, 94},   // noise low-pass into filter 3
                  {45, 183},  // filter 1 into the ring modulator
                  {152, 201}, // ring modulator into the shifter
                  {154, 187}, // shifter A into the formant filter
                  {153, 112}, // formant, filters 2 and 3 summed in channel 13
                  {46, 113},  //
                  {47, 114},  //
                  {69, 132},  // channel 13 into both amplifiers
                  {69, 133},  //
                  {77, 136},  // keyboard gate into every envelope
                  {77, 137},  //
                  {77, 138},  //
                  {77, 139},  //
                  {77, 140},  //
                  {77, 141},  //
                  {77, 142},  //
                  {77, 143},  //
                  {51, 80},   // ENV1 into filter 1
                  {52, 85},   // ENV2 into filter 2
                  {53, 186},  // ENV3 into the ring modulator's depth
                  {54, 202},  // ENV4 into the shifter
                  {55, 188},  // ENV5 into the formant frequency
                  {56, 116},  // ENV6 into mixer channel 1's AM
                  {99, 81},   // LFO 2 into filter 1
              });
    Joue(e, 32);
    return m;
}

// The typical patch with `voix` voices held (Typique: eight).
inline std::unique_ptr<CModZalk> TypiqueVoix(float freqEch, int64_t voix) {
    auto m = Moteur(freqEch);
    CModZalk& e = *m;
    Commun(e, voix);
    for (int64_t k = 0; k < 3; ++k) {
        Oscillateur(e, k, 1.0f + 0.003f * static_cast<float>(k));
        Canal(e, k, -6.0f, false, k > 0);
        e.ValideConnection(5 * k, 100 + k);
    }
    Filtre(e, 0, 12, 1200.0f);
    Envoie(e, 66, [](ParamModZalk& p) { p.Volume = -3.0f; });
    Bus(e, 0, false);
    Cables(e, {{57, 84}, {45, 132}, {77, 136}});
    Joue(e, voix);
    return m;
}

inline std::unique_ptr<CModZalk> Typique(float freqEch) {
    return TypiqueVoix(freqEch, 8);
}

} // namespace patchs
