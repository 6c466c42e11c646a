// The module handlers' dispatch of setParameter (Part 2.211): which group of module parameters
// each stored index belongs to. Each handler recomputes the engine fields of its module from the
// stored values in the patch record and re-sends the module's commands (Parts 2.212 to 2.218).
//
// The handlers themselves come with their own issue ("Module parameters"); until then each group
// stores its values and sends nothing, so the engine keeps the settings it starts with.
#include "plugin/CDuziraz.h"

namespace {

struct Plage {
    int premier;
    int dernier;
    int groupe; // CDuziraz::Groupe as an int
};

// Index runs of each group, as Part 2.211 lists them.
constexpr int E = 1, O = 2, F = 3, M = 4, L = 5, S = 6, J = 7;
constexpr Plage kPlages[] = {
    {0, 39, E},     {354, 355, E},  {425, 452, E},                                         // 2.212
    {61, 159, O},   {391, 408, O},  {496, 522, O},                                         // 2.213
    {40, 60, F},    {409, 411, F},  {453, 464, F},  {468, 495, F},                         // 2.214
    {190, 223, M},  {302, 314, M},  {316, 341, M},  {379, 380, M},  {389, 390, M},         // 2.215
    {526, 572, M},                                                                         //
    {224, 242, L},  {249, 272, L},  {294, 301, L},  {358, 378, L},  {385, 388, L},         // 2.216
    {707, 709, L},  {718, 718, L},  {722, 724, L},  {726, 728, L},  {730, 732, L},         //
    {734, 736, L},  {738, 740, L},  {742, 744, L},  {746, 748, L},  {750, 752, L},         //
    {758, 761, L},                                                                         //
    {161, 189, S},  {273, 293, S},  {346, 353, S},  {384, 384, S},  {424, 424, S},         // 2.217
    {524, 525, S},                                                                         //
    {160, 160, J},  {243, 248, J},  {315, 315, J},  {342, 345, J},  {356, 357, J},         // 2.218
    {381, 383, J},                                                                         //
};

} // namespace

CDuziraz::Groupe CDuziraz::GroupeDe(int index) {
    for (const Plage& p : kPlages) {
        if (index >= p.premier && index <= p.dernier) {
            return static_cast<Groupe>(p.groupe);
        }
    }
    return Groupe::Aucun;
}

void CDuziraz::AppliqueModule(Groupe groupe, int index) {
    switch (groupe) {
    case Groupe::EnveloppesAmplis:
        ParametresEnveloppesAmplis(index);
        break;
    case Groupe::Oscillateurs:
        ParametresOscillateurs(index);
        break;
    case Groupe::FiltresSuivis:
        ParametresFiltresSuivis(index);
        break;
    case Groupe::MixeurModulateurs:
        ParametresMixeurModulateurs(index);
        break;
    case Groupe::LfoSequenceur:
        ParametresLfoSequenceur(index);
        break;
    case Groupe::EffetsSortie:
        ParametresEffetsSortie(index);
        break;
    case Groupe::JeuPerformance:
        ParametresJeuPerformance(index);
        break;
    case Groupe::Aucun:
        break;
    }
}

// Part 2.212: envelopes and amplifiers (commands 2..9, 48, 49, 66, 67).
void CDuziraz::ParametresEnveloppesAmplis(int) {}
// Part 2.213: oscillators (commands 16, 46, 47, 100).
void CDuziraz::ParametresOscillateurs(int) {}
// Part 2.214: filters and keyboard followers (commands 17..19, 27..30, 42..44, 96..98).
void CDuziraz::ParametresFiltresSuivis(int) {}
// Part 2.215: mixer, noise, sample-and-hold, ring modulator, frequency shifter, formant filter.
void CDuziraz::ParametresMixeurModulateurs(int) {}
// Part 2.216: LFOs, sequencer, trigger delay, envelope followers (tempo from hostTempo).
void CDuziraz::ParametresLfoSequenceur(int) {}
// Part 2.217: output effects of both buses (tempo from hostTempo).
void CDuziraz::ParametresEffetsSortie(int) {}
// Part 2.218: play mode and performance.
void CDuziraz::ParametresJeuPerformance(int) {}
