#include "platform/vstgui/TransientWindows.h"

// Last: Xlib's macros.
#include "platform/vstgui/XlibConnection.h"

#include <X11/Xatom.h>

namespace kit {

struct TransientWindows::Xlib : XlibConnection {
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XSetTransientForHint) setTransientForHint = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;

    bool load() {
        return loadLibrary() && find(internAtom, "XInternAtom") &&
               find(getWindowProperty, "XGetWindowProperty") && find(changeProperty, "XChangeProperty") &&
               find(setTransientForHint, "XSetTransientForHint") && find(sync, "XSync") &&
               find(translateCoordinates, "XTranslateCoordinates");
    }

    /// Whether `w` carries the property `name` (of any type).
    bool hasProperty(::Window w, const char* name) {
        const Atom atom = internAtom(display, name, True);
        if (atom == None) {
            return false;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const bool read = getWindowProperty(display, w, atom, 0, 0, False, AnyPropertyType, &type, &format,
                                            &count, &left, &data) == Success;
        if (data) {
            freeData(data);
        }
        return read && type != None;
    }
};

TransientWindows::TransientWindows() {
    constexpr int kAttempts = 20;
    auto x = std::make_unique<Xlib>();
    if (x->load() && x->connect(kAttempts)) {
        xlib = std::move(x);
    }
}

TransientWindows::~TransientWindows() = default;

unsigned long TransientWindows::topLevelWindowOf(unsigned long window) {
    if (!xlib || window == 0) {
        return 0;
    }
    Xlib& x = *xlib;
    ::Window managed = 0, below = 0;
    for (::Window w = window; w != 0;) {
        bool failed = false;
        const ::Window parent = x.parentOf(w, &failed);
        if (failed) {
            return 0;
        }
        if (x.hasProperty(w, "WM_STATE")) {
            managed = w;
        }
        below = w;
        w = parent;
    }
    return managed != 0 ? managed : below;
}

bool TransientWindows::screenAreaOf(unsigned long window, ScreenArea& area) {
    if (!xlib || window == 0) {
        return false;
    }
    Xlib& x = *xlib;
    XWindowAttributes attributes{};
    ::Window child = 0;
    if (!x.getWindowAttributes(x.display, window, &attributes) ||
        !x.translateCoordinates(x.display, window, attributes.root, 0, 0, &area.x, &area.y, &child)) {
        return false;
    }
    area.width = attributes.width;
    area.height = attributes.height;
    return true;
}

unsigned long TransientWindows::makeDialogOf(unsigned long dialog, unsigned long owner) {
    const ::Window parent = topLevelWindowOf(owner); // 0 without a connection
    if (parent == 0 || dialog == 0 || parent == dialog) {
        return 0;
    }
    Xlib& x = *xlib;
    x.setTransientForHint(x.display, dialog, parent);
    const Atom type = x.internAtom(x.display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialogType = x.internAtom(x.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x.changeProperty(x.display, dialog, type, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&dialogType), 1);
    // Carried out before the caller maps the window on its own connection.
    x.sync(x.display, False);
    return parent;
}

} // namespace kit
