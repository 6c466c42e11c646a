// The library check: renumbering, default items where a level is empty, and strays moved into the
// recovered folder instead of being deleted.

#include "TreeCacheTestSupport.h"

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

using presets_test::ScriptedFileOperations;
using presets_test::SessionTest;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

class LibraryCheckTest : public SessionTest {
protected:
    // A complete bank: its name file and one sub-bank "S" holding one preset "p" whose text names the
    // folder it was written into.
    void completeBank(const std::string& folder, const std::string& name) {
        put(folder + "/NomPreset", name);
        put(folder + "/B0/NomBanque", "S");
        put(folder + "/B0/I0/NomInstrument", "p");
        put(folder + "/B0/I0/Parametres", folder);
    }

    // Makes the entry itself (a symbolic link, not what it points to) look last changed a day ago.
    static void ageItself(const std::filesystem::path& path) {
        const std::time_t dayAgo = std::time(nullptr) - 24 * 3600;
        const struct timespec times[2] = {{dayAgo, 0}, {dayAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    // Makes the entry look last changed a day ago.
    static void age(const std::filesystem::path& path) {
        ASSERT_TRUE(juce::File(path.string())
                        .setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::days(1)));
    }

    void putAll(const Files& files) {
        for (const auto& [path, bytes] : files) {
            put(path, bytes);
        }
    }

    // Every file below the one folder of recovered items, relative to it, with its content.
    std::map<std::string, std::string> recoveredFiles() const {
        std::map<std::string, std::string> files;
        const std::filesystem::path base = dataDir / PresetTree::kRecoveredFolder;
        if (!std::filesystem::exists(base)) {
            return files;
        }
        const std::set<std::string> checks = entries(PresetTree::kRecoveredFolder);
        EXPECT_EQ(checks.size(), 1u);
        const std::filesystem::path folder = base / *checks.begin();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files[std::filesystem::relative(entry.path(), folder).string()] =
                    get(std::filesystem::relative(entry.path(), dataDir).string());
            }
        }
        return files;
    }

    // Every file below the save folder with its content.
    std::map<std::string, std::string> saveFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir / "save")) {
            if (entry.is_regular_file()) {
                files[std::filesystem::relative(entry.path(), dataDir / "save").string()] =
                    get(std::filesystem::relative(entry.path(), dataDir).string());
            }
        }
        return files;
    }
};

TEST_F(LibraryCheckTest, NumberedFoldersAreRenamedInTheOrderOfTheirNumbers) {
    const struct {
        std::vector<std::pair<std::string, std::string>> banks; // folder, name
        std::vector<std::string> moved;
        std::string after;
    } cases[] = {
        {{{"P0", "a"}, {"P2", "c"}, {"P5", "f"}},
         {"P2>1", "P5>2", "1>P1", "2>P2"},
         "a[S(p)] c[S(p)] f[S(p)]"},
        {{{"P-1", "m"}, {"P0", "z"}}, {"P-1>0", "P0>1", "0>P0", "1>P1"}, "m[S(p)] z[S(p)]"},
        {{{"P07", "s"}, {"P3", "t"}}, {"P3>0", "P07>1", "0>P0", "1>P1"}, "t[S(p)] s[S(p)]"},
        {{{"P0", "a"}, {"P1", "b"}}, {}, "a[S(p)] b[S(p)]"},
    };
    for (const auto& c : cases) {
        tree.reset();
        std::filesystem::remove_all(dataDir);
        put("save/controlMidi", "");
        for (const auto& [folder, name] : c.banks) {
            completeBank("save/" + folder, name);
        }
        tree = std::make_unique<PresetTree>(&settings);
        ops.moved.clear();
        EXPECT_EQ(tree->CheckRootDir(), 0);
        EXPECT_EQ(ops.moved, c.moved) << c.after;
        EXPECT_EQ(describeDisk(), c.after);
        EXPECT_EQ(realBanks(*tree), c.after) << "the tree follows the repaired folders";
        EXPECT_EQ(entries("save").size(), c.banks.size() + 1);
        EXPECT_FALSE(exists(PresetTree::kRecoveredFolder));
    }
}

TEST_F(LibraryCheckTest, AnEmptySaveFolderBecomesTheDefaultLibrary) {
    const std::map<std::string, std::string> defaults = {
        {"controlMidi", ""},
        {"P0/NomPreset", "Default_Bank"},
        {"P0/B0/NomBanque", "Default_SubBank"},
        {"P0/B0/I0/NomInstrument", "Default_Preset"},
        {"P0/B0/I0/Parametres", ""},
    };
    for (const bool folderExists : {true, false}) {
        tree.reset();
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(folderExists ? dataDir / "save" : dataDir);
        PresetTree& t = build({});
        presets_test::Repositioning follower(t, "Default_Bank", "Default_SubBank", "Default_Preset");
        t.AddPresetTreeListener(&follower);
        EXPECT_EQ(t.CheckRootDir(), 0);
        EXPECT_EQ(saveFiles(), defaults);
        EXPECT_EQ(realBanks(t), "Default_Bank[Default_SubBank(Default_Preset)]");
        EXPECT_EQ(follower.told, 3) << "bank, sub-bank and preset lists";

        // A second check finds nothing to do and tells nobody.
        follower.told = 0;
        ops.moved.clear();
        t.CheckRootDir();
        EXPECT_EQ(saveFiles(), defaults);
        EXPECT_TRUE(ops.moved.empty());
        EXPECT_EQ(follower.told, 0);
        t.RemovePresetTreeListener(&follower);
    }
}

TEST_F(LibraryCheckTest, StrayFilesAndFoldersAreMovedNotDeleted) {
    completeBank("save/P0", "A");
    putAll({
        {"save/controlMidi", "kept"},
        {"save/presetCache.dat", "cache"},
        {"save/mapBackground.png", "png"},
        {"save/notes.txt", "my notes"},
        {"save/P/a", "1"},
        {"save/Pabc/a", "2"},
        {"save/P1a/a", "3"},
        {"save/Pa1/a", "4"},
        {"save/Q7/deep/a", "5"},
        {"save/P0/B0/bank-notes", "6"},      // a sub-bank keeps only its name file
        {"save/P0/B0/junk/a", "7"},          // and its numbered preset folders
        {"save/P0/B0/I0/sub/deeper/a", "8"}, // a preset folder keeps no sub-folder
        {"save/P0/B0/I0/readme", "9"},       // nor a file that is not its own
        {"save/P0/B0/I0/Patch1", "kept"},    // files beginning with "Patch" in any case are its own
        {"save/P0/B0/I0/PATCHWORK.txt", "kept"},
        {"save/P0/B1/NomBanque", "T"}, // a sub-bank without presets gets a default one
    });
    PresetTree& t = build({});
    ASSERT_TRUE(recoveredFiles().empty());
    EXPECT_EQ(t.CheckRootDir(), 0);
    EXPECT_EQ(recoveredFiles(), (std::map<std::string, std::string>{
                                    {"save/notes.txt", "my notes"},
                                    {"save/P/a", "1"},
                                    {"save/Pabc/a", "2"},
                                    {"save/P1a/a", "3"},
                                    {"save/Pa1/a", "4"},
                                    {"save/Q7/deep/a", "5"},
                                    {"save/P0/B0/bank-notes", "6"},
                                    {"save/P0/B0/junk/a", "7"},
                                    {"save/P0/B0/I0/sub/deeper/a", "8"},
                                    {"save/P0/B0/I0/readme", "9"},
                                }));
    EXPECT_EQ(saveFiles(), (std::map<std::string, std::string>{
                               {"controlMidi", "kept"},
                               {"presetCache.dat", "cache"},
                               {"mapBackground.png", "png"},
                               {"P0/NomPreset", "A"},
                               {"P0/B0/NomBanque", "S"},
                               {"P0/B0/I0/NomInstrument", "p"},
                               {"P0/B0/I0/Parametres", "save/P0"},
                               {"P0/B0/I0/Patch1", "kept"},
                               {"P0/B0/I0/PATCHWORK.txt", "kept"},
                               {"P0/B1/NomBanque", "T"},
                               {"P0/B1/I0/NomInstrument", "Default_Preset"},
                               {"P0/B1/I0/Parametres", ""},
                           }));
    EXPECT_EQ(realBanks(t), "A[S(p) T(Default_Preset)]");

    // A second check within the same second gets a folder of its own, and moves nothing onto anything.
    put("save/notes.txt", "newer notes");
    t.CheckRootDir();
    const std::set<std::string> checks = entries(PresetTree::kRecoveredFolder);
    ASSERT_EQ(checks.size(), 2u);
    int notes = 0;
    for (const std::string& check : checks) {
        notes += exists(std::string(PresetTree::kRecoveredFolder) + "/" + check + "/save/notes.txt");
    }
    EXPECT_EQ(notes, 2);
}

// A save writes a hidden sibling first; one that a killed save left is deleted by the check, not
// kept as a stray, while one young enough to be still written is left where it is.
TEST_F(LibraryCheckTest, SiblingsLeftByKilledSavesAreDeletedNotRecovered) {
    completeBank("save/P0", "A");
    putAll({
        {"save/controlMidi", ""},
        {"save/P0/B0/I0/.Parametres.tmp1a2b3c4d", "cut"},
        {"save/P0/B0/.NomBanque.tmpf", "cut"},
        {"save/P0/B0/I0/.Parametres.tmp5e", "being written"},
        {"save/P0/B0/I0/.Parametres.tmp", "9"}, // not of the form: a stray
    });
    const juce::Time longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days(1);
    for (const char* cut : {"save/P0/B0/I0/.Parametres.tmp1a2b3c4d", "save/P0/B0/.NomBanque.tmpf",
                            "save/P0/B0/I0/.Parametres.tmp"}) {
        ASSERT_TRUE(juce::File((dataDir / cut).string()).setLastModificationTime(longAgo));
    }
    PresetTree& t = build({});
    EXPECT_EQ(t.CheckRootDir(), 0);
    EXPECT_EQ(recoveredFiles(), (std::map<std::string, std::string>{{"save/P0/B0/I0/.Parametres.tmp", "9"}}));
    EXPECT_EQ(saveFiles(), (std::map<std::string, std::string>{
                               {"controlMidi", ""},
                               {"P0/NomPreset", "A"},
                               {"P0/B0/NomBanque", "S"},
                               {"P0/B0/I0/NomInstrument", "p"},
                               {"P0/B0/I0/Parametres", "save/P0"},
                               {"P0/B0/I0/.Parametres.tmp5e", "being written"},
                           }));
    EXPECT_EQ(realBanks(t), "A[S(p)]");
}

// An import builds its bank in a hidden folder ".P<n>.import-<process>" of the save folder before it
// puts it in place. One that a killed import left goes at the next start, and in the check; one in
// which anything changed lately may still be written by a live import (of another process) and stays.
TEST_F(LibraryCheckTest, FoldersLeftByKilledImportsGoOnceNothingInThemChangedForLong) {
    completeBank("save/P0", "A");
    put("save/controlMidi", "");
    const auto killedImport = [this](const std::string& folder) {
        completeBank(folder, "Half");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir / folder)) {
            age(entry.path());
        }
        age(dataDir / folder);
    };
    killedImport("save/.P1.import-4242");
    killedImport("save/.P2.import-4343");
    put("save/.P2.import-4343/B0/I0/Parametres", "being written"); // deep inside, just now
    killedImport("save/.P1.import-x");                             // not of the form: a stray
    PresetTree& t = build({});
    EXPECT_EQ(entries("save"),
              (std::set<std::string>{"controlMidi", "P0", ".P2.import-4343", ".P1.import-x"}));

    killedImport("save/.P3.import-77"); // killed while this run went on
    EXPECT_EQ(t.CheckRootDir(), 0);
    EXPECT_EQ(entries("save"), (std::set<std::string>{"controlMidi", "P0", ".P2.import-4343"}));
    EXPECT_EQ(recoveredFiles(), (std::map<std::string, std::string>{
                                    {"save/.P1.import-x/NomPreset", "Half"},
                                    {"save/.P1.import-x/B0/NomBanque", "S"},
                                    {"save/.P1.import-x/B0/I0/NomInstrument", "p"},
                                    {"save/.P1.import-x/B0/I0/Parametres", "save/.P1.import-x"},
                                }));
    EXPECT_EQ(realBanks(t), "A[S(p)]");
}

// A folder left by a killed import may hold symbolic links: to itself, to the folder above, to "/", to a
// folder beside the library. None is followed, neither to tell the folder's age (a link counts by its
// own time) nor to remove it (a link goes as a link): a start neither loops nor walks the disk, and
// what the links point to stays as it was, a file changed just now included.
TEST_F(LibraryCheckTest, LinksInAFolderLeftByAKilledImportAreNeverFollowed) {
    completeBank("save/P0", "A");
    put("save/controlMidi", "");
    put("beside/kept", "changed just now");
    const auto killedImportWithLinks = [this](const std::string& folder) {
        completeBank(folder, "Half");
        const std::filesystem::path path = dataDir / folder;
        std::filesystem::create_directory_symlink(".", path / "self");
        std::filesystem::create_directory_symlink(".", path / "B0" / "again");
        std::filesystem::create_directory_symlink("..", path / "up");
        std::filesystem::create_directory_symlink("/", path / "root");
        std::filesystem::create_directory_symlink("../../beside", path / "beside");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            ageItself(entry.path());
        }
        ageItself(path);
    };
    // Runs call; when it has not returned after a long while (it follows the links round and round),
    // the links go, so that it ends and the test fails.
    const auto returnsWithoutFollowingLinks = [this](const std::function<void()>& call) {
        std::future<void> done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
            return true;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir / "save", error)) {
            if (entry.is_symlink(error)) {
                std::filesystem::remove(entry.path(), error);
            }
        }
        done.wait();
        return false;
    };
    killedImportWithLinks("save/.P1.import-4242");
    PresetTree* t = nullptr;
    EXPECT_TRUE(returnsWithoutFollowingLinks([&] { t = &build({}); }));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(entries("save"), (std::set<std::string>{"controlMidi", "P0"}));

    killedImportWithLinks("save/.P2.import-4343"); // killed while this run went on
    EXPECT_TRUE(returnsWithoutFollowingLinks([&] { t->CheckRootDir(); }));
    EXPECT_EQ(entries("save"), (std::set<std::string>{"controlMidi", "P0"}));
    EXPECT_EQ(entries("beside"), std::set<std::string>{"kept"});
    EXPECT_EQ(get("beside/kept"), "changed just now");
    EXPECT_EQ(get("save/P0/B0/I0/Parametres"), "save/P0");
    EXPECT_EQ(realBanks(*t), "A[S(p)]");
    EXPECT_EQ(recoveredFiles(), (std::map<std::string, std::string>{}));
}

TEST_F(LibraryCheckTest, ASaveFolderHoldingOnlyAStrayFolderEndsWithoutBank) {
    put("save/Junk/a", "x");
    PresetTree& t = build({});
    t.CheckRootDir();
    EXPECT_EQ(entries("save"), std::set<std::string>{"controlMidi"});
    EXPECT_EQ(recoveredFiles(), (std::map<std::string, std::string>{{"save/Junk/a", "x"}}));
    EXPECT_EQ(t.GetNbBank(), 0);
}

TEST_F(LibraryCheckTest, ABankOrSubBankWithoutItsNameFileGetsTheDefaultName) {
    putAll({{"save/controlMidi", ""},
            {"save/P0/stray", "s"},
            {"save/P0/B0/I0/NomInstrument", "p"},
            {"save/P0/B0/I0/Parametres", "x"}});
    PresetTree& t = build({});
    t.CheckRootDir();
    EXPECT_EQ(get("save/P0/NomPreset"), "Default_Bank");
    EXPECT_EQ(get("save/P0/B0/NomBanque"), "Default_SubBank");
    EXPECT_EQ(recoveredFiles(), (std::map<std::string, std::string>{{"save/P0/stray", "s"}}));
    EXPECT_EQ(realBanks(t), "Default_Bank[Default_SubBank(p)]");
}

TEST_F(LibraryCheckTest, PresetFolders) {
    const std::string folder = "save/P0/B0/I0/";
    const struct {
        const char* what;
        Files files;
        std::map<std::string, std::string> after; // the preset folder's files
    } cases[] = {
        {"name and a patch file",
         {{"NomInstrument", "n"}, {"Patch1", "x"}},
         {{"NomInstrument", "n"}, {"Patch1", "x"}}},
        {"name alone", {{"NomInstrument", "n"}}, {{"NomInstrument", "n"}, {"Parametres", ""}}},
        {"text alone", {{"Parametres", "t"}}, {{"NomInstrument", "Default_Preset"}, {"Parametres", "t"}}},
        {"nothing", {}, {{"NomInstrument", "Default_Preset"}, {"Parametres", ""}}},
        {"a sub-folder",
         {{"NomInstrument", "n"}, {"Parametres", "t"}, {"I0/NomInstrument", "x"}},
         {{"NomInstrument", "n"}, {"Parametres", "t"}}},
        {"a stray beside the pair",
         {{"NomInstrument", "n"}, {"Parametres", "t"}, {"notes", "x"}},
         {{"NomInstrument", "n"}, {"Parametres", "t"}}},
    };
    for (const auto& c : cases) {
        tree.reset();
        std::filesystem::remove_all(dataDir);
        putAll({{"save/P0/NomPreset", "A"}, {"save/P0/B0/NomBanque", "S"}});
        std::filesystem::create_directories(dataDir / folder);
        for (const auto& [name, bytes] : c.files) {
            put(folder + name, bytes);
        }
        tree = std::make_unique<PresetTree>(&settings);
        EXPECT_EQ(tree->CheckPresetDir(0, 0, 0), 0);
        std::map<std::string, std::string> after;
        for (const std::string& name : entries(folder)) {
            after[name] = get(folder + name);
        }
        EXPECT_EQ(after, c.after) << c.what;
    }
}

TEST_F(LibraryCheckTest, ARefusedMoveLeavesTheEntryAndTheCheckGoesOn) {
    putAll({{"save/a.txt", "a"}, {"save/b.txt", "b"}});
    PresetTree& t = build({});
    ops.failCall(ScriptedFileOperations::Move, 1);
    t.CheckRootDir();
    // The stray left counts as a file, so no "controlMidi" is written.
    const std::set<std::string> left = entries("save");
    EXPECT_EQ(left.size(), 2u) << "one stray and P0";
    EXPECT_TRUE(left.count("P0"));
    EXPECT_EQ(recoveredFiles().size(), 1u);
    EXPECT_EQ(get("save/P0/B0/I0/NomInstrument"), "Default_Preset");
}

TEST_F(LibraryCheckTest, LongListingsAreTakenWhole) {
    // More strays than the name list holds, one with a name of 255 bytes, and more preset folders than
    // it holds, with a gap at I1.
    const std::string longName(255, 'n');
    put("save/" + longName, "long");
    for (int k = 0; k < 1100; ++k) {
        put("save/stray" + std::to_string(k), "");
    }
    putAll({{"save/controlMidi", ""}, {"save/P0/NomPreset", "A"}, {"save/P0/B0/NomBanque", "S"}});
    const int presets = 1031;
    for (int p = 0; p < presets; ++p) {
        if (p != 1) {
            put("save/P0/B0/I" + std::to_string(p) + "/NomInstrument", "p" + std::to_string(p));
            put("save/P0/B0/I" + std::to_string(p) + "/Parametres", "");
        }
    }
    PresetTree& t = build({});
    t.CheckRootDir();
    EXPECT_EQ(entries("save"), (std::set<std::string>{"controlMidi", "P0"}));
    const auto recovered = recoveredFiles();
    EXPECT_EQ(recovered.size(), 1101u);
    EXPECT_EQ(recovered.at("save/" + longName), "long");
    ASSERT_EQ(t.GetNbPresets(0, 0), presets - 1);
    EXPECT_EQ(entries("save/P0/B0").size(), static_cast<size_t>(presets));
    for (int p = 0; p < presets - 1; ++p) {
        ASSERT_EQ(get("save/P0/B0/I" + std::to_string(p) + "/NomInstrument"),
                  "p" + std::to_string(p < 1 ? p : p + 1));
    }
}

TEST_F(LibraryCheckTest, ACreateAfterTheCheckNeverWritesIntoAFolderItMoved) {
    // The tree knows B0 only (B2 lies after a gap); the check moves B2 to B1.
    putAll({{"save/controlMidi", ""},
            {"save/P0/NomPreset", "A"},
            {"save/P0/B0/NomBanque", "S"},
            {"save/P0/B0/I0/NomInstrument", "s"},
            {"save/P0/B0/I0/Parametres", "mine"},
            {"save/P0/B2/NomBanque", "U"},
            {"save/P0/B2/I0/NomInstrument", "u"},
            {"save/P0/B2/I0/Parametres", "precious"}});
    PresetTree& t = build({});
    ASSERT_EQ(realBanks(t), "A[S(s)]");
    t.CheckRootDir();
    EXPECT_EQ(realBanks(t), "A[S(s) U(u)]");

    char name[PresetTree::kNameBufferSize] = "T", preset[PresetTree::kNameBufferSize] = "t";
    ASSERT_EQ(t.CreerRepertoireBanque(name, preset, 0), 0);
    EXPECT_EQ(realBanks(t), "A[S(s) T(t) U(u)]");
    EXPECT_EQ(describeDisk(), realBanks(t));
    EXPECT_EQ(get("save/P0/B2/I0/Parametres"), "precious");
}

} // namespace
