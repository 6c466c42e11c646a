// The voices of CFiltrage run several at once: the ladder low-pass (type 12), the stage chains
// of the ladder's high-pass, band-pass and notch (types 13..15) and the biquads, each with one
// voice to a lane of a vector and the voice's own operations in the same order, so that every
// voice gets the bits it gets alone (FiltreZalk.cpp and CFiltrage.cpp hold the plain forms, which
// set these voices aside while Filtrage runs). Written once with the compiler's vectors and
// compiled for each instruction set (JeuInstructions.h).
#include "engine/CFiltrage.h"
#include "engine/EchelleZalk.h"
#include "engine/JeuInstructions.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

// ---- Type 12, several voices at once ----
//
// Voices whose block has constant terms go through exactly the steps of FiltrageLowZalk (the
// short step, or the plain one under EchelleEtageParEtage), one voice per vector lane (four
// lanes on the baseline, eight with AVX2, sixteen with AVX-512), and up to two such vectors side
// by side: the step of EchelleZalk.h on each lane, so every voice gets the same samples as on
// its own, while the recursions overlap. The number of vectors is a compile-time constant, so
// that their state stays in registers. Sixteen lanes read the saturation table by permutations
// of registers holding it (a form in AVX-512 intrinsics was measured 1.04 times as fast on 32
// steady voices: not kept).

namespace {

template <int L> struct TypesLanes {
    typedef float Flottants __attribute__((vector_size(L * sizeof(float))));
    typedef int32_t Entiers __attribute__((vector_size(L * sizeof(int32_t))));
};

// r[j][l] becomes r[l][j]: a square of L x L floats turned over its diagonal.
template <int L> [[gnu::always_inline]] inline void Transpose(typename TypesLanes<L>::Flottants* r) {
    using F = typename TypesLanes<L>::Flottants;
    if constexpr (L == 2) {
        const F c0 = __builtin_shufflevector(r[0], r[1], 0, 2);
        const F c1 = __builtin_shufflevector(r[0], r[1], 1, 3);
        r[0] = c0;
        r[1] = c1;
    } else if constexpr (L == 4) {
        const F t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
        const F t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
        const F t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
        const F t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
        r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else {
        F t[8], u[8];
        for (int k = 0; k < 8; k += 2) {
            t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (int k = 0; k < 8; k += 4) {
            u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (int k = 0; k < 4; ++k) {
            r[k] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            r[k + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

// The saturation table, then the table shifted by one entry, each padded with zeros to 64
// entries: sixteen lanes read them from registers. The lines of the short step likewise.
struct TableSaturation64 {
    alignas(64) float Bas[64] = {};
    alignas(64) float Haut[64] = {};
    constexpr TableSaturation64(bool droites) {
        for (int64_t k = 0; k < echelle::kTailleSaturation; ++k) {
            Bas[k] = droites ? echelle::kDroites.Origine[k] : echelle::kSaturation[k];
        }
        for (int64_t k = 0; k + 1 < echelle::kTailleSaturation; ++k) {
            Haut[k] = droites ? echelle::kDroites.Pente[k] : echelle::kSaturation[k + 1];
        }
    }
};
constexpr TableSaturation64 kSaturation64(false);
constexpr TableSaturation64 kDroites64(true);

// The guard and the saturation of the step, lane by lane (the O of echelle::Pas). The helpers
// take and give their vectors by reference: an eight-float vector passed by value would have a
// different calling convention without AVX (about which GCC and clang warn).
template <int L> struct Lanes {
    using Flottants = typename TypesLanes<L>::Flottants;
    using Entiers = typename TypesLanes<L>::Entiers;

    // Sixteen lanes: the two tables in registers, four vectors each (those of the lines for the
    // short step).
    Flottants Table[L == 16 ? 8 : 1];

    [[gnu::always_inline]] explicit Lanes(const TableSaturation64& table) {
        if constexpr (L == 16) {
            for (int k = 0; k < 4; ++k) {
                std::memcpy(&Table[k], table.Bas + 16 * k, sizeof(Flottants));
                std::memcpy(&Table[4 + k], table.Haut + 16 * k, sizeof(Flottants));
            }
        }
    }

    // True when every lane of g (0 or -1 each) is -1.
    [[gnu::always_inline]] static bool Tous(const Entiers& g) {
        if constexpr (L == 4) {
            return (g[0] & g[1] & g[2] & g[3]) != 0;
        } else if constexpr (L == 16) {
            // Narrowed to a byte a lane and compared as one 128-bit word.
            using Octets = int8_t __attribute__((vector_size(16)));
            const Octets o = __builtin_convertvector(g, Octets);
            unsigned __int128 mot;
            std::memcpy(&mot, &o, sizeof mot);
            return mot == ~static_cast<unsigned __int128>(0);
        } else {
            using Moitie = typename TypesLanes<L / 2>::Entiers;
            Moitie bas, haut;
            std::memcpy(&bas, &g, sizeof bas);
            std::memcpy(&haut, reinterpret_cast<const char*>(&g) + sizeof bas, sizeof haut);
            return Lanes<L / 2>::Tous(bas & haut);
        }
    }

    // Purge, lane by lane; when no lane is small (the usual case) x is kept as it is, which
    // keeps the two additions off the recursion's critical path, as the branch of Purge does.
    [[gnu::always_inline]] static void Purge(Flottants& x) {
        const Entiers grand = (Flottants)((Entiers)x & 0x7fffffff) >= 0x1p-58f;
        if (__builtin_expect(Tous(grand), 1)) {
            return;
        }
        const Flottants lente = (x + 1e-25f) - 1e-25f;
        x = grand ? x : lente;
    }

    // r = Saturation(y), lane by lane.
    [[gnu::always_inline]] void Saturation(const Flottants& y, Flottants& r) const {
        const Flottants max = Flottants{} + echelle::kPositionSaturationMax;
        const Flottants zero = {};
        Flottants t = (Flottants)((Entiers)(10.0f * y) & 0x7fffffff);
        t = t > echelle::kPositionSaturationMax ? max : t;
        t = t >= 0.0f ? t : zero;
        const Entiers i = __builtin_convertvector(t, Entiers);
        const Flottants fr = t - __builtin_convertvector(i, Flottants);
        Flottants bas, haut;
        Lit(i, echelle::kSaturation, echelle::kSaturation + 1, bas, haut);
        const Flottants v = (1.0f - fr) * bas + fr * haut;
        r = (Flottants)(((Entiers)v & 0x7fffffff) | ((Entiers)y & INT32_MIN));
    }

    // Entries i of the two tables: from the registers (sixteen lanes, Table; GCC's permutation
    // by a variable index) or from `bas` and `haut` lane by lane.
    [[gnu::always_inline]] void Lit(const Entiers& i, const float* tBas, const float* tHaut, Flottants& bas,
                                    Flottants& haut) const {
#if defined(__GNUC__) && !defined(__clang__)
        if constexpr (L == 16) {
            // Entries 0..31 from the first two vectors of a table, 32..63 from the last two.
            const Entiers seconde = (i & 32) != 0;
            bas =
                seconde ? __builtin_shuffle(Table[2], Table[3], i) : __builtin_shuffle(Table[0], Table[1], i);
            haut =
                seconde ? __builtin_shuffle(Table[6], Table[7], i) : __builtin_shuffle(Table[4], Table[5], i);
            return;
        }
#endif
        for (int l = 0; l < L; ++l) {
            bas[l] = tBas[i[l]];
            haut[l] = tHaut[i[l]];
        }
    }

    // r = SaturationDroites(z), lane by lane (the lines' tables in Table).
    [[gnu::always_inline]] void SaturationDroites(const Flottants& z, Flottants& r) const {
        const Flottants max = Flottants{} + echelle::kPositionSaturationMax;
        Flottants t = (Flottants)((Entiers)z & 0x7fffffff);
        t = t < max ? t : max;
        const Entiers i = __builtin_convertvector(t, Entiers);
        Flottants origine, pente;
        Lit(i, echelle::kDroites.Origine, echelle::kDroites.Pente, origine, pente);
        const Flottants v = origine + t * pente;
        r = (Flottants)((Entiers)v | ((Entiers)z & INT32_MIN));
    }

    // True when no lane of the five is below 2^-58 in magnitude: the least magnitude of each lane,
    // compared as integers (the order of the magnitudes' bits; a NaN counts as large).
    [[gnu::always_inline]] static bool Grands(const Flottants& a, const Flottants& b, const Flottants& c,
                                              const Flottants& d, const Flottants& e) {
        const Entiers m = Entiers{} + 0x7fffffff;
        Entiers p = (Entiers)a & m;
        for (const Flottants* v : {&b, &c, &d, &e}) {
            const Entiers q = (Entiers)*v & m;
            p = q < p ? q : p;
        }
        return Tous(p >= Entiers{} + 0x22800000); // the bits of 2^-58
    }
};

// One vector of voices: their state, lane by lane, and their doubled inputs and output blocks.
// Left uninitialised: every lane is set before use (Complete fills the lanes without a voice).
template <int L> struct Groupe {
    using F = typename Lanes<L>::Flottants;
    echelle::Etat<F> E;
    float* U[L];
    float* S[L]; // output blocks: the even steps' values go there
    int Nbr;     // lanes with a voice of their own; the others repeat lane 0 and are dropped

    // Lanes without a voice of their own take lane 0's.
    void Complete() {
        for (int l = Nbr; l < L; ++l) {
            E.Resonance[l] = E.Resonance[0];
            E.Rho[l] = E.Rho[0];
            E.Gs[l] = E.Gs[0];
            E.Rs[l] = E.Rs[0];
            E.Retour[l] = E.Retour[0];
            for (int k = 0; k < 4; ++k) {
                E.EtageEntree[k][l] = E.EtageEntree[k][0];
                E.EtageEtat[k][l] = E.EtageEtat[k][0];
            }
            U[l] = U[0];
        }
    }
};

// The doubled inputs of G vectors (g[q].U[l], m values each) into w, step j of vector q in the L
// floats from w + (j G + q) L: B steps of B lanes at a time turned over (B = min(L, 8)), the last
// m mod B steps one by one.
template <int L, int G>
[[gnu::always_inline]] inline void EntreesEchelle(const Groupe<L>* g, float* w, int64_t m) {
    constexpr int B = L < 8 ? L : 8;
    using FB = typename TypesLanes<B>::Flottants;
    const int64_t entier = m - m % B;
    for (int q = 0; q < G; ++q) {
        for (int64_t j = 0; j < entier; j += B) {
            for (int l0 = 0; l0 < L; l0 += B) {
                FB r[B];
                for (int k = 0; k < B; ++k) {
                    std::memcpy(&r[k], g[q].U[l0 + k] + j, sizeof(FB));
                }
                Transpose<B>(r);
                for (int k = 0; k < B; ++k) {
                    std::memcpy(w + ((j + k) * G + q) * L + l0, &r[k], sizeof(FB));
                }
            }
        }
        for (int64_t j = entier; j < m; ++j) {
            for (int l = 0; l < L; ++l) {
                std::memcpy(w + (j * G + q) * L + l, g[q].U[l] + j, sizeof(float));
            }
        }
    }
}

// The 2n oversampled steps of G vectors side by side, their state in locals: the short step
// (echelle::PasCourt) or, with kCourt false, the plain one. The inputs are read from w, laid out
// by EntreesEchelle; with kSeule the only vector holds a single voice, whose input every lane
// reads at once from its own block instead.
template <int L, int G, bool kRhoUn, bool kCourt, bool kSeule>
[[gnu::always_inline]] inline void Pas(Groupe<L>* g, float* w, int64_t n) {
    using F = typename Groupe<L>::F;
    static_assert(!kSeule || G == 1);
    const Lanes<L> lanes(kCourt ? kDroites64 : kSaturation64);
    echelle::Etat<F> e[G];
    echelle::TermesCourts<F> t[G];
    for (int q = 0; q < G; ++q) {
        e[q] = g[q].E;
        if constexpr (kCourt) {
            echelle::Termes(e[q].Gs, t[q]);
        }
    }
    if constexpr (!kSeule) {
        EntreesEchelle<L, G>(g, w, 2 * n);
    }
    for (int64_t j = 0; j < 2 * n; ++j) {
        for (int q = 0; q < G; ++q) {
            F u;
            if constexpr (kSeule) {
                u = F{} + g[q].U[0][j];
            } else {
                std::memcpy(&u, w + (j * G + q) * L, sizeof(F));
            }
            F x;
            if constexpr (kCourt) {
                echelle::PasCourt<kRhoUn>(u, e[q], t[q], lanes, x);
            } else {
                echelle::Pas<kRhoUn>(u, e[q], lanes, x);
            }
            if ((j & 1) == 0) {
                const F y = 2.0f * x;
                for (int l = 0; l < g[q].Nbr; ++l) {
                    g[q].S[l][j >> 1] = y[l];
                }
            }
        }
    }
    for (int q = 0; q < G; ++q) {
        g[q].E = e[q];
    }
}

// The steps of one or two vectors; in a block whose every lane has rho = 1 the product by rho
// is left out.
template <int L, bool kCourt>
[[gnu::always_inline]] inline void Pas(Groupe<L>* g, int groupes, float* w, int64_t n) {
    bool rhoUn = true;
    for (int q = 0; q < groupes; ++q) {
        for (int l = 0; l < L; ++l) {
            rhoUn = rhoUn && g[q].E.Rho[l] == 1.0f;
        }
    }
    // Each kind of pass apart (JeuInstructions.h).
    constexpr jeu::Niveau N = jeu::kNiveauDe<typename Groupe<L>::F>;
    if (groupes == 2) {
        if (rhoUn) {
            jeu::APart<N>([&]() __attribute__((always_inline)) { Pas<L, 2, true, kCourt, false>(g, w, n); });
        } else {
            jeu::APart<N>([&]() __attribute__((always_inline)) { Pas<L, 2, false, kCourt, false>(g, w, n); });
        }
    } else if (g[0].Nbr == 1) {
        if (rhoUn) {
            jeu::APart<N>([&]() __attribute__((always_inline)) { Pas<L, 1, true, kCourt, true>(g, w, n); });
        } else {
            jeu::APart<N>([&]() __attribute__((always_inline)) { Pas<L, 1, false, kCourt, true>(g, w, n); });
        }
    } else {
        if (rhoUn) {
            jeu::APart<N>([&]() __attribute__((always_inline)) { Pas<L, 1, true, kCourt, false>(g, w, n); });
        } else {
            jeu::APart<N>([&]() __attribute__((always_inline)) { Pas<L, 1, false, kCourt, false>(g, w, n); });
        }
    }
}

} // namespace

template <int L> [[gnu::always_inline]] inline void CFiltrage::GroupesLowZalk() {
    const int64_t n = TailleBloc;
    constexpr int64_t kParPassage = 2 * L;
    for (int64_t debut = 0; debut < NbrDifferes; debut += kParPassage) {
        Groupe<L> q[2];
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferes; ++r) {
            const Differe& d = Differes[debut + r];
            const Voix& v = Voies[d.Voix];
            Groupe<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            g.E.Resonance[l] = 2.0f * v.QCourant;
            g.E.Rho[l] = d.Rho;
            g.E.Gs[l] = d.Gs;
            g.E.Rs[l] = v.ResonanceLissee;
            g.E.Retour[l] = v.Retour;
            for (int k = 0; k < 4; ++k) {
                g.E.EtageEntree[k][l] = v.EtageEntree[k];
                g.E.EtageEtat[k][l] = v.EtageEtat[k];
            }
            g.U[l] = BufferDouble + d.Voix * 2 * n;
            g.S[l] = d.Sortie;
            g.Nbr = l + 1;
        }
        const auto groupes = static_cast<int>((std::min(kParPassage, NbrDifferes - debut) + L - 1) / L);
        for (int k = 0; k < groupes; ++k) {
            q[k].Complete();
        }
        // The inputs turned over into BufferLanes: 2 x 2n x L floats of its 2 x 32 x n doubles.
        float* w = reinterpret_cast<float*>(BufferLanes);
        if (sEssai.EchelleEtageParEtage) {
            Pas<L, false>(q, groupes, w, n);
        } else {
            Pas<L, true>(q, groupes, w, n);
        }
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferes; ++r) {
            const Differe& d = Differes[debut + r];
            Voix& v = Voies[d.Voix];
            const Groupe<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            v.ResonanceLissee = g.E.Rs[l];
            v.Retour = g.E.Retour[l];
            for (int k = 0; k < 4; ++k) {
                v.EtageEntree[k] = g.E.EtageEntree[k][l];
                v.EtageEtat[k] = g.E.EtageEtat[k][l];
            }
        }
    }
    NbrDifferes = 0;
}

// ---- Types 13..15, several voices at once ----
//
// Voices whose edges are settled for the block run the stage chains of FiltrageHightZalk and
// FiltrageDeuxChainesZalk with one voice per lane of a vector of doubles (two lanes on the
// baseline, four with AVX2, eight with AVX-512), up to kVecteursChaines vectors side by side.
// A stage's output samples depend only on its input samples and its own state, so the block
// runs stage after stage over all its samples (the band-pass: low-pass 1, high-pass 1, low-pass
// 2, ...; the notch: its low-pass chain, its high-pass chain, then their sum): every value is
// the same double operation on the same operands as sample by sample, while each stage's
// recursion overlaps those of the other vectors.

namespace {

constexpr int kVecteursChaines = 4;

enum class Chaine { Haut, Bande, Coupe };

// Vectors of L doubles (the floats of L lanes: TypesLanes).
template <int L> struct TypesDoubles;
template <> struct TypesDoubles<2> {
    using D = double __attribute__((vector_size(16)));
};
template <> struct TypesDoubles<4> {
    using D = double __attribute__((vector_size(32)));
};
template <> struct TypesDoubles<8> {
    using D = double __attribute__((vector_size(64)));
};

template <int L> struct Chaines {
    using D = typename TypesDoubles<L>::D;
    D Gain, Pole, PoleBas;
    D Xp[4], Yp[4], Bas[4];
    const float* E[L];
    float* S[L];
    int Nbr; // lanes with a voice of their own; the others repeat lane 0 and are dropped

    // Lanes without a voice of their own take lane 0's.
    void Complete() {
        for (int l = Nbr; l < L; ++l) {
            Gain[l] = Gain[0];
            Pole[l] = Pole[0];
            PoleBas[l] = PoleBas[0];
            for (int k = 0; k < 4; ++k) {
                Xp[k][l] = Xp[k][0];
                Yp[k][l] = Yp[k][0];
                Bas[k][l] = Bas[k][0];
            }
            E[l] = E[0];
        }
    }
};

// Low-pass stage k of G vectors over the n samples of w (sample i of vector q at w[i G + q]):
// v += (1 - pl) (x - v), written as the chains write it, x -= pl (x - v).
template <int L, int G>
[[gnu::always_inline]] inline void EtageBasChaines(Chaines<L>* g, int k, typename Chaines<L>::D* w,
                                                   int64_t n) {
    using D = typename Chaines<L>::D;
    D pole[G], etat[G];
    for (int q = 0; q < G; ++q) {
        pole[q] = g[q].PoleBas;
        etat[q] = g[q].Bas[k];
    }
    for (int64_t i = 0; i < n; ++i) {
        for (int q = 0; q < G; ++q) {
            D x = w[i * G + q];
            x -= pole[q] * (x - etat[q]);
            etat[q] = x;
            w[i * G + q] = x;
        }
    }
    for (int q = 0; q < G; ++q) {
        g[q].Bas[k] = etat[q];
    }
}

// High-pass stage k: y = g (x - x_prev) + p y_prev.
template <int L, int G>
[[gnu::always_inline]] inline void EtageHautChaines(Chaines<L>* g, int k, typename Chaines<L>::D* w,
                                                    int64_t n) {
    using D = typename Chaines<L>::D;
    D gain[G], pole[G], xp[G], yp[G];
    for (int q = 0; q < G; ++q) {
        gain[q] = g[q].Gain;
        pole[q] = g[q].Pole;
        xp[q] = g[q].Xp[k];
        yp[q] = g[q].Yp[k];
    }
    for (int64_t i = 0; i < n; ++i) {
        for (int q = 0; q < G; ++q) {
            const D x = w[i * G + q];
            const D y = gain[q] * (x - xp[q]) + pole[q] * yp[q];
            xp[q] = x;
            yp[q] = y;
            w[i * G + q] = y;
        }
    }
    for (int q = 0; q < G; ++q) {
        g[q].Xp[k] = xp[q];
        g[q].Yp[k] = yp[q];
    }
}

// The input blocks of G vectors of voices (g[q].E[l], n samples) into w as doubles, sample i of
// vector q at w[i G + q]; L samples of L voices at a time, turned over between voice rows and
// sample vectors, the last n mod L samples one by one.
template <int L, int G, typename V>
[[gnu::always_inline]] inline void EntreesLanes(const V* g, typename TypesDoubles<L>::D* w, int64_t n) {
    using D = typename TypesDoubles<L>::D;
    using F = typename TypesLanes<L>::Flottants;
    const int64_t entier = n - n % L;
    for (int q = 0; q < G; ++q) {
        for (int64_t i = 0; i < entier; i += L) {
            F r[L];
            for (int l = 0; l < L; ++l) {
                std::memcpy(&r[l], g[q].E[l] + i, sizeof(F));
            }
            Transpose<L>(r);
            for (int j = 0; j < L; ++j) {
                w[(i + j) * G + q] = __builtin_convertvector(r[j], D);
            }
        }
        for (int64_t i = entier; i < n; ++i) {
            for (int l = 0; l < L; ++l) {
                w[i * G + q][l] = g[q].E[l][i];
            }
        }
    }
}

// The other way: w rounded to floats into the output blocks g[q].S[l] of the lanes that have a
// voice of their own.
template <int L, int G, typename V>
[[gnu::always_inline]] inline void SortiesLanes(const V* g, const typename TypesDoubles<L>::D* w, int64_t n) {
    using F = typename TypesLanes<L>::Flottants;
    const int64_t entier = n - n % L;
    for (int q = 0; q < G; ++q) {
        for (int64_t i = 0; i < entier; i += L) {
            F r[L];
            for (int j = 0; j < L; ++j) {
                r[j] = __builtin_convertvector(w[(i + j) * G + q], F);
            }
            Transpose<L>(r);
            for (int l = 0; l < g[q].Nbr; ++l) {
                std::memcpy(g[q].S[l] + i, &r[l], sizeof(F));
            }
        }
        for (int64_t i = entier; i < n; ++i) {
            for (int l = 0; l < g[q].Nbr; ++l) {
                g[q].S[l][i] = static_cast<float>(w[i * G + q][l]);
            }
        }
    }
}

// The block of G vectors: inputs into w (and w2 for the notch), the stages, outputs.
template <int L, int G, Chaine M>
[[gnu::always_inline]] inline void PasChaines(Chaines<L>* g, double* lanes, int64_t n) {
    using D = typename Chaines<L>::D;
    D* w = reinterpret_cast<D*>(lanes);
    D* w2 = w + n * G;
    EntreesLanes<L, G>(g, w, n);
    if constexpr (M == Chaine::Coupe) {
        std::copy(w, w + n * G, w2);
    }
    for (int k = 0; k < 4; ++k) {
        if constexpr (M != Chaine::Haut) {
            EtageBasChaines<L, G>(g, k, w, n);
        }
        if constexpr (M == Chaine::Bande) {
            EtageHautChaines<L, G>(g, k, w, n);
        }
    }
    if constexpr (M != Chaine::Bande) {
        for (int k = 0; k < 4; ++k) {
            EtageHautChaines<L, G>(g, k, M == Chaine::Coupe ? w2 : w, n);
        }
    }
    if constexpr (M == Chaine::Coupe) {
        for (int64_t j = 0; j < n * G; ++j) {
            w[j] = w[j] + w2[j];
        }
    }
    SortiesLanes<L, G>(g, w, n);
}

template <int L, Chaine M>
[[gnu::always_inline]] inline void PasChaines(Chaines<L>* g, int groupes, double* lanes, int64_t n) {
    static_assert(kVecteursChaines == 4);
    // Each kind of pass apart (JeuInstructions.h).
    constexpr jeu::Niveau N = jeu::kNiveauDe<typename Chaines<L>::D>;
    switch (groupes) {
    case 1:
        jeu::APart<N>([&]() __attribute__((always_inline)) { PasChaines<L, 1, M>(g, lanes, n); });
        break;
    case 2:
        jeu::APart<N>([&]() __attribute__((always_inline)) { PasChaines<L, 2, M>(g, lanes, n); });
        break;
    case 3:
        jeu::APart<N>([&]() __attribute__((always_inline)) { PasChaines<L, 3, M>(g, lanes, n); });
        break;
    default:
        jeu::APart<N>([&]() __attribute__((always_inline)) { PasChaines<L, 4, M>(g, lanes, n); });
        break;
    }
}

} // namespace

template <int L> [[gnu::always_inline]] inline void CFiltrage::GroupesChaines() {
    const int64_t n = TailleBloc;
    constexpr int64_t kParPassage = kVecteursChaines * L;
    for (int64_t t = 0; t < kTypesChaines; ++t) {
        const int64_t nbr = NbrDifferesChaines[t];
        for (int64_t debut = 0; debut < nbr; debut += kParPassage) {
            Chaines<L> q[kVecteursChaines];
            for (int64_t r = 0; r < kParPassage && debut + r < nbr; ++r) {
                const DiffereChaine& d = DifferesChaines[t][debut + r];
                const Voix& v = Voies[d.Voix];
                Chaines<L>& g = q[r / L];
                const auto l = static_cast<int>(r % L);
                g.Gain[l] = d.C.GainHaut;
                g.Pole[l] = d.C.PoleHaut;
                g.PoleBas[l] = d.C.PoleBas;
                for (int k = 0; k < 4; ++k) {
                    g.Xp[k][l] = v.HautEntree[k];
                    g.Yp[k][l] = v.HautSortie[k];
                    g.Bas[k][l] = v.BasSortie[k];
                }
                g.E[l] = d.Entree;
                g.S[l] = d.Sortie;
                g.Nbr = l + 1;
            }
            const auto groupes = static_cast<int>((std::min(kParPassage, nbr - debut) + L - 1) / L);
            for (int k = 0; k < groupes; ++k) {
                q[k].Complete();
            }
            if (t == 0) {
                PasChaines<L, Chaine::Haut>(q, groupes, BufferLanes, n);
            } else if (t == 1) {
                PasChaines<L, Chaine::Bande>(q, groupes, BufferLanes, n);
            } else {
                PasChaines<L, Chaine::Coupe>(q, groupes, BufferLanes, n);
            }
            for (int64_t r = 0; r < kParPassage && debut + r < nbr; ++r) {
                Voix& v = Voies[DifferesChaines[t][debut + r].Voix];
                const Chaines<L>& g = q[r / L];
                const auto l = static_cast<int>(r % L);
                for (int k = 0; k < 4; ++k) {
                    v.HautEntree[k] = static_cast<float>(g.Xp[k][l]);
                    v.HautSortie[k] = static_cast<float>(g.Yp[k][l]);
                    // The high-pass (type 13) keeps its low-pass chain as it stands.
                    if (t != 0) {
                        v.BasSortie[k] = g.Bas[k][l];
                    }
                }
            }
        }
        NbrDifferesChaines[t] = 0;
    }
}

// ---- Biquads, several voices at once ----
//
// The sample loop of EtapeBiquad (coefficient glide toward the block's target, then the direct
// form) with one voice per lane of a vector of doubles, kVecteursBiquads vectors side by side:
// the same double operations in the same order on each lane.

namespace {

constexpr int kVecteursBiquads = 2;

template <int L> struct Biquads {
    using D = typename TypesDoubles<L>::D;
    D Courant[5], Cible[5]; // B0, B1, B2, A1, A2
    D X1, X2, Y1, Y2;
    const float* E[L];
    float* S[L];
    int Nbr; // lanes with a voice of their own; the others repeat lane 0 and are dropped

    // Lanes without a voice of their own take lane 0's.
    void Complete() {
        for (int l = Nbr; l < L; ++l) {
            for (int m = 0; m < 5; ++m) {
                Courant[m][l] = Courant[m][0];
                Cible[m][l] = Cible[m][0];
            }
            X1[l] = X1[0];
            X2[l] = X2[0];
            Y1[l] = Y1[0];
            Y2[l] = Y2[0];
            E[l] = E[0];
        }
    }
};

template <int L, int G>
[[gnu::always_inline]] inline void PasBiquads(Biquads<L>* g, double* lanes, double glisse, int64_t n) {
    using D = typename TypesDoubles<L>::D;
    D* w = reinterpret_cast<D*>(lanes);
    EntreesLanes<L, G>(g, w, n);
    D c[G][5], t[G][5], x1[G], x2[G], y1[G], y2[G];
    for (int q = 0; q < G; ++q) {
        for (int m = 0; m < 5; ++m) {
            c[q][m] = g[q].Courant[m];
            t[q][m] = g[q].Cible[m];
        }
        x1[q] = g[q].X1;
        x2[q] = g[q].X2;
        y1[q] = g[q].Y1;
        y2[q] = g[q].Y2;
    }
    const D k = D{} + glisse;
    for (int64_t i = 0; i < n; ++i) {
        for (int q = 0; q < G; ++q) {
            for (int m = 0; m < 5; ++m) {
                c[q][m] += k * (t[q][m] - c[q][m]);
            }
            const D x = w[i * G + q];
            const D y = c[q][0] * x + c[q][1] * x1[q] + c[q][2] * x2[q] - c[q][3] * y1[q] - c[q][4] * y2[q];
            x2[q] = x1[q];
            x1[q] = x;
            y2[q] = y1[q];
            y1[q] = y;
            w[i * G + q] = y;
        }
    }
    for (int q = 0; q < G; ++q) {
        for (int m = 0; m < 5; ++m) {
            g[q].Courant[m] = c[q][m];
        }
        g[q].X1 = x1[q];
        g[q].X2 = x2[q];
        g[q].Y1 = y1[q];
        g[q].Y2 = y2[q];
    }
    SortiesLanes<L, G>(g, w, n);
}

} // namespace

template <int L> [[gnu::always_inline]] inline void CFiltrage::GroupesBiquads() {
    const int64_t n = TailleBloc;
    constexpr int64_t kParPassage = kVecteursBiquads * L;
    static_assert(kVecteursBiquads == 2);
    for (int64_t debut = 0; debut < NbrDifferesBiquads; debut += kParPassage) {
        Biquads<L> q[kVecteursBiquads];
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferesBiquads; ++r) {
            const DiffereBiquad& d = DifferesBiquads[debut + r];
            const Voix& v = Voies[d.Voix];
            Biquads<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            const double courant[5] = {v.Courant.B0, v.Courant.B1, v.Courant.B2, v.Courant.A1, v.Courant.A2};
            const double cible[5] = {v.Cible.B0, v.Cible.B1, v.Cible.B2, v.Cible.A1, v.Cible.A2};
            for (int m = 0; m < 5; ++m) {
                g.Courant[m][l] = courant[m];
                g.Cible[m][l] = cible[m];
            }
            g.X1[l] = v.X1;
            g.X2[l] = v.X2;
            g.Y1[l] = v.Y1;
            g.Y2[l] = v.Y2;
            g.E[l] = d.Entree;
            g.S[l] = d.Sortie;
            g.Nbr = l + 1;
        }
        const auto groupes =
            static_cast<int>((std::min(kParPassage, NbrDifferesBiquads - debut) + L - 1) / L);
        for (int k = 0; k < groupes; ++k) {
            q[k].Complete();
        }
        // Each kind of pass apart (JeuInstructions.h).
        constexpr jeu::Niveau N = jeu::kNiveauDe<typename Biquads<L>::D>;
        if (groupes == 2) {
            jeu::APart<N>([&]() __attribute__((always_inline)) {
                PasBiquads<L, 2>(q, BufferLanes, kGlisseCoef, n);
            });
        } else {
            jeu::APart<N>([&]() __attribute__((always_inline)) {
                PasBiquads<L, 1>(q, BufferLanes, kGlisseCoef, n);
            });
        }
        for (int64_t r = 0; r < kParPassage && debut + r < NbrDifferesBiquads; ++r) {
            Voix& v = Voies[DifferesBiquads[debut + r].Voix];
            const Biquads<L>& g = q[r / L];
            const auto l = static_cast<int>(r % L);
            v.Courant = {g.Courant[0][l], g.Courant[1][l], g.Courant[2][l], g.Courant[3][l], g.Courant[4][l]};
            v.X1 = static_cast<float>(g.X1[l]);
            v.X2 = static_cast<float>(g.X2[l]);
            v.Y1 = static_cast<float>(g.Y1[l]);
            v.Y2 = static_cast<float>(g.Y2[l]);
        }
    }
    NbrDifferesBiquads = 0;
}

// ---- The voices set aside, by instruction set ----
//
// Written once, compiled for the baseline (ladder low-pass: four float lanes; chains and
// biquads: two double lanes), for AVX2 (eight, four) and for AVX-512 (sixteen, eight), each
// picked by the processor's instruction set (JeuInstructions.h); none contracts a product and a
// sum into one rounding, so all give the same bits.
void CFiltrage::FiltrageGroupes() {
    jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
        constexpr jeu::Niveau N = forme.value;
        constexpr int kFlottants = jeu::kOctets<N> / sizeof(float);
        constexpr int kDoubles = jeu::kOctets<N> / sizeof(double);
        GroupesLowZalk<kFlottants>();
        GroupesChaines<kDoubles>();
        GroupesBiquads<kDoubles>();
    });
}
