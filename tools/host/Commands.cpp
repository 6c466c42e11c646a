/*
 * Implements the info, render and bench commands on top of a loaded plug-in. Session loads the
 * library and rejects records whose counts cannot be right. Renderer owns one buffer per pin and
 * runs the calls of each processing block, and InputFile feeds a WAV file into the inputs block by
 * block. Render and bench both call the plug-in in the same order: sample rate and block size,
 * then the optional chunk, then the preset (render also sets parameters after that), then start,
 * the blocks, and stop. Render also writes a float WAV, can stop early once the output has gone
 * silent, and reports peak and RMS per channel.
 */
#include "tools/host/Commands.h"

#include "tools/host/PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fluxhost {

namespace fs = std::filesystem;

namespace {

/// More channels than this is taken for a broken record rather than allocated.
constexpr VstInt32 kMaxChannels = 64;

// Spells the id's four bytes from the most significant down, with each printable ASCII byte shown
// as itself and every other byte as '.'; for example, 0x41424344 gives "ABCD".
std::string fourCC(VstInt32 id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The cast to unsigned makes the shift independent of the id's sign, and the mask keeps
        // only the byte that has been shifted into the lowest position.
        const auto c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFFu);
        text += c >= 0x20 && c < 0x7F ? c : '.';
    }
    return text;
}

// Pads with zeros to `digits` hex digits. Casting to unsigned 32 bits prints a negative value as
// its bit pattern, so -1 with 8 digits gives "0xffffffff".
std::string hex(VstInt32 value, int digits) {
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(digits) << std::setfill('0') << static_cast<std::uint32_t>(value);
    return s.str();
}

// Joins the names of the set bits with single spaces, in the order of the table. Bits missing from
// the table are left out, and flags of 0 give an empty string.
std::string flagNames(VstInt32 flags) {
    struct Flag {
        VstInt32 bit;
        const char* name;
    };
    static constexpr Flag names[] = {
        {effFlagsHasEditor, "editor"},
        {effFlagsHasClip, "clip"},
        {effFlagsHasVu, "vu"},
        {effFlagsCanMono, "mono"},
        {effFlagsCanReplacing, "replacing"},
        {effFlagsProgramChunks, "chunks"},
        {effFlagsIsSynth, "synth"},
        {effFlagsNoSoundInStop, "no-tail"},
        {effFlagsCanDoubleReplacing, "double-replacing"},
    };
    std::string text;
    for (const Flag& f : names) {
        if ((flags & f.bit) != 0) {
            // Puts a space only between names, so the text never begins with a space.
            text += std::string(text.empty() ? "" : " ") + f.name;
        }
    }
    return text;
}

// Any category outside 0..kPlugCategMaxCount-1, negative answers included, prints as "?".
std::string categoryName(VstIntPtr category) {
    static constexpr const char* names[] = {"unknown",     "effect",          "synth",   "analysis",
                                            "mastering",   "spacializer",     "room fx", "surround fx",
                                            "restoration", "offline process", "shell",   "generator"};
    return category >= 0 && category < kPlugCategMaxCount ? names[category] : "?";
}

/// A number with `decimals` decimals ("44100" for a whole rate when decimals is 0).
std::string fixed(double value, int decimals) {
    std::ostringstream s;
    // For example, fixed(0.5, 3) gives "0.500" and fixed(44100.0, 0) gives "44100".
    s << std::fixed << std::setprecision(decimals) << value;
    return s.str();
}

// Converts amplitude to dBFS as 20·log10: a linear 0.5 gives -6.02 and 1.0 gives 0.00. Zero or
// negative values have no logarithm and print as "-inf".
std::string decibels(double linear) {
    if (linear <= 0.0) {
        return "-inf";
    }
    return fixed(20.0 * std::log10(linear), 2);
}

/// A host, its plug-in and the checks every command makes on the record.
struct Session {
    explicit Session(const HostSettings& settings) : host(settings) {}

    // On success the plug-in stays loaded in `plugin`. On any failure the error goes to `err` and
    // `plugin` is left empty, so callers only need to check the result.
    bool open(const fs::path& path, std::ostream& err) {
        std::string error;
        plugin = Plugin::load(path, host, error);
        if (!plugin) {
            err << "fluxgrid-host: " << error << "\n";
            return false;
        }
        const AEffect* fx = plugin->effect();
        // Counts are checked here, before Renderer or runInfo size buffers or loops from them. A
        // channel count above kMaxChannels or any negative count ends the session.
        if (fx->numInputs < 0 || fx->numInputs > kMaxChannels || fx->numOutputs < 0 ||
            fx->numOutputs > kMaxChannels || fx->numParams < 0 || fx->numPrograms < 0) {
            err << "fluxgrid-host: the plug-in's record declares impossible counts\n";
            // Drops the plug-in whose record was rejected, so that no command runs on it.
            plugin.reset();
            return false;
        }
        return true;
    }

    // Members are destroyed in reverse order, so declaring `host` before `plugin` is what makes
    // the plug-in close first.
    Host host;
    std::unique_ptr<Plugin> plugin; // closed before the host goes
};

/// A WAV file read block by block into the plug-in's inputs.
class InputFile {
public:
    /// Null with `error` set when the file is not a WAV file that can be read.
    static std::unique_ptr<InputFile> open(const fs::path& path, std::string& error) {
        auto stream =
            std::make_unique<juce::FileInputStream>(juce::File(juce::String(fs::absolute(path).string())));
        // Failing to open the stream is reported apart from a file that opens but is not WAV.
        if (!stream->openedOk()) {
            error = "cannot read input file " + path.string();
            return nullptr;
        }
        juce::WavAudioFormat wav;
        // release() hands the stream to the reader. The `true` argument has JUCE delete the stream
        // when no reader can be made, so it does not outlive a failed open.
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
        // Rejects readers with no channels, a negative length, or a rate that is not positive. A
        // NaN rate fails too, because of the negated comparison.
        if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples < 0 ||
            !(reader->sampleRate > 0.0)) {
            error = "not a WAV file: " + path.string();
            return nullptr;
        }
        return std::unique_ptr<InputFile>(new InputFile(std::move(reader)));
    }

    double sampleRate() const { return reader->sampleRate; }
    std::int64_t frames() const { return reader->lengthInSamples; }

    /// The next `count` frames into `channels` inputs: the file's channels in order, a mono file
    /// into every input, silence past the end of the file or of its channels.
    void read(float* const* destination, int channels, VstInt32 count) {
        const int fileChannels = static_cast<int>(reader->numChannels);
        // Only the channels that both sides have are read from the file. For example, a stereo
        // file feeding 4 inputs fills inputs 0 and 1 and leaves 2 and 3 silent, while a mono file
        // feeding 2 inputs reads input 0 and copies it to input 1.
        const int direct = std::min(channels, fileChannels);
        // With no inputs nothing is read, but the position still advances below.
        if (direct > 0) {
            reader->read(destination, direct, position, count);
        }
        for (int c = direct; c < channels; ++c) {
            if (fileChannels == 1) {
                std::copy(destination[0], destination[0] + count, destination[c]);
            } else {
                std::fill(destination[c], destination[c] + count, 0.0f);
            }
        }
        // Advancing by every block keeps the file position in step with the render position, even
        // when the plug-in has no inputs.
        position += count;
    }

private:
    explicit InputFile(std::unique_ptr<juce::AudioFormatReader> r) : reader(std::move(r)) {}

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::int64_t position = 0;
};

/// Processing buffers and the calls of one processing block.
class Renderer {
public:
    // Each pin gets a buffer of exactly blockSize floats. The pointer arrays point into these
    // vectors, so the vectors must never be resized after construction or the pointers would
    // dangle.
    Renderer(Session& session, VstInt32 blockSize)
        : session(session), fx(session.plugin->effect()), frames(static_cast<std::size_t>(blockSize)),
          inputs(static_cast<std::size_t>(fx->numInputs), std::vector<float>(frames)),
          outputs(static_cast<std::size_t>(fx->numOutputs), std::vector<float>(frames)) {
        for (auto& channel : inputs) {
            inputPointers.push_back(channel.data());
        }
        for (auto& channel : outputs) {
            outputPointers.push_back(channel.data());
        }
        // The trailing null is not counted in numInputs or numOutputs. It only keeps data() valid
        // when a side has zero channels.
        inputPointers.push_back(nullptr); // never an empty array
        outputPointers.push_back(nullptr);
    }

    void start() {
        // Switches the plug-in on (mains on) before starting processing. stop() undoes the two
        // calls in reverse order.
        session.plugin->dispatch(effMainsChanged, 0, 1);
        session.plugin->dispatch(effStartProcess);
    }

    void stop() {
        session.plugin->dispatch(effStopProcess);
        session.plugin->dispatch(effMainsChanged, 0, 0);
    }

    /// Renders `count` frames (at most the block size) starting at sample `position`, with the
    /// inputs the block of `input` (silence without one).
    void block(std::int64_t position, VstInt32 count, VstEvents* events, InputFile* input = nullptr) {
        // The host's position is set first so that any time info the plug-in asks for during this
        // block reports the block's first sample.
        session.host.setPosition(static_cast<double>(position));
        if (input != nullptr) {
            input->read(inputPointers.data(), fx->numInputs, count);
        } else {
            for (auto& channel : inputs) {
                // Without an input file the inputs are cleared on every block, so nothing left
                // from an earlier block is fed in again.
                std::fill(channel.begin(), channel.end(), 0.0f);
            }
        }
        // The choice between processReplacing and process is made per block from the record's flag
        // and pointer, so a plug-in without processReplacing falls back to process.
        const bool replacing = (fx->flags & effFlagsCanReplacing) != 0 && fx->processReplacing != nullptr;
        if (!replacing) {
            // process adds into the outputs rather than overwriting them, so the outputs are
            // zeroed first; processReplacing writes every sample itself.
            for (auto& channel : outputs) {
                std::fill(channel.begin(), channel.end(), 0.0f);
            }
        }
        timespec before{};
        // Only the event and processing calls fall inside the measured span. Input reading and
        // buffer clearing are left out.
        if (timed) {
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        }
        // Events go to the plug-in just before its process call, so they take effect in this same
        // block.
        if (events != nullptr && events->numEvents > 0) {
            session.plugin->dispatch(effProcessEvents, 0, 0, events);
        }
        if (replacing) {
            fx->processReplacing(fx, inputPointers.data(), outputPointers.data(), count);
        } else if (fx->process != nullptr) {
            fx->process(fx, inputPointers.data(), outputPointers.data(), count);
        }
        if (timed) {
            timespec after{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
            // A negative nanosecond difference is balanced by the seconds difference: going from
            // 1.9 s to 2.1 s gives 1 + (-0.8) = 0.2 s.
            cpu += static_cast<double>(after.tv_sec - before.tv_sec) +
                   static_cast<double>(after.tv_nsec - before.tv_nsec) * 1e-9;
        }
    }

    /// From now on, block() adds the CPU time its thread spends in the plug-in's event and
    /// processing calls to processCpuSeconds().
    void timeProcessCalls() { timed = true; }
    double processCpuSeconds() const { return cpu; }

    // These output pointers stay the same between blocks, but their contents are overwritten by
    // the next block().
    const float* const* output() const { return outputPointers.data(); }
    int channels() const { return fx->numOutputs; }

private:
    Session& session;
    AEffect* fx;
    bool timed = false;
    double cpu = 0.0;
    std::size_t frames;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
};

// Checks the file's size before reading it, then requires the bytes read to match that size, so a
// short or failed read is reported rather than loaded.
bool readChunkFile(const fs::path& path, std::vector<char>& bytes, std::ostream& err) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // Files larger than kMaxChunkFileBytes (64 MiB) are refused before any memory is allocated for
    // them.
    if (ec || size > kMaxChunkFileBytes) {
        err << "fluxgrid-host: " << (ec ? "cannot read chunk file " : "chunk file too large: ")
            << path.string() << "\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() != size) {
        err << "fluxgrid-host: cannot read chunk file " << path.string() << "\n";
        return false;
    }
    return true;
}

/// Loads the chunk file into the plug-in as its bank chunk, when one is given.
bool loadChunk(const Plugin& p, const fs::path& path, std::ostream& err) {
    // An empty path means no chunk was asked for, which is not an error.
    if (path.empty()) {
        return true;
    }
    std::vector<char> chunk;
    if (!readChunkFile(path, chunk, err)) {
        return false;
    }
    // Index 0 loads the data as the bank chunk, and the value carries its size. The plug-in's
    // answer is not checked, so this step always succeeds once the file has been read.
    p.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    return true;
}

/// Selects preset `preset` (none when negative): the program call when the plug-in has that many
/// programs, else a program change put before every other event.
bool selectPreset(const Plugin& p, int preset, std::vector<TimedMidi>& events, std::ostream& err) {
    if (preset < 0) {
        return true;
    }
    // For example, with 16 programs, presets 0..15 use the program call. Preset 20 is instead sent
    // as a MIDI program change, and preset 200 is refused.
    if (preset < p.effect()->numPrograms) {
        p.dispatch(effSetProgram, 0, preset);
        return true;
    }
    if (preset > kMaxMidiProgram) {
        err << "fluxgrid-host: the plug-in has " << p.effect()->numPrograms
            << " programs and a program change "
            << "reaches presets 0.." << kMaxMidiProgram << "\n";
        return false;
    }
    // A program change on channel 1 at frame 0. Putting it at the front keeps a frame-sorted list
    // sorted and places it ahead of any note that also starts at frame 0.
    events.insert(events.begin(), TimedMidi{0, {0xC0, static_cast<unsigned char>(preset), 0}});
    return true;
}

bool validRateAndBlock(double sampleRate, VstInt32 blockSize, std::ostream& err) {
    // The negated range test also rejects a NaN sample rate.
    if (!(sampleRate >= 1000.0 && sampleRate <= 768000.0) || blockSize < 1 || blockSize > 65536) {
        err << "fluxgrid-host: sample rate must be 1000..768000 Hz and block size 1..65536 frames\n";
        return false;
    }
    return true;
}

} // namespace

int runInfo(const fs::path& path, std::ostream& out, std::ostream& err) {
    Session session(HostSettings{});
    if (!session.open(path, err)) {
        return 1;
    }
    const Plugin& p = *session.plugin;
    AEffect* fx = p.effect();
    // Sets the default rate and block size before querying, so that answers depending on them,
    // such as display texts, match a running setup.
    p.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(session.host.settings().sampleRate));
    p.dispatch(effSetBlockSize, 0, session.host.settings().blockSize);

    out << "plug-in: " << printable(p.library().string()) << "\n";
    out << "name: " << printable(p.text(effGetEffectName)) << "\n";
    out << "vendor: " << printable(p.text(effGetVendorString)) << "\n";
    out << "product: " << printable(p.text(effGetProductString)) << "\n";
    out << "vendor version: " << p.dispatch(effGetVendorVersion) << "\n";
    out << "unique id: " << hex(fx->uniqueID, 8) << " '" << fourCC(fx->uniqueID) << "'\n";
    out << "vst version: " << p.dispatch(effGetVstVersion) << "\n";
    const VstIntPtr category = p.dispatch(effGetPlugCategory);
    out << "category: " << categoryName(category) << " (" << category << ")\n";
    out << "flags: " << hex(fx->flags, 8) << " " << flagNames(fx->flags) << "\n";
    out << "inputs: " << fx->numInputs << "\n";
    out << "outputs: " << fx->numOutputs << "\n";
    for (const bool output : {false, true}) {
        const VstInt32 count = output ? fx->numOutputs : fx->numInputs;
        for (VstInt32 i = 0; i < count; ++i) {
            VstPinProperties pin{};
            // A pin prints a line only when the plug-in answers the query with a nonzero value.
            if (p.dispatch(output ? effGetOutputProperties : effGetInputProperties, i, 0, &pin) != 0) {
                // Ends the label with a terminator, because a plug-in may fill the whole buffer
                // without one.
                pin.label[sizeof(pin.label) - 1] = '\0';
                out << "  " << (output ? "output " : "input ") << i + 1 << ": " << printable(pin.label)
                    << ((pin.flags & kVstPinIsStereo) != 0 ? " (stereo)" : "") << "\n";
            }
        }
    }
    out << "programs: " << fx->numPrograms << ", current " << p.dispatch(effGetProgram) << " \""
        << printable(p.text(effGetProgramName)) << "\"\n";
    out << "parameters: " << fx->numParams << "\n";
    for (VstInt32 i = 0; i < fx->numParams; ++i) {
        out << "  " << i << ": " << printable(p.text(effGetParamName, i)) << " = "
            << printable(p.text(effGetParamDisplay, i)) << " [" << printable(p.text(effGetParamLabel, i))
            << "] (" << fx->getParameter(fx, i) << ")\n";
    }
    out << "can do:\n";
    for (const char* what :
         {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
          "receiveVstTimeInfo", "offline", "midiProgramNames", "bypass", "1in2out", "2in2out"}) {
        const VstIntPtr answer = p.canDo(what);
        // canDo answers in three ways: positive means yes, negative means no, and 0 means the
        // plug-in does not know.
        out << "  " << what << ": " << (answer > 0 ? "yes" : answer < 0 ? "no" : "don't know") << "\n";
    }
    if ((fx->flags & effFlagsProgramChunks) != 0) {
        void* data = nullptr;
        // Only the reported sizes are printed; the chunk data itself is not read. The pointer is
        // reset to null before each query, and index 1 asks for the current program's chunk
        // instead of the bank.
        const VstIntPtr bank = p.dispatch(effGetChunk, 0, 0, &data);
        data = nullptr;
        const VstIntPtr program = p.dispatch(effGetChunk, 1, 0, &data);
        out << "chunk: bank " << bank << " bytes, program " << program << " bytes\n";
    } else {
        out << "chunk: none (parameters only)\n";
    }
    return 0;
}

int runRender(const fs::path& path, const RenderOptions& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<InputFile> input;
    std::string error;
    if (!options.inputFile.empty() && !(input = InputFile::open(options.inputFile, error))) {
        err << "fluxgrid-host: " << error << "\n";
        return 1;
    }
    double sampleRate = options.sampleRate;
    if (input != nullptr) {
        if (!options.sampleRateSet) {
            sampleRate = input->sampleRate();
        } else if (input->sampleRate() != sampleRate) {
            err << "fluxgrid-host: the input file is at " << fixed(input->sampleRate(), 0)
                << " Hz; render at that rate (--rate " << fixed(input->sampleRate(), 0) << ")\n";
            return 1;
        }
    }
    if (!validRateAndBlock(sampleRate, options.blockSize, err)) {
        return 1;
    }
    if (options.output.empty()) {
        err << "fluxgrid-host: render needs an output file (-o)\n";
        return 1;
    }
    // Notes from the command line and channel messages from the MIDI file are merged into one list
    // and sorted before any frame is looked at.
    std::vector<TimedMidi> events = noteEvents(options.notes, sampleRate);
    if (!options.midiFile.empty() && !readMidiFile(options.midiFile, sampleRate, events, error)) {
        err << "fluxgrid-host: " << error << "\n";
        return 1;
    }
    sortEvents(events);

    // The last event: the last MIDI event, or the end of the input.
    std::int64_t lastEvent = events.empty() ? 0 : events.back().frame;
    if (input != nullptr) {
        lastEvent = std::max(lastEvent, input->frames());
    }
    // A render stops at silence only when no length is given and there is something to render.
    // Otherwise it runs for the given length, or kDefaultRenderSeconds when there is nothing.
    const bool untilSilent = options.lengthSeconds <= 0.0 && (!events.empty() || input != nullptr);
    double seconds = options.lengthSeconds;
    if (seconds <= 0.0) {
        // For example, a last event at frame 88200 at 44100 Hz allows up to 2 + 60 = 62 seconds.
        seconds = untilSilent ? static_cast<double>(lastEvent) / sampleRate + kMaxRenderTail
                              : kDefaultRenderSeconds;
    }
    if (seconds > kMaxRenderSeconds) {
        err << "fluxgrid-host: at most " << kMaxRenderSeconds << " seconds can be rendered\n";
        return 1;
    }
    // At 62 s and 44100 Hz this gives 2734200 frames at most. silentFrames at that rate is 4410.
    const auto maxFrames = static_cast<std::int64_t>(std::llround(seconds * sampleRate));
    const auto silentFrames = static_cast<std::int64_t>(std::llround(kSilenceSeconds * sampleRate));

    HostSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = options.blockSize;
    Session session(settings);
    if (!session.open(path, err)) {
        return 1;
    }
    const Plugin& p = *session.plugin;
    AEffect* fx = p.effect();
    if (fx->numOutputs < 1) {
        err << "fluxgrid-host: the plug-in has no outputs\n";
        return 1;
    }
    for (const ParameterChange& change : options.parameters) {
        // Parameter indices are checked before the output file is opened, so a bad index leaves no
        // file behind.
        if (change.index >= fx->numParams) {
            err << "fluxgrid-host: parameter " << change.index << " does not exist (the plug-in has "
                << fx->numParams << ")\n";
            return 1;
        }
    }

    const fs::path output = fs::absolute(options.output);
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(juce::String(output.string())));
    // Moving to position 0 and truncating makes an existing longer file lose its old tail, instead
    // of keeping bytes from a previous render after the new data.
    if (!stream->openedOk() || !stream->setPosition(0) || stream->truncate().failed()) {
        err << "fluxgrid-host: cannot write " << output.string() << "\n";
        return 1;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(fx->numOutputs), 32, {}, 0));
    if (writer == nullptr) {
        err << "fluxgrid-host: cannot write a WAV file at this rate and channel count\n";
        return 1;
    }
    // The stream is released only once a writer exists. If creating the writer fails, the
    // unique_ptr still owns the stream and deletes it.
    stream.release(); // owned by the writer

    p.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    p.dispatch(effSetBlockSize, 0, options.blockSize);
    // Chunk, then preset, then parameters: each later step overrides the earlier ones, so the
    // parameters given on the command line win.
    if (!loadChunk(p, options.chunkFile, err) || !selectPreset(p, options.preset, events, err)) {
        return 1;
    }
    for (const ParameterChange& change : options.parameters) {
        fx->setParameter(fx, change.index, change.value);
    }

    Renderer renderer(session, options.blockSize);
    EventList list;
    std::size_t next = 0;
    const auto channels = static_cast<std::size_t>(renderer.channels());
    std::vector<double> peak(channels, 0.0), sumSquares(channels, 0.0);
    std::int64_t nonFinite = 0;
    std::int64_t totalFrames = 0;
    std::int64_t silentSince = 0; // first frame of the silence that lasts up to the frame rendered last
    if (options.cpuReport) {
        renderer.timeProcessCalls();
    }
    renderer.start();
    for (std::int64_t position = 0; position < maxFrames; position += options.blockSize) {
        // Only the last block can be shorter than blockSize, and it ends exactly at maxFrames.
        auto count = static_cast<VstInt32>(std::min<std::int64_t>(options.blockSize, maxFrames - position));
        renderer.block(position, count, list.collect(events, next, position, count), input.get());
        VstInt32 kept = count;
        bool done = false;
        for (VstInt32 i = 0; i < count && untilSilent; ++i) {
            bool silent = true;
            for (std::size_t c = 0; c < channels; ++c) {
                const float x = renderer.output()[c][i];
                // A frame counts as silent only when every channel is at or below kSilenceLevel.
                silent = silent && std::fabs(x) <= kSilenceLevel; // false for a NaN
            }
            const std::int64_t frame = position + i;
            if (!silent) {
                silentSince = frame + 1;
            } else if (frame >= lastEvent && frame + 1 - std::max(silentSince, lastEvent) >= silentFrames) {
                // The frame that completes the silent run is the last one written.
                kept = i + 1;
                done = true;
                break;
            }
        }
        for (std::size_t c = 0; c < channels; ++c) {
            const float* x = renderer.output()[c];
            for (VstInt32 i = 0; i < kept; ++i) {
                // Samples that are not finite are counted but left out of peak and RMS, so a
                // single NaN cannot poison the figures.
                if (!std::isfinite(x[i])) {
                    ++nonFinite;
                    continue;
                }
                peak[c] = std::max(peak[c], static_cast<double>(std::fabs(x[i])));
                sumSquares[c] += static_cast<double>(x[i]) * x[i];
            }
        }
        // Only the frames kept are written, so the file ends where the silence check stopped.
        writer->writeFromFloatArrays(renderer.output(), renderer.channels(), kept);
        totalFrames += kept;
        if (done) {
            break;
        }
    }
    renderer.stop();
    // Destroying the writer finishes the WAV file before the report describing it is printed.
    writer.reset();

    out << "wrote " << output.string() << ": " << channels << " channels, " << totalFrames << " frames at "
        << fixed(sampleRate, 0) << " Hz (" << fixed(static_cast<double>(totalFrames) / sampleRate, 3)
        << " s), 32-bit float\n";
    for (std::size_t c = 0; c < channels; ++c) {
        const double rms =
            totalFrames > 0 ? std::sqrt(sumSquares[c] / static_cast<double>(totalFrames)) : 0.0;
        out << "channel " << c + 1 << ": peak " << fixed(peak[c], 6) << " (" << decibels(peak[c])
            << " dBFS), rms " << fixed(rms, 6) << " (" << decibels(rms) << " dBFS)\n";
    }
    if (options.cpuReport) {
        out << "render-cpu-seconds: " << fixed(renderer.processCpuSeconds(), 6) << "\n";
    }
    // Non-finite output still leaves the file written and the report printed, but the command
    // returns 1.
    if (nonFinite > 0) {
        err << "fluxgrid-host: the plug-in produced " << nonFinite << " samples that are not numbers\n";
        return 1;
    }
    return 0;
}

int runBench(const fs::path& path, const BenchOptions& options, std::ostream& out, std::ostream& err) {
    if (!validRateAndBlock(options.sampleRate, options.blockSize, err)) {
        return 1;
    }
    // The negated test also rejects a NaN length of time.
    if (options.voices < 1 || options.voices > 128 ||
        !(options.seconds > 0.0 && options.seconds <= kMaxRenderSeconds)) {
        err << "fluxgrid-host: bench needs 1..128 voices and 0..3600 seconds\n";
        return 1;
    }
    HostSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    // The plug-in is told it runs at realtime process level, as it would be when playing live in a
    // host.
    settings.processLevel = kVstProcessLevelRealtime;
    Session session(settings);
    if (!session.open(path, err)) {
        return 1;
    }
    const Plugin& p = *session.plugin;
    if (p.effect()->numOutputs < 1) {
        err << "fluxgrid-host: the plug-in has no outputs\n";
        return 1;
    }
    p.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(options.sampleRate));
    p.dispatch(effSetBlockSize, 0, options.blockSize);

    // Distinct notes spread over the keyboard (7 and 128 are coprime), all held from the start.
    std::vector<TimedMidi> events;
    for (int i = 0; i < options.voices; ++i) {
        // The notes step by 7 from 36, wrapping at 128: 36, 43, ..., 127, then 6. Because 7 and
        // 128 are coprime, all 128 possible voices get distinct notes.
        events.push_back(TimedMidi{0, {0x90, static_cast<unsigned char>((36 + 7 * i) % 128), 100}});
    }
    if (!loadChunk(p, options.chunkFile, err) || !selectPreset(p, options.preset, events, err)) {
        return 1;
    }
    // For example, 10 s at 44100 Hz renders 441000 frames.
    const auto totalFrames = static_cast<std::int64_t>(std::llround(options.seconds * options.sampleRate));

    Renderer renderer(session, options.blockSize);
    EventList list;
    std::size_t next = 0;
    renderer.start();
    timespec cpuStart{}, cpuEnd{};
    // Process CPU time counts every thread of the process and the host's own loop as well, unlike
    // render's per-thread timing of the plug-in calls alone.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    const auto wallStart = std::chrono::steady_clock::now();
    for (std::int64_t position = 0; position < totalFrames; position += options.blockSize) {
        const auto count =
            static_cast<VstInt32>(std::min<std::int64_t>(options.blockSize, totalFrames - position));
        renderer.block(position, count, list.collect(events, next, position, count));
    }
    const auto wallEnd = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
    renderer.stop();

    const double rendered = static_cast<double>(totalFrames) / options.sampleRate;
    const double cpu = static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) +
                       static_cast<double>(cpuEnd.tv_nsec - cpuStart.tv_nsec) * 1e-9;
    const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
    out << "bench: " << options.voices << " voices, " << fixed(rendered, 3) << " s rendered at "
        << fixed(options.sampleRate, 0) << " Hz in blocks of " << options.blockSize << "\n";
    out << "cpu: " << fixed(cpu, 3) << " s, elapsed: " << fixed(wall, 3) << " s\n";
    // A value above 1 means the plug-in needs more CPU than real time allows on one core.
    out << "cpu seconds per rendered second: " << fixed(cpu / rendered, 6) << "\n";
    // The guard avoids dividing by zero when the clock shows no elapsed time.
    out << "real-time factor: " << fixed(wall > 0.0 ? rendered / wall : 0.0, 2)
        << " (rendered seconds per elapsed second)\n";
    return 0;
}

} // namespace fluxhost
