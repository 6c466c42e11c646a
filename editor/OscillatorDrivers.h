// The ganged oscillator controls: editor-only ids that each set one parameter of three
// oscillators at once. Group g = 0, 1, 2 drives oscillators 3g + 1 .. 3g + 3; its drivers are
// 930 + 42 g + m for member m = 0..14. Member m of oscillator k targets base + step x (k - 1).
//
// The instrument stores only the targets. When it reports a value of the group's first
// oscillator for members 0..9, the editor shows it under the driver id instead (the amounts,
// members 10..14, keep their own ids).
#pragma once

#include <array>
#include <cstdint>

namespace OscillatorDrivers {

inline constexpr int kFirstDriver = 930;
inline constexpr int kGroupStride = 42;
inline constexpr int kGroupCount = 3;
inline constexpr int kMemberCount = 15;
inline constexpr int kOscillatorsPerGroup = 3;
/// Members 0 .. kAliasedMembers - 1 of a group's first oscillator are shown under the driver.
inline constexpr int kAliasedMembers = 10;

struct Member {
    int base; ///< the target of oscillator 1
    int step; ///< distance between the targets of two neighbouring oscillators
    /// Whether the driver is automatable (then as its first target): only the range and width
    /// knobs are.
    bool automatable;
};

inline constexpr std::array<Member, kMemberCount> kMembers{{
    {496, 3, false}, // CHOIX_KEYB_OSCk
    {497, 3, false}, // CHOIX_SEQ_OSCk
    {63, 11, true},  // FREQ_OSCk
    {498, 3, false}, // RANGE_ACCORD_OSCk
    {61, 11, true},  // WIDTH_OSCk
    {593, 8, false}, // IN_PWM1_OSCk (cable)
    {594, 8, false}, // IN_PWM2_OSCk (cable)
    {588, 8, false}, // IN_FM1_OSCk (cable)
    {589, 8, false}, // IN_FM2_OSCk (cable)
    {590, 8, false}, // IN_FM3_OSCk (cable)
    {65, 11, false}, // AMOUNT_FM1_OSCk
    {66, 11, false}, // AMOUNT_FM2_OSCk
    {67, 11, false}, // AMOUNT_FM3_OSCk
    {70, 11, false}, // AMOUNT_PWM1_OSCk
    {71, 11, false}, // AMOUNT_PWM2_OSCk
}};

/// The driver's group 0..2 and member 0..14, or false for an id that is not a driver.
constexpr bool decompose(int id, int& group, int& member) {
    const int offset = id - kFirstDriver;
    if (offset < 0) {
        return false;
    }
    group = offset / kGroupStride;
    member = offset % kGroupStride;
    return group < kGroupCount && member < kMemberCount;
}

constexpr bool isDriver(int id) {
    int group = 0, member = 0;
    return decompose(id, group, member);
}

/// The target of `driver` for its group's oscillator `which` (0..2); -1 for a non-driver.
constexpr int target(int driver, int which) {
    int group = 0, member = 0;
    if (!decompose(driver, group, member)) {
        return -1;
    }
    const int oscillator = group * kOscillatorsPerGroup + which; // k - 1
    return kMembers[member].base + kMembers[member].step * oscillator;
}

/// The driver id under which the editor shows the instrument's value of `id`, or -1 when the
/// value is shown under its own id.
int aliasOf(int id);

} // namespace OscillatorDrivers
