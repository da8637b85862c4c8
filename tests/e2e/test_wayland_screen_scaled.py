"""Star windows on scaled Wayland screens: with QT_SCALE_FACTOR=2 on a weston
at scale 1, and with weston itself at scale 2 (the buffer scale of a HiDPI
screen). Every star pixel is a square of n x n of the compositor's pixels,
n the whole part of the scale (at least 1), and what weston shows of a star
window is exactly its surface scaled up by n.
"""

import math
import os
import unittest

from test_scaled_stars import MAX_UNEVEN, runs, scaled
from test_wayland_screen import WaylandScreenCase
from wayland_support import compositor_missing
from zelvi_e2e import crop, read_ppm

# (QT_SCALE_FACTOR or None, weston's scale); the pixels a side of a star pixel
# on weston's screen follow from their product.
CASES = [(2, 1), (None, 2), (1.5, 1)]


@unittest.skipIf(compositor_missing(screens=True), compositor_missing(screens=True))
class WaylandScaledScreen(WaylandScreenCase):
    def pause(self, s):
        s.act("check box", "^Pause$")
        self.paused.add("Zelvi1")

    def run_case(self, qt_scale, scale):
        total = (qt_scale or 1) * scale
        self.star_areas_only = total != int(total)
        # Room for the main window wherever weston puts it. Weston's size is
        # in its logical pixels: its screen has scale times as many a side.
        size = "1600x1000" if scale > 1 else "2400x1500"
        with self.session(size=size, scale=scale, qt_scale=qt_scale) as s:
            self.start(s)
            self.pause(s)
            layout, shot, front = self.check_screen(s, "a paused star window")
            view = layout["views"][-1]
            n = max(1, math.floor(total))
            self.assertEqual(view["device"]["block"], n)

            # As a person sees it: no star pixel wider or taller than others.
            inner = (front[0] + 4, front[1] + 4, front[2] - 8, front[3] - 8)
            lengths = runs(shot, inner, 0) + runs(shot, inner, 1)
            self.assertGreater(len(lengths), 100, "too few stars to judge")
            wide = [r for r in lengths if r != n]
            self.assertLessEqual(
                len(wide), MAX_UNEVEN * len(lengths),
                "star pixels should be %d of weston's pixels a side; %d of %d runs of one "
                "colour are not: %s" % (n, len(wide), len(lengths), sorted(set(wide))[:10]))

            # Exactly the surface, scaled by n.
            with open(os.path.join(s.tmp, "snapshot", view["surface"]), "rb") as f:
                want = scaled(read_ppm(f.read()), n)
            place = view["device"]
            self.assertEqual((want[0], want[1]), (place["width"], place["height"]))
            self.assertEqual(crop(shot, (front[0], front[1], front[2], front[3])),
                             crop(want, (front[0] - self.front_origin[0],
                                         front[1] - self.front_origin[1], front[2], front[3])),
                             "weston's screen of the star window is not its surface scaled "
                             "by %d" % n)

    def test_scales(self):
        for qt_scale, scale in CASES:
            with self.subTest(qt_scale=qt_scale, weston_scale=scale):
                self.run_case(qt_scale, scale)


if __name__ == "__main__":
    unittest.main()
