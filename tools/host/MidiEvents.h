// The notes and parameter changes fluxgrid-host plays into a plug-in: command-line note and
// parameter texts, MIDI files, and the per-block event lists handed to effProcessEvents.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fluxhost {

/// A strictly parsed number: the whole text, finite. Empty otherwise.
std::optional<double> parseNumber(std::string_view text);
/// A strictly parsed decimal integer: the whole text. Empty otherwise.
std::optional<long long> parseInteger(std::string_view text);

/// One note: MIDI note 0..127, velocity 1..127, start and length in seconds.
struct NotePlan {
    int note = 60;
    int velocity = 100;
    double start = 0.0;
    double length = 1.0;
};

/// "NOTE,VELOCITY,START,LENGTH" (start >= 0, length > 0, seconds). Empty with `error` set when
/// the text is not one.
std::optional<NotePlan> parseNote(std::string_view text, std::string& error);

/// A parameter change "INDEX=VALUE" (index >= 0, value a finite number, normally 0..1).
struct ParameterChange {
    VstInt32 index = 0;
    float value = 0.0f;
};
std::optional<ParameterChange> parseParameterChange(std::string_view text, std::string& error);

/// A MIDI channel message of one to three bytes at a frame of the rendering.
struct TimedMidi {
    std::int64_t frame = 0;
    unsigned char bytes[3] = {0, 0, 0};
};

/// Note on and note off of each note (channel 1), at sampleRate. A note lasts at least a frame.
std::vector<TimedMidi> noteEvents(const std::vector<NotePlan>& notes, double sampleRate);

/// The channel messages of a Standard MIDI File (all tracks, at their times in seconds, at
/// sampleRate). Meta events, system messages and events past kMaxMidiFileSeconds are left out.
/// False with `error` set when the bytes are not a MIDI file.
bool midiFileEvents(const void* data, std::size_t size, double sampleRate, std::vector<TimedMidi>& out,
                    std::string& error);
/// The same from a file of at most kMaxMidiFileBytes.
bool readMidiFile(const std::filesystem::path& path, double sampleRate, std::vector<TimedMidi>& out,
                  std::string& error);

inline constexpr double kMaxMidiFileSeconds = 24.0 * 3600.0;
inline constexpr std::uintmax_t kMaxMidiFileBytes = 16u << 20;

/// Orders events by frame; at the same frame note offs come before the other messages, so that a
/// note that ends where the same note starts again does not stop the new one. Stable otherwise.
void sortEvents(std::vector<TimedMidi>& events);

/// Builds the VstEvents list of one block, reusing its storage from block to block.
class EventList {
public:
    /// The events of `sorted` from index `next` whose frames lie in [blockStart, blockStart +
    /// frames), with deltaFrames relative to blockStart; advances `next` past them. Events before
    /// blockStart are sent at offset 0.
    VstEvents* collect(const std::vector<TimedMidi>& sorted, std::size_t& next, std::int64_t blockStart,
                       VstInt32 frames);

private:
    std::vector<VstMidiEvent> midi;
    std::vector<VstIntPtr> storage; // the list's head and its event pointers
};

} // namespace fluxhost
