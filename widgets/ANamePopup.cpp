/*
 * Paints the popup as a filled, black-outlined box with its name drawn left-aligned in black.
 */
#include "widgets/ANamePopup.h"

#include "platform/vstgui/CDrawContext.h"

namespace {
constexpr CColor kPopupFill = MakeCColor(224, 208, 160, 255);
}

ANamePopup::ANamePopup(const char* text) : name(text ? text : "") {
    width = 100;
    height = 20;
}

void ANamePopup::paint(CDrawContext* context, int px, int py) {
    context->setFillColor(kPopupFill);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(px, py, px + width - 1, py + height - 1), kDrawFilledAndStroked);
    context->setFontColor(kBlackCColor);
    context->setFont(kNormalFontSmall, 12, 0);
    // The text box starts 4 pixels in from the left and 3 pixels down, and ends at pixel row 17.
    context->drawString(name.c_str(), CRect(px + 4, py + 3, px + width - 8, py + 17), false, kLeftText);
}
