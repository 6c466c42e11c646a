/*
 * Forwards each file-system operation to the matching juce::File call. A process-wide pointer lets
 * tests swap in another object.
 */
#include "presets/FileOperations.h"

#include <atomic>

std::unique_ptr<juce::FileOutputStream> FileOperations::createOutputStream(const juce::File& file,
                                                                           size_t bufferSize) {
    return std::make_unique<juce::FileOutputStream>(file, bufferSize);
}

bool FileOperations::replaceFile(const juce::File& from, const juce::File& to) {
    return from.replaceFileIn(to);
}

bool FileOperations::moveFile(const juce::File& from, const juce::File& to) {
    return from.moveFileTo(to);
}

bool FileOperations::deleteFile(const juce::File& file) {
    return file.deleteFile();
}

bool FileOperations::deleteRecursively(const juce::File& folder) {
    return folder.deleteRecursively();
}

bool FileOperations::createDirectory(const juce::File& folder) {
    return folder.createDirectory().wasOk();
}

namespace {
// Atomic, with release on install and acquire on load, so a thread calling current sees the
// installed object fully built.
std::atomic<FileOperations*> installedOperations{nullptr};
} // namespace

FileOperations& FileOperations::current() {
    // Built once on first use; it serves whenever nothing is installed.
    static FileOperations real;
    FileOperations* ops = installedOperations.load(std::memory_order_acquire);
    return ops != nullptr ? *ops : real;
}

void FileOperations::install(FileOperations* ops) {
    installedOperations.store(ops, std::memory_order_release);
}
