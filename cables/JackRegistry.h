// JackRegistry: the jacks the connection model knows, by signal type and by category.
//
// Id maps are ordered by ascending id, and a second jack entered under an id replaces the first
// there. Category maps are ordered by name (byte-wise), each list in order of entry; a jack
// entered twice stands twice in its list. Sync outputs have no category list, and only audio
// inputs are kept (the menus of trigger and sync inputs list outputs).
//
// The jacks belong to their panels: the registry holds plain pointers and forgets a jack when
// told that it goes.
//
// GUI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

class ACable;
class ACableInput;
class ACableOutput;
class InstrumentInterface;

class JackRegistry {
public:
    using Category = std::map<std::string, std::vector<ACable*>>;

    /// Enters an output under `category` by each signal bit it carries.
    void addOutput(ACableOutput* jack, const std::string& category);
    /// Enters an input under `category` when it carries audio.
    void addInput(ACableInput* jack, const std::string& category);
    /// Takes `jack` out of every map. Compares pointers only: the jack may be half destroyed.
    void forget(const ACable* jack);

    /// The audio inputs whose parameter holds exactly `outputId`, by ascending id.
    std::vector<ACableInput*> audioInputsFedBy(InstrumentInterface* instrument, int outputId) const;

    /// Every jack entered and not forgotten, once each.
    const std::vector<ACable*>& getJacks() const { return jacks; }
    const std::map<int, ACableOutput*>& getAudioOutputs() const { return audioOutputs; }
    const std::map<int, ACableInput*>& getAudioInputs() const { return audioInputs; }
    const std::map<int, ACableOutput*>& getTriggerOutputs() const { return triggerOutputs; }
    const std::map<int, ACableOutput*>& getSyncOutputs() const { return syncOutputs; }
    const Category& getAudioOutputsByCategory() const { return audioOutputsByCategory; }
    const Category& getAudioInputsByCategory() const { return audioInputsByCategory; }
    const Category& getTriggerOutputsByCategory() const { return triggerOutputsByCategory; }

private:
    /// Enters `jack` in `jacks` unless it stands there already.
    void enter(ACable* jack);

    std::map<int, ACableOutput*> audioOutputs;
    std::map<int, ACableInput*> audioInputs;
    Category audioOutputsByCategory;
    Category audioInputsByCategory;
    std::map<int, ACableOutput*> triggerOutputs;
    Category triggerOutputsByCategory;
    std::map<int, ACableOutput*> syncOutputs;
    std::vector<ACable*> jacks;
};
