// CBodshift: frequency shifting by the analytic signal.
//
// For an input component cos(w t), the two all-pass chains give p = sin(w t + phi) (chain 1)
// and q = cos(w t + phi) (chain 2), 90 degrees apart over the network's band. With the shift
// oscillator at W:
//     A = p cos(W t) + q sin(W t) = sin((w + W) t + phi)      every component moved up by W
//     B = p cos(W t) - q sin(W t) = sin((w - W) t + phi)      moved down by W
// A phase error e between the chains leaves the opposite sideband at tan(e / 2) of the wanted
// one: 0.6 degrees gives -45.6 dB.
//
// The input low-pass (eighth order, gain 1 within 1e-4 up to 0.35 of the rate, 0.055 at 0.4)
// keeps the upper sideband of components near the Nyquist frequency from folding back.
//
// All-pass sections and the sample rate: each section y[n] = k (x[n] + y[n - 1]) - x[n - 1],
// H(z) = (k - z^-1) / (1 - k z^-1), is the bilinear image of the analog all-pass (a - s) /
// (a + s) with s = (1 - z^-1) / (1 + z^-1), k = (1 - a) / (1 + a); a = tan(pi fp / fs) is the
// section's pole in the warped frequency. The coefficients below were designed at 44100 Hz;
// at another rate every a is scaled by 44100 / fs. Scaling all poles together scales the warped
// frequency axis, which keeps the network's 90-degree property and moves its band: the low edge
// stays at 30..40 Hz (tan is linear there) and the high edge, warped 2.18 at 44100 Hz, falls at
// 16.5 kHz at 48000 Hz and 24 kHz at 96000 Hz. So the shifter sounds the same at every rate
// (unscaled, the band would start at 87 Hz at 96000 Hz and bass would keep both sidebands).
#include "engine/CBodshift.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>

namespace {

// All-pass coefficients of both chains at kFreqConception.
constexpr double kFreqConception = 44100.0;
constexpr double kCellules[2][CBodshift::kNbrCellules] = {
    {0.99817381160891, 0.98333711008047, 0.91392681893966, 0.61566869469273, -0.15356607944091},
    {-0.67135003610339, 0.28765342430573, 0.81266412430605, 0.96167174674846, 0.99320251668884}};

constexpr float kGlisseInitiale = 100.0f; // Hz, the glided base after Init
// Glide coefficient per step: 1 - exp(-1 / (0.6 x 0.0001 x rate)), 0.31472 at 44100 Hz: a time
// constant of 2.6 blocks (2.6 ms) for the per-block glides at every rate.
constexpr double kTempsGlisse = 0.6 * 0.0001;
constexpr float kEcartArrivee = 1e-4f; // Hz
// Hz per unit of FM in the linear ranges 2..5.
constexpr float kPenteRange[] = {5.0f, 50.0f, 500.0f, 5000.0f};
constexpr int64_t kPremierRangeLineaire = 2;
constexpr int64_t kDernierRange = 5;
constexpr float kOctavesRangeExponentiel = 10.0f; // 1024^x = 2^(10 x)

// One glide step toward `cible`. Within kEcartArrivee of it the glide arrives: a one-pole decay
// in floats would otherwise stop one rounding step short (and keep a 0 Hz setting from ever
// reaching exactly 0).
float Glisse(float valeur, float cible, float coef) {
    valeur = valeur - (valeur - cible) * coef;
    return std::fabs(valeur - cible) < kEcartArrivee ? cible : valeur;
}

} // namespace

int64_t CBodshift::Init(const ParamBodshift& param, int64_t code, float freqEch) {
    Fin();
    FreqEch = freqEch;
    const TaillesModule tailles = TaillesModule::Lit(param, code == kCodeNbrPolyphonie);
    NbrEchSynthese = tailles.NbrEchSynthese;
    NbrEchGarde = tailles.NbrEchGarde;
    NbrPolyphonie = tailles.NbrPolyphonie;
    Frequence = 0.0f;
    FrequenceGlissee = kGlisseInitiale;
    Range = kRangeExponentiel;
    Mix = 0.5f;
    for (float& a : Amount) {
        a = 1.0f;
    }
    FmLente = 1;
    Coefficients();

    Actif = 0;
    EffacementEnAttente = 0;
    References = {};
    for (CompteurReferences& c : ReferencesSortie) {
        c = {};
    }
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeAudio[v] = nullptr;
        for (EntreeModule& fm : EntreeFm) {
            fm[v] = nullptr;
        }
        Voies[v] = DonneesVoie{};
    }
    if (Sinus.Prend(param.TableSinus, param.TailleTableSinus) != 0) {
        Fin();
        return 1;
    }
    for (DonneesVoie& voie : Voies) {
        voie.PhaseCos = static_cast<double>(Sinus.Taille) * 0.25;
    }

    Modulation = contrat::AlloueTableau<float>(kVoiesGroupe * (NbrEchGarde + NbrEchSynthese));
    if (Modulation == nullptr) {
        Fin();
        return 1;
    }
    for (SortieModule& sortie : Sorties) {
        if (contrat::AlloueSortieModule(sortie, NbrEchGarde, NbrEchSynthese, kSignalEchantillons, 0, 0) !=
            0) {
            Fin();
            return 1;
        }
    }
    return 0;
}

void CBodshift::Fin() {
    for (SortieModule& sortie : Sorties) {
        LibereBuffers(sortie, kNbrVoix);
    }
    delete[] Modulation;
    Modulation = nullptr;
    Sinus.Libere();
}

void CBodshift::Coefficients() {
    const auto fs = static_cast<double>(FreqEch);
    CoefGlisse = static_cast<float>(1.0 - std::exp(-1.0 / (kTempsGlisse * fs)));
    for (int64_t c = 0; c < 2; ++c) {
        for (int64_t s = 0; s < kNbrCellules; ++s) {
            const double k = kCellules[c][s];
            const double a = (1.0 - k) / (1.0 + k) * (kFreqConception / fs);
            Cellules[c][s] = (1.0 - a) / (1.0 + a);
        }
    }
}

void CBodshift::ReStart() {
    FrequenceGlissee = kGlisseInitiale;
}

void CBodshift::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    Coefficients();
}

int64_t CBodshift::Parametrage(const ParamBodshift& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeReglages:
        Frequence = param.Rate;
        Range = param.Range;
        Mix = param.Niveau;
        break;
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie: {
        // Clamped into the voice range, and into the arrays whatever the voice count.
        const int64_t v = contrat::VoieCommande(param.Voie, NbrPolyphonie);
        Voies[v].Etat = param.Etat;
        break;
    }
    case kCodeAmounts:
        std::copy(param.Amount, param.Amount + 3, Amount);
        break;
    default:
        break;
    }
    return 0;
}

void CBodshift::SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kLocalAudio) {
        EntreeAudio[voix] = b;
    } else if (local >= kLocalFm1 && local <= kLocalFm3) {
        EntreeFm[local - kLocalFm1][voix] = b;
    }
}

void CBodshift::LibereAdrInput(int64_t local, int64_t voix) {
    SetAdrBufferInput(local, nullptr, voix);
}

BufferAudio* CBodshift::GetAdrOutput(int64_t local, int64_t voix) {
    References.Prend();
    Actif = 1;
    EffacementEnAttente = 1;
    if (local < kLocalSortieA || local > kLocalSortieM) {
        return nullptr;
    }
    ReferencesSortie[local - kLocalSortieA].Prend();
    return contrat::VoieValide(voix) ? &Sorties[local - kLocalSortieA][voix] : nullptr;
}

void CBodshift::LibereAdrOutput(int64_t local, int64_t) {
    if (local >= kLocalSortieA && local <= kLocalSortieM) {
        ReferencesSortie[local - kLocalSortieA].Rend(true);
    }
    if (References.Rend(false)) {
        Actif = 0;
    }
}

bool CBodshift::SortieLue() const {
    for (const CompteurReferences& c : ReferencesSortie) {
        if (c.Nombre > 0) {
            return true;
        }
    }
    return false;
}

void CBodshift::GestionBodshift() {
    if (Modulation == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                for (SortieModule& sortie : Sorties) {
                    EffaceBuffer(sortie[v]);
                }
                Voies[v].EnMarche = 0;
            }
        }
        return;
    }
    // The base glides once per block while some voice sounds (so its time does not depend on
    // how many voices sound).
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (Voies[v].Etat == kEtatVoixSonne) {
            FrequenceGlissee = Glisse(FrequenceGlissee, Frequence, CoefGlisse);
            break;
        }
    }
    // The sounding voices that render go in groups of kVoiesGroupe, whose filters run side by
    // side; each voice's own state is all it reads and writes, so the order does not matter.
    int64_t groupe[kVoiesGroupe];
    int64_t nbr = 0;
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (Voies[v].Etat == kEtatVoixSonne) {
            if (PrepareVoie(v, nbr)) {
                groupe[nbr++] = v;
            }
            if (nbr == kVoiesGroupe) {
                RenduGroupe(groupe, nbr);
                nbr = 0;
            }
        } else if (Voies[v].EnMarche != 0) {
            for (SortieModule& sortie : Sorties) {
                EffaceBuffer(sortie[v]);
            }
            Voies[v].EnMarche = 0;
        }
    }
    if (nbr > 0) {
        RenduGroupe(groupe, nbr);
    }
}

// The voice's FM sum into `modulation`: element 0 only when every plugged FM input is flagged
// constant (slow FM), otherwise every sample of the block.
void CBodshift::TraitBufferModulationFm(int64_t v, float* modulation) {
    const BufferAudio* fm[3];
    FmLente = 1;
    for (int64_t n = 0; n < 3; ++n) {
        fm[n] = LectureEntree(EntreeFm[n], v);
        if (fm[n] != nullptr && fm[n]->Constante == 0) {
            FmLente = 0;
        }
    }
    const int64_t nbr = FmLente != 0 ? 1 : NbrEchSynthese;
    std::fill(modulation, modulation + nbr, 0.0f);
    for (int64_t n = 0; n < 3; ++n) {
        if (fm[n] == nullptr) {
            continue;
        }
        const float* x = EchantillonsEntree(fm[n]);
        for (int64_t i = 0; i < nbr; ++i) {
            modulation[i] += Amount[n] * x[i];
        }
    }
}

// The target shift for the FM sum x; `cible` is the previous target (kept by unknown ranges).
float CBodshift::Cible(float x, float cible) const {
    if (x == 0.0f) {
        return FrequenceGlissee;
    }
    if (Range == kRangeZero) {
        return 0.0f;
    }
    float t;
    if (Range == kRangeExponentiel) {
        t = FrequenceGlissee * std::exp2(kOctavesRangeExponentiel * x);
    } else if (Range >= kPremierRangeLineaire && Range <= kDernierRange) {
        t = FrequenceGlissee + kPenteRange[Range - kPremierRangeLineaire] * x;
    } else {
        return cible;
    }
    if (std::isnan(t)) {
        return 0.0f;
    }
    return std::clamp(t, -kFrequenceMax, kFrequenceMax);
}

// FM, target and glide of sounding voice v into place `place` of the group scratch: element i
// becomes the shift frequency of sample i (of the whole block with slow FM). Then true when the
// voice renders (some output is read and its audio input is plugged), with its histories moved;
// otherwise its outputs are cleared once.
bool CBodshift::PrepareVoie(int64_t v, int64_t place) {
    DonneesVoie& voie = Voies[v];
    float* modulation = Modulation + place * (NbrEchGarde + NbrEchSynthese);
    TraitBufferModulationFm(v, modulation);
    FmLentes[place] = FmLente;
    const int64_t nbr = FmLente != 0 ? 1 : NbrEchSynthese;
    for (int64_t i = 0; i < nbr; ++i) {
        voie.Cible = Cible(modulation[i], voie.Cible);
        voie.Decalage = Glisse(voie.Decalage, voie.Cible, CoefGlisse);
        modulation[i] = voie.Decalage;
    }

    if (!SortieLue() || EntreeAudio[v] == nullptr) {
        if (voie.EnMarche != 0) {
            voie.EnMarche = 0;
            for (SortieModule& sortie : Sorties) {
                EffaceBuffer(sortie[v]);
            }
        }
        return false;
    }
    voie.EnMarche = 1;
    for (SortieModule& sortie : Sorties) {
        DecaleHistorique(sortie[v]);
    }
    return true;
}
