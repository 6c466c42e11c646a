// The plain module panels of the racks, each built from its layout (ModuleLayouts.h): in the 2U
// rack the LFO, the frequency shifter and the formant filter; in the 1U rack the auxiliary
// envelopes, the dual trigger delay, the noise, the ring modulator, the envelope followers and
// the sample-and-hold modules. Panels of a module that exists several times take the instance
// number k (0-based), which counts their ids, categories and title bitmap up.
//
// GUI thread only.
#pragma once

#include "editor/racks/Panel2U.h"

class ALamp;
class EngineStatusInterface;

/// LFO 1; its lamp shows the LFO's pulse, read from `status` at every idle (none: dark).
class Panel2ULFO : public LayoutPanel<Panel2U> {
public:
    Panel2ULFO(InstrumentInterface* instrument, const char* name, ModifiableRack* rack,
               EngineStatusInterface* status = nullptr);
    /// The children's idle, then the pulse lamp.
    void idle() override;
    ALamp* getPulseLamp() const { return lamps.front(); }

private:
    EngineStatusInterface* status;
};

class Panel2UBode : public LayoutPanel<Panel2U> {
public:
    Panel2UBode(InstrumentInterface* instrument, const char* name, ModifiableRack* rack);
};

class Panel2UFormant : public LayoutPanel<Panel2U> {
public:
    Panel2UFormant(InstrumentInterface* instrument, const char* name, ModifiableRack* rack);
};

/// Auxiliary envelope k + 1 (k = 0..5).
class Panel1UEnv : public LayoutPanel<Panel1U> {
public:
    Panel1UEnv(InstrumentInterface* instrument, const char* name, ModifiableRack* rack, int k);
};

/// The dual trigger delay; its two outputs are listed in the connection menus only.
class Panel1UTrig : public LayoutPanel<Panel1U> {
public:
    Panel1UTrig(InstrumentInterface* instrument, const char* name, ModifiableRack* rack);
};

class Panel1UNoise : public LayoutPanel<Panel1U> {
public:
    Panel1UNoise(InstrumentInterface* instrument, const char* name, ModifiableRack* rack);
};

class Panel1URingMod : public LayoutPanel<Panel1U> {
public:
    Panel1URingMod(InstrumentInterface* instrument, const char* name, ModifiableRack* rack);
};

/// Envelope follower k + 1 (k = 0..3); its lamp shows the follower's gate, read from `status` at
/// every idle (none: dark).
class Panel1USuiveur : public LayoutPanel<Panel1U> {
public:
    Panel1USuiveur(InstrumentInterface* instrument, const char* name, ModifiableRack* rack, int k,
                   EngineStatusInterface* status = nullptr);
    /// The children's idle, then the gate lamp.
    void idle() override;
    ALamp* getGateLamp() const { return lamps.front(); }

private:
    EngineStatusInterface* status;
};

/// Sample-and-hold module k + 1 (k = 0, 1).
class Panel1USampleAndHold : public LayoutPanel<Panel1U> {
public:
    Panel1USampleAndHold(InstrumentInterface* instrument, const char* name, ModifiableRack* rack, int k);
};
