// The old controller template: its numbers and lines, and the import done once per preferences file.
#include "presets/OldControllerTemplate.h"

#include "midimap/ControlMap.h"
#include "midimap/ControlMapClient.h"
#include "midimap/ControlMapRepository.h"
#include "presets/CCPFileIO.h"
#include "presets/PresetsTestSupport.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "support/CollectedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using presets_test::DataDirectoryTest;
using Repository = RefCountedSingleton<ControlMapRepository>;
using Row = std::tuple<Type, int, int>; // control type, control id, parameter
using Rows = std::vector<Row>;

constexpr const char* kTemplate = "save/controlMidi";
const std::string kLongest(39, 'K'); // the longest keyword a template may hold

// Stands for the patch vocabulary: "PARAM_<n>" is parameter n, "CABLE_<n>" the cable parameter n,
// a few real keywords, and the longest keyword allowed as parameter 77. Every other text is unknown,
// the mixer's LINK, CLIP and INV keywords among them.
long getTypeParametre(const char* motCle, long& index) {
    index = -1;
    if (std::strncmp(motCle, "PARAM_", 6) == 0) {
        index = std::atol(motCle + 6);
        return -1;
    }
    if (std::strncmp(motCle, "CABLE_", 6) == 0) {
        index = std::atol(motCle + 6);
        return 80;
    }
    if (std::strcmp(motCle, "VOLUME_VCA1") == 0) {
        index = 6;
    } else if (std::strcmp(motCle, "GAIN1_SUPERMIXE") == 0) {
        index = 190;
    } else if (motCle == kLongest) {
        index = 77;
    }
    return -1;
}

Rows rowsOf(const ControlMap& map) {
    Rows rows;
    for (const auto& [key, entry] : map.getEntries()) {
        rows.emplace_back(key.first, key.second, entry.param);
    }
    return rows;
}

std::string configuration(int id, const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map name=\"x\" id=\"" + std::to_string(id) +
           "\"><map name=\"map\">" + rows + "</map></map>";
}

// A data directory holding a control folder with the configuration "Live" (id 3, its default), the
// repository opened on it as the first instance opens it, and the preferences store on an empty
// preferences file of the data directory.
class OldControllerTemplateTest : public DataDirectoryTest {
protected:
    void SetUp() override {
        DataDirectoryTest::SetUp();
        ASSERT_FALSE(Repository::exists());
        put("control/Live.xml",
            configuration(3, R"(<control type="cc" id="7"><entry param="10" min="0" max="1"/></control>)"));
        put("control/configurations.props", R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="default" val="Live"/></PROPERTIES>)");
        repository = Repository::getInstance();
        repository->init(juce::File(controlFolder().string()));
        client = std::make_unique<ControlMapClient>();
        openPreferences("");
    }

    void TearDown() override {
        client.reset();
        repository.reset();
        DataDirectoryTest::TearDown();
    }

    std::filesystem::path controlFolder() const { return dataDir / "control"; }

    // Gives the process's store a fresh preferences file holding text, with nothing pending.
    void openPreferences(const std::string& text) {
        put(DuzirazZalkPrefs::kPreferencesFile, text);
        reopenPreferences();
    }

    // Forgets the store's values and reads the preferences file again.
    void reopenPreferences() {
        prefs->clear();
        prefs->setPreferenceFile(juce::File((dataDir / DuzirazZalkPrefs::kPreferencesFile).string()));
        ASSERT_TRUE(prefs->savePendingChanges());
    }

    bool imported() const { return prefs->getBoolValue(DuzirazZalkPrefs::kPrefConfigImported, false); }

    int import() { return ReadDuvozudControlMidi(&settings, *client, getTypeParametre); }

    // Empties the client's configuration "Under test" and reads text into it.
    Rows read(const std::string& text) {
        put("template", text);
        client->create("Under test");
        std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(&settings));
        EXPECT_EQ(file->Open("template", "r"), CCPFileIO::kOk);
        LireModeleControlMidi(*file, *client, getTypeParametre);
        file->Close();
        return rowsOf(*client->mCurrentMap);
    }

    juce_zfgPreferencesManagerImplementation* prefs =
        Singleton<juce_zfgPreferencesManagerImplementation>::getInstance();
    Repository::Reference repository;
    std::unique_ptr<ControlMapClient> client; // the constructing instance's
};

// ---------------------------------------------------------------------------------------------
// Reading a template

TEST_F(OldControllerTemplateTest, NumbersSelectControllerOrNrpnAndOutOfRangeOnesAreSkipped) {
    struct Case {
        const char* number; // the rest of the line after "PARAM_5 "
        std::optional<Row> row;
    };
    const Case cases[] = {
        {"0", Row{kTypeCC, 0, 5}},
        {"1", Row{kTypeCC, 1, 5}},
        {"127", Row{kTypeCC, 127, 5}},
        {"128", Row{kTypeNRPN, 128, 5}}, // NRPN 0
        {"8320", Row{kTypeNRPN, 8320, 5}},
        {"16511", Row{kTypeNRPN, 16511, 5}}, // NRPN 16383
        {"16512", std::nullopt},
        {"100000", std::nullopt},
        {"-1", std::nullopt},
        {"-2", std::nullopt},
        {"-128", std::nullopt},
        {"  \t 42", Row{kTypeCC, 42, 5}},
        {"42 and more", Row{kTypeCC, 42, 5}},
        {"042", Row{kTypeCC, 42, 5}},
        {"x7", Row{kTypeCC, 0, 5}}, // no digits: controller 0
        {"-", Row{kTypeCC, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const Rows rows = read(std::string("PARAM_5 ") + c.number + "\n");
        EXPECT_EQ(rows, c.row ? Rows{*c.row} : Rows{});
    }
}

TEST_F(OldControllerTemplateTest, KeywordsTheVocabularyDoesNotKnowAreSkipped) {
    struct Case {
        std::string line;
        Rows rows;
    };
    const Case cases[] = {
        {"VOLUME_VCA1 7", {{kTypeCC, 7, 6}}},
        {"GAIN1_SUPERMIXE 300", {{kTypeNRPN, 300, 190}}},
        {"LINK2_SUPERMIXE 7", {}},
        {"INV16_SUPERMIXE 7", {}},
        {"volume_vca1 7", {}},
        {"UNKNOWN 7", {}},
        {kLongest + " 7", {{kTypeCC, 7, 77}}},
        // One byte more is refused, not cut down to the known keyword.
        {kLongest + "X 7", {}},
        {kLongest + std::string(300, 'X') + " 7", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Rows expected = c.rows;
        expected.emplace_back(kTypeCC, 9, 9);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read(c.line + "\nPARAM_9 9\n"), expected);
    }
}

TEST_F(OldControllerTemplateTest, LinesAreReadInOrderUntilANumberIsMissing) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows; // in the configuration's order: by control, then insertion
    };
    const Case cases[] = {
        {"lines in file order",
         "PARAM_1 3\nPARAM_2 200\r\nPARAM_3 3\rPARAM_4 16511",
         {{kTypeCC, 3, 1}, {kTypeCC, 3, 3}, {kTypeNRPN, 200, 2}, {kTypeNRPN, 16511, 4}}},
        // A parameter given twice ends on its last control.
        {"keyword twice", "PARAM_1 3\nPARAM_1 4\n", {{kTypeCC, 4, 1}}},
        {"skipped lines", "PARAM_1 -1\nPARAM_2 16512\nPARAM_3 5\n", {{kTypeCC, 5, 3}}},
        // The number after a cable keyword is taken as a keyword, and the next line as its number.
        {"cable", "PARAM_1 1\nCABLE_600 7\nPARAM_2 2\nPARAM_3 3\n", {{kTypeCC, 1, 1}, {kTypeCC, 3, 3}}},
        {"cable at the end", "PARAM_1 1\nCABLE_600", {{kTypeCC, 1, 1}}},
        // The rest of a line is empty: the import ends with what it assigned.
        {"number missing", "PARAM_1 1\nPARAM_2 \nPARAM_3 3\n", {{kTypeCC, 1, 1}}},
        {"number missing at the end", "PARAM_1 1\nPARAM_2", {{kTypeCC, 1, 1}}},
        // A keyword ending its line takes the next line as its number.
        {"keyword alone on its line", "PARAM_1\nPARAM_2 2\nPARAM_3 3\n", {{kTypeCC, 0, 1}, {kTypeCC, 3, 3}}},
        {"empty", "", {}},
        {"blank lines", "\n\n  \n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text), c.rows);
    }
}

// ---------------------------------------------------------------------------------------------
// The import

const std::string kTemplateText = "PARAM_10 128\n"
                                  "VOLUME_VCA1 1\n"
                                  "LINK2_SUPERMIXE 2\n"
                                  "PARAM_11 16511\n"
                                  "PARAM_12 16512\n"
                                  "PARAM_13 -1\n";
const Rows kTemplateRows = {{kTypeCC, 1, 6}, {kTypeNRPN, 128, 10}, {kTypeNRPN, 16511, 11}};

TEST_F(OldControllerTemplateTest, ImportMakesTheConfigurationCurrentAndRecordsItself) {
    put(kTemplate, kTemplateText);
    EXPECT_EQ(import(), 0);

    EXPECT_TRUE(imported());
    ASSERT_NE(client->mCurrentMap, nullptr);
    EXPECT_EQ(client->mCurrentMap->mName, kNomConfigurationImportee);
    EXPECT_EQ(rowsOf(*client->mCurrentMap), kTemplateRows);
    const ControlMap* stored = repository->get(kNomConfigurationImportee);
    EXPECT_EQ(rowsOf(*stored), kTemplateRows);
    EXPECT_NE(stored->mId, 3);
    EXPECT_EQ(repository->getDefault()->mName, "Live");
    // Only read: the template stays as it was.
    EXPECT_EQ(get(kTemplate), kTemplateText);

    // The preference reaches the file, and reads back as true.
    ASSERT_TRUE(prefs->savePendingChanges());
    EXPECT_NE(get(DuzirazZalkPrefs::kPreferencesFile).find("configimported:"), std::string::npos);
    reopenPreferences();
    EXPECT_TRUE(imported());

    // The configuration is written with the others when the repository goes.
    client.reset();
    repository.reset();
    ControlMap written;
    written.load(juce::File((controlFolder() / "Imported old-style MIDI template.xml").string()));
    EXPECT_EQ(written.mName, kNomConfigurationImportee);
    EXPECT_EQ(rowsOf(written), kTemplateRows);
}

TEST_F(OldControllerTemplateTest, ImportIsDoneOncePerPreferencesFile) {
    put(kTemplate, kTemplateText);
    ASSERT_EQ(import(), 0);
    client->assign(kTypeCC, 20, 30);
    client->save();
    const Rows edited = rowsOf(*repository->get(kNomConfigurationImportee));

    // Later constructions, of this instance or of another one, leave everything alone.
    EXPECT_EQ(import(), 0);
    ControlMapClient other;
    EXPECT_EQ(ReadDuvozudControlMidi(&settings, other, getTypeParametre), 0);
    EXPECT_EQ(other.mCurrentMap, nullptr);
    EXPECT_EQ(rowsOf(*repository->get(kNomConfigurationImportee)), edited);
    EXPECT_EQ(rowsOf(*client->mCurrentMap), edited);
}

// A preferences file made elsewhere, filled with 4 KB of keys of its own up to what a start reads:
// the import is still recorded where the next start reads it, and the imported configuration the
// user changed meanwhile is not imported over again.
TEST_F(OldControllerTemplateTest, ImportIsRecordedWithinWhatTheNextStartReads) {
    std::string others;
    for (int k = 0; others.size() + 64 <= juce_zfgPreferencesManagerImplementation::kMaxFileBytes; ++k) {
        std::string line = "other" + std::to_string(100 + k) + ":";
        others += line + std::string(63 - line.size(), 'v') + "\n";
    }
    openPreferences(others);
    put(kTemplate, kTemplateText);
    ASSERT_EQ(import(), 0);
    client->assign(kTypeCC, 20, 30);
    client->save();
    const Rows edited = rowsOf(*repository->get(kNomConfigurationImportee));
    ASSERT_TRUE(prefs->savePendingChanges());
    EXPECT_LE(get(DuzirazZalkPrefs::kPreferencesFile).size(),
              juce_zfgPreferencesManagerImplementation::kMaxFileBytes);

    // The next start: the preferences read afresh, then the import.
    reopenPreferences();
    EXPECT_TRUE(imported());
    ControlMapClient next;
    EXPECT_EQ(ReadDuvozudControlMidi(&settings, next, getTypeParametre), 0);
    EXPECT_EQ(next.mCurrentMap, nullptr);
    EXPECT_EQ(rowsOf(*repository->get(kNomConfigurationImportee)), edited);
}

// The preference is read as JUCE reads a bool: a non-zero integer is true.
TEST_F(OldControllerTemplateTest, PreferenceAlreadySetLeavesTemplateAndMapsAlone) {
    struct Case {
        const char* preferences;
        bool imports;
    };
    const Case cases[] = {
        {"configimported:1\n", false},
        {"windowheight:800\nCONFIGIMPORTED:1\n", false},
        {"configimported:0\n", true},
        {"windowheight:800\n", true},
    };
    put(kTemplate, kTemplateText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferences);
        openPreferences(c.preferences);
        ControlMapClient instance;
        EXPECT_EQ(ReadDuvozudControlMidi(&settings, instance, getTypeParametre), 0);
        EXPECT_TRUE(imported());
        EXPECT_EQ(instance.mCurrentMap != nullptr, c.imports);
        EXPECT_EQ(repository->exists(kNomConfigurationImportee), c.imports);
        EXPECT_EQ(prefs->hasPendingChanges(), c.imports);
        if (c.imports) {
            instance.remove();
        }
    }
}

TEST_F(OldControllerTemplateTest, MissingTemplateStillRecordsTheImport) {
    EXPECT_EQ(import(), 0);
    EXPECT_TRUE(imported());
    EXPECT_EQ(client->mCurrentMap, nullptr);
    EXPECT_FALSE(repository->exists(kNomConfigurationImportee));

    // A template put there later is never imported.
    put(kTemplate, kTemplateText);
    EXPECT_EQ(import(), 0);
    EXPECT_EQ(client->mCurrentMap, nullptr);
    EXPECT_FALSE(repository->exists(kNomConfigurationImportee));
}

TEST_F(OldControllerTemplateTest, LostPreferencesImportAgainIntoTheEmptiedConfiguration) {
    put(kTemplate, kTemplateText);
    ASSERT_EQ(import(), 0);
    const int id = client->getCurrentMapId();
    client->assign(kTypeCC, 20, 30);
    client->save();
    client->load("Live");

    openPreferences("");
    put(kTemplate, "PARAM_40 41\n");
    EXPECT_EQ(import(), 0);
    EXPECT_TRUE(imported());
    EXPECT_EQ(client->mCurrentMap->mName, kNomConfigurationImportee);
    EXPECT_EQ(client->getCurrentMapId(), id);
    EXPECT_EQ(rowsOf(*repository->get(kNomConfigurationImportee)), (Rows{{kTypeCC, 41, 40}}));
    EXPECT_EQ(rowsOf(*repository->get("Live")), (Rows{{kTypeCC, 7, 10}}));
}

// ---------------------------------------------------------------------------------------------
// A control folder that cannot take the imported configuration

// Takes CAP_DAC_OVERRIDE out of this thread's effective capabilities while it lives, so that root too
// is refused a folder without write permission (other threads keep theirs). Nothing for a user who
// does not have it.
class NoWriteOverride {
public:
    NoWriteOverride() {
        if (::syscall(SYS_capget, &header, saved) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        active = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~NoWriteOverride() {
        if (active) {
            ::syscall(SYS_capset, &header, saved);
        }
    }
    NoWriteOverride(const NoWriteOverride&) = delete;
    NoWriteOverride& operator=(const NoWriteOverride&) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool active = false;
};

// What stands in the control folder's place at a start.
struct UnusableControlFolder {
    const char* name;
    std::function<void(const std::filesystem::path& control)> make;
};

void PrintTo(const UnusableControlFolder& unusable, std::ostream* out) {
    *out << unusable.name;
}

const UnusableControlFolder kUnusableControlFolders[] = {
    {"File",
     [](const std::filesystem::path& control) {
         std::filesystem::remove_all(control);
         std::ofstream(control) << "not a folder";
     }},
    // Never opened: a FIFO would hold the open until a writer came.
    {"Fifo",
     [](const std::filesystem::path& control) {
         std::filesystem::remove_all(control);
         ASSERT_EQ(::mkfifo(control.c_str(), 0644), 0);
     }},
    {"DanglingLink",
     [](const std::filesystem::path& control) {
         std::filesystem::remove_all(control);
         std::filesystem::create_symlink(control.parent_path() / "nowhere", control);
     }},
    // The folder of an earlier start, with its configurations, that can no longer be written into.
    {"UnwritableFolder",
     [](const std::filesystem::path& control) {
         std::filesystem::permissions(control,
                                      std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_write |
                                          std::filesystem::perms::others_write,
                                      std::filesystem::perm_options::remove);
     }},
};

class OldControllerTemplateUnusableFolderTest : public OldControllerTemplateTest,
                                                public ::testing::WithParamInterface<UnusableControlFolder> {
protected:
    void TearDown() override {
        makeUsable(); // so that the data directory can be removed
        OldControllerTemplateTest::TearDown();
    }

    // The end of a start: the last instance goes, and the repository with it (writing what it holds);
    // the store's pending changes are written.
    void endStart() {
        client.reset();
        repository.reset();
        prefs->savePendingChanges();
    }

    // A start: the control folder opened as the first instance opens it (made when missing), the
    // constructing instance's client, and the preferences read again from their file.
    void start() {
        const juce::File folder(controlFolder().string());
        folder.createDirectory();
        repository = Repository::getInstance();
        repository->init(folder);
        client = std::make_unique<ControlMapClient>();
        reopenPreferences();
    }

    // A folder the constructing thread can write into, in the control folder's place.
    void makeUsable() {
        std::error_code error;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(controlFolder(), error))) {
            std::filesystem::permissions(controlFolder(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        } else {
            std::filesystem::remove(controlFolder(), error);
        }
        std::filesystem::create_directories(controlFolder(), error);
    }

    // Whether this thread can make a file in the control folder.
    bool canWriteIntoControlFolder() const {
        const std::filesystem::path probe = controlFolder() / "probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0644);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

    bool configurationWritten() const { return std::filesystem::is_regular_file(importedFile()); }
    std::filesystem::path importedFile() const {
        return controlFolder() / (std::string(kNomConfigurationImportee) + ".xml");
    }
};

// Until its configuration is in its file the import is not recorded, and each attempt is logged; the
// first start whose control folder takes the file imports the template.
TEST_P(OldControllerTemplateUnusableFolderTest, ImportIsRecordedOnlyOnceItsConfigurationIsWritten) {
    const UnusableControlFolder& unusable = GetParam();
    put(kTemplate, kTemplateText);
    endStart();
    unusable.make(controlFolder());
    {
        const NoWriteOverride noOverride;
        if (std::string(unusable.name) == "UnwritableFolder" && canWriteIntoControlFolder()) {
            GTEST_SKIP() << "running as root, and CAP_DAC_OVERRIDE could not be taken from this thread: "
                            "a folder without write permission is still written into";
        }
        fluxtest::CollectedLog log;
        start();
        EXPECT_EQ(import(), 0);
        {
            ControlMapClient another; // a second instance constructed in this start
            EXPECT_EQ(ReadDuvozudControlMidi(&settings, another, getTypeParametre), 0);
        }
        EXPECT_FALSE(imported());
        EXPECT_EQ(log.count({"save/controlMidi", "not imported"}), 2) << log.lines.joinIntoString("\n");
        endStart();
        EXPECT_EQ(get(DuzirazZalkPrefs::kPreferencesFile).find("configimported"), std::string::npos);
    }

    makeUsable();
    start();
    EXPECT_EQ(import(), 0);
    EXPECT_TRUE(imported());
    ASSERT_NE(client->mCurrentMap, nullptr);
    EXPECT_EQ(client->mCurrentMap->mName, kNomConfigurationImportee);
    // Written at once, not when the repository goes.
    ASSERT_TRUE(configurationWritten());
    ControlMap written;
    written.load(juce::File(importedFile().string()));
    EXPECT_EQ(rowsOf(written), kTemplateRows);
    endStart();
    EXPECT_NE(get(DuzirazZalkPrefs::kPreferencesFile).find("configimported:1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OldControllerTemplateUnusableFolderTest,
                         ::testing::ValuesIn(kUnusableControlFolders),
                         [](const ::testing::TestParamInfo<UnusableControlFolder>& info) {
                             return std::string(info.param.name);
                         });

TEST(OldControllerTemplateOpen, NoSettingsOpenNothing) {
    EXPECT_EQ(OuvrirFichierControlMidiLecture(nullptr), nullptr);
}

} // namespace
