#pragma once

// The one-time import of the old MIDI controller template.
//
// Older installations kept their controller assignments in "save/controlMidi" in the data directory
// (PluginSpecific::controlMidiFile): a text of lines, each a parameter keyword and a number, read as
// tokens and rests of lines:
//   -1              no controller
//   0..127          a MIDI controller (CC) number
//   128..16511      an NRPN, written as 128 + the NRPN number 0..16383
// The first time an instance is constructed with a preferences file that does not record the import,
// the template becomes the control-map configuration "Imported old-style MIDI template", written to
// its file in the control folder. The template is only read: it is neither written nor deleted.

class CCPFileIO;
class ControlMapClient;
class PluginSpecific;

// The keyword resolution of the patch vocabulary: sets index to the keyword's parameter index (-1 for
// a keyword it does not know) and answers 0 or more when the keyword names a patch cable, -1 for any
// other. The plug-in class passes ParameterModel::GetTypeParametre.
using TypeParametreFn = long (*)(const char* motCle, long& index);

// The configuration the template is imported into.
inline constexpr const char* kNomConfigurationImportee = "Imported old-style MIDI template";

// Keywords are at most this many bytes; a longer token is refused as a keyword nobody knows.
inline constexpr int kTailleMaxMotCleControlMidi = 39;

// The template opened for reading, owned by the caller (Close, then delete); null when settings is
// null or the file does not open.
CCPFileIO* OuvrirFichierControlMidiLecture(PluginSpecific* settings);

// Reads the template open in fichier into client's current configuration, line by line until a
// keyword or a number is missing:
// - a cable keyword: nothing more is read for it (so its number is taken as the next keyword, and
//   the following line as that keyword's number);
// - any other keyword: the rest of its line is read as an integer (no digits read as 0); the line
//   becomes client.assign(kTypeCC, n, index) for n in 0..127 and client.assign(kTypeNRPN, n, index)
//   for n in 128..16511. An unknown (or too long) keyword and any other number are skipped.
// The file is untrusted: nothing outside those ranges reaches the client. The file stays open.
void LireModeleControlMidi(CCPFileIO& fichier, ControlMapClient& client, TypeParametreFn getTypeParametre);

// The import, called once by every instance's constructor after the engine is initialised and the
// preferences file is open, before the first preset is read. Answers 0 in every case.
//
// When the process's preferences store (Singleton<juce_zfgPreferencesManagerImplementation>) holds
// "configimported" as true, nothing is done. When the template does not open, "configimported" is
// set to true and nothing else is done: a template put there later is never imported. Otherwise:
// client.create(kNomConfigurationImportee) (an existing configuration of that name is emptied; a
// control-map exception is dropped and the rows go into whatever configuration is then current),
// LireModeleControlMidi, client.save(), the file is closed, and the configuration is written to its
// file in the control folder at once (client.write()). Only once it is written is "configimported"
// set to true: whatever the template holds, it has then been imported. When it cannot be written
// (the control folder could not be opened, or cannot be written into) the log says so and nothing
// is recorded, so that the next construction, in this process or a later one, imports the template
// again; the configuration stays in the repository meanwhile.
//
// Runs on the constructing thread; takes the control-map locks through the client. Constructions on
// several threads import one at a time.
int ReadDuvozudControlMidi(PluginSpecific* settings, ControlMapClient& client,
                           TypeParametreFn getTypeParametre);
