// ZalkSequencerPanel: the sequencer page of the content panel: the eight-step sequencer with its
// clock, the fixed filter bank, and the output effects of the two buses (the delay, and the
// chorus or the phaser). Every widget comes from the page's layout (PageLayouts::kSequencer).
//
// The page's own behaviours:
// - It shows the chorus or the phaser controls in one place, following parameter 424 (0.5 or
//   less: chorus), with the matching background and a highlight frame over the effect's title;
//   the dry knob and the two bus switches stay with either. A press on the title zone flips the
//   stored choice; the value comes back through the page's registration for 424.
// - Its idle moves the step lamp to the engine's current step and drives the clock lamp.
//
// Threads: a value of 424 may be handed to the page on any thread (a preset loaded by a MIDI
// program change sends it from the audio thread). The page only stores it there; the swap of its
// children happens at its next idle, on the GUI thread, so painting and mouse dispatch never see
// the child list change under them. Everything else runs on the GUI thread.
#pragma once

#include "editor/PageBuilder.h"
#include "widgets/APanel.h"
#include "widgets/AParameterReceptor.h"

#include <atomic>
#include <memory>
#include <vector>

class AHighlightCadre;
class ALamp;
class CBitmap;
class EngineStatusInterface;
class InstrumentInterface;

class ZalkSequencerPanel : public APanel, public AParameterReceptor {
public:
    /// Effect shown: none yet, the chorus set, the phaser set.
    static constexpr int kNoEffect = -1;
    static constexpr int kChorus = 0;
    static constexpr int kPhaser = 1;

    /// Builds the page, shows the set of the stored choice and listens to parameter 424. The
    /// step and clock lamps follow `status` (none: they stay as built).
    ZalkSequencerPanel(InstrumentInterface* instrument, EngineStatusInterface* status);
    /// Leaves the GUI interface, then releases the widgets and the styles.
    ~ZalkSequencerPanel() override;

    /// A value of parameter 424: stored for the next idle. Any thread.
    void setParameter(int id, float value) override;
    /// Nothing.
    void setHighlight(float value) override;

    /// A press on the effect's title flips the choice; other presses go to the widgets.
    bool mousePressed(int mx, int my, long buttons) override;
    /// The stored choice of the effect, the step and clock lamps, then the children's idle.
    void idle() override;
    /// The container's background, then the effect's over the effect area.
    void paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset, int alpha) override;

    int getEffectShown() const { return effectShown; }
    int getLastStepShown() const { return lastStep; }
    const PageBuilder& getBuilder() const { return builder; }
    const std::vector<AComponent*>& getChorusSet() const { return chorusSet; }
    const std::vector<AComponent*>& getPhaserSet() const { return phaserSet; }
    ALamp* getStepLamp(int step) const { return stepLamps[static_cast<std::size_t>(step)]; }
    ALamp* getClockLamp() const { return clockLamp; }
    AHighlightCadre* getHighlightFrame() const { return highlight.get(); }

private:
    /// Shows the set of `value` (phaser above 0.5, chorus at or below it; a value that is not
    /// a number changes nothing) and asks for a repaint.
    void showEffect(float value);
    /// Takes the set `shown` out of the page, adds `next` in set order and frames `title`.
    void swapSets(const std::vector<AComponent*>& shown, const std::vector<AComponent*>& next, int effect,
                  const PageLayouts::Place& title);

    InstrumentInterface* instrumentBridge;
    EngineStatusInterface* status;
    CBitmap* chorusBackground;
    CBitmap* phaserBackground;
    std::unique_ptr<AHighlightCadre> highlight;
    int effectShown = kNoEffect;
    PageBuilder builder;
    std::vector<AComponent*> chorusSet;
    std::vector<AComponent*> phaserSet;
    std::vector<ALamp*> stepLamps;
    ALamp* clockLamp = nullptr;
    int lastStep = 0;
    /// The latest value of 424 handed over, and whether one waits for the idle.
    std::atomic<float> pendingEffect{0.0f};
    std::atomic<bool> effectPending{false};
};
