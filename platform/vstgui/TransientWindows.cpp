/*
 * Uses a connection of its own to find the top-level window that holds an editor, to read a
 * window's position and size on screen, and to mark a dialog window as transient for that
 * top-level window. makeDialogOf builds on topLevelWindowOf. Every method answers 0 or false when
 * the connection could not be made or the X server no longer knows a window on the way.
 */
#include "platform/vstgui/TransientWindows.h"

#include "platform/vstgui/XcbConnection.h"

namespace kit {

TransientWindows::TransientWindows() {
    // If every attempt fails, xcb stays empty and each method gives its empty answer.
    constexpr int kAttempts = 20;
    auto x = std::make_unique<XcbConnection>();
    if (x->connect(kAttempts)) {
        xcb = std::move(x);
    }
}

TransientWindows::~TransientWindows() = default;

unsigned long TransientWindows::topLevelWindowOf(unsigned long window) {
    if (!xcb || window == 0) {
        return 0;
    }
    XcbConnection& x = *xcb;
    // Made by the window manager: none on a desktop without one.
    const xcb_atom_t wmState = x.atom("WM_STATE", false);
    // managed is overwritten at each higher window that carries WM_STATE, so the highest one wins;
    // below ends as the last window visited.
    xcb_window_t managed = 0, below = 0;
    for (auto w = static_cast<xcb_window_t>(window); w != 0;) {
        const std::optional<xcb_window_t> parent = x.parentOf(w);
        if (!parent) {
            return 0;
        }
        // Without the atom, no window is checked for WM_STATE and the answer falls back to below.
        if (wmState != XCB_ATOM_NONE) {
            const std::optional<bool> carries = x.hasProperty(w, wmState);
            // The window went during the walk.
            if (!carries) {
                return 0;
            }
            if (*carries) {
                managed = w;
            }
        }
        below = w;
        w = *parent;
    }
    return managed != 0 ? managed : below;
}

bool TransientWindows::screenAreaOf(unsigned long window, ScreenArea& area) {
    if (!xcb || window == 0) {
        return false;
    }
    XcbConnection& x = *xcb;
    const auto w = static_cast<xcb_window_t>(window);
    const auto geometry = x.geometryOf(w);
    ScreenArea found;
    // The position is taken relative to the geometry's root, and the size from the geometry
    // itself; area is written only when both succeed, so a failure leaves the caller's value
    // unchanged.
    if (!geometry || !x.originOf(w, geometry->root, found.x, found.y)) {
        return false;
    }
    found.width = geometry->width;
    found.height = geometry->height;
    area = found;
    return true;
}

unsigned long TransientWindows::makeDialogOf(unsigned long dialog, unsigned long owner) {
    const auto parent = static_cast<xcb_window_t>(topLevelWindowOf(owner)); // 0 without a connection
    // A window cannot be made a dialog of itself.
    if (parent == 0 || dialog == 0 || parent == dialog) {
        return 0;
    }
    XcbConnection& x = *xcb;
    const auto w = static_cast<xcb_window_t>(dialog);
    const xcb_atom_t type = x.atom("_NET_WM_WINDOW_TYPE", true);
    const std::uint32_t dialogType = x.atom("_NET_WM_WINDOW_TYPE_DIALOG", true);
    // setProperty takes a pointer and an element count, so the window id is held as one 32-bit
    // value.
    const std::uint32_t transientFor = parent;
    // Each is carried out when it answers, before the caller maps the window on its own connection.
    if (!x.setProperty(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, &transientFor, 1) ||
        type == XCB_ATOM_NONE || dialogType == XCB_ATOM_NONE ||
        !x.setProperty(w, type, XCB_ATOM_ATOM, &dialogType, 1)) {
        return 0;
    }
    // Answers the top-level window the dialog now belongs to.
    return parent;
}

} // namespace kit
