// The engine's sound, to the bit: a hash of every output sample of the full and the typical
// patch (PatchsModZalk.h) at 44.1, 96 and 48 kHz over 3,000 blocks, against the hash recorded from
// the plain (unoptimised) code. Any change to the arithmetic of a module on these paths, even its
// order of operations, changes the hash; an optimisation must leave it as it is.
//
// The render holds every voice for 2,000 blocks, then releases every other voice, so that the
// last 1,000 blocks also run the path of voices falling silent and staying silent.
//
// Each patch runs once per instruction set (the test's name ends with it; a set this processor
// lacks is skipped), so every form of every routine on these paths is held to the same hash.
#include "../NiveauxEssai.h"
#include "PatchsModZalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kBlocs = 3000;
constexpr int64_t kRelache = 2000;

// FNV-1a over the bit patterns of both outputs, block by block.
uint64_t Hache(std::unique_ptr<CModZalk> (*patch)(float), float freqEch, int64_t voix) {
    auto m = patch(freqEch);
    std::vector<float> g(kNbrEchSynthese), d(kNbrEchSynthese);
    uint64_t h = 14695981039346656037ull;
    const auto ajoute = [&h](const std::vector<float>& x) {
        for (float e : x) {
            uint32_t bits;
            std::memcpy(&bits, &e, sizeof bits);
            for (int octet = 0; octet < 4; ++octet) {
                h ^= (bits >> (8 * octet)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    };
    for (int64_t b = 0; b < kBlocs; ++b) {
        if (b == kRelache)
            for (int64_t v = 0; v < voix; v += 2)
                patchs::Envoie(*m, 1, [&](ParamModZalk& p) {
                    p.Etat = 4;
                    p.Note = 36 + v * 2; // as patchs::Joue plays them
                });
        m->Synthese(g.data(), d.data());
        ajoute(g);
        ajoute(d);
    }
    return h;
}

class Empreinte : public niveaux::ParNiveau {};

// The full patch, one rate to a test (the longest renders).
TEST_P(Empreinte, TheFullPatchSoundsAsItAlwaysDidAt44100) {
    EXPECT_EQ(Hache(patchs::Complet, 44100.0f, 32), 0xa80231bdd4087d24ull);
}

TEST_P(Empreinte, TheFullPatchSoundsAsItAlwaysDidAt96000) {
    EXPECT_EQ(Hache(patchs::Complet, 96000.0f, 32), 0xe100c1c9f4e4bab6ull);
}

TEST_P(Empreinte, TheFullPatchSoundsAsItAlwaysDidAt48000) {
    EXPECT_EQ(Hache(patchs::Complet, 48000.0f, 32), 0x3ce6dbb8a3be4e03ull); // the oscillators' middle band
}

TEST_P(Empreinte, TheTypicalPatchSoundsAsItAlwaysDid) {
    EXPECT_EQ(Hache(patchs::Typique, 44100.0f, 8), 0xc7f077df9dfd4310ull);
    EXPECT_EQ(Hache(patchs::Typique, 96000.0f, 8), 0x4bc274029e895fe4ull);
    EXPECT_EQ(Hache(patchs::Typique, 48000.0f, 8), 0x8cd96616fccdb12dull);
}

NIVEAUX_INSTANCIE(Empreinte);

} // namespace
