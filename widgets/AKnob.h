// Knobs: rotary controls whose filmstrip frame follows a parameter of the instrument.
//
// AKnobStyle is the shared look of a family of knobs (the filmstrip, its frame size and count,
// the angles of circular mode, and what a click does). AKnob is turned by dragging, around its
// centre (circular mode) or up and down (linear mode, 128 pixels for the whole range, 2000 in
// fine mode under shift or the right button); alt flips the host's mode. With a second
// parameter, shift or the right button drag that one instead. A double click (when the style
// sets a double-click time) resets the value to the style's default; a click without a drag
// steps through the frames when the style asks for it; a knob may spring back to a rest value
// after release. Its value popup shows after more than a second of hovering and while pressed.
// While MIDI learn is on, a click on an assignable knob opens the learn window instead.
//
// Angles are measured clockwise on the screen from straight down: down 0, left pi/2, up pi,
// right 3 pi/2. The default range runs from about 30 to about 330 degrees.
//
// GUI thread, except the receptor's setParameter, which only stores the frame and asks for a
// repaint.
#pragma once

#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"

#include <atomic>
#include <cstdint>

class AControlPopup;
class APanel;
class CBitmap;
class InstrumentInterface;

class AKnobStyle {
public:
    /// Frame k of `bitmap` occupies rows k x height to (k + 1) x height - 1. A transparent style
    /// draws the bitmap with pure green keyed out; the shadow (a filmstrip of the same layout,
    /// may be null) always has green keyed out.
    AKnobStyle(CBitmap* bitmap, int width, int height, int frames, bool transparent, CBitmap* shadow);

    CBitmap* bitmap;
    CBitmap* shadow;
    int width;
    int height;
    /// At least 1 (at least 2 for ADoubleKnob).
    int frames;
    bool transparent;
    /// Circular drags may jump between the ends of the range; ADoubleKnob rounds values to frame
    /// steps.
    bool allowJump = false;
    /// Angle of value 0 and of value 1 in circular mode, in radians.
    float startAngle = 0.5233333f;
    float endAngle = 5.7566667f;
    /// Centre of rotation inside the knob.
    int centreX;
    int centreY;
    /// False forces linear mode.
    bool circularAllowed = true;
    /// Frames shown in reverse order.
    bool reversed = false;
    /// A click without a drag advances the value by one frame.
    bool steppedClick = false;
    /// Value set by a double click.
    float defaultValue = 0.5f;
    /// Double-click window in ms; 0 switches double clicks off.
    int32_t doubleClickTime = 0;
    /// The knob returns to its rest value after release.
    bool springBack = false;
};

class AKnob : public AAssignableComponent, public AParameterReceptor {
public:
    /// Mode of a drag: around the centre, or up and down.
    enum Mode { kCircular = 0, kLinear = 2 };
    /// Hovering longer than this (ms) shows the popup.
    static constexpr int64_t kHoverDelay = 1000;

    /// A knob of `primaryId` (and `secondId` under shift or the right button; -1 for none),
    /// registered with the instrument's GuiInterface for both. Its size is the style's frame.
    AKnob(AKnobStyle* style, InstrumentInterface* instrument, int primaryId, int secondId, bool assignable);
    /// Deletes the popup; leaves the GuiInterface.
    ~AKnob() override;

    /// Takes the style's size and shows the current value in its frames.
    virtual void setStyle(AKnobStyle* style);
    /// Sends `value` to the instrument for the current id (unchanged and unclamped) and shows its
    /// frame at once.
    virtual void setValue(float value);
    /// The instrument's value of the current id.
    virtual float getValue();
    /// Receptor: the primary id's value moves the frame; both ids refresh the popup.
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;
    /// Shows the popup beside the knob (nothing outside a panel).
    virtual void showControlPopup();
    /// Hides it, and stops timing a hover.
    virtual void hideControlPopup();

    void paint(CDrawContext* context, int px, int py) override;
    /// Moves the spring and shows the popup once a hover has lasted long enough.
    void idle() override;
    bool mouseMoved(int mx, int my) override;
    bool mouseDragged(int mx, int my) override;
    bool mousePressed(int mx, int my, long buttons) override;
    bool mouseReleased(int mx, int my) override;
    bool mouseExited() override;

    /// A label the panels may give; the knob never draws it.
    void setName(const char* text) { name = text; }
    const char* getName() const { return name; }

    /// The frame index of `value` for `frames` frames: the integer part of frames x value, held
    /// within 0 .. frames - 1 (not-a-number gives 0).
    static int frameOf(double value, int frames);

    AKnobStyle* getStyle() const { return style; }
    int getFrame() const { return frame.load(std::memory_order_relaxed); }
    int getPrimaryId() const { return primaryId; }
    int getSecondId() const { return secondId; }
    int getCurrentId() const { return currentId; }
    int getMode() const { return mode; }
    bool isPressed() const { return pressed; }
    AControlPopup* getControlPopup() const { return popup; }

    // Public tuning, as the pages set it.
    float restValue = 0.5f;
    int64_t springTime = 200;
    float dragRange = 128.0f;
    float fineDragRange = 2000.0f;

protected:
    /// The value under the pointer (own coordinates) in circular mode; `current` when the point
    /// is the centre, or when the move would jump between the ends of the range.
    float getValueFromPosition(int mx, int my, float current);
    /// The mode of a press with `buttons`: alt flips the host's mode; a style without circular
    /// mode stays linear.
    int modeFor(long buttons);
    /// The learn click: opens the learn window and starts learning, for `second` when it is an
    /// id (0 or more) and the knob's primary parameter may be driven by MIDI, else for the
    /// primary id. True when learn is on and the knob is assignable (the press is then taken and
    /// nothing else happens).
    bool learnClick(int second);
    /// Stores `f` as the frame shown, asking for a repaint when it changed.
    void showFrame(int f);
    /// The panel that holds the knob; null outside any.
    APanel* panel() const;
    int frameCount() const { return style->frames > 1 ? style->frames : 1; }

    bool springBack;
    bool springing = false;
    bool secondLearnable;
    bool pressed = false;
    const char* name = "Unnamed knob";
    AKnobStyle* style;
    InstrumentInterface* instrument;
    int currentId;
    int primaryId;
    int secondId;
    std::atomic<int> frame{0};
    float startValue = 0.0f;
    int startY = 0;
    double activeDragRange = 128.0;
    int64_t springStart = 0;
    float springFrom = 0.0f;
    AControlPopup* popup = nullptr;
    float startAngle;
    float endAngle;
    int centreX;
    int centreY;
    bool circularAllowed;
    int mode = kCircular;
    int64_t lastClick = 0;
    int64_t hoverStart = 0;
};
