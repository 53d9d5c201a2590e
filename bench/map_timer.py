#!/usr/bin/python3
"""Times a program from its spawn to the first map of its window, under the X server in DISPLAY.

Listens on the root window for windows being created, follows each one, and stops at the first
MapNotify of a window that belongs to the spawned process (by _NET_WM_PID) and has the wanted
size. With --count-title (and/or --count-size) it waits further, until that many more windows
of the process with that title (and/or size) have been mapped: the notes, whatever their size.
Windows that no window manager manages (override-redirect: the tray icon, menus) never count.
Then it can wait for the program to settle and report its resident memory,
or measure the CPU time it uses while idle, and with --quit time its end: from SIGTERM, once
the program has been quiet for a second, to the end of the process. Prints one line of
key=value pairs.

Debian's python3 is named on purpose: python3-xlib is a Debian package.
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.error import XError


def parse_size(text):
    if not text:
        return None
    width, height = text.lower().split("x")
    return int(width), int(height)


def read_rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def read_cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        # The command name may hold spaces; the fields after it are fixed.
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


class MapWatcher:
    def __init__(self):
        self.disp = display.Display()
        self.root = self.disp.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.pid_atom = self.disp.intern_atom("_NET_WM_PID")
        self.name_atom = self.disp.intern_atom("_NET_WM_NAME")
        self.utf8_atom = self.disp.intern_atom("UTF8_STRING")
        self.first_window = None
        self.disp.sync()

    def window_pid(self, window):
        try:
            prop = window.get_full_property(self.pid_atom, X.AnyPropertyType)
        except XError:
            return None
        return int(prop.value[0]) if prop and len(prop.value) else None

    def window_title(self, window):
        try:
            prop = window.get_full_property(self.name_atom, self.utf8_atom)
            if prop and prop.value:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
            name = window.get_wm_name()
        except XError:
            return None
        return name.decode("latin-1") if isinstance(name, bytes) else name

    def is_override_redirect(self, window):
        # Tray icons, menus and tooltips are windows of the process too, but no window manager
        # manages them; the program's own windows it does.
        try:
            return bool(window.get_attributes().override_redirect)
        except XError:
            return True

    def window_size(self, window):
        try:
            geometry = window.get_geometry()
        except XError:
            return None
        return geometry.width, geometry.height

    def is_viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except XError:
            return False

    def follow(self, window):
        # The window manager reparents client windows, after which the root no longer sees
        # their maps; listening on the window itself keeps them in view.
        try:
            window.change_attributes(event_mask=X.StructureNotifyMask)
        except XError:
            pass

    def wait(self, pid, size, min_size, count_size, count, deadline, max_rss_kib=0, count_title=None,
             have_first=False):
        """Returns (first map time, time the count was reached, windows counted), the times as
        perf_counter values. Gives up, returning "memory" as the count time, when the
        program's resident memory passes max_rss_kib.

        The first window of the wanted size is the main one; after it, every window of the
        process is counted whose title is count_title (when given) and whose size is
        count_size (when given), so that with a title alone windows of any size count. With
        have_first the main window is already on screen, and every window of the process counts."""
        first = time.perf_counter() if have_first else None
        counted = 0
        seen = set()
        followed = {}
        done_at = None
        counting = count_size is not None or count_title is not None
        fd = self.disp.fileno()

        def consider(window, now):
            nonlocal first, counted, done_at
            if window.id in seen:
                return
            # Only mapped windows come here; one without the process's id (another program's,
            # or a window manager's frame, which has none) is no longer looked at.
            if self.window_pid(window) != pid:
                followed.pop(window.id, None)
                return
            seen.add(window.id)
            followed.pop(window.id, None)
            got = self.window_size(window)
            if got is None:
                return
            if first is None and (size is None or got == size) and (
                    min_size is None or (got[0] >= min_size[0] and got[1] >= min_size[1])):
                first = now
                self.first_window = window
            elif counting and (count_size is None or got == count_size) and (
                    count_title is None or self.window_title(window) == count_title) and (
                    not self.is_override_redirect(window)):
                counted += 1
                if counted >= count:
                    done_at = now

        last_sweep = time.perf_counter()
        while time.perf_counter() < deadline:
            if not self.disp.pending_events():
                select.select([fd], [], [], 0.05)
                if max_rss_kib and read_rss_kib(pid) > max_rss_kib:
                    return first, "memory", counted
                # A window the window manager mapped before this watcher had asked for its
                # events never reports its map; a quiet moment looks for such windows, so a
                # count is never left one short. Their time is the time they were found.
                now = time.perf_counter()
                if not self.disp.pending_events() and followed and now - last_sweep > 0.25:
                    last_sweep = now
                    for window in list(followed.values()):
                        if self.is_viewable(window):
                            consider(window, now)
            while self.disp.pending_events():
                event = self.disp.next_event()
                if event.type == X.CreateNotify:
                    self.follow(event.window)
                    followed[event.window.id] = event.window
                    self.disp.flush()
                    continue
                if event.type == X.DestroyNotify:
                    followed.pop(event.window.id, None)
                    continue
                if event.type != X.MapNotify:
                    continue
                consider(event.window, time.perf_counter())
            if first is not None and (not counting or done_at is not None):
                return first, done_at, counted
        return first, done_at, counted


def wait_quiet(pid, deadline, span=1.0):
    """Waits until the program used no CPU at all for `span` seconds. With many windows the
    window manager goes on focusing and raising them for seconds after the last one is mapped,
    and each of those turns costs the program work in between short sleeps; a measurement
    started then would count that work as its own."""
    last = read_cpu_ticks(pid)
    still_since = time.perf_counter()
    while time.perf_counter() < deadline:
        time.sleep(0.1)
        now = read_cpu_ticks(pid)
        if now != last:
            last = now
            still_since = time.perf_counter()
        elif time.perf_counter() - still_since >= span:
            return True
    return False


def time_quit(process, quiet_timeout=60.0):
    """Once the program has been quiet for a second, asks it to end as the system does at
    shutdown (SIGTERM) and returns the milliseconds until the process has ended, or None when
    it did not end within 30 s."""
    wait_quiet(process.pid, time.perf_counter() + quiet_timeout)
    start = time.perf_counter()
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        return None
    return (time.perf_counter() - start) * 1000


def record_quit(process, result):
    """Adds the time from SIGTERM to the process's end to `result` as quit_ms."""
    quit_ms = time_quit(process)
    result["quit_ms"] = "timeout" if quit_ms is None else f"{quit_ms:.1f}"


def print_result(result):
    """The one line a timer prints: every measurement as key=value."""
    print(" ".join(f"{key}={value}" for key, value in result.items()))


def stop_process(process):
    """Asks the program to end, and ends it when it has not done so within 5 s."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", help="size WxH of the window to wait for, e.g. 320x480")
    parser.add_argument("--min-size", help="or any window at least this big")
    parser.add_argument("--count-size", help="then wait for --count windows of this size")
    parser.add_argument("--count-title", help="or of this title, whatever their size")
    parser.add_argument("--count", type=int, default=0)
    parser.add_argument("--settle", type=float, default=0.0,
                        help="seconds to wait after the map before reading the memory")
    parser.add_argument("--idle", type=float, default=0.0,
                        help="then seconds over which to measure CPU time")
    parser.add_argument("--quit", action="store_true",
                        help="then time the program's end after SIGTERM (quit_ms)")
    parser.add_argument("--timeout", type=float, default=300.0)
    parser.add_argument("--max-rss-mib", type=int, default=0,
                        help="stop the program when its resident memory passes this")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")

    watcher = MapWatcher()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first, done_at, counted = watcher.wait(
            process.pid, parse_size(args.size), parse_size(args.min_size),
            parse_size(args.count_size), args.count, start + args.timeout, args.max_rss_mib * 1024,
            args.count_title)
        if done_at == "memory":
            print(f"error=memory after_s={time.perf_counter() - start:.1f} counted={counted}")
            return 1
        if first is None or ((args.count_size or args.count_title) and done_at is None):
            print(f"error=timeout counted={counted}")
            return 1
        result = {"map_ms": f"{(first - start) * 1000:.1f}"}
        if done_at is not None:
            result["all_ms"] = f"{(done_at - start) * 1000:.1f}"
            # The process's own CPU time up to its last counted window.
            result["all_cpu_ms"] = f"{read_cpu_ticks(process.pid) * 1000 / os.sysconf('SC_CLK_TCK'):.0f}"
        if args.settle > 0:
            time.sleep(args.settle)
            result["rss_kib"] = str(read_rss_kib(process.pid))
        if args.idle > 0:
            ticks_per_s = os.sysconf("SC_CLK_TCK")
            before = read_cpu_ticks(process.pid)
            time.sleep(args.idle)
            used = read_cpu_ticks(process.pid) - before
            result["cpu_ms"] = f"{used * 1000 / ticks_per_s:.0f}"
            result["cpu_pct"] = f"{used / ticks_per_s / args.idle * 100:.3f}"
        if args.quit:
            record_quit(process, result)
        print_result(result)
        return 0
    finally:
        stop_process(process)


if __name__ == "__main__":
    sys.exit(main())
