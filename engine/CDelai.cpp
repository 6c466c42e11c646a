// CDelai: two spline-read delay lines with feedback, cross-feedback and tempo sync.
//
// Per sample dL, dR = the lines read at TL, TR ms (spline reads, CGestionFifo.h); the left line
// takes inL + dL fbL + dR xRL, the right inR + dR fbR + dL xLR, and the wet echoes are added to
// the bus. Gains are held so that no line receives more than 0.99 of the delayed signals; times
// follow tempo sync (60000 / tempo ms per beat times the ratio) and glide toward their targets
// by 1/10000 of the distance per sample (CDelai.h).
#include "engine/CDelai.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kFreqEchDefaut = 44100;
constexpr float kTempsInitialMs = 1000.0f;
constexpr float kTempsLissage = 0.03f * 0.0001f; // s: gains follow almost at once
constexpr float kGlisseTemps = 0.0001f;          // per sample: a 10000-sample time constant
constexpr float kEcartFige = 0.0001f;            // gains this close to their targets stop moving
constexpr float kAntiDenormal = 1e-25f;          // added and removed to flush tiny values
constexpr double kDbVersGain = 0.05;             // 10^(dB / 20)
constexpr float kMsParMinute = 60000.0f;

float Lissage(float freqEch) {
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(freqEch * kTempsLissage)));
}

float DbVersGain(float db) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(db) * kDbVersGain));
}

// One sample of a time glide. Once the step is too small to move a float any more (the distance
// is below about 5000 ulps: 0.15 ms at 500 ms), the time creeps on by one ulp per sample, so it
// reaches its target without a jump instead of stopping short of it.
float GlisseTemps(float temps, float cible) {
    const float suivant = temps + (cible - temps) * kGlisseTemps;
    if (suivant == temps && temps != cible) {
        return std::nextafter(temps, cible);
    }
    return suivant;
}

} // namespace

int64_t CDelai::Init(int64_t freqEch) {
    FreqEch = static_cast<float>(freqEch == 0 ? kFreqEchDefaut : freqEch);
    WetCible = 1.0f;
    WetCourant = 1.0f;
    CoefLissage = Lissage(FreqEch);
    for (int64_t k = 0; k < kNbrGains; ++k) {
        Gains[k] = 1.0f;
        GainsCibles[k] = 1.0f;
    }
    for (int64_t c = 0; c < 2; ++c) {
        TempsCibles[c] = kTempsInitialMs;
        TempsCourants[c] = kTempsInitialMs;
    }
    Pret = 0;
    ParamLignes.Mode = CGestionFifo::kModeSpline;
    if (LigneG.Init(FreqEch, kTempsMaxMs) != 0 || LigneD.Init(FreqEch, kTempsMaxMs) != 0) {
        Fin();
        return 1;
    }
    LigneG.Parametrage(ParamLignes, CGestionFifo::kCodeMode);
    LigneD.Parametrage(ParamLignes, CGestionFifo::kCodeMode);
    Pret = 1;
    return 0;
}

void CDelai::Fin() {
    LigneG.Fin();
    LigneD.Fin();
    Pret = 0;
}

void CDelai::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefLissage = Lissage(freqEch);
    LigneG.ChgtFreq(freqEch);
    LigneD.ChgtFreq(freqEch);
}

int64_t CDelai::Parametrage(const ParamDelaiSte& param, int64_t sousCommande) {
    if (sousCommande != kCodeReglages) {
        return 0;
    }
    WetCible = DbVersGain(param.Wet);
    float retourG = std::fmin(DbVersGain(param.NiveauDelai[0]), kGainMax);
    float retourD = std::fmin(DbVersGain(param.NiveauDelai[1]), kGainMax);
    float croiseDG = DbVersGain(param.CrossDelai[0]);
    float croiseGD = DbVersGain(param.CrossDelai[1]);
    if (retourG + croiseDG > kGainMax) {
        croiseDG = kGainMax - retourG;
    }
    if (retourD + croiseGD > kGainMax) {
        croiseGD = kGainMax - retourD;
    }
    GainsCibles[kRetourG] = retourG;
    GainsCibles[kRetourD] = retourD;
    GainsCibles[kCroiseDG] = croiseDG;
    GainsCibles[kCroiseGD] = croiseGD;

    for (int64_t c = 0; c < 2; ++c) {
        float temps = param.TempsDelai[c];
        if (param.SyncTempo != 0 && param.Tempo != 0.0f) {
            const float battement = kMsParMinute / param.Tempo;
            const int64_t ratio = param.RatioSync[c];
            temps =
                ratio >= 0 ? battement * static_cast<float>(ratio) : battement / -static_cast<float>(ratio);
        }
        TempsCibles[c] = std::fmin(temps, kTempsMaxMs);
    }
    return 0;
}

void CDelai::TraitementStereo(const float* entreeG, const float* entreeD, float* sortieG, float* sortieD,
                              int64_t n) {
    Traitement(entreeG, entreeD, sortieG, sortieD, n);
}

void CDelai::TraitementMono(const float* entree, float* sortieG, float* sortieD, int64_t n) {
    Traitement(entree, entree, sortieG, sortieD, n);
}

void CDelai::Traitement(const float* entreeG, const float* entreeD, float* sortieG, float* sortieD,
                        int64_t n) {
    if (Pret == 0) {
        return;
    }
    bool fige = std::fabs(WetCourant - WetCible) < kEcartFige;
    for (int64_t k = 0; k < kNbrGains; ++k) {
        fige = fige && std::fabs(Gains[k] - GainsCibles[k]) < kEcartFige;
    }
    if (fige) {
        WetCourant = WetCible;
        for (int64_t k = 0; k < kNbrGains; ++k) {
            Gains[k] = GainsCibles[k];
        }
    }
    for (int64_t debut = 0; debut < n; debut += kTranche) {
        Tranche(entreeG + debut, entreeD + debut, sortieG + debut, sortieD + debut,
                std::min(kTranche, n - debut), fige);
    }
}

// Up to kTranche samples: first the gains and times of every sample, then both lines read over
// the whole run when every read lies behind the run (the lines are written after), otherwise
// read and written in turn sample by sample.
void CDelai::Tranche(const float* entreeG, const float* entreeD, float* sortieG, float* sortieD, int64_t n,
                     bool fige) {
    const bool arrive = fige && TempsCourants[0] == TempsCibles[0] && TempsCourants[1] == TempsCibles[1];
    float gains[kNbrGains][kTranche];
    float wet[kTranche];
    float temps[2][kTranche];
    CGestionFifo::Plage plages[2];
    if (arrive) {
        // Everything arrived: a glide step leaves each value as it is.
        for (int64_t c = 0; c < 2; ++c) {
            plages[c].Ajoute(TempsCourants[c]);
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            if (!fige) {
                WetCourant -= (WetCourant - WetCible) * CoefLissage;
                for (int64_t k = 0; k < kNbrGains; ++k) {
                    Gains[k] -= (Gains[k] - GainsCibles[k]) * CoefLissage;
                }
            }
            wet[i] = WetCourant;
            for (int64_t k = 0; k < kNbrGains; ++k) {
                gains[k][i] = Gains[k];
            }
            for (int64_t c = 0; c < 2; ++c) {
                TempsCourants[c] = GlisseTemps(TempsCourants[c], TempsCibles[c]);
                temps[c][i] = TempsCourants[c];
                plages[c].Ajoute(TempsCourants[c]);
            }
        }
    }

    // Silence in (CGestionFifo::kSeuilSilence) and nothing but silence where the reads reach:
    // every read would answer less than the bound, and the lines would give the outputs and take
    // back no more than that times the gains. The lines take zeros instead and the outputs get
    // nothing; the glides (when not arrived) have stepped above.
    if (!sEssai.LignesSansSilence && CGestionFifo::Faibles(entreeG, n) && CGestionFifo::Faibles(entreeD, n) &&
        LigneG.SilencieuseSur(plages[0]) && LigneD.SilencieuseSur(plages[1])) {
        const float zeros[kTranche] = {};
        LigneG.EntreeFifoBloc(zeros, n);
        LigneD.EntreeFifoBloc(zeros, n);
        return;
    }
    ++Lectures;
    if (arrive) {
        std::fill(wet, wet + n, WetCourant);
        for (int64_t k = 0; k < kNbrGains; ++k) {
            std::fill(gains[k], gains[k] + n, Gains[k]);
        }
        for (int64_t c = 0; c < 2; ++c) {
            std::fill(temps[c], temps[c] + n, TempsCourants[c]);
        }
    }

    float lus[2][kTranche];
    const bool bloc =
        LigneG.SplineBlocPossible(plages[0], n, 0) && LigneD.SplineBlocPossible(plages[1], n, 0);
    if (bloc) {
        LigneG.SortieFifoSplineBloc(temps[0], lus[0], n, 0);
        LigneD.SortieFifoSplineBloc(temps[1], lus[1], n, 0);
    }
    float ecritsG[kTranche];
    float ecritsD[kTranche];
    for (int64_t i = 0; i < n; ++i) {
        // Inputs first: they may be the output arrays.
        const float xG = entreeG[i];
        const float xD = entreeD[i];
        if (!bloc) {
            lus[0][i] = LigneG.SortieFifoSpline(temps[0][i]);
            lus[1][i] = LigneD.SortieFifoSpline(temps[1][i]);
        }
        const float dG = lus[0][i];
        const float dD = lus[1][i];
        ecritsG[i] = xG + dG * gains[kRetourG][i] + dD * gains[kCroiseDG][i] + kAntiDenormal - kAntiDenormal;
        ecritsD[i] = xD + dD * gains[kRetourD][i] + dG * gains[kCroiseGD][i] + kAntiDenormal - kAntiDenormal;
        if (!bloc) {
            LigneG.EntreeFifo(ecritsG[i]);
            LigneD.EntreeFifo(ecritsD[i]);
        }
        sortieG[i] += dG * wet[i];
        sortieD[i] += dD * wet[i];
    }
    if (bloc) {
        LigneG.EntreeFifoBloc(ecritsG, n);
        LigneD.EntreeFifoBloc(ecritsD, n);
    }
}

void CDelai::ReStart() {
    LigneG.ReInitFifo();
    LigneD.ReInitFifo();
    WetCourant = 1.0f;
    for (float& g : Gains) {
        g = 1.0f;
    }
    // The times stay where they glided: sent back to 1000 ms, the echoes of the first notes after
    // every restart (a preset load) would bend for half a second while they glide back.
}
