/*
 * Implements the connection model: connection values read and written as parameters of the
 * instrument, the bookkeeping that ties each jack to at most one model, and the throttled rebuild
 * of the drawn cables. A jack's registry pointer records which model holds it; adopt and
 * forgetJack move it and clear it, and the destructor clears it on every jack still registered. A
 * menu choice arrives through valueChanged and ends as parameter writes, and the next rebuild
 * reads those parameters back into cables.
 */
#include "cables/CableConnectionManager.h"

#include "cables/ACable.h"
#include "cables/CableSetView.h"
#include "widgets/InstrumentInterface.h"

#include <cmath>
#include <cstdio>
#include <limits>

CableConnectionManager::CableConnectionManager(InstrumentInterface* instrument, GuiInterface* gui)
    : instrument(instrument), gui(gui) {}

CableConnectionManager::~CableConnectionManager() {
    for (ACable* jack : registry.getJacks()) {
        // The connectionManager of a jack is cleared only when it names this model; one that names
        // another model is left alone.
        jack->registry = nullptr;
        if (jack->connectionManager == this) {
            jack->connectionManager = nullptr;
        }
    }
    // Panels fetch the model from the bridge: let them find none rather than this one gone.
    if (instrument && instrument->getConnectionManager() == this) {
        instrument->setConnectionManager(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Values

int32_t CableConnectionManager::connectionOf(float value) {
    if (std::isnan(value)) {
        return -1;
    }
    // 2^31 is exact as a float, and it is the first value whose cast to int32_t would overflow, so
    // it and everything beyond it are clamped first. Inside the range the cast truncates toward
    // zero: 5.9 gives 5 and -2.0 gives -2.
    constexpr float kBeyond = 2147483648.0f; // 2^31
    if (value >= kBeyond) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -kBeyond) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t CableConnectionManager::readConnection(InstrumentInterface* instrument, int inputId) {
    return instrument ? connectionOf(instrument->getParameter(inputId)) : -1;
}

void CableConnectionManager::writeConnection(InstrumentInterface* instrument, int inputId, float value) {
    if (!instrument) {
        return;
    }
    instrument->beginParameterAutomated(inputId);
    instrument->setParameter(inputId, value);
    instrument->endParameterAutomated(inputId);
}

void CableConnectionManager::writeConnections(const std::vector<int>& inputIds, float value) {
    if (!instrument) {
        return;
    }
    // Three separate loops keep every gesture open across all the writes. An empty list opens no
    // gesture and writes nothing.
    for (int id : inputIds) {
        instrument->beginParameterAutomated(id);
    }
    for (int id : inputIds) {
        instrument->setParameter(id, value);
    }
    for (int id : inputIds) {
        instrument->endParameterAutomated(id);
    }
}

void CableConnectionManager::unplugInput(int inputId) {
    writeConnection(instrument, inputId, -1.0f);
}

void CableConnectionManager::unplugOutput(int outputId) {
    // The ids are collected first, and the writes go out afterwards as one group. An output that
    // feeds nothing writes nothing.
    std::vector<int> fed;
    for (const ACableInput* input : registry.audioInputsFedBy(instrument, outputId)) {
        fed.push_back(input->getId());
    }
    writeConnections(fed, -1.0f);
}

void CableConnectionManager::valueChanged(CControl* control) {
    // The menus turn the control into a choice, and a kNothing choice writes nothing.
    const ConnectionMenus::Choice choice = menus.take(control);
    switch (choice.action) {
    case ConnectionMenus::Choice::kUnplugOutput:
        unplugOutput(choice.outputId);
        break;
    case ConnectionMenus::Choice::kUnplugInput:
        unplugInput(choice.inputId);
        break;
    case ConnectionMenus::Choice::kConnect:
        // Connecting writes the output id as the input's value, which connectionOf later reads
        // back as that id.
        writeConnection(instrument, choice.inputId, static_cast<float>(choice.outputId));
        break;
    case ConnectionMenus::Choice::kNothing:
        break;
    }
}

void CableConnectionManager::setParameter(int, float) {}

void CableConnectionManager::setHighlight(float) {}

// ---------------------------------------------------------------------------------------------
// Registry

void CableConnectionManager::adopt(ACable* jack, CableKey* key) {
    // A jack this model already holds changes nothing. One held by another model is first
    // forgotten there, its drawn cables included when it is an input. The callers fill the
    // registry maps afterwards.
    if (jack->registry == this) {
        return;
    }
    if (CableConnectionManager* other = jack->registry) {
        other->forgetJack(jack, key);
    }
    jack->registry = this;
}

void CableConnectionManager::registerOutputConnector(ACableOutput* jack, const std::string& category) {
    if (!jack) {
        return;
    }
    adopt(jack, nullptr);
    registry.addOutput(jack, category);
}

void CableConnectionManager::registerInputConnector(ACableInput* jack, const std::string& category) {
    if (!jack) {
        return;
    }
    adopt(jack, jack);
    registry.addInput(jack, category);
}

void CableConnectionManager::unregisterConnector(ACableInput* jack) {
    forgetJack(jack, jack);
}

void CableConnectionManager::unregisterConnector(ACableOutput* jack) {
    forgetJack(jack, nullptr);
}

void CableConnectionManager::forgetJack(ACable* jack, CableKey* key) {
    // Only the model that holds the jack forgets it, so a second call, or a call on a model that
    // never held it, does nothing. The jack's pointer is cleared first and is only compared here.
    if (!jack || jack->registry != this) {
        return;
    }
    jack->registry = nullptr;
    registry.forget(jack);
    menus.forget(jack);
    drag.forget(jack);
    // Outputs pass no key, because drawn cables are keyed by their input jack.
    if (key && cableView) {
        cableView->forgetKey(key);
    }
}

void CableConnectionManager::forgetView(CableSetView* view) {
    // Only the view of the last rebuild is forgotten; any other view, or none, changes nothing.
    // The drag forgets its cable together with the view.
    if (!view || view != cableView) {
        return;
    }
    cableView = nullptr;
    drag.forgetCable();
}

// ---------------------------------------------------------------------------------------------
// Rebuild

void CableConnectionManager::idle(int64_t now, CableSetView* view) {
    // With the 500 ms interval, after a rebuild at 1000 a call at 1500 still does nothing and a
    // call at 1501 rebuilds. Because lastRebuild starts at 0, the first rebuild needs now beyond
    // 500.
    if (now <= lastRebuild + kRebuildInterval) {
        return;
    }
    lastRebuild = now;
    buildCables(view);
}

void CableConnectionManager::buildCables(CableSetView* view) {
    // Without a view nothing is rebuilt, and the remembered view stays as it was.
    if (!view) {
        return;
    }
    cableView = view;
    // Every cable of this pass is added between startCableCheck and endCableCheck, and the dragged
    // cable is hung in before the check ends.
    view->startCableCheck();
    const auto& outputs = registry.getAudioOutputs();
    for (const auto& [inputId, input] : registry.getAudioInputs()) {
        const int32_t v = readConnection(instrument, inputId);
        // Every negative value, -1, -2 or any other, counts as no connection.
        if (v < 0) {
            continue;
        }
        const auto found = outputs.find(v); // a lookup that never adds an entry
        if (found == outputs.end()) {
            std::printf("WARNING : connection %d -> %d output not found\n", inputId, v);
            continue;
        }
        ACableOutput* output = found->second;
        // A jack of a module that no rack slot shows is disabled: no cable hangs from it.
        if (!input->isEnabled() || !output->isEnabled()) {
            continue;
        }
        Cable* cable = view->addCable(input->getCentreX(), input->getCentreY(), output->getCentreX(),
                                      output->getCentreY(), input);
        // addCable may return no cable. A cable that is returned takes its colour code from the
        // output.
        if (cable) {
            cable->setFlavor(output->getFlavor());
        }
    }
    drag.hangIn(*view);
    view->endCableCheck();
}
