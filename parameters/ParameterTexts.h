#pragma once

// Value texts: the stored value of a parameter shown in the user's units (milliseconds, hertz,
// decibels, semitones and octaves, tempo ratios, range and type names) for the editor, and the
// plain stored value for the host. The texts go into the caller's buffer, cut to its size and
// always terminated (a buffer of size 0 receives nothing).

#include "parameters/PatchRecord.h"

#include <cstddef>

namespace ParameterModel {

// The editor's text of index 0..1028 from the values stored in record, by the parameter's unit;
// the empty text for an index without one and for every other index. Some texts also read a
// switch that picks the unit or the scale; the ganged indices read the first oscillator of
// their group. A stored value that is not a number reads as 0.
void ParamToValue(const PatchRecord& record, int index, char* text, std::size_t size);

// The host's text: the stored value as GetParameter answers it, printed "%.4f".
void getParameterDisplay(const PatchRecord& record, int index, char* text, std::size_t size);

} // namespace ParameterModel
