// Fuzz target of the old controller template reader: the input is the template. Whatever it holds,
// every row that reaches the configuration is a valid control of the kind its number selects,
// driving a parameter the vocabulary named.
#include "presets/OldControllerTemplate.h"

#include "midimap/ControlMap.h"
#include "midimap/ControlMapClient.h"
#include "presets/CJuceFileIO.h"
#include "presets/PluginSpecific.h"
#include "support/FuzzScratch.h"

#include <cstdint>
#include <cstring>

namespace {

// A vocabulary easy to hit: a run of n 'K' is parameter n, a run of 'C' a cable, all else unknown.
long getTypeParametre(const char* motCle, long& index) {
    index = -1;
    const std::size_t length = std::strlen(motCle);
    if (length > 0 && std::strspn(motCle, "K") == length) {
        index = static_cast<long>(length);
    } else if (length > 0 && std::strspn(motCle, "C") == length) {
        index = 1000;
        return 80;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = fuzzscratch::Folder("control-midi-fuzz") / "input";
    if (!fuzzscratch::Write(path, data, size)) {
        return 0;
    }
    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    CJuceFileIO file(&settings);
    if (file.OpenAbsolute(path.c_str(), "r") != 0) {
        return 0;
    }
    ControlMapClient client; // on a repository that opened no folder: nothing is written
    client.create("fuzz");
    LireModeleControlMidi(file, client, getTypeParametre);
    file.Close();

    for (const auto& [key, entry] : client.mCurrentMap->getEntries()) {
        const bool controller = key.second <= ControlMap::kLastCCId;
        if (!ControlMap::isValidControl(key.first, key.second) ||
            key.first != (controller ? kTypeCC : kTypeNRPN)) {
            __builtin_trap();
        }
        if (entry.param < 1 || entry.param > kTailleMaxMotCleControlMidi) {
            __builtin_trap();
        }
    }
    return 0;
}
