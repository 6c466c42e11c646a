#include "platform/vstgui/GuiRuntime.h"

#include "platform/vstgui/XErrorFilter.h"
#include "platform/vstgui/XcbConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>
// Not part of juce_events.h: the registered descriptors of JUCE's Linux run loop, for hosts that
// drive it.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace juce {
// JUCE's Linux message loop step (juce_linux_Messaging.cpp): runs what is pending and answers
// false when nothing was.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

std::mutex runtimeMutex;
int runtimeUsers = 0;
// Held by every GuiThreadScope.
std::recursive_mutex guiThreadMutex;
// Plain pointers, never destroyed by a static destructor: a host may unload the library, or end
// the process, while users still hold the runtime, and by then JUCE's own static objects may be
// gone. JUCE is then left standing; only the last stop() takes it down.
juce::ScopedJuceInitialiser_GUI* runtime = nullptr;
// A reference of our own on the library that holds this code, taken while the runtime runs:
// JUCE's objects and its timer thread live in it, so a host's unload must not unmap it under
// them. It is given back by the last stop(): a host that closes its instances before unloading,
// as hosts should, then unloads the library for good. (A host that closed an instance after
// unloading would be calling into a library it gave up.)
void* ownLibrary = nullptr;
kit::GuiRuntime::WindowSetup windowSetup = nullptr;
// Whether a display opened for JUCE's windows: from then on, the runtime's X error filter stands
// while the runtime runs. A process that never shows a window never loads Xlib for it.
bool displayPrepared = false;

// Upper bound of messages run by one dispatch, so that a host idle always returns.
constexpr int kMaxMessagesPerDispatch = 256;

// Opens a connection of its own to the display named by DISPLAY and hands it to `use`; false
// when none can be opened. A server that is slow to accept (its listening queue full while many
// clients connect at once) refuses a connection now and then, and a window about to open must not
// lose its setup to that: it is asked a few times. The requests go through XCB with their errors
// answered to us, never to the process's X error handler.
template <typename F> bool withDisplay(F&& use) {
    constexpr int kAttempts = 20;
    kit::XcbConnection connection;
    if (!connection.connect(kAttempts)) {
        return false;
    }
    use(connection);
    return true;
}

// Whether libX11, which JUCE's windows need, can be loaded. Loaded as JUCE loads it, so that a
// process without X libraries still runs.
bool isX11Loadable() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11) {
        return false;
    }
    dlclose(x11);
    return true;
}

// Window manager atoms that JUCE looks up without creating them, and then uses unchecked when it
// makes a window (WM_PROTOCOLS as a property name). On a server where no window manager or
// toolkit has made them yet (a bare Xvfb), that use is an X error, and without an error handler
// Xlib ends the process. Making them first is harmless everywhere else.
constexpr const char* kWindowManagerAtoms[] = {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",
                                               "WM_CHANGE_STATE", "WM_STATE"};

// One more reference on the shared object (or program) that holds this code; null when it
// cannot be named.
void* referenceOwnLibrary() {
    Dl_info info{};
    if (dladdr(&runtimeUsers, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
        return nullptr;
    }
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

} // namespace

void kit::GuiRuntime::start() {
    std::lock_guard lock(runtimeMutex);
    if (runtimeUsers++ > 0) {
        return;
    }
    if (displayPrepared) {
        kit::XErrorFilter::attach();
    }
    {
        kit::JuceWorkScope work;
        runtime = new juce::ScopedJuceInitialiser_GUI();
    }
    ownLibrary = referenceOwnLibrary();
}

void kit::GuiRuntime::stop() {
    void* library = nullptr;
    {
        std::lock_guard lock(runtimeMutex);
        if (runtimeUsers == 0 || --runtimeUsers > 0) {
            return;
        }
        {
            kit::JuceWorkScope work; // JUCE closes its connection
            delete runtime;
            runtime = nullptr;
        }
        kit::XErrorFilter::detach();
        library = std::exchange(ownLibrary, nullptr);
    }
    if (library != nullptr) {
        dlclose(library);
    }
}

void kit::GuiRuntime::enterEditorThread() {
    guiThreadMutex.lock();
    kit::XErrorFilter::enterJuceWork();
    kit::XErrorFilter::noteJuceDisplay();
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating()) {
        messages->setCurrentThreadAsMessageThread(); // a store, and only when the thread changes
    }
}

void kit::GuiRuntime::leaveEditorThread() {
    kit::XErrorFilter::noteJuceDisplay(); // opened during the call
    kit::XErrorFilter::leaveJuceWork();
    guiThreadMutex.unlock();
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
        available = !display.empty() && isX11Loadable() && withDisplay([](kit::XcbConnection&) {});
        probedFor = display;
        probed = true;
    }
    return available;
}

void kit::GuiRuntime::dispatchPendingMessages() {
    if (!isRunning() || !juce::MessageManager::getInstanceWithoutCreating()) {
        return;
    }
    kit::XErrorFilter::noteJuceDisplay();
    for (int i = 0; i < kMaxMessagesPerDispatch; ++i) {
        if (!juce::dispatchNextMessageOnSystemQueue(true)) {
            break;
        }
    }
    // A call that waits for the X server's answer (the pointer position, a window's place) reads
    // the events that came before it into Xlib's own queue, leaving the display's socket empty:
    // the loop above, which runs a callback only for a descriptor with data, would leave them
    // there until the next event arrives. Each callback runs once more; each takes only what is
    // queued and never waits.
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds()) {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    }
}

void kit::GuiRuntime::setWindowSetup(WindowSetup setup) {
    std::lock_guard lock(runtimeMutex);
    windowSetup = setup;
}

void kit::GuiRuntime::prepareDisplay() {
    const bool opened = withDisplay([](kit::XcbConnection& connection) {
        for (const char* name : kWindowManagerAtoms) {
            connection.atom(name, true); // answered: made by then
        }
    });
    if (!opened) {
        return;
    }
    WindowSetup setup = nullptr;
    {
        std::lock_guard lock(runtimeMutex);
        setup = windowSetup;
        displayPrepared = true;
        if (runtimeUsers > 0) {
            kit::XErrorFilter::attach();
        }
    }
    if (setup != nullptr) {
        setup();
    }
}
