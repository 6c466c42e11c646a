// Fuzz target of the tree cache reader: the input is the cache "xqbt.dat" of an empty library, left with
// "session.dat" so that the tree's construction reads it. A cache read whole gives its banks; any other
// leads back to the (empty) folders. The same bytes read directly must agree, and no name may outgrow
// the text buffer.
#include "presets/CJuceFileIO.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"
#include "support/FuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
const std::filesystem::path& dataDirectory() {
    static const std::filesystem::path data = [] {
        const auto& root = fuzzscratch::Folder("tree-cache-fuzz");
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        return root / PluginSpecific::kProductId;
    }();
    return data;
}

// A name of the tree; traps on one that the text buffer cannot hold.
std::string checked(const char* name) {
    if (std::strlen(name) >= PresetTree::kTextBufferSize) {
        __builtin_trap();
    }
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
            for (int p = 0; p < sub->GetNbPresets(); ++p) {
                text += checked(sub->GetPresetAt(p)->GetName()) + " ";
            }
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
    if (!fuzzscratch::Write(dir / "xqbt.dat", data, size) ||
        !fuzzscratch::Write(dir / "input.dat", data, size) ||
        !fuzzscratch::Write(dir / "session.dat", data, 0)) {
        return 0;
    }

    PluginSpecific settings(PluginSpecific::kProductId, PluginSpecific::kBrandId);
    settings.SetProductTexts();
    PresetTree tree(&settings);
    const int banks = tree.GetNbBank();
    const std::string built = describe(tree);

    tree.ClearAll();
    CJuceFileIO file(&settings);
    if (file.Open("input.dat", "rb") != 0) {
        __builtin_trap();
    }
    const int code = tree.BuildTreeCache(&file);
    file.Close();
    tree.RefreshBankAll();
    if ((code == 0) != (banks > 0)) {
        __builtin_trap();
    }
    if (code == 0 && describe(tree) != built) {
        __builtin_trap();
    }
    return 0;
}
