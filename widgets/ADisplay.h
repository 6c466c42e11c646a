// ADisplay: a text field set by its owner (it is no parameter receptor and takes no mouse
// input), showing up to kMaxText characters over its style's bitmap or over the panel's
// background. A longer text is cut to its first kMaxText characters.
//
// GUI thread only.
#pragma once

#include "widgets/AAssignableComponent.h"

class CBitmap;

class ADisplayStyle {
public:
    /// Text at `fontSize` with the kit's style bits `fontStyle`, aligned horizontally by
    /// `alignment` (0 left, 1 centre, 2 right), in `textColour`, over `bitmap` (may be null).
    ADisplayStyle(CBitmap* bitmap, int width, int height, int fontSize, const CColor& textColour,
                  int alignment, int fontStyle);
    virtual ~ADisplayStyle();

    CBitmap* bitmap;
    int width;
    int height;
    int fontSize;
    int alignment;
    int fontStyle;
    CColor textColour;
};

class ADisplay : public AAssignableComponent {
public:
    /// Characters a display keeps.
    static constexpr int kMaxText = 255;

    /// A display of the style's size showing `text` (null: empty).
    ADisplay(ADisplayStyle* style, const char* text, bool assignable);

    /// Shows `value` (null: empty), cut to kMaxText characters.
    void setText(const char* value);
    const char* getText() const { return text; }
    /// Draws with `value` from now on; the display keeps its size.
    void setStyle(ADisplayStyle* value);
    ADisplayStyle* getStyle() const { return style; }

    /// The bitmap or the background, then the text; nothing while invisible.
    void paint(CDrawContext* context, int px, int py) override;

private:
    ADisplayStyle* style;
    char text[kMaxText + 1] = {};
};
