#pragma once

#include <juce_core/juce_core.h>

#include <string>

class PluginSpecific;

// Keeps what the library check takes out of the library: each entry is moved, with everything in it,
// into one folder of the data directory for the whole check, "recovered/<date>_<time>" (made at the
// first move; "-2", "-3", ... is appended when it exists already), under the path it had relative to
// the data directory: save/P0/notes.txt goes to recovered/2024-05-01_14-03-22/save/P0/notes.txt. An
// entry is never moved onto another: a name taken there gets a number. Moves go through
// FileOperations.
class RecoveredItems {
public:
    RecoveredItems(PluginSpecific* settings, const char* folderName);

    // Moves the entry at relative (a path relative to the data directory). False, leaving it where it
    // was, when it is missing or the file system refuses.
    bool Recover(const std::string& relative);

    // The folder of this check; a default File until something was moved.
    const juce::File& GetFolder() const { return folder; }

private:
    juce::File dataDirectory;
    juce::String folderName;
    juce::File folder;
};
