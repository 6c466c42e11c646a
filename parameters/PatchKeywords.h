#pragma once

// The patch keyword table: the vocabulary of the preset text. Every stored parameter index 0..798
// has one row, which gives the upper-case keyword the parameter is written under and what is
// written with it: the value in the parameter's slot, the constant 0.0, or, for a patch cable,
// the name of the output connected to the cable's engine input. Rows without a keyword stay out
// of the text. The keywords, kinds and inputs are columns of the parameter table (ParameterTable.h).

#include "parameters/PatchRecord.h"

#include <cstddef>

namespace ParameterModel {

inline constexpr std::size_t kTailleMotCle = 30; // the longest keyword, 29 characters, and the zero
inline constexpr int kNbrEntrees = 205;          // engine input ids 0..204

enum class GenreLigne {
    Valeur,       // keyword and the float of a slot (its own, but for the crossed chorus pair)
    Cable,        // keyword and the name of the output connected to the cable's input
    ZeroConstant, // keyword and 0.0, whatever the slot holds: the sequencer's momentary buttons
    Position,     // no keyword; the float of its slot (bank, sub-bank and preset positions)
    SansMotCle,   // no keyword and no value: left out of the text
};

// What the table asks of the engine: the output connected to an engine input. The plug-in class
// answers it from the engine's connection table.
class EtatEntrees {
public:
    // Output id 0..158 connected to engine input 0..204, -1 when the input is free.
    virtual long GetEtatEntree(long entree) = 0;

protected:
    ~EtatEntrees() = default;
};

// Keyword of index 0..798: "" for the position rows, the rows without keyword and every index
// outside 0..798.
const char* MotCle(long index);

// Kind of the row of index 0..798; GenreLigne::SansMotCle for every index outside 0..798.
GenreLigne Genre(long index);

// The engine input 0..204 that the cable parameter `index` drives; -1 for every index that is not
// one of the 190 cable parameters.
long GetIndexEntree(long index);

// The row of index as the preset writer takes it. Always writes "None" into nomSortie first.
// For an index outside 0..798, or a row without keyword, writes the empty keyword and answers 0.
// A value or position row writes its keyword (empty for a position) and the float of its slot into
// *valeur; a constant-zero row writes its keyword and 0.0; both answer 0. A cable row writes its
// keyword and the name of the output that `entrees` reports connected to its input ("None" when
// none, or for an id without name) into nomSortie, leaves *valeur untouched and answers 1.
// motCle holds at least kTailleMotCle bytes, nomSortie at least kTailleNomSortie (OutputNames.h).
// A fixed dispatch on the index: no search, no allocation.
long GetNomParametre(const PatchRecord& record, EtatEntrees& entrees, char* motCle, float* valeur, long index,
                     char* nomSortie);

} // namespace ParameterModel
