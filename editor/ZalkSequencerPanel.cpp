/*
 * Builds the sequencer page, keeps either the chorus or the phaser widget set among its children
 * according to the effect parameter, and drives the step and clock lamps from the engine status.
 * setParameter only stores the value in two atomics. idle picks it up and calls showEffect, which
 * swaps the sets through swapSets and moves the highlight frame. effectShown is shared by
 * showEffect, swapSets and paintBack, which draws the matching effect background; lastStep names
 * the step lamp that idle lit last.
 */
#include "editor/ZalkSequencerPanel.h"

#include "editor/EngineStatusInterface.h"
#include "platform/vstgui/CBitmap.h"
#include "widgets/AHighlightCadre.h"
#include "widgets/ALamp.h"
#include "widgets/BitmapManager.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

#include <algorithm>
#include <cmath>

namespace Layout = PageLayouts::Sequencer;

ZalkSequencerPanel::ZalkSequencerPanel(InstrumentInterface* instrument, EngineStatusInterface* status)
    : APanel(nullptr, nullptr), instrumentBridge(instrument), status(status),
      chorusBackground(BitmapManager::getBitmap(Layout::kChorusBackground)),
      phaserBackground(BitmapManager::getBitmap(Layout::kPhaserBackground)),
      highlight(std::make_unique<AHighlightCadre>()),
      builder(PageLayouts::kSequencer, *this, instrument, nullptr),
      chorusSet(builder.group(Layout::kChorusSet)), phaserSet(builder.group(Layout::kPhaserSet)) {
    for (AComponent* lamp : builder.group(Layout::kStepLamp)) {
        stepLamps.push_back(static_cast<ALamp*>(lamp));
    }
    clockLamp = static_cast<ALamp*>(builder.group(Layout::kClockLamp).at(0));
    // Lamp 0 is lit to match lastStep's start value of 0, and idle turns it off on the first step
    // change; at() throws if the layout has no step lamp.
    stepLamps.at(0)->setValue(1);

    addComponent(highlight.get());
    // effectShown starts at kNoEffect, so this first call always swaps in one set.
    showEffect(instrument ? instrument->getParameter(Layout::kEffectParam) : 0.0f);
    if (instrument && instrument->getGuiInterface()) {
        instrument->getGuiInterface()->addParameterListener(Layout::kEffectParam, this);
    }
}

ZalkSequencerPanel::~ZalkSequencerPanel() {
    // The registration for 424 goes with the receptor; the sets not shown are not children.
    highlight.reset();
}

void ZalkSequencerPanel::setParameter(int, float value) {
    pendingEffect.store(value, std::memory_order_relaxed);
    // The value is stored before the flag, with release order, so the idle that acquires the flag
    // reads a value at least as new; several calls before one idle leave only the latest.
    effectPending.store(true, std::memory_order_release);
}

void ZalkSequencerPanel::setHighlight(float) {}

void ZalkSequencerPanel::showEffect(float value) {
    // A value that is not a number fails both tests and swaps nothing, though the repaint still
    // happens.
    if (value > 0.5f && effectShown != kPhaser) {
        swapSets(chorusSet, phaserSet, kPhaser, Layout::kPhaserTitle);
    } else if (value <= 0.5f && effectShown != kChorus) {
        swapSets(phaserSet, chorusSet, kChorus, Layout::kChorusTitle);
    }
    repaint();
}

void ZalkSequencerPanel::swapSets(const std::vector<AComponent*>& shown, const std::vector<AComponent*>& next,
                                  int effect, const PageLayouts::Place& title) {
    for (AComponent* c : shown) {
        removeComponent(c);
    }
    for (AComponent* c : next) {
        addComponent(c);
    }
    effectShown = effect;
    // The highlight frame moves over the title of the newly shown effect.
    highlight->setBounds(title.x, title.y, title.width, title.height);
}

bool ZalkSequencerPanel::mousePressed(int mx, int my, long buttons) {
    if (mx >= Layout::kTitleLeft && mx <= Layout::kTitleRight && my >= Layout::kTitleTop &&
        my <= Layout::kTitleBottom) {
        if (instrumentBridge) {
            const double v = instrumentBridge->getParameter(Layout::kEffectParam);
            // Rounds v + 1 toward zero and takes it modulo 2: 0 gives 1, 1 gives 0, and 0.7 gives
            // trunc(1.7) = 1, so any value from 0 up to below 1 becomes 1.
            const double flipped = std::fmod(std::trunc(v + 1.0), 2.0);
            instrumentBridge->setParameter(Layout::kEffectParam, static_cast<float>(flipped));
        }
        // The press is consumed even with no instrument bridge; no set is swapped here, because
        // showEffect runs only from the constructor and idle.
        return true;
    }
    return APanel::mousePressed(mx, my, buttons);
}

void ZalkSequencerPanel::idle() {
    if (effectPending.exchange(false, std::memory_order_acquire)) {
        showEffect(pendingEffect.load(std::memory_order_relaxed));
    }

    if (status) {
        // The engine's step indexes the lamps only when it is one of them.
        const int step = status->getCurrentSequencerStep();
        // A step outside the lamp range is ignored and leaves the previous lamp lit.
        if (step != lastStep && step >= 0 && step < static_cast<int>(stepLamps.size())) {
            stepLamps[static_cast<std::size_t>(lastStep)]->setValue(0);
            stepLamps[static_cast<std::size_t>(step)]->setValue(1);
            lastStep = step;
        }
        clockLamp->setValue(status->getSequencerStatus() != 0 ? 1 : 0);
    }
    APanel::idle();
}

void ZalkSequencerPanel::paintBack(CDrawContext* context, const CRect& rect, const CPoint& offset,
                                   int alpha) {
    APanel::paintBack(context, rect, offset, alpha);
    // The part of the effect area under the rectangle, in page coordinates.
    const CCoord left = std::max<CCoord>(offset.x, Layout::kEffectLeft);
    const CCoord top = std::max<CCoord>(offset.y, Layout::kEffectTop);
    const CCoord right = std::min<CCoord>(offset.x + rect.width(), Layout::kEffectRight);
    const CCoord bottom = std::min<CCoord>(offset.y + rect.height(), Layout::kEffectBottom);
    CBitmap* background = effectShown == kChorus ? chorusBackground : phaserBackground;
    // With no bitmap, or an empty intersection, only the container's background is drawn.
    if (!background || left >= right || top >= bottom) {
        return;
    }
    const CRect target(rect.left + (left - offset.x), rect.top + (top - offset.y),
                       rect.left + (right - offset.x), rect.top + (bottom - offset.y));
    background->draw(context, target, CPoint(left - Layout::kEffectLeft, top - Layout::kEffectTop));
}
