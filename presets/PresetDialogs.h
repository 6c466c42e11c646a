#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The questions the file access asks the user: which bank file to import, where to export one, and
// whether to replace an existing file. A host build installs an implementation that shows the real
// dialogs (and, where no display can be opened, logs the question and takes the default answer);
// tests install scripted answers. With nothing installed every question takes its default answer:
// cancel.
//
// The dialogs are installed for the whole process, and the library may ask from any thread (an
// instance's bank autoload runs on the thread that makes it, while an editor installs and removes
// its dialogs on its own). Whoever asks holds the dialogs it got from current() for the time of
// its call: dialogs removed meanwhile live on until that call returns.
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
    static std::shared_ptr<PresetDialogs> current();
    // Installs dialogs for the whole process (null removes them); answers the ones installed before.
    static std::shared_ptr<PresetDialogs> install(std::shared_ptr<PresetDialogs> dialogs);
    // Installs dialogs only when none are; answers whether it did.
    static bool installIfNone(const std::shared_ptr<PresetDialogs>& dialogs);
    // Removes dialogs when they are the installed ones; nothing otherwise.
    static void uninstall(const PresetDialogs* dialogs);
};
