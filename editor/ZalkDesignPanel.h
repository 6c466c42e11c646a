// ZalkDesignPanel: the modules page of the content panel. At the top the 2U and 1U racks of
// exchangeable modules; below them the three oscillator drivers with their nine oscillators,
// LFO 2, the two VCAs with their envelopes, the sixteen-channel mixer, and a bottom row with the
// keyboard, sequencer and joystick outputs, the A440 switch, the host audio input and the final
// mix outputs. Every widget comes from the page's layout (PageLayouts::kDesign); the widgets talk
// to the instrument by themselves.
//
// The page's own behaviour is its idle: the LFO 2 pulse lamp and the two host input lamps follow
// the engine.
//
// GUI thread only.
#pragma once

#include "editor/PageBuilder.h"
#include "widgets/APanel.h"

#include <array>
#include <memory>

class ALamp;
class EngineStatusInterface;
class InstrumentInterface;
class PatchConnectionsInterface;
class Rack1U;
class Rack2U;

class ZalkDesignPanel : public APanel {
public:
    /// Builds the whole page; its widgets reach the instrument through `instrument`. The lamps
    /// follow `status`, the filter panels set their types through `patch` (either may be null).
    ZalkDesignPanel(InstrumentInterface* instrument, EngineStatusInterface* status,
                    PatchConnectionsInterface* patch);
    /// Releases every widget (each leaves the registries that hold it), then the styles.
    ~ZalkDesignPanel() override;

    /// The lamps from the engine's state, then the children's idle.
    void idle() override;

    Rack2U* getRack2U() const { return rack2U.get(); }
    Rack1U* getRack1U() const { return rack1U.get(); }
    const PageBuilder& getBuilder() const { return builder; }
    ALamp* getLfoLamp() const { return lfoLamp; }
    ALamp* getInputLamp(int channel) const { return inputLamps[static_cast<std::size_t>(channel)]; }

private:
    EngineStatusInterface* status;
    std::unique_ptr<Rack2U> rack2U;
    std::unique_ptr<Rack1U> rack1U;
    PageBuilder builder;
    ALamp* lfoLamp = nullptr;
    std::array<ALamp*, 2> inputLamps{};
};
