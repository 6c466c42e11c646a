// CVca: DC removal corner, AM range and smoothing, level glide, envelope gating, voice status,
// switching, soft clip wiring and allocation failure.
#include "../TauxEssai.h"
#include "engine/CVca.h"
#include "engine/ReglagesEssai.h"

#include "../NiveauxEssai.h"
#include "Banc.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using essai::N;
using essai::kTaux;

// One amplifier as the engine wires it: Init at 44100 Hz, optional rate change, all 32 outputs
// referenced, audio and envelope inputs bound for every voice (envelope 1.0, flagged constant),
// the first `voix` voices sounding, level 0 dB.
struct Ampli {
    ParamVca Param;
    CVca Vca;
    banc::Source Audio;
    banc::Source Enveloppe{kSignalEchantillons, 1};
    banc::Source Am;
    float FreqEch;
    BufferAudio* Sorties[kNbrVoix] = {};

    explicit Ampli(float freqEch = 44100.0f, int64_t voix = 2) : FreqEch(freqEch) {
        Param.NbrPolyphonie = voix;
        Param.TailleBloc = N;
        Param.TailleHistorique = kNbrEchGarde;
        EXPECT_EQ(Vca.Init(Param, CVca::kCodeNbrPolyphonie, 44100), 0);
        if (freqEch != 44100.0f) {
            Vca.ChgtFreq(freqEch);
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Sorties[v] = Vca.GetAdrOutput(0, v);
            Vca.SetAdrBufferInput(CVca::kLocalAudio, &Audio.Sortie[v], v);
            Vca.SetAdrModulation(CVca::kLocalEnveloppe, &Enveloppe.Sortie[v], v);
            Enveloppe.Remplit(v, 1.0f);
        }
        for (int64_t v = 0; v < voix; ++v) {
            Statut(v, kEtatVoixSonne);
        }
        Commande(CVca::kCodeVolume, [](ParamVca& p) { p.Volume = 0.0f; });
    }
    template <class F> void Commande(int64_t code, F regle) {
        regle(Param);
        Vca.Parametrage(Param, code);
    }
    void Statut(int64_t v, int64_t etat) {
        Param.Voie = v;
        Param.EtatVoie = etat;
        Vca.Parametrage(Param, CVca::kCodeEtatVoie);
    }
    // Alternating +-c: no DC to speak of, and never near 0, so ratios of outputs are exact gains.
    void Alterne(int64_t v, float c) {
        for (int64_t i = 0; i < N; ++i) {
            Audio.Sortie[v].Echantillons[i] = (i % 2 == 0) ? c : -c;
        }
    }
    void Blocs(int64_t n) {
        for (int64_t b = 0; b < n; ++b) {
            Vca.GestionVca();
        }
    }
    // Blocks for the level's 10 ms glide (and the DC estimate) to settle completely.
    int64_t BlocsStables() const { return static_cast<int64_t>(FreqEch / 44.1f); }
    const float* S(int64_t v) const { return Sorties[v]->Echantillons; }
};

// ---- DC removal ----

// A unit step leaves y[n] = a^n: the decay over 100 blocks gives the pole, hence the corner
// fc = -ln(a) fs / 2 pi = 16 ln 10 / 2 pi = 5.864 Hz at every rate; a sine at fc passes at
// |H| = a |1 - e^-jw| / |1 - a e^-jw| (about -3 dB).
TEST(CVca, DcRemovalCornerIsFivePointNineHzAtEveryRate) {
    const double fc = 16.0 * std::log(10.0) / (2.0 * std::numbers::pi);
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Ampli a(fs, 1);
        a.Blocs(a.BlocsStables()); // level to 1 on silence
        a.Audio.Remplit(0, 1.0f);
        a.Blocs(1);
        const float debut = a.S(0)[0];
        a.Blocs(100);
        const double pole = std::pow(a.S(0)[0] / debut, 1.0 / (100.0 * N));
        EXPECT_NEAR(-std::log(pole) * fs / (2.0 * std::numbers::pi) / fc, 1.0, 2e-3);

        // The sine at fc, after 2 s of settling, against its input amplitude.
        const std::vector<float> x = fluxtest::sine(fc, fs, static_cast<size_t>(4.0 * fs));
        std::vector<float> y;
        for (size_t i = 0; i + N <= x.size(); i += N) {
            std::copy(x.begin() + static_cast<long>(i), x.begin() + static_cast<long>(i + N),
                      a.Audio.Sortie[0].Echantillons);
            a.Blocs(1);
            if (i >= x.size() / 2) {
                y.insert(y.end(), a.S(0), a.S(0) + N);
            }
        }
        const double w = 2.0 * std::numbers::pi * fc / fs;
        const double al = std::pow(10.0, -16.0 / fs);
        const double h = al * std::abs(1.0 - std::polar(1.0, -w)) / std::abs(1.0 - al * std::polar(1.0, -w));
        EXPECT_NEAR(fluxtest::peak(y) / h, 1.0, 2e-3);
        EXPECT_NEAR(h, std::sqrt(0.5), 2e-3);
    }
}

TEST(CVca, DcOnlyInputDecaysToSilence) {
    Ampli a(44100.0f, 1);
    a.Audio.Remplit(0, 0.5f);
    a.Blocs(10000); // 10 s: 590 time constants
    // The float estimate stops where its step falls below half a float step: 1.8e-5 of 0.5 remain.
    EXPECT_LT(std::fabs(a.S(0)[N - 1]), 1e-4f);
}

// ---- AM ----

// Voice 0 has the AM input, voice 1 none: their outputs' ratio is the AM gain g.
struct AmpliAm : Ampli {
    AmpliAm(float fs, float amount, int64_t constante) : Ampli(fs, 2) {
        Am.Sortie[0].Constante = constante;
        Vca.SetAdrModulation(CVca::kLocalAm, &Am.Sortie[0], 0);
        Commande(CVca::kCodeAmount, [amount](ParamVca& p) { p.Amount = amount; });
        Alterne(0, 0.25f);
        Alterne(1, 0.25f);
    }
    float Gain(int64_t i) { return S(0)[i] / S(1)[i]; }
};

TEST(CVca, AmGainIsTenToTwiceAmountTimesSignal) {
    for (float amount : {1.0f, 0.5f}) {
        for (float s : {1.0f, -1.0f, 0.5f, 0.0f}) {
            AmpliAm a(44100.0f, amount, 1);
            a.Am.Remplit(0, s);
            a.Blocs(60);
            EXPECT_NEAR(a.Gain(N - 1) / std::pow(10.0, 2.0 * amount * s), 1.0, 1e-4) << amount << " " << s;
        }
    }
}

TEST(CVca, AmGainGlidesPerBlockForConstantSourcesAndPerSampleOtherwise) {
    for (float fs : kTaux) {
        for (int64_t constante : {1, 0}) {
            SCOPED_TRACE(testing::Message() << fs << " Hz, constant " << constante);
            AmpliAm a(fs, 1.0f, constante);
            a.Am.Remplit(0, 0.5f); // 10
            a.Blocs(a.BlocsStables());
            a.Am.Remplit(0, -0.5f); // 0.1
            a.Blocs(1);
            const double t1 = 10.0, t2 = 0.1;
            if (constante) {
                const double k = 1.0 - std::exp(-N / (0.001 * fs)); // 0.631 at 44.1 kHz
                for (int64_t i = 0; i < N; ++i) {
                    EXPECT_NEAR(a.Gain(i) / (t1 + (t2 - t1) * k), 1.0, 1e-4);
                }
            } else {
                const double k = 1.0 - std::exp(-1.0 / (0.001 * fs));
                for (int64_t i : {0, 10, 43}) {
                    EXPECT_NEAR(a.Gain(i) / (t2 + (t1 - t2) * std::pow(1.0 - k, i + 1)), 1.0, 1e-4) << i;
                }
            }
        }
    }
}

// ---- Level ----

TEST(CVca, LevelGlidesOncePerBlockWithTenMs) {
    for (float fs : kTaux) {
        SCOPED_TRACE(fs);
        Ampli a(fs, 1);
        a.Alterne(0, 0.5f);
        a.Blocs(1);
        const double k = 1.0 - std::exp(-N / (0.01 * fs)); // 0.0950 at 44.1 kHz
        EXPECT_NEAR(a.S(0)[1] / 0.5f / -k, 1.0, 2e-3);     // from 0 toward 0 dB (DC still settling)
        a.Blocs(a.BlocsStables());
        const std::vector<float> ref(a.S(0), a.S(0) + N);
        a.Commande(CVca::kCodeVolume, [](ParamVca& p) { p.Volume = -20.0f; });
        for (int64_t b = 1; b <= 5; ++b) {
            a.Blocs(1);
            const double attendu = 0.1 + 0.9 * std::pow(1.0 - k, b);
            for (int64_t i = 0; i < N; i += 11) {
                EXPECT_NEAR(a.S(0)[i] / ref[static_cast<size_t>(i)] / attendu, 1.0, 1e-4) << b;
            }
        }
        a.Blocs(a.BlocsStables());
        EXPECT_NEAR(a.S(0)[0] / ref[0], 0.1, 1e-5);
    }
}

// ---- Envelope, voice status, switching ----

TEST(CVca, VoiceWithoutEnvelopeIsSilent) {
    AmpliAm a(44100.0f, 1.0f, 1);
    a.Am.Remplit(0, 1.0f);
    a.Vca.LibereAdrModulation(CVca::kLocalEnveloppe, 0);
    a.Blocs(20);
    EXPECT_TRUE(std::all_of(a.S(0), a.S(0) + N, [](float x) { return x == 0.0f; }));
    EXPECT_NE(a.S(1)[0], 0.0f);
}

TEST(CVca, SilentVoiceKeepsItsBlockAndStartsCleanUnlessAllVoicesAreProcessed) {
    Ampli a(44100.0f, 1);
    a.Audio.Remplit(0, 1.0f);
    a.Blocs(a.BlocsStables() + 2000); // DC estimate near the input
    ASSERT_LT(std::fabs(a.S(0)[0]), 1e-3f);
    const std::vector<float> dernier(a.S(0) - kNbrEchGarde, a.S(0) + N);
    a.Statut(0, kEtatVoixSilence);
    a.Blocs(3);
    EXPECT_EQ(std::vector<float>(a.S(0) - kNbrEchGarde, a.S(0) + N), dernier);
    // Sounding again: the DC estimate restarts from 0, so the step passes again.
    a.Statut(0, kEtatVoixSonne);
    a.Blocs(1);
    EXPECT_NEAR(a.S(0)[0], std::pow(10.0, -16.0 / 44100.0), 1e-6);

    // Mono and unison: every voice below the count is rendered whatever its status.
    a.Statut(0, kEtatVoixSilence);
    a.Commande(CVca::kCodeToutesVoies, [](ParamVca&) {});
    a.Blocs(1);
    EXPECT_NE(a.S(0)[0], dernier[kNbrEchGarde]);
    const float rendu = a.S(0)[N - 1];
    a.Commande(CVca::kCodeVoiesSonnantes, [](ParamVca&) {});
    a.Blocs(1);
    EXPECT_EQ(a.S(0)[N - 1], rendu);
}

TEST(CVca, OnFlagFollowsInputCountWhileOutputsAreReferenced) {
    ParamVca p;
    CVca v;
    ASSERT_EQ(v.Init(p, 0, 44100), 0);
    BufferAudio entree;
    v.SetAdrBufferInput(CVca::kLocalAudio, &entree, 0);
    EXPECT_EQ(v.OnOff(), 0); // no output referenced
    v.LibereAdrInput(CVca::kLocalAudio, 0);
    v.GetAdrOutput(0, 0);
    EXPECT_EQ(v.OnOff(), 0); // no input counted
    v.SetAdrBufferInput(CVca::kLocalAudio, &entree, 0);
    EXPECT_EQ(v.OnOff(), 1);
    v.LibereAdrInput(CVca::kLocalAudio, 0);
    EXPECT_EQ(v.OnOff(), 0);
    v.LibereAdrInput(CVca::kLocalAudio, 0); // count -1
    v.SetAdrBufferInput(CVca::kLocalAudio, &entree, 0);
    EXPECT_EQ(v.OnOff(), 1); // set whenever outputs are referenced, count back at 0
    v.LibereAdrInput(CVca::kLocalAudio, 0);
    EXPECT_EQ(v.OnOff(), 0);
    v.SetAdrBufferInput(CVca::kLocalAudio, &entree, 0);
    v.SetAdrBufferInput(CVca::kLocalAudio, &entree, 0);
    v.LibereAdrOutput(0, 0);
    EXPECT_EQ(v.OnOff(), 0);
}

TEST(CVca, SwitchedOffAmplifierClearsItsOutputsOnce) {
    Ampli a(44100.0f, 2);
    a.Alterne(0, 0.5f);
    a.Alterne(1, 0.5f);
    a.Blocs(5);
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        a.Vca.LibereAdrInput(CVca::kLocalAudio, v);
    }
    EXPECT_EQ(a.Vca.OnOff(), 0);
    a.Blocs(1);
    for (int64_t v = 0; v < 2; ++v) {
        EXPECT_TRUE(std::all_of(a.S(v) - kNbrEchGarde, a.S(v) + N, [](float x) { return x == 0.0f; }));
    }
}

// ---- Soft clip ----

TEST(CVca, ClipPassesEachVoiceThroughItsWaveshaperChannelClearedWhenSilent) {
    Ampli brut(44100.0f, 2), clip(44100.0f, 2);
    clip.Commande(CVca::kCodeClip, [](ParamVca& p) { p.Clip = 1; });
    CWaveShape reference;
    ASSERT_EQ(reference.Init(44100), 0);
    const std::vector<float> x = fluxtest::sine(220.0, 44100.0, 200 * N, 3.0);
    float picBrut = 0.0f, picClip = 0.0f;
    for (int64_t b = 0; b < 200; ++b) {
        // Voice 1 falls silent for block 100: its shaper state is cleared, as the reference's.
        const int64_t etat = b == 100 ? kEtatVoixSilence : kEtatVoixSonne;
        for (Ampli* a : {&brut, &clip}) {
            a->Statut(1, etat);
            for (int64_t v = 0; v < 2; ++v) {
                std::copy_n(x.begin() + b * N, N, a->Audio.Sortie[v].Echantillons);
            }
            a->Blocs(1);
        }
        if (b == 100) {
            reference.ReInit(1);
        }
        for (int64_t v = 0; v < 2; ++v) {
            if (v == 1 && b == 100) {
                continue;
            }
            std::vector<float> attendu(brut.S(v), brut.S(v) + N);
            reference.Traitement(attendu.data(), N, v);
            ASSERT_EQ(std::vector<float>(clip.S(v), clip.S(v) + N), attendu) << b;
            picBrut = std::max(picBrut, *std::max_element(brut.S(v), brut.S(v) + N));
            picClip = std::max(picClip, *std::max_element(clip.S(v), clip.S(v) + N));
        }
    }
    EXPECT_GT(picBrut, 2.9f);
    EXPECT_LT(picClip, 1.65f); // atan's +-1.4711, filtered
}

// ---- Voices side by side ----

// The voices rendered side by side in vector lanes give, to the bit, what they give one at a time
// (ReglagesEssai::VcaVoieParVoie), with each instruction set: 1 to 32 voices, some without audio
// input, without envelope, with per-sample or constant AM, some silenced for a while, with and
// without clip, every voice or the sounding ones only, while the level glides.
class CVcaParNiveau : public niveaux::ParNiveau {};

TEST_P(CVcaParNiveau, VoicesSideBySideGiveWhatTheyGiveOneAtATime) {
    struct Cas {
        int64_t Voix;
        int64_t Clip;
        bool ToutesVoies;
    };
    const Cas cas[] = {{1, 0, false},  {2, 1, false},  {3, 0, false},  {4, 0, true},   {5, 1, false},
                       {7, 0, false},  {8, 0, false},  {9, 1, false},  {12, 0, false}, {16, 0, true},
                       {17, 0, false}, {23, 1, false}, {32, 0, false}, {32, 1, true}};
    struct Banc {
        Ampli A;
        banc::Source AmConstant{kSignalEchantillons, 1};
        explicit Banc(const Cas& c) : A(44100.0f, c.Voix) {
            A.Commande(CVca::kCodeClip, [&](ParamVca& p) { p.Clip = c.Clip; });
            A.Commande(CVca::kCodeAmount, [](ParamVca& p) { p.Amount = 0.3f; });
            if (c.ToutesVoies) {
                A.Commande(CVca::kCodeToutesVoies, [](ParamVca&) {});
            }
            for (int64_t v = 0; v < c.Voix; ++v) {
                if (v % 5 == 3) {
                    A.Vca.LibereAdrInput(CVca::kLocalAudio, v);
                }
                if (v % 7 == 2) {
                    A.Vca.LibereAdrModulation(CVca::kLocalEnveloppe, v);
                }
                if (v % 3 == 1) {
                    A.Vca.SetAdrModulation(CVca::kLocalAm, &A.Am.Sortie[v], v);
                }
                if (v % 3 == 2) {
                    A.Vca.SetAdrModulation(CVca::kLocalAm, &AmConstant.Sortie[v], v);
                }
            }
        }
        // Block b: the same signals for both benches.
        void Bloc(const Cas& c, int64_t b) {
            if (b == 5) {
                A.Commande(CVca::kCodeVolume, [](ParamVca& p) { p.Volume = -7.0f; });
            }
            for (int64_t v = 0; v < c.Voix; ++v) {
                if (b == 10 || b == 20) {
                    A.Statut(v, v % 4 == 0 && b == 10 ? kEtatVoixSilence : kEtatVoixSonne);
                }
                for (int64_t i = 0; i < N; ++i) {
                    const auto n = static_cast<float>(b * N + i);
                    const auto w = static_cast<float>(v + 1);
                    A.Audio.Sortie[v].Echantillons[i] =
                        0.3f + std::sin(0.01f * w * n) + 0.1f * std::cos(0.37f * n);
                    A.Enveloppe.Sortie[v].Echantillons[i] = 0.5f + 0.4f * std::sin(0.003f * n + w);
                    A.Am.Sortie[v].Echantillons[i] = std::sin(0.02f * n * w);
                    AmConstant.Sortie[v].Echantillons[i] = 0.1f * static_cast<float>(b % 7) - 0.3f;
                }
            }
        }
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message()
                     << c.Voix << " voices, clip " << c.Clip << ", every voice " << c.ToutesVoies);
        Banc seules(c), cote(c);
        bool entendu = false;
        for (int64_t b = 0; b < 40; ++b) {
            seules.Bloc(c, b);
            cote.Bloc(c, b);
            {
                GardeEssai garde;
                sEssai.VcaVoieParVoie = true;
                seules.A.Blocs(1);
            }
            cote.A.Blocs(1);
            for (int64_t v = 0; v < c.Voix; ++v) {
                ASSERT_EQ(std::memcmp(seules.A.S(v), cote.A.S(v), N * sizeof(float)), 0)
                    << "block " << b << ", voice " << v;
                entendu = entendu || seules.A.S(v)[N - 1] != 0.0f;
            }
        }
        EXPECT_TRUE(entendu);
    }
}

NIVEAUX_INSTANCIE(CVcaParNiveau);

// ---- Allocation failure ----

TEST(CVca, InitAnswersOneWhenAnyAllocationFailsTheWaveshapersIncluded) {
    ParamVca p;
    p.NbrPolyphonie = 4;
    p.TailleBloc = N;
    p.TailleHistorique = kNbrEchGarde;
    // Output buffers 0..31, then the modulation buffer (32); then the waveshaper's rings (33)
    // and its memory of the last blocks (34).
    for (const int64_t rang : {0, 20, 32, 33, 34}) {
        SCOPED_TRACE(rang);
        CVca v;
        {
            GardeEssai garde;
            sEssai.RefuseAllocation = banc::Refuse;
            banc::Refus = rang;
            EXPECT_EQ(v.Init(p, CVca::kCodeNbrPolyphonie, 44100), 1);
        }
        banc::Refus = -1;
        EXPECT_EQ(v.GetAdrOutput(0, 0)->Echantillons, nullptr);
        BufferAudio entree;
        v.SetAdrBufferInput(CVca::kLocalAudio, &entree, 0);
        v.GestionVca(); // renders nothing, does not fault
        EXPECT_EQ(v.Init(p, CVca::kCodeNbrPolyphonie, 44100), 0);
    }
}

} // namespace
