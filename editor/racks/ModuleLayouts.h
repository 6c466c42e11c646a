// The layouts of the rack modules, in the editor's table format (WidgetTable.h): for every module
// panel, its background, title bitmap, jack categories, own styles and one row per widget. The
// panels build themselves from these rows; nothing else holds a position, bitmap id or binding of
// a module.
//
// Modules that exist several times (the six envelopes, the follower and sample-and-hold pairs, the
// three filters) give the ids of their first instance and the step of each id from one instance
// to the next: instance k is repetition k of each row. The keywords are the patch names of the
// first instance, kept as documentation and checked against the parameter table.
#pragma once

#include "editor/WidgetTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ModuleLayouts {

using WidgetTable::KnobRef;
using WidgetTable::StyleRow;
using WidgetTable::Widget;
using WidgetTable::WidgetKind;
using WidgetTable::WidgetRow;

/// A module panel's constants and widgets.
struct ModuleLayout {
    const char* className;
    int background;
    int titleBitmap;            // title of instance 0, -1 for none; instance k shows titleBitmap + k
    const char* inputCategory;  // category of the inputs; numbered classes append instance + 1
    const char* outputCategory; // the same for the outputs
    bool numbered;              // one panel per instance k, categories and title counted by k
    std::span<const StyleRow> ownStyles;
    std::span<const WidgetRow> rows;
};

/// Instance k of `rows`, in row order, its jacks given `inputCategory` or `outputCategory`.
std::vector<Widget> instance(std::span<const WidgetRow> rows, int k, const std::string& inputCategory,
                             const std::string& outputCategory);
/// Instance k of a module's rows, with the module's categories.
std::vector<Widget> instance(const ModuleLayout& layout, int k);

/// Geometry of a panel family (2U or 1U).
struct PanelGeometry {
    int width;
    int height;
    int emptyBackground;
    int cadreX, cadreY, cadreWidth, cadreHeight;
    /// Title drawn into (left + titleLeft, top + titleTop) .. (left + titleRight, top + titleBottom).
    int titleLeft, titleTop, titleRight, titleBottom;
    /// The strip that opens the rack menu: menuLeft <= x <= menuRight, 0 <= y <= menuBottom.
    int menuLeft, menuRight, menuBottom;
};

inline constexpr PanelGeometry kPanel2U{115, 237, 2504, 2, 10, 112, 8, 2, 10, 113, 17, 11, 101, 17};
inline constexpr PanelGeometry kPanel1U{55, 237, 2505, 1, 9, 53, 9, 0, 9, 55, 17, 11, 49, 17};

/// Geometry of a rack (2U or 1U).
struct RackGeometry {
    int slotCount;
    int slotWidth;
    int firstSlotParameter;
    int moduleCount;
    int width;
    int height;
};

inline constexpr RackGeometry kRack2U{4, 120, 412, 6, 480, 237};
inline constexpr RackGeometry kRack1U{8, 60, 416, 15, 480, 237};

/// The catalogues: the name of each module (its menu entry), in catalogue order.
inline constexpr const char* kRack2UNames[] = {"Filter 1", "Filter 2",     "Filter 3",
                                               "LFO",      "Bode shifter", "Formant"};
inline constexpr const char* kRack1UNames[] = {
    "Envelope 1",     "Envelope 2",     "Envelope 3",     "Envelope 4", "Envelope 5",
    "Envelope 6",     "Trig",           "Noise",          "Ring Mod",   "Env. Follow. 1",
    "Env. Follow. 2", "Env. Follow. 3", "Env. Follow. 4", "S & H 1",    "S & H 2"};
inline constexpr const char* kEmptyName = "Empty";

// The plain modules.
extern const ModuleLayout kLfo;
extern const ModuleLayout kBode;
extern const ModuleLayout kFormant;
extern const ModuleLayout kEnvelope;
extern const ModuleLayout kTrig;
extern const ModuleLayout kNoise;
extern const ModuleLayout kRingMod;
extern const ModuleLayout kSuiveur;
extern const ModuleLayout kSampleAndHold;

// The filter panel: its jacks, knobs and selects (instance n: cables + 5n, amounts and knobs + 7n,
// output and mode + n, selects + 4n), its own styles and one layout per filter type.
namespace Filter {

/// The filter's own styles.
extern const std::span<const StyleRow> kOwnStyles;

/// Inputs 0..4 and output 0 (rows of kind Input, ModulationInput and Output).
inline constexpr int kInputCount = 5;
extern const std::span<const WidgetRow> kJacks;
/// Input entries: 1 is the first frequency modulation, 4 the resonance modulation; they share
/// one place and each type shows one of them.
inline constexpr int kFirstFmInput = 1;
inline constexpr int kSecondFmInput = 2;
inline constexpr int kResonanceInput = 4;

enum KnobIndex { Cutoff = 0, Resonance, Mode, Gain, KnobCount };
/// The four knobs (their style and place depend on the type).
extern const std::span<const WidgetRow> kKnobs;

/// The selects of keyboard follow and sequencer.
extern const std::span<const WidgetRow> kSelects;

inline constexpr const char* kCategory = "Filter "; // followed by n + 1
inline constexpr int kSelectParameter = 453;        // SELECT_FILTRE1
inline constexpr int kSelectStride = 4;
inline constexpr int kTitleBitmap = 2600;
inline constexpr int kTypeCount = 4;

/// A knob as a type shows it.
struct KnobPlace {
    int knob; // KnobIndex
    int x;
    int y;
    KnobRef style; // one of the filter's own styles
};

/// What a filter type shows.
struct TypeLayout {
    int background;
    int modulationInput; // the input entry shown in the shared place (1 or 4)
    int hiddenInput;     // the input entry the type hides and disconnects (4 or 1)
    int secondFmX;       // x of input 2
    std::span<const KnobPlace> knobs;
};
extern const std::span<const TypeLayout> kTypes;

/// Hover and click zones of the filter panel (relative to the panel).
inline constexpr int kTypeStripLeft = 11, kTypeStripRight = 101, kTypeStripTop = 9, kTypeStripBottom = 17;
inline constexpr int kTitleHoverLeft = 42, kTitleHoverRight = 76, kTitleHoverTop = 3, kTitleHoverBottom = 7;

} // namespace Filter

} // namespace ModuleLayouts
