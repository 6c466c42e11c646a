// The Audio Unit ZalkFluxgridAUEfx loaded through its entry and driven as an Audio Unit host
// does, without a display: the effect edition plays through it exactly as when driven directly;
// parameters, automation and saved state cross both ways; the MIDI ring keeps its events in
// time; a missing bundle leaves a silent unit; units share the loaded bundle; the instrument
// bundle lives beside it in one process.
#include "AuTestSupport.h"

#include "platform/vst2/VstAbi.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using autest::openUnit;

constexpr UInt32 kBlock = 512;
// The delay of amplifier 1's bus on, and its time (a ratio of the tempo when synchronised).
constexpr float kDelayOnBus = 0.0f;
constexpr float kDelayTime = 0.3f;

VstIntPtr directHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 7;
    case audioMasterGetVendorString:
        std::strcpy(static_cast<char*>(ptr), "PelmoraAudioUnit");
        return 1;
    default:
        return 0;
    }
}

VstIntPtr send(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
               float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// The effect edition made directly from its library, as a plain VST host opens it.
struct DirectEffect {
    void* library = dlopen(FLUXGRID_EFX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    AEffect* effect = nullptr;
    DirectEffect() {
        auto main = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        effect = main != nullptr ? main(directHost) : nullptr;
        if (effect != nullptr) {
            send(effect, effOpen);
            send(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
            send(effect, effSetBlockSize, 0, kBlock);
            send(effect, effMainsChanged, 0, 1);
        }
    }
    ~DirectEffect() {
        if (effect != nullptr) {
            send(effect, effMainsChanged, 0, 0);
            send(effect, effClose);
        }
        if (library != nullptr) {
            dlclose(library);
        }
    }
    std::vector<std::uint8_t> chunk() {
        void* data = nullptr;
        const auto n = send(effect, effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return n > 0 ? std::vector<std::uint8_t>(bytes, bytes + n) : std::vector<std::uint8_t>{};
    }
};

mac::CFDictionary* stateWithData(const std::vector<std::uint8_t>& bytes) {
    auto* state = new mac::CFDictionary;
    state->setOwned("data", new mac::CFData(bytes));
    return state;
}

// The data object under "data" of a saved state, or null.
const mac::CFData* dataIn(mac::CFObject* state) {
    const auto* dictionary = mac::cfCast<mac::CFDictionary>(state, mac::CFKind::dictionary);
    return dictionary != nullptr ? mac::cfCast<mac::CFData>(dictionary->get("data"), mac::CFKind::data)
                                 : nullptr;
}

// The input both sides get: a sine on the left, another on the right.
float inputSample(int channel, double t) {
    return static_cast<float>(
        0.5 * std::sin(2.0 * std::numbers::pi * (channel == 0 ? 220.0 : 330.0) * t / 44100.0));
}

// Connects the unit's input to the two sines.
OSStatus connectSines(auhost::Unit& unit) {
    return unit.connectInput([](float* const* channels, UInt32 count, UInt32 frames, Float64 time) {
        for (UInt32 c = 0; c < count; ++c) {
            for (UInt32 i = 0; i < frames; ++i) {
                channels[c][i] = inputSample(static_cast<int>(c), time + i);
            }
        }
    });
}

class AudioUnitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::unsetenv("DISPLAY"); }
    void SetUp() override { autest::searchOnly(FLUXGRID_BUILD_FOLDER); }
};

TEST_F(AudioUnitTest, TheEffectPlaysThroughTheUnitBitForBitAsDrivenDirectly) {
    // A patch: the left input through amplifier 1, whose envelope the keyboard gate opens, and
    // oscillator 1 into amplifier 2.
    std::vector<std::uint8_t> patch;
    {
        DirectEffect maker;
        ASSERT_NE(maker.effect, nullptr);
        AEffect* e = maker.effect;
        e->setParameter(e, 660, 136.0f); // INPUT_VCA1 <- OUT_EXTERNE_LEFT
        e->setParameter(e, 699, 77.0f);  // IN_TRIGG_ADSR_VCA1 <- the keyboard gate
        e->setParameter(e, 6, 0.75f);    // VOLUME_VCA1 0 dB
        e->setParameter(e, 3, 0.1f);     // TEMPS_RELEASE_VCA1
        patch = maker.chunk();
        ASSERT_EQ(patch.size(), 3392u);
    }

    DirectEffect direct;
    ASSERT_NE(direct.effect, nullptr);
    send(direct.effect, effSetChunk, 0, static_cast<VstIntPtr>(patch.size()), patch.data());

    auto unit = openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    const mac::CFRef<mac::CFDictionary> state(stateWithData(patch));
    ASSERT_EQ(unit->restoreState(state.get()), noErr);
    ASSERT_EQ(connectSines(*unit), noErr);

    // The same settings, notes and input on both sides.
    for (auto [id, value] : {std::pair{0u, 0.05f}, std::pair{1u, 0.3f}}) {
        ASSERT_EQ(unit->setParameter(id, value), noErr);
        direct.effect->setParameter(direct.effect, static_cast<VstInt32>(id), value);
    }
    struct Note {
        int block;
        unsigned char status, data1, data2;
        int offset;
    };
    const Note notes[] = {
        {0, 0x90, 60, 100, 100}, {3, 0x90, 67, 90, 511}, {6, 0x80, 60, 0, 0}, {9, 0x80, 67, 0, 37}};
    std::vector<float> viaUnit, viaDirect;
    std::vector<float> left, right;
    for (int block = 0; block < 16; ++block) {
        std::vector<float> in[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
        for (int c = 0; c < 2; ++c) {
            for (UInt32 i = 0; i < kBlock; ++i) {
                in[c][i] = inputSample(c, static_cast<double>(block) * kBlock + i);
            }
        }
        for (const Note& n : notes) {
            if (n.block != block) {
                continue;
            }
            ASSERT_EQ(unit->midi(n.status, n.data1, n.data2, static_cast<UInt32>(n.offset)), noErr);
            VstMidiEvent event{kVstMidiType, sizeof(VstMidiEvent), n.offset, 0, 0, 0, {}, 0, 0, 0, 0};
            event.midiData[0] = static_cast<char>(n.status);
            event.midiData[1] = static_cast<char>(n.data1);
            event.midiData[2] = static_cast<char>(n.data2);
            VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
            send(direct.effect, effProcessEvents, 0, 0, &list);
        }
        ASSERT_EQ(unit->render(kBlock, left, right), noErr);
        std::vector<float> out[2] = {std::vector<float>(kBlock, 0.0f), std::vector<float>(kBlock, 0.0f)};
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        direct.effect->process(direct.effect, inputs, outputs, static_cast<VstInt32>(kBlock));
        viaUnit.insert(viaUnit.end(), left.begin(), left.end());
        viaUnit.insert(viaUnit.end(), right.begin(), right.end());
        viaDirect.insert(viaDirect.end(), out[0].begin(), out[0].end());
        viaDirect.insert(viaDirect.end(), out[1].begin(), out[1].end());
    }
    double peak = 0.0;
    for (float x : viaUnit) {
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
    }
    EXPECT_GT(peak, 0.05) << "the patch plays";
    ASSERT_EQ(viaUnit.size(), viaDirect.size());
    std::size_t firstDifference = viaUnit.size();
    for (std::size_t i = 0; i < viaUnit.size() && firstDifference == viaUnit.size(); ++i) {
        if (std::memcmp(&viaUnit[i], &viaDirect[i], sizeof(float)) != 0) {
            firstDifference = i;
        }
    }
    EXPECT_EQ(firstDifference, viaUnit.size())
        << "block " << firstDifference / (2 * kBlock) << ", channel " << (firstDifference / kBlock) % 2
        << ", frame " << firstDifference % kBlock << ": "
        << viaUnit[std::min(firstDifference, viaUnit.size() - 1)] << " through the unit, "
        << viaDirect[std::min(firstDifference, viaUnit.size() - 1)] << " directly";
}

TEST_F(AudioUnitTest, PropertiesAnswerAsTheUnitDescribesItself) {
    auto unit = openUnit();
    // Before the effect is loaded there are no parameters; asking the version loads it.
    EXPECT_TRUE(unit->parameterList().empty());
    EXPECT_EQ(unit->version(), 0x00020603);
    EXPECT_EQ(unit->parameterList().size(), 344u);

    UInt32 size = 0;
    bool writable = true;
    for (auto [id, expectedSize, expectedWritable] :
         {std::tuple{kAudioUnitProperty_CocoaUI, 16u, true}, std::tuple{64000u, 8u, false},
          std::tuple{kAudioUnitProperty_GetUIComponentList, 20u, false}}) {
        ASSERT_EQ(AudioUnitGetPropertyInfo(unit->get(), id, kAudioUnitScope_Global, 0, &size, &writable),
                  noErr);
        EXPECT_EQ(size, expectedSize) << id;
        EXPECT_EQ(writable, expectedWritable) << id;
    }
    AudioComponentDescription view{};
    ASSERT_EQ(unit->getProperty(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, view),
              noErr);
    EXPECT_EQ(view.componentType, fourCharCode("auvw"));
    EXPECT_EQ(view.componentSubType, fourCharCode("xfg2"));
    EXPECT_EQ(view.componentManufacturer, fourCharCode("Pelm"));

    AUChannelInfo channels{};
    ASSERT_EQ(unit->getProperty(kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, channels),
              noErr);
    EXPECT_EQ(channels.inChannels, 2);
    EXPECT_EQ(channels.outChannels, 2);
    mac::CFArray* presets = nullptr;
    EXPECT_EQ(unit->getProperty(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, presets),
              kAudioUnitErr_InvalidProperty);

    // The stream format is the host's while the unit is not initialised; mono is refused then.
    const AudioStreamBasicDescription mono = canonicalStreamFormat(48000.0, 1);
    EXPECT_EQ(unit->setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, mono), noErr);
    EXPECT_EQ(unit->initialize(), kAudioUnitErr_FormatNotSupported);
    const AudioStreamBasicDescription stereo = canonicalStreamFormat(48000.0, 2);
    EXPECT_EQ(unit->setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, stereo), noErr);
    EXPECT_EQ(unit->initialize(), noErr);
    EXPECT_EQ(unit->setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, stereo),
              kAudioUnitErr_PropertyNotWritable);

    // Three output buffers are refused, and the silence flag stays set.
    std::vector<float> a(kBlock), b(kBlock), c(kBlock);
    AudioBufferList three{};
    three.mNumberBuffers = 3;
    three.mBuffers[0] = AudioBuffer{1, kBlock * 4, a.data()};
    three.mBuffers[1] = AudioBuffer{1, kBlock * 4, b.data()};
    three.mBuffers[2] = AudioBuffer{1, kBlock * 4, c.data()};
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(unit->render(kBlock, three, flags), kAudioUnitErr_FormatNotSupported);
    EXPECT_NE(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
    EXPECT_EQ(unit->uninitialize(), noErr);
}

TEST_F(AudioUnitTest, ParametersCrossBothWaysAndAutomationReachesTheHostAsEvents) {
    autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
    auto unit = openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->parameterList(), (std::vector<AudioUnitParameterID>{0, 1}));

    AudioUnitParameterInfo info{};
    ASSERT_EQ(unit->getProperty(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 1, info), noErr);
    EXPECT_STREQ(info.name, "Spare");
    EXPECT_EQ(info.maxValue, 1.0f);
    EXPECT_EQ(info.flags, kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable);
    EXPECT_EQ(unit->getProperty(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 2, info),
              kAudioUnitErr_InvalidParameter);

    // Host to effect and back; an id at the parameter count is refused.
    ASSERT_EQ(unit->setParameter(1, 0.25f), noErr);
    float value = 0.0f;
    ASSERT_EQ(unit->getParameter(1, value), noErr);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(unit->setParameter(2, 0.5f), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit->getParameter(2, value), kAudioUnitErr_InvalidParameter);

    // The effect's own gesture (controller 7) while it renders: the unit's parameter is set and
    // the host hears begin, value change and end. The value the effect reports is its own already:
    // the unit's parameter set it makes does not come back into the effect.
    auhost::Process::get().takeEvents();
    fixture::Journal& journal = autest::journal();
    const auto takeSets = [&journal] {
        const std::lock_guard lock(journal.mutex);
        return std::exchange(journal.parameterSets, {});
    };
    takeSets();
    ASSERT_EQ(unit->midi(0xB0, 7, 127, 0), noErr);
    std::vector<float> left, right;
    ASSERT_EQ(unit->render(kBlock, left, right), noErr);
    const std::vector<fixture::ParameterRecord> sets = takeSets();
    ASSERT_EQ(sets.size(), 1u) << "the effect's own automation came back into it";
    EXPECT_EQ(sets[0].index, 0);
    EXPECT_EQ(sets[0].value, 1.0f);
    const auto events = auhost::Process::get().takeEvents();
    using Kind = auhost::ToolboxEvent::Kind;
    std::vector<Kind> kinds;
    for (const auto& e : events) {
        EXPECT_EQ(e.unit, unit->get());
        EXPECT_EQ(e.id, 0u);
        kinds.push_back(e.kind);
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::beginGesture, Kind::parameterSet, Kind::valueChange,
                                        Kind::endGesture}));
    EXPECT_EQ(events.at(1).value, 1.0f);
    ASSERT_EQ(unit->getParameter(0, value), noErr);
    EXPECT_EQ(value, 1.0f);
    // The host's own set reaches the effect once.
    ASSERT_EQ(unit->setParameter(0, 0.5f), noErr);
    EXPECT_EQ(takeSets().size(), 1u);
}

TEST_F(AudioUnitTest, SavedStateCarriesTheEffectsChunkUnderData) {
    auto unit = openUnit();
    OSStatus status = noErr;
    EXPECT_FALSE(unit->saveState(status));
    EXPECT_EQ(status, kAudioUnitErr_Uninitialized);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->setParameter(6, 0.3f), noErr);
    ASSERT_EQ(unit->setParameter(40, 0.7f), noErr);
    const auto saved = unit->saveState(status);
    ASSERT_EQ(status, noErr);
    auto* dictionary = mac::cfCast<mac::CFDictionary>(saved.get(), mac::CFKind::dictionary);
    ASSERT_NE(dictionary, nullptr);
    const auto* data = mac::cfCast<mac::CFData>(dictionary->get("data"), mac::CFKind::data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bytes.size(), 3392u);
    const auto* subtype = mac::cfCast<mac::CFNumber>(dictionary->get("subtype"), mac::CFKind::number);
    ASSERT_NE(subtype, nullptr);
    EXPECT_EQ(subtype->value, fourCharCode("xfg2"));

    // Another unit takes the state; a state without "data" changes nothing; a "data" of
    // another type is refused.
    auto other = openUnit();
    ASSERT_EQ(other->initialize(), noErr);
    ASSERT_EQ(other->restoreState(saved.get()), noErr);
    for (AudioUnitParameterID id : {6u, 40u}) {
        float mine = -1.0f, theirs = -2.0f;
        ASSERT_EQ(unit->getParameter(id, mine), noErr);
        ASSERT_EQ(other->getParameter(id, theirs), noErr);
        EXPECT_EQ(theirs, mine) << id;
    }
    float value = 0.0f;
    ASSERT_EQ(other->getParameter(6, value), noErr);
    EXPECT_NEAR(value, 0.3f, 0.01f);
    const mac::CFRef<mac::CFDictionary> bare(new mac::CFDictionary);
    ASSERT_EQ(other->setParameter(6, 0.9f), noErr);
    ASSERT_EQ(other->getParameter(6, value), noErr);
    EXPECT_EQ(other->restoreState(bare.get()), noErr);
    float after = 0.0f;
    ASSERT_EQ(other->getParameter(6, after), noErr);
    EXPECT_EQ(after, value) << "a state without data changes nothing";
    const mac::CFRef<mac::CFDictionary> wrong(new mac::CFDictionary);
    wrong->setOwned("data", new mac::CFString("chunk"));
    EXPECT_EQ(other->restoreState(wrong.get()), -1);
    EXPECT_EQ(other->restoreState(nullptr), kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(AudioUnitTest, AStateRestoredBeforeTheEffectIsMadeIsTheEffectsOnceItIs) {
    // A song saved with a patch of its own.
    std::vector<std::uint8_t> song;
    {
        auto maker = openUnit();
        ASSERT_EQ(maker->initialize(), noErr);
        ASSERT_EQ(maker->setParameter(6, 0.3f), noErr);
        ASSERT_EQ(maker->setParameter(40, 0.7f), noErr);
        OSStatus status = noErr;
        const auto saved = maker->saveState(status);
        ASSERT_EQ(status, noErr);
        const mac::CFData* data = dataIn(saved.get());
        ASSERT_NE(data, nullptr);
        song = data->bytes;
    }
    // Hosts restore before initialising, then initialise, ask the version or simply render.
    const std::pair<const char*, std::function<OSStatus(auhost::Unit&)>> loads[] = {
        {"initialize", [](auhost::Unit& u) { return u.initialize(); }},
        {"version", [](auhost::Unit& u) { return u.version() == 0x00020603 ? noErr : -1; }},
        {"render",
         [](auhost::Unit& u) {
             std::vector<float> left, right;
             return u.render(kBlock, left, right);
         }},
    };
    for (const auto& [name, load] : loads) {
        SCOPED_TRACE(name);
        auto unit = openUnit();
        const mac::CFRef<mac::CFDictionary> state(stateWithData(song));
        ASSERT_EQ(unit->restoreState(state.get()), noErr);
        // Saved again before the effect is there, the song keeps its patch.
        OSStatus status = noErr;
        const auto again = unit->saveState(status);
        ASSERT_EQ(status, noErr);
        const mac::CFData* data = dataIn(again.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->bytes, song);

        ASSERT_EQ(load(*unit), noErr);
        float value = 0.0f;
        ASSERT_EQ(unit->getParameter(6, value), noErr);
        EXPECT_NEAR(value, 0.3f, 0.01f);
        ASSERT_EQ(unit->getParameter(40, value), noErr);
        EXPECT_NEAR(value, 0.7f, 0.01f);
    }
}

TEST_F(AudioUnitTest, TheHostTempoReachesTheEffectAndMovesATempoSyncedDelay) {
    // A patch: the left input through amplifier 1 (opened by a note) into the delay of its bus,
    // whose times are ratios of the host tempo (or free).
    const auto makePatch = [](bool synced) {
        DirectEffect maker;
        AEffect* e = maker.effect;
        e->setParameter(e, 660, 136.0f); // INPUT_VCA1 <- OUT_EXTERNE_LEFT
        e->setParameter(e, 699, 77.0f);  // IN_TRIGG_ADSR_VCA1 <- the keyboard gate
        e->setParameter(e, 6, 0.75f);    // VOLUME_VCA1 0 dB
        e->setParameter(e, 350, kDelayOnBus);
        e->setParameter(e, 384, synced ? 0.0f : 1.0f);
        e->setParameter(e, 273, kDelayTime);
        e->setParameter(e, 274, kDelayTime);
        e->setParameter(e, 280, 0.75f); // wet 0 dB
        return maker.chunk();
    };
    // A short burst once the delay time has glided to where the tempo puts it (a time constant
    // of 10000 samples); the echo follows the burst after the delay time.
    constexpr int kSettleBlocks = 216;
    constexpr double kBurst = kSettleBlocks * static_cast<double>(kBlock);
    const auto play = [](const std::vector<std::uint8_t>& patch, Float64 tempo) {
        auto unit = openUnit();
        EXPECT_EQ(unit->setTempo(tempo), noErr);
        EXPECT_EQ(unit->initialize(), noErr);
        const mac::CFRef<mac::CFDictionary> state(stateWithData(patch));
        EXPECT_EQ(unit->restoreState(state.get()), noErr);
        EXPECT_EQ(unit->connectInput([](float* const* channels, UInt32 count, UInt32 frames, Float64 time) {
            for (UInt32 c = 0; c < count; ++c) {
                for (UInt32 i = 0; i < frames; ++i) {
                    const double t = time + i - kBurst;
                    channels[c][i] = t >= 0.0 && t < 441.0 ? inputSample(0, t) : 0.0f;
                }
            }
        }),
                  noErr);
        EXPECT_EQ(unit->midi(0x90, 60, 100, 0), noErr);
        std::vector<float> out, left, right;
        for (int block = 0; block < kSettleBlocks + 40; ++block) {
            EXPECT_EQ(unit->render(kBlock, left, right), noErr);
            out.insert(out.end(), left.begin(), left.end());
        }
        return out;
    };
    // Frames from the burst to the echo.
    const auto echoAt = [](const std::vector<float>& out) {
        for (std::size_t i = static_cast<std::size_t>(kBurst) + 1000; i < out.size(); ++i) {
            if (std::fabs(out[i]) > 0.02f) {
                return static_cast<double>(i) - kBurst;
            }
        }
        return -1.0;
    };
    const std::vector<std::uint8_t> synced = makePatch(true);
    const std::vector<float> slow = play(synced, 60.0);
    const std::vector<float> fast = play(synced, 150.0);
    ASSERT_GT(echoAt(slow), 0.0) << "no echo";
    ASSERT_GT(echoAt(fast), 0.0) << "no echo";
    // A quarter of a beat: 250 ms at 60 beats a minute, 100 ms at 150.
    EXPECT_NEAR(echoAt(slow), 11025.0, 100.0);
    EXPECT_NEAR(echoAt(fast), 4410.0, 100.0);

    // A free delay does not follow the tempo.
    const std::vector<std::uint8_t> free = makePatch(false);
    EXPECT_EQ(play(free, 60.0), play(free, 150.0));
}

TEST_F(AudioUnitTest, SliceSizeFormatsAndResetSetBeforeRenderingAreTheOnesUsed) {
    autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
    fixture::Journal& journal = autest::journal();
    journal.clear();
    auto unit = openUnit();
    // What a host does before its first render: slice size, both formats, Reset, initialise.
    constexpr UInt32 kSlice = 4096;
    ASSERT_EQ(unit->setMaximumFramesPerSlice(kSlice), noErr);
    ASSERT_EQ(unit->setStreamFormat(kAudioUnitScope_Input, 96000.0, 2), noErr);
    ASSERT_EQ(unit->setStreamFormat(kAudioUnitScope_Output, 96000.0, 2), noErr);
    ASSERT_EQ(unit->reset(), noErr);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->reset(), noErr);
    ASSERT_EQ(connectSines(*unit), noErr);
    // A whole slice: the effect adds its input times its gain (1).
    std::vector<float> left, right;
    ASSERT_EQ(unit->render(kSlice, left, right), noErr);
    for (UInt32 i = 0; i < kSlice; i += 97) {
        ASSERT_EQ(left[i], inputSample(0, i)) << i;
        ASSERT_EQ(right[i], inputSample(1, i)) << i;
    }
    EXPECT_EQ(unit->render(kSlice + 1, left, right), kAudioUnitErr_TooManyFramesToProcess);
    {
        const std::lock_guard lock(journal.mutex);
        EXPECT_EQ(journal.sampleRates, std::vector<float>{96000.0f});
    }
    // A host that changes the rate uninitialises, sets the formats and initialises again.
    ASSERT_EQ(unit->uninitialize(), noErr);
    ASSERT_EQ(unit->setStreamFormat(kAudioUnitScope_Input, 48000.0, 2), noErr);
    ASSERT_EQ(unit->setStreamFormat(kAudioUnitScope_Output, 48000.0, 2), noErr);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->render(kBlock, left, right), noErr);
    const std::lock_guard lock(journal.mutex);
    EXPECT_EQ(journal.sampleRates, (std::vector<float>{96000.0f, 48000.0f}));
}

TEST_F(AudioUnitTest, RendersIntoItsOwnBuffersAsIntoTheHostsWhateverTheirLayout) {
    autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
    auto unit = openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(connectSines(*unit), noErr);
    // The effect adds its input times its gain (1): a channel holds its input, a lone mono buffer
    // both (their sum). The same layout into the host's buffers and into the unit's own holds
    // the same samples, as many as the list asks.
    const std::vector<std::vector<UInt32>> layouts = {{1, 1}, {2}, {1}};
    double time = 0.0;
    for (const std::vector<UInt32>& layout : layouts) {
        for (bool unitBuffers : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << layout.size() << " buffer(s) of " << layout[0] << " channel(s), "
                         << (unitBuffers ? "the unit's" : "the host's"));
            std::vector<auhost::Unit::RenderedBuffer> rendered;
            ASSERT_EQ(unit->renderInto(kBlock, layout, unitBuffers, rendered), noErr);
            UInt32 channel = 0;
            for (std::size_t b = 0; b < layout.size(); ++b) {
                const UInt32 n = layout[b];
                ASSERT_EQ(rendered[b].channels, n);
                ASSERT_EQ(rendered[b].samples.size(), std::size_t{kBlock} * n);
                for (UInt32 i = 0; i < kBlock; ++i) {
                    for (UInt32 c = 0; c < n; ++c) {
                        const float expected = layout == std::vector<UInt32>{1}
                                                   ? inputSample(0, time + i) + inputSample(1, time + i)
                                                   : inputSample(static_cast<int>(channel + c), time + i);
                        ASSERT_EQ(rendered[b].samples[i * n + c], expected)
                            << "frame " << i << ", channel " << c;
                    }
                }
                channel += n;
            }
            time += kBlock;
        }
    }
    // A buffer of more channels than the unit has is refused.
    for (bool unitBuffers : {false, true}) {
        std::vector<auhost::Unit::RenderedBuffer> rendered;
        EXPECT_EQ(unit->renderInto(kBlock, {3}, unitBuffers, rendered), kAudioUnitErr_FormatNotSupported)
            << unitBuffers;
    }
}

TEST_F(AudioUnitTest, TheMidiRingKeepsEventsInTimeAndDropsOnlyTheNewest) {
    autest::searchOnly(FLUXGRID_FIXTURE_FOLDER);
    fixture::Journal& journal = autest::journal();
    auto unit = openUnit();
    ASSERT_EQ(unit->initialize(), noErr);
    std::vector<float> left, right;
    const auto received = [&journal] {
        const std::lock_guard lock(journal.mutex);
        return std::exchange(journal.midi, {});
    };
    received();

    // Offset 600 before a 512-frame block: not in that block, at 88 in the next. An event due in
    // the first block but queued behind it is still sent in the first.
    ASSERT_EQ(unit->midi(0x90, 60, 100, 600), noErr);
    ASSERT_EQ(unit->midi(0x91, 61, 100, 10), noErr);
    ASSERT_EQ(unit->render(kBlock, left, right), noErr);
    auto first = received();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].status, 0x91);
    EXPECT_EQ(first[0].deltaFrames, 10);
    ASSERT_EQ(unit->render(kBlock, left, right), noErr);
    auto second = received();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].data1, 60);
    EXPECT_EQ(second[0].deltaFrames, 88);

    // 300 events before a render: the oldest 255 arrive, in order.
    for (UInt32 i = 0; i < 300; ++i) {
        ASSERT_EQ(unit->midi(0x90, i % 128, (i / 128) + 1, 0), noErr);
    }
    ASSERT_EQ(unit->render(kBlock, left, right), noErr);
    auto many = received();
    ASSERT_EQ(many.size(), 255u);
    for (UInt32 i = 0; i < 255; ++i) {
        EXPECT_EQ(many[i].data1, i % 128) << i;
        EXPECT_EQ(many[i].data2, (i / 128) + 1) << i;
    }
    // A pending event that is not due keeps its place when the ring fills: the newest go.
    ASSERT_EQ(unit->midi(0x90, 1, 1, 2000), noErr);
    for (UInt32 i = 0; i < 260; ++i) {
        ASSERT_EQ(unit->midi(0x80, 2, 1, 0), noErr);
    }
    ASSERT_EQ(unit->render(kBlock, left, right), noErr);
    EXPECT_EQ(received().size(), 254u);
    for (int block = 0; block < 3; ++block) {
        ASSERT_EQ(unit->render(kBlock, left, right), noErr);
    }
    auto late = received();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].deltaFrames, 2000 - 3 * static_cast<int>(kBlock));
}

TEST_F(AudioUnitTest, AMissingBundleLeavesASilentUnitWithoutParameters) {
    if (autest::systemFoldersHoldTheBundle()) {
        GTEST_SKIP() << "a system VST folder holds the bundle";
    }
    autest::searchOnly(autest::temporaryFolder("empty"));
    auto unit = openUnit();
    EXPECT_EQ(unit->initialize(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(unit->initialize(), kAudioUnitErr_FailedInitialization);
    EXPECT_TRUE(unit->parameterList().empty());
    float value = 0.0f;
    EXPECT_EQ(unit->getParameter(0, value), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit->midi(0x90, 60, 100, 0), noErr);
    std::vector<float> left(kBlock, 1.0f), right(kBlock, 1.0f);
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(unit->render(kBlock, left, right, &flags), noErr);
    EXPECT_EQ(left, std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(right, std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
    OSStatus status = noErr;
    EXPECT_FALSE(unit->saveState(status));
    EXPECT_EQ(status, kAudioUnitErr_Uninitialized);
}

TEST_F(AudioUnitTest, UnitsShareOneLoadedBundleAndTheLogSaysItOnce) {
    autest::StderrCapture log;
    auto a = openUnit();
    auto b = openUnit();
    ASSERT_EQ(a->initialize(), noErr);
    ASSERT_EQ(b->initialize(), noErr);
    const std::string text = log.text();
    EXPECT_EQ(autest::occurrences(text, "Attempting to load VST: "), 1) << text;
    EXPECT_EQ(autest::occurrences(text, std::string(FLUXGRID_BUILD_FOLDER) + "/Fluxgrid Efx.vst"), 1) << text;
    // One library, both units play.
    std::vector<float> left, right;
    EXPECT_EQ(a->render(kBlock, left, right), noErr);
    b.reset();
    EXPECT_EQ(a->render(kBlock, left, right), noErr);
}

TEST_F(AudioUnitTest, TwoUnitsBesideTheInstrumentInOneProcess) {
    // The instrument bundle loaded by a host of its own, with its symbols hidden like ours.
    void* instrument = dlopen(FLUXGRID_INSTRUMENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(instrument, nullptr) << dlerror();
    auto main = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(instrument, "VSTPluginMain"));
    ASSERT_NE(main, nullptr);
    AEffect* synth = main(directHost);
    ASSERT_NE(synth, nullptr);
    // Neither library shows the other what it is made of: JUCE and our classes stay inside.
    autest::component();
    void* wrapper = dlopen(FLUXGRID_AU_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(wrapper, nullptr);
    for (void* library : {instrument, wrapper}) {
        EXPECT_EQ(dlsym(library, "_ZN4juce6Logger10writeToLogERKNS_6StringE"), nullptr);
        EXPECT_EQ(dlsym(library, "_ZN2au6AUBaseD2Ev"), nullptr);
    }
    EXPECT_EQ(dlsym(instrument, "ZalkFluxgridAUEfxEntry"), nullptr);
    EXPECT_EQ(dlsym(wrapper, "VSTPluginMain"), nullptr);
    dlclose(wrapper);
    {
        auto a = openUnit();
        auto b = openUnit();
        ASSERT_EQ(a->initialize(), noErr);
        ASSERT_EQ(b->initialize(), noErr);
        ASSERT_EQ(a->setParameter(6, 0.2f), noErr);
        float value = 0.0f;
        ASSERT_EQ(b->getParameter(6, value), noErr);
        EXPECT_NE(value, 0.2f) << "each unit has its own effect";
        std::vector<float> left, right;
        EXPECT_EQ(a->render(kBlock, left, right), noErr);
        EXPECT_EQ(b->render(kBlock, left, right), noErr);
    }
    std::vector<float> l(kBlock), r(kBlock);
    float* outputs[2] = {l.data(), r.data()};
    synth->processReplacing(synth, nullptr, outputs, static_cast<VstInt32>(kBlock));
    send(synth, effClose);
    dlclose(instrument);
}

TEST_F(AudioUnitTest, TheCarbonViewEntryAnswersZero) {
    const auhost::ComponentLibrary& library = autest::component();
    ASSERT_NE(library.viewEntry, nullptr);
    for (std::int16_t selector : {kComponentOpenSelect, kComponentCloseSelect, std::int16_t{1}}) {
        ComponentParameters call{selector, 0, {}};
        EXPECT_EQ(library.viewEntry(&call, nullptr), 0);
    }
}

} // namespace
