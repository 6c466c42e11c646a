// The factory bank as a new user meets it: the bundles loaded by fluxgrid-host's library (in this
// process, with the data directory in a temporary folder), and fluxgrid-host run as a program on
// the effect edition. A first instance imports the bank from its bundle's Resources/autoload/ and
// plays its first preset; later instances and processes import nothing; every preset plays a chord
// of eight notes that is finite, audible, below full scale and dies away, and a held C4 at its
// pitch and at the level of the others; the first preset passes the audio input through its effect with no
// note held; random state chunks never drive the output beyond +-8. FLUXGRID_LISTENING_TABLE=1
// prints what the level and ceiling tests and the silence benchmark measure.
#include "RunTool.h"
#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "support/AudioAnalysis.h"
#include "tools/host/MidiEvents.h"
#include "tools/host/PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace fluxhost;

const fs::path kInstrument = fs::path(FLUXGRID_ZALKFLUXGRID2_LIBRARY).parent_path();
const fs::path kEffect = fs::path(FLUXGRID_FLUXGRID_EFX_LIBRARY).parent_path();
const std::string kHost = FLUXGRID_HOST_EXECUTABLE;
const fs::path kFactoryTexts = FLUXGRID_FACTORY_PRESETS_DIR;
constexpr double kRate = 44100.0;
constexpr VstInt32 kBlock = 512;
constexpr float kSilence = 3.1622776e-5f; // -90 dBFS

// The preset texts of the factory bank, in bank order.
std::vector<std::string> factoryPresets() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kFactoryTexts)) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a rendering gave: the peak of both outputs, whether every sample was a number, and how
// long the output took to stay silent for 0.1 s after the last event (or the limit).
struct Played {
    double peak = 0.0;
    bool finite = true;
    double seconds = 0.0;
};

// Both outputs of a rendering, and the CPU seconds of each block's event and processing calls.
struct Rendered {
    std::vector<float> left, right;
    std::vector<double> blockSeconds;
};

// CPU seconds this thread has run: what rendering costs, whatever else the machine runs.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A plug-in loaded by fluxgrid-host's library, and a renderer with silent or sine inputs.
class Loaded {
public:
    Loaded(Host& host, const fs::path& bundle) {
        std::string error;
        plugin = Plugin::load(bundle, host, error);
        EXPECT_NE(plugin, nullptr) << error;
        if (plugin == nullptr) {
            return;
        }
        plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        plugin->dispatch(effSetBlockSize, 0, kBlock);
        plugin->dispatch(effMainsChanged, 0, 1);
        plugin->dispatch(effStartProcess);
    }
    ~Loaded() {
        if (plugin != nullptr) {
            plugin->dispatch(effStopProcess);
            plugin->dispatch(effMainsChanged, 0, 0);
        }
    }
    bool ok() const { return plugin != nullptr; }
    const Plugin& get() const { return *plugin; }

    // Plays the events (sorted here) with the input at `inputLevel` times a 220 Hz sine, until the
    // output has been silent for 0.1 s after the last event, for at most `limit` seconds after it.
    Played play(std::vector<TimedMidi> events, double limit, float inputLevel = 0.0f) {
        sortEvents(events);
        const std::int64_t last = events.empty() ? 0 : events.back().frame;
        const auto silentFrames = static_cast<std::int64_t>(0.1 * kRate);
        const auto end = last + static_cast<std::int64_t>(limit * kRate);
        std::size_t next = 0;
        Played played;
        std::int64_t silentSince = 0;
        for (std::int64_t at = 0; at < end; at += kBlock) {
            block(events, next, at, inputLevel);
            for (VstInt32 i = 0; i < kBlock; ++i) {
                bool silent = true;
                for (const auto& channel : out) {
                    const float x = channel[static_cast<std::size_t>(i)];
                    played.finite = played.finite && std::isfinite(x);
                    played.peak = std::max(played.peak, static_cast<double>(std::fabs(x)));
                    silent = silent && std::fabs(x) <= kSilence;
                }
                const std::int64_t frame = at + i;
                if (!silent) {
                    silentSince = frame + 1;
                } else if (frame >= last && frame + 1 - std::max(silentSince, last) >= silentFrames) {
                    played.seconds = static_cast<double>(frame + 1) / kRate;
                    return played;
                }
            }
        }
        played.seconds = static_cast<double>(end) / kRate;
        return played;
    }

    // Renders `seconds` with the events (sorted here, frames from the start of this call) and keeps
    // both outputs and the CPU time of each block's calls.
    Rendered render(std::vector<TimedMidi> events, double seconds) {
        sortEvents(events);
        Rendered r;
        std::size_t next = 0;
        for (std::int64_t at = 0; at < static_cast<std::int64_t>(seconds * kRate); at += kBlock) {
            r.blockSeconds.push_back(block(events, next, at, 0.0f));
            r.left.insert(r.left.end(), out[0].begin(), out[0].end());
            r.right.insert(r.right.end(), out[1].begin(), out[1].end());
        }
        return r;
    }

    // Renders until both outputs have stayed below -90 dBFS for `quiet` seconds, for at most
    // `limit` seconds; true when they did.
    bool renderUntilQuiet(double quiet, double limit) {
        std::size_t next = 0;
        const std::vector<TimedMidi> none;
        std::int64_t quietFrames = 0;
        for (std::int64_t at = 0; at < static_cast<std::int64_t>(limit * kRate); at += kBlock) {
            block(none, next, at, 0.0f);
            for (VstInt32 i = 0; i < kBlock; ++i) {
                const auto k = static_cast<std::size_t>(i);
                quietFrames = std::fabs(out[0][k]) <= kSilence && std::fabs(out[1][k]) <= kSilence
                                  ? quietFrames + 1
                                  : 0;
            }
            if (static_cast<double>(quietFrames) >= quiet * kRate) {
                return true;
            }
        }
        return false;
    }

    // Sends the events of the block at frame `at`, renders it into `out` and answers the CPU
    // seconds this thread spent in the two calls.
    double block(const std::vector<TimedMidi>& events, std::size_t& next, std::int64_t at, float inputLevel) {
        for (VstInt32 i = 0; i < kBlock; ++i) {
            in[0][static_cast<std::size_t>(i)] = in[1][static_cast<std::size_t>(i)] =
                inputLevel *
                static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(at + i) / kRate));
        }
        float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {out[0].data(), out[1].data()};
        AEffect* fx = plugin->effect();
        const double start = threadSeconds();
        VstEvents* list = events.empty() ? nullptr : eventList.collect(events, next, at, kBlock);
        if (list != nullptr && list->numEvents > 0) {
            plugin->dispatch(effProcessEvents, 0, 0, list);
        }
        fx->processReplacing(fx, inputs, outputs, kBlock);
        return threadSeconds() - start;
    }

private:
    std::unique_ptr<Plugin> plugin;
    std::vector<std::vector<float>> in{2, std::vector<float>(kBlock)}, out{2, std::vector<float>(kBlock)};
    EventList eventList;
};

std::vector<TimedMidi> chord(const std::vector<int>& notes, double start, double length, int velocity) {
    std::vector<NotePlan> plans;
    for (const int note : notes) {
        plans.push_back({note, velocity, start, length});
    }
    return noteEvents(plans, kRate);
}

// Each test has a new, empty data directory, as a new user has.
class FactoryBank : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root =
            fs::temp_directory_path() / ("fluxgrid-factory-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        dataDir = root / "ZalkFluxgrid2";
    }
    void TearDown() override { fs::remove_all(root); }

    // The banks of the library on disk, by the names of their folders' name files.
    std::vector<std::string> banksOnDisk() const {
        std::vector<std::string> names;
        for (int b = 0; fs::exists(dataDir / "save" / ("P" + std::to_string(b))); ++b) {
            names.push_back(readFile(dataDir / "save" / ("P" + std::to_string(b)) / "NomPreset"));
        }
        return names;
    }

    fs::path root, dataDir;
};

TEST_F(FactoryBank, AFirstInstanceImportsTheBankAndPlaysItsFirstNoteAndLaterOnesImportNothing) {
    Host host(HostSettings{});
    {
        Loaded first(host, kInstrument);
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(banksOnDisk(), std::vector<std::string>{"Factory"});
        EXPECT_EQ(readFile(dataDir / "save/P0/B0/I0/NomInstrument"), factoryPresets().front());
        const Played note = first.play(chord({60}, 0.05, 0.5, 100), 20.0);
        EXPECT_GT(note.peak, 0.01) << "the first note sounds";
        EXPECT_LT(note.seconds, 10.0);
    }
    const auto before = fs::last_write_time(dataDir / "save/P0/NomPreset");
    Loaded second(host, kInstrument);
    Loaded effect(host, kEffect);
    ASSERT_TRUE(second.ok() && effect.ok());
    EXPECT_EQ(banksOnDisk(), std::vector<std::string>{"Factory"});
    EXPECT_EQ(fs::last_write_time(dataDir / "save/P0/NomPreset"), before) << "nothing imported again";
    EXPECT_GT(second.play(chord({64}, 0.05, 0.5, 100), 20.0).peak, 0.01);
    EXPECT_GT(effect.play(chord({67}, 0.05, 0.5, 100), 20.0).peak, 0.01) << "the same first preset";
}

TEST_F(FactoryBank, EveryPresetPlaysAChordOfEightFiniteAudibleBelowFullScaleAndDiesAway) {
    const std::vector<std::string> presets = factoryPresets();
    ASSERT_GE(presets.size(), 24u);
    ASSERT_LE(presets.size(), 128u) << "program changes reach them all";
    Host host(HostSettings{});
    Loaded instrument(host, kInstrument);
    ASSERT_TRUE(instrument.ok());
    // The bank is what the texts say, in their order, in one sub-bank.
    ASSERT_EQ(banksOnDisk(), std::vector<std::string>{"Factory"});
    for (std::size_t p = 0; p < presets.size(); ++p) {
        EXPECT_EQ(readFile(dataDir / "save/P0/B0" / ("I" + std::to_string(p)) / "NomInstrument"), presets[p]);
    }

    for (std::size_t p = 0; p < presets.size(); ++p) {
        std::vector<TimedMidi> events = chord({36, 43, 48, 52, 55, 60, 64, 67}, 0.05, 1.0, 127);
        events.insert(events.begin(), TimedMidi{0, {0xC0, static_cast<unsigned char>(p), 0}});
        const Played played = instrument.play(events, 20.0);
        SCOPED_TRACE(presets[p]);
        EXPECT_TRUE(played.finite);
        EXPECT_GT(played.peak, 0.03) << "audible: above -30 dBFS";
        EXPECT_LT(played.peak, 1.0) << "below 0 dBFS";
        EXPECT_LT(played.seconds, 16.0) << "the release ends";
    }
}

// The held C4 of one preset: the RMS of its loudest 50 ms (both outputs), and its spectrum's
// loudest line beside the line at the pitch the preset means to play.
struct HeldNote {
    double loudestRmsDb = -200.0;
    double loudestLineHz = 0.0;
    double fundamentalBelowLoudestDb = -200.0;
};

HeldNote measureC4(Loaded& instrument, std::size_t preset, double fundamentalHz) {
    constexpr double kStart = 0.05, kHeld = 1.2;
    std::vector<TimedMidi> events = chord({60}, kStart, kHeld, 127);
    events.insert(events.begin(), TimedMidi{0, {0xC0, static_cast<unsigned char>(preset), 0}});
    const Rendered r = instrument.render(events, kStart + kHeld);
    instrument.renderUntilQuiet(0.1, 20.0); // no tail left for what comes next
    HeldNote held;
    const auto window = static_cast<std::size_t>(0.05 * kRate), hop = window / 5;
    for (std::size_t at = 0; at + window <= r.left.size(); at += hop) {
        double energy = 0.0;
        for (std::size_t i = at; i < at + window; ++i) {
            energy += 0.5 * (static_cast<double>(r.left[i]) * r.left[i] +
                             static_cast<double>(r.right[i]) * r.right[i]);
        }
        held.loudestRmsDb =
            std::max(held.loudestRmsDb, fluxtest::toDb(std::sqrt(energy / static_cast<double>(window))));
    }
    // The second after the attack, both outputs mixed.
    const auto from = static_cast<std::size_t>((kStart + 0.2) * kRate);
    std::vector<float> mono;
    for (std::size_t i = from; i < r.left.size(); ++i) {
        mono.push_back(0.5f * (r.left[i] + r.right[i]));
    }
    const fluxtest::Spectrum spectrum = fluxtest::spectrum(mono, kRate, 65536);
    held.loudestLineHz = spectrum.peakFrequency(30.0, 12000.0);
    const double loudest = spectrum.amplitudeNear(held.loudestLineHz, 2.0);
    const double fundamental = spectrum.amplitudeNear(fundamentalHz, 0.03 * fundamentalHz);
    held.fundamentalBelowLoudestDb = fluxtest::toDb(fundamental) - fluxtest::toDb(loudest);
    return held;
}

// The pitch a preset's C4 plays: middle C, but where the preset's text transposes it on purpose;
// 0 for a preset without a pitch.
double intendedPitch(const std::string& preset) {
    constexpr double kC4 = 261.6256;
    const std::pair<const char*, double> transposed[] = {
        {"02_Bass_Rubber", kC4 / 2},    // the basses play an octave down
        {"03_Bass_Sub_Pluck", kC4 / 2}, //
        {"04_Bass_Acid", kC4 / 2},      //
        {"05_Bass_FM_Growl", kC4 / 2},  //
        {"09_Lead_Whistle", kC4 * 2},   // both oscillators at 4'
        {"24_Fx_Wind", 0.0},            // filtered noise
    };
    for (const auto& [name, hz] : transposed) {
        if (preset == name) {
            return hz;
        }
    }
    return kC4;
}

// Each preset on an instance of its own, so that no other preset's state (LFO phases, effect
// lines) colours it: its held C4 sounds its pitch, at the level of the others' (within 4 dB of
// the bank's median, which lies between -20 and -14 dBFS), and a chord of eight peaks below -1 dBFS.
TEST_F(FactoryBank, EveryPresetPlaysItsC4AtItsPitchAndAtTheLevelOfTheOthers) {
    const std::vector<std::string> presets = factoryPresets();
    Host host(HostSettings{});
    std::vector<double> levels;
    for (std::size_t p = 0; p < presets.size(); ++p) {
        SCOPED_TRACE(presets[p]);
        Loaded instrument(host, kInstrument);
        ASSERT_TRUE(instrument.ok());
        const double pitch = intendedPitch(presets[p]);
        const HeldNote held = measureC4(instrument, p, pitch > 0.0 ? pitch : 261.6256);
        levels.push_back(held.loudestRmsDb);
        const Played chordOfEight =
            instrument.play(chord({36, 43, 48, 52, 55, 60, 64, 67}, 0.05, 1.0, 127), 20.0);
        if (std::getenv("FLUXGRID_LISTENING_TABLE") != nullptr) {
            std::printf("%-26s C4 loudest 50 ms %6.1f dBFS, chord peak %6.1f dBFS, loudest line %7.1f Hz, "
                        "fundamental %6.1f dB, chord silent after %5.2f s\n",
                        presets[p].c_str(), held.loudestRmsDb, fluxtest::toDb(chordOfEight.peak),
                        held.loudestLineHz, held.fundamentalBelowLoudestDb, chordOfEight.seconds);
        }
        if (pitch > 0.0) {
            EXPECT_GT(held.fundamentalBelowLoudestDb, -20.0)
                << "the fundamental at " << pitch << " Hz; the loudest line is at " << held.loudestLineHz
                << " Hz";
        }
        EXPECT_LT(chordOfEight.peak, 0.8912509) << "the chord below -1 dBFS";
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double median = 0.5 * (sorted[(sorted.size() - 1) / 2] + sorted[sorted.size() / 2]);
    EXPECT_GE(median, -20.0);
    EXPECT_LE(median, -14.0);
    for (std::size_t p = 0; p < presets.size(); ++p) {
        EXPECT_NEAR(levels[p], median, 4.0) << presets[p] << ": its C4 beside the bank's median";
    }
}

// Benchmark, run by hand (it measures time, which the machine's other work changes; the suite
// holds the same in counts of work, plugin_silence_work_tests):
//     FLUXGRID_LISTENING_TABLE=1 taskset -c N test_factory_bank
//         --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Silence*'
// The CPU an instance costs twelve seconds after a chord, beside a twin of the same preset that
// never played, each preset on two new instances: the two render in turns of a few blocks, and the
// cheapest turn of each is compared, which the machine's other work can only make dearer. The
// bound is the product's in an optimised build.
TEST_F(FactoryBank, DISABLED_SilenceCostsWhatItCostBeforeAnyNote) {
    constexpr double kCostAllowed = 1.2;
    const std::vector<std::string> presets = factoryPresets();
    Host host(HostSettings{});
    for (std::size_t p = 0; p < presets.size(); ++p) {
        SCOPED_TRACE(presets[p]);
        Loaded played(host, kInstrument), fresh(host, kInstrument);
        ASSERT_TRUE(played.ok() && fresh.ok());
        const TimedMidi program{0, {0xC0, static_cast<unsigned char>(p), 0}};
        std::vector<TimedMidi> events = chord({36, 43, 48, 52, 55, 60, 64, 67}, 0.05, 1.0, 127);
        events.insert(events.begin(), program);
        played.render(events, 12.0);
        fresh.render({program}, 12.0);
        constexpr int kTurns = 24;
        constexpr double kTurn = 0.05; // seconds
        const auto cost = [](const Rendered& r) {
            return std::accumulate(r.blockSeconds.begin(), r.blockSeconds.end(), 0.0);
        };
        double cheapestPlayed = 1e9, cheapestFresh = 1e9;
        for (int turn = 0; turn < kTurns; ++turn) {
            cheapestFresh = std::min(cheapestFresh, cost(fresh.render({}, kTurn)));
            cheapestPlayed = std::min(cheapestPlayed, cost(played.render({}, kTurn)));
        }
        if (std::getenv("FLUXGRID_LISTENING_TABLE") != nullptr) {
            std::printf("%-26s CPU before any note %8.2f ms/s, after release %8.2f ms/s (x%.2f)\n",
                        presets[p].c_str(), 1e3 * cheapestFresh / kTurn, 1e3 * cheapestPlayed / kTurn,
                        cheapestPlayed / cheapestFresh);
        }
        EXPECT_LT(cheapestPlayed, kCostAllowed * cheapestFresh)
            << "after release " << 1e3 * cheapestPlayed / kTurn << " ms/s, before any note "
            << 1e3 * cheapestFresh / kTurn;
    }
}

// Random patches loaded as state chunks (fixed seeds): every stored value drawn within its range
// with cables to random outputs, then chunks of random bytes, whose values the plug-in keeps within
// range as it takes them (mostly the ends of the ranges: every gain at its highest). Whatever gains
// they stack and whatever feedback they build, every output sample stays a number within +-8
// (+18 dBFS). One instance takes them all in turn, as a host's instance does over a session.
TEST_F(FactoryBank, RandomStateChunksNeverDriveTheOutputBeyondTheCeiling) {
    Host host(HostSettings{});
    Loaded instrument(host, kInstrument);
    ASSERT_TRUE(instrument.ok());
    void* data = nullptr;
    const auto size = static_cast<std::size_t>(instrument.get().dispatch(effGetChunk, 0, 0, &data));
    ASSERT_GT(size, 0u);
    const std::vector<unsigned char> start(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);
    constexpr unsigned kDrawnInRange = 24, kRandomBytes = 8;
    double loudest = 0.0;
    for (unsigned seed = 1; seed <= kDrawnInRange + kRandomBytes; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<unsigned char> chunk = start;
        for (int index = 0; index < ParameterModel::kNbrParametresStockes - 1; ++index) {
            const ParameterModel::ParameterInfo* info = ParameterModel::FindParameter(index);
            if (info == nullptr || info->slot <= 0 ||
                static_cast<std::size_t>(4 * info->slot + 4) > chunk.size() ||
                info->kind == ParameterModel::ParameterKind::Position) {
                continue;
            }
            if (seed > kDrawnInRange) {
                const std::uint32_t bytes = random();
                std::memcpy(chunk.data() + 4 * info->slot, &bytes, sizeof bytes);
                continue;
            }
            const ParameterModel::ValueRange range = ParameterModel::RangeOf(index);
            float value = range.min + unit(random) * (range.max - range.min);
            if (info->kind == ParameterModel::ParameterKind::Cable) {
                value = unit(random) < 0.3f
                            ? std::floor(unit(random) * static_cast<float>(ParameterModel::kNbrSorties))
                            : -1.0f;
            } else if (range.max > 1.0f) {
                value = std::floor(value);
            }
            std::memcpy(chunk.data() + 4 * info->slot, &value, sizeof value);
        }
        instrument.get().dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
        const Rendered r = instrument.render(chord({48, 60, 67, 72}, 0.0, 0.6, 110), 0.8);
        double peak = 0.0;
        bool finite = true;
        for (std::size_t i = 0; i < r.left.size(); ++i) {
            finite = finite && std::isfinite(r.left[i]) && std::isfinite(r.right[i]);
            peak = std::max({peak, static_cast<double>(std::fabs(r.left[i])),
                             static_cast<double>(std::fabs(r.right[i]))});
        }
        loudest = std::max(loudest, peak);
        EXPECT_TRUE(finite);
        EXPECT_LE(peak, 8.0);
        if (std::getenv("FLUXGRID_LISTENING_TABLE") != nullptr) {
            std::printf("random chunk %2u: peak %+6.1f dBFS\n", seed, fluxtest::toDb(peak));
        }
    }
    EXPECT_GT(loudest, 0.01) << "some random patches sound";
}

TEST_F(FactoryBank, TheFirstPresetPassesTheInputThroughItsEffectWithNoNoteHeld) {
    HostSettings stopped;
    stopped.transportPlaying = false;
    Host host(stopped);
    Loaded effect(host, kEffect);
    ASSERT_TRUE(effect.ok());
    const Played input = effect.play({}, 2.0, 0.25f);
    EXPECT_TRUE(input.finite);
    EXPECT_GT(input.peak, 0.02);
    EXPECT_LT(input.peak, 1.0);
}

TEST_F(FactoryBank, TheEffectEditionChangesASineFedThroughInput) {
    const fs::path sine = root / "sine.wav", out = root / "out.wav";
    constexpr int kFrames = 88200;
    juce::AudioBuffer<float> buffer(2, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        buffer.setSample(0, i, 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / kRate)));
    }
    buffer.copyFrom(1, 0, buffer, 0, 0, kFrames);
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            new juce::FileOutputStream(juce::File(juce::String(sine.string()))), kRate, 2, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(buffer, 0, kFrames);
    }
    const auto run =
        fluxtest::runTool({kHost, "render", kEffect.string(), "-o", out.string(), "--input", sine.string()},
                          {"XDG_CONFIG_HOME=" + root.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(juce::File(juce::String(out.string()))), true));
    ASSERT_NE(reader, nullptr);
    const auto frames = static_cast<int>(reader->lengthInSamples);
    ASSERT_GT(frames, kFrames) << "the effect's tail after the input";
    juce::AudioBuffer<float> result(2, frames);
    reader->read(&result, 0, frames, 0, true, true);
    // Audible and finite, and not the input scaled: the best gain leaves much of the output unexplained.
    double dot = 0.0, inEnergy = 0.0, outEnergy = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        const double x = buffer.getSample(0, i), y = result.getSample(0, i);
        ASSERT_TRUE(std::isfinite(y));
        dot += x * y;
        inEnergy += x * x;
        outEnergy += y * y;
    }
    ASSERT_GT(outEnergy / kFrames, 1e-4) << "above -40 dBFS RMS";
    const double gain = dot / inEnergy;
    double residue = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        const double e = result.getSample(0, i) - gain * buffer.getSample(0, i);
        residue += e * e;
    }
    EXPECT_GT(residue / outEnergy, 0.2) << "the effect changes the sine";
    EXPECT_NE(result.getMagnitude(0, 0, frames), result.getMagnitude(1, 0, frames)) << "stereo";
}

// Two processes constructing their first instance at once (a host and its scanner) import the bank
// once, however their steps interleave.
TEST_F(FactoryBank, TwoProcessesStartingTogetherImportTheBankOnce) {
    const std::string environment = "XDG_CONFIG_HOME=" + root.string();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) {
            env.push_back(*e);
        }
    }
    env.push_back(environment);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string info = "info", bundle = kInstrument.string(), host = kHost;
    char* argv[] = {host.data(), info.data(), bundle.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t children[2] = {};
    for (pid_t& child : children) {
        ASSERT_EQ(posix_spawn(&child, host.c_str(), &actions, nullptr, argv, envp.data()), 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(banksOnDisk(), std::vector<std::string>{"Factory"});
}

} // namespace
