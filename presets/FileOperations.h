#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The file-system operations through which the library's file access changes the disk. The real
// ones are JUCE's; tests install a derived object that makes chosen operations fail.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // A new output stream on file (which does not exist yet), writing through a buffer of bufferSize.
    virtual std::unique_ptr<juce::FileOutputStream> createOutputStream(const juce::File& file,
                                                                       size_t bufferSize);
    // Puts from in the place of to in one step (to may exist); from is gone afterwards.
    virtual bool replaceFile(const juce::File& from, const juce::File& to);
    // Moves from to to; an existing file (or empty folder) to is deleted first.
    virtual bool moveFile(const juce::File& from, const juce::File& to);
    // Deletes a file or an empty folder; a missing one counts as deleted.
    virtual bool deleteFile(const juce::File& file);
    // Deletes a folder with everything in it.
    virtual bool deleteRecursively(const juce::File& folder);
    // Creates a folder with its missing parents; an existing folder is success.
    virtual bool createDirectory(const juce::File& folder);

    // The operations in use: the installed ones, else JUCE's.
    static FileOperations& current();
    // Installs ops (not owned) for the whole process; null goes back to JUCE's. For tests.
    static void install(FileOperations* ops);
};
