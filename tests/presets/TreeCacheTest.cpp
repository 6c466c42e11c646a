// The tree cache "xqbt.dat": the records written from the folders, the tree read back from them, and
// damaged caches that must lead back to the folders.

#include "TreeCacheTestSupport.h"

#include "presets/CJuceFileIO.h"

#include <string>
#include <vector>

using presets_test::BankLayout;
using presets_test::golden;
using presets_test::kCache;
using presets_test::kSessionFile;
using presets_test::record;
using presets_test::records;
using presets_test::ScriptedFileOperations;
using presets_test::SessionTest;

namespace {

using Records = std::vector<std::string>;

// What the reader answers for the cache bytes, read into a tree of its own.
int readerCode(PresetTree& t, PluginSpecific& settings, const std::string& path) {
    // ClearAll leaves only what BuildTreeCache reads in the tree. A code of 0 means the bytes were
    // read whole, and other codes are CCPFileIO's error constants.
    t.ClearAll();
    CJuceFileIO file(&settings);
    EXPECT_EQ(file.Open(path.c_str(), "rb"), 0);
    const int code = t.BuildTreeCache(&file);
    file.Close();
    return code;
}

// Each record is a 6-byte header plus its payload. ZALK 10, NBBK 8, BANK 12, NBSB 8, SBNK 9, NBPR
// 8 and two PRST records of 9 bytes each come to 73. That leaves 10 bytes for a TYPE record with a
// four-byte payload.
TEST_F(SessionTest, TheWorkedExampleIsWrittenAsTheGolden83ByteCache) {
    build({{"Basses", {{"Fat", {"One", "Two"}}}}});
    EXPECT_EQ(get(kCache), golden("tree-cache-basses.dat"));
    // With the file gone, the second comparison passes only if destroying the tree writes the
    // cache again.
    std::filesystem::remove(dataDir / kCache);
    tree.reset(); // the end of the run writes it again, from the folders
    EXPECT_EQ(get(kCache), golden("tree-cache-basses.dat"));
}

// The disk holds "Disk" while the cache holds "Basses", so the banks shown tell which source the
// start read. The empty session file is what lets it read the cache.
TEST_F(SessionTest, TheCacheIsReadOnlyWhenTheLastRunLeftItsSessionFile) {
    writeLibrary({{"Disk", {{"S", {"d"}}}}});
    put(kCache, golden("tree-cache-basses.dat"));
    put(kSessionFile, "");
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(describe(*tree), "Basses[Fat(One Two)] All[Fat(One Two)]");
    EXPECT_TRUE(tree->IsBankWritable(0));
    EXPECT_FALSE(exists(kSessionFile)) << "the start takes the session file away";
    EXPECT_EQ(get(kCache), golden("tree-cache-basses.dat")) << "a cache that was read is left as it is";

    // The end of the run rewrites the cache from the folders, and without a session file the next start
    // builds from the folders anyway.
    tree.reset();
    // With no running files in the session folder, the end of the run leaves no session file, so
    // the start at 195 ignores the cache put at 194.
    EXPECT_FALSE(exists(kSessionFile));
    put(kCache, golden("tree-cache-basses.dat"));
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(realBanks(*tree), "Disk[S(d)]");
}

TEST_F(SessionTest, AnEmptySaveFolderGivesThe18ByteCacheWhichReadsBackAsDamage) {
    std::filesystem::create_directories(dataDir / "save");
    PresetTree& t = build({});
    // The empty cache is only "ZALK:0000" and "NBBK:00", 10 + 8 = 18 bytes. A bank count of zero
    // reads back as kErrCount.
    EXPECT_EQ(get(kCache), golden("tree-cache-empty.dat"));
    EXPECT_EQ(readerCode(t, settings, kCache), CCPFileIO::kErrCount);
    tree.reset();

    // Read at a start, the tree is built from the folders instead (here: holding a bank since).
    writeLibrary({{"Disk", {{"S", {"d"}}}}});
    put(kCache, golden("tree-cache-empty.dat"));
    put(kSessionFile, "");
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(realBanks(*tree), "Disk[S(d)]");
    // Record 1 is the bank count, so "01" shows the one folder bank was counted.
    EXPECT_EQ(records(get(kCache))[1], "NBBK:01") << "the cache is rewritten from the folders";
}

// Each case writes its bytes both as the cache a start reads and as "damaged.dat" read directly.
// One input thus checks both the fallback and the reader's own code.
TEST_F(SessionTest, DamagedCachesFallBackToTheFolders) {
    const std::vector<BankLayout> disk = {{"Disk", {{"S", {"d"}}}}};
    // A record is a 4-byte id, a two-byte big-endian length and the payload. The cases show ids
    // are not checked, only lengths, and that payloads above 512 bytes give kErrChunkSize.
    const std::string head = record("ZALK", "0000");
    const std::string bank = record("BANK", "Cache") + record("TYPE", "USER") + record("NBSB", "01") +
                             record("SBNK", "S") + record("NBPR", "01") + record("PRST", "c");
    const std::string valid = head + record("NBBK", "01") + bank;
    const std::string longName(512, 'n');
    const struct {
        const char* what;
        std::string bytes;
        int code;         // the reader's answer
        std::string read; // the banks read; empty: the tree comes from the folders
        // Expected version after a whole read. Only the case whose two-byte opening payload shows
        // as "1200" sets it.
        std::string version = "0000";
    } cases[] = {
        {"whole", valid, 0, "Cache[S(c)]"},
        {"other ids of the right lengths",
         record("XXXX", "0000") + record("ABCD", "01") + record("BANK", "Cache") + record("TYPO", "USER") +
             record("1234", "01") + record("SBNK", "S") + record("....", "01") + record("PRST", "c"),
         0, "Cache[S(c)]"},
        {"bytes after the last record", valid + std::string("\0\xff junk", 7), 0, "Cache[S(c)]"},
        {"short opening record", record("ZALK", "12") + record("NBBK", "01") + bank, 0, "Cache[S(c)]",
         "1200"},
        {"factory type",
         head + record("NBBK", "01") + record("BANK", "F") + record("TYPE", "FACTORY") +
             record("NBSB", "01") + record("SBNK", "S") + record("NBPR", "01") + record("PRST", "f"),
         0, "F[S(f)]"},
        {"512-byte name cut to 511",
         head + record("NBBK", "01") + record("BANK", "B") + record("TYPE", "USER") + record("NBSB", "01") +
             record("SBNK", "S") + record("NBPR", "01") + record("PRST", longName),
         0, "B[S(" + longName.substr(1) + ")]"},
        {"empty file", "", CCPFileIO::kErrChunkRead, ""},
        {"nothing after the opening record", head, CCPFileIO::kErrChunkRead, ""},
        {"cut in a length field", valid.substr(0, head.size() + 5), CCPFileIO::kErrChunkRead, ""},
        {"cut in the last payload", valid.substr(0, valid.size() - 1), CCPFileIO::kErrChunkRead, ""},
        {"more banks counted than written", head + record("NBBK", "02") + bank, CCPFileIO::kErrChunkRead, ""},
        {"huge count", head + record("NBBK", "2147483647") + bank, CCPFileIO::kErrChunkRead, ""},
        {"length 513", head + record("NBBK", std::string(513, '1')), CCPFileIO::kErrChunkSize, ""},
        {"length 0xffff", head + std::string("NBBK\xff\xff", 6) + "01" + bank, CCPFileIO::kErrChunkSize, ""},
        {"no bank", golden("tree-cache-empty.dat"), CCPFileIO::kErrCount, ""},
        {"count not a number", head + record("NBBK", "x1") + bank, CCPFileIO::kErrCount, ""},
        {"bank without sub-banks",
         head + record("NBBK", "02") + record("BANK", "E") + record("TYPE", "USER") + record("NBSB", "00") +
             bank,
         CCPFileIO::kErrCount, ""},
        {"negative preset count",
         head + record("NBBK", "01") + record("BANK", "Cache") + record("TYPE", "USER") +
             record("NBSB", "01") + record("SBNK", "S") + record("NBPR", "-1"),
         CCPFileIO::kErrCount, ""},
    };
    for (const auto& c : cases) {
        // Resetting before remove_all wipes the cache that the old tree writes when destroyed,
        // along with the rest.
        tree.reset();
        std::filesystem::remove_all(dataDir);
        writeLibrary(disk);
        put("damaged.dat", c.bytes);
        put(kCache, c.bytes);
        put(kSessionFile, "");
        tree = std::make_unique<PresetTree>(&settings);
        // A fallback shows the disk's bank. A whole read shows the cache's banks, even though the
        // disk differs.
        EXPECT_EQ(realBanks(*tree), c.read.empty() ? "Disk[S(d)]" : c.read) << c.what;
        EXPECT_EQ(std::string(tree->treeVersion, 4), c.read.empty() ? "0000" : c.version) << c.what;
        if (c.read.empty()) {
            // The one-bank disk library writes 8 records: ZALK, NBBK, BANK, TYPE, NBSB, SBNK, NBPR
            // and PRST.
            EXPECT_EQ(records(get(kCache)).size(), 8u) << c.what << ": rewritten from the folders";
        }
        // Read last, because readerCode clears the live tree.
        EXPECT_EQ(readerCode(*tree, settings, "damaged.dat"), c.code) << c.what;
    }
}

// The cases show that bank folders P0, P1, … are read up to the first gap, so P3 after a missing
// P2 is dropped. FACTORY counts only as the exact upper-case word after the name, past any
// whitespace or NUL. A name is kept to 511 bytes.
TEST_F(SessionTest, RecordsWrittenFromTheNameFiles) {
    const Records empty = {"ZALK:0000", "NBBK:00"};
    // A bank with no sub-bank folders is written with the count "00".
    const auto oneBank = [](const std::string& name, const char* type) {
        return Records{"ZALK:0000", "NBBK:01", "BANK:" + name, std::string("TYPE:") + type, "NBSB:00"};
    };
    const std::string longToken(600, 't');
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        Records written;
    } cases[] = {
        {"factory", {{"save/P0/NomPreset", "Keys FACTORY"}}, oneBank("Keys", "FACTORY")},
        {"factory after any separator",
         {{"save/P0/NomPreset", std::string("Keys\r\n\tFACTORY\0", 15)}},
         oneBank("Keys", "FACTORY")},
        {"lower case", {{"save/P0/NomPreset", "Keys factory"}}, oneBank("Keys", "USER")},
        {"longer word", {{"save/P0/NomPreset", "Keys FACTORYx"}}, oneBank("Keys", "USER")},
        {"name alone", {{"save/P0/NomPreset", "Keys"}}, oneBank("Keys", "USER")},
        {"empty name file", {{"save/P0/NomPreset", ""}}, oneBank("", "USER")},
        {"token longer than the buffer",
         {{"save/P0/NomPreset", longToken}},
         oneBank(longToken.substr(0, 511), "USER")},
        {"no save folder", {}, empty},
        {"bank folder without name file", {{"save/P0/B0/NomBanque", "S"}}, empty},
        {"gap after P1",
         {{"save/P0/NomPreset", "A"}, {"save/P1/NomPreset", "B"}, {"save/P3/NomPreset", "D"}},
         {"ZALK:0000", "NBBK:02", "BANK:A", "TYPE:USER", "NBSB:00", "BANK:B", "TYPE:USER", "NBSB:00"}},
        {"sub-bank without presets",
         {{"save/P0/NomPreset", "A"}, {"save/P0/B0/NomBanque", "S"}, {"save/P0/B1/NomBanque", "T"}},
         {"ZALK:0000", "NBBK:01", "BANK:A", "TYPE:USER", "NBSB:02", "SBNK:S", "NBPR:00", "SBNK:T",
          "NBPR:00"}},
    };
    for (const auto& c : cases) {
        tree.reset();
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        for (const auto& [path, bytes] : c.files) {
            put(path, bytes);
        }
        tree = std::make_unique<PresetTree>(&settings);
        EXPECT_EQ(records(get(kCache)), c.written) << c.what;
    }

    // One hundred banks are counted with three digits.
    tree.reset();
    // Counts below 100 are written with two digits ("01", "02"), and 100 with three.
    for (int b = 0; b < 100; ++b) {
        put("save/P" + std::to_string(b) + "/NomPreset", "b" + std::to_string(b));
    }
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(records(get(kCache))[1], "NBBK:100");
    EXPECT_EQ(tree->GetNbBank(), 100);
}

// The first bank, built with the true flag, reads back not writable. The empty bank and preset
// names show that empty records survive the round trip.
TEST_F(SessionTest, TheCacheReadsBackAsTheTreeBuiltFromTheFolders) {
    PresetTree& t = build({{"Keys", {{"Soft", {"", "p2"}}, {"", {"q"}}}, true},
                           {"", {{"S", {"a", "b", "c"}}}},
                           {"Mine", {{"x", {"y"}}}}});
    const std::string fromFolders = describe(t);
    tree.reset();
    // With the folders gone, an equal description can only come from the cache.
    std::filesystem::remove_all(dataDir / "save"); // whatever is read now comes from the cache
    put(kSessionFile, "");
    tree = std::make_unique<PresetTree>(&settings);
    EXPECT_EQ(describe(*tree), fromFolders);
    EXPECT_FALSE(tree->IsBankWritable(0));
    EXPECT_TRUE(tree->IsBankWritable(1));
    for (int b = 0; b < 3; ++b) {
        // Banks read from the cache keep their folder numbers P0 to P2.
        EXPECT_EQ(tree->GetBankAt(b)->folderNumber, b);
    }
}

TEST_F(SessionTest, ACacheThatCannotBeWrittenIsNotLeftStale) {
    for (const auto failing : {ScriptedFileOperations::OutputStream, ScriptedFileOperations::Replace}) {
        tree.reset();
        std::filesystem::remove_all(dataDir);
        // Not writable at the start: the tree is built from the folders all the same.
        writeLibrary({{"A", {{"S", {"a"}}}}});
        // Scripts a failure of the given file operation, first at the start and later at the end
        // of the run.
        ops.failCall(failing, 1);
        tree = std::make_unique<PresetTree>(&settings);
        EXPECT_EQ(realBanks(*tree), "A[S(a)]");
        // A failed write at the start leaves no cache file behind.
        EXPECT_FALSE(exists(kCache));

        // Written at the start, not at the end: the old cache no longer matches the folders and goes.
        tree.reset();
        tree = std::make_unique<PresetTree>(&settings);
        ASSERT_TRUE(exists(kCache));
        // A bank added after the cache was written makes that cache stale. When the end-of-run
        // write fails, the cache is removed rather than kept.
        put("save/P1/NomPreset", "B");
        ops.failCall(failing, 1);
        tree.reset();
        EXPECT_FALSE(exists(kCache)) << failing;
    }
}

} // namespace
