// The parameter table as the editor and the readers ask it: the kind of every index by the zones
// of the index space, the ranges, and the lookups by index, keyword, host name and output name.
// (Slots, names, keywords, texts and init values are checked through their own interfaces.)

#include "parameters/ParameterTable.h"
#include "parameters/ParameterModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ParameterModel;

namespace {

// The kind of each index, typed from the index map: the zones, the 35 settings among the cables,
// the momentary sequencer buttons, the rack slots and the ganged controls.
ParameterKind KindAttendu(int index) {
    // Every index below 344 is a host-visible control.
    if (index < 344) {
        return ParameterKind::Control;
    }
    if (index >= 412 && index <= 415) {
        return ParameterKind::Rack2U;
    }
    if (index >= 416 && index <= 423) {
        return ParameterKind::Rack1U;
    }
    // The buttons sit inside the settings zone 344..572, which would otherwise fall through to
    // Setting.
    if (index == 358 || index == 359 || (index >= 368 && index <= 378)) {
        return ParameterKind::Button;
    }
    // This check must come before the 573..797 test below, or the three positions would be taken
    // for cables.
    if (index >= 696 && index <= 698) {
        return ParameterKind::Position;
    }
    if (index >= 573 && index <= 797) {
        // From 722 to 753 the sequencer steps come in fours. Offsets 0..2 are settings and offset
        // 3 is a cable, so 722..724 are settings and 725 is a cable.
        const bool pas = index >= 722 && index <= 753 && (index - 722) % 4 != 3; // wait, link, repeat
        // That makes 3 + 1 + 24 + 4 = 32 settings among the cables.
        const bool reglage =
            (index >= 707 && index <= 709) || index == 718 || pas || (index >= 758 && index <= 761);
        return reglage ? ParameterKind::Setting : ParameterKind::Cable;
    }
    // What reaches here is 344..572 outside the rack slots and buttons, plus 798.
    if (index <= 798) {
        return ParameterKind::Setting;
    }
    // Three ganged groups of 15 start at 930, 972 and 1014. Indices 799..929 and the gaps between
    // the groups are actions.
    for (int premier : {930, 972, 1014}) {
        if (index >= premier && index < premier + 15) {
            return ParameterKind::Ganged;
        }
    }
    return ParameterKind::Action;
}

TEST(ParameterTable, EveryIndexHasTheKindOfItsZone) {
    int cables = 0;
    for (int index = 0; index <= 1028; ++index) {
        const ParameterInfo* p = FindParameter(index);
        ASSERT_NE(p, nullptr) << index;
        EXPECT_EQ(p->index, index);
        EXPECT_EQ(p->kind, KindAttendu(index)) << index;
        // Host visibility covers 0..343, storage covers 0..798, and only cables carry an input
        // number.
        EXPECT_EQ(p->IsHostVisible(), index <= 343) << index;
        EXPECT_EQ(p->IsStored(), index <= 798) << index;
        EXPECT_EQ(p->input >= 0, p->kind == ParameterKind::Cable) << index;
        cables += p->kind == ParameterKind::Cable ? 1 : 0;
    }
    // 573..797 holds 225 indices. Subtracting 32 settings and 3 positions leaves 190 cables.
    EXPECT_EQ(cables, 190);
    for (int index : {-1, 1029, 5000}) {
        EXPECT_EQ(FindParameter(index), nullptr) << index;
    }
}

TEST(ParameterTable, RangesFollowTheKinds) {
    struct Cas {
        int index;
        float min, max;
    };
    // Rack indices have their own maximum, for example 412 → 5 and 423 → 14. Cables and a ganged
    // index whose members are cables (935) use -2..158, and indices outside the space give 0..0.
    for (const Cas& c :
         {Cas{0, 0, 1}, Cas{343, 0, 1}, Cas{358, 0, 1}, Cas{696, 0, 1}, Cas{798, 0, 1}, Cas{814, 0, 1},
          Cas{412, -1, 5}, Cas{423, -1, 14}, Cas{573, -2, 158}, Cas{797, -2, 158}, Cas{932, 0, 1},
          Cas{935, -2, 158}, Cas{1028, 0, 1}, Cas{-1, 0, 0}, Cas{1029, 0, 0}}) {
        const ValueRange r = RangeOf(c.index);
        EXPECT_EQ(r.min, c.min) << c.index;
        EXPECT_EQ(r.max, c.max) << c.index;
    }
}

TEST(ParameterTable, KeywordsAndHostNamesLeadToTheirParameter) {
    std::set<std::string> motsCles;
    for (int index = 0; index <= 1028; ++index) {
        const ParameterInfo& p = *FindParameter(index);
        // An empty keyword means the index has none, so it is not looked up.
        if (*p.keyword != '\0') {
            // Keywords must be unique, or lookup by keyword could not return this exact entry.
            EXPECT_TRUE(motsCles.insert(p.keyword).second) << p.keyword;
            EXPECT_EQ(FindParameterByKeyword(p.keyword), &p) << p.keyword;
        }
        if (p.IsHostVisible()) {
            EXPECT_EQ(FindParameterByHostName(p.hostName), &p) << p.hostName;
        }
    }
    struct Cas {
        const char* motCle;
        int index, entree;
    };
    // Only cable indices have an input number, and every other index carries -1.
    for (const Cas& c :
         {Cas{"TEMPS_ATTAQUE_VCA1", 0, -1}, Cas{"TUNE_OSC1", 62, -1}, Cas{"RATE_LFO1", 224, -1},
          Cas{"TRANCHE2U_1", 412, -1}, Cas{"SELECT_FILTRE1", 453, -1}, Cas{"IN_RM1_FILTRE1", 573, 83},
          Cas{"INPUT_FILTRE1", 577, 84}, Cas{"INPUT1_SUPERMIXE", 664, 100}, Cas{"FICHIER_MENU", 696, -1},
          Cas{"INSTRUMENT_MENU", 698, -1}, Cas{"CHOIX_NBR_POLYPHONIE", 798, -1}}) {
        const ParameterInfo* p = FindParameterByKeyword(c.motCle);
        ASSERT_NE(p, nullptr) << c.motCle;
        EXPECT_EQ(p->index, c.index) << c.motCle;
        EXPECT_EQ(p->input, c.entree) << c.motCle;
    }
    // Lookups match exactly and are case-sensitive. A lowercase form, a prefix and the host
    // fallback text are all refused.
    for (const char* inconnu : {"", "temps_attaque_vca1", "TEMPS_ATTAQUE_VCA", "None", "param 344"}) {
        EXPECT_EQ(FindParameterByKeyword(inconnu), nullptr) << inconnu;
        EXPECT_EQ(FindParameterByHostName(inconnu), nullptr) << inconnu;
    }
    EXPECT_EQ(FindParameterByHostName("AtTiVca1")->index, 0);
    EXPECT_EQ(FindParameterByHostName("GenTun")->index, 343);
}

TEST(ParameterTable, OutputsAnswerToEveryNameTheyHave) {
    for (long id = 0; id < kNbrSorties; ++id) {
        const OutputInfo* s = FindOutput(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_EQ(s->id, id);
        // Only output 48 has no name. An output found by its alias must be the same entry as by
        // its name.
        EXPECT_EQ(s->name == nullptr, id == 48) << id;
        for (const char* nom : {s->name, s->alias}) {
            if (nom != nullptr) {
                EXPECT_EQ(FindOutputByName(nom), s) << nom;
            }
        }
    }
    EXPECT_STREQ(FindOutput(77)->name, "OUT_TRIGG_CLAVIER");
    EXPECT_EQ(FindOutputByName("OUT_TRIGG_ON_CLAVIER"), FindOutput(77));
    EXPECT_EQ(FindOutputByName("OUT_ZFG_RIGHT"), FindOutput(158));
    // 159 is the first id with no output, and 158 the last with one.
    for (long id : {-1L, 159L}) {
        EXPECT_EQ(FindOutput(id), nullptr) << id;
    }
    for (const char* autre : {"None", "", "out_osc1_saw", "OUT_TRIGG_ON_CLAVIERX"}) {
        EXPECT_EQ(FindOutputByName(autre), nullptr) << autre;
    }
}

} // namespace
