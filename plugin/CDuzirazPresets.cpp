// CDuziraz: the instance's position in the preset library and the editor's operations on it:
// reading names and counts, selecting and stepping, creating, renaming and deleting, the bank
// exchange files, and finding the position again by name after every change of the tree.
//
// The position is three indices with the counts last read from the tree and two sets of names
// (ParameterModel::PositionPreset): the load and the save of the patch text keep them in step.
// Parameters 696..698 hold the indices as index / count, so that they travel in the state chunk
// and so that a MIDI program change or bank select, which stores them, moves the same position.
// When the position is found again by name after a change of the tree, the values that no longer
// lead to it are stored again (AccordePositions); a restored state takes the levels the names of
// its path lead to, its values only for the others (RestaurePosition).
//
// Threads. These operations run on the host's main thread. Every load they start raises the
// preset-load counter: the audio renders silence from the end of the block in progress until the
// load is done. The engine lock is never held across a load's or a save's file work, nor the tree's
// across an export's.
//
// The position is read and written only under the engine lock, which the host's automation of the
// position parameters and a MIDI program change hold too. The order of the locks is the engine's,
// then the tree's: a section holding the engine lock may read the tree (counts, a search by name),
// never the reverse. So the tree's listener, which runs inside the tree's lock, only counts the
// change, and the position is found again by name at its next reading (Position()). The load and
// the save work on a copy of the position and hand it back (PubliePosition):
// - with the count of the tree's changes read under the tree's lock where they last found the
//   position: a change another thread makes after that has it found again by name;
// - a store of 696..698 made after the copy (the host's automation, a bank select, a program change)
//   stands: it is made again over the position handed back. Names given after the copy (a load on
//   another thread, a restored state) stand over a save's position; a load's position stands over
//   them, as the load then writes its preset's sound over theirs;
// - the position parameters are stored from the position handed back, and the load applies them
//   again as the position then stands: values stored before, in the tree as it was, would lead
//   elsewhere once the position has been found again by name.
// A save also holds the tree's lock from its first search by name until it knows where to write,
// and writes its text without it (ParameterModel::WriteDuvozudParameter).
//
// Choices of this implementation:
// - Every load started here raises the counter, those of a level move and of a delete included.
// - A level move stores all three position parameters: a load applies every stored parameter
//   again, 696..698 included, and a stale one would move the position away from the preset loaded.
// - An edit of the library that moves the position (its indices or its names: a creation, a rename,
//   a delete, an import) stores the position parameters and tells the host as the user's choice of
//   a preset does, so that the host knows its song changed; a delete of the current entry does it
//   through the loads it makes. What the host asks for itself is not reported.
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

// One level of a restored state found by its name: the entry at the index when it bears the name
// ("All" may list two presets of one name, which the index tells apart), else the first that bears
// it; -1 when none does.
template <typename NomA> int64_t IndiceNomme(int64_t indice, int64_t nombre, const char* nom, NomA nomA) {
    if (nom[0] == '\0') {
        return -1;
    }
    if (indice >= 0 && indice < nombre && std::strcmp(nomA(indice), nom) == 0) {
        return indice;
    }
    for (int64_t i = 0; i < nombre; ++i) {
        if (std::strcmp(nomA(i), nom) == 0) {
            return i;
        }
    }
    return -1;
}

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

// ---- The position and its lock ----

ParameterModel::PositionPreset& CDuziraz::Position() {
    const unsigned generation = generationArbre.load();
    if (generation != generationPosition) {
        generationPosition = generation;
        RetrouvePosition();
        // The stored levels follow, so that the state handed to the host and the comparisons of a
        // program change or bank select read the position as it now stands.
        AccordePositions();
    }
    return position;
}

ParameterModel::PositionPreset CDuziraz::CopiePosition(Releve& releve) {
    PriseMoteur prise(verrou);
    releve = {nbrStockages, nbrNommages};
    return Position();
}

void CDuziraz::PubliePosition(const ParameterModel::PositionPreset& nouvelle, unsigned generation,
                              const Releve& releve) {
    PriseMoteur prise(verrou);
    // Names given since the copy (a load on another thread, a state the host restored) came later.
    // A save's position then yields to them. A load's does not: it goes on to write the preset's sound
    // over theirs, and the position must stay that sound's.
    const bool nommee = releve.nommages != nbrNommages;
    const bool reprise = releve.chargement || !nommee;
    if (reprise) {
        if (&nouvelle != &position) {
            position = nouvelle;
        }
        // The position stands as the tree of that generation has it; a change since (another
        // instance's, on another thread) has it found again by name at once.
        generationPosition = generation;
    }
    ++nbrNommages;
    Position();
    StockePositions();
    if (nommee || record == nullptr) {
        return;
    }
    // The stores made since the copy come after it: each level stored takes its value again and the
    // position follows from the highest level stored, as that store moved it.
    int premier = 0;
    for (int niveau = 2; niveau >= 0; --niveau) {
        const Stockage& s = stockages[niveau];
        if (s.numero > releve.stockages) {
            premier = kIndicePositionFichier + niveau;
            ParameterModel::SetParameter(*record, premier, s.valeur);
        }
    }
    if (premier != 0) {
        DecodePosition(premier);
    }
}

std::string CDuziraz::NomFichier() const {
    PriseMoteur prise(verrou);
    return position.nomFichier;
}

std::string CDuziraz::NomBanque() const {
    PriseMoteur prise(verrou);
    return position.nomBanque;
}

std::string CDuziraz::NomInstrument() const {
    PriseMoteur prise(verrou);
    return position.nomInstrument;
}

void CDuziraz::CopieEnCours(int64_t copie) {
    PriseMoteur prise(verrou);
    Position().copieEnCours = copie;
}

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
    // The engine lock is held and the position current.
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
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        pos.indiceFichier = RameneIndice(fichier, pos.nbrFichiers);
        StockePosition(kIndicePositionFichier);
        pos.nbrBanques = GetNbrBanque(pos.indiceFichier);
        pos.indiceBanque = RameneIndice(banque, pos.nbrBanques);
        StockePosition(kIndicePositionBanque);
        pos.nbrInstruments = GetNbrInstrument(pos.indiceFichier, pos.indiceBanque);
        pos.indiceInstrument = RameneIndice(instrument, pos.nbrInstruments);
        StockePosition(kIndicePositionInstrument);
    }
    return Charge(true);
}

int CDuziraz::SetIndiceFichier(int64_t fichier) {
    Chargement chargement(*this);
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        pos.indiceFichier = RameneIndice(fichier, pos.nbrFichiers);
        pos.nbrBanques = GetNbrBanque(pos.indiceFichier);
        pos.indiceBanque = Garde(pos.indiceBanque, pos.nbrBanques);
        pos.nbrInstruments = GetNbrInstrument(pos.indiceFichier, pos.indiceBanque);
        pos.indiceInstrument = Garde(pos.indiceInstrument, pos.nbrInstruments);
        StockePositions();
    }
    return Charge(true);
}

int CDuziraz::SetIndiceBanque(int64_t banque) {
    Chargement chargement(*this);
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        pos.indiceBanque = RameneIndice(banque, pos.nbrBanques);
        pos.nbrInstruments = GetNbrInstrument(pos.indiceFichier, pos.indiceBanque);
        pos.indiceInstrument = Garde(pos.indiceInstrument, pos.nbrInstruments);
        StockePositions();
    }
    return Charge(true);
}

int CDuziraz::SetIndiceInstrument(int64_t instrument) {
    Chargement chargement(*this);
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        pos.indiceInstrument = RameneIndice(instrument, pos.nbrInstruments);
        StockePositions();
    }
    return Charge(true);
}

void CDuziraz::MajIndiceFichier(const char* nom) {
    if (ptree != nullptr) {
        PriseMoteur prise(verrou);
        ParameterModel::MajIndiceFichier(Position(), *ptree, nom);
    }
}

void CDuziraz::MajIndiceBanque(const char* nom) {
    if (ptree != nullptr) {
        PriseMoteur prise(verrou);
        ParameterModel::MajIndiceBanque(Position(), *ptree, nom);
    }
}

void CDuziraz::MajIndiceInstrument(const char* nom) {
    if (ptree != nullptr) {
        PriseMoteur prise(verrou);
        ParameterModel::MajIndiceInstrument(Position(), *ptree, nom);
    }
}

void CDuziraz::RetrouvePosition() {
    // The engine lock is held.
    if (ptree != nullptr) {
        ParameterModel::MajIndiceFichier(position, *ptree, position.nouveauNomFichier);
        ParameterModel::MajIndiceBanque(position, *ptree, position.nouveauNomBanque);
        ParameterModel::MajIndiceInstrument(position, *ptree, position.nouveauNomInstrument);
    }
}

void CDuziraz::RestaurePosition(const PatchRecord& etat) {
    // The engine lock is held; the tree's, taken inside it, keeps the tree still while its levels are
    // read, and the position stands in the tree of that generation.
    if (ptree == nullptr || record == nullptr) {
        return;
    }
    const PresetTree::ReadLock lecture(*ptree);
    generationPosition = generationArbre.load();
    ParameterModel::PositionPreset& pos = position;
    for (int index = kIndicePositionFichier; index <= kIndicePositionInstrument; ++index) {
        ParameterModel::SetParameter(*record, index, ParameterModel::GetParameter(etat, index));
    }
    // The state's values first; then each level its name leads to, the levels below it decoded again
    // in the entry found, whose counts they were stored with.
    pos.nbrFichiers = GetNbrFichiers();
    DecodePosition(kIndicePositionFichier);
    const int64_t b = IndiceNomme(pos.indiceFichier, pos.nbrFichiers, pos.nomFichier,
                                  [&](int64_t i) { return LectureNomFichier(i); });
    if (b >= 0 && b != pos.indiceFichier) {
        pos.indiceFichier = b;
        pos.nbrBanques = GetNbrBanque(b);
        DecodePosition(kIndicePositionBanque);
    }
    const int64_t s = IndiceNomme(pos.indiceBanque, pos.nbrBanques, pos.nomBanque,
                                  [&](int64_t i) { return LectureNomBanque(pos.indiceFichier, i); });
    if (s >= 0 && s != pos.indiceBanque) {
        pos.indiceBanque = s;
        pos.nbrInstruments = GetNbrInstrument(pos.indiceFichier, s);
        DecodePosition(kIndicePositionInstrument);
    }
    const int64_t p =
        IndiceNomme(pos.indiceInstrument, pos.nbrInstruments, pos.nomInstrument,
                    [&](int64_t i) { return LectureNomInstrument(pos.indiceFichier, pos.indiceBanque, i); });
    if (p >= 0) {
        pos.indiceInstrument = p;
    }
    AccordePositions();
}

void CDuziraz::BankListChanged() {
    generationArbre.fetch_add(1);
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

// ---- What the host hears ----

CDuziraz::Empreinte CDuziraz::EmpreintePosition() {
    PriseMoteur prise(verrou);
    const ParameterModel::PositionPreset& pos = Position();
    return {pos.indiceFichier,
            pos.indiceBanque,
            pos.indiceInstrument,
            {pos.nomFichier, pos.nomBanque, pos.nomInstrument}};
}

void CDuziraz::SuitPosition(const Empreinte& avant) {
    {
        PriseMoteur prise(verrou);
        if (EmpreintePosition() == avant) {
            return;
        }
        StockePositions();
    }
    // Outside the lock, as a load reports the values it applies.
    for (VstInt32 index = 0; index < kNbrParametres; ++index) {
        callHost(audioMasterAutomate, index, 0, nullptr, getParameter(index));
    }
    updateDisplay();
}

// ---- Editing ----

void CDuziraz::CreeEntree(int64_t ParameterModel::PositionPreset::*drapeau, int index) {
    const Empreinte avant = EmpreintePosition();
    {
        PriseMoteur prise(verrou);
        Position().*drapeau = 1;
    }
    WriteDuvozudParameter();
    {
        PriseMoteur prise(verrou);
        Position().*drapeau = 0; // consumed by the save, unless it could not start
        StockePosition(index);
    }
    SuitPosition(avant);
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
    const Empreinte avant = EmpreintePosition();
    // This instance's callback runs during the rename, still with the old names.
    if (const int code = ptree->EcritureNomFichier(nom, IndiceArbre(fichier)); code != 0) {
        return code; // refused or failed: the position keeps its names
    }
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        CopieNom(pos.nomFichier, nom);
        CopieNom(pos.nouveauNomFichier, nom);
        ParameterModel::MajIndiceFichier(pos, *ptree, nom);
    }
    const int resultat = WriteDuvozudParameter();
    SuitPosition(avant);
    return resultat;
}

int CDuziraz::EcritureNomBanque(const char* nom, int64_t fichier, int64_t banque) {
    if (nom == nullptr || ptree == nullptr) {
        return 1;
    }
    const Empreinte avant = EmpreintePosition();
    if (const int code = ptree->EcritureNomBanque(nom, IndiceArbre(fichier), IndiceArbre(banque));
        code != 0) {
        return code; // refused or failed: the position keeps its names
    }
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        CopieNom(pos.nomBanque, nom);
        CopieNom(pos.nouveauNomBanque, nom);
        ParameterModel::MajIndiceBanque(pos, *ptree, nom);
    }
    const int resultat = WriteDuvozudParameter();
    SuitPosition(avant);
    return resultat;
}

int CDuziraz::EcritureNomInstrument(const char* nom, int64_t fichier, int64_t banque, int64_t instrument) {
    if (nom == nullptr || ptree == nullptr) {
        return 1;
    }
    const Empreinte avant = EmpreintePosition();
    if (const int code = ptree->EcritureNomInstrument(nom, IndiceArbre(fichier), IndiceArbre(banque),
                                                      IndiceArbre(instrument));
        code != 0) {
        return code; // refused or failed: the position keeps its names
    }
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        CopieNom(pos.nomInstrument, nom);
        CopieNom(pos.nouveauNomInstrument, nom);
        ParameterModel::MajIndiceInstrument(pos, *ptree, nom);
    }
    const int resultat = WriteDuvozudParameter();
    SuitPosition(avant);
    return resultat;
}

// The tree's callbacks find the position again by name during the deletion; the comparison uses
// the indices they leave. The current entry deleted: its name is gone and its index stays, so the
// comparison holds; so it does when the entry just after it slid into its place.

void CDuziraz::SupprimeRepertoireInstrument(int64_t fichier, int64_t banque, int64_t instrument) {
    if (ptree == nullptr) {
        return;
    }
    const Empreinte avant = EmpreintePosition();
    ptree->SuprimeRepertoireInstrument(IndiceArbre(fichier), IndiceArbre(banque), IndiceArbre(instrument));
    bool courant = false;
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        courant =
            pos.indiceFichier == fichier && pos.indiceBanque == banque && pos.indiceInstrument == instrument;
        if (courant) {
            pos.indiceInstrument = 0;
        } else {
            ParameterModel::MajIndiceInstrument(pos, *ptree, pos.nouveauNomInstrument);
        }
    }
    if (courant) {
        SetIndiceInstrument(0); // a load, reported as a choice
    } else {
        SuitPosition(avant);
    }
}

void CDuziraz::SupprimeRepertoireBanque(int64_t fichier, int64_t banque) {
    if (ptree == nullptr) {
        return;
    }
    const Empreinte avant = EmpreintePosition();
    ptree->SuprimeRepertoireBanque(IndiceArbre(fichier), IndiceArbre(banque));
    bool courant = false;
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        courant = pos.indiceFichier == fichier && pos.indiceBanque == banque;
        if (courant) {
            pos.indiceBanque = pos.indiceInstrument = 0;
        } else {
            ParameterModel::MajIndiceBanque(pos, *ptree, pos.nouveauNomBanque);
        }
    }
    if (courant) {
        // One silence over both loads.
        Chargement chargement(*this);
        SetIndiceBanque(0);
        SetIndiceInstrument(0);
    } else {
        SuitPosition(avant);
    }
}

void CDuziraz::SupprimeRepertoireFichier(int64_t fichier) {
    if (ptree == nullptr) {
        return;
    }
    const Empreinte avant = EmpreintePosition();
    ptree->SuprimeRepertoireFichier(IndiceArbre(fichier));
    bool courant = false;
    {
        PriseMoteur prise(verrou);
        ParameterModel::PositionPreset& pos = Position();
        courant = pos.indiceFichier == fichier;
        if (courant) {
            pos.indiceFichier = pos.indiceBanque = pos.indiceInstrument = 0;
        } else {
            ParameterModel::MajIndiceFichier(pos, *ptree, pos.nouveauNomFichier);
        }
    }
    if (courant) {
        Chargement chargement(*this);
        SetIndiceFichier(0);
        SetIndiceBanque(0);
        SetIndiceInstrument(0);
    } else {
        SuitPosition(avant);
    }
}

// ---- Bank exchange files ----

int CDuziraz::Exporte(CCPFileIO* file, int mode) {
    if (file == nullptr || ptree == nullptr || mPluginSpecific == nullptr) {
        return 1;
    }
    const std::string racine = mPluginSpecific->saveFolder;
    int b = 0, s = 0, p = 0;
    {
        PriseMoteur prise(verrou);
        const ParameterModel::PositionPreset& pos = Position();
        b = IndiceArbre(pos.indiceFichier);
        s = IndiceArbre(pos.indiceBanque);
        p = IndiceArbre(pos.indiceInstrument);
    }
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
    if (ptree == nullptr) {
        return 0;
    }
    const Empreinte avant = EmpreintePosition();
    if (BankExchange::ImportBankIntoTree(*ptree, file) == 0) {
        {
            PriseMoteur prise(verrou);
            Position();
            RetrouvePosition();
        }
        SuitPosition(avant);
    }
    return 0;
}
