// ZalkEditor: the instrument's VST editor, the window the host opens, idles and closes, and the
// one place through which the plug-in instance talks to its GUI.
//
// The window is 1016 pixels wide: a 24-pixel toolbar at the top, and below it the widget host
// AFrame scrolling through the 1016 x 1360 content panel. Each open builds, and each close
// destroys, the widget host with the content panel and the whole widget tree, the toolbar, both
// bridges (ZalkInterface, ZalkGuiInterface) and the connection model (see EditorContent).
//
// Threads. The host's editor thread (docs/threads.md) opens, idles, closes and sends keys and the
// wheel; the instance may construct and destroy the editor on another thread.
// The instance's notifications (values, notes, program changes, the MIDI channel, library
// changes) come on whatever thread caused them, the audio thread included, often with the
// engine lock held: the editor only records them (GuiReports, lock-free) and hands them to the
// widgets and the toolbar at the start of its next idle, on the GUI thread. So the widget tree
// and the bridges' registries are only ever touched by the GUI thread.
//
// Idle: redraws of the widget host are paced at least 34 ms apart (under the Audio Unit wrapper
// a newly arrived value is drawn at once); the preset library's session tree is refreshed at
// the second idle and then every 42nd; the learn requests the audio thread queued are applied
// at every idle.
#pragma once

#include "editor/EditorGeometry.h"
#include "platform/vstgui/AEffGUIEditor.h"
#include "plugin/EditeurInstrument.h"
#include "widgets/GuiReports.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AFrame;
class CableConnectionManager;
class CDuziraz;
class EditorContentPanel;
class EditorToolbar;
class ZalkGuiInterface;
class ZalkInterface;

class ZalkEditor : public AEffGUIEditor,
                   public CControlListener,
                   public EditeurInstrument,
                   private GuiReportListener {
public:
    static constexpr int kWidth = EditorGeometry::kWidth;
    static constexpr int kDefaultWindowHeight = EditorGeometry::kDefaultWindowHeight;
    static constexpr int kRTASWindowHeight = EditorGeometry::kRTASWindowHeight;
    /// A redraw is due when more than this many milliseconds passed since the last one.
    static constexpr int64_t kRedrawInterval = 33;
    /// Idles between two session-tree refreshes, less two.
    static constexpr int kSessionCountdown = 40;

    /// The editor of `instance`; reads the preferred height. Touches no window.
    explicit ZalkEditor(CDuziraz* instance);
    /// Closes what is still open, then leaves the bitmap cache.
    ~ZalkEditor() override;

    /// The factory the plug-in instance calls (CDuziraz::InstalleFabriqueEditeur).
    static EditeurInstrument* create(CDuziraz& instance);

    /// Brings a stored window height into the heights the editor itself gives the window
    /// (348..1360); a text that is not a whole number gives the default height.
    static int limitWindowHeight(const char* text);

    // ---- The host (GUI thread) ----

    /// Builds everything inside the host's window `ptr` (an X11 window id; null: a window that
    /// shows nothing, for drawing offscreen) and answers true.
    bool open(void* ptr) override;
    /// Takes the window's menus and dialogs down unanswered, then everything else; the next open
    /// builds it anew. The content panel's remembered height is stored as "windowheight" and is
    /// the rectangle's height until that open. While a toolbar handler runs, the close is put off
    /// until the handler has returned: it is carried out right after (JUCE's next message), or at
    /// the next idle, open or destruction.
    void close() override;
    /// Whether a close waits for a toolbar handler to return.
    bool isClosePending() const { return closePending; }
    bool isOpen() override { return opened; }
    /// Hands out what the instance reported, paces the redraws, refreshes the session tree and
    /// applies the learn requests.
    void idle() override;
    /// The key goes to the widget host; false without one.
    bool onKeyDown(VstKeyCode& keyCode) override;
    /// The host's wheel (reaching the editor through the instance's vendor call): to the kit
    /// frame at the pointer; false without a frame.
    bool onWheel(float distance) override;
    /// Keeps the host's knob mode.
    bool setKnobMode(VstInt32 value) override;
    /// The kit frame's new size: the window rectangle and the window height follow it.
    void frameResized(CCoord width, CCoord height) override;
    int getKnobMode() const { return knobMode; }

    // ---- The instance's notifications (any thread): recorded for the next idle ----

    AEffEditor* vstEditor() override { return this; }
    void setParameter(int index, float value) override;
    void sendNoteOn(long note) override;
    void sendNoteOff(long note) override;
    void programChanged() override;
    void bankListChanged() override;
    void MidiChannelChanged(long channel) override;

    /// The kit's control listener: nothing.
    void valueChanged(CControl* control) override;

    // ---- State, for the instance's helpers and tests ----

    int getWindowHeight() const { return windowHeight; }
    int getPreferredHeight() const { return preferredHeight; }
    int getSessionCountdown() const { return sessionCountdown; }
    int64_t getLastRedraw() const { return lastRedraw; }
    bool hasParameterArrived() const { return parameterArrived.load(std::memory_order_relaxed); }
    AFrame* getWidgetHost() const { return widgetHost; }
    ZalkInterface* getInstrumentBridge() const { return instrumentBridge; }
    ZalkGuiInterface* getGuiBridge() const { return guiBridge; }
    CableConnectionManager* getConnectionManager() const { return connections; }
    EditorContentPanel* getContentPanel() const { return content; }
    EditorToolbar* getToolbar() const { return toolbar; }
    CDuziraz* getInstance() const { return instance; }
    /// What waits for the next idle.
    const GuiReports& getReports() const { return reports; }

private:
    /// Makes the widget host, the bridges, the connection model and the content panel with the
    /// window's origin at (x, y); nothing when a widget host exists.
    void buildContent(int x, int y);
    /// Deletes what open and buildContent made, in an order that lets every widget and the
    /// connection model leave the GUI bridge before it goes.
    void teardown();
    /// Asks JUCE's message loop to carry out the close that was put off.
    void postPendingClose();
    /// Whether idle may redraw now, at `now` milliseconds.
    bool redrawDue(int64_t now) const;

    void reportedNoteOn(int note) override;
    void reportedNoteOff(int note) override;
    void reportedProgramChange() override;
    void reportedMidiChannel(int channel) override;
    void reportedBankListChange() override;

    CDuziraz* instance;
    AFrame* widgetHost = nullptr;
    ZalkInterface* instrumentBridge = nullptr;
    ZalkGuiInterface* guiBridge = nullptr;
    CableConnectionManager* connections = nullptr;
    EditorContentPanel* content = nullptr; ///< owned by the widget host
    EditorToolbar* toolbar = nullptr;      ///< a view of the kit frame while open
    int sessionCountdown = 0;
    int windowHeight = kDefaultWindowHeight;
    int preferredHeight = kDefaultWindowHeight;
    int64_t lastRedraw = -1;
    std::atomic<bool> parameterArrived{false};
    bool opened = false;
    bool closePending = false;
    /// Lives as long as the editor: a posted close that finds it gone does nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    int knobMode = 0;
    /// Set while the window is open: notifications are recorded only then.
    std::atomic<bool> receiving{false};
    GuiReports reports;
};
