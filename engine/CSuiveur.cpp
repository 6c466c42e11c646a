// CSuiveur: rectified one-pole level and hysteresis gates.
//
// The level glides y[n] = y[n-1] + (|x[n]| - y[n-1]) k with k = 1 - exp(-1 / (T 0.01 rate)): after
// T 0.01 rate samples a step has come within exp(-1) of its end, so the time constant is T / 100
// seconds at every rate. |x| is formed as sqrt(x x) in single precision.
//
// The gate opens above t h and closes below t / h, h = 10^(1/20): 2 dB apart, centred on t.
#include "engine/CSuiveur.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCentieme = 0.01;      // T is in 1/100 s
constexpr float kTempsInit = 20.0f;     // T after Init
constexpr float kSeuilInit = 0.5f;      // t after Init
constexpr double kDbVersGain = 0.05;    // 10^(dB / 20)
constexpr float kAntiDenormal = 1e-25f; // added and removed to flush tiny values

} // namespace

int64_t CSuiveur::Init(const ParamSuiveur& param, int64_t code, int64_t freqEch) {
    Fin();
    FreqEch = static_cast<float>(freqEch);
    EchParCentieme = static_cast<float>(static_cast<double>(FreqEch) * kCentieme);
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

    Hysteresis = static_cast<float>(std::pow(10.0, kDbVersGain));
    Seuil = kSeuilInit;
    SeuilBas = Seuil / Hysteresis;
    SeuilHaut = Seuil * Hysteresis;
    Temps = kTempsInit;
    Coef = 1.0f;
    TempsRecu = 0;
    Mode = 0;

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EntreeSignal[v] = nullptr;
        EntreeLaterale[v] = nullptr;
        EtatVoie[v] = kEtatVoixSilence;
        Suivi[v] = 0.0f;
        Ecrit[v] = 1;
    }
    References = {};
    NbrEntreesSignal = 0;
    NbrEntreesLaterales = 0;
    NbrSortiesGate = 0;
    Actif = 0;
    EffacementEnAttente = 0;
    EtatGate = 0;

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        if (contrat::AllocationRefusee() ||
            AlloueBuffers(&SortieNiveau[v], 1, TailleHistorique, TailleBloc, kSignalEchantillons) != 0 ||
            AlloueBuffers(&SortieGate[v], 1, TailleHistorique, TailleBloc, kSignalTrigg) != 0 ||
            AlloueBuffers(&SortieGateInverse[v], 1, TailleHistorique, TailleBloc, kSignalTrigg) != 0) {
            Fin();
            return 1;
        }
        SortieNiveau[v].Constante = 1;
        SortieNiveau[v].Globale = 0;
        for (BufferAudio* b : {&SortieGate[v], &SortieGateInverse[v]}) {
            b->Constante = 0;
            b->Globale = 0;
        }
    }
    return 0;
}

void CSuiveur::Fin() {
    LibereBuffers(SortieNiveau, kNbrVoix);
    LibereBuffers(SortieGate, kNbrVoix);
    LibereBuffers(SortieGateInverse, kNbrVoix);
}

void CSuiveur::CalculeCoefficient() {
    const double echantillons = static_cast<double>(EchParCentieme) * static_cast<double>(Temps);
    Coef = static_cast<float>(1.0 - std::exp(-1.0 / echantillons));
}

void CSuiveur::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    EchParCentieme = static_cast<float>(static_cast<double>(freqEch) * kCentieme);
    // Until the first settings the level follows |x| unsmoothed, as after Init at this rate.
    if (TempsRecu != 0) {
        CalculeCoefficient();
    }
}

int64_t CSuiveur::Parametrage(const ParamSuiveur& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeEtatVoie:
        contrat::PoseEtatVoie(EtatVoie, param.Voie, NbrPolyphonie, param.EtatVoie);
        break;
    case kCodeReglages:
        Mode = param.Etat;
        Temps = param.TempsAttaque;
        TempsRecu = 1;
        CalculeCoefficient();
        Seuil = static_cast<float>(std::pow(10.0, kDbVersGain * static_cast<double>(param.Seuil)));
        SeuilBas = Seuil / Hysteresis;
        SeuilHaut = Seuil * Hysteresis;
        break;
    default:
        break;
    }
    return 0;
}

void CSuiveur::SetAdrBufferInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kLocalSignal) {
        EntreeSignal[voix] = b;
        ++NbrEntreesSignal;
        References.Prend();
        Actif = 1;
        EffacementEnAttente = 1;
    } else if (local == kLocalLaterale) {
        EntreeLaterale[voix] = b;
        ++NbrEntreesLaterales;
    }
}

void CSuiveur::LibereAdrInput(int64_t local, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kLocalSignal) {
        EntreeSignal[voix] = nullptr;
        NbrEntreesSignal = std::max<int64_t>(NbrEntreesSignal - 1, 0);
        if (References.Rend(false)) {
            Actif = 0;
        }
    } else if (local == kLocalLaterale) {
        EntreeLaterale[voix] = nullptr;
        NbrEntreesLaterales = 0;
    }
}

BufferAudio* CSuiveur::GetAdrOutput(int64_t local, int64_t voix) {
    Actif = 1;
    EffacementEnAttente = 1;
    References.Prend();
    if (local == kLocalGate || local == kLocalGateInverse) {
        ++NbrSortiesGate;
    }
    if (!contrat::VoieValide(voix)) {
        return nullptr;
    }
    switch (local) {
    case kLocalNiveau:
        return &SortieNiveau[voix];
    case kLocalGate:
        return &SortieGate[voix];
    case kLocalGateInverse:
        return &SortieGateInverse[voix];
    default:
        return nullptr;
    }
}

void CSuiveur::LibereAdrOutput(int64_t local, int64_t) {
    if (local == kLocalGate || local == kLocalGateInverse) {
        NbrSortiesGate = std::max<int64_t>(NbrSortiesGate - 1, 0);
    }
    if (References.Rend(false)) {
        Actif = 0;
    }
}

void CSuiveur::GestionSuiveur() {
    if (SortieNiveau[0].Echantillons == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        if (EffacementEnAttente != 0) {
            Efface();
        }
        return;
    }
    int64_t tous = 0; // some voice's gate was on in this block
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        int64_t* gate = SortieGate[v].Trigg;
        int64_t* inverse = SortieGateInverse[v].Trigg;
        if (EtatVoie[v] != kEtatVoixSonne) {
            gate[kCelluleGate] = gate[kCelluleRetrigg] = 0;
            inverse[kCelluleGate] = inverse[kCelluleRetrigg] = 0;
            if (Ecrit[v] != 0) {
                EffaceBuffer(SortieNiveau[v]);
                Ecrit[v] = 0;
            }
            Suivi[v] = 0.0f;
            continue;
        }
        Niveau(v);
        if (NbrSortiesGate > 0) {
            tous |= Compare(v);
        } else {
            gate[kCelluleGate] = gate[kCelluleRetrigg] = 0;
            inverse[kCelluleGate] = inverse[kCelluleRetrigg] = 0;
        }
    }
    if (NbrSortiesGate > 0) {
        GatesGlobales(tous);
    }
}

// Voice v's level block. An unbound voice (while other voices' signal inputs are bound) follows
// silence.
void CSuiveur::Niveau(int64_t v) {
    BufferAudio& sortie = SortieNiveau[v];
    if (NbrEntreesSignal <= 0) {
        if (Ecrit[v] != 0) {
            EffaceBuffer(sortie);
            Ecrit[v] = 0;
        }
        return;
    }
    Ecrit[v] = 1;
    DecaleHistorique(sortie);
    const BufferAudio* entree = LectureEntree(EntreeSignal, v);
    sortie.Constante = (entree != nullptr && Mode != 0) ? entree->Constante : 1;
    const float* x = EchantillonsEntree(entree);
    float* s = sortie.Echantillons;
    float y = Suivi[v];
    for (int64_t i = 0; i < TailleBloc; ++i) {
        const float a = std::sqrt(x[i] * x[i]);
        y = (y + (a - y) * Coef + kAntiDenormal) - kAntiDenormal;
        s[i] = y;
    }
    Suivi[v] = y;
}

// Compares voice v's side input (while side inputs are bound) or level with the thresholds and
// sets its gates. Answers 1 when the gate was on at some compared sample.
int64_t CSuiveur::Compare(int64_t v) {
    const BufferAudio* source = &SortieNiveau[v];
    if (NbrEntreesLaterales > 0) {
        source = LectureEntree(EntreeLaterale, v);
    }
    const float* s = EchantillonsEntree(source);
    const int64_t constante = source != nullptr ? source->Constante : 1;
    const int64_t nbr = constante != 0 ? 1 : TailleBloc;

    int64_t* gate = SortieGate[v].Trigg;
    int64_t* inverse = SortieGateInverse[v].Trigg;
    int64_t tous = 0;
    for (int64_t i = 0; i < nbr; ++i) {
        const float a = std::fabs(s[i]);
        if (a > SeuilHaut) {
            gate[kCelluleGate] = 1;
            inverse[kCelluleGate] = 0;
            tous = 1;
        } else if (a < SeuilBas) {
            gate[kCelluleGate] = 0;
            inverse[kCelluleGate] = 1;
        } else if (gate[kCelluleGate] != 0) {
            tous = 1;
        }
    }
    return tous;
}

// Cells 1 and 4 of voice 0's records and the editor's gate state.
void CSuiveur::GatesGlobales(int64_t tous) {
    int64_t* gate = SortieGate[0].Trigg;
    int64_t* inverse = SortieGateInverse[0].Trigg;
    if (tous != 0) {
        gate[kCelluleRetriggGlobal] = gate[kCelluleGateGlobale] == 1 ? 1 : 0;
        gate[kCelluleGateGlobale] = 1;
        EtatGate = 1;
        inverse[kCelluleGateGlobale] = 0;
        inverse[kCelluleRetriggGlobal] = 0;
    } else {
        gate[kCelluleGateGlobale] = 0;
        gate[kCelluleRetriggGlobal] = 0;
        EtatGate = 0;
        inverse[kCelluleRetriggGlobal] = inverse[kCelluleGateGlobale] == 1 ? 1 : 0;
        inverse[kCelluleGateGlobale] = 1;
    }
}

// Once after the module switched off: no stale level or gate is read later.
void CSuiveur::Efface() {
    EffacementEnAttente = 0;
    EtatGate = 0;
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        EffaceBuffer(SortieNiveau[v]);
        EffaceBuffer(SortieGate[v]);
        EffaceBuffer(SortieGateInverse[v]);
        Suivi[v] = 0.0f;
    }
}
