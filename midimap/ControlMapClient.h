#pragma once

#include "midimap/ControlMap.h"
#include "midimap/ControlMapRepository.h"
#include "midimap/ControlMapSmoothingState.h"
#include "midimap/RefCountedSingleton.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class ControlMapHandler;

// Guards the state of every client (its fields and smoothing state) and the selection of each
// instance's current configuration. Recursive; the audio thread only tries it. First in the lock
// order: then the repository's own lock, then gControlMapMutex.
extern std::recursive_mutex gControlMapClientMutex;

// One plug-in instance's access to the MIDI control maps: the current configuration out of the
// process-wide repository, the smoothing of every parameter it drives, learning, and the
// configuration commands of the editor.
//
// Threads. The host audio thread calls learn, processControl and processMapping: they only try the
// locks and skip their work when one is busy (that controller value, learn movement or smoothing
// step is dropped), never allocate, and never let an exception out. Everything else runs on the GUI
// thread, or on the host thread that constructs an instance or restores its state; the operations
// that change the client enter gControlMapClientMutex, the read-only ones take no lock.
//
// Several instances share the repository and may share a configuration; each has its own client,
// smoothing state and learn mode. When one client removes a configuration, every client that has it
// current moves to the repository's new default (the shared empty configuration when none is left)
// before it is freed.
class ControlMapClient {
public:
    ControlMapClient();
    ~ControlMapClient();
    ControlMapClient(const ControlMapClient&) = delete;
    ControlMapClient& operator=(const ControlMapClient&) = delete;

    // Host audio thread.

    // While learn mode is on and a parameter is being learnt, queues a learn request for the moved
    // control (type, id) at value (0..1), unless the parameter is already on that control or that
    // control was the last one learnt; so a control that keeps moving queues one request.
    void learn(Type type, int id, float value) noexcept;
    // Aims every parameter that the control drives at its row's value for value (0..1).
    void processControl(Type type, int id, float value) noexcept;
    // One smoothing step: every moving parameter's next value goes to handler->handleControl.
    // Called once per engine block of 44 samples.
    void processMapping(ControlMapHandler* handler) noexcept;

    // Editor idle: applies the learn requests queued in the current configuration.
    void handleAssignmentRequest();

    // Learn window and editor bridge.

    // Makes param the learnt parameter, with its present control. Nothing without a configuration.
    void setLearntParameter(int param);
    Type getControlType(int param) const; // kTypeNone without a configuration
    int getControlId(int param) const;    // -1 without a configuration
    // The row's bounds; the pending bounds when there is no configuration, the type is kTypeNone or
    // the id or the parameter is negative.
    float getMin(Type type, int id, int param) const;
    float getMax(Type type, int id, int param) const;
    // Sets the learnt row's bound, or the pending bound while the learnt parameter has no control.
    void setMin(float value);
    void setMax(float value);
    // Unmaps param and forgets the learnt control; the learnt parameter stays.
    void clear(int param);
    // Maps param to (type, id) with the range 0..1 and makes that control the learnt one.
    void assign(Type type, int id, int param);

    // Learn menu.

    // Whether a configuration is current and has map's id.
    bool isCurrent(const ControlMap& map) const;
    // The repository's configuration of that name, or the shared empty configuration.
    ControlMap* getControlMap(const std::string& name) const;
    int getConfigCount() const;
    std::vector<std::string> getConfigNames() const; // in name order

    // Selects the configuration of that name (the shared empty configuration for an unknown name)
    // and rebuilds the smoothing state from it. Never fails.
    void load(const std::string& name);
    // Selects the configuration whose id the state chunk carries: the first in name order with that
    // id, else the shared empty configuration.
    void load(int id);
    // Selects the configuration of that name, adding it empty with a fresh id when the repository
    // has none, and empties it. Throws ControlMapInvalidName for a name that cannot be a
    // configuration's; nothing is selected then.
    void create(const std::string& name);
    // Adds a copy of the current configuration (of the shared empty one when none is current) under
    // name with a fresh id and selects it. Throws ControlMapAlreadyExists (ControlMapInvalidName)
    // when the name is taken (refused); the selection stays.
    void duplicate(const std::string& name);
    // Removes the current configuration from the repository; every client that had it current
    // moves to the new default, or to the shared empty configuration when there is none. Throws
    // ControlMapNotFound when the current configuration is not in the repository (the shared empty
    // one); nothing changes then. Nothing without a configuration.
    void remove();

    // Plug-in class.

    ControlMap* getDefault() const; // the repository's default, null when none
    // Stores the current configuration back into the repository under its name; nothing when there
    // is no configuration or the repository has none of its name.
    void save();
    // Writes the current configuration, as the repository holds it, to its file now
    // (ControlMapRepository::write); fails without a configuration. The client lock is not held
    // while the file is written.
    juce::Result write();
    // The current configuration's id, -1 without one; read under the client lock, for the state
    // chunk's control-map id, which may be written on another thread than the editor's.
    int getCurrentMapId() const;

    // The parameter being learnt or set up in the learn window; -1 for none. Set through
    // setLearntParameter; read directly by the editor's bridge on the GUI thread.
    int mLearntParameter = -1;

private:
    int mLearntControlId = -1; // the control last learnt, assigned or found for mLearntParameter
    Type mLearntType = kTypeNone;
    float mPendingMin = ControlMap::kDefaultMinValue; // bounds shown while the learnt parameter
    float mPendingMax = ControlMap::kDefaultMaxValue; // has no control

public:
    // The current configuration, not owned; null until one is selected. Changed only by the
    // selecting operations above, under the client lock.
    ControlMap* mCurrentMap = nullptr;
    // Learn mode of this instance: written by the editor, read by the instance's controller
    // dispatch on the audio thread; a change takes effect at the next controller.
    std::atomic<bool> mLearnMode{false};

private:
    using RowGetter = float (ControlMap::*)(Type, int, int) const;
    using RowSetter = void (ControlMap::*)(Type, int, int, float);

    // Makes map current and rebuilds the smoothing state from it. Client lock held.
    void select(ControlMap* map);
    // getMin and getMax: the row's bound, or pending.
    float getBound(RowGetter getRow, float pending, Type type, int id, int param) const;
    // setMin and setMax: the learnt row's bound, or pending while the learnt parameter has no
    // control.
    void setBound(RowSetter setRow, float& pending, float value);

    ControlMapSmoothingState mSmoothingState;
    RefCountedSingleton<ControlMapRepository>::Reference mRepository;
};
