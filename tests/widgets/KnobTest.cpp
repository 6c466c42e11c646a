// Knobs and double knobs driven through the kit frame's mouse calls on the fake instrument: a
// table of drags against the values and edit gestures sent, clicks (double, stepped, learn),
// spring-back and the popups' timing on the stepped clock, the frame drawn for a few values read
// back from the pixels, and the popups' texts.

#include "KnobTestSupport.h"
#include "widgets/AControlPopup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using bridgetest::Call;
using kittest::pixel;
using knobtest::frameColour;
using knobtest::kFrames;
using knobtest::kSize;

namespace {

// This is the expected value wherever a circular press lands straight above the knob's centre.
constexpr float kUp = 0.500304f; // straight above the centre: (pi - start) / (end - start)

class KnobTest : public knobtest::KnobFixture {
protected:
    /// The knob as drawn: the colour at its centre in the kit frame.
    CColor drawnCentre() {
        // Draws the whole kit frame, not just the knob, onto a black context, so only the knob's
        // own bitmap decides the centre pixel.
        COffscreenContext screen(nullptr, 200, 100, kBlackCColor);
        host->draw(&screen);
        const CColor c = pixel(screen, knobtest::kKnobX + kSize / 2, knobtest::kKnobY + kSize / 2);
        kittest::writePngOnFailure(screen);
        return c;
    }
    // The single begin/end pair a whole drag or click must produce. Gestures carry 0 as their
    // value.
    std::vector<Call> edits(int id) const { return {{"beginEdit", id, 0.0f}, {"endEdit", id, 0.0f}}; }
};

TEST_F(KnobTest, DragsSetTheValueByModeStartTravelAndModifierInsideOneEditGesture) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // hostMode and the resulting mode use 2 for linear and 0 for circular. Points are knob-local,
    // with the centre at (20, 20).
    const struct Case {
        const char* name;
        int hostMode, mode;
        bool circularAllowed, allowJump;
        float start;
        int fromX, fromY, toX, toY;
        long buttons;
        float expected; // NaN: the start value is kept
    } cases[] = {
        {"linear up 64", 2, 2, true, false, 0.25f, 20, 20, 20, -44, kLButton, 0.75f},
        {"linear up 64 stops at 1", 2, 2, true, false, 0.9f, 20, 20, 20, -44, kLButton, 1.0f},
        {"linear down 200 stops at 0", 2, 2, true, false, 0.5f, 20, 0, 20, 200, kLButton, 0.0f},
        {"linear ignores sideways travel", 2, 2, true, false, 0.3f, 0, 20, 90, 20, kLButton, nan},
        {"linear fine with shift", 2, 2, true, false, 0.5f, 20, 30, 20, -170, kLButton | kShift, 0.6f},
        {"linear fine with right button", 2, 2, true, false, 0.5f, 20, 30, 20, -170, kRButton, 0.6f},
        {"circular press below the centre", 0, 0, true, false, 0.5f, 20, 35, 20, 36, kLButton, 0.0f},
        {"circular press above the centre", 0, 0, true, false, 0.2f, 20, 5, 20, 4, kLButton, kUp},
        {"circular press on the centre keeps", 0, 0, true, false, 0.3f, 20, 20, 20, 20, kLButton, nan},
        {"circular to the left", 0, 0, true, false, 0.5f, 20, 5, 5, 20, kLButton, 0.200152f},
        {"circular to the right", 0, 0, true, false, 0.5f, 20, 5, 35, 20, kLButton, 0.800456f},
        {"circular guard: no jump from the top end", 0, 0, true, false, 0.5f, 31, 31, 5, 20, kLButton,
         0.950533f},
        {"circular jump allowed", 0, 0, true, true, 0.5f, 31, 31, 5, 20, kLButton, 0.200152f},
        {"alt turns linear hosts circular", 2, 0, true, false, 0.2f, 20, 5, 20, 4, kLButton | kAlt, kUp},
        {"alt turns circular hosts linear", 0, 2, true, false, 0.25f, 20, 30, 20, -34, kLButton | kAlt,
         0.75f},
        {"no circular style stays linear", 0, 2, false, false, 0.25f, 20, 30, 20, -34, kLButton, 0.75f},
        {"no circular style ignores alt", 2, 2, false, false, 0.25f, 20, 30, 20, -34, kLButton | kAlt, 0.75f},
    };
    // Every case resets the host mode, the style flags and the start value, then makes a fresh
    // knob, so no state leaks from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge.knobMode = c.hostMode;
        style->circularAllowed = c.circularAllowed;
        style->allowJump = c.allowJump;
        fake.values[10] = c.start;
        makeKnob(10);
        press(c.fromX, c.fromY, c.buttons);
        EXPECT_EQ(knob->getMode(), c.mode);
        // The drag goes through a midpoint, so each case checks that several moves still make only
        // one gesture.
        drag((c.fromX + c.toX) / 2, (c.fromY + c.toY) / 2);
        drag(c.toX, c.toY);
        release(c.toX, c.toY);
        // A NaN expectation stands for "unchanged", and the start value is checked in its place.
        const float expected = std::isnan(c.expected) ? c.start : c.expected;
        EXPECT_NEAR(fake.values[10], expected, 2e-5);
        EXPECT_EQ(fake.gestures(), edits(10));
        // The frame shown must follow the value that was set. For example, 0.75 with 10 frames is
        // frame 7.
        EXPECT_EQ(knob->getFrame(), AKnob::frameOf(expected, kFrames));
        // Every value the drag sends goes to the primary id 10.
        for (const Call& sent : fake.callsOf("setParameterAutomated")) {
            EXPECT_EQ(sent.id, 10);
        }
    }
}

TEST_F(KnobTest, AShiftDragEditsTheSecondParameterWhileThePictureFollowsTheDraggedValue) {
    fake.values[10] = 0.0f;
    fake.values[11] = 0.25f;
    makeKnob(10, 11);
    EXPECT_EQ(gui.countRegistrations(10), 1);
    EXPECT_EQ(gui.countRegistrations(11), 1);

    // Shift with a second id set switches the drag to id 11. The knob reports 11 as current only
    // until the release.
    press(20, 30, kLButton | kShift);
    drag(20, -34);
    EXPECT_EQ(knob->getCurrentId(), 11);
    release(20, -34);
    EXPECT_FLOAT_EQ(fake.values[11], 0.75f);
    EXPECT_EQ(fake.values[10], 0.0f);
    EXPECT_EQ(fake.gestures(), edits(11));
    // 0.75 is the dragged value of id 11 and gives frame 7, although id 10 itself is still 0.
    EXPECT_EQ(knob->getFrame(), 7) << "the picture shows the dragged value";
    EXPECT_EQ(knob->getCurrentId(), 10);

    gui.setParameter(11, 0.1f);
    EXPECT_EQ(knob->getFrame(), 7) << "values of the second id only refresh the popup";
    gui.setParameter(10, 0.3f);
    // A value of id 10 moves the picture again: 0.3 gives frame 3.
    EXPECT_EQ(knob->getFrame(), 3);

    // With a second parameter, the right button also selects it, and there is no fine mode.
    fake.calls.clear();
    fake.values[11] = 0.1f;
    // The right button now picks id 11 at normal speed: 64 pixels add 0.5, so 0.1 becomes 0.6,
    // where fine mode would have given far less.
    press(20, 30, kRButton);
    drag(20, -34);
    release(20, -34);
    EXPECT_FLOAT_EQ(fake.values[11], 0.6f);
    EXPECT_EQ(fake.gestures(), edits(11));
}

TEST_F(KnobTest, ADoubleClickSetsTheDefaultInsideItsOwnGestureAndThenTheClickGoesOn) {
    style->doubleClickTime = 300;
    style->defaultValue = 0.375f;
    bridge.knobMode = 0; // circular: the second press then jumps to the pointer
    fake.values[10] = 0.9f;
    makeKnob(10);

    // The first click lands on the centre, so its gesture sends no change. The press 299 ms later
    // falls inside the 300 ms window.
    click(20, 20); // on the centre: keeps the value
    clock.advance(299);
    press(20, 20);
    EXPECT_FLOAT_EQ(fake.values[10], 0.375f);
    release(20, 20);
    // There are three pairs: the first click, the default set inside its own gesture, and the
    // second press carrying on as an ordinary press.
    EXPECT_EQ(fake.gestures(), (std::vector<Call>{{"beginEdit", 10, 0},
                                                  {"endEdit", 10, 0},
                                                  {"beginEdit", 10, 0},
                                                  {"endEdit", 10, 0},
                                                  {"beginEdit", 10, 0},
                                                  {"endEdit", 10, 0}}));

    clock.advance(200);
    // This press comes 200 ms after the previous press. The window counts from the last press, so
    // the default is sent again before the jump to the point above the centre.
    press(20, 5); // the third press is again a double click, which then jumps to the pointer
    release(20, 5);
    EXPECT_NEAR(fake.values[10], kUp, 1e-5);
    std::vector<Call> sent = fake.callsOf("setParameterAutomated");
    ASSERT_GE(sent.size(), 2u);
    // The second-to-last value sent is the default; the last is the jump to kUp.
    EXPECT_FLOAT_EQ(sent[sent.size() - 2].value, 0.375f);

    fake.values[10] = 0.9f;
    // The window is strictly shorter than the double-click time. A press on the centre that is not
    // a double click keeps 0.9.
    clock.advance(300); // exactly the double-click time: a single click
    press(20, 20);
    release(20, 20);
    EXPECT_FLOAT_EQ(fake.values[10], 0.9f);
}

TEST_F(KnobTest, AClickWithoutDragStepsOneFrameAndWrapsAtTheTop) {
    style->frames = 4;
    style->steppedClick = true;
    const struct {
        float from, to;
    } cases[] = {{0.75f, 0.0f}, {0.5f, 0.75f}, {0.0f, 0.25f}};
    for (const auto& c : cases) {
        fake.values[10] = c.from;
        makeKnob(10);
        click(20, 20);
        EXPECT_FLOAT_EQ(fake.values[10], c.to) << c.from;
        EXPECT_EQ(fake.gestures(), edits(10)) << "the step lies inside the gesture";
        // calls[0] is beginEdit, so the step is the first thing sent inside the gesture.
        EXPECT_EQ(fake.calls[1], (Call{"setParameterAutomated", 10, c.to}));
    }

    // A click that dragged does not step; nor does any click of a knob with double clicks.
    fake.values[10] = 0.5f;
    makeKnob(10);
    press(20, 20);
    drag(20, 16);
    release(20, 16);
    // The 4-pixel drag makes this no click, and 4 / 128 added to 0.5 gives 0.53125.
    EXPECT_FLOAT_EQ(fake.values[10], 0.53125f);
    // Once double clicks are on, a plain click no longer steps, and the value stays at 0.53125.
    style->doubleClickTime = 250;
    makeKnob(10);
    click(20, 20);
    EXPECT_FLOAT_EQ(fake.values[10], 0.53125f);
}

// After release the value moves toward 0.5 at 0.25 per 100 ms on the stepped clock. From 1.0 it
// reaches 0.5 after two idles.
TEST_F(KnobTest, SpringBackMovesStraightToTheRestValueAfterRelease) {
    style->springBack = true;
    fake.values[10] = 0.5f;
    makeKnob(10);
    press(20, 20);
    drag(20, -44);
    release(20, -44);
    ASSERT_FLOAT_EQ(fake.values[10], 1.0f);

    fake.calls.clear();
    clock.advance(100);
    idleAt(20, 20);
    EXPECT_FLOAT_EQ(fake.values[10], 0.75f);
    clock.advance(100);
    idleAt(20, 20);
    EXPECT_FLOAT_EQ(fake.values[10], 0.5f);
    clock.advance(1);
    idleAt(20, 20);
    EXPECT_FLOAT_EQ(fake.values[10], 0.5f);
    // Three values go out, one per idle: 0.75, 0.5 and 0.5 again at 201 ms. An idle after that
    // sends nothing.
    EXPECT_EQ(fake.callsOf("setParameterAutomated").size(), 3u);
    clock.advance(50);
    idleAt(20, 20);
    EXPECT_EQ(fake.callsOf("setParameterAutomated").size(), 3u) << "the spring has ended";
    // Calls were cleared after the release, so the spring's values are sent with no gesture around
    // them.
    EXPECT_TRUE(fake.gestures().empty());

    // A press stops a running spring.
    press(20, 20);
    drag(20, -44);
    release(20, -44);
    clock.advance(50);
    // The press comes 50 ms into the spring. A later idle must send no spring value while the
    // button is down.
    press(20, 20);
    fake.calls.clear();
    clock.advance(100);
    idleAt(20, 20);
    EXPECT_TRUE(fake.callsOf("setParameterAutomated").empty());
    release(20, 20);
}

TEST_F(KnobTest, ALearnClickOpensTheLearnWindowInsteadOfEditing) {
    bridge.learning = true;
    fake.values[10] = 0.5f;
    makeKnob(10, 11);
    click(20, 5);
    // With the bridge learning, a click opens the learn window for the primary id and starts
    // learning that control.
    EXPECT_EQ(fake.calls, (std::vector<Call>{{"openLearnWindow", 10, 0}, {"startLearningControl", 10, 0}}))
        << "no gesture begins or ends, and no value moves";

    fake.calls.clear();
    click(20, 5, kLButton | kShift);
    EXPECT_EQ(fake.calls, (std::vector<Call>{{"openLearnWindow", 11, 0}, {"startLearningControl", 11, 0}}));

    // The second id is learnt only when the primary one may be driven by MIDI.
    fake.midiLimit = 5;
    // With the MIDI limit lowered, the same shift click learns id 10 instead of 11.
    makeKnob(10, 11);
    click(20, 5, kLButton | kShift);
    EXPECT_EQ(fake.calls.front(), (Call{"openLearnWindow", 10, 0}));

    // A knob that cannot be assigned edits as usual.
    makeKnob(10, -1, false);
    click(20, 20);
    EXPECT_EQ(fake.gestures(), edits(10));
}

TEST_F(KnobTest, ADisabledKnobTakesNoPress) {
    fake.values[10] = 0.25f;
    makeKnob(10);
    knob->setEnabled(false);
    press(20, 20);
    drag(20, -40);
    release(20, -40);
    // Not even a gesture reaches the instrument.
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_FLOAT_EQ(fake.values[10], 0.25f);
}

TEST_F(KnobTest, TheDrawnFrameFollowsTheValueAndStaysInsideTheFilmstrip) {
    makeKnob(10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value;
        int frame;
    } cases[] = {{0.0f, 0}, {0.55f, 5}, {0.999f, 9}, {1.0f, 9}, {-0.3f, 0}, {7.0f, 9}, {nan, 0}, {1e30f, 9}};
    for (const auto& c : cases) {
        gui.setParameter(10, c.value);
        EXPECT_EQ(knob->getFrame(), c.frame) << c.value;
        EXPECT_EQ(drawnCentre(), frameColour(c.frame)) << c.value;
    }
    // 0.999 × 100 = 99.9, which floors to frame 99.
    EXPECT_EQ(AKnob::frameOf(0.999, 100), 99);
    EXPECT_EQ(AKnob::frameOf(-std::numeric_limits<double>::infinity(), 100), 0);

    // Reversed turns value 0 into the last frame. The repaint makes the change reach the drawing.
    style->reversed = true;
    gui.setParameter(10, 0.0f);
    knob->repaint();
    EXPECT_EQ(drawnCentre(), frameColour(9));
}

TEST_F(KnobTest, ATransparentStyleLetsThePanelShowThroughTheGreen) {
    CBitmap* green = new CBitmap(knobtest::makeStrip(kFrames, true));
    // The strip made with the second argument set carries green, and the style's transparent flag
    // lets the panel's blue show through it at (5, 20).
    AKnobStyle keyed(green, kSize, kSize, kFrames, true, nullptr);
    fake.values[10] = 0.35f;
    makeKnob(10);
    knob->setStyle(&keyed);
    COffscreenContext screen(nullptr, 200, 100, kBlackCColor);
    host->draw(&screen);
    EXPECT_EQ(pixel(screen, knobtest::kKnobX + 5, knobtest::kKnobY + 20), kBlueCColor);
    // 0.35 × 10 floors to frame 3, drawn at the knob's opaque part.
    EXPECT_EQ(pixel(screen, knobtest::kKnobX + 30, knobtest::kKnobY + 20), frameColour(3));
    kittest::writePngOnFailure(screen);
    // The knob is dropped while the local style is still alive, before the bitmap's reference is
    // given up.
    knob.reset();
    green->forget();
}

TEST_F(KnobTest, TheDoubleKnobShowsWhicheverParameterChangedLastWithinTheFilmstrip) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    fake.values[20] = 0.5f;
    auto* dk = makeKnob<ADoubleKnob>(20, 21);
    // A double knob's frame is floor((frames - 1) × value), so 0.5 gives floor(4.5) = 4.
    EXPECT_EQ(dk->getFrame(), 4) << "(frames - 1) x value";
    EXPECT_EQ(gui.countRegistrations(21), 1);

    const struct {
        int id;
        float value;
        // selected tells which id moved last, 1 for the primary and 2 for the second. Out-of-range
        // values clamp to 0 or 9, and NaN gives 0.
        int frame, selected;
    } cases[] = {{21, 1.0f, 9, 2}, {20, 0.5f, 4, 1},  {21, nan, 0, 2},
                 {20, 5.0f, 9, 1}, {20, -2.0f, 0, 1}, {21, 0.9f, 8, 2}};
    for (const auto& c : cases) {
        gui.setParameter(c.id, c.value);
        EXPECT_EQ(dk->getFrame(), c.frame) << c.id << " " << c.value;
        EXPECT_EQ(dk->getSelected(), c.selected);
        EXPECT_EQ(drawnCentre(), frameColour(c.frame));
    }
    // 0.5 × 99 = 49.5, which floors to 49, and 1.0 gives 99.
    EXPECT_EQ(ADoubleKnob::doubleFrameOf(0.5, 100), 49);
    EXPECT_EQ(ADoubleKnob::doubleFrameOf(1.0, 100), 99);
    EXPECT_EQ(ADoubleKnob::doubleFrameOf(nan, 100), 0);
}

TEST_F(KnobTest, TheDoubleKnobDragsThePrimaryOrWithShiftOrRightTheSecondParameter) {
    fake.values[20] = 0.25f;
    fake.values[21] = 0.5f;
    auto* dk = makeKnob<ADoubleKnob>(20, 21);

    // A plain drag moves the primary at normal speed: 64 pixels take 0.25 to 0.75.
    press(20, 30);
    drag(20, -34);
    release(20, -34);
    EXPECT_FLOAT_EQ(fake.values[20], 0.75f);
    EXPECT_EQ(fake.gestures(), edits(20));

    for (long buttons : {kLButton | kShift, long(kRButton)}) {
        fake.calls.clear();
        fake.values[21] = 0.5f;
        press(20, 30, buttons);
        EXPECT_EQ(dk->getSelected(), 2);
        drag(20, 14); // no fine mode: 16 pixels are an eighth of the range
        release(20, 14);
        // The 16-pixel drag adds 16 / 128 = 0.125, taking 0.5 to 0.625.
        EXPECT_FLOAT_EQ(fake.values[21], 0.625f);
        EXPECT_EQ(fake.gestures(), edits(21));
    }

    // allowJump rounds what it sends to frame steps of (frames - 1).
    style->allowJump = true;
    fake.values[20] = 0.0f;
    press(20, 30);
    drag(20, 30 - 64);
    release(20, 30 - 64);
    // 64 pixels make 0.5, which is 4.5 steps of 1/9; what is sent is 4 steps, 4/9.
    EXPECT_FLOAT_EQ(fake.values[20], 4.0f / 9.0f);
}

TEST_F(KnobTest, ADoubleClickOnTheDoubleKnobResetsBothParameters) {
    style->doubleClickTime = 300;
    style->defaultValue = 0.5f;
    fake.values[20] = 0.1f;
    fake.values[21] = 0.9f;
    makeKnob<ADoubleKnob>(20, 21);
    click(20, 20);
    clock.advance(100);
    fake.calls.clear();
    click(20, 20);
    // Both ids get their begin, value and end in parallel. The press then continues with its own
    // gesture on the primary id only.
    EXPECT_EQ(fake.calls, (std::vector<Call>{{"beginEdit", 20, 0},
                                             {"beginEdit", 21, 0},
                                             {"setParameterAutomated", 20, 0.5f},
                                             {"setParameterAutomated", 21, 0.5f},
                                             {"endEdit", 20, 0},
                                             {"endEdit", 21, 0},
                                             {"beginEdit", 20, 0},
                                             {"endEdit", 20, 0}}));
}

TEST_F(KnobTest, TheDoubleKnobLearnsTheSecondIdWithShiftOrTheRightButton) {
    bridge.learning = true;
    makeKnob<ADoubleKnob>(20, 21);
    // The right button learns id 21, and a plain click learns id 20.
    click(20, 20, kRButton);
    click(20, 20);
    EXPECT_EQ(fake.calls, (std::vector<Call>{{"openLearnWindow", 21, 0},
                                             {"startLearningControl", 21, 0},
                                             {"openLearnWindow", 20, 0},
                                             {"startLearningControl", 20, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Popups

TEST_F(KnobTest, TheHoverPopupShowsOnlyAfterMoreThanOneSecondAndHidesWhenThePointerLeaves) {
    makeKnob(10);
    // idleAt takes knob-local points. root->getWindow is the popup shown, or null.
    idleAt(20, 20); // the pointer arrives: the hover is timed from now
    clock.advance(1000);
    idleAt(20, 20);
    EXPECT_EQ(root->getWindow(), nullptr) << "exactly one second: not yet";
    clock.advance(1);
    idleAt(20, 20);
    EXPECT_EQ(root->getWindow(), knob->getControlPopup());

    // A point off both the knob and the popup hides it at the next idle.
    idleAt(-30, -10); // off the knob, and off the popup
    EXPECT_EQ(root->getWindow(), nullptr);

    // No hover popup when the bridge says so.
    bridge.popupOnHover = false;
    // Even 5 s of hovering shows nothing with popupOnHover off.
    idleAt(10, 10);
    clock.advance(5000);
    idleAt(10, 10);
    EXPECT_EQ(root->getWindow(), nullptr);
}

TEST_F(KnobTest, ThePressPopupShowsWhilePressedAndARepressStopsTheHoverTiming) {
    makeKnob(10);
    idleAt(20, 20);
    clock.advance(600);
    press(20, 20);
    // The press shows the popup at once, 600 ms into the hover, without waiting for the second.
    EXPECT_EQ(root->getWindow(), knob->getControlPopup());
    clock.advance(600);
    idleAt(20, 20);
    release(20, 20);
    EXPECT_EQ(root->getWindow(), nullptr);
    clock.advance(2000);
    // host->idle takes frame coordinates, here the knob's centre. Even after 2 s no hover popup
    // comes back.
    host->idle(knobtest::kKnobX + 20, knobtest::kKnobY + 20);
    EXPECT_EQ(root->getWindow(), nullptr) << "the press ended the hover timing";

    bridge.popupOnPress = false;
    press(20, 20);
    EXPECT_EQ(root->getWindow(), nullptr);
    release(20, 20);

    // A value that arrives refreshes the popup.
    knob->getControlPopup()->setUpToDate(true);
    gui.setParameter(10, 0.5f);
    EXPECT_FALSE(knob->getControlPopup()->isUpToDate());
}

TEST(KnobPopupPlacement, RightAndBelowUnlessFarRightOrFarDown) {
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge(&fake);
    GuiInterface gui;
    bridge.setGuiInterface(&gui);
    // A 30 by 30 knob with no bitmap is enough for placement. Positions are computed with no
    // drawing.
    AKnobStyle style(nullptr, 30, 30, 10, false, nullptr);
    APanel root(&bridge, &gui);
    root.setBounds(0, 0, 1200, 1000);
    APanel nested(&bridge, &gui);
    nested.setBounds(400, 300, 400, 400);
    root.addComponent(&nested);

    const struct {
        int x, y, popupX, popupY;
    } cases[] = {
        {100, 50, 130, 80},        // absolute (500, 350): right and below
        {101, 50, 101 - 192, 80},  // absolute x 501: left
        {100, 101, 130, 101 - 30}, // absolute y 401: above
        {200, 200, 200 - 192, 200 - 30},
    };
    for (const auto& c : cases) {
        AKnob knob(&style, &bridge, 10, -1, false);
        knob.setLocation(c.x, c.y);
        nested.addComponent(&knob);
        knob.showControlPopup();
        ASSERT_EQ(root.getWindow(), knob.getControlPopup());
        // The popup is placed in root coordinates, so the nested panel's origin (400, 300) is
        // added to the knob's nested-local expectation.
        EXPECT_EQ(knob.getControlPopup()->getX(), 400 + c.popupX) << c.x << "," << c.y;
        EXPECT_EQ(knob.getControlPopup()->getY(), 300 + c.popupY) << c.x << "," << c.y;
        knob.hideControlPopup();
        EXPECT_EQ(root.getWindow(), nullptr);
        // The knob is a loop-local object, so it leaves the panel before it is destroyed.
        nested.removeComponent(&knob);
    }

    // Outside any panel nothing is shown, and nothing breaks.
    AKnob alone(&style, &bridge, 10, -1, false);
    alone.showControlPopup();
    alone.hideControlPopup();
    root.removeComponent(&nested);
}

/// Number of pixels clearly darker than the popup's sand colour in `r`.
int darkPixels(const COffscreenContext& context, const CRect& r) {
    int n = 0;
    for (int y = int(r.top); y < int(r.bottom); ++y) {
        for (int x = int(r.left); x < int(r.right); ++x) {
            const CColor c = pixel(context, x, y);
            // A pixel counts as dark when its channels sum to less than 300. Black text sums to 0,
            // and white to 765.
            n += c.red + c.green + c.blue < 300;
        }
    }
    return n;
}

TEST(ControlPopupTest, DrawsNameValueAndSecondLineAndNothingForANullText) {
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge(&fake);
    fake.names[10] = "Cutoff";
    fake.valueTexts[10] = "440 Hz";
    fake.names[11] = "Resonance";
    fake.valueTexts[11] = "0.20";
    const CRect line1(5, 3, 180, 14), line2(5, 16, 180, 27), line3(5, 29, 180, 40);

    AControlPopup popup(&bridge, 10, 11);
    // Two ids give 43 rows for three text lines; a single id gives 30.
    EXPECT_EQ(popup.getWidth(), 192);
    EXPECT_EQ(popup.getHeight(), 43);
    COffscreenContext context(nullptr, 200, 50, kWhiteCColor);
    popup.paint(&context, 0, 0);
    // The border is black at both corners, and the column just past the width stays the context's
    // white.
    EXPECT_EQ(pixel(context, 0, 0), kBlackCColor);
    EXPECT_EQ(pixel(context, 191, 42), kBlackCColor);
    EXPECT_EQ(pixel(context, 192, 42), kWhiteCColor);
    EXPECT_GT(darkPixels(context, line1), 10);
    EXPECT_GT(darkPixels(context, line2), 10);
    EXPECT_GT(darkPixels(context, line3), 10);
    EXPECT_STREQ(popup.getLineText(), "Resonance : 0.20 (shift + click)")
        << "the name is kept before the value overwrites the instrument's buffer";
    kittest::writePngOnFailure(context, "-full");

    // When the instrument returns null texts for both ids, none of the three lines draws any text.
    fake.nullTexts = {10, 11};
    COffscreenContext empty(nullptr, 200, 50, kWhiteCColor);
    popup.paint(&empty, 0, 0);
    EXPECT_EQ(darkPixels(empty, line1), 0);
    EXPECT_EQ(darkPixels(empty, line2), 0);
    EXPECT_EQ(darkPixels(empty, line3), 0);
    kittest::writePngOnFailure(empty, "-null");

    AControlPopup single(&bridge, 10);
    EXPECT_EQ(single.getHeight(), 30);
}

TEST(ControlPopupTest, LongTextsAreCutToTheirBuffers) {
    bridgetest::FakeInstrument fake;
    bridgetest::TestBridge bridge(&fake);
    fake.names[11] = std::string(300, 'N');
    fake.valueTexts[11] = std::string(300, 'V');
    fake.names[20] = std::string(100, 'F');
    fake.valueTexts[21] = std::string(1500, 'C');
    COffscreenContext context(nullptr, 300, 50, kWhiteCColor);

    AControlPopup popup(&bridge, 10, 11);
    popup.paint(&context, 0, 0);
    const std::string line = popup.getLineText();
    // The name is cut to 255 characters and followed by " : ", and the value fills the rest. 258 +
    // 253 gives 511 characters.
    EXPECT_EQ(line.size(), 511u);
    EXPECT_EQ(line.substr(0, 258), std::string(255, 'N') + " : ");
    EXPECT_EQ(line.substr(258), std::string(253, 'V'));

    GuiInterface gui;
    bridge.setGuiInterface(&gui);
    AKnobStyle style(nullptr, 30, 30, 10, false, nullptr);
    ADoubleKnob knob(&style, &bridge, 20, 21, false);
    // The double knob keeps at most 31 characters of its name.
    EXPECT_EQ(std::string(knob.getNameBuffer()), std::string(31, 'F'));
    AOscFreqPopup* freq = knob.getFreqPopup();
    freq->paint(&context, 0, 0);
    EXPECT_EQ(std::string(freq->getLineText()), "Fine tune: 0.000");
    fake.nullTexts = {20};
    freq->paint(&context, 0, 0);
    // With id 20's text null, the frequency popup's line becomes the coarse line, cut to 1023
    // characters.
    EXPECT_EQ(std::string(freq->getLineText()).size(), 1023u) << "the coarse line, cut";
    EXPECT_EQ(std::string(freq->getLineText()).substr(0, 13), "Coarse tune: ");
}

TEST_F(KnobTest, ADestroyedKnobGetsNoValueFromItsBridge) {
    // Under AddressSanitizer a value reaching the freed knob would be reported.
    makeKnob(10, 11);
    AKnob* other = new AKnob(style.get(), &bridge, 10, -1, false);
    root->addComponent(other);
    // Two knobs are registered on id 10. Destroying one must remove only its own registrations, on
    // both its ids.
    EXPECT_EQ(gui.countRegistrations(10), 2);
    knob.reset();
    EXPECT_EQ(gui.countRegistrations(10), 1);
    EXPECT_EQ(gui.countRegistrations(11), 0);
    gui.setParameter(10, 0.95f);
    gui.setParameter(11, 0.95f);
    // The surviving knob still receives id 10's value: 0.95 × 10 floors to 9.
    EXPECT_EQ(other->getFrame(), 9);
    delete other;
}

} // namespace
