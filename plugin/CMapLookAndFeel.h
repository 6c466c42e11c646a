#pragma once

// The look of every JUCE component the plug-in shows (message boxes, dialogs with their lists and
// menus, the tooltip window): JUCE's old-school look turned dark with two colours, with its own
// toggle buttons, tick boxes and table headers. The editor's own widgets do not use it.
// juceInit (plugin/JuceRuntime.h) makes it; it becomes JUCE's default look before the first window.

#include <juce_gui_basics/juce_gui_basics.h>

class CMapLookAndFeel : public juce::LookAndFeel_V1 {
public:
    /// Background of the dark look, opaque (41, 43, 42).
    static const juce::Colour kBackColor;
    /// Text and lines of the dark look, opaque (220, 224, 223).
    static const juce::Colour kForeColor;

    /// The base look with the dark colours set over it.
    CMapLookAndFeel();

    /// Tick box at 4 pixels from the left, centred vertically, s = min(H - 12, 15) pixels square;
    /// text from x = s + 9 in the toggle button's text colour, at half opacity when disabled.
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver,
                          bool buttonDown) override;
    /// Scroll bars are 14 pixels wide.
    int getDefaultScrollbarWidth() override;
    /// Back colour, with a faint line along the bottom and at the right edge of every column.
    void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;
    /// Column of width by height pixels: highlight under the mouse, sort triangle at the right,
    /// bold name in the fore colour to its left.
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                               const juce::String& columnName, int columnId, int width, int height,
                               bool mouseOver, bool mouseDown, int columnFlags) override;
    /// Tick box over (x, y, width, height), rounded to whole pixels: a 1-pixel frame and, when
    /// ticked, the box inset by 3 pixels filled, in the toggle button's text colour of component.
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float width,
                     float height, bool ticked, bool enabled, bool mouseOver, bool buttonDown) override;
};
