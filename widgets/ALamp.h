// ALamp: an indicator set by the panel that owns it (it is no parameter receptor). It lights at
// once and, once lit, stays lit for at least kHoldTime ms, so that a lamp switched on and off
// between two idles still shows; a lamp that stays on is never put out by the hold. The frame
// shown is the state given (a filmstrip of the switches' style), held within the positions, over
// its container's background.
//
// GUI thread (its owners set it from their idle and from values handed out at idle).
#pragma once

#include "widgets/AComponent.h"

#include <cstdint>

class ASwitchStyle;

class ALamp : public AComponent {
public:
    /// Minimum time a lamp stays lit, in ms.
    static constexpr int64_t kHoldTime = 100;

    /// A dark lamp of the style's size.
    explicit ALamp(ASwitchStyle* style);

    /// Lights the lamp with frame `state`, or puts it out (0) once the hold has passed; before
    /// that it goes out at the first idle after the hold.
    void setValue(int state);
    int getState() const { return state; }

    /// The container's background, then frame `state` (reversed by the style), whether or not
    /// visible.
    void paint(CDrawContext* context, int px, int py) override;
    /// Puts out a lamp whose hold has passed.
    void idle() override;

private:
    void putOut();

    ASwitchStyle* style;
    int state = 0;
    int64_t holdUntil = 0;
    bool pendingOff = false;
};
