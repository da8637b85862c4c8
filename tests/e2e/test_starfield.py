import os
import time
import unittest

from zelvi_e2e import Session, pixels

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


class StarField(unittest.TestCase):
    def test_stars_in_start_colours_on_black(self):
        with Session(ZELVI) as s:
            s.start()
            wid = s.wait_window("^Zelvi")
            time.sleep(1.5)  # several 200 ms ticks
            x, y, w, h = s.geometry(wid)
            shot = s.screenshot()
            # Look inside the window, well away from its bars and borders.
            box = (x + w // 4, y + h // 4, w // 2, h // 2)
            black = stars = other = 0
            for _, _, (r, g, b) in pixels(shot, box):
                if (r, g, b) == (0, 0, 0):
                    black += 1
                elif b == 255 and r == g:
                    stars += 1  # centre (s, s, 255) or ring (s - 10k, s - 10k, 255)
                else:
                    other += 1
            total = black + stars + other
            self.assertGreater(black, total * 0.8, "the field is black")
            self.assertGreater(stars, 50, "blue-tinted stars are drawn")
            self.assertEqual(other, 0, "every other pixel is a star in the start-up tint")


if __name__ == "__main__":
    unittest.main()
