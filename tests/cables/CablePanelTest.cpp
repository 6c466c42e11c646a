// The cable panel: a press selects the cable under it before any widget sees the press, Delete
// and Backspace unplug the selected cable, window moves swing the cables, the widgets' picture is
// kept in an offscreen and only the cables are redrawn over it while they move, what reaches the
// screen is what a full repaint shows, and slow drawing switches the cables' top line off.
#include "JackTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace jacktest;
using bridgetest::Call;

namespace {

class CablePanel : public JackFixture {
protected:
    /// Connects input 600 to output 10 and lets the cable hang for a second.
    Cable* hangOneCable() {
        load(600, 10.0f);
        idle(600);
        for (int i = 0; i < 30; ++i) {
            idle(34);
        }
        return panel->getCableView()->getCableCount() == 1 ? panel->getCableView()->getCable(0) : nullptr;
    }
    CPoint middleOf(const Cable& cable) const { return cable.getStyle().getPoint(Cable::kNodeCount / 2); }
    /// One update of the panel into the screen, as the host control runs it.
    CRect update() {
        CRect dirty = kEmptyRect;
        panel->update(&screen, 0, 0, dirty);
        return dirty;
    }
};

TEST_F(CablePanel, APressOnACableSelectsItAndNoWidgetSeesIt) {
    Cable* cable = hangOneCable();
    ASSERT_NE(cable, nullptr);
    const CPoint middle = middleOf(*cable);
    paneltest::Log log;
    paneltest::FakeChild knob("knob", int(middle.x) - 10, int(middle.y) - 10, 20, 20, kGreenCColor, &log);
    panel->addComponent(&knob);

    press(middle);
    EXPECT_TRUE(cable->isSelected());
    drag(CPoint(middle.x + 5, middle.y));
    release(CPoint(middle.x + 5, middle.y));
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_FALSE(manager->isDragging());

    // A press beside the cable clears the selection and reaches the widget.
    const CPoint beside(middle.x, middle.y + 8);
    if (cable->mouseOver(beside.x, beside.y)) {
        GTEST_SKIP() << "the cable hangs over the whole knob";
    }
    press(beside);
    release(beside);
    EXPECT_FALSE(cable->isSelected());
    EXPECT_FALSE(log.empty());

    // A press on the jack at the cable's end, beside the cable, reaches the jack: the cable is
    // picked up.
    const CPoint corner(168, 22);
    ASSERT_FALSE(cable->mouseOver(corner.x, corner.y));
    press(corner);
    EXPECT_TRUE(manager->isDragging());
    release(corner);
    panel->removeComponent(&knob);
}

TEST_F(CablePanel, DeleteAndBackspaceUnplugTheSelectedCable) {
    for (unsigned char key : {VKEY_DELETE, VKEY_BACK}) {
        Cable* cable = hangOneCable();
        ASSERT_NE(cable, nullptr);
        press(middleOf(*cable));
        release(middleOf(*cable));
        ASSERT_TRUE(cable->isSelected());
        fake.calls.clear();
        EXPECT_TRUE(pressKey(key));
        EXPECT_EQ(writes(), (std::vector<Write>{{600, -1.0f}}));
        EXPECT_EQ(gestures(), (std::vector<Call>{{"beginEdit", 600}, {"endEdit", 600}}));
        idle(600);
        EXPECT_EQ(panel->getCableView()->getCableCount(), 0);
    }
    // Without a selection the key is taken and nothing happens.
    fake.calls.clear();
    EXPECT_TRUE(pressKey(VKEY_DELETE));
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(CablePanel, WindowMovesSwingTheCables) {
    Cable* cable = hangOneCable();
    ASSERT_NE(cable, nullptr);
    const CableNode& middle = cable->getNode(Cable::kNodeCount / 2);
    struct Move {
        int x, y;
        double dx, dy;
    };
    const Move moves[] = {
        {100, 100, 0, 0},   // the first report only records the position
        {60, 100, 4, 0},    // 40 to the left: 10, limited to 4
        {100, 100, -10, 0}, // 40 to the right: no limit that way
        {100, 100, 0, 0},   // no move
        {100, 90, 0, 2},    // 10 up
        {98, 93, 0, 0},     // a quarter of 2 and -3 truncates to nothing
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.x << "," << m.y);
        const double x = middle.x, y = middle.y;
        host->setCurrentPosition(m.x, m.y);
        EXPECT_DOUBLE_EQ(middle.x - x, m.dx);
        EXPECT_DOUBLE_EQ(middle.y - y, m.dy);
    }
}

TEST_F(CablePanel, MovingCablesAreRedrawnOverThePictureWithoutRepaintingWidgets) {
    paneltest::FakeChild widget("w", 60, 20, 80, 75, kGreenCColor);
    panel->addComponent(&widget);
    Cable* cable = hangOneCable(); // also lets the first paints of the widgets settle
    ASSERT_NE(cable, nullptr);
    const int paints = widget.paints;
    for (int i = 0; i < 5; ++i) {
        panel->currentPositionChanged(100 + 40 * (i % 2), 0); // keeps the cable swinging
        idle(34);
    }
    EXPECT_EQ(widget.paints, paints) << "the widgets stay in the picture while cables move";
    const CPoint over = middleOf(*cable);
    ASSERT_TRUE(CRect(60, 20, 140, 95).pointInside(over)) << "the cable crosses the widget";
    EXPECT_NE(kittest::pixel(screen, int(over.x), int(over.y)), kGreenCColor)
        << "the cable lies over the widget";

    // A swing redraws what the cables covered and the cables, no more.
    panel->currentPositionChanged(60, 0);
    panel->getCableView()->idle(clock.now + 10);
    CRect before;
    panel->getCableView()->getChangeRange(before);
    const CRect dirty = update();
    EXPECT_FALSE(dirty.isEmpty());
    EXPECT_LE(dirty.left, before.left);
    EXPECT_LE(dirty.top, before.top);
    EXPECT_LT(dirty.width() * dirty.height(), 200 * 100) << "not the whole panel";

    // A widget that changes is painted into the picture once, and the cables over it again.
    widget.repaint();
    const CRect childDirty = update();
    EXPECT_EQ(widget.paints, paints + 1);
    EXPECT_TRUE(childDirty.rectOverlap(CRect(60, 20, 140, 95)));
    EXPECT_NE(kittest::pixel(screen, int(over.x), int(over.y)), kGreenCColor) << "cables drawn over it again";

    // Unplugged, the cable leaves the widget as it was.
    load(600, -1.0f);
    idle(600);
    EXPECT_EQ(kittest::pixel(screen, int(over.x), int(over.y)), kGreenCColor);
    kittest::writePngOnFailure(screen);
    panel->removeComponent(&widget);
}

// A host that places its window far to the right of where it first reported it swings the cables
// past the panel's left edge; every pixel they leave there must be given back to the picture, so
// that after they settle the screen is what a full repaint shows.
TEST_F(CablePanel, CablesSwungPastTheLeftEdgeLeaveNothingBehind) {
    Cable* cable = hangOneCable();
    ASSERT_NE(cable, nullptr);
    panel->currentPositionChanged(0, 0);
    panel->currentPositionChanged(400, 0); // a swing of 100 to the left
    bool crossed = false;
    for (int i = 0; i < 120; ++i) {
        idle(10);
        crossed = crossed || cable->getRange().left < 0;
    }
    ASSERT_TRUE(crossed) << "the swing must carry the cable past the edge";
    EXPECT_FALSE(panel->getCableView()->hasChanged()) << "the cable settles and is drawn where it rests";

    COffscreenContext fresh(nullptr, 200, 100);
    const auto copy = [this](COffscreenContext& to) {
        screen.copyFrom(&to, CRect(0, 0, 200, 100), CPoint(0, 0));
    };
    copy(fresh);
    panel->repaint();
    idle(10);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 12; ++x) {
            ASSERT_EQ(kittest::pixel(fresh, x, y), kittest::pixel(screen, x, y)) << x << "," << y;
        }
    }
    kittest::writePngOnFailure(fresh, "-before-repaint");
}

// The widget host draws the tree at each idle and has the kit copy to the screen only what the
// panel reports changed; after every idle the screen must be what a full repaint shows, whatever
// the cables do: fall, swing, follow a drag, appear and go.
TEST_F(CablePanel, AfterEveryIdleTheScreenIsAFullRepaint) {
    const auto idleOnScreen = [this] {
        clock.advance(34);
        host->idlevst(-500, -500);
        const CRect asked = frame->getInvalidRect(); // the window system redraws only that
        if (!asked.isEmpty()) {
            frame->drawRect(&screen, asked);
        }
    };
    COffscreenContext full(nullptr, 200, 100);
    const auto differences = [&] {
        panel->paint(&full, 0, 0);
        int count = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                count += kittest::pixel(screen, x, y) != kittest::pixel(full, x, y);
            }
        }
        return count;
    };
    // Idles until no cable moves any more.
    const auto settle = [&] {
        CableSetView& view = *panel->getCableView();
        const auto drawn = [&] {
            std::vector<CPoint> points;
            for (int32_t i = 0; i < view.getCableCount(); ++i) {
                for (int p = 0; p < Cable::kNodeCount; ++p) {
                    points.push_back(view.getCable(i)->getStyle().getPoint(p));
                }
            }
            return points;
        };
        for (int i = 0, still = 0; i < 1000 && still < 3; ++i) {
            const std::vector<CPoint> before = drawn();
            idleOnScreen();
            still = drawn() == before ? still + 1 : 0;
        }
    };
    paneltest::FakeChild widget("w", 60, 30, 40, 60, kGreenCColor);
    panel->addComponent(&widget);
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a cable is plugged and falls", [&] { load(600, 10.0f); }},
        {"the window moves",
         [&] {
             host->setCurrentPosition(100, 100);
             host->setCurrentPosition(60, 80);
         }},
        {"a widget under the resting cable changes",
         [&] {
             settle();
             widget.repaint(); // only its box is redrawn, and the cable crosses its edges
         }},
        {"a cable is dragged from an output", [&] { press(centre(*outB)); }},
        {"the dragged end moves", [&] { drag(CPoint(90, 85)); }},
        {"it moves on", [&] { drag(CPoint(130, 45)); }},
        {"it is dropped on an input", [&] { release(centre(*in2)); }},
        {"a cable is unplugged", [&] { load(600, -1.0f); }},
    };
    idleOnScreen();
    for (const Step& step : steps) {
        step.act();
        for (int i = 0; i < 20 && !HasFailure(); ++i) { // 680 ms: the cables move and the rebuild runs
            idleOnScreen();
            EXPECT_EQ(differences(), 0) << step.name << ", idle " << i;
        }
    }
    EXPECT_EQ(fake.values[601], 11.0f) << "the drop connected the input";
    kittest::writePngOnFailure(screen);
    kittest::writePngOnFailure(full, "-full");
    panel->removeComponent(&widget);
}

TEST_F(CablePanel, SlowDrawingSwitchesTheTopLineOff) {
    ASSERT_NE(hangOneCable(), nullptr);
    Physics& physics = panel->getCableView()->getPhysics();
    const auto changedUpdates = [&](int count, int64_t step) {
        for (int i = 0; i < count; ++i) {
            clock.advance(step);
            panel->getCableView()->moveCables(0, (i % 2) ? 3 : -3);
            update();
        }
    };
    for (int i = 0; i < 2 && panel->getQualityCounter() != -1; ++i) {
        update(); // nothing moves: the measure stops
    }
    ASSERT_EQ(panel->getQualityCounter(), -1);
    changedUpdates(1, 0); // the measure starts
    changedUpdates(10, 110);
    EXPECT_FALSE(physics.renderingQuality) << "ten changed updates in 1100 ms";
    changedUpdates(1, 0);
    changedUpdates(10, 90);
    EXPECT_TRUE(physics.renderingQuality) << "ten changed updates in 900 ms";

    changedUpdates(1, 0);
    changedUpdates(5, 110);
    update(); // an update without change restarts the count
    EXPECT_EQ(panel->getQualityCounter(), -1);
    changedUpdates(1, 0);
    changedUpdates(9, 110);
    EXPECT_TRUE(physics.renderingQuality) << "only nine counted so far";
    changedUpdates(1, 110);
    EXPECT_FALSE(physics.renderingQuality);
}

TEST_F(CablePanel, ToolbarOptionsReachTheView) {
    Cable* cable = hangOneCable(); // red: colour code 1
    ASSERT_NE(cable, nullptr);
    CableDisplayFilter* filter = panel->getCableView()->getDisplayFilter();
    const auto show = [this](int code, bool on) {
        switch (code) {
        case 1:
            panel->setCableFilterRed(on);
            break;
        case 2:
            panel->setCableFilterYellow(on);
            break;
        case 3:
            panel->setCableFilterGreen(on);
            break;
        case 4:
            panel->setCableFilterBlue(on);
            break;
        default:
            panel->setCableFilterWhite(on);
            break;
        }
    };
    for (int code = 1; code <= 5; ++code) {
        SCOPED_TRACE(code);
        cable->setFlavor(code);
        show(code, false);
        EXPECT_TRUE(filter->isFiltered(cable));
        show(code, true);
        EXPECT_FALSE(filter->isFiltered(cable));
    }
    panel->setCableTension(25.0);
    EXPECT_EQ(panel->getCableTension(), 25.0);
    panel->setFingerActive(false);
    EXPECT_FALSE(panel->getCableView()->getPhysics().fingerActive);
}

} // namespace
