// The attack, slope and decay glides of the envelope (CAdsr.cpp) for up to CAdsr::kVoiesPic
// voices side by side, one voice to a vector element: y[n] = y[n-1] + k (target - y[n-1]) in
// double precision, each element with the scalar operations of its voice in the same order, so
// that every voice gets the bits it gets alone. An element whose level crosses its hand-over
// bound within the block is run again on its own by the plain form (BouclePic). Compiled per
// instruction set (JeuInstructions.h).
#include "engine/CAdsr.h"
#include "engine/JeuInstructions.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The attack, slope and decay glides of CAdsr::kVoiesPic voices, one to an element: starting
// levels Y, coefficients K, targets Cible; an element whose level goes above Haut or below Bas
// (its hand-over) is marked in Passe. Sorties[i] receives sample i of every element, as float.
struct LanesPic {
    using V8d = double __attribute__((vector_size(8 * sizeof(double))));
    using V8f = float __attribute__((vector_size(8 * sizeof(float))));
    using V8l = int64_t __attribute__((vector_size(8 * sizeof(int64_t))));
    static_assert(CAdsr::kVoiesPic == 8);

    alignas(64) double Y[8];
    alignas(64) double K[8];
    alignas(64) double Cible[8];
    alignas(64) double Haut[8];
    alignas(64) double Bas[8];
    alignas(64) int64_t Passe[8];
    alignas(64) float Sorties[CAdsr::kBlocPicMax][8];

    [[gnu::always_inline]] inline void Corps(int64_t n) {
        V8d y, k, cible, haut, bas;
        std::memcpy(&y, Y, sizeof y);
        std::memcpy(&k, K, sizeof k);
        std::memcpy(&cible, Cible, sizeof cible);
        std::memcpy(&haut, Haut, sizeof haut);
        std::memcpy(&bas, Bas, sizeof bas);
        // The highest and lowest levels of the block (NaN levels pass no test, as in the scalar
        // comparisons): an element hands over when one of them crosses its bound.
        constexpr double kInfini = std::numeric_limits<double>::infinity();
        V8d plusHaut = V8d{} - kInfini;
        V8d plusBas = V8d{} + kInfini;
        for (int64_t i = 0; i < n; ++i) {
            y += k * (cible - y);
            plusHaut = y > plusHaut ? y : plusHaut;
            plusBas = plusBas > y ? y : plusBas;
            const V8f f = __builtin_convertvector(y, V8f);
            std::memcpy(Sorties[i], &f, sizeof f);
        }
        const V8l passe = (plusHaut > haut) | (bas > plusBas);
        std::memcpy(Passe, &passe, sizeof passe);
    }
};

} // namespace

// The glides of the voices put aside, side by side. Each element's hand-over test is the one
// its state makes in BouclePic (none in release: a held voice only glides); unused elements
// glide from 0 to 0 and never hand over.
void CAdsr::RenduGroupePic(GroupePic& groupe) {
    constexpr double kInfini = std::numeric_limits<double>::infinity();
    LanesPic lanes;
    for (int64_t l = 0; l < kVoiesPic; ++l) {
        lanes.Y[l] = lanes.K[l] = lanes.Cible[l] = 0.0;
        lanes.Haut[l] = kInfini;
        lanes.Bas[l] = -kInfini;
        if (l >= groupe.Nombre) {
            continue;
        }
        const int64_t v = groupe.Voix[l];
        lanes.Y[l] = groupe.Depart[l];
        lanes.K[l] = groupe.Coefficient[l];
        lanes.Cible[l] = groupe.Cible[l];
        if (Etat[v] == ETAT_ATTAQUE) {
            lanes.Haut[l] = static_cast<float>(groupe.Seuil[l] - MargePic);
        } else if (Etat[v] == ETAT_SLOP || Etat[v] == ETAT_DECAY) {
            lanes.Bas[l] = static_cast<float>(groupe.Seuil[l] + MargePic);
        }
    }
    jeu::ParNiveau([&](auto) __attribute__((always_inline)) { lanes.Corps(TailleBloc); });
    for (int64_t l = 0; l < groupe.Nombre; ++l) {
        const int64_t v = groupe.Voix[l];
        if (lanes.Passe[l] != 0) {
            BouclePic(v, groupe.Depart[l], groupe.Cible[l], groupe.Coefficient[l], groupe.Seuil[l]);
            continue;
        }
        float* s = Sortie[v].Echantillons;
        for (int64_t i = 0; i < TailleBloc; ++i) {
            s[i] = lanes.Sorties[i][l];
        }
        Niveau[v] = s[TailleBloc - 1];
    }
    groupe.Nombre = 0;
}
