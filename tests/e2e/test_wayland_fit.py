"""The main window opens inside a small Wayland output, as on X11: Wayland
tells a client the output's size but nothing of the compositor's panels, so
a window sized to the whole output would reach under weston's panel and past
the screen's bottom edge, its status bar out of sight."""

import os
import unittest

from wayland_support import WestonSession, compositor_missing
from zelvi_e2e import status_text, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

# Weston's output in its logical pixels, smaller than the main window's
# opening size (800 x 600 and its frame), at the compositor's scales.
OUTPUT = (800, 500)
SCALES = (1, 2)


def inside(box, width, height):
    x, y, w, h = box
    return x >= 0 and y >= 0 and x + w <= width and y + h <= height


@unittest.skipIf(compositor_missing(), compositor_missing())
class WaylandFit(unittest.TestCase):
    def test_the_main_window_fits_a_small_output(self):
        for scale in SCALES:
            with self.subTest(scale=scale), \
                    WestonSession(ZELVI, size="%dx%d" % OUTPUT, scale=scale) as s:
                s.start()
                s.wait_window("^Zelvi - Zelvi1$")
                # Where weston placed it, once the program has settled its size.
                def fitted():
                    box = s.window("^Zelvi - Zelvi1$")
                    return box if box and inside(box, *OUTPUT) else None
                try:
                    box = wait_for(fitted, timeout=15, session=s)
                except TimeoutError:
                    box = s.window("^Zelvi - Zelvi1$")
                self.assertTrue(inside(box, *OUTPUT),
                                "at scale %d the main window %s reaches past weston's %d x %d "
                                "output" % (scale, box, OUTPUT[0], OUTPUT[1]))
                # And it goes on: a size other than the one weston gave a
                # maximised window is a protocol error that ends the program.
                wait_for(lambda: status_text(s) == "Ready", timeout=60,
                         what="the status bar read out", session=s)
                self.assertIsNone(s.app.poll(), "the program ended")


if __name__ == "__main__":
    unittest.main()
