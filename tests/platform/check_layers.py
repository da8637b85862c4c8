#!/usr/bin/env python3
"""Fails on an include that runs against the order of the folders of src/.

The program's folders sit on the framework (platform/), which includes
none of them: res on platform; view on starfield and res; frames on res;
app on all of them (frames and view know nothing of each other). Inside
src/platform/ each folder (with its subfolders, such as x11/) may
include only the folders below it: core, gdi, resources, desktop, window,
present, docview (desktop and window both sit on resources; neither may
include the other; present, the frame path and the display servers, sits on
window). In platform/window/ and platform/present/ no two units (a header
and its source) include each other. The star engine includes no Qt and of the framework only
platform/gdi/. Conditions on X11 or xcb stay in files named for X11 (or in
x11/ folders), and no code of src/ carries a ForTesting name.
Usage: check_layers.py <source tree>.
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
    "present": {"core", "gdi", "resources", "window", "present"},
    "docview": {"core", "gdi", "resources", "desktop", "window", "present", "docview"},
}
# The program's folders -> the folders of the program they may include
# (itself included); each of them may include platform/ as well (the star
# engine only platform/gdi/, checked on its own).
PROGRAM_ALLOWED = {
    "starfield": {"starfield"},
    "res": {"res"},
    "view": {"starfield", "res", "view"},
    "frames": {"res", "frames"},
    "app": {"starfield", "res", "view", "frames", "app"},
}
# The few includes against the order, each with its reason (none today).
EXCEPTIONS = set()
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
X11_CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*(X11|XCB|XSHM)", re.IGNORECASE)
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
        if parts[0] != "platform" and (len(parts) == 1 or parts[0] not in PROGRAM_ALLOWED):
            errors.append(f"{rel}: a source file outside the layered folders")
            continue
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
                continue
            if parts[0] != "platform":
                if quote == '"':
                    errors += program_include(src, path, where, parts[0], target)
                continue
            if len(parts) < 3 or quote != '"':
                continue
            if not target.startswith("platform/"):
                errors.append(f"{where}: the framework knows no part of the program")
                continue
            folder = target.split("/")[1]
            if folder not in ALLOWED[parts[1]] and (rel, target) not in EXCEPTIONS:
                errors.append(f"{where}: platform/{parts[1]}/ may not include platform/{folder}/")
    errors += mutual_includes(src) + x11_outside_its_files(src) + testing_names(src)
    for error in errors:
        print(error)
    return 1 if errors else 0


def program_include(src, path, where, folder, target):
    """An include of a program folder against the order: the folder of src/
    the header is found in (next to the file first, as the compiler looks)."""
    found = path.parent / target
    if not found.exists():
        found = src / target
    if not found.exists():
        return []  # a generated header
    try:
        included = found.resolve().relative_to(src.resolve()).parts[0]
    except ValueError:
        return []  # outside src/
    if included == "platform" or included in PROGRAM_ALLOWED[folder]:
        return []
    return [f"{where}: {folder}/ may not include {included}/"]


def unit_of(rel):
    """A header and its source are one unit: their path without suffix."""
    return rel.rsplit(".", 1)[0]


def mutual_includes(src):
    """Units of platform/window/ or platform/present/ that include each other."""
    includes = {}
    folders = (src / "platform" / "window", src / "platform" / "present")
    for path in sorted(p for folder in folders for p in folder.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        unit = unit_of(path.relative_to(src).as_posix())
        for line in path.read_text(encoding="utf-8").splitlines():
            match = INCLUDE.match(line)
            if match and match.group(1) == '"':
                target = unit_of(match.group(2))
                if target != unit:
                    includes.setdefault(unit, set()).add(target)
    errors = []
    for unit, targets in sorted(includes.items()):
        for target in sorted(targets):
            if unit < target and unit in includes.get(target, set()):
                errors.append(f"{unit} and {target} include each other")
    return errors


def named_for_x11(rel):
    return any(part == "x11" or part.startswith("x11") for part in rel.split("/"))


def x11_outside_its_files(src):
    errors = []
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src).as_posix()
        if path.suffix not in (".h", ".cpp") or named_for_x11(rel):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if X11_CONDITION.match(line):
                errors.append(f"{rel}:{number}: a condition on X11 outside the files named for it")
    return errors


def testing_names(src):
    errors = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src).as_posix()
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if "ForTesting" in line:
                errors.append(f"{rel}:{number}: a ForTesting name in the program")
    return errors


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
