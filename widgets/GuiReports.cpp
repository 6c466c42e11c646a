/*
 * Records reports from any thread into preallocated storage and hands them out on the GUI thread.
 * The storage is atomic value slots with a bitmap of dirty ids, a ring of note cells claimed by
 * sequence numbers, a two-word bitmap of note-offs that found the ring full, and a word of event
 * flags with the latest channel. Recorders only store values and set bits; deliver takes bits with
 * an exchange, so a report made after its bit was taken raises the bit again for the next call.
 */
#include "widgets/GuiReports.h"

#include "widgets/GuiInterface.h"

#include <bit>

void GuiReportListener::reportedNoteOn(int) {}
void GuiReportListener::reportedNoteOff(int) {}
void GuiReportListener::reportedProgramChange() {}
void GuiReportListener::reportedMidiChannel(int) {}
void GuiReportListener::reportedBankListChange() {}

// The atomics must not take a lock, so that recording from the audio thread never blocks.
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free,
              "the reports must not take a lock");
static_assert((GuiReports::kNoteCapacity & (GuiReports::kNoteCapacity - 1)) == 0,
              "the note queue's capacity is a power of two");

// A non-positive count gives no slots. The word count rounds up: 4096 ids use 64 words, and 65 ids
// use 2.
GuiReports::GuiReports(int count)
    : idCount(count > 0 ? count : 0), wordCount((idCount + 63) / 64),
      values(new std::atomic<float>[static_cast<std::size_t>(idCount)]),
      dirty(new std::atomic<uint64_t>[static_cast<std::size_t>(wordCount)]),
      notes(new NoteCell[kNoteCapacity]) {
    for (int i = 0; i < idCount; ++i) {
        values[i].store(0.0f, std::memory_order_relaxed);
    }
    for (int i = 0; i < wordCount; ++i) {
        dirty[i].store(0, std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < kNoteCapacity; ++i) {
        // Cell i starts with sequence i, which marks it free for write position i on the first
        // lap.
        notes[i].sequence.store(i, std::memory_order_relaxed);
    }
}

GuiReports::~GuiReports() = default;

// ---------------------------------------------------------------------------------------------
// Recording (any thread)

bool GuiReports::recordValue(int id, float value) {
    if (id < 0 || id >= idCount) {
        return false;
    }
    values[id].store(value, std::memory_order_relaxed);
    // Release: whoever takes the bit sees this value (or a later one).
    dirty[id >> 6].fetch_or(uint64_t{1} << (id & 63), std::memory_order_release);
    return true;
}

bool GuiReports::recordNoteOn(int note) {
    if (pushNote(note, true)) {
        return true;
    }
    // Only note-ons count as dropped; a note-off that finds the queue full is kept as a late bit
    // instead.
    droppedNotes.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool GuiReports::recordNoteOff(int note) {
    if (pushNote(note, false)) {
        return true;
    }
    // The late bitmap has 128 bits, so a note outside 0..127 is lost when the queue is full.
    if (note < 0 || note > 127) {
        return false;
    }
    // deliver hands out late note-offs after the queued notes, so a note-on still waiting in the
    // queue is released after it is shown.
    lateOffs[note >> 6].fetch_or(uint64_t{1} << (note & 63), std::memory_order_release);
    return true;
}

void GuiReports::recordProgramChange() {
    events.fetch_or(kProgramBit, std::memory_order_release);
}

void GuiReports::recordMidiChannel(int value) {
    // The channel is stored before the flag is set with release, so the deliver that takes the
    // flag reads this channel or a later one.
    channel.store(value, std::memory_order_relaxed);
    events.fetch_or(kChannelBit, std::memory_order_release);
}

void GuiReports::recordBankListChange() {
    events.fetch_or(kBankListBit, std::memory_order_release);
}

// A bounded queue of cells with sequence numbers: a cell whose sequence equals the write
// position is free for that position; a producer claims the position, fills the cell and
// publishes it with sequence position + 1, which the consumer waits for.
bool GuiReports::pushNote(int note, bool on) {
    std::size_t position = noteWrite.load(std::memory_order_relaxed);
    for (;;) {
        NoteCell& cell = notes[position & (kNoteCapacity - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // The unsigned difference is read as signed. Zero means the cell is free for this
        // position. Negative means the cell still holds an unread note from the previous lap.
        // Positive means another producer already took this position.
        const auto lag = static_cast<std::ptrdiff_t>(sequence - position);
        if (lag == 0) {
            // On failure, compare_exchange_weak reloads `position` with the current write position
            // and the loop retries.
            if (noteWrite.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.note = note;
                cell.on = on;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (lag < 0) {
            return false; // full: the consumer has not taken this cell's previous note yet
        } else {
            position = noteWrite.load(std::memory_order_relaxed);
        }
    }
}

bool GuiReports::popNote(int& note, bool& on) {
    const std::size_t position = noteRead.load(std::memory_order_relaxed);
    NoteCell& cell = notes[position & (kNoteCapacity - 1)];
    if (cell.sequence.load(std::memory_order_acquire) != position + 1) {
        return false; // empty, or the producer of this position is still writing
    }
    note = cell.note;
    on = cell.on;
    // Frees the cell for the next lap: with 512 cells, the cell of position 3 becomes free for
    // position 515.
    cell.sequence.store(position + kNoteCapacity, std::memory_order_release);
    noteRead.store(position + 1, std::memory_order_relaxed);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Hand-out (GUI thread)

void GuiReports::deliver(GuiInterface* gui, GuiReportListener* listener) {
    for (int w = 0; w < wordCount; ++w) {
        // A relaxed load skips clean words without paying for the exchange's read-modify-write.
        if (dirty[w].load(std::memory_order_relaxed) == 0) {
            continue;
        }
        uint64_t bits = dirty[w].exchange(0, std::memory_order_acquire);
        while (bits != 0) {
            const int id = w * 64 + std::countr_zero(bits);
            // Clears the lowest set bit, so ids come out in ascending order.
            bits &= bits - 1;
            const float value = values[id].load(std::memory_order_relaxed);
            if (gui) {
                gui->setParameter(id, value);
            }
        }
    }

    int note = 0;
    bool on = false;
    while (popNote(note, on)) {
        if (!listener) {
            continue;
        }
        if (on) {
            listener->reportedNoteOn(note);
        } else {
            listener->reportedNoteOff(note);
        }
    }
    for (int w = 0; w < 2; ++w) {
        if (lateOffs[w].load(std::memory_order_relaxed) == 0) {
            continue;
        }
        uint64_t bits = lateOffs[w].exchange(0, std::memory_order_acquire);
        while (bits != 0) {
            const int late = w * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            if (listener) {
                listener->reportedNoteOff(late);
            }
        }
    }

    // The flags are taken even when there is no listener, so they are discarded rather than kept
    // for later.
    const uint32_t raised = events.exchange(0, std::memory_order_acquire);
    if (!listener) {
        return;
    }
    if (raised & kChannelBit) {
        listener->reportedMidiChannel(channel.load(std::memory_order_relaxed));
    }
    if (raised & kProgramBit) {
        listener->reportedProgramChange();
    }
    if (raised & kBankListBit) {
        listener->reportedBankListChange();
    }
}

bool GuiReports::hasPending() const {
    for (int w = 0; w < wordCount; ++w) {
        if (dirty[w].load(std::memory_order_relaxed) != 0) {
            return true;
        }
    }
    if (events.load(std::memory_order_relaxed) != 0) {
        return true;
    }
    if (lateOffs[0].load(std::memory_order_relaxed) != 0 ||
        lateOffs[1].load(std::memory_order_relaxed) != 0) {
        return true;
    }
    const std::size_t position = noteRead.load(std::memory_order_relaxed);
    // True when the next cell to read has been published; a cell still being written reads as
    // empty.
    return notes[position & (kNoteCapacity - 1)].sequence.load(std::memory_order_acquire) == position + 1;
}
