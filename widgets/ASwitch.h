// Switches and kick buttons: filmstrip widgets bound to a parameter of the instrument.
//
// ASwitchStyle is the shared look: a filmstrip of one frame per position (frame k at rows
// k x height to (k + 1) x height - 1), an optional shadow filmstrip drawn half-covered under the
// widget, and, when the filmstrip is one frame taller, a frame shown while the switch is
// disabled. Lamps (ALamp.h) share it.
//
// ASwitch is an n-position switch: each click steps to the next position, wrapping around, and
// sends the middle of that position's share of 0..1. Its picture is read from the instrument at
// every paint. An inverted switch works on 1 - value, picture and clicks alike. AKickButton is a
// momentary button: the press sends 1, the release 0. Neither brackets its clicks as an edit
// gesture. While MIDI learn is on, a click on an assignable switch (every kick button is) opens
// the learn window instead.
//
// GUI thread, except the receptor's setParameter, which only asks for a repaint.
#pragma once

#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"

class CBitmap;
class InstrumentInterface;

class ASwitchStyle {
public:
    /// `positions` frames of width x height in `bitmap` (required); `shadow` may be null. Pure
    /// green is keyed out of both.
    ASwitchStyle(CBitmap* bitmap, int width, int height, int positions, bool transparent, CBitmap* shadow);

    /// At least 1, whatever the style was given.
    int positionCount() const { return positions > 1 ? positions : 1; }
    /// Draws frame `k` of the filmstrip into (px, py, px + width, py + height), keyed when the
    /// style is transparent.
    void drawFrame(CDrawContext* context, int px, int py, int k) const;

    CBitmap* bitmap;
    CBitmap* shadow;
    int width;
    int height;
    int positions;
    bool transparent;
    /// Frames shown in reverse order; set by the style tables and panels.
    bool reversed = false;
    /// 0: a click steps to the next position (the only mode).
    int mode = 0;
    /// The filmstrip carries one more frame, shown while the switch is disabled.
    bool hasDisabledFrame;
};

class ASwitch : public AAssignableComponent, public AParameterReceptor {
public:
    /// A switch of parameter `id`, registered with the instrument's GuiInterface, of the style's
    /// size.
    ASwitch(ASwitchStyle* style, InstrumentInterface* instrument, int id, bool assignable);
    ~ASwitch() override;

    /// Receptor: asks for a repaint (the value is read again at the next paint).
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;

    /// The instrument's value, or 1 - it when inverted.
    float getValue();
    /// Sends `value` (1 - value when inverted) and asks for a repaint.
    void setValue(float value);
    /// The position (0 .. n - 1) the current value falls in.
    int getPosition();

    void paint(CDrawContext* context, int px, int py) override;
    /// Steps to the next position (or starts learning).
    bool mousePressed(int mx, int my, long buttons) override;

    int getId() const { return id; }
    ASwitchStyle* getStyle() const { return style; }

    /// Any value but 0 inverts the switch; the panels set 1 on some switches.
    double inverted = 0.0;

protected:
    /// Background, then the shadow of frame `k` laid under half of the background (in a panel).
    void paintBackground(CDrawContext* context, int px, int py, int k);

    ASwitchStyle* style;
    InstrumentInterface* instrument;
    int id;
};

class AKickButton : public ASwitch {
public:
    /// A momentary button of parameter `id`; always assignable.
    AKickButton(ASwitchStyle* style, InstrumentInterface* instrument, int id);

    /// Frame 1 at rest and 0 while pressed (the other way round with a reversed style), drawn
    /// whether or not visible.
    void paint(CDrawContext* context, int px, int py) override;
    /// Sends 1 (or starts learning).
    bool mousePressed(int mx, int my, long buttons) override;
    /// Sends 0 after a press that sent 1.
    bool mouseReleased(int mx, int my) override;

    bool isPressed() const { return pressed; }

private:
    bool pressed = false;
};
