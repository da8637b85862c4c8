"""What a private headless compositor (weston, or sway: see wayland_support)
shows of the program's windows is exactly what the star windows hold, as on
X11.

The screen is read from the compositor (weston's screenshooter, grim on
sway), so what is
checked is what weston composed from the buffers the program handed it, not
what the program believes it drew. The program, started with
ZELVI_TEST_HOOKS=1, hands over everything it has drawn, stops, and writes its
MDI area as drawn afresh from the views' surfaces; the screen meanwhile must
equal it pixel for pixel. Where the MDI area lies on the screen is found in
the screen itself: Wayland tells a client nothing of where its window is.

Input goes through the accessibility bus (the headless backends have no
input devices), so only what a menu or a button does is reached: new
windows, Cascade, Tile, Pause, and other programs' windows in front.
"""

import collections
import math
import os
import subprocess
import tempfile
import time
import unittest

import wayland_support
from wayland_support import compositor_missing, wayland_session
from zelvi_e2e import (APP_ID, DDE_INTERFACE, TOPIC_PATH, crop, differing, is_field, make_docs,
                       outside, row_masks, wait_for, write_png)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

def rows(image, box):
    width, _, raw = image
    x, y, w, h = box
    return [raw[((y + j) * width + x) * 3:((y + j) * width + x + w) * 3] for j in range(h)]


def locate(shot, image, within, masks=()):
    """Where image lies in the screen, (x, y), searched within a box of the
    screen; None when it is nowhere. Found by a few of its most varied rows,
    each (but for the masked boxes of the image, which may rightly differ)
    looked for along the screen's rows: the place most of them agree on
    wins, so a wrong pixel here and there does not hide where it is."""
    width, height, raw = shot
    iw, ih, iraw = image
    x0, y0, w, h = within
    x0, y0 = max(0, x0), max(0, y0)
    x1, y1 = min(width, x0 + w), min(height, y0 + h)
    pieces = []
    for j in range(ih):
        for a, b in outside(row_masks(masks, j), iw):
            if b - a >= 40:
                piece = iraw[(j * iw + a) * 3:(j * iw + b) * 3]
                pieces.append((len(set(piece[::3])) + len(set(piece[1::3])), j, a, piece))
    pieces.sort(key=lambda p: -p[0])
    votes = collections.Counter()
    for _, j, a, needle in pieces[:8]:
        for y in range(y0, y1):
            line = raw[(y * width + x0) * 3:(y * width + x1) * 3]
            at = line.find(needle)
            while at >= 0 and at % 3:
                at = line.find(needle, at + 1)
            if at >= 0:
                votes[(x0 + at // 3 - a, y - j)] += 1
    if not votes:
        return None
    place, count = votes.most_common(1)[0]
    return place if count >= 2 else None


def field_counts(shot, box):
    """(black, star, other) pixels of a box of the screen."""
    black = stars = other = 0
    for line in rows(shot, box):
        for i in range(0, len(line), 3):
            rgb = (line[i], line[i + 1], line[i + 2])
            if rgb == (0, 0, 0):
                black += 1
            elif is_field(rgb, (None, None, None)):
                stars += 1  # white or grey, or tinted with the other channels equal
            elif is_field(rgb):
                stars += 1
            else:
                other += 1
    return black, stars, other


def outside_changes(before, after, window, panel):
    """Rows of the screen below the panel (its height in the screen's rows)
    where, outside the window's box, after differs from before."""
    width, height, a = before
    b = after[2]
    x, y, w, h = window
    changed = []
    for row in range(panel, height):
        left = slice(row * width * 3, (row * width + max(0, x)) * 3)
        right = slice((row * width + min(width, x + w)) * 3, (row + 1) * width * 3)
        if y <= row < y + h:
            if a[left] != b[left] or a[right] != b[right]:
                changed.append(row)
        elif a[row * width * 3:(row + 1) * width * 3] != b[row * width * 3:(row + 1) * width * 3]:
            changed.append(row)
    return changed


class WaylandScreenCase(unittest.TestCase):
    """Starting the program under the compositor and checking its screen."""

    def session(self, size="1280x800", scale=1, qt_scale=None):
        s = wayland_session(ZELVI, size=size, scale=scale)
        s.env["ZELVI_TEST_HOOKS"] = "1"
        if qt_scale:
            s.env["QT_SCALE_FACTOR"] = str(qt_scale)
        self.scale = scale
        self.paused = set()
        return s

    def start(self, s):
        # The desktop's background first, once weston's fade-in is over: it
        # is what must stay untouched around the program's window.
        wait_for(s.desktop_shown, timeout=60, what="the compositor's desktop")
        # With the pointer where every check parks it: the compositor draws it.
        self.pointer_away(s)
        shots = [s.screenshot()]

        def still():
            shots.append(s.screenshot())
            return not outside_changes(shots[-2], shots[-1], (0, 0, 0, 0), self.panel(s))
        wait_for(still, timeout=60, interval=0.2, what="the compositor's desktop to be still")
        self.background = shots[-1]
        s.start()
        s.wait_window("^Zelvi - Zelvi1$")
        self.check_screen(s, "the first star window")

    # Driving the program as a person with a screen reader

    def new_window(self, s, n):
        s.act("push button", "^New$")
        s.wait_window("^Zelvi - Zelvi%d$" % n)

    def window_command(self, s, name):
        s.act("menu item", "^%s$" % name)

    def dialog(self, s, menu, title, value):
        s.act("menu item", "^%s\\.\\.\\.$" % menu)
        s.wait_window("^%s$" % title)
        s.act("spin button", "^%s$" % menu, text=str(value), window="^%s$" % title)
        s.act("push button", "^OK$", window="^%s$" % title)
        wait_for(lambda: s.window("^%s$" % title) is None, timeout=60,
                 what="the %s dialog closed" % title, session=s)

    def configure(self, s, stars, period):
        if stars is not None:
            self.dialog(s, "Density", "Star Density", stars)
        if period is not None:
            self.dialog(s, "Velocity", "Star Velocity", period)

    def start_few_and_many(self, s, period):
        """Starts the program with two star windows ticking every period ms:
        few stars, where only what changed is handed over, and many."""
        self.start(s)
        self.configure(s, 40, period)
        self.new_window(s, 2)
        self.configure(s, 1000, period)

    # What is checked

    def main_box(self, s):
        """The main window's box on the screen, in the screen's pixels."""
        box = s.window("^Zelvi( - .*)?$")
        return tuple(v * self.scale for v in box) if box else None

    def check_screen(self, s, step, timeout=30):
        """The MDI area on the screen equals what the windows hold, the star
        window in front shows stars on black, and nothing changed outside the
        main window; retried until it holds, as what the program handed over
        last may reach the compositor a moment after the snapshot stops it.
        The star areas of running windows are left out of the comparison: the
        program is stopped between two of their frames. Returns the layout,
        the screen and the box of the window in front on it."""
        found = []

        def attempt():
            found[:] = [self.look(s)]
            return not found[0][0]
        try:
            wait_for(attempt, timeout=timeout, interval=0.3, session=s)
        except TimeoutError:
            problems, shot, expected, _, _ = found[0]
            folder = tempfile.mkdtemp(prefix="zelvi-wayland-screen-")
            write_png(os.path.join(folder, "screen.png"), shot)
            write_png(os.path.join(folder, "expected.png"), expected)
            self.fail("%s: %s. Images in %s" % (step, "; ".join(problems), folder))
        _, shot, _, layout, front = found[0]
        return layout, shot, front

    def look(self, s):
        """One snapshot: (problems, screen, expected, layout, box of the star
        window in front)."""
        self.pointer_away(s)
        shot, expected, layout = s.snapshot()
        window = self.main_box(s)
        masks = self.running_masks(expected, layout)
        problems = []
        front = None
        at = self.mdi_place(s, expected, layout)
        if at is None and window:
            at = locate(shot, expected, window, masks)
        if at is None:
            problems.append("the MDI area as the program draws it is nowhere in its window %s"
                            % (window,))
        elif (at[0] < 0 or at[1] < 0 or at[0] + expected[0] > shot[0] or
              at[1] + expected[1] > shot[1]):
            # Weston placed the window partly off its screen: nothing to compare.
            problems.append("the MDI area at %s, %d x %d, reaches past weston's screen"
                            % (at, expected[0], expected[1]))
        else:
            points = differing(shot, expected, at, masks + self.title_masks(expected, layout)
                               + self.frame_masks(expected, layout))
            if points:
                problems.append("%d pixels of the MDI area on the screen are not what the star "
                                "windows hold, first at %s" % (len(points), points[:3]))
            front = self.front_view_box(expected, layout, at)
            if front:
                problems += self.field_problems(shot, front, layout["views"][-1]["title"])
            changed = outside_changes(self.background, shot, window, self.panel(s))
            if changed:
                problems.append("the screen outside the main window %s changed in rows %s"
                                % (window, changed[:5]))
        return problems, shot, expected, layout, front

    def panel(self, s):
        """The rows of the compositor's panel on its screen: its clock changes
        on its own. A screen at scale n has n times as many rows of it."""
        return s.panel * self.scale

    def pointer_away(self, s):
        """Where a pointer is, weston draws it on its screen."""

    def mdi_place(self, s, expected, layout):
        """Where the MDI area lies on the screen by what weston says of the
        main window: the part its client draws opaque is the window without
        its decoration, where the program's own coordinates start."""
        opaque = s.window("^Zelvi( - .*)?$", key="opaque")
        if not opaque:
            return None
        mdi = layout["mdi"]
        ratio = expected[0] / mdi["width"]
        return (opaque[0] * self.scale + round(mdi["x"] * ratio),
                opaque[1] * self.scale + round(mdi["y"] * ratio))

    def title_masks(self, expected, layout):
        """The title bars of the star windows, a device row more below, as boxes of
        expected. Qt's MDI windows draw their title bars a pixel or two apart
        when drawn afresh under Wayland; no star is drawn there."""
        mdi = layout["mdi"]
        ratio = expected[0] / mdi["width"]
        masks = []
        for v in layout["views"]:
            f = v["frame"]
            masks.append((math.floor((f["x"] - mdi["x"]) * ratio),
                          math.floor((f["y"] - mdi["y"]) * ratio),
                          math.ceil(f["width"] * ratio),
                          math.floor((v["y"] - f["y"]) * ratio) + math.ceil(ratio)))
        return masks

    # At a fractional scale Qt draws the MDI windows' frames a device row
    # apart when it draws them afresh; tests there compare the star areas alone.
    star_areas_only = False

    def frame_masks(self, expected, layout):
        """With star_areas_only, all of expected but the star areas, as boxes."""
        if not self.star_areas_only:
            return []
        mdi = layout["mdi"]
        ratio = expected[0] / mdi["width"]
        mx, my = round(mdi["x"] * ratio), round(mdi["y"] * ratio)
        masks = []
        for v in layout["views"]:
            d = v["device"]
            x0, y0 = d["x"] - mx, d["y"] - my
            x1, y1 = x0 + d["width"], y0 + d["height"]
            masks += [(0, 0, expected[0], y0), (0, y1, expected[0], expected[1] - y1),
                      (0, y0, x0, y1 - y0), (x1, y0, expected[0] - x1, y1 - y0)]
        return masks

    def running_masks(self, expected, layout):
        """The star areas of the windows not paused, as boxes of expected: the
        widget's and its surface's, a pixel or two more around, as they need
        not line up with device pixels at a fractional scale."""
        mdi = layout["mdi"]
        ratio = expected[0] / mdi["width"]
        mx, my = round(mdi["x"] * ratio), round(mdi["y"] * ratio)
        masks = []
        for v in layout["views"]:
            if v["title"] in self.paused:
                continue
            d = v["device"]
            masks.append((math.floor((v["x"] - mdi["x"]) * ratio) - 1,
                          math.floor((v["y"] - mdi["y"]) * ratio) - 1,
                          math.ceil(v["width"] * ratio) + 2, math.ceil(v["height"] * ratio) + 2))
            masks.append((d["x"] - mx - 2, d["y"] - my - 2, d["width"] + 4, d["height"] + 4))
        return masks

    def front_view_box(self, expected, layout, at):
        """The screen's box of the star window in front, where the MDI area
        does not cut it off; None when too little of it shows."""
        views = [v for v in layout["views"] if v["visible"]]
        if not views or not views[-1] is layout["views"][-1]:
            return None
        view, mdi = views[-1], layout["mdi"]
        ratio = expected[0] / mdi["width"]
        # The window's own origin on the screen, in device pixels.
        ox, oy = at[0] - round(mdi["x"] * ratio), at[1] - round(mdi["y"] * ratio)
        place = view["device"]
        # Where its surface starts, were nothing cut off.
        self.front_origin = (ox + place["x"], oy + place["y"])
        x0, y0 = max(ox + place["x"], at[0]), max(oy + place["y"], at[1])
        x1 = min(ox + place["x"] + place["width"], at[0] + expected[0])
        y1 = min(oy + place["y"] + place["height"], at[1] + expected[1])
        if x1 - x0 < 40 or y1 - y0 < 40:
            return None
        return x0, y0, x1 - x0, y1 - y0

    def field_problems(self, shot, box, title):
        """Stars on black, and nothing else."""
        black, stars, other = field_counts(shot, box)
        total = black + stars + other
        problems = []
        if black < total * 0.6:
            problems.append("%s is not black: %d of %d pixels" % (title, black, total))
        if stars < 10:
            problems.append("%s shows %d star pixels" % (title, stars))
        if other:
            problems.append("%s has %d pixels neither black nor a star" % (title, other))
        return problems


@unittest.skipIf(compositor_missing(screens=True), compositor_missing(screens=True))
class WaylandScreen(WaylandScreenCase):
    def test_windows_through_what_people_do_with_them(self):
        with self.session() as s:
            # Few fast stars, many fast, and one as a new window starts.
            self.start_few_and_many(s, 10)
            self.new_window(s, 3)
            steps = [
                ("three overlapping star windows", None),
                ("after Window > Cascade", lambda: self.window_command(s, "Cascade")),
                ("after Window > Tile", lambda: self.window_command(s, "Tile")),
                ("after a fourth window and Tile again, which resizes each",
                 lambda: (self.new_window(s, 4), self.window_command(s, "Tile"))),
                ("after another program's maximised window covered them and went away",
                 lambda: self.cover(s, "--maximized")),
                ("after another program's window in front went away", lambda: self.cover(s)),
                ("after windows made and covered while the program was stopped",
                 lambda: self.together(s)),
                ("after Window > Cascade again", lambda: self.window_command(s, "Cascade")),
            ]
            for name, action in steps:
                with self.subTest(step=name):
                    if action:
                        action()
                    self.check_screen(s, name)
                    self.assert_animating(s, name)

    def test_each_tick_reaches_the_screen(self):
        # Slow timers leave time, between a snapshot and the next tick, to
        # read what the program handed over last; so the star areas of
        # running windows are compared too, after ticks that show only what
        # changed (40 stars) and many changes (1000).
        with self.session() as s:
            self.start_few_and_many(s, 1000)
            self.window_command(s, "Tile")
            steps = [
                ("two tiled windows ticking once a second", None),
                ("after another program's window covered them and went away",
                 lambda: self.cover(s, "--maximized")),
                ("after a window came and went while the program was stopped",
                 lambda: self.cover_stopped(s)),
            ]
            for name, action in steps:
                with self.subTest(step=name):
                    if action:
                        action()
                    self.assert_ticks_shown(s, name)

    def assert_ticks_shown(self, s, step, rounds=12, needed=3):
        """The screen read just after a snapshot equals it, star areas and all,
        in most rounds: a tick may fall between the two."""
        exact, last = 0, None
        for _ in range(rounds):
            _, expected, layout, later = s.snapshot(then=True)
            at = self.mdi_place(s, expected, layout)
            self.assertIsNotNone(at, "%s: weston does not say where the main window is" % step)
            points = differing(later, expected, at, self.title_masks(expected, layout))
            if not points:
                exact += 1
                if exact >= needed:
                    return
            else:
                last = (points, later, expected)
        points, later, expected = last
        folder = tempfile.mkdtemp(prefix="zelvi-wayland-ticks-")
        write_png(os.path.join(folder, "screen.png"), later)
        write_png(os.path.join(folder, "expected.png"), expected)
        self.fail("%s: in %d of %d rounds what the program handed over last is not on the "
                  "screen; last %d pixels, first at %s. Images in %s"
                  % (step, rounds - exact, rounds, len(points), points[:3], folder))

    def cover_stopped(self, s):
        with s.stopped(), s.other_window("--maximized"):
            pass

    def cover(self, s, *args):
        with s.other_window(*args):
            # The compositor shows the other window over the program's.
            wait_for(lambda: s.screenshot() != self.background, timeout=30,
                     what="the other window on the screen", session=s)

    def together(self, s):
        """Two documents opened by requests and another window shown and gone
        while the program is stopped: all of it reaches the program at once."""
        a, b = make_docs(s, "a.zlv", "b.zlv")
        with s.stopped():
            calls = [subprocess.Popen(
                ["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", TOPIC_PATH,
                 "--method", DDE_INTERFACE + ".Execute", '[open("%s")]' % path],
                env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                for path in (a, b)]
            with s.other_window("--maximized"):
                pass
        for call in calls:
            call.wait(timeout=60)
        # The two requests reach the bus in either order: the one opened last
        # is in front.
        s.wait_window(r"^Zelvi - [ab](\.zlv)?$")

    def assert_animating(self, s, step):
        """The star window in front moves on: it was not left behind as unseen."""
        _, shot, front = self.check_screen(s, step)
        self.assertIsNotNone(front, "%s: no star window in front to watch" % step)
        try:
            wait_for(lambda: crop(s.screenshot(), front) != crop(shot, front), timeout=30,
                     session=s)
        except TimeoutError:
            self.fail("%s: the stars of the window in front stand still on weston's screen "
                      "for 30 s; %s" % (step, self.drawing(s)))

    def drawing(self, s):
        """Whether the program itself still draws the window in front: its
        surface in two snapshots a second apart."""
        surfaces = []
        for _ in range(2):
            _, _, layout = s.snapshot()
            with open(os.path.join(s.tmp, "snapshot", layout["views"][-1]["surface"]), "rb") as f:
                surfaces.append(f.read())
            time.sleep(1)
        return ("the program's surface of it moves on, yet what it hands weston does not "
                "reach the screen" if surfaces[0] != surfaces[1] else
                "the program's surface of it stands still too: its timer or its paints stopped")


load_tests = wayland_support.load_tests

if __name__ == "__main__":
    unittest.main()
