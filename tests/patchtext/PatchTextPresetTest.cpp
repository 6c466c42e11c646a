// Loading and saving a preset through the preset tree: the position brought into range, the
// "All" bank's home folders, the names, the re-application of every parameter, the creations of
// a save, and the failures that leave the old text in place.

#include "PatchTextTestSupport.h"

#include "patchtext/PatchTextPreset.h"
#include "presets/CSubBank.h"
#include "presets/PresetTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace patchtext_test;
using presets_test::BankLayout;
using presets_test::ScriptedFileOperations;

namespace {

class PatchTextPresetTest : public presets_test::PresetTreeTest {
protected:
    void SetUp() override {
        PresetTreeTest::SetUp();
        build(kBibliotheque);
        put(kTexteA2, "Nom du fichier      : A\n@ATTR auteur=Zalk\nTEMPS_SLOP_VCA1 2.500000e-01\n");
        put(kTexteB1, "TEMPS_SLOP_VCA1 7.500000e-01\n");
    }

    int Charge(std::int64_t b, std::int64_t s, std::int64_t p) {
        Positionne(b, s, p);
        return ReadDuvozudParameter(*tree, instance.position, instance.record, instance);
    }
    void Positionne(std::int64_t b, std::int64_t s, std::int64_t p) {
        instance.position.indiceFichier = b;
        instance.position.indiceBanque = s;
        instance.position.indiceInstrument = p;
    }
    int Sauve() { return WriteDuvozudParameter(*tree, instance.position, instance.record, instance); }
    std::string Noms() const {
        const PositionPreset& p = instance.position;
        return std::string(p.nomFichier) + "/" + p.nomBanque + "/" + p.nomInstrument + " " +
               p.nouveauNomFichier + "/" + p.nouveauNomBanque + "/" + p.nouveauNomInstrument;
    }
    std::string Indices() const {
        const PositionPreset& p = instance.position;
        return std::to_string(p.indiceFichier) + "," + std::to_string(p.indiceBanque) + "," +
               std::to_string(p.indiceInstrument);
    }
    // A sound unlike the init patch, with two cables plugged.
    void Sonorite() {
        SetParameter(instance.record, 1, 0.125f);
        SetParameter(instance.record, 23, 0.3f);
        SetParameter(instance.record, 588, 0.0f);
    }
    void ExpectSonorite(const PatchRecord& record) {
        EXPECT_EQ(GetParameter(record, 1), 0.125f);
        EXPECT_EQ(GetParameter(record, 23), 0.3f);
        EXPECT_EQ(GetParameter(record, 588), 0.0f);
    }
    // The record a fresh load of the file gives.
    PatchRecord Relu(const std::string& chemin) {
        PatchRecord record = RecordInit();
        CJuceFileIO fichier(&settings);
        EXPECT_EQ(fichier.Open(chemin.c_str(), "rt"), 0);
        LireTextePatch(fichier, record, nullptr);
        return record;
    }

    static inline const std::vector<BankLayout> kBibliotheque = {
        {"A", {{"Bass", {"a1", "a2"}}, {"Lead", {"l1"}}}},
        {"B", {{"Bass", {"b1"}}, {"Pad", {"p1"}}}},
    };
    static constexpr const char* kTexteA1 = "save/P0/B0/I0/Parametres";
    static constexpr const char* kTexteA2 = "save/P0/B0/I1/Parametres";
    static constexpr const char* kTexteB1 = "save/P1/B0/I0/Parametres";
    Instance instance;
};

TEST_F(PatchTextPresetTest, LoadReadsTheTextTakesTheNamesAndReappliesEveryParameter) {
    SetParameter(instance.record, 2, 0.9f); // the previous sound: gone with the init patch
    ASSERT_EQ(Charge(0, 0, 1), 0);
    EXPECT_EQ(instance.journal, "panic defaut nom display ");
    EXPECT_EQ(GetParameter(instance.record, 1), 0.25f);
    EXPECT_EQ(GetParameter(instance.record, 2), GetParameter(RecordInit(), 2));
    EXPECT_EQ(Noms(), "A/Bass/a2 A/Bass/a2");
    EXPECT_STREQ(instance.record.programPath, "A/Bass/a2");
    EXPECT_EQ(instance.position.nbrFichiers, 3);
    EXPECT_EQ(instance.position.nbrBanques, 2);
    EXPECT_EQ(instance.position.nbrInstruments, 2);
    ASSERT_EQ(instance.appliques.size(), 799u);
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        EXPECT_EQ(instance.appliques[static_cast<std::size_t>(index)].first, index);
        EXPECT_EQ(instance.appliques[static_cast<std::size_t>(index)].second,
                  GetParameter(instance.record, index));
    }
    const CPreset* a2 = tree->GetBankAt(0)->GetSubBankAt(0)->GetPresetAt(1);
    ASSERT_EQ(a2->GetNbAttributs(), 1);
    EXPECT_STREQ(a2->GetAttributAt(0)->GetValue(), "Zalk");
}

TEST_F(PatchTextPresetTest, PositionWrapsAndAllReadsTheHomeFolder) {
    ASSERT_EQ(Charge(3, 0, 1), 0); // beyond the banks: bank 0
    EXPECT_EQ(Indices(), "0,0,1");
    // Before the first bank: "All"; its "Bass" lists a1, a2, b1; b1 lives in P1/B0/I0.
    ASSERT_EQ(Charge(-1, 0, 2), 0);
    EXPECT_EQ(Indices(), "2,0,2");
    EXPECT_EQ(GetParameter(instance.record, 1), 0.75f);
    EXPECT_EQ(Noms(), "All/Bass/b1 All/Bass/b1");
    EXPECT_STREQ(instance.record.programPath, "All/Bass/b1");
    ASSERT_EQ(Charge(0, -1, 7), 0); // the last sub-bank; beyond its presets: the first
    EXPECT_EQ(Indices(), "0,1,0");
}

TEST_F(PatchTextPresetTest, MissingTextAnswersOneAndKeepsTheNames) {
    ASSERT_EQ(Charge(0, 0, 1), 0);
    instance.appliques.clear();
    instance.journal.clear();
    std::filesystem::remove(dataDir / kTexteA1);
    SetParameter(instance.record, 1, 0.9f);
    EXPECT_EQ(Charge(0, 0, 0), 1);
    EXPECT_EQ(instance.journal, "panic defaut ");
    EXPECT_EQ(GetParameter(instance.record, 1), GetParameter(RecordInit(), 1));
    EXPECT_EQ(Noms(), "A/Bass/a2 A/Bass/a2");
    EXPECT_TRUE(instance.appliques.empty());
}

TEST_F(PatchTextPresetTest, LoadWhileCopyingMovesThePositionAndKeepsTheSound) {
    Sonorite();
    instance.position.copieEnCours = 1;
    ASSERT_EQ(Charge(0, 0, 1), 0);
    EXPECT_EQ(instance.journal, "panic nom display ");
    ExpectSonorite(instance.record);
    EXPECT_EQ(Noms(), "A/Bass/a2 A/Bass/a2");
    EXPECT_EQ(instance.appliques.size(), 799u);
    EXPECT_EQ(tree->GetBankAt(0)->GetSubBankAt(0)->GetPresetAt(1)->GetNbAttributs(), 0);
    std::filesystem::remove(dataDir / kTexteA1);
    EXPECT_EQ(Charge(0, 0, 0), 1);
}

TEST_F(PatchTextPresetTest, SaveWritesTheSoundIntoThePresetOfItsNames) {
    ASSERT_EQ(Charge(0, 0, 1), 0);
    Sonorite();
    ASSERT_EQ(Sauve(), 0);
    const std::string texte = get(kTexteA2);
    EXPECT_EQ(texte.rfind("Nom du fichier      : A\nNom de la banque    : Bass\nNom de l'instrument : a2\n"
                          "@ATTR auteur=Zalk\nTEMPS_ATTAQUE_VCA1 ",
                          0),
              0u);
    ExpectSonorite(Relu(kTexteA2));
    EXPECT_EQ(describe(*tree),
              "A[Bass(a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)] All[Bass(a1 a2 b1) Lead(l1) Pad(p1)]");
    EXPECT_EQ(Indices(), "0,0,1");
    EXPECT_EQ(GetParameter(instance.record, 696), 0.0f);
    EXPECT_EQ(GetParameter(instance.record, 697), 0.0f);
    EXPECT_EQ(GetParameter(instance.record, 698), 0.5f);
    EXPECT_STREQ(instance.record.programPath, "A/Bass/a2");
}

TEST_F(PatchTextPresetTest, SaveMakesAgainWhatNoLongerBearsTheNames) {
    ASSERT_EQ(Charge(1, 1, 0), 0);
    std::snprintf(instance.position.nouveauNomFichier, kTailleNomPosition, "C");
    std::snprintf(instance.position.nouveauNomInstrument, kTailleNomPosition, "c1");
    Sonorite();
    ASSERT_EQ(Sauve(), 0);
    EXPECT_EQ(realBanks(*tree), "A[Bass(a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)] C[Pad(c1)]");
    EXPECT_EQ(Noms(), "C/Pad/c1 C/Pad/c1");
    EXPECT_EQ(Indices(), "2,0,0");
    ExpectSonorite(Relu("save/P2/B0/I0/Parametres"));
}

TEST_F(PatchTextPresetTest, CreationFlagsMakeNewEntriesAndTheSaveGoesThere) {
    ASSERT_EQ(Charge(0, 0, 0), 0);
    const std::string a1 = get(kTexteA1);
    Sonorite();
    instance.position.creerInstrument = 1;
    ASSERT_EQ(Sauve(), 0);
    EXPECT_EQ(instance.position.creerInstrument, 0);
    EXPECT_EQ(realBanks(*tree), "A[Bass(Default0 a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)]");
    EXPECT_EQ(Noms(), "A/Bass/Default0 A/Bass/Default0");
    EXPECT_EQ(Indices(), "0,0,0");
    ExpectSonorite(Relu(kTexteA1));
    EXPECT_EQ(get("save/P0/B0/I1/Parametres"), a1);

    // A new bank from "All": the save leaves "All".
    ASSERT_EQ(Charge(2, 0, 0), 0);
    Sonorite();
    instance.position.creerFichier = 1;
    ASSERT_EQ(Sauve(), 0);
    EXPECT_EQ(realBanks(*tree),
              "A[Bass(Default0 a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)] Default0[Default0(Default0)]");
    EXPECT_EQ(Indices(), "2,0,0");
    ExpectSonorite(Relu("save/P2/B0/I0/Parametres"));
}

TEST_F(PatchTextPresetTest, SaveThroughAllWritesTheHomeFolder) {
    ASSERT_EQ(Charge(2, 0, 2), 0); // "All", Bass, b1 (home 1, 0, 0)
    Sonorite();
    ASSERT_EQ(Sauve(), 0);
    EXPECT_EQ(get(kTexteB1).rfind(
                  "Nom du fichier      : B\nNom de la banque    : Bass\nNom de l'instrument : b1\n", 0),
              0u);
    ExpectSonorite(Relu(kTexteB1));
    EXPECT_EQ(Noms(), "All/Bass/b1 All/Bass/b1");
    EXPECT_EQ(Indices(), "2,0,2");
    EXPECT_EQ(GetParameter(instance.record, 696), 2.0f / 3.0f);
}

// Through "All" a new preset goes into the listed preset's home sub-bank, and the sound goes into
// the new preset, whichever place the new name sorts to; the listed preset keeps its name and text.
TEST_F(PatchTextPresetTest, NewPresetThroughAllReceivesTheSound) {
    tree.reset();
    std::filesystem::remove_all(dataDir / "save");
    build({{"A", {{"Bass", {"a1"}}}}, {"B", {{"Bass", {"Alto"}}}}});
    ASSERT_EQ(Charge(2, 0, 1), 0); // Alto, home (1, 0, 0); "Default0" sorts after it
    const std::string alto = get(kTexteB1);
    Sonorite();
    instance.position.creerInstrument = 1;
    ASSERT_EQ(Sauve(), 0);
    EXPECT_EQ(realBanks(*tree), "A[Bass(a1)] B[Bass(Alto Default0)]");
    EXPECT_EQ(get(kTexteB1), alto);
    ExpectSonorite(Relu("save/P1/B0/I1/Parametres"));
    EXPECT_EQ(Noms(), "All/Bass/Default0 All/Bass/Default0");
    EXPECT_EQ(Indices(), "2,0,2");
}

// "All" may list presets of one name from two banks: the save goes to the one listed at the position.
TEST_F(PatchTextPresetTest, SaveThroughAllKeepsToTheListedPresetAmongEqualNames) {
    tree.reset();
    std::filesystem::remove_all(dataDir / "save");
    build({{"A", {{"Bass", {"x"}}}}, {"B", {{"Bass", {"x"}}}}});
    put("save/P0/B0/I0/Parametres", "TEMPS_SLOP_VCA1 0.5\n");
    put("save/P1/B0/I0/Parametres", "TEMPS_SLOP_VCA1 0.5\n");
    ASSERT_EQ(Charge(2, 0, 1), 0); // B's x
    Sonorite();
    ASSERT_EQ(Sauve(), 0);
    EXPECT_EQ(get("save/P0/B0/I0/Parametres"), "TEMPS_SLOP_VCA1 0.5\n");
    ExpectSonorite(Relu("save/P1/B0/I0/Parametres"));
    EXPECT_EQ(Indices(), "2,0,1");
}

// No bank takes the name of "All", typed or as the next start reads it back: a save through "All"
// writes the preset shown there, not one of a bank that would be found by that name.
TEST_F(PatchTextPresetTest, SaveThroughAllWritesThePresetShownWhateverABankIsCalled) {
    for (const char* nom : {"All", "All Things"}) {
        SCOPED_TRACE(nom);
        tree.reset();
        std::filesystem::remove_all(dataDir / "save");
        build(kBibliotheque);
        tree->EcritureNomFichier(nom, 0);
        tree.reset();
        tree = std::make_unique<PresetTree>(&settings); // the next start reads the names back
        put(kTexteB1, "TEMPS_SLOP_VCA1 7.500000e-01\n");
        ASSERT_EQ(Charge(2, 0, 2), 0); // "All", Bass, b1 (home 1, 0, 0)
        Sonorite();
        ASSERT_EQ(Sauve(), 0);
        ExpectSonorite(Relu(kTexteB1));
        EXPECT_EQ(realBanks(*tree), "A[Bass(a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)]");
        EXPECT_EQ(Noms(), "All/Bass/b1 All/Bass/b1");
        EXPECT_EQ(Indices(), "2,0,2");
    }
}

// A library made before no bank could take the name "All" may hold one: a save through "All" still
// writes the preset shown there, and a save in that bank still lands in it.
TEST_F(PatchTextPresetTest, ABankNamedAllOnDiskTakesNoSaveThroughAll) {
    tree.reset();
    std::filesystem::remove_all(dataDir / "save");
    build({{"All", {{"Bass", {"a1", "a2"}}, {"Lead", {"l1"}}}}, {"B", {{"Bass", {"b1"}}, {"Pad", {"p1"}}}}});
    ASSERT_EQ(Charge(2, 0, 2), 0); // "All", Bass, b1 (home 1, 0, 0)
    Sonorite();
    ASSERT_EQ(Sauve(), 0);
    ExpectSonorite(Relu(kTexteB1));
    EXPECT_EQ(realBanks(*tree), "All[Bass(a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)]");
    EXPECT_EQ(Noms(), "All/Bass/b1 All/Bass/b1");
    EXPECT_EQ(Indices(), "2,0,2");
    ASSERT_EQ(Charge(0, 0, 1), 0); // the user's "All", Bass, a2
    Sonorite();
    ASSERT_EQ(Sauve(), 0);
    ExpectSonorite(Relu(kTexteA2));
    EXPECT_EQ(realBanks(*tree), "All[Bass(a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)]");
    EXPECT_EQ(Indices(), "0,0,1");
}

TEST_F(PatchTextPresetTest, FailedSaveIsReportedAndTheOldTextStays) {
    ASSERT_EQ(Charge(0, 0, 1), 0);
    const std::string avant = get(kTexteA2);
    Sonorite();
    SetParameter(instance.record, 698, 0.9f);

    // The three name files the save rewrites come first; the fourth stream is the text's.
    ops.failCall(ScriptedFileOperations::OutputStream, 4);
    EXPECT_EQ(Sauve(), 1);
    ops.limitWrites(2000);
    EXPECT_LT(Sauve(), 0);
    ops.limitWrites(static_cast<size_t>(-1));
    ops.failCall(ScriptedFileOperations::Replace, 4);
    EXPECT_LT(Sauve(), 0);

    EXPECT_EQ(get(kTexteA2), avant);
    EXPECT_EQ(GetParameter(instance.record, 698), 0.9f); // the position parameters are not refreshed
    EXPECT_EQ(entries("save/P0/B0/I1"), (std::set<std::string>{"NomInstrument", "Parametres"}));
}

} // namespace
