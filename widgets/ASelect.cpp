/*
 * Shows a parameter's value as one label of a fixed list over a bitmap, and changes it by click or
 * vertical drag. Every gesture reads the value from the instrument, turns it into a label index,
 * works on the index and sends it back through valueOf and setValue. The press stores the start
 * index, buttons and y that the drag and the release use.
 */
#include "widgets/ASelect.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

ASelectStyle::ASelectStyle(CBitmap* bitmap, int width, int height, int fontSize, const CColor& textColour)
    : bitmap(bitmap), width(width), height(height), fontSize(fontSize), textColour(textColour) {}

ASelect::ASelect(ASelectStyle* style, InstrumentInterface* instrument, int id, const char* const* labels,
                 int count)
    : style(style), labels(labels), id(id), count(count), instrument(instrument) {
    userId = id;
    width = style->width;
    height = style->height;
    if (GuiInterface* gui = instrument->getGuiInterface()) {
        gui->addParameterListener(id, this);
    }
}

ASelect::~ASelect() = default;

void ASelect::setParameter(int, float) {
    repaint();
}

void ASelect::setHighlight(float) {}

void ASelect::setValue(float value) {
    instrument->setParameter(id, value);
    repaint();
}

int ASelect::indexOf(float value) const {
    // Rounds to the nearest label: with 5 labels, value 0.6 gives 4 x 0.6 + 0.5 = 2.9, index 2.
    return static_cast<int>(static_cast<float>(count - 1) * value + 0.5f);
}

float ASelect::valueOf(int i) const {
    // A list of one label has no step: its one label is value 0.
    return count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
}

void ASelect::paint(CDrawContext* context, int px, int py) {
    paint(context, px, py, CRect(px, py, px + width, py + height));
}

void ASelect::paint(CDrawContext* context, int px, int py, const CRect& area) {
    const int i = indexOf(instrument->getParameter(id));
    if (style->bitmap) {
        style->bitmap->draw(context, area, CPoint(area.left - px, area.top - py));
    }
    context->setFontColor(style->textColour);
    context->setFont(kNormalFontSmall, style->fontSize, kNormalFace);
    if (labels && i >= 0 && i < count && labels[i]) {
        context->drawString(labels[i], CRect(px, py, px + width, py + height), false, kCenterText);
    }
}

bool ASelect::mousePressed(int, int my, long buttons) {
    moved = false;
    pressButtons = buttons;
    // Kept with its +0.5 so that the drag's truncation rounds to the nearest label.
    startIndex = static_cast<float>(count - 1) * instrument->getParameter(id) + 0.5f;
    startY = my;
    return true;
}

bool ASelect::mouseDragged(int, int my) {
    // Up is positive, and 256 pixels span the list: start 2.5 with 5 labels and 64 pixels up gives
    // 2.5 + 1.25 = 3.75, label 3.
    int i = static_cast<int>(startIndex + (startY - my) * static_cast<double>(count) / kDragRange);
    i = i > count - 1 ? count - 1 : i;
    i = i < 0 ? 0 : i;
    if (i != static_cast<int>(startIndex)) {
        moved = true;
    }
    setValue(valueOf(i));
    return true;
}

bool ASelect::mouseReleased(int, int) {
    // A drag that ever left its start label ends here; otherwise the release steps like a click.
    if (moved || count < 1) {
        return true;
    }
    int k = indexOf(instrument->getParameter(id));
    k = k > count - 1 ? count - 1 : (k < 0 ? 0 : k);
    const bool back = (pressButtons & (kShift | kRButton)) != 0;
    // From label 2 of 5, shift or the right button goes to (2 + 4) % 5 = 1, else to 3; label 4
    // steps forward to 0.
    setValue(valueOf(back ? (k + count - 1) % count : (k + 1) % count));
    return true;
}
