/*
 * Implements one control-map configuration: control validation, the two indexes that every edit
 * keeps in step, the audio-thread mapping of a control value onto its parameters, and the draining
 * of the learn ring. Edits lock gControlMapMutex. Because that mutex is recursive, addEntry and
 * removeParameter can call removeEntry while still holding it. Requests pushed by the audio thread
 * become rows only when handleAssignmentRequest drains them: it adds each row and then aims the
 * control's parameters through processControl.
 */
#include "midimap/ControlMap.h"

#include "midimap/ControlMapSmoothingState.h"

#include <algorithm>

std::recursive_mutex gControlMapMutex;

bool ControlMap::isValidControl(Type type, int id) {
    // kTypeNone accepts any id from 0 to kLastNRPNId, so a row of unknown type keeps its CC or
    // NRPN id. CC id 128 fails the CC case and NRPN id 127 fails the NRPN case. A value outside
    // the three enumerators falls through to false.
    switch (type) {
    case kTypeNone:
        return id >= 0 && id <= kLastNRPNId;
    case kTypeCC:
        return id >= 0 && id <= kLastCCId;
    case kTypeNRPN:
        return id >= kFirstNRPNId && id <= kLastNRPNId;
    }
    return false;
}

ControlMap::ControlMap(int id, std::string name) : mId(id), mName(std::move(name)) {}

template <typename Entries>
auto ControlMap::findIn(Entries& entries, Type type, int id, int param) -> decltype(entries.begin()) {
    const auto [first, last] = entries.equal_range(ControlKey{type, id});
    if (first == last) {
        return entries.end();
    }
    if (param < 0) {
        return first;
    }
    const auto row =
        std::find_if(first, last, [param](const auto& item) { return item.second.param == param; });
    return row == last ? entries.end() : row;
}

ControlMap::EntryMap::const_iterator ControlMap::findEntry(Type type, int id, int param) const {
    return findIn(mEntries, type, id, param);
}

bool ControlMap::hasEntry(Type type, int id, int param) const {
    // Answers from mParamToKey alone, relying on the invariant that a parameter's key there
    // matches its single row in mEntries.
    const auto it = mParamToKey.find(param);
    return it != mParamToKey.end() && it->second == ControlKey{type, id};
}

ControlKey ControlMap::getKey(int param) const {
    const auto it = mParamToKey.find(param);
    return it == mParamToKey.end() ? kNullKey : it->second;
}

bool ControlMap::isMapped(int param) const {
    return mParamToKey.count(param) != 0;
}

Type ControlMap::getControlType(int param) const {
    return getKey(param).first;
}

int ControlMap::getControlId(int param) const {
    return getKey(param).second;
}

void ControlMap::addEntry(Type type, int id, int param) {
    std::lock_guard lock(gControlMapMutex);
    if (!isValidControl(type, id)) {
        return;
    }
    const ControlKey key{type, id};
    // A parameter holds one control, so its row on another control is dropped first. Moving param
    // 5 from CC 1 to CC 2 leaves CC 1's other rows alone and gives param 5 a fresh 0..1 range.
    if (const auto old = mParamToKey.find(param); old != mParamToKey.end()) {
        if (old->second == key) {
            return;
        }
        const ControlKey oldKey = old->second;
        removeEntry(oldKey.first, oldKey.second, param);
    }
    // A multimap inserts behind the rows of an equal key, so a control's rows keep insertion order.
    mEntries.emplace(key, ControlMapEntry{param, kDefaultMinValue, kDefaultMaxValue});
    mParamToKey[param] = key;
}

void ControlMap::removeEntry(Type type, int id, int param) {
    std::lock_guard lock(gControlMapMutex);
    if (param >= 0) {
        const auto row = findIn(mEntries, type, id, param);
        if (row == mEntries.end()) {
            return;
        }
        mEntries.erase(row);
        mParamToKey.erase(param);
        return;
    }
    const auto [first, last] = mEntries.equal_range(ControlKey{type, id});
    // The reverse entries are erased before the rows, while the range's iterators can still reach
    // each row's param.
    for (auto row = first; row != last; ++row) {
        mParamToKey.erase(row->second.param);
    }
    mEntries.erase(first, last);
}

void ControlMap::removeParameter(int param) {
    std::lock_guard lock(gControlMapMutex);
    const auto it = mParamToKey.find(param);
    if (it == mParamToKey.end()) {
        return;
    }
    const ControlKey key = it->second;
    removeEntry(key.first, key.second, param);
}

void ControlMap::clear() {
    std::lock_guard lock(gControlMapMutex);
    mEntries.clear();
    mParamToKey.clear();
}

void ControlMap::setMin(Type type, int id, int param, float value) {
    std::lock_guard lock(gControlMapMutex);
    if (const auto row = findIn(mEntries, type, id, param); row != mEntries.end()) {
        row->second.min = value;
    }
}

void ControlMap::setMax(Type type, int id, int param, float value) {
    std::lock_guard lock(gControlMapMutex);
    if (const auto row = findIn(mEntries, type, id, param); row != mEntries.end()) {
        row->second.max = value;
    }
}

float ControlMap::getMin(Type type, int id, int param) const {
    std::lock_guard lock(gControlMapMutex);
    const auto row = findEntry(type, id, param);
    return row == mEntries.end() ? kDefaultMinValue : row->second.min;
}

float ControlMap::getMax(Type type, int id, int param) const {
    std::lock_guard lock(gControlMapMutex);
    const auto row = findEntry(type, id, param);
    return row == mEntries.end() ? kDefaultMaxValue : row->second.max;
}

void ControlMap::processControl(ControlMapSmoothingState* state, Type type, int id, float value) {
    std::unique_lock lock(gControlMapMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return; // busy: this value is dropped, the control's next value is applied
    }
    if (state == nullptr) {
        return;
    }
    // Each row maps the value on its own. For example, value 0.5 with min 0.2 and max 0.6 aims
    // that parameter at (0.6 - 0.2) * 0.5 + 0.2 = 0.4.
    const auto [first, last] = mEntries.equal_range(ControlKey{type, id});
    for (auto row = first; row != last; ++row) {
        state->setTargetValue(row->second.param, row->second.processTargetValue(value));
    }
}

void ControlMap::requestForAssignment(Type type, int id, int param, float value) {
    mAssignmentRequests.push(AssignmentRequest{type, id, param, value});
}

void ControlMap::handleAssignmentRequest(ControlMapSmoothingState* state) {
    AssignmentRequest request;
    // addEntry and processControl each take gControlMapMutex separately, so the audio thread can
    // run between requests. processControl here only tries the lock, so if the audio thread holds
    // it at that moment, that request's initial aim is skipped.
    while (mAssignmentRequests.pop(request)) {
        addEntry(request.type, request.id, request.param);
        // Aim every parameter of the control at its present position. The new parameter gets its
        // smoothing entry only afterwards, so it takes its first value from the next movement.
        processControl(state, request.type, request.id, request.value);
        if (state != nullptr) {
            state->insert(request.param);
        }
    }
}
