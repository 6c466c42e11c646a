#pragma once

// Reading a preset text ("Parametres") into a PatchRecord, and the keyword resolution it uses.
//
// The text is read token by token (runs of bytes 33..122, every other byte separating them).
// First comes the header: lines whose first token is "Nom" or begins with '#' are skipped, and an
// "@ATTR" token hands the following token (name=value) to the preset's attributes. The first
// other token ends the header and is the first keyword. Each keyword is followed by its value:
// the name of an output for a patch cable (stored as the output id, -1 for "None" or any text
// that names no output), four encoded lines for the host-visible parameters whose index is a
// multiple of 23 (or one plain number containing '.'), one plain number for the others. The read
// ends at the first token that is missing, and at a plain number that runs into the end of the data
// (the last line of a cut file, without its line end), which is not stored.
//
// A text may come from outside (an imported bank), so nothing in it is trusted: every token is
// read into a buffer of fixed size, a token longer than its buffer is cut (a keyword or output
// name then matches nothing) or refused (a value), and a value that cannot be read stores the
// value its parameter had when the read began (the init patch, as a preset load writes it first).
// A value read is settled by ParameterModel::AdmitValue against that value: held within its range,
// a value that is no number keeps it, a cable outside the outputs is unplugged.
// No allocation: the read may run on the audio thread (a MIDI program change).

#include "parameters/PatchRecord.h"

class CCPFileIO;

namespace ParameterModel {

// The tokens of the read and the room for each: a keyword or attribute, an output name or the
// keyword of an encoded parameter's continuation line, the first value of an encoded parameter,
// a plain value. Longer tokens are cut (keyword, name) or refused (values, attributes).
inline constexpr int kTailleJetonMotCle = 40;
inline constexpr int kTailleJetonSortie = 32;
inline constexpr int kTailleJetonCode = 112;
inline constexpr int kTailleJetonValeur = 256;

// Whether index is written as four encoded lines: the host-visible parameters 0..343 whose index
// is a multiple of 23.
bool EstParametreCode(long index);

// The parameter of a keyword. Sets index to -1, then to the keyword's parameter index when the
// keyword is known: every keyword of the patch keyword table but the mixer's LINK, CLIP and INV
// keywords (526..572), and "FICHIER_MENU", "BANQUE_MENU", "INSTRUMENT_MENU" for 696..698.
// Answers a number of 0 or more (the cable's engine input) for the 190 cable keywords, -1 for
// every other text. Exact, case-sensitive comparison of the whole text.
long GetTypeParametre(const char* motCle, long& index);

// Stores valeur, unchanged, into the slot of the keyword's parameter: every keyword of the table
// but the thirteen momentary sequencer buttons (358, 359, 368..378). CHORUS_DRY goes into the slot
// of 287 and CHORUS_WET into the slot of 286, where the writer took them from. Answers whether it
// stored; an unknown keyword stores nothing. Nothing reaches the engine.
bool AffecteParametre(PatchRecord& record, const char* motCle, float valeur);

// Where the attributes of the header go: the preset being loaded.
class AttributsLus {
public:
    // The token after "@ATTR", at most kTailleJetonMotCle - 1 bytes (a longer one is dropped).
    virtual void ConsiderAttribut(const char* texte) = 0;

protected:
    ~AttributsLus() = default;
};

// The output name of a cable is read with GetIndexSortie (OutputNames.h).

// Reads the text open in fichier into record, as above; attributs may be null (attributes are
// then dropped). The file stays open. Only the parameter slots are written, each through
// AffecteParametre.
void LireTextePatch(CCPFileIO& fichier, PatchRecord& record, AttributsLus* attributs);

} // namespace ParameterModel
