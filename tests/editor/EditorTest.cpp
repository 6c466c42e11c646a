// The editor window without a display: what the host reads and drives through the instance's
// dispatcher, the stored window height brought into range, the redraw pacing and the
// session-tree countdown with an injected clock, the instance's notifications held for the next
// idle, drawing into an offscreen image, a click and a key through the kit frame, and the
// lifetime of everything open builds.
#include "EditorTestSupport.h"

#include "editor/EditorContent.h"
#include "editor/ZalkBarLayout.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/ZalkInterface.h"
#include "platform/vstgui/BundleResources.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"
#include "widgets/AControlPopup.h"
#include "widgets/AFrame.h"
#include "widgets/AKeyboard.h"
#include "widgets/AKnob.h"
#include "widgets/APanel.h"
#include "widgets/BitmapManager.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace {

using fluxtest::editorOf;
using fluxtest::preferences;
using fluxtest::ManualClock;
using fluxtest::RecordingReceiver;

// A widget that paints itself and records presses and keys, in content coordinates.
class Probe : public AComponent {
public:
    void paint(CDrawContext* context, int px, int py) override {
        context->setFillColor(kRedCColor);
        context->drawRect(CRect(px, py, px + getWidth(), py + getHeight()), kDrawFilled);
    }
    bool mousePressed(int mx, int my, long) override {
        presses.emplace_back(mx, my);
        return true;
    }
    bool onKeyDown(VstKeyCode& key) override {
        keys.push_back(key.virt);
        return true;
    }
    std::vector<std::pair<int, int>> presses;
    std::vector<int> keys;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* build = std::getenv("FLUXGRID_BUILD_DIR")) {
            kit::setResourcesFolder(std::string(build) + "/ZalkFluxgrid2.vst/Resources");
        }
        preferences().removeValue(DuzirazZalkPrefs::kZFGPrefWindowHeight);
    }
    void TearDown() override { kit::setResourcesFolder(""); }

    fluxtest::InstancePtr<CDuziraz> make() { return fluxtest::makeInstance<CDuziraz>(true); }

    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
};

TEST_F(EditorTest, TheHostSeesAnEditorOf1016By646) {
    auto instance = make();
    EXPECT_NE(instance->getAeffect()->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(instance->dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->right, 1016);
    EXPECT_EQ(rect->bottom, 646);

    ASSERT_EQ(instance->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 1);
    ZalkEditor* editor = editorOf(*instance);
    ASSERT_NE(editor->getWidgetHost(), nullptr);
    const CRect hostRect = editor->getWidgetHost()->getViewSize();
    EXPECT_EQ(hostRect, CRect(0, 24, 1016, 646)) << "622 pixels below the 24-pixel toolbar";
    EXPECT_EQ(editor->getWidgetHost()->getScrollOffset(), 322);
    EXPECT_NE(editor->getWidgetHost()->getInstrumentInterface(), nullptr) << "the host knows both bridges";
    EXPECT_NE(editor->getWidgetHost()->getGuiInterface(), nullptr);
    EXPECT_EQ(editor->getContentPanel()->panel()->getWidth(), 1016);
    EXPECT_EQ(editor->getContentPanel()->panel()->getHeight(), 1360);
    ASSERT_NE(editor->getToolbar(), nullptr);
    EXPECT_EQ(editor->getToolbar()->getViewSize(), CRect(0, 0, 1016, 24));
    // Opening asked the host for the preferred size.
    bool asked = false;
    for (const auto& call : host.calls) {
        asked = asked || (call.opcode == audioMasterSizeWindow && call.index == 1016 && call.value == 646);
    }
    EXPECT_TRUE(asked);
    instance->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(editor->getWidgetHost(), nullptr);
    EXPECT_EQ(preferences().getValue(DuzirazZalkPrefs::kZFGPrefWindowHeight), "646");
}

TEST_F(EditorTest, StoredWindowHeightIsBroughtIntoTheEditorsRange) {
    struct Case {
        const char* stored;
        int height;
    };
    const Case cases[] = {
        {"646", 646}, {"700", 700}, {" 900 ", 900}, {"348", 348},     {"1360", 1360},
        {"347", 348}, {"0", 348},   {"-40", 348},   {"100000", 1360}, {"99999999999999999999999", 1360},
        {"abc", 646}, {"", 646},    {"12px", 646},  {"1e3", 646}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZalkEditor::limitWindowHeight(c.stored), c.height) << '"' << c.stored << '"';
    }

    // The preferences file as another session left it.
    const auto prefs = data.path() / "ZalkFluxgrid2" / DuzirazZalkPrefs::kPreferencesFile;
    std::filesystem::create_directories(prefs.parent_path());
    for (const Case& c : {Case{"100000", 1360}, Case{"0", 348}, Case{"junk", 646}, Case{"1000", 1000}}) {
        SCOPED_TRACE(c.stored);
        std::ofstream(prefs) << DuzirazZalkPrefs::kZFGPrefWindowHeight << ":" << c.stored << "\n";
        auto instance = make();
        ERect* rect = nullptr;
        instance->dispatcher(effEditGetRect, 0, 0, &rect, 0.0f);
        EXPECT_EQ(rect->bottom, c.height);
        instance->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f);
        EXPECT_EQ(editorOf(*instance)->getWidgetHost()->getViewHeight(), c.height);
        instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    }
}

TEST_F(EditorTest, UnderProToolsTheHostFirstReads1200AndTheWindowTakesThePreferredHeight) {
    host.vendor = "ProTools";
    auto instance = make();
    ERect* rect = nullptr;
    instance->dispatcher(effEditGetRect, 0, 0, &rect, 0.0f);
    EXPECT_EQ(rect->bottom, 1200);
    instance->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(editorOf(*instance)->getWidgetHost()->getViewHeight(), 646);
    EXPECT_EQ(editorOf(*instance)->getContentPanel()->getWindowHeight(), 1200);
    instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(preferences().getValue(DuzirazZalkPrefs::kZFGPrefWindowHeight), "1200")
        << "the remembered height is stored";
}

// The host reads the height shown (effEditGetRect) after the toolbar's size buttons, after the
// reduced page and back, and after a close on the reduced page: a close and a reopen, also in a
// new instance as after a restart, give one height to the host's window, the editor and the
// stored "windowheight", and the next size step starts from it.
TEST_F(EditorTest, TheHostReadsTheHeightShownAndTheReopenedEditorFitsItsWindow) {
    namespace L = ZalkBarLayout;
    struct Case {
        const char* name;
        int stored; ///< "windowheight" when the instance is made
        std::vector<const L::Control*> presses;
        int shown;    ///< after the presses
        int reopened; ///< stored at the close, and the height of the next open
    };
    const Case cases[] = {
        {"smaller", 646, {&L::kSizeDown}, 606, 606},
        {"larger", 566, {&L::kSizeUp, &L::kSizeUp}, 646, 646},
        {"reduced and back", 606, {&L::kPage4, &L::kPage2}, 606, 606},
        {"closed on the reduced page", 686, {&L::kPage4}, 348, 686},
    };
    ManualClock clock(5000);
    const auto prefs = data.path() / "ZalkFluxgrid2" / DuzirazZalkPrefs::kPreferencesFile;
    std::filesystem::create_directories(prefs.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(prefs) << DuzirazZalkPrefs::kZFGPrefWindowHeight << ":" << c.stored << "\n";
        auto instance = make();
        ZalkEditor* editor = editorOf(*instance);
        const auto hostReads = [&] {
            ERect* r = nullptr;
            instance->dispatcher(effEditGetRect, 0, 0, &r, 0.0f);
            return r ? CRect(r->left, r->top, r->right, r->bottom) : CRect();
        };
        const auto window = [](int height) { return CRect(0, 0, 1016, height); };

        instance->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f);
        for (const L::Control* button : c.presses) {
            const CRect& r = button->rect;
            CPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            editor->getFrame()->onMouseDown(at, kLButton);
            editor->getFrame()->onMouseUp(at, kLButton);
            clock.advance(100);
            instance->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f); // a page switch happens here
        }
        EXPECT_EQ(editor->getFrame()->getViewSize(), window(c.shown));
        EXPECT_EQ(editor->getWindowHeight(), c.shown);
        EXPECT_EQ(hostReads(), window(c.shown));
        instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        EXPECT_EQ(preferences().getValue(DuzirazZalkPrefs::kZFGPrefWindowHeight), juce::String(c.reopened));

        for (const bool restart : {false, true}) {
            SCOPED_TRACE(restart ? "after a restart" : "reopened");
            if (restart) {
                instance.reset();
                ASSERT_TRUE(preferences().ensureWrittenToFile()); // as at the end of the process
                instance = make();
                editor = editorOf(*instance);
            }
            EXPECT_EQ(hostReads(), window(c.reopened)) << "the host's window";
            instance->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f);
            EXPECT_EQ(editor->getFrame()->getViewSize(), window(c.reopened));
            EXPECT_EQ(editor->getWidgetHost()->getViewSize().bottom, c.reopened);
            EXPECT_EQ(hostReads(), window(c.reopened));
            EXPECT_EQ(editor->getContentPanel()->getWindowHeight(), c.reopened) << "where steps start";
            instance->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
            EXPECT_EQ(preferences().getValue(DuzirazZalkPrefs::kZFGPrefWindowHeight),
                      juce::String(c.reopened));
        }
    }
}

TEST_F(EditorTest, RedrawsArePacedAndTheSessionTreeRefreshesEvery42Idles) {
    ManualClock clock(5000);
    auto instance = make();
    ZalkEditor* editor = editorOf(*instance);
    editor->open(nullptr);
    editor->idle();
    EXPECT_EQ(editor->getLastRedraw(), 5000) << "the first idle always redraws";
    clock.advance(33);
    editor->idle();
    EXPECT_EQ(editor->getLastRedraw(), 5000) << "33 ms later: not yet";
    clock.advance(1);
    editor->idle();
    EXPECT_EQ(editor->getLastRedraw(), 5034) << "34 ms after the last redraw";

    // A fresh editor counts its idles from 0: the refresh (countdown set anew) at 2, 44, 86.
    auto second = make();
    ZalkEditor* counted = editorOf(*second);
    std::vector<int> refreshes;
    for (int n = 1; n <= 90; ++n) {
        const int before = counted->getSessionCountdown();
        counted->idle();
        if (before < 0) {
            refreshes.push_back(n);
        }
        EXPECT_EQ(counted->getSessionCountdown(), before < 0 ? 40 : before - 1);
    }
    EXPECT_EQ(refreshes, (std::vector<int>{2, 44, 86}));
    editor->close();
}

TEST_F(EditorTest, NotificationsFromOtherThreadsReachTheWidgetsAtTheNextIdle) {
    auto instance = make();
    ZalkEditor* editor = editorOf(*instance);
    editor->open(nullptr);
    ZalkGuiInterface* gui = editor->getGuiBridge();
    RecordingReceiver receiver;
    gui->addParameterListener(100, &receiver);
    gui->addParameterListener(932, &receiver);
    auto keyboard = std::make_unique<AKeyboard>(editor->getInstrumentBridge());
    editor->getContentPanel()->panel()->addComponent(keyboard.get());
    gui->setKeyboard(keyboard.get());

    std::thread audio([&] {
        instance->setParameterAutomated(100, 0.25f);
        instance->setParameterAutomated(100, 0.75f); // only the latest shows
        instance->setParameterAutomated(63, 0.5f);   // shown under its driver
        editor->sendNoteOn(60);
        editor->sendNoteOn(62);
        editor->sendNoteOff(62);
    });
    audio.join();
    EXPECT_TRUE(receiver.values.empty()) << "nothing reaches a widget off the GUI thread";
    EXPECT_FALSE(keyboard->isLit(60 - AKeyboard::kLowestNote));

    editor->idle();
    EXPECT_EQ(receiver.values, (std::vector<std::pair<int, float>>{{932, 0.5f}, {100, 0.75f}}))
        << "in ascending instrument id";
    for (const auto& id : receiver.threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    EXPECT_TRUE(keyboard->isLit(60 - AKeyboard::kLowestNote));
    EXPECT_FALSE(keyboard->isLit(62 - AKeyboard::kLowestNote));

    // A value the GUI thread itself sets also waits for the idle: the instance may hold its
    // engine lock while it tells the editor.
    receiver.values.clear();
    editor->getInstrumentBridge()->setParameter(100, 0.5f);
    EXPECT_TRUE(receiver.values.empty());
    editor->idle();
    EXPECT_EQ(receiver.values, (std::vector<std::pair<int, float>>{{100, 0.5f}}));
    gui->setKeyboard(nullptr);
    editor->close();

    // Closed: a value only sets the arrival flag; nothing waits for the next open.
    instance->setParameterAutomated(100, 0.125f);
    EXPECT_TRUE(editor->hasParameterArrived());
    EXPECT_FALSE(editor->getReports().hasPending());
}

TEST_F(EditorTest, DrawsTheToolbarStripAndTheContentPanel) {
    auto instance = make();
    ZalkEditor* editor = editorOf(*instance);
    editor->open(nullptr);
    auto probe = std::make_unique<Probe>();
    probe->setBounds(100, 400, 50, 40); // content coordinates: (100, 400 - 322 + 24) in the window
    editor->getContentPanel()->panel()->addComponent(probe.get());
    editor->idle();

    CFrame* frame = editor->getFrame();
    ASSERT_NE(frame, nullptr);
    COffscreenContext image(frame, 1016, 646, kBlackCColor);
    frame->drawRect(&image, CRect(0, 0, 1016, 646));
    const juce::Image& pixels = image.getImage();
    const juce::Colour plain = pixels.getPixelAt(500, 300);
    EXPECT_NE(plain, juce::Colour(0xff000000u)) << "the content panel paints";
    EXPECT_NE(pixels.getPixelAt(20, 600), juce::Colour(0xff000000u)) << "the content panel paints";
    EXPECT_EQ(pixels.getPixelAt(120, 120), juce::Colour(0xffff0000u)) << "the probe, scrolled to the modules";
    if (BitmapManager::getBitmap(EditorToolbar::kBackgroundBitmap)->getWidth() > 0) {
        EXPECT_NE(pixels.getPixelAt(500, 10), plain) << "the toolbar strip shows its background";
    }

    // A click and a key through the kit frame reach the widget in content coordinates.
    CPoint where(110, 112);
    frame->onMouseDown(where, kLButton);
    frame->onMouseUp(where, 0);
    EXPECT_EQ(probe->presses, (std::vector<std::pair<int, int>>{{10, 10}}));
    // (A key the content panel leaves to its children: the keypad keys switch pages.)
    EXPECT_EQ(instance->dispatcher(effEditKeyDown, 0, VKEY_F5, nullptr, 0.0f), 1);
    EXPECT_EQ(probe->keys, (std::vector<int>{VKEY_F5}));

    // The host's wheel, through the instance's vendor call, scrolls the content.
    EXPECT_EQ(
        instance->dispatcher(effVendorSpecific, CDuziraz::kVendorStCA, CDuziraz::kVendorWhee, nullptr, -1.0f),
        1);
    EXPECT_EQ(editor->getWidgetHost()->getScrollOffset(), 352);
    editor->close();
    EXPECT_EQ(
        instance->dispatcher(effVendorSpecific, CDuziraz::kVendorStCA, CDuziraz::kVendorWhee, nullptr, -1.0f),
        0)
        << "no frame, no wheel";
    VstKeyCode later{0, VKEY_F5, 0};
    EXPECT_FALSE(editor->onKeyDown(later));
}

// A knob's value popup, shown after a hover, goes for every way the pointer leaves the knob's
// place: up into the toolbar, out of the window, a page switch under it, the window closing.
TEST_F(EditorTest, TheValuePopupGoesWhenThePointerLeavesByAnyWay) {
    ManualClock clock;
    auto instance = make();
    ZalkEditor* editor = editorOf(*instance);
    editor->open(nullptr);
    CFrame* frame = editor->getFrame();
    EditorContentPanel* content = editor->getContentPanel();
    APanel* root = content->panel();
    AKnobStyle style(editor->getGuiBridge()->getBitmap(6004), 44, 45, 100, false, nullptr);
    auto knob = std::make_unique<AKnob>(&style, editor->getInstrumentBridge(), 100, -1, false);
    knob->setLocation(100, 400); // content coordinates: (100, 400 - 322 + 24) in the window
    root->addComponent(knob.get());
    const auto idleLater = [&](int64_t ms) {
        clock.advance(ms);
        editor->idle();
    };
    const auto hoverUntilShown = [&] {
        CPoint over(120, 120);
        frame->onMouseMoved(over, 0);
        idleLater(40);
        idleLater(AKnob::kHoverDelay + 1);
        ASSERT_EQ(root->getWindow(), static_cast<AWindow*>(knob->getControlPopup()))
            << "shown after the hover";
    };

    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"into the toolbar",
         [&] {
             CPoint toolbar(500, 10);
             frame->onMouseMoved(toolbar, 0);
         }},
        {"out of the window",
         [&] {
             CPoint outside(1200, 700);
             frame->onMouseMoved(outside, 0);
         }},
        {"a page switch", [&] { content->setPage(EditorContentPanel::SEQUENCER_PAGE, false); }},
    };
    for (const auto& w : ways) {
        content->setPage(EditorContentPanel::DESIGN_PAGE, false);
        hoverUntilShown();
        w.leave();
        idleLater(40);
        EXPECT_EQ(root->getWindow(), nullptr) << w.way;
        idleLater(AKnob::kHoverDelay + 1); // (after a page switch another knob may be under the pointer)
        EXPECT_NE(root->getWindow(), static_cast<AWindow*>(knob->getControlPopup()))
            << w.way << ": it does not come back";
    }
    content->setPage(EditorContentPanel::DESIGN_PAGE, false);
    hoverUntilShown();
    editor->getWidgetHost()->close(); // what the editor's close does first
    EXPECT_EQ(root->getWindow(), nullptr) << "the window closes";
    root->removeComponent(knob.get());
    editor->close();
}

TEST_F(EditorTest, OpenAndCloseFiftyTimesCloseWithoutOpenAndDestructionWhileOpen) {
    const long liveBefore = CBaseObject::getLiveCount();
    const int editorsBefore = BitmapManager::getRegisterCount();
    {
        auto instance = make();
        ZalkEditor* editor = editorOf(*instance);
        editor->close(); // close without open
        editor->open(nullptr);
        editor->close();
        const long liveWithCache = CBaseObject::getLiveCount(); // the toolbar's bitmap stays cached
        for (int round = 0; round < 50; ++round) {
            ASSERT_TRUE(editor->open(nullptr));
            RecordingReceiver receiver;
            editor->getGuiBridge()->addParameterListener(7, &receiver);
            instance->setParameterAutomated(7, 0.5f);
            editor->idle();
            EXPECT_EQ(receiver.values.size(), 1u);
            instance->setParameterAutomated(7, 0.25f); // waits for an idle that never comes
            editor->close();
            EXPECT_EQ(editor->getGuiBridge(), nullptr);
            EXPECT_EQ(editor->getFrame(), nullptr);
        }
        EXPECT_EQ(CBaseObject::getLiveCount(), liveWithCache);
        EXPECT_EQ(ZalkGuiInterface::getRegisterCount(), 0);
        editor->close();
        editor->open(nullptr);
        editor->open(nullptr); // a second open without close: built once
        EXPECT_EQ(editor->getFrame()->getNbViews(), 2);
        instance->setParameterAutomated(7, 0.5f);
        // The instance goes with its editor still open.
    }
    EXPECT_EQ(CBaseObject::getLiveCount(), liveBefore);
    EXPECT_EQ(BitmapManager::getRegisterCount(), editorsBefore);
    EXPECT_EQ(ZalkGuiInterface::getRegisterCount(), 0);
}

TEST_F(EditorTest, AnInstanceWithoutEditorIsUnchanged) {
    auto instance = fluxtest::makeInstance<CDuziraz>(false);
    EXPECT_EQ(instance->getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(instance->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 0);
}

} // namespace
