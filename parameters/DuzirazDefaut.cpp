#include "parameters/DuzirazDefaut.h"

#include "parameters/ParameterModel.h"
#include "parameters/PatchKeywords.h"

#include <array>
#include <cstring>

namespace ParameterModel {
namespace {

// A default other than 0.5: indices premier, premier + pas, ... up to dernier take valeur.
struct Defaut {
    int premier;
    int dernier;
    int pas;
    float valeur;
};

// clang-format off
constexpr Defaut kDefauts[] = {
    {0, 2, 1, 0.0f}, {8, 10, 1, 0.0f},        // VCA envelopes: attack, slope time, decay
    {3, 11, 8, 0.2f},                         // release
    {4, 12, 8, 0.0f},                         // slope level
    {5, 13, 8, 1.0f},                         // sustain
    {6, 14, 8, 0.3f},                         // volume
    {16, 36, 4, 0.0f}, {17, 37, 4, 0.0f},     // auxiliary envelopes 1..6: attack, decay
    {18, 38, 4, 0.2f},                        // release
    {19, 39, 4, 1.0f},                        // sustain
    {40, 54, 7, 0.7f},                        // filter cutoffs
    {41, 55, 7, 0.0f},                        // filter resonances
    {61, 149, 11, 0.0f},                      // oscillator pulse widths
    {64, 64, 1, 0.51f}, {73, 73, 1, 0.51f}, {75, 75, 1, 0.51f}, // ACCORD_OSC1, TUNE_OSC2, ACCORD_OSC2
    {160, 160, 1, 0.0f},                      // glide time
    {190, 205, 1, 0.0f},                      // mixer gains
    {222, 223, 1, 0.0f},                      // noise high-pass and low-pass cutoffs
    {224, 230, 6, 0.1f},                      // LFO rates
    {225, 227, 1, 0.0f}, {231, 233, 1, 0.0f}, // LFO width, delay and fade
    {236, 236, 1, 0.001f},                    // sequencer clock rate
    {237, 240, 1, 0.0f},                      // sequencer row glides
    {241, 241, 1, 0.1f},                      // sequencer gate time
    {244, 244, 1, 0.0f},                      // modulation wheel
    {249, 272, 1, 0.0f},                      // sequencer step outputs
    {308, 309, 1, 0.0f},                      // ring modulator FM and depth amounts
    {315, 315, 1, 0.2f},                      // voice detune
    {316, 316, 1, 0.0f},                      // formant vowel
    {342, 342, 1, 0.8f},                      // general volume
    {344, 344, 1, 0.0f},                      // pitch-bend range of the oscillators
    {345, 345, 1, 0.1f},                      // pitch-bend range of the filters
    {349, 349, 1, 0.0f},                      // phaser type
    {354, 357, 1, 1.0f},                      // CLIP_VCA1, CLIP_VCA2, A440 tone, PORTAMENTO_ON
    {358, 378, 1, 0.0f},                      // sequencer buttons and step follow
    {381, 382, 1, 0.0f},                      // POLYPHONIE, LEGATO
    {383, 383, 1, 1.0f},                      // RETRIGG
    {385, 386, 1, 1.0f}, {388, 388, 1, 1.0f}, // SYNC_TEMPO_LFO1, _LFO2, _SEQUENCEUR
    {387, 387, 1, 0.0f},                      // PROGRESSION_SEQUENCEUR
    {390, 390, 1, 0.0f},                      // RINGMOD_SURECH
    {400, 408, 1, 1.0f},                      // oscillator sync switches
    {409, 411, 1, 0.0f},                      // filter types
    {412, 412, 1, 0.0f}, {413, 413, 1, 1.0f}, {414, 414, 1, 2.0f}, {415, 415, 1, 3.0f}, // 2U racks
    {416, 416, 1, 0.0f}, {417, 417, 1, 1.0f}, {418, 418, 1, 2.0f}, {419, 419, 1, 3.0f}, // 1U racks
    {420, 420, 1, 6.0f}, {421, 421, 1, 4.0f}, {422, 422, 1, 5.0f}, {423, 423, 1, 7.0f},
    {424, 424, 1, 0.0f},                      // CHORUS_PHASER_SELECT
    {425, 427, 2, 1.0f},                      // BOUCLAGE_VCA1, BOUCLAGE_VCA2
    {426, 428, 2, 0.0f},                      // RETRIGG_VCA1, RETRIGG_VCA2
    {429, 449, 4, 0.0f}, {430, 450, 4, 0.0f}, // auxiliary envelopes: slope time, slope level
    {431, 451, 4, 1.0f},                      // loop
    {432, 452, 4, 0.0f},                      // retrigger
    {453, 455, 1, 0.0f}, {457, 459, 1, 0.0f}, {461, 463, 1, 0.0f}, // filter selectors
    {465, 467, 1, 0.0f},                      // CHOIX_FILTRE1..3
    {473, 494, 7, 0.0f}, {474, 495, 7, 0.0f}, // followers: glide, pitch bend
    {497, 521, 3, 0.0f},                      // CHOIX_SEQ_OSCn
    {498, 522, 3, 0.51f},                     // RANGE_ACCORD_OSCn
    {526, 540, 1, 0.0f},                      // mixer links
    {541, 572, 1, 1.0f},                      // mixer clips and inverts
    {707, 709, 1, 0.0f},                      // trigger delay times and mode
    {718, 718, 1, 0.0f},                      // TYPE_SORTIE4_SEQUENCEUR
    {722, 750, 4, 0.0f},                      // step wait
    {723, 751, 4, 1.0f}, {724, 752, 4, 1.0f}, // step link and repeat
    {758, 761, 1, 0.0f},                      // follower modes
    {798, 798, 1, 0.0f},                      // polyphony choice
};
// clang-format on

// Cells that hold no parameter and that the init patch writes.
struct CelluleLibre {
    int premiere;
    int derniere;
    float valeur;
};
constexpr CelluleLibre kCellulesLibres[] = {
    {561, 561, 0.2f}, {685, 694, 0.0f}, {698, 700, 0.0f}, {776, 776, 0.0f}};

// Fails to compile when a default names no run of stored indices or a free cell lies outside the
// parameter area.
constexpr bool DefautsValides() {
    for (const Defaut& d : kDefauts) {
        if (d.pas < 1 || d.premier < 0 || d.dernier < d.premier || d.dernier >= kNbrParametresStockes ||
            (d.dernier - d.premier) % d.pas != 0)
            throw "a default names a run of stored indices";
    }
    for (const CelluleLibre& c : kCellulesLibres)
        for (int cellule = c.premiere; cellule <= c.derniere; ++cellule)
            if (cellule < kPremierSlotParametre || cellule > kDernierSlotParametre)
                throw "a free cell lies in the parameter area";
    return true;
}
static_assert(DefautsValides());

// The default of every stored index (the preset positions, which keep their value, aside): -1.0
// for a cable, the listed value, else 0.5.
std::array<float, kNbrParametresStockes> ValeursDefaut() {
    std::array<float, kNbrParametresStockes> valeurs{};
    for (int index = 0; index < kNbrParametresStockes; ++index)
        valeurs[static_cast<std::size_t>(index)] = Genre(index) == GenreLigne::Cable ? -1.0f : 0.5f;
    for (const Defaut& d : kDefauts)
        for (int index = d.premier; index <= d.dernier; index += d.pas)
            valeurs[static_cast<std::size_t>(index)] = d.valeur;
    return valeurs;
}

} // namespace

void DuzirazDefaut(PatchRecord& record, const SetParameterFn& setParameter) {
    for (int index = kPremierIndexRack; index <= kDernierIndexRack; ++index)
        setParameter(index, -1.0f);

    std::memcpy(record.programName, kNomProgrammeDefaut, std::strlen(kNomProgrammeDefaut) + 1);
    record.formatMark = kFormatMarkDefaut;
    static const std::array<float, kNbrParametresStockes> kValeurs = ValeursDefaut();
    for (int index = 0; index < kNbrParametresStockes; ++index)
        if (Genre(index) != GenreLigne::Position)
            SetParameter(record, index, kValeurs[static_cast<std::size_t>(index)]);
    for (const CelluleLibre& c : kCellulesLibres)
        for (int cellule = c.premiere; cellule <= c.derniere; ++cellule)
            record.Slot(cellule) = c.valeur;

    record.controlMapId = 0;
}

} // namespace ParameterModel
