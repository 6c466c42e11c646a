// The layouts of the editor's three pages: for each page, the styles it makes and one row per
// widget or group of alike widgets, in the editor's table format (WidgetTable.h). The pages build
// themselves from these rows (PageBuilder); nothing else holds a position, bitmap id or binding
// of a page.
#pragma once

#include "editor/WidgetTable.h"

#include <array>
#include <span>
#include <vector>

namespace PageLayouts {

using WidgetTable::box;
using WidgetTable::Place;
using WidgetTable::Show;
using WidgetTable::StyleRow;
using WidgetTable::Widget;
using WidgetTable::WidgetKind;
using WidgetTable::WidgetRow;

/// A page: its styles and rows, in build order.
struct PageLayout {
    const char* className;
    std::span<const StyleRow> styles;
    std::span<const WidgetRow> rows;
};

/// The widgets of `layout` in build order.
inline std::vector<Widget> expand(const PageLayout& layout) {
    return WidgetTable::expand(layout.rows);
}

// ---------------------------------------------------------------------------------------------
// The modules page

namespace Design {
/// The page's groups of widgets it drives itself.
enum Role { kNone = 0, kLfoLamp, kInputLamp };
/// Boxes of the two racks.
inline constexpr Place kRack2UBox = box(28, 11, 480, 237);
inline constexpr Place kRack1UBox = box(508, 11, 480, 237);
} // namespace Design
extern const PageLayout kDesign;

// ---------------------------------------------------------------------------------------------
// The sequencer page

namespace Sequencer {
enum Role { kNone = 0, kStepLamp, kClockLamp, kChorusSet, kPhaserSet };
/// The parameter that chooses chorus (0.5 or less) or phaser.
inline constexpr int kEffectParam = 424;
/// The effect's backgrounds, the area they fill and the title zone that flips the effect.
inline constexpr int kChorusBackground = 2004;
inline constexpr int kPhaserBackground = 2005;
inline constexpr int kEffectLeft = 897, kEffectTop = 20, kEffectRight = 987, kEffectBottom = 316;
inline constexpr int kTitleLeft = 900, kTitleTop = 5, kTitleRight = 939, kTitleBottom = 24;
/// The highlight frame over the title of each effect.
inline constexpr Place kChorusTitle = box(913, 15, 30, 9);
inline constexpr Place kPhaserTitle = box(905, 15, 49, 15);
inline constexpr int kStepCount = 8;
} // namespace Sequencer
extern const PageLayout kSequencer;

// ---------------------------------------------------------------------------------------------
// The keyboard page

namespace Keyboard {
enum Role { kNone = 0, kKeyboard, kPad, kFilterLamp, kAboutZone };
/// The filters' audio inputs, whose connection the filter lamps show.
inline constexpr int kFilterInputs[] = {577, 582, 587};
/// Idles between two relabellings of the joystick pads.
inline constexpr int kPadRelabelIdles = 12;
/// The names of MIDI notes 0..127 ("C-2" .. "G8"), the labels of the note-range selects.
extern const std::array<const char*, 128> kNoteNames;
} // namespace Keyboard
extern const PageLayout kKeyboard;

} // namespace PageLayouts
