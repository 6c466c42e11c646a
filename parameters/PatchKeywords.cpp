/*
 * Answers the preset writer's questions about stored indices from the parameter table. LigneDe
 * limits lookups to stored rows, Genre classifies each row by its kind and keyword, and
 * GetNomParametre turns that class into the keyword, value or output name that is written.
 */
#include "parameters/PatchKeywords.h"

#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"

#include <cstring>

namespace ParameterModel {
namespace {

// The stored row of index 0..798; nullptr for every other index.
const ParameterInfo* LigneDe(long index) {
    // FindParameter also answers action rows for 799..1028, so this bound keeps every function
    // below to stored rows.
    return index >= 0 && index < kNbrParametresStockes ? FindParameter(static_cast<int>(index)) : nullptr;
}

} // namespace

const char* MotCle(long index) {
    const ParameterInfo* p = LigneDe(index);
    // Position rows carry a keyword in the table, but the writer gets "" for them.
    return p != nullptr && p->kind != ParameterKind::Position ? p->keyword : "";
}

GenreLigne Genre(long index) {
    const ParameterInfo* p = LigneDe(index);
    if (p == nullptr) {
        return GenreLigne::SansMotCle;
    }
    switch (p->kind) {
    case ParameterKind::Cable:
        return GenreLigne::Cable;
    case ParameterKind::Position:
        return GenreLigne::Position;
    case ParameterKind::Button:
        return GenreLigne::ZeroConstant;
    default:
        // A control, setting or rack slot whose keyword is empty is left out of the text.
        return *p->keyword != '\0' ? GenreLigne::Valeur : GenreLigne::SansMotCle;
    }
}

long GetIndexEntree(long index) {
    const ParameterInfo* p = LigneDe(index);
    return p != nullptr ? p->input : -1;
}

long GetNomParametre(const PatchRecord& record, EtatEntrees& entrees, char* motCle, float* valeur, long index,
                     char* nomSortie) {
    std::strcpy(nomSortie, kPasDeSortie);
    std::strcpy(motCle, MotCle(index));
    const ParameterInfo* p = LigneDe(index);
    switch (Genre(index)) {
    case GenreLigne::Valeur:
    case GenreLigne::Position:
        *valeur = GetParameter(record, p->writtenFrom >= 0 ? p->writtenFrom : p->index);
        return 0;
    case GenreLigne::ZeroConstant:
        *valeur = 0.0f;
        return 0;
    case GenreLigne::SansMotCle:
        return 0;
    case GenreLigne::Cable:
        GetNomSortie(nomSortie, entrees.GetEtatEntree(p->input));
        return 1;
    }
    return 0;
}

} // namespace ParameterModel
