"""Ctrl+Q closes the program on every keyboard layout, Russian-only ones
included, while Ctrl+Shift+Q and Ctrl+Alt+Q do nothing.

Keys go in as raw key codes through XTest, as a keyboard sends them: the Q
key is key code 24 on the evdev keymap, whatever letter the active layout
puts on it.

    test_keyboard.py PROGRAM [--wm xfwm4|openbox]
"""


import controls
import session
from session import poll

Q_KEY = 24

# name, setxkbmap arguments, group to lock, keysym the Q key then gives
LAYOUTS = [
    ("us", ["-layout", "us"], 0, "q"),
    ("us,ru with the Russian group locked", ["-layout", "us,ru"], 1, "Cyrillic_shorti"),
    ("ru,us", ["-layout", "ru,us"], 0, "Cyrillic_shorti"),
    ("ru only", ["-layout", "ru"], 0, "Cyrillic_shorti"),
]


class CtrlQ(session.SessionTestCase):
    def test_ctrl_q_on_each_layout(self):
        s = self.session
        for name, layout, group, letter in LAYOUTS:
            with self.subTest(name):
                s.set_layout(*layout)
                app = s.start(session.PROGRAM)
                self.addCleanup(app.stop)
                win = app.focused_window()
                s.x.lock_group(group)
                self.assertEqual(s.x.group(), group)
                self.assertEqual(s.x.keycode(letter), Q_KEY, f"{name}: the Q key does not give {letter}")
                ctrl, shift, alt = (s.x.keycode(k) for k in ("Control_L", "Shift_L", "Alt_L"))
                windows = s.viewable_top_levels()

                s.x.chord(ctrl, shift, Q_KEY)
                s.x.chord(ctrl, alt, Q_KEY)
                # X delivers input in order: once the click after the two
                # chords has shown the band groups, the program has handled
                # the chords.
                s.click(*win.at(*controls.button("4 полосы")))
                s.xdotool("mousemove", "--sync", 0, 0)
                poll(lambda: (app.running() and controls.group_box_shown(s.shot(), win, 1), app.running()),
                     "the click on \"4 полосы\" to show band 1 (the program running)")
                self.assertTrue(app.running(), f"{name}: Ctrl+Shift+Q or Ctrl+Alt+Q ended the program")
                self.assertEqual(s.viewable_top_levels(), windows,
                                 f"{name}: Ctrl+Shift+Q or Ctrl+Alt+Q opened a window")

                s.x.chord(ctrl, Q_KEY)
                self.assertEqual(app.wait_exit(), 0, f"{name}: output {app.log()!r}")


if __name__ == "__main__":
    session.main()
