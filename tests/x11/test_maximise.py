"""Maximising, restoring and dragging the fixed frame.

Maximised, the client area fills the screen while everything in it stays
where it was: the 587 by 404 top-left part shows exactly what it showed
before, the rest is navy. Restoring brings back the designed size and place.
Dragging the frame's edges never changes the size, not even while the
button is down; the title bar still moves the window.

    test_maximise.py PROGRAM [--wm WINDOW_MANAGER]
"""


import session
from controls import CLIENT_SIZE, FRAME_TOP_LEFT, NAVY
from session import first_difference, poll

W, H = CLIENT_SIZE


def by_request(s, win, on):
    s.request_maximised(win.client, on)


def by_button(s, win, on):
    # The maximise button is the second from the right under the window
    # managers' default layouts; it toggles. Where the window manager draws
    # its buttons into the frame (mutter, whose GNOME layout has none, and
    # kwin), a double-click on the title bar maximises and restores.
    if not s.title_buttons(win.client):
        x, y, w, _ = win.client_geometry
        s.xdotool("mousemove", "--sync", x + w // 3, y - win.frame_extents[2] // 2, "click", "--repeat", 2, 1)
    else:
        s.click(*s.title_button(win.client, from_right=1))
    s.xdotool("mousemove", "--sync", 0, 0)


WAYS = [
    ("state request", by_request),
    ("maximise button", by_button),
]


def steady_crop(s, x, y, w, h):
    """The rectangle's pixels once two screenshots in a row agree on them:
    mutter fades a new window in."""
    last = []

    def same():
        crop = s.shot().crop(x, y, w, h)
        ok = last == [crop]
        last[:] = [crop]
        return ok, crop
    return poll(same, "the screen to hold still")


def uncovered_is_navy(shot, win):
    """Whether the client area outside the designed 587 by 404 is all navy,
    and how many pixels are not."""
    ox, oy = win.origin
    cw, ch = win.client_area
    right = shot.crop(ox + W, oy, cw - W, ch)
    below = shot.crop(ox, oy + H, W, ch - H)
    bad = sum(1 for data in (right, below) for i in range(0, len(data), 3) if data[i:i + 3] != bytes(NAVY))
    return bad == 0, bad


def followed(start, end, dx, dy):
    """Whether a window moved from `start` to `end` with a pointer that moved
    by (dx, dy): the same way, at least half as far and no further."""
    return all(abs(d) <= 1 if w == 0 else d * w > 0 and abs(w) <= 2 * abs(d) <= 2 * abs(w)
               for d, w in ((end[0] - start[0], dx), (end[1] - start[1], dy)))


class Maximise(session.SessionTestCase):
    maxDiff = None

    def start(self):
        s = self.session
        app = s.start(session.PROGRAM)
        self.addCleanup(app.stop)
        win = app.focused_window()  # compared before and after: the focus mark must show in both
        self.assertEqual((win.frame_top_left, win.client_area), (FRAME_TOP_LEFT, CLIENT_SIZE), repr(win))
        return app, win

    def test_maximise_and_restore(self):
        s = self.session
        for name, way in WAYS:
            with self.subTest(name):
                app, normal = self.start()
                before = steady_crop(s, *normal.origin, W, H)

                way(s, normal, True)
                maximised = poll(lambda: self.grown(app), f"the window to be maximised ({name})")
                poll(lambda: uncovered_is_navy(s.shot(), maximised),
                     "the uncovered client area to be navy (pixels that are not)")
                shot = s.shot()
                print(f"{session.WM}, {name}: normal {normal}; maximised {maximised}")
                self.assertIsNone(first_difference(shot.crop(*maximised.origin, W, H), before, W),
                                  f"maximised, the designed part differs at (x, y, now, before); {maximised}")
                self.assertEqual(s.net_wm_state(maximised.client) & {"_NET_WM_STATE_MAXIMIZED_VERT",
                                                                     "_NET_WM_STATE_MAXIMIZED_HORZ"},
                                 {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"})

                way(s, maximised, False)
                restored = poll(lambda: self.restored(app), f"the window to be restored ({name})")
                shot = s.shot()
                self.assertIsNone(first_difference(shot.crop(*restored.origin, W, H), before, W),
                                  f"restored, the client area differs at (x, y, now, before); {restored}")
                # The next way starts with this window gone: two windows of
                # the program in one place would make the screenshots
                # depend on which the window manager stacks on top.
                app.stop()

    def grown(self, app):
        win = app.window()
        return win.client_area[0] > W and win.client_area[1] > H, win

    def restored(self, app):
        win = app.window()
        return (win.frame_top_left, win.client_area) == (FRAME_TOP_LEFT, CLIENT_SIZE), win

    def test_frame_drags(self):
        """A table of drags, in order on one window: the title bar moves it,
        the frame's edges and corners do not resize it, during the drag
        either; maximising and restoring afterwards brings back the designed
        size at the place the window was moved to."""
        s = self.session
        app, win = self.start()
        # The frame window's own geometry: where the window manager takes a
        # press as one on the edges (mutter's lie outside what it draws).
        drags = [
            # name, start point from the frame window (x, y, w, h), pointer offset, moves the window
            ("title bar", lambda f: (f[0] + f[2] // 2, win.client_geometry[1] - win.frame_extents[2] // 2),
             (30, 20), True),
            ("bottom-right corner", lambda f: (f[0] + f[2] - 2, f[1] + f[3] - 2), (80, 60), False),
            ("right edge", lambda f: (f[0] + f[2] - 1, f[1] + f[3] // 2), (90, 0), False),
            ("left edge", lambda f: (f[0], f[1] + f[3] // 2), (-80, 10), False),
            ("top-left corner", lambda f: (f[0], f[1]), (-40, -30), False),
        ]
        steps = 4
        for name, start, (dx, dy), moves in drags:
            with self.subTest(name):
                before = app.window()
                x, y = start(s.geometry(win.frame))
                path = [(x + dx * i // steps, y + dy * i // steps) for i in range(1, steps + 1)]
                during = s.drag((x, y), *path, sample=lambda: s.size(win.client), barrier=win.client)
                s.xdotool("mousemove", "--sync", 0, 0)
                s.wm_barrier(win.client)
                after = app.window()
                print(f"{session.WM}, drag on the {name} by ({dx}, {dy}): client window "
                      f"{before.client_geometry} -> during {during} -> {after.client_geometry}")
                self.assertEqual(during, [win.client_geometry[2:]] * steps, "sizes while the button was down")
                self.assertEqual(after.client_area, CLIENT_SIZE, repr(after))
                moved = (before.frame_top_left[0] + dx, before.frame_top_left[1] + dy)
                if session.WM == "fluxbox":
                    # Fluxbox lets a window it moves lag behind the pointer:
                    # the window must have followed it, if not all the way.
                    self.assertTrue(followed(before.frame_top_left, after.frame_top_left, dx, dy)
                                    or (not moves and after.frame_top_left == before.frame_top_left), repr(after))
                    continue
                # xfwm4 moves a window that it may not resize by its edges too.
                places = [moved] if moves else [before.frame_top_left, moved]
                self.assertIn(after.frame_top_left, places, repr(after))

        moved = app.window()
        s.request_maximised(win.client, True)
        poll(lambda: self.grown(app), "the window to be maximised after the drags")
        s.request_maximised(win.client, False)
        def restored_where_moved():
            now = app.window()
            return (now.client_area == CLIENT_SIZE and now.frame_top_left == moved.frame_top_left), now
        restored = poll(restored_where_moved, f"the designed size at {moved.frame_top_left} after restoring")
        print(f"{session.WM}, maximised and restored after the drags: {restored}")


if __name__ == "__main__":
    session.main()
