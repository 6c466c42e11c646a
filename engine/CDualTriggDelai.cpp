// CDualTriggDelai: block-counting delays of rising gate edges.
//
// Per voice and output a counter n counts the blocks the source gate has been high; the output
// gate is n > D. A low gate resets n and closes the output at once, so only rising edges are
// delayed.
#include "engine/CDualTriggDelai.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kCelluleLibre = 3; // carried from the input while its gate is low
constexpr float kDelaiMax = 1e15f;   // blocks; longer delays (and infinities) are cut here

// A delay in blocks, truncated toward zero; NaN counts as 0.
int64_t BlocsEntiers(float delai) {
    if (std::isnan(delai)) {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(delai, -kDelaiMax, kDelaiMax));
}

// The cells of voice v's trigger input, or null when it is unbound or not a trigger record.
const int64_t* CellulesTrigg(BufferAudio* const* entree, int64_t v) {
    const BufferAudio* b = LectureEntree(entree, v);
    if (b == nullptr || b->TypeSignal != kSignalTrigg) {
        return nullptr;
    }
    return b->Trigg;
}

// The source gate is low: the counter restarts, the output closes and carries cell 3.
void Retombe(const int64_t* e, int64_t& n, int64_t* s) {
    n = 0;
    s[kCelluleGate] = 0;
    s[kCelluleLibre] = e[kCelluleLibre];
}

// Delays the gate of cells e by d blocks with counter n into the output cells s. Without a
// source the counter stays and the output is left as it is.
void Retarde(const int64_t* e, int64_t& n, int64_t d, int64_t* s) {
    if (e == nullptr) {
        return;
    }
    if (e[kCelluleGate] != 0) {
        ++n;
        s[kCelluleGate] = n > d ? 1 : 0;
    } else {
        Retombe(e, n, s);
    }
}

} // namespace

int64_t CDualTriggDelai::Init(const ParamDualTriggDelai& param, int64_t code, int64_t freqEch) {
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

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        Entree1[v] = nullptr;
        Entree2[v] = nullptr;
        Compteur1[v] = 0;
        Compteur2[v] = 0;
    }
    TempsDelaiTrigg[0] = TempsDelaiTrigg[1] = 0.0f;
    Delai1 = Delai2 = 0;
    Mode = kModeEntree2;
    References = {};
    Actif = 0;
    EffacementEnAttente = 0;

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        if (contrat::AllocationRefusee() ||
            AlloueBuffers(&Sortie1[v], 1, TailleHistorique, TailleBloc, kSignalTrigg) != 0 ||
            AlloueBuffers(&Sortie2[v], 1, TailleHistorique, TailleBloc, kSignalTrigg) != 0) {
            Fin();
            return 1;
        }
        for (BufferAudio* b : {&Sortie1[v], &Sortie2[v]}) {
            b->Constante = 0;
            b->Globale = 0;
        }
    }
    return 0;
}

void CDualTriggDelai::Fin() {
    LibereBuffers(Sortie1, kNbrVoix);
    LibereBuffers(Sortie2, kNbrVoix);
}

void CDualTriggDelai::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
}

int64_t CDualTriggDelai::Parametrage(const ParamDualTriggDelai& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeReglages:
        TempsDelaiTrigg[0] = param.TempsDelaiTrigg[0];
        TempsDelaiTrigg[1] = param.TempsDelaiTrigg[1];
        Delai1 = BlocsEntiers(TempsDelaiTrigg[0]);
        Delai2 = BlocsEntiers(TempsDelaiTrigg[1]);
        Mode = param.ModeDelaiTrigg;
        break;
    default:
        break;
    }
    return 0;
}

void CDualTriggDelai::SetAdrBufferTriggInput(int64_t local, BufferAudio* b, int64_t voix) {
    if (!contrat::VoieValide(voix)) {
        return;
    }
    if (local == kLocal1) {
        Entree1[voix] = b;
    } else if (local == kLocal2) {
        Entree2[voix] = b;
    }
}

void CDualTriggDelai::LibereAdrTrigg(int64_t local, int64_t voix) {
    SetAdrBufferTriggInput(local, nullptr, voix);
}

BufferAudio* CDualTriggDelai::GetAdrOutput(int64_t local, int64_t voix) {
    Actif = 1;
    EffacementEnAttente = 1;
    References.Prend();
    if (!contrat::VoieValide(voix)) {
        return nullptr;
    }
    if (local == kLocal1) {
        return &Sortie1[voix];
    }
    if (local == kLocal2) {
        return &Sortie2[voix];
    }
    return nullptr;
}

void CDualTriggDelai::LibereAdrOutput(int64_t, int64_t) {
    if (References.Rend(false)) {
        Actif = 0;
    }
}

void CDualTriggDelai::GestionDualTriggDelai() {
    if (Sortie1[0].Trigg == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif == 0) {
        for (int64_t v = 0; v < NbrPolyphonie; ++v) {
            Compteur1[v] = Compteur2[v] = 0;
        }
        if (EffacementEnAttente != 0) {
            Efface();
        }
        return;
    }
    int64_t tous1 = 0; // output 1's gate is on for some voice
    int64_t tous2 = 0; // the same for output 2
    for (int64_t v = 0; v < NbrPolyphonie; ++v) {
        const int64_t* e1 = CellulesTrigg(Entree1, v);
        int64_t* s1 = Sortie1[v].Trigg;
        int64_t* s2 = Sortie2[v].Trigg;

        s1[kCelluleGate] = 0;
        Retarde(e1, Compteur1[v], Delai1, s1);
        tous1 |= s1[kCelluleGate];

        switch (Mode) {
        case kModeEntree2:
            s2[kCelluleGate] = 0;
            Retarde(CellulesTrigg(Entree2, v), Compteur2[v], Delai2, s2);
            break;
        case kModeEntree1:
            s2[kCelluleGate] = 0;
            Retarde(e1, Compteur2[v], Delai2, s2);
            break;
        case kModeCascade:
            s2[kCelluleGate] = 0;
            if (e1 == nullptr) {
                break;
            }
            if (e1[kCelluleGate] == 0) {
                Retombe(e1, Compteur2[v], s2);
            } else if (Compteur1[v] > Delai1) { // counts only once output 1 is open
                s2[kCelluleGate] = ++Compteur2[v] > Delai2 ? 1 : 0;
            }
            break;
        default: // output 2 left as it is
            break;
        }
        tous2 |= s2[kCelluleGate];
    }
    Sortie1[0].Trigg[kCelluleGateGlobale] = tous1 != 0 ? 1 : 0;
    Sortie2[0].Trigg[kCelluleGateGlobale] = tous2 != 0 ? 1 : 0;
}

// Once after the module switched off: no stale gate is read later.
void CDualTriggDelai::Efface() {
    EffacementEnAttente = 0;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        EffaceBuffer(Sortie1[v]);
        EffaceBuffer(Sortie2[v]);
    }
}
