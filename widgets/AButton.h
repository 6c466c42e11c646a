// AButton: a push button that reports presses and releases to an AButtonListener and shows the
// frame of its bitmap that its status selects (frames stacked vertically, one button high). The
// listener decides what a press means and sets the status. It is no parameter receptor.
//
// GUI thread only.
#pragma once

#include "widgets/AComponent.h"

class AButton;
class CBitmap;
class InstrumentInterface;

class AButtonStyle {
public:
    /// A negative width takes the bitmap's width, a negative height half the bitmap's height
    /// (two stacked frames). Pure green is keyed out of the bitmap and the shadow. Any bitmap
    /// may be null.
    AButtonStyle(CBitmap* bitmap, int width, int height, CBitmap* shadow, CBitmap* disabledImage);

    CBitmap* bitmap;
    CBitmap* shadow;
    /// Shown instead of the status frame while the button is disabled.
    CBitmap* disabledImage;
    int width;
    int height;
};

class AButtonListener {
public:
    virtual ~AButtonListener() = default;
    /// `button` was pressed with the kit's button bits `buttons`.
    virtual void buttonPressed(AButton* button, long buttons) = 0;
    /// The press of `button` ended.
    virtual void buttonReleased(AButton* button) = 0;
};

class AButton : public AComponent {
public:
    /// A button of the style's size (without a style it gets its size from setBounds).
    AButton(AButtonStyle* style, InstrumentInterface* instrument);

    void setListener(AButtonListener* value) { listener = value; }
    AButtonListener* getListener() const { return listener; }
    /// The frame shown; a change asks for a repaint.
    void setStatus(int value);
    int getStatus() const { return status; }
    InstrumentInterface* getInstrument() const { return instrument; }

    /// The shadow over the background (when there is a shadow), then the disabled image or the
    /// status frame; nothing while invisible.
    void paint(CDrawContext* context, int px, int py) override;
    /// Taken by an enabled button, so that it can be hovered.
    bool mouseMoved(int mx, int my) override;
    /// An enabled button tells its listener.
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseReleased(int mx, int my) override;
    bool mouseExited() override;

private:
    AButtonStyle* style;
    int status = 0;
    AButtonListener* listener = nullptr;
    InstrumentInterface* instrument;
};
