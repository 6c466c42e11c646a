#pragma once

#include <juce_core/juce_core.h>

#include <stdlib.h>

#include <string>

// A folder made for this caller alone under the system's temporary directory (mkdtemp), so tests
// running side by side in several processes never share one. Empty file when it cannot be made.
inline juce::File makeUniqueTempFolder(const std::string& prefix) {
    const juce::File base = juce::File::getSpecialLocation(juce::File::tempDirectory);
    std::string pattern = base.getChildFile(juce::String(prefix) + "-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(pattern);
}
