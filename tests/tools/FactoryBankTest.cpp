// The factory bank as a new user meets it: the bundles loaded by fluxgrid-host's library (in this
// process, with the data directory in a temporary folder), and fluxgrid-host run as a program on
// the effect edition. A first instance imports the bank from its bundle's Resources/autoload/ and
// plays its first preset; later instances and processes import nothing; every preset plays a chord
// of eight notes that is finite, audible, below full scale and dies away; each preset's held C4
// sounds the pitch its text means, answers velocity when the hands play it, sits at the level of
// the others, and no chord of up to eight notes clips, however its notes start; the first preset
// passes the audio input through its effect with no note held, at the level it comes in; random
// state chunks never drive the output beyond +-8. A benchmark run by hand compares the CPU of
// silence after a chord with silence before any note. FLUXGRID_LISTENING_TABLE=1 prints what the
// pitch, level, chord, effect and ceiling tests and the silence benchmark measure.
#include "RunTool.h"
#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "support/AudioAnalysis.h"
#include "tools/host/MidiEvents.h"
#include "tools/host/PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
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

// Both outputs of a rendering, and the CPU seconds of each block's event and processing calls
// when they were asked for.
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
    // both outputs and, when `timed`, the CPU time of each block's calls.
    Rendered render(std::vector<TimedMidi> events, double seconds, bool timed = false) {
        sortEvents(events);
        Rendered r;
        const auto frames = static_cast<std::int64_t>(seconds * kRate);
        r.left.reserve(static_cast<std::size_t>(frames + kBlock));
        r.right.reserve(static_cast<std::size_t>(frames + kBlock));
        std::size_t next = 0;
        for (std::int64_t at = 0; at < frames; at += kBlock) {
            const double cpu = block(events, next, at, 0.0f, timed);
            if (timed) {
                r.blockSeconds.push_back(cpu);
            }
            // Copied with memcpy: AddressSanitizer's memmove, which vector's insert calls, copies a
            // byte at a time.
            const std::size_t end = r.left.size();
            r.left.resize(end + kBlock);
            r.right.resize(end + kBlock);
            std::memcpy(r.left.data() + end, out[0].data(), kBlock * sizeof(float));
            std::memcpy(r.right.data() + end, out[1].data(), kBlock * sizeof(float));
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

    // Renders for as long as `input` lasts, with it fed to both inputs.
    Rendered process(const std::vector<float>& input) {
        feed = &input;
        Rendered r = render({}, static_cast<double>(input.size()) / kRate);
        feed = nullptr;
        return r;
    }

    // Sends the events of the block at frame `at`, renders it into `out` and, when `timed`, answers
    // the CPU seconds this thread spent in the two calls (0 otherwise).
    double block(const std::vector<TimedMidi>& events, std::size_t& next, std::int64_t at, float inputLevel,
                 bool timed = false) {
        for (VstInt32 i = 0; i < kBlock; ++i) {
            const auto frame = static_cast<std::size_t>(at + i);
            in[0][static_cast<std::size_t>(i)] = in[1][static_cast<std::size_t>(i)] =
                feed != nullptr ? (frame < feed->size() ? (*feed)[frame] : 0.0f)
                                : inputLevel * static_cast<float>(std::sin(
                                                   2.0 * M_PI * 220.0 * static_cast<double>(frame) / kRate));
        }
        float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {out[0].data(), out[1].data()};
        AEffect* fx = plugin->effect();
        const double start = timed ? threadSeconds() : 0.0;
        VstEvents* list = events.empty() ? nullptr : eventList.collect(events, next, at, kBlock);
        if (list != nullptr && list->numEvents > 0) {
            plugin->dispatch(effProcessEvents, 0, 0, list);
        }
        fx->processReplacing(fx, inputs, outputs, kBlock);
        return timed ? threadSeconds() - start : 0.0;
    }

private:
    std::unique_ptr<Plugin> plugin;
    std::vector<std::vector<float>> in{2, std::vector<float>(kBlock)}, out{2, std::vector<float>(kBlock)};
    EventList eventList;
    const std::vector<float>* feed = nullptr; // the input while `process` renders
};

// Holds a plug-in's library loaded, as a host holds it between the instances it makes: a test
// that makes one new instance after another then loads and relocates the library once, not once
// for each. Each instance is still new, made after the previous one is gone.
class LibraryKept {
public:
    explicit LibraryKept(const fs::path& bundle) {
        std::string error;
        const fs::path library = resolvePluginLibrary(bundle, error);
        handle = library.empty() ? nullptr : dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        const char* why = handle == nullptr ? dlerror() : nullptr;
        EXPECT_NE(handle, nullptr) << error << (why != nullptr ? why : "");
    }
    ~LibraryKept() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    LibraryKept(const LibraryKept&) = delete;
    LibraryKept& operator=(const LibraryKept&) = delete;

private:
    void* handle = nullptr;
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
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '-'); // a parameterised test's name
        root = fs::temp_directory_path() / ("fluxgrid-factory-" + std::to_string(getpid()) + "-" + name);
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

constexpr double kC4 = 261.6256;

// What each factory preset means to play, by its text: the pitch of its held C4 (0 for none),
// whether it answers the hands (keys, plucks, basses, leads, brass and bells: a softer note is
// quieter) or stays even (pads, wind, sequences, the input effects), and how long its pitch holds
// after the attack (a sequence plays the key only on its first step).
struct Character {
    const char* preset;
    double pitchHz;
    bool byTheHands;
    double pitchSeconds = 1.0;
};
const Character kCharacters[] = {
    {"01_Glass_Echo", kC4, true},         {"02_Bass_Rubber", kC4 / 2, true}, // the basses play an octave down
    {"03_Bass_Sub_Pluck", kC4 / 2, true}, {"04_Bass_Acid", kC4 / 2, true},
    {"05_Bass_FM_Growl", kC4 / 2, true},  {"06_Lead_Sync", kC4, true},
    {"07_Lead_Unison", kC4, true},        {"08_Lead_Square_Vibrato", kC4, true},
    {"09_Lead_Whistle", kC4 * 2, false}, // an octave up, breathed evenly
    {"10_Pad_Warm_Strings", kC4, false},  {"11_Pad_Phase_Sweep", kC4, false},
    {"12_Pad_Choir", kC4, false},         {"13_Pad_Glass_Shimmer", kC4, false},
    {"14_Keys_FM_Piano", kC4, true},      {"15_Keys_Organ", kC4, true},
    {"16_Keys_Clav", kC4, true},          {"17_Keys_Bell", kC4, true},
    {"18_Pluck_Harp", kC4, true},         {"19_Pluck_Koto", kC4, true},
    {"20_Pluck_Muted", kC4, true},        {"21_Brass_Stab", kC4, true},
    {"22_Seq_Arpeggio", kC4, false, 0.1}, {"23_Seq_Pulse_Chords", kC4, false},
    {"24_Fx_Wind", 0.0, false}, // filtered noise
    {"25_Input_Space_Echo", kC4, false},  {"26_Input_Ring_Mod", kC4, false},
};

const Character& characterOf(const std::string& preset) {
    static const Character unknown{"", 0.0, false};
    for (const Character& c : kCharacters) {
        if (preset == c.preset) {
            return c;
        }
    }
    return unknown;
}

// Chords of up to eight notes between C2 and C6: close, open, low, high, spread over octaves.
const std::vector<int> kVoicings[] = {
    {72, 76, 79, 81, 83, 84},         // close and high: C5 E5 G5 A5 B5 C6
    {60, 62, 64, 65, 67, 69, 71, 72}, // eight close notes, C4 to C5
    {48, 55, 60, 64, 67, 72},         // open: C3 G3 C4 E4 G4 C5
    {36, 38, 40, 41, 43, 45, 47, 48}, // eight low close notes, C2 to C3
    {36, 43, 48, 52, 55, 60, 64, 67}, // open from C2
    {36, 48, 60, 72, 84},             // octaves, C2 to C6
    {36, 48, 55, 64, 71, 74, 79, 84}, // spread over four octaves, C2 to C6
    {36, 43, 48, 55, 60, 67, 72, 84}, // octaves and fifths, C2 to C6
};

// How loud a chord peaks depends on where each note's oscillators start their cycle: every
// oscillator draws a new start phase for each note it starts, from a chaotic sequence whose values
// crowd at both ends of the cycle, so that the notes of a chord often start near the same point
// and add up. A voicing played again on the same instance draws again; its loudest peak over six
// draws lies up to about 3 dB under its loudest over fifty (measured on the whole bank). The bank
// is set so that fifty draws of every voicing stay under -1.5 dBFS; the six each voicing gets here
// are held to -1 dBFS.
constexpr int kDraws = 6;
constexpr double kChordPeakDb = -1.0;

std::string noteName(int note) {
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[note % 12] + std::to_string(note / 12 - 1);
}

std::string voicingName(const std::vector<int>& notes) {
    std::string name;
    for (const int note : notes) {
        name += (name.empty() ? "" : " ") + noteName(note);
    }
    return name;
}

// The nearest note to a frequency, with its offset in cents.
std::string pitchName(double hz) {
    if (hz <= 0.0) {
        return "-";
    }
    const double note = 69.0 + 12.0 * std::log2(hz / 440.0);
    const int nearest = static_cast<int>(std::lround(note));
    char text[32];
    std::snprintf(text, sizeof text, "%s%+.0f", noteName(nearest).c_str(), 100.0 * (note - nearest));
    return text;
}

std::size_t frameAt(double seconds) {
    return static_cast<std::size_t>(seconds * kRate);
}

// The RMS of the loudest 50 ms of the louder output within [from, to) seconds, in dBFS.
double loudestLevel(const Rendered& r, double from, double to) {
    const std::size_t window = frameAt(0.05), hop = window / 5, end = std::min(frameAt(to), r.left.size());
    double loudest = 0.0;
    for (const std::vector<float>* channel : {&r.left, &r.right}) {
        for (std::size_t at = frameAt(from); at + window <= end; at += hop) {
            loudest = std::max(loudest, fluxtest::rms(channel->data() + at, window));
        }
    }
    return fluxtest::toDb(loudest);
}

// The peak of both outputs within [from, to) seconds, in dBFS.
double peakLevel(const Rendered& r, double from, double to) {
    double peak = 0.0;
    for (std::size_t i = frameAt(from); i < std::min(frameAt(to), r.left.size()); ++i) {
        peak = std::max(
            {peak, static_cast<double>(std::fabs(r.left[i])), static_cast<double>(std::fabs(r.right[i]))});
    }
    return fluxtest::toDb(peak);
}

// Both outputs mixed, within [from, to) seconds.
std::vector<float> mixed(const Rendered& r, double from, double to) {
    std::vector<float> mono;
    for (std::size_t i = frameAt(from); i < std::min(frameAt(to), r.left.size()); ++i) {
        mono.push_back(0.5f * (r.left[i] + r.right[i]));
    }
    return mono;
}

// The pitch the ear hears, from the periodicity of the sound: the normalised autocorrelation
// 2 r(t) / (energy of both overlapping parts) has a highest point at every period of the sound;
// the first one that reaches 0.9 of the highest is the fundamental period (the key maxima of
// McLeod and Wyvill). A line an octave under the note doubles the period as soon as it can be
// heard beside it. Between 40 Hz and 2 kHz; 0 when the sound repeats nowhere in that range.
double periodicityPitch(const std::vector<float>& x) {
    const auto shortest = static_cast<std::size_t>(kRate / 2000.0),
               longest = static_cast<std::size_t>(kRate / 40.0);
    if (x.size() < 2 * longest) {
        return 0.0;
    }
    std::vector<double> nsdf(longest + 1, 0.0);
    for (std::size_t lag = 0; lag <= longest; ++lag) {
        double product = 0.0, energy = 0.0;
        for (std::size_t i = 0; i + lag < x.size(); ++i) {
            product += static_cast<double>(x[i]) * x[i + lag];
            energy += static_cast<double>(x[i]) * x[i] + static_cast<double>(x[i + lag]) * x[i + lag];
        }
        nsdf[lag] = energy > 0.0 ? 2.0 * product / energy : 0.0;
    }
    // The highest point of each stretch above zero after the first fall below it (a stretch cut
    // by the end of the range is left out).
    std::vector<std::size_t> keys;
    std::size_t lag = 0;
    while (lag <= longest && nsdf[lag] > 0.0) {
        ++lag;
    }
    while (lag <= longest) {
        while (lag <= longest && nsdf[lag] <= 0.0) {
            ++lag;
        }
        std::size_t best = lag;
        while (lag <= longest && nsdf[lag] > 0.0) {
            best = nsdf[lag] > nsdf[best] ? lag : best;
            ++lag;
        }
        if (lag <= longest && best >= shortest) {
            keys.push_back(best);
        }
    }
    double highest = 0.0;
    for (const std::size_t k : keys) {
        highest = std::max(highest, nsdf[k]);
    }
    for (const std::size_t k : keys) {
        if (nsdf[k] >= 0.9 * highest) {
            const double a = nsdf[k - 1], b = nsdf[k], c = nsdf[k + 1];
            const double shift = a - 2.0 * b + c != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
            return kRate / (static_cast<double>(k) + shift);
        }
    }
    return 0.0;
}

// A preset on an instance of its own, so that no other preset's state (LFO phases, effect lines)
// colours it: its program change at 0 s, then the notes.
Rendered renderPreset(Host& host, std::size_t preset, std::vector<TimedMidi> events, double seconds) {
    Loaded instrument(host, kInstrument);
    if (!instrument.ok()) {
        return {};
    }
    events.insert(events.begin(), TimedMidi{0, {0xC0, static_cast<unsigned char>(preset), 0}});
    return instrument.render(std::move(events), seconds);
}

// A held C4 from 0.2 s, 1.2 s long, at each velocity in turn, every 2 s; its level is that of the
// loudest 50 ms of the louder output within those 2 s.
constexpr double kNoteStart = 0.2, kNoteLength = 1.2, kNoteEvery = 2.0;

std::vector<TimedMidi> heldC4s(const std::vector<int>& velocities) {
    std::vector<TimedMidi> events;
    for (std::size_t k = 0; k < velocities.size(); ++k) {
        const auto at =
            chord({60}, kNoteStart + kNoteEvery * static_cast<double>(k), kNoteLength, velocities[k]);
        events.insert(events.end(), at.begin(), at.end());
    }
    return events;
}

double heldC4Level(const Rendered& r, std::size_t k) {
    const double start = kNoteEvery * static_cast<double>(k);
    return loudestLevel(r, start, start + kNoteEvery);
}

// Each preset on its own: its held C4 sounds the pitch its text means, as the loudest line of its
// spectrum and as the period the ear hears; played by the hands, it answers velocity (a C4 at 64
// at least 6 dB under one at 127); and no chord of up to eight notes at velocity 127 peaks above
// -1 dBFS, each voicing played kDraws times in a row. One rendering serves them all: the C4s at
// 64, 127 and 100, then a chord every 2 s. The pitch is taken from the C4s at 127 and 100, once the
// effects of the new instance have settled (its delay's time glides from where a new delay starts
// to the preset's for a fraction of a second, and bends the echoes).
class FactoryPreset : public FactoryBank, public ::testing::WithParamInterface<std::string> {};

TEST_P(FactoryPreset, SoundsItsPitchAnswersTheHandsAndLeavesRoomForChords) {
    const std::vector<std::string> presets = factoryPresets();
    const auto found = std::find(presets.begin(), presets.end(), GetParam());
    ASSERT_NE(found, presets.end());
    const Character& character = characterOf(GetParam());
    ASSERT_STREQ(character.preset, GetParam().c_str()) << "every preset says what it means to play";

    std::vector<TimedMidi> events = heldC4s({64, 127, 100});
    constexpr double kChordsFrom = 3 * kNoteEvery, kChordEvery = 2.0, kChordLength = 1.0;
    constexpr std::size_t kChords = std::size(kVoicings) * kDraws;
    const auto voicingOf = [](std::size_t c) { return c / kDraws; };
    const auto chordStart = [&](std::size_t c) { return kChordsFrom + kChordEvery * static_cast<double>(c); };
    for (std::size_t c = 0; c < kChords; ++c) {
        const auto notes = chord(kVoicings[voicingOf(c)], chordStart(c) + 0.05, kChordLength, 127);
        events.insert(events.end(), notes.begin(), notes.end());
    }
    Host host(HostSettings{});
    const Rendered r =
        renderPreset(host, static_cast<std::size_t>(found - presets.begin()), events, chordStart(kChords));
    ASSERT_FALSE(r.left.empty());

    // The pitch of the C4s at 127 and 100: the loudest line of the spectrum and the period heard,
    // in the second after the attack (a sequence: its first step).
    double loudestLine[2] = {}, heard[2] = {};
    for (std::size_t k = 0; k < 2; ++k) {
        const double from =
            kNoteEvery * static_cast<double>(k + 1) + kNoteStart + 0.2 * character.pitchSeconds;
        const std::vector<float> held = mixed(r, from, from + character.pitchSeconds);
        loudestLine[k] = fluxtest::spectrum(held, kRate, 65536).peakFrequency(30.0, 12000.0);
        heard[k] = periodicityPitch(held);
    }
    const double at64 = heldC4Level(r, 0), at127 = heldC4Level(r, 1), at100 = heldC4Level(r, 2);
    double loudestChord = -200.0;
    std::size_t loudestVoicing = 0;
    for (std::size_t c = 0; c < kChords; ++c) {
        const double peak = peakLevel(r, chordStart(c), chordStart(c) + kChordEvery);
        EXPECT_LT(peak, kChordPeakDb)
            << "the chord " << voicingName(kVoicings[voicingOf(c)]) << ", draw " << c % kDraws + 1;
        if (peak > loudestChord) {
            loudestChord = peak;
            loudestVoicing = voicingOf(c);
        }
    }
    if (std::getenv("FLUXGRID_LISTENING_TABLE") != nullptr) {
        std::printf("%-24s loudest line %7.1f Hz %-6s heard %7.1f Hz %-6s C4 at 64/100/127 %6.1f %6.1f %6.1f "
                    "dBFS, loudest chord %5.1f dBFS (%s)\n",
                    GetParam().c_str(), loudestLine[0], pitchName(loudestLine[0]).c_str(), heard[0],
                    pitchName(heard[0]).c_str(), at64, at100, at127, loudestChord,
                    voicingName(kVoicings[loudestVoicing]).c_str());
    }
    for (std::size_t k = 0; k < 2 && character.pitchHz > 0.0; ++k) {
        // Within a quarter of a tone: the octave, and the note.
        SCOPED_TRACE(k == 0 ? "velocity 127" : "velocity 100");
        EXPECT_NEAR(std::log2(loudestLine[k] / character.pitchHz), 0.0, 1.0 / 24)
            << "the loudest line, in Hz: " << loudestLine[k];
        EXPECT_NEAR(std::log2(heard[k] / character.pitchHz), 0.0, 1.0 / 24)
            << "the period heard, in Hz: " << heard[k];
    }
    if (character.byTheHands) {
        EXPECT_LE(at64, at127 - 6.0) << "a C4 at velocity 64 beside one at 127";
    }
}

// The first chord of a new instance: every oscillator's sequence of start phases begins from the
// same seed on every new instance, so the first chord it plays is a draw of its own, which the
// chords above, played after the C4s, never make. Every voicing played first at velocity 127 peaks
// below -1 dBFS, as later draws do.
TEST_P(FactoryPreset, EveryVoicingPlayedFirstByANewInstanceLeavesRoom) {
    const std::vector<std::string> presets = factoryPresets();
    const auto found = std::find(presets.begin(), presets.end(), GetParam());
    ASSERT_NE(found, presets.end());
    Host host(HostSettings{});
    const LibraryKept library(kInstrument);
    for (const std::vector<int>& voicing : kVoicings) {
        const Rendered r = renderPreset(host, static_cast<std::size_t>(found - presets.begin()),
                                        chord(voicing, 0.05, 1.0, 127), 2.0);
        ASSERT_FALSE(r.left.empty());
        const double peak = peakLevel(r, 0.0, 2.0);
        EXPECT_LT(peak, kChordPeakDb) << "the chord " << voicingName(voicing);
        if (std::getenv("FLUXGRID_LISTENING_TABLE") != nullptr) {
            std::printf("%-24s first chord %-24s %6.2f dBFS\n", GetParam().c_str(),
                        voicingName(voicing).c_str(), peak);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryPreset, ::testing::ValuesIn(factoryPresets()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The bank's held C4s at velocity 127 lie within 4 dB of their median, which lies between -22 and
// -14 dBFS; the presets that stay even sound so at velocity 100 too; every preset has its row in
// the table of characters, and every row its preset.
TEST_F(FactoryBank, EveryPresetsC4SitsAtTheLevelOfTheOthers) {
    const std::vector<std::string> presets = factoryPresets();
    for (const Character& c : kCharacters) {
        EXPECT_NE(std::find(presets.begin(), presets.end(), c.preset), presets.end()) << c.preset;
    }
    Host host(HostSettings{});
    const LibraryKept library(kInstrument);
    std::vector<double> at127, at100;
    for (std::size_t p = 0; p < presets.size(); ++p) {
        const Rendered r = renderPreset(host, p, heldC4s({127, 100}), 2 * kNoteEvery);
        ASSERT_FALSE(r.left.empty());
        at127.push_back(heldC4Level(r, 0));
        at100.push_back(heldC4Level(r, 1));
        if (std::getenv("FLUXGRID_LISTENING_TABLE") != nullptr) {
            std::printf("%-24s C4 at 127 %6.1f dBFS, at 100 %6.1f dBFS\n", presets[p].c_str(), at127.back(),
                        at100.back());
        }
    }
    std::vector<double> sorted = at127;
    std::sort(sorted.begin(), sorted.end());
    const double median = 0.5 * (sorted[(sorted.size() - 1) / 2] + sorted[sorted.size() / 2]);
    EXPECT_GE(median, -22.0);
    EXPECT_LE(median, -14.0);
    for (std::size_t p = 0; p < presets.size(); ++p) {
        SCOPED_TRACE(presets[p]);
        EXPECT_TRUE(characterOf(presets[p]).preset[0] != '\0') << "a row in the table of characters";
        EXPECT_NEAR(at127[p], median, 4.0) << "its C4 at 127 beside the bank's median";
        if (!characterOf(presets[p]).byTheHands) {
            EXPECT_NEAR(at100[p], median, 4.0) << "its C4 at 100 beside the bank's median";
        }
    }
}

// Benchmark, run by hand (it measures time, which the machine's other work changes; the suite
// holds the same in counts of work, the SilenceWork tests):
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
            cheapestFresh = std::min(cheapestFresh, cost(fresh.render({}, kTurn, true)));
            cheapestPlayed = std::min(cheapestPlayed, cost(played.render({}, kTurn, true)));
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

// The time, in seconds, after which both outputs hold nothing but exact zeros.
double endOfSound(const Rendered& r) {
    std::size_t end = r.left.size();
    while (end > 0 && r.left[end - 1] == 0.0f && r.right[end - 1] == 0.0f) {
        --end;
    }
    return static_cast<double>(end) / kRate;
}

// A host that starts a song sends the program change and the first notes in the instance's first
// block (as fluxgrid-host does with --preset and a note at 0). The first preset keeps voice 0 for
// its input path, held by a gate that no block has raised yet, so such a note takes voice 0. Alone
// or in a chord of eight, it dies away into exact zeros, as the same notes 20 ms later do and
// within half a second of them; so do notes that come back to the first preset from another one
// with their program change, at the first frame of a later block.
TEST_F(FactoryBank, NotesInTheFirstBlockEndInExactZerosAsLaterOnesDo) {
    constexpr double kSeconds = 16.0, kLater = 0.02;
    const std::vector<int> note = {60}, eight = {48, 52, 55, 60, 64, 67, 71, 72};
    const double aLaterBlock = 86.0 * kBlock / kRate;
    const struct {
        const char* what;
        const std::vector<int>& notes;
        double at;         // the program change to the first preset, and the notes
        int previous = -1; // a preset selected at 0 s before, or none
    } cases[] = {
        {"a note with the first block's program change", note, 0.0},
        {"a chord of eight with the first block's program change", eight, 0.0},
        {"a chord of eight coming back from the third preset", eight, aLaterBlock, 2},
    };
    const auto program = [](double at, int preset) {
        return TimedMidi{static_cast<std::int64_t>(frameAt(at)),
                         {0xC0, static_cast<unsigned char>(preset), 0}};
    };
    Host host(HostSettings{});
    const LibraryKept library(kInstrument);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double ends[2] = {};
        for (const int k : {0, 1}) {
            Loaded instrument(host, kInstrument);
            ASSERT_TRUE(instrument.ok());
            std::vector<TimedMidi> events;
            if (c.previous >= 0) {
                events.push_back(program(0.0, c.previous));
            }
            events.push_back(program(c.at, 0));
            const auto notes = chord(c.notes, c.at + k * kLater, 1.0, 100);
            events.insert(events.end(), notes.begin(), notes.end());
            const Rendered r = instrument.render(events, kSeconds);
            EXPECT_GT(peakLevel(r, c.at, c.at + 1.0), -40.0) << "the notes sound";
            ends[k] = endOfSound(r);
        }
        EXPECT_LT(ends[1], kSeconds - 1.0) << "the later notes end in exact zeros";
        EXPECT_NEAR(ends[0], ends[1] - kLater, 0.5) << "the first block's notes end where the later ones do";
    }
}

// Pink noise (a fixed seed, Paul Kellet's filter of white noise) scaled to an RMS of `rms`.
std::vector<float> pinkNoise(std::size_t frames, double rms) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    double b[7] = {};
    std::vector<double> pink(frames);
    for (double& y : pink) {
        const double w = white(random);
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        y = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
    }
    const double now = std::sqrt(std::inner_product(pink.begin(), pink.end(), pink.begin(), 0.0) /
                                 static_cast<double>(frames));
    std::vector<float> out(frames);
    std::transform(pink.begin(), pink.end(), out.begin(),
                   [&](double y) { return static_cast<float>(y * rms / now); });
    return out;
}

// An effect's first sound sits at the level of what goes in: through the effect edition's first
// preset (no note held, the transport stopped), a sine and pink noise at two levels each come out
// with their RMS (both outputs, once the echoes have built up) within 1.5 dB of the input's, and
// the loudest sine peaks below -1 dBFS.
TEST_F(FactoryBank, TheEffectEditionsFirstPresetKeepsTheLevelOfItsInput) {
    HostSettings stopped;
    stopped.transportPlaying = false;
    Host host(stopped);
    constexpr double kSeconds = 16.0, kFrom = 2.0; // the echoes build up for 2 s, the phaser turns twice
    const std::size_t frames = frameAt(kSeconds);
    const LibraryKept library(kEffect);
    const struct {
        const char* what;
        std::vector<float> input;
        double peakBelowDb;
    } inputs[] = {
        {"a 440 Hz sine peaking at -12 dBFS",
         fluxtest::sine(440.0, kRate, frames, std::pow(10.0, -12.0 / 20)), 0.0},
        {"a 440 Hz sine peaking at -6 dBFS", fluxtest::sine(440.0, kRate, frames, std::pow(10.0, -6.0 / 20)),
         -1.0},
        {"pink noise at -24 dBFS RMS", pinkNoise(frames, std::pow(10.0, -24.0 / 20)), 0.0},
        {"pink noise at -18 dBFS RMS", pinkNoise(frames, std::pow(10.0, -18.0 / 20)), 0.0},
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.what);
        Loaded effect(host, kEffect);
        ASSERT_TRUE(effect.ok());
        const Rendered r = effect.process(in.input);
        const std::size_t from = frameAt(kFrom), n = frames - from;
        const double inDb = fluxtest::toDb(fluxtest::rms(in.input.data() + from, n));
        const double outDb =
            fluxtest::toDb(std::sqrt(0.5 * (std::pow(fluxtest::rms(r.left.data() + from, n), 2) +
                                            std::pow(fluxtest::rms(r.right.data() + from, n), 2))));
        const double peak = peakLevel(r, 0.0, kSeconds);
        if (std::getenv("FLUXGRID_LISTENING_TABLE") != nullptr) {
            std::printf("effect, %-34s in %6.1f dBFS RMS, out %6.1f dBFS RMS (%+.1f dB), peak %6.1f dBFS\n",
                        in.what, inDb, outDb, outDb - inDb, peak);
        }
        EXPECT_NEAR(outDb, inDb, 1.5) << "the output's RMS beside the input's";
        EXPECT_LT(peak, in.peakBelowDb);
    }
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
