// One host session with one plug-in instance, in a process of its own, on the data directory that
// XDG_CONFIG_HOME gives; ControlMapRestartTest runs it once per session, so that what a session
// finds comes from the disk alone.
//
//   probe save NAME CONTROLLER PARAMETER
//       The learn menu's "Save Config As" with NAME, then learning: the learn button on, the
//       parameter's knob clicked, the controller moved on the MIDI input, the editor's idle. The
//       instance then goes, as when the host quits.
//   probe report FILE
//       Writes to FILE the instance's current configuration ("current NAME" or "current none") and
//       then every configuration of the repository in name order with its rows, one line each:
//       "NAME: cc 7 -> 10 [0, 1]; ...".
//
// Exit status 0 when the session ran, 2 for bad arguments, 3 when the instance has no control maps.
#include "midimap/ControlManager.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"
#include "plugin/ControlMapAccess.h"
#include "plugin/MidiTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct DeleteInstance {
    void operator()(CDuziraz* instance) const { delete instance; }
};

std::string rowsOf(const ControlMap& map) {
    std::ostringstream text;
    const char* separator = "";
    for (const auto& [key, entry] : map.getEntries()) {
        text << separator << ControlMap::kTypeAttributes[key.first] << ' ' << key.second << " -> "
             << entry.param << " [" << entry.min << ", " << entry.max << ']';
        separator = "; ";
    }
    return text.str();
}

int save(CDuziraz& instance, ControlMapClient& client, const std::string& name, int controller,
         int parameter) {
    client.duplicate(name); // "Save Config As"
    client.mLearnMode = true;
    client.setLearntParameter(parameter);
    fluxtest::ListeMidi midi;
    midi.ajoute(0xB0, static_cast<unsigned char>(controller), 100);
    instance.processEvents(midi.liste());
    client.handleAssignmentRequest();
    client.mLearnMode = false;
    return 0;
}

int report(ControlMapClient& client, const std::string& path) {
    std::ofstream out(path);
    out << "current " << (client.mCurrentMap != nullptr ? client.mCurrentMap->mName : "none") << '\n';
    for (const std::string& name : client.getConfigNames()) {
        out << name << ": " << rowsOf(*client.getControlMap(name)) << '\n';
    }
    return out.good() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "save" && argc == 5) || (command == "report" && argc == 3))) {
        return 2;
    }
    fluxtest::FakeHost host;
    std::unique_ptr<CDuziraz, DeleteInstance> instance(new CDuziraz(fluxtest::FakeHost::callback));
    ControlManager* manager = instance->Cartes()->Manager();
    if (manager == nullptr) {
        return 3;
    }
    if (command == "save") {
        return save(*instance, manager->mClient, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    return report(manager->mClient, argv[2]);
}
