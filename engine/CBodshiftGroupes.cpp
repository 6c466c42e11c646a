// The voices of the frequency shifter (CBodshift.cpp) run in groups of eight, one voice to a lane
// of the vectors of VoiesGroupe.h: the input low-pass and both all-pass chains, then the shift
// oscillators and the outputs A, B and M, each lane with the operations of one voice in the same
// order, so that every voice gets the bits it gets alone. Compiled per instruction set
// (JeuInstructions.h): the filters for the base set and AVX2, the oscillators for all three.
#include "engine/CBodshift.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Input low-pass: y = sum b[k] x[n - k] - sum a[k] y[n - k] (a[0] = 1).
constexpr double kB[CBodshift::kOrdreFiltre + 1] = {0.12585454542618, 0.96438553867531, 3.27376253816944,
                                                    6.42909361229117, 7.98772505773017, 6.42909361229206,
                                                    3.27376253817034, 0.96438553867572, 0.12585454542625};
constexpr double kA[CBodshift::kOrdreFiltre] = {3.73624766712143, 6.95177686799015, 7.87430358996077,
                                                5.90571152388477, 2.94899084252242, 0.96072046450491,
                                                0.18299484906156, 0.01657674088905};

constexpr double kAntiDenormal = 1e-25;

using voies::kMoities;
using voies::Voies4;
using voies::Voies4f;

// The filters of a group of voices, side by side: the input low-pass (its output rounded to
// float) and both all-pass chains, each voice with the operations of one voice in the same order.
struct FiltresGroupe {
    Voies4 Entrees[CBodshift::kOrdreFiltre][kMoities];
    Voies4 SortiesF[CBodshift::kOrdreFiltre][kMoities];
    Voies4 X1[2][CBodshift::kNbrCellules][kMoities];
    Voies4 Y1[2][CBodshift::kNbrCellules][kMoities];
    double Cellules[2][CBodshift::kNbrCellules];

    // n samples: x[i] holds the voices' inputs of sample i, p[i] and q[i] receive the chains'
    // outputs.
    [[gnu::always_inline]] inline void FiltreCorps(const Voies4 (*x)[kMoities], int64_t n,
                                                   Voies4 (*p)[kMoities], Voies4 (*q)[kMoities]) {
        for (int64_t i = 0; i < n; ++i) {
            for (int64_t h = 0; h < kMoities; ++h) {
                const Voies4 e = x[i][h];
                Voies4 y = kB[0] * e;
                for (int64_t k = 0; k < CBodshift::kOrdreFiltre; ++k) {
                    y += kB[k + 1] * Entrees[k][h] - kA[k] * SortiesF[k][h];
                }
                y = (y + kAntiDenormal) - kAntiDenormal;
                for (int64_t k = CBodshift::kOrdreFiltre - 1; k > 0; --k) {
                    Entrees[k][h] = Entrees[k - 1][h];
                    SortiesF[k][h] = SortiesF[k - 1][h];
                }
                Entrees[0][h] = e;
                SortiesF[0][h] = y;
                const Voies4 filtre = __builtin_convertvector(__builtin_convertvector(y, Voies4f), Voies4);
                for (int64_t c = 0; c < 2; ++c) {
                    Voies4 u = filtre;
                    for (int64_t s = 0; s < CBodshift::kNbrCellules; ++s) {
                        Voies4 w = Cellules[c][s] * (u + Y1[c][s][h]) - X1[c][s][h];
                        w = (w + kAntiDenormal) - kAntiDenormal;
                        X1[c][s][h] = u;
                        Y1[c][s][h] = w;
                        u = w;
                    }
                    (c == 0 ? p : q)[i][h] = u;
                }
            }
        }
    }
    // Compiled for the base level and AVX2 (twice the lanes to a register); both give the same bits.
    void Filtre(const Voies4 (*x)[kMoities], int64_t n, Voies4 (*p)[kMoities], Voies4 (*q)[kMoities]) {
        jeu::ParNiveau<jeu::Niveau::Avx2>([&](auto)
                                              __attribute__((always_inline)) { FiltreCorps(x, n, p, q); });
    }
};

// The oscillators and outputs of a group of voices, one voice to an element, with the
// operations of one voice in the same order. Per sample i: the voices' shift frequencies Fr[i],
// each with |Fr x echelle| at most half the table (so one step leaves a phase within -size ..
// 2 size, where the wrap is one subtraction or addition); a voice at 0 Hz keeps its phases and
// its chain 1 output alone. PhaseCos and PhaseSin carry the voices' phases (table indices)
// across calls; A, B and M receive the outputs.
struct OscillateursGroupe {
    using V8d = double __attribute__((vector_size(8 * sizeof(double))));
    using V8f = float __attribute__((vector_size(8 * sizeof(float))));
    using V8i = int32_t __attribute__((vector_size(8 * sizeof(int32_t))));
    static_assert(voies::kVoiesGroupe == 8 && sizeof(Voies4[kMoities]) == sizeof(V8d));

    alignas(64) double PhaseCos[8];
    alignas(64) double PhaseSin[8];
    alignas(32) float Fr[CBodshift::kTranche][8];
    alignas(32) float A[CBodshift::kTranche][8];
    alignas(32) float B[CBodshift::kTranche][8];
    alignas(32) float M[CBodshift::kTranche][8];

    // LecteurSinus::Enroule for phases within -size .. 2 size.
    [[gnu::always_inline]] static inline void Enroule(V8d& phase, double taille) {
        const V8d haut = phase >= taille ? phase - taille : phase;
        const V8d plus = phase + taille;
        const V8d bas = plus < taille ? plus : V8d{};
        phase = phase < 0.0 ? bas : haut;
    }

    // The table at eight phases within 0 .. size (LecteurSinus::Lire element by element); the
    // table holds fewer than INT_MAX entries.
    [[gnu::always_inline]] static inline void Lire(const float* table, const V8d& phase, V8d& sortie) {
        const V8i i = __builtin_convertvector(phase, V8i);
        const V8f f = __builtin_convertvector(phase - __builtin_convertvector(i, V8d), V8f);
        V8f t0, t1;
        for (int64_t l = 0; l < 8; ++l) {
            t0[l] = table[i[l]];
            t1[l] = table[i[l] + 1];
        }
        sortie = __builtin_convertvector((1.0f - f) * t0 + f * t1, V8d);
    }

    [[gnu::always_inline]] inline void Corps(const LecteurSinus* sinus, double echelle, float mix,
                                             const Voies4 (*p)[kMoities], const Voies4 (*q)[kMoities],
                                             int64_t n) {
        const float* table = sinus->Table;
        const auto taille = static_cast<double>(sinus->Taille);
        V8d phaseCos, phaseSin;
        std::memcpy(&phaseCos, PhaseCos, sizeof phaseCos);
        std::memcpy(&phaseSin, PhaseSin, sizeof phaseSin);
        for (int64_t i = 0; i < n; ++i) {
            V8d pi, qi;
            V8f fr;
            std::memcpy(&pi, p[i], sizeof pi);
            std::memcpy(&qi, q[i], sizeof qi);
            std::memcpy(&fr, Fr[i], sizeof fr);
            const V8d frd = __builtin_convertvector(fr, V8d);
            const V8d increment = frd * echelle;
            V8d cosAvance = phaseCos + increment;
            V8d sinAvance = phaseSin + increment;
            Enroule(cosAvance, taille);
            Enroule(sinAvance, taille);
            phaseCos = frd != 0.0 ? cosAvance : phaseCos;
            phaseSin = frd != 0.0 ? sinAvance : phaseSin;
            V8d lectureCos, lectureSin;
            Lire(table, phaseCos, lectureCos);
            Lire(table, phaseSin, lectureSin);
            const V8d produitP = pi * lectureCos;
            const V8d produitQ = qi * lectureSin;
            const V8d x = frd != 0.0 ? produitP : pi;
            const V8d y = frd != 0.0 ? produitQ : V8d{};
            const V8f a = __builtin_convertvector(x + y, V8f);
            const V8f b = __builtin_convertvector(x - y, V8f);
            const V8f m = (1.0f - mix) * a + mix * b;
            std::memcpy(A[i], &a, sizeof a);
            std::memcpy(B[i], &b, sizeof b);
            std::memcpy(M[i], &m, sizeof m);
        }
        std::memcpy(PhaseCos, &phaseCos, sizeof phaseCos);
        std::memcpy(PhaseSin, &phaseSin, sizeof phaseSin);
    }
};

} // namespace

void CBodshift::RenduGroupe(const int64_t* voies, int64_t nbr) {
    FiltresGroupe f{};
    for (int64_t l = 0; l < nbr; ++l) {
        const DonneesVoie& voie = Voies[voies[l]];
        for (int64_t k = 0; k < kOrdreFiltre; ++k) {
            f.Entrees[k][l / voies::kParVecteur][l % voies::kParVecteur] = voie.EntreesFiltre[k];
            f.SortiesF[k][l / voies::kParVecteur][l % voies::kParVecteur] = voie.SortiesFiltre[k];
        }
        for (int64_t c = 0; c < 2; ++c) {
            for (int64_t s = 0; s < kNbrCellules; ++s) {
                f.X1[c][s][l / voies::kParVecteur][l % voies::kParVecteur] = voie.X1[c][s];
                f.Y1[c][s][l / voies::kParVecteur][l % voies::kParVecteur] = voie.Y1[c][s];
            }
        }
    }
    std::copy(&Cellules[0][0], &Cellules[0][0] + 2 * kNbrCellules, &f.Cellules[0][0]);

    const double echelle =
        static_cast<double>(Sinus.Taille) / static_cast<double>(FreqEch); // entries per Hz and sample
    const auto taille = static_cast<double>(Sinus.Taille);
    // A phase already within the table is its own wrap (LecteurSinus::Enroule): no call for it.
    const auto Enroule = [this](double phase, double t) {
        return phase >= 0.0 && phase < t ? phase : Sinus.Enroule(phase);
    };
    // The side-by-side products need table indices that fit an int.
    const bool groupeOscillateurs = !sEssai.BodshiftVoieParVoie && Sinus.Taille < INT_MAX;
    OscillateursGroupe o;
    Voies4 entrees[kTranche][kMoities] = {};
    Voies4 sortiesP[kTranche][kMoities];
    Voies4 sortiesQ[kTranche][kMoities];
    for (int64_t debut = 0; debut < NbrEchSynthese; debut += kTranche) {
        const int64_t n = std::min(kTranche, NbrEchSynthese - debut);
        for (int64_t l = 0; l < nbr; ++l) {
            const float* x = EchantillonsEntree(EntreeAudio[voies[l]]) + debut;
            for (int64_t i = 0; i < n; ++i) {
                entrees[i][l / voies::kParVecteur][l % voies::kParVecteur] = static_cast<double>(x[i]);
            }
        }
        f.Filtre(entrees, n, sortiesP, sortiesQ);
        // The side-by-side form takes the chunk when no step of any voice can move a phase by
        // more than half the table (nor is NaN).
        bool groupe = groupeOscillateurs;
        for (int64_t l = 0; l < voies::kVoiesGroupe && groupe; ++l) {
            if (l >= nbr) {
                for (int64_t i = 0; i < n; ++i) {
                    o.Fr[i][l] = 0.0f;
                }
                continue;
            }
            const float* modulation = Modulation + l * (NbrEchGarde + NbrEchSynthese);
            const int64_t pasFrequence = FmLentes[l] != 0 ? 0 : 1;
            for (int64_t i = 0; i < n; ++i) {
                const float fr = modulation[(debut + i) * pasFrequence];
                groupe = groupe && std::fabs(static_cast<double>(fr) * echelle) <= 0.5 * taille;
                o.Fr[i][l] = fr;
            }
        }
        if (groupe) {
            for (int64_t l = 0; l < voies::kVoiesGroupe; ++l) {
                o.PhaseCos[l] = l < nbr ? Voies[voies[l]].PhaseCos : 0.0;
                o.PhaseSin[l] = l < nbr ? Voies[voies[l]].PhaseSin : 0.0;
            }
            jeu::ParNiveau([&](auto) __attribute__((always_inline)) {
                o.Corps(&Sinus, echelle, Mix, &sortiesP[0], &sortiesQ[0], n);
            });
            for (int64_t l = 0; l < nbr; ++l) {
                const int64_t v = voies[l];
                Voies[v].PhaseCos = o.PhaseCos[l];
                Voies[v].PhaseSin = o.PhaseSin[l];
                float* sortieA = Sorties[0][v].Echantillons + debut;
                float* sortieB = Sorties[1][v].Echantillons + debut;
                float* sortieM = Sorties[2][v].Echantillons + debut;
                for (int64_t i = 0; i < n; ++i) {
                    sortieA[i] = o.A[i][l];
                    sortieB[i] = o.B[i][l];
                    sortieM[i] = o.M[i][l];
                }
            }
            continue;
        }
        for (int64_t l = 0; l < nbr; ++l) {
            const int64_t v = voies[l];
            DonneesVoie& voie = Voies[v];
            const float* modulation = Modulation + l * (NbrEchGarde + NbrEchSynthese);
            const int64_t pasFrequence = FmLentes[l] != 0 ? 0 : 1;
            float* sortieA = Sorties[0][v].Echantillons + debut;
            float* sortieB = Sorties[1][v].Echantillons + debut;
            float* sortieM = Sorties[2][v].Echantillons + debut;
            for (int64_t i = 0; i < n; ++i) {
                double p = sortiesP[i][l / voies::kParVecteur][l % voies::kParVecteur];
                double q = 0.0;
                const float fr = modulation[(debut + i) * pasFrequence];
                if (fr != 0.0f) {
                    const double increment = static_cast<double>(fr) * echelle;
                    voie.PhaseCos = Enroule(voie.PhaseCos + increment, taille);
                    voie.PhaseSin = Enroule(voie.PhaseSin + increment, taille);
                    p *= static_cast<double>(Sinus.Lire(voie.PhaseCos));
                    q = sortiesQ[i][l / voies::kParVecteur][l % voies::kParVecteur] *
                        static_cast<double>(Sinus.Lire(voie.PhaseSin));
                }
                const auto a = static_cast<float>(p + q);
                const auto b = static_cast<float>(p - q);
                sortieA[i] = a;
                sortieB[i] = b;
                sortieM[i] = (1.0f - Mix) * a + Mix * b;
            }
        }
    }

    for (int64_t l = 0; l < nbr; ++l) {
        DonneesVoie& voie = Voies[voies[l]];
        for (int64_t k = 0; k < kOrdreFiltre; ++k) {
            voie.EntreesFiltre[k] = f.Entrees[k][l / voies::kParVecteur][l % voies::kParVecteur];
            voie.SortiesFiltre[k] = f.SortiesF[k][l / voies::kParVecteur][l % voies::kParVecteur];
        }
        for (int64_t c = 0; c < 2; ++c) {
            for (int64_t s = 0; s < kNbrCellules; ++s) {
                voie.X1[c][s] = f.X1[c][s][l / voies::kParVecteur][l % voies::kParVecteur];
                voie.Y1[c][s] = f.Y1[c][s][l / voies::kParVecteur][l % voies::kParVecteur];
            }
        }
    }
}
