// Patch keyword table: the keyword, the kind and the engine input of every stored parameter, and
// the rows as the preset writer takes them.

#include "parameters/PatchKeywords.h"
#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ParameterModel;

namespace {

// One entry of the keyword list: the keywords of `modeles`, in turn for each number of `nombres`
// (a single pass when there is none), where a lower-case letter stands for the number; "" is a row
// without keyword. premier is the index of the entry's first keyword.
struct Entree {
    int premier;
    std::vector<int> nombres;
    std::vector<const char*> modeles;
};

// Returns the whole numbers from premier through dernier inclusive; it is empty when premier is
// above dernier.
std::vector<int> De(int premier, int dernier) {
    std::vector<int> v;
    for (int i = premier; i <= dernier; ++i) {
        v.push_back(i);
    }
    return v;
}

// The keyword list, typed entry by entry.
const std::vector<Entree>& Liste() {
    // Built once on first call. Each entry yields (count of nombres, or 1) × (count of modeles)
    // keywords, and the next entry's premier must follow on. For example, entry 0 gives 2 × 8 = 16
    // keywords, so the next entry starts at 16; 6 × 4 = 24 more bring the third entry to 40.
    static const std::vector<Entree> liste = {
        {0,
         {1, 2},
         {"TEMPS_ATTAQUE_VCAn", "TEMPS_SLOP_VCAn", "TEMPS_DECAY_VCAn", "TEMPS_RELEASE_VCAn",
          "NIVEAU_SLOP_VCAn", "NIVEAU_SUSTAIN_VCAn", "VOLUME_VCAn", "AMOUNT_AM_VCAn"}},
        {16,
         De(1, 6),
         {"TEMPS_ATTAQUE_AUXn", "TEMPS_DECAY_AUXn", "TEMPS_RELEASE_AUXn", "NIVEAU_SUSTAIN_AUXn"}},
        {40,
         De(1, 3),
         {"FREQ_FILTREn", "RES_FILTREn", "GAIN_FILTREn", "AMOUNT_FM1_FILTREn", "AMOUNT_FM2_FILTREn",
          "AMOUNT_FM3_FILTREn", "AMOUNT_RES_FILTREn"}},
        {61,
         De(1, 9),
         {"WIDTH_OSCn", "TUNE_OSCn", "FREQ_OSCn", "ACCORD_OSCn", "AMOUNT_FM1_OSCn", "AMOUNT_FM2_OSCn",
          "AMOUNT_FM3_OSCn", "AMOUNT_FM4_OSCn", "AMOUNT_FM5_OSCn", "AMOUNT_PWM1_OSCn", "AMOUNT_PWM2_OSCn"}},
        {160, {}, {"PORTAMENTO", "ROUTAGE_PAN_VCA1", "ROUTAGE_PAN_VCA2"}},
        {163, De(1, 14), {"RES_GAIN_BANDEk"}},
        {177, De(2, 13), {"RES_QUAL_BANDEk"}},
        {189, {}, {"RES_VOLUME"}},
        {190, De(1, 16), {"GAINk_SUPERMIXE"}},
        {206, De(1, 16), {"GAIN_AMk_SUPERMIXE"}},
        {222, {}, {"FREQ_NOISE_PASSE_HAUT", "FREQ_NOISE_PASSE_BAS"}},
        {224,
         {1, 2},
         {"RATE_LFOn", "WIDTH_LFOn", "DELAI_LFOn", "FADE_LFOn", "AMOUNT_FM_LFOn", "AMOUNT_PWM_LFOn"}},
        {236,
         {},
         {"RATE_LFO_SEQUENCEUR", "LISSAGE1_SEQUENCEUR", "LISSAGE2_SEQUENCEUR", "LISSAGE3_SEQUENCEUR",
          "LISSAGE4_SEQUENCEUR", "TEMPS_SUSTAIN_SEQUENCEUR", "AMOUNT_FM_LFO_SEQUENCEUR"}},
        {243, {}, {"", ""}},
        {245, {}, {"PAD1_X", "PAD1_Y", "PAD2_X", "PAD2_Y"}},
        {249, De(1, 8), {"SORTIE1_PASs_SEQUENCEUR", "SORTIE2_PASs_SEQUENCEUR", "SORTIE3_PASs_SEQUENCEUR"}},
        {273,
         {},
         {"DELAI_FREQ0", "DELAI_FREQ1", "DELAI_LEVEL0", "DELAI_LEVEL1", "DELAI_CROSS0", "DELAI_CROSS1",
          "DELAI_DRY", "DELAI_WET"}},
        {281,
         {},
         {"CHORUS_PROF", "CHORUS_DELAI", "CHORUS_RATE", "CHORUS_STEREO_RATE", "CHORUS_STEREO_PROF",
          "CHORUS_DRY", "CHORUS_WET"}},
        {288,
         {},
         {"PHASER_SWEEP", "PHASER_RES", "PHASER_RATE", "PHASER_WET", "PHASER_AMOUNT", "PHASER_STEREO_PROF"}},
        {294, De(1, 4), {"SUIVEURn_TEMPS", "SUIVEURn_SEUIL"}},
        {302, {}, {"SAMPLE1_RATE", "SAMPLE1_GLIDE", "SAMPLE2_RATE", "SAMPLE2_GLIDE"}},
        {306, {}, {"RINGMOD_FREQ", "RINGMOD_DEPTH", "RINGMOD_FM_AMOUNT", "RINGMOD_DEPTH_AMOUNT"}},
        {310,
         {},
         {"BODSHIFT_FREQ", "BODSHIFT_DEPTH", "BODSHIFT_FM_AMOUNT1", "BODSHIFT_FM_AMOUNT2",
          "BODSHIFT_FM_AMOUNT3"}},
        {315, {}, {"DETUNE_VOIES", "FORMANT_VOYELLE", "FORMANT_VM_AMOUNT"}},
        {318, De(1, 4), {"FORMANTn_FREQ", "FORMANTn_GAIN", "FORMANTn_RES"}},
        {330, De(1, 4), {"FORMANTn_FM_AMOUNT", "FORMANTn_GM_AMOUNT", "FORMANTn_RM_AMOUNT"}},
        {342, {}, {"VOLUME_GENERAL", "TUNE_GENERAL"}},
        {344,
         {},
         {"COARSE_BENDER_OSC", "COARSE_BENDER_FILTRE", "CHORUS_VCA1", "CHORUS_VCA2", "CHORUS_TYPE",
          "PHASER_TYPE", "DELAI_VCA1", "DELAI_VCA2", "RES_VCA1", "RES_VCA2", "CLIP_VCA1", "CLIP_VCA2"}},
        {356, {}, {""}},
        {357, {}, {"PORTAMENTO_ON"}},
        {358, {}, {"ON_LFO_SEQUENCEUR", "OFF_LFO_SEQUENCEUR"}},
        {360, De(1, 8), {"SUIVANT_PASs_SEQUENCEUR"}},
        {368, De(1, 3), {"SET_LIGNEr_SEQUENCEUR"}},
        {371, De(1, 8), {"SET_PASs_SEQUENCEUR"}},
        {379,
         {},
         {"SAMPLE1_TRIGG", "SAMPLE2_TRIGG", "POLYPHONIE", "LEGATO", "RETRIGG", "DELAI_SYNC_TEMPO",
          "SYNC_TEMPO_LFO1", "SYNC_TEMPO_LFO2", "PROGRESSION_SEQUENCEUR", "SYNC_TEMPO_SEQUENCEUR",
          "BODSHIFT_RANGE", "RINGMOD_SURECH"}},
        {391, De(1, 9), {"RANGE_OSCn"}},
        {400, De(1, 9), {"SYNC_ON_OSCn"}},
        {409, De(1, 3), {"TYPE_FILTREn"}},
        {412, De(1, 4), {"TRANCHE2U_k"}},
        {416, De(1, 8), {"TRANCHE1U_k"}},
        {424, {}, {"CHORUS_PHASER_SELECT"}},
        {425, {}, {"BOUCLAGE_VCA1", "RETRIGG_VCA1", "BOUCLAGE_VCA2", "RETRIGG_VCA2"}},
        {429, De(1, 6), {"TEMPS_SLOP_AUXn", "NIVEAU_SLOP_AUXn", "BOUCLAGE_AUXn", "RETRIGG_AUXn"}},
        {453, De(1, 3), {"SELECT_FILTREn", "CHOIX_KEYB_FILTREn", "CHOIX_SEQ_FILTREn", ""}},
        {465, De(1, 3), {"CHOIX_FILTREn"}},
        {468,
         De(1, 4),
         {"SEUIL_SUIVITn", "PENTE_SUIVITn", "PIVOT_SUIVITn", "SEUIL_INF_TRIGn", "SEUIL_SUP_TRIGn",
          "PORTAMENTO_SUIVITn", "PITCH_BEND_SUIVITn"}},
        {496, De(1, 9), {"CHOIX_KEYB_OSCn", "CHOIX_SEQ_OSCn", "RANGE_ACCORD_OSCn"}},
        {523, {}, {"NBR_NOTES_RELEASE", "RES_QUAL_BANDE1", "RES_QUAL_BANDE14"}},
        {526, De(2, 16), {"LINKk_SUPERMIXE"}},
        {541, De(1, 16), {"CLIPk_SUPERMIXE"}},
        {557, De(1, 16), {"INVk_SUPERMIXE"}},
        {573,
         De(1, 3),
         {"IN_RM1_FILTREn", "IN_FM1_FILTREn", "IN_FM2_FILTREn", "IN_FM3_FILTREn", "INPUT_FILTREn"}},
        {588,
         De(1, 9),
         {"IN_FM1_OSCn", "IN_FM2_OSCn", "IN_FM3_OSCn", "IN_FM4_OSCn", "IN_FM5_OSCn", "IN_PWM1_OSCn",
          "IN_PWM2_OSCn", "IN_SYNC_OSCn"}},
        {660, {}, {"INPUT_VCA1", "INPUT_VCA2", "INPUT_AM_VCA1", "INPUT_AM_VCA2"}},
        {664, De(1, 16), {"INPUTk_SUPERMIXE"}},
        {680, De(1, 16), {"IN_AMk_SUPERMIXE"}},
        {696, {}, {"", "", ""}},
        {699, {}, {"IN_TRIGG_ADSR_VCA1", "IN_TRIGG_ADSR_VCA2"}},
        {701, De(1, 6), {"IN_TRIGG_ADSR_AUXn"}},
        {707, {}, {"TEMPS1_TRIGG_DELAI1", "TEMPS2_TRIGG_DELAI1", "MODE_TRIGG_DELAI1"}},
        {710,
         {},
         {"INPUT1_TRIGG_DELAI1", "INPUT2_TRIGG_DELAI1", "INPUT_NOISE_PASSE_HAUT", "INPUT_NOISE_PASSE_BAS",
          "INPUT_FM_LFO1", "INPUT_PWM_LFO1", "INPUT_FM_LFO2", "INPUT_PWM_LFO2"}},
        {718, {}, {"TYPE_SORTIE4_SEQUENCEUR"}},
        {719, De(1, 3), {"IN_TRIG_LIGNEr_SEQUENCEUR"}},
        {722,
         De(1, 8),
         {"ATTENTE_PASs_SEQUENCEUR", "LIAISON_PASs_SEQUENCEUR", "REPET_PASs_SEQUENCEUR",
          "INPUT_TRIG_SETs_SEQUENCEUR"}},
        {754,
         {},
         {"INPUT_FM_LFO_SEQUENCEUR", "INPUT_TRIG_ON_LFO_SEQUENCEUR", "INPUT_TRIG_OFF_LFO_SEQUENCEUR",
          "INPUT_TRIG_NEXT_SEQUENCEUR"}},
        {758, De(1, 4), {"SUIVEURn_MODE"}},
        {762, De(1, 4), {"INPUT_SUIVEURn", "INPUT_CONTROL_SUIVEURn"}},
        {770,
         {},
         {"INPUT_SAMPLE1", "INPUT_FM_SAMPLE1", "INPUT_TRIGG_SAMPLE1", "INPUT_SAMPLE2", "INPUT_FM_SAMPLE2",
          "INPUT_TRIGG_SAMPLE2"}},
        {776, {}, {"INPUT_AUDIO_RINGMOD", "INPUT_MULT_RINGMOD", "INPUT_FM_RINGMOD", "INPUT_DEPTH_RINGMOD"}},
        {780, {}, {"INPUT_AUDIO_FORMANT"}},
        {781, De(1, 4), {"INPUT_FMODk_FORMANT"}},
        {785, De(1, 4), {"INPUT_GMODk_FORMANT"}},
        {789, De(1, 4), {"INPUT_RMODk_FORMANT"}},
        {793, {}, {"INPUT_VM_FORMANT"}},
        {794, {}, {"INPUT_BOD_SHIFT", "INPUT_FM1_BOD_SHIFT", "INPUT_FM2_BOD_SHIFT", "INPUT_FM3_BOD_SHIFT"}},
        {798, {}, {"CHOIX_NBR_POLYPHONIE"}},
    };
    return liste;
}

// The 799 keywords in index order, expanded from the list.
std::vector<std::string> MotsClesAttendus() {
    std::vector<std::string> mots;
    for (const Entree& e : Liste()) {
        // Keeps the list in step with the indices: every entry must begin exactly where the
        // keywords expanded so far end. A mismatch names the entry by its first template.
        EXPECT_EQ(static_cast<int>(mots.size()), e.premier) << e.modeles.front();
        // An entry without numbers still makes one pass. The placeholder 0 is never seen, because
        // the templates of such entries have no lower-case letter.
        const std::vector<int> nombres = e.nombres.empty() ? std::vector<int>{0} : e.nombres;
        for (int n : nombres) {
            // Each template is copied into a std::string, so the replacement below never touches
            // the stored template.
            for (std::string mot : e.modeles) {
                // Every lower-case letter becomes the number, e.g. "RES_GAIN_BANDEk" with 14 gives
                // "RES_GAIN_BANDE14". The loop re-reads mot.size() after each replace and steps
                // over the inserted digits, which are not lower-case.
                for (std::size_t p = 0; p < mot.size(); ++p) {
                    if (std::islower(static_cast<unsigned char>(mot[p]))) {
                        mot.replace(p, 1, std::to_string(n));
                    }
                }
                mots.push_back(mot);
            }
        }
    }
    return mots;
}

// The kind of every index, from the kind column: the exceptions listed, cables where listed,
// values everywhere else.
GenreLigne GenreAttendu(int i) {
    // Six indices have no keyword. 243, 244 and 356 are the empty entries. 456, 460 and 464 are
    // the empty fourth template of entry 453 for filters 1 to 3 (453 + 3, 457 + 3, 461 + 3).
    for (int j : {243, 244, 356, 456, 460, 464}) {
        if (i == j) {
            return GenreLigne::SansMotCle;
        }
    }
    // The three empty rows at 696–698 are positions, not keyword-less rows.
    if (i >= 696 && i <= 698) {
        return GenreLigne::Position;
    }
    // The LFO sequencer on/off pair (358–359) and the SET_LIGNE/SET_PAS rows (368–378) are zero
    // constants.
    if (i == 358 || i == 359 || (i >= 368 && i <= 378)) {
        return GenreLigne::ZeroConstant;
    }
    // The step term picks only INPUT_TRIG_SETs_SEQUENCEUR, the fourth of the four rows per step:
    // 725, 729, …, 753. The gaps at 707–709, 718, 758–761 and 798 hold values even though they sit
    // among cable rows.
    const bool cable = (i >= 573 && i <= 695) || (i >= 699 && i <= 706) || (i >= 710 && i <= 717) ||
                       (i >= 719 && i <= 721) || (i >= 722 && i <= 753 && (i - 722) % 4 == 3) ||
                       (i >= 754 && i <= 757) || (i >= 762 && i <= 797);
    return cable ? GenreLigne::Cable : GenreLigne::Valeur;
}

// The engine input of every cable parameter, as the routing lists them: {index, input} for a
// single one, runs {first index, last index, first input, index step}.
std::map<long, long> EntreesAttendues() {
    // The filter inputs are not in keyword order. For example, 573 (IN_RM1_FILTRE1) takes input
    // 83, while 574 (IN_FM1_FILTRE1) takes 80.
    std::map<long, long> entrees = {
        {573, 83},  {574, 80},  {575, 81},  {576, 82},  {577, 84},  {578, 88},  {579, 85},
        {580, 86},  {581, 87},  {582, 89},  {583, 93},  {584, 90},  {585, 91},  {586, 92},
        {587, 94},  {710, 144}, {711, 145}, {712, 149}, {713, 148}, {770, 177}, {771, 179},
        {772, 178}, {773, 180}, {774, 182}, {775, 181},
    };
    struct Suite {
        long premier, dernier, entree, pas;
    };
    // 25 single pairs plus 165 indices from these runs give the 190 entries checked in the test.
    // For example, the oscillator run maps 588–659 onto inputs 0–71.
    for (const Suite& s :
         {Suite{588, 659, 0, 1}, Suite{660, 663, 132, 1}, Suite{664, 679, 100, 1}, Suite{680, 695, 116, 1},
          Suite{699, 706, 136, 1}, Suite{714, 717, 150, 1}, Suite{719, 721, 158, 1}, Suite{725, 753, 161, 4},
          Suite{754, 757, 154, 1}, Suite{762, 769, 169, 1}, Suite{776, 779, 183, 1}, Suite{780, 793, 187, 1},
          Suite{794, 797, 201, 1}}) {
        // The index advances by pas while the input advances by one. For example, 725, 729, …, 753
        // take inputs 161 to 168.
        for (long i = s.premier, e = s.entree; i <= s.dernier; i += s.pas, ++e) {
            entrees[i] = e;
        }
    }
    return entrees;
}

TEST(PatchKeywords, EveryIndexHasItsKeywordKindAndInput) {
    const std::vector<std::string> mots = MotsClesAttendus();
    ASSERT_EQ(mots.size(), 799u);
    const std::map<long, long> entrees = EntreesAttendues();
    ASSERT_EQ(entrees.size(), 190u);

    std::set<std::string> vus;
    std::set<long> entreesVues;
    // Each stored index is checked three ways: against the expanded keyword, the kind function and
    // the input map. An index absent from the map must answer -1.
    for (int i = 0; i < kNbrParametresStockes; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MotCle(i), mots[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Genre(i), GenreAttendu(i));
        const auto e = entrees.find(i);
        EXPECT_EQ(GetIndexEntree(i), e == entrees.end() ? -1 : e->second);
        if (Genre(i) == GenreLigne::Cable) {
            const std::string mot = MotCle(i);
            // Every cable keyword names an input, so it must start with IN_ or INPUT.
            EXPECT_TRUE(mot.starts_with("IN_") || mot.starts_with("INPUT"));
            entreesVues.insert(GetIndexEntree(i));
        }
        // Empty rows are left out of the duplicate check. 799 rows minus the 9 empty ones (six
        // without keyword, three positions) leaves the 790 below.
        if (!mots[static_cast<std::size_t>(i)].empty()) {
            EXPECT_TRUE(vus.insert(mots[static_cast<std::size_t>(i)]).second) << "keyword twice";
        }
    }
    EXPECT_EQ(vus.size(), 790u);
    // The inputs without cable parameter.
    for (long e : {72, 73, 74, 75, 76, 77, 78, 79, 95, 96, 97, 98, 99, 146, 147}) {
        EXPECT_EQ(entreesVues.count(e), 0u) << e;
    }
    // 190 distinct inputs for 190 cables means no two cable parameters share an input.
    EXPECT_EQ(entreesVues.size(), 190u);

    // Indices before the first, just past the last and far past it all answer as rows without
    // keyword.
    for (long i : {-1L, 799L, 1028L}) {
        EXPECT_STREQ(MotCle(i), "");
        EXPECT_EQ(Genre(i), GenreLigne::SansMotCle);
        EXPECT_EQ(GetIndexEntree(i), -1);
    }
}

// An engine with some inputs connected; records which inputs were asked for.
class FakeEntrees : public EtatEntrees {
public:
    // Maps an engine input to the output id connected to it; an absent input answers -1.
    std::map<long, long> connexions;
    std::vector<long> demandes;
    // Logs every input asked for, in order, so a test can check that only the cable's own input is
    // queried.
    long GetEtatEntree(long entree) override {
        demandes.push_back(entree);
        const auto it = connexions.find(entree);
        return it == connexions.end() ? -1 : it->second;
    }
};

// Holds the buffers and the result of one GetNomParametre call.
struct Appel {
    char motCle[kTailleMotCle];
    char nomSortie[kTailleNomSortie];
    float valeur;
    long resultat;
};

// A value no row stores, so finding it afterwards proves the call did not write the value.
constexpr float kIntact = -123.25f; // the value the caller put in

Appel Lire(const PatchRecord& record, FakeEntrees& entrees, long index) {
    Appel a;
    // Both buffers are filled with 'x' so that a buffer the call leaves unwritten cannot match an
    // expected string.
    std::memset(a.motCle, 'x', sizeof a.motCle);
    std::memset(a.nomSortie, 'x', sizeof a.nomSortie);
    a.valeur = kIntact;
    a.resultat = GetNomParametre(record, entrees, a.motCle, &a.valeur, index, a.nomSortie);
    return a;
}

// A record whose every stored index holds a value of its own, 1000 + index.
PatchRecord RecordNumerote() {
    // Each slot holds 1000 + index, so a read from the wrong index shows. For example, index 286
    // returning 1287 means slot 287 was read.
    PatchRecord record{};
    for (int i = 0; i < kNbrParametresStockes; ++i) {
        SetParameter(record, i, 1000.0f + static_cast<float>(i));
    }
    return record;
}

TEST(PatchKeywords, EveryRowAsTheWriterTakesIt) {
    const PatchRecord record = RecordNumerote();
    FakeEntrees entrees;
    // Runs from -1 through one past the last stored index, so both out-of-range sides go through
    // the writer too.
    for (long i = -1; i <= kNbrParametresStockes; ++i) {
        SCOPED_TRACE(i);
        // Cleared for each index, so only this call's requests are compared.
        entrees.demandes.clear();
        const Appel a = Lire(record, entrees, i);
        EXPECT_STREQ(a.motCle, MotCle(i));
        // No input is connected here, so every row, cable or not, reports "None".
        EXPECT_STREQ(a.nomSortie, "None");
        EXPECT_EQ(a.resultat, Genre(i) == GenreLigne::Cable ? 1 : 0);
        switch (Genre(i)) {
        case GenreLigne::Valeur:
        case GenreLigne::Position: {
            // The chorus dry and wet rows read each other's slot. For example, index 286 expects
            // 1287 and 287 expects 1286.
            const long lu = i == 286 ? 287 : i == 287 ? 286 : i;
            EXPECT_EQ(a.valeur, 1000.0f + static_cast<float>(lu));
            break;
        }
        case GenreLigne::ZeroConstant:
            // The bits are compared because EXPECT_EQ would also accept -0.0f; only +0.0f passes.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(a.valeur), 0u);
            break;
        case GenreLigne::SansMotCle:
        case GenreLigne::Cable:
            // Rows without keyword and cables leave the caller's value as it was.
            EXPECT_EQ(a.valeur, kIntact);
            break;
        }
        // A cable queries its own input exactly once; every other row queries nothing.
        EXPECT_EQ(entrees.demandes,
                  Genre(i) == GenreLigne::Cable ? std::vector<long>{GetIndexEntree(i)} : std::vector<long>{});
    }
}

TEST(PatchKeywords, ChorusDryAndWetAreCrossed) {
    PatchRecord record{};
    SetParameter(record, 286, 0.25f); // dry level
    SetParameter(record, 287, 0.75f); // wet level
    FakeEntrees entrees;
    const Appel dry = Lire(record, entrees, 286);
    EXPECT_STREQ(dry.motCle, "CHORUS_DRY");
    // The dry row reports the value stored at the wet index.
    EXPECT_EQ(dry.valeur, 0.75f);
    const Appel wet = Lire(record, entrees, 287);
    EXPECT_STREQ(wet.motCle, "CHORUS_WET");
    EXPECT_EQ(wet.valeur, 0.25f);
}

TEST(PatchKeywords, ACableIsWrittenAsItsConnectedOutputsName) {
    PatchRecord record{};
    // Those slot values are ignored: a cable's output comes from the engine, not from the record.
    SetParameter(record, 588, 5.0f); // the slot is not what counts: the engine's connection is
    SetParameter(record, 573, 3.0f);
    FakeEntrees entrees;
    // Traced through the routing: 588 → input 0 → output 0, and 660 → input 132 → output 158. 573
    // → input 83 is not connected. 797 → input 204 → output 48, which has no name. 794 → input 201
    // → output 159, which does not exist.
    entrees.connexions = {{0, 0}, {132, 158}, {204, 48}, {201, 159}};
    struct Cas {
        long index;
        const char* motCle;
        const char* nomSortie;
    };
    for (const Cas& c : {Cas{588, "IN_FM1_OSC1", "OUT_OSC1_SAW"}, Cas{660, "INPUT_VCA1", "OUT_ZFG_RIGHT"},
                         Cas{573, "IN_RM1_FILTRE1", "None"},      // nothing plugged in
                         Cas{797, "INPUT_FM3_BOD_SHIFT", "None"}, // output 48 has no name
                         Cas{794, "INPUT_BOD_SHIFT", "None"}}) {  // no such output
        SCOPED_TRACE(c.index);
        const Appel a = Lire(record, entrees, c.index);
        // A cable answers 1 even when it reports "None".
        EXPECT_EQ(a.resultat, 1);
        EXPECT_STREQ(a.motCle, c.motCle);
        EXPECT_STREQ(a.nomSortie, c.nomSortie);
        // Even a connected cable does not write the value.
        EXPECT_EQ(a.valeur, kIntact);
    }
}

} // namespace
