// XDG_CONFIG_HOME in a fresh temporary folder for a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fluxtest {

/// XDG_CONFIG_HOME in a fresh temporary folder for the life of the object (the data directory,
/// the preset library and the preferences file live there); the folder is removed afterwards.
class TemporaryDataDirectory {
public:
    TemporaryDataDirectory() {
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("fluxgrid-editor-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(folder);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~TemporaryDataDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TemporaryDataDirectory(const TemporaryDataDirectory&) = delete;
    TemporaryDataDirectory& operator=(const TemporaryDataDirectory&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

} // namespace fluxtest
