// The X error filter of JUCE's runtime, under a virtual X server. An X error raised on JUCE's own
// connection (here by JUCE's window made in a host window that went meanwhile, as a host may close
// its window just before the editor opens in it) never reaches the process's X error handler, which
// in a host may end the process; the log tells it. An error of any other connection reaches the
// process's handler unchanged. The runtime's last stop leaves the process's handler as it found it,
// and a handler set after ours (a host's, another library's) stays the process's handler, still
// hears every error of the other connections once, and no error of JUCE's.
//
// Skipped when Xvfb is not installed.

#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/XErrorFilter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros.
#include "support/Xvfb.h"

namespace {

// What reached the process's handler (the one the test sets first, as a host's toolkit does).
struct Seen {
    int count = 0;
    Display* display = nullptr;
    int code = 0;
    XID resource = 0;
};
Seen seen;
int processHandler(Display* display, XErrorEvent* error) {
    ++seen.count;
    seen.display = display;
    seen.code = error->error_code;
    seen.resource = error->resourceid;
    return 0;
}

// A handler set after ours, passing every error on to the one it replaced.
XErrorHandler laterReplaced = nullptr;
int laterCount = 0;
int laterHandler(Display* display, XErrorEvent* error) {
    ++laterCount;
    return laterReplaced != nullptr ? laterReplaced(display, error) : 0;
}

struct LogLines : juce::Logger {
    std::vector<std::string> lines;
    void logMessage(const juce::String& message) override { lines.push_back(message.toStdString()); }
};

class XErrorFilterTest : public ::testing::Test {
protected:
    fluxtest::Xvfb server;
    Display* dpy = nullptr;
    XErrorHandler before = nullptr;
    LogLines log;

    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        setenv("DISPLAY", server.display.c_str(), 1);
        dpy = XOpenDisplay(server.display.c_str());
        ASSERT_NE(dpy, nullptr);
        before = XSetErrorHandler(processHandler);
        seen = {};
        laterCount = 0;
        juce::Logger::setCurrentLogger(&log);
    }
    void TearDown() override {
        if (server.display.empty()) {
            return;
        }
        juce::Logger::setCurrentLogger(nullptr);
        XSetErrorHandler(before);
        if (dpy) {
            XCloseDisplay(dpy);
        }
        unsetenv("DISPLAY");
    }

    /// A host's window that went: its id names no window any more.
    Window goneWindow() const {
        const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
        XDestroyWindow(dpy, w);
        XSync(dpy, False);
        return w;
    }
    /// JUCE's window made in `parent` and taken down at once, on JUCE's own connection (JUCE waits
    /// there for the server to carry out its requests).
    static void juceWindowIn(Window parent) {
        kit::GuiThreadScope scope;
        juce::Component window;
        window.setSize(50, 50);
        window.addToDesktop(0, reinterpret_cast<void*>(parent));
        window.removeFromDesktop();
    }
    /// A request of the test's own connection that fails.
    void ownErrorAbout(Window gone) const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(dpy, gone, &root, &parent, &children, &count);
        XSync(dpy, False);
    }
    bool logged(const std::string& what) const {
        for (const std::string& line : log.lines) {
            if (line.find(what) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(XErrorFilterTest, JucesErrorsAreLoggedAndOthersPassOnUnchanged) {
    const Window gone = goneWindow();
    {
        kit::GuiRuntime::prepareDisplay();
        kit::ScopedGuiRuntime runtime;
        const long takenBefore = kit::XErrorFilter::takenCount();
        juceWindowIn(gone);
        EXPECT_EQ(seen.count, 0) << "an error of JUCE's connection reached the process's handler";
        EXPECT_GT(kit::XErrorFilter::takenCount(), takenBefore);
        EXPECT_TRUE(logged("BadWindow")) << "the error was not logged";

        ownErrorAbout(gone);
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.display, dpy);
        EXPECT_EQ(seen.code, BadWindow);
        EXPECT_EQ(seen.resource, gone);
    }
    // The last stop gave the process its handler back.
    EXPECT_EQ(XSetErrorHandler(processHandler), &processHandler);
    ownErrorAbout(gone);
    EXPECT_EQ(seen.count, 2);
}

TEST_F(XErrorFilterTest, AHandlerSetAfterOursStaysAndHearsEachOtherErrorOnce) {
    const Window gone = goneWindow();
    {
        kit::GuiRuntime::prepareDisplay();
        kit::ScopedGuiRuntime runtime;
        laterReplaced = XSetErrorHandler(laterHandler);
    }
    // The runtime stopped: the later handler is still the process's.
    EXPECT_EQ(XSetErrorHandler(laterHandler), &laterHandler);
    ownErrorAbout(gone);
    EXPECT_EQ(laterCount, 1);
    EXPECT_EQ(seen.count, 1) << "the error did not reach the handler before ours";

    // The runtime again: ours is set in front of the later handler, which still passes errors on to
    // our first setting.
    {
        kit::GuiRuntime::prepareDisplay();
        kit::ScopedGuiRuntime runtime;
        juceWindowIn(gone);
        EXPECT_EQ(seen.count, 1) << "an error of JUCE's connection reached the process's handler";
        EXPECT_EQ(laterCount, 1);
        ownErrorAbout(gone);
        EXPECT_EQ(laterCount, 2);
        EXPECT_EQ(seen.count, 2);
    }
    EXPECT_EQ(XSetErrorHandler(laterHandler), &laterHandler);
    ownErrorAbout(gone);
    EXPECT_EQ(laterCount, 3);
    EXPECT_EQ(seen.count, 3);
    // The later handler goes as it came, giving back the one it replaced.
    XSetErrorHandler(laterReplaced);
    ownErrorAbout(gone);
    EXPECT_EQ(seen.count, 4);
}

} // namespace
