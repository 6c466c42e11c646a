#pragma once

#include <juce_core/juce_core.h>

// The questions the file access asks the user: which bank file to import, where to export one, and
// whether to replace an existing file. A host build installs an implementation that shows the real
// dialogs (and, where no display can be opened, logs the question and takes the default answer);
// tests install scripted answers. With nothing installed every question takes its default answer:
// cancel.
class PresetDialogs {
public:
    virtual ~PresetDialogs() = default;

    // Asks for one existing file. patterns: wildcards separated by ';' ("*.xqb"); initial: the folder
    // (or file) the chooser starts at. Answers true and sets chosen, or false when cancelled.
    virtual bool browseForFileToOpen(const juce::String& title, const juce::File& initial,
                                     const juce::String& patterns, juce::File& chosen) = 0;
    // Asks for a file to save to, without a replacement warning of its own. As above.
    virtual bool browseForFileToSave(const juce::String& title, const juce::File& initial,
                                     const juce::String& patterns, juce::File& chosen) = 0;
    // A modal box with a warning icon and two buttons. Answers true for okText, false for cancelText
    // or when the box is closed.
    virtual bool showOkCancelBox(const juce::String& title, const juce::String& message,
                                 const juce::String& okText, const juce::String& cancelText) = 0;
    // A modal notice with a warning icon and an OK button; returns when it is dismissed. The default
    // shows nothing.
    virtual void showMessageBox(const juce::String& title, const juce::String& message);

    // The installed dialogs, or null.
    static PresetDialogs* current();
    // Installs dialogs (not owned) for the whole process; null removes them.
    static void install(PresetDialogs* dialogs);
};
