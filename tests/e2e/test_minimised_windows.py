"""Minimised star windows keep their row along the bottom of the client
area: Tile and Cascade lay the other windows out above it, Arrange Icons
puts the icons back in it, and minimising the active window hands the
activation to the next window that is not minimised. Each icon keeps its
place (a new one takes the first free place), scrolls with the other
windows and is dragged by its caption; a double-click on a caption
maximises the window or gives it back its normal size."""

import os
import unittest

from zelvi_e2e import wait_for, Session, pixels
from mdi_support import (active_name, child, children, client_area, inside, new_windows,
                         open_window_menu, overlap, start, wait_caption,
                         window_command)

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

    def minimise_by_button(self, s, name):
        x, y, w, _ = child(s, name)["box"]
        s.click(x + w - MINIMISE, y + 10)
        return wait_for(lambda: child(s, name)["view"] is None and child(s, name),
                        what=name + " minimised", session=s)

    def test_double_click_on_a_caption(self):
        # the window's state before, what the double-click on its caption
        # (on its icon when minimised) makes of it. A maximised window has
        # no caption of its own: its title is in the main window's. Last, a
        # double-click on the window's own icon, left of the caption, closes it.
        cases = [("normal", "maximised"), ("minimised", "normal"), ("its icon", "closed")]
        with Session(ZELVI, accessibility=True) as s:
            main = start(s)
            new_windows(s, main, 2)
            area = client_area(s)
            normal = child(s, "Zelvi2")
            for before, after in cases:
                with self.subTest(before=before):
                    if before == "minimised":
                        icon = self.minimise_by_button(s, "Zelvi2")
                        x, y, w, h = icon["box"]
                        s.click(x + w // 3, y + h // 2, repeat=2)
                    elif before == "its icon":
                        x, y, w, _ = child(s, "Zelvi2")["box"]
                        s.click(x + 12, y + 10, repeat=2)
                        wait_caption(s, main, "Zelvi - Zelvi1")
                        wait_for(lambda: [c["name"] for c in children(s)] == ["Zelvi1"],
                                 what="Zelvi2 closed", session=s)
                        continue
                    else:
                        x, y, w, _ = child(s, "Zelvi2")["box"]
                        s.click(x + w // 2, y + 10, repeat=2)
                    if after == "maximised":
                        wait_caption(s, main, "Zelvi - [Zelvi2]")
                        wait_for(lambda: child(s, "Zelvi2")["view"] == area,
                                 what="Zelvi2 over the whole client area", session=s)
                        # Back by its menu for the next case.
                        open_window_menu(s, main)
                        s.key("r")
                    wait_caption(s, main, "Zelvi - Zelvi2")
                    wait_for(lambda: child(s, "Zelvi2") == normal, timeout=30,
                             what="Zelvi2 in its normal place (%s, now %s)" %
                             (normal, child(s, "Zelvi2")), session=s)
            self.assertIsNone(s.app.poll())

    def test_icons_keep_their_places(self):
        with Session(ZELVI, accessibility=True) as s:
            main = start(s)
            new_windows(s, main, 4)
            area = client_area(s)
            ax, ay, aw, ah = area

            def places():
                return {c["name"]: c["box"] for c in children(s) if c["view"] is None}

            def place_of(slot, box):
                """Where the slot-th place of the bottom row is, for an icon of box's size."""
                return (ax + slot * box[2], ay + ah - box[3], box[2], box[3])

            # Each new icon takes the first free place along the bottom.
            for slot, name in enumerate(("Zelvi4", "Zelvi3", "Zelvi2")):
                box = self.minimise_by_button(s, name)["box"]
                self.assertEqual(box, place_of(slot, box), name)
            # Zelvi3 restored (from the Window menu) leaves a gap, and the
            # others stay put; the next icon fills the gap.
            kept = {n: b for n, b in places().items() if n != "Zelvi3"}
            window_command(s, "3 Zelvi3", "3")
            wait_caption(s, main, "Zelvi - Zelvi3")
            wait_for(lambda: places() == kept, timeout=30,
                     what="the other icons in place (%s, now %s)" % (kept, places()), session=s)
            box = self.minimise_by_button(s, "Zelvi1")["box"]
            self.assertEqual(box, place_of(1, box))
            # Dragged by its caption, an icon goes where it is dropped.
            x, y, w, h = places()["Zelvi4"]
            s.move(x + w // 3, y + h // 2)
            s.run("xdotool", "mousedown", "1")
            for step in range(1, 6):
                s.move(x + w // 3 + 40 * step, y + h // 2 - 30 * step)
            s.run("xdotool", "mouseup", "1")
            wait_for(lambda: places()["Zelvi4"] == (x + 200, y - 150, w, h), timeout=30,
                     what="Zelvi4's icon dropped (now %s)" % (places()["Zelvi4"],), session=s)
            # Moved by the keyboard, an icon keeps its new place too, when
            # another window is minimised and restored.
            x, y, w, h = places()["Zelvi2"]
            s.click(x + w // 3, y + h // 2)
            wait_caption(s, main, "Zelvi - Zelvi2")
            open_window_menu(s, main)
            s.key("m")
            s.key(*["Up"] * 4)
            s.key("Return")
            wait_for(lambda: places()["Zelvi2"][1] < y, what="Zelvi2's icon moved", session=s)
            kept = places()
            self.minimise_by_button(s, "Zelvi3")
            window_command(s, "3 Zelvi3", "3")
            wait_caption(s, main, "Zelvi - Zelvi3")
            wait_for(lambda: places() == kept, timeout=30,
                     what="the icons in place (%s, now %s)" % (kept, places()), session=s)
            # Zelvi3 moved past the bottom: scrolling moves the icons with it.
            open_window_menu(s, main)
            s.key("m")
            s.key(*["shift+Down"] * 12)
            s.key("Return")
            wait_for(lambda: child(s, "Zelvi3")["box"][1] > ay + ah // 2, what="Zelvi3 moved",
                     session=s)
            before = children(s)
            # The wheel over the free top of the area scrolls it down.
            s.click(ax + 10, ay + 10, button=5, repeat=3)
            after = wait_for(lambda: (lambda now: now if child_moved(before, now) else None)
                             (children(s)), what="the area scrolled", session=s)
            shift = box_of(after, "Zelvi3")[1] - box_of(before, "Zelvi3")[1]
            self.assertLess(shift, 0)
            for c in before:
                bx, by, bw, bh = c["box"]
                self.assertEqual(box_of(after, c["name"]), (bx, by + shift, bw, bh), c["name"])
            self.assertIsNone(s.app.poll())


def box_of(found, name):
    return [c["box"] for c in found if c["name"] == name][0]


def child_moved(before, now):
    return box_of(now, "Zelvi3") != box_of(before, "Zelvi3")


if __name__ == "__main__":
    unittest.main()
