#include "platform/vstgui/NativeKeys.h"

#include "platform/vst2/X11Keys.h"
#include "platform/vstgui/XcbConnection.h"

#include <dlfcn.h>

// Last: Xlib's macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kit {

// An Xlib display of our own, for its events and the key symbols of its keyboard map (which Xlib
// keeps up to date from those events); every request about a window goes through the XCB
// connection beneath it, with its error answered to us (see XcbConnection.h).
struct NativeKeys::Xlib {
    void* library = nullptr;
    void* xcbLibrary = nullptr;
    Display* display = nullptr;
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XPending) pending = nullptr;
    decltype(&XNextEvent) nextEvent = nullptr;
    decltype(&XLookupString) lookupString = nullptr;
    // libX11-xcb's XGetXCBConnection.
    xcb_connection_t* (*connectionOf)(Display*) = nullptr;
    XcbConnection xcb;

    Xlib() = default;
    ~Xlib() {
        if (display) {
            closeDisplay(display);
        }
        if (xcbLibrary) {
            dlclose(xcbLibrary);
        }
        if (library) {
            dlclose(library);
        }
    }
    Xlib(const Xlib&) = delete;
    Xlib& operator=(const Xlib&) = delete;

    template <typename F> static bool find(void* from, F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(from, name));
        return function != nullptr;
    }

    /// Loads the libraries and opens the display; false when something is missing.
    bool open() {
        library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        xcbLibrary = dlopen("libX11-xcb.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!library || !xcbLibrary || !find(library, openDisplay, "XOpenDisplay") ||
            !find(library, closeDisplay, "XCloseDisplay") || !find(library, pending, "XPending") ||
            !find(library, nextEvent, "XNextEvent") || !find(library, lookupString, "XLookupString") ||
            !find(xcbLibrary, connectionOf, "XGetXCBConnection")) {
            return false;
        }
        display = openDisplay(nullptr);
        return display && xcb.use(connectionOf(display));
    }

    /// Where the X server would have delivered a key event of `mask` that nobody took on the way
    /// up from `start`: the first window from `start` upwards on which some client selected it;
    /// `through` (given: the child of `start` the event comes from) becomes the child of that
    /// window on the way. 0 when none did, or when a window on the way went.
    xcb_window_t keyTarget(xcb_window_t start, std::uint32_t mask, xcb_window_t& through) {
        for (xcb_window_t w = start; w != 0;) {
            const auto attributes = xcb.attributesOf(w);
            if (!attributes) {
                return 0;
            }
            if (attributes->all_event_masks & mask) {
                return w;
            }
            if (attributes->do_not_propagate_mask & mask) {
                return 0;
            }
            through = w;
            const std::optional<xcb_window_t> parent = xcb.parentOf(w);
            if (!parent) {
                return 0;
            }
            w = *parent;
        }
        return 0;
    }
};

NativeKeys::NativeKeys(unsigned long window, unsigned long hostWindow)
    : window(window), hostWindow(hostWindow) {
    auto x = std::make_unique<Xlib>();
    const auto w = static_cast<xcb_window_t>(window);
    if (!x->open() || !x->xcb.selectEvents(w, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                                  XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW)) {
        return;
    }
    // The pointer may be there already; from now on the crossings tell.
    const auto place = x->xcb.pointerIn(w);
    const auto size = x->xcb.geometryOf(w);
    pointerOver = place && size && place->x >= 0 && place->y >= 0 && place->x < size->width &&
                  place->y < size->height;
    xlib = std::move(x);
}

NativeKeys::~NativeKeys() = default;

bool NativeKeys::isViewable() const {
    if (!xlib) {
        return true;
    }
    const auto attributes = xlib->xcb.attributesOf(static_cast<xcb_window_t>(window));
    if (!attributes) {
        // The window went; on a broken connection, nothing is watched any more.
        return !xlib->xcb.isOpen();
    }
    return attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void NativeKeys::poll(const Handler& handler) {
    // On a broken connection Xlib would call the process's handler of broken connections.
    if (!xlib || !xlib->xcb.isOpen()) {
        return;
    }
    Xlib& x = *xlib;
    while (x.pending(x.display) > 0) {
        XEvent event{};
        x.nextEvent(x.display, &event);
        if ((event.type == EnterNotify || event.type == LeaveNotify) && event.xcrossing.window == window) {
            // Into or out of a window inside ours, the pointer stays over ours.
            pointerOver = event.type == EnterNotify || event.xcrossing.detail == NotifyInferior;
            continue;
        }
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
        const std::uint32_t mask = down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_window_t through = static_cast<xcb_window_t>(window);
        const xcb_window_t target = x.keyTarget(static_cast<xcb_window_t>(hostWindow), mask, through);
        if (target == 0) {
            continue;
        }
        xcb_key_press_event_t sent{};
        sent.response_type = static_cast<std::uint8_t>(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE);
        sent.detail = static_cast<xcb_keycode_t>(event.xkey.keycode);
        sent.time = static_cast<xcb_timestamp_t>(event.xkey.time);
        sent.root = static_cast<xcb_window_t>(event.xkey.root);
        sent.event = target;
        sent.child = through;
        sent.root_x = static_cast<std::int16_t>(event.xkey.x_root);
        sent.root_y = static_cast<std::int16_t>(event.xkey.y_root);
        sent.event_x = static_cast<std::int16_t>(event.xkey.x);
        sent.event_y = static_cast<std::int16_t>(event.xkey.y);
        sent.state = static_cast<std::uint16_t>(event.xkey.state);
        sent.same_screen = static_cast<std::uint8_t>(event.xkey.same_screen ? 1 : 0);
        // A host window that went meanwhile takes nothing, quietly.
        x.xcb.sendEvent(target, mask, &sent);
    }
}

} // namespace kit
