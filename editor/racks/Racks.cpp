/*
 * The module menu shared by the racks, and the slot exchange of ModuleRack. Slot values may reach
 * setParameter on any thread, which only stores them. applyPendingValues then applies them at
 * idle: it waits while a patch loads, converts each value with moduleOf and passes the batch to
 * applySlots. applySlots first works out the final panel of every slot, then unplugs modules that
 * end up in no slot. After that it detaches the leaving panels and attaches the arriving ones.
 * Rack2U and Rack1U fill empties and catalogue in menu order, then call start.
 */
#include "editor/racks/Racks.h"

#include "editor/racks/ModulePanels.h"
#include "editor/racks/ZalkFilterPanel.h"
#include "platform/vstgui/COptionMenu.h"
#include "widgets/AFrame.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

#include <algorithm>
#include <string>

using namespace ModuleLayouts;

// ---------------------------------------------------------------------------------------------
// ModifiableRack

ModifiableRack::ModifiableRack(InstrumentInterface* instrument)
    : APanel(nullptr, nullptr), instrumentBridge(instrument),
      moduleMenu(new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0)) {}

ModifiableRack::~ModifiableRack() {
    // The menu is hidden only if it is the one the frame shows, so any other open menu stays.
    // forget then releases the rack's reference.
    if (AFrame* host = getFrame(); host && host->getMenu() == moduleMenu) {
        host->hideMenu(false);
    }
    moduleMenu->forget();
}

void ModifiableRack::valueChanged(CControl* control) {
    if (AFrame* host = getFrame()) {
        host->hideMenu(false);
    }
    if (control && instrumentBridge) {
        // The control value is the index of the chosen entry, written into the parameter that
        // showMenu saved. It comes back through setParameter and is applied at the next idle.
        // Empty is the last entry, so in Rack2U it gives 6, which applySlots treats as outside the
        // catalogue.
        instrumentBridge->setParameter(menuSlotParameter, control->getValue());
    }
}

void ModifiableRack::showMenu(int slotParameter, int mx, int my) {
    menuSlotParameter = slotParameter;
    moduleMenu->setViewSize(CRect(mx, my, mx, my), true);
    if (AFrame* host = getFrame()) {
        host->showMenu(moduleMenu);
    }
}

// ---------------------------------------------------------------------------------------------
// ModuleRack

ModuleRack::ModuleRack(InstrumentInterface* instrument, const RackGeometry& geometry)
    : ModifiableRack(instrument), geometry(geometry) {
    setBounds(0, 0, geometry.width, geometry.height);
}

ModuleRack::~ModuleRack() {
    for (int s = 0; s < geometry.slotCount; ++s) {
        if (current[s] && containsComponent(current[s])) {
            removeComponent(current[s]);
        }
    }
    current.fill(nullptr);
    catalogue.clear();
    empties.clear();
}

int ModuleRack::moduleOf(float value) {
    const double v = value;
    // The range check runs in double, so no out-of-range float is converted to int. NaN fails both
    // comparisons and gives -1. For example, -0.7 gives 0, 3.9 gives 3 and -1.5 gives -1.
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        return -1;
    }
    return static_cast<int>(v);
}

void ModuleRack::start() {
    for (auto& panel : catalogue) {
        panel->enableCableConnectors(false);
    }
    for (int s = 0; s < geometry.slotCount; ++s) {
        current[s] = empties[s].get();
        // The Empty panels start in their slots without counting as an exchange.
        current[s]->setLocation(s * geometry.slotWidth, 0);
        current[s]->setSlotParameter(geometry.firstSlotParameter + s);
        addComponent(current[s]);
    }
    GuiInterface* bridge = instrumentBridge ? instrumentBridge->getGuiInterface() : nullptr;
    for (int s = 0; s < geometry.slotCount; ++s) {
        const int id = geometry.firstSlotParameter + s;
        // Without an instrument every slot starts Empty (-1). The listener is registered only
        // after the slot is set.
        setModule(s, moduleOf(instrumentBridge ? instrumentBridge->getParameter(id) : -1.0f));
        if (bridge) {
            bridge->addParameterListener(id, this);
        }
    }
}

int ModuleRack::getModuleIndex(int slot) const {
    for (int m = 0; m < geometry.moduleCount; ++m) {
        if (catalogue[m].get() == current[slot]) {
            return m;
        }
    }
    return -1;
}

void ModuleRack::setModule(int slot, int module) {
    if (slot < 0 || slot >= geometry.slotCount) {
        return;
    }
    // Only this slot's bit is set, so the zeros in the other entries are never read.
    std::array<int, kMaxSlots> modules{};
    modules[slot] = module;
    applySlots(modules, 1u << slot);
}

void ModuleRack::applySlots(const std::array<int, kMaxSlots>& modules, uint32_t mask) {
    const int slots = geometry.slotCount;
    // Where every panel ends up, applying the values slot by slot as single exchanges would.
    std::array<Panel2U*, kMaxSlots> target = current;
    for (int s = 0; s < slots; ++s) {
        if (!(mask & (1u << s))) {
            continue;
        }
        const int m = modules[s];
        if (m < 0 || m >= geometry.moduleCount) {
            target[s] = empties[s].get();
            continue;
        }
        Panel2U* panel = catalogue[m].get();
        if (target[s] == panel) {
            continue;
        }
        // A module lives in at most one slot. Any other slot holding it falls back to its own
        // Empty panel. For example, with slots A, B, writing A into slot 1 gives targets Empty, A;
        // A keeps its cables and B, now in no slot, is unplugged.
        for (int o = 0; o < slots; ++o) {
            if (o != s && target[o] == panel) {
                target[o] = empties[o].get();
            }
        }
        target[s] = panel;
    }
    if (std::equal(target.begin(), target.begin() + slots, current.begin())) {
        return;
    }

    auto inTarget = [&](Panel2U* panel) {
        return std::find(target.begin(), target.begin() + slots, panel) != target.begin() + slots;
    };
    // Modules that leave the rack lose their cables before anything else shows.
    for (int s = 0; s < slots; ++s) {
        if (!inTarget(current[s])) {
            current[s]->unplug();
        }
    }
    // All leaving panels are detached before any arriving one is attached, so a moving module
    // leaves its old place before taking the new one.
    for (int s = 0; s < slots; ++s) {
        if (target[s] == current[s]) {
            continue;
        }
        Panel2U* leaving = current[s];
        if (containsComponent(leaving)) {
            removeComponent(leaving);
        }
        leaving->setSlotParameter(-1);
        leaving->enableCableConnectors(false);
    }
    for (int s = 0; s < slots; ++s) {
        if (target[s] == current[s]) {
            continue;
        }
        Panel2U* coming = target[s];
        coming->plug();
        coming->setLocation(s * geometry.slotWidth, 0);
        coming->setSlotParameter(geometry.firstSlotParameter + s);
        // This re-enables the jacks of a moving module, which the loop above disabled.
        coming->enableCableConnectors(true);
        addComponent(coming);
        current[s] = coming;
    }
    repaint();
}

void ModuleRack::showMenu(int slotParameter, int mx, int my) {
    moduleMenu->removeAllEntry();
    for (const auto& panel : catalogue) {
        const std::string text =
            panel->getSlotParameter() >= 0 ? std::string("-G") + panel->getName() : panel->getName();
        moduleMenu->addEntry(text.c_str(), -1, 0);
    }
    // Entries follow catalogue order, so an entry's index is its module index, and Empty's index
    // equals moduleCount.
    moduleMenu->addEntry(kEmptyName, -1, 0);
    ModifiableRack::showMenu(slotParameter, mx, my);
}

void ModuleRack::setParameter(int id, float value) {
    const int slot = id - geometry.firstSlotParameter;
    if (slot < 0 || slot >= geometry.slotCount) {
        return;
    }
    // The value is stored before its bit is published with release. This pairs with the acquire
    // exchange in applyPendingValues, so whoever sees the bit sees this value or a later one.
    pendingValues[slot].store(value, std::memory_order_relaxed);
    pendingSlots.fetch_or(1u << slot, std::memory_order_release);
}

void ModuleRack::setHighlight(float) {}

void ModuleRack::applyPendingValues() {
    // A patch load sends the init patch's values before its own: showing them would unplug the
    // cables the load brings (the unplugging lands after it). Values wait until the load is over,
    // and values read while one began or ended wait for the next idle.
    if (instrumentBridge != nullptr && instrumentBridge->isLoadingPatch()) {
        return;
    }
    // The epoch is read before the values. samePatch compares it afterwards, so a load that began
    // or ended in between makes it false.
    const unsigned epoch = instrumentBridge != nullptr ? instrumentBridge->patchLoadEpoch() : 0;
    const std::function<bool()> samePatch = [this, epoch] {
        return instrumentBridge == nullptr || instrumentBridge->patchLoadEpoch() == epoch;
    };
    // Bits are taken and cleared in one exchange, so a value stored after this point sets its bit
    // again and waits for the next idle.
    const uint32_t mask = pendingSlots.exchange(0, std::memory_order_acquire);
    if (mask) {
        std::array<int, kMaxSlots> modules{};
        for (int s = 0; s < geometry.slotCount; ++s) {
            if (mask & (1u << s)) {
                modules[s] = moduleOf(pendingValues[s].load(std::memory_order_relaxed));
            }
        }
        if (samePatch()) {
            applySlots(modules, mask);
        } else {
            // The bits are put back, so the stored values (possibly newer by then) are read at the
            // next idle.
            pendingSlots.fetch_or(mask, std::memory_order_release);
        }
    }
    for (auto& panel : catalogue) {
        panel->applyPendingValues(samePatch);
    }
}

void ModuleRack::idle() {
    applyPendingValues();
    APanel::idle();
}

// ---------------------------------------------------------------------------------------------
// The two racks

Rack2U::Rack2U(InstrumentInterface* instrument, EngineStatusInterface* status,
               PatchConnectionsInterface* patch)
    : ModuleRack(instrument, kRack2U) {
    for (int s = 0; s < geometry.slotCount; ++s) {
        empties.emplace_back(std::make_unique<Panel2U>(instrument, kEmptyName, this));
    }
    const auto& names = kRack2UNames;
    // Catalogue order is the module index used by the slot parameter and the menu: filters 0..2,
    // LFO 3, shifter 4, formant 5.
    for (int n = 0; n < 3; ++n) {
        catalogue.emplace_back(std::make_unique<ZalkFilterPanel>(instrument, n, names[n], this, patch));
    }
    catalogue.emplace_back(std::make_unique<Panel2ULFO>(instrument, names[3], this, status));
    catalogue.emplace_back(std::make_unique<Panel2UBode>(instrument, names[4], this));
    catalogue.emplace_back(std::make_unique<Panel2UFormant>(instrument, names[5], this));
    start();
}

Rack1U::Rack1U(InstrumentInterface* instrument, EngineStatusInterface* status)
    : ModuleRack(instrument, kRack1U) {
    for (int s = 0; s < geometry.slotCount; ++s) {
        empties.emplace_back(std::make_unique<Panel1U>(instrument, kEmptyName, this));
    }
    const auto& names = kRack1UNames;
    // i walks kRack1UNames along with the catalogue: envelopes 0..5, trigger 6, noise 7, ring
    // modulator 8, followers 9..12, sample-and-hold 13 and 14.
    int i = 0;
    for (int k = 0; k < 6; ++k) {
        catalogue.emplace_back(std::make_unique<Panel1UEnv>(instrument, names[i++], this, k));
    }
    catalogue.emplace_back(std::make_unique<Panel1UTrig>(instrument, names[i++], this));
    catalogue.emplace_back(std::make_unique<Panel1UNoise>(instrument, names[i++], this));
    catalogue.emplace_back(std::make_unique<Panel1URingMod>(instrument, names[i++], this));
    for (int k = 0; k < 4; ++k) {
        catalogue.emplace_back(std::make_unique<Panel1USuiveur>(instrument, names[i++], this, k, status));
    }
    for (int k = 0; k < 2; ++k) {
        catalogue.emplace_back(std::make_unique<Panel1USampleAndHold>(instrument, names[i++], this, k));
    }
    start();
}
