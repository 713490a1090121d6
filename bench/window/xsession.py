"""A private X desktop for measuring a program from outside.

Session starts Xvfb (it picks its own display and reports it through
-displayfd), a D-Bus session bus that activates nothing, and xfwm4 with
compositing off; it starts programs there and ends everything it started, by
process group id, when its `with` block ends.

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
import shutil
import signal
import subprocess
import tempfile
import time

TIMEOUT = 20.0  # seconds for any one condition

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


class TimedOut(AssertionError):
    pass


def poll(condition, what, timeout=TIMEOUT):
    """Calls `condition` until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    delay = 0.002
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimedOut(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(delay)  # the poll interval, not a wait for an outcome
        delay = min(delay * 2, 0.05)


# --------------------------------------------------------------------------
# Xlib, XDamage and the window tree through ctypes.

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
_p = ctypes.c_void_p


class _XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("window", Window)]


class _XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("parent", Window), ("window", Window)]


class _XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("window", Window), ("message_type", Atom), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("any", _XAnyEvent), ("create", _XCreateWindowEvent), ("damage", _XDamageNotifyEvent),
                ("client", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", _p), ("root", Window),
                ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int), ("screen", _p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", _p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, _p, _p)


def _set(f, restype, *argtypes):
    f.restype, f.argtypes = restype, list(argtypes)


_set(_x.XOpenDisplay, _p, ctypes.c_char_p)
_set(_x.XCloseDisplay, ctypes.c_int, _p)
_set(_x.XDefaultRootWindow, Window, _p)
_set(_x.XConnectionNumber, ctypes.c_int, _p)
_set(_x.XInternAtom, Atom, _p, ctypes.c_char_p, ctypes.c_int)
_set(_x.XSelectInput, ctypes.c_int, _p, Window, ctypes.c_long)
_set(_x.XPending, ctypes.c_int, _p)
_set(_x.XNextEvent, ctypes.c_int, _p, ctypes.POINTER(_XEvent))
_set(_x.XSync, ctypes.c_int, _p, ctypes.c_int)
_set(_x.XFlush, ctypes.c_int, _p)
_set(_x.XSetWindowBackground, ctypes.c_int, _p, Window, ctypes.c_ulong)
_set(_x.XClearWindow, ctypes.c_int, _p, Window)
_set(_x.XGetWindowAttributes, ctypes.c_int, _p, Window, ctypes.POINTER(_XWindowAttributes))
_set(_x.XGetImage, ctypes.POINTER(_XImage), _p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int)
_set(_x.XDestroyImage, ctypes.c_int, ctypes.POINTER(_XImage))
_set(_x.XGetWindowProperty, ctypes.c_int, _p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
     ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(_p))
_set(_x.XFree, ctypes.c_int, _p)
_set(_x.XSendEvent, ctypes.c_int, _p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent))
_set(_x.XQueryTree, ctypes.c_int, _p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
     ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint))
_set(_x.XTranslateCoordinates, ctypes.c_int, _p, Window, Window, ctypes.c_int, ctypes.c_int,
     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window))
_set(_x.XSetErrorHandler, _p, _ERROR_HANDLER)
_set(_damage.XDamageQueryExtension, ctypes.c_int, _p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int))
_set(_damage.XDamageCreate, ctypes.c_ulong, _p, ctypes.c_ulong, ctypes.c_int)
_set(_damage.XDamageSubtract, None, _p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong)

# A window may go away between an event about it and our request about it,
# and the client leader window cannot be damaged; such errors are expected.
_ignore_errors = _ERROR_HANDLER(lambda display, error: 0)
_x.XSetErrorHandler(_ignore_errors)

_CREATE_NOTIFY = 16
_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
_IS_VIEWABLE = 2
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF
_DAMAGE_REPORT_NON_EMPTY = 3
_ANY_PROPERTY_TYPE = 0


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


class Display:
    """One client connection to the session's X server."""

    def __init__(self, name):
        self.dpy = _x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {name}")
        self.root = _x.XDefaultRootWindow(self.dpy)
        base, error = ctypes.c_int(), ctypes.c_int()
        if not _damage.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(error)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_notify = base.value
        self._atoms = {}

    def close(self):
        if self.dpy:
            _x.XCloseDisplay(self.dpy)
            self.dpy = None

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _x.XInternAtom(self.dpy, name.encode(), 0)
        return self._atoms[name]

    def fill_root(self, rgb):
        r, g, b = rgb
        _x.XSetWindowBackground(self.dpy, self.root, (r << 16) | (g << 8) | b)
        _x.XClearWindow(self.dpy, self.root)
        _x.XSync(self.dpy, 0)

    def cardinal(self, window, name):
        """The first 32-bit value of a window property, or None."""
        actual, fmt = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), _p()
        if _x.XGetWindowProperty(self.dpy, window, self.atom(name), 0, 1, 0, _ANY_PROPERTY_TYPE,
                                 ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(count),
                                 ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        try:
            if fmt.value != 32 or count.value < 1:
                return None
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        finally:
            if data:
                _x.XFree(data)

    def has_property(self, window, name):
        actual, fmt = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), _p()
        status = _x.XGetWindowProperty(self.dpy, window, self.atom(name), 0, 0, 0, _ANY_PROPERTY_TYPE,
                                       ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(count),
                                       ctypes.byref(after), ctypes.byref(data))
        if data:
            _x.XFree(data)
        return status == 0 and actual.value != 0

    def children(self, window):
        root, parent = Window(), Window()
        kids, count = ctypes.POINTER(Window)(), ctypes.c_uint()
        if not _x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                             ctypes.byref(count)):
            return []
        try:
            return [kids[i] for i in range(count.value)]
        finally:
            if kids:
                _x.XFree(kids)

    def windows_of(self, pid):
        """Top-level client windows whose _NET_WM_PID is `pid`, framed or not."""
        found = []
        for top in self.children(self.root):
            for window in [top, *self.children(top)]:
                if self.cardinal(window, "_NET_WM_PID") == pid:
                    found.append(window)
        return found

    def text(self, window, name):
        """A UTF8_STRING property (such as _NET_WM_NAME) as text, or None."""
        actual, fmt = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), _p()
        if _x.XGetWindowProperty(self.dpy, window, self.atom(name), 0, 1024, 0, self.atom("UTF8_STRING"),
                                 ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(count),
                                 ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        try:
            if fmt.value != 8 or not data:
                return None
            return ctypes.string_at(data, count.value).decode("utf-8", "replace")
        finally:
            if data:
                _x.XFree(data)

    def origin(self, window):
        """The window's top-left corner in screen pixels."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        _x.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(child))
        return x.value, y.value

    def attributes(self, window):
        attrs = _XWindowAttributes()
        if not _x.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return None
        return attrs

    def picture(self, window):
        """The window's pixels as they are on the screen now, or None when it
        is not viewable."""
        attrs = self.attributes(window)
        if attrs is None or attrs.map_state != _IS_VIEWABLE:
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
        _x.XSelectInput(self.dpy, self.root, _SUBSTRUCTURE_NOTIFY)
        _x.XSync(self.dpy, 0)

    def track_damage(self, window):
        handle = _damage.XDamageCreate(self.dpy, window, _DAMAGE_REPORT_NON_EMPTY)
        _x.XSync(self.dpy, 0)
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
            event = _XEvent()
            _x.XNextEvent(self.dpy, ctypes.byref(event))
            out.append(event)
        return out

    def client_message(self, window, name, data):
        """A 32-bit client message about `window` to the window manager."""
        event = _XEvent()
        event.client.type = _CLIENT_MESSAGE
        event.client.send_event = 1
        event.client.window = window
        event.client.message_type = self.atom(name)
        event.client.format = 32
        for i, value in enumerate(data):
            event.client.l[i] = value
        _x.XSendEvent(self.dpy, self.root, 0, _SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT,
                      ctypes.byref(event))
        _x.XSync(self.dpy, 0)


# --------------------------------------------------------------------------
# Processes.


def _end_group(process, grace=5.0):
    """Ends the process group that `process` leads: politely, then for sure."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(grace)
            break
        except subprocess.TimeoutExpired:
            continue
    try:
        os.killpg(process.pid, signal.SIGKILL)  # leftovers of a leader that ended
    except (ProcessLookupError, PermissionError):
        pass


class Session:
    """Xvfb + a private D-Bus session bus + xfwm4 (compositing off)."""

    def __init__(self, screen=(1280, 1024)):
        self.screen = screen
        self.tmp = None
        self.env = None
        self.x = None
        self._services = []  # Popen, in start order
        self._programs = []

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, name, argv, **kwargs):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        kwargs.setdefault("stdout", log)
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stderr=log,
                                   start_new_session=True, **kwargs)
        log.close()
        self._services.append(process)
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _start(self):
        self.tmp = tempfile.mkdtemp(prefix="resistor-xsession-")
        home, runtime = os.path.join(self.tmp, "home"), os.path.join(self.tmp, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        # A clean desktop: no user settings, no outside display or bus.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",  # keeps GTK (xfwm4) from looking for the accessibility bus
        }

        read_fd, write_fd = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % self.screen,
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().strip()  # Xvfb writes it once it accepts clients, or exits
        if not number.isdigit():
            raise RuntimeError(f"Xvfb reported no display: {self.log('xvfb')[-2000:]}")
        self.env["DISPLAY"] = ":" + number.decode()
        self.x = Display(self.env["DISPLAY"])
        self.x.fill_root(KEY_COLOUR)

        config = os.path.join(self.tmp, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(dir=self.tmp))
        bus = self._spawn("dbus", ["dbus-daemon", "--config-file", config, "--nofork", "--nopidfile",
                                   "--print-address=1"], stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            raise RuntimeError(f"dbus-daemon gave no address: {self.log('dbus')}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        wm = self._spawn("wm", ["xfwm4", "--compositor=off", "--sm-client-disable"])

        def managing():
            if wm.poll() is not None:
                raise RuntimeError(f"xfwm4 exited: {self.log('wm')}")
            check = self.x.cardinal(self.x.root, "_NET_SUPPORTING_WM_CHECK")
            return check is not None and self.x.has_property(check, "_NET_WM_NAME")
        poll(managing, "xfwm4 to manage the screen")

    def close(self):
        for process in self._programs:
            if process.poll() is None:
                _end_group(process)
        self._programs = []
        if self.x:
            self.x.close()
            self.x = None
        for process in reversed(self._services):
            _end_group(process)
        self._services = []
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    # --- programs ---------------------------------------------------------

    def start(self, argv, env=None, log_name="program"):
        """Starts `argv` in the session; its start time (monotonic, taken just
        before the fork) is the process's `started` attribute."""
        environment = dict(self.env)
        environment.update(env or {})
        log = open(os.path.join(self.tmp, log_name + ".log"), "wb")
        self.x.watch_new_windows()
        started = time.monotonic()
        process = subprocess.Popen(argv, env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True)
        log.close()
        process.started = started
        process.log_name = log_name
        self._programs.append(process)
        return process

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
                if event.any.type == _CREATE_NOTIFY and event.create.parent == self.x.root:
                    window = event.create.window
                    damages[window] = self.x.track_damage(window)
                    # It may have painted before the damage object existed.
                    if (painted := check(window, seen)) is not None:
                        return painted - process.started
                elif event.any.type == self.x.damage_notify:
                    window = event.damage.drawable
                    if window in damages:
                        self.x.rearm(damages[window])
                        if (painted := check(window, seen)) is not None:
                            return painted - process.started
        raise TimedOut(f"no complete paint of the program's window within {timeout:.0f} s")

    def client_window(self, process):
        windows = [w for w in self.x.windows_of(process.pid)
                   if (a := self.x.attributes(w)) is not None and a.map_state == _IS_VIEWABLE]
        if len(windows) != 1:
            raise RuntimeError(f"expected one mapped window of pid {process.pid}, found {windows}")
        return windows[0]

    def framed_window(self, process, caption=None, timeout=TIMEOUT):
        """Waits until the program has one mapped window that the window
        manager manages (WM_STATE), with `caption` if given; returns it."""
        def framed():
            if process.poll() is not None:
                raise RuntimeError(f"the program exited with {process.returncode}: {self.log(process.log_name)}")
            for window in self.x.windows_of(process.pid):
                attrs = self.x.attributes(window)
                if (attrs is not None and attrs.map_state == _IS_VIEWABLE and self.x.has_property(window, "WM_STATE")
                        and (caption is None or self.x.text(window, "_NET_WM_NAME") == caption)):
                    return window
            return None
        return poll(framed, f"a framed window{f' captioned {caption!r}' if caption else ''}", timeout)

    def click(self, x, y):
        """A left click at screen pixel (x, y), once the pointer is there."""
        self.xdotool("mousemove", "--sync", x, y, "click", 1)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def close_request(self, process):
        """Asks the window manager to close the program's window, as its
        title-bar button does (_NET_CLOSE_WINDOW; xfwm4 sends WM_DELETE_WINDOW)."""
        self.x.client_message(self.client_window(process), "_NET_CLOSE_WINDOW", [0, 2])

    def wait_exit(self, process, timeout=TIMEOUT):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            _end_group(process)
            raise TimedOut(f"pid {process.pid} still ran {timeout:.0f} s after being asked to close") from None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, timeout=TIMEOUT,
                       stdout=subprocess.DEVNULL)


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
    """Waits until the process has used no CPU time for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.02)  # the poll interval
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return True
    return False
