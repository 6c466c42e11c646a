/*
 * Reads and writes the float cells of a PatchRecord by parameter index, and copies cells or whole
 * records. Every cell access goes through a relaxed atomic_ref, so the audio and editor threads
 * can touch the same cell without tearing. The slot of each index comes from the parameter table,
 * so an index without a slot is refused here. It also expands ganged indices into their three
 * member parameters and maps indices to the host's general index.
 */
#include "parameters/ParameterModel.h"

#include "parameters/ParameterTable.h"

#include <atomic>
#include <cstring>

namespace ParameterModel {
namespace {

// atomic_ref needs a non-const reference, hence the const_cast; only a load is made through it.
float LitCellule(const float& cellule) {
    // Relaxed atomic access to one aligned float: the audio and editor threads read while the
    // other writes; the plain memory operation is what the hardware does anyway.
    return std::atomic_ref<float>(const_cast<float&>(cellule)).load(std::memory_order_relaxed);
}

} // namespace

float GetParameter(const PatchRecord& record, int index) {
    const int slot = SlotOfIndex(index);
    // An index without a slot reads as 0.0 rather than touching the record.
    return slot < 0 ? 0.0f : LitCellule(record.Slot(slot));
}

bool SetParameter(PatchRecord& record, int index, float value) {
    const int slot = SlotOfIndex(index);
    if (slot < 0) {
        return false;
    }
    std::atomic_ref<float>(record.Slot(slot)).store(value, std::memory_order_relaxed);
    return true;
}

float LireSlot(const PatchRecord& record, int slot) {
    // Numbers outside 1..817 read as 0.0; a free slot inside the area still answers its stored
    // float.
    if (slot < kPremierSlotParametre || slot > kDernierSlotParametre) {
        return 0.0f;
    }
    return LitCellule(record.Slot(slot));
}

void CopieCellules(PatchRecord& destination, const PatchRecord& source) {
    // Each cell is copied with its own atomic load and store, so a concurrent writer can leave the
    // copy mixing old and new cells, but never a torn float.
    std::atomic_ref<float>(destination.formatMark).store(LitCellule(source.formatMark), std::memory_order_relaxed);
    for (int slot = kPremierSlotParametre; slot <= kDernierSlotParametre; ++slot) {
        std::atomic_ref<float>(destination.Slot(slot)).store(LitCellule(source.Slot(slot)), std::memory_order_relaxed);
    }
}

void CopieRecord(PatchRecord& destination, const PatchRecord& source) {
    CopieCellules(destination, source);
    // The text fields are copied whole, at their full fixed size, including any bytes after the
    // terminating zero.
    std::memcpy(destination.programPath, source.programPath, sizeof destination.programPath);
    std::memcpy(destination.programName, source.programName, sizeof destination.programName);
    destination.midiChannel = source.midiChannel;
    destination.controlMapId = source.controlMapId;
}

bool MembresGanges(int index, std::array<int, 3>& membres) {
    const ParameterInfo* p = FindParameter(index);
    if (p == nullptr || p->kind != ParameterKind::Ganged) {
        return false;
    }
    // The same parameter of the next oscillator lies one block further: oscillator blocks of 11
    // controls (61..159), 3 choices (496..522) and 8 input cables (588..659).
    const int pas = p->source >= 588 ? 8 : p->source >= 496 ? 3 : 11;
    for (int i = 0; i < 3; ++i) {
        // For example, a source of 61 gives 61, 72, 83; 500 gives 500, 503, 506; 590 gives 590,
        // 598, 606.
        membres[static_cast<std::size_t>(i)] = p->source + pas * i;
    }
    return true;
}

bool TestParametreMidi(int index) {
    return index <= kDernierIndexMidi;
}

void TransformIndexToIndexGeneral(long& general, long index, long /*kind*/, long /*subIndex*/) {
    general = index;
}

void TransformIndexGeneralToIndex(long general, long& index, long& kind, long& subIndex) {
    index = general;
    subIndex = 0;
    // For example, 343 gives kind 2 and 344 gives kind 3.
    kind = general <= kNbrParametresHote - 1 ? 2 : 3;
}

} // namespace ParameterModel
