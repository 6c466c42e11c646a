// Test bench shared by the effect tests: sample rates, frequency response of an impulse
// response, echoes found in a rendered signal, and a switch that refuses the n-th allocation.
#pragma once

#include "../TauxEssai.h"
#include "engine/CChorus.h"
#include "engine/CGestionFifo.h"
#include "engine/ReglagesEssai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace effets {

using essai::kTaux;

// The response at f Hz of a filter whose impulse response is h (the DTFT of h, summed with a
// rotating phasor in double precision).
inline std::complex<double> Reponse(const std::vector<float>& h, double f, double fs) {
    const std::complex<double> pas = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    std::complex<double> phaseur = 1.0;
    std::complex<double> somme = 0.0;
    for (float v : h) {
        somme += static_cast<double>(v) * phaseur;
        phaseur *= pas;
    }
    return somme;
}

inline double ReponseDb(const std::vector<float>& h, double f, double fs) {
    return 20.0 * std::log10(std::abs(Reponse(h, f, fs)));
}

// n samples of uniform noise in [-1, 1), the same for the same seed.
inline std::vector<float> Bruit(size_t n, unsigned graine = 7) {
    std::mt19937 gen(graine);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) {
        v = d(gen);
    }
    return x;
}

// One echo: a run of samples above a threshold, with its sum and its centre (the sample index
// weighted by the values).
struct Echo {
    double Centre = 0.0;
    double Somme = 0.0;
};

// The echoes of x in [debut, fin): runs of |x| > seuil separated by at least `ecart` quiet
// samples.
inline std::vector<Echo> Echos(const std::vector<float>& x, int64_t debut, int64_t fin, double seuil = 1e-6,
                               int64_t ecart = 8) {
    std::vector<Echo> echos;
    double somme = 0.0, moment = 0.0;
    int64_t dernier = -1;
    auto ferme = [&] {
        if (dernier >= 0) {
            echos.push_back({moment / somme, somme});
        }
        somme = moment = 0.0;
        dernier = -1;
    };
    for (int64_t i = debut; i < fin; ++i) {
        if (std::fabs(x[i]) <= seuil) {
            continue;
        }
        if (dernier >= 0 && i - dernier > ecart) {
            ferme();
        }
        somme += x[i];
        moment += x[i] * static_cast<double>(i);
        dernier = i;
    }
    ferme();
    return echos;
}

// Allocation refusal through the test hook (ReglagesEssai::RefuseAllocation): while an instance
// lives, the allocation after n granted ones is refused (one refusal in all).
inline int64_t Refus = -1;
inline int64_t Refusees = 0;
inline bool Refuse() {
    if (Refus < 0) {
        return false;
    }
    if (Refus-- == 0) {
        ++Refusees;
        return true;
    }
    return false;
}
struct RefusAllocation {
    GardeEssai Garde; // puts the hook back after the destructor's body
    explicit RefusAllocation(int64_t n) {
        Refus = n;
        Refusees = 0;
        sEssai.RefuseAllocation = Refuse;
    }
    ~RefusAllocation() { Refus = -1; }
    RefusAllocation(const RefusAllocation&) = delete;
    RefusAllocation& operator=(const RefusAllocation&) = delete;
};

// A mono-to-stereo bus effect (CChorus, CPhaser) set up as the engine does: Init at 44100 Hz
// with blocks of 44, then the host's rate; settings sent with kCodeReglages.
template <class Effet, class Param> struct BancBus {
    static constexpr int64_t N = 44;
    Effet E;
    Param P;
    float Fs;
    explicit BancBus(float fs) : Fs(fs) {
        P.FreqEch = 44100.0f;
        P.NbrEchSynthese = N;
        EXPECT_EQ(E.Init(P), 0);
        if (fs != 44100.0f) {
            E.ChgtFreq(fs);
        }
    }
    void Commande() { EXPECT_EQ(E.Parametrage(P, Effet::kCodeReglages), 0); }
    // Renders x block by block (whole blocks) into fresh outputs.
    void Rendu(const std::vector<float>& x, std::vector<float>& sg, std::vector<float>& sd) {
        sg.assign(x.size(), 0.0f);
        sd.assign(x.size(), 0.0f);
        for (size_t i = 0; i + N <= x.size(); i += N) {
            E.Traitement(x.data() + i, sg.data() + i, sd.data() + i, N);
        }
    }
    // Whole blocks in `secondes`.
    size_t Echantillons(double secondes) const { return static_cast<size_t>(secondes * Fs) / N * N; }
};

// After a failed Init the effect adds nothing to its outputs: `traite` (input, left output,
// right output, count) processes one block.
template <class F> void ResteMuet(F traite) {
    std::vector<float> x(44, 1.0f), sg(44, 0.5f), sd(44, 0.5f);
    traite(x.data(), sg.data(), sd.data(), int64_t{44});
    EXPECT_EQ(sg, std::vector<float>(44, 0.5f));
    EXPECT_EQ(sd, std::vector<float>(44, 0.5f));
}

// Refuses each of the `allocations` allocations of Init of a bus effect (CChorus, CPhaser) in
// turn: Init answers 1, the effect then adds nothing, and ReStart and Fin (twice) are safe.
template <class Effet, class Param> void VerifieEchecsInit(int64_t allocations) {
    for (int64_t n = 0; n < allocations; ++n) {
        SCOPED_TRACE(n);
        Effet e;
        Param p;
        p.FreqEch = 48000.0f;
        p.NbrEchSynthese = 44;
        {
            RefusAllocation refus(n);
            EXPECT_EQ(e.Init(p), 1);
            EXPECT_EQ(Refusees, 1);
        }
        ResteMuet([&](auto... a) { e.Traitement(a...); });
        e.ReStart();
        e.Fin();
        e.Fin();
    }
}

} // namespace effets
