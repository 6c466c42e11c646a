#include "presets/IAutoloaderSupport.h"

#include "midimap/RegularFile.h"
#include "platform/vstgui/BundleResources.h"
#include "presets/BankExchange.h"
#include "presets/CBank.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryFolders.h"
#include "presets/PluginSpecific.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace lf = library_folders;

namespace {

constexpr const char* kLockFileName = "autoload.lock";
constexpr const char* kRecordFileName = "autoload.imported";
// A key's hexadecimal digits, and the longest bank name a record line holds (that of a chunk).
constexpr size_t kKeyDigits = 16;
constexpr size_t kMaxNameBytes = 511;
// The longest line of the record: a key, a space and a name in hexadecimal digits; and with its end.
constexpr size_t kMaxLineBytes = kKeyDigits + 1 + 2 * kMaxNameBytes;
constexpr size_t kMaxEntryBytes = kMaxLineBytes + 1;
// The last line of a record written whole: this word, a space, the number of entries in decimal.
constexpr std::string_view kCountWord = "entries";
constexpr size_t kMaxCountLineBytes = kCountWord.size() + 1 + 20 + 1;

// FNV-1a: bytes mixed into hash, which starts as kFnvBasis.
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
void mixInto(std::uint64_t& hash, const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 0x100000001b3ull;
    }
}

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

// Whether text is an even number of hexadecimal digits; the bytes they stand for in bytes.
bool fromHex(std::string_view text, std::string& bytes) {
    const auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = value(text[i]);
        const int low = value(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

std::string fileNameWithoutExtension(const juce::File& file) {
    return file.getFileNameWithoutExtension().toStdString();
}

// Whether the tree of this process lists a bank written under that name: by the name as it stands (a
// bank made in this run), or as the library reads it back from its name file ("My Bank" comes back as
// "My"). A tree that does not list a bank found on disk is behind the library, which another process
// changed: the import reads the folders again (BankExchange::ImportBankIntoTree).
bool treeLists(IAutoloaderSupport& support, const std::string& name) {
    return support.bankExists(name.c_str()) || support.bankExists(lf::StoredName(name).c_str());
}

// A digest of the file's bytes (FNV-1a), read only where it is a regular file; none when it is not.
std::optional<std::uint64_t> contentDigest(const juce::File& file) {
    const std::unique_ptr<juce::InputStream> in = RegularFile::openForReading(file);
    if (in == nullptr) {
        return std::nullopt;
    }
    std::uint64_t hash = kFnvBasis;
    char block[4096];
    for (int got; (got = in->read(block, static_cast<int>(sizeof block))) > 0;) {
        mixInto(hash, block, static_cast<size_t>(got));
    }
    return hash;
}

// Whether the two files hold the same bytes; each is read only where it is a regular file.
bool sameBytes(const juce::File& one, const juce::File& other) {
    const std::unique_ptr<juce::InputStream> a = RegularFile::openForReading(one);
    const std::unique_ptr<juce::InputStream> b = RegularFile::openForReading(other);
    if (a == nullptr || b == nullptr || a->getTotalLength() != b->getTotalLength()) {
        return false;
    }
    char x[4096], y[4096];
    for (;;) {
        const int got = a->read(x, static_cast<int>(sizeof x));
        if (got <= 0) {
            return b->read(y, 1) <= 0;
        }
        if (b->read(y, got) != got || std::memcmp(x, y, static_cast<size_t>(got)) != 0) {
            return false;
        }
    }
}

// The exchange files directly inside the folder at path, by name; none when it is not a full path to
// a folder.
juce::Array<juce::File> exchangeFiles(const std::string& path, const juce::String& extension) {
    const juce::String text = juce::String::fromUTF8(path.c_str());
    if (!juce::File::isAbsolutePath(text)) {
        return {};
    }
    const juce::File folder(text);
    if (!folder.isDirectory()) {
        return {};
    }
    juce::Array<juce::File> files = folder.findChildFiles(juce::File::findFiles, false, "*" + extension);
    files.sort();
    return files;
}

} // namespace

std::string IAutoloaderSupport::getBundleAutoLoadPath() {
    const std::string resources = kit::getResourcesFolder();
    return resources.empty() ? std::string() : resources + "/autoload/";
}

void IAutoloaderSupport::sortImportedBanks() {}

void IAutoloaderSupport::loadNewBanksIfNeeded() {
    const PluginSpecific* settings = getPluginSpecific();
    juce::String extension =
        settings != nullptr ? juce::String::fromUTF8(settings->bankExtension.c_str()) : "";
    if (!extension.startsWithChar('.')) {
        extension = "." + extension;
    }
    // The bundle's first: the factory bank takes its own name before a user's bank that the library
    // reads back alike ("Factory Extras") can take it.
    const std::string dataFolder = getAutoLoadPath();
    juce::Array<juce::File> files = exchangeFiles(getBundleAutoLoadPath(), extension);
    files.addArray(exchangeFiles(dataFolder, extension));
    if (files.isEmpty()) {
        return;
    }

    // The data directory holds the autoload folder, whether that exists or not, and the record and
    // the lock beside it.
    const juce::String dataPath = juce::String::fromUTF8(dataFolder.c_str());
    const bool located = juce::File::isAbsolutePath(dataPath);
    const juce::File dataDirectory = located ? juce::File(dataPath).getParentDirectory() : juce::File();
    const juce::File recordFile = located ? dataDirectory.getChildFile(kRecordFileName) : juce::File();
    AutoloadRecord record;
    if (located) {
        record.read(recordFile, static_cast<size_t>(files.size()));
    }
    // Nothing is opened while every file's bank is there.
    std::optional<std::vector<std::string>> written;
    const auto isNew = [this, &record, &written](const juce::File& file) {
        return !BankAutoLoader::holdsBankOf(*this, file, &record, [this, &written]() -> const auto& {
            if (!written) {
                written = BankExchange::WrittenBankNames(getPluginSpecific());
            }
            return *written;
        });
    };
    // A record that is not sound (damaged, or of the form written before records counted their
    // entries) is written again, sound, even where every file's bank is there.
    if (std::none_of(files.begin(), files.end(), isNew) && (!located || record.isSound())) {
        return;
    }

    std::unique_ptr<InterProcessLock> lock;
    if (located) {
        lock = std::make_unique<InterProcessLock>(dataDirectory.getChildFile(kLockFileName), true);
        // Another process may have imported and recorded while this one waited.
        record.read(recordFile, static_cast<size_t>(files.size()));
    }
    BankAutoLoader loader(this, &files, &record);
    loader.run();
    if (located) {
        std::vector<std::string> keys;
        for (const juce::File& file : files) {
            keys.push_back(AutoloadRecord::keyOf(file));
        }
        record.write(recordFile, keys, getPluginSpecific());
    }
}

BankAutoLoader::BankAutoLoader(IAutoloaderSupport* support, const juce::Array<juce::File>* files,
                               AutoloadRecord* record)
    : juce::Thread("autoload"), support(support), files(files), record(record) {}

BankAutoLoader::~BankAutoLoader() = default;

bool BankAutoLoader::holdsBankOf(IAutoloaderSupport& support, const juce::File& file,
                                 const AutoloadRecord* record,
                                 const std::function<const std::vector<std::string>&()>& writtenNames) {
    if (support.bankExists(fileNameWithoutExtension(file).c_str())) {
        return true;
    }
    const std::string* made = record != nullptr ? record->find(AutoloadRecord::keyOf(file)) : nullptr;
    if (made == nullptr) {
        return false;
    }
    const std::vector<std::string>& written = writtenNames();
    return std::find(written.begin(), written.end(), *made) != written.end() && treeLists(support, *made);
}

const std::vector<std::string>& BankAutoLoader::writtenNames() {
    if (!written) {
        written = BankExchange::WrittenBankNames(support->getPluginSpecific());
    }
    return *written;
}

void BankAutoLoader::learnImported(const std::string& made) {
    if (!written) {
        return;
    }
    // Read again, the names would cost as many files as the library has banks, at every import.
    PluginSpecific* settings = support->getPluginSpecific();
    const int next = static_cast<int>(written->size());
    std::string name;
    if (BankExchange::WrittenBankName(settings, next, name) && name == made &&
        !BankExchange::WrittenBankName(settings, next + 1, name)) {
        written->push_back(made);
    } else {
        written.reset();
    }
}

bool BankAutoLoader::findHeldBank(const std::string& path, const std::string& bankName, std::string& held) {
    const std::vector<std::string>& names = writtenNames();
    // A bank that this run made holds the file that made it, never another file's earlier import: it
    // holds another file only when that is a copy of its own (two files of one bank).
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    std::optional<std::optional<std::uint64_t>> digest;
    const auto mayHold = [this, &file, &digest](const std::string& name) {
        const auto made = madeByThisRun.find(name);
        if (made == madeByThisRun.end()) {
            return true;
        }
        if (!digest) {
            digest = contentDigest(file);
        }
        return *digest && *digest == made->second.digest && sameBytes(made->second.file, file);
    };
    // A bank the import made under the name in the file, as the library keeps it.
    const std::string kept = BankExchange::KeptName(bankName);
    for (const std::string& name : names) {
        if ((name == bankName || name == kept) && mayHold(name)) {
            held = name;
            return true;
        }
    }
    // One it had to number: the banks so named that hold the file's sub-banks and presets. A numbered
    // name is the base and a number, or, where the base is as long as a name can be, a shorter part of
    // the base and a number.
    const std::string base = BankExchange::NumberedBase(bankName);
    const bool shortened = base.size() >= BankExchange::kMaxKeptName;
    const auto numbered = [&base, shortened, &mayHold](const std::string& name) {
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        // Every way of reading name as a part followed by a number.
        for (size_t split = name.size(); split > 0 && isDigit(name[split - 1]);) {
            const std::string_view part(name.data(), --split);
            if (part == base ||
                (shortened && !part.empty() && part.size() < base.size() && base.starts_with(part))) {
                return mayHold(name);
            }
        }
        return false;
    };
    if (std::none_of(names.begin(), names.end(), numbered)) {
        return false;
    }
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(support->getPluginSpecific()));
    if (io->OpenAbsolute(path.c_str(), "rb") != 0) {
        return false;
    }
    CBank bank(support->getPluginSpecific());
    BankExchange exchange(bank);
    const bool read = exchange.ReadBank(io.get()) == 0;
    io->Close();
    for (size_t b = 0; read && b < names.size(); ++b) {
        if (numbered(names[b]) && exchange.HoldsNamesOf(static_cast<int>(b))) {
            held = names[b];
            return true;
        }
    }
    return false;
}

void BankAutoLoader::run() {
    // A record that can be trusted tells every file an earlier start imported: a file it does not
    // list is new, whatever the name of its bank. Without one, the library is searched for the bank a
    // file made.
    const bool trusted = record != nullptr && record->isSound();
    const auto names = [this]() -> const std::vector<std::string>& { return writtenNames(); };
    bool importedAny = false;
    for (const juce::File& file : *files) {
        const std::string path = file.getFullPathName().toStdString();
        // An import that fails may have found the library changed by another process and read it
        // again: the file is then looked at once more against the banks read.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A bank imported by an earlier file of this run counts too.
            if (holdsBankOf(*support, file, record, names)) {
                break;
            }
            std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(support->getPluginSpecific()));
            if (io->OpenAbsolute(path.c_str(), "rb") != 0) {
                break;
            }
            std::string bankName;
            const bool named = BankExchange::ReadBankName(io.get(), bankName) == 0;
            io->Close();
            std::string held;
            if (named && !trusted && findHeldBank(path, bankName, held) && treeLists(*support, held)) {
                remember(file, held);
                break;
            }
            if (io->OpenAbsolute(path.c_str(), "rb") != 0) {
                break;
            }
            std::string madeName;
            const bool imported = support->importBankFromFile(io.get(), madeName);
            io->Close();
            if (imported) {
                learnImported(madeName);
                remember(file, madeName);
                if (!madeName.empty()) {
                    madeByThisRun[madeName] = {file, contentDigest(file)};
                }
                importedAny = true;
            } else {
                written.reset();
            }
            // A file that is no bank file fails the same way again: it is not tried twice.
            if (imported || !named) {
                break;
            }
        }
    }
    if (importedAny) {
        support->sortImportedBanks();
    }
}

void BankAutoLoader::remember(const juce::File& file, const std::string& bankName) {
    if (record != nullptr) {
        record->set(AutoloadRecord::keyOf(file), bankName);
    }
}

std::string AutoloadRecord::keyOf(const juce::File& file) {
    // FNV-1a over the path's bytes, the size and the time of the last change.
    std::uint64_t hash = kFnvBasis;
    const juce::String path = file.getFullPathName();
    mixInto(hash, path.toRawUTF8(), path.getNumBytesAsUTF8() + 1);
    const juce::int64 size = file.getSize();
    const juce::int64 modified = file.getLastModificationTime().toMilliseconds();
    mixInto(hash, &size, sizeof size);
    mixInto(hash, &modified, sizeof modified);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

void AutoloadRecord::read(const juce::File& recordFile, size_t entries) {
    banks.clear();
    sound = false;
    // A record that is not sound is written again, sound, whatever this start finds.
    changed = true;
    const std::unique_ptr<juce::InputStream> in = RegularFile::openForReading(recordFile);
    if (in == nullptr) {
        return;
    }
    // Every line must hold an entry, and end, and the last must count them: a record is written whole
    // (CCPFileIO), so anything else is damage, such as a record emptied or cut after a line, or one
    // written before records were counted. A line longer than an entry is passed over without being
    // kept.
    bool wellFormed = true;
    bool counted = false;
    size_t lines = 0;
    std::string line;
    bool overlong = false;
    char last = '\n';
    char block[4096];
    size_t left = entries * kMaxEntryBytes + kMaxCountLineBytes;
    while (left > 0) {
        const int got = in->read(block, static_cast<int>(std::min(sizeof block, left)));
        if (got <= 0) {
            break;
        }
        left -= static_cast<size_t>(got);
        for (int i = 0; i < got; ++i) {
            last = block[i];
            if (last == '\n') {
                // Nothing follows the count.
                wellFormed = wellFormed && !counted && !overlong;
                if (!overlong && take(line)) {
                    ++lines;
                } else {
                    counted = countsEntries(line, lines);
                    wellFormed = wellFormed && counted;
                }
                line.clear();
                overlong = false;
            } else if (overlong || line.size() == kMaxLineBytes) {
                line.clear();
                overlong = true;
            } else {
                line.push_back(last);
            }
        }
    }
    // Read whole: not cut by the bound where the file went on.
    const bool whole = left > 0 || in->isExhausted();
    sound = wellFormed && counted && whole && last == '\n';
    changed = !sound;
}

bool AutoloadRecord::countsEntries(std::string_view line, size_t entries) {
    return line == std::string(kCountWord) + " " + std::to_string(entries);
}

bool AutoloadRecord::take(std::string_view line) {
    const size_t space = line.find(' ');
    std::string key, name;
    if (space != kKeyDigits || !fromHex(line.substr(0, space), key) ||
        !fromHex(line.substr(space + 1), name) || name.size() > kMaxNameBytes) {
        return false;
    }
    banks[std::string(line.substr(0, space))] = name;
    return true;
}

bool AutoloadRecord::write(const juce::File& recordFile, const std::vector<std::string>& keys,
                           PluginSpecific* settings) {
    std::map<std::string, std::string> kept;
    for (const std::string& key : keys) {
        if (const std::string* name = find(key)) {
            kept[key] = *name;
        }
    }
    if (!changed && kept.size() == banks.size()) {
        return true;
    }
    std::string text;
    for (const auto& [key, name] : kept) {
        text.append(key).append(" ").append(toHex(name)).append("\n");
    }
    text.append(kCountWord).append(" ").append(std::to_string(kept.size())).append("\n");
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(settings));
    bool writtenWhole = io->OpenAbsolute(recordFile.getFullPathName().toRawUTF8(), "w") == 0;
    if (writtenWhole) {
        const int written = io->Write(text.data(), 1, static_cast<int>(text.size()));
        writtenWhole = io->Close() == 0 && written == 0;
    }
    if (!writtenWhole) {
        // The record left in place would not list what this start imported, and the next start would
        // take those files for new: without it, the next start searches the library for their banks.
        if (recordFile.existsAsFile() || recordFile.isSymbolicLink()) {
            io->Delete(recordFile.getFullPathName().toRawUTF8());
        }
        return false;
    }
    banks = std::move(kept);
    changed = false;
    sound = true;
    return true;
}

const std::string* AutoloadRecord::find(const std::string& key) const {
    const auto found = banks.find(key);
    return found != banks.end() ? &found->second : nullptr;
}

void AutoloadRecord::set(const std::string& key, const std::string& bankName) {
    std::string& name = banks[key];
    changed = changed || name != bankName || name.empty();
    name = bankName;
}

InterProcessLock::InterProcessLock(const juce::File& file, bool wait) {
    descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return;
    }
    int result;
    do {
        result = ::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    locked = result == 0;
}

InterProcessLock::~InterProcessLock() {
    if (descriptor >= 0) {
        ::close(descriptor); // releases the lock
    }
}
