#!/usr/bin/env python3
"""Fails on an include that runs against the order of the framework's folders.

Inside src/platform/ each folder may include only the folders below it:
core, gdi, resources, desktop, window, docview (desktop and window both sit on
resources; neither may include the other). The star engine includes no Qt and
of the framework only platform/gdi/. Usage: check_layers.py <source tree>.
"""
import pathlib
import re
import sys

# Folder -> the folders it may include (itself included).
ALLOWED = {
    "core": {"core"},
    "gdi": {"core", "gdi"},
    "resources": {"core", "resources"},
    "desktop": {"core", "resources", "desktop"},
    "window": {"core", "gdi", "resources", "window"},
    "docview": {"core", "gdi", "resources", "desktop", "window", "docview"},
}
# The few includes against the order, each with its reason (none today).
EXCEPTIONS = set()
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"^(Q[A-Za-z]+|Qt[A-Za-z]*/.*)$")


def main(root):
    src = pathlib.Path(root) / "src"
    errors = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src).as_posix()
        parts = rel.split("/")
        if parts[0] == "platform" and len(parts) == 2:
            errors.append(f"{rel}: a source file directly in platform/, outside its folders")
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, target = match.groups()
            where = f"{rel}:{number}: includes {target}"
            if parts[0] == "starfield":
                if quote == "<" and QT_HEADER.match(target):
                    errors.append(f"{where}: the star engine includes no Qt")
                elif quote == '"' and not target.startswith(("starfield/", "platform/gdi/")):
                    errors.append(f"{where}: the star engine uses only platform/gdi/")
            if parts[0] != "platform" or len(parts) != 3 or quote != '"':
                continue
            if not target.startswith("platform/"):
                errors.append(f"{where}: the framework knows no part of the program")
                continue
            folder = target.split("/")[1]
            if folder not in ALLOWED[parts[1]] and (rel, target) not in EXCEPTIONS:
                errors.append(f"{where}: platform/{parts[1]}/ may not include platform/{folder}/")
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
