// CDuziraz::setParameter: the single road of every value: check it against its range, store into
// the patch record, dispatch by index (module handlers, cables, preset positions, polyphony, resonator
// reset, ganged controls), then tell the editor. Also the host-visible store, the parameter
// texts and the learn wait list.
#include "plugin/CDuziraz.h"

#include "engine/CodesCommande.h"

#include "parameters/ParameterModel.h"
#include "parameters/ParameterNames.h"
#include "parameters/ParameterTable.h"
#include "parameters/ParameterTexts.h"

#include <array>
#include <cmath>

namespace {

using namespace CodesCommande;

// Parameter indices of this frame.
using ParameterModel::kIndicePositionBanque;
using ParameterModel::kIndicePositionFichier;
using ParameterModel::kIndicePositionInstrument;
constexpr int kIndexNbrNotesRelease = 523;
constexpr int kIndexChoixFiltre1 = 465, kIndexChoixFiltre3 = 467;

// A position as an index of `count`: trunc(count x value + 0.5) in single precision, then held
// within 0..count-1 (0 for a count of 0 or below). A value that is no number gives 0.
int64_t IndicePosition(float valeur, int64_t compte) {
    const float x = static_cast<float>(compte) * valeur + 0.5f;
    int64_t indice = 0;
    if (x >= static_cast<float>(compte)) {
        indice = compte - 1;
    } else if (x >= 1.0f) {
        indice = static_cast<int64_t>(x);
    }
    return indice < 0 ? 0 : indice;
}

} // namespace

// ---- The store ----

void CDuziraz::setParameter(VstInt32 index, float value) {
    if (record == nullptr) {
        return;
    }
    if (verrou.TenuParMoi()) {
        AppliqueParametre(index, value);
        return;
    }
    if (EstThreadAudio()) {
        // The audio thread never waits: a store it cannot make now waits for the next block.
        if (nbrDifferes > 0 || lockCount.load() != 0 || !verrou.EssaiePrendre(kAttenteAudio)) {
            DiffereStockage(index, value);
            return;
        }
    } else {
        verrou.Prend();
    }
    AppliqueParametre(index, value);
    verrou.Rend();
}

void CDuziraz::AppliqueParametre(int index, float valeur) {
    // A position store reads the preset tree (and may load a preset): on the audio thread, only with
    // the tree's lock had at once; otherwise the store waits for the next block.
    std::optional<PresetTree::ReadLock> arbre;
    if (index >= kIndicePositionFichier && index <= kIndicePositionInstrument && !PrendArbreAudio(arbre)) {
        DiffereStockage(index, valeur);
        return;
    }
    // 1. Check (a value that is no number or lies outside its range never reaches the engine), then
    // store. A ganged control checks against its group's first member, which its text shows.
    const ParameterModel::ParameterInfo* info = ParameterModel::FindParameter(index);
    const bool gange = info != nullptr && info->kind == ParameterModel::ParameterKind::Ganged;
    const int precedent = gange ? info->source : index;
    valeur = ParameterModel::AdmitValue(index, valeur, ParameterModel::GetParameter(*record, precedent));
    ParameterModel::SetParameter(*record, index, valeur);

    // 2. Dispatch.
    std::array<int, 3> membres{};
    if (index >= 0 && index < ParameterModel::kNbrParametresStockes) {
        const long entree = ParameterModel::GetIndexEntree(index);
        if (entree >= 0) {
            GestionConnection(ParameterModel::GetParameter(*record, index), entree);
        } else if (index == kIndicePositionFichier || index == kIndicePositionBanque ||
                   index == kIndicePositionInstrument) {
            AppliquePosition(index);
        } else if (index == ParameterModel::kIndexPolyphonie) {
            AppliquePolyphonie();
        } else if ((index >= ParameterModel::kPremierIndexRack &&
                    index <= ParameterModel::kDernierIndexRack) ||
                   (index >= kIndexChoixFiltre1 && index <= kIndexChoixFiltre3) ||
                   index == kIndexNbrNotesRelease) {
            // Stored only: the editor's racks, the filter choices, the release count (sent with 798).
        } else {
            AppliqueModule(GroupeDe(index), index);
        }
    } else if (index == ParameterModel::kIndexResetResonnateur) {
        if (valeur > 0.5f) {
            ResetResonnateur();
        }
    } else if (ParameterModel::MembresGanges(index, membres)) {
        for (int membre : membres) {
            setParameter(membre, valeur);
        }
    }

    // 3. Notify.
    if (editeur != nullptr) {
        editeur->setParameter(index, valeur);
    }
}

void CDuziraz::AppliquePosition(int index) {
    // The engine lock is held (the store's): the position is this section's. The value just stored
    // stands over what the position, found again by name, would store at its level.
    const float valeur = ParameterModel::GetParameter(*record, index);
    Position();
    ParameterModel::SetParameter(*record, index, valeur);
    DecodePosition(index);
    // Numbered, so that a load or a save that copied the position before it leaves it standing.
    stockages[index - kIndicePositionFichier] = {++nbrStockages,
                                                 ParameterModel::GetParameter(*record, index)};
    if (programChangePending != 0) {
        programChangePending = 0;
        ReadDuvozudParameter();
    }
}

void CDuziraz::DecodePosition(int index) {
    const auto stocke = [this](int i) { return ParameterModel::GetParameter(*record, i); };
    ParameterModel::PositionPreset& pos = position;
    if (index == kIndicePositionFichier) {
        pos.indiceFichier = IndicePosition(stocke(kIndicePositionFichier), pos.nbrFichiers);
        pos.nbrBanques = GetNbrBanque(pos.indiceFichier);
    }
    if (index == kIndicePositionFichier || index == kIndicePositionBanque) {
        pos.indiceBanque = IndicePosition(stocke(kIndicePositionBanque), pos.nbrBanques);
        pos.nbrInstruments = GetNbrInstrument(pos.indiceFichier, pos.indiceBanque);
    }
    pos.indiceInstrument = IndicePosition(stocke(kIndicePositionInstrument), pos.nbrInstruments);
}

void CDuziraz::AccordePositions() {
    if (record == nullptr) {
        return;
    }
    const ParameterModel::PositionPreset& pos = position;
    const int64_t niveaux[3][2] = {{pos.indiceFichier, pos.nbrFichiers},
                                   {pos.indiceBanque, pos.nbrBanques},
                                   {pos.indiceInstrument, pos.nbrInstruments}};
    for (int niveau = 0; niveau < 3; ++niveau) {
        const int index = kIndicePositionFichier + niveau;
        const int64_t indice = niveaux[niveau][0], nombre = niveaux[niveau][1];
        // An index beyond its count (its entry gone, its name nowhere) has no value that leads to it.
        if (indice >= 0 && indice < nombre &&
            IndicePosition(ParameterModel::GetParameter(*record, index), nombre) != indice) {
            StockePosition(index);
        }
    }
}

void CDuziraz::AppliquePolyphonie() {
    // k = trunc(13 v + 0.5) in double precision: 0..11 give k + 1 voices, 12 gives 16, 13 gives
    // 32; any other k (a value that is no number included) keeps the count.
    const double k =
        13.0 * static_cast<double>(ParameterModel::GetParameter(*record, ParameterModel::kIndexPolyphonie)) +
        0.5;
    if (k >= 0.0 && k < 14.0) {
        const int64_t choix = static_cast<int64_t>(k);
        param.NbrPolyphonie = choix <= 11 ? choix + 1 : (choix == 12 ? 16 : 32);
    }
    // Releasing voices kept: trunc(63 n + 1.5), product in single and sum in double precision;
    // held within 1..64, what n in 0..1 gives.
    const float produit = 63.0f * ParameterModel::GetParameter(*record, kIndexNbrNotesRelease);
    const double release = static_cast<double>(produit) + 1.5;
    param.NbrNotesRelease = !(release >= 1.0) ? 1 : (release >= 64.0 ? 64 : static_cast<int64_t>(release));
    Commande(kCmdNbrVoix);
}

// ---- The host-visible store and reads ----

void CDuziraz::setParameterAutomated(VstInt32 index, float value) {
    if (index >= 0 && index < kNbrParametres) {
        AudioEffectX::setParameterAutomated(index, value);
    } else {
        setParameter(index, value);
    }
}

float CDuziraz::getParameter(VstInt32 index) {
    return record != nullptr ? ParameterModel::GetParameter(*record, index) : 0.0f;
}

const char* CDuziraz::ParamToValue(int index) {
    if (record == nullptr) {
        paramText[0] = '\0';
    } else {
        ParameterModel::ParamToValue(*record, index, paramText, sizeof(paramText));
    }
    return paramText;
}

const char* CDuziraz::ParamName(int index) {
    ParameterModel::ParamName(index, paramText, sizeof(paramText));
    return paramText;
}

int CDuziraz::TestParametreMidi(int index) {
    return ParameterModel::TestParametreMidi(index) ? 1 : 0;
}

int CDuziraz::WaitControlMidi(int index) {
    listeAttente[nbrAttente] = index;
    if (++nbrAttente >= kTailleListeAttente) {
        nbrAttente = kTailleListeAttente - 1;
    }
    attenteControle = 1;
    return static_cast<int>(nbrAttente);
}

int CDuziraz::StopWaitControlMidi() {
    nbrAttente = 0;
    attenteControle = 0;
    for (int i = 1; i < kTailleListeAttente; ++i) {
        listeAttente[i] = 0;
    }
    return kTailleListeAttente;
}

// ---- Kept stores and events of the audio thread ----

bool CDuziraz::AjouteDiffere(const Differe& d) {
    if (nbrDifferes >= kTailleDifferes) {
        return false;
    }
    differes[nbrDifferes++] = d;
    return true;
}

void CDuziraz::DiffereStockage(int index, float valeur) {
    Differe d{};
    d.midi = false;
    d.index = index;
    d.valeur = valeur;
    if (nbrDifferes < kTailleDifferes - kReserveNotesOff) {
        AjouteDiffere(d);
    }
}

void CDuziraz::RejoueDifferes() {
    // The lock is held: the replayed stores and events apply at once, in arrival order, up to one
    // that must wait again (the preset tree busy): it and everything after it are kept again, in
    // order, at the head of the list (each is copied before its place can be written again).
    const int n = nbrDifferes;
    nbrDifferes = 0;
    for (int i = 0; i < n; ++i) {
        const Differe d = differes[i];
        if (nbrDifferes > 0) {
            AjouteDiffere(d);
        } else if (d.midi) {
            TraiteMidi(d.octets, d.decalage);
        } else {
            AppliqueParametre(d.index, d.valeur);
        }
    }
}
