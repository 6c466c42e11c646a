// The X requests the kit makes on connections of its own, through XCB, each answering its error to
// the caller.
//
// Xlib hands every error of every connection of the process to one handler of the process: the
// host's toolkit's (GTK's, Qt's) or Xlib's own, which ends the process. The windows the kit asks
// about belong to the host or the window manager and may go at any moment (a window manager
// destroys a window's frame as it hides it, a host its editor window as it closes it), so no request
// of the kit may reach that handler. Each is made here with its error returned (a reply asked for
// with its error, or a checked request): a window that went answers "failed" or "none", quietly.
// No request is left unchecked, so no error ever waits in the connection's event queue either.
//
// libxcb is loaded as JUCE loads libX11, so that a library of ours needs none to link; without it,
// or without a display, no connection opens and every request answers "failed".
#pragma once

// Types and declarations only: the functions are looked up in the loaded library.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace kit {

class XcbConnection {
public:
    /// A reply of the X server, freed as it goes.
    template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    /// Opens a connection of its own to the X server named by DISPLAY. A server busy with many
    /// clients at once refuses one now and then, so it is asked up to `attempts` times, 25 ms apart.
    /// False when none opened.
    bool connect(int attempts = 1);
    /// Works on `connection`, which belongs to someone else (the XCB connection beneath an Xlib
    /// display of ours) and stays open when this goes. False when it is null or broken.
    bool use(xcb_connection_t* connection);
    /// Whether a connection is there and unbroken.
    bool isOpen() const;

    /// The parent of `w`, 0 for the root; nothing when the X server knows no such window.
    std::optional<xcb_window_t> parentOf(xcb_window_t w);
    /// The attributes of `w` (its state, the events selected on it); null when it failed.
    Reply<xcb_get_window_attributes_reply_t> attributesOf(xcb_window_t w);
    /// The size and place of `w` in its parent, and its root; null when it failed.
    Reply<xcb_get_geometry_reply_t> geometryOf(xcb_window_t w);
    /// A point of a window.
    struct Place {
        int x = 0;
        int y = 0;
    };
    /// Where the pointer is in `w` (it may lie outside `w`); nothing when it failed or the pointer
    /// is on another screen.
    std::optional<Place> pointerIn(xcb_window_t w);
    /// Where the point (0, 0) of `w` lies in `root`; false when it failed.
    bool originOf(xcb_window_t w, xcb_window_t root, int& x, int& y);
    /// The atom named `name`, made when `create`; XCB_ATOM_NONE when it does not exist or it failed.
    xcb_atom_t atom(const char* name, bool create);
    /// Whether `w` carries the property `property` (of any type); nothing when it failed.
    std::optional<bool> hasProperty(xcb_window_t w, xcb_atom_t property);
    /// Sets the property `property` of `w` to `count` values of 32 bits of type `type`; false when
    /// it failed. Carried out by the X server when it answers.
    bool setProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::uint32_t* values,
                     std::uint32_t count);
    /// Selects the events `mask` of `w` for this connection; false when it failed.
    bool selectEvents(xcb_window_t w, std::uint32_t mask);
    /// Sends `event` (an event of 32 bytes) to `target` for the clients that selected `mask` there;
    /// false when it failed.
    bool sendEvent(xcb_window_t target, std::uint32_t mask, const void* event);

private:
    struct Library;

    bool load();
    /// Whether the X server carried out the request of `cookie`; its error is dropped.
    bool carriedOut(xcb_void_cookie_t cookie);
    /// Takes a reply and its error (dropped) as `ask` gives them: null when it failed.
    template <typename T, typename Ask> Reply<T> answer(Ask&& ask);

    std::unique_ptr<Library> library;
    xcb_connection_t* connection = nullptr;
    bool own = false;
};

} // namespace kit
