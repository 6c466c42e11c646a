// Hands the engine's tables to the filter's record, as the engine's Init does.
#pragma once

#include "engine/CFiltrage.h"
#include "engine/TablesFonctions.h"

namespace filtrage {

// Copies, for each of the five tables, its Table, Taille, Min and Max into the matching fields of
// `param`, and leaves every other field of `param` as it was. Table entries are not copied:
// `param` keeps the `tables.X.Table` values as they stand, so whatever they point to must stay
// valid while the filter reads `param`.
inline void DonneTables(ParamFiltrage& param, const TablesFonctions& tables) {
    param.TablePuissance512 = tables.Puissance512.Table;
    param.TailleTablePuissance512 = tables.Puissance512.Taille;
    param.MinPuissance512 = tables.Puissance512.Min;
    param.MaxPuissance512 = tables.Puissance512.Max;
    param.TablePuissance8 = tables.Puissance8.Table;
    param.TailleTablePuissance8 = tables.Puissance8.Taille;
    param.MinPuissance8 = tables.Puissance8.Min;
    param.MaxPuissance8 = tables.Puissance8.Max;
    param.TablePuissance10 = tables.Puissance10.Table;
    param.TailleTablePuissance10 = tables.Puissance10.Taille;
    param.MinPuissance10 = tables.Puissance10.Min;
    param.MaxPuissance10 = tables.Puissance10.Max;
    param.TableTan = tables.Tan.Table;
    param.TailleTableTan = tables.Tan.Taille;
    param.MinTan = tables.Tan.Min;
    param.MaxTan = tables.Tan.Max;
    // The sine table comes last; the filter and the LFO tests take it from the same
    // `TablesFonctions`.
    param.TableSinus = tables.Sinus.Table;
    param.TailleTableSinus = tables.Sinus.Taille;
    param.MinSinus = tables.Sinus.Min;
    param.MaxSinus = tables.Sinus.Max;
}

} // namespace filtrage
