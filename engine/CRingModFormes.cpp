// The ring modulator's high-quality path a block at a time (CRingMod.cpp computes the same sums
// sample by sample, its plain form): the audio, and the multiplier when plugged, are interpolated by
// 2 through the 66-tap half-band kernel, multiplied at twice the rate by the carrier (or the
// multiplier) and the depth, and filtered by the same kernel and decimated. The sums of a block
// are taken side by side (SommesBloc.h): every sum adds the same products in the same order as the
// sample-by-sample form, so both give the same bits. Compiled once per instruction set and chosen
// through jeu::ParNiveau (JeuInstructions.h).
#include "engine/CRingMod.h"
#include "engine/JeuInstructions.h"
#include "engine/SommesBloc.h"
#include "engine/TableMidi.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int64_t kPrisesInterpolation = CRingMod::kPrisesInterpolation;

// The terms of both filters in the order of their sums (see CRingMod.cpp's head comment), for
// sommes::Fir and sommes::Decime2. Interpolation: X holds the 32 values before the block (oldest
// first), then the block; x[k] of sample i is X[32 + i - k], k = 1..32; the coefficients of x0 and
// x1, term by term. Decimation: with Z the values at twice the rate (64 before the block, oldest
// first, then two per sample), z[j] of sample i is Z[65 + 2i - j], with coefficient h[j].
constexpr int64_t kBlocMax = 64; // samples per block pass
constexpr int64_t kHistoriqueDecimation = 32;
constexpr int64_t kMax = 96; // samples of the longest interpolation passes over kBlocMax
static_assert(sommes::Arrondi<sommes::V8d>(kBlocMax) <= kMax);
// Values of each phase of Z the decimation reads, at most.
constexpr int64_t kPhases = kBlocMax / 2 + (kTailleNoyauDemiBande + 1) / 4;
static_assert(2 * kPhases >= kHistoriqueDecimation + kBlocMax);
struct Termes {
    int64_t OInterpolation[kPrisesInterpolation];
    double CInterpolation[2 * kPrisesInterpolation];
    double CDecimation[kTailleNoyauDemiBande];
};

Termes ConstruitTermes() {
    const double* h = sTableMidi.NoyauDemiBande1;
    Termes t{};
    for (int64_t k = 1; k <= kPrisesInterpolation; ++k) {
        t.OInterpolation[k - 1] = kPrisesInterpolation - k;
        t.CInterpolation[2 * (k - 1)] = h[2 * k - 1];
        t.CInterpolation[2 * (k - 1) + 1] = h[2 * k];
    }
    for (int64_t j = 0; j < kTailleNoyauDemiBande; ++j) {
        t.CDecimation[j] = h[j];
    }
    return t;
}

const Termes& TermesFiltres() {
    static const Termes termes = ConstruitTermes();
    return termes;
}

} // namespace

// Interpolation of `entree` (nb samples, at most kBlocMax) into x0, x1, as SurEchantillonnage2
// gives them sample by sample; the ring then takes the samples.
template <class V>
[[gnu::always_inline]] inline void CRingMod::InterpoleBloc(Anneau& anneau, const float* entree, int64_t nb,
                                                           float* x0, float* x1) {
    const Termes& termes = TermesFiltres();
    constexpr int64_t P = kPrisesInterpolation;
    double X[P + kMax];
    for (int64_t k = 0; k < P; ++k) {
        X[P - 1 - k] = static_cast<double>(anneau.Passe(k));
    }
    for (int64_t i = 0; i < nb; ++i) {
        X[P + i] = static_cast<double>(entree[i]);
    }
    for (int64_t i = P + nb; i < P + sommes::Arrondi<V>(nb); ++i) {
        X[i] = 0.0;
    }
    double s0[kMax], s1[kMax];
    double* sorties[2] = {s0, s1};
    sommes::Fir<V, 2>(X, termes.OInterpolation, termes.CInterpolation, P, nb, sorties);
    for (int64_t i = 0; i < nb; ++i) {
        x0[i] = static_cast<float>(2.0 * s0[i]);
        x1[i] = static_cast<float>(2.0 * s1[i]);
    }
    anneau.EcritBloc(entree, nb);
}

template <class V>
[[gnu::always_inline]] inline void
CRingMod::BlocHauteQualite(Anneaux& anneaux, const float* a, const float* m, float* y, int64_t n, float d,
                           float sec, double& phase, double increment) const {
    const Termes& termes = TermesFiltres();
    constexpr int64_t H = kHistoriqueDecimation;

    for (int64_t debut = 0; debut < n; debut += kBlocMax) {
        const int64_t nb = std::min(n - debut, kBlocMax);
        const float* ab = a + debut;
        float a0[kBlocMax], a1[kBlocMax];
        InterpoleBloc<V>(anneaux.Audio, ab, nb, a0, a1);
        // The products at twice the rate.
        float z0[kBlocMax], z1[kBlocMax];
        if (m != nullptr) {
            float m0[kBlocMax], m1[kBlocMax];
            InterpoleBloc<V>(anneaux.Multiplicateur, m + debut, nb, m0, m1);
            for (int64_t i = 0; i < nb; ++i) {
                z0[i] = d * m0[i] * a0[i];
                z1[i] = d * m1[i] * a1[i];
            }
        } else {
            for (int64_t i = 0; i < nb; ++i) {
                phase = Sinus.Enroule(phase + increment);
                const float s0 = Sinus.Lire(phase);
                phase = Sinus.Enroule(phase + increment);
                const float s1 = Sinus.Lire(phase);
                z0[i] = s0 * d * a0[i];
                z1[i] = s1 * d * a1[i];
            }
        }
        // Z, the ring's last 64 then the products, split into its even values E and odd ones O
        // (zeros after the block up to the end of the last pass), then in its four phases
        // Z[4q + r] in double.
        Anneau& dec = anneaux.Decimation;
        float E[2 * kPhases], O[2 * kPhases];
        for (int64_t k = 0; k < H; ++k) {
            E[k] = dec.Passe(2 * H - 1 - 2 * k);
            O[k] = dec.Passe(2 * H - 2 - 2 * k);
        }
        const int64_t nbrPhases = sommes::ArrondiDemi<V>(nb) + (kTailleNoyauDemiBande + 1) / 4;
        for (int64_t i = 0; i < nb; ++i) {
            E[H + i] = z0[i];
            O[H + i] = z1[i];
        }
        for (int64_t i = H + nb; i < 2 * nbrPhases; ++i) {
            E[i] = O[i] = 0.0f;
        }
        double phases[4][kPhases];
        double* const f[4] = {phases[0], phases[1], phases[2], phases[3]};
        sommes::Phases(E, O, nbrPhases, f);
        double sPaires[kBlocMax / 2], sImpaires[kBlocMax / 2];
        sommes::Decime2<V, true>(f, termes.CDecimation, kTailleNoyauDemiBande, nb, sPaires, sImpaires);
        float z[2 * kBlocMax];
        for (int64_t i = 0; i < nb; ++i) {
            z[2 * i] = z0[i];
            z[2 * i + 1] = z1[i];
            y[debut + i] = sec * ab[i] + static_cast<float>(i % 2 == 0 ? sPaires[i / 2] : sImpaires[i / 2]);
        }
        dec.EcritBloc(z, 2 * nb);
    }
}

void CRingMod::BlocHauteQualiteParNiveau(Anneaux& anneaux, const float* a, const float* m, float* y,
                                         int64_t n, float d, float sec, double& phase,
                                         double increment) const {
    jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
        BlocHauteQualite<jeu::Doubles<forme.value>>(anneaux, a, m, y, n, d, sec, phase, increment);
    });
}
