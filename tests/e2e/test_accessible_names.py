"""What a screen reader finds to say: every toolbar button, the spin arrows of
the Density dialog and each star view have a name; every button has a
description (the Smooth button, which has no tool tip, its name); toggle
buttons keep their role whether checked or not; menu items are named
without their keys, which they carry as key bindings."""

import os
import unittest

from mdi_support import client_area_node, scroll_bars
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
            # Nor anything else on the bars, shown or not (Qt's button for
            # the buttons that find no room).
            tree = s.accessible()
            bars = [n["path"] for n in tree if n["role"] == "tool bar"]
            self.assertEqual([n for n in tree if n["path"][:-1] in bars and not n["name"]
                              and n["role"] != "filler"], [], "an object without a name")
            by_name = {n["name"]: n for n in found}
            # name: description (the tool tip, or the name where there is none)
            for name, tip in (("Smooth", "Smooth"), ("Red", "Red"), ("Restart Vertical",
                                                                     "Restart Vertical")):
                with self.subTest(name=name):
                    self.assertIn(name, by_name)
                    self.assertEqual(by_name[name]["description"], tip)

    def test_toggle_buttons_keep_their_role(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")

            def button(name):
                found = [n for n in s.accessible() if n["name"] == name and len(n["path"]) == 3
                         and n["role"] in BUTTON_ROLES and "showing" in n["states"]]
                return found[0] if found else None
            # name: checked at start
            cases = (("Pause", False), ("Reverse", False), ("Smooth", True), ("Blue", True))
            before = {}
            for name, checked in cases:
                before[name] = wait_for(lambda: button(name), timeout=60, what=name, session=s)
                self.assertEqual("checked" in before[name]["states"], checked, name)
            # Pause, Reverse and Smooth from the Stars menu; Red takes Blue's check.
            menu(s, main, "alt+s", "p")
            menu(s, main, "alt+s", "r")
            menu(s, main, "alt+s", "Down", "Down", "Down", "Down", "Down", "Return")
            menu(s, main, "alt+s", "c", "r")
            for name, checked in cases:
                with self.subTest(name=name):
                    after = wait_for(lambda: (lambda n: n and ("checked" in n["states"])
                                              != checked and n)(button(name)),
                                     timeout=60, what="%s toggled" % name, session=s)
                    self.assertEqual(after["role"], before[name]["role"])
                    self.assertIn(after["role"], ("toggle button", "check box"))
            # The button's own action, as a screen reader's user does it,
            # carries the command out, and the window pauses again.
            with self.subTest(name="Pause, by its own action"):
                s.act("check box", "^Pause$")
                wait_for(lambda: (lambda n: n and "checked" not in n["states"])(button("Pause")),
                         timeout=60, what="Pause toggled back", session=s)
                menu(s, main, "alt+s")
                pause = wait_for(lambda: [n for n in s.accessible() if n["name"] == "Pause"
                                          and n["role"].endswith("menu item")
                                          and "showing" in n["states"]],
                                 timeout=60, what="the Pause menu item", session=s)[0]
                self.assertNotIn("checked", pause["states"])
                s.key("Escape")

    def test_menu_items_carry_their_keys_apart(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            s.wait_window("^Zelvi - Zelvi1$")
            items = wait_for(lambda: [n for n in s.accessible(describe=True)
                                      if n["role"] == "menu item"], timeout=60,
                             what="the menu items", session=s)
            self.assertEqual([n["name"] for n in items if "\t" in n["name"]], [])
            new = [n for n in items if n["name"] == "New"]
            self.assertEqual(len(new), 1, [n["name"] for n in items])
            self.assertIn("Ctrl+N", new[0]["keys"].split(";"))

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

    def test_density_and_velocity_fields_read_as_spin_buttons(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            # dialog, its menu key, the field's label, its number at first
            for title, key, label, first in (("Star Density", "d", "Density", 500),
                                             ("Star Velocity", "v", "Velocity", 200)):
                with self.subTest(dialog=title):
                    menu(s, main, "alt+s", key)
                    dialog = s.wait_window("^%s$" % title)

                    def field():
                        found = [n for n in s.accessible(describe=True)
                                 if n["name"] == label and n["role"] != "label"
                                 and "editable" in n["states"]]
                        return found[0] if found else None
                    node = wait_for(field, timeout=60, what="the %s field" % label, session=s)
                    self.assertEqual(node["role"], "spin button")
                    self.assertIn("focused", node["states"])
                    self.assertEqual(node["value"], first)
                    # The arrows' steps are heard as the number changes.
                    with s.listen("object:property-change:accessible-value") as heard:
                        s.activate(dialog)
                        s.key("Up")
                        s.key("Down", "Down")
                        wait_for(lambda: [(e["name"], e["value"]) for e in heard.events][-3:]
                                 == [(label, first + 1), (label, first), (label, first - 1)],
                                 timeout=60, what="three changes heard (%s)" % heard.events,
                                 session=s)
                    self.assertEqual({e["role"] for e in heard.events}, {"spin button"})
                    self.assertEqual(field()["value"], first - 1)
                    s.key("Escape")
                    wait_for(lambda: not s.window_ids("^%s$" % title), timeout=30,
                             what="the dialog closed", session=s)

    def test_client_area_scroll_bars_are_reached(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            wait_for(lambda: client_area_node(s.accessible()), timeout=60,
                     what="the client area", session=s)
            self.assertEqual(scroll_bars(s), {}, "none while the window fits")
            # A main window smaller than its star window: both bars, named.
            s.run("xdotool", "windowsize", main, "320", "280")
            bars = wait_for(lambda: (lambda b: len(b) == 2 and b)(scroll_bars(s)), timeout=60,
                            what="both scroll bars", session=s)
            nodes = s.accessible(describe=True)
            named = {n["name"]: n for n in nodes if n["role"] == "scroll bar"
                     and "showing" in n["states"]}
            self.assertEqual(named["Horizontal"]["box"], list(bars["horizontal"]))
            self.assertEqual(named["Vertical"]["box"], list(bars["vertical"]))
            self.assertEqual(named["Horizontal"]["value"], 0)
            area = client_area_node(nodes)["box"]
            for box in bars.values():
                self.assertTrue(inside(box, area), (box, area))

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
