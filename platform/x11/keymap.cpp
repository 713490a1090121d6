#include "keymap.h"

#include "connection.h"

#include <QGuiApplication>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::x11 {

namespace {

struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;

Context newContext()
{
    return Context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
}

} // namespace

Keymap::Keymap(xkb_keymap* keymap)
    : m_keymap(keymap)
{
}

Keymap::~Keymap()
{
    xkb_keymap_unref(m_keymap);
}

std::unique_ptr<Keymap> Keymap::ofServer()
{
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return nullptr;
    // Qt has set the extension up on this connection already; asking again
    // is harmless and makes this independent of that.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return nullptr;
    const Context context = newContext();
    if (!context)
        return nullptr;
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context.get(), connection, device,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    return keymap ? std::unique_ptr<Keymap>(new Keymap(keymap)) : nullptr;
}

std::unique_ptr<Keymap> Keymap::fromNames(const char* layouts, const char* variants)
{
    const Context context = newContext();
    if (!context)
        return nullptr;
    const xkb_rule_names names = {"evdev", "pc105", layouts, variants, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return keymap ? std::unique_ptr<Keymap>(new Keymap(keymap)) : nullptr;
}

std::unique_ptr<Keymap> Keymap::of(xkb_keymap* keymap)
{
    return keymap ? std::unique_ptr<Keymap>(new Keymap(xkb_keymap_ref(keymap))) : nullptr;
}

Keymap::State Keymap::lockedTo(int group) const
{
    // A state locked to the group resolves it for each key the way the
    // server does, so that a key with fewer groups wraps.
    State state(xkb_state_new(m_keymap), xkb_state_unref);
    if (state)
        xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, static_cast<xkb_layout_index_t>(group));
    return state;
}

bool Keymap::keyTypes(xkb_state* state, quint32 keycode, char32_t character) const
{
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
    if (layout == XKB_LAYOUT_INVALID)
        return false;
    // Level 0 is what the key types alone, whatever its type. The keysym is
    // compared by its character: some layouts give a letter by its Unicode
    // keysym (0x1000071 for q) rather than the Latin one.
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, 0, &syms);
    for (int i = 0; i < count; ++i) {
        if (xkb_keysym_to_utf32(syms[i]) == character)
            return true;
    }
    return false;
}

bool Keymap::keyTypes(quint32 keycode, int group, char32_t character) const
{
    const State state = lockedTo(group);
    return state && keyTypes(state.get(), keycode, character);
}

bool Keymap::groupTypes(int group, char32_t character) const
{
    const State state = lockedTo(group);
    if (!state)
        return false;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= xkb_keymap_max_keycode(m_keymap); ++code) {
        if (keyTypes(state.get(), code, character))
            return true;
    }
    return false;
}

} // namespace platform::x11
