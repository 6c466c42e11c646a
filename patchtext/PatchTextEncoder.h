#pragma once

// The value encoder of the preset text: the host-visible parameters whose index is a multiple
// of 23 are written as four small positive integers instead of one number, so that their exact
// 32-bit pattern survives the text.
//
// Each byte of the float's pattern (first: bits 0..7, second: 8..15, third: 16..23, fourth:
// 24..31) becomes byte * multiplier + addend, with a multiplier and an addend of its own; every
// addend is a multiple of its multiplier, so decoding is integer / multiplier - addend /
// multiplier. The constants below are part of the file format: every "Parametres" file written
// holds them, so they never change.

#include <cstdint>

namespace ParameterModel {

class Encoder {
public:
    // byte * kMultiplicateur[k] + kAjout[k] for the k-th integer (first, second, third, fourth).
    static constexpr int kMultiplicateur[4] = {7, 3, 11, 5};
    static constexpr int kAjout[4] = {7 * 19, 3 * 41, 11 * 5, 5 * 23};

    // The process's encoder: stateless, made on first use and kept until the process ends.
    static const Encoder& getInstance();

    // The four integers of value's 32-bit pattern, in the order they are written.
    void encodeFloat(float value, int& first, int& second, int& third, int& fourth) const;

    // The float whose pattern the four integers encode, exact for every four that encodeFloat
    // made. Integers that stand for no byte 0..255 (a file written by hand or damaged) encode
    // nothing: the answer is then false and value is left as it was.
    bool decodeFloat(int first, int second, int third, int fourth, float& value) const;
};

} // namespace ParameterModel
