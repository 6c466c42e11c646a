#pragma once

#include <map>

// Per-instance smoothing entries of the parameters that the current control-map configuration
// drives, by parameter index. The audio thread only updates existing entries in place; entries are
// added and removed on the GUI thread.
class ControlMapSmoothingState {
public:
    struct Entry {
        bool active = false;  // the value is still moving towards target
        float target = 0.0f;  // where the control last put the parameter
        float current = 0.0f; // the smoothed value last handed to the instrument
    };

    // Adds a resting entry (false, 0.0, 0.0) unless the parameter has one.
    void insert(int param) { mEntries.try_emplace(param); }

    // Aims an existing entry at target and marks it moving; nothing for a parameter without entry,
    // so a control drives only parameters that have entries. Never allocates.
    void setTargetValue(int param, float target) {
        if (const auto it = mEntries.find(param); it != mEntries.end()) {
            it->second.target = target;
            it->second.active = true;
        }
    }

    // The parameter's entry, or null.
    const Entry* find(int param) const {
        const auto it = mEntries.find(param);
        return it == mEntries.end() ? nullptr : &it->second;
    }

    const std::map<int, Entry>& getEntries() const { return mEntries; }

private:
    std::map<int, Entry> mEntries;
};
