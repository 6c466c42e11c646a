// The MIDI control setup window on the editor's bridge and a control-map client of its own, in a
// widget host inside a kit frame, driven through the frame's mouse calls: its layout and first
// state, its place beside the clicked widget, the lists, the NRPN toggle, the clear button and
// the range sliders against the configuration's rows, learning shown at idle, closing, freeing
// once, and what it draws.
#include "editor/ZalkInterface.h"
#include "editor/learn/AMidiLearnPanel.h"
#include "editor/learn/AMidiLearnWindow.h"
#include "midimap/ControlMapClient.h"
#include "platform/vstgui/BundleResources.h"
#include "widgets/ADisplay.h"
#include "widgets/ANamePopup.h"
#include "widgets/ASlider.h"
#include "widgets/BitmapManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using kittest::pixel;

namespace {

constexpr int kParam = 42;
constexpr CColor kRoot = MakeCColor(0, 0, 255);

// The editor's bridge with a control-map client of its own and parameter names of the test's.
class TestBridge : public ZalkInterface {
public:
    TestBridge() : ZalkInterface(nullptr, nullptr) {}

    ControlMapClient* getControlMapClient() override { return active; }
    const char* ParamName(int id) override {
        text = names.count(id) ? names[id] : "Param " + std::to_string(id);
        return text.c_str();
    }
    void clearControl(int parameterId) override {
        ZalkInterface::clearControl(parameterId);
        if (failClear) {
            throw std::runtime_error("clear failed");
        }
    }

    ControlMapClient client;
    /// A client with no configuration selected.
    ControlMapClient bare;
    ControlMapClient* active = &client;
    bool failClear = false;
    std::map<int, std::string> names;

private:
    std::string text; // overwritten by each call, as the instance's buffer is
};

// A widget that, while learning, opens the learn window on a press as the widget set does.
class LearnProbe : public AAssignableComponent {
public:
    LearnProbe(InstrumentInterface* instrument, int id)
        : AAssignableComponent(true), instrument(instrument), id(id) {}
    void paint(CDrawContext*, int, int) override {}
    bool mousePressed(int, int, long) override {
        dragged = false;
        return learnClickFor(instrument, id);
    }

private:
    InstrumentInterface* instrument;
    int id;
};

class LearnWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1016;
    static constexpr int kHeight = 700;

    void SetUp() override {
        if (const char* build = std::getenv("FLUXGRID_BUILD_DIR")) {
            kit::setResourcesFolder(std::string(build) + "/ZalkFluxgrid2.vst/Resources");
        }
        BitmapManager::regist();
        bridge.setGuiInterface(&gui);
        gui.setInstrumentInterface(&bridge);
        host->setContentPanel(root);
        frame->addView(host);
        gui.setRootPanel(root);
        bridge.client.load("in memory"); // the shared empty configuration
        root->addComponent(&probe);
        probe.setBounds(100, 100, 20, 20);
    }
    void TearDown() override {
        root->removeComponent(&probe);
        // The windows go before the kit frame, where a list may have left its menu (as in the
        // editor, whose bridge goes before its frame).
        bridgePtr.reset();
        delete frame; // the widget host with the content panel
        BitmapManager::unregist();
        kit::setResourcesFolder("");
    }

    AMidiLearnWindow* window() const { return bridge.getLearnWindow(); }
    AMidiLearnPanel* panel() const { return window()->getPanel(); }
    ControlMap& map() { return *bridge.client.mCurrentMap; }

    // The point (frame coordinates) at (dx, dy) inside a child of the panel.
    CPoint inside(AComponent* child, int dx = 2, int dy = 2) const {
        return CPoint(window()->getX() + AMidiLearnWindow::kPanelX + child->getX() + dx,
                      window()->getY() + AMidiLearnWindow::kPanelY + child->getY() + dy);
    }
    void press(CPoint p, long buttons = kLButton) { frame->onMouseDown(p, buttons); }
    void release(CPoint p) { frame->onMouseUp(p, 0); }
    void click(CPoint p, long buttons = kLButton) {
        press(p, buttons);
        release(p);
    }
    // A press at (11, dy) inside `slider`, dragged `by` pixels down (up when negative).
    void dragSlider(ASlider* slider, int dy, int by) {
        const CPoint at = inside(slider, 11, dy);
        press(at);
        drag(CPoint(at.x, at.y + by));
        release(CPoint(at.x, at.y + by));
    }
    void drag(CPoint p) { frame->onMouseMoved(p, kLButton); }

    // Learn on and a click on the probe: the window opens for kParam.
    void openByClick() {
        bridge.client.mLearnMode = true;
        click(CPoint(105, 105));
        ASSERT_NE(window(), nullptr);
    }
    // Picks entry `index` of a list through its dropped-down menu.
    void pick(AChoice* choice, long index) {
        seam.pickEntry({index});
        click(inside(choice));
    }
    // The editor's idle: the learn requests, then the tree (the shown window's panel).
    void idle() {
        bridge.client.handleAssignmentRequest();
        root->idle();
    }

    long liveAtStart = CBaseObject::getLiveCount();
    widgettest::TestClock clock;
    kit::ScriptedSeam seam;
    kit::ScopedGuiSeam useSeam{seam};
    GuiInterface gui;
    std::unique_ptr<TestBridge> bridgePtr = std::make_unique<TestBridge>();
    TestBridge& bridge = *bridgePtr;
    CFrame* frame = new CFrame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr);
    AFrame* host =
        new AFrame(CRect(0, 0, kWidth, kHeight), nullptr, 0, nullptr, CPoint(0, 0), frame, &bridge, &gui);
    widgettest::BlendPanel* root = new widgettest::BlendPanel(kWidth, kHeight, kRoot);
    LearnProbe probe{&bridge, kParam};
};

TEST_F(LearnWindowTest, OpensBesideTheClickedWidgetWithItsLayoutAndTheUnassignedState) {
    bridge.names[kParam] = "Cutoff";
    ASSERT_NO_FATAL_FAILURE(openByClick());
    EXPECT_TRUE(bridge.client.mLearnMode);
    EXPECT_EQ(bridge.client.mLearntParameter, kParam) << "the click starts learning the parameter";
    EXPECT_TRUE(probe.isDragged()) << "the opening click does nothing more in the widget";
    EXPECT_EQ(root->getWindow(), window());
    EXPECT_FALSE(window()->canAutoHide());

    // 280 x 114 at the right of and below the widget, which lies left of x 500 and above y 160.
    EXPECT_EQ(window()->getX(), 120);
    EXPECT_EQ(window()->getY(), 120);
    EXPECT_EQ(window()->getWidth(), 280);
    EXPECT_EQ(window()->getHeight(), 114);
    AButton* close = window()->getCloseButton();
    EXPECT_EQ(CRect(close->getX(), close->getY(), close->getWidth(), close->getHeight()),
              CRect(264, 2, 12, 12));
    EXPECT_EQ(panel()->getX(), 4);
    EXPECT_EQ(panel()->getY(), 16);

    // The children in their order and places.
    AMidiLearnPanel* p = panel();
    const std::vector<AComponent*> expected{p->getCCChoice(),  p->getStateDisplay(), p->getClearButton(),
                                            p->getMinSlider(), p->getMaxSlider(),    p->getNRPNToggle(),
                                            p->getMSBChoice(), p->getLSBChoice()};
    EXPECT_EQ(p->getComponents(), expected);
    const CRect boxes[] = {{8, 68, 91, 21},   {8, 28, 100, 20}, {133, 28, 64, 20}, {208, 28, 22, 61},
                           {238, 28, 22, 61}, {8, 50, 13, 13},  {8, 68, 91, 21},   {108, 68, 91, 21}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        AComponent* c = expected[i];
        EXPECT_EQ(CRect(c->getX(), c->getY(), c->getWidth(), c->getHeight()), boxes[i]) << "child " << i;
    }
    EXPECT_EQ(p->getMinSlider()->getId(), ZalkInterface::kLearnMinParam);
    EXPECT_EQ(p->getMaxSlider()->getId(), ZalkInterface::kLearnMaxParam);
    for (AComponent* c :
         {static_cast<AComponent*>(p->getMinSlider()), static_cast<AComponent*>(p->getMaxSlider()),
          static_cast<AComponent*>(p->getStateDisplay())}) {
        EXPECT_FALSE(static_cast<AAssignableComponent*>(c)->isAssignable());
    }

    // The lists: 120 controllers, 128 MSBs, 128 LSBs.
    const AChoiceStyle* cc = p->getCCChoice()->getStyle();
    EXPECT_EQ(cc->getNbChoice(), 120);
    EXPECT_STREQ(cc->getChoice(0), "Control #0");
    EXPECT_STREQ(cc->getChoice(119), "Control #119");
    EXPECT_EQ(p->getMSBChoice()->getStyle()->getNbChoice(), 128);
    EXPECT_STREQ(p->getMSBChoice()->getStyle()->getChoice(127), "MSB #127");
    EXPECT_STREQ(p->getLSBChoice()->getStyle()->getChoice(127), "LSB #127");

    // Unassigned: grey "UNASSIGNED", the CC list at its first entry, the toggle off, the
    // sliders at the pending range 0..1.
    EXPECT_EQ(p->getParameterName(), "Cutoff");
    EXPECT_EQ(p->getStateValue(), AMidiLearnPanel::kUnassigned);
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
    EXPECT_EQ(p->getStateDisplay()->getStyle()->textColour, kGreyCColor);
    EXPECT_TRUE(p->getCCChoice()->isVisible());
    EXPECT_FALSE(p->getMSBChoice()->isVisible());
    EXPECT_FALSE(p->getLSBChoice()->isVisible());
    EXPECT_EQ(p->getCCChoice()->getIndex(), 0);
    EXPECT_EQ(p->getNRPNToggle()->getStatus(), 0);
    EXPECT_EQ(p->getMinSlider()->getCursor(), 52);
    EXPECT_EQ(p->getMaxSlider()->getCursor(), 0);
}

TEST_F(LearnWindowTest, OpensLeftOfOrAboveAWidgetFarRightOrLow) {
    struct Case {
        int x, y;   // the widget in the content panel (its absolute place: no scroll here)
        int wx, wy; // where the window opens
    };
    const Case cases[] = {
        {600, 100, 600 - 280, 100 + 20}, // left of it, below it
        {100, 300, 100 + 20, 300 - 114}, // right of it, above it
        {500, 160, 500 + 20, 160 + 20},  // on the limits: right, below
        {501, 161, 501 - 280, 161 - 114},
    };
    bridge.client.mLearnMode = true;
    for (const Case& c : cases) {
        probe.setBounds(c.x, c.y, 20, 20);
        click(CPoint(c.x + 5, c.y + 5));
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(window()->getX(), c.wx) << c.x << "," << c.y;
        EXPECT_EQ(window()->getY(), c.wy) << c.x << "," << c.y;
    }
    // A widget in a nested panel: placed in that panel's coordinates, shown by the root.
    widgettest::BlendPanel inner(300, 200, kRoot);
    inner.setBounds(900, 580, 100, 100);
    root->addComponent(&inner);
    LearnProbe nested{&bridge, 7};
    nested.setBounds(10, 10, 20, 20);
    inner.addComponent(&nested);
    click(CPoint(915, 595));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->getX(), 900 + 10 - 280);
    EXPECT_EQ(window()->getY(), 580 + 10 - 114);
    EXPECT_EQ(panel()->getParameter(), 7);
    bridge.closeLearnWindow();
    inner.removeComponent(&nested);
    root->removeComponent(&inner);
}

TEST_F(LearnWindowTest, ListsAndTheNRPNToggleAssignTheControlShownInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openByClick());
    AMidiLearnPanel* p = panel();

    // Controller 7: "ASSIGNED" in white, (cc, 7) drives the parameter over 0..1.
    pick(p->getCCChoice(), 7);
    EXPECT_STREQ(p->getStateDisplay()->getText(), "ASSIGNED");
    EXPECT_EQ(p->getStateDisplay()->getStyle()->textColour, kWhiteCColor);
    EXPECT_EQ(map().getControlType(kParam), kTypeCC);
    EXPECT_EQ(map().getControlId(kParam), 7);
    EXPECT_EQ(map().getMin(kTypeCC, 7, kParam), 0.0f);
    EXPECT_EQ(map().getMax(kTypeCC, 7, kParam), 1.0f);
    EXPECT_EQ(p->getCCChoice()->getIndex(), 7);

    // The toggle makes controller 7 the NRPN of MSB 0 and LSB 7: the NRPN lists replace the CC
    // list.
    click(inside(p->getNRPNToggle()));
    EXPECT_EQ(map().getControlType(kParam), kTypeNRPN);
    EXPECT_EQ(map().getControlId(kParam), 128 + 7);
    EXPECT_FALSE(p->getCCChoice()->isVisible());
    EXPECT_TRUE(p->getMSBChoice()->isVisible());
    EXPECT_TRUE(p->getLSBChoice()->isVisible());
    EXPECT_EQ(p->getMSBChoice()->getIndex(), 0);
    EXPECT_EQ(p->getLSBChoice()->getIndex(), 7);
    EXPECT_EQ(p->getNRPNToggle()->getStatus(), 1);

    struct Step {
        AChoice* list;
        int entry;
        int id;  // the NRPN id after the pick
        int msb; // what the lists show
        int lsb;
    };
    const Step steps[] = {
        {p->getMSBChoice(), 1, 128 + 128 + 7, 1, 7}, // the LSB of id 7 stays
        {p->getLSBChoice(), 5, 128 + 128 + 5, 1, 5}, // the MSB stays
        {p->getMSBChoice(), 127, 128 + 127 * 128 + 5, 127, 5},
        {p->getLSBChoice(), 127, 16511, 127, 127}, // the highest NRPN
        {p->getMSBChoice(), 0, 128 + 127, 0, 127},
    };
    for (const Step& s : steps) {
        pick(s.list, s.entry);
        EXPECT_EQ(map().getControlType(kParam), kTypeNRPN) << s.id;
        EXPECT_EQ(map().getControlId(kParam), s.id);
        EXPECT_EQ(p->getMSBChoice()->getIndex(), s.msb) << s.id;
        EXPECT_EQ(p->getLSBChoice()->getIndex(), s.lsb) << s.id;
        EXPECT_EQ(p->getControlId(), s.id);
    }

    // Back to CC: the controller of the NRPN's LSB, within the list (LSB 127: controller 119);
    // and back to NRPN with controller 20: MSB 0, which an LSB pick keeps.
    click(inside(p->getNRPNToggle()));
    EXPECT_EQ(map().getControlType(kParam), kTypeCC);
    EXPECT_EQ(map().getControlId(kParam), 119);
    EXPECT_EQ(p->getCCChoice()->getIndex(), 119);
    EXPECT_TRUE(p->getCCChoice()->isVisible());
    pick(p->getCCChoice(), 20);
    click(inside(p->getNRPNToggle()));
    EXPECT_EQ(map().getControlId(kParam), 128 + 20);
    pick(p->getLSBChoice(), 3);
    EXPECT_EQ(map().getControlId(kParam), 128 + 3);
    EXPECT_EQ(p->getMSBChoice()->getIndex(), 0);

    // A dismissed list changes nothing; only one parameter was ever mapped.
    seam.dismissMenu();
    click(inside(p->getMSBChoice()));
    EXPECT_EQ(map().getControlId(kParam), 128 + 3);
    EXPECT_EQ(map().getKey(kParam), (ControlKey{kTypeNRPN, 131}));
}

TEST_F(LearnWindowTest, ClearUnassignsAndTheButtonShowsItsPressUntilTheRelease) {
    ASSERT_NO_FATAL_FAILURE(openByClick());
    AMidiLearnPanel* p = panel();
    pick(p->getCCChoice(), 9);
    ASSERT_TRUE(map().isMapped(kParam));

    press(inside(p->getClearButton()));
    EXPECT_EQ(p->getClearButton()->getStatus(), 1);
    EXPECT_FALSE(map().isMapped(kParam));
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
    EXPECT_EQ(p->getStateDisplay()->getStyle()->textColour, kGreyCColor);
    release(inside(p->getClearButton()));
    EXPECT_EQ(p->getClearButton()->getStatus(), 0);

    // A failing clear is swallowed; the window shows what the map holds.
    pick(p->getCCChoice(), 9);
    bridge.failClear = true;
    click(inside(p->getClearButton()));
    EXPECT_FALSE(map().isMapped(kParam));
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
}

TEST_F(LearnWindowTest, TheSlidersSetTheRangeOfTheRowOrThePendingRange) {
    ASSERT_NO_FATAL_FAILURE(openByClick());
    AMidiLearnPanel* p = panel();

    // Unassigned: the range is kept aside and shown.
    dragSlider(p->getMinSlider(), 30, -32); // a quarter of the 128-pixel range up
    idle();
    EXPECT_FLOAT_EQ(bridge.client.getMin(kTypeNone, -1, kParam), 0.25f);
    EXPECT_FLOAT_EQ(p->getMinimum(), 0.25f);
    EXPECT_EQ(p->getMinSlider()->getCursor(), 39);

    // Assigned: a new row starts at 0..1; the sliders set the row's bounds.
    pick(p->getCCChoice(), 7);
    EXPECT_EQ(p->getMinimum(), 0.0f);
    EXPECT_EQ(p->getMinSlider()->getCursor(), 52);
    dragSlider(p->getMaxSlider(), 10, 64); // half the range down from 1
    dragSlider(p->getMinSlider(), 30, -16);
    EXPECT_FLOAT_EQ(map().getMax(kTypeCC, 7, kParam), 0.5f);
    EXPECT_FLOAT_EQ(map().getMin(kTypeCC, 7, kParam), 0.125f);
    idle();
    EXPECT_FLOAT_EQ(p->getMaximum(), 0.5f);
    EXPECT_EQ(p->getMaxSlider()->getCursor(), 26);
    EXPECT_TRUE(map().isMapped(kParam)) << "no second row";
}

TEST_F(LearnWindowTest, LearningShowsAtIdleAndAConfigurationRowOfNoTypeLeavesTheListsAlone) {
    ASSERT_NO_FATAL_FAILURE(openByClick());
    AMidiLearnPanel* p = panel();

    // Controller 20 moves (the audio thread queues it); the idle assigns and shows it.
    bridge.client.learn(kTypeCC, 20, 0.5f);
    EXPECT_FALSE(map().isMapped(kParam)) << "nothing before the idle";
    idle();
    EXPECT_EQ(map().getControlId(kParam), 20);
    EXPECT_EQ(p->getCCChoice()->getIndex(), 20);
    EXPECT_STREQ(p->getStateDisplay()->getText(), "ASSIGNED");

    // An NRPN: MSB 1, LSB 2.
    bridge.client.learn(kTypeNRPN, 128 + 130, 0.5f);
    idle();
    EXPECT_EQ(p->getMSBChoice()->getIndex(), 1);
    EXPECT_EQ(p->getLSBChoice()->getIndex(), 2);
    EXPECT_TRUE(p->getMSBChoice()->isVisible());
    EXPECT_EQ(p->getNRPNToggle()->getStatus(), 1);

    // A row of type "none" (as a file may hold): assigned, lists and sliders as they were.
    pick(p->getMSBChoice(), 3); // (nrpn, 128 + 3 * 128 + 2)
    const int cursor = p->getMaxSlider()->getCursor();
    map().removeParameter(kParam);
    map().addEntry(kTypeNone, 5, kParam);
    map().setMax(kTypeNone, 5, kParam, 0.25f);
    idle();
    EXPECT_STREQ(p->getStateDisplay()->getText(), "ASSIGNED");
    EXPECT_TRUE(p->getMSBChoice()->isVisible());
    EXPECT_FALSE(p->getCCChoice()->isVisible());
    EXPECT_EQ(p->getMaxSlider()->getCursor(), cursor);
}

TEST_F(LearnWindowTest, WithoutAConfigurationTheWindowShowsTheClientsAnswerAndChangesNothing) {
    bridge.active = &bridge.bare;
    bridge.bare.mLearnMode = true;
    click(CPoint(105, 105));
    ASSERT_NE(window(), nullptr);
    AMidiLearnPanel* p = panel();
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");

    pick(p->getCCChoice(), 7);
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
    click(inside(p->getNRPNToggle()));
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
    click(inside(p->getClearButton()));
    idle();
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
    EXPECT_EQ(bridge.bare.mCurrentMap, nullptr);
    EXPECT_EQ(bridge.bare.getControlId(kParam), -1);
    EXPECT_FALSE(map().isMapped(kParam));
}

TEST_F(LearnWindowTest, ClosingKeepsLearningWithoutParameterAndFreesTheWindowAtTheNextOpen) {
    ASSERT_NO_FATAL_FAILURE(openByClick());
    AMidiLearnWindow* first = window();

    // The close button: hidden, learning on without a parameter; nothing is queued any more.
    click(CPoint(first->getX() + 268, first->getY() + 6));
    EXPECT_TRUE(first->isClosed());
    EXPECT_EQ(root->getWindow(), nullptr);
    EXPECT_TRUE(bridge.client.mLearnMode);
    EXPECT_EQ(bridge.client.mLearntParameter, -1);
    EXPECT_EQ(first->getPanel()->getParameter(), -1);
    bridge.client.learn(kTypeCC, 30, 1.0f);
    idle();
    EXPECT_FALSE(map().isMapped(kParam));

    // The bridge closes it once more (nothing happens) and keeps it until the next open frees it.
    bridge.closeLearnWindow();
    EXPECT_EQ(bridge.getClosedLearnWindow(), first);
    click(CPoint(105, 105));
    EXPECT_EQ(bridge.getClosedLearnWindow(), nullptr);
    ASSERT_NE(window(), nullptr);
    AMidiLearnWindow* second = window();
    EXPECT_EQ(root->getWindow(), second);

    // Opening the next closes this one first; the toolbar's close keeps it for later.
    click(CPoint(105, 105));
    EXPECT_EQ(bridge.getClosedLearnWindow(), nullptr) << "closed and freed by the open";
    bridge.closeLearnWindow();
    EXPECT_EQ(root->getWindow(), nullptr);
    EXPECT_NE(bridge.getClosedLearnWindow(), nullptr);

    // Learning off: a click on the widget opens nothing.
    bridge.client.mLearnMode = false;
    click(CPoint(105, 105));
    EXPECT_EQ(window(), nullptr);
}

TEST_F(LearnWindowTest, AValuePopupWaitsWhileTheWindowIsShownAndItsSlidersOpenNoWindow) {
    ASSERT_NO_FATAL_FAILURE(openByClick());
    AMidiLearnWindow* shown = window();
    ANamePopup popup("tip");
    EXPECT_FALSE(root->showWindow(&popup)) << "a popup that hides itself stays away";
    EXPECT_EQ(root->getWindow(), shown);
    // Still learning, a click on a range slider drags it and opens no other window.
    CPoint at = inside(panel()->getMaxSlider(), 11, 10);
    press(at);
    release(at);
    EXPECT_EQ(window(), shown);
}

TEST_F(LearnWindowTest, ParameterNamesAreCopiedAndBounded) {
    bridge.names[kParam] = std::string(1000, 'n');
    ASSERT_NO_FATAL_FAILURE(openByClick());
    EXPECT_EQ(panel()->getParameterName(), std::string(255, 'n'));
    bridge.ParamName(1); // the instrument's buffer is overwritten: the panel kept its copy
    EXPECT_EQ(panel()->getParameterName(), std::string(255, 'n'));
}

TEST_F(LearnWindowTest, DrawsItsBackgroundTitleAndStateOverTheTreeUntilClosed) {
    if (BitmapManager::getBitmap(AMidiLearnWindow::kBackgroundBitmap)->getWidth() <= 0) {
        GTEST_SKIP() << "the bundle's bitmaps are not built";
    }
    ASSERT_NO_FATAL_FAILURE(openByClick());
    AMidiLearnPanel* p = panel();
    const CRect state(window()->getX() + 4 + 8, window()->getY() + 16 + 28, window()->getX() + 4 + 108,
                      window()->getY() + 16 + 48);
    // The brightest channel in the state text's box.
    auto brightest = [&](const COffscreenContext& screen) {
        int most = 0;
        for (CCoord y = state.top; y < state.bottom; ++y) {
            for (CCoord x = state.left; x < state.right; ++x) {
                const CColor c = pixel(screen, static_cast<int>(x), static_cast<int>(y));
                most = std::max({most, int(c.red), int(c.green), int(c.blue)});
            }
        }
        return most;
    };

    COffscreenContext unassigned(frame, kWidth, kHeight, kBlackCColor);
    frame->draw(&unassigned);
    EXPECT_NE(pixel(unassigned, window()->getX() + 2, window()->getY() + 60), kRoot) << "the background";
    EXPECT_EQ(pixel(unassigned, window()->getX() - 2, window()->getY() + 60), kRoot);

    pick(p->getCCChoice(), 7);
    COffscreenContext assigned(frame, kWidth, kHeight, kBlackCColor);
    frame->draw(&assigned);
    EXPECT_GT(brightest(assigned), brightest(unassigned) + 60) << "white text, not grey";

    window()->close();
    COffscreenContext closed(frame, kWidth, kHeight, kBlackCColor);
    frame->draw(&closed);
    EXPECT_EQ(pixel(closed, window()->getX() + 2, window()->getY() + 60), kRoot) << "hidden";
}

} // namespace
