// Helpers of the Audio Unit wrapper's tests: the component opened through the test host, the VST
// folder the wrapper searches (the build folder with the real effect edition, or the folder of
// the journalling test effect), and the test effect's journal.
#pragma once

#include "auhost/AuHost.h"
#include "fixtures/FixtureJournal.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace autest {

inline const AudioComponentDescription kDescription{kAudioUnitType_MusicEffect, fourCharCode("xfg2"),
                                                    fourCharCode("Pelm"), 0, 0};

inline const auhost::ComponentLibrary& component() {
    std::string error;
    const auhost::ComponentLibrary* library = auhost::ComponentLibrary::load(
        FLUXGRID_AU_LIBRARY, "ZalkFluxgridAUEfxEntry", "ZalkFluxgridAUEfxViewEntry", error);
    if (library == nullptr) {
        ADD_FAILURE() << error;
        std::abort();
    }
    return *library;
}

inline std::unique_ptr<auhost::Unit> openUnit() {
    auto unit = std::make_unique<auhost::Unit>(component(), kDescription);
    EXPECT_TRUE(unit->isOpen());
    return unit;
}

/// A folder of its own under the system's temporary folder, one per name for the life of the
/// process, made for this process alone (mkdtemp: never one an earlier process left behind).
inline std::string temporaryFolder(const std::string& name) {
    static std::map<std::string, std::string> folders;
    auto found = folders.find(name);
    if (found == folders.end()) {
        const std::string folder = fluxtest::makeUniqueTempFolder("fluxgrid-au-" + name);
        if (folder.empty()) {
            std::abort();
        }
        found = folders.emplace(name, folder).first;
    }
    return found->second;
}

/// The wrapper searches only `folder` (and the system folders, which the tests check are empty
/// of the bundle); the effects' data goes to a temporary folder.
inline void searchOnly(const std::string& folder) {
    ::setenv("VST_PATH", folder.c_str(), 1);
    ::unsetenv("LXVST_PATH");
    ::setenv("HOME", temporaryFolder("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", temporaryFolder("config").c_str(), 1);
}

/// Whether a system VST folder holds the bundle (then a test of a missing bundle cannot run).
inline bool systemFoldersHoldTheBundle() {
    std::error_code e;
    return std::filesystem::exists("/usr/local/lib/vst/Fluxgrid Efx.vst", e) ||
           std::filesystem::exists("/usr/lib/vst/Fluxgrid Efx.vst", e);
}

/// The journal of the test effect (loading its library when the wrapper has not yet).
inline fixture::Journal& journal() {
    static void* handle = dlopen(FLUXGRID_FIXTURE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    auto call = reinterpret_cast<fixture::JournalCall>(dlsym(handle, fixture::kJournalSymbol));
    if (call == nullptr) {
        ADD_FAILURE() << "no journal";
        std::abort();
    }
    return *call();
}

inline int countOf(const std::vector<int>& requests, int request) {
    return static_cast<int>(std::count(requests.begin(), requests.end(), request));
}

/// Catches what is written to the standard error (the log) while it lives.
class StderrCapture {
public:
    StderrCapture() : path(temporaryFolder("log") + "/stderr.txt") {
        std::fflush(stderr);
        saved = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    /// Stops catching and answers what was written.
    std::string text() {
        restore();
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    void restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, 2);
            ::close(saved);
            saved = -1;
        }
    }
    std::string path;
    int saved = -1;
};

inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace autest
