/*
 * Builds the ordered list of VST search folders from the environment and standard locations, then
 * returns the first of them that holds the requested bundle as a directory.
 */
#include "auwrapper/VstFolders.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

void addPathList(std::vector<std::string>& folders, const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr) {
        return;
    }
    const std::string list(value);
    std::size_t start = 0;
    // For "/a::b" the entries are "/a", "" and "b", and only "/a" passes the absolute-path check;
    // a trailing colon likewise yields one last empty entry.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            folders.push_back(folder);
        }
        start = end + 1;
    }
}

} // namespace

std::vector<std::string> vsthost::vstSearchFolders() {
    std::vector<std::string> folders;
    addPathList(folders, "VST_PATH");
    addPathList(folders, "LXVST_PATH");
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        folders.push_back((fs::path(home) / ".vst").string());
    }
    folders.emplace_back("/usr/local/lib/vst");
    folders.emplace_back("/usr/lib/vst");
    return folders;
}

std::string vsthost::findVstBundle(const std::string& bundleName) {
    for (const std::string& folder : vstSearchFolders()) {
        const fs::path candidate = fs::path(folder) / bundleName;
        std::error_code error;
        // The error_code overload keeps an unreadable folder from throwing, and such a folder
        // counts as not holding the bundle.
        if (fs::is_directory(candidate, error)) {
            return candidate.string();
        }
    }
    return {};
}
