#pragma once

// The parameter index space of the instrument and where each stored parameter lives in the
// PatchRecord.
//
// Every setting is a parameter with an index 0..1028 and a 32-bit float value:
//   0..343    module controls, visible to the host and automatable;
//   344..572  internal settings (switches, choices, module selections);
//   573..797  the 190 patch-cable connections, interleaved with 35 further settings;
//   798       the polyphony choice;
//   799..1028 actions and ganged controls, never stored.
// Indices 0..798 are stored, each in one cell (slot) 1..817 of the PatchRecord; the slots (a column
// of ParameterTable.h) follow the record's module-by-module layout, not the index order.

#include "parameters/PatchRecord.h"

#include <array>

namespace ParameterModel {

inline constexpr int kNbrParametresHote = 344;    // indices 0..343 seen by the host
inline constexpr int kNbrParametresStockes = 799; // indices 0..798 stored in the record
inline constexpr int kNbrIndices = 1029;          // the whole index space 0..1028
inline constexpr int kDernierIndex = kNbrIndices - 1;
inline constexpr int kDernierIndexMidi = 411; // indices up to here may be driven by MIDI
inline constexpr int kIndexPolyphonie = 798;
inline constexpr int kIndexResetResonnateur = 814; // resets the fixed filter bank above 0.5
inline constexpr int kPremierIndexRack = 412;      // rack slots 412..423: module number, -1 empty
inline constexpr int kDernierIndexRack = 423;

// Ganged controls: index g + m (g = 930, 972, 1014 for oscillators 1-2-3, 4-5-6, 7-8-9;
// m = 0..14) stands for one parameter of each of the three oscillators of the group.
inline constexpr std::array<int, 3> kPremierIndexGange = {930, 972, 1014};
inline constexpr int kNbrMembresGange = 15;

// The cells that hold no parameter: 561, 572, 582, 685..694, 698..701 and 776.
inline constexpr int kNbrSlotsLibres = 18;

// Slot 1..817 of a stored index 0..798; -1 for every other index.
int SlotOfIndex(int index);

// Stored index held by slot 1..817; -1 for a free slot and for any number outside 1..817.
int IndexOfSlot(int slot);

// The value stored for index 0..798, unchanged (no conversion, no clamping); 0.0 for every
// other index, negative ones included. One aligned 32-bit read: another thread may be writing
// the slot, and the reader then sees either the old or the new value.
float GetParameter(const PatchRecord& record, int index);

// Stores value, unchanged, into the slot of index 0..798 and answers true; stores nothing and
// answers false for any other index.
bool SetParameter(PatchRecord& record, int index, float value);

// The value of slot 1..817 as it stands, read as GetParameter reads (used by the value texts).
float LireSlot(const PatchRecord& record, int slot);

// Copies the cells 0..817 (the format mark and every parameter slot) of source into destination,
// each read and written as GetParameter and SetParameter do: a record that other threads store
// into may be copied, or copied into, at any time.
void CopieCellules(PatchRecord& destination, const PatchRecord& source);

// The whole record: the cells as CopieCellules copies them, then the program path and name, the
// MIDI channel and the map id as they are. Those are changed only under the instance's engine lock,
// which must be held when a record of a live instance is copied or copied into.
void CopieRecord(PatchRecord& destination, const PatchRecord& source);

// For a ganged index (930..944, 972..986, 1014..1028): writes the indices of the three member
// parameters, in oscillator order, and answers true. Any other index answers false.
bool MembresGanges(int index, std::array<int, 3>& membres);

// Whether a parameter may be driven by MIDI: index <= 411, compared signed (so a negative
// index answers true).
bool TestParametreMidi(int index);

// The general index is the parameter index itself; kind and subIndex are not used.
void TransformIndexToIndexGeneral(long& general, long index, long kind, long subIndex);

// index = general, subIndex = 0, kind 2 for a host-visible index (general <= 343, signed),
// 3 for an internal one.
void TransformIndexGeneralToIndex(long general, long& index, long& kind, long& subIndex);

} // namespace ParameterModel
