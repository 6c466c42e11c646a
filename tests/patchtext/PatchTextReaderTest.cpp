// The preset text reader: its keyword resolution against the keyword table, a write-and-read round
// trip of every stored parameter, the header, and a table of damaged texts that must load without
// a fault and with a defined result.

#include "PatchTextTestSupport.h"

#include "parameters/ParameterTable.h"
#include "patchtext/PatchTextEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <vector>

using namespace patchtext_test;

namespace {

// Indices the tests treat as momentary buttons. AffecteParametre must refuse each of them, and the
// round trip leaves them at the init patch's value.
constexpr int kBoutons[] = {358, 359, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378};

// A linear search is enough for the thirteen entries.
bool Bouton(int index) {
    return std::find(std::begin(kBoutons), std::end(kBoutons), index) != std::end(kBoutons);
}

// The four lines of an encoded parameter.
std::string LignesCodees(const std::string& motCle, float valeur) {
    // Takes the encoder's four integers for valeur, in order.
    int e[4];
    Encoder::getInstance().encodeFloat(valeur, e[0], e[1], e[2], e[3]);
    std::string texte;
    for (int k = 0; k < 4; ++k) {
        // Repeats the same keyword on each of the four lines, so the reader sees one encoded
        // group. The damaged cases cut this text mid-group or drop its final line end.
        texte += motCle + " " + std::to_string(e[k]) + "\n";
    }
    return texte;
}

// Every keyword must resolve to its own table index, except the mixer keywords. Cable rows carry
// an input index, and every keyword except a button is stored into its slot.
TEST(PatchTextKeywords, ResolutionFollowsTheKeywordTable) {
    int types = 0, stockes = 0;
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        const char* motCle = MotCle(index);
        // An index with an empty keyword has no text form and is skipped.
        if (*motCle == '\0') {
            continue;
        }
        // Primed with 99 so the test sees that GetTypeParametre always overwrites trouve.
        long trouve = 99;
        const long type = GetTypeParametre(motCle, trouve);
        // For mixer keywords (526..572) GetTypeParametre reports -1, yet AffecteParametre still
        // stores them. The stockes count below depends on that.
        const bool mixeur = index >= 526 && index <= 572;
        EXPECT_EQ(trouve, mixeur ? -1 : index) << motCle;
        // A non-negative type comes back exactly for cable rows, and it must equal that row's
        // input index.
        EXPECT_EQ(type >= 0, Genre(index) == GenreLigne::Cable) << motCle;
        if (type >= 0) {
            EXPECT_EQ(type, GetIndexEntree(index));
        }
        types += trouve >= 0 ? 1 : 0;

        // Stored into its own slot, but for the crossed chorus pair and the momentary buttons.
        PatchRecord record = RecordInit();
        // 123.0f differs from the init patch, so finding it in the slot proves the store happened.
        const bool stocke = AffecteParametre(record, motCle, 123.0f);
        EXPECT_EQ(stocke, !Bouton(index)) << motCle;
        // CHORUS_DRY and CHORUS_WET store into each other's slot. Index 286's keyword lands in 287
        // and 287's in 286.
        const int cible = index == 286 ? 287 : index == 287 ? 286 : index;
        if (stocke) {
            EXPECT_EQ(GetParameter(record, cible), 123.0f) << motCle;
            ++stockes;
        }
    }
    // 743 resolved keywords plus the 47 mixer keywords make 790 non-empty keywords. Storing
    // excludes the 13 buttons: 790 - 13 = 777.
    EXPECT_EQ(types, 743);
    EXPECT_EQ(stockes, 777);

    // The menu keywords resolve to an index but are never stored.
    const std::pair<const char*, long> menus[] = {
        {"FICHIER_MENU", 696}, {"BANQUE_MENU", 697}, {"INSTRUMENT_MENU", 698}};
    for (const auto& [motCle, index] : menus) {
        long trouve = -1;
        EXPECT_EQ(GetTypeParametre(motCle, trouve), -1);
        EXPECT_EQ(trouve, index);
        PatchRecord record = RecordInit();
        EXPECT_FALSE(AffecteParametre(record, motCle, 0.5f));
    }
    // Unknown names are the empty name, a lowercase form, a missing digit, a trailing extra
    // character and a header word. Each must reset trouve from 5 to -1.
    for (const char* inconnu :
         {"", "temps_attaque_vca1", "TEMPS_ATTAQUE_VCA", "TEMPS_ATTAQUE_VCA1X", "Nom"}) {
        long trouve = 5;
        EXPECT_EQ(GetTypeParametre(inconnu, trouve), -1) << inconnu;
        EXPECT_EQ(trouve, -1);
        PatchRecord record = RecordInit();
        EXPECT_FALSE(AffecteParametre(record, inconnu, 0.5f));
    }
}

// NomSortie returns null for an id without a name; only named ids are checked.
TEST(PatchTextKeywords, OutputNamesLeadBackToTheirIds) {
    for (long id = 0; id < kNbrSorties; ++id) {
        if (const char* nom = NomSortie(id)) {
            EXPECT_EQ(GetIndexSortie(nom), id) << nom;
        }
    }
    EXPECT_EQ(GetIndexSortie("OUT_TRIGG_ON_CLAVIER"), 77); // output 77's second name
    for (const char* autre :
         {"None", "", "OUT_OSC1", "OUT_OSC1_SAWX", "out_osc1_saw", "out_trigg_on_clavier"}) {
        // Lowercase forms fail, so the name lookup is case-sensitive.
        EXPECT_EQ(GetIndexSortie(autre), -1) << autre;
    }
    EXPECT_EQ(GetIndexSortie(nullptr), -1);
}

class PatchTextReaderTest : public PatchTextTest {};

// A record unlike the init patch in every slot, written and read back into the init patch.
TEST_F(PatchTextReaderTest, WrittenRecordReadsBackIntoTheSameSlots) {
    // A fixed seed keeps the record, and any failure, the same on every run.
    std::mt19937 hasard(2024);
    std::uniform_real_distribution<float> unite(0.0f, 1.0f);
    PatchRecord source = RecordInit();
    Connexions connexions;
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        if (Genre(index) == GenreLigne::Cable) {
            // hasard() % 161 gives 0..160, minus 2 gives -2..158. The output goes both into the
            // connection table and into the record's slot.
            const long sortie = static_cast<long>(hasard() % 161) - 2; // -2 (a stopper) .. 158
            connexions.Branche(index, sortie);
            SetParameter(source, index, static_cast<float>(sortie));
        } else {
            SetParameter(source, index, unite(hasard));
        }
    }
    // The encoded parameters carry any bit pattern; the reader settles what lies outside the
    // parameter's range as setParameter does.
    SetParameter(source, 0, -0.0f);
    SetParameter(source, 23, std::bit_cast<float>(0x00000001u));
    SetParameter(source, 46, std::numeric_limits<float>::quiet_NaN());
    SetParameter(source, 69, -FLT_MAX);
    SetParameter(source, 92, std::numeric_limits<float>::infinity());
    SetParameter(source, 412, -1.0f);
    SetParameter(source, 413, 7.0f);

    const PatchRecord init = RecordInit();
    // Writes with the connections, then reads the text into a fresh init patch.
    const PatchRecord lu = LireInit(Ecrire(source, connexions));
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        // The expected value after reading is the written one as AdmitValue settles it against the
        // init patch's value.
        const float ecrit = AdmitValue(index, GetParameter(source, index), GetParameter(init, index));
        const float relu = GetParameter(lu, index);
        if (Genre(index) == GenreLigne::Position || Genre(index) == GenreLigne::SansMotCle || Bouton(index)) {
            EXPECT_EQ(Bits(relu), Bits(GetParameter(init, index))) << index; // left to the init patch
        } else if (Genre(index) == GenreLigne::Cable) {
            // The cable line carries the output name taken from connexions. A named id reads back
            // as that id; anything else reads back as -1.
            const bool nommee = NomSortie(static_cast<long>(ecrit)) != nullptr;
            EXPECT_EQ(relu, nommee ? ecrit : -1.0f) << index; // no name (none, 48, a stopper): unplugged
        } else if (EstParametreCode(index)) {
            EXPECT_EQ(Bits(relu), Bits(ecrit)) << index;
        } else {
            // With ecrit at zero the tolerance is zero, so an exact match is needed.
            EXPECT_NEAR(relu, ecrit, std::fabs(ecrit) * 1e-6f) << index; // "%e": seven significant digits
        }
    }
}

// Header names, comments and attributes are taken only before the first parameter line. After it,
// "Nom" and "@ATTR" become unknown keywords whose value is skipped.
TEST_F(PatchTextReaderTest, HeaderLinesAttributesAndCommentsComeBeforeTheParameters) {
    Attributs attributs;
    PatchRecord record = RecordInit();
    Lire("Nom du fichier      : Usine\n"
         "# un commentaire\n"
         "@ATTR auteur=Zalk\n"
         "@ATTR sansEgal\n"
         "@ATTR " +
             std::string(40, 'a') +
             "=trop-long\n"
             "Nom de l'instrument : Init\n"
             "TEMPS_SLOP_VCA1 2.500000e-01\n"
             "Nom 0.5\n"          // after the first parameter: a keyword like any other
             "@ATTR apres=coup\n" // "@ATTR" taken as a keyword, "apres=coup" as its value
             "TEMPS_DECAY_VCA1 7.500000e-01\n",
         record, &attributs);
    // Only two attributes arrive. The one with a 40-character name is dropped, and the "@ATTR"
    // after the first parameter is never handed over.
    EXPECT_EQ(attributs.lus, (std::vector<std::string>{"auteur=Zalk", "sansEgal"}));
    EXPECT_EQ(GetParameter(record, 1), 0.25f);
    EXPECT_EQ(GetParameter(record, 2), 0.75f);
}

// A damaged or foreign text: each loads without a fault; the listed parameters end as given, every
// other one keeps the init patch's value.
struct CasAbime {
    const char* nom;
    std::string texte;
    // An index absent from the map, or mapped to nullopt, must keep the init patch's value bit for
    // bit.
    std::map<int, std::optional<float>> attendu; // nullopt: the init patch's value
};

// Bytes of a literal, zero bytes included.
template <std::size_t N> std::string Octets(const char (&texte)[N]) {
    // Takes N - 1 bytes: the literal's closing zero is dropped, but zero bytes inside it are kept,
    // where a const char* constructor would stop at the first.
    return std::string(texte, N - 1);
}

std::vector<CasAbime> CasAbimes() {
    // 300 characters, longer than any keyword or output name in the table.
    const std::string longMot(300, 'A');
    // A final plain value without a line end is dropped, as in "cut file", whereas a final encoded
    // group without one is taken. A readable value followed by an unreadable one for the same
    // keyword leaves the init value.
    std::vector<CasAbime> cas = {
        {"empty", "", {}},
        {"header only", "Nom du fichier      : A\nNom de la banque    : B\nNom de l'instrument : C\n", {}},
        {"no header", "TEMPS_SLOP_VCA1 2.500000e-01\nVOLUME_VCA1 1\n", {{1, 0.25f}, {6, 1.0f}}},
        {"crlf line ends", "TEMPS_SLOP_VCA1 2.500000e-01\r\nVOLUME_VCA1 1\r\n", {{1, 0.25f}, {6, 1.0f}}},
        {"keyword without value at the end", "TEMPS_SLOP_VCA1 2.5e-01\nVOLUME_VCA1", {{1, 0.25f}, {6, {}}}},
        {"last plain value without line end", "TEMPS_SLOP_VCA1 2.5e-01", {{1, {}}}},
        {"cut file", "TEMPS_SLOP_VCA1 2.5e-01\nVOLUME_GENERAL 8.750000e-0", {{1, 0.25f}, {342, {}}}},
        {"plain value ended by a zero byte", Octets("TEMPS_SLOP_VCA1 0.25\0\n"), {{1, {}}}},
        {"unknown keyword takes its value along",
         "PAS_UN_MOT 2.5e-01\nTEMPS_SLOP_VCA1 0.125\n",
         {{1, 0.125f}}},
        {"over-long keyword", longMot + " 0.25\nTEMPS_SLOP_VCA1 0.125\n", {{1, 0.125f}}},
        {"over-long plain value",
         "TEMPS_SLOP_VCA1 0.5\nTEMPS_SLOP_VCA1 0.1" + std::string(300, '1') + "e-30\n",
         {{1, {}}}},
        {"unreadable value after a readable one", "TEMPS_SLOP_VCA1 0.5\nTEMPS_SLOP_VCA1 abc\n", {{1, {}}}},
        {"value with trailing junk", "TEMPS_SLOP_VCA1 0.5xyz\n", {{1, 0.5f}}},
        {"values that are no number keep the init patch's",
         "TEMPS_SLOP_VCA1 -inf\nVOLUME_VCA1 1e999\nNIVEAU_SUSTAIN_VCA1 nan\n",
         {{1, {}}, {6, {}}, {5, {}}}},
        {"values held within their range",
         "TEMPS_SLOP_VCA1 -1\nVOLUME_VCA1 1e9\nVOLUME_GENERAL 8.75\nNIVEAU_SUSTAIN_VCA1 2\n",
         {{1, 0.0f}, {6, 1.0f}, {342, 1.0f}, {5, 1.0f}}},
        {"rack slots outside the catalogue are empty",
         "TRANCHE2U_1 6\nTRANCHE2U_2 nan\nTRANCHE2U_3 5\nTRANCHE2U_4 -2\n",
         {{412, -1.0f}, {413, -1.0f}, {414, 5.0f}, {415, -1.0f}}},
        {"output names",
         "IN_RM1_FILTRE1 OUT_OSC1_SAW\nIN_FM1_FILTRE1 None\nIN_FM2_FILTRE1 OUT_PAS_UNE\n"
         "IN_FM3_FILTRE1 " +
             longMot + "\nINPUT_FILTRE1 0.5\n",
         {{573, 0.0f}, {574, -1.0f}, {575, -1.0f}, {576, -1.0f}, {577, -1.0f}}},
        {"second name of output 77",
         "IN_TRIGG_ADSR_VCA1 OUT_TRIGG_ON_CLAVIER\nIN_TRIGG_ADSR_VCA2 OUT_TRIGG_CLAVIER\n",
         {{699, 77.0f}, {700, 77.0f}}},
        {"cable without output name at the end", "IN_RM1_FILTRE1", {{573, {}}}},
        {"crossed chorus pair", "CHORUS_DRY 0.25\nCHORUS_WET 0.75\n", {{287, 0.25f}, {286, 0.75f}}},
        {"buttons, menus and mixer keywords",
         "ON_LFO_SEQUENCEUR 1\nSET_PAS8_SEQUENCEUR 1\nFICHIER_MENU 0.5\nLINK2_SUPERMIXE 1\nCLIP16_SUPERMIXE "
         "0\n",
         {{358, {}}, {378, {}}, {696, {}}, {526, 1.0f}, {556, 0.0f}}},
        {"encoded value on one line with a point",
         "TEMPS_ATTAQUE_VCA1 2.5e-01\nTEMPS_SLOP_VCA1 0.5\n",
         {{0, 0.25f}, {1, 0.5f}}},
        {"encoded group taking the next three lines",
         "TEMPS_ATTAQUE_VCA1 0\nTEMPS_SLOP_VCA1 0.5\n"
         "TEMPS_DECAY_VCA1 0.5\nTEMPS_RELEASE_VCA1 0.5\nVOLUME_VCA1 1\n",
         {{0, {}}, {1, {}}, {2, {}}, {3, {}}, {6, 1.0f}}},
        {"encoded integers standing for no byte",
         "NIVEAU_SUSTAIN_AUX2 1\nX 2\nX 3\nX 4\nVOLUME_VCA1 1\n",
         {{23, {}}, {6, 1.0f}}},
        {"encoded group cut short",
         "VOLUME_VCA1 1\n" + LignesCodees("NIVEAU_SUSTAIN_AUX2", 0.25f).substr(0, 60),
         {{6, 1.0f}, {23, {}}}},
        {"encoded group with an empty fourth line",
         "VOLUME_VCA1 1\nNIVEAU_SUSTAIN_AUX2 900\nX 900\nX 900\nX\n",
         {{6, 1.0f}, {23, {}}}},
        {"encoded group without a last line end",
         LignesCodees("NIVEAU_SUSTAIN_AUX2", 0.25f)
             .substr(0, LignesCodees("NIVEAU_SUSTAIN_AUX2", 0.25f).size() - 1),
         {{23, 0.25f}}},
        {"over-long encoded value",
         "NIVEAU_SUSTAIN_AUX2 0." + std::string(200, '5') + "\nVOLUME_VCA1 1\n",
         {{23, {}}, {6, 1.0f}}},
        {"over-long encoded integer",
         "NIVEAU_SUSTAIN_AUX2 " + std::string(200, '9') + "\nX 1\nX 2\nX 3\nVOLUME_VCA1 1\n",
         {{23, {}}, {6, 1.0f}}},
        {"a zero byte ends the text",
         Octets("TEMPS_SLOP_VCA1 0.25\n\0VOLUME_VCA1 1\n"),
         {{1, 0.25f}, {6, {}}}},
        {"binary junk",
         Octets("\x01\xff\x80 TEMPS_SLOP_VCA1\x7f\xfe"
                "0.25\x1b\x9b VOLUME_VCA1 \xc3\xa9"),
         {{1, 0.25f}}},
    };
    // Returned by value; each test run builds the table afresh.
    return cas;
}

TEST_F(PatchTextReaderTest, DamagedTextsLoadWithADefinedResult) {
    const PatchRecord init = RecordInit();
    for (const CasAbime& cas : CasAbimes()) {
        // Names the failing case in every expectation inside this loop.
        SCOPED_TRACE(cas.nom);
        const PatchRecord lu = LireInit(cas.texte);
        for (int index = 0; index < kNbrParametresStockes; ++index) {
            const auto it = cas.attendu.find(index);
            // Absent or nullopt means the init patch's value.
            const float attendu =
                it != cas.attendu.end() && it->second ? *it->second : GetParameter(init, index);
            // Bit comparison so that -0 against 0, or a NaN, cannot pass by accident.
            EXPECT_EQ(Bits(GetParameter(lu, index)), Bits(attendu)) << index;
        }
        // Nothing but the parameter slots is written.
        EXPECT_EQ(std::memcmp(lu.programPath, init.programPath, sizeof lu.programPath), 0);
        EXPECT_EQ(std::memcmp(lu.programName, init.programName, sizeof lu.programName), 0);
        EXPECT_EQ(Bits(lu.formatMark), Bits(init.formatMark));
        EXPECT_EQ(Bits(lu.midiChannel), Bits(init.midiChannel));
        EXPECT_EQ(lu.controlMapId, init.controlMapId);
    }
}

} // namespace
