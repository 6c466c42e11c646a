/*
 * Keeps a display's text in a fixed buffer and draws it over the style's bitmap, or over the
 * panel's background when the style has none. setText and setStyle change state and then ask for a
 * repaint. paint reads the style at every call.
 */
#include "widgets/ADisplay.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "widgets/AControlPopup.h"
#include "widgets/APanel.h"

#include <cstring>

ADisplayStyle::ADisplayStyle(CBitmap* bitmap, int width, int height, int fontSize, const CColor& textColour,
                             int alignment, int fontStyle)
    : bitmap(bitmap), width(width), height(height), fontSize(fontSize), alignment(alignment),
      fontStyle(fontStyle), textColour(textColour) {}

ADisplayStyle::~ADisplayStyle() = default;

ADisplay::ADisplay(ADisplayStyle* style, const char* value, bool assignable)
    : AAssignableComponent(assignable), style(style) {
    width = style->width;
    height = style->height;
    copyTextCut(text, sizeof(text), value);
}

void ADisplay::setText(const char* value) {
    char shown[sizeof(text)];
    copyTextCut(shown, sizeof(shown), value);
    // The same text again (the labels are set anew at every cable rebuild) draws nothing new.
    if (std::strcmp(shown, text) == 0) {
        return;
    }
    std::memcpy(text, shown, sizeof(text));
    repaint();
}

void ADisplay::setStyle(ADisplayStyle* value) {
    style = value;
    repaint();
}

void ADisplay::paint(CDrawContext* context, int px, int py) {
    if (!visible) {
        return;
    }
    const CRect r(px, py, px + width, py + height);
    if (style->bitmap) {
        style->bitmap->draw(context, r, CPoint(0, 0));
    } else if (auto* holder = dynamic_cast<APanel*>(container)) {
        holder->paintBack(context, r, CPoint(x, y), 255);
    }
    context->setFontColor(style->textColour);
    context->setFont(kNormalFontSmall, style->fontSize, style->fontStyle);
    const int a = style->alignment;
    // Only 0 and 2 pick left and right; any other value, 1 included, centres the text.
    const CHoriTxtAlign align = a == 0 ? kLeftText : (a == 2 ? kRightText : kCenterText);
    context->drawString(text, r, false, align);
}
