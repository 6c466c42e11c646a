// The kit's own X requests about windows that go meanwhile, under a virtual X server: each call
// answers "failed" or "none", and not one error reaches the process's X error handler (in a host,
// the host's toolkit's handler, which may end the process; here one that counts).
//
// The windows are a host's: a top-level window the window manager manages, the host's window in it,
// the editor's window in that, and a dialog of ours on its own. Each call runs once with every
// window there (it succeeds), then once with a window going: before the call, or, through a relay
// between the kit and the server, just before a given request of the call reaches the server (in
// the middle of a walk up the tree, between the size and the place of a window, before a mark or
// a key is sent), which makes the race deterministic.
//
// Skipped when Xvfb is not installed.

#include "platform/vstgui/NativeKeys.h"
#include "platform/vstgui/TransientWindows.h"

#include "support/XRequestProxy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

// Last: Xlib's macros.
#include "support/Xvfb.h"

namespace {

using fluxtest::XRequestProxy;

// Errors that reached the process's handler while the counter lived.
int handledErrors = 0;
int countError(Display*, XErrorEvent*) {
    ++handledErrors;
    return 0;
}

// The host's windows: `top` managed (it carries WM_STATE) and listening to key presses, `host` in
// it, `frame` in that; `dialog` a top-level window of its own. All shown.
struct Scene {
    Window top = 0, host = 0, frame = 0, dialog = 0;
};

class GoneWindows : public ::testing::Test {
protected:
    fluxtest::Xvfb server;
    std::unique_ptr<XRequestProxy> proxy;
    Display* dpy = nullptr;     // the test's: makes and looks at the windows
    Display* remover = nullptr; // the relay's: destroys a window on its thread
    XErrorHandler previous = nullptr;

    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        proxy = std::make_unique<XRequestProxy>(server.display);
        ASSERT_FALSE(proxy->display.empty()) << "the relay found no port";
        dpy = XOpenDisplay(server.display.c_str());
        remover = XOpenDisplay(server.display.c_str());
        ASSERT_NE(dpy, nullptr);
        ASSERT_NE(remover, nullptr);
        // The kit's connections go through the relay.
        setenv("DISPLAY", proxy->display.c_str(), 1);
        previous = XSetErrorHandler(countError);
        handledErrors = 0;
    }
    void TearDown() override {
        if (dpy) {
            XCloseDisplay(dpy);
        }
        if (remover) {
            XCloseDisplay(remover);
        }
        proxy.reset();
        if (!server.display.empty()) {
            XSetErrorHandler(previous);
            unsetenv("DISPLAY");
        }
    }

    Scene makeScene() const {
        Scene s;
        const Window root = DefaultRootWindow(dpy);
        s.top = XCreateSimpleWindow(dpy, root, 0, 0, 400, 300, 0, 0, 0);
        s.host = XCreateSimpleWindow(dpy, s.top, 10, 20, 300, 200, 0, 0, 0);
        s.frame = XCreateSimpleWindow(dpy, s.host, 5, 5, 200, 100, 0, 0, 0);
        s.dialog = XCreateSimpleWindow(dpy, root, 500, 0, 100, 80, 0, 0, 0);
        // As a window manager marks the windows it manages.
        const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
        const long normal[2] = {1, 0};
        XChangeProperty(dpy, s.top, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(normal), 2);
        XSelectInput(dpy, s.top, KeyPressMask);
        XMapSubwindows(dpy, s.host);
        XMapSubwindows(dpy, s.top);
        XMapWindow(dpy, s.top);
        XMapWindow(dpy, s.dialog);
        XSync(dpy, False);
        return s;
    }
    void destroyNow(Window w) const {
        XDestroyWindow(remover, w);
        XSync(remover, False);
    }
};

// A key press the editor does not take, on its way to the top-level window that listens: the kit
// watches `frame`; the press arrives there; it goes on. True when it reached `top`.
bool passKeyOn(Display* dpy, const Scene& s) {
    int handed = 0;
    {
        kit::NativeKeys keys(s.frame, s.host);
        if (!keys.isWatching()) {
            return false;
        }
        keys.isViewable(); // an answer of the server: the kit listens by then
        XEvent press{};
        press.xkey.type = fluxtest::kXKeyPress;
        press.xkey.window = s.frame;
        press.xkey.root = DefaultRootWindow(dpy);
        press.xkey.keycode = XKeysymToKeycode(dpy, XK_space);
        press.xkey.same_screen = True;
        XSendEvent(dpy, s.frame, False, KeyPressMask, &press);
        XSync(dpy, False);
        keys.isViewable(); // an answer of the server: the press came before it
        keys.poll([&](VstKeyCode&, bool) {
            ++handed;
            return false;
        });
    } // the kit's connection closes: whatever it sent has been carried out
    XSync(dpy, False);
    XEvent passed{};
    return handed == 1 && XCheckWindowEvent(dpy, s.top, KeyPressMask, &passed) &&
           passed.xkey.keycode == XKeysymToKeycode(dpy, XK_space);
}

struct GoneWindowCase {
    const char* name;
    /// The call of the kit: true when it succeeded.
    std::function<bool(Display*, const Scene&)> call;
    /// The window that goes.
    Window Scene::*gone;
    /// Just before this request about that window reaches the server; 0: before the call.
    std::uint8_t before;
};

const GoneWindowCase kGoneWindowCases[] = {
    {"the top-level window of a window gone",
     [](Display*, const Scene& s) { return kit::TransientWindows().topLevelWindowOf(s.frame) == s.top; },
     &Scene::frame, 0},
    {"the top-level window, a window going on the way up",
     [](Display*, const Scene& s) { return kit::TransientWindows().topLevelWindowOf(s.frame) == s.top; },
     &Scene::host, XRequestProxy::kGetProperty},
    {"the screen area of a window gone",
     [](Display*, const Scene& s) {
         kit::ScreenArea area;
         return kit::TransientWindows().screenAreaOf(s.frame, area) && area.x == 15 && area.y == 25 &&
                area.width == 200 && area.height == 100;
     },
     &Scene::frame, 0},
    {"the screen area, the window going between its size and its place",
     [](Display*, const Scene& s) {
         kit::ScreenArea area;
         return kit::TransientWindows().screenAreaOf(s.frame, area);
     },
     &Scene::frame, XRequestProxy::kTranslateCoordinates},
    {"a dialog of a window gone",
     [](Display* dpy, const Scene& s) {
         return kit::TransientWindows().makeDialogOf(s.dialog, s.frame) == s.top &&
                fluxtest::transientFor(dpy, s.dialog) == s.top;
     },
     &Scene::frame, 0},
    {"a dialog going as it is marked",
     [](Display*, const Scene& s) {
         return kit::TransientWindows().makeDialogOf(s.dialog, s.frame) == s.top;
     },
     &Scene::dialog, XRequestProxy::kChangeProperty},
    {"the keys of a window gone",
     [](Display*, const Scene& s) { return kit::NativeKeys(s.frame, s.host).isWatching(); }, &Scene::frame,
     0},
    {"whether a window is viewable, the window gone since it was watched",
     [](Display*, const Scene& s) {
         kit::NativeKeys keys(s.frame, s.host);
         return keys.isViewable();
     },
     &Scene::frame, XRequestProxy::kGetWindowAttributes},
    {"a key passed on, the host's window gone", passKeyOn, &Scene::host, XRequestProxy::kGetWindowAttributes},
    {"a key passed on, a window going on the way up", passKeyOn, &Scene::top,
     XRequestProxy::kGetWindowAttributes},
    {"a key passed on, its window going as it is sent", passKeyOn, &Scene::top, XRequestProxy::kSendEvent},
};

TEST_F(GoneWindows, EachCallAboutAWindowThatWentAnswersFailureAndNoErrorReachesTheProcessHandler) {
    for (const GoneWindowCase& c : kGoneWindowCases) {
        SCOPED_TRACE(c.name);
        const Scene there = makeScene();
        EXPECT_TRUE(c.call(dpy, there)) << "failed with every window there";

        const Scene s = makeScene();
        const Window gone = s.*c.gone;
        if (c.before == 0) {
            destroyNow(gone);
        } else {
            proxy->before(static_cast<XRequestProxy::Request>(c.before), static_cast<std::uint32_t>(gone),
                          [this, gone] { destroyNow(gone); });
        }
        handledErrors = 0;
        EXPECT_FALSE(c.call(dpy, s)) << "succeeded about a window that went";
        XSync(dpy, False);
        EXPECT_EQ(handledErrors, 0) << "errors reached the process's X error handler";
        if (c.before != 0) {
            EXPECT_TRUE(proxy->hasFired()) << "the request never came: the window never went";
        }
    }
}

} // namespace
