"""The window on Wayland itself, where there is no X display: under headless
compositors without XWayland, each with a private runtime directory and a
private session bus. And, as in a Plasma Wayland session, the window as an
X client of kwin_wayland's XWayland (class Xwayland).

What the program does is read from its protocol log (libwayland's
WAYLAND_DEBUG, with Qt's own account of each configure's states): the size
limits it announces, the configures it receives and the sizes of the buffers
it commits after each. What the compositor makes of it is read where the
compositor tells: kwin_wayland runs scripts over D-Bus (the window's caption,
whether it may be maximised, its geometry; maximise, resize, move, close) and
takes screenshots; mutter on its own says nothing about windows, but takes
key presses through its remote desktop interface, and its own key bindings
maximise, restore, resize from the keyboard, and close.

    test_wayland.py PROGRAM --compositor mutter|kwin|kwin-xwayland
"""

import argparse
import collections
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import unittest

from gi.repository import Gio, GLib

from controls import CAPTION, FRAME_TOP_LEFT, NAVY
from desktop import TIMEOUT, Display, Services, child_setup, kill_group, poll
from session import first_difference

PROGRAM = None
COMPOSITOR = None

# The window's own size: the 587 by 404 client area below the 18-pixel menu
# bar.
WINDOW = (587, 422)
CLIENT = (587, 404)
MENU_BAR = WINDOW[1] - CLIENT[1]
SCREEN = (1280, 1024)
SOCKET = "resistor-test"


# --------------------------------------------------------------------------
# The program's side.

Configure = collections.namedtuple("Configure", "size states serial")
Ack = collections.namedtuple("Ack", "serial")
Commit = collections.namedtuple("Commit", "size")  # the size of the buffer the surface holds
Close = collections.namedtuple("Close", "")

# "[1234.567]  -> wl_surface@9.commit()"; requests have the arrow.
_MESSAGE = re.compile(r"^\[\s*[\d.]+\]\s+(-> )?\s*(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")
# Qt's account of a toplevel configure, which has the states that the
# protocol log shows only as an array's length.
_QT_CONFIGURE = re.compile(r"Received xdg_toplevel\.configure with QSize\((-?\d+), (-?\d+)\) and "
                           r"QFlags<Qt::WindowState>\(([\w|]*)\)")
_ID = re.compile(r"(\w+)@(\d+)")


def numbers(args):
    return [int(n) for n in re.findall(r"-?\d+", args)]


class Protocol:
    """What the program's window asked for and was told, from its log: the
    last size limits and title it set, and its toplevel's configures, acks,
    commits and close requests in order."""

    def __init__(self, text):
        self.min_size = self.max_size = self.title = None
        self.focused = False  # whether the window has the keyboard focus
        self.events = []
        xdg_surfaces = {}  # xdg_surface id -> wl_surface id
        surface = xdg_surface = toplevel = None
        buffers = {}
        held = None
        pending = None
        states = None
        for line in text.splitlines():
            qt = _QT_CONFIGURE.search(line)
            if qt:
                states = set(qt.group(3).split("|")) - {"WindowNoState"}
                continue
            m = _MESSAGE.match(line)
            if not m:
                continue
            request = bool(m.group(1))
            interface, object_id, message, args = m.group(2, 3, 4, 5)
            ids = dict((name, number) for name, number in _ID.findall(args))
            if request and interface == "xdg_wm_base" and message == "get_xdg_surface":
                xdg_surfaces[ids["xdg_surface"]] = ids["wl_surface"]
            elif request and interface == "xdg_surface" and message == "get_toplevel" and toplevel is None:
                xdg_surface, toplevel, surface = object_id, ids["xdg_toplevel"], xdg_surfaces.get(object_id)
            elif request and interface == "wl_shm_pool" and message == "create_buffer":
                buffers[ids["wl_buffer"]] = tuple(numbers(args.split(",", 1)[1])[1:3])
            elif interface == "wl_surface" and object_id == surface and request:
                if message == "attach":
                    held = buffers.get(ids.get("wl_buffer"))
                elif message == "commit":
                    self.events.append(Commit(held))
            elif interface == "wl_keyboard" and not request and message in ("enter", "leave"):
                if ids.get("wl_surface") == surface:
                    self.focused = message == "enter"
            elif interface == "xdg_toplevel" and object_id == toplevel:
                if request and message in ("set_min_size", "set_max_size"):
                    setattr(self, message[4:], tuple(numbers(args)))
                elif request and message == "set_title":
                    self.title = json.loads(args)
                elif not request and message == "configure":
                    pending = tuple(numbers(args)[:2])
                    states = None
                elif not request and message == "close":
                    self.events.append(Close())
            elif interface == "xdg_surface" and object_id == xdg_surface:
                if not request and message == "configure":
                    self.events.append(Configure(pending, states or set(), numbers(args)[0]))
                elif request and message == "ack_configure":
                    self.events.append(Ack(numbers(args)[0]))

    def since(self, mark):
        return self.events[mark:]

    def answers(self, mark=0):
        """(configure, sizes committed after its ack) for each configure since
        `mark`; the sizes run up to the next configure."""
        result = []
        acked = False
        for event in self.since(mark):
            if isinstance(event, Configure):
                result.append((event, []))
                acked = False
            elif isinstance(event, Ack) and result and event.serial == result[-1][0].serial:
                acked = True
            elif isinstance(event, Commit) and result and acked and event.size:
                result[-1][1].append(event.size)
        return result


class Program:
    """The program on the compositor, its protocol log in program-N.log."""

    def __init__(self, compositor):
        compositor.programs += 1
        self.path = os.path.join(compositor.tmp, f"program-{compositor.programs}.log")
        if compositor.display:
            # An X client of the compositor's XWayland, as in a Plasma
            # Wayland session, where the program goes to the X display.
            env = {**compositor.env, "WAYLAND_DISPLAY": SOCKET, "DISPLAY": compositor.display}
        else:
            env = {**compositor.env, "WAYLAND_DISPLAY": SOCKET, "WAYLAND_DEBUG": "client",
                   "QT_LOGGING_RULES": "qt.qpa.wayland.debug=true"}
        for passed in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if passed in os.environ:
                env[passed] = os.environ[passed]
        with open(self.path, "wb") as log:
            self.process = subprocess.Popen([PROGRAM], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            preexec_fn=child_setup)

    def log(self, tail=None):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        return text if tail is None else text[-tail:]

    def protocol(self):
        return Protocol(self.log())

    def mark(self):
        """Where in the log the next event will be."""
        return len(self.protocol().events)

    def mapped(self):
        """The first size committed after the first configure: the window's
        size as it maps."""
        def first():
            answers = self.protocol().answers()
            committed = [sizes[0] for _, sizes in answers if sizes]
            return bool(committed), committed[:1]
        return poll(first, "the window to map (a buffer committed after the first configure)")[0]

    def wait_exit(self):
        try:
            return self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not exit within {TIMEOUT:.0f} s: {self.log(3000)}")

    def stop(self):
        kill_group(self.process)


# --------------------------------------------------------------------------
# The compositors.

def session_bus(address):
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def call(bus, service, path, interface, method, args=None, reply=None, fds=None):
    """A D-Bus method call; its reply's values as a tuple."""
    reply_type = GLib.VariantType(reply) if reply else None
    if fds is None:
        result = bus.call_sync(service, path, interface, method, args, reply_type, Gio.DBusCallFlags.NONE,
                               int(TIMEOUT * 1000), None)
    else:
        result, _ = bus.call_with_unix_fd_list_sync(service, path, interface, method, args, reply_type,
                                                    Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), fds, None)
    return result.unpack() if result is not None else ()


class Compositor(Services):
    """A headless compositor with its own runtime directory and session bus,
    torn down when its `with` block ends."""

    name = None
    service = None  # a D-Bus name the compositor owns once it takes requests
    # What the window's buffers hold besides the window: the frame that Qt
    # draws itself where the compositor draws none.
    frame = (0, 0)
    # What the compositor tells of the window: its account (caption,
    # whether it may be maximised, frame and buffer geometry) and its
    # pixels; None where it tells nothing.
    window = None
    screenshot = None
    # The X display of the compositor's XWayland, where it runs one.
    display = None

    def __init__(self):
        super().__init__()
        self.tmp_prefix = f"resistor-wayland-{self.name}-"
        self.programs = 0  # started so far
        self.bus = None

    def _start(self):
        # No X display, no outside bus, no user settings.
        self._make_folders()
        self.bus = session_bus(self._start_session_bus())

        argv, env = self.command()
        compositor = self._spawn("compositor", argv, env)
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], SOCKET)

        def ready():
            if compositor.poll() is not None:
                raise RuntimeError(f"{self.name} exited with {compositor.returncode}: {self.log_of('compositor')!r}")
            if not os.path.exists(path) or not self.owned(self.service):
                return False
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                return probe.connect_ex(path) == 0
        poll(ready, f"{self.name} to take Wayland clients and D-Bus requests")
        self._ready()

    def _ready(self):
        """Called once the compositor takes clients and requests."""

    def owned(self, name):
        return call(self.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]

    def command(self):
        """The compositor's command line and what it adds to the
        environment."""
        raise NotImplementedError

    # What a test does to the program's window through the compositor.
    def maximise(self, program):
        raise NotImplementedError

    def restore(self, program):
        raise NotImplementedError

    def resize(self, program):
        """Proposes another size to the floating window, as a drag on its
        frame would."""
        raise NotImplementedError

    def move(self, program):
        """Moves the floating window, as a drag on its title bar would."""
        raise NotImplementedError

    def close_window(self, program):
        raise NotImplementedError


class KWin(Compositor):
    """kwin_wayland on its virtual output. It draws the frame itself (the
    window asks for that through xdg-decoration) and is driven by scripts.

    A pointer drag it cannot be given here: the virtual output has no input
    devices, and kwin takes outside input only from a Wayland client of its
    fake-input protocol, for which Debian has no ready client. The scripts
    ask for what a drag asks for instead: another frame geometry, at another
    size (a resize) or place (a move)."""

    name = "kwin"
    service = "org.kde.KWin"

    def __init__(self):
        super().__init__()
        self._scripts = 0

    def command(self):
        # The installed binary carries a file capability that a container
        # may not grant ("Operation not permitted" at exec); a plain copy,
        # under the same name, runs.
        binary = os.path.join(self.tmp, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        argv = [binary, "--virtual", "--width", str(SCREEN[0]), "--height", str(SCREEN[1]), "--socket", SOCKET,
                "--no-lockscreen", "--no-kactivities"]
        # Scripts' print() lines, which carry their results, and
        # screenshots for any client of this private bus.
        return argv, {"QT_LOGGING_RULES": "kwin_scripting.debug=true", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"}

    def script(self, program, body):
        """Runs `body` with `w` as the program's window (found by its process
        id) in kwin and returns what it returns, through JSON. A window
        whose first buffer kwin has not taken yet it does not list: the
        script then runs again."""
        return poll(lambda: (lambda result: (result != "no window", result))(self._run(program, body)),
                    "kwin to list the program's window")

    def _run(self, program, body):
        self._scripts += 1
        tag = f"resistor-test-{self._scripts}"
        path = os.path.join(self.tmp, tag + ".js")
        with open(path, "w") as f:
            f.write("var w = null;\n"
                    "workspace.clientList().forEach(function (c) { if (c.pid == %d) w = c; });\n"
                    "print('%s ' + JSON.stringify(w ? (function () { %s })() : 'no window'));\n"
                    % (program.process.pid, tag, body))
        (number,) = call(self.bus, self.service, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                         GLib.Variant("(ss)", (path, tag)), "(i)")
        # kwin 5 puts each loaded script at /<its number>.
        call(self.bus, self.service, f"/{number}", "org.kde.kwin.Script", "run")
        pattern = re.compile(r"js: %s (.*)$" % re.escape(tag), re.M)

        def printed():
            m = pattern.search(self.log_of("compositor", tail=1 << 20))
            return (m is not None, m and json.loads(m.group(1)))
        result = poll(printed, f"kwin to run script {tag}")
        call(self.bus, self.service, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
             GLib.Variant("(s)", (tag,)), "(b)")
        return result

    def window(self, program):
        # The frame is the window with kwin's title bar; the buffer, the
        # window's own surface.
        return self.script(program, "return {caption: w.caption, maximizable: w.maximizable, "
                                    "frame: w.frameGeometry, buffer: w.bufferGeometry, "
                                    "id: w.internalId.toString()};")

    def maximise(self, program):
        self.script(program, "w.setMaximize(true, true); return 0;")

    def restore(self, program):
        self.script(program, "w.setMaximize(false, false); return 0;")

    def resize(self, program):
        self.script(program, "var g = w.frameGeometry; w.frameGeometry = "
                             "{x: g.x, y: g.y, width: g.width + 213, height: g.height + 141}; return 0;")

    def move(self, program):
        self.script(program, "var g = w.frameGeometry; w.frameGeometry = "
                             "{x: g.x + 30, y: g.y + 20, width: g.width, height: g.height}; return 0;")

    def close_window(self, program):
        self.script(program, "w.closeWindow(); return 0;")

    def screenshot(self, program):
        """((width, height), RGB bytes) of the window's own surface, without
        the frame kwin draws."""
        handle = self.window(program)["id"]
        read_end, write_end = os.pipe()
        fds = Gio.UnixFDList.new()
        index = fds.append(write_end)
        os.close(write_end)
        try:
            options = {"include-decoration": GLib.Variant("b", False)}
            (info,) = call(self.bus, self.service, "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                           "CaptureWindow", GLib.Variant("(sa{sv}h)", (handle, options, index)), "(a{sv})", fds)
            del fds  # its copy of the write end
            # A raw image of 32-bit pixels, blue first in memory (QImage's
            # ARGB32 and RGB32 alike); kwin writes it once the reply is out.
            size = info["height"] * info["stride"]
            data = bytearray()
            while len(data) < size:
                chunk = os.read(read_end, size - len(data))
                if not chunk:
                    raise AssertionError(f"kwin's screenshot ended after {len(data)} of {size} bytes")
                data += chunk
        finally:
            os.close(read_end)
        width, height, stride = info["width"], info["height"], info["stride"]
        pixels = b"".join(data[y * stride:y * stride + 4 * width] for y in range(height))
        rgb = bytearray(3 * width * height)
        for channel in range(3):
            rgb[channel::3] = pixels[2 - channel::4]
        return (width, height), bytes(rgb)


class Mutter(Compositor):
    """mutter on a virtual monitor. It leaves the frame to the window, which
    Qt draws (a 30-pixel title bar and 3-pixel borders), and is driven by its
    own key bindings, pressed through its remote desktop interface: Super+Up
    maximises, Super+Down restores, Alt+F8 starts a resize by the arrow keys
    (the same interactive resize as a drag on the frame: mutter proposes a
    size at each step), Alt+F4 closes.

    What mutter alone does not give: the window's caption (only GNOME Shell
    lists windows over D-Bus), so the caption is the one the window sets in
    its protocol log; and screenshots (its screen cast needs PipeWire, and
    only GNOME Shell has a screenshot call), so the pixels of the maximised
    window are left to the kwin run and the X tests."""

    name = "mutter"
    service = "org.gnome.Mutter.RemoteDesktop"
    frame = (6, 33)

    KEYSYMS = {"Shift": 0xffe1, "Super": 0xffeb, "Alt": 0xffe9, "Up": 0xff52, "Down": 0xff54, "Right": 0xff53,
               "Return": 0xff0d, "F4": 0xffc1, "F8": 0xffc5}

    def __init__(self):
        super().__init__()
        self._session = None

    def command(self):
        # The key bindings as mutter ships them, whatever a dconf database
        # would say.
        return (["mutter", "--wayland", "--headless", "--virtual-monitor", "%dx%d" % SCREEN, "--no-x11",
                 "--wayland-display", SOCKET], {"GSETTINGS_BACKEND": "memory"})

    SESSION = "org.gnome.Mutter.RemoteDesktop.Session"

    def _ready(self):
        # The session lives as long as this bus connection. Its keyboard
        # comes with its first key, here a Shift: it is then there before
        # the window, which gets the keyboard focus as it maps.
        (self._session,) = call(self.bus, self.service, "/org/gnome/Mutter/RemoteDesktop",
                                "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)")
        call(self.bus, self.service, self._session, self.SESSION, "Start")
        self.press("Shift")

    def press(self, chord):
        names = chord.split("+")
        for name, pressed in [(n, True) for n in names] + [(n, False) for n in reversed(names)]:
            call(self.bus, self.service, self._session, self.SESSION, "NotifyKeyboardKeysym",
                 GLib.Variant("(ub)", (self.KEYSYMS[name], pressed)))

    def keys(self, program, *chords):
        """Presses each chord ("Alt+F4") in turn, once the window has the
        focus: mutter's bindings act on the focused window."""
        poll(lambda: program.protocol().focused, "the window to have the keyboard focus")
        for chord in chords:
            self.press(chord)

    def maximise(self, program):
        self.keys(program, "Super+Up")

    def restore(self, program):
        self.keys(program, "Super+Down")

    def resize(self, program):
        # The first arrow picks the edge that the next ones move.
        self.keys(program, "Alt+F8", "Right", "Right", "Down", "Down", "Return")

    # A move sends the window nothing on Wayland, and mutter does not tell
    # where a window is: a keyboard move (Alt+F7) would show nothing here.
    move = None

    def close_window(self, program):
        self.keys(program, "Alt+F4")


class KWinXwayland(KWin):
    """kwin_wayland with XWayland, where a Plasma Wayland session runs the
    program: the program goes to the X display, and kwin is its X window
    manager. kwin names the display only to the programs it starts; the one
    it starts here writes it down."""

    name = "kwin-xwayland"

    def command(self):
        argv, env = super().command()
        self._display_file = os.path.join(self.tmp, "display")
        return argv + ["--xwayland", f"sh -c 'echo \"$DISPLAY\" > {self._display_file}; exec sleep infinity'"], env

    def _ready(self):
        def named():
            try:
                with open(self._display_file) as f:
                    display = f.read().strip()
            except OSError:
                return False, None
            return display.startswith(":"), display
        self.display = poll(named, "kwin to start XWayland and name its display")


COMPOSITORS = {"mutter": Mutter, "kwin": KWin, "kwin-xwayland": KWinXwayland}


# --------------------------------------------------------------------------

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

    def wait_answered(self, program, mark, what, wanted):
        """Waits until, since `mark`, a configure that `wanted` picks has come
        and a buffer has been committed after its ack; returns every
        configure since `mark` with the sizes committed after it."""
        def answered():
            answers = program.protocol().answers(mark)
            return any(wanted(c) and sizes for c, sizes in answers), answers
        return poll(answered, what)

    def test_maps_with_its_caption_and_only_a_minimum_size(self):
        program = self.start()
        protocol = program.protocol()
        self.assertEqual(protocol.title, CAPTION)
        # A maximum of 0 by 0 is none: with one, compositors call the window
        # not maximizable.
        self.assertEqual((protocol.min_size, protocol.max_size), (WINDOW, (0, 0)))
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
                    self.wait_answered(program, mark, f"the configure of {name} answered",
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
                answers = self.wait_answered(program, mark, f"the window maximised after {name}",
                                             lambda c: "WindowMaximized" in c.states)
                floating = [(c.size, sizes) for c, sizes in answers if "WindowMaximized" not in c.states]
                print(f"{COMPOSITOR}, {name}: configures and the sizes committed after each: {floating}")
                if proposes:
                    self.assertTrue(any(size != self.own for size, _ in floating), floating)
                self.assertEqual({s for _, sizes in floating for s in sizes} - {self.own}, set(), floating)
                mark = program.mark()
                self.compositor.restore(program)
                self.wait_answered(program, mark, f"the window restored after {name}",
                                   lambda c: "WindowMaximized" not in c.states)

    def test_maximise_and_restore(self):
        program = self.start()
        before = self.compositor.screenshot(program) if self.compositor.screenshot else None

        mark = program.mark()
        self.compositor.maximise(program)
        answers = self.wait_answered(program, mark, "a maximised configure answered",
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
        answers = self.wait_answered(program, mark, "the restoring configure answered",
                                     lambda c: "WindowMaximized" not in c.states)
        print(f"{COMPOSITOR}, restored: configures and the sizes committed after each: "
              f"{[(c.size, s) for c, s in answers]}")
        self.assertEqual({s for _, sizes in answers for s in sizes}, {self.own})

    def assert_grown_in_navy(self, program, before, size):
        """The maximised window shows its designed part as before and navy in
        the rest of the client area, below the menu bar."""
        (w, h), normal = before
        self.assertEqual((w, h), WINDOW)
        (mw, mh), shot = poll(lambda: (lambda s: (s[0] == size, s))(self.compositor.screenshot(program)),
                              "a screenshot of the maximised window")
        self.assertIsNone(first_difference(crop(shot, mw, 0, MENU_BAR, *CLIENT), crop(normal, w, 0, MENU_BAR, *CLIENT),
                                           CLIENT[0]),
                          "maximised, the designed client area differs at (x, y, now, before)")
        uncovered = crop(shot, mw, w, MENU_BAR, mw - w, mh - MENU_BAR) + crop(shot, mw, 0, h, w, mh - h)
        navy = bytes(NAVY)
        self.assertEqual(sum(1 for i in range(0, len(uncovered), 3) if uncovered[i:i + 3] != navy), 0,
                         "pixels of the uncovered client area that are not navy")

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


def crop(data, width, x, y, cw, ch):
    """The RGB bytes of a rectangle of an image `width` pixels wide."""
    return b"".join(data[((y + row) * width + x) * 3:((y + row) * width + x + cw) * 3] for row in range(ch))


def main():
    global PROGRAM, COMPOSITOR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("program")
    parser.add_argument("--compositor", required=True, choices=list(COMPOSITORS))
    known, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(known.program)
    COMPOSITOR = known.compositor
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"not an executable: {PROGRAM}")
    tests = "Xwayland" if COMPOSITORS[COMPOSITOR] is KWinXwayland else "NativeWayland"
    unittest.main(argv=[sys.argv[0], "-v", *rest], defaultTest=tests, warnings="ignore")


if __name__ == "__main__":
    main()
