// Block rendering of CModZalk: small patches measured against what they must give.
#include "BancModZalk.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace moteur;
using A = AccesTestModZalk;

constexpr double kFe = 44100.0;

std::vector<float> Fin(const std::vector<float>& x, size_t n) {
    return std::vector<float>(x.end() - static_cast<std::ptrdiff_t>(n), x.end());
}

TEST(ModZalkRendu, AnOscillatorThroughAnAmplifierPlaysTheNoteAtItsLevel) {
    const struct {
        int64_t Note;
        double Demitons; // from the keyboard base 261.62 Hz, follower 1 at a semitone per note from 60
    } cas[] = {{69, 9.0}, {57, -3.0}, {81, 21.0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Note);
        auto m = Moteur();
        Instrument(*m);
        NoteOn(*m, c.Note, 127);
        const Rendu r = Rend(*m, 1100);
        const std::vector<float> regime = Fin(r.G, 44100);
        const double attendue =
            261.62 * std::pow(2.0, c.Demitons / 12.0) * static_cast<double>(A::FacteurEcart(*m, 0));
        EXPECT_NEAR(fluxtest::zeroCrossingFrequency(regime, kFe), attendue, 0.01);
        // Sine of amplitude 1, envelope at 1, amplifier at 0 dB, voice 0's pan weight into bus 1.
        const double niveau = static_cast<double>(A::PoidsBus1(*m, 0)) / std::sqrt(2.0);
        EXPECT_NEAR(fluxtest::rms(regime) / niveau, 1.0, 0.005);
        EXPECT_EQ(Fin(r.D, 44100), regime); // pan 1, 1
        // Released: the voice falls silent and the outputs return to exact zeros.
        NoteOff(*m, c.Note);
        const Rendu apres = Rend(*m, 1000); // the release (50 ms) ends below 1e-4 after 460 ms
        EXPECT_EQ(A::EtatVoix(*m, 0), kEtatVoixSilence);
        EXPECT_EQ(Fin(apres.G, 44), std::vector<float>(44, 0.0f));
    }
}

TEST(ModZalkRendu, WithoutAPatchedAmplifierEveryBlockIsSilent) {
    auto m = Moteur();
    RegleOscillateur(*m, 0);
    m->ValideConnection(kSortieTriggClavier, kEntreeTriggEnvVca1);
    NoteOn(*m, 60);
    NoteOn(*m, 64);
    std::vector<float> g(44, 1.0f), d(44, 1.0f);
    for (int b = 0; b < 20; ++b) {
        m->Synthese(g.data(), d.data());
        ASSERT_EQ(g, std::vector<float>(44, 0.0f));
        ASSERT_EQ(d, std::vector<float>(44, 0.0f));
    }
    EXPECT_EQ(A::EtatVoix(*m, 0), kEtatVoixSilence);
}

TEST(ModZalkRendu, TheReferenceToneIsA440HzSineOfAQuarterOnEachRunningBus) {
    auto m = Moteur();
    RegleVca(*m, 1);
    m->ValideConnection(kSortieOsc1Scie, kEntreeVca1); // runs bus 1, no voice sounds
    Commande(*m, 105, [](ParamModZalk& p) { p.Etat = 1; });
    const Rendu r = Rend(*m, 1100);
    const std::vector<float> regime = Fin(r.G, 44100);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(regime, kFe), 440.0, 0.01);
    EXPECT_NEAR(fluxtest::peak(regime), 0.25, 0.001);
    EXPECT_NEAR(fluxtest::rms(regime), 0.25 / std::sqrt(2.0), 0.001);

    // A master volume of -infinity dB glides to exact zeros.
    Commande(*m, 136, [](ParamModZalk& p) {
        p.Tune = 1.0f;
        p.Niveau = -INFINITY;
    });
    const Rendu muet = Rend(*m, 200);
    EXPECT_EQ(Fin(muet.G, 4400), std::vector<float>(4400, 0.0f));
    EXPECT_EQ(Fin(muet.D, 4400), std::vector<float>(4400, 0.0f));
}

TEST(ModZalkRendu, Bus2AloneIsWrittenNotAddedAndPanGainsGlideOnlyWhenTheyMove) {
    auto m = Moteur();
    Instrument(*m, 2);
    Pan(*m, 1.0f, 1.0f, 1.0f, 0.5f);
    NoteOn(*m, 69);
    Rend(*m, 150); // the gains glide from 0 (10 ms) until within 1e-4
    // Bus 1 does not run: whatever the arrays held, they get bus 2 alone.
    std::vector<float> g(44, 7.0f), d(44, 7.0f);
    m->Synthese(g.data(), d.data());
    for (int i = 0; i < 44; ++i) {
        ASSERT_LT(std::fabs(g[static_cast<size_t>(i)]), 1.0f) << i;
        ASSERT_EQ(d[static_cast<size_t>(i)], 0.5f * g[static_cast<size_t>(i)]) << i;
    }
    // A change of 1e-5 applies at once; a change of 0.5 glides within the block (10 ms).
    Pan(*m, 1.0f, 1.0f, 1.0f, 0.50001f);
    m->Synthese(g.data(), d.data());
    for (int i = 0; i < 44; ++i) {
        ASSERT_EQ(d[static_cast<size_t>(i)], 0.50001f * g[static_cast<size_t>(i)]) << i;
    }
    Pan(*m, 1.0f, 1.0f, 1.0f, 1.0f);
    m->Synthese(g.data(), d.data());
    const float premier = d[0] / g[0], dernier = d[43] / g[43];
    EXPECT_GT(premier, 0.5f);
    EXPECT_LT(premier, dernier);
    EXPECT_LT(dernier, 0.6f); // 44 samples of a 10 ms glide: about 10 % of the way
}

TEST(ModZalkRendu, ACableFromALaterModuleArrivesOneBlockLate) {
    // The mixer runs after the oscillators and before the noise source: oscillator 1 reaches
    // mixer channel 1 in the same block, the noise reaches channel 2 one block later.
    auto m = Moteur();
    Instrument(*m);
    m->ValideConnection(kSortieOsc1Sinus, kEntreeMixe1);
    m->ValideConnection(kSortieBlanc0, kEntreeMixe1 + 1);
    const BufferAudio* osc = m->RechercheAdresseSortie(kSortieOsc1Sinus, 0);
    const BufferAudio* bruit = m->RechercheAdresseSortie(kSortieBlanc0, 0);
    const BufferAudio* mixe1 = m->RechercheAdresseSortie(kSortieMixe1, 0);
    const BufferAudio* mixe2 = m->RechercheAdresseSortie(kSortieMixe1 + 1, 0);
    NoteOn(*m, 69);
    Rend(*m, 40); // the mixer's gains have reached 0 dB
    for (int b = 0; b < 5; ++b) {
        const std::vector<float> bruitAvant(bruit->Echantillons, bruit->Echantillons + 44);
        Rend(*m, 1);
        for (int i = 0; i < 44; ++i) {
            ASSERT_NEAR(mixe1->Echantillons[i], osc->Echantillons[i], 1e-6f) << i;
            ASSERT_NEAR(mixe2->Echantillons[i], bruitAvant[static_cast<size_t>(i)], 1e-6f) << i;
        }
        EXPECT_NE(mixe2->Echantillons[0], bruit->Echantillons[0]);
    }
}

TEST(ModZalkRendu, AnOscillatorWithoutKeyboardTrackingPlays500HzOnVoiceZero) {
    auto m = Moteur();
    Instrument(*m);
    Commande(*m, 16, [](ParamModZalk& p) {
        p.Index = 0;
        p.Range = 3;
        p.Transpose = 0.5f;
        p.Accord = 0.5f;
        p.Tune = 1.0f;
        p.Width = 0.5f;
        p.SuiviClavier = 0;
    });
    NoteOn(*m, 40);
    const Rendu r = Rend(*m, 1100);
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(Fin(r.G, 44100), kFe), 500.0, 0.01);
}

TEST(ModZalkRendu, ARateChangeSilencesEveryVoiceAndTheNextNotePlaysAtTheNewRate) {
    auto m = Moteur();
    Instrument(*m);
    NoteOn(*m, 60);
    NoteOn(*m, 64);
    Rend(*m, 20);
    NoteOff(*m, -1); // both voices sound on in their release
    Rend(*m, 2);
    ASSERT_EQ(A::EtatVoix(*m, 1), kEtatVoixSonne);
    Commande(*m, kCmdFreqEch, [](ParamModZalk& p) { p.FreqEch = 96000.0f; });
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EXPECT_EQ(A::EtatVoix(*m, v), kEtatVoixSilence);
        EXPECT_EQ(A::EtatEnveloppe(*m, 0, v), CAdsr::ETAT_REPOS);
    }
    std::vector<float> g(44), d(44);
    m->Synthese(g.data(), d.data());
    EXPECT_EQ(g, std::vector<float>(44, 0.0f));
    NoteOn(*m, 69);
    const Rendu r = Rend(*m, 2300);
    const double attendue = 261.62 * std::pow(2.0, 9.0 / 12.0) * static_cast<double>(A::FacteurEcart(*m, 0));
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(Fin(r.G, 96000), 96000.0), attendue, 0.01);
}

// A note played after a rate change sounds as on an engine set up at the new rate: its pitch from
// the first sample (nothing of the old notes, glides, followers or gates is left) and its level.
TEST(ModZalkRendu, AfterARateChangeANoteSoundsAsOnAFreshEngine) {
    for (const auto& [avant, apres] :
         {std::pair{1000.0f, 44100.0f}, {48000.0f, 1000.0f}, {44100.0f, 96000.0f}}) {
        SCOPED_TRACE(std::to_string(avant) + " Hz to " + std::to_string(apres) + " Hz");
        auto m = Moteur(avant);
        Instrument(*m);
        NoteOn(*m, 57);
        NoteOn(*m, 64);
        Rend(*m, 100);
        Commande(*m, kCmdFreqEch, [&](ParamModZalk& p) { p.FreqEch = apres; });
        NoteOff(*m, 57);
        NoteOff(*m, 64);
        auto neuf = Moteur(apres);
        Instrument(*neuf);
        for (CModZalk* e : {m.get(), neuf.get()}) {
            NoteOn(*e, 69);
        }
        const auto blocs = static_cast<int64_t>(apres / 4.0f) / kNbrEchSynthese;
        const Rendu a = Rend(*m, blocs), b = Rend(*neuf, blocs);
        ASSERT_GT(fluxtest::rms(b.G), 0.01);
        for (size_t fin : {a.G.size() / 2, a.G.size()}) {
            const std::vector<float> x(a.G.begin(), a.G.begin() + static_cast<std::ptrdiff_t>(fin));
            const std::vector<float> y(b.G.begin(), b.G.begin() + static_cast<std::ptrdiff_t>(fin));
            EXPECT_NEAR(fluxtest::zeroCrossingFrequency(x, apres), fluxtest::zeroCrossingFrequency(y, apres),
                        2.0);
            EXPECT_NEAR(fluxtest::toDb(fluxtest::rms(x)), fluxtest::toDb(fluxtest::rms(y)), 0.2);
        }
    }
}

// A rate change leaves nothing computed at the old rate: right after it every module output of
// every voice is zero, history and cells included, as after Init (a module skips silent voices and
// would otherwise hand its last block to the next note), and with no note played the output is
// silence, the filter banks' memory included (it rang on through bands redesigned for the new
// rate, and into the delay's echoes). The banks keep their settings.
TEST(ModZalkRendu, ARateChangeLeavesNothingOfTheOldRate) {
    using Fabrique = std::unique_ptr<CModZalk> (*)(float);
    for (const auto& [nom, fabrique] :
         {std::pair{"typical", Fabrique{patchs::Typique}}, std::pair{"full", Fabrique{patchs::Complet}}}) {
        for (const auto& [avant, apres] : {std::pair{44100.0f, 48000.0f}, {96000.0f, 22050.0f}}) {
            SCOPED_TRACE(std::string(nom) + ", " + std::to_string(avant) + " Hz to " + std::to_string(apres) +
                         " Hz");
            auto m = fabrique(avant);
            Rend(*m, 200);
            Commande(*m, kCmdFreqEch, [&](ParamModZalk& p) { p.FreqEch = apres; });
            int restes = 0;
            for (int64_t sortie = 0; sortie < CModZalk::kNbrIdSorties; ++sortie) {
                for (int64_t v = 0; v < kNbrVoix; ++v) {
                    const BufferAudio* b = m->RechercheAdresseSortie(sortie, v);
                    // At rest: zero samples and cells, and no position in a sync cell.
                    const int64_t repos =
                        b != nullptr && b->TypeSignal == kSignalSync ? COscillateur::kPasDePosition : 0;
                    bool zero = true;
                    for (int64_t i = b != nullptr ? -b->NbrEchGarde : 0;
                         b != nullptr && i < b->NbrEchSynthese; ++i) {
                        zero = zero && (b->Echantillons == nullptr || b->Echantillons[i] == 0.0f);
                        zero = zero && (b->Trigg == nullptr || b->Trigg[i] == repos);
                    }
                    m->LibereAdresseSortie(sortie, v);
                    if (!zero && restes++ < 5) {
                        ADD_FAILURE()
                            << "output " << sortie << " of voice " << v << " keeps the old rate's block";
                    }
                }
            }
            EXPECT_EQ(restes, 0);
            const Rendu r = Rend(*m, static_cast<int64_t>(apres) / kNbrEchSynthese);
            float pic = 0.0f;
            for (size_t i = 0; i < r.G.size(); ++i) {
                pic = std::max({pic, std::fabs(r.G[i]), std::fabs(r.D[i])});
            }
            EXPECT_LT(pic, 1e-20f) << "silence for a second (the filter banks' dither aside)";
        }
    }
}

// The filter bank keeps its settings through a rate change: the reference tone through bands set
// on bus 1 has the level it has on an engine set up at the new rate.
TEST(ModZalkRendu, AfterARateChangeTheFilterBankFiltersAsOnAFreshEngine) {
    const auto banc = [](float freqEch) {
        auto m = Moteur(freqEch);
        RegleVca(*m, 1);
        m->ValideConnection(kSortieOsc1Scie, kEntreeVca1);
        for (int64_t bande = 0; bande < 14; ++bande) {
            Commande(*m, 64, [&](ParamModZalk& p) {
                p.Index = bande;
                p.GainBande = bande == 4 ? 12.0f : -6.0f;
                p.QualBande = 0.7f;
                p.RoutageVca = 1;
            });
        }
        Commande(*m, 105, [](ParamModZalk& p) { p.Etat = 1; });
        return m;
    };
    auto m = banc(44100.0f);
    Rend(*m, 500);
    Commande(*m, kCmdFreqEch, [](ParamModZalk& p) { p.FreqEch = 96000.0f; });
    auto neuf = banc(96000.0f);
    const Rendu a = Rend(*m, 2200), b = Rend(*neuf, 2200);
    const std::vector<float> x = Fin(a.G, 48000), y = Fin(b.G, 48000);
    ASSERT_GT(fluxtest::rms(y), 0.1);
    EXPECT_NEAR(fluxtest::toDb(fluxtest::rms(x)), fluxtest::toDb(fluxtest::rms(y)), 0.05);
}

// A level that went wrong (no number, infinite, huge) reached the amplifier while every voice
// played through filter, mixer, chorus and delay; after PanicReStart and a sound level the engine
// renders exactly as one that never received it: nothing of it survives in a glide, a line or a
// level follower.
TEST(ModZalkRendu, APanicRestartLeavesNothingOfALevelThatWentWrong) {
    for (float mauvais : {std::nanf(""), HUGE_VALF, 1.0e9f}) {
        SCOPED_TRACE(mauvais);
        auto m = patchs::Typique(44100.0f);
        auto temoin = patchs::Typique(44100.0f);
        Commande(*m, 66, [&](ParamModZalk& p) { p.Volume = mauvais; });
        Rend(*m, 20);
        Rend(*temoin, 20);
        Commande(*m, 66, [](ParamModZalk& p) { p.Volume = -3.0f; });
        for (CModZalk* e : {m.get(), temoin.get()}) {
            e->PanicReStart();
            patchs::Joue(*e, 8);
        }
        const Rendu a = Rend(*m, 300), b = Rend(*temoin, 300);
        ASSERT_GT(fluxtest::rms(b.G), 0.01);
        size_t differents = 0;
        for (size_t i = 0; i < a.G.size(); ++i) {
            differents += a.G[i] != b.G[i] || a.D[i] != b.D[i] ? 1 : 0;
        }
        EXPECT_EQ(differents, 0u);
    }
}

// A gate of the patch (here external gate 1) holds one amplifier open on voice 0, as a preset that
// passes its audio input on a voice of its own does; before the first block shows voice 0 busy, a
// note takes it on the other amplifier. Bus 1 plays left only, bus 2 right only. Once the note's
// envelope has finished, its bus is exact zeros while the voice sounds on, and the holding
// amplifier goes on at its level: the finished envelope's last block, which it holds until the
// voice rests, no longer keeps the note on its bus 80 dB down for as long as the gate stays up.
TEST(ModZalkRendu, ANoteThatFinishedOnAVoiceTheOtherAmplifierHoldsLeavesItsBusSilent) {
    for (const int64_t k : {1, 2}) {
        SCOPED_TRACE("the note on amplifier " + std::to_string(k));
        const int64_t tenu = 3 - k;
        auto m = Moteur();
        Instrument(*m, k);
        RegleEnveloppe(*m, 1 + tenu, 1.0f, 10.0f, 1.0f, 50.0f);
        RegleVca(*m, tenu);
        m->ValideConnection(kSortieOsc1Sinus, kEntreeVca1 + tenu - 1);
        m->ValideConnection(kSortieTriggExtern1, kEntreeTriggEnvVca1 + tenu - 1);
        Pan(*m, 1.0f, 0.0f, 0.0f, 1.0f);
        Commande(*m, kCmdTriggExtern1, [](ParamModZalk& p) { p.Etat = 1; });
        NoteOn(*m, 69, 127);
        Rend(*m, 200);
        ASSERT_EQ(A::Note(*m, 0), 69) << "the note shares voice 0 with the gate";
        NoteOff(*m, 69);
        const Rendu r = Rend(*m, 1000); // the release (50 ms) ends below 1e-4 after 460 ms
        EXPECT_EQ(A::EtatVoix(*m, 0), kEtatVoixSonne);
        EXPECT_EQ(A::EtatEnveloppe(*m, k - 1, 0), CAdsr::ETAT_FIN_RELEASE);
        const std::vector<float>& fini = k == 1 ? r.G : r.D;
        const std::vector<float>& tient = k == 1 ? r.D : r.G;
        EXPECT_EQ(Fin(fini, 22050), std::vector<float>(22050, 0.0f));
        // The sine at 1, the envelope at 1, 0 dB, voice 0's pan weight into the holding bus.
        const double poids = static_cast<double>(tenu == 1 ? A::PoidsBus1(*m, 0) : A::PoidsBus2(*m, 0));
        EXPECT_NEAR(fluxtest::rms(Fin(tient, 22050)) * std::sqrt(2.0) / poids, 1.0, 0.005);
    }
}

// The work an engine does, from its own counts (TravailMoteur.h), over `blocs` blocks.
TravailMoteur TravailSur(CModZalk& m, int64_t blocs) {
    const TravailMoteur avant = m.Travail();
    Rend(m, blocs);
    return TravailEntre(avant, m.Travail());
}

// The mono and unison modes run every voice, silent or not. Once its note has died away, a voice
// does the work of a voice that never played: the same modules over the same voices, and filter
// voices of the family they have before any note (a voice that sounded through a ladder used to
// go on running its twice-oversampled steps on what its oscillator held). Its next note sounds
// through its own filter again.
TEST(ModZalkRendu, AVoiceOfTheSharedModesThatFellSilentWorksAsOneThatNeverPlayed) {
    constexpr int64_t kSortieFiltre1 = 45, kEntreeFiltre1 = 84;
    const struct {
        int64_t Mode, Voix, Type;
    } cas[] = {{0, 1, kFiltreZalkPasseBas},
               {1, 4, kFiltreZalkPasseBas},
               {0, 1, kFiltreZalkPasseBande},
               {1, 3, kFiltrePasseHaut}};
    for (const auto& c : cas) {
        SCOPED_TRACE("mode " + std::to_string(c.Mode) + ", type " + std::to_string(c.Type));
        std::unique_ptr<CModZalk> moteurs[2];
        for (auto& m : moteurs) {
            m = Moteur();
            Instrument(*m, 1, kSortieOsc1Scie); // oscillator 1's saw, then through filter 1
            m->LibereConnectionEntree(kEntreeVca1);
            m->ValideConnection(kSortieOsc1Scie, kEntreeFiltre1);
            m->ValideConnection(kSortieFiltre1, kEntreeVca1);
            patchs::Filtre(*m, 0, c.Type, 800.0f);
            NbrVoix(*m, c.Voix);
            ModeJeu(*m, c.Mode);
        }
        CModZalk &joue = *moteurs[0], &neuf = *moteurs[1];
        NoteOn(joue, 48);
        const TravailMoteur note = TravailSur(joue, 100);
        EXPECT_EQ(note.VoixSonnantes, 100 * c.Voix);
        EXPECT_EQ(c.Type == kFiltrePasseHaut ? note.VoixBiquads : note.VoixEchelles, 100 * c.Voix);
        NoteOff(joue, 48);
        Rend(joue, 1000); // the release (50 ms) is over
        ASSERT_EQ(A::EtatVoix(joue, 0), kEtatVoixSilence);
        Rend(neuf, 1100);

        const TravailMoteur apres = TravailSur(joue, 200), jamais = TravailSur(neuf, 200);
        EXPECT_EQ(jamais.VoixBiquads, 200 * c.Voix); // every voice filtered, silent or not
        for (const ChampTravail& champ : kChampsTravail) {
            EXPECT_EQ(apres.*champ.Champ, jamais.*champ.Champ) << champ.Nom;
        }
        NoteOn(joue, 48);
        const TravailMoteur encore = TravailSur(joue, 10);
        EXPECT_EQ(c.Type == kFiltrePasseHaut ? encore.VoixBiquads : encore.VoixEchelles, 10 * c.Voix);
        EXPECT_GT(fluxtest::rms(Rend(joue, 10).G), 0.01);
    }
}

// The final mix patched back into amplifier 1 at +12 dB closes a loop through bus 1 that
// multiplies by about 4 every block, while bus 2 plays a sine into the mix. The loop stops
// growing at the bound of the final-mix outputs: the output keeps sounding (a loop that overflows
// leaves nothing but NaNs, which the output turns into silence), and its third second is no louder
// than its second.
TEST(ModZalkRendu, TheFinalMixPatchedBackIntoAnAmplifierStopsGrowing) {
    constexpr int64_t kSortieZfgLeft = 157;
    constexpr int64_t kBlocsSeconde = 44100 / kNbrEchSynthese;
    auto m = Moteur();
    Instrument(*m, 2);
    RegleEnveloppe(*m, 2, 1.0f, 10.0f, 1.0f, 50.0f);
    RegleVca(*m, 1, 12.0f);
    Pan(*m, 1.0f, 0.0f, 1.0f, 1.0f);
    m->ValideConnection(kSortieZfgLeft, kEntreeVca1);
    m->ValideConnection(kSortieTriggClavier, kEntreeTriggEnvVca1);
    NoteOn(*m, 69);
    const Rendu r = Rend(*m, 3 * kBlocsSeconde);
    const auto seconde = static_cast<size_t>(kBlocsSeconde * kNbrEchSynthese);
    const double deuxieme = fluxtest::rms(r.G.data() + seconde, seconde);
    const double troisieme = fluxtest::rms(r.G.data() + 2 * seconde, seconde);
    EXPECT_GT(troisieme, 0.1);
    EXPECT_LE(troisieme, deuxieme * 1.01);
}

} // namespace
