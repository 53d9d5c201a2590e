#!/usr/bin/python3
"""Prints the table of `make bench` from the "name value" lines that bench/run.sh collected."""
import argparse
import statistics
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--runs", type=int)
    parser.add_argument("--idle", type=float)
    parser.add_argument("--build")
    parser.add_argument("--program-build", help="the tree whose wispen and in-process benchmarks ran")
    args = parser.parse_args()

    samples = {}
    failures = {}
    with open(args.results) as results:
        for line in results:
            parts = line.split()
            if parts and parts[0] == "load1000_failed":
                failures[parts[0]] = parts[1] if len(parts) > 1 else "?"
            elif len(parts) == 2 and parts[1]:
                samples.setdefault(parts[0], []).append(float(parts[1]))

    def median(name):
        values = samples.get(name)
        return statistics.median(values) if values else None

    build = args.build
    program_build = args.program_build or build
    desk = "source scripts/desktop.sh; desktop_start; "
    data = f"{build}/bench/make_data_folder $APPDATA/Wispen {{n}} $((20000+RANDOM%20000)); "
    timer = "/usr/bin/python3 bench/map_timer.py"
    start_cmd = desk + data + timer + " --size 320x480 {wait}--settle 2 -- {prog}"
    qtest = f"QT_QPA_PLATFORM=offscreen {program_build}/bench/{{exe}} {{fn}}:{{n}} -iterations 10"

    rows = []

    def notes_wait(notes):
        return f"--count-title Wispen --count {notes} " if notes else ""

    def row(what, value, unit, baseline, target, met, command):
        rows.append((what, value, unit, baseline, target, met, command))

    def fmt(value, digits=1):
        return "-" if value is None else f"{value:.{digits}f}"

    def check(ok):
        return "-" if ok is None else ("met" if ok else "MISSED")

    floor_map = median("floor_map")
    n = len(samples.get("floor_map", []))
    for notes, limit in ((0, 1.3), (100, 3.0)):
        value = median(f"wispen{notes}_map")
        ratio = value / floor_map if value and floor_map else None
        row(f"Start-up to main window mapped, {notes} notes (median of {n})", fmt(value), "ms",
            f"floor {fmt(floor_map)} ms", f"<= {limit} x floor",
            f"{check(None if ratio is None else ratio <= limit)} ({fmt(ratio, 2)} x)",
            start_cmd.format(n=notes, prog=f"{program_build}/wispen", wait=notes_wait(notes)))
    # The floor of a start-up that ends with 100 windows on screen is the floor's window and 100
    # plain windows of a note's size: the window manager maps them at its own pace.
    value = median("wispen100_all")
    many100 = median("many100_all")
    ratio = value / many100 if value and many100 else None
    row(f"Start-up to the last of 100 notes mapped (median of {n})", fmt(value), "ms",
        f"100 plain windows {fmt(many100)} ms, floor {fmt(floor_map)} ms", "<= 2 x 100 plain windows",
        f"{check(None if ratio is None else ratio <= 2.0)} ({fmt(ratio, 2)} x; "
        f"{fmt(value / floor_map if value and floor_map else None, 2)} x the floor's one window)",
        start_cmd.format(n=100, prog=f"{program_build}/wispen", wait=notes_wait(100)) + "   vs   "
        + start_cmd.format(n=0, prog=f"{build}/bench/bench_many_windows 100", wait=notes_wait(100)))
    row("Start-up of the floor (QMainWindow 320x480)", fmt(floor_map), "ms", "-", "baseline", "-",
        start_cmd.format(n=0, prog=f"{build}/bench/bench_floor_window", wait=""))
    text_map = median("floortext_map")
    if text_map is not None:
        value = median("wispen0_map")
        row("Start-up of the floor with one label of the main window's button text", fmt(text_map), "ms",
            f"floor {fmt(floor_map)} ms", "(reference)",
            f"({fmt(text_map / floor_map if floor_map else None, 2)} x floor; Wispen 0 notes "
            f"{fmt(value / text_map if value else None, 2)} x this)",
            start_cmd.format(n=0, prog=f"{build}/bench/bench_floor_window '＋  New Wisp    Ctrl+N'", wait=""))

    main_map = median("floormain_map")
    if main_map is not None:
        value = median("wispen0_map")
        ratio = value / main_map if value else None
        row("Start-up to main window mapped, 0 notes, against the text floor (one label of every "
            "character the main window shows)", fmt(value), "ms",
            f"text floor {fmt(main_map)} ms ({fmt(main_map / floor_map if floor_map else None, 2)} x floor)",
            "<= 1.15 x text floor", f"{check(None if ratio is None else ratio <= 1.15)} ({fmt(ratio, 2)} x)",
            start_cmd.format(n=0, prog=f"{build}/bench/bench_floor_window --main-window-text", wait=""))

    fonts_map = median("floorfonts_map")
    if fonts_map is not None:
        value = median("wispen0_map")
        row("Start-up of the floor with the main window's texts in the main window's fonts", fmt(fonts_map),
            "ms", f"text floor {fmt(main_map)} ms", "(reference)",
            f"({fmt(fonts_map / main_map if main_map else None, 2)} x the text floor; Wispen 0 notes "
            f"{fmt(value / fonts_map if value else None, 2)} x this)",
            start_cmd.format(n=0, prog=f"{build}/bench/bench_floor_window --main-window-fonts", wait=""))

    floor_rss = median("floor_rss")
    main_rss = median("floormain_rss")
    if main_rss is not None:
        value = median("wispen0_rss")
        ratio = value / main_rss if value else None
        row("Resident memory 2 s after the map, 0 notes, against the text floor", fmt(value and value / 1024),
            "MiB", f"text floor {fmt(main_rss / 1024)} MiB", "<= 1.15 x text floor",
            f"{check(None if ratio is None else ratio <= 1.15)} ({fmt(ratio, 2)} x)",
            "as the text floor's start-up row")
    for notes, limit in ((0, 1.3), (100, None)):
        value = median(f"wispen{notes}_rss")
        ratio = value / floor_rss if value and floor_rss else None
        row(f"Resident memory 2 s after the map, {notes} notes", fmt(value and value / 1024),
            "MiB", f"floor {fmt(floor_rss and floor_rss / 1024)} MiB",
            f"<= {limit} x floor" if limit else "(no target)",
            (f"{check(None if ratio is None else ratio <= limit)} " if limit else "")
            + f"({fmt(ratio, 2)} x)", start_cmd.format(n=notes, prog=f"{program_build}/wispen", wait=notes_wait(notes)))

    for prefix, what in (("", "no compositor"), ("comp_", "with xcompmgr")):
        rss0, rss100 = median(f"{prefix}wispen0_rss"), median(f"{prefix}wispen100_rss")
        floor = median(f"{prefix}floor_rss")
        if rss0 is None or rss100 is None:
            continue
        per_note = (rss100 - rss0) / 100 / 1024
        count = len(samples.get(f"{prefix}wispen0_rss", []))
        # What a window of a note's size costs any program: 100 plain windows over the floor.
        many = median(f"{prefix}many100_rss")
        per_window = (many - floor) / 100 / 1024 if many and floor else None
        plain = f", a plain window of a note's size {fmt(per_window, 2)} MiB" if per_window else ""
        row(f"Resident memory per note, 0 to 100 notes, {what} (median of {count})",
            fmt(per_note, 2), "MiB",
            f"0 notes {fmt(rss0 / 1024)} MiB, floor {fmt(floor and floor / 1024)} MiB{plain}",
            "<= 0.5 MiB", check(per_note <= 0.5),
            ("xcompmgr & " if prefix else "") + "as the two memory rows above")

    heap = median("note_memory_note_kib")
    if heap is not None:
        widgets = median("note_memory_widgets_under_note")
        row("Heap of one shown note, with its style sheet", fmt(heap), "KiB",
            f"without the sheet {fmt(median('note_memory_note_without_sheet_kib'))} KiB", "(no target)",
            f"(the sheet: {fmt(median('note_memory_sheet_per_window_kib'))} KiB for a window holding a copy "
            f"of its own, which notes of one colour share, "
            f"{fmt(median('note_memory_sheet_per_widget_kib'))} KiB for each of {fmt(widgets, 0)} widgets "
            f"under it; a plain widget {fmt(median('note_memory_widget_kib'))} KiB)",
            desk + f"{program_build}/bench/bench_note_memory 100")

    for kind, what in (("title", "keystroke in a note's title"), ("text", "keystroke in a note's text"),
                       ("drag", "drag step by a note's header")):
        base = median(f"actions5_{kind}_ms")
        for notes in (5, 200, 1000):
            value = median(f"actions{notes}_{kind}_ms")
            if value is None:
                continue
            count = median(f"actions{notes}_{kind}_n")
            tail = median(f"actions{notes}_{kind}_tail_ms")
            server = median(f"actions{notes}_{kind}_server_ms")
            if notes == 5:
                limit = 3.0 if kind != "drag" else None
                target = f"<= {limit:g} ms" if limit else "(baseline)"
                result = check(value <= limit) if limit else "-"
                baseline = "-"
            else:
                ratio = value / base if base else None
                target = "<= 1.2 x 5 notes"
                result = f"{check(None if ratio is None else ratio <= 1.2)} ({fmt(ratio, 2)} x)"
                baseline = f"5 notes {fmt(base, 2)} ms"
            row(f"CPU per {what}, {notes} notes (mean of {count:.0f}; save after: {fmt(tail, 0)} ms; "
                f"X server: {fmt(server, 2)} ms)",
                fmt(value, 2), "ms", baseline, target, result,
                desk + f"(data folder of {notes} notes) {'/usr/bin/python3 bench/action_timer.py'} "
                f"--count {notes} --actions 100 -- {program_build}/wispen")

    # The drag floor: the same drag through the same timer on plain windows that move themselves
    # as a note does. When its step grows from 5 windows to many as Wispen's does, the growth is
    # the X server's and the toolkit's; what Wispen's ratio has beyond the floor's is its own.
    floor_base = median("dragfloor5_drag_ms")
    floor_server_base = median("dragfloor5_drag_server_ms")
    wispen_base = median("actions5_drag_ms")
    wispen_server_base = median("actions5_drag_server_ms")

    def times(value, base):
        return fmt(value / base if value is not None and base else None, 2)

    for notes in (5, 200, 1000):
        value = median(f"dragfloor{notes}_drag_ms")
        if value is None:
            continue
        count = median(f"dragfloor{notes}_drag_n")
        server = median(f"dragfloor{notes}_drag_server_ms")
        wispen = median(f"actions{notes}_drag_ms")
        wispen_server = median(f"actions{notes}_drag_server_ms")
        if notes == 5:
            baseline, target = "-", "(baseline)"
            result = (f"(Wispen at 5 notes {fmt(wispen, 2)} ms, {times(wispen, value)} x this; "
                      f"X server {fmt(wispen_server, 2)} ms)")
        else:
            baseline, target = f"5 windows {fmt(floor_base, 2)} ms", "(reference)"
            result = (f"({times(value, floor_base)} x; Wispen {notes} against 5 notes "
                      f"{times(wispen, wispen_base)} x. X server {notes} against 5: floor "
                      f"{times(server, floor_server_base)} x, Wispen {times(wispen_server, wispen_server_base)} x)")
        row(f"CPU per drag step, drag floor of {notes} plain windows (mean of {fmt(count, 0)}; "
            f"X server: {fmt(server, 2)} ms)",
            fmt(value, 2), "ms", baseline, target, result,
            desk + f"/usr/bin/python3 bench/action_timer.py --count {notes} --kinds drag --actions 100 "
            f"--server-pid $DESKTOP_SERVER_PID -- {build}/bench/bench_drag_windows {notes}")

    typing_limits = {10: None, 100: 4.0, 1000: 16.0}
    for notes, limit in typing_limits.items():
        value = median(f"keystroke_{notes}")
        row(f"Typing: one title keystroke to list rebuilt, {notes} notes", fmt(value, 2), "ms", "-",
            f"<= {limit:g} ms" if limit else "(no target)",
            check(None if value is None or limit is None else value <= limit),
            qtest.format(exe="bench_typing", fn="keystroke", n=notes))
    # The disk's share of a save: the same bytes written and synced alone, and the settings
    # stamp alone, which every save writes and syncs.
    stamp = median("settings_stamp_")
    for notes, limit in ((100, 5.0), (1000, 10.0)):
        value = median(f"save_after_an_edit_{notes}")
        floor = median(f"write_notes_file_alone_{notes}")
        row(f"Saving: one save sequence after an edit, {notes} notes", fmt(value, 2), "ms",
            f"the notes file written alone {fmt(floor, 2)} ms, the settings stamp alone {fmt(stamp, 2)} ms",
            f"<= {limit:g} ms", check(None if value is None else value <= limit)
            + (f" ({fmt(value / (floor + stamp), 2)} x the two writes)" if value and floor and stamp else ""),
            qtest.format(exe="bench_saving", fn="save_after_an_edit", n=notes))
    # The merge with another computer's file runs at saves only: a save with a shared sync
    # folder against the same save without one, measured in the same run. Beside it the disk's
    # floor for what the folder adds: its two files written atomically on their own.
    for notes, limit in ((100, None), (1000, 2.0)):
        shared = median(f"save_after_an_edit_with_a_shared_folder_{notes}")
        alone = median(f"save_after_an_edit_{notes}")
        floor = median(f"write_sync_files_alone_{notes}")
        ratio = shared / alone if shared and alone else None
        best = (alone + floor) / alone if alone and floor else None
        row(f"Saving: one save after an edit, {notes} notes, with another computer's file in the sync folder",
            fmt(shared, 2), "ms",
            f"without a sync folder {fmt(alone, 2)} ms; its two files written alone {fmt(floor, 2)} ms",
            f"<= {limit:g} x baseline" if limit else "(no target)",
            f"{check(None if ratio is None or limit is None else ratio <= limit)} ({fmt(ratio, 2)} x; "
            f"the save and the two writes alone {fmt(best, 2)} x)",
            qtest.format(exe="bench_saving", fn="save_after_an_edit_with_a_shared_folder", n=notes))
    for notes, limit in ((100, None), (1000, 3.0)):
        value = median(f"save_unchanged_{notes}")
        row(f"Saving: autosave with nothing changed, {notes} notes", fmt(value, 2), "ms",
            f"the settings stamp alone {fmt(stamp, 2)} ms",
            f"<= {limit:g} ms" if limit else "(no target)",
            check(None if value is None or limit is None else value <= limit)
            + (f" ({fmt(value / stamp, 2)} x the stamp)" if value and stamp else ""),
            qtest.format(exe="bench_saving", fn="save_unchanged", n=notes))

    idle = median("idle_wispen")
    idle_cmd = (desk + "(20 notes) /usr/bin/python3 bench/action_timer.py --count 20 --kinds none "
                f"--idle {args.idle:g} -- {program_build}/wispen")
    if idle is not None:
        row(f"Idle: CPU over {args.idle:g} s, 20 notes, no text field focused", fmt(idle, 3),
            "% of a core", f"floor {fmt(median('idle_floor'), 3)} %", "< 0.1 %", check(idle < 0.1),
            idle_cmd)
    idle_text = median("idle_wispen_text")
    if idle_text is not None:
        row(f"Idle: CPU over {args.idle:g} s, 20 notes, cursor in a note's text", fmt(idle_text, 3),
            "% of a core", f"unfocused {fmt(idle, 3)} %", "the cursor blink only", "-", idle_cmd)

    load = median("load1000_all_ms")
    many = median("many1000_all_ms")
    ratio = load / many if load and many else None
    if load is None and "load1000_failed" in failures:
        load_note = "stopped: " + failures["load1000_failed"].replace(",", " ")
    else:
        load_note = f"{check(None if ratio is None else ratio <= 1.5)} ({fmt(ratio, 2)} x)"
    row("Loading: start to all 1000 notes mapped", fmt(load and load / 1000, 2), "s",
        f"1000 plain windows {fmt(many and many / 1000, 2)} s", "<= 1.5 x baseline", load_note,
        desk + "(1000 notes) " + timer + f" --max-rss-mib 4096 --size 320x480 --count-title Wispen --count 1000 -- {program_build}/wispen")
    load_cpu, many_cpu = median("load1000_all_cpu_ms"), median("many1000_all_cpu_ms")
    row("Loading: the process's own CPU time to all 1000 notes mapped", fmt(load_cpu and load_cpu / 1000, 2),
        "s", f"1000 plain windows {fmt(many_cpu and many_cpu / 1000, 2)} s", "(no target)",
        f"({fmt(load_cpu / many_cpu if load_cpu and many_cpu else None, 2)} x)",
        desk + timer + f" --size 320x480 --count-title Wispen --count 1000 -- {build}/bench/bench_many_windows 1000")

    show_cmd = (desk + "(data folder of 200 hidden notes: make_data_folder ... 200 PORT hidden) "
                "/usr/bin/python3 bench/show_all_timer.py --size 320x480 --click 278,442 --count-title Wispen "
                "--count 200 --quit -- {prog}")
    shows = len(samples.get("show200_show_ms", []))
    value, floor = median("show200_show_ms"), median("showfloor200_show_ms")
    ratio = value / floor if value and floor else None
    row(f"Show all: 200 hidden notes, the click to the last note mapped (median of {shows})",
        fmt(value), "ms", f"200 plain hidden windows {fmt(floor)} ms", "<= 1.2 x plain windows",
        f"{check(None if ratio is None else ratio <= 1.2)} ({fmt(ratio, 2)} x)",
        show_cmd.format(prog=f"{program_build}/wispen") + "   vs   "
        + show_cmd.format(prog=f"{build}/bench/bench_many_windows 200 hidden"))
    value, floor = median("show200_show_cpu_ms"), median("showfloor200_show_cpu_ms")
    row("Show all: the process's own CPU time in that span", fmt(value, 0), "ms",
        f"200 plain hidden windows {fmt(floor, 0)} ms", "(no target)",
        f"({fmt(value / floor if value and floor else None, 2)} x)", "as the row above")
    value, floor = median("show200_quit_ms"), median("showfloor200_quit_ms")
    row(f"Quit: SIGTERM to the process's end, 200 notes on screen (median of {shows})", fmt(value), "ms",
        f"a plain Qt program with 200 windows {fmt(floor)} ms", "(no target)",
        f"({fmt(value / floor if value and floor else None, 2)} x)", "as the show-all rows, with --quit")
    value, floor = median("load1000_quit_ms"), median("many1000_quit_ms")
    row("Quit: SIGTERM to the process's end, 1000 notes on screen", fmt(value), "ms",
        f"a plain Qt program with 1000 windows {fmt(floor)} ms", "<= 300 ms",
        f"{check(None if value is None else value <= 300)} "
        f"({fmt(value / floor if value and floor else None, 2)} x)", "as the loading rows, with --quit")

    headers = ("Measurement", "Value", "Unit", "Baseline", "Target", "Result", "Command")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(6)]
    line = lambda r: " | ".join(str(r[i]).ljust(widths[i]) for i in range(6)) + " | " + r[6]
    print(line(headers))
    print("-+-".join("-" * w for w in widths) + "-+-" + "-" * 7)
    for r in rows:
        print(line(r))
    return 0


if __name__ == "__main__":
    sys.exit(main())
