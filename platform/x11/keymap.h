#pragma once

#include <QtGlobal>
#include <memory>

struct xkb_keymap;
struct xkb_state;

namespace platform::x11 {

// The keyboard's keymap: what each key types in each group. The shortcuts ask
// it which key types a letter, and whether the active group has a key for the
// letter at all, to know when a letter shortcut has to be found by the key's
// position instead. It answers for the key alone, with no modifier held: what
// a key types with Shift (a Hebrew or Georgian layout's Latin capitals) never
// makes it a letter key, since a shortcut's Shift is a modifier of its own.
class Keymap {
public:
    // The X server's keymap as it is at this moment; null when the program
    // does not run on X or the server has no keyboard extension.
    static std::unique_ptr<Keymap> ofServer();
    // A keymap compiled from layout names as setxkbmap takes them, for
    // example "us,ru" with variants ",", or "us" with "dvorak".
    static std::unique_ptr<Keymap> fromNames(const char* layouts, const char* variants = "");
    // A keymap compiled already, of which it keeps a reference of its own.
    static std::unique_ptr<Keymap> of(xkb_keymap* keymap);

    ~Keymap();
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;

    // The group an X key event was typed in: XKB puts it into bits 13 and 14
    // of the event's state, which Qt hands on as the native modifiers.
    static int groupOfState(quint32 state) { return static_cast<int>((state >> 13) & 3); }

    // Whether the key types `character` in the group with no modifier held.
    bool keyTypes(quint32 keycode, int group, char32_t character) const;
    // Whether any key types `character` in the group with no modifier held.
    bool groupTypes(int group, char32_t character) const;

private:
    using State = std::unique_ptr<xkb_state, void (*)(xkb_state*)>;

    explicit Keymap(xkb_keymap* keymap);

    bool keyTypes(xkb_state* state, quint32 keycode, char32_t character) const;
    State lockedTo(int group) const;

    xkb_keymap* m_keymap;
};

} // namespace platform::x11
