#pragma once

// The parameter table: every fact about one parameter, one row per index, and the table of the
// engine's outputs with every name each answers to. The plug-in class, the patch text, the chunk,
// the command-line tools and the editor ask here; the narrower interfaces (ParameterModel.h,
// ParameterNames.h, ParameterTexts.h, PatchKeywords.h, OutputNames.h, DuzirazDefaut.h) are read
// from these rows. The rows are constant data, checked when the program is compiled.
//
// A row gives:
//   index        0..1028
//   slot         the PatchRecord cell 1..817 of a stored index (0..798); -1 for none
//   kind         what the value is (see ParameterKind): its range and whether a host sees it
//   hostName     the host's short name, indices 0..343 only (at most 13 characters)
//   longName     the display name of the editor; "" for none
//   keyword      the name in the patch text; "" for none. The positions 696..698 have a keyword
//                that the reader accepts and the writer never writes.
//   input        the engine input 0..204 a cable drives; -1 for any other kind
//   initValue    the value of the init patch (stored indices but the positions, which keep theirs)
//   text         how the editor shows the value (see ValueText): the unit, and so the conversion
//   source       the index whose value the text shows instead of its own; for a ganged control, the
//                parameter of the group's first oscillator it drives; -1 for none
//   textSwitch   the switch the text reads with the value to pick its unit or scale; -1 for none
//   writtenFrom  the index whose slot the patch text writes under this keyword, when it is not
//                the own one (the crossed chorus pair); -1 for none
// Indices 799..1028 without a row are actions: not stored, no name, no text.

#include "parameters/OutputNames.h"

#include <cstdint>
#include <string_view>

namespace ParameterModel {

enum class ParameterKind : std::uint8_t {
    Control,  // 0..343: a module control the host sees and automates; normalized 0..1
    Setting,  // an internal switch, choice or level; normalized 0..1
    Button,   // a momentary sequencer button: stored, but the patch text always carries 0
    Rack2U,   // a slot of the 2U rack: the module number 0..5, -1 for an empty slot
    Rack1U,   // a slot of the 1U rack: the module number 0..14, -1 for an empty slot
    Cable,    // an input jack: the connected output id 0..158, -1 for none, -2 for a stopper
    Position, // the selected bank, sub-bank or preset as index / count
    Action,   // not stored: acts on the engine or the editor
    Ganged,   // not stored: sets one parameter of each of three oscillators
};

// How the editor shows a value (ParameterTexts.cpp gives the formats). A text in a unit names the
// conversion of ParameterConversions.h that turns the value into it.
enum class ValueText : std::uint8_t {
    Vide,           // no text
    MilliSec,       // ParamToMilliSec, ms
    NoteHold,       // "Note Hold" at 1.0, else ParamToMilliSecRelease, ms
    Release,        // ParamToMilliSecRelease, ms
    Brut2,          // the value, two decimals
    Brut4,          // the value, four decimals
    Brut2Blanc,     // the value, two decimals and a blank
    dBVol,          // ParamTodBVol, dB
    Niveau,         // ParamToNiveau, -1..+1
    Freq,           // ParamToFreq, Hz
    Resonnance,     // ParamToResonnance
    dBGain,         // ParamTodBGain, dB
    Width,          // ParamToWidth
    FineTune,       // ParamToFineTune, a frequency factor
    Coarse,         // semitones -12..+12
    Pan,            // right and left shares
    LfoRate,        // by the tempo-sync switch: ParamToLowFreq, Hz, or a tempo ratio (ParamToSyncLfo)
    Delai,          // ParamToMilliSecDelai, ms
    SeqRate,        // by the tempo-sync switch: a tempo ratio or ParamToLowFreq, Hz
    SustainSeq,     // a quarter of ParamToMilliSecDelaiSte, ms
    PitchBend,      // -1..+1
    PasSeq,         // semitones -12..+12
    TempsDelay,     // by the tempo-sync switch: a tempo ratio or ParamToMilliSecDelai, ms
    DelaiChor,      // ParamToMilliSecDelaiChor, ms
    LowFreqChor,    // ParamToLowFreqChor, Hz
    LowFreqChorSte, // a tenth of ParamToLowFreqChor, Hz
    Suiveur,        // ParamToMilliSecSuiveur, ms (a tenth in the short mode)
    RateSH,         // ten times ParamToLowFreq, Hz
    FreqRing,       // ParamToFreqRing, Hz
    Freqbod,        // ParamToFreqbod in the range of the switch, Hz
    BendRange,      // semitones and octaves
    Pente,          // ParamToPenteFreq
    FreqGange,      // octaves and fifths, or semitones, by the chord-range switch
    // The choice texts, from here to the end in this order (ParameterTexts.cpp keeps their lists so).
    TypeFiltre,  // the filter type names, "Zalk Vcf" for a ladder filter
    TypeChorus,  // "Simple", "Middle", "Complex"
    TypePhaser,  // "6-stages", "12-stages"
    PasSuivant,  // "Stop", "Step 1" .. "Step 8", "Random"
    GammeBode,   // "1" .. "5"
    GammeOsc,    // the oscillator ranges
    ModeRetard,  // "separate", "parallel", "series"
    ModeSuiveur, // "short", "long"
    GammeAccord, // "octave-fifth", "semi-tones"
};

// The values a parameter takes.
struct ValueRange {
    float min, max;
};

struct ParameterInfo {
    std::int16_t index;
    std::int16_t slot;
    ParameterKind kind;
    const char* hostName;
    const char* longName;
    const char* keyword;
    std::int16_t input;
    float initValue;
    ValueText text;
    std::int16_t source = -1;
    std::int16_t textSwitch = -1;
    std::int16_t writtenFrom = -1;

    constexpr bool IsStored() const { return slot >= 0; }
    constexpr bool IsHostVisible() const { return kind == ParameterKind::Control; }
};

// An engine output: its id, the name the patch text writes, and a second name it also answers
// to when a text is read (nullptr for none). Output 48 has no name.
struct OutputInfo {
    std::int16_t id;
    const char* name = nullptr;
    const char* alias = nullptr;
};

// The row of index 0..1028 (an action row, without names or text, for an index the table does not
// list); nullptr for every other index.
const ParameterInfo* FindParameter(int index);

// The parameter a patch keyword names (exact, case-sensitive); nullptr for none.
const ParameterInfo* FindParameterByKeyword(std::string_view keyword);

// The host-visible parameter of a host name (exact, case-sensitive); nullptr for none.
const ParameterInfo* FindParameterByHostName(std::string_view hostName);

// The values index takes: 0..1 for the normalized kinds, -2..158 for a cable, -1..5 and -1..14 for
// the rack slots; a ganged control takes those of the parameters it drives. {0, 0} for an index
// outside 0..1028.
ValueRange RangeOf(int index);

// The value index takes when `value` comes from outside (a host, a state chunk, a preset text, a
// control map): every door of the plug-in passes its values through here once.
// - A normalized parameter (and a ganged control of one) keeps `previous` for a value that is no
//   number or infinite (its init value when `previous` is none either), and any other value is
//   held within its range.
// - A cable and a rack slot take -1 (nothing connected, an empty slot) for a value that is no
//   number, infinite or outside their range: never the nearest id, which would connect or load
//   something nobody asked for. A value within the range is kept as it is.
// - An action and an index outside 0..1028 keep the value: nothing stores it.
float AdmitValue(int index, float value, float previous);

// Output 0..158 (its name is nullptr for 48); nullptr for every other id.
const OutputInfo* FindOutput(long id);

// The output a name or second name stands for (exact, case-sensitive); nullptr for "None" and
// every other text.
const OutputInfo* FindOutputByName(std::string_view name);

} // namespace ParameterModel
