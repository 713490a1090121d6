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
maximise, restore, resize from the keyboard, and close. sway, natively and
through its XWayland, tells of its windows in its tree and takes commands
through swaymsg, keys through wtype and screenshots through grim; cage, a
kiosk that maximises the window as it maps, takes nothing but screenshots.

    test_wayland.py PROGRAM --compositor mutter|kwin|kwin-xwayland|sway|sway-xwayland|cage
                    --stock-window STOCK_WINDOW
"""

import argparse
import atexit
import collections
import contextlib
import ctypes
import glob
import json
import os
import pwd
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from gi.repository import Gio, GLib

from controls import CAPTION, FRAME_TOP_LEFT, NAVY
from desktop import TIMEOUT, Display, Services, TimedOut, XEvent, child_setup, kill_group, poll, signature, watch_vital, xlib
from session import first_difference, only_a_minimum

PROGRAM = None
COMPOSITOR = None
STOCK_WINDOW = None  # a stock resizable Qt window, the control

# The window's own size: the 587 by 404 client area below the 18-pixel menu
# bar.
WINDOW = (587, 422)
CLIENT = (587, 404)
MENU_BAR = WINDOW[1] - CLIENT[1]
SCREEN = (1280, 1024)
SOCKET = "resistor-test"
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


# --------------------------------------------------------------------------
# The program's side.

# What the program's environment adds for its protocol log.
PROTOCOL_LOG = {"WAYLAND_DEBUG": "client", "QT_LOGGING_RULES": "qt.qpa.wayland.debug=true"}


def sanitizer_options():
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
            if name in os.environ}


Configure = collections.namedtuple("Configure", "size states serial")
Ack = collections.namedtuple("Ack", "serial")
Commit = collections.namedtuple("Commit", "size")  # the size of the buffer the surface holds
Close = collections.namedtuple("Close", "")

# "[1234.567]  -> wl_surface@9.commit()"; requests have the arrow. Newer
# libwayland names the event queue first and writes "#" for "@":
# "[1234.567] {Default Queue}  -> wl_surface#9.commit()", and later ones
# stamp the time of day: "[06:54:13.926378]".
_MESSAGE = re.compile(r"^\[\s*[\d.:]+\]\s+(?:\{[^}]*\}\s+)?(-> )?\s*(\w+)[@#](\d+)\.(\w+)\((.*)\)\s*$")
# Qt's account of a toplevel configure, which has the states that the
# protocol log shows only as an array's length.
_QT_CONFIGURE = re.compile(r"Received xdg_toplevel\.configure with QSize\((-?\d+), (-?\d+)\) and "
                           r"QFlags<Qt::WindowState>\(([\w|]*)\)")
_ID = re.compile(r"(\w+)[@#](\d+)")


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

    def __init__(self, compositor, argv=None):
        compositor.programs += 1
        self.path = os.path.join(compositor.tmp, f"program-{compositor.programs}.log")
        if compositor.display:
            # An X client of the compositor's XWayland, as in a Plasma
            # Wayland session, where the program goes to the X display.
            env = {**compositor.env, "WAYLAND_DISPLAY": compositor.socket, "DISPLAY": compositor.display}
        else:
            env = {**compositor.env, "WAYLAND_DISPLAY": compositor.socket, **PROTOCOL_LOG}
        with open(self.path, "wb") as log:
            self.process = subprocess.Popen(argv or [PROGRAM], env={**env, **sanitizer_options()},
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            preexec_fn=compositor.setup)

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


def unprivileged_user():
    """(uid, gid) of the user that compositors refusing root run as, and
    the program with them, when the tests run as root; None otherwise."""
    if os.geteuid() != 0:
        return None
    entry = pwd.getpwnam("nobody")
    return entry.pw_uid, entry.pw_gid


def reachable_by_others(path):
    """Whether a user other than the owner can run `path`: every folder on
    the way open to others, the file readable and executable."""
    path = os.path.realpath(path)
    folders = []
    folder = os.path.dirname(path)
    while folder != os.path.dirname(folder):
        folders.append(folder)
        folder = os.path.dirname(folder)
    return (all(os.stat(f).st_mode & 0o001 for f in folders)
            and os.stat(path).st_mode & 0o005 == 0o005)


class Compositor(Services):
    """A headless compositor with its own runtime directory and session bus,
    torn down when its `with` block ends."""

    name = None
    service = None  # a D-Bus name the compositor owns once it takes requests
    # The Wayland socket the compositor is told to take; where a compositor
    # picks its own name, the one it took.
    socket = SOCKET
    # Whether the compositor refuses to run as root: it then runs, with its
    # session bus and the program, as an unprivileged user that owns the
    # private folder.
    unprivileged = False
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
        self.user = unprivileged_user() if self.unprivileged else None

    def setup(self):
        """For preexec_fn of every process started on the compositor: its
        own process group, and the unprivileged user where there is one."""
        child_setup()
        if self.user:
            os.setgroups([])
            os.setgid(self.user[1])
            os.setuid(self.user[0])

    def _spawn(self, name, argv, env=None, **kwargs):
        with open(os.path.join(self.tmp, name + ".log"), "ab") as log:
            kwargs.setdefault("stdout", log)
            kwargs.setdefault("stderr", log)
            process = subprocess.Popen(argv, env={**self.env, **(env or {})}, preexec_fn=self.setup,
                                       stdin=subprocess.DEVNULL, **kwargs)
        self._processes.append((name, process))
        return process

    @contextlib.contextmanager
    def as_user(self):
        """Acts as the unprivileged user within the block, where there is
        one: an X server started by the compositor admits its own user only,
        and judges a connection by who opened it."""
        if not self.user:
            yield
            return
        # Root stays the saved id, to come back to.
        os.setresgid(self.user[1], self.user[1], 0)
        os.setresuid(self.user[0], self.user[0], 0)
        try:
            yield
        finally:
            os.setresuid(0, 0, 0)
            os.setresgid(0, 0, 0)

    def _make_folders(self):
        super()._make_folders()
        if self.user:
            for executable in filter(None, (PROGRAM, STOCK_WINDOW)):
                if not reachable_by_others(executable):
                    raise RuntimeError(f"{self.name} runs as uid {self.user[0]}, who cannot run {executable}")
            for folder, folders, files in os.walk(self.tmp):
                for name in [folder] + [os.path.join(folder, f) for f in folders + files]:
                    os.chown(name, *self.user)

    def _start(self):
        # No X display, no outside bus, no user settings.
        self._make_folders()
        address = self._start_session_bus()
        if self.service:
            self.bus = session_bus(address)

        argv, env = self.command()
        compositor = self._spawn("compositor", argv, env)

        def ready():
            if compositor.poll() is not None:
                raise RuntimeError(f"{self.name} exited with {compositor.returncode}: {self.log_of('compositor')!r}")
            return self.taking_clients()
        poll(ready, f"{self.name} to take Wayland clients and requests")
        watch_vital(f"the compositor ({self.name})", compositor, lambda: self.log_of("compositor"))
        self._ready()

    def taking_clients(self):
        """Whether the compositor takes clients on its socket and requests
        on its bus name."""
        if not self.owned(self.service):
            return False
        return self.answers(self.socket)

    def answers(self, name):
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], name)
        if not os.path.exists(path):
            return False
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            return probe.connect_ex(path) == 0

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
                    "(workspace.windowList ? workspace.windowList() : workspace.clientList())"
                    ".forEach(function (c) { if (c.pid == %d) w = c; });\n"
                    "print('%s ' + JSON.stringify(w ? (function () { %s })() : 'no window'));\n"
                    % (program.process.pid, tag, body))
        (number,) = call(self.bus, self.service, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                         GLib.Variant("(ss)", (path, tag)), "(i)")
        # kwin 6 puts each loaded script at /Scripting/Script<its number>,
        # kwin 5 at /<its number>; the script's object answers at one of them.
        paths = [f"/Scripting/Script{number}", f"/{number}"]
        introspected = call(self.bus, self.service, "/Scripting", "org.freedesktop.DBus.Introspectable",
                            "Introspect", None, "(s)")[0]
        if f'<node name="Script{number}"' not in introspected:
            paths.reverse()
        call(self.bus, self.service, paths[0], "org.kde.kwin.Script", "run")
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

    def _screenshot_effect_loaded(self):
        """Whether kwin's screenshot effect, which takes the screenshots, is
        loaded, or loads once asked for: kwin 5 loads it as it starts; kwin 6
        has it only where it composites with OpenGL, which on a machine
        without a GPU's render node it does not (it paints with QPainter)."""
        (loaded,) = call(self.bus, self.service, "/Effects", "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.kde.kwin.Effects", "loadedEffects")), "(v)")
        if "screenshot" in loaded:
            return True
        return call(self.bus, self.service, "/Effects", "org.kde.kwin.Effects", "loadEffect",
                    GLib.Variant("(s)", ("screenshot",)), "(b)")[0]

    def screenshot(self, program):
        """((width, height), RGB bytes) of the window's own surface, without
        the frame kwin draws; None where kwin takes no screenshots."""
        if not self._screenshot_effect_loaded():
            return None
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
    it starts here writes it down and ends: kwin starts it in a session of
    its own, which the teardown of kwin's group would not reach."""

    name = "kwin-xwayland"

    def command(self):
        argv, env = super().command()
        self._display_file = os.path.join(self.tmp, "display")
        return argv + ["--xwayland", f"sh -c 'echo \"$DISPLAY\" > {self._display_file}'"], env

    def _ready(self):
        def named():
            try:
                with open(self._display_file) as f:
                    display = f.read().strip()
            except OSError:
                return False, None
            return display.startswith(":"), display
        self.display = poll(named, "kwin to start XWayland and name its display")


class Wlroots(Compositor):
    """A compositor on wlroots' headless backend, with its software renderer
    and no input devices. sway refuses to run as root; cage runs as the same
    user. Each picks its own socket name; grim takes screenshots through
    wlroots' screencopy protocol."""

    unprivileged = True
    socket = None
    BACKEND = {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}

    def taking_clients(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        sockets = [os.path.basename(p) for p in glob.glob(os.path.join(runtime, "wayland-*"))
                   if not p.endswith(".lock")]
        if len(sockets) != 1 or not self.answers(sockets[0]):
            return False
        self.socket = sockets[0]
        return True

    def screenshot(self, program=None):
        """((width, height), RGB bytes) of the whole output."""
        done = subprocess.run(["grim", "-t", "ppm", "-"], env={**self.env, "WAYLAND_DISPLAY": self.socket},
                              capture_output=True, timeout=TIMEOUT)
        if done.returncode:
            raise AssertionError(f"grim: {done.stderr.decode(errors='replace')}; {self.name}'s processes "
                                 f"{[(n, p.poll()) for n, p in self._processes]}, runtime folder "
                                 f"{os.listdir(self.env['XDG_RUNTIME_DIR'])}")
        return read_ppm(done.stdout)


class Sway(Wlroots):
    """sway. It draws the frame itself (a title bar and 2-pixel borders), is
    driven by swaymsg, its IPC client, and tells of every window in its tree:
    whether it floats, the rectangle of its container, and the window's own
    geometry. Keys come through its virtual-keyboard protocol (wtype).

    sway has no maximise: it ignores a window's request for it and has no
    command for it. Fullscreen it has."""

    name = "sway"
    xwayland = False

    def command(self):
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as f:
            # No bar, no background, no key bindings: nothing but the output.
            f.write("output HEADLESS-1 resolution %dx%d position 0 0\n" % SCREEN)
            f.write("xwayland %s\n" % ("force" if self.xwayland else "disable"))
        return ["sway", "-c", config], self.BACKEND

    def taking_clients(self):
        ipc = glob.glob(os.path.join(self.env["XDG_RUNTIME_DIR"], "sway-ipc.*.sock"))
        if len(ipc) != 1 or not super().taking_clients():
            return False
        self._ipc = ipc[0]
        return True

    def _ready(self):
        # A keyboard for the whole run, there before any window: without one
        # a window takes its activation from sway's configures; with one,
        # from the keyboard focus, and a window would lose it each time the
        # keyboard of one wtype run went away again.
        self._spawn("keyboard", ["wtype", "-s", str(24 * 3600 * 1000)], {"WAYLAND_DISPLAY": self.socket})
        if self.xwayland:
            # sway names its X display to the programs it starts.
            path = os.path.join(self.tmp, "display")
            self.msg(f"exec echo \"$DISPLAY\" > {path}")

            def named():
                try:
                    with open(path) as f:
                        display = f.read().strip()
                except OSError:
                    return False, None
                return display.startswith(":"), display
            self.display = poll(named, "sway to name its X display")

    def msg(self, command, kind="command"):
        """swaymsg's reply, from JSON."""
        done = subprocess.run(["swaymsg", "-s", self._ipc, "-r", "-t", kind, command], capture_output=True,
                              text=True, timeout=TIMEOUT)
        reply = json.loads(done.stdout) if done.stdout.strip() else None
        if kind == "command" and not all(r.get("success") for r in reply or [{}]):
            raise AssertionError(f"swaymsg {command!r}: {reply} {done.stderr}")
        return reply

    def node(self, program):
        """sway's account of the program's window, found by its process id;
        None while sway does not list it."""
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        return next((n for n in nodes(self.msg("", "get_tree")) if n.get("pid") == program.process.pid), None)

    def command_window(self, program, command):
        self.msg(f"[pid={program.process.pid}] {command}")

    def keys(self, *args):
        """Types through wtype into the focused window; -s 500 first lets the
        window take its new keyboard's keymap."""
        subprocess.run(["wtype", "-s", "500", *args], env={**self.env, "WAYLAND_DISPLAY": self.socket}, check=True,
                       timeout=TIMEOUT, preexec_fn=self.setup, capture_output=True)


class SwayXwayland(Sway):
    """sway with its XWayland: the program as an X client, with wlroots' X
    window manager, which publishes no _NET_WM_ALLOWED_ACTIONS."""

    name = "sway-xwayland"
    xwayland = True


class Cage(Wlroots):
    """cage, a kiosk: it runs one program, its own child, and maximises
    every window at its first configure. It leaves the frame to the window,
    which Qt draws. It has no IPC and its headless seat no keyboard: nothing
    can ask it to resize, restore or close a window. Pixels come through its
    screencopy protocol (grim).

    cage starts XWayland and names it to its child, where the program would
    go as an X client: the program's environment drops the X display."""

    name = "cage"

    def __init__(self, application=None):
        super().__init__()
        self.application = application or [PROGRAM]

    def command(self):
        self.programs += 1
        self.program_log = os.path.join(self.tmp, f"program-{self.programs}.log")
        with open(self.program_log, "wb"):
            pass  # there before the program writes to it, and the program's
        if self.user:
            os.chown(self.program_log, *self.user)
        child = ["/bin/sh", "-c", 'log=$1; shift; exec env -u DISPLAY "$@" > "$log" 2>&1', "sh", self.program_log,
                 *[f"{name}={value}" for name, value in {**PROTOCOL_LOG, **sanitizer_options()}.items()],
                 *self.application]
        return ["cage", "--", *child], self.BACKEND

    def program(self):
        """The program cage runs: its log, and cage as its process."""
        program = Program.__new__(Program)
        program.path = self.program_log
        program.process = dict(self._processes)["compositor"]
        return program


def read_ppm(data):
    """((width, height), RGB bytes) of a binary 8-bit PPM."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    magic, width, height, depth = fields
    if magic != b"P6" or depth != b"255":
        raise AssertionError(f"not an 8-bit PPM: {fields}")
    width, height = int(width), int(height)
    return (width, height), data[at + 1:at + 1 + 3 * width * height]


COMPOSITORS = {"mutter": Mutter, "kwin": KWin, "kwin-xwayland": KWinXwayland, "sway": Sway,
               "sway-xwayland": SwayXwayland, "cage": Cage}


# --------------------------------------------------------------------------

def wait_answered(program, mark, what, wanted):
    """Waits until, since `mark`, a configure that `wanted` picks has come
    and a buffer has been committed after its ack; returns every configure
    since `mark` with the sizes committed after it."""
    def answered():
        answers = program.protocol().answers(mark)
        return any(wanted(c) and sizes for c, sizes in answers), answers
    return poll(answered, what)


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
        stock = Program(self.compositor, [STOCK_WINDOW, "--maximised"])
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
    with Cage([STOCK_WINDOW, "--changing"]) as cage:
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


class SizeWatch:
    """The sizes the X server gives a program's window from now on, from
    its ConfigureNotify events."""

    def __init__(self, display, pid):
        self.x = Display(display)
        windows = self.x.windows_of(pid)
        if not windows:
            self.x.close()
            raise AssertionError(f"no window of process {pid} on {display}")
        xlib.XSelectInput(self.x.dpy, windows[-1], _STRUCTURE_NOTIFY)
        self.x.sync()
        self._sizes = []

    def sizes(self):
        event = XEvent()
        while xlib.XPending(self.x.dpy):
            xlib.XNextEvent(self.x.dpy, ctypes.byref(event))
            if event.any.type == _CONFIGURE_NOTIFY:
                configure = _XConfigureEvent.from_buffer(event)
                self._sizes.append((configure.width, configure.height))
        return list(self._sizes)

    def close(self):
        self.x.close()


class _XConfigureEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


_STRUCTURE_NOTIFY = 1 << 17
_CONFIGURE_NOTIFY = 22
signature(xlib.XSelectInput, ctypes.c_int, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long)
signature(xlib.XPending, ctypes.c_int, ctypes.c_void_p)
signature(xlib.XNextEvent, ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XEvent))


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


def runnable_by_others(*executables):
    """The executables, or copies of them in a folder of their own that
    anyone may read, where a compositor that refuses root would not reach
    them (a build under /root): the program and the stock window are whole
    in their files. The folder goes when the tests end."""
    if not unprivileged_user() or all(reachable_by_others(e) for e in executables):
        return executables
    folder = tempfile.mkdtemp(prefix="resistor-wayland-bin-")
    atexit.register(shutil.rmtree, folder, True)
    os.chmod(folder, 0o755)
    copies = []
    for executable in executables:
        copy = os.path.join(folder, os.path.basename(executable))
        shutil.copy(executable, copy)
        os.chmod(copy, 0o755)
        copies.append(copy)
    return copies


def main():
    global PROGRAM, COMPOSITOR, STOCK_WINDOW
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("program")
    parser.add_argument("--compositor", required=True, choices=list(COMPOSITORS))
    parser.add_argument("--stock-window", required=True)
    known, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(known.program)
    STOCK_WINDOW = os.path.abspath(known.stock_window)
    COMPOSITOR = known.compositor
    for executable in (PROGRAM, STOCK_WINDOW):
        if not os.access(executable, os.X_OK):
            sys.exit(f"not an executable: {executable}")
    PROGRAM, STOCK_WINDOW = runnable_by_others(PROGRAM, STOCK_WINDOW)
    tests = {KWinXwayland: "Xwayland", Sway: "SwayWindow", SwayXwayland: "SwayWindow", Cage: "Kiosk"}.get(
        COMPOSITORS[COMPOSITOR], "NativeWayland")
    unittest.main(argv=[sys.argv[0], "-v", *rest], defaultTest=tests, warnings="ignore")


if __name__ == "__main__":
    main()
