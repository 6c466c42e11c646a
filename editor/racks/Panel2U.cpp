/*
 * Builds, owns and tears down a rack panel. The constructor sizes the panel from its geometry and
 * adds the hover frame. createComponents turns the layout rows into widgets through the panel's
 * factory. The rack then drives the panel through plug, unplug, enableCableConnectors and the slot
 * parameter. Knobs and jacks sit in raw-pointer arrays that deleteComponents frees. Every other
 * widget goes through keep into extras, which the destructor frees afterwards. A press in the
 * title-strip box asks the rack for its module menu.
 */
#include "editor/racks/Panel2U.h"

#include "cables/ACable.h"
#include "cables/CableConnectionManager.h"
#include "editor/racks/Racks.h"
#include "platform/vstgui/CBitmap.h"
#include "widgets/ADisplay.h"
#include "widgets/AHighlightCadre.h"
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

#include <type_traits>

using namespace ModuleLayouts;

Panel2U::Panel2U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : Panel2U(instrument, name, rack, kPanel2U) {}

// geometry is stored as a reference, so the object passed must outlive the panel.
Panel2U::Panel2U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack,
                 const PanelGeometry& geometry)
    : APanel(instrument, instrument ? instrument->getGuiInterface() : nullptr), geometry(geometry),
      background(BitmapManager::getBitmap(geometry.emptyBackground)), rack(rack), name(name) {
    setBounds(0, 0, geometry.width, geometry.height);
    addCadre(geometry.cadreX, geometry.cadreY, geometry.cadreWidth, geometry.cadreHeight);
}

Panel2U::~Panel2U() {
    deleteComponents();
    // The switches, lamps, selects and hover frames, then the styles they use.
    for (auto& widget : extras) {
        // The check skips widgets that were never added as children, such as menu-only ones.
        if (containsComponent(widget.get())) {
            removeComponent(widget.get());
        }
    }
    extras.clear();
    factory.reset();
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
        // Outputs are unplugged without a connection check.
        manager->unplugOutput(jack->getId());
    }
}

void Panel2U::deleteComponents() {
    // One generic lambda serves all three arrays, whatever their pointer types. Each entry is
    // nulled before the list is cleared.
    auto release = [this](auto& list) {
        for (auto*& widget : list) {
            if (containsComponent(widget)) {
                removeComponent(widget);
            }
            // The widget is deleted whether or not it was a child, so menu-only jacks are freed
            // too.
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
    // The title-strip box includes both x edges and both y edges, starting at y 0.
    if (mx >= geometry.menuLeft && mx <= geometry.menuRight && my >= 0 && my <= geometry.menuBottom) {
        if (rack) {
            rack->showMenu(slotParameter, getAbsolutePosX(false), getAbsolutePosY(false));
        }
        // The press is consumed even with no rack, so it never reaches the children under the
        // strip.
        return true;
    }
    return APanel::mousePressed(mx, my, buttons);
}

void Panel2U::paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) {
    if (background) {
        background->drawAlphaBlend(context, rect, offset, static_cast<unsigned char>(alpha));
    }
    // The title is drawn only when painting from the panel's top row (offset.y 0), in the title
    // box shifted by the rect's origin.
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

void Panel2U::makeOwnStyles(std::span<const WidgetTable::StyleRow> styles) {
    factory = std::make_unique<WidgetTable::WidgetFactory>(styles, instrument);
}

void Panel2U::createComponents(const ModuleLayout& layout, int k) {
    struct Jack {
        const Widget* widget;
        ACableInput* input;
        ACableOutput* output;
    };
    // widgets is a local copy, and the Jack records point into it. They stay valid until the
    // enlisting below, which runs before the function returns.
    const std::vector<Widget> widgets = instance(layout, k);
    std::vector<Jack> jacks;
    for (const Widget& w : widgets) {
        AComponent* widget = nullptr;
        // The factory hands over each widget as a unique_ptr of its concrete type, and the branch
        // picked at compile time decides the owner. Knobs go to controls, and jacks go to inputs
        // or outputs and are recorded for enlisting. Lamps go to both lamps and extras, and
        // everything else goes to extras.
        factory->build(w, [&](auto made) {
            using Made = typename decltype(made)::element_type;
            if constexpr (std::is_same_v<Made, AKnob>) {
                widget = controls.emplace_back(made.release());
            } else if constexpr (std::is_same_v<Made, ACableInput>) {
                jacks.push_back({&w, made.get(), nullptr});
                widget = inputs.emplace_back(made.release());
            } else if constexpr (std::is_same_v<Made, ACableOutput>) {
                jacks.push_back({&w, nullptr, made.get()});
                widget = outputs.emplace_back(made.release());
            } else if constexpr (std::is_same_v<Made, ALamp>) {
                widget = lamps.emplace_back(keep(made.release()));
            } else {
                widget = keep(made.release());
            }
        });
        // Menu-only rows are built and owned but never placed or added, so they appear only in the
        // connection menus.
        if (w.row->show != WidgetTable::Show::MenuOnly) {
            widget->setLocation(w.place.x, w.place.y);
            addComponent(widget);
        }
    }
    // Jacks are enlisted in row order, once every row exists. Each record holds exactly one of
    // input or output.
    for (const Jack& j : jacks) {
        if (j.output) {
            factory->enlist(*j.output, *j.widget);
        } else {
            factory->enlist(*j.input, *j.widget);
        }
    }
}

Panel1U::Panel1U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack)
    : Panel2U(instrument, name, rack, kPanel1U) {}
