#pragma once

#include "presets/PluginSpecific.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Folder work shared by every level of the preset library (banks "P", sub-banks "B", presets "I").
// Paths are relative to the data directory; each operation takes its own file-access object.
namespace library_folders {

// parent + the settings' separator + child.
std::string Join(const PluginSpecific* settings, const std::string& parent, const std::string& child);
// The folder name of a numbered child: prefix followed by n in decimal ("I12").
std::string Numbered(const char* prefix, int n);

// 0 when the file opens for reading, else -1.
int Probe(PluginSpecific* settings, const std::string& path);

// Makes the folder parent/folder and writes each file into it with exactly the given bytes. On a
// failure the folder is removed again (when this call made it) and the first failing step's code
// answered: -21 when the folder cannot be made, -1 when a file does not open, -29 or -21 when it
// cannot be written whole.
int CreateFolderWithFiles(PluginSpecific* settings, const std::string& parent, const std::string& folder,
                          const std::vector<std::pair<const char*, std::string_view>>& files);

// Removes parent/folder with everything in it; a missing folder is success. The folder first leaves its
// place in one rename (so a failure leaves it whole and answers -21); what is left of it when its
// content cannot all be deleted lies under a hidden name that is no child of any level.
int RemoveFolder(PluginSpecific* settings, const std::string& parent, const std::string& folder);

// Renames the entry from of the folder parent to to. 0, -21 when the file system refuses.
int RenameEntry(PluginSpecific* settings, const std::string& parent, const std::string& from,
                const std::string& to);

// Renames the numbered child folders of parent so that the child at list position i, whose folder now
// bears the number current[i], ends in the folder prefix + i. Two phases: each child out of place moves
// to a temporary bare-number name, then each temporary name takes its final name; a temporary name is
// never one that an entry of the folder already bears (such as one left by an interrupted
// renumbering). A child whose folder is missing is only renumbered. On a failure every rename done is
// undone and its code answered.
int RenumberFolders(PluginSpecific* settings, const std::string& parent, const char* prefix,
                    const std::vector<int>& current);
// The same, each child given by the present name of its folder, which need not be the canonical name of
// a number ("P07", "P-1"); a child is in place when its name is prefix + its position.
int RenumberFolders(PluginSpecific* settings, const std::string& parent, const char* prefix,
                    const std::vector<std::string>& currentNames);

// Sorts list stably by less (a list already in order keeps its order), renumbers the children's folders
// in parent to the new order and sets each child's folderNumber to its position. When a rename fails,
// list, folder numbers and folders stay as they were and the code is answered.
template <typename List, typename Less>
int SortAndRenumber(PluginSpecific* settings, const std::string& parent, const char* prefix, List& list,
                    Less less) {
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return less(*list[a], *list[b]); });
    std::vector<int> current;
    current.reserve(order.size());
    for (size_t index : order) {
        current.push_back(list[index]->folderNumber);
    }
    if (const int code = RenumberFolders(settings, parent, prefix, current); code != 0) {
        return code;
    }
    List sorted;
    sorted.reserve(list.size());
    for (size_t index : order) {
        sorted.push_back(std::move(list[index]));
    }
    list = std::move(sorted);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->folderNumber = static_cast<int>(i);
    }
    return 0;
}

// The byte-wise name order of the library (unsigned bytes: upper case before lower case).
template <typename T> bool NameLess(const T& a, const T& b) {
    return a.name < b.name;
}

// Position of the first entry of list whose name equals text byte for byte; -1 when none.
template <typename List> int IndexOfName(const List& list, const char* text) {
    if (text == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->name == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The name a bank, sub-bank or preset bears once its name file is read again: the file's first token,
// the first run of bytes 33..122 of name (empty when it has none). A name with a space, or with a byte
// outside that range, comes back shorter than it was written.
inline std::string StoredName(std::string_view name) {
    const auto isTokenByte = [](char c) {
        return static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 122;
    };
    const auto first = std::find_if(name.begin(), name.end(), isTokenByte);
    return std::string(first, std::find_if_not(first, name.end(), isTokenByte));
}

// Whether text may be written as the name of a bank, sub-bank or preset: not null, and what the library
// reads back of it (StoredName) is neither empty nor "." nor "..", which would stand for folders where
// a name becomes a file name (the export's proposed file). " ", "{}", "~~" or a lone accented letter
// come back empty, "\t." as ".": each would reach the tree nameless from the next start on.
inline bool IsStorableName(const char* text) {
    if (text == nullptr) {
        return false;
    }
    const std::string stored = StoredName(text);
    return !stored.empty() && stored != "." && stored != "..";
}

// Copies text into name; 0, or -1 (name unchanged) for null.
inline int CopyName(std::string& name, const char* text) {
    if (text == nullptr) {
        return -1;
    }
    name = text;
    return 0;
}

// The first number n = 0, 1, 2, ... for which probe(n) is not 0.
template <typename Probe> int CountWhile(Probe probe) {
    int n = 0;
    while (probe(n) == 0) {
        ++n;
    }
    return n;
}

} // namespace library_folders
