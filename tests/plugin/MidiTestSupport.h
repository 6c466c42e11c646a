// Helpers of the plug-in tests, shared by those that build the instance and those that load the
// bundles: a temporary data directory and MIDI event lists.
#pragma once

#include "platform/vst2/VstAbi.h"
#include "support/UniqueTempFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fluxtest {

// Points XDG_CONFIG_HOME at a fresh folder for the life of the process (the data directory),
// made for this process alone (mkdtemp): a folder named after the process id could be one that an
// earlier process of the same id left behind, with its library and control maps.
inline void DossierDonneesTemporaire() {
    static const std::string dossier = [] {
        std::string d = makeUniqueTempFolder("fluxgrid-instance");
        if (d.empty()) {
            std::abort();
        }
        return d;
    }();
    ::setenv("XDG_CONFIG_HOME", dossier.c_str(), 1);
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
