/*
 * Implements the library's file layer on JUCE, with every relative path resolved against the
 * plugin's data directory. A write goes to a temporary sibling of the target and replaces the
 * target only when Close or the destructor finds every byte written; a read goes through a
 * buffered stream over a regular file. The scanners walk the input byte by byte, treating the zero
 * byte that JUCE's readByte answers at the end of the stream as the end of the data. status,
 * input, output, writeTarget and writeFailed are shared: an open closes whatever was open before,
 * and at most one of input and output is active at a time.
 */
#include "presets/CJuceFileIO.h"

#include "midimap/RegularFile.h"
#include "midimap/TemporarySibling.h"
#include "presets/FileOperations.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetDialogs.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {
// Bytes 33 to 122 form a token; space, control bytes, bytes from '{' upward and the zero that
// marks the end separate tokens.
bool isTokenByte(unsigned char c) {
    return c >= 33 && c <= 122;
}

// Space and bytes 9 to 13; the line scanner never sees '\n' or '\r' here, because nextLineByte
// turns them into the end of the line.
bool isLineSpace(unsigned char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

const char* const kOpenTitle = "Please select the file you want to import...";
const char* const kSaveTitle = "Please select the file you want to export...";
const char* const kReplaceQuestion = " already exists. Do you want to replace it ?";
const char* const kReplaceMessage =
    "A file or folder with the same name already exists. Replacing it will overwrite its contents.";

// The chooser pattern of an extension: ".abc" becomes "*.abc", and an extension ending with '2' also
// admits its earlier form ("*.abc2;*.abc").
juce::String patternOf(const std::string& extension) {
    // Example: ".abc2" becomes "*.abc2;*.abc"; an empty extension gives an empty pattern.
    juce::String pattern = juce::String::fromUTF8(extension.c_str());
    if (pattern.isEmpty()) {
        return pattern;
    }
    if (pattern.startsWithChar('.')) {
        pattern = "*" + pattern;
    }
    if (pattern.endsWithChar('2')) {
        pattern += ";" + pattern.dropLastCharacters(1);
    }
    return pattern;
}
} // namespace

CCPFileIO* CCPFileIO::GetFileIO(PluginSpecific* settings) {
    return new CJuceFileIO(settings);
}

CJuceFileIO::CJuceFileIO(PluginSpecific* settings) : CCPFileIO(settings) {}

// An unclosed write is finished here too, so the target is replaced when complete and the
// temporary file is deleted otherwise.
CJuceFileIO::~CJuceFileIO() {
    if (output != nullptr) {
        finishWriting();
    }
}

int CJuceFileIO::GetAbsolutePath(juce::File& directory) {
    // Without settings the directory is located with an empty product id.
    directory = PluginDataDirectory::locate(settings != nullptr ? settings->productId.c_str() : "");
    return kOk;
}

juce::File CJuceFileIO::resolve(const char* path) {
    juce::File directory;
    GetAbsolutePath(directory);
    // JUCE's getChildFile takes an absolute path as it stands, which is why Open also accepts
    // absolute paths.
    return directory.getChildFile(juce::String::fromUTF8(path));
}

void CJuceFileIO::GetSavePath(std::string& path) {
    juce::File directory;
    GetAbsolutePath(directory);
    path = directory.getFullPathName().toStdString();
}

// --- Opening and closing ---

int CJuceFileIO::Open(const char* path, const char* mode) {
    if (path == nullptr) {
        return kErrOpen;
    }
    // The relative path is turned into a full one and passed to OpenAbsolute, which then does all
    // the checks.
    return OpenAbsolute(resolve(path).getFullPathName().toRawUTF8(), mode);
}

int CJuceFileIO::OpenAbsolute(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr || path[0] == '\0') {
        return kErrOpen;
    }
    const juce::File file(juce::String::fromUTF8(path));
    if (std::strchr(mode, 'w') != nullptr) {
        // A folder can never be the target of the temporary file's replacement, so it is refused
        // before anything is created.
        if (file.isDirectory()) {
            return kErrOpen;
        }
        FileOperations& ops = FileOperations::current();
        const juce::File sibling = TemporarySibling::create(file);
        std::unique_ptr<juce::FileOutputStream> stream = ops.createOutputStream(sibling, kWriteBufferSize);
        // The new stream is opened before the present file is closed, so a failed open leaves
        // whatever was open untouched.
        if (stream == nullptr || !stream->openedOk()) {
            stream.reset();
            ops.deleteFile(sibling);
            return kErrOpen;
        }
        // Closing commits a previous write; its result is not passed on.
        if (status == kStatusOpen) {
            Close();
        }
        output = std::move(stream);
        writeTarget = file;
        writeFailed = false;
    } else {
        // Only a regular file, opened without waiting: a FIFO must not hold the caller.
        std::unique_ptr<juce::InputStream> fileStream = RegularFile::openForReading(file);
        if (fileStream == nullptr) {
            return kErrOpen;
        }
        if (status == kStatusOpen) {
            Close();
        }
        // The buffered stream takes ownership of the file stream and deletes it when it is reset.
        input = std::make_unique<juce::BufferedInputStream>(fileStream.release(), kReadBufferSize, true);
    }
    status = kStatusOpen;
    return kOk;
}

int CJuceFileIO::finishWriting() {
    FileOperations& ops = FileOperations::current();
    const juce::File sibling = output->getFile();
    output->flush();
    // Complete means no earlier write failed, the stream reports no error, and the size on disk
    // equals the bytes written, so a short write on a full disk is caught.
    bool complete = !writeFailed && output->getStatus().wasOk() && sibling.getSize() == output->getPosition();
    // The stream is destroyed before the replacement, so the temporary file is closed when it is
    // moved.
    output.reset();
    int result = complete ? kOk : kErrWrite;
    if (complete && !ops.replaceFile(sibling, writeTarget)) {
        result = kErrRefused;
    }
    if (result != kOk) {
        // On any failure the temporary file is removed and the target stays as it was.
        ops.deleteFile(sibling);
    }
    writeTarget = juce::File();
    writeFailed = false;
    return result;
}

int CJuceFileIO::Close() {
    int result = kOk;
    if (output != nullptr) {
        result = finishWriting();
    } else if (input != nullptr) {
        input.reset();
    } else {
        // Nothing open: the status stays as it was.
        return kErrNotOpen;
    }
    status = kStatusClosed;
    return result;
}

int CJuceFileIO::GetStatus() {
    return status;
}

int CJuceFileIO::OpenWithFileDialog(void*, char*, char*, char*) {
    const std::shared_ptr<PresetDialogs> dialogs = PresetDialogs::current();
    juce::File chosen;
    if (dialogs == nullptr || !dialogs->browseForFileToOpen(
                                  kOpenTitle, juce::File::getSpecialLocation(juce::File::userHomeDirectory),
                                  patternOf(settings->bankExtension), chosen)) {
        return kErrRefused;
    }
    return OpenAbsolute(chosen.getFullPathName().toRawUTF8(), "r");
}

int CJuceFileIO::NewWithFileDialog(const char* name, const char* extension, char*) {
    const std::shared_ptr<PresetDialogs> dialogs = PresetDialogs::current();
    if (dialogs == nullptr) {
        return kErrRefused;
    }
    const juce::String ext =
        juce::String::fromUTF8(extension != nullptr ? extension : settings->bankExtension.c_str());
    juce::File initial = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (name != nullptr && name[0] != '\0') {
        // The proposed name is made legal for a file name first, then given the extension.
        initial = initial.getChildFile(juce::File::createLegalFileName(juce::String::fromUTF8(name)))
                      .withFileExtension(ext);
    }
    juce::File chosen;
    if (!dialogs->browseForFileToSave(kSaveTitle, initial, patternOf(settings->bankExtension), chosen)) {
        return kErrRefused;
    }
    // The extension is forced onto the chosen file, so the file asked about below is the one that
    // will be written.
    chosen = chosen.withFileExtension(ext);
    if (chosen.exists() && !dialogs->showOkCancelBox(chosen.getFileName() + kReplaceQuestion, kReplaceMessage,
                                                     "Replace", "Cancel")) {
        return kErrRefused;
    }
    // "wb" holds 'w', so OpenAbsolute writes through a temporary sibling and a refusal now leaves
    // the old file whole.
    return OpenAbsolute(chosen.getFullPathName().toRawUTF8(), "wb");
}

// --- Bytes ---

int CJuceFileIO::Write(const void* buffer, int size, int count) {
    if (output == nullptr) {
        return kErrRefused;
    }
    // Computed in 64 bits so that a large size times count cannot overflow int.
    const long long bytes = static_cast<long long>(size) * count;
    // Zero bytes succeed without touching the stream.
    if (bytes == 0) {
        return kOk;
    }
    if (bytes < 0 || buffer == nullptr || !output->write(buffer, static_cast<size_t>(bytes))) {
        // Marking the failure makes the coming close discard the file instead of replacing the
        // target.
        writeFailed = true;
        return kErrWrite;
    }
    return kOk;
}

void CJuceFileIO::Flush() {
    if (output != nullptr) {
        output->flush();
    }
}

int CJuceFileIO::Read(void* buffer, int size, int count) {
    if (input == nullptr) {
        return kErrNotReading;
    }
    const long long bytes = static_cast<long long>(size) * count;
    if (bytes == 0) {
        // Zero bytes answer count, which CChunk relies on for empty payloads.
        return count;
    }
    // InputStream::read takes an int count, so anything larger is refused as a short read.
    if (bytes < 0 || bytes > INT_MAX) {
        return kErrEnd;
    }
    if (buffer == nullptr) {
        return kErrNotReading;
    }
    // A short read answers -27, and the bytes it did consume are not given back.
    return input->read(buffer, static_cast<int>(bytes)) == bytes ? count : kErrEnd;
}

bool CJuceFileIO::IsEof() {
    return input == nullptr || input->isExhausted();
}

int CJuceFileIO::GetPos(long* position) {
    if (input == nullptr || position == nullptr) {
        return kErrRefused;
    }
    const juce::int64 pos = input->getPosition();
    if (pos < 0) {
        return kErrRefused;
    }
    *position = static_cast<long>(pos);
    return kOk;
}

int CJuceFileIO::SetPos(long position) {
    if (input == nullptr || !input->setPosition(position)) {
        return kErrRefused;
    }
    return kOk;
}

// --- Scanning ---

int CJuceFileIO::parseForString(char* buffer, int size) {
    int stored = 0;
    unsigned char c = 0;
    do {
        // JUCE's readByte answers 0 at the end of the stream, so a zero byte in the data also ends
        // the scan.
        c = static_cast<unsigned char>(input->readByte());
    } while (c != 0 && !isTokenByte(c));
    // Stays -27 when the data ended before any token byte.
    int result = kErrEnd;
    if (c != 0) {
        for (;;) {
            // Bytes past size - 1 are read but not kept: with size 4, "ABCDEF " stores "ABC",
            // answers 0, and consumes the space.
            if (stored < size - 1) {
                buffer[stored++] = static_cast<char>(c);
            }
            c = static_cast<unsigned char>(input->readByte());
            if (!isTokenByte(c)) {
                // The byte that ended the token is consumed; a token cut off by the end of the
                // data answers -27.
                result = c == 0 ? kErrEnd : kOk;
                break;
            }
        }
    }
    // Guards the terminating zero for a size of 0 or less.
    if (size > 0) {
        buffer[stored] = '\0';
    }
    return result;
}

int CJuceFileIO::ScanString(char* buffer, int size) {
    if (status != kStatusOpen || buffer == nullptr || size <= 0 || input == nullptr) {
        return kErrRefused;
    }
    parseForString(buffer, size);
    // The parse result is not used: a token that runs into the end of the data still answers 0,
    // and -27 comes only with nothing stored at the end of the input.
    return buffer[0] == '\0' && input->isExhausted() ? kErrEnd : kOk;
}

int CJuceFileIO::ScanFloat(float* value) {
    if (status != kStatusOpen || value == nullptr || input == nullptr) {
        return kErrRefused;
    }
    char token[kFloatTokenSize];
    // Unlike ScanString, a token that runs into the end of the data is refused here and value is
    // left unchanged.
    if (parseForString(token, kFloatTokenSize) != kOk) {
        return kErrEnd;
    }
    *value = pelmora_atof(token);
    return kOk;
}

int CJuceFileIO::nextLineByte() {
    const unsigned char c = static_cast<unsigned char>(input->readByte());
    // A zero byte, including the end of the stream, also ends the line.
    if (c == 0 || c == '\n') {
        return -1;
    }
    if (c == '\r') {
        const juce::int64 afterReturn = input->getPosition();
        if (input->readByte() != '\n') {
            // A lone '\r' ends the line too; rewinding keeps the following byte for the next read.
            input->setPosition(afterReturn);
        }
        return -1;
    }
    return c;
}

int CJuceFileIO::skipRestOfLine() {
    bool empty = true;
    while (nextLineByte() >= 0) {
        empty = false;
    }
    // -27 only when the line was already at its end.
    return empty ? kErrEnd : kOk;
}

int CJuceFileIO::scanLineInteger(long* value) {
    // The integer at the start of the rest of the line: white space skipped, an optional '-', decimal
    // digits up to the first other byte, 0 without digits; it wraps like a 32-bit int.
    int c = nextLineByte();
    // An empty rest of line answers -27 and stores nothing.
    if (c < 0) {
        return kErrEnd;
    }
    while (isLineSpace(static_cast<unsigned char>(c))) {
        c = nextLineByte();
    }
    // Only '-' is taken as a sign: "+5" has no digit after it and gives 0.
    const bool negative = c == '-';
    if (negative) {
        c = nextLineByte();
    }
    unsigned int magnitude = 0;
    for (; c >= '0' && c <= '9'; c = nextLineByte()) {
        // The unsigned sum wraps modulo 2^32: "4294967297" gives 1.
        magnitude = magnitude * 10u + static_cast<unsigned int>(c - '0');
    }
    // The rest of the line is consumed whether or not digits were found.
    while (c >= 0) {
        c = nextLineByte();
    }
    *value = static_cast<int>(negative ? 0u - magnitude : magnitude);
    return kOk;
}

int CJuceFileIO::ScanInt(int* value) {
    if (status != kStatusOpen || value == nullptr || input == nullptr) {
        return kErrRefused;
    }
    long wide = 0;
    const int result = scanLineInteger(&wide);
    if (result == kOk) {
        *value = static_cast<int>(wide);
    }
    return result;
}

int CJuceFileIO::ScanLong(long* value) {
    if (status != kStatusOpen || value == nullptr || input == nullptr) {
        return kErrRefused;
    }
    // The value comes from the same 32-bit scan, so ScanLong never yields more than the int range
    // widened.
    return scanLineInteger(value);
}

int CJuceFileIO::Gets(int, char* buffer) {
    if (input == nullptr || buffer == nullptr) {
        return kErrNotReading;
    }
    // The skip's result is ignored: an empty line also answers 0.
    skipRestOfLine();
    return kOk;
}

// --- Folders ---

int CJuceFileIO::Delete(const char* path) {
    if (path == nullptr) {
        return kErrOpen;
    }
    return FileOperations::current().deleteFile(resolve(path)) ? kOk : kErrRefused;
}

int CJuceFileIO::Mkdir(const char* path, const char* name) {
    if (path == nullptr || name == nullptr) {
        return kErrOpen;
    }
    const juce::File folder = resolve(path).getChildFile(juce::String::fromUTF8(name));
    return FileOperations::current().createDirectory(folder) ? kOk : kErrRefused;
}

int CJuceFileIO::Rmdir(const char* path) {
    if (path == nullptr) {
        return kErrOpen;
    }
    return FileOperations::current().deleteRecursively(resolve(path)) ? kOk : kErrRefused;
}

int CJuceFileIO::Rename(const char* path, const char* oldName, const char* newName) {
    if (path == nullptr || oldName == nullptr || newName == nullptr) {
        return kErrOpen;
    }
    const juce::File folder = resolve(path);
    const juce::File from = folder.getChildFile(juce::String::fromUTF8(oldName));
    const juce::File to = folder.getChildFile(juce::String::fromUTF8(newName));
    // Both names are children of the same resolved folder, so only the name changes.
    return FileOperations::current().moveFile(from, to) ? kOk : kErrRefused;
}

int CJuceFileIO::Copy(const char*, const char*) {
    return kOk;
}

int CJuceFileIO::CopyDir(const char*, const char*) {
    return kOk;
}

int CJuceFileIO::countEntries(const char* path, int whatToLookFor) {
    if (path == nullptr) {
        return 0;
    }
    // A non-recursive count of the resolved folder's direct children.
    return resolve(path).getNumberOfChildFiles(whatToLookFor);
}

int CJuceFileIO::listEntries(const char* path, int max, char** names, int whatToLookFor) {
    if (names == nullptr) {
        return kErrNotReading;
    }
    if (path == nullptr) {
        return 0;
    }
    int found = 0;
    for (const juce::DirectoryEntry& entry :
         juce::RangedDirectoryIterator(resolve(path), false, "*", whatToLookFor)) {
        // A null slot is passed over but still counted, and a max of 0 or less copies nothing.
        if (found < max && names[found] != nullptr) {
            const juce::String name = entry.getFile().getFileName();
            // strncpy leaves no zero after a name of 255 or more bytes, so the last byte is set by
            // hand.
            std::strncpy(names[found], name.toRawUTF8(), kListNameSize - 1);
            names[found][kListNameSize - 1] = '\0';
        }
        ++found;
    }
    // found counts every entry, so an answer above max tells the caller the array was too small.
    return found;
}

int CJuceFileIO::GetNbFiles(const char* path) {
    return countEntries(path, juce::File::findFiles);
}

int CJuceFileIO::GetNbDir(const char* path) {
    return countEntries(path, juce::File::findDirectories);
}

int CJuceFileIO::GetFileList(const char* path, int max, char** names) {
    return listEntries(path, max, names, juce::File::findFiles);
}

int CJuceFileIO::GetDirList(const char* path, int max, char** names) {
    return listEntries(path, max, names, juce::File::findDirectories);
}

int CJuceFileIO::GetAllList(const char* path, int max, char** names) {
    return listEntries(path, max, names, juce::File::findFilesAndDirectories);
}

// --- Numbers ---

float pelmora_atof(const char* text) {
    if (text == nullptr) {
        return 0.0f;
    }
    // A "C" locale object of our own: strtod_l reads the number as atof does in the "C" locale,
    // without touching the process's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(text, nullptr, cLocale);
    // Converting a double beyond the float range is undefined behaviour, so such values map to an
    // infinity of the same sign: 1e39 gives INFINITY, while infinities and NaN pass through the
    // cast.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        return value > 0 ? INFINITY : -INFINITY;
    }
    return static_cast<float>(value);
}
