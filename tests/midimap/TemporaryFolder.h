#pragma once

#include "support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <string>

// A fresh folder under the system's temporary directory, deleted with everything in it at the end.
class TemporaryFolder {
public:
    TemporaryFolder() : mRoot(fluxtest::makeUniqueTempFolder("fluxgrid-midimap")) {}
    ~TemporaryFolder() {
        if (mRoot != juce::File()) {
            mRoot.deleteRecursively();
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const juce::File& root() const { return mRoot; }

    // Writes text (UTF-8) to a file in the folder and answers it.
    juce::File write(const std::string& fileName, const std::string& text) const {
        const juce::File file = mRoot.getChildFile(fileName);
        file.replaceWithData(text.data(), text.size());
        return file;
    }

private:
    juce::File mRoot;
};
