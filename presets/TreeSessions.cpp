// The session files of the data directory, through which processes that share it find each other:
// the session count, the start- and end-of-run steps around the tree cache, the change markers and the
// reload of a tree marked as changed by another session.

#include "presets/LibraryFolders.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"

#include <algorithm>

namespace lf = library_folders;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
} // namespace

std::vector<std::string> PresetTree::ListFolder(const std::string& path, bool folders) {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    int expected = folders ? file->GetNbDir(path.c_str()) : file->GetNbFiles(path.c_str());
    std::vector<std::array<char, CCPFileIO::kListNameSize>> more;
    for (int attempt = 0;; ++attempt) {
        // The names beyond nameList go into a table of their own.
        more.resize(static_cast<size_t>(std::max(expected - static_cast<int>(nameList.size()), 0)));
        std::vector<char*> names;
        names.reserve(nameList.size() + more.size());
        for (auto& name : nameList) {
            names.push_back(name.data());
        }
        for (auto& name : more) {
            names.push_back(name.data());
        }
        const int capacity = static_cast<int>(names.size());
        const int found = folders ? file->GetDirList(path.c_str(), capacity, names.data())
                                  : file->GetFileList(path.c_str(), capacity, names.data());
        // A folder that grew between the count and the listing is listed again, twice at most.
        if (found <= capacity || attempt == 2) {
            std::vector<std::string> result;
            for (int i = 0; i < std::min(found, capacity); ++i) {
                result.emplace_back(names[static_cast<size_t>(i)]);
            }
            return result;
        }
        expected = found;
    }
}

int PresetTree::GetNbSessions() {
    Guard lock(guard);
    int count = 0;
    for (const std::string& name : ListFolder(settings->productId, false)) {
        if (name.compare(0, settings->runningPrefix.size(), settings->runningPrefix) == 0) {
            ++count;
        }
    }
    return count;
}

int PresetTree::CheckSessionFileLaunch() {
    Guard lock(guard);
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    if (file->Open(settings->sessionFile.c_str(), "rb") == 0) {
        // The last run was the only session: its cache matches the folders and is read.
        file->Close();
        file->Delete(settings->sessionFile.c_str());
    } else if (file->Open(settings->treeCacheFile.c_str(), "rb") == 0) {
        file->Close();
        file->Delete(settings->treeCacheFile.c_str());
    }
    return 0;
}

int PresetTree::CheckSessionFileQuit() {
    Guard lock(guard);
    if (GetNbSessions() == 1) {
        std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
        if (file->Open(settings->sessionFile.c_str(), "wb") == 0) {
            file->Close();
        }
    }
    return 0;
}

int PresetTree::FileSessionModified() {
    Guard lock(guard);
    const int count = GetNbSessions();
    if (count == 1) {
        return 0;
    }
    for (int n = 1; n <= count; ++n) {
        if (n != sessionNumber) {
            CreateMSF(n);
        }
    }
    return 0;
}

int PresetTree::CreateMSF(int n) {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    const int code = file->Open((settings->modifiedPrefix + std::to_string(n)).c_str(), "w");
    if (code == 0) {
        file->Close();
    }
    return code;
}

bool PresetTree::IsMSFExisting(int n) {
    return lf::Probe(settings, settings->modifiedPrefix + std::to_string(n)) == 0;
}

int PresetTree::RemoveMSF(int n) {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    return file->Delete((settings->modifiedPrefix + std::to_string(n)).c_str());
}

void PresetTree::RetireBanks() {
    for (auto& bank : banks) {
        retiredBanks.push_back(std::move(bank));
    }
    banks.clear();
}

void PresetTree::BanksReplaced() {
    RefillBankAll();
    NotifyBankList();
    NotifySubBankList();
    NotifyPresetList();
    FreeRetired();
}

int PresetTree::ReadFolders() {
    Guard lock(guard);
    RetireBanks();
    const int code = BuildTreeFile(true);
    BanksReplaced();
    return code;
}

int PresetTree::UpdateSessionTree() {
    // The lock is held throughout: a program change reading the old banks under a ReadLock finishes
    // before they are replaced, and the next one reads the new banks.
    Guard lock(guard);
    if (GetNbSessions() < 2 || !IsMSFExisting(sessionNumber) || sessionUpdateBusy) {
        return 0;
    }
    sessionUpdateBusy = true;
    if (lf::Probe(settings, settings->treeCacheFile) != 0) {
        // Another session may be writing it: the marker stays, a later call tries again.
        sessionUpdateBusy = false;
        return 0;
    }
    std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(settings))->Delete(settings->treeCacheFile.c_str());
    BuildTreeFile(false);
    RetireBanks();
    if (ReadTreeCache().value_or(CCPFileIO::kErrOpen) != 0) {
        // A cache that cannot be read whole would leave banks out of the tree: read the folders.
        banks.clear();
        BuildTreeFile(true);
    }
    RemoveMSF(sessionNumber);
    BanksReplaced();
    sessionUpdateBusy = false;
    return 0;
}
