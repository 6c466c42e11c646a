/*
 * Tests the repository that holds every configuration of a folder. Init reads each visible "*.xml"
 * file, names it after the file, settles clashing ids, takes the default from the properties file
 * and tidies siblings left by killed saves. Edits, adds and removes stay in memory until saveAll
 * or the repository's destruction writes them out. A file that could not be read is left untouched
 * unless its configuration changes or is removed; it is then kept aside under a free name of legal
 * length. Names that could reach outside the folder or are not plain text are refused.
 */
#include "ControlMapChecks.h"
#include "TemporaryFolder.h"

#include "midimap/ControlMapRepository.h"
#include "midimap/SafeXmlReader.h"
#include "support/CollectedLog.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Builds a configuration file with the given id and rows. The inner name is arbitrary by default
// because the repository names each configuration after its file.
std::string configuration(int id, const std::string& rows = {}, const std::string& name = "ignored") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map name=\"" + name + "\" id=\"" +
           std::to_string(id) + "\"><map name=\"map\">" + rows + "</map></map>";
}

// Builds a properties document in JUCE's PROPERTIES/VALUE layout around the given VALUE elements.
std::string properties(const std::string& values) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>";
}

// Returns the sorted names of everything directly in the folder, hidden files included, so a test
// can state exactly which files a save left.
std::vector<std::string> fileNames(const juce::File& folder) {
    std::vector<std::string> names;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*")) {
        names.push_back(file.getFileName().toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The value of key in a properties file, read as JUCE stores it.
juce::String propertyValue(const juce::File& file, const juce::String& key) {
    // A document JUCE cannot parse gives "<unreadable>" and a missing key gives "<absent>", so
    // either shows plainly in a failed expectation.
    const auto root = juce::XmlDocument::parse(file);
    if (root == nullptr) {
        return "<unreadable>";
    }
    for (const auto* value : root->getChildWithTagNameIterator("VALUE")) {
        // Keys are compared ignoring case, so a stored "Default" answers "default".
        if (value->getStringAttribute("name").equalsIgnoreCase(key)) {
            return value->getStringAttribute("val");
        }
    }
    return "<absent>";
}

// Returns the raw bytes, binary included, or "<missing>", so a test can check that a file was left
// byte for byte.
std::string bytesOf(const juce::File& file) {
    juce::MemoryBlock bytes;
    return file.loadFileAsData(bytes)
               ? std::string(static_cast<const char*>(bytes.getData()), bytes.getSize())
               : "<missing>";
}

// A configuration file with rows, cut to its first 200 bytes as a full disk or a crash leaves it.
std::string cutConfiguration() {
    // Eight rows make the document several times longer than 200 bytes, so the cut lands inside
    // the rows and the file no longer parses.
    std::string rows;
    for (int param = 0; param < 8; ++param) {
        rows += "<control type=\"cc\" id=\"" + std::to_string(param) + "\"><entry param=\"" +
                std::to_string(param) + "\" min=\"0\" max=\"1\"/></control>";
    }
    return configuration(4, rows, "Pads").substr(0, 200);
}

class ControlMapRepositoryTest : public testing::Test {
protected:
    TemporaryFolder folder;
    // Configurations live in a "control" subfolder, so tests can check that nothing is written
    // beside it in the temporary root.
    juce::File control = folder.root().getChildFile("control");

    void SetUp() override { control.createDirectory(); }
    // Writes text to a file of the control folder, replacing any earlier one.
    void write(const std::string& fileName, const std::string& text) const {
        control.getChildFile(fileName).replaceWithText(text);
    }
};

TEST_F(ControlMapRepositoryTest, NamesComeFromFilesAndDuplicateIdsGetTheSmallestFreeOne) {
    write("Live.xml",
          configuration(3, "<control type=\"cc\" id=\"7\"><entry param=\"10\" max=\"1\"/></control>",
                        "Other name"));
    write("Pads.xml", configuration(3));
    write("Strings.xml", configuration(0));
    write("NoId1.xml", "<map><map name=\"map\"/></map>");
    write("NoId2.xml", "<map><map name=\"map\"/></map>");
    write("Broken.xml", "<map id=\"1\"><map");
    write("notes.txt", configuration(9));
    write(".hidden.xml", configuration(8));

    ControlMapRepository repository;
    repository.init(control);
    ASSERT_TRUE(repository.isInitialised());
    // Only visible "*.xml" files count: notes.txt and .hidden.xml are skipped, while Broken is
    // listed although it cannot be parsed.
    EXPECT_EQ(repository.getConfigNames(),
              (std::vector<std::string>{"Broken", "Live", "NoId1", "NoId2", "Pads", "Strings"}));
    // Files are read in name order: a taken id is replaced by the smallest id not yet busy.
    EXPECT_EQ(repository.get("Broken")->mId, -1);
    // Broken keeps -1 and takes no id. Live keeps 3. NoId1 and NoId2 have no id and take 0 and 1.
    // Pads clashes with Live's 3 and takes 2. Strings clashes with NoId1's 0 and, with 0 to 3
    // busy, takes 4.
    EXPECT_EQ(repository.get("Live")->mId, 3);
    EXPECT_EQ(repository.get("NoId1")->mId, 0);
    EXPECT_EQ(repository.get("NoId2")->mId, 1);
    EXPECT_EQ(repository.get("Pads")->mId, 2);
    EXPECT_EQ(repository.get("Strings")->mId, 4);
    // The name comes from the file, not from the name attribute, which here says "Other name".
    EXPECT_EQ(repository.get("Live")->mName, "Live");
    EXPECT_TRUE(repository.get("Live")->hasEntry(kTypeCC, 7, 10));
    EXPECT_EQ(repository.getConfigName(3), "Live");
    // An unknown id gives an empty name, and an unknown name gives the shared empty map rather
    // than null.
    EXPECT_EQ(repository.getConfigName(42), "");
    EXPECT_EQ(repository.get("Missing"), ControlMapRepository::getEmptyMap());

    // A second init does nothing.
    write("Later.xml", configuration(20));
    repository.init(control);
    EXPECT_FALSE(repository.exists("Later"));
}

TEST_F(ControlMapRepositoryTest, DefaultComesFromThePropertiesFileOrIsTheFirstName) {
    struct Case {
        const char* props; // null: no file
        const char* expected;
    };
    // The cases are: the "default" key in either case, a name with no configuration, a properties
    // file with no values, no file, and a file with a document type, which the reader refuses.
    // Whenever no usable name comes out, the default falls back to Live, the first name.
    for (const Case& c :
         {Case{"<VALUE name=\"default\" val=\"Pads\"/>", "Pads"},
          Case{"<VALUE name=\"DEFAULT\" val=\"Pads\"/>", "Pads"},
          Case{"<VALUE name=\"default\" val=\"Nothing\"/>", "Live"}, Case{"", "Live"}, Case{nullptr, "Live"},
          Case{"<!DOCTYPE x><VALUE name=\"default\" val=\"Pads\"/>", "Live"}}) {
        SCOPED_TRACE(c.props == nullptr ? "no file" : c.props);
        TemporaryFolder other;
        const juce::File dir = other.root();
        dir.getChildFile("Live.xml").replaceWithText(configuration(1));
        dir.getChildFile("Pads.xml").replaceWithText(configuration(2));
        if (c.props != nullptr) {
            dir.getChildFile("configurations.props").replaceWithText(properties(c.props));
        }
        ControlMapRepository repository;
        repository.init(dir);
        ASSERT_NE(repository.getDefault(), nullptr);
        EXPECT_EQ(repository.getDefault()->mName, c.expected);
    }

    // With no configuration at all there is no default, and getDefault gives null rather than the
    // empty map.
    ControlMapRepository empty;
    empty.init(control);
    EXPECT_EQ(empty.getDefault(), nullptr);
}

TEST_F(ControlMapRepositoryTest, SaveAllWritesConfigurationsAndKeepsOtherProperties) {
    write("configurations.props",
          properties("<VALUE name=\"Other\" val=\"kept\"/><VALUE name=\"Default\" val=\"B\"/>"));
    write("B.xml", configuration(0));
    {
        // This repository is destroyed at the block's end, and that writes everything: the new
        // A.xml, B.xml with its in-place edit, and the properties file.
        ControlMapRepository repository;
        repository.init(control);
        ASSERT_EQ(repository.getDefault()->mName, "B");
        // B already holds id 0, so the first free id is 1, which the reread checks below.
        ControlMap a(repository.takeAvailableId(), "A");
        a.addEntry(kTypeNRPN, 300, 5);
        repository.add("A", a);
        repository.get("B")->addEntry(kTypeCC, 7, 10); // edits happen in place
    }
    EXPECT_EQ(fileNames(control), (std::vector<std::string>{"A.xml", "B.xml", "configurations.props"}));
    const juce::File props = control.getChildFile("configurations.props");
    // The value stored under "Default" reads back through the lowercase key, and the unrelated
    // "Other" value survives the save.
    EXPECT_EQ(propertyValue(props, "default"), "B");
    EXPECT_EQ(propertyValue(props, "other"), "kept");

    ControlMapRepository reread;
    reread.init(control);
    EXPECT_EQ(reread.get("A")->mId, 1);
    EXPECT_TRUE(reread.get("A")->hasEntry(kTypeNRPN, 300, 5));
    EXPECT_TRUE(reread.get("B")->hasEntry(kTypeCC, 7, 10));
}

// A save killed part-way leaves its hidden sibling, never a "*.xml": the next start removes it once
// no save can still be writing it, and reads only the configurations, "_temp" in a name or not.
TEST_F(ControlMapRepositoryTest, SiblingsLeftByKilledSavesAreRemovedAtStartAndNeverRead) {
    write("Live.xml", configuration(0));
    write("Bass_temp1a2b3c4d.xml", configuration(1)); // a user's configuration
    write(".Live.xml.tmp1a2b3c4d", configuration(7)); // left by a killed save
    write(".Pads.xml.tmp9f", configuration(8));       // another process's save, being written
    write(".notes.tmp", "kept");                      // not of the form
    // Only these three are made a day old. .Pads.xml.tmp9f keeps its fresh time and so counts as a
    // save still under way, which init must leave alone.
    const juce::Time longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days(1);
    for (const char* name : {"Bass_temp1a2b3c4d.xml", ".Live.xml.tmp1a2b3c4d", ".notes.tmp"}) {
        ASSERT_TRUE(control.getChildFile(name).setLastModificationTime(longAgo));
    }

    {
        ControlMapRepository repository;
        repository.init(control);
        // Bass_temp1a2b3c4d.xml is an ordinary configuration despite its name, and no hidden
        // sibling is listed as a configuration.
        EXPECT_EQ(repository.getConfigNames(), (std::vector<std::string>{"Bass_temp1a2b3c4d", "Live"}));
        EXPECT_EQ(repository.get("Live")->mId, 0);
        // Init has already removed Live's old sibling. .notes.tmp is not of a sibling's form, so
        // it stays although it is old.
        EXPECT_EQ(fileNames(control), (std::vector<std::string>{".Pads.xml.tmp9f", ".notes.tmp",
                                                                "Bass_temp1a2b3c4d.xml", "Live.xml"}));
    }
    // Saving leaves no sibling of its own.
    EXPECT_EQ(fileNames(control),
              (std::vector<std::string>{".Pads.xml.tmp9f", ".notes.tmp", "Bass_temp1a2b3c4d.xml", "Live.xml",
                                        "configurations.props"}));
}

TEST_F(ControlMapRepositoryTest, UnreadablePropertiesFileIsReplaced) {
    const std::string unreadable = "CPRP\x01\x02\x03 not a properties file";
    write("A.xml", configuration(0));
    write("configurations.props", unreadable);
    {
        // The properties file cannot be parsed, so the default falls back to the first name, A.
        // The save then writes a fresh properties file after moving the old bytes aside.
        ControlMapRepository repository;
        repository.init(control);
        EXPECT_EQ(repository.getDefault()->mName, "A");
    }
    EXPECT_EQ(propertyValue(control.getChildFile("configurations.props"), "default"), "A");
    // What it held is kept aside.
    EXPECT_EQ(bytesOf(control.getChildFile("configurations.props.unreadable")), unreadable);
}

// A file the repository could not read is never replaced by the empty configuration it made of it:
// the file stays as it is, the others are written, and the log names it.
TEST_F(ControlMapRepositoryTest, UnreadableFileIsLeftAsItIsWhenItsConfigurationIsUnchanged) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Four unreadable forms of Pads.xml: a cut configuration, binary bytes with an embedded zero,
    // plain text, and a well-formed properties document that parses but is not a configuration.
    for (const Case& c : {Case{"cut", cutConfiguration()}, Case{"garbled", "\x89PNG\r\n\x1a\0\xff<map"s},
                          Case{"not XML", "Pads: cc 7 -> 10\n"},
                          Case{"another document", properties("<VALUE name=\"default\" val=\"Pads\"/>")}}) {
        SCOPED_TRACE(c.what);
        TemporaryFolder other;
        const juce::File dir = other.root();
        const juce::File pads = dir.getChildFile("Pads.xml");
        pads.replaceWithData(c.bytes.data(), c.bytes.size());
        dir.getChildFile("Live.xml").replaceWithText(configuration(0));
        // Collects log lines so the test can see the unreadable file's full path named.
        fluxtest::CollectedLog log;
        {
            ControlMapRepository repository;
            repository.init(dir);
            ASSERT_TRUE(repository.exists("Pads"));
            EXPECT_TRUE(rowsOf(*repository.get("Pads")).empty());
            EXPECT_TRUE(log.has({pads.getFullPathName(), "could not be read"}));
            repository.get("Live")->addEntry(kTypeCC, 1, 2);
            // Updating Pads with its own contents changes nothing, so the save must still skip
            // that file while writing Live's new row.
            repository.update("Pads", *repository.get("Pads")); // the client's save: nothing new
            repository.saveAll();
        }
        // Pads.xml keeps its exact bytes and no ".unreadable" copy appears, since nothing replaced
        // it.
        EXPECT_EQ(bytesOf(pads), c.bytes);
        EXPECT_EQ(fileNames(dir), (std::vector<std::string>{"Live.xml", "Pads.xml", "configurations.props"}));
        ControlMap live;
        live.load(dir.getChildFile("Live.xml"));
        EXPECT_EQ(rowsOf(live), (std::vector<Row>{{kTypeCC, 1, 2}}));
    }
}

// When the configuration of such a file is changed, or removed, or removed and made again under its
// name, the user's will is done, and the file is first kept aside under a free name.
TEST_F(ControlMapRepositoryTest, UnreadableFileIsKeptAsideBeforeItsConfigurationIsWrittenOrRemoved) {
    enum class Action { Change, Remove, RemoveAndCreate };
    struct Case {
        const char* what;
        Action action;
        bool earlierAside;              // a file kept aside before is already there
        std::vector<Row> written;       // the rows of Pads.xml afterwards; none: no Pads.xml
        std::vector<std::string> files; // the folder afterwards
    };
    const std::string cut = cutConfiguration();
    // When an earlier "Pads.xml.unreadable" is already there, the new copy takes "Pads.xml
    // (2).unreadable" and the earlier one keeps its text.
    for (const Case& c :
         {Case{"changed",
               Action::Change,
               false,
               {{kTypeCC, 9, 9}},
               {"Pads.xml", "Pads.xml.unreadable", "configurations.props"}},
          Case{"removed", Action::Remove, false, {}, {"Pads.xml.unreadable", "configurations.props"}},
          Case{"removed and made again",
               Action::RemoveAndCreate,
               false,
               {{kTypeNRPN, 300, 3}},
               {"Pads.xml", "Pads.xml.unreadable", "configurations.props"}},
          Case{"changed, an earlier one aside",
               Action::Change,
               true,
               {{kTypeCC, 9, 9}},
               {"Pads.xml", "Pads.xml (2).unreadable", "Pads.xml.unreadable", "configurations.props"}}}) {
        SCOPED_TRACE(c.what);
        TemporaryFolder other;
        const juce::File dir = other.root();
        const juce::File pads = dir.getChildFile("Pads.xml");
        pads.replaceWithData(cut.data(), cut.size());
        if (c.earlierAside) {
            dir.getChildFile("Pads.xml.unreadable").replaceWithText("earlier");
        }
        fluxtest::CollectedLog log;
        {
            ControlMapRepository repository;
            repository.init(dir);
            // Each action happens before the repository is destroyed. Its save is what keeps the
            // file aside and then writes or deletes Pads.xml.
            switch (c.action) {
            case Action::Change:
                repository.get("Pads")->addEntry(kTypeCC, 9, 9);
                break;
            case Action::Remove:
                repository.remove("Pads");
                break;
            case Action::RemoveAndCreate: {
                repository.remove("Pads");
                ControlMap again(repository.takeAvailableId(), "Pads");
                again.addEntry(kTypeNRPN, 300, 3);
                repository.add("Pads", again);
                break;
            }
            }
        }
        EXPECT_EQ(fileNames(dir), c.files);
        const juce::File aside =
            dir.getChildFile(c.earlierAside ? "Pads.xml (2).unreadable" : "Pads.xml.unreadable");
        EXPECT_EQ(bytesOf(aside), cut);
        // The log must name both the unreadable file and the place its bytes went.
        EXPECT_TRUE(log.has({pads.getFullPathName(), aside.getFullPathName()}));
        if (c.earlierAside) {
            EXPECT_EQ(bytesOf(dir.getChildFile("Pads.xml.unreadable")), "earlier");
        }
        // An empty written list marks the removal case, where no Pads.xml exists and the folder
        // listing already checks that.
        if (!c.written.empty()) {
            ControlMap written;
            ASSERT_TRUE(written.read(pads));
            EXPECT_EQ(rowsOf(written), c.written);
        }
    }
}

// A configuration's name may be as long as names may be. Its file is still kept aside when it changes,
// a second and a third time too, under a name the file system takes: at most 255 bytes, ending in
// ".unreadable", beginning with the configuration's name, shortened (between characters) only when
// the whole would not fit otherwise. Nothing kept aside is lost, and the change is written each time.
TEST_F(ControlMapRepositoryTest, KeptAsideNamesFitWhateverTheLengthOfTheName) {
    const size_t longest = ControlMapRepository::kMaxNameBytes;
    std::string euros; // "a" and 79 three-byte characters: the longest name, whose cut falls within one
    for (int k = 0; k < 79; ++k) {
        euros += "\xE2\x82\xAC";
    }
    struct Case {
        const char* what;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"the longest name", {std::string(longest, 'L')}},
        {"one byte shorter", {std::string(longest - 1, 'L')}},
        {"two bytes shorter", {std::string(longest - 2, 'L')}},
        {"three bytes shorter", {std::string(longest - 3, 'L')}},
        {"three-byte characters, the longest name", {"a" + euros}},
        {"two longest names alike but for their last byte",
         {std::string(longest - 1, 'L') + "1", std::string(longest - 1, 'L') + "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder other;
        const juce::File dir = other.root();
        std::set<std::string> cutFiles;
        // Three runs over one folder. Each run writes a fresh cut file under every name, so each
        // run's save must keep it aside under a name not yet taken, beside those kept before.
        for (int run = 1; run <= 3; ++run) {
            for (size_t n = 0; n < c.names.size(); ++n) {
                const std::string& name = c.names[n];
                // The comment opened after the cut marks each file with its name index and run.
                // That makes every kept-aside copy distinct, so the set below can tell that none
                // was lost or overwritten.
                const std::string cut =
                    cutConfiguration() + "<!-- name " + std::to_string(n) + " run " + std::to_string(run);
                // Written in place: JUCE would write through a sibling whose name is too long.
                std::ofstream(std::filesystem::path(dir.getFullPathName().toStdString()) / (name + ".xml"),
                              std::ios::binary)
                    << cut;
                cutFiles.insert(cut);
            }
            fluxtest::CollectedLog log;
            {
                ControlMapRepository repository;
                repository.init(dir);
                for (const std::string& name : c.names) {
                    ASSERT_TRUE(repository.exists(name));
                    // The new entry changes the configuration, which forces the file aside and the
                    // new contents to be written.
                    repository.get(name)->addEntry(kTypeCC, run, run);
                }
            }
            for (const std::string& name : c.names) {
                ControlMap written;
                ASSERT_TRUE(written.read(dir.getChildFile(juce::String::fromUTF8(name.c_str()) + ".xml")));
                EXPECT_EQ(rowsOf(written), (std::vector<Row>{{kTypeCC, run, run}}));
            }
        }

        std::set<std::string> kept;
        // Everything except the configurations and the properties file must be a kept-aside copy.
        for (const juce::File& file : dir.findChildFiles(juce::File::findFiles, false, "*")) {
            const std::string fileName = file.getFileName().toStdString();
            if (file.hasFileExtension("xml") || fileName == "configurations.props") {
                continue;
            }
            SCOPED_TRACE(fileName);
            kept.insert(bytesOf(file));
            EXPECT_LE(fileName.size(), 255u);
            // The stem before ".xml" is what remains of the configuration's name, possibly
            // shortened.
            const size_t stemEnd = fileName.find(".xml");
            ASSERT_NE(stemEnd, std::string::npos);
            const std::string stem = fileName.substr(0, stemEnd);
            const std::string rest = fileName.substr(stemEnd);
            // The rest must be ".xml.unreadable" or ".xml (", a counter and ").unreadable".
            // Requiring more than 18 bytes (6 for ".xml (" plus 12 for ").unreadable") forces at
            // least one byte of counter.
            EXPECT_TRUE(rest == ".xml.unreadable" ||
                        (rest.rfind(".xml (", 0) == 0 && rest.size() > 18 &&
                         rest.compare(rest.size() - 12, 12, ").unreadable") == 0))
                << rest;
            // A shortened stem must still end between UTF-8 characters. In the three-byte case, a
            // cut by bytes alone could split one.
            EXPECT_TRUE(SafeXmlReader::isStrictUtf8(stem.data(), stem.size()));
            // A stem must begin some name. When it is shorter than that name, the file name must
            // be within 4 bytes of 255, so it was shortened only as far as needed.
            const bool fromAName = std::any_of(c.names.begin(), c.names.end(), [&](const std::string& name) {
                return name.rfind(stem, 0) == 0 && (stem == name || fileName.size() > 255 - 4);
            });
            EXPECT_TRUE(fromAName) << "not the beginning of a name, or shortened more than needed";
        }
        // The count is three runs times the number of names, all distinct and exactly the bytes
        // that were written.
        EXPECT_EQ(kept.size(), 3 * c.names.size());
        EXPECT_EQ(kept, cutFiles);
    }
}

TEST_F(ControlMapRepositoryTest, RemovingMovesTheDefaultAndDeletesTheFile) {
    for (const char* name : {"A", "B", "C"}) {
        write(std::string(name) + ".xml", configuration(name[0] - 'A'));
    }
    write("configurations.props", properties("<VALUE name=\"default\" val=\"B\"/>"));
    {
        ControlMapRepository repository;
        repository.init(control);
        // The default moves as each configuration goes, B to C and then C to A, and no default is
        // left once the last is removed.
        repository.remove("B");
        EXPECT_EQ(repository.getDefault()->mName, "C");
        repository.remove("C");
        EXPECT_EQ(repository.getDefault()->mName, "A");
        repository.remove("A");
        EXPECT_EQ(repository.getDefault(), nullptr);
        EXPECT_TRUE(repository.getConfigNames().empty());
        // Nothing is deleted before the repository is written.
        EXPECT_TRUE(control.getChildFile("B.xml").existsAsFile());
    }
    // The destruction's save deletes A.xml, B.xml and C.xml and writes only the properties file.
    EXPECT_EQ(fileNames(control), std::vector<std::string>{"configurations.props"});
}

TEST_F(ControlMapRepositoryTest, RemoveThenCreateAgainWritesTheNewContents) {
    write("Pads.xml", configuration(0, "<control type=\"cc\" id=\"1\"><entry param=\"1\"/></control>"));
    {
        ControlMapRepository repository;
        repository.init(control);
        // Removing and adding under one name in the same session must write the new configuration
        // at save rather than delete the file. Only cc 2 to parameter 2 remains.
        repository.remove("Pads");
        ControlMap pads(repository.takeAvailableId(), "Pads");
        pads.addEntry(kTypeCC, 2, 2);
        repository.add("Pads", pads);
    }
    ControlMap written;
    written.load(control.getChildFile("Pads.xml"));
    EXPECT_EQ(rowsOf(written), (std::vector<Row>{{kTypeCC, 2, 2}}));
}

TEST_F(ControlMapRepositoryTest, ErrorsAndIds) {
    ControlMapRepository repository;
    repository.init(control);
    // An empty repository hands out ids from 0 upwards. A taken id stays busy, so 0 and 1 are both
    // busy after a single add with 0.
    EXPECT_EQ(repository.takeAvailableId(), 0);
    EXPECT_EQ(repository.takeAvailableId(), 1);
    repository.add("Live", ControlMap(0, "Live"));
    EXPECT_EQ(repository.getBusyIds(), (std::set<int>{0, 1}));

    try {
        // The duplicate add is refused and also frees id 1, the id the refused copy carried,
        // leaving only 0 busy.
        repository.add("Live", ControlMap(1, "Live"));
        FAIL() << "no exception";
    } catch (const ControlMapAlreadyExists& error) {
        EXPECT_STREQ(error.what(), "could not add configuration, already exists");
    }
    EXPECT_EQ(repository.getBusyIds(), std::set<int>{0}); // the refused copy's id was released
    // Update and remove on a missing name throw ControlMapNotFound, each with its own message,
    // checked word for word.
    try {
        repository.update("Pads", ControlMap());
        FAIL() << "no exception";
    } catch (const ControlMapNotFound& error) {
        EXPECT_STREQ(error.what(), "could not save configuration, does not exists");
    }
    try {
        repository.remove("Pads");
        FAIL() << "no exception";
    } catch (const ControlMapNotFound& error) {
        EXPECT_STREQ(error.what(), "could not remove configuration, does not exists");
    }

    // update copies the given configuration under the stored name, and accepts the stored one itself.
    ControlMap edited(0, "Elsewhere");
    edited.addEntry(kTypeCC, 3, 30);
    // The copy keeps the stored name Live rather than Elsewhere, and passing the stored
    // configuration to itself is accepted.
    repository.update("Live", edited);
    repository.update("Live", *repository.get("Live"));
    EXPECT_EQ(repository.get("Live")->mName, "Live");
    EXPECT_TRUE(repository.get("Live")->hasEntry(kTypeCC, 3, 30));
}

TEST_F(ControlMapRepositoryTest, UnsafeNamesAreRefused) {
    // Refused names: the empty one, path separators of either kind, a leading dot, the parent
    // folder, control characters including NUL and DEL, bytes that are not valid UTF-8, and one
    // byte over kMaxNameBytes.
    const std::vector<std::string> refused{"",
                                           "../escape",
                                           "a/b",
                                           "a\\b",
                                           ".hidden",
                                           "..",
                                           std::string("nul\0byte", 8),
                                           "tab\there",
                                           "del\x7f",
                                           "\xff\xfe",
                                           std::string(ControlMapRepository::kMaxNameBytes + 1, 'a')};
    ControlMapRepository repository;
    repository.init(control);
    for (const std::string& name : refused) {
        // Each refused add must release the id it took, so the busy set stays empty.
        const int id = repository.takeAvailableId();
        try {
            repository.add(name, ControlMap(id, name));
            ADD_FAILURE() << "accepted " << name;
        } catch (const ControlMapAlreadyExists& error) { // as the editor catches it
            EXPECT_STREQ(error.what(), "could not add configuration, invalid name");
        }
        EXPECT_TRUE(repository.getBusyIds().empty()) << "id kept for " << name;
    }

    // Accepted names: spaces and brackets, non-ASCII text, dots inside a name, and exactly
    // kMaxNameBytes bytes.
    const std::vector<std::string> accepted{"Live Set (2)", "Ünïcödé", "a.b", "a..b",
                                            std::string(ControlMapRepository::kMaxNameBytes, 'a')};
    for (const std::string& name : accepted) {
        repository.add(name, ControlMap(repository.takeAvailableId(), name));
    }
    repository.saveAll();
    std::vector<std::string> expected{"configurations.props"};
    for (const std::string& name : accepted) {
        expected.push_back(name + ".xml");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fileNames(control), expected);
    // Nothing lands beside the control folder, where a name like "../escape" would have reached.
    EXPECT_EQ(fileNames(folder.root()), std::vector<std::string>{"control"});
}

TEST_F(ControlMapRepositoryTest, WithoutFolderNothingIsWritten) {
    const juce::File saved = juce::File::getCurrentWorkingDirectory();
    // The working directory moves into the temporary root, so any write against a relative path
    // would show up there.
    ASSERT_TRUE(folder.root().setAsCurrentWorkingDirectory());
    {
        ControlMapRepository repository;
        // A missing folder leaves the repository uninitialised. It still takes adds and removes
        // without throwing, but saving writes nothing anywhere.
        repository.init(folder.root().getChildFile("missing"));
        EXPECT_FALSE(repository.isInitialised());
        EXPECT_EQ(repository.getDefault(), nullptr);
        repository.add("Live", ControlMap(repository.takeAvailableId(), "Live"));
        repository.remove("Live");
        repository.add("Pads", ControlMap(repository.takeAvailableId(), "Pads"));
        repository.saveAll();
    }
    // The working directory is restored before any expectation, so later tests run in the
    // directory they started in.
    saved.setAsCurrentWorkingDirectory();
    EXPECT_EQ(fileNames(folder.root()), (std::vector<std::string>{"control"}));
    EXPECT_TRUE(control.findChildFiles(juce::File::findFilesAndDirectories, false, "*").isEmpty());
    // Nothing went to the file-system root either.
    EXPECT_FALSE(juce::File("/Pads.xml").exists());
}

TEST_F(ControlMapRepositoryTest, SingletonLivesAsLongAsItsReferences) {
    using Repository = RefCountedSingleton<ControlMapRepository>;
    ASSERT_FALSE(Repository::exists());
    {
        // Both handles share one instance. Dropping the first keeps it alive, and its contents are
        // written only when the last handle goes.
        auto first = Repository::getInstance();
        auto second = Repository::getInstance();
        ASSERT_TRUE(first);
        EXPECT_EQ(first.get(), second.get());
        first->init(control);
        first->add("Live", ControlMap(first->takeAvailableId(), "Live"));
        first.reset();
        EXPECT_TRUE(Repository::exists());
        EXPECT_FALSE(control.getChildFile("Live.xml").exists()); // written only with the last reference
    }
    EXPECT_FALSE(Repository::exists());
    EXPECT_TRUE(control.getChildFile("Live.xml").existsAsFile());

    // A later reference opens a new, uninitialised repository.
    auto again = Repository::getInstance();
    // The new instance starts uninitialised with no names, so nothing of the earlier one carries
    // over.
    EXPECT_FALSE(again->isInitialised());
    EXPECT_TRUE(again->getConfigNames().empty());
}

} // namespace
