"""Prints, as JSON lines, the focus events of the running zelvi that a
screen reader hears: the event, the object's role and name, and for a menu
the names of its items. Runs until it is ended.

Run with the session's environment (its D-Bus bus and display) under the
system python3, which has the AT-SPI bindings. The first line, {"ready":
true}, says the listener is registered."""

import json

import pyatspi


def on_event(event):
    try:
        source = event.source
        record = {"type": event.type, "role": source.getRoleName(), "name": source.name}
        if record["role"] in ("popup menu", "menu"):
            record["items"] = [source.getChildAtIndex(i).name for i in range(source.childCount)
                               if source.getChildAtIndex(i).getRoleName() != "separator"]
    except Exception as error:  # an object gone meanwhile
        record = {"type": event.type, "error": str(error)}
    print(json.dumps(record), flush=True)


def main():
    pyatspi.Registry.registerEventListener(on_event, "focus:")
    print(json.dumps({"ready": True}), flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
