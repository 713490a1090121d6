"""The program's own account of its window on Wayland, read from its
protocol log: libwayland's WAYLAND_DEBUG, with Qt's own account of each
configure's states. Protocol holds the size limits the window announces, the
configures it receives, the acks it sends and the sizes of the buffers it
commits after each, in order.
"""

import collections
import json
import re

# What the program's environment adds for its protocol log.
PROTOCOL_LOG = {"WAYLAND_DEBUG": "client", "QT_LOGGING_RULES": "qt.qpa.wayland.debug=true"}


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
