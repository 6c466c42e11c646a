/*
 * Fills the smoothing entries from a control map's keys and, once per call, moves each active
 * entry one step towards its target, handing the new value to the handler.
 */
#include "midimap/ControlMapSmoothingState.h"

#include "midimap/ControlMap.h"
#include "midimap/ControlMapHandler.h"
#include "midimap/ControlSmoothing.h"

#include <cmath>
#include <mutex>

void ControlMapSmoothingState::load(const ControlMap* map) {
    if (map == nullptr) {
        return;
    }
    // The map's keys are read under the same lock that guards the entries, and every earlier entry
    // is dropped, moving or not.
    std::lock_guard lock(gControlMapMutex);
    mEntries.clear();
    for (const auto& item : map->getParameterKeys()) {
        insert(item.first);
    }
}

void ControlMapSmoothingState::processMapping(ControlMapHandler* handler) noexcept {
    for (auto& [param, entry] : mEntries) {
        if (!entry.active) {
            continue;
        }
        const float next = ControlSmoothing::process(entry.target, entry.current);
        // Example: target 1.0 and current 0.997 give a gap of 0.003. That is under 0.05, so the
        // slow step gives about 0.99701, within 0.005 of the target. The entry snaps to 1.0, stops
        // being active, and the handler still receives 1.0.
        if (std::fabs(next - entry.target) < kSmoothingActiveEpsilon) {
            entry.active = false;
            entry.current = entry.target;
        } else {
            entry.current = next;
        }
        // With a null handler the entries are still updated and snapped.
        if (handler == nullptr) {
            continue;
        }
        try {
            handler->handleControl(param, entry.current);
        } catch (...) {
            // The audio thread drops it: the value is already stored, the next step goes on.
        }
    }
}
