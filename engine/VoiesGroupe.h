// Voices side by side, for the modules that run the filters of a group of voices at once (the
// frequency shifter, the formant filter): each element of a vector belongs to one voice, and
// element-wise arithmetic on the vectors is the scalar arithmetic of each voice, so every voice
// gets the same bits as when it runs alone. A group is kMoities vectors of kParVecteur voices; the
// group's routines are compiled per instruction set through jeu::ParNiveau.
#pragma once

#include "engine/JeuInstructions.h"

#include <cstdint>

namespace voies {

using Voies4 = double __attribute__((vector_size(4 * sizeof(double))));
using Voies4f = float __attribute__((vector_size(4 * sizeof(float))));

inline constexpr int64_t kParVecteur = 4;
inline constexpr int64_t kMoities = 2;
inline constexpr int64_t kVoiesGroupe = kMoities * kParVecteur;

} // namespace voies
