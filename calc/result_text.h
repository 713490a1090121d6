#pragma once

#include <string>

#include "band_state.h"

namespace calc {

// Composes the result line of the reading that state.FourBands selects, for
// example "4,7кОм ±5%". The only fields it writes are the scratch separators
// Sep1 and Sep2, and it sets both before using them, so two calls in a row
// return the same text. It validates nothing: bands not chosen yet are empty
// fragments, and an incomplete choice gives an incomplete text ("0,кОм").
std::string ComposeResult(BandState& state);

} // namespace calc
