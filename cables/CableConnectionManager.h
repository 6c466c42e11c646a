// CableConnectionManager: the connection model. It turns jacks, cable drags and connection menus
// into patch-cable connections, and rebuilds the drawn cables from them.
//
// It keeps no connection of its own: a connection is the value of an input jack's parameter (the
// connected output id as a float, -1 for none; -2, a plugged stopper from a stored patch, and
// every other negative value count as none), read and written only through InstrumentInterface.
// Every write is bracketed by the begin and end of an edit gesture, so that a host records it as
// one step; a cable picked up from a connected input keeps the gesture of that input open until
// the drop.
//
// It knows every registered jack by signal type and category. Jacks belong to their panels: one
// that goes leaves the registry (ACable's destructor), and a model that goes first lets its jacks
// forget it. The cable view it rebuilds into belongs to the cable panel, which tells the model
// when it goes.
//
// It holds three parts, each of which forgets on its own a jack that goes: the registry of the
// jacks (JackRegistry), the cable drag (CableDrag) and the connection menus (ConnectionMenus).
// What stays here is what joins them: the connection writes, the menus' choices and the rebuild
// of the drawn cables.
//
// GUI thread only.
#pragma once

#include "cables/CableDrag.h"
#include "cables/ConnectionMenus.h"
#include "cables/JackRegistry.h"
#include "platform/vstgui/CView.h"
#include "widgets/AParameterReceptor.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ACable;
class ACableInput;
class ACableOutput;
class Cable;
class CableKey;
class CableSetView;
class COptionMenu;
class GuiInterface;
class InstrumentInterface;

class CableConnectionManager : public CControlListener, public AParameterReceptor {
public:
    /// Least time between two throttled rebuilds, in ms.
    static constexpr int64_t kRebuildInterval = 500;
    /// The menus' kinds (tags and entry indices: ConnectionMenus).
    using MenuKind = ConnectionMenus::MenuKind;
    using enum ConnectionMenus::MenuKind;

    /// Neither bridge is owned. The GuiInterface's root panel answers the hit tests.
    CableConnectionManager(InstrumentInterface* instrument, GuiInterface* gui);
    /// Deletes the menus; the jacks it still holds forget it, and a gesture left open is ended.
    ~CableConnectionManager() override;

    CableConnectionManager(const CableConnectionManager&) = delete;
    CableConnectionManager& operator=(const CableConnectionManager&) = delete;

    /// A choice in a menu built here.
    void valueChanged(CControl* control) override;
    /// The throttled rebuild: nothing while `now` (ms) is at most 500 after the last rebuild.
    virtual void idle(int64_t now, CableSetView* view);
    /// Nothing here.
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;

    /// Registers a jack under `category` by the signal bits it carries (sync outputs have no
    /// category list). Jacks are registered once per jack, after construction.
    void registerOutputConnector(ACableOutput* jack, const std::string& category);
    /// Registers an input jack: an audio input enters the audio maps, other inputs only take the
    /// category.
    void registerInputConnector(ACableInput* jack, const std::string& category);
    /// Takes `jack` out of every map and forgets it wherever it is remembered (drag, menu,
    /// drawn cables). Called by the jack's destructor.
    void unregisterConnector(ACableInput* jack);
    void unregisterConnector(ACableOutput* jack);
    /// The cable panel's view is going: no rebuild state may point into it any more.
    void forgetView(CableSetView* view);

    /// Cable drags, with the pointer in content coordinates.
    void startCable(ACableInput* jack, int x, int y) { drag.start(jack, x, y); }
    void startCable(ACableOutput* jack, int x, int y) { drag.start(jack, x, y); }
    void dragCable(int x, int y) { drag.moveTo(x, y); }
    void endCable(int x, int y) { drag.drop(x, y); }

    /// The output (input) jack under a content point, none when there is none.
    ACableOutput* getOutputConnectorAt(int x, int y) { return drag.outputAt(x, y); }
    ACableInput* getInputConnectorAt(int x, int y) { return drag.inputAt(x, y); }

    /// Pops up the jack's connection menu below its lower left corner. Trigger and sync outputs
    /// have none.
    void connectionMenu(ACableInput* jack) { menus.open(jack); }
    void connectionMenu(ACableOutput* jack) { menus.open(jack); }
    /// The input's menu for its signal type, built and with its status line; none for an
    /// unknown type.
    COptionMenu* getOutputConnectorMenuFor(ACableInput* jack) { return menus.menuFor(jack); }

    /// Sets the input's parameter to -1.0.
    void unplugInput(int inputId);
    /// Sets to -1.0 every registered audio input connected to `outputId`.
    void unplugOutput(int outputId);
    /// Rebuilds the drawn cables from the parameter values (every connected audio input whose
    /// output is registered, both jacks enabled, and the cable being dragged).
    void buildCables(CableSetView* view);
    /// The jacks changed (a rack exchanged a module): every menu rebuilds its "Connect" part at
    /// its next opening.
    void connectorListHasChanged() { menus.markDirty(); }

    /// The connection of a parameter value: truncated toward zero, negative for none. Not a
    /// number gives -1; values beyond the int range give its ends.
    static int32_t connectionOf(float value);
    /// The connection of input `inputId`; -1 without an instrument.
    static int32_t readConnection(InstrumentInterface* instrument, int inputId);
    /// Writes `value` into cable parameter `inputId` as one edit gesture.
    static void writeConnection(InstrumentInterface* instrument, int inputId, float value);

    // State, for the cable panel and tests.
    bool isDragging() const { return drag.isDragging(); }
    ACableInput* getDragInput() const { return drag.getInput(); }
    ACableOutput* getDragOutput() const { return drag.getOutput(); }
    Cable* getDraggedCable() const { return drag.getCable(); }
    int64_t getLastRebuild() const { return lastRebuild; }
    ACable* getMenuJack() const { return menus.getJack(); }
    int32_t getMenuInputId() const { return menus.getInputId(); }
    int32_t getMenuOutputId() const { return menus.getOutputId(); }
    COptionMenu* getMenu(MenuKind kind) const { return menus.getMenu(kind); }
    bool isMenuDirty(MenuKind kind) const { return menus.isDirty(kind); }
    const std::map<int, ACableOutput*>& getAudioOutputs() const { return registry.getAudioOutputs(); }
    const std::map<int, ACableInput*>& getAudioInputs() const { return registry.getAudioInputs(); }
    const std::map<int, ACableOutput*>& getTriggerOutputs() const { return registry.getTriggerOutputs(); }
    const std::map<int, ACableOutput*>& getSyncOutputs() const { return registry.getSyncOutputs(); }
    InstrumentInterface* getInstrumentInterface() const { return instrument; }
    GuiInterface* getGuiInterface() const { return gui; }

protected:
    /// Writes `value` into every id of `inputIds` as one step: every gesture begins before the
    /// first write and ends after the last.
    void writeConnections(const std::vector<int>& inputIds, float value);
    /// What both unregisterConnector do; `key` is the jack as the cables know it (none for an
    /// output). Compares pointers only: the jack may be half destroyed.
    void forgetJack(ACable* jack, CableKey* key);
    /// Makes this model the one that holds `jack`, taking it out of another model first.
    void adopt(ACable* jack, CableKey* key);

    InstrumentInterface* instrument;
    GuiInterface* gui;
    JackRegistry registry;
    CableDrag drag{instrument, gui, registry};
    ConnectionMenus menus{instrument, registry, this};
    int64_t lastRebuild = 0;
    /// The view of the last rebuild (the cable panel's), none before and after it went.
    CableSetView* cableView = nullptr;
};
