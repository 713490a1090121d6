#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

// X's legacy text properties (WM_NAME) as Xlib writes a text in a UTF-8
// locale for the ICCCM's standard style, where the program knows the
// encoding: text that Latin-1 holds as STRING, text with Cyrillic (and
// Latin-1) as COMPOUND_TEXT, Cyrillic in ISO 8859-5 and the rest in Latin-1,
// each run after the escape sequence that switches the right half to its
// character set, ASCII always in the left half.
struct LegacyText {
    bool compound; // COMPOUND_TEXT; else STRING
    std::string bytes;
};

// Nothing for text that is not UTF-8 or holds other characters (controls
// included): Xlib converts that itself.
std::optional<LegacyText> legacyText(std::string_view utf8);

} // namespace platform::x11
