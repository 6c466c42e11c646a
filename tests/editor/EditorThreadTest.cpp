// The editor open in an X11 window (under a virtual X server started here) and idled on this
// thread, while an audio thread renders, plays notes and automates parameters and a third thread
// loads state chunks: every notification the instance sends from those threads waits for the
// next idle, so the widget tree and the bridges are only touched here. Run under
// ThreadSanitizer as well. And the editor on a thread of its own, as Ardour runs it, while this
// thread drives the instance; and two instances' editors on one such thread, a dialog of one up
// while the other works and closes.
//
// Without Xvfb the editor is opened without a window; the threads are the same. The two editors
// need their windows, and are skipped.
#include "EditorTestSupport.h"

#include "editor/EditorContent.h"
#include "editor/ZalkBar.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "editor/ZalkPanel.h"
#include "editor/racks/Racks.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTooltipSupport.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AFrame.h"
#include "widgets/AKeyboard.h"
#include "widgets/APanel.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/ShownDialogs.h"

// Last: Xlib defines macros (None, Bool) that other headers use as names.
#include "support/Xvfb.h"

namespace {

using fluxtest::RecordingReceiver;

// A host that answers from any thread and records nothing: the version, the rest 0.
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The instance running at 44.1 kHz, and its state chunk.
std::vector<unsigned char> startedWithChunk(CDuziraz& instance) {
    instance.setSampleRate(44100.0f);
    instance.resume();
    void* saved = nullptr;
    const VstInt32 chunkSize = instance.getChunk(&saved);
    return {static_cast<unsigned char*>(saved), static_cast<unsigned char*>(saved) + chunkSize};
}

TEST(EditorThreads, AudioAutomationAndChunksWhileTheEditorIdles) {
    fluxtest::XvfbHostWindow window(1016, 646);
    ASSERT_TRUE(window.usable());
    {
        fluxtest::TemporaryDataDirectory data;
        auto instance = fluxtest::makeInstance<CDuziraz>(true, quietHost);
        ZalkEditor* editor = fluxtest::editorOf(*instance);
        const std::vector<unsigned char> chunk = startedWithChunk(*instance);

        ASSERT_TRUE(editor->open(window.parent()));
        RecordingReceiver receiver;
        for (int id : {20, 100, 932, 990, 2000}) {
            editor->getGuiBridge()->addParameterListener(id, &receiver);
        }
        auto keyboard = std::make_unique<AKeyboard>(editor->getInstrumentBridge());
        editor->getContentPanel()->panel()->addComponent(keyboard.get());
        editor->getGuiBridge()->setKeyboard(keyboard.get());

        constexpr int kBlocks = 300;
        constexpr int kChunks = 40;
        std::atomic<int> running{2};
        std::thread audio([&] {
            std::vector<float> left(256), right(256);
            float* outputs[2] = {left.data(), right.data()};
            for (int block = 0; block < kBlocks; ++block) {
                VstMidiEvent note{};
                note.type = kVstMidiType;
                note.byteSize = sizeof(VstMidiEvent);
                note.midiData[0] = static_cast<char>(block % 2 == 0 ? 0x90 : 0x80);
                note.midiData[1] = 60;
                note.midiData[2] = 100;
                VstEvents events{};
                events.numEvents = 1;
                events.events[0] = reinterpret_cast<VstEvent*>(&note);
                instance->processEvents(&events);
                instance->setParameterAutomated(20, static_cast<float>(block % 10) / 10.0f);
                instance->setParameterAutomated(100, static_cast<float>(block % 7) / 7.0f);
                instance->setParameterAutomated(63, static_cast<float>(block % 5) / 5.0f);
                instance->setParameterAutomated(352, block % 3 == 0 ? 1.0f : 0.0f);
                instance->processReplacing(nullptr, outputs, 256);
            }
            running.fetch_sub(1);
        });
        std::thread chunks([&] {
            std::vector<unsigned char> copy = chunk;
            for (int n = 0; n < kChunks; ++n) {
                instance->setChunk(copy.data(), static_cast<VstInt32>(copy.size()));
            }
            running.fetch_sub(1);
        });
        int idles = 0;
        while (running.load() > 0) {
            editor->idle();
            ++idles;
            std::this_thread::yield();
        }
        audio.join();
        chunks.join();
        editor->idle();

        EXPECT_GT(idles, 0);
        EXPECT_FALSE(receiver.values.empty());
        for (const auto& id : receiver.threads) {
            ASSERT_EQ(id, std::this_thread::get_id()) << "a widget got a value off the GUI thread";
        }
        EXPECT_FALSE(editor->getReports().hasPending());
        editor->getGuiBridge()->setKeyboard(nullptr);
        keyboard.reset();
        editor->close();
    }
}

// As Ardour runs it: the instance made, driven and destroyed on this thread, its editor opened,
// idled and closed through the dispatcher on a thread of its own, with a real dialog and a pop-up
// menu of its own up meanwhile. Every call returns; the close takes the dialog and the menu down.
TEST(EditorThreads, TheEditorOnAThreadOfItsOwnWhileTheInstanceIsDrivenFromThisOne) {
    fluxtest::XvfbHostWindow window(1016, 646);
    ASSERT_TRUE(window.usable());
    fluxtest::TemporaryDataDirectory data;
    auto instance = fluxtest::makeInstance<CDuziraz>(true, quietHost);
    ZalkEditor* editor = fluxtest::editorOf(*instance);
    std::vector<unsigned char> chunk = startedWithChunk(*instance);

    std::atomic<bool> shown{false}, closeAsked{false};
    bool dialogUp = false, upAfterClose = true;
    std::thread editorThread([&] {
        instance->dispatcher(effEditOpen, 0, 0, window.parent(), 0.0f);
        for (int idles = 0; !closeAsked.load(); ++idles) {
            instance->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
            if (idles == 5 && window.parent() != nullptr) {
                // As a click would open them, inside one of the host's calls.
                const kit::GuiThreadScope call;
                kit::hostSeam().showMessage(editor->getFrame(), kit::DialogIcon::info, "About", "Fluxgrid");
                auto* bar = dynamic_cast<ZalkBar*>(editor->getToolbar());
                if (bar) {
                    bar->getMidiChannelMenu()->takeFocus();
                }
                dialogUp = editor->hasOwnDialog();
                shown = true;
            }
            std::this_thread::yield();
        }
        const CFrame* frame = editor->getFrame();
        instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        upAfterClose = kit::hostSeam().hasDialog(frame); // only compared
    });
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    for (int n = 0; n < 20 || (window.parent() != nullptr && !shown.load()); ++n) {
        instance->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
        instance->setParameterAutomated(20, static_cast<float>(n % 10) / 10.0f);
        instance->dispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
        instance->processReplacing(nullptr, outputs, 256);
    }
    closeAsked = true;
    editorThread.join();
    EXPECT_EQ(dialogUp, window.parent() != nullptr);
    EXPECT_FALSE(upAfterClose) << "the close left a menu or dialog up";
    EXPECT_FALSE(editor->isOpen());
    instance.reset();
}

using Clock = std::chrono::steady_clock;

long millisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// As Ardour's LXVSTEventLoop: one thread that opens, idles and closes the editors of every
// instance, and carries out what another thread (Ardour's GUI thread, here the test's) asks of it
// between two rounds of idles while that thread waits. Every wait is bounded: when the loop does
// not answer in time the test program ends, since nothing it holds can be taken down under it.
class EditorLoop {
public:
    static constexpr auto kAnswerLimit = std::chrono::seconds(60);

    EditorLoop() : thread([this] { run(); }) {}
    ~EditorLoop() {
        quit = true;
        thread.join();
    }
    EditorLoop(const EditorLoop&) = delete;
    EditorLoop& operator=(const EditorLoop&) = delete;

    /// Runs `job` on the loop's thread, as a click would run it (inside a host call), and waits.
    void ask(std::function<void()> job) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> answer = done->get_future();
        {
            std::lock_guard lock(mutex);
            jobs.push_back([job = std::move(job), done] {
                const kit::GuiThreadScope call;
                job();
                done->set_value();
            });
        }
        if (answer.wait_for(kAnswerLimit) != std::future_status::ready) {
            ADD_FAILURE() << "the editor thread did not answer within a minute";
            std::cerr.flush();
            std::abort();
        }
    }
    /// Opens the editor of `instance` in `window` and idles it from now on (on the loop's thread).
    void open(CDuziraz& instance, void* window) {
        instance.dispatcher(effEditOpen, 0, 0, window, 0.0f);
        idled.push_back(&instance);
    }
    /// Closes the editor of `instance` (on the loop's thread); the milliseconds its close took.
    long close(CDuziraz& instance) {
        idled.erase(std::remove(idled.begin(), idled.end(), &instance), idled.end());
        const auto start = Clock::now();
        instance.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        return millisecondsSince(start);
    }
    std::thread::id id() const { return thread.get_id(); }

private:
    void run() {
        while (!quit.load()) {
            std::deque<std::function<void()>> now;
            {
                std::lock_guard lock(mutex);
                now.swap(jobs);
            }
            for (auto& job : now) {
                job();
            }
            for (CDuziraz* instance : idled) {
                instance->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    std::vector<CDuziraz*> idled; // the loop's thread only
    std::atomic<bool> quit{false};
    std::thread thread;
};

// Two host windows side by side on one virtual X server, clear of the middle of the screen where a
// dialog shows, and the test's own connection to look at them.
class TwoHostWindows {
public:
    static constexpr unsigned long kBackground = 0xffffff;

    TwoHostWindows() : server("3000x800x24") {
        if (server.display.empty()) {
            return;
        }
        // The bundle's bitmaps, so that the editors paint as they do in a host.
        kit::setResourcesFolder(
            (std::filesystem::path(FLUXGRID_ZALKFLUXGRID2_LIBRARY).parent_path() / "Resources").string());
        setenv("DISPLAY", server.display.c_str(), 1);
        previousHandler = XSetErrorHandler(ignoreGoneWindows);
        dpy = XOpenDisplay(server.display.c_str());
        ownDisplay = dpy;
        if (dpy) {
            fluxtest::announceWindowStates(dpy);
            a = make(0);
            b = make(1960);
            XSync(dpy, False);
        }
    }
    ~TwoHostWindows() {
        if (dpy) {
            XDestroyWindow(dpy, a);
            XDestroyWindow(dpy, b);
            XCloseDisplay(dpy);
        }
        if (!server.display.empty()) {
            XSetErrorHandler(previousHandler);
            unsetenv("DISPLAY");
            kit::setResourcesFolder("");
        }
    }
    TwoHostWindows(const TwoHostWindows&) = delete;
    TwoHostWindows& operator=(const TwoHostWindows&) = delete;

    bool painted(Window w) const {
        const unsigned long content = fluxtest::pixelAt(dpy, w, 500, 300);
        const unsigned long toolbar = fluxtest::pixelAt(dpy, w, 500, 10);
        return content != kBackground && content != 0 && toolbar != kBackground;
    }
    /// Pixels of `w` every 8 pixels, to tell whether it changed.
    std::vector<unsigned long> sample(Window w) const {
        std::vector<unsigned long> values;
        if (XImage* image = XGetImage(dpy, w, 0, 0, 1016, 646, AllPlanes, ZPixmap)) {
            for (int y = 0; y < 646; y += 8) {
                for (int x = 0; x < 1016; x += 8) {
                    values.push_back(XGetPixel(image, x, y) & 0xffffff);
                }
            }
            XDestroyImage(image);
        }
        return values;
    }
    /// Whether a top-level window other than the host's two is up (a dialog).
    bool dialogShown() const { return !fluxtest::shownTopLevels(dpy, {a, b}).empty(); }
    /// Polls `done` until it holds or `limit` runs out (which only ends a failing wait).
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        for (const auto end = Clock::now() + limit; Clock::now() < end;) {
            XSync(dpy, False);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    fluxtest::Xvfb server;
    Display* dpy = nullptr;
    Window a = 0, b = 0;

private:
    // A window of the editors' thread may go between the listing of the top-level windows and a
    // look at it: that error of the test's own connection is not the test's (Xlib's own handler
    // would end the process). Any other error, the editors' connection's included, goes on.
    static int ignoreGoneWindows(Display* display, XErrorEvent* error) {
        return (display == ownDisplay && error->error_code == BadWindow) || previousHandler == nullptr
                   ? 0
                   : previousHandler(display, error);
    }
    static inline XErrorHandler previousHandler = nullptr;
    static inline Display* ownDisplay = nullptr;

    Window make(int x) const {
        const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, 0, 1016, 646, 0,
                                             BlackPixel(dpy, 0), WhitePixel(dpy, 0));
        XMapWindow(dpy, w);
        return w;
    }
};

// Two instances made on this thread, their editors opened in the two host windows and idled on
// one thread of their own, as Ardour runs them.
struct TwoEditors {
    /// Opens both editors on the loop's thread, or skips the test where Xvfb is missing. The test
    /// goes on only when `ready()`: it was not skipped and both editors painted.
    void open() {
        if (windows.server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        ASSERT_NE(windows.dpy, nullptr);
        loop.ask([&] {
            loop.open(*a, reinterpret_cast<void*>(windows.a));
            loop.open(*b, reinterpret_cast<void*>(windows.b));
        });
        ASSERT_TRUE(windows.waitFor([&] { return windows.painted(windows.a) && windows.painted(windows.b); },
                                    std::chrono::seconds(60)))
            << "the editors never painted";
    }
    static bool ready() { return !::testing::Test::IsSkipped() && !::testing::Test::HasFatalFailure(); }

    TwoHostWindows windows;
    fluxtest::TemporaryDataDirectory data;
    fluxtest::InstancePtr<CDuziraz> a = fluxtest::makeInstance<CDuziraz>(true, quietHost);
    fluxtest::InstancePtr<CDuziraz> b = fluxtest::makeInstance<CDuziraz>(true, quietHost);
    ZalkEditor* editorA = fluxtest::editorOf(*a);
    ZalkEditor* editorB = fluxtest::editorOf(*b);
    EditorLoop loop;
};

// The closes asked from this thread. A question of A's stays up while B takes a change of its
// instrument and closes, and answers after; A closed with its next question up returns at once and
// that question goes unanswered.
TEST(EditorThreads, TwoEditorsOnOneEditorThreadKeepTheirOwnDialogs) {
    TwoEditors two;
    auto& [windows, data, a, b, editorA, editorB, loop] = two;
    two.open();
    if (!two.ready()) {
        return;
    }
    constexpr int kNone = -1;
    // A close that waited for its dialog would never return; this one takes tens of milliseconds.
    constexpr long kCloseLimitMs = 5000;

    // A question in A, as a click in A would ask it.
    std::atomic<int> firstAnswer{kNone}, secondAnswer{kNone};
    std::atomic<bool> answeredOnTheLoop{false};
    bool upInA = false, upInB = true;
    const auto askInA = [&](std::atomic<int>& answer) {
        loop.ask([&] {
            kit::guiSeam().askOkCancel(editorA->getFrame(), kit::DialogIcon::question, "Remove?", "Sure?",
                                       "Yes", "No",
                                       [&answeredOnTheLoop, result = &answer, thread = loop.id()](bool ok) {
                                           answeredOnTheLoop = std::this_thread::get_id() == thread;
                                           *result = ok ? 1 : 0;
                                       });
            upInA = editorA->hasOwnDialog();
            upInB = editorB->hasOwnDialog();
        });
    };
    askInA(firstAnswer);
    ASSERT_TRUE(upInA);
    EXPECT_FALSE(upInB);
    ASSERT_TRUE(windows.waitFor([&] { return windows.dialogShown(); })) << "A's question never showed";

    // B takes a change of its instrument (another module in the first slot) and shows it.
    const auto moduleInB = [&] {
        int module = -2;
        loop.ask([&] {
            module = dynamic_cast<ZalkPanel*>(editorB->getContentPanel())->getRack2U()->getModuleIndex(0);
        });
        return module;
    };
    const int module = moduleInB() == 3 ? 2 : 3;
    const std::vector<unsigned long> before = windows.sample(windows.b);
    b->setParameter(412, static_cast<float>(module));
    EXPECT_TRUE(windows.waitFor([&] { return moduleInB() == module && windows.sample(windows.b) != before; }))
        << "B did not show its new module while A's question was up";

    // B closed: A's question stays, and answers.
    loop.ask([&] { loop.close(*b); });
    loop.ask([&] { upInA = editorA->hasOwnDialog(); });
    EXPECT_TRUE(upInA) << "closing B took A's question down";
    EXPECT_TRUE(windows.waitFor([&] { return fluxtest::childCount(windows.dpy, windows.b) == 0; }))
        << "B's window stayed";
    EXPECT_TRUE(windows.dialogShown());
    EXPECT_EQ(firstAnswer.load(), kNone);
    loop.ask([] {
        if (juce::AlertWindow* box = fluxtest::shownAlert()) {
            box->triggerButtonClick("Yes");
        }
    });
    EXPECT_TRUE(windows.waitFor([&] { return firstAnswer.load() != kNone; }))
        << "A's question never answered";
    EXPECT_EQ(firstAnswer.load(), 1);
    EXPECT_TRUE(answeredOnTheLoop.load());
    EXPECT_TRUE(windows.waitFor([&] { return !windows.dialogShown(); }));

    // A closed with its next question up: the close returns at once, the question goes unanswered.
    askInA(secondAnswer);
    ASSERT_TRUE(upInA);
    ASSERT_TRUE(windows.waitFor([&] { return windows.dialogShown(); })) << "A's second question never showed";
    long closeMs = -1;
    const auto asked = Clock::now();
    loop.ask([&] { closeMs = loop.close(*a); });
    const long askedMs = millisecondsSince(asked);
    std::cout << "A's close with its question up: " << closeMs << " ms, " << askedMs << " ms as asked\n";
    EXPECT_LT(closeMs, kCloseLimitMs);
    std::size_t dialogs = 1;
    for (int round = 0; round < 20; ++round) { // what JUCE still has queued runs; no answer comes
        loop.ask([&] {
            kit::GuiRuntime::dispatchPendingMessages();
            dialogs = fluxtest::shownDialogWindows().size();
        });
    }
    EXPECT_EQ(dialogs, 0u);
    EXPECT_TRUE(windows.waitFor([&] { return !windows.dialogShown(); })) << "A's question stayed up";
    EXPECT_EQ(secondAnswer.load(), kNone) << "a dismissed question answered";
    EXPECT_FALSE(editorA->isOpen());
    EXPECT_FALSE(editorB->isOpen());
}

// Driven with real X events: while a dialog of A's is up, B's page buttons and preset menu take
// clicks as ever, and A's do not; once A's dialog answered, A takes them again. The dialog shows
// over A, a dialog of A's window, not above every window.
TEST(EditorThreads, ADialogUpInOneEditorLeavesTheOtherEditorToItsUser) {
    TwoEditors two;
    auto& [windows, data, a, b, editorA, editorB, loop] = two;
    two.open();
    if (!two.ready()) {
        return;
    }
    constexpr int kToolbarY = 12, kKeysButtonX = 951, kModulesButtonX = 922, kPresetMenuX = 307;
    const int kDesignPage = EditorContentPanel::kDesignPageOffset;
    const auto pageOf = [&](ZalkEditor* editor) {
        int offset = -1;
        loop.ask([&] { offset = editor->getWidgetHost()->getScrollOffset(); });
        return offset;
    };
    const auto click = [&](Window w, int x, int y) {
        fluxtest::realClick(windows.dpy, fluxtest::firstChild(windows.dpy, w), x, y);
    };
    ASSERT_EQ(pageOf(editorA), kDesignPage);
    ASSERT_EQ(pageOf(editorB), kDesignPage);

    // The About box in A, as a click on its logo shows it.
    bool upInA = false;
    loop.ask([&] {
        kit::guiSeam().showMessage(editorA->getFrame(), kit::DialogIcon::info, "Fluxgrid", "About");
        upInA = editorA->hasOwnDialog();
    });
    ASSERT_TRUE(upInA);
    const std::vector<Window> hosts{windows.a, windows.b};
    Window box = 0;
    ASSERT_TRUE(windows.waitFor([&] {
        const std::vector<Window> shown = fluxtest::shownTopLevels(windows.dpy, hosts);
        box = shown.empty() ? 0 : shown.front();
        return box != 0;
    })) << "A's box never showed";
    EXPECT_EQ(fluxtest::transientFor(windows.dpy, box), windows.a);
    EXPECT_FALSE(fluxtest::hasWindowState(windows.dpy, box, "_NET_WM_STATE_ABOVE"));
    const fluxtest::ScreenArea shown = fluxtest::screenAreaOf(windows.dpy, box);
    EXPECT_TRUE(fluxtest::screenAreaOf(windows.dpy, windows.a).contains(shown.centreX(), shown.centreY()))
        << "the box is not over A: " << shown.x << ", " << shown.y << " " << shown.width << " x "
        << shown.height;

    // B's page button and preset menu answer as ever.
    click(windows.b, kKeysButtonX, kToolbarY);
    EXPECT_TRUE(windows.waitFor([&] { return pageOf(editorB) > kDesignPage; }))
        << "B's KEYS button did nothing while A's box was up";
    click(windows.b, kPresetMenuX, kToolbarY);
    std::vector<Window> withBox = hosts;
    withBox.push_back(box);
    EXPECT_TRUE(windows.waitFor([&] { return !fluxtest::shownTopLevels(windows.dpy, withBox).empty(); }))
        << "B's preset menu did not open while A's box was up";
    fluxtest::realKey(windows.dpy, XK_Escape);
    EXPECT_TRUE(windows.waitFor([&] { return fluxtest::shownTopLevels(windows.dpy, withBox).empty(); }))
        << "B's preset menu did not close";

    // A's own button is held by its box, until the box answers. (B's click after A's is handled
    // after it: once B shows it, A's has been handled too.)
    click(windows.a, kKeysButtonX, kToolbarY);
    click(windows.b, kModulesButtonX, kToolbarY);
    ASSERT_TRUE(windows.waitFor([&] { return pageOf(editorB) == kDesignPage; }));
    EXPECT_EQ(pageOf(editorA), kDesignPage) << "A took a click under its own box";
    loop.ask([] {
        if (juce::AlertWindow* about = fluxtest::shownAlert()) {
            about->triggerButtonClick("OK");
        }
    });
    ASSERT_TRUE(windows.waitFor([&] { return fluxtest::shownTopLevels(windows.dpy, hosts).empty(); }));
    click(windows.a, kKeysButtonX, kToolbarY);
    EXPECT_TRUE(windows.waitFor([&] { return pageOf(editorA) > kDesignPage; }))
        << "A's KEYS button did nothing once its box had gone";

    loop.ask([&] {
        loop.close(*a);
        loop.close(*b);
    });
}

// A tip or a value popup shows in the editor under the pointer, and in that editor only. JUCE places every window
// it embeds in a host's window by the last one the pointer entered, and B (opened last) is above A
// in its list of windows: with the pointer gone from the cable tension slider of B to the same
// slider of A, B's tip stayed up, B answered tips for what lay under the pointer in A, and A
// showed none.
TEST(EditorThreads, ATipOrValuePopupShowsOnlyInTheEditorUnderThePointer) {
    TwoEditors two;
    auto& [windows, data, a, b, editorA, editorB, loop] = two;
    two.open();
    if (!two.ready()) {
        return;
    }
    constexpr int kSliderX = 652, kSliderY = 17;
    const auto tipShown = [&](ZalkEditor* editor) {
        bool shown = false;
        loop.ask([&] {
            const CTooltipSupport* tips = editor->getFrame()->getTooltipSupport();
            shown = tips && tips->isShowingTip();
        });
        return shown;
    };
    const auto pointTo = [&](Window host, int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(windows.dpy, host, DefaultRootWindow(windows.dpy), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(windows.dpy, DefaultScreen(windows.dpy), rootX, rootY, CurrentTime);
        XFlush(windows.dpy);
    };
    // A process none of whose windows has had the focus shows no tooltips.
    XSetInputFocus(windows.dpy, fluxtest::firstChild(windows.dpy, windows.b), RevertToParent, CurrentTime);

    pointTo(windows.b, kSliderX, kSliderY);
    ASSERT_TRUE(windows.waitFor([&] { return tipShown(editorB); })) << "no tip on B's slider";
    pointTo(windows.a, kSliderX, kSliderY);
    EXPECT_TRUE(windows.waitFor([&] { return !tipShown(editorB); })) << "B's tip stayed with the pointer over A";
    EXPECT_TRUE(windows.waitFor([&] { return tipShown(editorA); })) << "no tip on A's slider";
    // Longer than the tips' delay: a tip of B's for the pointer over A has shown by then.
    EXPECT_FALSE(windows.waitFor([&] { return tipShown(editorB); }, std::chrono::milliseconds(1500)))
        << "B showed a tip for the pointer over A";

    // The same with the value popup of LFO 1's rate knob.
    constexpr int kKnobX = 470, kKnobY = 125;
    const auto popupShown = [&](ZalkEditor* editor) {
        bool shown = false;
        loop.ask([&] { shown = editor->getContentPanel()->panel()->getWindow() != nullptr; });
        return shown;
    };
    pointTo(windows.b, kKnobX, kKnobY);
    ASSERT_TRUE(windows.waitFor([&] { return popupShown(editorB); })) << "no value popup on B's knob";
    pointTo(windows.a, kKnobX, kKnobY);
    EXPECT_TRUE(windows.waitFor([&] { return !popupShown(editorB); }))
        << "B's value popup stayed with the pointer over A";
    EXPECT_TRUE(windows.waitFor([&] { return popupShown(editorA); })) << "no value popup on A's knob";

    loop.ask([&] {
        loop.close(*a);
        loop.close(*b);
    });
}

// Every knob of the tree under panel (the double knobs aside), with the frame it shows.
void collectKnobs(APanel* panel, std::vector<AKnob*>& knobs) {
    for (AComponent* child : panel->getComponents()) {
        if (auto* inner = dynamic_cast<APanel*>(child)) {
            collectKnobs(inner, knobs);
        } else if (auto* knob = dynamic_cast<AKnob*>(child); knob && !dynamic_cast<ADoubleKnob*>(knob)) {
            knobs.push_back(knob);
        }
    }
}

// What the host does when the editor asks for its window size, in the middle of open.
std::function<void()>& onSizeWindow() {
    static std::function<void()> action;
    return action;
}

VstIntPtr sizingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterSizeWindow && onSizeWindow()) {
        onSizeWindow()();
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Values that move on another thread while the editor opens (after its widgets read the instrument)
// show at the first idle: every knob then shows the instrument's value, and the rack its module.
TEST(EditorThreads, ValuesThatMoveWhileTheEditorOpensShowAtTheFirstIdle) {
    fluxtest::TemporaryDataDirectory data;
    auto instance = fluxtest::makeInstance<CDuziraz>(true, sizingHost);
    ZalkEditor* editor = fluxtest::editorOf(*instance);
    std::vector<int> moved;
    onSizeWindow() = [&] {
        std::thread automation([&] {
            for (int id = 0; id < 344; ++id) {
                // Middles of tenths: the values the step choices read back unchanged.
                const float value = 0.05f + 0.1f * static_cast<float>((id * 7 + 3) % 10);
                if (instance->getParameter(id) != value) {
                    moved.push_back(id);
                }
                instance->setParameterAutomated(id, value);
            }
            instance->setParameter(412, 3.0f); // the LFO into the first 2U slot
        });
        automation.join();
    };
    ASSERT_TRUE(editor->open(nullptr));
    onSizeWindow() = nullptr;
    ASSERT_GT(moved.size(), 100u);
    editor->idle();

    ZalkInterface* bridge = editor->getInstrumentBridge();
    std::vector<AKnob*> knobs;
    collectKnobs(editor->getContentPanel()->panel(), knobs);
    ASSERT_GT(knobs.size(), 50u);
    for (AKnob* knob : knobs) {
        const int id = knob->getPrimaryId();
        EXPECT_EQ(knob->getFrame(), AKnob::frameOf(bridge->getParameter(id), knob->getStyle()->frames))
            << "knob of " << id;
    }
    auto* content = dynamic_cast<ZalkPanel*>(editor->getContentPanel());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getRack2U()->getCurrent(0), content->getRack2U()->getModule(3));
    editor->close();
}

} // namespace
