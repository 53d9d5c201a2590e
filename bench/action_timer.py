#!/usr/bin/python3
"""Measures the program's CPU time per user action on the X server in DISPLAY.

Spawns the program, waits for its main window (--size) and for --count note windows (windows
of the process titled --count-title, whatever their size), brings one note forward and then,
through the XTEST extension, as a user would:

  title  types into the note's title (a letter, then BackSpace, alternately),
  text   types into the note's text the same way,
  drag   presses on the note's header and moves the pointer one pixel per step.

and, with --idle S, the CPU time used over S seconds while nothing happens, first with the
main window active (no text field has the keyboard focus: idle_pct), then with the cursor in
the note's text (idle_text_pct: the cursor blinks).

Before each action the program must be idle (its main thread asleep), so no two actions meet
in one event-loop turn and no mouse motion is folded into another. The CPU time is the whole
process's (utime + stime of /proc/<pid>/stat, every thread) from just before the first action
of a kind to the moment the program is idle after the last; it is divided by the number of
actions. The save that a burst of edits schedules runs once, after the debounce that follows
the last action; it is measured apart (the --tail seconds after the burst) and reported as
<kind>_tail_ms, not spread over the actions. With --server-pid, the X server's CPU time over
the same span is reported as <kind>_server_ms per action: moving a window costs the server more
the more windows lie beneath it, and on a machine with few cores that work also slows the
program's own threads, so a figure that grows with the notes on screen can be the server's.

Prints one line of key=value pairs. Debian's python3 is named on purpose: python3-xlib is a
Debian package.
"""
import argparse
import os
import subprocess
import sys
import time

from Xlib import X, XK
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from map_timer import MapWatcher, parse_size, print_result, read_cpu_ticks, read_rss_kib, stop_process, wait_quiet

HEADER_H = 38  # the note's header; a press above this line starts a drag


def main_thread_state(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def wait_idle(pid, deadline):
    """Waits until the program's main thread has been asleep at three reads 2 ms apart."""
    quiet = 0
    while quiet < 3 and time.perf_counter() < deadline:
        quiet = quiet + 1 if main_thread_state(pid) == "S" else 0
        time.sleep(0.002)


class Desk:
    def __init__(self, watcher):
        self.disp = watcher.disp
        self.root = watcher.root
        self.active_atom = self.disp.intern_atom("_NET_ACTIVE_WINDOW")

    def origin(self, window):
        spot = self.root.translate_coords(window, 0, 0)
        return spot.x, spot.y

    def rect(self, window):
        x, y = self.origin(window)
        geometry = window.get_geometry()
        return x, y, geometry.width, geometry.height

    def active(self):
        prop = self.root.get_full_property(self.active_atom, X.AnyPropertyType)
        return int(prop.value[0]) if prop and len(prop.value) else 0

    def activate(self, window):
        """Makes the window the active one, raised and with the keyboard focus; False when the
        window manager did not do so within 5 s."""
        for _ in range(50):
            if self.active() == window.id:
                return True
            # Source 2: a pager asks, which the window manager obeys without its focus rules.
            message = xevent.ClientMessage(window=window, client_type=self.active_atom,
                                           data=(32, [2, X.CurrentTime, 0, 0, 0]))
            mask = X.SubstructureRedirectMask | X.SubstructureNotifyMask
            self.root.send_event(message, event_mask=mask)
            self.disp.sync()
            time.sleep(0.1)
        return self.active() == window.id

    def under(self, x, y, window):
        """Whether the pointer at (x, y) of the screen is over `window` (or one of its children),
        not over a window that covers it."""
        self.move(x, y)
        current = self.root
        while True:
            child = current.query_pointer().child
            if not child:
                return False
            if child.id == window.id:
                return True
            current = child

    def move(self, x, y):
        xtest.fake_input(self.disp, X.MotionNotify, x=x, y=y)
        self.disp.sync()

    def button(self, press):
        xtest.fake_input(self.disp, X.ButtonPress if press else X.ButtonRelease, 1)
        self.disp.sync()

    def click(self, x, y):
        self.move(x, y)
        self.button(True)
        self.button(False)

    def key(self, name):
        code = self.disp.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.disp, X.KeyPress, code)
        xtest.fake_input(self.disp, X.KeyRelease, code)
        self.disp.sync()


def run_burst(pid, actions, max_seconds, act, gap, server_pid=None):
    """Runs act(i) up to `actions` times (fewer when max_seconds pass first), each after the
    program went idle; returns (actions done, CPU ticks used, the X server's CPU ticks over the
    same span or None)."""
    deadline = time.perf_counter() + max_seconds
    wait_idle(pid, deadline + 30)
    before = read_cpu_ticks(pid)
    server_before = read_cpu_ticks(server_pid) if server_pid else None
    done = 0
    while done < actions and (done < 5 or time.perf_counter() < deadline):
        act(done)
        done += 1
        time.sleep(gap)
        wait_idle(pid, time.perf_counter() + 30)
    server_ticks = read_cpu_ticks(server_pid) - server_before if server_pid else None
    return done, read_cpu_ticks(pid) - before, server_ticks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", default="320x480", help="size WxH of the main window")
    parser.add_argument("--count-title", default="Wispen", help="title of the note windows")
    parser.add_argument("--count", type=int, required=True, help="note windows to wait for")
    parser.add_argument("--target", type=int, default=0,
                        help="index, in map order, of the note to act on (default 0)")
    parser.add_argument("--actions", type=int, default=100, help="actions of each kind")
    parser.add_argument("--max-seconds", type=float, default=30.0,
                        help="stop a kind after this long (and at least 5 actions)")
    parser.add_argument("--gap", type=float, default=0.01, help="pause after each action, s")
    parser.add_argument("--tail", type=float, default=3.0,
                        help="seconds after a burst in which the debounced save runs")
    parser.add_argument("--kinds", default="title,text,drag", help="actions, or none")
    parser.add_argument("--idle", type=float, default=0.0,
                        help="seconds of idle measurement, unfocused and in a text field")
    parser.add_argument("--server-pid", type=int,
                        help="the X server's process: its CPU time per action is reported too")
    parser.add_argument("--timeout", type=float, default=900.0)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")

    watcher = MapWatcher()
    desk = Desk(watcher)
    tick_ms = 1000 / os.sysconf("SC_CLK_TCK")
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid = process.pid
    try:
        notes = []
        original = watcher.window_title

        # Remember the note windows as they are counted, in map order.
        def title_and_keep(window):
            title = original(window)
            if title == args.count_title:
                notes.append(window)
            return title

        watcher.window_title = title_and_keep
        first, done_at, counted = watcher.wait(pid, parse_size(args.size), None, None, args.count,
                                               start + args.timeout, 0, args.count_title)
        if first is None or done_at is None:
            print(f"error=timeout counted={counted}")
            return 1
        result = {"load_ms": f"{(done_at - start) * 1000:.0f}"}
        wait_quiet(pid, time.perf_counter() + 300)

        # A note in text mode (the benchmark's notes are in creation order, which is the order
        # of their window ids, and every fourth one is a checklist) that the main window does
        # not cover; activating it raises it over the other notes. The main window is first
        # moved to the screen's lower right corner, where the window manager may not have put it.
        notes[:] = sorted((w for w in notes if not watcher.is_override_redirect(w)), key=lambda w: w.id)
        screen = watcher.disp.screen()
        main_window = watcher.first_window
        _, _, mw, mh = desk.rect(main_window)
        main_window.configure(x=screen.width_in_pixels - mw - 10, y=screen.height_in_pixels - mh - 40)
        watcher.disp.sync()
        time.sleep(0.3)
        mx, my, mw, mh = desk.rect(main_window)
        note = None
        for index in list(range(args.target, len(notes))) + list(range(args.target)):
            x, y, w, h = desk.rect(notes[index])
            if index % 4 != 3 and (x >= mx + mw + 8 or x + w + 8 <= mx or y >= my + mh + 8 or y + h + 8 <= my):
                note = notes[index]
                break
        if note is None or not desk.activate(note):
            print("error=no_note_to_act_on")
            return 1
        time.sleep(0.3)
        wait_idle(pid, time.perf_counter() + 30)
        x, y = desk.origin(note)
        spots = {"title": (x + 70, y + HEADER_H // 2), "text": (x + 60, y + HEADER_H + 30)}
        for spot in list(spots.values()) + [(x + 5, y + HEADER_H // 2)]:
            if not desk.under(*spot, note):
                print("error=note_covered")
                return 1
        if args.idle > 0:
            def idle_pct():
                time.sleep(1.0)
                wait_idle(pid, time.perf_counter() + 30)
                before = read_cpu_ticks(pid)
                time.sleep(args.idle)
                return f"{(read_cpu_ticks(pid) - before) * tick_ms / 10 / args.idle:.3f}"

            if not desk.activate(watcher.first_window):
                print("error=main_window_not_activated")
                return 1
            result["idle_pct"] = idle_pct()
            desk.activate(note)
            time.sleep(0.3)
            desk.click(*spots["text"])
            result["idle_text_pct"] = idle_pct()
        for kind in [k for k in args.kinds.split(",") if k and k != "none"]:
            if kind in spots:
                desk.click(*spots[kind])
                time.sleep(0.2)
                desk.key("End")
                time.sleep(0.2)
                act = lambda i: desk.key("a" if i % 2 == 0 else "BackSpace")
            elif kind == "drag":
                x, y = desk.origin(note)
                hold = (x + 5, y + HEADER_H // 2)
                desk.move(*hold)
                desk.button(True)
                time.sleep(0.2)
                act = lambda i: desk.move(hold[0] + (1 if i % 2 == 0 else 0), hold[1])
            else:
                parser.error(f"unknown kind {kind}")
            if not wait_quiet(pid, time.perf_counter() + 120):
                print(f"error=never_quiet_before_{kind}")
                return 1
            done, ticks, server_ticks = run_burst(pid, args.actions, args.max_seconds, act, args.gap,
                                                  args.server_pid)
            if kind == "drag":
                desk.button(False)
            before_tail = read_cpu_ticks(pid)
            time.sleep(args.tail)
            wait_idle(pid, time.perf_counter() + 30)
            result[f"{kind}_n"] = str(done)
            result[f"{kind}_ms"] = f"{ticks * tick_ms / done:.2f}"
            if server_ticks is not None:
                result[f"{kind}_server_ms"] = f"{server_ticks * tick_ms / done:.2f}"
            result[f"{kind}_tail_ms"] = f"{(read_cpu_ticks(pid) - before_tail) * tick_ms:.0f}"
        result["rss_kib"] = str(read_rss_kib(pid))
        print_result(result)
        return 0
    finally:
        stop_process(process)


if __name__ == "__main__":
    sys.exit(main())
