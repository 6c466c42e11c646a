// The parts of fluxgrid-host below its commands: note and parameter texts, event timing and the
// per-block event lists, MIDI files, and finding the library inside a bundle folder.
#include "tools/host/MidiEvents.h"
#include "tools/host/PluginHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace fluxhost;

// Tests fluxgrid-host's helpers below its commands by calling each directly with hand-made input.
// parseNote and parseParameterChange turn command-line texts into values, or leave an error text.
// noteEvents, sortEvents and EventList::collect make sample-timed MIDI and split it into per-block
// VST event lists. midiFileEvents reads a standard MIDI file's bytes. resolvePluginLibrary finds
// the shared library of a bundle folder, and printable masks control characters.
TEST(HostArguments, NotesAndParameterChanges) {
    std::string error;
    // The text is "note,velocity,start,length", with start and length in seconds.
    const auto note = parseNote("61,100,0.5,0.25", error);
    ASSERT_TRUE(note.has_value()) << error;
    EXPECT_EQ(note->note, 61);
    EXPECT_EQ(note->velocity, 100);
    EXPECT_EQ(note->start, 0.5);
    EXPECT_EQ(note->length, 0.25);
    EXPECT_TRUE(parseNote("0,1,0,1e-3", error).has_value());
    EXPECT_TRUE(parseNote("127,127,3600,1", error).has_value());
    // Each of these is refused and leaves an error text: a wrong field count, a note outside 0 to
    // 127, a velocity outside 1 to 127, a negative start, a zero, NaN or infinite length, a space,
    // a unit suffix, or a letter O in place of a zero.
    for (const char* bad : {"", "60,100,0", "60,100,0,1,2", "128,100,0,1", "-1,100,0,1", "60,0,0,1",
                            "60,128,0,1", "60,100,-0.1,1", "60,100,0,0", "60,100,0,nan", "60,100,0,inf",
                            "60, 100,0,1", "60,100,0,1s", "6O,100,0,1"}) {
        error.clear();
        EXPECT_FALSE(parseNote(bad, error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }

    // The form is "index=value"; a negative value is accepted here.
    const auto change = parseParameterChange("600=-1", error);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->index, 600);
    EXPECT_EQ(change->value, -1.0f);
    // Refused: a missing side, a negative index, trailing text, infinity, a non-numeric index and
    // an index too large for its type.
    for (const char* bad : {"", "3", "3=", "=0.5", "-1=0.5", "3=0.5x", "3=inf", "x=1", "99999999999=1"}) {
        EXPECT_FALSE(parseParameterChange(bad, error).has_value()) << bad;
    }
}

TEST(HostEvents, NotesBecomeTimedNoteOnsAndOffs) {
    // At a rate of 1000 frames per second, a frame is seconds times the rate: the first note
    // starts at 0.5 × 1000 = 500 and ends at (0.5 + 0.5) × 1000 = 1000.
    auto events = noteEvents({{69, 100, 0.5, 0.5}, {69, 90, 1.0, 1.0}, {40, 10, 2.0, 1e-9}}, 1000.0);
    sortEvents(events);
    struct Expected {
        std::int64_t frame;
        unsigned char status, data1, data2;
    };
    // The retriggered note's off (frame 1000) comes before its new on at the same frame; a note
    // shorter than a frame still lasts one.
    const Expected expected[] = {{500, 0x90, 69, 100}, {1000, 0x80, 69, 0},  {1000, 0x90, 69, 90},
                                 {2000, 0x80, 69, 0},  {2000, 0x90, 40, 10}, {2001, 0x80, 40, 0}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].frame, expected[i].frame) << i;
        EXPECT_EQ(events[i].bytes[0], expected[i].status) << i;
        EXPECT_EQ(events[i].bytes[1], expected[i].data1) << i;
        EXPECT_EQ(events[i].bytes[2], expected[i].data2) << i;
    }
}

TEST(HostEvents, EachBlockGetsItsEventsWithOffsets) {
    std::vector<TimedMidi> events = {
        {0, {0x90, 60, 1}}, {511, {0x90, 61, 1}}, {512, {0x90, 62, 1}}, {1000, {0x90, 63, 1}}};
    for (int i = 0; i < 10; ++i) { // more than the two pointers the record declares
        events.push_back(TimedMidi{1500, {0xB0, static_cast<unsigned char>(i), 0}});
    }
    EventList list;
    // `next` is the index of the first event not yet handed out; each collect call moves it past
    // the events of its block.
    std::size_t next = 0;
    const auto offsets = [](VstEvents* e) {
        std::vector<std::pair<int, int>> seen; // (offset, data 1)
        VstEvent** slots = e->events;
        for (VstInt32 i = 0; i < e->numEvents; ++i) {
            EXPECT_EQ(slots[i]->type, kVstMidiType);
            EXPECT_EQ(slots[i]->byteSize, static_cast<VstInt32>(sizeof(VstMidiEvent)));
            const auto* m = reinterpret_cast<VstMidiEvent*>(slots[i]);
            seen.emplace_back(m->deltaFrames, m->midiData[1]);
        }
        return seen;
    };
    // Arguments after `next` are the block's first frame and its length; an event's delta is its
    // frame minus the block's first frame.
    EXPECT_EQ(offsets(list.collect(events, next, 0, 512)),
              (std::vector<std::pair<int, int>>{{0, 60}, {511, 61}}));
    // The second block starts at frame 512, so the event at frame 1000 gets the offset 1000 − 512
    // = 488.
    EXPECT_EQ(offsets(list.collect(events, next, 512, 512)),
              (std::vector<std::pair<int, int>>{{0, 62}, {488, 63}}));
    // All ten events at frame 1500 fall in the block from 1024, each with the offset 1500 − 1024 =
    // 476.
    const auto third = offsets(list.collect(events, next, 1024, 512));
    ASSERT_EQ(third.size(), 10u);
    EXPECT_EQ(third.back(), (std::pair<int, int>{476, 9}));
    // Once `next` is past every event, a later block gets an empty list, not a null one.
    EXPECT_EQ(list.collect(events, next, 1536, 512)->numEvents, 0);
}

TEST(HostEvents, MidiFilesGiveTheirChannelMessages) {
    juce::MidiMessageSequence track;
    // 250000 microseconds per quarter note make a beat 0.25 s long, so tick 480 with 480 ticks per
    // quarter is one beat in.
    track.addEvent(juce::MidiMessage::tempoMetaEvent(250000), 0.0); // 240 beats per minute
    const juce::uint8 sysex[] = {0x7D, 0x10, 0x20};
    track.addEvent(juce::MidiMessage::createSysExMessage(sysex, 3), 0.0);
    // JUCE numbers channels from 1, so channel 2 gives the status low nibble 1, as in 0x91.
    track.addEvent(juce::MidiMessage::noteOn(2, 64, static_cast<juce::uint8>(99)), 480.0);
    track.addEvent(juce::MidiMessage::programChange(2, 5), 480.0);
    track.addEvent(juce::MidiMessage::pitchWheel(2, 0x2000), 960.0);
    track.addEvent(juce::MidiMessage::noteOff(2, 64), 960.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote(480);
    file.addTrack(track);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE(file.writeTo(bytes));

    std::vector<TimedMidi> events;
    std::string error;
    ASSERT_TRUE(midiFileEvents(bytes.getData(), bytes.getDataSize(), 48000.0, events, error)) << error;
    sortEvents(events);
    // One beat lasts 0.25 s: 12000 frames at 48 kHz.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 12000);
    EXPECT_EQ(events[0].bytes[0], 0x91);
    EXPECT_EQ(events[0].bytes[1], 64);
    EXPECT_EQ(events[1].bytes[0], 0xC1);
    EXPECT_EQ(events[1].bytes[1], 5);
    EXPECT_EQ(events[2].frame, 24000);
    EXPECT_EQ(events[2].bytes[0], 0x81) << "note off first at its frame";
    EXPECT_EQ(events[3].bytes[0], 0xE1);
    // The pitch-wheel value 0x2000 splits into 7-bit halves: the high half is 0x2000 >> 7 = 0x40.
    EXPECT_EQ(events[3].bytes[2], 0x40);

    // The header's tag alone is not enough; the rest must parse as well.
    const std::string garbage = "MThd garbage";
    EXPECT_FALSE(midiFileEvents(garbage.data(), garbage.size(), 48000.0, events, error));
    EXPECT_EQ(error, "not a standard MIDI file");
    EXPECT_FALSE(midiFileEvents(nullptr, 0, 48000.0, events, error));
}

TEST(HostLoading, FindsTheLibraryOfABundle) {
    const fs::path root = fs::temp_directory_path() / ("fluxgrid-bundles-" + std::to_string(getpid()));
    fs::create_directories(root / "Named.vst");
    fs::create_directories(root / "Other.vst");
    fs::create_directories(root / "Two.vst");
    fs::create_directories(root / "Empty.vst");
    for (const fs::path& file :
         {root / "Named.vst/Named.so", root / "Named.vst/extra.so", root / "Other.vst/lib.so",
          root / "Two.vst/a.so", root / "Two.vst/b.so", root / "plain.so"}) {
        std::ofstream(file) << "x";
    }
    std::string error;
    // Of two libraries, the one named after the bundle wins; a trailing slash makes no difference.
    EXPECT_EQ(resolvePluginLibrary(root / "Named.vst", error), root / "Named.vst/Named.so");
    EXPECT_EQ(resolvePluginLibrary(root / "Named.vst/", error), root / "Named.vst/Named.so");
    EXPECT_EQ(resolvePluginLibrary(root / "Other.vst", error), root / "Other.vst/lib.so");
    EXPECT_EQ(resolvePluginLibrary(root / "plain.so", error), root / "plain.so");
    // With two libraries and neither named after the bundle, no choice is made and the error says
    // "several".
    EXPECT_TRUE(resolvePluginLibrary(root / "Two.vst", error).empty());
    EXPECT_NE(error.find("several"), std::string::npos);
    EXPECT_TRUE(resolvePluginLibrary(root / "Empty.vst", error).empty());
    EXPECT_NE(error.find("no plug-in library"), std::string::npos);
    EXPECT_TRUE(resolvePluginLibrary(root / "Missing.vst", error).empty());
    EXPECT_NE(error.find("no such plug-in"), std::string::npos);

    // A relative path is made absolute, so that dlopen never searches the library path.
    const fs::path cwd = fs::current_path();
    fs::current_path(root);
    EXPECT_EQ(resolvePluginLibrary("plain.so", error), root / "plain.so");
    fs::current_path(cwd);
    fs::remove_all(root);

    // The escape and newline characters each become '?', while printable characters stay as they
    // are.
    EXPECT_EQ(printable("ok\x1b[2Jtext\n"), "ok?[2Jtext?");
}

} // namespace
