"""The Save As dialog as a person meets it: the name proposed or typed is the
file written, whatever characters it holds; a folder that does not exist is
refused while the dialog stays open; and the dialog leaves no file of its
own behind."""

import os
import re
import unittest

from zelvi_e2e import (Session, exit_program, is_dialog, make_docs, visible_windows, wait_for,
                       wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")



def message_boxes(s):
    return [w for w, n in visible_windows(s) if n == "Zelvi" and is_dialog(s, w)]


def open_save_as(s):
    main = s.wait_window("^Zelvi - ")
    s.activate(main)
    s.key("ctrl+s")
    dialog = s.wait_window("^Save As$", timeout=60)
    s.activate(dialog)
    return dialog


def type_name(s, dialog, text):
    """Replaces the name field's text (it has the focus) and presses Enter."""
    s.activate(dialog)
    s.key("ctrl+a")
    s.type(text)
    s.key("Return")


def files_in(folder):
    return sorted(os.listdir(folder))


def start_in(s, folder, *args):
    """Starts the program with its working folder (where the dialogs open) in
    the session's scratch space: a wrong file goes there, not into the tree."""
    return s.start(*args, cwd=folder)


class SavedAsNamed(unittest.TestCase):
    # (name of the file, how it reaches the dialog, file beside it to keep)
    CASES = (
        ('dq"uote.zlv', "proposed", None),
        ('a")]b.zlv', "typed", None),
        ('"wrapped.zlv"', "typed", "wrapped.zlv"),
        ('"wrapped.zlv"', "proposed", "wrapped.zlv"),
    )

    def test_the_file_written_is_the_one_named(self):
        for name, how, beside in self.CASES:
            with self.subTest(name=name, how=how), Session(ZELVI) as s:
                folder = os.path.join(s.tmp, "docs")
                os.makedirs(folder)
                if beside:
                    make_docs(s, beside, content=b"not to be replaced")
                target = os.path.join(folder, name)
                existing = files_in(folder)
                if how == "proposed":
                    # An opened file that has gone: Save proposes its path.
                    make_docs(s, name)
                    start_in(s, s.tmp, target)
                    wait_title(s, "Zelvi - " + name)
                    os.remove(target)
                    existing = files_in(folder)
                    dialog = open_save_as(s)
                    s.key("Return")
                else:
                    start_in(s, s.tmp)
                    wait_title(s, "Zelvi - Zelvi1")
                    dialog = open_save_as(s)
                    type_name(s, dialog, target)
                # Closed, or a question (titled as the dialog) or an error on top.
                wait_for(lambda: len(s.window_ids("^Save As$")) != 1 or message_boxes(s),
                             timeout=60, what="the dialog to close", session=s)
                self.assertEqual(s.window_ids("^Save As$"), [], "no question")
                self.assertEqual(message_boxes(s), [], "no error")
                wait_for(lambda: os.path.exists(target) or files_in(folder) != existing,
                             timeout=30, what="the saved file", session=s)
                self.assertTrue(os.path.exists(target), files_in(folder))
                self.assertEqual(os.path.getsize(target), 0)
                wait_title(s, "Zelvi - " + name)
                expected = sorted([name] + ([beside] if beside else []))
                self.assertEqual(files_in(folder), expected)
                if beside:
                    with open(os.path.join(folder, beside), "rb") as f:
                        self.assertEqual(f.read(), b"not to be replaced")
                self.assertEqual(exit_program(s), 0)


class MissingFolder(unittest.TestCase):
    @staticmethod
    def dismiss(s):
        s.activate(message_boxes(s)[0])
        s.key("Return")
        wait_for(lambda: not message_boxes(s), timeout=60, what="the box closed", session=s)

    def test_save_as_stays_open_and_says_the_folder_is_missing(self):
        with Session(ZELVI, accessibility=True) as s:
            folder = os.path.join(s.tmp, "docs")
            os.makedirs(folder)
            start_in(s, s.tmp)
            wait_title(s, "Zelvi - Zelvi1")
            dialog = open_save_as(s)
            typed = os.path.join(folder, "nofolder", "x")
            type_name(s, dialog, typed)
            wait_for(lambda: message_boxes(s), timeout=60, what="a message box", session=s)
            missing = os.path.join(folder, "nofolder")
            found = wait_for(lambda: s.find_accessible(name=re.escape(missing)), timeout=60,
                                 what="the message naming the folder", session=s)
            self.assertRegex(found[0]["name"], re.escape(missing) + r" does not exist")
            self.assertEqual(len(s.window_ids("^Save As$")), 1, "the dialog is still open")
            self.dismiss(s)
            # Still open, and still holding the name: Enter says it again.
            dialog = s.wait_window("^Save As$", timeout=10)
            self.assertEqual(files_in(folder), [], "nothing was written")
            s.activate(dialog)
            s.key("Return")
            wait_for(lambda: message_boxes(s), timeout=60, what="the message again", session=s)
            self.dismiss(s)
            wait_title(s, "Zelvi - Zelvi1")
            # Corrected in the same dialog, it saves.
            type_name(s, s.wait_window("^Save As$"), os.path.join(folder, "x"))
            wait_for(lambda: os.path.exists(os.path.join(folder, "x.zlv")), timeout=60,
                         what="the corrected file", session=s)
            wait_title(s, "Zelvi - x.zlv")
            self.assertEqual(files_in(folder), ["x.zlv"])
            self.assertEqual(exit_program(s), 0)


class WildcardsFilter(unittest.TestCase):
    FILES = ("a.zlv", "b.txt", "c")
    # typed name: the files the list shows after Enter
    CASES = (
        ("*.zlv", {"a.zlv"}),
        ("*.*", {"a.zlv", "b.txt"}),
        ("*", {"a.zlv", "b.txt", "c"}),
        ("?.txt", {"b.txt"}),
    )

    @classmethod
    def listed(cls, s):
        """The files of the folder that the Save As list shows."""
        nodes = s.accessible(depth=14)
        dialogs = [n["path"] for n in nodes if n["name"] == "Save As" and len(n["path"]) == 1]
        return {n["name"] for n in nodes if dialogs and n["path"][:1] == dialogs[0]
                and n["name"] in cls.FILES and "showing" in n["states"]
                and n["role"] in ("list item", "table cell", "tree item")}

    def test_a_name_with_wildcards_filters_the_list(self):
        with Session(ZELVI, accessibility=True) as s:
            folder = os.path.join(s.tmp, "docs")
            os.makedirs(folder)
            make_docs(s, *self.FILES)
            start_in(s, folder)
            wait_title(s, "Zelvi - Zelvi1")
            dialog = open_save_as(s)
            wait_for(lambda: self.listed(s) == {"a.zlv"}, timeout=60,
                     what="the Zelvi files listed", session=s)
            for typed, shown in self.CASES:
                with self.subTest(typed=typed):
                    type_name(s, dialog, typed)
                    wait_for(lambda: self.listed(s) == shown, timeout=60,
                             what="%s listed (now %s)" % (sorted(shown), sorted(self.listed(s))),
                             session=s)
                    self.assertEqual(len(s.window_ids("^Save As$")), 1, "the dialog is open")
                    self.assertEqual(message_boxes(s), [])
                    self.assertEqual(sorted(files_in(folder)), sorted(self.FILES),
                                     "nothing was written")
            # A plain name still saves, in the folder the list shows.
            type_name(s, dialog, "saved")
            wait_title(s, "Zelvi - saved.zlv")
            self.assertEqual(sorted(files_in(folder)), sorted(self.FILES + ("saved.zlv",)))
            self.assertEqual(exit_program(s), 0)


class NothingLeftBehind(unittest.TestCase):
    def test_unregister_leaves_no_file_of_the_dialogs(self):
        with Session(ZELVI) as s:
            config = s.env["XDG_CONFIG_HOME"]
            folder = os.path.join(s.tmp, "docs")
            os.makedirs(folder)
            start_in(s, s.tmp)
            wait_title(s, "Zelvi - Zelvi1")
            dialog = open_save_as(s)
            type_name(s, dialog, os.path.join(folder, "kept"))
            wait_title(s, "Zelvi - kept.zlv")
            main = s.wait_window("^Zelvi - ")
            s.activate(main)
            s.key("ctrl+o")
            opened = s.wait_window("^Open$", timeout=60)
            s.activate(opened)
            s.key("Escape")
            wait_for(lambda: not s.window_ids("^Open$"), timeout=60, what="Open closed", session=s)
            self.assertEqual(exit_program(s), 0)
            self.assertFalse(os.path.exists(os.path.join(config, "QtProject.conf")))

            s.start("/Unregister")
            wait_for(lambda: message_boxes(s), timeout=60, what="the unregister message", session=s)
            box = message_boxes(s)[0]
            s.activate(box)
            s.key("Return")
            self.assertEqual(s.wait_exit(30), 0)
            left = [os.path.relpath(os.path.join(d, f), config)
                    for d, _, files in os.walk(config) for f in files]
            self.assertEqual(left, [])


if __name__ == "__main__":
    unittest.main()
