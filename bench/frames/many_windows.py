#!/usr/bin/env python3
"""Many star windows at the timer's pace, in the real program.

    many_windows.py ZELVI SECONDS [COUNTS] [STARS] [PERIOD_MS]

Starts the built zelvi on the display in DISPLAY, sizes its main window to
the whole screen, and grows the number of star windows through the counts
(comma-separated, default 1,10,25,50,64,100): each new window is opened with
Window > New Window and set through the Density and Velocity dialogs (default
50 stars at 1 ms), then Window > Tile lays them all out. At each count it
reads, over SECONDS, the CPU time of the program and of the display server
(DISPLAY_SERVER_PID), the program's wake-ups (context switches of its main
thread) and each view's steps (the zelvi.view.timing debug messages), and at
the end it fits the cost of one more window. With ZELVI_PERF_DIR set, each
count is then recorded for as long again with `perf record` into
ZELVI_PERF_DIR/windows-COUNT.data (call graphs by frame pointers, or as
ZELVI_PERF_CALL_GRAPH says, e.g. dwarf). The figures are reports: nothing here
fails on a slow machine.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from real_program import (Log, activate, cpu_seconds, dialog, run, start, stop,  # noqa: E402
                          wait_window)


def wakeups(pid):
    """Context switches of the main thread: each is a wake-up of the loop."""
    total = 0
    try:
        with open("/proc/%d/task/%d/status" % (pid, pid)) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    except OSError:
        pass
    return total


def measure(pid, server, log, seconds):
    # Each view's two-second windows that end from now on began after the tiling.
    time.sleep(2.1)
    log.timings()  # what came before is not counted
    cpu0, x0, w0 = cpu_seconds(pid), cpu_seconds(server) if server else 0, wakeups(pid)
    t0 = time.time()
    time.sleep(seconds)
    wall = time.time() - t0
    cpu = cpu_seconds(pid) - cpu0
    woke = wakeups(pid) - w0
    time.sleep(0.2)  # the server may still be drawing what it was sent
    x = (cpu_seconds(server) - x0) if server else 0
    timings = log.timings()
    medians = sorted(t[4] for t in timings)
    sizes = {}
    for t in timings:
        sizes[(t[0], t[1])] = sizes.get((t[0], t[1]), 0) + 1
    per_view = sorted(t[3] / 2.0 for t in timings)
    return {
        "program": cpu / wall,
        "server": x / wall,
        "wakeups": woke / wall,
        # Two-second windows of each view: steps a second a view.
        "steps": sum(per_view) / len(per_view) if per_view else 0,
        "least": per_view[0] if per_view else 0,
        "step_us": medians[len(medians) // 2] if medians else 0,
        "size": max(sizes, key=sizes.get) if sizes else (0, 0),
    }


def slope(points):
    """Least squares: the rise of y per x."""
    n = len(points)
    if n < 2:
        return 0.0
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    return sum((p[0] - mx) * (p[1] - my) for p in points) / sxx if sxx else 0.0


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    zelvi, seconds = sys.argv[1], float(sys.argv[2])
    counts = [int(c) for c in (sys.argv[3] if len(sys.argv) > 3 else "1,10,25,50,64,100").split(",")]
    stars = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    period = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    if not shutil.which("xdotool"):
        print("(no many-windows run: install xdotool)")
        return 0
    server = int(os.environ.get("DISPLAY_SERVER_PID", "0") or 0)
    app, tmp, log_path = start(zelvi)
    print("%-34s %9s %8s %8s %8s %9s %9s %8s" % (
        "windows of %d stars at %d ms" % (stars, period), "steps/s", "least", "program",
        "server", "cores", "wakeups/s", "step us"))
    sys.stdout.flush()
    points = []
    try:
        log = Log(log_path)
        main_wid = wait_window("^Zelvi - Zelvi1$")
        run("xdotool", "windowmove", "--sync", main_wid, "0", "0")
        run("xdotool", "windowsize", "--sync", main_wid, "100%", "100%")
        windows = 0
        for count in counts:
            while windows < count:
                if windows:
                    activate(main_wid)
                    run("xdotool", "key", "alt+w", "n")  # Window > New Window
                    time.sleep(0.1)
                dialog(main_wid, ("alt+s", "d"), "Star Density", stars)
                dialog(main_wid, ("alt+s", "v"), "Star Velocity", period)
                windows += 1
            activate(main_wid)
            run("xdotool", "key", "alt+w", "t")  # Window > Tile
            f = measure(app.pid, server, log, seconds)
            cores = f["program"] + f["server"]
            points.append((count, cores, f["steps"]))
            print("%-34s %9.1f %8.1f %8.4f %8.4f %8.4f %9.0f %8.1f" % (
                "%d tiled, %dx%d each" % (count, f["size"][0], f["size"][1]), f["steps"],
                f["least"], f["program"], f["server"], cores, f["wakeups"], f["step_us"]))
            sys.stdout.flush()
            perf_dir = os.environ.get("ZELVI_PERF_DIR")
            if perf_dir and shutil.which("perf"):
                graph = os.environ.get("ZELVI_PERF_CALL_GRAPH", "fp")
                run("perf", "record", "-q", "--call-graph", graph, "-F", "1000", "-p", str(app.pid), "-o",
                    os.path.join(perf_dir, "windows-%d.data" % count), "--", "sleep", str(seconds))
    finally:
        stop(app, tmp)
    per_window = slope([(p[0], p[1]) for p in points])
    ticks = sum(p[2] for p in points) / len(points) if points else 0
    print("one more window: %.2f ms a second, %.2f us a tick (at %.0f steps a second a view)"
          % (per_window * 1e3, per_window * 1e6 / ticks if ticks else 0, ticks))
    return 0


if __name__ == "__main__":
    sys.exit(main())
