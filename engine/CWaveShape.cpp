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
// samples, then the shaping, then the decimation sums. Each stage accumulates the sums of all
// samples side by side (term k of every sample, then term k + 1), which the compiler turns into
// vector operations, while every single sum still adds its terms in the same order as one
// sample at a time would: the output is the same to the bit. Between blocks a channel keeps the
// last 32 inputs and the last 64 shaped values.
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

// Compiled twice, for AVX2 (four sums per vector instead of two) and for the baseline; the
// loader picks the one the processor runs. Neither contracts a product and a sum into one
// rounding (FMA is not enabled for either), so both give the same bits.
__attribute__((target_clones("avx2", "default"))) void CWaveShape::TraitementBloc(float* x, int64_t m,
                                                                                  Canal& c) const {
    const double* h = Noyau();

    // 1. Interpolation. X: the 32 inputs before the block, then the block; sample n reads
    // X[n .. n + 31].
    float X[kPrisesInterpolation + kBlocMax];
    std::memcpy(X, c.Entrees, kPrisesInterpolation * sizeof(float));
    std::memcpy(X + kPrisesInterpolation, x, static_cast<size_t>(m) * sizeof(float));
    double s0[kBlocMax] = {};
    double s1[kBlocMax] = {};
    for (int64_t k = 0; k < kPrisesInterpolation; ++k) {
        const double h0 = h[63 - 2 * k];
        const double h1 = h[64 - 2 * k];
        const float* w = X + k;
        for (int64_t n = 0; n < m; ++n) {
            s0[n] += static_cast<double>(w[n]) * h0;
            s1[n] += static_cast<double>(w[n]) * h1;
        }
    }

    // 2. Shaping, into the even (u0) and odd (u1) values at twice the rate, behind the 32 of
    // each kept from before the block.
    float pairs[kDemiHistoriqueFormes + kBlocMax];
    float impairs[kDemiHistoriqueFormes + kBlocMax];
    std::memcpy(pairs, c.Pairs, kDemiHistoriqueFormes * sizeof(float));
    std::memcpy(impairs, c.Impairs, kDemiHistoriqueFormes * sizeof(float));
    for (int64_t n = 0; n < m; ++n) {
        pairs[kDemiHistoriqueFormes + n] = Forme(2.0f * static_cast<float>(s0[n]));
        impairs[kDemiHistoriqueFormes + n] = Forme(2.0f * static_cast<float>(s1[n]));
    }

    // 3. Decimation: term k of sample n is y[2n - 64 + k], an even value for even k and an odd
    // one for odd k.
    double s[kBlocMax] = {};
    for (int64_t k = 0; k < kTailleNoyau; ++k) {
        const double hk = h[kTailleNoyau - 1 - k];
        const float* y = (k % 2 == 0 ? pairs : impairs) + k / 2;
        for (int64_t n = 0; n < m; ++n)
            s[n] += static_cast<double>(y[n]) * hk;
    }
    for (int64_t n = 0; n < m; ++n)
        x[n] = static_cast<float>(s[n]);

    // The channel's history for the next block.
    std::memcpy(c.Entrees, X + m, kPrisesInterpolation * sizeof(float));
    std::memcpy(c.Pairs, pairs + m, kDemiHistoriqueFormes * sizeof(float));
    std::memcpy(c.Impairs, impairs + m, kDemiHistoriqueFormes * sizeof(float));
}

void CWaveShape::Traitement(float* echantillons, int64_t nbr, int64_t canal) {
    if (canal < 0 || canal >= kNbrCanaux || Historiques == nullptr || Table == nullptr)
        return;
    for (int64_t debut = 0; debut < nbr; debut += kBlocMax)
        TraitementBloc(echantillons + debut, std::min(nbr - debut, kBlocMax), Canaux[canal]);
}
