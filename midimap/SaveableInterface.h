#pragma once

namespace juce {
class File;
}

// Something that is kept in one file of its own.
class SaveableInterface {
public:
    // Reads the file into the object, adding to what it holds; an unreadable file changes nothing.
    virtual void load(const juce::File& file) = 0;
    // Writes the object to the file; write errors are not reported.
    virtual void save(const juce::File& file) const = 0;

protected:
    ~SaveableInterface() = default;
};
