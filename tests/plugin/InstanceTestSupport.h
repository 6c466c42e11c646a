// Helpers of the plug-in instance tests that build CDuziraz directly: an editor that records what
// the instance tells it and a control-map access with settable map ids.
#pragma once

#include "MidiTestSupport.h"
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/VstAbi.h"
#include "plugin/CDuziraz.h"
#include "plugin/ControlMapAccess.h"
#include "plugin/EditeurInstrument.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fluxtest {

// What the instance told its editor, in order.
struct JournalEditeur {
    // Each setParameter call as an (index, value) pair, in call order.
    std::vector<std::pair<int, float>> parametres;
    // The other editor calls as text in call order, such as "on 60", "channel 3" or
    // "programChanged".
    std::vector<std::string> appels;
    // What onWheel returns, so a test can choose whether the editor takes the wheel; true unless a
    // test sets it.
    bool roue = true;
};

// One journal for the whole process, shared by every recorder; nothing here clears it, so entries
// add up across instances.
inline JournalEditeur& Journal() {
    static JournalEditeur journal;
    return journal;
}

class EditeurEnregistreur final : public AEffEditor, public EditeurInstrument {
public:
    explicit EditeurEnregistreur(AudioEffect* effet) : AEffEditor(effet) {}
    // The recorder is itself the VST editor, so it returns itself.
    AEffEditor* vstEditor() override { return this; }
    void setParameter(int index, float value) override { Journal().parametres.emplace_back(index, value); }
    void sendNoteOn(long note) override { Journal().appels.push_back("on " + std::to_string(note)); }
    void sendNoteOff(long note) override { Journal().appels.push_back("off " + std::to_string(note)); }
    void programChanged() override { Journal().appels.push_back("programChanged"); }
    void bankListChanged() override { Journal().appels.push_back("bankListChanged"); }
    void MidiChannelChanged(long channel) override {
        Journal().appels.push_back("channel " + std::to_string(channel));
    }
    bool onWheel(float distance) override {
        // std::to_string writes a float with six decimals: a distance of 1.5 is logged as "wheel
        // 1.500000".
        Journal().appels.push_back("wheel " + std::to_string(distance));
        return Journal().roue;
    }
};

// Gives the instance to the editor as its AudioEffect.
inline EditeurInstrument* FabriqueEnregistreur(CDuziraz& instance) {
    return new EditeurEnregistreur(&instance);
}

// A factory that makes no editor.
inline EditeurInstrument* FabriqueEchec(CDuziraz&) {
    return nullptr;
}

// A control-map access whose current and default ids the test sets; records the loads.
struct EtatCartes {
    // -1 for both ids until a test sets them.
    int courant = -1;
    int defaut = -1;
    // Each id passed to load, in order.
    std::vector<int> charges;
};

inline EtatCartes& Cartes() {
    static EtatCartes etat;
    return etat;
}

// Only the map ids and load go through Cartes(); the other members do nothing or return false.
class CartesTest final : public ControlMapAccess {
public:
    void openRepository(const juce::File&) override {}
    bool parseNRPN(int, int) override { return false; }
    int currentMapId() const override { return Cartes().courant; }
    int defaultMapId() override { return Cartes().defaut; }
    void load(int id) override { Cartes().charges.push_back(id); }
    bool isLearning() const override { return false; }
    void learn(Type, int, float) override {}
    void processControl(Type, int, float) override {}
    void processMapping(Receiver&) override {}
};

// Ignores the listener; every access made shares the one Cartes() state.
inline std::unique_ptr<ControlMapAccess> FabriqueCartesTest(MidiNRPNListener*) {
    return std::make_unique<CartesTest>();
}

} // namespace fluxtest
