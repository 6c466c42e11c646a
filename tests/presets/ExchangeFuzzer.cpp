// Fuzz target of the bank exchange import: the input is an exchange file, imported into an empty library
// of a data directory of its own. A file the import takes is exported again and read back: the export
// must succeed and carry the same groups and pairs (the import writes each name whole, so only the
// structure and the pairs are compared).
#include "presets/BankExchange.h"
#include "presets/CBank.h"
#include "presets/CJuceFileIO.h"
#include "presets/PluginSpecific.h"
#include "support/FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
const std::filesystem::path& scratch() {
    static const std::filesystem::path& folder = []() -> const std::filesystem::path& {
        const auto& path = fuzzscratch::Folder("exchange-fuzz");
        ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

bool sameContent(const CBank& a, const CBank& b) {
    if (a.GetNbSubBank() != b.GetNbSubBank()) {
        return false;
    }
    for (int s = 0; s < a.GetNbSubBank(); ++s) {
        const CSubBank* x = a.GetSubBankAt(s);
        const CSubBank* y = b.GetSubBankAt(s);
        if (x->GetNbPresets() != y->GetNbPresets()) {
            return false;
        }
        for (int p = 0; p < x->GetNbPresets(); ++p) {
            const CPreset* u = x->GetPresetAt(p);
            const CPreset* v = y->GetPresetAt(p);
            // A pair whose id the exporter takes for a header or comment line is dropped with its line.
            int k = 0;
            for (int j = 0; j < u->GetNbParams(); ++j) {
                const CParam* param = u->GetParamAt(j);
                if (std::strcmp(param->GetID(), "Nom") == 0 || param->GetID()[0] == '#') {
                    continue;
                }
                const CParam* again = v->GetParamAt(k++);
                if (again == nullptr || std::strcmp(param->GetID(), again->GetID()) != 0 ||
                    std::strcmp(param->GetValue(), again->GetValue()) != 0) {
                    return false;
                }
            }
            if (k != v->GetNbParams()) {
                return false;
            }
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path input = scratch() / "input.xqb";
    const std::filesystem::path output = scratch() / "output.xqb";
    if (!fuzzscratch::Write(input, data, size)) {
        return 0;
    }
    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    settings.SetProductTexts();
    std::filesystem::remove_all(scratch() / PluginSpecific::kProductId);

    CBank imported(&settings);
    CJuceFileIO file(&settings);
    if (file.OpenAbsolute(input.c_str(), "rb") != 0) {
        return 0;
    }
    const int code = BankExchange(imported).ImportBank(settings.saveFolder, &file);
    file.Close();
    if (code != 0) {
        // A refused file leaves nothing behind.
        if (std::filesystem::exists(scratch() / PluginSpecific::kProductId / settings.saveFolder) &&
            !std::filesystem::is_empty(scratch() / PluginSpecific::kProductId / settings.saveFolder)) {
            __builtin_trap();
        }
        return 0;
    }
    if (imported.folderNumber != 0) {
        __builtin_trap();
    }

    CBank exported(&settings);
    CJuceFileIO out(&settings);
    if (out.OpenAbsolute(output.c_str(), "wb") != 0) {
        return 0;
    }
    if (BankExchange(exported).ExportBank(&out, BankExchange::kModeBank, settings.saveFolder, 0, -1, -1) !=
            0 ||
        out.Close() != 0) {
        __builtin_trap();
    }

    CBank reread(&settings);
    CJuceFileIO in(&settings);
    if (in.OpenAbsolute(output.c_str(), "rb") != 0 || BankExchange(reread).ReadBank(&in) != 0) {
        __builtin_trap();
    }
    in.Close();
    if (!sameContent(imported, reread)) {
        __builtin_trap();
    }
    return 0;
}
