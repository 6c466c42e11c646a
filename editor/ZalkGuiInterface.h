// ZalkGuiInterface: the editor's bridge from the instrument to the widgets. Every value the
// instrument reports enters the widget tree through setParameter, which first moves the ids of
// the ganged oscillator drivers and the output-effect toggles to the ids their widgets use,
// then hands the value to the widgets registered for it.
//
// It is also the switchboard to what is not a widget of the tree: the toolbar (preset modified
// and clean, cable tension), the cable panel (the toolbar's colour filters, finger and tension),
// the on-screen keyboard (played notes), the joystick pad labels and the widget host's scrolling.
// And it keeps the style tables shared by every panel: ten knob styles, six switch styles and four
// jack styles, made at their first use and deleted with the last bridge of the process.
//
// GUI thread only: the editor hands the instrument's reports over at idle (GuiReports).
#pragma once

#include "cables/CableDisplayInterface.h"
#include "cables/ZalkConnectionManager.h"
#include "widgets/GuiInterface.h"

#include <array>

class ACableConnectorStyle;
class ACablePanel;
class ADisplay;
class AFrame;
class AKeyboard;
class AKnobStyle;
class ASwitchStyle;
class CBitmap;
class EditorToolbar;

class ZalkGuiInterface : public GuiInterface, public JoystickPadLabels, public CableDisplayInterface {
public:
    static constexpr int kKnobStyleCount = 10;
    static constexpr int kSwitchStyleCount = 6;
    static constexpr int kConnectorStyleCount = 4;

    /// One more living bridge in the process.
    ZalkGuiInterface();
    /// The last bridge of the process deletes the style tables.
    ~ZalkGuiInterface() override;

    /// Hands the value to the widgets of its id; an aliased id goes to its driver's widgets
    /// instead, and a member of an effect pair also makes the toggle's value anew.
    void setParameter(int id, float value) override;

    /// The key of the note lights (or goes dark) when a keyboard is registered.
    void sendNoteOn(int note);
    void sendNoteOff(int note);
    /// The toolbar shows the preset as modified or clean; nothing without a toolbar.
    void presetModified();
    void presetClean();

    /// Registers the toolbar (not null) and lets it show the cable tension.
    void setToolbar(EditorToolbar* toolbar);
    EditorToolbar* getToolbar() const { return toolbar; }
    void setKeyboard(AKeyboard* value) { keyboard = value; }
    AKeyboard* getKeyboard() const { return keyboard; }
    void setFrame(AFrame* value) { frame = value; }
    AFrame* getFrame() const { return frame; }

    /// The toolbar's cable display settings, passed on to the cable panel; nothing without one.
    void setCableFilterAll(bool all) override;
    void setCableFilterRed(bool show) override;
    void setCableFilterYellow(bool show) override;
    void setCableFilterGreen(bool show) override;
    void setCableFilterBlue(bool show) override;
    void setCableFilterWhite(bool show) override;
    void setCableFilterSolo(bool solo) override;
    void setFingerActive(bool active) override;

    /// The cable tension 0..1 of the toolbar's slider: the cable panel's spring strength
    /// 2.5..20 rises with its fourth power. Nothing (0.0) while no cable panel exists.
    void setCableTension(double tension);
    double getCableTension() const;

    /// The four joystick destination labels, and their texts (nothing for a missing label).
    void setPad1X(ADisplay* display) { pads[0] = display; }
    void setPad1Y(ADisplay* display) { pads[1] = display; }
    void setPad2X(ADisplay* display) { pads[2] = display; }
    void setPad2Y(ADisplay* display) { pads[3] = display; }
    void setPad1X(const char* text) override { setPadText(0, text); }
    void setPad1Y(const char* text) override { setPadText(1, text); }
    void setPad2X(const char* text) override { setPadText(2, text); }
    void setPad2Y(const char* text) override { setPadText(3, text); }

    /// The content panel, which carries the cables (set by its constructor); a registered
    /// toolbar then shows its cable tension.
    void setCabledPanel(ACablePanel* panel);
    ACablePanel* getCabledPanel() const { return cabledPanel; }

    /// Scrolling of the widget host; nothing without one.
    void enableScroll(bool value);
    void setScrollOffset(int offset);

    /// The bitmap cache's bitmap of `id`.
    CBitmap* getBitmap(int id);
    /// Entry i of the shared tables (0..9, 0..5), all made at the first request.
    static AKnobStyle* getKnobStyle(int i);
    static ASwitchStyle* getSwitchStyle(int i);
    /// Entry i (0..3) of the jack styles, made at the first request.
    static ACableConnectorStyle* getConnectorStyle(int i);
    /// Deletes every shared style; the next request makes them anew.
    static void deleteStyles();
    /// Number of living bridges in the process.
    static int getRegisterCount();
    /// Whether the tables exist (for tests).
    static bool hasStyles();

private:
    void setPadText(int pad, const char* text);
    /// One of the cable display settings, on the cable panel when there is one.
    void toCablePanel(void (CableDisplayInterface::*setting)(bool), bool value);

    EditorToolbar* toolbar = nullptr;
    AKeyboard* keyboard = nullptr;
    std::array<ADisplay*, 4> pads{};
    AFrame* frame = nullptr;
    ACablePanel* cabledPanel = nullptr;
};
