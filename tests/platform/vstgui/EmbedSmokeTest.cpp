// Smoke tests under a virtual X server (Xvfb, started here on a free display): an editor frame
// opened in a host's X11 window paints, takes a click and closes, twenty times in a row; real
// JUCE dialogs and pop-up menus show and answer; keys typed while the frame's window has the
// focus reach the editor, and those it does not take reach the host's window; while one of its
// real dialogs is up the editor paints and takes no keys, and its close takes the dialog down.
//
// Skipped when Xvfb is not installed.

#include "platform/vstgui/AEffGUIEditor.h"
#include "platform/vstgui/vstgui.h"

#include "KitTestSupport.h"
#include "support/ShownDialogs.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using fluxtest::childCount;
using fluxtest::firstChild;
using fluxtest::pixelAt;
using fluxtest::pumpUntil;
using fluxtest::sendClick;
using fluxtest::Xvfb;

// A view that fills itself with its colour (red at first) and counts draws and presses.
struct ProbeView : CView {
    int& draws;
    int& presses;
    CColor colour = kRedCColor;
    ProbeView(const CRect& r, int& draws, int& presses) : CView(r), draws(draws), presses(presses) {}
    void draw(CDrawContext* context) override {
        ++draws;
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
    }
    CMouseEventResult onMouseDown(CPoint&, const long& buttons) override {
        if (buttons & kLButton) {
            ++presses;
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
};

// The smallest editor: its frame holds one probe view. It takes Delete and keypad 1 and records
// every key it is offered.
class ProbeEditor : public AEffGUIEditor {
public:
    int draws = 0;
    int presses = 0;
    std::vector<VstKeyCode> downs;
    int ups = 0;

    bool onKeyDown(VstKeyCode& key) override {
        downs.push_back(key);
        return key.virt == VKEY_DELETE || key.virt == VKEY_NUMPAD1;
    }
    bool onKeyUp(VstKeyCode&) override {
        ++ups;
        return false;
    }

    ProbeEditor() : AEffGUIEditor(nullptr) { rect = ERect{0, 0, 120, 200}; }
    bool open(void* ptr) override {
        AEffGUIEditor::open(ptr);
        frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), ptr, this);
        frame->addView(new ProbeView(CRect(0, 0, rect.right, rect.bottom), draws, presses));
        return true;
    }
    void close() override {
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }
    ProbeView* probe() const { return static_cast<ProbeView*>(frame->getView(0)); }
};

class UnderXvfb : public ::testing::Test {
protected:
    Xvfb server;
    Display* dpy = nullptr;
    Window host = 0;

    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        setenv("DISPLAY", server.display.c_str(), 1);
        dpy = XOpenDisplay(server.display.c_str());
        ASSERT_NE(dpy, nullptr);
        host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 320, 240, 0, BlackPixel(dpy, 0),
                                   WhitePixel(dpy, 0));
        XMapWindow(dpy, host);
        XSync(dpy, False);
    }
    void TearDown() override {
        if (!dpy) {
            return;
        }
        XDestroyWindow(dpy, host);
        XCloseDisplay(dpy);
    }
};

TEST_F(UnderXvfb, EditorFrameInTheHostWindowPaintsTakesAClickAndClosesTwentyTimes) {
    kit::ScopedGuiRuntime runtime; // as the plug-in holds it for its lifetime
    ASSERT_TRUE(kit::GuiRuntime::isDisplayAvailable());
    const long liveBefore = CBaseObject::getLiveCount();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ProbeEditor editor;
        ERect* r = nullptr;
        ASSERT_TRUE(editor.getRect(&r));
        EXPECT_EQ(r->right, 200);
        ASSERT_TRUE(editor.open(reinterpret_cast<void*>(host)));
        ASSERT_NE(editor.getFrame()->getComponent(), nullptr);
        const auto idle = [&] { editor.idle(); };

        ASSERT_TRUE(pumpUntil(
            idle, [&] { return editor.draws > 0 && pixelAt(dpy, host, 50, 50) == 0xff0000; }, dpy))
            << "the frame never painted into the host window";
        EXPECT_EQ(pixelAt(dpy, host, 250, 150), 0xffffffu) << "outside the frame the host's window shows";

        const Window frameWindow = firstChild(dpy, host);
        ASSERT_NE(frameWindow, 0u);
        sendClick(dpy, frameWindow, 60, 40);
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return editor.presses == 1; }, dpy))
            << "the click never arrived";

        editor.close();
        EXPECT_EQ(editor.getFrame(), nullptr);
        ASSERT_TRUE(pumpUntil([] { kit::GuiRuntime::dispatchPendingMessages(); },
                              [&] { return childCount(dpy, host) == 0; }, dpy))
            << "the frame's window stayed in the host window";
    }
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore);
}

using fluxtest::shownAlert;

/// Clicks the button of the alert window shown last that shows `text`.
void clickInAlert(const juce::String& text) {
    juce::AlertWindow* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    juce::Button* button = fluxtest::buttonOf(*alert, text);
    ASSERT_NE(button, nullptr) << text;
    button->triggerClick();
}

// The JUCE field over a text field being edited in the frame's window; null when none is.
juce::TextEditor* editedField(CFrame* frame) {
    juce::TextEditor* field = nullptr;
    for (auto* child : frame->getComponent()->getChildren()) {
        if (auto* e = dynamic_cast<juce::TextEditor*>(child); e && e->isVisible()) {
            field = e;
        }
    }
    return field;
}

TEST_F(UnderXvfb, RealDialogsMenusAndTextFieldsAnswer) {
    kit::ScopedGuiRuntime runtime;
    const auto dispatch = [] { kit::GuiRuntime::dispatchPendingMessages(); };
    // Each request returns at once; the answer comes from the idle once the user gives it.
    std::vector<std::string> answers;
    kit::hostSeam().askOkCancel(nullptr, kit::DialogIcon::info, "Remove A?",
                                "Are you sure you want to remove A?", "Yes", "No",
                                [&](bool ok) { answers.push_back(ok ? "yes" : "no"); });
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_TRUE(kit::hostSeam().hasDialog(nullptr));
    EXPECT_TRUE(answers.empty());
    clickInAlert("Yes");
    ASSERT_TRUE(pumpUntil(
        dispatch, [&] { return !answers.empty(); }, dpy));
    EXPECT_EQ(answers, std::vector<std::string>{"yes"});

    kit::TextPrompt prompt;
    prompt.title = "New configuration name";
    prompt.initialText = "New Config";
    const auto typed = [&](std::optional<std::string> text) { answers.push_back(text.value_or("(none)")); };
    kit::hostSeam().promptText(nullptr, prompt, typed);
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->getTextEditorContents("text"), "New Config");
    shownAlert()->getTextEditor("text")->setText("Live");
    clickInAlert("OK");
    ASSERT_TRUE(pumpUntil(
        dispatch, [&] { return answers.size() == 2; }, dpy));
    kit::hostSeam().promptText(nullptr, prompt, typed);
    ASSERT_NE(shownAlert(), nullptr);
    shownAlert()->getPeer()->handleUserClosingWindow(); // closed by the window manager: cancelled
    ASSERT_TRUE(pumpUntil(
        dispatch, [&] { return answers.size() == 3; }, dpy));
    EXPECT_EQ(answers, (std::vector<std::string>{"yes", "Live", "(none)"}));
    EXPECT_FALSE(kit::hostSeam().hasDialog(nullptr));

    CFrame* frame = new CFrame(CRect(0, 0, 200, 120), reinterpret_cast<void*>(host), nullptr);
    auto* menu = new COptionMenu(CRect(10, 10, 60, 30), nullptr, 1);
    menu->addEntry("Bank");
    menu->addEntry("-");
    menu->addEntry("Preset", -1, CMenuItem::kChecked);
    frame->addView(menu);
    const auto idle = [&] { frame->idle(), kit::GuiRuntime::dispatchPendingMessages(); };
    menu->takeFocus();
    EXPECT_TRUE(menu->isPopped());
    pumpUntil(
        idle, [] { return false; }, dpy, std::chrono::milliseconds(200));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "a JUCE pop-up menu was showing";
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return !menu->isPopped(); }, dpy));

    // A text field: JUCE's editor over the field; return commits, the field reports once.
    kittest::RecordingListener listener;
    auto* edit = new CTextEdit(CRect(70, 10, 190, 30), &listener, 20, "Bank");
    frame->addView(edit);
    edit->takeFocus();
    juce::TextEditor* field = editedField(frame);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "Bank");
    EXPECT_EQ(field->getBounds(), juce::Rectangle<int>(70, 10, 120, 20));
    field->setText("Lead");
    field->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return !edit->isEditing(); }, dpy));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 20);
    EXPECT_EQ(edit->getText(), "Lead");

    // A menu up when its frame goes closes with it, unanswered.
    kittest::RecordingListener picks;
    menu->setListener(&picks);
    menu->takeFocus();
    pumpUntil(
        idle, [] { return false; }, dpy, std::chrono::milliseconds(200));
    const long liveWithMenu = CBaseObject::getLiveCount();
    delete frame;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i) {
        EXPECT_FALSE(juce::Desktop::getInstance().getComponent(i)->isVisible())
            << "the frame's menu is still up";
    }
    pumpUntil([] { kit::GuiRuntime::dispatchPendingMessages(); }, [] { return false; }, dpy,
              std::chrono::milliseconds(100));
    EXPECT_TRUE(picks.reports.empty());
    EXPECT_LT(CBaseObject::getLiveCount(), liveWithMenu) << "the menu was let go";
}

// JUCE hides a menu closed with nothing chosen at once, and answers at a later message; a busy
// editor thread reads the X server's events late, in one batch, so the user's next press on the
// menu's button may come before that message. Closed by Escape or by a press on its button (which
// only closes it), the menu opens again at the next press, each case run in one go as one batch of
// events.
TEST_F(UnderXvfb, AMenuThatClosedOpensAgainAtTheNextPressOnItsButton) {
    kit::ScopedGuiRuntime runtime;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 120), reinterpret_cast<void*>(host), nullptr);
    kittest::RecordingListener picks;
    auto* menu = new COptionMenu(CRect(10, 10, 60, 30), &picks, 1);
    menu->addEntry("Bank");
    menu->addEntry("Preset");
    frame->addView(menu);
    juce::ComponentPeer* peer = frame->getComponent()->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto idle = [&] { frame->idle(), kit::GuiRuntime::dispatchPendingMessages(); };
    // The focus where a click in the frame puts it: JUCE closes a menu at its first mouse event
    // when no window of the process has it.
    Window frameWindow = 0;
    ASSERT_TRUE(pumpUntil(
        idle,
        [&] {
            XWindowAttributes a{};
            frameWindow = firstChild(dpy, host);
            return frameWindow != 0 && XGetWindowAttributes(dpy, frameWindow, &a) &&
                   a.map_state == IsViewable;
        },
        dpy));
    XSetInputFocus(dpy, frameWindow, RevertToParent, CurrentTime);
    ASSERT_TRUE(pumpUntil(
        idle, [] { return juce::Process::isForegroundProcess(); }, dpy));
    // A press and release on the button, as JUCE hands them over from the X server's events.
    const auto pressButton = [&] {
        for (const bool down : {true, false}) {
            peer->handleMouseEvent(
                juce::MouseInputSource::InputSourceType::mouse, {30.0f, 20.0f},
                down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                juce::Time::currentTimeMillis());
        }
    };
    // JUCE's menu window while one is up.
    const auto shownMenu = []() -> juce::Component* {
        juce::Component* modal = juce::Component::getCurrentlyModalComponent();
        return modal && modal->isVisible() ? modal : nullptr;
    };

    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [&] { shownMenu()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }},
        {"a press on its button", pressButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu->takeFocus();
        ASSERT_NE(shownMenu(), nullptr);
        c.close();
        EXPECT_EQ(shownMenu(), nullptr) << "closed, and not opened again";
        EXPECT_FALSE(menu->isPopped()) << "answered";
        pressButton();
        EXPECT_NE(shownMenu(), nullptr) << "the next press did not open it";
        EXPECT_TRUE(menu->isPopped());
        juce::PopupMenu::dismissAllActiveMenus();
        // Every message posted so far runs, JUCE's late answers among them.
        bool ran = false;
        juce::MessageManager::callAsync([&ran] { ran = true; });
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return ran; }, dpy));
        EXPECT_FALSE(menu->isPopped());
        EXPECT_EQ(shownMenu(), nullptr);
    }
    EXPECT_TRUE(picks.reports.empty()) << "nothing was chosen";
    delete frame;
}

// The longest run of pixels of one row of `image` that `strong` holds for, within `area`.
int longestRun(const juce::Image& image, juce::Rectangle<int> area,
               const std::function<bool(juce::Colour)>& strong) {
    int longest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y) {
        int run = 0;
        for (int x = area.getX(); x < area.getRight(); ++x) {
            run = strong(image.getPixelAt(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The smallest rectangle holding every pixel of `image` that `holds` holds for.
juce::Rectangle<int> extentOf(const juce::Image& image, const std::function<bool(juce::Colour)>& holds) {
    juce::Rectangle<int> extent;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            if (holds(image.getPixelAt(x, y))) {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                extent = extent.isEmpty() ? pixel : extent.getUnion(pixel);
            }
        }
    }
    return extent;
}

// Whether `a` and `b` hold the same pixels.
bool samePixels(const juce::Image& a, const juce::Image& b) {
    if (a.getBounds() != b.getBounds()) {
        return false;
    }
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// A name field of the toolbar's kind (yellow on black, the small font, 17 pixels high) being edited
// shows the whole name, selected as the editing starts or not, under the look the plug-in gives
// JUCE's components (built on JUCE's first look, whose caret is black):
// - nothing covers the selected name: the caret, then before its first letter, hid its left half
//   ("01_Glass_Echo" read ")1_Glass_Echo", "Default0" lost the D's stem);
// - the caret shows once nothing is selected;
// - the underscores show as a row under the letters at 60 % of the text's contrast with what lies
//   behind them at least. (In a 12-pixel font at the top of the field, the underscore's row fell
//   half on a pixel: a trace of 40 % yellow. In black on the selection's yellow, the thin line of
//   the small font at the selection's bottom edge darkened it by 43 % only.)
TEST_F(UnderXvfb, ANameFieldBeingEditedShowsTheWholeName) {
    kit::ScopedGuiRuntime runtime;
    const CColor yellow = MakeCColor(255, 224, 0, 255);
    CFrame* frame = new CFrame(CRect(0, 0, 200, 30), reinterpret_cast<void*>(host), nullptr);
    juce::LookAndFeel_V1 pluginLook; // once the frame has made the display ready for JUCE's windows
    juce::LookAndFeel::setDefaultLookAndFeel(&pluginLook);
    for (const char* name : {"A_____B", "01_Glass_Echo", "Default0"}) {
        SCOPED_TRACE(name);
        auto* edit = new CTextEdit(CRect(10, 3, 103, 20), nullptr, 22, name);
        edit->setFont(kNormalFontSmall);
        edit->setFontColor(yellow);
        frame->addView(edit);
        edit->takeFocus();
        juce::TextEditor* field = editedField(frame);
        ASSERT_NE(field, nullptr);
        pumpUntil([&] { frame->idle(), kit::GuiRuntime::dispatchPendingMessages(); }, [] { return false; },
                  dpy, std::chrono::milliseconds(100));
        const auto shown = [&] {
            return frame->getComponent()->createComponentSnapshot(field->getBounds().reduced(2));
        };
        // The underscores' row: `text` at 60 % at least over `behind`, within where `behind` shows.
        const auto underscoresShow = [&](const juce::Image& image, juce::Colour text, juce::Colour behind) {
            const auto ink = [&](juce::Colour c) {
                return static_cast<float>(c.getGreen() - behind.getGreen()) /
                       static_cast<float>(text.getGreen() - behind.getGreen());
            };
            const auto area = extentOf(image, [&](juce::Colour c) { return c == behind; });
            return longestRun(image, area, [&](juce::Colour c) { return ink(c) >= 0.6f; }) >= 12;
        };
        const bool underscores = std::string(name).find("___") != std::string::npos;

        // Selected as the editing starts, the caret (if any) just placed before the first letter.
        ASSERT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, field->getTotalNumChars()));
        field->selectAll();
        const juce::Image selected = shown();
        field->setCaretVisible(false);
        EXPECT_TRUE(samePixels(selected, shown()))
            << "something covers the selected name: " << kittest::writePng(selected, "SelectedName");
        if (underscores) {
            EXPECT_TRUE(underscoresShow(selected,
                                        field->findColour(juce::TextEditor::highlightedTextColourId),
                                        field->findColour(juce::TextEditor::highlightColourId)))
                << "the underscores do not show in the selected name: "
                << kittest::writePng(selected, "UnderscoresSelected");
        }

        // Nothing selected, the caret after the name.
        field->keyPressed(juce::KeyPress(juce::KeyPress::endKey));
        ASSERT_TRUE(field->getHighlightedRegion().isEmpty());
        const juce::Image plain = shown();
        field->setCaretVisible(false);
        EXPECT_FALSE(samePixels(plain, shown())) << "no caret shows: " << kittest::writePng(plain, "Caret");
        if (underscores) {
            EXPECT_TRUE(underscoresShow(plain, field->findColour(juce::TextEditor::textColourId),
                                        field->findColour(juce::TextEditor::backgroundColourId)))
                << "the underscores do not show in the name: "
                << kittest::writePng(plain, "UnderscoresPlain");
        }
        edit->looseFocus();
        frame->removeView(edit);
    }
    delete frame;
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST_F(UnderXvfb, KeysTypedInTheFramesWindowReachTheEditorAndTheRestReachTheHostWindow) {
    kit::ScopedGuiRuntime runtime;
    ProbeEditor editor;
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(host)));
    XSelectInput(dpy, host, KeyPressMask | KeyReleaseMask);
    const auto idle = [&] { editor.idle(); };
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return pixelAt(dpy, host, 50, 50) == 0xff0000; }, dpy));
    const Window frameWindow = firstChild(dpy, host);
    ASSERT_NE(frameWindow, 0u);
    fluxtest::realClick(dpy, frameWindow, 60, 40);
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return editor.presses == 1 && fluxtest::focusWindow(dpy) == frameWindow; }, dpy))
        << "a click gives the frame's window the focus";

    // Keys the editor takes: not seen by the host's window, press and release.
    const auto hostKeys = [&] {
        int count = 0;
        XEvent event;
        while (XCheckWindowEvent(dpy, host, KeyPressMask | KeyReleaseMask, &event)) {
            ++count;
        }
        return count;
    };
    fluxtest::realKey(dpy, XK_Delete);
    fluxtest::realKey(dpy, XK_KP_1);
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return editor.downs.size() == 2 && editor.ups >= 2; }, dpy))
        << editor.downs.size() << " presses, " << editor.ups << " releases";
    EXPECT_EQ(editor.downs[0].virt, VKEY_DELETE);
    EXPECT_EQ(editor.downs[1].virt, VKEY_NUMPAD1) << "the keypad, Num Lock on or off";
    pumpUntil(
        idle, [] { return false; }, dpy, std::chrono::milliseconds(100));
    EXPECT_EQ(hostKeys(), 0) << "taken keys stay in the editor, releases included";

    // A key the editor does not take goes on to the host's window, press and release, as typed.
    const KeyCode space = XKeysymToKeycode(dpy, XK_space);
    fluxtest::realKey(dpy, XK_space);
    XEvent press{}, release{};
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return XCheckTypedWindowEvent(dpy, host, fluxtest::kXKeyPress, &press); }, dpy))
        << "Space never reached the host's window";
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return XCheckTypedWindowEvent(dpy, host, KeyRelease, &release); }, dpy));
    EXPECT_EQ(press.xkey.keycode, space);
    EXPECT_EQ(release.xkey.keycode, space);
    ASSERT_EQ(editor.downs.size(), 3u);
    EXPECT_EQ(editor.downs[2].virt, VKEY_SPACE);

    // The host hands over a key the window already gave the editor: it acts once. Its own keys
    // still act.
    fluxtest::realKey(dpy, XK_Delete);
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return editor.downs.size() == 4; }, dpy));
    VstKeyCode deleteKey{0, VKEY_DELETE, 0};
    EXPECT_TRUE(editor.hostKey(deleteKey, true));
    EXPECT_EQ(editor.downs.size(), 4u);
    VstKeyCode letter{'a', 0, 0};
    EXPECT_FALSE(editor.hostKey(letter, true));
    EXPECT_EQ(editor.downs.size(), 5u);

    editor.close();
}

TEST_F(UnderXvfb, WhileItsDialogIsUpTheEditorPaintsTakesNoKeysAndItsCloseDismissesItUnanswered) {
    kit::ScopedGuiRuntime runtime;
    ProbeEditor editor;
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(host)));
    const auto idle = [&] { editor.idle(); };
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return pixelAt(dpy, host, 50, 50) == 0xff0000; }, dpy));

    // Another frame's dialog, which the editor's close leaves alone.
    CFrame other(CRect(0, 0, 10, 10), nullptr, nullptr);
    int answers = 0;
    kit::hostSeam().askOkCancel(&other, kit::DialogIcon::info, "Other", "Stays", "Yes", "No",
                                [&](bool) { ++answers; });
    kit::hostSeam().askOkCancel(editor.getFrame(), kit::DialogIcon::info, "Remove A?", "Sure?", "Yes", "No",
                                [&](bool) { ++answers; });
    EXPECT_TRUE(editor.hasOwnDialog());

    // The host's idle goes on: a view that changes is painted (under the dialog, which shows over
    // the editor: the screen shows the dialog there).
    const int drawsBefore = editor.draws;
    editor.probe()->colour = kGreenCColor;
    editor.probe()->setDirty(true);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return editor.draws > drawsBefore; }, dpy))
        << "the dirty view was not repainted while the dialog was up";
    VstKeyCode deleteKey{0, VKEY_DELETE, 0};
    EXPECT_FALSE(editor.hostKey(deleteKey, true)) << "a key goes back to the host while the dialog is up";
    EXPECT_TRUE(editor.downs.empty());

    editor.close();
    EXPECT_FALSE(kit::hostSeam().hasDialog(editor.getFrame()));
    EXPECT_TRUE(kit::hostSeam().hasDialog(&other));
    ASSERT_EQ(fluxtest::shownDialogWindows().size(), 1u) << "the closed editor's dialog is gone at once";
    pumpUntil([] { kit::GuiRuntime::dispatchPendingMessages(); }, [] { return false; }, dpy,
              std::chrono::milliseconds(100));
    EXPECT_EQ(answers, 0) << "a dismissed dialog is not answered";
    kit::dismissDialogsOf(&other);
    EXPECT_TRUE(fluxtest::shownDialogWindows().empty());
}

TEST_F(UnderXvfb, ItsDialogGoesUnansweredWhenTheHostHidesTheEditorsWindow) {
    kit::ScopedGuiRuntime runtime;
    ProbeEditor editor;
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(host)));
    const auto idle = [&] { editor.idle(); };
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return pixelAt(dpy, host, 50, 50) == 0xff0000; }, dpy));
    bool answered = false;
    kit::hostSeam().askOkCancel(editor.getFrame(), kit::DialogIcon::info, "Remove A?", "Sure?", "Yes", "No",
                                [&](bool) { answered = true; });
    pumpUntil(
        idle, [] { return false; }, dpy, std::chrono::milliseconds(100));
    EXPECT_TRUE(editor.hasOwnDialog()) << "the window is shown: the dialog stays";
    XUnmapWindow(dpy, host); // as Ardour's close button does, the editor left open
    XSync(dpy, False);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return !editor.hasOwnDialog(); }, dpy))
        << "the dialog stayed up";
    pumpUntil(
        idle, [] { return false; }, dpy, std::chrono::milliseconds(100));
    EXPECT_FALSE(answered);
    editor.close();
}

// Two host windows on a screen larger than the dialogs, apart from its middle: A's at the right,
// B's at the left. An editor in each.
class DialogsUnderXvfb : public ::testing::Test {
protected:
    static constexpr int kHostWidth = 320, kHostHeight = 240;

    DialogsUnderXvfb() : server("1600x1200x24") {}

    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        setenv("DISPLAY", server.display.c_str(), 1);
        dpy = XOpenDisplay(server.display.c_str());
        ASSERT_NE(dpy, nullptr);
        fluxtest::announceWindowStates(dpy);
        hostA = makeHost(1000, 500);
        hostB = makeHost(100, 100);
        runtime = std::make_unique<kit::ScopedGuiRuntime>();
        ASSERT_TRUE(a.open(reinterpret_cast<void*>(hostA)));
        ASSERT_TRUE(b.open(reinterpret_cast<void*>(hostB)));
        ASSERT_TRUE(pumpUntil(
            idle,
            [&] {
                return pixelAt(dpy, hostA, 50, 50) == 0xff0000 && pixelAt(dpy, hostB, 50, 50) == 0xff0000;
            },
            dpy))
            << "the editors never painted";
    }
    void TearDown() override {
        if (!dpy) {
            return;
        }
        a.close();
        b.close();
        runtime.reset();
        XDestroyWindow(dpy, hostA);
        XDestroyWindow(dpy, hostB);
        XCloseDisplay(dpy);
    }

    Window makeHost(int x, int y) {
        const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, kHostWidth, kHostHeight, 0,
                                             BlackPixel(dpy, 0), WhitePixel(dpy, 0));
        XMapWindow(dpy, w);
        XSync(dpy, False);
        return w;
    }
    /// The top-level window that showed since `before` (a dialog); 0 when none did in time.
    Window waitForNewWindow(const std::vector<Window>& before) {
        Window found = 0;
        pumpUntil(
            idle,
            [&] {
                for (Window w : fluxtest::shownTopLevels(dpy, before)) {
                    found = w;
                }
                return found != 0;
            },
            dpy);
        return found;
    }
    std::vector<Window> hosts() const { return {hostA, hostB}; }

    Xvfb server;
    Display* dpy = nullptr;
    Window hostA = 0, hostB = 0;
    std::unique_ptr<kit::ScopedGuiRuntime> runtime;
    ProbeEditor a, b;
    const std::function<void()> idle = [this] {
        a.idle();
        b.idle();
    };
};

// Each kind of dialog, shown for A's frame: how it is asked.
struct DialogKind {
    const char* name;
    std::function<void(CFrame*)> ask;
};

const DialogKind kDialogKinds[] = {
    {"message",
     [](CFrame* f) { kit::hostSeam().showMessage(f, kit::DialogIcon::info, "Fluxgrid", "About"); }},
    {"question",
     [](CFrame* f) {
         kit::hostSeam().askOkCancel(f, kit::DialogIcon::info, "Remove A?", "Sure?", "Yes", "No",
                                     [](bool) {});
     }},
    {"prompt",
     [](CFrame* f) { kit::hostSeam().promptText(f, kit::TextPrompt{}, [](std::optional<std::string>) {}); }},
    {"open chooser",
     [](CFrame* f) {
         kit::hostSeam().chooseFileToOpen(f, kit::FileRequest{"Import", "/", "*.xqb"}, [](auto) {});
     }},
    {"save chooser",
     [](CFrame* f) {
         kit::hostSeam().chooseFileToSave(f, kit::FileRequest{"Export", "/", "*.xqb"}, [](auto) {});
     }},
};

TEST_F(DialogsUnderXvfb, EachDialogIsOneOfTheEditorsWindowShownOverItAndNotAboveEveryWindow) {
    const fluxtest::ScreenArea host = fluxtest::screenAreaOf(dpy, hostA);
    for (const DialogKind& kind : kDialogKinds) {
        SCOPED_TRACE(kind.name);
        kind.ask(a.getFrame());
        const Window dialog = waitForNewWindow(hosts());
        ASSERT_NE(dialog, 0u) << "nothing showed";
        EXPECT_EQ(fluxtest::transientFor(dpy, dialog), hostA) << "not a dialog of the editor's window";
        EXPECT_FALSE(fluxtest::hasWindowState(dpy, dialog, "_NET_WM_STATE_ABOVE")) << "kept above everything";
        const fluxtest::ScreenArea shown = fluxtest::screenAreaOf(dpy, dialog);
        EXPECT_TRUE(host.contains(shown.centreX(), shown.centreY()))
            << "centred at " << shown.centreX() << ", " << shown.centreY() << ", not over the editor";
        kit::dismissDialogsOf(a.getFrame());
        EXPECT_TRUE(pumpUntil(
            idle, [&] { return fluxtest::shownTopLevels(dpy, hosts()).empty(); }, dpy))
            << "it stayed";
    }
}

TEST_F(DialogsUnderXvfb, ADialogHoldsTheClicksOfItsOwnEditorOnlyUntilItAnswers) {
    bool answered = false;
    kit::hostSeam().askOkCancel(a.getFrame(), kit::DialogIcon::info, "Remove A?", "Sure?", "Yes", "No",
                                [&](bool) { answered = true; });
    ASSERT_NE(waitForNewWindow(hosts()), 0u);

    fluxtest::realClick(dpy, firstChild(dpy, hostB), 60, 40);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return b.presses == 1; }, dpy))
        << "the other editor took no click while A's dialog was up";
    // A click into A, then one into B: once B has its second, A's click has been handled.
    fluxtest::realClick(dpy, firstChild(dpy, hostA), 60, 40);
    fluxtest::realClick(dpy, firstChild(dpy, hostB), 60, 40);
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return b.presses == 2; }, dpy));
    EXPECT_EQ(a.presses, 0) << "A took a click under its own dialog";

    clickInAlert("Yes");
    ASSERT_TRUE(pumpUntil(
        idle, [&] { return answered; }, dpy));
    fluxtest::realClick(dpy, firstChild(dpy, hostA), 60, 40);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return a.presses == 1; }, dpy))
        << "A took no click once its dialog answered";
}

// What is typed right after a dialog with a name field shows goes into that field, replacing the
// name it proposes (a file's up to its extension); Return answers it, Escape cancels it.
TEST_F(DialogsUnderXvfb, ADialogsNameFieldTakesWhatIsTypedAsSoonAsItShows) {
    const juce::File folder = juce::File::createTempFile("typed");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("Bank.xqb").replaceWithText("x"));
    const auto inFolder = [&](const char* name) {
        return folder.getChildFile(name).getFullPathName().toStdString();
    };
    const kit::FileRequest exportRequest{"Export", inFolder("01_Glass_Echo.xqb"), "*.xqb"};
    const kit::FileRequest importRequest{"Import", folder.getFullPathName().toStdString(), "*.xqb"};
    kit::TextPrompt prompt;
    prompt.title = "New configuration name";
    prompt.initialText = "New Config";
    prompt.okText = "Save";
    using Done = std::function<void(std::optional<std::string>)>;
    const auto promptName = [&](Done done) { kit::hostSeam().promptText(a.getFrame(), prompt, done); };
    const auto exportFile = [&](Done done) {
        kit::hostSeam().chooseFileToSave(a.getFrame(), exportRequest, done);
    };
    const auto importFile = [&](Done done) {
        kit::hostSeam().chooseFileToOpen(a.getFrame(), importRequest, done);
    };
    struct Case {
        const char* name;
        std::function<void(Done)> ask;
        const char* typed;
        KeySym key;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"prompt", promptName, "MyMap", XK_Return, "MyMap"},
        {"save chooser, a name with its extension", exportFile, "exp_one.xqb", XK_Return,
         inFolder("exp_one.xqb")},
        {"save chooser, a name alone", exportFile, "exp_two", XK_Return, inFolder("exp_two.xqb")},
        {"save chooser, cancelled", exportFile, "exp_three", XK_Escape, std::nullopt},
        {"open chooser", importFile, "Bank.xqb", XK_Return, inFolder("Bank.xqb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> answer;
        bool answered = false;
        c.ask([&](std::optional<std::string> text) {
            answer = std::move(text);
            answered = true;
        });
        ASSERT_NE(waitForNewWindow(hosts()), 0u);
        fluxtest::realType(dpy, c.typed);
        fluxtest::realKey(dpy, c.key);
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return answered; }, dpy))
            << "the key did not answer the dialog";
        EXPECT_EQ(answer, c.answer);
        ASSERT_TRUE(pumpUntil(
            idle, [&] { return fluxtest::shownTopLevels(dpy, hosts()).empty(); }, dpy));
    }
    folder.deleteRecursively();
}

TEST_F(DialogsUnderXvfb, TheSaveChooserAsksNothingOfItsOwnAndItsEditorsCloseTakesItsNewFolderPromptToo) {
    const juce::File folder = juce::File::createTempFile("chooser");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const juce::File existing = folder.getChildFile("Bank.xqb");
    ASSERT_TRUE(existing.replaceWithText("x"));
    const kit::FileRequest request{"Please select the file you want to export...",
                                   existing.getFullPathName().toStdString(), "*.xqb"};
    std::vector<std::optional<std::string>> answers;
    const auto answer = [&](std::optional<std::string> path) { answers.push_back(std::move(path)); };

    // Saving over a file that exists: the chooser answers it; asking whether to replace it is the
    // caller's.
    kit::hostSeam().chooseFileToSave(a.getFrame(), request, answer);
    ASSERT_NE(waitForNewWindow(hosts()), 0u);
    ASSERT_EQ(fluxtest::shownDialogWindows().size(), 1u);
    juce::Button* save = fluxtest::buttonOf(*fluxtest::shownDialogWindows()[0], "Save");
    ASSERT_NE(save, nullptr);
    save->triggerClick();
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return !answers.empty(); }, dpy))
        << fluxtest::shownDialogWindows().size() << " windows up, no answer";
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{existing.getFullPathName().toStdString()}));
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return fluxtest::shownTopLevels(dpy, hosts()).empty(); }, dpy));

    // Its prompt for a new folder makes one, over the chooser, which stays up.
    kit::hostSeam().chooseFileToSave(a.getFrame(), request, answer);
    const Window chooser = waitForNewWindow(hosts());
    ASSERT_NE(chooser, 0u);
    const auto newFolder = [&] {
        juce::Button* button = fluxtest::buttonOf(*fluxtest::shownDialogWindows()[0], "New Folder");
        ASSERT_NE(button, nullptr);
        button->triggerClick();
    };
    newFolder();
    std::vector<Window> before = hosts();
    before.push_back(chooser);
    const Window prompt = waitForNewWindow(before);
    ASSERT_NE(prompt, 0u) << "no prompt for the folder's name";
    EXPECT_EQ(fluxtest::transientFor(dpy, prompt), chooser) << "not a dialog of the chooser";
    const fluxtest::ScreenArea promptArea = fluxtest::screenAreaOf(dpy, prompt);
    EXPECT_TRUE(fluxtest::screenAreaOf(dpy, chooser).contains(promptArea.centreX(), promptArea.centreY()))
        << "the prompt is not over the chooser: " << promptArea.x << ", " << promptArea.y;
    fluxtest::realType(dpy, "Banks");
    fluxtest::realKey(dpy, XK_Return);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return folder.getChildFile("Banks").isDirectory(); }, dpy))
        << "no folder made";
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return fluxtest::shownTopLevels(dpy, hosts()) == std::vector<Window>{chooser}; }, dpy))
        << "the prompt stayed, or the chooser went";
    // The keys are the chooser's again: Escape cancels it.
    fluxtest::realKey(dpy, XK_Escape);
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return answers.size() == 2; }, dpy))
        << "Escape did not reach the chooser";
    EXPECT_EQ(answers.back(), std::nullopt);

    // The prompt up again, then the editor closes: every window the chooser opened goes with it,
    // unanswered.
    kit::hostSeam().chooseFileToSave(a.getFrame(), request, answer);
    const Window again = waitForNewWindow(hosts());
    ASSERT_NE(again, 0u);
    before.back() = again;
    newFolder();
    ASSERT_NE(waitForNewWindow(before), 0u);
    a.close();
    EXPECT_TRUE(fluxtest::shownDialogWindows().empty()) << "a window of the chooser outlived the editor";
    EXPECT_TRUE(pumpUntil(
        idle, [&] { return fluxtest::shownTopLevels(dpy, hosts()).empty(); }, dpy));
    EXPECT_EQ(answers.size(), 2u);
    folder.deleteRecursively();
}

// The frame's window child that shows its tooltips; null when it has none.
juce::TooltipWindow* tooltipOf(CFrame* frame) {
    for (juce::Component* child : frame->getComponent()->getChildren()) {
        if (auto* tip = dynamic_cast<juce::TooltipWindow*>(child)) {
            return tip;
        }
    }
    return nullptr;
}

TEST_F(DialogsUnderXvfb, ATooltipGoesWhenAMenuOrDialogOfItsFrameOpensAndDoesNotComeBackWhileItIsUp) {
    CFrame* frame = a.getFrame();
    auto* tooltips = new CTooltipSupport(frame, 100);
    static const char kTip[] = "Save preset";
    a.probe()->setAttribute(kCViewTooltipAttribute, sizeof kTip, kTip);
    auto* menu = new COptionMenu(CRect(10, 10, 60, 30), nullptr, 1);
    menu->addEntry("Bank");
    menu->addEntry("Preset");
    frame->addView(menu);
    const Window frameWindow = firstChild(dpy, hostA);
    const auto pointTo = [&](Window w, int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
        XFlush(dpy);
    };
    const auto tipShown = [&] { return tooltipOf(frame) != nullptr && tooltipOf(frame)->isVisible(); };
    // Longer than the tooltip's delay: a tooltip that would come back has come back by then.
    const auto staysHidden = [&] { return !pumpUntil(idle, tipShown, dpy, std::chrono::milliseconds(700)); };

    const std::function<void()> opens[] = {
        [&] { menu->takeFocus(); },
        [&] { kit::hostSeam().showMessage(frame, kit::DialogIcon::info, "Fluxgrid", "About"); },
    };
    for (const auto& open : opens) {
        // A click in the editor, as a user's: a process none of whose windows has had the focus
        // shows no tooltips.
        // (JUCE shows no tooltip where the last click was.)
        fluxtest::realClick(dpy, frameWindow, 140, 60);
        pointTo(frameWindow, 150, 60);
        ASSERT_TRUE(pumpUntil(idle, tipShown, dpy)) << "the tooltip never showed";
        const std::vector<Window> before = fluxtest::shownTopLevels(dpy);
        open();
        Window shown = 0;
        ASSERT_TRUE(pumpUntil(
            idle,
            [&] {
                // The menu's window is a small one: any new top-level window.
                Window root = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;
                XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
                for (unsigned int i = 0; i < count; ++i) {
                    XWindowAttributes at{};
                    if (children[i] != hostA && children[i] != hostB &&
                        XGetWindowAttributes(dpy, children[i], &at) != 0 && at.map_state == IsViewable &&
                        at.width > 30) {
                        shown = children[i];
                    }
                }
                if (children) {
                    XFree(children);
                }
                return shown != 0;
            },
            dpy));
        pointTo(shown, 10, 10); // the pointer goes over the menu or dialog
        EXPECT_TRUE(staysHidden()) << "the tooltip stayed up over the menu or dialog";
        pointTo(frameWindow, 100, 90); // and back over the editor, the menu or dialog still up
        EXPECT_TRUE(staysHidden()) << "a tooltip showed under the menu or dialog";
        juce::PopupMenu::dismissAllActiveMenus();
        kit::dismissDialogsOf(frame);
        pumpUntil(
            idle, [] { return false; }, dpy, std::chrono::milliseconds(100));
    }
    fluxtest::realClick(dpy, frameWindow, 140, 60);
    pointTo(frameWindow, 150, 60);
    EXPECT_TRUE(pumpUntil(idle, tipShown, dpy)) << "the tooltip shows again";
    delete tooltips;
}

} // namespace
