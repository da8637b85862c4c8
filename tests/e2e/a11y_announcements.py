"""Writes what a screen reader hears from the running zelvi, one JSON line
per event, to the file named on the command line, until it is stopped:
windows and menus that open, objects that become showing, focus and
selection. Each line has the event's type, detail1, and its source's role
and name.

Run under the system python3 with the session's environment."""

import json
import sys

import pyatspi

EVENTS = ("window:create", "window:activate", "object:state-changed:showing",
          "object:state-changed:focused", "object:state-changed:selected", "focus:")


def main():
    out = open(sys.argv[1], "a", buffering=1)

    def heard(event):
        try:
            app = event.source.getApplication()
            if app is None or app.name != "Zelvi":
                return
            record = {"type": event.type, "detail1": event.detail1,
                      "role": event.source.getRoleName(), "name": event.source.name}
        except Exception:  # gone before it could be read
            return
        out.write(json.dumps(record) + "\n")

    pyatspi.Registry.registerEventListener(heard, *EVENTS)
    # Ready once the listener is registered: the caller waits for this line.
    out.write(json.dumps({"type": "listening"}) + "\n")
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
