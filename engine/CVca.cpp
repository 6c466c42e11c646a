// CVca: DC removal, envelope and exponential AM, smoothed level, optional soft clip (the voices
// side by side in CVcaGroupes.cpp).
//
// DC removal: d follows x through a one-pole low-pass, d += (x - d)(1 - a); x - d is then a
// one-pole high-pass with pole a = 10^(-16 / rate) = exp(-2 pi fc / rate), fc = 16 ln 10 / 2 pi.
// Smoothing coefficients are 1 - exp(-n / (rate T)) for n samples per step and time constant T s.
#include "engine/CVca.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <new>

namespace {

constexpr double kDecadesDc = 16.0;   // a = 10^(-16 / rate)
constexpr double kTempsAm = 0.001;    // s
constexpr double kTempsNiveau = 0.01; // s
constexpr double kDecadesAm = 2.0;    // 10^(2 amount am): +-40 dB at amount 1
constexpr double kDbVersGain = 0.05;  // 10^(dB / 20)

float Lissage(double echantillons, double temps, float freqEch) {
    return static_cast<float>(1.0 - std::exp(-echantillons / (temps * static_cast<double>(freqEch))));
}

} // namespace

int64_t CVca::Init(const ParamVca& param, int64_t code, int64_t freqEch) {
    Fin();
    FreqEch = static_cast<float>(freqEch);
    NiveauCible = 0.0f;
    NiveauCourant = 0.0f;
    if (code == kCodeNbrPolyphonie) {
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        TailleBloc = param.TailleBloc;
        TailleHistorique = param.TailleHistorique;
    } else {
        NbrPolyphonie = 1;
        TailleBloc = kNbrEchSynthese;
        TailleHistorique = 12;
    }
    TailleBuffer = TailleHistorique + TailleBloc;

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeAudio[v] = nullptr;
        EntreeEnveloppe[v] = nullptr;
        EntreeAm[v] = nullptr;
        EtatVoie[v] = kEtatVoixSilence;
        EstimationDc[v] = 0.0f;
        GainAm[v] = 0.0f;
    }
    Actif = 0;
    EffacementEnAttente = 0;
    NbrEntrees = 0;
    References = {};
    Amount = 0.0f;
    Clip = 0;
    ToutesVoies = 0;
    Coefficients();
    if (contrat::AlloueSortieModule(Sortie, TailleHistorique, TailleBloc, kSignalEchantillons, 0, 0) != 0) {
        Fin();
        return 1;
    }
    Modulation = contrat::AlloueTableau<float>((kNbrVoix + 1) * TailleBloc);
    if (Modulation == nullptr || WaveShape.Init(freqEch, true) != 0) {
        Fin();
        return 1;
    }
    return 0;
}

void CVca::Fin() {
    LibereBuffers(Sortie, kNbrVoix);
    delete[] Modulation;
    Modulation = nullptr;
    WaveShape.Fin();
}

void CVca::Coefficients() {
    const double a = std::pow(10.0, -kDecadesDc / static_cast<double>(FreqEch));
    CoefDc = static_cast<float>(a);
    CoefDcComplement = 1.0f - CoefDc;
    CoefAmEchantillon = Lissage(1.0, kTempsAm, FreqEch);
    CoefAmBloc = Lissage(static_cast<double>(TailleBloc), kTempsAm, FreqEch);
    CoefNiveau = Lissage(static_cast<double>(TailleBloc), kTempsNiveau, FreqEch);
}

void CVca::ReStart() {
    NiveauCourant = 0.0f;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        GainAm[v] = 0.0f;
        EstimationDc[v] = 0.0f;
    }
}

void CVca::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    Coefficients();
    WaveShape.ChgtFreq(freqEch);
}

int64_t CVca::Parametrage(const ParamVca& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie:
        contrat::PoseEtatVoie(EtatVoie, param.Voie, NbrPolyphonie, param.EtatVoie);
        break;
    case kCodeAmount:
        Amount = param.Amount;
        break;
    case kCodeClip:
        Clip = param.Clip;
        break;
    case kCodeToutesVoies:
        ToutesVoies = 1;
        break;
    case kCodeVoiesSonnantes:
        ToutesVoies = 0;
        break;
    case kCodeVolume:
        NiveauCible = static_cast<float>(std::pow(10.0, kDbVersGain * static_cast<double>(param.Volume)));
        break;
    default:
        break;
    }
    return 0;
}

void CVca::SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (local == kLocalAudio && contrat::VoieValide(voix)) {
        EntreeAudio[voix] = b;
    }
    ++NbrEntrees;
    if (References.Nombre > 0) {
        Actif = 1;
        EffacementEnAttente = 1;
    }
}

void CVca::LibereAdrInput(int64_t local, int64_t voix) {
    if (local == kLocalAudio && contrat::VoieValide(voix)) {
        EntreeAudio[voix] = nullptr;
    }
    if (--NbrEntrees <= 0) {
        Actif = 0;
    }
}

void CVca::SetAdrModulation(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kLocalEnveloppe) {
        EntreeEnveloppe[voix] = b;
    } else if (local == kLocalAm) {
        EntreeAm[voix] = b;
    }
}

void CVca::LibereAdrModulation(int64_t local, int64_t voix) {
    SetAdrModulation(local, nullptr, voix);
}

BufferAudio* CVca::GetAdrOutput(int64_t, int64_t voix) {
    if (NbrEntrees > 0) {
        Actif = 1;
        EffacementEnAttente = 1;
    }
    References.Prend();
    return contrat::VoieValide(voix) ? &Sortie[voix] : nullptr;
}

void CVca::LibereAdrOutput(int64_t, int64_t) {
    if (References.Rend(false)) {
        Actif = 0;
    }
}

void CVca::GestionVca(const CVca* modele) {
    if (Modulation == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            for (int64_t v = 0; v < NbrPolyphonie; ++v) {
                EffaceBuffer(Sortie[v]);
                if (Clip != 0) {
                    WaveShape.ReInit(v);
                }
                EstimationDc[v] = 0.0f;
            }
        }
        return;
    }

    NiveauCourant = NiveauCourant - (NiveauCourant - NiveauCible) * CoefNiveau;

    // 1. The voices to render and their inputs. An input read from this amplifier's own outputs
    // (a cable from it to itself) must find the voices before it rendered and shaped, and the
    // voices after it not yet: such a block takes the plain path, a voice at a time (step 3).
    int64_t voies[kNbrVoix] = {};
    const float* entrees[kNbrVoix] = {};
    int64_t nbr = 0;
    bool propre = sEssai.VcaVoieParVoie;
    const auto debutSorties = reinterpret_cast<uintptr_t>(std::begin(Sortie));
    const auto finSorties = reinterpret_cast<uintptr_t>(std::end(Sortie));
    const auto lueIci = [&](const BufferAudio* b) {
        const auto adresse = reinterpret_cast<uintptr_t>(b);
        return b != nullptr && adresse >= debutSorties && adresse < finSorties;
    };
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (ToutesVoies == 0 && EtatVoie[v] != kEtatVoixSonne) {
            // Start clean when the voice sounds again; its output keeps its last block.
            if (Clip != 0) {
                WaveShape.ReInit(v);
            }
            EstimationDc[v] = 0.0f;
            continue;
        }
        DecaleHistorique(Sortie[v]);
        const BufferAudio* entree = LectureEntree(EntreeAudio, v);
        if (lueIci(entree) || lueIci(LectureEntree(EntreeEnveloppe, v)) ||
            lueIci(LectureEntree(EntreeAm, v))) {
            propre = true;
        }
        voies[nbr] = v;
        entrees[nbr++] = entree != nullptr ? EchantillonsEntree(entree) : nullptr;
    }

    // 2. The fast form (see step 1): each voice's modulation, then the outputs side by side
    // (CVcaGroupes.cpp). A voice alone takes the plain form: lanes would only add their
    // gathering and scattering to its chain of dependent steps.
    if (nbr <= 1) {
        propre = true;
    }
    if (!propre) {
        VoiesGroupees(voies, entrees, nbr);
    }

    // 3. Each voice: in the plain form its modulation, then the output from the input, the
    // estimate and the gain; then its waveshaper channel.
    for (int64_t k = 0; k < nbr; ++k) {
        const int64_t v = voies[k];
        const float* x = entrees[k];
        float* y = Sortie[v].Echantillons;
        if (propre) {
            const float* m = TraitBufferModulation(v);
            if (x != nullptr) {
                float d = EstimationDc[v];
                for (int64_t i = 0; i < TailleBloc; ++i) {
                    d = d * CoefDc + x[i] * CoefDcComplement;
                    d = (d + kAntiDenormal) - kAntiDenormal;
                    y[i] = (x[i] - d) * m[i] * NiveauCourant;
                }
                EstimationDc[v] = d;
            }
        }
        if (x == nullptr) {
            continue;
        }
        if (Clip != 0) {
            if (modele != nullptr) {
                WaveShape.TraitementComme(modele->WaveShape, y, TailleBloc, v);
            } else {
                WaveShape.Traitement(y, TailleBloc, v);
            }
        }
    }
}

const float* CVca::TraitBufferModulation(int64_t v) {
    float* modulation = Modulation + v * TailleBloc;
    const BufferAudio* enveloppe = LectureEntree(EntreeEnveloppe, v);
    if (enveloppe == nullptr) {
        std::fill(modulation, modulation + TailleBloc, 0.0f);
        return modulation;
    }
    const float* env = EchantillonsEntree(enveloppe);
    const BufferAudio* am = LectureEntree(EntreeAm, v);
    if (am == nullptr) {
        return env;
    }
    const float* s = EchantillonsEntree(am);
    float g = GainAm[v];
    if (am->Constante != 0) {
        const float t = static_cast<float>(std::pow(10.0, kDecadesAm * static_cast<double>(Amount * s[0])));
        g = g - (g - t) * CoefAmBloc;
        for (int64_t i = 0; i < TailleBloc; ++i) {
            modulation[i] = g * env[i];
        }
    } else {
        for (int64_t i = 0; i < TailleBloc; ++i) {
            const float t =
                static_cast<float>(std::pow(10.0, kDecadesAm * static_cast<double>(Amount * s[i])));
            g = g - (g - t) * CoefAmEchantillon;
            modulation[i] = g * env[i];
        }
    }
    GainAm[v] = g;
    return modulation;
}
