// ZalkGuiInterface: the editor's bridge from the instrument to the widgets. Every value the
// instrument reports enters the widget tree through setParameter, which first moves the ids of
// the ganged oscillator drivers and the output-effect toggles to the ids their widgets use,
// then hands the value to the widgets registered for it.
//
// It is also the switchboard to what is not a widget of the tree: the toolbar (preset modified
// and clean, cable tension), the on-screen keyboard (played notes), the joystick pad labels and
// the widget host's scrolling. And it keeps the style tables shared by every panel: ten knob
// styles and six switch styles, made at their first use and deleted with the last bridge of the
// process.
//
// GUI thread only: the editor hands the instrument's reports over at idle (GuiReports).
#pragma once

#include "widgets/GuiInterface.h"

#include <array>

class ADisplay;
class AFrame;
class AKeyboard;
class AKnobStyle;
class ASwitchStyle;
class CBitmap;
class EditorToolbar;

/// The cable display settings as the cable panel takes them from the toolbar.
class CableDisplaySettings {
public:
    virtual ~CableDisplaySettings() = default;
    virtual void setCableFilterAll(bool all) = 0;
    virtual void setCableFilterRed(bool show) = 0;
    virtual void setCableFilterYellow(bool show) = 0;
    virtual void setCableFilterGreen(bool show) = 0;
    virtual void setCableFilterBlue(bool show) = 0;
    virtual void setCableFilterWhite(bool show) = 0;
    virtual void setFingerActive(bool active) = 0;
};

class ZalkGuiInterface : public GuiInterface {
public:
    static constexpr int kKnobStyleCount = 10;
    static constexpr int kSwitchStyleCount = 6;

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

    /// Where the toolbar's cable display settings go (the cable panel; null: nowhere).
    void setCableDisplaySettings(CableDisplaySettings* value) { cableSettings = value; }
    CableDisplaySettings* getCableDisplaySettings() const { return cableSettings; }
    /// The toolbar's cable display settings, passed on; nothing without a receiver.
    void setCableFilterAll(bool all);
    void setCableFilterRed(bool show);
    void setCableFilterYellow(bool show);
    void setCableFilterGreen(bool show);
    void setCableFilterBlue(bool show);
    void setCableFilterWhite(bool show);
    void setFingerActive(bool active);

    /// The cable tension 0..1 of the cable view; nothing (0.0) while no cable view exists.
    void setCableTension(double tension);
    double getCableTension() const;

    /// The four joystick destination labels, and their texts (nothing for a missing label).
    void setPad1X(ADisplay* display) { pads[0] = display; }
    void setPad1Y(ADisplay* display) { pads[1] = display; }
    void setPad2X(ADisplay* display) { pads[2] = display; }
    void setPad2Y(ADisplay* display) { pads[3] = display; }
    void setPad1X(const char* text) { setPadText(0, text); }
    void setPad1Y(const char* text) { setPadText(1, text); }
    void setPad2X(const char* text) { setPadText(2, text); }
    void setPad2Y(const char* text) { setPadText(3, text); }

    /// Scrolling of the widget host; nothing without one.
    void enableScroll(bool value);
    void setScrollOffset(int offset);

    /// The bitmap cache's bitmap of `id`.
    CBitmap* getBitmap(int id);
    /// Entry i of the shared tables (0..9, 0..5), all made at the first request.
    static AKnobStyle* getKnobStyle(int i);
    static ASwitchStyle* getSwitchStyle(int i);
    /// Deletes every shared style; the next request makes them anew.
    static void deleteStyles();
    /// Number of living bridges in the process.
    static int getRegisterCount();
    /// Whether the tables exist (for tests).
    static bool hasStyles();

private:
    void setPadText(int pad, const char* text);

    EditorToolbar* toolbar = nullptr;
    AKeyboard* keyboard = nullptr;
    std::array<ADisplay*, 4> pads{};
    AFrame* frame = nullptr;
    CableDisplaySettings* cableSettings = nullptr;
};
