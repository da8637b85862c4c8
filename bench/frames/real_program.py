#!/usr/bin/env python3
"""The real program's cost, as a user runs it, beside zelvi_bench_frames.

    real_program.py ZELVI SECONDS [WIDTHxHEIGHT] [STARS] [PERIOD_MS]

Starts the built zelvi on the display in DISPLAY (bench/run_frames.sh starts
Xvfb with openbox), sets the star count and the timer period through the
Density and Velocity dialogs, maximises the star window inside the main
window with the child's window menu, and sizes the main window so that the
star area is WIDTHxHEIGHT. Then it reads, over SECONDS, the CPU time of the
program and of the display server (DISPLAY_SERVER_PID) from the scheduler's
figures in /proc, and the program's own step times (the zelvi.view.timing
debug messages), running and then paused (Stars > Pause), so that what the
frame around the view costs shows apart from the steps. The figures are
reports: nothing here fails on a slow machine.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TIMING = re.compile(r"view (\d+)x(\d+), (\d+) stars: (\d+) steps, step median ([\d.]+) us")


def run(*cmd, check=False):
    return subprocess.run(list(cmd), capture_output=True, text=True, timeout=30, check=check)


def cpu_seconds(pid):
    """Run time of every thread of a process, from the scheduler, in seconds."""
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return 0.0
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total * 1e-9


def wait_window(name, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        ids = run("xdotool", "search", "--onlyvisible", "--name", name).stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.1)
    raise RuntimeError("no window named %s" % name)


def key(*keys):
    run("xdotool", "key", "--delay", "60", *keys)


def activate(wid):
    run("xdotool", "windowactivate", "--sync", wid)


def dialog(main, keys, title, value):
    activate(main)
    key(*keys)
    wid = wait_window("^%s$" % title)
    activate(wid)
    key("ctrl+a")
    run("xdotool", "type", "--delay", "50", str(value))
    key("Return")
    deadline = time.time() + 60
    while run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title).stdout.split():
        if time.time() > deadline:
            raise RuntimeError("the %s dialog stays open" % title)
        time.sleep(0.1)


class Log:
    """The program's standard error, read as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def timings(self):
        with open(self.path, errors="replace") as f:
            f.seek(self.offset)
            text = f.read()
            self.offset = f.tell()
        return [tuple(float(v) for v in m.groups()) for m in TIMING.finditer(text)]

    def wait_timing(self, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            t = self.timings()
            if t:
                return t[-1]
            time.sleep(0.2)
        return None


def measure(pid, server, log, seconds):
    time.sleep(0.7)
    log.timings()  # what came before is not counted
    cpu0, x0, t0 = cpu_seconds(pid), cpu_seconds(server) if server else 0, time.time()
    time.sleep(seconds)
    wall = time.time() - t0
    cpu = cpu_seconds(pid) - cpu0
    time.sleep(0.2)  # the server may still be drawing what it was sent
    x = (cpu_seconds(server) - x0) if server else 0
    # Two-second windows: the steps of the ones that ended inside the run.
    timings = log.timings()
    steps = sum(t[3] for t in timings)
    window = 2.0 * len(timings)
    medians = sorted(t[4] for t in timings)
    return {
        "steps": steps / window if window else 0,
        "program": cpu / wall,
        "server": x / wall,
        "step_us": medians[len(medians) // 2] if medians else 0,
    }


def report(what, f):
    cores = f["program"] + f["server"]
    ms = cores * 1e3 / f["steps"] if f["steps"] else 0
    print("%-38s %9.1f %9s %8.4f %8.4f %8.4f %9.4f %7s %8s   step %.1f us"
          % (what, f["steps"], "-", f["program"], f["server"], cores, ms, "-", "", f["step_us"]))
    sys.stdout.flush()


def start(zelvi):
    """The program in a home of its own, its step times logged: the process,
    that folder and the path of its log."""
    tmp = tempfile.mkdtemp(prefix="zelvi-bench-")
    env = dict(os.environ)
    env.update({
        "HOME": tmp,
        "XDG_CONFIG_HOME": os.path.join(tmp, "config"),
        "XDG_DATA_HOME": os.path.join(tmp, "data"),
        "XDG_CACHE_HOME": os.path.join(tmp, "cache"),
        "QT_LOGGING_RULES": "zelvi.view.timing.debug=true",
    })
    env.pop("ZELVI_TEST_HOOKS", None)
    log_path = os.path.join(tmp, "stderr.txt")
    with open(log_path, "w") as err:
        app = subprocess.Popen([zelvi], env=env, stdout=subprocess.DEVNULL, stderr=err)
    return app, tmp, log_path


def stop(app, tmp):
    """Ends the program that start() began and removes its folder."""
    app.terminate()
    try:
        app.wait(timeout=10)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
    shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    zelvi, seconds = sys.argv[1], float(sys.argv[2])
    width, height = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "640x480").split("x"))
    stars = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    period = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    if not shutil.which("xdotool"):
        print("(no real-program run: install xdotool)")
        return 0
    server = int(os.environ.get("DISPLAY_SERVER_PID", "0") or 0)
    app, tmp, log_path = start(zelvi)
    try:
        log = Log(log_path)
        main_wid = wait_window("^Zelvi - Zelvi1$")
        dialog(main_wid, ("alt+s", "d"), "Star Density", stars)
        dialog(main_wid, ("alt+s", "v"), "Star Velocity", period)
        # The child's window menu (Alt+-), Maximize.
        activate(main_wid)
        key("alt+minus", "x")
        # Size the main window until the star area is what was asked for.
        run("xdotool", "windowsize", "--sync", main_wid, str(width + 40), str(height + 120))
        seen = None
        for _ in range(4):
            time.sleep(0.5)
            log.timings()
            t = log.wait_timing()
            if not t:
                break
            seen = (int(t[0]), int(t[1]))
            if seen == (width, height):
                break
            geometry = run("xdotool", "getwindowgeometry", "--shell", main_wid).stdout
            size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            run("xdotool", "windowsize", "--sync", main_wid,
                str(int(size["WIDTH"]) + width - seen[0]),
                str(int(size["HEIGHT"]) + height - seen[1]))
        if seen is None:
            print("(no step times from the program: is it the build with zelvi.view.timing?)")
            return 1
        label = "program %dx%d %d stars %d ms, maximised" % (seen[0], seen[1], stars, period)
        report(label, measure(app.pid, server, log, seconds))
        activate(main_wid)
        key("alt+s", "p")  # Stars > Pause: the frame without the steps
        paused = measure(app.pid, server, log, seconds)
        paused["steps"] = 0
        report("  same, paused", paused)
    finally:
        stop(app, tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
