/*
 * Keeps a fixed table of values beside the menu's entries, indexed by entry position. Every slot
 * starts at -1, so an entry added without a value reports -1.
 */
#include "widgets/AOptionMenu.h"

AOptionMenu::AOptionMenu(const CRect& size, long tag, CControlListener* listener, const char*, int)
    : COptionMenu(size, listener, tag, nullptr, nullptr, 0) {
    for (int& value : values) {
        value = -1;
    }
}

bool AOptionMenu::addParamEntry(const char* text, int value) {
    const long index = getNbEntries();
    addEntry(text, -1);
    if (index < 0 || index >= kMaxValues) {
        return false;
    }
    values[index] = value;
    return true;
}

int AOptionMenu::getParameter(long index) const {
    return index >= 0 && index < kMaxValues ? values[index] : -1;
}
