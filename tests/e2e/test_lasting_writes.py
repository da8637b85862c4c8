"""What the program writes lasts: the recent-file list outlives a kill, the
settings file is never half written, and links planted where the program
keeps its files are replaced, never written through."""

import os
import random
import signal
import time
import unittest

from zelvi_e2e import (APP_ID, Session, data_path, exit_program, execute, make_docs, menu,
                       read_settings, settings_file, wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
SECTION = "[Recent%20File%20List]\n"


def recent(s):
    if not os.path.exists(settings_file(s)):
        return {}
    return read_settings(s).get("Recent File List", {})


def write_settings(s, text):
    os.makedirs(os.path.dirname(settings_file(s)), exist_ok=True)
    with open(settings_file(s), "w") as f:
        f.write(text)


def kill(s):
    s.app.send_signal(signal.SIGKILL)
    s.app.wait(30)


def folder_names(s):
    """What the settings folder holds besides the settings file."""
    folder = os.path.dirname(settings_file(s))
    return sorted(n for n in os.listdir(folder) if n != "Zelvi.conf")


class RecentFilesSurviveAKill(unittest.TestCase):
    def test_kill_after_opening_files_keeps_them(self):
        with Session(ZELVI) as s:
            a, b, c = make_docs(s, "a.zlv", "b.zlv", "c.zlv")
            s.start("/dde")
            wait_for(lambda: execute(s, '[open("%s")]' % a, check=False).returncode == 0,
                     what="the program on the bus")
            wait_title(s, "Zelvi - a.zlv")
            execute(s, '[open("%s")]' % b)
            execute(s, '[open("%s")]' % c)
            wait_title(s, "Zelvi - c.zlv")
            # The list is on disk as soon as the window shows the file.
            wait_for(lambda: recent(s).get("File1") == c, timeout=30, what="c stored")
            kill(s)
            self.assertEqual(recent(s), {"File1": c, "File2": b, "File3": a})
            self.assertEqual(folder_names(s), [], "no lock or temporary file is left")

    def test_kill_around_exit_leaves_one_whole_list(self):
        old = ["/old/%d.zlv" % i for i in range(1, 6)]
        old_text = SECTION + "".join("File%d=%s\n" % (i + 1, p) for i, p in enumerate(old))
        rng = random.Random(15)
        with Session(ZELVI) as s:
            docs = make_docs(s, *("n%d.zlv" % i for i in range(5)))
            new = {"File%d" % (i + 1): p for i, p in enumerate(reversed(docs))}
            old_list = {"File%d" % (i + 1): p for i, p in enumerate(old)}
            for run in range(6):
                write_settings(s, old_text)
                s.start(*docs[:1])
                wait_title(s, "Zelvi - n0.zlv")
                for doc in docs[1:]:
                    execute(s, '[open("%s")]' % doc)
                wait_title(s, "Zelvi - n4.zlv")
                wid = s.wait_window("^Zelvi")
                # File > Exit, and the kill at some moment of its way out.
                menu(s, wid, "alt+f")
                s.key("x")
                # A moment chosen at random, not a wait for anything.
                time.sleep(rng.uniform(0, 0.08))
                kill(s)
                with self.subTest(run=run):
                    self.assertIn(recent(s), (old_list, new))
                    self.assertEqual(folder_names(s), [])
            # Nothing left behind keeps the next start from storing its list.
            write_settings(s, old_text)
            s.start(docs[0])
            wait_title(s, "Zelvi - n0.zlv")
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(recent(s)["File1"], docs[0])
            self.assertEqual(recent(s)["File2"], old[0])


class PlantedLinks(unittest.TestCase):
    """A link at each path the program writes, to a file of someone else's
    or to nothing: the link goes, what it points to stays as it was."""

    def owned_paths(self, s):
        icon = "icons/hicolor/32x32/apps/%s.png" % APP_ID
        doc_icon = "icons/hicolor/16x16/mimetypes/application-x-zelvi-document.png"
        paths = {
            "desktop entry": data_path(s, "applications", APP_ID + ".desktop"),
            "bus service": data_path(s, "dbus-1", "services", APP_ID + ".service"),
            "mime package": data_path(s, "mime", "packages", APP_ID + ".xml"),
            "app icon": data_path(s, *icon.split("/")),
            "document icon": data_path(s, *doc_icon.split("/")),
            "settings": settings_file(s),
        }
        return paths

    @staticmethod
    def victim_text(name):
        # Settings the program can read, so that it goes on to write them.
        return "[Other]\nOwner=someone else's %s\n" % name

    def plant(self, s, dangling):
        victims = os.path.join(s.tmp, "victims")
        os.makedirs(victims, exist_ok=True)
        planted = {}
        for name, path in self.owned_paths(s).items():
            target = os.path.join(victims, name.replace(" ", "_"))
            if not dangling:
                with open(target, "w") as f:
                    f.write(self.victim_text(name))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            os.symlink(target, path)
            planted[name] = (path, target)
        return planted

    def configure_templates(self, s):
        templates = os.path.join(s.env["HOME"], "Templates")
        os.makedirs(templates)
        with open(os.path.join(s.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_TEMPLATES_DIR="$HOME/Templates"\n')
        return os.path.join(templates, "Zelvi Document.zlv")

    def test_links_are_replaced_not_written_through(self):
        for dangling in (False, True):
            with self.subTest(dangling=dangling), Session(ZELVI) as s:
                planted = self.plant(s, dangling)
                template = self.configure_templates(s)
                template_target = os.path.join(s.tmp, "victims", "template")
                if not dangling:
                    with open(template_target, "w") as f:
                        f.write("someone else's template\n")
                os.symlink(template_target, template)
                (doc,) = make_docs(s, "a.zlv")
                s.start(doc)
                wait_title(s, "Zelvi - a.zlv")
                self.assertEqual(exit_program(s), 0)
                for name, (path, target) in planted.items():
                    with self.subTest(path=name):
                        self.assertFalse(os.path.islink(path), "the link was replaced")
                        self.assertTrue(os.path.isfile(path))
                        if dangling:
                            self.assertFalse(os.path.lexists(target), "nothing made there")
                        else:
                            with open(target) as f:
                                self.assertEqual(f.read(), self.victim_text(name))
                self.assertEqual(recent(s), {"File1": doc})
                # The template's name is the user's: a link there stays as it is.
                self.assertEqual(os.readlink(template), template_target)
                self.assertEqual(os.path.lexists(template_target), not dangling)
                if not dangling:
                    with open(template_target) as f:
                        self.assertEqual(f.read(), "someone else's template\n")


if __name__ == "__main__":
    unittest.main()
