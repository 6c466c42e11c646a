#include "parameters/PatchKeywords.h"

#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"

#include <array>
#include <cstring>
#include <string_view>

namespace ParameterModel {
namespace {

struct Ligne {
    int index;
    const char* motCle;
    GenreLigne genre;
    int entree = -1; // cable row: the engine input it drives
    int lu = -1;     // value row: the index whose slot it reads, when not its own
};

using enum GenreLigne;

constexpr Ligne kLignes[] = {
#include "parameters/PatchKeywords.inc"
};

constexpr bool MotCleValide(std::string_view motCle) {
    if (motCle.empty() || motCle.size() >= kTailleMotCle)
        return false;
    for (char c : motCle)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The rows, checked: fails to compile unless there is one row for each index 0..798 in order,
// every keyword row has a keyword of 1..29 upper-case letters, digits and underscores and every
// other row none, the cable rows lie in 573..797 and drive 190 different inputs, only value
// rows read another index's slot, and the kinds have the expected counts.
constexpr std::array<Ligne, kNbrParametresStockes> ConstruitLignes() {
    std::array<Ligne, kNbrParametresStockes> lignes{};
    if (std::size(kLignes) != lignes.size())
        throw "one row for each stored index";
    std::array<bool, kNbrEntrees> entreePrise{};
    std::array<int, 5> compte{};
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        Ligne ligne = kLignes[i];
        if (ligne.index != static_cast<int>(i))
            throw "rows in index order, one per index";
        const bool avecMotCle = ligne.genre != Position && ligne.genre != SansMotCle;
        if (avecMotCle != MotCleValide(ligne.motCle) || (!avecMotCle && *ligne.motCle != '\0'))
            throw "a keyword row has a valid keyword, the others none";
        if (ligne.genre == Cable) {
            if (ligne.index < 573 || ligne.index > 797 || ligne.entree < 0 || ligne.entree >= kNbrEntrees ||
                entreePrise[static_cast<std::size_t>(ligne.entree)])
                throw "a cable row lies in 573..797 and drives an input of its own";
            entreePrise[static_cast<std::size_t>(ligne.entree)] = true;
        } else if (ligne.entree != -1) {
            throw "only cable rows drive an input";
        }
        if (ligne.lu == -1)
            ligne.lu = ligne.index;
        else if (ligne.genre != Valeur || ligne.lu < 0 || ligne.lu >= kNbrParametresStockes)
            throw "only a value row reads another stored index";
        ++compte[static_cast<std::size_t>(ligne.genre)];
        lignes[i] = ligne;
    }
    if (compte != std::array<int, 5>{587, 190, 13, 3, 6})
        throw "587 value, 190 cable, 13 constant-zero, 3 position and 6 keyword-less rows";
    return lignes;
}

constexpr std::array<Ligne, kNbrParametresStockes> kTable = ConstruitLignes();

const Ligne* LigneDe(long index) {
    if (index < 0 || index >= kNbrParametresStockes)
        return nullptr;
    return &kTable[static_cast<std::size_t>(index)];
}

} // namespace

const char* MotCle(long index) {
    const Ligne* ligne = LigneDe(index);
    return ligne ? ligne->motCle : "";
}

GenreLigne Genre(long index) {
    const Ligne* ligne = LigneDe(index);
    return ligne ? ligne->genre : SansMotCle;
}

long GetIndexEntree(long index) {
    const Ligne* ligne = LigneDe(index);
    return ligne ? ligne->entree : -1;
}

long GetNomParametre(const PatchRecord& record, EtatEntrees& entrees, char* motCle, float* valeur, long index,
                     char* nomSortie) {
    std::strcpy(nomSortie, kPasDeSortie);
    const Ligne* ligne = LigneDe(index);
    std::strcpy(motCle, ligne ? ligne->motCle : "");
    if (!ligne)
        return 0;
    switch (ligne->genre) {
    case Valeur:
    case Position:
        *valeur = GetParameter(record, ligne->lu);
        return 0;
    case ZeroConstant:
        *valeur = 0.0f;
        return 0;
    case SansMotCle:
        return 0;
    case Cable:
        GetNomSortie(nomSortie, entrees.GetEtatEntree(ligne->entree));
        return 1;
    }
    return 0;
}

} // namespace ParameterModel
