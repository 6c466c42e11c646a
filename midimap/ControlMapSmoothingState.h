#pragma once

#include <map>

class ControlMap;
class ControlMapHandler;

// Per-instance smoothing entries of the parameters that the current control-map configuration
// drives, by parameter index. The audio thread only updates existing entries in place
// (setTargetValue, processMapping); entries are added and removed on the GUI thread. The owning
// client's lock guards it.
class ControlMapSmoothingState {
public:
    struct Entry {
        bool active = false;  // the value is still moving towards target
        float target = 0.0f;  // where the control last put the parameter
        float current = 0.0f; // the smoothed value last handed to the instrument
    };

    // A value that comes this close to its target snaps onto it, and its entry rests.
    static constexpr float kSmoothingActiveEpsilon = 0.005f;

    // Adds a resting entry (false, 0.0, 0.0) unless the parameter has one.
    void insert(int param) { mEntries.try_emplace(param); }

    // Drops every entry and adds a resting one for each parameter that map drives, read under
    // gControlMapMutex. Nothing for a null map.
    void load(const ControlMap* map);

    // Drops the parameter's entry.
    void clear(int param) { mEntries.erase(param); }

    // Aims an existing entry at target and marks it moving; nothing for a parameter without entry,
    // so a control drives only parameters that have entries. Never allocates.
    void setTargetValue(int param, float target) {
        if (const auto it = mEntries.find(param); it != mEntries.end()) {
            it->second.target = target;
            it->second.active = true;
        }
    }

    // One smoothing step (ControlSmoothing::process) of every moving entry, in ascending parameter
    // order, each new value handed to handler (may be null). An exception of the handler is dropped;
    // the other entries still get their value. Audio thread: never blocks or allocates.
    void processMapping(ControlMapHandler* handler) noexcept;

    // The parameter's entry, or null.
    const Entry* find(int param) const {
        const auto it = mEntries.find(param);
        return it == mEntries.end() ? nullptr : &it->second;
    }

    const std::map<int, Entry>& getEntries() const { return mEntries; }

private:
    std::map<int, Entry> mEntries;
};
