import os
import time
import unittest

from zelvi_e2e import Session, pixels, star_field_box

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


class StarField(unittest.TestCase):
    def test_stars_in_start_colours_on_black(self):
        with Session(ZELVI) as s:
            s.start()
            wid = s.wait_window("^Zelvi")
            time.sleep(1.5)  # several 200 ms ticks
            shot = s.screenshot()
            box = star_field_box(shot, s.geometry(wid))
            self.assertIsNotNone(box, "a star field is shown")
            black = stars = other = 0
            for _, _, (r, g, b) in pixels(shot, box):
                if (r, g, b) == (0, 0, 0):
                    black += 1
                elif b == 255 and r == g:
                    stars += 1  # centre (s, s, 255) or ring (s - 10k, s - 10k, 255)
                else:
                    other += 1
            total = black + stars + other
            self.assertGreater(black, total * 0.7, "the field is black")
            self.assertGreater(stars, 50, "blue-tinted stars are drawn")
            self.assertEqual(other, 0, "every other pixel is a star in the start-up tint")


if __name__ == "__main__":
    unittest.main()
