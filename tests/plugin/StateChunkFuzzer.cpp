// Fuzz target of the state chunk a host hands back: the input is the chunk, given through the
// effect's dispatcher (effSetChunk) to a live instance (one kept for the run, see FuzzInstance.h),
// which then plays a note, renders and answers its own chunk. Besides the sanitizers' faults, it
// traps when the chunk it answers is not whole.
#include "FuzzInstance.h"

#include <cstdint>
#include <vector>

namespace {

void Joue(AEffect* e, const uint8_t* data, size_t size, fluxtest::Empreinte& empreinte) {
    std::vector<uint8_t> chunk(data, data + size); // the host's buffer, which the plug-in may not keep
    e->dispatcher(e, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);

    fluxtest::ListeMidi notes;
    notes.ajoute(0x90, 60, 100, 0).ajoute(0x90, 67, 90, 100).ajoute(0x80, 60, 0, 300);
    e->dispatcher(e, effProcessEvents, 0, 0, notes.liste(), 0.0f);
    std::vector<float> g(512), d(512);
    float* sorties[2] = {g.data(), d.data()};
    e->processReplacing(e, nullptr, sorties, 512);
    e->processReplacing(e, nullptr, sorties, 512);
    fluxtest::AjouteChunk(e, empreinte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fluxtest::InstanceFuzz instance;
    instance.joue(Joue, data, size);
    return 0;
}
