/*
 * Joins the chosen digits, decimal comma, unit and tolerance into one line of text, with one
 * fragment order for four bands and another for five.
 */
#include "result_text.h"

#include <initializer_list>

namespace calc {

namespace {

std::string concatenated(std::initializer_list<const std::string*> fragments)
{
    std::string text;
    for (const std::string* fragment : fragments)
        text += *fragment;
    return text;
}

} // namespace

std::string ComposeResult(BandState& state)
{
    if (state.FourBands) {
        // Code 1 puts the comma before both digits, so a "0" stands in front.
        state.Sep1 = state.Comma4 == 1 ? "0," : "";
        // With digits 4 and 7, code 1 gives "0,47", code 2 gives "4,7" and any other code "47".
        state.Sep2 = state.Comma4 == 2 ? "," : "";
        return concatenated({&state.Sep1, &state.Digit1, &state.Sep2, &state.Digit2, &state.Unit4, &state.Tolerance4});
    }
    state.Sep1 = state.Comma5 == 1 ? "," : "";
    state.Sep2 = state.Comma5 == 2 ? "," : "";
    return concatenated({&state.Digit1, &state.Sep1, &state.Digit2, &state.Sep2, &state.Digit3, &state.Unit5,
                         &state.Tolerance5});
}

} // namespace calc
