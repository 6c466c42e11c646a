/*
 * Implements each instance's client. The audio-thread entry points only try gControlMapClientMutex
 * and then gControlMapMutex. The editor operations block on the client lock and switch the current
 * configuration through select, which also rebuilds the smoothing state. A process-wide list of
 * clients lets remove repoint every instance using a configuration before the repository frees it.
 * No repository call is made while gControlMapMutex is held, which keeps the lock order client,
 * repository, map.
 */
#include "midimap/ControlMapClient.h"

#include <algorithm>

// Recursive so that create and duplicate can call load, and load can call select, while the lock
// is already held.
std::recursive_mutex gControlMapClientMutex;

namespace {

using Repository = RefCountedSingleton<ControlMapRepository>;

// Every client of the process, so that a removal can move each one off the removed configuration.
// Guarded by gControlMapClientMutex.
std::vector<ControlMapClient*>& allClients() {
    static std::vector<ControlMapClient*> clients;
    return clients;
}

} // namespace

ControlMapClient::ControlMapClient() : mRepository(Repository::getInstance()) {
    std::lock_guard lock(gControlMapClientMutex);
    allClients().push_back(this);
}

ControlMapClient::~ControlMapClient() {
    std::lock_guard lock(gControlMapClientMutex);
    auto& clients = allClients();
    // The removal runs under the lock, so a concurrent remove never walks a client that is being
    // destroyed.
    clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
    // The repository reference goes next (the last one writes every configuration), then the
    // smoothing state.
}

void ControlMapClient::learn(Type type, int id, float value) noexcept {
    // Both locks are only tried. When one is busy this movement is dropped, and the control's next
    // movement tries again.
    std::unique_lock clientLock(gControlMapClientMutex, std::try_to_lock);
    if (!clientLock.owns_lock() || mCurrentMap == nullptr) {
        return;
    }
    if (!mLearnMode || mLearntParameter < 0) {
        return;
    }
    {
        std::unique_lock mapLock(gControlMapMutex, std::try_to_lock);
        if (!mapLock.owns_lock()) {
            return; // busy: this movement is not learnt
        }
        // Control ids alone are compared: CC and NRPN ids never coincide.
        if (mCurrentMap->hasEntry(type, id, mLearntParameter) || mLearntControlId == id) {
            return;
        }
    }
    // The map lock's scope has ended, because the lock-free ring's push needs no lock.
    mCurrentMap->requestForAssignment(type, id, mLearntParameter, value);
    mLearntControlId = id;
    mLearntType = type;
}

void ControlMapClient::processControl(Type type, int id, float value) noexcept {
    std::unique_lock lock(gControlMapClientMutex, std::try_to_lock);
    if (!lock.owns_lock() || mCurrentMap == nullptr) {
        return;
    }
    // The catch keeps any exception from leaving the audio thread's call; the value being handled
    // is lost with it.
    try {
        mCurrentMap->processControl(&mSmoothingState, type, id, value);
    } catch (...) {
        // The audio thread drops it with the value.
    }
}

void ControlMapClient::processMapping(ControlMapHandler* handler) noexcept {
    std::unique_lock lock(gControlMapClientMutex, std::try_to_lock);
    if (!lock.owns_lock() || mCurrentMap == nullptr) {
        return;
    }
    mSmoothingState.processMapping(handler);
}

void ControlMapClient::handleAssignmentRequest() {
    // Blocks on the client lock, so the configuration cannot be switched while its ring is drained
    // into rows and smoothing entries.
    std::lock_guard lock(gControlMapClientMutex);
    if (mCurrentMap != nullptr) {
        mCurrentMap->handleAssignmentRequest(&mSmoothingState);
    }
}

void ControlMapClient::setLearntParameter(int param) {
    std::lock_guard lock(gControlMapClientMutex);
    if (mCurrentMap == nullptr) {
        return;
    }
    mLearntParameter = param;
    // The learnt control starts as whatever param is already mapped to, or -1 and kTypeNone. In
    // that second case setMin and setMax write the pending bounds.
    mLearntControlId = mCurrentMap->getControlId(param);
    mLearntType = mCurrentMap->getControlType(param);
}

Type ControlMapClient::getControlType(int param) const {
    return mCurrentMap == nullptr ? kTypeNone : mCurrentMap->getControlType(param);
}

int ControlMapClient::getControlId(int param) const {
    return mCurrentMap == nullptr ? -1 : mCurrentMap->getControlId(param);
}

float ControlMapClient::getMin(Type type, int id, int param) const {
    return getBound(&ControlMap::getMin, mPendingMin, type, id, param);
}

float ControlMapClient::getMax(Type type, int id, int param) const {
    return getBound(&ControlMap::getMax, mPendingMax, type, id, param);
}

void ControlMapClient::setMin(float value) {
    setBound(&ControlMap::setMin, mPendingMin, value);
}

void ControlMapClient::setMax(float value) {
    setBound(&ControlMap::setMax, mPendingMax, value);
}

float ControlMapClient::getBound(RowGetter getRow, float pending, Type type, int id, int param) const {
    if (mCurrentMap == nullptr || type == kTypeNone || id < 0 || param < 0) {
        return pending;
    }
    return (mCurrentMap->*getRow)(type, id, param);
}

void ControlMapClient::setBound(RowSetter setRow, float& pending, float value) {
    std::lock_guard lock(gControlMapClientMutex);
    if (mCurrentMap == nullptr) {
        return;
    }
    // A learnt control edits the row (mLearntType, mLearntControlId, mLearntParameter); ControlMap
    // ignores the value when that row does not exist.
    if (mLearntType != kTypeNone && mLearntControlId >= 0) {
        (mCurrentMap->*setRow)(mLearntType, mLearntControlId, mLearntParameter, value);
    } else {
        pending = value;
    }
}

void ControlMapClient::clear(int param) {
    std::lock_guard lock(gControlMapClientMutex);
    if (mCurrentMap == nullptr) {
        return;
    }
    mCurrentMap->removeParameter(param);
    // Forgetting the learnt control sends later setMin and setMax calls to the pending bounds.
    mLearntControlId = -1;
    mLearntType = kTypeNone;
    mSmoothingState.clear(param);
}

void ControlMapClient::assign(Type type, int id, int param) {
    std::lock_guard lock(gControlMapClientMutex);
    if (mCurrentMap == nullptr) {
        return;
    }
    mCurrentMap->addEntry(type, id, param);
    mLearntControlId = id;
    mLearntType = type;
    // Unlike a learn request, the parameter gets its smoothing entry at once and is not aimed at
    // the control's position.
    mSmoothingState.insert(param);
}

bool ControlMapClient::isCurrent(const ControlMap& map) const {
    return mCurrentMap != nullptr && mCurrentMap->mId == map.mId;
}

ControlMap* ControlMapClient::getControlMap(const std::string& name) const {
    return mRepository->get(name);
}

int ControlMapClient::getConfigCount() const {
    return static_cast<int>(mRepository->getConfigNames().size());
}

std::vector<std::string> ControlMapClient::getConfigNames() const {
    return mRepository->getConfigNames();
}

void ControlMapClient::load(const std::string& name) {
    std::lock_guard lock(gControlMapClientMutex);
    select(mRepository->get(name));
}

void ControlMapClient::load(int id) {
    std::lock_guard lock(gControlMapClientMutex);
    select(mRepository->get(mRepository->getConfigName(id)));
}

void ControlMapClient::create(const std::string& name) {
    std::lock_guard lock(gControlMapClientMutex);
    // An existing name is reused rather than refused, so create on a present configuration wipes
    // its rows.
    if (!mRepository->exists(name)) {
        mRepository->add(name, ControlMap(mRepository->takeAvailableId(), name));
    }
    load(name);
    // select inside load rebuilt the smoothing state from the rows before they were cleared, hence
    // the second load below.
    mCurrentMap->clear();
    // The emptied configuration drives nothing any more.
    mSmoothingState.load(mCurrentMap);
}

void ControlMapClient::duplicate(const std::string& name) {
    std::lock_guard lock(gControlMapClientMutex);
    const ControlMap* source = mCurrentMap != nullptr ? mCurrentMap : ControlMapRepository::getEmptyMap();
    const int id = mRepository->takeAvailableId();
    // The lambda holds gControlMapMutex only while the copy is made. The lock is released before
    // the repository call, keeping the map lock last in the order.
    ControlMap copy = [source] {
        std::lock_guard mapLock(gControlMapMutex);
        return *source;
    }();
    copy.mId = id;
    copy.mName = name;
    mRepository->add(name, copy); // releases the id when it throws
    load(name);
}

void ControlMapClient::remove() {
    std::lock_guard lock(gControlMapClientMutex);
    if (mCurrentMap == nullptr) {
        return;
    }
    ControlMap* const removed = mCurrentMap;
    const std::string name = removed->mName;

    // Every client on the removed configuration is parked on the shared empty one before the
    // repository frees it; with the client lock held no audio thread uses either meanwhile.
    ControlMap* const emptyMap = ControlMapRepository::getEmptyMap();
    std::vector<ControlMapClient*> moved;
    for (ControlMapClient* client : allClients()) {
        if (client->mCurrentMap == removed) {
            moved.push_back(client);
            client->mCurrentMap = emptyMap;
        }
    }
    try {
        mRepository->remove(name);
    } catch (...) {
        // Not in the repository (the shared empty configuration): nothing was freed or changed.
        for (ControlMapClient* client : moved) {
            client->mCurrentMap = removed;
        }
        throw;
    }

    // The fallback is read only once the removal has succeeded; each moved client then rebuilds
    // its own smoothing state through select.
    ControlMap* const fallback = mRepository->getDefault();
    for (ControlMapClient* client : moved) {
        client->select(fallback != nullptr ? fallback : emptyMap);
    }
}

ControlMap* ControlMapClient::getDefault() const {
    return mRepository->getDefault();
}

void ControlMapClient::save() {
    std::lock_guard lock(gControlMapClientMutex);
    if (mCurrentMap != nullptr && mRepository->exists(mCurrentMap->mName)) {
        mRepository->update(mCurrentMap->mName, *mCurrentMap);
    }
}

juce::Result ControlMapClient::write() {
    std::string name;
    {
        std::lock_guard lock(gControlMapClientMutex);
        if (mCurrentMap == nullptr) {
            return juce::Result::fail("no configuration is current");
        }
        std::lock_guard mapLock(gControlMapMutex);
        name = mCurrentMap->mName;
    }
    return mRepository->write(name);
}

int ControlMapClient::getCurrentMapId() const {
    std::lock_guard lock(gControlMapClientMutex);
    return mCurrentMap == nullptr ? -1 : mCurrentMap->mId;
}

void ControlMapClient::select(ControlMap* map) {
    // Callers hold the client lock, so an audio thread never pairs the new configuration with the
    // old smoothing state.
    mCurrentMap = map;
    mSmoothingState.load(map);
}
