// The engine's function tables (TablesFonctions.h): sine, the exponentials 512^x, 8^x, 64^x, 10^x
// and 16^x over -3..3, the semitone ratios 2^((i - 508) / 12) and tan over 0..pi/2, each entry
// computed in double precision from its formula and stored as a float; built all at once, or
// none when memory runs out.
#include "engine/TablesFonctions.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace {

// 2pi and pi/2 as single-precision values, as the tables' arguments use them.
constexpr float kDeuxPiFloat = 6.2831855f;
constexpr float kPiSurDeuxFloat = 1.5707964f;

// Allocates `entrees` floats (nothing on failure) and describes them with `taille` and bounds.
float* Alloue(DescripteurTable& d, int64_t entrees, int64_t taille, float min, float max) {
    float* table = new (std::nothrow) float[static_cast<size_t>(entrees)];
    if (table == nullptr) {
        return nullptr;
    }
    d.Table = table;
    d.Taille = taille;
    d.Min = min;
    d.Max = max;
    return table;
}

// base^(-3 + 6 i / n) for i = 0..n-1.
bool ConstruitPuissance(DescripteurTable& d, double base) {
    float* t = Alloue(d, kTailleTableFonction, kTailleTableFonction, -3.0f, 3.0f);
    if (t == nullptr) {
        return false;
    }
    for (int64_t i = 0; i < kTailleTableFonction; ++i) {
        t[i] = static_cast<float>(
            std::pow(base, -3.0 + 6.0 * static_cast<double>(i) / static_cast<double>(kTailleTableFonction)));
    }
    return true;
}

bool ConstruitSinus(DescripteurTable& d) {
    float* t = Alloue(d, kTailleTableSinus + 1, kTailleTableSinus, 0.0f, kDeuxPiFloat);
    if (t == nullptr) {
        return false;
    }
    for (int64_t i = 0; i < kTailleTableSinus; ++i) {
        t[i] = static_cast<float>(std::sin(static_cast<double>(kDeuxPiFloat) * static_cast<double>(i) /
                                           static_cast<double>(kTailleTableSinus)));
    }
    t[kTailleTableSinus] = t[0];
    return true;
}

bool ConstruitDemiTons(DescripteurTable& d) {
    float* t = Alloue(d, kTailleTableDemiTons, kTailleTableDemiTons, 0.0f, 0.0f);
    if (t == nullptr) {
        return false;
    }
    const double s = std::pow(2.0, 1.0 / 12.0);
    for (int64_t i = 0; i < kTailleTableDemiTons; ++i) {
        t[i] = static_cast<float>(std::pow(s, static_cast<double>(i - kCentreTableDemiTons)));
    }
    return true;
}

bool ConstruitTan(DescripteurTable& d) {
    float* t = Alloue(d, kTailleTableFonction, kTailleTableFonction, 0.0f, kPiSurDeuxFloat);
    if (t == nullptr) {
        return false;
    }
    for (int64_t i = 0; i < kTailleTableFonction; ++i) {
        t[i] = static_cast<float>(std::tan(static_cast<double>(kPiSurDeuxFloat) * static_cast<double>(i) /
                                           static_cast<double>(kTailleTableFonction)));
    }
    return true;
}

} // namespace

int64_t TablesFonctions::Construire() {
    Libere();
    const bool ok = ConstruitSinus(Sinus) && ConstruitPuissance(Puissance512, 512.0) &&
                    ConstruitPuissance(Puissance8, 8.0) && ConstruitPuissance(Puissance64, 64.0) &&
                    ConstruitPuissance(Puissance10, 10.0) && ConstruitPuissance(Puissance16, 16.0) &&
                    ConstruitDemiTons(DemiTons) && ConstruitTan(Tan);
    if (!ok) {
        Libere();
        return 1;
    }
    return 0;
}

void TablesFonctions::Libere() {
    for (DescripteurTable* d :
         {&Sinus, &Puissance512, &Puissance8, &Puissance64, &Puissance10, &Puissance16, &DemiTons, &Tan}) {
        delete[] d->Table;
        *d = DescripteurTable{};
    }
}
