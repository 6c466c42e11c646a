// AModulationInput: an input jack that also sets the amount of its modulation. A press inside its
// inner square (or on an unplugged jack) is a cable operation as on any input jack; a press
// elsewhere on a plugged jack drags the amount up and down (128 pixels for the whole range, 2000
// with shift or the right button) with a value popup beside the jack. Its frame shows the amount
// (frame 31 while unplugged). While MIDI learn is on, a press learns the amount parameter.
//
// GUI thread, except setParameter, which only asks for a repaint.
#pragma once

#include "cables/ACable.h"

class AControlPopup;

class AModulationInput : public ACableInput {
public:
    static constexpr int32_t DRAG_OFF = 0;
    static constexpr int32_t DRAG_CONNECTION = 1;
    static constexpr int32_t DRAG_AMOUNT = 2;
    /// Local points of the inner square: both coordinates in kInnerFirst..kInnerLast.
    static constexpr int kInnerFirst = 6;
    static constexpr int kInnerLast = 13;
    /// Frame shown while unplugged.
    static constexpr int kUnpluggedFrame = 31;
    static constexpr double kPixelsPerRange = 128.0;
    static constexpr double kFinePixelsPerRange = 2000.0;
    /// Content positions beyond which the popup opens to the left (above).
    static constexpr int kPopupLeftFrom = 500;
    static constexpr int kPopupAboveFrom = 400;

    /// The input of cable parameter `id` whose modulation amount (0..1) is parameter `amountId`;
    /// registered with the GuiInterface under both.
    AModulationInput(ACableConnectorStyle* style, InstrumentInterface* instrument, int32_t id,
                     int32_t amountId, const char* name, int32_t signalType);
    /// Deletes a popup still shown and ends an amount gesture still open.
    ~AModulationInput() override;

    /// The amount id asks for a repaint; other ids are handled as by an input jack.
    void setParameter(int id, float value) override;
    /// Sends the amount to the instrument, refreshes the popup and asks for a repaint.
    virtual void setAmountValue(float amount);

    void paint(CDrawContext* context, int px, int py) override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseDragged(int mx, int my) override;
    bool mouseReleased(int mx, int my) override;

    int32_t getAmountId() const { return amountId; }
    int32_t getDragMode() const { return dragMode; }
    double getPixelsPerRange() const { return pixelsPerRange; }
    AControlPopup* getPopup() const { return popup; }

private:
    /// Hides and deletes the popup, and ends the amount gesture.
    void endAmountDrag();

    int32_t amountId;
    int32_t dragMode = DRAG_OFF;
    int32_t pressX = 0;
    int32_t pressY = 0;
    double startAmount = 0.0;
    AControlPopup* popup = nullptr;
    double pixelsPerRange = kPixelsPerRange;
};
