#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The process-wide product settings: the product and brand identifiers and the names under which the
// preset library, the control maps and the auxiliary files live in the data directory. The first
// plug-in instance makes it, sets the product texts right after, and the last instance deletes it.
// Nothing is written after start-up, so every thread may read it without a lock.
class PluginSpecific {
public:
    // Sets productId and brandId from the arguments and the fixed folder and file names;
    // registryKey, bankExtension and fileDialogFilter start empty.
    PluginSpecific(const char* productIdText, const char* brandIdText);

    // Sets registryKey, bankExtension and fileDialogFilter to the product's own values
    // (the plug-in class calls it right after making the record).
    void SetProductTexts();

    std::string registryKey;      // "Software\Pelmora\Zalk Fluxgrid 2", not used on this platform
    std::string productId;        // name of the data directory, "ZalkFluxgrid2"
    std::string bankExtension;    // ".xqb", extension of the bank exchange files
    std::string fileDialogFilter; // "Fluxgrid Preset File (*.xqb)|*.xqb||"
    std::string saveFolder;       // "save", the preset library
    std::string controlMidiFile;  // "save/controlMidi", the old controller template
    std::string controlFolder;    // "control", the MIDI control maps
    std::string pathSeparator;    // "/"
    std::string treeCacheFile;    // "xqbt.dat"
    std::string sessionFile;      // "session.dat"
    std::string runningPrefix;    // "running"
    std::string modifiedPrefix;   // "modified"
    std::string brandId;          // "ZALK", the id of the first chunk of binary library files

    static constexpr const char* kProductId = "ZalkFluxgrid2";
    static constexpr const char* kBrandId = "ZALK";
    static constexpr const char* kDisplayName = "Zalk Fluxgrid 2";
    static constexpr const char* kRegistryKey = "Software\\Pelmora\\Zalk Fluxgrid 2";
    static constexpr const char* kBankExtension = ".xqb";
    static constexpr const char* kFileDialogFilter = "Fluxgrid Preset File (*.xqb)|*.xqb||";
};

// The data directory: one folder per product inside the user's configuration folder
// ($XDG_CONFIG_HOME, or ~/.config when that is unset, empty or not an absolute path).
// Every folder and file of the library, the control maps and the preferences lies inside it.
class PluginDataDirectory {
public:
    // The data directory named by folderName, created (with its parents) when it is missing; a failure
    // to create it is not reported: the code that opens files in it reports theirs. displayName and
    // registryKey are not used on this platform.
    static juce::File getPath(const char* folderName, const char* displayName, const char* registryKey);

    // The same folder without creating it: the one place that computes where the data directory is.
    static juce::File locate(const char* folderName);

    // The "autoload" folder of the data directory, as a full path ending with the separator.
    static std::string getAutoloadPath(const char* folderName);
};
