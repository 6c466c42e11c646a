/*
 * Menu items and option menus: an item holds a title, flag bits and a reference-counted submenu
 * and icon, and a COptionMenu owns an ordered list of items, with `value` as the current index and
 * `vmax` as the last index. A left or right press pops the menu up through the GUI seam. Its
 * answer names the menu that holds the chosen entry, which may be this menu or a submenu. pick
 * then updates that menu's check marks and value, and tells its listener, or this menu's listener
 * when it has none.
 */
#include "platform/vstgui/COptionMenu.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/GuiSeam.h"

#include <cmath>
#include <cstring>
#include <memory>

// ---------------------------------------------------------------------------------------------
// CMenuItem

CMenuItem::CMenuItem(const char* text, long flags, COptionMenu* sub, CBitmap* iconBitmap)
    : title(text ? text : ""), flags(flags) {
    // Both setters take the new reference before dropping the old one, so passing the object the
    // item already holds leaves its count unchanged instead of freeing it.
    setSubmenu(sub);
    setIcon(iconBitmap);
}

CMenuItem::~CMenuItem() {
    // Passing null drops the references the item holds on its submenu and icon.
    setSubmenu(nullptr);
    setIcon(nullptr);
}

void CMenuItem::setChecked(bool state) {
    flags = state ? (flags | kChecked) : (flags & ~kChecked);
}

void CMenuItem::setEnabled(bool state) {
    flags = state ? (flags & ~kDisabled) : (flags | kDisabled);
}

std::string CMenuItem::getShownTitle() const {
    // The prefix is cut only when the item is flagged in use and its title really starts with it;
    // addEntry(const char*) sets that flag for such titles.
    const std::size_t prefix = std::strlen(kInUsePrefix);
    return isInUse() && title.compare(0, prefix, kInUsePrefix) == 0 ? title.substr(prefix) : title;
}

void CMenuItem::setSubmenu(COptionMenu* sub) {
    if (sub) {
        sub->remember();
    }
    if (submenu) {
        submenu->forget();
    }
    submenu = sub;
}

void CMenuItem::setIcon(CBitmap* iconBitmap) {
    if (iconBitmap) {
        iconBitmap->remember();
    }
    if (icon) {
        icon->forget();
    }
    icon = iconBitmap;
}

// ---------------------------------------------------------------------------------------------
// COptionMenu

COptionMenu::COptionMenu(const CRect& size, CControlListener* l, long tag, CBitmap* background,
                         CBitmap* bgClick, long style)
    : CParamDisplay(size, background, style) {
    setListener(l);
    setTag(tag);
    if (bgClick) {
        bgClick->remember();
        bgWhenClick = bgClick;
    }
    // A value of -1 means no entry is current; vmax is kept at the entry count minus one, so -1
    // for an empty menu.
    value = -1.0f;
    vmax = -1.0f;
}

COptionMenu::~COptionMenu() {
    removeAllEntry();
    if (bgWhenClick) {
        bgWhenClick->forget();
    }
}

CMenuItem* COptionMenu::insertEntry(CMenuItem* item, long index) {
    const long count = getNbEntries();
    // Out-of-range indexes append: with 3 entries, index -1 or 7 inserts at 3, while index 1
    // inserts before the second entry.
    const long at = (index < 0 || index > count) ? count : index;
    entries.insert(entries.begin() + at, item);
    vmax = static_cast<float>(getNbEntries() - 1);
    return item;
}

CMenuItem* COptionMenu::addEntry(CMenuItem* item, long index) {
    if (!item) {
        return nullptr;
    }
    if (item->isSeparator()) {
        // Separators are always appended, whatever index is asked for.
        index = -1;
    }
    return insertEntry(item, index);
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const char* title) {
    return insertEntry(new CMenuItem(title, CMenuItem::kNoFlags, submenu), -1);
}

CMenuItem* COptionMenu::addEntry(const char* title, long index, long itemFlags) {
    // A title of exactly "-" becomes a separator and ignores the index.
    if (title && std::strcmp(title, "-") == 0) {
        return addSeparator();
    }
    if (title && std::strncmp(title, CMenuItem::kInUsePrefix, std::strlen(CMenuItem::kInUsePrefix)) == 0) {
        itemFlags |= CMenuItem::kInUse;
    }
    return insertEntry(new CMenuItem(title, itemFlags), index);
}

CMenuItem* COptionMenu::addSeparator() {
    return insertEntry(new CMenuItem("-", CMenuItem::kSeparator), -1);
}

bool COptionMenu::removeEntry(long index) {
    CMenuItem* item = getEntry(index);
    if (!item) {
        return false;
    }
    entries.erase(entries.begin() + index);
    vmax = static_cast<float>(getNbEntries() - 1);
    // The menu owns its entries: a removed item loses the menu's reference.
    item->forget();
    return true;
}

bool COptionMenu::removeAllEntry() {
    std::vector<CMenuItem*> old;
    // The list is emptied before any item is released, so nothing reached from an item's release
    // sees half-removed entries.
    old.swap(entries);
    vmax = -1.0f;
    for (CMenuItem* item : old) {
        item->forget();
    }
    return true;
}

CMenuItem* COptionMenu::getEntry(long index) const {
    return index >= 0 && index < getNbEntries() ? entries[static_cast<std::size_t>(index)] : nullptr;
}

COptionMenu* COptionMenu::getSubMenu(long index) const {
    CMenuItem* item = getEntry(index);
    return item ? item->getSubmenu() : nullptr;
}

bool COptionMenu::checkEntry(long index, bool state) {
    CMenuItem* item = getEntry(index);
    if (!item || item->isSeparator()) {
        return false;
    }
    item->setChecked(state);
    return true;
}

bool COptionMenu::isCheckEntry(long index) const {
    CMenuItem* item = getEntry(index);
    return item && item->isChecked();
}

long COptionMenu::getCurrentIndex() const {
    // value may be NaN or infinite; otherwise it is truncated, so 2.7 gives entry 2, and an
    // out-of-range result gives -1.
    if (!std::isfinite(value)) {
        return -1;
    }
    const auto index = static_cast<long>(value);
    return index >= 0 && index < getNbEntries() ? index : -1;
}

bool COptionMenu::setCurrent(long index) {
    if (!getEntry(index)) {
        return false;
    }
    setValue(static_cast<float>(index));
    return true;
}

void COptionMenu::setValue(float val) {
    // An unchanged value causes no repaint.
    if (val == value) {
        return;
    }
    value = val;
    setDirty();
}

std::string COptionMenu::displayText() const {
    const CMenuItem* item = getCurrent();
    return item && !item->isSeparator() ? item->getShownTitle() : std::string();
}

void COptionMenu::draw(CDrawContext* context) {
    // While popped up, the click bitmap replaces the usual drawing.
    if (popped && bgWhenClick) {
        if (bTransparencyEnabled) {
            bgWhenClick->drawTransparent(context, size);
        } else {
            bgWhenClick->draw(context, size);
        }
        return;
    }
    CParamDisplay::draw(context);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const long& buttons) {
    // Other buttons pass through. For a handled press the menu asks for no move or release events.
    if (!(buttons & (kLButton | kRButton))) {
        return kMouseEventNotHandled;
    }
    takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::takeFocus() {
    // A press while the menu is already popped up opens no second pop-up.
    if (popped) {
        return;
    }
    CRect area = size;
    // The seam gets the menu's area in frame coordinates.
    localToFrame(area);
    popped = true;
    invalid();
    // Kept until the pop-up has answered or was taken down unanswered (its answer then goes
    // unused), whoever lets the menu go meanwhile.
    struct Held {
        COptionMenu* menu;
        explicit Held(COptionMenu* m) : menu(m) { menu->remember(); }
        ~Held() {
            menu->popped = false;
            menu->setDirty();
            menu->forget();
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    };
    auto held = std::make_shared<Held>(this);
    kit::guiSeam().popupMenu(pParentFrame, *this, area,
                             [this, held](COptionMenu* holder, long index) mutable {
                                 // Cleared here as well, so the repaint below already shows the
                                 // closed state even if another reference keeps Held alive.
                                 popped = false;
                                 if (holder) {
                                     pick(holder, index);
                                 }
                                 setDirty();
                                 held.reset(); // answered: let go now
                             });
}

// `holder` is the menu holding the chosen entry, this one or a submenu. Its value and check marks
// change, and lastResult is set on both menus.
void COptionMenu::pick(COptionMenu* holder, long index) {
    if (!holder) {
        return;
    }
    CMenuItem* item = holder->getEntry(index);
    if (!item) {
        return;
    }
    // Multiple-check style toggles only the chosen item. Check style checks it and unchecks every
    // other entry. Without either style, checks are left alone.
    if (holder->style & kMultipleCheckStyle) {
        item->setChecked(!item->isChecked());
    } else if (holder->style & kCheckStyle) {
        for (CMenuItem* other : holder->entries) {
            other->setChecked(other == item);
        }
    }
    holder->value = static_cast<float>(index);
    holder->setDirty();
    holder->lastResult = holder;
    lastResult = holder;
    // The holder's own listener is preferred; this menu's listener is the fallback.
    CControlListener* target = holder->getListener() ? holder->getListener() : getListener();
    if (target) {
        target->valueChanged(holder);
    }
}
