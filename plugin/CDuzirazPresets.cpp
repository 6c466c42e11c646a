// CDuziraz: the instance's position in the preset library and the editor's operations on it:
// reading names and counts, selecting and stepping, creating, renaming and deleting, the bank
// exchange files, and finding the position again by name after every change of the tree.
//
// The position is three indices with the counts last read from the tree and two sets of names
// (ParameterModel::PositionPreset): the load and the save of the patch text keep them in step.
// Parameters 696..698 hold the indices as index / count, so that they travel in the state chunk
// and so that a MIDI program change or bank select, which stores them, moves the same position.
//
// Threads. These operations run on the host's main thread. Every load they start raises the
// preset-load counter: the audio renders silence from the end of the block in progress until the
// load is done. The tree is never held across a load or a save (each takes the engine lock), nor
// across an export's file work.
//
// Choices of this implementation:
// - Every load started here raises the counter, those of a level move and of a delete included.
// - A level move stores all three position parameters: a load applies every stored parameter
//   again, 696..698 included, and a stale one would move the position away from the preset loaded.
// - With "All" current, the exports write the entries "All" lists, each read from its home folder:
//   the preset as its home bank exports it; one merged sub-bank, or every one, in a bank named "All"
//   (which an import takes in as "All0").
#include "plugin/CDuziraz.h"

#include "parameters/ParameterModel.h"
#include "presets/BankExchange.h"
#include "presets/CBank.h"
#include "presets/PluginSpecific.h"
#include "presets/PresetTree.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ParameterModel::CopieNom;
using ParameterModel::IndiceArbre;
using ParameterModel::kIndicePositionBanque;
using ParameterModel::kIndicePositionFichier;
using ParameterModel::kIndicePositionInstrument;
using ParameterModel::RameneIndice;

// A lower level's index after a move above it: kept while the new count holds it, else 0.
int64_t Garde(int64_t indice, int64_t nombre) {
    return indice < nombre ? indice : 0;
}

// The preset-load counter raised for a scope, also when the scope is left by an exception.
class Chargement {
public:
    explicit Chargement(CDuziraz& i) : instance(i) { instance.DebutChargementPreset(); }
    ~Chargement() { instance.FinChargementPreset(); }
    Chargement(const Chargement&) = delete;
    Chargement& operator=(const Chargement&) = delete;

private:
    CDuziraz& instance;
};

} // namespace

// ---- Reading ----

const char* CDuziraz::LectureNomFichier(int64_t fichier) const {
    return ptree != nullptr ? ptree->lectureNomFichier(IndiceArbre(fichier)) : PresetTree::kErrorName;
}

const char* CDuziraz::LectureNomBanque(int64_t fichier, int64_t banque) const {
    return ptree != nullptr ? ptree->lectureNomBanque(IndiceArbre(fichier), IndiceArbre(banque))
                            : PresetTree::kErrorName;
}

const char* CDuziraz::LectureNomInstrument(int64_t fichier, int64_t banque, int64_t instrument) const {
    return ptree != nullptr ? ptree->lectureNomInstrument(IndiceArbre(fichier), IndiceArbre(banque),
                                                          IndiceArbre(instrument))
                            : PresetTree::kErrorName;
}

bool CDuziraz::IsBankWritable(int64_t fichier) const {
    return ptree != nullptr && ptree->IsBankWritable(IndiceArbre(fichier));
}

// ---- Selecting ----

void CDuziraz::StockePosition(int index) {
    if (record == nullptr) {
        return;
    }
    int64_t indice = position.indiceInstrument;
    int64_t nombre = position.nbrInstruments;
    if (index == kIndicePositionFichier) {
        indice = position.indiceFichier;
        nombre = position.nbrFichiers;
    } else if (index == kIndicePositionBanque) {
        indice = position.indiceBanque;
        nombre = position.nbrBanques;
    }
    // A level with nothing in it has no quotient: 0, which reads back as index 0.
    const float valeur = nombre > 0 ? static_cast<float>(indice) / static_cast<float>(nombre) : 0.0f;
    ParameterModel::SetParameter(*record, index, valeur);
}

void CDuziraz::StockePositions() {
    StockePosition(kIndicePositionFichier);
    StockePosition(kIndicePositionBanque);
    StockePosition(kIndicePositionInstrument);
}

int CDuziraz::SetIndicePreset(int64_t fichier, int64_t banque, int64_t instrument) {
    Chargement chargement(*this);
    position.indiceFichier = RameneIndice(fichier, position.nbrFichiers);
    StockePosition(kIndicePositionFichier);
    position.nbrBanques = GetNbrBanque(position.indiceFichier);
    position.indiceBanque = RameneIndice(banque, position.nbrBanques);
    StockePosition(kIndicePositionBanque);
    position.nbrInstruments = GetNbrInstrument(position.indiceFichier, position.indiceBanque);
    position.indiceInstrument = RameneIndice(instrument, position.nbrInstruments);
    StockePosition(kIndicePositionInstrument);
    return ReadDuvozudParameter();
}

int CDuziraz::SetIndiceFichier(int64_t fichier) {
    Chargement chargement(*this);
    position.indiceFichier = RameneIndice(fichier, position.nbrFichiers);
    position.nbrBanques = GetNbrBanque(position.indiceFichier);
    position.indiceBanque = Garde(position.indiceBanque, position.nbrBanques);
    position.nbrInstruments = GetNbrInstrument(position.indiceFichier, position.indiceBanque);
    position.indiceInstrument = Garde(position.indiceInstrument, position.nbrInstruments);
    StockePositions();
    return ReadDuvozudParameter();
}

int CDuziraz::SetIndiceBanque(int64_t banque) {
    Chargement chargement(*this);
    position.indiceBanque = RameneIndice(banque, position.nbrBanques);
    position.nbrInstruments = GetNbrInstrument(position.indiceFichier, position.indiceBanque);
    position.indiceInstrument = Garde(position.indiceInstrument, position.nbrInstruments);
    StockePositions();
    return ReadDuvozudParameter();
}

int CDuziraz::SetIndiceInstrument(int64_t instrument) {
    Chargement chargement(*this);
    position.indiceInstrument = RameneIndice(instrument, position.nbrInstruments);
    StockePositions();
    return ReadDuvozudParameter();
}

void CDuziraz::MajIndiceFichier(const char* nom) {
    if (ptree != nullptr) {
        ParameterModel::MajIndiceFichier(position, *ptree, nom);
    }
}

void CDuziraz::MajIndiceBanque(const char* nom) {
    if (ptree != nullptr) {
        ParameterModel::MajIndiceBanque(position, *ptree, nom);
    }
}

void CDuziraz::MajIndiceInstrument(const char* nom) {
    if (ptree != nullptr) {
        ParameterModel::MajIndiceInstrument(position, *ptree, nom);
    }
}

void CDuziraz::RetrouvePosition() {
    MajIndiceFichier(position.nouveauNomFichier);
    MajIndiceBanque(position.nouveauNomBanque);
    MajIndiceInstrument(position.nouveauNomInstrument);
}

void CDuziraz::BankListChanged() {
    RetrouvePosition();
    if (editeur != nullptr) {
        editeur->bankListChanged();
    }
}

void CDuziraz::SubBankListChanged() {
    BankListChanged();
}

void CDuziraz::PresetListChanged() {
    BankListChanged();
}

// ---- Editing ----

void CDuziraz::CreeEntree(int64_t ParameterModel::PositionPreset::*drapeau, int index) {
    position.*drapeau = 1;
    WriteDuvozudParameter();
    position.*drapeau = 0; // consumed by the save, unless it could not start
    StockePosition(index);
}

void CDuziraz::NewFichier() {
    CreeEntree(&ParameterModel::PositionPreset::creerFichier, kIndicePositionFichier);
}

void CDuziraz::NewBanque() {
    CreeEntree(&ParameterModel::PositionPreset::creerBanque, kIndicePositionBanque);
}

void CDuziraz::NewInstrument() {
    CreeEntree(&ParameterModel::PositionPreset::creerInstrument, kIndicePositionInstrument);
}

int CDuziraz::EcritureNomFichier(const char* nom, int64_t fichier) {
    if (nom == nullptr || ptree == nullptr) {
        return 1;
    }
    // This instance's callback runs during the rename, still with the old names.
    if (const int code = ptree->EcritureNomFichier(nom, IndiceArbre(fichier)); code != 0) {
        return code; // refused or failed: the position keeps its names
    }
    CopieNom(position.nomFichier, nom);
    CopieNom(position.nouveauNomFichier, nom);
    MajIndiceFichier(nom);
    return WriteDuvozudParameter();
}

int CDuziraz::EcritureNomBanque(const char* nom, int64_t fichier, int64_t banque) {
    if (nom == nullptr || ptree == nullptr) {
        return 1;
    }
    if (const int code = ptree->EcritureNomBanque(nom, IndiceArbre(fichier), IndiceArbre(banque));
        code != 0) {
        return code; // refused or failed: the position keeps its names
    }
    CopieNom(position.nomBanque, nom);
    CopieNom(position.nouveauNomBanque, nom);
    MajIndiceBanque(nom);
    return WriteDuvozudParameter();
}

int CDuziraz::EcritureNomInstrument(const char* nom, int64_t fichier, int64_t banque, int64_t instrument) {
    if (nom == nullptr || ptree == nullptr) {
        return 1;
    }
    if (const int code = ptree->EcritureNomInstrument(nom, IndiceArbre(fichier), IndiceArbre(banque),
                                                      IndiceArbre(instrument));
        code != 0) {
        return code; // refused or failed: the position keeps its names
    }
    CopieNom(position.nomInstrument, nom);
    CopieNom(position.nouveauNomInstrument, nom);
    MajIndiceInstrument(nom);
    return WriteDuvozudParameter();
}

// The tree's callbacks find the position again by name during the deletion; the comparison uses
// the indices they leave. The current entry deleted: its name is gone and its index stays, so the
// comparison holds; so it does when the entry just after it slid into its place.

void CDuziraz::SupprimeRepertoireInstrument(int64_t fichier, int64_t banque, int64_t instrument) {
    if (ptree == nullptr) {
        return;
    }
    ptree->SuprimeRepertoireInstrument(IndiceArbre(fichier), IndiceArbre(banque), IndiceArbre(instrument));
    if (position.indiceFichier == fichier && position.indiceBanque == banque &&
        position.indiceInstrument == instrument) {
        position.indiceInstrument = 0;
        SetIndiceInstrument(0);
    } else {
        MajIndiceInstrument(position.nouveauNomInstrument);
    }
}

void CDuziraz::SupprimeRepertoireBanque(int64_t fichier, int64_t banque) {
    if (ptree == nullptr) {
        return;
    }
    ptree->SuprimeRepertoireBanque(IndiceArbre(fichier), IndiceArbre(banque));
    if (position.indiceFichier == fichier && position.indiceBanque == banque) {
        // One silence over both loads.
        Chargement chargement(*this);
        position.indiceBanque = position.indiceInstrument = 0;
        SetIndiceBanque(0);
        SetIndiceInstrument(0);
    } else {
        MajIndiceBanque(position.nouveauNomBanque);
    }
}

void CDuziraz::SupprimeRepertoireFichier(int64_t fichier) {
    if (ptree == nullptr) {
        return;
    }
    ptree->SuprimeRepertoireFichier(IndiceArbre(fichier));
    if (position.indiceFichier == fichier) {
        Chargement chargement(*this);
        position.indiceFichier = position.indiceBanque = position.indiceInstrument = 0;
        SetIndiceFichier(0);
        SetIndiceBanque(0);
        SetIndiceInstrument(0);
    } else {
        MajIndiceFichier(position.nouveauNomFichier);
    }
}

// ---- Bank exchange files ----

int CDuziraz::Exporte(CCPFileIO* file, int mode) {
    if (file == nullptr || ptree == nullptr || mPluginSpecific == nullptr) {
        return 1;
    }
    const std::string racine = mPluginSpecific->saveFolder;
    const int b = IndiceArbre(position.indiceFichier);
    const int s = IndiceArbre(position.indiceBanque);
    const int p = IndiceArbre(position.indiceInstrument);
    CBank banque(mPluginSpecific);
    BankExchange echange(banque);

    // The folders "All" lists, taken from the tree under its lock; the files are read without it
    // (the tree changes only on this thread).
    bool all = false;
    std::vector<BankExchange::SubBankOfFolders> groupes;
    {
        const PresetTree::ReadLock verrou(*ptree);
        all = b == ptree->GetNbBank();
        const CBank* bankAll = all ? ptree->GetBankAt(b) : nullptr;
        for (int k = 0; bankAll != nullptr && k < bankAll->GetNbSubBank(); ++k) {
            if (mode != BankExchange::kModeBank && k != s) {
                continue;
            }
            const CSubBank* fusion = bankAll->GetSubBankAt(k);
            BankExchange::SubBankOfFolders groupe{fusion->GetName(), {}};
            for (int q = 0; q < fusion->GetNbPresets(); ++q) {
                const CPreset* preset = fusion->GetPresetAt(q);
                if (mode != BankExchange::kModePreset || q == p) {
                    groupe.presets.push_back({preset->homeBank, preset->homeSubBank, preset->homePreset});
                }
            }
            if (!groupe.presets.empty()) {
                groupes.push_back(std::move(groupe));
            }
        }
    }

    int code = 0;
    if (!all) {
        code = echange.ExportBank(file, mode, racine, b, mode == BankExchange::kModeBank ? -1 : s,
                                  mode == BankExchange::kModePreset ? p : -1);
    } else if (groupes.empty()) {
        return 1;
    } else if (mode == BankExchange::kModePreset) {
        // The preset alone, as its home bank would export it.
        const BankExchange::PresetFolder& dossier = groupes.front().presets.front();
        code = echange.ExportBank(file, mode, racine, dossier.b, dossier.s, dossier.p);
    } else {
        code = echange.ExportFolders(file, racine, PresetTree::kAllBankName, groupes);
    }
    return code == 0 ? 0 : 1;
}

int CDuziraz::ExportBank(CCPFileIO* file) {
    return Exporte(file, BankExchange::kModeBank);
}

int CDuziraz::ExportSubbank(CCPFileIO* file) {
    return Exporte(file, BankExchange::kModeSubBank);
}

int CDuziraz::ExportPreset(CCPFileIO* file) {
    return Exporte(file, BankExchange::kModePreset);
}

int CDuziraz::ImportBank(CCPFileIO* file) {
    if (ptree != nullptr && BankExchange::ImportBankIntoTree(*ptree, file) == 0) {
        RetrouvePosition();
    }
    return 0;
}
