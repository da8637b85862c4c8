"""Names at their edges, as the desktop hands them over: file names that are
no UTF-8 (with a look-alike beside them), tabs and newlines, URIs of this
machine, of another one and of other schemes, and the program itself started
from folders whose names need quoting, or cannot be registered at all."""

import os
import re
import shutil
import unittest

from zelvi_e2e import (APP_ID, APP_PATH, DDE_INTERFACE, TOPIC_PATH, Session, data_path,
                       exit_program, is_dialog, menu, name_owned, settings_file, visible_windows,
                       wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
RAW = b"\xff\xfe.zlv"
LOOK_ALIKE = "\ufffd\ufffd.zlv".encode()
# GLib calls every empty file text/plain whatever its name.
GIO_CONTENT = b"\n"


def docs_folder(s):
    folder = os.path.join(os.fsencode(s.tmp), b"docs")
    os.makedirs(folder, exist_ok=True)
    return folder


def make_doc(s, name, content=GIO_CONTENT):
    path = os.path.join(docs_folder(s), name)
    with open(path, "wb") as f:
        f.write(content)
    return path


def recent_bytes(s):
    """The recent-file list as the bytes of each name, File1 first."""
    with open(settings_file(s), "rb") as f:
        text = f.read()
    section = text.split(b"[Recent%20File%20List]\n", 1)
    if len(section) < 2:
        return []
    names = []
    for line in section[1].split(b"\n"):
        if line.startswith(b"["):
            break
        m = re.match(rb"^File\d+=(.*)$", line)
        if not m:
            continue
        value = m.group(1)
        raw = re.match(rb"^@ByteArray\((.*)\)$", value)
        value = raw.group(1) if raw else value
        # Both forms keep QSettings' backslash escapes.
        value = re.sub(rb"\\x([0-9a-fA-F]{2})", lambda x: bytes([int(x.group(1), 16)]), value)
        value = value.replace(b"\\t", b"\t").replace(b"\\n", b"\n")
        names.append(value)
    return names


def uri_of(path):
    plain = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-"
    return "file://" + "".join(chr(b) if b in plain else "%%%02X" % b for b in path)


def app_open(s, *uris):
    quoted = ", ".join("'%s'" % u for u in uris)
    return s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", APP_PATH,
                 "--method", "org.freedesktop.Application.Open", "[%s]" % quoted, "{}")


def message_boxes(s):
    return [w for w, n in visible_windows(s) if n == "Zelvi" and is_dialog(s, w)]


def box_text(s, pattern):
    wait_for(lambda: message_boxes(s), what="a message box", session=s)
    found = wait_for(lambda: s.find_accessible(name=pattern), what="a message matching %r"
                     % pattern, session=s)
    return found[0]["name"]


def dismiss(s):
    box = message_boxes(s)[0]
    s.activate(box)
    s.key("Return")
    wait_for(lambda: not message_boxes(s), what="the box to close")


def start_dde(s):
    s.start("/dde")
    wait_title(s, "Zelvi")
    wait_for(lambda: name_owned(s), what="the bus name")


class RawFileNames(unittest.TestCase):
    def test_command_line_opens_the_file_named_not_its_look_alike(self):
        for look_alike in (False, True):
            with self.subTest(look_alike=look_alike), Session(ZELVI) as s:
                path = make_doc(s, RAW)
                if look_alike:
                    make_doc(s, LOOK_ALIKE)
                s.start(path)
                # The title shows what can be shown; no box says "not found".
                wait_title(s, "Zelvi - \ufffd\ufffd.zlv")
                self.assertEqual(message_boxes(s), [])
                self.assertEqual(exit_program(s), 0)
                self.assertEqual(recent_bytes(s), [path])
                # Read back and written again by the next run, still those bytes.
                s.start()
                wait_title(s, "Zelvi - Zelvi1")
                self.assertEqual(exit_program(s), 0)
                self.assertEqual(recent_bytes(s), [path])

    def test_open_by_uri_and_by_gio_opens_the_file_named(self):
        with Session(ZELVI) as s:
            path = make_doc(s, RAW)
            look_alike = make_doc(s, LOOK_ALIKE)
            start_dde(s)
            app_open(s, uri_of(path))
            wait_title(s, "Zelvi - \ufffd\ufffd.zlv")
            # gio names the file by its bytes too; the running program is reached.
            gio_path = make_doc(s, b"\xfe-gio.zlv")
            s.run("gio", "open", os.fsdecode(gio_path), timeout=60)
            wait_title(s, "Zelvi - \ufffd-gio.zlv")
            self.assertEqual(message_boxes(s), [])
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(recent_bytes(s), [gio_path, path])
            self.assertNotIn(look_alike, recent_bytes(s))

    def test_tabs_and_newlines_in_names_are_opened(self):
        with Session(ZELVI) as s:
            tab = make_doc(s, b"tab\there.zlv")
            newline = make_doc(s, b"new\nline.zlv")
            start_dde(s)
            s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", TOPIC_PATH,
                  "--method", DDE_INTERFACE + ".Execute", '[open("%s")]' % os.fsdecode(tab))
            wait_title(s, "Zelvi - tab\there.zlv")
            app_open(s, uri_of(newline))
            wait_title(s, "Zelvi - new\nline.zlv")
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(recent_bytes(s), [newline, tab])


class Uris(unittest.TestCase):
    def test_this_machine_opens_another_host_or_scheme_is_refused_by_name(self):
        with Session(ZELVI, accessibility=True) as s:
            path = make_doc(s, b"local.zlv")
            start_dde(s)
            app_open(s, "file://localhost" + os.fsdecode(path))
            wait_title(s, "Zelvi - local.zlv")
            host = os.uname().nodename
            own = make_doc(s, b"own.zlv")
            app_open(s, "file://%s%s" % (host, os.fsdecode(own)))
            wait_title(s, "Zelvi - own.zlv")

            for uri, what in (("file://otherhost/etc/hostname", " is a file on another computer. "),
                              ("smb://server/share/a.zlv", " is not a file on this computer. ")):
                app_open(s, uri)
                self.assertEqual(box_text(s, "^" + re.escape(uri)),
                                 uri + what + "Only files on this computer can be opened.")
                dismiss(s)
            # The local /etc/hostname was never opened.
            self.assertNotIn("Zelvi - hostname", [n for _, n in visible_windows(s)])
            self.assertEqual(exit_program(s), 0)
            self.assertEqual(recent_bytes(s), [own, path])


def copy_program(s, folder):
    """The built program copied into folder (bytes), as a user's copy would be."""
    target = os.path.join(os.fsencode(s.tmp), folder)
    os.makedirs(target)
    program = os.path.join(target, b"zelvi")
    shutil.copy2(os.fsencode(ZELVI), program)
    return program


def bus_owner_exe(s, name):
    r = s.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
              "/org/freedesktop/DBus", "--method",
              "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
    pid = int(re.search(r"uint32 (\d+)", r.stdout).group(1))
    return os.readlink(b"/proc/%d/exe" % pid)


class Registration(unittest.TestCase):
    def test_a_copy_in_an_awkward_folder_is_started_by_the_bus(self):
        folder = b"it's \"odd\" $HOME `x` 100% a\\b\ttab"
        with Session(ZELVI) as s:
            program = copy_program(s, folder)
            s.zelvi = program
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            self.assertEqual(exit_program(s), 0)
            self.assertTrue(os.path.exists(data_path(s, "dbus-1", "services",
                                                     APP_ID + ".service")))
            wait_for(lambda: not name_owned(s), what="the name to be free")
            s.app.stdout.close()
            s.app.stderr.close()
            # The bus starts the next one: the harness has no handle on it.
            s.app = None
            # Activation runs the service's Exec line: this very copy starts.
            s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", APP_PATH,
                  "--method", "org.freedesktop.Application.Activate", "{}", timeout=60)
            wait_title(s, "Zelvi - Zelvi1", timeout=40)
            self.assertEqual(bus_owner_exe(s, APP_ID), program)
            wid = s.wait_window("^Zelvi - Zelvi1$")
            menu(s, wid, "alt+f", "x")
            wait_for(lambda: not name_owned(s), what="the activated program to end")

    def test_a_folder_no_entry_can_name_registers_nothing_and_says_so(self):
        with Session(ZELVI) as s:
            program = copy_program(s, b"\xff")
            # A look-alike folder with a planted program of the same name.
            planted = os.path.join(os.fsencode(s.tmp), "\ufffd".encode())
            os.makedirs(planted)
            marker = os.path.join(s.tmp, "planted-ran")
            with open(os.path.join(planted, b"zelvi"), "w") as f:
                f.write("#!/bin/sh\ntouch '%s'\n" % marker)
            os.chmod(os.path.join(planted, b"zelvi"), 0o755)
            s.zelvi = program
            s.start()
            wait_title(s, "Zelvi - Zelvi1")
            self.assertEqual(exit_program(s), 0)
            err = s.app.stderr.read().decode(errors="replace")
            self.assertIn("zelvi.desktop: the file type is not registered: no Exec line can "
                          "name the program (its bytes are no UTF-8", err)
            for name in (("dbus-1", "services", APP_ID + ".service"),
                         ("applications", APP_ID + ".desktop")):
                self.assertFalse(os.path.exists(data_path(s, *name)), name)
            r = s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", APP_PATH,
                      "--method", "org.freedesktop.Application.Activate", "{}", check=False)
            self.assertNotEqual(r.returncode, 0)
            self.assertFalse(os.path.exists(marker), "the look-alike's program ran")

    def test_a_long_program_name_still_serves_a_bus_name_and_registers_whole(self):
        # 224 characters and more once failed half-way: the desktop entry's
        # temporary name was too long after the MIME package and icons were in.
        for length in (224, 245):
            with self.subTest(length=length), Session(ZELVI) as s:
                target = os.path.join(os.fsencode(s.tmp), b"bin")
                os.makedirs(target)
                program = os.path.join(target, b"z" * length)
                shutil.copy2(os.fsencode(ZELVI), program)
                s.zelvi = program
                s.start()
                wait_title(s, "Zelvi - Zelvi1")

                def ours():
                    r = s.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                              "--object-path", "/org/freedesktop/DBus", "--method",
                              "org.freedesktop.DBus.ListNames")
                    return re.findall(r"'(io\.github\.zelvi\.Zz+_[0-9a-f]{8})'", r.stdout)
                names = wait_for(ours, what="a bus name for the long program name")
                app_id = names[0]
                self.assertLessEqual(len(app_id), 239)
                self.assertEqual(exit_program(s), 0)
                err = s.app.stderr.read().decode(errors="replace")
                self.assertNotIn("zelvi.desktop", err)
                entry = data_path(s, "applications", app_id + ".desktop")
                for path in (entry, data_path(s, "dbus-1", "services", app_id + ".service"),
                             data_path(s, "mime", "packages", app_id + ".xml"),
                             data_path(s, "icons", "hicolor", "32x32", "apps", app_id + ".png")):
                    self.assertTrue(os.path.isfile(path), path)
                self.assertEqual(s.run("desktop-file-validate", entry, check=False).returncode, 0)
                hidden = [p for p in files_below(s.env["XDG_DATA_HOME"])
                          if os.path.basename(p).startswith(".")]
                self.assertEqual(hidden, [], "no temporary file is left")


def files_below(root):
    return [os.path.join(folder, name) for folder, _, names in os.walk(root) for name in names]

if __name__ == "__main__":
    unittest.main()
