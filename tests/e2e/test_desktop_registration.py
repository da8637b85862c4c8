"""The file type registration written at every start, the unregister command
run as the real program, and the settings file it keeps."""

import os
import re
import shutil
import subprocess
import time
import unittest

from wayland_support import WestonSession, weston_available, QT_WAYLAND

from zelvi_e2e import (APP_ID, MIME_TYPE, ORGANISATION, data_path, execute, exit_program,
                       files_of_ours, is_dialog, main_title, make_docs, menu, name_owned,
                       process_state, read_settings, Session, settings_file, visible_windows,
                       wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
SIZES = (16, 24, 32, 48, 64, 128, 256)
OTHER_PACKAGE = """<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-zlv">
    <comment>Another program's file</comment>
    <glob pattern="*.zlv"/>
  </mime-type>
</mime-info>
"""


def claim_zlv_for_another_type(s):
    packages = data_path(s, "mime", "packages")
    os.makedirs(packages)
    with open(os.path.join(packages, "other.xml"), "w") as f:
        f.write(OTHER_PACKAGE)
    s.run("update-mime-database", data_path(s, "mime"), timeout=60)


def type_of(s, path):
    r = s.run("gio", "info", "-a", "standard::content-type", path)
    return r.stdout.split("standard::content-type:")[1].strip()


def start_and_exit(s, *args):
    s.start(*args)
    wait_title(s, "Zelvi - Zelvi1")
    return exit_program(s)


def run_unregister(s, *args):
    """Runs the unregister command; dismisses its box when one comes. Returns
    whether a box was shown."""
    s.start(*args)
    shown = False
    deadline = time.time() + 30
    while s.app.poll() is None and time.time() < deadline:
        boxes = [w for w, n in visible_windows(s) if n == "Zelvi" and is_dialog(s, w)]
        if boxes:
            shown = True
            s.activate(boxes[0])
            s.key("Return")
        time.sleep(0.1)
    s.wait_exit(10)
    return shown


class Registration(unittest.TestCase):
    def test_every_start_writes_the_file_type(self):
        with Session(ZELVI) as s:
            self.assertEqual(start_and_exit(s), 0)
            program = os.path.realpath(ZELVI)
            with open(data_path(s, "applications", APP_ID + ".desktop")) as f:
                desktop = f.read()
            self.assertIn("Exec=%s %%f\n" % program, desktop)
            self.assertIn("Comment=Windows full of moving stars\n", desktop)
            self.assertIn("Categories=Graphics;\n", desktop)
            self.assertIn("Keywords=stars;starfield;animation;space;\n", desktop)
            self.assertIn("MimeType=%s;\n" % MIME_TYPE, desktop)
            self.assertIn("DBusActivatable=true\n", desktop)
            self.assertEqual(s.run("desktop-file-validate",
                                   data_path(s, "applications", APP_ID + ".desktop"),
                                   check=False).returncode, 0)
            with open(data_path(s, "dbus-1", "services", APP_ID + ".service")) as f:
                self.assertEqual(f.read(), "[D-BUS Service]\nName=%s\nExec=%s /dde\n"
                                 % (APP_ID, program))
            with open(data_path(s, "mime", "packages", APP_ID + ".xml")) as f:
                self.assertIn('<glob pattern="*.zlv"/>', f.read())
            for size in SIZES:
                for kind, name in (("apps", APP_ID), ("mimetypes", "application-x-zelvi-document")):
                    icon = data_path(s, "icons", "hicolor", "%dx%d" % (size, size), kind,
                                     name + ".png")
                    r = s.run("identify", "-format", "%w %h", icon, check=False)
                    self.assertEqual(r.stdout, "%d %d" % (size, size), icon)
            (doc,) = make_docs(s, "typed.zlv", content=b"x")
            self.assertEqual(type_of(s, doc), MIME_TYPE)
            # A second start with everything in place changes nothing.
            before = {p: os.stat(p).st_mtime_ns for p in files_of_ours(s.env["XDG_DATA_HOME"])}
            self.assertEqual(start_and_exit(s), 0)
            after = {p: os.stat(p).st_mtime_ns for p in files_of_ours(s.env["XDG_DATA_HOME"])}
            self.assertEqual(before, after)

    def test_unregister_in_any_spelling_removes_everything_of_ours(self):
        for flag in ("/Unregister", "-unregister", "/UNREGSERVER", "-Unregserver"):
            with self.subTest(flag=flag), Session(ZELVI) as s:
                (a,) = make_docs(s, "a.zlv")
                s.start(a)
                wait_title(s, "Zelvi - a.zlv")
                self.assertEqual(exit_program(s), 0)
                self.assertTrue(os.path.exists(settings_file(s)))
                self.assertTrue(run_unregister(s, flag), "the message box was shown")
                self.assertEqual(files_of_ours(s.env["XDG_DATA_HOME"]), [])
                self.assertFalse(os.path.exists(os.path.dirname(settings_file(s))),
                                 "settings and the emptied organisation folder are gone")

    def test_embedding_suppresses_the_message_and_other_settings_stay(self):
        with Session(ZELVI) as s:
            self.assertEqual(start_and_exit(s), 0)
            other = os.path.join(s.env["XDG_CONFIG_HOME"], ORGANISATION, "Other.conf")
            os.makedirs(os.path.dirname(other), exist_ok=True)
            with open(other, "w") as f:
                f.write("[General]\nkey=value\n")
            self.assertFalse(run_unregister(s, "-Embedding", "/unregister"))
            self.assertEqual(s.app.returncode, 0)
            self.assertFalse(os.path.exists(settings_file(s)))
            self.assertTrue(os.path.exists(other), "another program's settings stay")
            self.assertEqual(files_of_ours(s.env["XDG_DATA_HOME"]), [])

    def test_another_type_keeps_its_claim_on_the_extension(self):
        with Session(ZELVI) as s:
            claim_zlv_for_another_type(s)
            (doc,) = make_docs(s, "claimed.zlv", content=b"x")
            self.assertEqual(type_of(s, doc), "application/x-other-zlv")
            self.assertEqual(start_and_exit(s), 0)
            # Our type is still described, without taking the name pattern.
            with open(data_path(s, "mime", "packages", APP_ID + ".xml")) as f:
                package = f.read()
            self.assertIn(MIME_TYPE, package)
            self.assertNotIn("glob", package)
            self.assertTrue(os.path.exists(data_path(s, "applications", APP_ID + ".desktop")))
            self.assertEqual(type_of(s, doc), "application/x-other-zlv")
            self.assertFalse(run_unregister(s, "/Unregister", "/Embedding"))
            self.assertEqual(type_of(s, doc), "application/x-other-zlv")
            self.assertTrue(os.path.exists(data_path(s, "mime", "packages", "other.xml")))
            self.assertEqual(files_of_ours(s.env["XDG_DATA_HOME"]), [])

    def test_an_empty_document_is_text_to_glib_and_opens_with_zelvi_when_asked(self):
        # GLib types an empty regular file as text before it looks at the
        # name, so a double-click in GNOME Files offers the text editor; the
        # README tells the user the two ways to open it with Zelvi tried here.
        with Session(ZELVI) as s:
            empty, full = make_docs(s, "empty.zlv"), make_docs(s, "full.zlv", content=b"x")
            self.assertEqual(start_and_exit(s), 0)
            self.assertEqual(type_of(s, empty[0]), "text/plain")
            self.assertEqual(type_of(s, full[0]), MIME_TYPE)
            s.app.stdout.close()
            s.app.stderr.close()
            s.app = None
            entry = data_path(s, "applications", APP_ID + ".desktop")
            # What "Open With" does: the program's desktop entry, given the file.
            self.open_through_gio(s, ["gio", "launch", entry, empty[0]])
            # Zelvi as the default for text: gio open, as a double-click does.
            s.run("gio", "mime", "text/plain", APP_ID + ".desktop")
            self.open_through_gio(s, ["gio", "open", empty[0]])

    def open_through_gio(self, s, command):
        """Runs command, which should start Zelvi on empty.zlv; ends it again."""
        # The program may inherit gio's output, so that is not read.
        gio = subprocess.Popen(command, env=s.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        self.addCleanup(gio.wait, 60)
        wait_title(s, "Zelvi - empty.zlv", timeout=40)
        # Started by gio, so the harness has no handle: end it by its menu.
        wid = s.wait_window("^Zelvi - empty.zlv$")
        menu(s, wid, "alt+f", "x")
        wait_for(lambda: not name_owned(s) and main_title(s) is None,
                 what="the program started by %s to end" % command[1])


class Settings(unittest.TestCase):
    def test_six_opened_files_leave_the_five_latest(self):
        with Session(ZELVI) as s:
            paths = make_docs(s, *("%d.zlv" % i for i in range(1, 7)))
            s.start("/dde")
            wait_title(s, "Zelvi")
            wait_for(lambda: name_owned(s), what="the bus name")
            for p in paths:
                execute(s, '[open("%s")]' % p)
                wait_title(s, "Zelvi - " + os.path.basename(p))
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(read_settings(s), {"Recent File List": {
                "File%d" % (i + 1): p for i, p in enumerate(reversed(paths[1:]))}})

    def test_preview_pages_stays_when_set_and_a_shorter_list_replaces_the_old(self):
        with Session(ZELVI) as s:
            os.makedirs(os.path.dirname(settings_file(s)))
            with open(settings_file(s), "w") as f:
                f.write("[Recent%20File%20List]\nFile1=/gone/1.zlv\nFile3=/gone/3.zlv\n"
                        "File4=/gone/4.zlv\nFile5=/gone/5.zlv\n[Settings]\nPreviewPages=2\n")
            (a,) = make_docs(s, "a.zlv")
            s.start(a)
            wait_title(s, "Zelvi - a.zlv")
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(read_settings(s), {
                "Recent File List": {"File1": a, "File2": "/gone/1.zlv", "File3": "/gone/3.zlv",
                                     "File4": "/gone/4.zlv", "File5": "/gone/5.zlv"},
                "Settings": {"PreviewPages": "2"}})

    def test_damaged_or_unreadable_settings_give_the_defaults(self):
        cases = {"binary": b"\x00\xff[[[\n=\n\xfe", "unreadable": b"[Settings]\n"}
        for name, content in cases.items():
            with self.subTest(case=name), Session(ZELVI) as s:
                os.makedirs(os.path.dirname(settings_file(s)))
                with open(settings_file(s), "wb") as f:
                    f.write(content)
                if name == "unreadable":
                    os.chmod(settings_file(s), 0)
                self.assertEqual(start_and_exit(s), 0)


def read_text(path):
    with open(path) as f:
        return f.read()


class InstalledPackage(unittest.TestCase):
    """A system data folder (XDG_DATA_DIRS) that holds the entry of an
    installed package, as /usr/share does."""

    def install_system_entry(self, s, program):
        system = os.path.join(s.tmp, "system")
        os.makedirs(os.path.join(system, "applications"))
        with open(os.path.join(system, "applications", APP_ID + ".desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Zelvi\nExec=%s %%f\n"
                    "MimeType=%s;\nDBusActivatable=true\n" % (program, MIME_TYPE))
        s.env["XDG_DATA_DIRS"] = system + ":/usr/share"

    def test_the_package_is_never_shadowed_by_a_copy_for_the_user(self):
        # (what the system entry names, whether the build the user registered
        # from before is still there, whether the user's copy stays)
        cases = [("this program by another path", False, False),
                 ("this program by another path", True, True),
                 ("another program", False, True)]
        for names, build_kept, user_copy in cases:
            with self.subTest(names=names, build_kept=build_kept), Session(ZELVI) as s:
                build = os.path.join(s.tmp, "build")
                os.makedirs(build)
                shutil.copy2(ZELVI, os.path.join(build, "zelvi"))
                s.zelvi = os.path.join(build, "zelvi")
                self.assertEqual(start_and_exit(s), 0)
                entry = data_path(s, "applications", APP_ID + ".desktop")
                self.assertIn("Exec=%s %%f\n" % s.zelvi, read_text(entry))
                if not build_kept:
                    shutil.rmtree(build)
                if names == "another program":
                    self.install_system_entry(s, "/usr/bin/true")
                else:
                    link = os.path.join(s.tmp, "usr-bin")
                    os.symlink(os.path.dirname(os.path.realpath(ZELVI)), link)
                    self.install_system_entry(s, os.path.join(link, os.path.basename(ZELVI)))
                s.zelvi = ZELVI
                self.assertEqual(start_and_exit(s), 0)
                if user_copy:
                    program = s.zelvi if names == "another program" else os.path.join(build, "zelvi")
                    self.assertIn("Exec=%s %%f\n" % os.path.realpath(program), read_text(entry))
                    self.assertTrue(os.path.exists(data_path(s, "dbus-1", "services",
                                                             APP_ID + ".service")))
                else:
                    self.assertEqual(files_of_ours(s.env["XDG_DATA_HOME"]), [])
                    self.assertIn("zelvi.desktop: removed the user's file type registration for "
                                  "%s (it is gone)" % os.path.join(build, "zelvi"),
                                  s.app.stderr.read().decode(errors="replace"))


class DatabaseTools(unittest.TestCase):
    """The desktop's tools run while the program goes on."""

    def test_the_start_does_not_wait_for_a_tool_that_hangs(self):
        with Session(ZELVI) as s:
            tools = os.path.join(s.tmp, "tools")
            os.makedirs(tools)
            pid_file = os.path.join(s.tmp, "tool.pid")
            tool = os.path.join(tools, "update-mime-database")
            with open(tool, "w") as f:
                f.write("#!/bin/sh\necho $$ > '%s'\nexec sleep 30\n" % pid_file)
            os.chmod(tool, 0o755)
            s.env["PATH"] = tools + os.pathsep + s.env["PATH"]
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            # The window is there while the tool still runs.
            with open(pid_file) as f:
                pid = int(f.read())
            self.assertNotIn(process_state(pid), (None, "Z"), "the tool runs on")
            self.assertEqual(exit_program(s), 0)
            # The end waited a while for it, then stopped it: nothing is left running.
            self.assertIsNone(process_state(pid))
            errors = s.app.stderr.read().decode(errors="replace")
            self.assertIn("zelvi.desktop: update-mime-database was still running when the "
                          "program ended, and was stopped\n", errors)
            self.assertIn("zelvi.desktop: update-desktop-database did not run: the program "
                          "ended first\n", errors)
            self.assertTrue(os.path.exists(data_path(s, "applications", APP_ID + ".desktop")))


def entry_keys(path):
    with open(path) as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


class WindowAndEntry(unittest.TestCase):
    """A dock shows the window under the entry the program registered, with
    a sharp icon at any size."""

    def test_x11_class_is_the_entry_s_and_the_icon_has_every_size(self):
        with Session(ZELVI) as s:
            s.start()
            wid = s.wait_window("^Zelvi - Zelvi1$")
            wm_class = s.run("xprop", "-id", wid, "WM_CLASS").stdout
            icon = s.run("xprop", "-len", "100000000", "-id", wid, "_NET_WM_ICON",
                         timeout=60).stdout
            self.assertEqual(exit_program(s), 0)
            instance, klass = re.findall(r'"([^"]*)"', wm_class)
            entry = entry_keys(data_path(s, "applications", APP_ID + ".desktop"))
            self.assertEqual(entry.get("StartupWMClass"), klass)
            sizes = sorted({int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", icon)
                            if w == h})
            self.assertEqual(sizes, list(SIZES))

    @unittest.skipUnless(weston_available() and os.path.exists(QT_WAYLAND),
                         "needs weston, weston-debug and Qt's Wayland plugin")
    def test_wayland_app_id_is_the_entry_s_name(self):
        with WestonSession(ZELVI) as s:
            s.record_protocol()
            s.start()
            s.wait_window("^Zelvi - Zelvi1$")
            s.act("menu item", "^Exit$")
            self.assertEqual(s.wait_exit(60), 0)
            with open(s.proto_path, errors="replace") as f:
                app_ids = set(re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', f.read()))
            self.assertEqual(app_ids, {APP_ID})
            self.assertTrue(os.path.exists(data_path(s, "applications", APP_ID + ".desktop")))


if __name__ == "__main__":
    unittest.main()
