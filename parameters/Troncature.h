#pragma once

// Truncation toward zero of a value computed from a stored parameter. A stored value may come
// from a host, a chunk or a preset file unchecked, so it can be huge, infinite or not a number,
// where a plain conversion to an integer is undefined: not-a-number gives 0 and the result is
// held within +-1e9, far outside any meaningful setting.

#include <cmath>

inline long TronqueEntier(double x) {
    constexpr double kLimite = 1e9;
    if (std::isnan(x)) {
        return 0;
    }
    if (x > kLimite) {
        return static_cast<long>(kLimite);
    }
    if (x < -kLimite) {
        return -static_cast<long>(kLimite);
    }
    return static_cast<long>(x);
}
