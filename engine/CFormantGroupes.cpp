// The voices of the formant filter (CFormant.cpp) run in groups of eight, one voice to a lane of
// the vectors of VoiesGroupe.h: each active peaking filter of the group in turn over a run of
// samples (coefficient glide, then the direct form in double), each lane with the operations of
// one voice in the same order, so that every voice gets the bits it gets alone. Compiled for the
// base instruction set and AVX2 (JeuInstructions.h).
#include "engine/CFormant.h"

#include <algorithm>

namespace {

constexpr double kAntiDenormal = 1e-25;

using voies::kMoities;
using voies::Voies4;
using voies::Voies4f;

// One of the four filters for a group of voices: coefficients, their targets and the memories.
// Voices without this filter hold zeros (and are not written back).
struct EtageGroupe {
    Voies4 B0[kMoities], B1[kMoities], B2[kMoities], A1[kMoities], A2[kMoities];
    Voies4 CibleB0[kMoities], CibleB1[kMoities], CibleB2[kMoities], CibleA1[kMoities], CibleA2[kMoities];
    Voies4 X1[kMoities], X2[kMoities], Y1[kMoities], Y2[kMoities];

    // n samples of y (sample i of the voices in y[i]), in place: each coefficient glides, then the
    // biquad, its output rounded to float.
    [[gnu::always_inline]] inline void FiltreCorps(Voies4f (*y)[kMoities], int64_t n, double k) {
        for (int64_t i = 0; i < n; ++i) {
            for (int64_t h = 0; h < kMoities; ++h) {
                B0[h] = B0[h] - (B0[h] - CibleB0[h]) * k;
                B1[h] = B1[h] - (B1[h] - CibleB1[h]) * k;
                B2[h] = B2[h] - (B2[h] - CibleB2[h]) * k;
                A1[h] = A1[h] - (A1[h] - CibleA1[h]) * k;
                A2[h] = A2[h] - (A2[h] - CibleA2[h]) * k;
                const Voies4 e = __builtin_convertvector(y[i][h], Voies4);
                Voies4 s = B0[h] * e + B1[h] * X1[h] + B2[h] * X2[h] - A1[h] * Y1[h] - A2[h] * Y2[h];
                s = (s + kAntiDenormal) - kAntiDenormal;
                X2[h] = X1[h];
                X1[h] = e;
                Y2[h] = Y1[h];
                Y1[h] = s;
                y[i][h] = __builtin_convertvector(s, Voies4f);
            }
        }
    }
    // Compiled for the base level and AVX2 (twice the lanes to a register); both give the same bits.
    void Filtre(Voies4f (*y)[kMoities], int64_t n, double k) {
        jeu::ParNiveau<jeu::Niveau::Avx2>([&](auto) __attribute__((always_inline)) { FiltreCorps(y, n, k); });
    }
};

} // namespace

// The active filters of a group of voices (whose outputs hold their inputs) in series, run side
// by side: each filter in turn over a run of samples, the voices without it keeping their samples.
void CFormant::FiltreGroupe(const int64_t* voies, const bool (*actifs)[kNbrFiltres], int64_t nbr, double k) {
    EtageGroupe etages[kNbrFiltres] = {};
    bool etageActif[kNbrFiltres] = {};
    bool etageComplet[kNbrFiltres] = {};
    for (int64_t i = 0; i < kNbrFiltres; ++i) {
        etageComplet[i] = nbr == kVoiesGroupe;
        for (int64_t l = 0; l < nbr; ++l) {
            etageComplet[i] = etageComplet[i] && actifs[l][i];
            if (!actifs[l][i]) {
                continue;
            }
            etageActif[i] = true;
            const Cellule& c = Cellules[i][voies[l]];
            EtageGroupe& e = etages[i];
            const int64_t h = l / voies::kParVecteur, j = l % voies::kParVecteur;
            e.B0[h][j] = c.Courants.B0;
            e.B1[h][j] = c.Courants.B1;
            e.B2[h][j] = c.Courants.B2;
            e.A1[h][j] = c.Courants.A1;
            e.A2[h][j] = c.Courants.A2;
            e.CibleB0[h][j] = c.Cibles.B0;
            e.CibleB1[h][j] = c.Cibles.B1;
            e.CibleB2[h][j] = c.Cibles.B2;
            e.CibleA1[h][j] = c.Cibles.A1;
            e.CibleA2[h][j] = c.Cibles.A2;
            e.X1[h][j] = c.X1;
            e.X2[h][j] = c.X2;
            e.Y1[h][j] = c.Y1;
            e.Y2[h][j] = c.Y2;
        }
    }

    Voies4f y[kTranche][kMoities] = {};
    float garde[kVoiesGroupe][kTranche];
    for (int64_t debut = 0; debut < TailleBloc; debut += kTranche) {
        const int64_t n = std::min(kTranche, TailleBloc - debut);
        for (int64_t l = 0; l < nbr; ++l) {
            const float* s = Sortie[voies[l]].Echantillons + debut;
            for (int64_t i = 0; i < n; ++i) {
                y[i][l / voies::kParVecteur][l % voies::kParVecteur] = s[i];
            }
        }
        for (int64_t f = 0; f < kNbrFiltres; ++f) {
            if (!etageActif[f]) {
                continue;
            }
            if (etageComplet[f]) {
                etages[f].Filtre(y, n, k);
                continue;
            }
            // Some voices lack this filter: their samples are put back after it.
            for (int64_t l = 0; l < nbr; ++l) {
                if (!actifs[l][f]) {
                    for (int64_t i = 0; i < n; ++i) {
                        garde[l][i] = y[i][l / voies::kParVecteur][l % voies::kParVecteur];
                    }
                }
            }
            etages[f].Filtre(y, n, k);
            for (int64_t l = 0; l < nbr; ++l) {
                if (!actifs[l][f]) {
                    for (int64_t i = 0; i < n; ++i) {
                        y[i][l / voies::kParVecteur][l % voies::kParVecteur] = garde[l][i];
                    }
                }
            }
        }
        for (int64_t l = 0; l < nbr; ++l) {
            float* s = Sortie[voies[l]].Echantillons + debut;
            for (int64_t i = 0; i < n; ++i) {
                s[i] = y[i][l / voies::kParVecteur][l % voies::kParVecteur];
            }
        }
    }

    for (int64_t i = 0; i < kNbrFiltres; ++i) {
        for (int64_t l = 0; l < nbr; ++l) {
            if (!actifs[l][i]) {
                continue;
            }
            Cellule& c = Cellules[i][voies[l]];
            const EtageGroupe& e = etages[i];
            const int64_t h = l / voies::kParVecteur, j = l % voies::kParVecteur;
            c.Courants = {e.B0[h][j], e.B1[h][j], e.B2[h][j], e.A1[h][j], e.A2[h][j]};
            c.X1 = e.X1[h][j];
            c.X2 = e.X2[h][j];
            c.Y1 = e.Y1[h][j];
            c.Y2 = e.Y2[h][j];
        }
    }
}
