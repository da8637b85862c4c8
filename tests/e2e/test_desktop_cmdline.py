"""The command line, as real runs of the built program."""

import os
import resource
import subprocess
import time
import unittest

from zelvi_e2e import (exit_program, is_dialog, main_title, make_docs, read_settings, Session,
                       visible_windows, wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def watch_until_exit(s, timeout=30):
    """Every window title seen while the program runs, until it ends."""
    seen = set()
    deadline = time.time() + timeout
    while s.app.poll() is None and time.time() < deadline:
        for wid, name in visible_windows(s):
            seen.add((name, is_dialog(s, wid)))
        time.sleep(0.05)
    return seen, s.app.poll()


class CommandLine(unittest.TestCase):
    def test_no_argument_opens_one_untitled_window(self):
        with Session(ZELVI) as s:
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            self.assertEqual(exit_program(s), 0)

    def test_a_file_opens_it_and_no_untitled_window(self):
        with Session(ZELVI) as s:
            (path,) = make_docs(s, "only.zlv")
            s.start(path)
            wait_title(s, "Zelvi - only.zlv")
            self.assertEqual(exit_program(s), 0)
            # Opened from the command line, so remembered; no untitled document is.
            self.assertEqual(read_settings(s)["Recent File List"], {"File1": path})

    def test_unknown_flags_are_ignored(self):
        with Session(ZELVI) as s:
            (path,) = make_docs(s, "flagged.zlv")
            # "/" before a name that is no flag starts an absolute path, so
            # the unknown ones here begin with "-"; "-P" and "-DDE" differ in case.
            s.start("-x", "--frobnicate", "-P", path, "-DDE", "-help", "-")
            wait_title(s, "Zelvi - flagged.zlv")
            self.assertEqual(exit_program(s), 0)

    def test_missing_file_reports_and_ends_without_main_window(self):
        with Session(ZELVI) as s:
            missing = os.path.join(s.tmp, "missing.zlv")
            s.start(missing)
            box = wait_for(lambda: [w for w, n in visible_windows(s)
                                    if n == "Zelvi" and is_dialog(s, w)],
                           what="the message box")[0]
            seen = {(n, is_dialog(s, w)) for w, n in visible_windows(s)}
            self.assertNotIn(("Zelvi", False), seen, "main window shown with the box")
            s.activate(box)
            s.key("Return")
            seen, code = watch_until_exit(s)
            self.assertIsNotNone(code, "the program ends once the box is dismissed")
            self.assertFalse([n for n, dialog in seen if not dialog],
                             "the main window was never shown")

    def test_dde_shows_main_window_without_star_window(self):
        with Session(ZELVI) as s:
            s.start("/dde")
            wait_title(s, "Zelvi")
            time.sleep(0.5)  # a star window would have come with the main window
            self.assertEqual(main_title(s), "Zelvi")
            self.assertEqual(exit_program(s), 0)

    def test_print_and_print_to_show_nothing_and_end(self):
        cases = [("/p",), ("-p",), ("/pt",), ("/pt", "printer", "driver", "port")]
        for flags in cases:
            with self.subTest(flags=flags), Session(ZELVI) as s:
                (path,) = make_docs(s, "print.zlv")
                s.start(flags[0], path, *flags[1:])
                seen, code = watch_until_exit(s)
                self.assertEqual(code, 0)
                self.assertEqual(seen, set(), "no window was shown")

    def test_help_and_version(self):
        with Session(ZELVI, window_manager=False) as s:
            for flag, expected in (("--help", "Usage: zelvi"), ("--version", "Zelvi 1.0.0.1\n")):
                with self.subTest(flag=flag):
                    s.start(flag)
                    out, _ = s.app.communicate(timeout=20)
                    self.assertEqual(s.app.returncode, 0)
                    if flag == "--version":
                        self.assertEqual(out.decode(), expected)
                    else:
                        self.assertTrue(out.decode().startswith(expected), out)
            # Nothing else answers this way; "-version" is an ignored flag.
            self.assertFalse(os.path.exists(os.path.join(s.env["XDG_DATA_HOME"], "applications")),
                             "--help and --version register nothing")

    def test_help_and_version_need_no_display(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        for flag, expected in (("--help", "Usage: zelvi"), ("--version", "Zelvi 1.0.0.1\n")):
            with self.subTest(flag=flag):
                r = subprocess.run([ZELVI, flag], env=env, capture_output=True, timeout=20)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.decode().startswith(expected), r.stdout)


def without_display(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")}
    # A runtime folder that holds no compositor's socket.
    env["XDG_RUNTIME_DIR"] = os.path.join(os.environ.get("TMPDIR", "/tmp"), "zelvi-e2e-no-runtime")
    env.update(extra)
    return env


def run_limited(cmd, env, files=None):
    """Runs the program with no core file and, when given, that many file
    descriptors; returns (exit status, lines on standard error)."""
    def limits():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if files:
            resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
    r = subprocess.run(cmd, env=env, capture_output=True, timeout=60, preexec_fn=limits)
    return r.returncode, r.stderr.decode(errors="replace").splitlines()


class StartThatCannotGoOn(unittest.TestCase):
    def test_no_display_says_which_in_one_line_and_ends_with_1(self):
        cases = [
            ({"DISPLAY": ":199", "QT_QPA_PLATFORM": "xcb"},
             "cannot connect to the X display :199"),
            ({}, "DISPLAY is not set; cannot connect to the Wayland display wayland-0"),
            ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "zelvi-none"},
             "cannot connect to the Wayland display zelvi-none"),
            ({"DISPLAY": ":199"}, "cannot connect to the X display :199; "
             "cannot connect to the Wayland display wayland-0"),
        ]
        for extra, expected in cases:
            with self.subTest(env=extra):
                code, lines = run_limited([ZELVI], without_display(**extra))
                self.assertEqual(code, 1, lines)
                self.assertEqual(lines, ["zelvi: no display to show windows on: " + expected])

    def test_too_few_file_descriptors_say_so_and_end_with_1(self):
        with Session(ZELVI, window_manager=False) as s:
            code, lines = run_limited([ZELVI], s.env, files=16)
            self.assertEqual(code, 1, lines)
            self.assertEqual(len(lines), 1, lines)
            self.assertRegex(lines[0], r"^zelvi: too few file descriptors: the limit is 16 and "
                                       r"\d+ are open, the program needs \d+ more \(ulimit -n\)$")
            self.assertFalse(os.path.exists(os.path.join(s.env["XDG_DATA_HOME"], "applications")),
                             "nothing was registered")


if __name__ == "__main__":
    unittest.main()
