/*
 * Looks output names up both ways in the output table and fills a caller's text with a name.
 */
#include "parameters/OutputNames.h"

#include "parameters/ParameterTable.h"

#include <cstring>

namespace ParameterModel {

const char* NomSortie(long sortie) {
    const OutputInfo* s = FindOutput(sortie);
    return s != nullptr ? s->name : nullptr;
}

void GetNomSortie(char* text, long sortie) {
    // None is written first, so an unnamed id such as 48 leaves it.
    std::strcpy(text, kPasDeSortie);
    if (const char* nom = NomSortie(sortie)) {
        std::strcpy(text, nom);
    }
}

long GetIndexSortie(const char* nom) {
    const OutputInfo* s = nom != nullptr ? FindOutputByName(nom) : nullptr;
    return s != nullptr ? s->id : -1;
}

} // namespace ParameterModel
