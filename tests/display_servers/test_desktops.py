"""The same window on every desktop a user has, and a clear failure where
there is none: the program under Xvfb with other resolutions, screen depths,
locales (installed or not), platform settings and session buses, ended by
the session's signals, and started where no display can
show it.

    test_desktops.py PROGRAM [--wm xfwm4|openbox]
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

import controls
import session
from controls import CAPTION, CLIENT_SIZE, FRAME_TOP_LEFT
from session import TIMEOUT, Session, SilentSocket, bare_environment, poll


def four_band_view(s, app):
    """The client window's pixels (menu bar included) in 4-band mode, reached
    from the keyboard: Space presses the focused "4 полосы"."""
    win = app.focused_window()
    s.key("space")
    poll(lambda: all(controls.group_box_shown(s.shot(), win, band) for band in (1, 2, 3, 4)),
         "4-band mode's groups to show")
    x, y, w, h = win.client_geometry
    return (w, h), s.shot().crop(x, y, w, h)


def differing_pixels(reference, shot, bits=(8, 8, 8)):
    """How many pixels differ once both are reduced to the screen's bits per
    channel: the reference from a 24-bit screen by dropping low bits (what
    the X server and Qt do), the shot as the screenshot tool widened them."""
    count = 0
    for i in range(0, len(reference), 3):
        for c, n in enumerate(bits):
            if reference[i + c] >> (8 - n) != round(shot[i + c] * ((1 << n) - 1) / 255):
                count += 1
                break
    return count


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def read_picture(path):
    """((width, height), RGB bytes) of a picture file."""
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], capture_output=True, check=True,
                          timeout=TIMEOUT).stdout.split()
    data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                          timeout=TIMEOUT).stdout
    return tuple(int(n) for n in size), data


class SameWindow(unittest.TestCase):
    """Every pixel as on the plain 96-dpi, 24-bit desktop, where the window
    in 4-band mode was once taken as fixtures/four_bands.png."""

    @classmethod
    def setUpClass(cls):
        cls.size, cls.reference = read_picture(os.path.join(FIXTURES, "four_bands.png"))

    def assert_same_view(self, session_options, env=None, bits=(8, 8, 8)):
        with Session(wm=session.WM, **session_options) as s:
            app = s.start(session.PROGRAM, env=env)
            size, view = four_band_view(s, app)
            self.assertEqual(size, self.size)
            self.assertEqual(differing_pixels(self.reference, view, bits), 0)
            s.key("ctrl+q")
            self.assertEqual(app.wait_exit(), 0)

    def test_resolution_settings_change_nothing(self):
        cases = {
            "the plain desktop": ({}, None),
            "Xft.dpi 144": ({"xft_dpi": 144}, None),
            "Xft.dpi 192": ({"xft_dpi": 192}, None),
            "QT_FONT_DPI 200": ({}, {"QT_FONT_DPI": "200"}),
            "a 200-dpi screen": ({"dpi": 200}, None),
        }
        for name, (options, env) in cases.items():
            with self.subTest(name):
                self.assert_same_view(options, env)

    def test_fewer_bits_per_pixel_drop_only_low_bits(self):
        for depth, bits in ((16, (5, 6, 5)), (15, (5, 5, 5))):
            with self.subTest(f"{depth}-bit screen"):
                self.assert_same_view({"depth": depth}, bits=bits)


def missing_locale():
    """A UTF-8 locale name that this machine has not installed."""
    installed = subprocess.run(["locale", "-a"], capture_output=True, check=True, text=True,
                               timeout=TIMEOUT).stdout.split()

    def normalised(name):
        language, _, charset = name.partition(".")
        return language + "." + charset.lower().replace("-", "")
    have = {normalised(name) for name in installed}
    for name in ("ru_RU.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "zz_ZZ.UTF-8"):
        if normalised(name) not in have:
            return name
    raise AssertionError(f"every candidate locale is installed: {installed}")


class Environment(unittest.TestCase):
    """Locales, platform settings and session buses a desktop may give."""

    def assert_titled(self, s, app):
        client = app.client_window()
        for prop in ("WM_NAME", "_NET_WM_NAME"):
            self.assertEqual(s.strings(client, prop), [CAPTION], prop)
        found = s.run(["xdotool", "search", "--name", "^" + CAPTION + "$"], check=False).split()
        self.assertIn(str(client), found, "xdotool search --name")

    def test_every_locale_holds_the_cyrillic_caption(self):
        # Generated ones, each in a directory of its own: installed, as far
        # as the C library is concerned, where LOCPATH names the directory.
        generated = {}
        for source, charset in (("en_US", "ISO-8859-1"), ("ru_RU", "UTF-8")):
            directory = tempfile.mkdtemp(prefix="resistor-locale-")
            self.addCleanup(shutil.rmtree, directory, True)
            subprocess.run(["localedef", "-i", source, "-f", charset, os.path.join(directory, f"{source}.{charset}")],
                           check=True, capture_output=True, timeout=TIMEOUT)
            generated[charset] = directory
        latin1, utf8 = generated["ISO-8859-1"], generated["UTF-8"]
        missing = missing_locale()
        cases = {
            "no locale variable": {"LANG": None},
            "LANG=C": {"LANG": "C"},
            "LC_ALL=POSIX": {"LC_ALL": "POSIX"},
            "a Latin-1 locale": {"LANG": "en_US.ISO-8859-1", "LOCPATH": latin1},
            "LANG=C.UTF-8": {"LANG": "C.UTF-8"},
            "a generated UTF-8 locale": {"LANG": "ru_RU.UTF-8", "LOCPATH": utf8},
            "a Latin-1 LC_ALL": {"LC_ALL": "en_US.ISO-8859-1", "LOCPATH": latin1},
            "a missing LANG": {"LANG": missing},
            "a missing LC_ALL": {"LC_ALL": missing},
            "a missing LC_CTYPE alone": {"LC_CTYPE": missing},
            "a missing LANG under a UTF-8 LC_CTYPE": {"LANG": missing, "LC_CTYPE": "C.UTF-8"},
            "a missing LC_MESSAGES under a Latin-1 LANG": {"LANG": "en_US.ISO-8859-1", "LC_MESSAGES": missing,
                                                           "LOCPATH": latin1},
        }
        with Session(wm=session.WM) as s:
            for name, env in cases.items():
                with self.subTest(name):
                    app = s.start(session.PROGRAM, env=env)
                    self.assert_titled(s, app)
                    app.stop()

    def test_platform_setting_is_ignored_on_an_x_display(self):
        with Session(wm=session.WM) as s:
            for value in ("wayland", "offscreen", "nonsense"):
                with self.subTest(QT_QPA_PLATFORM=value):
                    app = s.start(session.PROGRAM, env={"QT_QPA_PLATFORM": value})
                    win = app.focused_window()
                    self.assertEqual(win.frame_geometry[:2], FRAME_TOP_LEFT)
                    self.assertEqual(win.client_area, CLIENT_SIZE)
                    s.key("ctrl+q")
                    self.assertEqual(app.wait_exit(), 0)

    def test_a_silent_session_bus_does_not_hold_up_the_window(self):
        # A bus that takes connections and never answers, as a stuck daemon.
        with Session(wm=session.WM) as s:
            path = os.path.join(s.tmp, "silent-bus")
            silent = SilentSocket(path)
            self.addCleanup(silent.close)
            app = s.start(session.PROGRAM, env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={path}"})
            app.focused_window()
            s.key("ctrl+q")
            self.assertEqual(app.wait_exit(), 0)
            self.assertIn("session bus does not answer", app.log())

    def test_a_runtime_directory_qt_will_not_use_prints_nothing(self):
        # None, as from a terminal outside a desktop session; one open to
        # others, as some containers make it; another user's, as after su.
        def folder(mode, owner=None):
            def make(s):
                path = tempfile.mkdtemp(prefix="runtime-", dir=s.tmp)
                os.chmod(path, mode)
                if owner is not None:
                    os.chown(path, owner, owner)
                return path
            return make
        cases = {
            "no runtime directory": lambda s: None,
            "a runtime directory open to others": folder(0o777),
        }
        if os.geteuid() == 0:
            cases["another user's runtime directory"] = folder(0o700, owner=65534)
        with Session(wm=session.WM) as s:
            for name, runtime in cases.items():
                with self.subTest(name):
                    app = s.start(session.PROGRAM, env={"XDG_RUNTIME_DIR": runtime(s)})
                    app.focused_window()
                    s.key("ctrl+q")
                    self.assertEqual(app.wait_exit(), 0)
                    self.assertEqual(app.log(), "")

    def test_the_session_end_closes_in_order(self):
        with Session(wm=session.WM) as s:
            for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
                with self.subTest(sig.name):
                    app = s.start(session.PROGRAM)
                    app.focused_window()
                    os.kill(app.pid, sig)
                    self.assertEqual(app.wait_exit(), 0, app.log())


def run_without_x(env):
    """Runs the program with no X display in `env`; (exit code, stderr)."""
    result = subprocess.run([session.PROGRAM], env=bare_environment(**env), capture_output=True, timeout=TIMEOUT,
                            stdin=subprocess.DEVNULL, preexec_fn=session.child_setup)
    return result.returncode, result.stderr.decode("utf-8", errors="replace")


class NoDisplay(unittest.TestCase):
    """Where no display can show the window: one line, exit code 1."""

    def test_start_up_fails_with_one_line(self):
        runtime = tempfile.mkdtemp(prefix="resistor-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        cases = {
            "no DISPLAY": ({}, "no display"),
            "an X display that does not exist": ({"DISPLAY": ":65000"}, 'cannot open the X display ":65000"'),
            "QT_QPA_PLATFORM=wayland without Wayland": ({"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": runtime},
                                                        "no display"),
            "a nonsense QT_QPA_PLATFORM": ({"QT_QPA_PLATFORM": "nonsense", "DISPLAY": ":65000"},
                                           'cannot open the X display ":65000"'),
            "a DISPLAY of 10,000 characters": ({"DISPLAY": ":" + "1" * 9999},
                                               'cannot open the X display ":' + "1" * 59 + '\u2026"'),
            "a DISPLAY with a line break": ({"DISPLAY": ":65000\nx"}, 'cannot open the X display ":65000?x"'),
        }
        for name, (env, reason) in cases.items():
            with self.subTest(name):
                code, stderr = run_without_x(env)
                self.assertEqual(code, 1, stderr)
                self.assertEqual(stderr.count("\n"), 1, stderr)
                self.assertRegex(stderr, r"^resistor: ")
                self.assertIn(reason, stderr)
                self.assertLess(len(stderr), 120, stderr)

    def test_eight_bit_screen_is_refused(self):
        with Session(wm=None, depth=8) as s:
            app = s.start(session.PROGRAM)
            self.assertEqual(app.wait_exit(), 1)
            self.assertEqual(app.log(), f'resistor: the X display "{s.display}" has 8 bits per pixel; '
                                        "the window needs at least 15\n")


@unittest.skipUnless(shutil.which("weston"), "weston is not installed")
class Wayland(unittest.TestCase):
    """With no X display but a Wayland one, the window shows there natively,
    with its size as its minimum and no maximum, which would keep it from
    being maximised (test_wayland.py has the rest under mutter and kwin)."""

    def test_native_wayland_window_announces_only_a_minimum_size(self):
        runtime = tempfile.mkdtemp(prefix="resistor-wayland-")
        os.chmod(runtime, 0o700)
        self.addCleanup(shutil.rmtree, runtime, True)
        env = bare_environment(XDG_RUNTIME_DIR=runtime, HOME=runtime)
        with open(os.path.join(runtime, "weston.log"), "wb") as log:
            weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=resistor-test",
                                       "--idle-time=0", "--shell=desktop-shell.so"],
                                      env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                      preexec_fn=session.child_setup)
        self.addCleanup(session.kill_group, weston)
        poll(lambda: os.path.exists(os.path.join(runtime, "resistor-test")), "weston's socket")

        # libwayland's own protocol log shows what the window asks for.
        program_log = os.path.join(runtime, "program.log")
        with open(program_log, "wb") as log:
            program = subprocess.Popen([session.PROGRAM], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       env={**env, "WAYLAND_DISPLAY": "resistor-test", "WAYLAND_DEBUG": "client"},
                                       preexec_fn=session.child_setup)
        self.addCleanup(session.kill_group, program)

        def log():
            with open(program_log, encoding="utf-8", errors="replace") as f:
                return f.read()

        def size_limits():
            text = log()
            # libwayland names an object "interface@id", from 1.23 on "interface#id".
            limits = {kind: tuple(map(int, size)) for kind, *size in
                      re.findall(r"xdg_toplevel[@#]\d+\.set_(min|max)_size\((\d+), (\d+)\)", text)}
            return session.only_a_minimum(limits.get("min"), limits.get("max"), (587, 422)), limits
        poll(size_limits, "the window's minimum size to be 587 by 422, with no maximum")
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(TIMEOUT), 0, log()[-3000:])


if __name__ == "__main__":
    session.main()
