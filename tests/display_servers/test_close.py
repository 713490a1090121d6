"""Every way of closing the window ends the program at once, with exit code
0, and shows no window on the way.

Each window manager with its own ways besides, and without the ones it
lacks (window_managers.py).

    test_close.py PROGRAM [--wm WINDOW_MANAGER] [--stock STOCK_WINDOW]
"""


import controls
import session
import window_managers
from session import TimedOut, poll


def alt_f4(s, win):
    # The raw key codes, as a keyboard sends them: mutter does not take
    # xdotool's Alt+F4 for its shortcut.
    s.x.chord(s.x.keycode("Alt_L"), s.x.keycode("F4"))


def close_button(s, win):
    # The rightmost title-bar button under both window managers' defaults.
    s.click(*s.title_button(win.client, from_right=0))


# Window managers that bind no key to the window menu. Each opens it on a
# right click on the title bar, and Up goes to Close: from no item to the
# last one, or under fvwm3 from "More...", its last, below Close.
MENU_BY_TITLE_BAR = {"kwin_x11": ["Up", "Return"], "fluxbox": ["Up", "Return"], "fvwm3": ["Up", "Return"],
                     "blackbox": ["Up", "Return"]}
# Window managers that open the window menu with a key of their own, and the
# keys from there to Close: pekwm's Super+W, whose last item is Kill.
MENU_BY_KEY = {"pekwm": ("super+w", ["Up", "Up", "Return"])}
# Window managers whose menu takes keys only with the pointer in it: it goes
# to the last item ("More..." under fvwm3), and Up from there is Close.
MENU_KEYS_UNDER_POINTER = {"fvwm3"}


def window_menu(s, win):
    before = set(s.viewable_top_levels())
    if session.WM in MENU_BY_TITLE_BAR:
        x, y, w, _ = win.client_geometry
        s.click(x + w // 3, y - s.title_height(win) // 2, button=3)
        choose_close = MENU_BY_TITLE_BAR[session.WM]
    elif session.WM in MENU_BY_KEY:
        key, choose_close = MENU_BY_KEY[session.WM]
        s.key(key)
    else:
        s.key("alt+space")
        choose_close = ["c"]  # "_Close" under xfwm4, openbox and icewm

    def menu_painted():
        # The menu: a new window on the screen, smaller than it (window
        # managers also map full-screen input windows), with its items drawn.
        new = set(s.viewable_top_levels()) - before
        shot = s.shot()
        seen = []
        for window in new:
            x, y, w, h = s.geometry(window)
            seen.append((x, y, w, h))
            if x >= 0 and y >= 0 and 20 < w < shot.width and 20 < h < shot.height:
                pixels = shot.crop(x, y, w, h)
                if len(set(pixels[i:i + 3] for i in range(0, len(pixels), 3))) > 2:
                    return True, window
        return False, seen
    menu = poll(menu_painted, "the window menu to be shown")
    if session.WM in MENU_KEYS_UNDER_POINTER:
        x, y, w, h = s.geometry(menu)
        s.xdotool("mousemove", "--sync", x + w // 2, y + h - 6)
    s.key(*choose_close)


def net_close_window(s, win):
    # What a task bar or pager sends: the window manager asks the window.
    s.x.client_message(win.client, "_NET_CLOSE_WINDOW", [0, 2])


def wm_delete_window(s, win):
    s.x.client_message(win.client, "WM_PROTOCOLS", [s.x.atom("WM_DELETE_WINDOW"), 0], to_root=False)


def exit_on_menu_bar(s, win):
    x, y, _, _ = win.client_geometry
    s.click(x + 20, y + win.menu_height // 2)  # "Выход", the bar's only item


def ctrl_q(s, win):
    s.key("ctrl+q")


def ctrl_q_on_a_choice(s, win):
    # The focus on a colour choice rather than on a push button.
    s.click(*win.at(*controls.button("4 полосы")))
    s.click(*win.at(*controls.choice(1, "Желтый")))
    s.key("ctrl+q")


WAYS = [
    ("Alt+F4", alt_f4),
    ("close button", close_button),
    ("window menu's Close", window_menu),
    ("_NET_CLOSE_WINDOW", net_close_window),
    ("WM_DELETE_WINDOW", wm_delete_window),
    ("Выход on the menu bar", exit_on_menu_bar),
    ("Ctrl+Q", ctrl_q),
    ("Ctrl+Q with a choice focused", ctrl_q_on_a_choice),
]


class Close(session.SessionTestCase):
    def test_every_way_of_closing(self):
        s = self.session
        own = window_managers.WINDOW_MANAGERS[session.WM].close
        ways = [(name, own.get(name, way)) for name, way in WAYS]
        ways += [(name, way) for name, way in own.items() if name not in dict(WAYS)]
        for name, way in ways:
            with self.subTest(name):
                if isinstance(way, window_managers.Lacking):
                    self.skip_lacking(way)
                app = s.start(session.PROGRAM)
                self.addCleanup(app.stop)
                win = app.focused_window()
                way(s, win)

                def ended_or_new_window():
                    if not app.running():
                        return True, "ended"
                    others = [w for w in s.windows_of(app.pid) if w != win.client]
                    return bool(others), others
                try:
                    outcome = poll(ended_or_new_window, f"the program to end after {name}")
                except TimedOut as e:
                    raise AssertionError(f"{e}; the program's output: {app.log()!r}; the window manager's: "
                                         f"{s.log_of('wm')!r}") from None
                self.assertEqual(outcome, "ended", f"{name}: the program showed windows {outcome}")
                self.assertEqual(app.wait_exit(), 0, f"{name}: output {app.log()!r}")

if __name__ == "__main__":
    session.main()
