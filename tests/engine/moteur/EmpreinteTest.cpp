// The engine's sound: the full and the typical patch (PatchsModZalk.h) at 44.1, 96 and 48 kHz over
// 3,000 blocks, rendered once as a reference, then once for each instruction set.
//   - The reference render takes the plain form of every routine (every switch of ReglagesEssai
//     on, the base instruction set). It is held to the bit: a hash of every output sample against
//     the hash recorded from it, so any change to the arithmetic of a plain form shows.
//   - The fast render takes the forms the product runs, with one instruction set imposed (each
//     set in turn, the base, AVX2 and AVX-512; a set this processor lacks is left out with a
//     message, never run as another). Its samples may differ from the reference in their last
//     bits: the typical patch by at most 1e-6 of full scale (-120 dB) each, the full patch by at
//     most 1e-5 (-100 dB): the ladder's short step rounds elsewhere than its plain step, its
//     resonance carries that on, and the full patch's sum runs far above full scale (it came
//     within 5.8e-6).
// The reference does not depend on the set imposed on the fast render: one reference serves the
// three sets, in one test per patch and rate.
//
// The render holds every voice for 2,000 blocks, then releases every other voice, so that the
// last 1,000 blocks also run the path of voices falling silent and staying silent.
#include "../NiveauxEssai.h"
#include "PatchsModZalk.h"
#include "engine/ReglagesEssai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kBlocs = 3000;
constexpr int64_t kRelache = 2000;
constexpr double kEcartTypique = 1e-6;
constexpr double kEcartComplet = 1e-5;

using Patch = std::unique_ptr<CModZalk> (*)(float);

// Both outputs of every block, one after the other.
std::vector<float> Rendu(Patch patch, float freqEch, int64_t voix) {
    auto m = patch(freqEch);
    std::vector<float> y(static_cast<size_t>(2 * kBlocs * kNbrEchSynthese));
    for (int64_t b = 0; b < kBlocs; ++b) {
        if (b == kRelache) {
            for (int64_t v = 0; v < voix; v += 2) {
                patchs::Envoie(*m, 1, [&](ParamModZalk& p) {
                    p.Etat = 4;
                    p.Note = 36 + v * 2; // as patchs::Joue plays them
                });
            }
        }
        float* g = y.data() + 2 * b * kNbrEchSynthese;
        m->Synthese(g, g + kNbrEchSynthese);
    }
    return y;
}

// The render with every routine in its plain form.
std::vector<float> RenduReference(Patch patch, float freqEch, int64_t voix) {
    GardeEssai garde;
    sEssai.AdsrVoieParVoie = true;
    sEssai.BodshiftVoieParVoie = true;
    sEssai.FiltrageVoieParVoie = true;
    sEssai.EchelleEtageParEtage = true;
    sEssai.NoiseVoieParVoie = true;
    sEssai.VcaVoieParVoie = true;
    sEssai.OscillateurPasParPas = true;
    sEssai.OscillateurSansRaccourcis = true;
    sEssai.RingModEchantillonParEchantillon = true;
    sEssai.SuperMixeSansRaccourcis = true;
    sEssai.LignesSansSilence = true;
    sEssai.WaveShapeNonReplie = true;
    jeu::NiveauImpose base(jeu::Niveau::Base);
    return Rendu(patch, freqEch, voix);
}

// FNV-1a over the bit patterns of the samples.
uint64_t Hache(const std::vector<float>& y) {
    uint64_t h = 14695981039346656037ull;
    for (float e : y) {
        uint32_t bits;
        std::memcpy(&bits, &e, sizeof bits);
        for (int octet = 0; octet < 4; ++octet) {
            h ^= (bits >> (8 * octet)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// The difference between the fast render and the reference, within `ecartMax` of full scale.
void Compare(const std::vector<float>& rapide, const std::vector<float>& reference, float freqEch,
             double ecartMax) {
    ASSERT_EQ(rapide.size(), reference.size());
    double ecart = 0.0;
    size_t pire = 0;
    for (size_t i = 0; i < rapide.size(); ++i) {
        const double d = std::fabs(static_cast<double>(rapide[i]) - static_cast<double>(reference[i]));
        if (!(d <= ecart)) { // a NaN on either side counts as the worst
            ecart = std::isnan(d) ? INFINITY : d;
            pire = i;
        }
    }
    EXPECT_LE(ecart, ecartMax) << freqEch << " Hz: sample " << pire << " of block "
                               << pire / (2 * kNbrEchSynthese) << " is " << rapide[pire] << ", the reference "
                               << reference[pire];
}

// The reference's hash, then the fast render with each instruction set this processor runs
// against it.
void Verifie(Patch patch, float freqEch, int64_t voix, uint64_t empreinte, double ecartMax) {
    const std::vector<float> reference = RenduReference(patch, freqEch, voix); // at the base level
    EXPECT_EQ(Hache(reference), empreinte) << freqEch << " Hz: the plain forms no longer sound as they did";
    niveaux::ChaqueNiveau([&] { Compare(Rendu(patch, freqEch, voix), reference, freqEch, ecartMax); });
}

// The full patch, one rate to a test (the longest renders). Its loudest passages go beyond the
// output's ceiling of +-8, which holds them there: its hashes are those of the held output.
TEST(Empreinte, TheFullPatchStaysWithinAHundredThousandthOfItsReferenceAt44100) {
    Verifie(patchs::Complet, 44100.0f, 32, 0x1ad60a662e7dafd2ull, kEcartComplet);
}

TEST(Empreinte, TheFullPatchStaysWithinAHundredThousandthOfItsReferenceAt96000) {
    Verifie(patchs::Complet, 96000.0f, 32, 0xcfa80407bf236a9aull, kEcartComplet);
}

TEST(Empreinte, TheFullPatchStaysWithinAHundredThousandthOfItsReferenceAt48000) {
    // The oscillators' middle band.
    Verifie(patchs::Complet, 48000.0f, 32, 0x131f0ad769c32dc7ull, kEcartComplet);
}

TEST(Empreinte, TheTypicalPatchStaysWithinAMillionthOfItsReference) {
    Verifie(patchs::Typique, 44100.0f, 8, 0xc7f077df9dfd4310ull, kEcartTypique);
    Verifie(patchs::Typique, 96000.0f, 8, 0x4bc274029e895fe4ull, kEcartTypique);
    Verifie(patchs::Typique, 48000.0f, 8, 0x8cd96616fccdb12dull, kEcartTypique);
}

} // namespace
