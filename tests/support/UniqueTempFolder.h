#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fluxtest {

// A folder made for this caller alone under the system's temporary directory (mkdtemp), so tests
// running side by side, or a process that gets the id of one that ran before, never share one.
// Its path, or an empty string when it cannot be made.
inline std::string makeUniqueTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

} // namespace fluxtest
