// Panel2U and Panel1U: the module panels of the racks, and the Empty panel of a rack slot.
//
// A module panel shows the knobs, switches and jacks of one engine module over its background,
// with a title strip at the top. The rack builds every panel of its catalogue once and then only
// moves it in and out of its slots through four operations: plug (nothing), unplug (every cable
// of the panel's jacks removed through the connection parameters), enableCableConnectors (the
// jacks offered in the connection menus and hit tests, or not) and the slot parameter field. A
// press on the title strip opens the rack's module menu for the panel's slot.
//
// A panel owns its widgets: the knobs, inputs and outputs in the three arrays, and every other
// widget (switches, lamps, selects, the hover frames) and style it made for itself. It is built
// from the rows of its module layout (ModuleLayouts.h). Panel1U is the same design at 55 pixels.
//
// GUI thread only.
#pragma once

#include "editor/WidgetFactory.h"
#include "editor/racks/ModuleLayouts.h"
#include "widgets/APanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ACableInput;
class ACableOutput;
class AHighlightCadre;
class ALamp;
class CBitmap;
class ModifiableRack;

class Panel2U : public APanel {
public:
    /// An Empty panel named `name` (a literal, kept) of the rack `rack` (not owned, may be null).
    Panel2U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack);
    /// deleteComponents, then every other widget and style the panel made.
    ~Panel2U() override;

    /// Nothing: called when the panel enters a slot.
    virtual void plug();
    /// Unplugs every connected input, then every cable leaving the outputs (to registered audio
    /// inputs), through the instrument's connection model; nothing without one.
    virtual void unplug();
    /// Removes and destroys the knobs, inputs and outputs of the three arrays.
    virtual void deleteComponents();
    /// Enables or disables every input and output jack, menu-only outputs aside (they stay
    /// enabled); knobs stay as they are.
    virtual void enableCableConnectors(bool on);
    /// Values a receptor of the panel stored (possibly off the GUI thread) are shown now. The
    /// rack calls it at its idle for every panel of its catalogue, shown or not; nothing here.
    /// `samePatch`, asked after the values are read, answers false when a patch load began or
    /// ended meanwhile: the values then wait for the next call.
    virtual void applyPendingValues(const std::function<bool()>& samePatch);
    void applyPendingValues() {
        applyPendingValues([] { return true; });
    }

    /// A press on the title strip opens the rack's menu for the panel's slot; others go to the
    /// children.
    bool mousePressed(int mx, int my, long buttons) override;
    /// The background, and the title over the strip when `offset` lies on the panel's top row.
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) override;
    /// Nothing.
    void paintForeground(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) override;

    const char* getName() const { return name; }
    int getSlotParameter() const { return slotParameter; }
    /// Written by the rack only: the slot parameter of the slot showing the panel, -1 for none.
    void setSlotParameter(int id) { slotParameter = id; }
    ModifiableRack* getRack() const { return rack; }
    CBitmap* getBackground() const { return background; }
    CBitmap* getTitle() const { return title; }
    const std::vector<AComponent*>& getControls() const { return controls; }
    const std::vector<ACableInput*>& getInputs() const { return inputs; }
    const std::vector<ACableOutput*>& getOutputs() const { return outputs; }
    const ModuleLayouts::PanelGeometry& getGeometry() const { return geometry; }

protected:
    Panel2U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack,
            const ModuleLayouts::PanelGeometry& geometry);

    /// Replaces the background with bitmap `id` of the cache.
    void setBackground(int id);
    /// Sets the title bitmap `id` of the cache.
    void setTitle(int id);
    /// Builds the widgets of `layout` for instance `k`: every row created, placed and added in
    /// order, then the jacks listed under the layout's categories and the outputs coloured.
    void createComponents(const ModuleLayouts::ModuleLayout& layout, int k);
    /// Makes the panel's widget factory with `styles` as its own styles.
    void makeOwnStyles(std::span<const WidgetTable::StyleRow> styles);
    /// Keeps a widget that is in none of the three arrays, for the panel's whole life.
    template <typename T> T* keep(T* widget) {
        extras.emplace_back(widget);
        return widget;
    }
    /// Adds a hover frame over (x, y, w, h).
    void addCadre(int cx, int cy, int cw, int ch);

    const ModuleLayouts::PanelGeometry& geometry;
    CBitmap* background;
    CBitmap* title = nullptr;
    ModifiableRack* rack;
    int slotParameter = -1;
    const char* name;
    std::vector<AComponent*> controls;
    std::vector<ACableInput*> inputs;
    std::vector<ACableOutput*> outputs;
    /// Lamps made from the layout, in row order.
    std::vector<ALamp*> lamps;

    /// The builder of the panel's widgets, holding its own styles (null for an Empty panel).
    std::unique_ptr<WidgetTable::WidgetFactory> factory;

private:
    std::vector<std::unique_ptr<AComponent>> extras;
};

class Panel1U : public Panel2U {
public:
    /// An Empty 1U panel.
    Panel1U(InstrumentInterface* instrument, const char* name, ModifiableRack* rack);
};

/// A module panel built from a layout alone: the plain 2U and 1U modules. `k` is the instance.
template <typename Base> class LayoutPanel : public Base {
public:
    LayoutPanel(InstrumentInterface* instrument, const char* name, ModifiableRack* rack,
                const ModuleLayouts::ModuleLayout& layout, int k)
        : Base(instrument, name, rack), instance(k) {
        this->setBackground(layout.background);
        if (layout.titleBitmap >= 0) {
            this->setTitle(layout.titleBitmap + k);
        }
        this->makeOwnStyles(layout.ownStyles);
        this->createComponents(layout, k);
    }
    int getInstance() const { return instance; }

protected:
    int instance;
};
