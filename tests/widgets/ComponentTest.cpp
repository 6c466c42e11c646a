// Components and containers: bounds, flags, the incremental paint and the container rules.

#include "platform/vstgui/CDrawContext.h"
#include "widgets/AAssignableComponent.h"
#include "widgets/AContainer.h"

#include <gtest/gtest.h>

namespace {

// A component that fills its rectangle and counts its paints.
struct CountingComponent : AAssignableComponent {
    // Each call to paint bumps this count, so a test can tell whether update repainted or skipped
    // the component.
    int paints = 0;
    explicit CountingComponent(int x = 0, int y = 0, int w = 10, int h = 10) { setBounds(x, y, w, h); }
    void paint(CDrawContext* context, int px, int py) override {
        ++paints;
        context->setFillColor(kRedCColor);
        // The fill follows the origin passed in, not the bounds' own x and y, so the painted area
        // moves wherever update is asked to draw.
        context->drawRect(CRect(px, py, px + width, py + height), kDrawFilled);
    }
};

// The smallest concrete container that is also a component, as panels are.
struct Panel : AComponent, AContainer {
    void paint(CDrawContext*, int, int) override {}
    // Marks the child for repainting, which is why a child added to a Panel stops being up to
    // date.
    void repaintComponent(AComponent* child) override { child->repaint(); }
};

class ComponentTest : public ::testing::Test {
protected:
    // A 64 x 64 offscreen bitmap on black serves as the draw target for every update.
    COffscreenContext context{nullptr, 64, 64, kBlackCColor};
};

TEST_F(ComponentTest, UpdatePaintsOnceThenAnswersTheEmptyRectangle) {
    CountingComponent c(3, 4, 10, 6);
    EXPECT_FALSE(c.isUpToDate());
    CRect dirty;
    // The dirty rectangle comes from the given origin plus the component's size: (20, 30) plus 10
    // x 6 gives (20, 30, 30, 36), and the bounds' (3, 4) plays no part.
    c.update(&context, 20, 30, dirty);
    EXPECT_EQ(c.paints, 1);
    EXPECT_EQ(dirty, CRect(20, 30, 30, 36));
    EXPECT_TRUE(c.isUpToDate());

    // With nothing stale, update does not call paint and clears dirty to the empty rectangle.
    c.update(&context, 20, 30, dirty);
    EXPECT_EQ(c.paints, 1);
    EXPECT_EQ(dirty, kEmptyRect);

    c.repaint();
    c.update(&context, 0, 0, dirty);
    EXPECT_EQ(c.paints, 2);
    EXPECT_EQ(dirty, CRect(0, 0, 10, 6));
}

TEST_F(ComponentTest, UpdateNormalisesANegativeSize) {
    CountingComponent c(0, 0, -4, -3);
    CRect dirty;
    c.update(&context, 10, 10, dirty);
    // Taken as drawn, width -4 and height -3 at (10, 10) would give (10, 10, 6, 7); the expected
    // rectangle has its corners swapped into order: (6, 7, 10, 10).
    EXPECT_EQ(dirty, CRect(6, 7, 10, 10));
}

TEST_F(ComponentTest, EnabledAndVisibleAskForRepaintOnlyWhenTheyChange) {
    CountingComponent c;
    // Starting up to date is what lets a flag change show up as a repaint request.
    c.setUpToDate(true);
    c.setEnabled(true);
    c.setVisible(true);
    EXPECT_TRUE(c.isUpToDate()) << "same values: nothing to repaint";
    c.setEnabled(false);
    EXPECT_FALSE(c.isUpToDate());
    EXPECT_FALSE(c.isEnabled());
    c.setUpToDate(true);
    c.setVisible(false);
    EXPECT_FALSE(c.isUpToDate());
    EXPECT_FALSE(c.isVisible());
}

TEST_F(ComponentTest, ContainsTakesLeftAndTopEdgesButNotRightAndBottom) {
    CountingComponent c(10, 20, 5, 4);
    EXPECT_TRUE(c.contains(10, 20));
    EXPECT_TRUE(c.contains(14, 23));
    // The hit test is half-open: x covers 10 to 14 and y covers 20 to 23.
    EXPECT_FALSE(c.contains(15, 20));
    EXPECT_FALSE(c.contains(10, 24));
    EXPECT_FALSE(c.contains(9, 21));
}

TEST_F(ComponentTest, FreshComponentDefaultsAndEventsNotTaken) {
    CountingComponent c(100, 200);
    EXPECT_EQ(c.getComponentType(), AComponent::kPlainComponent);
    EXPECT_EQ(c.getContainer(), nullptr);
    EXPECT_TRUE(c.isEnabled());
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(c.hasFocus());
    EXPECT_FALSE(c.isAssignable());
    // Even though the bounds start at (100, 200), the absolute position reads 0 when no container
    // holds the component.
    EXPECT_EQ(c.getAbsolutePosX(false), 0) << "outside any container";
    EXPECT_EQ(c.getAbsolutePosY(true), 0);
    EXPECT_EQ(c.getFrame(), nullptr);
    // A plain component answers a hit test with itself.
    EXPECT_EQ(c.getComponentAt(1, 1), &c);
    VstKeyCode key{'a', 0, 0};
    EXPECT_FALSE(c.mousePressed(1, 1, kLButton));
    EXPECT_FALSE(c.mouseDragged(1, 1));
    EXPECT_FALSE(c.mouseReleased(1, 1));
    EXPECT_FALSE(c.mouseMoved(1, 1));
    EXPECT_FALSE(c.mouseExited());
    EXPECT_FALSE(c.onWheel(1, 1, 1.0f));
    EXPECT_FALSE(c.onKeyDown(key));
    EXPECT_FALSE(c.onKeyUp(key));
    c.focusGained();
    EXPECT_TRUE(c.hasFocus());
    c.focusLost();
    EXPECT_FALSE(c.hasFocus());
}

TEST_F(ComponentTest, AbsolutePositionAddsTheContainersPositions) {
    Panel outer;
    outer.setBounds(0, 0, 500, 500);
    Panel inner;
    inner.setBounds(30, 40, 100, 100);
    CountingComponent c(5, 6);
    outer.addComponent(&inner);
    inner.addComponent(&c);
    // The child's x of 5 plus the inner panel's 30 plus the outer panel's 0 gives 35; likewise 6 +
    // 40 + 0 gives 46.
    EXPECT_EQ(c.getAbsolutePosX(false), 35);
    EXPECT_EQ(c.getAbsolutePosY(false), 46);
    inner.removeComponent(&c);
    outer.removeComponent(&inner);
}

TEST_F(ComponentTest, ContainerAddsAndRemovesWithoutOwning) {
    Panel panel;
    CountingComponent a, b;
    a.setUpToDate(true);
    panel.addComponent(&a);
    EXPECT_EQ(a.getContainer(), &panel);
    EXPECT_FALSE(a.isUpToDate()) << "an added child paints";
    EXPECT_TRUE(panel.isChanged());
    // Clearing the changed flag here means only the removal below can set it again.
    panel.setChanged(false);

    panel.addComponent(&b);
    // Adding does not check for duplicates, so the list now holds a twice.
    panel.addComponent(&a); // twice in the list
    panel.removeComponent(&a);
    EXPECT_EQ(panel.getComponents(), (std::vector<AComponent*>{&b})) << "every occurrence goes";
    EXPECT_EQ(a.getContainer(), nullptr);
    EXPECT_TRUE(panel.isChanged());
    EXPECT_TRUE(panel.containsComponent(&b));
    EXPECT_FALSE(panel.containsComponent(&a));
    panel.removeComponent(&b);
}

TEST_F(ComponentTest, DestroyingEitherSideLeavesNoDanglingLink) {
    CountingComponent survivor;
    {
        Panel panel;
        panel.addComponent(&survivor);
        {
            CountingComponent shortLived;
            // When shortLived is destroyed at the end of this scope, it drops out of the panel's
            // list, as the check below shows.
            panel.addComponent(&shortLived);
        }
        EXPECT_EQ(panel.getComponents(), (std::vector<AComponent*>{&survivor}));
    }
    // Destroying the panel clears the child's container link, so the child no longer reports a
    // container.
    EXPECT_EQ(survivor.getContainer(), nullptr) << "the child outlives its container";
    EXPECT_EQ(survivor.getAbsolutePosX(false), 0);
}

} // namespace
