#pragma once

// Loading the current preset into a plug-in instance and saving the instance's sound into it:
// the preset's "Parametres" text found through the preset tree, read or written, and the
// instance's position in the library (bank, sub-bank, preset and their names) kept in step.
// The plug-in class holds a PositionPreset and implements InstancePreset; its
// ReadDuvozudParameter and WriteDuvozudParameter are these two functions.

#include "parameters/PatchKeywords.h"
#include "parameters/PatchRecord.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

class PresetTree;

namespace ParameterModel {

inline constexpr std::size_t kTailleNomPosition = 1024; // a name of the position, with its zero

// The parameters that hold the position as index / count of each level (0 for a count of 0), so
// that it travels in the state chunk and a program change or bank select can move it.
inline constexpr int kIndicePositionFichier = 696;
inline constexpr int kIndicePositionBanque = 697;
inline constexpr int kIndicePositionInstrument = 698;

// An index of the position as the tree takes it; one that does not fit an int names nothing.
inline int IndiceArbre(std::int64_t indice) {
    return indice >= INT_MIN && indice <= INT_MAX ? static_cast<int>(indice) : -1;
}

// A name copied into a name of the position, cut to its room; a null name copies as "".
inline void CopieNom(char (&nom)[kTailleNomPosition], const char* texte) {
    const char* source = texte != nullptr ? texte : "";
    const std::size_t longueur = strnlen(source, kTailleNomPosition - 1);
    std::memmove(nom, source, longueur);
    nom[longueur] = '\0';
}

// Where an instance stands in the preset library. indiceFichier equal to the number of real banks
// is the "All" bank. The counts are those last read from the tree (nbrFichiers counts "All").
// The nom names are those of the position as the last load or save left them; the nouveauNom
// names are those by which the position is found again and which the next save gives it.
// A plain value: the plug-in instance keeps its own under its lock and hands the load and the save
// a copy to work on (see InstancePreset::PubliePosition).
struct PositionPreset {
    std::int64_t indiceFichier = 0;
    std::int64_t indiceBanque = 0;
    std::int64_t indiceInstrument = 0;
    std::int64_t nbrFichiers = 0;
    std::int64_t nbrBanques = 0;
    std::int64_t nbrInstruments = 0;
    char nomFichier[kTailleNomPosition] = {};
    char nomBanque[kTailleNomPosition] = {};
    char nomInstrument[kTailleNomPosition] = {};
    char nouveauNomFichier[kTailleNomPosition] = {};
    char nouveauNomBanque[kTailleNomPosition] = {};
    char nouveauNomInstrument[kTailleNomPosition] = {};
    std::int64_t copieEnCours = 0;    // a load moves the position and the names but keeps the sound
    std::int64_t creerFichier = 0;    // the next save makes a new bank (one sub-bank, one preset)
    std::int64_t creerBanque = 0;     // the next save makes a new sub-bank (one preset)
    std::int64_t creerInstrument = 0; // the next save makes a new preset
};

// What the load and the save ask of the plug-in instance. Calls come on the thread of the load or
// save: the host's main thread, or its audio thread for a MIDI program change.
class InstancePreset : public EtatEntrees {
public:
    // Silences every voice of the engine.
    virtual void PanicReStart() = 0;
    // Writes the init patch into the instance's record (DuzirazDefaut).
    virtual void DuzirazDefaut() = 0;
    // Rebuilds the record's programPath from nomFichier, nomBanque and nomInstrument.
    virtual void ChangementNomProgramme() = 0;
    // Stores and applies one parameter; 0..343 are also reported to the host as automation.
    virtual void setParameterAutomated(int index, float value) = 0;
    // Asks the host to refresh its display of the plug-in.
    virtual void updateDisplay() = 0;
    // Copies record, the sound a save writes, into copie as one sound: an instance whose record a
    // load on another thread may be rewriting copies it under the lock that load holds.
    virtual void CopieSon(const PatchRecord& record, PatchRecord& copie);
    // The count of the tree's changes the instance has been told of (its listener's). Read under the
    // tree's lock, it dates the tree the position was found in. An instance that counts nothing: 0.
    virtual unsigned GenerationArbre() { return 0; }
    // The position as the load or the save has brought it, names included, for the instance to take
    // as its own, with the count of tree changes (GenerationArbre) read under the tree's lock where
    // the position was last found in the tree: a change after it may have moved the position. Called
    // before anything of the instance reads the position again (the program path, the re-applied
    // position parameters) and before the load or save returns, whatever its result; never inside
    // the tree's lock. An instance that hands its own position to the load and the save has nothing
    // to do.
    virtual void PubliePosition(const PositionPreset&, unsigned /*generation*/) {}

protected:
    ~InstancePreset() = default;
};

// The wrap of an index into a count: an index not below the count becomes 0, a negative one
// count - 1.
std::int64_t RameneIndice(std::int64_t indice, std::int64_t nombre);

// Find one level of the position by name: the count of the level is read from the tree
// (nbrFichiers counts "All"; the sub-banks of the current bank; the presets of the current
// sub-bank), then the first entry whose name equals nom byte for byte becomes the index. When no
// entry has the name the index stays as it was.
void MajIndiceFichier(PositionPreset& position, const PresetTree& tree, const char* nom);
void MajIndiceBanque(PositionPreset& position, const PresetTree& tree, const char* nom);
void MajIndiceInstrument(PositionPreset& position, const PresetTree& tree, const char* nom);

// Loads the preset at the position into record: silences the engine, writes the init patch
// (unless copieEnCours), wraps the position into the tree's counts, opens the preset's text (for
// "All", the listed preset's home folder) and takes the names of the position; then reads the text
// (unless copieEnCours) and re-applies every stored parameter 0..798 through setParameterAutomated,
// and asks for a display update. Answers 0, or 1 when the text does not open: the names stay those
// of the previous position and nothing is re-applied. Runs on the host's main thread or, for a
// MIDI program change, on its audio thread: the tree is read under its ReadLock, which is let go
// before the text is read (each attribute takes it again briefly). The audio thread's caller holds
// the tree's lock, tried without waiting, around the whole load (CDuziraz::PrendArbreAudio).
int ReadDuvozudParameter(const PresetTree& tree, PositionPreset& position, PatchRecord& record,
                         InstancePreset& instance);

// Saves record into the current preset: finds the position again by the nouveauNom names,
// creating a bank, sub-bank or preset that no longer exists, honours and clears the creation
// flags, gives the entries the nouveauNom names, writes the text into the preset's folder (through
// "All", when the position is there and the names lead there too: the listed preset's home
// folder), stores the position parameters 696..698 and the program
// path. The text replaces the old one only once it is written whole. Answers 0; 1 when no preset
// is found to write, its text cannot be opened, or another thread renamed or deleted it while its
// text was written; the file layer's negative code when writing or completing the text failed (the
// old text then stays). On a failure the tree changes made on the way stay, and the position
// parameters and program path are not refreshed. Runs on the host's main thread. The instance's
// sound (CopieSon) and connections are asked first. The tree's lock is held from the first search by
// name until the entries bear their names and the place to write is known, so that no change of
// another thread moves an entry between the moment it is found and the moment it is renamed; the
// text is then written without the lock into a staged file (PresetTree::OpenStagedParameterText),
// and put in its place under the lock again: the place found, when the tree did not change
// meanwhile (PresetTree::Generation), else the preset found again by the names of its home folders.
int WriteDuvozudParameter(PresetTree& tree, PositionPreset& position, PatchRecord& record,
                          InstancePreset& instance);

} // namespace ParameterModel
