// fluxgrid-host run as a program on the test sine instrument: what info prints, what render
// writes (measured from the WAV file) and prints, bench's report, the errors, and, when Debian's
// amsynth is installed, a real plug-in of another maker.
#include "RunTool.h"
#include "platform/vst2/VstAbi.h"
#include "support/AudioAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fluxtest::runTool;

// kHost is started by every test through runTool, which hands this path straight to posix_spawn as
// args[0], so it must be a path to the executable rather than a bare program name.
const std::string kHost = FLUXGRID_HOST_EXECUTABLE;
const fs::path kSineLibrary = FLUXGRID_TEST_SINE_LIBRARY;
// The folder that holds the sine library; info is given both this folder and the library file
// itself, and render and bench are given the folder.
const std::string kSineBundle = kSineLibrary.parent_path().string();
// Only its existence is checked: the amsynth test skips when this file is absent.
constexpr const char* kAmsynth = "/usr/lib/vst/amsynth_vst.so";

// A folder of its own for each test's files.
class HostTool : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so tests in one run and test
    // processes running side by side never share files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("fluxgrid-host-test-" + std::to_string(getpid()) + "-" + info->name());
        fs::create_directories(dir);
    }
    // Removes everything the tool wrote as well, the WAV files included.
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// Stays all zeros with no channels when the file cannot be read, so a caller's ASSERT on the
// channel count fails instead of indexing an empty vector.
struct Wav {
    double sampleRate = 0.0;
    unsigned bits = 0;
    bool floatingPoint = false;
    std::vector<std::vector<float>> channels;
};

Wav readWav(const fs::path& path) {
    Wav wav;
    juce::WavAudioFormat format;
    // With the true flag JUCE deletes the stream when the file is not a WAV; otherwise the reader
    // owns it and the unique_ptr frees both.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(juce::File(juce::String(path.string()))), true));
    if (reader == nullptr) {
        return wav;
    }
    wav.sampleRate = reader->sampleRate;
    wav.bits = reader->bitsPerSample;
    wav.floatingPoint = reader->usesFloatingPointData;
    // lengthInSamples is 64-bit; the files here hold at most 70560 frames, well within int.
    const auto frames = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), frames);
    // Reads the whole file from frame 0; the two true flags read both channels of a stereo file,
    // as floats scaled to -1..1.
    reader->read(&buffer, 0, frames, 0, true, true);
    for (int c = 0; c < buffer.getNumChannels(); ++c) {
        wav.channels.emplace_back(buffer.getReadPointer(c), buffer.getReadPointer(c) + frames);
    }
    return wav;
}

// Half-open [from, to); the caller keeps to within x.size().
std::vector<float> slice(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Frequency and amplitude of the sine in x[from, to).
void expectSine(const std::vector<float>& x, std::size_t from, std::size_t to, double rate, double hz,
                double amplitude) {
    const auto part = slice(x, from, to);
    // The tolerance is relative: at 622.25 Hz it is about ±0.062 Hz, which allows almost no drift
    // of pitch across the note.
    EXPECT_NEAR(fluxtest::zeroCrossingFrequency(part, rate), hz, hz * 1e-4);
    // The amplitude is taken from the spectrum within 20 Hz of hz and must match to 1%.
    EXPECT_NEAR(fluxtest::spectrum(part, rate, part.size()).amplitudeNear(hz, 20.0), amplitude,
                amplitude * 0.01);
}

// A plain substring search, so expected lines end in "\n" to rule out a longer value with the same
// start.
bool contains(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

TEST_F(HostTool, InfoDescribesThePlugin) {
    for (const std::string& target : {kSineBundle, kSineLibrary.string()}) {
        // Each expected line only has to appear somewhere in the output; their order is not
        // checked.
        const auto run = runTool({kHost, "info", target});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* line :
             {"name: Fluxgrid Test Sine\n", "vendor: Fluxgrid\n", "product: Fluxgrid Test Sine\n",
              "vendor version: 1000\n", "unique id: 0x46675473 'FgTs'\n", "category: synth (2)\n",
              "flags: 0x00000130 replacing chunks synth\n", "inputs: 0\n", "outputs: 2\n",
              "  output 1: Sine L (stereo)\n", "programs: 1, current 0 \"Sine\"\n", "parameters: 2\n",
              "  0: Level = -6.0 [dB] (0.5)\n", "  1: Tune = +0.00 [semi] (0.5)\n",
              "  receiveVstEvents: yes\n", "  receiveVstMidiEvent: yes\n", "  sendVstEvents: no\n",
              "chunk: bank 44 bytes, program 44 bytes\n"}) {
            EXPECT_TRUE(contains(run.out, line)) << "missing: " << line << "in:\n" << run.out;
        }
    }
}

TEST_F(HostTool, RenderPlaysNotesAtTheirTimePitchAndLevel) {
    const fs::path out = dir / "notes.wav";
    // --note is NOTE,VELOCITY,START,LENGTH: a start of 0.2505 s is 0.2505 × 48000 = 12024 frames
    // and a length of 0.5 s is 24000 frames, ending at 36024. Tune 0.75 must give +6 semitones and
    // Level 0.5 an amplitude of 0.5, which info reports as -6.0 dB.
    const auto run = runTool({kHost, "render", kSineBundle, "-o", out.string(), "--rate", "48000", "--block",
                              "300", "--length", "1", "--note", "69,127,0.2505,0.5", "--set", "1=0.75",
                              "--set", "0=0.5", "--cpu-report"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav wav = readWav(out);
    EXPECT_EQ(wav.sampleRate, 48000.0);
    EXPECT_EQ(wav.bits, 32u);
    EXPECT_TRUE(wav.floatingPoint);
    ASSERT_EQ(wav.channels.size(), 2u);
    ASSERT_EQ(wav.channels[0].size(), 48000u);
    const auto& left = wav.channels[0];
    // The note sounds from frame 12024 to frame 36024: inside blocks of 300 frames, across 80
    // block boundaries.
    EXPECT_EQ(fluxtest::peak(slice(left, 0, 12025)), 0.0);
    EXPECT_NE(left[12025], 0.0f);
    EXPECT_NE(left[36023], 0.0f);
    EXPECT_EQ(fluxtest::peak(slice(left, 36024, 48000)), 0.0);
    // 440 × 2^0.5 ≈ 622.25 Hz, note 69 raised by 6 semitones.
    expectSine(left, 12024, 36024, 48000.0, 440.0 * std::pow(2.0, 0.5), 0.5);
    // The right channel must be sample for sample the same as the left.
    EXPECT_EQ(wav.channels[1], left);

    char expected[128];
    // The tool's printed figures must equal those measured from the file when both are rounded to
    // six decimals.
    std::snprintf(expected, sizeof(expected), "channel 1: peak %.6f", fluxtest::peak(left));
    EXPECT_TRUE(contains(run.out, expected)) << run.out;
    std::snprintf(expected, sizeof(expected), "rms %.6f", fluxtest::rms(left));
    EXPECT_TRUE(contains(run.out, expected)) << run.out;
    EXPECT_TRUE(contains(run.out, "2 channels, 48000 frames at 48000 Hz (1.000 s), 32-bit float")) << run.out;
    const auto cpuLine = run.out.find("render-cpu-seconds: ");
    ASSERT_NE(cpuLine, std::string::npos) << run.out;
    // "render-cpu-seconds: " is 20 characters long, so the substring starts at the number and stod
    // stops at the newline after it.
    EXPECT_GT(std::stod(run.out.substr(cpuLine + 20)), 0.0) << run.out;
}

TEST_F(HostTool, RenderPlaysAMidiFile) {
    // Two notes at 120 beats per minute (JUCE's default tempo): 60 from beat 1 to 2, 72 from
    // beat 2 to 3, that is 0.5..1.0 s and 1.0..1.5 s; a sysex and a text event are left out.
    juce::MidiMessageSequence track;
    // The text meta event and the sysex at tick 0 must be skipped by the tool without sounding or
    // stopping the render.
    track.addEvent(juce::MidiMessage::textMetaEvent(1, "fluxgrid"), 0.0);
    const juce::uint8 sysex[] = {0x7D, 0x01};
    track.addEvent(juce::MidiMessage::createSysExMessage(sysex, 2), 0.0);
    track.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(127)), 960.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 1920.0);
    track.addEvent(juce::MidiMessage::noteOn(1, 72, static_cast<juce::uint8>(127)), 1920.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 72), 2880.0);
    juce::MidiFile file;
    // At 960 ticks per quarter and 0.5 s per beat, tick 960 is frame 22050 at the default 44100
    // Hz, tick 1920 is 44100 and tick 2880 is 66150.
    file.setTicksPerQuarterNote(960);
    file.addTrack(track);
    const fs::path midi = dir / "two notes.mid";
    {
        // The inner scope closes the stream, so the file is complete on disk before the tool reads
        // it.
        juce::FileOutputStream stream(juce::File(juce::String(midi.string())));
        ASSERT_TRUE(file.writeTo(stream));
    }
    const fs::path out = dir / "midi.wav";
    const auto run =
        runTool({kHost, "render", kSineBundle, "-o", out.string(), "--midi", midi.string(), "--set", "0=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav wav = readWav(out);
    ASSERT_EQ(wav.channels.size(), 2u);
    // The sine stops with its last note-off at frame 66150; the rendering 0.1 s of silence later.
    ASSERT_EQ(wav.channels[0].size(), 70560u) << "until silent for 0.1 s after the last event";
    const auto& left = wav.channels[0];
    // As in the previous test, the note's first frame 22050 is still zero because the sine starts
    // at phase 0.
    EXPECT_EQ(fluxtest::peak(slice(left, 0, 22051)), 0.0);
    // 440 × 2^(-9/12) ≈ 261.63 Hz for note 60; the next line's note 72 is 440 × 2^(3/12) ≈ 523.25
    // Hz.
    expectSine(left, 22050, 44100, 44100.0, 440.0 * std::pow(2.0, -9.0 / 12.0), 1.0);
    expectSine(left, 44100, 66150, 44100.0, 440.0 * std::pow(2.0, 3.0 / 12.0), 1.0);
    EXPECT_EQ(fluxtest::peak(slice(left, 66150, left.size())), 0.0);
}

TEST_F(HostTool, RenderLoadsAChunkFile) {
    // The sine's state record: magic, version, level, tune, program name.
    struct {
        // sizeof(state) is 4 + 4 + 4 + 4 + 25 = 41 bytes, padded to 44 by the alignment of the int
        // and float fields, the chunk size info prints.
        VstInt32 magic = vstFourCC('F', 'g', 'T', 's');
        VstInt32 version = 1;
        float level = 0.25f;
        float tune = 1.0f; // +12 semitones
        char name[25] = "From chunk";
    } state;
    const fs::path chunk = dir / "state.chunk";
    // The bytes are written as they lie in memory, padding included; the temporary stream is
    // flushed and closed at the end of this statement.
    std::ofstream(chunk, std::ios::binary).write(reinterpret_cast<const char*>(&state), sizeof(state));
    const fs::path out = dir / "chunk.wav";
    const auto run = runTool({kHost, "render", kSineBundle, "-o", out.string(), "--chunk", chunk.string(),
                              "--note", "57,127,0,0.5", "--length", "0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav wav = readWav(out);
    ASSERT_EQ(wav.channels.size(), 2u);
    expectSine(wav.channels[0], 0, wav.channels[0].size(), 44100.0, 440.0, 0.25);
}

TEST_F(HostTool, RenderFeedsAnInputFileAtItsRateAndRunsUntilSilentAfterIt) {
    // The sine instrument has no inputs: the file only sets the rate and the last event.
    const fs::path input = dir / "input.wav";
    {
        juce::WavAudioFormat format;
        // A mono 16-bit file at 22050 Hz; the writer owns the stream, and leaving the scope
        // destroys it, which finishes the WAV header.
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            new juce::FileOutputStream(juce::File(juce::String(input.string()))), 22050.0, 1, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        // 11025 frames are 0.5 s at 22050 Hz, longer than the 0.1 s note, so the input's end is
        // the last event.
        juce::AudioBuffer<float> silence(1, 11025);
        silence.clear();
        writer->writeFromAudioSampleBuffer(silence, 0, silence.getNumSamples());
    }
    const fs::path out = dir / "input-rate.wav";
    const auto run = runTool({kHost, "render", kSineBundle, "-o", out.string(), "--input", input.string(),
                              "--note", "69,127,0,0.1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav wav = readWav(out);
    EXPECT_EQ(wav.sampleRate, 22050.0);
    ASSERT_EQ(wav.channels.size(), 2u);
    // 0.1 s at 22050 Hz is 2205 frames.
    EXPECT_EQ(wav.channels[0].size(), 11025u + 2205u) << "the input's end, then 0.1 s of silence";

    const auto mismatch = runTool(
        {kHost, "render", kSineBundle, "-o", out.string(), "--input", input.string(), "--rate", "44100"});
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_TRUE(contains(mismatch.err, "the input file is at 22050 Hz; render at that rate (--rate 22050)"))
        << mismatch.err;
}

TEST_F(HostTool, BenchReportsCpuAndRealTimeFactor) {
    const auto run = runTool({kHost, "bench", kSineBundle, "--voices", "4", "--seconds", "0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without --rate or --block, bench uses 44100 Hz and blocks of 512; the timing figures vary
    // between runs, so only their labels are checked.
    EXPECT_TRUE(contains(run.out, "bench: 4 voices, 0.500 s rendered at 44100 Hz in blocks of 512"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "cpu seconds per rendered second: ")) << run.out;
    EXPECT_TRUE(contains(run.out, "real-time factor: ")) << run.out;
}

TEST_F(HostTool, ReportsErrors) {
    const fs::path notMidi = dir / "not.mid";
    // Plain text: it also serves as a file that is no plug-in and no WAV.
    std::ofstream(notMidi) << "not a midi file";
    const std::string wav = (dir / "x.wav").string();
    // Never created, so reading it must fail.
    const std::string noWav = (dir / "none.wav").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Each case pairs the tool's arguments with the expected exit status and a text that standard
    // error must contain; usage errors such as a malformed option end with 2, values refused while
    // loading or rendering with 1.
    const Case cases[] = {
        {{}, 2, "no command"},
        {{"info"}, 2, "no plug-in given"},
        {{"play", kSineBundle}, 2, "unknown command play"},
        {{"info", (dir / "missing.vst").string()}, 1, "no such plug-in"},
        {{"info", dir.string()}, 1, "no plug-in library (.so)"},
        {{"info", notMidi.string()}, 1, "cannot load"},
        {{"render", kSineBundle}, 2, "needs an output file"},
        {{"render", kSineBundle, "-o", wav, "--note", "128,100,0,1"}, 2, "note must be 0..127"},
        {{"render", kSineBundle, "-o", wav, "--note", "60,100,0"}, 2, "expected NOTE,VELOCITY,START,LENGTH"},
        {{"render", kSineBundle, "-o", wav, "--set", "x=1"}, 2, "expected INDEX=VALUE"},
        {{"render", kSineBundle, "-o", wav, "--set", "2=0.5"}, 1, "parameter 2 does not exist"},
        {{"render", kSineBundle, "-o", wav, "--rate", "10"}, 1, "sample rate must be"},
        {{"render", kSineBundle, "-o", wav, "--length", "0"}, 2, "--length must be more than 0"},
        {{"render", kSineBundle, "-o", wav, "--midi", notMidi.string()}, 1, "not a standard MIDI file"},
        {{"render", kSineBundle, "-o", wav, "--chunk", (dir / "none").string()}, 1, "cannot read chunk file"},
        {{"render", kSineBundle, "-o", wav, "--bogus"}, 2, "unknown option --bogus"},
        {{"bench", kSineBundle, "--voices", "0"}, 1, "1..128 voices"},
        {{"render", kSineBundle, "-o", wav, "--input", noWav}, 1, "cannot read input file"},
        {{"render", kSineBundle, "-o", wav, "--input", notMidi.string()}, 1, "not a WAV file"},
        {{"render", kSineBundle, "-o", wav, "--preset", "-1"}, 2, "--preset needs a whole number"},
        {{"render", kSineBundle, "-o", wav, "--preset", "128"}, 1, "a program change reaches presets 0..127"},
        {{"bench", kSineBundle, "--chunk", (dir / "none").string()}, 1, "cannot read chunk file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{kHost};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = runTool(args);
        // Only the first argument names the case in failure messages, "(nothing)" for the empty
        // call.
        const std::string shown = c.args.empty() ? "(nothing)" : c.args.front();
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << shown << ": " << run.err;
    }
}

// Debian's amsynth, when installed: another maker's VST 2.4 instrument. It leaks at exit, which
// is its own business.
TEST_F(HostTool, ReadsAndRendersAmsynthWhenInstalled) {
    if (!fs::exists(kAmsynth)) {
        GTEST_SKIP() << kAmsynth << " is not installed (package amsynth)";
    }
    // LeakSanitizer would otherwise turn amsynth's leak at exit into a failing status; HOME points
    // into the test folder, so whatever the plug-in writes under it is removed at teardown.
    const std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0", "HOME=" + dir.string()};
    const auto info = runTool({kHost, "info", kAmsynth}, environment);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(contains(info.out, "name: amsynth\n")) << info.out;
    EXPECT_TRUE(contains(info.out, "category: synth (2)\n")) << info.out;
    // Only the parameter's name is checked, as its value depends on amsynth's own defaults.
    EXPECT_TRUE(contains(info.out, "  0: amp_attack = ")) << info.out;

    const fs::path out = dir / "amsynth.wav";
    const auto render =
        runTool({kHost, "render", kAmsynth, "-o", out.string(), "--note", "57,100,0,0.5", "--length", "1"},
                environment);
    ASSERT_EQ(render.status, 0) << render.err;
    const Wav wav = readWav(out);
    ASSERT_EQ(wav.channels.size(), 2u);
    // amsynth's sound is no pure sine, so only that it sounds at all is checked.
    EXPECT_GT(fluxtest::peak(wav.channels[0]), 0.01);
}

} // namespace
