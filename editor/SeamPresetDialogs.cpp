#include "editor/SeamPresetDialogs.h"

#include "platform/vstgui/GuiSeam.h"

SeamPresetDialogs::SeamPresetDialogs() : owner(std::this_thread::get_id()) {}

bool SeamPresetDialogs::choose(bool save, const juce::String& title, const juce::File& initial,
                               const juce::String& patterns, juce::File& chosen) {
    if (!onOwnerThread()) {
        return false;
    }
    kit::FileRequest request;
    request.title = title.toStdString();
    request.initialPath = initial.getFullPathName().toStdString();
    request.patterns = patterns.toStdString();
    const std::optional<std::string> path =
        save ? kit::guiSeam().chooseFileToSave(request) : kit::guiSeam().chooseFileToOpen(request);
    // Only a full path names a file the user chose.
    if (!path || !juce::File::isAbsolutePath(juce::String::fromUTF8(path->c_str()))) {
        return false;
    }
    chosen = juce::File(juce::String::fromUTF8(path->c_str()));
    return true;
}

bool SeamPresetDialogs::browseForFileToOpen(const juce::String& title, const juce::File& initial,
                                            const juce::String& patterns, juce::File& chosen) {
    return choose(false, title, initial, patterns, chosen);
}

bool SeamPresetDialogs::browseForFileToSave(const juce::String& title, const juce::File& initial,
                                            const juce::String& patterns, juce::File& chosen) {
    return choose(true, title, initial, patterns, chosen);
}

bool SeamPresetDialogs::showOkCancelBox(const juce::String& title, const juce::String& message,
                                        const juce::String& okText, const juce::String& cancelText) {
    return onOwnerThread() &&
           kit::guiSeam().askOkCancel(kit::DialogIcon::warning, title.toStdString(), message.toStdString(),
                                      okText.toStdString(), cancelText.toStdString());
}

void SeamPresetDialogs::showMessageBox(const juce::String& title, const juce::String& message) {
    if (onOwnerThread()) {
        kit::guiSeam().showMessage(kit::DialogIcon::warning, title.toStdString(), message.toStdString());
    }
}

ScopedSeamPresetDialogs::ScopedSeamPresetDialogs() {
    if (PresetDialogs::current() == nullptr) {
        PresetDialogs::install(&dialogs);
        installed = true;
    }
}

ScopedSeamPresetDialogs::~ScopedSeamPresetDialogs() {
    if (installed && PresetDialogs::current() == &dialogs) {
        PresetDialogs::install(nullptr);
    }
}
