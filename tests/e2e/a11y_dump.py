"""Prints the accessibility tree of the running zelvi as JSON lines.

Run with the session's environment (its D-Bus bus and display) under the
system python3, which has the AT-SPI bindings. One line per object: its path
of child indices, role, name, screen extents and state names, and with
"describe" after the depth its description, the key binding of its first
action and its value (None without one)."""

import json
import sys

import pyatspi


def main():
    max_depth = int(sys.argv[1]) if len(sys.argv) > 1 else 12
    # Descriptions (a tool tip, for instance) cost one more round trip each.
    describe = len(sys.argv) > 2 and sys.argv[2] == "describe"
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != "Zelvi":
            continue
        stack = [(app, [])]
        while stack:
            node, path = stack.pop()
            try:
                ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                box = [ext.x, ext.y, ext.width, ext.height]
            except Exception:
                box = None
            try:
                states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
            except Exception:
                states = []
            record = {"path": path, "role": node.getRoleName(), "name": node.name,
                      "box": box, "states": states}
            if describe:
                record["description"] = node.description
                try:
                    action = node.queryAction()
                    record["keys"] = action.getKeyBinding(0) if action.nActions else ""
                except Exception:
                    record["keys"] = ""
                try:
                    record["value"] = node.queryValue().currentValue
                except Exception:
                    record["value"] = None
            print(json.dumps(record))
            if len(path) >= max_depth:
                continue
            for i in reversed(range(node.childCount)):
                child = node.getChildAtIndex(i)
                if child is not None:
                    stack.append((child, path + [i]))


if __name__ == "__main__":
    main()
