/*
 * Moves entries of the data directory into one recovery folder per object, keeping each entry's
 * path relative to the data directory. The constructor fixes the data directory from the file
 * layer's save path. Folder creation and moves go through FileOperations::current().
 */
#include "presets/RecoveredItems.h"

#include "presets/CCPFileIO.h"
#include "presets/FileOperations.h"

#include <memory>

RecoveredItems::RecoveredItems(PluginSpecific* settings, const char* name)
    : folderName(juce::String::fromUTF8(name)) {
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(settings));
    std::string path;
    file->GetSavePath(path);
    dataDirectory = juce::File(juce::String::fromUTF8(path.c_str()));
}

bool RecoveredItems::Recover(const std::string& relative) {
    FileOperations& ops = FileOperations::current();
    const juce::File source = dataDirectory.getChildFile(juce::String::fromUTF8(relative.c_str()));
    // A dangling symbolic link is still an entry to move, though exists() reports it absent.
    if (!source.exists() && !source.isSymbolicLink()) {
        return false;
    }
    // The time-stamped folder is made only when something is first moved, then reused by every
    // later call.
    if (folder == juce::File()) {
        const juce::String stamp = juce::Time::getCurrentTime().formatted("%Y-%m-%d_%H-%M-%S");
        juce::File candidate = dataDirectory.getChildFile(folderName).getChildFile(stamp);
        // A stamp already taken within the same second gets "-2", "-3" and so on.
        for (int k = 2; candidate.exists(); ++k) {
            candidate = candidate.getSiblingFile(stamp + "-" + juce::String(k));
        }
        if (!ops.createDirectory(candidate)) {
            return false;
        }
        folder = candidate;
    }
    juce::File target = folder.getChildFile(juce::String::fromUTF8(relative.c_str()));
    if (!ops.createDirectory(target.getParentDirectory())) {
        return false;
    }
    // A name already taken in the recovery folder is given a free sibling name, so nothing is
    // overwritten.
    if (target.exists() || target.isSymbolicLink()) {
        target = target.getNonexistentSibling(true);
    }
    return ops.moveFile(source, target);
}
