"""Stars on a scaled screen: every star pixel is a square of n x n device
pixels, n the whole part of the scale (at least 1), so that every star is
symmetric and crisp at 1.5 as at 2; and what the screen shows of a star
window is exactly its surface scaled up by n, black beyond.

Run at QT_SCALE_FACTOR 1.5 and 2, through the shared-memory copy and
through Qt's backing store (ZELVI_NO_XSHM=1), and at 2 on an X server
without the RENDER extension.
"""

import math
import os
import time
import unittest

from zelvi_e2e import read_ppm, screen_snapshot, Session

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

# (scale, copy through shared memory, X extensions the server lacks)
CASES = [(1.5, True, ()), (2, True, ()), (1.5, False, ()), (2, False, ()),
         (2, True, ("RENDER",))]

# Stars touching one another may line up pixels of one colour; far fewer
# than the runs of a screen that scales star pixels unevenly.
MAX_UNEVEN = 0.02


def runs(image, box, axis):
    """Lengths of the runs of one lit colour along rows (axis 0) or columns (1)."""
    width, _, raw = image
    x0, y0, w, h = box
    at = (lambda i, j: ((y0 + i) * width + x0 + j) * 3) if axis == 0 else \
        (lambda i, j: ((y0 + j) * width + x0 + i) * 3)
    lines, length = (h, w) if axis == 0 else (w, h)
    found = []
    for i in range(lines):
        run, last = 0, None
        for j in range(length + 1):
            k = at(i, j) if j < length else None
            c = raw[k:k + 3] if k is not None else None
            if c == last and c is not None:
                run += 1
                continue
            if last is not None and last != b"\0\0\0":
                found.append(run)
            run, last = 1, c
    return found


def scaled(surface, n):
    """The surface with each pixel as n x n pixels, as (width, height, RGB)."""
    width, height, raw = surface
    out = bytearray()
    for y in range(height):
        row = raw[y * width * 3:(y + 1) * width * 3]
        wide = b"".join(row[i:i + 3] * n for i in range(0, len(row), 3))
        out += wide * n
    return width * n, height * n, bytes(out)


class ScaledStars(unittest.TestCase):
    def snapshot(self, s, main):
        s.move(0, 0)
        shot, _, layout = screen_snapshot(s, os.path.join(s.tmp, "snapshot"))
        view = layout["views"][-1]
        return shot, view

    def run_case(self, scale, shared, without):
        with Session(ZELVI, size="1600x1000", without=without) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            s.env["QT_SCALE_FACTOR"] = str(scale)
            if not shared:
                s.env["ZELVI_NO_XSHM"] = "1"
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            time.sleep(1.5)  # a few frames of stars
            shot, view = self.snapshot(s, main)
            n = max(1, math.floor(scale))

            # As a person sees it: no star pixel wider or taller than others.
            # Inside the star area, kept a few pixels off its edges.
            inner = tuple(round(view[k] * scale) + d for k, d in
                          (("x", 4), ("y", 4), ("width", -8), ("height", -8)))
            lengths = runs(shot, inner, 0) + runs(shot, inner, 1)
            self.assertGreater(len(lengths), 100, "too few stars to judge at %s" % scale)
            wide = [r for r in lengths if r != n]
            self.assertLessEqual(
                len(wide), MAX_UNEVEN * len(lengths),
                "at scale %s star pixels should be %d device pixels a side; %d of %d runs "
                "of one colour are not: %s" % (scale, n, len(wide), len(lengths),
                                               sorted(set(wide))[:10]))

            # Exactly the surface, scaled by n, where the program puts it.
            place = view["device"]
            self.assertEqual(place["block"], n)
            x, y, _, _ = s.geometry(main)
            box = (x + place["x"], y + place["y"], place["width"], place["height"])
            with open(os.path.join(s.tmp, "snapshot", view["surface"]), "rb") as f:
                want = scaled(read_ppm(f.read()), n)
            self.assertEqual((want[0], want[1]), (box[2], box[3]))
            x0, y0, w, h = box
            width, _, raw = shot
            bad = [(x0 + i // 3, y0 + j) for j in range(h)
                   for i in range(0, w * 3, 3)
                   if raw[((y0 + j) * width + x0) * 3 + i:((y0 + j) * width + x0) * 3 + i + 3]
                   != want[2][(j * w) * 3 + i:(j * w) * 3 + i + 3]]
            self.assertFalse(bad, "at scale %s (%s) %d screen pixels differ from the surface "
                             "scaled by %d, first at %s" %
                             (scale, "shared memory" if shared else "Qt's backing store",
                              len(bad), n, bad[:3]))

    def test_scales(self):
        for scale, shared, without in CASES:
            with self.subTest(scale=scale, shared=shared, without=without):
                self.run_case(scale, shared, without)


if __name__ == "__main__":
    unittest.main()
