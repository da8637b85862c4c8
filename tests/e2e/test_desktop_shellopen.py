"""Open requests as real clients send them: gdbus to the "system" topic, and
gio open through the registered file type (to a running program, and with
none running, through D-Bus activation)."""

import os
import time
import unittest

from zelvi_e2e import (APP_ID, data_path, execute, exit_program, main_title, make_docs, menu,
                       name_owned, program_alive, read_settings, Session, wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
# GLib calls every empty file text/plain whatever its name, so the files that
# gio opens carry a byte; the program opens any content alike.
GIO_CONTENT = b"\n"


def recent(s):
    return read_settings(s).get("Recent File List", {})


class ShellOpen(unittest.TestCase):
    def start_dde(self, s):
        s.start("/dde")
        wait_title(s, "Zelvi")
        wait_for(lambda: name_owned(s), what="the bus name")

    def test_open_request_opens_and_a_second_only_activates(self):
        with Session(ZELVI) as s:
            a, b = make_docs(s, "a.zlv", "b.zlv")
            self.start_dde(s)
            execute(s, '[open("%s")]' % a)
            wait_title(s, "Zelvi - a.zlv")
            execute(s, '[open("%s")]' % b)
            wait_title(s, "Zelvi - b.zlv")
            execute(s, '[open("%s")]' % a)
            wait_title(s, "Zelvi - a.zlv")
            # Closing the active window leaves b, not a second copy of a.
            wid = s.wait_window("^Zelvi - a.zlv$")
            menu(s, wid, "alt+f", "c")
            wait_title(s, "Zelvi - b.zlv")
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(recent(s), {"File1": b, "File2": a})

    def test_requests_that_are_not_carried_out(self):
        with Session(ZELVI) as s:
            a, b, c = make_docs(s, "a.zlv", "b.zlv", "c.zlv")
            self.start_dde(s)
            # Malformed: acknowledged, ignored, and the program goes on.
            for request in ('open("%s")' % a, '[open(%s)]' % a, '[Open("%s")]' % a,
                            ' [open("%s")]' % a, '[open("")]', '[printto("%s")]' % a, ''):
                with self.subTest(request=request):
                    r = execute(s, request, check=False)
                    self.assertEqual(r.returncode, 0, r.stderr)
            # While the About box is open the request waits, and is carried
            # out when the box closes.
            wid = s.wait_window("^Zelvi$")
            menu(s, wid, "alt+h", "a")
            about = s.wait_window("^About Zelvi$")
            execute(s, '[open("%s")]' % b)
            time.sleep(0.5)
            self.assertEqual(main_title(s), "Zelvi")
            s.activate(about)
            s.key("Escape")
            wait_title(s, "Zelvi - b.zlv")
            execute(s, '[open("%s")]' % c)
            wait_title(s, "Zelvi - c.zlv")
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(recent(s), {"File1": c, "File2": b})

    def test_print_request_to_a_dde_start_ends_the_program(self):
        with Session(ZELVI) as s:
            (p,) = make_docs(s, "p.zlv")
            self.start_dde(s)
            execute(s, '[print("%s")]' % p)
            self.assertEqual(s.wait_exit(20), 0)
            self.assertEqual(recent(s), {"File1": p})

    def test_print_request_after_an_open_request_keeps_running(self):
        with Session(ZELVI) as s:
            a, p = make_docs(s, "a.zlv", "p.zlv")
            self.start_dde(s)
            execute(s, '[open("%s")]' % a)
            wait_title(s, "Zelvi - a.zlv")
            execute(s, '[printto("%s","printer","driver","port")]' % p)
            # The printed document is closed again at once: a stays the active one.
            execute(s, '[open("%s")]' % a)
            wait_title(s, "Zelvi - a.zlv")
            self.assertTrue(program_alive(s))
            self.assertEqual(exit_program(s), 0)
            # Activating an open document does not count as opening it again.
            self.assertEqual(recent(s), {"File1": p, "File2": a})

    def test_gio_open_reaches_the_running_program(self):
        with Session(ZELVI) as s:
            (a,) = make_docs(s, "gio.zlv", content=GIO_CONTENT)
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            wait_for(lambda: name_owned(s), what="the bus name")
            # Registered at start: gio finds our type and our desktop entry.
            r = s.run("gio", "mime", "application/x-zelvi-document")
            self.assertIn(APP_ID + ".desktop", r.stdout)
            s.run("gio", "open", a)
            wait_title(s, "Zelvi - gio.zlv")
            self.assertEqual(exit_program(s), 0)

    def test_gio_open_starts_the_program_through_the_bus(self):
        with Session(ZELVI) as s:
            (a,) = make_docs(s, "activated.zlv", content=GIO_CONTENT)
            # A first run registers the file type, then ends.
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            self.assertEqual(exit_program(s), 0)
            self.assertTrue(os.path.exists(data_path(s, "dbus-1", "services",
                                                     APP_ID + ".service")))
            self.assertFalse(name_owned(s))
            s.app.stdout.close()
            s.app.stderr.close()
            s.app = None
            s.run("gio", "open", a, timeout=60)
            wait_title(s, "Zelvi - activated.zlv", timeout=40)
            self.assertTrue(name_owned(s))
            # The bus started it, so the harness has no handle: end it by its menu.
            wid = s.wait_window("^Zelvi - activated.zlv$")
            menu(s, wid, "alt+f", "x")
            wait_for(lambda: not name_owned(s), what="the activated program to end")
            self.assertEqual(recent(s), {"File1": a})


if __name__ == "__main__":
    unittest.main()
