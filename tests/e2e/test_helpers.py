"""The helpers themselves: a session that fails to start leaves nothing
running behind, and the one wait tells a program that ended from a slow one."""

import os
import subprocess
import sys
import unittest
from unittest import mock

import zelvi_e2e
from zelvi_e2e import Session, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


class FailedStart(unittest.TestCase):
    def test_a_session_whose_bus_does_not_start_stops_its_x_server(self):
        started = []
        folders = []
        real_popen, real_run = subprocess.Popen, subprocess.run
        real_mkdtemp = zelvi_e2e.tempfile.mkdtemp

        def popen(*args, **kwargs):
            started.append(real_popen(*args, **kwargs))
            return started[-1]

        def run(cmd, *args, **kwargs):
            if cmd[0] == "dbus-daemon":
                raise subprocess.TimeoutExpired(cmd, 20)
            return real_run(cmd, *args, **kwargs)

        def mkdtemp(*args, **kwargs):
            folders.append(real_mkdtemp(*args, **kwargs))
            return folders[-1]

        with mock.patch.object(zelvi_e2e.subprocess, "Popen", popen), \
                mock.patch.object(zelvi_e2e.subprocess, "run", run), \
                mock.patch.object(zelvi_e2e.tempfile, "mkdtemp", mkdtemp):
            with self.assertRaises(subprocess.TimeoutExpired):
                Session(ZELVI)
        self.assertTrue(started, "Xvfb was started")
        for proc in started:
            self.assertIsNotNone(proc.poll(), "%s still runs" % proc.args[0])
        self.assertEqual([f for f in folders if os.path.exists(f)], [], "the folder is gone")


class Program:
    """Stands in for a session: only its program is looked at."""

    def __init__(self, code):
        self.app = subprocess.Popen([sys.executable, "-c", code], stderr=subprocess.PIPE)

    def close(self):
        self.app.wait(timeout=20)
        self.app.stderr.close()


class Wait(unittest.TestCase):
    def test_gives_the_first_true_value(self):
        values = iter([0, None, "", "found"])
        self.assertEqual(wait_for(lambda: next(values), timeout=10, interval=0.01), "found")

    def test_times_out_with_what_it_waited_for(self):
        with self.assertRaisesRegex(TimeoutError, "the moon"):
            wait_for(lambda: False, timeout=0.2, interval=0.05, what="the moon")

    def test_a_program_that_ended_fails_the_wait_with_its_message(self):
        s = Program("import sys; sys.exit('broken here')")
        try:
            s.app.wait(timeout=20)
            with self.assertRaisesRegex(RuntimeError, "broken here"):
                wait_for(lambda: False, timeout=30, session=s)
        finally:
            s.close()

    def test_a_condition_that_holds_after_the_end_is_no_failure(self):
        s = Program("pass")
        try:
            self.assertTrue(wait_for(lambda: s.app.poll() is not None, timeout=30, session=s))
        finally:
            s.close()


if __name__ == "__main__":
    unittest.main()
