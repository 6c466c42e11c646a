// The toolbar's other controls on an open editor: where each stands, the MIDI channel menu, the
// MIDI lamp, the cable display menu and finger switch, the output-effect switches and their
// receptor, the page and window-size buttons, the learn button and menu against the control
// folder on disk, and modal boxes during which a close or a second report arrives.
#include "ToolbarTestSupport.h"

#include "../plugin/MidiTestSupport.h"
#include "cables/ACablePanel.h"
#include "cables/CableSetView.h"
#include "cables/Physics.h"
#include "editor/ZalkBarLayout.h"
#include "editor/ZalkPanel.h"
#include "midimap/ControlMapClient.h"
#include "platform/vstgui/CControls.h"
#include "platform/vstgui/CDrawContext.h"
#include "widgets/AFrame.h"
#include "widgets/BitmapManager.h"
#include "widgets/TimeMillis.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace L = ZalkBarLayout;
using fluxtest::ManualClock;
using fluxtest::ToolbarTest;

// Content panel that only records what a toolbar asks of it, as strings such as "page 2 later"
// (deferred) or "page 3 now", "up" and "down", so a test can check both the order of requests and
// whether a page switch waits; it has no panel and a fixed window height of 646.
class RecordingPanel : public EditorContentPanel {
public:
    APanel* panel() override { return nullptr; }
    void setSizeHeight(int) override {}
    int getWindowHeight() const override { return 646; }
    void setPage(int page, bool deferred) override {
        calls.push_back("page " + std::to_string(page) + (deferred ? " later" : " now"));
    }
    void sizeUp() override { calls.push_back("up"); }
    void sizeDown() override { calls.push_back("down"); }
    std::vector<std::string> calls;
};

class ToolbarControlTest : public ToolbarTest {
protected:
    // The toolbar's child of `tag` at `rect`, or null.
    CView* childAt(long tag, const CRect& rect) const {
        for (long i = 0; i < bar->getNbViews(); ++i) {
            auto* control = dynamic_cast<CControl*>(bar->getView(i));
            if (control && control->getTag() == tag && control->getViewSize() == rect) {
                return control;
            }
        }
        return nullptr;
    }
    // The library's control-map client, whose learn flag and current configuration the learn test
    // reads after each menu choice.
    ControlMapClient& client() const { return *lib().getControlMapClient(); }
};

TEST_F(ToolbarControlTest, EveryControlStandsWhereItShould) {
    struct Expected {
        long tag;
        CRect rect;
        const char* tooltip;
    };
    // One row per toolbar child: its tag, exact rect and tooltip. The two controls tagged 9108 and
    // 9107 share x 411 to 426, stacked at y 3 to 11 and 11 to 20, and carry no tooltip.
    const Expected table[] = {
        {9101, {3, 1, 33, 23}, "Save preset"},
        {15, {34, 1, 64, 23}, "Save As"},
        {9111, {77, 3, 87, 20}, "Bank"},
        {20, {87, 3, 180, 20}, "Bank"},
        {9111, {190, 3, 200, 20}, "Sub-bank"},
        {21, {200, 3, 293, 20}, "Sub-bank"},
        {9111, {302, 3, 312, 20}, "Preset"},
        {22, {312, 3, 405, 20}, "Preset"},
        {9108, {411, 3, 426, 11}, ""},
        {9107, {411, 11, 426, 20}, ""},
        {9105, {438, 1, 468, 23}, "Import preset"},
        {9106, {469, 1, 499, 23}, "Export preset"},
        {9110, {534, 3, 557, 19}, "Input MIDI channel"},
        {40, {562, 6, 572, 16}, "MIDI input activity"},
        {9114, {618, 7, 633, 16}, "Show / Hide cables"},
        {30, {634, 13, 677, 23}, "Cable tension"},
        {1507, {678, 1, 701, 23}, "Cable Newton"},
        {990, {710, 1, 747, 23}, "Filter"},
        {991, {747, 1, 784, 23}, "Delay"},
        {992, {784, 1, 821, 23}, "Chorus"},
        {99000, {827, 0, 861, 24}, "Learn MIDI assignment"},
        {99001, {861, 0, 873, 24}, "MIDI assignment menu"},
        {9120, {877, 1, 907, 23}, "Page 1"},
        {9121, {907, 1, 936, 23}, "Page 2"},
        {9122, {936, 1, 965, 23}, "Page 3"},
        {9123, {966, 1, 995, 23}, "Page 4"},
        {9126, {995, 0, 1014, 11}, "Decrease window size"},
        {9125, {995, 11, 1014, 22}, "Increase window size"},
    };
    // Equal counts together with a match for every row mean the toolbar has exactly these 28
    // children, none missing and none extra.
    EXPECT_EQ(bar->getNbViews(), static_cast<long>(std::size(table)));
    for (const Expected& e : table) {
        CView* view = childAt(e.tag, e.rect);
        ASSERT_NE(view, nullptr) << e.tag;
        EXPECT_EQ(view->getTooltipText(), e.tooltip) << e.tag;
    }
    EXPECT_EQ(bar->getViewSize(), CRect(0, 0, 1016, 24));
    // 17 entries: index 0 for all channels, then 1 to 16; single digits are padded with a space,
    // so entry 9 reads " 9" and entry 10 reads "10".
    EXPECT_EQ(bar->getMidiChannelMenu()->getNbEntries(), 17);
    EXPECT_EQ(bar->getMidiChannelMenu()->getEntry(9)->getTitle(), " 9");
    EXPECT_EQ(bar->getMidiChannelMenu()->getEntry(10)->getTitle(), "10");
    EXPECT_EQ(bar->getFingerSwitch()->getValue(), 1.0f);
    EXPECT_EQ(bar->nameField(0)->getFontColor(), CColor(255, 224, 0, 255));
    EXPECT_EQ(entries(bar->getExportMenu()), (std::vector<std::string>{"Bank", "Subbank", "Preset"}));
    // Six cable entries: entry 0 is unchecked with icon 11000, the rest checked with icon 11001 +
    // 100 × i, so entry 2 shows 11201 and entry 5 shows 11501.
    for (int i = 0; i < 6; ++i) {
        const CMenuItem* item = bar->getCableMenu()->getEntry(i);
        EXPECT_EQ(item->getTitle(), L::kCableEntries[i].text);
        EXPECT_EQ(item->isChecked(), i > 0);
        EXPECT_EQ(item->getIcon(), BitmapManager::getBitmap(i == 0 ? 11000 : 11001 + 100 * i));
    }
}

TEST_F(ToolbarControlTest, MidiChannelMenuAndRestoredChannels) {
    EXPECT_EQ(bar->getMidiChannelMenu()->getCurrentIndex(), 0); // the instance starts below 0: "All"
    pick(L::kMidiChannel.rect, {5});
    EXPECT_EQ(instance->GetMidiChannel(), 5);
    pick(L::kMidiChannel.rect, {0});
    EXPECT_EQ(instance->GetMidiChannel(), 0);
    // A restored channel shows at the next idle, whatever thread restored it; 17 and -1 do not.
    std::thread([&] { bar->setMidiChannel(12); }).join();
    // Set on another thread, the channel is only stored: the menu still shows index 0 until the
    // editor's idle.
    EXPECT_EQ(bar->getMidiChannelMenu()->getCurrentIndex(), 0);
    editor->idle();
    EXPECT_EQ(bar->getMidiChannelMenu()->getCurrentIndex(), 12);
    // Both values lie outside 0 to 16, so the idle below leaves the menu at 12.
    bar->setMidiChannel(17);
    bar->setMidiChannel(-1);
    editor->idle();
    EXPECT_EQ(bar->getMidiChannelMenu()->getCurrentIndex(), 12);
    // A new toolbar shows the instance's channel, above 16 as 16.
    instance->ChangeMidiChannel(40);
    editor->close();
    ASSERT_TRUE(editor->open(nullptr));
    bar = dynamic_cast<ZalkBar*>(editor->getToolbar());
    EXPECT_EQ(bar->getMidiChannelMenu()->getCurrentIndex(), 16);
}

TEST_F(ToolbarControlTest, MidiLampHoldsFiveHundredMilliseconds) {
    // The lamp's hold is timed on this manual clock. Lit at 0, a second note at 300 does not
    // restart the hold, so it is still lit at exactly 500 and dark at 501.
    const ManualClock clock;
    fluxtest::ListeMidi note;
    note.ajoute(0x90, 60, 100);
    instance->processEvents(note.liste());
    editor->idle();
    EXPECT_EQ(bar->getMidiLamp()->getValue(), 1.0f);
    ManualClock::now() += 300;
    instance->processEvents(note.liste()); // activity while lit does not extend the hold
    editor->idle();
    ManualClock::now() += 200;
    editor->idle();
    EXPECT_EQ(bar->getMidiLamp()->getValue(), 1.0f); // exactly 500 ms: still lit
    ManualClock::now() += 1;
    editor->idle();
    EXPECT_EQ(bar->getMidiLamp()->getValue(), 0.0f);
}

TEST_F(ToolbarControlTest, CableDisplayMenuAndFingerReachTheCablePanel) {
    auto* cables = dynamic_cast<ACablePanel*>(editor->getContentPanel()->panel());
    ASSERT_NE(cables, nullptr);
    const CableDisplayFilter& filter = *cables->getCableView()->getDisplayFilter();
    EXPECT_FALSE(filter.isShowingAll());
    // Entry 0 switches the show-all state on; entry 2 hides yellow on the first pick and shows it
    // again on the second, leaving red untouched throughout.
    pick(L::kCableMenu.rect, {0});
    EXPECT_TRUE(filter.isShowingAll());
    pick(L::kCableMenu.rect, {2});
    EXPECT_TRUE(filter.isColorHidden(CableDisplayFilter::CABLE_DISPLAY_YELLOW));
    EXPECT_FALSE(filter.isColorHidden(CableDisplayFilter::CABLE_DISPLAY_RED));
    pick(L::kCableMenu.rect, {2});
    EXPECT_FALSE(filter.isColorHidden(CableDisplayFilter::CABLE_DISPLAY_YELLOW));
    EXPECT_TRUE(cables->getCableView()->getPhysics().fingerActive);
    // The finger switch starts at 1.0 with the finger active; one click turns the cable physics'
    // finger off.
    click(L::kCableFinger.rect);
    EXPECT_FALSE(cables->getCableView()->getPhysics().fingerActive);
    // The icons follow the state: entry 0 moved from 11000 to 11001 once show-all was picked, and
    // entry 2 is back at 11201 after its two picks.
    EXPECT_EQ(bar->getCableMenu()->getEntry(0)->getIcon(), BitmapManager::getBitmap(11001));
    EXPECT_EQ(bar->getCableMenu()->getEntry(2)->getIcon(), BitmapManager::getBitmap(11201));
    EXPECT_TRUE(bar->getCableFlag(0));
}

// A switch pressed writes the pair of bus sends; a value arriving shows lit below 0.5, at the
// next idle, from any thread.
TEST_F(ToolbarControlTest, EffectSwitchesAndTheirReceptor) {
    // The first click lights switch 0 and writes 0 to both sends 352 and 353; the second click
    // unlights it and writes 1 to 352.
    click(L::kFxFilter.rect);
    EXPECT_EQ(bar->getFxSwitch(0)->getValue(), 1.0f);
    EXPECT_EQ(instance->getParameter(352), 0.0f);
    EXPECT_EQ(instance->getParameter(353), 0.0f);
    click(L::kFxFilter.rect);
    EXPECT_EQ(instance->getParameter(352), 1.0f);

    // Values arrive from another thread: 0.0 for 991 lights it, and 0.5 for 992 leaves it unlit
    // because only values below 0.5 light a switch.
    std::thread([&] {
        bar->setParameter(991, 0.0f);
        bar->setParameter(992, 0.5f);
    }).join();
    // Switch 2 is lit by hand so that the idle's turning it off can be observed; switch 1 stays
    // dark until that idle.
    bar->getFxSwitch(2)->setValue(1.0f);
    EXPECT_EQ(bar->getFxSwitch(1)->getValue(), 0.0f);
    editor->idle();
    EXPECT_EQ(bar->getFxSwitch(1)->getValue(), 1.0f);
    EXPECT_EQ(bar->getFxSwitch(2)->getValue(), 0.0f); // exactly 0.5: unlit
}

TEST_F(ToolbarControlTest, PageAndSizeButtonsActOnTheirSecondReport) {
    // A second toolbar in its own frame, wired to the recorder, so its page and size requests are
    // logged rather than reaching the editor's content.
    RecordingPanel panel;
    CFrame own(CRect(0, 0, 1016, 24), nullptr, nullptr);
    auto* other =
        new ZalkBar(CRect(0, 0, 1016, 24), &own, nullptr, {.instrument = &lib(), .library = &lib()}, &panel);
    own.addView(other);
    // Presses the control at its centre; when the release is outside, the mouse moves to y 200,
    // below the 24-pixel strip, and is released there.
    auto press = [&](const CRect& r, bool releaseInside) {
        CPoint in((r.left + r.right) / 2, (r.top + r.bottom) / 2), out(in.x, 200);
        own.onMouseDown(in, kLButton);
        if (!releaseInside) {
            own.onMouseMoved(out, kLButton);
        }
        own.onMouseUp(releaseInside ? in : out, kLButton);
    };
    // Each press released inside reports once: the page buttons ask for a deferred switch, with
    // Page 1 asking for page 2 and Page 2 for page 1, while the size buttons act at once.
    for (const L::Control* c : {&L::kPage1, &L::kPage2, &L::kPage3, &L::kPage4, &L::kSizeUp, &L::kSizeDown}) {
        press(c->rect, true);
    }
    press(L::kPage3.rect, false); // released outside: only the second report, which acts
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"page 2 later", "page 1 later", "page 3 later",
                                                     "page 4 later", "up", "down", "page 3 later"}));
    // Save pressed and released outside does nothing.
    lib().setParameter(1, 0.3f);
    // Changing parameter 1 marks the preset modified, so an unchanged flag after this press shows
    // that no save ran.
    press(L::kSave.rect, false);
    EXPECT_TRUE(bar->isPresetModified()); // no clean report: nothing was saved
    own.removeAll();
}

TEST_F(ToolbarControlTest, LearnButtonAndMenuAgainstTheControlFolder) {
    // Three commands, a separator, then one entry per configuration on disk, so "Studio" sits at
    // index 5.
    EXPECT_EQ(entries(bar->getLearnMenuSupport().getMenu()),
              (std::vector<std::string>{"New Config", "Save Config As", "Delete Current Config", "-", "Live",
                                        "Studio"}));
    click(L::kLearnButtonRect);
    EXPECT_TRUE(client().mLearnMode);
    // Choosing a configuration also ends learn mode, which the click on the learn button had
    // turned on.
    pick(L::kLearnMenuRect, {5}); // Studio
    EXPECT_FALSE(client().mLearnMode);
    EXPECT_EQ(client().mCurrentMap->mName, "Studio");
    EXPECT_TRUE(bar->getLearnMenuSupport().getMenu()->getEntry(5)->isChecked());

    // The next text box answers "Stage": Save Config As creates it and makes it current. The
    // following answer "Live" names an existing configuration, so an error box is shown and Stage
    // stays current.
    seam.answerText("Stage");
    pick(L::kLearnMenuRect, {1}); // Save Config As
    seam.answerText("Live");
    pick(L::kLearnMenuRect, {1}); // a taken name
    EXPECT_EQ(boxes(), std::vector<std::string>{"Error | could not add configuration, already exists"});
    EXPECT_EQ(client().mCurrentMap->mName, "Stage");
    // The confirmation is answered yes, so Stage is deleted; the shared empty configuration loaded
    // next refuses deletion with its own box.
    seam.answerOkCancel(true);
    pick(L::kLearnMenuRect, {2}); // Delete Current Config: Stage goes
    client().load(77);            // the shared empty configuration
    pick(L::kLearnMenuRect, {2});
    EXPECT_EQ(boxes(),
              std::vector<std::string>{
                  "Cannot remove the last configuration | There must be one configuration at least"});
    // The instance is closed before the folder is listed, so the listing shows what is left on
    // disk: Live, Studio and the properties file, with Stage gone.
    closeInstance();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "control")) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Live.xml", "Studio.xml", "configurations.props"}));
}

// The strip drawn offscreen: the lamp and a switch change their pixels with their state, and
// the preset field draws its name in the toolbar's yellow.
TEST_F(ToolbarControlTest, DrawsTheStateOfItsControls) {
    // Renders the whole 24-pixel strip offscreen and returns a copy, so a later draw cannot change
    // an image already taken.
    auto draw = [&] {
        COffscreenContext image(frame(), 1016, 24, kBlackCColor);
        frame()->drawRect(&image, CRect(0, 0, 1016, 24));
        return image.getImage().createCopy();
    };
    // Compares every pixel inside the rect and returns at the first difference.
    auto differs = [](const juce::Image& a, const juce::Image& b, const CRect& r) {
        for (CCoord y = r.top; y < r.bottom; ++y) {
            for (CCoord x = r.left; x < r.right; ++x) {
                if (a.getPixelAt(static_cast<int>(x), static_cast<int>(y)) !=
                    b.getPixelAt(static_cast<int>(x), static_cast<int>(y))) {
                    return true;
                }
            }
        }
        return false;
    };
    const juce::Image before = draw();
    bar->getMidiLamp()->setValue(1.0f);
    click(L::kFxDelay.rect);
    const juce::Image after = draw();
    EXPECT_TRUE(differs(before, after, L::kMidiLamp.rect));
    EXPECT_TRUE(differs(before, after, L::kFxDelay.rect));
    // The filter switch was not touched, so its pixels must stay the same; the changes are
    // confined to the lamp and the delay switch.
    EXPECT_FALSE(differs(before, after, L::kFxFilter.rect));
    bool yellow = false;
    // Loose bounds around the toolbar's yellow, 255, 224, 0, so that blended edge pixels of the
    // text also count.
    for (CCoord y = L::kPresetName.rect.top; y < L::kPresetName.rect.bottom; ++y) {
        for (CCoord x = L::kPresetName.rect.left; x < L::kPresetName.rect.right; ++x) {
            const juce::Colour c = after.getPixelAt(static_cast<int>(x), static_cast<int>(y));
            yellow = yellow || (c.getRed() > 200 && c.getGreen() > 180 && c.getBlue() < 80);
        }
    }
    EXPECT_TRUE(yellow);
}

// On the open editor the page buttons switch the content panel's page at the next idle and the
// window-size buttons resize in steps of 40; the window shows what they chose.
TEST_F(ToolbarControlTest, PageAndSizeButtonsDriveTheContentPanel) {
    auto* content = dynamic_cast<ZalkPanel*>(editor->getContentPanel());
    ASSERT_NE(content, nullptr);
    AFrame* widgets = editor->getWidgetHost();
    auto draw = [&] {
        COffscreenContext image(frame(), 1016, 646, kBlackCColor);
        frame()->drawRect(&image, CRect(0, 0, 1016, 646));
        return image.getImage().createCopy();
    };
    auto lastResize = [&] {
        const fluxtest::HostCall* call = host.last(audioMasterSizeWindow);
        return call ? std::make_pair(call->index, static_cast<int>(call->value)) : std::make_pair(0, 0);
    };
    // The manual clock continues from the real time the editor's pacing began, and each idle adds
    // 100 ms.
    const int64_t start = getTimeMillis(); // the editor's pacing began on the real clock
    ManualClock clock;                     // each idle below is one that idles the content panel
    ManualClock::now() = start;
    auto idle = [&] {
        ManualClock::now() += 100;
        editor->idle();
    };
    const juce::Image modules = draw();

    click(L::kPage1.rect);
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::DESIGN_PAGE) << "the switch waits for the idle";
    idle();
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::SEQUENCER_PAGE);
    EXPECT_EQ(widgets->getScrollOffset(), 0);
    const juce::Image sequencer = draw();
    int changed = 0;
    // Samples every 16th pixel below the toolbar, 39 rows by 64 columns, 2496 points in all; more
    // than 500 must differ.
    for (int y = 24; y < 646; y += 16) {
        for (int x = 0; x < 1016; x += 16) {
            changed += modules.getPixelAt(x, y) != sequencer.getPixelAt(x, y);
        }
    }
    EXPECT_GT(changed, 500) << "the window shows another part of the content";
    // Pixel 500, 10 lies inside the toolbar, which keeps the same picture across the page switch.
    EXPECT_TRUE(modules.getPixelAt(500, 10) == sequencer.getPixelAt(500, 10)) << "the toolbar stays";

    click(L::kPage3.rect);
    idle();
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::KEYBOARD_PAGE);
    // 1360 of content with 622 visible (646 less the 24-pixel toolbar) puts the offset at 738.
    EXPECT_EQ(widgets->getScrollOffset(), 1360 - (646 - 24)) << "the keyboard page at the window's foot";

    click(L::kPage4.rect);
    idle();
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::REDUCED_PAGE);
    // The reduced page asks the host for a 348-high window and turns scrolling off; a size step is
    // then refused.
    EXPECT_EQ(lastResize(), std::make_pair(1016, 348));
    EXPECT_FALSE(widgets->isScrollEnabled());
    click(L::kSizeUp.rect);
    EXPECT_EQ(lastResize(), std::make_pair(1016, 348)) << "no size step on the reduced page";

    click(L::kPage2.rect);
    idle();
    EXPECT_EQ(content->getCurrentPage(), ZalkPanel::DESIGN_PAGE);
    // Returning to the design page asks for the remembered 646 again and scrolls to 322.
    EXPECT_EQ(lastResize(), std::make_pair(1016, 646)) << "the remembered height comes back";
    EXPECT_EQ(widgets->getScrollOffset(), 322);

    // Steps of 40: 646 goes to 606, then to 646 and 686.
    click(L::kSizeDown.rect);
    EXPECT_EQ(lastResize(), std::make_pair(1016, 606));
    EXPECT_EQ(widgets->getViewHeight(), 606);
    click(L::kSizeUp.rect);
    click(L::kSizeUp.rect);
    EXPECT_EQ(lastResize(), std::make_pair(1016, 686));
    EXPECT_EQ(content->getWindowHeight(), 686);
}

// The slider shows the cables' spring at opening; dragged to either end it gives them their
// stiffest and softest springs.
TEST_F(ToolbarControlTest, TensionSliderSetsTheCablesSpring) {
    auto* cables = dynamic_cast<ACablePanel*>(editor->getContentPanel()->panel());
    ASSERT_NE(cables, nullptr);
    const Physics& physics = cables->getCableView()->getPhysics();
    // The slider value v corresponds to a spring of 2.5 + 17.5 × v⁴, so a spring of 10 shows as
    // (7.5 / 17.5)^0.25, about 0.809.
    EXPECT_NEAR(bar->getTensionSlider()->getValue(), std::pow((10.0 - 2.5) / 17.5, 0.25), 1e-6)
        << "the slider shows the cables' spring at opening";
    const CRect r = L::kCableTension.rect;
    auto drag = [&](CCoord toX) {
        // The handle's x follows the value across the slider's travel, plus 2 pixels so the press
        // lands on the handle.
        CPoint handle(bar->getTensionSlider()->getValue() *
                              (L::kCableTensionMaxPos - L::kCableTensionMinPos) +
                          L::kCableTensionMinPos + 2,
                      (r.top + r.bottom) / 2);
        frame()->onMouseDown(handle, kLButton);
        CPoint to(toX, handle.y);
        frame()->onMouseMoved(to, kLButton);
        frame()->onMouseUp(to, kLButton);
    };
    // Dragging 40 pixels beyond either end clamps the slider: 1.0 gives a spring of 20, 0 gives
    // 2.5.
    drag(r.right + 40);
    EXPECT_EQ(bar->getTensionSlider()->getValue(), 1.0f);
    EXPECT_DOUBLE_EQ(physics.springStrength, 20.0);
    drag(r.left - 40);
    EXPECT_DOUBLE_EQ(physics.springStrength, 2.5);
    ZalkGuiInterface* bridge = editor->getGuiBridge();
    bridge->setCableTension(0.5);
    EXPECT_NEAR(bridge->getCableTension(), 0.5, 1e-9);
    // A bridge with no cable panel reports a tension of 0.
    EXPECT_EQ(ZalkGuiInterface().getCableTension(), 0.0) << "no cable panel, no tension";
}

// A seam whose boxes let the host in while they are up: it idles and closes the editor, and a
// second report reaches the toolbar.
class IntrudingSeam : public kit::ScriptedSeam {
public:
    // Runs after the scripted box is recorded, while the box still counts as up, to act as the
    // host would during a modal box.
    std::function<void()> intrude;
    void showMessage(CFrame* owner, kit::DialogIcon icon, const std::string& title,
                     const std::string& message) override {
        ScriptedSeam::showMessage(owner, icon, title, message);
        if (intrude) {
            intrude();
        }
    }
};

TEST_F(ToolbarControlTest, ACloseDuringABoxIsCarriedOutAfterTheHandler) {
    IntrudingSeam intruding;
    kit::setGuiSeam(&intruding);
    // Selects the factory bank, whose rename is refused with a box; the disk snapshot shows later
    // that nothing was written.
    pick(L::kBankMenu.rect, {0, 0, 0}); // the factory bank: renaming shows a box
    editor->idle();
    const std::string disk = describeDisk();
    int intrusions = 0;
    intruding.intrude = [&] {
        ++intrusions;
        // A program change only flags a refresh; the idle under the box rebuilds nothing.
        bar->programChanged();
        editor->idle(); // the toolbar rebuilds nothing under the box
        EXPECT_TRUE(bar->isRefreshRequested());
        // A second report while the box is up is dropped: no second box.
        bar->valueChanged(bar->nameField(1));
        // The close is deferred: the toolbar stays until the handler returns and the next idle
        // carries out the close.
        editor->close();
        EXPECT_EQ(editor->getToolbar(), bar); // still there under the box
    };
    intruding.typeText("Other");
    click(L::kBankName.rect);
    EXPECT_EQ(intrusions, 1);
    EXPECT_TRUE(editor->isClosePending());
    // The handler finished on the live toolbar, and the field still shows "Factory" because the
    // rename was refused.
    EXPECT_EQ(bar->nameField(0)->getText(), "Factory"); // the handler finished with the toolbar
    editor->idle();
    EXPECT_FALSE(editor->isClosePending());
    EXPECT_EQ(editor->getToolbar(), nullptr);
    EXPECT_EQ(describeDisk(), disk);
    // The toolbar went with the closed editor, so the fixture's pointer is cleared and the
    // fixture's own seam is put back in place of the local one.
    bar = nullptr;
    kit::setGuiSeam(&seam);
}

} // namespace
