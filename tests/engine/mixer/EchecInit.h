// Allocation-failure check shared by the mixer, LFO, noise and sample-and-hold tests.
#pragma once

#include "../enveloppe-ampli/Banc.h"
#include "engine/ReglagesEssai.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace banc {

// Makes allocation number `rang` of a fresh module's Init fail through the test hook
// (ReglagesEssai::RefuseAllocation) and checks the contract: Init answers 1, the output records hold no
// storage, the per-block method renders nothing without faulting, and a second Init succeeds.
//   init(m) -> Init's answer;  sortie(m) -> an output record;  gestion(m) renders one block.
template <class Module, class Init, class Sortie, class Gestion>
void VerifieEchecInit(int64_t rang, Init init, Sortie sortie, Gestion gestion) {
    SCOPED_TRACE(testing::Message() << "allocation " << rang << " refused");
    Module m;
    {
        GardeEssai garde;
        sEssai.RefuseAllocation = Refuse;
        Refus = rang;
        EXPECT_EQ(init(m), 1);
    }
    Refus = -1;
    EXPECT_EQ(sortie(m)->Echantillons, nullptr);
    gestion(m);
    EXPECT_EQ(init(m), 0);
}

} // namespace banc
