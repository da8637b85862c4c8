"""On a scaled screen the main window opens inside the screen, status bar
and all: at a scale factor of 2 a window of 800 x 600 would need 1600 x 1200
device pixels of a 1600 x 1000 screen."""

import os
import re
import unittest

from zelvi_e2e import Session, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


SCREEN = (1600, 1000)


def frame_extents(s, wid):
    """The window manager's frame around a window: (left, right, top, bottom), or None."""
    out = s.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS", check=False).stdout
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else None


def outer_box(s, wid):
    """The window with its frame on the screen: (x0, y0, x1, y1), or None."""
    extents = frame_extents(s, wid)
    if extents is None:
        return None
    left, right, top, bottom = extents
    x, y, w, h = s.geometry(wid)
    return x - left, y - top, x + w + right, y + h + bottom


def on_screen(box):
    return box is not None and box[0] >= 0 and box[1] >= 0 and box[2] <= SCREEN[0] \
        and box[3] <= SCREEN[1]


class ScaledScreen(unittest.TestCase):
    def test_main_window_opens_inside_the_screen_at_every_scale(self):
        for scale in ("1", "1.5", "2", "3"):
            with self.subTest(scale=scale), Session(ZELVI, size="%dx%d" % SCREEN) as s:
                s.env["QT_SCALE_FACTOR"] = scale
                s.start()
                wid = s.wait_window("^Zelvi - Zelvi1$")
                wait_for(lambda: on_screen(outer_box(s, wid)), timeout=30,
                             what="the window inside the screen (now %r)" % (outer_box(s, wid),), session=s)
                width, height = s.geometry(wid)[2:]
                if scale == "1":
                    # Where there is room, the size it always had.
                    self.assertEqual((width, height), (800, 600))
                else:
                    # Not shrunk to nothing: most of the screen is used.
                    self.assertGreater(width, SCREEN[0] * 0.6)
                    self.assertGreater(height, SCREEN[1] * 0.6)


if __name__ == "__main__":
    unittest.main()
