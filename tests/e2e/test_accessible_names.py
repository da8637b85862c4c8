"""What a screen reader finds to say: every toolbar button, the spin arrows of
the Density dialog and each star view have a name; the tool tips stay as
they were (the Smooth button has none)."""

import os
import unittest

from zelvi_e2e import Session, menu, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


BUTTON_ROLES = ("push button", "check box", "toggle button")


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


class AccessibleNames(unittest.TestCase):
    def test_toolbar_buttons_are_named_and_keep_their_tips(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            s.wait_window("^Zelvi - Zelvi1$")

            def buttons():
                tree = s.accessible(describe=True)
                bars = [n["path"] for n in tree if n["role"] == "tool bar"]
                return [n for n in tree if n["role"] in BUTTON_ROLES and "showing" in n["states"]
                        and n["path"][:-1] in bars]
            found = wait_for(lambda: len(buttons()) == 14 and buttons(), timeout=60,
                                 what="the 14 toolbar buttons", session=s)
            self.assertEqual([n for n in found if not n["name"]], [], "a button without a name")
            by_name = {n["name"]: n for n in found}
            # name: tool tip (the description a screen reader adds)
            for name, tip in (("Smooth", ""), ("Red", "Red"), ("Restart Vertical",
                                                               "Restart Vertical")):
                with self.subTest(name=name):
                    self.assertIn(name, by_name)
                    self.assertEqual(by_name[name]["description"], tip)

    def test_star_views_are_named_after_their_windows(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")

            def views():
                tree = s.accessible()
                # The star windows: frames inside the main window's frame.
                frames = {tuple(n["path"]): n["name"] for n in tree
                          if n["role"] in ("frame", "internal frame") and len(n["path"]) > 1}
                return {n["name"]: frames.get(tuple(n["path"][:-1]))
                        for n in tree if tuple(n["path"][:-1]) in frames and n["role"] != "push button"
                        and n["box"] and n["box"][2] > 100}
            # The view is named after its window, and renamed with it.
            named = wait_for(lambda: views().get("Zelvi1") == "Zelvi1", timeout=60,
                                 what="the view named Zelvi1", session=s)
            self.assertTrue(named)
            s.activate(main)
            s.key("alt+w")
            wait_for(lambda: s.find_accessible(role="menu item", name="^New Window$"),
                         timeout=60, what="Window > New Window", session=s)
            s.key("n")
            wait_for(lambda: {"Zelvi1:1", "Zelvi1:2"} <= set(views()), timeout=60,
                         what="both views renamed", session=s)

    def test_spin_arrows_are_named(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            menu(s, main, "alt+s", "d")
            s.wait_window("^Star Density$")

            def arrows():
                tree = s.accessible()
                dialogs = [n for n in tree if n["role"] == "dialog" and n["name"] == "Star Density"]
                if not dialogs:
                    return None
                box = dialogs[0]["box"]
                return {n["name"]: n for n in tree if n["role"] == "push button"
                        and n["box"] and inside(n["box"], box) and n["name"] not in ("OK", "Cancel")}
            spin = wait_for(lambda: arrows(), timeout=60, what="the spin arrows", session=s)
            self.assertEqual(sorted(spin), ["Decrease", "Increase"])
            # Increase is the upper one.
            self.assertLess(spin["Increase"]["box"][1], spin["Decrease"]["box"][1])
            s.key("Escape")
            wait_for(lambda: not s.window_ids("^Star Density$"), timeout=30,
                         what="the dialog closed", session=s)


if __name__ == "__main__":
    unittest.main()
