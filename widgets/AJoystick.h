// AJoystick: a two-axis pad bound to two parameters of the instrument, one per axis. A drag
// anywhere on the pad moves both values at once, relative to the press (200 pixels for the
// range of each axis; right raises x, up raises y), each held within 0..1; the press itself
// moves nothing. A drag is one edit gesture of both parameters. A handle of 81 frames (a 9 x 9
// grid of views of the stick, picked from the position) and a stick strip follow the values.
// While MIDI learn is on, a press on an assignable pad also opens the learn window, for y with
// shift or the right button and for x otherwise, and then drags as usual.
//
// GUI thread, except the receptor's setParameter, which only stores a value and asks for a
// repaint.
#pragma once

#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"

#include <atomic>

class CBitmap;
class InstrumentInterface;

class AJoystickStyle {
public:
    /// `handle` (required) holds 81 frames of handleWidth x handleHeight stacked vertically;
    /// `background` and `stick` may be null. (originX, originY) is the handle centre for x 0
    /// and y 1; rangeX and rangeY the pixels it travels over each axis. `unused` is kept for the
    /// style tables. Pure green is keyed out of the handle.
    AJoystickStyle(CBitmap* background, CBitmap* handle, CBitmap* stick, int width, int height, int originX,
                   int originY, int handleWidth, int handleHeight, int rangeX, int rangeY, int unused);

    CBitmap* background;
    CBitmap* handle;
    CBitmap* stick;
    int width;
    int height;
    int originX;
    int originY;
    int rangeX;
    int rangeY;
    int handleWidth;
    int handleHeight;
};

class AJoystick : public AAssignableComponent, public AParameterReceptor {
public:
    /// Pixels of drag for the range of one axis.
    static constexpr double kDragRange = 200.0;
    /// Handle frames per row and column of the grid.
    static constexpr int kGrid = 9;

    /// A pad of `xId` and `yId`, registered with the instrument's GuiInterface for both; its
    /// size comes from its panel (setBounds).
    AJoystick(AJoystickStyle* style, InstrumentInterface* instrument, int xId, int yId, bool assignable);
    ~AJoystick() override;

    /// Receptor: the value of the axis of `id`; other ids are ignored.
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;

    /// Sends `value` for the x (y) axis and shows it.
    void setValueX(float value);
    void setValueY(float value);
    float getValueX() const { return xValue.load(std::memory_order_relaxed); }
    float getValueY() const { return yValue.load(std::memory_order_relaxed); }

    /// The handle frame of the values: rows from y 1 (row 0) down to y 0 (row 8), columns from
    /// x 0 to x 1, running left to right on even rows and right to left on odd ones.
    static int handleFrame(float xv, float yv);

    /// Background, stick and handle, whether or not visible.
    void paint(CDrawContext* context, int px, int py) override;
    bool mouseMoved(int mx, int my) override;
    bool mouseDragged(int mx, int my) override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseReleased(int mx, int my) override;
    bool mouseExited() override;

    int getXId() const { return xId; }
    int getYId() const { return yId; }
    bool isDragging() const { return dragging; }

private:
    AJoystickStyle* style;
    InstrumentInterface* instrument;
    int xId;
    int yId;
    std::atomic<float> xValue{0.0f};
    std::atomic<float> yValue{0.0f};
    float pressXValue = 0.0f;
    float pressYValue = 0.0f;
    int pressX = 0;
    int pressY = 0;
    bool dragging = false;
};
