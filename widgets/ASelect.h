// ASelect: a selector bound to a parameter of the instrument, showing the label of the
// parameter's value over a bitmap. Value v of a selector of `count` labels stands for label
// integer part of (count - 1) x v + 0.5; label i is sent as i / (count - 1).
//
// A click without a drag steps to the next label (to the previous one with shift or the right
// button), wrapping around; a drag up or down moves through the labels, 256 pixels for the whole
// list whatever its length, and sends its value at every step. A selector takes no part in MIDI
// learn and brackets no edit gesture.
//
// GUI thread, except the receptor's setParameter, which only asks for a repaint.
#pragma once

#include "widgets/AComponent.h"
#include "widgets/AParameterReceptor.h"

class CBitmap;
class InstrumentInterface;

class ASelectStyle {
public:
    /// Background `bitmap` (required) of width x height; labels in `textColour` at `fontSize`.
    ASelectStyle(CBitmap* bitmap, int width, int height, int fontSize, const CColor& textColour);

    CBitmap* bitmap;
    int width;
    int height;
    int fontSize;
    CColor textColour;
};

class ASelect : public AComponent, public AParameterReceptor {
public:
    /// Pixels of drag for the whole list.
    static constexpr double kDragRange = 256.0;

    /// A selector of parameter `id` over `count` labels (kept, not copied: they outlive the
    /// selector), registered with the instrument's GuiInterface, of the style's size.
    ASelect(ASelectStyle* style, InstrumentInterface* instrument, int id, const char* const* labels,
            int count);
    ~ASelect() override;

    /// Receptor: asks for a repaint (the value is read again at the next paint).
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;

    /// Sends `value` and asks for a repaint.
    void setValue(float value);
    /// The label index of `value` (may lie outside the list for a value outside 0..1).
    int indexOf(float value) const;

    /// Paints the whole selector at (px, py).
    void paint(CDrawContext* context, int px, int py) override;
    /// Paints the part `area`: the bitmap, then the label of the current value, centred.
    void paint(CDrawContext* context, int px, int py, const CRect& area) override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseDragged(int mx, int my) override;
    bool mouseReleased(int mx, int my) override;

    int getId() const { return id; }
    int getCount() const { return count; }

private:
    /// The value of label `i`.
    float valueOf(int i) const;

    ASelectStyle* style;
    const char* const* labels;
    int id;
    int count;
    InstrumentInterface* instrument;
    bool moved = false;
    long pressButtons = 0;
    float startIndex = 0.0f;
    int startY = 0;
};
