// The racks of exchangeable modules on the modules page: Rack2U, four slots of 120 pixels holding
// 2U panels, and Rack1U, eight slots of 60 pixels holding 1U panels. Which module a slot shows is
// a stored parameter of the instrument (412..415 for the 2U slots, 416..423 for the 1U slots)
// holding the module's index in the rack's catalogue; any other value (negative, at least the
// module count, not a number, beyond the integers) shows the slot's Empty panel. The value is
// read with truncation toward zero, so one in (-1, 1) selects module 0.
//
// A rack builds every panel of its catalogue once and keeps it; exchanging a module only moves
// panels in and out of the rack's children. A module that leaves the rack is unplugged (its
// cables removed through the connection parameters) before its replacement shows, and its jacks
// are disabled; a module chosen for another slot moves there with its cables. The module menu,
// opened from a panel's title strip, writes the chosen index into the slot parameter; the rack
// only listens to the slot parameters, so presets, the state chunk and the menu take one road.
//
// Threads: the receptor only stores the latest value per slot (lock-free); the exchange happens
// at the rack's next idle on the GUI thread, before the tree is painted, so the children never
// change while the tree is painted or takes a mouse event. The values stored between two idles
// are applied together, slot by slot in ascending order, and only modules that end up in no slot
// are unplugged (a module that merely moves keeps its cables, so a patch that places a module
// in another slot keeps the cables it loaded). The filter panels' types are applied at the same
// idle, after the slots.
//
// A rack owns its catalogue and Empty panels; destroying them takes their jacks out of the
// connection model and their receptors out of the GuiInterface.
#pragma once

#include "editor/racks/ModuleLayouts.h"
#include "platform/vstgui/CView.h"
#include "widgets/APanel.h"
#include "widgets/AParameterReceptor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class COptionMenu;
class EngineStatusInterface;
class Panel2U;
class PatchConnectionsInterface;

/// What the two racks share: the module menu and the slot parameter it was opened for.
class ModifiableRack : public APanel, public CControlListener {
public:
    explicit ModifiableRack(InstrumentInterface* instrument);
    /// Takes the menu off the widget host when it is shown, then releases it.
    ~ModifiableRack() override;

    /// The module menu's choice: closes the menu and writes the chosen index into the slot
    /// parameter; a call without a control only closes the menu.
    void valueChanged(CControl* control) override;
    /// Opens the module menu of slot parameter `slotParameter` at (x, y) of the content panel.
    virtual void showMenu(int slotParameter, int mx, int my);
    /// Shows module `module` of the catalogue in slot `slot` (see the class comment).
    virtual void setModule(int slot, int module) = 0;

    COptionMenu* getModuleMenu() const { return moduleMenu; }
    int getMenuSlotParameter() const { return menuSlotParameter; }

protected:
    InstrumentInterface* instrumentBridge;
    COptionMenu* moduleMenu;
    int menuSlotParameter = -1;
};

/// The design both racks share; they differ only in their constants and catalogues.
class ModuleRack : public ModifiableRack, public AParameterReceptor {
public:
    static constexpr int kMaxSlots = 8;

    ~ModuleRack() override;

    /// The catalogue index a slot value selects: truncated toward zero; -1 (Empty) for a value
    /// that is not a number or lies beyond the integers.
    static int moduleOf(float value);

    /// Exchanges at once (GUI thread): a slot outside the rack does nothing, a module outside
    /// the catalogue shows the slot's Empty panel.
    void setModule(int slot, int module) override;
    /// Fills the menu with the catalogue ("-G" before the modules shown in some slot) and
    /// "Empty", then opens it.
    void showMenu(int slotParameter, int mx, int my) override;
    /// Receptor of the slot parameters: stores the value for the next idle.
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;
    /// The stored slot values, then the stored values of the catalogue panels (filter types),
    /// then the children's idle.
    void idle() override;
    /// What idle applies before the children's idle.
    void applyPendingValues();

    const ModuleLayouts::RackGeometry& getGeometry() const { return geometry; }
    int getModuleCount() const { return geometry.moduleCount; }
    int getSlotCount() const { return geometry.slotCount; }
    Panel2U* getModule(int index) const { return catalogue[index].get(); }
    Panel2U* getEmpty(int slot) const { return empties[slot].get(); }
    Panel2U* getCurrent(int slot) const { return current[slot]; }
    /// The catalogue index a slot shows, -1 for its Empty panel.
    int getModuleIndex(int slot) const;

protected:
    ModuleRack(InstrumentInterface* instrument, const ModuleLayouts::RackGeometry& geometry);
    /// After the subclass made the Empty panels and the catalogue: disables every module's
    /// jacks, shows each slot's module and registers the receptor for the slot parameters.
    void start();
    /// Exchanges the panels of the slots in `mask` for the modules `modules[slot]`.
    void applySlots(const std::array<int, kMaxSlots>& modules, uint32_t mask);

    const ModuleLayouts::RackGeometry& geometry;
    std::vector<std::unique_ptr<Panel2U>> catalogue;
    std::vector<std::unique_ptr<Panel2U>> empties;
    std::array<Panel2U*, kMaxSlots> current{};

private:
    std::array<std::atomic<float>, kMaxSlots> pendingValues{};
    std::atomic<uint32_t> pendingSlots{0};
};

class Rack2U : public ModuleRack {
public:
    /// The 2U rack: filters 1..3, LFO, frequency shifter, formant filter. The LFO's lamp follows
    /// `status`, the filters set their types through `patch` (either may be null).
    explicit Rack2U(InstrumentInterface* instrument, EngineStatusInterface* status = nullptr,
                    PatchConnectionsInterface* patch = nullptr);
};

class Rack1U : public ModuleRack {
public:
    /// The 1U rack: envelopes 1..6, trigger delay, noise, ring modulator, followers 1..4,
    /// sample-and-hold 1 and 2. The followers' lamps follow `status` (may be null).
    explicit Rack1U(InstrumentInterface* instrument, EngineStatusInterface* status = nullptr);
};
