/*
 * Tests that a bank and its sub-banks keep their folders on disk in step with their in-memory
 * lists. The layout is a bank folder save/P0 with a NomPreset name file, sub-bank folders B0, B1,
 * … each holding NomBanque, and preset folders I0, I1, … each holding NomInstrument and
 * Parametres. Each test starts from the fixture's single sub-bank, adds presets, then drives Sort,
 * RemovePresetAt or RemoveSubBankAt. It compares list order, each object's folderNumber and the
 * folder contents. The scripted file operations in ops record each move and can fail the n-th call
 * of a kind, so tests can check that a failed step returns -21.
 */
#include "PresetsTestSupport.h"

#include "presets/CBank.h"
#include "presets/CJuceFileIO.h"

#include <memory>
#include <string>
#include <vector>

using presets_test::DataDirectoryTest;
using presets_test::ScriptedFileOperations;

namespace {

// A bank folder save/P0 holding one sub-bank B0, built through the classes under test.
class BanksOnDiskTest : public DataDirectoryTest {
protected:
    // Writes the bank's name file, then adds the sub-bank "Sub" with its disk flag on, so it lands
    // in save/P0/B0; sub then borrows the object the bank now owns.
    void SetUp() override {
        DataDirectoryTest::SetUp();
        put("save/P0/NomPreset", "Bank");
        auto subBank = std::make_unique<CSubBank>(&settings);
        subBank->SetName("Sub");
        // A fatal assertion in SetUp stops the test before its body runs, so the body never uses a
        // null sub.
        ASSERT_EQ(bank.AddSubBank(std::move(subBank), path, true), 0);
        sub = bank.GetSubBankAt(0);
    }

    // Adds each name in the given order to sub-bank 0, writing its folder. A failed ASSERT returns
    // only from this helper, which is why the failing name is streamed into the message.
    void addPresets(const std::vector<const char*>& names) {
        for (const char* name : names) {
            auto preset = std::make_unique<CPreset>(true);
            preset->SetName(name);
            ASSERT_EQ(sub->AddPreset(std::move(preset), path, 0, true), 0) << name;
        }
    }

    // Names in list order, the in-memory side that folderNames is compared against.
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < sub->GetNbPresets(); ++i) {
            names.push_back(sub->GetPresetAt(i)->GetName());
        }
        return names;
    }

    // The name file of every preset folder I0, I1, ... of B0, in folder order.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (int p = 0; exists("save/P0/B0/I" + std::to_string(p)); ++p) {
            names.push_back(get("save/P0/B0/I" + std::to_string(p) + "/NomInstrument"));
        }
        return names;
    }

    // Every preset's folder number equals its position.
    void expectNumbersFollowTheList() const {
        for (int i = 0; i < sub->GetNbPresets(); ++i) {
            EXPECT_EQ(sub->GetPresetAt(i)->folderNumber, i);
        }
    }

    // path is the bank folder relative to the data directory and is passed to every on-disk call;
    // sub stays owned by bank.
    const std::string path = "save/P0";
    CBank bank{&settings};
    CSubBank* sub = nullptr;
};

// Checks what a new preset gets on disk: the fourth preset goes to I3, holding only its name file
// and an empty Parametres.
TEST_F(BanksOnDiskTest, CreatingWritesTheFoldersAndNameFiles) {
    EXPECT_EQ(get("save/P0/B0/NomBanque"), "Sub");
    addPresets({"one", "two", "three"});
    addPresets({"My Lead"});
    EXPECT_EQ(entries("save/P0/B0/I3"), (std::set<std::string>{"NomInstrument", "Parametres"}));
    EXPECT_EQ(get("save/P0/B0/I3/NomInstrument"), "My Lead") << "exactly the name's bytes";
    EXPECT_EQ(get("save/P0/B0/I3/Parametres"), "");
    EXPECT_EQ(sub->GetPresetAt(3)->folderNumber, 3);

    // Readers take the first token of a name file: a name with a space comes back as its first word.
    CJuceFileIO file(&settings);
    // The relative path is resolved through settings, the same way the classes under test write
    // it.
    ASSERT_EQ(file.Open("save/P0/B0/I3/NomInstrument", "rb"), 0);
    char name[64];
    EXPECT_EQ(file.ScanString(name, sizeof name), 0);
    EXPECT_STREQ(name, "My");
}

// Out-of-range indexes give null. SearchPresetName returns the first match, so the duplicate "dup"
// gives 0, and a missing name gives -1.
TEST_F(BanksOnDiskTest, LookupsAndCounts) {
    addPresets({"dup", "x", "dup"});
    EXPECT_EQ(sub->GetPresetAt(-1), nullptr);
    EXPECT_EQ(sub->GetPresetAt(3), nullptr);
    EXPECT_EQ(sub->SearchPresetName("dup"), 0);
    EXPECT_EQ(sub->SearchPresetName("none"), -1);
    EXPECT_EQ(bank.SearchSubBankName("Sub"), 0);
    EXPECT_EQ(bank.GetSubBankAt(1), nullptr);

    // These static counters read the disk, not the lists.
    EXPECT_EQ(CBank::GetNbSubBankFile(&settings, path), 1);
    EXPECT_EQ(CBank::GetNbPrstFile(&settings, path, 0), 3);
    // Once I1 loses its name file, the count sees only I0 and gives 1. IsPresetExisting still
    // finds I2, which is checked on its own.
    std::filesystem::remove(dataDir / "save/P0/B0/I1/NomInstrument");
    EXPECT_EQ(CBank::GetNbPrstFile(&settings, path, 0), 1) << "a missing name file ends the count";
    EXPECT_EQ(CBank::IsPresetExisting(&settings, path, 0, 2), 0);

    // With P0, P1 and P3 present, GetNbBank stops at the missing P2 and gives 2, while
    // IsBankExisting finds P3 directly.
    put("save/P1/NomPreset", "B");
    put("save/P3/NomPreset", "D");
    EXPECT_EQ(CBank::GetNbBank(&settings), 2) << "P3 lies behind the gap at P2";
    EXPECT_EQ(CBank::IsBankExisting(&settings, 3), 0);
    EXPECT_EQ(CBank::IsBankExisting(&settings, 2), -1);
}

// The order is byte-wise, so "Alpha" precedes "alpha" because 'A' is 0x41 and 'a' is 0x61.
// firstAlpha, added before the second "alpha", must end at index 1 ahead of it.
TEST_F(BanksOnDiskTest, SortIsStableAndByteWise) {
    addPresets({"beta", "Alpha", "alpha"});
    CPreset* firstAlpha = sub->GetPresetAt(2);
    addPresets({"alpha"});
    ASSERT_EQ(sub->Sort(path, 0), 0);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Alpha", "alpha", "alpha", "beta"}));
    EXPECT_EQ(sub->GetPresetAt(1), firstAlpha) << "equal names keep their order";
    EXPECT_EQ(folderNames(), listedNames());
    expectNumbersFollowTheList();
    // ComparePresets is a strict less-than: true for "Alpha" before "alpha".
    EXPECT_TRUE(CSubBank::ComparePresets(sub->GetPresetAt(0), sub->GetPresetAt(1)));

    // Clears the recorded moves so that only the second sort's renames are seen.
    ops.moved.clear();
    ASSERT_EQ(sub->Sort(path, 0), 0);
    EXPECT_TRUE(ops.moved.empty()) << "a list in folder order renames nothing";
}

TEST_F(BanksOnDiskTest, RemovingAPresetThenSortingClosesTheGap) {
    addPresets({"a", "b", "c", "d"});
    std::unique_ptr<CPreset> removed;
    // Removing "b" deletes I1 but leaves I2 and I3 under their old numbers until a sort.
    ASSERT_EQ(sub->RemovePresetAt(path, 0, 1, removed), 0);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->name, "b");
    EXPECT_EQ(entries("save/P0/B0"), (std::set<std::string>{"NomBanque", "I0", "I2", "I3"}));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "c", "d"}));

    ops.moved.clear();
    ASSERT_EQ(sub->Sort(path, 0), 0);
    EXPECT_EQ(ops.moved, (std::vector<std::string>{"I2>1", "I3>2", "1>I1", "2>I2"}));
    EXPECT_EQ(entries("save/P0/B0"), (std::set<std::string>{"NomBanque", "I0", "I1", "I2"}));
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"a", "c", "d"}));
    expectNumbersFollowTheList();
    // After the removal, index 3 is past the three presets, so the call fails with -1.
    EXPECT_EQ(sub->RemovePresetAt(path, 0, 3, removed), -1);
}

// A pre-existing folder named like a temporary one ("1") must survive the sort with its content
// untouched.
TEST_F(BanksOnDiskTest, AStrayBareNumberFolderIsLeftAlone) {
    addPresets({"a", "b", "c", "d"});
    put("save/P0/B0/1/NomInstrument", "stray");
    std::unique_ptr<CPreset> removed;
    ASSERT_EQ(sub->RemovePresetAt(path, 0, 0, removed), 0);
    ASSERT_EQ(sub->Sort(path, 0), 0);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(entries("save/P0/B0"), (std::set<std::string>{"NomBanque", "I0", "I1", "I2", "1"}));
    EXPECT_EQ(get("save/P0/B0/1/NomInstrument"), "stray");
}

// Reversing four presets moves all four folders, and each takes two renames, so failing move 1
// through 8 covers every rename of a full sort. Each failure must return -21 and leave names,
// numbers and folders as before.
TEST_F(BanksOnDiskTest, AFailedRenameLeavesFoldersAndListsUnchanged) {
    addPresets({"d", "c", "b", "a"});
    const std::set<std::string> before = entries("save/P0/B0");
    for (int failing = 1; failing <= 8; ++failing) {
        SCOPED_TRACE("move " + std::to_string(failing) + " fails");
        ops.failCall(ScriptedFileOperations::Move, failing);
        EXPECT_EQ(sub->Sort(path, 0), -21);
        EXPECT_EQ(listedNames(), (std::vector<std::string>{"d", "c", "b", "a"}));
        EXPECT_EQ(folderNames(), listedNames());
        expectNumbersFollowTheList();
        EXPECT_EQ(entries("save/P0/B0"), before);
        // Moves the scripted failure out of reach before the next round.
        ops.failCall(ScriptedFileOperations::Move, 1000);
    }

    // Removal also goes through a move; when it fails, nothing is handed out and the list keeps
    // all four presets.
    ops.failCall(ScriptedFileOperations::Move, 1);
    std::unique_ptr<CPreset> removed;
    EXPECT_EQ(sub->RemovePresetAt(path, 0, 1, removed), -21);
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"d", "c", "b", "a"}));
    EXPECT_EQ(entries("save/P0/B0"), before);

    ops.failCall(ScriptedFileOperations::Move, 1);
    std::unique_ptr<CSubBank> removedSub;
    // A failed sub-bank removal keeps the sub-bank counted and its presets' folders matching the
    // list.
    EXPECT_EQ(bank.RemoveSubBankAt(path, 0, removedSub), -21);
    EXPECT_EQ(bank.GetNbSubBank(), 1);
    EXPECT_EQ(folderNames(), listedNames());

    ops.failCall(ScriptedFileOperations::Move, 1000);
    // With no failure scheduled, the same list now sorts, showing the earlier failures left it
    // intact.
    EXPECT_EQ(sub->Sort(path, 0), 0);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Disk and list may disagree (another session removed a folder): the list still follows its order.
TEST_F(BanksOnDiskTest, APresetWhoseFolderIsMissing) {
    addPresets({"c", "b", "a"});
    // Deletes "b"'s folder. The sort still reorders the list, moving "c" from I0 to I2 and "a"
    // from I2 to I0, while I1 stays absent.
    std::filesystem::remove_all(dataDir / "save/P0/B0/I1");
    ASSERT_EQ(sub->Sort(path, 0), 0);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "b", "c"}));
    expectNumbersFollowTheList();
    EXPECT_EQ(entries("save/P0/B0"), (std::set<std::string>{"NomBanque", "I0", "I2"}));
    EXPECT_EQ(get("save/P0/B0/I0/NomInstrument"), "a");
    EXPECT_EQ(get("save/P0/B0/I2/NomInstrument"), "c");

    std::unique_ptr<CPreset> removed;
    // Removing "b", whose folder is already gone, still succeeds; the next sort moves "c" from I2
    // to I1.
    ASSERT_EQ(sub->RemovePresetAt(path, 0, 1, removed), 0) << "a folder gone already";
    ASSERT_EQ(sub->Sort(path, 0), 0);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(BanksOnDiskTest, APresetWhoseFolderCannotBeMadeIsNotListed) {
    addPresets({"a"});
    // The first directory creation fails, so "b" is neither listed nor left as a folder.
    ops.failCall(ScriptedFileOperations::CreateDirectory, 1);
    auto preset = std::make_unique<CPreset>();
    preset->SetName("b");
    EXPECT_EQ(sub->AddPreset(std::move(preset), path, 0, true), -21);
    EXPECT_EQ(sub->GetNbPresets(), 1);
    EXPECT_FALSE(exists("save/P0/B0/I1"));

    ops.failCall(ScriptedFileOperations::Replace, 2); // the empty "Parametres" cannot take its place
    preset = std::make_unique<CPreset>();
    preset->SetName("c");
    EXPECT_EQ(sub->AddPreset(std::move(preset), path, 0, true), -21);
    EXPECT_EQ(sub->GetNbPresets(), 1);
    EXPECT_FALSE(exists("save/P0/B0/I1")) << "the half-made folder is removed";
}

// Pad, Bass and lead go to B1 to B3; a byte-wise sort gives Bass, Pad, Sub, lead, moving Sub's
// folder from B0 to B2 with its presets inside.
TEST_F(BanksOnDiskTest, SubBanks) {
    addPresets({"p0", "p1"});
    for (const char* name : {"Pad", "Bass", "lead"}) {
        auto subBank = std::make_unique<CSubBank>(&settings);
        subBank->SetName(name);
        ASSERT_EQ(bank.AddSubBank(std::move(subBank), path, true), 0);
    }
    ASSERT_EQ(bank.Sort(path), 0);
    std::vector<std::string> names;
    for (int s = 0; s < bank.GetNbSubBank(); ++s) {
        names.push_back(bank.GetSubBankAt(s)->GetName());
        EXPECT_EQ(bank.GetSubBankAt(s)->folderNumber, s);
        EXPECT_EQ(get("save/P0/B" + std::to_string(s) + "/NomBanque"), names.back());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Pad", "Sub", "lead"}));
    EXPECT_EQ(get("save/P0/B2/I1/NomInstrument"), "p1") << "presets move with their sub-bank";

    std::unique_ptr<CSubBank> removed;
    // Index 2 now holds the fixture's sub-bank, so the same object is handed back and its folder
    // B2 is deleted; the next sort moves lead from B3 to B2.
    ASSERT_EQ(bank.RemoveSubBankAt(path, 2, removed), 0);
    EXPECT_EQ(removed.get(), sub);
    EXPECT_FALSE(exists("save/P0/B2"));
    ASSERT_EQ(bank.Sort(path), 0);
    EXPECT_EQ(entries("save/P0"), (std::set<std::string>{"NomPreset", "B0", "B1", "B2"}));
    EXPECT_EQ(get("save/P0/B2/NomBanque"), "lead");
    // No sub-bank folder 7 exists, so the delete returns -1.
    EXPECT_EQ(bank.DeleteSubBankFile(path, 7), -1);
}

// AddPresetAll lists another sub-bank's presets by pointer. Adding the merged sub-bank with an
// empty path and false writes nothing to disk.
TEST_F(BanksOnDiskTest, TheAllBankListsPresetsItDoesNotOwn) {
    addPresets({"a", "b"});
    CBank all(&settings);
    auto merged = std::make_unique<CSubBank>(&settings);
    merged->SetName("Sub");
    for (int p = 0; p < sub->GetNbPresets(); ++p) {
        merged->AddPresetAll(sub->GetPresetAt(p));
    }
    all.AddSubBank(std::move(merged), "", false);
    EXPECT_EQ(all.GetSubBankAt(0)->GetPresetAt(1), sub->GetPresetAt(1));

    // RemoveAllSubBank hands the sub-banks back and empties the bank.
    auto dropped = all.RemoveAllSubBank();
    EXPECT_EQ(all.GetNbSubBank(), 0);
    dropped.clear(); // destroys the merged sub-bank, not the presets it listed
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "b"}));
}

// The static renames work on folder numbers alone. RenameFileTemp moves I0 of B0 to the bare 5,
// and RenameFile moves bare 5 to I5. The CBank pair does the same for B folders, so B0 becomes B3
// with I5 inside.
TEST_F(BanksOnDiskTest, StaticRenames) {
    addPresets({"a"});
    EXPECT_EQ(CSubBank::RenameFileTemp(&settings, path, 0, 0, 5), 0);
    EXPECT_TRUE(exists("save/P0/B0/5"));
    EXPECT_EQ(CSubBank::RenameFile(&settings, path, 0, 5), 0);
    EXPECT_TRUE(exists("save/P0/B0/I5"));
    EXPECT_EQ(CSubBank::RenameFile(&settings, path, 0, 5), -21) << "no bare 5 any more";
    EXPECT_EQ(CBank::RenameFileTemp(&settings, path, 0, 3), 0);
    EXPECT_EQ(CBank::RenameFile(&settings, path, 3), 0);
    EXPECT_TRUE(exists("save/P0/B3/I5"));
}

} // namespace
