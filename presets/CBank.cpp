/*
 * Keeps a bank's sub-banks as a list of owned CSubBank objects and mirrors each change on disk
 * through the library_folders helpers, with the bank's folder path handed in by the caller on
 * every call. Adding and removing run the disk step first and touch the list only after that step
 * answered 0, so a failed step leaves the list as it was. The static probes build a path to a
 * numbered folder's name file and report whether it opens, and the counters hand those probes to
 * CountWhile.
 */
#include "presets/CBank.h"

#include "presets/CCPFileIO.h"
#include "presets/LibraryFolders.h"

namespace lf = library_folders;

// The chunk is created here and owned by the bank; settings is only stored, never deleted.
CBank::CBank(PluginSpecific* settings) : chunk(std::make_unique<CChunk>()), settings(settings) {}

CBank::~CBank() = default;

int CBank::SetName(const char* text) {
    return lf::CopyName(name, text);
}

CSubBank* CBank::GetSubBankAt(int index) const {
    return index >= 0 && index < GetNbSubBank() ? subBanks[static_cast<size_t>(index)].get() : nullptr;
}

int CBank::SearchSubBankName(const char* text) const {
    return lf::IndexOfName(subBanks, text);
}

int CBank::AddSubBank(std::unique_ptr<CSubBank> subBank, const std::string& path, bool create) {
    if (subBank == nullptr) {
        return 0;
    }
    // The new folder number is the count before appending: with three sub-banks listed, the new
    // one gets 3, and with create its folder is made under that number.
    const int number = GetNbSubBank();
    if (create) {
        // On failure the early return destroys subBank, because the list never took it; the folder
        // number is not set either.
        if (const int code = CreateSubBankFile(subBank->GetName(), path, number); code != 0) {
            return code;
        }
    }
    subBank->folderNumber = number;
    subBanks.push_back(std::move(subBank));
    return 0;
}

int CBank::RemoveSubBankAt(const std::string& path, int s, std::unique_ptr<CSubBank>& removed) {
    if (GetSubBankAt(s) == nullptr) {
        return -1;
    }
    // The folder goes first; when its deletion fails the sub-bank stays listed and removed is left
    // untouched.
    if (const int code = DeleteSubBankFile(path, s); code != 0) {
        return code;
    }
    removed = std::move(subBanks[static_cast<size_t>(s)]);
    subBanks.erase(subBanks.begin() + s);
    return 0;
}

std::vector<std::unique_ptr<CSubBank>> CBank::RemoveAllSubBank() {
    // std::exchange leaves subBanks empty and hands the old vector, with its ownership, to the
    // caller; no folder is touched.
    return std::exchange(subBanks, {});
}

int CBank::CreateSubBankFile(const char* subBankName, const std::string& path, int s) {
    if (subBankName == nullptr) {
        // A null name fails as an open error before any folder is made.
        return CCPFileIO::kErrOpen;
    }
    return lf::CreateFolderWithFiles(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s),
                                     {{CCPFileIO::BANQUE_NAME, subBankName}});
}

int CBank::DeleteSubBankFile(const std::string& path, int s) {
    if (GetSubBankAt(s) == nullptr) {
        return -1;
    }
    return lf::RemoveFolder(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s));
}

// With RenameFile this allows renumbering in two steps through bare numbers: to swap positions 0
// and 1, folder 0 can go to "1" and folder 1 to "0", then each bare number gets its prefix back,
// so no rename lands on a name still in use.
int CBank::RenameFileTemp(PluginSpecific* settings, const std::string& path, int oldNumber, int newNumber) {
    return lf::RenameEntry(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, oldNumber),
                           std::to_string(newNumber));
}

int CBank::RenameFile(PluginSpecific* settings, const std::string& path, int n) {
    return lf::RenameEntry(settings, path, std::to_string(n), lf::Numbered(CCPFileIO::BANQUE_STRING, n));
}

int CBank::SortFiles(const std::string& path) {
    // The comparator answers false for every pair, so no sub-bank ranks before another; a stable
    // sort keeps the list order, and only the folder numbers are brought in line with it.
    return lf::SortAndRenumber(settings, path, CCPFileIO::BANQUE_STRING, subBanks,
                               [](const CSubBank&, const CSubBank&) { return false; });
}

int CBank::Sort(const std::string& path) {
    return lf::SortAndRenumber(settings, path, CCPFileIO::BANQUE_STRING, subBanks, lf::NameLess<CSubBank>);
}

bool CBank::CompareSubBanks(const CSubBank* a, const CSubBank* b) {
    return lf::NameLess(*a, *b);
}

int CBank::IsBankExisting(PluginSpecific* settings, int b) {
    // The bank folder comes from settings->saveFolder, not from a caller's path; the probe's code
    // is answered unchanged.
    const std::string bank =
        lf::Join(settings, settings->saveFolder, lf::Numbered(CCPFileIO::FICHIER_STRING, b));
    return lf::Probe(settings, lf::Join(settings, bank, CCPFileIO::PRESET_NAME));
}

int CBank::GetNbBank(PluginSpecific* settings) {
    return lf::CountWhile([settings](int b) { return IsBankExisting(settings, b); });
}

int CBank::IsSubBankExisting(PluginSpecific* settings, const std::string& path, int s) {
    const std::string subBank = lf::Join(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s));
    return lf::Probe(settings, lf::Join(settings, subBank, CCPFileIO::BANQUE_NAME));
}

int CBank::GetNbSubBankFile(PluginSpecific* settings, const std::string& path) {
    return lf::CountWhile([&](int s) { return IsSubBankExisting(settings, path, s); });
}

int CBank::IsPresetExisting(PluginSpecific* settings, const std::string& path, int s, int p) {
    const std::string subBank = lf::Join(settings, path, lf::Numbered(CCPFileIO::BANQUE_STRING, s));
    const std::string preset = lf::Join(settings, subBank, lf::Numbered(CCPFileIO::INSTRUMENT_STRING, p));
    return lf::Probe(settings, lf::Join(settings, preset, CCPFileIO::INSTRUMENT_NAME));
}

int CBank::GetNbPrstFile(PluginSpecific* settings, const std::string& path, int s) {
    return lf::CountWhile([&](int p) { return IsPresetExisting(settings, path, s, p); });
}
