"""One build, two display servers: the program picks its way to the screen by
the platform it runs on. Under a Wayland compositor it says so in its
zelvi.present debug log (frames through subsurfaces or Qt's buffers, a window without frames
counted as unseen); under X it takes the X11 way and says nothing of Wayland."""

import os
import unittest

from wayland_support import WestonSession, weston_available
from zelvi_e2e import Session, exit_program, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
QT_WAYLAND = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
WAYLAND_LINE = "Wayland: views reach the screen through"


def with_present_log(s):
    s.env["QT_LOGGING_RULES"] = "zelvi.present.debug=true"


class DisplayServerChoice(unittest.TestCase):
    @unittest.skipUnless(weston_available() and os.path.exists(QT_WAYLAND),
                         "needs weston, weston-debug and Qt's Wayland plugin")
    def test_under_wayland_the_wayland_server_is_taken(self):
        with WestonSession(ZELVI) as s:
            with_present_log(s)
            s.start()
            s.wait_window("^Zelvi - Zelvi1$")
            s.act("menu item", "^Exit$")
            self.assertEqual(s.wait_exit(60), 0)
            log = s.app.stderr.read().decode(errors="replace")
            self.assertIn(WAYLAND_LINE, log)

    def test_under_x_the_wayland_server_is_not_taken(self):
        with Session(ZELVI) as s:
            with_present_log(s)
            s.start()
            wid = s.wait_window("^Zelvi - Zelvi1$")
            wait_for(lambda: s.geometry(wid), what="the main window placed", session=s)
            self.assertEqual(exit_program(s, 60), 0)
            log = s.app.stderr.read().decode(errors="replace")
            self.assertNotIn("Wayland", log)


if __name__ == "__main__":
    unittest.main()
