"""Dialogs and message boxes under Wayland (a private headless compositor): each
is made the child of the window it belongs to, which is what a compositor
needs to place it over that window and keep it in front.

Wayland leaves placement to the compositor. Weston's desktop shell puts
every new top-level window at a pseudo-random spot whether it has a parent
or not, so the test reads the parent relation from a protocol log
(weston's own; under sway the program's) and the stacking from the
compositor, and only reports the positions."""

import os
import sys
import unittest

from wayland_support import compositor_missing, off_centre, wayland_session
from zelvi_e2e import wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def made(s, title):
    """The records of the top-level windows with this title, in the order made."""
    return [t for t in s.toplevels() if t["title"] == title]


def stacked_above(s, upper, lower):
    titles = [v["title"] for v in s.views() if v["role"] == "xdg_toplevel"]  # topmost first
    return upper in titles and lower in titles and titles.index(upper) < titles.index(lower)


@unittest.skipIf(compositor_missing(), compositor_missing())
class WaylandDialogs(unittest.TestCase):
    def test_each_dialog_and_box_is_the_child_of_its_window(self):
        with wayland_session(ZELVI) as s:
            s.record_protocol()
            s.start()
            main_box = s.wait_window("^Zelvi - Zelvi1$")
            (main,) = made(s, "Zelvi - Zelvi1")
            self.assertIsNone(main["parent"])

            # Density, and the message of a number out of range over it.
            s.act("menu item", r"^Density\.\.\.$")
            density_box = s.wait_window("^Star Density$")
            s.act("spin button", "^Density$", text="5000", window="^Star Density$")
            s.act("push button", "^OK$", window="^Star Density$")
            message_box = s.wait_window("^Zelvi$")
            (density,) = made(s, "Star Density")
            (message,) = made(s, "Zelvi")
            self.assertEqual(density["parent"], main["n"])
            self.assertEqual(message["parent"], density["n"])
            self.assertTrue(stacked_above(s, "Zelvi", "Star Density"))
            self.assertTrue(stacked_above(s, "Star Density", "Zelvi - Zelvi1"))
            positions = {"main": main_box, "Density": density_box, "message": message_box}
            s.act("push button", "^OK$", window="^Zelvi$")
            wait_for(lambda: s.window("^Zelvi$") is None, timeout=30, what="the box closed", session=s)
            s.act("push button", "^Cancel$", window="^Star Density$")
            wait_for(lambda: s.window("^Star Density$") is None, timeout=30,
                         what="the dialog closed", session=s)

            # The About box, which names no parent of its own.
            s.act("menu item", "^About Zelvi")
            positions["About"] = s.wait_window("^About Zelvi$")
            (about,) = made(s, "About Zelvi")
            self.assertEqual(about["parent"], main["n"])
            self.assertTrue(stacked_above(s, "About Zelvi", "Zelvi - Zelvi1"))
            s.act("push button", "^OK$", window="^About Zelvi$")
            wait_for(lambda: s.window("^About Zelvi$") is None, timeout=30,
                         what="the About box closed", session=s)
            for name, box in positions.items():
                sys.stderr.write("the compositor placed %s at %r, %r off the main window's centre\n"
                                 % (name, box, off_centre(box, main_box)))


if __name__ == "__main__":
    unittest.main()
