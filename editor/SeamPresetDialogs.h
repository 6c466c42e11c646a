// The preset library's questions (which bank file to import, where to export one, whether to
// replace a file) and its notices, asked through the GUI seam: JUCE's file choosers and boxes in a
// host, scripted answers in tests.
//
// The toolbar installs them for the time of each of its handlers (ScopedSeamPresetDialogs), on
// the GUI thread, and only when no other dialogs are installed. A question that reaches them from
// another thread meanwhile is not shown: it takes the default answer (cancel).
#pragma once

#include "presets/PresetDialogs.h"

#include <thread>

class SeamPresetDialogs final : public PresetDialogs {
public:
    SeamPresetDialogs();

    bool browseForFileToOpen(const juce::String& title, const juce::File& initial,
                             const juce::String& patterns, juce::File& chosen) override;
    bool browseForFileToSave(const juce::String& title, const juce::File& initial,
                             const juce::String& patterns, juce::File& chosen) override;
    bool showOkCancelBox(const juce::String& title, const juce::String& message, const juce::String& okText,
                         const juce::String& cancelText) override;
    void showMessageBox(const juce::String& title, const juce::String& message) override;

private:
    bool onOwnerThread() const { return std::this_thread::get_id() == owner; }
    bool choose(bool save, const juce::String& title, const juce::File& initial, const juce::String& patterns,
                juce::File& chosen);

    std::thread::id owner;
};

/// Installs a SeamPresetDialogs for the lifetime of a scope when none is installed.
class ScopedSeamPresetDialogs {
public:
    ScopedSeamPresetDialogs();
    ~ScopedSeamPresetDialogs();
    ScopedSeamPresetDialogs(const ScopedSeamPresetDialogs&) = delete;
    ScopedSeamPresetDialogs& operator=(const ScopedSeamPresetDialogs&) = delete;

private:
    SeamPresetDialogs dialogs;
    bool installed = false;
};
