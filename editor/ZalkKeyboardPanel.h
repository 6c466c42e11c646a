// ZalkKeyboardPanel: the keyboard page of the content panel, the instrument's performance
// controls: the 61-key on-screen keyboard, the pitch-bend and modulation wheels, two joysticks
// with labels naming where their outputs go, the four keyboard-follow sections with their note
// ranges, the playing mode, legato, retrigger, portamento, polyphony and detune controls, the two
// VCA envelopes as sliders, the three filter cutoffs with a lamp each that shows whether the
// filter's audio input is connected, the master volume and tune, and a hidden zone that opens the
// About box. It also makes the six trigger outputs of the keyboard, which exist only in the
// connection menus. Every widget comes from the page's layout (PageLayouts::kKeyboard).
//
// The page's own behaviours: it keeps the filter lamps current (it listens to the filters' audio
// input parameters; a value handed to it on any thread is only noted, and the lamp follows at
// the next idle), it asks the connection model every twelfth idle to relabel the joystick pads,
// and it shows the About box. A note held with the mouse on the keyboard ends when the page is
// switched away from (releaseKeyboard) or destroyed.
//
// GUI thread, except setParameter.
#pragma once

#include "editor/PageBuilder.h"
#include "widgets/AHitZone.h"
#include "widgets/APanel.h"
#include "widgets/AParameterReceptor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class ADisplay;
class AKeyboard;
class ALamp;
class InstrumentInterface;
class PatchConnectionsInterface;
class ZalkGuiInterface;

class ZalkKeyboardPanel : public APanel, public AParameterReceptor, public AHitZoneListener {
public:
    /// The About box's title, and the product's version and maker.
    static constexpr const char* kProductName = "Fluxgrid";
    static constexpr const char* kVersion = "2.6.3";
    static constexpr const char* kMaker = "Fluxgrid by Pelmora";

    /// Builds the page, hands the keyboard and the pad labels to `gui` and listens there to the
    /// filters' audio inputs. The filter lamps read the connections of `patch` (none: dark).
    ZalkKeyboardPanel(InstrumentInterface* instrument, PatchConnectionsInterface* patch,
                      ZalkGuiInterface* gui);
    /// Ends a held note, takes the keyboard and the labels back from the GUI interface, then
    /// releases the widgets and the styles.
    ~ZalkKeyboardPanel() override;

    /// A filter's audio input changed: its lamp follows at the next idle. Any thread.
    void setParameter(int id, float value) override;
    /// Nothing.
    void setHighlight(float value) override;
    /// Sets the three filter lamps from the instrument's connections.
    void updateFilterLeds();
    /// The filter lamps that changed, the pad labels every twelfth call, then the children's idle.
    void idle() override;
    /// Shows the About box, whatever the zone.
    void ClicInZone(int zoneId) override;
    /// Ends the note the mouse holds on the keyboard (the page is no longer shown; a press in
    /// progress stays with the page but plays nothing more).
    void releaseKeyboard();

    /// The About box's text: version, architecture, maker, build date and time.
    static std::string aboutMessage();

    const PageBuilder& getBuilder() const { return builder; }
    AKeyboard* getKeyboard() const { return keyboard; }
    ADisplay* getPad(int i) const { return pads[static_cast<std::size_t>(i)]; }
    ALamp* getFilterLamp(int k) const { return filterLamps[static_cast<std::size_t>(k)]; }
    int getIdleCounter() const { return idleCounter; }

private:
    /// Sets filter lamp k from the connection of filter k + 1's audio input.
    void updateFilterLed(std::size_t k);

    InstrumentInterface* instrumentBridge;
    PatchConnectionsInterface* patch;
    ZalkGuiInterface* zalkGui;
    int idleCounter = 0;
    PageBuilder builder;
    AKeyboard* keyboard = nullptr;
    std::array<ADisplay*, 4> pads{};
    std::array<ALamp*, 3> filterLamps{};
    /// One bit per filter lamp waiting for the idle.
    std::atomic<std::uint32_t> lampsPending{0};
};
