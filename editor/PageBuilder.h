// PageBuilder: builds a page from its layout (PageLayouts) through a WidgetFactory and keeps the
// widgets for the page's life. Jacks are listed with the instrument's connection model under
// their category, outputs then take their colour; widgets shown on the page are placed and added
// in table order, the page's own sets are placed and kept aside, menu-only outputs are neither.
//
// Destruction releases the widgets (each leaves its page, the GUI interface's registry and the
// connection model's registry by itself), then the styles.
//
// GUI thread only.
#pragma once

#include "editor/PageLayouts.h"
#include "editor/WidgetFactory.h"

#include <memory>
#include <vector>

class AComponent;
class AHitZoneListener;
class APanel;
class InstrumentInterface;

class PageBuilder {
public:
    /// Builds `layout` onto `page`. `zones` (may be null) hears the page's hit zones.
    PageBuilder(const PageLayouts::PageLayout& layout, APanel& page, InstrumentInterface* instrument,
                AHitZoneListener* zones);
    ~PageBuilder();

    PageBuilder(const PageBuilder&) = delete;
    PageBuilder& operator=(const PageBuilder&) = delete;

    /// The widgets in build order, each with the row it came from.
    const std::vector<PageLayouts::Widget>& getWidgets() const { return widgets; }
    /// The component made for widget i.
    AComponent* getComponent(std::size_t i) const { return components[i].get(); }
    /// The components of a group of the page (a role of its rows), in build order.
    std::vector<AComponent*> group(int role) const;
    /// The first component bound to `id` (a parameter, cable parameter or output id); null for none.
    AComponent* find(PageLayouts::WidgetKind kind, int id) const;

private:
    WidgetTable::WidgetFactory factory;
    std::vector<PageLayouts::Widget> widgets;
    std::vector<std::unique_ptr<AComponent>> components;
};
