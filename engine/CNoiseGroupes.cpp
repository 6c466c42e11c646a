// The voices of the noise source (CNoise.cpp) run side by side, up to eight, one voice to a lane
// of a vector: the logistic-map white noises (x <- 4 r x (1 - x), output 2x - 1) of every
// sounding voice before the pass, and the one-pole low-pass and high-pass of the voices whose
// input is ready, each lane with the operations of one voice in the same order, so that every
// voice gets the bits it gets alone. Compiled per instruction set (JeuInstructions.h).
#include "engine/CNoise.h"
#include "engine/JeuInstructions.h"

#include <cstdint>
#include <cstring>

namespace {

// Blanc for CNoise::kVoiesFiltre noises, one to a vector element, with the operations of one
// noise in the same order: X and R carry each noise's state and parameter, Y[i] receives sample
// i of each.
struct BlancsNoise {
    using V8d = double __attribute__((vector_size(8 * sizeof(double))));
    using V8f = float __attribute__((vector_size(8 * sizeof(float))));

    alignas(64) double X[8];
    alignas(64) double R[8];
    alignas(32) float Y[CNoise::kBlocFiltreMax][8];

    [[gnu::always_inline]] inline void Corps(int64_t n) {
        V8d x, r;
        std::memcpy(&x, X, sizeof x);
        std::memcpy(&r, R, sizeof r);
        for (int64_t i = 0; i < n; ++i) {
            x = (1.0 - x) * (4.0 * r * x);
            const V8f y = __builtin_convertvector(2.0 * x - 1.0, V8f);
            std::memcpy(Y[i], &y, sizeof y);
        }
        std::memcpy(X, &x, sizeof x);
    }
};

} // namespace

// The white noises of every sounding voice, eight at a time side by side (unused elements run
// from 0).
void CNoise::BlancsGroupes() {
    const bool blanc[2] = {Reference(kBlanc0) || Reference(kRose0), Reference(kBlanc1) || Reference(kRose1)};
    int64_t voix[kVoiesFiltre];
    int64_t bruits[kVoiesFiltre];
    int64_t nombre = 0;
    const auto rendu = [&] {
        BlancsNoise g;
        for (int64_t l = 0; l < kVoiesFiltre; ++l) {
            const bool utilise = l < nombre;
            g.X[l] = !utilise ? 0.0 : bruits[l] == 0 ? X0[voix[l]] : X1[voix[l]];
            g.R[l] = !utilise ? 0.0 : bruits[l] == 0 ? R0[voix[l]] : R1[voix[l]];
        }
        jeu::ParNiveau([&](auto) __attribute__((always_inline)) { g.Corps(TailleBloc); });
        for (int64_t l = 0; l < nombre; ++l) {
            BufferAudio& sortie = Sortie[bruits[l] == 0 ? kBlanc0 : kBlanc1][voix[l]];
            DecaleHistorique(sortie);
            for (int64_t i = 0; i < TailleBloc; ++i) {
                sortie.Echantillons[i] = g.Y[i][l];
            }
            (bruits[l] == 0 ? X0 : X1)[voix[l]] = g.X[l];
        }
        nombre = 0;
    };
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (EtatVoie[v] != kEtatVoixSonne) {
            continue;
        }
        for (int64_t b = 0; b < 2; ++b) {
            if (!blanc[b]) {
                continue;
            }
            voix[nombre] = v;
            bruits[nombre] = b;
            if (++nombre == kVoiesFiltre) {
                rendu();
            }
        }
    }
    if (nombre > 0) {
        rendu();
    }
}

// Whether voice v's filter may read b later in the pass: b is not an output of this module
// that the pass writes after voice v (a low-pass or high-pass output, or a noise output of a
// later voice).
namespace {

// FiltreVoix for CNoise::kVoiesFiltre voices, one to a vector element, with the operations of
// one voice in the same order: X[i] holds sample i of the voices' inputs, Y[i] receives their
// outputs; Etat and Precedent carry y and the high-pass's previous input.
template <bool Haut> struct FiltresNoise {
    using V8d = double __attribute__((vector_size(8 * sizeof(double))));
    using V8f = float __attribute__((vector_size(8 * sizeof(float))));
    static_assert(CNoise::kVoiesFiltre == 8);

    alignas(64) double Etat[8];
    alignas(64) double Precedent[8];
    alignas(32) float X[CNoise::kBlocFiltreMax][8];
    alignas(32) float Y[CNoise::kBlocFiltreMax][8];

    [[gnu::always_inline]] inline void Corps(double a, int64_t n) {
        V8d y, precedent;
        std::memcpy(&y, Etat, sizeof y);
        std::memcpy(&precedent, Precedent, sizeof precedent);
        for (int64_t i = 0; i < n; ++i) {
            V8f xf;
            std::memcpy(&xf, X[i], sizeof xf);
            const V8d xi = __builtin_convertvector(xf, V8d);
            if constexpr (Haut) {
                y = (y + xi - precedent) * a;
                precedent = xi;
            } else {
                y = xi - a * (xi - y);
            }
            const V8f yf = __builtin_convertvector(y, V8f);
            std::memcpy(Y[i], &yf, sizeof yf);
        }
        std::memcpy(Etat, &y, sizeof y);
        std::memcpy(Precedent, &precedent, sizeof precedent);
    }
};

} // namespace

// The voices put aside, side by side; unused elements filter zeros.
template <bool Haut> void CNoise::RenduGroupe(GroupeFiltre& groupe) {
    if (groupe.Nombre == 0) {
        return;
    }
    FiltresNoise<Haut> f;
    for (int64_t l = 0; l < kVoiesFiltre; ++l) {
        const bool voix = l < groupe.Nombre;
        const int64_t v = voix ? groupe.Voix[l] : 0;
        f.Etat[l] = !voix ? 0.0 : Haut ? PasseHaut[v] : PasseBas[v];
        f.Precedent[l] = voix && Haut ? PasseHautEntree[v] : 0.0;
        for (int64_t i = 0; i < TailleBloc; ++i) {
            f.X[i][l] = voix ? groupe.Entrees[l][i] : 0.0f;
        }
    }
    const auto a = static_cast<double>(Haut ? CoefPasseHaut : CoefPasseBas);
    jeu::ParNiveau([&](auto) __attribute__((always_inline)) { f.Corps(a, TailleBloc); });
    for (int64_t l = 0; l < groupe.Nombre; ++l) {
        const int64_t v = groupe.Voix[l];
        BufferAudio& sortie = Sortie[Haut ? kPasseHaut : kPasseBas][v];
        DecaleHistorique(sortie);
        for (int64_t i = 0; i < TailleBloc; ++i) {
            sortie.Echantillons[i] = f.Y[i][l];
        }
        if constexpr (Haut) {
            PasseHaut[v] = f.Etat[l];
            PasseHautEntree[v] = f.Precedent[l];
        } else {
            PasseBas[v] = f.Etat[l];
        }
    }
    groupe.Nombre = 0;
}

template void CNoise::RenduGroupe<false>(GroupeFiltre& groupe);
template void CNoise::RenduGroupe<true>(GroupeFiltre& groupe);
