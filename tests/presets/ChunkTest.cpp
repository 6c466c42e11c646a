/*
 * Tests the chunk format and its reader and writer. A chunk is a 4-byte id, a two-byte length with
 * the high byte first, then the payload, which may be up to 512 bytes. Chunks are written through
 * a CJuceFileIO into c.bin, checked as raw bytes, then read back. The expected codes are -1 for a
 * null argument or no bound file, -2 for end of data or a short payload, -3 for writing to a
 * read-only file, -6 for a length over the limit or cut text, and -8 for binding a closed file.
 */
#include "PresetsTestSupport.h"

#include "presets/CChunk.h"
#include "presets/CJuceFileIO.h"

#include <cstdio>
#include <cstring>
#include <memory>

using presets_test::DataDirectoryTest;

namespace {

class ChunkTest : public DataDirectoryTest {
protected:
    // writeChunks opens c.bin straight in the data directory, so the directory must exist first.
    void SetUp() override {
        DataDirectoryTest::SetUp();
        std::filesystem::create_directories(dataDir);
    }

    // Writes chunks (id, payload) into "c.bin" through a chunk record.
    void writeChunks(const std::vector<std::pair<const char*, std::string>>& chunks) {
        CJuceFileIO file(&settings);
        ASSERT_EQ(file.Open("c.bin", "wb"), 0);
        CChunk chunk;
        ASSERT_EQ(chunk.SetFile(&file), 0);
        for (const auto& [id, payload] : chunks) {
            ASSERT_EQ(chunk.SetID(id), 0);
            // The length field holds two bytes, hence the cast to unsigned short.
            ASSERT_EQ(chunk.SetDatas(payload.data(), static_cast<unsigned short>(payload.size())), 0);
            ASSERT_EQ(chunk.Write(), 0);
        }
        ASSERT_EQ(file.Close(), 0);
    }

    std::unique_ptr<CJuceFileIO> openForReading() {
        auto file = std::make_unique<CJuceFileIO>(&settings);
        EXPECT_EQ(file->Open("c.bin", "rb"), 0);
        return file;
    }
};

// "%.2d" pads to at least two digits: 3 becomes "03", while 100 stays "100".
std::string countText(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", n);
    return text;
}

TEST_F(ChunkTest, BytesOnDisk) {
    writeChunks(
        {{"NBPR", countText(3)}, {"NBSB", countText(100)}, {"NAME", std::string(300, 'x')}, {"EMPT", ""}});
    const std::string bytes = get("c.bin");
    // The literal is split so that "\x02" does not swallow the following digits into one hex
    // escape. The explicit length keeps the zero byte inside the string.
    EXPECT_EQ(bytes.substr(0, 8), std::string("NBPR\x00\x02"
                                              "03",
                                              8));
    EXPECT_EQ(bytes.substr(8, 9), std::string("NBSB\x00\x03"
                                              "100",
                                              9));
    EXPECT_EQ(bytes.substr(17, 6), std::string("NAME\x01\x2c", 6)) << "length 300 is 0x01 0x2C";
    // 323 is 17 + 6 + 300, the end of the NAME chunk, and 329 adds the 6 bytes of EMPT.
    EXPECT_EQ(bytes.substr(323), std::string("EMPT\x00\x00", 6)) << "an empty payload takes 6 bytes";
    EXPECT_EQ(bytes.size(), 329u);

    auto file = openForReading();
    CChunk chunk;
    ASSERT_EQ(chunk.SetFile(file.get()), 0);
    int value = -1;
    ASSERT_EQ(chunk.Read("NBPR"), 0);
    EXPECT_TRUE(chunk.IsIdCorrect());
    EXPECT_EQ(chunk.GetIntValue(&value), 0);
    EXPECT_EQ(value, 3);
    // A chunk with a different id is still read in full; only IsIdCorrect reports the mismatch.
    ASSERT_EQ(chunk.Read("NBPR"), 0) << "another id is consumed whole";
    EXPECT_FALSE(chunk.IsIdCorrect());
    EXPECT_EQ(chunk.GetIntValue(&value), 0);
    EXPECT_EQ(value, 100);
    ASSERT_EQ(chunk.Read("NAME"), 0);
    EXPECT_EQ(chunk.GetLength(), 300);
    ASSERT_EQ(chunk.Read("EMPT"), 0);
    EXPECT_TRUE(chunk.IsIdCorrect());
    // Prefilled so the test can see the empty payload clear the text.
    char text[8] = "garbage";
    EXPECT_EQ(chunk.GetStringValue(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(chunk.GetIntValue(&value), 0);
    EXPECT_EQ(value, 100) << "no number: the value stays";
    EXPECT_EQ(chunk.Read("NEXT"), -2) << "end of file";
}

// 512 bytes is accepted and 513 is refused with -6, leaving the stored payload as it was.
TEST_F(ChunkTest, PayloadLimits) {
    CChunk chunk;
    const std::string full(512, 'a');
    EXPECT_EQ(chunk.SetDatas(full.data(), 512), 0);
    const std::string tooLong(513, 'b');
    EXPECT_EQ(chunk.SetDatas(tooLong.data(), 513), -6);
    EXPECT_EQ(chunk.GetLength(), 512);
    EXPECT_EQ(std::string(chunk.GetDatas(), 512), full) << "the previous payload stays";

    // A 512-byte payload does not fit a 512-byte text with its zero: cut, nothing written beyond.
    char text[520];
    std::memset(text, '#', sizeof text);
    // With room for 512 characters, 511 bytes are copied plus the zero and -6 is returned; 513
    // takes all 512.
    EXPECT_EQ(chunk.GetStringValue(text, 512), -6);
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(text[512], '#');
    EXPECT_EQ(chunk.GetStringValue(text, 513), 0);
    EXPECT_EQ(std::strlen(text), 512u);

    // SetFile(nullptr) fails, so no file is bound and both Write and Read return -1.
    EXPECT_EQ(chunk.SetID(nullptr), -1);
    EXPECT_EQ(chunk.SetDatas(nullptr, 1), -1);
    EXPECT_EQ(chunk.GetStringValue(nullptr, 4), -1);
    EXPECT_EQ(chunk.SetFile(nullptr), -1);
    EXPECT_EQ(chunk.Write(), -1) << "no file bound";
    EXPECT_EQ(chunk.Read("XXXX"), -1);
}

TEST_F(ChunkTest, LengthFieldAboveTheLimitIsRefused) {
    // 0x02 0x01 gives length 513, one past the limit; the first 14 bytes are GOOD's 6 header
    // bytes, its 2-byte payload, then HUGE's header.
    put("c.bin", std::string("GOOD\x00\x02"
                             "ok"
                             "HUGE\x02\x01",
                             14) +
                     std::string(513, 'z'));
    auto file = openForReading();
    CChunk chunk;
    ASSERT_EQ(chunk.SetFile(file.get()), 0);
    ASSERT_EQ(chunk.Read("GOOD"), 0);
    EXPECT_EQ(chunk.Read("HUGE"), -6);
    char text[8];
    EXPECT_EQ(chunk.GetStringValue(text, sizeof text), 0);
    EXPECT_STREQ(text, "ok") << "length and payload stay those of the last good chunk";
}

TEST_F(ChunkTest, FileStates) {
    CJuceFileIO closed(&settings);
    CChunk chunk;
    // The closed file is refused with -8, yet Read then returns -2 rather than -1, so the file
    // stays bound.
    EXPECT_EQ(chunk.SetFile(&closed), -8);
    EXPECT_EQ(chunk.Read("XXXX"), -2) << "bound, but nothing open";

    writeChunks({{"ABCD", "x"}});
    auto reading = openForReading();
    ASSERT_EQ(chunk.SetFile(reading.get()), 0);
    EXPECT_EQ(chunk.Write(), -3) << "the file is open for reading only";

    // The header promises 9 bytes but only 3 follow; the id was still read, so IsIdCorrect holds.
    put("c.bin", std::string("SHRT\x00\x09"
                             "abc",
                             9));
    auto shortFile = openForReading();
    ASSERT_EQ(chunk.SetFile(shortFile.get()), 0);
    EXPECT_EQ(chunk.Read("SHRT"), -2) << "the payload comes short";
    EXPECT_TRUE(chunk.IsIdCorrect());
}

// GetIntValue skips leading whitespace, takes an optional sign and stops at the first non-digit.
// With no digits, such as "abc", "-" or "- 3", it leaves value at 99. An overflowing number is
// expected to clamp to 2147483647.
TEST(ChunkIntValue, ParsesLikeScanfDecimal) {
    struct {
        const char* payload;
        int value;
    } const cases[] = {{"03", 3},   {"100", 100},   {"  -12x", -12}, {"+7", 7},
                       {"abc", 99}, {"", 99},       {"-", 99},       {"99999999999", 2147483647},
                       {"0", 0},    {"\t\n42", 42}, {"- 3", 99}};
    for (const auto& c : cases) {
        CChunk chunk;
        ASSERT_EQ(chunk.SetDatas(c.payload, static_cast<unsigned short>(std::strlen(c.payload))), 0);
        int value = 99;
        EXPECT_EQ(chunk.GetIntValue(&value), 0);
        EXPECT_EQ(value, c.value) << '"' << c.payload << '"';
    }
}

} // namespace
