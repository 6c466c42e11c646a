// Sliders: cursor lines of continuous and stepped styles, drags (plain, fine, stepped, at the
// ends) against the writes and edit gestures reaching the instrument, learn clicks, the value
// popup, and the picture of the track and handle.

#include "WidgetTestSupport.h"
#include "widgets/AControlPopup.h"
#include "widgets/ASlider.h"

#include <gtest/gtest.h>

using kittest::pixel;
using widgettest::Log;

namespace {

// The parameter index of every slider here; the instrument log shows it as "7".
constexpr int kId = 7;
// Distinct colours, so each pixel check can tell the track, the handle and the shadow apart.
constexpr CColor kTrack = MakeCColor(90, 90, 90);
constexpr CColor kHandle = MakeCColor(250, 40, 40);
constexpr CColor kShadow = MakeCColor(10, 10, 10);

// A 30 x 62 slider at (100, 50): handle (5, 0) - (25, 10) below the cursor line, travel 52.
class SliderTest : public widgettest::WidgetFixture {
protected:
    static constexpr int kX = 100;
    static constexpr int kY = 50;

    CBitmap* track = bitmap(widgettest::filmstrip(30, 62, {kTrack}));
    CBitmap* handle = bitmap(widgettest::filmstrip(20, 10, {kHandle}));

    // The handle's corners are passed as (25, 10) and then (5, 0). That is the reverse order, and
    // the style must sort them. The travel of 52 is the height of 62 less the handle's 10.
    ASliderStyle style(int steps, CBitmap* trackBitmap = nullptr, CBitmap* shadow = nullptr) {
        return ASliderStyle(trackBitmap, handle, 30, 62, 25, 10, 5, 0, 52, steps, shadow);
    }
    // Stores the value in the instrument before the slider is built, so the slider starts from it;
    // the slider is then placed at (kX, kY).
    ASlider* slider(ASliderStyle& s, float value = 0.0f, bool assignable = true) {
        instrument.values[kId] = value;
        return add(new ASlider(&s, &instrument, kId, assignable), kX, kY);
    }
};

// In a continuous style the line is (1 - value) x 52: 0.5 gives 26 and 0.25 gives 39. With 5 steps
// the line takes only 0, 13, 26, 39 or 52. The value 0.3 lands on 39, 0.99 is already at the top,
// and values above 1 stay at 0.
TEST_F(SliderTest, CursorLinesOfContinuousAndSteppedStyles) {
    const struct {
        int steps;
        float value;
        int line;
    } cases[] = {
        {0, 0.5f, 26},
        {0, 1.0f, 0},
        {0, 0.0f, 52},
        {0, 0.25f, 39},
        {5, 0.3f, 39},
        {5, 1.0f, 0},
        {5, 1.7f, 0},
        {5, 0.0f, 52},
        {5, 0.99f, 0},
        {2, 0.49f, 52},
        {2, 0.5f, 0},
        // A style of one step has nothing to step between: it is continuous.
        {1, 0.5f, 26},
        {1, 0.25f, 39},
    };
    for (const auto& c : cases) {
        ASliderStyle s = style(c.steps);
        ASlider widget(&s, &instrument, kId, false);
        EXPECT_EQ(widget.value2CursorPos(c.value), c.line) << c.steps << " steps, value " << c.value;
    }
    ASliderStyle s = style(0);
    EXPECT_EQ(s.handleLeft, 5) << "the handle's corners come in either order";
    EXPECT_EQ(s.handleRight, 25);
    EXPECT_EQ(s.handleTop, 0);
    EXPECT_EQ(s.handleBottom, 10);
}

// Each case presses in the middle of the slider, drags twice with sideways drift and releases.
TEST_F(SliderTest, DragsWriteTheValueRelativeToThePressWithinOneEditGesture) {
    const struct {
        const char* what;
        int steps;
        long buttons;
        float start;
        int up; // pixels dragged up (negative: down)
        Log expected;
    } cases[] = {
        {"plain", 0, kLButton, 0.25f, 64, {"begin 7", "set 7 0.75", "end 7"}},
        {"plain down", 0, kLButton, 0.75f, -32, {"begin 7", "set 7 0.5", "end 7"}},
        {"shift: fine", 0, kLButton | kShift, 0.25f, 64, {"begin 7", "set 7 0.282", "end 7"}},
        {"right button: fine", 0, kRButton, 0.25f, 64, {"begin 7", "set 7 0.282", "end 7"}},
        {"stepped: the style's height", 5, kLButton, 0.0f, 31, {"begin 7", "set 7 0.5", "end 7"}},
        {"stepped with shift: the same", 5, kLButton | kShift, 0.0f, 62, {"begin 7", "set 7 1", "end 7"}},
        {"one step: continuous", 1, kLButton, 0.25f, 64, {"begin 7", "set 7 0.75", "end 7"}},
        {"past the top", 0, kLButton, 0.5f, 300, {"begin 7", "set 7 1", "end 7"}},
        {"past the bottom", 0, kLButton, 0.5f, -300, {"begin 7", "set 7 0", "end 7"}},
        {"no move: nothing written", 0, kLButton, 0.5f, 0, {"begin 7", "end 7"}},
    };
    for (const auto& c : cases) {
        ASliderStyle s = style(c.steps);
        ASlider* widget = slider(s, c.start);
        const int px = kX + 15;
        const int py = kY + 30;
        press(px, py, c.buttons);
        if (c.up != 0) {
            drag(px + 3, py - c.up, c.buttons); // sideways movement is ignored
            drag(px + 6, py - c.up, c.buttons);
        }
        release(px + 6, py - c.up, c.buttons);
        EXPECT_EQ(instrument.take(), c.expected) << c.what;
        // After the release, the cursor line matches the value the instrument finally holds.
        EXPECT_EQ(widget->getCursor(), widget->value2CursorPos(instrument.values[kId])) << c.what;
        EXPECT_FALSE(widget->isPressed()) << c.what;
        widgets.clear();
    }
}

// From a press at kY + 30, the point kY - 34 is 64 pixels up. Writes that would repeat the
// instrument's value are dropped, such as the sideways drag and the second drag past the top.
TEST_F(SliderTest, ADragSendsOnlyValuesTheInstrumentDoesNotHold) {
    ASliderStyle s = style(0);
    slider(s, 0.25f);
    press(kX + 10, kY + 30);
    drag(kX + 10, kY - 34);  // 64 up: 0.75
    drag(kX + 12, kY - 34);  // same value
    drag(kX + 10, kY + 30);  // back: 0.25
    drag(kX + 10, kY - 200); // past the top: 1
    drag(kX + 10, kY - 250); // further: still 1
    release(kX + 10, kY - 250);
    EXPECT_EQ(instrument.take(), (Log{"begin 7", "set 7 0.75", "set 7 0.25", "set 7 1", "end 7"}));
}

// When learning, an assignable slider's press opens the learn window for its parameter. Neither
// that press nor the following drag begins a gesture or writes a value.
TEST_F(SliderTest, LearnClicksOpenTheLearnWindowAndBeginNoGesture) {
    ASliderStyle s = style(0);
    instrument.learning = true;
    slider(s, 0.5f, true);
    press(kX + 10, kY + 20);
    drag(kX + 10, kY);
    release(kX + 10, kY);
    EXPECT_EQ(instrument.take(), (Log{"window 7", "learn 7"}));

    // A slider that may not be assigned drags as usual while learning.
    widgets.clear();
    // This slider may not be assigned, so a press and release with no move only bracket an empty
    // edit gesture.
    slider(s, 0.5f, false);
    press(kX + 10, kY + 20);
    release(kX + 10, kY + 20);
    EXPECT_EQ(instrument.take(), (Log{"begin 7", "end 7"}));

    // A disabled slider takes no press.
    widgets.clear();
    instrument.learning = false;
    slider(s, 0.5f)->setEnabled(false);
    press(kX + 10, kY + 20);
    drag(kX + 10, kY);
    release(kX + 10, kY);
    EXPECT_TRUE(instrument.take().empty());
}

// The test clock's units here are milliseconds. Hovering for exactly 1000 shows nothing, while
// 1001 shows the popup at the slider's bottom-right corner, (kX + 30, kY + 62). Moving away closes
// it.
TEST_F(SliderTest, ThePopupShowsAfterMoreThanASecondOfHoverAndWhilePressed) {
    ASliderStyle s = style(0);
    instrument.names[kId] = "Volume";
    ASlider* widget = slider(s, 0.5f);
    AControlPopup* popup = widget->getControlPopup();

    hover(kX + 5, kY + 5);
    widgettest::TestClock::now += 1000;
    host->idle(kX + 5, kY + 5);
    EXPECT_EQ(root->getWindow(), nullptr) << "not at exactly one second";
    widgettest::TestClock::now += 1;
    host->idle(kX + 5, kY + 5);
    ASSERT_EQ(root->getWindow(), popup);
    EXPECT_EQ(popup->getX(), kX + 30) << "right of the slider";
    EXPECT_EQ(popup->getY(), kY + 62) << "below it";
    hover(kX + 300, kY + 200); // the pointer leaves
    EXPECT_EQ(root->getWindow(), nullptr);

    // With popupOnPress set, a press shows the popup and the release takes it away.
    instrument.popupOnPress = true;
    press(kX + 5, kY + 5);
    EXPECT_EQ(root->getWindow(), popup);
    release(kX + 5, kY + 5);
    EXPECT_EQ(root->getWindow(), nullptr);

    // A parameter without a name shows no popup.
    instrument.names[kId] = "";
    press(kX + 5, kY + 5);
    EXPECT_EQ(root->getWindow(), nullptr);
    release(kX + 5, kY + 5);
}

// At value 1 the cursor is 0, so the handle covers x 5 to 24 and y 0 to 9 inside the slider, and
// the track shows around it. Column 30 is already the panel.
TEST_F(SliderTest, TheHandleFollowsTheInstrumentsValuesOverTheTrack) {
    ASliderStyle s = style(0, track);
    ASlider* widget = slider(s, 1.0f);
    COffscreenContext screen(nullptr, kWidth, kHeight);
    draw(screen);
    EXPECT_EQ(pixel(screen, kX + 5, kY), kHandle) << "value 1: at the top";
    EXPECT_EQ(pixel(screen, kX + 24, kY + 9), kHandle);
    EXPECT_EQ(pixel(screen, kX + 4, kY), kTrack);
    EXPECT_EQ(pixel(screen, kX + 5, kY + 10), kTrack);
    EXPECT_EQ(pixel(screen, kX + 29, kY + 61), kTrack);
    EXPECT_EQ(pixel(screen, kX + 30, kY), kBlueCColor) << "the panel beside it";

    // A value set from the instrument's side moves the cursor to 26, so the handle then covers
    // rows 26 to 35.
    instrument.gui.setParameter(kId, 0.5f); // a value from the instrument
    EXPECT_EQ(widget->getCursor(), 26);
    draw(screen);
    EXPECT_EQ(pixel(screen, kX + 5, kY), kTrack);
    EXPECT_EQ(pixel(screen, kX + 5, kY + 26), kHandle);
    EXPECT_EQ(pixel(screen, kX + 24, kY + 35), kHandle);
    EXPECT_EQ(pixel(screen, kX + 24, kY + 36), kTrack);
    kittest::writePngOnFailure(screen);
}

TEST_F(SliderTest, WithoutATrackTheHandleAndItsShadowLieOverThePanel) {
    CBitmap* shadow = bitmap(widgettest::filmstrip(20, 10, {kShadow}));
    // A handle that only covers its left half: the shadow shows through on the right.
    CBitmap* half =
        bitmap(kittest::makeImage(20, 10, [](int x, int) { return x < 10 ? kHandle : kGreenCColor; }));
    // These corners are given in the usual order: (5, 0) and then (25, 10).
    ASliderStyle s(nullptr, half, 30, 62, 5, 0, 25, 10, 52, 0, shadow);
    slider(s, 0.0f);
    COffscreenContext screen(nullptr, kWidth, kHeight);
    draw(screen);
    // At value 0 the cursor is 52, so the handle covers rows 52 to 61.
    EXPECT_EQ(pixel(screen, kX + 5, kY + 52), kHandle) << "value 0: at the bottom of the travel";
    // The point (kX + 20, kY + 55) lies in the handle's right half, where the bitmap is green. The
    // expected colour there is neither pure shadow nor pure panel.
    const CColor halfShadow = pixel(screen, kX + 20, kY + 55);
    EXPECT_NE(halfShadow, kShadow) << "the background lies over the shadow at half strength";
    EXPECT_NE(halfShadow, kBlueCColor);
    EXPECT_EQ(pixel(screen, kX + 2, kY + 55), kBlueCColor) << "no track: the panel's background";
    kittest::writePngOnFailure(screen);
}

} // namespace
