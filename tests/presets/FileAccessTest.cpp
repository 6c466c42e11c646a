/*
 * Tests the file object used by the preset code, and the data directory it works in, each inside a
 * DataDirectoryTest fixture. The cases cover locating the directory through XDG_CONFIG_HOME, the
 * token, number and line scanners, plain reads and writes with their return codes, which kinds of
 * file may be opened, folder operations and listings, and writing that replaces the old file only
 * on close. Scanning cases are tables of steps held in a variant and replayed on one file object,
 * so each step's result depends on where the step before it left the read position. Failure paths
 * are driven through ScriptedFileOperations. The dialog-driven open and save use ScriptedDialogs,
 * installed for the lifetime of each FileDialogTest.
 */
#include "PresetsTestSupport.h"

#include "presets/CJuceFileIO.h"
#include "presets/PresetDialogs.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

using presets_test::DataDirectoryTest;
using presets_test::ScriptedFileOperations;

namespace {

class FileAccessTest : public DataDirectoryTest {
protected:
    // GetFileIO hands back a raw pointer, and wrapping it gives each test sole ownership. The
    // object is deleted at scope end, which the writing test relies on when it resets the pointer
    // to complete a file.
    std::unique_ptr<CCPFileIO> newFile() {
        return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(&settings));
    }

    // A file object reading the given bytes from a file of the data directory.
    std::unique_ptr<CCPFileIO> reading(const std::string& bytes) {
        // The name is relative, so Open below resolves it inside the data directory; every call
        // rewrites the same scan.txt.
        put("scan.txt", bytes);
        auto file = newFile();
        // EXPECT rather than ASSERT: a failed open is reported, but the object is still returned
        // and the test goes on.
        EXPECT_EQ(file->Open("scan.txt", "rt"), 0);
        return file;
    }
};

TEST_F(FileAccessTest, DataDirectoryFollowsXdgConfigHomeAndIsCreatedOnDemand) {
    const juce::File expected(juce::String(dataDir.string()));
    EXPECT_EQ(PluginDataDirectory::locate(PluginSpecific::kProductId), expected);
    // locate only computes the path; the folder appears once getPath is called, as the next check
    // shows.
    EXPECT_FALSE(expected.exists()) << "locating does not create";

    EXPECT_EQ(PluginDataDirectory::getPath("ZalkFluxgrid2", "Zalk Fluxgrid 2", settings.registryKey.c_str()),
              expected);
    EXPECT_TRUE(expected.isDirectory());
    // The autoload path is the data directory followed by autoload and a trailing slash, given as
    // a plain string.
    EXPECT_EQ(PluginDataDirectory::getAutoloadPath("ZalkFluxgrid2"), dataDir.string() + "/autoload/");

    std::string savePath;
    // GetSavePath reports the data directory itself, with no trailing separator.
    newFile()->GetSavePath(savePath);
    EXPECT_EQ(savePath, dataDir.string());

    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(PluginDataDirectory::locate("ZalkFluxgrid2"), juce::File("~/.config/ZalkFluxgrid2"));
}

TEST_F(FileAccessTest, ProductSettings) {
    EXPECT_EQ(settings.productId, "ZalkFluxgrid2");
    EXPECT_EQ(settings.brandId, "ZALK");
    EXPECT_EQ(settings.registryKey, "Software\\Pelmora\\Zalk Fluxgrid 2");
    EXPECT_EQ(settings.bankExtension, ".xqb");
    EXPECT_EQ(settings.fileDialogFilter, "Fluxgrid Preset File (*.xqb)|*.xqb||");
    EXPECT_EQ(settings.saveFolder, "save");
    EXPECT_EQ(settings.controlMidiFile, "save/controlMidi");
    EXPECT_EQ(settings.pathSeparator, "/");
    // A PluginSpecific built from the two ids alone leaves these texts empty, so the fixture's
    // settings must get them in a later step.
    const PluginSpecific fresh("ZalkFluxgrid2", "ZALK");
    EXPECT_TRUE(fresh.registryKey.empty() && fresh.bankExtension.empty() && fresh.fileDialogFilter.empty());
}

// One scanning call and what it must give.
struct Str {
    // Expected ScanString return code; text is what the buffer must then hold, compared as a C
    // string.
    int code;
    const char* text;
};
// Expected ScanInt result; value is compared after the call, and the output starts at -1, so an
// untouched output reads -1.
struct Int {
    int code;
    int value;
};
// Expected ScanFloat result; the output likewise starts at -1.0f.
struct Flt {
    int code;
    float value;
};
// A Gets step, always expected to return 0; what it writes is not checked.
struct Gets {};
using Step = std::variant<Str, Int, Flt, Gets>;

// name labels the trace, bytes become scan.txt, and steps run in order on one file object.
struct ScanCase {
    const char* name;
    std::string bytes;
    std::vector<Step> steps;
};

TEST_F(FileAccessTest, TokenAndLineScanning) {
    // Worked cases: "  42abc" gives 42 with the letters ignored, a lone "-" or "xyz" gives 0, and
    // 4294967297 (2^32 + 1) gives 1. A number that ends the data with no separator after it fails
    // and leaves the value at -1, while ScanString on the same bytes still returns the token. Two
    // zero bytes between AB and CD give one empty token.
    const std::vector<ScanCase> cases = {
        {"token then rest of line", "KEY 12\nNEXT", {Str{0, "KEY"}, Int{0, 12}, Str{0, "NEXT"}}},
        {"token at line end, number on next line", "KEY\n12\nX", {Str{0, "KEY"}, Int{0, 12}, Str{0, "X"}}},
        {"carriage returns end lines",
         "KEY -7\r\nX\r8\rY",
         {Str{0, "KEY"}, Int{0, -7}, Str{0, "X"}, Int{0, 8}, Str{0, "Y"}}},
        {"number as the very last bytes", "1.5", {Flt{-27, -1.0f}}},
        {"token running into the end", "1.5", {Str{0, "1.5"}, Str{-27, ""}}},
        {"float followed by a separator", "1.5e-01 2", {Flt{0, 0.15f}, Flt{-27, -1.0f}}},
        {"separators split tokens",
         "a{b|c}d~e\x7f"
         "f",
         {Str{0, "a"}, Str{0, "b"}, Str{0, "c"}, Str{0, "d"}, Str{0, "e"}, Str{0, "f"}}},
        {"= @ # / . - belong to tokens",
         "name=value @ATTR #x/y.z-1 ",
         {Str{0, "name=value"}, Str{0, "@ATTR"}, Str{0, "#x/y.z-1"}, Str{-27, ""}}},
        {"a non-ASCII letter splits a word", "caf\xc3\xa9s ", {Str{0, "caf"}, Str{0, "s"}}},
        {"empty file", "", {Str{-27, ""}, Int{-27, -1}}},
        {"only separators", " \n\t ", {Str{-27, ""}}},
        {"zero bytes inside the data",
         std::string("AB\0\0CD", 6),
         {Str{0, "AB"}, Str{0, ""}, Str{0, "CD"}, Str{-27, ""}}},
        {"integer parsing",
         "  42abc\n-\nxyz\n4294967297\n\n",
         {Int{0, 42}, Int{0, 0}, Int{0, 0}, Int{0, 1}, Int{-27, -1}, Int{-27, -1}}},
        {"Gets skips the rest of a line",
         "Nom du fichier : x\nKEY 1\n",
         {Str{0, "Nom"}, Gets{}, Str{0, "KEY"}}},
        {"a line holding only a token", "Nom\nskipped line\nKEY", {Str{0, "Nom"}, Gets{}, Str{0, "KEY"}}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = reading(c.bytes);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = c.steps[i];
            if (const Str* s = std::get_if<Str>(&step)) {
                // Filling the buffer with 'x' makes a missing terminator show up; the failing
                // cases expect "", so the buffer is emptied even when the scan fails.
                char buffer[64];
                std::memset(buffer, 'x', sizeof buffer);
                EXPECT_EQ(file->ScanString(buffer, sizeof buffer), s->code);
                EXPECT_STREQ(buffer, s->text);
            } else if (const Int* n = std::get_if<Int>(&step)) {
                // An expected -1 together with a failing code shows the scanner leaves the output
                // unwritten when nothing is left.
                int value = -1;
                EXPECT_EQ(file->ScanInt(&value), n->code);
                EXPECT_EQ(value, n->value);
            } else if (const Flt* f = std::get_if<Flt>(&step)) {
                float value = -1.0f;
                EXPECT_EQ(file->ScanFloat(&value), f->code);
                EXPECT_FLOAT_EQ(value, f->value);
            } else {
                // Only four bytes: Gets still moves past the whole rest of the line, as the "Nom
                // du fichier" case shows by reading KEY next.
                char unused[4];
                EXPECT_EQ(file->Gets(sizeof unused, unused), 0);
            }
        }
    }
}

TEST_F(FileAccessTest, LongTokensAreCutWithinTheirBuffer) {
    auto file = reading("ABCDEFGHIJ KL " + std::string(300, 'z') + " 2.5 ");
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    // The size counts the terminator, so 5 gives the four characters ABCD.
    EXPECT_EQ(file->ScanString(buffer, 5), 0);
    EXPECT_STREQ(buffer, "ABCD");
    EXPECT_EQ(std::string(buffer + 5, 7), "#######") << "nothing written past the given size";
    // The cut part EFGHIJ is discarded, not returned by this call.
    EXPECT_EQ(file->ScanString(buffer, 5), 0) << "the rest of the long token is skipped";
    EXPECT_STREQ(buffer, "KL");
    float value = 0;
    // A non-numeric token still succeeds and gives 0; the 300 z's are consumed in full, so the
    // next call reaches 2.5.
    EXPECT_EQ(file->ScanFloat(&value), 0) << "a 300-byte token is cut to the scanner's own 256 bytes";
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(file->ScanFloat(&value), 0);
    EXPECT_EQ(value, 2.5f);
}

TEST_F(FileAccessTest, ScannersAndReadsNeedAnOpenFile) {
    auto file = newFile();
    char buffer[8];
    int i = 0;
    long l = 0;
    float f = 0;
    // Without an open file the scanners, Write and GetPos give -21, Gets and Read give -14, and
    // Close gives -20.
    EXPECT_EQ(file->ScanString(buffer, sizeof buffer), -21);
    EXPECT_EQ(file->ScanInt(&i), -21);
    EXPECT_EQ(file->ScanLong(&l), -21);
    EXPECT_EQ(file->ScanFloat(&f), -21);
    EXPECT_EQ(file->Gets(sizeof buffer, buffer), -14);
    EXPECT_EQ(file->Read(buffer, 1, 1), -14);
    EXPECT_EQ(file->Write("x", 1, 1), -21);
    EXPECT_EQ(file->GetPos(&l), -21);
    EXPECT_EQ(file->Close(), -20);
    // A never-opened object reports status 2; an open one reports 0, as the read and write test
    // shows.
    EXPECT_EQ(file->GetStatus(), 2);

    auto open = reading("abc");
    // A null output on an open file gives the same codes as having no file.
    EXPECT_EQ(open->ScanString(nullptr, 8), -21);
    EXPECT_EQ(open->ScanInt(nullptr), -21);
    EXPECT_EQ(open->Gets(8, nullptr), -14);
}

TEST_F(FileAccessTest, NumbersReadTheSameUnderADecimalCommaLocale) {
    // Build a locale whose decimal separator is ',' (only its numeric category matters) with the
    // system's localedef, from a charmap and a source of our own, and switch the process to it.
    const std::filesystem::path dir = root / "locale";
    std::filesystem::create_directories(dir / "out");
    {
        std::ofstream charmap(dir / "charmap");
        charmap << "<code_set_name> ANSI_X3.4-1968\n<comment_char> %\n<escape_char> /\n"
                   "<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n";
        char line[32];
        for (int c = 0; c < 128; ++c) {
            std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", c, c);
            charmap << line;
        }
        charmap << "END CHARMAP\n";
        std::ofstream(dir / "numeric") << "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \",\"\n"
                                          "thousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    }
    // The output of localedef is thrown away; whether the locale was built is checked by setlocale
    // below.
    const std::string command = "I18NPATH=/nonexistent localedef -c -i '" + (dir / "numeric").string() +
                                "' -f '" + (dir / "charmap").string() + "' '" +
                                (dir / "out" / "xx_COMMA").string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    ::setenv("LOCPATH", (dir / "out").c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "xx_COMMA"), nullptr);
    // Under the comma locale std::atof stops at the '.', so 1.5 reads as 1.0, which proves the
    // switch took effect.
    ASSERT_EQ(std::atof("1.5"), 1.0) << "the comma locale is in force";

    // The library's own atof always takes '.' as the decimal point: "1,5" stops at the comma and
    // gives 1, "0x10" is read as hexadecimal 16, and "abc" or "" give 0.
    struct {
        const char* text;
        float value;
    } const numbers[] = {{"1.5e-01", 0.15f}, {"  -2.5xyz", -2.5f}, {"+3", 3.0f},    {".5", 0.5f},
                         {"1,5", 1.0f},      {"1e3", 1000.0f},     {"0x10", 16.0f}, {"abc", 0.0f},
                         {"", 0.0f},         {"-0.000001", -1e-6f}};
    for (const auto& n : numbers) {
        EXPECT_FLOAT_EQ(pelmora_atof(n.text), n.value) << n.text;
    }
    // 1e60 is beyond the float range, so it comes out as infinity.
    EXPECT_TRUE(std::isinf(pelmora_atof("1e60")));

    // The file scanner parses numbers the same way under this locale.
    auto file = reading("VALUE 7.25e+00\n");
    char key[16];
    float value = 0;
    EXPECT_EQ(file->ScanString(key, sizeof key), 0);
    EXPECT_EQ(file->ScanFloat(&value), 0);
    EXPECT_EQ(value, 7.25f);

    // The C numeric locale and LOCPATH are restored so later tests run under the defaults.
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
}

TEST_F(FileAccessTest, ReadWriteAndErrorCodes) {
    auto file = newFile();
    EXPECT_EQ(file->Open("missing/none.bin", "rb"), -1);
    // A failed open does not change the status of a never-opened object.
    EXPECT_EQ(file->GetStatus(), 2) << "a failed open leaves the status as it was";
    EXPECT_EQ(file->Open("no-such-folder/x.bin", "wb"), -1) << "a missing folder is not made";

    // An empty parent makes the folder relative to the data directory.
    ASSERT_EQ(file->Mkdir("", "data"), 0);
    ASSERT_EQ(file->Open("data/x.bin", "wb"), 0);
    EXPECT_EQ(file->GetStatus(), 0);
    // Write takes item size and count (3 × 2 = 6 bytes, "abcdef") and returns 0, while Read
    // returns the number of whole items read.
    EXPECT_EQ(file->Write("abcdef", 3, 2), 0);
    // A zero-size write succeeds and writes nothing.
    EXPECT_EQ(file->Write("", 0, 5), 0);
    EXPECT_EQ(file->Read(nullptr, 1, 1), -14) << "open for writing, not reading";
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(file->Close(), -20);
    EXPECT_EQ(get("data/x.bin"), "abcdef");

    ASSERT_EQ(file->Open("data/x.bin", "rb"), 0);
    // A failed Open leaves the file that was already open in place.
    EXPECT_EQ(file->Open("data/none.bin", "rb"), -1);
    EXPECT_EQ(file->GetStatus(), 0) << "the file opened before is still open";
    char buffer[8] = {};
    // Two items of two bytes, so 2 is returned, and the position moves to 4.
    EXPECT_EQ(file->Read(buffer, 2, 2), 2);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    long position = 0;
    EXPECT_EQ(file->GetPos(&position), 0);
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(file->IsEof());
    // A four-byte item with only two bytes left fails as a whole, and only now does IsEof turn
    // true.
    EXPECT_EQ(file->Read(buffer, 4, 1), -27) << "only two bytes are left";
    EXPECT_TRUE(file->IsEof());
    EXPECT_EQ(file->SetPos(1), 0);
    EXPECT_EQ(file->Read(buffer, 1, 1), 1);
    EXPECT_EQ(buffer[0], 'b');
    // A file opened for reading refuses writes.
    EXPECT_EQ(file->Write("x", 1, 1), -21);
    EXPECT_EQ(file->Close(), 0);

    const std::string absolute = (dataDir / "data" / "x.bin").string();
    EXPECT_EQ(file->Open(absolute.c_str(), "r"), 0) << "an absolute path is taken as it stands";
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(file->Open("data", "rb"), -1) << "a folder is not a file to read";
}

TEST_F(FileAccessTest, OnlyRegularFilesAreOpenedForReadingAndNoneIsWaitedFor) {
    // A FIFO opened for reading would block until a writer appears; the helper checks that Open
    // returns without waiting.
    putFifo("autoload/Pipe.xqb");
    put("plain.txt", "plain");
    std::filesystem::create_symlink(dataDir / "plain.txt", dataDir / "link.txt");
    // Through a link the target's type decides: a device is refused, while a link to a regular
    // file is read.
    std::filesystem::create_symlink("/dev/zero", dataDir / "zero.txt");
    auto file = newFile();
    int fifo = 0;
    EXPECT_TRUE(
        returnsWithoutWaitingOn("autoload/Pipe.xqb", [&] { fifo = file->Open("autoload/Pipe.xqb", "rb"); }));
    EXPECT_EQ(fifo, -1);
    EXPECT_EQ(file->Open("zero.txt", "rb"), -1) << "a device is not read";
    EXPECT_EQ(file->GetStatus(), 2);
    ASSERT_EQ(file->Open("link.txt", "rb"), 0) << "a link to a regular file is read";
    char buffer[5] = {};
    EXPECT_EQ(file->Read(buffer, 5, 1), 1);
    EXPECT_EQ(std::string(buffer, 5), "plain");
    EXPECT_EQ(file->Close(), 0);
}

TEST_F(FileAccessTest, FolderOperations) {
    auto file = newFile();
    // Mkdir takes a parent and a relative path and creates any missing levels.
    EXPECT_EQ(file->Mkdir("save", "P0/B1"), 0) << "missing parents are made";
    EXPECT_EQ(file->Mkdir("save", "P0"), 0) << "an existing folder is success";
    put("save/P0/B1/NomBanque", "Bass");
    // Deleting something missing counts as success; a folder with content is refused, and only
    // Rmdir removes it with its content.
    EXPECT_EQ(file->Delete("save/P0/missing"), 0);
    EXPECT_EQ(file->Delete("save/P0"), -21) << "a folder with content";
    // Rename works inside the given folder: B1 becomes 5, and the file inside it moves along.
    EXPECT_EQ(file->Rename("save/P0", "B1", "5"), 0);
    EXPECT_EQ(entries("save/P0"), std::set<std::string>{"5"});
    EXPECT_EQ(get("save/P0/5/NomBanque"), "Bass");
    EXPECT_EQ(file->Rename("save/P0", "B1", "B2"), -21) << "nothing named B1 any more";
    EXPECT_EQ(file->Rmdir("save/P0"), 0);
    EXPECT_FALSE(exists("save/P0"));
    EXPECT_EQ(file->Copy("a", "b"), 0);
    EXPECT_EQ(file->CopyDir("a", "b"), 0);

    // Each scripted failure hits one call, and a failed Rmdir leaves the folder on disk.
    ops.failCall(ScriptedFileOperations::CreateDirectory, 1);
    EXPECT_EQ(file->Mkdir("save", "P9"), -21);
    ops.failCall(ScriptedFileOperations::DeleteRecursively, 1);
    EXPECT_EQ(file->Rmdir("save"), -21);
    EXPECT_TRUE(exists("save"));
}

TEST_F(FileAccessTest, Listings) {
    for (const char* name : {"a", "b", "c", ".hidden", "e"}) {
        put(std::string("list/") + name, "x");
    }
    std::filesystem::create_directories(dataDir / "list" / "P0");
    std::filesystem::create_directories(dataDir / "list" / "P1");

    auto file = newFile();
    // Hidden files are counted, and folders are counted apart from files.
    EXPECT_EQ(file->GetNbFiles("list"), 5);
    EXPECT_EQ(file->GetNbDir("list"), 2);
    EXPECT_EQ(file->GetNbFiles("missing"), 0);

    // Three name buffers followed by a guard that must stay untouched.
    std::vector<std::array<char, CCPFileIO::kListNameSize>> buffers(4);
    for (auto& b : buffers) {
        b.fill('#');
    }
    char* names[3] = {buffers[0].data(), buffers[1].data(), buffers[2].data()};
    // The return is the full count, 5, though only three buffers are filled; the order is not
    // fixed, so the names are compared as a set.
    EXPECT_EQ(file->GetFileList("list", 3, names), 5);
    std::set<std::string> listed;
    for (char* name : names) {
        listed.insert(name);
    }
    EXPECT_EQ(listed.size(), 3u);
    for (const std::string& name : listed) {
        EXPECT_TRUE(std::set<std::string>({"a", "b", "c", ".hidden", "e"}).count(name)) << name;
    }
    EXPECT_EQ(buffers[3][0], '#');

    EXPECT_EQ(file->GetDirList("list", 3, names), 2);
    EXPECT_EQ((std::set<std::string>{names[0], names[1]}), (std::set<std::string>{"P0", "P1"}));
    // GetAllList counts files and folders together, 5 + 2 = 7.
    EXPECT_EQ(file->GetAllList("list", 3, names), 7);
    EXPECT_EQ(file->GetFileList("missing", 3, names), 0);
    // A null name array gives -14.
    EXPECT_EQ(file->GetFileList("list", 3, nullptr), -14);

    // A 255-character name comes back whole, so each list buffer holds at least 256 bytes with the
    // terminator.
    const std::string longName(255, 'n');
    put("long/" + longName, "x");
    EXPECT_EQ(file->GetFileList("long", 1, names), 1);
    EXPECT_EQ(std::string(names[0]), longName);
}

// Writing replaces a file only once the new content is whole on disk.
TEST_F(FileAccessTest, WritingKeepsTheOldFileUntilTheNewOneIsComplete) {
    put("save/f.txt", "old content");
    auto file = newFile();

    ASSERT_EQ(file->Open("save/f.txt", "w"), 0);
    EXPECT_EQ(file->Write("new", 3, 1), 0);
    // Flush does not make the new bytes visible under the file's name.
    file->Flush();
    EXPECT_EQ(get("save/f.txt"), "old content") << "still the old file while writing";
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(get("save/f.txt"), "new");
    // No temporary file is left next to the target.
    EXPECT_EQ(entries("save"), std::set<std::string>{"f.txt"}) << "no sibling left behind";

    ASSERT_EQ(file->Open("save/f.txt", "w"), 0);
    EXPECT_EQ(file->Close(), 0);
    // Opening for writing and closing with no write truncates the file.
    EXPECT_EQ(get("save/f.txt"), "") << "a file opened for writing and closed is empty";

    put("save/f.txt", "old content");
    ASSERT_EQ(file->Open("save/f.txt", "wb"), 0);
    ASSERT_EQ(file->Write("x", 1, 1), 0);
    // Deleting the object has the same effect as Close.
    file.reset();
    EXPECT_EQ(get("save/f.txt"), "x") << "deleting the object completes the file";
}

TEST_F(FileAccessTest, AFailedWriteLeavesTheOldFileIntact) {
    struct Failure {
        const char* name;
        std::function<void(ScriptedFileOperations&)> inject;
        int openCode, writeCode, closeCode;
    };
    // Each row gives the expected Open, Write and Close codes. When the stream cannot be made,
    // nothing is open, so Write and Close fail as with no file. A write limit fails the write and
    // the close with -29. A failed replace surfaces only at Close.
    const std::vector<Failure> failures = {
        {"the stream cannot be made", [](auto& o) { o.failCall(ScriptedFileOperations::OutputStream, 1); },
         -1, -21, -20},
        {"the disk refuses the bytes", [](auto& o) { o.limitWrites(4); }, 0, -29, -29},
        {"the new file cannot take the old one's place",
         [](auto& o) { o.failCall(ScriptedFileOperations::Replace, 1); }, 0, 0, -21},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        // A fresh set of scripted operations for each row keeps an injected failure from carrying
        // into the next row.
        ScriptedFileOperations local;
        FileOperations::install(&local);
        put("save/f.txt", "old content");
        f.inject(local);
        auto file = newFile();
        EXPECT_EQ(file->Open("save/f.txt", "wb"), f.openCode);
        EXPECT_EQ(file->Write("new content, longer", 19, 1), f.writeCode);
        EXPECT_EQ(file->Close(), f.closeCode);
        EXPECT_EQ(file->GetStatus(), 2);
        // Whatever failed, the old content stays and is still the only entry in the folder.
        EXPECT_EQ(get("save/f.txt"), "old content");
        EXPECT_EQ(entries("save"), std::set<std::string>{"f.txt"});
        // The fixture's operations go back in before local goes out of scope at the end of the
        // row.
        FileOperations::install(&ops);
    }
}

// Dialog answers scripted for the tests; records what was asked.
class ScriptedDialogs : public PresetDialogs {
public:
    bool browseForFileToOpen(const juce::String& title, const juce::File& initial,
                             const juce::String& patterns, juce::File& chosen) override {
        // Each call is recorded as one line, so the tests can compare the exact title, patterns
        // and starting location.
        asked.push_back("open: " + title + " | " + patterns + " | " + initial.getFullPathName());
        chosen = choice;
        // An empty File as the choice stands for the user cancelling.
        return choice != juce::File();
    }
    bool browseForFileToSave(const juce::String& title, const juce::File& initial,
                             const juce::String& patterns, juce::File& chosen) override {
        asked.push_back("save: " + title + " | " + patterns + " | " + initial.getFileName());
        chosen = choice;
        return choice != juce::File();
    }
    bool showOkCancelBox(const juce::String& title, const juce::String& message, const juce::String& ok,
                         const juce::String& cancel) override {
        asked.push_back("box: " + title + " | " + message + " | " + ok + "/" + cancel);
        // replace is the answer to the overwrite question: true means Replace.
        return replace;
    }

    juce::File choice;
    bool replace = false;
    std::vector<juce::String> asked;
};

class FileDialogTest : public FileAccessTest {
protected:
    void SetUp() override {
        FileAccessTest::SetUp();
        presets_test::installDialogs(dialogs);
    }
    void TearDown() override {
        // Uninstalling before the base teardown keeps the installed pointer from outliving the
        // dialogs member.
        PresetDialogs::install(nullptr);
        FileAccessTest::TearDown();
    }
    ScriptedDialogs dialogs;
};

TEST_F(FileDialogTest, OpenDialog) {
    const juce::String home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
    auto file = newFile();
    // A cancelled open gives -21 and starts in the user's home folder, with the pattern built from
    // bankExtension.
    EXPECT_EQ(file->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), -21) << "cancelled";
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0], "open: Please select the file you want to import... | *.xqb | " + home);

    put("in/bank.xqb", "BANK");
    dialogs.choice = juce::File(juce::String((dataDir / "in" / "bank.xqb").string()));
    EXPECT_EQ(file->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), 0);
    char token[8];
    EXPECT_EQ(file->ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "BANK");
    EXPECT_EQ(file->Close(), 0);

    settings.bankExtension = ".abc2";
    dialogs.choice = juce::File();
    file->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr);
    // With extension ".abc2" the pattern is "*.abc2;*.abc", so the extension without its last
    // character is offered as well.
    EXPECT_TRUE(dialogs.asked.back().contains("| *.abc2;*.abc |")) << dialogs.asked.back();

    PresetDialogs::install(nullptr);
    dialogs.choice = juce::File(juce::String((dataDir / "in" / "bank.xqb").string()));
    // With no dialogs installed the open is treated as cancelled, though a choice is set.
    EXPECT_EQ(file->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), -21) << "no dialogs: cancel";
}

TEST_F(FileDialogTest, SaveDialog) {
    auto file = newFile();
    EXPECT_EQ(file->NewWithFileDialog("My Bank", nullptr, nullptr), -21) << "cancelled";
    // The suggested file name is the given name plus the bank extension.
    EXPECT_EQ(dialogs.asked.back(),
              "save: Please select the file you want to export... | *.xqb | My Bank.xqb");

    std::filesystem::create_directories(dataDir / "out");
    dialogs.choice = juce::File(juce::String((dataDir / "out" / "x.txt").string()));
    ASSERT_EQ(file->NewWithFileDialog("x", ".xqb", nullptr), 0);
    EXPECT_EQ(file->Write("NEW", 3, 1), 0);
    EXPECT_EQ(file->Close(), 0);
    // The chosen x.txt is saved as x.xqb, and no x.txt is created.
    EXPECT_EQ(get("out/x.xqb"), "NEW") << "the extension replaces the chosen one";
    EXPECT_FALSE(exists("out/x.txt"));
    EXPECT_EQ(dialogs.asked.size(), 2u) << "no box for a new file";

    dialogs.choice = juce::File(juce::String((dataDir / "out" / "x.xqb").string()));
    // The chosen file now exists, so a replace box is shown; declining gives -21, keeps the old
    // content and leaves nothing open.
    EXPECT_EQ(file->NewWithFileDialog("x", nullptr, nullptr), -21);
    EXPECT_EQ(dialogs.asked.back(),
              "box: x.xqb already exists. Do you want to replace it ? | A file or folder with "
              "the same name already exists. Replacing it will overwrite its contents. | "
              "Replace/Cancel");
    EXPECT_EQ(get("out/x.xqb"), "NEW") << "declined: the file stays";
    EXPECT_EQ(file->GetStatus(), 2);

    dialogs.replace = true;
    // After Replace, the file is opened and its content overwritten.
    ASSERT_EQ(file->NewWithFileDialog("x", nullptr, nullptr), 0);
    EXPECT_EQ(file->Write("AGAIN", 5, 1), 0);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(get("out/x.xqb"), "AGAIN");
}

} // namespace
