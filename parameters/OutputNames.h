#pragma once

// The names of the engine's outputs, as the patch text writes a cable parameter: the name of the
// output plugged into the cable's input, "None" when nothing is, and the reading of a name back.
// The names are the output table of ParameterTable.h: 159 output ids, id 48 without a name.

#include <cstddef>

namespace ParameterModel {

inline constexpr int kNbrSorties = 159;             // engine output ids 0..158
inline constexpr std::size_t kTailleNomSortie = 24; // the longest name, 23 characters, and the zero
inline constexpr const char* kPasDeSortie = "None"; // the name of no output

// Name of output 0..158 ("OUT_OSC1_SAW" for 0, "OUT_ZFG_RIGHT" for 158); nullptr for 48 and for
// every id outside 0..158.
const char* NomSortie(long sortie);

// Writes "None" into text, then overwrites it with the name of output `sortie` when it has one.
// text holds at least kTailleNomSortie bytes.
void GetNomSortie(char* text, long sortie);

// The output id 0..158 that nom names, by its name or its second name ("OUT_TRIGG_ON_CLAVIER"
// for 77); -1 for null, "None" and every other text. Exact, case-sensitive.
long GetIndexSortie(const char* nom);

} // namespace ParameterModel
