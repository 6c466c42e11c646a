// The editor in a host's X11 window, under a virtual X server started here: both bundles, loaded
// through their entry point and driven only through the effect record, open their editor in a
// parent window, paint it, take a click and a key, switch pages and resize through the toolbar,
// close, and do it again; in this process a click sent to the window reaches the widget under it,
// an instance destroyed with its window open takes the window down, keys typed into the editor's
// window unplug the selected cable and switch pages while the others reach the host's window,
// while one of its real dialogs is up the editor paints, leaves the keys to the host and
// closes at once, taking the dialog down unanswered, a toolbar control's tip shows once, and what
// the window shows after cables moved is what a full repaint shows.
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
#include "platform/vstgui/KitTestSupport.h"
#include "support/ShownDialogs.h"
#include "widgets/AComponent.h"
#include "widgets/AFrame.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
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
        instance = makeEditorInstance();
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

    /// The instance whose editor opens: the instrument.
    virtual fluxtest::InstancePtr<CDuziraz> makeEditorInstance() {
        return fluxtest::makeInstance<CDuziraz>(true);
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
        // The cable once its ends lie where its jacks are now: the rebuilds leave it alone then (a
        // rack that changed lays its jacks out anew, and a cable whose ends moved is made again,
        // unselected).
        const auto atItsJacks = [&](const Cable& cable) {
            ACableInput* in = editor->getConnectionManager()->getAudioInputs().at(kLfoFm);
            ACableOutput* out = editor->getConnectionManager()->getAudioOutputs().at(kFeed);
            const CableNode& a = cable.getNode(0);
            const CableNode& b = cable.getNode(Cable::kNodeCount - 1);
            const auto at = [](const CableNode& node, ACable* jack) {
                return node.x == jack->getCentreX() && node.y == jack->getCentreY();
            };
            return (at(a, in) && at(b, out)) || (at(a, out) && at(b, in));
        };
        Cable* settled = nullptr;
        ASSERT_TRUE(pumpUntil(
            idle,
            [&] {
                settled = fmCable();
                return settled && atItsJacks(*settled);
            },
            dpy));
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
    EXPECT_TRUE(fluxtest::shownDialogWindows().empty()) << "the dialog is gone with the window";
    pumpUntil([] { kit::GuiRuntime::dispatchPendingMessages(); }, [] { return false; }, dpy,
              std::chrono::milliseconds(100));
    EXPECT_FALSE(answered);
}

TEST_F(OpenEditorUnderXvfb, AValuePopupGoesWhenADialogOpensOverTheEditorAndNoneShowsWhileItIsUp) {
    APanel* panel = editor->getContentPanel()->panel();
    const auto popupShown = [&] { return panel->getWindow() != nullptr; };
    // The pointer rests on LFO 1's rate knob (modules page): its value popup shows.
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, editorWindow, DefaultRootWindow(dpy), 470, 125, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
    XFlush(dpy);
    ASSERT_TRUE(pumpUntil(idle, popupShown, dpy)) << "no value popup on the knob";

    // A dialog opens over the editor, the pointer where it was.
    kit::hostSeam().showMessage(editor->getFrame(), kit::DialogIcon::info, "Fluxgrid", "About");
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return !popupShown(); }, dpy))
        << "the value popup stayed up under the dialog";
    // Longer than the hover delay: a popup that would come back has come back by then.
    EXPECT_FALSE(pumpUntil(idle, popupShown, dpy, std::chrono::milliseconds(1500)))
        << "a value popup showed under the dialog";

    kit::dismissDialogsOf(editor->getFrame());
    EXPECT_TRUE(pumpUntil(idle, popupShown, dpy)) << "the popup shows again once the dialog has gone";
}

// The tooltip windows of the process showing now, on the desktop or inside a window.
int shownTooltips() {
    int shown = 0;
    const std::function<void(juce::Component&)> count = [&](juce::Component& c) {
        if (dynamic_cast<juce::TooltipWindow*>(&c) != nullptr && c.isShowing()) {
            ++shown;
        }
        for (juce::Component* child : c.getChildren()) {
            count(*child);
        }
    };
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        count(*desktop.getComponent(i));
    }
    return shown;
}

// A toolbar control's tip shows once, however many tooltip windows the process holds (the
// plug-in's own on the desktop, the toolbar's in the editor's window). The pointer rests on the
// cable tension slider, right of the window's middle and left of the screen's, where two tooltip
// windows would show the tip on either side of the pointer.
TEST_F(OpenEditorUnderXvfb, AToolbarTipShowsOnce) {
    // A process none of whose windows has had the focus shows no tooltips.
    XSetInputFocus(dpy, editorWindow, RevertToParent, CurrentTime);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, editorWindow, DefaultRootWindow(dpy), 652, 17, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
    XFlush(dpy);
    ASSERT_TRUE(pumpUntil(
        idle, [] { return shownTooltips() > 0; }, dpy))
        << "no tip on the slider";
    // Longer than every tooltip window's delay: a second tip has shown by then.
    pumpUntil(
        idle, [] { return false; }, dpy, std::chrono::milliseconds(1000));
    EXPECT_EQ(shownTooltips(), 1);
}

// The editor of each edition in a host's window, on a clock of the test's own: whatever moved the
// cables, once the idle drew the change the window shows what a full repaint of the widget tree
// shows, pixel for pixel, and still does after an expose (the window covered and uncovered). The
// clock stands still while the screen is compared, so nothing moves meanwhile.
class EditorScreenUnderXvfb : public OpenEditorUnderXvfb,
                              public ::testing::WithParamInterface<const EditionPlugin*> {
protected:
    /// How long the window system may take to show what was drawn; only a failure waits it out.
    static constexpr auto kPatience = std::chrono::seconds(20);

    fluxtest::InstancePtr<CDuziraz> makeEditorInstance() override {
        return fluxtest::makeInstance<CDuziraz>(true, fluxtest::FakeHost::callback, *GetParam());
    }

    /// One host idle 34 ms later: a paced redraw, which steps the cables.
    void step() {
        clock.advance(34);
        editor->idle();
        XSync(dpy, False);
    }
    CableSetView* cableView() const {
        return dynamic_cast<ACablePanel*>(editor->getContentPanel()->panel())->getCableView();
    }
    /// A step; answers whether it moved a drawn cable.
    bool stepMovesCables() {
        const auto drawn = [this] {
            std::vector<CPoint> points;
            for (int32_t i = 0; i < cableView()->getCableCount(); ++i) {
                const CableStyle& style = cableView()->getCable(i)->getStyle();
                for (int p = 0; p < style.getPointCount(); ++p) {
                    points.push_back(style.getPoint(p));
                }
            }
            return points;
        };
        const std::vector<CPoint> before = drawn();
        step();
        return drawn() != before;
    }
    /// Where the widget host shows in the window.
    CRect shown() const { return editor->getWidgetHost()->getViewSize(); }
    /// A point of the content panel in the kit frame's coordinates.
    CPoint onFrame(int x, int y) const { return CPoint(shown().left + x, shown().top + y - scrollOffset()); }

    /// What a full repaint of the tree shows in the widget host's part of the window, now.
    juce::Image fullRepaint() const {
        APanel* panel = editor->getContentPanel()->panel();
        COffscreenContext full(nullptr, panel->getWidth(), panel->getHeight());
        panel->paint(&full, 0, 0);
        CRect dirty = kEmptyRect;
        panel->paintWindow(&full, 0, 0, dirty);
        const CRect area = shown();
        return full.getImage()
            .getClippedImage(juce::Rectangle<int>(0, scrollOffset(), static_cast<int>(area.width()),
                                                  static_cast<int>(area.height())))
            .createCopy();
    }
    /// The widget host's part of the window as the X server shows it.
    juce::Image screen() const {
        const CRect area = shown();
        const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
        juce::Image picture(juce::Image::RGB, w, h, true, juce::SoftwareImageType());
        XImage* image = XGetImage(dpy, parent, static_cast<int>(area.left), static_cast<int>(area.top),
                                  static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image) {
            return picture;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                picture.setPixelAt(x, y,
                                   juce::Colour(static_cast<juce::uint8>(p >> 16),
                                                static_cast<juce::uint8>(p >> 8),
                                                static_cast<juce::uint8>(p)));
            }
        }
        XDestroyImage(image);
        return picture;
    }
    static int differences(const juce::Image& a, const juce::Image& b) {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y) {
            for (int x = 0; x < a.getWidth(); ++x) {
                count += a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB();
            }
        }
        return count;
    }
    /// Covers the editor with a window of the host's and takes it away again: the window system
    /// asks the editor for its whole window.
    void expose() {
        const Window cover = XCreateSimpleWindow(dpy, parent, 0, 0, 1016, 646, 0, 0, 0);
        XMapRaised(dpy, cover);
        XSync(dpy, False);
        XDestroyWindow(dpy, cover);
        XSync(dpy, False);
    }

    /// The window comes to show a full repaint of this moment, and shows it again after an
    /// expose.
    void expectTheScreenIsAFullRepaint(const std::string& after) {
        SCOPED_TRACE("after " + after);
        const juce::Image expected = fullRepaint();
        juce::Image seen;
        int differing = 0;
        const auto same = [&] {
            seen = screen();
            differing = differences(seen, expected);
            return differing == 0;
        };
        const bool shown = pumpUntil(idle, same, dpy, kPatience);
        EXPECT_TRUE(shown) << differing << " pixels differ";
        expose();
        const bool exposed = pumpUntil(idle, same, dpy, kPatience);
        EXPECT_TRUE(exposed) << differing << " pixels differ after an expose";
        if (!shown || !exposed) {
            const std::string name =
                std::string("EditorScreen-") + (GetParam()->instrument ? "instrument" : "effect");
            ADD_FAILURE() << "seen: " << kittest::writePng(seen, name + "-seen")
                          << ", a full repaint: " << kittest::writePng(expected, name + "-full");
        }
    }

    fluxtest::ManualClock clock;
};

TEST_P(EditorScreenUnderXvfb, ShowsAFullRepaintAfterCablesSwingADropAWindowMoveAndAPageSwitch) {
    ASSERT_GT(cableView()->getCableCount(), 0) << "the patch has cables";
    for (int i = 0; i < 5; ++i) {
        step();
    }
    EXPECT_TRUE(stepMovesCables()) << "the cables still fall into their sag";
    expectTheScreenIsAFullRepaint("cables swing");

    // A cable dragged from an output to a free input, both shown on the modules and the sequencer
    // page (content rows 322 to 622).
    CableConnectionManager* connections = editor->getConnectionManager();
    const auto placed = [](ACable* jack) {
        return jack->isVisible() && jack->getCentreY() > 360 && jack->getCentreY() < 560;
    };
    ACableOutput* from = nullptr;
    for (const auto& [id, jack] : connections->getAudioOutputs()) {
        if (!from && placed(jack)) {
            from = jack;
        }
    }
    ACableInput* to = nullptr;
    for (const auto& [id, jack] : connections->getAudioInputs()) {
        if (!to && placed(jack) && instance->getParameter(id) == -1.0f && from &&
            std::abs(jack->getCentreX() - from->getCentreX()) > 200) {
            to = jack;
        }
    }
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    CFrame* frame = editor->getFrame();
    CPoint at = onFrame(from->getCentreX(), from->getCentreY());
    frame->onMouseDown(at, kLButton);
    step();
    for (int i = 1; i <= 4; ++i) {
        at = onFrame(from->getCentreX() + (to->getCentreX() - from->getCentreX()) * i / 4,
                     from->getCentreY() + (to->getCentreY() - from->getCentreY()) * i / 4);
        frame->onMouseMoved(at, kLButton);
        step();
    }
    frame->onMouseUp(at, kLButton);
    ASSERT_TRUE(pumpUntil([this] { step(); },
                          [&] {
                              return instance->getParameter(to->getId()) ==
                                         static_cast<float>(from->getId()) &&
                                     !connections->isDragging();
                          },
                          dpy, kPatience))
        << "the drop connected nothing";
    for (int i = 0; i < 20; ++i) { // the rebuild makes the new cable
        step();
    }
    expectTheScreenIsAFullRepaint("a drag and drop");

    // The host's window moves; the editor learns it when the pointer crosses its window.
    XMoveWindow(dpy, parent, 48, 36);
    XWarpPointer(dpy, None, editorWindow, 0, 0, 0, 0, 500, 300);
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 1500, 1300);
    XSync(dpy, False);
    ASSERT_TRUE(pumpUntil([this] { step(); },
                          [&] {
                              CCoord x = 0, y = 0;
                              return frame->getPosition(x, y) && x == 48 && y == 36;
                          },
                          dpy, kPatience));
    EXPECT_TRUE(stepMovesCables()) << "the cables swing";
    expectTheScreenIsAFullRepaint("a window move");

    editor->getContentPanel()->setPage(EditorContentPanel::SEQUENCER_PAGE, true);
    ASSERT_TRUE(pumpUntil([this] { step(); }, [&] { return scrollOffset() == 0; }, dpy, kPatience));
    EXPECT_TRUE(stepMovesCables()) << "the cables still swing";
    expectTheScreenIsAFullRepaint("a page switch");
}

INSTANTIATE_TEST_SUITE_P(Editions, EditorScreenUnderXvfb,
                         ::testing::Values(&kEditionInstrument, &kEditionEffet),
                         [](const ::testing::TestParamInfo<const EditionPlugin*>& info) {
                             return std::string(info.param->instrument ? "Instrument" : "Effect");
                         });

} // namespace
