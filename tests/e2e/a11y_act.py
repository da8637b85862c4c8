"""Acts on one object of the running zelvi through the accessibility bus, as
a screen reader's user would: does a named action, or replaces a text.

    a11y_act.py ROLE NAME_REGEX --action ACTION [WINDOW_REGEX]
    a11y_act.py ROLE NAME_REGEX --text TEXT [WINDOW_REGEX]

With WINDOW_REGEX only the top-level window of that name is searched.

Run under the system python3 with the session's environment. Exits 0 when
done, 1 when no showing object (or menu item) matches or it offers no such action."""

import re
import sys

import pyatspi
from gi.repository import Atspi, GLib


def find(node, role, name, showing, depth=0):
    if node is None or depth > 14:
        return None
    try:
        if (node.getRoleName() == role and re.search(name, node.name or "") and
                (not showing or node.getState().contains(pyatspi.STATE_SHOWING))):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), role, name, showing, depth + 1)
            if found is not None:
                return found
    except Exception:  # an object that went away meanwhile
        return None
    return None


def do_action(action, index):
    """An action that opens a modal dialog answers only once the dialog is
    closed: the call is sent, and not waited for beyond a moment."""
    Atspi.set_timeout(2000, -1)
    try:
        action.doAction(index)
    except GLib.GError as error:
        if "Did not receive a reply" not in str(error):
            raise
    return 0


def main():
    role, name, kind, value = sys.argv[1:5]
    window = sys.argv[5] if len(sys.argv) > 5 else None
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != "Zelvi":
            continue
        roots = [app] if window is None else [
            app.getChildAtIndex(i) for i in range(app.childCount)
            if re.search(window, app.getChildAtIndex(i).name or "")]
        node = None
        for root in roots:
            # Items of a closed menu are not showing, yet a menu's user reaches them.
            node = find(root, role, name, True) or (
                role == "menu item" and find(root, role, name, False))
            if node:
                break
        if not node:
            continue
        if kind == "--text":
            editable = node.queryEditableText()
            return 0 if editable.setTextContents(value) else 1
        action = node.queryAction()
        for i in range(action.nActions):
            if not value or action.getName(i) == value:
                return do_action(action, i)
        return 1
    return 1


if __name__ == "__main__":
    sys.exit(main())
