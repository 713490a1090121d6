"""Harness for the tests that run the program on a real X server.

A Session starts its own Xvfb (the server picks a free display itself and
reports it through -displayfd), a private D-Bus session bus, a window manager
and, on request, the accessibility bus. It starts the program in that
environment and, when the `with` block ends (also on failure, on SIGTERM and
at interpreter exit), stops everything it started by process group id. Every
child also gets SIGKILL from the kernel if the test process itself dies.

Every wait is a bounded poll on a condition (`poll`), never a fixed sleep:
when the condition does not come true in time, the failure names it and the
last value seen.

    with Session(wm="xfwm4") as s:
        app = s.start(program)
        win = app.window()              # client, frame, menu bar, client area
        s.key("ctrl+q")
        assert app.wait_exit() == 0

The test scripts take the program's path and --wm on the command line; see
`main`.
"""

import argparse
import atexit
import ctypes
import ctypes.util
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import unittest

import desktop
import window_managers
from controls import BUTTON_FACE, BUTTONS, LABEL2, NAVY
from desktop import TIMEOUT, TimedOut, child_setup, kill_group, poll  # noqa: F401 (the tests import them here)

# Button1, "4 полосы", which has the focus at start.
BUTTON1 = BUTTONS["4 полосы"]


# --------------------------------------------------------------------------
# What the tests add to desktop.Display: raw key codes through XTest and
# keyboard groups through XKB.

_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")


class _XkbStateRec(ctypes.Structure):
    _fields_ = [
        ("group", ctypes.c_ubyte),
        ("locked_group", ctypes.c_ubyte),
        ("base_group", ctypes.c_ushort),
        ("latched_group", ctypes.c_ushort),
        ("mods", ctypes.c_ubyte),
        ("base_mods", ctypes.c_ubyte),
        ("latched_mods", ctypes.c_ubyte),
        ("locked_mods", ctypes.c_ubyte),
        ("compat_state", ctypes.c_ubyte),
        ("grab_mods", ctypes.c_ubyte),
        ("compat_grab_mods", ctypes.c_ubyte),
        ("lookup_mods", ctypes.c_ubyte),
        ("compat_lookup_mods", ctypes.c_ubyte),
        ("ptr_buttons", ctypes.c_ushort),
    ]


_xlib = desktop.xlib
desktop.signature(_xlib.XKeysymToKeycode, ctypes.c_ubyte, ctypes.c_void_p, ctypes.c_ulong)
desktop.signature(_xlib.XStringToKeysym, ctypes.c_ulong, ctypes.c_char_p)
desktop.signature(_xlib.XkbLockGroup, ctypes.c_int, ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint)
desktop.signature(_xlib.XkbGetState, ctypes.c_int, ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(_XkbStateRec))
desktop.signature(_xtst.XTestFakeKeyEvent, ctypes.c_int, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                  ctypes.c_ulong)

desktop.signature(_xlib.XSelectInput, ctypes.c_int, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long)
desktop.signature(_xlib.XPending, ctypes.c_int, ctypes.c_void_p)
desktop.signature(_xlib.XNextEvent, ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(desktop.XEvent))

_XKB_USE_CORE_KBD = 0x100
_STRUCTURE_NOTIFY = 1 << 17


class Xlib(desktop.Display):
    """One client connection to the session's X server, with the keyboard."""

    def keycode(self, keysym_name):
        """The key code that carries the keysym in the current keymap (0: none)."""
        return _xlib.XKeysymToKeycode(self.dpy, _xlib.XStringToKeysym(keysym_name.encode()))

    def chord(self, *codes):
        """Presses the raw key codes in order and releases them in reverse,
        through XTest, with no keysym lookup: what a keyboard does."""
        for code in codes:
            _xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        for code in reversed(codes):
            _xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.sync()

    def ping(self, window, serial, timeout=TIMEOUT):
        """Sends the window a _NET_WM_PING and waits, on a connection of its
        own that hears the root window, for the answer with `serial`."""
        listener = desktop.Display(self.name)
        try:
            # Qt answers to the root with StructureNotify and SubstructureRedirect.
            _xlib.XSelectInput(listener.dpy, listener.root, desktop.SUBSTRUCTURE_NOTIFY | _STRUCTURE_NOTIFY)
            listener.sync()
            event = desktop.XEvent()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = self.atom("WM_PROTOCOLS")
            event.xclient.format = 32
            for i, value in enumerate([self.atom("_NET_WM_PING"), serial, window]):
                event.xclient.data.l[i] = value
            _xlib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
            self.sync()
            ping = listener.atom("_NET_WM_PING")

            def answered():
                while _xlib.XPending(listener.dpy):
                    _xlib.XNextEvent(listener.dpy, ctypes.byref(event))
                    if (event.any.type == 33 and event.xclient.data.l[0] == ping
                            and event.xclient.data.l[1] == serial):
                        return True
                return False
            poll(answered, f"window {window:#x} to answer a ping")
        finally:
            listener.close()

    def lock_group(self, group):
        _xlib.XkbLockGroup(self.dpy, _XKB_USE_CORE_KBD, group)
        self.sync()

    def group(self):
        state = _XkbStateRec()
        _xlib.XkbGetState(self.dpy, _XKB_USE_CORE_KBD, ctypes.byref(state))
        return state.group


# --------------------------------------------------------------------------


class Shot:
    """An RGB screenshot of the whole screen."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, w, h):
        """The rectangle's pixels as bytes, row by row."""
        rows = []
        for row in range(y, y + h):
            i = (row * self.width + x) * 3
            rows.append(self.data[i:i + w * 3])
        return b"".join(rows)

    def count(self, x, y, w, h, colour):
        """How many pixels of the rectangle have exactly this colour."""
        return colours(self.crop(x, y, w, h)).get(tuple(colour), 0)


def colours(data):
    """Pixel counts by colour of RGB bytes."""
    counts = {}
    view = memoryview(data)
    for i in range(0, len(data), 3):
        key = tuple(view[i:i + 3])
        counts[key] = counts.get(key, 0) + 1
    return counts


def first_difference(a, b, width):
    """Where two equally sized RGB crops first differ, as (x, y, a, b)."""
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            p = i // 3
            return (p % width, p // width, tuple(a[i:i + 3]), tuple(b[i:i + 3]))
    return None if len(a) == len(b) else ("sizes differ", len(a), len(b))


class WindowInfo:
    """The program's top-level client window and its frame, as measured."""

    def __init__(self, client, frame, client_geometry, frame_geometry, menu_height, frame_extents=None):
        self.client = client
        self.frame = frame
        self.client_geometry = client_geometry  # (x, y, w, h) on the screen
        self.frame_geometry = frame_geometry
        self.menu_height = menu_height
        self.frame_extents = frame_extents  # (left, right, top, bottom), None without a window manager

    @property
    def frame_top_left(self):
        """The top-left corner of the frame as it shows: the client window's
        less the frame extents the window manager declares. Mutter's frame
        window is larger than what it draws (it has invisible borders to
        grab), so its geometry is not the frame's."""
        if self.frame_extents is None:
            return self.frame_geometry[:2]
        x, y, _, _ = self.client_geometry
        return x - self.frame_extents[0], y - self.frame_extents[2]

    @property
    def origin(self):
        """Screen position of the client area's (0, 0), below the menu bar."""
        x, y, _, _ = self.client_geometry
        return x, y + self.menu_height

    @property
    def client_area(self):
        _, _, w, h = self.client_geometry
        return w, h - self.menu_height

    def at(self, x, y):
        """Screen position of a point in client-area coordinates."""
        return self.origin[0] + x, self.origin[1] + y

    def __repr__(self):
        return (f"client window at {self.client_geometry}, frame at {self.frame_top_left} "
                f"(frame window {self.frame_geometry}), "
                f"menu bar {self.menu_height} px, client area {self.client_area}")


class Program:
    """The program under test, started in a session."""

    def __init__(self, session, process, log_path):
        self.session = session
        self.process = process
        self.pid = process.pid
        self.log_path = log_path

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=TIMEOUT):
        """The exit code, once the process has ended."""
        return self.session.wait_exit(self.process, timeout)

    def client_window(self):
        """The program's mapped top-level client window, once the window
        manager manages it."""
        return self.session.managed_window(self.process)

    def window(self):
        """Measures the window once its client area is painted and the
        screen shows it still: mutter fades a new window in, and a
        screenshot in the middle of that shows no colour as painted."""
        s = self.session
        client = self.client_window()
        last = [None]

        def painted_and_still():
            shot = s.shot()
            x, y, w, h = s.geometry(client)
            pixels = shot.crop(max(x, 0), max(y, 0), min(w, shot.width - max(x, 0)), min(h, shot.height - max(y, 0)))
            still, last[0] = pixels == last[0], pixels
            menu = s.menu_height(client, shot)
            return (still and menu is not None), menu
        menu = poll(painted_and_still, "the client area to be painted (Label2's navy box) and shown still")
        return WindowInfo(client, s.x.frame_of(client), s.inside(client), s.geometry(s.x.frame_of(client)), menu,
                          s.x.frame_extents(client))

    def focused_window(self):
        """Measures the window once it is the active one, so that key presses
        reach it, and shows so: Button1, the first tab stop, with its focus
        mark. Window managers usually activate a new window themselves but
        need not (xfwm4 under load sometimes does not), so this asks for it,
        as a task bar would."""
        win = self.window()
        s = self.session
        s.x.client_message(win.client, "_NET_ACTIVE_WINDOW", [2, 0, 0])

        def active():
            value = s.x.cardinal(s.x.root, "_NET_ACTIVE_WINDOW")
            return value == win.client, value
        poll(active, "the program's window to become the active window")

        def focus_mark():
            # Measured again each time: a window manager may still be
            # placing the window (mutter moves a new window while another
            # one is going away).
            now = self.window()
            # The dotted focus mark runs along the button's fourth row.
            x, y = now.at(BUTTON1[0] + 4, BUTTON1[1] + 3)
            row = s.shot().crop(x, y, BUTTON1[2] - 8, 1)
            face = s.as_shown(BUTTON_FACE)
            dots = sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) != face)
            active = s.x.cardinal(s.x.root, "_NET_ACTIVE_WINDOW")
            if active not in (win.client, None, 0):
                # Another window took the focus: name it in the failure.
                return False, f"{now}; active instead: {active} {s.strings(active, 'WM_CLASS')}"
            return dots > 0, now
        return poll(focus_mark, "Button1 to show the focus mark in the active window")

    def stop(self):
        kill_group(self.process)


class Session(desktop.Desktop):
    """Xvfb + D-Bus + a window manager (+ accessibility), torn down on exit.

    wm: a name from desktop.WINDOW_MANAGERS, or None.
    dpi: passed to Xvfb as -dpi. xft_dpi: sets the Xft.dpi resource.
    resources: more X resources, {"Xft.rgba": "rgb", ...}. Resources go where
    xrdb puts them, in the RESOURCE_MANAGER property of the root window.
    accessibility: starts the AT-SPI bus, and the program with Qt's bridge on.
    """

    display_class = Xlib
    passed_env = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")

    def __init__(self, wm="xfwm4", dpi=None, xft_dpi=None, accessibility=False, screen=(1024, 768), depth=24,
                 resources=None):
        super().__init__(wm=wm, screen=screen, dpi=dpi, depth=depth)
        self.resources = dict(resources or {})
        if xft_dpi:
            self.resources["Xft.dpi"] = xft_dpi
        self.accessibility = accessibility
        self._screen_readers = []

    # --- life cycle -------------------------------------------------------

    def __enter__(self):
        atexit.register(self.close)
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(sig, _raise_interrupted)
        return super().__enter__()

    def close(self):
        super().close()  # Orca among the rest
        for reader in self._screen_readers:
            reader.close()
        self._screen_readers = []

    def _display_ready(self):
        # The first key the tests send through XTest switches the core
        # keyboard over to XTest's device, and X tells every client that
        # the keymap changed. A client that grabs keys (KDE's shortcut
        # daemon) then lets all its grabs go and takes them again, and a key
        # pressed meanwhile goes past it. One tap now, before any client
        # runs, makes that switch happen here.
        self.x.chord(self.x.keycode("Shift_L"))
        if self.resources:
            self.x.set_string(self.x.root, "RESOURCE_MANAGER",
                              "".join(f"{name}:\t{value}\n" for name, value in self.resources.items()))

    def _bus_ready(self):
        if self.accessibility:
            self._spawn("atspi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
            poll(lambda: self.x.has_property(self.x.root, "AT_SPI_BUS"), "the accessibility bus on the root window")

    def _desktop_ready(self):
        # The pointer rests where it touches no control.
        self.xdotool("mousemove", "--sync", 0, 0)

    # --- the program ------------------------------------------------------

    def start(self, program, args=(), env=None, setup=None):
        """Starts the program; with accessibility, with Qt's AT-SPI bridge on.
        `env` adds variables to the session's; a value of None removes one.
        `setup` runs in the child before the program (resource limits)."""
        environment = {"NO_AT_BRIDGE": "0", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"} if self.accessibility else {}
        environment.update(env or {})

        def prepare():
            child_setup()
            if setup:
                setup()
        name = f"program-{len(self._programs)}"
        process = self.start_process([program, *args], environment, name, prepare)
        return Program(self, process, os.path.join(self.tmp, name + ".log"))

    # --- tools ------------------------------------------------------------

    def drag(self, start, *path, button=1, modifiers=(), sample=None, barrier=None):
        """Presses at `start` (with the modifier keys held, "alt", ...),
        moves through `path`, releases at its end. With `sample`, returns
        what it returned after each move while the button was still down;
        with `barrier` (a client window), each sample waits until the window
        manager has handled the move."""
        samples = []
        self.xdotool("mousemove", "--sync", *start)
        if modifiers:
            self.xdotool("keydown", *modifiers)
        try:
            self.xdotool("mousedown", button)
            try:
                for point in path:
                    self.xdotool("mousemove", "--sync", *point)
                    if sample:
                        if barrier:
                            self.wm_barrier(barrier)
                        samples.append(sample())
            finally:
                self.xdotool("mouseup", button)
        finally:
            if modifiers:
                self.xdotool("keyup", *reversed(modifiers))
        return samples

    def keys(self, *steps, sample=None, barrier=None):
        """Key chords one after the other ("alt+F8", "Right", ...), as
        `key` sends them; with `sample`, returns what it returned after each,
        once the window manager has handled it (`barrier`, a client window)."""
        samples = []
        for step in steps:
            self.xdotool("key", step)
            if sample:
                if barrier:
                    self.wm_barrier(barrier)
                samples.append(sample())
        return samples

    def described(self, window, prop):
        """A text property as xprop shows it, NAME(TYPE) = "item", ...; None
        when missing."""
        items = self.x.strings(window, prop)
        if items is None:
            return None
        return f"{prop}({self.x.property_type(window, prop)}) = " + ", ".join(f'"{item}"' for item in items)

    def strings(self, window, prop):
        """A text property (UTF8_STRING or STRING list) as Python strings."""
        return self.x.strings(window, prop)

    def net_wm_state(self, window):
        return set(self.x.atoms(window, "_NET_WM_STATE") or [])

    def size(self, window):
        """(width, height) of the window as the X server has it now."""
        attributes = self.x.attributes(window)
        return (attributes.width, attributes.height) if attributes else None

    def geometry(self, window):
        """(x, y, width, height) of the window, its top-left in screen pixels."""
        geometry = self.x.geometry(window)
        if geometry is None:
            raise RuntimeError(f"window {window:#x} is gone")
        return geometry

    def inside(self, window):
        """(x, y, width, height) of what the window shows, its border left
        out: a window manager that frames nothing (cwm) draws its border as
        the client window's own."""
        _, _, w, h = self.geometry(window)
        return (*self.x.origin(window), w, h)

    def windows_of(self, pid):
        """The mapped windows that carry the process's _NET_WM_PID."""
        return self.x.windows_of(pid)

    def viewable_top_levels(self):
        """The mapped children of the root window."""
        return sorted(w for w in self.x.children(self.x.root) if self.x.viewable(w))

    def title_buttons(self, client):
        """The window manager's mapped title-bar buttons on the client's
        frame, left to right, as (x, y, w, h) on the screen: the small
        windows inside the frame that lie above the client window."""
        client_top = self.geometry(client)[1]
        fx, fy, fw, _ = self.geometry(self.x.frame_of(client))
        buttons = set()
        for window in self.x.descendants(self.x.frame_of(client)):
            geometry = self.x.geometry(window)
            if geometry is None:
                continue
            x, y, w, h = geometry
            # fvwm3's corner handles are as small, in the frame's corners.
            corner = y == fy and (x == fx or x + w == fx + fw)
            if 10 <= w <= 32 and 10 <= h <= 32 and y + h <= client_top and not corner and self.x.viewable(window):
                buttons.add((x, y, w, h))
        return sorted(buttons)

    def title_button(self, client, from_right):
        """The centre of a title-bar button, counted from the right (0: the
        rightmost)."""
        buttons = self.title_buttons(client)
        if not buttons:
            # Mutter and kwin draw their buttons into the frame window.
            # GNOME's layout has only the close button, and the close button
            # is the rightmost in every layout: a square as high as the title
            # bar at its right end.
            if from_right != 0:
                raise AssertionError(f"{self.wm} draws its title-bar buttons into the frame: only the close "
                                     "button can be found")
            x, y, w, _ = self.geometry(client)
            _, _, top, _ = self.x.frame_extents(client)
            return x + w - top // 2, y - top // 2
        if len(buttons) <= from_right:
            raise AssertionError(f"title-bar buttons found: {buttons}")
        x, y, w, h = buttons[-1 - from_right]
        return x + w // 2, y + h // 2

    def wm_barrier(self, client):
        """Returns once the window manager has handled every event sent
        before: it handles them in order, so when it answers a later request
        it is done with the earlier ones. The request is one that it
        answers and that leaves size and place alone (window_managers.py):
        setting and clearing a state of the window ("above", or "sticky"
        where it keeps no "above" in the window's state), or putting it on
        every desktop and back on the current one."""
        request = window_managers.WINDOW_MANAGERS[self.wm].barrier if self.wm else "_NET_WM_STATE_ABOVE"
        if request == "_NET_WM_DESKTOP":
            current = self.x.cardinal(self.x.root, "_NET_CURRENT_DESKTOP") or 0
            for number in (0xFFFFFFFF, current):
                self.x.client_message(client, "_NET_WM_DESKTOP", [number, 2])
                # Xlib hands 32-bit items over as longs, sign-extended.
                poll(lambda: ((self.x.cardinal(client, "_NET_WM_DESKTOP") or 0) & 0xFFFFFFFF) == number,
                     f"the window manager to put the window on desktop {number:#x}")
            return
        for action, wanted in ((1, True), (0, False)):
            self.x.client_message(client, "_NET_WM_STATE", [action, self.x.atom(request), 0, 2, 0])
            poll(lambda: (request in self.net_wm_state(client)) == wanted,
                 f"the window manager to {'set' if wanted else 'clear'} the {request} state")

    def client_barrier(self, client):
        """Returns once the client has handled every event it was sent
        before: it answers a _NET_WM_PING (Qt does so itself) after them,
        and what it did for them (unmapping its window, say) reached the
        server before the answer."""
        self.pings = getattr(self, "pings", 0) + 1
        return self.x.ping(client, self.pings)

    def frame_outline(self, win):
        """(x, y, w, h) of the frame window including its own border: what
        the window manager takes presses on (evilwm's whole frame is that
        one-pixel border)."""
        x, y, w, h = self.geometry(win.frame)
        border = self.x.attributes(win.frame).border_width
        return x, y, w + 2 * border, h + 2 * border

    def title_height(self, win):
        """The height of the frame above the client window: the frame
        extents' top where the window manager declares them, else what the
        frame window shows (i3 declares none)."""
        if win.frame_extents is not None:
            return win.frame_extents[2]
        return win.client_geometry[1] - self.geometry(win.frame)[1]

    def request_maximised(self, client, on):
        self.x.client_message(client, "_NET_WM_STATE", [1 if on else 0, self.x.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                                        self.x.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0])

    def as_shown(self, colour):
        """How a screenshot shows a 24-bit colour on this session's screen:
        each channel cut to the screen's bits, then widened again to 8 bits
        by the screenshot tool."""
        bits = {16: (5, 6, 5), 15: (5, 5, 5)}.get(self.depth, (8, 8, 8))
        return tuple((v >> (8 - n)) * 255 // ((1 << n) - 1) for v, n in zip(colour, bits))

    def shot(self):
        """A screenshot of the whole screen."""
        data = subprocess.run(["/usr/bin/import", "-window", "root", "-depth", "8", "rgb:-"],
                              env=self.env, capture_output=True, timeout=TIMEOUT, check=True).stdout
        w, h = self.screen
        if len(data) != w * h * 3:
            raise RuntimeError(f"screenshot has {len(data)} bytes, expected {w * h * 3}")
        return Shot(w, h, data)

    def menu_height(self, client, shot=None):
        """Height of the menu bar at the top of the client window: the rows
        above Label2's navy box, which starts at the client area's top edge.
        None while the window is not painted."""
        x, y, w, h = self.inside(client)
        shot = shot or self.shot()
        left = x + LABEL2[0] + 1
        navy = self.as_shown(NAVY)
        for row in range(0, min(h, 60)):
            if all(shot.pixel(left + i, y + row) == navy for i in range(4)):
                return row if row > 0 else None
        return None

    def set_layout(self, *args):
        self.run(["setxkbmap", *args])

    # --- accessibility ----------------------------------------------------

    def accessible_application(self, pid):
        """The program's AT-SPI application object, read with pyatspi."""
        if not self.accessibility:
            raise RuntimeError("the session was started without accessibility")
        # libatspi finds its bus through these when it is first loaded.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        import pyatspi

        def registered():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid:
                    return app
            return None
        return poll(registered, "the program to register with the accessibility bus")

    def start_screen_reader(self):
        """Starts Orca with settings of its own, speaking as for a user, to a
        speech server of the session's own that says nothing aloud; returns
        a ScreenReader that holds what it said. (With its speech off, Orca
        48 presents a focus change and leaves the rest unsaid.)"""
        if not self.accessibility:
            raise RuntimeError("the session was started without accessibility")
        settings = os.path.join(self.tmp, "orca-settings")
        os.makedirs(settings, exist_ok=True)
        reader = ScreenReader()
        self._screen_readers.append(reader)
        address = self._start_speech_server()
        self._spawn("orca", ["orca", "--user-prefs", settings, "--debug-file", reader.terminal],
                    env={"SPEECHD_ADDRESS": address})
        return reader

    def _start_speech_server(self):
        """Speech Dispatcher in the foreground, on a socket of the session's
        own, with its dummy output module only, which plays through libao's
        null driver: what it says goes nowhere. Its address for clients."""
        folder = os.path.join(self.tmp, "speech")
        os.makedirs(os.path.join(folder, "log"), exist_ok=True)
        with open(os.path.join(folder, "speechd.conf"), "w") as f:
            f.write('DefaultModule dummy\nAudioOutputMethod "libao"\n')
        with open(os.path.join(folder, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        socket_path = os.path.join(folder, "speechd.sock")
        server = self._spawn("speech", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                        "--communication-method", "unix_socket", "--socket-path", socket_path,
                                        "--config-dir", folder, "--log-dir", os.path.join(folder, "log")],
                             env={"HOME": folder})

        def listening():
            if server.poll() is not None:
                raise RuntimeError(f"speech-dispatcher exited ({server.returncode}): {self.log_of('speech')!r}")
            return os.path.exists(socket_path), socket_path
        poll(listening, "speech-dispatcher to take its socket")
        return "unix_socket:" + socket_path


class ScreenReader:
    """Orca's debug output, in which it writes what it would say as "SPEECH
    OUTPUT" lines. Orca writes it through a buffered file, which a terminal
    turns into one write a line, so it goes to a pseudo-terminal that a thread
    drains as it comes."""

    def __init__(self):
        self._master, self._slave = os.openpty()  # the slave stays open: no EOF between writers
        self.terminal = os.ttyname(self._slave)
        self._chunks = []
        self._reader = threading.Thread(target=self._drain, daemon=True)
        self._reader.start()

    def _drain(self):
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self._chunks.append(chunk)

    def spoken(self):
        """What it would have said so far, one utterance an item."""
        text = b"".join(self._chunks).decode("utf-8", errors="replace")
        return re.findall(r"SPEECH OUTPUT: '(.*)'(?=[{ \r]|$)", text, re.M)

    def close(self):
        for fd in (self._slave, self._master):
            try:
                os.close(fd)
            except OSError:
                pass


class SilentSocket:
    """A UNIX socket that takes connections and never answers, as a stopped
    server does. `address` is a path, or an abstract name starting with NUL."""

    def __init__(self, address):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(address)
        self.socket.listen(16)
        self.accepted = []

    def wait_for_client(self):
        self.socket.settimeout(TIMEOUT)
        connection, _ = self.socket.accept()
        self.accepted.append(connection)

    def close(self):
        for connection in self.accepted:
            connection.close()
        self.socket.close()


def shown_or_exited(s, app):
    """True once the program's window is mapped and managed, False once the
    program has ended without one."""
    def settled():
        if not app.running():
            return True, False
        return any(s.x.has_property(w, "WM_STATE") for w in s.windows_of(app.pid)), True
    return poll(settled, "the program's window to show or the program to end")


def bare_environment(**env):
    """An environment with no display and no bus, plus `env` and the
    sanitizers' settings of the test run."""
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
    for passed in Session.passed_env:
        if passed in os.environ:
            base[passed] = os.environ[passed]
    base.update(env)
    return base


# Qt's size of a window with no maximum (QWIDGETSIZE_MAX).
QT_NO_MAXIMUM = (1 << 24) - 1


def only_a_minimum(minimum, maximum, own):
    """Whether a Wayland window's announced limits (set_min_size and
    set_max_size) are `own` as its minimum and no maximum. Earlier Qt sends
    its sizes as they are and no maximum as xdg-shell's 0 by 0; Qt 6.8 adds
    the margins of the frame it draws itself (none where the compositor
    draws the frame) to both, so that no maximum is Qt's own plus margins."""
    if minimum is None or maximum is None:
        return False
    if maximum == (0, 0):
        return minimum == own
    margins = (maximum[0] - QT_NO_MAXIMUM, maximum[1] - QT_NO_MAXIMUM)
    return min(margins) >= 0 and minimum == (own[0] + margins[0], own[1] + margins[1])


def accessibles(node):
    """Every accessible object below `node`, depth first."""
    for child in node:
        if child is not None:
            yield child
            yield from accessibles(child)


def extents(node):
    """The object's (x, y, width, height) on the screen."""
    import pyatspi
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def is_checked(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_CHECKED)


class Interrupted(BaseException):
    pass


def _raise_interrupted(signum, frame):
    raise Interrupted(f"signal {signum}")


# --------------------------------------------------------------------------
# Test scripts


PROGRAM = None
WM = "xfwm4"
STOCK = None  # a stock resizable Qt window, for the tests' controls


class SessionTestCase(unittest.TestCase):
    """A test class whose tests share one X session: server, bus and the
    window manager named on the command line."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session(wm=WM).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def skip_lacking(self, lacking):
        """Skips a cell of the window manager's table that it lacks, once a
        stock resizable Qt window has shown it lacks it: the control
        (`lacking.control`) fails there in the same way."""
        s = self.session
        if STOCK is None:
            self.skipTest(f"{lacking.reason} (not shown: no stock window given)")
        stock = s.start(STOCK)
        try:
            win = stock.window()
            s.x.client_message(win.client, "_NET_ACTIVE_WINDOW", [2, 0, 0])
            poll(lambda: s.x.cardinal(s.x.root, "_NET_ACTIVE_WINDOW") == win.client,
                 "the stock window to become the active window")
            ok, observed = lacking.control(s, stock, win)
            self.assertTrue(ok, f"the stock window did not show that {lacking.reason}: {observed!r}")
        finally:
            stock.stop()
        self.skipTest(lacking.reason)


def main():
    """Runs a test script's unittest cases. Usage:
    script.py PROGRAM [--wm WINDOW_MANAGER] [--stock STOCK_WINDOW] [unittest options]"""
    global PROGRAM, WM, STOCK
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("program")
    parser.add_argument("--wm", default="xfwm4", choices=list(desktop.WINDOW_MANAGERS))
    parser.add_argument("--stock")
    known, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(known.program)
    WM = known.wm
    STOCK = known.stock and os.path.abspath(known.stock)
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"not an executable: {PROGRAM}")
    # pyatspi and gi warn about their own deprecated calls.
    unittest.main(argv=[sys.argv[0], "-v", *rest], warnings="ignore")
