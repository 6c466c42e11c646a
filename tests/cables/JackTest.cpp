// Jacks: the frame each shows, the drag-target outline, and the modulation input's amount drag,
// value popup, learn press and frame by amount.
#include "JackTestSupport.h"
#include "cables/AModulationInput.h"
#include "widgets/AControlPopup.h"

#include <gtest/gtest.h>

using namespace jacktest;
using bridgetest::Call;

namespace {

// The amount parameter's id: it is passed to every AModulationInput here and set to 0.5 by SetUp.
constexpr int kAmountId = 300;
constexpr int kModFrames = 64;

/// The colour of frame k of the modulation strip.
CColor modFrame(int k) {
    // Red rises by 4 per frame and blue falls by 4, so frames 0..63 all differ; frame 31, for
    // example, is (124, 100, 131).
    return MakeCColor(static_cast<uint8_t>(4 * k), 100, static_cast<uint8_t>(255 - 4 * k));
}

class Jacks : public JackFixture {
protected:
    // A strip kJack wide with 64 frames stacked vertically; pixel row y belongs to frame y /
    // kJack.
    CBitmap* modStrip = new CBitmap(
        kittest::makeImage(kJack, kJack* kModFrames, [](int, int y) { return modFrame(y / kJack); }));
    std::unique_ptr<ACableConnectorStyle> modStyle =
        std::make_unique<ACableConnectorStyle>(modStrip, kJack, kJack, false, kModFrames);
    std::unique_ptr<AModulationInput> mod;

    // The base SetUp runs first, because the jack needs its bridge, module and manager.
    void SetUp() override {
        JackFixture::SetUp();
        mod = std::make_unique<AModulationInput>(modStyle.get(), &bridge, 602, kAmountId, "Mod",
                                                 ACable::CABLE_TYPE_AUDIO);
        mod->setLocation(50, 10); // content (60, 20)
        module->addComponent(mod.get());
        manager->registerInputConnector(mod.get(), "Filter");
        // Each test starts at amount 0.5, the middle of the range.
        fake.values[kAmountId] = 0.5f;
    }
    void TearDown() override {
        // Teardown runs jack, then style, then strip, then base, so nothing outlives what it draws
        // with.
        mod.reset();
        modStyle.reset();
        modStrip->forget();
        JackFixture::TearDown();
    }
    /// A content point of a local point of the modulation input.
    static CPoint onMod(int lx, int ly) { return CPoint(60 + lx, 20 + ly); }
    // Idles 34 ms so the repaint happens, then samples the jack's centre pixel.
    CColor shown(ACable& jack) {
        idle(34);
        return kittest::pixel(screen, jack.getCentreX(), jack.getCentreY());
    }
};

TEST_F(Jacks, FramesAndHighlight) {
    idle(34);
    EXPECT_EQ(shown(*in1), kUnpluggedColour);
    load(600, 10.0f);
    EXPECT_EQ(shown(*in1), kPluggedColour);
    load(600, -2.0f);
    EXPECT_EQ(shown(*in1), kUnpluggedColour);
    load(600, 10.0f);
    style->showConnectedFrame = false;
    in1->repaint();
    // With showConnectedFrame off, a plugged input shows the unplugged frame.
    EXPECT_EQ(shown(*in1), kUnpluggedColour) << "a style without a plugged frame";
    EXPECT_EQ(shown(*outA), kUnpluggedColour) << "outputs always show the first frame";

    // A drag from an output outlines the inputs it may end at.
    press(centre(*outA));
    idle(34);
    // The outline is drawn smoothed: its pixels come close to the outline colour.
    const auto outlined = [this](int px, int py) {
        const CColor c = kittest::pixel(screen, px, py);
        return c.red > 180 && c.green > 150 && c.blue < 60;
    };
    // in1 spans (150..170, 20..40), so x 150 lies on its left edge and y 20 on its top edge.
    EXPECT_TRUE(outlined(150, 30)) << "left edge of input 600";
    EXPECT_TRUE(outlined(160, 20)) << "top edge of input 600";
    EXPECT_FALSE(outlined(20, 70)) << "outputs are not outlined";
    release(centre(*outA));
    idle(34);
    EXPECT_FALSE(outlined(150, 30));
    kittest::writePngOnFailure(screen);
}

TEST_F(Jacks, ModulationFrameFollowsTheAmount) {
    struct Case {
        float connection, amount;
        int frame;
    };
    // Unplugged jacks show frame 31 whatever the amount. When plugged, 0 → 0, 1 → 63 and 0.5 → 31,
    // and 2.0 is held at the last frame, 63.
    for (const Case& c : {Case{-1.0f, 1.0f, 31}, Case{-2.0f, 0.0f, 31}, Case{10.0f, 1.0f, 63},
                          Case{10.0f, 0.0f, 0}, Case{10.0f, 0.5f, 31}, Case{10.0f, 2.0f, 63}}) {
        SCOPED_TRACE(testing::Message() << c.connection << " " << c.amount);
        load(602, c.connection);
        load(kAmountId, c.amount);
        EXPECT_EQ(shown(*mod), modFrame(c.frame));
    }
}

TEST_F(Jacks, ModulationAmountDrag) {
    struct Case {
        long buttons;
        std::vector<int> moves; // vertical pointer moves from the press, in pixels
        std::vector<float> amounts;
    };
    // Moves are measured from the press and not chained: with the left button, 64 px up reaches
    // 1.0, 100 px stays clamped at 1.0, 0 returns to 0.5 and 64 px down gives 0.0. Shift-left and
    // right button move only 0.032 per 64 px.
    const std::vector<Case> cases = {
        {kLButton, {-64, -100, 0, 64}, {1.0f, 1.0f, 0.5f, 0.0f}},
        {kLButton | kShift, {-64}, {0.532f}},
        {kRButton, {64}, {0.468f}},
    };
    load(602, 10.0f);
    for (const Case& c : cases) {
        fake.values[kAmountId] = 0.5f;
        fake.calls.clear();
        press(onMod(5, 6), c.buttons); // outside the inner square of a plugged jack
        EXPECT_EQ(mod->getDragMode(), AModulationInput::DRAG_AMOUNT);
        ASSERT_NE(mod->getPopup(), nullptr);
        // While the drag lasts, the amount popup is the panel's window.
        EXPECT_EQ(panel->getWindow(), mod->getPopup());
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            drag(onMod(5, 6 + c.moves[i]));
            EXPECT_NEAR(fake.values[kAmountId], c.amounts[i], 1e-6) << "move " << c.moves[i];
        }
        release(onMod(5, 6 + c.moves.back()));
        EXPECT_EQ(mod->getPopup(), nullptr);
        EXPECT_EQ(panel->getWindow(), nullptr);
        EXPECT_EQ(mod->getDragMode(), AModulationInput::DRAG_OFF);
        const auto g = gestures();
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(g.front(), (Call{"beginEdit", kAmountId}));
        EXPECT_EQ(g.back(), (Call{"endEdit", kAmountId}));
        // There is one automated write per move, including the clamped -100 move that repeats 1.0.
        EXPECT_TRUE(fake.callsOf("setParameterAutomated").size() == c.moves.size());
    }
}

TEST_F(Jacks, ModulationPressesThatAreCableOperations) {
    struct Case {
        float connection;
        int lx, ly;
        long buttons;
        bool amount;
        bool menu;
    };
    // On a plugged jack, local points 6 and 13 fall inside the inner square and drag cables, while
    // 5 and 14 fall outside and drag the amount. An unplugged jack always drags cables; with shift
    // it opens a menu but still reports DRAG_CONNECTION.
    for (const Case& c :
         {Case{10.0f, 6, 6, kLButton, false, false}, Case{10.0f, 13, 13, kLButton, false, false},
          Case{10.0f, 5, 6, kLButton, true, false}, Case{10.0f, 14, 10, kLButton, true, false},
          Case{-1.0f, 5, 6, kLButton, false, false}, Case{-1.0f, 10, 10, kShift, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.connection << " at " << c.lx << "," << c.ly);
        load(602, c.connection);
        seam.clearRequests();
        seam.dismissMenu();
        press(onMod(c.lx, c.ly), c.buttons);
        EXPECT_EQ(mod->getDragMode(),
                  c.amount ? AModulationInput::DRAG_AMOUNT : AModulationInput::DRAG_CONNECTION);
        EXPECT_EQ(manager->isDragging(), !c.amount && !c.menu);
        EXPECT_EQ(seam.requests().size(), c.menu ? 1u : 0u);
        release(CPoint(90, 45)); // on nothing
        EXPECT_EQ(mod->getDragMode(), AModulationInput::DRAG_OFF);
    }
}

TEST_F(Jacks, ModulationLearnPress) {
    // In learn mode, a press on the plugged jack opens the learn window for the amount parameter
    // and starts learning it. It does no drag, shows no popup and makes no menu request.
    bridge.learning = true;
    load(602, 10.0f);
    fake.calls.clear();
    press(onMod(2, 2));
    release(onMod(2, 2));
    EXPECT_EQ(fake.callsOf("openLearnWindow"), (std::vector<Call>{{"openLearnWindow", kAmountId}}));
    EXPECT_EQ(fake.callsOf("startLearningControl"), (std::vector<Call>{{"startLearningControl", kAmountId}}));
    EXPECT_FALSE(manager->isDragging());
    EXPECT_EQ(mod->getPopup(), nullptr);
    EXPECT_TRUE(seam.requests().empty());
}

TEST_F(Jacks, ModulationPopupSide) {
    // A tree of its own without a host control, so that nothing moves the popup into a view.
    APanel root(&bridge, &gui);
    root.setBounds(0, 0, 1200, 1000);
    load(603, 10.0f);
    struct Case {
        int x, y;
        int popupX, popupY;
    };
    // In this 1200×1000 root, x 501 puts the popup left of the jack while x 500 puts it 20 px to
    // the right. Likewise y 401 puts it above while y 400 puts it 20 px below.
    for (const Case& c : {Case{501, 10, 501 - AControlPopup::kWidth, 30}, Case{500, 10, 520, 30},
                          Case{100, 401, 120, 401 - AControlPopup::kHeight}, Case{100, 400, 120, 420}}) {
        AModulationInput jack(modStyle.get(), &bridge, 603, kAmountId, "Side", ACable::CABLE_TYPE_AUDIO);
        jack.setLocation(c.x, c.y);
        root.addComponent(&jack);
        ASSERT_TRUE(jack.mousePressed(0, 0, kLButton));
        ASSERT_NE(jack.getPopup(), nullptr);
        EXPECT_EQ(jack.getPopup()->getX(), c.popupX);
        EXPECT_EQ(jack.getPopup()->getY(), c.popupY);
        jack.mouseReleased(0, 0);
        // Removed from the root before the stack jack is destroyed at the end of the iteration.
        root.removeComponent(&jack);
    }
}

} // namespace
