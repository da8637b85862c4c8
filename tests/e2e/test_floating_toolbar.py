"""A toolbar dragged off its dock floats in a small frame of its own: a
caption with its name, a close box, a system menu with Hide, edges that
reflow the buttons into rows, a double-click that docks it back; and the
main window keeps the focus and its active title all the while. Dragged
onto an edge of the main window, by its grip or its floating caption, it
docks there; while it is dragged an outline shows where it will land."""

import os
import subprocess
import time
import unittest

from zelvi_e2e import HERE, AccessibleEvents, Session, drag_by_hand, pixels, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def wait(s, condition, **kwargs):
    """Polls condition() until it gives a true value, while the program runs."""
    return wait_for(condition, session=s, **kwargs)


class FloatingToolbar(unittest.TestCase):
    def toolbar2(self, s, member="Red"):
        """The second toolbar's box (x, y, w, h) and its buttons' boxes by name;
        the first toolbar's with member="New"."""
        nodes = s.accessible()
        for bar in nodes:
            if bar["role"] != "tool bar" or "showing" not in bar["states"]:
                continue
            buttons = {n["name"]: tuple(n["box"]) for n in nodes
                       if n["path"][:len(bar["path"])] == bar["path"] and
                       n["role"] in ("push button", "check box") and "showing" in n["states"]}
            if member in buttons:
                return tuple(bar["box"]), buttons
        return None

    def frame_window(self, s, name="Toolbar II"):
        """The small frame's X window and its box, or None. Taller than a bar:
        while Qt's drag lasts the bar is a window of its own, of the same name."""
        for wid in s.window_ids("^%s$" % name):
            try:
                box = s.geometry(wid)
            except subprocess.CalledProcessError:
                continue  # gone since the search: Qt's strip at the end of the drag
            if box[3] > 40:
                return wid, box
        return None

    def main_active(self, s, main):
        active = s.run("xdotool", "getactivewindow", check=False).stdout.strip()
        return active == main and s.focused() == main

    def title_colour(self, s, main):
        """The colour of the main window's title bar, left of its caption text."""
        x, y, w, _ = s.geometry(main)
        shot = s.screenshot()
        row = [rgb for _, _, rgb in pixels(shot, (x + 30, y - 10, 40, 1))]
        return max(set(row), key=row.count)

    def drag(self, s, start, end, steps=5, look=None):
        return drag_by_hand(s, start, end, steps, look)

    def pane(self, s):
        """The box of the area that holds the star windows."""
        return tuple(wait(s, lambda: s.find_accessible(role="layered pane"),
                          what="the star windows' area")[0]["box"])

    def grip(self, s, member="Red"):
        """A point on a docked bar's grip: before its first button, along the bar."""
        (bx, by, bw, bh), buttons = wait(s, lambda: self.toolbar2(s, member),
                                         what="the docked bar")
        if bw >= bh:
            return (bx + min(b[0] for b in buttons.values())) // 2 + 1, by + bh // 2
        return bx + bw // 2, (by + min(b[1] for b in buttons.values())) // 2 + 1

    def outline(self, s):
        """The drag outline on the screen: its box and how thick its halftone
        frame is, counted from its top edge; None when none shows."""
        wids = s.window_ids("^Drag outline$")
        if not wids:
            return None
        x, y, w, h = s.geometry(wids[0])
        shot = s.screenshot()
        thickness = 0
        for row in range(y, y + h // 2):
            line = [rgb for _, _, rgb in pixels(shot, (x + 8, row, w - 16, 1))]
            halftone = all(rgb in ((0, 0, 0), (255, 255, 255)) for rgb in line) and sum(
                a != b for a, b in zip(line, line[1:])) > 0.9 * (len(line) - 1)
            if not halftone:
                break
            thickness += 1
        return (x, y, w, h), thickness

    def drag_looking(self, s, start, end, steps=6):
        """A drag by hand that looks at the outline just before the button goes up."""
        return self.drag(s, start, end, steps, look=lambda s: wait(
            s, lambda: self.outline(s), timeout=10, what="the drag outline"))

    def view_menu_check(self, s):
        """Whether View > Toolbar II carries its check mark (the menu opened and closed)."""
        s.key("alt+v")
        item = wait(s, lambda: [n for n in s.find_accessible(role="menu item",
                                                                  name="^Toolbar II$")],
                            what="View > Toolbar II")[0]
        checked = "checked" in item["states"]
        s.key("Escape", "Escape")
        return checked

    def toolbar2_command(self, s):
        """View > Toolbar II by the keyboard: the menu opens on its first item."""
        s.key("alt+v")
        wait(s, lambda: s.find_accessible(role="menu item", name="^Toolbar II$"),
                     what="View")
        s.key("Down", "Return")

    def test_a_dragged_toolbar_floats_in_a_small_frame(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            docked, buttons = wait(s, lambda: self.toolbar2(s), what="the second toolbar")
            active_title = self.title_colour(s, main)

            # Dragged by its handle (left of its first button) into the
            # middle of the star window.
            bx, by, bw, bh = docked
            first = min(b[0] for b in buttons.values())
            self.drag(s, ((bx + first) // 2 + 1, by + bh // 2), (bx + 200, by + 250))
            win, box = wait(s, lambda: self.frame_window(s), what="the small frame")
            fx, fy, fw, fh = box
            self.assertTrue(wait(s, lambda: self.main_active(s, main), timeout=10,
                                         what="the main window active"))
            self.assertEqual(self.title_colour(s, main), active_title)
            # A caption above the buttons: the frame is one row of buttons
            # and a caption high, all twelve buttons inside it.
            def inside():
                found = self.toolbar2(s)
                return found and len(found[1]) == 12 and all(
                    fx <= x and x + w <= fx + fw and fy + 12 <= y and y + h <= fy + fh
                    for (x, y, w, h) in found[1].values()) and found
            floating, buttons = wait(s, inside, timeout=30, what="the buttons in the frame")
            one_row = {y for (_, y, _, _) in buttons.values()}
            self.assertEqual(len(one_row), 1)

            # Clicking a button and dragging the caption keep the main
            # window active; the frame follows the caption.
            x, y, w, h = buttons["Pause"]
            s.click(x + w // 2, y + h // 2)
            self.drag(s, (fx + 30, fy + 8), (fx + 30 - 100, fy + 8 + 60))
            wait(s, lambda: s.geometry(win)[:2] == (fx - 100, fy + 60), timeout=30,
                         what="the frame moved (now %s)" % (s.geometry(win),))
            self.assertTrue(self.main_active(s, main))
            self.assertEqual(self.title_colour(s, main), active_title)

            # The right edge dragged to the left: the buttons reflow into rows.
            fx, fy, fw, fh = s.geometry(win)
            self.drag(s, (fx + fw - 2, fy + fh // 2), (fx + fw // 3, fy + fh // 2))
            wait(s, lambda: s.geometry(win)[2] < fw * 2 // 3 and s.geometry(win)[3] > fh,
                         timeout=30, what="a narrower, taller frame (%s)" % (s.geometry(win),))
            _, buttons = wait(s, lambda: self.toolbar2(s), what="the bar in rows")
            rows = {y for (_, y, _, _) in buttons.values()}
            self.assertGreaterEqual(len(rows), 2, buttons)
            fx, fy, fw, fh = s.geometry(win)
            for name, (x, y, w, h) in buttons.items():
                self.assertTrue(fx <= x and x + w <= fx + fw and y + h <= fy + fh, name)
            self.assertTrue(self.main_active(s, main))

            # The close box hides the bar; the View menu's check follows, and
            # the menu brings the frame back where it was.
            placed = s.geometry(win)
            s.click(fx + fw - 8, fy + 9)
            wait(s, lambda: not self.frame_window(s), what="the frame closed")
            self.assertFalse(self.view_menu_check(s))
            self.toolbar2_command(s)
            win, box = wait(s, lambda: self.frame_window(s), what="the frame again")
            self.assertEqual(box, placed)
            self.assertTrue(self.view_menu_check(s))

            # Toolbar II acts on the bar alone: the frame and its caption stay.
            self.toolbar2_command(s)
            wait(s, lambda: self.toolbar2(s) is None, what="the bar hidden")
            self.assertTrue(self.frame_window(s))
            self.assertFalse(self.view_menu_check(s))
            self.toolbar2_command(s)
            wait(s, lambda: self.toolbar2(s), what="the bar shown again")

            # The system menu on the caption: its Close is Hide.
            fx, fy, fw, fh = s.geometry(win)
            s.click(fx + 20, fy + 8, button=3)
            wait(s, lambda: len(s.run("xdotool", "search", "--onlyvisible", "--pid",
                                           str(s.app.pid)).stdout.split()) >= 3,
                         what="the system menu")
            s.key("h")
            wait(s, lambda: not self.frame_window(s), what="the frame hidden")
            self.assertFalse(self.view_menu_check(s))
            self.toolbar2_command(s)
            win, box = wait(s, lambda: self.frame_window(s), what="the frame again")

            # A double-click on the caption docks the bar back where it was.
            fx, fy, fw, fh = box
            s.click(fx + 20, fy + 8, repeat=2)
            wait(s, lambda: not self.frame_window(s), what="the frame gone")
            wait(s, lambda: (self.toolbar2(s) or (None,))[0] == docked, timeout=30,
                         what="the bar docked where it was (%s)" % (self.toolbar2(s),))
            self.assertTrue(self.main_active(s, main))
            self.assertIsNone(s.app.poll())

    def test_the_first_toolbar_floats_and_answers_to_the_view_menu(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            docked, buttons = wait(s, lambda: self.toolbar2(s, "New"),
                                           what="the first toolbar")
            bx, by, bw, bh = docked
            first = min(b[0] for b in buttons.values())
            self.drag(s, ((bx + first) // 2 + 1, by + bh // 2), (bx + 300, by + 300))
            win, box = wait(s, lambda: self.frame_window(s, "Toolbar"),
                                    what="the small frame")
            self.assertTrue(wait(s, lambda: self.main_active(s, main), timeout=10,
                                         what="the main window active"))
            # View > Toolbar (the menu opens on it) hides the bar and its
            # frame, and shows both again in the same place.
            for shown in (False, True):
                s.key("alt+v")
                wait(s, lambda: s.find_accessible(role="menu item", name="^Toolbar$"),
                             what="View")
                s.key("Return")
                if shown:
                    self.assertEqual(wait(s, lambda: self.frame_window(s, "Toolbar"),
                                                  what="the frame again")[1], box)
                else:
                    wait(s, lambda: not self.frame_window(s, "Toolbar"),
                                 what="the frame hidden")
            # Docked back by a double-click: first in the top row again, the
            # second toolbar beside it.
            fx, fy, fw, fh = box
            s.click(fx + 20, fy + 8, repeat=2)
            wait(s, lambda: (self.toolbar2(s, "New") or (None,))[0] == docked, timeout=30,
                         what="the first toolbar docked where it was (%s)"
                         % (self.toolbar2(s, "New"),))
            second = self.toolbar2(s)[0]
            self.assertEqual((second[0], second[1]), (bx + bw, by))
            self.assertTrue(self.main_active(s, main))

    def test_a_bar_dropped_on_an_edge_docks_there(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            mx, my, mw, mh = s.geometry(main)
            first = wait(s, lambda: self.toolbar2(s, "New"), what="the first toolbar")[0]
            status = tuple(wait(s, lambda: s.find_accessible(role="status bar"),
                                what="the status bar")[0]["box"])

            def target(edge):
                """Where the pointer goes to drop on an edge: a little inside the
                star windows' area, at its middle along the edge."""
                px, py, pw, ph = self.pane(s)
                return {"top": (first[0] + 150, first[1] + first[3] // 2),
                        "bottom": (px + pw // 3, py + ph - 4),
                        "left": (px + 4, py + ph // 3),
                        "right": (px + pw - 4, py + ph // 3),
                        "float": (px + pw // 3, py + ph // 2)}[edge]

            def docked_on(edge):
                """The bar docked along that edge, its buttons inside it, no frame."""
                found = self.toolbar2(s)
                if not found or self.frame_window(s):
                    return False
                (x, y, w, h), buttons = found
                inside = len(buttons) == 12 and all(
                    x <= bx and bx + bw <= x + w and y <= by and by + bh <= y + h
                    for bx, by, bw, bh in buttons.values())
                along = {"top": y == first[1] and x >= first[0] + 40 and w > h,
                         "bottom": y + h == status[1] and w > h,
                         "left": x == mx and h > w,
                         "right": x + w == mx + mw and h > w}[edge]
                return inside and along

            # From the dock by the grip, and from the floating frame by its
            # caption; each drop lands where its outline showed.
            cases = (("grip", "bottom"), ("grip", "right"), ("grip", "float"),
                     ("caption", "left"), ("grip", "top"), ("grip", "float"),
                     ("caption", "bottom"), ("grip", "float"), ("caption", "right"),
                     ("grip", "float"), ("caption", "top"))
            for by, edge in cases:
                with self.subTest(by=by, edge=edge):
                    if by == "grip":
                        start = self.grip(s)
                    else:
                        fx, fy, fw, fh = wait(s, lambda: self.frame_window(s),
                                              what="the small frame")[1]
                        start = (fx + 20, fy + 8)
                    end = target(edge)
                    (ox, oy, ow, oh), thickness = self.drag_looking(s, start, end)
                    self.assertTrue(ox <= end[0] < ox + ow and oy <= end[1] < oy + oh,
                                    (end, (ox, oy, ow, oh)))
                    if edge == "float":
                        self.assertGreaterEqual(thickness, 3)
                        win, box = wait(s, lambda: self.frame_window(s), timeout=30,
                                        what="the bar floating")
                        self.assertEqual(box, (ox, oy, ow, oh))
                    else:
                        self.assertIn(thickness, (1, 2))
                        self.assertEqual((ow > oh), edge in ("top", "bottom"))
                        wait(s, lambda: docked_on(edge), timeout=30,
                             what="the bar docked on the %s edge (%s)" % (edge, self.toolbar2(s)))
                    wait(s, lambda: not s.window_ids("^Drag outline$"), what="the outline gone")
            # Back beside the first toolbar, which it does not cover.
            bar = self.toolbar2(s)[0]
            new = self.toolbar2(s, "New")[0]
            self.assertEqual((bar[0], bar[1]), (new[0] + new[2], new[1]))
            self.assertTrue(self.main_active(s, main))
            self.assertIsNone(s.app.poll())


    def test_floating_and_docking_keep_tips_the_active_window_and_the_focus(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            wait(s, lambda: self.toolbar2(s), what="the second toolbar")

            def states():
                """The frames active for a screen reader, and what has the focus."""
                nodes = s.accessible()
                return ([n["name"] for n in nodes if "active" in n["states"]],
                        [(n["role"], n["name"]) for n in nodes if "focused" in n["states"]])

            def tip_over(member, name):
                """Rests the pointer on a button until its tool tip shows."""
                x, y, w, h = wait(s, lambda: self.toolbar2(s, member),
                                  what="the bar of %s" % name)[1][name]
                s.move(x + w // 2, y + h + 60)
                time.sleep(0.3)
                s.move(x + w // 2 - 2, y + h // 2)
                s.move(x + w // 2, y + h // 2)
                wait(s, lambda: s.find_accessible(role="tool tip", name="^%s$" % name),
                     timeout=15, what="the tool tip of %s" % name)
                s.move(x + w // 2, y + h + 60)

            before = wait(s, lambda: (lambda st: st[0] == ["Zelvi - Zelvi1"] and st[1] and st)(
                states()), what="the main window active with the focus in the star window")
            tip_over("New", "New")
            # Floated by the grip, docked again by the caption.
            for step in ("float", "dock"):
                with self.subTest(step=step):
                    px, py, pw, ph = self.pane(s)
                    if step == "float":
                        self.drag(s, self.grip(s), (px + pw // 3, py + ph // 2))
                        wait(s, lambda: self.frame_window(s), what="the small frame")
                    else:
                        fx, fy, _, _ = wait(s, lambda: self.frame_window(s),
                                            what="the small frame")[1]
                        first = wait(s, lambda: self.toolbar2(s, "New"),
                                     what="the first toolbar")[0]
                        self.drag(s, (fx + 20, fy + 8), (first[0] + 150, first[1] + 15))
                        wait(s, lambda: not self.frame_window(s), what="the bar docked")
                    self.assertEqual(wait(s, lambda: (lambda st: st == before and st)(states()),
                                          timeout=10, what="the same active window and focus "
                                          "(now %s)" % (states(),)), before)
                    tip_over("New", "New")
                    tip_over("Red", "Pause")
                    self.assertTrue(self.main_active(s, main))

    def test_every_button_shows_in_the_floating_frame_at_every_scale(self):
        for scale in ("1", "1.5", "2", "2.5"):
            with self.subTest(scale=scale), Session(ZELVI, size="1600x1000",
                                                    accessibility=True) as s:
                s.env["QT_SCALE_FACTOR"] = scale
                s.start()
                main = s.wait_window("^Zelvi - Zelvi1$")
                s.activate(main)
                f = float(scale)

                def device(box):
                    """A screen reader's box (in Qt's unscaled pixels) on the screen."""
                    return tuple(round(v * f) for v in box)

                (bx, by, bw, bh), buttons = wait(s, lambda: self.toolbar2(s),
                                                 what="the second toolbar")
                first = min(b[0] for b in buttons.values())
                start = device(((bx + first) // 2 + 1, by + bh // 2))
                self.drag(s, start, (start[0] + round(150 * f), start[1] + round(200 * f)))
                win, (fx, fy, fw, fh) = wait(s, lambda: self.frame_window(s, "Toolbar II"),
                                             what="the small frame")

                def all_inside():
                    found = self.toolbar2(s)
                    if not found or len(found[1]) != 12:
                        return None
                    boxes = {name: device(b) for name, b in found[1].items()}
                    outside = [name for name, (x, y, w, h) in boxes.items()
                               if not (fx - 1 <= x and x + w <= fx + fw + 1 and
                                       fy <= y and y + h <= fy + fh + 1)]
                    return (boxes, outside)

                boxes, outside = wait(s, all_inside, what="the floating bar's buttons")
                self.assertEqual(outside, [], (boxes, (fx, fy, fw, fh)))
                self.assertEqual(len({y for (_, y, _, _) in boxes.values()}), 1, boxes)
                self.assertIsNone(s.app.poll())


    def test_a_screen_reader_finds_the_caption_the_close_box_and_the_hide_menu(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            px, py, pw, ph = self.pane(s)
            self.drag(s, self.grip(s), (px + pw // 3, py + ph // 2))
            win, (fx, fy, fw, fh) = wait(s, lambda: self.frame_window(s), what="the small frame")

            def parts():
                """The floating frame's named parts, by role, with their boxes."""
                nodes = s.accessible(depth=3)
                frames = [n for n in nodes if len(n["path"]) == 1 and n["name"] == "Toolbar II"
                          and "showing" in n["states"]]
                if not frames:
                    return None
                path = frames[0]["path"]
                return {(n["role"], n["name"]): n for n in nodes
                        if n["path"][:1] == path and len(n["path"]) >= 2}

            found = wait(s, lambda: (lambda p: p and ("push button", "Close") in p and p)(parts()),
                         what="the caption and the close box (%s)" % (parts(),))
            caption = found[("text", "Toolbar II")]["box"]
            close = found[("push button", "Close")]["box"]
            self.assertEqual((caption[0], caption[1]), (fx + 3, fy + 3))
            self.assertTrue(fx + fw // 2 < close[0] and close[0] + close[2] <= fx + fw and
                            fy <= close[1] and close[1] + close[3] <= fy + 18, close)
            self.assertIn(("tool bar", "Toolbar II"), found)

            # The close box pressed by a screen reader hides the bar, as a click does.
            r = s.run("/usr/bin/python3", os.path.join(HERE, "a11y_act.py"), "push button",
                      "^Close$", "--action", "", "^Toolbar II$", timeout=120, check=False)
            self.assertEqual(r.returncode, 0, r.stderr)
            wait(s, lambda: not self.frame_window(s), what="the frame hidden")
            self.toolbar2_command(s)
            win, (fx, fy, fw, fh) = wait(s, lambda: self.frame_window(s), what="the frame again")

            # The caption's menu: announced as it opens, on its one item.
            with AccessibleEvents(s, ["window:create", "object:state-changed:showing",
                                      "focus:"]) as listener:
                def events():
                    return list(listener.events)
                s.click(fx + 20, fy + 8, button=3)
                wait(s, lambda: any(e.get("role") == "popup menu" and e.get("detail1") == 1
                                    for e in events()), what="the menu announced")
                wait(s, lambda: any(e["type"] == "focus:" and e.get("role") == "menu item" and
                                    e.get("name") == "Hide" for e in events()),
                     what="Hide announced (%s)" % (events(),))
            menu = wait(s, lambda: (lambda p: p and ("menu item", "Hide") in p and p)(parts()),
                        what="the menu in the frame's tree")
            self.assertIn(("popup menu", ""), menu)
            s.key("Return")
            wait(s, lambda: not self.frame_window(s), what="the frame hidden by its menu")
            self.assertFalse(self.view_menu_check(s))
            self.assertTrue(self.main_active(s, main))


if __name__ == "__main__":
    unittest.main()
