// The init patch: what it writes into the record, what it leaves, and the rack slots emptied
// through setParameter first.

#include "parameters/DuzirazDefaut.h"
#include "parameters/ParameterModel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

using namespace ParameterModel;

namespace {

// Every byte of the record is set to this, so any float or char the init patch leaves alone still
// carries the pattern and can be told apart from a written value.
constexpr std::uint8_t kMotif = 0xA5; // what the record held before: a pattern no default has

PatchRecord RecordMotif() {
    PatchRecord record;
    std::memset(&record, kMotif, sizeof record);
    return record;
}

// Floats are compared by bit pattern, so an untouched cell matches the motif exactly even if that
// pattern is not a number, and 0.0 is told apart from −0.0.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// The defaults other than 0.5, typed from the list of the init patch.
std::map<int, float> DefautsListes() {
    // Later calls overwrite earlier ones in the map. Indices absent from it fall to the remaining
    // rules in DefautAttendu.
    std::map<int, float> d;
    auto met = [&](std::initializer_list<int> indices, float v) {
        for (int i : indices) {
            d[i] = v;
        }
    };
    auto de = [&](int premier, int dernier, float v) {
        for (int i = premier; i <= dernier; ++i) {
            d[i] = v;
        }
    };
    met({0, 1, 2, 8, 9, 10}, 0.0f);
    met({3, 11}, 0.2f);
    met({4, 12}, 0.0f);
    met({5, 13}, 1.0f);
    met({6, 14}, 0.3f);
    // Six groups of four starting at 16. For n = 2, a = 20 gives 20 and 21 at 0, 22 at 0.2 and 23
    // at 1, and the last group ends at 39.
    for (int n = 1; n <= 6; ++n) {
        const int a = 16 + 4 * (n - 1);
        met({a, a + 1}, 0.0f);
        met({a + 2}, 0.2f);
        met({a + 3}, 1.0f);
    }
    met({40, 47, 54}, 0.7f);
    met({41, 48, 55}, 0.0f);
    for (int n = 1; n <= 9; ++n) {
        met({61 + 11 * (n - 1)}, 0.0f);
    }
    met({64, 73, 75}, 0.51f);
    met({160}, 0.0f);
    de(190, 205, 0.0f);
    met({222, 223}, 0.0f);
    met({224, 230}, 0.1f);
    met({225, 226, 227, 231, 232, 233}, 0.0f);
    met({236}, 0.001f);
    de(237, 240, 0.0f);
    met({241}, 0.1f);
    met({244}, 0.0f);
    de(249, 272, 0.0f);
    met({308, 309}, 0.0f);
    met({315}, 0.2f);
    met({316}, 0.0f);
    met({342}, 0.8f);
    met({344}, 0.0f);
    met({345}, 0.1f);
    met({349}, 0.0f);
    de(354, 357, 1.0f);
    de(358, 378, 0.0f);
    met({381, 382}, 0.0f);
    met({383}, 1.0f);
    met({385, 386, 388}, 1.0f);
    met({387}, 0.0f);
    met({390}, 0.0f);
    de(400, 408, 1.0f);
    de(409, 411, 0.0f);
    // Rack slots 412..423 hold module numbers rather than normalised values.
    const float racks[] = {0, 1, 2, 3, 0, 1, 2, 3, 6, 4, 5, 7};
    for (int k = 0; k < 12; ++k) {
        d[412 + k] = racks[k];
    }
    met({424}, 0.0f);
    met({425, 427}, 1.0f);
    met({426, 428}, 0.0f);
    // n = 1 covers 429..432 with 431 at 1, and n = 6 ends at 452.
    for (int n = 1; n <= 6; ++n) {
        const int a = 429 + 4 * (n - 1);
        met({a, a + 1, a + 3}, 0.0f);
        met({a + 2}, 1.0f);
    }
    met({453, 454, 455, 457, 458, 459, 461, 462, 463}, 0.0f);
    de(465, 467, 0.0f);
    met({473, 474, 480, 481, 487, 488, 494, 495}, 0.0f);
    for (int n = 1; n <= 9; ++n) {
        met({497 + 3 * (n - 1)}, 0.0f);
        met({498 + 3 * (n - 1)}, 0.51f);
    }
    de(526, 540, 0.0f);
    de(541, 572, 1.0f);
    de(707, 709, 0.0f);
    met({718}, 0.0f);
    // Eight triples from 722: k = 8 gives 750 at 0, and 751 and 752 at 1. All of them sit inside
    // the cable range and override it.
    for (int k = 1; k <= 8; ++k) {
        met({722 + 4 * (k - 1)}, 0.0f);
        met({723 + 4 * (k - 1), 724 + 4 * (k - 1)}, 1.0f);
    }
    de(758, 761, 0.0f);
    met({798}, 0.0f);
    return d;
}

// The default of index 0..798 by the three rules; nothing for the preset positions.
std::optional<float> DefautAttendu(int i, const std::map<int, float>& liste) {
    // Checked first because 696..698 lie inside the cable range. Returning nothing makes the
    // caller expect the motif, that is, the cell left untouched.
    if (i >= 696 && i <= 698) {
        return std::nullopt;
    }
    // The list is consulted before the cable range, so listed indices between 573 and 797 keep
    // their own value.
    if (const auto it = liste.find(i); it != liste.end()) {
        return it->second;
    }
    if (i >= 573 && i <= 797) {
        return -1.0f; // a cable: no connection
    }
    return 0.5f;
}

TEST(DuzirazDefaut, EveryStoredIndexFollowsTheRules) {
    PatchRecord record = RecordMotif();
    // A float whose bytes are all the motif: what every preset position must still read after the
    // call.
    const float motif = record.formatMark;
    DuzirazDefaut(record, [&](int index, float value) { SetParameter(record, index, value); });

    const std::map<int, float> liste = DefautsListes();
    int cables = 0;
    for (int i = 0; i < kNbrParametresStockes; ++i) {
        SCOPED_TRACE(i);
        const std::optional<float> attendu = DefautAttendu(i, liste);
        EXPECT_EQ(Bits(GetParameter(record, i)), Bits(attendu.value_or(motif)));
        // An empty optional compares unequal to −1, so the preset positions are not counted.
        cables += attendu == -1.0f;
    }
    // 573..797 is 225 indices. Taking away 696..698 (3) and the listed 707..709, 718, the 24 of
    // 722..752 and 758..761 (32 in all) leaves 190.
    EXPECT_EQ(cables, 190);
}

TEST(DuzirazDefaut, FieldsAndFreeCells) {
    PatchRecord record = RecordMotif();
    // A copy of the bytes before the call, used to check which fields and cells the init patch
    // leaves alone.
    const PatchRecord avant = record;
    DuzirazDefaut(record, [&](int index, float value) { SetParameter(record, index, value); });

    EXPECT_EQ(record.formatMark, 2.0f);
    // Seven bytes compare the name together with its terminator, and every byte after it must be
    // unchanged.
    EXPECT_EQ(std::memcmp(record.programName, "defaut", 7), 0);
    EXPECT_EQ(std::memcmp(record.programName + 7, avant.programName + 7, kTailleProgramName - 7), 0);
    EXPECT_EQ(std::memcmp(record.programPath, avant.programPath, kTailleProgramPath), 0);
    EXPECT_EQ(Bits(record.midiChannel), Bits(avant.midiChannel));
    EXPECT_EQ(record.controlMapId, 0);

    // These cells have no parameter index (IndexOfSlot gives −1). Some are reset to a value, while
    // 572, 582 and 701 are expected to keep what they held before.
    std::map<int, float> libres = {{561, 0.2f}, {776, 0.0f}};
    for (int c = 685; c <= 694; ++c) {
        libres[c] = 0.0f;
    }
    for (int c = 698; c <= 700; ++c) {
        libres[c] = 0.0f;
    }
    for (int c : {572, 582, 701}) {
        libres[c] = avant.Slot(c);
    }
    for (const auto& [cellule, valeur] : libres) {
        EXPECT_EQ(IndexOfSlot(cellule), -1) << cellule;
        EXPECT_EQ(Bits(record.Slot(cellule)), Bits(valeur)) << cellule;
    }
}

TEST(DuzirazDefaut, SpotValuesAndPositionsKept) {
    // A zeroed record in which 696..698 are given values first, to show that the init patch keeps
    // them.
    PatchRecord record{};
    SetParameter(record, 696, 0.25f);
    SetParameter(record, 697, 0.5f);
    SetParameter(record, 698, 0.75f);
    DuzirazDefaut(record, [&](int index, float value) { SetParameter(record, index, value); });

    EXPECT_EQ(GetParameter(record, 714), -1.0f); // INPUT_FM_LFO1
    // 415 and 423 are rack slots k = 3 and k = 11 of the module list.
    EXPECT_EQ(GetParameter(record, 415), 3.0f);
    EXPECT_EQ(GetParameter(record, 423), 7.0f);
    EXPECT_EQ(GetParameter(record, 342), 0.8f);
    // 243 is in no list and outside the cable range, so it falls to 0.5.
    EXPECT_EQ(GetParameter(record, 243), 0.5f);
    EXPECT_EQ(Bits(GetParameter(record, 236)), Bits(0.001f));
    EXPECT_EQ(GetParameter(record, 696), 0.25f);
    EXPECT_EQ(GetParameter(record, 697), 0.5f);
    EXPECT_EQ(GetParameter(record, 698), 0.75f);
    EXPECT_STREQ(record.programName, "defaut");
    EXPECT_EQ(record.controlMapId, 0);
    EXPECT_EQ(record.formatMark, 2.0f);
}

TEST(DuzirazDefaut, RackSlotsAreEmptiedThroughSetParameterFirst) {
    PatchRecord record{};
    record.controlMapId = 5;
    std::vector<std::pair<int, float>> appels;
    // The callback records each call in order. Since the record starts zeroed with map id 5, its
    // checks hold only if every call comes before the name, format mark and map id are written.
    DuzirazDefaut(record, [&](int index, float value) {
        // Nothing else of the init patch is written yet.
        EXPECT_EQ(record.programName[0], '\0');
        EXPECT_EQ(record.formatMark, 0.0f);
        EXPECT_EQ(record.controlMapId, 5);
        SetParameter(record, index, value);
        appels.emplace_back(index, value);
    });

    std::vector<std::pair<int, float>> attendus;
    for (int i = 412; i <= 423; ++i) {
        attendus.emplace_back(i, -1.0f);
    }
    // The only calls are one −1 per rack slot, in order from 412 to 423, so nothing else of the
    // init patch goes through the callback.
    EXPECT_EQ(appels, attendus);
    // Then the record is given the default modules.
    const float modules[] = {0, 1, 2, 3, 0, 1, 2, 3, 6, 4, 5, 7};
    // The module values are present afterwards without having passed through the callback.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(GetParameter(record, 412 + k), modules[k]) << 412 + k;
    }
}

} // namespace
