// The editor-only ids beside the oscillator drivers (OscillatorDrivers): values the toolbar and
// the learn window exchange with the instrument bridge under ids the instrument never stores. The
// instrument bridge maps each of them; an output-effect toggle writes the pair of bus sends it
// stands for, and the GUI bridge makes the toggle's value anew when a member of the pair changes.
#pragma once

namespace EditorParams {

inline constexpr int kFxFilterParam = 990;  ///< filter bank of both buses: 352, 353
inline constexpr int kFxDelayParam = 991;   ///< delay of both buses: 350, 351
inline constexpr int kFxChorusParam = 992;  ///< chorus or phaser of both buses: 346, 347
inline constexpr int kLearnMinParam = 1061; ///< minimum of the learnt control's range
inline constexpr int kLearnMaxParam = 1062; ///< maximum of the learnt control's range
inline constexpr int kCableTensionParam = 2000;

/// The three output-effect toggles and the pair of parameters each writes.
struct EffectPair {
    int toggle;
    int first;
    int second;
};
inline constexpr EffectPair kEffectPairs[] = {
    {kFxFilterParam, 352, 353}, {kFxDelayParam, 350, 351}, {kFxChorusParam, 346, 347}};

/// The pair of `toggle`, or null.
constexpr const EffectPair* effectPairOf(int toggle) {
    for (const EffectPair& pair : kEffectPairs) {
        if (pair.toggle == toggle) {
            return &pair;
        }
    }
    return nullptr;
}

/// The pair `member` belongs to, or null.
constexpr const EffectPair* effectPairWith(int member) {
    for (const EffectPair& pair : kEffectPairs) {
        if (pair.first == member || pair.second == member) {
            return &pair;
        }
    }
    return nullptr;
}

} // namespace EditorParams
