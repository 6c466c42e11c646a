// Test bench of CFiltrage: one filter driven as the engine drives it, with its inputs owned here,
// and the responses the filter types are measured against.
#pragma once

#include "TablesFiltrage.h"
#include "engine/CFiltrage.h"
#include "engine/TablesFonctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

namespace filtrage {

inline constexpr int64_t kRetard = CFiltrage::kTailleFenetre; // every type's lag in samples
inline constexpr double kPi = std::numbers::pi;

// What the engine sends a voice every block (sub-commands 3 and 4).
struct Reglage {
    int64_t type = kFiltrePasseBas;
    float frequence = 1000.0f;
    float resonance = 0.0f;
    float brute = 0.0f; // ladder band width w
    float gain = 0.0f;
    int64_t etat = kEtatVoixSonne;
};

class BancFiltrage {
public:
    // A filter initialised as the engine does it (44100 Hz, 3 voices, then the rate and the
    // voice count), drift depth 0, every voice's output taken and its audio input bound.
    // Without `tablesMoteur` the record carries no tables and the filter builds its own.
    explicit BancFiltrage(float freqEch, int64_t nbrVoix = kNbrVoix, bool tablesMoteur = true)
        : FreqEch(freqEch), NbrVoix(nbrVoix) {
        EXPECT_EQ(tables.Construire(), 0);
        param.NbrPolyphonie = 3;
        param.TailleBloc = kNbrEchSynthese;
        param.TailleHistorique = kNbrEchGarde;
        if (tablesMoteur) {
            DonneTables(param, tables);
        }
        EXPECT_EQ(filtre.Init(param, 2, 44100), 0);
        filtre.ChgtFreq(freqEch);
        param.NbrPolyphonie = nbrVoix;
        filtre.Parametrage(param, kFiltragePolyphonie);
        param.CoefDerive = 2e-6f;
        param.AmplitudeDerive = 0.0f;
        filtre.Parametrage(param, kFiltrageDerive);
        EXPECT_EQ(AlloueBuffers(entree, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons), 0);
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            filtre.SetAdrBufferInput(&entree[v], v);
            sortie[v] = filtre.GetAdrOutput(v);
        }
    }
    ~BancFiltrage() {
        filtre.Fin();
        LibereBuffers(entree, kNbrVoix);
        for (SortieModule& m : modulation) {
            LibereBuffers(m, kNbrVoix);
        }
    }
    BancFiltrage(const BancFiltrage&) = delete;
    BancFiltrage& operator=(const BancFiltrage&) = delete;

    // Binds modulation input `local` (13..16) of every voice to records owned here, flagged
    // constant over the block or not, holding `valeur` in every sample.
    void BrancheModulation(int64_t local, bool constante, float valeur) {
        SortieModule& m = modulation[local - kFiltrageLocalFm1];
        if (m[0].Echantillons == nullptr) {
            EXPECT_EQ(AlloueBuffers(m, kNbrVoix, kNbrEchGarde, kNbrEchSynthese, kSignalEchantillons), 0);
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            m[v].Constante = constante ? 1 : 0;
            std::fill(m[v].Echantillons, m[v].Echantillons + kNbrEchSynthese, valeur);
            filtre.SetAdrBufferModulation(local, &m[v], v);
        }
    }
    float* Modulation(int64_t local, int64_t v) {
        return modulation[local - kFiltrageLocalFm1][v].Echantillons;
    }

    void Amounts(float a1, float a2, float a3, float a4) {
        param.Amount[0] = a1;
        param.Amount[1] = a2;
        param.Amount[2] = a3;
        param.Amount[3] = a4;
        filtre.Parametrage(param, kFiltrageAmounts);
    }

    // One block as the engine renders it: sub-commands 3 and 4 for every voice in use, then
    // Filtrage. The inputs must hold the block already.
    void Bloc() {
        for (int64_t v = 0; v < NbrVoix; ++v) {
            const Reglage& r = reglage[v];
            param.Voie = v;
            param.TypeFiltre = r.type;
            param.Frequence = r.frequence;
            param.Resonance = r.resonance;
            param.ValeurBrute = r.brute;
            param.Gain = r.gain;
            filtre.Parametrage(param, kFiltrageReglageVoie);
            param.EtatVoie = r.etat;
            filtre.Parametrage(param, kFiltrageEtatVoie);
        }
        filtre.Filtrage();
    }

    // Renders `n` samples (rounded up to whole blocks) of every voice in use, input sample i of
    // voice v being signal(v, i); answers the outputs per voice, cut to n samples.
    std::vector<std::vector<float>> Rend(int64_t n, const std::function<float(int64_t, int64_t)>& signal) {
        std::vector<std::vector<float>> y(static_cast<size_t>(NbrVoix));
        for (int64_t debut = 0; debut < n; debut += kNbrEchSynthese) {
            for (int64_t v = 0; v < NbrVoix; ++v) {
                DecaleHistorique(entree[v]);
                for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
                    entree[v].Echantillons[i] = signal(v, debut + i);
                }
            }
            Bloc();
            for (int64_t v = 0; v < NbrVoix; ++v) {
                y[v].insert(y[v].end(), sortie[v]->Echantillons, sortie[v]->Echantillons + kNbrEchSynthese);
            }
        }
        for (auto& s : y) {
            s.resize(static_cast<size_t>(n));
        }
        return y;
    }

    // Impulse responses of every voice in use: `attente` samples of silence (the settings
    // settle), then a unit impulse; answers `n` samples from the impulse's way out of the filter.
    std::vector<std::vector<float>> ReponsesImpulsion(int64_t n, int64_t attente = 22050) {
        const int64_t debut = attente / kNbrEchSynthese * kNbrEchSynthese;
        auto y = Rend(debut + kRetard + n, [debut](int64_t, int64_t i) { return i == debut ? 1.0f : 0.0f; });
        for (auto& s : y) {
            s.erase(s.begin(), s.begin() + debut + kRetard);
        }
        return y;
    }

    float FreqEch;
    int64_t NbrVoix;
    TablesFonctions tables;
    ParamFiltrage param;
    CFiltrage filtre;
    Reglage reglage[kNbrVoix];
    SortieModule entree;
    SortieModule modulation[4];
    BufferAudio* sortie[kNbrVoix] = {};
};

// Fourier transform of an impulse response at f Hz.
inline std::complex<double> Transformee(const std::vector<float>& h, double f, double freqEch) {
    std::complex<double> somme = 0.0;
    const double w = 2.0 * kPi * f / freqEch;
    for (size_t n = 0; n < h.size(); ++n) {
        somme += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    }
    return somme;
}

// One-pole ladder stages at z = e^(jw): high-pass g (1 - z^-1) / (1 - p z^-1) with
// p = (1 - 2F/sr)^2 G and g = G / (2 - p), where the high-pass edge F is taken at most at
// 0.45 sr and beyond it lowers the gain by G = 10^((24 - 24 F / 0.45 sr) / 20); low-pass
// (1 - pl) / (1 - pl z^-1) with pl = (1 - 2F2/sr)^2.
inline std::complex<double> EtageHaut(double F, double f, double sr) {
    const double fmax = 0.45 * sr;
    const double G = F < fmax ? 1.0 : std::pow(10.0, (24.0 - 24.0 * F / fmax) / 20.0);
    const double p = std::pow(1.0 - 2.0 * std::min(F, fmax) / sr, 2.0) * G;
    const double g = G / (2.0 - p);
    const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * f / sr);
    return g * (1.0 - zi) / (1.0 - p * zi);
}
inline std::complex<double> EtageBas(double F2, double f, double sr) {
    const double pl = std::pow(1.0 - 2.0 * F2 / sr, 2.0);
    const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * f / sr);
    return (1.0 - pl) / (1.0 - pl * zi);
}

// Checks a measured magnitude against the expected one: within 0.05 dB, or 1e-5 absolute near
// a zero of the response.
inline void ExpectMagnitude(double mesure, double attendu, const char* quoi, double f) {
    EXPECT_NEAR(mesure, attendu, 0.006 * attendu + 1e-5) << quoi << " at " << f << " Hz";
}

} // namespace filtrage
