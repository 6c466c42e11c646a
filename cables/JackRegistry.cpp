/*
 * Keeps the plain jack pointers the connection menus list: one list without repeats, plus id maps
 * and category maps per signal type. addOutput and addInput file a jack under every map its signal
 * bits call for, and forget removes it from all of them by pointer. audioInputsFedBy answers which
 * audio inputs the instrument has connected to a given output.
 */
#include "cables/JackRegistry.h"

#include "cables/ACable.h"
#include "widgets/InstrumentInterface.h"

#include <algorithm>

namespace {

/// Erases every entry of `byId` holding `jack`.
template <typename Map> void eraseHolding(Map& byId, const ACable* jack) {
    // Entries are matched by address alone, so no member of the jack is read while it is taken
    // out.
    std::erase_if(byId,
                  [jack](const auto& entry) { return static_cast<const ACable*>(entry.second) == jack; });
}

void eraseFromCategories(JackRegistry::Category& categories, const ACable* jack) {
    // Each category drops every copy of the jack, and a category left empty is erased. erase
    // returns the following entry; otherwise the loop advances by hand.
    for (auto it = categories.begin(); it != categories.end();) {
        std::erase(it->second, jack);
        it = it->second.empty() ? categories.erase(it) : std::next(it);
    }
}

} // namespace

void JackRegistry::enter(ACable* jack) {
    // A linear search keeps jacks free of repeats when a jack is added again or as another kind.
    if (std::find(jacks.begin(), jacks.end(), jack) == jacks.end()) {
        jacks.push_back(jack);
    }
}

void JackRegistry::addOutput(ACableOutput* jack, const std::string& category) {
    // The category is also stored on the jack, which the status lines read back through
    // getCatName.
    jack->setCatName(category);
    enter(jack);
    const int32_t type = jack->getSignalType();
    // The type bits are tested independently, so an output carrying audio and trigger is entered
    // under both. Sync outputs get an id entry only.
    if (type & ACable::CABLE_TYPE_AUDIO) {
        audioOutputs[jack->getId()] = jack;
        audioOutputsByCategory[category].push_back(jack);
    }
    if (type & ACable::CABLE_TYPE_TRIGGER) {
        triggerOutputs[jack->getId()] = jack;
        triggerOutputsByCategory[category].push_back(jack);
    }
    if (type & ACable::CABLE_TYPE_SYNC) {
        syncOutputs[jack->getId()] = jack;
    }
}

void JackRegistry::addInput(ACableInput* jack, const std::string& category) {
    jack->setCatName(category);
    enter(jack);
    if (jack->getSignalType() & ACable::CABLE_TYPE_AUDIO) {
        audioInputs[jack->getId()] = jack;
        audioInputsByCategory[category].push_back(jack);
    }
}

void JackRegistry::forget(const ACable* jack) {
    std::erase(jacks, jack);
    eraseHolding(audioOutputs, jack);
    eraseHolding(triggerOutputs, jack);
    eraseHolding(syncOutputs, jack);
    eraseHolding(audioInputs, jack);
    eraseFromCategories(audioOutputsByCategory, jack);
    eraseFromCategories(audioInputsByCategory, jack);
    eraseFromCategories(triggerOutputsByCategory, jack);
}

std::vector<ACableInput*> JackRegistry::audioInputsFedBy(InstrumentInterface* instrument,
                                                         int outputId) const {
    std::vector<ACableInput*> fed;
    if (!instrument) {
        return fed;
    }
    for (const auto& [id, input] : audioInputs) {
        // An input counts as fed only when its parameter equals the output id exactly as a float.
        // A null instrument yields an empty list.
        if (instrument->getParameter(id) == static_cast<float>(outputId)) {
            fed.push_back(input);
        }
    }
    return fed;
}
