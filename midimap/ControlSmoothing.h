#pragma once

#include <cmath>

// One-pole smoothing of a parameter towards its target, one step per engine block of 44 samples:
// next = current + (target - current) * k. A gap above kSmoothingCoeffThreshold closes with the fast
// coefficient, a smaller one with the slow coefficient. With k = 1 - e^(-1/n) the remaining distance
// shrinks by e^(-1/n) per step, a time constant of n steps: 44.1 steps (44 ms at 44.1 kHz) for the
// fast glide, 352.8 steps (353 ms) for the slow approach. The coefficients are fixed; they do not
// follow the host's sample rate.
class ControlSmoothing {
public:
    static constexpr float kFastSteps = 44.1f;
    static constexpr float kSlowSteps = 44.1f * 8.0f;

    // 1 - e^(-1/44.1), about 0.0224206, and 1 - e^(-1/352.8), about 0.00283045.
    inline static const float sSmoothingCoeffFast =
        static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(kFastSteps)));
    inline static const float sSmoothingCoeffSlow =
        static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(kSlowSteps)));

    // Gaps strictly above this take the fast coefficient.
    static constexpr float kSmoothingCoeffThreshold = 0.05f;

    // The next value from current towards target.
    static float process(float target, float current) {
        const float k = std::fabs(target - current) > kSmoothingCoeffThreshold ? sSmoothingCoeffFast
                                                                               : sSmoothingCoeffSlow;
        return current + (target - current) * k;
    }
};
