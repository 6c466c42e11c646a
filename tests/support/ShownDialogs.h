// The dialogs of the GUI seam that show now in this process, as JUCE windows: for tests that answer
// them as a user would, or look at them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace fluxtest {

/// The top-level JUCE windows shown now (alert windows, file choosers), oldest first.
inline std::vector<juce::TopLevelWindow*> shownDialogWindows() {
    std::vector<juce::TopLevelWindow*> shown;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i) {
        juce::TopLevelWindow* window = juce::TopLevelWindow::getTopLevelWindow(i);
        if (window != nullptr && window->isVisible() && window->isOnDesktop()) {
            shown.push_back(window);
        }
    }
    return shown;
}

/// The alert window shown last; null when none is up.
inline juce::AlertWindow* shownAlert() {
    juce::AlertWindow* found = nullptr;
    for (juce::TopLevelWindow* window : shownDialogWindows()) {
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(window)) {
            found = alert;
        }
    }
    return found;
}

/// The button of `window` (or of what it holds) showing `text`; null when none.
inline juce::Button* buttonOf(juce::Component& window, const juce::String& text) {
    if (auto* button = dynamic_cast<juce::Button*>(&window); button && button->getButtonText() == text) {
        return button;
    }
    for (juce::Component* child : window.getChildren()) {
        if (juce::Button* found = buttonOf(*child, text)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace fluxtest
