/*
 * Paints the value popups of knobs and sliders and places them beside their widget. Both popup
 * kinds draw a box with paintBox and put each text on one of three fixed rows from lineRect. They
 * ask the instrument for names and values again at every paint, so valueChanged only has to
 * request a repaint. showPopupBeside picks the side from the widget's frame position but sets the
 * location from the widget's position in its container, then hands the window to the panel;
 * hidePopupOf takes it back off. copyTextCut is the shared bounded copy that keeps an instrument
 * text after the next query.
 */
#include "widgets/AControlPopup.h"

#include "platform/vstgui/CDrawContext.h"
#include "widgets/InstrumentInterface.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr CColor kPopupFill = MakeCColor(224, 208, 160, 255);
/// A widget further right than this (frame coordinates) shows its popup on its left.
constexpr int kPopupLeftFrom = 500;
/// A widget further down than this shows its popup above it.
constexpr int kPopupAboveFrom = 400;

void paintBox(CDrawContext* context, const CRect& box) {
    context->setFillColor(kPopupFill);
    context->setFrameColor(kBlackCColor);
    context->drawRect(box, kDrawFilledAndStroked);
    // The font colour is set here so that the text drawn next on the box is black, whatever colour
    // the context held before.
    context->setFontColor(kBlackCColor);
}

/// One line of text (null draws nothing), left-aligned and not opaque.
void drawLine(CDrawContext* context, const char* line, const CRect& where) {
    if (line) {
        context->drawString(line, where, false, kLeftText);
    }
}

/// The i-th line (0, 1, 2) of a popup at (px, py) of width w: 13 pixels apart from y + 2.
CRect lineRect(int px, int py, int w, int i) {
    const int top = py + 2 + 13 * i;
    return CRect(px + 4, top, px + w - 8, top + 13);
}

} // namespace

void copyTextCut(char* buffer, int size, const char* source) {
    // With a size of 0 or less nothing is written, not even the terminator, so the buffer is left
    // as it was.
    if (size <= 0) {
        return;
    }
    const std::size_t length = source ? std::strlen(source) : 0;
    // The cut keeps room for the terminator: size 4 and "abcdef" give "abc", and a null source
    // gives just the terminator.
    const std::size_t kept =
        length < static_cast<std::size_t>(size - 1) ? length : static_cast<std::size_t>(size - 1);
    if (kept > 0) {
        std::memcpy(buffer, source, kept);
    }
    buffer[kept] = '\0';
}

// ---------------------------------------------------------------------------------------------
// AControlPopup

AControlPopup::AControlPopup(InstrumentInterface* instrument, int id, int secondId)
    : instrument(instrument), id(id), secondId(secondId) {
    width = kWidth;
    height = kHeight;
    // Only a popup with a second id gets the taller box and the two buffers; paint returns before
    // touching them when secondId is negative, so they stay null otherwise.
    if (secondId >= 0) {
        height = kHeightWithSecond;
        secondName = std::make_unique<char[]>(kSecondTextSize);
        secondValue = std::make_unique<char[]>(kSecondTextSize);
    }
}

AControlPopup::~AControlPopup() = default;

void AControlPopup::valueChanged() {
    repaint();
}

void AControlPopup::paint(CDrawContext* context, int px, int py) {
    paintBox(context, CRect(px, py, px + kWidth - 1, py + height - 1));

    // The instrument answers both texts in one buffer: each is drawn (or copied) before the next
    // is asked for.
    context->setFont(kNormalFontSmall, 12, kBoldFace);
    drawLine(context, instrument->ParamName(id), lineRect(px, py, width, 0));
    context->setFont(kNormalFontSmall, 12, kNormalFace);
    drawLine(context, instrument->ParamToValue(id), lineRect(px, py, width, 1));

    if (secondId < 0) {
        return;
    }
    const char* name = instrument->ParamName(secondId);
    // A null name or value ends the paint early: the third line stays blank, and `text` keeps the
    // line from the last complete paint.
    if (!name) {
        return;
    }
    copyTextCut(secondName.get(), kSecondTextSize, name);
    const char* value = instrument->ParamToValue(secondId);
    if (!value) {
        return;
    }
    copyTextCut(secondValue.get(), kSecondTextSize, value);
    // snprintf cuts the joined line at kTextSize - 1 characters, so long names cannot overrun
    // `text`.
    std::snprintf(text, sizeof(text), "%s : %s (shift + click)", secondName.get(), secondValue.get());
    drawLine(context, text, lineRect(px, py, width, 2));
}

// ---------------------------------------------------------------------------------------------
// AOscFreqPopup

AOscFreqPopup::AOscFreqPopup(const char* name, InstrumentInterface* instrument, int primaryId, int secondId)
    : name(name), instrument(instrument), primaryId(primaryId), secondId(secondId) {
    width = kWidth;
    height = kHeight;
}

AOscFreqPopup::~AOscFreqPopup() = default;

void AOscFreqPopup::valueChanged() {
    repaint();
}

void AOscFreqPopup::paint(CDrawContext* context, int px, int py) {
    paintBox(context, CRect(px, py, px + kWidth - 1, py + kHeight - 1));
    context->setFont(kNormalFontSmall, 12, kBoldFace);
    drawLine(context, name, lineRect(px, py, width, 0));
    context->setFont(kNormalFontSmall, 12, kNormalFace);
    // The coarse tune (second id) goes on row 1 and the fine tune (primary id) on row 2. Each row
    // is skipped when its value is null, so `text` ends with the fine line if there was one, else
    // the coarse line.
    if (const char* coarse = instrument->ParamToValue(secondId)) {
        std::snprintf(text, sizeof(text), "Coarse tune: %s (shift + click)", coarse);
        drawLine(context, text, lineRect(px, py, width, 1));
    }
    if (const char* fine = instrument->ParamToValue(primaryId)) {
        std::snprintf(text, sizeof(text), "Fine tune: %s", fine);
        drawLine(context, text, lineRect(px, py, width, 2));
    }
}

// ---------------------------------------------------------------------------------------------
// Placement

bool showPopupBeside(AComponent& widget, AWindow& popup) {
    auto* panel = dynamic_cast<APanel*>(widget.getContainer());
    if (!panel) {
        return false;
    }
    // The side is chosen from the absolute position, but the placement uses container coordinates.
    // Example: absolute x 600 and container x 580 with a 256-wide popup give px = 324. An absolute
    // x of exactly 500 still places the popup on the right.
    const int px = widget.getAbsolutePosX(true) <= kPopupLeftFrom ? widget.getX() + widget.getWidth()
                                                                  : widget.getX() - popup.getWidth();
    const int py = widget.getAbsolutePosY(true) <= kPopupAboveFrom ? widget.getY() + widget.getHeight()
                                                                   : widget.getY() - popup.getHeight();
    popup.setLocation(px, py);
    // The location is set even when the panel declines to show the window.
    return panel->showWindow(&popup);
}

void hidePopupOf(AComponent& widget, AWindow* popup) {
    // A null popup, or a widget outside any panel, makes this do nothing.
    auto* panel = dynamic_cast<APanel*>(widget.getContainer());
    if (popup && panel) {
        panel->hideWindow(popup);
    }
}
