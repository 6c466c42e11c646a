// CSuperMixe: gains with exponential or linear AM, soft clip and link chains.
//
// Smoothing: a one-pole glide g += (t - g) k with k = 1 - exp(-n / (T rate)) for n samples per
// step and T = 0.3 ms; the product T rate is formed in single precision, the exponential in
// double. The gain glides per sample (k_s, n = 1) and the AM amount per block (k_b, n = N).
//
// Order: channels are rendered 0..15 every block, because the first channel of a chain sets the
// per-voice sum target that the linked channels after it add into.
#include "engine/CSuperMixe.h"
#include "engine/BorneSignal.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTempsLissageMs = 0.3f; // ms
constexpr float kEchelleMs = 0.001f;    // ms per sample step: rate x 0.001 = samples per ms
constexpr float kAntiDenormal = 1e-25f; // added and removed to flush tiny values
constexpr double kDbVersGain = 0.05;    // 10^(dB / 20)
constexpr double kDecadesAm = 2.0;      // 10^(2 A am)
constexpr float kFacteurAm = 4.0f;      // A target = 4 x the amount sent
constexpr float kEcartGain = 0.0001f;   // closer than this, the gain jumps to its target
constexpr float kAmInitial = 1.0f;      // A after Init (an amount of 0.25)

int64_t CanalBorne(int64_t canal) {
    return std::clamp(canal, int64_t{0}, CSuperMixe::kNbrCanaux - 1);
}

// y[i] = x[i] t for the n values of a block (x may be y itself); the engine's blocks of
// kNbrEchSynthese values with a loop of fixed length.
void Produit(const float* x, float t, float* y, int64_t n) {
    if (n == kNbrEchSynthese) {
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            y[i] = x[i] * t;
        }
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        y[i] = x[i] * t;
    }
}

// s[i] += y[i] for the n values of a block, as Produit.
void Ajoute(const float* y, float* s, int64_t n) {
    if (n == kNbrEchSynthese) {
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            s[i] += y[i];
        }
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        s[i] += y[i];
    }
}

// y[i] = x[i] t, then s[i] += y[i], value after value (x may be y or s itself), as Produit.
void ProduitAjoute(const float* x, float t, float* y, float* s, int64_t n) {
    if (n == kNbrEchSynthese) {
        for (int64_t i = 0; i < kNbrEchSynthese; ++i) {
            y[i] = x[i] * t;
            s[i] += y[i];
        }
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        y[i] = x[i] * t;
        s[i] += y[i];
    }
}

} // namespace

int64_t CSuperMixe::Init(const ParamSuperMixe& param, int64_t code, int64_t freqEch) {
    Fin();
    FreqEch = static_cast<float>(freqEch);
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

    for (int64_t& e : EtatVoie) {
        e = kEtatVoixSilence;
    }
    for (int64_t ch = 0; ch < kNbrCanaux; ++ch) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            EntreeAudio[ch][v] = nullptr;
            EntreeAm[ch][v] = nullptr;
            Gain[ch][v] = 1.0f;
        }
        GainCible[ch] = 1.0f;
        AmCible[ch] = kAmInitial;
        AmLisse[ch] = kAmInitial;
        Link[ch] = 0;
        Clip[ch] = 0;
        AmLineaire[ch] = ch >= kPremierCanalLineaire ? 1 : 0;
        References[ch] = {};
        EffacementEnAttente[ch] = 1;
        ConstantesMarquees[ch] = 0;
    }
    for (BufferAudio*& s : Somme) {
        s = nullptr;
    }
    ToutesVoies = 0;
    Coefficients();

    for (int64_t ch = 0; ch < kNbrCanaux; ++ch) {
        if (contrat::AlloueSortieModule(Sortie[ch], TailleHistorique, TailleBloc, kSignalEchantillons, 0,
                                        0) != 0) {
            Fin();
            return 1;
        }
        if (WaveShape[ch].Init(freqEch) != 0) {
            Fin();
            return 1;
        }
    }
    return 0;
}

void CSuperMixe::Fin() {
    for (int64_t ch = 0; ch < kNbrCanaux; ++ch) {
        LibereBuffers(Sortie[ch], kNbrVoix);
        WaveShape[ch].Fin();
    }
}

void CSuperMixe::Coefficients() {
    const float produit = kTempsLissageMs * FreqEch * kEchelleMs; // samples per time constant
    CoefEchantillon = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(produit)));
    CoefBloc =
        static_cast<float>(1.0 - std::exp(-static_cast<double>(TailleBloc) / static_cast<double>(produit)));
}

void CSuperMixe::ReStart() {
    for (float& a : AmLisse) {
        a = kAmInitial;
    }
}

void CSuperMixe::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    Coefficients();
    for (CWaveShape& w : WaveShape) {
        w.ChgtFreq(freqEch);
    }
}

int64_t CSuperMixe::Parametrage(const ParamSuperMixe& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie:
        contrat::PoseEtatVoie(EtatVoie, param.Voie, NbrPolyphonie, param.EtatVoie);
        break;
    case kCodeNiveau: {
        const int64_t ch = CanalBorne(param.Canal);
        const double g = std::pow(10.0, kDbVersGain * static_cast<double>(param.Niveau));
        GainCible[ch] = static_cast<float>(param.Inversion != 0 ? -g : g);
        Clip[ch] = param.Clip;
        break;
    }
    case kCodeAm:
        AmCible[CanalBorne(param.Canal)] = kFacteurAm * param.Niveau;
        break;
    case kCodeLink:
        if (param.Canal > 0) { // channel 0 always opens a chain
            Link[std::min(param.Canal, kNbrCanaux - 1)] = param.Link;
        }
        break;
    case kCodeToutesVoies:
        ToutesVoies = 1;
        break;
    case kCodeVoiesSonnantes:
        ToutesVoies = 0;
        break;
    default:
        break;
    }
    return 0;
}

void CSuperMixe::SetAdrBufferInput(int64_t canal, BufferAudio* b, int64_t voix) {
    if (contrat::VoieValide(voix)) {
        EntreeAudio[CanalBorne(canal)][voix] = b;
    }
}

const BufferAudio* CSuperMixe::GetAdrInput(int64_t canal, int64_t voix) const {
    return contrat::VoieValide(voix) ? EntreeAudio[CanalBorne(canal)][voix] : nullptr;
}

int64_t CSuperMixe::GetNbrReferences(int64_t canal) const {
    return References[CanalBorne(canal)].Nombre;
}

void CSuperMixe::LibereAdrInput(int64_t canal, int64_t voix) {
    SetAdrBufferInput(canal, nullptr, voix);
}

void CSuperMixe::SetAdrBufferModulation(int64_t canal, BufferAudio* b, int64_t voix) {
    if (contrat::VoieValide(voix)) {
        EntreeAm[CanalBorne(canal)][voix] = b;
    }
}

void CSuperMixe::LibereAdrMod(int64_t canal, int64_t voix) {
    SetAdrBufferModulation(canal, nullptr, voix);
}

BufferAudio* CSuperMixe::GetAdrOutput(int64_t canal, int64_t voix) {
    const int64_t ch = CanalBorne(canal);
    References[ch].Prend();
    EffacementEnAttente[ch] = 1;
    return contrat::VoieValide(voix) ? &Sortie[ch][voix] : nullptr;
}

void CSuperMixe::LibereAdrOutput(int64_t canal, int64_t) {
    const int64_t ch = CanalBorne(canal);
    References[ch].Rend(true);
}

void CSuperMixe::GestionSuperMixe() {
    if (Sortie[0][0].Echantillons == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    for (BufferAudio*& s : Somme) {
        s = nullptr;
    }
    // chaineReferencee: some channel from the current chain's first up to the previous one is
    // referenced.
    bool chaineReferencee = false;
    for (int64_t ch = 0; ch < kNbrCanaux; ++ch) {
        const bool reference = References[ch].Nombre > 0;
        const bool lie = ch > 0 && Link[ch] != 0;
        const bool actif = reference || (lie && chaineReferencee);
        chaineReferencee = reference || (lie && chaineReferencee);
        if (actif) {
            CanalActif(ch);
        } else {
            CanalInactif(ch);
        }
    }
    // Once every chain has its sum: a channel patched back into the mixer, alone or through
    // other modules, closes a loop whose gain may exceed 1; the outputs that are read (those of
    // the referenced channels, which hold the sums of their chains) stop at the bound.
    for (int64_t ch = 0; ch < kNbrCanaux; ++ch) {
        if (References[ch].Nombre <= 0) {
            continue;
        }
        for (int64_t v = 0; v < NbrPolyphonie; ++v) {
            if (ToutesVoies != 0 || EtatVoie[v] == kEtatVoixSonne) {
                BorneSignal(Sortie[ch][v].Echantillons, TailleBloc);
            }
        }
    }
}

void CSuperMixe::CanalInactif(int64_t ch) {
    if (EffacementEnAttente[ch] != 0) {
        EffacementEnAttente[ch] = 0;
        for (int64_t v = 0; v < NbrPolyphonie; ++v) {
            EffaceBuffer(Sortie[ch][v]);
            if (Clip[ch] != 0) {
                WaveShape[ch].ReInit(v);
            }
            Gain[ch][v] = GainCible[ch];
        }
    }
    // Its outputs read as constant: flagged once while it stays idle.
    if (ConstantesMarquees[ch] < NbrPolyphonie) {
        for (int64_t v = 0; v < NbrPolyphonie; ++v) {
            Sortie[ch][v].Constante = 1;
        }
        ConstantesMarquees[ch] = NbrPolyphonie;
    }
    // An idle channel opens a chain nobody reads: the linked channels after it add nothing.
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        Somme[v] = nullptr;
    }
}

void CSuperMixe::CanalActif(int64_t ch) {
    AmLisse[ch] = AmLisse[ch] - (AmLisse[ch] - AmCible[ch]) * CoefBloc;
    AmLisse[ch] = (AmLisse[ch] + kAntiDenormal) - kAntiDenormal;
    const bool lie = ch > 0 && Link[ch] != 0;
    ConstantesMarquees[ch] = 0;

    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        BufferAudio& sortie = Sortie[ch][v];
        if (ToutesVoies == 0 && EtatVoie[v] != kEtatVoixSonne) {
            // Silent voice: cleared once, restarts at the channel's gain when it sounds again.
            sortie.Constante = 1;
            if (sortie.Echantillons[1] != 0.0f) {
                if (Clip[ch] != 0) {
                    WaveShape[ch].ReInit(v);
                }
                EffaceBuffer(sortie);
                Gain[ch][v] = GainCible[ch];
            }
            continue;
        }
        DecaleHistorique(sortie);
        float* y = sortie.Echantillons;
        const BufferAudio* entree = LectureEntree(EntreeAudio[ch], v);
        if (entree == nullptr) {
            std::fill(y, y + TailleBloc, 0.0f);
            if (!lie) {
                Somme[v] = &sortie;
                sortie.Constante = 1;
            }
            continue;
        }
        sortie.Constante = entree->Constante;
        const float* x = EchantillonsEntree(entree);
        const BufferAudio* am = LectureEntree(EntreeAm[ch], v);

        if (!lie) {
            Somme[v] = &sortie;
        }
        // Without AM, a gain within kEcartGain of the level jumps to it: y = G x (AppliqueGain).
        // Such a voice of a linked channel without shaping adds y into the chain's sum in the
        // same pass.
        const float G = GainCible[ch];
        const bool pose =
            !sEssai.SuperMixeSansRaccourcis && am == nullptr && !(std::fabs(Gain[ch][v] - G) > kEcartGain);
        if (pose && lie && Somme[v] != nullptr && !(Clip[ch] != 0 && entree->Constante == 0)) {
            Gain[ch][v] = G;
            BufferAudio& somme = *Somme[v];
            if (somme.Constante != 0) {
                somme.Constante = entree->Constante;
            }
            ProduitAjoute(x, G, y, somme.Echantillons, TailleBloc);
            continue;
        }
        if (pose) {
            Gain[ch][v] = G;
            Produit(x, G, y, TailleBloc);
        } else {
            Gain[ch][v] = AppliqueGain(ch, Gain[ch][v], x, y, am);
        }
        if (Clip[ch] != 0 && entree->Constante == 0) {
            WaveShape[ch].Traitement(y, TailleBloc, v);
        }
        if (lie && Somme[v] != nullptr) {
            BufferAudio& somme = *Somme[v];
            if (somme.Constante != 0) {
                somme.Constante = entree->Constante;
            }
            Ajoute(y, somme.Echantillons, TailleBloc);
        }
    }
}

float CSuperMixe::AppliqueGain(int64_t ch, float g, const float* x, float* y, const BufferAudio* am) const {
    const float G = GainCible[ch];
    const float A = AmLisse[ch];
    const bool lineaire = AmLineaire[ch] != 0;
    auto cible = [G, A, lineaire](float a) {
        if (lineaire) {
            return (A * a * 0.5f + 0.5f) * G;
        }
        const float aa = A * a;
        return static_cast<float>(std::pow(10.0, kDecadesAm * static_cast<double>(aa)) *
                                  static_cast<double>(G));
    };
    const float k = CoefEchantillon;

    if (am != nullptr && am->Constante == 0) {
        const float* a = EchantillonsEntree(am);
        for (int64_t i = 0; i < TailleBloc; ++i) {
            const float t = cible(a[i]);
            g = g - (g - t) * k;
            if (lineaire) {
                g = (g + kAntiDenormal) - kAntiDenormal;
            }
            y[i] = g * x[i];
        }
        return g;
    }

    const float t = am != nullptr ? cible(EchantillonsEntree(am)[0]) : G;
    if (std::fabs(g - t) > kEcartGain) {
        for (int64_t i = 0; i < TailleBloc; ++i) {
            g = g - (g - t) * k;
            y[i] = g * x[i];
        }
        return g;
    }
    Produit(x, t, y, TailleBloc);
    return t;
}
