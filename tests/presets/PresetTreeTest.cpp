/*
 * Tests PresetTree, the bank, sub-bank and preset library kept in numbered folders under "save".
 * The tests cover how the synthetic "All" bank merges the real banks' sub-banks by name, how
 * lookups answer out of range, and how sorting, creating, renaming and deleting keep the tree and
 * the folders in step. They also cover how refused names and listener notices are reported. Each
 * test builds its library through the fixture's build and compares the describe, realBanks and
 * describeDisk listings. The scripted file operations record folder moves and can fail a chosen
 * kind of call, and installed dialogs record each message shown.
 */
#include "ExchangeTestSupport.h"
#include "PresetTreeTestSupport.h"

#include "presets/PresetDialogs.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using presets_test::BankLayout;
using presets_test::PresetTreeTest;
using presets_test::RecordedNotices;
using presets_test::ScriptedFileOperations;

namespace {

// Records every notification into a shared log, with the number of banks it saw at that moment.
class RecordingListener : public PresetTreeListener {
public:
    // Keeps references, not copies, of the log and of the tree pointer, so both must outlive the
    // listener.
    RecordingListener(std::vector<std::string>& log, const std::string& label, const PresetTree*& tree)
        : log(log), label(label), tree(tree) {}
    void BankListChanged() override { record("bank"); }
    void SubBankListChanged() override { record("sub-bank"); }
    void PresetListChanged() override { record("preset"); }

private:
    // An entry is the label, the list name, a space and the bank count. For example, listener "1:"
    // told of the bank list while three real banks exist logs "1:bank 3".
    void record(const char* list) { log.push_back(label + list + " " + std::to_string(tree->GetNbBank())); }

    std::vector<std::string>& log;
    std::string label;
    const PresetTree*& tree;
};

// Both banks have a "Bass" sub-bank, so the merged "All" has three sub-banks, and its Bass holds
// a1 a2 b1.
const std::vector<BankLayout> kExample = {
    {"A", {{"Bass", {"a1", "a2"}}, {"Lead", {"l1"}}}},
    {"B", {{"Bass", {"b1"}}, {"Pad", {"p1"}}}},
};

// Reads the first token of a preset's parameter text. In these tests that token is the folder path
// the preset was first written at, such as "P1/B0/I0".
std::string readToken(CCPFileIO& file) {
    char token[64] = {};
    file.ScanString(token, sizeof token);
    return token;
}

// With no real banks, "All" is the only file and sits at index 0, so GetBankAt(0) and
// GetBankAt(GetNbBank()) return the same bank. All has no sub-banks, so lectureNomBanque answers
// "Error". All is never writable.
TEST_F(PresetTreeTest, LibraryWithoutBanksHasOnlyAll) {
    PresetTree& t = build({});
    EXPECT_EQ(t.GetNbBank(), 0);
    EXPECT_EQ(t.GetNbrFichiers(), 1);
    EXPECT_STREQ(t.lectureNomFichier(0), "All");
    EXPECT_EQ(t.GetNbrBanque(0), 0);
    EXPECT_EQ(t.GetNbrInstrument(0, 0), 0);
    EXPECT_STREQ(t.lectureNomBanque(0, 0), "Error");
    EXPECT_FALSE(t.IsBankWritable(0));
    EXPECT_EQ(t.GetBankAt(0), t.GetBankAt(t.GetNbBank()));
    EXPECT_NE(t.GetBankAt(0), nullptr);
}

TEST_F(PresetTreeTest, AllMergesSubBanksByNameWithHomeIndices) {
    // "All" sits after the real banks, at index GetNbBank(), which is 2 here.
    PresetTree& t = build(kExample);
    EXPECT_EQ(describe(t),
              "A[Bass(a1 a2) Lead(l1)] B[Bass(b1) Pad(p1)] All[Bass(a1 a2 b1) Lead(l1) Pad(p1)]");

    // The entries of "All" are the banks' own presets, each with its place at home.
    CBank* all = t.GetBankAt(2);
    // Each row gives a sub-bank and preset index inside All, then the expected home bank, sub-bank
    // and preset. For example, All's Bass entry 2 is b1 with home {1,0,0}, because A's two Bass
    // presets come first.
    const struct {
        int s, p, home[3];
    } entries[] = {
        {0, 0, {0, 0, 0}}, {0, 1, {0, 0, 1}}, {0, 2, {1, 0, 0}}, {1, 0, {0, 1, 0}}, {2, 0, {1, 1, 0}}};
    for (const auto& e : entries) {
        const CPreset* entry = all->GetSubBankAt(e.s)->GetPresetAt(e.p);
        // Pointer equality shows that All holds the real banks' own CPreset objects, not copies.
        EXPECT_EQ(entry, t.GetBankAt(e.home[0])->GetSubBankAt(e.home[1])->GetPresetAt(e.home[2]));
        EXPECT_EQ(entry->homeBank, e.home[0]);
        EXPECT_EQ(entry->homeSubBank, e.home[1]);
        EXPECT_EQ(entry->homePreset, e.home[2]);
    }
    EXPECT_STREQ(t.lectureNomFichier(2), "All");
    EXPECT_FALSE(t.IsBankWritable(2));
    EXPECT_TRUE(t.IsBankWritable(1));

    // A preset selected through "All" opens its text through its home fields.
    const CPreset* b1 = all->GetSubBankAt(0)->GetPresetAt(2);
    // The home indices address the real bank, so the text read is b1's own, at P1/B0/I0.
    auto text = t.OuvrirFichierMultiPatchLecture(b1->homeBank, b1->homeSubBank, b1->homePreset);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(readToken(*text), "P1/B0/I0");

    // A rename moves the preset in its sub-bank and the home fields follow.
    ASSERT_EQ(t.EcritureNomInstrument("a0", 0, 0, 1), 0);
    EXPECT_EQ(describe(t),
              "A[Bass(a0 a1) Lead(l1)] B[Bass(b1) Pad(p1)] All[Bass(a0 a1 b1) Lead(l1) Pad(p1)]");
    EXPECT_EQ(t.GetBankAt(2)->GetSubBankAt(0)->GetPresetAt(0)->homePreset, 0);
    // The folders carry the same names as the tree's real banks, so the rename reached disk.
    EXPECT_EQ(describeDisk(), realBanks(t));
}

TEST_F(PresetTreeTest, IndicesBeyondTheBanksAndMissingItems) {
    PresetTree& t = build(
        {{"A", {{"Bass", {"a1"}}, {"Lead", {"l1"}}}}, {"B", {{"Bass", {"b1"}}}}, {"C", {{"Lead", {"c1"}}}}});
    // Index 3 is All here, since there are three real banks. Its Bass and Lead are each merged
    // from two banks. Index 4 is past All and gives a count of 0 and a nullptr bank.
    EXPECT_EQ(t.GetNbrBanque(3), 2);
    EXPECT_EQ(t.GetNbrInstrument(3, 0), 2);
    EXPECT_EQ(t.GetNbrInstrument(3, 5), 0);
    // A missing sub-bank of a real bank, or a bank index of -1, gives -1, while a missing sub-bank
    // of All gives 0.
    EXPECT_EQ(t.GetNbrInstrument(0, 5), -1);
    EXPECT_EQ(t.GetNbrInstrument(-1, 0), -1);
    EXPECT_EQ(t.GetNbrBanque(4), 0);
    EXPECT_EQ(t.GetBankAt(4), nullptr);
    EXPECT_EQ(t.GetBankAt(-1), nullptr);
    EXPECT_STREQ(t.lectureNomFichier(-1), "Error");
    EXPECT_STREQ(t.lectureNomBanque(0, 2), "Error");
    // All's Lead lists l1 and then c1, so its preset 1 is c1.
    EXPECT_STREQ(t.lectureNomInstrument(3, 1, 1), "c1");
    EXPECT_STREQ(t.lectureNomInstrument(0, 0, 1), "Error");
    // SearchBankName finds only real banks, so "All" gives -1.
    EXPECT_EQ(t.SearchBankName("B"), 1);
    EXPECT_EQ(t.SearchBankName("All"), -1);
    // The path is built from the number alone, even though there is no bank 7.
    EXPECT_EQ(t.getBankPath(7), "save/P7");

    // "All" names no bank for a change; every change of a missing item answers as documented.
    char name[PresetTree::kNameBufferSize] = "X";
    // Creating inside All (index 3) or inside a missing sub-bank returns -1. Deleting a bank or a
    // preset of All returns 0 and a sub-bank of All returns -1, and the describe check below shows
    // nothing changed.
    EXPECT_EQ(t.CreerRepertoireInstrument(name, 3, 0), -1);
    EXPECT_EQ(t.CreerRepertoireBanque(name, name, 3), -1);
    EXPECT_EQ(t.CreerRepertoireInstrument(name, 0, 2), -1);
    EXPECT_EQ(t.EcritureNomFichier("X", 3), -1);
    EXPECT_EQ(t.EcritureNomBanque("X", 0, 2), -1);
    EXPECT_EQ(t.EcritureNomInstrument("X", 0, 0, 1), -1);
    EXPECT_EQ(t.DeleteBank(3), 0);
    EXPECT_EQ(t.DeleteSubBank(3, 0), -1);
    EXPECT_EQ(t.DeletePreset(3, 0, 0), 0);
    EXPECT_EQ(describe(t), "A[Bass(a1) Lead(l1)] B[Bass(b1)] C[Lead(c1)] All[Bass(a1 b1) Lead(l1 c1)]");

    // Parameter texts: a preset folder without "Parametres" does not open for reading.
    std::filesystem::remove(dataDir / "save/P0/B0/I0/Parametres");
    // Without its Parametres file a preset cannot be opened for reading, but opening for writing
    // creates the file again, and the byte written reads back from disk.
    EXPECT_EQ(t.OuvrirFichierMultiPatchLecture(0, 0, 0), nullptr);
    auto written = t.OuvrirFichierMultiPatchEcriture(0, 0, 0);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Write("x", 1, 1), 0);
    EXPECT_EQ(written->Close(), 0);
    EXPECT_EQ(get("save/P0/B0/I0/Parametres"), "x");
}

// Factory banks (the third BankLayout field set to true) come before user banks. Within each group
// names compare byte by byte, so uppercase sorts before lowercase, and "Zed" appears once in each
// group.
TEST_F(PresetTreeTest, BanksSortFactoryFirstThenUserEachByByteOrder) {
    const std::vector<BankLayout> mixed = {{"beta", {}},       {"Zed", {}, true}, {"Alpha", {}},
                                           {"Bass", {}, true}, {"alpha", {}},     {"Zed", {}}};
    const std::string sorted = "Bass[] Zed[] Alpha[] Zed[] alpha[] beta[]";
    PresetTree& t = build(mixed);
    EXPECT_EQ(t.Sort(), 0);
    EXPECT_EQ(realBanks(t), sorted);
    EXPECT_EQ(describeDisk(), sorted);
    // After the sort each bank's folder number equals its index, so the folders were renumbered as
    // well.
    for (int b = 0; b < t.GetNbBank(); ++b) {
        EXPECT_EQ(t.GetBankAt(b)->folderNumber, b);
    }
    // Index 0 is a factory bank and is not writable. Index 2 is the first user bank.
    EXPECT_FALSE(t.IsBankWritable(0));
    EXPECT_TRUE(t.IsBankWritable(2));

    // The same banks in the reverse order end in the same order.
    std::filesystem::remove_all(dataDir / "save");
    tree.reset();
    PresetTree& reversed = build(std::vector<BankLayout>(mixed.rbegin(), mixed.rend()));
    reversed.Sort();
    EXPECT_EQ(realBanks(reversed), sorted);
}

// A taken name gets the lowest free number: "Bass" becomes "Bass1" because "Bass0" exists. An
// empty name becomes "Default" plus a number. The check is case-sensitive, so "bass" is kept.
TEST_F(PresetTreeTest, CreatesMakeNamesUniqueInTheirScope) {
    PresetTree& t =
        build({{"Bass", {{"Sub", {"Bass", "Bass0"}}}}, {"Bass0", {{"Sub", {"x"}}}}, {"Default0", {}}});
    // Each lambda creates one kind of item from the name buffer, and the create call overwrites
    // that buffer with the name it used.
    const auto newBank = [&](char* n) {
        char sub[PresetTree::kNameBufferSize] = "S", preset[PresetTree::kNameBufferSize] = "P";
        return t.CreerRepertoireFichier(n, sub, preset);
    };
    const auto newSubBank = [&](char* n) {
        char preset[PresetTree::kNameBufferSize] = "P";
        return t.CreerRepertoireBanque(n, preset, 0);
    };
    const auto newPreset = [&](char* n) {
        // The sub-bank "Sub" is looked up on each call because the sub-bank creates earlier in the
        // cases add Default0 before it in sort order.
        return t.CreerRepertoireInstrument(n, 0, t.GetBankAt(0)->SearchSubBankName("Sub"));
    };
    const struct {
        const char* what;
        std::function<int(char*)> create;
        const char* requested;
        const char* used;
    } cases[] = {
        {"bank", newBank, "Bass", "Bass1"},       {"bank", newBank, "", "Default1"},
        {"bank", newBank, "bass", "bass"},        {"sub-bank", newSubBank, "Sub", "Sub0"},
        {"sub-bank", newSubBank, "", "Default0"}, {"preset", newPreset, "Bass", "Bass1"},
        {"preset", newPreset, "", "Default0"},    {"preset", newPreset, "", "Default1"},
    };
    // The requested text is copied into a writable buffer because each create rewrites its
    // argument.
    for (const auto& c : cases) {
        char name[PresetTree::kNameBufferSize];
        std::strcpy(name, c.requested);
        EXPECT_EQ(c.create(name), 0) << c.what << " " << c.requested;
        EXPECT_STREQ(name, c.used) << c.what << " " << c.requested;
    }
    // Bank Bass also gained the sub-banks Default0 and Sub0, each holding preset "P", and its
    // sub-banks are sorted by name.
    EXPECT_EQ(realBanks(t), "Bass[Default0(P) Sub(Bass Bass0 Bass1 Default0 Default1) Sub0(P)] "
                            "Bass0[Sub(x)] Bass1[S(P)] Default0[] Default1[S(P)] bass[S(P)]");
    EXPECT_EQ(describeDisk(), realBanks(t));

    // A new bank's sub-bank and preset get their own generated names, written back as well.
    char bank[128] = "", sub[128] = "", preset[128] = "";
    // With all three buffers empty, each level gets a generated name within its own scope. The
    // bank becomes Default2 because Default0 and Default1 are taken, while its new sub-bank and
    // preset both start at Default0.
    ASSERT_EQ(t.CreerRepertoireFichier(bank, sub, preset), 0);
    EXPECT_STREQ(bank, "Default2");
    EXPECT_STREQ(sub, "Default0");
    EXPECT_STREQ(preset, "Default0");
    // The new preset's Parametres file exists and is empty.
    EXPECT_EQ(get("save/P" + std::to_string(t.SearchBankName("Default2")) + "/B0/I0/Parametres"), "");
}

// An empty name, "." and ".." are no names: a rename refuses them with nothing changed, and a create
// takes a generated name instead.
TEST_F(PresetTreeTest, WhatIsNoNameIsNeverWritten) {
    PresetTree& t = build({{"A", {{"Bass", {"a1"}}}}});
    const std::string before = describeDisk();
    // The disk is compared after every text, so a write by any one rename is caught.
    for (const char* text : {"", ".", ".."}) {
        EXPECT_EQ(t.EcritureNomFichier(text, 0), -1) << '"' << text << '"';
        EXPECT_EQ(t.EcritureNomBanque(text, 0, 0), -1) << '"' << text << '"';
        EXPECT_EQ(t.EcritureNomInstrument(text, 0, 0, 0), -1) << '"' << text << '"';
        EXPECT_EQ(describeDisk(), before) << '"' << text << '"';
    }
    EXPECT_EQ(realBanks(t), "A[Bass(a1)]");

    char bank[PresetTree::kNameBufferSize] = "..", sub[PresetTree::kNameBufferSize] = ".",
         preset[PresetTree::kNameBufferSize] = "..";
    // Every buffer holds a no-name, yet the create succeeds and takes generated names at all three
    // levels.
    ASSERT_EQ(t.CreerRepertoireFichier(bank, sub, preset), 0);
    EXPECT_STREQ(bank, "Default0");
    char name[PresetTree::kNameBufferSize] = ".";
    ASSERT_EQ(t.CreerRepertoireInstrument(name, 0, 0), 0);
    EXPECT_STREQ(name, "Default0");
    // The generated preset sorts before a1 inside Bass.
    EXPECT_EQ(realBanks(t), "A[Bass(Default0 a1)] Default0[Default0(Default0)]");
    EXPECT_EQ(describeDisk(), realBanks(t));
}

// A name is what the library reads back of it, its first run of bytes 33..122: texts that come back
// empty (" ", "{}", "~~", a lone accented letter) or as "." or ".." are no names either, wherever a
// create or a rename gives one; and a name with more after its first word is still one.
TEST_F(PresetTreeTest, WhatIsReadBackAsNoNameIsNeverWritten) {
    PresetTree& t = build({{"A", {{"Bass", {"a1"}}}}});
    const std::string before = describeDisk();
    // By the 33..122 rule, '{', '}', '~' and '|' fall outside the range, so "{}" and "~~" read
    // back empty. "\t." and " .. " read back as "." and "..", and so does "|..|".
    for (const char* text : {" ", "{}", "~~", "\xe9", "\t.", " .. ", "|..|"}) {
        SCOPED_TRACE('"' + std::string(text) + '"');
        EXPECT_EQ(t.EcritureNomFichier(text, 0), -1);
        EXPECT_EQ(t.EcritureNomBanque(text, 0, 0), -1);
        EXPECT_EQ(t.EcritureNomInstrument(text, 0, 0, 0), -1);
        EXPECT_EQ(describeDisk(), before);
    }
    EXPECT_EQ(realBanks(t), "A[Bass(a1)]");

    char bank[PresetTree::kNameBufferSize] = " ", sub[PresetTree::kNameBufferSize] = "{}",
         preset[PresetTree::kNameBufferSize] = "\t.";
    ASSERT_EQ(t.CreerRepertoireFichier(bank, sub, preset), 0);
    EXPECT_STREQ(bank, "Default0");
    EXPECT_STREQ(sub, "Default0");
    EXPECT_STREQ(preset, "Default0");
    char name[PresetTree::kNameBufferSize] = "~~";
    ASSERT_EQ(t.CreerRepertoireInstrument(name, 0, 0), 0);
    EXPECT_STREQ(name, "Default0");
    // "a1 b" is accepted although it reads back as "a1". The tree keeps the whole name
    // (realBanks), while the disk listing shows what is read back.
    EXPECT_EQ(t.EcritureNomInstrument("a1 b", 0, 0, 1), 0) << "a name with a space is one";
    EXPECT_EQ(realBanks(t), "A[Bass(Default0 a1 b)] Default0[Default0(Default0)]");
    EXPECT_EQ(describeDisk(), "A[Bass(Default0 a1)] Default0[Default0(Default0)]");
}

// Names are kept up to 127 bytes. A 128-byte request is refused, and so is a taken 127-byte name,
// because its numbered form would need 128 bytes. A taken 126-byte name gets "0" appended and
// reaches exactly 127 bytes.
TEST_F(PresetTreeTest, NamesWhoseUniqueFormDoesNotFitAreRefused) {
    RecordedNotices messages;
    presets_test::installDialogs(messages);
    const std::string fits(127, 'x'), tooLong(128, 'x'), taken126(126, 'y'), taken127(127, 'z');
    PresetTree& t = build({{"Bank", {{"Sub", {taken126, taken127}}}}});
    std::vector<std::string> log;
    const PresetTree* seen = &t;
    RecordingListener listener(log, "", seen);
    t.AddPresetTreeListener(&listener);

    const std::string taken126Unique = taken126 + "0";
    const struct {
        std::string requested;
        std::string used; // empty: refused
    } cases[] = {{fits, fits}, {tooLong, ""}, {taken126, taken126Unique}, {taken127, ""}};
    for (const auto& c : cases) {
        // The 300-byte buffer holds the 128-byte request with room to spare.
        std::vector<char> name(300, '\0');
        std::strcpy(name.data(), c.requested.c_str());
        const int before = t.GetNbrInstrument(0, 0);
        log.clear();
        messages.shown.clear();
        const int code = t.CreerRepertoireInstrument(name.data(), 0, 0);
        // On a refusal, the caller's buffer, the item count and the listeners are all untouched,
        // and exactly one message is shown.
        if (!c.used.empty()) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(name.data(), c.used);
            EXPECT_EQ(t.GetNbrInstrument(0, 0), before + 1);
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_EQ(code, -1) << c.requested.size();
            EXPECT_EQ(name.data(), c.requested) << "the caller's buffer is left alone";
            EXPECT_EQ(t.GetNbrInstrument(0, 0), before);
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(messages.shown,
                      std::vector<std::string>{"Unable to rename | This name contains invalid characters"});
        }
    }
    // A new bank or sub-bank is refused whole when any of its names does not fit.
    char bank[300] = "New", sub[300] = "Sub", preset[300];
    std::strcpy(preset, tooLong.c_str());
    // The preset name is too long, so neither the bank nor the sub-bank is created. The final
    // listing holds only the four presets made above.
    EXPECT_EQ(t.CreerRepertoireFichier(bank, sub, preset), -1);
    EXPECT_EQ(t.CreerRepertoireBanque(sub, preset, 0), -1);
    EXPECT_EQ(realBanks(t),
              "Bank[Sub(" + fits + " " + taken126 + " " + taken126Unique + " " + taken127 + ")]");
    EXPECT_EQ(describeDisk(), realBanks(t));
    // The recording dialogs are removed because messages is a local that ends with this test.
    PresetDialogs::install(nullptr);
}

// The library reads a name back as its first word: a name made beside a sibling that it would come back
// like ("Factory Extras" beside "Factory", "My Pads" beside "My Bank") is numbered from that word, as a
// name that is taken is, so that no two siblings come back under one name at the next start.
TEST_F(PresetTreeTest, CreatesNumberANameThatWouldReadBackLikeASiblings) {
    // A bank, a sub-bank and a preset are all named "Factory", so each level starts with a
    // "Factory" sibling.
    PresetTree& t = build({{"Factory", {{"Factory", {"Factory"}}}}});
    const auto factory = [&] { return t.SearchBankName("Factory"); };
    // These lookups are by name because each create re-sorts the banks and sub-banks.
    const auto factorySub = [&] { return t.GetBankAt(factory())->SearchSubBankName("Factory"); };
    const auto newBank = [&](char* n) {
        char sub[PresetTree::kNameBufferSize] = "S", preset[PresetTree::kNameBufferSize] = "P";
        return t.CreerRepertoireFichier(n, sub, preset);
    };
    const auto newSubBank = [&](char* n) {
        char preset[PresetTree::kNameBufferSize] = "P";
        return t.CreerRepertoireBanque(n, preset, factory());
    };
    const auto newPreset = [&](char* n) { return t.CreerRepertoireInstrument(n, factory(), factorySub()); };
    // The three creates run over the same cases, and each level yields the same names in its own
    // scope.
    const std::function<int(char*)> levels[] = {newBank, newSubBank, newPreset};
    // Siblings made in this session keep their whole names until the next start.
    for (const auto& create : levels) {
        for (const char* sibling : {"My Bank", "Default0 Pads"}) {
            char name[PresetTree::kNameBufferSize];
            std::strcpy(name, sibling);
            ASSERT_EQ(create(name), 0);
            ASSERT_STREQ(name, sibling);
        }
    }
    const struct {
        const char* requested;
        const char* used;
    } cases[] = {
        {"Factory Extras", "Factory0"},
        {"Factory", "Factory1"}, // the same name, numbered as ever
        {"My Pads", "My0"},
        {"", "Default1"}, // the name the editor's "New ..." entries ask for
    };
    // "Factory Extras" reads back as "Factory", which is taken, so it becomes Factory0, and
    // "Factory" then takes Factory1. "My Pads" matches "My Bank" read back as "My", so it becomes
    // My0. An empty name becomes Default1 because "Default0 Pads" reads back as "Default0".
    for (const auto& create : levels) {
        for (const auto& c : cases) {
            char name[PresetTree::kNameBufferSize];
            std::strcpy(name, c.requested);
            EXPECT_EQ(create(name), 0) << c.requested;
            EXPECT_STREQ(name, c.used) << c.requested;
        }
    }
    // The disk shows read-back names, so "My Bank" and "Default0 Pads" appear as "My" and
    // "Default0".
    EXPECT_EQ(
        describeDisk(),
        "Default0[S(P)] Default1[S(P)] Factory[Default0(P) Default1(P) Factory(Default0 Default1 Factory "
        "Factory0 Factory1 My My0) Factory0(P) Factory1(P) My(P) My0(P)] Factory0[S(P)] Factory1[S(P)] "
        "My[S(P)] My0[S(P)]");

    // "All" is the bank listing every preset: a bank read back so would stand for it where banks are
    // found by name, and is numbered; a sub-bank or a preset may bear it.
    const struct {
        const char* requested;
        const char* used[3]; // bank, sub-bank, preset
    } allCases[] = {
        {"All", {"All0", "All", "All"}},
        {"All Things", {"All1", "All0", "All0"}},
        {"Allegro", {"Allegro", "Allegro", "Allegro"}},
    };
    // Each level runs all three cases, and column used[level] gives that level's expected name. At
    // a bank, "All Things" becomes All1 because All0 is already taken. At a sub-bank it becomes
    // All0 because a sibling "All" exists.
    for (int level = 0; level < 3; ++level) {
        for (const auto& c : allCases) {
            char name[PresetTree::kNameBufferSize];
            std::strcpy(name, c.requested);
            EXPECT_EQ(levels[level](name), 0) << c.requested;
            EXPECT_STREQ(name, c.used[level]) << c.requested << " at level " << level;
        }
    }
    EXPECT_EQ(
        describeDisk(),
        "All0[S(P)] All1[S(P)] Allegro[S(P)] Default0[S(P)] Default1[S(P)] Factory[All(P) All0(P) "
        "Allegro(P) Default0(P) Default1(P) Factory(All All0 Allegro Default0 Default1 Factory Factory0 "
        "Factory1 My My0) Factory0(P) Factory1(P) My(P) My0(P)] Factory0[S(P)] Factory1[S(P)] My[S(P)] "
        "My0[S(P)]");
}

// A rename to a name that would read back like a sibling's is refused as a taken name is, and one longer
// than the library keeps as a name it cannot take: with the editor's message, nothing changed.
TEST_F(PresetTreeTest, RenamesRefuseANameThatWouldReadBackLikeASiblings) {
    RecordedNotices messages;
    presets_test::installDialogs(messages);
    // The Factory bank holds "Keys" and "Mine" items at every level, and so does the bank list
    // itself.
    PresetTree& t =
        build({{"Factory", {{"Factory", {"Factory", "Keys", "Mine"}}, {"Keys", {"k"}}, {"Mine", {"m"}}}},
               {"Keys", {{"S", {"p"}}}},
               {"Mine", {{"S", {"p"}}}}});
    const auto factory = [&] { return t.SearchBankName("Factory"); };
    const auto factorySub = [&] { return t.GetBankAt(factory())->SearchSubBankName("Factory"); };
    const std::function<int(const std::string&, const std::string&)> renames[] = {
        [&](const std::string& from, const std::string& to) {
            return t.EcritureNomFichier(to.c_str(), t.SearchBankName(from.c_str()));
        },
        [&](const std::string& from, const std::string& to) {
            return t.EcritureNomBanque(to.c_str(), factory(),
                                       t.GetBankAt(factory())->SearchSubBankName(from.c_str()));
        },
        [&](const std::string& from, const std::string& to) {
            const CSubBank* sub = t.GetBankAt(factory())->GetSubBankAt(factorySub());
            return t.EcritureNomInstrument(to.c_str(), factory(), factorySub(),
                                           sub->SearchPresetName(from.c_str()));
        },
    };
    // A sibling renamed in this session keeps its whole name until the next start.
    for (const auto& rename : renames) {
        // Each "Mine" becomes "My Bank", which reads back as "My", so "My" now counts as taken at
        // all three levels.
        ASSERT_EQ(rename("Mine", "My Bank"), 0);
    }
    const std::string taken = "Unable to rename | This name is already taken. Please choose another one.";
    const std::string cannotKeep = "Unable to rename | This name contains invalid characters";
    struct Case {
        std::string typed;
        std::string box; // empty: renamed
    };
    // Renamed: the longest name the library keeps.
    const Case cases[] = {
        {"Factory Extras", taken},           {"Factory", taken},         {"My", taken}, {"My Pads", taken},
        {std::string(128, 'x'), cannotKeep}, {std::string(127, 'x'), ""}};
    for (const auto& rename : renames) {
        // current follows the item's present name, because a successful rename changes what the
        // next case must search for.
        std::string current = "Keys";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            const std::string disk = describeDisk();
            messages.shown.clear();
            if (c.box.empty()) {
                EXPECT_EQ(rename(current, c.typed), 0);
                EXPECT_TRUE(messages.shown.empty());
                current = c.typed;
            } else {
                EXPECT_EQ(rename(current, c.typed), -1);
                EXPECT_EQ(messages.shown, std::vector<std::string>{c.box});
                // Each refusal leaves the disk exactly as it was.
                EXPECT_EQ(describeDisk(), disk);
            }
        }
    }
    const std::string x127(127, 'x');
    // The Keys items now bear the 127-byte name at each level, and "My Bank" is listed as "My".
    EXPECT_EQ(describeDisk(),
              "Factory[Factory(Factory My " + x127 + ") My(m) " + x127 + "(k)] My[S(p)] " + x127 + "[S(p)]");

    // "All" is the bank listing every preset: no bank may take a name read back so; a sub-bank or a
    // preset may.
    const struct {
        int level;
        std::string typed;
        std::string box; // empty: renamed
    } allCases[] = {{0, "All", taken},
                    {0, "All Things", taken},
                    {0, "Allegro", ""},
                    {1, "All Things", ""},
                    {2, "All", ""}};
    // Each level keeps its own current name, and all of them start from the 127-byte rename above.
    std::string currents[] = {x127, x127, x127};
    for (const auto& c : allCases) {
        SCOPED_TRACE(c.typed + " at level " + std::to_string(c.level));
        const std::string disk = describeDisk();
        messages.shown.clear();
        std::string& current = currents[c.level];
        if (c.box.empty()) {
            EXPECT_EQ(renames[c.level](current, c.typed), 0);
            EXPECT_TRUE(messages.shown.empty());
            current = c.typed;
        } else {
            EXPECT_EQ(renames[c.level](current, c.typed), -1);
            EXPECT_EQ(messages.shown, std::vector<std::string>{c.box});
            EXPECT_EQ(describeDisk(), disk);
        }
    }
    // The bank was renamed to "Allegro", the sub-bank to "All Things" (listed as "All"), and the
    // preset to "All".
    EXPECT_EQ(describeDisk(), "Allegro[S(p)] Factory[All(k) Factory(All Factory My) My(m)] My[S(p)]");
    PresetDialogs::install(nullptr);
}

// The save writes the names of its place again after every write: the name an item bears passes, even
// where a sibling reads back alike or the name is longer than the library now takes (both may be on
// disk from before).
TEST_F(PresetTreeTest, ARenameToTheNameItBearsPassesWhateverItsSiblings) {
    RecordedNotices messages;
    presets_test::installDialogs(messages);
    // Each level has duplicate "Twin" siblings and a 200-byte name, which a create or rename here
    // would not produce.
    const std::string longName(200, 'l');
    PresetTree& t = build({{"Twin", {{"Twin", {"Twin", "Twin", longName}}, {"Twin", {}}, {longName, {}}}},
                           {"Twin", {}},
                           {longName, {}}});
    const std::string disk = describeDisk();
    for (const std::string& name : {std::string("Twin"), longName}) {
        EXPECT_EQ(t.EcritureNomFichier(name.c_str(), t.SearchBankName(name.c_str())), 0);
        EXPECT_EQ(t.EcritureNomBanque(name.c_str(), 0, t.GetBankAt(0)->SearchSubBankName(name.c_str())), 0);
        EXPECT_EQ(t.EcritureNomInstrument(name.c_str(), 0, 0,
                                          t.GetBankAt(0)->GetSubBankAt(0)->SearchPresetName(name.c_str())),
                  0);
    }
    // Each of these renames returned 0 without a message, and the disk is unchanged.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(describeDisk(), disk);
    PresetDialogs::install(nullptr);
}

// A name refused by a change made inside a ReadLock (a save holds one across the renames it makes) is
// shown once the outermost ReadLock is let go, never while the tree is held.
TEST_F(PresetTreeTest, ARefusalInsideAReadLockIsShownOnceTheTreeIsLetGo) {
    RecordedNotices messages;
    presets_test::installDialogs(messages);
    PresetTree& t = build(kExample);
    // A name of kNameBufferSize bytes, which the rename refuses, as its -1 shows.
    const std::string tooLong(PresetTree::kNameBufferSize, 'x');
    {
        // The locks are nested, and only leaving the outer one shows the message.
        const PresetTree::ReadLock outer(t);
        {
            const PresetTree::ReadLock inner(t);
            EXPECT_EQ(t.EcritureNomInstrument(tooLong.c_str(), 0, 0, 0), -1);
        }
        EXPECT_TRUE(messages.shown.empty());
    }
    // The shown text joins the title and the message with " | ".
    EXPECT_EQ(messages.shown, std::vector<std::string>{std::string(PresetTree::kRefusedNameTitle) + " | " +
                                                       PresetTree::kRefusedNameMessage});
    // Without a ReadLock, at once.
    EXPECT_EQ(t.EcritureNomInstrument(tooLong.c_str(), 0, 0, 0), -1);
    EXPECT_EQ(messages.shown.size(), 2u);
    PresetDialogs::install(nullptr);
}

// The cases run in order, each on the tree the previous one left. Listeners are told in
// registration order, and the count is the number of banks after the change, so "create bank" logs
// 3. A sub-bank create also reports the preset list, and a bank create reports all three lists,
// innermost first. Sort, refresh and add bank tell no one.
TEST_F(PresetTreeTest, ListenersAreToldOfEachChangeInOrderAfterAllIsRefreshed) {
    PresetTree& t = build(kExample);
    std::vector<std::string> log;
    const PresetTree* seen = &t;
    RecordingListener first(log, "1:", seen), second(log, "2:", seen);
    t.AddPresetTreeListener(&first);
    t.AddPresetTreeListener(&second);

    char name[PresetTree::kNameBufferSize], sub[PresetTree::kNameBufferSize],
        preset[PresetTree::kNameBufferSize];
    const auto reset = [&](const char* text) {
        std::strcpy(name, text);
        std::strcpy(sub, "S");
        std::strcpy(preset, "P");
    };
    const struct {
        const char* operation;
        std::function<int()> run;
        std::vector<std::string> told;
    } cases[] = {
        {"create preset",
         [&] { return reset("n"), t.CreerRepertoireInstrument(name, 0, 0); },
         {"1:preset 2", "2:preset 2"}},
        {"create sub-bank",
         [&] { return reset("S"), t.CreerRepertoireBanque(name, preset, 1); },
         {"1:preset 2", "2:preset 2", "1:sub-bank 2", "2:sub-bank 2"}},
        {"create bank",
         [&] { return reset("C"), t.CreerRepertoireFichier(name, sub, preset); },
         {"1:preset 3", "2:preset 3", "1:sub-bank 3", "2:sub-bank 3", "1:bank 3", "2:bank 3"}},
        {"rename preset",
         [&] { return t.EcritureNomInstrument("q", 0, 0, 0); },
         {"1:preset 3", "2:preset 3"}},
        {"rename sub-bank", [&] { return t.EcritureNomBanque("T", 0, 0); }, {"1:sub-bank 3", "2:sub-bank 3"}},
        {"rename bank", [&] { return t.EcritureNomFichier("D", 2); }, {"1:bank 3", "2:bank 3"}},
        {"delete preset", [&] { return t.DeletePreset(0, 0, 0); }, {"1:preset 3", "2:preset 3"}},
        {"delete sub-bank", [&] { return t.DeleteSubBank(0, 0); }, {"1:sub-bank 3", "2:sub-bank 3"}},
        {"delete bank", [&] { return t.DeleteBank(1); }, {"1:bank 2", "2:bank 2"}},
        {"sort", [&] { return t.Sort(); }, {}},
        {"refresh", [&] { return t.RefreshBankAll(); }, {}},
        {"add bank", [&] { return t.AddBank(std::make_unique<CBank>(&settings), false); }, {}},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(c.run(), 0) << c.operation;
        EXPECT_EQ(log, c.told) << c.operation;
    }
    // The bank added without a notice counts in GetNbBank, so the logs below show 3.
    t.RefreshBankAll();

    // A listener registered twice is told twice; one removal leaves one registration.
    t.AddPresetTreeListener(&first);
    log.clear();
    t.NotifyBankList();
    EXPECT_EQ(log, (std::vector<std::string>{"1:bank 3", "2:bank 3", "1:bank 3"}));
    // Removals past first's last registration change nothing, and only second is left.
    t.RemovePresetTreeListener(&first);
    t.RemovePresetTreeListener(&first);
    t.RemovePresetTreeListener(&first);
    log.clear();
    t.NotifyPresetList();
    EXPECT_EQ(log, std::vector<std::string>{"2:preset 3"});

    // After ClearAll no listener is told, and only an empty All remains.
    t.ClearAll();
    log.clear();
    t.NotifyBankList();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(describe(t), "All[]");
}

TEST_F(PresetTreeTest, ListenersSeeTheChangedTree) {
    PresetTree& t = build(kExample);
    // The listener is given the All, Bass and a2 names, and the indices it records show the tree
    // already renamed and re-sorted when it is told.
    presets_test::Repositioning listener(t, "All", "Bass", "a2");
    t.AddPresetTreeListener(&listener);
    // '0' sorts before 'A' byte by byte, so B moves first and All's Bass lists b1, a1, a2.
    ASSERT_EQ(t.EcritureNomFichier("0", 1), 0); // bank B sorts first
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(listener.index[0], 2);
    EXPECT_EQ(listener.index[1], 0);
    EXPECT_EQ(listener.index[2], 2) << "All lists B's b1 first now, then a1 and a2";
    EXPECT_EQ(t.GetBankAt(2)->GetSubBankAt(0)->GetPresetAt(2)->homeBank, 1);
}

TEST_F(PresetTreeTest, RenamingABankRenumbersTheFolders) {
    PresetTree& t = build({{"Beta", {{"S", {"p"}}}}, {"Gamma", {}}, {"Zeta", {}}});
    ops.moved.clear();
    ASSERT_EQ(t.EcritureNomFichier("Alpha", 2), 0);
    // Each move is logged as "from>to". Zeta at P2, renamed Alpha, goes to temporary "0", Beta and
    // Gamma go to "1" and "2", and then each temporary becomes its P folder, so every move shown
    // targets a new name.
    EXPECT_EQ(ops.moved, (std::vector<std::string>{"P2>0", "P0>1", "P1>2", "0>P0", "1>P1", "2>P2"}));
    // NomPreset holds the name with its terminating NUL, so "Alpha" takes 6 bytes.
    EXPECT_EQ(get("save/P0/NomPreset"), std::string("Alpha", 6));
    EXPECT_EQ(realBanks(t), "Alpha[] Beta[S(p)] Gamma[]");
    EXPECT_EQ(describeDisk(), realBanks(t));
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(t.GetBankAt(b)->folderNumber, b);
    }
    EXPECT_EQ(get("save/P1/B0/I0/Parametres"), "P0/B0/I0") << "Beta's preset moved with its folder";
}

TEST_F(PresetTreeTest, DeletingABankClosesTheGap) {
    PresetTree& t = build({{"A", {{"S", {"a"}}}}, {"B", {{"S", {"b"}}}}, {"C", {{"S", {"c"}}}}});
    std::vector<std::string> log;
    const PresetTree* seen = &t;
    RecordingListener listener(log, "", seen);
    t.AddPresetTreeListener(&listener);
    ops.moved.clear();
    // Bank 1's folder is first moved aside to ".P1.deleted", then P2 shifts down through a
    // temporary. The aside folder is gone at the end, and a single bank notice reports two banks.
    ASSERT_EQ(t.SuprimeRepertoireFichier(1), 0);
    EXPECT_EQ(ops.moved, (std::vector<std::string>{"P1>.P1.deleted", "P2>1", "1>P1"}));
    EXPECT_EQ(entries("save"), (std::set<std::string>{"P0", "P1"}));
    EXPECT_EQ(describe(t), "A[S(a)] C[S(c)] All[S(a c)]");
    EXPECT_EQ(describeDisk(), realBanks(t));
    EXPECT_EQ(log, std::vector<std::string>{"bank 2"});
}

TEST_F(PresetTreeTest, NameFilesOfFactoryAndUserBanks) {
    PresetTree& t = build({{"Keys", {{"S", {"p"}}}, true}, {"Mine", {{"S", {"p"}}}}});
    ASSERT_EQ(t.EcritureNomFichier("Pads", 0), 0);
    ASSERT_EQ(t.EcritureNomFichier("Organ", 1), 0);
    // A factory bank's name file has " FACTORY" after the name and before the NUL, while a user
    // bank's holds the bare name. Sub-bank and preset names go NUL-terminated into NomBanque and
    // NomInstrument.
    EXPECT_EQ(get("save/P0/NomPreset"), std::string("Pads FACTORY\0", 13));
    EXPECT_EQ(get("save/P1/NomPreset"), std::string("Organ\0", 6));
    ASSERT_EQ(t.EcritureNomBanque("Sub", 1, 0), 0);
    ASSERT_EQ(t.EcritureNomInstrument("Pre", 1, 0, 0), 0);
    EXPECT_EQ(get("save/P1/B0/NomBanque"), std::string("Sub\0", 4));
    EXPECT_EQ(get("save/P1/B0/I0/NomInstrument"), std::string("Pre\0", 4));

    // Built again from the folders: the same names and kinds.
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(describe(*tree), "Pads[S(p)] Organ[Sub(Pre)] All[S(p) Sub(Pre)]");
    EXPECT_FALSE(tree->IsBankWritable(0));
    EXPECT_TRUE(tree->IsBankWritable(1));
}

TEST_F(PresetTreeTest, FolderFailuresLeaveTheLibraryAsItWas) {
    const std::vector<BankLayout> library = {{"A", {{"S", {"a", "b"}}}}, {"B", {{"S", {"c"}}}}};
    const std::string before = "A[S(a b)] B[S(c)]";
    const struct {
        const char* operation;
        ScriptedFileOperations::Op failing;
        std::function<int(PresetTree&)> run;
    } cases[] = {
        {"delete bank", ScriptedFileOperations::Move, [](PresetTree& t) { return t.DeleteBank(0); }},
        {"delete sub-bank", ScriptedFileOperations::Move,
         [](PresetTree& t) { return t.DeleteSubBank(0, 0); }},
        {"delete preset", ScriptedFileOperations::Move,
         [](PresetTree& t) { return t.DeletePreset(0, 0, 0); }},
        {"create bank", ScriptedFileOperations::CreateDirectory,
         [](PresetTree& t) {
             char n[128] = "C", s[128] = "S", p[128] = "P";
             return t.CreerRepertoireFichier(n, s, p);
         }},
        {"create preset", ScriptedFileOperations::OutputStream,
         [](PresetTree& t) {
             char n[128] = "c";
             return t.CreerRepertoireInstrument(n, 0, 0);
         }},
        {"rename bank", ScriptedFileOperations::Replace,
         [](PresetTree& t) { return t.EcritureNomFichier("Z", 0); }},
        {"rename preset", ScriptedFileOperations::OutputStream,
         [](PresetTree& t) { return t.EcritureNomInstrument("0", 0, 0, 1); }},
    };
    // Each case rebuilds the library from scratch and makes the scripted operations fail the given
    // kind of call. The operation must then return nonzero with both the tree and the disk
    // unchanged.
    for (const auto& c : cases) {
        std::filesystem::remove_all(dataDir / "save");
        tree.reset();
        PresetTree& t = build(library);
        ops.failCall(c.failing, 1);
        EXPECT_NE(c.run(t), 0) << c.operation;
        EXPECT_EQ(realBanks(t), before) << c.operation;
        EXPECT_EQ(describeDisk(), before) << c.operation;
    }
}

} // namespace
