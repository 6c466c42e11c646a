// CGestionFifo: mirrored delay line with truncated, linear, allpass and spline reads.
//
// The line writes every sample twice, N apart, so the last N samples always lie contiguously
// behind the newest. A read at t ms takes d = t x samples per ms, held within the line's depth,
// and interpolates at its fraction f: truncated x0, linear (1 - f) x0 + f x1, the allpass
// y = x1 + (1 - f)(x0 - y_prev), or the sign-reversed quadratic B-spline w0 x0 + w1 x1 + w2 x2
// (weights in CGestionFifoLecture.h; runs of spline reads in CGestionFifoFormes.cpp).
#include "engine/CGestionFifo.h"
#include "engine/ContratModule.h"

#include "engine/CGestionFifoLecture.h"
#include "engine/JeuInstructions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace {

constexpr float kMsParSeconde = 0.001f;

} // namespace

int64_t CGestionFifo::Init(float freqEch, float delaiMaxMs) {
    LiberationFifo();
    FreqEch = freqEch;
    EchParMs = freqEch * kMsParSeconde;
    const float taille = delaiMaxMs * static_cast<float>(kEchParMsMax);
    // Truncated; a depth too small for the spline read (or undefined) gets the smallest line.
    N = (taille >= static_cast<float>(kTailleMin)) ? static_cast<int64_t>(taille) : kTailleMin;
    Taille2N = 2 * N;
    Dernier = N;
    Ecriture = N;
    Miroir = 0;
    EtatPasseTout = 0.0f;
    Mode = kModeSpline;
    return AllocationFifo();
}

int64_t CGestionFifo::AllocationFifo() {
    if (Buffer != nullptr) {
        return 0;
    }
    if (Taille2N <= 0) {
        return 1;
    }
    Buffer = contrat::AlloueTableau<float>(Taille2N);
    NulsEcrits = N;
    FaiblesEcrits = N;
    return Buffer == nullptr ? 1 : 0;
}

void CGestionFifo::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    EchParMs = freqEch * kMsParSeconde;
}

int64_t CGestionFifo::Parametrage(const ParamGestionFifo& param, int64_t sousCommande) {
    if (sousCommande == kCodeMode) {
        Mode = param.Mode;
    }
    return 0;
}

void CGestionFifo::EntreeFifo(float x) {
    if (Buffer == nullptr) {
        return;
    }
    Buffer[Ecriture] = x;
    Buffer[Miroir] = x;
    NulsEcrits = x == 0.0f ? NulsEcrits + 1 : 0;
    FaiblesEcrits = std::fabs(x) < kSeuilSilence ? FaiblesEcrits + 1 : 0;
    Dernier = Ecriture;
    ++Ecriture;
    ++Miroir;
    if (Ecriture >= Taille2N) {
        Ecriture = N;
        Miroir = 0;
    }
}

void CGestionFifo::EntreeFifoBloc(const float* x, int64_t n) {
    if (Buffer == nullptr) {
        return;
    }
    int64_t dernierNonNul = n - 1;
    while (dernierNonNul >= 0 && x[dernierNonNul] == 0.0f) {
        --dernierNonNul;
    }
    int64_t dernierFort = dernierNonNul;
    while (dernierFort >= 0 && std::fabs(x[dernierFort]) < kSeuilSilence) {
        --dernierFort;
    }
    // Zeros into a line holding only zeros change none of its samples.
    const bool copie = !(dernierNonNul < 0 && Muette());
    NulsEcrits = dernierNonNul < 0 ? NulsEcrits + n : n - 1 - dernierNonNul;
    FaiblesEcrits = dernierFort < 0 ? FaiblesEcrits + n : n - 1 - dernierFort;
    // In runs up to the end of the upper half, each copied to both halves.
    while (n > 0) {
        const int64_t k = std::min(n, Taille2N - Ecriture);
        if (copie) {
            std::copy(x, x + k, Buffer + Ecriture);
            std::copy(x, x + k, Buffer + Miroir);
        }
        Dernier = Ecriture + k - 1;
        Ecriture += k;
        Miroir += k;
        if (Ecriture >= Taille2N) {
            Ecriture = N;
            Miroir = 0;
        }
        x += k;
        n -= k;
    }
}

const float* CGestionFifo::Position(float t, int64_t voisins, float& f) const {
    return Buffer + (Dernier - fifo::Retard(t, EchParMs, static_cast<float>(N - 1 - voisins), f));
}

float CGestionFifo::SortieFifo(float t) {
    switch (Mode) {
    case kModeTronque:
        return SortieFifoTronc(t);
    case kModePasseTout:
        return SortieFifoPasseTout(t);
    case kModeSpline:
        return SortieFifoSpline(t);
    default:
        return SortieFifoLineaire(t);
    }
}

float CGestionFifo::SortieFifoTronc(float t) const {
    if (Buffer == nullptr) {
        return 0.0f;
    }
    float f;
    return Position(t, fifo::kVoisinsTronque, f)[0];
}

float CGestionFifo::SortieFifoLineaire(float t) const {
    if (Buffer == nullptr) {
        return 0.0f;
    }
    float f;
    const float* x = Position(t, fifo::kVoisinsLineaire, f);
    return (1.0f - f) * x[0] + f * x[-1];
}

float CGestionFifo::SortieFifoPasseTout(float t) {
    if (Buffer == nullptr) {
        return 0.0f;
    }
    float f;
    const float* x = Position(t, fifo::kVoisinsLineaire, f);
    EtatPasseTout = x[-1] + (1.0f - f) * (x[0] - EtatPasseTout);
    return EtatPasseTout;
}

float CGestionFifo::SortieFifoSpline(float t) const {
    if (Buffer == nullptr) {
        return 0.0f;
    }
    float f;
    const float* x = Position(t, fifo::kVoisinsSpline, f);
    return fifo::Spline(x, f);
}

void CGestionFifo::SortieFifoSplineBloc(const float* t, float* y, int64_t n, int64_t decalage) const {
    if (Buffer == nullptr) {
        std::fill(y, y + n, 0.0f);
        return;
    }
    const float* dernier = Buffer + Dernier;
    // Every read at the same delay (the stereo delay once its times have arrived): one fraction
    // for the run, over consecutive samples, when none of them is held at an end of the line.
    if (n > 0 && std::all_of(t + 1, t + n, [t](float u) { return u == t[0]; })) {
        float f;
        const int64_t k = fifo::Retard(t[0], EchParMs, static_cast<float>(N - 1 - fifo::kVoisinsSpline), f);
        const int64_t premier = decalage - k;
        if (premier >= 1 + fifo::kVoisinsSpline - N && premier + n - 1 <= 0) {
            const fifo::Poids w = fifo::PoidsSpline(f);
            jeu::ParNiveau<jeu::Niveau::Avx2>([&](auto) __attribute__((always_inline)) {
                fifo::SplineFixeCorps(dernier + premier, w, y, n);
            });
            return;
        }
    }
    int64_t faits = 0;
    // The vector form computes positions in 32 bits.
    constexpr int64_t kLimite32 = int64_t{1} << 30;
    if (N < kLimite32 && decalage > -kLimite32 && decalage + n < kLimite32) {
        faits = fifo::SplineBlocVecteurs(dernier, N, EchParMs, t, y, n, decalage);
    }
    fifo::SplineBlocBase(dernier, N, EchParMs, t, y, faits, n, decalage);
}

bool CGestionFifo::SplineBlocPossible(const Plage& plage, int64_t n, int64_t decalage) const {
    // Read i starts decalage + i - k samples from the most recent one, k growing with the delay:
    // at most 0 (written) and at least 3 - N (still held, with its two older neighbours).
    // (Monotonic in the delay only at a positive rate.)
    if (Buffer == nullptr || !(EchParMs > 0.0f)) {
        return Buffer == nullptr;
    }
    const auto dMax = static_cast<float>(N - 1 - fifo::kVoisinsSpline);
    float f;
    const int64_t kMin = fifo::Retard(plage.Min, EchParMs, dMax, f);
    const int64_t kMax = fifo::Retard(plage.Max, EchParMs, dMax, f);
    return decalage + (n - 1) - kMin <= 0 && decalage - kMax >= 1 + fifo::kVoisinsSpline - N;
}

bool CGestionFifo::SilencieuseSur(const Plage& plage) const {
    if (Buffer == nullptr) {
        return true;
    }
    // The deepest read starts k samples behind the most recent one and takes two older ones.
    float f;
    const int64_t k = fifo::Retard(plage.Max, EchParMs, static_cast<float>(N - 1 - fifo::kVoisinsSpline), f);
    return FaiblesEcrits >= k + 1 + fifo::kVoisinsSpline;
}

void CGestionFifo::ReInitFifo() {
    if (Buffer != nullptr) {
        std::fill(Buffer, Buffer + Taille2N, 0.0f);
    }
    NulsEcrits = N;
    FaiblesEcrits = N;
}

void CGestionFifo::LiberationFifo() {
    delete[] Buffer;
    Buffer = nullptr;
}
