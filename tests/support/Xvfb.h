// A virtual X server for tests that show windows, and small Xlib helpers to look at them and
// click into them. Tests that use it are skipped where Xvfb is not installed.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
namespace fluxtest {
/// The X event type of a key press, whose name is JUCE's key class.
inline constexpr int kXKeyPress = KeyPress;
} // namespace fluxtest
#undef KeyPress
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fluxtest {

// In a child just forked to run a server of the test's: it goes with the test's process, however
// that ends, and keeps off its output.
inline void quietChild() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
}

// Ends a child started by the test (none when `pid` is not positive) and waits for it.
inline void endChild(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Xvfb on the first free display from :100 up. Not :0: X clients of the other tests running at the
// same time, which have no DISPLAY, try ":0.0", and would lose their connection when this server
// stops. The server writes the number it listens on to a pipe (-displayfd); one that cannot take
// its number exits without writing, and the next number is tried.
class Xvfb {
public:
    /// `screen` is the screen's width x height x depth.
    explicit Xvfb(std::string screen = "640x480x24") : screen(std::move(screen)) {
        for (int number = 100; number < 164 && display.empty(); ++number) {
            Start(number);
        }
    }
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string display; // empty when the server did not start

private:
    void Start(int number) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        const std::string name = ":" + std::to_string(number);
        pid = fork();
        if (pid == 0) {
            quietChild();
            if (fds[1] == 3) {
                fcntl(3, F_SETFD, 0);
            } else {
                dup2(fds[1], 3);
            }
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        std::string written;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            written += c;
        }
        close(fds[0]);
        if (!written.empty()) {
            display = ":" + written;
        } else {
            Stop();
        }
    }
    void Stop() { endChild(pid); }

    std::string screen;
    pid_t pid = -1;
};

// A window manager (openbox) on a test's X server, for the window tests whose faults need one: it
// puts each top-level window in a frame of its own, moves the focus between them, and destroys a
// window's frame as the window hides. `running` is false where openbox is not installed.
class WindowManager {
public:
    explicit WindowManager(const std::string& display) {
        pid = fork();
        if (pid == 0) {
            quietChild();
            setenv("DISPLAY", display.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Managing once it has marked the root window (EWMH); a generous bound, it only ends a
        // start that failed.
        Display* dpy = XOpenDisplay(display.c_str());
        if (pid <= 0 || dpy == nullptr) {
            if (dpy) {
                XCloseDisplay(dpy);
            }
            return;
        }
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 3000 && !running; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            running = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                         &format, &count, &left, &data) == Success &&
                      count == 1;
            if (data) {
                XFree(data);
            }
            int status = 0;
            if (!running && waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1; // not installed, or it could not start
                break;
            }
            if (!running) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        XCloseDisplay(dpy);
    }
    ~WindowManager() { endChild(pid); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running = false;

private:
    pid_t pid = -1;
};

// A host's parent window of width x height on a virtual X server, with DISPLAY pointing there while
// it lives; without Xvfb, no server, no display and a window id of 0 (the editor then opens
// without a window).
class XvfbHostWindow {
public:
    XvfbHostWindow(int width, int height) : server("1280x1024x24") {
        if (server.display.empty()) {
            return;
        }
        setenv("DISPLAY", server.display.c_str(), 1);
        dpy = XOpenDisplay(server.display.c_str());
        if (!dpy) {
            return;
        }
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(dpy, window);
        XSync(dpy, False);
    }
    ~XvfbHostWindow() {
        if (dpy) {
            XDestroyWindow(dpy, window);
            XCloseDisplay(dpy);
        }
        if (!server.display.empty()) {
            unsetenv("DISPLAY");
        }
    }
    XvfbHostWindow(const XvfbHostWindow&) = delete;
    XvfbHostWindow& operator=(const XvfbHostWindow&) = delete;

    /// False when the server started but no display could be opened on it.
    bool usable() const { return server.display.empty() || dpy; }
    /// What effEditOpen takes: the window id, null without a server.
    void* parent() const { return window ? reinterpret_cast<void*>(window) : nullptr; }

private:
    Xvfb server;
    Display* dpy = nullptr;
    Window window = 0;
};

// Runs the host's idle until `done` or the time runs out. The default limit only bounds a failing
// wait: a page's first paint under the sanitizers on a loaded machine can take several seconds.
inline bool pumpUntil(const std::function<void()>& idle, const std::function<bool()>& done, Display* dpy,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        idle();
        XSync(dpy, False);
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline unsigned int childCount(Display* dpy, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) {
        return 0;
    }
    if (children) {
        XFree(children);
    }
    return count;
}

inline Window firstChild(Display* dpy, Window window) {
    Window root = 0, parent = 0, *children = nullptr, child = 0;
    unsigned int count = 0;
    if (XQueryTree(dpy, window, &root, &parent, &children, &count) && count > 0) {
        child = children[0];
    }
    if (children) {
        XFree(children);
    }
    return child;
}

inline unsigned long pixelAt(Display* dpy, Window window, int x, int y) {
    XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return 0;
    }
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value & 0xffffff;
}

inline void sendClick(Display* dpy, Window target, int x, int y) {
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = dpy;
        event.xbutton.window = target;
        event.xbutton.root = DefaultRootWindow(dpy);
        event.xbutton.time = CurrentTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent(dpy, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XFlush(dpy);
}

/// A click of `button` (the first by default) at (x, y) of `target` as the X server makes it from
/// the pointer (XTest): it goes where a user's click would, and gives the focus where a click gives
/// it.
inline void realClick(Display* dpy, Window target, int x, int y, unsigned int button = Button1) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XFlush(dpy);
}

/// A press and release of the key that gives `keysym`, typed on the keyboard (XTest): the X
/// server sends it to the window that has the focus.
inline void realKey(Display* dpy, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
}

/// The window that has the keyboard focus.
inline Window focusWindow(Display* dpy) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

/// Sends a press and release of the key `keycode` to `target`.
inline void sendKey(Display* dpy, Window target, unsigned int keycode) {
    for (int type : {kXKeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = dpy;
        event.xkey.window = target;
        event.xkey.root = DefaultRootWindow(dpy);
        event.xkey.time = CurrentTime;
        event.xkey.keycode = keycode;
        event.xkey.same_screen = True;
        XSendEvent(dpy, target, True, type == kXKeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(dpy);
}

/// The top-level windows shown now (viewable, of a dialog's size: a tooltip is lower), but those
/// of `except`.
inline std::vector<Window> shownTopLevels(Display* dpy, const std::vector<Window>& except = {}) {
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        bool excepted = false;
        for (Window e : except) {
            excepted = excepted || children[i] == e;
        }
        if (!excepted && XGetWindowAttributes(dpy, children[i], &a) != 0 && a.map_state == IsViewable &&
            a.width >= 60 && a.height >= 40) {
            found.push_back(children[i]);
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

/// Makes the atoms of the window states and types a window manager announces: JUCE gives its
/// windows a state (on top of every window) and a type only where they exist, which a bare server
/// without a window manager has not.
inline void announceWindowStates(Display* dpy) {
    for (const char* name :
         {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
          "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG"}) {
        XInternAtom(dpy, name, False);
    }
    XSync(dpy, False);
}

/// The window `w` is transient for (WM_TRANSIENT_FOR), 0 for none.
inline Window transientFor(Display* dpy, Window w) {
    Window owner = 0;
    return XGetTransientForHint(dpy, w, &owner) != 0 ? owner : 0;
}

/// Whether `w` carries the property `name` (of any type).
inline bool hasProperty(Display* dpy, Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 0, False, AnyPropertyType,
                                         &type, &format, &count, &left, &data) == Success;
    if (data) {
        XFree(data);
    }
    return read && type != 0;
}

/// Whether the window's _NET_WM_STATE holds `state` ("_NET_WM_STATE_ABOVE").
inline bool hasWindowState(Display* dpy, Window w, const char* state) {
    const Atom property = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom wanted = XInternAtom(dpy, state, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, w, property, 0, 64, False, XA_ATOM, &type, &format, &count, &left, &data) ==
            Success &&
        data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            found = found || atoms[i] == wanted;
        }
    }
    if (data) {
        XFree(data);
    }
    return found;
}

/// Where `w` lies on the screen: its left, top, width and height.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};
inline ScreenArea screenAreaOf(Display* dpy, Window w) {
    ScreenArea area;
    XWindowAttributes a{};
    Window child = 0;
    if (XGetWindowAttributes(dpy, w, &a) != 0) {
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &area.x, &area.y, &child);
        area.width = a.width;
        area.height = a.height;
    }
    return area;
}

/// Types `text` (letters, digits, '_' and '.') on the keyboard (XTest), with Shift where the
/// character is its key's second one (capitals, '_').
inline void realType(Display* dpy, const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    for (char c : text) {
        const KeySym symbol = c == '_'   ? XK_underscore
                              : c == '.' ? XK_period
                                         : XStringToKeysym(std::string(1, c).c_str());
        const KeyCode code = XKeysymToKeycode(dpy, symbol);
        const bool shifted = symbol != XkbKeycodeToKeysym(dpy, code, 0, 0);
        if (shifted) {
            XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
        }
    }
    XFlush(dpy);
}

} // namespace fluxtest
