// ZalkConnectionManager: the editor's connection model. Beyond CableConnectionManager it listens
// to the rack slot parameters (412..423), because a rack enables the jacks of the module it shows
// and disables those of the module it drops, so every menu rebuilds its "Connect" part after one
// arrives; and it labels the joystick's two pads with the inputs their outputs feed.
//
// GUI thread only.
#pragma once

#include "cables/CableConnectionManager.h"

/// What shows the names of the inputs fed by the joystick's four outputs (the editor's GUI
/// bridge implements it). Texts are only read during the call.
class JoystickPadLabels {
public:
    virtual void setPad1X(const char* text) = 0;
    virtual void setPad1Y(const char* text) = 0;
    virtual void setPad2X(const char* text) = 0;
    virtual void setPad2Y(const char* text) = 0;

protected:
    ~JoystickPadLabels() = default;
};

class ZalkConnectionManager : public CableConnectionManager {
public:
    /// The rack slot parameters: 412..415 the 2U rack, 416..423 the 1U rack.
    static constexpr int kFirstRackSlotParam = 412;
    static constexpr int kLastRackSlotParam = 423;
    /// Engine outputs of the joystick: pad 1 X, pad 1 Y, pad 2 X, pad 2 Y.
    static constexpr int kFirstPadOutput = 117;
    static constexpr int kPadOutputCount = 4;

    /// Registers with `gui` for every rack slot parameter. `pads` (not owned, may be null)
    /// receives the pad labels.
    ZalkConnectionManager(InstrumentInterface* instrument, GuiInterface* gui, JoystickPadLabels* pads);
    /// Removes those registrations.
    ~ZalkConnectionManager() override;

    /// A rack slot value marks the menus for a rebuild of their "Connect" part.
    void setParameter(int id, float value) override;
    void setHighlight(float value) override;
    /// Gives each pad output the name of the highest audio input it feeds, "" when it feeds none.
    void updatePads();

private:
    JoystickPadLabels* pads;
};
