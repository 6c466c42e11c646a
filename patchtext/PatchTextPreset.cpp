#include "patchtext/PatchTextPreset.h"

#include "parameters/ParameterModel.h"
#include "patchtext/PatchTextReader.h"
#include "patchtext/PatchTextWriter.h"
#include "presets/CCPFileIO.h"
#include "presets/CSubBank.h"
#include "presets/PresetTree.h"

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace ParameterModel {
namespace {

// The preset the tree lists at (b, s, p), "All" included; null when there is none.
CPreset* PresetListe(const PresetTree& tree, std::int64_t b, std::int64_t s, std::int64_t p) {
    const CBank* bank = tree.GetBankAt(IndiceArbre(b));
    const CSubBank* subBank = bank != nullptr ? bank->GetSubBankAt(IndiceArbre(s)) : nullptr;
    return subBank != nullptr ? subBank->GetPresetAt(IndiceArbre(p)) : nullptr;
}

template <typename NomA>
void MajIndice(std::int64_t& indice, std::int64_t& nombre, int compte, const char* nom,
               NomA nomA) {
    nombre = compte;
    for (int i = 0; nom != nullptr && i < compte; ++i) {
        if (std::strcmp(nomA(i), nom) == 0) {
            indice = i;
            return;
        }
    }
}

// The attributes of the text go to the preset the tree lists at the position (for "All", its entry
// there), looked up afresh under the tree's lock for each, since the text is read without it.
class AttributsPosition : public AttributsLus {
public:
    AttributsPosition(const PresetTree& tree, const PositionPreset& position)
        : tree(tree), position(position) {}

    void ConsiderAttribut(const char* texte) override {
        const PresetTree::ReadLock verrou(tree);
        if (CPreset* preset =
                PresetListe(tree, position.indiceFichier, position.indiceBanque, position.indiceInstrument)) {
            preset->ConsiderAttribut(texte);
        }
    }

private:
    const PresetTree& tree;
    const PositionPreset& position;
};

// The preset of this name in the sub-bank of this name of real bank b; null when there is none.
CPreset* PresetNomme(const PresetTree& tree, int b, const char* nomBanque, const char* nomInstrument) {
    const CBank* bank = b >= 0 && b < tree.GetNbBank() ? tree.GetBankAt(b) : nullptr;
    const CSubBank* subBank =
        bank != nullptr ? bank->GetSubBankAt(bank->SearchSubBankName(nomBanque)) : nullptr;
    return subBank != nullptr ? subBank->GetPresetAt(subBank->SearchPresetName(nomInstrument)) : nullptr;
}

// Whether the preset bears these names: its own and its home sub-bank's.
bool PorteNoms(const PresetTree& tree, const CPreset* preset, const char* nomBanque,
               const char* nomInstrument) {
    return std::strcmp(preset->GetName(), nomInstrument) == 0 &&
           std::strcmp(tree.lectureNomBanque(preset->homeBank, preset->homeSubBank), nomBanque) == 0;
}

// Puts the position where "All" lists the preset (the object itself); unchanged when it does not.
void PlaceDansAll(const PresetTree& tree, const CPreset* preset, PositionPreset& position) {
    const int all = tree.GetNbBank();
    const CBank* bank = tree.GetBankAt(all);
    for (int s = 0; bank != nullptr && s < bank->GetNbSubBank(); ++s) {
        const CSubBank* subBank = bank->GetSubBankAt(s);
        for (int p = 0; p < subBank->GetNbPresets(); ++p) {
            if (subBank->GetPresetAt(p) == preset) {
                position.indiceFichier = all;
                position.indiceBanque = s;
                position.indiceInstrument = p;
                position.nbrFichiers = tree.GetNbrFichiers();
                position.nbrBanques = bank->GetNbSubBank();
                position.nbrInstruments = subBank->GetNbPresets();
                return;
            }
        }
    }
}

// The instance's connections as they stood when it was made.
class EntreesFigees final : public EtatEntrees {
public:
    explicit EntreesFigees(EtatEntrees& instance) {
        for (long entree = 0; entree < kNbrEntrees; ++entree) {
            sorties[static_cast<std::size_t>(entree)] = instance.GetEtatEntree(entree);
        }
    }
    long GetEtatEntree(long entree) override {
        return entree >= 0 && entree < kNbrEntrees ? sorties[static_cast<std::size_t>(entree)] : -1;
    }

private:
    std::array<long, kNbrEntrees> sorties{};
};

// The attributes of source, each name and value as it is (a missing one stays missing), into copie.
void CopieAttributs(const CPreset& source, CPreset& copie) {
    for (int a = 0; a < source.GetNbAttributs(); ++a) {
        const CAttribut* attribut = source.GetAttributAt(a);
        auto nouveau = std::make_unique<CAttribut>();
        if (attribut->GetAttr() != nullptr) {
            nouveau->SetAttr(attribut->GetAttr());
        }
        if (attribut->GetValue() != nullptr) {
            nouveau->SetValue(attribut->GetValue());
        }
        copie.attributs.push_back(std::move(nouveau));
    }
}

// The folder numbers of the real preset named noms (bank, sub-bank, preset); false, leaving them,
// when the names lead nowhere.
bool RetrouveDomicile(const PresetTree& tree, const std::string (&noms)[3], int& b, int& s, int& p) {
    const int banque = tree.SearchBankName(noms[0].c_str());
    const CBank* bank = tree.GetBankAt(banque);
    const int sousBanque = bank != nullptr ? bank->SearchSubBankName(noms[1].c_str()) : -1;
    const CSubBank* subBank = bank != nullptr ? bank->GetSubBankAt(sousBanque) : nullptr;
    const int instrument = subBank != nullptr ? subBank->SearchPresetName(noms[2].c_str()) : -1;
    if (banque < 0 || instrument < 0) {
        return false;
    }
    b = banque;
    s = sousBanque;
    p = instrument;
    return true;
}

// index / count in single precision; 0 for a count of 0.
float Fraction(std::int64_t indice, std::int64_t nombre) {
    return nombre > 0 ? static_cast<float>(indice) / static_cast<float>(nombre) : 0.0f;
}

} // namespace

void InstancePreset::CopieSon(const PatchRecord& record, PatchRecord& copie) {
    CopieRecord(copie, record);
}

std::int64_t RameneIndice(std::int64_t indice, std::int64_t nombre) {
    if (indice >= nombre) {
        return 0;
    }
    return indice < 0 ? nombre - 1 : indice;
}

void MajIndiceFichier(PositionPreset& position, const PresetTree& tree, const char* nom) {
    const PresetTree::ReadLock verrou(tree);
    MajIndice(position.indiceFichier, position.nbrFichiers, tree.GetNbrFichiers(), nom,
              [&](int b) { return tree.lectureNomFichier(b); });
}

void MajIndiceBanque(PositionPreset& position, const PresetTree& tree, const char* nom) {
    const PresetTree::ReadLock verrou(tree);
    const int b = IndiceArbre(position.indiceFichier);
    MajIndice(position.indiceBanque, position.nbrBanques, tree.GetNbrBanque(b), nom,
              [&](int s) { return tree.lectureNomBanque(b, s); });
}

void MajIndiceInstrument(PositionPreset& position, const PresetTree& tree, const char* nom) {
    const PresetTree::ReadLock verrou(tree);
    const int b = IndiceArbre(position.indiceFichier);
    const int s = IndiceArbre(position.indiceBanque);
    MajIndice(position.indiceInstrument, position.nbrInstruments, tree.GetNbrInstrument(b, s), nom,
              [&](int p) { return tree.lectureNomInstrument(b, s, p); });
}

int ReadDuvozudParameter(const PresetTree& tree, PositionPreset& position, PatchRecord& record,
                         InstancePreset& instance) {
    instance.PanicReStart();
    if (!position.copieEnCours) {
        instance.DuzirazDefaut();
    }
    std::unique_ptr<CCPFileIO> fichier;
    unsigned generation = 0;
    {
        // Everything read of the tree, the opening of the text included, under one lock.
        const PresetTree::ReadLock verrou(tree);
        generation = instance.GenerationArbre();
        position.nbrFichiers = tree.GetNbrFichiers();
        position.indiceFichier = RameneIndice(position.indiceFichier, position.nbrFichiers);
        const int b = IndiceArbre(position.indiceFichier);
        position.nbrBanques = tree.GetNbrBanque(b);
        position.indiceBanque = RameneIndice(position.indiceBanque, position.nbrBanques);
        const int s = IndiceArbre(position.indiceBanque);
        position.nbrInstruments = tree.GetNbrInstrument(b, s);
        position.indiceInstrument = RameneIndice(position.indiceInstrument, position.nbrInstruments);
        const int p = IndiceArbre(position.indiceInstrument);

        const CPreset* liste = b == tree.GetNbBank() ? PresetListe(tree, b, s, p) : nullptr;
        fichier = liste != nullptr ? tree.OuvrirFichierMultiPatchLecture(liste->homeBank, liste->homeSubBank,
                                                                         liste->homePreset)
                                   : tree.OuvrirFichierMultiPatchLecture(b, s, p);
        if (fichier != nullptr) {
            CopieNom(position.nomFichier, tree.lectureNomFichier(b));
            CopieNom(position.nomBanque, tree.lectureNomBanque(b, s));
            CopieNom(position.nomInstrument, tree.lectureNomInstrument(b, s, p));
        }
    }
    // Handed to the instance outside the tree's lock: the instance takes the tree's lock inside its
    // own, never the reverse.
    if (fichier == nullptr) {
        instance.PubliePosition(position, generation);
        return 1;
    }
    CopieNom(position.nouveauNomFichier, position.nomFichier);
    CopieNom(position.nouveauNomBanque, position.nomBanque);
    CopieNom(position.nouveauNomInstrument, position.nomInstrument);
    instance.PubliePosition(position, generation);
    instance.ChangementNomProgramme();

    if (!position.copieEnCours) {
        AttributsPosition attributs(tree, position);
        LireTextePatch(*fichier, record, &attributs);
    }
    fichier->Close();
    fichier.reset();

    for (int index = 0; index < kNbrParametresStockes; ++index) {
        instance.setParameterAutomated(index, GetParameter(record, index));
    }
    instance.updateDisplay();
    return 0;
}

int WriteDuvozudParameter(PresetTree& tree, PositionPreset& position, PatchRecord& record,
                          InstancePreset& instance) {
    PositionPreset& pos = position;
    // The sound and the connections asked of the instance before the tree's lock is taken: the
    // instance takes the tree's lock inside its own, never the reverse. The text is written from
    // them, without the tree's lock, while a program change may load another preset's sound.
    const std::unique_ptr<PatchRecord> son = std::make_unique<PatchRecord>();
    instance.CopieSon(record, *son);
    EntreesFigees entrees(instance);
    // However the save ends, the instance takes the position it leaves, with the generation of the
    // tree it was last found in, once the tree's lock is let go.
    struct Publication {
        InstancePreset& instance;
        const PositionPreset& pos;
        unsigned generation = 0;
        bool faite = false;
        void Publie() {
            if (!faite) {
                faite = true;
                instance.PubliePosition(pos, generation);
            }
        }
        ~Publication() { Publie(); }
    } publication{instance, pos};
    // From the first search by name until the staged file is made the tree stays as this save finds
    // it: the entry found is the one renamed and the one the text is for. (Let go before the
    // publication, which runs after it on every way out.)
    std::optional<PresetTree::ReadLock> arbre;
    arbre.emplace(tree);
    // A save through "All" is for the preset listed there: the object itself, since "All" may list
    // presets of equal names from several banks. Its home (bank, sub-bank, preset) is read from it
    // at each use, as every change of the tree may move it.
    CPreset* cible = nullptr;
    if (pos.indiceFichier == tree.GetNbBank()) {
        cible = PresetListe(tree, pos.indiceFichier, pos.indiceBanque, pos.indiceInstrument);
    }
    const auto suit = [&](CPreset* preset) {
        if (cible != nullptr && preset != nullptr) {
            cible = preset;
        }
    };
    const auto placeCible = [&] {
        if (cible != nullptr) {
            PlaceDansAll(tree, cible, pos);
        }
    };
    // Where a creation goes: the home of the preset through "All", else the position.
    const auto banqueCreation = [&] {
        return cible != nullptr ? cible->homeBank : IndiceArbre(pos.indiceFichier);
    };
    const auto sousBanqueCreation = [&] {
        return cible != nullptr ? cible->homeSubBank : IndiceArbre(pos.indiceBanque);
    };
    const auto creeBanque = [&](char* nomBanque, char* nomInstrument) {
        const int b = banqueCreation();
        if (tree.CreerRepertoireBanque(nomBanque, nomInstrument, b) == 0) {
            suit(PresetNomme(tree, b, nomBanque, nomInstrument));
        }
    };
    const auto creeInstrument = [&](char* nomInstrument) {
        const int b = banqueCreation();
        const int s = sousBanqueCreation();
        if (tree.CreerRepertoireInstrument(nomInstrument, b, s) == 0) {
            suit(PresetNomme(tree, b, tree.lectureNomBanque(b, s), nomInstrument));
        }
    };
    const auto copieNoms = [](char(&a)[kTailleNomPosition], char(&b)[kTailleNomPosition],
                              char(&c)[kTailleNomPosition], const char* x, const char* y, const char* z) {
        CopieNom(a, x);
        CopieNom(b, y);
        CopieNom(c, z);
    };

    // The position found again by its names, level by level; what no longer exists is made anew and
    // its names become the current ones. True when the level had to be made.
    const auto retrouve = [&](std::int64_t& indice, auto majIndice, const char* nom, auto cree) {
        indice = -1;
        majIndice(pos, tree, nom);
        if (indice >= 0) {
            return false;
        }
        cree();
        majIndice(pos, tree, nom);
        copieNoms(pos.nomFichier, pos.nomBanque, pos.nomInstrument, pos.nouveauNomFichier,
                  pos.nouveauNomBanque, pos.nouveauNomInstrument);
        return true;
    };
    // A save through "All" stays there while the name asked for is still "All": a real bank may bear
    // that name too (made before no bank could take it), and the search by name would find it first.
    if (cible == nullptr || std::strcmp(pos.nouveauNomFichier, PresetTree::kAllBankName) != 0) {
        retrouve(pos.indiceFichier, MajIndiceFichier, pos.nouveauNomFichier, [&] {
            tree.CreerRepertoireFichier(pos.nouveauNomFichier, pos.nouveauNomBanque, pos.nouveauNomInstrument);
        });
    }
    // Through "All" only while the names lead there too. A position the host moved into "All" without
    // a load (a stored position, a bank select) keeps the names of the preset last loaded or saved, and
    // that preset is the one saved: the entry "All" lists at the indices keeps its names and text.
    if (pos.indiceFichier != tree.GetNbBank()) {
        cible = nullptr;
    }
    retrouve(pos.indiceBanque, MajIndiceBanque, pos.nouveauNomBanque,
             [&] { creeBanque(pos.nouveauNomBanque, pos.nouveauNomInstrument); });
    if (!retrouve(pos.indiceInstrument, MajIndiceInstrument, pos.nouveauNomInstrument,
                  [&] { creeInstrument(pos.nouveauNomInstrument); }) &&
        cible != nullptr && pos.indiceFichier == tree.GetNbBank() &&
        !PorteNoms(tree, cible, pos.nouveauNomBanque, pos.nouveauNomInstrument)) {
        // The names lead elsewhere than the preset listed at the start: the entry found by them.
        suit(PresetListe(tree, pos.indiceFichier, pos.indiceBanque, pos.indiceInstrument));
    }
    if (pos.indiceFichier == tree.GetNbBank()) {
        placeCible();
    }
    copieNoms(pos.nouveauNomFichier, pos.nouveauNomBanque, pos.nouveauNomInstrument, pos.nomFichier,
              pos.nomBanque, pos.nomInstrument);

    // The creations asked for, each with generated names.
    if (pos.creerFichier) {
        pos.creerFichier = 0;
        pos.nomFichier[0] = pos.nomBanque[0] = pos.nomInstrument[0] = '\0';
        tree.CreerRepertoireFichier(pos.nomFichier, pos.nomBanque, pos.nomInstrument);
        copieNoms(pos.nouveauNomFichier, pos.nouveauNomBanque, pos.nouveauNomInstrument, pos.nomFichier,
                  pos.nomBanque, pos.nomInstrument);
        MajIndiceFichier(pos, tree, pos.nouveauNomFichier);
        MajIndiceBanque(pos, tree, pos.nouveauNomBanque);
        MajIndiceInstrument(pos, tree, pos.nouveauNomInstrument);
        cible = nullptr;
    }
    if (pos.creerBanque) {
        pos.creerBanque = 0;
        pos.nomBanque[0] = pos.nomInstrument[0] = '\0';
        creeBanque(pos.nomBanque, pos.nomInstrument);
        CopieNom(pos.nouveauNomBanque, pos.nomBanque);
        CopieNom(pos.nouveauNomInstrument, pos.nomInstrument);
        MajIndiceBanque(pos, tree, pos.nouveauNomBanque);
        MajIndiceInstrument(pos, tree, pos.nouveauNomInstrument);
        placeCible();
    }
    if (pos.creerInstrument) {
        pos.creerInstrument = 0;
        pos.nomInstrument[0] = '\0';
        creeInstrument(pos.nomInstrument);
        CopieNom(pos.nouveauNomInstrument, pos.nomInstrument);
        MajIndiceInstrument(pos, tree, pos.nouveauNomInstrument);
        placeCible();
    }

    // The entries take the names, each level found again after its re-sort: the bank's only outside
    // "All" (through "All" its name stays "All"). The place written is the preset's home through
    // "All", else the position as the searches leave it.
    struct Lieu {
        int b, s, p;
    };
    const auto lieu = [&] {
        return cible != nullptr ? Lieu{cible->homeBank, cible->homeSubBank, cible->homePreset}
                                : Lieu{IndiceArbre(pos.indiceFichier), IndiceArbre(pos.indiceBanque),
                                       IndiceArbre(pos.indiceInstrument)};
    };
    if (cible == nullptr) {
        tree.EcritureNomFichier(pos.nouveauNomFichier, lieu().b);
    }
    CopieNom(pos.nomFichier, pos.nouveauNomFichier);
    MajIndiceFichier(pos, tree, pos.nomFichier);
    tree.EcritureNomBanque(pos.nouveauNomBanque, lieu().b, lieu().s);
    CopieNom(pos.nomBanque, pos.nouveauNomBanque);
    MajIndiceBanque(pos, tree, pos.nomBanque);
    tree.EcritureNomInstrument(pos.nouveauNomInstrument, lieu().b, lieu().s, lieu().p);
    CopieNom(pos.nomInstrument, pos.nouveauNomInstrument);
    MajIndiceInstrument(pos, tree, pos.nomInstrument);
    placeCible();
    auto [b, s, p] = lieu();
    publication.generation = instance.GenerationArbre(); // the tree the position now stands in

    // Only a preset of a real bank is written: the "All" bank, or a position the searches left
    // without a preset, has no folder of its own.
    const CPreset* preset = b < tree.GetNbBank() ? PresetListe(tree, b, s, p) : nullptr;
    if (preset == nullptr) {
        return 1;
    }
    // What the text and its placing need of the tree, taken before its lock is let go: the names
    // written, the preset's attributes, and the names of its home, by which it is found again when
    // the tree changed meanwhile.
    const std::string nomFichier = cible != nullptr ? tree.lectureNomFichier(b) : pos.nomFichier;
    CPreset attributs;
    CopieAttributs(*preset, attributs);
    const std::string domicile[3] = {tree.lectureNomFichier(b), tree.lectureNomBanque(b, s),
                                     preset->GetName()};
    const unsigned version = tree.Generation();
    // The staged file is made under the lock, as every file of the library is (the hidden names of
    // the file layer are drawn from one generator that is not safe between threads).
    std::string provisoire;
    std::unique_ptr<CCPFileIO> fichier = tree.OpenStagedParameterText(provisoire);
    if (fichier == nullptr) {
        return 1;
    }
    arbre.reset();

    // The text is written without the tree's lock: a change of the tree and a program change on the
    // audio thread do not wait for the disk.
    int resultat = EcrireTextePatch(*fichier, *son, entrees, nomFichier.c_str(), pos.nomBanque,
                                    pos.nomInstrument, &attributs);
    const int fermeture = fichier->Close();
    fichier.reset();
    if (resultat == CCPFileIO::kOk) {
        resultat = fermeture;
    }
    if (resultat == CCPFileIO::kOk) {
        // Put in its place under the lock: the place found above when the tree is as it was, else
        // the preset found again by the names of its home (none when another thread renamed or
        // deleted it meanwhile).
        const PresetTree::ReadLock verrou(tree);
        if (tree.Generation() != version && !RetrouveDomicile(tree, domicile, b, s, p)) {
            resultat = 1;
        } else {
            resultat = tree.PlaceStagedParameterText(provisoire, b, s, p);
            if (resultat == CCPFileIO::kErrOpen) {
                resultat = 1; // its folder is gone: nothing to write into
            }
        }
    }
    if (resultat != CCPFileIO::kOk) {
        tree.DiscardStagedParameterText(provisoire);
        return resultat;
    }

    SetParameter(record, kIndicePositionFichier, Fraction(pos.indiceFichier, pos.nbrFichiers));
    SetParameter(record, kIndicePositionBanque, Fraction(pos.indiceBanque, pos.nbrBanques));
    SetParameter(record, kIndicePositionInstrument, Fraction(pos.indiceInstrument, pos.nbrInstruments));
    publication.Publie();
    instance.ChangementNomProgramme();
    tree.RefreshBankAll();
    return CCPFileIO::kOk;
}

} // namespace ParameterModel
