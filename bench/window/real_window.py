#!/usr/bin/env python3
"""Latency of the real reader window as a user meets it, read from outside.

Starts the tenseki program on an X display (run it under xvfb-run), drives it
with real key presses and clicks (xdotool) and reads the CPU time of the
tenseki process (all its threads; the browser's renderer is a process of its
own and is not counted) from /proc/PID/stat. Each action is timed until the
process has been idle for a while; the CPU figure is the time it spent.

  xvfb-run -a -s "-screen 0 1600x1000x24" bench/window/real_window.py \\
      --tenseki build/bin/tenseki --data build/sample [--runs 3] [--query 之]

Prints a table: action, CPU ms (median and each run), wall ms to idle.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
IDLE_S = 0.4      # no CPU tick for this long: the action has finished
TIMEOUT_S = 60.0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


def settle(pid, since_cpu, since_wall):
    """Waits until the process has been idle IDLE_S; returns (cpu, wall) used."""
    last = cpu_seconds(pid)
    last_change = time.monotonic()
    while time.monotonic() - since_wall < TIMEOUT_S:
        time.sleep(0.02)
        now = cpu_seconds(pid)
        if now != last:
            last, last_change = now, time.monotonic()
        elif time.monotonic() - last_change >= IDLE_S:
            break
    return last - since_cpu, last_change - since_wall


def xdo(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def window_of(pid):
    # A search can fail on a window that goes while it looks (the engine's own): again until found.
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "典籍"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.02)
    return None


def geometry(win):
    g = {}
    for line in xdo("getwindowgeometry", "--shell", win).splitlines():
        k, v = line.split("=")
        g[k] = int(v)
    return g


def run_once(args):
    # A profile of its own each time: the window starts as on a first run.
    home = tempfile.mkdtemp(prefix="tenseki-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_CACHE_HOME=home + "/cache",
               QTWEBENGINE_DISABLE_SANDBOX="1")
    results = {}
    wall0 = time.monotonic()
    proc = subprocess.Popen([args.tenseki, "--data", args.data, "-embedding"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        win = window_of(proc.pid)
        if not win:
            raise RuntimeError("the window did not appear")
        usable_wall = time.monotonic() - wall0
        cpu, _ = settle(proc.pid, 0.0, wall0)
        results["start → usable"] = (cpu, usable_wall)
        xdo("windowfocus", "--sync", win)  # no window manager under Xvfb to activate it
        g = geometry(win)

        # Search: the keyword field (Ctrl+F), the query, Enter.
        xdo("key", "ctrl+f")
        time.sleep(0.3)
        xdo("type", "--delay", "20", args.query)
        time.sleep(0.5)
        c0, w0 = cpu_seconds(proc.pid), time.monotonic()
        xdo("key", "Return")
        results[f"search {args.query} → rows"] = settle(proc.pid, c0, w0)
        if args.shot:
            subprocess.run(["convert", "x:root", args.shot], check=False)

        # The first row of the result list (the panel's list starts 277 px down).
        x = g["X"] + 60
        y = g["Y"] + args.list_top
        c0, w0 = cpu_seconds(proc.pid), time.monotonic()
        xdo("mousemove", str(x), str(y), "click", "1")
        results["row → hit page"] = settle(proc.pid, c0, w0)

        # A page turn: 一覧 › 次の頁へ by its access keys.
        c0, w0 = cpu_seconds(proc.pid), time.monotonic()
        xdo("key", "alt+l", "n")
        results["page turn"] = settle(proc.pid, c0, w0)
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    return results


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tenseki", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--query", default="之")
    p.add_argument("--shot", help="a screenshot after the search (to check --list-top)")
    p.add_argument("--list-top", type=int, default=400,
                   help="pixels from the window's top to the first result row")
    args = p.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no X display: run under xvfb-run")
    runs = [run_once(args) for _ in range(args.runs)]
    print(f"{'action':<22} {'CPU ms (median)':>16}  {'runs':<24} {'wall ms':>8}")
    for action in runs[0]:
        cpus = [r[action][0] * 1000 for r in runs]
        walls = [r[action][1] * 1000 for r in runs]
        print(f"{action:<22} {statistics.median(cpus):>16.0f}  "
              f"{' '.join(f'{c:.0f}' for c in cpus):<24} {statistics.median(walls):>8.0f}")


if __name__ == "__main__":
    main()
