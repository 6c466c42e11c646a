// CSample: clocked or triggered sampling with a one-pole glide.
//
// Clock mode: the period is P = rate / R samples (a float); the phase counts samples since the
// last sampling instant. A block that holds no instant (P - N > phase) only glides; otherwise
// each sample advances the phase by 1 and, once it reaches P, takes the input sample there and
// keeps the remainder (phase - P), so that non-integer periods stay exact on average.
//
// Rate modulation: R = rate x F(amount x m) with F(x) = 8^x, read from the engine's 64^x table
// at x / 2. The table spans 64^-3 .. 64^3, so F follows 8^x for |x| < 6 and holds its end values
// beyond (within +-1 amounts and inputs |x| stays below 1).
#include "engine/CSample.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFrequenceInitiale = 1.0f; // Hz
constexpr float kGlideInitial = 0.01f;     // ms
constexpr float kDemiArgument = 0.5f;      // 8^x = 64^(x / 2)

} // namespace

int64_t CSample::Init(const ParamSample& param, int64_t code, int64_t freqEch) {
    Fin();
    FreqEch = static_cast<float>(freqEch);
    EchParMs = FreqEch * 0.001f;
    InvFreqEch = 1.0f / FreqEch;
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
    Puissance64 = LecteurTable{};
    if (param.TablePuissance64 != nullptr) {
        Puissance64.Prepare(param.TablePuissance64, param.TailleTablePuissance64, param.MinPuissance64,
                            param.MaxPuissance64);
    }

    Frequence = FrequenceEffective = kFrequenceInitiale;
    TempsGlide = kGlideInitial;
    CoefGlide = 0.0f;
    ModeTrigg = 0;
    Amount = 0.0f;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeSignal[v] = EntreeTrigg[v] = EntreeModulation[v] = nullptr;
        EtatVoie[v] = kEtatVoixSilence;
        Phase[v] = 0.0f;
        GatePrecedent[v] = 0;
        Ecrit[v] = 1;
        Tenue[v] = 0.0f;
        Valeur[v] = 0.0f;
    }
    Actif = 0;
    EffacementEnAttente = 0;
    References = {};

    if (contrat::AlloueSortieModule(Sortie, TailleHistorique, TailleBloc, kSignalEchantillons, 1, 0) != 0) {
        Fin();
        return 1;
    }
    return 0;
}

void CSample::Fin() {
    LibereBuffers(Sortie, kNbrVoix);
}

void CSample::CalculCoefGlide() {
    if (TempsGlide == 0.0f) {
        CoefGlide = 1.0f;
    } else {
        CoefGlide = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(TempsGlide * EchParMs)));
    }
}

void CSample::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    EchParMs = freqEch * 0.001f;
    InvFreqEch = 1.0f / freqEch;
    CalculCoefGlide();
}

int64_t CSample::Parametrage(const ParamSample& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie:
        contrat::PoseEtatVoie(EtatVoie, param.Voie, NbrPolyphonie, param.EtatVoie);
        break;
    case kCodeReglages:
        Frequence = param.Rate;
        TempsGlide = param.Portamento;
        ModeTrigg = param.Clip;
        Amount = param.Amount;
        CalculCoefGlide();
        break;
    default:
        break;
    }
    return 0;
}

void CSample::SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kEntreeSignal) {
        EntreeSignal[voix] = b;
    } else if (local == kEntreeTrigg) {
        EntreeTrigg[voix] = b;
    } else if (local == kEntreeModulation) {
        EntreeModulation[voix] = b;
    }
}

void CSample::LibereAdrInput(int64_t local, int64_t voix) {
    SetAdrBufferInput(local, nullptr, voix);
}

BufferAudio* CSample::GetAdrOutput(int64_t local, int64_t voix) {
    Actif = 1;
    EffacementEnAttente = 1;
    References.Prend();
    return local == kSortie && contrat::VoieValide(voix) ? &Sortie[voix] : nullptr;
}

void CSample::LibereAdrOutput(int64_t, int64_t) {
    if (References.Rend(false)) {
        Actif = 0;
    }
}

// An idle voice: its buffer is cleared once and it restarts from 0.
void CSample::Repos(int64_t v) {
    if (Ecrit[v] != 0) {
        EffaceBuffer(Sortie[v]);
        Ecrit[v] = 0;
    }
    Valeur[v] = 0.0f;
    Tenue[v] = 0.0f;
}

// Writes one block of the glide toward the held value.
void CSample::Glisse(int64_t v) {
    float* s = Sortie[v].Echantillons;
    float y = Valeur[v];
    const float tenue = Tenue[v];
    for (int64_t i = 0; i < TailleBloc; ++i) {
        y = y - (y - tenue) * CoefGlide;
        s[i] = y;
    }
    Valeur[v] = y;
}

void CSample::GestionSample() {
    if (Sortie[0].Echantillons == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            for (int64_t v = 0; v < NbrPolyphonie; ++v) {
                EffaceBuffer(Sortie[v]);
                Ecrit[v] = 0;
                Valeur[v] = 0.0f;
                Tenue[v] = 0.0f;
            }
        }
        return;
    }

    // A global source is sampled by voice 0 alone; the output says so while the source is global.
    const bool globale = EntreeSignal[0] != nullptr && EntreeSignal[0]->Globale == 1;
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        Sortie[v].Globale = globale ? 1 : 0;
    }

    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        BufferAudio& sortie = Sortie[v];
        if (EtatVoie[v] != kEtatVoixSonne || EntreeSignal[v] == nullptr) {
            Repos(v);
            continue;
        }
        if (globale && v != 0) {
            sortie.Constante = EntreeSignal[v]->Constante;
            Repos(v);
            continue;
        }
        const BufferAudio* signal = LectureEntree(EntreeSignal, v);
        const float* x = EchantillonsEntree(signal);
        sortie.Constante = signal->Constante;

        if (ModeTrigg != 0) {
            Phase[v] = 0.0f;
            const BufferAudio* trigg = LectureEntree(EntreeTrigg, v);
            if (trigg != nullptr && trigg->TypeSignal == kSignalTrigg) {
                const int64_t* c = CellulesEntree(trigg, kSignalTrigg);
                const int64_t gate = c[kCelluleGate];
                if ((gate != GatePrecedent[v] || c[kCelluleRetrigg] == 1) && gate == 1) {
                    Tenue[v] = x[0];
                }
                GatePrecedent[v] = gate;
            }
            sortie.Constante = 1;
            Ecrit[v] = 1;
            DecaleHistorique(sortie);
            Glisse(v);
            continue;
        }

        Ecrit[v] = 1;
        float r = Frequence;
        const BufferAudio* modulation = LectureEntree(EntreeModulation, v);
        if (modulation != nullptr && Puissance64.Table != nullptr) {
            const float m = EchantillonsEntree(modulation)[0];
            if (m != 0.0f) {
                r = Frequence * Puissance64.Lire(Amount * m * kDemiArgument);
            }
        }
        if (!(r >= kFrequenceMin)) {
            r = kFrequenceMin;
            sortie.Constante = 1;
        } else {
            sortie.Constante = r > kFrequenceConstante ? 0 : 1;
        }
        FrequenceEffective = r;
        const float periode = FreqEch / r; // samples
        DecaleHistorique(sortie);
        if (periode - static_cast<float>(TailleBloc) > Phase[v]) {
            Phase[v] += static_cast<float>(TailleBloc);
            Glisse(v);
            continue;
        }
        float* s = sortie.Echantillons;
        float y = Valeur[v];
        for (int64_t i = 0; i < TailleBloc; ++i) {
            Phase[v] += 1.0f;
            if (Phase[v] >= periode) {
                Phase[v] -= periode;
                Tenue[v] = x[i];
            }
            y = y - (y - Tenue[v]) * CoefGlide;
            s[i] = y;
        }
        Valeur[v] = y;
    }
}
