// Tests run once per instruction set of the engine's routines with several forms:
//
//     class MaSuite : public niveaux::ParNiveau {};
//     TEST_P(MaSuite, Cas) { ... }           // runs with GetParam() imposed
//     NIVEAUX_INSTANCIE(MaSuite);            // ctest: Niveaux/MaSuite.Cas/base, .../avx2, .../avx512
//
// A level this processor lacks is skipped with a message, never run as another level.
//
// A test whose every level checks against the same costly work (a reference render) does that
// work once, then runs each level in turn:
//
//     TEST(MaSuite, Cas) {
//         const auto reference = ...;
//         niveaux::ChaqueNiveau([&] { ... }); // each level imposed in turn, named in failures
//     }
#pragma once

#include "engine/JeuInstructions.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <ostream>
#include <string>

namespace jeu {

// The level's name in test listings and messages (ctest names the tests with it).
inline void PrintTo(Niveau n, std::ostream* os) {
    *os << Nom(n);
}

} // namespace jeu

namespace niveaux {

class ParNiveau : public testing::TestWithParam<jeu::Niveau> {
protected:
    void SetUp() override {
        if (!jeu::Disponible(GetParam())) {
            GTEST_SKIP() << "this processor lacks the " << jeu::Nom(GetParam()) << " instruction set";
        }
        Impose.emplace(GetParam());
        RecordProperty("instruction_set", jeu::Nom(GetParam()));
    }
    void TearDown() override { Impose.reset(); }

private:
    std::optional<jeu::NiveauImpose> Impose;
};

// Runs `cas` once for each level, that level imposed, its name on every failure inside; a level
// this processor lacks is left out with a message. The levels run are recorded in the test's
// properties.
template <typename Cas> void ChaqueNiveau(Cas&& cas) {
    std::string essayes;
    for (const jeu::Niveau n : jeu::kNiveaux) {
        if (!jeu::Disponible(n)) {
            std::cout << "this processor lacks the " << jeu::Nom(n) << " instruction set: not run\n";
            continue;
        }
        SCOPED_TRACE(std::string("instruction set ") + jeu::Nom(n));
        jeu::NiveauImpose impose(n);
        cas();
        essayes += (essayes.empty() ? "" : " ") + std::string(jeu::Nom(n));
    }
    testing::Test::RecordProperty("instruction_sets", essayes);
}

} // namespace niveaux

// Every level, and every level above the base (for a test comparing a level with the base).
#define NIVEAUX_INSTANCIE(Suite) INSTANTIATE_TEST_SUITE_P(Niveaux, Suite, testing::ValuesIn(jeu::kNiveaux))
#define NIVEAUX_INSTANCIE_AU_DESSUS_DE_LA_BASE(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Niveaux, Suite, testing::Values(jeu::Niveau::Avx2, jeu::Niveau::Avx512))
