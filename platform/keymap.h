#pragma once

#include <QtGlobal>
#include <memory>

struct xkb_keymap;
struct xkb_state;

namespace platform {

// The keyboard's keymap: which keysyms each key types in each group. The form
// asks it whether the active group has a letter at all, to know when a letter
// shortcut has to be found by the key's position instead.
class Keymap {
public:
    // The X server's keymap as it is at this moment; null when the program
    // does not run on X or the server has no keyboard extension.
    static std::unique_ptr<Keymap> ofServer();
    // A keymap compiled from layout names as setxkbmap takes them, for
    // example "us,ru" with variants ",", or "us" with "dvorak".
    static std::unique_ptr<Keymap> fromNames(const char* layouts, const char* variants = "");

    ~Keymap();
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;

    // The group an X key event was typed in: XKB puts it into bits 13 and 14
    // of the event's state, which Qt hands on as the native modifiers.
    static int groupOfState(quint32 state) { return static_cast<int>((state >> 13) & 3); }

    // Whether the key types a Latin letter in the group, with or without Shift.
    bool keyTypesLatinLetter(quint32 keycode, int group) const;
    // Whether any key types `keysym` in the group, with or without Shift.
    bool groupTypes(int group, quint32 keysym) const;

private:
    explicit Keymap(xkb_keymap* keymap);

    // Whether `found` holds for a keysym of the key's first two levels in
    // the group that `state` is locked to.
    template <typename Found>
    bool anyLevelSym(xkb_state* state, quint32 keycode, Found found) const;
    std::unique_ptr<xkb_state, void (*)(xkb_state*)> lockedTo(int group) const;

    xkb_keymap* m_keymap;
};

} // namespace platform
