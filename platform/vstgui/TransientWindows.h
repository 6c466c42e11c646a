// Dialog windows of an editor on X11: the window manager keeps a dialog over the window it belongs
// to (the host's top-level window that holds the editor) and handles it as a dialog, as it does the
// host's own dialogs, instead of keeping it above every window of the desktop.
//
// Its requests go through XCB on a connection of its own, each answering its error here: a window
// that went (the window manager's frame of a window being hidden, the host's window of an editor
// being closed) answers "none" quietly and never reaches the process's X error handler. libxcb is
// loaded as JUCE loads libX11; without it, or without a display, nothing is done.
#pragma once

#include <memory>

namespace kit {

class XcbConnection;

/// Where a window lies on the screen, in the X server's pixels.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

/// A connection of its own to the X server (DISPLAY), for the window work of one dialog. A server
/// that is slow to accept connections is asked again for a short while; without a connection the
/// operations do nothing.
class TransientWindows {
public:
    TransientWindows();
    ~TransientWindows();
    TransientWindows(const TransientWindows&) = delete;
    TransientWindows& operator=(const TransientWindows&) = delete;

    /// The top-level window that holds `window` on the desktop: on the way up to the root window,
    /// the highest window the window manager manages (it carries WM_STATE), else the child of the
    /// root; 0 when the X server knows no such window, or one on the way went meanwhile.
    unsigned long topLevelWindowOf(unsigned long window);

    /// Where `window` lies on the screen now; false when the X server knows no such window.
    bool screenAreaOf(unsigned long window, ScreenArea& area);

    /// Makes `dialog`, a top-level window not mapped yet, a dialog of the top-level window that
    /// holds `owner` (WM_TRANSIENT_FOR that window, window type dialog), before the caller maps it
    /// on another connection. Answers that window; 0 when none, or when `dialog` went meanwhile.
    unsigned long makeDialogOf(unsigned long dialog, unsigned long owner);

private:
    std::unique_ptr<XcbConnection> xcb;
};

} // namespace kit
