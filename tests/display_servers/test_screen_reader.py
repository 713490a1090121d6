"""What Orca, the screen reader, says: the result that «Рассчитать» puts into
Label9, each time the button is pressed, by a click or by Space.

Orca runs with its own settings and speech off; its debug output holds what
it would have said.

    test_screen_reader.py PROGRAM [--wm xfwm4|openbox]
"""

import unittest

import controls
import session
from session import Session, poll

# Brown, brown, green, gold: 11 × 10^5 Ω.
CHOICES = [(1, "Коричневый"), (2, "Коричневый"), (3, "Зеленый"), (4, "Золотистый")]
RESULT = "1,1МОм ±5%"


class ScreenReader(unittest.TestCase):
    def test_result_is_spoken_at_each_press(self):
        with Session(wm=session.WM, accessibility=True) as s:
            app = s.start(session.PROGRAM)
            win = app.focused_window()
            s.accessible_application(app.pid)
            orca = s.start_screen_reader()
            # Orca presents the focused window once it has found it.
            poll(lambda: (any(controls.CAPTION in line for line in orca.spoken()), orca.spoken()),
                 "Orca to present the window")

            s.click(*win.at(*controls.button("4 полосы")))
            for band, colour in CHOICES:
                s.click(*win.at(*controls.choice(band, colour)))
            # A press by the mouse, then one by Space on the button the click
            # focused: the same result, said again.
            presses = [("click", lambda: s.click(*win.at(*controls.button("Рассчитать")))),
                       ("Space", lambda: s.key("space"))]
            for count, (way, press) in enumerate(presses, 1):
                with self.subTest(way):
                    press()
                    poll(lambda: (sum(RESULT in line for line in orca.spoken()) == count, orca.spoken()[-6:]),
                         f"Orca to say {RESULT!r} after the press by {way}")
            # Once Orca has presented the focus that Tab moves on (to band 2's
            # selected choice), it has had every event of the presses.
            said = len(orca.spoken())
            s.key("Tab")
            poll(lambda: (any("Коричневый" in line for line in orca.spoken()[said:]), orca.spoken()[said:]),
                 "Orca to present band 2's choice that Tab focuses")
            self.assertEqual(sum(RESULT in line for line in orca.spoken()), len(presses),
                             f"not once a press: {orca.spoken()}")


if __name__ == "__main__":
    session.main()
