/*
 * A filmstrip knob bound to a primary parameter and an optional second one, with a value popup it
 * owns. The shown frame is an atomic that follows the primary through setParameter and setValue,
 * repainting only on change. A press picks the gesture's parameter into currentId, opens an
 * automation gesture and chooses linear or circular dragging. Release may step the value, closes
 * the gesture, arms the spring and restores currentId. idle drives the spring animation and the
 * delayed hover popup.
 */
#include "widgets/AKnob.h"

#include "platform/vstgui/CBitmap.h"
#include "widgets/AControlPopup.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/TimeMillis.h"

#include <cmath>

namespace {

constexpr CColor kKeyedGreen = MakeCColor(0, 255, 0, 0);
/// 2 pi as the circular mode computes it, in single precision.
constexpr float kFullTurn = 6.2831855f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Style

AKnobStyle::AKnobStyle(CBitmap* bitmap, int width, int height, int frames, bool transparent, CBitmap* shadow)
    : bitmap(bitmap), shadow(shadow), width(width), height(height), frames(frames), transparent(transparent),
      centreX(width / 2), centreY(height / 2) {
    if (transparent && bitmap) {
        bitmap->setTransparentColor(kKeyedGreen);
    }
    if (shadow) {
        shadow->setTransparentColor(kKeyedGreen);
    }
}

// ---------------------------------------------------------------------------------------------
// Knob

AKnob::AKnob(AKnobStyle* style, InstrumentInterface* instrument, int primaryId, int secondId, bool assignable)
    : AAssignableComponent(assignable), springBack(style->springBack),
      secondLearnable(instrument->isMidiControlable(primaryId)), style(style), instrument(instrument),
      currentId(primaryId), primaryId(primaryId), secondId(secondId), startAngle(style->startAngle),
      endAngle(style->endAngle), centreX(style->centreX), centreY(style->centreY),
      circularAllowed(style->circularAllowed) {
    userId = primaryId;
    width = style->width;
    height = style->height;
    frame.store(frameOf(instrument->getParameter(primaryId), frameCount()), std::memory_order_relaxed);
    if (GuiInterface* gui = instrument->getGuiInterface()) {
        gui->addParameterListener(primaryId, this);
        if (secondId >= 0) {
            gui->addParameterListener(secondId, this);
        }
    }
    popup = new AControlPopup(instrument, primaryId, secondId);
}

AKnob::~AKnob() {
    // A shown popup leaves the root as it goes.
    delete popup;
    popup = nullptr;
}

// Maps 0..1 onto frame indices by truncation. Example with 32 frames: 0.5 gives 16, and 1.0 gives
// 32, which is clamped to 31. NaN or negative gives 0, and frames below 1 count as 1, so every
// value then gives 0.
int AKnob::frameOf(double value, int frames) {
    if (frames < 1) {
        frames = 1;
    }
    const double scaled = frames * value;
    if (!(scaled >= 0.0)) { // negative or not a number
        return 0;
    }
    if (scaled >= frames) {
        return frames - 1;
    }
    return static_cast<int>(scaled);
}

void AKnob::showFrame(int f) {
    if (frame.exchange(f, std::memory_order_relaxed) != f) {
        repaint();
    }
}

APanel* AKnob::panel() const {
    // Null when the container is not an APanel; paint then skips the panel background and the
    // shadow.
    return dynamic_cast<APanel*>(container);
}

void AKnob::setStyle(AKnobStyle* newStyle) {
    style = newStyle;
    width = style->width;
    height = style->height;
    // Rerunning the receptor path redraws with the new style's frame count, but the frame is
    // refreshed only while currentId is the primary.
    setParameter(currentId, getValue());
}

void AKnob::setValue(float value) {
    instrument->setParameter(currentId, value);
    showFrame(frameOf(value, frameCount()));
}

float AKnob::getValue() {
    return instrument->getParameter(currentId);
}

void AKnob::setParameter(int id, float value) {
    if (popup) {
        // Any registered id refreshes the popup, but only the primary parameter moves the frame.
        popup->valueChanged();
    }
    if (id == primaryId) {
        showFrame(frameOf(value, frameCount()));
    }
}

void AKnob::setHighlight(float) {}

void AKnob::showControlPopup() {
    if (popup) {
        showPopupBeside(*this, *popup);
    }
}

void AKnob::hideControlPopup() {
    hoverStart = 0;
    hidePopupOf(*this, popup);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void AKnob::paint(CDrawContext* context, int px, int py) {
    if (!visible) {
        return;
    }
    const CRect r(px, py, px + style->width, py + style->height);
    int f = getFrame();
    if (style->reversed) {
        // Reversed strips count frames from the end: with 32 frames, frame 5 draws strip frame 26.
        f = frameCount() - 1 - f;
    }
    const CPoint source(0, static_cast<CCoord>(f) * style->height);
    APanel* holder = panel();
    if (holder) {
        // The panel background goes under the knob first. When there is a shadow, the shadow is
        // drawn next and the background is painted again over it at 128.
        holder->paintBack(context, r, CPoint(x, y), 255);
    }
    if (style->shadow && holder) {
        style->shadow->drawTransparent(context, r, source);
        holder->paintBack(context, r, CPoint(x, y), 128);
    }
    if (!style->bitmap) {
        return;
    }
    if (style->transparent) {
        style->bitmap->drawTransparent(context, r, source);
    } else {
        style->bitmap->draw(context, r, source);
    }
}

// ---------------------------------------------------------------------------------------------
// Gestures

float AKnob::getValueFromPosition(int mx, int my, float current) {
    const int64_t dx = mx - centreX;
    const int64_t dy = my - centreY;
    if (dx == 0 && dy == 0) {
        // The centre itself has no angle, so the parameter's current value stands.
        return getValue();
    }
    const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // The angle runs from straight down: down is 0, left pi/2, up pi and right 3pi/2, so it grows
    // clockwise on screen. Example: with start pi/4 and end 7pi/4, a pointer straight up gives (pi
    // - pi/4) / (3pi/2) = 0.5.
    const float a = std::acos(static_cast<float>(dy) / r);
    float angle = static_cast<float>(dx) / r > 0.0f ? kFullTurn - a : a;
    if (angle < startAngle) {
        angle = startAngle;
    }
    if (angle > endAngle) {
        angle = endAngle;
    }
    const float v = (angle - startAngle) / (endAngle - startAngle);
    // Without allowJump, a reading across the gap is refused: a current value of 0.95 with v 0.1
    // keeps 0.95.
    if (!style->allowJump && ((current > 0.9f && v < 0.3f) || (current < 0.1f && v > 0.7f))) {
        return current;
    }
    return v;
}

int AKnob::modeFor(long buttons) {
    if (!circularAllowed) {
        return kLinear;
    }
    const bool alt = (buttons & kAlt) != 0;
    const bool hostLinear = instrument->getKnobMode() == InstrumentInterface::kLinearMode;
    // Alt inverts the host's mode: host linear without alt drags linearly, and host circular with
    // alt also drags linearly.
    return hostLinear != alt ? kLinear : kCircular;
}

bool AKnob::learnClick(int second) {
    if (!assignable || !instrument->isLearningControl()) {
        return false;
    }
    // The second id is learned only when shift supplied one and secondLearnable, set at
    // construction, is true.
    const int id = second >= 0 && secondLearnable ? second : primaryId;
    instrument->openLearnWindow(this, id);
    instrument->startLearningControl(id);
    return true;
}

bool AKnob::mousePressed(int mx, int my, long buttons) {
    if (!enabled) {
        return false;
    }
    dragged = false;
    hoverStart = 0;
    const bool shift = (buttons & kShift) != 0;
    const bool fine = (buttons & (kShift | kRButton)) != 0;
    // A learn click ends the press here without setting pressed, so the following drag and release
    // do nothing.
    if (learnClick(shift ? secondId : -1)) {
        return true;
    }

    if (style->doubleClickTime > 0) {
        const int64_t now = getTimeMillis();
        // Two presses closer than doubleClickTime reset currentId to defaultValue in a one-step
        // gesture of their own; this press then goes on to drag as usual.
        if (now - lastClick < style->doubleClickTime) {
            instrument->beginParameterAutomated(currentId);
            setValue(style->defaultValue);
            instrument->endParameterAutomated(currentId);
        }
        lastClick = now;
        dragged = true; // a knob with double clicks never makes a stepped click
    }

    mode = modeFor(buttons);
    activeDragRange = dragRange;
    if (secondId >= 0) {
        // Fine means the second parameter when there is one, and otherwise a finer drag range on
        // the primary.
        currentId = fine ? secondId : primaryId;
    } else {
        currentId = primaryId;
        if (fine) {
            activeDragRange = fineDragRange;
        }
    }
    startValue = instrument->getParameter(currentId);
    instrument->beginParameterAutomated(currentId);
    springing = false;
    pressed = true;
    startY = my;
    if (mode == kCircular) {
        setValue(getValueFromPosition(mx, my, getValue()));
    }
    if (instrument->showPopupOnPress()) {
        showControlPopup();
    }
    return true;
}

bool AKnob::mouseDragged(int mx, int my) {
    if (!enabled) {
        return false;
    }
    if (!pressed) {
        return true;
    }
    double v;
    if (mode == kLinear) {
        // In linear mode, dragging up raises the value. With activeDragRange 200 and startValue
        // 0.4, 50 pixels up gives 0.65, clamped to 0..1.
        v = startValue - (my - startY) / activeDragRange;
        v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    } else {
        v = getValueFromPosition(mx, my, getValue());
    }
    setValue(static_cast<float>(v));
    dragged = true;
    return true;
}

bool AKnob::mouseReleased(int, int) {
    // A press that began no gesture (a learn click) ends none.
    if (!pressed) {
        return true;
    }
    if (!dragged && style->steppedClick) {
        // A click without a drag steps one frame and wraps: with 4 frames, 0.75 + 0.25 reaches 1
        // and wraps to 0.
        float v = getValue() + 1.0f / frameCount();
        if (v >= 1.0f) {
            v = 0.0f;
        }
        setValue(v);
    }
    hideControlPopup();
    instrument->endParameterAutomated(currentId);
    pressed = false;
    if (springBack) {
        springing = true;
        springStart = getTimeMillis();
        springFrom = getValue();
    }
    // springFrom was read from the gesture's parameter; from here on the spring drives the primary
    // through setValue.
    currentId = primaryId;
    return true;
}

void AKnob::idle() {
    if (springBack && springing) {
        const int64_t t = getTimeMillis() - springStart;
        // A springTime of 0 or less snaps to restValue at once instead of dividing by it.
        if (t > springTime || springTime <= 0) {
            springing = false;
            setValue(restValue);
        } else {
            // Linear interpolation: springFrom 0.8, restValue 0.5, springTime 200 and t 50 give
            // 0.8 - 0.3 * 0.25 = 0.725.
            setValue(springFrom +
                     (restValue - springFrom) * static_cast<float>(t) / static_cast<float>(springTime));
        }
    }
    // hoverStart 0 means no popup is pending. A press, a hide and the showing here all reset it,
    // and mouseMoved sets it only from 0, so further moves do not delay the popup.
    if (hoverStart > 0 && getTimeMillis() - hoverStart > kHoverDelay) {
        showControlPopup();
        hoverStart = 0;
    }
}

bool AKnob::mouseMoved(int, int) {
    if (!enabled) {
        return false;
    }
    if (hoverStart == 0 && instrument->showPopupOnHover()) {
        hoverStart = getTimeMillis();
    }
    return true;
}

bool AKnob::mouseExited() {
    hideControlPopup();
    return true;
}
