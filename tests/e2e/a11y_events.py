"""Prints the accessibility events of the running zelvi as JSON lines, as a
screen reader hears them.

    a11y_events.py EVENT_TYPE... 

Run under the system python3 with the session's environment. Prints "ready"
once it listens, then one line per event: its type and detail1, the source's role,
name and value (where it has one), and for a menu the names of its items.
Ends when its standard input closes, or
after two minutes at the latest."""

import json
import sys

import pyatspi
from gi.repository import GLib


def on_event(event):
    source = event.source
    try:
        if source.getApplication().name != "Zelvi":
            return
        record = {"type": event.type, "detail1": event.detail1, "role": source.getRoleName(),
                  "name": source.name}
        try:
            record["value"] = source.queryValue().currentValue
        except NotImplementedError:
            record["value"] = None
        if record["role"] in ("popup menu", "menu"):
            record["items"] = [source.getChildAtIndex(i).name for i in range(source.childCount)
                               if source.getChildAtIndex(i).getRoleName() != "separator"]
    except Exception:  # an object that went away meanwhile
        return
    print(json.dumps(record), flush=True)


def main():
    for kind in sys.argv[1:]:
        pyatspi.Registry.registerEventListener(on_event, kind)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN,
                      lambda *a: pyatspi.Registry.stop() or False)
    GLib.timeout_add_seconds(120, lambda: pyatspi.Registry.stop() or False)
    GLib.idle_add(lambda: print("ready", flush=True) or False)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
