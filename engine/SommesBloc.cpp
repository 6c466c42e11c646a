// Instruction set of the block sums (SommesBloc.h).
#include "engine/SommesBloc.h"

namespace sommes {

namespace {

int64_t NiveauProcesseur() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return kNiveauAvx512;
    if (__builtin_cpu_supports("avx2"))
        return kNiveauAvx2;
    return kNiveauBase;
}

} // namespace

int64_t NiveauMachine() {
    static const int64_t niveau = NiveauProcesseur();
    return niveau;
}

} // namespace sommes
