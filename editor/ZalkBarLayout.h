// The toolbar's controls: tag, rectangle (toolbar pixels, right and bottom exclusive), bitmap,
// image height of a kick button's state and tooltip. The one place these values live.
#pragma once

#include "platform/vstgui/KitTypes.h"

namespace ZalkBarLayout {

struct Control {
    long tag;
    CRect rect;
    int bitmap;
    CCoord imageHeight;  ///< kick buttons: height of one state; 0 elsewhere
    const char* tooltip; ///< null: none
};

// Tooltip texts.
inline constexpr const char* kSavePresetTooltip = "Save preset";
inline constexpr const char* kSaveBankTooltip = "Save As";
inline constexpr const char* kBankDisplayTooltip = "Bank";
inline constexpr const char* kSubbankDisplayTooltip = "Sub-bank";
inline constexpr const char* kPresetDisplayTooltip = "Preset";
inline constexpr const char* kImportPresetTooltip = "Import preset";
inline constexpr const char* kExportPresetTooltip = "Export preset";
inline constexpr const char* kMidiChannelTooltip = "Input MIDI channel";
inline constexpr const char* kMidiInputActivityTooltip = "MIDI input activity";
inline constexpr const char* kShowCablesTooltip = "Show / Hide cables";
inline constexpr const char* kCableTensionTooltip = "Cable tension";
inline constexpr const char* kCableNewtonTooltip = "Cable Newton";
inline constexpr const char* kFxFilterTooltip = "Filter";
inline constexpr const char* kFxDelayToltip = "Delay";
inline constexpr const char* kFxChorusTooltip = "Chorus";
inline constexpr const char* kPage1Tooltip = "Page 1";
inline constexpr const char* kPage2Tooltip = "Page 2";
inline constexpr const char* kPage3Tooltip = "Page 3";
inline constexpr const char* kPage4Tooltip = "Page 4";
inline constexpr const char* kSizeDecTooltip = "Decrease window size";
inline constexpr const char* kSizeIncTooltip = "Increase window size";

// Tags that have no control of their own in the table.
inline constexpr long kBrowseMenuTag = 9111; ///< bank, sub-bank and preset menus
inline constexpr long kSaveAsMenuTag = 15;   ///< the save-as menu and its sub-menus
inline constexpr int kArrowBitmap = 9103;    ///< browse menus and save-as sub-menus
inline constexpr int kBackgroundBitmap = 9100;

inline constexpr Control kSave{9101, {3, 1, 33, 23}, 9101, 22, kSavePresetTooltip};
inline constexpr Control kSaveAsMenu{kSaveAsMenuTag, {34, 1, 64, 23}, 9102, 0, kSaveBankTooltip};
inline constexpr Control kBankMenu{kBrowseMenuTag, {77, 3, 87, 20}, kArrowBitmap, 0, kBankDisplayTooltip};
inline constexpr Control kBankName{20, {87, 3, 180, 20}, 9104, 0, kBankDisplayTooltip};
inline constexpr Control kSubBankMenu{
    kBrowseMenuTag, {190, 3, 200, 20}, kArrowBitmap, 0, kSubbankDisplayTooltip};
inline constexpr Control kSubBankName{21, {200, 3, 293, 20}, 9104, 0, kSubbankDisplayTooltip};
inline constexpr Control kPresetMenu{
    kBrowseMenuTag, {302, 3, 312, 20}, kArrowBitmap, 0, kPresetDisplayTooltip};
inline constexpr Control kPresetName{22, {312, 3, 405, 20}, 9104, 0, kPresetDisplayTooltip};
inline constexpr Control kPreviousPreset{9108, {411, 3, 426, 11}, 9302, 8, nullptr};
inline constexpr Control kNextPreset{9107, {411, 11, 426, 20}, 9303, 9, nullptr};
inline constexpr Control kImport{9105, {438, 1, 468, 23}, 9105, 22, kImportPresetTooltip};
inline constexpr Control kExportMenu{9106, {469, 1, 499, 23}, 9106, 0, kExportPresetTooltip};
inline constexpr Control kMidiChannel{9110, {534, 3, 557, 19}, 9108, 0, kMidiChannelTooltip};
inline constexpr Control kMidiLamp{40, {562, 6, 572, 16}, 9300, 10, kMidiInputActivityTooltip};
inline constexpr Control kCableMenu{9114, {618, 7, 633, 16}, 11900, 0, kShowCablesTooltip};
inline constexpr int kCableMenuClickedBitmap = 11901;
inline constexpr Control kCableTension{30, {634, 13, 677, 23}, 9131, 0, kCableTensionTooltip};
inline constexpr int kCableTensionHandleBitmap = 9130;
inline constexpr long kCableTensionMinPos = 634;
inline constexpr long kCableTensionMaxPos = 667;
inline constexpr Control kCableFinger{1507, {678, 1, 701, 23}, 9147, 0, kCableNewtonTooltip};
inline constexpr Control kFxFilter{990, {710, 1, 747, 23}, 9200, 0, kFxFilterTooltip};
inline constexpr Control kFxDelay{991, {747, 1, 784, 23}, 9201, 0, kFxDelayToltip};
inline constexpr Control kFxChorus{992, {784, 1, 821, 23}, 9202, 0, kFxChorusTooltip};
inline constexpr CRect kLearnButtonRect{827, 0, 861, 24};
inline constexpr CRect kLearnMenuRect{861, 0, 873, 24};
inline constexpr Control kPage1{9120, {877, 1, 907, 23}, 9120, 22, kPage1Tooltip};
inline constexpr Control kPage2{9121, {907, 1, 936, 23}, 9121, 22, kPage2Tooltip};
inline constexpr Control kPage3{9122, {936, 1, 965, 23}, 9122, 22, kPage3Tooltip};
inline constexpr Control kPage4{9123, {966, 1, 995, 23}, 9123, 22, kPage4Tooltip};
inline constexpr Control kSizeDown{9126, {995, 0, 1014, 11}, 9126, 11, kSizeDecTooltip};
inline constexpr Control kSizeUp{9125, {995, 11, 1014, 22}, 9125, 11, kSizeIncTooltip};

/// Text colour of the name fields and the MIDI channel menu.
inline constexpr CColor kTextColor{255, 224, 0, 255};

/// Entries of the cable display menu, indexed like the toolbar's cable flags.
struct CableEntry {
    const char* text;
    bool shownAtStart; ///< the flag's first value, and the entry's first check mark
};
inline constexpr CableEntry kCableEntries[6] = {
    {"Show all cables", false},
    {"Show red cables - VCO related", true},
    {"Show yellow cables - VCF related", true},
    {"Show green cables - Envelope related", true},
    {"Show blue cables - VCA related", true},
    {"Show white cables - Other", true},
};
/// The icon of cable entry i: 11000 + 100 i, plus 1 while its flag is set.
constexpr int cableIcon(int entry, bool flag) {
    return 11000 + 100 * entry + (flag ? 1 : 0);
}

} // namespace ZalkBarLayout
