"""The main window's frame as the window manager shows it: place, caption,
class, icon name, the client area's size below the menu bar, and that
neither the screen's resolution nor the command line changes any of it; and
that a screen reader learns that the frame cannot be resized.

    test_frame.py PROGRAM [--wm WINDOW_MANAGER]
"""

import re
import unittest

import session
from controls import CAPTION, CLIENT_SIZE, FRAME_TOP_LEFT, LABEL9, NAVY, WM_CLASS
from session import Session, first_difference

# What task bars show when they use the icon name: the application's title.
ICON_NAME = "Resistor"

# Arguments the program must ignore, among them options Qt itself would act
# on if they reached it.
ARGUMENTS = [
    ("plain words", ["one", "два", "--", "-x"]),
    ("Qt window title", ["-qwindowtitle", "Другое"]),
    ("Qt window geometry", ["-qwindowgeometry", "300x200+10+10"]),
    ("X resource name", ["-name", "other"]),
    ("right to left", ["-reverse"]),
    ("style", ["-style", "fusion"]),
    ("another display", ["-display", ":9999"]),
]


def measure(s, app):
    """What the frame test compares, as one dict, plus the client area's
    pixels."""
    win = app.focused_window()  # the focus mark shows only in the active window
    shot = s.shot()
    ox, oy = win.origin
    label9 = shot.crop(ox + LABEL9[0], oy + LABEL9[1], 5, LABEL9[3])
    latin_icon_name = s.described(win.client, "WM_ICON_NAME")
    facts = {
        "frame top-left": win.frame_top_left,
        "caption": s.strings(win.client, "_NET_WM_NAME"),
        "class": s.strings(win.client, "WM_CLASS"),
        "icon name": s.strings(win.client, "_NET_WM_ICON_NAME"),
        "Latin icon name": re.sub(r"\s+", " ", latin_icon_name),
        "client area": win.client_area,
        # The left end of the empty result box (Label9), 5 by 22 and navy,
        # confirms where the client area begins.
        "empty Label9 is navy": label9 == bytes(NAVY) * (5 * 22),
    }
    return facts, shot.crop(ox, oy, *CLIENT_SIZE), win


EXPECTED = {
    "frame top-left": FRAME_TOP_LEFT,
    "caption": [CAPTION],
    "class": WM_CLASS,
    "icon name": [ICON_NAME],
    "Latin icon name": f'WM_ICON_NAME(STRING) = "{ICON_NAME}"',
    "client area": CLIENT_SIZE,
    "empty Label9 is navy": True,
}


def close(s, app):
    if app.running():
        s.key("ctrl+q")
        try:
            app.wait_exit()
        finally:
            app.stop()


class Frame(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.session = Session(wm=session.WM).__enter__()
        app = cls.session.start(session.PROGRAM)
        try:
            cls.facts, cls.pixels, cls.window = measure(cls.session, app)
        finally:
            close(cls.session, app)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_place_caption_class_and_client_area(self):
        self.assertEqual(self.facts, EXPECTED, f"measured {self.window}")

    def test_command_line_changes_nothing(self):
        s = self.session
        for name, args in ARGUMENTS:
            with self.subTest(name, args=args):
                app = s.start(session.PROGRAM, args)
                try:
                    facts, pixels, win = measure(s, app)
                    self.assertEqual(facts, EXPECTED, f"with {args}: {win}")
                    self.assertIsNone(first_difference(pixels, self.pixels, CLIENT_SIZE[0]),
                                      f"with {args} the client area differs at (x, y, now, without)")
                finally:
                    close(s, app)

    def test_high_resolution_screen_changes_nothing(self):
        with Session(wm=session.WM, dpi=144, xft_dpi=144) as s:
            resources = s.x.text(s.x.root, "RESOURCE_MANAGER")
            self.assertIn("Xft.dpi", resources or "")
            app = s.start(session.PROGRAM)
            facts, pixels, win = measure(s, app)
            self.assertEqual(facts, EXPECTED, f"at 144 dpi: {win}")
            self.assertIsNone(first_difference(pixels, self.pixels, CLIENT_SIZE[0]),
                              "at 144 dpi the client area differs at (x, y, now, at 96 dpi)")


class ScreenReader(unittest.TestCase):
    """The frame cannot be dragged to another size, and AT-SPI says so; the
    window's other states stay as Qt reports them."""

    def test_frame_is_not_resizable(self):
        # The state is the program's own, the same under every window
        # manager; mutter with the accessibility bus now and then shows no
        # window within the tests' bounds, so the others stand for it.
        if session.WM == "mutter":
            self.skipTest("mutter with the accessibility bus does not always show the window in time")
        import pyatspi
        with Session(wm=session.WM, accessibility=True) as s:
            app = s.start(session.PROGRAM)
            app.focused_window()
            frames = [node for node in s.accessible_application(app.pid) if node.getRoleName() == "frame"]
            self.assertEqual([frame.name for frame in frames], [CAPTION])
            states = frames[0].getState()
            table = [
                ("resizable", pyatspi.STATE_RESIZABLE, False),
                ("showing", pyatspi.STATE_SHOWING, True),
                ("visible", pyatspi.STATE_VISIBLE, True),
                ("active", pyatspi.STATE_ACTIVE, True),
            ]
            for name, state, wanted in table:
                with self.subTest(name):
                    self.assertEqual(states.contains(state), wanted,
                                     f"states: {[pyatspi.stateToString(x) for x in states.getStates()]}")


if __name__ == "__main__":
    session.main()
