#include "widgets/ALamp.h"

#include "widgets/APanel.h"
#include "widgets/ASwitch.h"
#include "widgets/TimeMillis.h"

ALamp::ALamp(ASwitchStyle* style) : style(style) {
    width = style->width;
    height = style->height;
}

void ALamp::putOut() {
    pendingOff = false;
    state = 0;
    repaint();
}

void ALamp::setValue(int value) {
    const int64_t now = getTimeMillis();
    if (value != 0) {
        pendingOff = false;
        holdUntil = now + kHoldTime;
        if (value != state) {
            state = value;
            repaint();
        }
    } else if (state != 0) {
        if (now > holdUntil) {
            putOut();
        } else {
            pendingOff = true;
        }
    }
}

void ALamp::idle() {
    if (pendingOff && getTimeMillis() > holdUntil) {
        putOut();
    }
}

void ALamp::paint(CDrawContext* context, int px, int py) {
    // What lies behind comes first: a frame with transparent parts (the glow of a lit lamp, the
    // rim of a dark one) must not show the frame drawn before it.
    if (auto* holder = dynamic_cast<APanel*>(container)) {
        holder->paintBack(context, CRect(px, py, px + width, py + height), CPoint(x, y), 255);
    }
    const int n = style->positionCount();
    int k = style->reversed ? n - 1 - state : state;
    k = k < 0 ? 0 : (k > n - 1 ? n - 1 : k);
    style->drawFrame(context, px, py, k);
}
