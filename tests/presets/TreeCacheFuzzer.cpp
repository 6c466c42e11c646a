// Fuzz target of the tree cache reader: the input is the cache "xqbt.dat" of an empty library, left with
// "session.dat" so that the tree's construction reads it. A cache read whole gives its banks; any other
// leads back to the (empty) folders. The same bytes read directly must agree, and no name may outgrow
// the text buffer.
#include "presets/CJuceFileIO.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
const std::filesystem::path& dataDirectory() {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("fluxgrid-tree-cache-fuzz-" + std::to_string(::getpid()));
    static const bool ready = [] {
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(root); });
        return true;
    }();
    static const std::filesystem::path data = root / PluginSpecific::kProductId;
    (void)ready;
    return data;
}

void write(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A name of the tree; traps on one that the text buffer cannot hold.
std::string checked(const char* name) {
    if (std::strlen(name) >= PresetTree::kTextBufferSize)
        __builtin_trap();
    return name;
}

// Every name of the tree, "All" included, with its bank types.
std::string describe(const PresetTree& tree) {
    std::string text;
    for (int b = 0; b < tree.GetNbrFichiers(); ++b) {
        const CBank* bank = tree.GetBankAt(b);
        text += checked(bank->GetName()) + (tree.IsBankWritable(b) ? "[" : "{");
        for (int s = 0; s < bank->GetNbSubBank(); ++s) {
            const CSubBank* sub = bank->GetSubBankAt(s);
            text += checked(sub->GetName()) + "(";
            for (int p = 0; p < sub->GetNbPresets(); ++p)
                text += checked(sub->GetPresetAt(p)->GetName()) + " ";
            text += ")";
        }
        text += "]";
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& dir = dataDirectory();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "save");
    write(dir / "xqbt.dat", data, size);
    write(dir / "input.dat", data, size);
    write(dir / "session.dat", data, 0);

    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    settings.SetProductTexts();
    PresetTree tree(&settings);
    const int banks = tree.GetNbBank();
    const std::string built = describe(tree);

    tree.ClearAll();
    CJuceFileIO file(&settings);
    if (file.Open("input.dat", "rb") != 0)
        __builtin_trap();
    const int code = tree.BuildTreeCache(&file);
    file.Close();
    tree.RefreshBankAll();
    if ((code == 0) != (banks > 0))
        __builtin_trap();
    if (code == 0 && describe(tree) != built)
        __builtin_trap();
    return 0;
}
