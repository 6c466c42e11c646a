// The preferences store: reading the file, writing it through a sibling, the delayed write inside
// JUCE's GUI runtime, failures and their retry.
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"

#include "platform/vstgui/GuiRuntime.h"
#include "presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using presets_test::DataDirectoryTest;
using presets_test::ScriptedFileOperations;
using Store = juce_zfgPreferencesManagerImplementation;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Name of the file in the data directory that put, get and exists act on; prefsFile() must resolve
// to this same file, because cases write it with put(kPrefsFile, ...) while the store reads
// prefsFile().
constexpr const char* kPrefsFile = "ZalkFluxgrid.prefs";
// The exact line a failed save logs; cases compare log.lines whole, so one failure must give
// exactly this one line and a later successful retry none.
constexpr const char* kSaveFailed = "Cannot save preferences file";

// Every line written to JUCE's log while it is installed.
class CapturingLogger : public juce::Logger {
public:
    // Keeps every message in arrival order; nothing here clears lines, so a case that loops clears
    // them itself before each round.
    void logMessage(const juce::String& message) override { lines.push_back(message.toStdString()); }
    std::vector<std::string> lines;
};

// Records the file names of the output streams and of the replacements that went through.
class RecordingOperations : public ScriptedFileOperations {
public:
    // Records the name before delegating, so opened counts attempts, including ones the scripted
    // operations then fail; an empty opened shows the store never tried to write.
    std::unique_ptr<juce::FileOutputStream> createOutputStream(const juce::File& file, size_t size) override {
        opened.push_back(file.getFileName().toStdString());
        return ScriptedFileOperations::createOutputStream(file, size);
    }
    bool replaceFile(const juce::File& from, const juce::File& to) override {
        // Only replacements that went through are recorded, so replaced, and with it writes(),
        // counts completed saves and a scripted Replace failure leaves it unchanged.
        const bool done = ScriptedFileOperations::replaceFile(from, to);
        if (done) {
            replaced.push_back((from.getFileName() + ">" + to.getFileName()).toStdString());
        }
        return done;
    }
    std::vector<std::string> opened;
    std::vector<std::string> replaced;
};

// The 128 bytes with the high bit set, in rising order; the run starts with 0x80, a continuation
// byte with no lead byte, so it is no UTF-8, and it holds no line feed or carriage return, so in a
// file it stays one line.
std::string bytesFrom128To255() {
    std::string bytes;
    for (int c = 128; c < 256; ++c) {
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

class PreferencesStoreTest : public DataDirectoryTest {
protected:
    void SetUp() override {
        // The data directory comes first; then every file operation of the store goes through
        // recording, and anything JUCE logs lands in log.
        DataDirectoryTest::SetUp();
        FileOperations::install(&recording);
        juce::Logger::setCurrentLogger(&log);
    }
    void TearDown() override {
        // The logger points at a member of this fixture, so it is unset here before the fixture
        // and log are destroyed.
        juce::Logger::setCurrentLogger(nullptr);
        DataDirectoryTest::TearDown();
    }

    // The preferences file as the plug-in names it.
    static juce::File prefsFile() {
        // The same lookup the plug-in makes; cases read the result back with get(kPrefsFile), so
        // under DataDirectoryTest this resolves into the data directory.
        return PluginDataDirectory::getPath(PluginSpecific::kProductId, PluginSpecific::kDisplayName,
                                            PluginSpecific::kRegistryKey)
            .getChildFile(DuzirazZalkPrefs::kPreferencesFile);
    }

    // Copies keys and values in the store's own order, so comparing with EXPECT_EQ checks that
    // order as well as the contents and the spelling of each key.
    static Pairs pairsOf(Store& store) {
        Pairs pairs;
        const juce::StringPairArray& all = store.getAllProperties();
        for (int i = 0; i < all.size(); ++i) {
            pairs.emplace_back(all.getAllKeys()[i].toStdString(), all.getAllValues()[i].toStdString());
        }
        return pairs;
    }

    // Completed saves only: a save that failed at any step does not count.
    int writes() const { return static_cast<int>(recording.replaced.size()); }

    // Runs JUCE's messages as the editor's idle does until done() holds or the time is up.
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            kit::GuiRuntime::dispatchPendingMessages();
            juce::Thread::sleep(5);
        }
        return true;
    }

    RecordingOperations recording;
    CapturingLogger log;
};

TEST_F(PreferencesStoreTest, ReadsKeyColonValueLines) {
    struct Case {
        const char* name;
        std::string text;
        Pairs expected;
    };
    // Each case gives the file's text and the pairs in the order the store keeps them; keys match
    // without regard to case, and a line that is no UTF-8 drops out whole.
    const std::vector<Case> cases = {
        {"a line without colon is a key with an empty value",
         "windowheight:800\njunk\n",
         {{"windowheight", "800"}, {"junk", ""}}},
        {"a later key differing in case replaces the value, the first spelling stays",
         "windowheight:800\nWindowHeight:700\n",
         {{"windowheight", "700"}}},
        {"split at the first colon", "url:http://x:8080\n", {{"url", "http://x:8080"}}},
        {"empty keys and empty lines are ignored", ":orphan\n\nkey:\n", {{"key", ""}}},
        {"line feed, carriage return, or both end a line",
         "a:1\r\nb:2\rc:3\nd:4",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        {"nothing is trimmed", " key : value \n", {{" key ", " value "}}},
        {"UTF-8 text", "nom:\xC3\xA9t\xC3\xA9\n", {{"nom", "\xC3\xA9t\xC3\xA9"}}},
        {"an empty file", "", {}},
        // A damaged file gives what parses: a line that is no UTF-8 is left out, its key keeps its default.
        {"thirty bytes that are no UTF-8",
         "\xE3\x9F\x01\xB7\xFF\xC2\x3A\x80\x9A\xF5\xEE\x0B\xC9\x7F\xD4\xA1\xFE\x88\x3A\xE0\x91\xC0\x80"
         "\xBD\xF8\x12\x9C\xEB\xC4\xA7",
         {}},
        {"a line of the bytes 128 to 255",
         "windowheight:800\n" + bytesFrom128To255() + "\nconfigimported:1\n",
         {{"windowheight", "800"}, {"configimported", "1"}}},
        {"a value that is no UTF-8 leaves its key out",
         "windowheight:8\xFF"
         "00\nother:x\n",
         {{"other", "x"}}},
        {"a cut sequence at the end of the file", "a:1\nb:\xE2\x82", {{"a", "1"}}},
        {"overlong forms and surrogates are no UTF-8", "\xC0\xBA:1\nk\xED\xA0\x80:2\nk:3\n", {{"k", "3"}}},
        {"a zero byte ends a line", std::string("a:1\0b:2\n", 8), {{"a", "1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten for each case and a fresh store reads it, so no key carries over
        // from the case before.
        put(kPrefsFile, c.text);
        Store store;
        store.setPreferenceFile(prefsFile());
        EXPECT_EQ(pairsOf(store), c.expected);
        // Reading is no change: nothing waits to be written, and the file stays as it was.
        EXPECT_FALSE(store.hasPendingChanges());
        // The text compares byte for byte, so even a damaged file is not rewritten by a read.
        EXPECT_EQ(get(kPrefsFile), c.text);
    }
    // Over all cases no replacement happened, so reading never saved.
    EXPECT_EQ(writes(), 0);
}

TEST_F(PreferencesStoreTest, ReadingAgainAddsAndReplacesButRemovesNothing) {
    put(kPrefsFile, "windowheight:800\nconfigimported:1\n");
    Store store;
    store.setPreferenceFile(prefsFile());
    // A second read merges into what is held: WINDOWHEIGHT replaces the value of windowheight,
    // which keeps its first spelling and place, configimported stays though the file lost it, and
    // other is appended.
    put(kPrefsFile, "WINDOWHEIGHT:900\nother:x\n");
    store.setPreferenceFile(prefsFile());
    EXPECT_EQ(pairsOf(store), (Pairs{{"windowheight", "900"}, {"configimported", "1"}, {"other", "x"}}));
    EXPECT_FALSE(store.hasPendingChanges());
}

TEST_F(PreferencesStoreTest, MissingFileIsCreatedEmptyWithItsFolders) {
    ASSERT_FALSE(exists(kPrefsFile));
    Store store;
    store.setPreferenceFile(prefsFile());
    // The read creates the file and its folders, empty.
    EXPECT_TRUE(exists(kPrefsFile));
    EXPECT_EQ(get(kPrefsFile), "");
    // A key that is absent returns the default given in the call, and asking for it stores
    // nothing, so nothing is pending.
    EXPECT_EQ(store.getIntValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 646), 646);
    EXPECT_FALSE(store.getBoolValue(DuzirazZalkPrefs::kPrefConfigImported, false));
    EXPECT_FALSE(store.hasPendingChanges());
}

TEST_F(PreferencesStoreTest, FileThatCannotBeCreatedLeavesDefaults) {
    // A regular file named plain stands where the folder must go, so the preferences file cannot
    // be created beneath it.
    put("plain", "not a folder");
    Store store;
    store.setPreferenceFile(juce::File(juce::String((dataDir / "plain" / kPrefsFile).string())));
    EXPECT_EQ(store.getAllProperties().size(), 0);
    EXPECT_EQ(store.getIntValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 646), 646);
}

TEST_F(PreferencesStoreTest, AGarbledFileIsWrittenSoundByTheNextSave) {
    put(kPrefsFile, "windowheight:800\n\x80\x81\xFE\xFF\nconfigimported:1\n");
    Store store;
    store.setPreferenceFile(prefsFile());
    EXPECT_EQ(store.getIntValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 646), 800);
    // The save writes only the pairs that were parsed, then the new one, so the line that was no
    // UTF-8 is gone from the file.
    store.setValue("saved", "yes");
    ASSERT_TRUE(store.savePendingChanges());
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\nconfigimported:1\nsaved:yes\n");
}

// The file is anyone's to damage. A line longer than any preference is passed over without being
// read whole, what lies far beyond what preferences fill is not read at all (a file of many thousand
// keys took minutes to read, each key looked for among those before it), and a save writes back only
// what was taken.
TEST_F(PreferencesStoreTest, OverlongLinesAndFilesAreNeitherReadWholeNorWrittenBack) {
    // 2000 bytes of one 'x', so the note line stands for one longer than any preference; the keys
    // before and after it must still be read.
    const std::string overlong(2000, 'x');
    std::string manyKeys;
    // Key numbers 0 to 19999 give lines of 7 to 11 bytes: 10*7 + 90*8 + 900*9 + 9000*10 + 10000*11
    // = 208890 bytes, far past what a read may take.
    for (int k = 0; k < 20000; ++k) {
        manyKeys += "key" + std::to_string(k) + ":1\n";
    }
    struct Case {
        const char* name;
        std::function<void()> write;
        Pairs read;
    };
    const std::vector<Case> cases = {
        {"one line of 50 MB", [&] { putRepeated(kPrefsFile, 50 << 20, 'x'); }, {}},
        {"a key, then one line of 1 MB",
         [&] { put(kPrefsFile, "windowheight:800\n" + std::string(1 << 20, 'x')); },
         {{"windowheight", "800"}}},
        {"an overlong line between two keys",
         [&] { put(kPrefsFile, "windowheight:800\nnote:" + overlong + "\nconfigimported:1\n"); },
         {{"windowheight", "800"}, {"configimported", "1"}}},
        {"twenty thousand keys", [&] { put(kPrefsFile, manyKeys); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        Store store;
        const long long before = bytesReadSoFar();
        store.setPreferenceFile(prefsFile());
        // The difference bounds what this read took from disk below 64 KiB, whatever the file's
        // size; the first case's file holds 50 << 20 = 52428800 bytes.
        EXPECT_LT(bytesReadSoFar() - before, 64 * 1024);
        const Pairs pairs = pairsOf(store);
        // Where the cut lands depends on the store's bounds, so these cases check only limits:
        // fewer than 1000 pairs and no key longer than 1024 bytes.
        if (c.read.empty()) {
            EXPECT_LT(pairs.size(), 1000u);
            EXPECT_TRUE(std::none_of(pairs.begin(), pairs.end(),
                                     [](const auto& pair) { return pair.first.size() > 1024; }));
        } else {
            EXPECT_EQ(pairs, c.read);
        }
        store.setValue("saved", "yes");
        ASSERT_TRUE(store.savePendingChanges());
        // Whatever was read, the saved file stays below 64 KiB, so the damage is not written back.
        EXPECT_LT(std::filesystem::file_size(dataDir / kPrefsFile), 64u * 1024u);
    }
}

// A file made elsewhere may fill what a start reads with keys of its own. A save still writes no byte
// past it: the instrument's own keys come first, then whole lines of the others while they fit, so
// the next start reads the instrument's keys back ("configimported" lost, the old controller template
// would be imported again at every start).
TEST_F(PreferencesStoreTest, ASaveWritesTheOwnKeysFirstAndNothingPastWhatAStartReads) {
    // count lines "other<n>:vvv...\n" of width bytes each.
    const auto otherKeys = [](int count, size_t width) {
        std::string text;
        for (int k = 0; k < count; ++k) {
            // The key numbers start at 100 so every key has three digits and each line keeps its
            // width: "other100:" takes 9 bytes, and width 20 adds 10 'v' and the line feed.
            std::string line = "other" + std::to_string(100 + k) + ":";
            line.append(width - line.size() - 1, 'v');
            text += line + "\n";
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        size_t othersBack; // the other keys the next start reads back
    };
    // The two own lines take 34 bytes, which leaves 4062 for the others.
    const std::vector<Case> cases = {
        {"64 lines of 64 bytes, up to the last byte read", otherKeys(64, 64), 63},
        {"56 lines of 73 bytes, 8 bytes short of the bound", otherKeys(56, 73), 55},
        {"a few keys", otherKeys(3, 20), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.text.size(), Store::kMaxFileBytes);
        put(kPrefsFile, c.text);
        Store store;
        store.setPreferenceFile(prefsFile());
        const Pairs others = pairsOf(store);
        // The whole text fits what a read takes, so every line comes back as one pair.
        ASSERT_EQ(others.size(), static_cast<size_t>(std::count(c.text.begin(), c.text.end(), '\n')));
        // The own keys are set after the others, so in first-set order they come last; the save
        // must still write them first.
        store.setValue(DuzirazZalkPrefs::kPrefConfigImported, true);
        store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
        ASSERT_TRUE(store.savePendingChanges());

        EXPECT_LE(std::filesystem::file_size(dataDir / kPrefsFile), Store::kMaxFileBytes);
        Store next;
        next.setPreferenceFile(prefsFile());
        // The own keys lead in the order they were set, then the others in file order as far as
        // their whole lines fit.
        Pairs expected = {{"configimported", "1"}, {"windowheight", "800"}};
        // With 4062 bytes left: 63 * 64 = 4032 fits and 64 * 64 = 4096 does not; 55 * 73 = 4015
        // fits and 56 * 73 = 4088 does not; 3 * 20 = 60 fits whole.
        expected.insert(expected.end(), others.begin(), others.begin() + static_cast<long>(c.othersBack));
        EXPECT_EQ(pairsOf(next), expected);
    }
}

TEST_F(PreferencesStoreTest, AFifoInThePlaceOfTheFileIsNeverWaitedFor) {
    // A FIFO with no writer stands where the file goes.
    putFifo(kPrefsFile);
    Store store;
    // returnsWithoutWaitingOn asserts the read comes back without blocking on the FIFO; the store
    // then holds nothing and defaults apply.
    EXPECT_TRUE(returnsWithoutWaitingOn(kPrefsFile, [&store] { store.setPreferenceFile(prefsFile()); }));
    EXPECT_EQ(store.getAllProperties().size(), 0);
    EXPECT_EQ(store.getIntValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 646), 646);
}

TEST_F(PreferencesStoreTest, WritesEveryKeyInFirstSetOrderThroughAFreshSibling) {
    put(kPrefsFile, "windowheight:800\n");
    // ZalkFluxgrid2.prefs is taken, so the store writes through ZalkFluxgrid3.prefs instead and
    // leaves the left-over sibling as it found it.
    put("ZalkFluxgrid2.prefs", "left over");
    Store store;
    store.setPreferenceFile(prefsFile());
    store.setValue(DuzirazZalkPrefs::kPrefConfigImported, true);
    // A key differing only in case updates windowheight in place, keeping its spelling and first
    // place ahead of configimported.
    store.setValue("WindowHeight", 700);
    EXPECT_TRUE(store.savePendingChanges());
    EXPECT_EQ(get(kPrefsFile), "windowheight:700\nconfigimported:1\n");
    EXPECT_EQ(recording.opened, (std::vector<std::string>{"ZalkFluxgrid3.prefs"}));
    EXPECT_EQ(recording.replaced, (std::vector<std::string>{"ZalkFluxgrid3.prefs>ZalkFluxgrid.prefs"}));
    // After the replacement only the file and the untouched sibling remain; no write sibling is
    // left behind.
    EXPECT_EQ(entries(""), (std::set<std::string>{kPrefsFile, "ZalkFluxgrid2.prefs"}));
    EXPECT_EQ(get("ZalkFluxgrid2.prefs"), "left over");
    // A successful save logs nothing.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PreferencesStoreTest, FileRemovedMeanwhileIsWrittenAgain) {
    Store store;
    store.setPreferenceFile(prefsFile());
    // The file is removed after the read; the save must create it again, not fail on its absence.
    std::filesystem::remove(dataDir / kPrefsFile);
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    EXPECT_TRUE(store.savePendingChanges());
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\n");
}

TEST_F(PreferencesStoreTest, BurstOfChangesIsWrittenOnce) {
    Store store;
    store.setPreferenceFile(prefsFile());
    // The repeated 760 is no change; only the last value reaches the file.
    for (int height : {700, 720, 740, 760, 760}) {
        store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, height);
    }
    store.setValue(DuzirazZalkPrefs::kPrefConfigImported, true);
    EXPECT_TRUE(store.hasPendingChanges());
    // setValue alone does not write: without the GUI runtime nothing saves until
    // savePendingChanges.
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(store.savePendingChanges());
    // With nothing pending, the second save and ensureWrittenToFile write nothing and still report
    // success.
    EXPECT_TRUE(store.savePendingChanges());
    EXPECT_TRUE(store.ensureWrittenToFile());
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(get(kPrefsFile), "windowheight:760\nconfigimported:1\n");
    EXPECT_FALSE(store.hasPendingChanges());
}

TEST_F(PreferencesStoreTest, SettingTheSameValueAgainIsNoChange) {
    Store store;
    store.setPreferenceFile(prefsFile());
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    EXPECT_TRUE(store.savePendingChanges());
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    // The same value given as a string and under a key of different case is no change either.
    store.setValue("WINDOWHEIGHT", "800");
    EXPECT_FALSE(store.hasPendingChanges());
    // Saving with nothing pending succeeds without a write.
    EXPECT_TRUE(store.savePendingChanges());
    EXPECT_EQ(writes(), 1);
}

TEST_F(PreferencesStoreTest, GetPrefValueStoresAMissingDefault) {
    put(kPrefsFile, "configimported:1\n");
    Store store;
    store.setPreferenceFile(prefsFile());
    // A stored value returns as it is, and nothing becomes pending.
    EXPECT_EQ(store.getPrefValue(DuzirazZalkPrefs::kPrefConfigImported, "0"), "1");
    EXPECT_FALSE(store.hasPendingChanges());
    // A missing key gets its default stored, which becomes pending and is written after the
    // existing key.
    EXPECT_EQ(store.getPrefValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, "646"), "646");
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_TRUE(store.savePendingChanges());
    EXPECT_EQ(get(kPrefsFile), "configimported:1\nwindowheight:646\n");
}

TEST_F(PreferencesStoreTest, ChangeListenersAreToldOfEveryChange) {
    struct Counter : juce::ChangeListener {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;
    kit::ScopedGuiRuntime runtime;
    Store store;
    store.setPreferenceFile(prefsFile());
    store.addChangeListener(&counter);
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    // The count is checked only while messages are pumped, so the call may come through the
    // message loop rather than inside setValue.
    EXPECT_TRUE(pumpUntil([&] { return counter.calls > 0; }, 2000));
    store.removeChangeListener(&counter);
}

TEST_F(PreferencesStoreTest, FailedWriteIsLoggedAndStaysPendingUntilRetried) {
    struct Failure {
        const char* name;
        std::function<void(ScriptedFileOperations&)> arm;
    };
    const std::vector<Failure> failures = {
        {"the sibling cannot be created",
         [](auto& ops) { ops.failCall(ScriptedFileOperations::OutputStream, 1); }},
        {"the sibling cannot be written", [](auto& ops) { ops.limitWrites(5); }},
        {"the sibling cannot replace the file",
         [](auto& ops) { ops.failCall(ScriptedFileOperations::Replace, 1); }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        put(kPrefsFile, "windowheight:646\n");
        log.lines.clear();
        Store store;
        store.setPreferenceFile(prefsFile());
        store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 1000);

        // Each failure is armed only after the change, so the read and setValue are unaffected.
        failure.arm(recording);
        EXPECT_FALSE(store.savePendingChanges());
        // Lifts the write limit before the retry; the failCall failures need no reset here, as the
        // retry below must succeed.
        recording.limitWrites(static_cast<size_t>(-1));
        EXPECT_EQ(log.lines, (std::vector<std::string>{kSaveFailed}));
        EXPECT_TRUE(store.hasPendingChanges());
        EXPECT_EQ(get(kPrefsFile), "windowheight:646\n");
        // Whatever step failed, no sibling is left in the folder.
        EXPECT_EQ(entries(""), (std::set<std::string>{kPrefsFile}));
        // The value held in memory stays the new one though the file kept the old.
        EXPECT_EQ(store.getIntValue(DuzirazZalkPrefs::kZFGPrefWindowHeight), 1000);

        // The retry writes the change that was kept.
        EXPECT_TRUE(store.savePendingChanges());
        EXPECT_EQ(get(kPrefsFile), "windowheight:1000\n");
        EXPECT_FALSE(store.hasPendingChanges());
        // The successful retry adds no log line.
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST_F(PreferencesStoreTest, WithoutAFileChangesWaitForOne) {
    Store store;
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    // Without a file the save fails before any stream is opened, and the change stays pending.
    EXPECT_FALSE(store.savePendingChanges());
    EXPECT_EQ(recording.opened.size(), 0u);
    EXPECT_TRUE(store.hasPendingChanges());
    store.setPreferenceFile(prefsFile());
    // Setting the file later lets the kept change be written.
    EXPECT_TRUE(store.savePendingChanges());
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\n");
}

TEST_F(PreferencesStoreTest, DestructorWritesWhatIsPending) {
    {
        Store store;
        store.setPreferenceFile(prefsFile());
        store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    }
    // Destruction alone saved the pending change.
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\n");
    {
        Store store;
        store.setPreferenceFile(prefsFile());
        store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 900);
        // Armed just before destruction, so the destructor's save is the one that fails: the file
        // keeps 800 and the failure is logged once.
        recording.failCall(ScriptedFileOperations::Replace, 1);
    }
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\n");
    EXPECT_EQ(log.lines, (std::vector<std::string>{kSaveFailed}));
}

TEST_F(PreferencesStoreTest, OneStorePerProcess) {
    Store* store = Singleton<Store>::getInstance();
    // getInstance returns the same pointer on each call, so the process shares one store.
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Singleton<Store>::getInstance(), store);
}

// The delayed write as it runs in a host: JUCE's runtime started, its messages run at idle.

TEST_F(PreferencesStoreTest, TimerWritesABurstOnceAfterTheDelay) {
    kit::ScopedGuiRuntime runtime;
    Store store;
    store.setPreferenceFile(prefsFile());
    for (int height : {700, 720, 740, 760}) {
        store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, height);
    }
    // With the runtime up, a change schedules the delayed write at once.
    EXPECT_TRUE(store.isSaveScheduled());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return writes() > 0; }, 3000));
    // 20 ms of slack for timing; start is taken after the last change, so this shows the write
    // waited about the whole delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Store::kSaveDelayMs - 20));
    // Runs messages for a further delay and 100 ms, long enough for a second timer round, to show
    // none follows.
    pumpUntil([] { return false; }, Store::kSaveDelayMs + 100);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(get(kPrefsFile), "windowheight:760\n");
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_FALSE(store.isSaveScheduled());
}

TEST_F(PreferencesStoreTest, TimerRetriesAFailedWrite) {
    kit::ScopedGuiRuntime runtime;
    Store store;
    store.setPreferenceFile(prefsFile());
    recording.failCall(ScriptedFileOperations::OutputStream, 1);
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    // The first stream fails, so the first timed write logs; the change stays pending and a retry
    // stays scheduled.
    ASSERT_TRUE(pumpUntil([&] { return !log.lines.empty(); }, 3000));
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_TRUE(store.isSaveScheduled());
    ASSERT_TRUE(pumpUntil([&] { return writes() > 0; }, 3000));
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\n");
    // Only the failed attempt logged.
    EXPECT_EQ(log.lines, (std::vector<std::string>{kSaveFailed}));
    EXPECT_FALSE(store.isSaveScheduled());
}

TEST_F(PreferencesStoreTest, StoppingTheRuntimeWritesWhatIsPendingAndTheTimerWorksInTheNextOne) {
    Store store;
    store.setPreferenceFile(prefsFile());
    kit::GuiRuntime::start();
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    // Stopping the runtime writes the pending change at once and cancels the timer.
    kit::GuiRuntime::stop();
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\n");
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_FALSE(store.isSaveScheduled());

    kit::GuiRuntime::start();
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 900);
    // A new runtime's timer writes the next change; writes() counts both saves.
    EXPECT_TRUE(pumpUntil([&] { return writes() == 2; }, 3000));
    EXPECT_EQ(get(kPrefsFile), "windowheight:900\n");
    kit::GuiRuntime::stop();
    // Stopping with nothing pending adds no write.
    EXPECT_EQ(writes(), 2);
}

TEST_F(PreferencesStoreTest, WithoutTheRuntimeAChangeWaitsForTheNextOne) {
    Store store;
    store.setPreferenceFile(prefsFile());
    store.setValue(DuzirazZalkPrefs::kZFGPrefWindowHeight, 800);
    // Without the runtime the change waits, with no write scheduled.
    EXPECT_FALSE(store.isSaveScheduled());
    kit::ScopedGuiRuntime runtime;
    store.setValue(DuzirazZalkPrefs::kPrefConfigImported, true);
    ASSERT_TRUE(pumpUntil([&] { return writes() > 0; }, 3000));
    // The next change, made with the runtime up, schedules a write that carries the earlier
    // pending change as well, in first-set order.
    EXPECT_EQ(get(kPrefsFile), "windowheight:800\nconfigimported:1\n");
}

} // namespace
