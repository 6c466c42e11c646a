// The ladder family of CFiltrage (types 12..15, shown as "Zalk Vcf").
//
// LOW-PASS (type 12) is a four-stage ladder with saturated feedback, run at twice the sample
// rate. Each stage is a one-pole low-pass
//     a = (10 x + 3 x_prev) / 13,   y += gs (a - y)
// whose input pair adds a zero at z = -0.3, compensating part of the one-pole's phase lag so
// that the loop resonates near the cutoff. gs = 0.9892 wn - 0.4342 wn^2 + 0.1381 wn^3 -
// 0.0202 wn^4 is a fit of 1 - exp(-wn), wn = 2 pi f / (2 sr) the cutoff in radians per
// oversampled step. The feedback subtracts 0.52 rs tanh(y4) from the ladder input: with the
// resonance rs gliding to 2Q (0..8) the loop gain reaches 4.16, past the ladder's oscillation
// threshold of 4, and tanh bounds the oscillation. Above 10 kHz (f > 5000 on the halved
// scale) the loop gain is reduced by rho = 1.05 - 1e-5 f. The input is doubled by linear
// interpolation; the output keeps the first step of every pair, times 2.
//
// HIGH-PASS stages (types 13..15) are y = g (x - x_prev) + p y_prev with the pole
// p = (1 - 2F/sr)^2, which approaches 1 - 4F/sr for low F, and g = 1/(2 - p); above fmax the
// pole stays at fmax's and the gain falls by G = 10^((24 - 24 F/fmax)/20), so a high-pass swept
// past fmax fades out. LOW-PASS stages of types 14 and 15 are v += (1 - pl) (x - v) with
// pl = (2 F2/sr - 1)^2. Type 13 is four high-pass stages; the band-pass (14) interleaves four
// low-pass and four high-pass stages; the notch (15) adds the outputs of a four-stage low-pass
// and a four-stage high-pass.
//
// Their edges F (high-pass) and F2 (low-pass) follow the cutoff, FM and the band width; they are
// designed once per block while they stay within 5 % of the block's target and the modulation
// is constant, and otherwise glide per sample (coefficient kc) toward per-sample targets.
//
// The ladder's steps are in EchelleZalk.h: the plain one, and the short one that blocks with
// constant terms take. Voices whose block is steady are set aside while Filtrage runs
// (Groupage) and run several at once in FiltreZalkGroupes.cpp.
#include "engine/CFiltrage.h"
#include "engine/EchelleZalk.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr float kDecalageDemarrage = -1.999996f; // start kick of a fully resonant low-pass
constexpr float kQDemarrage = 3.99f;
constexpr float kEcartLent = 0.05f; // an edge within 5 % of its target is set at once
constexpr float kEcartLentSansModulation = 0.01f;

} // namespace

// ---- Ladder step of FiltrageVoie ----

void CFiltrage::EtapeZalk(int64_t voix, const float* entree, float* sortie) {
    Voix& v = Voies[voix];
    v.CoupureLissee = v.Coupure;
    const float fm0 = BufferFm[0];
    const float f0 = fm0 != 0.0f ? Puissance512(fm0) * v.Coupure : v.Coupure;
    v.QCourant = v.Q;

    if (v.FamilleCourante == kFamilleZalk) {
        if (v.TypeCourant == kFiltreZalkPasseBas) {
            FiltrageLowZalk(v, entree, 0.0f, sortie);
            return;
        }
        if (v.Statut == kEtatVoixSonne) {
            FiltrageTypeZalk(v, voix, entree, sortie);
            return;
        }
    }

    // Restart: entering the family, a voice's first block after an unfiltered one, or a change
    // to type 13..15. Only the high-pass chain is zeroed.
    const float lambda = 1.0f - v.Q / 64.0f;
    v.Frequence = f0 > lambda * FreqMax ? lambda * FreqMax : Limite(f0, kFreqMin, FreqMax);
    if (v.TypeDemande == kFiltreZalkPasseBande || v.TypeDemande == kFiltreZalkCoupeBande) {
        BordsBandeZalk(v.TypeDemande, 1.0f, Puissance8(-Largeur), Puissance8(Largeur), v.Coupure, v.Frequence,
                       v.Frequence2);
    }
    std::fill(std::begin(v.HautEntree), std::end(v.HautEntree), 0.0f);
    std::fill(std::begin(v.HautSortie), std::end(v.HautSortie), 0.0f);
    v.TypeCourant = v.TypeDemande;
    v.FamilleCourante = v.FamilleDemandee;

    if (v.TypeCourant != kFiltreZalkPasseBas) {
        FiltrageTypeZalk(v, voix, entree, sortie);
        return;
    }
    // A fully resonant ladder entered from the biquads gets one kick, so that it starts to ring
    // without input.
    float decalage = 0.0f;
    if (v.Q > kQDemarrage) {
        decalage = kDecalageDemarrage;
        EtatDerive = 1e-6;
    }
    FiltrageLowZalk(v, entree, decalage, sortie);
}

void CFiltrage::FiltrageTypeZalk(Voix& v, int64_t voix, const float* entree, float* sortie) {
    switch (v.TypeCourant) {
    case kFiltreZalkPasseHaut:
        FiltrageHightZalk(v, entree, sortie);
        break;
    case kFiltreZalkPasseBande:
        FiltrageBandeZalk(v, voix, entree, sortie);
        break;
    default:
        FiltrageCutZalk(v, voix, entree, sortie);
        break;
    }
}

// ---- Type 12 ----

void CFiltrage::FiltrageLowZalk(Voix& v, const float* entree, float decalage, float* sortie) {
    const int64_t n = TailleBloc;
    float* u = BufferDouble + (&v - Voies) * 2 * n;

    // Twice the rate: the mean of two neighbours, then the sample. Sample i's neighbour is the
    // previous block's last sample for i = 0, and entree[i - 1] + decalage (computed again, the
    // same float) after it, so that four samples at a time go through vectors.
    using F4 = float __attribute__((vector_size(16)));
    float precedente = v.EntreePrecedente;
    int64_t i = 0;
    if (n > 0) {
        const float x = entree[0] + decalage;
        u[0] = (x + precedente) * 0.5f;
        u[1] = x;
        precedente = x;
        i = 1;
    }
    for (; i + 4 <= n; i += 4) {
        F4 x, xp;
        std::memcpy(&x, entree + i, sizeof(F4));
        std::memcpy(&xp, entree + i - 1, sizeof(F4));
        x = x + decalage;
        xp = xp + decalage;
        const F4 m = (x + xp) * 0.5f;
        const F4 bas = __builtin_shufflevector(m, x, 0, 4, 1, 5);
        const F4 haut = __builtin_shufflevector(m, x, 2, 6, 3, 7);
        std::memcpy(u + 2 * i, &bas, sizeof(F4));
        std::memcpy(u + 2 * i + 4, &haut, sizeof(F4));
        precedente = x[3];
    }
    for (; i < n; ++i) {
        const float x = entree[i] + decalage;
        u[2 * i] = (x + precedente) * 0.5f;
        u[2 * i + 1] = x;
        precedente = x;
    }
    v.EntreePrecedente = precedente;

    const float coupure = v.Coupure;
    const float limiteHaute = 0.5f * FreqMax;
    const float limiteBasse = 0.5f * kFreqMin;
    const bool lente = FmLente != 0;
    float s = v.CoupureLente;
    echelle::Etat<float> e;
    e.Resonance = 2.0f * v.QCourant;
    e.Rs = v.ResonanceLissee;
    e.Retour = v.Retour;
    std::copy(std::begin(v.EtageEntree), std::end(v.EtageEntree), e.EtageEntree);
    std::copy(std::begin(v.EtageEtat), std::end(v.EtageEtat), e.EtageEtat);

    // The step's frequency terms from the smoothed cutoff s and the FM factor p = 512^m.
    struct Termes {
        float Rho, Gs;
    };
    const auto termes = [&](float p, float cs) {
        float f = p * cs * 0.5f;
        if (f > limiteHaute) {
            f = limiteHaute;
        } else if (!(f >= limiteBasse)) {
            f = limiteBasse;
        }
        const float rho = f > 5000.0f ? 1.05f - 0.00001f * f : 1.0f;
        const float wn = f * 6.2831855f * InvFreqEch;
        const float wn2 = wn * wn;
        return Termes{rho, 0.9892f * wn - 0.4342f * wn2 + 0.1381f * wn2 * wn - 0.0202f * wn2 * wn2};
    };
    // One oversampled step (EchelleZalk.h) with the terms t.
    const auto pas = [&](int64_t j, const Termes& t) {
        e.Rho = t.Rho;
        e.Gs = t.Gs;
        float x;
        echelle::Pas(u[j], e, echelle::Scalaire{}, x);
        u[j] = 2.0f * x;
    };

    if (lente && s + 0.08f * (coupure - s) == s) {
        // Constant FM and a smoothed cutoff that has come as near as its glide brings it: s
        // stays put, so every step has the same terms; they are computed once.
        const Termes t = termes(Puissance512(BufferFm[0]), s);
        if (Groupage != 0) {
            // Run with the block's other steady voices (the doubled input waits in u).
            Differes[NbrDifferes++] = {&v - Voies, t.Rho, t.Gs, sortie};
            return;
        }
        if (sEssai.EchelleEtageParEtage) {
            for (int64_t j = 0; j < 2 * n; ++j) {
                pas(j, t);
            }
        } else {
            // The short step, as the voices run together take it.
            e.Rho = t.Rho;
            e.Gs = t.Gs;
            echelle::TermesCourts<float> c;
            echelle::Termes(e.Gs, c);
            for (int64_t j = 0; j < 2 * n; ++j) {
                float x;
                echelle::PasCourt(u[j], e, c, echelle::Scalaire{}, x);
                u[j] = 2.0f * x;
            }
        }
    } else {
        const float p = lente ? Puissance512(BufferFm[0]) : 0.0f;
        for (int64_t j = 0; j < 2 * n; ++j) {
            s += 0.08f * (coupure - s);
            pas(j, termes(lente ? p : Puissance512(BufferFm[j / 2]), s));
        }
    }

    for (int64_t i = 0; i < n; ++i) {
        sortie[i] = u[2 * i];
    }
    v.CoupureLente = s;
    v.ResonanceLissee = e.Rs;
    v.Retour = e.Retour;
    std::copy(std::begin(e.EtageEntree), std::end(e.EtageEntree), v.EtageEntree);
    std::copy(std::begin(e.EtageEtat), std::end(e.EtageEtat), v.EtageEtat);
}

// ---- Stage coefficients ----

CFiltrage::CoefZalk CFiltrage::InterpFreqHightZalk(double f) const {
    const double fmax = FreqMax;
    const double gain = f < fmax ? 1.0 : std::pow(10.0, (24.0 - 24.0 * f / fmax) / 20.0);
    const double fc = std::min(f, fmax);
    const double q = 2.0 * fc / static_cast<double>(FreqEch) - 1.0;
    CoefZalk c;
    c.PoleHaut = q * q * gain;
    c.GainHaut = gain / (2.0 - c.PoleHaut);
    return c;
}

CFiltrage::CoefZalk CFiltrage::InterpFreqBandeZalk(double f, double f2) const {
    CoefZalk c = InterpFreqHightZalk(f);
    const double q = 2.0 * f2 / static_cast<double>(FreqEch) - 1.0;
    c.PoleBas = q * q;
    return c;
}

void CFiltrage::BordsBandeZalk(int64_t type, float facteurFm, float bas, float haut, float coupure, float& f,
                               float& f2) const {
    const float fBas = Limite(bas * coupure * facteurFm, kFreqMin, FreqMax);
    const float fHaut = Limite(haut * coupure * facteurFm, kFreqMin, FreqMax);
    // Band-pass: high-pass edge below, low-pass edge above; the notch the other way round.
    f = type == kFiltreZalkPasseBande ? fBas : fHaut;
    f2 = type == kFiltreZalkPasseBande ? fHaut : fBas;
}

// ---- Type 13 ----

void CFiltrage::FiltrageHightZalk(Voix& v, const float* entree, float* sortie) {
    const int64_t n = TailleBloc;
    bool rapide = FmLente == 0;
    CoefZalk c;
    if (!rapide) {
        const float fm0 = BufferFm[0];
        const float f = Limite(fm0 != 0.0f ? Puissance512(fm0) * v.Coupure : v.Coupure, kFreqMin, FreqMax);
        if (std::fabs(v.Frequence - f) > kEcartLent * f) {
            rapide = true;
            std::fill(BufferFm + 1, BufferFm + n, fm0);
        } else {
            v.Frequence = f;
            c = InterpFreqHightZalk(f);
            if (Groupage != 0) {
                // Run with the block's other settled voices of the type.
                DifferesChaines[0][NbrDifferesChaines[0]++] = {&v - Voies, c, entree, sortie};
                return;
            }
        }
    }

    double xp[4], yp[4];
    std::copy(std::begin(v.HautEntree), std::end(v.HautEntree), xp);
    std::copy(std::begin(v.HautSortie), std::end(v.HautSortie), yp);
    float frequence = v.Frequence;
    for (int64_t i = 0; i < n; ++i) {
        if (rapide) {
            // The target is not limited: past fmax the stages fade out (InterpFreqHightZalk).
            const float f = Puissance512(BufferFm[i]) * v.Coupure;
            frequence -= CoefGlisse * (frequence - f);
            c = InterpFreqHightZalk(frequence);
        }
        double x = entree[i];
        for (int k = 0; k < 4; ++k) {
            const double y = c.GainHaut * (x - xp[k]) + c.PoleHaut * yp[k];
            xp[k] = x;
            yp[k] = y;
            x = y;
        }
        sortie[i] = static_cast<float>(x);
    }
    v.Frequence = frequence;
    for (int k = 0; k < 4; ++k) {
        v.HautEntree[k] = static_cast<float>(xp[k]);
        v.HautSortie[k] = static_cast<float>(yp[k]);
    }
}

// ---- Types 14 and 15 ----

void CFiltrage::FiltrageBandeZalk(Voix& v, int64_t voix, const float* entree, float* sortie) {
    FiltrageDeuxChainesZalk(v, voix, entree, sortie, true);
}

void CFiltrage::FiltrageCutZalk(Voix& v, int64_t voix, const float* entree, float* sortie) {
    FiltrageDeuxChainesZalk(v, voix, entree, sortie, false);
}

void CFiltrage::FiltrageDeuxChainesZalk(Voix& v, int64_t voix, const float* entree, float* sortie,
                                        bool bande) {
    const int64_t n = TailleBloc;
    const int64_t type = bande ? kFiltreZalkPasseBande : kFiltreZalkCoupeBande;
    const BufferAudio* rm = LectureEntree(EntreeModulation[3], voix);
    const float* modulation = rm != nullptr ? EchantillonsEntree(rm) : nullptr;
    const float a4 = Amount[3];
    // Without the width input the width factors hold for the whole block.
    const float basFixe = Puissance8(-Largeur);
    const float hautFixe = Puissance8(Largeur);
    auto bords = [&](int64_t i, float& f, float& f2) {
        const float fm = BufferFm[i];
        const float facteurFm = fm != 0.0f ? Puissance512(fm) : 1.0f;
        if (modulation != nullptr) {
            const float largeur = Largeur + modulation[i] * a4;
            BordsBandeZalk(type, facteurFm, Puissance8(-largeur), Puissance8(largeur), v.Coupure, f, f2);
        } else {
            BordsBandeZalk(type, facteurFm, basFixe, hautFixe, v.Coupure, f, f2);
        }
    };

    bool rapide = FmLente == 0;
    CoefZalk c;
    if (!rapide) {
        float f, f2;
        bords(0, f, f2);
        const float ecart2 = rm != nullptr ? kEcartLent : kEcartLentSansModulation;
        if ((rm != nullptr && !EntreeConstante(EntreeModulation[3], voix)) ||
            std::fabs(v.Frequence - f) > kEcartLent * f || std::fabs(v.Frequence2 - f2) > ecart2 * f2) {
            rapide = true;
            std::fill(BufferFm + 1, BufferFm + n, BufferFm[0]);
        } else {
            v.Frequence = f;
            v.Frequence2 = f2;
            c = InterpFreqBandeZalk(f, f2);
            if (Groupage != 0) {
                // Run with the block's other settled voices of the type.
                const int64_t t = type - kFiltreZalkPasseHaut;
                DifferesChaines[t][NbrDifferesChaines[t]++] = {voix, c, entree, sortie};
                return;
            }
        }
    }

    double xp[4], yp[4], l[4];
    std::copy(std::begin(v.HautEntree), std::end(v.HautEntree), xp);
    std::copy(std::begin(v.HautSortie), std::end(v.HautSortie), yp);
    std::copy(std::begin(v.BasSortie), std::end(v.BasSortie), l);
    float frequence = v.Frequence;
    float frequence2 = v.Frequence2;
    for (int64_t i = 0; i < n; ++i) {
        if (rapide) {
            float f, f2;
            bords(i, f, f2);
            frequence -= CoefGlisse * (frequence - f);
            frequence2 -= CoefGlisse * (frequence2 - f2);
            c = InterpFreqBandeZalk(frequence, frequence2);
        }
        const double x = entree[i];
        double haut = x; // the high-pass chain's signal
        double bas = x;  // the low-pass chain's signal
        for (int k = 0; k < 4; ++k) {
            bas -= c.PoleBas * (bas - l[k]);
            l[k] = bas;
            if (bande) {
                haut = bas;
            }
            const double y = c.GainHaut * (haut - xp[k]) + c.PoleHaut * yp[k];
            xp[k] = haut;
            yp[k] = y;
            haut = y;
            if (bande) {
                bas = y;
            }
        }
        sortie[i] = static_cast<float>(bande ? haut : bas + haut);
    }
    v.Frequence = frequence;
    v.Frequence2 = frequence2;
    std::copy(std::begin(l), std::end(l), v.BasSortie);
    for (int k = 0; k < 4; ++k) {
        v.HautEntree[k] = static_cast<float>(xp[k]);
        v.HautSortie[k] = static_cast<float>(yp[k]);
    }
}
