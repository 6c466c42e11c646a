// fluxgrid-host edit --editor-thread under one virtual X server, driven with real X events (XTest):
// the instrument made on the host's main thread, its editor opened, idled and closed on a thread
// of its own as Ardour runs it. Each of the editor's menus and dialogs opens, takes a choice (or is
// cancelled) and closes, and the choice acts; then it opens again and the host closes the editor
// while it is up: the editor's close call returns at once (within a few seconds, however loaded the
// machine) and the host exits. One host process per menu or dialog, one after the other; they share the data
// directory, so only the first imports the factory bank.
//
// Skipped when Xvfb is not installed.
#include "RunTool.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool) that other headers use as names.
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Bounds of the waits for what the X server shows: generous, they only end a failing test.
constexpr auto kPaintLimit = std::chrono::seconds(60);
constexpr auto kShowLimit = std::chrono::seconds(30);
constexpr auto kExitLimit = std::chrono::seconds(60);
/// The editor's close call (effEditClose) with a menu or dialog up, as the host measures it. A close
/// that waits for its menu or dialog waits for ever; a loaded machine (sanitizers, two cores, other
/// tests beside) makes a sound close take a second now and then, which must not fail. The host's
/// request comes first to the end of the idle the editor's thread is in: that idle paints what the
/// answer changed (after a preset load, every cable swinging into place), several seconds of it on
/// such a machine, and is no part of the close; an idle that never ended would keep the host from
/// exiting.
constexpr long kCloseLimitMs = 5000;

constexpr int kEditorWidth = 1016;
constexpr int kEditorHeight = 646;

/// fluxgrid-host edit running in the background, its output in files.
class HostProcess {
public:
    HostProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const fs::path& folder)
        : outPath(folder / "host.out"), errPath(folder / "host.err"),
          pid(fluxtest::spawnTool(args, environment, outPath, errPath)) {}
    ~HostProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool started() const { return pid > 0; }
    /// The exit status once the process has ended within `limit`; none while it runs.
    std::optional<int> waitExit(std::chrono::milliseconds limit) {
        for (const auto end = Clock::now() + limit; pid > 0 && Clock::now() < end;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    std::string out() const { return fluxtest::slurp(outPath); }
    std::string err() const { return fluxtest::slurp(errPath); }

private:
    fs::path outPath, errPath;
    pid_t pid = -1;
};

/// A rectangle of the editor's window.
struct Area {
    int x, y, w, h;
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end;) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

/// Pixels of a rectangle of `window`, for telling whether it changed.
std::vector<unsigned long> pixels(Display* dpy, Window window, int x, int y, int w, int h) {
    std::vector<unsigned long> values;
    XImage* image =
        XGetImage(dpy, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) {
        return values;
    }
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            values.push_back(XGetPixel(image, i, j) & 0xffffff);
        }
    }
    XDestroyImage(image);
    return values;
}

/// `w`, or the window the window manager manages inside it (its frame holds the client a level or
/// two down, beside windows of its own), when it has the editor's size; 0 for none.
Window editorSizedIn(Display* dpy, Window w, int levels, bool topLevel = true) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, w, &a) != 0 && a.width == kEditorWidth && a.height == kEditorHeight &&
        (topLevel || fluxtest::hasProperty(dpy, w, "WM_STATE"))) {
        return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (levels > 0 && XQueryTree(dpy, w, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = editorSizedIn(dpy, children[i], levels - 1, false);
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

/// One fluxgrid-host edit --editor-thread process and its editor window.
class Session {
public:
    Session(const std::string& display, const fs::path& folder) : folder(folder) {
        // A server busy with the clients of the host before may refuse a connection for a while.
        waitFor([&] { return (dpy = XOpenDisplay(display.c_str())) != nullptr; }, kShowLimit);
        if (!dpy) {
            ADD_FAILURE() << "cannot open " << display;
            return;
        }
        const fs::path bundle = fs::path(FLUXGRID_ZALKFLUXGRID2_LIBRARY).parent_path();
        host = std::make_unique<HostProcess>(
            std::vector<std::string>{FLUXGRID_HOST_EXECUTABLE, "edit", bundle.string(), "--editor-thread"},
            std::vector<std::string>{"DISPLAY=" + display, "XDG_CONFIG_HOME=" + folder.string(),
                                     "HOME=" + (folder / "home").string()},
            folder);
        if (!host->started()) {
            ADD_FAILURE() << "fluxgrid-host did not start";
            return;
        }
        // The host's window, the editor painted into it: a top-level window, or a window manager's
        // frame's child.
        ready = waitFor(
            [&] {
                for (Window w : fluxtest::shownTopLevels(dpy)) {
                    if (window == 0 && (window = editorSized(w)) != 0) {
                        topLevel = w;
                    }
                }
                return window != 0 && pixelAt(500, 300) != 0 && pixelAt(500, 10) != 0;
            },
            kPaintLimit);
        if (!ready) {
            ADD_FAILURE() << "the editor never showed\n" << host->err();
        }
    }
    ~Session() {
        host.reset();
        if (dpy) {
            XCloseDisplay(dpy);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool isReady() const { return ready; }
    Window editorSized(Window w) const { return editorSizedIn(dpy, w, 3); }
    /// How long the editor's close call took, as the host printed it; -1 before.
    long closeTime() const { return closeMs; }
    /// How long the host's close took from its request (the idle in progress first); -1 before.
    long requestTime() const { return requestMs; }
    const fs::path& dataFolder() const { return folder; }
    /// What the host wrote to its error output so far.
    std::string hostErrors() const { return host ? host->err() : std::string(); }

    unsigned long pixelAt(int x, int y) const { return fluxtest::pixelAt(dpy, window, x, y); }
    std::vector<unsigned long> area(const Area& r) const { return pixels(dpy, window, r.x, r.y, r.w, r.h); }

    void click(int x, int y, unsigned int button = Button1) {
        fluxtest::realClick(dpy, window, x, y, button);
    }
    void key(KeySym keysym, int times = 1) {
        for (int i = 0; i < times; ++i) {
            fluxtest::realKey(dpy, keysym);
        }
    }

    /// Clicks once at (x, y) and waits until `done`: every click counts (a second one would land
    /// on what the first opened, or take the focus from it).
    bool clickAndWait(int x, int y, const std::function<bool()>& done) {
        click(x, y);
        return waitFor(done, kShowLimit);
    }

    /// Clicks once at (x, y) of the dialog that is up; answers whether it has gone then.
    bool clickInPopup(int x, int y) {
        const std::vector<Window> up = popups();
        if (up.empty()) {
            return false;
        }
        fluxtest::realClick(dpy, up.front(), x, y);
        return popupsGone();
    }

    /// The menus and dialogs up now (top-level windows beside the host's).
    std::vector<Window> popups() const { return fluxtest::shownTopLevels(dpy, {window, topLevel}); }
    /// Waits until a menu or dialog other than those of `before` is up.
    bool popupShown(const std::vector<Window>& before = {}) const {
        return waitFor(
            [&] {
                const std::vector<Window> now = popups();
                return !now.empty() && now != before;
            },
            kShowLimit);
    }
    bool popupsGone() const {
        return waitFor([&] { return popups().empty(); }, kShowLimit);
    }
    /// Waits until the keyboard focus is in a menu or dialog (a dialog takes it as it shows).
    bool focusInPopup() const {
        return waitFor(
            [&] {
                Window focus = fluxtest::focusWindow(dpy);
                for (Window w : popups()) {
                    for (Window f = focus; f != 0 && f != PointerRoot;) {
                        if (f == w) {
                            return true;
                        }
                        Window root = 0, parent = 0, *children = nullptr;
                        unsigned int count = 0;
                        if (XQueryTree(dpy, f, &root, &parent, &children, &count) == 0) {
                            break;
                        }
                        if (children) {
                            XFree(children);
                        }
                        f = parent == root ? 0 : parent;
                    }
                }
                return false;
            },
            kShowLimit);
    }
    /// Waits until the editor's pixels of `r` differ from `before` (or, with `same`, equal them).
    bool areaBecomes(const Area& r, const std::vector<unsigned long>& before, bool same = false) const {
        return waitFor([&] { return (area(r) == before) == same; }, kShowLimit);
    }

    /// Closes the host's window as a user would (the window manager's close) and waits for the host
    /// to end; checks how long the editor's close took. Answers what the host printed.
    std::string closeHost(long limitMs = kCloseLimitMs) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        XSendEvent(dpy, window, False, NoEventMask, &event);
        XFlush(dpy);
        const std::optional<int> status = host->waitExit(kExitLimit);
        EXPECT_EQ(status, std::optional<int>(0)) << "the host did not end\n" << host->err();
        const std::string out = host->out();
        const std::size_t close = out.find("close: ");
        const std::size_t call = out.find("effEditClose: ", close);
        if (close == std::string::npos || call == std::string::npos) {
            ADD_FAILURE() << "no close time in\n" << out;
        } else {
            requestMs = std::stol(out.substr(close + 7));
            closeMs = std::stol(out.substr(call + 14));
            EXPECT_LT(closeMs, limitMs) << "the close waited";
        }
        EXPECT_TRUE(popups().empty()) << "a menu or dialog outlived the host";
        return out;
    }

private:
    fs::path folder;
    Display* dpy = nullptr;
    Window window = 0;
    Window topLevel = 0; // the window manager's frame around it, or itself
    std::unique_ptr<HostProcess> host;
    bool ready = false;
    long closeMs = -1;
    long requestMs = -1;
};

// Places in the editor's window (its toolbar is 24 pixels high; the modules page shows at first,
// with the first factory preset).
constexpr int kToolbarY = 12;
constexpr int kKeyboardPageX = 951;       // the KEYS page button
constexpr int kPresetMenuX = 307;         // the preset menu's arrow
constexpr int kPresetNameX = 358;         // the preset name field
constexpr int kBankMenuX = 82;            // the bank menu's arrow
constexpr int kExportMenuX = 484;         // export: bank, sub-bank or preset
constexpr int kLearnButtonX = 844;        // MIDI learn on or off
constexpr int kLearnMenuX = 867;          // the learn configurations menu
constexpr int kLogoX = 931, kLogoY = 429; // the About box's zone, on the keyboard page
constexpr int kSlotMenuX = 88, kSlotMenuY = 52, kSlotWidth = 120; // the first 2U slot's menu strip
constexpr int kJackX = 283, kJackY = 222;                         // Filter 3's audio input
constexpr int kRateKnobX = 470, kRateKnobY = 125;                 // LFO 1's rate
constexpr int kLearnCloseX = 777, kLearnCloseY = 136;             // its learn window's close button
constexpr int kSaveButtonX = 545, kSaveButtonY = 475;             // in the file chooser
constexpr int kWhiteKeyX = 300, kWhiteKeyY = 575;                 // the keyboard page's on-screen keyboard
constexpr Area kPresetNameArea{313, 4, 91, 15};
constexpr Area kFirstSlotArea{33, 64, 110, 150};
constexpr Area kJackArea{273, 212, 20, 20};
constexpr Area kLearnTitleArea{520, 129, 180, 12};
constexpr Area kNothing{0, 0, 0, 0};

/// One menu or dialog: how it opens (in round 0, and again in round 1, leaving it up), how it is
/// answered (leaving nothing up), an area of the window the answer redraws, and what the answer
/// left once the host has ended (its output, the data folder).
struct Case {
    const char* name;
    std::function<void(Session&, int round)> open;
    std::function<void(Session&)> answer;
    Area redrawn;
    std::function<void(const std::string& out, const fs::path& data)> left;
};

void clickAndWaitPopup(Session& s, int x, int y, unsigned int button = Button1) {
    const std::vector<Window> before = s.popups();
    s.click(x, y, button);
    ASSERT_TRUE(s.popupShown(before)) << "nothing opened at " << x << ", " << y;
}

// A menu entry chosen with the keyboard (JUCE's menus take the arrows and Return), and an entry
// that opens a dialog.
void chooseEntry(Session& s, int downs) {
    s.key(XK_Down, downs);
    s.key(XK_Return);
}
void chooseDialog(Session& s, int downs) {
    const std::vector<Window> menu = s.popups();
    chooseEntry(s, downs);
    ASSERT_TRUE(s.popupShown(menu)) << "no dialog came";
}
// Keys for a dialog, once it has the keyboard focus.
void answerDialog(Session& s, KeySym keysym) {
    ASSERT_TRUE(s.focusInPopup()) << "the dialog never took the keyboard focus";
    s.key(keysym);
}

bool isWhite(unsigned long pixel) {
    return (pixel & 0xff) > 0xc0 && ((pixel >> 8) & 0xff) > 0xc0 && ((pixel >> 16) & 0xff) > 0xc0;
}

const Case kCases[] = {
    {"About box",
     [](Session& s, int) {
         ASSERT_TRUE(s.clickAndWait(kKeyboardPageX, kToolbarY, [&] {
             return isWhite(s.pixelAt(kWhiteKeyX, kWhiteKeyY));
         })) << "the keyboard page never showed";
         const std::vector<Window> before = s.popups();
         ASSERT_TRUE(s.clickAndWait(kLogoX, kLogoY, [&] {
             return !s.popups().empty() && s.popups() != before;
         })) << "the About box never showed";
     },
     [](Session& s) { answerDialog(s, XK_Return); }, kNothing, nullptr},
    {"notice of the preset name field",
     [](Session& s, int) {
         // A name that could not name a file brings up a notice.
         const std::vector<unsigned long> field = s.area(kPresetNameArea);
         ASSERT_TRUE(s.clickAndWait(kPresetNameX, kToolbarY, [&] {
             return s.area(kPresetNameArea) != field;
         })) << "the name never became editable"; // selected, in the field's colours
         const std::vector<Window> before = s.popups();
         s.key(XK_slash);
         s.key(XK_Return);
         ASSERT_TRUE(s.popupShown(before));
     },
     [](Session& s) { answerDialog(s, XK_Return); }, kNothing, nullptr},
    {"preset menu", [](Session& s, int) { clickAndWaitPopup(s, kPresetMenuX, kToolbarY); },
     [](Session& s) { chooseEntry(s, 6); }, kPresetNameArea, nullptr},
    {"bank menu", [](Session& s, int) { clickAndWaitPopup(s, kBankMenuX, kToolbarY); },
     [](Session& s) { s.key(XK_Escape); }, kNothing, nullptr},
    {"file chooser of the bank export",
     [](Session& s, int) {
         clickAndWaitPopup(s, kExportMenuX, kToolbarY);
         chooseDialog(s, 1);
     },
     [](Session& s) {
         EXPECT_TRUE(s.clickInPopup(kSaveButtonX, kSaveButtonY))
             << "Save did not close it"; // the name it proposes
     },
     kNothing,
     [](const std::string&, const fs::path& data) {
         EXPECT_TRUE(fs::exists(data / "home" / "Factory.xqb"));
     }},
    {"learn menu and the name prompt of a new configuration",
     [](Session& s, int) {
         clickAndWaitPopup(s, kLearnMenuX, kToolbarY);
         chooseDialog(s, 1); // "New Config"
     },
     [](Session& s) { answerDialog(s, XK_Return); }, // saved under the name it proposes
     kNothing, nullptr},
    {"rack slot menu",
     [](Session& s, int round) { clickAndWaitPopup(s, kSlotMenuX + round * kSlotWidth, kSlotMenuY); },
     [](Session& s) {
         s.key(XK_Up); // from the top: the last entry, Empty
         s.key(XK_Return);
     },
     kFirstSlotArea, nullptr},
    {"cable menu", [](Session& s, int) { clickAndWaitPopup(s, kJackX, kJackY, Button3); },
     [](Session& s) {
         // Connect, the first module, its first output.
         s.key(XK_Down);
         s.key(XK_Right, 2);
         s.key(XK_Return);
     },
     kJackArea, nullptr},
    {"MIDI control setup window",
     [](Session& s, int round) {
         if (round == 0) {
             s.click(kLearnButtonX, kToolbarY); // learn stays on
         }
         const std::vector<unsigned long> before = s.area(kLearnTitleArea);
         s.click(kRateKnobX, kRateKnobY);
         ASSERT_TRUE(s.areaBecomes(kLearnTitleArea, before)) << "the window never showed";
     },
     [](Session& s) { s.click(kLearnCloseX, kLearnCloseY); }, kLearnTitleArea, nullptr},
};

// The test's own connection looks at windows of the host that come and go meanwhile: an error of
// its own about a window that went is no failure (Xlib's default handler would end the process).
// The host's errors are the host's: it ends on any.
void ignoreOwnGoneWindows() {
    XSetErrorHandler([](Display*, XErrorEvent* error) {
        if (error->error_code != BadWindow && error->error_code != BadDrawable &&
            error->error_code != BadMatch) {
            ADD_FAILURE() << "X error " << static_cast<int>(error->error_code) << " of request "
                          << static_cast<int>(error->request_code) << " on the test's connection";
        }
        return 0;
    });
}

TEST(EditorThreadHost, EveryMenuAndDialogAnswersAndAnEditorClosedUnderItClosesAtOnce) {
    ignoreOwnGoneWindows();
    fluxtest::Xvfb server("1280x1024x24");
    if (server.display.empty()) {
        GTEST_SKIP() << "Xvfb is not available";
    }
    const fs::path folder =
        fs::temp_directory_path() / ("fluxgrid-editor-thread-" + std::to_string(::getpid()));
    fs::create_directories(folder / "home");
    // The editor's close call with nothing up, the baseline of this run: the limit of a close under
    // a menu or dialog is five seconds, or four times the baseline on a machine so slow that it takes
    // longer.
    long limitMs = kCloseLimitMs;
    long baselineMs = -1;
    {
        Session baseline(server.display, folder);
        ASSERT_TRUE(baseline.isReady());
        baseline.closeHost(std::numeric_limits<long>::max());
        baselineMs = baseline.closeTime();
        limitMs = std::max(kCloseLimitMs, 4 * baselineMs);
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Session session(server.display, folder);
        if (!session.isReady()) {
            continue;
        }
        c.open(session, 0);
        if (::testing::Test::HasFatalFailure()) {
            break;
        }
        const std::vector<unsigned long> before = session.area(c.redrawn);
        c.answer(session);
        EXPECT_TRUE(session.popupsGone()) << "the answer did not close it";
        if (c.redrawn.w > 0) {
            EXPECT_TRUE(session.areaBecomes(c.redrawn, before)) << "the answer did not show";
        }
        c.open(session, 1);
        if (::testing::Test::HasFatalFailure()) {
            break;
        }
        const std::string out = session.closeHost(limitMs);
        std::cout << c.name << ": closed in " << session.closeTime() << " ms (" << baselineMs
                  << " ms with nothing up), " << session.requestTime() << " ms from the host's request\n";
        if (c.left) {
            c.left(out, folder);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// The learn menu's prompt of a new configuration answered with Return (and the box that tells a
// name exists, from the second round on), the menu opened again as soon as they have gone, round
// after round, under a window manager: it gives each dialog a frame and destroys the frame as the
// dialog goes, while the editor's thread still handles the events of the dialog's window. The host
// ends on an X error that reaches its handler, as Ardour does; no request of the editor's may raise
// one. The race shows now and then only (within 200 rounds beside four CPU hogs on two cores):
// FLUXGRID_DIALOG_ROUNDS rounds, 100 by default.
TEST(EditorThreadHost, ThePromptAnsweredRoundAfterRoundUnderAWindowManagerRaisesNoXError) {
    ignoreOwnGoneWindows();
    fluxtest::Xvfb server("1280x1024x24");
    if (server.display.empty()) {
        GTEST_SKIP() << "Xvfb is not available";
    }
    fluxtest::WindowManager manager(server.display);
    if (!manager.running) {
        GTEST_SKIP() << "openbox is not available";
    }
    const char* asked = std::getenv("FLUXGRID_DIALOG_ROUNDS");
    const int rounds = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 100;
    const fs::path folder =
        fs::temp_directory_path() / ("fluxgrid-prompt-rounds-" + std::to_string(::getpid()));
    fs::create_directories(folder / "home");
    {
        Session session(server.display, folder);
        ASSERT_TRUE(session.isReady());
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            clickAndWaitPopup(session, kLearnMenuX, kToolbarY);
            ASSERT_FALSE(::testing::Test::HasFatalFailure()) << session.hostErrors();
            // The menu takes the keys once it has the focus.
            ASSERT_TRUE(session.focusInPopup()) << "the menu never took the keyboard focus";
            chooseDialog(session, 1); // "New Config"
            ASSERT_FALSE(::testing::Test::HasFatalFailure()) << session.hostErrors();
            for (int box = 0; box < 3 && !session.popups().empty(); ++box) {
                const std::vector<Window> up = session.popups();
                answerDialog(session, XK_Return);
                ASSERT_FALSE(::testing::Test::HasFatalFailure()) << session.hostErrors();
                waitFor([&] { return session.popups() != up; }, kShowLimit);
            }
            ASSERT_TRUE(session.popupsGone()) << session.hostErrors();
            // The editor may log an error of its own connection that it kept from the host.
            ASSERT_EQ(session.hostErrors().find("ended by an X error"), std::string::npos)
                << session.hostErrors();
        }
        session.closeHost();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
