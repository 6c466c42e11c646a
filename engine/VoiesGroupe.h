// Voices side by side, for the modules that run the filters of a group of voices at once (the
// frequency shifter, the formant filter): each element of a vector belongs to one voice, and
// element-wise arithmetic on the vectors is the scalar arithmetic of each voice, so every voice
// gets the same bits as when it runs alone. A group is kMoities vectors of kParVecteur voices.
#pragma once

#include "engine/SommesBloc.h"

#include <cstdint>

namespace voies {

using Voies4 = double __attribute__((vector_size(4 * sizeof(double))));
using Voies4f = float __attribute__((vector_size(4 * sizeof(float))));

inline constexpr int64_t kParVecteur = 4;
inline constexpr int64_t kMoities = 2;
inline constexpr int64_t kVoiesGroupe = kMoities * kParVecteur;

// Runs c.Corps(a...) compiled for the widest instruction set the processor has (plain x86-64,
// AVX2 or AVX-512); Corps is always inlined, so each form compiles it for its own set, and all
// give the same bits when Corps works element by element.
template <class C, class... A> void CorpsBase(C& c, A... a) {
    c.Corps(a...);
}
template <class C, class... A> __attribute__((target("avx2"))) void CorpsAvx2(C& c, A... a) {
    c.Corps(a...);
}
template <class C, class... A> __attribute__((target("avx512f"))) void CorpsAvx512(C& c, A... a) {
    c.Corps(a...);
}
template <class C, class... A> void ParNiveau(C& c, A... a) {
    const int64_t niveau = sommes::Niveau();
    if (niveau >= sommes::kNiveauAvx512)
        CorpsAvx512(c, a...);
    else if (niveau >= sommes::kNiveauAvx2)
        CorpsAvx2(c, a...);
    else
        CorpsBase(c, a...);
}

} // namespace voies
