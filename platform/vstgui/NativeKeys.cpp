#include "platform/vstgui/NativeKeys.h"

#include "platform/vst2/X11Keys.h"

// Last: Xlib's macros.
#include "platform/vstgui/XlibConnection.h"

#include <X11/Xutil.h>

namespace kit {

struct NativeKeys::Xlib : XlibConnection {
    decltype(&XSelectInput) selectInput = nullptr;
    decltype(&XPending) pending = nullptr;
    decltype(&XNextEvent) nextEvent = nullptr;
    decltype(&XLookupString) lookupString = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XFlush) flush = nullptr;

    bool load() {
        return loadLibrary() && find(selectInput, "XSelectInput") && find(pending, "XPending") &&
               find(nextEvent, "XNextEvent") && find(lookupString, "XLookupString") &&
               find(sendEvent, "XSendEvent") && find(flush, "XFlush");
    }

    /// Where the X server would have delivered a key event of `mask` that nobody took on the way
    /// up from `start`: the first window from `start` upwards on which some client selected it;
    /// `through` (given: the child of `start` the event comes from) becomes the child of that
    /// window on the way. 0 when none did.
    ::Window keyTarget(::Window start, long mask, ::Window& through) {
        for (::Window w = start; w != 0; w = parentOf(w)) {
            XWindowAttributes attributes{};
            if (!getWindowAttributes(display, w, &attributes)) {
                return 0;
            }
            if (attributes.all_event_masks & mask) {
                return w;
            }
            if (attributes.do_not_propagate_mask & mask) {
                return 0;
            }
            through = w;
        }
        return 0;
    }
};

NativeKeys::NativeKeys(unsigned long window, unsigned long hostWindow)
    : window(window), hostWindow(hostWindow) {
    auto x = std::make_unique<Xlib>();
    if (!x->load()) {
        return;
    }
    if (!x->connect()) {
        return;
    }
    x->selectInput(x->display, window, KeyPressMask | KeyReleaseMask);
    x->flush(x->display);
    xlib = std::move(x);
}

NativeKeys::~NativeKeys() = default;

bool NativeKeys::isViewable() const {
    if (!xlib) {
        return true;
    }
    XWindowAttributes attributes{};
    return xlib->getWindowAttributes(xlib->display, window, &attributes) == 0 ||
           attributes.map_state == IsViewable;
}

void NativeKeys::poll(const Handler& handler) {
    if (!xlib) {
        return;
    }
    Xlib& x = *xlib;
    bool sent = false;
    while (x.pending(x.display) > 0) {
        XEvent event{};
        x.nextEvent(x.display, &event);
        if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.window != window) {
            continue;
        }
        const bool down = event.type == KeyPress;
        const unsigned int code = event.xkey.keycode & 0xff;
        KeySym symbol = 0;
        char text[8];
        x.lookupString(&event.xkey, text, sizeof text, &symbol, nullptr);
        VstKeyCode key = vst2::keyCodeFromX11(symbol, event.xkey.state);
        const bool took = handler(key, down);
        // A release goes where its press went: a press the editor left, and only that, goes on
        // with its release. (The X server also sends releases of keys it never sent a press of.)
        if (down) {
            passed[code] = !took;
            if (took) {
                continue;
            }
        } else {
            const bool pressPassed = passed[code];
            passed[code] = false;
            if (!pressPassed) {
                continue;
            }
        }
        // Not the editor's: on to the host, as the X server would have delivered it there.
        const long mask = down ? KeyPressMask : KeyReleaseMask;
        ::Window through = window;
        const ::Window target = x.keyTarget(hostWindow, mask, through);
        if (target == 0) {
            continue;
        }
        event.xkey.window = target;
        event.xkey.subwindow = through;
        x.sendEvent(x.display, target, False, mask, &event);
        sent = true;
    }
    if (sent) {
        x.flush(x.display);
    }
}

} // namespace kit
