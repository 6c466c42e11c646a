// CChorus: three exponentially modulated spline taps per side with a slow stereo offset; CLfoSin,
// the table sine modulator behind them.
#include "engine/CChorus.h"

#include <algorithm>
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

void CLfoSin::GestionLfoBloc(float* v, int64_t n) {
    if (!Pret()) {
        std::fill(v, v + n, 0.0f);
        return;
    }
    // The phases first (each step depends on the one before), then the sine at each.
    const float pas = static_cast<float>(kTailleSinus) * Pas * Frequence;
    float phase = PhaseCourante;
    for (int64_t i = 0; i < n; ++i) {
        phase = Replie(phase + pas, false);
        v[i] = phase;
    }
    PhaseCourante = phase;
    for (int64_t i = 0; i < n; ++i)
        v[i] = LectureSinus(v[i]);
    if (n > 0)
        Valeur = v[n - 1];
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
    bool echec = Ligne.Init(FreqEch, kTempsMaxMs) != 0;
    for (CLfoSin& m : Modulateurs)
        echec = echec || m.Init(ParamModulateurs, 0) != 0;
    if (echec) {
        Fin();
        return 1;
    }
    Ligne.Parametrage(ParamLignes, CGestionFifo::kCodeMode);
    for (CLfoSin& m : Modulateurs)
        m.Parametrage(ParamModulateurs, CLfoSin::kCodeFrequence);
    Pret = 1;
    return 0;
}

void CChorus::Fin() {
    Ligne.Fin();
    for (CLfoSin& m : Modulateurs)
        m.Fin();
    Pret = 0;
}

void CChorus::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefLissage = Lissage(freqEch);
    Ligne.ChgtFreq(freqEch);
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
    for (int64_t debut = 0; debut < n; debut += kTranche)
        Tranche(entree + debut, sortieG + debut, sortieD + debut, std::min(kTranche, n - debut));
}

// Up to kTranche samples: first the settings of every sample (the glides, the modulators and the
// tap times each sample reads with), then the input into the line and the taps read over the
// whole run; or, when a tap reaches back beyond what the line still holds after the run's
// writes, sample by sample, writing and reading in turn.
void CChorus::Tranche(const float* entree, float* sortieG, float* sortieD, int64_t n) {
    const int64_t prises = Type == 0 ? 1 : (Type == 1 ? 2 : 3);
    float x[kTranche];
    float wet[kTranche];
    float profondeur[kTranche];
    float delai[kTranche];
    // The input first: it may be one of the outputs.
    std::copy(entree, entree + n, x);
    if (WetCourant == WetCible && ProfondeurCourante == ProfondeurCible && DelaiCourant == DelaiCible) {
        // Arrived: a glide step leaves each value as it is.
        std::fill(wet, wet + n, WetCourant);
        std::fill(profondeur, profondeur + n, ProfondeurCourante);
        std::fill(delai, delai + n, DelaiCourant);
    } else {
        for (int64_t i = 0; i < n; ++i) {
            WetCourant -= (WetCourant - WetCible) * CoefLissage;
            ProfondeurCourante -= (ProfondeurCourante - ProfondeurCible) * CoefLissage;
            DelaiCourant -= (DelaiCourant - DelaiCible) * CoefLissage;
            wet[i] = WetCourant;
            profondeur[i] = ProfondeurCourante;
            delai[i] = DelaiCourant;
        }
    }

    // Sample i reads with the offsets and factors of the end of sample i - 1. Modulators 2 and 3
    // stand still while the type reads fewer taps.
    float decalageG[kTranche];
    float decalageD[kTranche];
    float sinus[kTranche];
    Modulateurs[3].GestionLfoBloc(sinus, n);
    const float w = kDecalageParEtalement * Etalement;
    for (int64_t i = 0; i < n; ++i) {
        decalageG[i] = DecalageG;
        decalageD[i] = DecalageD;
        DecalageG = w + sinus[i] * w;
        DecalageD = w - sinus[i] * w;
    }
    float tempsG[3][kTranche];
    float tempsD[3][kTranche];
    CGestionFifo::Plage plageG, plageD;
    for (int64_t p = 0; p < prises; ++p) {
        Modulateurs[p].GestionLfoBloc(sinus, n);
        float facteurs[kTranche + 1];
        facteurs[0] = Facteurs[p];
        for (int64_t i = 0; i < n; ++i)
            facteurs[i + 1] = Modulateurs[p].Puissance(profondeur[i], sinus[i]);
        Facteurs[p] = facteurs[n];
        for (int64_t i = 0; i < n; ++i) {
            tempsG[p][i] = delai[i] * facteurs[i] + decalageG[i];
            tempsD[p][i] = delai[i] * facteurs[i] + decalageD[i];
        }
        for (int64_t i = 0; i < n; ++i) {
            plageG.Ajoute(tempsG[p][i]);
            plageD.Ajoute(tempsD[p][i]);
        }
    }

    float lusG[3][kTranche];
    float lusD[3][kTranche];
    if (Ligne.SplineBlocPossible(plageG, n, 1 - n) && Ligne.SplineBlocPossible(plageD, n, 1 - n)) {
        Ligne.EntreeFifoBloc(x, n);
        for (int64_t p = 0; p < prises; ++p) {
            Ligne.SortieFifoSplineBloc(tempsG[p], lusG[p], n, 1 - n);
            Ligne.SortieFifoSplineBloc(tempsD[p], lusD[p], n, 1 - n);
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            Ligne.EntreeFifo(x[i]);
            for (int64_t p = 0; p < prises; ++p) {
                lusG[p][i] = Ligne.SortieFifoSpline(tempsG[p][i]);
                lusD[p][i] = Ligne.SortieFifoSpline(tempsD[p][i]);
            }
        }
    }
    for (int64_t i = 0; i < n; ++i) {
        float g = lusG[0][i];
        float d = lusD[0][i];
        for (int64_t p = 1; p < prises; ++p) {
            g += lusG[p][i];
            d += lusD[p][i];
        }
        sortieG[i] += g * wet[i];
        sortieD[i] += d * wet[i];
    }
}

void CChorus::ReStart() {
    Ligne.ReInitFifo();
}
