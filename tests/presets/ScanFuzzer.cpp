// Fuzz target of the token and line scanners: the input's first byte picks the order of the scans,
// the rest is the file they read.
#include "presets/CJuceFileIO.h"
#include "presets/PluginSpecific.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const std::string path = "/tmp/fluxgrid-scan-fuzz-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        return 0;
    }
    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    CJuceFileIO file(&settings);
    if (file.OpenAbsolute(path.c_str(), "rt") != 0)
        return 0;
    unsigned order = data[0];
    // Each round scans once; stop when every scanner reports the end of the data.
    for (int round = 0; round < 100000 && !file.IsEof(); ++round) {
        char token[40];
        int i = 0;
        float f = 0;
        switch ((order >> (2 * (round % 4))) & 3u) {
        case 0:
            file.ScanString(token, 1 + round % static_cast<int>(sizeof token));
            if (std::strlen(token) >= sizeof token)
                __builtin_trap();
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
    ::unlink(path.c_str());
    return 0;
}
