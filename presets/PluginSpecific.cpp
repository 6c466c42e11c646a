/*
 * Builds the product's settings record with fixed folder and file names, and locates the data
 * directory. locate is the single computation of the directory; getPath also creates it, and
 * getAutoloadPath appends a child folder to it.
 */
#include "presets/PluginSpecific.h"

#include <cstdlib>

// A null product or brand text becomes an empty string.
PluginSpecific::PluginSpecific(const char* productIdText, const char* brandIdText)
    : productId(productIdText != nullptr ? productIdText : ""), saveFolder("save"),
      controlMidiFile("save/controlMidi"), controlFolder("control"),
      pathSeparator(juce::String(juce::File::getSeparatorString()).toStdString()), treeCacheFile("xqbt.dat"),
      sessionFile("session.dat"), runningPrefix("running"), modifiedPrefix("modified"),
      brandId(brandIdText != nullptr ? brandIdText : "") {}

void PluginSpecific::SetProductTexts() {
    registryKey = kRegistryKey;
    bankExtension = kBankExtension;
    fileDialogFilter = kFileDialogFilter;
}

namespace {
// The user's configuration folder by the XDG rules: a relative $XDG_CONFIG_HOME is ignored.
juce::File configurationFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative value fails this test and falls back to ~/.config.
    if (xdg != nullptr && xdg[0] == '/') {
        return juce::File(juce::String::fromUTF8(xdg));
    }
    return juce::File("~/.config");
}
} // namespace

juce::File PluginDataDirectory::locate(const char* folderName) {
    return configurationFolder().getChildFile(
        juce::String::fromUTF8(folderName != nullptr ? folderName : ""));
}

juce::File PluginDataDirectory::getPath(const char* folderName, const char*, const char*) {
    juce::File folder = locate(folderName);
    // The result of createDirectory is ignored; the folder is answered either way.
    folder.createDirectory();
    return folder;
}

std::string PluginDataDirectory::getAutoloadPath(const char* folderName) {
    // The trailing separator lets callers append a file name directly.
    return locate(folderName).getChildFile("autoload").getFullPathName().toStdString() +
           juce::String(juce::File::getSeparatorString()).toStdString();
}
