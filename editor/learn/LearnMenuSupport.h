// LearnMenuSupport: the two toolbar controls of MIDI learn, an on/off learn button and the
// configuration menu ("New Config", "Save Config As", "Delete Current Config", a separator, then
// every configuration of the repository by name, the current one checked), and the commands
// behind them, carried out on the instance's ControlMapClient.
//
// Names are asked with the GUI seam's prompt, errors and confirmations shown with its boxes. A
// typed name goes to the client as it stands: the repository refuses a name that cannot name a
// file of the "control" folder (ControlMapInvalidName), and that refusal, like
// ControlMapAlreadyExists, shows in the "Error" box and changes nothing.
//
// GUI thread only. A box answers later, from the GUI thread's idle: a typed name or a confirmation
// is carried out then (and the menu rebuilt); a box taken down with the editor's window does
// nothing.
#pragma once

#include "platform/vstgui/KitTypes.h"

#include <functional>
#include <string>

class CControl;
class CControlListener;
class CFrame;
class COnOffButton;
class COptionMenu;
class CViewContainer;
class ControlMapClient;
class LearnMenuSupportListener;

class LearnMenuSupport {
public:
    static constexpr const char* kControlNewConfigMenuEntry = "New Config";
    static constexpr const char* kControlSaveConfigAsMenuEntry = "Save Config As";
    static constexpr const char* kControlDeleteCurrentConfigMenuEntry = "Delete Current Config";
    static constexpr const char* kControlLearnButtonTooltip = "Learn MIDI assignment";
    static constexpr const char* kControlLearnMenuTooltip = "MIDI assignment menu";

    static constexpr long kLearnButtonTag = 99000;
    static constexpr long kLearnMenuTag = 99001;
    static constexpr int kMenuBitmap = 99100;
    static constexpr int kMenuClickedBitmap = 99101;
    static constexpr int kLearnButtonBitmap = 99102;
    /// The menu's style: check marks, toggled by each pick, and no text drawn.
    static constexpr long kMenuStyle = 3073;
    static constexpr CColor kMenuTextColor{203, 188, 169, 255};
    /// Menu entries before the configurations: three commands and a separator.
    static constexpr long kFirstConfigEntry = 4;

    /// The refusal of deleting the last configuration (also shown when the current configuration
    /// is not one of the repository's).
    static constexpr const char* kLastConfigTitle = "Cannot remove the last configuration";
    static constexpr const char* kLastConfigMessage = "There must be one configuration at least";

    explicit LearnMenuSupport(LearnMenuSupportListener* listener);
    ~LearnMenuSupport() = default;
    LearnMenuSupport(const LearnMenuSupport&) = delete;
    LearnMenuSupport& operator=(const LearnMenuSupport&) = delete;

    /// Makes the menu at `menuSize` and the learn button at `buttonSize` (container coordinates),
    /// both reporting to `controlListener`, and adds them to `container`, which owns them.
    void create(const CRect& menuSize, const CRect& buttonSize, CControlListener* controlListener,
                CViewContainer* container, ControlMapClient& client);
    /// Carries out an event of the learn button or the menu; any other control is ignored.
    void process(CControl* control, ControlMapClient& client);
    /// Carries out the menu entry the menu reports as its value.
    void processMenu(CControl* control, ControlMapClient& client);
    /// Rebuilds the menu's entries from the repository.
    void updateLearnMenu(ControlMapClient& client);
    /// The learn button shows the client's learn mode.
    void updateLearnMode(ControlMapClient& client);
    /// Asks a configuration name (the learn window closed first); `named` gets it on "Save",
    /// later (nothing on "Cancel", nor when the window closes first).
    void learnSaveAs(std::function<void(const std::string& name)> named);

    COptionMenu* getMenu() const { return menu; }
    COnOffButton* getLearnButton() const { return learnButton; }

private:
    /// The frame the menu shows in, which owns the learn menu's dialogs.
    CFrame* ownerFrame() const;
    void createLearnMenu(ControlMapClient& client);
    void deleteCurrentConfig(ControlMapClient& client);

    COptionMenu* menu = nullptr;
    COnOffButton* learnButton = nullptr;
    CViewContainer* container = nullptr;
    LearnMenuSupportListener* listener;
};
