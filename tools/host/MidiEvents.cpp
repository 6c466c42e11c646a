/*
 * Turns note options, parameter changes and standard MIDI files into frame-stamped MIDI events,
 * and packs them block by block into the VstEvents lists a VST 2.4 plug-in receives. The parsers
 * accept a field only when all of its text is one number; noteEvents and midiFileEvents turn
 * seconds into frames at the given sample rate. The events are meant to be put in order once with
 * sortEvents, then taken with EventList::collect for each block in turn, sharing one `next` cursor
 * that only moves forward. Each collect rebuilds the EventList's own buffers, so the list it
 * answers holds only until the next call.
 */
#include "tools/host/MidiEvents.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

namespace fluxhost {

// from_chars must consume every character, so "", "1.5x" and a leading '+' fail; "inf" and "nan"
// parse but isfinite rejects them.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A value outside long long sets ec, so it fails instead of wrapping.
std::optional<long long> parseInteger(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<NotePlan> parseNote(std::string_view text, std::string& error) {
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    // Splits on every comma without trimming: "60, 100,0,1" gives the field " 100", which
    // parseInteger rejects.
    while (true) {
        const std::size_t comma = text.find(',', from);
        fields.push_back(
            text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) {
            break;
        }
        from = comma + 1;
    }
    const auto fail = [&](const std::string& why) {
        error = "bad note \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };
    // Example: "60,100,0.5,0.25" is note 60 at velocity 100, starting at 0.5 s and lasting 0.25 s.
    if (fields.size() != 4) {
        return fail("expected NOTE,VELOCITY,START,LENGTH");
    }
    const auto note = parseInteger(fields[0]);
    const auto velocity = parseInteger(fields[1]);
    const auto start = parseNumber(fields[2]);
    const auto length = parseNumber(fields[3]);
    if (!note || *note < 0 || *note > 127) {
        return fail("note must be 0..127");
    }
    // Velocity 0 is refused because a note-on with velocity 0 reads as a note-off (see isNoteOff).
    if (!velocity || *velocity < 1 || *velocity > 127) {
        return fail("velocity must be 1..127");
    }
    if (!start || *start < 0.0 || *start > kMaxMidiFileSeconds) {
        return fail("start must be 0 or more seconds");
    }
    if (!length || *length <= 0.0 || *length > kMaxMidiFileSeconds) {
        return fail("length must be more than 0 seconds");
    }
    return NotePlan{static_cast<int>(*note), static_cast<int>(*velocity), *start, *length};
}

std::optional<ParameterChange> parseParameterChange(std::string_view text, std::string& error) {
    const std::size_t equals = text.find('=');
    // Without '=', substr(0, npos) is the whole text and value stays empty, so "3" fails; "3=0.5"
    // answers index 3, value 0.5. The index cap keeps it within VstInt32.
    const auto index = parseInteger(text.substr(0, equals));
    const auto value = equals == std::string_view::npos ? std::nullopt : parseNumber(text.substr(equals + 1));
    if (!index || *index < 0 || *index > 0x7FFFFFFF || !value) {
        error = "bad parameter change \"" + std::string(text) + "\": expected INDEX=VALUE";
        return std::nullopt;
    }
    return ParameterChange{static_cast<VstInt32>(*index), static_cast<float>(*value)};
}

std::vector<TimedMidi> noteEvents(const std::vector<NotePlan>& notes, double sampleRate) {
    std::vector<TimedMidi> events;
    events.reserve(notes.size() * 2);
    for (const NotePlan& n : notes) {
        // Example at 48000 Hz: start 0.5 and length 0.25 give frames 24000 and 36000. The off is
        // kept at least one frame after the on, so a length that rounds to zero still sounds. Both
        // use channel 1.
        const auto on = static_cast<std::int64_t>(std::llround(n.start * sampleRate));
        const auto off =
            std::max(on + 1, static_cast<std::int64_t>(std::llround((n.start + n.length) * sampleRate)));
        const auto key = static_cast<unsigned char>(n.note);
        events.push_back(TimedMidi{on, {0x90, key, static_cast<unsigned char>(n.velocity)}});
        events.push_back(TimedMidi{off, {0x80, key, 0}});
    }
    return events;
}

bool midiFileEvents(const void* data, std::size_t size, double sampleRate, std::vector<TimedMidi>& out,
                    std::string& error) {
    juce::MemoryInputStream in(data, size, false);
    juce::MidiFile file;
    if (!file.readFrom(in, false)) {
        error = "not a standard MIDI file";
        return false;
    }
    // Timestamps become seconds here, so frames are then seconds × sampleRate as in noteEvents.
    // Tracks are appended one after another, unsorted, after whatever `out` already holds.
    file.convertTimestampTicksToSeconds();
    for (int t = 0; t < file.getNumTracks(); ++t) {
        const juce::MidiMessageSequence* track = file.getTrack(t);
        for (const juce::MidiMessageSequence::MidiEventHolder* holder : *track) {
            const juce::MidiMessage& message = holder->message;
            const int length = message.getRawDataSize();
            const double seconds = message.getTimeStamp();
            // Drops messages longer than three bytes and any timestamp outside
            // 0..kMaxMidiFileSeconds.
            if (length < 1 || length > 3 || !std::isfinite(seconds) || seconds < 0.0 ||
                seconds > kMaxMidiFileSeconds) {
                continue;
            }
            const juce::uint8* raw = message.getRawData();
            if (raw[0] < 0x80 || raw[0] >= 0xF0) { // channel messages only
                continue;
            }
            // The bytes a two-byte message does not fill stay 0.
            TimedMidi event{static_cast<std::int64_t>(std::llround(seconds * sampleRate)), {0, 0, 0}};
            std::copy(raw, raw + length, event.bytes);
            out.push_back(event);
        }
    }
    return true;
}

bool readMidiFile(const std::filesystem::path& path, double sampleRate, std::vector<TimedMidi>& out,
                  std::string& error) {
    std::error_code ec;
    // The size is checked before reading, so an oversized file is never loaded.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read MIDI file " + path.string();
        return false;
    }
    if (size > kMaxMidiFileBytes) {
        error = "MIDI file too large: " + path.string();
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eofbit, which counts as success; any other failed state is an error.
    if (!in.good() && !in.eof()) {
        error = "cannot read MIDI file " + path.string();
        return false;
    }
    // The path is appended to midiFileEvents' error, e.g. "not a standard MIDI file: song.mid".
    if (!midiFileEvents(bytes.data(), bytes.size(), sampleRate, out, error)) {
        error += ": " + path.string();
        return false;
    }
    return true;
}

namespace {
bool isNoteOff(const TimedMidi& e) {
    const unsigned kind = e.bytes[0] & 0xF0u;
    return kind == 0x80 || (kind == 0x90 && e.bytes[2] == 0);
}
} // namespace

// Within one frame, note-offs go before other events and stable_sort keeps the rest in input
// order, so a note that ends and restarts on the same frame is released before it is struck again.
void sortEvents(std::vector<TimedMidi>& events) {
    std::stable_sort(events.begin(), events.end(), [](const TimedMidi& a, const TimedMidi& b) {
        if (a.frame != b.frame) {
            return a.frame < b.frame;
        }
        return isNoteOff(a) && !isNoteOff(b);
    });
}

// Takes events from `next` up to blockStart + frames and leaves `next` at the first event of a
// later block; an event already behind blockStart gets deltaFrames 0.
VstEvents* EventList::collect(const std::vector<TimedMidi>& sorted, std::size_t& next,
                              std::int64_t blockStart, VstInt32 frames) {
    midi.clear();
    const std::int64_t blockEnd = blockStart + frames;
    for (; next < sorted.size() && sorted[next].frame < blockEnd; ++next) {
        const TimedMidi& e = sorted[next];
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        m.deltaFrames = static_cast<VstInt32>(std::max<std::int64_t>(0, e.frame - blockStart));
        for (int i = 0; i < 3; ++i) {
            m.midiData[i] = static_cast<char>(e.bytes[i]);
        }
        midi.push_back(m);
    }
    // The head (count, reserved) and one pointer per event, as hosts lay the list out.
    constexpr std::size_t headWords = offsetof(VstEvents, events) / sizeof(VstIntPtr);
    // At least two slots, as VstEvents declares events[2]; the slots point into `midi`, so the
    // list is valid only until `midi` changes.
    storage.assign(headWords + std::max<std::size_t>(midi.size(), 2), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<VstInt32>(midi.size());
    VstEvent** slots = list->events;
    for (std::size_t i = 0; i < midi.size(); ++i) {
        slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    return list;
}

} // namespace fluxhost
