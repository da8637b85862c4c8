"""Star windows under weston driven by pointer, as a person does: maximise
and restore by the title-bar buttons, a drag by the title bar, a resize by
the frame's corner, and a pause by a double click. Weston runs in a window
of a private X server here, so that xdotool has a pointer to move; what is
checked is weston's own screen, as in test_wayland_screen.
"""

import os
import time
import unittest

from test_wayland_screen import WaylandScreenCase
from wayland_support import WestonSession, weston_screens_available
from zelvi_e2e import crop, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

# A star window's maximise button, from the right edge of its frame; the
# restore button in the menu bar while one is maximised, from the right edge
# of the main window.
MAXIMISE, BAR_RESTORE = 35, 31


@unittest.skipUnless(weston_screens_available(),
                     "needs weston with its screenshooter, ImageMagick and Qt's Wayland plugin")
class WaylandScreenByPointer(WaylandScreenCase):
    def session(self, size="1280x800", scale=1, qt_scale=None):
        s = WestonSession(ZELVI, size=size, input=True)
        s.env["ZELVI_TEST_HOOKS"] = "1"
        self.scale = 1
        self.paused = set()
        return s

    def pointer_away(self, s):
        # Over weston's panel, which the checks leave out.
        s.move(640, 4)

    def layout(self, s):
        return self.check_screen(s, "the layout")[0]

    def on_screen(self, s, x, y):
        """A point of the main window's own coordinates on weston's screen."""
        ox, oy, _, _ = s.window("^Zelvi( - .*)?$", key="opaque")
        return ox + x, oy + y

    def front(self, s):
        return self.layout(s)["views"][-1]

    def drag(self, s, x, y, dx, dy):
        s.move(x, y)
        s.run("xdotool", "mousedown", "1")
        try:
            for f in (1, 3, 6, 10):
                s.run("xdotool", "mousemove", str(x + dx * f // 10), str(y + dy * f // 10))
                time.sleep(0.05)
        finally:
            s.run("xdotool", "mouseup", "1")

    def maximise(self, s):
        f = self.front(s)["frame"]
        s.click(*self.on_screen(s, f["x"] + f["width"] - MAXIMISE, f["y"] + 10))
        wait_for(lambda: self.front(s)["maximized"], timeout=60,
                 what="the star window maximised", session=s)

    def restore(self, s):
        _, _, width, _ = s.window("^Zelvi( - .*)?$", key="opaque")
        s.click(*self.on_screen(s, width - BAR_RESTORE, 10))
        wait_for(lambda: not self.front(s)["maximized"], timeout=60,
                 what="the star window restored", session=s)

    def move_front(self, s):
        f = self.front(s)["frame"]
        before = (f["x"], f["y"])
        self.drag(s, *self.on_screen(s, f["x"] + 60, f["y"] + 10), 120, 70)
        wait_for(lambda: (self.front(s)["frame"]["x"], self.front(s)["frame"]["y"]) != before,
                 timeout=60, what="the star window moved", session=s)

    def resize_front(self, s):
        f = self.front(s)["frame"]
        before = (f["width"], f["height"])
        self.drag(s, *self.on_screen(s, f["x"] + f["width"] - 2, f["y"] + f["height"] - 2),
                  -150, -90)
        wait_for(lambda: (self.front(s)["frame"]["width"], self.front(s)["frame"]["height"])
                 != before, timeout=60, what="the star window resized", session=s)

    def pause_front(self, s):
        v = self.front(s)
        s.click(*self.on_screen(s, v["x"] + v["width"] // 2, v["y"] + v["height"] // 2),
                repeat=2)
        self.paused.add(v["title"])

    def test_windows_by_pointer(self):
        with self.session() as s:
            self.start_few_and_many(s, 10)
            steps = [
                ("after maximising a star window by its button", self.maximise),
                ("after restoring it from the menu bar", self.restore),
                ("after dragging it by its title bar", self.move_front),
                ("after resizing it by its corner", self.resize_front),
                ("after pausing it by a double click", self.pause_front),
                ("after maximising the paused window", self.maximise),
                ("after restoring the paused window", self.restore),
            ]
            for name, action in steps:
                with self.subTest(step=name):
                    action(s)
                    _, shot, front = self.check_screen(s, name)
                    if self.front(s)["title"] in self.paused:
                        time.sleep(0.5)
                        self.assertEqual(crop(s.screenshot(), front), crop(shot, front),
                                         "%s: the paused window changed on the screen" % name)


if __name__ == "__main__":
    unittest.main()
