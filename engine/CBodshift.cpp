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

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Input low-pass: y = sum b[k] x[n - k] - sum a[k] y[n - k] (a[0] = 1).
constexpr double kB[CBodshift::kOrdreFiltre + 1] = {0.12585454542618, 0.96438553867531, 3.27376253816944,
                                                    6.42909361229117, 7.98772505773017, 6.42909361229206,
                                                    3.27376253817034, 0.96438553867572, 0.12585454542625};
constexpr double kA[CBodshift::kOrdreFiltre] = {3.73624766712143, 6.95177686799015, 7.87430358996077,
                                                5.90571152388477, 2.94899084252242, 0.96072046450491,
                                                0.18299484906156, 0.01657674088905};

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
constexpr double kAntiDenormal = 1e-25;
// Hz per unit of FM in the linear ranges 2..5.
constexpr float kPenteRange[] = {5.0f, 50.0f, 500.0f, 5000.0f};
constexpr int64_t kPremierRangeLineaire = 2;
constexpr int64_t kDernierRange = 5;
constexpr float kOctavesRangeExponentiel = 10.0f; // 1024^x = 2^(10 x)

bool VoieValide(int64_t v) {
    return v >= 0 && v < kNbrVoix;
}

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
    for (float& a : Amount)
        a = 1.0f;
    FmLente = 1;
    Coefficients();

    Actif = 0;
    EffacementEnAttente = 0;
    NbrReferences = 0;
    for (CompteurReferences& c : ReferencesSortie)
        c = {};
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeAudio[v] = nullptr;
        for (EntreeModule& fm : EntreeFm)
            fm[v] = nullptr;
        Voies[v] = DonneesVoie{};
    }

    auto refuse = [] { return sRefuseAllocation != nullptr && sRefuseAllocation(); };
    if (Sinus.Prend(param.TableSinus, param.TailleTableSinus, sRefuseAllocation) != 0) {
        Fin();
        return 1;
    }
    for (DonneesVoie& voie : Voies)
        voie.PhaseCos = static_cast<double>(Sinus.Taille) * 0.25;

    Modulation =
        refuse() ? nullptr : new (std::nothrow) float[static_cast<size_t>(NbrEchGarde + NbrEchSynthese)]();
    if (Modulation == nullptr) {
        Fin();
        return 1;
    }
    for (SortieModule& sortie : Sorties) {
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            if (refuse() ||
                AlloueBuffers(&sortie[v], 1, NbrEchGarde, NbrEchSynthese, kSignalEchantillons) != 0) {
                Fin();
                return 1;
            }
            sortie[v].Constante = 0;
            sortie[v].Globale = 0;
        }
    }
    return 0;
}

void CBodshift::Fin() {
    for (SortieModule& sortie : Sorties)
        LibereBuffers(sortie, kNbrVoix);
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
        NbrPolyphonie = std::min(param.NbrPolyphonie, kNbrVoix);
        break;
    case kCodeEtatVoie: {
        // Clamped into the voice range, and into the arrays whatever the voice count.
        const int64_t v = std::clamp(std::min(param.Voie, NbrPolyphonie - 1), int64_t{0}, kNbrVoix - 1);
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
    if (!VoieValide(voix))
        return;
    if (local == kLocalAudio)
        EntreeAudio[voix] = b;
    else if (local >= kLocalFm1 && local <= kLocalFm3)
        EntreeFm[local - kLocalFm1][voix] = b;
}

void CBodshift::LibereAdrInput(int64_t local, int64_t voix) {
    SetAdrBufferInput(local, nullptr, voix);
}

BufferAudio* CBodshift::GetAdrOutput(int64_t local, int64_t voix) {
    ++NbrReferences;
    Actif = 1;
    EffacementEnAttente = 1;
    if (local < kLocalSortieA || local > kLocalSortieM)
        return nullptr;
    ReferencesSortie[local - kLocalSortieA].Prend();
    return VoieValide(voix) ? &Sorties[local - kLocalSortieA][voix] : nullptr;
}

void CBodshift::LibereAdrOutput(int64_t local, int64_t) {
    if (local >= kLocalSortieA && local <= kLocalSortieM)
        ReferencesSortie[local - kLocalSortieA].Rend(true);
    if (--NbrReferences < 1)
        Actif = 0;
}

bool CBodshift::SortieLue() const {
    for (const CompteurReferences& c : ReferencesSortie)
        if (c.Nombre > 0)
            return true;
    return false;
}

void CBodshift::GestionBodshift() {
    if (Modulation == nullptr) // Init failed or Fin ran: nothing to render into
        return;
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                for (SortieModule& sortie : Sorties)
                    EffaceBuffer(sortie[v]);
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
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (Voies[v].Etat == kEtatVoixSonne) {
            TraitementVoie(v);
        } else if (Voies[v].EnMarche != 0) {
            for (SortieModule& sortie : Sorties)
                EffaceBuffer(sortie[v]);
            Voies[v].EnMarche = 0;
        }
    }
}

// The voice's FM sum into Modulation: element 0 only when every plugged FM input is flagged
// constant (slow FM), otherwise every sample of the block.
void CBodshift::TraitBufferModulationFm(int64_t v) {
    const BufferAudio* fm[3];
    FmLente = 1;
    for (int64_t n = 0; n < 3; ++n) {
        fm[n] = LectureEntree(EntreeFm[n], v);
        if (fm[n] != nullptr && fm[n]->Constante == 0)
            FmLente = 0;
    }
    const int64_t nbr = FmLente != 0 ? 1 : NbrEchSynthese;
    std::fill(Modulation, Modulation + nbr, 0.0f);
    for (int64_t n = 0; n < 3; ++n) {
        if (fm[n] == nullptr)
            continue;
        const float* x = EchantillonsEntree(fm[n]);
        for (int64_t i = 0; i < nbr; ++i)
            Modulation[i] += Amount[n] * x[i];
    }
}

// The target shift for the FM sum x; `cible` is the previous target (kept by unknown ranges).
float CBodshift::Cible(float x, float cible) const {
    if (x == 0.0f)
        return FrequenceGlissee;
    if (Range == kRangeZero)
        return 0.0f;
    float t;
    if (Range == kRangeExponentiel)
        t = FrequenceGlissee * std::exp2(kOctavesRangeExponentiel * x);
    else if (Range >= kPremierRangeLineaire && Range <= kDernierRange)
        t = FrequenceGlissee + kPenteRange[Range - kPremierRangeLineaire] * x;
    else
        return cible;
    if (std::isnan(t))
        return 0.0f;
    return std::clamp(t, -kFrequenceMax, kFrequenceMax);
}

void CBodshift::TraitementVoie(int64_t v) {
    DonneesVoie& voie = Voies[v];

    // FM, target and glide: Modulation[i] becomes the shift frequency of sample i (of the whole
    // block with slow FM).
    TraitBufferModulationFm(v);
    const int64_t nbr = FmLente != 0 ? 1 : NbrEchSynthese;
    for (int64_t i = 0; i < nbr; ++i) {
        voie.Cible = Cible(Modulation[i], voie.Cible);
        voie.Decalage = Glisse(voie.Decalage, voie.Cible, CoefGlisse);
        Modulation[i] = voie.Decalage;
    }

    const BufferAudio* audio = EntreeAudio[v];
    if (!SortieLue() || audio == nullptr) {
        if (voie.EnMarche != 0) {
            voie.EnMarche = 0;
            for (SortieModule& sortie : Sorties)
                EffaceBuffer(sortie[v]);
        }
        return;
    }
    voie.EnMarche = 1;
    for (SortieModule& sortie : Sorties)
        DecaleHistorique(sortie[v]);

    const float* x = EchantillonsEntree(audio);
    float* sortieA = Sorties[0][v].Echantillons;
    float* sortieB = Sorties[1][v].Echantillons;
    float* sortieM = Sorties[2][v].Echantillons;
    const double echelle =
        static_cast<double>(Sinus.Taille) / static_cast<double>(FreqEch); // entries per Hz and sample
    const int64_t pasFrequence = FmLente != 0 ? 0 : 1;
    for (int64_t i = 0; i < NbrEchSynthese; ++i) {
        // Input low-pass, rounded to float.
        double y = kB[0] * static_cast<double>(x[i]);
        for (int64_t k = 0; k < kOrdreFiltre; ++k)
            y += kB[k + 1] * voie.EntreesFiltre[k] - kA[k] * voie.SortiesFiltre[k];
        y = (y + kAntiDenormal) - kAntiDenormal;
        for (int64_t k = kOrdreFiltre - 1; k > 0; --k) {
            voie.EntreesFiltre[k] = voie.EntreesFiltre[k - 1];
            voie.SortiesFiltre[k] = voie.SortiesFiltre[k - 1];
        }
        voie.EntreesFiltre[0] = static_cast<double>(x[i]);
        voie.SortiesFiltre[0] = y;
        const auto filtre = static_cast<double>(static_cast<float>(y));

        // Both all-pass chains.
        double pq[2];
        for (int64_t c = 0; c < 2; ++c) {
            double u = filtre;
            for (int64_t s = 0; s < kNbrCellules; ++s) {
                double w = Cellules[c][s] * (u + voie.Y1[c][s]) - voie.X1[c][s];
                w = (w + kAntiDenormal) - kAntiDenormal;
                voie.X1[c][s] = u;
                voie.Y1[c][s] = w;
                u = w;
            }
            pq[c] = u;
        }
        double p = pq[0];
        double q = 0.0;
        const float f = Modulation[i * pasFrequence];
        if (f != 0.0f) {
            const double increment = static_cast<double>(f) * echelle;
            voie.PhaseCos = Sinus.Enroule(voie.PhaseCos + increment);
            voie.PhaseSin = Sinus.Enroule(voie.PhaseSin + increment);
            p *= static_cast<double>(Sinus.Lire(voie.PhaseCos));
            q = pq[1] * static_cast<double>(Sinus.Lire(voie.PhaseSin));
        }
        const auto a = static_cast<float>(p + q);
        const auto b = static_cast<float>(p - q);
        sortieA[i] = a;
        sortieB[i] = b;
        sortieM[i] = (1.0f - Mix) * a + Mix * b;
    }
}
