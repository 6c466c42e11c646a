// CGestionFifo: mirrored delay line with truncated, linear, allpass and spline reads.
#include "engine/CGestionFifo.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

constexpr float kMsParSeconde = 0.001f;

// Older samples each read mode interpolates with, behind the one it starts at.
constexpr int64_t kVoisinsTronque = 0;
constexpr int64_t kVoisinsLineaire = 1;
constexpr int64_t kVoisinsSpline = 2;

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
    if (Buffer != nullptr)
        return 0;
    if (Taille2N <= 0 || (sRefuseAllocation != nullptr && sRefuseAllocation()))
        return 1;
    Buffer = new (std::nothrow) float[static_cast<size_t>(Taille2N)]();
    return Buffer == nullptr ? 1 : 0;
}

void CGestionFifo::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    EchParMs = freqEch * kMsParSeconde;
}

int64_t CGestionFifo::Parametrage(const ParamGestionFifo& param, int64_t sousCommande) {
    if (sousCommande == kCodeMode)
        Mode = param.Mode;
    return 0;
}

void CGestionFifo::EntreeFifo(float x) {
    if (Buffer == nullptr)
        return;
    Buffer[Ecriture] = x;
    Buffer[Miroir] = x;
    Dernier = Ecriture;
    ++Ecriture;
    ++Miroir;
    if (Ecriture >= Taille2N) {
        Ecriture = N;
        Miroir = 0;
    }
}

const float* CGestionFifo::Position(float t, int64_t voisins, float& f) const {
    float d = t * EchParMs;
    const float dMax = static_cast<float>(N - 1 - voisins);
    if (!(d > 0.0f)) // negative, zero or undefined
        d = 0.0f;
    if (d > dMax)
        d = dMax;
    const auto i = static_cast<int64_t>(d);
    f = d - static_cast<float>(i);
    return Buffer + (Dernier - i);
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
    if (Buffer == nullptr)
        return 0.0f;
    float f;
    return Position(t, kVoisinsTronque, f)[0];
}

float CGestionFifo::SortieFifoLineaire(float t) const {
    if (Buffer == nullptr)
        return 0.0f;
    float f;
    const float* x = Position(t, kVoisinsLineaire, f);
    return (1.0f - f) * x[0] + f * x[-1];
}

float CGestionFifo::SortieFifoPasseTout(float t) {
    if (Buffer == nullptr)
        return 0.0f;
    float f;
    const float* x = Position(t, kVoisinsLineaire, f);
    EtatPasseTout = x[-1] + (1.0f - f) * (x[0] - EtatPasseTout);
    return EtatPasseTout;
}

float CGestionFifo::SortieFifoSpline(float t) const {
    if (Buffer == nullptr)
        return 0.0f;
    float f;
    const float* x = Position(t, kVoisinsSpline, f);
    // Weights in double from the float fraction (and its float square).
    const double fd = f;
    const double f2 = f * f;
    const double w0 = -0.5 * (1.0 - fd) * (1.0 - fd);
    const double w1 = -0.5 * (1.0 + fd) * (1.0 + fd) + 1.5 * f2;
    const double w2 = -0.5 * f2;
    float s = static_cast<float>(x[0] * w0);
    s = static_cast<float>(s + x[-1] * w1);
    return static_cast<float>(s + x[-2] * w2);
}

void CGestionFifo::ReInitFifo() {
    if (Buffer != nullptr)
        std::fill(Buffer, Buffer + Taille2N, 0.0f);
}

void CGestionFifo::LiberationFifo() {
    delete[] Buffer;
    Buffer = nullptr;
}
