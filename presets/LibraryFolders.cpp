/*
 * Folder operations of the preset library, done through a CCPFileIO object that each public
 * function makes for itself and frees on return. Paths are relative: hasEntry resolves them under
 * the directory GetSavePath answers, while listing, making, renaming and removing pass the
 * relative parent and name to the file object. CreateFolderWithFiles and RemoveFolder first check
 * whether the folder exists so that a failure leaves things as they were. RenumberFolders lists
 * the parent once, plans every rename in two phases, then applies them in order, undoing the done
 * ones in reverse on the first failure.
 */
#include "presets/LibraryFolders.h"

#include "presets/CCPFileIO.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <set>

namespace library_folders {

namespace {
// Takes ownership of what GetFileIO answers, so the object is deleted when the calling operation
// returns.
std::unique_ptr<CCPFileIO> fileAccess(PluginSpecific* settings) {
    return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(settings));
}

// The names of every entry directly inside folder.
std::set<std::string> entryNames(CCPFileIO& file, const std::string& folder) {
    const int expected = file.GetNbFiles(folder.c_str()) + file.GetNbDir(folder.c_str());
    // One buffer more than the counted entries; the count GetAllList answers is clamped to the
    // buffers below, so no name past them is read.
    std::vector<std::array<char, CCPFileIO::kListNameSize>> buffers(static_cast<size_t>(expected) + 1);
    std::vector<char*> names;
    for (auto& buffer : buffers) {
        names.push_back(buffer.data());
    }
    const int found = file.GetAllList(folder.c_str(), static_cast<int>(names.size()), names.data());
    std::set<std::string> result;
    for (int i = 0; i < found && i < static_cast<int>(names.size()); ++i) {
        result.insert(names[static_cast<size_t>(i)]);
    }
    return result;
}

// Whether folder holds an entry of that name, a link that leads nowhere included. Looked up by its
// path: a listing costs as much as the folder has entries, and the save folder has one per bank.
bool hasEntry(CCPFileIO& file, const std::string& folder, const std::string& name) {
    std::string data;
    file.GetSavePath(data);
    const juce::File entry = juce::File(juce::String::fromUTF8(data.c_str()))
                                 .getChildFile(juce::String::fromUTF8(folder.c_str()))
                                 .getChildFile(juce::String::fromUTF8(name.c_str()));
    // exists() is false for a link whose target is gone, so isSymbolicLink makes such a link count
    // as an entry too.
    return entry.exists() || entry.isSymbolicLink();
}
} // namespace

std::string Join(const PluginSpecific* settings, const std::string& parent, const std::string& child) {
    return parent + settings->pathSeparator + child;
}

std::string Numbered(const char* prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

int Probe(PluginSpecific* settings, const std::string& path) {
    auto file = fileAccess(settings);
    if (file->Open(path.c_str(), "rb") != 0) {
        return -1;
    }
    file->Close();
    return 0;
}

int CreateFolderWithFiles(PluginSpecific* settings, const std::string& parent, const std::string& folder,
                          const std::vector<std::pair<const char*, std::string_view>>& files) {
    auto file = fileAccess(settings);
    const std::string path = Join(settings, parent, folder);
    // Taken before Mkdir so that a failure below removes the folder only when this call made it.
    const bool existed = hasEntry(*file, parent, folder);
    if (const int code = file->Mkdir(parent.c_str(), folder.c_str()); code != 0) {
        return code;
    }
    int code = 0;
    for (const auto& [fileName, bytes] : files) {
        code = file->Open(Join(settings, path, fileName).c_str(), "w");
        if (code != 0) {
            break;
        }
        if (!bytes.empty()) {
            code = file->Write(bytes.data(), 1, static_cast<int>(bytes.size()));
        }
        // Close runs after every successful Open; its code is answered only when the write
        // succeeded, so the first failing step's code wins.
        const int closed = file->Close();
        if (code == 0) {
            code = closed;
        }
        if (code != 0) {
            break;
        }
    }
    if (code != 0 && !existed) {
        file->Rmdir(path.c_str());
    }
    return code;
}

int RemoveFolder(PluginSpecific* settings, const std::string& parent, const std::string& folder) {
    auto file = fileAccess(settings);
    if (!hasEntry(*file, parent, folder)) {
        return 0; // gone already
    }
    // For the folder "I3" the hidden name is ".I3.deleted".
    const std::string trash = "." + folder + ".deleted";
    // Clears a hidden folder left by an earlier removal so the rename can take its name; the
    // result is ignored.
    file->Rmdir(Join(settings, parent, trash).c_str());
    if (const int code = file->Rename(parent.c_str(), folder.c_str(), trash.c_str()); code != 0) {
        return code;
    }
    // The result is ignored: whatever cannot be deleted stays under the hidden name.
    file->Rmdir(Join(settings, parent, trash).c_str());
    return 0;
}

int RenameEntry(PluginSpecific* settings, const std::string& parent, const std::string& from,
                const std::string& to) {
    return fileAccess(settings)->Rename(parent.c_str(), from.c_str(), to.c_str());
}

int RenumberFolders(PluginSpecific* settings, const std::string& parent, const char* prefix,
                    const std::vector<int>& current) {
    std::vector<std::string> names;
    names.reserve(current.size());
    // For prefix "I" and current {2, 0}, this gives {"I2", "I0"}.
    for (int number : current) {
        names.push_back(Numbered(prefix, number));
    }
    return RenumberFolders(settings, parent, prefix, names);
}

int RenumberFolders(PluginSpecific* settings, const std::string& parent, const char* prefix,
                    const std::vector<std::string>& currentNames) {
    const int count = static_cast<int>(currentNames.size());
    std::vector<int> outOfPlace;
    for (int i = 0; i < count; ++i) {
        // Position 0 is in place only as "I0" for prefix "I"; "I00" or "I-1" are out of place.
        if (currentNames[static_cast<size_t>(i)] != Numbered(prefix, i)) {
            outOfPlace.push_back(i);
        }
    }
    if (outOfPlace.empty()) {
        return 0;
    }

    auto file = fileAccess(settings);
    const std::set<std::string> taken = entryNames(*file, parent);
    std::set<std::string> used;
    std::vector<std::pair<std::string, std::string>> moves; // (from, to) in order
    std::vector<int> targets;
    for (int i : outOfPlace) {
        const std::string& from = currentNames[static_cast<size_t>(i)];
        // Only names found in the one listing above are moved; a child without a folder keeps no
        // entry to rename.
        if (taken.count(from) == 0) {
            continue; // a child without a folder has nothing to move
        }
        int candidate = i;
        // Temporary names are bare numbers starting at the target position and stepping by count:
        // with 3 children and "1" taken, position 1 tries "4", then "7".
        while (taken.count(std::to_string(candidate)) > 0 || used.count(std::to_string(candidate)) > 0) {
            candidate += count;
        }
        used.insert(std::to_string(candidate));
        moves.emplace_back(from, std::to_string(candidate));
        targets.push_back(i);
    }
    for (size_t k = 0; k < targets.size(); ++k) {
        // Phase one pushed one move per target, so moves[k] is the k-th temporary move. For {"I1",
        // "I0"} the moves are I1→0, I0→1, 0→I0, 1→I1.
        moves.emplace_back(moves[k].second, Numbered(prefix, targets[k]));
    }

    for (size_t done = 0; done < moves.size(); ++done) {
        const int code = file->Rename(parent.c_str(), moves[done].first.c_str(), moves[done].second.c_str());
        if (code != 0) {
            // Post-decrement starts undoing at the last successful rename and works back to the
            // first; failures while undoing are ignored.
            while (done-- > 0) {
                file->Rename(parent.c_str(), moves[done].second.c_str(), moves[done].first.c_str());
            }
            return code;
        }
    }
    return 0;
}

} // namespace library_folders
