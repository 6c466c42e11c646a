// ZalkInterface: the editor's bridge from the widgets to the instrument. Every widget, jack,
// rack, page and the toolbar reach the plug-in instance through it.
//
// On top of the base's forwarding it
// - maps the editor-only ids onto the instrument: the 45 ganged oscillator drivers
//   (OscillatorDrivers), the output-effect toggles 990..992 (each a pair of bus sends), the
//   learnt control's range 1061 and 1062 and the cable tension 2000; and ties the polyphony
//   choice 798 to the number of releasing notes 523;
// - reports every edit to the toolbar as a modified preset, and every selection or save as a
//   clean one (through ZalkGuiInterface);
// - offers the preset library's operations to the toolbar (PresetLibraryInterface), the engine's
//   status to the lamps (EngineStatusInterface), and connections and filter types to the pages
//   (PatchConnectionsInterface): each caller takes only the part it uses;
// - implements MIDI learn on the instance's control-map client and opens the learn window;
// - decides, per host, the knob mode and which ids are automatable.
//
// GUI thread; getParameter is also called while the editor hands out values at idle.
#pragma once

#include "editor/EditorParams.h"
#include "editor/EngineStatusInterface.h"
#include "editor/PatchConnectionsInterface.h"
#include "editor/PresetLibraryInterface.h"
#include "widgets/InstrumentInterface.h"

class AMidiLearnWindow;
class CDuziraz;
class ControlMapClient;
class CFrame;
class ZalkEditor;
class ZalkGuiInterface;

class ZalkInterface : public InstrumentInterface,
                      public PresetLibraryInterface,
                      public EngineStatusInterface,
                      public PatchConnectionsInterface {
public:
    /// Editor-only ids (never stored by the instrument under these ids; see EditorParams).
    static constexpr int kFxFilterParam = EditorParams::kFxFilterParam;
    static constexpr int kFxDelayParam = EditorParams::kFxDelayParam;
    static constexpr int kFxChorusParam = EditorParams::kFxChorusParam;
    static constexpr int kLearnMinParam = EditorParams::kLearnMinParam;
    static constexpr int kLearnMaxParam = EditorParams::kLearnMaxParam;
    static constexpr int kCableTensionParam = EditorParams::kCableTensionParam;

    /// Instrument ids the bridge treats on its own.
    static constexpr int kPolyphonyParam = 798;     ///< CHOIX_NBR_POLYPHONIE
    static constexpr int kReleaseNotesParam = 523;  ///< NBR_NOTES_RELEASE
    static constexpr int kSequencerOffParam = 359;  ///< OFF_LFO_SEQUENCEUR, pulsed by a selection
    static constexpr int kFirstStepNextParam = 360; ///< SUIVANT_PAS1_SEQUENCEUR .. 367
    static constexpr int kLastStepNextParam = 367;
    static constexpr int kFirstFilterTypeParam = 453; ///< SELECT_FILTRE1; 457, 461 the others
    static constexpr int kFilterTypeStride = 4;
    /// The highest id the host may automate, and the number of ids it sees.
    static constexpr int kLastAutomatableParam = 411;

    /// A bridge to `instance`, made by `editor` (both may be null in tests of the value road).
    ZalkInterface(CDuziraz* instance, ZalkEditor* editor);
    /// Frees the learn window, open or closed.
    ~ZalkInterface() override;

    /// The GUI bridge, for the preset reports and the cable tension (the editor sets it once
    /// both bridges exist).
    void setZalkGuiInterface(ZalkGuiInterface* bridge) { zalkGui = bridge; }
    ZalkGuiInterface* getZalkGuiInterface() const { return zalkGui; }
    CDuziraz* getInstance() const { return instance; }
    ZalkEditor* getEditor() const { return editor; }

    // ---- Value road ----

    /// Reports the preset modified, then writes the value (see the class comment).
    void setParameter(int id, float value) override;
    float getParameter(int id) override;

    // ---- Host ----

    /// Linear under the hosts that cannot drive circular knobs (FXpansion, ProTools,
    /// DigitalPerformer, Logic, the Audio Unit wrapper); otherwise the mode the host set on
    /// the editor.
    int getKnobMode() override;
    /// 0..411, and the six drivers whose first target is automatable (932, 934, 974, 976,
    /// 1016, 1018).
    bool isParameterAutomatable(int id) override;
    void beginParameterAutomated(int id) override;
    void endParameterAutomated(int id) override;

    // ---- MIDI learn, on the instance's control-map client (nothing without one) ----

    virtual ControlMapClient* getControlMapClient();
    void assignControl(Type type, int controlId, int parameterId) override;
    void clearControl(int parameterId) override;
    Type getControlType(int parameterId) override;
    int getControlId(int parameterId) override;
    void setControlMin(float value) override;
    void setControlMax(float value) override;
    float getControlMin(Type type, int controlId, int parameterId) override;
    float getControlMax(Type type, int controlId, int parameterId) override;
    bool isLearningControl() override;
    void startLearningControl(int parameterId) override;
    void stopLearningControl(int parameterId) override;
    /// Closes an open learn window and frees the one closed before, then opens one for the
    /// parameter.
    void openLearnWindow(AAssignableComponent* component, int parameterId) override;
    void openLearnWindow(APanel* panel, CPoint where, int parameterId) override;
    /// Closes the open learn window. It is kept until the next window opens or the bridge goes
    /// (the close may come from inside the window's own handlers), so each window is freed once.
    void closeLearnWindow() override;
    AMidiLearnWindow* getLearnWindow() const { return learnWindow; }
    /// The window closed last and not yet freed; null when none.
    AMidiLearnWindow* getClosedLearnWindow() const { return closedLearnWindow; }

    // ---- Connections and filter types ----

    /// Connects `outputId` to the input (a driver input: that input of all three oscillators);
    /// a negative output unplugs. Reports the preset modified.
    void setConnection(int inputId, int outputId) override;
    /// The output connected to the input (a driver input: its first target's), -1 when free.
    int getConnection(int inputId) override;
    /// Filter n = 0..2 gets type t (the instrument's plain setParameter of 453, 457 or 461 with
    /// t / 3); nothing for any other n.
    void setFilterType(int filter, int type) override;

    // ---- Preset library (indices from 0; the instance's answers are passed on) ----

    int getBankCount() override;
    int getSubBankCount(int bank) override;
    int getPresetCount(int bank, int subBank) override;
    int getCurrentBank() override;
    int getCurrentSubBank() override;
    int getCurrentPreset() override;
    const char* getBankName(int bank) override;
    const char* getSubBankName(int bank, int subBank) override;
    const char* getPresetName(int bank, int subBank, int preset) override;
    int setBankName(int bank, const char* name) override;
    int setSubBankName(int bank, int subBank, const char* name) override;
    int setPresetName(int bank, int subBank, int preset, const char* name) override;
    bool bankNameExists(const char* name) override;
    bool subbankNameExists(int bank, const char* name) override;
    bool presetNameExists(int bank, int subBank, const char* name) override;
    bool isBankWritable(int bank) override;
    /// Loads the preset, pulses the sequencer-off parameter and reports the preset clean.
    void setCurrentPreset(int bank, int subBank, int preset) override;
    void incrementPreset() override;
    void decrementPreset() override;
    int createBank() override;
    int createSubBank(int bank) override;
    int createPreset(int bank, int subBank) override;
    /// The last entry of a level is never deleted: with fewer than two entries (two writable
    /// banks) the answer is the count less one and nothing changes.
    int deletePreset(int bank, int subBank, int preset) override;
    int deleteSubBank(int bank, int subBank) override;
    int deleteBank(int bank) override;
    int countWritableBanks();
    /// Writes the patch into the current preset; the patch is clean once the write succeeded.
    void save() override;
    bool isPresetModified() override;
    /// Saves into (bank, subBank, preset); an index equal to its level's count makes a new entry.
    void saveAs(int bank, int subBank, int preset) override;
    /// Import and export ask their file (and export whether to replace it) first, through the
    /// editor window's dialogs, and run once answered (askingLibrary).
    void importBank() override;
    void exportBank() override;
    void exportSubbank() override;
    void exportPreset() override;

    // ---- Status ----

    bool getMidiActive() override;
    int getSequencerStatus() override;
    int getCurrentSequencerStep() override;
    int getLfoStatus(int which) override;
    int getPulseSuiveur(int which) override;
    /// 1 while voice `voice` (0..31) is held by a key, else 0.
    int getNoteStatus(int voice);
    /// The reference tone on or off.
    void beep(bool on);
    int getAudioInStatus(int channel) override;
    long getMidiChannel() override;
    void setMidiChannel(long channel) override;
    /// Nothing: no modal box here leaves state to restore.
    void restoreAfterModal() {}

private:
    /// The patch now differs from, or again equals, the stored preset: the instance keeps it and
    /// the toolbar shows it.
    void presetModified();
    void presetClean();
    /// Frees the window closed last, if any.
    void freeClosedLearnWindow();
    /// The instance's plain setParameter (no automation report).
    void setPlain(int id, float value);
    /// The number of voices the polyphony value allows: 16, 32 or 64.
    static int polyphonyCap(float polyphony);
    enum class Export { bank, subBank, preset };
    void exportCurrent(Export what);
    /// The editor's kit frame, which owns the library's dialogs; null without an editor.
    CFrame* dialogOwner() const;

    ZalkGuiInterface* zalkGui = nullptr;
    CDuziraz* instance;
    ZalkEditor* editor;
    AMidiLearnWindow* learnWindow = nullptr;
    AMidiLearnWindow* closedLearnWindow = nullptr;
};
