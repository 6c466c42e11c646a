// Fuzz target of the token and line scanners: the input's first byte picks the order of the scans,
// the rest is the file they read.
#include "presets/CJuceFileIO.h"
#include "presets/PluginSpecific.h"
#include "support/FuzzScratch.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const std::filesystem::path path = fuzzscratch::Folder("scan-fuzz") / "input";
    if (!fuzzscratch::Write(path, data + 1, size - 1)) {
        return 0;
    }
    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    CJuceFileIO file(&settings);
    if (file.OpenAbsolute(path.c_str(), "rt") != 0) {
        return 0;
    }
    unsigned order = data[0];
    // Each round scans once; stop when every scanner reports the end of the data.
    for (int round = 0; round < 100000 && !file.IsEof(); ++round) {
        char token[40];
        int i = 0;
        float f = 0;
        switch ((order >> (2 * (round % 4))) & 3u) {
        case 0:
            file.ScanString(token, 1 + round % static_cast<int>(sizeof token));
            if (std::strlen(token) >= sizeof token) {
                __builtin_trap();
            }
            break;
        case 1:
            file.ScanInt(&i);
            break;
        case 2:
            file.ScanFloat(&f);
            break;
        default:
            file.Gets(sizeof token, token);
            break;
        }
    }
    file.Close();
    return 0;
}
