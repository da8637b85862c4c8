"""Message boxes as a person reads them: a long name wraps inside the box,
and a box shown before the main window (a start-up error) stands in the
middle of the screen."""

import os
import re
import unittest

from zelvi_e2e import Session, crop, is_dialog, read_ppm, visible_windows, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
SCREEN = (1280, 800)


def underscore_lengths(image):
    """The lengths of the long horizontal strokes of dark ink in the image
    (width, height, rgb bytes): each underscore line of the text once."""
    width, height, data = image
    strokes, last = [], -2
    for y in range(height):
        longest = run = 0
        for x in range(width):
            r, g, b = data[3 * (y * width + x):3 * (y * width + x) + 3]
            run = run + 1 if r + g + b < 3 * 150 else 0
            longest = max(longest, run)
        if longest >= 40:
            # A stroke thicker than a pixel counts once.
            if y == last + 1:
                strokes[-1] = max(strokes[-1], longest)
            else:
                strokes.append(longest)
            last = y
    return strokes


class MessageBoxes(unittest.TestCase):
    def test_a_long_name_wraps_in_a_box_centred_on_the_screen(self):
        with Session(ZELVI, size="%dx%d" % SCREEN, accessibility=True) as s:
            count = 240
            missing = os.path.join(s.tmp, "_" * count + ".zlv")
            s.start(missing)
            box = wait_for(lambda: [w for w, n in visible_windows(s)
                                    if n == "Zelvi" and is_dialog(s, w)],
                           timeout=60, what="the start-up message", session=s)[0]
            x, y, w, h = s.geometry(box)
            # In the middle of the screen, give or take a few pixels.
            self.assertLessEqual(abs(x + w // 2 - SCREEN[0] // 2), 4, (x, y, w, h))
            self.assertLessEqual(abs(y + h // 2 - SCREEN[1] // 2), 4, (x, y, w, h))
            # The text as a screen reader reads it: the name as it is.
            label = wait_for(lambda: s.find_accessible(role="label", name=re.escape(missing)),
                             timeout=60, what="the message's text", session=s)[0]
            self.assertEqual(label["name"], missing + " was not found.")
            lx, ly, lw, lh = label["box"]
            self.assertTrue(x <= lx and lx + lw <= x + w and y <= ly and ly + lh <= y + h,
                            (label["box"], (x, y, w, h)))
            # Every underscore of the name is on the screen inside the box:
            # at least 4 pixels each, on as many lines as it takes.
            strokes = underscore_lengths(crop(s.screenshot(), label["box"]))
            self.assertGreaterEqual(sum(strokes), 4 * count, strokes)
            self.assertGreater(len(strokes), 1, strokes)
            s.activate(box)
            s.key("Return")
            self.assertEqual(s.wait_exit(30), 1)


if __name__ == "__main__":
    unittest.main()
