// The cable view: rebuilds, the 500-cable limit, colour filters, solo and selection, drawing
// checked by pixel, the hit test, change tracking and the depth order.
#include "cables/CableSetView.h"
#include "cables/CableStyle.h"
#include "platform/vstgui/KitTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using kittest::pixel;

namespace {

// Each fixture test owns a CableSetView and a 600 × 400 offscreen image cleared to kBackground,
// draws with the perspective centred at (500, 300) and factor 0.001, and reads single pixels back.
// A rebuild wraps addCable calls in startCableCheck and endCableCheck: a matching cable is
// returned again, and one left unmatched is deleted. Changes reported by hasChanged and
// getChangeRange build up over moves, filter changes and sort swaps until the next draw clears
// them. Idle steps every cable and occasionally reorders them for depth, and the list order is the
// drawing order, back first.
constexpr CColor kBackground{0, 0, 96, 255};
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// Counts disconnect calls so the delete test can tell which cable's input was unplugged.
struct RecordingKey : CableKey {
    int disconnects = 0;
    void disconnect() override { ++disconnects; }
};

class CableViewTest : public ::testing::Test {
protected:
    CableSetView view;
    COffscreenContext context{nullptr, kWidth, kHeight, kBackground};

    // Saves the image for inspection when a test failed.
    void TearDown() override { kittest::writePngOnFailure(context); }

    /// A cable as the connection model makes one: white until its output says otherwise.
    Cable* add(int x1, int y1, int x2, int y2, CableKey* key = nullptr) {
        Cable* cable = view.addCable(x1, y1, x2, y2, key);
        // addCable answers null once the view holds its maximum, so only a real cable gets a
        // flavor.
        if (cable) {
            cable->setFlavor(5);
        }
        return cable;
    }
    // The perspective arguments are those the physics test below finds copied into the view's
    // physics.
    void drawAll() { view.draw(&context, 500, 300, 0.001, CRect(0, 0, kWidth, kHeight)); }
    // Index 0 is drawn first, so later cables lie in front.
    std::vector<Cable*> order() const {
        std::vector<Cable*> cables;
        for (int32_t i = 0; i < view.getCableCount(); ++i) {
            cables.push_back(view.getCable(i));
        }
        return cables;
    }
};

TEST(CableStyleTest, ShadesRunFromDarkGreyToTheColourAndSelectionIsHalfwayToWhite) {
    // Shade 0 is the second argument's grey, (40, 40, 40).
    CableStyle style(5, 40);
    style.setColor(MakeCColor(224, 224, 224));
    EXPECT_EQ(style.getShade(0), MakeCColor(40, 40, 40));
    EXPECT_EQ(style.getShade(255), MakeCColor(224, 224, 224));
    // Halfway from 224 to 255 is 239.5, kept as 239.
    EXPECT_EQ(style.getSelectionColor(), MakeCColor(239, 239, 239));
    // Alpha comes from the second colour; position 0 returns the second colour unchanged.
    EXPECT_EQ(GetGradientCColor(MakeCColor(0, 100, 200, 7), MakeCColor(200, 100, 0, 99), 128),
              MakeCColor(100, 100, 100, 99));
    EXPECT_EQ(GetGradientCColor(kBlackCColor, MakeCColor(255, 192, 160), 0), MakeCColor(255, 192, 160));
}

TEST_F(CableViewTest, RebuildKeepsMatchingCablesInOrderAndDeletesTheRest) {
    RecordingKey a, b, c, d, e;
    Cable* ca = add(10, 10, 200, 10, &a);
    Cable* cb = add(10, 50, 200, 50, &b);
    Cable* cc = add(10, 90, 200, 90, &c);
    Cable* cd = add(10, 130, 200, 130, &d);
    ASSERT_EQ(view.getCableCount(), 4);
    // Outside a rebuild, reversed ends still match: the existing cable comes back with the new key
    // and nothing is added.
    EXPECT_EQ(add(200, 50, 10, 50, &e), cb);
    EXPECT_EQ(cb->getKey(), &e);
    EXPECT_EQ(view.getCableCount(), 4);
    drawAll();
    // Drawing clears the change flag.
    EXPECT_FALSE(view.hasChanged());

    // Selecting cc, which the rebuild will not match, shows that deleting a cable also clears the
    // selection.
    view.setSelectedCable(cc);
    drawAll();
    view.startCableCheck();
    EXPECT_EQ(add(10, 10, 200, 10, &a), ca);
    EXPECT_EQ(add(200, 130, 10, 130, &d), cd);
    view.endCableCheck();
    // Matched cables keep their relative order; cb and cc are deleted.
    EXPECT_EQ(order(), (std::vector<Cable*>{ca, cd}));
    EXPECT_EQ(view.getDisplayFilter()->getSelectedCable(), nullptr);
    EXPECT_TRUE(view.hasChanged());
    CRect range;
    view.getChangeRange(range);
    // A deletion reports the same wide range that a filter change reports.
    EXPECT_EQ(range, CRect(0, 0, 1010, 1360));

    drawAll();
    view.startCableCheck();
    add(10, 10, 200, 10, &a);
    add(10, 130, 200, 130, &d);
    view.endCableCheck();
    EXPECT_FALSE(view.hasChanged()) << "a rebuild that deletes nothing changes nothing";
}

TEST_F(CableViewTest, FullViewAnswersNoneAndStillFindsItsCables) {
    for (int i = 0; i < CableSetView::kMaxCables; ++i) {
        // Each cable gets its own row so that no add matches an earlier one.
        ASSERT_NE(add(0, i, 100, i, nullptr), nullptr) << i;
    }
    // One more is refused with null, and the count stays at the limit.
    EXPECT_EQ(add(0, 1000, 100, 1000, nullptr), nullptr);
    EXPECT_EQ(view.getCableCount(), CableSetView::kMaxCables);
    // Even a full view still matches reversed ends and returns the existing cable.
    EXPECT_EQ(add(100, 7, 0, 7, nullptr), view.getCable(7));
    // Idle and draw over a full view; nothing further is checked.
    view.idle(2000);
    drawAll();
}

TEST_F(CableViewTest, FilterHidesByColourShowsAllOrOnlyTheSelectedCable) {
    Cable* cables[6];
    for (int code = 0; code <= 5; ++code) {
        // Rows 60 pixels apart, one cable per code 0..5.
        cables[code] = add(20, 20 + 60 * code, 410, 20 + 60 * code, nullptr);
        cables[code]->setFlavor(code);
    }
    CableDisplayFilter& filter = *view.getDisplayFilter();
    // Drawing with everything shown first gives every cable a drawn image for the hit test.
    filter.setAll(true);
    drawAll();
    filter.setAll(false);
    struct Case {
        const char* name;
        void (*set)(CableSetView&);
        bool hidden[6];
    };
    // The cases run in order and build on each other's filter state. Code 0 is hidden unless
    // everything is shown or that cable is soloed. Red masks code 1, blue code 4 and white code 5.
    // With solo on and nothing selected, every cable is hidden. With a selection, only the
    // selected cable shows, whatever its code.
    const Case cases[] = {
        {"start", [](CableSetView&) {}, {true, false, false, false, false, false}},
        {"red masked",
         [](CableSetView& v) { v.getDisplayFilter()->maskColor(CableDisplayFilter::CABLE_DISPLAY_RED); },
         {true, true, false, false, false, false}},
        {"blue and white masked too",
         [](CableSetView& v) {
             v.getDisplayFilter()->maskColor(CableDisplayFilter::CABLE_DISPLAY_BLUE |
                                             CableDisplayFilter::CABLE_DISPLAY_WHITE);
         },
         {true, true, false, false, true, true}},
        {"red shown again",
         [](CableSetView& v) { v.getDisplayFilter()->unmaskColor(CableDisplayFilter::CABLE_DISPLAY_RED); },
         {true, false, false, false, true, true}},
        {"show all",
         [](CableSetView& v) { v.getDisplayFilter()->setAll(true); },
         {false, false, false, false, false, false}},
        {"solo without selection",
         [](CableSetView& v) { v.getDisplayFilter()->setSolo(true); },
         {true, true, true, true, true, true}},
        {"solo on the yellow cable",
         [](CableSetView& v) { v.setSelectedCable(v.getCable(2)); },
         {true, true, false, true, true, true}},
        {"solo on the cable of code 0",
         [](CableSetView& v) { v.setSelectedCable(v.getCable(0)); },
         {false, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        // Clears the filter's flag so hasChanged reflects only this case; the first case changes
        // nothing.
        filter.resetChanged();
        c.set(view);
        EXPECT_EQ(view.hasChanged(), &c != &cases[0]) << c.name;
        for (int code = 0; code <= 5; ++code) {
            EXPECT_EQ(filter.isFiltered(cables[code]), c.hidden[code]) << c.name << " code " << code;
            // The middle of each cable: hit only when shown.
            EXPECT_EQ(view.getCableAt(215, 20 + 60 * code), c.hidden[code] ? nullptr : cables[code])
                << c.name << " code " << code;
        }
    }
}

TEST_F(CableViewTest, HiddenCablesAreNotDrawn) {
    Cable* red = add(20, 100, 410, 100, nullptr);
    red->setFlavor(1);
    Cable* plain = add(20, 200, 410, 200, nullptr);
    view.getDisplayFilter()->maskColor(CableDisplayFilter::CABLE_DISPLAY_RED);
    drawAll();
    // The masked red cable leaves its row untouched.
    EXPECT_EQ(pixel(context, 215, 100), kBackground);
    EXPECT_NE(pixel(context, 215, 200), kBackground);
    // The style remembers the nodes it last drew; the red cable, never drawn, still differs from
    // its nodes.
    EXPECT_TRUE(red->getStyle().hasChanged(red->getNodes())) << "never drawn";
    EXPECT_FALSE(plain->getStyle().hasChanged(plain->getNodes()));
}

// A straight cable along row 100: the top line lies on that row, four more layers around it,
// the background a few pixels away.
TEST_F(CableViewTest, DrawnCableShowsItsColourOnTopAndTheBackgroundBeside) {
    struct Case {
        const char* name;
        bool quality;
        bool selected;
    };
    const Case cases[] = {{"shaded top line", true, false},
                          {"plain top line", false, false},
                          {"selected, shaded", true, true},
                          {"selected, plain", false, true}};
    for (const Case& c : cases) {
        // Each case gets its own view and image so selection and quality do not carry over.
        CableSetView v;
        COffscreenContext offscreen(nullptr, kWidth, kHeight, kBackground);
        Cable* cable = v.addCable(20, 100, 410, 100, nullptr);
        cable->setFlavor(1);
        // Quality selects the shaded top line; without it the whole line is drawn at shade 234.
        v.getPhysics().setRenderingQuality(c.quality);
        if (c.selected) {
            v.setSelectedCable(cable);
        }
        v.draw(&offscreen, 500, 300, 0.001, CRect(0, 0, kWidth, kHeight));
        const CableStyle& style = cable->getStyle();
        // The middle of the top line is lit fully when shaded, at shade 234 when plain.
        const CColor top = c.selected ? style.getSelectionColor() : style.getShade(c.quality ? 255 : 234);
        EXPECT_EQ(pixel(offscreen, 215, 100), top) << c.name;
        // Segment 28, from x = 300 to 310: shade int(sin(28 pi / 38) 64 + 192) = 239.
        EXPECT_EQ(pixel(offscreen, 305, 100), c.selected ? top : style.getShade(c.quality ? 239 : 234))
            << c.name;
        // Under the top line, the widest and darkest layer shows at its edge.
        const CColor edge = pixel(offscreen, 215, 98);
        EXPECT_NE(edge, kBackground) << c.name;
        EXPECT_NE(edge, top) << c.name;
        // The drawn layers stay within rows 96 to 104 around the cable's row 100.
        for (int y : {94, 95, 105, 106}) {
            EXPECT_EQ(pixel(offscreen, 215, y), kBackground) << c.name << " row " << y;
        }
        // Eight pixels beyond each jack nothing is drawn.
        EXPECT_EQ(pixel(offscreen, 12, 100), kBackground) << c.name;
        EXPECT_EQ(pixel(offscreen, 418, 100), kBackground) << c.name;
        // Stops at the first failing case and saves its image; the fixture's own context stays
        // blank in this test.
        if (HasFailure()) {
            kittest::writePngOnFailure(offscreen, c.quality ? "-quality" : "-plain");
            break;
        }
    }
}

TEST_F(CableViewTest, HitTestFindsTheCableWithinThreePixelsButNotItsEndSegments) {
    Cable* flat = add(20, 100, 410, 100, nullptr);
    Cable* upright = add(500, 20, 500, 380, nullptr);
    drawAll();
    // flat: points every 10 pixels from x = 20; its first segment (20..30) and last (400..410)
    // run into the jacks and never hit, though the second reaches 4 pixels beyond its start.
    // upright: points about every 9.2 pixels from y = 20, the second segment from y = 29.
    struct Case {
        int x, y;
        Cable* expected;
    };
    // Across a segment, 3 pixels still hit and 4 miss (rows 97 and 103 against 96 and 104). At the
    // ends, 26 hits and 25 misses on the flat cable, and y 25 hits but 24 misses on the upright
    // one.
    const Case cases[] = {
        {215, 100, flat},    {215, 103, flat},    {215, 97, flat},     {215, 104, nullptr},
        {215, 96, nullptr},  {31, 100, flat},     {25, 100, nullptr},  {26, 100, flat},
        {22, 100, nullptr},  {395, 100, flat},    {405, 100, nullptr}, {500, 200, upright},
        {503, 200, upright}, {504, 200, nullptr}, {497, 200, upright}, {496, 200, nullptr},
        {500, 25, upright},  {500, 24, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view.getCableAt(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    // Along a segment the reach extends 4 pixels past an end but not 5; across it, 3 pixels hit
    // and 4 miss. A zero-length segment still counts a point 3 pixels off in both axes.
    EXPECT_TRUE(CableStyle::over(10, 10, 10, 10, 13, 7));
    EXPECT_FALSE(CableStyle::over(10, 10, 10, 10, 14, 10));
    EXPECT_TRUE(CableStyle::over(0, 0, 40, 20, 44, 22));
    EXPECT_FALSE(CableStyle::over(0, 0, 40, 20, 45, 22));
    EXPECT_FALSE(CableStyle::over(0, 0, 40, 20, 20, 14));
    EXPECT_TRUE(CableStyle::over(0, 0, 40, 20, 20, 13));
}

TEST_F(CableViewTest, FrontMostShownCableIsHit) {
    Cable* back = add(20, 100, 410, 100, nullptr);
    Cable* front = add(20, 101, 410, 101, nullptr);
    drawAll();
    // The later-added cable lies in front and wins at a shared point.
    EXPECT_EQ(view.getCableAt(215, 100), front);
    // No draw follows, so the hit test applies the filter at once: with white masked, the front
    // cable is hidden and the red one behind it is hit.
    view.getDisplayFilter()->maskColor(CableDisplayFilter::CABLE_DISPLAY_WHITE);
    front->setFlavor(5);
    back->setFlavor(1);
    EXPECT_EQ(view.getCableAt(215, 100), back);
}

TEST_F(CableViewTest, SelectionMarksOneCableAndDeleteUnplugsItsInput) {
    RecordingKey a, b;
    Cable* ca = add(20, 100, 410, 100, &a);
    Cable* cb = add(20, 200, 410, 200, &b);
    Cable* dragged = add(20, 300, 410, 300, nullptr);
    view.setSelectedCable(ca);
    // Selecting another cable deselects the first.
    view.setSelectedCable(cb);
    EXPECT_FALSE(ca->isSelected());
    EXPECT_TRUE(cb->isSelected());
    view.deleteSelectedCable();
    EXPECT_EQ(a.disconnects, 0);
    EXPECT_EQ(b.disconnects, 1);
    // Deleting only disconnects the input; the cable stays listed until a rebuild drops it.
    EXPECT_EQ(view.getCableCount(), 3) << "the cable goes at the next rebuild";
    // A cable without a key, or no selection at all, makes deletion do nothing.
    view.setSelectedCable(dragged);
    view.deleteSelectedCable();
    view.setSelectedCable(nullptr);
    view.deleteSelectedCable();
    EXPECT_EQ(a.disconnects + b.disconnects, 1);
    EXPECT_FALSE(dragged->isSelected());
}

TEST_F(CableViewTest, MovingCablesReportTheAreasTheyWereAndAreDrawnInAsChange) {
    Cable* left = add(20, 100, 200, 100, nullptr);
    Cable* right = add(300, 50, 500, 80, nullptr);
    view.draw(&context, 500, 300, 0.001, CRect(0, 0, kWidth, kHeight));
    EXPECT_FALSE(view.hasChanged());
    CRect range;
    view.getChangeRange(range);
    EXPECT_EQ(range, kEmptyRect);

    left->setEndPos(220, 120);
    EXPECT_TRUE(view.hasChanged());
    view.getChangeRange(range);
    // The range keeps the drawn area and adds where the cable lies now, about 5 pixels around its
    // points.
    EXPECT_EQ(range, CRect(15, 95, 226, 126)) << "(15, 95, 206, 106) drawn in, and where it lies now";

    right->move(0, 4); // (295, 45, 506, 86) drawn in, down to 88 now
    view.getChangeRange(range);
    // A second move widens the same range until the next draw.
    EXPECT_EQ(range, CRect(15, 45, 506, 126));

    view.draw(&context, 500, 300, 0.001, CRect(0, 0, kWidth, kHeight));
    EXPECT_FALSE(view.hasChanged());
    // Any filter change reports the wide range.
    view.getDisplayFilter()->setSolo(false);
    view.getChangeRange(range);
    EXPECT_EQ(range, CRect(0, 0, 1010, 1360));

    // A hidden cable is not drawn where it moves to: only the area it was drawn in counts.
    view.getDisplayFilter()->maskColor(CableDisplayFilter::CABLE_DISPLAY_WHITE);
    // Clears the flag set by the mask so only the move is counted.
    view.getDisplayFilter()->resetChanged();
    left->setEndPos(200, 100);
    view.getChangeRange(range);
    EXPECT_EQ(range, CRect(15, 95, 226, 126));
}

TEST_F(CableViewTest, NewCableIsDrawnByTheFirstDrawingWhateverItsRectangle) {
    add(100, 100, 490, 100, nullptr);
    // The update rectangle misses the cable, yet a new cable is drawn anyway.
    view.draw(&context, 500, 300, 0.001, CRect(200, 90, 220, 110));
    EXPECT_NE(pixel(context, 295, 100), kBackground);
    add(100, 200, 490, 200, nullptr);
    // The same holds for a cable added after the first drawing.
    view.draw(&context, 500, 300, 0.001, CRect(0, 300, 10, 310));
    EXPECT_NE(pixel(context, 295, 200), kBackground) << "a new cable shows at once";
}

TEST_F(CableViewTest, IdleStepsEveryCableAndSortsEvery500Ms) {
    Cable* a = add(100, 100, 490, 100, nullptr);
    Cable* b = add(100, 200, 490, 200, nullptr);
    view.idle(2000);
    EXPECT_EQ(a->getLastIdle(), 2000);
    EXPECT_EQ(b->getLastIdle(), 2000);
    // The first idle ran enough steps for the middle to sag.
    EXPECT_GT(a->getNode(20).y, 110.0);
    // 2^32 + 5000 ms reaches each cable as the 32-bit 5000.
    view.idle((int64_t{1} << 32) + 5000);
    EXPECT_EQ(a->getLastIdle(), 5000);
}

// A crosses B near A's middle and B's end, so A stands in front and is drawn after B; once A's
// end is dragged short, no compared pair of segments meets and the longer B comes to the front.
TEST_F(CableViewTest, DepthOrderFollowsTheCrossingsAfterMoves) {
    Cable* a = add(100, 300, 490, 300, nullptr);
    Cable* b = add(300, 280, 300, 670, nullptr);
    drawAll();
    // a's segment 16 and b's segment 0 meet with a in front; swapping the arguments flips the
    // sign, and segments that do not meet compare as 0.
    EXPECT_EQ(Cable::compareNodePair(*a, *b, 16, 0), 1);
    EXPECT_EQ(Cable::compareNodePair(*b, *a, 0, 16), -1);
    EXPECT_EQ(Cable::compareNodePair(*a, *b, 0, 0), 0);
    EXPECT_TRUE(a->isInFrontOf(*b));
    EXPECT_FALSE(b->isInFrontOf(*a));

    // The first sort step needs more than 500 ms since time 0.
    view.idle(500);
    EXPECT_EQ(order(), (std::vector<Cable*>{a, b})) << "no sort step before 500 ms have passed";
    view.idle(501);
    EXPECT_EQ(order(), (std::vector<Cable*>{b, a}));
    // Only 399 ms since the last sort step, so none runs.
    view.idle(900);
    EXPECT_EQ(order(), (std::vector<Cable*>{b, a}));

    a->setEndPos(310, 300);
    drawAll();
    EXPECT_FALSE(a->isInFrontOf(*b));
    EXPECT_TRUE(b->isInFrontOf(*a));
    // sortStep can also be called directly, without the timer.
    view.sortStep();
    EXPECT_EQ(order(), (std::vector<Cable*>{a, b}));
    // A step that finds the order right leaves it alone.
    view.sortStep();
    EXPECT_EQ(order(), (std::vector<Cable*>{a, b}));
}

// Two cables that trade places in the depth order are drawn the other way round where they cross:
// neither moved, yet both must be drawn again.
TEST_F(CableViewTest, CablesTheSortReordersCountAsChanged) {
    Cable* a = add(100, 300, 490, 300, nullptr);
    Cable* b = add(300, 280, 300, 670, nullptr);
    drawAll();
    // The drawn ranges of both cables before they swap.
    const CRect areas = CRect(a->getRange()).unite(b->getRange());
    view.sortStep();
    ASSERT_EQ(order(), (std::vector<Cable*>{b, a}));
    EXPECT_TRUE(view.hasChanged());
    CRect range;
    view.getChangeRange(range);
    EXPECT_EQ(range, areas);
    drawAll();
    EXPECT_FALSE(view.hasChanged());
    view.sortStep();
    EXPECT_FALSE(view.hasChanged()) << "a step that swaps nothing changes nothing";
}

TEST_F(CableViewTest, ViewSettingsReachThePhysics) {
    Physics& physics = view.getPhysics();
    // The tension is the physics' spring strength.
    view.setCableTension(25.0);
    EXPECT_EQ(physics.springStrength, 25.0);
    EXPECT_EQ(view.getCableTension(), 25.0);
    view.setFingerPosition(12.5, 40.0);
    EXPECT_EQ(physics.fingerX, 12.5);
    EXPECT_EQ(physics.fingerY, 40.0);
    view.setFingerActive(false);
    EXPECT_FALSE(physics.fingerActive);
    // Perspective stays off until the first draw passes its centre and factor to the physics.
    EXPECT_EQ(physics.pers, 0.0);
    drawAll();
    EXPECT_EQ(physics.pers, 0.001);
    EXPECT_EQ(physics.persX, 500.0);
    EXPECT_EQ(physics.persY, 300.0);
}

TEST_F(CableViewTest, CablesOfCorruptPhysicsAreDrawnStraight) {
    // A tiny node mass makes the chains blow up, so every cable is laid out straight.
    view.getPhysics().nodeMass = 1e-20;
    Cable* cable = add(100, 100, 490, 139, nullptr);
    // A second cable at the 32-bit extremes shares the spoiled physics.
    add(-2147483647, 2147483647, 2147483647, -2147483647, nullptr);
    view.idle(2000);
    view.moveCables(4, -4);
    view.idle(2010);
    drawAll();
    for (int i = 0; i < Cable::kNodeCount; ++i) {
        // The drawn points of the first cable lie on its straight layout, (100 + 10 i, 100 + i).
        EXPECT_EQ(cable->getStyle().getPoint(i), CPoint(100 + 10 * i, 100 + i)) << i;
    }
    // Point 20 of that layout, (300, 120), shows on screen.
    EXPECT_NE(pixel(context, 300, 120), kBackground);
}

} // namespace
