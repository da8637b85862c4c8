"""Helpers of the desktop tests: the program's files, its bus name, polling."""

import os
import re
import subprocess
import time

APP_ID = "io.github.zelvi.Zelvi"
TOPIC_PATH = "/io/github/zelvi/Zelvi/system"
APP_PATH = "/io/github/zelvi/Zelvi"
MIME_TYPE = "application/x-zelvi-document"
ORGANISATION = "Local AppWizard-Generated Applications"


def wait_for(condition, timeout=60, interval=0.1, what="condition"):
    """Polls until condition() gives a true value, which is returned."""
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.time() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(interval)


def settings_file(s):
    return os.path.join(s.env["XDG_CONFIG_HOME"], ORGANISATION, "Zelvi.conf")


def read_settings(s):
    """The settings file as {section: {key: value}}, sections decoded."""
    sections = {}
    current = None
    with open(settings_file(s), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^\[(.*)\]$", line)
            if m:
                current = sections.setdefault(m.group(1).replace("%20", " "), {})
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current[key] = value
    return sections


def data_path(s, *parts):
    return os.path.join(s.env["XDG_DATA_HOME"], *parts)


def make_docs(s, *names, content=b""):
    folder = os.path.join(s.tmp, "docs")
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(content)
        paths.append(path)
    return paths


def execute(s, request, check=True):
    """Sends one request string to the running program's "system" topic."""
    return s.run("gdbus", "call", "--session", "--dest", APP_ID, "--object-path", TOPIC_PATH,
                 "--method", "io.github.zelvi.Dde.Execute", request, check=check)


def name_owned(s):
    r = s.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
              "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", APP_ID,
              check=False)
    return "true" in r.stdout


def visible_windows(s):
    """(id, name) of every visible window of the X server."""
    r = s.run("xdotool", "search", "--onlyvisible", "--name", ".", check=False)
    out = []
    for wid in r.stdout.split():
        name = s.run("xdotool", "getwindowname", wid, check=False).stdout.strip()
        out.append((wid, name))
    return out


def is_dialog(s, wid):
    r = s.run("xprop", "-id", wid, "_NET_WM_WINDOW_TYPE", check=False)
    return "_NET_WM_WINDOW_TYPE_DIALOG" in r.stdout


def main_title(s):
    """The title of the program's visible main window, or None."""
    for wid, name in visible_windows(s):
        if name.startswith("Zelvi") and not is_dialog(s, wid):
            return name
    return None


def wait_title(s, title, timeout=60):
    return wait_for(lambda: main_title(s) == title, timeout, what="main window %r (now %r)"
                    % (title, main_title(s)))


def menu(s, wid, *keys):
    """Menu keys to the main window, after making sure it has the focus."""
    s.activate(wid)
    for k in keys:
        s.key(k)
        time.sleep(0.3)


def exit_program(s, timeout=30):
    """File > Exit, as a user would choose it, and the exit code."""
    wid = s.wait_window("^Zelvi")
    menu(s, wid, "alt+f", "x")
    return s.wait_exit(timeout)


def files_of_ours(root):
    """Every file or folder below root whose name or content mentions the program."""
    found = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if "zelvi" in name.lower():
                found.append(path)
            elif os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    if b"zelvi" in f.read().lower():
                        found.append(path)
    return found


def program_alive(s):
    return s.app is not None and s.app.poll() is None


def run_bounded(cmd, env, timeout=20):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)


def start(s, *args, cwd=None):
    """Session.start, closing the pipes of a run before it."""
    if s.app is not None and s.app.poll() is not None:
        for pipe in (s.app.stdout, s.app.stderr):
            if pipe:
                pipe.close()
    return s.start(*args, cwd=cwd)
