// Output and input names, cable connections and the instrument state the editor
// polls, with the filter-bank reset.
#include "plugin/CDuziraz.h"

#include "engine/CodesCommande.h"

#include "parameters/OutputNames.h"
#include "presets/CBank.h"
#include "presets/CSubBank.h"
#include "presets/PresetTree.h"

#include <cstring>

namespace {

using namespace CodesCommande;

} // namespace

// ---- Names ----

void CDuziraz::GetNomSortie(char* text, long sortie) {
    ParameterModel::GetNomSortie(text, sortie);
}

long CDuziraz::GetIndexSortie(const char* nom) {
    return ParameterModel::GetIndexSortie(nom);
}

long CDuziraz::GetIndexEntree(long index) {
    return ParameterModel::GetIndexEntree(index);
}

long CDuziraz::GetNomParametre(char* motCle, float* valeur, long index, char* nomSortie) {
    return ParameterModel::GetNomParametre(*record, *this, motCle, valeur, index, nomSortie);
}

// ---- Connections ----

long CDuziraz::GetEtatEntree(long entree) {
    if (entree < 0 || entree >= CModZalk::kNbrIdEntrees) {
        return -1;
    }
    PriseMoteur prise(verrou);
    return static_cast<long>(moteur.RetourneConnectionEntree(entree));
}

long CDuziraz::GetEtatSortie(long sortie) {
    if (sortie < 0 || sortie >= CModZalk::kNbrIdSorties) {
        return -1;
    }
    PriseMoteur prise(verrou);
    return static_cast<long>(moteur.RetourneConnectionSortie(sortie));
}

void CDuziraz::GestionConnection(float valeur, long entree) {
    if (entree < 0 || entree >= CModZalk::kNbrIdEntrees) {
        return;
    }
    PriseMoteur prise(verrou);
    // A negative value frees the input; so does a value that is no output id (not a number, or
    // beyond the last output), which names nothing the engine could connect.
    if (!(valeur >= 0.0f) || valeur >= static_cast<float>(CModZalk::kNbrIdSorties)) {
        moteur.LibereConnectionEntree(entree);
        return;
    }
    const auto sortie = static_cast<int64_t>(valeur);
    if (moteur.RetourneConnectionEntree(entree) == sortie) {
        return;
    }
    moteur.LibereConnectionEntree(entree);
    moteur.ValideConnection(sortie, entree);
}

void CDuziraz::ResetResonnateur() {
    // Band levels 1..14, the qualities of bands 1, 2..13 and 14, the bank volume, then both sends.
    for (int i = 163; i <= 176; ++i) {
        setParameter(i, 0.5f);
    }
    setParameter(524, 0.5f);
    for (int i = 177; i <= 188; ++i) {
        setParameter(i, 0.5f);
    }
    setParameter(525, 0.5f);
    setParameter(189, 0.5f);
    setParameter(352, 1.0f);
    setParameter(353, 1.0f);
}

// ---- Lamps and displays ----

int64_t CDuziraz::GetEtatMidi() {
    return midiActivity.exchange(0);
}

int64_t CDuziraz::GetEtatNote(long voix) {
    if (voix < 0 || voix >= kNbrVoix) {
        return 0;
    }
    PriseMoteur prise(verrou);
    return moteur.GetToucheEnfoncee(voix);
}

int64_t CDuziraz::GetEtatSeq() {
    PriseMoteur prise(verrou);
    return moteur.GetPasSequenceur();
}

int64_t CDuziraz::GetPulseLfo(long n) {
    PriseMoteur prise(verrou);
    return moteur.GetEtatLfo(n);
}

// The sequencer's own pulse: set by the audio thread when the sequencer moves to another step,
// read and cleared here. (Read as LFO 2's flag, it would show LFO 2 and steal its lamp's event.)
int64_t CDuziraz::GetPulseSequencer() {
    return pulseSequenceur.exchange(0);
}

int64_t CDuziraz::GetPulseSuiveur(long n) {
    if (n < 0 || n > 3) {
        return 0;
    }
    PriseMoteur prise(verrou);
    return moteur.GetEtatSuiveur(n);
}

int64_t CDuziraz::GetEtatEntreeLeft() {
    PriseMoteur prise(verrou);
    return moteur.GetEtatExterneLeft();
}

int64_t CDuziraz::GetEtatEntreeRight() {
    PriseMoteur prise(verrou);
    return moteur.GetEtatExterneRight();
}

void CDuziraz::IdleFunction() {
    PriseMoteur prise(verrou);
    moteur.IdleFonction();
}

void CDuziraz::beep(bool on) {
    PriseMoteur prise(verrou);
    param.Etat = on ? 1 : 0;
    Commande(kCmdReference);
}

// ---- Name checks ----

bool CDuziraz::bankNameExists(const char* name) {
    // "All" too: the bank that lists every preset bears it, though no folder does.
    return ptree != nullptr && name != nullptr &&
           (std::strcmp(name, PresetTree::kAllBankName) == 0 || ptree->SearchBankName(name) != -1);
}

bool CDuziraz::subbankNameExists(const char* name, int bank) {
    if (ptree == nullptr || name == nullptr) {
        return false;
    }
    PresetTree::ReadLock lecture(*ptree);
    CBank* banque = ptree->GetBankAt(bank);
    return banque != nullptr && banque->SearchSubBankName(name) != -1;
}

bool CDuziraz::presetNameExists(const char* name, int bank, int subBank) {
    if (ptree == nullptr || name == nullptr) {
        return false;
    }
    PresetTree::ReadLock lecture(*ptree);
    CBank* banque = ptree->GetBankAt(bank);
    CSubBank* sousBanque = banque != nullptr ? banque->GetSubBankAt(subBank) : nullptr;
    return sousBanque != nullptr && sousBanque->SearchPresetName(name) != -1;
}
