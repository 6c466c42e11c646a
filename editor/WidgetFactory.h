// WidgetFactory: the one builder of the editor's widgets and styles. It makes the styles of a
// page's or panel's own table (WidgetTable::StyleRow) and keeps them for its life, answers a typed
// style reference with the style (its own, or one of the shared tables of ZalkGuiInterface),
// makes the widget of a table row's repetition, and lists jacks with the connection model.
// makeStyle is also how the shared tables are made.
//
// Every widget gets the factory's instrument; knobs, switches, sliders and joysticks are
// assignable. The factory must outlive the widgets it made, which draw with its styles.
//
// GUI thread only.
#pragma once

#include "editor/WidgetTable.h"

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

class ACableConnectorStyle;
class ACableInput;
class ACableOutput;
class ADisplay;
class ADisplayStyle;
class AHitZone;
class AHitZoneListener;
class AJoystick;
class AJoystickStyle;
class AKeyboard;
class AKnob;
class AKnobStyle;
class ALamp;
class ASelect;
class ASelectStyle;
class ASlider;
class ASliderStyle;
class ASwitch;
class ASwitchStyle;
class InstrumentInterface;

namespace WidgetTable {

/// The style of `row`, which must be of class `Style`'s kind (else std::logic_error).
template <typename Style> std::unique_ptr<Style> makeStyle(const StyleRow& row);

class WidgetFactory {
public:
    /// Makes every style of `own`. `zones` (may be null) hears the hit zones made.
    WidgetFactory(std::span<const StyleRow> own, InstrumentInterface* instrument,
                  AHitZoneListener* zones = nullptr);
    ~WidgetFactory();

    WidgetFactory(const WidgetFactory&) = delete;
    WidgetFactory& operator=(const WidgetFactory&) = delete;

    /// The style `ref` names; null for none. An own entry of another kind than the reference
    /// says (only an untyped reference can ask for one) throws std::logic_error.
    template <typename Style> Style* style(StyleRef<Style> ref) const;

    // The widget of w, by the class its row kind makes.
    std::unique_ptr<AKnob> knob(const Widget& w);
    std::unique_ptr<ASwitch> button(const Widget& w); // switch or kick button
    std::unique_ptr<ASelect> select(const Widget& w);
    std::unique_ptr<ALamp> lamp(const Widget& w);
    std::unique_ptr<ASlider> slider(const Widget& w);
    std::unique_ptr<AJoystick> joystick(const Widget& w);
    std::unique_ptr<ADisplay> display(const Widget& w);
    std::unique_ptr<AKeyboard> keyboard(const Widget& w);
    std::unique_ptr<AHitZone> hitZone(const Widget& w);
    std::unique_ptr<ACableInput> input(const Widget& w); // plain or modulation input
    std::unique_ptr<ACableOutput> output(const Widget& w);

    /// Makes the widget of w and hands it to `visit` as a unique_ptr of its class above.
    template <typename Visit> void build(const Widget& w, Visit&& visit) {
        switch (w.row->kind) {
        case WidgetKind::Knob:
        case WidgetKind::DoubleKnob:
            visit(knob(w));
            break;
        case WidgetKind::Switch:
        case WidgetKind::KickButton:
            visit(button(w));
            break;
        case WidgetKind::Select:
            visit(select(w));
            break;
        case WidgetKind::Lamp:
            visit(lamp(w));
            break;
        case WidgetKind::Slider:
            visit(slider(w));
            break;
        case WidgetKind::Joystick:
            visit(joystick(w));
            break;
        case WidgetKind::Display:
            visit(display(w));
            break;
        case WidgetKind::Keyboard:
            visit(keyboard(w));
            break;
        case WidgetKind::HitZone:
            visit(hitZone(w));
            break;
        case WidgetKind::Input:
        case WidgetKind::ModulationInput:
            visit(input(w));
            break;
        case WidgetKind::Output:
            visit(output(w));
            break;
        }
    }

    /// Lists a jack with the instrument's connection model under its widget's category when its
    /// row is listed and a model exists; an output then (or else) takes its row's colour.
    void enlist(ACableInput& jack, const Widget& w) const;
    void enlist(ACableOutput& jack, const Widget& w) const;

private:
    template <typename Style> Style* rowStyle(AnyStyleRef ref) const;

    using Entry = std::variant<std::unique_ptr<AKnobStyle>, std::unique_ptr<ASwitchStyle>,
                               std::unique_ptr<ASelectStyle>, std::unique_ptr<ACableConnectorStyle>,
                               std::unique_ptr<ASliderStyle>, std::unique_ptr<AJoystickStyle>,
                               std::unique_ptr<ADisplayStyle>>;
    std::vector<Entry> styles;
    InstrumentInterface* instrument;
    AHitZoneListener* zones;
    /// Names the knobs keep a pointer to.
    std::deque<std::string> knobNames;
};

} // namespace WidgetTable
