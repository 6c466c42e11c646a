// CFormant: four peaking equalisers in series per voice.
//
// Each filter is the bilinear image of the analog peaking filter
//     H(s) = (s^2 + g (w / W) s + w^2) / (s^2 + (w / W) s + w^2)
// with g = 10^(G / 20) >= 1 for a boost; for a cut g is replaced by 1 / g and numerator and
// denominator exchange, so the cut is the exact inverse of the boost of the same size. At
// s = j w, H = g: the peak sits at w with the full gain, and W sets its width (bandwidth w / W).
//
// Prewarping: the bilinear transform s = (1 / T) (1 - z^-1) / (1 + z^-1) with T = 1 / (2 fs)
// maps the analog frequency 2 fs tan(pi f / fs) to the digital frequency f. Taking
// w = 2 pi Fw with Fw = tan(pi F / fs) fs / pi places the digital peak exactly at F, with the
// gain g there, at every rate. For a polynomial c2 s^2 + c1 s + c0 the transform multiplied by
// T^2 (1 + z^-1)^2 gives the z-domain coefficients
//     z^0: c2 + T c1 + T^2 c0,   z^-1: 2 (T^2 c0 - c2),   z^-2: c2 - T c1 + T^2 c0,
// and everything is divided by the denominator's z^0 coefficient.
//
// Gliding: each current coefficient moves toward its target by q -= (q - target) k per sample,
// k = 1 - exp(-1 / (0.005 fs)). Both ends are stable and the stable region of (a1, a2) is
// convex, so every filter on the way is stable too.
#include "engine/CFormant.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const CFormant::Bande CFormant::kVoyelles[kNbrVoyelles][kNbrFiltres] = {
    {{980.0f, 18.0f, 6.0f}, {100.0f, -12.0f, 0.5f}, {1500.0f, 12.0f, 40.0f}, {2500.0f, 6.0f, 16.0f}},
    {{410.0f, 18.0f, 9.4f}, {580.0f, -6.0f, 1.4f}, {1200.0f, 11.0f, 20.0f}, {2180.0f, 5.0f, 20.0f}},
    {{2430.0f, 15.0f, 12.0f}, {500.0f, -12.0f, 1.4f}, {3700.0f, 11.0f, 20.0f}, {5000.0f, 8.0f, 20.0f}},
    {{400.0f, 18.0f, 9.4f}, {1500.0f, -9.0f, 1.4f}, {840.0f, 11.0f, 20.0f}, {2600.0f, 8.0f, 20.0f}},
    {{150.0f, 18.0f, 9.0f}, {460.0f, -12.0f, 1.4f}, {1600.0f, 18.0f, 20.0f}, {2050.0f, 10.0f, 16.0f}},
};

namespace {

constexpr float kPiF = std::numbers::pi_v<float>;
constexpr double kPi = std::numbers::pi;
constexpr double kTempsLissage = 0.5 * 0.01; // s, the coefficient glide

// Modulation ranges.
constexpr float kFrequenceMin = 30.0f;    // Hz
constexpr float kFrequenceMax = 20000.0f; // Hz
constexpr float kGainParUnite = 12.0f;    // dB
constexpr float kGainMax = 30.0f;         // dB
constexpr float kLargeurParUnite = 40.0f;
constexpr float kLargeurMin = 0.01f;
constexpr float kLargeurMax = 40.0f;
constexpr float kVoyelleParUnite = 0.5f;

constexpr CFormant::Bande kBandeInitiale = {100.0f, 0.0f, 1.0f};

} // namespace

int64_t CFormant::Init(const ParamFormant& param, int64_t code, int64_t freqEch) {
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
    RegleTaux(static_cast<float>(freqEch));

    for (int64_t i = 0; i < kNbrFiltres; ++i) {
        Base[i] = kBandeInitiale;
        AmountFrequence[i] = 0.0f;
        AmountGain[i] = 0.0f;
        AmountLargeur[i] = 0.0f;
        for (Cellule& c : Cellules[i]) {
            c = Cellule{};
        }
    }
    AmountVoyelle = 0.0f;
    PositionVoyelle = 0.0f;
    References = {};
    Actif = 0;
    EffacementEnAttente = 0;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeAudio[v] = nullptr;
        for (int64_t i = 0; i < kNbrFiltres; ++i) {
            EntreeFrequence[i][v] = nullptr;
            EntreeGain[i][v] = nullptr;
            EntreeLargeur[i][v] = nullptr;
        }
        EntreeVoyelle[v] = nullptr;
        EtatVoie[v] = kEtatVoixSilence;
        Ecrit[v] = 1;
        DernierePosition[v] = -1.0f;
    }
    if (param.TablePuissance512 == nullptr || param.TableTan == nullptr) {
        if (contrat::AllocationRefusee() || TablesPropres.Construire() != 0) {
            Fin();
            return 1;
        }
        LecteurPuissance512.Prepare(TablesPropres.Puissance512);
        LecteurTan.Prepare(TablesPropres.Tan);
    } else {
        LecteurPuissance512.Prepare(param.TablePuissance512, param.TailleTablePuissance512,
                                    param.MinPuissance512, param.MaxPuissance512);
        LecteurTan.Prepare(param.TableTan, param.TailleTableTan, param.MinTan, param.MaxTan);
    }
    // An audio signal: its samples vary within the block.
    if (contrat::AlloueSortieModule(Sortie, TailleHistorique, TailleBloc, kSignalEchantillons, 0, 0) != 0) {
        Fin();
        return 1;
    }
    return 0;
}

void CFormant::Fin() {
    LibereBuffers(Sortie, kNbrVoix);
    TablesPropres.Libere();
}

void CFormant::RegleTaux(float freqEch) {
    FreqEch = freqEch;
    InverseFreqEch = 1.0f / freqEch;
    CoefLissage = static_cast<float>(1.0 - std::exp(-1.0 / (kTempsLissage * static_cast<double>(freqEch))));
}

void CFormant::ChgtFreq(float freqEch) {
    RegleTaux(freqEch);
    // Coefficients computed at the old rate are meaningless at the new one: every filter is set
    // at once, with clear memories, at its voice's next sounding block.
    for (auto& filtre : Cellules) {
        for (Cellule& c : filtre) {
            c.EtatVu = kEtatVoixSilence;
        }
    }
}

int64_t CFormant::Parametrage(const ParamFormant& param, int64_t sousCommande) {
    const int64_t filtre = std::clamp(param.Index, int64_t{0}, kNbrFiltres - 1);
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie:
        contrat::PoseEtatVoie(EtatVoie, param.Index, NbrPolyphonie, param.EtatVoie);
        break;
    case kCodeFiltre:
        Base[filtre] = {param.Frequence, param.Gain, std::max(param.Resonance, kLargeurMin)};
        if (param.Gain != 0.0f) {
            for (Cellule& c : Cellules[filtre]) {
                c.Actif = 1;
            }
        }
        break;
    case kCodeAmounts:
        AmountFrequence[filtre] = param.Amount[0];
        AmountGain[filtre] = param.Amount[1];
        AmountLargeur[filtre] = param.Amount[2];
        break;
    case kCodeVoyelle:
        AmountVoyelle = param.Amount[3];
        if (param.ValeurBrute != PositionVoyelle) {
            PositionVoyelle = param.ValeurBrute;
            ChargeVoyelle(param.ValeurBrute);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Loads vowel trunc(5 x position) (0..4) into the base values and activates every filter of
// every voice.
void CFormant::ChargeVoyelle(float position) {
    const float p = static_cast<float>(kNbrVoyelles) * position;
    int64_t n = 0;
    if (p >= static_cast<float>(kNbrVoyelles - 1)) {
        n = kNbrVoyelles - 1;
    } else if (p >= 1.0f) {
        n = static_cast<int64_t>(p);
    }
    for (int64_t i = 0; i < kNbrFiltres; ++i) {
        Base[i] = kVoyelles[n][i];
        for (Cellule& c : Cellules[i]) {
            c.Actif = 1;
        }
    }
}

void CFormant::SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kLocalAudio) {
        EntreeAudio[voix] = b;
    } else if (local >= kLocalFrequence && local < kLocalFrequence + kNbrFiltres) {
        EntreeFrequence[local - kLocalFrequence][voix] = b;
    } else if (local >= kLocalGain && local < kLocalGain + kNbrFiltres) {
        EntreeGain[local - kLocalGain][voix] = b;
    } else if (local >= kLocalLargeur && local < kLocalLargeur + kNbrFiltres) {
        EntreeLargeur[local - kLocalLargeur][voix] = b;
    } else if (local == kLocalVoyelle) {
        EntreeVoyelle[voix] = b;
    }
}

void CFormant::LibereAdrInput(int64_t local, int64_t voix) {
    SetAdrBufferInput(local, nullptr, voix);
}

BufferAudio* CFormant::GetAdrOutput(int64_t local, int64_t voix) {
    Actif = 1;
    EffacementEnAttente = 1;
    References.Prend();
    return (local == kLocalSortie && contrat::VoieValide(voix)) ? &Sortie[voix] : nullptr;
}

void CFormant::LibereAdrOutput(int64_t, int64_t) {
    if (References.Rend(false)) {
        Actif = 0;
    }
}

void CFormant::GetFilter(int64_t i, float* frequence, float* gain, float* largeur) const {
    const Bande& b = Base[std::clamp(i, int64_t{0}, kNbrFiltres - 1)];
    *frequence = b.Frequence;
    *gain = b.Gain;
    *largeur = b.Largeur;
}

CFormant::Coefficients CFormant::CalculCoefficient(float frequence, float gain, float largeur) const {
    Coefficients c;
    if (gain == 0.0f) {
        return c; // the identity
    }
    const float t = frequence * kPiF * InverseFreqEch;
    const double w = 2.0 * kPi * static_cast<double>(LecteurTan.Lire(t) * FreqEch / kPiF);
    auto g = static_cast<float>(std::pow(10.0, static_cast<double>(gain) / 20.0));
    const bool coupe = g < 1.0f;
    if (coupe) {
        g = 1.0f / g;
    }
    const double T = 0.5 / static_cast<double>(FreqEch);
    const double t2c0 = T * T * w * w; // T^2 c0 with c0 = w^2, c2 = 1
    const double c1Pic = static_cast<double>(g) * w / static_cast<double>(largeur);
    const double c1Plat = w / static_cast<double>(largeur);
    const double c1Num = coupe ? c1Plat : c1Pic;
    const double c1Den = coupe ? c1Pic : c1Plat;
    const double den0 = 1.0 + T * c1Den + t2c0;
    c.B0 = (1.0 + T * c1Num + t2c0) / den0;
    c.B1 = 2.0 * (t2c0 - 1.0) / den0;
    c.B2 = (1.0 - T * c1Num + t2c0) / den0;
    c.A1 = c.B1;
    c.A2 = (1.0 - T * c1Den + t2c0) / den0;
    return c;
}

// Sample 0 of a modulation input for voice v, in `valeur`; false when the input is unbound.
bool CFormant::Modulation(const EntreeModule& entree, int64_t v, float& valeur) {
    const BufferAudio* b = LectureEntree(entree, v);
    if (b == nullptr) {
        return false;
    }
    valeur = EchantillonsEntree(b)[0];
    return true;
}

void CFormant::GestionFormant() {
    if (Sortie[0].Echantillons == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                EffaceBuffer(Sortie[v]);
                Ecrit[v] = 0;
            }
        }
        return;
    }

    // The sounding voices go in groups of kVoiesGroupe: each voice's settings first, in voice
    // order (a vowel input may load a vowel for the voices after it), then the group's filters side
    // by side. A voice's filtering reads and writes only that voice's filter state and output.
    const auto k = static_cast<double>(CoefLissage);
    int64_t groupe[kVoiesGroupe];
    bool actifs[kVoiesGroupe][kNbrFiltres];
    int64_t nbr = 0;
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        const BufferAudio* audio = LectureEntree(EntreeAudio, v);
        if (EtatVoie[v] != kEtatVoixSonne || audio == nullptr) {
            if (Ecrit[v] != 0) {
                EffaceBuffer(Sortie[v]);
                Ecrit[v] = 0;
            }
            // The next note of this voice starts from clear filters set at once.
            for (auto& filtre : Cellules) {
                filtre[v].EtatVu = kEtatVoixSilence;
            }
            continue;
        }
        Ecrit[v] = 1;
        DecaleHistorique(Sortie[v]);

        float m = 0.0f;
        if (Modulation(EntreeVoyelle, v, m)) {
            const float position =
                std::clamp(AmountVoyelle * m * kVoyelleParUnite + PositionVoyelle, 0.0f, 1.0f);
            if (position != DernierePosition[v]) {
                ChargeVoyelle(position);
                DernierePosition[v] = position;
            }
        }

        const float* x = EchantillonsEntree(audio);
        std::copy(x, x + TailleBloc, Sortie[v].Echantillons);

        for (int64_t i = 0; i < kNbrFiltres; ++i) {
            Cellule& c = Cellules[i][v];
            actifs[nbr][i] = c.Actif != 0;
            if (c.Actif == 0) {
                continue;
            }
            float frequence = Base[i].Frequence;
            float gain = Base[i].Gain;
            float largeur = Base[i].Largeur;
            if (Modulation(EntreeFrequence[i], v, m)) {
                frequence = std::clamp(LecteurPuissance512.Lire(AmountFrequence[i] * m) * frequence,
                                       kFrequenceMin, kFrequenceMax);
            }
            if (Modulation(EntreeGain[i], v, m)) {
                gain = std::min(AmountGain[i] * m * kGainParUnite + gain, kGainMax);
            }
            if (Modulation(EntreeLargeur[i], v, m)) {
                largeur =
                    std::clamp(AmountLargeur[i] * m * kLargeurParUnite + largeur, kLargeurMin, kLargeurMax);
            }

            if (c.EtatVu != kEtatVoixSonne) {
                // First block of the note: set at once, from clear memories.
                c.Cibles = CalculCoefficient(frequence, gain, largeur);
                c.Courants = c.Cibles;
                c.X1 = c.X2 = c.Y1 = c.Y2 = 0.0;
                c.EtatVu = EtatVoie[v];
                c.Frequence = frequence;
                c.Gain = gain;
                c.Largeur = largeur;
            } else if (frequence != c.Frequence || gain != c.Gain || largeur != c.Largeur) {
                c.Cibles = CalculCoefficient(frequence, gain, largeur);
                c.Frequence = frequence;
                c.Gain = gain;
                c.Largeur = largeur;
            }
            // A filter at 0 dB runs this block and is off from the next.
            c.Actif = c.Gain != 0.0f ? 1 : 0;
        }
        groupe[nbr++] = v;
        if (nbr == kVoiesGroupe) {
            FiltreGroupe(groupe, actifs, nbr, k);
            nbr = 0;
        }
    }
    if (nbr > 0) {
        FiltreGroupe(groupe, actifs, nbr, k);
    }
}
