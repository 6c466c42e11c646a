// Threads of two plug-in instances in one process (built for ThreadSanitizer too, label "tsan"), as a
// host drives them: its audio thread renders blocks of both and hands them MIDI events; an
// automation thread sets parameters of both (cables, ganged controls, the resonator reset
// included); its dispatcher thread, which is also the editor's idle, saves and loads chunks, plays
// notes from the on-screen keyboard, loads presets, changes the sample rate, idles the engines and
// polls the lamps. Engine commands, connections and rendering must never overlap; the run is bounded
// in count, and each thread does its work whatever the others' pace.
#include "InstanceTestSupport.h"
#include "plugin/CDuziraz.h"
#include "presets/CJuceFileIO.h"
#include "presets/PresetTree.h"
#include "presets/PresetTreeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Detruit {
    void operator()(CDuziraz* p) const { delete p; }
};
using Instance = std::unique_ptr<CDuziraz, Detruit>;

constexpr int kBlocs = 1500;           // audio blocks per instance
constexpr int kToursAutomation = 6000; // at most, over both instances
constexpr int kToursDispatcher = 3000; // at most, over both instances

std::vector<unsigned char> Chunk(CDuziraz& i) {
    void* donnees = nullptr;
    const VstInt32 taille = i.getChunk(&donnees);
    return std::vector<unsigned char>(static_cast<unsigned char*>(donnees),
                                      static_cast<unsigned char*>(donnees) + taille);
}

// The audio thread: blocks of both instances in turn, each with its MIDI events, the replacing and
// the accumulating callback, and automation of the modulation wheel from the audio thread.
void Audio(const std::array<CDuziraz*, 2>& instances, std::atomic<int>& blocsNonFinis) {
    std::vector<float> g(256), d(256), entree(256, 0.25f);
    float* sorties[2] = {g.data(), d.data()};
    float* entrees[2] = {entree.data(), entree.data()};
    for (int bloc = 0; bloc < kBlocs; ++bloc) {
        for (CDuziraz* i : instances) {
            fluxtest::ListeMidi midi;
            const auto note = static_cast<unsigned char>(48 + bloc % 24);
            midi.ajoute(0x90, note, 100, 10).ajoute(0xB0, 1, static_cast<unsigned char>(bloc % 128), 20);
            midi.ajoute(0xE0, 0, static_cast<unsigned char>(bloc % 128), 30);
            if (bloc % 3 == 0) {
                midi.ajoute(0x80, note, 0, 200);
            }
            if (bloc % 50 == 0) {
                midi.ajoute(0xB0, 123, 0, 250);
            }
            i->processEvents(midi.liste());
            if (bloc % 2 == 0) {
                i->processReplacing(entrees, sorties, 256);
            } else {
                i->process(nullptr, sorties, 256);
            }
            if (std::any_of(g.begin(), g.end(), [](float v) { return !std::isfinite(v); })) {
                blocsNonFinis.fetch_add(1);
            }
            i->setParameter(244, static_cast<float>(bloc % 100) / 100.0f);
        }
    }
}

// The automation thread: random parameters of both instances, cables with output ids.
int Automation(const std::array<CDuziraz*, 2>& instances, const std::atomic<bool>& fini) {
    std::mt19937 hasard(1234);
    std::uniform_int_distribution<int> indice(0, 1030);
    std::uniform_real_distribution<float> valeur(0.0f, 1.0f);
    std::uniform_int_distribution<int> sortie(-2, 158);
    int tours = 0;
    do {
        CDuziraz& i = *instances[static_cast<std::size_t>(tours % 2)];
        const int k = indice(hasard);
        if (CDuziraz::GetIndexEntree(k) >= 0) {
            i.setParameter(k, static_cast<float>(sortie(hasard)));
        } else if (k != 798 && k != 523) {
            i.setParameter(k, valeur(hasard));
        }
        if (tours % 301 == 0) {
            i.setParameter(814, 1.0f);
            i.setParameter(930 + tours % 15, valeur(hasard));
        }
        ++tours;
    } while (!fini && tours < kToursAutomation);
    return tours;
}

// The dispatcher thread, also the editor's idle: chunks, keyboard notes, preset loads, rates, the
// engine's idle and the lamps.
int Dispatcher(const std::array<CDuziraz*, 2>& instances, const std::atomic<bool>& fini) {
    int tours = 0;
    do {
        CDuziraz& i = *instances[static_cast<std::size_t>(tours % 2)];
        i.TraitEvenement(60 + tours % 12, tours % 4 < 2 ? 90 : 0, 0);
        i.GetEtatNote(tours % 32);
        i.GetEtatEntree(tours % 205);
        i.GetEtatMidi();
        i.GetPulseLfo(tours % 2);
        i.GetPulseSequencer();
        i.IdleFunction();
        if (tours % 25 == 0) {
            std::vector<unsigned char> chunk = Chunk(i);
            i.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
        }
        if (tours % 97 == 0) {
            i.DebutChargementPreset();
            i.ReadDuvozudParameter();
            i.FinChargementPreset();
            i.setParameter(660, 2.0f);
            i.setParameter(699, 77.0f);
        }
        if (tours % 211 == 0) {
            i.setSampleRate(tours % 2 == 0 ? 48000.0f : 44100.0f);
            i.ChangeMidiChannel(0);
        }
        ++tours;
    } while (!fini && tours < kToursDispatcher);
    return tours;
}

TEST(InstanceStressTest, AudioAutomationAndDispatcherThreadsOfTwoInstances) {
    fluxtest::DossierDonneesTemporaire();
    Instance premiere(new CDuziraz(nullptr));
    Instance seconde(new CDuziraz(nullptr));
    const std::array<CDuziraz*, 2> instances = {premiere.get(), seconde.get()};
    // A playable patch to start from.
    for (CDuziraz* i : instances) {
        for (auto [index, valeur] : std::vector<std::pair<int, float>>{{468, 0.0f},
                                                                       {469, 0.25f},
                                                                       {470, 0.47f},
                                                                       {496, 0.4f},
                                                                       {660, 2.0f},
                                                                       {699, 77.0f},
                                                                       {6, 0.75f}}) {
            i->setParameter(index, valeur);
        }
    }
    const std::vector<unsigned char> depart = Chunk(*premiere);

    std::atomic<bool> fini{false};
    std::atomic<int> blocsNonFinis{0};
    int toursAutomation = 0, toursDispatcher = 0;
    std::thread automation([&] { toursAutomation = Automation(instances, fini); });
    std::thread dispatcher([&] { toursDispatcher = Dispatcher(instances, fini); });
    std::thread audio([&] {
        Audio(instances, blocsNonFinis);
        fini = true;
    });
    audio.join();
    automation.join();
    dispatcher.join();
    EXPECT_EQ(blocsNonFinis.load(), 0);
    EXPECT_GT(toursAutomation, 0);
    EXPECT_GT(toursDispatcher, 0);

    // Both still instruments afterwards: the patch of the start, a note.
    for (CDuziraz* i : instances) {
        std::vector<unsigned char> patch = depart;
        i->setSampleRate(44100.0f);
        i->setChunk(patch.data(), static_cast<VstInt32>(patch.size()));
        std::vector<float> g(4096), d(4096);
        float* sorties[2] = {g.data(), d.data()};
        i->processReplacing(nullptr, sorties, 64); // a block the audio thread left unfinished restarts here
        i->TraitEvenement(69, 100, 0);
        i->processReplacing(nullptr, sorties, 4096);
        i->processReplacing(nullptr, sorties, 4096);
        float pic = 0.0f;
        for (float v : g) {
            pic = std::max(pic, std::fabs(v));
        }
        EXPECT_GT(pic, 0.01f);
    }
}

// The preset position of an instance under every thread that moves it: the host's automation of
// the position parameters, MIDI program changes and bank selects (each a load on the audio thread),
// the editor's selections, and renames made through a second instance, which change the tree that
// both instances hear. Each thread's work is bounded in count, whatever the others' pace.
class PositionStressTest : public presets_test::PresetTreeTest {};

TEST_F(PositionStressTest, HostPositionStoresMeetTheEditorsLoadsAndTreeChanges) {
    const std::vector<presets_test::BankLayout> bibliotheque = {
        {"A", {{"Bass", {"a1", "a2", "a3"}}, {"Lead", {"l1", "l2"}}}},
        {"B", {{"Keys", {"k1", "k2"}}}},
    };
    writeLibrary(bibliotheque);
    for (std::size_t b = 0; b < bibliotheque.size(); ++b) {
        for (std::size_t s = 0; s < bibliotheque[b].subBanks.size(); ++s) {
            for (std::size_t p = 0; p < bibliotheque[b].subBanks[s].presets.size(); ++p) {
                put("save/P" + std::to_string(b) + "/B" + std::to_string(s) + "/I" + std::to_string(p) +
                        "/Parametres",
                    "TEMPS_SLOP_VCA1 0.25\n");
            }
        }
    }
    Instance joue(new CDuziraz(nullptr));
    Instance edite(new CDuziraz(nullptr));

    std::thread audio([&] {
        std::vector<float> g(256), d(256);
        float* sorties[2] = {g.data(), d.data()};
        for (int bloc = 0; bloc < 400; ++bloc) {
            fluxtest::ListeMidi midi;
            midi.ajoute(0x90, 60, 100, 0);
            if (bloc % 5 == 0) {
                midi.ajoute(0xC0, static_cast<unsigned char>(bloc % 4), 0, 10);
            }
            if (bloc % 11 == 0) {
                midi.ajoute(0xB0, 32, static_cast<unsigned char>(1 + bloc % 2), 20);
            }
            joue->processEvents(midi.liste());
            joue->processReplacing(nullptr, sorties, 256);
        }
    });
    std::thread automation([&] {
        for (int k = 0; k < 2000; ++k) {
            joue->setParameter(696 + k % 3, static_cast<float>(k % 7) / 7.0f);
        }
    });
    // (The position is read here only once the other threads stopped: its indices and the tree's
    // counts, read one after the other while the audio thread moves it, are not one snapshot.)
    for (int k = 0; k < 60; ++k) {
        EXPECT_LE(joue->SetIndicePreset(k % 3, k % 2, k % 3), 1);
        // A rename through the other instance: both find their positions again by name.
        edite->EcritureNomBanque(k % 2 == 0 ? "Solo" : "Lead", 0, 1);
    }
    audio.join();
    automation.join();
    EXPECT_LT(joue->GetIndiceInstrument(),
              std::max<int64_t>(1, joue->GetNbrInstrument(joue->GetIndiceFichier(), joue->GetIndiceBanque())));

    // Afterwards the position and its names agree with the tree.
    ASSERT_EQ(joue->SetIndicePreset(0, 0, 1), 0);
    EXPECT_EQ(std::string(joue->NomFichier()), "A");
    EXPECT_EQ(std::string(joue->NomBanque()), "Bass");
    EXPECT_EQ(std::string(joue->NomInstrument()), "a2");
    EXPECT_EQ(std::string(joue->NomInstrument()),
              joue->LectureNomInstrument(joue->GetIndiceFichier(), joue->GetIndiceBanque(),
                                         joue->GetIndiceInstrument()));
}

// The position of an instance whose presets are selected and saved on the editor's thread while a
// second instance changes the tree on a thread of its own (imports a bank, renames a bank, creates a
// sub-bank and a preset, each undone after), the host automates the position and its audio thread
// renders. A change can come between the moment a load or a save copies the position and the moment
// it hands it back. After each round, once the threads stopped: the library holds what it held, the
// instance's position is where its names lead, and program changes load in that sub-bank.
TEST_F(PositionStressTest, LoadsAndSavesFindThePositionAgainWhileAnotherInstanceChangesTheTree) {
    struct Nom {
        const char* fichier;
        const char* banque;
        const char* instrument;
    };
    // "0E" and its import "0E0", "0M" and "Default0" all sort before A and its sub-banks and presets.
    writeLibrary({
        {"0E", {{"Pad", {"e1"}}}},
        {"A", {{"Bass", {"a1", "a2", "a3"}}, {"Lead", {"l1", "l2"}}}},
        {"B", {{"Keys", {"k1", "k2"}}}},
        {"M", {{"Pad", {"m1"}}}},
    });
    const std::string bibliotheque = describeDisk();
    Instance joue(new CDuziraz(nullptr));
    Instance autre(new CDuziraz(nullptr));
    const std::string echange = (dataDir / "echange.xqb").string();
    {
        CJuceFileIO fichier(&settings);
        ASSERT_EQ(fichier.OpenAbsolute(echange.c_str(), "wb"), 0);
        ASSERT_EQ(autre->ExportBank(&fichier), 0); // bank "0E", the first
        ASSERT_EQ(fichier.Close(), 0);
    }

    // The indices of these names now (-1 where one is missing); nothing else changes the tree's
    // order meanwhile but the second instance's thread.
    const auto indices = [](const Nom& n) {
        const PresetTree& arbre = *CDuziraz::ptree;
        const PresetTree::ReadLock verrou(arbre);
        std::array<int, 3> i = {-1, -1, -1};
        for (int b = 0; b < arbre.GetNbBank() && i[0] < 0; ++b) {
            i[0] = std::string(arbre.lectureNomFichier(b)) == n.fichier ? b : -1;
        }
        for (int s = 0; i[0] >= 0 && s < arbre.GetNbrBanque(i[0]) && i[1] < 0; ++s) {
            i[1] = std::string(arbre.lectureNomBanque(i[0], s)) == n.banque ? s : -1;
        }
        for (int p = 0; i[1] >= 0 && p < arbre.GetNbrInstrument(i[0], i[1]) && i[2] < 0; ++p) {
            i[2] = std::string(arbre.lectureNomInstrument(i[0], i[1], p)) == n.instrument ? p : -1;
        }
        return i;
    };
    const auto noms = [](CDuziraz& c) {
        return std::string(c.NomFichier()) + "/" + c.NomBanque() + "/" + c.NomInstrument();
    };
    const auto texte = [](const Nom& n) {
        return std::string(n.fichier) + "/" + n.banque + "/" + n.instrument;
    };
    // Selects the preset of these names; a selection that met a change of the tree lands elsewhere
    // and is made again.
    const auto choisit = [&](CDuziraz& c, const Nom& n) {
        for (int essai = 0; essai < 1000; ++essai) {
            const std::array<int, 3> i = indices(n);
            if (c.SetIndicePreset(i[0], i[1], i[2]) == 0 && noms(c) == texte(n)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(choisit(*autre, {"M", "Pad", "m1"}));

    // The second instance's changes, each made then undone; the next round goes on from where it was.
    const std::vector<std::function<void()>> changements = {
        [&] {
            CJuceFileIO fichier(&settings);
            ASSERT_EQ(fichier.OpenAbsolute(echange.c_str(), "rb"), 0);
            autre->ImportBank(&fichier); // "0E0"
            fichier.Close();
        },
        [&] {
            autre->SupprimeRepertoireFichier(indices({"0E0", "", ""})[0]);
        },
        [&] {
            ASSERT_EQ(autre->EcritureNomFichier("0M", indices({"M", "", ""})[0]), 0);
        },
        [&] {
            ASSERT_EQ(autre->EcritureNomFichier("M", indices({"0M", "", ""})[0]), 0);
        },
        [&] {
            autre->CopieEnCours(1);
            const std::array<int, 3> i = indices({"A", "Bass", "a1"});
            autre->SetIndicePreset(i[0], i[1], i[2]);
            autre->CopieEnCours(0);
            autre->NewInstrument(); // A/Bass/Default0
        },
        [&] {
            autre->SupprimeRepertoireInstrument(autre->GetIndiceFichier(), autre->GetIndiceBanque(),
                                                autre->GetIndiceInstrument());
            ASSERT_TRUE(choisit(*autre, {"M", "Pad", "m1"}));
        },
        [&] {
            autre->CopieEnCours(1);
            const std::array<int, 3> i = indices({"A", "Bass", "a1"});
            autre->SetIndicePreset(i[0], i[1], i[2]);
            autre->CopieEnCours(0);
            autre->NewBanque(); // A/Default0/Default0
        },
        [&] {
            autre->SupprimeRepertoireBanque(autre->GetIndiceFichier(), autre->GetIndiceBanque());
            ASSERT_TRUE(choisit(*autre, {"M", "Pad", "m1"}));
        },
    };
    std::size_t prochain = 0;

    const std::vector<Nom> cibles = {
        {"A", "Bass", "a2"}, {"B", "Keys", "k2"}, {"A", "Lead", "l1"}, {"A", "Bass", "a3"}};
    constexpr int kTours = 5;
    for (int tour = 0; tour < kTours; ++tour) {
        SCOPED_TRACE("round " + std::to_string(tour));
        std::atomic<bool> fini{false};
        std::thread audio([&] {
            std::vector<float> g(256), d(256);
            float* sorties[2] = {g.data(), d.data()};
            while (!fini) {
                joue->processReplacing(nullptr, sorties, 256);
            }
        });
        std::thread changeur([&] {
            do {
                changements[prochain]();
                changements[prochain + 1]();
                prochain = (prochain + 2) % changements.size();
            } while (!fini);
        });
        std::thread hote([&] {
            for (int k = 0; k < 200; ++k) {
                joue->setParameter(696 + k % 3, static_cast<float>(k % 7) / 7.0f);
            }
        });
        for (int k = 1; k <= 2; ++k) {
            EXPECT_TRUE(choisit(*joue, cibles[static_cast<std::size_t>(tour + k) % cibles.size()]));
            EXPECT_EQ(joue->WriteDuvozudParameter(), 0);
        }
        // The host's automation over: the last selection and save are the last to move the position.
        hote.join();
        const Nom& cible = cibles[static_cast<std::size_t>(tour) % cibles.size()];
        EXPECT_TRUE(choisit(*joue, cible));
        EXPECT_EQ(joue->WriteDuvozudParameter(), 0);
        fini = true;
        changeur.join();
        audio.join();

        EXPECT_EQ(describeDisk(), bibliotheque);
        EXPECT_EQ(noms(*joue), texte(cible));
        const std::array<int, 3> attendus = indices(cible);
        ASSERT_GE(attendus[2], 0);
        EXPECT_EQ(joue->GetIndiceFichier(), attendus[0]);
        EXPECT_EQ(joue->GetIndiceBanque(), attendus[1]);
        EXPECT_EQ(joue->GetIndiceInstrument(), attendus[2]);
        // A program change to the sub-bank's next preset, then back (each loads: none is left waiting
        // for the next position store).
        const int nombre = static_cast<int>(joue->GetNbrInstrument(attendus[0], attendus[1]));
        for (const int programme : {(attendus[2] + 1) % nombre, attendus[2]}) {
            fluxtest::ListeMidi changement;
            changement.ajoute(0xC0, static_cast<unsigned char>(programme), 0);
            joue->processEvents(changement.liste());
            EXPECT_EQ(std::string(joue->NomFichier()) + "/" + joue->NomBanque(),
                      std::string(cible.fichier) + "/" + cible.banque);
        }
        EXPECT_EQ(noms(*joue), texte(cible));
    }
}

} // namespace
