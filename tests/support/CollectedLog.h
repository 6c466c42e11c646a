// Collects what is written to JUCE's log while it lives.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <initializer_list>

namespace fluxtest {

class CollectedLog final : public juce::Logger {
public:
    CollectedLog() { juce::Logger::setCurrentLogger(this); }
    ~CollectedLog() override { juce::Logger::setCurrentLogger(nullptr); }
    CollectedLog(const CollectedLog&) = delete;
    CollectedLog& operator=(const CollectedLog&) = delete;

    // How many lines hold all of these texts.
    long count(std::initializer_list<juce::String> texts) const {
        return std::count_if(lines.begin(), lines.end(), [&](const juce::String& line) {
            return std::all_of(texts.begin(), texts.end(),
                               [&](const juce::String& text) { return line.contains(text); });
        });
    }
    // Whether a line holds all of these texts.
    bool has(std::initializer_list<juce::String> texts) const { return count(texts) > 0; }

    juce::StringArray lines;

private:
    void logMessage(const juce::String& message) override { lines.add(message); }
};

} // namespace fluxtest
