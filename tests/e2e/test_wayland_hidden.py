"""A star window whose compositor stops sending it frames is not stepped.

Weston stops the frame callbacks of every window when its screen goes to
sleep (and of a minimised one); it keeps sending them to a window that lies
under another, and says nothing else of it, so a covered window cannot be
told from a seen one there. The headless weston has no input to wake it, so
only the stopping is shown: the program's processor time, high while the
stars race on the screen, falls to almost nothing once the screen sleeps.

Sway sends frame callbacks only to the windows it shows: a window on a
workspace not shown, or under another program's fullscreen window, gets
none. There the hidden window's surface must stand still and the program
cost next to nothing, and the stars move on once the window is back."""

import contextlib
import os
import subprocess
import time
import unittest

import wayland_support
from wayland_support import WestonSession, compositor_missing, under, wayland_session
from zelvi_e2e import wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
# How long after it starts the screen goes to sleep: first a time in which
# the program starts and is set up on a machine without load, then, should
# that not be enough, one long enough on a slow machine.
SLEEP_AFTER = (15, 40)
# What the test needs of the time the screen stays awake once set up.
AWAKE_FOR = 8


class SleepingWeston(WestonSession):
    """A WestonSession whose screen goes to sleep sleep_after seconds after
    it starts (nobody touches it)."""

    def __init__(self, zelvi, sleep_after):
        self.sleep_after = sleep_after
        super().__init__(zelvi)

    def _start_weston(self, *args, **kwargs):
        real = subprocess.Popen

        def popen(cmd, *a, **kw):
            if cmd and os.path.basename(cmd[0]) == "weston":
                cmd = ["--idle-time=%d" % self.sleep_after if c == "--idle-time=0" else c
                       for c in cmd]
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


@under("weston")
@unittest.skipIf(compositor_missing(), compositor_missing())
class WaylandHidden(unittest.TestCase):
    def test_a_window_without_frames_is_not_stepped(self):
        for sleep_after in SLEEP_AFTER:
            with SleepingWeston(ZELVI, sleep_after) as s:
                started = time.monotonic()
                s.start()
                s.wait_window("^Zelvi - Zelvi1$")
                # Stars that move at every millisecond.
                s.act("menu item", r"^Velocity\.\.\.$")
                s.wait_window("^Star Velocity$")
                s.act("spin button", "^Velocity$", text="1", window="^Star Velocity$")
                s.act("push button", "^OK$", window="^Star Velocity$")
                wait_for(lambda: s.window("^Star Velocity$") is None, timeout=30,
                         what="the dialog closed", session=s)
                if time.monotonic() - started > sleep_after - AWAKE_FOR:
                    continue  # again, with a screen that stays awake longer
                awake = cpu_rate(s.app.pid)
                self.assertGreater(awake, 0.0, "the stars do not move while the screen is awake")
                # The screen sleeps; within a few refresh periods the frames stop.
                wait_for(lambda: cpu_rate(s.app.pid) < awake / 5, timeout=sleep_after + 60,
                         what="the program to rest once the screen slept", session=s)
                self.assertIsNone(s.app.poll(), "the program went away")
                return
        self.skipTest("setting up took longer than the screen stays awake")


# A generous bound of what a hidden window may cost: a fiftieth of a core,
# where the stars racing on the screen cost several times as much.
HIDDEN_CORES = 0.02
# How long the cost of a hidden window is watched.
HIDDEN_SECONDS = 4.0


def velocity(s, period):
    s.act("menu item", r"^Velocity\.\.\.$")
    s.wait_window("^Star Velocity$")
    s.act("spin button", "^Velocity$", text=str(period), window="^Star Velocity$")
    s.act("push button", "^OK$", window="^Star Velocity$")
    wait_for(lambda: s.window("^Star Velocity$") is None, timeout=30,
             what="the dialog closed", session=s)


def surface(s):
    """The star window's surface as the program holds it."""
    _, _, layout = s.snapshot()
    with open(os.path.join(s.tmp, "snapshot", layout["views"][-1]["surface"]), "rb") as f:
        return f.read()


@contextlib.contextmanager
def other_workspace(s):
    s.command("workspace", "2")
    try:
        yield
    finally:
        s.command("workspace", "1")


@contextlib.contextmanager
def under_fullscreen(s):
    with s.other_window("--maximized"):  # fullscreen on sway
        yield


# How a window goes out of sight on sway.
HIDING = [
    ("on a workspace not shown", other_workspace),
    ("under another program's fullscreen window", under_fullscreen),
]


@under("sway")
@unittest.skipIf(compositor_missing(), compositor_missing())
class WaylandHiddenWindows(unittest.TestCase):
    def test_a_hidden_window_costs_nothing(self):
        with wayland_session(ZELVI) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            s.start()
            s.wait_window("^Zelvi - Zelvi1$")
            velocity(s, 1)
            for name, hide in HIDING:
                with self.subTest(hidden=name):
                    seen = surface(s)
                    wait_for(lambda: surface(s) != seen, timeout=30,
                             what="the stars moving while shown", session=s)
                    shown = cpu_rate(s.app.pid)
                    with hide(s):
                        wait_for(lambda: s.window("^Zelvi - Zelvi1$", key="visible") is False,
                                 timeout=30, what="the window out of sight", session=s)
                        # A few refresh periods without frames before the view
                        # counts as unseen; its last step may still be copied.
                        time.sleep(1)
                        before = surface(s)
                        hidden = cpu_rate(s.app.pid, HIDDEN_SECONDS)
                        after = surface(s)
                    self.assertTrue(after == before,
                                    "%s: the stars moved on in the hidden window" % name)
                    self.assertLess(hidden, HIDDEN_CORES,
                                    "%s: the program took %.3f cores over %.0f s while its "
                                    "window was hidden (%.3f while shown)"
                                    % (name, hidden, HIDDEN_SECONDS, shown))
                    wait_for(lambda: surface(s) != after, timeout=30,
                             what="the stars moving again once shown", session=s)
            self.assertIsNone(s.app.poll(), "the program went away")


load_tests = wayland_support.load_tests

if __name__ == "__main__":
    unittest.main()
