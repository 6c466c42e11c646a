// CChorus: three exponentially modulated spline taps per side with a slow stereo offset; CLfoSin,
// the table sine modulator behind them.
//
// Per sample each side reads the delay line at D c_k + o (k = 1..3 taps by type), the tap factor
// c_k = 4^(depth sin(phase_k)) read from CLfoSin's power table and the offsets oL, oR = w (1 +- s)
// from the stereo modulator's sine s (CChorus.h has the derivation). A block computes the
// modulators' phases and factors for the whole run first (in runs, CChorusLecture.h), then reads
// the taps over the block while they stay inside the line, sample by sample otherwise: the same
// values as 44 single samples.
#include "engine/CChorus.h"
#include "engine/ContratModule.h"
#include "engine/JeuInstructions.h"
#include "engine/ReglagesEssai.h"

#include "engine/CChorusLecture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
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

} // namespace

// ---- CLfoSin ----

int64_t CLfoSin::Init(const ParamLfoSin& param, int64_t /*code*/) {
    Fin();
    NbrEch = param.NbrEch;
    ChgtFreq(param.FreqEch);
    Frequence = kFrequenceInitiale;
    PhaseCourante = 0.0f;
    Valeur = 0.0f;
    Sinus = contrat::AlloueTableau<float>(kTailleSinus + 1);
    TablePuissance = contrat::AlloueTableau<float>(kTaillePuissance);
    if (!Pret()) {
        Fin();
        return 1;
    }
    const double pas = 2.0 * std::numbers::pi / static_cast<double>(kTailleSinus);
    for (int64_t k = 0; k < kTailleSinus; ++k) {
        Sinus[k] = static_cast<float>(std::sin(pas * static_cast<double>(k)));
    }
    Sinus[kTailleSinus] = Sinus[0];
    const double max = static_cast<double>(kIndexPuissanceMax);
    for (int64_t k = 0; k < kTaillePuissance; ++k) {
        TablePuissance[k] = static_cast<float>(std::pow(4.0, (2.0 * static_cast<double>(k) - max) / max));
    }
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
    if (sousCommande == kCodeFrequence) {
        Frequence = (param.Frequence >= kFrequenceMin) ? param.Frequence : kFrequenceMin;
    }
    return 0;
}

float CLfoSin::Replie(float phase, bool deuxSens) {
    constexpr auto n = static_cast<float>(kTailleSinus);
    if (!std::isfinite(phase)) {
        return 0.0f;
    }
    // Beyond two table lengths the loops below would take long or, where subtracting n no longer
    // changes a float, forever; fmod gives what they would reach, exactly.
    if (std::fabs(phase) >= 2.0f * n) {
        phase = std::fmod(phase, n);
    }
    while (phase > n - 1.0f) {
        phase -= n;
    }
    if (deuxSens) {
        while (phase < 0.0f) {
            phase += n;
        }
    }
    return phase;
}

float CLfoSin::LectureSinus(float phase) const {
    return chorus::LitSinus(Sinus, phase);
}

float CLfoSin::GestionLfo() {
    if (!Pret()) {
        return 0.0f;
    }
    PhaseCourante = Replie(PhaseCourante + static_cast<float>(kTailleSinus) * Pas * Frequence, false);
    Valeur = LectureSinus(PhaseCourante);
    return Valeur;
}

void CLfoSin::GestionLfoBloc(float* v, int64_t n) {
    CLfoSin* m = this;
    GestionLfoBlocs(&m, &v, 1, n);
}

void CLfoSin::GestionLfoBlocs(CLfoSin* const* m, float* const* v, int64_t compte, int64_t n) {
    // The phases first (each step depends on the one before; the modulators' steps side by side,
    // one lane each), then the sine at each. Replie leaves a phase within (-2 x 8192, 8191] as it
    // is: only phases outside are passed to it, lane by lane. Lanes without a modulator (or
    // without tables) step by 0 from 0 and are not kept.
    constexpr int64_t kLanes = 4;
    constexpr int64_t kPasse = 64;
    constexpr auto haut = static_cast<float>(kTailleSinus - 1);
    constexpr auto bas = -2.0f * static_cast<float>(kTailleSinus);
    alignas(16) float phase[kLanes] = {};
    alignas(16) float pas[kLanes] = {};
    const int64_t lanes = std::min(compte, kLanes);
    for (int64_t j = 0; j < lanes; ++j) {
        if (m[j]->Pret()) {
            phase[j] = m[j]->PhaseCourante;
            pas[j] = static_cast<float>(kTailleSinus) * m[j]->Pas * m[j]->Frequence;
        } else {
            std::fill(v[j], v[j] + n, 0.0f);
        }
    }
    using V4f = jeu::Flottants<jeu::Niveau::Base>;
    using V4i = jeu::Entiers<jeu::Niveau::Base>;
    static_assert(sizeof(V4f) == sizeof(phase));
    V4f vPas, p;
    std::memcpy(&vPas, pas, sizeof vPas);
    std::memcpy(&p, phase, sizeof p);
    alignas(16) float passe[kPasse][kLanes];
    for (int64_t debut = 0; debut < n; debut += kPasse) {
        const int64_t k = std::min(kPasse, n - debut);
        for (int64_t i = 0; i < k; ++i) {
            p += vPas;
            const V4i dedans = (p <= haut) & (p > bas);
            if ((dedans[0] & dedans[1] & dedans[2] & dedans[3]) == 0) [[unlikely]] {
                std::memcpy(phase, &p, sizeof p);
                for (float& x : phase) {
                    if (!(x <= haut && x > bas)) {
                        x = Replie(x, false);
                    }
                }
                std::memcpy(&p, phase, sizeof p);
            }
            std::memcpy(passe[i], &p, sizeof p);
        }
        for (int64_t j = 0; j < lanes; ++j) {
            if (m[j]->Pret()) {
                for (int64_t i = 0; i < k; ++i) {
                    v[j][debut + i] = passe[i][j];
                }
            }
        }
    }
    std::memcpy(phase, &p, sizeof p);
    for (int64_t j = 0; j < lanes; ++j) {
        CLfoSin& l = *m[j];
        if (!l.Pret()) {
            continue;
        }
        l.PhaseCourante = phase[j];
        const float dernier = chorus::SinusBloc(l.Sinus, v[j], n);
        if (n > 0) {
            l.Valeur = dernier;
        }
    }
    if (compte > kLanes) {
        GestionLfoBlocs(m + kLanes, v + kLanes, compte - kLanes, n);
    }
}

float CLfoSin::Puissance(float profondeur, float v) const {
    if (TablePuissance == nullptr) {
        return 1.0f;
    }
    // Within the table for any depth: below 0 (a depth under -1, or undefined) reads entry 0,
    // beyond the last used entry reads 4.
    return chorus::Interpole(TablePuissance, chorus::PositionPuissance(profondeur, v));
}

float CLfoSin::PuissanceBloc(const float* profondeur, const float* v, float* y, int64_t n) const {
    if (n <= 0) {
        return 1.0f;
    }
    if (TablePuissance == nullptr) {
        std::fill(y, y + n, 1.0f);
        return 1.0f;
    }
    return chorus::PuissanceBloc(TablePuissance, profondeur, v, y, n);
}

// ---- CChorus ----

namespace {

float Lissage(float freqEch) {
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(freqEch * kTempsLissage)));
}

// One tap's times of a run, tG[i] = delai[i] f[i] + dG[i] and tD[i] = delai[i] f[i] + dD[i],
// added to the ranges of each side. Four at a time: the ranges are kept per lane, with the
// delays as Plage::Ajoute takes them ("t > 0 ? t : 0", "u < m ? u : m"), and then joined:
// minimum and maximum come out the same whatever the order.
void TempsPrise(const float* delai, const float* f, const float* dG, const float* dD, float* tG, float* tD,
                int64_t n, CGestionFifo::Plage& plageG, CGestionFifo::Plage& plageD) {
    using V4f = jeu::Flottants<jeu::Niveau::Base>;
    const auto charge = [](const float* x) {
        V4f v;
        std::memcpy(&v, x, sizeof v);
        return v;
    };
    const V4f zero = {};
    V4f minG = zero + plageG.Min;
    V4f maxG = zero + plageG.Max;
    V4f minD = zero + plageD.Min;
    V4f maxD = zero + plageD.Max;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const V4f produit = charge(delai + i) * charge(f + i);
        const V4f g = produit + charge(dG + i);
        const V4f d = produit + charge(dD + i);
        std::memcpy(tG + i, &g, sizeof g);
        std::memcpy(tD + i, &d, sizeof d);
        const V4f uG = g > zero ? g : zero;
        const V4f uD = d > zero ? d : zero;
        minG = uG < minG ? uG : minG;
        maxG = uG > maxG ? uG : maxG;
        minD = uD < minD ? uD : minD;
        maxD = uD > maxD ? uD : maxD;
    }
    const V4f l[4] = {minG, maxG, minD, maxD};
    for (int64_t j = 0; j < 4; ++j) {
        plageG.Min = std::min(plageG.Min, l[0][j]);
        plageG.Max = std::max(plageG.Max, l[1][j]);
        plageD.Min = std::min(plageD.Min, l[2][j]);
        plageD.Max = std::max(plageD.Max, l[3][j]);
    }
    for (; i < n; ++i) {
        tG[i] = delai[i] * f[i] + dG[i];
        tD[i] = delai[i] * f[i] + dD[i];
        plageG.Ajoute(tG[i]);
        plageD.Ajoute(tD[i]);
    }
}

// The taps of each side added up in order (tap 1, + tap 2, + tap 3), times the wet level, added
// to the outputs; four samples at a time, the left side's stored before the right side's are
// read (as sample by sample, should both outputs be one).
// Tap p of the sides at lusG + p pas and lusD + p pas.
void Somme(const float* lusG, const float* lusD, int64_t pas, int64_t prises, const float* wet,
           float* sortieG, float* sortieD, int64_t n) {
    int64_t i = 0;
    using V4f = jeu::Flottants<jeu::Niveau::Base>;
    const auto charge = [](const float* x) {
        V4f v;
        std::memcpy(&v, x, sizeof v);
        return v;
    };
    for (; i + 4 <= n; i += 4) {
        V4f g = charge(lusG + i);
        V4f d = charge(lusD + i);
        for (int64_t p = 1; p < prises; ++p) {
            g += charge(lusG + p * pas + i);
            d += charge(lusD + p * pas + i);
        }
        const V4f v = charge(wet + i);
        const V4f sg = charge(sortieG + i) + g * v;
        std::memcpy(sortieG + i, &sg, sizeof sg);
        const V4f sd = charge(sortieD + i) + d * v;
        std::memcpy(sortieD + i, &sd, sizeof sd);
    }
    for (; i < n; ++i) {
        float g = lusG[i];
        float d = lusD[i];
        for (int64_t p = 1; p < prises; ++p) {
            g += lusG[p * pas + i];
            d += lusD[p * pas + i];
        }
        sortieG[i] += g * wet[i];
        sortieD[i] += d * wet[i];
    }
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
    for (float& f : Facteurs) {
        f = 0.0f;
    }
    DecalageG = 0.0f;
    DecalageD = 0.0f;
    Pret = 0;

    ParamLignes.Mode = CGestionFifo::kModeSpline;
    ParamModulateurs.FreqEch = FreqEch;
    ParamModulateurs.NbrEch = 1;
    ParamModulateurs.Frequence = kFrequenceRepos;
    bool echec = Ligne.Init(FreqEch, kTempsMaxMs) != 0;
    for (CLfoSin& m : Modulateurs) {
        echec = echec || m.Init(ParamModulateurs, 0) != 0;
    }
    if (echec) {
        Fin();
        return 1;
    }
    Ligne.Parametrage(ParamLignes, CGestionFifo::kCodeMode);
    for (CLfoSin& m : Modulateurs) {
        m.Parametrage(ParamModulateurs, CLfoSin::kCodeFrequence);
    }
    Pret = 1;
    return 0;
}

void CChorus::Fin() {
    Ligne.Fin();
    for (CLfoSin& m : Modulateurs) {
        m.Fin();
    }
    Pret = 0;
}

void CChorus::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefLissage = Lissage(freqEch);
    Ligne.ChgtFreq(freqEch);
    for (CLfoSin& m : Modulateurs) {
        m.ChgtFreq(freqEch);
    }
}

int64_t CChorus::Parametrage(const ParamChorus& param, int64_t sousCommande) {
    if (sousCommande != kCodeReglages) {
        return 0;
    }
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
    if (Pret == 0) {
        return;
    }
    for (int64_t debut = 0; debut < n; debut += kTranche) {
        Tranche(entree + debut, sortieG + debut, sortieD + debut, std::min(kTranche, n - debut));
    }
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
    float decalageG[kTranche + 1];
    float decalageD[kTranche + 1];
    float sinus[kNbrModulateurs][kTranche];
    {
        CLfoSin* m[kNbrModulateurs] = {&Modulateurs[3], &Modulateurs[0], &Modulateurs[1], &Modulateurs[2]};
        float* v[kNbrModulateurs] = {sinus[3], sinus[0], sinus[1], sinus[2]};
        CLfoSin::GestionLfoBlocs(m, v, 1 + prises, n);
    }
    const float w = kDecalageParEtalement * Etalement;
    decalageG[0] = DecalageG;
    decalageD[0] = DecalageD;
    for (int64_t i = 0; i < n; ++i) {
        decalageG[i + 1] = w + sinus[3][i] * w;
        decalageD[i + 1] = w - sinus[3][i] * w;
    }
    DecalageG = decalageG[n];
    DecalageD = decalageD[n];
    float tempsG[3][kTranche];
    float tempsD[3][kTranche];
    CGestionFifo::Plage plageG, plageD;
    for (int64_t p = 0; p < prises; ++p) {
        float facteurs[kTranche + 1];
        facteurs[0] = Facteurs[p];
        Facteurs[p] = Modulateurs[p].PuissanceBloc(profondeur, sinus[p], facteurs + 1, n);
        TempsPrise(delai, facteurs, decalageG, decalageD, tempsG[p], tempsD[p], n, plageG, plageD);
    }

    // Silence in (CGestionFifo::kSeuilSilence) and nothing but silence where the taps reach: every
    // tap would read less than the bound. The line takes zeros instead and the outputs get nothing.
    CGestionFifo::Plage plage = plageG;
    plage.Ajoute(plageD.Max);
    if (!sEssai.LignesSansSilence && CGestionFifo::Faibles(x, n) && Ligne.SilencieuseSur(plage)) {
        const float zeros[kTranche] = {};
        Ligne.EntreeFifoBloc(zeros, n);
        return;
    }
    ++Lectures;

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
    Somme(lusG[0], lusD[0], kTranche, prises, wet, sortieG, sortieD, n);
}

void CChorus::ReStart() {
    Ligne.ReInitFifo();
    WetCourant = 1.0f;
    DelaiCourant = kDelaiInitialMs;
    ProfondeurCourante = kProfondeurInitiale;
}
