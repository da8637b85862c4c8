"""Scroll bars of the main window's client area: they appear while a star
window reaches past what can be seen of it, bring that window into sight,
and go when none does or when a star window is maximised."""

import os
import time
import unittest

from zelvi_e2e import wait_for, Session
from mdi_support import (caption, child, children, client_area, field_shown, inside, new_windows,
                         open_window_menu, start, wait_caption)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def light(rgb):
    return min(rgb) >= 180 and max(rgb) - min(rgb) <= 8


def scroll_bars_on_screen(shot, area):
    """The scroll bars along the client area's right and bottom edges, as
    boxes on the screen: a light strip across each, crossing the star windows
    and the grey background alike. {"horizontal": box, "vertical": box}"""
    width, _, raw = shot
    ax, ay, aw, ah = area

    def at(x, y):
        i = (y * width + x) * 3
        return raw[i], raw[i + 1], raw[i + 2]

    def thickness(points):
        n = 0
        for x, y in points:
            if not light(at(x, y)):
                break
            n += 1
        return n

    bars = {}
    across = [thickness([(ax + aw * f // 10, ay + ah - 1 - d) for d in range(40)])
              for f in (2, 4, 6)]
    if min(across) >= 8:
        t = min(across)
        bars["horizontal"] = (ax, ay + ah - t, aw, t)
    down = [thickness([(ax + aw - 1 - d, ay + ah * f // 10) for d in range(40)])
            for f in (2, 4, 6)]
    if min(down) >= 8:
        t = min(down)
        bars["vertical"] = (ax + aw - t, ay, t, ah)
    return bars


class ScrollBars(unittest.TestCase):
    def bars(self, s, area):
        return scroll_bars_on_screen(s.screenshot(), area)

    def wait_bars(self, s, area, which, what):
        return wait_for(lambda: (lambda b: set(b) == set(which) and b)(self.bars(s, area))
                            or (not which and not self.bars(s, area) and {"none": True}),
                            timeout=60, what="%s (scroll bars now: %s)" %
                            (what, sorted(self.bars(s, area))), session=s)

    def seen(self, area, bars):
        """What can be seen of the client area: without its scroll bars."""
        x, y, w, h = area
        if "vertical" in bars:
            w -= bars["vertical"][2]
        if "horizontal" in bars:
            h -= bars["horizontal"][3]
        return (x, y, w, h)

    def drag(self, s, x, y, to_x, to_y):
        s.move(x, y)
        s.run("xdotool", "mousedown", "1")
        try:
            for f in (1, 2, 4, 6, 8, 10):
                s.run("xdotool", "mousemove", str(x + (to_x - x) * f // 10),
                      str(y + (to_y - y) * f // 10))
                time.sleep(0.05)
        finally:
            s.run("xdotool", "mouseup", "1")

    def scroll_to_the_end(self, s, bars):
        """Each scroll bar's thumb, from its start, dragged past the far end."""
        for kind, (x, y, w, h) in sorted(bars.items()):
            if kind == "horizontal":
                self.drag(s, x + h + 6, y + h // 2, x + w + 200, y + h // 2)
            else:
                self.drag(s, x + w // 2, y + w + 6, x + w // 2, y + h + 200)

    def assert_in_sight(self, s, name, seen):
        win = wait_for(lambda: (lambda c: c and inside(c["box"], seen) and c)(child(s, name)),
                           timeout=60, what="%s inside %s (at %s)" % (name, seen, child(s, name)), session=s)
        wait_for(lambda: field_shown(s, win["view"]), timeout=60,
                     what="the stars of %s on the screen" % name, session=s)

    def test_scroll_bars_bring_windows_back_into_sight(self):
        with Session(ZELVI, accessibility=True) as s:
            main = start(s)
            new_windows(s, main, 2)
            area = client_area(s)
            self.wait_bars(s, area, [], "no scroll bars at start")

            # Dragged by its title bar past the right and the bottom edge.
            x, y, w, h = child(s, "Zelvi2")["box"]
            self.drag(s, x + 60, y + 10, x + 60 + 400, y + 10 + 200)
            bars = self.wait_bars(s, area, ["horizontal", "vertical"],
                                  "both scroll bars after the drag")
            seen = self.seen(area, bars)
            self.assertFalse(inside(child(s, "Zelvi2")["box"], seen))
            self.scroll_to_the_end(s, bars)
            self.assert_in_sight(s, "Zelvi2", seen)

            # Brought back inside by its title bar: the scroll bars go.
            x, y, w, h = child(s, "Zelvi2")["box"]
            self.drag(s, x + 60, y + 10, area[0] + 100, area[1] + 40)
            self.wait_bars(s, area, [], "no scroll bars once the window is back inside")
            self.assertTrue(inside(child(s, "Zelvi2")["box"], area))

            # The main window made small leaves both windows reaching past
            # the client area.
            s.run("xdotool", "windowsize", "--sync", main, "380", "300", check=False)
            area = wait_for(lambda: (lambda a: a[2] < 400 and a)(client_area(s)),
                                what="the client area smaller", session=s)
            bars = self.wait_bars(s, area, ["horizontal", "vertical"],
                                  "both scroll bars in a small main window")
            self.scroll_to_the_end(s, bars)
            seen = self.seen(area, bars)
            # The window's far corner is in sight now.
            wait_for(lambda: (lambda c: c["box"][0] + c["box"][2] <= seen[0] + seen[2] and
                                  c["box"][1] + c["box"][3] <= seen[1] + seen[3])(
                                      child(s, "Zelvi2")), timeout=60,
                         what="the far corner of Zelvi2 in sight", session=s)

            # Maximised, a star window fills what can be seen: no scroll bars;
            # restored, they come back.
            open_window_menu(s, main)
            s.key("x")
            wait_caption(s, main, "Zelvi - [Zelvi2]")
            self.wait_bars(s, area, [], "no scroll bars with a maximised window")
            self.assertEqual(child(s, "Zelvi2")["view"], area)
            s.key("alt+w")
            wait_for(lambda: s.find_accessible(role="menu item", name="^Cascade$"),
                         what="the Window menu", session=s)
            s.key("c")
            wait_caption(s, main, "Zelvi - Zelvi2")
            # Cascaded in the small area, every window fits again.
            self.wait_bars(s, area, [], "no scroll bars after Cascade")
            for c in children(s):
                self.assertTrue(inside(c["box"], area), c)
            self.assertIsNone(s.app.poll())
            self.assertNotEqual(caption(s, main), "")


if __name__ == "__main__":
    unittest.main()
