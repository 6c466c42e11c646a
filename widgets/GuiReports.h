// GuiReports: what the instrument reports to the editor from threads other than the GUI thread
// (the host's audio thread: automation, mapped controls, program changes; the host's main
// thread), recorded without locks or allocation and handed to the widgets at the next idle on
// the GUI thread. Neither the registry of GuiInterface nor the widget tree is ever entered from
// those threads.
//
// - Values: one slot per parameter id and a dirty bit per id. Recording stores the value, then
//   sets the bit; the hand-out takes each word of bits at once and gives the latest value of each
//   marked id to GuiInterface::setParameter, in ascending id order (so rack slots come before
//   the filter types, and those before the cables, as a preset load sends them). Several values of
//   one id between two idles show only the last.
// - Notes: a bounded queue (several producers, one consumer) of note on and off in arrival order;
//   a note that finds it full is dropped and counted.
// - Program change, MIDI channel change and library change: flags (the channel with its latest
//   value), each handed out once however often it was raised.
//
// record* may be called from any thread; deliver only from the GUI thread, one at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class GuiInterface;

/// What deliver hands to the editor besides the values; each has an empty default.
class GuiReportListener {
public:
    virtual ~GuiReportListener() = default;
    virtual void reportedNoteOn(int note);
    virtual void reportedNoteOff(int note);
    virtual void reportedProgramChange();
    virtual void reportedMidiChannel(int channel);
    virtual void reportedBankListChange();
};

class GuiReports {
public:
    /// Ids 0..kDefaultIdCount - 1 are recorded by default: every parameter and editor-only id.
    static constexpr int kDefaultIdCount = 4096;
    /// Notes the queue holds between two idles.
    static constexpr std::size_t kNoteCapacity = 512;

    /// Slots for ids 0..idCount - 1 (allocated here, once).
    explicit GuiReports(int idCount = kDefaultIdCount);
    ~GuiReports();

    GuiReports(const GuiReports&) = delete;
    GuiReports& operator=(const GuiReports&) = delete;

    /// Records the latest value of `id`; false (nothing recorded) for an id outside the slots.
    bool recordValue(int id, float value);
    /// Queues a note on or off; false when the queue is full (the note is dropped).
    bool recordNoteOn(int note);
    bool recordNoteOff(int note);
    void recordProgramChange();
    /// Records the latest MIDI channel (0 all, 1..16).
    void recordMidiChannel(int channel);
    void recordBankListChange();

    /// Hands out everything recorded so far: values to `gui` (when not null), then the notes in
    /// arrival order, the MIDI channel, the program change and the library change to `listener`
    /// (when not null). What is recorded meanwhile waits for the next call, or comes in this one.
    void deliver(GuiInterface* gui, GuiReportListener* listener);
    /// Whether anything waits for deliver.
    bool hasPending() const;

    int getIdCount() const { return idCount; }
    /// Notes dropped because the queue was full, since construction.
    uint64_t getDroppedNotes() const { return droppedNotes.load(std::memory_order_relaxed); }

private:
    enum EventBits : uint32_t { kProgramBit = 1, kChannelBit = 2, kBankListBit = 4 };

    struct NoteCell {
        std::atomic<std::size_t> sequence{0};
        int note = 0;
        bool on = false;
    };

    bool pushNote(int note, bool on);
    bool popNote(int& note, bool& on);

    const int idCount;
    const int wordCount;
    std::unique_ptr<std::atomic<float>[]> values;
    std::unique_ptr<std::atomic<uint64_t>[]> dirty;
    std::unique_ptr<NoteCell[]> notes;
    alignas(64) std::atomic<std::size_t> noteWrite{0};
    alignas(64) std::atomic<std::size_t> noteRead{0};
    std::atomic<uint64_t> droppedNotes{0};
    std::atomic<uint32_t> events{0};
    std::atomic<int> channel{0};
};
