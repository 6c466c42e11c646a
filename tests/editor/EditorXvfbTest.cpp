// The editor in a host's X11 window, under a virtual X server started here: both bundles, loaded
// through their entry point and driven only through the effect record, open their editor in a
// parent window, paint it, take a click and a key, switch pages and resize through the toolbar,
// close, and do it again; in this process a click sent to the window reaches the widget under it,
// an instance destroyed with its window open takes the window down, keys typed into the editor's
// window unplug the selected cable and switch pages while the others reach the host's window,
// and while one of its real dialogs is up the editor paints, leaves the keys to the host and
// closes at once, taking the dialog down unanswered.
//
// Skipped when Xvfb is not installed.
#include "EditorTestSupport.h"
#include "LoadedBundle.h"

#include "cables/ACable.h"
#include "cables/ACablePanel.h"
#include "cables/Cable.h"
#include "cables/CableConnectionManager.h"
#include "cables/CableSetView.h"
#include "editor/EditorContent.h"
#include "platform/vst2/FakeHost.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "widgets/AComponent.h"
#include "widgets/AFrame.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib defines macros (None, Bool) that other headers use as names.
#include "support/Xvfb.h"

namespace {

using fluxtest::childCount;
using fluxtest::firstChild;
using fluxtest::pixelAt;
using fluxtest::pumpUntil;
using fluxtest::send;
using fluxtest::sendClick;
using fluxtest::sendKey;
using fluxtest::Xvfb;

// The host window's own colour, which the editor covers.
constexpr unsigned long kHostBackground = 0xffffff;

class EditorUnderXvfb : public ::testing::Test {
protected:
    EditorUnderXvfb() : server("1600x1400x24") {}

    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        setenv("DISPLAY", server.display.c_str(), 1);
        dpy = XOpenDisplay(server.display.c_str());
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        if (dpy) {
            XCloseDisplay(dpy);
        }
        unsetenv("DISPLAY");
    }

    Window makeHostWindow(int width, int height) {
        const Window w =
            XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, BlackPixel(dpy, 0), WhitePixel(dpy, 0));
        XMapWindow(dpy, w);
        XSync(dpy, False);
        return w;
    }

    // One round of a host: the rectangle, a parent window of its size, open, paint, a click and a
    // key, close; answers false (with failures recorded) when a step did not happen.
    void hostRound(AEffect* effect, fluxtest::FakeHost& host) {
        ERect* rect = nullptr;
        ASSERT_EQ(send(effect, effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right - rect->left, 1016);
        EXPECT_EQ(rect->bottom - rect->top, 646);
        const Window parent = makeHostWindow(rect->right, rect->bottom);
        ASSERT_EQ(send(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        const auto idle = [&] { send(effect, effEditIdle); };

        // The content panel below the toolbar, and the toolbar strip, both painted.
        ASSERT_TRUE(pumpUntil(
            idle,
            [&] {
                const unsigned long content = pixelAt(dpy, parent, 500, 300);
                const unsigned long lower = pixelAt(dpy, parent, 20, 600);
                return content != kHostBackground && content != 0 && lower != kHostBackground && lower != 0;
            },
            dpy))
            << "the editor never painted into the host window";
        EXPECT_NE(pixelAt(dpy, parent, 500, 10), kHostBackground) << "the toolbar strip";

        const Window editorWindow = firstChild(dpy, parent);
        ASSERT_NE(editorWindow, 0u);
        sendClick(dpy, editorWindow, 400, 300);
        sendKey(dpy, editorWindow, 38);
        EXPECT_EQ(send(effect, effEditKeyDown, 'a', 0), 0) << "the content panel takes no plain letter";
        pumpUntil(
            idle, [] { return false; }, dpy, std::chrono::milliseconds(100));
        EXPECT_NE(pixelAt(dpy, parent, 500, 300), kHostBackground) << "still painted after the click";

        // The toolbar's page buttons scroll the window to another page, its size buttons resize.
        const auto row = [&] {
            std::vector<unsigned long> pixels;
            for (int x = 8; x < 1016; x += 16) {
                pixels.push_back(pixelAt(dpy, parent, x, 200));
            }
            return pixels;
        };
        const std::vector<unsigned long> modulesRow = row();
        sendClick(dpy, editorWindow, 892, 12); // Page 1: the sequencer page
        EXPECT_TRUE(pumpUntil(
            idle, [&] { return row() != modulesRow; }, dpy))
            << "the sequencer page never showed";
        sendClick(dpy, editorWindow, 922, 12); // Page 2: the modules page again
        EXPECT_TRUE(pumpUntil(
            idle, [&] { return row() == modulesRow; }, dpy))
            << "the modules page never came back";
        const int resizesBefore = host.count(audioMasterSizeWindow);
        sendClick(dpy, editorWindow, 1004, 5); // smaller window
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return host.count(audioMasterSizeWindow) > resizesBefore; }, dpy));
        EXPECT_EQ(host.last(audioMasterSizeWindow)->value, 606);
        sendClick(dpy, editorWindow, 1004, 16); // larger window: back to the stored height
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return host.count(audioMasterSizeWindow) > resizesBefore + 1; }, dpy));
        EXPECT_EQ(host.last(audioMasterSizeWindow)->value, 646);

        send(effect, effEditClose);
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return childCount(dpy, parent) == 0; }, dpy))
            << "the editor's window stayed in the host window";
        XDestroyWindow(dpy, parent);
        XSync(dpy, False);
    }

    Xvfb server;
    Display* dpy = nullptr;
};

TEST_F(EditorUnderXvfb, BothBundlesOpenPaintTakeClicksAndAKeyAndCloseTwice) {
    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
    for (const char* library : {FLUXGRID_ZALKFLUXGRID2_LIBRARY, FLUXGRID_FLUXGRID_EFX_LIBRARY}) {
        SCOPED_TRACE(library);
        fluxtest::LoadedBundle bundle(library, fluxtest::FakeHost::callback);
        ASSERT_NE(bundle.effect, nullptr) << bundle.error;
        AEffect* effect = bundle.effect;
        EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            hostRound(effect, host);
        }
    }
}

// A widget that records presses in content coordinates.
class Probe : public AComponent {
public:
    void paint(CDrawContext*, int, int) override {}
    bool mousePressed(int mx, int my, long) override {
        presses.emplace_back(mx, my);
        return true;
    }
    std::vector<std::pair<int, int>> presses;
};

TEST_F(EditorUnderXvfb, AClickOnTheWindowReachesTheWidgetUnderItAndDestructionTakesTheWindowDown) {
    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
    const Window parent = makeHostWindow(1016, 646);
    {
        auto instance = fluxtest::makeInstance<CDuziraz>(true);
        ZalkEditor* editor = fluxtest::editorOf(*instance);
        ASSERT_TRUE(instance->dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f));
        ASSERT_NE(editor->getFrame()->getComponent(), nullptr);
        auto probe = std::make_unique<Probe>();
        probe->setBounds(200, 500, 100, 50); // at (200, 500 - 322 + 24) in the window
        editor->getContentPanel()->panel()->addComponent(probe.get());
        // The editor's idle asks the X server where the pointer is before JUCE reads its events:
        // the click must still arrive.
        const auto idle = [&] { editor->idle(); };
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return pixelAt(dpy, parent, 500, 300) != kHostBackground; }, dpy));
        sendClick(dpy, firstChild(dpy, parent), 230, 222);
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return !probe->presses.empty(); }, dpy))
            << "the click never reached the widget";
        EXPECT_EQ(probe->presses.front(), std::make_pair(30, 20));
        // The instance goes while its editor is open.
    }
    ASSERT_TRUE(pumpUntil([] { kit::GuiRuntime::dispatchPendingMessages(); },
                          [&] { return childCount(dpy, parent) == 0; }, dpy))
        << "the editor's window outlived its instance";
    XDestroyWindow(dpy, parent);
}

// The instance and its editor open in a host window, in this process.
class OpenEditorUnderXvfb : public EditorUnderXvfb {
protected:
    void SetUp() override {
        EditorUnderXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The bundle's bitmaps, so that the pages look as they do in a host.
        kit::setResourcesFolder(
            (std::filesystem::path(FLUXGRID_ZALKFLUXGRID2_LIBRARY).parent_path() / "Resources").string());
        parent = makeHostWindow(1016, 646);
        instance = fluxtest::makeInstance<CDuziraz>(true);
        editor = fluxtest::editorOf(*instance);
        ASSERT_TRUE(instance->dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f));
        // The first paint takes long on a loaded machine under the sanitizers.
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return pixelAt(dpy, parent, 500, 300) != kHostBackground; }, dpy,
            std::chrono::seconds(30)));
        editorWindow = firstChild(dpy, parent);
        ASSERT_NE(editorWindow, 0u);
    }
    void TearDown() override {
        if (instance) {
            instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
            instance.reset();
        }
        if (parent) {
            XDestroyWindow(dpy, parent);
        }
        kit::setResourcesFolder("");
        EditorUnderXvfb::TearDown();
    }

    int scrollOffset() const { return editor->getWidgetHost()->getScrollOffset(); }
    std::vector<unsigned long> row() const {
        std::vector<unsigned long> pixels;
        for (int x = 8; x < 1016; x += 16) {
            pixels.push_back(pixelAt(dpy, parent, x, 200));
        }
        return pixels;
    }

    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
    fluxtest::InstancePtr<CDuziraz> instance;
    ZalkEditor* editor = nullptr;
    Window parent = 0;
    Window editorWindow = 0;
    std::function<void()> idle = [this] { editor->idle(); };
};

TEST_F(OpenEditorUnderXvfb, KeysInTheEditorsWindowUnplugTheSelectedCableSwitchPagesAndTheRestReachTheHost) {
    constexpr int kLfoFm = 714, kFeed = 10;
    CableSetView* view = dynamic_cast<ACablePanel*>(editor->getContentPanel()->panel())->getCableView();
    // The cable into the LFO's FM input, once the rack shows the LFO and the cables were rebuilt.
    const auto fmCable = [&]() -> Cable* {
        const auto& inputs = editor->getConnectionManager()->getAudioInputs();
        const auto jack = inputs.find(kLfoFm);
        if (jack == inputs.end()) {
            return nullptr;
        }
        const CableKey* fm = jack->second;
        for (int32_t i = 0; i < view->getCableCount(); ++i) {
            if (view->getCable(i)->getKey() == fm) {
                return view->getCable(i);
            }
        }
        return nullptr;
    };
    instance->setParameter(412, 3.0f); // the LFO in the first slot

    // The focus where a click in the editor puts it (the kit's own tests click for it).
    XSetInputFocus(dpy, editorWindow, RevertToParent, CurrentTime);
    XSelectInput(dpy, parent, KeyPressMask | KeyReleaseMask);
    for (const KeySym unplug : {XK_Delete, XK_BackSpace}) {
        SCOPED_TRACE(unplug);
        instance->setParameter(kLfoFm, static_cast<float>(kFeed));
        // The cable once the rebuilds leave it alone (a rack that changed lays its jacks out anew,
        // and a cable whose ends moved is made again, unselected).
        Cable* settled = nullptr;
        auto since = std::chrono::steady_clock::now();
        ASSERT_TRUE(pumpUntil(
            idle,
            [&] {
                if (Cable* now = fmCable(); now != settled) {
                    settled = now;
                    since = std::chrono::steady_clock::now();
                }
                return settled && std::chrono::steady_clock::now() - since > std::chrono::seconds(1);
            },
            dpy, std::chrono::seconds(20)));
        view->setSelectedCable(settled);
        fluxtest::realKey(dpy, unplug);
        EXPECT_TRUE(pumpUntil(
            idle, [&] { return instance->getParameter(kLfoFm) == -1.0f; }, dpy))
            << "the selected cable was not unplugged";
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return fmCable() == nullptr; }, dpy))
            << "the unplugged cable stayed";
    }

    ASSERT_EQ(scrollOffset(), EditorContentPanel::kDesignPageOffset);
    fluxtest::realKey(dpy, XK_KP_2);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return scrollOffset() == 0; }, dpy))
        << "keypad 2: the sequencer page";
    fluxtest::realKey(dpy, XK_KP_3);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return scrollOffset() > EditorContentPanel::kDesignPageOffset; }, dpy))
        << "keypad 3: the keyboard page";
    fluxtest::realKey(dpy, XK_KP_1);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return scrollOffset() == EditorContentPanel::kDesignPageOffset; }, dpy))
        << "keypad 1: the modules page";

    XEvent event{};
    EXPECT_FALSE(XCheckTypedWindowEvent(dpy, parent, fluxtest::kXKeyPress, &event))
        << "a key the editor took reached the host";
    fluxtest::realKey(dpy, XK_space);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return XCheckTypedWindowEvent(dpy, parent, fluxtest::kXKeyPress, &event) == True; }, dpy))
        << "Space, which the editor does not use, never reached the host's window";
    EXPECT_EQ(event.xkey.keycode, XKeysymToKeycode(dpy, XK_space));
}

TEST_F(OpenEditorUnderXvfb, WhileOneOfItsDialogsIsUpTheEditorPaintsTakesNoKeysAndClosesWithoutWaiting) {
    const std::vector<unsigned long> modulesRow = row();
    bool answered = false;
    kit::hostSeam().askOkCancel(editor->getFrame(), kit::DialogIcon::info, "Remove A?", "Sure?", "Yes", "No",
                                [&](bool) { answered = true; });
    ASSERT_TRUE(editor->hasOwnDialog());
    // The host's idle goes on under the box: a page switch shows.
    editor->getContentPanel()->setPage(EditorContentPanel::SEQUENCER_PAGE, true);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return row() != modulesRow; }, dpy))
        << "the editor did not repaint while the dialog was up";
    EXPECT_EQ(scrollOffset(), 0);
    EXPECT_EQ(instance->dispatcher(effEditKeyDown, 0, VKEY_NUMPAD1, nullptr, 0.0f), 0)
        << "the host keeps its keys while the dialog is up";
    EXPECT_EQ(scrollOffset(), 0);

    instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0)
        << "the dialog is gone with the window";
    pumpUntil([] { kit::GuiRuntime::dispatchPendingMessages(); }, [] { return false; }, dpy,
              std::chrono::milliseconds(100));
    EXPECT_FALSE(answered);
}

} // namespace
