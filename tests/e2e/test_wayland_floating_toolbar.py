"""A toolbar dragged off its dock on Wayland floats in a small frame that opens
where it was dropped, moves where its caption is dragged, and leaves the
keyboard with the main window: a menu opened by the keyboard right after
shows on the screen, and sway marks the main window as wanting no attention.
Under weston and sway, each in a window of a private X server whose pointer
and keyboard xdotool drives."""

import os
import unittest

import wayland_support
from wayland_support import SwaySession, WestonSession, compositor_missing
from zelvi_e2e import drag_by_hand, pixels, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

load_tests = wayland_support.load_tests


def wait(s, condition, **kwargs):
    return wait_for(condition, session=s, **kwargs)


@unittest.skipIf(compositor_missing(screens=True), compositor_missing(screens=True))
class WaylandFloatingToolbar(unittest.TestCase):
    def session(self, scale=None):
        kind = SwaySession if wayland_support.COMPOSITOR == "sway" else WestonSession
        s = kind(ZELVI, input=True)
        if scale:
            s.env["QT_SCALE_FACTOR"] = scale
        return s

    def origin(self, s):
        """Where the main window's own (0, 0) lies on the screen."""
        x, y, _, _ = wait(s, lambda: s.window("^Zelvi - Zelvi1$", key="opaque"),
                          what="the main window")
        return x, y

    def bar(self, s, name="Toolbar II"):
        """A showing toolbar's box on the screen and its buttons' boxes by name."""
        ox, oy = self.origin(s)
        nodes = s.accessible()
        for bar in nodes:
            if bar["role"] == "tool bar" and bar["name"] == name and "showing" in bar["states"]:
                def screen(box):
                    return (box[0] + ox, box[1] + oy, box[2], box[3])
                buttons = {n["name"]: screen(n["box"]) for n in nodes
                           if n["path"][:len(bar["path"])] == bar["path"] and
                           n["role"] in ("push button", "check box") and
                           "showing" in n["states"]}
                return screen(bar["box"]), buttons
        return None

    def drag(self, s, start, end, steps=5):
        drag_by_hand(s, start, end, steps)

    def caption_shown(self, s, bar_box):
        """Whether the frame's caption (a band of the highlight colour) shows on
        the screen just above the bar's place."""
        x, y, w, _ = bar_box
        shot = s.screenshot()
        band = [rgb for _, _, rgb in pixels(shot, (x + w // 3, y - 10, w // 3, 4))]
        return band and all(b > r + 60 for r, _, b in band)

    def menu_drawn(self, s, box):
        """Whether the screen shows a menu in this box: most of it one light
        colour, where a star window's title and its stars lie beneath."""
        shot = s.screenshot()
        colours = [rgb for _, _, rgb in pixels(shot, box)]
        common = max(set(colours), key=colours.count)
        return colours.count(common) > 0.7 * len(colours) and sum(common) > 600

    def urgent(self, s):
        """The titles of the windows sway marks as wanting attention."""
        found = []

        def walk(node):
            if node.get("urgent") and node.get("pid") is not None:
                found.append(node.get("name"))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(s.swaymsg("get_tree") or {})
        return found

    def keyboard_menu_shows(self, s, ox, oy):
        """Opens File by the keyboard, sees it drawn on the screen, and closes it."""
        s.key("alt+f")
        menu = wait(s, lambda: [n for n in s.accessible() if n["role"] == "popup menu" and
                                "showing" in n["states"]], what="the File menu")[0]
        mx, my, mw, mh = menu["box"]
        # Its lower half, below the item it opens on, over a star window.
        box = (mx + ox + 4, my + oy + mh // 2, mw - 8, mh // 2 - 4)
        try:
            self.assertTrue(wait(s, lambda: self.menu_drawn(s, box), timeout=10,
                                 what="the File menu drawn at %s" % (box,)))
            if isinstance(s, SwaySession):
                self.assertEqual(self.urgent(s), [])
        finally:
            s.key("Escape", "Escape")

    def test_the_frame_opens_where_dropped_and_a_keyboard_menu_shows_after(self):
        with self.session() as s:
            s.start()
            ox, oy = self.origin(s)
            (bx, by, bw, bh), buttons = wait(s, lambda: self.bar(s), what="the second toolbar")
            first = min(b[0] for b in buttons.values())
            grip = ((bx + first) // 2 + 1, by + bh // 2)
            # Floated by its grip, dropped over the star window's area; then
            # moved by its caption.
            for step, (dx, dy) in (("float", (300, 300)), ("move", (100, 50))):
                with self.subTest(step=step):
                    start = grip if step == "float" else (bx + 40, by - 8)
                    self.drag(s, start, (start[0] + dx, start[1] + dy))
                    want = (bx + dx, by + dy)
                    floating = wait(s, lambda: (lambda b: b and abs(b[0][0] - want[0]) <= 3 and
                                                abs(b[0][1] - want[1]) <= 3 and b)(self.bar(s)),
                                    what="the floating bar at %s (now %s)" % (want, self.bar(s)))
                    (bx, by, bw, bh), _ = floating
                    self.assertTrue(wait(s, lambda: self.caption_shown(s, (bx, by, bw, bh)),
                                         timeout=10, what="the frame's caption on the screen "
                                         "above %s" % ((bx, by),)))
                if step == "float":
                    self.keyboard_menu_shows(s, ox, oy)
            # A button of the floating bar answers where it shows.
            _, buttons = self.bar(s)
            x, y, w, h = buttons["Red"]
            s.click(x + w // 2, y + h // 2)
            wait(s, lambda: [n for n in s.accessible() if n["name"] == "Red" and
                             "showing" in n["states"] and "checked" in n["states"]],
                 what="Red checked")
            # Docked back by a double-click on its caption.
            s.click(bx + 40, by - 8, repeat=2)
            wait(s, lambda: (lambda b: b and b[0][1] < by - 100)(self.bar(s)),
                 what="the bar docked (now %s)" % (self.bar(s),))
            self.assertIsNone(s.app.poll())


if __name__ == "__main__":
    unittest.main()
