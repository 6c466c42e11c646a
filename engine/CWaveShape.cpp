// CWaveShape: oversampled arctangent soft clipper.
//
// Per input sample x of a channel:
//   1. Interpolation by 2, polyphase. Zero-stuffing x to twice the rate and filtering with h
//      gives two outputs per input; each uses every other tap. With w[0..31] the 32 inputs
//      before the newest (oldest first):
//          u0 = 2 sum_k w[k] h[63 - 2k],   u1 = 2 sum_k w[k] h[64 - 2k]
//      (taps h[1]..h[64]; the factor 2 restores the level lost to the stuffed zeros). The newest
//      input joins from the next sample on, which makes the interpolator's delay a whole number
//      of input samples. DC gain: 2 x (sum of h[1], h[3] .. h[63]) = 1.0071.
//   2. Shaping: u0 = S(u0), u1 = S(u1), S = atan by table.
//   3. Decimation by 2: the shaped values go into a second ring at twice the rate; the output is
//      the full 66-tap kernel over the last 66 of them, taken once per input sample. DC gain
//      1.0063.
// The sums run in double precision and are rounded to float once.
//
// Mirrored rings: every value is written twice, 256 positions apart, into a 512-value ring, so
// the last 256 values always lie contiguously just below the write position P1 and the sums
// need no wrap test.
#include "engine/CWaveShape.h"

#include "engine/TableMidi.h"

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

// Writes v at both positions of a mirrored ring and advances them.
inline void Ecrit(float* anneau, int64_t& p1, int64_t& p2, float v) {
    anneau[p1++] = v;
    anneau[p2++] = v;
}

} // namespace

CWaveShape::CWaveShape() = default;

CWaveShape::~CWaveShape() {
    Fin();
}

int64_t CWaveShape::Init(int64_t freqEch) {
    Fin();
    FreqEch = static_cast<float>(freqEch);

    Anneaux = AlloueFloats(2 * kNbrCanaux * kTailleAnneau);
    if (Anneaux == nullptr)
        return 1;
    for (int64_t c = 0; c < kNbrCanaux; ++c) {
        Canal& canal = Canaux[c];
        canal.Interpolation = Anneaux + (2 * c) * kTailleAnneau;
        canal.Decimation = Anneaux + (2 * c + 1) * kTailleAnneau;
        canal.P1Interpolation = kRetourAnneau;
        canal.P2Interpolation = 0;
        canal.P1Decimation = kRetourAnneau;
        canal.P2Decimation = 0;
    }

    Table = TableAtan();
    ValeurHaut = Table[kTailleTable - 1];
    ValeurBas = Table[0];
    return 0;
}

void CWaveShape::Fin() {
    delete[] Anneaux;
    Anneaux = nullptr;
    for (Canal& canal : Canaux) {
        canal.Interpolation = nullptr;
        canal.Decimation = nullptr;
    }
}

void CWaveShape::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
}

void CWaveShape::ReInit(int64_t canal) {
    if (canal < 0 || canal >= kNbrCanaux || Anneaux == nullptr)
        return;
    Canal& c = Canaux[canal];
    std::memset(c.Interpolation, 0, kTailleAnneau * sizeof(float));
    std::memset(c.Decimation, 0, kTailleAnneau * sizeof(float));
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

void CWaveShape::Traitement(float* echantillons, int64_t nbr, int64_t canal) {
    if (canal < 0 || canal >= kNbrCanaux || Anneaux == nullptr || Table == nullptr)
        return;
    Canal& c = Canaux[canal];
    const double* h = Noyau();
    constexpr int64_t kPrisesInterpolation = kPrisesPhase - 1; // 32: h[1]..h[64] in two halves

    for (int64_t n = 0; n < nbr; ++n) {
        // 1. Interpolation: the 32 inputs before the one just written, oldest first.
        Ecrit(c.Interpolation, c.P1Interpolation, c.P2Interpolation, echantillons[n]);
        if (c.P1Interpolation >= kTailleAnneau) {
            c.P1Interpolation = kRetourAnneau;
            c.P2Interpolation = 0;
        }
        const float* w = c.Interpolation + c.P1Interpolation - 1 - kPrisesInterpolation;
        double s0 = 0.0;
        double s1 = 0.0;
        for (int64_t k = 0; k < kPrisesInterpolation; ++k) {
            s0 += static_cast<double>(w[k]) * h[63 - 2 * k];
            s1 += static_cast<double>(w[k]) * h[64 - 2 * k];
        }
        const float u0 = Forme(2.0f * static_cast<float>(s0));
        const float u1 = Forme(2.0f * static_cast<float>(s1));

        // 3. Decimation over the last 66 shaped values, oldest first (u1 is the newest).
        Ecrit(c.Decimation, c.P1Decimation, c.P2Decimation, u0);
        Ecrit(c.Decimation, c.P1Decimation, c.P2Decimation, u1);
        if (c.P1Decimation >= kTailleAnneau) {
            c.P1Decimation = kRetourAnneau;
            c.P2Decimation = 0;
        }
        const float* d = c.Decimation + c.P1Decimation - kTailleNoyau;
        double s = 0.0;
        for (int64_t k = 0; k < kTailleNoyau; ++k)
            s += static_cast<double>(d[k]) * h[kTailleNoyau - 1 - k];
        echantillons[n] = static_cast<float>(s);
    }
}
