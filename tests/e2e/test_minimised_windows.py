"""Minimised star windows keep their row along the bottom of the client
area: Tile and Cascade lay the other windows out above it, Arrange Icons
puts the icons back in it, and minimising the active window hands the
activation to the next window that is not minimised."""

import os
import unittest

from zelvi_e2e import wait_for, Session, pixels
from mdi_support import (active_name, child, children, client_area, inside, new_windows,
                         open_window_menu, overlap, start, window_command)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

# The minimise button of a star window's title bar, from the right edge of its frame.
MINIMISE = 57


class MinimisedWindows(unittest.TestCase):
    def minimise_active(self, s, main, expected_active):
        """Alt+- and n minimise the active window; the one named becomes active."""
        name = active_name(s, main)
        open_window_menu(s, main)
        s.key("n")
        wait_for(lambda: any(c["name"] == name and c["view"] is None for c in children(s)),
                     what="%s minimised" % name, session=s)
        wait_for(lambda: active_name(s, main) == expected_active, timeout=60,
                     what="%s active after %s was minimised (active: %s)" %
                     (expected_active, name, active_name(s, main)), session=s)

    def icons_in_bottom_row(self, s, area, names):
        """The layout once the icons named lie side by side along the bottom of
        the client area, in this order from the left; otherwise None."""
        found = children(s)
        icons = sorted((c for c in found if c["view"] is None), key=lambda c: c["box"][0])
        if [c["name"] for c in icons] != names:
            return None
        ax, ay, aw, ah = area
        x = ax
        for icon in icons:
            bx, by, bw, bh = icon["box"]
            if (bx, by + bh) != (x, ay + ah):
                return None
            x += bw
        return found, icons

    def assert_icons_free(self, s, area, layout, step):
        found, icons = layout
        windows = [c for c in found if c["view"] is not None]
        for win in windows:
            self.assertTrue(inside(win["box"], area), (step, win, area))
            for icon in icons:
                self.assertEqual(overlap(win["box"], icon["box"]), 0,
                                 "%s: %s lies over the icon of %s" % (step, win, icon["name"]))
        # On the screen each icon is a title bar, not star field.
        shot = s.screenshot()
        for icon in icons:
            inside_icon = [rgb for _, _, rgb in pixels(shot, icon["box"])]
            black = sum(1 for rgb in inside_icon if rgb == (0, 0, 0))
            self.assertLess(black, 0.1 * len(inside_icon), "%s: %s is covered" %
                            (step, icon["name"]))
        return windows

    def test_tile_cascade_and_arrange_leave_the_icon_row_free(self):
        with Session(ZELVI, accessibility=True) as s:
            main = start(s)
            new_windows(s, main, 4)
            area = client_area(s)
            # By their title-bar buttons, the active one first.
            icons = ["Zelvi3", "Zelvi4"]
            for name in ("Zelvi4", "Zelvi3"):
                x, y, w, _ = child(s, name)["box"]
                s.click(x + w - MINIMISE, y + 10)
                wait_for(lambda: child(s, name)["view"] is None, what=name + " minimised", session=s)

            for command, key in (("Tile", "t"), ("Cascade", "c"), ("Arrange Icons", "a")):
                with self.subTest(command=command):
                    window_command(s, command, key)
                    layout = wait_for(lambda: self.icons_in_bottom_row(s, area, icons),
                                          timeout=60, what="the icons in the bottom row", session=s)
                    windows = self.assert_icons_free(s, area, layout, command)
                    self.assertEqual(sorted(w["name"] for w in windows), ["Zelvi1", "Zelvi2"])
                    if command == "Tile":
                        # The windows share the whole width and the height above the icons.
                        icon_top = min(i["box"][1] for i in layout[1])
                        for win in windows:
                            self.assertEqual((win["box"][0], win["box"][2]), (area[0], area[2]))
                        self.assertGreaterEqual(max(w["box"][1] + w["box"][3] for w in windows),
                                                icon_top - 2)
            self.assertIsNone(s.app.poll())

    def test_minimising_the_active_window_activates_the_next(self):
        with Session(ZELVI, accessibility=True) as s:
            main = start(s)
            new_windows(s, main, 4)
            # Each time by Alt+- and n on the active window: the one below
            # it takes over; the last one has nobody to hand over to and
            # stays active.
            for expected in ("Zelvi3", "Zelvi2", "Zelvi1", "Zelvi1"):
                with self.subTest(next=expected):
                    self.minimise_active(s, main, expected)
            # All four are icons now, in their row, and Tile leaves them there.
            area = client_area(s)
            window_command(s, "Tile", "t")
            wait_for(lambda: self.icons_in_bottom_row(s, area, ["Zelvi%d" % n
                                                                    for n in range(1, 5)]),
                         what="four icons in the bottom row", session=s)
            self.assertIsNone(s.app.poll())


if __name__ == "__main__":
    unittest.main()
