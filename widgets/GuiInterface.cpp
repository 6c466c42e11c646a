/*
 * Keeps a multimap from parameter id to receiver, and in each receiver a list of the bridges it is
 * registered with, so either side can detach from the other when it is destroyed. Every change to
 * the registry bumps a generation counter. fanOut copies the receivers of an id before calling
 * them, and once the counter has moved it checks that each later receiver is still registered. A
 * receiver may therefore register, unregister or be destroyed while a value is being handed out.
 */
#include "widgets/GuiInterface.h"

#include "widgets/AParameterReceptor.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Receivers

AParameterReceptor::~AParameterReceptor() {
    // Each bridge drops this receiver from its list (and so from `registries`) as it goes.
    while (!registries.empty()) {
        // removeAllRegistrations erases this bridge from `registries`, so each pass shortens the
        // list and the loop ends.
        registries.back()->removeAllRegistrations(this);
    }
}

void AParameterReceptor::setIntParameter(int, int) {}

// ---------------------------------------------------------------------------------------------
// Registry

GuiInterface::~GuiInterface() {
    // The registry is left as it is; only each receiver's back-link is dropped, so the receiver's
    // destructor will not call into this destroyed bridge.
    for (auto& entry : registry) {
        auto& list = entry.second->registries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void GuiInterface::setInstrumentInterface(InstrumentInterface* bridge) {
    instrument = bridge;
}

InstrumentInterface* GuiInterface::getInstrumentInterface() {
    return instrument;
}

void GuiInterface::addParameterListener(int id, AParameterReceptor* receiver) {
    if (!receiver) {
        return;
    }
    // Equal keys keep their insertion order: the new one goes after those under the id.
    registry.emplace(id, receiver);
    auto& list = receiver->registries;
    // A receiver registered under several ids of this bridge lists the bridge once.
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
    ++generation;
}

void GuiInterface::removeParameterListener(int id, AParameterReceptor* receiver) {
    auto range = registry.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == receiver) {
            registry.erase(it);
            ++generation;
            // Only the first match is erased, and the back-link is dropped only when no other
            // registration of the receiver remains here.
            forgetUnlessRegistered(receiver);
            return;
        }
    }
}

void GuiInterface::removeAllRegistrations(AParameterReceptor* receiver) {
    // erase returns the next iterator, which keeps the walk valid while entries are removed.
    for (auto it = registry.begin(); it != registry.end();) {
        if (it->second == receiver) {
            it = registry.erase(it);
            ++generation;
        } else {
            ++it;
        }
    }
    auto& list = receiver->registries;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void GuiInterface::forgetUnlessRegistered(AParameterReceptor* receiver) {
    // A linear scan of the whole registry, since it is keyed by id and not by receiver.
    for (const auto& entry : registry) {
        if (entry.second == receiver) {
            return;
        }
    }
    auto& list = receiver->registries;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int GuiInterface::countRegistrations(int id) const {
    return static_cast<int>(registry.count(id));
}

bool GuiInterface::isRegistered(int id, const AParameterReceptor* receiver) const {
    auto range = registry.equal_range(id);
    return std::any_of(range.first, range.second, [receiver](const auto& e) { return e.second == receiver; });
}

// ---------------------------------------------------------------------------------------------
// Hand-out

template <typename Call> void GuiInterface::fanOut(int id, Call call) {
    auto range = registry.equal_range(id);
    if (range.first == range.second) {
        return;
    }
    // The receivers of the id as they stand now; a receiver may rebuild panels while it takes
    // the value, so each later one is checked again once the registry has changed.
    constexpr std::size_t kInline = 16;
    // Up to 16 receivers are copied to a stack array. On the 17th, the first 16 move to the
    // vector, which then takes the rest. With 20 receivers, all 20 end up in the vector, which is
    // used for the calls.
    AParameterReceptor* inlineList[kInline];
    std::vector<AParameterReceptor*> longList;
    AParameterReceptor** receivers = inlineList;
    std::size_t count = 0;
    for (auto it = range.first; it != range.second; ++it) {
        if (count == kInline) {
            longList.assign(inlineList, inlineList + kInline);
        }
        if (count >= kInline) {
            longList.push_back(it->second);
        } else {
            inlineList[count] = it->second;
        }
        ++count;
    }
    if (count > kInline) {
        receivers = longList.data();
    }

    const uint64_t before = generation;
    for (std::size_t i = 0; i < count; ++i) {
        AParameterReceptor* receiver = receivers[i];
        // isRegistered is consulted only after a change, so an unchanged registry costs no lookup
        // per receiver.
        if (generation != before && !isRegistered(id, receiver)) {
            continue;
        }
        call(receiver);
    }
}

void GuiInterface::setParameter(int id, float value) {
    fanOut(id, [id, value](AParameterReceptor* r) { r->setParameter(id, value); });
}

void GuiInterface::setIntParameter(int id, int value) {
    fanOut(id, [id, value](AParameterReceptor* r) { r->setIntParameter(id, value); });
}

void GuiInterface::setHighlight(int id, float value) {
    fanOut(id, [value](AParameterReceptor* r) { r->setHighlight(value); });
}
