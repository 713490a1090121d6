"""What each window manager of the matrix offers a user for the window, and
how a user does it there: one row per window manager.

- drags: presses on the frame (its corners, edges and title bar) and, where
  the window manager has one, a modifier key with a button inside the
  window; each row says whether the drag moves the window (it never
  resizes it);
- resize_keys: the window manager's keyboard resize, key by key;
- maximise: its own command to maximise, given again to restore, besides
  the _NET_WM_STATE request of a task bar; fullscreen: its command for that;
- minimise: its own command to minimise; the window comes back as a task
  bar brings it, by _NET_ACTIVE_WINDOW;
- close: its own ways to close, besides the ones every window manager has
  (test_close.py);
- maps_maximised: whether a rule of its own maximises the window as it maps
  (the tests then restore it first).

A feature a window manager lacks is a Lacking cell: the reason, and a
control that shows it with a stock resizable Qt window, which fails there
in the same way (the test skips the cell once the control has shown it).
"""

from dataclasses import dataclass, field

from desktop import poll


@dataclass
class Drag:
    name: str
    start: object  # (session, window info, frame outline) -> (x, y) on the screen
    offset: tuple  # (dx, dy) the pointer moves by
    moves: bool  # whether the window follows the pointer
    button: int = 1
    modifiers: tuple = ()
    # Whether the size holds while the button is down; where the window
    # manager applies no size hints (bspwm), the window answers each size
    # it is given, and is back at its own once the drag is over.
    held_while_down: bool = True


@dataclass
class Lacking:
    reason: str
    control: object  # (session, stock program, its window info) -> (ok, observed): the stock window fails too


@dataclass
class WindowManager:
    drags: list
    resize_keys: object = None  # a list of xdotool key chords, or Lacking
    maximise: object = None  # (name, way(session, window info, on)), or Lacking
    fullscreen: object = None  # (name, way(session, window info, on)), or None
    minimise: object = None  # (name, way(session, window info)), or Lacking
    close: dict = field(default_factory=dict)  # way name -> way(session, window info) or Lacking
    modal_drags: bool = False  # it handles no request while a button is down
    modal_keys: bool = False  # it handles no request in its keyboard resize
    # What the tests' barrier asks for (session.wm_barrier): a state of the
    # window that it sets and clears, or "_NET_WM_DESKTOP".
    barrier: str = "_NET_WM_STATE_ABOVE"
    # A rule of its configuration maximises the window as it maps.
    maps_maximised: bool = False
    # A window it moves may lag behind the pointer, if not all the way.
    moves_lag: bool = False
    # A press on an edge or corner of its frame may move a window that it
    # may not resize.
    edges_move: bool = False
    # It publishes no _NET_WORKAREA and keeps room of its own besides what
    # bars reserve: a maximised frame fills what a stock window's fills.
    keeps_room: bool = False


# --- places on the frame ---------------------------------------------------


def title_bar(s, win, f):
    return f[0] + f[2] // 2, win.client_geometry[1] - s.title_height(win) // 2


def bottom_right(s, win, f):
    return f[0] + f[2] - 2, f[1] + f[3] - 2


def right_edge(s, win, f):
    return f[0] + f[2] - 1, f[1] + f[3] // 2


def left_edge(s, win, f):
    return f[0], f[1] + f[3] // 2


def top_left(s, win, f):
    return f[0], f[1]


def inside(s, win, f):
    """A point of the client area that is no control: the picture's right
    part, below the hint lines."""
    return win.at(560, 200)


FRAME_DRAGS = [
    Drag("title bar", title_bar, (30, 20), True),
    Drag("bottom-right corner", bottom_right, (80, 60), False),
    Drag("right edge", right_edge, (90, 0), False),
    Drag("left edge", left_edge, (-80, 10), False),
    Drag("top-left corner", top_left, (-40, -30), False),
]


# --- commands ---------------------------------------------------------------


def keys(*chords):
    def way(s, win, *on):
        s.key(*chords)
        s.xdotool("mousemove", "--sync", 0, 0)
    return way


def title_button(from_right):
    def way(s, win, *on):
        s.click(*s.title_button(win.client, from_right=from_right))
        s.xdotool("mousemove", "--sync", 0, 0)
    return way


def maximise_button(s, win, on):
    # The maximise button is the second from the right under the window
    # managers' default layouts; it toggles. Where the window manager draws
    # its buttons into the frame (mutter, whose GNOME layout has none, and
    # kwin), a double-click on the title bar maximises and restores.
    if not s.title_buttons(win.client):
        x, y, w, _ = win.client_geometry
        s.xdotool("mousemove", "--sync", x + w // 3, y - s.title_height(win) // 2, "click", "--repeat", 2, 1)
    else:
        s.click(*s.title_button(win.client, from_right=1))
    s.xdotool("mousemove", "--sync", 0, 0)


def fullscreen_and_floating(on_keys, off_keys):
    """A command to go full screen and another to come back: a tiling window
    manager sets a state rather than toggling it."""
    def way(s, win, on):
        s.key(on_keys if on else off_keys)
        s.xdotool("mousemove", "--sync", 0, 0)
    return way


# --- controls: the stock window fails where the window manager lacks a feature


def stays_open(gesture):
    """The gesture leaves the stock window open: once both the window
    manager and the window have handled it, the window is still shown."""
    def control(s, stock, win):
        gesture(s, win)
        s.wm_barrier(win.client)
        s.client_barrier(win.client)
        return stock.running() and s.x.viewable(win.client), stock.running()
    return control


def same_size(gesture):
    """The gesture leaves the stock window's size as it was."""
    def control(s, stock, win):
        before = s.size(win.client)
        gesture(s, win)
        s.wm_barrier(win.client)
        after = s.size(win.client)
        return after == before, (before, after)
    return control


MAXIMISED_STATES = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def no_maximised_state(s, stock, win):
    s.request_maximised(win.client, True)
    s.wm_barrier(win.client)
    state = s.net_wm_state(win.client)
    return not state & MAXIMISED_STATES, state


def floating_not_maximised(s, stock, win):
    """Floated (i3's Alt+Shift+Space), the stock window keeps its size and
    gets no maximised state on a request for one. (i3 from 4.23 on lists
    the maximised states as supported and sets them, unasked, on a tiled
    window that fills its screen: the stock window as it maps.)"""
    tiled = s.size(win.client)
    s.key("alt+shift+space")
    floating = poll(lambda: (lambda size: (size != tiled, size))(s.size(win.client)), "the stock window to float")
    no_maximised_state(s, stock, win)
    state, size = s.net_wm_state(win.client), s.size(win.client)
    return size == floating and not state & MAXIMISED_STATES, (floating, size, state)


def stays_normal(s, stock, win):
    s.x.client_message(win.client, "WM_CHANGE_STATE", [3], to_root=True)  # IconicState
    s.wm_barrier(win.client)
    state = s.x.cardinal(win.client, "WM_STATE")
    return state == 1 and s.x.viewable(win.client), state


def no_menu(s, stock, win):
    before = set(s.viewable_top_levels())
    s.key("alt+space")
    s.wm_barrier(win.client)
    s.client_barrier(win.client)
    new = set(s.viewable_top_levels()) - before
    return not new, new


def press_alt_f4(s, win):
    s.x.chord(s.x.keycode("Alt_L"), s.x.keycode("F4"))


def click_top_right_of_title(s, win):
    x, y, w, _ = win.client_geometry
    s.click(x + w - 8, y - max(s.title_height(win), 1) // 2)
    s.xdotool("mousemove", "--sync", 0, 0)


def request_iconic(s, win):
    s.x.client_message(win.client, "WM_CHANGE_STATE", [3])


# --- the rows ----------------------------------------------------------------

# A task bar's request: the ICCCM iconify message (what an application's own
# minimise sends too).
ICONIFY_REQUEST = ("iconify request", lambda s, win: request_iconic(s, win))

NO_CLOSE_BUTTON = "has no title bar buttons"

WINDOW_MANAGERS = {
    # Its edges move a window it may not resize.
    "xfwm4": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button), minimise=ICONIFY_REQUEST,
                           edges_move=True),
    "openbox": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button), minimise=ICONIFY_REQUEST),
    "openbox-maximise-rule": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button),
                                           minimise=ICONIFY_REQUEST, maps_maximised=True),
    "mutter": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button), minimise=ICONIFY_REQUEST,
                            close={"window menu's Close": Lacking(
                                "mutter leaves the window menu to GNOME Shell: on its own it shows none", no_menu)}),
    "kwin_x11": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button), minimise=ICONIFY_REQUEST),
    "icewm": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button), minimise=ICONIFY_REQUEST),
    "fluxbox": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button), minimise=ICONIFY_REQUEST,
                             moves_lag=True),
    # MATE's defaults: Alt with the right button resizes (Debian's setting),
    # Alt+F8 resizes by keyboard, Alt+F10 toggles maximised, Alt+F9 minimises.
    "marco": WindowManager(
        FRAME_DRAGS + [Drag("Alt + right button inside", inside, (80, 60), False, 3, ("alt",))],
        resize_keys=["alt+F8", "Right", "Right", "Down", "Down", "Return"],
        modal_keys=True,
        maximise=("Alt+F10", keys("alt+F10")),
        minimise=("Alt+F9", keys("alt+F9"))),
    # Cinnamon's defaults, as MATE's; its minimise has no key, and its window
    # menu is Cinnamon's own.
    "muffin": WindowManager(
        FRAME_DRAGS + [Drag("Alt + right button inside", inside, (80, 60), False, 3, ("alt",))],
        resize_keys=["alt+F8", "Right", "Right", "Down", "Down", "Return"],
        modal_keys=True,
        maximise=("Alt+F10", keys("alt+F10")),
        minimise=ICONIFY_REQUEST,
        close={"window menu's Close": Lacking(
            "muffin leaves the window menu to Cinnamon: on its own it shows none", no_menu)}),
    # The default configuration: buttons [menu ... iconify maximise close],
    # frame sides and corners resize with button 1; no modifier drags and no
    # key for Resize or Close.
    "fvwm3": WindowManager(
        FRAME_DRAGS,
        resize_keys=Lacking("fvwm3's default configuration binds no key to Resize (its window-ops menu's "
                            "Resize follows the pointer)",
                            same_size(lambda s, win: s.key("alt+F8", "Right", "Right", "Return"))),
        maximise=("maximise button", title_button(1)),
        minimise=("iconify button", title_button(2)),
        modal_drags=True,
        barrier="_NET_WM_STATE_STICKY",  # it keeps "above" as a layer, not in the state
        keeps_room=True,  # its default configuration keeps a strip on the right
        close={"Alt+F4": Lacking("fvwm3's default configuration binds no key to Close",
                                 stays_open(press_alt_f4))}),
    # No title bar: a one-pixel border that moves the window with button 1;
    # Ctrl+Alt(+Shift)+H/J/K/L move and resize, Ctrl+Alt+X toggles
    # maximised, Ctrl+Alt+Escape closes. Its mouse resize grabs the server
    # until the button is up, which no test can drive (the pointer would
    # not move), so its keyboard resize stands for it.
    "evilwm": WindowManager(
        [Drag("right border", lambda s, win, f: (f[0] + f[2] - 1, f[1] + f[3] // 2), (40, 30), True),
         Drag("Alt + left button inside", inside, (-30, 20), True, 1, ("alt",))],
        resize_keys=["ctrl+alt+shift+l", "ctrl+alt+shift+l", "ctrl+alt+shift+j", "ctrl+alt+shift+j",
                     "ctrl+alt+shift+h", "ctrl+alt+shift+k"],
        maximise=("Ctrl+Alt+X", keys("ctrl+alt+x")),
        modal_drags=True,
        barrier="_NET_WM_DESKTOP",  # it has no "above" or "sticky" state
        minimise=Lacking("evilwm has no minimise (no iconify)", stays_normal),
        close={"Ctrl+Alt+Escape": keys("ctrl+alt+Escape"),
               "Alt+F4": Lacking("evilwm binds no Alt+F4", stays_open(press_alt_f4)),
               "close button": Lacking("evilwm " + NO_CLOSE_BUTTON, stays_open(click_top_right_of_title)),
               "window menu's Close": Lacking("evilwm has no window menu", no_menu)}),
    # The default rc.lua: Super with the left button moves, with the right
    # button resizes; Super+M toggles maximised, Super+F fullscreen, Super+N
    # minimises, Super+Shift+C closes. Its title bar's buttons are drawn
    # into the frame.
    "awesome": WindowManager(
        FRAME_DRAGS + [Drag("Super + right button inside", inside, (80, 60), False, 3, ("super",)),
                       Drag("Super + left button inside", inside, (-30, 20), True, 1, ("super",))],
        maximise=("Super+M", keys("super+m")),
        fullscreen=("Super+F", keys("super+f")),
        minimise=("Super+N", keys("super+n")),
        close={"Super+Shift+C": keys("super+shift+c"),
               "Alt+F4": Lacking("awesome binds no Alt+F4", stays_open(press_alt_f4)),
               "window menu's Close": Lacking("awesome has no window menu", no_menu)}),
    # No key bindings of its own (bbkeys adds them); its window menu is on
    # the title bar's right button.
    "blackbox": WindowManager(FRAME_DRAGS, maximise=("maximise button", maximise_button), minimise=ICONIFY_REQUEST,
                              barrier="_NET_WM_DESKTOP",  # it clears no "above" that it set
                              edges_move=True,  # the frame's top-left corner is its title bar's
                              close={"Alt+F4": Lacking("blackbox binds no keys (bbkeys does)",
                                                       stays_open(press_alt_f4))}),
    # No title bar: a border; Alt with the left button moves, with the middle
    # one resizes; Ctrl+Alt+H/J/K/L resize, Ctrl+Alt+M toggles maximised,
    # Ctrl+Alt+F fullscreen, Ctrl+Alt+X closes.
    "cwm": WindowManager(
        [Drag("Alt + left button inside", inside, (-30, 20), True, 1, ("alt",)),
         Drag("Alt + middle button inside", inside, (80, 60), False, 2, ("alt",))],
        resize_keys=["ctrl+alt+l", "ctrl+alt+l", "ctrl+alt+j", "ctrl+alt+j", "ctrl+alt+h", "ctrl+alt+k"],
        maximise=("Ctrl+Alt+M", keys("ctrl+alt+m")),
        fullscreen=("Ctrl+Alt+F", keys("ctrl+alt+f")),
        minimise=ICONIFY_REQUEST,
        modal_drags=True,
        moves_lag=True,  # under load it ends a move before the drag's last motion
        barrier="_NET_WM_STATE_STICKY",  # it has no "above"
        close={"Ctrl+Alt+X": keys("ctrl+alt+x"),
               "Alt+F4": Lacking("cwm binds no Alt+F4", stays_open(press_alt_f4)),
               "close button": Lacking("cwm " + NO_CLOSE_BUTTON, stays_open(click_top_right_of_title)),
               "window menu's Close": Lacking("cwm has no window menu", no_menu)}),
    # The default keys: Super+M toggles maximised, Super+F fullscreen, Super+Q
    # closes; no Alt+F4.
    "pekwm": WindowManager(FRAME_DRAGS, maximise=("Super+M", keys("super+m")), fullscreen=("Super+F", keys("super+f")),
                           minimise=ICONIFY_REQUEST,
                           modal_drags=True, moves_lag=True,
                           barrier="_NET_WM_STATE_STICKY",  # it keeps "above" as a layer, not in the state
                           close={"Super+Q": keys("super+q"),
                                  "Alt+F4": Lacking("pekwm binds no Alt+F4", stays_open(press_alt_f4))}),
    # Tiling, with its example bspwmrc and sxhkdrc: it floats a window that
    # maps with min = max; Super with the left button moves it, with the
    # middle button resizes it by its nearest side and with the right button
    # by its nearest corner (bspwm itself, applying no size hints);
    # Super+Alt+H/J/K/L grow it (bspc node -z), Super+F makes it full screen
    # and Super+S floating again, Super+W closes. No title bar, no maximise.
    "bspwm": WindowManager(
        [Drag("Super + left button inside", inside, (-30, 20), True, 1, ("super",)),
         Drag("Super + middle button inside", inside, (80, 60), False, 2, ("super",), held_while_down=False),
         Drag("Super + right button inside", inside, (80, 60), False, 3, ("super",), held_while_down=False)],
        moves_lag=True,  # under load it ends a move before the drag's last motion
        resize_keys=["super+alt+l", "super+alt+l", "super+alt+j", "super+alt+j"],
        # It keeps a requested state it does not support in the window's
        # state, and the window as it was.
        maximise=Lacking("bspwm has no maximise", same_size(lambda s, win: s.request_maximised(win.client, True))),
        fullscreen=("Super+F", fullscreen_and_floating("super+f", "super+s")),
        minimise=Lacking("bspwm takes no iconify request, and its example binds no key to hide a window",
                         stays_normal),
        close={"Super+W": keys("super+w"),
               "Alt+F4": Lacking("bspwm's example binds no Alt+F4", stays_open(press_alt_f4)),
               "close button": Lacking("bspwm " + NO_CLOSE_BUTTON, stays_open(click_top_right_of_title)),
               "window menu's Close": Lacking("bspwm has no window menu", no_menu)},
        modal_drags=True,  # it sets no state while it tracks the pointer
        barrier="_NET_WM_STATE_STICKY"),  # "above" is a layer it does not show in the state
    # The configuration of desktop.I3_CONFIG: Mod1 (Alt) with the right
    # button resizes a floating window, Mod1+r enters the resize mode,
    # Mod1+f toggles fullscreen, Mod1+Shift+q closes.
    "i3": WindowManager(
        FRAME_DRAGS + [Drag("Alt + right button inside", inside, (80, 60), False, 3, ("alt",)),
                       Drag("Alt + left button inside", inside, (-30, 20), True, 1, ("alt",))],
        resize_keys=["alt+r", "Right", "Right", "Down", "Down", "Escape"],
        maximise=Lacking("i3 has no maximise: a floating window stays as it is", floating_not_maximised),
        fullscreen=("Alt+F", keys("alt+f")),
        barrier="_NET_WM_STATE_STICKY",  # no "above"; a window it floats stays floating
        edges_move=True,  # a floating window's top-left corner is its title bar's
        minimise=Lacking("i3 has no minimise", stays_normal),
        close={"Alt+Shift+Q": keys("alt+shift+q"),
               "Alt+F4": Lacking("i3 binds no Alt+F4", stays_open(press_alt_f4)),
               "close button": Lacking("i3 " + NO_CLOSE_BUTTON, stays_open(click_top_right_of_title)),
               "window menu's Close": Lacking("i3 has no window menu", no_menu)}),
}
