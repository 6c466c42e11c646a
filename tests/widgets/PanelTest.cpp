// Panels: the incremental paint (stale children, overlapping siblings, removed children),
// background delegation, re-entry guards, idle, and the routing of presses, drags, moves and keys.

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using kittest::pixel;
using paneltest::BackPanel;
using paneltest::FakeChild;
using paneltest::Log;
using paneltest::settle;

namespace {

class PanelTest : public ::testing::Test {
protected:
    COffscreenContext context{nullptr, 100, 100, kBlackCColor};
    Log log;

    // Runs after every test, so a failing test also has its offscreen picture passed to
    // kittest::writePngOnFailure.
    void TearDown() override { kittest::writePngOnFailure(context); }
    // Starts from an empty dirty rect and returns whatever update reports for a panel placed at
    // (px, py); kEmptyRect back means update reported nothing.
    CRect update(APanel& panel, int px = 0, int py = 0) {
        CRect dirty = kEmptyRect;
        panel.update(&context, px, py, dirty);
        return dirty;
    }
};

// The first update paints the background once and each child once, and settle then clears the
// flags that the full paint left behind. After that, only a repainted child is drawn, and the
// background is not touched.
TEST_F(PanelTest, UpdatePaintsTheStalePanelWholeThenOnlyStaleChildren) {
    BackPanel panel(0, 0, 100, 100);
    FakeChild a("a", 0, 0, 20, 20), b("b", 40, 0, 20, 20), c("c", 0, 40, 20, 20);
    for (FakeChild* child : {&a, &b, &c}) {
        panel.addComponent(child);
    }

    EXPECT_EQ(update(panel), CRect(0, 0, 100, 100)) << "a new panel paints whole";
    EXPECT_EQ(panel.backCalls.size(), 1u);
    EXPECT_EQ(a.paints + b.paints + c.paints, 3);
    settle(panel, context);
    ASSERT_TRUE(panel.isUpToDate());

    // The counters and the foreground log are cleared so the next checks see only what the
    // following update does.
    a.paints = b.paints = c.paints = 0;
    panel.foregroundCalls.clear();
    EXPECT_EQ(update(panel), kEmptyRect) << "an untouched tree paints nothing";
    EXPECT_EQ(a.paints + b.paints + c.paints, 0);
    EXPECT_TRUE(panel.foregroundCalls.empty());

    // b's box is x 40, y 0, 20 x 20, so the dirty rect expected below is its left, top, right and
    // bottom: (40, 0, 60, 20).
    b.repaint();
    EXPECT_FALSE(panel.isUpToDate());
    EXPECT_EQ(update(panel), CRect(40, 0, 60, 20));
    EXPECT_EQ(b.paints, 1);
    EXPECT_EQ(a.paints + c.paints, 0);
    EXPECT_EQ(panel.foregroundCalls, (std::vector<CRect>{CRect(40, 0, 60, 20)}));
    EXPECT_EQ(panel.backCalls.size(), 1u) << "a stale child alone does not repaint the background";
    EXPECT_TRUE(panel.isUpToDate());
}

// Children are painted in list order, so a sibling added after the stale one and meeting its area
// must be drawn again over it. A sibling added before it must not.
TEST_F(PanelTest, LaterSiblingsMeetingARepaintedAreaRepaintWhole) {
    BackPanel panel(0, 0, 100, 100);
    FakeChild below("below", 5, 5, 10, 10, kYellowCColor);
    FakeChild a("a", 0, 0, 20, 20, kRedCColor);
    FakeChild over("over", 10, 10, 20, 20, kGreenCColor);       // overlaps a
    FakeChild touching("touching", 30, 0, 10, 10, kCyanCColor); // shares the repainted area's edge
    FakeChild far("far", 60, 60, 10, 10, kWhiteCColor);
    for (FakeChild* child : {&below, &a, &over, &touching, &far}) {
        panel.addComponent(child);
    }
    settle(panel, context);
    for (FakeChild* child : {&below, &a, &over, &touching, &far}) {
        child->paints = 0;
    }

    a.repaint();
    // The area grows as siblings join. It starts as a's (0, 0, 20, 20), then takes in over's (10,
    // 10, 30, 30) to give (0, 0, 30, 30). touching (30, 0, 40, 10) shares the edge x = 30, which
    // gives (0, 0, 40, 30). far at (60, 60) stays outside.
    EXPECT_EQ(update(panel), CRect(0, 0, 40, 30));
    EXPECT_EQ(below.paints, 0) << "siblings under the stale one stay";
    EXPECT_EQ(a.paints, 1);
    EXPECT_EQ(over.paints, 1);
    EXPECT_EQ(touching.paints, 1) << "touching edges count as overlap";
    EXPECT_EQ(far.paints, 0);
    // Point (15, 15) lies in both a and over, and green wins because over comes later in the list.
    // At (7, 7), a's red covers below's yellow because below is not redrawn.
    EXPECT_EQ(pixel(context, 15, 15), kGreenCColor) << "the sibling above is painted again over a";
    EXPECT_EQ(pixel(context, 7, 7), kRedCColor);
}

// Removing children leaves holes. The panel keeps the union of the removed boxes as pending and
// fills it at the next update with the background and any child inside it.
TEST_F(PanelTest, RemovedChildrensAreasAreRepaintedAtTheNextUpdate) {
    BackPanel panel(0, 0, 100, 100, kBlueCColor);
    FakeChild a("a", 10, 10, 20, 20, kRedCColor);
    FakeChild b("b", 20, 20, 20, 20, kGreenCColor);
    FakeChild c("c", 60, 60, 10, 10, kWhiteCColor);
    for (FakeChild* child : {&a, &b, &c}) {
        panel.addComponent(child);
    }
    settle(panel, context);
    ASSERT_EQ(pixel(context, 12, 12), kRedCColor);
    b.paints = 0;
    panel.backCalls.clear();

    panel.removeComponent(&a);
    panel.removeComponent(&c); // a second removal before the update keeps the first area too
    // a covers (10, 10, 30, 30) and c covers (60, 60, 70, 70), so their union is (10, 10, 70, 70).
    EXPECT_EQ(panel.getPending(), CRect(10, 10, 70, 70));
    EXPECT_FALSE(panel.isUpToDate()) << "the removed children's areas wait for painting";

    // The filled area is not reported through the dirty rect: update still returns kEmptyRect.
    EXPECT_EQ(update(panel), kEmptyRect);
    ASSERT_EQ(panel.backCalls.size(), 1u);
    EXPECT_EQ(panel.backCalls[0].rect, CRect(10, 10, 70, 70));
    // The offset handed to paintBack is the pending area's own top-left corner.
    EXPECT_EQ(panel.backCalls[0].offset, CPoint(10, 10));
    EXPECT_EQ(b.paints, 1) << "a child inside the area is painted again";
    // Where a and c were, the blue background now shows; b at (20, 20, 40, 40) lies inside the
    // area and is drawn again on top.
    EXPECT_EQ(pixel(context, 12, 12), kBlueCColor);
    EXPECT_EQ(pixel(context, 65, 65), kBlueCColor);
    EXPECT_EQ(pixel(context, 25, 25), kGreenCColor);
    EXPECT_EQ(panel.getPending(), kEmptyRect);
    EXPECT_TRUE(panel.isUpToDate());
}

// A child that draws its container's background under itself, as knobs and switches do.
struct SeeThrough : AComponent {
    // Has a 10 x 10 box at (x, y) in its container.
    SeeThrough(int x, int y) { setBounds(x, y, 10, 10); }
    // Asks the container for the background under its own box at the drawing position (px, py),
    // giving its place in the panel as the offset and 128 as the alpha.
    void paint(CDrawContext* context, int px, int py) override {
        static_cast<APanel*>(getContainer())
            ->paintBack(context, CRect(px, py, px + width, py + height), CPoint(x, y), 128);
    }
};

// nested sits at (30, 40) in root, and child sits at (5, 6) in nested. root should log three
// background calls: its own whole area, then nested's box, then child's box.
TEST_F(PanelTest, NestedPanelsAskTheirAncestorsForTheBackground) {
    BackPanel root(0, 0, 100, 100, kBlueCColor);
    APanel nested(nullptr, nullptr);
    nested.setBounds(30, 40, 50, 50);
    SeeThrough child(5, 6);
    root.addComponent(&nested);
    nested.addComponent(&child);

    root.paint(&context, 0, 0);
    ASSERT_EQ(root.backCalls.size(), 3u);
    EXPECT_EQ(root.backCalls[0].rect, CRect(0, 0, 100, 100));
    EXPECT_EQ(root.backCalls[1].rect, CRect(30, 40, 80, 90));
    EXPECT_EQ(root.backCalls[1].offset, CPoint(30, 40));
    // The child's box in root is (30 + 5, 40 + 6) = (35, 46), 10 x 10. nested has no background of
    // its own, so it forwards the request upward after adding its place, and the alpha arrives
    // unchanged.
    EXPECT_EQ(root.backCalls[2].rect, CRect(35, 46, 45, 56));
    EXPECT_EQ(root.backCalls[2].offset, CPoint(35, 46)) << "offset moved by every panel on the way";
    EXPECT_EQ(root.backCalls[2].alpha, 128);
    EXPECT_EQ(pixel(context, 36, 47), kBlueCColor);

    // An area paint hands the area's place in the panel as the offset.
    root.backCalls.clear();
    // An area paint of nested drawn at (30, 40) with the area (40, 50, 60, 70) must still reach
    // root's paintBack.
    nested.paint(&context, 30, 40, CRect(40, 50, 60, 70));
    ASSERT_FALSE(root.backCalls.empty());
    EXPECT_EQ(root.backCalls[0].offset, CPoint(40, 50));

    APanel alone(nullptr, nullptr);
    alone.paintBack(&context, CRect(0, 0, 5, 5), CPoint(), 255); // the root of nothing: no-op
}

// A child whose paint and idle reach back into its own panel.
struct Reentrant : FakeChild {
    using FakeChild::FakeChild;
    // Counts the idle calls that reach this child.
    int idles = 0;
    // Calls update, paint and an area paint of its own panel while that panel is painting it. Only
    // the guard against re-entry keeps this from recursing forever or painting the child again.
    void paint(CDrawContext* context, int px, int py) override {
        FakeChild::paint(context, px, py);
        auto* parent = static_cast<APanel*>(getContainer());
        CRect d = kEmptyRect;
        parent->update(context, 0, 0, d);
        parent->paint(context, 0, 0);
        parent->paint(context, 0, 0, CRect(0, 0, 10, 10));
    }
    // Calls the panel's idle from inside the panel's own idle walk; an idles count of 1 shows the
    // inner call did nothing.
    void idle() override {
        ++idles;
        static_cast<APanel*>(getContainer())->idle();
    }
};

TEST_F(PanelTest, NestedPaintUpdateAndIdleOfTheSamePanelDoNothing) {
    APanel panel(nullptr, nullptr);
    panel.setBounds(0, 0, 100, 100);
    Reentrant child("r", 0, 0, 10, 10);
    panel.addComponent(&child);
    // A panel that is not up to date paints whole, so the child is drawn once and its nested calls
    // are ignored.
    update(panel); // the panel is stale: a full paint
    EXPECT_EQ(child.paints, 1);
    // An area covering the child paints it exactly once more.
    panel.paint(&context, 0, 0, CRect(0, 0, 50, 50));
    EXPECT_EQ(child.paints, 2);
    panel.idle();
    EXPECT_EQ(child.idles, 1);
}

// A child whose idle rebuilds its panel's list.
struct Rebuilder : FakeChild {
    using FakeChild::FakeChild;
    // When set, the next idle adds this component to the panel. The field is then cleared, so only
    // one addition happens.
    AComponent* replacement = nullptr;
    int idles = 0;
    void idle() override {
        ++idles;
        if (replacement) {
            static_cast<APanel*>(getContainer())->addComponent(replacement);
            replacement = nullptr;
        }
    }
};

// b's idle appends added to the list. The walk stops after b, so c is skipped. The next idle
// reaches both c and added, which now sits at the end of the list.
TEST_F(PanelTest, IdleWalkEndsWhenAChildChangesTheList) {
    APanel panel(nullptr, nullptr);
    Rebuilder a("a", 0, 0, 1, 1), b("b", 0, 0, 1, 1), c("c", 0, 0, 1, 1), added("added", 0, 0, 1, 1);
    b.replacement = &added;
    for (Rebuilder* child : {&a, &b, &c}) {
        panel.addComponent(child);
    }
    panel.idle();
    EXPECT_EQ(a.idles, 1);
    EXPECT_EQ(b.idles, 1);
    EXPECT_EQ(c.idles, 0) << "the rest of the walk waits for the next idle";
    panel.idle();
    EXPECT_EQ(c.idles, 1);
    EXPECT_EQ(added.idles, 1);
}

// b was added after a, so it is on top. A press at (30, 30) lies in both children and is offered
// to b first, in b's local coordinates (10, 10). Focus is given before the press itself arrives.
TEST_F(PanelTest, PressesGoTopmostFirstAndTheTakerGetsDragsAndRelease) {
    APanel panel(nullptr, nullptr);
    panel.setBounds(0, 0, 100, 100);
    FakeChild a("a", 0, 0, 50, 50, kRedCColor, &log), b("b", 20, 20, 50, 50, kGreenCColor, &log);
    panel.addComponent(&a);
    panel.addComponent(&b);
    settle(panel, context);

    EXPECT_TRUE(panel.mousePressed(30, 30, kLButton));
    // Drags go to the child that took the press, also in its local coordinates.
    EXPECT_TRUE(panel.mouseDragged(35, 36));
    EXPECT_TRUE(panel.mouseReleased(90, 90)) << "the release goes to the taker wherever it is";
    EXPECT_EQ(log, (Log{"b:gain", "b:press 10,10", "b:drag 15,16", "b:release 70,70"}));
    EXPECT_EQ(panel.getCaptured(), &b) << "still captured after the release";

    log.clear();
    // Once b declines the press, the offer passes down to a. a gains focus before b loses it, and
    // only then does a receive the press.
    b.takePress = false;
    EXPECT_TRUE(panel.mousePressed(30, 30, kLButton));
    EXPECT_EQ(log, (Log{"b:press 10,10", "a:gain", "b:lost", "a:press 30,30"}));
    EXPECT_EQ(panel.getCaptured(), &a);

    log.clear();
    b.takePress = true;
    // With b hidden, only a is asked. a already holds the focus, so no gain is logged.
    b.setVisible(false);
    EXPECT_TRUE(panel.mousePressed(30, 30, kLButton));
    EXPECT_EQ(log, (Log{"a:press 30,30"})) << "an invisible child takes no press";

    log.clear();
    settle(panel, context); // the visibility change asked for a repaint
    ASSERT_TRUE(panel.isUpToDate());
    // The point (90, 10) lies in no visible child. The holder of the focus loses it, capture is
    // cleared, the panel becomes stale and the call returns false. Later drags and releases then
    // have no taker and return false too.
    EXPECT_FALSE(panel.mousePressed(90, 10, kLButton));
    EXPECT_EQ(log, (Log{"a:lost"}));
    EXPECT_EQ(panel.getCaptured(), nullptr);
    EXPECT_FALSE(panel.isUpToDate()) << "a press nobody took repaints the panel";
    EXPECT_FALSE(panel.mouseDragged(1, 1));
    EXPECT_FALSE(panel.mouseReleased(1, 1));
}

// Removing a child that is both captured and hovered clears both pointers, so the release finds no
// taker.
TEST_F(PanelTest, ARemovedOrDestroyedTakerGetsNoMoreEvents) {
    APanel panel(nullptr, nullptr);
    panel.setBounds(0, 0, 100, 100);
    FakeChild a("a", 0, 0, 50, 50, kRedCColor, &log);
    panel.addComponent(&a);
    panel.mousePressed(10, 10, kLButton);
    panel.mouseMoved(10, 10);
    panel.removeComponent(&a);
    EXPECT_EQ(panel.getCaptured(), nullptr);
    EXPECT_EQ(panel.getHovered(), nullptr);
    EXPECT_FALSE(panel.mouseReleased(10, 10));

    {
        // shortLived is destroyed at the end of the block without being removed. The panel must
        // still drop its captured and hovered pointers to it.
        auto shortLived = std::make_unique<FakeChild>("s", 0, 0, 50, 50);
        panel.addComponent(shortLived.get());
        panel.mousePressed(10, 10, kLButton);
        panel.mouseMoved(10, 10);
    }
    EXPECT_EQ(panel.getCaptured(), nullptr);
    EXPECT_EQ(panel.getHovered(), nullptr);
    EXPECT_FALSE(panel.mouseDragged(12, 12));
    // With no child hovered, mouseExited still returns true.
    EXPECT_TRUE(panel.mouseExited());
}

// Moves go to the topmost child first. The child that was hovered hears its exit only after
// another child has taken the move, or after the point leaves every child.
TEST_F(PanelTest, MovesFindTheTopmostTakerAndTheChildLeftBehindHearsItExit) {
    APanel panel(nullptr, nullptr);
    panel.setBounds(0, 0, 100, 100);
    FakeChild a("a", 0, 0, 50, 50, kRedCColor, &log), b("b", 20, 20, 50, 50, kGreenCColor, &log);
    panel.addComponent(&a);
    panel.addComponent(&b);
    b.setVisible(false); // visibility is not tested for moves

    EXPECT_TRUE(panel.mouseMoved(30, 30));
    EXPECT_EQ(panel.getHovered(), &b);
    // A second move over the same child reaches it again and sends no exit.
    EXPECT_TRUE(panel.mouseMoved(31, 30));
    EXPECT_EQ(log, (Log{"b:move 10,10", "b:move 11,10"})) << "no exit while on the same child";

    log.clear();
    b.takeMove = false;
    // b declines, so a takes the move. b's exit comes after a's move, and a becomes the hovered
    // child.
    EXPECT_TRUE(panel.mouseMoved(30, 30));
    EXPECT_EQ(log, (Log{"b:move 10,10", "a:move 30,30", "b:exit"}));
    EXPECT_EQ(panel.getHovered(), &a);

    log.clear();
    // The point (90, 5) lies outside both children, so nobody takes the move and the call returns
    // false.
    EXPECT_FALSE(panel.mouseMoved(90, 5));
    EXPECT_EQ(log, (Log{"a:exit"}));
    EXPECT_EQ(panel.getHovered(), nullptr);

    panel.mouseMoved(5, 5);
    log.clear();
    // Leaving the panel passes the exit to the hovered child and clears the pointer.
    EXPECT_TRUE(panel.mouseExited());
    EXPECT_EQ(log, (Log{"a:exit"}));
    EXPECT_EQ(panel.getHovered(), nullptr);
}

// Unlike presses, keys are offered in the order of the list, not topmost first, and they stop at
// the first child that returns true. When no child takes the key, every child is asked and the
// call returns false.
TEST_F(PanelTest, KeysGoInListOrderUntilOneIsTaken) {
    APanel panel(nullptr, nullptr);
    FakeChild a("a", 0, 0, 1, 1, kRedCColor, &log), b("b", 0, 0, 1, 1, kRedCColor, &log),
        c("c", 0, 0, 1, 1, kRedCColor, &log);
    b.takeKey = true;
    for (FakeChild* child : {&a, &b, &c}) {
        panel.addComponent(child);
    }
    VstKeyCode key{'x', 0, 0};
    EXPECT_TRUE(panel.onKeyDown(key));
    EXPECT_EQ(log, (Log{"a:key", "b:key"}));
    b.takeKey = false;
    log.clear();
    EXPECT_FALSE(panel.onKeyDown(key));
    EXPECT_EQ(log, (Log{"a:key", "b:key", "c:key"}));
}

// The search runs in list order and returns the first child holding the point. It descends into
// panels in their local coordinates and falls back to the panel itself.
TEST_F(PanelTest, ComponentAtSearchesBottomFirstAndDescends) {
    APanel panel(nullptr, nullptr);
    panel.setBounds(0, 0, 100, 100);
    FakeChild a("a", 0, 0, 50, 50);
    APanel nested(nullptr, nullptr);
    nested.setBounds(20, 20, 50, 50);
    FakeChild k("k", 30, 5, 10, 10);
    panel.addComponent(&a);
    panel.addComponent(&nested);
    nested.addComponent(&k);
    EXPECT_EQ(panel.getComponentAt(30, 30), &a) << "the first child in list order holding the point";
    // The point (55, 28) is (35, 8) inside nested, which falls in k's box (30, 5) to (40, 15).
    EXPECT_EQ(panel.getComponentAt(55, 28), &k);
    // The point (60, 60) is (40, 40) inside nested, where no child lies, so nested itself is
    // returned.
    EXPECT_EQ(panel.getComponentAt(60, 60), &nested);
    EXPECT_EQ(panel.getComponentAt(95, 95), &panel);
}

// Records what reaches it through the panel.
struct Listening : FakeChild {
    using FakeChild::FakeChild;
    // Starts at (-1, -1), so an unchanged value shows the call never arrived.
    CPoint position{-1, -1};
    void currentPositionChanged(int wx, int wy) override { position = CPoint(wx, wy); }
};

// Hiding the panel hides each child but keeps the panel's own flag. A window position is handed
// unchanged to each child.
TEST_F(PanelTest, VisibilityAndWindowPositionArePassedToEveryChild) {
    APanel panel(nullptr, nullptr);
    Listening a("a", 0, 0, 1, 1), b("b", 0, 0, 1, 1);
    panel.addComponent(&a);
    panel.addComponent(&b);
    panel.setVisible(false);
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
    EXPECT_TRUE(panel.isVisible()) << "the panel's own flag stays";
    panel.currentPositionChanged(7, 9);
    EXPECT_EQ(a.position, CPoint(7, 9));
    EXPECT_EQ(b.position, CPoint(7, 9));
}

} // namespace
