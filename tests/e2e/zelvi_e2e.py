"""Runs the built zelvi in a private X server and drives it as a person would.

Each session gets its own Xvfb display, its own D-Bus session bus, and fresh
XDG folders, so tests never see each other's settings or windows. Besides the
session, this module holds what the tests share: the program's bus names and
files, one wait, and readers of the screen.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# The program's names on the session bus: the application id (the domain and
# the executable's name), its object path (dots as slashes), the shell-request
# topic and the test hooks below it.
DOMAIN = "io.github.zelvi"
APP_ID = DOMAIN + ".Zelvi"
APP_PATH = "/" + APP_ID.replace(".", "/")
TOPIC_PATH = APP_PATH + "/system"
DDE_INTERFACE = DOMAIN + ".Dde"
TEST_HOOKS_PATH = APP_PATH + "/test"
TEST_HOOKS_INTERFACE = APP_ID + ".Test"

MIME_TYPE = "application/x-zelvi-document"
ORGANISATION = "Local AppWizard-Generated Applications"


def drag_by_hand(s, start, end, steps=5, look=None):
    """A drag as a hand makes it, in any session with move() and xdotool:
    press, a few moves a moment apart, release; with look, what look(s) says
    just before the button goes up."""
    s.move(*start)
    time.sleep(0.1)
    s.run("xdotool", "mousedown", "1")
    time.sleep(0.1)
    (x0, y0), (x1, y1) = start, end
    for i in range(1, steps + 1):
        s.move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.05)
    seen = look(s) if look else None
    s.run("xdotool", "mouseup", "1")
    return seen


def wait_for(condition, timeout=60, interval=0.1, what="condition", session=None):
    """Polls until condition() gives a true value, which is returned.

    With a session, a program of it that has ended fails the wait at once with
    what it wrote on standard error, unless the condition already holds."""
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value:
            return value
        if session is not None and session.app is not None and session.app.poll() is not None:
            raise RuntimeError("zelvi ended early: %s" % session.app.stderr.read().decode())
        if time.time() >= deadline:
            kept = session.keep_screen() if session is not None else ""
            raise TimeoutError("timed out waiting for " + what + kept)
        time.sleep(interval)


def start_session_bus(env):
    """Starts a private session bus, puts its address into env and returns
    its pid, or None when it did not start."""
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                          "--print-pid=1"], env=env, capture_output=True, text=True, timeout=20)
    lines = bus.stdout.split()
    if bus.returncode != 0 or len(lines) < 2:
        return None
    env["DBUS_SESSION_BUS_ADDRESS"] = lines[0]
    return int(lines[1])


def status_text(s):
    """The text of the status bar's first pane, as a screen reader reads it."""
    nodes = s.accessible()
    bars = [n for n in nodes if n["role"] == "status bar"]
    if not bars:
        return None
    path = bars[0]["path"]
    labels = [n for n in nodes if n["path"][:len(path)] == path and n["role"] == "label"]
    return min(labels, key=lambda n: n["box"][0])["name"] if labels else None


class Session:
    def __init__(self, zelvi, size="1280x800", window_manager=True, accessibility=False,
                 backing_store=True, without=()):
        # backing_store=False: the X server keeps nothing of covered windows,
        # so every uncovered part is exposed to the program to show again.
        # without: X extensions the server does not offer (say "RENDER").
        self.zelvi = zelvi
        self.tmp = tempfile.mkdtemp(prefix="zelvi-e2e-")
        self.procs = []
        self.app = None
        self.others = []
        self.bus_pid = None
        self.window_manager = False
        try:
            self._start_servers(size, window_manager, backing_store, without)
            if accessibility:
                self.enable_accessibility()
        except BaseException:
            # Nobody gets the session to close: what did start goes now.
            self.close()
            raise

    def _start_servers(self, size, window_manager, backing_store, without=()):
        self.env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(key, None)
        home = os.path.join(self.tmp, "home")
        for sub in ("home", "config", "data", "cache", "runtime"):
            os.makedirs(os.path.join(self.tmp, sub), mode=0o700)
        self.env.update({
            "QT_QPA_PLATFORM": "xcb",
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_DATA_HOME": os.path.join(self.tmp, "data"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime"),
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        # A window manager that cannot reach the display it was just given
        # (seen now and then with many servers starting side by side) gets
        # one more display of its own, before anything else uses the first.
        for attempt in (1, 2):
            display = self._start_xvfb(size, backing_store, without)
            self.env["DISPLAY"] = display
            if not (window_manager and shutil.which("openbox")):
                break
            try:
                self._start_openbox(display)
                break
            except RuntimeError as e:
                if attempt == 2:
                    raise
                sys.stderr.write("e2e: starting again on another display: %s\n" % e)
                for proc in self.procs:
                    proc.kill()
                    proc.wait()
                self.procs = []
        self.bus_pid = start_session_bus(self.env)

    def _start_openbox(self, display):
        log = os.path.join(self.tmp, "openbox.log")
        with open(log, "wb") as out:
            openbox = subprocess.Popen(["openbox"], env=self.env, stdout=out,
                                       stderr=subprocess.STDOUT)
        self.procs.append(openbox)
        self.window_manager = True

        # Openbox takes the root window's requests before it names its
        # check window there: a window mapped from then on is managed.
        def managing():
            if openbox.poll() is not None:
                with open(log, errors="replace") as f, \
                     open(os.path.join(self.tmp, "xvfb.log"), errors="replace") as x:
                    raise RuntimeError("openbox ended on %s: %s; Xvfb %s: %s" % (
                        display, f.read(), "runs" if self.procs[0].poll() is None
                        else "ended", x.read()))
            r = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            return "window id #" in r.stdout
        wait_for(managing, timeout=30, interval=0.02, what="openbox to manage the screen")

    def _start_xvfb(self, size, backing_store, without=()):
        """Starts Xvfb on a display it picks itself and returns that display's name."""
        read_fd, write_fd = os.pipe()
        try:
            # What it says stays beside the session, for a failure's message.
            with open(os.path.join(self.tmp, "xvfb.log"), "ab") as log:
                xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24",
                     "-nolisten", "tcp"] + ([] if backing_store else ["-bs"]) +
                    [a for name in without for a in ("-extension", name)],
                    pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=log)
        finally:
            os.close(write_fd)
        try:
            self.procs.append(xvfb)
            number = b""
            deadline = time.time() + 20
            while not number.endswith(b"\n") and time.time() < deadline:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
        finally:
            os.close(read_fd)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        return ":" + number.decode().strip()

    def enable_accessibility(self):
        """Makes the program expose its widgets through AT-SPI; call before start().

        The accessibility bus is started first: a program that starts before
        it never registers with the registry."""
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.run("gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                 "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress", check=False)

    def act(self, role, name, action=None, text=None, window=None, timeout=60):
        """Does an accessible action on the first showing object with this role
        and name (a regex), or replaces its text; waits until it is there.
        With window (a regex), only in the top-level window of that name."""
        args = ["/usr/bin/python3", os.path.join(HERE, "a11y_act.py"), role, name]
        args += ["--text", text] if text is not None else ["--action", action or ""]
        args += [window] if window else []

        def attempt():
            r = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=120)
            return r.returncode == 0
        wait_for(attempt, timeout=timeout, interval=0.3,
                 what="%s %r to act on" % (role, name), session=self)

    # The program

    def start(self, *args, cwd=None, env=None, umask=-1):
        """Starts the program (with env instead of the session's, when given);
        the pipes of a run before it are closed."""
        self._close_pipes()
        self.app = subprocess.Popen([self.zelvi, *args], env=env or self.env, cwd=cwd,
                                    umask=umask, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return self.app

    def start_another(self, *args):
        """Starts one more instance beside self.app, as from a second
        terminal; the session ends it if it still runs."""
        other = subprocess.Popen([self.zelvi, *args], env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        self.others.append(other)
        return other

    def wait_exit(self, timeout=30):
        return self.app.wait(timeout=timeout)

    # Windows and input

    def run(self, *cmd, timeout=20, check=True):
        return subprocess.run(list(cmd), env=self.env, capture_output=True, text=True,
                              timeout=timeout, check=check)

    def wait_window(self, name, timeout=60):
        """The id of the first visible window whose title matches the regex."""
        return wait_for(lambda: self.window_ids(name)[:1], timeout=timeout,
                        what="a window named %r" % name, session=self)[0]

    def window_names(self):
        r = self.run("xdotool", "search", "--onlyvisible", "--name", ".", check=False)
        names = []
        for wid in r.stdout.split():
            n = self.run("xdotool", "getwindowname", wid, check=False).stdout.strip()
            names.append(n)
        return names

    def geometry(self, wid):
        """The window's inside on the screen: (x, y, width, height).

        From xwininfo: under a reparenting window manager xdotool adds the
        frame's offset twice."""
        out = self.run("xwininfo", "-id", wid).stdout
        values = {}
        for key, name in (("X", "Absolute upper-left X"), ("Y", "Absolute upper-left Y"),
                          ("WIDTH", "Width"), ("HEIGHT", "Height")):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % name, out, re.M)
            values[key] = int(m.group(1))
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def window_ids(self, name):
        """Ids of the visible windows whose title matches the regex."""
        r = self.run("xdotool", "search", "--onlyvisible", "--name", name, check=False)
        return r.stdout.split()

    def key(self, *keys, wid=None):
        cmd = ["xdotool", "key", "--delay", "60"]
        if wid:
            cmd += ["--window", wid]
        self.run(*cmd, *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "50", text)

    def pointer(self):
        out = self.run("xdotool", "getmouselocation", "--shell").stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        # --sync waits for the pointer to move, for seconds when it is there already.
        if self.pointer() != (x, y):
            self.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1, repeat=1):
        # Approached as a hand does, with more than one motion: a widget that
        # judges the hover by the previous motion (an MDI title bar after a
        # drag) otherwise sees the pointer jump onto its button.
        self.move(x - 3 if x >= 3 else x + 3, y)
        time.sleep(0.05)
        self.move(x, y)
        time.sleep(0.1)
        self.run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))

    def accessible(self, depth=12, describe=False):
        """The program's accessibility tree (after enable_accessibility()): a list
        of dicts with path, role, name, box (screen x, y, w, h) and states, and
        with describe its description, keys (its first action's key binding)
        and value (None without one).

        Only down to depth: each object costs several bus round trips, which
        add up to seconds on a loaded machine."""
        r = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "a11y_dump.py"), str(depth)]
                           + (["describe"] if describe else []),
                           env=self.env, capture_output=True, text=True, timeout=120)
        return [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]

    def listen(self, *kinds):
        """Accessibility events of these kinds ("object:property-change:accessible-value"),
        as a screen reader hears them, from now until the listener is closed."""
        return AccessibleEvents(self, kinds)

    def find_accessible(self, role=None, name=None, showing=True):
        """The accessible objects with this role and a name matching the regex."""
        found = []
        for node in self.accessible():
            if role is not None and node["role"] != role:
                continue
            if name is not None and not re.search(name, node["name"] or ""):
                continue
            if showing and "showing" not in node["states"]:
                continue
            found.append(node)
        return found

    def focused(self):
        """The id of the window with the keyboard focus, or None."""
        r = self.run("xdotool", "getwindowfocus", check=False)
        return r.stdout.strip() or None if r.returncode == 0 else None

    def active_window(self):
        """The id of the window the window manager holds active, or None."""
        r = self.run("xdotool", "getactivewindow", check=False)
        return r.stdout.strip() or None if r.returncode == 0 else None

    def activate(self, wid):
        """Has the window manager make the window active; returns once it is,
        when the keyboard's input goes to it. Without a window manager
        nobody does, and this does nothing."""
        self.run("xdotool", "windowactivate", "--sync", wid, check=False)
        if self.window_manager:
            wait_for(lambda: self.active_window() == wid, timeout=30, interval=0.02,
                     what="window %s to be active" % wid, session=self)

    # Screens

    def screenshot(self, path=None):
        """The whole screen as (width, height, bytes of RGB)."""
        png = path or os.path.join(self.tmp, "shot.png")
        self.save_screen(png)
        size = self.run("identify", "-format", "%w %h", png).stdout.split()
        raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True, timeout=30).stdout
        return int(size[0]), int(size[1]), raw

    def keep_screen(self):
        """After a failed wait: the screen kept in a folder that outlives the
        session, and which window has the focus, as a note for the message."""
        try:
            folder = tempfile.mkdtemp(prefix="zelvi-e2e-failed-")
            png = os.path.join(folder, "screen.png")
            self.save_screen(png)
            focus = self.focused()
            name = focus and self.run("xdotool", "getwindowname", focus, check=False).stdout.strip()
            return " (the screen is in %s; the focus on %s %r)" % (png, focus, name)
        except Exception as e:  # a server gone already: the wait's own message is enough
            return " (no screen kept: %s)" % e

    def save_screen(self, png):
        self.run("import", "-window", "root", png, timeout=30)

    def close(self):
        for other in self.others:
            if other.poll() is None:
                other.kill()
            other.wait(timeout=10)
            other.stderr.close()
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait(timeout=10)
        self._close_pipes()
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=10)
        if self.bus_pid:
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)

    def _close_pipes(self):
        if self.app is not None and self.app.poll() is not None:
            for pipe in (self.app.stdout, self.app.stderr):
                if pipe:
                    pipe.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class AccessibleEvents:
    """The events a11y_events.py hears: .events is a list of dicts with type,
    role, name and value, growing while it listens."""

    def __init__(self, session, kinds):
        self.events = []
        self._ready = threading.Event()
        self._proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "a11y_events.py"), *kinds],
            env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        wait_for(self._ready.is_set, timeout=60, what="the event listener", session=session)

    def _read(self):
        for line in self._proc.stdout:
            if line.startswith("ready"):
                self._ready.set()
            elif line.startswith("{"):
                self.events.append(json.loads(line))

    def close(self):
        if self._proc.poll() is None:
            self._proc.stdin.close()
            try:
                self._proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait(timeout=10)
        self._reader.join(timeout=10)
        self._proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def pixels(shot, box=None):
    """Yields (x, y, (r, g, b)) over the screen or a box (x, y, w, h)."""
    width, height, raw = shot
    x0, y0, w, h = box or (0, 0, width, height)
    for y in range(max(0, y0), min(height, y0 + h)):
        row = y * width * 3
        for x in range(max(0, x0), min(width, x0 + w)):
            i = row + x * 3
            yield x, y, (raw[i], raw[i + 1], raw[i + 2])


def region_bytes(shot, box):
    width, height, raw = shot
    x0, y0, w, h = box
    out = bytearray()
    for y in range(y0, y0 + h):
        out += raw[(y * width + x0) * 3:(y * width + x0 + w) * 3]
    return bytes(out)


def is_field(rgb, tint=(None, None, 255)):
    """Black, or a star pixel: channels forced to 255 by the tint, the others equal."""
    if rgb == (0, 0, 0):
        return True
    free = [c for c, t in zip(rgb, tint) if t is None]
    forced = [c for c, t in zip(rgb, tint) if t is not None]
    return all(c == 255 for c in forced) and len(set(free)) <= 1


def star_field_box(shot, window, tint=(None, None, 255), margin=4):
    """The inside of the largest star field within a window: (x, y, w, h) or None.

    Scans the middle rows of the window for the longest run of field pixels,
    then the column through its middle, and shrinks the box by a margin."""
    width, height, raw = shot
    wx, wy, ww, wh = window

    def at(x, y):
        i = (y * width + x) * 3
        return raw[i], raw[i + 1], raw[i + 2]

    def longest_run(coords):
        best = (0, 0)
        start = None
        for i, c in enumerate(coords + [None]):
            ok = c is not None and is_field(at(*c), tint)
            if ok and start is None:
                start = i
            elif not ok and start is not None:
                if i - start > best[1] - best[0]:
                    best = (start, i)
                start = None
        return best

    best = None
    for fraction in (0.5, 0.4, 0.6, 0.3, 0.7):
        y = min(height - 1, wy + int(wh * fraction))
        row = [(x, y) for x in range(max(0, wx), min(width, wx + ww))]
        a, b = longest_run(row)
        if b - a < 40:
            continue
        cx = row[(a + b) // 2][0]
        col = [(cx, yy) for yy in range(max(0, wy), min(height, wy + wh))]
        c, d = longest_run(col)
        if d - c < 40:
            continue
        box = (row[a][0] + margin, col[c][1] + margin, (b - a) - 2 * margin, (d - c) - 2 * margin)
        if best is None or box[2] * box[3] > best[2] * best[3]:
            best = box
    return best


def star_pixels(shot, box):
    """The lit pixels of a star field: {(x, y): (r, g, b)}."""
    width, _, raw = shot
    x0, y0, w, h = box
    lit = {}
    for y in range(y0, y0 + h):
        row = raw[(y * width + x0) * 3:(y * width + x0 + w) * 3]
        for i in range(0, len(row), 3):
            rgb = (row[i], row[i + 1], row[i + 2])
            if rgb != (0, 0, 0):
                lit[(x0 + i // 3, y)] = rgb
    return lit


def drift(before, after, axis=0, max_shift=8):
    """Which way the stars went between two star_pixels() maps, along an axis
    (0: x, 1: y): positive, negative or 0.

    Counts the lit pixels of `after` found with the same colour `d` pixels
    back in `before`, for d = 1..max_shift and for -d. A star that did not
    move matches both sides alike (its pattern is symmetric), one that moved
    matches the side it went to."""
    forward = backward = 0
    for (x, y), rgb in after.items():
        for d in range(1, max_shift + 1):
            back = (x - d, y) if axis == 0 else (x, y - d)
            ahead = (x + d, y) if axis == 0 else (x, y + d)
            if before.get(back) == rgb:
                forward += 1
            if before.get(ahead) == rgb:
                backward += 1
    return forward - backward, forward, backward


def read_ppm(data):
    """A binary PPM (P6, 8 bits) as (width, height, bytes of RGB)."""
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            i = data.index(b"\n", i) + 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    raw = data[i + 1:i + 1 + width * height * 3]
    if len(raw) != width * height * 3:
        raise ValueError("PPM cut short")
    return width, height, raw


def write_png(path, image):
    """Writes (width, height, bytes of RGB) as a PNG, for looking at after a failure."""
    import struct
    import zlib
    width, height, raw = image

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))

    rows = b"".join(b"\0" + raw[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def crop(image, box):
    """The part (x, y, w, h) of an image, as (w, h, bytes of RGB)."""
    return box[2], box[3], region_bytes(image, box)


# Title-bar gradients drawn twice may round a level apart; a star or black
# differs from anything else by far more.
SHADE = 8


def outside(masks, width):
    """For one row of an image: the runs (x0, x1) that no mask covers."""
    runs, x = [], 0
    for a, b in sorted(masks):
        if a > x:
            runs.append((x, a))
        x = max(x, b)
    if x < width:
        runs.append((x, width))
    return runs


def row_masks(masks, y):
    return [(x, x + w) for x, my, w, h in masks if my <= y < my + h]


def differing(shot, expected, at, masks=()):
    """Points of the screen, from at, where it differs from expected, but for
    the masked boxes of expected."""
    width, height, want = expected
    got = crop(shot, (at[0], at[1], width, height))[2]
    points = []
    stride = width * 3
    for y in range(height):
        a, b = got[y * stride:(y + 1) * stride], want[y * stride:(y + 1) * stride]
        if a == b:
            continue
        for x0, x1 in outside(row_masks(masks, y), width):
            for x in range(x0, x1):
                i = x * 3
                if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]),
                       abs(a[i + 2] - b[i + 2])) > SHADE:
                    points.append((at[0] + x, at[1] + y))
    return points


def process_state(pid):
    """The one-letter state of a process from /proc (R, S, T, ...), or None when gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


# What the screen shows against what the windows hold. The program answers
# these only when started with ZELVI_TEST_HOOKS=1 (Session.env).
def x_screen(session):
    """The X server's whole screen as (width, height, RGB bytes)."""
    return read_ppm(subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                                   env=session.env, capture_output=True, check=True,
                                   timeout=60).stdout)


def screen_snapshot(session, folder, timeout=60, read_screen=x_screen, read_after=None):
    """Has the program show all it has drawn, stop, and write what its MDI area
    should show; reads the screen (read_screen(session)) meanwhile and lets it
    go on.

    Returns (screen, expected, layout): the whole screen and the MDI area drawn
    afresh by the program as (width, height, RGB bytes), and the layout
    {"mdi": rect, "viewport": rect, "views": [{"title", "x", "y", "width", "height", "frame": rect}]}
    with the views in stacking order, bottom first; the viewport is the part of
    the MDI area that its scroll bars leave. With read_after, what it reads
    once the program goes on follows as a fourth."""
    os.makedirs(folder, exist_ok=True)
    for name in ("expected.ppm", "windows.json"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    call = subprocess.Popen(
        ["gdbus", "call", "--session", "--timeout", str(timeout), "--dest", APP_ID,
         "--object-path", TEST_HOOKS_PATH, "--method", TEST_HOOKS_INTERFACE + ".Snapshot",
         folder], env=session.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    pid = session.app.pid
    try:
        wait_for(lambda: process_state(pid) == "T" or call.poll() is not None, timeout=timeout,
                 interval=0.02, what="the program to stop for a snapshot", session=session)
        if call.poll() is not None:
            raise RuntimeError("snapshot refused: %s %s" % (call.stdout.read(), call.stderr.read()))
        # Read as the server holds it; the program cannot draw meanwhile.
        shot = read_screen(session)
    finally:
        os.kill(pid, signal.SIGCONT)
    answer, error = call.communicate(timeout=timeout)
    later = read_after(session) if read_after else None
    if call.returncode != 0 or answer.strip() != "('',)":
        raise RuntimeError("snapshot failed: %s %s" % (answer, error))
    with open(os.path.join(folder, "expected.ppm"), "rb") as f:
        expected = read_ppm(f.read())
    with open(os.path.join(folder, "windows.json")) as f:
        layout = json.load(f)
    return (shot, expected, layout, later) if read_after else (shot, expected, layout)


# The program's files and windows, as the desktop tests read them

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
                 "--method", DDE_INTERFACE + ".Execute", request, check=check)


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


def popups_up(s, pid):
    """The popups (menus, tips) of the program of this process id that are
    up, by window id: its shown windows that the window manager leaves alone."""
    r = s.run("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
    return [w for w in r.stdout.split()
            if re.search(r"Override Redirect State:\s*yes",
                         s.run("xwininfo", "-id", w, check=False).stdout)]


def menu(s, wid, *keys):
    """Menu keys to the main window, after making sure it has the focus. A
    key that opens a title of the menu bar (Alt and a letter) is followed
    once its menu is up; the program takes each key in turn."""
    s.activate(wid)
    pid = None
    for k in keys:
        s.key(k)
        if re.fullmatch(r"alt\+\w", k):
            pid = pid or s.run("xdotool", "getwindowpid", wid).stdout.strip()
            wait_for(lambda: popups_up(s, pid), timeout=30, interval=0.02,
                     what="the menu of %s" % k, session=s)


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


# Prints, one line each, what clients ask of the window manager and the
# desktop through the root window: "active <window> <time>" for a
# _NET_ACTIVE_WINDOW request, "startup <text>" for a startup-notification message. "ready" once
# it listens. Plain libX11 through ctypes: no X module for Python is needed.
X_SPY = r"""
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
active = x.XInternAtom(d, b"_NET_ACTIVE_WINDOW", 0)
begin = x.XInternAtom(d, b"_NET_STARTUP_INFO_BEGIN", 0)
more = x.XInternAtom(d, b"_NET_STARTUP_INFO", 0)
# Structure and SubstructureNotify for requests to the window manager,
# PropertyChange for startup messages.
x.XSelectInput(d, root, (1 << 17) | (1 << 19) | (1 << 22))
x.XFlush(d)
print("ready", flush=True)
event = ctypes.create_string_buffer(192)
text = b""
while True:
    x.XNextEvent(d, event)
    if ctypes.c_int.from_buffer(event, 0).value != 33:  # ClientMessage
        continue
    window = ctypes.c_ulong.from_buffer(event, 32).value
    kind = ctypes.c_ulong.from_buffer(event, 40).value
    data = event.raw[56:76]
    if kind == active:
        # data.l[0] says who asks, data.l[1] is the time of the request.
        print("active 0x%x %d" % (window, ctypes.c_ulong.from_buffer(event, 64).value),
              flush=True)
    elif kind in (begin, more):
        if kind == begin:
            text = b""
        text += data.split(b"\0")[0]
        if b"\0" in data:
            print("startup " + text.decode("ascii", "replace"), flush=True)
"""


class XSpy:
    """What the X spy above has seen so far, read as it comes."""

    def __init__(self, s):
        self.proc = subprocess.Popen(["/usr/bin/python3", "-c", X_SPY], env=s.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self._lock = threading.Lock()
        if self.proc.stdout.readline() != "ready\n":
            raise AssertionError("X spy: %s" % self.proc.stderr.read())
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def seen(self, prefix=""):
        with self._lock:
            return [l for l in self.lines if l.startswith(prefix)]

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()
