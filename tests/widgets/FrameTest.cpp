// The widget host control: scroll limits on every path, the wheel, drag-scroll and auto-scroll,
// hover through idle, drawing through the offscreen bitmap at the scroll offset, option menus
// over the tree, and the coordinates the tree sees.

#include "PanelTestSupport.h"
#include "widgets/AFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using kittest::pixel;
using paneltest::BackPanel;
using paneltest::FakeChild;
using paneltest::Log;

namespace {

// A 200 x 100 kit frame; the host control fills it below a 20-pixel strip: (0, 20, 200, 100),
// 80 pixels of a 200 x 300 content panel. The highest scroll offset is 300 - 80 = 220.
class FrameTest : public kittest::FrameFixture {
protected:
    AFrame* host =
        new AFrame(CRect(0, 20, 200, 100), &listener, 0, nullptr, CPoint(0, 0), frame, nullptr, nullptr);
    BackPanel* root = new BackPanel(0, 0, 200, 300, kBlueCColor);
    Log log;

    void SetUp() override {
        host->setContentPanel(root);
        frame->addView(host);
    }
    void TearDown() override {
        // Children made by a test go before the tree does.
        for (AComponent* child : std::vector<AComponent*>(root->getComponents())) {
            root->removeComponent(child);
        }
        FrameFixture::TearDown();
    }
    void press(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        frame->onMouseDown(p, buttons);
    }
    void drag(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        frame->onMouseMoved(p, buttons);
    }
    void release(CCoord x, CCoord y) {
        CPoint p(x, y);
        frame->onMouseUp(p, kLButton);
    }
    void scrollTo(int offset) {
        host->enableScroll(true);
        host->setScrollOffset(offset);
        ASSERT_EQ(host->getScrollOffset(), offset);
    }
};

TEST_F(FrameTest, ScrollOffsetStaysBetweenZeroAndTheContentLessTheVisibleHeight) {
    const struct {
        int value, expected;
    } cases[] = {{-5, 0},    {0, 0},       {100, 100},   {220, 220},
                 {221, 220}, {10000, 220}, {INT_MIN, 0}, {INT_MAX, 220}};
    for (const auto& c : cases) {
        host->setScrollOffset(c.value);
        EXPECT_EQ(host->getScrollOffset(), c.expected) << c.value;
    }

    // The view size (the whole window) is not the visible height: the limit stays 220.
    host->enableScroll(true);
    EXPECT_TRUE(host->setSize(200, 500));
    host->setScrollOffset(250);
    EXPECT_EQ(host->getScrollOffset(), 220);

    // A taller control lowers the limit, and the offset follows it.
    host->setHeight(150);
    EXPECT_EQ(host->getScrollOffset(), 150);
    host->setHeight(400);
    EXPECT_EQ(host->getScrollOffset(), 0) << "a view taller than the content does not scroll";
}

TEST_F(FrameTest, WheelScrollsThirtyPixelsAStepWithinTheLimits) {
    scrollTo(100);
    const struct {
        float distance;
        int expected;
    } steps[] = {{-1.0f, 130}, {1.0f, 100}, {0.5f, 85}, {-0.04f, 86}, {-100.0f, 220},
                 {100.0f, 0},  {1e30f, 0},  {NAN, 0},   {-2.0f, 60}};
    for (const auto& s : steps) {
        EXPECT_TRUE(host->onWheel(nullptr, CPoint(), s.distance));
        EXPECT_EQ(host->getScrollOffset(), s.expected) << s.distance;
    }
    EXPECT_TRUE(frame->onWheel(CPoint(50, 50), -1.0f, 0)) << "the kit's wheel reaches the control";
    EXPECT_EQ(host->getScrollOffset(), 90);

    host->enableScroll(false);
    EXPECT_TRUE(host->onWheel(nullptr, CPoint(), -1.0f)) << "taken, but no scrolling";
    EXPECT_EQ(host->getScrollOffset(), 90);
}

TEST_F(FrameTest, ADragNoWidgetTakesScrollsByThePointersTravel) {
    scrollTo(100);
    FakeChild refuser("refuser", 0, 100, 200, 100, kRedCColor, &log); // under the press, takes nothing
    refuser.takePress = false;
    root->addComponent(&refuser);

    press(50, 60, kLButton | kDoubleClick);
    drag(50, 40);
    EXPECT_EQ(host->getScrollOffset(), 120);
    drag(50, 90);
    EXPECT_EQ(host->getScrollOffset(), 70);
    drag(50, 80, kLButton | kShift);
    EXPECT_EQ(host->getScrollOffset(), 70) << "other buttons than the press's: no drag";
    release(50, 80);
    EXPECT_FALSE(host->isMouseDown());
    EXPECT_EQ(log, (Log{"refuser:gain", "refuser:press 50,40", "refuser:lost"}));

    scrollTo(100);
    press(50, 60, kMButton);
    drag(50, 40, kMButton);
    EXPECT_EQ(host->getScrollOffset(), 100) << "the middle button does not drag";
    release(50, 40);
}

TEST_F(FrameTest, ADragThatAWidgetTookNeverScrolls) {
    scrollTo(100);
    FakeChild taker("taker", 0, 100, 200, 200, kRedCColor, &log);
    taker.takeDrag = false;
    root->addComponent(&taker);

    press(50, 60);
    drag(50, 40);
    drag(50, 10);
    EXPECT_EQ(host->getScrollOffset(), 100);
    release(50, 10);
    // Content point = (x - left, y + scroll - top); the child sees its own coordinates.
    EXPECT_EQ(log, (Log{"taker:gain", "taker:press 50,40", "taker:drag 50,20", "taker:drag 50,-10",
                        "taker:release 50,-10"}));
}

TEST_F(FrameTest, AutoScrollMovesTenPixelsNearTheEdges) {
    scrollTo(100);
    FakeChild taker("taker", 0, 0, 200, 300);
    root->addComponent(&taker);
    root->setAutoScroll(true); // the content panel passes it to its host
    ASSERT_TRUE(host->isAutoScroll());

    press(50, 50);
    const struct {
        CCoord y;
        int expected;
    } moves[] = {{20, 100}, {19, 90}, {5, 80}, {80, 80}, {81, 90}, {99, 100}};
    for (const auto& m : moves) {
        drag(50, m.y);
        EXPECT_EQ(host->getScrollOffset(), m.expected) << m.y;
    }
    host->setAutoScroll(false);
    drag(50, 19);
    EXPECT_EQ(host->getScrollOffset(), 100);
    release(50, 19);
}

TEST_F(FrameTest, HoverReachesTheTreeOnceAtTheNextIdle) {
    scrollTo(100);
    FakeChild child("c", 10, 130, 30, 20, kGreenCColor, &log);
    root->addComponent(&child);

    drag(15, 55, 0);
    drag(16, 55, 0);
    EXPECT_TRUE(log.empty()) << "moves without a button wait for idle";
    const CPoint last = host->getLastMovePoint();
    host->idlevst(static_cast<int>(last.x), static_cast<int>(last.y));
    EXPECT_EQ(log, (Log{"c:move 6,5"}));
    host->idlevst(16, 55);
    EXPECT_EQ(log.size(), 1u) << "the same place again: nothing";

    log.clear();
    press(15, 55);
    host->idle(20, 56);
    release(15, 55);
    host->idle(20, 56);
    EXPECT_EQ(log, (Log{"c:gain", "c:press 5,5", "c:release 5,5"})) << "no hover while a button is down";
    host->idle(21, 56);
    EXPECT_EQ(log.back(), "c:move 11,6");
}

TEST_F(FrameTest, IdleAsksForARedrawOnlyWhenTheTreeIsStale) {
    COffscreenContext screen(nullptr, 200, 100);
    FakeChild child("c", 10, 130, 30, 20);
    root->addComponent(&child);
    frame->draw(&screen);
    frame->draw(&screen); // the children's own flags
    host->setDirty(false);
    host->idle(0, 0);
    EXPECT_FALSE(host->isDirty());

    child.repaint();
    host->idle(0, 0);
    EXPECT_TRUE(host->isDirty());
    frame->draw(&screen);
    EXPECT_EQ(frame->getInvalidRect(), kEmptyRect);

    // idlevst draws the tree at once and invalidates only what it changed on the screen.
    child.repaint();
    host->idlevst(0, 0);
    EXPECT_EQ(frame->getInvalidRect(), kEmptyRect) << "the child lies below the visible part";
    scrollTo(100);
    frame->draw(&screen);
    child.repaint();
    host->idlevst(0, 0);
    EXPECT_EQ(frame->getInvalidRect(), CRect(10, 50, 40, 70)) << "content (10, 130) shows at (10, 50)";
    const int paints = child.paints;
    frame->draw(&screen);
    EXPECT_EQ(child.paints, paints) << "the redraw only copies";
    EXPECT_EQ(pixel(screen, 15, 55), child.colour);
}

// The kit may redraw a part of the window before all that the tree owes the screen is drawn: a
// value that reaches a widget after the idle drew the tree, a scroll whose whole redraw is still
// due. What that redraw paints into the bitmap, or leaves undrawn, must still reach the screen.
TEST_F(FrameTest, WhatAPartialRedrawLeavesOwedStillReachesTheScreen) {
    COffscreenContext screen(nullptr, 200, 100);
    FakeChild first("a", 10, 130, 30, 20, kGreenCColor);
    FakeChild second("b", 100, 130, 30, 20, kGreenCColor);
    root->addComponent(&first);
    root->addComponent(&second);
    scrollTo(100);
    frame->draw(&screen);
    frame->draw(&screen);
    // The kit at its idles: what is dirty is invalidated, what is invalid is redrawn, as a window
    // system does, until nothing is.
    const auto kitRedraws = [&] {
        for (int i = 0; i < 3; ++i) {
            frame->idle(false);
            if (frame->getInvalidRect().isEmpty()) {
                break;
            }
            frame->drawRect(&screen, frame->getInvalidRect());
        }
    };

    first.colour = kYellowCColor;
    first.repaint();
    host->idlevst(0, 0);
    ASSERT_EQ(frame->getInvalidRect(), CRect(10, 50, 40, 70));
    second.colour = kYellowCColor;
    second.repaint();
    kitRedraws();
    EXPECT_EQ(pixel(screen, 15, 55), kYellowCColor);
    EXPECT_EQ(pixel(screen, 105, 55), kYellowCColor) << "the second change stayed in the bitmap";

    host->setScrollOffset(120);
    frame->drawRect(&screen, CRect(150, 80, 160, 90)); // an expose of a small part first
    kitRedraws();
    EXPECT_EQ(pixel(screen, 15, 35), kYellowCColor) << "content (10, 130) shows at (10, 30) now";
    EXPECT_EQ(pixel(screen, 15, 55), kBlueCColor);
    kittest::writePngOnFailure(screen);
}

TEST_F(FrameTest, TheVisiblePartIsCopiedAtTheScrollOffsetAndScrollingRepaintsNothing) {
    COffscreenContext screen(nullptr, 200, 100);
    FakeChild child("c", 10, 130, 30, 20, kGreenCColor);
    root->addComponent(&child);
    scrollTo(100);
    frame->draw(&screen);
    frame->draw(&screen);
    ASSERT_NE(host->getOffscreen(), nullptr);
    EXPECT_EQ(host->getOffscreen()->getHeight(), 300) << "the bitmap holds the whole content";

    // Content (x, y) shows at (x + left, y - scroll + top) of the kit frame.
    EXPECT_EQ(pixel(screen, 15, 55), kGreenCColor);
    EXPECT_EQ(pixel(screen, 39, 69), kGreenCColor);
    EXPECT_EQ(pixel(screen, 40, 55), kBlueCColor);
    EXPECT_EQ(pixel(screen, 15, 70), kBlueCColor);
    EXPECT_EQ(pixel(screen, 15, 10), kBlackCColor) << "the strip above the control is not drawn";

    const int paints = child.paints;
    host->setScrollOffset(120);
    frame->draw(&screen);
    EXPECT_EQ(pixel(screen, 15, 35), kGreenCColor);
    EXPECT_EQ(pixel(screen, 15, 55), kBlueCColor);
    EXPECT_EQ(child.paints, paints) << "scrolling only moves the copy";
    kittest::writePngOnFailure(screen);
}

TEST_F(FrameTest, AViewTallerThanTheContentReadsOnlyInsideTheBitmap) {
    host->setSize(200, 500);
    host->setHeight(480); // (0, 20, 200, 500): 480 rows for 300 of content
    COffscreenContext screen(nullptr, 200, 500, kRedCColor);
    frame->draw(&screen);
    EXPECT_EQ(host->getScrollOffset(), 0);
    EXPECT_EQ(pixel(screen, 5, 319), kBlueCColor);
    EXPECT_EQ(pixel(screen, 5, 320), kBlackCColor) << "below the content: the bitmap's background";
    EXPECT_EQ(pixel(screen, 199, 499), kBlackCColor);
    kittest::writePngOnFailure(screen);
}

// Hides the menu from its pick, as widgets do.
struct HidingListener : CControlListener {
    AFrame* host = nullptr;
    std::vector<float> values;
    void valueChanged(CControl* control) override {
        values.push_back(control->getValue());
        host->hideMenu(false);
    }
};

TEST_F(FrameTest, MenusAreShownInTheKitFrameAtTheContentPlaceAndReportTheirPick) {
    scrollTo(100);
    HidingListener picks;
    picks.host = host;
    auto* menu = new COptionMenu(CRect(10, 130, 10, 130), &picks, 5);
    menu->addEntry("a");
    menu->addEntry("b");

    seam.pickEntry({1});
    host->showMenu(menu);
    EXPECT_EQ(menu->getViewSize(), CRect(10, 50, 10, 50)) << "content (10, 130) is kit-frame (10, 50)";
    EXPECT_EQ(picks.values, (std::vector<float>{1.0f}));
    EXPECT_EQ(host->getMenu(), nullptr) << "hidden by its listener";
    EXPECT_FALSE(frame->isChild(menu));
    EXPECT_FALSE(host->menuIsShowing());

    // A menu dismissed stays on the frame until the next one or the close takes it off; neither
    // releases it: the menus stay their maker's.
    auto* other = new COptionMenu(CRect(0, 0, 0, 0), &picks, 6);
    other->addEntry("x");
    seam.dismissMenu();
    host->setScrollOffset(0);
    menu->setViewSize(CRect(10, 130, 10, 130)); // widgets place their menu anew at every showing
    host->showMenu(menu);
    EXPECT_EQ(menu->getViewSize(), CRect(10, 150, 10, 150)) << "moved by the control's top at offset 0 too";
    EXPECT_TRUE(frame->isChild(menu));
    seam.dismissMenu();
    host->showMenu(other);
    EXPECT_FALSE(frame->isChild(menu));
    EXPECT_TRUE(frame->isChild(other));
    host->close();
    EXPECT_FALSE(frame->isChild(other));
    EXPECT_EQ(host->getMenu(), nullptr);
    EXPECT_EQ(seam.requests().size(), 3u);
    menu->forget();
    other->forget();
}

// Records the window position it hears.
struct PositionChild : FakeChild {
    using FakeChild::FakeChild;
    CPoint heard{-1, -1};
    void currentPositionChanged(int wx, int wy) override { heard = CPoint(wx, wy); }
};

TEST_F(FrameTest, TheTreeSeesContentAndKitFrameCoordinates) {
    scrollTo(100);
    APanel nested(nullptr, nullptr);
    nested.setBounds(30, 140, 50, 50);
    PositionChild child("c", 10, 10, 5, 5, kRedCColor, &log);
    child.takeKey = true;
    root->addComponent(&nested);
    nested.addComponent(&child);

    EXPECT_EQ(root->getFrame(), host);
    EXPECT_EQ(child.getFrame(), host);
    EXPECT_EQ(child.getAbsolutePosX(false), 40);
    EXPECT_EQ(child.getAbsolutePosY(false), 150);
    EXPECT_EQ(child.getAbsolutePosX(true), 40);
    EXPECT_EQ(child.getAbsolutePosY(true), 150 - 100 + 20);
    CRect view;
    host->getViewRect(view);
    EXPECT_EQ(view, CRect(0, 120, 200, 200));

    host->setCurrentPosition(5, 300);
    EXPECT_EQ(child.heard, CPoint(5, 200));

    VstKeyCode key{'q', 0, 0};
    EXPECT_TRUE(host->keyDown(key));
    EXPECT_FALSE(host->keyUp(key));

    host->close();
    EXPECT_FALSE(child.isVisible()) << "close hides the tree";
    EXPECT_EQ(host->getOffscreen(), nullptr);
    nested.removeComponent(&child);
}

TEST(FrameWithoutContent, AnswersWithoutTouchingATree) {
    AFrame host(CRect(0, 0, 10, 10), nullptr, 0, nullptr, CPoint(), nullptr, nullptr, nullptr);
    COffscreenContext screen(nullptr, 10, 10, kRedCColor);
    host.draw(&screen);
    EXPECT_EQ(pixel(screen, 5, 5), kRedCColor);
    CPoint p(1, 1);
    EXPECT_EQ(host.onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(host.onMouseMoved(p, kLButton), kMouseEventHandled);
    EXPECT_EQ(host.onMouseUp(p, kLButton), kMouseEventHandled);
    EXPECT_FALSE(host.onWheel(nullptr, p, 1.0f));
    VstKeyCode key{'q', 0, 0};
    EXPECT_FALSE(host.keyDown(key));
    host.idle(1, 1);
    host.idlevst(1, 1);
    host.setScrollOffset(50);
    EXPECT_EQ(host.getScrollOffset(), 0);
    host.close();
}

} // namespace
