// The preset menus of one build of the toolbar, and what each menu stands for (ZalkBar's own).
#pragma once

#include "editor/ZalkBar.h"
#include "platform/vstgui/COptionMenu.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

/// What a menu of a build stands for, with what it showed: enough to decode a pick and to see
/// whether the library still holds what the menu showed.
struct ZalkBar::MenuRole {
    enum Kind { bankMenu, subBankMenu, presetMenu, saveAsMenu, saveAsSubBankMenu, saveAsPresetMenu };

    MenuRole() = default;
    explicit MenuRole(Kind kind, int bank = -1, int subBank = -1, std::string bankName = {},
                      std::string subBankName = {})
        : kind(kind), bank(bank), subBank(subBank), bankName(std::move(bankName)),
          subBankName(std::move(subBankName)) {}

    Kind kind = bankMenu;
    int bank = -1;
    int subBank = -1;
    std::string bankName;
    std::string subBankName;
    long newIndex = -1;     ///< the "New ..." entry
    long deleteIndex = -1;  ///< the delete entry, -1 for none
    std::string deleteName; ///< the name the delete entry shows
    long entryCount = 0;    ///< preset menus: the presets listed first
};

/// One build of the preset menus. Holds one reference to every menu it made.
struct ZalkBar::MenuSet {
    COptionMenu* bank = nullptr;
    COptionMenu* saveAs = nullptr;
    std::vector<COptionMenu*> subBanks;             // per bank
    std::vector<std::vector<COptionMenu*>> presets; // per bank, per sub-bank
    std::vector<COptionMenu*> all;
    std::map<const CControl*, MenuRole> roles;
    int bankCount = 0;
    int firstWritable = -1;
    int writableCount = 0;

    MenuSet() = default;
    MenuSet(const MenuSet&) = delete;
    MenuSet& operator=(const MenuSet&) = delete;
    ~MenuSet() {
        for (COptionMenu* menu : all) {
            menu->forget();
        }
    }
};
