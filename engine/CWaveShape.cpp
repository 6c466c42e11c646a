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
// side (term k of every sample, then term k + 1), four to a vector, with every sum of the pass
// held in a register for all its terms and the inputs converted to double once rather than at
// every term; each single sum still adds its terms in the same order as one sample at a time
// would, with the same products: the output is the same to the bit. Between blocks a channel
// keeps the last 32 inputs and the last 64 shaped values.
#include "engine/CWaveShape.h"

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

// Allocates n zeroed floats, or answers null when memory ran out or the test seam refuses.
float* AlloueFloats(int64_t n) {
    if (CWaveShape::sRefuseAllocation != nullptr && CWaveShape::sRefuseAllocation())
        return nullptr;
    return new (std::nothrow) float[static_cast<size_t>(n)]();
}

// The shaping table, built once per process on first use (the initialisation of a function-local
// static is thread-safe) and only read afterwards, so instances on different threads share it
// without a race. Entry i = atan((i - 8192) x 20 / 16384): -10 .. +10 in steps of 1/819.2.
struct TableForme {
    float Valeurs[CWaveShape::kTailleTable];
};

TableForme ConstruitTable() {
    TableForme t{};
    for (int64_t i = 0; i < CWaveShape::kTailleTable; ++i)
        t.Valeurs[i] = static_cast<float>(std::atan(static_cast<double>(i - CWaveShape::kCentreTable) * 20.0 /
                                                    static_cast<double>(CWaveShape::kTailleTable)));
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

int64_t CWaveShape::Init(int64_t freqEch) {
    Fin();
    FreqEch = static_cast<float>(freqEch);

    Historiques = AlloueFloats(kNbrCanaux * kTailleHistorique);
    if (Historiques == nullptr)
        return 1;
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
    for (Canal& canal : Canaux)
        canal = Canal{};
}

void CWaveShape::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
}

void CWaveShape::ReInit(int64_t canal) {
    if (canal < 0 || canal >= kNbrCanaux || Historiques == nullptr)
        return;
    std::memset(Canaux[canal].Entrees, 0, kTailleHistorique * sizeof(float));
}

float CWaveShape::Forme(float x) const {
    if (x >= kLimiteTable)
        return ValeurHaut;
    if (x < -kLimiteTable)
        return ValeurBas;
    if (std::isnan(x))
        return 0.0f;
    const float p = x * kEchelleTable + static_cast<float>(kCentreTable);
    // The last cell's right neighbour (atan(10)) is not in the table: read the top entry there,
    // as at 10 and beyond.
    if (!(p < static_cast<float>(kTailleTable - 1)))
        return ValeurHaut;
    if (!(p > 0.0f))
        return ValeurBas;
    const auto i = static_cast<int64_t>(p);
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * Table[i] + f * Table[i + 1];
}

namespace {

// Four doubles side by side (one AVX2 register; two SSE2 registers in the baseline clone).
// Element-wise arithmetic on them is the scalar arithmetic of each element.
using V4d = double __attribute__((vector_size(32)));
constexpr int64_t kLargeur = 4;
// Samples per pass: 24 (6 vectors), whose sums stay in registers for the whole of their terms
// on AVX2's 16 registers (12 for the interpolation: u0 and u1).
constexpr int64_t kPasseInterpolation = 6 * kLargeur;
constexpr int64_t kPasseDecimation = 6 * kLargeur;

} // namespace

// Compiled twice, for AVX2 and for the baseline; the loader picks the one the processor runs.
// Neither contracts a product and a sum into one rounding (FMA is not enabled for either, and
// the engine is compiled without contraction), so both give the same bits.
__attribute__((target_clones("avx2", "default"))) void CWaveShape::TraitementBloc(float* x, int64_t m,
                                                                                  Canal& c) const {
    const double* h = Noyau();
    constexpr int64_t P = kPrisesInterpolation;
    constexpr int64_t D = kDemiHistoriqueFormes;

    // 1. Interpolation. X: the 32 inputs before the block, then the block, in double (the
    // conversion each product would make), then zeros up to the end of the last pass; sample n
    // reads X[n .. n + 31]. Each pass keeps its 2 x 24 sums in registers over the 32 terms.
    constexpr int64_t kMaxInterpolation = (kBlocMax + kPasseInterpolation - 1) / kPasseInterpolation *
                                          kPasseInterpolation;
    double X[P + kMaxInterpolation];
    for (int64_t i = 0; i < P; ++i)
        X[i] = static_cast<double>(c.Entrees[i]);
    for (int64_t i = 0; i < m; ++i)
        X[P + i] = static_cast<double>(x[i]);
    const int64_t m1 = (m + kPasseInterpolation - 1) / kPasseInterpolation * kPasseInterpolation;
    for (int64_t i = P + m; i < P + m1; ++i)
        X[i] = 0.0;
    double s0[kMaxInterpolation];
    double s1[kMaxInterpolation];
    for (int64_t n0 = 0; n0 < m; n0 += kPasseInterpolation) {
        constexpr int64_t V = kPasseInterpolation / kLargeur;
        V4d a0[V] = {}, a1[V] = {};
        for (int64_t k = 0; k < P; ++k) {
            const double c0 = h[63 - 2 * k], c1 = h[64 - 2 * k];
            const V4d h0 = {c0, c0, c0, c0};
            const V4d h1 = {c1, c1, c1, c1};
            const double* w = X + n0 + k;
            for (int64_t j = 0; j < V; ++j) {
                V4d e;
                std::memcpy(&e, w + kLargeur * j, sizeof e);
                a0[j] += e * h0;
                a1[j] += e * h1;
            }
        }
        for (int64_t j = 0; j < V; ++j)
            for (int64_t l = 0; l < kLargeur; ++l) {
                s0[n0 + kLargeur * j + l] = a0[j][l];
                s1[n0 + kLargeur * j + l] = a1[j][l];
            }
    }

    // 2. Shaping, into the even (u0) and odd (u1) values at twice the rate, behind the 32 of
    // each kept from before the block; in float for the history and in double for the
    // decimation, with zeros after them up to the end of its last pass.
    constexpr int64_t kMaxDecimation = (kBlocMax + kPasseDecimation - 1) / kPasseDecimation * kPasseDecimation;
    float pairs[D + kBlocMax];
    float impairs[D + kBlocMax];
    std::memcpy(pairs, c.Pairs, D * sizeof(float));
    std::memcpy(impairs, c.Impairs, D * sizeof(float));
    for (int64_t n = 0; n < m; ++n) {
        pairs[D + n] = Forme(2.0f * static_cast<float>(s0[n]));
        impairs[D + n] = Forme(2.0f * static_cast<float>(s1[n]));
    }
    double Y0[D + kMaxDecimation];
    double Y1[D + kMaxDecimation];
    for (int64_t i = 0; i < D + m; ++i) {
        Y0[i] = static_cast<double>(pairs[i]);
        Y1[i] = static_cast<double>(impairs[i]);
    }
    const int64_t m3 = (m + kPasseDecimation - 1) / kPasseDecimation * kPasseDecimation;
    for (int64_t i = D + m; i < D + m3; ++i)
        Y0[i] = Y1[i] = 0.0;

    // 3. Decimation: term k of sample n is y[2n - 64 + k], an even value (Y0[n + k / 2]) for
    // even k and an odd one (Y1[n + k / 2]) for odd k. Each pass keeps its 24 sums in registers
    // over the 66 terms, taken in the order of k.
    for (int64_t n0 = 0; n0 < m; n0 += kPasseDecimation) {
        constexpr int64_t V = kPasseDecimation / kLargeur;
        V4d a[V] = {};
        for (int64_t k = 0; k < kTailleNoyau; k += 2) {
            const double cp = h[kTailleNoyau - 1 - k], ci = h[kTailleNoyau - 2 - k];
            const V4d hp = {cp, cp, cp, cp};
            const V4d hi = {ci, ci, ci, ci};
            const double* yp = Y0 + n0 + k / 2;
            const double* yi = Y1 + n0 + k / 2;
            for (int64_t j = 0; j < V; ++j) {
                V4d e;
                std::memcpy(&e, yp + kLargeur * j, sizeof e);
                a[j] += e * hp;
            }
            for (int64_t j = 0; j < V; ++j) {
                V4d e;
                std::memcpy(&e, yi + kLargeur * j, sizeof e);
                a[j] += e * hi;
            }
        }
        const int64_t fin = std::min(m - n0, kPasseDecimation);
        for (int64_t j = 0; j < V; ++j)
            for (int64_t l = 0; l < kLargeur; ++l)
                if (kLargeur * j + l < fin)
                    x[n0 + kLargeur * j + l] = static_cast<float>(a[j][l]);
    }

    // The channel's history for the next block (the inputs back from double: exact).
    for (int64_t i = 0; i < P; ++i)
        c.Entrees[i] = static_cast<float>(X[m + i]);
    std::memcpy(c.Pairs, pairs + m, D * sizeof(float));
    std::memcpy(c.Impairs, impairs + m, D * sizeof(float));
}

void CWaveShape::Traitement(float* echantillons, int64_t nbr, int64_t canal) {
    if (canal < 0 || canal >= kNbrCanaux || Historiques == nullptr || Table == nullptr)
        return;
    for (int64_t debut = 0; debut < nbr; debut += kBlocMax)
        TraitementBloc(echantillons + debut, std::min(nbr - debut, kBlocMax), Canaux[canal]);
}
