/*
 * Draws a vertical fader whose handle sits on a cursor line taken from the parameter's value, and
 * turns vertical drags, relative to the press, into new values. The cursor is an atomic int that
 * showCursor writes from both setValue and the receptor call, and that paint reads. A press begins
 * the edit gesture and stores the start value and y, drags send clamped values, and the release
 * ends the gesture. Hover timing lives in hoverStart: mouseMoved starts it, idle shows the popup
 * after the delay, and press, release or exit clear it.
 */
#include "widgets/ASlider.h"

#include "platform/vstgui/CBitmap.h"
#include "widgets/AControlPopup.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/TimeMillis.h"

#include <utility>

namespace {

// The colour keyed out of the handle and shadow bitmaps.
constexpr CColor kKeyedGreen = MakeCColor(0, 255, 0, 0);
/// Pixels of drag for the whole range of a continuous slider, plainly and in fine mode.
constexpr float kDragRange = 128.0f;
constexpr float kFineDragRange = 2000.0f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Style

ASliderStyle::ASliderStyle(CBitmap* track, CBitmap* handle, int width, int height, int handleLeft,
                           int handleTop, int handleRight, int handleBottom, int travel, int steps,
                           CBitmap* shadow)
    : track(track), handle(handle), shadow(shadow), steps(steps), width(width), height(height),
      handleLeft(handleLeft), handleTop(handleTop), handleRight(handleRight), handleBottom(handleBottom),
      travel(travel) {
    // Puts the handle rectangle in order, left <= right and top <= bottom, whatever order the
    // style was given.
    if (this->handleLeft > this->handleRight) {
        std::swap(this->handleLeft, this->handleRight);
    }
    if (this->handleTop > this->handleBottom) {
        std::swap(this->handleTop, this->handleBottom);
    }
    if (handle) {
        handle->setTransparentColor(kKeyedGreen);
    }
    if (shadow) {
        shadow->setTransparentColor(kKeyedGreen);
    }
}

// ---------------------------------------------------------------------------------------------
// Slider

ASlider::ASlider(ASliderStyle* style, InstrumentInterface* instrument, int id, bool assignable)
    : AAssignableComponent(assignable),
      dragRange(style->isStepped() ? static_cast<float>(style->height) : kDragRange),
      fineDragRange(style->isStepped() ? static_cast<float>(style->height) : kFineDragRange), style(style),
      instrument(instrument), id(id), activeDragRange(dragRange) {
    userId = id;
    width = style->width;
    height = style->height;
    // Starts at the current value so the first paint is right before any value arrives.
    cursor.store(value2CursorPos(instrument->getParameter(id)), std::memory_order_relaxed);
    if (GuiInterface* gui = instrument->getGuiInterface()) {
        gui->addParameterListener(id, this);
    }
    // Made up front; showControlPopup makes one again if it is gone.
    popup = new AControlPopup(instrument, id, -1);
}

ASlider::~ASlider() {
    delete popup; // a shown popup leaves the root as it goes
    popup = nullptr;
}

int ASlider::value2CursorPos(float value) const {
    if (!style->isStepped()) {
        return static_cast<int>((1.0f - value) * static_cast<float>(style->travel));
    }
    int k = static_cast<int>(static_cast<float>(style->steps) * value);
    if (k > style->steps - 1) {
        k = style->steps - 1;
    }
    const float position = static_cast<float>(k) / static_cast<float>(style->steps - 1);
    return static_cast<int>((1.0f - position) * static_cast<float>(style->travel));
}

void ASlider::showCursor(int line) {
    // Exchange stores and compares in one step, so only a real change asks for a repaint.
    if (cursor.exchange(line, std::memory_order_relaxed) != line) {
        repaint();
    }
}

void ASlider::setValue(float value) {
    if (instrument->getParameter(id) != value) {
        instrument->setParameter(id, value);
    }
    if (popup) {
        popup->valueChanged();
    }
    // The cursor moves at once, without waiting for the receptor call.
    showCursor(value2CursorPos(value));
}

void ASlider::setParameter(int, float value) {
    showCursor(value2CursorPos(value));
}

void ASlider::setHighlight(float) {}

void ASlider::showControlPopup() {
    if (!container) {
        return;
    }
    const char* name = instrument->ParamName(id);
    if (!name || !*name) {
        return;
    }
    if (!popup) {
        popup = new AControlPopup(instrument, id, -1);
    }
    showPopupBeside(*this, *popup);
}

void ASlider::hideControlPopup() {
    // Clearing the hover time keeps idle from reopening the popup that was just hidden.
    hoverStart = 0;
    hidePopupOf(*this, popup);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ASlider::paint(CDrawContext* context, int px, int py) {
    if (!visible) {
        return;
    }
    auto* holder = dynamic_cast<APanel*>(container);
    const CRect r(px, py, px + style->width, py + style->height);
    if (style->track) {
        style->track->draw(context, r, CPoint(0, 0));
    } else if (holder) {
        // Without a track, the panel's background behind the slider shows through, found from the
        // slider's position (x, y) in the container.
        holder->paintBack(context, r, CPoint(x, y), 255);
    }

    const int line = getCursor();
    const CRect h(px + style->handleLeft, py + line + style->handleTop, px + style->handleRight,
                  py + line + style->handleBottom);
    if (style->shadow && holder) {
        const CPoint behind(x, y + line);
        // Background at full strength, the shadow keyed over it, then the background again at half
        // alpha, leaving the shadow half seen.
        holder->paintBack(context, h, behind, 255);
        style->shadow->drawTransparent(context, h, CPoint(0, 0));
        holder->paintBack(context, h, behind, 128);
    }
    if (style->handle) {
        style->handle->drawTransparent(context, h, CPoint(0, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// Gestures

bool ASlider::mousePressed(int, int my, long buttons) {
    if (!enabled) {
        return false;
    }
    dragged = false;
    hoverStart = 0;
    // A learn click returns before pressed is set, so its drags and release send nothing and end
    // no gesture.
    if (learnClickFor(instrument, id)) {
        return true;
    }
    instrument->beginParameterAutomated(id);
    // The range is fixed for the whole drag by the buttons of the press.
    activeDragRange = (buttons & (kShift | kRButton)) != 0 ? fineDragRange : dragRange;
    pressed = true;
    startY = my;
    startValue = instrument->getParameter(id);
    if (instrument->showPopupOnPress()) {
        showControlPopup();
    }
    return true;
}

bool ASlider::mouseDragged(int, int my) {
    if (!enabled) {
        return false;
    }
    if (!pressed) {
        return true;
    }
    // Dragging up raises the value: start 0.5 and 32 pixels up gives 0.5 + 32 / 128 = 0.75, or
    // 0.516 in fine mode.
    float v = startValue - static_cast<float>(my - startY) / activeDragRange;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    setValue(v);
    dragged = true;
    return true;
}

bool ASlider::mouseReleased(int, int) {
    // A press that began no gesture (a learn click, a disabled slider) ends none.
    if (pressed) {
        instrument->endParameterAutomated(id);
    }
    hideControlPopup();
    pressed = false;
    return true;
}

bool ASlider::mouseMoved(int, int) {
    // hoverStart 0 means no hover is being timed, so later moves do not restart the clock.
    if (enabled && hoverStart == 0 && instrument->showPopupOnHover()) {
        hoverStart = getTimeMillis();
    }
    return true;
}

void ASlider::idle() {
    // Shown once per hover, because the time is cleared after showing.
    if (hoverStart > 0 && getTimeMillis() - hoverStart > kHoverDelay) {
        showControlPopup();
        hoverStart = 0;
    }
}

bool ASlider::mouseExited() {
    hideControlPopup();
    return true;
}
