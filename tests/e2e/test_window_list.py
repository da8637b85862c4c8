"""The Window menu's list of star windows: the first nine, the active one
always among them and checked, "More Windows..." for the rest with its
Select Window list, and titles short enough for a menu."""

import os
import re
import unittest

from zelvi_e2e import wait_for, Session
from zelvi_e2e import execute, make_docs
from mdi_support import active_name, caption, new_windows, start, wait_caption
from test_requests import pending_requests

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")
LISTED = 9


def expected_list(count, active):
    """The entries of the list for windows Zelvi1..Zelvi<count>: the first
    nine, the active one in the last place when it comes later."""
    names = ["Zelvi%d" % n for n in range(1, min(count, LISTED) + 1)]
    if active not in names:
        names[-1] = active
    entries = [("%d %s" % (i + 1, name), name == active) for i, name in enumerate(names)]
    if count > LISTED:
        entries.append(("More Windows...", False))
    return entries


class WindowList(unittest.TestCase):
    def window_menu(self, s):
        """Opens the Window menu; its entries after Arrange Icons as
        [(text, checked)], and the menu's box on the screen."""
        s.key("alt+w")

        def entries():
            nodes = s.accessible()
            items = [n for n in nodes if n["role"] == "menu item" and "showing" in n["states"]]
            names = [n["name"] for n in items]
            if "Arrange Icons" not in names:
                return None
            after = items[names.index("Arrange Icons") + 1:]
            after = [n for n in after if n["name"] != "Help"]
            menus = [n for n in nodes if n["role"] == "popup menu" and "showing" in n["states"]]
            return [(n["name"], "checked" in n["states"]) for n in after], menus[0]["box"]
        return wait_for(entries, what="the Window menu", session=s)

    def close_menu(self, s):
        s.key("Escape", "Escape")
        wait_for(lambda: not s.find_accessible(role="popup menu"), what="the menu closed", session=s)

    def select_window_dialog(self, s):
        """More Windows... from the Window menu: the dialog's id and its list as
        [(name, selected)]."""
        self.window_menu(s)
        s.key("m")
        wid = s.wait_window("^Select Window$")

        def listed():
            items = s.find_accessible(role="list item")
            return items and [(n["name"], "selected" in n["states"], n["box"]) for n in items]
        return wid, wait_for(listed, what="the Select Window list", session=s)

    def test_more_windows_reaches_every_window(self):
        with Session(ZELVI, accessibility=True) as s:
            s.env["ZELVI_TEST_HOOKS"] = "1"
            (doc,) = make_docs(s, "while-the-list-is-up.zlv")
            main = start(s)
            count = 11
            new_windows(s, main, count)
            entries, _ = self.window_menu(s)
            self.assertEqual(entries, expected_list(count, "Zelvi11"))
            self.close_menu(s)

            def choose_with_keys(*keys):
                return lambda s, items: s.key(*keys)

            def double_click(name):
                def act(s, items):
                    box = [b for n, _, b in items if n == name][0]
                    s.click(box[0] + box[2] // 2, box[1] + box[3] // 2, repeat=2)
                return act

            # How the dialog is left, and the window active after it (None: unchanged).
            cases = [
                ("Escape", choose_with_keys("Escape"), None),
                ("Up, Return", choose_with_keys("Up", "Return"), "Zelvi10"),
                ("a double click on Zelvi3", double_click("Zelvi3"), "Zelvi3"),
                ("End, Tab to Cancel, Space", choose_with_keys("End", "Tab", "Tab", "space"),
                 None),
                ("End, Return", choose_with_keys("End", "Return"), "Zelvi11"),
            ]
            for label, act, chosen in cases:
                with self.subTest(leaving=label):
                    before = active_name(s, main)
                    wid, items = self.select_window_dialog(s)
                    # Every window, by title, the active one selected.
                    self.assertEqual([(n, sel) for n, sel, _ in items],
                                     [("Zelvi%d" % n, "Zelvi%d" % n == before)
                                      for n in range(1, count + 1)])
                    if label == "Escape":
                        # Modal as any box: a shell request meanwhile waits
                        # until the dialog is gone.
                        execute(s, '[open("%s")]' % doc)
                        self.assertEqual(pending_requests(s), 1)
                    act(s, items)
                    wait_for(lambda: not s.window_ids("^Select Window$"), timeout=60,
                                 what="the dialog to close", session=s)
                    if label == "Escape":
                        # Then it is carried out; its window goes again.
                        wait_caption(s, main, "Zelvi - while-the-list-is-up.zlv")
                        self.assertEqual(pending_requests(s), 0)
                        s.key("ctrl+F4")
                    after = chosen or before
                    wait_caption(s, main, "Zelvi - " + after)
                    entries, _ = self.window_menu(s)
                    self.assertEqual(entries, expected_list(count, after))
                    self.close_menu(s)
            self.assertFalse(s.window_ids("while-the-list-is-up"), "the window of the request is still open")
            self.assertIsNone(s.app.poll())

    def test_rows_out_of_sight_are_not_showing(self):
        with Session(ZELVI, accessibility=True) as s:
            main = start(s)
            count = 15
            new_windows(s, main, count)
            self.window_menu(s)
            s.key("m")
            s.wait_window("^Select Window$")

            def rows():
                nodes = s.accessible()
                lists = [n for n in nodes if n["role"] == "list" and n["name"] == "Select Window"]
                items = [n for n in nodes if n["role"] == "list item"]
                return lists and len(items) == count and (lists[0]["box"], items)
            # Zelvi15, active, is chosen and in sight: the first row is not;
            # Home brings the first into sight and sends the last out.
            for keys, out in (((), "Zelvi1"), (("Home",), "Zelvi15")):
                with self.subTest(keys=keys):
                    if keys:
                        s.key(*keys)
                    wait_for(lambda: (lambda r: r and out in self.out_of_sight(*r))(rows()),
                             timeout=60, what="%s out of sight" % out, session=s)
                    box, items = rows()
                    hidden = self.out_of_sight(box, items)
                    self.assertLess(len(hidden), count // 2, hidden)
                    for item in items:
                        self.assertEqual("showing" in item["states"], item["name"] not in hidden,
                                         (item, box))
            s.key("Escape")
            wait_for(lambda: not s.window_ids("^Select Window$"), timeout=60,
                     what="the dialog to close", session=s)

    @staticmethod
    def out_of_sight(box, items):
        """The rows that lie wholly outside the list's inside (its box less a
        border of 2 pixels)."""
        top, bottom = box[1] + 2, box[1] + box[3] - 2
        return {n["name"] for n in items
                if n["box"][1] + n["box"][3] <= top or n["box"][1] >= bottom}

    def test_long_titles_are_shortened_in_the_middle(self):
        with Session(ZELVI, accessibility=True) as s:
            long_name = "L" + "o" * 190 + "ng.zlv"
            long_doc, amp_doc = make_docs(s, long_name, "R&D.zlv")
            s.start(long_doc)
            main = s.wait_window("^Zelvi - L")
            s.activate(main)
            execute(s, '[open("%s")]' % amp_doc)
            wait_caption(s, main, "Zelvi - R&D.zlv")
            entries, box = self.window_menu(s)
            texts = [t for t, _ in entries]
            self.assertEqual(len(texts), 2, texts)
            # The long one keeps its start and its end around an ellipsis.
            self.assertTrue(re.fullmatch(r"1 Loo+…o+ng\.zlv", texts[0]), texts[0])
            self.assertLess(len(texts[0]), 60)
            self.assertLess(box[2], 400, "the Window menu is %d pixels wide" % box[2])
            # A title's & is shown, not taken for an access key.
            self.assertEqual(texts[1], "2 R&D.zlv")
            self.assertEqual(entries[1][1], True)
            self.close_menu(s)
            self.assertIsNone(s.app.poll())


if __name__ == "__main__":
    unittest.main()
