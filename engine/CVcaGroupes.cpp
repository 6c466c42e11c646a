// The amplifier's DC removal, modulation and level (CVca.cpp) for its voices side by side, one
// voice to a vector lane, each lane with the operations of one voice in the same order, so that
// every voice gets the bits it gets alone. Compiled per instruction set (JeuInstructions.h).
#include "engine/CVca.h"
#include "engine/JeuInstructions.h"

#include <cstdint>

namespace {

// Voices side by side, one to a lane of G vectors of L floats: lane l of vector j renders the
// voice of entry j L + l of the lists, for each of the n samples of the block
//
//   d = d a + x b;  d = (d + CVca::kAntiDenormal) - CVca::kAntiDenormal;  y = (x - d) m niveau
//
// with the same operations in the same order as a voice alone (one rounding per product and per
// sum). The lanes' inputs are gathered sample by sample and their outputs scattered back; the G
// chains of dependent steps run interleaved.
struct Lanes {
    const float* X[kNbrVoix]; // audio input
    const float* M[kNbrVoix]; // modulation
    float* Y[kNbrVoix];       // output
    float D[kNbrVoix];        // DC estimate, carried from block to block
};

// The widest vector: the passes below read the lists up to the voice count rounded up to it.
constexpr int64_t kLanesMax = 16;
static_assert(kNbrVoix % kLanesMax == 0);

using V4f = float __attribute__((vector_size(16)));
using V8f = float __attribute__((vector_size(32)));
using V16f = float __attribute__((vector_size(64)));
template <int L> struct Vecteur;
template <> struct Vecteur<4> {
    using V = V4f;
};
template <> struct Vecteur<8> {
    using V = V8f;
};
template <> struct Vecteur<16> {
    using V = V16f;
};

// GCC 12 takes the lanes of dv, each set one by one below, for uninitialised reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int L, int G>
[[gnu::always_inline]] inline void VoiesEnLanes(Lanes& p, int64_t k0, int64_t n, float a, float b,
                                                float niveau) {
    using V = typename Vecteur<L>::V;
    const float* xs[G * L];
    const float* ms[G * L];
    float* ys[G * L];
    V dv[G];
    JEU_DEROULE(32)
    for (int k = 0; k < G * L; ++k) {
        xs[k] = p.X[k0 + k];
        ms[k] = p.M[k0 + k];
        ys[k] = p.Y[k0 + k];
        dv[k / L][k % L] = p.D[k0 + k];
    }
    for (int64_t i = 0; i < n; ++i) {
        JEU_DEROULE(2)
        for (int j = 0; j < G; ++j) {
            V xv, mv;
            JEU_DEROULE(16)
            for (int l = 0; l < L; ++l) {
                xv[l] = xs[j * L + l][i];
                mv[l] = ms[j * L + l][i];
            }
            dv[j] = dv[j] * a + xv * b;
            dv[j] = (dv[j] + CVca::kAntiDenormal) - CVca::kAntiDenormal;
            const V yv = (xv - dv[j]) * mv * niveau;
            JEU_DEROULE(16)
            for (int l = 0; l < L; ++l) {
                ys[j * L + l][i] = yv[l];
            }
        }
    }
    JEU_DEROULE(32)
    for (int k = 0; k < G * L; ++k) {
        p.D[k0 + k] = dv[k / L][k % L];
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// nbr voices in passes of one or two vectors of L lanes (passes start at multiples of L, and a
// pass of two starts more than L before nbr): the lists are read up to nbr rounded up to L.
template <int L>
[[gnu::always_inline]] inline void PassesLanes(Lanes& p, int64_t nbr, int64_t n, float a, float b,
                                               float niveau) {
    for (int64_t k = 0; k < nbr;) {
        if (nbr - k > L) {
            VoiesEnLanes<L, 2>(p, k, n, a, b, niveau);
            k += 2 * L;
        } else {
            VoiesEnLanes<L, 1>(p, k, n, a, b, niveau);
            k += L;
        }
    }
}

// The passes with the widest vectors of instruction set N (AVX-512: a vector of eight when eight
// voices or fewer run).
template <jeu::Niveau N>
[[gnu::always_inline]] inline void LanesNiveau(Lanes& p, int64_t nbr, int64_t n, float a, float b,
                                               float niveau) {
    if constexpr (N == jeu::Niveau::Base) {
        PassesLanes<4>(p, nbr, n, a, b, niveau);
    } else if constexpr (N == jeu::Niveau::Avx2) {
        PassesLanes<8>(p, nbr, n, a, b, niveau);
    } else if (nbr <= 8) {
        PassesLanes<8>(p, nbr, n, a, b, niveau);
    } else {
        PassesLanes<16>(p, nbr, n, a, b, niveau);
    }
}

} // namespace

// Each voice's modulation, then the outputs from the inputs, the DC estimates and the gains.
// Each voice's DC estimate is a chain of dependent steps, so the voices with an input run side
// by side, one to a vector lane; lanes without a voice read the first voice's inputs and write
// into a scratch row.
void CVca::VoiesGroupees(const int64_t* voies, const float* const* entrees, int64_t nbr) {
    Lanes lanes;
    int64_t nbrLanes = 0;
    for (int64_t k = 0; k < nbr; ++k) {
        const float* m = TraitBufferModulation(voies[k]);
        if (entrees[k] == nullptr) {
            continue;
        }
        lanes.X[nbrLanes] = entrees[k];
        lanes.M[nbrLanes] = m;
        lanes.Y[nbrLanes] = Sortie[voies[k]].Echantillons;
        lanes.D[nbrLanes++] = EstimationDc[voies[k]];
    }
    if (nbrLanes > 0) {
        for (int64_t k = nbrLanes; k < (nbrLanes + kLanesMax - 1) / kLanesMax * kLanesMax; ++k) {
            lanes.X[k] = lanes.X[0];
            lanes.M[k] = lanes.M[0];
            lanes.Y[k] = Modulation + kNbrVoix * TailleBloc;
            lanes.D[k] = 0.0f;
        }
        jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
            LanesNiveau<forme.value>(lanes, nbrLanes, TailleBloc, CoefDc, CoefDcComplement, NiveauCourant);
        });
        nbrLanes = 0;
        for (int64_t k = 0; k < nbr; ++k) {
            if (entrees[k] != nullptr) {
                EstimationDc[voies[k]] = lanes.D[nbrLanes++];
            }
        }
    }
}
