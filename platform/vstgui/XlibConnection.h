// libX11 loaded as JUCE loads it (so that a library of ours needs none to link) and a connection
// of its own to the X server named by DISPLAY, for the kit's own work with X windows. Include it
// last: Xlib's macros (None, Bool) are names elsewhere.
#pragma once

#include <dlfcn.h>

#include <chrono>
#include <thread>

// Types and declarations only: the functions are looked up in the loaded library.
#include <X11/Xlib.h>

namespace kit {

struct XlibConnection {
    void* library = nullptr;
    Display* display = nullptr;
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XFree) freeData = nullptr;

    XlibConnection() = default;
    ~XlibConnection() {
        if (display) {
            closeDisplay(display);
        }
        if (library) {
            dlclose(library);
        }
    }
    XlibConnection(const XlibConnection&) = delete;
    XlibConnection& operator=(const XlibConnection&) = delete;

    template <typename F> bool find(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }

    /// Loads the library and the functions above; false when one is missing.
    bool loadLibrary() {
        library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        return library && find(openDisplay, "XOpenDisplay") && find(closeDisplay, "XCloseDisplay") &&
               find(queryTree, "XQueryTree") && find(getWindowAttributes, "XGetWindowAttributes") &&
               find(freeData, "XFree");
    }

    /// Opens the connection; a server busy with many clients at once refuses one now and then, so
    /// it is asked up to `attempts` times, 25 ms apart. False when none opened.
    bool connect(int attempts = 1) {
        for (int attempt = 0; attempt < attempts && display == nullptr; ++attempt) {
            if (attempt > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            display = openDisplay(nullptr);
        }
        return display != nullptr;
    }

    /// The parent of `w`, 0 for the root or on failure; `failed` (when given) tells the latter.
    ::Window parentOf(::Window w, bool* failed = nullptr) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        const bool queried = queryTree(display, w, &root, &parent, &children, &count) != 0;
        if (children) {
            freeData(children);
        }
        if (failed) {
            *failed = !queried;
        }
        return queried && parent != root ? parent : 0;
    }
};

} // namespace kit
