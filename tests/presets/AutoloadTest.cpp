#include "AutoloadTestSupport.h"
#include "ExchangeTestSupport.h"

#include "presets/BankExchange.h"
#include "presets/IAutoloaderSupport.h"
#include "presets/PresetTree.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace presets_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

class AutoloadTest : public ExchangeLibraryTest {
protected:
    void SetUp() override {
        ExchangeLibraryTest::SetUp();
        presets_test::installDialogs(notices);
        writeBank(0, "Library", {{"S", {{"p", "K 1\n"}}}});
    }
    void TearDown() override {
        PresetDialogs::install(nullptr);
        ExchangeLibraryTest::TearDown();
    }

    // An exchange file of the autoload folder holding a bank of that name.
    void autoloadFile(const std::string& fileName, const std::string& bankName) {
        writeFile(dataDir / "autoload" / fileName, streamOf(withBank(bankName)));
    }
    static Chunks withBank(const std::string& bankName) {
        Chunks chunks = exampleChunks();
        chunks[1].second = bankName;
        return chunks;
    }

    // One plug-in construction: a tree read from the folders, then the autoload.
    std::vector<std::string> construct() {
        PresetTree tree(&settings);
        TreeSupport support(tree, settings);
        support.bundleFolder = bundleFolder;
        support.loadNewBanksIfNeeded();
        imports += support.imports;
        return bankNames(tree);
    }
    static std::vector<std::string> bankNames(const PresetTree& tree) {
        std::vector<std::string> names;
        for (int b = 0; b < tree.GetNbBank(); ++b) {
            names.push_back(tree.GetBankName(b));
        }
        return names;
    }

    // Two processes read the library before either imports (a host and its plug-in scanner), then
    // each runs the autoload in turn.
    struct TwoProcesses {
        std::vector<std::string> firstBanks, secondBanks;
        int firstImports, secondImports;
    };
    TwoProcesses twoProcessesImport() {
        PresetTree first(&settings), second(&settings);
        TreeSupport firstSupport(first, settings), secondSupport(second, settings);
        for (TreeSupport* support : {&firstSupport, &secondSupport}) {
            support->bundleFolder = bundleFolder;
            support->answerImportResult = true;
        }
        firstSupport.loadNewBanksIfNeeded();
        secondSupport.loadNewBanksIfNeeded();
        return {bankNames(first), bankNames(second), firstSupport.imports, secondSupport.imports};
    }

    // The bank names the record holds, sorted.
    std::vector<std::string> recordedBanks() const {
        std::vector<std::string> names;
        std::istringstream lines(withoutCount(get("autoload.imported")));
        for (std::string line; std::getline(lines, line);) {
            const std::string hex = line.substr(line.find(' ') + 1);
            std::string name;
            for (size_t i = 0; i + 1 < hex.size(); i += 2) {
                name.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            }
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The entry lines of a record, without the last line that counts them.
    static std::string withoutCount(const std::string& record) {
        const size_t count = record.rfind("entries ");
        return count == std::string::npos ? record : record.substr(0, count);
    }
    // A record of these entry lines, counted.
    static std::string counted(const std::string& entries) {
        const auto lines = std::count(entries.begin(), entries.end(), '\n');
        return entries + "entries " + std::to_string(lines) + "\n";
    }

    // An exchange file of the bundle's autoload folder.
    void bundleFile(const std::string& fileName, const std::string& bankName) {
        writeFile(root / "bundle" / "autoload" / fileName, streamOf(withBank(bankName)));
        bundleFolder = (root / "bundle" / "autoload").string() + "/";
    }
    std::string bundleFolder;

    RecordedNotices notices;
    int imports = 0;
};

TEST_F(AutoloadTest, WithoutAnAutoloadFolderNothingHappens) {
    EXPECT_THAT(construct(), ElementsAre("Library"));
    EXPECT_EQ(imports, 0);
}

TEST_F(AutoloadTest, AFileIsImportedOnceAndStaysInTheFolder) {
    autoloadFile("Pads.xqb", "Pads");
    EXPECT_THAT(construct(), ElementsAre("Library", "Pads"));
    EXPECT_THAT(construct(), ElementsAre("Library", "Pads"));
    EXPECT_EQ(imports, 1);
    EXPECT_TRUE(exists("autoload/Pads.xqb"));
    EXPECT_EQ(get("save/P1/B0/I0/Parametres"), "CHORUS_DRY 5.000000e-01\n");
}

TEST_F(AutoloadTest, AFileNamedUnlikeItsBankIsImportedOnceNotAtEveryStart) {
    autoloadFile("Pads.xqb", "Strings");
    EXPECT_THAT(construct(), ElementsAre("Library", "Strings"));
    EXPECT_THAT(construct(), ElementsAre("Library", "Strings"));
    EXPECT_EQ(imports, 1);
}

TEST_F(AutoloadTest, AFileWhoseBankTheLibraryHoldsIsSkipped) {
    writeBank(1, "Strings", {{"S", {{"p", "K 1\n"}}}});
    autoloadFile("Pads.xqb", "Strings");
    EXPECT_THAT(construct(), ElementsAre("Library", "Strings"));
    EXPECT_EQ(imports, 0);
}

TEST_F(AutoloadTest, TwoFilesOfOneBankImportItOnce) {
    autoloadFile("A.xqb", "A");
    autoloadFile("B.xqb", "A");
    EXPECT_THAT(construct(), ElementsAre("A", "Library"));
    EXPECT_THAT(construct(), ElementsAre("A", "Library"));
    EXPECT_EQ(imports, 1);
}

// Two banks of one name in two files that a start without a sound record finds new: the bank the first
// made is not taken for an earlier import of the second, which comes in numbered, once. (A copy of
// the first file is one bank, imported once: TwoFilesOfOneBankImportItOnce.)
TEST_F(AutoloadTest, TwoBanksOfOneNameAreEachImportedOnceAtAStartWithoutASoundRecord) {
    const struct {
        const char* what;
        bool earlierStart;                 // a start before, beside a file of its own
        std::function<void()> loseRecord; // what befell the record of that start
        std::vector<std::string> banks;
    } cases[] = {
        {"the first start", false, [] {}, {"Dup", "Dup0", "Library"}},
        {"a record lost", true, [&] { std::filesystem::remove(dataDir / "autoload.imported"); },
         {"Dup", "Dup0", "Library", "Other"}},
        {"a record emptied", true, [&] { put("autoload.imported", ""); }, {"Dup", "Dup0", "Library", "Other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imports = 0;
        for (const char* folder : {"save", "autoload", "autoload.imported"}) {
            std::filesystem::remove_all(dataDir / folder);
        }
        writeBank(0, "Library", {{"S", {{"p", "K 1\n"}}}});
        if (c.earlierStart) {
            autoloadFile("Other.xqb", "Other");
            construct();
        }
        c.loseRecord();
        Chunks other = withBank("Dup");
        other[5].second = "Hard"; // another preset: another bank
        autoloadFile("A.xqb", "Dup");
        writeFile(dataDir / "autoload" / "B.xqb", streamOf(other));
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            EXPECT_EQ(construct(), c.banks);
        }
        EXPECT_EQ(imports, c.earlierStart ? 3 : 2);
        EXPECT_EQ(get("save/P1/B0/I0/NomInstrument"), "Hard") << "Dup0 is B.xqb's";
        // Without a record again, each file finds its bank.
        std::filesystem::remove(dataDir / "autoload.imported");
        EXPECT_EQ(construct(), c.banks);
        EXPECT_EQ(imports, c.earlierStart ? 3 : 2);
    }
}

TEST_F(AutoloadTest, OnlyExchangeFilesDirectlyInTheFolderCount) {
    autoloadFile("notes.txt", "Notes");
    autoloadFile("Pads.XQB", "Upper");
    autoloadFile("sub/X.xqb", "X");
    autoloadFile(".Hidden.xqb", "Hidden");
    std::filesystem::create_directories(dataDir / "autoload" / "Folder.xqb");
    // The extension's case does not count.
    EXPECT_THAT(construct(), ElementsAre("Hidden", "Library", "Upper"));
    EXPECT_EQ(imports, 2);
}

TEST_F(AutoloadTest, AnExtensionWithoutItsDotGivesTheSameFiles) {
    settings.bankExtension = "xqb";
    autoloadFile("Pads.xqb", "Pads");
    EXPECT_THAT(construct(), ElementsAre("Library", "Pads"));
}

TEST_F(AutoloadTest, AFileThatIsNoBankFileIsReportedAtEveryStartAndACutOneIsSilent) {
    Chunks notABank = exampleChunks();
    notABank[1].first = "SBNK";
    writeFile(dataDir / "autoload" / "Broken.xqb", streamOf(notABank));
    writeFile(dataDir / "autoload" / "Cut.xqb", streamOf(exampleChunks()).substr(0, 60));
    autoloadFile("Good.xqb", "Good");
    EXPECT_THAT(construct(), ElementsAre("Good", "Library"));
    EXPECT_THAT(construct(), ElementsAre("Good", "Library"));
    const std::string box = "Import failed | Your file seems to be corrupted !";
    EXPECT_THAT(notices.shown, ElementsAre(box, box));
    EXPECT_EQ(imports, 5);
}

TEST_F(AutoloadTest, TheBundlesFilesAreImportedOnceBeforeThoseOfTheDataDirectory) {
    bundleFile("Factory.xqb", "Factory");
    bundleFile("Pads.xqb", "Pads");
    autoloadFile("Pads.xqb", "Pads"); // the same bank in both folders
    autoloadFile("Mine.xqb", "Mine");
    EXPECT_THAT(construct(), ElementsAre("Factory", "Library", "Mine", "Pads"));
    EXPECT_EQ(imports, 3);
    EXPECT_THAT(construct(), ElementsAre("Factory", "Library", "Mine", "Pads"));
    EXPECT_EQ(imports, 3) << "a later construction imports nothing";
}

// At the first start the factory bank comes in before a user's bank whose name the library reads back
// like its own ("Factory Extras" and "Factory~Mine" come back as "Factory"): the factory bank keeps its
// name, and its first preset is the library's first, where a new instance starts.
TEST_F(AutoloadTest, TheFactoryBankKeepsItsNameBesideAUserBankThatReadsBackAlike) {
    for (const char* userBank : {"Factory Extras", "Factory~Mine"}) {
        SCOPED_TRACE(userBank);
        for (const char* folder : {"save", "autoload", "autoload.imported"}) {
            std::filesystem::remove_all(dataDir / folder);
        }
        Chunks factory = withBank("Factory");
        factory[3].second = "Fluxgrid";
        factory[5].second = "01_Glass_Echo";
        writeFile(root / "bundle" / "autoload" / "Factory.xqb", streamOf(factory));
        bundleFolder = (root / "bundle" / "autoload").string() + "/";
        Chunks user = withBank(userBank);
        user[3].second = "Extras";
        user[5].second = "ExtraOne";
        writeFile(dataDir / "autoload" / "Extras.xqb", streamOf(user));
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            PresetTree tree(&settings);
            TreeSupport support(tree, settings);
            support.bundleFolder = bundleFolder;
            support.loadNewBanksIfNeeded();
            ASSERT_GE(tree.GetNbBank(), 2);
            EXPECT_STREQ(tree.GetBankName(0), "Factory");
            EXPECT_STREQ(tree.GetSubBankName(0, 0), "Fluxgrid");
            EXPECT_STREQ(tree.GetPresetName(0, 0, 0), "01_Glass_Echo");
            EXPECT_STREQ(tree.GetBankName(1), "Factory0");
            EXPECT_STREQ(tree.GetSubBankName(1, 0), "Extras");
        }
        EXPECT_EQ(get("save/P0/NomPreset"), "Factory");
    }
}

TEST_F(AutoloadTest, AFileWhoseBankCameInUnderAnotherNameIsImportedOnce) {
    // The library reads back the first word of a name, keeps only bytes 33..122, and makes a name
    // unique or gives one where the file has none.
    autoloadFile("Space.xqb", "My Bank");
    autoloadFile("Accent.xqb", "Caf\xC3\xA9");
    autoloadFile("Dots.xqb", "..");
    autoloadFile("All.xqb", "All");
    EXPECT_THAT(construct(), ElementsAre("All0", "Caf\xC3\xA9", "Default0", "Library", "My Bank"));
    for (int start = 1; start < 3; ++start) {
        SCOPED_TRACE(start);
        EXPECT_THAT(construct(), ElementsAre("All0", "Caf", "Default0", "Library", "My"));
    }
    EXPECT_EQ(imports, 4);
    // A bank deleted (or renamed) comes back from its file at the next start.
    std::filesystem::remove_all(dataDir / "save/P4");
    EXPECT_THAT(construct(), ElementsAre("All0", "Caf", "Default0", "Library", "My Bank"));
    EXPECT_EQ(imports, 5);
}

// Without a sound record the library is searched for the bank each file made: by the name in the
// file, as the import keeps it ("My Bank" comes back as "My" but is written whole), or, for a bank the
// import had to name otherwise, by that name and the file's sub-banks and presets.
TEST_F(AutoloadTest, ADamagedRecordOfTheImportedFilesOnlyMakesThemLookedAtAgain) {
    autoloadFile("Pads.xqb", "Strings");
    autoloadFile("Space.xqb", "My Bank");
    autoloadFile("Extras.xqb", "Library Extras"); // read back like "Library": made "Library0"
    autoloadFile("Dots.xqb", "..");               // no name: made "Default0"
    construct();
    const std::string record = get("autoload.imported");
    ASSERT_THAT(record, MatchesRegex("([0-9a-f]{16} [0-9a-f]+\n){4}entries 4\n"));
    ASSERT_THAT(record, HasSubstr(" 537472696e6773\n"));
    for (const std::string& damaged :
         {std::string("\xFF\xFE garbage\n"), record.substr(0, 20), record.substr(0, 17) + "5",
          std::string("0123 537472696e6773\n"), std::string(record.size(), '\0'),
          record.substr(0, record.size() - 1)}) {
        SCOPED_TRACE(damaged);
        put("autoload.imported", damaged);
        EXPECT_THAT(construct(), ElementsAre("Default0", "Library", "Library0", "My", "Strings"));
        EXPECT_EQ(imports, 4);
        EXPECT_EQ(get("autoload.imported"), record) << "written sound again";
    }
}

// A record proves that it is whole by its last line, which counts its entries: one emptied or cut
// after a line (a rename that a power cut overtook) lists too few files, and a start that trusted it
// would import the others again. Such a record, and one of the form written before records were
// counted, is damaged: its entries still count, and the other files are looked for by their banks.
TEST_F(AutoloadTest, ARecordThatDoesNotProveItIsWholeNeverDuplicatesABank) {
    autoloadFile("Pads.xqb", "Strings");
    autoloadFile("Space.xqb", "My Bank");
    autoloadFile("Extras.xqb", "Library Extras");
    autoloadFile("Dots.xqb", "..");
    construct();
    const std::string record = get("autoload.imported");
    ASSERT_THAT(record, MatchesRegex("([0-9a-f]{16} [0-9a-f]+\n){4}entries 4\n"));
    const std::string firstLine = record.substr(0, record.find('\n') + 1);
    const struct {
        const char* what;
        std::string record;
    } cases[] = {
        {"emptied", ""},
        {"cut after its first line", firstLine},
        {"without its count, as records were written before", withoutCount(record)},
        {"with a count that is not that of its lines", firstLine + "entries 4\n"},
        {"with an entry after its count", record + firstLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("autoload.imported", c.record);
        EXPECT_THAT(construct(), ElementsAre("Default0", "Library", "Library0", "My", "Strings"));
        EXPECT_EQ(imports, 4);
        EXPECT_EQ(get("autoload.imported"), record) << "written sound again";
    }
}

// Without a sound record, a bank an earlier start imported is still found by the name in the file as
// written ("My Bank", which comes back as "My"), or by the name the import made of it ("Library0") and
// its content: a record that cannot be written, is damaged, or is no file at all never makes a start
// import the bank again. And a start reads no more of the record than the entries of its files can
// fill.
TEST_F(AutoloadTest, ARecordThatIsDamagedOrCannotBeWrittenNeverDuplicatesABank) {
    const std::filesystem::path record = dataDir / "autoload.imported";
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"a folder, which can never be written",
         [&] {
             std::filesystem::remove(record);
             std::filesystem::create_directory(record);
         }},
        {"garbled", [&] { put("autoload.imported", "\xFF\xFE garbage\n"); }},
        {"cut", [&] { put("autoload.imported", get("autoload.imported").substr(0, 20)); }},
        {"50 MB without a line break", [&] { putRepeated("autoload.imported", 50 << 20, 'a'); }},
        {"a FIFO",
         [&] {
             std::filesystem::remove(record);
             putFifo("autoload.imported");
         }},
        {"a link to /dev/zero",
         [&] {
             std::filesystem::remove(record);
             std::filesystem::create_symlink("/dev/zero", record);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imports = 0;
        std::filesystem::remove_all(record);
        std::filesystem::remove_all(dataDir / "save");
        writeBank(0, "Library", {{"S", {{"p", "K 1\n"}}}});
        autoloadFile("Space.xqb", "My Bank");
        autoloadFile("Extras.xqb", "Library Extras");
        EXPECT_THAT(construct(), ElementsAre("Library", "Library0", "My Bank"));
        c.damage();
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            std::vector<std::string> banks;
            const long long before = bytesReadSoFar();
            EXPECT_TRUE(returnsWithoutWaitingOn("autoload.imported", [&] { banks = construct(); }));
            EXPECT_LT(bytesReadSoFar() - before, 1 << 20);
            EXPECT_THAT(banks, ElementsAre("Library", "Library0", "My"));
        }
        EXPECT_EQ(imports, 2);
    }
}

// A file that a sound record does not list is new: its bank is imported, under a name of its own where
// the library would read its name back like that of a bank it holds ("Factory Extras" and "Factory"
// both as "Factory"), and the record says so; the starts after import nothing.
TEST_F(AutoloadTest, ANewFileWhoseBankNameReadsBackLikeAnotherBanksIsImportedOnce) {
    const struct {
        const char* what;
        bool earlierInBundle;
        const char* earlierBank;
        const char* bank;
        std::vector<std::string> banks;
        std::vector<std::string> recorded;
    } cases[] = {
        {"the factory bank", true, "Factory", "Factory Extras", {"Factory", "Factory0", "Library"},
         {"Factory", "Factory0"}},
        {"a bank imported before", false, "My Bank", "My Pads", {"Library", "My", "My0"}, {"My Bank", "My0"}},
        // A bank of the very name: the file is new all the same.
        {"a bank of its name", false, "Strings", "Strings", {"Library", "Strings", "Strings0"},
         {"Strings", "Strings0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imports = 0;
        bundleFolder.clear();
        for (const char* folder : {"save", "autoload", "autoload.imported"}) {
            std::filesystem::remove_all(dataDir / folder);
        }
        std::filesystem::remove_all(root / "bundle");
        writeBank(0, "Library", {{"S", {{"p", "K 1\n"}}}});
        if (c.earlierInBundle) {
            bundleFile("Earlier.xqb", c.earlierBank);
        } else {
            autoloadFile("Earlier.xqb", c.earlierBank);
        }
        construct();
        autoloadFile("New.xqb", c.bank);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            EXPECT_EQ(construct(), c.banks);
        }
        EXPECT_EQ(imports, 2);
        EXPECT_EQ(recordedBanks(), c.recorded);
    }
}

// The last round's record listed such a file with the bank name in it, as if the bank that reads back
// alike were its own: the library holds no bank written under that name, and the file is imported.
TEST_F(AutoloadTest, AFileRecordedWithABankTheLibraryDoesNotHoldIsImported) {
    bundleFile("Factory.xqb", "Factory");
    construct();
    autoloadFile("Extras.xqb", "Factory Extras");
    const juce::File extras(juce::String((dataDir / "autoload/Extras.xqb").string()));
    put("autoload.imported", counted(withoutCount(get("autoload.imported")) + AutoloadRecord::keyOf(extras) +
                                     " 466163746f727920457874726173\n"));
    EXPECT_THAT(construct(), ElementsAre("Factory", "Factory0", "Library"));
    EXPECT_THAT(construct(), ElementsAre("Factory", "Factory0", "Library"));
    EXPECT_EQ(imports, 2);
    EXPECT_THAT(recordedBanks(), ElementsAre("Factory", "Factory0"));
}

// A bank name longer than the library keeps used to be refused at every start: the bank comes in once,
// under the name cut to what the library keeps.
TEST_F(AutoloadTest, ABankNameLongerThanTheLibraryKeepsIsImportedOnceUnderTheNameItKeeps) {
    autoloadFile("Long.xqb", std::string(300, 'L'));
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        EXPECT_THAT(construct(), ElementsAre(std::string(127, 'L'), "Library"));
    }
    EXPECT_EQ(imports, 1);
}

// A record that could not be written would not list what its start imported: it goes, so that the next
// start searches the library for those banks rather than take their files for new.
TEST_F(AutoloadTest, ARecordThatCouldNotBeWrittenIsNotTakenForSoundAtTheNextStart) {
    class RecordNotReplaced : public ScriptedFileOperations {
        bool replaceFile(const juce::File& from, const juce::File& to) override {
            return to.getFileName() != "autoload.imported" && ScriptedFileOperations::replaceFile(from, to);
        }
    } recordNotReplaced;
    autoloadFile("Pads.xqb", "Strings");
    construct();
    autoloadFile("Space.xqb", "My Bank");
    FileOperations::install(&recordNotReplaced);
    EXPECT_THAT(construct(), ElementsAre("Library", "My Bank", "Strings"));
    FileOperations::install(&ops);
    EXPECT_FALSE(exists("autoload.imported"));
    EXPECT_THAT(construct(), ElementsAre("Library", "My", "Strings"));
    EXPECT_EQ(imports, 2);
}

TEST_F(AutoloadTest, AFifoInTheAutoloadFolderIsSkippedWithoutWaiting) {
    putFifo("autoload/Pipe.xqb");
    autoloadFile("Good.xqb", "Good");
    std::vector<std::string> banks;
    EXPECT_TRUE(returnsWithoutWaitingOn("autoload/Pipe.xqb", [&] { banks = construct(); }));
    EXPECT_THAT(banks, ElementsAre("Good", "Library"));
    EXPECT_TRUE(returnsWithoutWaitingOn("autoload/Pipe.xqb", [&] { banks = construct(); }));
    EXPECT_EQ(imports, 1);
}

TEST_F(AutoloadTest, AProcessWhoseLibraryAnotherOneChangedReadsItAgainAndImportsNothing) {
    bundleFile("Factory.xqb", "Factory");
    const TwoProcesses both = twoProcessesImport();
    EXPECT_THAT(both.firstBanks, ElementsAre("Factory", "Library"));
    EXPECT_THAT(both.secondBanks, ElementsAre("Factory", "Library"));
    EXPECT_EQ(both.firstImports, 1);
    EXPECT_EQ(both.secondImports, 1) << "one attempt, which found the library changed";
    EXPECT_TRUE(exists("save/P1/NomPreset"));
    EXPECT_FALSE(exists("save/P2")) << "the bank is on disk once";
    EXPECT_TRUE(exists("autoload.lock"));
}

// The same where no record can be written: the bank the other process made is found on disk, and the
// tree that does not list it yet reads the library again.
TEST_F(AutoloadTest, WithoutARecordAProcessWhoseLibraryAnotherOneChangedReadsItAgain) {
    std::filesystem::create_directories(dataDir / "autoload.imported");
    bundleFile("Factory.xqb", "Factory");
    const TwoProcesses both = twoProcessesImport();
    EXPECT_THAT(both.secondBanks, ElementsAre("Factory", "Library"));
    EXPECT_EQ(both.secondImports, 1) << "one attempt, which found the library changed";
    EXPECT_FALSE(exists("save/P2")) << "the bank is on disk once";
}

// The file work of a first start beside n new files, each holding a bank of a name of its own, in an
// order unlike the files' (so that each bank sorts in among the others): grows as n, not as its square.
// A sort after each import renamed every bank folder after the new one, and the names of the
// library's banks were read again after each import.
TEST_F(AutoloadTest, AFirstStartsFileWorkGrowsWithTheNumberOfNewFiles) {
    struct Work {
        long long renames, reads;
    };
    const auto firstStart = [this](int files) {
        for (const char* folder : {"save", "autoload", "autoload.imported", "xqbt.dat"}) {
            std::filesystem::remove_all(dataDir / folder);
        }
        writeBank(0, "Library", {{"S", {{"p", "K 1\n"}}}});
        for (int f = 0; f < files; ++f) {
            const int bank = f * 7 % files; // 7 is prime to both counts: each bank comes once
            autoloadFile("File" + std::to_string(100 + f) + ".xqb", "Bank" + std::to_string(100 + bank));
        }
        const int renamesBefore = ops.calls[ScriptedFileOperations::Move];
        const long long readsBefore = readCallsSoFar();
        const std::vector<std::string> banks = construct();
        EXPECT_EQ(banks.size(), static_cast<size_t>(files) + 1);
        EXPECT_TRUE(std::is_sorted(banks.begin(), banks.end()));
        return Work{ops.calls[ScriptedFileOperations::Move] - renamesBefore, readCallsSoFar() - readsBefore};
    };
    const Work few = firstStart(30);
    const Work many = firstStart(120);
    EXPECT_LE(many.renames, 5 * few.renames) << few.renames << " renames for 30 files, " << many.renames
                                             << " for 120";
    EXPECT_LE(many.reads, 5 * few.reads) << few.reads << " reads for 30 files, " << many.reads << " for 120";
}

TEST(InterProcessLockTest, IsExclusiveAcrossOpenFilesUntilReleased) {
    const juce::File file = juce::File::createTempFile("lock");
    {
        InterProcessLock held(file, true);
        ASSERT_TRUE(held.isLocked());
        // Another open file description of the same file stands for another process.
        EXPECT_FALSE(InterProcessLock(file, false).isLocked());
    }
    EXPECT_TRUE(InterProcessLock(file, false).isLocked());
    file.deleteFile();
    EXPECT_FALSE(InterProcessLock(juce::File("/nonexistent-folder/lock"), true).isLocked());
}

} // namespace
