/*
 * Turns a float's 32-bit pattern into four integers, one per byte as byte * multiplier + addend,
 * and back; decoding fails when any integer's quotient falls outside 0..255.
 */
#include "patchtext/PatchTextEncoder.h"

#include <bit>

namespace ParameterModel {
namespace {

// Fails compilation unless each multiplier and addend is positive and each addend divides exactly,
// so Octet's addend / multiplier is exact.
static_assert([] {
    for (int k = 0; k < 4; ++k) {
        if (Encoder::kMultiplicateur[k] <= 0 || Encoder::kAjout[k] <= 0 ||
            Encoder::kAjout[k] % Encoder::kMultiplicateur[k] != 0) {
            return false;
        }
    }
    return true;
}());

// Byte 0..255 of one integer, -1 when the integer stands for none.
int Octet(int entier, int k) {
    // Example for k = 0: byte 1 is written 1 * 7 + 133 = 140, and 140 / 7 - 19 gives 1.
    const int octet = entier / Encoder::kMultiplicateur[k] - Encoder::kAjout[k] / Encoder::kMultiplicateur[k];
    return octet >= 0 && octet <= 255 ? octet : -1;
}

} // namespace

const Encoder& Encoder::getInstance() {
    static const Encoder encoder;
    return encoder;
}

void Encoder::encodeFloat(float value, int& first, int& second, int& third, int& fourth) const {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    int* const entiers[4] = {&first, &second, &third, &fourth};
    for (int k = 0; k < 4; ++k) {
        *entiers[k] = static_cast<int>((bits >> (8 * k)) & 0xFFu) * kMultiplicateur[k] + kAjout[k];
    }
}

bool Encoder::decodeFloat(int first, int second, int third, int fourth, float& value) const {
    const int entiers[4] = {first, second, third, fourth};
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const int octet = Octet(entiers[k], k);
        if (octet < 0) {
            return false;
        }
        bits |= static_cast<std::uint32_t>(octet) << (8 * k);
    }
    // Reached only after all four bytes check out, so a failure leaves value untouched.
    value = std::bit_cast<float>(bits);
    return true;
}

} // namespace ParameterModel
