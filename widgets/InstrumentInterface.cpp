/*
 * Forwards each widget call to the stored instrument, and only stores the GUI bridge and the
 * connection manager for later lookups. A few calls reshape the answer. A note-off becomes a note
 * event with velocity 0, and the MIDI-control test becomes a bool. The host is found by matching
 * the vendor string against a table of prefixes. The knob mode, the automatable flag and the popup
 * flags are fixed constants.
 */
#include "widgets/InstrumentInterface.h"

#include "widgets/VstInstInterface.h"

#include <cstring>

InstrumentInterface::InstrumentInterface(VstInstInterface* instrument) : instrument(instrument) {}

InstrumentInterface::~InstrumentInterface() = default;

void InstrumentInterface::setGuiInterface(GuiInterface* bridge) {
    gui = bridge;
}

GuiInterface* InstrumentInterface::getGuiInterface() {
    return gui;
}

void InstrumentInterface::setConnectionManager(CableConnectionManager* manager) {
    connections = manager;
}

CableConnectionManager* InstrumentInterface::getConnectionManager() {
    return connections;
}

void InstrumentInterface::setParameter(int id, float value) {
    instrument->setParameterAutomated(id, value);
}

void InstrumentInterface::setIntParameter(int id, int value) {
    instrument->setIntParameter(id, value);
}

float InstrumentInterface::getParameter(int id) {
    return instrument->getParameter(id);
}

int InstrumentInterface::getIntParameter(int id) {
    return instrument->getIntParameter(id);
}

void InstrumentInterface::getMultiParameter(int id, float& value, bool& multiple) {
    multiple = false;
    value = instrument->getParameter(id);
}

int InstrumentInterface::getEtatLed(int id) {
    return instrument->getEtatLed(id);
}

bool InstrumentInterface::isLoadingPatch() {
    return instrument->PatchLoading();
}

unsigned InstrumentInterface::patchLoadEpoch() {
    return instrument->PatchLoadEpoch();
}

void InstrumentInterface::sendNoteOn(int note, int velocity, int channel) {
    instrument->TraitEvenement(note, velocity, channel);
}

void InstrumentInterface::sendNoteOff(int note, int channel) {
    instrument->TraitEvenement(note, 0, channel);
}

const char* InstrumentInterface::ParamName(int id) {
    return instrument->ParamName(id);
}

const char* InstrumentInterface::ParamToValue(int id) {
    return instrument->ParamToValue(id);
}

bool InstrumentInterface::setFrameSize(int width, int height) {
    return instrument->sizeWindow(width, height);
}

bool InstrumentInterface::isMidiControlable(int id) {
    return instrument->TestParametreMidi(id) != 0;
}

void InstrumentInterface::startMidiLearn(int id) {
    instrument->WaitControlMidi(id);
}

// The id is ignored; the instrument simply stops waiting for a MIDI control.
void InstrumentInterface::stopMidiLearn(int) {
    instrument->StopWaitControlMidi();
}

int InstrumentInterface::hostCodeOf(const char* vendor) {
    static constexpr struct {
        const char* prefix;
        int code;
    } kHosts[] = {
        {"PelmoraAudioUnit", kHostAudioUnitWrapper},
        {"ProTools", kHostProTools},
        {"Image-Line", kHostImageLine},
        {"FXpansion Audio", kHostFXpansion},
        {"DigitalPerformer", kHostDigitalPerformer},
        {"Logic", kHostLogic},
        {"Pelmora Tonecellar", kHostTonecellar},
    };
    if (!vendor) {
        return kHostOther;
    }
    // Entries are tried in table order, and the first whose whole prefix starts the vendor string
    // wins. An empty vendor differs from every prefix at its first character, so it falls through
    // to kHostOther.
    for (const auto& host : kHosts) {
        // The comparison covers only the prefix length, so any text after the prefix is ignored.
        if (std::strncmp(vendor, host.prefix, std::strlen(host.prefix)) == 0) {
            return host.code;
        }
    }
    return kHostOther;
}

int InstrumentInterface::getHost() {
    // Zero-filled, so a vendor that writes nothing reads as an empty string.
    char vendor[kVendorBufferSize] = {};
    instrument->getHostVendorString(vendor);
    // Forces a terminator into the last byte in case the instrument filled all 136, so hostCodeOf
    // never reads past the buffer.
    vendor[kVendorBufferSize - 1] = '\0';
    return hostCodeOf(vendor);
}

int InstrumentInterface::getKnobMode() {
    return kLinearMode;
}

bool InstrumentInterface::isParameterAutomatable(int) {
    return false;
}

void InstrumentInterface::beginParameterAutomated(int id) {
    instrument->beginEdit(id);
}

void InstrumentInterface::endParameterAutomated(int id) {
    instrument->endEdit(id);
}

bool InstrumentInterface::showPopupOnHover() {
    return true;
}

bool InstrumentInterface::showPopupOnPress() {
    return true;
}
