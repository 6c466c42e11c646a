#include "parameters/OutputNames.h"

#include <array>
#include <cstring>
#include <string_view>

namespace ParameterModel {
namespace {

struct Sortie {
    int id;
    const char* nom;
};

constexpr Sortie kSorties[] = {
#include "parameters/OutputNames.inc"
};

// The names by output id; fails to compile when a row is out of order or outside 0..158, or a
// name does not begin with "OUT_" or would not fit kTailleNomSortie.
constexpr std::array<const char*, kNbrSorties> ConstruitNoms() {
    std::array<const char*, kNbrSorties> noms{};
    int precedent = -1;
    for (const Sortie& s : kSorties) {
        if (s.id <= precedent || s.id >= kNbrSorties)
            throw "rows must be in increasing id order within 0..158";
        precedent = s.id;
        const std::string_view nom(s.nom);
        if (!nom.starts_with("OUT_") || nom.size() >= kTailleNomSortie)
            throw "an output name begins with OUT_ and has at most 23 characters";
        noms[static_cast<std::size_t>(s.id)] = s.nom;
    }
    return noms;
}

constexpr std::array<const char*, kNbrSorties> kNoms = ConstruitNoms();

} // namespace

const char* NomSortie(long sortie) {
    if (sortie < 0 || sortie >= kNbrSorties)
        return nullptr;
    return kNoms[static_cast<std::size_t>(sortie)];
}

void GetNomSortie(char* text, long sortie) {
    std::strcpy(text, kPasDeSortie);
    if (const char* nom = NomSortie(sortie))
        std::strcpy(text, nom);
}

} // namespace ParameterModel
