// ZalkBar: the toolbar, the strip of 1016 x 24 pixels above the content panel. A kit container of
// stock kit controls, all reporting to the toolbar: save and save-as, the bank, sub-bank and preset
// menus with their name fields, the preset step buttons, import and export, the input MIDI
// channel menu and the MIDI lamp, the cable display menu, the cable tension slider and the cable
// finger switch, the three output-effect switches, the MIDI learn button and configuration menu
// (LearnMenuSupport), the four page buttons and the two window-size buttons.
//
// Everything the toolbar changes goes through the narrow parts of the editor's bridges it is given
// (ToolbarBridges): the instrument's values, the preset library, the engine's status and MIDI
// channel, the control-map client and the cable display settings; pages and window sizes go to
// the content panel.
//
// Threads. The kit's reports, idle, the preset reports (modified, clean), construction and
// destruction run on the GUI thread. The receptor values (990, 991, 992, 424), the MIDI channel,
// program changes and library changes may come from any thread: they are only recorded (atomics)
// and applied at the next idle.
//
// Boxes. A handler may show boxes (renaming, the learn menu, the library's file choosers and
// notices); they never wait for the user: the handler returns, the host's idle goes on, and an
// answer is carried out when given (a box taken down with the window does nothing). While a
// handler runs, a second report is dropped, the idle does nothing, and isHandling() tells the
// editor to put off a close until the handler has returned.
//
// Names and mark. The name fields and the modified mark show the instance: at every idle the
// toolbar compares the instance's modified flag (which the instance keeps, so that it outlives the
// window) with the mark it shows, and refreshes the names and menus after every load (the instance's
// load count moved). Loads made without the toolbar (a state chunk, a keypad step; a program change
// also tells the editor) so show at the next idle, as those made through it do.
//
// The preset menus are rebuilt as a whole at the idle after a request; they copy every name they
// show. A pick is decoded against the build it was made in, and one whose bank, sub-bank or
// preset no longer holds the name or count the menu showed (the library changed meanwhile) does
// nothing but ask for a rebuild, so a stale menu never saves over or deletes another entry.
#pragma once

#include "editor/EditorContent.h"
#include "editor/learn/LearnMenuSupport.h"
#include "editor/learn/LearnMenuSupportListener.h"
#include "platform/vstgui/CControls.h"
#include "widgets/AParameterReceptor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class AFrame;
class CableDisplayInterface;
class CHorizontalSlider;
class CMovieBitmap;
class COnOffButton;
class COptionMenu;
class ControlMapClient;
class CTooltipSupport;
class EngineStatusInterface;
class InstrumentInterface;
class PresetLibraryInterface;

/// What the toolbar works through; each part may be null (the toolbar then leaves what needs it).
struct ToolbarBridges {
    /// Values (the effect switches, the cable tension), the learn window and the GUI registry.
    InstrumentInterface* instrument = nullptr;
    PresetLibraryInterface* library = nullptr;
    /// The MIDI lamp and the MIDI channel.
    EngineStatusInterface* status = nullptr;
    /// The learn button and the configuration menu.
    ControlMapClient* learnClient = nullptr;
    /// The cable menu's colours and the finger switch.
    CableDisplayInterface* cables = nullptr;
    /// The widget host, whose menu closes when a control of the toolbar reports.
    AFrame* widgetHost = nullptr;
};

/// A name field of the toolbar: the kit's text field, which also tells whether it holds the
/// keyboard focus (is being edited).
class ToolbarTextEdit : public CTextEdit {
public:
    using CTextEdit::CTextEdit;
    bool hasKeyboardFocus() const { return isEditing(); }
};

class ZalkBar : public EditorToolbar,
                public CControlListener,
                public AParameterReceptor,
                public LearnMenuSupportListener {
public:
    static constexpr long kSaveTag = 9101;
    static constexpr long kImportTag = 9105;
    static constexpr long kExportTag = 9106;
    static constexpr long kNextPresetTag = 9107;
    static constexpr long kPreviousPresetTag = 9108;
    static constexpr long kBankNameTag = 20;
    static constexpr long kSubBankNameTag = 21;
    static constexpr long kPresetNameTag = 22;
    static constexpr long kMidiChannelTag = 9110;
    static constexpr long kCableMenuTag = 9114;
    static constexpr long kCableTensionTag = 30;
    static constexpr long kCableFingerTag = 1507;
    static constexpr long kPage1Tag = 9120;
    static constexpr long kPage2Tag = 9121;
    static constexpr long kPage3Tag = 9122;
    static constexpr long kPage4Tag = 9123;
    static constexpr long kSizeUpTag = 9125;
    static constexpr long kSizeDownTag = 9126;
    /// The chorus-or-phaser choice of the chorus bus, which redraws the Chorus switch.
    static constexpr int kChorusPhaserParam = 424;
    /// How long the MIDI lamp stays lit at least, in milliseconds.
    static constexpr int64_t kLampHoldMillis = 500;
    static constexpr long kTooltipDelay = 500;
    /// The longest name the name fields hold and checkName accepts.
    static constexpr std::size_t kMaxNameLength = 255;

    // Texts of the preset section.
    static constexpr const char* kNewBankEntry = "New bank...";
    static constexpr const char* kNewSubBankEntry = "New sub-bank...";
    static constexpr const char* kNewPresetEntry = "New preset...";
    static constexpr const char* kRenameTitle = "Unable to rename";
    static constexpr const char* kRenameExistsText = "This name is already taken. Please choose another one.";
    static constexpr const char* kRenameFactoryText = "You cannot rename factory presets";
    static constexpr const char* kPresetFormatText = "This name contains invalid characters";

    /// The toolbar over `size` of `frame` with `background` (bitmap 9100), working through
    /// `bridges` and the content panel `panel` (null in tests).
    ZalkBar(const CRect& size, CFrame* frame, CBitmap* background, const ToolbarBridges& bridges,
            EditorContentPanel* panel);
    /// Frees the tooltip support and the preset menus; the container releases its controls.
    ~ZalkBar() override;

    // ---- EditorToolbar ----

    /// The MIDI lamp, the recorded reports, then the requested rebuilds. Nothing while a handler
    /// runs.
    void idle() override;
    /// A full refresh at the next idle (any thread).
    void programChanged() override;
    /// A menu rebuild at the next idle (any thread).
    void bankListChanged() override;
    /// Channel 0..16 shows in the MIDI channel menu at the next idle; other values are ignored
    /// (any thread).
    void setMidiChannel(long channel) override;
    /// The tension slider shows the cable tension (id 2000).
    void updateCableTension() override;
    /// The patch differs from, or again equals, the stored preset: the preset field shows it.
    void presetModified() override;
    void presetClean() override;

    // ---- Kit and bridges ----

    /// Every control of the toolbar, sub-menus, name fields and the learn controls included.
    void valueChanged(CControl* control) override;
    /// Values of 990, 991, 992 and 424, recorded for the next idle (any thread).
    void setParameter(int id, float value) override;
    /// Nothing.
    void setHighlight(float value) override;
    /// Closes the instance's learn window.
    void closeLearnWindow() override;

    /// True while a handler runs: the editor then closes only after it.
    bool isHandling() const override { return handlerDepth > 0; }

    // ---- Preset section ----

    /// Builds every preset menu from the library and attaches the four shown ones.
    void buildMenuBanks();
    /// Writes the current names into the three fields (a field being edited is left alone).
    void updateNamesDisplay();
    /// True for 1..255 characters of A-Z a-z 0-9 _ ( ) + - . & other than "." and ".."; a
    /// refused name shows the format box (none for a name longer than 255).
    bool checkName(const char* text);
    void errorRenameExists();
    void errorRenameFactory();
    void errorPresetFormat();
    /// The modified mark shown: the instance's flag (PresetLibraryInterface::isPresetModified), which
    /// the toolbar follows at every idle and reads when it is made.
    bool isPresetModified() const { return presetModifiedFlag; }

    // ---- For tests ----

    struct Shown {
        COptionMenu* saveAs;
        COptionMenu* bank;
        COptionMenu* subBank;
        COptionMenu* preset;
    };
    /// The four menus attached now.
    Shown shownMenus() const { return {shownSaveAs, shownBank, shownSubBank, shownPreset}; }
    ToolbarTextEdit* nameField(int level) const; ///< 0 bank, 1 sub-bank, 2 preset
    COptionMenu* getMidiChannelMenu() const { return midiChannelMenu; }
    COptionMenu* getCableMenu() const { return cableMenu; }
    COptionMenu* getExportMenu() const { return exportMenu; }
    CHorizontalSlider* getTensionSlider() const { return tensionSlider; }
    CMovieBitmap* getMidiLamp() const { return midiLamp; }
    COnOffButton* getFxSwitch(int i) const { return fxSwitches[i]; }
    COnOffButton* getFingerSwitch() const { return fingerSwitch; }
    bool getCableFlag(int i) const { return cableFlags[i]; }
    LearnMenuSupport& getLearnMenuSupport() { return learnSupport; }
    bool isRefreshRequested() const { return fullRefresh.load() || menuRebuild.load(); }

private:
    struct MenuSet;
    struct MenuRole;

    void dispatch(CControl* control);
    void handleCableMenu(float value);
    void handleRename(long tag);
    void handleSave();
    void handleExport(float value);
    void handleMenuPick(CControl* control);
    /// Records a receptor value and its flag; applied at idle.
    void applyReports();
    void applyEffectValue(int index, float value);
    void updateMenuButtons();
    void updateMenuSpecialOptions();
    void attachShown(COptionMenu*& shown, COptionMenu* wanted);
    COptionMenu* makeMenu(const CRect& rect, long tag, CBitmap* bitmap, const char* tooltip);
    /// Composes the preset field's text from the current preset's name and the modified mark.
    void showPresetName();
    /// Shows what the instrument holds when it changed without the toolbar: the modified mark, and
    /// after a load (through a full refresh) the position and names.
    void followInstrument();
    void requestFullRefresh() { fullRefresh = true; }

    InstrumentInterface* instrument;
    PresetLibraryInterface* library;
    EngineStatusInterface* status;
    ControlMapClient* learnClient;
    CableDisplayInterface* cables;
    AFrame* widgetHost;
    bool cableFlags[6];
    LearnMenuSupport learnSupport;
    CMovieBitmap* midiLamp = nullptr;
    bool lampOn = false;
    int64_t lampOffTime = 0;
    ToolbarTextEdit* bankName = nullptr;
    ToolbarTextEdit* subBankName = nullptr;
    ToolbarTextEdit* presetName = nullptr;
    COptionMenu* midiChannelMenu = nullptr;
    std::unique_ptr<MenuSet> menus;
    COptionMenu* shownSaveAs = nullptr;
    COptionMenu* shownBank = nullptr;
    COptionMenu* shownSubBank = nullptr;
    COptionMenu* shownPreset = nullptr;
    CHorizontalSlider* tensionSlider = nullptr;
    CBitmap* arrowBitmap = nullptr;
    CBitmap* saveAsBitmap = nullptr;
    std::atomic<bool> fullRefresh{true};
    std::atomic<bool> menuRebuild{true};
    COptionMenu* cableMenu = nullptr;
    COnOffButton* fxSwitches[3] = {};
    COnOffButton* fingerSwitch = nullptr;
    COptionMenu* exportMenu = nullptr;
    CTooltipSupport* tooltips = nullptr;
    EditorContentPanel* panel;
    std::string deleteBankText;
    std::string deleteSubBankText;
    std::string deletePresetText;
    std::string shownPresetName;
    /// The instance's load count (InstrumentInterface::patchLoadEpoch) the names were refreshed for.
    unsigned shownLoadEpoch = 0;
    bool presetModifiedFlag = false;
    int handlerDepth = 0;

    // Recorded off the GUI thread, applied at idle.
    enum PendingBits : uint32_t {
        kFxFilterBit = 1,
        kFxDelayBit = 2,
        kFxChorusBit = 4,
        kChorusRedrawBit = 8,
        kChannelBit = 16
    };
    std::atomic<uint32_t> pending{0};
    std::atomic<float> pendingFx[3] = {0.0f, 0.0f, 0.0f};
    std::atomic<long> pendingChannel{0};
};
