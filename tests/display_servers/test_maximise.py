"""Maximising, restoring and dragging the fixed frame.

Maximised, the client area fills the screen while everything in it stays
where it was: the 587 by 404 top-left part shows exactly what it showed
before, the rest is navy. Restoring brings back the designed size and place.
Fullscreen, the same. Dragging the frame's edges or a modifier drag
inside the window never changes the size, not even while the button is
down; the title bar still moves the window. The keyboard resize never
makes the window larger than the screen and ends at the designed size. Minimised and
brought back, the window is as it was. Each window manager with its own
gestures and commands (window_managers.py).

    test_maximise.py PROGRAM [--wm WINDOW_MANAGER] [--stock STOCK_WINDOW]
"""


import session
import window_managers
from controls import CLIENT_SIZE, FRAME_TOP_LEFT, NAVY
from session import first_difference, poll

W, H = CLIENT_SIZE


def by_request(s, win, on):
    s.request_maximised(win.client, on)


MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
FULLSCREEN = {"_NET_WM_STATE_FULLSCREEN"}


def ways_to_grow():
    """(name, way, the state it sets) for the session's window manager, or
    (name, Lacking, None): a task bar's request and the window manager's
    own command to maximise, and its fullscreen command."""
    row = window_managers.WINDOW_MANAGERS[session.WM]
    if isinstance(row.maximise, window_managers.Lacking):
        ways = [("state request", row.maximise, None), ("its maximise command", row.maximise, None)]
    else:
        ways = [("state request", by_request, MAXIMISED), (row.maximise[0], row.maximise[1], MAXIMISED)]
    if row.fullscreen:
        ways.append((row.fullscreen[0], row.fullscreen[1], FULLSCREEN))
    return ways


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
        if window_managers.WINDOW_MANAGERS[session.WM].maps_maximised:
            self.restore_from_the_map(app)
        win = app.focused_window()  # compared before and after: the focus mark must show in both
        self.assertEqual((win.frame_top_left, win.client_area), (FRAME_TOP_LEFT, CLIENT_SIZE), repr(win))
        return app, win

    def test_maximise_and_restore(self):
        s = self.session
        for name, way, state in ways_to_grow():
            with self.subTest(name):
                if isinstance(way, window_managers.Lacking):
                    self.skip_lacking(way)
                app, normal = self.start()
                before = steady_crop(s, *normal.origin, W, H)

                way(s, normal, True)
                grown = poll(lambda: self.grown(app), f"the window to grow ({name})")
                poll(lambda: uncovered_is_navy(s.shot(), grown),
                     "the uncovered client area to be navy (pixels that are not)")
                grown = app.window()
                shot = s.shot()
                print(f"{session.WM}, {name}: normal {normal}; grown {grown}")
                self.assertIsNone(first_difference(shot.crop(*grown.origin, W, H), before, W),
                                  f"grown, the designed part differs at (x, y, now, before); {grown}")
                self.assertEqual(s.net_wm_state(grown.client) & state, state)
                self.assertTrue(self.fills_work_area(grown, way), f"{grown} does not fill the work area "
                                f"{s.x.cardinals(s.x.root, '_NET_WORKAREA')}")

                way(s, grown, False)
                restored = poll(lambda: self.restored(app), f"the window to be restored ({name})")
                shot = s.shot()
                self.assertIsNone(first_difference(shot.crop(*restored.origin, W, H), before, W),
                                  f"restored, the client area differs at (x, y, now, before); {restored}")
                # The next way starts with this window gone: two windows of
                # the program in one place would make the screenshots
                # depend on which the window manager stacks on top.
                app.stop()

    def restore_from_the_map(self, app):
        """A window the window manager maximised as it mapped it shows
        grown, navy beyond the picture, and restored, as a task bar asks, it
        is at its designed size and place."""
        s = self.session
        grown = poll(lambda: self.grown(app), "the window to map grown")
        poll(lambda: uncovered_is_navy(s.shot(), grown), "the uncovered client area to be navy (pixels that are not)")
        grown = app.window()
        print(f"{session.WM}, mapped: {grown}")
        self.assertEqual(s.net_wm_state(grown.client) & MAXIMISED, MAXIMISED)
        self.assertTrue(self.fills_work_area(grown), f"{grown} does not fill the work area")
        by_request(s, grown, False)
        poll(lambda: self.restored(app), "the window mapped maximised to be restored")

    def fills_work_area(self, win, way=None):
        """Whether the frame fills the work area (or, fullscreen, the
        screen), to a border's width, as the window manager reports it:
        its _NET_WORKAREA, or where it publishes none, the screen less what
        its bars reserve; where it keeps room of its own besides
        (`keeps_room`), as the stock window's frame fills it, grown the same
        `way`."""
        s = self.session
        reported = s.x.cardinals(s.x.root, "_NET_WORKAREA")
        area = (reported or self.unreserved())[:4]
        screen = (0, 0, *s.screen)
        frame = self.frame_of(win)
        near = lambda a, b: all(abs(p - q) <= 6 for p, q in zip(a, b))  # noqa: E731
        if near(frame, area) or near(frame, screen) or near(win.client_geometry, screen):
            return True
        return (way is not None and window_managers.WINDOW_MANAGERS[session.WM].keeps_room and not reported
                and session.STOCK is not None and near(frame, self.stock_grown(way)))

    def frame_of(self, win):
        """(x, y, width, height) of the window with its frame; where the
        window manager declares no frame extents, the frame window's
        outline."""
        if win.frame_extents is None:
            return self.session.frame_outline(win)
        x, y, w, h = win.client_geometry
        left, right, top, bottom = win.frame_extents
        return (x - left, y - top, w + left + right, h + top + bottom)

    def stock_grown(self, way):
        """The frame of the stock window, grown `way`."""
        s = self.session
        stock = s.start(session.STOCK)
        try:
            normal = stock.window()
            s.x.client_message(normal.client, "_NET_ACTIVE_WINDOW", [2, 0, 0])
            poll(lambda: s.x.cardinal(s.x.root, "_NET_ACTIVE_WINDOW") == normal.client,
                 "the stock window to become the active window")
            way(s, normal, True)
            grown = poll(lambda: (lambda now: (now.client_area != normal.client_area, now))(stock.window()),
                         "the stock window to grow")
            return self.frame_of(grown)
        finally:
            stock.stop()

    def unreserved(self):
        """The screen less the edges that mapped top-level windows reserve
        (_NET_WM_STRUT_PARTIAL or _NET_WM_STRUT: left, right, top, bottom)."""
        s = self.session
        left = right = top = bottom = 0
        for window in s.viewable_top_levels():
            for client in [window, *s.x.descendants(window)]:
                strut = (s.x.cardinals(client, "_NET_WM_STRUT_PARTIAL") or s.x.cardinals(client, "_NET_WM_STRUT")
                         or [0, 0, 0, 0])
                left, right = max(left, strut[0]), max(right, strut[1])
                top, bottom = max(top, strut[2]), max(bottom, strut[3])
        return [left, top, s.screen[0] - left - right, s.screen[1] - top - bottom]

    def test_minimise_and_restore(self):
        """Minimised the window goes from the screen; brought back, as a
        task bar does, it shows the same size, place and pixels."""
        s = self.session
        row = window_managers.WINDOW_MANAGERS[session.WM]
        if isinstance(row.minimise, window_managers.Lacking):
            with self.subTest("its minimise command"):
                self.skip_lacking(row.minimise)
            return
        name, way = row.minimise
        with self.subTest(name):
            app, normal = self.start()
            before = steady_crop(s, *normal.origin, W, H)
            way(s, normal)
            poll(lambda: (s.x.cardinal(normal.client, "WM_STATE") == 3, s.x.cardinal(normal.client, "WM_STATE")),
                 f"the window to be iconic after {name}")
            s.x.client_message(normal.client, "_NET_ACTIVE_WINDOW", [2, 0, 0])
            restored = poll(lambda: self.restored(app), "the window to be back after _NET_ACTIVE_WINDOW")
            self.assertEqual(s.x.cardinal(normal.client, "WM_STATE"), 1)
            # A compositing window manager fades the window back in: the
            # pixels are awaited, not taken at the first still moment.
            def same_pixels():
                difference = first_difference(s.shot().crop(*restored.origin, W, H), before, W)
                return difference is None, difference
            poll(same_pixels, f"brought back, the client area to show what it showed (x, y, now, before); {restored}")

    def grown(self, app):
        win = app.window()
        return win.client_area[0] > W and win.client_area[1] > H, win

    def restored(self, app):
        win = app.window()
        return (win.frame_top_left, win.client_area) == (FRAME_TOP_LEFT, CLIENT_SIZE), win

    def test_frame_drags(self):
        """The window manager's table of drags, in order on one window: the
        title bar moves it, the frame's edges and corners and the modifier
        drags inside it do not resize it, during the drag either;
        maximising and restoring afterwards brings back the designed size
        at the place the window was moved to."""
        s = self.session
        row = window_managers.WINDOW_MANAGERS[session.WM]
        app, win = self.start()
        steps = 4
        for drag in row.drags:
            with self.subTest(drag.name):
                before = app.window()
                # The frame window's own outline: where the window manager
                # takes a press as one on the edges (mutter's lie outside
                # what it draws).
                x, y = drag.start(s, before, s.frame_outline(before))
                dx, dy = drag.offset
                path = [(x + dx * i // steps, y + dy * i // steps) for i in range(1, steps + 1)]
                during = s.drag((x, y), *path, button=drag.button, modifiers=drag.modifiers,
                                sample=lambda: s.size(win.client), barrier=None if row.modal_drags else win.client)
                s.xdotool("mousemove", "--sync", 0, 0)
                s.wm_barrier(win.client)
                if drag.held_while_down:
                    after = app.window()
                else:
                    # The window answers the size the drag ended at.
                    after = poll(lambda: (lambda now: (now.client_area == CLIENT_SIZE, now))(app.window()),
                                 f"the designed size after {drag.name}")
                print(f"{session.WM}, drag {drag.name} by ({dx}, {dy}): client window "
                      f"{before.client_geometry} -> during {during} -> {after.client_geometry}")
                if drag.held_while_down:
                    self.assertEqual(during, [win.client_geometry[2:]] * steps, "sizes while the button was down")
                self.assertEqual(after.client_area, CLIENT_SIZE, repr(after))
                moved = (before.frame_top_left[0] + dx, before.frame_top_left[1] + dy)
                if row.moves_lag:
                    # The window must have followed the pointer, if not all
                    # the way (fluxbox, pekwm).
                    self.assertTrue(followed(before.frame_top_left, after.frame_top_left, dx, dy)
                                    or (not drag.moves and after.frame_top_left == before.frame_top_left),
                                    repr(after))
                    continue
                places = [moved] if drag.moves else [before.frame_top_left, *([moved] if row.edges_move else [])]
                self.assertIn(after.frame_top_left, places, repr(after))

        moved = app.window()
        grow = [(way, state) for name, way, state in ways_to_grow() if state][:1]
        if not grow:
            return
        way, _ = grow[0]
        way(s, moved, True)
        poll(lambda: self.grown(app), "the window to grow after the drags")
        way(s, app.window(), False)

        def restored_where_moved():
            now = app.window()
            return (now.client_area == CLIENT_SIZE and now.frame_top_left == moved.frame_top_left), now
        restored = poll(restored_where_moved, f"the designed size at {moved.frame_top_left} after restoring")
        print(f"{session.WM}, grown and restored after the drags: {restored}")

    def test_keyboard_resize(self):
        """The window manager's keyboard resize, key by key, never makes the
        window larger than the screen, and leaves it at its designed size
        and place."""
        s = self.session
        row = window_managers.WINDOW_MANAGERS[session.WM]
        if row.resize_keys is None:
            return
        with self.subTest("keyboard resize"):
            if isinstance(row.resize_keys, window_managers.Lacking):
                self.skip_lacking(row.resize_keys)
            app, win = self.start()
            # Where the window manager answers no request in its keyboard
            # resize, each size is read as it is, and the barrier follows
            # the last key.
            barrier = None if row.modal_keys else win.client
            sizes = []
            try:
                for key in row.resize_keys:
                    sizes += s.keys(key, sample=lambda: s.size(win.client), barrier=barrier)
                    w, h = sizes[-1]
                    self.assertTrue(w <= s.screen[0] and h <= s.screen[1],
                                    f"larger than the screen after {key}: {sizes}")
            finally:
                s.xdotool("key", "Escape")  # out of the resize mode, also after a failure
            s.wm_barrier(win.client)

            def designed():
                now = app.window()
                return (now.frame_top_left, now.client_area) == (win.frame_top_left, CLIENT_SIZE), now
            after = poll(designed, f"the designed size at {win.frame_top_left} after the keys")
            print(f"{session.WM}, keys {row.resize_keys}: client window {win.client_geometry} -> {sizes} -> "
                  f"{after.client_geometry}")

if __name__ == "__main__":
    session.main()
