#pragma once

// What the plug-in instance asks of the MIDI control maps (the services the plug-in core uses
// of subsystem 4), behind one small seam. The instance owns one ControlMapAccess for its life;
// it stands for the `ControlManager` with its `ControlMapClient` and NRPN/RPN parser.
//
// CreeAccesCartes gives the instance's ControlManager (its NRPN/RPN parser and control-map
// client); CreeAccesCartesMinimal the least these services ask, a client that maps nothing (no
// current configuration, no default, never learning) behind the real parser, for tests.
//
// Threads: parseur, learn, processControl and processMapping run on the host's audio thread and
// must only try their locks (skipping the work when busy); the others run on the main thread.

#include "midimap/ControlMap.h"

#include <juce_core/juce_core.h>

#include <memory>

class ControlManager;
class MidiNRPNListener;

class ControlMapAccess {
public:
    /// Receives each smoothed parameter value of processMapping (the instance's handleControl).
    class Receiver {
    public:
        virtual void handleControl(int parameter, float value) = 0;

    protected:
        ~Receiver() = default;
    };

    virtual ~ControlMapAccess() = default;

    /// First instance of the process only: creates `folder` when missing, reads every configuration
    /// of it into the process-wide repository and makes its default configuration this client's
    /// current one.
    virtual void openRepository(const juce::File& folder) = 0;

    /// Feeds one Control Change to the NRPN/RPN parser; true when it consumed it (controllers
    /// 6, 98, 99, 100, 101), whose result comes back through the MidiNRPNListener.
    virtual bool parseNRPN(int controller, int value) = 0;

    /// Id of the current configuration, -1 when there is none (or its id is -1).
    virtual int currentMapId() const = 0;
    /// Id of the repository's default configuration, -1 when there is none.
    virtual int defaultMapId() = 0;
    /// Makes the configuration of `id` current (the empty one for an unknown id).
    virtual void load(int id) = 0;

    /// The learn flag that the editor sets while MIDI learn is on.
    virtual bool isLearning() const = 0;
    /// Learn request for a control moved to `value` (0..1) while learning.
    virtual void learn(Type type, int id, float value) = 0;
    /// Sets the smoothing targets of the parameters the control drives.
    virtual void processControl(Type type, int id, float value) = 0;
    /// One smoothing step: every moving parameter's new value to `receiver`.
    virtual void processMapping(Receiver& receiver) = 0;

    /// The instance's ControlManager, for the editor's learn menus; null for the least client.
    virtual ControlManager* Manager() { return nullptr; }
};

/// The instance's ControlManager, its parser reporting to `listener`.
std::unique_ptr<ControlMapAccess> CreeAccesCartes(MidiNRPNListener* listener);

/// The least client: maps nothing, with the real NRPN/RPN parser reporting to `listener`.
std::unique_ptr<ControlMapAccess> CreeAccesCartesMinimal(MidiNRPNListener* listener);
