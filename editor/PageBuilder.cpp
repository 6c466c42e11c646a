/*
 * Turns a page layout into live widgets. expand flattens the layout's rows into widget entries,
 * and the factory makes one component per entry. The builder keeps entries and components in two
 * vectors whose index i matches. group, find and getComponent depend on that pairing, so every
 * built component is stored, whether or not it joins the page.
 */
#include "editor/PageBuilder.h"

#include "cables/ACable.h"
#include "widgets/ADisplay.h"
#include "widgets/AHitZone.h"
#include "widgets/AJoystick.h"
#include "widgets/AKeyboard.h"
#include "widgets/AKnob.h"
#include "widgets/ALamp.h"
#include "widgets/APanel.h"
#include "widgets/ASelect.h"
#include "widgets/ASlider.h"
#include "widgets/ASwitch.h"
#include "widgets/InstrumentInterface.h"

#include <type_traits>

using namespace PageLayouts;

PageBuilder::PageBuilder(const PageLayout& layout, APanel& page, InstrumentInterface* instrument,
                         AHitZoneListener* zones)
    : factory(layout.styles, instrument, zones), widgets(expand(layout)) {
    components.reserve(widgets.size());
    for (const Widget& w : widgets) {
        // The callback receives a unique_ptr of the concrete widget type, so Made lets jacks be
        // told apart at compile time.
        factory.build(w, [&](auto widget) {
            using Made = typename decltype(widget)::element_type;
            const WidgetRow& row = *w.row;
            if (row.show != Show::MenuOnly) {
                // A positive width means the row gave a full box; otherwise only the top-left
                // corner is set and the widget keeps its own size.
                if (w.place.width > 0) {
                    widget->setBounds(w.place.x, w.place.y, w.place.width, w.place.height);
                } else {
                    widget->setLocation(w.place.x, w.place.y);
                }
            }
            if constexpr (std::is_same_v<Made, ACableInput> || std::is_same_v<Made, ACableOutput>) {
                factory.enlist(*widget, w);
            }
            // Only Added rows join the page; kept rows are placed but stay out of it.
            if (row.show == Show::Added) {
                page.addComponent(widget.get());
            }
            components.push_back(std::move(widget));
        });
    }
}

PageBuilder::~PageBuilder() {
    // Widgets before the styles they draw with.
    components.clear();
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
