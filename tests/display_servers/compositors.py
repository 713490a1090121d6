"""Headless Wayland compositors and the program on them, for the Wayland
tests (test_wayland.py).

Each compositor runs with a private runtime directory and a private session
bus, and is torn down, with everything it started, when its `with` block
ends. What it makes of the window is read where it tells: kwin_wayland runs
scripts over D-Bus (the window's caption, whether it may be maximised, its
geometry; maximise, resize, move, close) and takes screenshots; mutter on
its own says nothing about windows, but takes key presses through its
remote desktop interface, and its own key bindings maximise, restore,
resize from the keyboard, and close. sway, natively and through its
XWayland, tells of its windows in its tree and takes commands through
swaymsg, keys through wtype and screenshots through grim; cage, a kiosk that
maximises the window as it maps, takes nothing but screenshots.

Program is the program on a compositor, with its protocol log
(wayland_log.py). The test script names the program and the stock window
(PROGRAM, STOCK_WINDOW) before it starts a compositor.
"""

import atexit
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
import tempfile

from gi.repository import Gio, GLib

from desktop import TIMEOUT, Display, Services, XEvent, child_setup, kill_group, poll, signature, watch_vital, xlib
from wayland_log import PROTOCOL_LOG, Protocol

PROGRAM = None
STOCK_WINDOW = None  # a stock resizable Qt window, the control

SCREEN = (1280, 1024)
SOCKET = "resistor-test"


# --------------------------------------------------------------------------
# The program's side.

def sanitizer_options():
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
            if name in os.environ}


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


def wait_answered(program, mark, what, wanted):
    """Waits until, since `mark`, a configure that `wanted` picks has come
    and a buffer has been committed after its ack; returns every configure
    since `mark` with the sizes committed after it."""
    def answered():
        answers = program.protocol().answers(mark)
        return any(wanted(c) and sizes for c, sizes in answers), answers
    return poll(answered, what)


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
# The X side, where a compositor runs XWayland.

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

