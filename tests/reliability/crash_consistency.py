#!/usr/bin/env python3
"""Kills a process that is saving notes with SIGKILL at random moments, many times, and checks
after every kill that notes.json and the sync copy wispen.json still read as whole JSON arrays
holding every note, and that settings.json still reads as a whole object.

  crash_consistency.py loop <wispen_save_loop> [kills]
      the storage alone, saving in a tight loop: nearly every kill lands inside a write
  crash_consistency.py program <wispen> [runs]
      the real program with a few hundred notes, sync_interval 5 and a sync folder; each run
      is killed during its first autosave, after the notes file was hand-compacted so that the
      save really rewrites it

Each kill is aimed: the process is stopped, the files it holds open in the data and sync
folders show whether a save is being written at that moment, and only then is it killed. The
run fails unless most kills landed inside a save, and unless the kills left no temporary file.
"""

import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_support import check_notes, fail, free_port, note_records, private_world, read_json, write_compact  # noqa: E402

NOTES = 300
START_LIMIT_S = 30


def read_array(path, ids, what):
    check_notes(path, ids, what + " after a kill")


def read_object(path, what):
    data = read_json(path, what + " after a kill")
    if not isinstance(data, dict):
        fail("%s is not an object after a kill" % what)
    return data


# The program holds its instance lock open for as long as it runs; that is not a save.
KEPT_OPEN = {"instance.lock"}
# Besides its lock, a running program records its port in the data folder, and a kill leaves both.
PROGRAM_FILES = KEPT_OPEN | {"instance.port"}
# How long the saving loop, and a run of the program from shortly before its first autosave,
# may take until it is caught inside a save.
LOOP_SEARCH_S = 2
PROGRAM_SEARCH_S = 12


def leftovers(folder, names):
    return [os.path.join(folder, n) for n in os.listdir(folder) if n not in names and not n.startswith(".")]


def files_held_for_a_save(pid, folders):
    """What the process holds open in `folders`: while a save is being written, that is its
    temporary file, or the folder itself while the rename is synced."""
    held = []
    fd_dir = "/proc/%d/fd" % pid
    for fd in os.listdir(fd_dir):
        try:
            target = os.readlink(os.path.join(fd_dir, fd))
        except OSError:
            continue
        for folder in folders:
            inside = target == folder or target.startswith(folder + os.sep)
            if inside and os.path.basename(target) not in KEPT_OPEN:
                held.append(target)
    return held


def stop(process):
    process.send_signal(signal.SIGSTOP)
    os.waitpid(process.pid, os.WUNTRACED)


def kill_stopped(process):
    process.send_signal(signal.SIGKILL)
    process.wait()


def require_most_inside_a_save(inside, kills):
    if inside * 2 <= kills:
        fail("only %d of %d kills landed while a save was being written" % (inside, kills))


# Qt's save gives the finished, synced file a name of the target's plus six random letters just
# before it renames it over the target; a kill in that instant leaves a complete copy under that
# name. Anything else left behind, or such a name holding a broken file, is a fault.
# The same holds for each computer's file in the sync folder's "wispen-sync".
QT_FINISHED_COPY = re.compile(r"^(notes\.json|settings\.json|wispen\.json|[^.]+\.json)\.[A-Za-z0-9]{6}$")


def is_finished_copy(path):
    if not QT_FINISHED_COPY.match(os.path.basename(path)):
        return False
    try:
        with open(path, encoding="utf-8") as f:
            json.load(f)
        return True
    except (OSError, ValueError):
        return False


def require_no_leftovers(stray):
    broken = [path for path in stray if not is_finished_copy(path)]
    if broken:
        fail("kills left temporary files behind: %s" % ", ".join(sorted(broken)))
    if stray:
        print("complete copies left by a kill between naming and renaming: %s"
              % ", ".join(sorted(os.path.basename(path) for path in stray)))


def wait_for_line(process, expected):
    deadline = time.monotonic() + START_LIMIT_S
    line = process.stdout.readline()
    if expected not in line or time.monotonic() > deadline:
        process.kill()
        fail("the saving process did not start: %r" % line)


def run_loop(helper, kills):
    with tempfile.TemporaryDirectory() as root:
        env = private_world(root)
        data = os.path.join(env["APPDATA"], "Wispen")
        sync = os.path.join(root, "sync")
        os.makedirs(sync)
        ids = ["note-%d" % i for i in range(NOTES)]
        folders = [os.path.realpath(data), os.path.realpath(sync)]
        rounds_seen = set()
        inside = 0
        for kill in range(kills):
            process = subprocess.Popen([helper, str(NOTES), sync], env=env, stdout=subprocess.PIPE, text=True)
            wait_for_line(process, "ready")
            time.sleep(random.uniform(0.0, 0.25))
            if catch_inside_a_save(process, folders, LOOP_SEARCH_S):
                inside += 1
            kill_stopped(process)
            read_array(os.path.join(data, "notes.json"), ids, "notes.json")
            read_array(os.path.join(sync, "wispen.json"), ids, "wispen.json")
            read_object(os.path.join(data, "settings.json"), "settings.json")
            with open(os.path.join(data, "notes.json"), encoding="utf-8") as f:
                rounds_seen.add(json.load(f)[0]["content"].split("\n")[0])
        stray = leftovers(data, {"notes.json", "settings.json", "backups"}) + leftovers(sync, {"wispen.json"})
        print("kills survived: %d, %d of them while a save was being written; distinct saved rounds "
              "seen: %d; temporary files left by kills: %d" % (kills, inside, len(rounds_seen), len(stray)))
        require_most_inside_a_save(inside, kills)
        require_no_leftovers(stray)


def run_program(program, runs):
    with tempfile.TemporaryDirectory() as root:
        env = private_world(root)
        data = os.path.join(env["APPDATA"], "Wispen")
        sync = os.path.join(root, "sync")
        os.makedirs(data)
        os.makedirs(sync)
        records = note_records(NOTES)
        ids = [r["id"] for r in records]
        port = free_port()
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump({"sync_interval": 5, "instance_port": port, "sync_path": sync}, f)
        write_compact(os.path.join(sync, "wispen.json"), records)
        folders = [os.path.realpath(data), os.path.realpath(sync)]
        rewritten = 0
        inside = 0
        for run in range(runs):
            current = records
            if run:
                with open(os.path.join(data, "notes.json"), encoding="utf-8") as f:
                    current = json.load(f)
            # A hand-compacted file holds the same notes in another layout, so the next save
            # rewrites it.
            write_compact(os.path.join(data, "notes.json"), current)
            write_compact(os.path.join(sync, "wispen.json"), current)
            log = open(os.path.join(root, "run%d.log" % run), "w")
            process = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
            # The first autosave comes five seconds after the controller is built, and building a
            # few hundred notes takes a moment of its own.
            time.sleep(random.uniform(3.5, 4.5))
            if catch_inside_a_save(process, folders, PROGRAM_SEARCH_S):
                inside += 1
            kill_stopped(process)
            log.close()
            read_array(os.path.join(data, "notes.json"), ids, "notes.json")
            read_array(os.path.join(sync, "wispen.json"), ids, "wispen.json")
            read_object(os.path.join(data, "settings.json"), "settings.json")
            # The program's own layout is indented; the hand-compacted one is not.
            with open(os.path.join(data, "notes.json"), "rb") as f:
                if f.read(3) == b"[\n ":
                    rewritten += 1
        settings = read_object(os.path.join(data, "settings.json"), "settings.json")
        if settings.get("instance_port") != port or settings.get("sync_interval") != 5:
            fail("the settings lost a value: %r" % settings)
        # The save writes this computer's own file beside the local ones; it too is whole.
        computers = os.path.join(sync, "wispen-sync")
        own = sorted(n for n in os.listdir(computers) if n.endswith(".json")) if os.path.isdir(computers) else []
        for name in own:
            read_object(os.path.join(computers, name), name)
        if os.path.exists(os.path.join(data, "sync-state.json")):
            read_object(os.path.join(data, "sync-state.json"), "sync-state.json")
        stray = (leftovers(data, {"notes.json", "settings.json", "sync-state.json", "backups"} | PROGRAM_FILES)
                 + leftovers(sync, {"wispen.json", "wispen-sync"})
                 + (leftovers(computers, set(own)) if own or os.path.isdir(computers) else []))
        print("kills survived: %d of the real program with %d notes, %d of them while a save was being "
              "written (%d after the autosave had rewritten notes.json, %d before it finished); temporary "
              "files left by kills: %d" % (runs, NOTES, inside, rewritten, runs - rewritten, len(stray)))
        require_most_inside_a_save(inside, runs)
        require_no_leftovers(stray)


def catch_inside_a_save(process, folders, search_seconds):
    """Stops the process again and again until it is caught writing a save, and leaves it
    stopped there. False when no save was caught within `search_seconds`."""
    deadline = time.monotonic() + search_seconds
    while True:
        if process.poll() is not None:
            fail("the program ended by itself with status %d" % process.returncode)
        stop(process)
        if files_held_for_a_save(process.pid, folders):
            return True
        if time.monotonic() > deadline:
            return False
        process.send_signal(signal.SIGCONT)
        time.sleep(random.uniform(0.0, 0.001))


def main():
    if len(sys.argv) < 3:
        fail(__doc__)
    mode, binary = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else (40 if mode == "loop" else 10)
    if mode == "loop":
        run_loop(binary, count)
    elif mode == "program":
        run_program(binary, count)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main()
