// CPhaser: all-pass chains with low-passed feedback under a two-phase sine LFO (see CPhaser.h
// for the derivation of the stage and low-pass equations).
#include "engine/CPhaser.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kTempsLissage = 0.03f * 0.0001f; // s: settings follow almost at once
constexpr float kEcartFige = 0.0001f;            // settings this close to their targets stop moving
constexpr double kDbVersGain = 0.05;             // 10^(dB / 20)
constexpr float kFrequenceRepos = 0.015f;        // Hz, the LFO after Init
constexpr float kWetInitial = 1.0f;
constexpr float kSweepInitial = 100.0f; // Hz
constexpr float kProfondeurInitiale = 0.5f;
constexpr float kDemiCycle = 0.5f; // table lengths per unit of DecalagePhase

} // namespace

// ---- CLfoSinDephas ----

int64_t CLfoSinDephas::Init(const ParamLfoSinDephas& param, int64_t code) {
    ParamLfoSin p;
    p.FreqEch = param.FreqEch;
    p.NbrEch = 1;
    Decalage = 0.0f;
    PhaseDroite = 0.0f;
    ValeurDroite = 0.0f;
    return Lfo.Init(p, code);
}

int64_t CLfoSinDephas::Parametrage(const ParamLfoSinDephas& param, int64_t sousCommande) {
    if (sousCommande != kCodeFrequence) {
        return 0;
    }
    // With the 8192-entry table named in CPhaser.h, a DecalagePhase of 1.0 gives 4096 entries,
    // half the table, which is 180 degrees.
    Decalage = static_cast<float>(CLfoSin::kTailleSinus) * param.DecalagePhase * kDemiCycle;
    ParamLfoSin p;
    p.Frequence = param.Frequence;
    Lfo.Parametrage(p, CLfoSin::kCodeFrequence);
    return 0;
}

void CLfoSinDephas::GestionLfo() {
    if (!Lfo.Pret()) {
        return;
    }
    Lfo.GestionLfo();
    // The right phase lags the left by Decalage table entries and is folded back into the table's
    // range before the sine is read.
    PhaseDroite = CLfoSin::Replie(Lfo.Phase() - Decalage, true);
    ValeurDroite = Lfo.LectureSinus(PhaseDroite);
}

// ---- CPhaser ----

int64_t CPhaser::Init(const ParamPhaser& param) {
    FreqEch = param.FreqEch;
    NbrEchSynthese = param.NbrEchSynthese;
    WetCible = kWetInitial;
    WetCourant = kWetInitial;
    SweepCible = kSweepInitial;
    SweepCourant = kSweepInitial;
    ResonanceCourante = 0.0f;
    ResonanceCible = 0.0f;
    ProfondeurCourante = kProfondeurInitiale;
    ProfondeurCible = kProfondeurInitiale;
    Type = 0;
    FrequenceG = 0.0f;
    FrequenceD = 0.0f;
    // With a time constant of FreqEch x 3e-6 samples, 0.1323 at 44100 Hz, the coefficient is 1 -
    // exp(-7.56), about 0.9995, so each setting closes nearly all of its gap in one sample.
    CoefLissage = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(FreqEch * kTempsLissage)));
    for (int64_t c = 0; c < 2; ++c) {
        for (int64_t e = 0; e < kNbrEtagesMax; ++e) {
            EntreeEtage[c][e] = 0.0;
            SortieEtage[c][e] = 0.0;
        }
        for (int64_t e = 0; e < kNbrPasseBas; ++e) {
            EntreePasseBas[c][e] = 0.0;
            SortiePasseBas[c][e] = 0.0;
        }
    }
    Constantes();

    ParamLfo.FreqEch = FreqEch;
    ParamLfo.Frequence = kFrequenceRepos;
    ParamLfo.DecalagePhase = 0.0f;
    // A failed LFO Init is followed by Fin, so a return of 1 leaves no tables behind.
    if (Lfo.Init(ParamLfo, 0) != 0) {
        Fin();
        return 1;
    }
    // Init alone leaves the LFO at its own default rate; this call applies the 0.015 Hz rest rate
    // and the zero offset.
    Lfo.Parametrage(ParamLfo, CLfoSinDephas::kCodeFrequence);
    return 0;
}

void CPhaser::Fin() {
    Lfo.Fin();
}

void CPhaser::Constantes() {
    const double freqEch = FreqEch;
    DeuxPiSurFreq = 2.0 * std::numbers::pi / freqEch;
    FreqSurPi = freqEch / std::numbers::pi;
}

void CPhaser::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefLissage = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(FreqEch * kTempsLissage)));
    Constantes();
    Lfo.ChgtFreq(freqEch);
}

int64_t CPhaser::Parametrage(const ParamPhaser& param, int64_t sousCommande) {
    if (sousCommande != kCodeReglages) {
        return 0;
    }
    // The level arrives in dB; 10^(dB x 0.05) turns it into a gain, so -6 dB gives about 0.501.
    WetCible = static_cast<float>(std::pow(10.0, static_cast<double>(param.Wet) * kDbVersGain));
    SweepCible = param.Sweep;
    ProfondeurCible = param.Profondeur;
    ResonanceCible = param.Resonance;
    Type = param.Type;
    ParamLfo.Frequence = param.RateEffet;
    ParamLfo.DecalagePhase = param.ProfStereo;
    Lfo.Parametrage(ParamLfo, CLfoSinDephas::kCodeFrequence);
    return 0;
}

float CPhaser::Chaine(int64_t cote, float f, float x) {
    // Only Type 6 gives six stages; any other value runs all twelve.
    const int64_t nbrEtages = (Type == kType6Etages) ? kType6Etages : kNbrEtagesMax;
    const double wT = static_cast<double>(f) * DeuxPiSurFreq;
    // The stage coefficient comes from the bilinear transform; for example, f = 1000 Hz at 44100
    // Hz gives wT = 0.1425 and a of about 0.867.
    const double a = (2.0 - wT) / (2.0 + wT);
    // Low-pass corner f for six stages, 2f for twelve.
    const double g = (Type == kType6Etages) ? FreqSurPi / static_cast<double>(f)
                                            : FreqSurPi / (2.0 * static_cast<double>(f));

    double* ue = EntreeEtage[cote];
    double* ye = SortieEtage[cote];
    double* up = EntreePasseBas[cote];
    double* yp = SortiePasseBas[cote];

    // Feedback: the last stage's previous output through the five low-passes.
    double u = ye[nbrEtages - 1];
    // The feedback takes the chain's output from the previous sample, so the loop needs no
    // implicit solve. With six stages at f = 1000 Hz and 44100 Hz, g is about 14.04.
    for (int64_t k = 0; k < kNbrPasseBas; ++k) {
        const double y = (u + up[k] - (1.0 - g) * yp[k]) / (1.0 + g);
        up[k] = u;
        yp[k] = y;
        u = y;
    }
    // The resonance scales the low-passed feedback added to the input; Traitement holds it at 0.99
    // or below.
    u = static_cast<double>(x) + static_cast<double>(ResonanceCourante) * u;

    for (int64_t k = 0; k < nbrEtages; ++k) {
        const double y = (u + ye[k]) * a - ue[k];
        ue[k] = u;
        ye[k] = y;
        u = y;
    }
    // Averaging the dry input with the all-pass chain cancels the frequencies where the chain is
    // an odd multiple of pi out of phase.
    return static_cast<float>((static_cast<double>(x) + u) * 0.5);
}

void CPhaser::Traitement(const float* entree, float* sortieG, float* sortieD, int64_t n) {
    // Without the LFO's tables the outputs are left exactly as they came in, with no dry signal
    // added either.
    if (!Lfo.Pret()) {
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        // The input first: it may be the right output.
        const float x = entree[i];

        // Once all four glides are within 1e-4 of their targets, they snap to them, which ends the
        // endless geometric approach; otherwise each one closes CoefLissage of its gap.
        if (std::fabs(WetCourant - WetCible) < kEcartFige &&
            std::fabs(SweepCourant - SweepCible) < kEcartFige &&
            std::fabs(ProfondeurCourante - ProfondeurCible) < kEcartFige &&
            std::fabs(ResonanceCourante - ResonanceCible) < kEcartFige) {
            WetCourant = WetCible;
            SweepCourant = SweepCible;
            ProfondeurCourante = ProfondeurCible;
            ResonanceCourante = ResonanceCible;
        } else {
            WetCourant -= (WetCourant - WetCible) * CoefLissage;
            SweepCourant -= (SweepCourant - SweepCible) * CoefLissage;
            ProfondeurCourante -= (ProfondeurCourante - ProfondeurCible) * CoefLissage;
            ResonanceCourante -= (ResonanceCourante - ResonanceCible) * CoefLissage;
        }

        // The LFO steps once per sample, before both sides read it, so left and right use the same
        // instant.
        Lfo.GestionLfo();
        FrequenceG = Lfo.SortieLfoPuissanceL(ProfondeurCourante) * SweepCourant;
        FrequenceD = Lfo.SortieLfoPuissanceR(ProfondeurCourante) * SweepCourant;
        // The clamp acts on the glided value only; the target keeps whatever Parametrage stored.
        if (ResonanceCourante > kResonanceMax) {
            ResonanceCourante = kResonanceMax;
        }
        // Keeping the corners within 20 to 22000 Hz bounds wT and g, so a and the low-pass
        // division stay finite.
        FrequenceG = std::fmin(std::fmax(FrequenceG, kFrequenceMin), kFrequenceMax);
        FrequenceD = std::fmin(std::fmax(FrequenceD, kFrequenceMin), kFrequenceMax);

        // Both outputs are accumulated into, so the caller must hold the bus's other content or
        // zeros there.
        sortieG[i] += Chaine(0, FrequenceG, x) * WetCourant;
        sortieD[i] += Chaine(1, FrequenceD, x) * WetCourant;
    }
}

void CPhaser::ReStart() {
    WetCourant = kWetInitial;
    SweepCourant = kSweepInitial;
    ResonanceCourante = 0.0f;
    ProfondeurCourante = kProfondeurInitiale;
    // Targets and the LFO phase are untouched, so the next Traitement glides from the Init values
    // back toward the current targets.
    for (int64_t c = 0; c < 2; ++c) {
        for (int64_t e = 0; e < kNbrEtagesMax; ++e) {
            EntreeEtage[c][e] = 0.0;
        }
        for (int64_t e = 0; e < kNbrPasseBas; ++e) {
            EntreePasseBas[c][e] = 0.0;
            SortiePasseBas[c][e] = 0.0;
        }
    }
    Constantes();
}
