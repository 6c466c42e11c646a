// The tree cache "xqbt.dat": the names of the whole library in one file of chunk records, written by
// scanning the library folders (the same scan builds the tree from the folders) and read back into the
// tree. The file is untrusted input: every record is read through CChunk, which refuses a length above
// its 512-byte payload, and every text is cut to textBuffer.

#include "presets/CChunk.h"
#include "presets/LibraryFolders.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lf = library_folders;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// The record ids this file adds to those CChunk defines; the kTypeId record holds kFactory or
// kUser, and only an exact kFactory read back makes a bank not writable.
constexpr const char* kBankCountId = "NBBK";
constexpr const char* kTypeId = "TYPE";
constexpr const char* kFactory = "FACTORY";
constexpr const char* kUser = "USER";
} // namespace

// --- Records ---

std::array<char, CChunk::kIdSize> PresetTree::BrandRecordId() const {
    // The opening record's id is the first kIdSize bytes of brandId; when brandId is shorter, the
    // value-initialised array leaves the remaining bytes zero.
    std::array<char, CChunk::kIdSize> id{};
    std::memcpy(id.data(), settings->brandId.data(), std::min(id.size(), settings->brandId.size()));
    return id;
}

// The length is cut to kMaxPayload before the cast to unsigned short, so a longer text is written
// truncated instead of with a wrapped length; the result is the code of chunk->Write.
int PresetTree::WriteRecord(const char* id, const char* data, size_t length) {
    chunk->SetID(id);
    chunk->SetDatas(data, static_cast<unsigned short>(std::min<size_t>(length, CChunk::kMaxPayload)));
    return chunk->Write();
}

// Writes whatever the last ReadNameFile or snprintf left in textBuffer, without its terminating
// zero.
int PresetTree::WriteTextRecord(const char* id) {
    return WriteRecord(id, textBuffer, std::strlen(textBuffer));
}

// "%.2d" gives at least two digits: 7 is written as "07" and 123 as "123"; reading it back goes
// through GetIntValue.
int PresetTree::WriteCountRecord(const char* id, int count) {
    std::snprintf(textBuffer, kTextBufferSize, "%.2d", count);
    return WriteTextRecord(id);
}

// A failing Read's code is passed up unchanged, and textBuffer then keeps its previous text.
int PresetTree::ReadTextRecord(const char* id) {
    if (const int code = chunk->Read(id); code != 0) {
        return code;
    }
    chunk->GetStringValue(textBuffer, kTextBufferSize); // a 512-byte payload is cut to 511
    return 0;
}

// count is zeroed first, so a failed read leaves it 0; any value below 1 gives kErrCount, so a
// level written with a count of 0 is refused when read back.
int PresetTree::ReadCountRecord(const char* id, int& count) {
    count = 0;
    if (const int code = chunk->Read(id); code != 0) {
        return code;
    }
    chunk->GetIntValue(&count);
    return count < 1 ? CCPFileIO::kErrCount : 0;
}

// --- Writing (and building from the folders) ---

int PresetTree::BuildTreeFile(bool build) {
    Guard lock(guard);
    // GetFileIO hands back a new object that this unique_ptr owns and deletes on return.
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    const char* cache = settings->treeCacheFile.c_str();
    const bool opened = file->Open(cache, "wb") == 0;
    // The build runs even when opening failed; the code returned is the build's, never the
    // close's.
    const int code = BuildTreeFile(file.get(), build);
    // The new content replaces the old file only once it is complete on disk. When it cannot be
    // written, no cache is better than the old one, which no longer matches the folders.
    if (!opened || file->Close() != 0) {
        file->Delete(cache);
    }
    return code;
}

int PresetTree::BuildTreeFile(CCPFileIO* file, bool build) {
    Guard lock(guard);
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    chunk->SetFile(file); // bound even when nothing is open: the writes then fail unnoticed
    // The opening record is the brand id carrying all of treeVersion; the bank count follows, then
    // each bank in folder order.
    WriteRecord(BrandRecordId().data(), treeVersion, sizeof treeVersion);
    const int count = CBank::GetNbBank(settings);
    WriteCountRecord(kBankCountId, count);
    // The first bank that fails stops the build and its code is returned; banks already written
    // stay in the file.
    for (int b = 0; b < count; ++b) {
        if (const int code = BuildBankCacheFile(b, build); code != 0) {
            return code;
        }
    }
    return 0;
}

int PresetTree::BuildBankCacheFile(int b, bool build) {
    Guard lock(guard);
    // build true also makes CBank objects and adds them to the tree; false only writes the cache.
    auto bank = build ? std::make_unique<CBank>(settings) : nullptr;
    const std::string path = getBankPath(b);
    std::string type;
    // The name file leaves the bank's name in textBuffer, which the next records and SetName use,
    // and its type in type.
    if (const int code = ReadNameFile(lf::Join(settings, path, CCPFileIO::PRESET_NAME), &type); code != 0) {
        return code;
    }
    WriteTextRecord(CChunk::kBankId);
    // Any type other than exactly "FACTORY" is written as USER and leaves the bank writable.
    const bool factory = type == kFactory;
    const char* typeText = factory ? kFactory : kUser;
    WriteRecord(kTypeId, typeText, std::strlen(typeText));
    if (bank != nullptr) {
        bank->SetName(textBuffer);
        bank->writable = !factory;
    }
    // The count comes from the folders and is written even when zero.
    const int count = CBank::GetNbSubBankFile(settings, path);
    WriteCountRecord(CChunk::kSubBankCountId, count);
    for (int s = 0; s < count; ++s) {
        if (const int code = BuildSubBankCacheFile(bank.get(), b, s); code != 0) {
            return code;
        }
    }
    if (bank != nullptr) {
        // A bank joins the tree only after all its sub-banks were built; on an error the
        // unique_ptr frees the partial bank.
        AddBank(std::move(bank), false);
    }
    return 0;
}

int PresetTree::BuildSubBankCacheFile(CBank* bank, int b, int s) {
    Guard lock(guard);
    // A sub-bank object is made only in build mode, when there is a bank to receive it.
    auto sub = bank != nullptr ? std::make_unique<CSubBank>(settings) : nullptr;
    // The bank's path both counts the presets of sub-bank s and is handed to AddSubBank.
    const std::string path = getBankPath(b);
    if (const int code = ReadNameFile(lf::Join(settings, subBankPath(b, s), CCPFileIO::BANQUE_NAME), nullptr);
        code != 0) {
        return code;
    }
    WriteTextRecord(CChunk::kSubBankId);
    if (sub != nullptr) {
        sub->SetName(textBuffer);
    }
    const int count = CBank::GetNbPrstFile(settings, path, s);
    WriteCountRecord(CChunk::kPresetCountId, count);
    for (int p = 0; p < count; ++p) {
        if (const int code = BuildPresetCacheFile(b, sub.get(), s, p); code != 0) {
            return code;
        }
    }
    if (bank != nullptr) {
        bank->AddSubBank(std::move(sub), path, false);
    }
    return 0;
}

int PresetTree::BuildPresetCacheFile(int b, CSubBank* subBank, int s, int p) {
    Guard lock(guard);
    if (const int code =
            ReadNameFile(lf::Join(settings, presetPath(b, s, p), CCPFileIO::INSTRUMENT_NAME), nullptr);
        code != 0) {
        return code;
    }
    WriteTextRecord(CChunk::kPresetId);
    if (subBank != nullptr) {
        auto preset = std::make_unique<CPreset>();
        preset->SetName(textBuffer);
        subBank->AddPreset(std::move(preset), getBankPath(b), s, false);
    }
    return 0;
}

// --- Reading ---

int PresetTree::BuildTreeCache() {
    Guard lock(guard);
    // rebuildFromFolders skips the cache entirely and rescans the folders.
    if (!rebuildFromFolders) {
        // nullopt means only that the cache could not be opened; a cache that opens but fails to
        // parse returns its error here without a rescan.
        if (const std::optional<int> code = ReadTreeCache()) {
            return *code;
        }
    }
    return BuildTreeFile(true);
}

std::optional<int> PresetTree::ReadTreeCache() {
    // No lock is taken here; the BuildTreeCache it calls takes it.
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    if (file->Open(settings->treeCacheFile.c_str(), "rb") != 0) {
        return std::nullopt;
    }
    const int code = BuildTreeCache(file.get());
    file->Close();
    return code;
}

int PresetTree::BuildTreeCache(CCPFileIO* file) {
    Guard lock(guard);
    if (file == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    chunk->SetFile(file);
    // The first record must carry this brand's id, so a cache written for another brand fails
    // here.
    if (const int code = chunk->Read(BrandRecordId().data()); code != 0) {
        return code;
    }
    // A shorter opening record leaves the rest of the version as it was.
    std::memcpy(treeVersion, chunk->GetDatas(), std::min<size_t>(chunk->GetLength(), sizeof treeVersion));
    int count = 0;
    if (const int code = ReadCountRecord(kBankCountId, count); code != 0) {
        return code;
    }
    // Records must arrive in exactly the order the writer produced them: bank name, type, sub-bank
    // count, then for each sub-bank its name, preset count and preset names.
    for (int b = 0; b < count; ++b) {
        if (const int code = BuildBankCache(b); code != 0) {
            return code;
        }
    }
    return 0;
}

int PresetTree::BuildBankCache(int) {
    Guard lock(guard);
    auto bank = std::make_unique<CBank>(settings);
    if (const int code = ReadTextRecord(CChunk::kBankId); code != 0) {
        return code;
    }
    bank->SetName(textBuffer);
    if (const int code = chunk->Read(kTypeId); code != 0) {
        return code;
    }
    // Both length and bytes must match "FACTORY"; otherwise the bank keeps whatever writable value
    // CBank's constructor gives it.
    if (chunk->GetLength() == std::strlen(kFactory) &&
        std::memcmp(chunk->GetDatas(), kFactory, std::strlen(kFactory)) == 0) {
        bank->writable = false;
    }
    int count = 0;
    if (const int code = ReadCountRecord(CChunk::kSubBankCountId, count); code != 0) {
        return code;
    }
    for (int s = 0; s < count; ++s) {
        if (const int code = BuildSubBankCache(bank.get()); code != 0) {
            return code;
        }
    }
    // Added only once the whole bank was read; an error part-way drops it.
    AddBank(std::move(bank), false);
    return 0;
}

int PresetTree::BuildSubBankCache(CBank* bank) {
    Guard lock(guard);
    if (bank == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    auto sub = std::make_unique<CSubBank>(settings);
    if (const int code = ReadTextRecord(CChunk::kSubBankId); code != 0) {
        return code;
    }
    sub->SetName(textBuffer);
    int count = 0;
    if (const int code = ReadCountRecord(CChunk::kPresetCountId, count); code != 0) {
        return code;
    }
    for (int p = 0; p < count; ++p) {
        if (const int code = BuildPresetCache(sub.get()); code != 0) {
            return code;
        }
    }
    // Reading passes an empty path here, and an empty path with index 0 in AddPreset, where
    // building passes the bank's path and the sub-bank index.
    bank->AddSubBank(std::move(sub), std::string(), false);
    return 0;
}

int PresetTree::BuildPresetCache(CSubBank* subBank) {
    Guard lock(guard);
    if (subBank == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    if (const int code = ReadTextRecord(CChunk::kPresetId); code != 0) {
        return code;
    }
    auto preset = std::make_unique<CPreset>();
    preset->SetName(textBuffer);
    subBank->AddPreset(std::move(preset), std::string(), 0, false);
    return 0;
}
