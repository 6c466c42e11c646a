// Switches, kick buttons and lamps: the values a click sends (positions, wrap-around, inverted
// switches), learn clicks, the frames shown (reversed styles, the disabled frame, the kick
// button's pressed frame), and the lamp's hold with the injected clock.

#include "WidgetTestSupport.h"
#include "widgets/ALamp.h"
#include "widgets/ASwitch.h"

#include <gtest/gtest.h>

using kittest::pixel;
using widgettest::Log;
using widgettest::TestClock;

namespace {

// The log entries below read "set 12 …", "window 12" and "learn 12" because of this id.
constexpr int kSwitchId = 12;
constexpr int kSwitchX = 40;
constexpr int kSwitchY = 30;
// Frame colours of the filmstrips: frame k is kFrames[k]; the last one is the disabled frame of
// the taller strip.
constexpr CColor kFrames[] = {{200, 0, 0, 255}, {200, 200, 0, 255}, {0, 0, 200, 255}, {200, 0, 200, 255}};

class SwitchTest : public widgettest::WidgetFixture {
protected:
    /// A filmstrip of `n` frames of 20 x 10.
    CBitmap* strip(int n) {
        // Takes the first n colours of kFrames, so n can be at most 4; the bitmap goes into the
        // fixture's list and is let go in TearDown, so tests never release it themselves.
        return bitmap(widgettest::filmstrip(20, 10, std::vector<CColor>(kFrames, kFrames + n)));
    }
    // Each call paints the whole kit frame afresh into a new offscreen image, so a change shows
    // only through the next draw; the image goes to writePngOnFailure before the one pixel is
    // read.
    CColor shownAt(int x, int y) {
        COffscreenContext screen(nullptr, kWidth, kHeight);
        draw(screen);
        kittest::writePngOnFailure(screen);
        return pixel(screen, x, y);
    }
};

// The positions split 0..1 into equal parts, and a click sends the middle of the next one,
// wrapping after the last: with 3 positions the middles are 1/6, 1/2 and 5/6, so 0.9 (third part)
// and 1.0 (clamped into the third) both wrap to 1/6; with 2 the middles are 0.25 and 0.75; with 1
// it is always 0.5.
TEST_F(SwitchTest, AClickStepsToTheMiddleOfTheNextPositionWithoutAnEditGesture) {
    const struct {
        int positions;
        double inverted;
        float value;
        float sent;
    } cases[] = {
        {3, 0, 0.9f, 1.0f / 6},
        {3, 0, 0.0f, 0.5f},
        {3, 0, 0.5f, 5.0f / 6},
        {3, 0, 1.0f, 1.0f / 6},
        {2, 0, 0.0f, 0.75f},
        {2, 0, 0.75f, 0.25f},
        {1, 0, 0.3f, 0.5f},
        // Inverted: the click works on 1 - value and sends 1 - the result.
        {2, 1, 1.0f, 0.25f},
        {2, 1, 0.0f, 0.75f},
        {3, 1, 0.9f, 0.5f},
    };
    for (const auto& c : cases) {
        ASwitchStyle style(strip(c.positions), 20, 10, c.positions, false, nullptr);
        instrument.values[kSwitchId] = c.value;
        ASwitch* widget = add(new ASwitch(&style, &instrument, kSwitchId, true), kSwitchX, kSwitchY);
        widget->inverted = c.inverted;
        click(kSwitchX + 5, kSwitchY + 5);
        click(kSwitchX + 5, kSwitchY + 5, kLButton | kShift); // modifiers change nothing
        const Log log = instrument.take();
        // Two clicks give exactly two entries, so no "begin" or "end" comes with a click; only the
        // first is checked, because the second starts from the value the first stored.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], widgettest::entry("set", kSwitchId, c.sent))
            << c.positions << " positions, inverted " << c.inverted << ", at " << c.value;
        // The style lives only in this loop body, so the switch that points at it is deleted
        // before the iteration ends.
        widgets.clear();
    }
}

TEST_F(SwitchTest, LearnClicksAndDisabledSwitchesSendNothing) {
    ASwitchStyle style(strip(2), 20, 10, 2, false, nullptr);
    ASwitch* widget = add(new ASwitch(&style, &instrument, kSwitchId, true), kSwitchX, kSwitchY);
    instrument.learning = true;
    click(kSwitchX + 5, kSwitchY + 5);
    // A learn click opens the learn window and starts learning, but sends no value.
    EXPECT_EQ(instrument.take(), (Log{"window 12", "learn 12"}));

    widget->setAssignable(false);
    click(kSwitchX + 5, kSwitchY + 5);
    // No value is stored for id 12, so getParameter gives 0, the first of 2 positions, and the
    // click sends the middle of the second: 0.75.
    EXPECT_EQ(instrument.take(), (Log{"set 12 0.75"})) << "not assignable: an ordinary click";

    instrument.learning = false;
    widget->setEnabled(false);
    click(kSwitchX + 5, kSwitchY + 5);
    // Disabled and not learning, the click reaches nothing that logs.
    EXPECT_TRUE(instrument.take().empty());
}

TEST_F(SwitchTest, KickButtonsSendOneOnPressAndZeroOnRelease) {
    ASwitchStyle style(strip(2), 20, 10, 2, false, nullptr);
    AKickButton* kick = add(new AKickButton(&style, &instrument, kSwitchId), kSwitchX, kSwitchY);
    EXPECT_TRUE(kick->isAssignable());

    press(kSwitchX + 5, kSwitchY + 5);
    EXPECT_TRUE(kick->isPressed());
    // The release still sends 0 although the pointer is far outside the button.
    release(kSwitchX + 90, kSwitchY + 90); // released anywhere
    EXPECT_FALSE(kick->isPressed());
    EXPECT_EQ(instrument.take(), (Log{"set 12 1", "set 12 0"}));

    kick->inverted = 1;
    click(kSwitchX + 5, kSwitchY + 5);
    // Inverted, the press sends 0 and the release 1.
    EXPECT_EQ(instrument.take(), (Log{"set 12 0", "set 12 1"}));

    // A learn click sends nothing, at the press or at the release; even disabled.
    kick->setEnabled(false);
    instrument.learning = true;
    click(kSwitchX + 5, kSwitchY + 5);
    EXPECT_EQ(instrument.take(), (Log{"window 12", "learn 12"}));
}

TEST_F(SwitchTest, TheFrameShownFollowsTheValueStyleAndState) {
    ASwitchStyle plain(strip(2), 20, 10, 2, false, nullptr);
    // Four frames for 3 positions leave the last frame as the disabled one.
    ASwitchStyle tall(strip(4), 20, 10, 3, false, nullptr); // one frame more than positions
    EXPECT_FALSE(plain.hasDisabledFrame);
    EXPECT_TRUE(tall.hasDisabledFrame);
    ASwitch* widget = add(new ASwitch(&plain, &instrument, kSwitchId, true), kSwitchX, kSwitchY);
    const struct {
        const char* what;
        ASwitchStyle* style;
        float value;
        double inverted;
        bool reversed;
        bool enabled;
        int frame;
    } cases[] = {
        {"0", &plain, 0.0f, 0, false, true, 0},
        {"1", &plain, 1.0f, 0, false, true, 1},
        {"inverted 1", &plain, 1.0f, 1, false, true, 0},
        {"reversed 1", &plain, 1.0f, 0, true, true, 0},
        {"3 positions, 0.5", &tall, 0.5f, 0, false, true, 1},
        {"3 positions, 0.9", &tall, 0.9f, 0, false, true, 2},
        {"disabled, taller strip", &tall, 0.5f, 0, false, false, 3},
        {"disabled, no extra frame", &plain, 1.0f, 0, false, false, 1},
    };
    for (const auto& c : cases) {
        // The style is shared by all cases, so reversed is set before the switch is built and
        // reset at the end of the case.
        c.style->reversed = c.reversed;
        widgets.clear();
        widget = add(new ASwitch(c.style, &instrument, kSwitchId, true), kSwitchX, kSwitchY);
        widget->inverted = c.inverted;
        widget->setEnabled(c.enabled);
        instrument.values[kSwitchId] = c.value;
        // The point is the middle of the 20 x 10 switch. The cases: 0.5 and 0.9 on 3 positions
        // fall in parts 1 and 2; disabled on the tall strip shows frame 3; the plain strip has no
        // disabled frame, so its value's frame 1 stays.
        EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[c.frame]) << c.what;
        c.style->reversed = false;
    }

    // A value from the instrument only asks for a repaint: the next paint reads it.
    widget->setUpToDate(true);
    // The stored value changes first because, as the loop shows, a paint reads the value from the
    // instrument.
    instrument.values[kSwitchId] = 0.0f;
    instrument.gui.setParameter(kSwitchId, 0.0f);
    EXPECT_FALSE(widget->isUpToDate());
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[0]);
}

TEST_F(SwitchTest, KickButtonsShowFrameOneAtRestAndZeroWhilePressed) {
    ASwitchStyle style(strip(2), 20, 10, 2, false, nullptr);
    add(new AKickButton(&style, &instrument, kSwitchId), kSwitchX, kSwitchY);
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[1]);
    press(kSwitchX + 5, kSwitchY + 5);
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[0]);
    release(kSwitchX + 5, kSwitchY + 5);
    // After the release, the reversed style makes the frame at rest 0 instead of 1.
    style.reversed = true;
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[0]);
}

TEST_F(SwitchTest, LampsStayLitAtLeastTheirHoldTime) {
    ASwitchStyle style(strip(2), 20, 10, 2, true, nullptr);
    ALamp* lamp = add(new ALamp(&style), kSwitchX, kSwitchY);
    // The lamp takes the 20 x 10 frame size from its style.
    EXPECT_EQ(lamp->getWidth(), 20);
    EXPECT_EQ(lamp->getHeight(), 10);

    // Each step: the time (ms from the start), then a value set (-1: none) or an idle.
    struct Step {
        int64_t at;
        int value; // -1: idle
        int state;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"off within the hold: out at the first idle after it",
         {{0, 1, 1}, {30, 0, 1}, {60, -1, 1}, {100, -1, 1}, {101, -1, 0}}},
        {"off after the hold: out at once", {{0, 1, 1}, {150, 0, 0}}},
        {"lit again within the hold: stays lit",
         {{0, 1, 1}, {30, 0, 1}, {60, 1, 1}, {150, -1, 1}, {300, -1, 1}}},
        {"lit again renews the hold", {{0, 1, 1}, {90, 1, 1}, {120, 0, 1}, {180, -1, 1}, {191, -1, 0}}},
        {"another state at once", {{0, 1, 1}, {10, 3, 3}, {20, 0, 3}, {111, -1, 0}}},
        {"off while dark: nothing", {{0, 0, 0}, {1, -1, 0}}},
    };
    for (const auto& c : cases) {
        // Each case reads its times from its own start, which is 1000 ms past the end of the
        // previous case.
        const int64_t start = TestClock::now;
        for (const Step& step : c.steps) {
            TestClock::now = start + step.at;
            if (step.value >= 0) {
                lamp->setValue(step.value);
            } else {
                lamp->idle();
            }
            EXPECT_EQ(lamp->getState(), step.state) << c.what << ", at " << step.at;
        }
        // Puts the lamp out well past any hold, so the next case starts dark.
        TestClock::now += 1000;
        lamp->setValue(0);
        lamp->idle();
    }
}

TEST_F(SwitchTest, LampsShowTheirStateHeldWithinTheFrames) {
    ASwitchStyle style(strip(2), 20, 10, 2, false, nullptr);
    ALamp* lamp = add(new ALamp(&style), kSwitchX, kSwitchY);
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[0]);
    lamp->setValue(1);
    EXPECT_FALSE(lamp->isUpToDate());
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[1]);
    // Only 2 frames exist, so state 5 is shown with the last frame.
    lamp->setValue(5);
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[1]) << "past the last frame: the last";
    style.reversed = true;
    lamp->setValue(1);
    lamp->repaint();
    // With reversed frames, state 1 shows frame 0.
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kFrames[0]);
}

// The editor's lamps are drawn with transparent parts: a glow around the lit lamp, nothing
// around the dark one. A lamp put out must leave no trace of its glow.
TEST_F(SwitchTest, ALampPutOutShowsNoTraceOfItsGlow) {
    constexpr CColor kKeyedOut{0, 255, 0, 255}, kDark{40, 40, 40, 255}, kLit{255, 255, 0, 255},
        kGlow{255, 200, 0, 255};
    // Frame 0 (rows 0 to 9) is a dark middle of 8 columns with the green colour around it; frame 1
    // is a lit middle with glow around it.
    ASwitchStyle style(bitmap(kittest::makeImage(20, 20,
                                                 [&](int x, int y) {
                                                     const bool middle = x >= 6 && x < 14;
                                                     return y < 10 ? (middle ? kDark : kKeyedOut)
                                                                   : (middle ? kLit : kGlow);
                                                 })),
                       20, 10, 2, true, nullptr);
    ALamp* lamp = add(new ALamp(&style), kSwitchX, kSwitchY);
    lamp->setValue(1);
    EXPECT_EQ(shownAt(kSwitchX + 1, kSwitchY + 5), kGlow);
    // Stepping past the hold lets the value 0 put the lamp out at once instead of at a later idle.
    clock.now += ALamp::kHoldTime + 1;
    lamp->setValue(0);
    EXPECT_EQ(shownAt(kSwitchX + 10, kSwitchY + 5), kDark);
    // The panel's blue shows here, not frame 0's green, and not the glow that was drawn before.
    EXPECT_EQ(shownAt(kSwitchX + 1, kSwitchY + 5), kBlueCColor) << "the panel shows again around the dark lamp";
}

} // namespace
