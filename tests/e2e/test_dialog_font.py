"""Dialogs in the desktop's font: with a larger font set for the desktop
(here KDE's, which Qt reads from kdeglobals), the Density dialog and its
controls grow as the menus do, and everything stays inside the dialog."""

import os
import unittest

from zelvi_e2e import Session, menu, wait_for

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


class DialogFont(unittest.TestCase):
    def measure(self, font):
        """With the desktop's font (None: the default), the heights of the
        menu bar's File item and of the Density dialog, and whether the
        dialog's controls lie inside it."""
        with Session(ZELVI, accessibility=True) as s:
            if font:
                s.env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"})
                with open(os.path.join(s.env["XDG_CONFIG_HOME"], "kdeglobals"), "w") as f:
                    f.write("[General]\nfont=%s\n" % font)
            s.start()
            main = s.wait_window("^Zelvi - Zelvi1$")
            menu(s, main, "alt+s", "d")
            s.wait_window("^Star Density$")

            def found():
                nodes = [n for n in s.accessible() if "showing" in n["states"]]
                dialog = [n for n in nodes if n["role"] == "dialog"]
                items = [n for n in nodes if n["role"] == "menu item" and n["name"] == "File"]
                controls = [n for n in nodes if dialog and n["path"][:1] == dialog[0]["path"]
                            and n["role"] in ("label", "spin button", "text", "push button")]
                return dialog and items and len(controls) >= 6 and (
                    dialog[0]["box"], items[0]["box"], controls)
            dialog, file_item, controls = wait_for(found, timeout=60, what="the dialog",
                                                   session=s)
            s.key("Escape")
            return dialog[3], file_item[3], [c for c in controls if not inside(c["box"], dialog)]

    def test_the_density_dialog_grows_with_the_desktops_font(self):
        dialog, menu_item, _ = self.measure(None)
        big_dialog, big_menu_item, outside = self.measure("DejaVu Sans,16,-1,5,50,0,0,0,0,0")
        self.assertGreater(big_menu_item, menu_item * 1.3, "the desktop's font took")
        # The dialog grows at least about as much as the menus do.
        self.assertGreater(big_dialog / dialog, 0.8 * big_menu_item / menu_item,
                           (dialog, big_dialog, menu_item, big_menu_item))
        self.assertEqual(outside, [])


if __name__ == "__main__":
    unittest.main()
