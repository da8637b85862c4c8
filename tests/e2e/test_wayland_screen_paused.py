"""Paused star windows under a private headless weston: what the compositor
shows of them is exactly what they hold, and stays so, through the things
that happen to windows while nothing in them moves.

A paused view draws only when something asks it to, so any pixel that
reaches the screen late, or never, stays wrong in sight; here the whole MDI
area is compared, star areas and all (see test_wayland_screen).
"""

import time
import unittest

from test_wayland_screen import WaylandScreenCase
from wayland_support import compositor_missing
from zelvi_e2e import crop, wait_for


@unittest.skipIf(compositor_missing(screens=True), compositor_missing(screens=True))
class WaylandPausedScreen(WaylandScreenCase):
    def pause(self, s, title):
        """Chooses the star window in the Window menu and pauses it."""
        s.act("menu item", r"^\d+ %s$" % title)
        wait_for(lambda: s.window("^Zelvi - %s$" % title), timeout=60,
                 what="%s active" % title, session=s)
        s.act("check box", "^Pause$")
        self.paused.add(title)

    def still_front(self, s, step):
        """The window in front on the compositor's screen: the same over a few
        of its frames, and as the program holds it. Returns its pixels."""
        _, shot, front = self.check_screen(s, step)
        self.assertIsNotNone(front, "%s: no star window in front" % step)
        time.sleep(0.5)
        self.assertEqual(crop(s.screenshot(), front), crop(shot, front),
                         "%s: the paused window in front changed on the screen" % step)
        return front, crop(shot, front)

    def test_paused_windows(self):
        with self.session() as s:
            self.start_few_and_many(s, 10)
            self.pause(s, "Zelvi1")
            self.pause(s, "Zelvi2")
            front, before = self.still_front(s, "two paused star windows")

            with self.subTest(step="covered by another program's window and uncovered"):
                for args in (("--maximized",), ()):
                    with s.other_window(*args):
                        wait_for(lambda: crop(s.screenshot(), front) != before, timeout=30,
                                 what="the other window over the star window", session=s)
                    _, after = self.still_front(s, "after another window went away")
                    # What was covered comes back as it was: nothing moved.
                    self.assertEqual(after, before,
                                     "the paused window is not what it was before it was covered")

            with self.subTest(step="covered while the program was stopped"):
                with s.stopped(), s.other_window("--maximized"):
                    pass
                _, after = self.still_front(s, "after a window came and went while stopped")
                self.assertEqual(after, before)

            # Repaints the platform asks for: every paused view takes one step.
            for name, command in (("Tile", "Tile"), ("Cascade", "Cascade"),
                                  ("Tile again", "Tile")):
                with self.subTest(step="after Window > %s" % name):
                    self.window_command(s, command)
                    self.still_front(s, "paused windows after Window > %s" % name)

            with self.subTest(step="a third, running window beside them"):
                self.new_window(s, 3)
                self.window_command(s, "Tile")
                self.check_screen(s, "two paused and one running window, tiled")
                self.pause(s, "Zelvi3")
                self.still_front(s, "three paused windows, tiled")


if __name__ == "__main__":
    unittest.main()
