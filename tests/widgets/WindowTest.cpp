// Popup windows over the tree: placement inside the view, the replacement rules, routing into
// the window, hiding and painting; and the small helpers (hover frame, name popup, click zone).

#include "PanelTestSupport.h"
#include "widgets/AFrame.h"
#include "widgets/AHighlightCadre.h"
#include "widgets/AHitZone.h"
#include "widgets/ANamePopup.h"

#include <gtest/gtest.h>

#include <memory>

using kittest::pixel;
using paneltest::FakeChild;
using paneltest::FakeWindow;
using paneltest::Log;

namespace {

// A root panel of 200 x 400 in a host control showing 200 x 100 of it, scrolled down by 50:
// the view rectangle is (0, 74, 200, 174), windows must stay inside (0, 74, 200, 144).
class WindowTest : public ::testing::Test {
protected:
    // The host starts at row 24, so the scroll offset of 50 puts the view's top at row 74 of the
    // root.
    AFrame host{CRect(0, 24, 200, 124), nullptr, 0, nullptr, CPoint(0, 0), nullptr, nullptr, nullptr};
    APanel* root = new APanel(nullptr, nullptr);
    Log log;

    WindowTest() {
        root->setBounds(0, 0, 200, 400);
        host.setContentPanel(root);
        host.enableScroll(true);
        host.setScrollOffset(50);
    }
};

TEST_F(WindowTest, TheRootPlacesWindowsInsideTheViewLessItsBottom30Pixels) {
    APanel* nested = new APanel(nullptr, nullptr);
    // The panel is owned here and taken out of the root before the test ends.
    std::unique_ptr<APanel> ownNested(nested);
    nested->setBounds(100, 80, 50, 50);
    root->addComponent(nested);

    struct Case {
        const char* what;
        bool fromNested;
        int w, h, x, y;
        int expectX, expectY;
    };
    // The bottom limit is 174 - 30 = 144; at the right edge, 200 - 40 = 160; past the bottom, 144
    // - 20 = 124. An oversized window goes to the view's top-left corner.
    const Case cases[] = {
        {"inside", false, 40, 20, 10, 100, 10, 100},
        {"past the right edge", false, 40, 20, 180, 100, 160, 100},
        {"left of the view", false, 40, 20, -5, 100, 0, 100},
        {"above the view", false, 40, 20, 10, 60, 10, 74},
        {"past the reduced bottom", false, 40, 20, 10, 130, 10, 124},
        {"at the reduced bottom", false, 40, 20, 10, 124, 10, 124},
        {"larger than the view", false, 300, 200, 50, 100, 0, 74},
        {"asked by a nested panel", true, 40, 20, 70, 10, 160, 90},
    };
    for (const Case& c : cases) {
        FakeWindow w(c.w, c.h);
        w.setLocation(c.x, c.y);
        EXPECT_TRUE((c.fromNested ? nested : root)->showWindow(&w)) << c.what;
        EXPECT_EQ(w.getX(), c.expectX) << c.what;
        EXPECT_EQ(w.getY(), c.expectY) << c.what;
        EXPECT_EQ(root->getWindow(), &w) << c.what;
        EXPECT_EQ(nested->getWindow(), &w) << c.what << ": every panel finds the root's window";
        EXPECT_EQ(w.getContainer(), root) << c.what;
        EXPECT_EQ(w.shows, 1) << c.what;
        nested->hideWindow(nullptr); // hiding is passed to the root as well
        EXPECT_EQ(root->getWindow(), nullptr) << c.what;
        EXPECT_EQ(w.getContainer(), nullptr) << c.what;
    }
    root->removeComponent(nested);
}

TEST_F(WindowTest, AWindowThatCannotHideItselfGivesWayOnlyToAnotherThatCannot) {
    struct Case {
        bool firstAutoHides, secondAutoHides;
        bool accepted;
    };
    // A window that hides itself gives way to any other; one that cannot gives way only to another
    // that cannot, so the last case keeps the first window.
    const Case cases[] = {
        {true, true, true}, {true, false, true}, {false, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        FakeWindow first(10, 10, c.firstAutoHides), second(10, 10, c.secondAutoHides);
        first.setLocation(0, 80);
        second.setLocation(0, 80);
        ASSERT_TRUE(root->showWindow(&first));
        EXPECT_EQ(root->showWindow(&second), c.accepted) << c.firstAutoHides << c.secondAutoHides;
        EXPECT_EQ(root->getWindow(), c.accepted ? static_cast<AWindow*>(&second) : &first);
        EXPECT_EQ(first.getContainer(), c.accepted ? nullptr : root);
        root->hideWindow(nullptr);
    }

    FakeWindow w(10, 10);
    w.setLocation(0, 80);
    EXPECT_TRUE(root->showWindow(&w));
    // Showing the window that is already shown succeeds without showing it a second time.
    EXPECT_TRUE(root->showWindow(&w)) << "the window shown already";
    EXPECT_EQ(w.shows, 1);
    root->hideWindow(nullptr);
}

// A window whose own handlers log and take nothing.
struct StubbornWindow : AWindow {
    Log* log;
    // A fixed 40 x 20 window; where it appears depends on setLocation.
    explicit StubbornWindow(Log* log) : log(log) { setBounds(0, 0, 40, 20); }
    bool mousePressed(int px, int py, long) override {
        log->push_back(paneltest::at("w:press", px, py));
        return false;
    }
    bool mouseDragged(int px, int py) override {
        log->push_back(paneltest::at("w:drag", px, py));
        return false;
    }
    bool mouseMoved(int, int) override {
        log->push_back("w:move");
        return false;
    }
    void focusGained() override { log->push_back("w:gain"); }
    void focusLost() override { log->push_back("w:lost"); }
    bool onKeyDown(VstKeyCode&) override {
        log->push_back("w:key");
        return true;
    }
};

TEST_F(WindowTest, EventsInsideTheShownWindowGoToItAndAPressIsAlwaysTaken) {
    FakeChild under("under", 0, 0, 200, 400, kRedCColor, &log);
    root->addComponent(&under);
    StubbornWindow w(&log);
    w.setLocation(20, 90);
    ASSERT_TRUE(root->showWindow(&w));
    // Capturing `under` first shows the hand-over in the next log: the window gains focus before
    // `under` loses it.
    root->mousePressed(150, 150, kLButton); // `under` is captured first
    log.clear();

    EXPECT_TRUE(root->mousePressed(25, 95, kLButton)) << "taken although the window answered false";
    // The window gets its own coordinates: (25, 95) less its corner (20, 90) is (5, 5).
    EXPECT_EQ(log, (Log{"w:gain", "under:lost", "w:press 5,5"}));
    EXPECT_EQ(root->getCaptured(), &w);
    log.clear();
    // The window holds the capture, so the drag goes to it: (30, 99) becomes (10, 9).
    root->mouseDragged(30, 99);
    EXPECT_EQ(log, (Log{"w:drag 10,9"}));

    log.clear();
    EXPECT_FALSE(root->mouseMoved(21, 91)) << "a move answers what the window answers";
    EXPECT_EQ(log, (Log{"w:move"}));

    log.clear();
    VstKeyCode key{'k', 0, 0};
    // The key reaches `under` even though `under` logged losing focus.
    root->onKeyDown(key);
    EXPECT_EQ(log, (Log{"under:key"})) << "the window is offered no keys";

    log.clear();
    root->mouseMoved(150, 150);
    // Outside the window, the move reaches the tree in root coordinates.
    EXPECT_EQ(log, (Log{"under:move 150,150"}));
    root->hideWindow(nullptr);
    root->removeComponent(&under);
}

TEST_F(WindowTest, HidingLeavesTheWindowsAreaToRepaintAndForgetsIt) {
    StubbornWindow w(&log);
    w.setLocation(20, 90);
    root->showWindow(&w);
    root->mousePressed(25, 95, kLButton);
    // The host's dirty flag is cleared and the tree settled, so the dirty flags checked later come
    // from the hide alone.
    host.setDirty(false);
    COffscreenContext context(nullptr, 200, 400);
    paneltest::settle(*root, context);

    FakeWindow other(5, 5);
    root->hideWindow(&other);
    EXPECT_EQ(root->getWindow(), &w) << "another window named: nothing hidden";

    root->hideWindow(&w);
    EXPECT_EQ(root->getWindow(), nullptr);
    EXPECT_EQ(root->getCaptured(), nullptr);
    // The pending area is the window's rectangle: (20, 90) with 40 x 20.
    EXPECT_EQ(root->getPending(), CRect(20, 90, 60, 110));
    EXPECT_TRUE(host.isDirty());
    EXPECT_FALSE(root->isUpToDate());
    // The capture is gone and the root has no children, so nothing takes the release.
    EXPECT_FALSE(root->mouseReleased(25, 95));
}

TEST_F(WindowTest, AShownWindowIsPaintedOverTheTreeAndCountsForUpToDate) {
    COffscreenContext context(nullptr, 200, 400);
    FakeChild under("under", 0, 0, 200, 400, kRedCColor);
    root->addComponent(&under);
    auto popup = std::make_unique<ANamePopup>("Cutoff");
    popup->setLocation(30, 100);
    paneltest::settle(*root, context);

    root->showWindow(popup.get());
    EXPECT_FALSE(root->isUpToDate()) << "the window waits for painting";
    CRect dirty = kEmptyRect;
    root->update(&context, 0, 0, dirty);
    root->paintWindow(&context, 0, 0, dirty);
    // The popup for "Cutoff" is 100 x 20 here, and its whole rectangle is added to the dirty area.
    EXPECT_EQ(dirty, CRect(30, 100, 130, 120));
    EXPECT_EQ(pixel(context, 30, 100), kBlackCColor) << "the outline";
    EXPECT_EQ(pixel(context, 129, 119), kBlackCColor);
    EXPECT_EQ(pixel(context, 120, 110), MakeCColor(224, 208, 160));
    EXPECT_EQ(pixel(context, 130, 110), kRedCColor) << "nothing outside the window";
    kittest::writePngOnFailure(context);

    popup.reset(); // its owner deletes it while shown: the root lets it go
    EXPECT_EQ(root->getWindow(), nullptr);
    // The popup's area stays pending, so the tree repaints where the popup was.
    EXPECT_EQ(root->getPending(), CRect(30, 100, 130, 120));
    dirty = kEmptyRect;
    root->paintWindow(&context, 0, 0, dirty);
    // Once the window is gone, paintWindow adds nothing to the dirty area.
    EXPECT_EQ(dirty, kEmptyRect);
    root->removeComponent(&under);
}

TEST(WindowWithoutHost, KeepsItsPositionAndIdlesWithTheRoot) {
    struct IdleWindow : AWindow {
        int idles = 0;
        void idle() override { ++idles; }
    };
    APanel root(nullptr, nullptr);
    IdleWindow w;
    w.setBounds(-50, 900, 10, 10);
    EXPECT_TRUE(root.showWindow(&w));
    // Without a host there is no view rectangle, so even (-50, 900) stays as set.
    EXPECT_EQ(w.getX(), -50) << "no host: no view to place it in";
    EXPECT_EQ(w.getY(), 900);
    root.idle();
    EXPECT_EQ(w.idles, 1);
    // An AWindow that does not override these handlers answers true.
    EXPECT_TRUE(w.mouseMoved(1, 1)) << "a window takes every event";
    EXPECT_TRUE(w.mouseExited());
    EXPECT_TRUE(w.mouseReleased(1, 1));
}

TEST(HoverFrame, LightsOnMoveAndAsksItsPanelToRepaintWhenLeft) {
    COffscreenContext context(nullptr, 40, 40);
    APanel panel(nullptr, nullptr);
    panel.setBounds(0, 0, 40, 40);
    AHighlightCadre cadre;
    cadre.setBounds(5, 5, 10, 8);
    panel.addComponent(&cadre);
    paneltest::settle(panel, context);

    EXPECT_TRUE(panel.mouseMoved(6, 6));
    EXPECT_TRUE(cadre.isHighlighted());
    EXPECT_FALSE(cadre.isUpToDate());
    paneltest::settle(panel, context);
    EXPECT_EQ(pixel(context, 5, 5), kWhiteCColor);
    EXPECT_EQ(pixel(context, 14, 12), kWhiteCColor);
    // The 10 x 8 frame covers (5, 5) to (14, 12), so (8, 8) inside it and (15, 13) outside it keep
    // the context's black.
    EXPECT_EQ(pixel(context, 8, 8), kBlackCColor) << "only the outline";
    EXPECT_EQ(pixel(context, 15, 13), kBlackCColor);

    EXPECT_FALSE(panel.mouseMoved(30, 30));
    EXPECT_FALSE(cadre.isHighlighted());
    // Leaving the frame marks the panel, not only the frame, as needing a paint, so the panel
    // draws over the white outline.
    EXPECT_FALSE(panel.isUpToDate()) << "the panel must draw over the spot";
    kittest::writePngOnFailure(context);
}

TEST(ClickZone, TellsItsListenerTheZoneAndDrawsNothing) {
    struct Listener : AHitZoneListener {
        std::vector<int> zones;
        void ClicInZone(int zoneId) override { zones.push_back(zoneId); }
    } listener;
    AHitZone zone(7, &listener);
    zone.setBounds(0, 0, 10, 10);
    EXPECT_TRUE(zone.mousePressed(1, 1, kLButton));
    EXPECT_EQ(listener.zones, (std::vector<int>{7}));
    AHitZone silent(3, nullptr);
    // With no listener, a press is still taken.
    EXPECT_TRUE(silent.mousePressed(1, 1, kLButton));

    COffscreenContext context(nullptr, 10, 10, kGreenCColor);
    zone.paint(&context, 0, 0);
    // Painting leaves the green fill of the context unchanged.
    EXPECT_EQ(pixel(context, 5, 5), kGreenCColor);
}

} // namespace
