// CNoise: logistic-map white noise, Kellet's pink filter and two one-pole filters.
//
// White: the logistic map x <- 4 r x (1 - x) with r just below 1 is chaotic on (0, 1) with the
// arcsine density 1 / (pi sqrt(x (1 - x))); 2x - 1 is a noise in (-1, 1) with mean 0 and
// variance 1/2 whose successive samples are uncorrelated, hence a flat spectrum.
//
// Pink: Paul Kellet's refined filter sums six one-pole low-passes (poles 0.99886 .. 0.55, and
// -0.7616) and a direct term of the white input, plus one sample of delayed input (b6); the
// weights place the poles so that the sum follows 1/f (-3 dB per octave) within about 0.05 dB
// from 10 Hz to the Nyquist frequency at 44.1 kHz. Its gain is about 4 at mid band, hence the
// 0.25 output scale.
//
// Filters: for a cutoff f, a = (2 f / rate - 1)^2, 1 at f = 0 and 0 at f = rate / 2. The
// coefficients glide to their targets once per block with k_b = 1 - exp(-N / (0.005 rate)).
#include "engine/CNoise.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"
#include "engine/VoiesGroupe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Maps' starting values and parameters, per voice v: base + step x v.
constexpr double kX0 = 0.1;
constexpr double kX1 = 0.6;
constexpr double kPasX = 0.01;
constexpr double kR0 = 0.9999999;
constexpr double kR1 = 0.9999998;
constexpr double kPasR = 1e-10;

constexpr float kEchellePonderation = 50.0f * -0.0001f; // rate x this = -0.005 rate: 5 ms in samples
constexpr float kEchelleRose = 0.25f;

} // namespace

int CNoise::SlotSortie(int64_t local) {
    switch (local) {
    case kSortieBlanc0:
        return kBlanc0;
    case kSortieBlanc1:
        return kBlanc1;
    case kSortieRose0:
        return kRose0;
    case kSortieRose1:
        return kRose1;
    case kSortiePasseHaut:
        return kPasseHaut;
    case kSortiePasseBas:
        return kPasseBas;
    default:
        return -1;
    }
}

int64_t CNoise::Init(const ParamNoise& param, int64_t code, int64_t freqEch) {
    Fin();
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
        const auto dv = static_cast<double>(v);
        EntreePasseHaut[v] = nullptr;
        EntreePasseBas[v] = nullptr;
        EtatVoie[v] = kEtatVoixSilence;
        X0[v] = kX0 + kPasX * dv;
        X1[v] = kX1 + kPasX * dv;
        R0[v] = kR0 + kPasR * dv;
        R1[v] = kR1 + kPasR * dv;
        PasseBas[v] = PasseHaut[v] = PasseHautEntree[v] = 0.0;
        Rose0[v] = EtatRose{};
        Rose1[v] = EtatRose{};
    }
    for (CompteurReferences& r : ReferencesSortie) {
        r = {};
    }
    References = {};
    Actif = 0;
    EffacementEnAttente = 0;
    CoefPasseBas = CiblePasseBas = 1.0f;
    CoefPasseHaut = CiblePasseHaut = 1.0f;
    DernierPasseBas = DernierPasseHaut = 0.0f;
    FreqEch = static_cast<float>(freqEch);
    InvFreqEch = 1.0f / FreqEch;
    CoefLissage = static_cast<float>(
        1.0 - std::exp(static_cast<double>(TailleBloc) / static_cast<double>(FreqEch * kEchellePonderation)));

    for (SortieModule& s : Sortie) {
        if (contrat::AlloueSortieModule(s, TailleHistorique, TailleBloc, kSignalEchantillons, 0, 0) != 0) {
            Fin();
            return 1;
        }
    }
    return 0;
}

void CNoise::Fin() {
    for (SortieModule& s : Sortie) {
        LibereBuffers(s, kNbrVoix);
    }
}

float CNoise::Coefficient(float frequence) const {
    const float a = 2.0f * frequence * InvFreqEch - 1.0f;
    return a * a;
}

void CNoise::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    InvFreqEch = 1.0f / freqEch;
    CoefLissage = static_cast<float>(
        1.0 - std::exp(static_cast<double>(TailleBloc) / static_cast<double>(FreqEch * kEchellePonderation)));
    // The cutoffs stay where they are in Hz: their coefficients follow the new rate. (Before any
    // cutoff was received the last ones are 0 Hz, which gives the initial coefficient 1.)
    CiblePasseBas = Coefficient(DernierPasseBas);
    CiblePasseHaut = Coefficient(DernierPasseHaut);
}

int64_t CNoise::Parametrage(const ParamNoise& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie:
        contrat::PoseEtatVoie(EtatVoie, param.Voie, NbrPolyphonie, param.EtatVoie);
        break;
    case kCodeFiltres:
        if (param.FreqPasseBas != DernierPasseBas) {
            DernierPasseBas = param.FreqPasseBas;
            CiblePasseBas = Coefficient(DernierPasseBas);
        }
        if (param.FreqPasseHaut != DernierPasseHaut) {
            DernierPasseHaut = param.FreqPasseHaut;
            CiblePasseHaut = Coefficient(DernierPasseHaut);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CNoise::SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kEntreePasseHaut) {
        EntreePasseHaut[voix] = b;
    } else if (local == kEntreePasseBas) {
        EntreePasseBas[voix] = b;
    }
}

void CNoise::LibereAdrInput(int64_t local, int64_t voix) {
    SetAdrBufferInput(local, nullptr, voix);
}

BufferAudio* CNoise::GetAdrOutput(int64_t local, int64_t voix) {
    const int slot = SlotSortie(local);
    if (slot >= 0) {
        ReferencesSortie[slot].Prend();
    }
    Actif = 1;
    EffacementEnAttente = 1;
    References.Prend();
    return slot >= 0 && contrat::VoieValide(voix) ? &Sortie[slot][voix] : nullptr;
}

void CNoise::LibereAdrOutput(int64_t local, int64_t) {
    const int slot = SlotSortie(local);
    if (slot >= 0) {
        ReferencesSortie[slot].Rend(true);
    }
    if (References.Rend(false)) {
        Actif = 0;
    }
}

void CNoise::Blanc(BufferAudio& sortie, double& x, double r) {
    DecaleHistorique(sortie);
    float* y = sortie.Echantillons;
    double xx = x;
    for (int64_t i = 0; i < TailleBloc; ++i) {
        xx = (1.0 - xx) * (4.0 * r * xx);
        y[i] = static_cast<float>(2.0 * xx - 1.0);
    }
    x = xx;
}

void CNoise::Rosir(BufferAudio& sortie, const BufferAudio& blanc, EtatRose& etat) {
    DecaleHistorique(sortie);
    float* y = sortie.Echantillons;
    const float* x = blanc.Echantillons;
    double* b = etat.B;
    for (int64_t i = 0; i < TailleBloc; ++i) {
        const auto w = static_cast<double>(x[i]);
        b[0] = 0.99886 * b[0] + 0.0555179 * w;
        b[1] = 0.99332 * b[1] + 0.0750759 * w;
        b[2] = 0.969 * b[2] + 0.153852 * w;
        b[3] = 0.8665 * b[3] + 0.3104856 * w;
        b[4] = 0.55 * b[4] + 0.5329522 * w;
        b[5] = -0.7616 * b[5] - 0.016898 * w;
        const double somme = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w;
        y[i] = kEchelleRose * static_cast<float>(somme);
        b[6] = 0.115926 * w;
    }
}

void CNoise::GestionNoise() {
    if (Sortie[0][0].Echantillons == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            for (SortieModule& s : Sortie) {
                for (int64_t v = 0; v < NbrPolyphonie; ++v) {
                    EffaceBuffer(s[v]);
                }
            }
        }
        return;
    }

    CoefPasseBas = CoefPasseBas - (CoefPasseBas - CiblePasseBas) * CoefLissage;
    CoefPasseHaut = CoefPasseHaut - (CoefPasseHaut - CiblePasseHaut) * CoefLissage;

    // The white noises of all voices first, side by side, unless a filter reads a later voice's
    // noise (it must read that voice's previous block).
    const bool blancsAvant = BlancsEnAvance();
    if (blancsAvant) {
        BlancsGroupes();
    }

    // Each voice's filters read their input and write their own output only; they are put aside
    // and run side by side, unless their input is an output this pass writes later (then the
    // voices put aside run, then this voice).
    GroupeFiltre bas, haut;
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (EtatVoie[v] != kEtatVoixSonne) {
            continue;
        }
        if (!blancsAvant && (Reference(kBlanc0) || Reference(kRose0))) {
            Blanc(Sortie[kBlanc0][v], X0[v], R0[v]);
        }
        if (!blancsAvant && (Reference(kBlanc1) || Reference(kRose1))) {
            Blanc(Sortie[kBlanc1][v], X1[v], R1[v]);
        }
        if (Reference(kRose0)) {
            Rosir(Sortie[kRose0][v], Sortie[kBlanc0][v], Rose0[v]);
        }
        if (Reference(kRose1)) {
            Rosir(Sortie[kRose1][v], Sortie[kBlanc1][v], Rose1[v]);
        }

        const BufferAudio* entreeBas = LectureEntree(EntreePasseBas, v);
        const BufferAudio* entreeHaut = LectureEntree(EntreePasseHaut, v);
        const bool filtreBas = Reference(kPasseBas) && entreeBas != nullptr;
        const bool filtreHaut = Reference(kPasseHaut) && entreeHaut != nullptr;
        if ((filtreBas && !LectureDifferable(entreeBas, v)) ||
            (filtreHaut && !LectureDifferable(entreeHaut, v))) {
            RenduGroupe<false>(bas);
            RenduGroupe<true>(haut);
            if (filtreBas) {
                FiltreVoix<false>(v, EchantillonsEntree(entreeBas));
            }
            if (filtreHaut) {
                FiltreVoix<true>(v, EchantillonsEntree(entreeHaut));
            }
            continue;
        }
        if (filtreBas) {
            Filtre<false>(bas, v, entreeBas);
        }
        if (filtreHaut) {
            Filtre<true>(haut, v, entreeHaut);
        }
    }
    RenduGroupe<false>(bas);
    RenduGroupe<true>(haut);
}

// Whether the white noises may all run before the voices' pass: no sounding voice's filter reads
// a noise output of a later voice.
bool CNoise::BlancsEnAvance() const {
    if (sEssai.NoiseVoieParVoie || TailleBloc <= 0 || TailleBloc > kBlocFiltreMax) {
        return false;
    }
    const BufferAudio* debut = &Sortie[0][0];
    const auto suivante = [&](const BufferAudio* b, int64_t v) {
        if (b == nullptr || std::less<const BufferAudio*>()(b, debut) ||
            !std::less<const BufferAudio*>()(b, debut + kNbrSorties * kNbrVoix)) {
            return false;
        }
        const int64_t rang = b - debut;
        const int64_t slot = rang / kNbrVoix;
        return slot != kPasseBas && slot != kPasseHaut && rang % kNbrVoix > v;
    };
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (EtatVoie[v] != kEtatVoixSonne) {
            continue;
        }
        if ((Reference(kPasseBas) && suivante(LectureEntree(EntreePasseBas, v), v)) ||
            (Reference(kPasseHaut) && suivante(LectureEntree(EntreePasseHaut, v), v))) {
            return false;
        }
    }
    return true;
}

bool CNoise::LectureDifferable(const BufferAudio* b, int64_t v) const {
    const BufferAudio* debut = &Sortie[0][0];
    if (std::less<const BufferAudio*>()(b, debut) ||
        !std::less<const BufferAudio*>()(b, debut + kNbrSorties * kNbrVoix)) {
        return true;
    }
    const int64_t rang = b - debut;
    const int64_t slot = rang / kNbrVoix;
    return slot != kPasseBas && slot != kPasseHaut && rang % kNbrVoix <= v;
}

// Voice v's low-pass y = x - a (x - y) or high-pass y = (y + x - x[n - 1]) a over the input x,
// in double precision, its output rounded to float.
template <bool Haut> void CNoise::FiltreVoix(int64_t v, const float* x) {
    BufferAudio& sortie = Sortie[Haut ? kPasseHaut : kPasseBas][v];
    DecaleHistorique(sortie);
    if constexpr (Haut) {
        const auto a = static_cast<double>(CoefPasseHaut);
        double y = PasseHaut[v];
        double precedent = PasseHautEntree[v];
        for (int64_t i = 0; i < TailleBloc; ++i) {
            const auto xi = static_cast<double>(x[i]);
            y = (y + xi - precedent) * a;
            precedent = xi;
            sortie.Echantillons[i] = static_cast<float>(y);
        }
        PasseHaut[v] = y;
        PasseHautEntree[v] = precedent;
    } else {
        const auto a = static_cast<double>(CoefPasseBas);
        double y = PasseBas[v];
        for (int64_t i = 0; i < TailleBloc; ++i) {
            const auto xi = static_cast<double>(x[i]);
            y = xi - a * (xi - y);
            sortie.Echantillons[i] = static_cast<float>(y);
        }
        PasseBas[v] = y;
    }
}

template <bool Haut> void CNoise::Filtre(GroupeFiltre& groupe, int64_t v, const BufferAudio* entree) {
    if (sEssai.NoiseVoieParVoie || TailleBloc <= 0 || TailleBloc > kBlocFiltreMax) {
        FiltreVoix<Haut>(v, EchantillonsEntree(entree));
        return;
    }
    groupe.Voix[groupe.Nombre] = v;
    groupe.Entrees[groupe.Nombre] = EchantillonsEntree(entree);
    if (++groupe.Nombre == kVoiesFiltre) {
        RenduGroupe<Haut>(groupe);
    }
}
