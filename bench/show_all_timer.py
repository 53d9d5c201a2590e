#!/usr/bin/python3
"""Times showing every hidden note at once, under the X server in DISPLAY.

Spawns the program, waits for its main window (a window of --size) and for the program to be
quiet, then clicks, through XTEST as a user would, at --click X,Y of the main window (the
"show all" button) and stops when --count windows of the process titled --count-title have
been mapped. With --quit it then times the program's end after SIGTERM, as map_timer.py does.
Prints one line of key=value pairs: show_ms from the click to the last map, show_cpu_ms the
process's CPU time in that span.

Debian's python3 is named on purpose: python3-xlib is a Debian package.
"""
import argparse
import os
import subprocess
import sys
import time

from action_timer import Desk
from map_timer import MapWatcher, parse_size, print_result, read_cpu_ticks, record_quit, stop_process, wait_quiet


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", required=True, help="size WxH of the main window")
    parser.add_argument("--click", required=True, help="X,Y inside the main window to click")
    parser.add_argument("--count-title", required=True)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=300.0)
    parser.add_argument("--quit", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    click_x, click_y = (int(part) for part in args.click.split(","))

    watcher = MapWatcher()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first, _, counted = watcher.wait(process.pid, parse_size(args.size), None, None, 0,
                                         start + args.timeout)
        if first is None:
            print("error=no_main_window")
            return 1
        if counted:
            print(f"error=shown_before_click counted={counted}")
            return 1
        wait_quiet(process.pid, time.perf_counter() + 60)
        desk = Desk(watcher)
        main_window = watcher.first_window
        desk.activate(main_window)
        x, y = desk.origin(main_window)
        ticks_before = read_cpu_ticks(process.pid)
        clicked = time.perf_counter()
        desk.click(x + click_x, y + click_y)
        first, done_at, counted = watcher.wait(process.pid, None, None, None, args.count,
                                               clicked + args.timeout, count_title=args.count_title,
                                               have_first=True)
        if done_at is None:
            print(f"error=timeout counted={counted}")
            return 1
        ticks = read_cpu_ticks(process.pid) - ticks_before
        result = {"show_ms": f"{(done_at - clicked) * 1000:.1f}",
                  "show_cpu_ms": f"{ticks * 1000 / os.sysconf('SC_CLK_TCK'):.0f}"}
        if args.quit:
            record_quit(process, result)
        print_result(result)
        return 0
    finally:
        stop_process(process)


if __name__ == "__main__":
    sys.exit(main())
