/*
 * Gives JUCE's V1 look a dark two-colour scheme and draws toggle buttons, tick boxes and table
 * headers in it. The constructor writes a table of colour ids once. The draw methods then read
 * those colours back through findColour, or use kBackColor and kForeColor directly.
 * drawToggleButton sizes a square from the button height and hands it to drawTickBox, so both draw
 * in the same toggle-button text colour.
 */
#include "plugin/CMapLookAndFeel.h"

#include <algorithm>

const juce::Colour CMapLookAndFeel::kBackColor = juce::Colour::fromRGB(41, 43, 42);
const juce::Colour CMapLookAndFeel::kForeColor = juce::Colour::fromRGB(220, 224, 223);

namespace {

// How much brighter the highlighted and "on" states are than the back colour.
constexpr float kHighlight = 0.4f;
// Faint lines of the table header: white at 20 %.
const juce::Colour kHeaderLineColour(0x33ffffffu);
// Sort triangle of a table header column: black at 60 %.
const juce::Colour kSortArrowColour(0x99000000u);
// Text may be squeezed horizontally down to this scale before it is cut.
constexpr float kMinimumHorizontalScale = 0.7f;

} // namespace

CMapLookAndFeel::CMapLookAndFeel() {
    const juce::Colour back = kBackColor;
    const juce::Colour fore = kForeColor;
    // A single highlight, the back colour brightened by 0.4, serves the "on" button, text
    // selection and the hovered menu row.
    const juce::Colour highlight = back.brighter(kHighlight);
    const std::pair<int, juce::Colour> colours[] = {
        {juce::TextButton::buttonColourId, juce::Colours::transparentBlack},
        {juce::TextButton::buttonOnColourId, highlight},
        {juce::TextButton::textColourOffId, fore},
        {juce::TextButton::textColourOnId, fore.brighter(kHighlight)},
        {juce::TextEditor::highlightColourId, highlight},
        {juce::ScrollBar::backgroundColourId, back},
        {juce::ScrollBar::thumbColourId, fore},
        {juce::PopupMenu::textColourId, fore},
        {juce::PopupMenu::backgroundColourId, back},
        {juce::PopupMenu::highlightedTextColourId, fore},
        {juce::PopupMenu::highlightedBackgroundColourId, highlight},
        {juce::ComboBox::textColourId, fore},
        {juce::ComboBox::backgroundColourId, back},
        {juce::ComboBox::outlineColourId, fore},
        {juce::ComboBox::buttonColourId, fore},
        {juce::Slider::trackColourId, juce::Colour::fromRGB(128, 128, 128)},
        {juce::AlertWindow::backgroundColourId, back},
        {juce::AlertWindow::textColourId, fore},
        {juce::AlertWindow::outlineColourId, fore},
        {juce::TooltipWindow::backgroundColourId, juce::Colour::fromRGB(119, 119, 121)},
        {juce::TooltipWindow::textColourId, fore},
        {juce::ListBox::backgroundColourId, back},
        {juce::ListBox::outlineColourId, fore},
        {juce::ListBox::textColourId, fore},
    };
    // Pairs are applied in table order; an id listed twice would keep its later colour.
    for (const auto& [id, colour] : colours) {
        setColour(id, colour);
    }
}

void CMapLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver,
                                       bool buttonDown) {
    const int width = button.getWidth();
    const int height = button.getHeight();
    // Passing true also counts focus held by a child of the button, and the outline covers its
    // whole bounds.
    if (button.hasKeyboardFocus(true)) {
        g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, width, height);
    }

    // The box is at most 15 pixels. A 20-pixel button gets 8, placed at y = (20 - 8) / 2 = 6; the
    // division is in integers before the conversion to float.
    const int box = std::min(height - 12, 15);
    drawTickBox(g, button, 4.0f, static_cast<float>((height - box) / 2), static_cast<float>(box),
                static_cast<float>(box), button.getToggleState(), button.isEnabled(), mouseOver, buttonDown);

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    // The font is 60 % of the height, capped at 15: a 20-pixel button gets 12-point text.
    g.setFont(juce::Font(std::min(0.6f * static_cast<float>(height), 15.0f)));
    if (!button.isEnabled()) {
        g.setOpacity(0.5f);
    }
    // The box starts at x = 4, so the text begins 5 pixels past its right edge.
    const int textX = box + 9;
    g.drawFittedText(button.getButtonText(), textX, 4, width - textX - 2, height - 8,
                     juce::Justification::centredLeft, 10, kMinimumHorizontalScale);
}

int CMapLookAndFeel::getDefaultScrollbarWidth() {
    return 14;
}

void CMapLookAndFeel::drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) {
    const int width = header.getWidth();
    const int height = header.getHeight();
    g.fillAll(kBackColor);
    g.setColour(kHeaderLineColour);
    g.fillRect(0, height - 1, width, 1);
    // Only visible columns are counted, walked from last to first. Each line sits one pixel inside
    // the column's right edge, stopping above the bottom line.
    for (int i = header.getNumColumns(true); --i >= 0;) {
        g.drawVerticalLine(header.getColumnPosition(i).getRight() - 1, 0.0f, static_cast<float>(height - 1));
    }
}

void CMapLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& /*header*/,
                                            const juce::String& columnName, int /*columnId*/, int width,
                                            int height, bool mouseOver, bool mouseDown, int columnFlags) {
    // A pressed column is filled with the plain back colour, the same as the header, so only
    // hovering shows a brighter fill.
    if (mouseDown) {
        g.fillAll(kBackColor);
    } else if (mouseOver) {
        g.fillAll(kBackColor.brighter(kHighlight));
    }

    int right = width - 4;
    constexpr int sorted =
        juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;
    // With height 20, sorted forwards gives top 7 and bottom 13, an upward triangle; backwards
    // swaps them to 13 and 7, pointing down. The width is 10, and the left corner is 12.5 pixels
    // left of width - 4.
    if ((columnFlags & sorted) != 0) {
        const float h = static_cast<float>(height);
        const float top =
            (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? h * 0.35f : h * 0.65f;
        const float bottom = h - top;
        const float w = h * 0.5f;
        const float x = static_cast<float>(right) - 1.25f * w;
        // The text limit moves to the triangle's left corner, so the name stops before the arrow.
        right = static_cast<int>(x);
        juce::Path arrow;
        arrow.addTriangle(x, bottom, x + w / 2, top, x + w, bottom);
        g.setColour(kSortArrowColour);
        g.fillPath(arrow);
    }

    g.setColour(kForeColor);
    g.setFont(juce::Font(static_cast<float>(height) * 0.5f, juce::Font::bold));
    // The name takes one line and is squeezed to 70 % width before being cut.
    g.drawFittedText(columnName, 4, 0, right - 4, height, juce::Justification::centredLeft, 1,
                     kMinimumHorizontalScale);
}

void CMapLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y,
                                  float width, float height, bool ticked, bool /*enabled*/,
                                  bool /*mouseOver*/, bool /*buttonDown*/) {
    const juce::Rectangle<int> box(juce::roundToInt(x), juce::roundToInt(y), juce::roundToInt(width),
                                   juce::roundToInt(height));
    g.setColour(component.findColour(juce::ToggleButton::textColourId));
    g.drawRect(box);
    if (ticked) {
        // With reduced(3) each side moves in 3 pixels, so a 15-pixel box gets a 9 by 9 fill.
        g.fillRect(box.reduced(3));
    }
}
