#pragma once

// Whether a key press is a menu command's shortcut, decided the way the
// classic desktop decides it and not the way Qt's shortcut map does.
//
// - The press's value is its key plus exactly the Shift, Ctrl and Alt held
//   (Super, Hyper and AltGr do not count), and it matches only a shortcut
//   with those modifiers. Qt's map also tries the key without a Shift it
//   thinks the key used up, so that on Hebrew, where Shift on the US Q key
//   types a Latin Q, Ctrl+Shift on that key would be Ctrl+Q.
// - A letter shortcut's key, with a keymap (X): the key that types the letter
//   in the press's group with no modifier held (on AZERTY the key a US
//   keyboard has A on); in a group where no key does, as a Russian, Greek or
//   Hebrew one, the key in the letter's US position.
// - Without a keymap (Wayland): the key Qt read, or the US position where Qt
//   read no Latin letter.
//
// It does not know which shortcuts exist or what they do: the form asks it
// for each of its commands.

#include <QKeySequence>
#include <QtGlobal>

namespace platform {

namespace x11 {
class Keymap;
}

struct KeyPress {
    int key; // as Qt read it; with a keymap only a non-letter shortcut looks at it
    Qt::KeyboardModifiers modifiers;
    quint32 keycode; // the X keycode (evdev + 8), as on the X server and in Wayland's keymaps
    int group; // the keyboard group the key was typed in
};

// Shift, Ctrl and Alt of the modifiers held: what a shortcut is made of.
Qt::KeyboardModifiers shortcutModifiers(Qt::KeyboardModifiers held);

// Whether the press is the shortcut, with the keymap the press was typed
// with, or null where there is none.
bool matchesShortcut(const KeyPress& press, QKeyCombination shortcut, const x11::Keymap* keymap);

} // namespace platform
