// The one table format of the editor's widgets: a style row for every style a page, a module
// panel or the shared tables make, a style reference that carries the style's class, and a widget
// row for every widget or group of alike widgets (what it is, the parameter or output it stands
// for, its style, its place and, for jacks, the name, signal type, category and cable colour).
// The pages (PageLayouts), the module panels (ModuleLayouts) and the shared tables
// (EditorStyles) are written in it; WidgetFactory builds from it.
//
// A row may stand for several widgets: repetition r = 0 .. count - 1 binds id + r x idStep (and
// second + r x secondStep) and is placed at x + r x dx, y + r x dy, or at xs[r] when the row
// lists its x positions; with `perColumn` set, repetition r goes to column r / perColumn (dx) and
// line r % perColumn (dy). A "%d" in a name, category or keyword stands for the repetition's
// number, first + r (keywords: first + r x keywordStep; names: nameNumbers[r] when given). Rows
// joined together are built repetition by repetition: all rows of repetition 0, then of 1 ...
// A module that exists several times is the same model: instance k of its panel is repetition k
// of each of its rows.
//
// A style reference is typed by the style class it names (StyleRef<AKnobStyle> ...), and the row
// makers take the reference their widget draws with, so a knob style given to a switch row does
// not compile; a page's or panel's own style is looked up by its label at compile time and must
// be of the reference's kind.
//
// Keywords (patch keywords of parameters, patch names of outputs) are documentation, checked
// against the parameter table by the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ACableConnectorStyle;
class ADisplayStyle;
class AJoystickStyle;
class AKnobStyle;
class ASelectStyle;
class ASliderStyle;
class ASwitchStyle;

namespace WidgetTable {

// ---------------------------------------------------------------------------------------------
// Styles

/// The style classes, one per kind of style row. Lamps draw with switch styles.
enum class StyleKind : std::uint8_t { Knob, Switch, Select, Connector, Slider, Joystick, Display };

template <typename Style> struct KindOf;
template <> struct KindOf<AKnobStyle> {
    static constexpr StyleKind value = StyleKind::Knob;
};
template <> struct KindOf<ASwitchStyle> {
    static constexpr StyleKind value = StyleKind::Switch;
};
template <> struct KindOf<ASelectStyle> {
    static constexpr StyleKind value = StyleKind::Select;
};
template <> struct KindOf<ACableConnectorStyle> {
    static constexpr StyleKind value = StyleKind::Connector;
};
template <> struct KindOf<ASliderStyle> {
    static constexpr StyleKind value = StyleKind::Slider;
};
template <> struct KindOf<AJoystickStyle> {
    static constexpr StyleKind value = StyleKind::Joystick;
};
template <> struct KindOf<ADisplayStyle> {
    static constexpr StyleKind value = StyleKind::Display;
};

/// A style, made with the bitmap of its id from the bitmap cache, transparent and without a
/// shadow; the fields after the frames are set after construction where they differ from the
/// defaults.
struct StyleRow {
    const char* label; // the table's name of the style (A, B, S1 ...)
    StyleKind kind;
    int bitmap; // knob, switch, select, connector, display; the slider's handle; the joystick's
                // background
    int width;
    int height;
    int frames = 0; // knob frames; switch positions; connector frames (0: one); select and display
                    // font size
    // Knobs: angles 0 keep the style's own, centre -1 keeps it.
    bool allowJump = false;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    int centreX = -1;
    int centreY = -1;
    bool circularAllowed = true;
    bool steppedClick = false;
    bool springBack = false;
    // Switches: frames in reverse order. Connectors: the second frame shows a plug.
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

    // Modifiers, for writing the tables.
    constexpr StyleRow turning(float start, float end) const {
        return with([&](StyleRow& s) { s.startAngle = start, s.endAngle = end; });
    }
    constexpr StyleRow centred(int x, int y) const {
        return with([&](StyleRow& s) { s.centreX = x, s.centreY = y; });
    }
    constexpr StyleRow jumping() const {
        return with([](StyleRow& s) { s.allowJump = true; });
    }
    constexpr StyleRow stepped() const {
        return with([](StyleRow& s) { s.steppedClick = true; });
    }
    constexpr StyleRow linearOnly() const {
        return with([](StyleRow& s) { s.circularAllowed = false; });
    }
    /// Knobs of the style return to their rest value after release.
    constexpr StyleRow springing() const {
        return with([](StyleRow& s) { s.springBack = true; });
    }
    constexpr StyleRow reversedFrames() const {
        return with([](StyleRow& s) { s.reversed = true; });
    }
    constexpr StyleRow connectedFrame() const {
        return with([](StyleRow& s) { s.showConnectedFrame = true; });
    }

private:
    template <typename F> constexpr StyleRow with(F change) const {
        StyleRow copy = *this;
        change(copy);
        return copy;
    }
};

constexpr StyleRow knobStyle(const char* label, int bitmap, int width, int height, int frames) {
    return {.label = label,
            .kind = StyleKind::Knob,
            .bitmap = bitmap,
            .width = width,
            .height = height,
            .frames = frames};
}
constexpr StyleRow switchStyle(const char* label, int bitmap, int width, int height, int positions) {
    return {.label = label,
            .kind = StyleKind::Switch,
            .bitmap = bitmap,
            .width = width,
            .height = height,
            .frames = positions};
}
/// The lamp of the pages and panels: a switch style of two frames.
constexpr StyleRow lampStyle(const char* label) {
    return switchStyle(label, 5001, 17, 15, 2);
}
constexpr StyleRow selectStyle(const char* label, int bitmap, int width, int height, int fontSize) {
    return {.label = label,
            .kind = StyleKind::Select,
            .bitmap = bitmap,
            .width = width,
            .height = height,
            .frames = fontSize};
}
/// frames 0: the one-frame style.
constexpr StyleRow connectorStyle(const char* label, int bitmap, int width, int height, int frames = 0) {
    return {.label = label,
            .kind = StyleKind::Connector,
            .bitmap = bitmap,
            .width = width,
            .height = height,
            .frames = frames};
}

/// The text colour of every select and display: red 255, green 224, blue 0, alpha 255.
inline constexpr int kTextRed = 255, kTextGreen = 224, kTextBlue = 0, kTextAlpha = 255;

/// Where a referenced style lives: nowhere (widgets without a style), in the table of the page or
/// panel that builds the widget, or in the editor's shared tables.
enum class StyleSource : std::uint8_t { None, Own, Shared };

/// A style of class `Style`: entry `index` of its source.
template <typename Style> struct StyleRef {
    StyleSource source = StyleSource::None;
    int index = 0;
};
using KnobRef = StyleRef<AKnobStyle>;
using SwitchRef = StyleRef<ASwitchStyle>;
using SelectRef = StyleRef<ASelectStyle>;
using ConnectorRef = StyleRef<ACableConnectorStyle>;
using SliderRef = StyleRef<ASliderStyle>;
using JoystickRef = StyleRef<AJoystickStyle>;
using DisplayRef = StyleRef<ADisplayStyle>;

/// A style reference as a row keeps it; only a typed reference makes one.
struct AnyStyleRef {
    StyleKind kind = StyleKind::Knob;
    StyleSource source = StyleSource::None;
    int index = 0;

    constexpr AnyStyleRef() = default;
    template <typename Style>
    constexpr AnyStyleRef(StyleRef<Style> ref)
        : kind(KindOf<Style>::value), source(ref.source), index(ref.index) {}
};

namespace detail {
constexpr bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
} // namespace detail

/// The style labelled `label` in a page's or panel's own table. Not a constant (so no build)
/// when the table has no such style or it is of another class.
template <typename Style> consteval StyleRef<Style> own(std::span<const StyleRow> table, const char* label) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (detail::sameText(table[i].label, label)) {
            if (table[i].kind != KindOf<Style>::value) {
                throw "the style is of another kind";
            }
            return {StyleSource::Own, static_cast<int>(i)};
        }
    }
    throw "no style of that label";
}

// ---------------------------------------------------------------------------------------------
// Widgets

enum class WidgetKind : std::uint8_t {
    Knob,            // AKnob on `id` (second id `second`, -1 none), assignable
    DoubleKnob,      // ADoubleKnob on `id` and `second`, assignable
    Switch,          // ASwitch on `id`, assignable
    KickButton,      // AKickButton on `id`
    Select,          // ASelect on `id` over the row's labels
    Lamp,            // ALamp, driven by its page or panel
    Slider,          // ASlider on `id`, assignable
    Joystick,        // AJoystick on x `id` and y `second`, assignable
    Display,         // ADisplay, empty, not assignable
    Keyboard,        // AKeyboard
    HitZone,         // AHitZone number `id`, the page its listener
    Input,           // ACableInput on cable parameter `id`
    ModulationInput, // AModulationInput on cable parameter `id`, amount `second`
    Output,          // ACableOutput of engine output `id`
};

/// How a built widget joins its page or panel.
enum class Show : std::uint8_t {
    Added,    // placed and added
    Kept,     // placed, not added: the page or panel adds and removes it itself
    MenuOnly, // an output neither placed nor added: an entry of the connection menus only
};

/// A place: at (x, y) with the style's size when width is 0, else the box.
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

struct WidgetRow {
    WidgetKind kind;
    int id = -1;
    int second = -1;
    AnyStyleRef style{};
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
    bool registered = true; // jacks: listed with the connection model under their category
    // Selects
    const char* const* labels = nullptr;
    int labelCount = 0;
    // Behaviour
    Show show = Show::Added;
    int role = 0; // the page's own group of the widget (0: none)
    bool inverted = false;

    /// The id and second id of repetition (or instance) r.
    constexpr int idOf(int r) const { return id < 0 ? -1 : id + r * idStep; }
    constexpr int secondOf(int r) const { return second < 0 ? -1 : second + r * secondStep; }

    // Modifiers, for writing the tables.
    constexpr WidgetRow times(int n, int step, int secondStepping = 0) const {
        return with([&](WidgetRow& r) { r.count = n, r.idStep = step, r.secondStep = secondStepping; });
    }
    /// The ids' offsets from one instance of a module to the next.
    constexpr WidgetRow stepping(int step, int secondStepping = 0) const {
        return times(1, step, secondStepping);
    }
    constexpr WidgetRow every(int stepX, int stepY) const {
        return with([&](WidgetRow& r) { r.dx = stepX, r.dy = stepY; });
    }
    constexpr WidgetRow across(const int* list) const {
        return with([&](WidgetRow& r) { r.xs = list; });
    }
    constexpr WidgetRow columnsOf(int n) const {
        return with([&](WidgetRow& r) { r.perColumn = n; });
    }
    constexpr WidgetRow joinedWith(int rows) const {
        return with([&](WidgetRow& r) { r.joined = rows + 1; });
    }
    constexpr WidgetRow numberedFrom(int n, int step = 1) const {
        return with([&](WidgetRow& r) { r.first = n, r.keywordStep = step; });
    }
    constexpr WidgetRow named(const char* text, const int* numbers = nullptr) const {
        return with([&](WidgetRow& r) { r.name = text, r.nameNumbers = numbers; });
    }
    constexpr WidgetRow colour(int code) const {
        return with([&](WidgetRow& r) { r.flavor = code; });
    }
    constexpr WidgetRow kept(int group) const {
        return with([&](WidgetRow& r) { r.show = Show::Kept, r.role = group; });
    }
    constexpr WidgetRow as(int group) const {
        return with([&](WidgetRow& r) { r.role = group; });
    }
    constexpr WidgetRow invertedSwitch() const {
        return with([&](WidgetRow& r) { r.inverted = true; });
    }
    /// A jack the connection model does not list.
    constexpr WidgetRow unlisted() const {
        return with([&](WidgetRow& r) { r.registered = false; });
    }

private:
    template <typename F> constexpr WidgetRow with(F change) const {
        WidgetRow copy = *this;
        change(copy);
        return copy;
    }
};

// Row makers: each takes the style class its widget draws with.
namespace detail {
// The untyped makers behind the typed ones below.
constexpr WidgetRow widget(WidgetKind kind, int id, AnyStyleRef style, Place place, const char* keyword) {
    WidgetRow row{.kind = kind};
    row.id = id;
    row.style = style;
    row.place = place;
    row.keyword = keyword;
    return row;
}
// A widget bound to a second id as well (a knob's second parameter, an amount, a y axis).
constexpr WidgetRow paired(WidgetRow row, int second, const char* secondKeyword) {
    row.second = second;
    row.secondKeyword = secondKeyword;
    return row;
}
constexpr WidgetRow jack(WidgetKind kind, int id, ConnectorRef style, Place place, const char* name,
                         int signal, const char* category, const char* keyword) {
    WidgetRow row = widget(kind, id, style, place, keyword);
    row.name = name;
    row.signal = signal;
    row.category = category;
    return row;
}
} // namespace detail

constexpr WidgetRow knob(int id, KnobRef style, Place place, const char* keyword) {
    return detail::widget(WidgetKind::Knob, id, style, place, keyword);
}
constexpr WidgetRow doubleKnob(int id, int second, KnobRef style, Place place, const char* keyword,
                               const char* secondKeyword) {
    return detail::paired(detail::widget(WidgetKind::DoubleKnob, id, style, place, keyword), second,
                          secondKeyword);
}
constexpr WidgetRow toggle(int id, SwitchRef style, Place place, const char* keyword) {
    return detail::widget(WidgetKind::Switch, id, style, place, keyword);
}
constexpr WidgetRow kick(int id, SwitchRef style, Place place, const char* keyword) {
    return detail::widget(WidgetKind::KickButton, id, style, place, keyword);
}
constexpr WidgetRow select(int id, SelectRef style, Place place, const char* const* labels, int count,
                           const char* keyword) {
    WidgetRow row = detail::widget(WidgetKind::Select, id, style, place, keyword);
    row.labels = labels;
    row.labelCount = count;
    return row;
}
template <std::size_t N>
constexpr WidgetRow select(int id, SelectRef style, Place place, const char* const (&labels)[N],
                           const char* keyword) {
    return select(id, style, place, labels, static_cast<int>(N), keyword);
}
constexpr WidgetRow lamp(SwitchRef style, Place place, int role = 0) {
    return detail::widget(WidgetKind::Lamp, -1, style, place, nullptr).as(role);
}
constexpr WidgetRow slider(int id, SliderRef style, Place place, const char* keyword) {
    return detail::widget(WidgetKind::Slider, id, style, place, keyword);
}
constexpr WidgetRow joystick(int xId, int yId, JoystickRef style, Place place, const char* xWord,
                             const char* yWord) {
    return detail::paired(detail::widget(WidgetKind::Joystick, xId, style, place, xWord), yId, yWord);
}
constexpr WidgetRow display(DisplayRef style, Place place, int role) {
    return detail::widget(WidgetKind::Display, -1, style, place, nullptr).as(role);
}
constexpr WidgetRow keyboard(Place place, int role) {
    return detail::widget(WidgetKind::Keyboard, -1, {}, place, nullptr).as(role);
}
constexpr WidgetRow hitZone(int zone, Place place, int role) {
    return detail::widget(WidgetKind::HitZone, zone, {}, place, nullptr).as(role);
}
/// Jacks: the name in the connection menus, the signal type and the category (null: the one the
/// module panel gives).
constexpr WidgetRow input(int id, ConnectorRef style, Place place, const char* name, int signal,
                          const char* category, const char* keyword) {
    return detail::jack(WidgetKind::Input, id, style, place, name, signal, category, keyword);
}
constexpr WidgetRow modulation(int id, int amount, ConnectorRef style, Place place, const char* name,
                               const char* category, const char* keyword, const char* amountWord) {
    return detail::paired(
        detail::jack(WidgetKind::ModulationInput, id, style, place, name, kAudio, category, keyword), amount,
        amountWord);
}
constexpr WidgetRow output(int id, ConnectorRef style, Place place, const char* name, int signal,
                           const char* category, const char* keyword) {
    return detail::jack(WidgetKind::Output, id, style, place, name, signal, category, keyword);
}
/// An output of the connection menus only: made and registered, never placed or shown.
constexpr WidgetRow menuOutput(int id, ConnectorRef style, const char* name, int signal, const char* category,
                               const char* keyword) {
    WidgetRow row = output(id, style, {}, name, signal, category, keyword);
    row.show = Show::MenuOnly;
    return row;
}

/// One widget of a table, with its repetition resolved.
struct Widget {
    const WidgetRow* row;
    int repetition;
    int id;     // parameter, cable parameter, output or zone id; -1 for none
    int second; // second id, amount or y axis; -1 for none
    Place place{};
    std::string name;
    std::string category;
    std::string keyword;
    std::string secondKeyword;
};

/// Repetition (or instance) r of `row`.
Widget widgetOf(const WidgetRow& row, int r);
/// The widgets of `rows` in build order.
std::vector<Widget> expand(std::span<const WidgetRow> rows);
/// `pattern` with its "%d" replaced by `number`; empty for null.
std::string format(const char* pattern, int number);

} // namespace WidgetTable
