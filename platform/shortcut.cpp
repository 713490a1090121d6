#include "shortcut.h"

#include "x11/keymap.h"

namespace platform {

namespace {

// The X keycode of the key in the letter's US position (AD01 for Q) on the
// evdev keymap that every current X server and Wayland compositor uses,
// whatever the layout; 0 for the letters no shortcut of ours needs.
constexpr quint32 usKeycodeOf(Qt::Key key)
{
    return key == Qt::Key_Q ? 24 : 0;
}

constexpr bool isLatinLetter(int key)
{
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

bool keyIsLetter(const KeyPress& press, Qt::Key letter, const x11::Keymap* keymap)
{
    const quint32 usKeycode = usKeycodeOf(letter);
    const bool inUsPosition = usKeycode != 0 && press.keycode == usKeycode;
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
