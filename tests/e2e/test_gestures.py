"""Double-clicks on a star window, as a person makes them with the mouse."""

import os
import time
import unittest

from zelvi_e2e import drift, region_bytes, Session, star_field_box, star_pixels, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

# Long enough for at least three ticks of a 200 ms timer.
GAP = 0.7


def shrink(box, margin=4):
    x, y, w, h = box
    return x + margin, y + margin, w - 2 * margin, h - 2 * margin


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


class Gestures(unittest.TestCase):
    def still(self, s, box):
        """Whether nothing in the box changes over a few ticks."""
        first = region_bytes(s.screenshot(), box)
        time.sleep(GAP)
        return first == region_bytes(s.screenshot(), box)

    def direction(self, s, box):
        """Net horizontal drift of the stars over a few ticks (> 0: to the right)."""
        before = star_pixels(s.screenshot(), box)
        time.sleep(GAP)
        net, forward, backward = drift(before, star_pixels(s.screenshot(), box))
        # Only a clear majority counts: stars that stood still match both ways.
        if forward > 2 * backward:
            return 1
        if backward > 2 * forward:
            return -1
        return 0

    def wait_still(self, s, box, what):
        wait_for(lambda: self.still(s, box), timeout=15, what=what, session=s)
        # and it stays so
        self.assertTrue(self.still(s, box), what)

    def test_double_clicks_pause_resume_and_reverse(self):
        with Session(ZELVI) as s:
            s.start()
            wid = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(wid)
            box = wait_for(lambda: star_field_box(s.screenshot(), s.geometry(wid)),
                           what="a star field", session=s)
            x, y = centre(box)

            wait_for(lambda: self.direction(s, box) == 1, timeout=15,
                     what="stars moving to the right at start", session=s)

            s.click(x, y, button=1, repeat=2)
            self.wait_still(s, box, "a left double-click stops the animation")

            s.click(x, y, button=1, repeat=2)
            wait_for(lambda: not self.still(s, box), timeout=15,
                     what="a second left double-click starts it again", session=s)
            wait_for(lambda: self.direction(s, box) == 1, timeout=15,
                     what="stars moving right again after resuming", session=s)

            s.click(x, y, button=3, repeat=2)
            wait_for(lambda: self.direction(s, box) == -1, timeout=15,
                     what="a right double-click sends the stars left", session=s)

            s.click(x, y, button=3, repeat=2)
            wait_for(lambda: self.direction(s, box) == 1, timeout=15,
                     what="a second right double-click sends them right again", session=s)

    def test_pause_by_double_click_is_per_window(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            wid = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(wid)
            s.key("ctrl+n")
            s.wait_window("^Zelvi - Zelvi2$")
            s.key("alt+w", "t")  # Window > Tile

            def views():
                boxes = {}
                nodes = s.accessible()
                for node in nodes:
                    if node["role"] == "frame" and node["name"] in ("Zelvi1", "Zelvi2"):
                        for child in nodes:
                            if child["path"][:-1] == node["path"] and child["role"] == "filler":
                                boxes[node["name"]] = shrink(tuple(child["box"]))
                if len(boxes) == 2:
                    a, b = boxes["Zelvi1"], boxes["Zelvi2"]
                    apart = (a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or
                             a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1])
                    if apart and min(a[2], a[3], b[2], b[3]) > 60:
                        return boxes
                return None

            boxes = wait_for(views, timeout=15, what="two tiled star windows", session=s)
            first, second = boxes["Zelvi1"], boxes["Zelvi2"]

            s.click(*centre(first), button=1, repeat=2)
            self.wait_still(s, first, "the double-clicked window stops")
            self.assertFalse(self.still(s, second), "the other window keeps animating")

            s.click(*centre(second), button=1, repeat=2)
            self.wait_still(s, second, "the second window stops on its own double-click")
            self.assertTrue(self.still(s, first), "the first stays paused")


if __name__ == "__main__":
    unittest.main()
