#include "platform/vstgui/GuiRuntime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace juce {
// JUCE's Linux message loop step (juce_linux_Messaging.cpp): runs what is pending and answers
// false when nothing was.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

std::mutex runtimeMutex;
int runtimeUsers = 0;
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;

// Upper bound of messages run by one dispatch, so that a host idle always returns.
constexpr int kMaxMessagesPerDispatch = 256;

bool probeDisplay() {
    // libX11 is loaded the way JUCE loads it, so that a process without X libraries still runs.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11)
        return false;
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    bool available = false;
    if (open && close) {
        if (void* display = open(nullptr)) {
            available = true;
            close(display);
        }
    }
    dlclose(x11);
    return available;
}

} // namespace

void kit::GuiRuntime::start() {
    std::lock_guard lock(runtimeMutex);
    if (runtimeUsers++ == 0)
        runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void kit::GuiRuntime::stop() {
    std::lock_guard lock(runtimeMutex);
    if (runtimeUsers == 0)
        return;
    if (--runtimeUsers == 0)
        runtime.reset();
}

bool kit::GuiRuntime::isRunning() {
    std::lock_guard lock(runtimeMutex);
    return runtimeUsers > 0;
}

bool kit::GuiRuntime::isDisplayAvailable() {
    static std::mutex probeMutex;
    static std::string probedFor;
    static bool probed = false;
    static bool available = false;
    const char* env = std::getenv("DISPLAY");
    const std::string display = env ? env : "";
    std::lock_guard lock(probeMutex);
    if (!probed || display != probedFor) {
        available = !display.empty() && probeDisplay();
        probedFor = display;
        probed = true;
    }
    return available;
}

void kit::GuiRuntime::dispatchPendingMessages() {
    if (!isRunning() || !juce::MessageManager::getInstanceWithoutCreating())
        return;
    for (int i = 0; i < kMaxMessagesPerDispatch; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            break;
}
