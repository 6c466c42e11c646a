// The engine's eight function tables and the lookup rule of its exponential and tangent tables.
//
// The engine builds the tables once in its Init (TablesFonctions::Construire), hands them to
// the modules through their parameter records and frees them in Fin (TablesFonctions::Libere).
// A sample-rate change does not touch them. Entries are computed in double precision and stored
// as 32-bit floats:
//
//   table          entries      argument [Min, Max)   entry i
//   Sinus          8192 (+1)    0 .. 2pi              sin(P i / 8192), P = 6.2831855f (2pi as float);
//                                                     entry 8192 repeats entry 0 (wrap entry)
//   Puissance512   8192         -3 .. 3               512^(-3 + 6 i / 8192)
//   Puissance8     8192         -3 .. 3               8^(-3 + 6 i / 8192)
//   Puissance64    8192         -3 .. 3               64^(-3 + 6 i / 8192)
//   Puissance10    8192         -3 .. 3               10^(-3 + 6 i / 8192)
//   Puissance16    8192         -3 .. 3               16^(-3 + 6 i / 8192)
//   DemiTons       1017         none (0, 0)           s^(i - 508), s = 2^(1/12): 1.0 at the centre 508
//   Tan            8192         0 .. pi/2             tan(Q i / 8192), Q = 1.5707964f (pi/2 as float)
//
// A module receives a table as four fields of its parameter record (e.g. TablePuissance16,
// TailleTablePuissance16, MinPuissance16, MaxPuissance16): copy them from the DescripteurTable.
// The module keeps the address but owns nothing.
//
// Sine tables are read with each module's own phase arithmetic (an index 0..8191.x interpolates
// up to the wrap entry 8192); the semitone table is read by the keyboard followers. Exponential
// and tangent tables are read with LecteurTable::Lire.
#pragma once

#include <cstdint>

inline constexpr int64_t kTailleTableSinus = 8192;    // entries, plus the wrap entry
inline constexpr int64_t kTailleTableFonction = 8192; // entries of the exponential and tangent tables
inline constexpr int64_t kTailleTableDemiTons = 1017;
inline constexpr int64_t kCentreTableDemiTons = 508;

// A table as a module receives it.
struct DescripteurTable {
    const float* Table = nullptr; // entries; owned by the engine
    int64_t Taille = 0;           // entry count n (the sine table's wrap entry not counted)
    float Min = 0.0f;             // lower bound of the argument
    float Max = 0.0f;             // upper bound of the argument
};

// Lookup of an exponential or tangent table at a float argument x:
//   x >= Max: the last entry; x <= Min (or x not a number): the first entry;
//   otherwise p = x * Echelle + Decalage with Echelle = n / (Max - Min) and
//   Decalage = -n * Min / (Max - Min) (floats: 1365.3334 and 4096 for the -3..3 tables, 5215.189
//   and 0 for the tangent), i = trunc(p), f = p - i, value (1 - f) table[i] + f table[i + 1].
// A position in the last cell (p >= n - 1, whose right neighbour the table does not hold) reads
// the last entry, as x >= Max does; so no argument reads outside the table.
// Prepare once (Init), then Lire in the per-sample loops: a multiply-add, a truncation and one
// interpolation.
struct LecteurTable {
    const float* Table = nullptr;
    int64_t Taille = 0;
    float Min = 0.0f;
    float Max = 0.0f;
    float Echelle = 0.0f;
    float Decalage = 0.0f;
    float PositionDerniere = 0.0f; // n - 1: positions from here on read the last entry

    // Takes a table given as its four record fields (n >= 2, Min < Max).
    void Prepare(const float* table, int64_t taille, float min, float max) {
        Table = table;
        Taille = taille;
        Min = min;
        Max = max;
        Echelle = static_cast<float>(taille) / (max - min);
        Decalage = -static_cast<float>(taille) * min / (max - min);
        PositionDerniere = static_cast<float>(taille - 1);
    }
    void Prepare(const DescripteurTable& d) { Prepare(d.Table, d.Taille, d.Min, d.Max); }

    float Lire(float x) const {
        if (x >= Max) {
            return Table[Taille - 1];
        }
        if (!(x > Min)) {
            return Table[0];
        }
        const float p = x * Echelle + Decalage;
        if (!(p < PositionDerniere)) {
            return Table[Taille - 1];
        }
        if (!(p > 0.0f)) {
            return Table[0];
        }
        const int64_t i = static_cast<int64_t>(p);
        const float f = p - static_cast<float>(i);
        return (1.0f - f) * Table[i] + f * Table[i + 1];
    }
};

// The eight tables of one engine. Construction allocates nothing; Construire allocates and
// fills them (engine Init), Libere frees them (engine Fin, and destruction).
class TablesFonctions {
public:
    TablesFonctions() = default;
    TablesFonctions(const TablesFonctions&) = delete;
    TablesFonctions& operator=(const TablesFonctions&) = delete;
    ~TablesFonctions() { Libere(); }

    // Allocates and fills the eight tables in the order sine, 512^x, 8^x, 64^x, 10^x, 16^x,
    // semitones, tangent. Answers 0, or 1 when memory ran out (after freeing every table).
    int64_t Construire();

    // Frees every table and clears the descriptors; safe to call twice.
    void Libere();

    DescripteurTable Sinus;
    DescripteurTable Puissance512;
    DescripteurTable Puissance8;
    DescripteurTable Puissance64;
    DescripteurTable Puissance10;
    DescripteurTable Puissance16;
    DescripteurTable DemiTons;
    DescripteurTable Tan;
};
