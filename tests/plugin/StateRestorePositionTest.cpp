// A song saved and reopened with two instances, one of which changed the library under the other:
// the state each instance hands the host carries its position as it stands after the change, and
// the restore puts each new instance where the state's names lead. The host's side goes through
// the instances' binary interface (chunks, program changes, parameter reads); the library's changes
// are the editor's operations on the other instance. The library: the factory bank, imported at
// the first start, beside two user banks that sort around it.
#include "InstanceTestSupport.h"
#include "parameters/ParameterModel.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"
#include "presets/CJuceFileIO.h"
#include "presets/PresetTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using fluxtest::FakeHost;
using Etat = std::vector<unsigned char>;

struct Entree {
    int64_t b, s, p;
};

VstIntPtr Dispatche(CDuziraz& instance, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                    void* ptr = nullptr) {
    AEffect* e = instance.getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
}

// The state as the host takes it and keeps it.
Etat EtatDe(CDuziraz& instance) {
    void* donnees = nullptr;
    const auto taille = static_cast<std::size_t>(Dispatche(instance, effGetChunk, 0, 0, &donnees));
    EXPECT_GT(taille, 0u);
    return Etat(static_cast<unsigned char*>(donnees), static_cast<unsigned char*>(donnees) + taille);
}

void RestaureEtat(CDuziraz& instance, Etat etat) {
    Dispatche(instance, effSetChunk, 0, static_cast<VstIntPtr>(etat.size()), etat.data());
}

void ProgrammeMidi(CDuziraz& instance, unsigned char programme) {
    fluxtest::ListeMidi changement;
    changement.ajoute(0xC0, programme, 0);
    Dispatche(instance, effProcessEvents, 0, 0, changement.liste());
}

float ParametreLu(CDuziraz& instance, VstInt32 index) {
    AEffect* e = instance.getAeffect();
    return e->getParameter(e, index);
}

// What the editor's toolbar shows: the names the library lists at the position.
std::string Barre(CDuziraz& instance) {
    const int64_t b = instance.GetIndiceFichier(), s = instance.GetIndiceBanque();
    return std::string(instance.LectureNomFichier(b)) + "/" + instance.LectureNomBanque(b, s) + "/" +
           instance.LectureNomInstrument(b, s, instance.GetIndiceInstrument());
}

// Parameters 696..698, as the host reads them, hold index / count of each level.
void ExpectPositionLue(CDuziraz& instance) {
    const int64_t b = instance.GetIndiceFichier(), s = instance.GetIndiceBanque();
    const auto quotient = [](int64_t indice, int64_t nombre) {
        return static_cast<float>(indice) / static_cast<float>(nombre);
    };
    EXPECT_EQ(ParametreLu(instance, 696), quotient(b, instance.GetNbrFichiers()));
    EXPECT_EQ(ParametreLu(instance, 697), quotient(s, instance.GetNbrBanque(b)));
    EXPECT_EQ(ParametreLu(instance, 698),
              quotient(instance.GetIndiceInstrument(), instance.GetNbrInstrument(b, s)));
}

// The sound: every stored parameter but the position's.
std::vector<float> SonDe(CDuziraz& instance) {
    std::vector<float> son;
    for (VstInt32 index = 0; index < ParameterModel::kNbrParametresStockes; ++index) {
        if (index < ParameterModel::kIndicePositionFichier ||
            index > ParameterModel::kIndicePositionInstrument) {
            son.push_back(ParametreLu(instance, index));
        }
    }
    return son;
}

class StateRestorePositionTest : public presets_test::PresetTreeTest {
protected:
    void SetUp() override {
        PresetTreeTest::SetUp();
        writeLibrary({{"Alpha", {{"Bass", {"a1"}}}}, {"Zed", {{"Keys", {"k1"}}}}});
        // The factory bank, imported by the first instance as a new user's is.
        std::filesystem::create_directories(dataDir / "autoload");
        std::filesystem::copy_file(FLUXGRID_FACTORY_BANK,
                                   dataDir / "autoload" /
                                       std::filesystem::path(FLUXGRID_FACTORY_BANK).filename());
        CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    }

    void TearDown() override {
        instances.clear();
        CDuziraz::InstalleFabriqueEditeur(nullptr);
        PresetTreeTest::TearDown();
    }

    CDuziraz& Cree() {
        instances.emplace_back(new CDuziraz(FakeHost::callback));
        return *instances.back();
    }

    // The indices of the entry of these names.
    static Entree Trouve(CDuziraz& i, const std::string& banque, const std::string& sousBanque,
                         const std::string& preset) {
        Entree r{-1, -1, -1};
        const auto cherche = [](int64_t nombre, const std::string& nom, const auto& nomA) {
            for (int64_t k = 0; k < nombre; ++k) {
                if (nom == nomA(k)) {
                    return k;
                }
            }
            return int64_t{-1};
        };
        r.b = cherche(i.GetNbrFichiers(), banque, [&](int64_t k) { return i.LectureNomFichier(k); });
        r.s = cherche(i.GetNbrBanque(r.b), sousBanque, [&](int64_t k) { return i.LectureNomBanque(r.b, k); });
        r.p = cherche(i.GetNbrInstrument(r.b, r.s), preset,
                      [&](int64_t k) { return i.LectureNomInstrument(r.b, r.s, k); });
        EXPECT_GE(r.p, 0) << banque << "/" << sousBanque << "/" << preset;
        return r;
    }

    static int Choisit(CDuziraz& i, const std::string& banque, const std::string& sousBanque,
                       const std::string& preset) {
        const Entree x = Trouve(i, banque, sousBanque, preset);
        return i.SetIndicePreset(x.b, x.s, x.p);
    }

    // Exports the current bank and imports it back: a bank of the next free name beside it.
    void ExporteEtImporte(CDuziraz& i) {
        const std::string chemin = (dataDir / "echange.xqb").string();
        {
            CJuceFileIO fichier(&settings);
            ASSERT_EQ(fichier.OpenAbsolute(chemin.c_str(), "wb"), 0);
            ASSERT_EQ(i.ExportBank(&fichier), 0);
            ASSERT_EQ(fichier.Close(), 0);
        }
        CJuceFileIO fichier(&settings);
        ASSERT_EQ(fichier.OpenAbsolute(chemin.c_str(), "rb"), 0);
        EXPECT_EQ(i.ImportBank(&fichier), 0);
        fichier.Close();
    }

    std::vector<std::unique_ptr<CDuziraz>> instances;
};

// B plays Factory/Fluxgrid/04_Bass_Acid, chosen in its editor; A changes the library so that B's
// entry moves; the host takes both states, the song is closed (every instance goes, and the library
// is read again from disk) and reopened: B shows and plays 04_Bass_Acid, its parameters 696..698
// agree, and its next program change loads from Factory/Fluxgrid. Three ways:
// - B's state taken after the change, as it is: its names and its indices lead to the entry;
// - the same with the paths emptied (a state whose names lead nowhere): the indices alone must;
// - B's state taken before the change (a song saved before the library changed, which reopens in
//   the library as it is now): the names must be followed rather than the indices.
TEST_F(StateRestorePositionTest, AReopenedSongShowsThePositionAnotherInstanceMoved) {
    struct Cas {
        const char* nom;
        std::function<void(CDuziraz&)> change; // made by A
        const char* sixieme;                   // Factory/Fluxgrid's sixth preset after it
    };
    const std::vector<Cas> cas = {
        {"new bank, sorted before", [](CDuziraz& a) { a.NewFichier(); }, "06_Lead_Sync"},
        {"imported bank, sorted before",
         [&](CDuziraz& a) {
             ASSERT_EQ(Choisit(a, "Alpha", "Bass", "a1"), 0);
             ExporteEtImporte(a); // "Alpha0"
         },
         "06_Lead_Sync"},
        {"bank renamed to sort before",
         [](CDuziraz& a) {
             ASSERT_EQ(Choisit(a, "Zed", "Keys", "k1"), 0);
             ASSERT_EQ(a.EcritureNomFichier("Beta", a.GetIndiceFichier()), 0);
         },
         "06_Lead_Sync"},
        {"bank before deleted",
         [](CDuziraz& a) { a.SupprimeRepertoireFichier(Trouve(a, "Alpha", "Bass", "a1").b); },
         "06_Lead_Sync"},
        {"new sub-bank, sorted before",
         [](CDuziraz& a) {
             a.CopieEnCours(1);
             ASSERT_EQ(Choisit(a, "Factory", "Fluxgrid", "01_Glass_Echo"), 0);
             a.CopieEnCours(0);
             a.NewBanque(); // "Default0"
         },
         "06_Lead_Sync"},
        {"preset before renamed to sort after",
         [](CDuziraz& a) {
             ASSERT_EQ(Choisit(a, "Factory", "Fluxgrid", "01_Glass_Echo"), 0);
             const Entree x = Trouve(a, "Factory", "Fluxgrid", "01_Glass_Echo");
             ASSERT_EQ(a.EcritureNomInstrument("99_Glass_Echo", x.b, x.s, x.p), 0);
         },
         "07_Lead_Unison"},
        {"preset before deleted",
         [](CDuziraz& a) {
             const Entree x = Trouve(a, "Factory", "Fluxgrid", "01_Glass_Echo");
             a.SupprimeRepertoireInstrument(x.b, x.s, x.p);
         },
         "07_Lead_Unison"},
    };
    struct Prise {
        const char* nom;
        bool apres; // B's state taken after the change
        bool noms;  // the states keep their paths
    };
    const Prise prises[] = {
        {"state taken after it", true, true},
        {"state taken after it, its names emptied", true, false},
        {"state taken before it", false, true},
    };
    for (const Cas& c : cas) {
        for (const Prise& prise : prises) {
            SCOPED_TRACE(std::string(c.nom) + ", " + prise.nom);
            TearDown();
            SetUp(); // a library of its own
            CDuziraz& a = Cree();
            CDuziraz& b = Cree();
            ASSERT_EQ(Choisit(b, "Factory", "Fluxgrid", "04_Bass_Acid"), 0);
            ASSERT_EQ(Barre(b), "Factory/Fluxgrid/04_Bass_Acid");
            const std::vector<float> sonB = SonDe(b);
            Etat etatB;
            if (!prise.apres) {
                etatB = EtatDe(b);
            }
            c.change(a);
            if (HasFatalFailure()) {
                return;
            }
            const std::string barreA = Barre(a);
            Etat etatA = EtatDe(a);
            if (prise.apres) {
                etatB = EtatDe(b);
                ExpectPositionLue(b);
            }
            if (!prise.noms) {
                for (Etat* etat : {&etatA, &etatB}) {
                    std::memset(etat->data() + offsetof(PatchRecord, programPath), 0,
                                sizeof(PatchRecord::programPath));
                }
            }

            instances.clear(); // the song closed: the library is read again from disk
            CDuziraz& a2 = Cree();
            CDuziraz& b2 = Cree();
            RestaureEtat(a2, etatA);
            RestaureEtat(b2, etatB);
            EXPECT_EQ(Barre(a2), barreA);
            EXPECT_EQ(Barre(b2), "Factory/Fluxgrid/04_Bass_Acid");
            ExpectPositionLue(b2);
            EXPECT_EQ(SonDe(b2), sonB);

            ProgrammeMidi(b2, 5);
            EXPECT_EQ(Barre(b2), std::string("Factory/Fluxgrid/") + c.sixieme);
            ExpectPositionLue(b2);
            CDuziraz& reference = Cree();
            ASSERT_EQ(Choisit(reference, "Factory", "Fluxgrid", c.sixieme), 0);
            EXPECT_EQ(SonDe(b2), SonDe(reference));
        }
    }
}

// What the host and MIDI store into 696..698 after another instance moved B's entry, before anything
// of B read its position again: the value stored is compared with, and decoded in, the library as
// it now stands. A stale stored value equal to the one asked for must not pass for "already there".
TEST_F(StateRestorePositionTest, StoresAfterAnotherInstanceMovedTheEntryLeadWhereTheyAsk) {
    const auto zedDevientBeta = [](CDuziraz& a) {
        ASSERT_EQ(Choisit(a, "Zed", "Keys", "k1"), 0);
        ASSERT_EQ(a.EcritureNomFichier("Beta", a.GetIndiceFichier()), 0); // Factory moves from 1 to 2
    };
    struct Cas {
        const char* nom;
        const char* depart; // B's preset in Factory/Fluxgrid
        std::function<void(CDuziraz&)> change;
        std::function<void(CDuziraz&)> stocke; // into B, through its binary interface
        const char* barre;
        const char* charge = nullptr; // the Factory/Fluxgrid preset whose sound B then plays
    };
    const std::vector<Cas> cas = {
        {"the host's store of the bank", "04_Bass_Acid", zedDevientBeta,
         [](CDuziraz& b) {
             AEffect* e = b.getAeffect();
             e->setParameter(e, 696, 0.25f); // Beta, 1 of 4
         },
         "Beta/Keys/k1"},
        {"MIDI bank select", "04_Bass_Acid", zedDevientBeta,
         [](CDuziraz& b) {
             fluxtest::ListeMidi banque;
             banque.ajoute(0xB0, 0, 2); // Beta, 1 of 4
             Dispatche(b, effProcessEvents, 0, 0, banque.liste());
         },
         "Beta/Keys/k1"},
        {"MIDI program change", "01_Glass_Echo",
         [](CDuziraz& a) {
             ASSERT_EQ(Choisit(a, "Factory", "Fluxgrid", "26_Input_Ring_Mod"), 0);
             const Entree x = Trouve(a, "Factory", "Fluxgrid", "26_Input_Ring_Mod");
             ASSERT_EQ(a.EcritureNomInstrument("00_Ring_Mod", x.b, x.s, x.p), 0); // sorts first
         },
         [](CDuziraz& b) { ProgrammeMidi(b, 0); }, "Factory/Fluxgrid/00_Ring_Mod", "00_Ring_Mod"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TearDown();
        SetUp(); // a library of its own
        CDuziraz& a = Cree();
        CDuziraz& b = Cree();
        ASSERT_EQ(Choisit(b, "Factory", "Fluxgrid", c.depart), 0);
        c.change(a);
        if (HasFatalFailure()) {
            return;
        }
        c.stocke(b);
        EXPECT_EQ(Barre(b), c.barre);
        if (c.charge != nullptr) {
            CDuziraz& reference = Cree();
            ASSERT_EQ(Choisit(reference, "Factory", "Fluxgrid", c.charge), 0);
            EXPECT_EQ(SonDe(b), SonDe(reference));
        }
    }
}

} // namespace
