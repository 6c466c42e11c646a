// fluxgrid-factory-bank: writes a bank exchange file (".xqb") from preset texts kept outside a
// library, as the build makes the factory bank that the bundles carry in Resources/autoload/.
//
//     fluxgrid-factory-bank -o OUT.xqb BANK SUB-BANK TEXT...
//
// Each TEXT is a preset's parameter text ("KEYWORD VALUE" lines, "#" comment lines); the preset is
// named after the file name without its extension, and the presets keep the order given.
#include "presets/BankExchange.h"
#include "presets/CBank.h"
#include "presets/CCPFileIO.h"
#include "presets/PluginSpecific.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kUsageError = 2;

int usage() {
    std::fprintf(stderr, "usage: fluxgrid-factory-bank -o OUT.xqb BANK SUB-BANK TEXT...\n");
    return kUsageError;
}

// Names are read back as their first word: they must be one token of the library's names.
bool isName(const std::string& name) {
    if (name.empty() || name.size() > 100) {
        return false;
    }
    for (const char c : name) {
        if (c < 33 || c > 122) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[1], "-o") != 0) {
        return usage();
    }
    const std::filesystem::path output = std::filesystem::absolute(argv[2]);
    BankExchange::SubBankOfTexts subBank{argv[4], {}};
    const std::string bankName = argv[3];
    if (!isName(bankName) || !isName(subBank.name)) {
        std::fprintf(stderr, "fluxgrid-factory-bank: bank and sub-bank names are single words\n");
        return kUsageError;
    }
    for (int i = 5; i < argc; ++i) {
        const std::filesystem::path text = std::filesystem::absolute(argv[i]);
        const std::string name = text.stem().string();
        if (!isName(name) || !std::filesystem::is_regular_file(text)) {
            std::fprintf(stderr, "fluxgrid-factory-bank: not a preset text with a one-word name: %s\n",
                         argv[i]);
            return 1;
        }
        subBank.presets.push_back({name, text.string()});
    }

    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    settings.SetProductTexts();
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(&settings));
    if (file->OpenAbsolute(output.string().c_str(), "wb") != 0) {
        std::fprintf(stderr, "fluxgrid-factory-bank: cannot write %s\n", output.string().c_str());
        return 1;
    }
    CBank bank(&settings);
    const int code = BankExchange(bank).ExportTexts(file.get(), bankName, {subBank});
    if (file->Close() != 0 || code != 0) {
        std::fprintf(stderr, "fluxgrid-factory-bank: the bank could not be written (%d)\n", code);
        std::filesystem::remove(output);
        return 1;
    }
    std::printf("wrote %s: bank %s, %zu presets\n", output.string().c_str(), bankName.c_str(),
                subBank.presets.size());
    return 0;
}
