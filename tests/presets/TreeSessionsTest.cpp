// Sessions: the count of "running" files, the session file around the cache, the change markers and the
// reload of a tree that another session marked.

#include "TreeCacheTestSupport.h"

#include <string>
#include <vector>

using presets_test::golden;
using presets_test::kCache;
using presets_test::kSessionFile;
using presets_test::kSessionFolder;
using presets_test::records;
using presets_test::SessionTest;

namespace {

// Logs which lists it was told of.
class ListLog : public PresetTreeListener {
public:
    void BankListChanged() override { told.push_back("bank"); }
    void SubBankListChanged() override { told.push_back("sub-bank"); }
    void PresetListChanged() override { told.push_back("preset"); }
    std::vector<std::string> told;
};

TEST_F(SessionTest, SessionsAreTheFilesBeginningWithRunning) {
    PresetTree& t = build({});
    const struct {
        std::vector<std::string> files;
        int count;
    } cases[] = {
        {{}, 0},
        {{"running"}, 1},
        {{"Running", "run", "running-old.txt"}, 1},
        {{"running", "running2", "xrunning"}, 2},
        {{"running-dir/x"}, 0}, // a folder is no session
    };
    EXPECT_EQ(t.GetNbSessions(), 0) << "no session folder";
    for (const auto& c : cases) {
        std::filesystem::remove_all(dataDir / PluginSpecific::kProductId);
        std::filesystem::create_directories(dataDir / PluginSpecific::kProductId);
        for (const std::string& file : c.files) {
            put(kSessionFolder + file, "");
        }
        EXPECT_EQ(t.GetNbSessions(), c.count) << ::testing::PrintToString(c.files);
    }
}

TEST_F(SessionTest, WithoutSessionsNothingIsMarkedAndEveryStartReadsTheFolders) {
    writeLibrary({{"Disk", {{"S", {"d"}}}}});
    put(kCache, golden("tree-cache-basses.dat")); // left by an earlier run, stale
    put("modified1", "");
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(tree->sessionNumber, 1);
    EXPECT_EQ(realBanks(*tree), "Disk[S(d)]");
    EXPECT_EQ(records(get(kCache))[2], "BANK:Disk") << "the stale cache was replaced";

    char name[PresetTree::kNameBufferSize] = "e";
    ASSERT_EQ(tree->CreerRepertoireInstrument(name, 0, 0), 0);
    EXPECT_EQ(tree->UpdateSessionTree(), 0);
    EXPECT_EQ(topFiles(), (std::set<std::string>{kCache, "modified1"})) << "no marker made, none taken";
    tree.reset();
    EXPECT_FALSE(exists(kSessionFile));
}

TEST_F(SessionTest, OneSessionLeavesTheSessionFileSoThatTheNextStartReadsTheCache) {
    sessions(1);
    PresetTree& t = build({{"A", {{"S", {"a"}}}}});
    EXPECT_EQ(t.sessionNumber, 2);
    char name[PresetTree::kNameBufferSize] = "b";
    ASSERT_EQ(t.CreerRepertoireInstrument(name, 0, 0), 0);
    EXPECT_EQ(topFiles(), std::set<std::string>{kCache}) << "one session marks nobody";
    tree.reset();
    ASSERT_TRUE(exists(kSessionFile));
    EXPECT_EQ(get(kSessionFile), "");

    // A bank added by hand meanwhile is not in the cache, so not in the tree until a start that
    // builds from the folders.
    put("save/P1/NomPreset", "Hand");
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(realBanks(*tree), "A[S(a b)]");
    EXPECT_FALSE(exists(kSessionFile));
    sessions(0);
    tree.reset();
    EXPECT_FALSE(exists(kSessionFile));
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(realBanks(*tree), "A[S(a b)] Hand[]");
}

TEST_F(SessionTest, EditsMarkTheOtherSessionsWhichReloadAtTheirIdle) {
    // Session 1 started alone; then two sessions run, and this process started as the third.
    PresetTree& first = build({{"A", {{"S", {"a"}}}}});
    ListLog log;
    first.AddPresetTreeListener(&log);
    sessions(2);
    PresetTree third(&settings);
    ASSERT_EQ(first.sessionNumber, 1);
    ASSERT_EQ(third.sessionNumber, 3);

    char name[PresetTree::kNameBufferSize] = "B", sub[PresetTree::kNameBufferSize] = "T",
         preset[PresetTree::kNameBufferSize] = "b";
    ASSERT_EQ(third.CreerRepertoireFichier(name, sub, preset), 0);
    EXPECT_EQ(topFiles(), (std::set<std::string>{kCache, "modified1", "modified2"}));
    EXPECT_EQ(realBanks(first), "A[S(a)]");

    // Without the cache the reload waits, keeping the marker.
    std::filesystem::remove(dataDir / kCache);
    EXPECT_EQ(first.UpdateSessionTree(), 0);
    EXPECT_EQ(realBanks(first), "A[S(a)]");
    EXPECT_TRUE(exists("modified1"));
    EXPECT_TRUE(log.told.empty());

    put(kCache, "");
    EXPECT_EQ(first.UpdateSessionTree(), 0);
    EXPECT_EQ(describe(first), "A[S(a)] B[T(b)] All[S(a) T(b)]");
    EXPECT_EQ(log.told, (std::vector<std::string>{"bank", "sub-bank", "preset"}));
    EXPECT_FALSE(exists("modified1"));
    EXPECT_TRUE(exists("modified2"));
    EXPECT_EQ(records(get(kCache)).size(), 14u) << "rewritten from the folders";

    // Unmarked, or with fewer than two sessions, nothing happens.
    log.told.clear();
    put("save/P2/NomPreset", "C");
    EXPECT_EQ(first.UpdateSessionTree(), 0);
    put("modified1", "");
    sessions(1);
    EXPECT_EQ(first.UpdateSessionTree(), 0);
    EXPECT_TRUE(log.told.empty());
    EXPECT_EQ(realBanks(first), "A[S(a)] B[T(b)]");
    EXPECT_TRUE(exists("modified1"));
    first.RemovePresetTreeListener(&log);
}

TEST_F(SessionTest, AReloadThatCannotReadTheCacheWholeReadsTheFolders) {
    // An empty bank is written with the count "00", which reads back as damage: the reload must not
    // leave the banks after it out of the tree.
    PresetTree& t = build({{"Empty", {}}, {"F", {{"S", {"f"}}}}});
    sessions(2);
    put("save/P2/NomPreset", "G");
    put("modified1", "");
    EXPECT_EQ(t.UpdateSessionTree(), 0);
    EXPECT_EQ(realBanks(t), "Empty[] F[S(f)] G[]");
    EXPECT_FALSE(exists("modified1"));
}

} // namespace
