// The plug-in instance's position in the preset library and the editor's operations on it, on a
// library written into a temporary data directory: the wrap of every level and the position
// parameters, level moves, MIDI program change and bank select, the position found again by name
// when another instance changes the tree, deletes, creations, renames, a load that fails, and the
// bank exchange files, "All" included.
#include "InstanceTestSupport.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"
#include "presets/CJuceFileIO.h"
#include "presets/ExchangeTestSupport.h"
#include "presets/PresetTreeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using fluxtest::FakeHost;
using fluxtest::HostCall;
using presets_test::BankLayout;

namespace {

using Instance = std::unique_ptr<CDuziraz>;

// A bank, sub-bank and preset index.
struct Indices {
    int64_t b, s, p;
};

// An instance that runs actions of the test once each, inside a save or a load, after the copy of the
// position they work on: once a save has asked its connections (the first thing it does); at the
// first store of the rack slot 412 (a load writing the init patch, before it hands the position
// back) or of parameter 0 (a load applying its values again, after it handed the position back);
// and at the first engine command sent and each change of the tree it is told of.
class InstanceSondee final : public CDuziraz {
public:
    using CDuziraz::CDuziraz;
    long GetEtatEntree(long entree) override {
        const long sortie = CDuziraz::GetEtatEntree(entree);
        if (entree == CModZalk::kNbrIdEntrees - 1) {
            Declenche(pendantSauvegarde);
        }
        return sortie;
    }
    void setParameter(VstInt32 index, float value) override {
        if (index == 412) {
            Declenche(avantReprise);
        } else if (index == 0) {
            Declenche(pendantChargement);
        }
        CDuziraz::setParameter(index, value);
    }
    void BankListChanged() override {
        CDuziraz::BankListChanged();
        if (changementArbre) {
            changementArbre();
        }
    }
    std::function<void()> pendantSauvegarde;
    std::function<void()> avantReprise;
    std::function<void()> pendantChargement;
    std::function<void()> pendantCommande;
    std::function<void()> changementArbre;

protected:
    void Commande(int64_t code) override {
        Declenche(pendantCommande);
        CDuziraz::Commande(code);
    }

private:
    static void Declenche(std::function<void()>& action) {
        if (action) {
            const std::function<void()> a = std::move(action);
            action = nullptr;
            a();
        }
    }
};

class PresetSelectionTest : public presets_test::PresetTreeTest {
protected:
    void SetUp() override {
        PresetTreeTest::SetUp();
        writeLibrary(kBibliotheque);
        // Each preset's text gives parameter 1 a value of its own (k / 64): the sound tells which
        // text was loaded.
        int k = 0;
        for (std::size_t b = 0; b < kBibliotheque.size(); ++b) {
            for (std::size_t s = 0; s < kBibliotheque[b].subBanks.size(); ++s) {
                for (std::size_t p = 0; p < kBibliotheque[b].subBanks[s].presets.size(); ++p) {
                    const float valeur = static_cast<float>(++k) / 64.0f;
                    sons[kBibliotheque[b].subBanks[s].presets[p]] = valeur;
                    put(Texte(b, s, p), "TEMPS_SLOP_VCA1 " + Nombre(valeur) + "\n");
                }
            }
        }
        CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
        fluxtest::Journal() = {};
        sonde = new InstanceSondee(FakeHost::callback);
        i.reset(sonde);
    }

    void TearDown() override {
        autre.reset();
        i.reset();
        CDuziraz::InstalleFabriqueEditeur(nullptr);
        PresetTreeTest::TearDown();
    }

    static Instance Cree() { return Instance(new CDuziraz(FakeHost::callback)); }

    static std::string Texte(std::size_t b, std::size_t s, std::size_t p) {
        return "save/P" + std::to_string(b) + "/B" + std::to_string(s) + "/I" + std::to_string(p) +
               "/Parametres";
    }

    static std::string Nombre(float valeur) {
        char texte[32];
        std::snprintf(texte, sizeof texte, "%e", static_cast<double>(valeur));
        return texte;
    }

    // The preset whose text gave the instance its parameter 1; "?" for none.
    std::string Son(CDuziraz& instance) const {
        for (const auto& [nom, valeur] : sons) {
            if (instance.getParameter(1) == valeur) {
                return nom;
            }
        }
        return "?";
    }

    static std::string Position(CDuziraz& instance) {
        return std::to_string(instance.GetIndiceFichier()) + "," +
               std::to_string(instance.GetIndiceBanque()) + "," +
               std::to_string(instance.GetIndiceInstrument());
    }

    // The names the tree lists at the position, then those the last load or save left.
    static std::string Noms(CDuziraz& instance) {
        const int64_t b = instance.GetIndiceFichier(), s = instance.GetIndiceBanque();
        return std::string(instance.LectureNomFichier(b)) + "/" + instance.LectureNomBanque(b, s) + "/" +
               instance.LectureNomInstrument(b, s, instance.GetIndiceInstrument()) + " " +
               instance.NomFichier() + "/" + instance.NomBanque() + "/" + instance.NomInstrument();
    }

    // Parameters 696..698 hold index / count of each level in single precision.
    static void ExpectParametresPosition(CDuziraz& instance) {
        const int64_t b = instance.GetIndiceFichier(), s = instance.GetIndiceBanque();
        const auto quotient = [](int64_t indice, int64_t nombre) {
            return static_cast<float>(indice) / static_cast<float>(nombre);
        };
        EXPECT_EQ(instance.getParameter(696), quotient(b, instance.GetNbrFichiers()));
        EXPECT_EQ(instance.getParameter(697), quotient(s, instance.GetNbrBanque(b)));
        EXPECT_EQ(instance.getParameter(698),
                  quotient(instance.GetIndiceInstrument(), instance.GetNbrInstrument(b, s)));
    }

    // The index of sub-bank nom in bank b.
    int64_t SousBanque(int64_t b, const std::string& nom) const {
        for (int64_t s = 0; s < i->GetNbrBanque(b); ++s) {
            if (nom == i->LectureNomBanque(b, s)) {
                return s;
            }
        }
        return -1;
    }

    std::string CheminExport() const { return (dataDir / "echange.xqb").string(); }

    // Writes the export of the instance into a file; the export's answer and the file's chunks as
    // "BANK All SBNK Bass PRST a1 ...".
    std::string Exporte(int (CDuziraz::*exporte)(CCPFileIO*), int& resultat) {
        CJuceFileIO fichier(&settings);
        EXPECT_EQ(fichier.OpenAbsolute(CheminExport().c_str(), "wb"), 0);
        resultat = (i.get()->*exporte)(&fichier);
        EXPECT_EQ(fichier.Close(), 0);
        std::string resume;
        for (const auto& [id, contenu] : presets_test::chunksOf(presets_test::readFile(CheminExport()))) {
            if (id == "BANK" || id == "SBNK" || id == "PRST") {
                resume += (resume.empty() ? "" : " ") + id + " " + contenu;
            }
        }
        return resume;
    }

    int Importe(const std::string& chemin) {
        CJuceFileIO fichier(&settings);
        EXPECT_EQ(fichier.OpenAbsolute(chemin.c_str(), "rb"), 0);
        const int resultat = i->ImportBank(&fichier);
        fichier.Close();
        return resultat;
    }

    // Three banks: nbrFichiers is 4, "All" lists Bass(a1 a2 b1) Lead(l1 l2 l3) Pad(p1) Keys(k1).
    static inline const std::vector<BankLayout> kBibliotheque = {
        {"A", {{"Bass", {"a1", "a2"}}, {"Lead", {"l1", "l2", "l3"}}}},
        {"B", {{"Bass", {"b1"}}, {"Pad", {"p1"}}}},
        {"C", {{"Keys", {"k1"}}}},
    };
    std::map<std::string, float> sons;
    FakeHost hote;
    Instance i;
    Instance autre;
    InstanceSondee* sonde = nullptr; // i
};

TEST_F(PresetSelectionTest, SelectionWrapsEachLevelAndStoresThePosition) {
    ASSERT_EQ(i->GetNbrFichiers(), 4);
    EXPECT_EQ(Position(*i), "0,0,0");
    EXPECT_EQ(Son(*i), "a1");
    struct Cas {
        int64_t b, s, p;
        const char* position;
        const char* noms;
    };
    const Cas cas[] = {
        {-1, 0, 0, "3,0,0", "All/Bass/a1 All/Bass/a1"}, // before the first bank: "All"
        {4, 0, 0, "0,0,0", "A/Bass/a1 A/Bass/a1"},      // the count: the first
        {5, 0, 0, "0,0,0", "A/Bass/a1 A/Bass/a1"},      {3, 3, 0, "3,3,0", "All/Keys/k1 All/Keys/k1"},
        {0, 7, 0, "0,0,0", "A/Bass/a1 A/Bass/a1"},      {0, -1, 0, "0,1,0", "A/Lead/l1 A/Lead/l1"},
        {0, 1, -1, "0,1,2", "A/Lead/l3 A/Lead/l3"},     {0, 1, 3, "0,1,0", "A/Lead/l1 A/Lead/l1"},
        {3, 0, 2, "3,0,2", "All/Bass/b1 All/Bass/b1"}, // b1 lives in bank B's folder
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.b) + "," + std::to_string(c.s) + "," + std::to_string(c.p));
        EXPECT_EQ(i->SetIndicePreset(c.b, c.s, c.p), 0);
        EXPECT_EQ(i->GetLockCount(), 0);
        EXPECT_EQ(Position(*i), c.position);
        EXPECT_EQ(Noms(*i), c.noms);
        EXPECT_EQ(Son(*i), std::string(c.noms).substr(std::string(c.noms).rfind('/') + 1));
        ExpectParametresPosition(*i);
    }
    EXPECT_EQ(i->getParameter(696), 0.75f);
}

TEST_F(PresetSelectionTest, EmptyLibraryWrapsToZeroWithoutANumberlessPosition) {
    i.reset();
    std::filesystem::remove_all(dataDir / "save");
    i = Cree();
    ASSERT_EQ(i->GetNbrFichiers(), 1); // "All" alone, with no sub-bank
    EXPECT_EQ(i->SetIndicePreset(1, 5, 5), 1);
    EXPECT_EQ(i->GetLockCount(), 0);
    EXPECT_EQ(Position(*i), "0,0,0");
    EXPECT_EQ(i->SetIndicePreset(-1, -1, -1), 1);
    EXPECT_EQ(i->GetIndiceFichier(), 0);
    for (int index = 696; index <= 698; ++index) {
        EXPECT_EQ(i->getParameter(index), 0.0f) << index;
    }
}

TEST_F(PresetSelectionTest, LevelMovesLoadAndTheStoredPositionFollowsTheLoad) {
    ASSERT_EQ(i->SetIndicePreset(0, 1, 2), 0);
    struct Pas {
        int (CDuziraz::*operation)(int64_t);
        int64_t indice;
        const char* position;
        const char* son;
    };
    // Each load applies 696..698 again: a level move that left another level's value stale would
    // end elsewhere than the preset it loaded.
    const Pas pas[] = {
        {&CDuziraz::SetIndiceFichier, 3, "3,1,2", "l3"}, // "All": its Lead at the same place
        {&CDuziraz::SetIndiceBanque, 3, "3,3,0", "k1"},  // preset 2 beyond Keys: 0
        {&CDuziraz::SetIndiceBanque, 0, "3,0,0", "a1"},
        {&CDuziraz::SetIndiceInstrument, -1, "3,0,2", "b1"},
        {&CDuziraz::SetIndiceFichier, 1, "1,0,0", "b1"},
        {&CDuziraz::SetIndiceBanque, -1, "1,1,0", "p1"},
        {&CDuziraz::SetIndiceInstrument, 1, "1,1,0", "p1"},
        {&CDuziraz::SetIndiceFichier, 4, "0,1,0", "l1"},
    };
    for (const Pas& p : pas) {
        SCOPED_TRACE(p.position);
        EXPECT_EQ((i.get()->*p.operation)(p.indice), 0);
        EXPECT_EQ(i->GetLockCount(), 0);
        EXPECT_EQ(Position(*i), p.position);
        EXPECT_EQ(Son(*i), p.son);
        ExpectParametresPosition(*i);
    }
}

TEST_F(PresetSelectionTest, ProgramChangeAndBankSelectMoveTheSamePosition) {
    ASSERT_EQ(i->SetIndicePreset(0, 1, 0), 0);
    fluxtest::ListeMidi changement;
    changement.ajoute(0xC0, 2, 0);
    i->processEvents(changement.liste());
    EXPECT_EQ(Position(*i), "0,1,2");
    EXPECT_EQ(Son(*i), "l3");
    // Bank select moves the position without a load; the next program change loads there.
    fluxtest::ListeMidi banque;
    banque.ajoute(0xB0, 0, 3);
    i->processEvents(banque.liste());
    EXPECT_EQ(Position(*i), "2,0,0");
    EXPECT_EQ(Son(*i), "l3");
    fluxtest::ListeMidi premier;
    premier.ajoute(0xC0, 0, 0);
    i->processEvents(premier.liste());
    EXPECT_EQ(Son(*i), "k1");
    EXPECT_EQ(std::string(i->NomInstrument()), "k1");
}

// What the host is told: the user's choice of a preset in the editor is an edit, reported as
// automation of every host-visible parameter; a state the host restores, the program it sets, its
// MIDI program change and the first preset of a new instance are not (a host would mark its song
// modified and, writing automation, record every parameter). Each still applies the values.
TEST_F(PresetSelectionTest, OnlyTheUsersChoiceOfAPresetIsReportedToTheHost) {
    ASSERT_EQ(i->SetIndicePreset(0, 1, 0), 0);
    void* donnees = nullptr;
    const VstInt32 taille = i->getChunk(&donnees, false);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees),
                                           static_cast<unsigned char*>(donnees) + taille);
    struct Cas {
        const char* nom;
        std::function<void()> charge;
        const char* son;
        int rapports;
    };
    const std::vector<Cas> cas = {
        {"editor's choice", [&] { i->SetIndicePreset(0, 1, 1); }, "l2", CDuziraz::kNbrParametres},
        {"editor's step", [&] { i->SetIndiceInstrument(2); }, "l3", CDuziraz::kNbrParametres},
        {"host's state",
         [&] {
             std::vector<unsigned char> copie = chunk;
             i->setChunk(copie.data(), taille, false);
         },
         "l1", 0},
        {"host's program", [&] { i->setProgram(0); }, "l1", 0},
        {"MIDI program change",
         [&] {
             fluxtest::ListeMidi changement;
             changement.ajoute(0xC0, 1, 0);
             i->processEvents(changement.liste());
         },
         "l2", 0},
        {"new instance", [&] { autre = Cree(); }, "a1", 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        hote.calls.clear();
        c.charge();
        EXPECT_EQ(hote.count(audioMasterAutomate), c.rapports);
        EXPECT_EQ(Son(autre != nullptr ? *autre : *i), c.son);
    }
}

// Every edit of the library in the editor that moves the position (its indices or its names) is
// reported to the host as the choice of a preset is: every host-visible value as automation, then a
// display update, so that the host knows its song changed. The position parameters follow the
// position. What moves nothing, and what the host asks for itself, is not reported.
TEST_F(PresetSelectionTest, LibraryEditsThatMoveThePositionAreReportedToTheHost) {
    struct Cas {
        const char* nom;
        Indices depart; // selected first
        std::function<void()> edition;
        bool rapporte;
    };
    const auto importe = [&] { EXPECT_EQ(Importe(CheminExport()), 0); }; // "B0", before C
    const auto nouveau = [&](int64_t b, int64_t s, void (CDuziraz::*cree)()) {
        return [this, b, s, cree] {
            i->CopieEnCours(1);
            ASSERT_EQ(i->SetIndicePreset(b, s, 0), 0);
            i->CopieEnCours(0);
            hote.calls.clear(); // the selection is a preset's choice, reported as such
            (i.get()->*cree)();
        };
    };
    const std::vector<Cas> cas = {
        {"new bank", {0, 1, 1}, [&] { i->NewFichier(); }, true},
        {"new sub-bank", {0, 1, 1}, nouveau(1, 0, &CDuziraz::NewBanque), true},
        {"new preset", {0, 1, 1}, nouveau(0, 0, &CDuziraz::NewInstrument), true},
        {"renamed bank", {0, 1, 1}, [&] { ASSERT_EQ(i->EcritureNomFichier("Z", 0), 0); }, true},
        {"renamed sub-bank", {0, 1, 1}, [&] { ASSERT_EQ(i->EcritureNomBanque("Solo", 0, 1), 0); }, true},
        {"renamed preset", {0, 1, 1}, [&] { ASSERT_EQ(i->EcritureNomInstrument("l5", 0, 1, 1), 0); }, true},
        {"deleted current preset", {0, 1, 1}, [&] { i->SupprimeRepertoireInstrument(0, 1, 1); }, true},
        {"deleted preset before it", {0, 1, 2}, [&] { i->SupprimeRepertoireInstrument(0, 1, 0); }, true},
        {"deleted bank before it", {2, 0, 0}, [&] { i->SupprimeRepertoireFichier(0); }, true},
        {"imported bank before it", {2, 0, 0}, importe, true},
        {"deleted preset after it", {0, 1, 1}, [&] { i->SupprimeRepertoireInstrument(0, 1, 2); }, false},
        {"imported bank after it", {0, 1, 1}, importe, false},
        {"host's bank store", {0, 1, 1}, [&] { i->setParameter(696, 0.5f); }, false},
        {"MIDI bank select",
         {0, 1, 1},
         [&] {
             fluxtest::ListeMidi banque;
             banque.ajoute(0xB0, 0, 2);
             i->processEvents(banque.liste());
         },
         false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TearDown();
        SetUp(); // a library of its own
        ASSERT_EQ(i->SetIndicePreset(1, 0, 0), 0);
        int resultat = -1;
        ASSERT_EQ(Exporte(&CDuziraz::ExportBank, resultat), "BANK B SBNK Bass PRST b1 SBNK Pad PRST p1");
        ASSERT_EQ(i->SetIndicePreset(c.depart.b, c.depart.s, c.depart.p), 0);
        hote.calls.clear();
        c.edition();
        EXPECT_EQ(hote.count(audioMasterAutomate), c.rapporte ? CDuziraz::kNbrParametres : 0);
        EXPECT_EQ(hote.count(audioMasterUpdateDisplay), c.rapporte ? 1 : 0);
        if (const HostCall* dernier = hote.last(audioMasterAutomate)) {
            EXPECT_EQ(dernier->index, CDuziraz::kNbrParametres - 1);
            EXPECT_EQ(dernier->opt, i->getParameter(CDuziraz::kNbrParametres - 1));
        }
        if (c.rapporte) {
            ExpectParametresPosition(*i);
        }
    }
}

// A program change to the preset already selected loads nothing and waits for the next position
// store; a host's state restore must not be that store: the chunk's sound stays, not the preset's.
TEST_F(PresetSelectionTest, AChunkAfterAProgramChangeThatMovedNothingKeepsItsSound) {
    ASSERT_EQ(i->SetIndicePreset(0, 1, 2), 0);
    i->setParameter(1, 0.9f);
    void* donnees = nullptr;
    const VstInt32 taille = i->getChunk(&donnees, false);
    ASSERT_GT(taille, 0);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(donnees),
                                           static_cast<unsigned char*>(donnees) + taille);
    fluxtest::ListeMidi meme;
    meme.ajoute(0xC0, 2, 0);
    i->processEvents(meme.liste());
    EXPECT_EQ(i->getParameter(1), 0.9f); // the preset already selected: nothing loaded

    std::vector<unsigned char> copie = chunk;
    i->setChunk(copie.data(), taille, false);
    EXPECT_EQ(i->getParameter(1), 0.9f);
    EXPECT_EQ(Position(*i), "0,1,2");
}

TEST_F(PresetSelectionTest, TreeChangesThroughAnotherInstanceKeepThePositionByName) {
    autre = Cree();
    ASSERT_EQ(autre->SetIndicePreset(1, 1, 0), 0); // B/Pad/p1
    autre->setParameter(2, 0.3f);                  // a sound of its own, not saved
    fluxtest::Journal() = {};

    // Bank A renamed Z sorts last: B moves to index 0.
    ASSERT_EQ(i->EcritureNomFichier("Z", 0), 0);
    EXPECT_EQ(describeDisk(), "B[Bass(b1) Pad(p1)] C[Keys(k1)] Z[Bass(a1 a2) Lead(l1 l2 l3)]");
    EXPECT_EQ(Position(*i), "2,0,0");
    EXPECT_EQ(Noms(*i), "Z/Bass/a1 Z/Bass/a1");
    EXPECT_EQ(Position(*autre), "0,1,0");
    EXPECT_EQ(Noms(*autre), "B/Pad/p1 B/Pad/p1");
    EXPECT_EQ(autre->getParameter(2), 0.3f); // nothing loaded
    ExpectParametresPosition(*i);
    EXPECT_GE(
        std::count(fluxtest::Journal().appels.begin(), fluxtest::Journal().appels.end(), "bankListChanged"),
        2);

    // Its preset renamed under it: the other instance keeps its index and its names, and its next
    // save makes a preset of the old name again.
    ASSERT_EQ(i->SetIndicePreset(0, 1, 0), 0);
    ASSERT_EQ(i->EcritureNomInstrument("q1", 0, 1, 0), 0);
    EXPECT_EQ(Position(*autre), "0,1,0");
    EXPECT_EQ(std::string(autre->NomInstrument()), "p1");
    ASSERT_EQ(autre->WriteDuvozudParameter(), 0);
    EXPECT_EQ(describeDisk(), "B[Bass(b1) Pad(p1 q1)] C[Keys(k1)] Z[Bass(a1 a2) Lead(l1 l2 l3)]");
}

// Program changes load in the bank the position was found again in after another instance moved it,
// before the first of them or while it loads: the load's re-applied position must not take the
// instance back to where the bank stood before.
TEST_F(PresetSelectionTest, ProgramChangesAfterAnotherInstancesTreeChangeStayInTheirBank) {
    for (const bool pendant : {false, true}) {
        SCOPED_TRACE(pendant ? "while the first loads" : "before the first");
        TearDown();
        SetUp();                                   // a library of its own
        ASSERT_EQ(i->SetIndicePreset(0, 1, 1), 0); // A/Lead/l2
        autre = Cree();
        ASSERT_EQ(autre->SetIndicePreset(1, 0, 0), 0);
        const auto renomme = [&] { ASSERT_EQ(autre->EcritureNomFichier("0B", 1), 0); }; // A moves to 1
        if (pendant) {
            sonde->pendantChargement = renomme;
        } else {
            renomme();
            EXPECT_EQ(Position(*i), "1,1,1");
        }
        for (const auto& [programme, son] :
             std::vector<std::pair<unsigned char, std::string>>{{2, "l3"}, {0, "l1"}}) {
            SCOPED_TRACE(son);
            fluxtest::ListeMidi changement;
            changement.ajoute(0xC0, programme, 0);
            i->processEvents(changement.liste());
            EXPECT_EQ(Son(*i), son);
            EXPECT_EQ(Position(*i), "1,1," + std::to_string(programme));
            ExpectParametresPosition(*i);
        }
        EXPECT_FALSE(sonde->pendantChargement);
    }
}

// The save works on a copy of the position and hands it back. What another instance changes in the
// tree meanwhile is found again by name, and the program change after the save loads from the right
// bank; a position the host stores meanwhile stands, with the names of the preset saved.
TEST_F(PresetSelectionTest, ATreeChangeOrAHostStoreDuringASaveLeavesTheRightPosition) {
    std::vector<unsigned char> etat;
    struct Cas {
        const char* nom;
        std::function<void()> pendant; // made while the save runs
        const char* position;
        const char* noms;
        int programme; // of the program change made afterwards; -1 for none
        const char* son;
        int stocke = 0; // the position parameter the host stored, which keeps its value
        float valeur = 0.0f;
    };
    const std::vector<Cas> cas = {
        {"another instance renames a bank before it",
         [&] {
             ASSERT_EQ(autre->SetIndicePreset(1, 0, 0), 0);
             ASSERT_EQ(autre->EcritureNomFichier("0B", 1), 0);
         },
         "1,1,1", "A/Lead/l2 A/Lead/l2", 2, "l3"},
        {"another instance makes a sub-bank before it",
         [&] {
             autre->CopieEnCours(1);
             ASSERT_EQ(autre->SetIndicePreset(0, 0, 0), 0);
             autre->CopieEnCours(0);
             autre->NewBanque(); // "Default0", between Bass and Lead
         },
         "0,2,1", "A/Lead/l2 A/Lead/l2", 2, "l3"},
        {"another instance makes a preset before it",
         [&] {
             autre->CopieEnCours(1);
             ASSERT_EQ(autre->SetIndicePreset(0, 1, 0), 0);
             autre->CopieEnCours(0);
             autre->NewInstrument(); // "Default0", before l1
         },
         "0,1,2", "A/Lead/l2 A/Lead/l2", 3, "l3"},
        {"the host stores the preset", [&] { sonde->setParameter(698, 0.7f); }, "0,1,2",
         "A/Lead/l3 A/Lead/l2", -1, "", 698, 0.7f},
        {"the host stores the bank", [&] { sonde->setParameter(696, 0.55f); }, "2,0,0", "C/Keys/k1 A/Lead/l2",
         -1, "", 696, 0.55f},
        {"the host restores a state",
         [&] {
             std::vector<unsigned char> copie = etat;
             i->setChunk(copie.data(), static_cast<VstInt32>(copie.size()), false);
         },
         "1,1,0", "B/Pad/p1 B/Pad/p1", -1, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TearDown();
        SetUp(); // a library of its own
        autre = Cree();
        ASSERT_EQ(i->SetIndicePreset(1, 1, 0), 0); // the state a host keeps
        void* donnees = nullptr;
        const VstInt32 taille = i->getChunk(&donnees, false);
        etat.assign(static_cast<unsigned char*>(donnees), static_cast<unsigned char*>(donnees) + taille);
        ASSERT_EQ(i->SetIndicePreset(0, 1, 1), 0); // A/Lead/l2
        sonde->pendantSauvegarde = c.pendant;
        EXPECT_EQ(i->WriteDuvozudParameter(), 0);
        EXPECT_FALSE(sonde->pendantSauvegarde);
        EXPECT_EQ(Position(*i), c.position);
        EXPECT_EQ(Noms(*i), c.noms);
        if (c.stocke != 0) {
            EXPECT_EQ(i->getParameter(c.stocke), c.valeur);
        } else {
            ExpectParametresPosition(*i);
        }
        if (c.programme >= 0) {
            fluxtest::ListeMidi changement;
            changement.ajoute(0xC0, static_cast<unsigned char>(c.programme), 0);
            i->processEvents(changement.liste());
            EXPECT_EQ(Son(*i), c.son);
            EXPECT_EQ(std::string(i->NomInstrument()), c.son);
        }
    }
}

// What the host does while a preset the user chose loads, after the load took its copy of the
// position: a state it restores gives way to the preset, whose sound the load writes after it, and
// the position is the preset's; a position it stores stands, with the names and the sound of the
// preset loaded.
TEST_F(PresetSelectionTest, HostStoresDuringALoadStandAndARestoredStateGivesWay) {
    ASSERT_EQ(i->SetIndicePreset(1, 1, 0), 0); // B/Pad/p1, the state the host keeps
    void* donnees = nullptr;
    const VstInt32 taille = i->getChunk(&donnees, false);
    const std::vector<unsigned char> etat(static_cast<unsigned char*>(donnees),
                                          static_cast<unsigned char*>(donnees) + taille);
    struct Cas {
        const char* nom;
        std::function<void()> pendant;
        int resultat;
        const char* position;
        const char* noms;
        const char* son;
    };
    const std::vector<Cas> cas = {
        {"a state",
         [&] {
             std::vector<unsigned char> copie = etat;
             i->setChunk(copie.data(), taille, false);
         },
         0, "0,1,1", "A/Lead/l2 A/Lead/l2", "l2"},
        {"the preset's position", [&] { i->setParameter(698, 0.9f); }, 0, "0,1,2", "A/Lead/l3 A/Lead/l2",
         "l2"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_EQ(i->SetIndicePreset(0, 0, 0), 0);
        sonde->avantReprise = c.pendant;
        EXPECT_EQ(i->SetIndicePreset(0, 1, 1), c.resultat); // A/Lead/l2
        EXPECT_FALSE(sonde->avantReprise);
        EXPECT_EQ(Position(*i), c.position);
        EXPECT_EQ(Noms(*i), c.noms);
        EXPECT_EQ(Son(*i), c.son);
    }
}

// A change of the tree made on another thread after a save found its position and before it hands
// it back (the host's thread holds the instance meanwhile, with a parameter store): the position is
// found again by name, and the next program change loads in its bank.
TEST_F(PresetSelectionTest, ATreeChangeJustBeforeASaveHandsThePositionBackIsNotMissed) {
    autre = Cree();
    ASSERT_EQ(autre->SetIndicePreset(1, 0, 0), 0);
    ASSERT_EQ(i->SetIndicePreset(0, 1, 1), 0); // A/Lead/l2
    std::atomic<int> etape{0};
    std::thread hote;
    // 1. The save has asked its connections: the host's thread takes the instance.
    sonde->pendantSauvegarde = [&] {
        hote = std::thread([&] { sonde->setParameter(5, 0.5f); });
        while (etape.load() < 1) {
            std::this_thread::yield();
        }
    };
    // 2. Holding it, the host's thread waits for the save to be in the tree, then renames a bank: the
    // rename waits for the save to leave the tree, and the save then waits for the instance.
    sonde->pendantCommande = [&] {
        etape = 1;
        while (etape.load() < 2) {
            std::this_thread::yield();
        }
        EXPECT_EQ(autre->EcritureNomFichier("0B", 1), 0); // A moves to index 1
    };
    sonde->changementArbre = [&] {
        int un = 1;
        etape.compare_exchange_strong(un, 2); // the save's own renames
    };
    EXPECT_EQ(i->WriteDuvozudParameter(), 0);
    hote.join();
    sonde->changementArbre = nullptr;
    EXPECT_EQ(Position(*i), "1,1,1");
    EXPECT_EQ(Noms(*i), "A/Lead/l2 A/Lead/l2");
    fluxtest::ListeMidi changement;
    changement.ajoute(0xC0, 0, 0);
    i->processEvents(changement.liste());
    EXPECT_EQ(Son(*i), "l1");
}

// File operations that hold the first stream made for a file whose name holds `motif` inside its
// first write, until the test lets it go: a save held in its disk work.
class EcritureRetenue final : public FileOperations {
public:
    explicit EcritureRetenue(const char* motif) : motif(motif) {}

    std::unique_ptr<juce::FileOutputStream> createOutputStream(const juce::File& file,
                                                               size_t taille) override {
        {
            const std::lock_guard<std::mutex> garde(m);
            if (choisi || !file.getFileName().contains(motif)) {
                return FileOperations::createOutputStream(file, taille);
            }
            choisi = true;
        }
        return std::make_unique<Flux>(file, taille, *this);
    }

    // Whether the write is held, waiting for it at most `delai`.
    bool AttendRetenue(std::chrono::seconds delai) {
        std::unique_lock<std::mutex> garde(m);
        return cv.wait_for(garde, delai, [this] { return retenue; });
    }

    void Libere() {
        const std::lock_guard<std::mutex> garde(m);
        libre = true;
        cv.notify_all();
    }

private:
    class Flux final : public juce::FileOutputStream {
    public:
        Flux(const juce::File& file, size_t taille, EcritureRetenue& ops)
            : juce::FileOutputStream(file, taille), ops(ops) {}
        bool write(const void* donnees, size_t octets) override {
            ops.Retient();
            return juce::FileOutputStream::write(donnees, octets);
        }

    private:
        EcritureRetenue& ops;
    };

    void Retient() {
        std::unique_lock<std::mutex> garde(m);
        retenue = true;
        cv.notify_all();
        cv.wait(garde, [this] { return libre; });
    }

    const juce::String motif;
    std::mutex m;
    std::condition_variable cv;
    bool choisi = false;
    bool retenue = false;
    bool libre = false;
};

// A save held in its disk work, the text's or a name file's (a change of the tree, made under the
// tree's lock), while the host's audio thread sends a program change and renders: every block
// returns meanwhile. The program change loads in the current sub-bank: at once while the text is
// written, at the first block after the save while a change of the tree runs. The text saved holds
// the sound of the moment the save began.
TEST_F(PresetSelectionTest, BlocksReturnWhileASaveWritesAndTheProgramChangeLoads) {
    constexpr std::chrono::seconds kDelai{60};
    struct Cas {
        const char* nom;
        const char* motif;
        bool chargeAussitot; // the program change loads while the write is held
    };
    const Cas cas[] = {
        {"the text's write", "Parametres", true},
        {"a name file's write", "NomInstrument", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TearDown();
        SetUp(); // a library of its own
        Instance joue(new CDuziraz(nullptr)); // no host: its calls come from two threads here
        ASSERT_EQ(joue->SetIndicePreset(0, 1, 0), 0); // A/Lead/l1
        joue->setParameter(1, 0.5f);                  // the sound the save writes

        EcritureRetenue retenue(c.motif);
        FileOperations::install(&retenue);
        int resultat = -1;
        std::thread sauve([&] { resultat = joue->WriteDuvozudParameter(); });
        EXPECT_TRUE(retenue.AttendRetenue(kDelai));
        std::atomic<int> blocs{0};
        std::atomic<bool> fini{false};
        std::thread audio([&] {
            std::vector<float> g(256), d(256);
            float* sorties[2] = {g.data(), d.data()};
            fluxtest::ListeMidi changement;
            changement.ajoute(0xC0, 2, 0); // A/Lead/l3
            joue->processEvents(changement.liste());
            while (!fini) {
                joue->processReplacing(nullptr, sorties, 256);
                ++blocs;
            }
        });
        const auto fin = std::chrono::steady_clock::now() + kDelai;
        while (blocs.load() < 3 && std::chrono::steady_clock::now() < fin) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool rendus = blocs.load() >= 3;
        EXPECT_TRUE(rendus) << "the audio thread waited for the save's disk work";
        if (!rendus) {
            retenue.Libere(); // what waits behind the write ends with it
        }
        fini = true;
        audio.join();
        if (rendus && c.chargeAussitot) {
            EXPECT_EQ(Son(*joue), "l3"); // (read without the tree, which the save may hold)
        }
        retenue.Libere();
        sauve.join();
        FileOperations::install(&ops);
        EXPECT_EQ(resultat, 0);

        std::vector<float> g(256), d(256);
        float* sorties[2] = {g.data(), d.data()};
        joue->processReplacing(nullptr, sorties, 256); // a program change kept waiting loads here
        EXPECT_EQ(Son(*joue), "l3");
        EXPECT_EQ(Position(*joue), "0,1,2");
        EXPECT_EQ(std::string(joue->NomInstrument()), "l3");
        EXPECT_NE(get(Texte(0, 1, 0)).find("TEMPS_SLOP_VCA1 5.000000e-01"), std::string::npos);
        EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(l1 l2 l3)] B[Bass(b1) Pad(p1)] C[Keys(k1)]");
        EXPECT_EQ(entries("save"), (std::set<std::string>{"P0", "P1", "P2"}));
    }
}

TEST_F(PresetSelectionTest, DeleteOfTheCurrentEntryLoadsTheFirstOfItsLevel) {
    ASSERT_EQ(i->SetIndicePreset(0, 1, 1), 0);
    i->SupprimeRepertoireInstrument(0, 1, 1);
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(l1 l3)] B[Bass(b1) Pad(p1)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "0,1,0");
    EXPECT_EQ(Son(*i), "l1");
    ExpectParametresPosition(*i);

    ASSERT_EQ(i->SetIndicePreset(1, 1, 0), 0);
    i->SupprimeRepertoireBanque(1, 1);
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(l1 l3)] B[Bass(b1)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "1,0,0");
    EXPECT_EQ(Son(*i), "b1");

    i->SupprimeRepertoireFichier(1);
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(l1 l3)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "0,0,0");
    EXPECT_EQ(Son(*i), "a1");
    ExpectParametresPosition(*i);
    EXPECT_EQ(i->GetLockCount(), 0);

    // Deletes elsewhere, after the position: nothing loaded, the position kept.
    ASSERT_EQ(i->SetIndicePreset(0, 0, 1), 0);
    i->setParameter(2, 0.3f);
    i->SupprimeRepertoireInstrument(0, 1, 0);
    i->SupprimeRepertoireFichier(1);
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(l3)]");
    EXPECT_EQ(Position(*i), "0,0,1");
    EXPECT_EQ(i->getParameter(2), 0.3f);
    EXPECT_EQ(Noms(*i), "A/Bass/a2 A/Bass/a2");
}

TEST_F(PresetSelectionTest, CreationsHoldTheSoundPlayingAndSelectTheNewEntry) {
    const auto joue = [this] {
        i->setParameter(1, 0.5f);
        i->setParameter(2, 0.3f);
    };
    const auto expectSonJoue = [this](const std::string& texte) {
        EXPECT_NE(get(texte).find("TEMPS_SLOP_VCA1 5.000000e-01"), std::string::npos) << texte;
    };

    // The editor's new preset: a selection that keeps the sound, then the creation.
    ASSERT_EQ(i->SetIndicePreset(1, 0, 0), 0);
    joue();
    i->CopieEnCours(1);
    ASSERT_EQ(i->SetIndicePreset(0, 1, 2), 0);
    i->CopieEnCours(0);
    EXPECT_EQ(i->getParameter(2), 0.3f);
    i->NewInstrument();
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(Default0 l1 l2 l3)] B[Bass(b1) Pad(p1)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "0,1,0");
    EXPECT_EQ(Noms(*i), "A/Lead/Default0 A/Lead/Default0");
    ExpectParametresPosition(*i);
    expectSonJoue(Texte(0, 1, 0));

    // New sub-bank in bank B.
    i->CopieEnCours(1);
    ASSERT_EQ(i->SetIndicePreset(1, 0, 0), 0);
    i->CopieEnCours(0);
    i->NewBanque();
    EXPECT_EQ(describeDisk(),
              "A[Bass(a1 a2) Lead(Default0 l1 l2 l3)] B[Bass(b1) Default0(Default0) Pad(p1)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "1,1,0");
    ExpectParametresPosition(*i);
    expectSonJoue(Texte(1, 1, 0));

    // New bank: sorted among the others.
    i->NewFichier();
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(Default0 l1 l2 l3)] B[Bass(b1) Default0(Default0) Pad(p1)] "
                              "C[Keys(k1)] Default0[Default0(Default0)]");
    EXPECT_EQ(Position(*i), "3,0,0");
    EXPECT_EQ(i->getParameter(696), 3.0f / 5.0f);
    expectSonJoue(Texte(3, 0, 0));
}

TEST_F(PresetSelectionTest, RenameFindsThePositionAgainAndSavesTheSound) {
    ASSERT_EQ(i->SetIndicePreset(0, 1, 2), 0);
    i->setParameter(1, 0.5f);
    ASSERT_EQ(i->EcritureNomInstrument("0l", 0, 1, 2), 0); // sorts first
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(0l l1 l2)] B[Bass(b1) Pad(p1)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "0,1,0");
    EXPECT_EQ(Noms(*i), "A/Lead/0l A/Lead/0l");
    EXPECT_NE(get(Texte(0, 1, 0)).find("TEMPS_SLOP_VCA1 5.000000e-01"), std::string::npos);
    ExpectParametresPosition(*i);

    ASSERT_EQ(i->EcritureNomBanque("Aaa", 0, 1), 0);
    EXPECT_EQ(describeDisk(), "A[Aaa(0l l1 l2) Bass(a1 a2)] B[Bass(b1) Pad(p1)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "0,0,0");
    EXPECT_EQ(Noms(*i), "A/Aaa/0l A/Aaa/0l");
    ExpectParametresPosition(*i);
}

// A save finds its preset by the names of the preset last loaded or saved. When the host has moved
// the position into "All" since, without a load, the entry "All" lists there is not the one saved:
// it keeps its names and its text.
TEST_F(PresetSelectionTest, ASaveAfterTheHostMovedThePositionIntoAllSavesThePresetOfItsNames) {
    ASSERT_EQ(i->SetIndicePreset(1, 1, 0), 0); // B/Pad/p1
    i->setParameter(1, 0.5f);
    const std::string disque = describeDisk();
    const std::string texteL1 = get(Texte(0, 1, 0));
    i->setParameter(697, 0.25f);
    i->setParameter(696, 0.75f); // "All", its Lead, l1 (A/Lead/l1)
    ASSERT_EQ(Position(*i), "3,1,0");
    EXPECT_EQ(i->WriteDuvozudParameter(), 0);
    EXPECT_EQ(describeDisk(), disque);
    EXPECT_EQ(get(Texte(0, 1, 0)), texteL1);
    EXPECT_NE(get(Texte(1, 1, 0)).find("TEMPS_SLOP_VCA1 5.000000e-01"), std::string::npos);
    EXPECT_EQ(Position(*i), "1,1,0");
    EXPECT_EQ(Noms(*i), "B/Pad/p1 B/Pad/p1");
}

TEST_F(PresetSelectionTest, RefusedRenameKeepsThePositionAndItsNames) {
    ASSERT_EQ(i->SetIndicePreset(0, 1, 2), 0);
    const std::string disk = describeDisk();
    for (const char* text : {"", "..", "."}) {
        EXPECT_NE(i->EcritureNomFichier(text, 0), 0) << '"' << text << '"';
        EXPECT_NE(i->EcritureNomBanque(text, 0, 1), 0) << '"' << text << '"';
        EXPECT_NE(i->EcritureNomInstrument(text, 0, 1, 2), 0) << '"' << text << '"';
    }
    EXPECT_EQ(describeDisk(), disk);
    EXPECT_EQ(Position(*i), "0,1,2");
    EXPECT_EQ(Noms(*i), "A/Lead/l3 A/Lead/l3");
    ExpectParametresPosition(*i);
}

TEST_F(PresetSelectionTest, LoadWhoseTextDoesNotOpenAnswersOne) {
    ASSERT_EQ(i->SetIndicePreset(0, 0, 1), 0);
    std::filesystem::remove(dataDir / Texte(0, 1, 1));
    EXPECT_EQ(i->SetIndicePreset(0, 1, 1), 1);
    EXPECT_EQ(i->GetLockCount(), 0);
    EXPECT_EQ(Position(*i), "0,1,1");
    EXPECT_EQ(std::string(i->NomInstrument()), "a2"); // the names of the last load
}

TEST_F(PresetSelectionTest, ExportsWriteThePositionAndImportsTakeAUniqueName) {
    EXPECT_EQ(i->ExportBank(nullptr), 1);
    struct Cas {
        int64_t b, s, p;
        int (CDuziraz::*exporte)(CCPFileIO*);
        const char* fichier;
    };
    // Through "All" (index 3) the entries are read from their home folders.
    const Cas cas[] = {
        {0, 1, 1, &CDuziraz::ExportSubbank, "BANK A SBNK Lead PRST l1 PRST l2 PRST l3"},
        {0, 1, 1, &CDuziraz::ExportPreset, "BANK A SBNK Lead PRST l2"},
        {3, 0, 2, &CDuziraz::ExportPreset, "BANK B SBNK Bass PRST b1"},
        {3, 0, 2, &CDuziraz::ExportSubbank, "BANK All SBNK Bass PRST a1 PRST a2 PRST b1"},
        {3, 0, 2, &CDuziraz::ExportBank,
         "BANK All SBNK Bass PRST a1 PRST a2 PRST b1 SBNK Lead PRST l1 PRST l2 PRST l3 SBNK Pad PRST p1 "
         "SBNK Keys PRST k1"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fichier);
        ASSERT_EQ(i->SetIndicePreset(c.b, c.s, c.p), 0);
        int resultat = -1;
        EXPECT_EQ(Exporte(c.exporte, resultat), c.fichier);
        EXPECT_EQ(resultat, 0);
    }
    EXPECT_NE(presets_test::readFile(CheminExport()).find(Nombre(sons["b1"])), std::string::npos);

    // Imported twice beside the bank of its name, and once under "All"'s name: none of them
    // stands for another bank. The position is found again by name; nothing is loaded.
    const std::string sousBanque = (dataDir / "sousbanque.xqb").string();
    int resultat = -1;
    ASSERT_EQ(Exporte(&CDuziraz::ExportSubbank, resultat), "BANK All SBNK Bass PRST a1 PRST a2 PRST b1");
    std::filesystem::rename(CheminExport(), sousBanque);
    ASSERT_EQ(Exporte(&CDuziraz::ExportPreset, resultat), "BANK B SBNK Bass PRST b1");
    ASSERT_EQ(i->SetIndicePreset(2, 0, 0), 0);
    i->setParameter(2, 0.3f);
    EXPECT_EQ(Importe(CheminExport()), 0);
    EXPECT_EQ(Importe(CheminExport()), 0);
    EXPECT_EQ(Importe(sousBanque), 0);
    EXPECT_EQ(describeDisk(), "A[Bass(a1 a2) Lead(l1 l2 l3)] All0[Bass(a1 a2 b1)] B[Bass(b1) Pad(p1)] "
                              "B0[Bass(b1)] B1[Bass(b1)] C[Keys(k1)]");
    EXPECT_EQ(Position(*i), "5,0,0");
    EXPECT_EQ(Noms(*i), "C/Keys/k1 C/Keys/k1");
    EXPECT_EQ(i->getParameter(2), 0.3f);
    ASSERT_EQ(i->SetIndicePreset(4, 0, 0), 0);
    EXPECT_EQ(Son(*i), "b1");

    // A file that is no exchange file: nothing changes, the answer is still 0.
    presets_test::writeFile(CheminExport(), "not a bank");
    EXPECT_EQ(Importe(CheminExport()), 0);
    EXPECT_EQ(i->GetNbrFichiers(), 7);
}

} // namespace
