"""What is on the screen is exactly what the star windows hold.

The program, started with ZELVI_TEST_HOOKS=1, lets everything it has drawn
reach the screen, stops, and writes its MDI area as drawn afresh from the
views' surfaces; the screen read meanwhile must equal it pixel for pixel:
no star left behind or missing, nothing painted over a window in front.
This after the things people do with windows, with few stars (where only
the parts that changed are presented) and many, fast and slow timers.
"""

import contextlib
import os
import subprocess
import tempfile
import time
import unittest

from zelvi_e2e import crop, differing, screen_snapshot, Session, wait_for, write_png

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

# Snapshots per step, apart by a few frames of a 10 ms timer; the faults show
# within a second.
SNAPSHOTS = 2
APART = 0.25

# The star windows of each session, made in this order: (stars, period in
# ms); None keeps what a new window starts with (500 stars, 200 ms). Between
# them the two sessions have 40 and 1000 stars at 10 ms and at the default
# period, with Smooth on and off.
SESSIONS = {
    "smooth_on": (True, [(40, 10), (1000, None), (None, None)]),
    "smooth_off": (False, [(40, 10), (1000, 10), (40, None)]),
}


def inside(rect, x, y):
    return rect["x"] <= x < rect["x"] + rect["width"] and rect["y"] <= y < rect["y"] + rect["height"]


def differing_pixels(shot, expected, mdi):
    """Screen points inside the MDI area where the screen and the drawing differ."""
    return differing(shot, expected, (mdi["x"], mdi["y"]))


def where(point, layout):
    """What a person sees at a screen point: the star area or the frame of the
    window in front there, or the empty background."""
    for view in reversed(layout["views"]):  # topmost first
        if view["visible"] and inside(view["frame"], *point):
            if inside(view, *point):
                return "star area of %s (stars left behind, cut or missing)" % view["title"]
            return "title bar or frame of %s (star pixels or black painted over it)" % view["title"]
    return "empty background of the main window"


def save_images(folder, shot, expected, mdi, points):
    width, height, want = expected
    got = crop(shot, (mdi["x"], mdi["y"], width, height))
    write_png(os.path.join(folder, "screen.png"), got)
    write_png(os.path.join(folder, "expected.png"), expected)
    # The drawing dimmed, with the differing pixels in red.
    marked = bytearray(b // 3 for b in want)
    for x, y in points:
        i = ((y - mdi["y"]) * width + (x - mdi["x"])) * 3
        marked[i:i + 3] = b"\xff\x00\x00"
    write_png(os.path.join(folder, "differences.png"), (width, height, bytes(marked)))


class Screen(unittest.TestCase):
    def session(self, size="1280x800", backing_store=True):
        s = Session(ZELVI, size=size, backing_store=backing_store)
        s.env["ZELVI_TEST_HOOKS"] = "1"
        self.width, self.height = (int(v) for v in size.split("x"))
        return s

    # Driving the program as a person

    def start(self, s):
        s.start()
        self.main = s.wait_window("^Zelvi - Zelvi1$")
        s.activate(self.main)

    def dialog(self, s, keys, title, value):
        s.activate(self.main)
        s.key(*keys)
        wid = s.wait_window("^%s$" % title)
        s.activate(wid)
        s.key("ctrl+a")
        s.type(str(value))
        s.key("Return")
        wait_for(lambda: not s.window_ids("^%s$" % title), timeout=60,
                 what="the %s dialog to close" % title, session=s)

    def configure(self, s, stars, period):
        """Stars > Density and Stars > Velocity for the active window."""
        if stars is not None:
            self.dialog(s, ("alt+s", "d"), "Star Density", stars)
        if period is not None:
            self.dialog(s, ("alt+s", "v"), "Star Velocity", period)

    def toggle_smooth(self, s):
        # Stars > Smooth, the sixth item, which has no access key.
        s.activate(self.main)
        s.key("alt+s", *["Down"] * 5, "Return")

    def make_windows(self, s, windows, smooth):
        if not smooth:
            self.toggle_smooth(s)  # Smooth starts on
        for n, (stars, period) in enumerate(windows, 1):
            if n > 1:
                s.activate(self.main)
                s.key("ctrl+n")
                s.wait_window("^Zelvi - Zelvi%d$" % n)
            self.configure(s, stars, period)

    @contextlib.contextmanager
    def window_in_front(self, s, width, height, x, y):
        """Another program's window at the given place while the block runs;
        yields its id, and returns once it is gone."""
        other = subprocess.Popen(
            ["xmessage", "-geometry", "%dx%d+%d+%d" % (width, height, x, y), "a window in front"],
            env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            yield s.wait_window("^xmessage$")
        finally:
            other.terminate()
            other.wait(timeout=10)
        wait_for(lambda: not s.window_ids("^xmessage$"), timeout=60,
                 what="the window in front gone", session=s)

    def pointer_away(self, s):
        # No hover highlight on a title-bar button
        s.move(0, self.height - 1)

    def title_button(self, view, from_right):
        """A title-bar button of a star window: 0 close, 1 maximise, 2 minimise."""
        frame = view["frame"]
        return (frame["x"] + frame["width"] - 16 - 20 * from_right, (frame["y"] + view["y"]) // 2)

    def scroll_to_the_end_of(self, s):
        """An action that drags each scroll bar's thumb of the client area from
        its start past the far end; the windows reach past a smaller main window."""
        def act():
            layout = self.snapshot(s)[2]
            mdi, seen = layout["mdi"], layout["viewport"]
            bars = []
            if seen["height"] < mdi["height"]:
                t = mdi["y"] + mdi["height"] - (seen["y"] + seen["height"])
                y = seen["y"] + seen["height"] + t // 2
                bars.append(((seen["x"] + t + 6, y), (mdi["x"] + mdi["width"] + 200, y)))
            if seen["width"] < mdi["width"]:
                t = mdi["x"] + mdi["width"] - (seen["x"] + seen["width"])
                x = seen["x"] + seen["width"] + t // 2
                bars.append(((x, seen["y"] + t + 6), (x, mdi["y"] + mdi["height"] + 200)))
            self.assertTrue(bars, "no scroll bar where star windows reach past the client "
                            "area: %s" % layout)
            before = [v["frame"] for v in layout["views"]]
            for (x, y), (to_x, to_y) in bars:
                s.move(x, y)
                s.run("xdotool", "mousedown", "1")
                try:
                    for f in (1, 3, 6, 10):
                        s.run("xdotool", "mousemove", str(x + (to_x - x) * f // 10),
                              str(y + (to_y - y) * f // 10))
                        time.sleep(0.05)
                finally:
                    s.run("xdotool", "mouseup", "1")
            wait_for(lambda: [v["frame"] for v in self.snapshot(s)[2]["views"]] != before,
                         timeout=60, what="the star windows scrolled", session=s)
        return act

    def active_view(self, layout):
        return layout["views"][-1]

    # What is checked

    def snapshot(self, s):
        self.pointer_away(s)
        return screen_snapshot(s, os.path.join(s.tmp, "snapshot"))

    def check_screen(self, s, step, count=SNAPSHOTS):
        """Takes snapshots a little apart; fails on the first whose screen
        differs from what the windows hold. Returns the last layout."""
        layout = None
        for n in range(1, count + 1):
            if n > 1:
                time.sleep(APART)
            shot, expected, layout = self.snapshot(s)
            points = differing_pixels(shot, expected, layout["mdi"])
            if not points:
                continue
            folder = tempfile.mkdtemp(prefix="zelvi-screen-")
            save_images(folder, shot, expected, layout["mdi"], points)
            places = {}
            for p in points:
                places.setdefault(where(p, layout), []).append(p)
            detail = "; ".join("%d on the %s, first at %s" % (len(ps), place, ps[0])
                               for place, ps in sorted(places.items(), key=lambda i: -len(i[1])))
            self.fail("%s, snapshot %d of %d: %d pixels on the screen are not what the star "
                      "windows hold: %s. Images in %s" % (step, n, count, len(points), detail,
                                                          folder))
        return layout

    def settle(self, s):
        # Lets the window manager's and the X server's events arrive: until
        # two snapshots in a row find every window where it was, which on a
        # loaded machine takes longer than a moment. The snapshot then
        # delivers whatever is still queued.
        time.sleep(0.4)
        last = []

        def unchanged():
            layout = self.snapshot(s)[2]
            same = bool(last) and layout == last[-1]
            last.append(layout)
            return same

        wait_for(unchanged, timeout=60, interval=0.2, what="the windows to settle", session=s)

    def assert_cascaded(self, layout, step):
        views = layout["views"]
        mdi = layout["mdi"]
        for v in views:
            self.assertTrue(
                v["width"] >= mdi["width"] // 2 and v["height"] >= mdi["height"] // 2,
                "%s: star window %s is %d x %d pixels in a %d x %d area; each window of a "
                "cascade should show a usable star field" %
                (step, v["title"], v["width"], v["height"], mdi["width"], mdi["height"]))
        steps = {(b["frame"]["x"] - a["frame"]["x"], b["frame"]["y"] - a["frame"]["y"])
                 for a, b in zip(views, views[1:])}
        self.assertEqual(len(steps), 1, "%s: the windows are not stepped evenly: %s" %
                         (step, steps))
        dx, dy = steps.pop()
        self.assertTrue(dx > 0 and dy > 0, "%s: each window should lie down and to the right "
                        "of the one behind it, not %+d, %+d pixels" % (step, dx, dy))

    # The scenarios

    def describe(self, smooth, windows):
        return "Smooth %s; windows of %s" % (
            "on" if smooth else "off",
            ", ".join("%d stars at %s" % (n or 500, "%d ms" % p if p else "the default period")
                      for n, p in windows))

    def run_windows(self, smooth, windows):
        label = self.describe(smooth, windows)
        with self.session() as s:
            self.start(s)
            self.make_windows(s, windows, smooth)
            self.settle(s)

            def step(name, action=None, check=None):
                with self.subTest(step=name):
                    if action:
                        action()
                        self.settle(s)
                    layout = self.check_screen(s, "%s (%s)" % (name, label))
                    if check:
                        check(layout, name)

            layout = self.snapshot(s)[2]
            step("%d overlapping star windows" % len(windows))
            step("after Window > Cascade", lambda: s.key("alt+w", "c"), self.assert_cascaded)
            step("after Window > Tile", lambda: s.key("alt+w", "t"))

            def drag(back=False):
                # The active star window by its title bar, in steps, over
                # the others and partly out of the area; then back.
                layout = self.snapshot(s)[2]
                view, mdi = self.active_view(layout), layout["mdi"]
                frame = view["frame"]
                x, y = frame["x"] + 40, (frame["y"] + view["y"]) // 2
                if back:
                    sx, sy = -drag.sx, -drag.sy
                else:
                    # Towards the far side of the area
                    sx = drag.sx = 1 if x < mdi["x"] + mdi["width"] // 2 else -1
                    sy = drag.sy = 1 if y < mdi["y"] + mdi["height"] // 2 else -1
                s.move(x, y)
                s.run("xdotool", "mousedown", "1")
                try:
                    for dx, dy in ((30, 25), (80, 60), (160, 90), (260, 40), (300, 10)):
                        s.run("xdotool", "mousemove", str(x + sx * dx), str(y + sy * dy))
                        time.sleep(0.05)
                finally:
                    s.run("xdotool", "mouseup", "1")

            step("after dragging a star window by its title bar", drag)
            step("after dragging it back", lambda: drag(back=True))

            def cover():
                mdi = layout["mdi"]
                for dx, dy in ((40, 30), (mdi["width"] // 3, mdi["height"] // 3)):
                    with self.window_in_front(s, mdi["width"] // 2, mdi["height"] // 2,
                                              mdi["x"] + dx, mdi["y"] + dy):
                        time.sleep(0.3)
                s.activate(self.main)

            step("after another window covered them and went away", cover)

            def resize(w, h):
                s.run("xdotool", "windowsize", "--sync", self.main, str(w), str(h), check=False)

            step("after the main window was made smaller", lambda: resize(700, 500))
            step("after scrolling the client area to the far end", self.scroll_to_the_end_of(s))
            step("after the main window was made larger", lambda: resize(1200, 760))
            step("after Window > Tile in the larger window", lambda: s.key("alt+w", "t"))

            step("after maximising a star window", lambda: self.maximise(s))
            def restore():
                x, y, w, _ = s.geometry(self.main)
                # The restore button at the right end of the menu bar
                s.click(x + w - 31, y + 10)
                wait_for(lambda: not self.active_view(self.snapshot(s)[2])["maximized"],
                         timeout=60, what="the star window restored", session=s)

            step("after restoring it", restore)
            step("after Window > Cascade again", lambda: s.key("alt+w", "c"), self.assert_cascaded)

    def test_windows_smooth_on(self):
        self.run_windows(*SESSIONS["smooth_on"])

    def test_windows_smooth_off(self):
        self.run_windows(*SESSIONS["smooth_off"])

    def maximise(self, s):
        s.click(*self.title_button(self.active_view(self.snapshot(s)[2]), 1))
        wait_for(lambda: self.active_view(self.snapshot(s)[2])["maximized"],
                 timeout=60, what="the star window maximised", session=s)

    def test_other_windows_while_maximised(self):
        # Apart from the rest: choosing or making a window while one is
        # maximised has hung the program.
        smooth, windows = SESSIONS["smooth_off"]
        label = self.describe(smooth, windows)
        with self.session() as s:
            self.start(s)
            self.make_windows(s, windows, smooth)
            self.maximise(s)
            for n in range(1, len(windows) + 1):
                with self.subTest(window=n):
                    s.key("alt+w", str(n))
                    wait_for(lambda: s.window_ids(r"^Zelvi - \[Zelvi%d\]$" % n), timeout=60,
                             what="Zelvi%d shown maximised after choosing it in the Window "
                             "menu" % n, session=s)
                    self.settle(s)
                    self.check_screen(s, "maximised, after choosing Zelvi%d in the Window menu "
                                      "(%s)" % (n, label), count=2)
            s.key("ctrl+n")
            s.wait_window(r"^Zelvi - (\[)?Zelvi%d(\])?$" % (len(windows) + 1), timeout=60)
            self.settle(s)
            self.check_screen(s, "a new window made with Ctrl+N while one is maximised", count=2)

    def test_window_in_front_goes_away_from_a_paused_view(self):
        # A window in front that never took the focus: the star windows stay
        # active, so nothing of the program repaints when it goes, and on an
        # X server that keeps nothing of covered windows what was under it
        # comes back from the program's own copy of the window. The active
        # view is paused meanwhile, so anything older on the screen stays in
        # sight.
        with self.session(backing_store=False) as s:
            self.start(s)
            self.configure(s, 40, 10)
            self.settle(s)
            view = self.active_view(self.snapshot(s)[2])
            with self.window_in_front(s, view["width"] // 2, view["height"] // 2,
                                      view["x"] + 10, view["y"] + 10) as front:
                s.activate(self.main)
                time.sleep(1)  # the stars go on
                # Paused by a double click (which raises the main window),
                # then the other window brought in front without the focus.
                s.click(view["x"] + view["width"] * 3 // 4, view["y"] + view["height"] * 3 // 4,
                        repeat=2)
                time.sleep(0.3)
                s.run("xdotool", "windowraise", front)
                time.sleep(0.5)
            time.sleep(0.3)
            self.check_screen(s, "a paused star window after a window in front of it went away",
                              count=2)

    def test_single_window_default_settings_large_screen(self):
        # One window as the program starts, maximised on a large screen.
        with self.session(size="1920x1080") as s:
            self.start(s)
            s.run("xdotool", "windowsize", "--sync", self.main, "1900", "1040", check=False)
            self.settle(s)
            self.check_screen(s, "one star window at start on a large screen", count=2)
            self.maximise(s)
            self.settle(s)
            self.check_screen(s, "one maximised star window at default settings, large screen",
                              count=4)


if __name__ == "__main__":
    unittest.main()
