/*
 * Implements a drop-down choice field. The style copies its entry texts, and the field fills a kit
 * option menu with them and paints the chosen entry. A click shows that menu through the widget
 * host. The menu's answer arrives in valueChanged, which hides the menu, takes a pick within the
 * list as the chosen index and tells the listener; setValue changes the index without telling
 * anyone. The destructor detaches the menu from the frame, from its parent view and from this
 * field before releasing it.
 */
#include "widgets/AChoice.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/AFrame.h"
#include "widgets/APanel.h"

// ---------------------------------------------------------------------------------------------
// Style

AChoiceStyle::AChoiceStyle(const char* const* entries, int count, CFont font, int fontSize, long fontStyle,
                           const CColor& textColour, const CColor& disabledTextColour, CBitmap* background)
    : count(count > 0 ? count : 0), font(font), fontSize(fontSize), fontStyle(fontStyle),
      textColour(textColour), disabledTextColour(disabledTextColour), background(background) {
    // count was already clamped at 0, so a negative count gives an empty list. A null entries
    // array, or a null entry, becomes an empty string.
    texts.reserve(static_cast<std::size_t>(this->count));
    for (int i = 0; i < this->count; ++i) {
        texts.emplace_back(entries && entries[i] ? entries[i] : "");
    }
}

const char* AChoiceStyle::getChoice(int i) const {
    // Any index outside 0..count-1, -1 included, gives an empty text instead of reading the
    // vector.
    return i >= 0 && i < count ? texts[static_cast<std::size_t>(i)].c_str() : "";
}

// ---------------------------------------------------------------------------------------------
// Field

AChoice::AChoice(AChoiceStyle* style, AChoiceListener* listener)
    : listener(listener), style(style),
      menu(new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0)) {
    // Entries are added in list order, so a menu item's position matches the entry index that
    // valueChanged reads back.
    for (int i = 0; i < style->getNbChoice(); ++i) {
        menu->addEntry(style->getChoice(i));
    }
    menu->setNbItemsPerColumn(kItemsPerColumn);
}

AChoice::~AChoice() {
    // The menu may still hang on the kit frame (a dismissed menu stays there), or wait for an
    // answer of the pop-up: neither may reach this field any more.
    AFrame* host = getFrame();
    if (host && host->getMenu() == menu) {
        host->hideMenu(false);
    }
    if (auto* parent = dynamic_cast<CViewContainer*>(menu->getParentView())) {
        parent->removeView(menu, false);
    }
    menu->setListener(nullptr);
    menu->forget();
}

void AChoice::setValue(int value) {
    // The index is held within 0..count-1. With 5 entries, value 9 shows entry 4 and -3 shows
    // entry 0; an empty list leaves index 0.
    int i = style->lookupChoiceValue(value);
    if (i == index) {
        return;
    }
    const int last = style->getNbChoice() - 1;
    index = i > last ? last : i;
    if (index < 0) {
        index = 0;
    }
    repaint();
}

void AChoice::paint(CDrawContext* context, int px, int py) {
    // The whole field is its area, with inclusive right and bottom edges one pixel less than width
    // and height.
    paint(context, px, py, CRect(px, py, px + width - 1, py + height - 1));
}

void AChoice::paint(CDrawContext* context, int px, int py, const CRect& area) {
    if (!visible) {
        return;
    }
    const CRect r(px, py, px + width - 1, py + height - 1);
    context->setFontColor(enabled ? style->textColour : style->disabledTextColour);
    context->setFrameColor(kBlackCColor);
    context->setFont(style->font, style->fontSize, style->fontStyle);
    // The background comes from the style's bitmap, else from the panel's background under the
    // field, else a stroked outline. area.left - px is the area's offset within the field, so only
    // the matching part is drawn.
    if (style->background) {
        style->background->draw(context, area, CPoint(area.left - px, area.top - py));
    } else if (auto* holder = dynamic_cast<APanel*>(container)) {
        holder->paintBack(context, area, CPoint(x + area.left - px, y + area.top - py), 255);
    } else {
        context->drawRect(r, kDrawStroked);
    }
    context->drawString(style->getChoice(index), r, false, kCenterText);
}

bool AChoice::mousePressed(int, int, long) {
    if (!enabled) {
        return true;
    }
    AFrame* host = getFrame();
    if (!host) {
        return true;
    }
    const CCoord ax = getAbsolutePosX(false);
    const CCoord ay = getAbsolutePosY(false);
    // A zero-size rectangle at the field's top-left corner, in content-panel coordinates, anchors
    // the pop-up there.
    menu->setViewSize(CRect(ax, ay, ax, ay), false);
    host->showMenu(menu);
    return true;
}

void AChoice::valueChanged(CControl* control) {
    AFrame* host = getFrame();
    // A null control means the menu was dismissed: it is hidden and nothing else changes.
    if (!control) {
        if (host) {
            host->hideMenu(false);
        }
        return;
    }
    const int i = static_cast<int>(control->getValue());
    if (host) {
        host->hideMenu(false);
    }
    // A pick outside 0..count-1 leaves the index and the listener untouched, though the menu has
    // already been hidden.
    if (i >= 0 && i < style->getNbChoice()) {
        index = i;
        if (listener) {
            listener->choiceChanged(this, i);
        }
        repaint();
    }
    menu->setDirty(false);
}
