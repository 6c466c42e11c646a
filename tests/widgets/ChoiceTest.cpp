// Choices and selectors: the option menu of a choice through the GUI seam (pick, dismissal,
// entries outside the list, disabled fields), its value set by the owner; the labels a selector
// shows, its clicks and drags against the values written, and the pictures of both.

#include "WidgetTestSupport.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/AChoice.h"
#include "widgets/ASelect.h"

#include <gtest/gtest.h>

#include <string>

using kittest::pixel;
using widgettest::Log;

namespace {

constexpr CColor kField = MakeCColor(60, 60, 60);
constexpr CColor kText = MakeCColor(255, 255, 255);

struct Picks : AChoiceListener {
    std::vector<int> indices;
    void choiceChanged(AChoice*, int index) override { indices.push_back(index); }
};

/// Whether any pixel of `box` has the colour.
bool anyPixel(const COffscreenContext& screen, const CRect& box, const CColor& colour) {
    // Scans from left and top up to, but not including, right and bottom.
    for (CCoord y = box.top; y < box.bottom; ++y) {
        for (CCoord x = box.left; x < box.right; ++x) {
            if (pixel(screen, static_cast<int>(x), static_cast<int>(y)) == colour) {
                return true;
            }
        }
    }
    return false;
}

class ChoiceTest : public widgettest::WidgetFixture {
protected:
    const char* const entries[4] = {"Sine", "Saw", "Square", "Noise"};
    Picks picks;
    AChoiceStyle style{entries, 4, kNormalFontSmall, 12, kNormalFace, kText, kGreyCColor, nullptr};

    // Places a field at x, y with a size of 80 by 16, reporting to picks.
    AChoice* choice(int x = 50, int y = 40) { return add(new AChoice(&style, &picks), x, y, 80, 16); }
};

TEST_F(ChoiceTest, AClickDropsTheMenuDownAtTheFieldAndAPickIsReported) {
    AChoice* field = choice(50, 40);
    ASSERT_EQ(field->getMenu()->getNbEntries(), 4);
    // Four entries fit in the 24 rows of one column.
    EXPECT_EQ(field->getMenu()->getNbItemsPerColumn(), 24);
    EXPECT_EQ(field->getMenu()->getEntry(2)->getTitle(), "Square");

    // pickEntry sets the answer the GUI seam gives to the next menu request; 60,45 lies inside the
    // field, which spans 50 to 130 and 40 to 56.
    seam.pickEntry({2});
    click(60, 45);
    EXPECT_EQ(seam.requests().size(), 1u);
    // The menu's view is a rect of zero size at the field's top-left corner.
    EXPECT_EQ(field->getMenu()->getViewSize(), CRect(50, 40, 50, 40)) << "at the field's corner";
    EXPECT_EQ(picks.indices, (std::vector<int>{2}));
    EXPECT_EQ(field->getIndex(), 2);
    // After a pick the menu leaves both the host and the frame.
    EXPECT_EQ(host->getMenu(), nullptr) << "the pick hides the menu";
    EXPECT_FALSE(frame->isChild(field->getMenu()));

    // Dismissed: nothing changes and nobody hears of it.
    seam.dismissMenu();
    click(60, 45);
    EXPECT_EQ(picks.indices.size(), 1u);
    EXPECT_EQ(field->getIndex(), 2);

    // A disabled field takes the press and drops nothing down.
    field->setEnabled(false);
    seam.pickEntry({0});
    click(60, 45);
    // The count stays at 2 from the two earlier clicks; the queued pick 0 is never used, so the
    // index stays 2.
    EXPECT_EQ(seam.requests().size(), 2u);
    EXPECT_EQ(field->getIndex(), 2);
}

TEST_F(ChoiceTest, MenuResultsOutsideTheListAndOwnerValuesReachNoListener) {
    AChoice* field = choice();
    // A menu result outside 0 to 3 leaves the index at 0, and a null control is ignored; neither
    // reaches the listener.
    for (float value : {-1.0f, 4.0f, 17.0f}) {
        CControl result(CRect(0, 0, 0, 0));
        result.setValue(value);
        field->valueChanged(&result);
        EXPECT_EQ(field->getIndex(), 0) << value;
    }
    field->valueChanged(nullptr);
    EXPECT_TRUE(picks.indices.empty());

    const struct {
        int value, shown;
    } cases[] = {{3, 3}, {200, 3}, {1, 1}, {-5, 0}};
    for (const auto& c : cases) {
        field->setValue(c.value);
        EXPECT_EQ(field->getIndex(), c.shown) << c.value;
    }
    EXPECT_TRUE(picks.indices.empty());

    // A list of 120 entries, more than fit in one column of 24, to check that clamping uses the
    // last index, 119.
    const char* many[120];
    for (const char*& text : many) {
        text = "x";
    }
    AChoiceStyle long_style(many, 120, kNormalFontSmall, 12, kNormalFace, kText, kGreyCColor, nullptr);
    // A field may have a null listener.
    AChoice* big = add(new AChoice(&long_style, nullptr), 200, 40, 80, 16);
    big->setValue(200);
    EXPECT_EQ(big->getIndex(), 119);
}

TEST_F(ChoiceTest, AFieldGoneWhileItsMenuHangsOnTheFrameTakesTheMenuWithIt) {
    AChoice* field = choice();
    seam.dismissMenu();
    click(60, 45);
    // The dismissed menu is still a child of the frame when its field is destroyed by the clear
    // below.
    ASSERT_TRUE(frame->isChild(field->getMenu())) << "a dismissed menu stays until the next one";
    widgets.clear(); // the fixture checks that no kit object is left alive
    EXPECT_EQ(host->getMenu(), nullptr);
}

TEST_F(ChoiceTest, TheFieldShowsTheChosenTextOverItsBackground) {
    CBitmap* back = bitmap(widgettest::filmstrip(80, 16, {kField}));
    AChoiceStyle styled(entries, 4, kNormalFontSmall, 12, kBoldFace, kText, kGreyCColor, back);
    AChoice* field = add(new AChoice(&styled, nullptr), 50, 40, 80, 16);
    COffscreenContext screen(nullptr, kWidth, kHeight);
    draw(screen);
    // 51,41 is inside the field, where the background bitmap shows.
    EXPECT_EQ(pixel(screen, 51, 41), kField);
    EXPECT_TRUE(anyPixel(screen, CRect(50, 40, 130, 56), kText)) << "the text";

    field->setValue(1);
    field->setEnabled(false);
    draw(screen);
    // While disabled, the text is drawn in the style's grey and no pixel of the white text colour
    // remains.
    EXPECT_FALSE(anyPixel(screen, CRect(50, 40, 130, 56), kText)) << "disabled: the other colour";
    EXPECT_TRUE(anyPixel(screen, CRect(50, 40, 130, 56), kGreyCColor));

    // Without a background: the panel's.
    widgets.clear();
    choice(50, 40);
    draw(screen);
    // With no background bitmap, the panel's blue shows through the field.
    EXPECT_EQ(pixel(screen, 51, 41), kBlueCColor);
    kittest::writePngOnFailure(screen);
}

// ---------------------------------------------------------------------------------------------
// Selectors

constexpr int kSelectId = 30;

class SelectTest : public widgettest::WidgetFixture {
protected:
    const char* const labels[8] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    CBitmap* back = bitmap(widgettest::filmstrip(40, 20, {kField}));
    ASelectStyle style{back, 40, 20, 12, kText};

    // The instrument's value is stored before the selector is built, so it starts from that value;
    // it sits at 100,100 with the style's size of 40 by 20.
    ASelect* select(int count, float value) {
        instrument.values[kSelectId] = value;
        return add(new ASelect(&style, &instrument, kSelectId, labels, count), 100, 100);
    }
};

TEST_F(SelectTest, ValuesStandForTheNearestLabel) {
    ASelect* widget = select(4, 0.0f);
    const struct {
        float value;
        int index;
    } cases[] = {{0.0f, 0}, {0.16f, 0}, {1.0f / 6, 1}, {0.49f, 1}, {0.5f, 2}, {0.84f, 3}, {1.0f, 3}};
    for (const auto& c : cases) {
        // The index is the nearest of the count evenly spaced values; for 4 labels the steps are
        // thirds, so 0.16 gives 0.48 of a step, index 0; 1/6 gives 0.5, index 1; 0.49 gives 1.47,
        // index 1; 0.5 gives 1.5, index 2; and 0.84 gives 2.52, index 3.
        EXPECT_EQ(widget->indexOf(c.value), c.index) << c.value;
    }
}

TEST_F(SelectTest, ClicksStepThroughTheLabelsAndWrapAround) {
    const struct {
        int count;
        float value;
        long buttons;
        float sent;
    } cases[] = {
        {4, 1.0f, kLButton, 0.0f},     {4, 1.0f, kLButton | kShift, 2.0f / 3},
        {4, 1.0f, kRButton, 2.0f / 3}, {4, 0.0f, kLButton, 1.0f / 3},
        {4, 0.0f, kRButton, 1.0f},     {8, 3.0f / 7, kLButton, 4.0f / 7},
        {2, 1.0f, kLButton, 0.0f},
    };
    for (const auto& c : cases) {
        select(c.count, c.value);
        // A left click steps up and wraps from the last label to 0; shift or the right button
        // steps down, wrapping from 0 to 1; for example, 8 labels at 3/7 step to 4/7.
        click(110, 110, c.buttons);
        EXPECT_EQ(instrument.take(), (Log{widgettest::entry("set", kSelectId, c.sent)}))
            << c.count << " labels at " << c.value << ", buttons " << c.buttons;
        widgets.clear();
    }
}

TEST_F(SelectTest, DragsMoveThroughTheListIn256PixelsAndSendEveryStep) {
    const struct {
        const char* what;
        int count;
        float value;
        int up;
        float sent;
    } cases[] = {
        {"4 labels, 64 up: one", 4, 0.0f, 64, 1.0f / 3},
        {"8 labels, 64 up: two", 8, 0.0f, 64, 2.0f / 7},
        {"4 labels, 64 down from the top", 4, 1.0f, -64, 2.0f / 3},
        {"past the end", 4, 0.5f, 500, 1.0f},
        {"past the start", 4, 0.5f, -500, 0.0f},
    };
    for (const auto& c : cases) {
        select(c.count, c.value);
        press(110, 110);
        // The second drag moves only sideways, 110 to 112, and still sends the value again, which
        // is why every case expects the same value twice.
        drag(110, 110 - c.up);
        drag(112, 110 - c.up);
        release(112, 110 - c.up);
        const std::string sent = widgettest::entry("set", kSelectId, c.sent);
        EXPECT_EQ(instrument.take(), (Log{sent, sent})) << c.what << ": no step at the release";
        widgets.clear();
    }

    // A drag that never leaves the starting label counts as none: the release still steps.
    select(4, 0.0f);
    press(110, 110);
    drag(110, 100);
    release(110, 100);
    // A drag of 10 pixels stays on the first label and sends 0; the release then steps one label,
    // to 1/3, as a click would.
    EXPECT_EQ(instrument.take(), (Log{"set 30 0", "set 30 0.333333"}));
}

TEST_F(SelectTest, TheLabelOfTheInstrumentsValueIsDrawnOverTheBitmap) {
    ASelect* widget = select(4, 1.0f / 3);
    COffscreenContext screen(nullptr, kWidth, kHeight);
    draw(screen);
    EXPECT_EQ(pixel(screen, 100, 100), kField);
    // 139,119 is the selector's last pixel; 140 already shows the panel's background.
    EXPECT_EQ(pixel(screen, 139, 119), kField);
    EXPECT_EQ(pixel(screen, 140, 119), kBlueCColor);
    EXPECT_TRUE(anyPixel(screen, CRect(100, 100, 140, 120), kText));

    // A value outside the list draws no label; a value from the instrument asks for a repaint.
    instrument.values[kSelectId] = 2.0f;
    widget->setUpToDate(true);
    // The value arrives through the instrument's GuiInterface, which reaches the selector and
    // marks it for a repaint; 2.0 lies outside 0 to 1.
    instrument.gui.setParameter(kSelectId, 2.0f);
    EXPECT_FALSE(widget->isUpToDate());
    draw(screen);
    EXPECT_FALSE(anyPixel(screen, CRect(100, 100, 140, 120), kText));
    kittest::writePngOnFailure(screen);
}

} // namespace
