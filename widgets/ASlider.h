// Sliders: vertical faders bound to one parameter of the instrument.
//
// ASliderStyle is the shared look: an optional track drawn over the whole slider, a handle
// moved up and down over `travel` pixels (value 1 at the top, cursor line 0; value 0 at cursor
// line `travel`), an optional shadow under the handle, and for a stepped slider the number of
// positions it snaps to. ASlider is dragged up and down, relative to the press (128 pixels for
// the whole range, 2000 with shift or the right button; a stepped slider takes its height in
// pixels either way); the value does not jump to the pointer. It shows the knobs' value popup
// after more than a second of hovering and while pressed, and while MIDI learn is on a click on
// an assignable slider opens the learn window instead. A drag is one edit gesture (begin edit at
// the press, end edit at the release).
//
// GUI thread, except the receptor's setParameter, which only stores the cursor line and asks
// for a repaint.
#pragma once

#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"

#include <atomic>
#include <cstdint>

class AControlPopup;
class CBitmap;
class InstrumentInterface;

class ASliderStyle {
public:
    /// The handle rectangle is (handleLeft, handleTop) - (handleRight, handleBottom): x offsets
    /// from the slider's left edge, y offsets from the cursor line, in either order. `steps` is 0
    /// for a continuous slider, else the number of positions. Pure green is keyed out of the
    /// handle and the shadow. `track` and `shadow` may be null.
    ASliderStyle(CBitmap* track, CBitmap* handle, int width, int height, int handleLeft, int handleTop,
                 int handleRight, int handleBottom, int travel, int steps, CBitmap* shadow);

    /// Whether the slider snaps to positions. A style of fewer than two positions has no step
    /// between them and is continuous.
    bool isStepped() const { return steps >= 2; }

    CBitmap* track;
    CBitmap* handle;
    CBitmap* shadow;
    int steps;
    int width;
    int height;
    int handleLeft;
    int handleTop;
    int handleRight;
    int handleBottom;
    /// Pixels between value 1 (cursor line 0) and value 0 (cursor line travel).
    int travel;
};

class ASlider : public AAssignableComponent, public AParameterReceptor {
public:
    /// Hovering longer than this (ms) shows the popup.
    static constexpr int64_t kHoverDelay = 1000;

    /// A slider of parameter `id`, registered with the instrument's GuiInterface, of the style's
    /// size.
    ASlider(ASliderStyle* style, InstrumentInterface* instrument, int id, bool assignable);
    /// Deletes the popup; leaves the GuiInterface.
    ~ASlider() override;

    /// Receptor: moves the cursor to the value.
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;
    /// Shows the value popup beside the slider (nothing outside a panel or for a parameter
    /// without a name).
    virtual void showControlPopup();
    /// Hides it, and stops timing a hover.
    virtual void hideControlPopup();

    /// Sends `value` to the instrument unless it already holds it, and shows it at once.
    void setValue(float value);
    /// The cursor line of `value`: pixels from the top of the travel.
    int value2CursorPos(float value) const;

    void paint(CDrawContext* context, int px, int py) override;
    /// Shows the popup once a hover has lasted long enough.
    void idle() override;
    bool mouseMoved(int mx, int my) override;
    bool mouseDragged(int mx, int my) override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseReleased(int mx, int my) override;
    bool mouseExited() override;

    int getId() const { return id; }
    int getCursor() const { return cursor.load(std::memory_order_relaxed); }
    bool isPressed() const { return pressed; }
    ASliderStyle* getStyle() const { return style; }
    AControlPopup* getControlPopup() const { return popup; }

    /// Pixels of drag for the whole range, plainly and with shift or the right button.
    float dragRange;
    float fineDragRange;

private:
    /// Stores `line` as the cursor, asking for a repaint when it changed.
    void showCursor(int line);

    ASliderStyle* style;
    InstrumentInterface* instrument;
    int id;
    std::atomic<int> cursor{0};
    float startValue = 0.0f;
    int startY = 0;
    bool pressed = false;
    float activeDragRange;
    AControlPopup* popup = nullptr;
    int64_t hoverStart = 0;
};
