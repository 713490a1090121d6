"""The typical road, as a user takes it: real mouse clicks at the controls'
places, the result read back over AT-SPI, and screenshots of which band
groups each mode shows.

    test_road.py PROGRAM [--wm xfwm4|openbox]
"""

import unittest

import controls
import session
from controls import INFO_BK, WHITE
from session import Session, accessibles, extents, poll


def marks(s, win):
    """What a screenshot shows of the band groups and of the three choices
    that only 4-band mode offers: band 3's gold row (tooltip-coloured) and
    band 4's "Отсутствует" (white caption on navy)."""
    shot = s.shot()
    gold = controls.choice_rect(3, "Золотистый")
    no_band = controls.choice_rect(4, "Отсутствует")
    return {
        "groups shown": [b for b in controls.GROUP_BOXES if controls.group_box_shown(shot, win, b)],
        "groups hidden": [b for b in controls.GROUP_BOXES if controls.group_box_hidden(shot, win, b)],
        "band 3 gold row": shot.count(*win.at(*gold[:2]), *gold[2:], INFO_BK) > 0,
        "band 4 no-band row": shot.count(*win.at(*no_band[:2]), *no_band[2:], WHITE) > 0,
    }


FOUR_BANDS = {"groups shown": [1, 2, 3, 4], "groups hidden": [5], "band 3 gold row": True,
              "band 4 no-band row": True}
FIVE_BANDS = {"groups shown": [1, 2, 3, 4, 5], "groups hidden": [], "band 3 gold row": False,
              "band 4 no-band row": False}
AT_START = {"groups shown": [], "groups hidden": [1, 2, 3, 4, 5], "band 3 gold row": False,
            "band 4 no-band row": False}


class Road(unittest.TestCase):
    maxDiff = None

    def test_four_bands_then_five(self):
        with Session(wm=session.WM, accessibility=True) as s:
            app = s.start(session.PROGRAM)
            win = app.focused_window()
            accessible = s.accessible_application(app.pid)

            def label9():
                at = win.at(424, 376)
                for node in accessibles(accessible):
                    if node.getRoleName() == "label" and extents(node)[:2] == at:
                        return node
                raise AssertionError(f"no label at {at}")
            result = label9()

            def shows(wanted, what):
                return poll(lambda: (marks(s, win) == wanted, marks(s, win)), what)

            def reads(wanted):
                return poll(lambda: (result.name == wanted, result.name), f"Label9 to read {wanted!r}")

            def click(point):
                s.click(*win.at(*point))

            self.assertEqual(marks(s, win), AT_START)
            click(controls.button("4 полосы"))
            shows(FOUR_BANDS, "4-band mode's groups")
            for band, colour in ((1, "Желтый"), (2, "Фиолетовый"), (3, "Красный"), (4, "Золотистый")):
                click(controls.choice(band, colour))
            click(controls.button("Рассчитать"))
            reads("4,7кОм ±5%")

            click(controls.button("5 полос"))
            shows(FIVE_BANDS, "5-band mode's groups")
            self.assertEqual(result.name, "4,7кОм ±5%", "switching the mode changed the result")
            click(controls.button("Рассчитать"))
            reads("47,2Ом")

            # The result box grew to the right of its fixed left edge.
            x, y, w, h = extents(result)
            self.assertEqual((x, y, h), (*win.at(424, 376), 22))
            self.assertGreater(w, 5)
            s.key("ctrl+q")
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    session.main()
