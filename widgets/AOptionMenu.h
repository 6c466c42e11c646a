// AOptionMenu: an option menu whose entries carry one integer each (the connection menus keep
// output and input ids in them). Entries 0..255 can carry a value; a later entry is still added
// but carries none.
#pragma once

#include "platform/vstgui/COptionMenu.h"

class AOptionMenu : public COptionMenu {
public:
    static constexpr int kMaxValues = 256;

    /// A plain menu at `size` reporting to `listener` with `tag`. `text` and `value` are not
    /// used by the menu.
    AOptionMenu(const CRect& size, long tag, CControlListener* listener, const char* text = nullptr,
                int value = 0);

    /// Appends an entry ("-": a separator) and gives it `value`; false when the entry's index is
    /// past 255 (the entry is added all the same, without a value).
    bool addParamEntry(const char* text, int value);
    /// The value of entry `index`; -1 for an entry without value and outside 0..255.
    int getParameter(long index) const;

private:
    int values[kMaxValues];
};
