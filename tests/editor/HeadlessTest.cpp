// Without a display, a host that never opens the editor (a scanner, a render server) loads,
// plays and saves the bundle as it did before the bundle carried an editor, and the X11 library
// is never loaded into the process.
#include "LoadedBundle.h"
#include "TemporaryDataDirectory.h"
#include "platform/vst2/FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using fluxtest::send;

// Runs each of two bundles through what a host without a display does with it, with DISPLAY unset:
// load it, ask the editor's size without opening it, play a note, save and restore the chunk, and
// set parameters. Throughout, the test checks that the X11 library never enters the process.
// x11Loaded reads the process's own memory map from /proc and reports whether any mapped line
// names libX11, so it catches the library however it was loaded. The check runs before the first
// bundle and after the last, so a load by either bundle fails the test.
bool x11Loaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libX11") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(Headless, LoadPlayAndSaveNeverTouchX11) {
    ::unsetenv("DISPLAY");
    ASSERT_FALSE(x11Loaded());
    fluxtest::TemporaryDataDirectory data;
    fluxtest::FakeHost host;
    for (const char* library : {FLUXGRID_ZALKFLUXGRID2_LIBRARY, FLUXGRID_FLUXGRID_EFX_LIBRARY}) {
        SCOPED_TRACE(library);
        fluxtest::LoadedBundle bundle(library, fluxtest::FakeHost::callback);
        ASSERT_NE(bundle.effect, nullptr) << bundle.error;
        AEffect* effect = bundle.effect;
        EXPECT_NE(effect->flags & effFlagsHasEditor, 0) << "the editor is there, unopened";
        ERect* rect = nullptr;
        // The editor's rectangle is asked for while the editor stays closed, so answering must not
        // need the window system.
        EXPECT_EQ(send(effect, effEditGetRect, 0, 0, &rect), 1);
        send(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        send(effect, effMainsChanged, 0, 1);

        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof(VstMidiEvent);
        // A MIDI note-on status byte on the first channel, with velocity 100.
        note.midiData[0] = static_cast<char>(0x90);
        note.midiData[1] = 69;
        note.midiData[2] = 100;
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&note);
        send(effect, effProcessEvents, 0, 0, &events);
        // Ten blocks of 4410 frames at 44100 Hz make one second of sound, and both inputs share
        // one silent buffer.
        std::vector<float> left(4410), right(4410), in(4410, 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        float* inputs[2] = {in.data(), in.data()};
        double energy = 0.0;
        for (int block = 0; block < 10; ++block) {
            effect->processReplacing(effect, inputs, outputs, 4410);
            for (float s : left) {
                energy += static_cast<double>(s) * s;
            }
        }
        // Only the left channel is summed, and any NaN or infinite sample in it makes the sum
        // non-finite.
        EXPECT_TRUE(std::isfinite(energy));

        void* chunk = nullptr;
        const VstIntPtr size = send(effect, effGetChunk, 0, 0, &chunk);
        ASSERT_EQ(size, 3392);
        // This copy is what the chunk saved after effSetChunk must match byte for byte.
        std::vector<unsigned char> saved(static_cast<unsigned char*>(chunk),
                                         static_cast<unsigned char*>(chunk) + size);
        send(effect, effSetChunk, 0, size, saved.data());
        void* again = nullptr;
        ASSERT_EQ(send(effect, effGetChunk, 0, 0, &again), size);
        EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char*>(again),
                                             static_cast<unsigned char*>(again) + size),
                  saved);
        for (int i = 0; i < 100; ++i) {
            // Because 100 is below 344, the modulo never wraps here, so each index from 0 to 99 is
            // set once.
            effect->setParameter(effect, i % 344, 0.5f);
        }
    }
    EXPECT_FALSE(x11Loaded()) << "a host without a display found the X11 library loaded";
}

} // namespace
