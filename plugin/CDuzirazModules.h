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

#include <array>
#include <cstddef>
#include <cstdint>

namespace ModulesDuziraz {

// Engine commands of the handlers.
enum : int64_t {
    kCmdEnvVca1 = 2, // 2, 3
    kCmdEnvAux1 = 4, // 4..9
    kCmdOsc = 16,
    kCmdFiltre1 = 17, // 17..19
    kCmdMixeNiveau = 21,
    kCmdMixeAm = 22,
    kCmdMixeLink = 23,
    kCmdModeJeu = 24,
    kCmdSuivi1 = 27, // 27..30
    kCmdGlide = 31,
    kCmdBender = 34,
    kCmdPitchBend = 36,
    kCmdMolette = 37,
    kCmdPads = 38,
    kCmdFiltreAmounts1 = 42, // 42..44
    kCmdOscFm = 46,
    kCmdOscPwm = 47,
    kCmdVcaAm1 = 48, // 48, 49
    kCmdPanGauche = 60,
    kCmdPanDroite = 61,
    kCmdResonnateur1 = 64, // 64, 65
    kCmdVca1 = 66,         // 66, 67
    kCmdTriggDelai = 68,
    kCmdNoise = 70,
    kCmdDelai1 = 73,
    kCmdDelai2 = 80,
    kCmdChorus1 = 81, // 81, 82
    kCmdLfo1 = 83,    // 83, 84
    kCmdSeqPas = 85,
    kCmdSeqHorloge = 86,
    kCmdSeqStart = 87,
    kCmdSeqStop = 88,
    kCmdSeqAllerAuPas = 89,
    kCmdSeqLigne = 90,
    kCmdFiltreSeq1 = 96, // 96..98
    kCmdOscSeq = 100,
    kCmdReference = 105,
    kCmdSuiveur1 = 114, // 114..117
    kCmdSample1 = 118,  // 118, 119
    kCmdRingMod = 120,
    kCmdEcart = 121,
    kCmdDerive = 128,
    kCmdFormantBande = 129,
    kCmdBodshift = 130,
    kCmdPhaser1 = 131, // 131, 132
    kCmdChoixChorus = 133,
    kCmdChorusPhaser1 = 134, // 134, 135
    kCmdGeneral = 136,
    kCmdVoyelle = 137,
};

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
