// The joystick: relative drags of both axes within 0..1 as one edit gesture of both parameters,
// learn presses, values from the instrument, the handle frame picked from the position and the
// pictures of handle and stick.

#include "WidgetTestSupport.h"
#include "widgets/AJoystick.h"

#include <gtest/gtest.h>

using kittest::pixel;
using widgettest::entry;
using widgettest::Log;

namespace {

constexpr int kXId = 40;
constexpr int kYId = 41;
constexpr int kPadX = 100;
constexpr int kPadY = 50;
constexpr CColor kPad = MakeCColor(30, 30, 30);
constexpr CColor kStick = MakeCColor(250, 250, 250);

/// Handle frame f is filled with red f, green 0, blue 100 (and keyed out in its last row).
CColor handleColour(int f) {
    return MakeCColor(static_cast<std::uint8_t>(f), 0, 100);
}

class JoystickTest : public widgettest::WidgetFixture {
protected:
    CBitmap* pad = bitmap(widgettest::filmstrip(90, 90, {kPad}));
    CBitmap* handle = bitmap(kittest::makeImage(
        22, 22 * 81, [](int, int y) { return y % 22 == 21 ? kGreenCColor : handleColour(y / 22); }));
    CBitmap* stick = bitmap(widgettest::filmstrip(5, 57, {kStick}));
    // Handle centre at (16, 20) for x 0 and y 1, travelling 55 pixels on each axis.
    AJoystickStyle style{pad, handle, stick, 90, 90, 16, 20, 22, 22, 55, 55, 0};

    AJoystick* joystick(float xv, float yv, bool assignable = true) {
        instrument.values[kXId] = xv;
        instrument.values[kYId] = yv;
        return add(new AJoystick(&style, &instrument, kXId, kYId, assignable), kPadX, kPadY, 90, 90);
    }
};

TEST_F(JoystickTest, DragsMoveBothValuesFromThePressWithinOneGesture) {
    const struct {
        const char* what;
        float x0, y0;
        int dx, dy; // pointer travel, screen directions
        float x1, y1;
    } cases[] = {
        {"right and up", 0.5f, 0.5f, 100, -100, 1.0f, 1.0f},
        {"left and down", 0.5f, 0.5f, -50, 50, 0.25f, 0.25f},
        {"past the ends", 0.2f, 0.9f, -300, -300, 0.0f, 1.0f},
        {"only across", 0.0f, 0.0f, 20, 0, 0.1f, 0.0f},
    };
    for (const auto& c : cases) {
        AJoystick* widget = joystick(c.x0, c.y0);
        press(kPadX + 40, kPadY + 40);
        EXPECT_EQ(instrument.log, (Log{"begin 40", "begin 41"})) << c.what << ": the press moves nothing";
        drag(kPadX + 40 + c.dx, kPadY + 40 + c.dy);
        release(kPadX + 40 + c.dx, kPadY + 40 + c.dy);
        EXPECT_EQ(instrument.take(), (Log{"begin 40", "begin 41", entry("set", kXId, c.x1),
                                          entry("set", kYId, c.y1), "end 40", "end 41"}))
            << c.what;
        EXPECT_FLOAT_EQ(widget->getValueX(), c.x1);
        EXPECT_FLOAT_EQ(widget->getValueY(), c.y1);
        EXPECT_FALSE(widget->isDragging());
        widgets.clear();
    }

    // At the limit every drag event still sends both values.
    joystick(0.5f, 0.5f);
    press(kPadX + 40, kPadY + 40);
    drag(kPadX + 140, kPadY - 60);
    drag(kPadX + 150, kPadY - 70);
    release(kPadX + 150, kPadY - 70);
    EXPECT_EQ(instrument.take(), (Log{"begin 40", "begin 41", "set 40 1", "set 41 1", "set 40 1", "set 41 1",
                                      "end 40", "end 41"}));
}

TEST_F(JoystickTest, ALearnPressOpensTheWindowAndStillDrags) {
    instrument.learning = true;
    joystick(0.5f, 0.5f);
    press(kPadX + 10, kPadY + 10);
    drag(kPadX + 30, kPadY + 10);
    release(kPadX + 30, kPadY + 10);
    EXPECT_EQ(instrument.take(), (Log{"window 40", "learn 40", "begin 40", "begin 41", "set 40 0.6",
                                      "set 41 0.5", "end 40", "end 41"}));
    click(kPadX + 10, kPadY + 10, kLButton | kShift);
    EXPECT_EQ(instrument.take(), (Log{"window 41", "learn 41", "begin 40", "begin 41", "end 40", "end 41"}));
    click(kPadX + 10, kPadY + 10, kRButton);
    EXPECT_EQ(instrument.take().front(), "window 41");

    widgets.clear();
    joystick(0.5f, 0.5f, false);
    click(kPadX + 10, kPadY + 10);
    EXPECT_EQ(instrument.take(), (Log{"begin 40", "begin 41", "end 40", "end 41"})) << "not assignable";
}

TEST_F(JoystickTest, TheHandleFrameFollowsTheGridBackAndForth) {
    const struct {
        float x, y;
        int frame;
    } cases[] = {
        {0.0f, 1.0f, 0},  {1.0f, 1.0f, 8},  {1.0f, 0.875f, 9},   {0.0f, 0.875f, 17}, {1.0f, 0.0f, 80},
        {0.0f, 0.0f, 72}, {0.5f, 0.5f, 40}, {0.125f, 0.75f, 19}, {2.0f, -1.0f, 80},  {-1.0f, 2.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AJoystick::handleFrame(c.x, c.y), c.frame) << c.x << ", " << c.y;
    }
}

TEST_F(JoystickTest, HandleAndStickAreDrawnWhereTheValuesPutThem) {
    AJoystick* widget = joystick(0.5f, 1.0f);
    COffscreenContext screen(nullptr, kWidth, kHeight);
    draw(screen);
    // x 0.5: left edge at integer part of 16 + 27.5 - 11 = 32; y 1: top at 20 - 11 = 9.
    const int hx = kPadX + 32;
    const int hy = kPadY + 9;
    EXPECT_EQ(pixel(screen, hx, hy), handleColour(AJoystick::handleFrame(0.5f, 1.0f)));
    EXPECT_EQ(pixel(screen, hx + 21, hy + 20), handleColour(4));
    EXPECT_EQ(pixel(screen, hx - 1, hy), kPad);
    EXPECT_EQ(pixel(screen, hx + 22, hy), kPad);
    EXPECT_EQ(pixel(screen, hx + 9, hy + 21), kStick) << "the stick under the handle's keyed row";
    EXPECT_EQ(pixel(screen, hx + 10, kPadY + 69), kStick);
    EXPECT_EQ(pixel(screen, hx + 10, kPadY + 70), kPad);

    // A value from the instrument moves the handle at the next draw.
    widget->setUpToDate(true);
    instrument.gui.setParameter(kYId, 0.0f);
    instrument.gui.setParameter(99, 1.0f); // another id: nothing
    EXPECT_FALSE(widget->isUpToDate());
    EXPECT_FLOAT_EQ(widget->getValueX(), 0.5f);
    EXPECT_FLOAT_EQ(widget->getValueY(), 0.0f);
    draw(screen);
    EXPECT_EQ(pixel(screen, hx, kPadY + 64), handleColour(76)) << "row 8, column 4; top at 20 + 55 - 11";
    EXPECT_EQ(pixel(screen, hx, hy), kPad);
    kittest::writePngOnFailure(screen);
}

} // namespace
