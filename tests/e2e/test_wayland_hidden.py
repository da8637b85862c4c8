"""A star window whose compositor stops sending it frames is not stepped.

Weston stops the frame callbacks of every window when its screen goes to
sleep (and of a minimised one); it keeps sending them to a window that lies
under another, and says nothing else of it, so a covered window cannot be
told from a seen one here. The headless weston has no input to wake it, so
only the stopping is shown: the program's processor time, high while the
stars race on the screen, falls to almost nothing once the screen sleeps."""

import os
import subprocess
import time
import unittest

from wayland_support import WestonSession, weston_available
from zelvi_e2e import wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
QT_WAYLAND = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
# Long enough for the program to start and be set up on a slow machine.
SLEEP_AFTER = 40


class SleepingWeston(WestonSession):
    """A WestonSession whose screen goes to sleep SLEEP_AFTER seconds after
    it starts (nobody touches it)."""

    def _start_weston(self, *args, **kwargs):
        real = subprocess.Popen

        def popen(cmd, *a, **kw):
            if cmd and os.path.basename(cmd[0]) == "weston":
                cmd = ["--idle-time=%d" % SLEEP_AFTER if c == "--idle-time=0" else c for c in cmd]
            return real(cmd, *a, **kw)
        subprocess.Popen = popen
        try:
            super()._start_weston(*args, **kwargs)
        finally:
            subprocess.Popen = real


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_rate(pid, seconds=3.0):
    """The program's processor time over the next seconds, per second."""
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / (time.monotonic() - start)


@unittest.skipUnless(weston_available() and os.path.exists(QT_WAYLAND),
                     "needs weston, weston-debug and Qt's Wayland plugin")
class WaylandHidden(unittest.TestCase):
    def test_a_window_without_frames_is_not_stepped(self):
        with SleepingWeston(ZELVI) as s:
            started = time.monotonic()
            s.start()
            s.wait_window("^Zelvi - Zelvi1$")
            # Stars that move at every millisecond.
            s.act("menu item", r"^Velocity\.\.\.$")
            s.wait_window("^Star Velocity$")
            s.act("text", "", text="1", window="^Star Velocity$")
            s.act("push button", "^OK$", window="^Star Velocity$")
            wait_for(lambda: s.window("^Star Velocity$") is None, timeout=30,
                     what="the dialog closed", session=s)
            if time.monotonic() - started > SLEEP_AFTER - 8:
                self.skipTest("setting up took longer than the screen stays awake")
            awake = cpu_rate(s.app.pid)
            self.assertGreater(awake, 0.0, "the stars do not move while the screen is awake")
            # The screen sleeps; within a few refresh periods the frames stop.
            wait_for(lambda: cpu_rate(s.app.pid) < awake / 5, timeout=SLEEP_AFTER + 60,
                     what="the program to rest once the screen slept", session=s)
            self.assertIsNone(s.app.poll(), "the program went away")


if __name__ == "__main__":
    unittest.main()
