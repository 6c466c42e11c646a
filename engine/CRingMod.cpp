// CRingMod: ring modulation, with an optional pass at twice the sample rate.
//
// Why twice the rate: the product of components at f1 and f2 holds f1 + f2, which folds back
// below the Nyquist frequency when it lies above it. At twice the rate the sum stays below the
// doubled Nyquist frequency, where the half-band kernel h (66 taps, cut-off near 0.22 of the
// doubled rate, about 79 dB down from 0.25) removes it before every other sample is dropped.
//
// Interpolation by 2, polyphase: zero-stuffing x to twice the rate and filtering with h gives,
// per input, two outputs that use every other tap. With x[k] the input written k samples ago
// (x[0] the newest, which joins from the next sample on):
//     x0 = 2 sum_{k=1..32} h[2k - 1] x[k],   x1 = 2 sum_{k=1..32} h[2k] x[k]
// (the factor 2 restores the level lost to the stuffed zeros; DC gain 1.0063).
// Decimation by 2: the two products at twice the rate are written into a ring; with z[j] the
// value written j positions ago, y = sum_{j=0..65} h[j] z[j] (DC gain 1.0063).
// Both filters are linear phase and centred 32.5 positions back at the doubled rate, 16.25
// samples each: the product lags the dry input by 32.5 samples. The sums run in double and are
// rounded to float.
#include "engine/CRingMod.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"
#include "engine/TableMidi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr float kFrequenceInitiale = 100.0f; // Hz
constexpr float kFrequenceMin = 0.01f;       // Hz
constexpr float kFrequenceMax = 5000.0f;     // Hz
constexpr double kBaseFm = 64.0;             // f = 64^(amount x fm) x base
constexpr double kDecadesDepth = 2.0;        // depth x 10^(2 amount y)
constexpr float kDepthPlancher = 0.01f;      // added to the base depth before the depth modulation
constexpr float kEcartProfondeur = 0.0001f;  // below this the smoothed depth jumps to the target
// Depth smoothing per block: 1 - exp(-1 / (rate x 3e-6)), a time constant of 0.13 ms at every
// rate (0.99948 per block at 44100 Hz).
constexpr double kTempsProfondeur = 0.03 * 0.0001;

// x held to lo .. hi; a NaN gives lo.
float Borne(float x, float lo, float hi) {
    if (!(x > lo)) {
        return lo;
    }
    return x > hi ? hi : x;
}

// The kernel h[0..65], h[65 - i] = h[i].
const double* Noyau() {
    return sTableMidi.NoyauDemiBande1;
}

} // namespace

int64_t LecteurSinus::Prend(const float* table, int64_t taille) {
    Libere();
    if (table != nullptr && taille > 0) {
        Table = table;
        Taille = taille;
        return 0;
    }
    if (contrat::AllocationRefusee() || Propres.Construire() != 0) {
        return 1;
    }
    Table = Propres.Sinus.Table;
    Taille = Propres.Sinus.Taille;
    return 0;
}

void LecteurSinus::Libere() {
    Propres.Libere();
    Table = nullptr;
    Taille = 0;
}

int64_t CRingMod::Init(const ParamRingMod& param, int64_t code, float freqEch) {
    Fin();
    FreqEch = freqEch;
    const TaillesModule tailles = TaillesModule::Lit(param, code == kCodeNbrPolyphonie);
    NbrEchSynthese = tailles.NbrEchSynthese;
    NbrEchGarde = tailles.NbrEchGarde;
    NbrPolyphonie = tailles.NbrPolyphonie;
    Frequence = kFrequenceInitiale;
    Profondeur = 1.0f;
    AmountFm = 1.0f;
    AmountDepth = 1.0f;
    Surech = 0;
    Coefficients();

    Actif = 0;
    EffacementEnAttente = 0;
    References = {};
    ReferencesSortie = {};
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeAudio[v] = nullptr;
        EntreeMultiplicateur[v] = nullptr;
        EntreeFm[v] = nullptr;
        EntreeDepth[v] = nullptr;
        EtatVoie[v] = kEtatVoixSilence;
        EnMarche[v] = 1;
        Phase[v] = 0.0;
        ProfondeurLissee[v] = 1.0f;
    }
    if (Sinus.Prend(param.TableSinus, param.TailleTableSinus) != 0) {
        Fin();
        return 1;
    }
    if (contrat::AlloueSortieModule(Sortie, NbrEchGarde, NbrEchSynthese, kSignalEchantillons, 0, 0) != 0) {
        Fin();
        return 1;
    }
    constexpr int64_t kAnneauxParVoix = 3;
    MemoireAnneaux = contrat::AlloueTableau<float>(kNbrVoix * kAnneauxParVoix * kTailleAnneau);
    if (MemoireAnneaux == nullptr) {
        Fin();
        return 1;
    }
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        float* base = MemoireAnneaux + v * kAnneauxParVoix * kTailleAnneau;
        AnneauxVoie[v].Audio = Anneau{base};
        AnneauxVoie[v].Decimation = Anneau{base + kTailleAnneau};
        AnneauxVoie[v].Multiplicateur = Anneau{base + 2 * kTailleAnneau};
    }
    return 0;
}

void CRingMod::Fin() {
    LibereBuffers(Sortie, kNbrVoix);
    delete[] MemoireAnneaux;
    MemoireAnneaux = nullptr;
    for (Anneaux& a : AnneauxVoie) {
        a = Anneaux{};
    }
    Sinus.Libere();
}

void CRingMod::Coefficients() {
    CoefProfondeur =
        static_cast<float>(1.0 - std::exp(-1.0 / (kTempsProfondeur * static_cast<double>(FreqEch))));
}

void CRingMod::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    Coefficients();
}

int64_t CRingMod::Parametrage(const ParamRingMod& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeReglages:
        Frequence = param.Rate;
        Profondeur = param.Niveau < 0.0f ? 0.0f : param.Niveau;
        Surech = param.Etat;
        break;
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie:
        contrat::PoseEtatVoie(EtatVoie, param.Voie, NbrPolyphonie, param.Etat);
        break;
    case kCodeAmountFm:
        AmountFm = param.Niveau;
        break;
    case kCodeAmountDepth:
        AmountDepth = param.Niveau;
        break;
    default:
        break;
    }
    return 0;
}

void CRingMod::SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    switch (local) {
    case kLocalAudio:
        EntreeAudio[voix] = b;
        break;
    case kLocalFm:
        EntreeFm[voix] = b;
        break;
    case kLocalDepth:
        EntreeDepth[voix] = b;
        break;
    case kLocalMultiplicateur:
        EntreeMultiplicateur[voix] = b;
        break;
    default:
        break;
    }
}

void CRingMod::LibereAdrInput(int64_t local, int64_t voix) {
    SetAdrBufferInput(local, nullptr, voix);
}

BufferAudio* CRingMod::GetAdrOutput(int64_t local, int64_t voix) {
    References.Prend();
    Actif = 1;
    EffacementEnAttente = 1;
    if (local != kLocalSortie) {
        return nullptr;
    }
    ReferencesSortie.Prend();
    return contrat::VoieValide(voix) ? &Sortie[voix] : nullptr;
}

void CRingMod::LibereAdrOutput(int64_t local, int64_t) {
    if (local == kLocalSortie) {
        ReferencesSortie.Rend(true);
    }
    if (References.Rend(false)) {
        Actif = 0;
    }
}

void CRingMod::GestionRingMod() {
    if (MemoireAnneaux == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                EffaceBuffer(Sortie[v]);
                EnMarche[v] = 0;
            }
        }
        return;
    }
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (EtatVoie[v] == kEtatVoixSonne) {
            TraitementVoie(v);
        } else if (EnMarche[v] != 0) {
            // Silent voice: output cleared once; its rings keep their last values.
            EffaceBuffer(Sortie[v]);
            EnMarche[v] = 0;
        }
    }
}

// The voice stops producing output: its output and its audio path are cleared once.
void CRingMod::ArretVoie(int64_t v) {
    if (EnMarche[v] == 0) {
        return;
    }
    EnMarche[v] = 0;
    EffaceBuffer(Sortie[v]);
    std::memset(AnneauxVoie[v].Audio.Valeurs, 0, kTailleAnneau * sizeof(float));
    std::memset(AnneauxVoie[v].Decimation.Valeurs, 0, kTailleAnneau * sizeof(float));
}

void CRingMod::TraitementVoie(int64_t v) {
    // 1. Carrier frequency, once per block.
    float f = Frequence;
    if (const BufferAudio* fm = LectureEntree(EntreeFm, v)) {
        const float x = EchantillonsEntree(fm)[0] * AmountFm;
        if (x != 0.0f) {
            f = static_cast<float>(std::pow(kBaseFm, static_cast<double>(x))) * Frequence;
        }
    }
    f = Borne(f, kFrequenceMin, kFrequenceMax);

    // 2. Depth, once per block.
    float profondeur = Profondeur;
    if (const BufferAudio* depth = LectureEntree(EntreeDepth, v)) {
        const float y = EchantillonsEntree(depth)[0] * AmountDepth;
        if (y != 0.0f) {
            profondeur = (kDepthPlancher + Profondeur) *
                         static_cast<float>(std::pow(10.0, kDecadesDepth * static_cast<double>(y)));
        }
    }
    profondeur = Borne(profondeur, 0.0f, 1.0f);

    // 3. Carrier increment in table entries per step; in high quality two steps per sample.
    double increment =
        static_cast<double>(Sinus.Taille) * static_cast<double>(f) / static_cast<double>(FreqEch);
    if (Surech != 0) {
        increment *= 0.5;
    }

    // 4. Nothing to do without a reader or without audio.
    const BufferAudio* audio = EntreeAudio[v];
    if (ReferencesSortie.Nombre <= 0 || audio == nullptr) {
        ArretVoie(v);
        return;
    }

    // 5. The voice runs.
    EnMarche[v] = 1;
    BufferAudio& sortie = Sortie[v];
    DecaleHistorique(sortie);

    // 6. Depth smoothing, once per block.
    float d = ProfondeurLissee[v];
    if (std::fabs(d - profondeur) > kEcartProfondeur) {
        d = d - (d - profondeur) * CoefProfondeur;
    } else {
        d = profondeur;
    }
    ProfondeurLissee[v] = d;
    const float sec = 1.0f - d;

    // 7. The block.
    const float* a = EchantillonsEntree(audio);
    float* y = sortie.Echantillons;
    Anneaux& anneaux = AnneauxVoie[v];
    double phase = Phase[v];
    auto porteuse = [&] {
        phase = Sinus.Enroule(phase + increment);
        return Sinus.Lire(phase);
    };
    if (Surech != 0 && !sEssai.RingModEchantillonParEchantillon) {
        const BufferAudio* mult = EntreeMultiplicateur[v];
        const float* m = mult != nullptr ? EchantillonsEntree(mult) : nullptr;
        BlocHauteQualiteParNiveau(anneaux, a, m, y, NbrEchSynthese, d, sec, phase, increment);
    } else if (const BufferAudio* mult = EntreeMultiplicateur[v]) {
        const float* m = EchantillonsEntree(mult);
        if (Surech == 0) {
            for (int64_t i = 0; i < NbrEchSynthese; ++i) {
                y[i] = sec * a[i] + d * m[i] * a[i];
            }
        } else {
            for (int64_t i = 0; i < NbrEchSynthese; ++i) {
                float a0, a1, m0, m1;
                SurEchantillonnage2(anneaux.Audio, a[i], a0, a1);
                SurEchantillonnage2(anneaux.Multiplicateur, m[i], m0, m1);
                y[i] = sec * a[i] + SousEchantillonnage2(anneaux.Decimation, d * m0 * a0, d * m1 * a1);
            }
        }
    } else if (Surech == 0) {
        for (int64_t i = 0; i < NbrEchSynthese; ++i) {
            const float s = porteuse();
            y[i] = a[i] * (s * d) + sec * a[i];
        }
    } else {
        for (int64_t i = 0; i < NbrEchSynthese; ++i) {
            float a0, a1;
            SurEchantillonnage2(anneaux.Audio, a[i], a0, a1);
            const float s0 = porteuse();
            const float s1 = porteuse();
            y[i] = sec * a[i] + SousEchantillonnage2(anneaux.Decimation, s0 * d * a0, s1 * d * a1);
        }
    }
    Phase[v] = phase;
}

void CRingMod::SurEchantillonnage2(Anneau& anneau, float x, float& x0, float& x1) {
    anneau.Ecrit(x);
    const double* h = Noyau();
    double s0 = 0.0;
    double s1 = 0.0;
    for (int64_t k = 1; k <= kPrisesInterpolation; ++k) {
        const auto xk = static_cast<double>(anneau.Passe(k));
        s0 += h[2 * k - 1] * xk;
        s1 += h[2 * k] * xk;
    }
    x0 = static_cast<float>(2.0 * s0);
    x1 = static_cast<float>(2.0 * s1);
}

float CRingMod::SousEchantillonnage2(Anneau& anneau, float x0, float x1) {
    anneau.Ecrit(x0);
    anneau.Ecrit(x1);
    const double* h = Noyau();
    double s = 0.0;
    for (int64_t j = 0; j < kTailleNoyauDemiBande; ++j) {
        s += h[j] * static_cast<double>(anneau.Passe(j));
    }
    return static_cast<float>(s);
}
