"""The window on Wayland itself, where there is no X display: under headless
compositors without XWayland, each with a private runtime directory and a
private session bus. And, as in a Plasma Wayland session, the window as an
X client of kwin_wayland's XWayland (class Xwayland).

What the program does is read from its protocol log (wayland_log.py): the
size limits it announces, the configures it receives and the sizes of the
buffers it commits after each. What the compositor makes of it is read where
the compositor tells (compositors.py, one class per compositor, which says
what that compositor tells and takes).

    test_wayland.py PROGRAM --compositor mutter|kwin|kwin-xwayland|sway|sway-xwayland|cage
                    --stock-window STOCK_WINDOW
"""

import argparse
import collections
import os
import subprocess
import sys
import time
import unittest

import compositors
from compositors import (COMPOSITORS, SCREEN, Cage, KWinXwayland, Program, SizeWatch, Sway, SwayXwayland,
                         read_ppm, runnable_by_others, wait_answered)
from controls import CAPTION, FRAME_TOP_LEFT, NAVY
from desktop import TIMEOUT, Display, TimedOut, poll
from session import first_difference, only_a_minimum
from wayland_log import Close, Commit

COMPOSITOR = None

# The window's own size: the 587 by 404 client area below the 18-pixel menu
# bar.
WINDOW = (587, 422)
CLIENT = (587, 404)
MENU_BAR = WINDOW[1] - CLIENT[1]
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def grown(size, by):
    return (size[0] + by[0], size[1] + by[1])


def geometry(rect):
    """(x, y, width, height) of a kwin geometry."""
    return (rect["x"], rect["y"], rect["width"], rect["height"])


class NativeWayland(unittest.TestCase):
    """The window's size on a Wayland compositor: it announces only its
    minimum, takes a maximised size, and answers any size proposed to the
    floating window with its own."""

    @classmethod
    def setUpClass(cls):
        cls.compositor = COMPOSITORS[COMPOSITOR]()
        cls.compositor.__enter__()
        cls.own = grown(WINDOW, cls.compositor.frame)  # the window's buffers while it floats

    @classmethod
    def tearDownClass(cls):
        cls.compositor.__exit__(None, None, None)

    def start(self):
        program = Program(self.compositor)
        self.addCleanup(program.stop)
        self.assertEqual(program.mapped(), self.own, program.log(3000))
        return program

    def test_maps_with_its_caption_and_only_a_minimum_size(self):
        program = self.start()
        self.assertEqual(program.protocol().title, CAPTION)
        # With a maximum, compositors call the window not maximizable. The
        # window maps fixed and drops its maximum once its first frame is
        # out, from the event loop's next turn.
        def limits():
            protocol = program.protocol()
            return only_a_minimum(protocol.min_size, protocol.max_size, WINDOW), (protocol.min_size,
                                                                                 protocol.max_size)
        poll(limits, "the window to announce only its minimum size")
        with self.subTest("as the compositor tells"):
            if not self.compositor.window:
                self.skipTest(f"{COMPOSITOR} tells nothing of its windows (see its class)")
            window = self.compositor.window(program)
            self.assertEqual(window["caption"], CAPTION)
            self.assertTrue(window["maximizable"], window)

    def test_a_floating_window_keeps_its_size(self):
        program = self.start()
        steps = [
            # name, what the compositor does, whether it proposes another size
            ("a resize", self.compositor.resize, True),
            ("a move", self.compositor.move, False),
        ]
        for name, step, proposes in steps:
            with self.subTest(name):
                if step is None:
                    self.skipTest(f"{COMPOSITOR} cannot be made to do {name} here (see its class)")
                mark = program.mark()
                before = self.compositor.window(program) if self.compositor.window else None
                step(program)
                if proposes:
                    wait_answered(program, mark, f"the configure of {name} answered",
                                       lambda c: c.size != self.own)
                if before:
                    # The compositor takes the answer: its frame is the size
                    # it was before the step, at the place the step gave it.
                    def shown():
                        window = self.compositor.window(program)
                        frame, buffer = geometry(window["frame"]), geometry(window["buffer"])
                        return (frame[2:], buffer[2:]) == (geometry(before["frame"])[2:], WINDOW), frame
                    after = poll(shown, f"{COMPOSITOR} to show the window at its own size after {name}")
                    self.assertEqual(after[:2] != geometry(before["frame"])[:2], not proposes, (before, after))
                # A maximise ends the step: its configure comes after every
                # configure of the step, so up to it every one is known.
                self.compositor.maximise(program)
                answers = wait_answered(program, mark, f"the window maximised after {name}",
                                             lambda c: "WindowMaximized" in c.states)
                floating = [(c.size, sizes) for c, sizes in answers if "WindowMaximized" not in c.states]
                print(f"{COMPOSITOR}, {name}: configures and the sizes committed after each: {floating}")
                if proposes:
                    self.assertTrue(any(size != self.own for size, _ in floating), floating)
                self.assertEqual({s for _, sizes in floating for s in sizes} - {self.own}, set(), floating)
                mark = program.mark()
                self.compositor.restore(program)
                wait_answered(program, mark, f"the window restored after {name}",
                                   lambda c: "WindowMaximized" not in c.states)

    def test_maximise_and_restore(self):
        program = self.start()
        before = self.compositor.screenshot(program) if self.compositor.screenshot else None

        mark = program.mark()
        self.compositor.maximise(program)
        answers = wait_answered(program, mark, "a maximised configure answered",
                                     lambda c: "WindowMaximized" in c.states)
        maximised, sizes = next((c, sizes) for c, sizes in answers if "WindowMaximized" in c.states)
        print(f"{COMPOSITOR}, maximised: configured {maximised.size}, committed {sizes}")
        self.assertEqual(set(sizes), {maximised.size})
        if self.compositor.window:
            # The configured size leaves room for the compositor's title bar.
            window = self.compositor.window(program)
            self.assertEqual(geometry(window["frame"]), (0, 0, *SCREEN), window)
            self.assertEqual(geometry(window["buffer"])[2:], maximised.size, window)
        else:
            # The window draws its own frame: it fills the screen.
            self.assertEqual(maximised.size, SCREEN)
        with self.subTest("pixels"):
            if not before:
                self.skipTest(f"{COMPOSITOR} takes no screenshots here (see its class)")
            self.assert_grown_in_navy(program, before, maximised.size)

        mark = program.mark()
        self.compositor.restore(program)
        answers = wait_answered(program, mark, "the restoring configure answered",
                                     lambda c: "WindowMaximized" not in c.states)
        print(f"{COMPOSITOR}, restored: configures and the sizes committed after each: "
              f"{[(c.size, s) for c, s in answers]}")
        self.assertEqual({s for _, sizes in answers for s in sizes}, {self.own})

    def assert_grown_in_navy(self, program, before, size):
        """The maximised window shows its designed part as before and navy in
        the rest of the client area, below the menu bar."""
        (w, h), normal = before
        self.assertEqual((w, h), WINDOW)
        navy = bytes(NAVY)

        def compared(screenshot):
            """(first designed pixel that differs, pixels beyond the design that are not navy)."""
            (mw, mh), shot = screenshot
            uncovered = crop(shot, mw, w, MENU_BAR, mw - w, mh - MENU_BAR) + crop(shot, mw, 0, h, w, mh - h)
            return (first_difference(crop(shot, mw, 0, MENU_BAR, *CLIENT), crop(normal, w, 0, MENU_BAR, *CLIENT),
                                     CLIENT[0]),
                    sum(1 for i in range(0, len(uncovered), 3) if uncovered[i:i + 3] != navy))

        # The compositor may show a frame of the larger window before the
        # one the window drew for it: looked at until it shows the window's
        # own, and compared once more if it never does.
        shot = poll(lambda: (lambda s: (s[0] == size, s))(self.compositor.screenshot(program)),
                    "a screenshot of the maximised window")
        try:
            shot = poll(lambda: (lambda s: (s[0] == size and compared(s) == (None, 0), s))(
                self.compositor.screenshot(program)), "the maximised window's own picture", timeout=10)
        except TimedOut:
            shot = self.compositor.screenshot(program)
        self.assertEqual(shot[0], size)
        difference, not_navy = compared(shot)
        self.assertIsNone(difference, "maximised, the designed client area differs at (x, y, now, before)")
        self.assertEqual(not_navy, 0, "pixels of the uncovered client area that are not navy")

    def test_the_compositors_close_ends_the_program(self):
        program = self.start()
        mark = program.mark()
        self.compositor.close_window(program)
        self.assertEqual(program.wait_exit(), 0, program.log(3000))
        self.assertIn(Close(), program.protocol().since(mark))


class Xwayland(unittest.TestCase):
    """The window as an X client of kwin's XWayland: the frame at its
    designed place, maximise that fills the screen, restore to the designed
    size where the window was, and kwin's close."""

    DESIGNED_PLACE = FRAME_TOP_LEFT

    @classmethod
    def setUpClass(cls):
        cls.compositor = COMPOSITORS[COMPOSITOR]()
        cls.compositor.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.compositor.__exit__(None, None, None)

    def window(self, program):
        """kwin's account of the window (its frame) and the X server's (the
        size of the program's own window, inside the frame)."""
        window = self.compositor.script(program, "return {caption: w.caption, maximizable: w.maximizable, "
                                                 "frame: w.frameGeometry};")
        x = Display(self.compositor.display)
        try:
            geometries = [x.geometry(w) for w in x.windows_of(program.process.pid)]
        finally:
            x.close()
        window["client"] = max((g[2:] for g in geometries if g), default=None)
        return window

    def wait_window(self, program, what, wanted):
        return poll(lambda: (lambda w: (wanted(w), w))(self.window(program)), what)

    def test_fixed_frame_maximise_restore_and_close(self):
        program = Program(self.compositor)
        self.addCleanup(program.stop)
        designed = lambda w: geometry(w["frame"])[:2] == self.DESIGNED_PLACE and w["client"] == WINDOW
        normal = self.wait_window(program, "the window at its designed place and size", designed)
        self.assertEqual((normal["caption"], normal["maximizable"]), (CAPTION, True), normal)

        # A script's frame geometry is kwin's own word, which no size hint
        # limits, so no resize here: kwin_x11's drags (test_maximise.py) go
        # through the same code as they would under XWayland.
        self.compositor.move(program)
        moved = self.wait_window(program, "the window moved",
                                 lambda w: geometry(w["frame"])[:2] != self.DESIGNED_PLACE)
        self.assertEqual(moved["client"], WINDOW, f"after a move: {moved}")
        self.compositor.restore(program)  # nothing to restore: the place stays
        back = geometry(moved["frame"])

        self.compositor.maximise(program)
        maximised = self.wait_window(program, "the window to fill the screen",
                                     lambda w: geometry(w["frame"]) == (0, 0, *SCREEN))
        print(f"{COMPOSITOR}: normal {normal}; moved {moved}; maximised {maximised}")
        self.assertEqual(maximised["client"][0], SCREEN[0], maximised)

        self.compositor.restore(program)
        restored = self.wait_window(program, "the window restored where it was",
                                    lambda w: geometry(w["frame"]) == back)
        self.assertEqual(restored["client"], WINDOW, restored)

        self.compositor.close_window(program)
        self.assertEqual(program.wait_exit(), 0, program.log(3000))


class SwayWindow(unittest.TestCase):
    """The window under sway, natively or as an X client of sway's XWayland.
    sway floats only a window whose minimum and maximum are the same, and
    decides as it maps the window; a tiled window would be stretched to its
    tile. So the window floats by itself at its own size, keeps that size
    whatever sway's resize commands propose, fills the screen in navy when
    fullscreen and comes back from it at its own size, and closes with sway's
    kill and with its own Ctrl+Q.

    What the window has is read where the window keeps it: the buffers it
    commits (natively) or its X window (XWayland); what sway makes of it from
    sway's tree."""

    @classmethod
    def setUpClass(cls):
        cls.compositor = COMPOSITORS[COMPOSITOR]()
        cls.compositor.__enter__()
        cls.fixture = read_picture(os.path.join(FIXTURES, "four_bands.png"))

    @classmethod
    def tearDownClass(cls):
        cls.compositor.__exit__(None, None, None)

    @property
    def native(self):
        return not self.compositor.display

    def start(self):
        """The program, once sway shows its window."""
        program = Program(self.compositor)
        self.addCleanup(program.stop)
        if self.native:
            program.mapped()
        node = poll(lambda: (lambda n: (bool(n and n["window_rect"]["width"] and self.size(program)), n))(
            self.compositor.node(program)), "sway to show the window")
        print(f"{COMPOSITOR}: the window maps as {describe(node)}, its own size {self.size(program)}")
        return program

    def size(self, program):
        """The window's size as the window has it: the last buffer it
        committed, or its X window's size; None before there is one."""
        if self.native:
            commits = [e.size for e in program.protocol().events if isinstance(e, Commit) and e.size]
            return commits[-1] if commits else None
        with self.compositor.as_user():
            x = Display(self.compositor.display)
        try:
            sizes = [x.geometry(w)[2:] for w in x.windows_of(program.process.pid)]
        finally:
            x.close()
        return max(sizes, default=None)

    def wait_floating_at_own_size(self, program, what):
        def floating():
            node = self.compositor.node(program)
            ok = (node["type"] == "floating_con" and rect(node["window_rect"])[2:] == WINDOW
                  and self.size(program) == WINDOW)
            return ok, describe(node)
        return poll(floating, what)

    def test_floats_by_itself_at_its_own_size(self):
        program = self.start()
        node = self.compositor.node(program)
        # Its container is the window, not a tile around it: sway's geometry
        # of the window, the container's inside and the window's own size
        # are one.
        self.assertEqual((node["type"], rect(node["window_rect"])[2:], rect(node["geometry"])[2:], self.size(program)),
                         ("floating_con", WINDOW, WINDOW, WINDOW), describe(node))
        if self.native:
            sizes = {s for _, sizes in program.protocol().answers() for s in sizes}
            self.assertEqual(sizes, {WINDOW}, "the sizes the window committed")

    def test_resize_commands_leave_the_window_its_size(self):
        program = self.start()
        # Floating whatever the window did as it mapped: this row is about
        # the proposals alone.
        self.compositor.command_window(program, "floating enable")
        self.wait_floating_at_own_size(program, "the window floating at its own size")
        commands = ["resize set 800 600", "resize grow width 213 px", "resize grow height 141 px",
                    "resize shrink width 100 px"]
        # One after the other, each from where the one before left the
        # window; the first that fails ends the row.
        for command in commands:
            if self.native:
                mark = program.mark()
                self.compositor.command_window(program, command)
                answers = wait_answered(program, mark, f"the configure of {command!r} answered",
                                        lambda c: c.size != WINDOW)
                print(f"{COMPOSITOR}, {command}: configures and the sizes committed after each: "
                      f"{[(c.size, s) for c, s in answers]}")
                self.assertEqual({s for _, sizes in answers for s in sizes}, {WINDOW},
                                 f"sizes committed after {command!r}")
                # sway keeps the container at the size the command gave it,
                # the window centred in it (as it does for a window whose
                # minimum and maximum are one): the container is sway's.
                self.assertEqual(rect(self.compositor.node(program)["geometry"])[2:], WINDOW,
                                 f"sway's geometry of the window after {command!r}")
            else:
                # An X window is resized by sway, and asks for its own size
                # again: the row waits for the one, then for the other.
                with self.compositor.as_user():
                    watch = SizeWatch(self.compositor.display, program.process.pid)
                try:
                    self.compositor.command_window(program, command)
                    proposed = poll(lambda: (lambda s: (any(size != WINDOW for size in s), s))(watch.sizes()),
                                    f"sway to resize the X window for {command!r}")
                    print(f"{COMPOSITOR}, {command}: the X window's sizes {proposed}")
                finally:
                    watch.close()
                self.wait_floating_at_own_size(program, f"the window back at its own size after {command!r}")

    def test_maximise(self):
        reason = "sway has no maximise: it ignores a window's request to be maximised and has no command for it"
        if not self.native:
            self.skipTest(reason + "; its X window manager marks a tiled window maximised instead")
        # A stock window shown maximised asks for it before it maps.
        stock = Program(self.compositor, [compositors.STOCK_WINDOW, "--maximised"])
        self.addCleanup(stock.stop)
        stock.mapped()
        poll(lambda: self.compositor.node(stock), "sway to show the stock window")
        configures = [(c.size, sorted(c.states)) for c, _ in stock.protocol().answers()]
        self.assertFalse(any("WindowMaximized" in states for _, states in configures), configures)
        self.skipTest(f"{reason}: a stock Qt window shown maximised is configured {configures}")

    def test_fullscreen_fills_the_screen_in_navy_and_restores(self):
        program = self.start()
        self.compositor.command_window(program, "floating enable")
        self.wait_floating_at_own_size(program, "the window floating at its own size")
        self.compositor.keys("-k", "space")  # presses the focused "4 полосы"
        (fw, fh), fixture = self.fixture
        self.assertEqual((fw, fh), WINDOW)

        def four_bands():
            node = self.compositor.node(program)
            x, y = (a + b for a, b in zip(rect(node["rect"])[:2], rect(node["window_rect"])[:2]))
            (sw, _), shot = self.compositor.screenshot()
            return crop(shot, sw, x, y, *WINDOW) == fixture, (x, y)
        poll(four_bands, "the window in 4-band mode, as the fixture shows it")

        mark = program.mark() if self.native else None
        self.compositor.command_window(program, "fullscreen enable")
        if self.native:
            answers = wait_answered(program, mark, "the fullscreen configure answered",
                                                  lambda c: "WindowFullScreen" in c.states)
            configure, sizes = next((c, s) for c, s in answers if "WindowFullScreen" in c.states)
            self.assertEqual((configure.size, set(sizes)), (SCREEN, {SCREEN}), "configured and committed")
        else:
            poll(lambda: (lambda s: (s == SCREEN, s))(self.size(program)), "the X window to fill the screen")

        def filled():
            (sw, sh), shot = self.compositor.screenshot()
            uncovered = crop(shot, sw, WINDOW[0], MENU_BAR, sw - WINDOW[0], sh - MENU_BAR) + \
                crop(shot, sw, 0, WINDOW[1], WINDOW[0], sh - WINDOW[1])
            others = sum(1 for i in range(0, len(uncovered), 3) if uncovered[i:i + 3] != bytes(NAVY))
            return others == 0, (shot, others)
        shot, _ = poll(filled, "the screen navy beyond the picture (pixels not navy)")
        self.assertIsNone(first_difference(crop(shot, SCREEN[0], 0, MENU_BAR, *CLIENT),
                                           crop(fixture, WINDOW[0], 0, MENU_BAR, *CLIENT), CLIENT[0]),
                          "fullscreen, the picture differs from the fixture at (x, y, now, fixture)")

        mark = program.mark() if self.native else None
        self.compositor.command_window(program, "fullscreen disable")
        if self.native:
            answers = wait_answered(program, mark, "the configure that ends fullscreen answered",
                                                  lambda c: "WindowFullScreen" not in c.states)
            self.assertEqual({s for _, sizes in answers for s in sizes}, {WINDOW}, "sizes committed after it")
        self.wait_floating_at_own_size(program, "the window floating at its own size again")

    def test_close(self):
        ways = [
            ("sway's kill", lambda program: self.compositor.command_window(program, "kill")),
            ("Ctrl+Q", lambda program: self.compositor.keys("-M", "ctrl", "-k", "q", "-m", "ctrl")),
        ]
        for name, close in ways:
            with self.subTest(name):
                program = self.start()
                poll(lambda: self.compositor.node(program)["focused"], "the window to have the keyboard focus")
                close(program)
                self.assertEqual(program.wait_exit(), 0, program.log(3000))


class Kiosk(unittest.TestCase):
    """The window as cage shows it: maximised at its first configure, before
    it was ever shown at its own size. The window takes the size it is
    given, from the first buffer after that configure on."""

    @classmethod
    def setUpClass(cls):
        cls.compositor = COMPOSITORS[COMPOSITOR]()
        cls.compositor.__enter__()
        cls.program = cls.compositor.program()

    @classmethod
    def tearDownClass(cls):
        cls.compositor.__exit__(None, None, None)

    def maximised(self):
        """The maximised configure and the sizes committed after it, once one
        is its size (or, where none comes, when the wait ends)."""
        def grown():
            answers = self.program.protocol().answers()
            maximised = [(c, sizes) for c, sizes in answers if "WindowMaximized" in c.states]
            return bool(maximised and maximised[0][0].size in maximised[0][1]), (maximised[:1], answers)
        try:
            poll(grown, "a buffer at the maximised configure's size")
        except TimedOut as timed_out:
            print(timed_out)
        answers = self.program.protocol().answers()
        maximised = [(c, sizes) for c, sizes in answers if "WindowMaximized" in c.states]
        self.assertTrue(maximised, f"no maximised configure: {answers}")
        return maximised[0], answers

    def test_maximised_at_the_first_configure_it_fills_the_output(self):
        (configure, sizes), answers = self.maximised()
        print(f"{COMPOSITOR}: configures and the sizes committed after each: {[(c.size, s) for c, s in answers]}")
        (width, height), _ = self.compositor.screenshot()
        self.assertEqual(configure.size, (width, height), "the maximised configure's size")
        # Qt commits a frame it painted before it applied the configure after
        # the ack (a stock Qt window does so now and then too): one buffer at
        # the size the window had, at most. From the first buffer at the
        # given size on, the window keeps that size.
        first = sizes.index(configure.size) if configure.size in sizes else len(sizes)
        # Qt commits its surface again without a new buffer (for the frame it
        # draws itself): the same size twice in a row is one buffer.
        painted = [size for i, size in enumerate(sizes[:first]) if i == 0 or size != sizes[i - 1]]
        self.assertLessEqual(len(painted), 1, f"buffers at other sizes after the maximised configure: {sizes}")
        self.assertEqual(set(sizes[first:]), {configure.size}, "the sizes committed after the maximised configure")
        if painted:
            # That buffer is the window's first, at the size it mapped with.
            mapped = next(e.size for e in self.program.protocol().events if isinstance(e, Commit) and e.size)
            self.assertEqual(painted, [mapped], "the buffer committed before the maximised configure's size")

    def test_navy_beyond_the_picture(self):
        # What cage's screenshots show is not what the window drew: its
        # headless output shows a window's early frames and, after that,
        # only now and then a later one (each frame it fails to show, it
        # logs "Basic output test failed"). The stock window shows it.
        frames = stock_window_frames()
        self.skipTest(f"cage's headless output does not follow what a window draws: a stock Qt window that turns "
                      f"red and green by turns every 0.2 s was shown as {frames} different frame(s) in 8 "
                      f"screenshots 0.3 s apart; the window's own sizes are in the protocol row")

    def test_floating_resize_restore_and_close(self):
        cells = {
            "the size as floating": "cage maximises every window at its first configure: none floats",
            "resize": "cage takes no requests (no IPC) and has no input devices: nothing asks it to resize",
            "restore": "cage keeps every window maximised and has no request to restore one",
            "close": "cage has no close of its own (no IPC) and its seat no keyboard for Ctrl+Q; "
                     "the window goes as cage ends",
        }
        for cell, reason in cells.items():
            with self.subTest(cell):
                self.skipTest(reason)


def stock_window_frames(shots=8):
    """How many different frames cage shows in `shots` screenshots of a
    stock window that turns red and green by turns, once it shows it."""
    with Cage([compositors.STOCK_WINDOW, "--changing"]) as cage:
        def shown():
            (_, _), shot = cage.screenshot()
            return any(colour in (b"\xff\x00\x00", b"\x00\xff\x00") for colour, _ in colour_counts(shot, 2)), shot
        frames = {poll(shown, "cage to show the stock window")}
        for _ in range(shots - 1):
            # The interval between two looks, longer than the window's own.
            time.sleep(0.3)
            frames.add(cage.screenshot()[1])
    return len(frames)


def colour_counts(data, most):
    """The `most` commonest colours of RGB bytes, with their counts."""
    return collections.Counter(bytes(data[i:i + 3]) for i in range(0, len(data), 3)).most_common(most)


def rect(r):
    """(x, y, width, height) of a sway rectangle."""
    return (r["x"], r["y"], r["width"], r["height"])


def describe(node):
    """What sway's tree says of a window, briefly."""
    if not node:
        return None
    return {"type": node["type"], "rect": rect(node["rect"]), "window_rect": rect(node["window_rect"]),
            "geometry": rect(node["geometry"]), "fullscreen": node.get("fullscreen_mode")}


def read_picture(path):
    """((width, height), RGB bytes) of a picture file."""
    done = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                          timeout=TIMEOUT)
    return read_ppm(done.stdout)


def crop(data, width, x, y, cw, ch):
    """The RGB bytes of a rectangle of an image `width` pixels wide."""
    return b"".join(data[((y + row) * width + x) * 3:((y + row) * width + x + cw) * 3] for row in range(ch))


def main():
    global COMPOSITOR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("program")
    parser.add_argument("--compositor", required=True, choices=list(COMPOSITORS))
    parser.add_argument("--stock-window", required=True)
    known, rest = parser.parse_known_args()
    program = os.path.abspath(known.program)
    stock_window = os.path.abspath(known.stock_window)
    COMPOSITOR = known.compositor
    for executable in (program, stock_window):
        if not os.access(executable, os.X_OK):
            sys.exit(f"not an executable: {executable}")
    compositors.PROGRAM, compositors.STOCK_WINDOW = runnable_by_others(program, stock_window)
    tests = {KWinXwayland: "Xwayland", Sway: "SwayWindow", SwayXwayland: "SwayWindow", Cage: "Kiosk"}.get(
        COMPOSITORS[COMPOSITOR], "NativeWayland")
    unittest.main(argv=[sys.argv[0], "-v", *rest], defaultTest=tests, warnings="ignore")


if __name__ == "__main__":
    main()
