// Scratch files of the fuzz targets whose readers take a file rather than bytes: a folder of this
// process under the system's temporary folder (removed at exit), and the input written into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzscratch {

// The folder "fluxgrid-<name>-<pid>" under the temporary folder, created at the first call and
// removed when the process exits. One name per process.
inline const std::filesystem::path& Folder(const char* name) {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("fluxgrid-" + std::string(name) + "-" + std::to_string(::getpid()));
    // Registered after the path is made, so that it runs before the path is destroyed.
    [[maybe_unused]] static const bool made = [] {
        std::filesystem::create_directories(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    return folder;
}

// Writes the bytes as the whole file; false when it cannot be written.
inline bool Write(const std::filesystem::path& file, const uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // libFuzzer tries the empty input first, with a null pointer that fwrite must not get.
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

} // namespace fuzzscratch
