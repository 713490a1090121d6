#pragma once

// The calculator behind the window: one record, BandState, that the colour
// choices fill in, and ComposeResult (result_text.h), which turns it into the
// line the window shows.
//
// The record holds two readings of the same five bands side by side, the
// 4-band one (digit, digit, multiplier, tolerance) and the 5-band one (digit,
// digit, digit, multiplier, tolerance). Every choice writes both readings at
// once; FourBands only says which of them ComposeResult composes. Nothing is
// computed: a choice assigns ready-made text fragments and a comma code, and
// the result is their concatenation.
//
// This is plain standard C++ and knows nothing of any window.

#include <cstdint>
#include <string>

namespace calc {

// The colour choices, in the order the bands offer them. The first ten carry
// the digit values 0 to 9 in this order.
enum class BandColour {
    Black,
    Brown,
    Red,
    Orange,
    Yellow,
    Green,
    Blue,
    Violet,
    Grey,
    White,
    Silver,
    Gold,
    NoBand,
};

// Texts are UTF-8; an empty text is a band not chosen yet or a tolerance that
// is not shown. Comma codes: 0 no comma, 1 before the last two digits, 2 before
// the last digit.
struct BandState {
    std::string Sep1;        // written by ComposeResult only
    std::string Sep2;        // written by ComposeResult only
    std::string Digit1;      // band 1
    std::string Digit2;      // band 2
    std::string Digit3;      // band 3, digit colours only
    std::string Unit5;       // band 4, all but NoBand
    std::string Tolerance5;  // band 5
    std::string Tolerance4;  // band 4
    std::string Unit4;       // band 3
    bool FourBands = false;  // set by the mode buttons only
    std::int32_t Comma4 = 0; // band 3
    std::int32_t Comma5 = 0; // band 4, all but NoBand
};

// Applies the choice of `colour` in `band` (1 to 5): assigns the fields that
// the choice's row names and leaves the others alone. It reads nothing from
// the state, so applying a choice twice is the same as applying it once.
//
// A pair that no band offers (band 1 Silver, band 3 NoBand, band 0, ...) is
// no choice at all and changes nothing.
void ApplyChoice(BandState& state, int band, BandColour colour);

} // namespace calc
