// Fuzz target of the chunk reader: reads chunks from the input until a read fails, taking each
// payload out as text (into destinations of several sizes) and as a number.
#include "presets/CChunk.h"
#include "presets/CJuceFileIO.h"
#include "presets/PluginSpecific.h"
#include "support/FuzzScratch.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = fuzzscratch::Folder("chunk-fuzz") / "input";
    if (!fuzzscratch::Write(path, data, size)) {
        return 0;
    }

    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    CJuceFileIO file(&settings);
    if (file.OpenAbsolute(path.c_str(), "rb") == 0) {
        CChunk chunk;
        chunk.SetFile(&file);
        static const char* const ids[] = {"ZALK", "BANK", "NBSB", "SBNK", "NBPR",
                                          "PRST", "NBPA", "PARA", "PARV"};
        for (int n = 0; chunk.Read(ids[n % 9]) == 0; ++n) {
            char small[16];
            char large[512];
            chunk.GetStringValue(small, sizeof small);
            chunk.GetStringValue(large, sizeof large);
            if (std::strlen(small) >= sizeof small || std::strlen(large) >= sizeof large) {
                __builtin_trap();
            }
            int value = 0;
            chunk.GetIntValue(&value);
        }
        file.Close();
    }
    return 0;
}
