// The layouts of the rack modules: for every module panel, its background, title bitmap, jack
// categories and one row per widget (what it is, the parameter or output it stands for, its style,
// its place and, for jacks, the name, signal type and cable colour). The panels build themselves
// from these rows; nothing else holds a position, bitmap id or binding of a module.
//
// Modules that exist several times (the six envelopes, the follower and sample-and-hold pairs, the
// three filters) give the ids of their first instance and a stride per id: instance k binds
// id + k x stride. The keywords are the patch names of the first instance, kept as documentation
// and checked against the parameter table.
#pragma once

#include <cstdint>
#include <span>

namespace ModuleLayouts {

enum class WidgetKind : std::uint8_t {
    Knob,            // AKnob on `id`, second id -1, assignable; in the controls array
    Switch,          // ASwitch on `id`, assignable; owned by the panel, not in the controls array
    Lamp,            // ALamp set by the panel's idle; not in the controls array
    Input,           // ACableInput on cable parameter `id`
    ModulationInput, // AModulationInput on cable parameter `id`, amount `amountId`
    Output,          // ACableOutput of engine output `id`
};

/// Where a widget's style comes from: the editor's shared tables or the panel's own styles.
enum class StyleSource : std::uint8_t {
    SharedKnob,      // ZalkGuiInterface::getKnobStyle (index)
    SharedSwitch,    // ZalkGuiInterface::getSwitchStyle (index)
    SharedConnector, // ZalkGuiInterface::getConnectorStyle (index)
    Own,             // entry `index` of the panel's own styles (OwnStyle below)
};

struct StyleRef {
    StyleSource source;
    int index;
};

/// A widget of a module panel. Coordinates are relative to the panel.
struct WidgetRow {
    WidgetKind kind;
    int id;
    int idStride;
    int amountId; // modulation inputs only, else -1
    int amountStride;
    StyleRef style;
    int x;
    int y;
    const char* name;       // jacks: the name in the connection menus
    int signalType;         // jacks: 1 audio, 2 trigger
    int flavor;             // outputs: cable colour 1..5
    bool placed;            // false: a menu-only output, created and registered but never shown
    bool registered;        // false: a jack given no category (the envelopes' trigger inputs)
    const char* keyword;    // documentation: the patch keyword or output name of instance 0
    const char* amountWord; // documentation: the amount's keyword, or null

    /// The id (amount id) of instance k.
    int idOf(int k) const { return id + k * idStride; }
    int amountOf(int k) const { return amountId < 0 ? -1 : amountId + k * amountStride; }
};

/// The styles a panel makes for itself (all transparent, no shadow).
enum class OwnStyleKind : std::uint8_t { Knob, Switch, Connector, Select };
struct OwnStyle {
    const char* label; // L1, L2 ...
    OwnStyleKind kind;
    int bitmap;
    int width;
    int height;
    int frames; // frames, positions, or the select's font size
    bool allowJump;
    bool steppedClick;
};

/// A module panel's constants and widgets.
struct ModuleLayout {
    const char* className;
    int background;
    int titleBitmap;            // title of instance 0, -1 for none; instance k shows titleBitmap + k
    const char* inputCategory;  // category of the inputs; numbered classes append instance + 1
    const char* outputCategory; // the same for the outputs
    bool numbered;              // one panel per instance k, categories and title counted by k
    std::span<const OwnStyle> ownStyles;
    std::span<const WidgetRow> rows;
};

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

/// Entries of the filter's own styles.
enum OwnStyleIndex { F1 = 0, F2, F3, F4, F5, C0, C1, FS };
extern const std::span<const OwnStyle> kOwnStyles;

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
struct SelectRow {
    int id;
    int idStride;
    int x;
    int y;
    const char* labels[5];
    const char* keyword;
};
extern const std::span<const SelectRow> kSelects;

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
    int style; // OwnStyleIndex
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
