#include "plugin/JuceRuntime.h"

#include "platform/vstgui/GuiRuntime.h"
#include "plugin/CMapLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int kTooltipDelayMs = 300;
constexpr int kPeerHandlingRuns = 3;
constexpr int kPeerHandlingMs = 2;

std::recursive_mutex runtimeMutex;
int runtimeUsers = 0;
// Plain pointers, deleted by the last juceTerminate: nothing of JUCE may be destroyed when the
// library unloads, after JUCE itself is gone.
juce::TooltipWindow* tooltipWindow = nullptr;
CMapLookAndFeel* dialogLook = nullptr;
// Whether the dialog look was made JUCE's default. JUCE keeps its default look in its Desktop,
// whose construction on Linux asks the desktop settings (theme, scale) by running
// /usr/bin/gsettings as a child process whenever the X server publishes none. The Desktop, the
// tooltip window with it, is therefore made only when the first window is about to show (the
// GUI kit's window setup): a host that scans or plays instances without opening their editors
// never has a child process started in its process.
bool dialogLookDefault = false;

// The GUI kit's window setup: the dialog look as JUCE's default and the tooltip window, once per
// run of the runtime, while the plug-in holds it.
void makeWindowParts() {
    std::lock_guard lock(runtimeMutex);
    if (runtimeUsers == 0 || dialogLookDefault) {
        return;
    }
    juce::LookAndFeel::setDefaultLookAndFeel(dialogLook);
    dialogLookDefault = true;
    tooltipWindow = new juce::TooltipWindow(nullptr, kTooltipDelayMs);
}

} // namespace

void juceInit() {
    std::lock_guard lock(runtimeMutex);
    kit::GuiRuntime::start();
    if (runtimeUsers++ > 0) {
        return;
    }
    juce::Font::setFallbackFontName("Verdana");
    dialogLook = new CMapLookAndFeel();
    kit::GuiRuntime::setWindowSetup(makeWindowParts);
}

void juceTerminate() {
    std::lock_guard lock(runtimeMutex);
    if (runtimeUsers == 0) {
        return;
    }
    if (--runtimeUsers == 0) {
        // No editor is left to run JUCE: the windows go on this thread, which is JUCE's message
        // thread from here on.
        if (auto* messages = juce::MessageManager::getInstanceWithoutCreating()) {
            messages->setCurrentThreadAsMessageThread();
        }
        kit::GuiRuntime::setWindowSetup(nullptr);
        if (tooltipWindow) {
            tooltipWindow->removeFromDesktop();
            delete tooltipWindow;
            tooltipWindow = nullptr;
        }
        const int windows = juce::TopLevelWindow::getNumTopLevelWindows();
        for (int i = 0; i < windows; ++i) {
            if (juce::TopLevelWindow* window = juce::TopLevelWindow::getTopLevelWindow(0)) {
                window->removeFromDesktop();
                delete window;
                jucePostDeletePeerHandling();
            }
        }
        if (dialogLookDefault) {
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
            dialogLookDefault = false;
        }
        delete dialogLook;
        dialogLook = nullptr;
    }
    kit::GuiRuntime::stop();
}

void jucePostDeletePeerHandling() {
    if (!juce::MessageManager::getInstanceWithoutCreating()) {
        return;
    }
    for (int i = 0; i < kPeerHandlingRuns; ++i) {
        kit::GuiRuntime::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPeerHandlingMs));
    }
}
