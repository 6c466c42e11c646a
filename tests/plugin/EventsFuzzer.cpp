// Fuzz target of the MIDI events a host hands a live instance (one kept for the run, see
// FuzzInstance.h): the input is read as blocks, each a frame count and a list of events (MIDI
// bytes and a frame offset taken as they come, any offset included; now and then an event of
// another kind), handed through the effect's dispatcher (effProcessEvents) and followed by the
// block's rendering, alternately replacing and accumulating.
// Besides the sanitizers' faults, it traps when a replacing block leaves a frame unwritten or a
// block writes past its end.
#include "FuzzInstance.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kOctetsEvenement = 8; // kind, three MIDI bytes, offset (4 bytes)
constexpr int kBlocsMax = 8;
constexpr int kTrameMax = 1024;
constexpr float kMarque = 12345.0f;

// A cursor over the input.
struct Lecteur {
    const uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
    bool reste(std::size_t n) const { return size - position >= n; }
    uint8_t octet() { return position < size ? data[position++] : 0; }
};

void Joue(AEffect* e, const uint8_t* data, size_t size, fluxtest::Empreinte& empreinte) {
    static char sysex[16] = {static_cast<char>(0xF0), 0x7E, 0x7F, 0x09, 0x01, static_cast<char>(0xF7)};

    Lecteur l{data, size};
    for (int bloc = 0; bloc < kBlocsMax && l.reste(2); ++bloc) {
        const int trames = (l.octet() | (l.octet() << 8)) % (kTrameMax + 1);
        const std::size_t nombre = l.octet(); // up to 255: past the instance's queue of 128
        std::vector<VstMidiEvent> midi;
        std::vector<VstMidiSysexEvent> autres;
        midi.reserve(nombre);
        autres.reserve(nombre);
        std::vector<VstEvent*> liste;
        for (std::size_t k = 0; k < nombre && l.reste(kOctetsEvenement); ++k) {
            const uint8_t genre = l.octet();
            uint8_t octets[3] = {l.octet(), l.octet(), l.octet()};
            uint32_t brut = 0;
            for (int b = 0; b < 4; ++b) {
                brut |= static_cast<uint32_t>(l.octet()) << (8 * b);
            }
            VstInt32 decalage = 0;
            std::memcpy(&decalage, &brut, sizeof decalage);
            if (genre % 16 == 15) {
                VstMidiSysexEvent s{};
                s.type = kVstSysExType;
                s.byteSize = sizeof s;
                s.deltaFrames = decalage;
                s.dumpBytes = 6;
                s.sysexDump = sysex;
                autres.push_back(s);
                liste.push_back(reinterpret_cast<VstEvent*>(&autres.back()));
            } else {
                VstMidiEvent m{};
                m.type = kVstMidiType;
                m.byteSize = sizeof m;
                m.deltaFrames = decalage;
                std::memcpy(m.midiData, octets, 3);
                midi.push_back(m);
                liste.push_back(reinterpret_cast<VstEvent*>(&midi.back()));
            }
        }
        // The record as hosts lay it out: the count, a reserved word, then the pointers.
        std::vector<uint8_t> memoire(offsetof(VstEvents, events) + (liste.size() + 2) * sizeof(VstEvent*));
        auto* evenements = reinterpret_cast<VstEvents*>(memoire.data());
        evenements->numEvents = static_cast<VstInt32>(liste.size());
        if (!liste.empty()) {
            std::memcpy(evenements->events, liste.data(), liste.size() * sizeof(VstEvent*));
        }
        e->dispatcher(e, effProcessEvents, 0, 0, evenements, 0.0f);

        // One frame more than the block, which must stay as it was.
        std::vector<float> g(static_cast<std::size_t>(trames) + 1, kMarque), d = g;
        float* sorties[2] = {g.data(), d.data()};
        const bool remplace = bloc % 2 == 0;
        if (remplace) {
            e->processReplacing(e, nullptr, sorties, trames);
        } else {
            e->process(e, nullptr, sorties, trames);
        }
        const auto n = static_cast<std::size_t>(trames);
        if (g[n] != kMarque || d[n] != kMarque) {
            __builtin_trap();
        }
        for (std::size_t t = 0; remplace && t < n; ++t) {
            if (g[t] == kMarque || d[t] == kMarque) {
                __builtin_trap();
            }
        }
    }
    fluxtest::AjouteChunk(e, empreinte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fluxtest::InstanceFuzz instance;
    instance.joue(Joue, data, size);
    return 0;
}
