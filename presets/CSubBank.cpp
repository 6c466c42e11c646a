/*
 * Keeps a sub-bank's preset list and its preset folders in step, building each folder path from
 * the bank path, the sub-bank number s and the preset number p through library_folders. The list
 * holds raw pointers in display order, and owned holds the subset this sub-bank destroys. The
 * methods that touch the disk do so before changing the list, and when the disk call fails they
 * answer its code and leave the list unchanged.
 */
#include "presets/CSubBank.h"

#include "presets/CCPFileIO.h"
#include "presets/LibraryFolders.h"

#include <algorithm>
#include <cstring>

namespace lf = library_folders;

CSubBank::CSubBank(PluginSpecific* settings) : settings(settings) {}

CSubBank::~CSubBank() {
    ClearPresets();
}

int CSubBank::SetName(const char* text) {
    return lf::CopyName(name, text);
}

CPreset* CSubBank::GetPresetAt(int index) const {
    return index >= 0 && index < GetNbPresets() ? presets[static_cast<size_t>(index)] : nullptr;
}

int CSubBank::SearchPresetName(const char* text) const {
    return lf::IndexOfName(presets, text);
}

int CSubBank::AddPreset(std::unique_ptr<CPreset> preset, const std::string& path, int s, bool create) {
    if (preset == nullptr) {
        return 0;
    }
    // The count before appending becomes the folder number: with three presets listed, the new one
    // gets 3.
    const int number = GetNbPresets();
    if (create) {
        if (const int code = CreatePresetFile(preset->GetName(), path, s, number); code != 0) {
            return code;
        }
    }
    preset->folderNumber = number;
    // The raw pointer is listed before ownership moves into owned, since preset is null after the
    // move.
    presets.push_back(preset.get());
    owned.push_back(std::move(preset));
    return 0;
}

void CSubBank::AddPresetAll(CPreset* preset) {
    if (preset != nullptr) {
        presets.push_back(preset);
    }
}

int CSubBank::ClearPresets() {
    // The list is emptied before the owned presets are destroyed, so it never holds a freed
    // pointer.
    presets.clear();
    owned.clear();
    return 0;
}

std::string CSubBank::folderOf(const std::string& path, int s) const {
    return lf::Join(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s));
}

int CSubBank::CreatePresetFile(const char* presetName, const std::string& path, int s, int p) {
    if (presetName == nullptr) {
        return CCPFileIO::kErrOpen;
    }
    return lf::CreateFolderWithFiles(
        settings, folderOf(path, s), lf::Numbered(CCPFileIO::INSTRUMENT_STRING, p),
        {{CCPFileIO::INSTRUMENT_NAME, presetName}, {CCPFileIO::PARAMETERS_NAME, ""}});
}

int CSubBank::DeletePresetFile(const std::string& path, int s, int p) {
    return lf::RemoveFolder(settings, folderOf(path, s), lf::Numbered(CCPFileIO::INSTRUMENT_STRING, p));
}

int CSubBank::RemovePresetAt(const std::string& path, int s, int p, std::unique_ptr<CPreset>& removed) {
    CPreset* preset = GetPresetAt(p);
    if (preset == nullptr) {
        return -1;
    }
    if (const int code = DeletePresetFile(path, s, p); code != 0) {
        return code;
    }
    presets.erase(presets.begin() + p);
    // removed is emptied first, so a preset owned elsewhere hands back null rather than whatever
    // removed held before.
    removed.reset();
    auto mine =
        std::find_if(owned.begin(), owned.end(), [preset](const auto& o) { return o.get() == preset; });
    if (mine != owned.end()) {
        removed = std::move(*mine);
        owned.erase(mine);
    }
    return 0;
}

// Static, with settings passed in. Moving each folder to a bare number first, and only then to its
// new numbered name, keeps two renumbered presets from colliding on one name.
int CSubBank::RenameFileTemp(PluginSpecific* settings, const std::string& path, int s, int oldNumber,
                             int newNumber) {
    return lf::RenameEntry(settings, lf::Join(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s)),
                           lf::Numbered(CCPFileIO::INSTRUMENT_STRING, oldNumber), std::to_string(newNumber));
}

int CSubBank::RenameFile(PluginSpecific* settings, const std::string& path, int s, int n) {
    return lf::RenameEntry(settings, lf::Join(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s)),
                           std::to_string(n), lf::Numbered(CCPFileIO::INSTRUMENT_STRING, n));
}

int CSubBank::SortFiles(const std::string& path, int s) {
    // A comparator that never answers true leaves a stable order untouched, so only the folder
    // numbers change to follow the list.
    return lf::SortAndRenumber(settings, folderOf(path, s), CCPFileIO::INSTRUMENT_STRING, presets,
                               [](const CPreset&, const CPreset&) { return false; });
}

int CSubBank::Sort(const std::string& path, int s) {
    return lf::SortAndRenumber(settings, folderOf(path, s), CCPFileIO::INSTRUMENT_STRING, presets,
                               lf::NameLess<CPreset>);
}

bool CSubBank::ComparePresets(const CPreset* a, const CPreset* b) {
    return lf::NameLess(*a, *b);
}
