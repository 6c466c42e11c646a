// Helpers of the plug-in instance tests that build CDuziraz directly: a temporary data directory,
// an editor that records what the instance tells it, a control-map access with a settable map id,
// and MIDI event lists.
#pragma once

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

// Points XDG_CONFIG_HOME at a fresh folder for the life of the process (the data directory).
inline void DossierDonneesTemporaire() {
    static const std::string dossier = [] {
        const auto d = std::filesystem::temp_directory_path() /
                       ("fluxgrid-instance-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    ::setenv("XDG_CONFIG_HOME", dossier.c_str(), 1);
}

// What the instance told its editor, in order.
struct JournalEditeur {
    std::vector<std::pair<int, float>> parametres;
    std::vector<std::string> appels;
    bool roue = true;
};

inline JournalEditeur& Journal() {
    static JournalEditeur journal;
    return journal;
}

class EditeurEnregistreur final : public AEffEditor, public EditeurInstrument {
public:
    explicit EditeurEnregistreur(AudioEffect* effet) : AEffEditor(effet) {}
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
        Journal().appels.push_back("wheel " + std::to_string(distance));
        return Journal().roue;
    }
};

inline EditeurInstrument* FabriqueEnregistreur(CDuziraz& instance) {
    return new EditeurEnregistreur(&instance);
}

inline EditeurInstrument* FabriqueEchec(CDuziraz&) {
    return nullptr;
}

// A control-map access whose current and default ids the test sets; records the loads.
struct EtatCartes {
    int courant = -1;
    int defaut = -1;
    std::vector<int> charges;
};

inline EtatCartes& Cartes() {
    static EtatCartes etat;
    return etat;
}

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

inline std::unique_ptr<ControlMapAccess> FabriqueCartesTest(MidiNRPNListener*) {
    return std::make_unique<CartesTest>();
}

// A list of MIDI events for processEvents.
class ListeMidi {
public:
    ListeMidi& ajoute(unsigned char statut, unsigned char d1, unsigned char d2, VstInt32 decalage = 0) {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        m.deltaFrames = decalage;
        m.midiData[0] = static_cast<char>(statut);
        m.midiData[1] = static_cast<char>(d1);
        m.midiData[2] = static_cast<char>(d2);
        evenements.push_back(m);
        return *this;
    }

    VstEvents* liste() {
        memoire.assign(sizeof(VstEvents) + sizeof(VstEvent*) * evenements.size(), 0);
        auto* l = reinterpret_cast<VstEvents*>(memoire.data());
        l->numEvents = static_cast<VstInt32>(evenements.size());
        // The host's array runs past the two entries the record declares.
        VstEvent** tableau = l->events;
        for (std::size_t i = 0; i < evenements.size(); ++i) {
            tableau[i] = reinterpret_cast<VstEvent*>(&evenements[i]);
        }
        return l;
    }

private:
    std::vector<VstMidiEvent> evenements;
    std::vector<unsigned char> memoire;
};

} // namespace fluxtest
