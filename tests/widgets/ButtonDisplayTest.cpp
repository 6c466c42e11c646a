// Buttons and displays: the listener calls of a button, its status frames, the size taken from
// its bitmap, its disabled image and shadow; the text of a display (cut to 255 characters) over
// its bitmap or the panel's background.

#include "WidgetTestSupport.h"
#include "widgets/AButton.h"
#include "widgets/ADisplay.h"

#include <gtest/gtest.h>

#include <string>

using kittest::pixel;

namespace {

// Four distinct colours, so each pixel read tells which image was drawn.
constexpr CColor kButtonUp = MakeCColor(200, 0, 0);
constexpr CColor kButtonDown = MakeCColor(0, 0, 200);
constexpr CColor kButtonGreyed = MakeCColor(120, 120, 120);
constexpr CColor kButtonText = MakeCColor(255, 255, 255);

// Logs each press with its button flags as a number, and each release.
struct Calls : AButtonListener {
    std::vector<std::string> log;
    void buttonPressed(AButton*, long buttons) override {
        log.push_back("pressed " + std::to_string(buttons));
    }
    void buttonReleased(AButton*) override { log.push_back("released"); }
};

class ButtonTest : public widgettest::WidgetFixture {
protected:
    // Frame 0, rows 0 to 29, is the up colour; frame 1, rows 30 to 59, is the down colour.
    CBitmap* strip = bitmap(widgettest::filmstrip(40, 30, {kButtonUp, kButtonDown})); // 40 x 60
    CBitmap* greyed = bitmap(widgettest::filmstrip(40, 30, {kButtonGreyed}));
    Calls calls;

    // Draws the whole fixture into a fresh offscreen each call, so every read sees the current
    // state.
    CColor shownAt(int x, int y) {
        COffscreenContext screen(nullptr, kWidth, kHeight);
        draw(screen);
        kittest::writePngOnFailure(screen);
        return pixel(screen, x, y);
    }
};

TEST_F(ButtonTest, PressesAndReleasesGoToTheListenerWhichSetsTheStatus) {
    // Width and height -1 take the size from the bitmap: its width, and half its height for the
    // two frames.
    AButtonStyle style(strip, -1, -1, nullptr, nullptr);
    EXPECT_EQ(style.width, 40) << "the bitmap's width";
    EXPECT_EQ(style.height, 30) << "half the bitmap's height";
    AButton* button = add(new AButton(&style, &instrument), 20, 20);
    EXPECT_EQ(button->getWidth(), 40);
    EXPECT_EQ(button->getHeight(), 30);

    click(30, 30); // without a listener: taken, nothing happens
    button->setListener(&calls);
    // The listener gets the click's button flags, so the modified right click and the plain press
    // log different numbers.
    click(30, 30, kRButton | kShift);
    press(30, 30);
    release(300, 200); // released anywhere
    EXPECT_EQ(calls.log, (std::vector<std::string>{"pressed 24", "released", "pressed 2", "released"}));

    button->setEnabled(false);
    calls.log.clear();
    click(30, 30);
    EXPECT_TRUE(calls.log.empty()) << "a disabled button takes no press";
    // mouseMoved returns false while the button is disabled and true once it is enabled again.
    EXPECT_FALSE(button->mouseMoved(1, 1));
    button->setEnabled(true);
    EXPECT_TRUE(button->mouseMoved(1, 1));
    EXPECT_TRUE(button->mouseExited());

    // setStatus with the status already held leaves the button up to date; a new status clears the
    // flag, which asks for a repaint.
    button->setUpToDate(true);
    button->setStatus(0);
    EXPECT_TRUE(button->isUpToDate()) << "the status it already holds";
    button->setStatus(1);
    EXPECT_FALSE(button->isUpToDate());
    EXPECT_EQ(button->getStatus(), 1);
}

TEST_F(ButtonTest, TheStatusSelectsTheFrameAndADisabledButtonShowsItsImage) {
    AButtonStyle style(strip, -1, -1, nullptr, greyed);
    AButton* button = add(new AButton(&style, &instrument), 20, 20);
    EXPECT_EQ(shownAt(25, 25), kButtonUp);
    button->setStatus(1);
    EXPECT_EQ(shownAt(25, 25), kButtonDown) << "rows 30 to 59";
    // The button sits at 20,20 and is 40 by 30, so 59,49 is its last pixel and 60,49 already shows
    // the fixture's blue background.
    EXPECT_EQ(shownAt(59, 49), kButtonDown);
    EXPECT_EQ(shownAt(60, 49), kBlueCColor);
    button->setEnabled(false);
    EXPECT_EQ(shownAt(25, 25), kButtonGreyed) << "whatever the status";

    AButtonStyle plain(strip, -1, -1, nullptr, nullptr);
    // Clearing the widgets removes the first button before a second is added whose style has no
    // disabled image.
    widgets.clear();
    button = add(new AButton(&plain, &instrument), 20, 20);
    button->setStatus(1);
    button->setEnabled(false);
    EXPECT_EQ(shownAt(25, 25), kButtonDown) << "no disabled image: the status frame";
}

TEST_F(ButtonTest, AShadowLiesUnderHalfTheBackgroundBehindTheKeyedButton) {
    CBitmap* shadow = bitmap(widgettest::filmstrip(40, 30, {kBlackCColor, kBlackCColor}));
    // The left half of each frame is keyed out.
    CBitmap* keyed = bitmap(kittest::makeImage(
        40, 60, [](int x, int y) { return x < 20 ? kGreenCColor : (y < 30 ? kButtonUp : kButtonDown); }));
    AButtonStyle style(keyed, -1, -1, shadow, nullptr);
    add(new AButton(&style, &instrument), 20, 20);
    // 25,25 is frame x 5, inside the keyed-out left half, so the background and the shadow show
    // there instead of the button.
    const CColor under = shownAt(25, 25);
    EXPECT_NE(under, kBlueCColor);
    EXPECT_NE(under, kBlackCColor) << "shadow covered by half of the background";
    // 45,25 is frame x 25, in the right half, which shows the up frame.
    EXPECT_EQ(shownAt(45, 25), kButtonUp);
}

// ---------------------------------------------------------------------------------------------
// Displays

class DisplayTest : public widgettest::WidgetFixture {};

TEST_F(DisplayTest, TextsAreCutTo255Characters) {
    ADisplayStyle style(nullptr, 100, 20, 12, kButtonText, 0, 0);
    const std::string longText(300, 'a');
    ADisplay* display = add(new ADisplay(&style, longText.c_str(), true), 10, 10);
    EXPECT_TRUE(display->isAssignable());
    // The 300 'a' given to the constructor are kept as 255.
    EXPECT_EQ(std::string(display->getText()), std::string(255, 'a'));

    const struct {
        std::size_t length;
        std::size_t kept;
    } cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {1000, 255}};
    std::string shown = display->getText();
    for (const auto& c : cases) {
        // Marking the display up to date before each setText lets isUpToDate afterwards tell
        // whether the new text asked for a repaint; for example, 1000 'b' after 256 'b' both show
        // as 255 'b', so no repaint.
        display->setUpToDate(true);
        display->setText(std::string(c.length, 'b').c_str());
        EXPECT_EQ(std::string(display->getText()).size(), c.kept) << c.length;
        // Only a text that shows differently asks for a repaint (256 and more 'b' show as 255).
        EXPECT_EQ(display->isUpToDate(), display->getText() == shown) << c.length;
        shown = display->getText();
    }
    display->setUpToDate(true);
    display->setText(shown.c_str());
    EXPECT_TRUE(display->isUpToDate()) << "the same text again repaints nothing";
    // A null text, given here or to the constructor, reads back as an empty string.
    display->setText(nullptr);
    EXPECT_STREQ(display->getText(), "");
    ADisplay empty(&style, nullptr, false);
    EXPECT_STREQ(empty.getText(), "");
}

TEST_F(DisplayTest, TheTextIsDrawnOverTheBitmapOrThePanel) {
    constexpr CColor kBack = MakeCColor(40, 40, 40);
    CBitmap* back = bitmap(widgettest::filmstrip(100, 20, {kBack}));
    ADisplayStyle withBitmap(back, 100, 20, 12, kButtonText, 1, kBoldFace);
    ADisplayStyle plain(nullptr, 60, 10, 12, kButtonText, 2, 0);
    ADisplay* display = add(new ADisplay(&withBitmap, "Hello", false), 10, 10);
    COffscreenContext screen(nullptr, kWidth, kHeight);
    draw(screen);
    // 10,10 is the bitmap's top-left corner, which the text does not cover.
    EXPECT_EQ(pixel(screen, 10, 10), kBack);
    bool text = false;
    // The whole 100 by 20 box is scanned for any text pixel, so the check does not depend on where
    // the font puts its glyphs.
    for (int x = 10; x < 110 && !text; ++x) {
        for (int y = 10; y < 30 && !text; ++y) {
            text = pixel(screen, x, y) == kButtonText;
        }
    }
    EXPECT_TRUE(text);

    // An empty text over the panel's background; a new style keeps the size.
    display->setStyle(&plain);
    display->setText("");
    // The width stays 100 though the new style says 60.
    EXPECT_EQ(display->getWidth(), 100);
    draw(screen);
    // ASSERT stops at the first wrong pixel, so the log does not fill with every failing pixel.
    for (int x = 10; x < 110; ++x) {
        for (int y = 10; y < 30; ++y) {
            ASSERT_EQ(pixel(screen, x, y), kBlueCColor) << x << ", " << y;
        }
    }
    kittest::writePngOnFailure(screen);
}

} // namespace
