// The layouts of the editor's three pages: for each page, the styles it makes and one row per
// widget or group of alike widgets (what it is, the parameter or output it stands for, its style,
// its place and, for jacks, the name, signal type, category and cable colour). The pages build
// themselves from these rows (PageBuilder); nothing else holds a position, bitmap id or binding
// of a page.
//
// A row may stand for several widgets: repetition r = 0 .. count - 1 binds id + r x idStep (and
// second + r x secondStep) and is placed at x + r x dx, y + r x dy, or at xs[r] when the row
// lists its x positions; with `perColumn` set, repetition r goes to column r / perColumn (dx) and
// line r % perColumn (dy). A "%d" in a name, category or keyword stands for the repetition's
// number, first + r (keywords: first + r x keywordStep; names: nameNumbers[r] when given). Rows
// joined together are built repetition by repetition: all rows of repetition 0, then of 1 ...
//
// Keywords (patch keywords of parameters, patch names of outputs) are documentation, checked
// against the parameter table by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace PageLayouts {

enum class WidgetKind : std::uint8_t {
    Knob,            // AKnob on `id` (second id `second`, -1 none), assignable
    DoubleKnob,      // ADoubleKnob on `id` and `second`, assignable
    Switch,          // ASwitch on `id`, assignable
    KickButton,      // AKickButton on `id`
    Select,          // ASelect on `id` over the row's labels
    Lamp,            // ALamp, driven by its page
    Slider,          // ASlider on `id`, assignable
    Joystick,        // AJoystick on x `id` and y `second`, assignable
    Display,         // ADisplay, empty, not assignable
    Keyboard,        // AKeyboard
    HitZone,         // AHitZone number `id`, the page its listener
    Input,           // ACableInput on cable parameter `id`
    ModulationInput, // AModulationInput on cable parameter `id`, amount `second`
    Output,          // ACableOutput of engine output `id`
};

/// Where a widget's style comes from: the page's own styles or the editor's shared tables.
enum class StyleSource : std::uint8_t {
    None,            // the widget has no style (keyboard, hit zone)
    Own,             // entry `index` of the page's styles
    SharedKnob,      // ZalkGuiInterface::getKnobStyle (index)
    SharedSwitch,    // ZalkGuiInterface::getSwitchStyle (index)
    SharedConnector, // ZalkGuiInterface::getConnectorStyle (index)
};

struct StyleRef {
    StyleSource source = StyleSource::None;
    int index = 0;
};

/// How a built widget joins its page.
enum class Show : std::uint8_t {
    Added,    // placed and added to the page
    Kept,     // placed, not added: the page adds and removes it itself
    MenuOnly, // an output neither placed nor added: an entry of the connection menus only
};

/// A place on the page: at (x, y) with the style's size when width is 0, else the box.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
constexpr Place at(int x, int y) {
    return {x, y, 0, 0};
}
constexpr Place box(int x, int y, int width, int height) {
    return {x, y, width, height};
}

/// Signal types of jacks.
inline constexpr int kAudio = 1;
inline constexpr int kTrigger = 2;
inline constexpr int kSync = 4;
/// The colour an output keeps when its row gives none.
inline constexpr int kDefaultFlavor = 5;

struct PageRow {
    WidgetKind kind;
    int id = -1;
    int second = -1;
    StyleRef style{};
    Place place{};
    const char* keyword = nullptr;
    const char* secondKeyword = nullptr; // the second id's, the amount's or the y axis's
    // Repetition
    int count = 1;
    int idStep = 0;
    int secondStep = 0;
    int dx = 0;
    int dy = 0;
    const int* xs = nullptr;
    int perColumn = 0;
    int joined = 1; // this row and the next joined - 1 build repetition by repetition
    int first = 1;
    int keywordStep = 1;
    const int* nameNumbers = nullptr;
    // Jacks and names
    const char* name = nullptr; // jacks: the menu name; knobs: the knob's name
    int signal = 0;
    const char* category = nullptr;
    int flavor = kDefaultFlavor;
    // Selects
    const char* const* labels = nullptr;
    int labelCount = 0;
    // Behaviour
    Show show = Show::Added;
    int role = 0; // the page's own group of the widget (0: none)
    bool inverted = false;
    bool springBack = false;

    // Modifiers, for writing the tables.
    constexpr PageRow times(int n, int step, int secondStepping = 0) const {
        return with([&](PageRow& r) { r.count = n, r.idStep = step, r.secondStep = secondStepping; });
    }
    constexpr PageRow every(int stepX, int stepY) const {
        return with([&](PageRow& r) { r.dx = stepX, r.dy = stepY; });
    }
    constexpr PageRow across(const int* list) const {
        return with([&](PageRow& r) { r.xs = list; });
    }
    constexpr PageRow columnsOf(int n) const {
        return with([&](PageRow& r) { r.perColumn = n; });
    }
    constexpr PageRow joinedWith(int rows) const {
        return with([&](PageRow& r) { r.joined = rows + 1; });
    }
    constexpr PageRow numberedFrom(int n, int step = 1) const {
        return with([&](PageRow& r) { r.first = n, r.keywordStep = step; });
    }
    constexpr PageRow named(const char* text, const int* numbers = nullptr) const {
        return with([&](PageRow& r) { r.name = text, r.nameNumbers = numbers; });
    }
    constexpr PageRow colour(int code) const {
        return with([&](PageRow& r) { r.flavor = code; });
    }
    constexpr PageRow kept(int group) const {
        return with([&](PageRow& r) { r.show = Show::Kept, r.role = group; });
    }
    constexpr PageRow as(int group) const {
        return with([&](PageRow& r) { r.role = group; });
    }
    constexpr PageRow invertedSwitch() const {
        return with([&](PageRow& r) { r.inverted = true; });
    }
    constexpr PageRow springing() const {
        return with([&](PageRow& r) { r.springBack = true; });
    }

private:
    template <typename F> constexpr PageRow with(F change) const {
        PageRow copy = *this;
        change(copy);
        return copy;
    }
};

// Row makers.
constexpr PageRow widget(WidgetKind kind, int id, StyleRef style, Place place, const char* keyword) {
    PageRow row{.kind = kind};
    row.id = id;
    row.style = style;
    row.place = place;
    row.keyword = keyword;
    return row;
}
/// A widget bound to a second id as well (a knob's second parameter, an amount, a y axis).
constexpr PageRow paired(PageRow row, int second, const char* secondKeyword) {
    row.second = second;
    row.secondKeyword = secondKeyword;
    return row;
}
constexpr PageRow knob(int id, StyleRef style, Place place, const char* keyword) {
    return widget(WidgetKind::Knob, id, style, place, keyword);
}
constexpr PageRow doubleKnob(int id, int second, StyleRef style, Place place, const char* keyword,
                             const char* secondKeyword) {
    return paired(widget(WidgetKind::DoubleKnob, id, style, place, keyword), second, secondKeyword);
}
constexpr PageRow toggle(int id, StyleRef style, Place place, const char* keyword) {
    return widget(WidgetKind::Switch, id, style, place, keyword);
}
constexpr PageRow kick(int id, StyleRef style, Place place, const char* keyword) {
    return widget(WidgetKind::KickButton, id, style, place, keyword);
}
constexpr PageRow select(int id, StyleRef style, Place place, const char* const* labels, int count,
                         const char* keyword) {
    PageRow row = widget(WidgetKind::Select, id, style, place, keyword);
    row.labels = labels;
    row.labelCount = count;
    return row;
}
template <std::size_t N>
constexpr PageRow select(int id, StyleRef style, Place place, const char* const (&labels)[N],
                         const char* keyword) {
    return select(id, style, place, labels, static_cast<int>(N), keyword);
}
constexpr PageRow lamp(StyleRef style, Place place, int role) {
    return widget(WidgetKind::Lamp, -1, style, place, nullptr).as(role);
}
constexpr PageRow slider(int id, StyleRef style, Place place, const char* keyword) {
    return widget(WidgetKind::Slider, id, style, place, keyword);
}
constexpr PageRow joystick(int xId, int yId, StyleRef style, Place place, const char* xWord,
                           const char* yWord) {
    return paired(widget(WidgetKind::Joystick, xId, style, place, xWord), yId, yWord);
}
constexpr PageRow display(StyleRef style, Place place, int role) {
    return widget(WidgetKind::Display, -1, style, place, nullptr).as(role);
}
constexpr PageRow keyboard(Place place, int role) {
    return widget(WidgetKind::Keyboard, -1, {}, place, nullptr).as(role);
}
constexpr PageRow hitZone(int zone, Place place, int role) {
    return widget(WidgetKind::HitZone, zone, {}, place, nullptr).as(role);
}
/// A jack: its name in the connection menus, its signal type and its category.
constexpr PageRow jack(WidgetKind kind, int id, StyleRef style, Place place, const char* name, int signal,
                       const char* category, const char* keyword) {
    PageRow row = widget(kind, id, style, place, keyword);
    row.name = name;
    row.signal = signal;
    row.category = category;
    return row;
}
constexpr PageRow input(int id, StyleRef style, Place place, const char* name, int signal,
                        const char* category, const char* keyword) {
    return jack(WidgetKind::Input, id, style, place, name, signal, category, keyword);
}
constexpr PageRow modulation(int id, int amount, StyleRef style, Place place, const char* name,
                             const char* category, const char* keyword, const char* amountWord) {
    return paired(jack(WidgetKind::ModulationInput, id, style, place, name, kAudio, category, keyword),
                  amount, amountWord);
}
constexpr PageRow output(int id, StyleRef style, Place place, const char* name, int signal,
                         const char* category, const char* keyword) {
    return jack(WidgetKind::Output, id, style, place, name, signal, category, keyword);
}
/// An output of the connection menus only: made and registered, never placed or shown.
constexpr PageRow menuOutput(int id, StyleRef style, const char* name, int signal, const char* category,
                             const char* keyword) {
    PageRow row = output(id, style, {}, name, signal, category, keyword);
    row.show = Show::MenuOnly;
    return row;
}

/// The styles a page makes for itself (all transparent, without a shadow).
enum class StyleKind : std::uint8_t { Knob, Switch, Lamp, Select, Connector, Slider, Joystick, Display };

struct PageStyle {
    const char* label; // the page's name of the style (A, B, S1 ...)
    StyleKind kind;
    int bitmap; // knob, switch, lamp, select, connector, display; the slider's handle; the joystick's
                // background
    int width;
    int height;
    int frames =
        0; // knob frames; switch and lamp positions; connector frames (0: one); select and display font size
    // Knobs: settings beyond the defaults (angles 0 keep the style's own, centre -1 keeps it).
    bool allowJump = false;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    int centreX = -1;
    int centreY = -1;
    // Switches and lamps: frames in reverse order. Connectors: the second frame shows a plug.
    bool reversed = false;
    bool showConnectedFrame = false;
    // Selects and displays: the text.
    int alignment = 0;
    int fontStyle = 0;
    // Sliders: the handle's corners, the travel and the steps (no track, no shadow).
    int handleLeft = 0, handleTop = 0, handleRight = 0, handleBottom = 0, travel = 0, steps = 0;
    // Joysticks: the handle and stick bitmaps, the origin, the handle's size, the range and the
    // style's last argument.
    int handleBitmap = -1, stickBitmap = -1;
    int originX = 0, originY = 0, handleWidth = 0, handleHeight = 0, rangeX = 0, rangeY = 0, last = 0;
};

/// The text colour of every select and display of the pages: red 255, green 224, blue 0, alpha 255.
inline constexpr int kTextRed = 255, kTextGreen = 224, kTextBlue = 0, kTextAlpha = 255;

/// A page: its styles and rows, in build order.
struct PageLayout {
    const char* className;
    std::span<const PageStyle> styles;
    std::span<const PageRow> rows;
};

/// One widget of a page, with its repetition resolved.
struct PageWidget {
    const PageRow* row;
    int repetition;
    int id;     // parameter, cable parameter, output or zone id; -1 for none
    int second; // second id, amount or y axis; -1 for none
    Place place{};
    std::string name;
    std::string category;
    std::string keyword;
    std::string secondKeyword;
};

/// The widgets of `layout` in build order.
std::vector<PageWidget> expand(const PageLayout& layout);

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
