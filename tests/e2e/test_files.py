"""Files as a person meets them: Save keeps what it did not write, Save As
writes the empty document, unregister tells the truth, and files that are
no documents are named in the message."""

import os
import re
import subprocess
import time
import unittest

from zelvi_e2e import (APP_ID, data_path, exit_program, is_dialog, make_docs, Session,
                       visible_windows, wait_for, wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def message_boxes(s):
    """The ids of the program's visible message boxes."""
    return [w for w, n in visible_windows(s) if n == "Zelvi" and is_dialog(s, w)]


def box_text(s, pattern):
    """Waits for a message box whose text matches the regex; returns the text."""
    wait_for(lambda: message_boxes(s), timeout=60, what="a message box", session=s)
    found = wait_for(lambda: s.find_accessible(name=pattern), timeout=60,
                     what="a message matching %r" % pattern, session=s)
    return found[0]["name"]


def dismiss(s):
    box = message_boxes(s)[0]
    s.activate(box)
    s.key("Return")


def file_state(path):
    st = os.stat(path)
    with open(path, "rb") as f:
        head = f.read(64)
    return st.st_size, st.st_mtime_ns, head


class Save(unittest.TestCase):
    def test_ctrl_s_keeps_the_bytes_of_an_opened_file(self):
        cases = (("notes.txt", b"a text the user wrote\n", 0),
                 ("stars.zlv", b"\x00\x01 not ours", 0),
                 ("disk.img", b"head", 10 << 30))  # a 10 GiB sparse file
        for name, content, sparse in cases:
            with self.subTest(name=name), Session(ZELVI) as s:
                (path,) = make_docs(s, name, content=content)
                if sparse:
                    os.truncate(path, sparse)
                os.utime(path, ns=(10 ** 18, 10 ** 18))  # any write would show
                before = file_state(path)
                s.start(path)
                wait_title(s, "Zelvi - " + name)
                main = s.wait_window("^Zelvi - ")
                s.activate(main)
                s.key("ctrl+s")
                # Keys are handled in order: once the Open dialog of the next
                # key is up, Ctrl+S has been carried out.
                s.key("ctrl+o")
                dialog = s.wait_window("^Open$", timeout=60)
                self.assertEqual(s.window_ids("^Save As$"), [], "no dialog for an open file")
                s.activate(dialog)
                s.key("Escape")
                wait_for(lambda: not s.window_ids("^Open$"), timeout=60,
                         what="the Open dialog closed", session=s)
                self.assertEqual(file_state(path), before, "the file was changed")
                self.assertEqual(message_boxes(s), [])
                wait_title(s, "Zelvi - " + name)
                self.assertEqual(exit_program(s), 0)
                self.assertEqual(file_state(path), before)

    def test_ctrl_s_of_the_untitled_document_writes_an_empty_file(self):
        with Session(ZELVI) as s:
            folder = os.path.join(s.tmp, "docs")
            os.makedirs(folder)
            target = os.path.join(folder, "Zelvi1.zlv")
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            s.key("ctrl+s")
            dialog = s.wait_window("^Save As$", timeout=60)
            s.activate(dialog)
            s.key("ctrl+a")
            s.type(target)
            s.key("Return")
            wait_for(lambda: os.path.exists(target), timeout=60, what="the saved file", session=s)
            wait_title(s, "Zelvi - Zelvi1.zlv")
            self.assertEqual(os.path.getsize(target), 0)
            self.assertEqual(exit_program(s), 0)


class Unregister(unittest.TestCase):
    def setUp(self):
        self.immutable = []

    def tearDown(self):
        self.release()

    def release(self):
        # Before the session removes its folder.
        for path in self.immutable:
            subprocess.run(["chattr", "-i", path], capture_output=True, check=False)
        self.immutable = []

    def make_immutable(self, path):
        r = subprocess.run(["chattr", "+i", path], capture_output=True)
        if r.returncode != 0:
            self.skipTest("cannot make %s immutable (chattr needs root)" % path)
        self.immutable.append(path)

    def registered_session(self, s):
        """Runs the program once, so that its file type is registered, then
        makes the D-Bus service folder immutable; returns the file left there."""
        s.start()
        wait_title(s, "Zelvi - Zelvi1")
        self.assertEqual(exit_program(s), 0)
        service = data_path(s, "dbus-1", "services", APP_ID + ".service")
        self.assertTrue(os.path.isfile(service))
        self.make_immutable(os.path.dirname(service))
        return service

    def test_a_failed_unregister_says_what_was_left_and_fails(self):
        with Session(ZELVI, accessibility=True) as s:
            try:
                service = self.registered_session(s)
                s.start("/Unregister")
                text = box_text(s, r"(?s)^Some entries could not be removed:")
                self.assertIn(service, text.splitlines())
                self.assertNotIn("have been removed", text)
                dismiss(s)
                self.assertNotEqual(s.wait_exit(30), 0)
                self.assertTrue(os.path.exists(service))
            finally:
                self.release()

    def test_a_failed_embedded_unregister_shows_nothing_and_fails(self):
        with Session(ZELVI) as s:
            try:
                service = self.registered_session(s)
                s.start("/Unregister", "/Embedding")
                seen_box = False
                deadline = time.time() + 30
                while s.app.poll() is None and time.time() < deadline:
                    seen_box = seen_box or bool(message_boxes(s))
                    time.sleep(0.1)
                self.assertFalse(seen_box, "no message with /Embedding")
                self.assertNotEqual(s.wait_exit(10), 0)
                self.assertTrue(os.path.exists(service))
            finally:
                self.release()


class SpecialFiles(unittest.TestCase):
    def test_fifo_and_device_are_named_in_the_message(self):
        cases = (("fifo", None), ("device", "/dev/zero"))
        for kind, device in cases:
            with self.subTest(kind=kind), Session(ZELVI, accessibility=True) as s:
                path = device
                if path is None:
                    path = os.path.join(s.tmp, "pipe.zlv")
                    os.mkfifo(path)
                s.start(path)
                text = box_text(s, "^" + re.escape(path) + " is not a regular file\\.$")
                self.assertIn(path, text)
                dismiss(s)
                s.wait_exit(30)


if __name__ == "__main__":
    unittest.main()
