// PageBuilder: makes a page's styles and widgets from its layout (PageLayouts) and keeps them for
// the page's life. Every widget gets the page's instrument; knobs, switches, sliders and the
// joysticks are assignable; jacks are registered with the instrument's connection model under
// their category, outputs then take their colour; widgets shown on the page are placed and added
// in table order, the page's own sets are placed and kept aside, menu-only outputs are neither.
//
// Destruction releases the widgets (each leaves its page, the GUI interface's registry and the
// connection model's registry by itself), then the styles.
//
// GUI thread only.
#pragma once

#include "editor/PageLayouts.h"

#include <deque>
#include <memory>
#include <string>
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
    const std::vector<PageLayouts::PageWidget>& getWidgets() const { return widgets; }
    /// The component made for widget i.
    AComponent* getComponent(std::size_t i) const { return components[i].get(); }
    /// The components of a group of the page (a role of its rows), in build order.
    std::vector<AComponent*> group(int role) const;
    /// The first component bound to `id` (a parameter, cable parameter or output id); null for none.
    AComponent* find(PageLayouts::WidgetKind kind, int id) const;

private:
    struct Styles;

    void* styleOf(const PageLayouts::StyleRef& ref) const;
    std::unique_ptr<AComponent> make(const PageLayouts::PageWidget& w, InstrumentInterface* instrument,
                                     AHitZoneListener* zones);

    std::unique_ptr<Styles> styles;
    std::vector<PageLayouts::PageWidget> widgets;
    /// Names the knobs keep a pointer to.
    std::deque<std::string> knobNames;
    std::vector<std::unique_ptr<AComponent>> components;
};
