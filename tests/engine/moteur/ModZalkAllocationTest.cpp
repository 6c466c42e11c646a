// Allocation failure in CModZalk::Init, injected at its allocations in turn.
//
// The engine and its modules allocate only with new (std::nothrow). This test program replaces
// the global allocation functions (malloc and free underneath, which AddressSanitizer watches
// for leaks and double frees): the nothrow forms count the allocations, refuse the chosen one,
// and remember every block they gave until it is freed. After a refused allocation Init must
// answer 1 with every block it took given back, and the engine must stay inert.
//
// Init makes about 5000 allocations, most of them the same call repeated for each voice, output
// or instance. Refusing every one takes minutes under AddressSanitizer, so the test refuses, for
// every allocation site (the call stack that reaches the allocation), its first and its last
// allocation: the first and last voice of each loop, the first and last instance of each module
// type. FLUXGRID_ALLOCATION_TOUTES=1 in the environment refuses every allocation instead.
#include "BancModZalk.h"

#include <gtest/gtest.h>

#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

namespace {

// Refusal countdown: the allocation after `gRefus` granted ones fails; -1 grants everything.
int64_t gRefus = -1;
int64_t gNbrAllocations = 0;

// Call-site signatures of the allocations, while `gTrace` is set.
constexpr int64_t kMaxTrace = 1 << 14;
constexpr int kProfondeur = 10;
bool gTrace = false;
uintptr_t gSignatures[kMaxTrace];

// Blocks given by the nothrow forms and not freed yet (only the engine uses those forms here).
constexpr int64_t kMaxVivants = 1 << 14;
void* gVivants[kMaxVivants];
int64_t gNbrVivants = 0;
bool gDebordement = false;

uintptr_t Signature() {
    void* pile[kProfondeur];
    const int n = backtrace(pile, kProfondeur);
    uintptr_t h = 1469598103934665603u;
    for (int i = 0; i < n; ++i) {
        h = (h ^ reinterpret_cast<uintptr_t>(pile[i])) * 1099511628211u;
    }
    return h;
}

void* AlloueSansException(std::size_t taille) {
    if (gTrace && gNbrAllocations < kMaxTrace) {
        gSignatures[gNbrAllocations] = Signature();
    }
    ++gNbrAllocations;
    if (gRefus >= 0 && gRefus-- == 0) {
        return nullptr;
    }
    void* p = std::malloc(taille == 0 ? 1 : taille);
    if (p != nullptr) {
        if (gNbrVivants < kMaxVivants) {
            gVivants[gNbrVivants++] = p;
        } else {
            gDebordement = true;
        }
    }
    return p;
}

void* Alloue(std::size_t taille) {
    void* p = std::malloc(taille == 0 ? 1 : taille);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void Libere(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    for (int64_t i = gNbrVivants - 1; i >= 0; --i) {
        if (gVivants[i] == p) {
            gVivants[i] = gVivants[--gNbrVivants];
            break;
        }
    }
    std::free(p);
}

} // namespace

void* operator new(std::size_t taille) {
    return Alloue(taille);
}
void* operator new[](std::size_t taille) {
    return Alloue(taille);
}
void* operator new(std::size_t taille, const std::nothrow_t&) noexcept {
    return AlloueSansException(taille);
}
void* operator new[](std::size_t taille, const std::nothrow_t&) noexcept {
    return AlloueSansException(taille);
}
void operator delete(void* p) noexcept {
    Libere(p);
}
void operator delete[](void* p) noexcept {
    Libere(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Libere(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Libere(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Libere(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Libere(p);
}

namespace {

using namespace moteur;

// Number of nothrow allocations of a successful Init (with the blocks it keeps).
int64_t AllocationsInit(CModZalk& m, const ParamModZalk& p) {
    const int64_t avant = gNbrAllocations;
    EXPECT_EQ(m.Init(p), 0);
    return gNbrAllocations - avant;
}

// The allocations to refuse, among the `total` of an Init traced from allocation 0.
std::vector<int64_t> Rangs(int64_t total) {
    std::vector<int64_t> rangs;
    const char* toutes = std::getenv("FLUXGRID_ALLOCATION_TOUTES");
    if (toutes != nullptr && toutes[0] == '1') {
        for (int64_t r = 0; r < total; ++r) {
            rangs.push_back(r);
        }
        return rangs;
    }
    std::map<uintptr_t, std::pair<int64_t, int64_t>> sites; // first and last allocation of each site
    for (int64_t r = 0; r < total; ++r) {
        auto [it, nouveau] = sites.try_emplace(gSignatures[r], r, r);
        if (!nouveau) {
            it->second.second = r;
        }
    }
    for (const auto& [signature, premierDernier] : sites) {
        rangs.push_back(premierDernier.first);
        if (premierDernier.second != premierDernier.first) {
            rangs.push_back(premierDernier.second);
        }
    }
    std::sort(rangs.begin(), rangs.end());
    return rangs;
}

TEST(ModZalkAllocation, InitGivesEverythingBackWhenAnyAllocationFailsAndStaysInert) {
    ParamModZalk p;
    p.NbrCanaux = 2;
    auto m = std::make_unique<CModZalk>();
    const int64_t vivantsAvant = gNbrVivants;
    gNbrAllocations = 0;
    gTrace = true;
    const int64_t total = AllocationsInit(*m, p);
    gTrace = false;
    ASSERT_GT(total, 100);
    ASSERT_LE(total, kMaxTrace);
    m->Fin();
    EXPECT_EQ(gNbrVivants, vivantsAvant) << "Fin gives back every block of Init";

    const std::vector<int64_t> rangs = Rangs(total);
    RecordProperty("refused", static_cast<int>(rangs.size()));
    RecordProperty("allocations", static_cast<int>(total));
    for (int64_t rang : rangs) {
        SCOPED_TRACE(testing::Message() << "allocation " << rang << " of " << total << " refused");
        gRefus = rang;
        const int64_t resultat = m->Init(p);
        gRefus = -1;
        ASSERT_EQ(resultat, 1);
        ASSERT_EQ(gNbrVivants, vivantsAvant) << "blocks kept after a failed Init";
        // Inert: no call reaches a missing buffer.
        ASSERT_EQ(m->EstInitialise(), 0);
        ASSERT_EQ(m->GetAdrOutput(CModZalk::kLocalVelocite, 0), nullptr);
        NoteOn(*m, 60);
        m->PanicReStart();
        m->Fin();
        ASSERT_EQ(gNbrVivants, vivantsAvant);
    }
    // A later Init succeeds.
    EXPECT_EQ(AllocationsInit(*m, p), total);
    NoteOn(*m, 60);
    EXPECT_EQ(m->GetToucheEnfoncee(0), 1);
    m->Fin();
    EXPECT_EQ(gNbrVivants, vivantsAvant);
    EXPECT_FALSE(gDebordement);
}

} // namespace
