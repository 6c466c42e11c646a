/*
 * Checks the control-map file format from both sides. A configuration built in code is saved, and
 * its XML is checked element by element and attribute by attribute, then loaded back. A table of
 * malformed or hostile files is loaded to show that only valid rows and ids come through and
 * nothing crashes. Paths that are not plain files are shown to be skipped. Row comparison and
 * index consistency use rowsOf and indexesInStep from the shared checks.
 */
#include "ControlMapChecks.h"
#include "TemporaryFolder.h"

#include "midimap/ControlMap.h"
#include "midimap/SafeXmlReader.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The configuration of the format's example: controller 7 drives parameters 10 and 20 (the second
// one reversed), NRPN control 300 drives parameter 5 over 0.2..0.8.
ControlMap exampleMap() {
    // Parameter 20 gets min 1 and max 0, a reversed range the file must keep. The NRPN bounds 0.2
    // and 0.8 are not exact in binary, so they show whether the written digits read back to the
    // same float.
    ControlMap map(3, "Live");
    map.addEntry(kTypeNRPN, 300, 5);
    map.setMin(kTypeNRPN, 300, 5, 0.2f);
    map.setMax(kTypeNRPN, 300, 5, 0.8f);
    map.addEntry(kTypeCC, 7, 10);
    map.addEntry(kTypeCC, 7, 20);
    map.setMin(kTypeCC, 7, 20, 1.0f);
    map.setMax(kTypeCC, 7, 20, 0.0f);
    return map;
}

// Returns attribute names in document order, so a test checks both which attributes are written
// and their order.
std::vector<std::string> attributeNames(const juce::XmlElement& element) {
    std::vector<std::string> names;
    for (int i = 0; i < element.getNumAttributes(); ++i) {
        names.push_back(element.getAttributeName(i).toStdString());
    }
    return names;
}

TEST(ControlMapFile, WritesTheFormatAndReadsItBack) {
    TemporaryFolder folder;
    const juce::File file = folder.root().getChildFile("Live.xml");
    const ControlMap example = exampleMap();
    example.save(file);

    const juce::String text = file.loadFileAsString();
    // Requires the UTF-8 XML declaration and no document type, since the reader refuses a DOCTYPE
    // (see DocumentTypeRefused).
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE(text.contains("DOCTYPE"));

    const auto root = juce::XmlDocument::parse(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "map");
    EXPECT_EQ(attributeNames(*root), (std::vector<std::string>{"name", "id"}));
    EXPECT_EQ(root->getStringAttribute("name"), "Live");
    EXPECT_EQ(root->getStringAttribute("id"), "3");
    // The root holds a single inner map named "map", and every control sits inside it.
    ASSERT_EQ(root->getNumChildElements(), 1);
    const auto* inner = root->getChildElement(0);
    EXPECT_EQ(inner->getTagName(), "map");
    EXPECT_EQ(attributeNames(*inner), (std::vector<std::string>{"name"}));
    EXPECT_EQ(inner->getStringAttribute("name"), "map");

    struct ExpectedControl {
        const char* type;
        int id;
        std::vector<std::tuple<int, float, float>> entries;
    };
    // The file lists cc 7 before nrpn 300 although the NRPN row was added first. Parameter 10
    // shows the bounds 0 and 1 because no bounds were set on it.
    const std::vector<ExpectedControl> expected{{"cc", 7, {{10, 0.0f, 1.0f}, {20, 1.0f, 0.0f}}},
                                                {"nrpn", 300, {{5, 0.2f, 0.8f}}}};
    ASSERT_EQ(inner->getNumChildElements(), static_cast<int>(expected.size()));
    for (int c = 0; c < inner->getNumChildElements(); ++c) {
        const auto* control = inner->getChildElement(c);
        const ExpectedControl& want = expected[static_cast<size_t>(c)];
        EXPECT_EQ(control->getTagName(), "control");
        EXPECT_EQ(attributeNames(*control), (std::vector<std::string>{"type", "id"}));
        EXPECT_EQ(control->getStringAttribute("type"), want.type);
        EXPECT_EQ(control->getIntAttribute("id"), want.id);
        ASSERT_EQ(control->getNumChildElements(), static_cast<int>(want.entries.size()));
        for (int e = 0; e < control->getNumChildElements(); ++e) {
            const auto* entry = control->getChildElement(e);
            const auto& [param, min, max] = want.entries[static_cast<size_t>(e)];
            EXPECT_EQ(entry->getTagName(), "entry");
            EXPECT_EQ(attributeNames(*entry), (std::vector<std::string>{"param", "min", "max"}));
            EXPECT_EQ(entry->getIntAttribute("param"), param);
            // The float range widened to double, written with enough digits to come back exactly.
            EXPECT_EQ(static_cast<float>(entry->getDoubleAttribute("min")), min);
            EXPECT_EQ(static_cast<float>(entry->getDoubleAttribute("max")), max);
        }
    }

    ControlMap loaded;
    loaded.load(file);
    EXPECT_EQ(loaded.mId, 3);
    EXPECT_EQ(loaded.mName, "Live");
    // Rows carry type, id and parameter only, so the loop below compares each entry's min and max
    // through getMin and getMax, including the reversed range of parameter 20.
    EXPECT_EQ(rowsOf(loaded), rowsOf(example));
    EXPECT_TRUE(indexesInStep(loaded));
    for (const auto& [key, entry] : example.getEntries()) {
        EXPECT_EQ(loaded.getMin(key.first, key.second, entry.param), entry.min);
        EXPECT_EQ(loaded.getMax(key.first, key.second, entry.param), entry.max);
    }
}

TEST(ControlMapFile, LoadAddsToWhatTheConfigurationHolds) {
    TemporaryFolder folder;
    const juce::File file = folder.root().getChildFile("Live.xml");
    exampleMap().save(file);
    ControlMap map(8, "Mine");
    map.addEntry(kTypeCC, 1, 400);
    // Load keeps what the map already holds: the cc 1 row to parameter 400 made in code survives
    // beside the file's rows, while the file's id 3 replaces 8.
    map.load(file);
    EXPECT_EQ(map.mId, 3);
    EXPECT_TRUE(map.hasEntry(kTypeCC, 1, 400));
    EXPECT_TRUE(map.hasEntry(kTypeNRPN, 300, 5));
}

// What an untrusted file gives: the rows it yields and the id it sets (-1: none set).
struct FileCase {
    // Shown as the test's name through PrintTo and the name generator of the instantiation.
    const char* name;
    std::string text;
    std::vector<Row> rows;
    int id = -1;
    std::vector<std::pair<float, float>> bounds = {}; // per row, when checked
};

// Lets gtest print a case by its name instead of its text, which can be large or binary.
void PrintTo(const FileCase& fileCase, std::ostream* out) {
    *out << fileCase.name;
}

// Wraps controls in the outer map (name "x" and id 2 unless another opening tag is given) and the
// inner map named "map". The closing tags stay the same whatever root is passed.
std::string document(const std::string& controls, const std::string& root = "<map name=\"x\" id=\"2\">") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root + "<map name=\"map\">" + controls +
           "</map></map>";
}

// Produces depth empty map elements nested inside one another, for the reader's nesting limit:
// depth 20 passes and 100000 is refused.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<map>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</map>";
    }
    return text;
}

class UntrustedFile : public testing::TestWithParam<FileCase> {};

// Each text goes to disk and through load, so the path from file to rows is covered. A case with
// empty bounds checks only rows, id and index consistency.
TEST_P(UntrustedFile, YieldsOnlyValidRowsAndNeverCrashes) {
    TemporaryFolder folder;
    const juce::File file = folder.write("Bad.xml", GetParam().text);
    ControlMap map;
    map.load(file);
    EXPECT_EQ(rowsOf(map), GetParam().rows);
    EXPECT_EQ(map.mId, GetParam().id);
    EXPECT_TRUE(indexesInStep(map));
    const auto& bounds = GetParam().bounds;
    if (!bounds.empty()) {
        ASSERT_EQ(bounds.size(), map.getEntries().size());
        size_t i = 0;
        // Bounds are matched against the map's iteration order of entries.
        for (const auto& [key, entry] : map.getEntries()) {
            EXPECT_EQ(entry.min, bounds[i].first) << i;
            EXPECT_EQ(entry.max, bounds[i].second) << i;
            ++i;
        }
    }
}

const std::string kValidRow =
    "<control type=\"cc\" id=\"7\"><entry param=\"10\" min=\"0\" max=\"1\"/></control>";

// Tag and attribute names match whatever their case, but the type text does not, so "CC" gives
// kTypeNone. Cc ids 128 and -1 are dropped, as are parameters -1 and 1029, while 0 and 1028 are
// kept. A missing or unparsable bound reads as 0, but a non-finite or float-overflowing one drops
// its entry. Numbers that do not fit an int are ignored, so the outer id stays -1. A DOCTYPE, an
// unknown entity, an instruction in content, too deep nesting or too many bytes make the whole
// file yield nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, UntrustedFile,
    testing::Values(
        FileCase{"Empty", "", {}}, FileCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", {}},
        FileCase{"NotXml", "just some text\n\x01\x02\xff", {}},
        FileCase{"Truncated", document(kValidRow).substr(0, 90), {}},
        FileCase{"UnclosedAttribute", document("<control type=\"cc id=\"7\">"), {}},
        FileCase{"OtherRootTagKeepsIdOnly",
                 "<maps id=\"4\"><map name=\"map\">" + kValidRow + "</map></maps>",
                 {},
                 4},
        FileCase{"InnerMapOfOtherName", document("</map><map name=\"Map\">" + kValidRow), {}, 2},
        FileCase{"CaseOfNamesAndTexts",
                 document("<CONTROL TYPE=\"CC\" ID=\"7\"><ENTRY PARAM=\"3\" MIN=\"0.5\"/></CONTROL>"
                          "<control type=\"nrpn\" id=\"200\"><entry param=\"4\" max=\"2.5\"/></control>"),
                 {{kTypeNone, 7, 3}, {kTypeNRPN, 200, 4}},
                 2,
                 {{0.5f, 0.0f}, {0.0f, 2.5f}}},
        FileCase{"RowsOutsideTheirRanges",
                 document("<control type=\"cc\" id=\"128\"><entry param=\"1\"/></control>"
                          "<control type=\"nrpn\" id=\"127\"><entry param=\"2\"/></control>"
                          "<control type=\"nrpn\" id=\"16512\"><entry param=\"3\"/></control>"
                          "<control type=\"cc\" id=\"-1\"><entry param=\"4\"/></control>"
                          "<control type=\"cc\" id=\"9\"><entry param=\"-1\"/><entry param=\"1029\"/>"
                          "<entry param=\"1028\"/><entry param=\"0\"/></control>"),
                 {{kTypeCC, 9, 1028}, {kTypeCC, 9, 0}},
                 2},
        FileCase{"NonFiniteBounds",
                 document("<control type=\"cc\" id=\"9\"><entry param=\"1\" min=\"nan\"/>"
                          "<entry param=\"2\" max=\"inf\"/><entry param=\"3\" min=\"-infinity\"/>"
                          "<entry param=\"4\" max=\"1e39\"/><entry param=\"5\" min=\"1e400\"/>"
                          "<entry param=\"6\" min=\"-3.4028235e38\" max=\"junk\"/></control>"),
                 {{kTypeCC, 9, 6}},
                 2,
                 {{-3.4028235e38f, 0.0f}}},
        FileCase{"NumbersThatDoNotFit",
                 document("<control type=\"cc\" id=\"99999999999\"><entry param=\"1\"/></control>"
                          "<control type=\"cc\" id=\"5\"><entry param=\"-2147483649\"/>"
                          "<entry param=\" 6 \"/></control>",
                          "<map id=\"-2147483648000\">"),
                 {{kTypeCC, 5, 6}}},
        FileCase{
            "DocumentTypeRefused",
            "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY e SYSTEM \"/dev/zero\">]>" +
                document("<control type=\"cc\" id=\"&e;\"><entry param=\"1\"/></control>", "<map id=\"1\">"),
            {}},
        FileCase{"UnknownEntityRefused",
                 document(kValidRow + "&<control type=\"cc\" id=\"8\"><entry param=\"11\"/></control>;"),
                 {}},
        FileCase{"PredefinedEntitiesAccepted",
                 document("<control type=\"&#99;&#x63;\" id=\"&#55;\"><entry param=\"10\"/></control>",
                          "<map name=\"a&amp;b&lt;&gt;&quot;&apos;\" id=\"2\">"),
                 {{kTypeCC, 7, 10}},
                 2},
        FileCase{"CommentsAndCdataAccepted",
                 "<!-- < > --><?pi x?>" + document("<![CDATA[</map></map>]]><!-- </map> -->" + kValidRow),
                 {{kTypeCC, 7, 10}},
                 2},
        FileCase{"ProcessingInstructionInContentRefused", document(kValidRow + "<?p?>text"), {}},
        FileCase{"OverlongNestingRefused",
                 [] {
                     // Puts a hundred thousand repetitions of a non-ASCII byte pair followed by
                     // "map>" inside the root. The reader yields nothing for it, not even the
                     // root's id.
                     std::string text = "<map id=\"1\">";
                     for (int i = 0; i < 100000; ++i) {
                         text += "\xC0\xBCmap>";
                     }
                     return text + "</map>";
                 }(),
                 {}},
        FileCase{"DeepNestingRefused", "<map id=\"1\">" + nested(100000) + "</map>", {}},
        FileCase{"NestingWithinTheLimit", document(kValidRow + nested(20)), {{kTypeCC, 7, 10}}, 2},
        FileCase{"TooLarge", document(kValidRow + std::string(SafeXmlReader::kMaxFileBytes, ' ')), {}},
        FileCase{"Utf16WithByteOrderMark",
                 [] {
                     // Re-encodes the UTF-8 document as UTF-16 little-endian: the byte order mark,
                     // then each ASCII byte followed by a zero byte. The reader still finds the
                     // same row and id 2.
                     const std::string utf8 = document(kValidRow);
                     std::string utf16 = "\xff\xfe";
                     for (char c : utf8) {
                         utf16 += std::string{c, '\0'};
                     }
                     return utf16;
                 }(),
                 {{kTypeCC, 7, 10}},
                 2}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// None of the three paths may leave rows or an id. The symbolic link case needs a platform with
// /dev/zero and links, which the assertion checks first.
TEST(ControlMapFile, SpecialFilesAreNotRead) {
    TemporaryFolder folder;
    ControlMap map;
    map.load(folder.root());                             // a directory
    map.load(folder.root().getChildFile("Missing.xml")); // nothing there
    const juce::File device = folder.root().getChildFile("Zero.xml");
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(device, true));
    map.load(device); // would never end if read
    EXPECT_TRUE(map.getEntries().empty());
    EXPECT_EQ(map.mId, -1);
}

} // namespace
