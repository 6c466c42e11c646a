#pragma once

#include "midimap/ControlMapClient.h"
#include "midimap/MidiNRPNHandler.h"

class MidiNRPNListener;

// Everything one plug-in instance has of the MIDI control maps: the NRPN/RPN parser (the base, fed
// with the instance's Control Change messages) and the instance's control-map client. A member of
// the plug-in instance, constructed with it as the parser's listener and destroyed with it.
class ControlManager : public MidiNRPNHandler {
public:
    // listener receives the decoded NRPNs and pitch-bend ranges; not owned, may be null.
    explicit ControlManager(MidiNRPNListener* listener) : MidiNRPNHandler(listener) {}
    virtual ~ControlManager() = default;
    ControlManager(const ControlManager&) = delete;
    ControlManager& operator=(const ControlManager&) = delete;

    ControlMapClient mClient;
};
