#pragma once

// The store of one instrument's sound: every stored parameter, the name path of the loaded
// preset, the program name, the MIDI input channel and the current MIDI control map.
// It is, byte for byte, the state chunk handed to the host: 848 consecutive 32-bit cells
// (3392 bytes), little-endian, no header, no padding. Its layout is a persisted format.

#include <cstddef>
#include <cstdint>

inline constexpr int kNbrSlotsRecord = 848;       // 32-bit cells of the record
inline constexpr int kTailleRecord = 3392;        // bytes, the size of the state chunk
inline constexpr int kPremierSlotParametre = 1;   // first cell of the parameter area
inline constexpr int kDernierSlotParametre = 817; // last cell of the parameter area
inline constexpr int kTailleProgramPath = 64;     // bytes, terminator included
inline constexpr int kTailleProgramName = 48;     // bytes, terminator included

struct PatchRecord {
    float formatMark;                        // cell 0: 2.0 in the init patch; unchecked
    float parametres[kDernierSlotParametre]; // cells 1..817: the parameter slots
    char programPath[kTailleProgramPath];    // cells 818..833: "bank/sub-bank/preset"
    char programName[kTailleProgramName];    // cells 834..845: the VST program name
    float midiChannel;                       // cell 846: 0 = all channels, 1..16
    std::int32_t controlMapId;               // cell 847: id of the current control map

    // Parameter cell `slot`, 1..817 (see ParameterModel::SlotOfIndex).
    float& Slot(int slot) { return parametres[slot - kPremierSlotParametre]; }
    const float& Slot(int slot) const { return parametres[slot - kPremierSlotParametre]; }
};

static_assert(sizeof(PatchRecord) == kTailleRecord);
static_assert(sizeof(PatchRecord) == kNbrSlotsRecord * 4);
static_assert(offsetof(PatchRecord, parametres) == 4 * kPremierSlotParametre);
static_assert(offsetof(PatchRecord, programPath) == 4 * 818);
static_assert(offsetof(PatchRecord, programName) == 4 * 834);
static_assert(offsetof(PatchRecord, midiChannel) == 4 * 846);
static_assert(offsetof(PatchRecord, controlMapId) == 4 * 847);
