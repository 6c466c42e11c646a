// The dialog look drawn into images without a display: toggle buttons with their tick boxes and
// table headers, as JUCE paints them with the look as its default.

#include "plugin/CMapLookAndFeel.h"
#include "plugin/JuceRuntime.h"

#include "platform/vstgui/KitTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The two colours of the look, as the user sees them.
const juce::Colour kBack = juce::Colour::fromRGB(41, 43, 42);
const juce::Colour kFore = juce::Colour::fromRGB(220, 224, 223);

class CMapLookAndFeelTest : public ::testing::Test {
protected:
    // Without a display the runtime does not make its look JUCE's default (JUCE's desktop, which
    // keeps it, is not made then): these drawings take a look of their own as the default.
    void SetUp() override {
        juceInit();
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
    }
    void TearDown() override {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juceTerminate();
    }

    // Paints component into a transparent image of its size.
    static juce::Image paint(juce::Component& component) {
        juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        component.paintEntireComponent(g, false);
        return image;
    }

    static void writePngOnFailure(const juce::Image& image, const std::string& suffix) {
        if (!HasFailure()) {
            return;
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
        std::replace(name.begin(), name.end(), '/', '_'); // parameterised tests have slashes
        ADD_FAILURE() << "image written to " << kittest::writePng(image, name);
    }

    CMapLookAndFeel look;
};

// True when every channel of a and b is within 1.
bool near(juce::Colour a, juce::Colour b) {
    const auto close = [](int x, int y) { return std::abs(x - y) <= 1; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) &&
           close(a.getBlue(), b.getBlue()) && close(a.getAlpha(), b.getAlpha());
}

std::string str(juce::Colour c) {
    // Texts are appended piece by piece in this file: GCC 12 at -O3 takes "(" + ... for an
    // overlapping copy.
    std::string text = "(";
    text.append(std::to_string(c.getRed())).append(", ").append(std::to_string(c.getGreen()));
    text.append(", ").append(std::to_string(c.getBlue())).append(", ").append(std::to_string(c.getAlpha()));
    return text.append(")");
}

struct ToggleCase {
    int height;
    bool ticked;
    bool enabled;
    int box;   // tick box side
    int boxY;  // tick box top (its left is always 4)
    int textX; // first column of the text
};

class ToggleButtonTest : public CMapLookAndFeelTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleButtonTest, TickBoxAndTextWhereTheHeightPutsThem) {
    const ToggleCase c = GetParam();
    juce::ToggleButton button("Toggle text");
    button.setSize(160, c.height);
    button.setToggleState(c.ticked, juce::dontSendNotification);
    button.setEnabled(c.enabled);
    const juce::Image image = paint(button);
    const juce::Colour ink = button.findColour(juce::ToggleButton::textColourId);
    ASSERT_TRUE(ink.isOpaque());

    const int left = 4, right = left + c.box, top = c.boxY, bottom = c.boxY + c.box;
    for (int y = top - 1; y <= bottom; ++y) {
        for (int x = left - 1; x <= right; ++x) {
            const bool outside = x < left || x >= right || y < top || y >= bottom;
            const bool frame = !outside && (x == left || x == right - 1 || y == top || y == bottom - 1);
            const bool fill = c.ticked && x >= left + 3 && x < right - 3 && y >= top + 3 && y < bottom - 3;
            const juce::Colour expected = frame || fill ? ink : juce::Colours::transparentBlack;
            EXPECT_EQ(image.getPixelAt(x, y), expected) << "at (" << x << ", " << y << ")";
        }
    }

    // The text starts at textX (the first glyph's edge may shade the column before it faintly,
    // its stem may sit one pixel in) and is drawn at half opacity when the button is disabled.
    int firstTextColumn = -1, strongest = 0;
    for (int x = right + 1; x < image.getWidth(); ++x) {
        for (int y = 0; y < image.getHeight(); ++y) {
            const int alpha = image.getPixelAt(x, y).getAlpha();
            if (alpha > (c.enabled ? 48 : 24) && firstTextColumn < 0) {
                firstTextColumn = x;
            }
            strongest = std::max(strongest, alpha);
        }
    }
    EXPECT_GE(firstTextColumn, c.textX);
    EXPECT_LE(firstTextColumn, c.textX + 1);
    if (c.enabled) {
        EXPECT_GT(strongest, 230);
    } else {
        EXPECT_NEAR(strongest, 128, 8);
    }
    writePngOnFailure(image, std::string("_").append(std::to_string(c.height)));
}

INSTANTIATE_TEST_SUITE_P(Heights, ToggleButtonTest,
                         ::testing::Values(ToggleCase{20, true, true, 8, 6, 17},
                                           ToggleCase{20, false, true, 8, 6, 17},
                                           ToggleCase{20, true, false, 8, 6, 17},
                                           ToggleCase{40, true, true, 15, 12, 24},
                                           ToggleCase{25, true, true, 13, 6, 22}));

// A 200 x 20 header: a column of width 100 sorted forwards and one of width 60.
TEST_F(CMapLookAndFeelTest, TableHeaderIsDarkWithLinesTriangleAndClippedName) {
    juce::TableHeaderComponent header;
    header.addColumn("Bank name that is far too long", 1, 100);
    header.addColumn("Type", 2, 60);
    header.setSize(200, 20);
    header.setSortColumnId(1, true);
    const juce::Image image = paint(header);

    EXPECT_EQ(image.getPixelAt(180, 5), kBack);
    EXPECT_EQ(image.getPixelAt(98, 2), kBack);
    const juce::Colour line = kBack.overlaidWith(juce::Colour(0x33ffffffu));
    for (int x : {0, 50, 99, 180}) {
        EXPECT_TRUE(near(image.getPixelAt(x, 19), line)) << x << ": " << str(image.getPixelAt(x, 19));
    }
    for (int x : {99, 159}) {
        for (int y : {0, 9, 18}) {
            EXPECT_TRUE(near(image.getPixelAt(x, y), line)) << x << ", " << y;
        }
    }

    // The sort triangle: apex at (88.5, 7), base from (83.5, 13) to (93.5, 13).
    const auto dark = [&](int x, int y) { return image.getPixelAt(x, y).getRed() < kBack.getRed() * 3 / 4; };
    EXPECT_TRUE(dark(88, 7));
    for (int x = 84; x <= 92; ++x) {
        EXPECT_TRUE(dark(x, 12)) << x;
    }
    for (int x = 83; x < 97; ++x) {
        EXPECT_EQ(image.getPixelAt(x, 6), kBack) << x;
        EXPECT_EQ(image.getPixelAt(x, 13), kBack) << x;
    }

    // Names in the fore colour; the first is cut at x = 83, left of the triangle.
    const auto bright = [&](int x, int y) { return image.getPixelAt(x, y).getRed() > 150; };
    int lastBright = -1;
    for (int x = 0; x < 99; ++x) {
        for (int y = 0; y < 19; ++y) {
            if (bright(x, y)) {
                lastBright = x;
            }
        }
    }
    EXPECT_GT(lastBright, 70);
    EXPECT_LT(lastBright, 83);
    juce::Colour brightest = kBack;
    for (int x = 100; x < 159; ++x) {
        for (int y = 0; y < 19; ++y) {
            if (image.getPixelAt(x, y).getRed() > brightest.getRed()) {
                brightest = image.getPixelAt(x, y);
            }
        }
    }
    EXPECT_EQ(brightest, kFore) << str(brightest);
    writePngOnFailure(image, "");
}

struct ColumnCase {
    int flags;
    bool mouseOver;
    bool mouseDown;
    juce::Colour fill; // expected at a pixel with nothing drawn on it
    int apexRow;       // row of the triangle's apex pixel, -1 without a triangle
    int baseRow;       // row fully crossed by the triangle's base
    int textLimit;     // no text at or right of this column
};

const juce::Colour kCanvas = juce::Colour::fromRGB(90, 90, 90);

class TableHeaderColumnTest : public CMapLookAndFeelTest, public ::testing::WithParamInterface<ColumnCase> {};

// A column 100 x 20 drawn on its own over a grey canvas.
TEST_P(TableHeaderColumnTest, FillTriangleAndNameLimit) {
    const ColumnCase c = GetParam();
    CMapLookAndFeel look;
    juce::TableHeaderComponent header;
    juce::Image image(juce::Image::ARGB, 100, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.fillAll(kCanvas);
        look.drawTableHeaderColumn(g, header, "Bank name that is far too long", 1, 100, 20, c.mouseOver,
                                   c.mouseDown, c.flags);
    }
    const juce::Colour fill = image.getPixelAt(1, 1);
    EXPECT_EQ(fill, c.fill) << str(fill);
    const auto dark = [&](int x, int y) { return image.getPixelAt(x, y).getRed() < fill.getRed() * 3 / 4; };
    int darkPixels = 0;
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 20; ++y) {
            darkPixels += dark(x, y);
        }
    }
    if (c.apexRow < 0) {
        EXPECT_EQ(darkPixels, 0);
    } else {
        EXPECT_TRUE(dark(88, c.apexRow));
        EXPECT_FALSE(dark(86, c.apexRow));
        EXPECT_FALSE(dark(90, c.apexRow));
        for (int x = 84; x <= 92; ++x) {
            EXPECT_TRUE(dark(x, c.baseRow)) << x;
        }
        EXPECT_FALSE(dark(82, c.baseRow));
        EXPECT_FALSE(dark(94, c.baseRow));
        for (int x = 83; x < 97; ++x) {
            EXPECT_EQ(image.getPixelAt(x, 6), fill) << x;
            EXPECT_EQ(image.getPixelAt(x, 13), fill) << x;
        }
    }
    int lastBright = -1;
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 20; ++y) {
            if (image.getPixelAt(x, y).getRed() > 150) {
                lastBright = x;
            }
        }
    }
    EXPECT_LT(lastBright, c.textLimit);
    EXPECT_GT(lastBright, c.textLimit - 14);
    writePngOnFailure(image, std::string("_")
                                 .append(std::to_string(c.flags))
                                 .append(c.mouseOver ? "_over" : "")
                                 .append(c.mouseDown ? "_down" : ""));
}

constexpr int kForwards = juce::TableHeaderComponent::sortedForwards;
constexpr int kBackwards = juce::TableHeaderComponent::sortedBackwards;

INSTANTIATE_TEST_SUITE_P(States, TableHeaderColumnTest,
                         ::testing::Values(ColumnCase{kForwards, false, false, kCanvas, 7, 12, 83},
                                           ColumnCase{kBackwards, false, false, kCanvas, 12, 7, 83},
                                           ColumnCase{0, false, false, kCanvas, -1, -1, 96},
                                           ColumnCase{kForwards, true, false, kBack.brighter(0.4f), 7, 12,
                                                      83},
                                           ColumnCase{0, true, true, kBack, -1, -1, 96}));

} // namespace
