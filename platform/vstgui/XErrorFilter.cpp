// JUCE's window system (its connection to the X server) is declared with Xlib's types.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/vstgui/XErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using GetErrorText = int (*)(Display*, int, char*, int);

// attach() and detach().
std::mutex filterMutex;
// Our reference on libX11 while our handler is set, and its calls.
void* x11 = nullptr;
SetErrorHandler setErrorHandler = nullptr;
std::atomic<GetErrorText> getErrorText{nullptr};
// Whether our library is held loaded for good (our handler could not be taken out).
bool pinned = false;

// The handlers ours replaced, one for each time it was set in front of another: ours may be set
// again while an earlier setting is still reached through a handler set after it (which passes
// errors on to ours). A call of ours passes an error on to the handler its own setting replaced:
// the first call of an error to the last one, a call made again for the same error (through the
// handler set after ours) to the one before, and so on. Entries are only added at the end and
// counted off; an entry counted off keeps its value for a call under way.
constexpr int kMaxSettings = 16;
std::atomic<XErrorHandler> replaced[kMaxSettings];
std::atomic<int> settings{0};

// Read by the handler, on whichever thread Xlib reports an error.
std::atomic<bool> active{false};           // the runtime runs: JUCE's errors are taken
std::atomic<bool> attaching{false};        // between a setting of ours and the store of what it replaced
std::atomic<Display*> juceDisplay{nullptr}; // JUCE's connection, once noted
std::atomic<int> running{0};                // calls of our handler under way
std::atomic<long> taken{0};
thread_local int juceWork = 0;
// The calls of our handler under way on this thread for one error.
thread_local int depth = 0;

bool isJuces(Display* display) {
    Display* juce = juceDisplay.load();
    return display != nullptr && (display == juce || (juce == nullptr && juceWork > 0));
}

void log(Display* display, const XErrorEvent& error) {
    char text[160] = "";
    if (const GetErrorText get = getErrorText.load()) {
        get(display, error.error_code, text, static_cast<int>(sizeof text));
    }
    juce::Logger::writeToLog(juce::String::formatted(
        "Fluxgrid: X error of the editor's own connection, not passed to the host: %s (error %d, "
        "request %d.%d, resource 0x%lx, serial %lu)",
        text, static_cast<int>(error.error_code), static_cast<int>(error.request_code),
        static_cast<int>(error.minor_code), error.resourceid, error.serial));
}

int filter(Display* display, XErrorEvent* error) {
    running.fetch_add(1);
    const int level = depth++;
    const struct Done {
        ~Done() {
            --depth;
            running.fetch_sub(1);
        }
    } done;
    if (level == 0 && active.load() && isJuces(display)) {
        log(display, *error);
        taken.fetch_add(1);
        return 0;
    }
    // Reported on another thread in the instant between a setting of ours and the store of the
    // handler it replaced.
    while (attaching.load()) {
        std::this_thread::yield();
    }
    const int index = settings.load() - 1 - level;
    const XErrorHandler next = index >= 0 ? replaced[index].load() : nullptr;
    return next != nullptr ? next(display, error) : 0;
}

// Keeps the shared object (or program) that holds this code loaded until the process ends.
void pinOwnLibrary() {
    Dl_info info{};
    if (dladdr(&running, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

bool loadX11() {
    if (x11 != nullptr) {
        return true;
    }
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    const auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    if (set == nullptr) {
        dlclose(library);
        return false;
    }
    x11 = library;
    setErrorHandler = set;
    getErrorText.store(reinterpret_cast<GetErrorText>(dlsym(library, "XGetErrorText")));
    return true;
}

} // namespace

void kit::XErrorFilter::attach() {
    std::lock_guard lock(filterMutex);
    active.store(true);
    if (!loadX11()) {
        return;
    }
    const int count = settings.load();
    if (count == kMaxSettings) {
        return; // set that often behind others' handlers: the last setting stands
    }
    attaching.store(true);
    const XErrorHandler current = setErrorHandler(&filter);
    if (current != &filter) {
        replaced[count].store(current);
        settings.store(count + 1);
    }
    attaching.store(false);
}

void kit::XErrorFilter::detach() {
    std::lock_guard lock(filterMutex);
    active.store(false);
    juceDisplay.store(nullptr);
    const int count = settings.load();
    if (count == 0) {
        return;
    }
    const XErrorHandler current = setErrorHandler(replaced[count - 1].load());
    if (current != &filter) {
        // Set after ours, and it may pass errors on to ours: it stays the process's handler, and
        // ours stays behind it, passing every error on.
        setErrorHandler(current);
        if (!pinned) {
            pinOwnLibrary();
            pinned = true;
        }
        return;
    }
    settings.store(count - 1);
    if (count > 1 || pinned) {
        return; // still reached through a handler set after an earlier setting
    }
    // A call that began before ours was taken out ends before the library may go.
    while (running.load() > 0) {
        std::this_thread::yield();
    }
    dlclose(x11);
    x11 = nullptr;
    setErrorHandler = nullptr;
    getErrorText.store(nullptr);
}

void kit::XErrorFilter::noteJuceDisplay() {
    if (const auto* windows = juce::XWindowSystem::getInstanceWithoutCreating()) {
        juceDisplay.store(windows->getDisplay());
    }
}

void kit::XErrorFilter::enterJuceWork() {
    ++juceWork;
}

void kit::XErrorFilter::leaveJuceWork() {
    --juceWork;
}

long kit::XErrorFilter::takenCount() {
    return taken.load();
}
