/*
 * Runs a pointer drag of a patch cable from a fixed jack to the jack it is dropped on. start picks
 * the fixed end and moveTo moves the free end. drop writes the connection through the instrument,
 * and hangIn hands the drawn cable to the cable view. begin sets the shared drag state (lit
 * targets, auto-scroll, dragging flag), and letGo plus finish undo it. A press on a connected
 * input opens an automation gesture kept in heldGestureId; the next start, finish or the
 * destructor closes it.
 */
#include "cables/CableDrag.h"

#include "cables/ACable.h"
#include "cables/CableConnectionManager.h"
#include "cables/CableSetView.h"
#include "cables/JackRegistry.h"
#include "widgets/APanel.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

namespace {

// The map's values are jack pointers; every one of them is lit or unlit.
template <typename Map> void highlightAll(const Map& jacks, bool on) {
    for (const auto& entry : jacks) {
        entry.second->setHighLight(on);
    }
}

/// The jack of `type` under a content point of `gui`'s root panel.
template <typename Jack> Jack* jackAt(GuiInterface* gui, AComponent::ComponentType type, int x, int y) {
    // No gui, no root panel, nothing under the point, or a component of another type all give
    // nullptr.
    APanel* root = gui ? gui->getRootPanel() : nullptr;
    AComponent* found = root ? root->getComponentAt(x, y) : nullptr;
    if (!found || found->getComponentType() != type) {
        return nullptr;
    }
    return dynamic_cast<Jack*>(found);
}

} // namespace

CableDrag::CableDrag(InstrumentInterface* instrument, GuiInterface* gui, const JackRegistry& jacks)
    : instrument(instrument), gui(gui), jacks(jacks) {}

CableDrag::~CableDrag() {
    endHeldGesture();
}

ACableOutput* CableDrag::outputAt(int x, int y) const {
    return jackAt<ACableOutput>(gui, AComponent::kOutputJack, x, y);
}

ACableInput* CableDrag::inputAt(int x, int y) const {
    return jackAt<ACableInput>(gui, AComponent::kInputJack, x, y);
}

void CableDrag::highlightTargets(bool on) {
    // An input-fixed drag targets outputs and an output-fixed one targets inputs; with neither end
    // set nothing is lit.
    if (input) {
        highlightAll(jacks.getAudioOutputs(), on);
    } else if (output) {
        highlightAll(jacks.getAudioInputs(), on);
    }
}

void CableDrag::setAutoScroll(bool on) {
    if (APanel* root = gui ? gui->getRootPanel() : nullptr) {
        root->setAutoScroll(on);
    }
}

void CableDrag::endHeldGesture() {
    // The id is cleared before the call, so an open gesture is ended at most once.
    const int id = heldGestureId;
    heldGestureId = -1;
    if (id >= 0 && instrument) {
        instrument->endParameterAutomated(id);
    }
}

void CableDrag::begin(ACableInput* from, ACableOutput* to, int x, int y) {
    // At least one of from and to must be non-null, since fixed is dereferenced just below.
    ACable* fixed = from ? static_cast<ACable*>(from) : to;
    input = from;
    output = to;
    highlightTargets(true);
    startX = fixed->getCentreX();
    startY = fixed->getCentreY();
    endX = x;
    endY = y;
    setAutoScroll(true);
    dragging = true;
}

void CableDrag::letGo() {
    if (cable) {
        cable->setFingerImmunity(false);
    }
    setAutoScroll(false);
    highlightTargets(false);
}

void CableDrag::finish() {
    endHeldGesture();
    dragging = false;
    cable = nullptr;
}

void CableDrag::start(ACableInput* jack, int x, int y) {
    if (!jack || !instrument) {
        return;
    }
    endHeldGesture();
    const int inputId = jack->getId();
    // A value of 0 or more is the id of the output this input is connected to.
    if (const int32_t v = CableConnectionManager::readConnection(instrument, inputId); v >= 0) {
        // The cable is picked up at its input end: the input is unplugged at once, in a gesture
        // that stays open until the drop, which may plug it again.
        heldGestureId = inputId;
        instrument->beginParameterAutomated(inputId);
        // -1 unplugs the input inside the gesture just opened.
        instrument->setParameter(inputId, -1.0f);
        const auto found = jacks.getAudioOutputs().find(v);
        if (found != jacks.getAudioOutputs().end()) {
            begin(nullptr, found->second, x, y);
            return;
        }
        // An output that no jack stands for leaves nothing to hang from: the input, unplugged
        // now, starts a new cable of its own.
    }
    // For an unconnected input, the cable hangs from the input itself.
    begin(jack, nullptr, x, y);
}

void CableDrag::start(ACableOutput* jack, int x, int y) {
    if (!jack) {
        return;
    }
    endHeldGesture();
    begin(nullptr, jack, x, y);
}

void CableDrag::moveTo(int x, int y) {
    if (!dragging) {
        return;
    }
    endX = x;
    endY = y;
    if (cable) {
        cable->setEndPos(x, y);
    }
}

void CableDrag::drop(int x, int y) {
    if (!dragging) {
        return;
    }
    letGo();
    // target stays -1 unless the drop lands on a jack of the other direction, so nothing is
    // written. For example, output 3 dropped on input 7 gives target 7 and value 3.0.
    int target = -1;
    float value = 0.0f;
    if (input) {
        if (ACableOutput* under = outputAt(x, y)) {
            target = input->getId();
            value = static_cast<float>(under->getId());
        }
    } else if (output) {
        if (ACableInput* under = inputAt(x, y)) {
            target = under->getId();
            value = static_cast<float>(output->getId());
        }
    }
    if (target >= 0 && instrument) {
        // This holds when a cable picked up at input k is dropped on an output. The write then
        // joins the gesture opened at the press.
        if (target == heldGestureId) {
            instrument->setParameter(target, value); // within the gesture the press opened
        } else {
            CableConnectionManager::writeConnection(instrument, target, value);
        }
    }
    // finish comes after the write, so the held gesture closes only once the new value is set.
    finish();
}

void CableDrag::hangIn(CableSetView& view) {
    if (!dragging) {
        return;
    }
    // addCable returns null when the view is full; cable then stays null, and moveTo and letGo
    // skip it.
    cable = view.addCable(startX, startY, endX, endY, input);
    if (cable) {
        cable->setFlavor(output ? output->getFlavor() : kDraggedFromInputFlavor);
        cable->setFingerImmunity(true);
        view.setSelectedCable(cable);
    }
}

void CableDrag::forget(const ACable* jack) {
    if (jack != input && jack != output) {
        return;
    }
    // A running drag releases its highlights and auto-scroll and closes its gesture, with no
    // connection written.
    if (dragging) {
        letGo();
        finish();
    }
    input = nullptr;
    output = nullptr;
}
