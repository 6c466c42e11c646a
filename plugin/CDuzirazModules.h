#pragma once

// What the module handlers of CDuziraz share (CDuzirazModules.cpp, CDuzirazModulateurs.cpp): the
// engine commands they send, and how they read a switch or a multi-position choice from a stored
// value.
//
// A choice cuts 0..1 into equal buckets. The stored float is widened to double and compared with
// the double bounds k/n, so a float that is the nearest one to a bound can land on either side of
// it: the nearest float to 5/6 is below 5/6 and reads as the bucket under it, the nearest float to
// 1/3 is above 1/3. Bounds that are binary fractions (1/4, 1/2, 3/4) compare the same in single
// and double precision. A value that is no number falls into the last bucket.

#include "engine/CodesCommande.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ModulesDuziraz {

// The engine commands the handlers send.
using namespace CodesCommande;

// Switches: on below 0.5 (most of them), or on at 0.5 and above (the retrigger switches, glide on,
// the sequencer's direction).
inline int64_t SousMoitie(float v) {
    return v < 0.5f ? 1 : 0;
}
inline int64_t DesMoitie(float v) {
    return v >= 0.5f ? 1 : 0;
}

// The bucket of v: how many bounds are at or below it (0..N).
template <std::size_t N> int64_t Tranche(float v, const std::array<double, N>& bornes) {
    const double d = v;
    for (std::size_t i = 0; i < N; ++i) {
        if (d < bornes[i]) {
            return static_cast<int64_t>(i);
        }
    }
    return static_cast<int64_t>(N);
}

inline constexpr std::array<double, 1> kMoities = {0.5};
inline constexpr std::array<double, 2> kTiers = {1.0 / 3.0, 2.0 / 3.0};
inline constexpr std::array<double, 3> kQuarts = {0.25, 0.5, 0.75};
inline constexpr std::array<double, 4> kCinquiemes = {0.2, 0.4, 0.6, 0.8};
inline constexpr std::array<double, 5> kSixiemes = {1.0 / 6.0, 1.0 / 3.0, 0.5, 2.0 / 3.0, 5.0 / 6.0};
inline constexpr std::array<double, 6> kSeptiemes = {1.0 / 7.0, 2.0 / 7.0, 3.0 / 7.0,
                                                     4.0 / 7.0, 5.0 / 7.0, 6.0 / 7.0};
inline constexpr std::array<double, 9> kDixiemes = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
inline constexpr std::array<double, 11> kDouziemes = {1.0 / 12.0, 2.0 / 12.0,  3.0 / 12.0, 4.0 / 12.0,
                                                      5.0 / 12.0, 6.0 / 12.0,  7.0 / 12.0, 8.0 / 12.0,
                                                      9.0 / 12.0, 10.0 / 12.0, 11.0 / 12.0};

// A value the engine reads as a position 0..1 in a table (times the table's last index): held
// within 0..1; one that is no number takes the table's centre.
inline float PositionTable(float v) {
    if (!(v == v)) {
        return 0.5f;
    }
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace ModulesDuziraz
