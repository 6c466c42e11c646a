// Output names: the names of the engine outputs as patch texts write them.

#include "parameters/OutputNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace ParameterModel;

namespace {

// The names, by output id, typed group by group from the module list.
std::map<long, std::string> NomsAttendus() {
    // Ids are handed out in order as names are added, so each group begins where the previous one
    // ended.
    std::map<long, std::string> noms;
    long id = 0;
    auto suite = [&](std::initializer_list<const char*> liste) {
        for (const char* nom : liste) {
            noms[id++] = nom;
        }
    };
    // Nine oscillators of five waves each fill ids 0..44.
    for (int n = 1; n <= 9; ++n) {
        for (const char* forme : {"SAW", "SQR", "SIN", "TRI", "SYNCHRO"}) {
            noms[id++] = "OUT_OSC" + std::to_string(n) + "_" + forme;
        }
    }
    suite({"OUT_FILT1_OUTPUT", "OUT_FILT2_OUTPUT", "OUT_FILT3_OUTPUT"});
    ++id; // 48 has no name
    suite({"OUT_ADSR_VCA1_OUTPUT", "OUT_ADSR_VCA2_OUTPUT"});
    for (int n = 1; n <= 6; ++n) {
        noms[id++] = "OUT_ADSR" + std::to_string(n) + "_OUTPUT";
    }
    // These sixteen outputs take ids 57..72.
    for (int k = 1; k <= 16; ++k) {
        noms[id++] = "OUT_SUPERMIXE_OUTPUT" + std::to_string(k);
    }
    suite({"OUT_SUIVIT_CLAVIER1", "OUT_SUIVIT_CLAVIER2", "OUT_SUIVIT_CLAVIER3", "OUT_SUIVIT_CLAVIER4",
           "OUT_TRIGG_CLAVIER", "OUT_TRIGG_OFF_CLAVIER", "OUT_TRIGG_SUIVIT1", "OUT_TRIGG_SUIVIT2",
           "OUT_TRIGG_SUIVIT3", "OUT_TRIGG_SUIVIT4", "OUT_MOLETTE", "OUT_VELOCITE", "OUT_AFTER_TOUCH"});
    suite({"OUT_TRIGG1_DELAI1", "OUT_TRIGG1_DELAI2"});
    suite({"OUT_NOISE_WHITE0", "OUT_NOISE_WHITE1", "OUT_NOISE_PINK0", "OUT_NOISE_PINK1",
           "OUT_NOISE_PASSE_BAS", "OUT_NOISE_PASSE_HAUT"});
    suite({"OUT_LFO1_SIN", "OUT_LFO1_SAW", "OUT_LFO1_SQR", "OUT_LFO1_TRI", "OUT_LFO1_SH", "OUT_LFO2_SIN",
           "OUT_LFO2_SAW", "OUT_LFO2_SQR", "OUT_LFO2_TRI", "OUT_LFO2_SH"});
    suite({"OUT_SEQUENCE_OUTPUT1", "OUT_SEQUENCE_OUTPUT2", "OUT_SEQUENCE_OUTPUT3", "OUT_SEQUENCE_OUTPUT4",
           "OUT_SEQUENCE_TRIGG"});
    for (int s = 1; s <= 8; ++s) {
        noms[id++] = "OUT_SEQUENCE_TRIGG_PAS" + std::to_string(s);
    }
    suite({"OUT_PAD2D1_X", "OUT_PAD2D1_Y", "OUT_PAD2D2_X", "OUT_PAD2D2_Y", "OUT_TRIGG_EXTERN1",
           "OUT_TRIGG_EXTERN2", "OUT_LFO1_TRIGG", "OUT_LFO2_TRIGG"});
    for (int n = 1; n <= 9; ++n) {
        noms[id++] = "OUT_OSC" + std::to_string(n) + "_TRIGG";
    }
    suite({"OUT_FIN1_TRIGG", "OUT_FIN2_TRIGG", "OUT_EXTERNE_LEFT", "OUT_EXTERNE_RIGHT"});
    for (int n = 1; n <= 4; ++n) {
        const std::string k = std::to_string(n);
        // The strings behind these c_str pointers are temporaries that live until suite returns,
        // and suite copies each one into the map before then.
        suite({("OUT_SUIVEUR" + k).c_str(), ("OUT_TRIGG_SUIVEUR" + k).c_str(),
               ("OUT_TRIGG_INV_SUIVEUR" + k).c_str()});
    }
    // The last group takes ids 150..158.
    suite({"OUT_SAMPLE1", "OUT_SAMPLE2", "OUT_RINGMOD", "OUT_FORMANT", "OUT_A_BOD_SHIFT", "OUT_B_BOD_SHIFT",
           "OUT_M_BOD_SHIFT", "OUT_ZFG_LEFT", "OUT_ZFG_RIGHT"});
    // id ends one past the last name given.
    EXPECT_EQ(id, 159);
    return noms;
}

TEST(OutputNames, EveryIdHasItsNameAndTheOthersNone) {
    const std::map<long, std::string> attendus = NomsAttendus();
    // 159 ids less the gap at 48.
    ASSERT_EQ(attendus.size(), 158u);
    ASSERT_EQ(attendus.count(48), 0u);
    // −2, −1, 48, 159 and 160 have no name, which covers negative ids, the gap and the ids past
    // the end.
    for (long id = -2; id <= 160; ++id) {
        char text[kTailleNomSortie];
        // Filled with x so that a name or "None" in the buffer can only have come from
        // GetNomSortie.
        std::memset(text, 'x', sizeof text);
        GetNomSortie(text, id);
        const auto it = attendus.find(id);
        if (it == attendus.end()) {
            // For ids without a name, NomSortie answers null while GetNomSortie writes "None".
            EXPECT_EQ(NomSortie(id), nullptr) << id;
            EXPECT_STREQ(text, "None") << id;
        } else {
            EXPECT_STREQ(NomSortie(id), it->second.c_str()) << id;
            EXPECT_STREQ(text, it->second.c_str()) << id;
        }
    }
}

} // namespace
