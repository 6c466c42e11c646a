// AAssignableComponent: a component that may be given a MIDI control (assignable, set by the
// widget constructors) and that remembers whether the current gesture moved its value (dragged:
// cleared on press, set when a drag moves the value, consulted on release). The base of knobs,
// sliders, switches, displays, the joystick and the jacks.
#pragma once

#include "widgets/AComponent.h"

class InstrumentInterface;

class AAssignableComponent : public AComponent {
public:
    explicit AAssignableComponent(bool assignable = false) : assignable(assignable) {}

    bool isAssignable() const { return assignable; }
    void setAssignable(bool value) { assignable = value; }
    bool isDragged() const { return dragged; }
    void setDragged(bool value) { dragged = value; }

protected:
    /// The learn click of the sliders, switches and the joystick: while the instrument learns and
    /// the widget is assignable, opens the learn window for `id` beside the widget and starts
    /// learning it. True when it did.
    bool learnClickFor(InstrumentInterface* instrument, int id);

    bool assignable;
    bool dragged = false;
};
