#pragma once

// What each colour choice writes, band by band, one row per choice as the
// window offers it. `std::nullopt` marks a field that the row leaves alone.
// The multiplier rows follow one rule: with the exponent k of the colour
// (digit colours 0 to 9, Silver -2, Gold -1) the comma code is k mod 3 and the
// unit steps up every three exponents, so the digits, comma and unit always
// denote the digits' value times 10^k ohms.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "band_state.h"

namespace calc::choice_tables {

using std::nullopt;

inline constexpr std::string_view Ohm = "Ом";
inline constexpr std::string_view KiloOhm = "кОм";
inline constexpr std::string_view MegaOhm = "МОм";
inline constexpr std::string_view GigaOhm = "ГОм";

// Bands 1 and 2: the digit value of the colour, as one character.
inline constexpr std::array<std::string_view, 10> DigitText = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
};

// Band 3: the 4-band multiplier, and the 5-band third digit.
struct Band3Row {
    BandColour colour;
    std::int32_t comma4;
    std::string_view unit4;
    std::optional<std::string_view> digit3;
};

inline constexpr std::array<Band3Row, 12> Band3 = {{
    {BandColour::Black,  0, Ohm,     "0"},
    {BandColour::Brown,  1, KiloOhm, "1"},
    {BandColour::Red,    2, KiloOhm, "2"},
    {BandColour::Orange, 0, KiloOhm, "3"},
    {BandColour::Yellow, 1, MegaOhm, "4"},
    {BandColour::Green,  2, MegaOhm, "5"},
    {BandColour::Blue,   0, MegaOhm, "6"},
    {BandColour::Violet, 1, GigaOhm, "7"},
    {BandColour::Grey,   2, GigaOhm, "8"},
    {BandColour::White,  0, GigaOhm, "9"},
    {BandColour::Silver, 1, Ohm,     nullopt},
    {BandColour::Gold,   2, Ohm,     nullopt},
}};

// Band 4: the 5-band multiplier, and the 4-band tolerance.
struct Band4Row {
    BandColour colour;
    std::optional<std::int32_t> comma5;
    std::optional<std::string_view> unit5;
    std::string_view tolerance4;
};

inline constexpr std::array<Band4Row, 13> Band4 = {{
    {BandColour::Black,  0,       Ohm,     ""},
    {BandColour::Brown,  1,       KiloOhm, " ±1%"},
    {BandColour::Red,    2,       KiloOhm, " ±2%"},
    {BandColour::Orange, 0,       KiloOhm, ""},
    {BandColour::Yellow, 1,       MegaOhm, ""},
    {BandColour::Green,  2,       MegaOhm, " ±0,5%"},
    {BandColour::Blue,   0,       MegaOhm, " ±0,25%"},
    {BandColour::Violet, 1,       GigaOhm, " ±0,1%"},
    {BandColour::Grey,   2,       GigaOhm, " ±0,05%"},
    {BandColour::White,  0,       GigaOhm, ""},
    {BandColour::Silver, 1,       Ohm,     " ±10%"},
    {BandColour::Gold,   2,       Ohm,     " ±5%"},
    {BandColour::NoBand, nullopt, nullopt, " ±20%"},
}};

// Band 5: the 5-band tolerance, the same fragment per colour as band 4's.
struct Band5Row {
    BandColour colour;
    std::string_view tolerance5;
};

inline constexpr std::array<Band5Row, 13> Band5 = {{
    {BandColour::Black,  ""},
    {BandColour::Brown,  " ±1%"},
    {BandColour::Red,    " ±2%"},
    {BandColour::Orange, ""},
    {BandColour::Yellow, ""},
    {BandColour::Green,  " ±0,5%"},
    {BandColour::Blue,   " ±0,25%"},
    {BandColour::Violet, " ±0,1%"},
    {BandColour::Grey,   " ±0,05%"},
    {BandColour::White,  ""},
    {BandColour::Silver, " ±10%"},
    {BandColour::Gold,   " ±5%"},
    {BandColour::NoBand, " ±20%"},
}};

} // namespace calc::choice_tables
