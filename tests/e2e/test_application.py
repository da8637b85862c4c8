"""The application as a person uses it: toolbar, menus by keyboard, dialogs, shortcuts."""

import os
import unittest

from zelvi_e2e import pixels, Session, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def inside(box, margin=4):
    x, y, w, h = box
    return x + margin, y + margin, w - 2 * margin, h - 2 * margin


class Application(unittest.TestCase):
    def star_windows(self, s):
        """{title: view box} of the star windows inside the main window."""
        nodes = s.accessible()
        views = {}
        for frame in nodes:
            if frame["role"] != "frame" or len(frame["path"]) != 3:
                continue  # star windows sit in the MDI area of the main window
            for child in nodes:
                if child["path"][:-1] == frame["path"] and child["role"] == "filler":
                    views[frame["name"]] = inside(tuple(child["box"]))
        return views

    def toolbar_button(self, s, name):
        nodes = [n for n in s.find_accessible(name="^%s$" % name)
                 if n["role"] in ("push button", "check box") and len(n["path"]) == 3]
        return nodes[0] if nodes else None

    def tinted(self, shot, box, tint):
        """Whether the field shows stars, all of them in the tint."""
        stars = 0
        for _, _, rgb in pixels(shot, box):
            if rgb == (0, 0, 0):
                continue
            free = {c for c, t in zip(rgb, tint) if t is None}
            if any(c != t for c, t in zip(rgb, tint) if t is not None) or len(free) > 1:
                return False
            stars += 1
        return stars > 50

    def test_new_colour_density_and_file_shortcuts(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            views = wait_for(lambda: self.star_windows(s), what="the star window", session=s)
            self.assertEqual(list(views), ["Zelvi1"], "one star window at start")

            # New, the first button of the first toolbar
            new = wait_for(lambda: self.toolbar_button(s, "New"), what="the New button", session=s)
            first_bar = [n for n in s.accessible() if n["path"] == new["path"][:-1]][0]
            self.assertEqual(first_bar["role"], "tool bar")
            x, y, w, h = new["box"]
            s.click(x + w // 2, y + h // 2)
            s.wait_window("^Zelvi - Zelvi2$")
            views = wait_for(lambda: len(self.star_windows(s)) == 2 and self.star_windows(s),
                             what="two star windows", session=s)
            self.assertEqual(sorted(views), ["Zelvi1", "Zelvi2"])

            # Stars > Color > Red by the access keys
            s.activate(main)
            s.key("alt+s", "c", "r")
            box = views["Zelvi2"]
            wait_for(lambda: self.tinted(s.screenshot(), box, (255, None, None)),
                     timeout=10, what="red stars in the active window", session=s)
            red = wait_for(
            lambda: (b := self.toolbar_button(s, "Red")) and "checked" in b["states"] and b,
            timeout=10, what="the Red button pressed", session=s)
            self.assertEqual(red["role"], "check box")
            blue = self.toolbar_button(s, "Blue")
            self.assertNotIn("checked", blue["states"], "Blue no longer pressed")

            # The check mark of the menu follows
            s.key("alt+s", "c")
            items = wait_for(
            lambda: {n["name"]: n for n in s.find_accessible(role="menu item")
                     if n["name"] in ("None", "Red", "Green", "Blue")},
            timeout=10, what="the Color popup open", session=s)
            self.assertEqual(sorted(name for name, n in items.items() if "checked" in n["states"]),
                             ["Red"])
            s.key("Escape", "Escape", "Escape")
            wait_for(lambda: not s.find_accessible(role="menu item", name="^Red$"),
                     timeout=10, what="the menu closed", session=s)

            # Density: an out-of-range number is refused with a message
            s.key("alt+s", "d")
            dialog = s.wait_window("^Star Density$")
            s.activate(dialog)
            s.key("ctrl+a")
            s.type("1001")
            s.key("Return")
            box_wid = s.wait_window("^Zelvi$")
            wait_for(lambda: s.find_accessible(
            name=r"^Please enter an integer between 0 and 1000\.$"),
            timeout=10, what="the range message", session=s)
            s.activate(box_wid)
            s.key("Return")
            wait_for(lambda: not s.window_ids("^Zelvi$"), timeout=10,
                     what="the message box gone", session=s)
            self.assertTrue(s.window_ids("^Star Density$"), "the dialog stays open")
            s.activate(dialog)
            s.key("Escape")
            wait_for(lambda: not s.window_ids("^Star Density$"), timeout=10,
                     what="the dialog closed by Esc", session=s)

            # Ctrl+O and Ctrl+S, offered by no menu
            for keys, title in (("ctrl+o", "^Open$"), ("ctrl+s", "^Save As$")):
                s.activate(main)
                s.key(keys)
                wid = s.wait_window(title, timeout=15)
                s.activate(wid)
                s.key("Escape")
                wait_for(lambda: not s.window_ids(title), timeout=10,
                         what="the %s dialog closed" % title, session=s)
            self.assertEqual(s.window_ids("^Zelvi - Zelvi2$"), [main])

    def test_file_shortcuts_without_window_manager(self):
        # Nobody hands out the keyboard here: the program must take it when
        # its main window appears and get it back when a dialog closes.
        with Session(ZELVI, window_manager=False) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            for keys, title in (("ctrl+o", "^Open$"), ("ctrl+s", "^Save As$"),
                                ("ctrl+o", "^Open$")):
                wait_for(lambda: s.focused() == main, timeout=10,
                         what="the keyboard with the main window", session=s)
                s.key(keys)
                dialog = s.wait_window(title, timeout=15)
                wait_for(lambda: s.focused() == dialog, timeout=10,
                         what="the keyboard with the %s dialog" % title, session=s)
                s.key("Escape")
                wait_for(lambda: not s.window_ids(title), timeout=10,
                         what="the %s dialog closed by Esc" % title, session=s)
            self.assertEqual(s.window_ids("^Zelvi - Zelvi1$"), [main])


if __name__ == "__main__":
    unittest.main()
