// fluxgrid-host's commands: info, render and bench. Each loads the plug-in, talks to it only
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
    VstInt32 blockSize = 512;                ///< frames per processing call
    double lengthSeconds = 0.0;              ///< 0: until the last event plus kRenderTail
    std::vector<NotePlan> notes;             ///< played on channel 1
    std::filesystem::path midiFile;          ///< optional; its channel messages are played too
    std::vector<ParameterChange> parameters; ///< set after the chunk, before processing starts
    std::filesystem::path chunkFile;         ///< optional; loaded as the bank chunk
    std::filesystem::path output;            ///< the float WAV written
};
inline constexpr double kRenderTail = 1.0;           ///< seconds after the last event
inline constexpr double kDefaultRenderSeconds = 2.0; ///< without any event
inline constexpr double kMaxRenderSeconds = 3600.0;
inline constexpr std::uintmax_t kMaxChunkFileBytes = 64u << 20;

/// Renders into a 32-bit float WAV with one channel per plug-in output, then prints the peak and
/// RMS of each channel.
int runRender(const std::filesystem::path& plugin, const RenderOptions& options, std::ostream& out,
              std::ostream& err);

struct BenchOptions {
    double sampleRate = 44100.0;
    VstInt32 blockSize = 512;
    int voices = 8;        ///< notes held from the start, 1..128
    double seconds = 10.0; ///< rendered time
};

/// Holds `voices` notes for `seconds` and prints the CPU seconds spent per rendered second and
/// the real-time factor (rendered seconds per elapsed second).
int runBench(const std::filesystem::path& plugin, const BenchOptions& options, std::ostream& out,
             std::ostream& err);

} // namespace fluxhost
