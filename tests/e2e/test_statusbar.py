"""The status bar as a person sees it: key lights and the prompts of the toolbar."""

import os
import unittest

from zelvi_e2e import Session, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


class StatusBar(unittest.TestCase):
    def labels(self, s):
        """Texts of the labels in the status bar, left to right."""
        nodes = s.accessible()
        bars = [n for n in nodes if n["role"] == "status bar"]
        if not bars:
            return []
        path = bars[0]["path"]
        inside = [n for n in nodes if n["path"][:len(path)] == path and n["role"] == "label"]
        return [n["name"] for n in sorted(inside, key=lambda n: n["box"][0])]

    def test_lock_keys_light_their_panes(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)
            wait_for(lambda: "Ready" in self.labels(s), what="the idle prompt", session=s)
            self.assertFalse({"CAP", "NUM", "SCRL"} & set(self.labels(s)))

            for key, text in (("Caps_Lock", "CAP"), ("Num_Lock", "NUM")):
                s.key(key)
                wait_for(lambda: text in self.labels(s), timeout=10, what=text + " shown", session=s)
                s.key(key)
                wait_for(lambda: text not in self.labels(s), timeout=10,
                         what=text + " cleared", session=s)

            # Scroll Lock has no key here that toggles its light.
            s.run("xset", "led", "named", "Scroll Lock")
            s.key("shift")  # any key makes the program look again
            wait_for(lambda: "SCRL" in self.labels(s), timeout=10, what="SCRL shown", session=s)
            s.run("xset", "-led", "named", "Scroll Lock")
            s.key("shift")
            wait_for(lambda: "SCRL" not in self.labels(s), timeout=10, what="SCRL cleared", session=s)

    def test_toolbar_prompts_follow_the_pointer(self):
        with Session(ZELVI, accessibility=True) as s:
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            s.activate(main)

            def button(name):
                nodes = [n for n in s.find_accessible(name="^%s$" % name)
                         if n["role"] in ("push button", "check box")]
                return nodes[0] if nodes else None

            for name, prompt in (("Red", "Set the star color to red"),
                                 ("Restart Vertical", "Restart the stars vertically")):
                b = wait_for(lambda: button(name), what="the %s button" % name, session=s)
                x, y, w, h = b["box"]
                s.move(x + w // 2, y + h // 2)
                wait_for(lambda: prompt in self.labels(s), timeout=10,
                         what="the prompt of " + name, session=s)
            # Away from the bars the idle prompt comes back.
            mx, my, mw, mh = s.geometry(main)
            s.move(mx + mw // 2, my + mh // 2)
            wait_for(lambda: "Ready" in self.labels(s), timeout=10, what="Ready again", session=s)


if __name__ == "__main__":
    unittest.main()
