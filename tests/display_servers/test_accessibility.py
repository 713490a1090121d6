"""What a screen reader gets over AT-SPI: every label's caption, every push
button's and the menu item's name, the colour choices as radio buttons, a
choice's checked state once it has been clicked, and the focus on a group box
that the arrow keys reach.

    test_accessibility.py PROGRAM [--wm xfwm4|openbox]
"""

import re
import unittest

import controls
import session
from controls import CAPTION
from session import Session, accessibles, is_checked, poll

LABELS = sorted([
    "Резистор",
    "Маркировочные знаки сдвинуты к одному из торцов резистора.",
    "Первым считают знак, нанесенный рядом с торцом.",
    "Если длина резистора не позволяет сдвинуть маркировку к одному из торцов, ",
    "последний знак делают в 1,5 раза крупнее остальных.",
    "Более подробную информацию можно найти на сайте",
    "",  # Label9 before any result
    "Результат:",
])
SITE_ADDRESS = re.compile(r"^https?://[^\s/]+\.[^\s]+$")  # Label8
BUTTONS = sorted(["4 полосы", "5 полос", "Рассчитать"])
GROUP_CAPTIONS = {1: "  Первая полоса", 2: "  Вторая полоса", 3: "  Третья полоса", 4: "Четвертая полоса",
                  5: "Пятая полоса"}
CHOICES = 58
# Role names as older at-spi gives them; at-spi 2.52 and later name the push
# button's role (the same role, the same number) "button".
ROLE_NAMES = {"button": "push button"}


def role_name(node):
    name = node.getRoleName()
    return ROLE_NAMES.get(name, name)


class Accessibility(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.session = Session(wm=session.WM, accessibility=True).__enter__()
        cls.app = cls.session.start(session.PROGRAM)
        cls.win = cls.app.focused_window()
        cls.root = cls.session.accessible_application(cls.app.pid)
        cls.nodes = [(role_name(node), node.name, node) for node in accessibles(cls.root)]

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def named(self, role):
        return sorted(name for r, name, _ in self.nodes if r == role)

    def test_window_labels_buttons_and_menu(self):
        self.assertEqual(self.named("frame"), [CAPTION])
        labels = self.named("label")
        addresses = [name for name in labels if SITE_ADDRESS.match(name)]
        self.assertEqual(len(addresses), 1, f"labels: {labels}")
        self.assertEqual(sorted(name for name in labels if name not in addresses), LABELS)
        self.assertEqual(self.named("push button"), BUTTONS)
        self.assertEqual(self.named("menu item"), ["Выход"])

    def test_a_desktop_start_up_notification_keeps_the_window_accessible(self):
        # Qt takes the launcher's start-up id out of the environment while it
        # starts, so the session bus opens only after that: a second instance
        # must still reach the accessibility bus.
        app = self.session.start(session.PROGRAM, env={"DESKTOP_STARTUP_ID": "resistor-test_TIME0"})
        self.addCleanup(app.stop)
        app.client_window()
        root = self.session.accessible_application(app.pid)
        self.assertEqual(sorted(node.name for node in accessibles(root) if node.getRoleName() == "frame"), [CAPTION])

    def test_choices_are_radio_buttons(self):
        roles = {}
        for role, name, node in self.nodes:
            if node.parent is not None and node.parent.name in GROUP_CAPTIONS.values():
                roles[role] = roles.get(role, 0) + 1
        self.assertEqual(roles, {"radio button": CHOICES})

    def test_checked_state_follows_clicks(self):
        s, win = self.session, self.win

        def group(band):
            return next(node for role, name, node in self.nodes if name == GROUP_CAPTIONS[band])

        def checked(band):
            return sorted(child.name for child in group(band) if is_checked(child))

        s.click(*win.at(*controls.button("5 полос")))
        # Table of clicks, in order, and the checked choices per band after each.
        steps = [
            ((2, "Желтый"), {2: ["Желтый"], 5: []}),
            ((2, "Белый"), {2: ["Белый"], 5: []}),
            ((5, "Золотистый"), {2: ["Белый"], 5: ["Золотистый"]}),
        ]
        for (band, colour), wanted in steps:
            with self.subTest(f"band {band} {colour}"):
                s.click(*win.at(*controls.choice(band, colour)))
                poll(lambda: ({b: checked(b) for b in wanted} == wanted, {b: checked(b) for b in wanted}),
                     f"the checked choices to be {wanted}")

    def test_arrows_focus_the_group_boxes(self):
        s, win = self.session, self.win
        import pyatspi
        from gi.repository import GLib
        focused = []

        def on_focus(event):
            if event.detail1:
                focused.append(event.source.name)
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, on_focus, "object:state-changed:focused")

        def group(band):
            return next(node for role, name, node in self.nodes if name == GROUP_CAPTIONS[band])

        def events():
            while GLib.MainContext.default().iteration(False):
                pass
            return focused

        button1 = next(node for role, name, node in self.nodes if name == "4 полосы")
        s.click(*win.at(*controls.button("4 полосы")))
        poll(lambda: button1.getState().contains(pyatspi.STATE_FOCUSED), "the clicked \"4 полосы\" to be focused")
        poll(lambda: controls.group_box_shown(s.shot(), win, 4), "band 4 to be shown")
        # Left from Button1 in the window's order GroupBox5, 2, 3, 1, 4 with
        # GroupBox5 hidden.
        for band in (4, 1, 3):
            with self.subTest(f"band {band}"):
                del focused[:]
                s.key("Left")
                poll(lambda: (GROUP_CAPTIONS[band] in events(), events()),
                     f"a focus event from the group box of band {band}")
                self.assertTrue(group(band).getState().contains(pyatspi.STATE_FOCUSED))
                self.assertEqual([child.name for child in group(band) if is_checked(child)], [],
                                 "the arrow selected a choice")


if __name__ == "__main__":
    session.main()
