// The processor's instruction set, detected once with the compiler's CPU checks, and the level
// in use: the machine's, or the one a test imposed (ReglagesEssai.h).
#include "engine/JeuInstructions.h"

#include "engine/ReglagesEssai.h"

#include <cstdio>
#include <cstdlib>

namespace jeu {

namespace {

Niveau NiveauProcesseur() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        return Niveau::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return Niveau::Avx2;
    }
    return Niveau::Base;
}

} // namespace

const char* Nom(Niveau n) {
    switch (n) {
    case Niveau::Avx2:
        return "avx2";
    case Niveau::Avx512:
        return "avx512";
    default:
        return "base";
    }
}

Niveau NiveauMachine() {
    static const Niveau niveau = NiveauProcesseur();
    return niveau;
}

Niveau NiveauCourant() {
    const int64_t impose = sEssai.Niveau;
    return impose >= 0 ? static_cast<Niveau>(impose) : NiveauMachine();
}

NiveauImpose::NiveauImpose(Niveau n) : Avant(sEssai.Niveau) {
    if (!Disponible(n)) {
        std::fprintf(stderr, "instruction set %s imposed on a processor without it\n", Nom(n));
        std::abort();
    }
    sEssai.Niveau = static_cast<int64_t>(n);
}

NiveauImpose::~NiveauImpose() {
    sEssai.Niveau = Avant;
}

} // namespace jeu
