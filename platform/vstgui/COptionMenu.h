// Option menus: a control that pops up a list of entries (texts, separators, sub-menus, checked
// items with icons) and reports the chosen one.
//
// Entry rules of addEntry (text, index): "-" appends a separator whatever the index; any other
// text is inserted at the smaller of index and the entry count; -1 (or any negative index)
// appends. A text that begins with "-G" marks a choice already in use (a module a rack shows):
// the entry keeps its text, is shown without those two characters in the disabled text colour,
// and can still be chosen. Entries made as CMenuItem keep their text as it is shown. A pick reaches the
// listener of the menu holding the entry (that menu's own listener, or the shown menu's when it has none)
// with that menu as the control and the entry's index, separators counted, as its value. A dismissed menu
// reports nothing.
//
// Shown by takeFocus (a click on the menu calls it): through the GUI seam, JUCE's pop-up menu in
// a host. Styles: 0 draws the chosen entry's text over the background; kNoTextStyle draws only
// the background; kCheckStyle checks the chosen entry; kMultipleCheckStyle toggles the chosen
// entry's check mark.
#pragma once

#include "platform/vstgui/CControls.h"

#include <string>
#include <vector>

class COptionMenu;

class CMenuItem : public CBaseObject {
public:
    enum Flags : long {
        kNoFlags = 0,
        kDisabled = 1 << 0,
        kTitle = 1 << 1,
        kChecked = 1 << 3,
        kSeparator = 1 << 4,
        kInUse = 1 << 5, ///< shown greyed without its kInUsePrefix, and still choosable
    };
    /// The beginning of an addEntry text that marks its entry kInUse.
    static constexpr const char* kInUsePrefix = "-G";

    explicit CMenuItem(const char* title, long flags = kNoFlags, COptionMenu* submenu = nullptr,
                       CBitmap* icon = nullptr);
    ~CMenuItem() override;

    const std::string& getTitle() const { return title; }
    /// The text as the menu shows it: the title, less its kInUsePrefix for an entry in use.
    std::string getShownTitle() const;
    bool isInUse() const { return (flags & kInUse) != 0; }
    void setTitle(const char* text) { title = text ? text : ""; }
    long getFlags() const { return flags; }
    void setChecked(bool state);
    bool isChecked() const { return (flags & kChecked) != 0; }
    void setEnabled(bool state);
    bool isEnabled() const { return (flags & kDisabled) == 0; }
    bool isSeparator() const { return (flags & kSeparator) != 0; }
    bool isTitle() const { return (flags & kTitle) != 0; }
    /// The sub-menu (remembered; the previous one is forgotten). May be null.
    void setSubmenu(COptionMenu* submenu);
    COptionMenu* getSubmenu() const { return submenu; }
    /// The icon (remembered; the previous one is forgotten). May be null.
    void setIcon(CBitmap* icon);
    CBitmap* getIcon() const { return icon; }

private:
    std::string title;
    long flags;
    COptionMenu* submenu = nullptr;
    CBitmap* icon = nullptr;
};

class COptionMenu : public CParamDisplay {
public:
    COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
                CBitmap* bgWhenClick = nullptr, long style = 0);
    ~COptionMenu() override;

    /// Adds `item` (the menu takes its reference) at `index` by the rules above.
    CMenuItem* addEntry(CMenuItem* item, long index = -1);
    /// Adds an entry that opens `submenu` (remembered by the entry).
    CMenuItem* addEntry(COptionMenu* submenu, const char* title);
    /// Adds a text entry ("-": a separator) by the rules above.
    CMenuItem* addEntry(const char* title, long index = -1, long itemFlags = CMenuItem::kNoFlags);
    /// Adds a separator at the end.
    CMenuItem* addSeparator();
    bool removeEntry(long index);
    bool removeAllEntry();
    long getNbEntries() const { return static_cast<long>(entries.size()); }
    /// The entry at `index`; null outside 0..count-1.
    CMenuItem* getEntry(long index) const;
    COptionMenu* getSubMenu(long index) const;
    bool checkEntry(long index, bool state);
    bool isCheckEntry(long index) const;
    /// The chosen entry's index (the value), -1 when none.
    long getCurrentIndex() const;
    CMenuItem* getCurrent() const { return getEntry(getCurrentIndex()); }
    bool setCurrent(long index);
    /// The menu that held the entry of the last pick (this one or a sub-menu); null before.
    COptionMenu* getLastResult() const { return lastResult; }
    /// Entries per column of the pop-up; 0 (the default) lets it choose.
    void setNbItemsPerColumn(long count) { nbItemsPerColumn = count; }
    long getNbItemsPerColumn() const { return nbItemsPerColumn; }
    /// True while the menu is popped up.
    bool isPopped() const { return popped; }

    void setValue(float val) override;
    void takeFocus() override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    /// Carries out a pick of entry `index` of `holder` (this menu or one of its sub-menus), as
    /// the pop-up does: check marks by style, value, last result, listener. Ignored when the
    /// entry does not exist.
    void pick(COptionMenu* holder, long index);

protected:
    std::string displayText() const override;

private:
    CMenuItem* insertEntry(CMenuItem* item, long index);

    std::vector<CMenuItem*> entries;
    CBitmap* bgWhenClick = nullptr;
    COptionMenu* lastResult = nullptr;
    long nbItemsPerColumn = 0;
    bool popped = false;
};
