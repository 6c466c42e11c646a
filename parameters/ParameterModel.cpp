#include "parameters/ParameterModel.h"

#include <atomic>
#include <cstdint>

namespace ParameterModel {
namespace {

constexpr int kLibre = -1; // a slot that holds no parameter

// The record's parameter area, slot by slot: which index each slot 1..817 holds. Built from
// the record layout, module by module; within a block the slots are consecutive.
constexpr std::array<std::int16_t, kDernierSlotParametre + 1> ConstruitIndexParSlot() {
    std::array<std::int16_t, kDernierSlotParametre + 1> table{};
    int slot = kPremierSlotParametre;
    auto met = [&](int index) { table[slot++] = static_cast<std::int16_t>(index); };
    auto suite = [&](int premier, int dernier) {
        for (int i = premier; i <= dernier; ++i)
            met(i);
    };
    auto liste = [&](std::initializer_list<int> indices) {
        for (int i : indices)
            met(i);
    };
    table[0] = kLibre; // cell 0 is formatMark

    liste({0, 1, 2, 3, 4, 5, 425, 426, 6, 7, 660, 662, 354});       // 1..13 amplifier 1
    liste({8, 9, 10, 11, 12, 13, 427, 428, 14, 15, 661, 663, 355}); // 14..26 amplifier 2
    for (int k = 0; k < 6; ++k)                                     // 27..74 ENV1..ENV6
        liste({16 + 4 * k, 429 + 4 * k, 17 + 4 * k, 18 + 4 * k, 430 + 4 * k, 19 + 4 * k, 431 + 4 * k,
               432 + 4 * k});
    for (int k = 0; k < 3; ++k) { // 75..125 filters 1..3
        liste({40 + 7 * k, 41 + 7 * k, 409 + k, 453 + 4 * k, 42 + 7 * k, 454 + 4 * k, 455 + 4 * k, 43 + 7 * k,
               44 + 7 * k, 45 + 7 * k, 456 + 4 * k, 46 + 7 * k});
        suite(573 + 5 * k, 577 + 5 * k);
    }
    for (int k = 0; k < 4; ++k) { // 126..153 keyboard followers 1..4
        liste({468 + 7 * k, 470 + 7 * k, 469 + 7 * k});
        suite(471 + 7 * k, 474 + 7 * k);
    }
    for (int k = 0; k < 9; ++k) { // 154..369 oscillators 1..9
        liste({496 + 3 * k, 497 + 3 * k, 61 + 11 * k, 62 + 11 * k, 63 + 11 * k, 391 + k, 64 + 11 * k,
               498 + 3 * k, 400 + k});
        suite(65 + 11 * k, 71 + 11 * k);
        suite(588 + 8 * k, 595 + 8 * k);
    }
    liste({381, 382, 383, 160, 344, 345, 523}); // 370..376 voices
    liste({161, 162});                          // 377..378 pans
    suite(163, 176);                            // 379..409 fixed filter bank
    met(524);
    suite(177, 188);
    liste({525, 189, 352, 353});
    suite(273, 278); // 410..420 delay
    liste({384, 350, 351, 280, 279});
    met(424);                                   // 421 chorus or phaser
    liste({349, 290, 289, 288, 291, 292, 293}); // 422..428 phaser
    met(348);                                   // 429..438 chorus
    suite(281, 285);
    liste({287, 286, 346, 347});
    suite(190, 221); // 439..549 mixer
    suite(526, 572);
    suite(664, 695);
    suite(699, 706);                                              // 550..557 envelope triggers
    liste({465, 466, 467, kLibre});                               // 558..561 filter choices
    suite(707, 713);                                              // 562..568 trigger delay and noise inputs
    liste({223, 222});                                            // 569..570 noise
    liste({224, kLibre, 225, 226, 227, 385, 228, 229, 714, 715}); // 571..580 LFO1
    liste({230, kLibre, 231, 232, 233, 386, 234, 235, 716, 717}); // 581..590 LFO2
    liste({242, 387, 388, 236, 358, 359});                        // 591..608 sequencer
    suite(237, 240);
    liste({718, 241, 368, 369, 370, 719, 720, 721});
    for (int k = 0; k < 8; ++k) // 609..680 sequencer steps 1..8
        liste({249 + 3 * k, 250 + 3 * k, 251 + 3 * k, 722 + 4 * k, 360 + k, 723 + 4 * k, 724 + 4 * k, 371 + k,
               725 + 4 * k});
    suite(754, 757);             // 681..684 sequencer inputs
    for (int k = 0; k < 10; ++k) // 685..694
        met(kLibre);
    suite(696, 698);            // 695..697 preset position
    for (int k = 0; k < 4; ++k) // 698..701
        met(kLibre);
    suite(243, 248);                                                     // 702..707 performance controls
    met(798);                                                            // 708 polyphony
    liste({356, 357});                                                   // 709..710 voices
    liste({294, 295, 758, 296, 297, 759, 298, 299, 760, 300, 301, 761}); // 711..730 followers
    suite(762, 769);
    liste({302, 303, 379, 770, 772, 771, 304, 305, 380, 773, 775, 774}); // 731..742 sample and hold
    met(390);                                                            // 743..751 ring modulator
    suite(306, 309);
    suite(776, 779);
    liste({310, 311, 389, 312, 313, 314}); // 752..761 frequency shifter
    suite(794, 797);
    met(315);             // 762 voice detune
    suite(412, 423);      // 763..774 racks
    liste({316, kLibre}); // 775..815 formant filter
    suite(317, 341);
    liste({780, 793, 781, 785, 789, 782, 786, 790, 783, 787, 791, 784, 788, 792});
    liste({342, 343}); // 816..817 general

    if (slot != kDernierSlotParametre + 1)
        throw "the parameter area must fill slots 1..817 exactly";
    return table;
}

constexpr std::array<std::int16_t, kDernierSlotParametre + 1> kIndexParSlot = ConstruitIndexParSlot();

// The inverse: slot of each stored index. Fails to compile unless the slot table is one-to-one
// onto the 799 stored indices.
constexpr std::array<std::int16_t, kNbrParametresStockes> ConstruitSlotParIndex() {
    std::array<std::int16_t, kNbrParametresStockes> table{};
    int libres = 0;
    for (auto& s : table)
        s = kLibre;
    for (int slot = kPremierSlotParametre; slot <= kDernierSlotParametre; ++slot) {
        const int index = kIndexParSlot[slot];
        if (index == kLibre) {
            ++libres;
            continue;
        }
        if (index < 0 || index >= kNbrParametresStockes || table[index] != kLibre)
            throw "a slot holds an index that is not stored, or an index has two slots";
        table[index] = static_cast<std::int16_t>(slot);
    }
    if (libres != kNbrSlotsLibres)
        throw "the parameter area must have 18 free slots";
    return table;
}

constexpr std::array<std::int16_t, kNbrParametresStockes> kSlotParIndex = ConstruitSlotParIndex();

float LitCellule(const float& cellule) {
    // Relaxed atomic access to one aligned float: the audio and editor threads read while the
    // other writes; the plain memory operation is what the hardware does anyway.
    return std::atomic_ref<float>(const_cast<float&>(cellule)).load(std::memory_order_relaxed);
}

} // namespace

int SlotOfIndex(int index) {
    if (index < 0 || index >= kNbrParametresStockes)
        return -1;
    return kSlotParIndex[static_cast<std::size_t>(index)];
}

int IndexOfSlot(int slot) {
    if (slot < kPremierSlotParametre || slot > kDernierSlotParametre)
        return -1;
    return kIndexParSlot[static_cast<std::size_t>(slot)];
}

float GetParameter(const PatchRecord& record, int index) {
    const int slot = SlotOfIndex(index);
    return slot < 0 ? 0.0f : LitCellule(record.Slot(slot));
}

bool SetParameter(PatchRecord& record, int index, float value) {
    const int slot = SlotOfIndex(index);
    if (slot < 0)
        return false;
    std::atomic_ref<float>(record.Slot(slot)).store(value, std::memory_order_relaxed);
    return true;
}

float LireSlot(const PatchRecord& record, int slot) {
    if (slot < kPremierSlotParametre || slot > kDernierSlotParametre)
        return 0.0f;
    return LitCellule(record.Slot(slot));
}

bool MembresGanges(int index, std::array<int, 3>& membres) {
    // Member m of oscillator o (zero-based) is premier + pas * o.
    struct Membre {
        int premier, pas;
    };
    static constexpr std::array<Membre, kNbrMembresGange> kMembres = {{
        {496, 3}, // 0 keyboard choice
        {497, 3}, // 1 sequencer choice
        {63, 11}, // 2 frequency
        {498, 3}, // 3 chord range
        {61, 11}, // 4 width
        {593, 8}, // 5 PWM1 input cable
        {594, 8}, // 6 PWM2 input cable
        {588, 8}, // 7 FM1 input cable
        {589, 8}, // 8 FM2 input cable
        {590, 8}, // 9 FM3 input cable
        {65, 11}, // 10 FM1 amount
        {66, 11}, // 11 FM2 amount
        {67, 11}, // 12 FM3 amount
        {70, 11}, // 13 PWM1 amount
        {71, 11}, // 14 PWM2 amount
    }};
    for (int groupe = 0; groupe < 3; ++groupe) {
        const int m = index - kPremierIndexGange[static_cast<std::size_t>(groupe)];
        if (m < 0 || m >= kNbrMembresGange)
            continue;
        const Membre& membre = kMembres[static_cast<std::size_t>(m)];
        for (int i = 0; i < 3; ++i)
            membres[static_cast<std::size_t>(i)] = membre.premier + membre.pas * (3 * groupe + i);
        return true;
    }
    return false;
}

bool TestParametreMidi(int index) {
    return index <= kDernierIndexMidi;
}

void TransformIndexToIndexGeneral(long& general, long index, long /*kind*/, long /*subIndex*/) {
    general = index;
}

void TransformIndexGeneralToIndex(long general, long& index, long& kind, long& subIndex) {
    index = general;
    subIndex = 0;
    kind = general <= kNbrParametresHote - 1 ? 2 : 3;
}

} // namespace ParameterModel
