// AChoice: a field that shows the chosen entry of a list of texts and, when clicked, drops down
// the kit's option menu with every entry; the pick is reported to an AChoiceListener. The field
// is set by its owner (setValue), which the listener is not told of.
//
// The menu pops up through the widget host (AFrame::showMenu) at the field's top-left corner:
// JUCE's pop-up menu in a host, the scripted answer of the GUI seam in tests. A pick outside the
// list, or a dismissed menu, changes nothing.
//
// GUI thread only.
#pragma once

#include "platform/vstgui/CView.h"
#include "widgets/AComponent.h"

#include <string>
#include <vector>

class AChoice;
class CBitmap;
class COptionMenu;

class AChoiceStyle {
public:
    /// A list of `count` entries copied from `texts` (a null text is an empty entry), drawn in
    /// `font` at `fontSize` with the kit's style bits `fontStyle`, in `textColour` (or
    /// `disabledTextColour` on a disabled field), over `background` (may be null).
    AChoiceStyle(const char* const* texts, int count, CFont font, int fontSize, long fontStyle,
                 const CColor& textColour, const CColor& disabledTextColour, CBitmap* background);

    /// The text of entry `index`; empty outside the list.
    const char* getChoice(int index) const;
    int getNbChoice() const { return count; }
    /// The entry that stands for `value`: the value itself for this list.
    int lookupChoiceValue(int value) const { return value; }

    int count;
    std::vector<std::string> texts;
    CFont font;
    long fontSize;
    long fontStyle;
    CColor textColour;
    CColor disabledTextColour;
    CBitmap* background;
};

class AChoiceListener {
public:
    virtual ~AChoiceListener() = default;
    /// The user picked entry `index` of `choice`.
    virtual void choiceChanged(AChoice* choice, int index) = 0;
};

class AChoice : public AComponent, public CControlListener {
public:
    /// Entries per column of the dropped-down menu.
    static constexpr long kItemsPerColumn = 24;

    /// A field over the style's entries showing entry 0; `listener` may be null. The field gets
    /// its size from its panel (setBounds).
    AChoice(AChoiceStyle* style, AChoiceListener* listener);
    /// Takes the menu off the screen and lets it go.
    ~AChoice() override;

    /// Shows the entry standing for `value`, held within the list; the listener is not told.
    void setValue(int value);
    int getIndex() const { return index; }

    /// Paints the whole field at (px, py).
    void paint(CDrawContext* context, int px, int py) override;
    /// Paints the part `area` of the field at (px, py): background, then the chosen text centred.
    void paint(CDrawContext* context, int px, int py, const CRect& area) override;
    /// Drops the menu down (an enabled field in a widget host); taken in every case.
    bool mousePressed(int mx, int my, long buttons) override;
    /// The menu's answer: the picked entry becomes the chosen one and the listener hears of it.
    void valueChanged(CControl* control) override;

    COptionMenu* getMenu() const { return menu; }
    AChoiceStyle* getStyle() const { return style; }

private:
    AChoiceListener* listener;
    AChoiceStyle* style;
    int index = 0;
    COptionMenu* menu;
};
