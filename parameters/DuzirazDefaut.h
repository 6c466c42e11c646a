#pragma once

// The init patch: the instrument's default sound, written into a PatchRecord. Every preset load
// and every chunk load starts from it, so that a parameter the preset text does not name, or the
// tail of a short chunk, keeps its default. It writes the record only; the caller then re-applies
// every stored parameter, which sends the values to the engine and the editor.

#include "parameters/PatchRecord.h"

#include <functional>

namespace ParameterModel {

inline constexpr const char* kNomProgrammeDefaut = "defaut";
inline constexpr float kFormatMarkDefaut = 2.0f;

// The plug-in's setParameter: stores a value into the record and applies it (for a rack slot,
// the editor's rack adds or removes the module at once).
using SetParameterFn = std::function<void(int index, float value)>;

// Writes the init patch into record, in this order:
//   1. empties the rack slots 412..423 one by one, in that order, through setParameter(i, -1.0);
//   2. writes "defaut" and its zero at the start of programName (the rest of the field is left),
//      formatMark 2.0, then straight into the record the init value (ParameterTable.h) of every
//      stored index but the preset positions 696..698, which keep their value: -1.0 (no
//      connection) for every cable, the module numbers of the default rack layout for the rack
//      slots, mostly 0.5 for the others; of the cells that hold no parameter, 561 receives 0.2 and 685..694,
//      698..700 and 776 receive 0.0;
//   3. sets controlMapId to 0.
// programPath, midiChannel and the free cells 572, 582 and 701 are not written.
void DuzirazDefaut(PatchRecord& record, const SetParameterFn& setParameter);

} // namespace ParameterModel
