// The library check: walks the save folder and repairs it level by level. Entries that do not belong to
// a level are moved into the recovered folder of the data directory (RecoveredItems), missing name files
// are written with default names, an empty level gets its first sub-folder, and numbered sub-folders are
// renamed so that their numbers run from 0 without gaps, in the order of their old numbers. The hidden
// siblings that saves killed part-way left (TemporarySibling), and the folders of killed imports, are
// deleted instead, once old enough; younger ones are left to the writes that may still use them.

#include "midimap/TemporarySibling.h"
#include "presets/BankExchange.h"
#include "presets/FileOperations.h"
#include "presets/LibraryFolders.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"
#include "presets/RecoveredItems.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

namespace lf = library_folders;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

constexpr const char* kPatchPrefix = "Patch"; // kept in a preset folder, in any letter case

std::string defaultName(const char* level) {
    return std::string(CCPFileIO::DEFAULT_NAME) + "_" + level;
}

// Whether name is a numbered folder of the prefix: the prefix followed by decimal digits, the first of
// which may be a minus sign, and at least one digit. Its number, held to the int range, in number.
bool parseNumbered(const std::string& name, const char* prefix, int& number) {
    const size_t start = std::strlen(prefix);
    if (name.size() <= start || name.compare(0, start, prefix) != 0) {
        return false;
    }
    size_t i = start;
    const bool negative = name[i] == '-';
    if (negative) {
        ++i;
    }
    if (i == name.size()) {
        return false;
    }
    long long value = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        value = std::min(value * 10 + (name[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    number = static_cast<int>(std::clamp(negative ? -value : value, static_cast<long long>(INT_MIN),
                                         static_cast<long long>(INT_MAX)));
    return true;
}

bool isPatchFile(const std::string& name) {
    return name.size() >= std::strlen(kPatchPrefix) &&
           ::strncasecmp(name.c_str(), kPatchPrefix, std::strlen(kPatchPrefix)) == 0;
}
} // namespace

// One level of the check: the save folder, a bank folder or a sub-bank folder.
struct PresetTree::CheckLevel {
    std::string folder;            // relative to the data directory
    std::vector<std::string> kept; // the files that belong to the level
    const char* file;              // written when no file is left
    std::string content;           // its bytes
    const char* prefix;            // of the numbered sub-folders
};

bool PresetTree::BeginCheck() {
    if (recovered != nullptr) {
        return false;
    }
    recovered = std::make_unique<RecoveredItems>(settings, kRecoveredFolder);
    checkChanged = false;
    return true;
}

void PresetTree::EndCheck(bool outermost) {
    if (!outermost) {
        return;
    }
    if (checkChanged) {
        // The tree was built from the folders as they were: build it again, so that a later create
        // never makes its folder where the check put one the tree did not know.
        ReadFolders();
    }
    recovered.reset();
    checkChanged = false;
}

juce::File PresetTree::DataFile(const std::string& path) const {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    std::string data;
    file->GetSavePath(data);
    return juce::File(juce::String::fromUTF8(data.c_str()))
        .getChildFile(juce::String::fromUTF8(path.c_str()));
}

void PresetTree::RecoverEntry(const std::string& folder, const std::string& name) {
    const std::string path = lf::Join(settings, folder, name);
    const juce::File entry = DataFile(path);
    // A hidden sibling that a save writes first: deleted when a killed save left it, left alone
    // while it may still be written.
    if (entry.existsAsFile() && TemporarySibling::isSiblingName(entry.getFileName())) {
        if (TemporarySibling::isStale(entry)) {
            FileOperations::current().deleteFile(entry);
        }
        return;
    }
    // The same for the folder in which an import builds a bank.
    if (entry.isDirectory() && BankExchange::IsImportFolderName(name)) {
        if (BankExchange::IsStaleImportFolder(entry)) {
            lf::RemoveFolder(settings, folder, name);
        }
        return;
    }
    if (recovered->Recover(path)) {
        checkChanged = true;
    }
}

void PresetTree::WriteCheckFile(const std::string& path, const std::string& bytes) {
    if (WriteNameFile(path, bytes) == 0) {
        checkChanged = true;
    }
}

void PresetTree::CheckFolder(const CheckLevel& level, const std::function<void(int)>& checkBelow) {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    const char* path = level.folder.c_str();
    // Both counts are taken before anything changes.
    const int nbFiles = file->GetNbFiles(path);
    const int nbFolders = file->GetNbDir(path);
    if (nbFiles > 0) {
        for (const std::string& name : ListFolder(level.folder, false)) {
            if (std::find(level.kept.begin(), level.kept.end(), name) == level.kept.end()) {
                RecoverEntry(level.folder, name);
            }
        }
    }
    if (file->GetNbFiles(path) == 0) {
        WriteCheckFile(lf::Join(settings, level.folder, level.file), level.content);
    }
    if (nbFolders == 0 && file->Mkdir(path, lf::Numbered(level.prefix, 0).c_str()) == 0) {
        checkChanged = true;
    }

    std::vector<std::pair<int, std::string>> numbered;
    for (const std::string& name : ListFolder(level.folder, true)) {
        int number = 0;
        if (parseNumbered(name, level.prefix, number)) {
            numbered.emplace_back(number, name);
        } else {
            RecoverEntry(level.folder, name);
        }
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& entry : numbered) {
        names.push_back(entry.second);
    }
    // Renamed by their present names, so that a folder such as P07 takes its place too. A refused rename
    // undoes the others; the levels below are then checked where their canonical folders exist.
    bool renamed = false;
    for (size_t i = 0; i < names.size(); ++i) {
        renamed = renamed || names[i] != lf::Numbered(level.prefix, static_cast<int>(i));
    }
    if (renamed && lf::RenumberFolders(settings, level.folder, level.prefix, names) == 0) {
        checkChanged = true;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        checkBelow(static_cast<int>(i));
    }
}

void PresetTree::RunCheck(const std::string& folder, const std::function<void()>& check) {
    Guard lock(guard);
    if (!DataFile(folder).isDirectory()) {
        return;
    }
    const bool outermost = BeginCheck();
    check();
    EndCheck(outermost);
}

int PresetTree::CheckRootDir() {
    Guard lock(guard);
    // A missing save folder is repaired as an empty one.
    std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(settings))->Mkdir("", settings->saveFolder.c_str());
    const CheckLevel level{settings->saveFolder,
                           {CCPFileIO::MIDICONTROL, CCPFileIO::PRESETMAPCACHE, CCPFileIO::PRESETMAPIMAGE},
                           CCPFileIO::MIDICONTROL,
                           std::string(),
                           CCPFileIO::FICHIER_STRING};
    RunCheck(level.folder, [&] { CheckFolder(level, [this](int b) { CheckBankDir(b); }); });
    return 0;
}

int PresetTree::CheckBankDir(int b) {
    const CheckLevel level{bankPath(b),
                           {CCPFileIO::PRESET_NAME},
                           CCPFileIO::PRESET_NAME,
                           defaultName("Bank"),
                           CCPFileIO::BANQUE_STRING};
    RunCheck(level.folder, [&] { CheckFolder(level, [this, b](int s) { CheckSubBankDir(b, s); }); });
    return 0;
}

int PresetTree::CheckSubBankDir(int b, int s) {
    const CheckLevel level{subBankPath(b, s),
                           {CCPFileIO::BANQUE_NAME},
                           CCPFileIO::BANQUE_NAME,
                           defaultName("SubBank"),
                           CCPFileIO::INSTRUMENT_STRING};
    RunCheck(level.folder, [&] { CheckFolder(level, [this, b, s](int p) { CheckPresetDir(b, s, p); }); });
    return 0;
}

int PresetTree::CheckPresetDir(int b, int s, int p) {
    const std::string path = presetPath(b, s, p);
    RunCheck(path, [&] {
        std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
        const int nbFiles = file->GetNbFiles(path.c_str());
        const int nbFolders = file->GetNbDir(path.c_str());
        if (nbFolders > 0) {
            for (const std::string& name : ListFolder(path, true)) {
                RecoverEntry(path, name);
            }
        }
        if (nbFiles > 0) {
            for (const std::string& name : ListFolder(path, false)) {
                if (name != CCPFileIO::INSTRUMENT_NAME && name != CCPFileIO::PARAMETERS_NAME &&
                    !isPatchFile(name)) {
                    RecoverEntry(path, name);
                }
            }
        }
        if (file->GetNbFiles(path.c_str()) < 2) {
            // Only what is missing is written: an existing name or parameter text is kept.
            const std::string name = lf::Join(settings, path, CCPFileIO::INSTRUMENT_NAME);
            const std::string parameters = lf::Join(settings, path, CCPFileIO::PARAMETERS_NAME);
            if (!DataFile(name).exists()) {
                WriteCheckFile(name, defaultName("Preset"));
            }
            if (!DataFile(parameters).exists()) {
                WriteCheckFile(parameters, std::string());
            }
        }
    });
    return 0;
}
