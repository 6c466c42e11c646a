#pragma once

// Writing a preset text ("Parametres") from a PatchRecord. The text, lines ending with a single
// line feed:
//   Nom du fichier      : <bank name>
//   Nom de la banque    : <sub-bank name>
//   Nom de l'instrument : <preset name>
//   @ATTR <name>=<value>                      one line per attribute of the preset, in its order
//   <keyword> <value>                         for every index 0..798 with a keyword, in index order
// A value is the float in C "%e" form with '.' whatever the locale (5.000000e-01); a patch cable
// gives the name of the output connected to its input ("None" when none); the host-visible
// indices that are multiples of 23 give four lines, each the keyword and one integer of the
// Encoder, exact to the bit. With the keyword table a text has 835 parameter lines.

#include "parameters/PatchKeywords.h"
#include "parameters/PatchRecord.h"

class CCPFileIO;
class CPreset;

namespace ParameterModel {

// Writes the text into fichier, open for writing, each line whole with one Write. The names are
// written as they are held; preset (may be null: no attribute lines) must stay still during the
// call. entrees answers which output is connected to each cable's engine input. Answers 0, or the
// code of the first Write the file refused (nothing is written after it). The file stays open.
int EcrireTextePatch(CCPFileIO& fichier, const PatchRecord& record, EtatEntrees& entrees,
                     const char* nomFichier, const char* nomBanque, const char* nomInstrument,
                     const CPreset* preset);

} // namespace ParameterModel
