/*
 * Builds button styles and implements a button that paints the bitmap frame its status selects. A
 * style keys the colour below out of its bitmaps and works out any size left negative. The button
 * takes that size and forwards presses and releases to its listener without changing its own
 * status.
 */
#include "widgets/AButton.h"

#include "platform/vstgui/CBitmap.h"
#include "widgets/APanel.h"

namespace {

// The key colour given to setTransparentColor for the button bitmap and the shadow.
constexpr CColor kKeyedGreen = MakeCColor(0, 255, 0, 0);

} // namespace

AButtonStyle::AButtonStyle(CBitmap* bitmap, int width, int height, CBitmap* shadow, CBitmap* disabledImage)
    : bitmap(bitmap), shadow(shadow), disabledImage(disabledImage), width(width), height(height) {
    if (bitmap) {
        bitmap->setTransparentColor(kKeyedGreen);
        if (this->width < 0) {
            this->width = static_cast<int>(bitmap->getWidth());
        }
        if (this->height < 0) {
            // Two frames stacked vertically: a bitmap 40 pixels high gives a button 20 pixels
            // high.
            this->height = static_cast<int>(bitmap->getHeight() / 2);
        }
    }
    if (shadow) {
        shadow->setTransparentColor(kKeyedGreen);
    }
}

AButton::AButton(AButtonStyle* style, InstrumentInterface* instrument)
    : style(style), instrument(instrument) {
    // Without a style, the size stays 0 by 0 until setBounds.
    if (style) {
        width = style->width;
        height = style->height;
    }
}

void AButton::setStatus(int value) {
    if (value == status) {
        return;
    }
    status = value;
    repaint();
}

void AButton::paint(CDrawContext* context, int px, int py) {
    if (!visible || !style) {
        return;
    }
    const CRect r(px, py, px + width, py + height);
    // Source offset into the bitmap: status 1 of a 20-pixel-high button starts 20 pixels down.
    const CPoint frame(0, static_cast<CCoord>(status) * height);
    auto* holder = dynamic_cast<APanel*>(container);
    // Only inside an APanel: the background is painted fully, the shadow is drawn, and then the
    // background is painted again at 128 over it, which softens the shadow.
    if (style->shadow && holder) {
        holder->paintBack(context, r, CPoint(x, y), 255);
        style->shadow->drawTransparent(context, r, frame);
        holder->paintBack(context, r, CPoint(x, y), 128);
    }
    if (!enabled && style->disabledImage) {
        style->disabledImage->drawTransparent(context, r, CPoint(0, 0));
    } else if (style->bitmap) {
        style->bitmap->drawTransparent(context, r, frame);
    }
}

bool AButton::mouseMoved(int, int) {
    return enabled;
}

bool AButton::mousePressed(int, int, long buttons) {
    if (!enabled) {
        return false;
    }
    if (listener) {
        listener->buttonPressed(this, buttons);
    }
    return true;
}

// Reported whether or not the button is enabled, and taken in every case.
bool AButton::mouseReleased(int, int) {
    if (listener) {
        listener->buttonReleased(this);
    }
    return true;
}

bool AButton::mouseExited() {
    return true;
}
