// Fuzz target of the state chunk a host hands back: the input is the chunk, given through the
// effect's dispatcher (effSetChunk) to a live instance, which then plays a note, renders and answers
// its own chunk. Besides the sanitizers' faults, it traps when the chunk it answers is not whole.
#include "MidiTestSupport.h"
#include "plugin/CDuziraz.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Detruit {
    void operator()(CDuziraz* p) const { delete p; }
};

// One instance that lives as long as the process, so that every input finds the process-wide
// objects made, as a host's later instances do.
void GardeObjetsPartages() {
    static const std::unique_ptr<CDuziraz, Detruit> ancre = [] {
        fluxtest::DossierDonneesTemporaire();
        return std::unique_ptr<CDuziraz, Detruit>(new CDuziraz(nullptr));
    }();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GardeObjetsPartages();
    std::unique_ptr<CDuziraz, Detruit> instance(new CDuziraz(nullptr));
    AEffect* e = instance->getAeffect();
    std::vector<uint8_t> chunk(data, data + size); // the host's buffer, which the plug-in may not keep
    e->dispatcher(e, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);

    fluxtest::ListeMidi notes;
    notes.ajoute(0x90, 60, 100, 0).ajoute(0x90, 67, 90, 100).ajoute(0x80, 60, 0, 300);
    e->dispatcher(e, effProcessEvents, 0, 0, notes.liste(), 0.0f);
    std::vector<float> g(512), d(512);
    float* sorties[2] = {g.data(), d.data()};
    e->processReplacing(e, nullptr, sorties, 512);
    e->processReplacing(e, nullptr, sorties, 512);

    void* reponse = nullptr;
    if (e->dispatcher(e, effGetChunk, 0, 0, &reponse, 0.0f) != static_cast<VstIntPtr>(sizeof(PatchRecord)) ||
        reponse == nullptr)
        __builtin_trap();
    return 0;
}
