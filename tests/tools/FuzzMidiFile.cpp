// Fuzz target: fluxgrid-host's MIDI file reading (JUCE's parser and our timing) and the
// per-block event lists built from what it finds.
#include "tools/host/MidiEvents.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<fluxhost::TimedMidi> events;
    std::string error;
    if (!fluxhost::midiFileEvents(data, size, 44100.0, events, error)) {
        return 0;
    }
    fluxhost::sortEvents(events);
    fluxhost::EventList list;
    std::size_t next = 0;
    // The first blocks of a rendering, then everything left in one last block.
    std::int64_t position = 0;
    for (int block = 0; block < 64 && next < events.size(); ++block, position += 512) {
        list.collect(events, next, position, 512);
    }
    if (next < events.size()) {
        list.collect(events, next, position, 0x7FFFFFFF);
    }
    return 0;
}
