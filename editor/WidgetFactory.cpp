/*
 * Builds style objects from StyleRow tables and widgets from resolved Widget rows. The constructor
 * turns each own StyleRow into a typed style through the makeStyle specialisations and keeps them
 * in table order in a vector of variants, so an own reference's index is its row's position.
 * `style` resolves a reference to an own entry or to a shared table of ZalkGuiInterface, and
 * rowStyle first checks the kind of a row's untyped reference. Each widget maker resolves its
 * row's style and passes it with the factory's instrument and the widget's ids to the widget's
 * constructor; `enlist` then lists jacks with the instrument's connection manager.
 */
#include "editor/WidgetFactory.h"

#include "cables/ACable.h"
#include "cables/ACableConnectorStyle.h"
#include "cables/AModulationInput.h"
#include "cables/CableConnectionManager.h"
#include "editor/ZalkGuiInterface.h"
#include "widgets/ADisplay.h"
#include "widgets/ADoubleKnob.h"
#include "widgets/AHitZone.h"
#include "widgets/AJoystick.h"
#include "widgets/AKeyboard.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASelect.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

#include <stdexcept>

namespace WidgetTable {
namespace {

// A negative id gives null without asking the cache, as for a joystick's handleBitmap left at -1.
CBitmap* bitmap(int id) {
    return id < 0 ? nullptr : BitmapManager::getBitmap(id);
}

// One colour for every select and display style, built from the header's constants.
const CColor kTextColour = MakeCColor(kTextRed, kTextGreen, kTextBlue, kTextAlpha);

// Rejects a row handed to the makeStyle of another class, such as a switch row given to
// makeStyle<AKnobStyle>; the message names the row's label.
void expectKind(const StyleRow& row, StyleKind kind) {
    if (row.kind != kind) {
        throw std::logic_error(std::string("style ") + row.label + " is of another kind");
    }
}

} // namespace

// Angles are copied only when at least one is non-zero, and the centre only when centreX is not
// negative. A row left at its defaults (0, 0 and -1) therefore keeps what the style's constructor
// set. centreY follows centreX's test alone.
template <> std::unique_ptr<AKnobStyle> makeStyle<AKnobStyle>(const StyleRow& s) {
    expectKind(s, StyleKind::Knob);
    auto style = std::make_unique<AKnobStyle>(bitmap(s.bitmap), s.width, s.height, s.frames, true, nullptr);
    style->allowJump = s.allowJump;
    if (s.startAngle != 0.0f || s.endAngle != 0.0f) {
        style->startAngle = s.startAngle;
        style->endAngle = s.endAngle;
    }
    if (s.centreX >= 0) {
        style->centreX = s.centreX;
        style->centreY = s.centreY;
    }
    style->circularAllowed = s.circularAllowed;
    style->steppedClick = s.steppedClick;
    style->springBack = s.springBack;
    return style;
}

template <> std::unique_ptr<ASwitchStyle> makeStyle<ASwitchStyle>(const StyleRow& s) {
    expectKind(s, StyleKind::Switch);
    auto style = std::make_unique<ASwitchStyle>(bitmap(s.bitmap), s.width, s.height, s.frames, true, nullptr);
    // The reversed flag is the only switch option set after construction.
    style->reversed = s.reversed;
    return style;
}

template <> std::unique_ptr<ASelectStyle> makeStyle<ASelectStyle>(const StyleRow& s) {
    expectKind(s, StyleKind::Select);
    // For selects `frames` carries the font size.
    return std::make_unique<ASelectStyle>(bitmap(s.bitmap), s.width, s.height, s.frames, kTextColour);
}

template <> std::unique_ptr<ACableConnectorStyle> makeStyle<ACableConnectorStyle>(const StyleRow& s) {
    expectKind(s, StyleKind::Connector);
    // A frames value of 0 or less is passed as 1, which gives the one-frame connector.
    auto style = std::make_unique<ACableConnectorStyle>(bitmap(s.bitmap), s.width, s.height, true,
                                                        s.frames > 0 ? s.frames : 1);
    style->showConnectedFrame = s.showConnectedFrame;
    return style;
}

template <> std::unique_ptr<ASliderStyle> makeStyle<ASliderStyle>(const StyleRow& s) {
    expectKind(s, StyleKind::Slider);
    // The first argument is null, so there is no track bitmap; the row's bitmap is the handle.
    return std::make_unique<ASliderStyle>(nullptr, bitmap(s.bitmap), s.width, s.height, s.handleLeft,
                                          s.handleTop, s.handleRight, s.handleBottom, s.travel, s.steps,
                                          nullptr);
}

template <> std::unique_ptr<AJoystickStyle> makeStyle<AJoystickStyle>(const StyleRow& s) {
    expectKind(s, StyleKind::Joystick);
    // Background, handle and stick bitmaps; a handle or stick id left at -1 becomes null.
    return std::make_unique<AJoystickStyle>(bitmap(s.bitmap), bitmap(s.handleBitmap), bitmap(s.stickBitmap),
                                            s.width, s.height, s.originX, s.originY, s.handleWidth,
                                            s.handleHeight, s.rangeX, s.rangeY, s.last);
}

template <> std::unique_ptr<ADisplayStyle> makeStyle<ADisplayStyle>(const StyleRow& s) {
    expectKind(s, StyleKind::Display);
    // As for selects, `frames` is the font size here.
    return std::make_unique<ADisplayStyle>(bitmap(s.bitmap), s.width, s.height, s.frames, kTextColour,
                                           s.alignment, s.fontStyle);
}

// One entry per row, in the order of `own`, so entry i answers the StyleRef that own<Style>(table,
// label) returns with index i. A makeStyle that throws ends the construction.
WidgetFactory::WidgetFactory(std::span<const StyleRow> own, InstrumentInterface* instrument,
                             AHitZoneListener* zones)
    : instrument(instrument), zones(zones) {
    styles.reserve(own.size());
    for (const StyleRow& row : own) {
        switch (row.kind) {
        case StyleKind::Knob:
            styles.emplace_back(makeStyle<AKnobStyle>(row));
            break;
        case StyleKind::Switch:
            styles.emplace_back(makeStyle<ASwitchStyle>(row));
            break;
        case StyleKind::Select:
            styles.emplace_back(makeStyle<ASelectStyle>(row));
            break;
        case StyleKind::Connector:
            styles.emplace_back(makeStyle<ACableConnectorStyle>(row));
            break;
        case StyleKind::Slider:
            styles.emplace_back(makeStyle<ASliderStyle>(row));
            break;
        case StyleKind::Joystick:
            styles.emplace_back(makeStyle<AJoystickStyle>(row));
            break;
        case StyleKind::Display:
            styles.emplace_back(makeStyle<ADisplayStyle>(row));
            break;
        }
    }
}

WidgetFactory::~WidgetFactory() = default;

template <typename Style> Style* WidgetFactory::style(StyleRef<Style> ref) const {
    switch (ref.source) {
    case StyleSource::None:
        return nullptr;
    case StyleSource::Own: {
        // `at` throws std::out_of_range for an index past the table; the variant must hold the
        // reference's class, else std::logic_error.
        const auto* entry =
            std::get_if<std::unique_ptr<Style>>(&styles.at(static_cast<std::size_t>(ref.index)));
        if (!entry) {
            throw std::logic_error("an own style of another kind");
        }
        return entry->get();
    }
    // Only knob, switch and connector styles have shared tables; a shared reference of any other
    // class throws.
    case StyleSource::Shared:
        if constexpr (std::is_same_v<Style, AKnobStyle>) {
            return ZalkGuiInterface::getKnobStyle(ref.index);
        } else if constexpr (std::is_same_v<Style, ASwitchStyle>) {
            return ZalkGuiInterface::getSwitchStyle(ref.index);
        } else if constexpr (std::is_same_v<Style, ACableConnectorStyle>) {
            return ZalkGuiInterface::getConnectorStyle(ref.index);
        } else {
            throw std::logic_error("no shared table of this kind");
        }
    }
    // Reached only for a source value outside the enum's three.
    return nullptr;
}

template <typename Style> Style* WidgetFactory::rowStyle(AnyStyleRef ref) const {
    // A reference with no source passes whatever its kind, and `style` then returns null; keyboard
    // and hit-zone rows keep the default kind Knob with source None.
    if (ref.source != StyleSource::None && ref.kind != KindOf<Style>::value) {
        throw std::logic_error("a row's style of another kind");
    }
    return style(StyleRef<Style>{ref.source, ref.index});
}

// Explicit instantiations for all seven style classes, so callers outside this file can resolve
// any typed reference.
template AKnobStyle* WidgetFactory::style(KnobRef) const;
template ASwitchStyle* WidgetFactory::style(SwitchRef) const;
template ASelectStyle* WidgetFactory::style(SelectRef) const;
template ACableConnectorStyle* WidgetFactory::style(ConnectorRef) const;
template ASliderStyle* WidgetFactory::style(SliderRef) const;
template AJoystickStyle* WidgetFactory::style(JoystickRef) const;
template ADisplayStyle* WidgetFactory::style(DisplayRef) const;

std::unique_ptr<AKnob> WidgetFactory::knob(const Widget& w) {
    AKnobStyle* knobStyle = rowStyle<AKnobStyle>(w.row->style);
    std::unique_ptr<AKnob> knob;
    // A DoubleKnob row binds both id and second; other knob rows make an AKnob, whose second is -1
    // when the row has none.
    if (w.row->kind == WidgetKind::DoubleKnob) {
        knob = std::make_unique<ADoubleKnob>(knobStyle, instrument, w.id, w.second, true);
    } else {
        knob = std::make_unique<AKnob>(knobStyle, instrument, w.id, w.second, true);
    }
    if (!w.name.empty()) {
        // knobNames is a deque: emplace_back keeps earlier elements in place, so the pointers
        // given to earlier knobs stay valid as names are added.
        knob->setName(knobNames.emplace_back(w.name).c_str());
    }
    return knob;
}

std::unique_ptr<ASwitch> WidgetFactory::button(const Widget& w) {
    ASwitchStyle* switchStyle = rowStyle<ASwitchStyle>(w.row->style);
    std::unique_ptr<ASwitch> button;
    if (w.row->kind == WidgetKind::KickButton) {
        button = std::make_unique<AKickButton>(switchStyle, instrument, w.id);
    } else {
        button = std::make_unique<ASwitch>(switchStyle, instrument, w.id, true);
    }
    // The row's flag becomes 1.0 or 0.0.
    button->inverted = w.row->inverted ? 1.0 : 0.0;
    return button;
}

std::unique_ptr<ASelect> WidgetFactory::select(const Widget& w) {
    // The label array and its count are passed from the row as they are.
    return std::make_unique<ASelect>(rowStyle<ASelectStyle>(w.row->style), instrument, w.id, w.row->labels,
                                     w.row->labelCount);
}

std::unique_ptr<ALamp> WidgetFactory::lamp(const Widget& w) {
    // Lamps draw with a switch style and get no instrument or id.
    return std::make_unique<ALamp>(rowStyle<ASwitchStyle>(w.row->style));
}

std::unique_ptr<ASlider> WidgetFactory::slider(const Widget& w) {
    return std::make_unique<ASlider>(rowStyle<ASliderStyle>(w.row->style), instrument, w.id, true);
}

std::unique_ptr<AJoystick> WidgetFactory::joystick(const Widget& w) {
    return std::make_unique<AJoystick>(rowStyle<AJoystickStyle>(w.row->style), instrument, w.id, w.second,
                                       true);
}

std::unique_ptr<ADisplay> WidgetFactory::display(const Widget& w) {
    // Starts with an empty text.
    return std::make_unique<ADisplay>(rowStyle<ADisplayStyle>(w.row->style), "", false);
}

// The widget is not used; a keyboard needs only the instrument.
std::unique_ptr<AKeyboard> WidgetFactory::keyboard(const Widget&) {
    return std::make_unique<AKeyboard>(instrument);
}

std::unique_ptr<AHitZone> WidgetFactory::hitZone(const Widget& w) {
    // The zone's number is the widget's id; `zones` may be null.
    return std::make_unique<AHitZone>(w.id, zones);
}

std::unique_ptr<ACableInput> WidgetFactory::input(const Widget& w) {
    ACableConnectorStyle* jackStyle = rowStyle<ACableConnectorStyle>(w.row->style);
    // A ModulationInput row also passes `second`, its amount parameter.
    if (w.row->kind == WidgetKind::ModulationInput) {
        return std::make_unique<AModulationInput>(jackStyle, instrument, w.id, w.second, w.name.c_str(),
                                                  w.row->signal);
    }
    return std::make_unique<ACableInput>(jackStyle, instrument, w.id, w.name.c_str(), w.row->signal);
}

std::unique_ptr<ACableOutput> WidgetFactory::output(const Widget& w) {
    return std::make_unique<ACableOutput>(rowStyle<ACableConnectorStyle>(w.row->style), instrument, w.id,
                                          w.name.c_str(), w.row->signal);
}

void WidgetFactory::enlist(ACableInput& jack, const Widget& w) const {
    // Nothing is registered without an instrument, without a connection manager, or for a row
    // marked unlisted.
    CableConnectionManager* connections = instrument ? instrument->getConnectionManager() : nullptr;
    if (connections && w.row->registered) {
        connections->registerInputConnector(&jack, w.category);
    }
}

void WidgetFactory::enlist(ACableOutput& jack, const Widget& w) const {
    CableConnectionManager* connections = instrument ? instrument->getConnectionManager() : nullptr;
    if (connections && w.row->registered) {
        connections->registerOutputConnector(&jack, w.category);
    }
    // The flavour is set whether or not the jack was registered; rows without a colour carry
    // kDefaultFlavor.
    jack.setFlavor(w.row->flavor);
}

} // namespace WidgetTable
