/*
 * Builds the keyboard page from its layout, hands the keyboard and four pad labels to the GUI
 * interface, and keeps the three filter lamps in step with the patch's connections. setParameter,
 * which may run on any thread, only sets one bit per lamp in lampsPending. idle, on the GUI
 * thread, takes all the bits at once and refreshes those lamps; it also asks the connection
 * manager to relabel the pads on a fixed idle count. A note held with the mouse is ended before
 * the keyboard goes.
 */
#include "editor/ZalkKeyboardPanel.h"

#include "cables/ZalkConnectionManager.h"
#include "editor/PatchConnectionsInterface.h"
#include "editor/ZalkGuiInterface.h"
#include "platform/vstgui/GuiSeam.h"
#include "widgets/ADisplay.h"
#include "widgets/AFrame.h"
#include "widgets/AKeyboard.h"
#include "widgets/ALamp.h"
#include "widgets/InstrumentInterface.h"

namespace Layout = PageLayouts::Keyboard;

ZalkKeyboardPanel::ZalkKeyboardPanel(InstrumentInterface* instrument, PatchConnectionsInterface* patch,
                                     ZalkGuiInterface* gui)
    : APanel(nullptr, nullptr), instrumentBridge(instrument), patch(patch), zalkGui(gui),
      builder(PageLayouts::kKeyboard, *this, instrument, this) {
    // The layout's groups must hold at least one keyboard, four pad labels and three lamps; at()
    // throws on a shorter group, and the casts assume each group holds widgets of that type.
    keyboard = static_cast<AKeyboard*>(builder.group(Layout::kKeyboard).at(0));
    const std::vector<AComponent*> labels = builder.group(Layout::kPad);
    for (std::size_t i = 0; i < pads.size(); ++i) {
        pads[i] = static_cast<ADisplay*>(labels.at(i));
    }
    const std::vector<AComponent*> lamps = builder.group(Layout::kFilterLamp);
    for (std::size_t k = 0; k < filterLamps.size(); ++k) {
        filterLamps[k] = static_cast<ALamp*>(lamps.at(k));
    }
    // The lamps start from the current connections before any change notice can arrive.
    updateFilterLeds();

    if (gui) {
        gui->setKeyboard(keyboard);
        gui->setPad1X(pads[0]);
        gui->setPad1Y(pads[1]);
        gui->setPad2X(pads[2]);
        gui->setPad2Y(pads[3]);
        for (int id : Layout::kFilterInputs) {
            gui->addParameterListener(id, this);
        }
    }
}

ZalkKeyboardPanel::~ZalkKeyboardPanel() {
    releaseKeyboard();
    if (zalkGui) {
        // The keyboard is cleared only if the GUI interface still holds this page's keyboard, so
        // one set there by something else survives; the pad labels are cleared regardless.
        if (zalkGui->getKeyboard() == keyboard) {
            zalkGui->setKeyboard(nullptr);
        }
        zalkGui->setPad1X(static_cast<ADisplay*>(nullptr));
        zalkGui->setPad1Y(static_cast<ADisplay*>(nullptr));
        zalkGui->setPad2X(static_cast<ADisplay*>(nullptr));
        zalkGui->setPad2Y(static_cast<ADisplay*>(nullptr));
    }
}

void ZalkKeyboardPanel::setParameter(int id, float) {
    for (std::size_t k = 0; k < filterLamps.size(); ++k) {
        if (id == Layout::kFilterInputs[k]) {
            // fetch_or merges notices from several threads; a lamp flagged twice before the idle
            // is refreshed once.
            lampsPending.fetch_or(1u << k, std::memory_order_release);
        }
    }
}

void ZalkKeyboardPanel::setHighlight(float) {}

void ZalkKeyboardPanel::updateFilterLed(std::size_t k) {
    // No patch, or a negative connection, leaves the lamp dark.
    const bool connected = patch && patch->getConnection(Layout::kFilterInputs[k]) >= 0;
    filterLamps[k]->setValue(connected ? 1 : 0);
}

void ZalkKeyboardPanel::updateFilterLeds() {
    for (std::size_t k = 0; k < filterLamps.size(); ++k) {
        updateFilterLed(k);
    }
}

void ZalkKeyboardPanel::idle() {
    // exchange takes and clears every pending bit in one step; a bit set after it waits for the
    // next idle.
    const std::uint32_t pending = lampsPending.exchange(0, std::memory_order_acquire);
    for (std::size_t k = 0; k < filterLamps.size(); ++k) {
        if (pending & (1u << k)) {
            updateFilterLed(k);
        }
    }

    // The comparison sees the value before the increment. Counts 0 through kPadRelabelIdles - 2
    // skip, the next count triggers and the counter resets, so with a value of 12 the twelfth call
    // relabels.
    if (idleCounter++ > Layout::kPadRelabelIdles - 2) {
        if (auto* connections = dynamic_cast<ZalkConnectionManager*>(
                instrumentBridge ? instrumentBridge->getConnectionManager() : nullptr)) {
            connections->updatePads();
        }
        idleCounter = 0;
    }
    APanel::idle();
}

std::string ZalkKeyboardPanel::aboutMessage() {
    // Version, architecture, maker, then the build's date ("Mmm dd yyyy") and time ("hh:mm:ss").
    return std::string(kVersion) + "   64-bit\n" + kMaker + "\n(" + __DATE__ + " / " + __TIME__ + ")";
}

void ZalkKeyboardPanel::ClicInZone(int) {
    AFrame* host = getFrame();
    // With no frame, the message gets a null parent.
    kit::guiSeam().showMessage(host ? host->getFrame() : nullptr, kit::DialogIcon::info, kProductName,
                               aboutMessage());
}

void ZalkKeyboardPanel::releaseKeyboard() {
    // The captured child (the keyboard, while the mouse holds a key) is told it lost the mouse.
    if (captured) {
        APanel::focusLost();
    }
}
