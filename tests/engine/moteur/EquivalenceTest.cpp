// The faster forms of the waveshaper, the ladder low-pass, the ring modulator and the oscillators
// give the same samples, to the bit, as their plain forms: the waveshaper against a
// sample-by-sample model of its formula, the ladder voices run together against the same voices
// run one by one, the ring modulator's blocks against its sample-by-sample path, the oscillators'
// free run between edges against their full step at every sample, the amplifier's voices two by
// two against one at a time, and the whole engine with each, with every instruction set this
// processor runs.
#include "../NiveauxEssai.h"
#include "../filtrage/TablesFiltrage.h"
#include "PatchsModZalk.h"
#include "engine/CFiltrage.h"
#include "engine/COscillateur.h"
#include "engine/CRingMod.h"
#include "engine/CVca.h"
#include "engine/CWaveShape.h"
#include "engine/ReglagesEssai.h"
#include "engine/TableMidi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The waveshaper's formula one sample at a time, with the shaping curve of the shaper under test:
//   u0[n] = 2 sum_k x[n-32+k] h[63-2k],  u1[n] = 2 sum_k x[n-32+k] h[64-2k]  (k = 0..31)
//   y[2n] = S(u0[n]), y[2n+1] = S(u1[n]),  out[n] = sum_k y[2n-64+k] h[65-k]  (k = 0..65)
// every sum in double precision in this order, with zeros before the first sample.
struct ModeleWaveShape {
    std::vector<float> X = std::vector<float>(32, 0.0f);
    std::vector<float> Y = std::vector<float>(64, 0.0f);

    void Traite(const CWaveShape& w, float* x, int64_t nbr) {
        const double* h = sTableMidi.NoyauDemiBande2;
        for (int64_t n = 0; n < nbr; ++n) {
            const size_t base = X.size() - 32;
            double s0 = 0.0, s1 = 0.0;
            for (size_t k = 0; k < 32; ++k) {
                s0 += static_cast<double>(X[base + k]) * h[63 - 2 * k];
                s1 += static_cast<double>(X[base + k]) * h[64 - 2 * k];
            }
            X.push_back(x[n]);
            Y.push_back(w.Forme(2.0f * static_cast<float>(s0)));
            Y.push_back(w.Forme(2.0f * static_cast<float>(s1)));
            const size_t d = Y.size() - 66;
            double s = 0.0;
            for (size_t k = 0; k < 66; ++k) {
                s += static_cast<double>(Y[d + k]) * h[65 - k];
            }
            x[n] = static_cast<float>(s);
        }
    }
};

void VerifieWaveShape() {
    CWaveShape w;
    ASSERT_EQ(w.Init(44100), 0);
    ModeleWaveShape modeles[3];
    // Calls of every length around the shaper's internal pass of 64 samples, on three channels,
    // with signals from quiet to far beyond the curve's table (and a NaN).
    uint32_t alea = 12345;
    const auto bruit = [&alea] {
        alea = alea * 1664525u + 1013904223u;
        return static_cast<float>(alea >> 8) / static_cast<float>(1u << 24) - 0.5f;
    };
    int64_t t = 0;
    for (int64_t longueur : {1, 7, 44, 63, 64, 65, 100, 128, 130, 44, 3}) {
        for (int64_t canal = 0; canal < 3; ++canal) {
            std::vector<float> x(static_cast<size_t>(longueur));
            for (float& e : x) {
                const float niveau = (t % 1000 < 300) ? 0.01f : (t % 1000 < 700 ? 3.0f : 40.0f);
                e = niveau * (std::sin(0.01f * static_cast<float>(t)) + bruit());
                ++t;
            }
            if (longueur == 7 && canal == 1) {
                x[3] = std::nanf("");
            }
            std::vector<float> attendu = x;
            modeles[canal].Traite(w, attendu.data(), longueur);
            w.Traitement(x.data(), longueur, canal);
            for (size_t i = 0; i < x.size(); ++i) {
                if (std::isnan(attendu[i])) {
                    ASSERT_TRUE(std::isnan(x[i])) << longueur << " " << canal << " " << i;
                } else {
                    ASSERT_EQ(x[i], attendu[i]) << longueur << " " << canal << " " << i;
                }
            }
        }
    }
    // A slow ramp across the whole curve, beyond both ends of its table, then infinities.
    for (int64_t longueur : {44, 17, 64, 44, 5, 44}) {
        for (int64_t canal = 0; canal < 3; ++canal) {
            std::vector<float> x(static_cast<size_t>(longueur));
            for (float& e : x) {
                e = -12.0f + 24.0f * static_cast<float>(t % 400) / 400.0f + 0.01f * bruit();
                ++t;
            }
            if (longueur == 5) {
                x[1] = std::numeric_limits<float>::infinity();
                x[3] = -std::numeric_limits<float>::infinity() * static_cast<float>(canal % 2 == 0 ? 1 : -1);
            }
            std::vector<float> attendu = x;
            modeles[canal].Traite(w, attendu.data(), longueur);
            w.Traitement(x.data(), longueur, canal);
            for (size_t i = 0; i < x.size(); ++i) {
                ASSERT_EQ(x[i], attendu[i]) << "ramp " << longueur << " " << canal << " " << i;
            }
        }
    }
    // Steady inputs whose interpolated values settle in the table's last cell (curve input
    // 9.9994, between 9.99878 and 10), for the even and then the odd values at twice the rate.
    const double* h = sTableMidi.NoyauDemiBande2;
    for (int64_t phase = 0; phase < 2; ++phase) {
        double gain = 0.0;
        for (int64_t k = 0; k < 32; ++k) {
            gain += 2.0 * h[63 + phase - 2 * k];
        }
        std::vector<float> x(100, static_cast<float>(9.9994 / gain)), attendu = x;
        modeles[0].Traite(w, attendu.data(), 100);
        w.Traitement(x.data(), 100, 0);
        EXPECT_EQ(x, attendu) << phase;
    }
    // ReInit forgets the channel's past, as a fresh model does.
    w.ReInit(2);
    modeles[2] = ModeleWaveShape{};
    std::vector<float> x(50, 0.7f), attendu = x;
    modeles[2].Traite(w, attendu.data(), 50);
    w.Traitement(x.data(), 50, 2);
    EXPECT_EQ(x, attendu);
}

class EquivalenceParNiveau : public niveaux::ParNiveau {};

// With each instruction set of the block routine (baseline, AVX2, AVX-512).
TEST_P(EquivalenceParNiveau, WaveshaperBlocksGiveTheFormulaSampleBySample) {
    VerifieWaveShape();
}

// A ladder low-pass filter over `voix` sounding voices; `groupes` false runs each voice on its own.
std::vector<float> RenduEchelle(bool groupes, int64_t voix) {
    GardeEssai garde;
    sEssai.FiltrageVoieParVoie = !groupes;
    TablesFonctions tables;
    EXPECT_EQ(tables.Construire(), 0);
    ParamFiltrage p;
    p.NbrPolyphonie = voix;
    p.TailleBloc = kNbrEchSynthese;
    p.TailleHistorique = kNbrEchGarde;
    filtrage::DonneTables(p, tables);
    CFiltrage f;
    EXPECT_EQ(f.Init(p, 2, 44100), 0);
    f.ChgtFreq(48000.0f);
    SortieModule entree, fm;
    AlloueBuffers(entree, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons);
    AlloueBuffers(fm, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons);
    std::vector<BufferAudio*> sorties;
    for (int64_t v = 0; v < voix; ++v) {
        f.SetAdrBufferInput(&entree[v], v);
        sorties.push_back(f.GetAdrOutput(v));
    }
    p.Amount[0] = 0.3f;
    f.Parametrage(p, kFiltrageAmounts);
    std::vector<float> y;
    for (int64_t bloc = 0; bloc < 300; ++bloc) {
        // FM: none, then constant blocks on the odd voices, then per-sample FM on voice 2.
        if (bloc == 100) {
            for (int64_t v = 1; v < voix; v += 2) {
                f.SetAdrBufferModulation(kFiltrageLocalFm1, &fm[v], v);
            }
        }
        for (int64_t v = 0; v < voix; ++v) {
            fm[v].Constante = v == 2 && bloc >= 200 ? 0 : 1;
            for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                const auto t = static_cast<float>(bloc * kNbrEchSynthese + i);
                // Voice 5 goes silent half way, down into the values the denormal guard flushes.
                entree[v].Echantillons[i] =
                    v == 5 && bloc > 150 ? 0.0f : 0.4f * std::sin(0.002f * static_cast<float>(v + 1) * t);
                fm[v].Echantillons[i] = fm[v].Constante != 0
                                            ? 0.05f * std::sin(0.01f * static_cast<float>(bloc))
                                            : 0.05f * std::sin(0.05f * t);
            }
            p.Voie = v;
            p.TypeFiltre = kFiltreZalkPasseBas;
            // Cutoffs up to 19 kHz (above 10 kHz the loop gain is reduced); voice 3 changes its
            // cutoff every 50 blocks: its smoothed cutoff glides.
            p.Frequence = 200.0f + 600.0f * static_cast<float>(v) +
                          (v == 3 ? 400.0f * static_cast<float>(bloc / 50) : 0.0f);
            p.Resonance = 0.3f * static_cast<float>(v % 7) + (v == 4 ? 3.9f : 0.0f);
            p.ValeurBrute = 0.5f;
            p.Gain = 0.0f;
            f.Parametrage(p, kFiltrageReglageVoie);
            p.EtatVoie = kEtatVoixSonne;
            f.Parametrage(p, kFiltrageEtatVoie);
        }
        f.Filtrage();
        for (BufferAudio* s : sorties) {
            y.insert(y.end(), s->Echantillons, s->Echantillons + kNbrEchSynthese);
        }
    }
    f.Fin();
    LibereBuffers(entree, kNbrVoix);
    LibereBuffers(fm, kNbrVoix);
    return y;
}

// With each instruction set of the grouped routine.
TEST_P(EquivalenceParNiveau, LadderVoicesRunTogetherGiveWhatTheyGiveOneByOne) {
    for (int64_t voix : {1, 3, 8, 13, 32}) {
        const std::vector<float> ensemble = RenduEchelle(true, voix);
        const std::vector<float> seules = RenduEchelle(false, voix);
        ASSERT_EQ(ensemble.size(), seules.size());
        size_t differents = 0;
        for (size_t i = 0; i < ensemble.size(); ++i) {
            differents += ensemble[i] != seules[i] ? 1 : 0; // NaN never appears here
        }
        EXPECT_EQ(differents, 0u) << voix << " voices";
    }
}

TEST(Equivalence, TheWholeEngineSoundsTheSameWithLadderVoicesTogetherOrAlone) {
    const auto rendu = [](bool groupes) {
        GardeEssai garde;
        sEssai.FiltrageVoieParVoie = !groupes;
        auto m = patchs::Complet(44100.0f);
        std::vector<float> y(44 * 150), d(44);
        for (int64_t b = 0; b < 150; ++b) {
            m->Synthese(y.data() + 44 * b, d.data());
        }
        return y;
    };
    EXPECT_EQ(rendu(true), rendu(false));
}

// The full patch at each instruction set above the base against the base.
class EquivalenceAuDessusDeLaBase : public niveaux::ParNiveau {};

TEST_P(EquivalenceAuDessusDeLaBase, TheWholeEngineSoundsAsWithTheBaseInstructionSet) {
    const auto rendu = [] {
        auto m = patchs::Complet(44100.0f);
        std::vector<float> y(44 * 150), d(44);
        for (int64_t b = 0; b < 150; ++b) {
            m->Synthese(y.data() + 44 * b, d.data());
        }
        return y;
    };
    const std::vector<float> niveau = rendu();
    jeu::NiveauImpose base(jeu::Niveau::Base);
    EXPECT_EQ(niveau, rendu());
}

NIVEAUX_INSTANCIE_AU_DESSUS_DE_LA_BASE(EquivalenceAuDessusDeLaBase);

// The ring modulator's high-quality path taken a block at a time gives what it gives sample by
// sample, with its carrier (the full patch) and with a multiplier input, with each instruction set.
TEST_P(EquivalenceParNiveau, TheRingModulatorsBlocksGiveItsSampleBySamplePath) {
    const auto rendu = [](bool echantillonParEchantillon, bool multiplicateur) {
        GardeEssai garde;
        sEssai.RingModEchantillonParEchantillon = echantillonParEchantillon;
        auto m = patchs::Complet(44100.0f);
        if (multiplicateur) {
            m->ValideConnection(46, 184); // filter 2 into the multiplier input
        }
        std::vector<float> y(44 * 150), d(44);
        for (int64_t b = 0; b < 150; ++b) {
            m->Synthese(y.data() + 44 * b, d.data());
        }
        return y;
    };
    // The blocks, without and with the multiplier, each rendered once for both checks.
    const std::vector<float> blocs[2] = {rendu(false, false), rendu(false, true)};
    EXPECT_NE(blocs[1], blocs[0]); // the multiplier is heard
    for (bool multiplicateur : {false, true}) {
        EXPECT_EQ(blocs[multiplicateur ? 1 : 0], rendu(true, multiplicateur)) << multiplicateur;
    }
}

// The oscillators' free run between edges gives what the full step gives at every sample: the
// typical patch with every waveform but the sync position heard (the sine from the slot of each
// edge on), with constant and per-sample FM and a moving pulse width, in each step-table band.
TEST(Equivalence, TheOscillatorsFreeRunGivesWhatTheirFullStepGives) {
    const auto rendu = [](bool pleinPas, float freqEch) {
        GardeEssai garde;
        sEssai.OscillateurPasParPas = pleinPas;
        auto m = patchs::Typique(freqEch);
        CModZalk& e = *m;
        for (int64_t c = 3; c < 8; ++c) {
            patchs::Canal(e, c, -12.0f, false, true);
        }
        patchs::Cables(e, {
                              {1, 103},  // oscillator 1's square
                              {2, 104},  // its sine
                              {3, 105},  // its triangle
                              {7, 106},  // oscillator 2's sine
                              {13, 107}, // oscillator 3's triangle
                              {94, 8},   // LFO 1 into oscillator 2's FM1 (constant blocks)
                              {88, 16},  // white noise into oscillator 3's FM1 (every sample)
                              {99, 13},  // LFO 2 into oscillator 2's PWM1
                          });
        std::vector<float> y(44 * 400), d(44);
        for (int64_t b = 0; b < 400; ++b) {
            m->Synthese(y.data() + 44 * b, d.data());
        }
        return y;
    };
    for (float freqEch : {44100.0f, 48000.0f, 96000.0f}) {
        const std::vector<float> plein = rendu(true, freqEch);
        EXPECT_EQ(rendu(false, freqEch), plein) << freqEch;
    }
}

// The amplifier's voices run side by side give what they give one at a time: an odd number of
// voices, with clip, some of them released half way.
TEST(Equivalence, TheAmplifiersVoicesSideBySideGiveWhatTheyGiveOneAtATime) {
    const auto rendu = [](bool voieParVoie) {
        GardeEssai garde;
        sEssai.VcaVoieParVoie = voieParVoie;
        auto m = patchs::Moteur(44100.0f);
        CModZalk& e = *m;
        patchs::Commun(e, 7);
        patchs::Oscillateur(e, 0, 1.0f);
        patchs::Canal(e, 0, -6.0f, false, false);
        patchs::Envoie(e, 66, [](ParamModZalk& p) { p.Clip = 1; });
        patchs::Cables(e, {{0, 100}, {57, 132}, {77, 136}});
        patchs::Joue(e, 7);
        std::vector<float> y(44 * 300), d(44);
        for (int64_t b = 0; b < 300; ++b) {
            if (b == 150) {
                for (int64_t v = 0; v < 7; v += 3) {
                    patchs::Envoie(e, 1, [&](ParamModZalk& p) {
                        p.Etat = 4;
                        p.Note = 36 + v * 2;
                    });
                }
            }
            m->Synthese(y.data() + 44 * b, d.data());
        }
        return y;
    };
    const std::vector<float> seules = rendu(true);
    EXPECT_NE(seules, std::vector<float>(seules.size(), 0.0f));
    EXPECT_EQ(rendu(false), seules);
}

// ---- A shaper taking another's result (TraitementComme) ----

// A follower shaper that takes a model's last block whenever it would repeat it gives, block after
// block, what a plain shaper fed the same gives: with the same input as the model (copied), with
// another input, after a ReInit of the follower alone (its state no longer the model's), after a
// ReInit of both (the same again), on another channel, and for a block longer than the model keeps.
TEST(Equivalence, AShaperTakingAnothersResultGivesWhatItWouldCompute) {
    CWaveShape modele, suiveur, seul;
    ASSERT_EQ(modele.Init(44100, true), 0);
    ASSERT_EQ(suiveur.Init(44100), 0);
    ASSERT_EQ(seul.Init(44100), 0);
    struct Cas {
        int64_t Canal;
        int64_t Nbr;
        bool MemeEntree;
        int64_t ReInit; // 0 none, 1 the follower, 2 both
    };
    const Cas cas[] = {{3, 44, true, 0}, {3, 44, true, 0}, {3, 44, false, 0}, {3, 44, true, 1},
                       {3, 44, true, 0}, {3, 44, true, 2}, {3, 44, true, 0},  {3, 44, true, 0},
                       {5, 44, true, 0}, {3, 30, true, 0}, {3, 100, true, 0}, {3, 44, true, 0}};
    float phase = 0.0f;
    for (size_t b = 0; b < std::size(cas); ++b) {
        const Cas& c = cas[b];
        SCOPED_TRACE(b);
        if (c.ReInit >= 1) {
            suiveur.ReInit(c.Canal);
            seul.ReInit(c.Canal);
        }
        if (c.ReInit == 2) {
            modele.ReInit(c.Canal);
        }
        std::vector<float> x(static_cast<size_t>(c.Nbr));
        for (float& v : x) {
            phase += 0.037f;
            if (phase > 1.0f) {
                phase -= 2.0f;
            }
            v = 3.0f * phase;
        }
        std::vector<float> y = x;
        if (!c.MemeEntree) {
            y[7] = 0.5f;
        }
        std::vector<float> attendu = y;
        modele.Traitement(x.data(), c.Nbr, c.Canal);
        suiveur.TraitementComme(modele, y.data(), c.Nbr, c.Canal);
        seul.Traitement(attendu.data(), c.Nbr, c.Canal);
        ASSERT_EQ(y, attendu);
    }
}

NIVEAUX_INSTANCIE(EquivalenceParNiveau);

} // namespace
