#pragma once

// The program's icon as make_icon draws it and the artwork test reads it
// back from the committed file: 32 by 32 pixels in the standard 16-colour
// palette, a resistor across rows 12 to 18 with red, lime and blue bands, on
// black.

#include <array>
#include <cstddef>
#include <string_view>

namespace tools::icon_art {

constexpr int size = 32;
constexpr int firstArtRow = 12;

// K black, Y yellow, O olive, R red, L lime, B blue; every other row is black.
constexpr std::array<std::string_view, 7> art {
    "KKKKKKYYYYKKKKKKKKKKKKYYYYKKKKKK",
    "KKKKKYOOOOYRRYYLLYYBBYOOOOYKKKKK",
    "KKKKKYOOOOORROOLLOOBBOOOOOYKKKKK",
    "KYYYYYOOOOORROOLLOOBBOOOOOYYYYYK",
    "KKKKKYOOOOORROOLLOOBBOOOOOYKKKKK",
    "KKKKKYOOOOYRRYYLLYYBBYOOOOYKKKKK",
    "KKKKKKYYYYKKKKKKKKKKKKYYYYKKKKKK",
};

// The palette index of a letter of the art; -1 for a letter it does not use.
constexpr int paletteIndex(char letter)
{
    switch (letter) {
    case 'K': return 0;
    case 'Y': return 11;
    case 'O': return 3;
    case 'R': return 9;
    case 'L': return 10;
    case 'B': return 12;
    default: return -1;
    }
}

// The palette index of the pixel in column x of row y (row 0 at the top).
constexpr int pixel(int x, int y)
{
    const int row = y - firstArtRow;
    return row >= 0 && row < int(art.size()) ? paletteIndex(art[std::size_t(row)][std::size_t(x)]) : 0;
}

consteval bool artIsWhole()
{
    for (std::string_view row : art) {
        if (row.size() != std::size_t(size))
            return false;
        for (char letter : row)
            if (paletteIndex(letter) < 0)
                return false;
    }
    return true;
}
static_assert(artIsWhole(), "every row of the art is 32 letters the palette knows");

} // namespace tools::icon_art
