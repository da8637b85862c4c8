"""The keyboard of the multiple-document window: the menu bar by F10 and Alt,
the next and the previous star window, and a star window's own menu with
its prompts, its states and its keyboard move and size."""

import os
import re
import unittest

from zelvi_e2e import AccessibleEvents, status_text, Session, pixels, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def wait(s, condition, **kwargs):
    """Polls condition() until it gives a true value, while the program runs."""
    return wait_for(condition, session=s, **kwargs)

# The enabled items of a star window's own menu, in order, as their prompts
# show them while Down walks through it.
RESTORE = "Restore the window to normal size"
MOVE = "Change the window position"
SIZE = "Change the window size"
MINIMIZE = "Reduce the window to an icon"
MAXIMIZE = "Enlarge the window to full size"
CLOSE = "Close the active window and prompts to save the documents"
NEXT = "Switch to the next document window"


class Keyboard(unittest.TestCase):
    # What the screen and the accessibility tree show

    def wait_status(self, s, text):
        wait(s, lambda: status_text(s) == text, timeout=60,
                     what="the prompt %r (now %r)" % (text, status_text(s)))

    def title(self, s, name):
        """A menu bar title: its box and states."""
        found = [n for n in s.accessible(depth=3)
                 if n["role"] == "menu item" and len(n["path"]) == 3 and n["name"] == name]
        return found[0] if found else None

    def highlighted(self, s, box):
        """Whether a menu title is drawn highlighted: most of it in a colour,
        where a plain title is grey with dark letters."""
        inside = [rgb for _, _, rgb in pixels(s.screenshot(), box)]
        coloured = sum(1 for rgb in inside if max(rgb) - min(rgb) > 60)
        return coloured >= 0.5 * len(inside)

    def caption(self, s, wid):
        return s.run("xdotool", "getwindowname", wid).stdout.strip()

    def wait_caption(self, s, wid, text):
        wait(s, lambda: self.caption(s, wid) == text, timeout=60,
                     what="the caption %r (now %r)" % (text, self.caption(s, wid)))

    def children(self, s):
        """The star windows' frames on the screen: {name: (x, y, w, h)}."""
        return {n["name"]: tuple(n["box"]) for n in s.accessible(depth=3)
                if n["role"] == "frame" and len(n["path"]) == 3 and "showing" in n["states"]}

    def start(self, s, windows=1):
        s.start()
        main = s.wait_window("^Zelvi - Zelvi1$")
        s.activate(main)
        for n in range(2, windows + 1):
            s.key("ctrl+n")
            self.wait_caption(s, main, "Zelvi - Zelvi%d" % n)
        self.wait_status(s, "Ready")
        return main

    def open_window_menu(self, s):
        s.key("alt+minus")
        wait(s, lambda: self.menu_up(s), timeout=60, what="the window menu")

    def menu_up(self, s):
        """Whether a popup menu of the program is on the screen."""
        r = s.run("xdotool", "search", "--onlyvisible", "--pid", str(s.app.pid), check=False)
        return len(r.stdout.split()) >= 2

    # 1. F10 and Alt

    def test_f10_and_alt_highlight_the_first_title_and_down_opens_it(self):
        with Session(ZELVI, accessibility=True) as s:
            self.start(s)
            box = tuple(self.title(s, "File")["box"])
            self.assertFalse(self.highlighted(s, box))
            for key in ("F10", "alt"):
                with self.subTest(key=key):
                    s.key(key)
                    wait(s, lambda: "focused" in self.title(s, "File")["states"],
                                 timeout=60, what="File selected by " + key)
                    wait(s, lambda: self.highlighted(s, box), timeout=30,
                                 what="File highlighted by " + key)
                    # Down opens the menu at its first item.
                    s.key("Down")
                    self.wait_status(s, "Create a new document")
                    s.key("Escape", "Escape")
                    self.wait_status(s, "Ready")
                    wait(s, lambda: "focused" not in self.title(s, "File")["states"],
                                 timeout=60, what="the menu bar left")
                    wait(s, lambda: not self.highlighted(s, box), timeout=30,
                                 what="File plain again")
            # F10 again leaves the menu bar, as it entered it.
            s.key("F10")
            wait(s, lambda: "focused" in self.title(s, "File")["states"], timeout=60,
                         what="File selected")
            s.key("F10")
            wait(s, lambda: "focused" not in self.title(s, "File")["states"], timeout=60,
                         what="the menu bar left by F10")
            wait(s, lambda: not self.highlighted(s, box), timeout=30, what="File plain")
            # The keys still reach the star window: Ctrl+N opens another.
            s.key("ctrl+n")
            wait(s, lambda: "Zelvi2" in self.children(s), what="Zelvi2")

    # 2. Ctrl+F6 and Ctrl+Shift+F6

    def test_ctrl_f6_visits_every_window_and_shift_goes_back(self):
        for maximised in (False, True):
            with self.subTest(maximised=maximised), Session(ZELVI, accessibility=True) as s:
                main = self.start(s, windows=3)
                shown = ("Zelvi - [%s]" if maximised else "Zelvi - %s")
                if maximised:
                    self.open_window_menu(s)
                    s.key("x")
                    self.wait_caption(s, main, shown % "Zelvi3")
                # From the front: the one behind comes forward, the front
                # one goes to the back; backwards the backmost comes forward.
                for key, order in (("ctrl+F6", ["Zelvi2", "Zelvi1", "Zelvi3"]),
                                   ("ctrl+shift+F6", ["Zelvi1", "Zelvi2", "Zelvi3"])):
                    for name in order:
                        s.key(key)
                        self.wait_caption(s, main, shown % name)
                # One undoes the other.
                s.key("ctrl+F6")
                self.wait_caption(s, main, shown % "Zelvi2")
                s.key("ctrl+shift+F6")
                self.wait_caption(s, main, shown % "Zelvi3")

    def minimise(self, s, main, name, then_active):
        """Window > n activates the window named, Alt+- n minimises it, and
        then_active takes over."""
        if self.caption(s, main) != "Zelvi - " + name:
            s.key("alt+w")
            wait(s, lambda: [n for n in s.find_accessible(role="menu item",
                                                          name="^[0-9] %s$" % name)],
                 what="%s in the Window menu" % name)
            s.key(name[-1])
            self.wait_caption(s, main, "Zelvi - " + name)
        self.open_window_menu(s)
        s.key("n")
        self.wait_caption(s, main, "Zelvi - " + then_active)

    def test_next_window_keys_visit_icons_in_turn(self):
        # windows, (window to minimise, the one active after) in turn, the
        # windows Ctrl+F6 brings forward from then on, once round
        cases = [(4, [("Zelvi2", "Zelvi4"), ("Zelvi3", "Zelvi4")],
                  ["Zelvi3", "Zelvi2", "Zelvi1", "Zelvi4"]),
                 (7, [("Zelvi%d" % n, "Zelvi%d" % max(1, n - 1)) for n in range(7, 0, -1)],
                  ["Zelvi%d" % n for n in (2, 3, 4, 5, 6, 7, 1)])]
        for windows, minimised, order in cases:
            with self.subTest(windows=windows, icons=len(minimised)), \
                    Session(ZELVI, accessibility=True) as s:
                main = self.start(s, windows=windows)
                for name, then_active in minimised:
                    self.minimise(s, main, name, then_active)
                first = minimised[-1][1]
                # The front one goes to the back each time; backwards the
                # backmost comes forward, so the same round the other way.
                # Ctrl+Tab goes as Ctrl+F6.
                for forward, backward in (("ctrl+F6", "ctrl+shift+F6"),
                                          ("ctrl+Tab", "ctrl+shift+Tab")):
                    for key, names in ((forward, order),
                                       (backward, list(reversed(order[:-1])) + [first])):
                        for name in names:
                            s.key(key)
                            self.wait_caption(s, main, "Zelvi - " + name)
                self.assertIsNone(s.app.poll())

    # 3. The window menu

    def test_window_menu_items_follow_the_state_of_the_window(self):
        # state, the enabled items in order, once round
        cases = [("normal", [MOVE, SIZE, MINIMIZE, MAXIMIZE, CLOSE, NEXT]),
                 ("maximised", [RESTORE, MINIMIZE, CLOSE, NEXT]),
                 ("minimised", [RESTORE, MOVE, MAXIMIZE, CLOSE, NEXT])]
        with Session(ZELVI, accessibility=True) as s:
            main = self.start(s, windows=2)
            for state, items in cases:
                with self.subTest(state=state):
                    if state != "normal":
                        self.open_window_menu(s)
                        s.key("x" if state == "maximised" else "n")
                        if state == "maximised":
                            self.wait_caption(s, main, "Zelvi - [Zelvi2]")
                        else:
                            wait(s, lambda: self.children(s).get("Zelvi2", (0,) * 4)[3] < 60,
                                         what="Zelvi2 minimised")
                    if state == "minimised":
                        # Another window came forward; Ctrl+F6 makes the
                        # icon the active one again.
                        for _ in range(3):
                            if self.caption(s, main) == "Zelvi - Zelvi2":
                                break
                            s.key("ctrl+F6")
                            wait(s, lambda: self.caption(s, main) != "Zelvi - Zelvi1",
                                         timeout=30, what="another window")
                        self.wait_caption(s, main, "Zelvi - Zelvi2")
                    self.open_window_menu(s)
                    seen = []
                    for _ in range(len(items) + 1):
                        s.key("Down")
                        want = (items + items[:1])[len(seen)]
                        self.wait_status(s, want)
                        seen.append(want)
                    s.key("Escape")
                    self.wait_status(s, "Ready")
                    if state == "maximised":
                        self.open_window_menu(s)
                        s.key("r")
                        self.wait_caption(s, main, "Zelvi - Zelvi2")

    def test_window_menu_next_close_and_keyboard_move_and_size(self):
        with Session(ZELVI, accessibility=True) as s:
            main = self.start(s, windows=3)
            # The icon in the title bar opens the same menu.
            x, y, w, h = self.children(s)["Zelvi3"]
            s.click(x + 12, y + 10)
            wait(s, lambda: self.menu_up(s), timeout=60, what="the menu of the icon")
            s.key("Down")
            self.wait_status(s, MOVE)
            s.key("Escape")
            self.wait_status(s, "Ready")
            # Next (its access key t) as Ctrl+F6.
            self.open_window_menu(s)
            s.key("t")
            self.wait_caption(s, main, "Zelvi - Zelvi2")
            before = self.children(s)["Zelvi2"]
            x, y, w, h = before
            # Move: arrows move the window, Enter keeps the place; Esc takes
            # a second move back.
            for keys, end, where in (
                    (["Right"] * 5 + ["Down"] * 3, "Return", lambda b: b[0] > x and b[1] > y),
                    (["Right"] * 5, "Escape", None)):
                start = self.children(s)["Zelvi2"]
                self.open_window_menu(s)
                s.key("m")
                s.key(*keys)
                wait(s, lambda: self.children(s)["Zelvi2"][:2] != start[:2], timeout=30,
                             what="Zelvi2 moving")
                s.key(end)
                if where:
                    wait(s, lambda: where(self.children(s)["Zelvi2"]), timeout=30,
                                 what="Zelvi2 moved")
                    moved = self.children(s)["Zelvi2"]
                    self.assertEqual(moved[2:], (w, h), "moving keeps the size")
                else:
                    wait(s, lambda: self.children(s)["Zelvi2"] == start, timeout=30,
                                 what="Zelvi2 back where it was (%s, now %s)"
                                 % (start, self.children(s)["Zelvi2"]))
            # Size: Right and Down pick the lower right corner, the arrows move it.
            start = self.children(s)["Zelvi2"]
            self.open_window_menu(s)
            s.key("s")
            s.key("Right", "Left", "Left", "Left", "Down", "Up", "Up")
            s.key("Return")
            wait(s, lambda: self.children(s)["Zelvi2"][2] < start[2] and
                         self.children(s)["Zelvi2"][3] < start[3], timeout=30,
                         what="Zelvi2 smaller")
            self.assertEqual(self.children(s)["Zelvi2"][:2], start[:2], "sizing keeps the corner")
            # Close (its access key c) closes only this window; Ctrl+W another.
            self.open_window_menu(s)
            s.key("c")
            wait(s, lambda: sorted(self.children(s)) == ["Zelvi1", "Zelvi3"],
                         what="Zelvi2 closed")
            active = re.sub(r"^Zelvi - ", "", self.caption(s, main))
            s.key("ctrl+w")
            wait(s, lambda: len(self.children(s)) == 1 and active not in self.children(s),
                         what="Ctrl+W closing " + active)
            self.assertIsNone(s.app.poll())

    def test_keyboard_size_moves_the_edges_the_first_arrows_pick(self):
        # the keys after Size, how far each edge moved (in steps of the
        # arrows) as left, top, right, bottom
        cases = [(["Left"] * 3, (-2, 0, 0, 0)),
                 (["Right", "Left", "Left"], (0, 0, -2, 0)),
                 (["Up", "Up", "Down"], (0, 0, 0, 0)),
                 (["Down", "Down", "Down", "Up"], (0, 0, 0, 1)),
                 (["Left", "Up", "Left", "Up", "Up"], (-1, -2, 0, 0)),
                 (["Right", "Down", "Left", "Down"], (0, 0, -1, 1))]
        with Session(ZELVI, accessibility=True) as s:
            main = self.start(s, windows=2)
            # Away from the corner, so that every edge has room to move.
            self.open_window_menu(s)
            s.key("m")
            s.key(*["Right"] * 20 + ["Down"] * 4)
            s.key("Return")
            wait(s, lambda: self.children(s)["Zelvi2"][0] > 60, what="Zelvi2 moved")
            step = None
            for keys, moved in cases:
                with self.subTest(keys=keys):
                    x, y, w, h = start = self.children(s)["Zelvi2"]
                    self.open_window_menu(s)
                    s.key("s")
                    s.key(*keys)
                    s.key("Return")
                    if moved == (0, 0, 0, 0):
                        # One arrow picks the edge, the others move it there and back.
                        self.wait_status(s, "Ready")
                        self.assertEqual(self.children(s)["Zelvi2"], start)
                        continue
                    now = wait(s, lambda: self.children(s)["Zelvi2"] != start and
                               self.children(s)["Zelvi2"], timeout=30, what="Zelvi2 sized")
                    edges = (now[0] - x, now[1] - y, now[0] + now[2] - x - w,
                             now[1] + now[3] - y - h)
                    # One arrow's step, the same for every edge and every case.
                    step = step or max(abs(e) // abs(m) for e, m in zip(edges, moved) if m)
                    self.assertGreater(step, 0)
                    self.assertEqual(edges, tuple(step * m for m in moved), (start, now))
            self.assertEqual(self.caption(s, main), "Zelvi - Zelvi2")

    def test_window_menu_is_heard_as_it_opens(self):
        # Named without their keys, which the items carry apart.
        items = ["Restore", "Move", "Size", "Minimize", "Maximize", "Close", "Next"]
        with Session(ZELVI, accessibility=True) as s:
            self.start(s, windows=2)
            with AccessibleEvents(s, ["focus:"]) as listener:
                def heard():
                    return list(listener.events)
                for way in ("Alt+-", "its icon"):
                    with self.subTest(way=way):
                        start = len(heard())
                        if way == "Alt+-":
                            self.open_window_menu(s)
                        else:
                            x, y, w, h = self.children(s)["Zelvi2"]
                            s.click(x + 12, y + 10)
                        # The menu is heard at once, named after its window,
                        # with its items; Down is heard on the first item
                        # that applies.
                        menu = wait(s, lambda: [e for e in heard()[start:]
                                                if e.get("role") == "popup menu"],
                                    timeout=30, what="the menu heard")[0]
                        self.assertEqual((menu["name"], menu["items"]), ("Zelvi2", items))
                        s.key("Down")
                        wait(s, lambda: [e for e in heard()[start:]
                                         if (e.get("role"), e.get("name")) == ("menu item",
                                                                               "Move")],
                             timeout=30, what="Move heard")
                        s.key("Escape")
                        self.wait_status(s, "Ready")


if __name__ == "__main__":
    unittest.main()
