// CWaveShape: oversampled arctangent soft clipper.
//
// Per input sample x[n] of a channel:
//   1. Interpolation by 2, polyphase. Zero-stuffing x to twice the rate and filtering with h
//      gives two outputs per input; each uses every other tap. With w[k] = x[n - 32 + k], the 32
//      inputs before the newest (oldest first):
//          u0[n] = 2 sum_k w[k] h[63 - 2k],   u1[n] = 2 sum_k w[k] h[64 - 2k]
//      (taps h[1]..h[64]; the factor 2 restores the level lost to the stuffed zeros). The newest
//      input joins from the next sample on, which makes the interpolator's delay a whole number
//      of input samples. DC gain: 2 x (sum of h[1], h[3] .. h[63]) = 1.0071.
//   2. Shaping: u0 = S(u0), u1 = S(u1), S = atan by table.
//   3. Decimation by 2: with y the shaped values at twice the rate (y[2n] = u0[n],
//      y[2n + 1] = u1[n]), the output is the full 66-tap kernel over the last 66 of them:
//          out[n] = sum_k y[2n - 64 + k] h[65 - k],  k = 0..65
//      DC gain 1.0063.
// Each sum runs in double precision, term after term in the order above, and is rounded to
// float once.
//
// Nothing feeds back, so a block is computed stage by stage: the interpolation sums of all its
// samples, then the shaping, then the decimation sums. A stage works on a pass of samples side by
// side (term k of every sample, then term k + 1), two, four or eight to a vector by instruction
// set, with every sum of the pass held in a register for all its terms and the inputs converted to
// double once rather than at every term; each single sum still adds its terms in the same order as
// one sample at a time would, with the same products: the output is the same to the bit. The
// decimation takes the even and the odd outputs side by side, one vector load serving an even
// sum's term k and an odd sum's term k - 2, which read the same value (SommesBloc.h, Decime2).
// Between blocks a channel keeps the last 32 inputs and the last 64 shaped values.
//
// This is the plain form, the reference of the fast form in use (CWaveShapeReplie.cpp: the same
// filters with their sums folded on the kernel's symmetry, within 1e-6 of full scale of these);
// tests select it with the switch WaveShapeNonReplie (ReglagesEssai.h).
#include "engine/CWaveShape.h"
#include "engine/CWaveShapeFormes.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"

#include "engine/SommesBloc.h"
#include "engine/TableMidi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The kernel h[0..65] (symmetric: h[65 - i] = h[i]).
const double* Noyau() {
    return sTableMidi.NoyauDemiBande2;
}

// The shaping table, built once per process on first use (the initialisation of a function-local
// static is thread-safe) and only read afterwards, so instances on different threads share it
// without a race. Entry i = atan((i - 8192) x 20 / 16384): -10 .. +10 in steps of 1/819.2.
struct TableForme {
    float Valeurs[CWaveShape::kTailleTable];
};

TableForme ConstruitTable() {
    TableForme t{};
    for (int64_t i = 0; i < CWaveShape::kTailleTable; ++i) {
        t.Valeurs[i] = static_cast<float>(std::atan(static_cast<double>(i - CWaveShape::kCentreTable) * 20.0 /
                                                    static_cast<double>(CWaveShape::kTailleTable)));
    }
    return t;
}

const float* TableAtan() {
    static const TableForme table = ConstruitTable();
    return table.Valeurs;
}

} // namespace

CWaveShape::CWaveShape() = default;

CWaveShape::~CWaveShape() {
    Fin();
}

int64_t CWaveShape::Init(int64_t freqEch, bool memoire) {
    Fin();
    FreqEch = static_cast<float>(freqEch);

    Historiques = contrat::AlloueTableau<float>(kNbrCanaux * kTailleHistorique);
    if (Historiques == nullptr) {
        return 1;
    }
    if (memoire) {
        Memoires = contrat::AlloueTableau<float>(kNbrCanaux * kTailleMemoire);
        if (Memoires == nullptr) {
            Fin();
            return 1;
        }
        for (int64_t c = 0; c < kNbrCanaux; ++c) {
            float* m = Memoires + c * kTailleMemoire;
            Derniers[c] = Memoire{m, m + kTailleHistorique, m + 2 * kTailleHistorique,
                                  m + 2 * kTailleHistorique + kBlocMax, 0};
        }
    }
    for (int64_t c = 0; c < kNbrCanaux; ++c) {
        float* h = Historiques + c * kTailleHistorique;
        Canaux[c].Entrees = h;
        Canaux[c].Pairs = h + kPrisesInterpolation;
        Canaux[c].Impairs = h + kPrisesInterpolation + kDemiHistoriqueFormes;
    }

    Table = TableAtan();
    ValeurHaut = Table[kTailleTable - 1];
    ValeurBas = Table[0];
    return 0;
}

void CWaveShape::Fin() {
    delete[] Historiques;
    Historiques = nullptr;
    delete[] Memoires;
    Memoires = nullptr;
    for (Canal& canal : Canaux) {
        canal = Canal{};
    }
    for (Memoire& m : Derniers) {
        m = Memoire{};
    }
}

void CWaveShape::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
}

void CWaveShape::ReInit(int64_t canal) {
    if (canal < 0 || canal >= kNbrCanaux || Historiques == nullptr) {
        return;
    }
    std::memset(Canaux[canal].Entrees, 0, kTailleHistorique * sizeof(float));
}

float CWaveShape::Forme(float x) const {
    if (x >= kLimiteTable) {
        return ValeurHaut;
    }
    if (x < -kLimiteTable) {
        return ValeurBas;
    }
    if (std::isnan(x)) {
        return 0.0f;
    }
    const float p = x * kEchelleTable + static_cast<float>(kCentreTable);
    // The last cell's right neighbour (atan(10)) is not in the table: read the top entry there,
    // as at 10 and beyond.
    if (!(p < static_cast<float>(kTailleTable - 1))) {
        return ValeurHaut;
    }
    if (!(p > 0.0f)) {
        return ValeurBas;
    }
    const auto i = static_cast<int64_t>(p);
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * Table[i] + f * Table[i + 1];
}

// GCC 12 takes the pass arrays below (each read only where a pass wrote it) for uninitialised
// reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// The terms of the two filters, in the order of their sums (see the top of this file): the
// interpolation's offsets into X and the coefficients of u0 and u1; the decimation's coefficients.
struct Termes {
    int64_t OInterpolation[CWaveShape::kPrisesInterpolation];
    double CInterpolation[2 * CWaveShape::kPrisesInterpolation]; // u0's and u1's, term by term
    double CDecimation[CWaveShape::kTailleNoyau];
};

Termes ConstruitTermes() {
    const double* h = Noyau();
    Termes t{};
    for (int64_t k = 0; k < CWaveShape::kPrisesInterpolation; ++k) {
        t.OInterpolation[k] = k;
        t.CInterpolation[2 * k] = h[63 - 2 * k];
        t.CInterpolation[2 * k + 1] = h[64 - 2 * k];
    }
    for (int64_t k = 0; k < CWaveShape::kTailleNoyau; ++k) {
        t.CDecimation[k] = h[CWaveShape::kTailleNoyau - 1 - k];
    }
    return t;
}

const Termes& TermesFiltres() {
    static const Termes termes = ConstruitTermes();
    return termes;
}

} // namespace

// The three stages of a block with the vectors and the shaping of instruction set N; inlined into
// the form of each set, which gives it its registers (the same bits with every set).
template <jeu::Niveau N>
[[gnu::always_inline]] inline void CWaveShape::Etapes(float* x, int64_t m, Canal& c) const {
    using V = jeu::Doubles<N>;
    const Termes& termes = TermesFiltres();
    constexpr int64_t P = kPrisesInterpolation;
    constexpr int64_t D = kDemiHistoriqueFormes;
    constexpr int64_t kMax = 96; // samples of the longest passes over kBlocMax
    static_assert(sommes::Arrondi<sommes::V8d>(kBlocMax) <= kMax);
    const int64_t mPasses = sommes::Arrondi<V>(m);

    // 1. Interpolation. X: the 32 inputs before the block, then the block, in double (the
    // conversion each product would make), then zeros up to the end of the last pass; sample n
    // reads X[n .. n + 31].
    double X[P + kMax];
    for (int64_t i = 0; i < P; ++i) {
        X[i] = static_cast<double>(c.Entrees[i]);
    }
    for (int64_t i = 0; i < m; ++i) {
        X[P + i] = static_cast<double>(x[i]);
    }
    for (int64_t i = P + m; i < P + mPasses; ++i) {
        X[i] = 0.0;
    }
    double s0[kMax];
    double s1[kMax];
    {
        double* sorties[2] = {s0, s1};
        sommes::Fir<V, 2>(X, termes.OInterpolation, termes.CInterpolation, P, m, sorties);
    }

    // 2. Shaping, into the even (u0) and odd (u1) values at twice the rate, behind the 32 of
    // each kept from before the block (room for the last pass of the shaping and of the
    // decimation after the block).
    constexpr int64_t kPhases = kBlocMax / 2 + (kTailleNoyau + 1) / 4; // see 3.
    float pairs[2 * kPhases];
    float impairs[2 * kPhases];
    static_assert(2 * kPhases >= D + kBlocMax);
    std::memcpy(pairs, c.Pairs, D * sizeof(float));
    std::memcpy(impairs, c.Impairs, D * sizeof(float));
    for (int64_t i = m; i < (m + 15) / 16 * 16; ++i) {
        s0[i] = s1[i] = 0.0; // the last pass of the shaping's lanes
    }
    formes::Courbes<N>(*this, Table, ValeurHaut, ValeurBas, s0, s1, pairs + D, impairs + D, m);
    // 3. Decimation: sample n is the sum over k of h[65 - k] Y[2n + k], Y the values at twice the
    // rate from the 64 kept (Y[2i] = pairs[i], Y[2i + 1] = impairs[i]), in its four phases
    // F[r][q] = Y[4q + r] in double, with zeros after the block up to the end of the last pass.
    const int64_t nbrPhases = sommes::ArrondiDemi<V>(m) + (kTailleNoyau + 1) / 4;
    for (int64_t i = D + m; i < 2 * nbrPhases; ++i) {
        pairs[i] = impairs[i] = 0.0f;
    }
    double phases[4][kPhases];
    double* const f[4] = {phases[0], phases[1], phases[2], phases[3]};
    sommes::Phases(pairs, impairs, nbrPhases, f);
    double sortiesPaires[kBlocMax / 2];
    double sortiesImpaires[kBlocMax / 2];
    sommes::Decime2<V>(f, termes.CDecimation, kTailleNoyau, m, sortiesPaires, sortiesImpaires);
    for (int64_t p = 0; p < m / 2; ++p) {
        x[2 * p] = static_cast<float>(sortiesPaires[p]);
        x[2 * p + 1] = static_cast<float>(sortiesImpaires[p]);
    }
    if (m % 2 != 0) {
        x[m - 1] = static_cast<float>(sortiesPaires[m / 2]);
    }

    // The channel's history for the next block (the inputs back from double: exact).
    for (int64_t i = 0; i < P; ++i) {
        c.Entrees[i] = static_cast<float>(X[m + i]);
    }
    std::memcpy(c.Pairs, pairs + m, D * sizeof(float));
    std::memcpy(c.Impairs, impairs + m, D * sizeof(float));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void CWaveShape::TraitementSimple(float* echantillons, int64_t nbr, Canal& canal) const {
    jeu::ParNiveau([&](auto forme) __attribute__((always_inline)) {
        for (int64_t debut = 0; debut < nbr; debut += kBlocMax) {
            Etapes<forme.value>(echantillons + debut, std::min(nbr - debut, kBlocMax), canal);
        }
    });
}

void CWaveShape::Traitement(float* echantillons, int64_t nbr, int64_t canal) {
    if (canal < 0 || canal >= kNbrCanaux || Historiques == nullptr || Table == nullptr) {
        return;
    }
    Memoire& memoire = Derniers[canal];
    const bool garde = Memoires != nullptr && nbr > 0 && nbr <= kBlocMax;
    if (Memoires != nullptr) {
        memoire.Nbr = 0;
    }
    if (garde) {
        std::memcpy(memoire.Avant, Canaux[canal].Entrees, kTailleHistorique * sizeof(float));
        std::memcpy(memoire.Entree, echantillons, static_cast<size_t>(nbr) * sizeof(float));
    }
    if (sEssai.WaveShapeNonReplie) {
        TraitementSimple(echantillons, nbr, Canaux[canal]);
    } else {
        TraitementReplie(echantillons, nbr, Canaux[canal]);
    }
    if (garde) {
        std::memcpy(memoire.Apres, Canaux[canal].Entrees, kTailleHistorique * sizeof(float));
        std::memcpy(memoire.Sortie, echantillons, static_cast<size_t>(nbr) * sizeof(float));
        memoire.Nbr = nbr;
    }
}

void CWaveShape::TraitementComme(const CWaveShape& modele, float* echantillons, int64_t nbr, int64_t canal) {
    // The same state and the same input, bit for bit, give the same arithmetic and so the same
    // output and the same state after (whatever the sign of a zero or the payload of a NaN).
    if (canal >= 0 && canal < kNbrCanaux && Historiques != nullptr && Table != nullptr &&
        modele.Memoires != nullptr && modele.Table != nullptr) {
        const Memoire& m = modele.Derniers[canal];
        float* etat = Canaux[canal].Entrees;
        const size_t octets = static_cast<size_t>(nbr) * sizeof(float);
        if (nbr > 0 && m.Nbr == nbr && std::memcmp(etat, m.Avant, kTailleHistorique * sizeof(float)) == 0 &&
            std::memcmp(echantillons, m.Entree, octets) == 0) {
            std::memcpy(echantillons, m.Sortie, octets);
            std::memcpy(etat, m.Apres, kTailleHistorique * sizeof(float));
            if (Memoires != nullptr) {
                Derniers[canal].Nbr = 0; // this shaper's own last block is no longer the one kept
            }
            return;
        }
    }
    Traitement(echantillons, nbr, canal);
}
