"""Helpers of the tests of the main window's client area: its star windows,
their icons, the Window menu and the scroll bars, as the accessibility tree
and the screen show them."""

import re

from zelvi_e2e import wait_for, star_field_box

CLIENT_ROLE = "layered pane"


def client_area_node(nodes):
    panes = [n for n in nodes if n["role"] == CLIENT_ROLE and len(n["path"]) == 2]
    return panes[0] if panes else None


def client_area(s):
    """The client area's box (x, y, w, h) on the screen, scroll bars included."""
    return tuple(client_area_node(s.accessible())["box"])


def children(s, nodes=None):
    """The star windows in the client area: [{"name", "box", "view"}] with
    boxes (x, y, w, h) on the screen; "view" is None for an icon."""
    nodes = nodes if nodes is not None else s.accessible()
    found = []
    for frame in nodes:
        if frame["role"] != "frame" or len(frame["path"]) != 3:
            continue
        views = [n for n in nodes if n["path"][:-1] == frame["path"] and n["role"] == "filler"
                 and "showing" in n["states"]]
        # A frame that reaches past the client area is not "showing"; its view is.
        if "showing" not in frame["states"] and not views:
            continue
        found.append({"name": frame["name"], "box": tuple(frame["box"]),
                      "view": tuple(views[0]["box"]) if views else None})
    return found


def child(s, name):
    found = [c for c in children(s) if c["name"] == name]
    return found[0] if found else None


def scroll_bars(s, nodes=None):
    """The client area's scroll bars on the screen: {"horizontal": box, "vertical": box}."""
    nodes = nodes if nodes is not None else s.accessible()
    pane = client_area_node(nodes)
    bars = {}
    for n in nodes:
        if n["role"] != "scroll bar" or "showing" not in n["states"] or not pane:
            continue
        if n["path"][:len(pane["path"])] != pane["path"]:
            continue
        x, y, w, h = n["box"]
        if w > 0 and h > 0:
            bars["horizontal" if w > h else "vertical"] = tuple(n["box"])
    return bars


def menu_item(s, name):
    items = s.find_accessible(role="menu item", name=name)
    return items[0] if items else None


def caption(s, wid):
    return s.run("xdotool", "getwindowname", wid).stdout.strip()


def wait_caption(s, wid, text, timeout=60):
    wait_for(lambda: caption(s, wid) == text, timeout=timeout,
                 what="the caption %r (now %r)" % (text, caption(s, wid)), session=s)


def active_name(s, wid):
    """The active star window's title, from the main window's caption."""
    m = re.fullmatch(r"Zelvi - \[?(.*?)\]?", caption(s, wid))
    return m.group(1) if m else None


def start(s, *args):
    """Starts the program; returns the main window's id once its first star
    window is in the accessibility tree."""
    s.start(*args)
    main = s.wait_window("^Zelvi - Zelvi1$")
    s.activate(main)
    wait_for(lambda: child(s, "Zelvi1"), what="the first star window", session=s)
    return main


def new_windows(s, main, last):
    """Ctrl+N up to the window Zelvi<last>."""
    for n in range(len(children(s)) + 1, last + 1):
        s.key("ctrl+n")
        wait_caption(s, main, "Zelvi - Zelvi%d" % n)


def window_command(s, name, key):
    """A command of the Window menu by its access key, once the menu is up."""
    s.key("alt+w")
    wait_for(lambda: menu_item(s, "^%s$" % name), what="Window > " + name, session=s)
    s.key(key)


def open_window_menu(s, main):
    """Alt+- and the active star window's menu is up (a window of its own)."""
    s.key("alt+minus")
    wait_for(lambda: [w for w in s.run("xdotool", "search", "--onlyvisible", "--pid",
                                           str(s.app.pid), check=False).stdout.split()
                          if w != main], timeout=60, what="the window menu", session=s)


def overlap(a, b):
    """The area two boxes (x, y, w, h) have in common."""
    w = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    h = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return max(0, w) * max(0, h)


def inside(box, area):
    x, y, w, h = box
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


def field_shown(s, box, least=0.9):
    """Whether the star field fills most of the box on the screen."""
    field = star_field_box(s.screenshot(), box)
    return field is not None and field[2] * field[3] >= least * (box[2] - 8) * (box[3] - 8)
