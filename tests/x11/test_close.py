"""Every way of closing the window ends the program at once, with exit code
0, and shows no window on the way.

    test_close.py PROGRAM [--wm WINDOW_MANAGER]
"""


import controls
import session
from session import TimedOut, poll


def alt_f4(s, win):
    # The raw key codes, as a keyboard sends them: mutter does not take
    # xdotool's Alt+F4 for its shortcut.
    s.x.chord(s.x.keycode("Alt_L"), s.x.keycode("F4"))


def close_button(s, win):
    # The rightmost title-bar button under both window managers' defaults.
    s.click(*s.title_button(win.client, from_right=0))


# Window managers that bind no key to the window menu. Each opens it on a
# right click on the title bar, and Close is its last item.
MENU_BY_TITLE_BAR = {"kwin_x11", "fluxbox"}


def window_menu(s, win):
    before = set(s.viewable_top_levels())
    if session.WM in MENU_BY_TITLE_BAR:
        x, y, w, _ = win.client_geometry
        s.click(x + w // 3, y - win.frame_extents[2] // 2, button=3)
        choose_close = ["Up", "Return"]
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
    poll(menu_painted, "the window menu to be shown")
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


# Ways a window manager does not offer. Mutter leaves the window menu to
# GNOME Shell: on its own it shows none.
UNAVAILABLE = {"mutter": {"window menu's Close"}}


class Close(session.SessionTestCase):
    def test_every_way_of_closing(self):
        s = self.session
        for name, way in WAYS:
            if name in UNAVAILABLE.get(session.WM, ()):
                continue
            with self.subTest(name):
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
