#include "editor/PageBuilder.h"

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
#include "widgets/APanel.h"
#include "widgets/ASelect.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

using namespace PageLayouts;

/// The page's own styles, one owner per kind, and each entry's style by table index.
struct PageBuilder::Styles {
    std::vector<std::unique_ptr<AKnobStyle>> knobs;
    std::vector<std::unique_ptr<ASwitchStyle>> switches;
    std::vector<std::unique_ptr<ASelectStyle>> selects;
    std::vector<std::unique_ptr<ACableConnectorStyle>> connectors;
    std::vector<std::unique_ptr<ASliderStyle>> sliders;
    std::vector<std::unique_ptr<AJoystickStyle>> joysticks;
    std::vector<std::unique_ptr<ADisplayStyle>> displays;
    std::vector<void*> byIndex;

    template <typename T> void keep(std::vector<std::unique_ptr<T>>& owner, T* style) {
        owner.emplace_back(style);
        byIndex.push_back(style);
    }
};

namespace {

CBitmap* bitmap(int id) {
    return id < 0 ? nullptr : BitmapManager::getBitmap(id);
}

const CColor kTextColour = MakeCColor(kTextRed, kTextGreen, kTextBlue, kTextAlpha);

/// A springing knob (the pitch-bend wheel) returns to its centre within 200 ms of its release.
constexpr float kSpringRest = 0.5f;
constexpr int64_t kSpringTime = 200;

} // namespace

PageBuilder::PageBuilder(const PageLayout& layout, APanel& page, InstrumentInterface* instrument,
                         AHitZoneListener* zones)
    : styles(std::make_unique<Styles>()), widgets(expand(layout)) {
    for (const PageStyle& s : layout.styles) {
        switch (s.kind) {
        case StyleKind::Knob: {
            auto* style = new AKnobStyle(bitmap(s.bitmap), s.width, s.height, s.frames, true, nullptr);
            style->allowJump = s.allowJump;
            if (s.startAngle != 0.0f || s.endAngle != 0.0f) {
                style->startAngle = s.startAngle;
                style->endAngle = s.endAngle;
            }
            if (s.centreX >= 0) {
                style->centreX = s.centreX;
                style->centreY = s.centreY;
            }
            styles->keep(styles->knobs, style);
            break;
        }
        case StyleKind::Switch:
        case StyleKind::Lamp: {
            auto* style = new ASwitchStyle(bitmap(s.bitmap), s.width, s.height, s.frames, true, nullptr);
            style->reversed = s.reversed;
            styles->keep(styles->switches, style);
            break;
        }
        case StyleKind::Select:
            styles->keep(styles->selects,
                         new ASelectStyle(bitmap(s.bitmap), s.width, s.height, s.frames, kTextColour));
            break;
        case StyleKind::Connector: {
            auto* style = new ACableConnectorStyle(bitmap(s.bitmap), s.width, s.height, true,
                                                   s.frames > 0 ? s.frames : 1);
            style->showConnectedFrame = s.showConnectedFrame;
            styles->keep(styles->connectors, style);
            break;
        }
        case StyleKind::Slider:
            styles->keep(styles->sliders, new ASliderStyle(nullptr, bitmap(s.bitmap), s.width, s.height,
                                                           s.handleLeft, s.handleTop, s.handleRight,
                                                           s.handleBottom, s.travel, s.steps, nullptr));
            break;
        case StyleKind::Joystick:
            styles->keep(styles->joysticks,
                         new AJoystickStyle(bitmap(s.bitmap), bitmap(s.handleBitmap), bitmap(s.stickBitmap),
                                            s.width, s.height, s.originX, s.originY, s.handleWidth,
                                            s.handleHeight, s.rangeX, s.rangeY, s.last));
            break;
        case StyleKind::Display:
            styles->keep(styles->displays, new ADisplayStyle(bitmap(s.bitmap), s.width, s.height, s.frames,
                                                             kTextColour, s.alignment, s.fontStyle));
            break;
        }
    }

    CableConnectionManager* connections = instrument ? instrument->getConnectionManager() : nullptr;
    components.reserve(widgets.size());
    for (const PageWidget& w : widgets) {
        std::unique_ptr<AComponent> component = make(w, instrument, zones);
        const PageRow& row = *w.row;
        if (row.show != Show::MenuOnly) {
            if (w.place.width > 0) {
                component->setBounds(w.place.x, w.place.y, w.place.width, w.place.height);
            } else {
                component->setLocation(w.place.x, w.place.y);
            }
        }
        if (connections && row.category) {
            if (row.kind == WidgetKind::Output) {
                auto* jack = static_cast<ACableOutput*>(component.get());
                connections->registerOutputConnector(jack, w.category);
                jack->setFlavor(row.flavor);
            } else {
                connections->registerInputConnector(static_cast<ACableInput*>(component.get()), w.category);
            }
        } else if (row.kind == WidgetKind::Output) {
            static_cast<ACableOutput*>(component.get())->setFlavor(row.flavor);
        }
        if (row.show == Show::Added) {
            page.addComponent(component.get());
        }
        components.push_back(std::move(component));
    }
}

PageBuilder::~PageBuilder() {
    // Widgets before the styles they draw with.
    components.clear();
    styles.reset();
}

void* PageBuilder::styleOf(const StyleRef& ref) const {
    switch (ref.source) {
    case StyleSource::Own:
        return styles->byIndex.at(static_cast<std::size_t>(ref.index));
    case StyleSource::SharedKnob:
        return ZalkGuiInterface::getKnobStyle(ref.index);
    case StyleSource::SharedSwitch:
        return ZalkGuiInterface::getSwitchStyle(ref.index);
    case StyleSource::SharedConnector:
        return ZalkGuiInterface::getConnectorStyle(ref.index);
    case StyleSource::None:
        break;
    }
    return nullptr;
}

std::unique_ptr<AComponent> PageBuilder::make(const PageWidget& w, InstrumentInterface* instrument,
                                              AHitZoneListener* zones) {
    const PageRow& row = *w.row;
    void* style = styleOf(row.style);
    const char* name = w.name.c_str();
    switch (row.kind) {
    case WidgetKind::Knob:
    case WidgetKind::DoubleKnob: {
        auto* knobStyle = static_cast<AKnobStyle*>(style);
        std::unique_ptr<AKnob> knob;
        if (row.kind == WidgetKind::DoubleKnob) {
            knob = std::make_unique<ADoubleKnob>(knobStyle, instrument, w.id, w.second, true);
        } else if (row.springBack) {
            // A knob takes its spring from its style when made; the style stays shared with
            // knobs that do not spring (the two wheels), so it springs for this one only.
            const bool shared = knobStyle->springBack;
            knobStyle->springBack = true;
            knob = std::make_unique<AKnob>(knobStyle, instrument, w.id, w.second, true);
            knobStyle->springBack = shared;
            knob->restValue = kSpringRest;
            knob->springTime = kSpringTime;
        } else {
            knob = std::make_unique<AKnob>(knobStyle, instrument, w.id, w.second, true);
        }
        if (!w.name.empty()) {
            knob->setName(knobNames.emplace_back(w.name).c_str());
        }
        return knob;
    }
    case WidgetKind::Switch: {
        auto sw = std::make_unique<ASwitch>(static_cast<ASwitchStyle*>(style), instrument, w.id, true);
        sw->inverted = row.inverted ? 1.0 : 0.0;
        return sw;
    }
    case WidgetKind::KickButton: {
        auto button = std::make_unique<AKickButton>(static_cast<ASwitchStyle*>(style), instrument, w.id);
        button->inverted = row.inverted ? 1.0 : 0.0;
        return button;
    }
    case WidgetKind::Select:
        return std::make_unique<ASelect>(static_cast<ASelectStyle*>(style), instrument, w.id, row.labels,
                                         row.labelCount);
    case WidgetKind::Lamp:
        return std::make_unique<ALamp>(static_cast<ASwitchStyle*>(style));
    case WidgetKind::Slider:
        return std::make_unique<ASlider>(static_cast<ASliderStyle*>(style), instrument, w.id, true);
    case WidgetKind::Joystick:
        return std::make_unique<AJoystick>(static_cast<AJoystickStyle*>(style), instrument, w.id, w.second,
                                           true);
    case WidgetKind::Display:
        return std::make_unique<ADisplay>(static_cast<ADisplayStyle*>(style), "", false);
    case WidgetKind::Keyboard:
        return std::make_unique<AKeyboard>(instrument);
    case WidgetKind::HitZone:
        return std::make_unique<AHitZone>(w.id, zones);
    case WidgetKind::Input:
        return std::make_unique<ACableInput>(static_cast<ACableConnectorStyle*>(style), instrument, w.id,
                                             name, row.signal);
    case WidgetKind::ModulationInput:
        return std::make_unique<AModulationInput>(static_cast<ACableConnectorStyle*>(style), instrument, w.id,
                                                  w.second, name, row.signal);
    case WidgetKind::Output:
        return std::make_unique<ACableOutput>(static_cast<ACableConnectorStyle*>(style), instrument, w.id,
                                              name, row.signal);
    }
    return nullptr;
}

std::vector<AComponent*> PageBuilder::group(int role) const {
    std::vector<AComponent*> members;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i].row->role == role) {
            members.push_back(components[i].get());
        }
    }
    return members;
}

AComponent* PageBuilder::find(WidgetKind kind, int id) const {
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i].row->kind == kind && widgets[i].id == id) {
            return components[i].get();
        }
    }
    return nullptr;
}
