"""Star windows under a window manager: new windows next to maximised ones,
cascading, the window list's prompts, the close key, and the window states
reached by the title-bar buttons and by the keyboard."""

import os
import re
import unittest

from zelvi_e2e import status_text, is_field, pixels, Session, star_field_box, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")

# Title-bar buttons of a star window, from the right edge of its frame.
MAXIMISE, MINIMISE = 35, 57
# The same three in the menu bar while a star window is maximised, from the
# right edge of the main window.
BAR_RESTORE, BAR_CLOSE = 29, 11


class Windows(unittest.TestCase):
    # What the screen and the accessibility tree show

    def children(self, s):
        """The star windows in the client area, in its order:
        [{"name", "box", "view"}] with boxes (x, y, w, h) on the screen."""
        nodes = s.accessible()
        found = []
        for frame in nodes:
            if frame["role"] != "frame" or len(frame["path"]) != 3:
                continue
            if "showing" not in frame["states"]:
                continue
            views = [n for n in nodes
                     if n["path"][:-1] == frame["path"] and n["role"] == "filler"]
            found.append({"name": frame["name"], "box": tuple(frame["box"]),
                          "view": tuple(views[0]["box"]) if views else None})
        return found

    def client_area(self, s):
        panes = [n for n in s.accessible() if n["role"] == "layered pane" and len(n["path"]) == 2]
        return tuple(panes[0]["box"])

    def menu_item(self, s, name):
        items = [n for n in s.find_accessible(role="menu item", name=name)]
        return items[0] if items else None

    def caption(self, s, wid):
        return s.run("xdotool", "getwindowname", wid).stdout.strip()

    def wait_caption(self, s, wid, text):
        wait_for(lambda: self.caption(s, wid) == text, timeout=60,
                 what="the caption %r (now %r)" % (text, self.caption(s, wid)), session=s)

    def child(self, s, name):
        found = [c for c in self.children(s) if c["name"] == name]
        return found[0] if found else None

    def field_shown(self, s, box, least=0.9):
        """Whether the star field fills most of the box on the screen."""
        field = star_field_box(s.screenshot(), box)
        return field is not None and field[2] * field[3] >= least * (box[2] - 8) * (box[3] - 8)

    def open_window_menu(self, s, main):
        """Alt+- and the active star window's menu is up (a window of its own)."""
        s.key("alt+minus")
        wait_for(lambda: [w for w in s.run("xdotool", "search", "--onlyvisible", "--pid",
                                           str(s.app.pid), check=False).stdout.split()
                          if w != main], timeout=60, what="the window menu", session=s)

    def start(self, s):
        s.start()
        main = s.wait_window("^Zelvi - Zelvi1$")
        s.activate(main)
        wait_for(lambda: self.child(s, "Zelvi1"), what="the first star window", session=s)
        return main

    def click_title_button(self, s, name, offset):
        x, y, w, _ = self.child(s, name)["box"]
        s.click(x + w - offset, y + 10)

    def maximise_active(self, s, main, name):
        self.click_title_button(s, name, MAXIMISE)
        self.wait_caption(s, main, "Zelvi - [%s]" % name)

    # 1. A new window next to a maximised one

    def new_window(self, s, way):
        if way == "Ctrl+N":
            s.key("ctrl+n")
        elif way == "File > New":
            file_menu = wait_for(lambda: self.menu_item(s, "^File$"), what="File", session=s)
            x, y, w, h = file_menu["box"]
            s.click(x + w // 2, y + h // 2)
            item = wait_for(lambda: self.menu_item(s, "^New"), what="File > New", session=s)
            x, y, w, h = item["box"]
            s.click(x + w // 2, y + h // 2)
        elif way == "toolbar New":
            buttons = wait_for(
            lambda: [n for n in s.find_accessible(role="push button", name="^New$")],
            what="the New button", session=s)
            x, y, w, h = buttons[0]["box"]
            s.click(x + w // 2, y + h // 2)
        elif way == "Window > New Window":
            s.key("alt+w")
            wait_for(lambda: self.menu_item(s, "^New Window$"), what="Window > New Window", session=s)
            s.key("n")

    def test_new_window_beside_a_maximised_or_a_normal_one(self):
        # way, the new window's title
        cases = [("Ctrl+N", "Zelvi2"), ("File > New", "Zelvi2"), ("toolbar New", "Zelvi2"),
                 ("Window > New Window", "Zelvi1:2")]
        for way, title in cases:
            for maximised in (True, False):
                with self.subTest(way=way, maximised=maximised), \
                        Session(ZELVI, accessibility=True) as s:
                    main = self.start(s)
                    outer = s.geometry(main)
                    area = self.client_area(s)
                    if maximised:
                        self.maximise_active(s, main, "Zelvi1")
                    self.new_window(s, way)
                    # The main caption names the new window: in brackets when
                    # it is maximised, without its window number when not.
                    if maximised:
                        self.wait_caption(s, main, "Zelvi - [%s]" % title)
                    else:
                        self.wait_caption(s, main, "Zelvi - " + title.split(":")[0])
                    new = wait_for(lambda: self.child(s, title), what=title, session=s)
                    self.assertEqual(s.geometry(main), outer, "the main window kept its place")
                    ax, ay, aw, ah = area
                    x, y, w, h = new["box"]
                    if maximised:
                        # Maximised: the view takes the whole client area.
                        self.assertEqual(new["view"], area)
                    else:
                        # Normal size, with its frame inside the client area.
                        self.assertTrue(ax <= x and ay <= y and x + w <= ax + aw
                                        and y + h <= ay + ah, (new["box"], area))
                        self.assertTrue(aw // 2 <= w < aw and ah // 2 <= h < ah, new["box"])
                    # On top: its whole star field is on the screen.
                    wait_for(lambda: self.field_shown(s, new["view"]), timeout=60,
                             what="the star field of " + title, session=s)
                    # And the program goes on answering, in the same state.
                    after = "Zelvi3" if title == "Zelvi2" else "Zelvi2"
                    s.key("ctrl+n")
                    self.wait_caption(s, main, ("Zelvi - [%s]" if maximised else "Zelvi - %s")
                                      % after)
                    self.assertIsNone(s.app.poll())

    # 2. Cascade

    def test_cascade_steps_usable_windows_by_one_caption(self):
        for count in (1, 3, 6):
            for maximised in (False, True):
                with self.subTest(windows=count, maximised=maximised), \
                        Session(ZELVI, accessibility=True) as s:
                    main = self.start(s)
                    for n in range(2, count + 1):
                        s.key("ctrl+n")
                        self.wait_caption(s, main, "Zelvi - Zelvi%d" % n)
                    last = "Zelvi%d" % count
                    if maximised:
                        self.maximise_active(s, main, last)
                    area = self.client_area(s)
                    s.key("alt+w")
                    wait_for(lambda: self.menu_item(s, "^Cascade$"), what="Window > Cascade", session=s)
                    s.key("c")
                    self.wait_caption(s, main, "Zelvi - " + last)

                    def cascaded():
                        found = self.children(s)
                        boxes = sorted(c["box"] for c in found)
                        if len(found) != count or any(c["view"] is None for c in found):
                            return None
                        if len({b[2:] for b in boxes}) != 1 or boxes[0][:2] != area[:2]:
                            return None
                        return sorted(found, key=lambda c: c["box"])
                    wins = wait_for(cascaded, what="%d cascaded windows" % count, session=s)
                    first = wins[0]
                    # One caption: the frame's top, from its edge to the view.
                    step = first["view"][1] - first["box"][1]
                    self.assertGreater(step, 12)
                    ax, ay, aw, ah = area
                    for i, win in enumerate(wins):
                        x, y, w, h = win["box"]
                        self.assertEqual((x - ax, y - ay), (i * step, i * step), win)
                        # Usable: at least half the client area each way, and
                        # the last one reaches the far corner.
                        self.assertGreaterEqual(w, aw // 2)
                        self.assertGreaterEqual(h, ah // 2)
                    x, y, w, h = wins[-1]["box"]
                    self.assertEqual((x + w, y + h), (ax + aw, ay + ah))
                    # The active window is the one in front, its stars all seen.
                    self.assertEqual(wins[-1]["name"], last)
                    wait_for(lambda: self.field_shown(s, wins[-1]["view"]), timeout=60,
                             what="the star field of the front window", session=s)
                    # Each window behind shows its stars down its left side.
                    shot = s.screenshot()
                    for lower, upper in zip(wins, wins[1:]):
                        vx, vy, vw, vh = lower["view"]
                        strip = (vx, upper["box"][1], upper["box"][0] - vx,
                                 vy + vh - upper["box"][1])
                        self.assertGreater(strip[2] * strip[3], 0, (lower, upper))
                        inside = [rgb for _, _, rgb in pixels(shot, strip)]
                        field = sum(1 for rgb in inside if is_field(rgb))
                        self.assertGreaterEqual(field, 0.99 * len(inside), (lower, strip))

    def test_cascade_wraps_to_the_corner_when_the_steps_run_out(self):
        with Session(ZELVI, accessibility=True) as s:
            main = self.start(s)
            count = 16
            for n in range(2, count + 1):
                s.key("ctrl+n")
                self.wait_caption(s, main, "Zelvi - Zelvi%d" % n)
            area = self.client_area(s)
            s.key("alt+w")
            wait_for(lambda: self.menu_item(s, "^Cascade$"), what="Window > Cascade", session=s)
            s.key("c")

            def settled():
                found = self.children(s)
                if len(found) != count or len({c["box"][2:] for c in found}) != 1:
                    return None
                return found
            wins = wait_for(settled, what="16 windows of one size", session=s)
            ax, ay, aw, ah = area
            for win in wins:
                x, y, w, h = win["box"]
                self.assertTrue(ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah,
                                (win, area))
                self.assertGreaterEqual(w, aw // 2)
                self.assertGreaterEqual(h, ah // 2)
            corner = [w for w in wins if w["box"][:2] == area[:2]]
            self.assertGreaterEqual(len(corner), 2, "the steps start again at the corner")

    # 3. Prompts of the window list

    def test_window_list_entries_have_a_prompt(self):
        with Session(ZELVI, accessibility=True) as s:
            main = self.start(s)
            s.key("ctrl+n")
            self.wait_caption(s, main, "Zelvi - Zelvi2")
            wait_for(lambda: status_text(s) == "Ready", what="Ready", session=s)
            # With the mouse on the first entry
            s.key("alt+w")
            entry = wait_for(lambda: self.menu_item(s, "^1 Zelvi1$"), what="1 Zelvi1", session=s)
            x, y, w, h = entry["box"]
            s.move(x + w // 2, y + h // 2)
            wait_for(lambda: status_text(s) == "Activate this window", timeout=60,
                     what="the prompt of 1 Zelvi1", session=s)
            # With the keyboard on the next one: Cascade's own prompt, then the entry's.
            s.key("Up", "Up", "Up")  # 1 Zelvi1 -> Arrange Icons -> Tile -> Cascade
            wait_for(lambda: status_text(s) == "Arrange windows so they overlap",
                     timeout=60, what="the prompt of Cascade", session=s)
            s.key("Up", "Up")  # -> New Window -> the last entry (the list wraps)
            wait_for(lambda: status_text(s) == "Activate this window", timeout=60,
                     what="the prompt of 2 Zelvi2", session=s)
            s.key("Return")
            self.wait_caption(s, main, "Zelvi - Zelvi2")
            wait_for(lambda: status_text(s) == "Ready", what="Ready again", session=s)

    # 4. Ctrl+F4

    def test_ctrl_f4_and_ctrl_w_close_only_the_active_window(self):
        with Session(ZELVI, accessibility=True) as s:
            main = self.start(s)
            for n in (2, 3, 4):
                s.key("ctrl+n")
                self.wait_caption(s, main, "Zelvi - Zelvi%d" % n)
            names = lambda: sorted(c["name"] for c in self.children(s))
            # Make the second window active through the window list.
            s.key("alt+w")
            wait_for(lambda: self.menu_item(s, "^2 Zelvi2$"), what="2 Zelvi2", session=s)
            s.key("2")
            self.wait_caption(s, main, "Zelvi - Zelvi2")
            for key, gone, left in (("ctrl+F4", "Zelvi2", ["Zelvi1", "Zelvi3", "Zelvi4"]),
                                    ("ctrl+w", "Zelvi4", ["Zelvi1", "Zelvi3"])):
                active = re.sub(r"^Zelvi - ", "", self.caption(s, main))
                self.assertEqual(active, gone)
                s.key(key)
                wait_for(lambda: names() == left, timeout=60,
                         what="%s closing %s (left: %s)" % (key, gone, names()), session=s)
            # A maximised one closes the same way.
            self.maximise_active(s, main, "Zelvi3")
            s.key("ctrl+F4")
            wait_for(lambda: names() == ["Zelvi1"], timeout=60, what="Zelvi3 closed", session=s)
            self.assertIsNone(s.app.poll())

    def test_closing_the_active_maximised_window_maximises_the_next(self):
        for way in ("Ctrl+F4", "File > Close", "close box"):
            with self.subTest(way=way), Session(ZELVI, accessibility=True) as s:
                main = self.start(s)
                for n in (2, 3, 4):
                    s.key("ctrl+n")
                    self.wait_caption(s, main, "Zelvi - Zelvi%d" % n)
                area = self.client_area(s)
                before = {c["name"]: c["box"] for c in self.children(s)}
                self.maximise_active(s, main, "Zelvi4")
                if way == "Ctrl+F4":
                    s.key("ctrl+F4")
                elif way == "File > Close":
                    s.key("alt+f")
                    wait_for(lambda: self.menu_item(s, "^Close$"), what="File > Close", session=s)
                    s.key("c")
                else:
                    mx, my, mw, _ = s.geometry(main)
                    bar = self.menu_item(s, "^File$")["box"]
                    s.click(mx + mw - BAR_CLOSE, bar[1] + bar[3] // 2)
                # The one behind it comes up maximised, its stars over the
                # whole client area.
                self.wait_caption(s, main, "Zelvi - [Zelvi3]")
                new = wait_for(lambda: self.child(s, "Zelvi3"), what="Zelvi3", session=s)
                self.assertEqual(new["view"], area)
                self.assertNotIn("Zelvi4", [c["name"] for c in self.children(s)])
                wait_for(lambda: self.field_shown(s, area), timeout=60,
                         what="the stars of Zelvi3 over the client area", session=s)
                # The others kept their places: restored, each is where it was.
                self.open_window_menu(s, main)
                s.key("r")
                self.wait_caption(s, main, "Zelvi - Zelvi3")
                wait_for(lambda: {c["name"]: c["box"] for c in self.children(s)} ==
                         {n: b for n, b in before.items() if n != "Zelvi4"}, timeout=30,
                         what="the windows where they were (%s, now %s)" %
                         (before, self.children(s)), session=s)
                self.assertIsNone(s.app.poll())

    # Window states by the title-bar buttons and by the keyboard

    def test_window_states_by_buttons_and_keys_then_new_windows(self):
        with Session(ZELVI, accessibility=True) as s:
            main = self.start(s)
            area = self.client_area(s)
            ax, ay, aw, ah = area

            def normal(name):
                c = self.child(s, name)
                return c and c["view"] != area and c["box"][2] >= aw // 2 and \
                    c["box"][3] >= ah // 2 and c

            def maximised(name):
                c = self.child(s, name)
                return c and c["view"] == area and c

            def minimised(name):
                c = self.child(s, name)
                return c and c["box"][3] < 60 and c["box"][1] + c["box"][3] <= ay + ah and c

            # By the buttons: maximise, restore (in the menu bar), minimise.
            wait_for(lambda: normal("Zelvi1"), what="Zelvi1 normal", session=s)
            self.maximise_active(s, main, "Zelvi1")
            wait_for(lambda: maximised("Zelvi1"), what="Zelvi1 maximised", session=s)
            mx, my, mw, _ = s.geometry(main)
            bar = self.menu_item(s, "^File$")["box"]
            s.click(mx + mw - BAR_RESTORE, bar[1] + bar[3] // 2)
            self.wait_caption(s, main, "Zelvi - Zelvi1")
            wait_for(lambda: normal("Zelvi1"), what="Zelvi1 restored", session=s)
            self.click_title_button(s, "Zelvi1", MINIMISE)
            wait_for(lambda: minimised("Zelvi1"), what="Zelvi1 minimised", session=s)

            # A new window beside a minimised one is normal and in front.
            s.key("ctrl+n")
            self.wait_caption(s, main, "Zelvi - Zelvi2")
            new = wait_for(lambda: normal("Zelvi2"), what="Zelvi2 normal", session=s)
            wait_for(lambda: self.field_shown(s, new["view"]), what="Zelvi2's stars", session=s)
            self.assertTrue(minimised("Zelvi1"))

            # By the keyboard: the window menu (Alt+-) maximises, restores, minimises.
            for key, state, caption in (("x", maximised, "Zelvi - [Zelvi2]"),
                                        ("r", normal, "Zelvi - Zelvi2"),
                                        ("x", maximised, "Zelvi - [Zelvi2]")):
                self.open_window_menu(s, main)
                s.key(key)
                self.wait_caption(s, main, caption)
                wait_for(lambda: state("Zelvi2"), what="Zelvi2 " + state.__name__, session=s)

            # A new window beside the maximised one is maximised, and another
            # window on its document too.
            s.key("ctrl+n")
            self.wait_caption(s, main, "Zelvi - [Zelvi3]")
            wait_for(lambda: maximised("Zelvi3"), what="Zelvi3 maximised", session=s)
            s.key("alt+w")
            wait_for(lambda: self.menu_item(s, "^New Window$"), what="Window menu", session=s)
            s.key("n")
            self.wait_caption(s, main, "Zelvi - [Zelvi3:2]")
            wait_for(lambda: maximised("Zelvi3:2"), what="Zelvi3:2 maximised", session=s)

            # Minimised by the keyboard: another one comes to the front.
            self.open_window_menu(s, main)
            s.key("n")
            wait_for(lambda: minimised("Zelvi3:2"), what="Zelvi3:2 minimised", session=s)
            s.key("ctrl+n")
            wait_for(lambda: self.caption(s, main) in ("Zelvi - Zelvi4", "Zelvi - [Zelvi4]"),
                     what="Zelvi4", session=s)
            self.assertIsNone(s.app.poll())


if __name__ == "__main__":
    unittest.main()
