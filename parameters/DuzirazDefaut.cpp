/*
 * Writes the default patch. It sets every rack index to -1 through the callback, then writes the
 * record's name and format mark, each stored non-position parameter's init value, the listed free
 * cells, and control map id 0.
 */
#include "parameters/DuzirazDefaut.h"

#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"

#include <cstring>

namespace ParameterModel {
namespace {

// Cells that hold no parameter and that the init patch writes.
struct CelluleLibre {
    int premiere;
    int derniere;
    float valeur;
};
constexpr CelluleLibre kCellulesLibres[] = {
    {561, 561, 0.2f}, {685, 694, 0.0f}, {698, 700, 0.0f}, {776, 776, 0.0f}};

// Fails to compile when a free cell lies outside the parameter area.
constexpr bool DefautsValides() {
    // Evaluated at compile time, where reaching the throw makes the static_assert fail to compile.
    for (const CelluleLibre& c : kCellulesLibres) {
        for (int cellule = c.premiere; cellule <= c.derniere; ++cellule) {
            if (cellule < kPremierSlotParametre || cellule > kDernierSlotParametre) {
                throw "a free cell lies in the parameter area";
            }
        }
    }
    return true;
}
static_assert(DefautsValides());

} // namespace

void DuzirazDefaut(PatchRecord& record, const SetParameterFn& setParameter) {
    for (int index = kPremierIndexRack; index <= kDernierIndexRack; ++index) {
        // The rack indices from kPremierIndexRack to kDernierIndexRack inclusive go through the
        // caller's function, not into the record.
        setParameter(index, -1.0f);
    }

    // The terminating zero is copied too, so programName must have room for it.
    std::memcpy(record.programName, kNomProgrammeDefaut, std::strlen(kNomProgrammeDefaut) + 1);
    record.formatMark = kFormatMarkDefaut;
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        // The pointer is used unchecked, so FindParameter must answer for every index below
        // kNbrParametresStockes.
        const ParameterInfo& p = *FindParameter(index);
        // Position parameters keep whatever the record already held.
        if (p.kind != ParameterKind::Position) {
            SetParameter(record, index, p.initValue);
        }
    }
    // Free cells are written last, straight into slots; for example, cells 685 to 694 each get
    // 0.0.
    for (const CelluleLibre& c : kCellulesLibres) {
        for (int cellule = c.premiere; cellule <= c.derniere; ++cellule) {
            record.Slot(cellule) = c.valeur;
        }
    }

    record.controlMapId = 0;
}

} // namespace ParameterModel
