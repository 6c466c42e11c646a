/*
 * Draws filmstrip switches and kick buttons and maps clicks to parameter values. ASwitchStyle
 * picks a frame by moving the bitmap's source down by k x height. ASwitch reads the instrument at
 * each paint, turns the value into a position, flips it for a reversed style, and lays background
 * and shadow under the frame. Clicks go through setValue, which applies the same inversion that
 * getValue does.
 */
#include "widgets/ASwitch.h"

#include "platform/vstgui/CBitmap.h"
#include "widgets/AKnob.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

namespace {

constexpr CColor kKeyedGreen = MakeCColor(0, 255, 0, 0);

} // namespace

// ---------------------------------------------------------------------------------------------
// Style

ASwitchStyle::ASwitchStyle(CBitmap* bitmap, int width, int height, int positions, bool transparent,
                           CBitmap* shadow)
    : bitmap(bitmap), shadow(shadow), width(width), height(height), positions(positions),
      transparent(transparent),
      hasDisabledFrame(bitmap && bitmap->getHeight() > static_cast<CCoord>(positions) * height) {
    if (bitmap) {
        bitmap->setTransparentColor(kKeyedGreen);
    }
    if (shadow) {
        shadow->setTransparentColor(kKeyedGreen);
    }
}

void ASwitchStyle::drawFrame(CDrawContext* context, int px, int py, int k) const {
    if (!bitmap) {
        return;
    }
    const CRect r(px, py, px + width, py + height);
    // Frame k starts k x height rows down: frame 2 of a 20-pixel strip starts at row 40.
    const CPoint source(0, static_cast<CCoord>(k) * height);
    if (transparent) {
        bitmap->drawTransparent(context, r, source);
    } else {
        bitmap->draw(context, r, source);
    }
}

// ---------------------------------------------------------------------------------------------
// Switch

ASwitch::ASwitch(ASwitchStyle* style, InstrumentInterface* instrument, int id, bool assignable)
    : AAssignableComponent(assignable), style(style), instrument(instrument), id(id) {
    userId = id;
    width = style->width;
    height = style->height;
    if (GuiInterface* gui = instrument->getGuiInterface()) {
        gui->addParameterListener(id, this);
    }
}

ASwitch::~ASwitch() = default;

void ASwitch::setParameter(int, float) {
    repaint();
}

void ASwitch::setHighlight(float) {}

float ASwitch::getValue() {
    const float value = instrument->getParameter(id);
    // Inverted: a stored 0.3 reads as 0.7; setValue applies the same flip, so the two agree.
    return inverted != 0.0 ? 1.0f - value : value;
}

void ASwitch::setValue(float value) {
    instrument->setParameter(id, inverted != 0.0 ? 1.0f - value : value);
    repaint();
}

int ASwitch::getPosition() {
    return AKnob::frameOf(getValue(), style->positionCount());
}

void ASwitch::paintBackground(CDrawContext* context, int px, int py, int k) {
    // Outside a panel, neither background nor shadow is drawn.
    auto* holder = dynamic_cast<APanel*>(container);
    if (!holder) {
        return;
    }
    const CRect r(px, py, px + width, py + height);
    holder->paintBack(context, r, CPoint(x, y), 255);
    if (style->shadow) {
        style->shadow->drawTransparent(context, r, CPoint(0, static_cast<CCoord>(k) * style->height));
        // The half-alpha background over the shadow leaves it half covered.
        holder->paintBack(context, r, CPoint(x, y), 128);
    }
}

void ASwitch::paint(CDrawContext* context, int px, int py) {
    if (!visible) {
        return;
    }
    const int n = style->positionCount();
    int k = getPosition();
    if (style->reversed) {
        // Reversed: with 3 positions, position 0 shows frame 2.
        k = n - 1 - k;
    }
    // Background and shadow follow the position even when the disabled frame replaces the picture.
    paintBackground(context, px, py, k);
    if (!enabled && style->hasDisabledFrame) {
        // The extra frame sits after the n position frames; the style has it only when the bitmap
        // is taller than positions x height.
        k = n;
    }
    style->drawFrame(context, px, py, k);
}

bool ASwitch::mousePressed(int, int, long) {
    if (!enabled) {
        return false;
    }
    if (learnClickFor(instrument, id)) {
        return true;
    }
    const int n = style->positionCount();
    const int next = (getPosition() + 1) % n;
    // The middle of the next position's share: with 4 positions, position 1 steps to 2/4 + 1/8 =
    // 0.625, and position 3 wraps to 0.125.
    setValue(static_cast<float>(next) / static_cast<float>(n) + 0.5f / static_cast<float>(n));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Kick button

AKickButton::AKickButton(ASwitchStyle* style, InstrumentInterface* instrument, int id)
    : ASwitch(style, instrument, id, true) {}

void AKickButton::paint(CDrawContext* context, int px, int py) {
    // Drawn from the pressed flag, not from the parameter.
    int k = pressed ? 0 : 1;
    if (style->reversed) {
        k = 1 - k;
    }
    paintBackground(context, px, py, k);
    style->drawFrame(context, px, py, k);
}

bool AKickButton::mousePressed(int, int, long) {
    if (learnClickFor(instrument, id)) {
        return true;
    }
    // Set before sending, so the release knows that a 1 went out.
    pressed = true;
    setValue(1.0f);
    return true;
}

bool AKickButton::mouseReleased(int, int) {
    // A learn click sent nothing, so its release sends nothing either.
    if (!pressed) {
        return true;
    }
    pressed = false;
    setValue(0.0f);
    return true;
}
