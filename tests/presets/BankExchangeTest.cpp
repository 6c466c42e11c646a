/*
 * Tests BankExchange, which writes a bank, sub-bank or preset of the folder library as a stream of
 * chunks, each a four-letter id with a payload, and reads such a stream back into a new bank
 * folder, either directly or through a PresetTree. Each test builds a library under the data
 * directory with the shared helpers. It exports into, or imports from, a file outside that
 * directory, then checks the returned code, the chunks or the folder files. Refused imports are
 * checked by comparing snapshots of the data directory taken before and after. The 98-byte golden
 * file "exchange-bass.xqb" is the reference stream for the one-preset example bank.
 */
#include "ExchangeTestSupport.h"

#include "presets/BankExchange.h"
#include "presets/CBank.h"
#include "presets/CJuceFileIO.h"
#include "presets/PresetTree.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using namespace presets_test;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Every line written to JUCE's log while it lives.
class InstalledLogger : public juce::Logger {
public:
    // JUCE keeps only this pointer, so the destructor must reset it before the object dies.
    InstalledLogger() { juce::Logger::setCurrentLogger(this); }
    ~InstalledLogger() override { juce::Logger::setCurrentLogger(nullptr); }
    // Stored as std::string so the tests can match the lines with ElementsAre.
    void logMessage(const juce::String& message) override { lines.push_back(message.toStdString()); }
    std::vector<std::string> lines;
};

// Routes preset dialogs into notices for each test and removes them again, in the reverse order of
// the base fixture's setup.
class BankExchangeTest : public ExchangeLibraryTest {
protected:
    void SetUp() override {
        ExchangeLibraryTest::SetUp();
        // From here, any message box the exchange would show is recorded in notices.shown instead.
        presets_test::installDialogs(notices);
    }
    void TearDown() override {
        // Uninstalled before the base teardown, so no dialog sink outlives this fixture's notices.
        PresetDialogs::install(nullptr);
        ExchangeLibraryTest::TearDown();
    }

    // Exports into a file outside the data directory; the file's bytes once closed ("<none>" when the
    // close did not complete it).
    std::string exportBytes(int mode, int b, int s, int p, int& code) {
        // The file lies outside the data directory, so it never appears in the snapshots of
        // dataDir that the tests compare.
        const auto path = outside("export.xqb");
        std::filesystem::create_directories(path.parent_path());
        // Removes a file left by an earlier call, so the exists check below reflects only this
        // export.
        std::filesystem::remove(path);
        CBank bank(&settings);
        CJuceFileIO file(&settings);
        EXPECT_EQ(file.OpenAbsolute(path.c_str(), "wb"), 0);
        // b, s and p select the bank, sub-bank and preset by index; the code comes back through
        // the out parameter while the bytes are the return value.
        code = BankExchange(bank).ExportBank(&file, mode, settings.saveFolder, b, s, p);
        const int closed = file.Close();
        return closed == 0 && std::filesystem::exists(path) ? readFile(path) : "<none>";
    }

    // Writes the bytes to a file outside the data directory, imports it into the library as a new
    // bank and returns ImportBank's code; the caller's bank shows the folder number and
    // writability the import gave it.
    int importBytes(const std::string& bytes, CBank& bank) {
        const auto path = outside("import.xqb");
        writeFile(path, bytes);
        CJuceFileIO file(&settings);
        EXPECT_EQ(file.OpenAbsolute(path.c_str(), "rb"), 0);
        const int code = BankExchange(bank).ImportBank(settings.saveFolder, &file);
        file.Close();
        return code;
    }

    // For tests that check only the code and the folders, not the bank object.
    int importBytes(const std::string& bytes) {
        CBank bank(&settings);
        return importBytes(bytes, bank);
    }

    // Collects the texts of the dialogs shown; the malformed-file test clears it before each case.
    RecordedNotices notices;
};

TEST_F(BankExchangeTest, ExportOfTheExampleIsTheGoldenFileInEveryMode) {
    writeExampleBank(0);
    const std::string golden = goldenFile("exchange-bass.xqb");
    // Checks both references before using either: the golden file and the stream built from
    // exampleChunks must agree byte for byte.
    ASSERT_EQ(golden.size(), 98u);
    ASSERT_EQ(golden, streamOf(exampleChunks()));
    // One sub-bank with one preset: the bank, its sub-bank and its preset export alike.
    for (int mode : {BankExchange::kModeBank, BankExchange::kModeSubBank, BankExchange::kModePreset}) {
        int code = -99;
        // With indices 0, 0, 0, the example's single sub-bank and single preset make all three
        // modes cover the same content, so each produces the golden bytes.
        EXPECT_EQ(exportBytes(mode, 0, 0, 0, code), golden) << "mode " << mode;
        EXPECT_EQ(code, 0);
    }
}

TEST_F(BankExchangeTest, ImportOfTheGoldenFileWritesTheFirstFreeBankFolder) {
    // Banks in P0, P1 and P3 leave P2 as the first free folder, lower than the position after the
    // last bank.
    writeBank(0, "A", {{"S", {{"p", ""}}}});
    writeBank(1, "B", {{"S", {{"p", ""}}}});
    writeBank(3, "D", {{"S", {{"p", ""}}}});
    CBank bank(&settings);
    ASSERT_EQ(importBytes(goldenFile("exchange-bass.xqb"), bank), 0);

    EXPECT_EQ(bank.folderNumber, 2);
    EXPECT_TRUE(bank.writable);
    // NomPreset holds the bank name, B0/NomBanque the sub-bank name, I0/NomInstrument the preset
    // name, and Parametres one "id value" line per pair.
    EXPECT_EQ(get("save/P2/NomPreset"), "Bass");
    EXPECT_EQ(get("save/P2/B0/NomBanque"), "Pads");
    EXPECT_EQ(get("save/P2/B0/I0/NomInstrument"), "Soft");
    EXPECT_EQ(get("save/P2/B0/I0/Parametres"), "CHORUS_DRY 5.000000e-01\n");
    // Only P2 is added; the existing folders keep their numbers.
    EXPECT_EQ(entries("save"), (std::set<std::string>{"P0", "P1", "P2", "P3"}));
    EXPECT_EQ(entries("save/P2"), (std::set<std::string>{"B0", "NomPreset"}));
    EXPECT_EQ(entries("save/P2/B0/I0"), (std::set<std::string>{"NomInstrument", "Parametres"}));
}

TEST_F(BankExchangeTest, PairsAreTheTokensOfTheParameterTextWithoutHeaderAndCommentLines) {
    // Of this text, the two comment lines, the lone "Nom" line and the trailing DANGLING without a
    // value give no pair, and GLIDE pairs with 1.0 across a line end, so four pairs remain.
    writeBank(0, "Bank",
              {{"Sub",
                {{"Pre", parameterText("Bank", "Sub", "Pre",
                                       "@ATTR category=pad\n"
                                       "#one-token-comment\n"
                                       "CHORUS_DRY 5.000000e-01\n"
                                       "# a longer comment\n"
                                       "Nom\n"
                                       "IN_RM1_FILTRE1 None\n"
                                       "GLIDE\n1.0\r\n"
                                       "DANGLING")}}}});
    int code = -99;
    const Chunks chunks = chunksOf(exportBytes(BankExchange::kModeBank, 0, -1, -1, code));
    ASSERT_EQ(code, 0);
    // The first six chunks are ZALK, BANK, NBSB, SBNK, NBPR and PRST, so the tail starts at the
    // preset's pair count.
    const Chunks tail(chunks.begin() + 6, chunks.end());
    EXPECT_THAT(tail, ElementsAre(Pair("NBPA", "04"), Pair("PARA", "@ATTR"), Pair("PARV", "category=pad"),
                                  Pair("PARA", "CHORUS_DRY"), Pair("PARV", "5.000000e-01"),
                                  Pair("PARA", "IN_RM1_FILTRE1"), Pair("PARV", "None"), Pair("PARA", "GLIDE"),
                                  Pair("PARV", "1.0")));
}

TEST_F(BankExchangeTest, ModesPickTheirPartAndNameItsBankAndSubBank) {
    // 3 banks with 2 sub-banks of 5 presets each; every name carries its indices, so each exported
    // chunk shows which part was picked.
    for (int b = 0; b < 3; ++b) {
        std::vector<SubBankFiles> subs;
        for (int s = 0; s < 2; ++s) {
            SubBankFiles sub{"S" + std::to_string(b) + std::to_string(s), {}};
            for (int p = 0; p < 5; ++p) {
                sub.presets.push_back({"P" + std::to_string(p), "K" + std::to_string(p) + " 1\n"});
            }
            subs.push_back(sub);
        }
        writeBank(b, "Bank" + std::to_string(b), subs);
    }
    int code = -99;
    // Bank 2, sub-bank 1, preset 4: counts of 01 surround the single preset "P4" and its one pair
    // "K4 1".
    EXPECT_THAT(chunksOf(exportBytes(BankExchange::kModePreset, 2, 1, 4, code)),
                ElementsAre(Pair("ZALK", "0000"), Pair("BANK", "Bank2"), Pair("NBSB", "01"),
                            Pair("SBNK", "S21"), Pair("NBPR", "01"), Pair("PRST", "P4"), Pair("NBPA", "01"),
                            Pair("PARA", "K4"), Pair("PARV", "1")));
    EXPECT_EQ(code, 0);

    const Chunks subBank = chunksOf(exportBytes(BankExchange::kModeSubBank, 1, 0, -1, code));
    EXPECT_EQ(code, 0);
    // Five header chunks (ZALK, BANK, NBSB, SBNK, NBPR), plus four per preset (PRST, NBPA, PARA,
    // PARV) for 5 presets: 25.
    ASSERT_EQ(subBank.size(), 5u + 5 * 4);
    EXPECT_THAT(subBank[3], Pair("SBNK", "S10"));
    EXPECT_THAT(subBank[4], Pair("NBPR", "05"));

    // Mode 3 is none of the named modes: the file is created but empty, and the code is still 0.
    EXPECT_EQ(exportBytes(3, 0, 0, 0, code), "");
    EXPECT_EQ(code, 0);
    // The position after the last bank ("All") has no folder.
    EXPECT_EQ(exportBytes(BankExchange::kModeBank, 3, -1, -1, code), "");
    EXPECT_EQ(code, -1);
    // Preset index 5 is one past the last of the five presets, so the export fails with -1 and the
    // file stays empty.
    EXPECT_EQ(exportBytes(BankExchange::kModePreset, 0, 1, 5, code), "");
    EXPECT_EQ(code, -1);
}

TEST_F(BankExchangeTest, CountsAreTwoDigitsAndAnEmptySubBankMakesAFileNoImportTakes) {
    // Twelve presets make a two-digit count "12"; the other counts are zero-padded, for example
    // "02" and "00".
    std::vector<PresetFiles> twelve;
    for (int p = 0; p < 12; ++p) {
        twelve.push_back({"p" + std::to_string(10 + p), ""});
    }
    writeBank(0, "Big", {{"a", {{"x", ""}, {"y", ""}}}, {"b", {}}, {"c", twelve}});
    int code = -99;
    const std::string bytes = exportBytes(BankExchange::kModeBank, 0, -1, -1, code);
    ASSERT_EQ(code, 0);
    std::vector<std::string> counts;
    for (const auto& [id, payload] : chunksOf(bytes)) {
        if (id == "NBSB" || id == "NBPR") {
            counts.push_back(payload);
        }
    }
    // NBSB 03 comes first, then the NBPR count of each sub-bank in order; sub-bank b has none.
    EXPECT_THAT(counts, ElementsAre("03", "02", "00", "12"));

    const auto before = snapshot(dataDir);
    // The empty sub-bank exports without error, but its NBPR of 00 makes the import refuse the
    // file with -5, the same code as a preset count of zero.
    EXPECT_EQ(importBytes(bytes), -5);
    EXPECT_EQ(snapshot(dataDir), before);
}

TEST_F(BankExchangeTest, ExportRefusesTextsAChunkOrAPairCannotCarry) {
    struct Case {
        const char* what;
        std::string bankName;
        std::string parametres;
    };
    // Limits shown here: a chunk payload of 512 bytes, a value of 256 bytes and an id of 300 bytes
    // are each refused with -6 and an empty file.
    const std::vector<Case> cases = {
        {"bank name of 512 bytes", std::string(512, 'n'), "K 1\n"},
        {"value of 256 bytes", "B", "K " + std::string(256, 'v') + "\n"},
        {"id of 300 bytes", "B", std::string(300, 'k') + " 1\n"},
    };
    for (const Case& c : cases) {
        writeBank(0, c.bankName, {{"S", {{"P", c.parametres}}}});
        int code = -99;
        EXPECT_EQ(exportBytes(BankExchange::kModeBank, 0, -1, -1, code), "") << c.what;
        EXPECT_EQ(code, -6) << c.what;
    }
    // The longest that fit.
    writeBank(0, std::string(511, 'n'), {{"S", {{"P", "K " + std::string(255, 'v') + "\n"}}}});
    int code = -99;
    const Chunks chunks = chunksOf(exportBytes(BankExchange::kModeBank, 0, -1, -1, code));
    EXPECT_EQ(code, 0);
    ASSERT_EQ(chunks.size(), 9u);
    // Chunk 1 is BANK and chunk 8 is PARV in the nine chunks of a one-pair bank.
    EXPECT_EQ(chunks[1].second.size(), 511u);
    EXPECT_EQ(chunks[8].second.size(), 255u);
}

TEST_F(BankExchangeTest, AnExportThatCannotWriteItsWholeFileFailsAndLeavesNoFile) {
    writeExampleBank(0);
    // Every budget below the golden file's 98 bytes leaves the file incomplete: the code is -3 and
    // the close does not complete a file.
    for (size_t budget = 0; budget < 98; ++budget) {
        ops.limitWrites(budget);
        int code = -99;
        EXPECT_EQ(exportBytes(BankExchange::kModeBank, 0, -1, -1, code), "<none>") << budget;
        EXPECT_EQ(code, -3) << budget;
    }
    // A budget of exactly the file's size is enough, which shows that export writes no more than
    // its 98 bytes.
    ops.limitWrites(98);
    int code = -99;
    EXPECT_EQ(exportBytes(BankExchange::kModeBank, 0, -1, -1, code), goldenFile("exchange-bass.xqb"));
    EXPECT_EQ(code, 0);
}

// Variations of the example stream: chunk k replaced, or the stream cut or extended.
Chunks withChunk(size_t k, const std::string& id, const std::string& payload) {
    // In the example, indices 0 to 8 hold ZALK, BANK, NBSB, SBNK, NBPR, PRST, NBPA, PARA and PARV.
    Chunks chunks = exampleChunks();
    chunks[k] = {id, payload};
    return chunks;
}

TEST_F(BankExchangeTest, MalformedFilesAreRefusedAndLeaveTheLibraryUnchanged) {
    // The codes seen here: -2 when the stream ends early, -1 for a bad structure or a bad id or
    // value, -5 for a count out of range, -6 for an over-long payload.
    const std::string example = streamOf(exampleChunks());
    // Announces two pairs where the file holds one, so the reader runs out of bytes (-2) rather
    // than finding a bad count.
    Chunks twoPairs = withChunk(6, "NBPA", "02");
    Chunks twoSubBanks = withChunk(2, "NBSB", "2");
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    const std::vector<Case> cases = {
        {"empty file", "", -2},
        {"second chunk not BANK", streamOf(withChunk(1, "SBNK", "Bass")), -1},
        {"no sub-bank", streamOf(withChunk(2, "NBSB", "00")), -5},
        {"negative sub-bank count", streamOf(withChunk(2, "NBSB", "-1")), -5},
        {"sub-bank count without number", streamOf(withChunk(2, "NBSB", "x1")), -5},
        {"no preset", streamOf(withChunk(4, "NBPR", "0")), -5},
        {"negative pair count", streamOf(withChunk(6, "NBPA", "-1")), -5},
        {"more pairs than the file holds", streamOf(twoPairs), -2},
        {"more sub-banks than the file holds", streamOf(twoSubBanks), -2},
        {"first payload of 512 bytes", streamOf(withChunk(0, "ZALK", std::string(512, '0'))), -6},
        {"bank name of 512 bytes", streamOf(withChunk(1, "BANK", std::string(512, 'B'))), -6},
        {"preset name of 512 bytes", streamOf(withChunk(5, "PRST", std::string(512, 'P'))), -6},
        {"count of 512 bytes", streamOf(withChunk(6, "NBPA", std::string(511, ' ') + "1")), -6},
        {"value of 512 bytes", streamOf(withChunk(8, "PARV", std::string(512, 'v'))), -6},
        {"value of 256 bytes", streamOf(withChunk(8, "PARV", std::string(256, 'v'))), -6},
        {"length field above 512", example.substr(0, 10) + "BANK" + std::string("\xFF\xFF", 2) + "Bass", -6},
        {"empty id", streamOf(withChunk(7, "PARA", "")), -1},
        {"id with a space", streamOf(withChunk(7, "PARA", "CHORUS DRY")), -1},
        {"value with a line end", streamOf(withChunk(8, "PARV", "1\nINJECTED 2")), -1},
        {"value with a zero byte", streamOf(withChunk(8, "PARV", std::string("1\0x", 3))), -1},
        {"value with a byte above 122", streamOf(withChunk(8, "PARV", "1~")), -1},
    };
    writeExampleBank(0);
    // Every refused case must leave the data directory exactly as this snapshot has it, so no
    // partial bank folder may remain.
    const auto before = snapshot(dataDir);
    for (const Case& c : cases) {
        notices.shown.clear();
        EXPECT_EQ(importBytes(c.bytes), c.code) << c.what;
        EXPECT_EQ(snapshot(dataDir), before) << c.what;
        // Only a second chunk that is not BANK shows the "corrupted" box; every other refusal
        // returns its code silently.
        const bool boxExpected = std::string(c.what) == "second chunk not BANK";
        EXPECT_EQ(notices.shown, boxExpected
                                     ? std::vector<std::string>{"Import failed | Your file seems to be "
                                                                "corrupted !"}
                                     : std::vector<std::string>{})
            << c.what;
    }
    // Every cut of the example ends inside a chunk or before a group the counts announce.
    for (size_t length = 0; length < example.size(); ++length) {
        EXPECT_EQ(importBytes(example.substr(0, length)), -2) << length;
        EXPECT_EQ(snapshot(dataDir), before) << length;
    }
    // None of the truncations showed a dialog.
    EXPECT_TRUE(notices.shown.empty());
}

TEST_F(BankExchangeTest, WhatTheFormatLeavesOpenImports) {
    struct Case {
        const char* what;
        Chunks chunks;
        std::string bankName;
        std::string parametres;
    };
    // Data after the last announced group is ignored by the import.
    Chunks trailing = exampleChunks();
    trailing.push_back({"JUNK", "after the last group"});
    const std::vector<Case> cases = {
        {"any first id", withChunk(0, "ABCD", "1234"), "Bass", "CHORUS_DRY 5.000000e-01\n"},
        {"a preset without pairs",
         {{"ZALK", "0000"},
          {"BANK", "Bass"},
          {"NBSB", "01"},
          {"SBNK", "Pads"},
          {"NBPR", "01"},
          {"PRST", "Soft"},
          {"NBPA", "00"}},
         "Bass",
         ""},
        {"a name with a space", withChunk(1, "BANK", "My Bass"), "My Bass", "CHORUS_DRY 5.000000e-01\n"},
        {"a count as %d reads it", withChunk(6, "NBPA", " +1 pair"), "Bass", "CHORUS_DRY 5.000000e-01\n"},
        {"data after the last group", trailing, "Bass", "CHORUS_DRY 5.000000e-01\n"},
        {"a value of 255 bytes", withChunk(8, "PARV", std::string(255, 'v')), "Bass",
         "CHORUS_DRY " + std::string(255, 'v') + "\n"},
        {"a name of 511 bytes", withChunk(1, "BANK", std::string(511, 'B')), std::string(511, 'B'),
         "CHORUS_DRY 5.000000e-01\n"},
    };
    for (const Case& c : cases) {
        // Clearing save makes each case land in P0, so a single pair of paths checks every case.
        std::filesystem::remove_all(dataDir / "save");
        EXPECT_EQ(importBytes(streamOf(c.chunks)), 0) << c.what;
        EXPECT_EQ(get("save/P0/NomPreset"), c.bankName) << c.what;
        EXPECT_EQ(get("save/P0/B0/I0/Parametres"), c.parametres) << c.what;
        EXPECT_EQ(entries("save"), std::set<std::string>{"P0"}) << c.what;
    }
}

TEST_F(BankExchangeTest, AnImportFailingAtAnyStepOfItsFoldersLeavesTheLibraryAsItWas) {
    // Two sub-banks of two presets each, every preset with one pair, so the import creates several
    // folders and files that each step could fail on.
    const Chunks pairs = {{"NBPA", "01"}, {"PARA", "K"}, {"PARV", "1"}};
    Chunks chunks = {{"ZALK", "0000"}, {"BANK", "Two"}, {"NBSB", "02"}};
    for (const char* sub : {"s0", "s1"}) {
        chunks.insert(chunks.end(), {{"SBNK", sub}, {"NBPR", "02"}});
        for (const char* preset : {"a", "b"}) {
            chunks.push_back({"PRST", preset});
            chunks.insert(chunks.end(), pairs.begin(), pairs.end());
        }
    }
    const std::string bytes = streamOf(chunks);
    writeExampleBank(0);
    const auto before = snapshot(dataDir);
    using Op = ScriptedFileOperations::Op;
    // For each kind of file operation, the nth call fails, with n rising until the import needs
    // fewer than n calls and succeeds; every failure before that must leave no trace.
    for (Op op : {Op::CreateDirectory, Op::OutputStream, Op::Replace, Op::Move}) {
        for (int n = 1;; ++n) {
            ops.failCall(op, n);
            const int code = importBytes(bytes);
            // Reset at once, so that the snapshot and the next import run without an injected
            // failure.
            ops.failCall(op, 0);
            if (code == 0) {
                // The import makes at least one call of each of these kinds, so failing the first
                // call can never succeed.
                EXPECT_GT(n, 1) << op;
                EXPECT_EQ(get("save/P1/B1/I1/Parametres"), "K 1\n") << op;
                // Removes the successful import, so the next kind of operation starts from the
                // same library.
                std::filesystem::remove_all(dataDir / "save/P1");
                break;
            }
            EXPECT_EQ(snapshot(dataDir), before) << op << " call " << n;
            // Bounds the loop in case failures keep happening beyond any count of calls.
            ASSERT_LT(n, 100) << op;
        }
    }
    // A folder P1 that holds something (a remnant, no bank) is not written into.
    put("save/P1/B0/NomBanque", "remnant");
    const auto withRemnant = snapshot(dataDir);
    EXPECT_EQ(importBytes(bytes), -21);
    EXPECT_EQ(snapshot(dataDir), withRemnant);
}

// --- The import into the tree ---

class ImportIntoTreeTest : public BankExchangeTest, public PresetTreeListener {
protected:
    void TearDown() override {
        tree.reset();
        BankExchangeTest::TearDown();
    }
    void BankListChanged() override { ++bankListChanges; }
    void SubBankListChanged() override {}
    void PresetListChanged() override {}

    void makeTree() {
        // The tree reads the library from the folders when it is built; the tests rebuild it to
        // see what a restart would find.
        tree = std::make_unique<PresetTree>(&settings);
        tree->AddPresetTreeListener(this);
    }

    int importIntoTree(const std::string& bytes) {
        const auto path = outside("tree.xqb");
        writeFile(path, bytes);
        CJuceFileIO file(&settings);
        EXPECT_EQ(file.OpenAbsolute(path.c_str(), "rb"), 0);
        // The static overload imports through the tree, which picks the bank's name and folder and
        // updates its own list.
        const int code = BankExchange::ImportBankIntoTree(*tree, &file);
        file.Close();
        return code;
    }

    // Every bank of the tree is in the folder of its index, named as the tree names it.
    void expectTreeMatchesFolders() {
        const int count = tree->GetNbBank();
        EXPECT_EQ(CBank::GetNbBank(&settings), count);
        for (int b = 0; b < count; ++b) {
            const std::string nameFile = get("save/P" + std::to_string(b) + "/NomPreset");
            // The two-byte string makes find_first_of stop at a space or a zero byte; a plain
            // literal would end at its zero and match only the space.
            EXPECT_EQ(nameFile.substr(0, nameFile.find_first_of(std::string(" \0", 2))),
                      tree->GetBankName(b));
            EXPECT_EQ(tree->GetBankAt(b)->folderNumber, b);
        }
    }

    std::vector<std::string> bankNames() const {
        std::vector<std::string> names;
        for (int b = 0; b < tree->GetNbBank(); ++b) {
            names.push_back(tree->GetBankName(b));
        }
        return names;
    }

    std::unique_ptr<PresetTree> tree;
    int bankListChanges = 0;
};

TEST_F(ImportIntoTreeTest, ImportsUnderAUniqueNameIntoTheFolderOfItsIndex) {
    writeBank(0, "Bass", {{"S", {{"p", "K 1\n"}}}});
    writeBank(1, "Zoo", {{"S", {{"p", "K 1\n"}}}});
    makeTree();
    const std::string golden = goldenFile("exchange-bass.xqb");
    // Two imports of "Bass" beside an existing "Bass" get Bass0 and then Bass1.
    ASSERT_EQ(importIntoTree(golden), 0);
    ASSERT_EQ(importIntoTree(golden), 0);
    // One bank-list change per import.
    EXPECT_EQ(bankListChanges, 2);
    // Banks are listed by name, so Zoo moves from index 1 to 3, and expectTreeMatchesFolders
    // checks that its folder moved to P3 with it.
    EXPECT_THAT(bankNames(), ElementsAre("Bass", "Bass0", "Bass1", "Zoo"));
    expectTreeMatchesFolders();
    const int b = tree->SearchBankName("Bass1");
    EXPECT_STREQ(tree->GetPresetName(b, 0, 0), "Soft");
    EXPECT_TRUE(tree->IsBankWritable(b));
    EXPECT_EQ(get("save/P" + std::to_string(b) + "/B0/I0/Parametres"), "CHORUS_DRY 5.000000e-01\n");
    // A rebuild from the folders finds the same library.
    tree.reset();
    makeTree();
    EXPECT_THAT(bankNames(), ElementsAre("Bass", "Bass0", "Bass1", "Zoo"));
}

TEST_F(ImportIntoTreeTest, NamesTheLibraryRefusesAreGeneratedKeepingEveryPresetsContent) {
    writeExampleBank(0);
    makeTree();
    // Sub-banks "" and "."; presets "", "." and "..", and beside a preset already named Default0.
    const Chunks chunks = {
        {"ZALK", "0000"},     {"BANK", ".."}, {"NBSB", "02"},                //
        {"SBNK", ""},         {"NBPR", "03"},                                //
        {"PRST", ""},         {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "1"}, //
        {"PRST", "."},        {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "2"}, //
        {"PRST", ".."},       {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "3"}, //
        {"SBNK", "."},        {"NBPR", "02"},                                //
        {"PRST", ""},         {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "4"}, //
        {"PRST", "Default0"}, {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "5"},
    };
    ASSERT_EQ(importIntoTree(streamOf(chunks)), 0);
    // The example bank stays in P0, and the imported bank, named Default0, goes to P1.
    EXPECT_THAT(bankNames(), ElementsAre("Bass", "Default0"));
    EXPECT_EQ(get("save/P1/NomPreset"), "Default0");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B0/NomBanque", "Default0"},        {"B0/I0/NomInstrument", "Default0"},
        {"B0/I0/Parametres", "K 1\n"},       {"B0/I1/NomInstrument", "Default1"},
        {"B0/I1/Parametres", "K 2\n"},       {"B0/I2/NomInstrument", "Default2"},
        {"B0/I2/Parametres", "K 3\n"},       {"B1/NomBanque", "Default1"},
        {"B1/I0/NomInstrument", "Default1"}, {"B1/I0/Parametres", "K 4\n"},
        {"B1/I1/NomInstrument", "Default0"}, {"B1/I1/Parametres", "K 5\n"},
    };
    for (const auto& [file, content] : expected) {
        EXPECT_EQ(get("save/P1/" + file), content) << file;
    }
    // Sub-bank 1's first preset, nameless in the file, is Default1 because the same sub-bank
    // already holds Default0.
    EXPECT_STREQ(tree->GetSubBankName(1, 1), "Default1");
    EXPECT_STREQ(tree->GetPresetName(1, 1, 0), "Default1");
    expectTreeMatchesFolders();
}

// The library reads a name back as its first run of bytes 33..122: " ", "{}", "~~" or a lone accented
// letter come back empty, "\t." as ".". Those are generated names too, so that no bank, sub-bank or
// preset comes back nameless at the next start; the presets keep their content.
TEST_F(ImportIntoTreeTest, NamesTheLibraryWouldReadBackAsNoNameAreGeneratedToo) {
    writeExampleBank(0);
    makeTree();
    const Chunks chunks = {
        {"ZALK", "0000"},  {"BANK", " "},  {"NBSB", "02"},                //
        {"SBNK", " "},     {"NBPR", "02"},                                //
        {"PRST", " "},     {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "1"}, //
        {"PRST", "\xe9"},  {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "2"}, //
        {"SBNK", "{}"},    {"NBPR", "02"},                                //
        {"PRST", "\t."},   {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "3"}, //
        {"PRST", "~~"},    {"NBPA", "01"}, {"PARA", "K"},  {"PARV", "4"},
    };
    ASSERT_EQ(importIntoTree(streamOf(chunks)), 0);
    // A restart: the tree as the library reads it back from the folders.
    tree.reset();
    makeTree();
    // After the restart, every name reads back as a generated one: "\t." would come back as ".",
    // which the library refuses like "".
    ASSERT_THAT(bankNames(), ElementsAre("Bass", "Default0"));
    const struct {
        int s, p;
        const char* subBank;
        const char* preset;
        const char* text;
    } expected[] = {
        {0, 0, "Default0", "Default0", "K 1\n"},
        {0, 1, "Default0", "Default1", "K 2\n"},
        {1, 0, "Default1", "Default0", "K 3\n"},
        {1, 1, "Default1", "Default1", "K 4\n"},
    };
    ASSERT_EQ(tree->GetNbSubBank(1), 2);
    for (const auto& e : expected) {
        SCOPED_TRACE(std::to_string(e.s) + "/" + std::to_string(e.p));
        EXPECT_STREQ(tree->GetSubBankName(1, e.s), e.subBank);
        EXPECT_STREQ(tree->GetPresetName(1, e.s, e.p), e.preset);
        const std::string folder = "save/P1/B" + std::to_string(e.s) + "/I" + std::to_string(e.p);
        EXPECT_EQ(get(folder + "/Parametres"), e.text);
    }
}

// The library reads a bank name back as its first word: a bank whose name would come back like
// another's (or like "All") gets a name of its own, numbered from what the library reads back of it,
// so that no two banks come back under one name at the next start.
TEST_F(ImportIntoTreeTest, ANameTheLibraryWouldReadBackLikeAnotherBanksGetsADistinctOne) {
    writeExampleBank(0);
    writeBank(1, "Factory", {{"S", {{"p", "K 1\n"}}}});
    makeTree();
    const struct {
        const char* requested;
        const char* made;
    } cases[] = {
        {"Factory Extras", "Factory0"}, // beside a bank read from its folder
        {"Factory Pads", "Factory1"},
        {"My Bank", "My Bank"}, // nothing reads back as "My": kept whole
        {"My Pads", "My0"},     // beside a bank made in this run
        {"My", "My1"},
        {"All Things", "All0"},
        {"Bass", "Bass0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        ASSERT_EQ(importIntoTree(streamOf(withChunk(1, "BANK", c.requested))), 0);
        EXPECT_NE(tree->SearchBankName(c.made), -1);
    }
    tree.reset();
    makeTree();
    EXPECT_THAT(bankNames(), ElementsAre("All0", "Bass", "Bass0", "Factory", "Factory0", "Factory1", "My",
                                         "My0", "My1"));
}

// A bank name longer than the library keeps (it makes names unique in 128-byte buffers) is cut to
// the longest it keeps, never inside a UTF-8 sequence, made distinct like any other, and logged.
TEST_F(ImportIntoTreeTest, ABankNameLongerThanTheLibraryKeepsIsCutAndLogged) {
    writeExampleBank(0);
    makeTree();
    InstalledLogger log;
    // The two-byte sequence sits at bytes 126 and 127, so a cut at 127 would split it; the name is
    // cut to 126 instead.
    const std::string accented = std::string(126, 'e') + "\xC3\xA9" + std::string(172, 'e');
    const struct {
        std::string requested;
        std::string made;
    } cases[] = {
        {std::string(300, 'L'), std::string(127, 'L')},
        {std::string(300, 'L'), std::string(126, 'L') + "0"}, // the number fits in
        {std::string(128, 'n'), std::string(127, 'n')},
        {accented, std::string(126, 'e')},
        {"My " + std::string(297, 'x'), "My " + std::string(124, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested.size());
        log.lines.clear();
        ASSERT_EQ(importIntoTree(streamOf(withChunk(1, "BANK", c.requested))), 0);
        EXPECT_NE(tree->SearchBankName(c.made.c_str()), -1);
        EXPECT_THAT(log.lines,
                    ElementsAre("Bank import: a bank name of " + std::to_string(c.requested.size()) +
                                " bytes is longer than the library keeps (127); the bank is imported as \"" +
                                c.made + "\""));
    }
    log.lines.clear();
    // Exactly 127 bytes is kept whole and logs nothing.
    ASSERT_EQ(importIntoTree(streamOf(withChunk(1, "BANK", std::string(127, 'k')))), 0);
    EXPECT_THAT(log.lines, ElementsAre()) << "a name the library keeps";
}

TEST_F(ImportIntoTreeTest, TheBankGoesToTheFolderTheTreeRecordsEvenWhenAnEarlierOneIsFree) {
    writeBank(0, "Alpha", {{"S", {{"p", "K 1\n"}}}});
    writeBank(1, "Beta", {{"S", {{"p", "K 1\n"}}}});
    makeTree();
    // Behind the tree, P0 lost its name file: the first free folder is P0, the tree's next one P2.
    std::filesystem::remove(dataDir / "save/P0/NomPreset");
    ASSERT_EQ(importIntoTree(goldenFile("exchange-bass.xqb")), 0);
    // Bass sorts between Alpha and Beta, so it takes index 1 and folder P1, Beta moves to P2, and
    // P0 stays as it was.
    EXPECT_THAT(bankNames(), ElementsAre("Alpha", "Bass", "Beta"));
    EXPECT_EQ(get("save/P1/NomPreset"), "Bass");
    EXPECT_EQ(get("save/P1/B0/I0/NomInstrument"), "Soft");
    EXPECT_EQ(get("save/P2/NomPreset"), "Beta");
    EXPECT_FALSE(exists("save/P0/NomPreset"));
}

TEST_F(ImportIntoTreeTest, AnImportMarksTheOtherSessions) {
    writeExampleBank(0);
    // Two running markers make this tree the third session; the import leaves a modified marker
    // for each of the other two.
    put(std::string(PluginSpecific::kProductId) + "/running", "");
    put(std::string(PluginSpecific::kProductId) + "/running1", "");
    makeTree(); // the third session
    ASSERT_FALSE(exists("modified1"));
    ASSERT_EQ(importIntoTree(goldenFile("exchange-bass.xqb")), 0);
    EXPECT_TRUE(exists("modified1"));
    EXPECT_TRUE(exists("modified2"));
}

TEST_F(ImportIntoTreeTest, AFactoryBankExportedAndImportedIsAUserBank) {
    // The library reads this folder as bank "Factory", which is not writable.
    writeBank(0, "Factory FACTORY", {{"S", {{"p", "K 1\n"}}}});
    makeTree();
    ASSERT_FALSE(tree->IsBankWritable(0));
    int code = -99;
    const std::string bytes = exportBytes(BankExchange::kModeBank, 0, -1, -1, code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(importIntoTree(bytes), 0);
    // The export carries the name "Factory FACTORY", and the import makes it Factory0, a writable
    // bank, because "Factory" already exists.
    EXPECT_THAT(bankNames(), ElementsAre("Factory", "Factory0"));
    EXPECT_TRUE(tree->IsBankWritable(1));
    expectTreeMatchesFolders();
}

TEST_F(ImportIntoTreeTest, RefusedImportsLeaveTreeAndLibraryAsTheyWere) {
    writeExampleBank(0);
    makeTree();
    const auto before = snapshot(dataDir);
    const std::string golden = goldenFile("exchange-bass.xqb");

    // 50 of the golden file's 98 bytes end inside a chunk, so the import refuses with -2.
    EXPECT_EQ(importIntoTree(golden.substr(0, 50)), -2);
    EXPECT_EQ(snapshot(dataDir), before);

    // Another process added save/P1 behind this tree: the tree's next folder is taken. The import
    // makes nothing; the tree reads the folders again (its cache rewritten), so that the caller's
    // next attempt sees the library as it is.
    writeBank(1, "Other", {{"S", {{"p", "K 1\n"}}}});
    auto withOther = snapshot(dataDir);
    EXPECT_EQ(importIntoTree(golden), -1);
    auto after = snapshot(dataDir);
    // xqbt.dat is left out of the comparison: the tree rewrites its cache when it reads the
    // folders again after the refusal.
    withOther.erase("xqbt.dat");
    after.erase("xqbt.dat");
    EXPECT_EQ(after, withOther);
    EXPECT_THAT(bankNames(), ElementsAre("Bass", "Other"));
    // The only bank-list change comes from that rereading; the refused import adds none.
    EXPECT_EQ(bankListChanges, 1);
    expectTreeMatchesFolders();
    // The retry sees Other in P1 and succeeds; Bass0 sorts before Other and takes index 1.
    EXPECT_EQ(importIntoTree(golden), 0);
    EXPECT_THAT(bankNames(), ElementsAre("Bass", "Bass0", "Other"));
}

} // namespace
