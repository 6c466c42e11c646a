// The parameter index space: the PatchRecord slot table, reading and storing parameters, the
// ganged controls and the MIDI test.

#include "parameters/ParameterModel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using namespace ParameterModel;

namespace {

// The record layout as runs: indices premier..dernier in slots from slot on, typed from the
// record's own description (index order), independent of the module-by-module slot table.
struct Suite {
    // premier and dernier bound the run inclusively, and slot is where premier lives. Index i of
    // the run lands in slot + (i - premier), so {6, 7, 9} puts 6 in slot 9 and 7 in slot 10.
    int premier, dernier, slot;
};

// Runs follow index order, not slot order, and slots may run backwards between neighbours. For
// example, {222, 222, 570} comes before {223, 223, 569}, and {286, 286, 436} before {287, 287,
// 435}. Every index from 0 to 798 belongs to exactly one run.
const std::vector<Suite> kSuites = {
    // amplifier envelopes, levels and AM amounts
    {0, 5, 1},
    {6, 7, 9},
    {8, 13, 14},
    {14, 15, 22},
    // envelopes 1..6
    {16, 16, 27},
    {17, 18, 29},
    {19, 19, 32},
    {20, 20, 35},
    {21, 22, 37},
    {23, 23, 40},
    {24, 24, 43},
    {25, 26, 45},
    {27, 27, 48},
    {28, 28, 51},
    {29, 30, 53},
    {31, 31, 56},
    {32, 32, 59},
    {33, 34, 61},
    {35, 35, 64},
    {36, 36, 67},
    {37, 38, 69},
    {39, 39, 72},
    // filters 1..3
    {40, 41, 75},
    {42, 42, 79},
    {43, 45, 82},
    {46, 46, 86},
    {47, 48, 92},
    {49, 49, 96},
    {50, 52, 99},
    {53, 53, 103},
    {54, 55, 109},
    {56, 56, 113},
    {57, 59, 116},
    {60, 60, 120},
    // oscillators 1..9
    {61, 63, 156},
    {64, 64, 160},
    {65, 71, 163},
    {72, 74, 180},
    {75, 75, 184},
    {76, 82, 187},
    {83, 85, 204},
    {86, 86, 208},
    {87, 93, 211},
    {94, 96, 228},
    {97, 97, 232},
    {98, 104, 235},
    {105, 107, 252},
    {108, 108, 256},
    {109, 115, 259},
    {116, 118, 276},
    {119, 119, 280},
    {120, 126, 283},
    {127, 129, 300},
    {130, 130, 304},
    {131, 137, 307},
    {138, 140, 324},
    {141, 141, 328},
    {142, 148, 331},
    {149, 151, 348},
    {152, 152, 352},
    {153, 159, 355},
    // glide, pans, filter bank, mixer
    {160, 160, 373},
    {161, 176, 377},
    {177, 188, 394},
    {189, 189, 407},
    {190, 221, 439},
    // noise, LFOs, sequencer clock, wheels and pads
    {222, 222, 570},
    {223, 223, 569},
    {224, 224, 571},
    {225, 227, 573},
    {228, 229, 577},
    {230, 230, 581},
    {231, 233, 583},
    {234, 235, 587},
    {236, 236, 594},
    {237, 240, 597},
    {241, 241, 602},
    {242, 242, 591},
    {243, 248, 702},
    // sequencer step outputs
    {249, 251, 609},
    {252, 254, 618},
    {255, 257, 627},
    {258, 260, 636},
    {261, 263, 645},
    {264, 266, 654},
    {267, 269, 663},
    {270, 272, 672},
    // delay, chorus, phaser, followers, sample and hold, ring modulator, shifter, formants, general
    {273, 278, 410},
    {279, 279, 420},
    {280, 280, 419},
    {281, 285, 430},
    {286, 286, 436},
    {287, 287, 435},
    {288, 288, 425},
    {289, 289, 424},
    {290, 290, 423},
    {291, 293, 426},
    {294, 295, 711},
    {296, 297, 714},
    {298, 299, 717},
    {300, 301, 720},
    {302, 303, 731},
    {304, 305, 737},
    {306, 309, 744},
    {310, 311, 752},
    {312, 314, 755},
    {315, 315, 762},
    {316, 316, 775},
    {317, 341, 777},
    {342, 343, 816},
    // internal settings
    {344, 345, 374},
    {346, 347, 437},
    {348, 348, 429},
    {349, 349, 422},
    {350, 351, 417},
    {352, 353, 408},
    {354, 354, 13},
    {355, 355, 26},
    {356, 357, 709},
    {358, 359, 595},
    {360, 360, 613},
    {361, 361, 622},
    {362, 362, 631},
    {363, 363, 640},
    {364, 364, 649},
    {365, 365, 658},
    {366, 366, 667},
    {367, 367, 676},
    {368, 370, 603},
    {371, 371, 616},
    {372, 372, 625},
    {373, 373, 634},
    {374, 374, 643},
    {375, 375, 652},
    {376, 376, 661},
    {377, 377, 670},
    {378, 378, 679},
    {379, 379, 733},
    {380, 380, 739},
    {381, 383, 370},
    {384, 384, 416},
    {385, 385, 576},
    {386, 386, 586},
    {387, 388, 592},
    {389, 389, 754},
    {390, 390, 743},
    {391, 391, 159},
    {392, 392, 183},
    {393, 393, 207},
    {394, 394, 231},
    {395, 395, 255},
    {396, 396, 279},
    {397, 397, 303},
    {398, 398, 327},
    {399, 399, 351},
    {400, 400, 162},
    {401, 401, 186},
    {402, 402, 210},
    {403, 403, 234},
    {404, 404, 258},
    {405, 405, 282},
    {406, 406, 306},
    {407, 407, 330},
    {408, 408, 354},
    {409, 409, 77},
    {410, 410, 94},
    {411, 411, 111},
    {412, 423, 763},
    {424, 424, 421},
    // envelope switches, filter selectors, keyboard followers, oscillator choices, mixer switches
    {425, 426, 7},
    {427, 428, 20},
    {429, 429, 28},
    {430, 430, 31},
    {431, 432, 33},
    {433, 433, 36},
    {434, 434, 39},
    {435, 436, 41},
    {437, 437, 44},
    {438, 438, 47},
    {439, 440, 49},
    {441, 441, 52},
    {442, 442, 55},
    {443, 444, 57},
    {445, 445, 60},
    {446, 446, 63},
    {447, 448, 65},
    {449, 449, 68},
    {450, 450, 71},
    {451, 452, 73},
    {453, 453, 78},
    {454, 455, 80},
    {456, 456, 85},
    {457, 457, 95},
    {458, 459, 97},
    {460, 460, 102},
    {461, 461, 112},
    {462, 463, 114},
    {464, 464, 119},
    {465, 467, 558},
    {468, 468, 126},
    {469, 469, 128},
    {470, 470, 127},
    {471, 475, 129},
    {476, 476, 135},
    {477, 477, 134},
    {478, 482, 136},
    {483, 483, 142},
    {484, 484, 141},
    {485, 489, 143},
    {490, 490, 149},
    {491, 491, 148},
    {492, 497, 150},
    {498, 498, 161},
    {499, 500, 178},
    {501, 501, 185},
    {502, 503, 202},
    {504, 504, 209},
    {505, 506, 226},
    {507, 507, 233},
    {508, 509, 250},
    {510, 510, 257},
    {511, 512, 274},
    {513, 513, 281},
    {514, 515, 298},
    {516, 516, 305},
    {517, 518, 322},
    {519, 519, 329},
    {520, 521, 346},
    {522, 522, 353},
    {523, 523, 376},
    {524, 524, 393},
    {525, 525, 406},
    {526, 572, 471},
    // cables with the settings among them, polyphony
    {573, 577, 87},
    {578, 582, 104},
    {583, 587, 121},
    {588, 595, 170},
    {596, 603, 194},
    {604, 611, 218},
    {612, 619, 242},
    {620, 627, 266},
    {628, 635, 290},
    {636, 643, 314},
    {644, 651, 338},
    {652, 659, 362},
    {660, 660, 11},
    {661, 661, 24},
    {662, 662, 12},
    {663, 663, 25},
    {664, 695, 518},
    {696, 698, 695},
    {699, 706, 550},
    {707, 713, 562},
    {714, 715, 579},
    {716, 717, 589},
    {718, 718, 601},
    {719, 721, 606},
    {722, 722, 612},
    {723, 724, 614},
    {725, 725, 617},
    {726, 726, 621},
    {727, 728, 623},
    {729, 729, 626},
    {730, 730, 630},
    {731, 732, 632},
    {733, 733, 635},
    {734, 734, 639},
    {735, 736, 641},
    {737, 737, 644},
    {738, 738, 648},
    {739, 740, 650},
    {741, 741, 653},
    {742, 742, 657},
    {743, 744, 659},
    {745, 745, 662},
    {746, 746, 666},
    {747, 748, 668},
    {749, 749, 671},
    {750, 750, 675},
    {751, 752, 677},
    {753, 757, 680},
    {758, 758, 713},
    {759, 759, 716},
    {760, 760, 719},
    {761, 769, 722},
    {770, 770, 734},
    {771, 771, 736},
    {772, 772, 735},
    {773, 773, 740},
    {774, 774, 742},
    {775, 775, 741},
    {776, 779, 748},
    {780, 780, 802},
    {781, 781, 804},
    {782, 782, 807},
    {783, 783, 810},
    {784, 784, 813},
    {785, 785, 805},
    {786, 786, 808},
    {787, 787, 811},
    {788, 788, 814},
    {789, 789, 806},
    {790, 790, 809},
    {791, 791, 812},
    {792, 792, 815},
    {793, 793, 803},
    {794, 797, 758},
    {798, 798, 708},
};

// These are the 18 slots inside the parameter slot range that no index maps to. The bijection test
// compares against exactly this set, and the free-slot test seeds them and checks that no write
// through an index reaches them.
const std::set<int> kSlotsLibres = {561, 572, 582, 685, 686, 687, 688, 689, 690,
                                    691, 692, 693, 694, 698, 699, 700, 701, 776};

// Gives each index its own value, 0.001 apart. For example, index 0 gives 0.25 and index 798 gives
// 1.048. Values above 1 from index 751 on also show that storing does not clamp.
float Distinct(int index) {
    return 0.001f * static_cast<float>(index) + 0.25f;
}

} // namespace

// Each run of kSuites expands to one expected slot per index. The expected table is checked both
// ways: SlotOfIndex must return it, and IndexOfSlot must map that slot back to the index.
TEST(ParameterModel, SlotTableMatchesTheRecordLayout) {
    // -1 marks an index that no run has typed yet. An index that no run covers keeps -1, so the
    // round trip at IndexOfSlot(-1) fails for it.
    std::vector<int> attendu(kNbrParametresStockes, -1);
    for (const Suite& s : kSuites) {
        for (int i = s.premier; i <= s.dernier; ++i) {
            // Two runs that overlap would silently overwrite each other's slot, so the test stops
            // at the first index typed twice.
            ASSERT_EQ(attendu[static_cast<std::size_t>(i)], -1) << "index " << i << " typed twice";
            // Slots are consecutive within a run. For example, {43, 45, 82} gives index 43 slot
            // 82, index 44 slot 83 and index 45 slot 84.
            attendu[static_cast<std::size_t>(i)] = s.slot + (i - s.premier);
        }
    }
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        EXPECT_EQ(SlotOfIndex(index), attendu[static_cast<std::size_t>(index)]) << "index " << index;
        // The round trip on every stored index means no two indices share a slot.
        EXPECT_EQ(IndexOfSlot(SlotOfIndex(index)), index) << "index " << index;
    }
}

// A slot whose IndexOfSlot is negative counts as free. Every other slot must give an index that no
// earlier slot gave.
TEST(ParameterModel, SlotTableIsABijectionWithEighteenFreeSlots) {
    std::set<int> libres;
    std::set<int> indices;
    for (int slot = kPremierSlotParametre; slot <= kDernierSlotParametre; ++slot) {
        const int index = IndexOfSlot(slot);
        if (index < 0) {
            libres.insert(slot);
        } else {
            EXPECT_TRUE(indices.insert(index).second) << "index " << index << " in two slots";
        }
    }
    EXPECT_EQ(libres, kSlotsLibres);
    // 799 distinct non-negative indices whose largest is 798 can only be exactly 0..798, so every
    // stored index is reached from some slot.
    EXPECT_EQ(indices.size(), 799u);
    EXPECT_EQ(*indices.rbegin(), 798);
    // Below 0 and from 799 up, no index has a slot, whether it is ganged (1028) or far out (5000).
    for (int hors : {-1, 799, 1028, 5000}) {
        EXPECT_EQ(SlotOfIndex(hors), -1);
    }
    // Slot 0 and slot 818 sit just outside the lowest (1) and highest (817) slots the runs use.
    for (int hors : {0, 818, -1}) {
        EXPECT_EQ(IndexOfSlot(hors), -1);
    }
}

TEST(ParameterModel, StoredValuesReadBackBitForBit) {
    auto record = std::make_unique<PatchRecord>();
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        // SetParameter reports success for every stored index.
        EXPECT_TRUE(SetParameter(*record, index, Distinct(index)));
    }
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        EXPECT_EQ(GetParameter(*record, index), Distinct(index)) << "index " << index;
    }

    // Nothing is converted or clamped, whatever the value.
    const float nan = std::bit_cast<float>(0x7fc01234u);
    // -0.0f compares equal to 0.0f, and a NaN never equals itself. Comparing bit patterns
    // therefore proves the value is stored and returned untouched.
    for (float v : {-2.0f, 1e30f, -0.0f, nan}) {
        SetParameter(*record, 600, v);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(GetParameter(*record, 600)), std::bit_cast<std::uint32_t>(v));
    }

    // Index 798 is the last run, {798, 798, 708}. Reading slot 708 directly ties the table to the
    // record's real layout.
    EXPECT_EQ(record->Slot(708), Distinct(798)); // polyphony
    // The runs for 286 and 287 are swapped in slot order: 287 sits in 435 and 286 in 436. Distinct
    // values catch a table that assumed index order here.
    SetParameter(*record, 286, 0.25f);
    SetParameter(*record, 287, 0.75f);
    EXPECT_EQ(record->Slot(435), 0.75f);
    EXPECT_EQ(record->Slot(436), 0.25f);
}

TEST(ParameterModel, UnstoredIndicesChangeNothingAndReadZero) {
    auto record = std::make_unique<PatchRecord>();
    // The non-zero byte pattern makes any write visible to the memcmp below, even a write of 0.
    std::memset(record.get(), 0x5a, sizeof(PatchRecord));
    const PatchRecord avant = *record;
    // The list covers negatives, unstored indices in the ganged zone (932) and just past storage
    // (799, 814), the last index (1028) and far beyond it.
    for (int index : {-1, -5000, 799, 814, 932, 1028, 1029, 5000}) {
        EXPECT_FALSE(SetParameter(*record, index, 0.75f)) << "index " << index;
    }
    EXPECT_EQ(std::memcmp(record.get(), &avant, sizeof(PatchRecord)), 0);
    for (int index : {-1, 799, 932, 1028, 5000}) {
        // An unstored index reads 0.0 rather than anything taken from the filled bytes.
        EXPECT_EQ(GetParameter(*record, index), 0.0f) << "index " << index;
    }
}

TEST(ParameterModel, FreeSlotsNeverChangeThroughAnyIndex) {
    auto record = std::make_unique<PatchRecord>();
    for (int slot : kSlotsLibres) {
        record->Slot(slot) = 0.125f;
    }
    // The loop walks every index from -10 to 1100, covering stored, ganged, action and
    // out-of-range indices. None of them may reach a free slot or the two header fields.
    for (int index = -10; index <= 1100; ++index) {
        SetParameter(*record, index, 0.75f);
    }
    for (int slot : kSlotsLibres) {
        EXPECT_EQ(record->Slot(slot), 0.125f) << "slot " << slot;
    }
    // formatMark and midiChannel must keep the zero they started with after every write.
    EXPECT_EQ(record->formatMark, 0.0f);
    EXPECT_EQ(record->midiChannel, 0.0f);
}

TEST(ParameterModel, GangedIndicesNameOneParameterOfEachOscillatorOfTheGroup) {
    // Each case pairs a ganged index with the three indices it addresses, one per oscillator of
    // its group.
    struct Cas {
        int index;
        std::array<int, 3> membres;
    };
    // The three groups repeat at an offset of 42. Oscillator choices step by 3 within a group
    // (496, 499, 502), oscillator controls by 11 (63, 74, 85) and cable-zone members by 8 (588,
    // 596, 604). Across groups the first member moves on: 930→496, 972→505 and 1014→514, or
    // 932→63, 974→96 and 1016→129.
    const Cas cas[] = {
        {930, {496, 499, 502}},  {931, {497, 500, 503}},  {932, {63, 74, 85}},     {933, {498, 501, 504}},
        {934, {61, 72, 83}},     {935, {593, 601, 609}},  {936, {594, 602, 610}},  {937, {588, 596, 604}},
        {938, {589, 597, 605}},  {939, {590, 598, 606}},  {940, {65, 76, 87}},     {941, {66, 77, 88}},
        {942, {67, 78, 89}},     {943, {70, 81, 92}},     {944, {71, 82, 93}},     {972, {505, 508, 511}},
        {974, {96, 107, 118}},   {979, {612, 620, 628}},  {986, {104, 115, 126}},  {1014, {514, 517, 520}},
        {1016, {129, 140, 151}}, {1021, {636, 644, 652}}, {1028, {137, 148, 159}},
    };
    for (const Cas& c : cas) {
        std::array<int, 3> membres{};
        ASSERT_TRUE(MembresGanges(c.index, membres)) << "index " << c.index;
        EXPECT_EQ(membres, c.membres) << "index " << c.index;
    }
    // 929 and 945 bound the first group and 971, 987 and 1013 the others, while 1029 lies past the
    // space. 63 is a member, not a ganged index, so it is refused too.
    for (int index : {-1, 929, 945, 971, 987, 1013, 1029, 63}) {
        std::array<int, 3> membres{};
        EXPECT_FALSE(MembresGanges(index, membres)) << "index " << index;
    }
}

TEST(ParameterModel, MidiTestAndGeneralIndices) {
    // The check passes 0 through 411 and fails from 412. -5 passing shows that only the upper
    // bound is tested.
    EXPECT_TRUE(TestParametreMidi(0));
    EXPECT_TRUE(TestParametreMidi(411));
    EXPECT_FALSE(TestParametreMidi(412));
    EXPECT_FALSE(TestParametreMidi(1028));
    EXPECT_TRUE(TestParametreMidi(-5));

    long index = -1, kind = -1, subIndex = -1;
    // 343 and 344 keep their index and subIndex 0 but come out with kinds 2 and 3. -1 falls on
    // kind 2 like 343.
    TransformIndexGeneralToIndex(343, index, kind, subIndex);
    EXPECT_EQ(index, 343);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(subIndex, 0);
    TransformIndexGeneralToIndex(344, index, kind, subIndex);
    EXPECT_EQ(index, 344);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(subIndex, 0);
    TransformIndexGeneralToIndex(-1, index, kind, subIndex);
    EXPECT_EQ(kind, 2);

    long general = 0;
    // For 812 the general index equals the index, whatever kind and subIndex are passed.
    TransformIndexToIndexGeneral(general, 812, 3, 7);
    EXPECT_EQ(general, 812);
}
