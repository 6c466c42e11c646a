// The toolbar's preset section: the bank, sub-bank, preset and save-as menus, the three name
// fields and renaming, save, and the picks of the menus.
#include "editor/ZalkBar.h"

#include "editor/PresetLibraryInterface.h"
#include "editor/ToolbarKit.h"
#include "editor/ZalkBarLayout.h"
#include "editor/ZalkBarMenus.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiSeam.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace L = ZalkBarLayout;

namespace {

// A null name from the library becomes an empty string, so the comparisons and concatenations
// below never see a null pointer.
std::string nameOf(const char* name) {
    return name ? std::string(name) : std::string();
}

// An entry showing a library name: never taken for a separator, whatever the name.
void addNameEntry(COptionMenu* menu, const std::string& name) {
    menu->addEntry(new CMenuItem(name.c_str()));
}

// Only ASCII letters, digits and the seven listed punctuation marks pass; spaces, slashes and
// every byte above 127 are refused.
bool allowedInName(unsigned char c) {
    // strchr would find the terminator too: it is no character of a name.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("_()+-.&", c) != nullptr);
}

} // namespace

// Every menu is recorded in menus->all so the set's destructor drops its reference. menus must
// already point at the set being built, which is why buildMenuBanks replaces it before the first
// call.
COptionMenu* ZalkBar::makeMenu(const CRect& rect, long tag, CBitmap* bitmap, const char* tooltip) {
    auto* menu = new COptionMenu(rect, this, tag, bitmap, nullptr, kNoTextStyle);
    setTooltip(menu, tooltip);
    menus->all.push_back(menu);
    return menu;
}

// ---------------------------------------------------------------------------------------------
// Building

void ZalkBar::buildMenuBanks() {
    // The old set stays alive until the end, so the menus still attached through the shown
    // pointers are not freed before updateMenuButtons swaps them for the new ones.
    std::unique_ptr<MenuSet> previous = std::move(menus);
    menus = std::make_unique<MenuSet>();
    MenuSet& set = *menus;
    PresetLibraryInterface* lib = library;

    set.bank = makeMenu(L::kBankMenu.rect, L::kBrowseMenuTag, arrowBitmap, L::kBankMenu.tooltip);
    set.roles[set.bank] = MenuRole{MenuRole::bankMenu};
    // A null library or a negative count gives zero banks. In that case only the bank and save-as
    // menus are made, and save-as gets just its "New bank" entry.
    set.bankCount = lib ? std::max(0, lib->getBankCount()) : 0;
    set.subBanks.resize(static_cast<std::size_t>(set.bankCount));
    set.presets.resize(static_cast<std::size_t>(set.bankCount));
    set.saveAs = makeMenu(L::kSaveAsMenu.rect, L::kSaveAsMenuTag, saveAsBitmap, L::kSaveAsMenu.tooltip);
    set.roles[set.saveAs] = MenuRole{MenuRole::saveAsMenu};

    // Each bank gets a browse sub-menu with one preset menu per sub-bank. A writable bank also
    // gets a parallel save-as branch. The bank's entry goes in last, so the separator added for
    // the first writable bank lands before it. With banks 0 and 1 read-only and bank 2 writable,
    // the bank menu reads 0, 1, separator, 2.
    for (int b = 0; b < set.bankCount; ++b) {
        const std::string bankText = nameOf(lib->getBankName(b));
        COptionMenu* subMenu =
            makeMenu(L::kSubBankMenu.rect, L::kBrowseMenuTag, arrowBitmap, L::kSubBankMenu.tooltip);
        set.subBanks[b] = subMenu;
        // The bank name is stored alongside its index so that a later pick can check the library
        // still holds that same bank at that position.
        set.roles[subMenu] = MenuRole{MenuRole::subBankMenu, b, -1, bankText};
        const int subCount = std::max(0, lib->getSubBankCount(b));
        std::vector<std::string> subTexts;
        for (int s = 0; s < subCount; ++s) {
            subTexts.push_back(nameOf(lib->getSubBankName(b, s)));
            COptionMenu* presetMenu =
                makeMenu(L::kPresetMenu.rect, L::kBrowseMenuTag, arrowBitmap, L::kPresetMenu.tooltip);
            set.presets[b].push_back(presetMenu);
            set.roles[presetMenu] = MenuRole{MenuRole::presetMenu, b, s, bankText, subTexts.back()};
            const int presetCount = std::max(0, lib->getPresetCount(b, s));
            for (int p = 0; p < presetCount; ++p) {
                addNameEntry(presetMenu, nameOf(lib->getPresetName(b, s, p)));
            }
            // entryCount is the number of names listed first. Indices below it are presets, and
            // the New and Delete entries appended later sit at or above it.
            set.roles[presetMenu].entryCount = presetCount;
            subMenu->addEntry(presetMenu, subTexts.back().c_str());
        }
        if (lib->isBankWritable(b)) {
            if (set.firstWritable < 0) {
                set.firstWritable = b;
                set.bank->addSeparator();
            }
            COptionMenu* saveSub = makeMenu(L::kSubBankMenu.rect, L::kSaveAsMenuTag, arrowBitmap, nullptr);
            for (int s = 0; s < subCount; ++s) {
                COptionMenu* savePreset =
                    makeMenu(L::kPresetMenu.rect, L::kSaveAsMenuTag, arrowBitmap, L::kSaveAsMenu.tooltip);
                // The save-as preset list copies the titles of the browse menu just built, so both
                // menus list the same names at the same indices.
                for (long p = 0; p < set.presets[b][s]->getNbEntries(); ++p) {
                    addNameEntry(savePreset, set.presets[b][s]->getEntry(p)->getTitle());
                }
                savePreset->addSeparator();
                MenuRole role{MenuRole::saveAsPresetMenu, b, s, bankText, subTexts[s]};
                role.entryCount = set.presets[b][s]->getNbEntries();
                // newIndex is read just before the entry is added, so it is that entry's own
                // index, whatever the separator counts for.
                role.newIndex = savePreset->getNbEntries();
                savePreset->addEntry(kNewPresetEntry);
                set.roles[savePreset] = role;
                saveSub->addEntry(savePreset, subTexts[s].c_str());
            }
            saveSub->addSeparator();
            MenuRole role{MenuRole::saveAsSubBankMenu, b, -1, bankText};
            role.newIndex = saveSub->getNbEntries();
            saveSub->addEntry(kNewSubBankEntry);
            set.roles[saveSub] = role;
            set.saveAs->addEntry(saveSub, bankText.c_str());
            ++set.writableCount;
        }
        set.bank->addEntry(subMenu, bankText.c_str());
    }
    // The save-as menu ends with one sub-menu per writable bank, then a separator and "New bank".
    set.saveAs->addSeparator();
    set.roles[set.saveAs].newIndex = set.saveAs->getNbEntries();
    set.saveAs->addEntry(kNewBankEntry);

    // Attachment comes before the special entries; those entries are appended to menus that may
    // already be on screen.
    updateMenuButtons();
    updateMenuSpecialOptions();
    // The previous build goes now that none of its menus is attached (a menu still popped up
    // keeps its own reference until it answers).
    previous.reset();
}

// Entries are appended, never replaced, so this runs once per fresh build; a second call on the
// same set would add the New and Delete entries again.
void ZalkBar::updateMenuSpecialOptions() {
    if (!menus || !library) {
        return;
    }
    MenuSet& set = *menus;
    const int cb = library->getCurrentBank();
    const int cs = library->getCurrentSubBank();
    const int cp = library->getCurrentPreset();
    // The delete texts name the library's current position. The current indices are passed to the
    // library without a range check here.
    deleteBankText = "Delete bank \"" + nameOf(library->getBankName(cb)) + "\"";
    deleteSubBankText = "Delete sub bank \"" + nameOf(library->getSubBankName(cb, cs)) + "\"";
    deletePresetText = "Delete preset \"" + nameOf(library->getPresetName(cb, cs, cp)) + "\"";

    MenuRole& bankRole = set.roles[set.bank];
    set.bank->addSeparator();
    bankRole.newIndex = set.bank->getNbEntries();
    set.bank->addEntry(kNewBankEntry);
    // A Delete entry appears only for a current bank that is in range and writable. deleteName
    // records the shown name, so the pick can refuse if the bank changed meanwhile.
    if (cb >= 0 && cb < set.bankCount && library->isBankWritable(cb)) {
        set.bank->addSeparator();
        bankRole.deleteIndex = set.bank->getNbEntries();
        bankRole.deleteName = nameOf(library->getBankName(cb));
        set.bank->addEntry(new CMenuItem(deleteBankText.c_str()));
    }
    // Only writable banks get "New sub-bank" and "New preset" entries. Only the current bank's
    // sub-bank menu and the current sub-bank's preset menu also get a Delete entry.
    for (int b = 0; b < set.bankCount; ++b) {
        if (!library->isBankWritable(b)) {
            continue;
        }
        COptionMenu* subMenu = set.subBanks[b];
        MenuRole& subRole = set.roles[subMenu];
        subMenu->addSeparator();
        subRole.newIndex = subMenu->getNbEntries();
        subMenu->addEntry(kNewSubBankEntry);
        if (b == cb) {
            subMenu->addSeparator();
            subRole.deleteIndex = subMenu->getNbEntries();
            subRole.deleteName = nameOf(library->getSubBankName(cb, cs));
            subMenu->addEntry(new CMenuItem(deleteSubBankText.c_str()));
        }
        for (std::size_t s = 0; s < set.presets[b].size(); ++s) {
            COptionMenu* presetMenu = set.presets[b][s];
            MenuRole& presetRole = set.roles[presetMenu];
            presetMenu->addSeparator();
            presetRole.newIndex = presetMenu->getNbEntries();
            presetMenu->addEntry(kNewPresetEntry);
            if (b == cb && static_cast<int>(s) == cs) {
                presetMenu->addSeparator();
                presetRole.deleteIndex = presetMenu->getNbEntries();
                presetRole.deleteName = nameOf(library->getPresetName(cb, cs, cp));
                presetMenu->addEntry(new CMenuItem(deletePresetText.c_str()));
            }
        }
    }
}

// remember takes the reference that removeView later drops. The set keeps the reference from
// creation, so detaching never frees a menu that menus->all still lists.
void ZalkBar::attachShown(COptionMenu*& shown, COptionMenu* wanted) {
    if (shown == wanted) {
        return;
    }
    if (shown) {
        removeView(shown, true); // the container's reference; the set keeps its own
    }
    shown = wanted;
    if (shown) {
        shown->remember();
        addView(shown);
    }
}

void ZalkBar::updateMenuButtons() {
    if (!menus) {
        return;
    }
    MenuSet& set = *menus;
    const int cb = library ? library->getCurrentBank() : -1;
    const int cs = library ? library->getCurrentSubBank() : -1;
    // The sub-bank and preset menus show only for an in-range position. With 3 banks and a current
    // bank of 5, both are detached and only save-as and bank remain.
    const bool bankShown = cb >= 0 && cb < set.bankCount;
    const bool subShown = bankShown && cs >= 0 && static_cast<std::size_t>(cs) < set.presets[cb].size();
    attachShown(shownSaveAs, set.saveAs);
    attachShown(shownBank, set.bank);
    attachShown(shownSubBank, bankShown ? set.subBanks[cb] : nullptr);
    attachShown(shownPreset, subShown ? set.presets[cb][cs] : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Picks

void ZalkBar::handleMenuPick(CControl* control) {
    if (!menus || !library) {
        return;
    }
    // Only controls of the current set are decoded. A pick arriving from a menu of an earlier
    // build finds no role and is ignored.
    const auto found = menus->roles.find(control);
    if (found == menus->roles.end()) {
        return;
    }
    // A copy is taken because the library calls below may lead to a rebuild that frees the set and
    // its roles.
    const MenuRole role = found->second; // the set may be rebuilt by what follows
    const float value = control->getValue();
    if (!std::isfinite(value)) {
        return;
    }
    // The value is truncated to an entry index. An index outside the menu gives an empty
    // entryText, which samePreset then never matches.
    const long index = static_cast<long>(value);
    const std::string entryText = [&] {
        const CMenuItem* item = static_cast<COptionMenu*>(control)->getEntry(index);
        return item ? item->getTitle() : std::string();
    }();
    PresetLibraryInterface& lib = *library;

    // Whether the library still holds what the menu showed at (bank, sub-bank).
    auto sameBank = [&] {
        // Both the index and the name must still agree with what the menu showed. This refuses
        // actions after the library has been changed under an open menu.
        return role.bank >= 0 && role.bank < lib.getBankCount() &&
               nameOf(lib.getBankName(role.bank)) == role.bankName;
    };
    auto sameSubBank = [&] {
        return sameBank() && role.subBank >= 0 && role.subBank < lib.getSubBankCount(role.bank) &&
               nameOf(lib.getSubBankName(role.bank, role.subBank)) == role.subBankName;
    };
    auto samePreset = [&](int p) {
        return sameSubBank() && p >= 0 && p < lib.getPresetCount(role.bank, role.subBank) &&
               nameOf(lib.getPresetName(role.bank, role.subBank, p)) == entryText;
    };
    // An index of -1 means "no such entry", so a value of -1 can never count as New or Delete.
    const bool isNew = role.newIndex >= 0 && index == role.newIndex;
    const bool isDelete = role.deleteIndex >= 0 && index == role.deleteIndex;
    const int cb = lib.getCurrentBank();
    const int cs = lib.getCurrentSubBank();
    const int cp = lib.getCurrentPreset();

    switch (role.kind) {
    case MenuRole::bankMenu:
        if (isNew) {
            lib.createBank();
        } else if (isDelete && lib.isBankWritable(cb) && nameOf(lib.getBankName(cb)) == role.deleteName) {
            lib.deleteBank(cb);
        } else if (!isDelete) {
            return;
        }
        break;
    case MenuRole::subBankMenu:
        // Picks of ordinary sub-bank entries are not handled here and leave without a refresh.
        if (!isNew && !isDelete) {
            return;
        }
        if (!sameBank() || !lib.isBankWritable(role.bank)) {
            break;
        }
        if (isNew) {
            lib.createSubBank(role.bank);
        } else if (cb == role.bank && nameOf(lib.getSubBankName(cb, cs)) == role.deleteName) {
            lib.deleteSubBank(role.bank, cs);
        }
        break;
    case MenuRole::presetMenu: {
        // A regular pick selects the preset only if the entry at that index still names the same
        // preset in the same sub-bank.
        const bool regular = index >= 0 && index < role.entryCount;
        if (!regular && !isNew && !isDelete) {
            return;
        }
        if (regular) {
            if (samePreset(static_cast<int>(index))) {
                lib.setCurrentPreset(role.bank, role.subBank, static_cast<int>(index));
            }
        } else if (sameSubBank() && lib.isBankWritable(role.bank)) {
            if (isNew) {
                lib.createPreset(role.bank, role.subBank);
            } else if (cb == role.bank && cs == role.subBank &&
                       nameOf(lib.getPresetName(cb, cs, cp)) == role.deleteName) {
                lib.deletePreset(role.bank, role.subBank, cp);
            }
        }
        break;
    }
    case MenuRole::saveAsMenu:
        if (!isNew) {
            return;
        }
        // Saving at index getBankCount() targets one past the last bank, that is, a new bank at
        // position 0, 0. The "New" cases below likewise pass the current count as the new sub-bank
        // or preset index.
        lib.saveAs(lib.getBankCount(), 0, 0);
        break;
    case MenuRole::saveAsSubBankMenu:
        if (!isNew) {
            return;
        }
        if (sameBank() && lib.isBankWritable(role.bank)) {
            lib.saveAs(role.bank, lib.getSubBankCount(role.bank), 0);
        }
        break;
    case MenuRole::saveAsPresetMenu: {
        const bool regular = index >= 0 && index < role.entryCount;
        if (!regular && !isNew) {
            return;
        }
        if (!sameSubBank() || !lib.isBankWritable(role.bank)) {
            break;
        }
        if (isNew) {
            lib.saveAs(role.bank, role.subBank, lib.getPresetCount(role.bank, role.subBank));
        } else if (samePreset(static_cast<int>(index))) {
            lib.saveAs(role.bank, role.subBank, static_cast<int>(index));
        }
        break;
    }
    }
    // Every case that did not return early reaches this line, including those whose checks refused
    // the action.
    requestFullRefresh();
}

// ---------------------------------------------------------------------------------------------
// Names

void ZalkBar::showPresetName() {
    if (!library) {
        return;
    }
    const std::string name = nameOf(library->getPresetName(
        library->getCurrentBank(), library->getCurrentSubBank(), library->getCurrentPreset()));
    // The "* " prefix marks a preset with unsaved changes.
    shownPresetName = presetModifiedFlag ? "* " + name : name;
}

void ZalkBar::updateNamesDisplay() {
    if (!library) {
        return;
    }
    const int cb = library->getCurrentBank();
    const int cs = library->getCurrentSubBank();
    showPresetName();
    // A field being edited keeps what the user is typing.
    auto show = [](ToolbarTextEdit* field, const std::string& text) {
        if (field && !field->hasKeyboardFocus()) {
            field->setText(text.c_str());
            field->setDirty();
        }
    };
    show(bankName, nameOf(library->getBankName(cb)));
    show(subBankName, nameOf(library->getSubBankName(cb, cs)));
    show(presetName, shownPresetName);
}

// Both presetModified and presetClean act only on a change of the flag, so repeated calls cost
// nothing.
void ZalkBar::presetModified() {
    if (presetModifiedFlag) {
        return;
    }
    presetModifiedFlag = true;
    updateNamesDisplay();
}

void ZalkBar::presetClean() {
    if (!presetModifiedFlag) {
        return;
    }
    presetModifiedFlag = false;
    updateNamesDisplay();
}

bool ZalkBar::checkName(const char* text) {
    if (!text) {
        errorPresetFormat();
        return false;
    }
    // For "ab", i=0 and i=1 pass allowedInName, and at i=2 the terminator breaks the loop. For "",
    // the terminator at i=0 is not skipped, so the error box appears. A name of exactly
    // kMaxNameLength characters passes, and one more character is refused silently.
    for (std::size_t i = 0;; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (i == kMaxNameLength && c != 0) {
            return false; // longer than a name field holds: refused without a box
        }
        if (c == 0 && i > 0) {
            break;
        }
        if (!allowedInName(c)) { // an empty text stops at its terminator
            errorPresetFormat();
            return false;
        }
    }
    // The set allows these two, which would name folders.
    if (std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) {
        errorPresetFormat();
        return false;
    }
    return true;
}

// All three boxes use the same info icon and rename title, shown over the toolbar's frame.
void ZalkBar::errorRenameExists() {
    kit::guiSeam().showMessage(getFrame(), kit::DialogIcon::info, kRenameTitle, kRenameExistsText);
}

void ZalkBar::errorRenameFactory() {
    kit::guiSeam().showMessage(getFrame(), kit::DialogIcon::info, kRenameTitle, kRenameFactoryText);
}

void ZalkBar::errorPresetFormat() {
    kit::guiSeam().showMessage(getFrame(), kit::DialogIcon::info, kRenameTitle, kPresetFormatText);
}

void ZalkBar::handleRename(long tag) {
    // The tag's offset from kBankNameTag picks the bank, sub-bank or preset field.
    ToolbarTextEdit* field = nameField(static_cast<int>(tag - kBankNameTag));
    if (!library || !field) {
        return;
    }
    PresetLibraryInterface& lib = *library;
    const int cb = lib.getCurrentBank();
    const int cs = lib.getCurrentSubBank();
    const int cp = lib.getCurrentPreset();
    // Any rename, whichever field it comes from, is refused with a message when the current bank
    // is read-only.
    if (!lib.isBankWritable(cb)) {
        errorRenameFactory();
    } else {
        const std::string text = field->getText();
        // Existence is checked before the format, so a taken name gets the "exists" box even if it
        // is also malformed. Sub-bank and preset names are checked only within the current bank
        // and sub-bank.
        const bool exists = tag == kBankNameTag      ? lib.bankNameExists(text.c_str())
                            : tag == kSubBankNameTag ? lib.subbankNameExists(cb, text.c_str())
                                                     : lib.presetNameExists(cb, cs, text.c_str());
        if (exists) {
            errorRenameExists();
        } else if (checkName(text.c_str())) {
            if (tag == kBankNameTag) {
                lib.setBankName(cb, text.c_str());
            } else if (tag == kSubBankNameTag) {
                lib.setSubBankName(cb, cs, text.c_str());
            } else {
                lib.setPresetName(cb, cs, cp, text.c_str());
            }
            requestFullRefresh();
        }
    }
    // Names are re-shown in every case, so after a refused rename an unfocused field shows the
    // library's name again.
    updateNamesDisplay();
}

void ZalkBar::handleSave() {
    // Saving is silently skipped when there is no library or the current bank is read-only.
    if (!library || !library->isBankWritable(library->getCurrentBank())) {
        return;
    }
    library->save();
    requestFullRefresh();
}
