// CAdsr: per-voice envelope state machine and its one-pole segments.
//
// A segment with time constant T ms glides y[n] = y[n-1] + (target - y[n-1]) k with
// k = 1 - exp(-1 / (S T)), S samples per ms: the distance to the target shrinks by exp(-1) every
// T ms. S T is formed in single precision and the exponential in double precision.
//
// Attack, slope and decay hand over to the next segment within 0.001 of their target. Near a
// level y the per-sample step k (target - y) must stay above half a float step of y, or a float
// sum stalls short of the hand-over for long times; these three segments therefore run their
// sum in double precision (samples written as float). The fall, sustain and release segments
// cannot stall (fixed short times, or a target of 0 where float steps shrink with y) and run in
// single precision.
//
// The attack, slope and decay blocks of up to eight voices run side by side, one voice to a
// vector element with the scalar operations in the same order: each element gets the bits of
// its voice alone. A voice that reaches its hand-over level within the block runs its block
// again on its own (the hand-over changes its segment in mid-block). That grouped form is in
// CAdsrGroupes.cpp.
#include "engine/CAdsr.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Smallest time constants, ms.
constexpr float kTempsAttaqueMin = 0.3f;
constexpr float kTempsSlopMin = 1.0f;
constexpr float kTempsDecayMin = 1.0f;
constexpr float kTempsReleaseMin = 10.0f;
// Fixed time constants, ms.
constexpr double kTempsChute = 0.2;
constexpr double kTempsSustain = 2.0;
// Peak targets without retrigger: 1.0 plus the level at gate-on, at most this.
constexpr float kPicMax = 1.05f;
// Running values below this magnitude restart from 0.
constexpr float kSeuilZero = 1e-20f;

// 1 - exp(-1 / (S T)), S T in single precision, stored as float.
float Coefficient(float echParMs, float temps) {
    const float produit = echParMs * temps;
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(produit)));
}

// The same for the fixed time constants, all in double precision.
float CoefficientDouble(float echParMs, double temps) {
    return static_cast<float>(1.0 - std::exp(-1.0 / (temps * static_cast<double>(echParMs))));
}

} // namespace

int64_t CAdsr::Init(const ParamAdsr& param, int64_t code, int64_t freqEch) {
    EchParMs = static_cast<float>(freqEch) / 1000.0f;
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
    ModeTrigg = param.ModeTrigg;

    MargePic = static_cast<float>(std::pow(10.0, -3.0));
    MargePlancher = static_cast<float>(std::pow(10.0, -4.0));
    NiveauSlop = 1.0f;
    NiveauSustain = 1.0f;
    CoefAttaque = CoefSlop = CoefDecay = CoefRelease = 1.0f;
    ReglagesRecus = 0;
    CoefChute = CoefficientDouble(EchParMs, kTempsChute);
    CoefSustain = CoefficientDouble(EchParMs, kTempsSustain);
    MaintienRelease = 0;
    Bouclage = 0;
    Retrigg = 0;

    for (int64_t v = 0; v < kNbrVoix; ++v) {
        Niveau[v] = 0.0f;
        Pic[v] = 1.0f;
        Etat[v] = ETAT_REPOS;
        CompteurRelease[v] = 0;
        CompteurActif[v] = 0;
        BouclageActif[v] = 0;
        GatePrecedent[v] = 0;
        EntreeTrigg[v] = nullptr;
    }
    Actif = 0;
    EffacementEnAttente = 0;
    References = {};

    if (contrat::AlloueSortieModule(Sortie, TailleHistorique, TailleBloc, kSignalEchantillons, 1, 0) != 0) {
        Fin();
        return 1;
    }
    return 0;
}

void CAdsr::Fin() {
    LibereBuffers(Sortie, kNbrVoix);
}

void CAdsr::ChgtFreq(float freqEch) {
    EchParMs = freqEch / 1000.0f;
    // Every time constant stays in ms: the coefficients follow the rate, as if the envelope had
    // been set up at it (before any settings the four segments stay instantaneous).
    CoefChute = CoefficientDouble(EchParMs, kTempsChute);
    CoefSustain = CoefficientDouble(EchParMs, kTempsSustain);
    if (ReglagesRecus != 0) {
        CoefficientsSegments();
    }
}

void CAdsr::CoefficientsSegments() {
    CoefAttaque = Coefficient(EchParMs, TempsAttaque);
    CoefSlop = Coefficient(EchParMs, TempsSlop);
    CoefDecay = Coefficient(EchParMs, TempsDecay);
    CoefRelease = Coefficient(EchParMs, TempsRelease);
}

int64_t CAdsr::Parametrage(const ParamAdsr& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kCodeNbrPolyphonie:
        NbrPolyphonie = contrat::NbrVoixCommande(param.NbrPolyphonie);
        break;
    case kCodeRepos: {
        // Clamped into the voice range, and into the arrays whatever the voice count.
        const int64_t v = contrat::VoieCommande(param.Voie, NbrPolyphonie);
        BouclageActif[v] = 0;
        Etat[v] = ETAT_REPOS;
        GatePrecedent[v] = 0;
        break;
    }
    case kCodeReglages:
        NiveauSlop = param.NiveauSlop;
        NiveauSustain = param.NiveauSustain;
        TempsAttaque = std::max(param.TempsAttaque, kTempsAttaqueMin);
        TempsSlop = std::max(param.TempsSlop, kTempsSlopMin);
        TempsDecay = std::max(param.TempsDecay, kTempsDecayMin);
        TempsRelease = std::max(param.TempsRelease, kTempsReleaseMin);
        ReglagesRecus = 1;
        CoefficientsSegments();
        Bouclage = param.Bouclage;
        Retrigg = param.RetriggEnveloppe;
        break;
    case kCodeMaintienRelease:
        MaintienRelease = param.Etat;
        break;
    default:
        break;
    }
    return 0;
}

void CAdsr::SetAdrBufferTrigg(BufferAudio* b, int64_t voix) {
    if (contrat::VoieValide(voix)) {
        EntreeTrigg[voix] = b;
    }
}

void CAdsr::LibereAdrTrigg(int64_t voix) {
    if (contrat::VoieValide(voix)) {
        EntreeTrigg[voix] = nullptr;
    }
}

BufferAudio* CAdsr::GetAdrOutput(int64_t local, int64_t voix) {
    Actif = 1;
    EffacementEnAttente = 1;
    References.Prend();
    if ((local != kLocalSortie && local != kLocalSortieBis) || !contrat::VoieValide(voix)) {
        return nullptr;
    }
    return &Sortie[voix];
}

void CAdsr::LibereAdrOutput(int64_t, int64_t) {
    if (References.Rend(false)) {
        Actif = 0;
    }
}

int64_t CAdsr::SortieEtat(int64_t voix) const {
    if (Actif == 0 || !contrat::VoieValide(voix)) {
        return ETAT_REPOS;
    }
    return Etat[voix];
}

int64_t CAdsr::SortieCompteurRelease(int64_t voix) const {
    return contrat::VoieValide(voix) ? CompteurRelease[voix] : 0;
}

int64_t CAdsr::SortieCompteurActif(int64_t voix) const {
    return contrat::VoieValide(voix) ? CompteurActif[voix] : 0;
}

void CAdsr::GestionAdsr() {
    if (Sortie[0].Echantillons == nullptr) { // Init failed or Fin ran: nothing to render into
        return;
    }
    if (Actif != 0) {
        GestionAdsrEnveloppe();
    } else if (EffacementEnAttente != 0) {
        EffacementEnAttente = 0;
        for (int64_t v = 0; v < NbrPolyphonie; ++v) {
            EffaceBuffer(Sortie[v]);
            Etat[v] = ETAT_REPOS;
        }
    }
}

void CAdsr::GestionAdsrEnveloppe() {
    // Voices above a lowered voice count are rendered until they finish.
    int64_t nbr = NbrPolyphonie;
    for (int64_t v = kNbrVoix - 1; v >= nbr; --v) {
        if (Etat[v] != ETAT_FIN_RELEASE && Etat[v] != ETAT_REPOS) {
            nbr = v + 1;
            break;
        }
    }

    // Each voice reads and writes its own state only: the blocks put aside may run later in the
    // pass.
    GroupePic groupe;
    for (int64_t v = 0; v < nbr; ++v) {
        LectureGate(v);
        if (Etat[v] == ETAT_REPOS) {
            if (Niveau[v] != 0.0f) {
                Niveau[v] = 0.0f;
                EffaceBuffer(Sortie[v]);
            }
            continue;
        }
        ++CompteurActif[v];
        switch (Etat[v]) {
        case ETAT_DEBUT_ATTAQUE:
            SegmentChute(v);
            break;
        case ETAT_ATTAQUE:
            SegmentPicGroupe(groupe, v, Pic[v], CoefAttaque, Pic[v]);
            break;
        case ETAT_SLOP:
            SegmentPicGroupe(groupe, v, NiveauSlop, CoefSlop, NiveauSlop);
            break;
        case ETAT_DECAY:
            SegmentPicGroupe(groupe, v, NiveauSustain, CoefDecay, NiveauSustain);
            break;
        case ETAT_SUSTAIN:
            if (BouclageActif[v] != 0) {
                Etat[v] = ETAT_RELEASE;
                SegmentRelease(v);
            } else {
                SegmentSustain(v);
            }
            break;
        case ETAT_RELEASE:
            if (BouclageActif[v] == 0) {
                ++CompteurRelease[v];
            }
            if (MaintienRelease != 0) { // held: glide to the sustain level and stay there
                SegmentPicGroupe(groupe, v, NiveauSustain, CoefDecay, NiveauSustain);
            } else {
                SegmentRelease(v);
            }
            break;
        default: // ETAT_FIN_RELEASE: the output keeps its last block until the voice is put to rest
            break;
        }
    }
    if (groupe.Nombre > 0) {
        RenduGroupePic(groupe);
    }
}

void CAdsr::SegmentPicGroupe(GroupePic& groupe, int64_t v, double cible, float coefficient, float seuil) {
    if (sEssai.AdsrVoieParVoie || TailleBloc <= 0 || TailleBloc > kBlocPicMax) {
        SegmentPic(v, cible, coefficient, seuil);
        return;
    }
    const int64_t place = groupe.Nombre++;
    groupe.Voix[place] = v;
    groupe.Depart[place] = DebutSegment(v);
    groupe.Cible[place] = cible;
    groupe.Coefficient[place] = coefficient;
    groupe.Seuil[place] = seuil;
    if (groupe.Nombre == kVoiesPic) {
        RenduGroupePic(groupe);
    }
}

void CAdsr::LectureGate(int64_t v) {
    const BufferAudio* b = EntreeTrigg[v];
    if (b == nullptr || b->TypeSignal != kSignalTrigg) {
        return;
    }
    // Auxiliary envelopes follow a global trigger source through voice 0's record.
    const BufferAudio* source = b;
    if (ModeTrigg == 1 && b->Globale != 0 && EntreeTrigg[0] != nullptr) {
        source = EntreeTrigg[0];
    }
    if (source->Trigg == nullptr) {
        return;
    }
    const int64_t gate = source->Trigg[kCelluleGate];
    const int64_t impulsion = source->Trigg[kCelluleRetrigg];
    if (gate != GatePrecedent[v] || impulsion == 1) {
        if (gate == 1) {
            GateOn(v);
        } else if (gate == 0) {
            GateOff(v);
        }
    }
    GatePrecedent[v] = gate;
}

void CAdsr::GateOn(int64_t v) {
    if (Retrigg != 0) {
        Etat[v] = ETAT_DEBUT_ATTAQUE;
        Pic[v] = 1.0f;
    } else {
        Etat[v] = ETAT_ATTAQUE;
        const float pic = 1.0f + Niveau[v];
        Pic[v] = pic >= kPicMax ? kPicMax : pic;
    }
    CompteurActif[v] = 0;
    CompteurRelease[v] = 0;
    BouclageActif[v] = Bouclage;
}

void CAdsr::GateOff(int64_t v) {
    BouclageActif[v] = 0;
    Etat[v] = ETAT_RELEASE;
}

float CAdsr::DebutSegment(int64_t v) {
    BufferAudio& b = Sortie[v];
    DecaleHistorique(b);
    float y = b.Echantillons[TailleBloc - 1];
    if (std::fabs(y) < kSeuilZero) {
        y = 0.0f;
        b.Echantillons[TailleBloc - 1] = 0.0f;
        if (TailleHistorique > 0) {
            b.Echantillons[-1] = 0.0f;
        }
    }
    return y;
}

void CAdsr::SegmentChute(int64_t v) {
    float y = DebutSegment(v);
    float* s = Sortie[v].Echantillons;
    for (int64_t i = 0; i < TailleBloc; ++i) {
        y += (0.0f - y) * CoefChute;
        s[i] = y;
    }
    Niveau[v] = y;
    Etat[v] = ETAT_ATTAQUE;
}

// Attack, slope and decay, in double precision: glide toward `cible` until within 0.001 of the
// threshold level `seuil`, then hand over (attack -> slope or decay, slope -> decay,
// decay -> sustain) within the block; the rest of the block follows the new segment. In single
// precision a decay longer than about 0.76 s at 44.1 kHz (S T > 2^15) would stall, its
// per-sample step below half a float step, before it came within 0.001 of a sustain level of
// 0.5 or more, and a looping envelope would never reach its release. Run for a held voice in
// release (a decay toward the sustain level), it changes no state.
void CAdsr::SegmentPic(int64_t v, double cible, float coefficient, float seuil) {
    BouclePic(v, DebutSegment(v), cible, coefficient, seuil);
}

// SegmentPic's block from the level y.
void CAdsr::BouclePic(int64_t v, double y, double cible, float coefficient, float seuil) {
    float* s = Sortie[v].Echantillons;
    double k = coefficient;
    for (int64_t i = 0; i < TailleBloc; ++i) {
        y += k * (cible - y);
        switch (Etat[v]) {
        case ETAT_ATTAQUE:
            if (y > static_cast<float>(seuil - MargePic)) {
                if (NiveauSlop == 1.0f) {
                    seuil = NiveauSustain;
                    k = CoefDecay;
                    Etat[v] = ETAT_DECAY;
                } else {
                    seuil = NiveauSlop;
                    k = CoefSlop;
                    Etat[v] = ETAT_SLOP;
                }
                cible = seuil;
            }
            break;
        case ETAT_SLOP:
            if (static_cast<float>(seuil + MargePic) > y) {
                seuil = NiveauSustain;
                cible = seuil;
                k = CoefDecay;
                Etat[v] = ETAT_DECAY;
            }
            break;
        case ETAT_DECAY:
            if (static_cast<float>(seuil + MargePic) > y) {
                cible = NiveauSustain;
                Etat[v] = ETAT_SUSTAIN;
            }
            break;
        default:
            break;
        }
        s[i] = static_cast<float>(y);
    }
    Niveau[v] = s[TailleBloc - 1];
}

void CAdsr::SegmentSustain(int64_t v) {
    float y = DebutSegment(v);
    float* s = Sortie[v].Echantillons;
    // Once a step gives y back to the bit (the glide has settled on or next to the level), every
    // further step does too: the block is y throughout.
    if (std::bit_cast<uint32_t>(y + (NiveauSustain - y) * CoefSustain) == std::bit_cast<uint32_t>(y)) {
        std::fill(s, s + TailleBloc, y);
        Niveau[v] = y;
        return;
    }
    for (int64_t i = 0; i < TailleBloc; ++i) {
        y += (NiveauSustain - y) * CoefSustain;
        s[i] = y;
    }
    Niveau[v] = y;
}

void CAdsr::SegmentRelease(int64_t v) {
    float y = DebutSegment(v);
    float* s = Sortie[v].Echantillons;
    for (int64_t i = 0; i < TailleBloc; ++i) {
        y += (0.0f - y) * CoefRelease;
        if (MargePlancher > y) {
            Etat[v] = BouclageActif[v] != 0 ? ETAT_ATTAQUE : ETAT_FIN_RELEASE;
        }
        s[i] = y;
    }
    Niveau[v] = y;
}
