// The keys of a frame's own X window.
//
// A click gives the frame's window the keyboard focus, and from then on the X server sends the
// keys to it, not to the host. JUCE reads them on its connection but does not say which key went
// up, and hides the keypad behind the digits. So a second connection of our own selects the key
// events on the same window (the X server hands key events to every client that selected them)
// and reads them raw at each idle: each key reaches the editor as a VST key code, down and up,
// and a key the editor does not take goes on to the host's window, as the host would have had it
// without the focus in the editor (Space still runs the host's transport). The release of a key
// goes the way its press went.
//
// The same connection follows the pointer's crossings of the window, as the X server reports them.
// JUCE places each window it embeds in a host's window by the place of the last one the pointer
// entered, one place for the whole process: with two editors open, it takes the pointer over one
// editor for a pointer over the other, at the same place in it. The frame asks here instead
// whether the pointer is over its own window.
//
// The events and the key symbols are Xlib's; every request about a window (the host's may go at
// any moment) goes through the XCB connection beneath that display, its error answered to us, so
// none reaches the process's X error handler (see XcbConnection.h). libX11, libX11-xcb and libxcb
// are loaded as JUCE loads libX11, so that the library needs none to link; without them, without a
// display, or when the window is gone already, nothing is watched.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <bitset>
#include <functional>
#include <memory>

namespace kit {

class NativeKeys {
public:
    /// Hands one key to the editor: true when it took the key.
    using Handler = std::function<bool(VstKeyCode& key, bool down)>;

    /// Watches the X window `window`; keys not taken go on to `hostWindow` (the X window the host
    /// gave the editor, an ancestor of `window`).
    NativeKeys(unsigned long window, unsigned long hostWindow);
    ~NativeKeys();
    NativeKeys(const NativeKeys&) = delete;
    NativeKeys& operator=(const NativeKeys&) = delete;

    /// False when no connection could be opened, or the window was gone already.
    bool isWatching() const { return xlib != nullptr; }

    /// Reads the events that arrived since the last call, never waiting: notes the pointer's
    /// crossings, and hands each key to `handler`; a press it does not take, and that press's
    /// release, go on to the host's window (none when that window went). (A release the editor
    /// takes while its press went on to the host still goes on.)
    void poll(const Handler& handler);

    /// Whether the window is viewable now (it and every ancestor mapped; asks the X server); false
    /// when it went. True when nothing is watched.
    bool isViewable() const;

    /// Whether the pointer is over the window (and not over another window in front of it), as the
    /// crossings read by the last `poll` tell. True when nothing is watched.
    bool hasPointer() const { return !xlib || pointerOver; }

private:
    struct Xlib;

    std::unique_ptr<Xlib> xlib;
    unsigned long window;
    unsigned long hostWindow;
    /// By X key code: the last press of this key went on to the host, its release not yet.
    std::bitset<256> passed;
    bool pointerOver = false;
};

} // namespace kit
