/*
 * Keeps the cable connection model in step with the rack slots and labels the joystick pads. The
 * constructor registers this object with the GUI interface for parameters 412..423, and the
 * destructor drops each of those registrations. A rack slot value therefore reaches setParameter,
 * which calls connectorListHasChanged. updatePads reads which output feeds each audio input and
 * hands the pad names to the label sink.
 */
#include "cables/ZalkConnectionManager.h"

#include "cables/ACable.h"
#include "widgets/GuiInterface.h"

#include <array>
#include <string>

ZalkConnectionManager::ZalkConnectionManager(InstrumentInterface* instrument, GuiInterface* gui,
                                             JoystickPadLabels* pads)
    : CableConnectionManager(instrument, gui), pads(pads) {
    if (gui) {
        for (int id = kFirstRackSlotParam; id <= kLastRackSlotParam; ++id) {
            gui->addParameterListener(id, this);
        }
    }
}

ZalkConnectionManager::~ZalkConnectionManager() {
    if (gui) {
        for (int id = kFirstRackSlotParam; id <= kLastRackSlotParam; ++id) {
            gui->removeParameterListener(id, this);
        }
    }
}

void ZalkConnectionManager::setParameter(int id, float) {
    if (id >= kFirstRackSlotParam && id <= kLastRackSlotParam) {
        connectorListHasChanged();
    }
}

void ZalkConnectionManager::setHighlight(float) {}

void ZalkConnectionManager::updatePads() {
    std::array<std::string, kPadOutputCount> labels;
    for (const auto& [inputId, input] : registry.getAudioInputs()) {
        const int32_t output = readConnection(instrument, inputId);
        // An output id of 117..120 maps to label index 0..3, so output 119 gives index 2, which is
        // pad 2 X. When several inputs are fed by one output, the one visited last in the registry
        // keeps the label.
        if (output >= kFirstPadOutput && output < kFirstPadOutput + kPadOutputCount) {
            labels[static_cast<std::size_t>(output - kFirstPadOutput)] = input->getName();
        }
    }
    // The labels are gathered before this check, so a null sink only skips the four calls. A pad
    // whose output feeds no input gets an empty text.
    if (!pads) {
        return;
    }
    pads->setPad1X(labels[0].c_str());
    pads->setPad1Y(labels[1].c_str());
    pads->setPad2X(labels[2].c_str());
    pads->setPad2Y(labels[3].c_str());
}
