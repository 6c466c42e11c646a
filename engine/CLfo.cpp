// CLfo: one block-rate oscillator with ramp, square, triangle, sine, chaotic S&H and trigger.
//
// Ramp and triangle, rate R, width w, dt = block size / sample rate seconds per block:
//   First part:  the ramp falls by dt x 2R / (1 - w) per block and the triangle equals it; when
//                the ramp passes -1 (the lower turn) the cycle starts: second part, ramp += 2.
//   Second part: the ramp keeps falling at the same slope while the triangle rises by
//                dt x 2R / w per block; when the ramp passes the upper turn U = 1 - 2w / (1 - w)
//                the first part resumes at ramp = triangle = ramp + (1 - U).
// Per cycle the ramp falls 2 + 2w / (1 - w) = 2 / (1 - w) at 2R / (1 - w) per second: one period.
// Each part switches at most once per block and carries the overshoot over, so the ramp stays
// bounded as long as two blocks do not fall more than a whole cycle: dt x 2R / (1 - w) <=
// 1 / (1 - w), that is R <= 1 / (2 dt), half the block rate, whatever w. The rate is therefore
// limited to 0.499 x the block rate (a margin below the limit so that rounding cannot make it
// creep); above it the ramp would run away without bound.
//
// Width: at w = 1 the rising slope is infinite; the width is kept within 1e-6 .. 0.95, the same
// ceiling as the oscillators' pulse width.
//
// S&H: x <- 4 r x (1 - x) stays in (0, 1) for r <= 1; r = 0.5 w + 0.749999 is kept at most
// 0.999999 (its value at w = 0.5), so that widths above 0.5 cannot push x out of (0, 1).
#include "engine/CLfo.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kFrequenceInitiale = 0.1f; // Hz
constexpr float kLargeurInitiale = 0.5f;
constexpr double kShInitial = 0.1;
constexpr double kCoefShInitial = 0.74;
constexpr double kCoefShBase = 0.749999; // r = 0.5 w + this
constexpr double kCoefShMax = 0.999999;
constexpr double kShBas = 1e-6; // an exact 0 of the map becomes this
constexpr double kShHaut = 0.999999;
constexpr double kBaseFm = 64.0; // rate x 64^fm
constexpr double kE = 2.71828183;
constexpr float kFractionBlocMax = 0.499f; // highest rate, as a share of the block rate

} // namespace

int CLfo::SlotSortie(int64_t local) {
    switch (local) {
    case kSortieSinus:
        return kSinus;
    case kSortieCarre:
        return kCarre;
    case kSortieScie:
        return kScie;
    case kSortieTriangle:
        return kTriangle;
    case kSortieSh:
        return kSh;
    case kSortieTrigg:
        return kTrigg;
    default:
        return -1;
    }
}

int64_t CLfo::Init(const ParamLfo& param, int64_t code, int64_t freqEch) {
    Fin();
    if (code == kCodeNbrPolyphonie) {
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        TailleBloc = param.NbrEchSynthese;
        TailleHistorique = param.NbrEchGarde;
    } else {
        NbrPolyphonie = kNbrVoix;
        TailleBloc = kNbrEchSynthese;
        TailleHistorique = 12;
    }
    ChgtFreq(static_cast<float>(freqEch));
    if (param.TableSinus != nullptr && param.TailleTableSinus > 0) {
        TableSinus = param.TableSinus;
        TailleTableSinus = param.TailleTableSinus;
    } else {
        TablePropre = contrat::AlloueTableau<float>(kTailleTablePropre + 1);
        if (TablePropre == nullptr) {
            Fin();
            return 1;
        }
        const double pas = 2.0 * std::numbers::pi / static_cast<double>(kTailleTablePropre);
        for (int64_t i = 0; i < kTailleTablePropre; ++i) {
            TablePropre[i] = static_cast<float>(std::sin(pas * static_cast<double>(i)));
        }
        TablePropre[kTailleTablePropre] = TablePropre[0];
        TableSinus = TablePropre;
        TailleTableSinus = kTailleTablePropre;
    }

    FreqBase = Freq = kFrequenceInitiale;
    Periode = 1.0f / Freq;
    Largeur = LargeurAppliquee = LargeurCible = kLargeurInitiale;
    LargeurEnAttente = 0;
    Pentes();
    PhaseSinus = 0.0f;
    Scie = 0.0;
    Triangle = 0.0;
    SecondePartie = 0;
    Pulse = 0;
    ValeurSh = kShInitial;
    CoefSh = kCoefShInitial;
    HorlogeSh = 0.0f;
    SeuilSh = kFrequenceInitiale;
    Delai = 0;
    CoefFade = 1.0f;
    ReglagesRecus = 0;
    AmountFm = AmountPwm = 0.0f;
    Actif = 0;
    EffacementEnAttente = 0;
    NbrTotal = {};
    ReferencesPartagees = {};
    for (CompteurReferences& r : References) {
        r = {};
    }
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        Etat[v] = kEtatVoixSilence;
        CompteurDelai[v] = 0;
        GainFade[v] = 0.0f;
        EntreeFm[v] = nullptr;
        EntreePwm[v] = nullptr;
    }

    for (int slot = 0; slot < kNbrSorties; ++slot) {
        const int64_t type = slot == kTrigg ? kSignalTrigg : kSignalEchantillons;
        if (contrat::AlloueSortieModule(Sortie[slot], TailleHistorique, TailleBloc, type, 1,
                                        slot == kTrigg ? 1 : 0) != 0) {
            Fin();
            return 1;
        }
    }
    return 0;
}

void CLfo::Fin() {
    for (SortieModule& s : Sortie) {
        LibereBuffers(s, kNbrVoix);
    }
    if (TableSinus == TablePropre) {
        TableSinus = nullptr;
        TailleTableSinus = 0;
    }
    delete[] TablePropre;
    TablePropre = nullptr;
}

void CLfo::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    InvFreqEch = 1.0f / freqEch;
    BlocsParMs = freqEch / (static_cast<float>(TailleBloc) * 1000.0f);
    // The delay and the fade keep their times: they follow the rate, as if set up at it.
    if (ReglagesRecus != 0) {
        DelaiEtFade();
    }
}

void CLfo::DelaiEtFade() {
    Delai = static_cast<int64_t>(DelaiMs * BlocsParMs);
    if (Fade != 0.0f) {
        const double echantillons = static_cast<double>(Fade * FreqEch * 0.001f);
        CoefFade = static_cast<float>(1.0 - std::pow(kE, -1.0 / echantillons));
    } else {
        CoefFade = 1.0f;
    }
}

float CLfo::LargeurBornee(float w) const {
    if (!(w >= kLargeurMin)) {
        return kLargeurMin;
    }
    return std::min(w, kLargeurMax);
}

double CLfo::FacteurSh() const {
    return std::min(0.5 * static_cast<double>(Largeur) + kCoefShBase, kCoefShMax);
}

void CLfo::Pentes() {
    const double w = static_cast<double>(LargeurAppliquee);
    PenteMontee = 2.0 * static_cast<double>(Freq) / (1.0 - w);
    PenteDescente = 2.0 * static_cast<double>(Freq) / w;
    TournantBas = -1.0;
    TournantHaut = 1.0 - static_cast<double>(static_cast<float>(PenteMontee) * Periode * LargeurAppliquee);
}

int64_t CLfo::Parametrage(const ParamLfo& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeReglages: {
        float f = param.Rate;
        if (param.SyncTempo == 1) {
            const float bps = param.Tempo / 60.0f;
            f = param.RatioSync < 0 ? bps / static_cast<float>(-param.RatioSync)
                                    : static_cast<float>(param.RatioSync) * bps;
        }
        if (!(f >= kFrequenceMin)) {
            f = kFrequenceMin;
        }
        FreqBase = Freq = f;
        Periode = 1.0f / Freq;
        Largeur = LargeurAppliquee = LargeurBornee(param.WidthLfo);
        CoefSh = FacteurSh();
        SeuilSh = Periode;
        Pentes();
        DelaiMs = param.DelaiLfo;
        Fade = param.FadeLfo;
        ReglagesRecus = 1;
        DelaiEtFade();
        AmountFm = param.Amount[0];
        AmountPwm = param.Amount[1];
        break;
    }
    case kCodeEtatVoie: {
        const int64_t v = contrat::VoieCommande(param.Voie, NbrPolyphonie);
        Etat[v] = param.Etat;
        if (param.Etat == kEtatVoixSilence) {
            CompteurDelai[v] = 0;
            GainFade[v] = 0.0f;
        }
        break;
    }
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeRelance: {
        const int64_t v = contrat::VoieCommande(param.Voie, NbrPolyphonie);
        CompteurDelai[v] = 0;
        GainFade[v] = 0.0f;
        break;
    }
    default:
        break;
    }
    return 0;
}

BufferAudio* CLfo::GetAdrOutput(int64_t local, int64_t voix) {
    const int slot = SlotSortie(local);
    if (slot >= 0) {
        References[slot].Prend();
        if (slot != kSinus && slot != kSh) {
            ReferencesPartagees.Prend();
        }
    }
    NbrTotal.Prend();
    Actif = 1;
    EffacementEnAttente = 1;
    return slot >= 0 && contrat::VoieValide(voix) ? &Sortie[slot][voix] : nullptr;
}

int64_t CLfo::LibereAdrOutput(int64_t local, int64_t) {
    const int slot = SlotSortie(local);
    if (slot >= 0) {
        References[slot].Rend(true);
        if (slot != kSinus && slot != kSh) {
            ReferencesPartagees.Rend(true);
        }
    }
    if (NbrTotal.Rend(false)) {
        Actif = 0;
    }
    return NbrTotal.Nombre;
}

void CLfo::SetAdrBufferModulation(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kEntreeFm) {
        EntreeFm[voix] = b;
    } else if (local == kEntreePwm) {
        EntreePwm[voix] = b;
    }
}

void CLfo::LibereAdrInput(int64_t local, int64_t voix) {
    SetAdrBufferModulation(local, nullptr, voix);
}

int64_t CLfo::GetEtat() {
    const int64_t p = Pulse;
    Pulse = 0;
    return p;
}

float CLfo::Modulation(const EntreeModule& entree, float amount) const {
    if (entree[0] == nullptr || entree[1] == nullptr) {
        return 0.0f;
    }
    float m = EchantillonsEntree(entree[0])[0];
    if (entree[1]->Globale == 0) {
        m += EchantillonsEntree(entree[1])[0];
    }
    return m * amount;
}

void CLfo::Remplit(int slot, float valeur) {
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        BufferAudio& b = Sortie[slot][v];
        DecaleHistorique(b);
        std::fill(b.Echantillons, b.Echantillons + TailleBloc, valeur * GainFade[v]);
    }
}

void CLfo::Efface() {
    for (SortieModule& s : Sortie) {
        for (int64_t v = 0; v < NbrPolyphonie; ++v) {
            EffaceBuffer(s[v]);
        }
    }
}

void CLfo::GestionLfo() {
    if (Sortie[kTrigg][0].Trigg == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            EffacementEnAttente = 0;
            Efface();
        }
        return;
    }

    const float dt = static_cast<float>(TailleBloc) * InvFreqEch; // seconds per block
    const float fm = Modulation(EntreeFm, AmountFm);
    const float pwm = Modulation(EntreePwm, AmountPwm);

    // Rate, from 1e-5 Hz to just below half the block rate (see the top of the file).
    const float freqMax = kFractionBlocMax / dt;
    float f = static_cast<float>(std::pow(kBaseFm, static_cast<double>(fm)) * static_cast<double>(FreqBase));
    if (!(f >= kFrequenceMin)) {
        f = kFrequenceMin;
    }
    Freq = std::min(f, freqMax);
    Periode = 1.0f / Freq;
    Pentes();
    LargeurCible = LargeurBornee(0.5f * pwm + Largeur);
    LargeurEnAttente = 1;
    CoefSh = FacteurSh();
    SeuilSh = Periode;

    if (References[kSinus].Nombre > 0) {
        const float taille = static_cast<float>(TailleTableSinus);
        PhaseSinus += dt * taille * Freq;
        while (PhaseSinus > taille - 1.0f) {
            PhaseSinus -= taille;
            Pulse = 1;
        }
        // A phase just below 0 after the wrap reads the first cell by extrapolation.
        const auto i = static_cast<int64_t>(PhaseSinus);
        const float fr = PhaseSinus - static_cast<float>(i);
        Remplit(kSinus, (1.0f - fr) * TableSinus[i] + fr * TableSinus[i + 1]);
    }

    if (References[kSh].Nombre > 0) {
        HorlogeSh += dt;
        if (HorlogeSh > SeuilSh) {
            Pulse = 1;
            HorlogeSh = 0.0f;
            ValeurSh = 4.0 * CoefSh * ValeurSh * (1.0 - ValeurSh);
            if (ValeurSh == 0.0) {
                ValeurSh = kShBas;
            } else if (ValeurSh == 1.0) {
                ValeurSh = kShHaut;
            }
        }
        Remplit(kSh, static_cast<float>(ValeurSh));
    }

    if (ReferencesPartagees.Nombre > 0) {
        Scie -= static_cast<double>(dt) * PenteMontee;
        if (SecondePartie != 0) {
            Triangle += static_cast<double>(dt) * PenteDescente;
            if (Scie < TournantHaut) {
                SecondePartie = 0;
                Scie = Triangle = 1.0 - TournantHaut + Scie;
            }
        } else {
            Triangle = Scie;
            if (Scie < TournantBas) {
                Pulse = 1;
                SecondePartie = 1;
                Scie += 2.0;
                if (LargeurEnAttente != 0) {
                    LargeurEnAttente = 0;
                    LargeurAppliquee = LargeurCible;
                    Pentes();
                }
            }
        }
        if (References[kScie].Nombre > 0) {
            Remplit(kScie, static_cast<float>(Scie));
        }
        if (References[kCarre].Nombre > 0) {
            Remplit(kCarre, static_cast<float>(SecondePartie));
        }
        if (References[kTriangle].Nombre > 0) {
            Remplit(kTriangle, static_cast<float>(Triangle));
        }
        if (References[kTrigg].Nombre > 0) {
            int64_t* c = Sortie[kTrigg][0].Trigg;
            c[kCelluleGate] = SecondePartie == 0 ? 1 : 0;
            c[kCelluleGateGlobale] = SecondePartie == 1 ? 1 : 0;
            c[kCelluleRetriggGlobal] = 0;
        }
    }

    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        if (Etat[v] != kEtatVoixSonne) {
            continue;
        }
        if (++CompteurDelai[v] > Delai) {
            GainFade[v] = CoefFade + (1.0f - CoefFade) * GainFade[v];
        }
    }
}
