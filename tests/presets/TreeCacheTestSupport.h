#pragma once

#include "PresetTreeTestSupport.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace presets_test {

// One cache record: id, the payload's length as two big-endian bytes, the payload.
inline std::string record(const std::string& id, const std::string& payload) {
    std::string bytes = id;
    bytes.push_back(static_cast<char>((payload.size() >> 8) & 0xff));
    bytes.push_back(static_cast<char>(payload.size() & 0xff));
    return bytes + payload;
}

// The records of a cache as "ID:payload" texts; a cut record ends the list with "cut".
inline std::vector<std::string> records(const std::string& bytes) {
    std::vector<std::string> list;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 6) {
            list.push_back("cut");
            break;
        }
        const size_t length =
            static_cast<unsigned char>(bytes[at + 4]) * 256u + static_cast<unsigned char>(bytes[at + 5]);
        if (bytes.size() - at - 6 < length) {
            list.push_back("cut");
            break;
        }
        list.push_back(bytes.substr(at, 4) + ":" + bytes.substr(at + 6, length));
        at += 6 + length;
    }
    return list;
}

#ifdef FLUXGRID_PRESETS_TEST_DATA
// A golden file of tests/presets/data.
inline std::string golden(const std::string& name) {
    std::ifstream in(std::string(FLUXGRID_PRESETS_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
#endif

// The names of the session files and of the tree cache.
inline const std::string kCache = "xqbt.dat";
inline const std::string kSessionFile = "session.dat";
inline const std::string kSessionFolder = std::string(PluginSpecific::kProductId) + "/";

// A data directory with a library, where tests also place sessions, markers and caches.
class SessionTest : public PresetTreeTest {
protected:
    // count files named running, running1, ... in the session folder.
    void sessions(int count) {
        std::filesystem::remove_all(dataDir / PluginSpecific::kProductId);
        for (int n = 0; n < count; ++n) {
            put(kSessionFolder + "running" + (n > 0 ? std::to_string(n) : std::string()), "");
        }
    }

    // The files of the data directory's top level (the session markers among them).
    std::set<std::string> topFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
            if (entry.is_regular_file()) {
                names.insert(entry.path().filename().string());
            }
        }
        return names;
    }
};

} // namespace presets_test
