"""The settings file as instances share it and as users find it: two
instances keep both lists, a damaged file is set aside and the list starts
afresh, and what a killed instance left is cleared at the next start."""

import os
import subprocess
import unittest

from zelvi_e2e import (Session, execute, exit_program, make_docs, menu, name_owned, read_settings,
                       settings_file, wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def recent(s):
    if not os.path.isfile(settings_file(s)):
        return {}
    try:
        return read_settings(s).get("Recent File List", {})
    except UnicodeDecodeError:
        return {}


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def listed(paths):
    return {"File%d" % (i + 1): p for i, p in enumerate(paths)}


class TwoInstances(unittest.TestCase):
    def test_both_lists_are_kept_in_the_order_of_use(self):
        with Session(ZELVI) as s:
            a1, a2, b1 = make_docs(s, "a1.zlv", "a2.zlv", "b1.zlv")
            s.start(a1)
            wait_title(s, "Zelvi - a1.zlv")
            wait_for(lambda: name_owned(s), what="the first instance on the bus")
            wait_for(lambda: recent(s) == listed([a1]), what="a1 stored")
            # A second instance from a terminal: the bus name stays the first's.
            b = s.start_another(b1)
            b_window = s.wait_window("^Zelvi - b1.zlv$")
            wait_for(lambda: recent(s) == listed([b1, a1]), what="b1 stored beside a1")
            execute(s, '[open("%s")]' % a2)
            s.wait_window("^Zelvi - a2.zlv$")
            wait_for(lambda: recent(s) == listed([a2, b1, a1]), timeout=30,
                     what="a2 stored with b1 kept (now %r)" % recent(s))
            # Each exit writes the list again, and neither drops the other's.
            menu(s, b_window, "alt+f", "x")
            self.assertEqual(b.wait(30), 0)
            # It said why it serves no requests, naming the first instance.
            self.assertIn("another process holds the bus name io.github.zelvi.Zelvi (pid %d): "
                          "the program starts without it" % s.app.pid, b.stderr.read().decode())
            self.assertEqual(recent(s), listed([a2, b1, a1]))
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(recent(s), listed([a2, b1, a1]))


class DamagedSettings(unittest.TestCase):
    """What the program finds at its settings file's name and cannot read."""

    @staticmethod
    def damage(s, kind):
        conf = settings_file(s)
        os.makedirs(os.path.dirname(conf), exist_ok=True)
        if kind == "folder":
            os.makedirs(os.path.join(conf, "inside"))
        elif kind == "link":
            other = os.path.join(s.tmp, "other-file")
            with open(other, "wb") as f:
                f.write(b"\x7fELF\x02\x01\x01\x00" + bytes(range(256)))
            os.symlink(other, conf)
        elif kind == "huge":
            # Valid settings, but far more than the program ever writes.
            with open(conf, "w") as f:
                f.write("[Recent%20File%20List]\nFile1=/huge.zlv\n[Big]\n")
                line = "v" * 90
                for i in range(1000000):
                    f.write("K%d=%s\n" % (i, line))
        else:
            with open(conf, "wb") as f:
                f.write({"text": b"abc", "bytes": os.urandom(4096)}[kind])

    def test_the_file_is_kept_aside_said_once_and_the_list_starts_afresh(self):
        for kind in ("text", "bytes", "folder", "link", "huge"):
            with self.subTest(kind=kind), Session(ZELVI) as s:
                self.damage(s, kind)
                conf = settings_file(s)
                kept = conf + ".damaged"
                before = None if kind in ("folder", "link") else read_bytes(conf)
                link_target = os.readlink(conf) if kind == "link" else None
                target_bytes = read_bytes(link_target) if link_target else None
                a, b = make_docs(s, "a.zlv", "b.zlv")
                s.start(a)
                wait_title(s, "Zelvi - a.zlv")
                wait_for(lambda: name_owned(s), what="the bus name")
                wait_for(lambda: recent(s) == listed([a]), what="the fresh list stored")
                execute(s, '[open("%s")]' % b)
                wait_title(s, "Zelvi - b.zlv")
                wait_for(lambda: recent(s) == listed([b, a]), what="the next use stored")
                self.assertEqual(exit_program(s), 0)
                stderr = s.app.stderr.read().decode()
                said = [line for line in stderr.splitlines() if "cannot be read" in line]
                self.assertEqual(len(said), 1, stderr)
                self.assertIn("zelvi.desktop", said[0])
                self.assertIn(conf, said[0])
                self.assertIn(kept, said[0])
                self.assertEqual(recent(s), listed([b, a]))
                self.assertEqual(os.stat(conf).st_mode & 0o777, 0o600)
                if kind == "folder":
                    self.assertTrue(os.path.isdir(os.path.join(kept, "inside")))
                elif kind == "link":
                    self.assertEqual(os.readlink(kept), link_target)
                    self.assertEqual(read_bytes(link_target), target_bytes,
                                     "the other file is untouched")
                else:
                    self.assertEqual(read_bytes(kept), before)


class LeftoversOfAKill(unittest.TestCase):
    def test_copies_no_running_instance_owns_are_removed_at_the_next_start(self):
        with Session(ZELVI) as s:
            folder = os.path.dirname(settings_file(s))
            os.makedirs(folder)
            with open(settings_file(s), "w") as f:
                f.write("[Recent%20File%20List]\nFile1=/kept.zlv\n")
            gone = subprocess.Popen(["true"])
            gone.wait()
            dead, alive = gone.pid, os.getpid()
            leftovers = {
                # This version's copies name their process.
                ".Zelvi.conf.%d-Ab12Cd" % dead: "[S]\nK=/secret/path.zlv\n",
                ".Zelvi.conf.%d-Ab12Cd.lock" % dead: "%d\nzelvi\nhost\n" % dead,
                ".zelvi-settings-%d-Xy34Zw" % dead: "[S]\nK=1\n",
                # An older version's copy and its lock, which names the process.
                ".Zelvi.conf.Qw56Er": "[S]\nK=/secret/old.zlv\n",
                ".Zelvi.conf.Qw56Er.lock": "%d\nzelvi\nhost\n" % dead,
            }
            # Copies of an instance that still runs stay.
            owned = {".Zelvi.conf.%d-Zz99Zz" % alive: "[S]\nK=1\n",
                     ".Zelvi.conf.Rt78Yu.lock": "%d\nzelvi\nhost\n" % alive}
            for name, text in {**leftovers, **owned}.items():
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            (doc,) = make_docs(s, "a.zlv")
            s.start(doc)
            wait_title(s, "Zelvi - a.zlv")
            wait_for(lambda: recent(s) == listed([doc, "/kept.zlv"]), what="the list stored")
            self.assertEqual(sorted(os.listdir(folder)), sorted(["Zelvi.conf", *owned]))
            self.assertEqual(exit_program(s), 0)
            self.assertIn("removed 5 temporary copies", s.app.stderr.read().decode())


if __name__ == "__main__":
    unittest.main()
