"""Ctrl+Q closes the program on every keyboard layout: on a layout that types
Latin letters it is the key that types q, wherever the layout puts it; on one
that types none without Shift (Russian, Hebrew) it is the key in the US Q
position. Only Shift, Ctrl and Alt count: Ctrl+Super+Q closes too,
Ctrl+Shift+Q and Ctrl+Alt+Q do not.

Keys go in as raw key codes through XTest, as a keyboard sends them, so that
the layout alone decides what they type: key code 24 is the US Q position on
the evdev keymap.

    test_keyboard.py PROGRAM [--wm xfwm4|openbox]
"""


import controls
import session
from session import poll

US_Q = 24

# name, setxkbmap arguments, group to lock, the key that is Q and the keysym
# it types, other keys that Ctrl must not turn into Q with theirs, and the
# modifiers of the closing chord.
LAYOUTS = [
    ("us", ["-layout", "us"], 0, (US_Q, "q"), [], ["Control_L"]),
    ("us, Super held as well", ["-layout", "us"], 0, (US_Q, "q"), [], ["Control_L", "Super_L"]),
    ("fr", ["-layout", "fr"], 0, (38, "q"), [(US_Q, "a")], ["Control_L"]),
    ("dvorak", ["-layout", "us", "-variant", "dvorak"], 0, (53, "q"), [(US_Q, "apostrophe")], ["Control_L"]),
    ("de", ["-layout", "de"], 0, (US_Q, "q"), [], ["Control_L"]),
    ("ru only", ["-layout", "ru"], 0, (US_Q, "Cyrillic_shorti"), [(38, "Cyrillic_ef")], ["Control_L"]),
    ("ru only, Super held as well", ["-layout", "ru"], 0, (US_Q, "Cyrillic_shorti"), [],
     ["Control_L", "Super_L"]),
    ("us,ru with the Russian group locked", ["-layout", "us,ru"], 1, (US_Q, "Cyrillic_shorti"), [],
     ["Control_L"]),
    ("us,ru, Russian, Super held as well", ["-layout", "us,ru"], 1, (US_Q, "Cyrillic_shorti"), [],
     ["Control_L", "Super_L"]),
    ("ru,us", ["-layout", "ru,us"], 0, (US_Q, "Cyrillic_shorti"), [], ["Control_L"]),
    # Latin capitals with Shift only: the key in the US Q position types Q
    # with Shift, and Ctrl+Shift on it is still no Ctrl+Q.
    ("il", ["-layout", "il"], 0, (US_Q, "slash"), [], ["Control_L"]),
    ("ge", ["-layout", "ge"], 0, (US_Q, "Georgian_khar"), [], ["Control_L"]),
    # The press's own group counts, not the first one.
    ("ru,fr with the French group locked", ["-layout", "ru,fr"], 1, (38, "q"), [(US_Q, "a")], ["Control_L"]),
]


class CtrlQ(session.SessionTestCase):
    def test_ctrl_q_on_each_layout(self):
        s = self.session
        for name, layout, group, (q_key, q_sym), others, closing in LAYOUTS:
            with self.subTest(name):
                s.set_layout(*layout)
                app = s.start(session.PROGRAM)
                try:
                    self.check_layout(s, app, name, group, q_key, q_sym, others, closing)
                finally:
                    # A program left running would take the next one's keys.
                    app.stop()

    def check_layout(self, s, app, name, group, q_key, q_sym, others, closing):
        win = app.focused_window()
        s.x.lock_group(group)
        self.assertEqual(s.x.group(), group)
        for code, sym in [(q_key, q_sym), *others]:
            self.assertEqual(s.x.keycode(sym), code, f"{name}: key code {code} does not type {sym}")
        ctrl, shift, alt = (s.x.keycode(k) for k in ("Control_L", "Shift_L", "Alt_L"))
        windows = s.viewable_top_levels()

        not_closing = [("Ctrl+Shift+Q", [ctrl, shift, q_key]), ("Ctrl+Alt+Q", [ctrl, alt, q_key])]
        not_closing += [(f"Ctrl+{sym} (key code {code})", [ctrl, code]) for code, sym in others]
        space, left, right = (s.x.keycode(k) for k in ("space", "Left", "Right"))
        for i, (chord, codes) in enumerate(not_closing):
            s.x.chord(*codes)
            # X delivers a keyboard's input in order: once the keys after the
            # chord have switched the mode, the program has handled the
            # chord. Button1 has the focus at start; the arrows move it
            # between Button1 and Button2, Space presses it.
            if i > 0:
                s.x.chord(right if i % 2 else left)
            s.x.chord(space)
            band, shown = (1, True) if i == 0 else (5, i % 2 == 1)

            def switched():
                if not app.running():
                    raise AssertionError(f"{name}: {chord} ended the program")
                check = controls.group_box_shown if shown else controls.group_box_hidden
                return check(s.shot(), win, band)
            poll(switched, f"{name}: the keys after {chord} to {'show' if shown else 'hide'} band {band}")
            self.assertEqual(s.viewable_top_levels(), windows, f"{name}: {chord} opened a window")

        s.x.chord(*[s.x.keycode(k) for k in closing], q_key)
        self.assertEqual(app.wait_exit(), 0, f"{name}: output {app.log()!r}")


if __name__ == "__main__":
    session.main()
