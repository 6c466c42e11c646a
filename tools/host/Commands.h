// fluxgrid-host's commands: info, render, bench and edit. Each loads the plug-in, talks to it only
// through its effect record, prints its report on `out` and its errors on `err`, and answers the
// process exit code (0 success, 1 failure).
#pragma once

#include "tools/host/MidiEvents.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace fluxhost {

/// Prints the plug-in's identity, flags, pins, parameters (name, label, display text), canDo
/// answers and chunk sizes.
int runInfo(const std::filesystem::path& plugin, std::ostream& out, std::ostream& err);

struct RenderOptions {
    double sampleRate = 44100.0;             ///< Hz
    bool sampleRateSet = false;              ///< false: the input file's rate, when there is one
    VstInt32 blockSize = 512;                ///< frames per processing call
    double lengthSeconds = 0.0;              ///< 0: until silent for kSilenceSeconds after the last event
    std::vector<NotePlan> notes;             ///< played on channel 1
    std::filesystem::path midiFile;          ///< optional; its channel messages are played too
    std::vector<ParameterChange> parameters; ///< set after the chunk, before processing starts
    std::filesystem::path chunkFile;         ///< optional; loaded as the bank chunk
    int preset = -1;                         ///< optional; selected after the chunk (selectPreset)
    std::filesystem::path inputFile;         ///< optional WAV fed to the plug-in's inputs
    std::filesystem::path output;            ///< the float WAV written
    bool cpuReport = false;                  ///< print the CPU time spent in the plug-in's calls
};
/// Without a length, rendering stops once every output has stayed below kSilenceLevel for this
/// long after the last event (the last MIDI event, or the end of the input file), at the latest
/// kMaxRenderTail seconds after it.
inline constexpr double kSilenceSeconds = 0.1;
inline constexpr float kSilenceLevel = 3.1622776e-5f; ///< -90 dBFS
inline constexpr double kMaxRenderTail = 60.0;
inline constexpr double kDefaultRenderSeconds = 2.0; ///< without any event or input
inline constexpr double kMaxRenderSeconds = 3600.0;
inline constexpr std::uintmax_t kMaxChunkFileBytes = 64u << 20;

/// Renders into a 32-bit float WAV with one channel per plug-in output, then prints the peak and
/// RMS of each channel, and with `cpuReport` the CPU seconds the rendering thread spent in the
/// plug-in's event and processing calls ("render-cpu-seconds: X"). The input file's channels go
/// to the plug-in's inputs in order (a mono file to every input), then silence.
int runRender(const std::filesystem::path& plugin, const RenderOptions& options, std::ostream& out,
              std::ostream& err);

struct BenchOptions {
    double sampleRate = 44100.0;
    VstInt32 blockSize = 512;
    int voices = 8;                  ///< notes held from the start, 1..128
    double seconds = 10.0;           ///< rendered time
    std::filesystem::path chunkFile; ///< optional; loaded as the bank chunk
    int preset = -1;                 ///< optional; selected after the chunk (selectPreset)
};

/// A preset is selected as hosts do: with the VST program call when the plug-in has that many
/// programs, otherwise with a MIDI program change (channel 1) sent before the first note; presets
/// are numbered from 0.
inline constexpr int kMaxMidiProgram = 127;

/// Holds `voices` notes for `seconds` and prints the CPU seconds spent per rendered second and
/// the real-time factor (rendered seconds per elapsed second).
int runBench(const std::filesystem::path& plugin, const BenchOptions& options, std::ostream& out,
             std::ostream& err);

struct EditOptions {
    double seconds = 0.0;             ///< 0: until the window is closed (or kScreenshotSeconds)
    std::filesystem::path screenshot; ///< optional PNG of the window written before it closes
    int keypad = -1;                  ///< 0..9: that keypad key is pressed once the editor is open
    /// The editor opens, idles and closes on a thread of its own, the instance stays on the main
    /// thread (as Ardour runs Linux VST editors).
    bool editorThread = false;
};
/// How long the editor shows when only a screenshot is asked for.
inline constexpr double kScreenshotSeconds = 2.0;
/// Pause between two idle calls, milliseconds (about what hosts give editors).
inline constexpr int kEditIdleMs = 20;
/// Larger editor rectangles than this are taken for a broken answer.
inline constexpr int kMaxEditorSide = 16384;

/// Opens the plug-in's editor in a top-level X11 window of the size it asks (effEditGetRect,
/// then audioMasterSizeWindow), idles it as a host does until the time is up or the window is
/// closed, optionally writes a PNG screenshot of the window, and closes the editor. Needs an X
/// display (DISPLAY).
int runEdit(const std::filesystem::path& plugin, const EditOptions& options, std::ostream& out,
            std::ostream& err);

class Plugin;
/// The plug-in's editor rectangle (effEditGetRect) as width and height; false when it gives none
/// that is usable.
bool editorSize(const Plugin& plugin, int& width, int& height);

struct EditTimingOptions {
    std::filesystem::path baseline; ///< the plug-in whose editor the figures are compared with
    int rounds = 5;                 ///< samples of each plug-in, each in a process of its own
};
/// Measures the editor of `plugin` and of the baseline on real X windows, taking turns: the first
/// open of a process (effEditOpen and the first effEditIdle), a reopen, the longest idle while the
/// window moves and the pointer sweeps over the editor, and the CPU the process takes while the
/// editor is idled at rest. Prints each figure's median for both and the ratio plug-in/baseline.
int runEditTiming(const std::filesystem::path& plugin, const EditTimingOptions& options, std::ostream& out,
                  std::ostream& err);

} // namespace fluxhost
