// CChorus: three exponentially modulated spline taps per side with a slow stereo offset; CLfoSin,
// the table sine modulator behind them.
#include "engine/CChorus.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <numbers>

namespace {

constexpr float kFrequenceInitiale = 0.1f; // Hz, CLfoSin after Init
constexpr float kFrequenceRepos = 0.015f;  // Hz, the chorus's modulators after Init
constexpr float kDelaiInitialMs = 5.0f;
constexpr float kProfondeurInitiale = 0.5f;
constexpr float kEtalementInitial = 0.1f;
constexpr float kTempsLissage = 0.03f * 0.0001f; // s: settings follow almost at once
constexpr float kRatioModulateur2 = 0.707106f;
constexpr float kRatioModulateur3 = 0.5f; // of modulator 2's rate
constexpr float kEtalementParProf = 0.25f;
constexpr float kDecalageParEtalement = 50.0f; // ms
constexpr double kDbVersGain = 0.05;           // 10^(dB / 20)

float* AlloueTable(int64_t taille) {
    if (CLfoSin::sRefuseAllocation != nullptr && CLfoSin::sRefuseAllocation())
        return nullptr;
    return new (std::nothrow) float[static_cast<size_t>(taille)];
}

} // namespace

// ---- CLfoSin ----

int64_t CLfoSin::Init(const ParamLfoSin& param, int64_t /*code*/) {
    Fin();
    NbrEch = param.NbrEch;
    ChgtFreq(param.FreqEch);
    Frequence = kFrequenceInitiale;
    PhaseCourante = 0.0f;
    Valeur = 0.0f;
    Sinus = AlloueTable(kTailleSinus + 1);
    TablePuissance = AlloueTable(kTaillePuissance);
    if (!Pret()) {
        Fin();
        return 1;
    }
    const double pas = 2.0 * std::numbers::pi / static_cast<double>(kTailleSinus);
    for (int64_t k = 0; k < kTailleSinus; ++k)
        Sinus[k] = static_cast<float>(std::sin(pas * static_cast<double>(k)));
    Sinus[kTailleSinus] = Sinus[0];
    const double max = static_cast<double>(kIndexPuissanceMax);
    for (int64_t k = 0; k < kTaillePuissance; ++k)
        TablePuissance[k] = static_cast<float>(std::pow(4.0, (2.0 * static_cast<double>(k) - max) / max));
    return 0;
}

void CLfoSin::Fin() {
    delete[] Sinus;
    Sinus = nullptr;
    delete[] TablePuissance;
    TablePuissance = nullptr;
}

void CLfoSin::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    Pas = static_cast<float>(NbrEch) / freqEch;
}

int64_t CLfoSin::Parametrage(const ParamLfoSin& param, int64_t sousCommande) {
    if (sousCommande == kCodeFrequence)
        Frequence = (param.Frequence >= kFrequenceMin) ? param.Frequence : kFrequenceMin;
    return 0;
}

float CLfoSin::Replie(float phase, bool deuxSens) {
    constexpr auto n = static_cast<float>(kTailleSinus);
    if (!std::isfinite(phase))
        return 0.0f;
    // Beyond two table lengths the loops below would take long or, where subtracting n no longer
    // changes a float, forever; fmod gives what they would reach, exactly.
    if (std::fabs(phase) >= 2.0f * n)
        phase = std::fmod(phase, n);
    while (phase > n - 1.0f)
        phase -= n;
    if (deuxSens)
        while (phase < 0.0f)
            phase += n;
    return phase;
}

float CLfoSin::LectureSinus(float phase) const {
    // A phase just below 0 wrapped up by 8192 can round to 8192 itself, whose right neighbour the
    // table lacks; it reads entry 0 (the same value). Phases outside (-1, 8192) cannot occur.
    if (!(phase > -1.0f && phase < static_cast<float>(kTailleSinus)))
        phase = 0.0f;
    const auto i = static_cast<int64_t>(phase);
    const float f = phase - static_cast<float>(i);
    return (1.0f - f) * Sinus[i] + f * Sinus[i + 1];
}

float CLfoSin::GestionLfo() {
    if (!Pret())
        return 0.0f;
    PhaseCourante = Replie(PhaseCourante + static_cast<float>(kTailleSinus) * Pas * Frequence, false);
    Valeur = LectureSinus(PhaseCourante);
    return Valeur;
}

float CLfoSin::Puissance(float profondeur, float v) const {
    if (TablePuissance == nullptr)
        return 1.0f;
    float x = profondeur * v * kEchellePuissance + kEchellePuissance;
    // Within the table for any depth: below 0 (a depth under -1, or undefined) reads entry 0,
    // beyond the last used entry reads 4.
    constexpr auto xMax = static_cast<float>(kIndexPuissanceMax);
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > xMax)
        x = xMax;
    const auto i = static_cast<int64_t>(x);
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * TablePuissance[i] + f * TablePuissance[i + 1];
}

// ---- CChorus ----

namespace {

float Lissage(float freqEch) {
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(freqEch * kTempsLissage)));
}

} // namespace

int64_t CChorus::Init(const ParamChorus& param) {
    FreqEch = param.FreqEch;
    NbrEchSynthese = param.NbrEchSynthese;
    WetCible = 1.0f;
    WetCourant = 1.0f;
    CoefLissage = Lissage(FreqEch);
    DelaiCourant = kDelaiInitialMs;
    DelaiCible = 0.0f;
    ProfondeurCourante = kProfondeurInitiale;
    ProfondeurCible = 0.0f;
    Etalement = kEtalementInitial;
    Type = 0;
    for (float& f : Facteurs)
        f = 0.0f;
    DecalageG = 0.0f;
    DecalageD = 0.0f;
    Pret = 0;

    ParamLignes.Mode = CGestionFifo::kModeSpline;
    ParamModulateurs.FreqEch = FreqEch;
    ParamModulateurs.NbrEch = 1;
    ParamModulateurs.Frequence = kFrequenceRepos;
    bool echec = LigneG.Init(FreqEch, kTempsMaxMs) != 0 || LigneD.Init(FreqEch, kTempsMaxMs) != 0;
    for (CLfoSin& m : Modulateurs)
        echec = echec || m.Init(ParamModulateurs, 0) != 0;
    if (echec) {
        Fin();
        return 1;
    }
    LigneG.Parametrage(ParamLignes, CGestionFifo::kCodeMode);
    LigneD.Parametrage(ParamLignes, CGestionFifo::kCodeMode);
    for (CLfoSin& m : Modulateurs)
        m.Parametrage(ParamModulateurs, CLfoSin::kCodeFrequence);
    Pret = 1;
    return 0;
}

void CChorus::Fin() {
    LigneG.Fin();
    LigneD.Fin();
    for (CLfoSin& m : Modulateurs)
        m.Fin();
    Pret = 0;
}

void CChorus::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefLissage = Lissage(freqEch);
    LigneG.ChgtFreq(freqEch);
    LigneD.ChgtFreq(freqEch);
    for (CLfoSin& m : Modulateurs)
        m.ChgtFreq(freqEch);
}

int64_t CChorus::Parametrage(const ParamChorus& param, int64_t sousCommande) {
    if (sousCommande != kCodeReglages)
        return 0;
    WetCible = static_cast<float>(std::pow(10.0, static_cast<double>(param.Wet) * kDbVersGain));
    Type = param.Type;
    DelaiCible = param.Sweep;
    // Held within 0..1: the factor 4^(depth x sine) then stays within the power table.
    ProfondeurCible = param.Profondeur > 1.0f ? 1.0f : (param.Profondeur > 0.0f ? param.Profondeur : 0.0f);

    const float rate2 = param.RateEffet * kRatioModulateur2;
    const float rates[kNbrModulateurs] = {param.RateEffet, rate2, rate2 * kRatioModulateur3,
                                          param.RateStereo};
    for (int64_t k = 0; k < kNbrModulateurs; ++k) {
        ParamModulateurs.Frequence = rates[k];
        Modulateurs[k].Parametrage(ParamModulateurs, CLfoSin::kCodeFrequence);
    }
    Etalement = kEtalementParProf * param.ProfStereo;
    return 0;
}

void CChorus::Traitement(const float* entree, float* sortieG, float* sortieD, int64_t n) {
    if (Pret == 0)
        return;
    for (int64_t i = 0; i < n; ++i) {
        WetCourant -= (WetCourant - WetCible) * CoefLissage;
        ProfondeurCourante -= (ProfondeurCourante - ProfondeurCible) * CoefLissage;
        DelaiCourant -= (DelaiCourant - DelaiCible) * CoefLissage;

        // The input first: it may be one of the outputs.
        const float x = entree[i];
        LigneG.EntreeFifo(x);
        LigneD.EntreeFifo(x);

        float g = LigneG.SortieFifo(DelaiCourant * Facteurs[0] + DecalageG);
        float d = LigneD.SortieFifo(DelaiCourant * Facteurs[0] + DecalageD);
        if (Type != 0) {
            g += LigneG.SortieFifo(DelaiCourant * Facteurs[1] + DecalageG);
            d += LigneD.SortieFifo(DelaiCourant * Facteurs[1] + DecalageD);
            if (Type != 1) {
                g += LigneG.SortieFifo(DelaiCourant * Facteurs[2] + DecalageG);
                d += LigneD.SortieFifo(DelaiCourant * Facteurs[2] + DecalageD);
                Modulateurs[2].GestionLfo();
                Facteurs[2] = Modulateurs[2].SortieLfoPuissance(ProfondeurCourante);
            }
            Modulateurs[1].GestionLfo();
            Facteurs[1] = Modulateurs[1].SortieLfoPuissance(ProfondeurCourante);
        }
        Modulateurs[0].GestionLfo();
        Facteurs[0] = Modulateurs[0].SortieLfoPuissance(ProfondeurCourante);

        sortieG[i] += g * WetCourant;
        sortieD[i] += d * WetCourant;

        const float s = Modulateurs[3].GestionLfo();
        const float w = kDecalageParEtalement * Etalement;
        DecalageG = w + s * w;
        DecalageD = w - s * w;
    }
}

void CChorus::ReStart() {
    LigneG.ReInitFifo();
    LigneD.ReInitFifo();
}
