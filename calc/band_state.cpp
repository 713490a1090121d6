/*
 * Turns a colour choice into text fragments and a comma code by copying them from the band's
 * table. Bands 1 and 2 index the digit texts directly, while the others search for the colour's
 * row. A colour without a row leaves the state as it was.
 */
#include "band_state.h"

#include <algorithm>

#include "choice_tables.h"

namespace calc {

namespace {

template <typename Table>
auto findRow(const Table& table, BandColour colour)
{
    return std::find_if(table.begin(), table.end(),
                        [colour](const auto& row) { return row.colour == colour; });
}

// Relies on BandColour starting with Black to White as 0 to 9, which keeps the index inside
// DigitText.
bool isDigitColour(BandColour colour)
{
    return static_cast<int>(colour) >= static_cast<int>(BandColour::Black)
        && static_cast<int>(colour) <= static_cast<int>(BandColour::White);
}

} // namespace

void ApplyChoice(BandState& state, int band, BandColour colour)
{
    using namespace choice_tables;
    switch (band) {
    case 1:
    case 2:
        if (isDigitColour(colour))
            (band == 1 ? state.Digit1 : state.Digit2) = DigitText[static_cast<int>(colour)];
        return;
    case 3:
        if (auto row = findRow(Band3, colour); row != Band3.end()) {
            state.Comma4 = row->comma4;
            state.Unit4 = row->unit4;
            // Silver and Gold carry no digit, so Green followed by Gold leaves Digit3 at "5".
            if (row->digit3)
                state.Digit3 = *row->digit3;
        }
        return;
    case 4:
        if (auto row = findRow(Band4, colour); row != Band4.end()) {
            // Tests for presence, not value: Black's code 0 is written, and only NoBand skips
            // this.
            if (row->comma5)
                state.Comma5 = *row->comma5;
            if (row->unit5)
                state.Unit5 = *row->unit5;
            state.Tolerance4 = row->tolerance4;
        }
        return;
    case 5:
        if (auto row = findRow(Band5, colour); row != Band5.end())
            state.Tolerance5 = row->tolerance5;
        return;
    default:
        return;
    }
}

} // namespace calc
