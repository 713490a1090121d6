"""A private X desktop for measuring a program from outside.

Session starts Xvfb (it picks its own display and reports it through
-displayfd), a D-Bus session bus that activates nothing, and xfwm4 with
compositing off; it starts programs there and ends everything it started, by
process group id, when its `with` block ends. All of that, with the bounded
`poll`, reading windows (properties, the tree, geometry, the windows of a
process), input (click, key), the close request and waiting for the exit, is
the X server tests' harness (tests/display_servers/desktop.py); this module adds what
only the measurements need: the key-colour root, DAMAGE tracking, reading a
window's picture back, first_paint, and the /proc readings.

first_paint() tells from outside when a program's window shows its first
complete paint, without any help from the program: the root window is filled
with a key colour that no program paints; the window's drawing raises
DAMAGE events, and after each one the window is read back with XGetImage.
The paint is complete when no key-colour pixel is left in the window and most
of it is navy (both the resistor window and the bare baseline paint a navy
picture over their whole client area). Qt paints a window's first frame in
one pass and hands it to the X server in one flush, so the first read-back
that passes is that flush.

    with Session() as s:
        p = s.start(["build/bench/app/resistor"])
        t = s.first_paint(p)         # seconds from exec to the first paint
        s.close_request(p)           # _NET_CLOSE_WINDOW, as a title-bar click
        assert s.wait_exit(p) == 0
"""

import ctypes
import ctypes.util
import os
import select
import time

import desktop
from desktop import IS_VIEWABLE, TIMEOUT, TimedOut, poll

KEY_COLOUR = (0xC0, 0x30, 0xA0)  # a mauve neither program paints

# A session bus with no service directories: nothing (xfconfd, the
# accessibility bus) is started behind the measurement's back.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


# --------------------------------------------------------------------------
# What the measurements add to desktop.Display: XDamage, XGetImage, events.

_x = desktop.xlib
_damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")

Window = desktop.Window
_p = ctypes.c_void_p


class _XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("parent", Window), ("window", Window)]


class _XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", _p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_set = desktop.signature
_set(_x.XConnectionNumber, ctypes.c_int, _p)
_set(_x.XSelectInput, ctypes.c_int, _p, Window, ctypes.c_long)
_set(_x.XPending, ctypes.c_int, _p)
_set(_x.XNextEvent, ctypes.c_int, _p, ctypes.POINTER(desktop.XEvent))
_set(_x.XSetWindowBackground, ctypes.c_int, _p, Window, ctypes.c_ulong)
_set(_x.XClearWindow, ctypes.c_int, _p, Window)
_set(_x.XGetImage, ctypes.POINTER(_XImage), _p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int)
_set(_x.XDestroyImage, ctypes.c_int, ctypes.POINTER(_XImage))
_set(_damage.XDamageQueryExtension, ctypes.c_int, _p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int))
_set(_damage.XDamageCreate, ctypes.c_ulong, _p, ctypes.c_ulong, ctypes.c_int)
_set(_damage.XDamageSubtract, None, _p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong)

# X errors (a window gone between an event and our request, the client
# leader window that cannot be damaged) are ignored by desktop.py's handler.

_CREATE_NOTIFY = 16
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF
_DAMAGE_REPORT_NON_EMPTY = 3


def _table(test):
    """A bytes.translate table that maps each byte to 1 where `test` holds."""
    return bytes(1 if test(v) else 0 for v in range(256))


_NEAR_NAVY_RG = _table(lambda v: v <= 24)
_NEAR_NAVY_B = _table(lambda v: 104 <= v <= 152)
_KEY = [_table(lambda v, c=c: v == c) for c in KEY_COLOUR]


def _count(*planes):
    """How many pixels have 1 in every plane (equal-length 0/1 byte strings)."""
    bits = int.from_bytes(planes[0], "little")
    for plane in planes[1:]:
        bits &= int.from_bytes(plane, "little")
    return bits.bit_count()


class Picture:
    """A window's pixels as read back."""

    def __init__(self, width, height, bgrx):
        self.width, self.height, self.bgrx = width, height, bgrx

    def pixel(self, x, y):
        i = (y * self.width + x) * 4
        b, g, r = self.bgrx[i:i + 3]
        return r, g, b

    def count(self, x, y, w, h, test):
        """How many pixels of the rectangle pass `test((r, g, b))`."""
        return sum(1 for j in range(y, y + h) for i in range(x, x + w) if test(self.pixel(i, j)))

    def complete(self):
        """No key colour left, and at least half of it navy: painted."""
        blue, green, red = self.bgrx[0::4], self.bgrx[1::4], self.bgrx[2::4]
        key = _count(red.translate(_KEY[0]), green.translate(_KEY[1]), blue.translate(_KEY[2]))
        navy = _count(red.translate(_NEAR_NAVY_RG), green.translate(_NEAR_NAVY_RG), blue.translate(_NEAR_NAVY_B))
        return key == 0 and navy * 2 >= self.width * self.height


class Display(desktop.Display):
    """One client connection to the session's X server, with DAMAGE."""

    def __init__(self, name):
        super().__init__(name)
        base, error = ctypes.c_int(), ctypes.c_int()
        if not _damage.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(error)):
            self.close()
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_notify = base.value

    def fill_root(self, rgb):
        r, g, b = rgb
        _x.XSetWindowBackground(self.dpy, self.root, (r << 16) | (g << 8) | b)
        _x.XClearWindow(self.dpy, self.root)
        self.sync()

    def picture(self, window):
        """The window's pixels as they are on the screen now, or None when it
        is not viewable."""
        attrs = self.attributes(window)
        if attrs is None or attrs.map_state != IS_VIEWABLE:
            return None
        image = _x.XGetImage(self.dpy, window, 0, 0, attrs.width, attrs.height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise RuntimeError(f"expected a 32-bit image, got {img.bits_per_pixel}")
            rows = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            if img.bytes_per_line != img.width * 4:
                rows = b"".join(rows[y * img.bytes_per_line:y * img.bytes_per_line + img.width * 4]
                                for y in range(img.height))
            return Picture(img.width, img.height, rows)
        finally:
            _x.XDestroyImage(image)

    def watch_new_windows(self):
        _x.XSelectInput(self.dpy, self.root, desktop.SUBSTRUCTURE_NOTIFY)
        self.sync()

    def track_damage(self, window):
        handle = _damage.XDamageCreate(self.dpy, window, _DAMAGE_REPORT_NON_EMPTY)
        self.sync()
        return handle

    def rearm(self, damage):
        _damage.XDamageSubtract(self.dpy, damage, 0, 0)
        _x.XFlush(self.dpy)

    def events(self, timeout):
        """The events that arrive within `timeout` seconds (at least one,
        unless none came)."""
        out = []
        if not _x.XPending(self.dpy):
            ready, _, _ = select.select([_x.XConnectionNumber(self.dpy)], [], [], timeout)
            if not ready:
                return out
        while _x.XPending(self.dpy):
            event = desktop.XEvent()
            _x.XNextEvent(self.dpy, ctypes.byref(event))
            out.append(event)
        return out


# --------------------------------------------------------------------------


class Session(desktop.Desktop):
    """Xvfb + a private D-Bus session bus that activates nothing + xfwm4
    (compositing off), with the root window in the key colour."""

    display_class = Display
    bus_config = BUS_CONFIG
    tmp_prefix = "resistor-xsession-"

    def __init__(self, screen=(1280, 1024)):
        super().__init__(wm="xfwm4", screen=screen)

    def _display_ready(self):
        self.x.fill_root(KEY_COLOUR)

    def log(self, name):
        """All of a service's or program's output."""
        return self.log_of(name, tail=None)

    # --- programs ---------------------------------------------------------

    def start(self, argv, env=None, log_name="program"):
        """Starts `argv` in the session, watching for its windows from before
        the fork; its start time is the process's `started` attribute. The
        start is part of what is measured, so it takes subprocess's fast way
        (no code of ours runs in the child)."""
        self.x.watch_new_windows()
        return self.start_process(argv, env, log_name, setup=None)

    def first_paint(self, process, timeout=TIMEOUT):
        """Seconds from the program's start to the first complete paint of its
        window (see the module's description)."""
        deadline = time.monotonic() + timeout
        damages = {}  # window -> damage handle

        def check(window, seen):
            if self.x.cardinal(window, "_NET_WM_PID") != process.pid:
                return None
            picture = self.x.picture(window)
            return seen if picture is not None and picture.complete() else None

        while time.monotonic() < deadline:
            if process.poll() is not None:
                raise RuntimeError(f"the program exited with {process.returncode}: {self.log(process.log_name)}")
            for event in self.x.events(min(0.1, max(0.0, deadline - time.monotonic()))):
                seen = time.monotonic()
                if event.any.type == _CREATE_NOTIFY:
                    created = _XCreateWindowEvent.from_buffer(event)
                    if created.parent != self.x.root:
                        continue
                    window = created.window
                    damages[window] = self.x.track_damage(window)
                    # It may have painted before the damage object existed.
                    if (painted := check(window, seen)) is not None:
                        return painted - process.started
                elif event.any.type == self.x.damage_notify:
                    window = _XDamageNotifyEvent.from_buffer(event).drawable
                    if window in damages:
                        self.x.rearm(damages[window])
                        if (painted := check(window, seen)) is not None:
                            return painted - process.started
        raise TimedOut(f"no complete paint of the program's window within {timeout:.0f} s")


# --------------------------------------------------------------------------
# /proc readings.

CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def status_field(pid, field, task=None):
    """A number field of /proc/PID/status (VmHWM and VmRSS in KiB)."""
    path = f"/proc/{pid}/status" if task is None else f"/proc/{pid}/task/{task}/status"
    with open(path) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def cpu_ticks(pid, task=None):
    """utime + stime of a process or one of its threads, in clock ticks."""
    path = f"/proc/{pid}/stat" if task is None else f"/proc/{pid}/task/{task}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def settle(pid, quiet=0.3, timeout=5.0):
    """Waits until the process has used no CPU time for `quiet` seconds;
    False when it had not within `timeout`."""
    last = {"ticks": cpu_ticks(pid), "since": time.monotonic()}

    def quiet_now():
        ticks = cpu_ticks(pid)
        if ticks != last["ticks"]:
            last.update(ticks=ticks, since=time.monotonic())
        return time.monotonic() - last["since"] >= quiet, ticks
    try:
        poll(quiet_now, f"pid {pid} to use no CPU time for {quiet:g} s", timeout)
    except TimedOut:
        return False
    return True
