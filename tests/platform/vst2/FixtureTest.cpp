// The test sine instrument, built as a bundle on our VST 2.4 layer, loaded with dlopen and driven
// only through its entry point and effect record, as a host does: creation, open, sample rate,
// parameters and their texts, events, processing (its frequency and level measured), state
// chunks and close.
#include "FakeHost.h"
#include "platform/vst2/VstAbi.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using fluxtest::FakeHost;
using Entry = AEffect* (*)(audioMasterCallback);

class Library {
public:
    // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here and not in the
    // middle of a test. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace. On
    // failure `handle` is null, which the tests check before anything else, printing dlerror().
    explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    // Closing only a non-null handle makes a failed load harmless to destroy; copying is deleted
    // so dlclose runs once per dlopen.
    ~Library() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Returns null when the name is not exported, which the entry-point test asserts against
    // before calling.
    Entry entry(const char* name) const { return reinterpret_cast<Entry>(dlsym(handle, name)); }
    void* handle;
};

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// The buffer starts zeroed, so a plug-in that writes nothing for the opcode yields an empty
// string. Whatever it writes is read up to its first NUL.
std::string text(AEffect* e, VstInt32 opcode, VstInt32 index = 0) {
    char buffer[256] = {};
    dispatch(e, opcode, index, 0, buffer);
    return buffer;
}

// deltaFrames is the sample offset of the event inside the next processed block. The remaining
// fields of the record stay zero from the value-initialisation.
VstMidiEvent midi(unsigned char status, unsigned char data1, unsigned char data2, VstInt32 offset) {
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = offset;
    m.midiData[0] = static_cast<char>(status);
    m.midiData[1] = static_cast<char>(data1);
    m.midiData[2] = static_cast<char>(data2);
    return m;
}

// Sends the events as one list, then renders `frames` into two channels (replacing unless
// `accumulateOnto` gives the outputs' prior content).
std::vector<std::vector<float>> render(AEffect* e, std::vector<VstMidiEvent> events, VstInt32 frames,
                                       float accumulateOnto = NAN) {
    // Local mirror of the events-list layout, with room for at most 8 events; callers must pass no
    // more than that.
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[8];
    } list{};
    list.numEvents = static_cast<VstInt32>(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The pointers point into `events`, a by-value parameter that lives until render returns,
        // so they stay valid through the dispatch below.
        list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    // Events go out before processing, so their offsets refer to the block rendered right after.
    dispatch(e, effProcessEvents, 0, 0, &list);
    // For replacing, the outputs are prefilled with -9, a value no sample of a unit-level sine can
    // take, so any sample left unwritten shows up in the checks. For accumulating, they hold the
    // given value, and the result minus that value is what the plug-in added.
    std::vector<std::vector<float>> out(
        2, std::vector<float>(static_cast<std::size_t>(frames),
                              std::isnan(accumulateOnto) ? -9.0f : accumulateOnto));
    float* channels[2] = {out[0].data(), out[1].data()};
    // The NaN default selects processReplacing; any real value selects the accumulating process
    // call. Inputs are null because the instrument declares no inputs.
    if (std::isnan(accumulateOnto)) {
        e->processReplacing(e, nullptr, channels, frames);
    } else {
        e->process(e, nullptr, channels, frames);
    }
    return out;
}

// Half-open range [from, to): slice(x, 100, 3100) has 3000 samples.
std::vector<float> slice(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(from),
                              x.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(TestSineBundle, IsABundleThatExportsOnlyItsEntryPoints) {
    const std::filesystem::path library(FLUXGRID_TEST_SINE_LIBRARY);
    EXPECT_EQ(library.parent_path().filename(), "FluxgridTestSine.vst");
    EXPECT_EQ(library.filename(), "FluxgridTestSine.so");
    EXPECT_TRUE(std::filesystem::is_directory(library.parent_path() / "Resources"));

    // The path is single-quoted for the shell. nm lists only the dynamic symbols the library
    // defines.
    const std::string command = "nm -D --defined-only '" + library.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        char address[64], type[8], name[400];
        // Lines that do not split into address, type and name are skipped.
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) {
            exported.insert(name);
        }
    }
    // A zero status means nm really ran and succeeded, so an empty set cannot come from a missing
    // tool.
    ASSERT_EQ(pclose(pipe), 0);
    // Exactly these two names: any other defined dynamic symbol fails the test.
    EXPECT_EQ(exported, (std::set<std::string>{"VSTPluginMain", "main_macho"}));
}

TEST(TestSineBundle, EntryAnswersOnlyAHostThatGivesItsVersion) {
    Library lib(FLUXGRID_TEST_SINE_LIBRARY);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    const Entry entry = lib.entry("VSTPluginMain");
    ASSERT_NE(entry, nullptr);
    // With no host callback, the entry refuses at once.
    EXPECT_EQ(entry(nullptr), nullptr);
    {
        // Scoped so this host is destroyed, clearing the single current host, before the next
        // FakeHost below becomes current.
        FakeHost host;
        host.version = 0;
        // A host reporting version 0 gets no effect; the count shows the entry asked for the
        // version exactly once before refusing.
        EXPECT_EQ(entry(FakeHost::callback), nullptr);
        EXPECT_EQ(host.count(audioMasterVersion), 1);
    }
    FakeHost host;
    // Both exported names must produce a valid effect record, and each one is closed again with
    // effClose answering 1.
    for (const char* name : {"VSTPluginMain", "main_macho"}) {
        AEffect* e = lib.entry(name)(FakeHost::callback);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->magic, kEffectMagic);
        EXPECT_EQ(dispatch(e, effClose), 1);
    }
}

// Members initialise in order: library, then host, then effect. The callback therefore finds a
// current host during SetUp's entry call. At teardown the effect is closed while the library is
// still loaded, and the library is unloaded last.
class TestSineHosted : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        effect = lib.entry("VSTPluginMain")(FakeHost::callback);
        ASSERT_NE(effect, nullptr);
        // Opened right after creation, as a host does, before any other request.
        dispatch(effect, effOpen);
    }
    void TearDown() override {
        // The effect stays null when SetUp failed an assertion; closing is then skipped.
        if (effect != nullptr) {
            EXPECT_EQ(dispatch(effect, effClose), 1);
        }
    }
    // The sample rate travels in the float argument and the block size in `value`. 4096 covers the
    // longest render in these tests. mainsChanged with 1 switches processing on.
    void start(float sampleRate) {
        dispatch(effect, effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(effect, effSetBlockSize, 0, 4096);
        dispatch(effect, effMainsChanged, 0, 1);
    }

    Library lib{FLUXGRID_TEST_SINE_LIBRARY};
    FakeHost host;
    AEffect* effect = nullptr;
};

TEST_F(TestSineHosted, DeclaresItselfThroughTheRecordAndItsTexts) {
    // Exactly these three flags; any other set bit fails.
    EXPECT_EQ(effect->flags, effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 2);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->uniqueID, vstFourCC('F', 'g', 'T', 's'));
    EXPECT_NE(effect->object, nullptr);

    EXPECT_EQ(text(effect, effGetEffectName), "Fluxgrid Test Sine");
    EXPECT_EQ(text(effect, effGetVendorString), "Fluxgrid");
    EXPECT_EQ(text(effect, effGetProductString), "Fluxgrid Test Sine");
    EXPECT_EQ(dispatch(effect, effGetVendorVersion), 1000);
    EXPECT_EQ(dispatch(effect, effGetPlugCategory), kPlugCategSynth);
    // Writable arrays because effCanDo takes a non-const pointer. 1 means the plug-in can, -1
    // means it cannot.
    char receive[] = "receiveVstMidiEvent", send[] = "sendVstEvents";
    EXPECT_EQ(dispatch(effect, effCanDo, 0, 0, receive), 1);
    EXPECT_EQ(dispatch(effect, effCanDo, 0, 0, send), -1);
    EXPECT_EQ(text(effect, effGetProgramName), "Sine");

    EXPECT_EQ(text(effect, effGetParamName, 0), "Level");
    EXPECT_EQ(text(effect, effGetParamName, 1), "Tune");
    EXPECT_EQ(text(effect, effGetParamLabel, 0), "dB");
    EXPECT_EQ(text(effect, effGetParamLabel, 1), "semi");
    // Defaults: Level shows -6.0 and Tune +0.00. Tune set to 0.75 then shows +6.00, and Level at 0
    // shows -inf.
    EXPECT_EQ(text(effect, effGetParamDisplay, 0), "-6.0");
    EXPECT_EQ(text(effect, effGetParamDisplay, 1), "+0.00");
    effect->setParameter(effect, 1, 0.75f);
    effect->setParameter(effect, 0, 0.0f);
    // The normalised value must come back bit-for-bit.
    EXPECT_EQ(effect->getParameter(effect, 1), 0.75f);
    EXPECT_EQ(text(effect, effGetParamDisplay, 1), "+6.00");
    EXPECT_EQ(text(effect, effGetParamDisplay, 0), "-inf");

    VstPinProperties pin{};
    // Output index 1 is the right channel. Index 2 lies past the two outputs and is answered with
    // 0.
    EXPECT_EQ(dispatch(effect, effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Sine R");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(dispatch(effect, effGetOutputProperties, 2, 0, &pin), 0);

    // What the plug-in asked of the host: its version (entry), its vendor (construction).
    EXPECT_EQ(host.count(audioMasterVersion), 1);
    // These counts are taken before start; the MIDI request is counted only after it.
    EXPECT_EQ(host.count(audioMasterGetVendorString), 1);
    start(44100.0f);
    EXPECT_EQ(host.count(audioMasterWantMidi), 1);
}

// A note from its event's offset to its note off: silence before and after, in between a sine
// at the note's pitch plus the tune, at level x velocity / 127, on both outputs.
TEST_F(TestSineHosted, PlaysANoteAtItsOffsetPitchAndLevel) {
    // Each rate ends with mainsChanged 0 (last line of the loop), so the next start resumes from a
    // stopped plug-in.
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        start(rate);
        // Level 0.5 with velocity 127 is expected to give amplitude 0.5 (0.5 x 127 / 127).
        effect->setParameter(effect, 0, 0.5f);
        effect->setParameter(effect, 1, 0.75f); // +6 semitones
        // A controller, a pitch bend and the note off of a note that is not playing change nothing.
        const auto out = render(effect,
                                {midi(0x90, 69, 127, 100), midi(0xB0, 7, 10, 200), midi(0xE0, 0, 0x60, 300),
                                 midi(0x80, 69, 0, 3100), midi(0x80, 60, 0, 3200)},
                                4096);
        // Note 69 raised 6 semitones: 440 x 2^(6/12) ≈ 622.25 Hz.
        const double hz = 440.0 * std::pow(2.0, 6.0 / 12.0);

        // The windows follow the event offsets: before the note on at 100, the note up to its note
        // off at 3100, and the rest of the 4096-frame block.
        const auto before = slice(out[0], 0, 100);
        const auto note = slice(out[0], 100, 3100);
        const auto after = slice(out[0], 3100, 4096);
        // Exact zero rather than near zero: silence must be written, overwriting the -9 prefill.
        EXPECT_EQ(fluxtest::peak(before), 0.0) << rate;
        EXPECT_EQ(fluxtest::peak(after), 0.0) << rate;
        EXPECT_EQ(note[0], 0.0f) << "a note starts at phase 0";
        // The relative tolerance of 1e-4 is about 0.06 Hz at 622 Hz.
        EXPECT_NEAR(fluxtest::zeroCrossingFrequency(note, rate), hz, hz * 1e-4) << rate;
        const auto spectrum = fluxtest::spectrum(note, rate, note.size()); // no zero padding
        // The spectral peak, searched between 100 and 2000 Hz, must lie within half a bin of the
        // expected pitch.
        EXPECT_NEAR(spectrum.peakFrequency(100.0, 2000.0), hz, spectrum.binHz() * 0.5) << rate;
        EXPECT_NEAR(spectrum.amplitudeNear(hz, 50.0), 0.5, 0.01) << rate;
        // Both channels must be sample-for-sample identical.
        EXPECT_EQ(out[0], out[1]);
        dispatch(effect, effMainsChanged, 0, 0);
    }
}

// Same note and velocity twice: first replacing, then accumulating onto 0.25. Between them come a
// stop and a 16-frame block with the note off, so every added sample must equal the replaced one
// plus 0.25.
TEST_F(TestSineHosted, AccumulatingProcessAddsToTheOutputs) {
    start(48000.0f);
    const auto replaced = render(effect, {midi(0x90, 57, 64, 0)}, 512);
    dispatch(effect, effMainsChanged, 0, 0);
    render(effect, {midi(0x80, 57, 0, 0)}, 16);
    const auto added = render(effect, {midi(0x90, 57, 64, 0)}, 512, 0.25f);
    for (std::size_t i = 0; i < 512; ++i) {
        ASSERT_FLOAT_EQ(added[0][i], replaced[0][i] + 0.25f) << i;
    }
    // Guards against both renders being silent, which would pass the loop trivially.
    EXPECT_GT(fluxtest::peak(replaced[0]), 0.2);
}

TEST_F(TestSineHosted, ChunksRestoreTheState) {
    effect->setParameter(effect, 0, 0.2f);
    effect->setParameter(effect, 1, 0.9f);
    char name[] = "Saved";
    dispatch(effect, effSetProgramName, 0, 0, name);

    void* data = nullptr;
    // The plug-in returns the chunk size and sets `data` to its own buffer. The bytes are copied
    // into `saved` at once, because later calls may change that buffer.
    const VstIntPtr size = dispatch(effect, effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    const std::string saved(static_cast<const char*>(data), static_cast<std::size_t>(size));
    // Index 1 asks for the program chunk, which must have the same size as the bank chunk.
    EXPECT_EQ(dispatch(effect, effGetChunk, 1, 0, &data), size) << "program chunk: same state";

    effect->setParameter(effect, 0, 0.7f);
    effect->setParameter(effect, 1, 0.1f);
    char other[] = "Other";
    dispatch(effect, effSetProgramName, 0, 0, other);

    // A copy is sent because effSetChunk takes a writable pointer; `saved` stays intact for the
    // damaged variants below.
    std::string copy = saved;
    EXPECT_EQ(dispatch(effect, effSetChunk, 0, size, copy.data()), 0);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.2f);
    EXPECT_EQ(effect->getParameter(effect, 1), 0.9f);
    EXPECT_EQ(text(effect, effGetProgramName), "Saved");

    // A chunk with another magic, or a cut one, changes nothing.
    std::string foreign = saved;
    // Altering the first byte gives a chunk whose magic no longer matches.
    foreign[0] ^= 0x55;
    effect->setParameter(effect, 0, 0.4f);
    dispatch(effect, effSetChunk, 0, size, foreign.data());
    // One byte short of the real size. Neither this call nor the foreign one may restore 0.2, so
    // the parameter stays at 0.4.
    dispatch(effect, effSetChunk, 0, size - 1, copy.data());
    EXPECT_EQ(effect->getParameter(effect, 0), 0.4f);
}

} // namespace
