// CDistortion: power or logarithmic curve, bilinear band-pass, smoothed level.
//
// The curve: |s| = |x|^p with p = 1 - 0.9 drive, or a logarithmic rise (ln |x| + 1 - ln t) /
// (1 - ln t) from the threshold t = drive / 5; then the band-pass (w/Q) s / (s^2 + (w/Q) s + w^2)
// through the bilinear transform without prewarping (coefficients in CDistortion.h), and the
// output level gliding toward 10^(dB / 20).
#include "engine/CDistortion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTempsLissage = 0.03f * 0.0001f; // s: the level follows almost at once
constexpr float kEcartFige = 0.0001f;            // a level this close to its target stops moving
constexpr double kDbVersGain = 0.05;             // 10^(dB / 20)
constexpr double kDeuxPi = 6.2831853071794;

constexpr float kCentreInitial = 900.0f; // Hz
constexpr float kQInitial = 0.8f;
constexpr float kCentreMin = 50.0f;    // Hz
constexpr float kCentreMax = 10000.0f; // Hz
constexpr float kQMin = 0.0001f;
constexpr float kQMax = 2.0f;

constexpr float kPenteExposant = 0.9f; // p = 1 - 0.9 drive
constexpr float kExposantMin = 0.1f;
constexpr float kExposantMax = 1.0f;
constexpr float kDiviseurSeuil = 5.0f; // t = drive / 5
constexpr float kSeuilMin = 0.000001f;
constexpr float kSeuilMax = 0.2f;
constexpr double kPlancherLog = 1e-40; // keeps ln away from 0

float AvecSigne(double m, float x) {
    return static_cast<float>(x > 0.0f ? m : -m);
}

} // namespace

int64_t CDistortion::Init(int64_t freqEch) {
    FreqEch = static_cast<float>(freqEch);
    NiveauCible = 1.0f;
    NiveauCourant = 1.0f;
    Y2 = Y1 = X2 = X1 = 0.0f;
    CoefLissage = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(FreqEch * kTempsLissage)));
    Centre = kCentreInitial;
    Q = kQInitial;
    Conception();
    return 0;
}

void CDistortion::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefLissage = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(FreqEch * kTempsLissage)));
    Conception();
}

int64_t CDistortion::Parametrage(const ParamDistortion& param, int64_t sousCommande) {
    if (sousCommande != kCodeReglages) {
        return 0;
    }
    NiveauCible = static_cast<float>(std::pow(10.0, static_cast<double>(param.Volume) * kDbVersGain));
    Type = param.Type;
    Drive = param.Gain;
    Centre = std::clamp(0.5f * param.Frequence, kCentreMin, kCentreMax);
    Q = std::clamp(2.0f * param.Resonance, kQMin, kQMax);
    Conception();
    return 0;
}

void CDistortion::Conception() {
    const double h = 1.0 / (2.0 * static_cast<double>(FreqEch));
    const double w = kDeuxPi * static_cast<double>(Centre);
    const double q = Q;
    const double u = (h * w) * (h * w);
    const double v = h * w / q;
    const double d = 1.0 + v + u;
    B0 = static_cast<float>(h * w / (q * d));
    B1 = 0.0f;
    B2 = -B0;
    A1 = static_cast<float>((2.0 * u - 2.0) / d);
    A2 = static_cast<float>((1.0 - v + u) / d);
}

float CDistortion::Filtre(float s) {
    const float y = B0 * s + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
    Y2 = Y1;
    Y1 = y;
    X2 = X1;
    X1 = s;
    if (std::fabs(NiveauCourant - NiveauCible) > kEcartFige) {
        NiveauCourant -= (NiveauCourant - NiveauCible) * CoefLissage;
        return y * NiveauCourant;
    }
    NiveauCourant = NiveauCible;
    return y * NiveauCible;
}

void CDistortion::Traitement(float* buffer, int64_t n) {
    if (buffer == nullptr) {
        return;
    }
    if (Type == kTypePuissance) {
        DistSqr(buffer, n);
    } else if (Type == kTypeLog) {
        DistLog(buffer, n);
    }
}

void CDistortion::DistSqr(float* buffer, int64_t n) {
    const double p = std::clamp(1.0f - kPenteExposant * Drive, kExposantMin, kExposantMax);
    for (int64_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        buffer[i] = Filtre(AvecSigne(std::pow(std::fabs(static_cast<double>(x)), p), x));
    }
}

void CDistortion::DistLog(float* buffer, int64_t n) {
    const float t = std::clamp(Drive / kDiviseurSeuil, kSeuilMin, kSeuilMax);
    const double lnT = std::log(static_cast<double>(t));
    const double inverse = static_cast<float>(1.0 / (1.0 - lnT));
    for (int64_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        double m = std::fabs(static_cast<double>(x)) + kPlancherLog;
        if (m >= t) {
            m = (std::log(m) + 1.0 - lnT) * inverse;
        }
        buffer[i] = Filtre(AvecSigne(m, x));
    }
}
