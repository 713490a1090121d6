"""A private X desktop: the part that the X server tests (session.py) and the
window benchmarks (bench/window/xsession.py) share.

Desktop starts its own Xvfb (the server picks a free display itself and
reports it through -displayfd), a private D-Bus session bus and a window
manager (one of WINDOW_MANAGERS, or none), and when its `with`
block ends stops everything it started by process group id, and then what
left its group, by a mark in its environment. Every child leads its own
process group and gets SIGKILL from the kernel if the process that started
it dies.

Display is one client connection to that server through ctypes, and the
one way the tests and the benchmarks read windows: atoms, window properties
(text, atoms, cardinals), 32-bit client messages, the window tree, window
attributes and geometry on the screen, and the windows of a process.
Subclasses add what only they need (XTest and XKB for the tests, DAMAGE and
XGetImage for the benchmarks). Desktop starts programs and gives them input;
input goes through xdotool, which finds a key code for any key name in any
keyboard layout and waits for the pointer to arrive.

Every wait is a bounded poll on a condition (`poll`), never a fixed sleep:
when the condition does not come true in time, the failure names it and the
last value seen.
"""

import ctypes
import ctypes.util
import itertools
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

TIMEOUT = 30.0  # seconds for any one condition; generous for loaded hosts


class TimedOut(AssertionError):
    pass


class ServiceDied(AssertionError):
    pass


# The services that every wait depends on while they run (the window
# manager, the compositor): (description, Popen, a function that gives the
# end of its output). A wait fails at once when one of them has exited.
_vital = []


def watch_vital(description, process, log):
    _vital.append((description, process, log))


def unwatch_vital(process):
    _vital[:] = [entry for entry in _vital if entry[1] is not process]


def check_vital():
    for description, process, log in _vital:
        if process.poll() is not None:
            unwatch_vital(process)
            raise ServiceDied(f"{description} exited with status {process.returncode}: {log()!r}")


def poll(condition, what, timeout=None):
    """Calls `condition` until it returns a true value and returns that.

    `condition` may return (ok, observed) to have the last observation named
    in the failure and `observed` returned on success. `timeout` defaults to
    TIMEOUT. Fails at once, with its exit status, when a vital service
    (watch_vital) has ended."""
    timeout = TIMEOUT if timeout is None else timeout
    deadline = time.monotonic() + timeout
    delay = 0.005
    last = None
    while True:
        check_vital()
        result = condition()
        if isinstance(result, tuple) and len(result) == 2 and isinstance(result[0], bool):
            ok, last = result
            if ok:
                return last
        elif result:
            return result
        else:
            last = result
        if time.monotonic() > deadline:
            raise TimedOut(f"timed out after {timeout:.0f} s waiting for {what}; last seen: {last!r}")
        time.sleep(delay)  # the interval between two looks, not a wait for an outcome
        delay = min(delay * 2, 0.1)


# --------------------------------------------------------------------------
# Xlib through ctypes.

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_libc = ctypes.CDLL(None, use_errno=True)

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
_p = ctypes.c_void_p


def signature(function, restype, *argtypes):
    function.restype, function.argtypes = restype, list(argtypes)


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("window", Window)]


class _ClientMessageData(ctypes.Union):
    _fields_ = [("b", ctypes.c_char * 20), ("s", ctypes.c_short * 10), ("l", ctypes.c_long * 5)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", _p), ("window", Window), ("message_type", Atom), ("format", ctypes.c_int),
                ("data", _ClientMessageData)]


class XEvent(ctypes.Union):
    """An event; view other kinds with `SomeEventStructure.from_buffer(event)`."""
    _fields_ = [("any", XAnyEvent), ("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", _p), ("root", Window),
                ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int), ("screen", _p)]


class XTextProperty(ctypes.Structure):
    _fields_ = [("value", ctypes.c_char_p), ("encoding", Atom), ("format", ctypes.c_int), ("nitems", ctypes.c_ulong)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, _p, _p)

signature(xlib.XOpenDisplay, _p, ctypes.c_char_p)
signature(xlib.XCloseDisplay, ctypes.c_int, _p)
signature(xlib.XDefaultRootWindow, Window, _p)
signature(xlib.XInternAtom, Atom, _p, ctypes.c_char_p, ctypes.c_int)
signature(xlib.XSync, ctypes.c_int, _p, ctypes.c_int)
signature(xlib.XFlush, ctypes.c_int, _p)
signature(xlib.XFree, ctypes.c_int, _p)
signature(xlib.XSendEvent, ctypes.c_int, _p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent))
signature(xlib.XQueryTree, ctypes.c_int, _p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint))
signature(xlib.XGetWindowAttributes, ctypes.c_int, _p, Window, ctypes.POINTER(XWindowAttributes))
signature(xlib.XGetWindowProperty, ctypes.c_int, _p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
          Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
          ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(_p))
signature(xlib.XChangeProperty, ctypes.c_int, _p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
          ctypes.c_int)
signature(xlib.XGetAtomName, _p, _p, Atom)
signature(xlib.XTranslateCoordinates, ctypes.c_int, _p, Window, Window, ctypes.c_int, ctypes.c_int,
          ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window))
signature(xlib.Xutf8TextPropertyToTextList, ctypes.c_int, _p, ctypes.POINTER(XTextProperty),
          ctypes.POINTER(ctypes.POINTER(ctypes.c_char_p)), ctypes.POINTER(ctypes.c_int))
signature(xlib.XFreeStringList, None, ctypes.POINTER(ctypes.c_char_p))
signature(xlib.XSetErrorHandler, _p, _ERROR_HANDLER)
signature(xlib.XCreateSimpleWindow, Window, _p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
          ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong)
signature(xlib.XMapWindow, ctypes.c_int, _p, Window)
_int_p = ctypes.POINTER(ctypes.c_int)
signature(xlib.XQueryPointer, ctypes.c_int, _p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window), _int_p,
          _int_p, _int_p, _int_p, ctypes.POINTER(ctypes.c_uint))
signature(xlib.XDestroyWindow, ctypes.c_int, _p, Window)
signature(xlib.XKeysymToKeycode, ctypes.c_ubyte, _p, ctypes.c_ulong)
signature(xlib.XStringToKeysym, ctypes.c_ulong, ctypes.c_char_p)

# A window may go away between our learning of it and our request about it;
# the request then fails (its status says so) instead of Xlib's default
# handler ending the whole process.
class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", _p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


# The error codes seen, for a caller that asks whether its request failed.
_errors = []


def _note_error(display, error):
    _errors.append(ctypes.cast(error, ctypes.POINTER(_XErrorEvent)).contents.error_code)
    return 0


_ignore_errors = _ERROR_HANDLER(_note_error)
xlib.XSetErrorHandler(_ignore_errors)

IS_VIEWABLE = 2
_CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
_ANY_PROPERTY_TYPE = 0
_PROP_MODE_REPLACE = 0
_PROPERTY_LENGTH = 1 << 16  # in 32-bit units: more than any property read here holds


class Display:
    """One client connection to the desktop's X server."""

    def __init__(self, name):
        self.name = name
        self.dpy = xlib.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {name}")
        self.root = xlib.XDefaultRootWindow(self.dpy)
        self._atoms = {}

    def close(self):
        if self.dpy:
            xlib.XCloseDisplay(self.dpy)
            self.dpy = None

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = xlib.XInternAtom(self.dpy, name.encode(), 0)
        return self._atoms[name]

    def atom_name(self, atom):
        name = xlib.XGetAtomName(self.dpy, atom)
        if not name:
            return None
        try:
            return ctypes.string_at(name).decode()
        finally:
            xlib.XFree(name)

    def sync(self):
        xlib.XSync(self.dpy, 0)

    def map_probe_window(self):
        """Creates and maps a small top-level window; returns its id."""
        window = xlib.XCreateSimpleWindow(self.dpy, self.root, 0, 0, 16, 16, 0, 0, 0)
        xlib.XMapWindow(self.dpy, window)
        self.sync()
        return window

    def destroy_window(self, window):
        xlib.XDestroyWindow(self.dpy, window)
        self.sync()

    # --- the window tree --------------------------------------------------

    def _tree(self, window):
        root, parent = Window(), Window()
        children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
        if not xlib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return None, []
        ids = [children[i] for i in range(count.value)]
        if children:
            xlib.XFree(children)
        return parent.value, ids

    def parent(self, window):
        return self._tree(window)[0]

    def children(self, window):
        """The window's children, bottom to top."""
        return self._tree(window)[1]

    def attributes(self, window):
        """The window's XWindowAttributes, or None when there is no such window."""
        attributes = XWindowAttributes()
        if not xlib.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes)):
            return None
        return attributes

    def pointer(self):
        """(x, y) of the pointer on the screen."""
        root, child = Window(), Window()
        x, y, wx, wy = (ctypes.c_int() for _ in range(4))
        mask = ctypes.c_uint()
        xlib.XQueryPointer(self.dpy, self.root, ctypes.byref(root), ctypes.byref(child), ctypes.byref(x),
                           ctypes.byref(y), ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(mask))
        return x.value, y.value

    def viewable(self, window):
        attributes = self.attributes(window)
        return attributes is not None and attributes.map_state == IS_VIEWABLE

    def descendants(self, window):
        """Every window below `window`, depth first, each before its children."""
        for child in self.children(window):
            yield child
            yield from self.descendants(child)

    def origin(self, window):
        """The screen position of the window's (0, 0), or None when there is
        no such window."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        if not xlib.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                          ctypes.byref(child)):
            return None
        return x.value, y.value

    def geometry(self, window):
        """(x, y, width, height) of the window: its outer top-left corner
        (border included) on the screen and its inner size; None when there
        is no such window."""
        attributes = self.attributes(window)
        origin = self.origin(window)
        if attributes is None or origin is None:
            return None
        border = attributes.border_width
        return origin[0] - border, origin[1] - border, attributes.width, attributes.height

    def frame_of(self, window):
        """The window's ancestor that is a child of the root: the window
        manager's frame (the window itself when nothing reparented it)."""
        current = window
        while True:
            parent = self.parent(current)
            if parent in (None, 0, self.root):
                return current
            current = parent

    def windows_of(self, pid):
        """The viewable windows anywhere in the tree that carry the process's
        _NET_WM_PID, in id order."""
        return sorted(w for w in self.descendants(self.root)
                      if self.cardinal(w, "_NET_WM_PID") == pid and self.viewable(w))

    # --- properties -------------------------------------------------------

    def _property(self, window, name):
        """(type name, values) of a window property: bytes for 8-bit
        formats, a list of numbers for 16- and 32-bit ones; None when the
        window has no such property or is gone."""
        actual, fmt = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), _p()
        if xlib.XGetWindowProperty(self.dpy, window, self.atom(name), 0, _PROPERTY_LENGTH, 0, _ANY_PROPERTY_TYPE,
                                   ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(count),
                                   ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        try:
            if actual.value == 0:
                return None
            n = count.value
            if fmt.value == 8:
                values = ctypes.string_at(data, n) if n else b""
            else:  # Xlib hands 32-bit items over as longs
                item = ctypes.c_short if fmt.value == 16 else ctypes.c_ulong
                values = list(ctypes.cast(data, ctypes.POINTER(item))[:n]) if n else []
            return self.atom_name(actual.value), values
        finally:
            if data:
                xlib.XFree(data)

    def has_property(self, window, name):
        return self._property(window, name) is not None

    def property_type(self, window, name):
        """The name of the property's type (STRING, CARDINAL, ...), or None."""
        value = self._property(window, name)
        return value and value[0]

    def cardinals(self, window, name):
        """A 32-bit property's values (CARDINAL, WINDOW, ...), or None."""
        value = self._property(window, name)
        return value[1] if value and isinstance(value[1], list) else None

    def cardinal(self, window, name):
        """The first 32-bit value of a window property, or None."""
        values = self.cardinals(window, name)
        return values[0] if values else None

    def atoms(self, window, name):
        """An ATOM-list property (such as _NET_WM_STATE) as atom names, or None."""
        values = self.cardinals(window, name)
        return None if values is None else [self.atom_name(atom) for atom in values]

    def strings(self, window, name):
        """A text property as a list of strings (its items are separated by
        NUL), or None: UTF8_STRING as UTF-8, STRING as Latin-1, and
        COMPOUND_TEXT, in which Xlib writes text a locale's own charset
        cannot hold, converted by Xlib."""
        value = self._property(window, name)
        if value is None or not isinstance(value[1], bytes):
            return None
        kind, data = value
        if kind == "COMPOUND_TEXT":
            return self._compound_text(data)
        if data.endswith(b"\0"):
            data = data[:-1]
        return [item.decode("latin-1" if kind == "STRING" else "utf-8", "replace") for item in data.split(b"\0")]

    def _compound_text(self, data):
        prop = XTextProperty(data, self.atom("COMPOUND_TEXT"), 8, len(data))
        items, count = ctypes.POINTER(ctypes.c_char_p)(), ctypes.c_int()
        if xlib.Xutf8TextPropertyToTextList(self.dpy, ctypes.byref(prop), ctypes.byref(items),
                                            ctypes.byref(count)) < 0:
            return None
        try:
            return [items[i].decode("utf-8", "replace") for i in range(count.value)]
        finally:
            if items:
                xlib.XFreeStringList(items)

    def text(self, window, name):
        """A text property's first string, or None."""
        items = self.strings(window, name)
        return items[0] if items else None

    def set_string(self, window, name, text):
        """Sets a STRING property, replacing its value."""
        data = text.encode("latin-1")
        xlib.XChangeProperty(self.dpy, window, self.atom(name), self.atom("STRING"), 8, _PROP_MODE_REPLACE, data,
                             len(data))
        self.sync()

    def frame_extents(self, window):
        """(left, right, top, bottom) of _NET_FRAME_EXTENTS, or None."""
        values = self.cardinals(window, "_NET_FRAME_EXTENTS")
        return tuple(values[:4]) if values and len(values) >= 4 else None

    # --- messages ---------------------------------------------------------

    def client_message(self, window, message_type, data, to_root=True):
        """Sends a 32-bit client message about `window`: to the root window,
        where the window manager takes it, or to the window itself."""
        event = XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.send_event = 1
        event.xclient.window = window
        event.xclient.message_type = self.atom(message_type)
        event.xclient.format = 32
        for i, value in enumerate(data):
            event.xclient.data.l[i] = value
        destination = self.root if to_root else window
        mask = SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT if to_root else 0
        xlib.XSendEvent(self.dpy, destination, 0, mask, ctypes.byref(event))
        self.sync()


# --------------------------------------------------------------------------
# Processes.


def first_line(fd, what, timeout=None):
    """The first line a server writes to the pipe `fd`, or what it wrote
    before it closed the pipe; at most `timeout` (TIMEOUT) for it to come."""
    timeout = TIMEOUT if timeout is None else timeout
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimedOut(f"timed out after {timeout:.0f} s waiting for {what}; read so far: {data!r}")
        if select.select([fd], [], [], left)[0]:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            data += chunk
    return data.split(b"\n", 1)[0]


_PR_SET_PDEATHSIG = 1


def child_setup():
    """For preexec_fn: its own process group, so that it can be ended as one;
    and SIGKILL from the kernel if the starting process dies."""
    os.setsid()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def kill_group(process, timeout=5.0):
    """Ends the process group that `process` leads (every process started
    here leads its own), politely first, then whatever the leader left in
    its group."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if process.poll() is not None:
            break
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            pass
    # The group id cannot be given to anyone else while the group has
    # members; a process with the leader's id is then someone else's.
    if not os.path.exists(f"/proc/{process.pid}"):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass


# In the environment of every process started for a Services object, with a
# value of its own: what close() finds the processes by that left the process
# groups it ends (kwin_wayland, for one, starts its --xwayland command in a
# session of its own).
MARK = "RESISTOR_SERVICES"
_marks = itertools.count()


def marked(variable, value):
    """The pids of the live processes whose environment holds variable=value."""
    entry = f"{variable}={value}".encode()
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit() and int(pid) != os.getpid():
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if entry in f.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:  # gone, or not ours to read
                pass
    return found


def end_marked(value, timeout=5.0):
    """Ends every process that still carries MARK=value and waits until none
    is left."""
    for pid in marked(MARK, value):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    poll(lambda: (not (left := marked(MARK, value)), left), "the processes that left their group to end", timeout)


class Services:
    """The processes a test starts for itself, in a private folder (tmp)
    with a private environment (env), ended when the `with` block ends:
    each leads its own process group, with its output in NAME.log there.
    Subclasses implement _start (calling _make_folders first) and may
    extend close."""

    tmp_prefix = "resistor-"

    def __init__(self):
        self._processes = []  # (name, Popen) of the services, in start order
        self.tmp = None
        self.env = None
        self.mark = f"{os.getpid()}.{next(_marks)}"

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

    def _start(self):
        raise NotImplementedError

    def _make_folders(self):
        """The private folder with a home and a 0700 runtime directory, and
        an environment that points into them: no user settings."""
        self.tmp = tempfile.mkdtemp(prefix=self.tmp_prefix)
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            MARK: self.mark,
        }
        # The test run's own mark (tests/leftover_processes.py), passed on.
        if "RESISTOR_TEST_RUN" in os.environ:
            self.env["RESISTOR_TEST_RUN"] = os.environ["RESISTOR_TEST_RUN"]

    def _spawn(self, name, argv, env=None, **kwargs):
        """Starts a service with its output in NAME.log; `env` adds to the
        environment."""
        with open(os.path.join(self.tmp, name + ".log"), "ab") as log:
            kwargs.setdefault("stdout", log)
            kwargs.setdefault("stderr", log)
            process = subprocess.Popen(argv, env={**self.env, **(env or {})}, preexec_fn=child_setup,
                                       stdin=subprocess.DEVNULL, **kwargs)
        self._processes.append((name, process))
        return process

    def _start_session_bus(self, config=("--session",)):
        """A private session bus: nothing is auto-launched outside the test's
        control. Sets DBUS_SESSION_BUS_ADDRESS and returns the address."""
        bus = self._spawn("dbus", ["dbus-daemon", *config, "--nofork", "--nopidfile", "--print-address=1"],
                          stdout=subprocess.PIPE)
        try:
            address = first_line(bus.stdout.fileno(), "dbus-daemon's address").decode().strip()
        finally:
            bus.stdout.close()
        if not address:
            raise RuntimeError(f"dbus-daemon gave no address: {self.log_of('dbus')!r}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return address

    def log_of(self, name, tail=2000):
        """The end of a service's or program's output ("xvfb", "dbus", "wm",
        ...); all of it when `tail` is None."""
        try:
            with open(os.path.join(self.tmp, name + ".log"), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return ""
        return text if tail is None else text[-tail:]

    def close(self):
        for _, process in reversed(self._processes):
            unwatch_vital(process)
            kill_group(process)
        self._processes = []
        if self.env:
            end_marked(self.mark)
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None


# --------------------------------------------------------------------------

class IfOffered(str):
    """An option of a window manager's command line that is passed only where
    its --help lists it: a release that has it needs it, one before has none."""


_OFFERED = {}


def offered(command, option):
    if command not in _OFFERED:
        done = subprocess.run([command, "--help"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              errors="replace", timeout=TIMEOUT)
        _OFFERED[command] = done.stdout + done.stderr
    return re.search(r"(^|[\s,])%s\b" % re.escape(option), _OFFERED[command], re.M) is not None


class Needed(str):
    """An option of a window manager's command line without which it is not
    the window manager of its row (mutter's X11 mode, which later releases
    no longer build): where its --help lists no such option, the tests of
    the row are skipped, saying so."""


def command_line(argv, **fields):
    """A window manager's command line from its row below."""
    for arg in argv:
        if isinstance(arg, Needed) and not offered(argv[0], arg):
            raise unittest.SkipTest(f"this {argv[0]} has no {arg} (its --help lists none)")
    return [arg.format(**fields) for arg in argv if not isinstance(arg, IfOffered) or offered(argv[0], arg)]


# The window managers a desktop can run, by name, with their command lines.
# Each runs without session management and, where it has one, without
# compositing, so that what the screen shows is what the windows hold.
WINDOW_MANAGERS = {
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "openbox": ["openbox", "--sm-disable"],
    # GNOME's window manager on its own; it takes the session bus for its
    # D-Bus names and needs no other GNOME service.
    "mutter": ["mutter", Needed("--x11"), "--replace", "--sm-disable"],
    "icewm": ["icewm", "--replace"],
    "fluxbox": ["fluxbox"],
    # KDE Plasma's window manager with its default decoration (Breeze).
    # KWIN_COMPOSE=N keeps it from compositing.
    "kwin_x11": ["env", "KWIN_COMPOSE=N", "kwin_x11", "--replace"],
    # MATE's and Cinnamon's window managers, each on its own, as mutter.
    "marco": ["marco", "--replace", "--no-composite", "--sm-disable"],
    # muffin 6 runs as a Wayland compositor unless told --x11.
    "muffin": ["muffin", "--replace", "--sm-disable", IfOffered("--x11")],
    # With its default configuration, modules and all, as a user without
    # one of their own gets it.
    "fvwm3": ["fvwm3"],
    # No title bar: a one-pixel border, mouse gestures with Alt and keyboard
    # ones with Ctrl+Alt.
    "evilwm": ["evilwm"],
    # A tiling window manager, with the key bindings of its default
    # configuration that the tests use (Mod1 is Alt) and no floating rules,
    # bar or autostarted programs (I3_CONFIG, below).
    "i3": ["i3", "-c", "{tmp}/i3.config"],
    # Each with its default configuration: awesome's rc.lua (a floating
    # layout, title bars, Super bindings) and cwm's built-in bindings (no
    # title bar) say they maximise (_NET_SUPPORTED) and publish no allowed
    # actions; blackbox (its menu and styles) declares no frame extents.
    "awesome": ["awesome"],
    "blackbox": ["blackbox"],
    "cwm": ["cwm"],
    # pekwm with its default configuration (Mod4 bindings).
    "pekwm": ["pekwm"],
    # bspwm, tiling, with its example bspwmrc, which starts sxhkd with the
    # example sxhkdrc (CONFIGS, below): its keys are sxhkd's, which runs
    # their commands with $SHELL and without one does not start.
    "bspwm": ["env", "SHELL=/bin/sh", "bspwm", "-c", "{tmp}/bspwmrc"],
    # twm, which knows no EWMH, with a configuration of its own (TWMRC,
    # below): its default one asks the user where to place each window.
    "twm": ["twm", "-f", "{tmp}/twmrc"],
    # Openbox with a per-application rule that maximises the window as it
    # maps (OPENBOX_MAXIMISE_RULE, below), over its default configuration.
    "openbox-maximise-rule": ["openbox", "--sm-disable", "--config-file", "{tmp}/rc.xml"],
}

# Configuration files a window manager reads, written into the desktop's
# folder before it starts.
I3_CONFIG = """\
font pango:monospace 8
floating_modifier Mod1
bindsym Mod1+Shift+q kill
bindsym Mod1+f fullscreen toggle
bindsym Mod1+Shift+space floating toggle
mode "resize" {
    bindsym Left resize shrink width 10 px or 10 ppt
    bindsym Down resize grow height 10 px or 10 ppt
    bindsym Up resize shrink height 10 px or 10 ppt
    bindsym Right resize grow width 10 px or 10 ppt
    bindsym Return mode "default"
    bindsym Escape mode "default"
}
bindsym Mod1+r mode "resize"
"""
# fluxbox's style sets the root window's picture through fbsetbg, which,
# with no picture setter installed, says so in an xmessage window of its own,
# started in a session of its own. That window takes the focus from whatever
# was focused when it comes up, late under load; Debian's own overlay file
# names the line that keeps styles off the background.
FLUXBOX_OVERLAY = """\
background: none
"""
# Windows placed where they ask, without the user's click; Alt+F10 zooms a
# window to the screen and back, Alt+F4 closes it; the title bar moves it,
# the frame's corner button (button 1 on the frame) resizes it.
TWMRC = """\
RandomPlacement
UsePPosition "on"
NoGrabServer
Button1 = : title : f.move
Button1 = : frame : f.resize
Button3 = : title : f.resize
"F10" = m : window|title|frame : f.fullzoom
"F4" = m : window|title|frame : f.delete
"F8" = m : window|title|frame : f.resize
"""
OPENBOX_MAXIMISE_RULE = """\
<applications>
  <application class="Resistor"><maximized>yes</maximized></application>
</applications>
"""


def openbox_with_maximise_rule():
    """Openbox's default rc.xml with the rule in place of its (commented
    out) examples of application rules."""
    with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as f:
        default = f.read()
    return re.sub(r"<applications>.*</applications>\n?", lambda m: OPENBOX_MAXIMISE_RULE, default, flags=re.S)


# A binding of the tests' own, last in a hotkey daemon's configuration: the
# daemon grabs its keys in order and says nothing when it is done, so the
# desktop is ready once this chord, pressed, has left its mark.
HOTKEYS_READY_CHORD = "super+ctrl+alt+shift+F12"
HOTKEYS_READY_MARK = ".hotkeys-ready"  # under HOME
HOTKEYS_READY_BINDING = f"""
super + ctrl + alt + shift + F12
    touch "$HOME/{HOTKEYS_READY_MARK}"
"""


def bspwm_example(name):
    """A file of bspwm's examples; its bspwmrc starts this desktop's own
    sxhkd with the example sxhkdrc (the example starts one only where no
    sxhkd runs on the machine at all), and the sxhkdrc ends with the tests'
    own binding."""
    def text():
        with open(os.path.join("/usr/share/doc/bspwm/examples", name), encoding="utf-8") as f:
            example = f.read()
        if name == "sxhkdrc":
            return example + HOTKEYS_READY_BINDING
        return re.sub(r"^.*\bsxhkd &$", 'sxhkd -c "$(dirname "$0")/sxhkdrc" &', example, flags=re.M)
    return text


# By path in the desktop's folder, where HOME is "home": the text, or what
# makes it from the window manager's own files.
CONFIGS = {
    "i3": {"i3.config": I3_CONFIG},
    "fluxbox": {"home/.fluxbox/overlay": FLUXBOX_OVERLAY},
    "openbox-maximise-rule": {"rc.xml": openbox_with_maximise_rule},
    "bspwm": {"bspwmrc": bspwm_example("bspwmrc"), "sxhkdrc": bspwm_example("sxhkdrc")},
    "twm": {"twmrc": TWMRC},
}
# Configuration files that the window manager runs as programs.
EXECUTABLE_CONFIGS = {"bspwmrc"}


# Window managers whose key bindings a daemon of their own grabs for them.
KEYS_BY_DAEMON = {"kwin_x11"}
# That daemon, KDE's global shortcuts: the session bus starts it where it
# installs an activation file (Plasma 5); where it installs only a desktop
# autostart entry (Plasma 6), the desktop starts it, and so does ours.
KEYS_DAEMON_SERVICE = "org.kde.kglobalaccel"
KEYS_DAEMON_AUTOSTART = "kglobalacceld"


def autostart_command(entry):
    """The command line of an XDG autostart entry, None where there is none."""
    for folder in os.environ.get("XDG_CONFIG_DIRS", "/etc/xdg").split(":"):
        try:
            with open(os.path.join(folder, "autostart", entry + ".desktop")) as f:
                lines = f.read().splitlines()
        except OSError:
            continue
        for line in lines:
            if line.startswith("Exec="):
                return shlex.split(line[len("Exec="):])
    return None


def bus_activates(service):
    folders = os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share").split(":")
    return any(os.path.exists(os.path.join(folder, "dbus-1", "services", service + ".service"))
               for folder in folders)

# Window managers whose keys a hotkey daemon that their configuration starts
# grabs (sxhkd), with HOTKEYS_READY_BINDING last. (A probe that grabbed one
# of its keys itself would race the daemon's own grab of it.)
HOTKEY_DAEMON = {"bspwm"}


# Window managers that know no EWMH and name themselves nowhere.
NO_EWMH = {"twm"}


# Window managers that frame no window: they draw a border on the client
# window itself and leave it a child of the root. What they manage carries
# WM_STATE.
UNFRAMED = {"cwm", "bspwm"}


class Desktop(Services):
    """Xvfb + a private D-Bus session bus + a window manager, torn down on exit.

    wm: a name from WINDOW_MANAGERS or None. dpi: passed to Xvfb as
    -dpi. depth: the screen's bits per pixel (24, 16, 15 or 8). Subclasses
    may set: display_class (the Display subclass for `x`),
    bus_config (a dbus-daemon configuration with a {dir} field to listen in;
    None: the standard session bus), passed_env (variables taken over from
    this process's environment), timeout (for starting the services), and
    override the steps _display_ready, _bus_ready and _desktop_ready.
    """

    display_class = Display
    bus_config = None
    passed_env = ()
    timeout = TIMEOUT
    tmp_prefix = "resistor-x11-"

    def __init__(self, wm="xfwm4", screen=(1024, 768), dpi=None, depth=24):
        super().__init__()
        if wm is not None and wm not in WINDOW_MANAGERS:
            raise ValueError(f"unknown window manager {wm}")
        self.wm = wm
        self.screen = screen
        self.dpi = dpi
        self.depth = depth
        self._programs = []  # Popen of the programs started in the desktop
        self.display = None
        self.x = None

    def _start(self):
        # A clean desktop: no user settings, no outside bus or display.
        self._make_folders()
        self.env["NO_AT_BRIDGE"] = "1"  # keeps GTK (xfwm4) from looking for the accessibility bus
        for passed in self.passed_env:
            if passed in os.environ:
                self.env[passed] = os.environ[passed]

        # Xvfb picks a free display itself and writes its number when ready.
        read_fd, write_fd = os.pipe()
        argv = ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx%d" % (*self.screen, self.depth),
                "-nolisten", "tcp", "-noreset"]
        if self.dpi:
            argv += ["-dpi", str(self.dpi)]
        try:
            xvfb = self._spawn("xvfb", argv, pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        try:
            number = first_line(read_fd, "Xvfb's display number", self.timeout).strip()  # b"" if it exits
        finally:
            os.close(read_fd)
        if not number.isdigit():
            raise RuntimeError(f"Xvfb did not report a display ({xvfb.poll()}): {self.log_of('xvfb')!r}")
        self.display = ":" + number.decode()
        self.env["DISPLAY"] = self.display
        self.x = self.display_class(self.display)
        self._display_ready()

        # The window manager and the programs talk on the desktop's own bus.
        if self.bus_config is None:
            self._start_session_bus()
        else:
            path = os.path.join(self.tmp, "bus.conf")
            with open(path, "w") as f:
                f.write(self.bus_config.format(dir=self.tmp))
            self._start_session_bus(["--config-file", path])
        self._bus_ready()

        if self.wm:
            for name, text in CONFIGS.get(self.wm, {}).items():
                path = os.path.join(self.tmp, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text() if callable(text) else text)
                if name in EXECUTABLE_CONFIGS:
                    os.chmod(path, 0o755)
            if self.wm in KEYS_BY_DAEMON and not bus_activates(KEYS_DAEMON_SERVICE):
                self._start_keys_daemon()
            wm = self._spawn("wm", command_line(WINDOW_MANAGERS[self.wm], tmp=self.tmp))
            def managing():
                if wm.poll() is not None:
                    raise RuntimeError(f"{self.wm} exited: {self.log_of('wm')!r}")
                if self.wm in NO_EWMH:
                    return True, "no EWMH: it frames a window once it manages the screen"
                check = self.x.cardinal(self.x.root, "_NET_SUPPORTING_WM_CHECK")
                return check is not None and self.x.has_property(check, "_NET_WM_NAME"), check
            poll(managing, f"{self.wm} to manage the screen", self.timeout)
            watch_vital(f"the window manager ({self.wm})", wm, lambda: self.log_of("wm"))
            # Window managers name themselves before they are done starting
            # (openbox and mutter among them), and one that is still
            # starting can leave a new window unmapped, or move it and its
            # focus about: the desktop is ready once a window of ours has
            # been mapped, framed and is gone again.
            # Openbox, asked too early, sometimes never frames the first
            # window at all; a new window, a moment later, it does.
            deadline = time.monotonic() + self.timeout
            while True:
                probe = self.x.map_probe_window()
                try:
                    poll(lambda: self._framed(probe) and self.x.viewable(probe),
                         f"{self.wm} to frame a first window", min(2.0, max(0.1, deadline - time.monotonic())))
                    break
                except TimedOut:
                    if time.monotonic() > deadline:
                        raise
                finally:
                    self.x.destroy_window(probe)
            if self.wm in KEYS_BY_DAEMON:
                poll(self._wm_keys_bound, f"{self.wm}'s key bindings to be registered", self.timeout)
            if self.wm in HOTKEY_DAEMON:
                mark = os.path.join(self.env["HOME"], HOTKEYS_READY_MARK)

                def answered():
                    self.key(HOTKEYS_READY_CHORD)
                    return os.path.exists(mark)
                poll(answered, f"{self.wm}'s hotkey daemon to grab its keys", self.timeout)
        self._desktop_ready()

    def _framed(self, window):
        """Whether the window manager has taken the window in: framed it, or,
        where it frames nothing, marked it as managed."""
        if self.wm in UNFRAMED:
            return self.x.has_property(window, "WM_STATE")
        return self.x.parent(window) not in (None, 0, self.x.root)

    # Alt+F4, as Qt's key sequences encode it (Qt::ALT | Qt::Key_F4), and
    # the action kwin binds it to.
    _ALT_F4 = 0x08000000 | 0x01000033
    _CLOSE_ACTION = "kwin,Window Close,KWin,Close Window"

    def _start_keys_daemon(self):
        argv = autostart_command(KEYS_DAEMON_AUTOSTART)
        if argv is None:
            raise RuntimeError(f"{self.wm}'s shortcut daemon has neither a D-Bus activation file nor an "
                               f"autostart entry: is it installed?")
        daemon = self._spawn("keys", argv)

        def owned():
            if daemon.poll() is not None:
                raise RuntimeError(f"the shortcut daemon exited ({daemon.returncode}): {self.log_of('keys')!r}")
            reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                    "string:" + KEYS_DAEMON_SERVICE],
                                   env=self.env, capture_output=True, text=True, timeout=self.timeout)
            return "boolean true" in reply.stdout, reply.stdout.strip() or reply.stderr.strip()
        poll(owned, f"the shortcut daemon to take {KEYS_DAEMON_SERVICE}", self.timeout)

    def _wm_keys_bound(self):
        """Whether kwin's Alt+F4 is in force. Kwin registers its bindings
        with KDE's global shortcut daemon, which the session bus starts for
        it, one by one and a while after it manages the screen; the daemon
        grabs a key before it answers the registration, so once it reports
        Alt+F4 for kwin's Close the key is grabbed."""
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.kglobalaccel",
                                "/kglobalaccel", "org.kde.KGlobalAccel.shortcut",
                                "array:string:" + self._CLOSE_ACTION],
                               env=self.env, capture_output=True, text=True, timeout=self.timeout)
        return f"int32 {self._ALT_F4}" in reply.stdout, reply.stdout.strip() or reply.stderr.strip()

    # --- programs ---------------------------------------------------------

    def start_process(self, argv, env=None, log_name="program", setup=child_setup):
        """Starts a program in the desktop, with its output in LOG_NAME.log;
        `env` adds to the desktop's environment, a value of None removes a
        variable. `setup` runs in the child before the program; with None
        the child only gets a session (and process group) of its own, which
        leaves subprocess its fast way to start a process, for a start that
        is itself measured. The start time (monotonic, taken just before the
        fork) is the process's `started` attribute."""
        environment = dict(self.env)
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        how = {"preexec_fn": setup} if setup else {"start_new_session": True}
        with open(os.path.join(self.tmp, log_name + ".log"), "wb") as log:
            started = time.monotonic()
            process = subprocess.Popen(argv, env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       **how)
        process.started = started
        process.log_name = log_name
        self._programs.append(process)  # ended with the desktop
        return process

    def managed_window(self, process, caption=None, timeout=None):
        """The process's viewable window that the window manager manages
        (WM_STATE set and, with a window manager, reparented into a frame),
        with `caption` as its _NET_WM_NAME if given, once there is one."""
        def managed():
            if process.poll() is not None:
                raise AssertionError(f"the program exited with {process.returncode}: "
                                     f"{self.log_of(process.log_name)!r}")
            windows = self.x.windows_of(process.pid)
            for window in windows:
                if (self.x.has_property(window, "WM_STATE")
                        and (self.wm is None or self._framed(window))
                        and (caption is None or self.x.text(window, "_NET_WM_NAME") == caption)):
                    return True, window
            return False, windows
        return poll(managed, f"the program's window{f' captioned {caption!r}' if caption else ''} "
                             "to be mapped and framed", timeout)

    def close_request(self, process):
        """Asks the window manager to close the process's one window, as its
        title-bar button does (_NET_CLOSE_WINDOW)."""
        windows = self.x.windows_of(process.pid)
        if len(windows) != 1:
            raise RuntimeError(f"expected one mapped window of pid {process.pid}, found {windows}")
        self.x.client_message(windows[0], "_NET_CLOSE_WINDOW", [0, 2])

    def wait_exit(self, process, timeout=None):
        """The exit code, once the process has ended."""
        timeout = TIMEOUT if timeout is None else timeout
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimedOut(f"pid {process.pid} was still running after {timeout:.0f} s; its windows: "
                           f"{self.x.windows_of(process.pid)}; output: "
                           f"{self.log_of(getattr(process, 'log_name', ''))!r}") from None

    def kill_server(self):
        """Kills the X server, as a crash would. The desktop's own connection
        is closed first: Xlib ends the process whose connection breaks."""
        self.x.close()
        self.x = None
        server = next(process for name, process in self._processes if name == "xvfb")
        server.kill()
        server.wait(self.timeout)

    # --- tools and input ----------------------------------------------------

    def run(self, argv, check=True):
        """Runs a tool against the desktop's display; returns its output."""
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv} failed with {result.returncode}: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode("utf-8", errors="replace")

    def xdotool(self, *args):
        # "mousemove --sync" waits for the pointer to move, which it never
        # does where it already is: xdotool then gives up after 15 s.
        if args[:2] == ("mousemove", "--sync") and len(args) >= 4 and self.x.pointer() == tuple(args[2:4]):
            args = ("mousemove", *args[2:])
        return self.run(["xdotool", *[str(a) for a in args]])

    def key(self, *keys):
        """Key presses through xdotool (XTest) to the focused window."""
        self.xdotool("key", "--clearmodifiers", *keys)

    def click(self, x, y, button=1):
        """A click at screen pixel (x, y), once the pointer is there."""
        self.xdotool("mousemove", "--sync", x, y, "click", button)

    # --- steps for subclasses ---------------------------------------------

    def _display_ready(self):
        """Called once the X server accepts clients and `x` is connected."""

    def _bus_ready(self):
        """Called once the session bus runs (DBUS_SESSION_BUS_ADDRESS set)."""

    def _desktop_ready(self):
        """Called once the window manager manages the screen."""

    def close(self):
        for process in self._programs:
            kill_group(process)
        self._programs = []
        if self.x:
            self.x.close()
            self.x = None
        super().close()
