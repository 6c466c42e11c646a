#include "editor/OscillatorDrivers.h"

namespace OscillatorDrivers {

namespace {

// Instrument ids above every target; the aliased targets all lie below it.
constexpr int kIdLimit = 1029;

constexpr std::array<int16_t, kIdLimit> makeAliases() {
    std::array<int16_t, kIdLimit> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int group = 0; group < kGroupCount; ++group) {
        for (int member = 0; member < kAliasedMembers; ++member) {
            const int driver = kFirstDriver + kGroupStride * group + member;
            table[target(driver, 0)] = static_cast<int16_t>(driver);
        }
    }
    return table;
}

constexpr std::array<int16_t, kIdLimit> kAliases = makeAliases();

} // namespace

int aliasOf(int id) {
    return id >= 0 && id < kIdLimit ? kAliases[id] : -1;
}

} // namespace OscillatorDrivers
