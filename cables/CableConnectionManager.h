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
// Menus: one per kind (audio output, audio input, trigger input, sync input), made at the first
// opening and owned; their "Connect" part lists the enabled jacks and is rebuilt only after
// connectorListHasChanged; their status lines are redone at every opening.
//
// GUI thread only.
#pragma once

#include "platform/vstgui/CView.h"
#include "widgets/AParameterReceptor.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ACable;
class ACableInput;
class ACableOutput;
class AOptionMenu;
class Cable;
class CableKey;
class CableSetView;
class COptionMenu;
class GuiInterface;
class InstrumentInterface;

class CableConnectionManager : public CControlListener, public AParameterReceptor {
public:
    /// Menu tags.
    static constexpr long kOutputMenuTag = -1000;
    static constexpr long kAudioInputMenuTag = -999;
    static constexpr long kOutputCategoryMenuTag = -998;
    static constexpr long kInputConnectMenuTag = -997;
    static constexpr long kTriggerInputMenuTag = -996;
    static constexpr long kSyncInputMenuTag = -994;
    static constexpr long kConnectMenuTag = -1;
    /// Entry indices shared by every menu.
    static constexpr long kConnectEntry = 0;
    static constexpr long kRemoveEntry = 2;
    static constexpr long kFirstStatusEntry = 4;
    /// Least time between two throttled rebuilds, in ms.
    static constexpr int64_t kRebuildInterval = 500;
    /// Colour code of a cable dragged from an input.
    static constexpr int32_t kDraggedFromInputFlavor = 5;

    /// Menus, in the order of their dirty flags.
    enum MenuKind { kOutputMenu = 0, kAudioInputMenu, kTriggerInputMenu, kSyncInputMenu, kMenuKinds };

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
    void startCable(ACableInput* jack, int x, int y);
    void startCable(ACableOutput* jack, int x, int y);
    void dragCable(int x, int y);
    void endCable(int x, int y);

    /// The output (input) jack under a content point, none when there is none.
    ACableOutput* getOutputConnectorAt(int x, int y);
    ACableInput* getInputConnectorAt(int x, int y);

    /// Pops up the jack's connection menu below its lower left corner. Trigger and sync outputs
    /// have none.
    void connectionMenu(ACableInput* jack);
    void connectionMenu(ACableOutput* jack);
    /// The input's menu for its signal type, built and with its status line; none for an
    /// unknown type.
    COptionMenu* getOutputConnectorMenuFor(ACableInput* jack);

    /// Sets the input's parameter to -1.0.
    void unplugInput(int inputId);
    /// Sets to -1.0 every registered audio input connected to `outputId`.
    void unplugOutput(int outputId);
    /// Rebuilds the drawn cables from the parameter values (every connected audio input whose
    /// output is registered, both jacks enabled, and the cable being dragged).
    void buildCables(CableSetView* view);
    /// The jacks changed (a rack exchanged a module): every menu rebuilds its "Connect" part at
    /// its next opening.
    void connectorListHasChanged();

    /// The connection of a parameter value: truncated toward zero, negative for none. Not a
    /// number gives -1; values beyond the int range give its ends.
    static int32_t connectionOf(float value);
    /// Writes `value` into cable parameter `inputId` as one edit gesture.
    static void writeConnection(InstrumentInterface* instrument, int inputId, float value);

    // State, for the cable panel and tests.
    bool isDragging() const { return dragging; }
    ACableInput* getDragInput() const { return dragInput; }
    ACableOutput* getDragOutput() const { return dragOutput; }
    Cable* getDraggedCable() const { return draggedCable; }
    int64_t getLastRebuild() const { return lastRebuild; }
    ACable* getMenuJack() const { return menuJack; }
    int32_t getMenuInputId() const { return menuInputId; }
    int32_t getMenuOutputId() const { return menuOutputId; }
    COptionMenu* getMenu(MenuKind kind) const { return menus[kind]; }
    bool isMenuDirty(MenuKind kind) const { return menuDirty[kind]; }
    const std::map<int, ACableOutput*>& getAudioOutputs() const { return audioOutputs; }
    const std::map<int, ACableInput*>& getAudioInputs() const { return audioInputs; }
    const std::map<int, ACableOutput*>& getTriggerOutputs() const { return triggerOutputs; }
    const std::map<int, ACableOutput*>& getSyncOutputs() const { return syncOutputs; }
    InstrumentInterface* getInstrumentInterface() const { return instrument; }
    GuiInterface* getGuiInterface() const { return gui; }

protected:
    using Category = std::map<std::string, std::vector<ACable*>>;

    /// The connection of input `inputId`.
    int32_t readConnection(int inputId);
    /// Writes `value` into every id of `inputIds` as one step: every gesture begins before the
    /// first write and ends after the last.
    void writeConnections(const std::vector<int>& inputIds, float value);
    /// The menu of `kind`, made on first use; its "Connect" part rebuilt when new or dirty.
    COptionMenu* menuOf(MenuKind kind);
    /// A "Connect" submenu for `kind`, from the registries as they stand.
    COptionMenu* buildConnectMenu(MenuKind kind);
    /// The four builders: the menu of the output (input) jack's kind, with its status lines.
    COptionMenu* buildAudioInMenu(int outputId);
    COptionMenu* buildAudioOutMenu(int inputId);
    COptionMenu* buildTriggOutMenu(int inputId);
    COptionMenu* buildSyncOutMenu(int inputId);
    /// An input menu's entries after "Connect" and its status line for input `inputId`, whose
    /// output is looked up in `outputs`.
    void setInputStatus(COptionMenu* menu, int inputId, const std::map<int, ACableOutput*>& outputs);
    /// Shows `menu` for `jack` below its lower left corner.
    void popUp(ACable* jack, COptionMenu* menu);
    /// Highlights every jack of `jacks` on or off.
    template <typename Map> static void highlightAll(const Map& jacks, bool on);
    /// Enters dragging with the cable hanging from `input` or, when none, from `output`.
    void beginDrag(ACableInput* input, ACableOutput* output, int x, int y);
    /// Auto-scroll of the content panel on or off.
    void setAutoScroll(bool on);
    /// What both unregisterConnector do; `key` is the jack as the cables know it (none for an
    /// output). Compares pointers only: the jack may be half destroyed.
    void forgetJack(ACable* jack, CableKey* key);
    /// Enters `jack` in `registered`, taking it out of another model's registry first.
    void adopt(ACable* jack, CableKey* key);
    /// Ends the gesture a press on a connected input opened, if one is open.
    void endHeldGesture();

    InstrumentInterface* instrument;
    GuiInterface* gui;
    std::map<int, ACableOutput*> audioOutputs;
    std::map<int, ACableInput*> audioInputs;
    Category audioOutputsByCategory;
    Category audioInputsByCategory;
    std::map<int, ACableOutput*> triggerOutputs;
    Category triggerOutputsByCategory;
    std::map<int, ACableOutput*> syncOutputs;
    bool dragging = false;
    ACableInput* dragInput = nullptr;
    ACableOutput* dragOutput = nullptr;
    int32_t dragStartX = 0;
    int32_t dragStartY = 0;
    int32_t dragEndX = 0;
    int32_t dragEndY = 0;
    Cable* draggedCable = nullptr;
    int64_t lastRebuild = 0;
    ACable* menuJack = nullptr;
    std::array<COptionMenu*, kMenuKinds> menus{};
    std::array<bool, kMenuKinds> menuDirty{};
    int32_t menuInputId = 0;
    int32_t menuOutputId = 0;
    /// The view of the last rebuild (the cable panel's), none before and after it went.
    CableSetView* cableView = nullptr;
    /// The input whose gesture a press on it opened, -1 when none is open.
    int heldGestureId = -1;
    /// Every registered jack, for the destructor.
    std::vector<ACable*> registered;
};
