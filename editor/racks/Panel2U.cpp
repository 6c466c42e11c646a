#include "editor/racks/Panel2U.h"

#include "cables/ACable.h"
#include "cables/ACableConnectorStyle.h"
#include "cables/AModulationInput.h"
#include "cables/CableConnectionManager.h"
#include "editor/ZalkGuiInterface.h"
#include "editor/racks/Racks.h"
#include "platform/vstgui/CBitmap.h"
#include "widgets/AHighlightCadre.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/ASelect.h"
#include "widgets/ASwitch.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

using namespace ModuleLayouts;

/// The styles a panel made for itself, by their index in its layout (null for another kind).
struct Panel2U::OwnStyles {
    std::vector<std::unique_ptr<AKnobStyle>> knobs;
    std::vector<std::unique_ptr<ASwitchStyle>> switches;
    std::vector<std::unique_ptr<ACableConnectorStyle>> connectors;
    std::vector<std::unique_ptr<ASelectStyle>> selects;
};

namespace {
/// The select labels' colour.
constexpr CColor kSelectTextColour{255, 224, 0, 255};

template <typename T> T* entry(const std::vector<std::unique_ptr<T>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[i].get() : nullptr;
}
} // namespace

Panel2U::Panel2U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : Panel2U(instrument, name, rack, kPanel2U) {}

Panel2U::Panel2U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack,
                 const PanelGeometry& geometry)
    : APanel(instrument, instrument ? instrument->getGuiInterface() : nullptr), geometry(geometry),
      background(BitmapManager::getBitmap(geometry.emptyBackground)), rack(rack), name(name),
      ownStyles(std::make_unique<OwnStyles>()) {
    setBounds(0, 0, geometry.width, geometry.height);
    addCadre(geometry.cadreX, geometry.cadreY, geometry.cadreWidth, geometry.cadreHeight);
}

Panel2U::~Panel2U() {
    deleteComponents();
    // The switches, lamps, selects and hover frames, then the styles they use.
    for (auto& widget : extras) {
        if (containsComponent(widget.get())) {
            removeComponent(widget.get());
        }
    }
    extras.clear();
    ownStyles.reset();
}

void Panel2U::plug() {}

void Panel2U::unplug() {
    CableConnectionManager* manager = instrument ? instrument->getConnectionManager() : nullptr;
    if (!manager) {
        return;
    }
    // Only connected inputs are written: an unplugged one would change nothing but the preset's
    // modified state.
    for (ACableInput* jack : inputs) {
        if (jack->getConnection() >= 0) {
            manager->unplugInput(jack->getId());
        }
    }
    for (ACableOutput* jack : outputs) {
        manager->unplugOutput(jack->getId());
    }
}

void Panel2U::deleteComponents() {
    auto release = [this](auto& list) {
        for (auto*& widget : list) {
            if (containsComponent(widget)) {
                removeComponent(widget);
            }
            delete widget;
            widget = nullptr;
        }
        list.clear();
    };
    release(controls);
    release(inputs);
    release(outputs);
}

void Panel2U::enableCableConnectors(bool on) {
    for (ACableInput* jack : inputs) {
        jack->setEnabled(on);
    }
    // A menu-only output (never added to the panel) exists only as an entry of the connection
    // menus: it stays listed whether its module shows or not.
    for (ACableOutput* jack : outputs) {
        jack->setEnabled(on || !containsComponent(jack));
    }
}

void Panel2U::applyPendingValues(const std::function<bool()>&) {}

bool Panel2U::mousePressed(int mx, int my, long buttons) {
    if (mx >= geometry.menuLeft && mx <= geometry.menuRight && my >= 0 && my <= geometry.menuBottom) {
        if (rack) {
            rack->showMenu(slotParameter, getAbsolutePosX(false), getAbsolutePosY(false));
        }
        return true;
    }
    return APanel::mousePressed(mx, my, buttons);
}

void Panel2U::paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) {
    if (background) {
        background->drawAlphaBlend(context, rect, offset, static_cast<unsigned char>(alpha));
    }
    if (offset.y == 0 && title) {
        title->draw(context, CRect(rect.left + geometry.titleLeft, rect.top + geometry.titleTop,
                                   rect.left + geometry.titleRight, rect.top + geometry.titleBottom));
    }
}

void Panel2U::paintForeground(CDrawContext*, const CRect&, const CPoint&, int) {}

void Panel2U::setBackground(int id) {
    background = BitmapManager::getBitmap(id);
}

void Panel2U::setTitle(int id) {
    title = BitmapManager::getBitmap(id);
}

void Panel2U::addCadre(int cx, int cy, int cw, int ch) {
    AHighlightCadre* cadre = keep(new AHighlightCadre());
    cadre->setBounds(cx, cy, cw, ch);
    addComponent(cadre);
}

void Panel2U::makeOwnStyles(std::span<const OwnStyle> styles) {
    OwnStyles& own = *ownStyles;
    const std::size_t count = styles.size();
    own.knobs.resize(count);
    own.switches.resize(count);
    own.connectors.resize(count);
    own.selects.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const OwnStyle& s = styles[i];
        CBitmap* bitmap = BitmapManager::getBitmap(s.bitmap);
        switch (s.kind) {
        case OwnStyleKind::Knob: {
            auto style = std::make_unique<AKnobStyle>(bitmap, s.width, s.height, s.frames, true, nullptr);
            style->allowJump = s.allowJump;
            style->steppedClick = s.steppedClick;
            own.knobs[i] = std::move(style);
            break;
        }
        case OwnStyleKind::Switch:
            own.switches[i] =
                std::make_unique<ASwitchStyle>(bitmap, s.width, s.height, s.frames, true, nullptr);
            break;
        case OwnStyleKind::Connector:
            own.connectors[i] =
                std::make_unique<ACableConnectorStyle>(bitmap, s.width, s.height, true, s.frames);
            break;
        case OwnStyleKind::Select:
            own.selects[i] =
                std::make_unique<ASelectStyle>(bitmap, s.width, s.height, s.frames, kSelectTextColour);
            break;
        }
    }
}

AKnobStyle* Panel2U::knobStyle(StyleRef ref) const {
    return ref.source == StyleSource::SharedKnob ? ZalkGuiInterface::getKnobStyle(ref.index)
                                                 : entry(ownStyles->knobs, ref.index);
}

ASwitchStyle* Panel2U::switchStyle(StyleRef ref) const {
    return ref.source == StyleSource::SharedSwitch ? ZalkGuiInterface::getSwitchStyle(ref.index)
                                                   : entry(ownStyles->switches, ref.index);
}

ACableConnectorStyle* Panel2U::connectorStyle(StyleRef ref) const {
    return ref.source == StyleSource::SharedConnector ? ZalkGuiInterface::getConnectorStyle(ref.index)
                                                      : entry(ownStyles->connectors, ref.index);
}

ASelectStyle* Panel2U::selectStyle(StyleRef ref) const {
    return entry(ownStyles->selects, ref.index);
}

ACableInput* Panel2U::makeInput(const WidgetRow& row, int k) {
    if (row.kind == WidgetKind::ModulationInput) {
        return new AModulationInput(connectorStyle(row.style), instrument, row.idOf(k), row.amountOf(k),
                                    row.name, row.signalType);
    }
    return new ACableInput(connectorStyle(row.style), instrument, row.idOf(k), row.name, row.signalType);
}

ACableOutput* Panel2U::makeOutput(const WidgetRow& row, int k) {
    return new ACableOutput(connectorStyle(row.style), instrument, row.idOf(k), row.name, row.signalType);
}

void Panel2U::registerInput(ACableInput* jack, const std::string& category) {
    if (CableConnectionManager* manager = instrument ? instrument->getConnectionManager() : nullptr) {
        manager->registerInputConnector(jack, category);
    }
}

void Panel2U::registerOutput(ACableOutput* jack, const std::string& category) {
    if (CableConnectionManager* manager = instrument ? instrument->getConnectionManager() : nullptr) {
        manager->registerOutputConnector(jack, category);
    }
}

void Panel2U::createComponents(const ModuleLayout& layout, int k) {
    struct Jack {
        const WidgetRow* row;
        ACable* jack;
    };
    std::vector<Jack> jacks;
    for (const WidgetRow& row : layout.rows) {
        AComponent* widget = nullptr;
        switch (row.kind) {
        case WidgetKind::Knob:
            widget = new AKnob(knobStyle(row.style), instrument, row.idOf(k), -1, true);
            controls.push_back(widget);
            break;
        case WidgetKind::Switch:
            widget = keep(new ASwitch(switchStyle(row.style), instrument, row.idOf(k), true));
            break;
        case WidgetKind::Lamp:
            widget = lamps.emplace_back(keep(new ALamp(switchStyle(row.style))));
            break;
        case WidgetKind::Input:
        case WidgetKind::ModulationInput: {
            ACableInput* jack = makeInput(row, k);
            inputs.push_back(jack);
            jacks.push_back({&row, jack});
            widget = jack;
            break;
        }
        case WidgetKind::Output: {
            ACableOutput* jack = makeOutput(row, k);
            outputs.push_back(jack);
            jacks.push_back({&row, jack});
            widget = jack;
            break;
        }
        }
        if (row.placed) {
            widget->setLocation(row.x, row.y);
            addComponent(widget);
        }
    }

    const std::string suffix = layout.numbered ? std::to_string(k + 1) : std::string();
    const std::string inputCategory = std::string(layout.inputCategory) + suffix;
    const std::string outputCategory = std::string(layout.outputCategory) + suffix;
    for (const Jack& j : jacks) {
        if (j.row->kind == WidgetKind::Output) {
            auto* jack = static_cast<ACableOutput*>(j.jack);
            registerOutput(jack, outputCategory);
            jack->setFlavor(j.row->flavor);
        } else if (j.row->registered) {
            registerInput(static_cast<ACableInput*>(j.jack), inputCategory);
        }
    }
}

Panel1U::Panel1U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : Panel2U(instrument, name, rack, kPanel1U) {}
