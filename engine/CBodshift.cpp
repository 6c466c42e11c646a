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
#include "engine/SommesBloc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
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

    Modulation = refuse() ? nullptr
                          : new (std::nothrow) float[static_cast<size_t>(kVoiesGroupe * (NbrEchGarde + NbrEchSynthese))]();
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
    // The sounding voices that render go in groups of kVoiesGroupe, whose filters run side by
    // side; each voice's own state is all it reads and writes, so the order does not matter.
    int64_t groupe[kVoiesGroupe];
    int64_t nbr = 0;
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (Voies[v].Etat == kEtatVoixSonne) {
            if (PrepareVoie(v, nbr))
                groupe[nbr++] = v;
            if (nbr == kVoiesGroupe) {
                RenduGroupe(groupe, nbr);
                nbr = 0;
            }
        } else if (Voies[v].EnMarche != 0) {
            for (SortieModule& sortie : Sorties)
                EffaceBuffer(sortie[v]);
            Voies[v].EnMarche = 0;
        }
    }
    if (nbr > 0)
        RenduGroupe(groupe, nbr);
}

// The voice's FM sum into `modulation`: element 0 only when every plugged FM input is flagged
// constant (slow FM), otherwise every sample of the block.
void CBodshift::TraitBufferModulationFm(int64_t v, float* modulation) {
    const BufferAudio* fm[3];
    FmLente = 1;
    for (int64_t n = 0; n < 3; ++n) {
        fm[n] = LectureEntree(EntreeFm[n], v);
        if (fm[n] != nullptr && fm[n]->Constante == 0)
            FmLente = 0;
    }
    const int64_t nbr = FmLente != 0 ? 1 : NbrEchSynthese;
    std::fill(modulation, modulation + nbr, 0.0f);
    for (int64_t n = 0; n < 3; ++n) {
        if (fm[n] == nullptr)
            continue;
        const float* x = EchantillonsEntree(fm[n]);
        for (int64_t i = 0; i < nbr; ++i)
            modulation[i] += Amount[n] * x[i];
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
            for (SortieModule& sortie : Sorties)
                EffaceBuffer(sortie[v]);
        }
        return false;
    }
    voie.EnMarche = 1;
    for (SortieModule& sortie : Sorties)
        DecaleHistorique(sortie[v]);
    return true;
}

namespace {

using voies::kMoities;
using voies::Voies4;
using voies::Voies4f;

// The filters of a group of voices, side by side: the input low-pass (its output rounded to
// float) and both all-pass chains, each voice with the operations of one voice in the same order.
struct FiltresGroupe {
    Voies4 Entrees[CBodshift::kOrdreFiltre][kMoities];
    Voies4 SortiesF[CBodshift::kOrdreFiltre][kMoities];
    Voies4 X1[2][CBodshift::kNbrCellules][kMoities];
    Voies4 Y1[2][CBodshift::kNbrCellules][kMoities];
    double Cellules[2][CBodshift::kNbrCellules];

    // n samples: x[i] holds the voices' inputs of sample i, p[i] and q[i] receive the chains'
    // outputs.
    [[gnu::always_inline]] inline void FiltreCorps(const Voies4 (*x)[kMoities], int64_t n,
                                                   Voies4 (*p)[kMoities], Voies4 (*q)[kMoities]) {
        for (int64_t i = 0; i < n; ++i) {
            for (int64_t h = 0; h < kMoities; ++h) {
                const Voies4 e = x[i][h];
                Voies4 y = kB[0] * e;
                for (int64_t k = 0; k < CBodshift::kOrdreFiltre; ++k)
                    y += kB[k + 1] * Entrees[k][h] - kA[k] * SortiesF[k][h];
                y = (y + kAntiDenormal) - kAntiDenormal;
                for (int64_t k = CBodshift::kOrdreFiltre - 1; k > 0; --k) {
                    Entrees[k][h] = Entrees[k - 1][h];
                    SortiesF[k][h] = SortiesF[k - 1][h];
                }
                Entrees[0][h] = e;
                SortiesF[0][h] = y;
                const Voies4 filtre = __builtin_convertvector(__builtin_convertvector(y, Voies4f), Voies4);
                for (int64_t c = 0; c < 2; ++c) {
                    Voies4 u = filtre;
                    for (int64_t s = 0; s < CBodshift::kNbrCellules; ++s) {
                        Voies4 w = Cellules[c][s] * (u + Y1[c][s][h]) - X1[c][s][h];
                        w = (w + kAntiDenormal) - kAntiDenormal;
                        X1[c][s][h] = u;
                        Y1[c][s][h] = w;
                        u = w;
                    }
                    (c == 0 ? p : q)[i][h] = u;
                }
            }
        }
    }
    void FiltreBase(const Voies4 (*x)[kMoities], int64_t n, Voies4 (*p)[kMoities], Voies4 (*q)[kMoities]) {
        FiltreCorps(x, n, p, q);
    }
    __attribute__((target("avx2"))) void FiltreAvx2(const Voies4 (*x)[kMoities], int64_t n,
                                                    Voies4 (*p)[kMoities], Voies4 (*q)[kMoities]) {
        FiltreCorps(x, n, p, q);
    }
    // The AVX2 form (twice the lanes to a register) where the processor has it; both give the same bits.
    void Filtre(const Voies4 (*x)[kMoities], int64_t n, Voies4 (*p)[kMoities], Voies4 (*q)[kMoities]) {
        if (sommes::Niveau() >= sommes::kNiveauAvx2)
            FiltreAvx2(x, n, p, q);
        else
            FiltreBase(x, n, p, q);
    }
};

// The oscillators and outputs of a group of voices, one voice to an element, with the
// operations of one voice in the same order. Per sample i: the voices' shift frequencies Fr[i],
// each with |Fr x echelle| at most half the table (so one step leaves a phase within -size ..
// 2 size, where the wrap is one subtraction or addition); a voice at 0 Hz keeps its phases and
// its chain 1 output alone. PhaseCos and PhaseSin carry the voices' phases (table indices)
// across calls; A, B and M receive the outputs.
struct OscillateursGroupe {
    using V8d = double __attribute__((vector_size(8 * sizeof(double))));
    using V8f = float __attribute__((vector_size(8 * sizeof(float))));
    using V8i = int32_t __attribute__((vector_size(8 * sizeof(int32_t))));
    static_assert(voies::kVoiesGroupe == 8 && sizeof(Voies4[kMoities]) == sizeof(V8d));

    alignas(64) double PhaseCos[8];
    alignas(64) double PhaseSin[8];
    alignas(32) float Fr[CBodshift::kTranche][8];
    alignas(32) float A[CBodshift::kTranche][8];
    alignas(32) float B[CBodshift::kTranche][8];
    alignas(32) float M[CBodshift::kTranche][8];

    // LecteurSinus::Enroule for phases within -size .. 2 size.
    [[gnu::always_inline]] static inline void Enroule(V8d& phase, double taille) {
        const V8d haut = phase >= taille ? phase - taille : phase;
        const V8d plus = phase + taille;
        const V8d bas = plus < taille ? plus : V8d{};
        phase = phase < 0.0 ? bas : haut;
    }

    // The table at eight phases within 0 .. size (LecteurSinus::Lire element by element); the
    // table holds fewer than INT_MAX entries.
    [[gnu::always_inline]] static inline void Lire(const float* table, const V8d& phase, V8d& sortie) {
        const V8i i = __builtin_convertvector(phase, V8i);
        const V8f f = __builtin_convertvector(phase - __builtin_convertvector(i, V8d), V8f);
        V8f t0, t1;
        for (int64_t l = 0; l < 8; ++l) {
            t0[l] = table[i[l]];
            t1[l] = table[i[l] + 1];
        }
        sortie = __builtin_convertvector((1.0f - f) * t0 + f * t1, V8d);
    }

    [[gnu::always_inline]] inline void Corps(const LecteurSinus* sinus, double echelle, float mix,
                                             const Voies4 (*p)[kMoities], const Voies4 (*q)[kMoities],
                                             int64_t n) {
        const float* table = sinus->Table;
        const auto taille = static_cast<double>(sinus->Taille);
        V8d phaseCos, phaseSin;
        std::memcpy(&phaseCos, PhaseCos, sizeof phaseCos);
        std::memcpy(&phaseSin, PhaseSin, sizeof phaseSin);
        for (int64_t i = 0; i < n; ++i) {
            V8d pi, qi;
            V8f fr;
            std::memcpy(&pi, p[i], sizeof pi);
            std::memcpy(&qi, q[i], sizeof qi);
            std::memcpy(&fr, Fr[i], sizeof fr);
            const V8d frd = __builtin_convertvector(fr, V8d);
            const V8d increment = frd * echelle;
            V8d cosAvance = phaseCos + increment;
            V8d sinAvance = phaseSin + increment;
            Enroule(cosAvance, taille);
            Enroule(sinAvance, taille);
            phaseCos = frd != 0.0 ? cosAvance : phaseCos;
            phaseSin = frd != 0.0 ? sinAvance : phaseSin;
            V8d lectureCos, lectureSin;
            Lire(table, phaseCos, lectureCos);
            Lire(table, phaseSin, lectureSin);
            const V8d produitP = pi * lectureCos;
            const V8d produitQ = qi * lectureSin;
            const V8d x = frd != 0.0 ? produitP : pi;
            const V8d y = frd != 0.0 ? produitQ : V8d{};
            const V8f a = __builtin_convertvector(x + y, V8f);
            const V8f b = __builtin_convertvector(x - y, V8f);
            const V8f m = (1.0f - mix) * a + mix * b;
            std::memcpy(A[i], &a, sizeof a);
            std::memcpy(B[i], &b, sizeof b);
            std::memcpy(M[i], &m, sizeof m);
        }
        std::memcpy(PhaseCos, &phaseCos, sizeof phaseCos);
        std::memcpy(PhaseSin, &phaseSin, sizeof phaseSin);
    }
};

} // namespace

void CBodshift::RenduGroupe(const int64_t* voies, int64_t nbr) {
    FiltresGroupe f{};
    for (int64_t l = 0; l < nbr; ++l) {
        const DonneesVoie& voie = Voies[voies[l]];
        for (int64_t k = 0; k < kOrdreFiltre; ++k) {
            f.Entrees[k][l / voies::kParVecteur][l % voies::kParVecteur] = voie.EntreesFiltre[k];
            f.SortiesF[k][l / voies::kParVecteur][l % voies::kParVecteur] = voie.SortiesFiltre[k];
        }
        for (int64_t c = 0; c < 2; ++c) {
            for (int64_t s = 0; s < kNbrCellules; ++s) {
                f.X1[c][s][l / voies::kParVecteur][l % voies::kParVecteur] = voie.X1[c][s];
                f.Y1[c][s][l / voies::kParVecteur][l % voies::kParVecteur] = voie.Y1[c][s];
            }
        }
    }
    std::copy(&Cellules[0][0], &Cellules[0][0] + 2 * kNbrCellules, &f.Cellules[0][0]);

    const double echelle =
        static_cast<double>(Sinus.Taille) / static_cast<double>(FreqEch); // entries per Hz and sample
    const auto taille = static_cast<double>(Sinus.Taille);
    // A phase already within the table is its own wrap (LecteurSinus::Enroule): no call for it.
    const auto Enroule = [this](double phase, double t) {
        return phase >= 0.0 && phase < t ? phase : Sinus.Enroule(phase);
    };
    // The side-by-side products need table indices that fit an int.
    const bool groupeOscillateurs = !sVoieParVoie && Sinus.Taille < INT_MAX;
    OscillateursGroupe o;
    Voies4 entrees[kTranche][kMoities] = {};
    Voies4 sortiesP[kTranche][kMoities];
    Voies4 sortiesQ[kTranche][kMoities];
    for (int64_t debut = 0; debut < NbrEchSynthese; debut += kTranche) {
        const int64_t n = std::min(kTranche, NbrEchSynthese - debut);
        for (int64_t l = 0; l < nbr; ++l) {
            const float* x = EchantillonsEntree(EntreeAudio[voies[l]]) + debut;
            for (int64_t i = 0; i < n; ++i)
                entrees[i][l / voies::kParVecteur][l % voies::kParVecteur] = static_cast<double>(x[i]);
        }
        f.Filtre(entrees, n, sortiesP, sortiesQ);
        // The side-by-side form takes the chunk when no step of any voice can move a phase by
        // more than half the table (nor is NaN).
        bool groupe = groupeOscillateurs;
        for (int64_t l = 0; l < voies::kVoiesGroupe && groupe; ++l) {
            if (l >= nbr) {
                for (int64_t i = 0; i < n; ++i)
                    o.Fr[i][l] = 0.0f;
                continue;
            }
            const float* modulation = Modulation + l * (NbrEchGarde + NbrEchSynthese);
            const int64_t pasFrequence = FmLentes[l] != 0 ? 0 : 1;
            for (int64_t i = 0; i < n; ++i) {
                const float fr = modulation[(debut + i) * pasFrequence];
                groupe = groupe && std::fabs(static_cast<double>(fr) * echelle) <= 0.5 * taille;
                o.Fr[i][l] = fr;
            }
        }
        if (groupe) {
            for (int64_t l = 0; l < voies::kVoiesGroupe; ++l) {
                o.PhaseCos[l] = l < nbr ? Voies[voies[l]].PhaseCos : 0.0;
                o.PhaseSin[l] = l < nbr ? Voies[voies[l]].PhaseSin : 0.0;
            }
            voies::ParNiveau(o, &Sinus, echelle, Mix, &sortiesP[0], &sortiesQ[0], n);
            for (int64_t l = 0; l < nbr; ++l) {
                const int64_t v = voies[l];
                Voies[v].PhaseCos = o.PhaseCos[l];
                Voies[v].PhaseSin = o.PhaseSin[l];
                float* sortieA = Sorties[0][v].Echantillons + debut;
                float* sortieB = Sorties[1][v].Echantillons + debut;
                float* sortieM = Sorties[2][v].Echantillons + debut;
                for (int64_t i = 0; i < n; ++i) {
                    sortieA[i] = o.A[i][l];
                    sortieB[i] = o.B[i][l];
                    sortieM[i] = o.M[i][l];
                }
            }
            continue;
        }
        for (int64_t l = 0; l < nbr; ++l) {
            const int64_t v = voies[l];
            DonneesVoie& voie = Voies[v];
            const float* modulation = Modulation + l * (NbrEchGarde + NbrEchSynthese);
            const int64_t pasFrequence = FmLentes[l] != 0 ? 0 : 1;
            float* sortieA = Sorties[0][v].Echantillons + debut;
            float* sortieB = Sorties[1][v].Echantillons + debut;
            float* sortieM = Sorties[2][v].Echantillons + debut;
            for (int64_t i = 0; i < n; ++i) {
                double p = sortiesP[i][l / voies::kParVecteur][l % voies::kParVecteur];
                double q = 0.0;
                const float fr = modulation[(debut + i) * pasFrequence];
                if (fr != 0.0f) {
                    const double increment = static_cast<double>(fr) * echelle;
                    voie.PhaseCos = Enroule(voie.PhaseCos + increment, taille);
                    voie.PhaseSin = Enroule(voie.PhaseSin + increment, taille);
                    p *= static_cast<double>(Sinus.Lire(voie.PhaseCos));
                    q = sortiesQ[i][l / voies::kParVecteur][l % voies::kParVecteur] * static_cast<double>(Sinus.Lire(voie.PhaseSin));
                }
                const auto a = static_cast<float>(p + q);
                const auto b = static_cast<float>(p - q);
                sortieA[i] = a;
                sortieB[i] = b;
                sortieM[i] = (1.0f - Mix) * a + Mix * b;
            }
        }
    }

    for (int64_t l = 0; l < nbr; ++l) {
        DonneesVoie& voie = Voies[voies[l]];
        for (int64_t k = 0; k < kOrdreFiltre; ++k) {
            voie.EntreesFiltre[k] = f.Entrees[k][l / voies::kParVecteur][l % voies::kParVecteur];
            voie.SortiesFiltre[k] = f.SortiesF[k][l / voies::kParVecteur][l % voies::kParVecteur];
        }
        for (int64_t c = 0; c < 2; ++c) {
            for (int64_t s = 0; s < kNbrCellules; ++s) {
                voie.X1[c][s] = f.X1[c][s][l / voies::kParVecteur][l % voies::kParVecteur];
                voie.Y1[c][s] = f.Y1[c][s][l / voies::kParVecteur][l % voies::kParVecteur];
            }
        }
    }
}
