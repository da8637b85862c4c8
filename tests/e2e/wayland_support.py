"""Runs the built zelvi under a private headless Wayland compositor and reads
back where the compositor put its windows.

Two compositors: weston, which keeps sending frame callbacks to a window
under another, and sway, which sends them only to what it shows, as the
desktops people use do. ZELVI_COMPOSITOR (weston, the default, or sway)
picks the one wayland_session() starts.

Wayland gives a client no global coordinates, so positions come from the
compositor itself: weston's scene graph (weston started with --debug, read
with weston-debug), sway's window tree (swaymsg). Input goes through the
accessibility bus: the headless backends have no input device to drive.
"""

import contextlib
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile

from zelvi_e2e import (Session, process_state, read_ppm, screen_snapshot, start_session_bus,
                       wait_for, write_png)

HERE = os.path.dirname(os.path.abspath(__file__))



# The title of weston's terminal, the other program's window of the tests.
OTHER_TITLE = "Wayland Terminal"

QT_WAYLAND = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"

# One cursor for every machine: a desktop's own default theme (breeze, say)
# may draw a larger pointer, which then reaches past where the tests park it.
CURSOR_THEME, CURSOR_SIZE = "Adwaita", 24

# Weston's own settings: the pointer it draws over its panel and desktop.
WESTON_INI = """\
[shell]
cursor-theme=%s
cursor-size=%d
""" % (CURSOR_THEME, CURSOR_SIZE)


def weston_available():
    return bool(shutil.which("weston") and shutil.which("weston-debug"))


def weston_screens_available():
    """Whether the compositor's screen can be read back, and Qt can talk to it."""
    return bool(weston_available() and shutil.which("weston-screenshooter") and
                shutil.which("convert") and os.path.exists(QT_WAYLAND))


def sway_available():
    """Sway, its client, grim for its screen, and Qt's Wayland plugin; as root
    also setpriv, as sway will not run as root."""
    return bool(shutil.which("sway") and shutil.which("swaymsg") and shutil.which("grim") and
                (os.geteuid() != 0 or shutil.which("setpriv")) and os.path.exists(QT_WAYLAND))


COMPOSITOR = os.environ.get("ZELVI_COMPOSITOR", "weston")


def compositor_missing(screens=False):
    """Why the compositor ZELVI_COMPOSITOR names cannot run the tests here, or
    None; with screens, reading its screen back is needed too."""
    if COMPOSITOR == "sway":
        return None if sway_available() else (
            "needs sway, swaymsg, grim, setpriv (as root) and Qt's Wayland plugin")
    if COMPOSITOR != "weston":
        return "no such compositor: ZELVI_COMPOSITOR=%s (weston or sway)" % COMPOSITOR
    if screens:
        return None if weston_screens_available() else (
            "needs weston with its screenshooter, ImageMagick and Qt's Wayland plugin")
    return None if weston_available() and os.path.exists(QT_WAYLAND) else (
        "needs weston, weston-debug and Qt's Wayland plugin")


def wayland_session(zelvi, size="1280x800", scale=1):
    """A session of the compositor ZELVI_COMPOSITOR names."""
    kind = SwaySession if COMPOSITOR == "sway" else WestonSession
    return kind(zelvi, size=size, scale=scale)


def under(*compositors):
    """Marks a test class that runs only under these compositors (load_tests
    leaves it out elsewhere, rather than skipping it, so a run of another
    compositor does not count as skipped)."""
    def mark(cls):
        cls.compositors = compositors
        return cls
    return mark


def load_tests(loader, tests, pattern):  # pylint: disable=unused-argument
    """For a test module's load_tests: its tests but those of classes marked
    under() other compositors."""
    kept = loader.suiteClass()

    def add(suite):
        for test in suite:
            if isinstance(test, loader.suiteClass):
                add(test)
            elif COMPOSITOR in getattr(test, "compositors", (COMPOSITOR,)):
                kept.addTest(test)
    add(tests)
    return kept


class WaylandSession(Session):
    """A Session whose display server is a private headless Wayland compositor,
    started by _start_compositor(size, scale) of a subclass; size in the
    compositor's logical pixels."""

    # Rows at the top of the screen, in logical pixels, that the compositor
    # draws itself (a panel with a clock), which change on their own.
    panel = 0

    def __init__(self, zelvi, size="1280x800", scale=1,  # pylint: disable=super-init-not-called
                 **options):
        self.zelvi = zelvi
        self.tmp = tempfile.mkdtemp(prefix="zelvi-e2e-wl-")
        self.procs = []
        self.app = None
        self.others = []
        self.bus_pid = None
        self.log = self.proto_log = None
        self.proto_path = None
        self.x_display = None
        try:
            self._start_compositor(size, scale, **options)
            self._start_bus()
            self.enable_accessibility()
        except BaseException:
            # Nobody gets the session to close: what did start goes now.
            self.close()
            raise

    def _client_env(self, display):
        """The environment of the program and of every client the test starts."""
        for sub in ("home", "config", "data", "cache", "runtime"):
            os.makedirs(os.path.join(self.tmp, sub), mode=0o700)
        self.env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(key, None)
        self.env.update({
            "WAYLAND_DISPLAY": display,
            "QT_QPA_PLATFORM": "wayland",
            "HOME": os.path.join(self.tmp, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_DATA_HOME": os.path.join(self.tmp, "data"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime"),
            "ASAN_OPTIONS": "detect_leaks=0",
            "XCURSOR_THEME": CURSOR_THEME,
            "XCURSOR_SIZE": str(CURSOR_SIZE),
        })

    def desktop_shown(self):
        """Whether the compositor shows its desktop, all of it drawn."""
        return True

    def run(self, *cmd, timeout=20, check=True):
        """A command; xdotool's go to the X server the compositor's window is in."""
        if cmd and cmd[0] == "xdotool":
            if not self.x_display:
                raise RuntimeError("this session has no input: start it with input=True")
            return subprocess.run(list(cmd), env=dict(self.env, DISPLAY=self.x_display),
                                  capture_output=True, text=True, timeout=timeout, check=check)
        return super().run(*cmd, timeout=timeout, check=check)

    def _start_bus(self):
        self.bus_pid = start_session_bus(self.env)

    def toplevels(self):
        """The top-level windows made so far, in order: dicts with n (the
        place in that order), title and parent (the n of the window set as
        its parent, or None)."""
        with open(self.proto_path, errors="replace") as f:
            text = f.read()
        live = {}  # object id -> record; ids are reused once destroyed
        made = []
        for line in text.splitlines():
            m = re.search(r"get_toplevel\(new id xdg_toplevel@(\d+)\)", line)
            if m:
                live[m.group(1)] = {"n": len(made), "title": None, "parent": None}
                made.append(live[m.group(1)])
                continue
            m = re.search(r"xdg_toplevel@(\d+)\.set_parent\((?:xdg_toplevel@(\d+)|nil)\)", line)
            if m and m.group(1) in live:
                parent = live.get(m.group(2)) if m.group(2) else None
                live[m.group(1)]["parent"] = parent["n"] if parent else None
                continue
            m = re.search(r'xdg_toplevel@(\d+)\.set_title\("(.*)"\)', line)
            if m and m.group(1) in live:
                live[m.group(1)]["title"] = m.group(2)
                continue
            m = re.search(r"xdg_toplevel@(\d+)\.destroy\(\)", line)
            if m:
                live.pop(m.group(1), None)
        return made

    def window(self, title, key="box"):
        """The box of the top-level window with this title (a regex), or None;
        with key="opaque" the part of it its client draws opaque, without
        its shadow and rounded corners."""
        for v in self.views():
            if v["role"] == "xdg_toplevel" and v["title"] and re.search(title, v["title"]):
                return v[key]
        return None

    def wait_window(self, name, timeout=60):
        return wait_for(lambda: self.window(name), timeout=timeout,
                               what="a window named %r" % name, session=self)

    # The screen as the compositor shows it

    def save_screen(self, png):
        write_png(png, self.screenshot())

    def focused(self):
        return None  # the compositor tells no other client

    @contextlib.contextmanager
    def stopped(self):
        """The program stopped while the block runs: whatever the compositor and
        the bus send it meanwhile waits, and arrives together."""
        os.kill(self.app.pid, signal.SIGSTOP)
        wait_for(lambda: process_state(self.app.pid) == "T", timeout=30, interval=0.02,
                 what="the program to stop")
        try:
            yield
        finally:
            os.kill(self.app.pid, signal.SIGCONT)

    def snapshot(self, timeout=60, then=False):
        """Has the program (started with ZELVI_TEST_HOOKS=1) hand all it has drawn
        to the compositor, draw its MDI area afresh from the views' surfaces,
        and stop; reads the compositor's screen meanwhile.

        Returns (screen, expected, layout): expected is the MDI area in device
        pixels; layout as zelvi_e2e.screen_snapshot's, its boxes in the main
        window's own coordinates (Wayland tells a client no more). With
        then=True a second screen after it, read once the program goes on:
        what it committed last before it stopped may reach weston only when
        its loop runs again, a moment before its next timer tick."""
        # The compositor composes its next frame from the buffers the program
        # committed last, and shoots that frame.
        shoot = type(self).screenshot
        return screen_snapshot(self, os.path.join(self.tmp, "snapshot"), timeout,
                               read_screen=shoot, read_after=shoot if then else None)

    @contextlib.contextmanager
    def other_window(self, *args):
        """Another program's top-level window (weston's terminal) while the block
        runs; yields its box once shown, and returns once it is gone. With
        "--maximized" it covers the whole desktop but for its panel."""
        other = subprocess.Popen(["weston-terminal", *self.other_args(args)], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            yield wait_for(lambda: self.window("^%s$" % OTHER_TITLE), timeout=60,
                           what="the other window shown", session=self)
        finally:
            other.terminate()
            other.wait(timeout=10)
        wait_for(lambda: self.window("^%s$" % OTHER_TITLE) is None, timeout=60,
                 what="the other window gone", session=self)

    def other_args(self, args):
        return args

    def close(self):
        super().close()
        for log in (self.log, self.proto_log):
            if log:
                log.close()


class WestonSession(WaylandSession):
    """A Session whose display server is a headless weston; with input=True
    a weston in a window of a private X server, whose pointer and keyboard
    xdotool drives there (Session's own input methods), at the same
    coordinates as weston's: its window lies at the X screen's top left."""

    panel = 32

    def _start_compositor(self, size, scale, input=False):  # pylint: disable=redefined-builtin
        if input:
            width, height = (int(v) for v in size.split("x"))
            # Room beside weston's window, for the pointer to enter it from.
            self.x_display = self._start_xvfb("%dx%d" % (width + 64, height + 64), True)
        self._start_weston(size, scale)

    def _start_weston(self, size, scale):
        self._client_env("zelvi-e2e")
        width, height = size.split("x")
        self.log = open(os.path.join(self.tmp, "weston.log"), "wb")
        ini = os.path.join(self.tmp, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        backend = "headless-backend.so"
        weston_env = self.env
        if self.x_display:
            backend = "x11-backend.so"
            weston_env = dict(self.env, DISPLAY=self.x_display)
        # --debug offers the scene graph and the protocol log to weston-debug.
        self.procs.append(subprocess.Popen(
            ["weston", "--backend=" + backend, "--use-pixman", "--width=" + width,
             "--height=" + height, "--scale=%d" % scale, "--idle-time=0",
             "--socket=zelvi-e2e", "--config=" + ini, "--debug"],
            env=weston_env, stdout=self.log, stderr=subprocess.STDOUT))
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "zelvi-e2e")
        wait_for(lambda: os.path.exists(socket), timeout=30, what="weston's socket")
        wait_for(lambda: "Output 0" in self.scene_graph(), timeout=30,
                 what="weston's scene graph")
        if self.x_display:
            # Weston follows the pointer once it has entered its window.
            self.move(int(width) + 32, int(height) + 32)
            self.move(int(width) // 2, int(height) // 2)

    def desktop_shown(self):
        return len(self.views()) >= 2  # the background and the panel

    def record_protocol(self):
        """Starts keeping weston's log of every request and event; call before start()."""
        self.proto_path = os.path.join(self.tmp, "proto.log")
        self.proto_log = open(self.proto_path, "wb")
        self.procs.append(subprocess.Popen(["weston-debug", "proto"], env=self.env,
                                           stdout=self.proto_log, stderr=subprocess.STDOUT))

    def scene_graph(self):
        try:
            return subprocess.run(["weston-debug", "scene-graph"], env=self.env,
                                  capture_output=True, text=True, timeout=20).stdout
        except subprocess.TimeoutExpired:
            return ""

    def views(self):
        """Weston's mapped views: dicts with role, title, box (x, y, w, h) and
        opaque (the box the client said it covers fully, or None), in
        stacking order, topmost first."""
        views = []
        for m in re.finditer(r"View \d+ \(role ([^,]+), [^\n]*?(?:window '(.*)' of [^\n]*)?\):"
                             r"\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)"
                             r"(?:\n\s*\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\])?",
                             self.scene_graph()):
            role, title = m.group(1), m.group(2)
            x0, y0, x1, y1 = (int(m.group(i)) for i in range(3, 7))
            opaque = None
            if m.group(7):
                ox0, oy0, ox1, oy1 = (int(m.group(i)) for i in range(7, 11))
                opaque = (ox0, oy0, ox1 - ox0, oy1 - oy0)
            views.append({"role": None if role == "(null)" else role, "title": title,
                          "box": (x0, y0, x1 - x0, y1 - y0), "opaque": opaque})
        return views

    def screenshot(self):
        """The whole output as weston composes it: (width, height, RGB bytes), in
        the output's own pixels. Needs weston's --debug, which offers its
        screenshooter to clients."""
        self.shots = getattr(self, "shots", 0) + 1
        folder = os.path.join(self.tmp, "shot%d" % self.shots)
        os.makedirs(folder)
        r = subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env,
                           capture_output=True, text=True, timeout=60)
        pngs = [n for n in os.listdir(folder) if n.endswith(".png")]
        if r.returncode != 0 or len(pngs) != 1:
            raise RuntimeError("weston-screenshooter gave no picture: %s %s" % (r.stdout, r.stderr))
        png = os.path.join(folder, pngs[0])
        raw = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True,
                             check=True, timeout=60).stdout
        shutil.rmtree(folder, ignore_errors=True)
        return read_ppm(raw)


# Sway's output, in its device pixels, and its scale; no borders or title
# bars of its own, so a window's box is what its client draws; the terminal
# of the tests floats in front of the program's window, as on a desktop.
SWAY_CONFIG = """\
output %s mode %dx%d scale %d
default_border none
default_floating_border none
for_window [app_id="^org\\.freedesktop\\.weston\\.wayland-terminal$"] floating enable
"""

# Who sway runs as when the tests run as root: it refuses root.
SWAY_USER = 65534


class SwaySession(WaylandSession):
    """A Session whose display server is sway's headless backend (pixman). Sway
    sends frame callbacks only to the windows it shows: not to one on another
    workspace, nor to one under another program's fullscreen window.

    With input=True sway runs in a window of a private X server instead (its
    X11 backend), whose pointer and keyboard xdotool drives there, at the
    same coordinates as sway's: its window lies at the X screen's top left.

    Run as root, sway runs as an unprivileged user in a folder of its own;
    the program and the other clients reach its sockets by their full paths
    (root passes the folder's permissions)."""

    def _start_compositor(self, size, scale, input=False):  # pylint: disable=redefined-builtin
        width, height = (int(v) for v in size.split("x"))
        output = "HEADLESS-1"
        backend = {"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "1",
                   "WLR_LIBINPUT_NO_DEVICES": "1"}
        if input:
            # Room beside sway's window, for the pointer to enter it from.
            self.x_display = self._start_xvfb("%dx%d" % (width * scale + 64, height * scale + 64),
                                              True)
            output = "X11-1"
            backend = {"WLR_BACKENDS": "x11", "WLR_X11_OUTPUTS": "1", "DISPLAY": self.x_display}
        self.sway_dir = tempfile.mkdtemp(prefix="zelvi-e2e-sway-")
        runtime = os.path.join(self.sway_dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(self.sway_dir, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG % (output, width * scale, height * scale, scale))
        cmd = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chmod(self.sway_dir, 0o755)
            os.chmod(config, 0o644)
            os.chown(runtime, SWAY_USER, SWAY_USER)
            cmd = ["setpriv", "--reuid", str(SWAY_USER), "--regid", str(SWAY_USER),
                   "--clear-groups"] + cmd
        sway_env = dict({"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.sway_dir,
                         "XDG_RUNTIME_DIR": runtime, "WLR_RENDERER": "pixman"}, **backend)
        self.log = open(os.path.join(self.tmp, "sway.log"), "wb")
        self.procs.append(subprocess.Popen(cmd, env=sway_env, cwd=self.sway_dir,
                                           stdout=self.log, stderr=subprocess.STDOUT))

        def sockets():
            names = os.listdir(runtime)
            display = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return display and ipc and (display[0], ipc[0])
        display, ipc = wait_for(sockets, timeout=30, what="sway's sockets")
        self._client_env(os.path.join(runtime, display))
        self.env["SWAYSOCK"] = os.path.join(runtime, ipc)
        wait_for(lambda: self.swaymsg("get_outputs"), timeout=30, what="sway's output")
        if self.x_display:
            # Sway follows the pointer once it has entered its window.
            self.move(width * scale + 32, height * scale + 32)
            self.move(width * scale // 2, height * scale // 2)

    def swaymsg(self, kind, *command):
        """Sway's answer to a message (get_tree, or command with its words),
        parsed; None when it gives none."""
        try:
            r = subprocess.run(["swaymsg", "-r", "-t", kind, *command], env=self.env,
                               capture_output=True, text=True, timeout=20)
            return json.loads(r.stdout) if r.returncode == 0 else None
        except (subprocess.TimeoutExpired, ValueError):
            return None

    def command(self, *words):
        """A sway command, as a person gives with a key binding."""
        answer = self.swaymsg("command", *words)
        if not answer or not all(a.get("success") for a in answer):
            raise RuntimeError("sway refused %r: %r" % (" ".join(words), answer))

    def record_protocol(self):
        """Keeps the program's own log of the requests it makes and the events
        it gets (libwayland's), for toplevels(); call before start()."""
        self.proto_path = os.path.join(self.tmp, "proto.log")

    def start(self, *args, cwd=None):
        if not self.proto_path:
            return super().start(*args, cwd=cwd)
        self._close_pipes()
        self.proto_log = open(self.proto_path, "wb")
        self.app = subprocess.Popen([self.zelvi, *args], env=dict(self.env, WAYLAND_DEBUG="client"),
                                    cwd=cwd, stdout=subprocess.PIPE, stderr=self.proto_log)
        self.app.stderr = open(self.proto_path, "rb")  # for a wait's message should it end
        return self.app

    def views(self):
        """Sway's windows: dicts with role, title, box (x, y, w, h), opaque
        (the part its client draws), visible (whether sway shows it), pid and
        workspace, topmost first: on each workspace the fullscreen window,
        then the floating ones (the last made on top), then the tiled."""
        tree = self.swaymsg("get_tree")
        views = []

        def window(node, workspace):
            r, w = node["rect"], node["window_rect"]
            return {"role": "xdg_toplevel", "title": node.get("name"),
                    "box": (r["x"], r["y"], r["width"], r["height"]),
                    "opaque": (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"]),
                    "visible": bool(node.get("visible")), "pid": node.get("pid"),
                    "workspace": workspace, "fullscreen": node.get("fullscreen_mode", 0) != 0}

        def windows(node, workspace):
            found = []
            for child in reversed(node.get("floating_nodes", [])):
                found += windows(child, workspace)
            for child in node.get("nodes", []):
                found += windows(child, workspace)
            if node.get("pid") is not None:
                found.append(window(node, workspace))
            return found

        def walk(node):
            if node.get("type") == "workspace":
                found = windows(node, node.get("name"))
                views.extend(sorted(found, key=lambda v: not v["fullscreen"]))
                return
            for child in node.get("nodes", []):
                walk(child)
        if tree:
            walk(tree)
        return views

    def other_args(self, args):
        # Sway maximises nothing: its way to cover the desktop is fullscreen.
        return ["--fullscreen" if a == "--maximized" else a for a in args]

    def screenshot(self):
        """The whole output as sway composes it, read with grim:
        (width, height, RGB bytes), in the output's own pixels."""
        r = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True,
                           timeout=60)
        if r.returncode != 0:
            raise RuntimeError("grim gave no picture: %s" % r.stderr.decode(errors="replace"))
        return read_ppm(r.stdout)

    def close(self):
        super().close()
        shutil.rmtree(getattr(self, "sway_dir", ""), ignore_errors=True)


def centre(box):
    x, y, w, h = box
    return x + w / 2, y + h / 2


def off_centre(inner, outer):
    """How far the middle of inner lies from the middle of outer: (dx, dy)."""
    (ix, iy), (ox, oy) = centre(inner), centre(outer)
    return abs(ix - ox), abs(iy - oy)

