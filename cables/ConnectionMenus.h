// ConnectionMenus: the connection menus of the jacks, one per kind (audio output, audio input,
// trigger input, sync input), and what a choice in them asks for.
//
// Each menu is made at its first opening and owned. Its "Connect" part lists the enabled jacks of
// the registry and is built again only after markDirty; its status lines (what the jack is
// connected to) are redone at every opening. The menus report choices to the listener given to
// the constructor (the connection model), which hands them back to take; writing the connection
// is the model's.
//
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>

class ACable;
class ACableInput;
class ACableOutput;
class CControl;
class CControlListener;
class COptionMenu;
class InstrumentInterface;
class JackRegistry;

class ConnectionMenus {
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

    /// Menus, in the order of their dirty flags.
    enum MenuKind { kOutputMenu = 0, kAudioInputMenu, kTriggerInputMenu, kSyncInputMenu, kMenuKinds };

    /// What a choice asks for.
    struct Choice {
        enum Action { kNothing, kUnplugOutput, kUnplugInput, kConnect };
        Action action = kNothing;
        /// The input to unplug or connect; the output to unplug or to connect to.
        int inputId = -1;
        int outputId = -1;
    };

    /// Nothing is owned; `instrument` gives the connections of the status lines, `listener` gets
    /// the choices.
    ConnectionMenus(InstrumentInterface* instrument, const JackRegistry& jacks, CControlListener* listener);
    /// Releases the menus.
    ~ConnectionMenus();

    ConnectionMenus(const ConnectionMenus&) = delete;
    ConnectionMenus& operator=(const ConnectionMenus&) = delete;

    /// Pops up the jack's menu below its lower left corner. Trigger and sync outputs have none.
    void open(ACableInput* jack);
    void open(ACableOutput* jack);
    /// The input's menu for its signal type, built and with its status line; none for an
    /// unknown type.
    COptionMenu* menuFor(ACableInput* jack);
    /// A choice in a menu built here: hides the open menu and tells what the choice asks for.
    Choice take(CControl* control);
    /// The jacks changed: every menu rebuilds its "Connect" part at its next opening.
    void markDirty() { dirty.fill(true); }
    /// `jack` goes: it is no longer the jack of the open menu.
    void forget(const ACable* jack);

    ACable* getJack() const { return jack; }
    int32_t getInputId() const { return inputId; }
    int32_t getOutputId() const { return outputId; }
    COptionMenu* getMenu(MenuKind kind) const { return menus[kind]; }
    bool isDirty(MenuKind kind) const { return dirty[kind]; }

private:
    /// The menu of `kind`, made on first use; its "Connect" part rebuilt when new or dirty.
    COptionMenu* menuOf(MenuKind kind);
    /// A "Connect" submenu for `kind`, from the registry as it stands.
    COptionMenu* buildConnectMenu(MenuKind kind);
    /// The four builders: the menu of the output (input) jack's kind, with its status lines.
    COptionMenu* buildAudioInMenu(int outputId);
    COptionMenu* buildAudioOutMenu(int inputId);
    COptionMenu* buildTriggOutMenu(int inputId);
    COptionMenu* buildSyncOutMenu(int inputId);
    /// An input menu's status line for input `inputId`, whose output is looked up in `outputs`.
    void setInputStatus(COptionMenu* menu, int inputId, const std::map<int, ACableOutput*>& outputs);
    /// Shows `menu` for `jack` below its lower left corner.
    void popUp(ACable* jack, COptionMenu* menu);

    InstrumentInterface* instrument;
    const JackRegistry& jacks;
    CControlListener* listener;
    /// The jack whose menu was opened last, none after a choice.
    ACable* jack = nullptr;
    std::array<COptionMenu*, kMenuKinds> menus{};
    std::array<bool, kMenuKinds> dirty{};
    /// The input (output) of the last opened menu, -1 when that menu was an output's (input's).
    int32_t inputId = 0;
    int32_t outputId = 0;
};
