"""Shell requests as they really come: several at once, while the program is
stopped or busy with a message box or a dialog, and with paths that cannot
name a file. Boxes are read through the accessibility tree."""

import contextlib
import json
import os
import re
import signal
import subprocess
import unittest

from zelvi_e2e import (APP_ID, APP_PATH, DDE_INTERFACE, XSpy, TEST_HOOKS_INTERFACE, TEST_HOOKS_PATH, TOPIC_PATH,
                       execute, exit_program, is_dialog, main_title, make_docs, menu, name_owned,
                       read_settings, Session, settings_file, visible_windows, wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
HUGE = "/" + "A" * (1 << 20)


def alerts(s):
    """The texts of the message boxes on the screen, oldest first."""
    # A box and its label are the first two levels: no need to read deeper.
    nodes = s.accessible(depth=2)
    boxes = [n for n in nodes if n["role"] == "alert" and len(n["path"]) == 1
             and "showing" in n["states"]]
    texts = []
    for box in boxes:
        labels = [n["name"] for n in nodes if n["path"][:1] == box["path"]
                  and n["role"] == "label" and n["name"]]
        texts.append(labels[0] if labels else "")
    return texts


def unnamed_star_windows(s):
    """Star windows without a title: made for a document that did not open."""
    return [n for n in s.accessible(depth=3) if n["role"] == "frame" and len(n["path"]) == 3
            and not n["name"]]


def box_window(s):
    found = [w for w, n in visible_windows(s) if n == "Zelvi" and is_dialog(s, w)]
    return found[0] if found else None


def dismiss_box(s):
    """Presses Return in the message box on the screen and waits until it is gone."""
    wid = wait_for(lambda: box_window(s), timeout=60, what="the message box")
    s.activate(wid)
    s.key("Return")
    wait_for(lambda: box_window(s) != wid, timeout=60, what="the box to close")


# One client sends every request (read as JSON from its input) over one
# connection, so that they reach the program in this order, and waits for
# every answer. Input on stdin: no limit on the length of a request.
SENDER = r"""
import json, sys
from gi.repository import Gio, GLib
requests = json.load(sys.stdin)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
loop = GLib.MainLoop()
left = [len(requests)]
failed = []
def done(conn, result, data):
    try:
        conn.call_finish(result)
    except GLib.Error as e:
        failed.append(e.message)
    left[0] -= 1
    if not left[0]:
        loop.quit()
for r in requests:
    bus.call(sys.argv[1], sys.argv[2], sys.argv[3], "Execute",
             GLib.Variant("(s)", (r,)), None, Gio.DBusCallFlags.NONE, 120000, None, done, None)
# The bus passes on one connection's messages in order: once it has answered
# this, it has handed every request above to the program.
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
              None, None, Gio.DBusCallFlags.NONE, 60000, None)
print("sent", flush=True)
loop.run()
sys.exit("not answered: %s" % failed if failed else 0)
"""


def send_async(s, *requests):
    """Sends the requests in this order; returns once the bus has handed them
    to the program (which may be stopped)."""
    call = subprocess.Popen(["/usr/bin/python3", "-c", SENDER, APP_ID, TOPIC_PATH, DDE_INTERFACE],
                            env=s.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    call.stdin.write(json.dumps(list(requests)).encode())
    call.stdin.close()
    if call.stdout.readline() != b"sent\n":
        raise AssertionError("requests not sent: %s" % call.stderr.read().decode())
    return call


def wait_calls(*calls):
    """Every call ends with success: each request was answered."""
    for call in calls:
        call.wait(timeout=120)
        err = call.stderr.read().decode()
        call.stdout.close()
        call.stderr.close()
        if call.returncode != 0:
            raise AssertionError("request not answered: %s" % err)


def send_while_stopped(s, requests):
    """Sends the requests while the program is stopped, so that they arrive
    together when it goes on."""
    os.kill(s.app.pid, signal.SIGSTOP)
    try:
        call = send_async(s, *requests)
    finally:
        os.kill(s.app.pid, signal.SIGCONT)
    return call


def pending_requests(s):
    """How many shell requests the program has taken and not yet carried out
    (a test hook: the session must start it with ZELVI_TEST_HOOKS=1)."""
    r = s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", TEST_HOOKS_PATH,
              "--method", TEST_HOOKS_INTERFACE + ".PendingShellRequests", timeout=60)
    m = re.fullmatch(r"\(uint32 (\d+),\)", r.stdout.strip())
    if not m:
        raise AssertionError("unexpected answer: %r" % r.stdout)
    return int(m.group(1))


def assert_box_text(test, text, pattern):
    """The box says what it should, and is short enough to read."""
    test.assertTrue(re.search(pattern, text), "%r does not match %r" % (text[:300], pattern))
    test.assertLess(len(text), 200, text[:300])


def recent(s):
    return {k: v.strip('"') for k, v in read_settings(s).get("Recent File List", {}).items()}


def assert_clean_exit(test, s, code):
    err = s.app.stderr.read().decode(errors="replace")
    test.assertNotIn("Sanitizer", err)
    test.assertNotIn("runtime error", err)
    test.assertEqual(code, 0, err)


@contextlib.contextmanager
def working_folder(path):
    """Where the next .start() runs: relative paths are taken from here."""
    old = os.getcwd()
    os.chdir(path)
    try:
        yield
    finally:
        os.chdir(old)


class QueuedRequests(unittest.TestCase):
    def start_dde(self, s):
        s.start("/dde")
        wait_title(s, "Zelvi")
        wait_for(lambda: name_owned(s), what="the bus name")

    def test_requests_sent_together_run_one_at_a_time_in_order(self):
        with Session(ZELVI, accessibility=True) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            (good,) = make_docs(s, "good.zlv")
            self.start_dde(s)
            missing = [os.path.join(s.tmp, "missing%d.zlv" % i) for i in range(3)]
            requests = ['[open("%s")]' % m for m in missing] + ['[open("%s")]' % good]
            wait_calls(send_while_stopped(s, requests))
            texts = wait_for(lambda: alerts(s), timeout=60, what="the first box", session=s)
            # Every answered request was kept: the others wait behind the box.
            self.assertEqual(pending_requests(s), len(requests) - 1)
            # They come one at a time, in the order they were sent.
            expected = ["%s was not found." % m for m in missing]
            seen = []
            while True:
                self.assertEqual(len(texts), 1, "boxes inside each other: %r" % texts)
                self.assertLessEqual(len(unnamed_star_windows(s)), 1)
                seen.append(texts[0])
                dismiss_box(s)
                if len(seen) >= len(expected):
                    break
                texts = wait_for(lambda: alerts(s), timeout=60,
                                 what="box %d of %d" % (len(seen) + 1, len(expected)), session=s)
            self.assertEqual(seen, expected)
            wait_title(s, "Zelvi - good.zlv", timeout=60)
            opened = [good]
            # No window is left of the files that did not open.
            self.assertEqual(unnamed_star_windows(s), [])
            # Still answering, and still the only instance.
            (later,) = make_docs(s, "later.zlv")
            execute(s, '[open("%s")]' % later)
            wait_title(s, "Zelvi - later.zlv", timeout=60)
            opened.append(later)
            self.assertEqual(alerts(s), [])
            assert_clean_exit(self, s, exit_program(s))
            self.assertEqual(recent(s), {"File%d" % (i + 1): path
                                         for i, path in enumerate(reversed(opened))})

    def test_prints_sent_together_to_a_dde_start(self):
        # The first one's box used to run the second inside it, which closed
        # the program under the first: a use after free.
        with Session(ZELVI, accessibility=True) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            (good,) = make_docs(s, "print.zlv")
            folder = os.path.join(s.tmp, "docs")
            for first in (os.path.join(s.tmp, "missing.zlv"), folder):
                with self.subTest(first=first):
                    self.start_dde(s)
                    calls = send_while_stopped(
                        s, ['[print("%s")]' % first, '[print("%s")]' % good])
                    wait_calls(calls)
                    texts = wait_for(lambda: alerts(s), timeout=60, what="the box of the first print", session=s)
                    self.assertEqual(len(texts), 1, texts)
                    self.assertIn(first, texts[0])
                    self.assertEqual(pending_requests(s), 1)
                    dismiss_box(s)
                    # The second was carried out after the box; being the last,
                    # it ends the program.
                    assert_clean_exit(self, s, s.wait_exit(60))
                    self.assertEqual(recent(s).get("File1"), good)

    def test_requests_during_a_box_or_the_about_box_follow_it(self):
        with Session(ZELVI, accessibility=True) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            a, b, c = make_docs(s, "a.zlv", "b.zlv", "c.zlv")
            self.start_dde(s)
            missing = os.path.join(s.tmp, "missing.zlv")
            execute(s, '[open("%s")]' % missing)
            wait_for(lambda: alerts(s), timeout=60, what="the box", session=s)
            # Sent while the box is up: answered and kept, not run meanwhile.
            wait_calls(send_async(s, '[open("%s")]' % a, '[print("%s")]' % b))
            self.assertEqual(pending_requests(s), 2)
            self.assertEqual(len(alerts(s)), 1)
            self.assertEqual(main_title(s), "Zelvi")
            dismiss_box(s)
            # Carried out once it is gone, in order: a opens, b is printed
            # and closed again.
            wait_title(s, "Zelvi - a.zlv")
            wait_for(lambda: pending_requests(s) == 0, what="the print request")
            self.assertEqual(alerts(s), [])

            wid = s.wait_window("^Zelvi - a.zlv$")
            menu(s, wid, "alt+h", "a")
            about = s.wait_window("^About Zelvi$")
            wait_calls(send_while_stopped(s, ['[open("%s")]' % b, '[open("%s")]' % c]))
            self.assertEqual(pending_requests(s), 2)
            self.assertEqual(main_title(s), "Zelvi - a.zlv")
            s.activate(about)
            s.key("Escape")
            wait_for(lambda: "About Zelvi" not in s.window_names(), timeout=60,
                     what="the About box to close")
            wait_title(s, "Zelvi - c.zlv")
            self.assertEqual(pending_requests(s), 0)
            self.assertEqual(unnamed_star_windows(s), [])
            assert_clean_exit(self, s, exit_program(s))
            self.assertEqual(recent(s), {"File1": c, "File2": b, "File3": a})


def app_call(s, method, *values, check=True):
    """One call of org.freedesktop.Application, as a launcher makes it."""
    return s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", APP_PATH,
                 "--method", "org.freedesktop.Application." + method, *values, timeout=60,
                 check=check)


class OneAnswerEach(unittest.TestCase):
    """One box for one call, one activation for one request, and no call
    answered that is not carried out."""

    def start_dde(self, s):
        s.start("/dde")
        wait_title(s, "Zelvi")
        wait_for(lambda: name_owned(s), what="the bus name")

    def test_an_open_of_names_that_cannot_be_opened_shows_one_box(self):
        with Session(ZELVI, accessibility=True) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            self.start_dde(s)
            missing = os.path.join(s.tmp, "missing.zlv")
            uris = ["smb://host/a.zlv", "https://example.org/b.zlv", "file://otherhost/c.zlv",
                    "file://" + missing, "sftp://h/d.zlv", "ftp://h/e.zlv", "nfs://h/f.zlv"]
            app_call(s, "Open", repr(uris), "{}")
            texts = wait_for(lambda: alerts(s), timeout=60, what="the box", session=s)
            self.assertEqual(len(texts), 1, texts)
            lines = texts[0].split("\n")
            self.assertEqual(lines[0], "7 of the files could not be opened:")
            self.assertIn("\u2022 smb://host/a.zlv is not a file on this computer. Only files "
                          "on this computer can be opened.", lines)
            self.assertIn("\u2022 file://otherhost/c.zlv is a file on another computer. Only "
                          "files on this computer can be opened.", lines)
            self.assertEqual(lines[-1], "and 2 more.")
            self.assertEqual(pending_requests(s), 0)
            dismiss_box(s)
            # Nothing else of that call comes up after it.
            self.assertEqual(pending_requests(s), 0)
            self.assertEqual(alerts(s), [])
            assert_clean_exit(self, s, exit_program(s))

    def test_a_document_named_many_times_is_brought_forward_once(self):
        with Session(ZELVI) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            (a,) = make_docs(s, "a.zlv")
            self.start_dde(s)
            execute(s, '[open("%s")]' % a)
            wait_title(s, "Zelvi - a.zlv")
            spy = XSpy(s)
            try:
                # The same document ten thousand times, in one call; sent
                # through a file, since an argument list has a limit.
                uris = ["file://" + a] * 10000
                call = subprocess.run(
                    ["/usr/bin/python3", "-c", OPEN_SENDER, APP_ID, APP_PATH],
                    input=json.dumps(uris), env=s.env, capture_output=True, text=True,
                    timeout=120)
                self.assertEqual(call.returncode, 0, call.stderr)
                wait_for(lambda: pending_requests(s) == 0, what="the request to be carried out")
                wait_title(s, "Zelvi - a.zlv")
                # The main window raised once, and the document's window
                # activated once; not once per copy.
                requests = spy.seen("active")
                self.assertGreaterEqual(len(requests), 1)
                self.assertLessEqual(len(requests), 3, requests[:10])
            finally:
                spy.close()
            assert_clean_exit(self, s, exit_program(s))

    def test_a_call_past_the_waiting_ones_is_told_the_program_is_busy(self):
        with Session(ZELVI, accessibility=True) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            (good,) = make_docs(s, "good.zlv")
            self.start_dde(s)
            execute(s, '[open("%s")]' % os.path.join(s.tmp, "missing.zlv"))
            wait_for(lambda: alerts(s), timeout=60, what="the box", session=s)
            wait_calls(send_async(s, *['[open("%s")]' % good] * 32))
            self.assertEqual(pending_requests(s), 32)
            for r in (execute(s, '[open("%s")]' % good, check=False),
                      app_call(s, "Activate", "{}", check=False)):
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("io.github.zelvi.Error.Busy", r.stderr)
                self.assertIn("Zelvi is busy: 32 requests are waiting already.", r.stderr)
            dismiss_box(s)
            wait_title(s, "Zelvi - good.zlv")
            wait_for(lambda: pending_requests(s) == 0, what="the waiting requests")
            self.assertEqual(alerts(s), [])
            code = exit_program(s)
            err_lines = [l for l in s.app.stderr.read().decode(errors="replace").splitlines()
                         if "busy" in l]
            self.assertEqual(len(err_lines), 1, err_lines)
            self.assertEqual(code, 0)

    def test_a_bus_start_beside_a_running_instance_ends_at_once(self):
        with Session(ZELVI) as s:
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            wait_for(lambda: name_owned(s), what="the bus name")
            second = subprocess.run([ZELVI, "/dde"], env=s.env, capture_output=True, text=True,
                                    timeout=60)
            self.assertEqual(second.returncode, 0, second.stderr)
            said = [l for l in second.stderr.splitlines() if l.startswith("zelvi.desktop")]
            self.assertEqual(len(said), 1, second.stderr)
            self.assertIn("nothing to serve here, the program ends", said[0])
            self.assertNotIn("Sanitizer", second.stderr)
            # The first one goes on serving, with its one main window.
            self.assertEqual([n for _, n in visible_windows(s) if n.startswith("Zelvi")],
                             ["Zelvi - Zelvi1"])
            self.assertTrue(name_owned(s))
            assert_clean_exit(self, s, exit_program(s))

    def test_the_desktops_token_comes_with_the_activation(self):
        with Session(ZELVI) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            (a,) = make_docs(s, "a.zlv")
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            wait_for(lambda: name_owned(s), what="the bus name")
            spy = XSpy(s)
            try:
                # The launcher's time of the click rides in an X11 id: the
                # activation request is made at that time (here one that is
                # surely later than anything the program saw).
                late = "launcher/zelvi/1-0-h_TIME100000000"
                cases = [("Activate", ["{'desktop-startup-id': <'%s'>}" % late], late),
                         ("Open", [repr(["file://" + a]), "{'activation-token': <'tok-2'>}"],
                          "tok-2")]
                for method, values, token in cases:
                    with self.subTest(method=method):
                        app_call(s, method, *values)
                        wait_for(lambda: "startup remove: ID=" + token in spy.seen("startup"),
                                 what="the end of the startup notification")
                self.assertTrue([l for l in spy.seen("active") if l.endswith(" 100000000")],
                                spy.seen("active"))
                # A token that is no plain text is not handed on.
                app_call(s, "Activate", "{'activation-token': <'a b'>}")
                wait_title(s, "Zelvi - a.zlv")
                wait_for(lambda: pending_requests(s) == 0, what="the last request")
                self.assertEqual(len(spy.seen("startup")), 2, spy.seen("startup"))
            finally:
                spy.close()
            code = exit_program(s)
            err = s.app.stderr.read().decode(errors="replace")
            self.assertEqual(len([l for l in err.splitlines() if "activation-token" in l]), 1,
                             err)
            self.assertEqual(code, 0)


# Sends one Open of the URIs read as JSON from stdin and waits for its answer.
OPEN_SENDER = r"""
import json, sys
from gi.repository import Gio, GLib
uris = json.load(sys.stdin)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync(sys.argv[1], sys.argv[2], "org.freedesktop.Application", "Open",
              GLib.Variant("(asa{sv})", (uris, {})), None, Gio.DBusCallFlags.NONE, 120000, None)
"""


class BadPaths(unittest.TestCase):
    def make_files(self, s):
        folder = os.path.join(s.tmp, "docs")
        make_docs(s, " lead.zlv", "trail.zlv ", "tsp.zlv ", "rel.zlv")
        # The names without their spaces hold something that must stay.
        for name in ("lead.zlv", "trail.zlv", "tsp.zlv"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"keep")
        os.mkfifo(os.path.join(folder, "fifo.zlv"))
        os.mkdir(os.path.join(folder, "folder.zlv"))
        return folder

    def test_command_line(self):
        # (argument, box text or None when it opens, the opened file's path)
        cases = [
            (" lead.zlv", None, " lead.zlv"),
            ("trail.zlv ", None, "trail.zlv "),
            ("rel.zlv", None, "rel.zlv"),
            ("missing.zlv", r"missing\.zlv was not found\.$", None),
            ("/" + "B" * 100000, r"^/B+…B+ contains an invalid path\.$", None),
            ("fifo.zlv", r".", None),
            ("folder.zlv", r"folder\.zlv was denied\.$", None),
            ("/dev/null", r".", None),
        ]
        for arg, text, opened in cases:
            with self.subTest(arg=arg[:40]), Session(ZELVI, accessibility=True) as s:
                folder = self.make_files(s)
                with working_folder(folder):
                    s.start(arg)
                if text is None:
                    wait_for(lambda: (main_title(s) or "").startswith("Zelvi - "),
                             timeout=60, what="the opened file", session=s)
                    self.assertEqual(alerts(s), [])
                    assert_clean_exit(self, s, exit_program(s))
                    self.assertEqual(recent(s), {"File1": os.path.join(folder, opened)})
                else:
                    texts = wait_for(lambda: alerts(s), timeout=60, what="the box", session=s)
                    self.assertEqual(len(texts), 1)
                    assert_box_text(self, texts[0], text)
                    self.assertIsNone(main_title(s), "the main window stays hidden")
                    dismiss_box(s)
                    code = s.wait_exit(30)
                    self.assertNotEqual(code, 0, "a script must see the failure")
                    self.assertNotIn("Sanitizer", s.app.stderr.read().decode(errors="replace"))
                with open(os.path.join(folder, "tsp.zlv"), "rb") as f:
                    self.assertEqual(f.read(), b"keep")

    def test_requests(self):
        with Session(ZELVI, accessibility=True) as s:
            folder = self.make_files(s)
            with working_folder(folder):
                s.start("/dde")
            wait_title(s, "Zelvi")
            wait_for(lambda: name_owned(s), what="the bus name")
            # (path, box text or None when it opens)
            cases = [
                (os.path.join(folder, "tsp.zlv "), None),
                (os.path.join(folder, " lead.zlv"), None),
                ("rel.zlv", r"^rel\.zlv is not a full path\."),
                (HUGE, r"^/A+…A+ contains an invalid path\.$"),
                (os.path.join(folder, "fifo.zlv"), r"."),
                (os.path.join(folder, "folder.zlv"), r"folder\.zlv was denied\.$"),
                ("/dev/zero", r"."),
            ]
            opened = []
            for path, text in cases:
                with self.subTest(path=path[:60]):
                    wait_calls(send_async(s, '[open("%s")]' % path))
                    if text is None:
                        title = ("Zelvi - " + path.rsplit("/")[-1]).strip()
                        wait_for(lambda: main_title(s) == title, timeout=60, what="the opened file", session=s)
                        opened.append(path)
                    else:
                        texts = wait_for(lambda: alerts(s), timeout=60, what="the box", session=s)
                        self.assertEqual(len(texts), 1)
                        assert_box_text(self, texts[0], text)
                        dismiss_box(s)
                    self.assertEqual(unnamed_star_windows(s), [])
            # The huge request left the program answering at once.
            (later,) = make_docs(s, "later.zlv")
            execute(s, '[open("%s")]' % later)
            wait_title(s, "Zelvi - later.zlv")
            opened.append(later)
            assert_clean_exit(self, s, exit_program(s))
            self.assertEqual(sorted(recent(s).values()), sorted(opened))
            with open(os.path.join(folder, "tsp.zlv"), "rb") as f:
                self.assertEqual(f.read(), b"keep")


if __name__ == "__main__":
    unittest.main()
