// Drawing into offscreen contexts: primitives, clipping, text, bitmaps and copies, checked by
// pixel.

#include "KitTestSupport.h"

#include <gtest/gtest.h>

using kittest::pixel;

namespace {

// Every pixel that nothing has painted must read back as this colour. The pixel checks below
// compare against it to tell drawn pixels from untouched ones.
constexpr CColor kBackground = kBlackCColor;

class DrawTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each test starts from a fresh 20 x 20 context
    // filled with kBackground.
    COffscreenContext context{nullptr, 20, 20, kBackground};
    void TearDown() override { kittest::writePngOnFailure(context); }
};

// A filled CRect(2, 2, 8, 8) covers pixels 2..7 only. A stroked CRect(10, 10, 15, 15) also covers
// column 15 and row 15, so 16 is the first untouched pixel.
TEST_F(DrawTest, FilledRectCoversLeftToRightMinusOneAndStrokeCoversBothEdges) {
    context.setFillColor(kRedCColor);
    context.drawRect(CRect(2, 2, 8, 8), kDrawFilled);
    EXPECT_EQ(pixel(context, 2, 2), kRedCColor);
    EXPECT_EQ(pixel(context, 7, 7), kRedCColor);
    EXPECT_EQ(pixel(context, 8, 8), kBackground);
    EXPECT_EQ(pixel(context, 1, 2), kBackground);

    context.setFrameColor(kWhiteCColor);
    context.drawRect(CRect(10, 10, 15, 15), kDrawStroked);
    // The four corners, plus one point inside the top edge (12, 10) and one inside the right edge
    // (15, 13).
    for (const auto& [x, y] : {std::pair{10, 10}, {15, 10}, {10, 15}, {15, 15}, {12, 10}, {15, 13}}) {
        EXPECT_EQ(pixel(context, x, y), kWhiteCColor) << x << "," << y;
    }
    EXPECT_EQ(pixel(context, 12, 12), kBackground);
    EXPECT_EQ(pixel(context, 16, 10), kBackground);
    EXPECT_EQ(pixel(context, 10, 16), kBackground);
}

TEST_F(DrawTest, FilledAndStrokedRectOfWidthMinusOneCoversExactlyItsPixels) {
    context.setFillColor(kRedCColor);
    context.setFrameColor(kBlueCColor);
    // CRect(4, 4, 9, 8) is a 6 x 5 block. The stroke covers its border pixels 4..9 by 4..8 in blue
    // and the fill shows red inside. Columns 10 and up and rows 9 and up stay untouched.
    context.drawRect(CRect(4, 4, 4 + 6 - 1, 4 + 5 - 1), kDrawFilledAndStroked);
    EXPECT_EQ(pixel(context, 4, 4), kBlueCColor);
    EXPECT_EQ(pixel(context, 9, 8), kBlueCColor);
    EXPECT_EQ(pixel(context, 6, 6), kRedCColor);
    EXPECT_EQ(pixel(context, 10, 6), kBackground);
    EXPECT_EQ(pixel(context, 6, 9), kBackground);
}

// A clip of (5, 5, 10, 10) lets through pixels 5..9 on each axis, in the same right-exclusive way
// as a filled rect.
TEST_F(DrawTest, ClipRectLimitsDrawingUntilReset) {
    context.setClipRect(CRect(5, 5, 10, 10));
    context.setFillColor(kGreenCColor);
    context.drawRect(CRect(0, 0, 20, 20), kDrawFilled);
    EXPECT_EQ(pixel(context, 5, 5), kGreenCColor);
    EXPECT_EQ(pixel(context, 9, 9), kGreenCColor);
    EXPECT_EQ(pixel(context, 4, 5), kBackground);
    EXPECT_EQ(pixel(context, 10, 9), kBackground);
    CRect clip;
    // getClipRect returns the clip as it was set, unchanged by the draw.
    EXPECT_EQ(context.getClipRect(clip), CRect(5, 5, 10, 10));

    context.resetClipRect();
    context.setFillColor(kRedCColor);
    context.drawRect(CRect(0, 0, 20, 20), kDrawFilled);
    EXPECT_EQ(pixel(context, 0, 0), kRedCColor);
    EXPECT_EQ(pixel(context, 19, 19), kRedCColor);
}

TEST_F(DrawTest, OffsetMovesDrawingAndClip) {
    // The offset also shifts the clip: (0, 0, 2, 2) becomes pixels 3..4 by 4..5. So (5, 5) and (2,
    // 4) fall outside even though the 10 x 10 fill covers them.
    context.setOffset(CPoint(3, 4));
    context.setClipRect(CRect(0, 0, 2, 2));
    context.setFillColor(kRedCColor);
    context.drawRect(CRect(0, 0, 10, 10), kDrawFilled);
    EXPECT_EQ(pixel(context, 3, 4), kRedCColor);
    EXPECT_EQ(pixel(context, 4, 5), kRedCColor);
    EXPECT_EQ(pixel(context, 5, 5), kBackground);
    EXPECT_EQ(pixel(context, 2, 4), kBackground);
}

TEST_F(DrawTest, LineIncludesBothEndPointsAndPolygonOutlineIsOpen) {
    context.setFrameColor(kWhiteCColor);
    context.moveTo(CPoint(2, 5));
    context.lineTo(CPoint(12, 5));
    EXPECT_EQ(pixel(context, 2, 5), kWhiteCColor);
    EXPECT_EQ(pixel(context, 12, 5), kWhiteCColor);
    // The line is one pixel thick; the rows just above and below its middle stay empty.
    EXPECT_EQ(pixel(context, 7, 4), kBackground);
    EXPECT_EQ(pixel(context, 7, 6), kBackground);
    // After lineTo, the pen sits on the last point drawn.
    EXPECT_EQ(context.getPenPosition(), CPoint(12, 5));

    // These points give a top edge along y = 10 from x 2 to 12 and a right edge along x = 12 from
    // y 10 to 16.
    const CPoint points[] = {{2, 10}, {12, 10}, {12, 16}};
    context.drawPolygon(points, 3, kDrawStroked);
    EXPECT_EQ(pixel(context, 7, 10), kWhiteCColor);
    EXPECT_EQ(pixel(context, 12, 13), kWhiteCColor);
    EXPECT_EQ(pixel(context, 5, 13), kBackground) << "the closing edge is not drawn";
}

TEST_F(DrawTest, StringDrawsInsideItsRectangleOnly) {
    context.setFontColor(kWhiteCColor);
    context.setFont(kNormalFontSmall, 12);
    context.drawString("HH", CRect(0, 0, 20, 10), false, kLeftText);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The font colour is white, so a red channel above 128 marks text ink. Rows 0..9 lie
            // inside the string's rectangle and rows 10..19 outside it.
            if (pixel(context, x, y).red > 128) {
                ++(y < 10 ? inside : outside);
            }
        }
    }
    // More than four bright pixels shows the string was drawn at all.
    EXPECT_GT(inside, 4);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(context.getStringWidth("HH"), context.getStringWidth("H"));
}

// A 4 x 4 bitmap: columns 0 and 1 red, 2 and 3 pure green; row 3 is white.
juce::Image redGreenImage() {
    return kittest::makeImage(
        4, 4, [](int x, int y) { return y == 3 ? kWhiteCColor : (x < 2 ? kRedCColor : kGreenCColor); });
}

// drawTransparent leaves out pure green until another transparent colour is set. After
// setTransparentColor(red), red is left out and green is drawn.
TEST_F(DrawTest, BitmapDrawTransparentKeysOutPureGreen) {
    CBitmap bitmap(redGreenImage());
    context.setFillColor(kBlueCColor);
    context.drawRect(CRect(0, 0, 20, 20), kDrawFilled);

    bitmap.draw(&context, CRect(0, 0, 4, 4));
    EXPECT_EQ(pixel(context, 0, 0), kRedCColor);
    EXPECT_EQ(pixel(context, 3, 0), kGreenCColor);

    bitmap.drawTransparent(&context, CRect(10, 0, 14, 4));
    EXPECT_EQ(pixel(context, 10, 0), kRedCColor);
    // Source (3, 0) is pure green, so the blue fill shows through. Row 3 is white and is drawn.
    EXPECT_EQ(pixel(context, 13, 0), kBlueCColor);
    EXPECT_EQ(pixel(context, 13, 3), kWhiteCColor);

    bitmap.setTransparentColor(kRedCColor);
    bitmap.drawTransparent(&context, CRect(0, 10, 4, 14));
    EXPECT_EQ(pixel(context, 0, 10), kBlueCColor);
    EXPECT_EQ(pixel(context, 3, 10), kGreenCColor);
}

TEST_F(DrawTest, AlphaBlendAt128LandsAboutHalfWay) {
    CBitmap white(kittest::makeImage(4, 4, [](int, int) { return kWhiteCColor; }));
    // Over the black background, alpha 128 gives about 128 per channel, 255 gives the full white,
    // and 0 leaves the background.
    white.drawAlphaBlend(&context, CRect(0, 0, 4, 4), CPoint(0, 0), 128);
    white.drawAlphaBlend(&context, CRect(5, 0, 9, 4), CPoint(0, 0), 255);
    white.drawAlphaBlend(&context, CRect(10, 0, 14, 4), CPoint(0, 0), 0);
    EXPECT_NEAR(pixel(context, 1, 1).red, 128, 2);
    EXPECT_NEAR(pixel(context, 1, 1).green, 128, 2);
    EXPECT_EQ(pixel(context, 6, 1), kWhiteCColor);
    EXPECT_EQ(pixel(context, 11, 1), kBackground);
}

// A bitmap whose pixel (x, y) encodes its own position.
juce::Image positionImage(int w, int h) {
    // Pixel (x, y) gets red 40 + 20x and green 40 + 20y, so (3, 3) gives (100, 100, 200). The
    // channels fit a byte up to x or y of 10.
    return kittest::makeImage(w, h, [](int x, int y) {
        return MakeCColor(static_cast<std::uint8_t>(40 + 20 * x), static_cast<std::uint8_t>(40 + 20 * y),
                          200);
    });
}
// Must stay in step with positionImage's formula, since the tests use it as the expected colour.
CColor positionColor(int x, int y) {
    return MakeCColor(static_cast<std::uint8_t>(40 + 20 * x), static_cast<std::uint8_t>(40 + 20 * y), 200);
}

TEST_F(DrawTest, BitmapSourceOffsetAndSourceOutsideTheBitmapAreClipped) {
    CBitmap bitmap(positionImage(4, 4));
    // Offset (2, 1): destination columns 0..1 take source columns 2..3; the rest lies outside.
    bitmap.draw(&context, CRect(0, 0, 4, 4), CPoint(2, 1));
    EXPECT_EQ(pixel(context, 0, 0), positionColor(2, 1));
    EXPECT_EQ(pixel(context, 1, 2), positionColor(3, 3));
    EXPECT_EQ(pixel(context, 2, 0), kBackground);
    EXPECT_EQ(pixel(context, 0, 3), kBackground);

    // A negative offset leaves the first row and column alone.
    bitmap.draw(&context, CRect(10, 10, 14, 14), CPoint(-1, -1));
    // Destination (10, 10) would read source (-1, -1), which lies outside the bitmap, so it is
    // skipped. (11, 11) reads source (0, 0).
    EXPECT_EQ(pixel(context, 10, 10), kBackground);
    EXPECT_EQ(pixel(context, 11, 11), positionColor(0, 0));
    EXPECT_EQ(pixel(context, 13, 13), positionColor(2, 2));

    // Entirely outside: nothing drawn, nothing read.
    bitmap.drawTransparent(&context, CRect(0, 10, 4, 14), CPoint(1000, 1000));
    bitmap.drawAlphaBlend(&context, CRect(0, 10, 4, 14), CPoint(-1000, 3), 200);
    EXPECT_EQ(pixel(context, 0, 10), kBackground);
    EXPECT_EQ(pixel(context, 3, 13), kBackground);
}

TEST_F(DrawTest, CopyFromTakesTheSourceOffsetAndStaysInsideTheSource) {
    COffscreenContext source(nullptr, 10, 10, kBackground);
    CBitmap(positionImage(10, 10)).draw(&source, CRect(0, 0, 10, 10));

    // Destination (2, 2) reads source (3, 4) and (5, 5) reads (6, 7). The rectangle ends before
    // column and row 6.
    source.copyFrom(&context, CRect(2, 2, 6, 6), CPoint(3, 4));
    EXPECT_EQ(pixel(context, 2, 2), positionColor(3, 4));
    EXPECT_EQ(pixel(context, 5, 5), positionColor(6, 7));
    EXPECT_EQ(pixel(context, 6, 6), kBackground);
    EXPECT_EQ(pixel(context, 1, 2), kBackground);

    // The rectangle would read source 8..11, but the source stops at 9, so (12, 12) stays
    // untouched.
    source.copyFrom(&context, CRect(10, 10, 14, 14), CPoint(8, 8));
    EXPECT_EQ(pixel(context, 10, 10), positionColor(8, 8));
    EXPECT_EQ(pixel(context, 11, 11), positionColor(9, 9));
    EXPECT_EQ(pixel(context, 12, 12), kBackground);

    // The destination's clip holds.
    context.setClipRect(CRect(15, 15, 16, 16));
    source.copyFrom(&context, CRect(14, 14, 18, 18), CPoint(0, 0));
    EXPECT_EQ(pixel(context, 15, 15), positionColor(1, 1));
    EXPECT_EQ(pixel(context, 14, 14), kBackground);
    EXPECT_EQ(pixel(context, 16, 16), kBackground);
}

} // namespace
