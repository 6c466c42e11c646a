// The preset text writer and the value encoder: the init patch's text byte for byte, the line
// forms, exact bit patterns through the encoder, and a refused write.

#include "PatchTextTestSupport.h"

#include "patchtext/PatchTextEncoder.h"
#include "presets/CPreset.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <vector>

using namespace patchtext_test;

namespace {

std::vector<std::string> Lignes(const std::string& texte) {
    std::vector<std::string> lignes;
    std::istringstream in(texte);
    for (std::string ligne; std::getline(in, ligne);) {
        lignes.push_back(ligne);
    }
    return lignes;
}

std::string Fichier(const std::filesystem::path& chemin) {
    std::ifstream in(chemin, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path Donnees(const std::string& nom) {
    const char* source = std::getenv("FLUXGRID_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "tests/patchtext/data" / nom;
}

TEST(Encoder, EveryByteOfEveryPlaceComesBackExactly) {
    const Encoder& encoder = Encoder::getInstance();
    EXPECT_EQ(&encoder, &Encoder::getInstance());
    for (int place = 0; place < 4; ++place) {
        for (std::uint32_t octet = 0; octet < 256; ++octet) {
            const std::uint32_t motif = octet << (8 * place) | 0x01020304u;
            int e[4];
            encoder.encodeFloat(std::bit_cast<float>(motif), e[0], e[1], e[2], e[3]);
            for (int k = 0; k < 4; ++k) {
                EXPECT_GE(e[k], Encoder::kAjout[k]);
                EXPECT_LE(e[k], 255 * Encoder::kMultiplicateur[k] + Encoder::kAjout[k]);
            }
            float retour = 0.0f;
            ASSERT_TRUE(encoder.decodeFloat(e[0], e[1], e[2], e[3], retour));
            EXPECT_EQ(Bits(retour), motif);
        }
    }
}

TEST(Encoder, SpecialValuesKeepTheirBits) {
    const std::uint32_t motifs[] = {
        0x00000000u, // 0
        0x80000000u, // -0
        0x00000001u, // the smallest denormal
        0x807FFFFFu, // the largest negative denormal
        0x00800000u, // FLT_MIN
        0x7F7FFFFFu, // FLT_MAX
        0xFF7FFFFFu, // -FLT_MAX
        0x7F800000u, // infinity
        0xFF800000u, // -infinity
        0x7FC00000u, // quiet NaN
        0x7F800001u, // signalling NaN with a payload
        0xFFFFFFFFu, // negative NaN, every bit set
    };
    for (std::uint32_t motif : motifs) {
        int e[4];
        Encoder::getInstance().encodeFloat(std::bit_cast<float>(motif), e[0], e[1], e[2], e[3]);
        float retour = 0.0f;
        ASSERT_TRUE(Encoder::getInstance().decodeFloat(e[0], e[1], e[2], e[3], retour));
        EXPECT_EQ(Bits(retour), motif) << std::hex << motif;
    }
}

TEST(Encoder, IntegersThatStandForNoByteDecodeNothing) {
    int e[4];
    Encoder::getInstance().encodeFloat(0.5f, e[0], e[1], e[2], e[3]);
    const int hors[] = {0,
                        -1,
                        Encoder::kAjout[0] - 1,
                        256 * Encoder::kMultiplicateur[0] + Encoder::kAjout[0],
                        std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max()};
    for (int entier : hors) {
        float valeur = 7.0f;
        EXPECT_FALSE(Encoder::getInstance().decodeFloat(entier, e[1], e[2], e[3], valeur)) << entier;
        EXPECT_EQ(valeur, 7.0f);
    }
}

class PatchTextWriterTest : public PatchTextTest {};

// The whole text of the init patch with two attributes and two cables plugged. The golden file is
// part of the format: a change here changes every preset written from now on.
TEST_F(PatchTextWriterTest, InitPatchTextIsTheGoldenFile) {
    CPreset preset;
    preset.ConsiderAttribut("auteur=Zalk");
    preset.ConsiderAttribut("genre=basse=grave");
    Connexions connexions;
    connexions.Branche(588, 0);   // IN_FM1_OSC1 <- OUT_OSC1_SAW
    connexions.Branche(660, 158); // INPUT_VCA1 <- OUT_ZFG_RIGHT
    const std::string texte = Ecrire(RecordInit(), connexions, &preset);
    const std::string golden = Fichier(Donnees("Parametres-init"));
    EXPECT_EQ(texte, golden);
    if (texte != golden) {
        std::ofstream(std::filesystem::temp_directory_path() / "Parametres-init.actual", std::ios::binary)
            << texte;
    }
}

TEST_F(PatchTextWriterTest, LinesTakeTheFormOfTheirRow) {
    PatchRecord record = RecordInit();
    SetParameter(record, 1, 0.5f);
    SetParameter(record, 412, -1.0f);
    SetParameter(record, 345, 0.25f);
    SetParameter(record, 368, 1.0f); // a momentary button: always written as 0
    SetParameter(record, 286, 0.125f);
    SetParameter(record, 287, 0.75f);
    SetParameter(record, 23, 0.3f);
    SetParameter(record, 573, 12.0f); // the record's cable value is not what is written
    Connexions connexions;
    connexions.Branche(588, 0);
    connexions.Branche(589, 48); // an output without a name
    CPreset sansAttribut;
    const std::vector<std::string> lignes = Lignes(Ecrire(record, connexions, &sansAttribut));

    ASSERT_EQ(lignes.size(), 3u + 835u);
    EXPECT_EQ(lignes[0], "Nom du fichier      : Usine");
    EXPECT_EQ(lignes[1], "Nom de la banque    : Basses");
    EXPECT_EQ(lignes[2], "Nom de l'instrument : Init");
    const std::set<std::string> attendues = {
        "TEMPS_SLOP_VCA1 5.000000e-01",
        "TRANCHE2U_1 -1.000000e+00",
        "COARSE_BENDER_FILTRE 2.500000e-01",
        "SET_LIGNE1_SEQUENCEUR 0.000000e+00",
        "CHORUS_DRY 7.500000e-01",
        "CHORUS_WET 1.250000e-01",
        "IN_RM1_FILTRE1 None",
        "IN_FM1_OSC1 OUT_OSC1_SAW",
        "IN_FM2_OSC1 None",
    };
    std::map<std::string, int> compte;
    std::vector<std::string> sustainAux2;
    for (std::size_t i = 3; i < lignes.size(); ++i) {
        const std::string motCle = lignes[i].substr(0, lignes[i].find(' '));
        ++compte[motCle];
        if (motCle == "NIVEAU_SUSTAIN_AUX2") {
            sustainAux2.push_back(lignes[i].substr(motCle.size() + 1));
        }
    }
    for (const std::string& ligne : attendues) {
        EXPECT_NE(std::find(lignes.begin(), lignes.end(), ligne), lignes.end()) << ligne;
    }
    EXPECT_EQ(lignes[3].rfind("TEMPS_ATTAQUE_VCA1 ", 0), 0u);
    // Every keyword of the table, once, or four times for an encoded parameter; nothing else.
    EXPECT_EQ(compte.size(), 790u);
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        if (*MotCle(index) != '\0') {
            EXPECT_EQ(compte[MotCle(index)], EstParametreCode(index) ? 4 : 1) << index;
        }
    }

    // Index 23: four lines, decoded in their order to the exact float.
    ASSERT_EQ(sustainAux2.size(), 4u);
    float valeur = 0.0f;
    ASSERT_TRUE(Encoder::getInstance().decodeFloat(std::stoi(sustainAux2[0]), std::stoi(sustainAux2[1]),
                                                   std::stoi(sustainAux2[2]), std::stoi(sustainAux2[3]),
                                                   valeur));
    EXPECT_EQ(Bits(valeur), Bits(0.3f));
}

// A write the stream refuses is reported, and the file that was there stays as it was.
TEST_F(PatchTextWriterTest, RefusedWriteIsReportedAndTheOldTextStays) {
    put("ecrit", "ancien texte");
    ops.limitWrites(100);
    CJuceFileIO fichier(&settings);
    ASSERT_EQ(fichier.Open("ecrit", "wb"), 0);
    Connexions connexions;
    const int resultat =
        EcrireTextePatch(fichier, RecordInit(), connexions, "Usine", "Basses", "Init", nullptr);
    EXPECT_LT(resultat, 0);
    EXPECT_NE(fichier.Close(), 0);
    EXPECT_EQ(get("ecrit"), "ancien texte");
}

} // namespace
