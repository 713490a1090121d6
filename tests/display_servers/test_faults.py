"""The start-up and the shutdown under faults in their way, through the real
binary: the session's end at each step, displays and buses that take the
connection and never answer, the X server killed, no session bus, too little
memory (also as the shown window grows), too few file descriptors, files that
never end, foreign plugins and unreadable fonts. Each ends within a bound:
with the window, or with one line and exit code 1, or (the session's end)
with exit code 0; never by a signal, never with a hang, and the program
starts no other program.

    test_faults.py PROGRAM [--wm xfwm4]
"""

import ctypes
import os
import random
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import session
from controls import CLIENT_SIZE, NAVY
from session import TIMEOUT, Session, SilentSocket, bare_environment, poll, shown_or_exited

ENDING_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def watch(condition, what, timeout=TIMEOUT):
    """Like poll, but looks again at once: for a step of the start that
    lasts milliseconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        os.sched_yield()


def handles_signal(pid, number):
    """Whether the process has a handler for signal `number` (SigCgt)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) >> (number - 1) & 1)
    except OSError:
        pass
    return False


def open_sockets(pid):
    """How many sockets the process has open."""
    count = 0
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                count += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
            except OSError:
                pass
    except OSError:
        pass
    return count


def kill(pid, sig):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass


def silent_x_display(test):
    """(DISPLAY, socket) for an X display number nobody uses, on the
    abstract socket that libxcb tries first."""
    for _ in range(100):
        number = random.randrange(20000, 60000)
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        try:
            silent = SilentSocket(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            continue
        test.addCleanup(silent.close)
        return f":{number}", silent
    raise AssertionError("no free X display number")


def start_bare(test, env):
    """Starts the program outside any session with `env` (no display, no bus
    but what it names); the process, ended at the test's end."""
    log = tempfile.TemporaryFile()
    test.addCleanup(log.close)
    process = subprocess.Popen([session.PROGRAM], env=bare_environment(**env), stdin=subprocess.DEVNULL,
                               stdout=log, stderr=log, preexec_fn=session.child_setup)
    test.addCleanup(session.kill_group, process)
    process.log = lambda: (log.seek(0), log.read().decode("utf-8", errors="replace"))[1]
    return process


def runtime_directory(test):
    runtime = tempfile.mkdtemp(prefix="resistor-faults-")
    os.chmod(runtime, 0o700)
    test.addCleanup(shutil.rmtree, runtime, True)
    return runtime


class SessionEnd(unittest.TestCase):
    """SIGTERM, SIGHUP and SIGINT end the program with exit code 0 at every
    step: before the window exists, the start stops there; once it runs, the
    window closes; during the shutdown, the shutdown goes on."""

    def test_at_each_step_of_the_start(self):
        milestones = {
            "the handlers are in place": lambda app: handles_signal(app.pid, signal.SIGTERM),
            "the first socket is open (the session bus or the display)": lambda app: open_sockets(app.pid) > 0,
            "the window exists": lambda app: bool(self.session.x.windows_of(app.pid)),
            "the window is shown": lambda app: shown_or_exited(self.session, app) or True,
        }
        with Session(wm=session.WM) as s:
            self.session = s
            for name, reached in milestones.items():
                for sig in ENDING_SIGNALS:
                    with self.subTest(name, signal=sig.name):
                        app = s.start(session.PROGRAM)
                        watch(lambda: reached(app) or not app.running(), name)
                        kill(app.pid, sig)
                        self.assertEqual(app.wait_exit(), 0, app.log())

    def test_again_and_again_through_the_shutdown(self):
        # One signal closes the window; more follow, as fast as they can be
        # sent, until the process is gone.
        with Session(wm=session.WM) as s:
            for sig in ENDING_SIGNALS:
                with self.subTest(sig.name):
                    app = s.start(session.PROGRAM)
                    app.focused_window()
                    for _ in range(20000):
                        if not app.running():
                            break
                        kill(app.pid, sig)
                    self.assertEqual(app.wait_exit(), 0, app.log())

    def test_again_and_again_after_ctrl_q(self):
        with Session(wm=session.WM) as s:
            app = s.start(session.PROGRAM)
            app.focused_window()
            s.key("ctrl+q")
            for i in range(20000):
                if not app.running():
                    break
                kill(app.pid, ENDING_SIGNALS[i % 3])
            self.assertEqual(app.wait_exit(), 0, app.log())


class SilentDisplay(unittest.TestCase):
    """A display whose socket takes the connection and never answers (a
    stopped server, a stale forward): one line within a bound, exit code 1;
    the session's end during the wait, exit code 0."""

    def silent_displays(self):
        display, x = silent_x_display(self)
        runtime = runtime_directory(self)
        wayland = SilentSocket(os.path.join(runtime, "wayland-silent"))
        self.addCleanup(wayland.close)
        return {
            "X": ({"DISPLAY": display, "XDG_RUNTIME_DIR": runtime}, x, f'the X display "{display}" does not answer'),
            "Wayland": ({"WAYLAND_DISPLAY": "wayland-silent", "XDG_RUNTIME_DIR": runtime}, wayland,
                        'the Wayland display "wayland-silent" does not answer'),
        }

    def test_one_line_after_a_bounded_wait(self):
        for name, (env, silent, line) in self.silent_displays().items():
            with self.subTest(name):
                program = start_bare(self, env)
                silent.wait_for_client()
                self.assertEqual(program.wait(TIMEOUT), 1, program.log())
                self.assertEqual(program.log(), f"resistor: {line}\n")

    def test_the_session_end_during_the_wait(self):
        for name, (env, silent, _) in self.silent_displays().items():
            for sig in ENDING_SIGNALS:
                with self.subTest(name, signal=sig.name):
                    program = start_bare(self, env)
                    silent.wait_for_client()
                    program.send_signal(sig)
                    self.assertEqual(program.wait(TIMEOUT), 0, program.log())


def descendants_of(pid):
    """The pids whose parent chain leads to `pid`."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    found, frontier = set(), {pid}
    while frontier:
        frontier = {child for child, parent in parents.items() if parent in frontier} - found
        found |= frontier
    return found


def processes_with(variable):
    """{pid: command line} of every process whose environment holds
    `variable` (a name=value pair): the program's children inherit it."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if variable.encode() not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    found[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                pass
    return found


class DisplayGone(unittest.TestCase):
    """The X server killed under the shown window: the program's own line,
    exit code 1, and no other."""

    def test_the_x_server_killed(self):
        with Session(wm=session.WM) as s:
            app = s.start(session.PROGRAM)
            app.focused_window()
            s.kill_server()
            self.assertEqual((app.wait_exit(), app.log()),
                             (1, f'resistor: the connection to the X display "{s.display}" broke\n'))


class Buses(unittest.TestCase):
    """Buses that are not there or do not answer: the window with
    accessibility off, one line, and nothing started."""

    def test_a_stopped_accessibility_bus(self):
        with Session(wm=session.WM, accessibility=True) as s:
            launcher = next(p for name, p in s._processes if name == "atspi")
            stopped = poll(lambda: sorted(descendants_of(launcher.pid)), "the accessibility bus's daemon")
            stopped.append(launcher.pid)
            for pid in stopped:
                os.kill(pid, signal.SIGSTOP)
            try:
                app = s.start(session.PROGRAM)
                app.focused_window()
                s.key("ctrl+q")
                self.assertEqual(app.wait_exit(), 0, app.log())
            finally:
                # Going on, they end with the session.
                for pid in stopped:
                    kill(pid, signal.SIGCONT)
            self.assertEqual(app.log(), "resistor: the accessibility bus does not answer; accessibility is off\n")

    def test_no_session_bus_starts_nothing(self):
        # Whatever the program starts inherits its environment.
        tag = f"RESISTOR_FAULTS_RUN={os.getpid()}-{random.randrange(1 << 30)}"
        with Session(wm=session.WM) as s:
            name, value = tag.split("=")
            app = s.start(session.PROGRAM, env={"DBUS_SESSION_BUS_ADDRESS": None, name: value})
            try:
                app.focused_window()
                s.key("ctrl+q")
                self.assertEqual(app.wait_exit(), 0, app.log())
            finally:
                started = processes_with(tag)
                for pid in started:
                    kill(pid, signal.SIGKILL)
            self.assertEqual(started, {})
            self.assertEqual(app.log(), "resistor: no session bus; accessibility is off\n")


def painted_or_boxed(s, app):
    """"painted" once the window shows its menu bar, "box" once a second
    window (an error box) is mapped, "ended" once the program is gone."""
    if not app.running():
        return "ended"
    mapped = [w for w in s.windows_of(app.pid) if s.x.has_property(w, "WM_STATE")]
    if len(mapped) > 1:
        return "box"
    try:
        return "painted" if mapped and s.menu_height(mapped[0], s.shot()) is not None else None
    except Exception:  # the window went away meanwhile
        return None


def unshare_user_namespace():
    """Moves the calling process into a user namespace of its own (Python 3.11
    has no os.unshare)."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(0x10000000) != 0:  # CLONE_NEWUSER
        raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWUSER)")


def can_unshare_user_namespace():
    child = os.fork()
    if child == 0:
        try:
            unshare_user_namespace()
            os._exit(0)
        except BaseException:
            os._exit(1)
    return os.waitpid(child, 0)[1] == 0


def built_with_address_sanitizer(program):
    """Whether the program carries AddressSanitizer's run time (the asan
    preset's build): its start-up function is among the binary's symbols."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def address_space(pid):
    """The bytes of address space the process has mapped (VmSize)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise AssertionError(f"no VmSize for pid {pid}")


def run_under(s, setup, env=None, program=None):
    """Starts the program with `setup` (its limits); once its window shows,
    ends it as the session does. (exit code, output)."""
    app = s.start(program or session.PROGRAM, setup=setup, env=env)
    if shown_or_exited(s, app):
        kill(app.pid, signal.SIGTERM)
    return app.wait_exit(), app.log()


class Limits(unittest.TestCase):
    """Too little memory or too few file descriptors: the window, or one line
    that says what ran out and exit code 1; never a box, never a signal."""

    def test_running_out_of_memory_is_one_line(self):
        if built_with_address_sanitizer(session.PROGRAM):
            self.skipTest("built with AddressSanitizer, which reserves terabytes of address space: "
                          "an address-space limit stops it before the program runs")
        # In order of outcome, as the threads share one heap and the start
        # takes the same room under any limit: the loader cannot map the
        # libraries, then the start's check of the room left says no, then the
        # window shows; each MiB of 104-112, where a start past the check
        # would run out part-way, with its threads and connections open.
        limits = (48, 64, 80, 88, 96, 100, *range(104, 113), 116, 120, 124, 125, 128, 144, 160, 176, 192, 224, 232, 256)
        shown_from = None
        with Session(wm=session.WM) as s:
            for mib in limits:
                with self.subTest(f"{mib} MiB"):
                    def limit(size=mib << 20):
                        resource.setrlimit(resource.RLIMIT_AS, (size, size))
                    app = s.start(session.PROGRAM, setup=limit)
                    shown = shown_or_exited(s, app)
                    if shown:
                        os.kill(app.pid, signal.SIGTERM)
                    code, log = app.wait_exit(), app.log()
                    if shown and code == 0:
                        shown_from = shown_from or mib
                        continue
                    self.assertIsNone(shown_from, f"the window showed at {shown_from} MiB, not at {mib} MiB: {log!r}")
                    if code == 127 and not shown:
                        # The loader's own line, before the program runs.
                        self.assertRegex(log, r"^[^\n]*error while loading shared libraries: [^\n]*\n$")
                    else:
                        # Also once the window shows: its first paint is
                        # still to come.
                        self.assertEqual((code, log), (1, "resistor: out of memory\n"))

    def test_memory_near_the_first_paint_with_the_accessibility_bus(self):
        if built_with_address_sanitizer(session.PROGRAM):
            self.skipTest("built with AddressSanitizer, which reserves terabytes of address space")
        # Across where the start's check of the room left first lets the
        # window show, whose first paint (the picture's decode, the backing
        # store) is then the first to run out, and on up to where all fits;
        # each limit three times, as the threads do not always start in the
        # same order.
        with Session(wm=session.WM, accessibility=True) as s:
            for mib in (*range(109, 117), *range(120, 130), 140):
                for run in range(3):
                    with self.subTest(f"{mib} MiB", run=run):
                        def limit(size=mib << 20):
                            resource.setrlimit(resource.RLIMIT_AS, (size, size))
                        app = s.start(session.PROGRAM, setup=limit)
                        if shown_or_exited(s, app):
                            settled = poll(lambda: painted_or_boxed(s, app), "the first paint, a box or the end")
                            self.assertNotEqual(settled, "box", app.log())
                            kill(app.pid, signal.SIGTERM)
                        code, log = app.wait_exit(), app.log()
                        # Qt's warning of a backing store it could not map
                        # is the program's to act on.
                        self.assertNotIn("failed to mmap segment", log)
                        if code != 0:
                            self.assertEqual(code, 1, log)
                            self.assertTrue(log.endswith("\nresistor: out of memory\n")
                                            or log == "resistor: out of memory\n", log)

    def test_memory_as_the_window_grows(self):
        if built_with_address_sanitizer(session.PROGRAM):
            self.skipTest("built with AddressSanitizer, which reserves terabytes of address space")
        # The window shown, its address space then limited to a little above
        # what it has, and maximised on a 3840 by 2160 screen, where its
        # backing store needs 32 MiB: short of that the program ends with
        # the one line, with room it paints navy beyond its picture; never
        # does it run on unpainted, writing line after line.
        with Session(wm=session.WM, screen=(3840, 2160)) as s:
            for mib in (*range(8, 32, 4), 40, 48, 64, 96):
                with self.subTest(f"{mib} MiB above its size"):
                    app = s.start(session.PROGRAM)
                    win = app.window()
                    limit = address_space(app.pid) + (mib << 20)
                    resource.prlimit(app.pid, resource.RLIMIT_AS, (limit, limit))
                    s.request_maximised(win.client, True)

                    def painted_or_ended():
                        if not app.running():
                            return "ended"
                        try:
                            x, y, w, h = s.geometry(win.client)
                        except RuntimeError:  # gone as the program ends: the next look sees it ended
                            return None
                        if w <= CLIENT_SIZE[0] or h <= CLIENT_SIZE[1] + win.menu_height:
                            return None  # not maximised yet
                        corner = s.shot().crop(x + w - 1, y + h - 1, 1, 1)
                        return "painted" if tuple(corner) == s.as_shown(NAVY) else None
                    settled = poll(painted_or_ended, "the maximised window's navy corner or the program's end")
                    if settled == "painted":
                        kill(app.pid, signal.SIGTERM)
                        self.assertEqual((app.wait_exit(), app.log()), (0, ""))
                    else:
                        self.assertEqual((app.wait_exit(), app.log()), (1, "resistor: out of memory\n"))

    def test_file_descriptors(self):
        with Session(wm=session.WM, accessibility=True) as s:
            for count in (*range(4, 30, 2), 32, 40):
                with self.subTest(f"ulimit -n {count}"):
                    def limit(n=count):
                        resource.setrlimit(resource.RLIMIT_NOFILE, (n, n))
                    code, log = run_under(s, limit)
                    if code == 0:
                        self.assertEqual(log, "")
                    else:
                        self.assertEqual(code, 1, log)
                        self.assertRegex(log, rf"^resistor: too few file descriptors: \d+ free of {count} "
                                              r"\(ulimit -n\); the start needs 24\n$")

    def test_threads(self):
        # The limit counts the processes of the program's user, the session's
        # own among them, and none of the superuser's. As root the program runs
        # as a user of its own, which has no other process; as any other user,
        # in a user namespace of its own, where only its processes count.
        if os.geteuid() != 0 and not can_unshare_user_namespace():
            self.skipTest("this kernel lets no unprivileged process make a user namespace")
        uid = 54321
        # The program is whole in its file: a copy that user can reach, where
        # the build lies under a folder of root's own.
        folder = tempfile.mkdtemp(prefix="resistor-threads-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        program = shutil.copy(session.PROGRAM, folder)
        with Session(wm=session.WM) as s:
            for count in range(1, 7):
                with self.subTest(f"ulimit -u {count}"):
                    def limit(n=count):
                        if os.geteuid() == 0:
                            os.setgid(uid)
                            os.setuid(uid)
                        else:
                            unshare_user_namespace()
                        resource.setrlimit(resource.RLIMIT_NPROC, (n, n))
                    code, log = run_under(s, limit, env={"XDG_RUNTIME_DIR": None, "HOME": "/"}, program=program)
                    if code == 0:
                        self.assertEqual(log, "")
                    else:
                        self.assertEqual((code, log), (1, "resistor: cannot start a thread: too many processes "
                                                          f"(ulimit -u {count}) or out of memory\n"))


# How long the start may stand still before it ends itself (app/deadline.h),
# and how long it may then take to see so: one look finds it still working,
# the next one still.
START_STANDS_STILL = 10
START_BOUND = 2 * START_STANDS_STILL

SHOWN, ONE_LINE = "the window", "one line and exit code 1"


def fifo(path):
    """A file that never ends: a FIFO nobody writes to, where the opening
    reader waits for a writer for ever."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.mkfifo(path)


def in_home(relative):
    """A case: the FIFO at `relative` in the user's home folder."""
    return lambda home, other: (fifo(os.path.join(home, relative)), {})[1]


def in_folder_named(variable, relative=""):
    """A case: the FIFO at `relative` under a folder that `variable` names
    (the FIFO itself when `relative` is empty)."""
    def setup(home, other):
        path = os.path.join(other, relative) if relative else os.path.join(other, "fifo")
        fifo(path)
        return {variable: other if relative else path}
    return setup


def in_locale(home, other):
    """A case: a whole UTF-8 locale under LOCPATH, one of whose files (the
    first the C library loads after the character set) is a FIFO."""
    locale = os.path.join(other, "ru_RU.UTF-8")
    subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", locale], check=True, capture_output=True,
                   timeout=TIMEOUT)
    os.remove(os.path.join(locale, "LC_NUMERIC"))
    fifo(os.path.join(locale, "LC_NUMERIC"))
    return {"LOCPATH": other, "LANG": "ru_RU.UTF-8"}


# Every file the start reads that the user can put there, a FIFO in its
# place: what the program does (the window, or one line within the bound)
# where a stock Qt window waits there for ever; which ones it waits on
# depends on the release's libraries, and the test prints them.
NEVER_ENDING_FILES = {
    # name: (the FIFO's place, the program's outcome where a stock Qt window hangs)
    "QT_LOGGING_CONF": (in_folder_named("QT_LOGGING_CONF"), SHOWN),
    # Qt takes qtlogging.ini from the configuration folders only when it is
    # a regular file.
    "~/.config/QtProject/qtlogging.ini": (in_home(".config/QtProject/qtlogging.ini"), SHOWN),
    "qtlogging.ini under XDG_CONFIG_DIRS": (in_folder_named("XDG_CONFIG_DIRS", "QtProject/qtlogging.ini"), SHOWN),
    # libXcursor, as the window is shown: the theme's cursor and its index.
    "a cursor under XCURSOR_PATH": (in_folder_named("XCURSOR_PATH", "default/cursors/left_ptr"), ONE_LINE),
    "a cursor theme's index.theme under XCURSOR_PATH": (in_folder_named("XCURSOR_PATH", "default/index.theme"),
                                                        ONE_LINE),
    "~/.icons/default/index.theme": (in_home(".icons/default/index.theme"), ONE_LINE),
    # Xlib's resources, which libXcursor asks for: ~/.Xdefaults where the
    # server holds none (as here), and the host's own file always.
    "~/.Xdefaults": (in_home(".Xdefaults"), ONE_LINE),
    "~/.Xdefaults-HOST": (in_home(".Xdefaults-" + socket.gethostname()), ONE_LINE),
    "XENVIRONMENT": (in_folder_named("XENVIRONMENT"), ONE_LINE),
    # The program's fonts are configured from memory; Qt's input method is
    # off (it would read the compose file); the keyboard's map comes from
    # the server.
    "FONTCONFIG_FILE": (in_folder_named("FONTCONFIG_FILE"), SHOWN),
    "~/.config/fontconfig/fonts.conf": (in_home(".config/fontconfig/fonts.conf"), SHOWN),
    "XCOMPOSEFILE": (in_folder_named("XCOMPOSEFILE"), SHOWN),
    "~/.XCompose": (in_home(".XCompose"), SHOWN),
    "rules under XKB_CONFIG_ROOT": (in_folder_named("XKB_CONFIG_ROOT", "rules/evdev"), SHOWN),
    "~/.config/xkb/rules/evdev": (in_home(".config/xkb/rules/evdev"), SHOWN),
    "~/.xkb/rules/evdev": (in_home(".xkb/rules/evdev"), SHOWN),
    # glibc's locale, as the environment is prepared, and xcb's
    # authorisation, within the display's own bound.
    "a locale file under LOCPATH": (in_locale, ONE_LINE),
    "XAUTHORITY": (in_folder_named("XAUTHORITY"), ONE_LINE),
}


class FilesThatNeverEnd(unittest.TestCase):
    """A FIFO where the start reads a file: the window, or one line and exit
    code 1 within the start's bound; never a wait for ever. A stock Qt
    window beside it shows which of them every Qt program waits on."""

    def test_a_fifo_in_each_place(self):
        if session.STOCK is None:
            self.skipTest("no stock window given")
        with Session(wm=session.WM) as s:
            runs = {}
            for name, (setup, _) in NEVER_ENDING_FILES.items():
                started = []
                for program in (session.PROGRAM, session.STOCK):
                    case = tempfile.mkdtemp(prefix="case-", dir=s.tmp)
                    home, other = os.path.join(case, "home"), os.path.join(case, "other")
                    os.makedirs(home)
                    os.makedirs(other)
                    env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"), **setup(home, other)}
                    started.append(s.start(program, env=env))
                runs[name] = started

            def outcome(app):
                if not app.running():
                    return ONE_LINE
                mapped = any(s.x.has_property(w, "WM_STATE") for w in s.windows_of(app.pid))
                return SHOWN if mapped else None

            # All at once: the program's rows that end themselves take the
            # start's bound, and a stock window that hangs is given as long
            # as any condition of the tests.
            began = time.monotonic()

            def settled():
                programs = {name: outcome(program) for name, (program, _) in runs.items()}
                stocks = {name: outcome(stock) for name, (_, stock) in runs.items()}
                waited = time.monotonic() - began
                return all(programs.values()) and (all(stocks.values()) or waited > TIMEOUT), (programs, stocks)
            programs, stocks = poll(settled, "the program to show its window or end in every row, and the stock "
                                             "window to show or be given up on", START_BOUND + TIMEOUT)
            for name, (_, expected) in NEVER_ENDING_FILES.items():
                program = runs[name][0]
                with self.subTest(name):
                    # Where the stock window shows, no library waits on the
                    # file (the row's waits are those of some releases'
                    # libraries only): the program shows its window too.
                    stock_hung = stocks[name] is None
                    print(f"{name}: the program: {programs[name]}; the stock window: "
                          f"{'hangs' if stock_hung else stocks[name]}")
                    if not stock_hung:
                        expected = SHOWN
                    self.assertEqual(programs[name], expected, program.log())
                    if expected == ONE_LINE:
                        code, log = program.wait_exit(), program.log()
                        self.assertEqual(code, 1, log)
                        self.assertRegex(log, r"^resistor: [^\n]+\n$")
                    else:
                        self.assertEqual(program.log(), "")


class ForeignCode(unittest.TestCase):
    """Nothing runs that is not the program's or Qt's own."""

    def test_plugins_only_from_qts_own_folder(self):
        plugins = os.environ["RESISTOR_FAULT_PLUGINS"]
        with Session(wm=session.WM) as s:
            marker = os.path.join(s.tmp, "marker")
            cases = {
                "QT_PLUGIN_PATH": {"QT_PLUGIN_PATH": plugins},
                "QT_QPA_PLATFORM_PLUGIN_PATH": {"QT_QPA_PLATFORM_PLUGIN_PATH": os.path.join(plugins, "platforms")},
            }
            for name, env in cases.items():
                with self.subTest(name):
                    app = s.start(session.PROGRAM, env={**env, "RESISTOR_PLUGIN_MARKER": marker,
                                                        "QT_QPA_PLATFORMTHEME": "resistormarker",
                                                        "QT_QPA_GENERIC_PLUGINS": "resistormarker"})
                    app.focused_window()
                    s.key("ctrl+q")
                    self.assertEqual(app.wait_exit(), 0, app.log())
                    loaded = open(marker).read() if os.path.exists(marker) else ""
                    self.assertEqual(loaded, "", "plugins loaded")

    def test_unreadable_fonts_end_in_the_start_up_box(self):
        with Session(wm=session.WM) as s:
            env = {"LD_PRELOAD": os.environ["RESISTOR_UNREADABLE_FONTS"]}
            if built_with_address_sanitizer(session.PROGRAM):
                # AddressSanitizer's run time wants to come first; the fault
                # library intercepts nothing of its.
                env["ASAN_OPTIONS"] = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"),
                                                             "verify_asan_link_order=0")))
            app = s.start(session.PROGRAM, env=env)
            box = s.managed_window(app.process, caption="Application Error")
            s.x.client_message(box, "_NET_ACTIVE_WINDOW", [2, 0, 0])
            poll(lambda: s.x.cardinal(s.x.root, "_NET_ACTIVE_WINDOW") == box, "the box to become active")
            s.key("Return")
            self.assertEqual(app.wait_exit(), 1, app.log())


if __name__ == "__main__":
    session.main()
