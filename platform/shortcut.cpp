#include "shortcut.h"

#include <array>

#include "x11/keymap.h"

namespace platform {

namespace {

constexpr bool isLatinLetter(int key)
{
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

// The X keycode of the key in a Latin letter's US position on the evdev
// keymap that every current X server and Wayland compositor uses, whatever
// the layout: the letter rows AD01-AD10 (Q to P), AC01-AC09 (A to L) and
// AB01-AB07 (Z to M). Every letter has its key, so a shortcut of any letter
// keeps the fallback.
constexpr quint32 usKeycodeOf(Qt::Key letter)
{
    constexpr std::array<quint32, 26> keycodes = {
        38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58, // A to M
        57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52, // N to Z
    };
    return keycodes[static_cast<std::size_t>(letter - Qt::Key_A)];
}

bool keyIsLetter(const KeyPress& press, Qt::Key letter, const x11::Keymap* keymap)
{
    const bool inUsPosition = press.keycode == usKeycodeOf(letter);
    if (!keymap) {
        // What Qt read has to do. With Ctrl held Qt reads a Latin letter
        // from another group where the active one has none on the key, so
        // only a key Qt read as no Latin letter at all stands in.
        return press.key == letter || (inUsPosition && !isLatinLetter(press.key));
    }
    const auto character = static_cast<char32_t>(U'a' + (letter - Qt::Key_A)); // what the key types alone
    if (keymap->keyTypes(press.keycode, press.group, character))
        return true;
    return inUsPosition && !keymap->groupTypes(press.group, character);
}

} // namespace

Qt::KeyboardModifiers shortcutModifiers(Qt::KeyboardModifiers held)
{
    // A held Super (Qt's Meta), Hyper or AltGr does not change a shortcut.
    return held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

bool matchesShortcut(const KeyPress& press, QKeyCombination shortcut, const x11::Keymap* keymap)
{
    // Exactly: Ctrl+Shift+Q is no Ctrl+Q, whatever Shift does to the key.
    if (shortcutModifiers(press.modifiers) != shortcut.keyboardModifiers())
        return false;
    if (!isLatinLetter(shortcut.key()))
        return press.key == shortcut.key();
    return keyIsLetter(press, shortcut.key(), keymap);
}

} // namespace platform
