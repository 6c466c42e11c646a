// fluxgrid-host: a command-line VST 2.4 host. See usage() for the commands.
#include "tools/host/Commands.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

using namespace fluxhost;

// The exit status for a bad command line; each parse error returns it through fail.
constexpr int kUsageError = 2;

// Writes to the given stream: stdout for --help, stderr after an error.
void usage(std::ostream& out) {
    out << "usage:\n"
           "  fluxgrid-host info PLUGIN\n"
           "  fluxgrid-host render PLUGIN -o OUT.wav [--rate HZ] [--block FRAMES] [--length SECONDS]\n"
           "                [--note NOTE,VELOCITY,START,LENGTH]... [--midi FILE.mid]\n"
           "                [--input FILE.wav] [--chunk FILE] [--preset N] [--set INDEX=VALUE]...\n"
           "                [--cpu-report]\n"
           "  fluxgrid-host bench PLUGIN [--voices N] [--seconds T] [--rate HZ] [--block FRAMES]\n"
           "                [--chunk FILE] [--preset N]\n"
           "  fluxgrid-host edit PLUGIN [--seconds N] [--screenshot FILE.png] [--keypad K] "
           "[--editor-thread]\n"
           "  fluxgrid-host edit PLUGIN --timing BASELINE [--rounds N]\n"
           "PLUGIN is a bundle folder (Name.vst holding Name.so) or a plug-in library (.so).\n"
           "--input feeds the WAV file to the plug-in's inputs; --preset N selects preset N (from 0) after\n"
           "the chunk: the VST program N, or a MIDI program change when the plug-in has fewer programs.\n"
           "--cpu-report prints the CPU seconds the plug-in's event and processing calls took\n"
           "(render-cpu-seconds: X), without start-up and file writing.\n"
           "Defaults: rate 44100 (or the input file's), block 512; render length: until the output has been\n"
           "silent for 0.1 s after the last event (at most 60 s after it), or 2 s without events or input;\n"
           "bench: 8 voices for 10 s.\n"
           "edit opens the plug-in's editor in a window of its own (X display needed) until the window is\n"
           "closed, or for N seconds; --screenshot writes the window as a PNG before it closes (after 2 s\n"
           "without --seconds, and not before the editor has painted it); --keypad K presses keypad key K\n"
           "once the editor is open (Fluxgrid shows its modules page for 1, its sequencer page for 2 and\n"
           "its keyboard page for 3); keys typed into the window go to the editor (effEditKeyDown,\n"
           "effEditKeyUp). --editor-thread makes the instance on the main thread and opens, idles and\n"
           "closes the editor on a thread of its own, as Ardour does: each idle holds a lock, and the main\n"
           "thread asks for the close and waits for the editor's thread to carry it out. Before it exits,\n"
           "edit prints how long the editor's close took.\n"
           "edit --timing measures the editor and the BASELINE plug-in's editor in turns, N rounds\n"
           "(5), each in a process of its own: first open (effEditOpen and the first effEditIdle),\n"
           "reopen, the longest idle while the window moves and the pointer sweeps, and the CPU at\n"
           "rest; it prints the medians and their ratios to the baseline. Pin it to one core with\n"
           "taskset for steady figures.\n";
}

// Prints the message and then the whole usage text, and gives the caller kUsageError to return
// from main.
int fail(const std::string& message) {
    std::cerr << "fluxgrid-host: " << message << "\n";
    usage(std::cerr);
    return kUsageError;
}

// Walks the options after the plug-in path.
class Arguments {
public:
    // `first` is the index of the first option; main passes 3, which skips the program name, the
    // command and the plug-in path.
    Arguments(int argc, char** argv, int first) : argc(argc), argv(argv), at(first) {}
    bool done() const { return at >= argc; }
    // Valid only while done() is false; every caller checks done() first.
    std::string_view next() { return argv[at++]; }
    /// The value after option `name`; empty optional when it is missing.
    std::optional<std::string_view> value(std::string_view name) {
        // A trailing option with no value sets `error`; the caller then returns through fail.
        if (at >= argc) {
            error = "option " + std::string(name) + " needs a value";
            return std::nullopt;
        }
        // The value is taken as it stands even when it looks like an option: in "--rate --block",
        // "--block" becomes the rate's text and fails to parse there.
        return std::string_view(argv[at++]);
    }
    // The message of the failure; number(), value() and the note and parameter parsers fill it,
    // and callers pass it to fail.
    std::string error;

private:
    int argc;
    char** argv;
    int at;
};

// Reads the value after `name` into `out` as T. On failure it sets args.error and leaves `out`
// unchanged.
template <class T> bool number(Arguments& args, std::string_view name, T& out) {
    const auto text = args.value(name);
    if (!text) {
        return false;
    }
    if constexpr (std::is_integral_v<T>) {
        const auto v = parseInteger(*text);
        // Whole numbers must lie in 0..1'000'000'000, which fits any signed 32-bit type: "-1" and
        // "3000000000" are refused.
        if (!v || *v < 0 || *v > 1'000'000'000) {
            args.error = "option " + std::string(name) + " needs a whole number";
            return false;
        }
        out = static_cast<T>(*v);
    } else {
        // A real value only has to be a finite number; range checks such as > 0 are left to the
        // caller.
        const auto v = parseNumber(*text);
        if (!v) {
            args.error = "option " + std::string(name) + " needs a number";
            return false;
        }
        out = *v;
    }
    return true;
}

// The file named after option `name`.
bool file(Arguments& args, std::string_view name, std::filesystem::path& out) {
    // Any text is taken as a path; whether the file exists is not checked here.
    const auto text = args.value(name);
    if (text) {
        out = std::string(*text);
    }
    return text.has_value();
}

// Options may come in any order and may repeat: a repeated single-valued option keeps its last
// value, while --note and --set add one entry each time.
int render(const std::string& plugin, Arguments args) {
    RenderOptions options;
    while (!args.done()) {
        const std::string_view option = args.next();
        bool ok = true;
        if (option == "-o" || option == "--output") {
            // The option is passed as spelled, so the error message names -o or --output as it was
            // typed.
            const auto v = args.value(option);
            ok = v.has_value();
            if (ok) {
                options.output = std::string(*v);
            }
        } else if (option == "--rate") {
            ok = number(args, option, options.sampleRate);
            // Marked set even when the value fails to parse; that failure returns through fail
            // before the options are used.
            options.sampleRateSet = true;
        } else if (option == "--block") {
            ok = number(args, option, options.blockSize);
        } else if (option == "--preset") {
            ok = number(args, option, options.preset);
        } else if (option == "--input") {
            ok = file(args, option, options.inputFile);
        } else if (option == "--length") {
            // Zero and negative lengths are refused. number() writes its own message for text that
            // is not a number, so the range message fills only an empty error.
            ok = number(args, option, options.lengthSeconds) && options.lengthSeconds > 0.0;
            if (!ok && args.error.empty()) {
                args.error = "--length must be more than 0 seconds";
            }
        } else if (option == "--note") {
            const auto v = args.value(option);
            // When the value is missing, value() has already set the error; when the text is
            // malformed, parseNote writes its reason into args.error.
            const auto note = v ? parseNote(*v, args.error) : std::nullopt;
            ok = note.has_value();
            if (ok) {
                options.notes.push_back(*note);
            }
        } else if (option == "--set") {
            const auto v = args.value(option);
            const auto change = v ? parseParameterChange(*v, args.error) : std::nullopt;
            ok = change.has_value();
            if (ok) {
                options.parameters.push_back(*change);
            }
        } else if (option == "--cpu-report") {
            options.cpuReport = true;
        } else if (option == "--midi" || option == "--chunk") {
            // One branch serves both options and picks the destination path by the option's name.
            ok = file(args, option, option == "--midi" ? options.midiFile : options.chunkFile);
        } else {
            // An unknown option stops parsing at once, before any later option is looked at.
            return fail("unknown option " + std::string(option));
        }
        if (!ok) {
            return fail(args.error);
        }
    }
    // -o is the only option render requires; every other field keeps RenderOptions' default.
    if (options.output.empty()) {
        return fail("render needs an output file (-o OUT.wav)");
    }
    return runRender(plugin, options, std::cout, std::cerr);
}

// The same loop as render with bench's options; no option is required.
int bench(const std::string& plugin, Arguments args) {
    BenchOptions options;
    while (!args.done()) {
        const std::string_view option = args.next();
        bool ok = true;
        if (option == "--voices") {
            ok = number(args, option, options.voices);
        } else if (option == "--seconds") {
            ok = number(args, option, options.seconds);
        } else if (option == "--rate") {
            ok = number(args, option, options.sampleRate);
        } else if (option == "--block") {
            ok = number(args, option, options.blockSize);
        } else if (option == "--preset") {
            ok = number(args, option, options.preset);
        } else if (option == "--chunk") {
            ok = file(args, option, options.chunkFile);
        } else {
            return fail("unknown option " + std::string(option));
        }
        if (!ok) {
            return fail(args.error);
        }
    }
    return runBench(plugin, options, std::cout, std::cerr);
}

// --timing selects runEditTiming, which receives only the baseline and --rounds. The other edit
// options are still parsed and checked, but they go unused in that case.
int edit(const std::string& plugin, Arguments args) {
    EditOptions options;
    EditTimingOptions timing;
    bool timed = false;
    while (!args.done()) {
        const std::string_view option = args.next();
        bool ok = true;
        if (option == "--timing") {
            timed = true;
            // The path after --timing names the baseline plug-in that the measurements are
            // compared against.
            ok = file(args, option, timing.baseline);
        } else if (option == "--rounds") {
            // Round counts outside 1..1000 are refused; a value that is not a whole number keeps
            // number()'s own message.
            ok = number(args, option, timing.rounds) && timing.rounds >= 1 && timing.rounds <= 1000;
            if (!ok && args.error.empty()) {
                args.error = "--rounds takes 1..1000";
            }
        } else if (option == "--seconds") {
            // The editor's lifetime must be positive; 0 or a negative value is refused with this
            // message.
            ok = number(args, option, options.seconds) && options.seconds > 0.0;
            if (!ok && args.error.empty()) {
                args.error = "--seconds must be more than 0";
            }
        } else if (option == "--screenshot") {
            ok = file(args, option, options.screenshot);
        } else if (option == "--editor-thread") {
            options.editorThread = true;
        } else if (option == "--keypad") {
            ok = number(args, option, options.keypad) && options.keypad >= 0 && options.keypad <= 9;
            if (!ok && args.error.empty()) {
                args.error = "--keypad takes a key 0..9";
            }
        } else {
            return fail("unknown option " + std::string(option));
        }
        if (!ok) {
            return fail(args.error);
        }
    }
    if (timed) {
        return runEditTiming(plugin, timing, std::cout, std::cerr);
    }
    return runEdit(plugin, options, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    // Help is recognised only as the sole argument; "fluxgrid-host --help x" reaches the
    // unknown-command error instead.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(std::cout);
        return 0;
    }
    if (argc < 3) {
        // No arguments (argc 1) gives "no command"; a command alone (argc 2) gives "no plug-in
        // given".
        return fail(argc < 2 ? "no command" : "no plug-in given");
    }
    const std::string_view command = argv[1];
    // The plug-in path is always argv[2], so options must follow it: in "render -o x.wav P", "-o"
    // becomes the plug-in and "x.wav" an unknown option.
    const std::string plugin = argv[2];
    if (command == "info") {
        // info takes exactly the command and the plug-in; any extra word is an error.
        if (argc != 3) {
            return fail("info takes no options");
        }
        return runInfo(plugin, std::cout, std::cerr);
    }
    if (command == "render") {
        // Each command gets its own Arguments, which starts at the first option after the plug-in
        // path.
        return render(plugin, Arguments(argc, argv, 3));
    }
    if (command == "bench") {
        return bench(plugin, Arguments(argc, argv, 3));
    }
    if (command == "edit") {
        return edit(plugin, Arguments(argc, argv, 3));
    }
    return fail("unknown command " + std::string(command));
}
