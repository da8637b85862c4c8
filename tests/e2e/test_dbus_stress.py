"""Several clients at once send the running program a few thousand random
and malformed calls to every method of its bus objects: wrong signatures,
huge strings, odd platform data. Every call gets an answer, at most one box
is up at any time, and the program ends cleanly. Seeded: a failing run is
run again by its seed (ZELVI_STRESS_SEED)."""

import json
import os
import subprocess
import threading
import time
import unittest

from zelvi_e2e import (APP_ID, APP_PATH, TEST_HOOKS_INTERFACE, TEST_HOOKS_PATH, TOPIC_PATH,
                       exit_program, is_dialog, make_docs, name_owned, Session, visible_windows,
                       wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
SEED = int(os.environ.get("ZELVI_STRESS_SEED", "24"))
CLIENTS = 4
CALLS = 600

# One client: CALLS calls, all sent before any answer is awaited, each
# answered by the program with a reply or an error of its own. Prints a JSON
# summary: the error names seen, with counts, the calls left unanswered, and
# how many answered calls asked for something to be carried out.
CLIENT = r"""
import json, random, sys
from gi.repository import Gio, GLib
seed, calls, app_id, app_path, topic_path, good = sys.argv[1:]
rng = random.Random(int(seed))
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
APP = "org.freedesktop.Application"
DDE = app_id.rsplit(".", 1)[0] + ".Dde"

def junk(n=None):
    n = rng.choice([0, 1, 5, 40, 300]) if n is None else n
    return "".join(chr(rng.choice([rng.randrange(32, 127), rng.randrange(1, 32),
                                   rng.randrange(0xa0, 0xd7ff)])) for _ in range(n))

def huge():
    return rng.choice("A/[\"") * rng.choice([1 << 16, 1 << 20])

def token():
    return rng.choice([GLib.Variant("s", junk()), GLib.Variant("s", "tok-%d" % rng.randrange(99)),
                       GLib.Variant("i", 7), GLib.Variant("v", GLib.Variant("s", "x")),
                       GLib.Variant("s", huge()), GLib.Variant("ay", b"abc"),
                       GLib.Variant("s", "id_TIME%d" % rng.randrange(1 << 32))])

def platform_data():
    data = {}
    for _ in range(rng.choice([0, 0, 1, 2, 5])):
        key = rng.choice(["activation-token", "desktop-startup-id", "pid", junk(8), ""])
        data[key] = token()
    return data

def uri():
    # Mostly the good file: an Open of files that cannot be opened shows a
    # box, which the test must close again.
    if rng.random() < 0.97:
        return rng.choice(["file://" + good, "file://localhost" + good])
    return rng.choice(["smb://h/x.zlv", "file://other/x", "file:///no/such.zlv", junk()])

def call():
    r = rng.random()
    if r < 0.25:
        kind = rng.random()
        if kind < 0.004:
            text = '[open("/no/such/%d.zlv")]' % rng.randrange(1000)
        elif kind < 0.3:
            text = '[open("%s")]' % good
        elif kind < 0.35:
            text = huge()
        else:
            # Never well-formed: no end of the command in it.
            text = rng.choice(["[open(\"", "[print(", "[printto(\"a\",\"b\")]", ""]) + \
                junk().replace('")]', "")
        kept = text.startswith('[open("/') and text.endswith('")]')
        return topic_path, DDE, "Execute", GLib.Variant("(s)", (text,)), kept
    if r < 0.45:
        uris = [uri() for _ in range(rng.choice([0, 1, 1, 2, 3, 200]))]
        if rng.random() < 0.01:
            uris = ["file://" + good] * 20000
        return app_path, APP, "Open", GLib.Variant("(asa{sv})", (uris, platform_data())), True
    if r < 0.6:
        return app_path, APP, "Activate", GLib.Variant("(a{sv})", (platform_data(),)), True
    if r < 0.68:
        return app_path, APP, "ActivateAction", GLib.Variant(
            "(sava{sv})", (junk(), [GLib.Variant("s", junk())], platform_data())), False
    # Calls the program does not have: wrong signatures, methods, objects.
    return rng.choice([
        (topic_path, DDE, "Execute", GLib.Variant("(i)", (5,))),
        (topic_path, DDE, "Execute", None),
        (topic_path, DDE, "Execute", GLib.Variant("(ss)", ("a", "b"))),
        (app_path, APP, "Open", GLib.Variant("(s)", ("file:///x",))),
        (app_path, APP, "Open", GLib.Variant("(as)", (["file:///x"],))),
        (app_path, APP, "Activate", None),
        (app_path, APP, "Activate", GLib.Variant("(a{ss})", ({"a": "b"},))),
        (app_path, APP, "Frobnicate", None),
        (app_path, DDE, "Execute", GLib.Variant("(s)", ("x",))),
        (topic_path, APP, "Activate", GLib.Variant("(a{sv})", ({},))),
        (app_path + "/nothing", APP, "Activate", GLib.Variant("(a{sv})", ({},))),
        (app_path, "org.freedesktop.DBus.Introspectable", "Introspect", None),
        (topic_path, "org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", (DDE,))),
        (app_path, "org.freedesktop.DBus.Peer", "Ping", None),
    ]) + (False,)

loop = GLib.MainLoop()
left = [int(calls)]
errors = {}
kept = [0]
def done(conn, result, keeps):
    try:
        conn.call_finish(result)
        kept[0] += keeps
    except GLib.Error as e:
        name = Gio.DBusError.get_remote_error(e) or "local: " + e.message
        errors[name] = errors.get(name, 0) + 1
    left[0] -= 1
    if not left[0]:
        loop.quit()
for _ in range(int(calls)):
    path, interface, method, args, keeps = call()
    bus.call(app_id, path, interface, method, args, None, Gio.DBusCallFlags.NO_AUTO_START,
             120000, None, done, int(keeps))
loop.run()
print(json.dumps({"errors": errors, "left": left[0], "kept": kept[0]}), flush=True)
"""

# What the program may answer a call with: its own busy error, and the bus
# library's for calls it does not have. A timeout or no reply means a call
# was never answered.
EXPECTED_ERRORS = {
    "io.github.zelvi.Error.Busy",
    "org.freedesktop.DBus.Error.UnknownMethod",
    "org.freedesktop.DBus.Error.UnknownObject",
    "org.freedesktop.DBus.Error.UnknownInterface",
    "org.freedesktop.DBus.Error.InvalidArgs",
}


def pending_requests(s):
    r = s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", TEST_HOOKS_PATH,
              "--method", TEST_HOOKS_INTERFACE + ".PendingShellRequests", timeout=60)
    return int(r.stdout.strip().strip("(,)").split()[1])


def carried_out(s):
    r = s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", TEST_HOOKS_PATH,
              "--method", TEST_HOOKS_INTERFACE + ".CarriedOutShellRequests", timeout=60)
    return int(r.stdout.strip().strip("(,)").split()[1])


def boxes(s):
    return [w for w, n in visible_windows(s) if n == "Zelvi" and is_dialog(s, w)]


class Stress(unittest.TestCase):
    def test_random_and_malformed_calls_from_several_clients(self):
        with Session(ZELVI) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            (good,) = make_docs(s, "good.zlv")
            s.start()
            # Read as it comes: each refused token is said in a line, and a
            # full pipe would stop the program.
            err = []
            reader = threading.Thread(target=lambda: err.append(s.app.stderr.read()),
                                      daemon=True)
            reader.start()
            wait_title(s, "Zelvi - Zelvi1")
            wait_for(lambda: name_owned(s), what="the bus name")
            clients = [subprocess.Popen(
                ["/usr/bin/python3", "-c", CLIENT, str(SEED * 100 + i), str(CALLS), APP_ID,
                 APP_PATH, TOPIC_PATH, good], env=s.env, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, text=True) for i in range(CLIENTS)]
            most_boxes = 0
            closed = 0
            deadline = time.monotonic() + 240
            # Closes each box as a user would, and counts how many are up.
            while time.monotonic() < deadline:
                up = boxes(s)
                most_boxes = max(most_boxes, len(up))
                if up:
                    s.activate(up[0])
                    s.key("Return")
                    closed += 1
                    continue
                if all(c.poll() is not None for c in clients) and pending_requests(s) == 0 \
                        and not boxes(s):
                    break
                time.sleep(0.2)
            results = []
            for c in clients:
                out, err = c.communicate(timeout=60)
                self.assertEqual(c.returncode, 0, err)
                results.append(json.loads(out))
            errors = {}
            for r in results:
                self.assertEqual(r["left"], 0, "calls without an answer")
                for name, n in r["errors"].items():
                    errors[name] = errors.get(name, 0) + n
            print("seed %d: %d calls, %d boxes closed, errors %s"
                  % (SEED, CLIENTS * CALLS, closed, errors))
            self.assertLessEqual(set(errors), EXPECTED_ERRORS, errors)
            self.assertLessEqual(most_boxes, 1)
            self.assertEqual(pending_requests(s), 0)
            # No request was answered and then dropped.
            self.assertEqual(carried_out(s), sum(r["kept"] for r in results))
            code = exit_program(s, timeout=60)
            reader.join(60)
            text = b"".join(err).decode(errors="replace")
            self.assertNotIn("Sanitizer", text)
            self.assertNotIn("runtime error", text)
            self.assertEqual(code, 0, text[-2000:])


if __name__ == "__main__":
    unittest.main()
