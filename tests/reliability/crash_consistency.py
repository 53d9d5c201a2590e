#!/usr/bin/env python3
"""Kills a process that is saving notes with SIGKILL at random moments, many times, and checks
after every kill that notes.json and the sync copy wispen.json still read as whole JSON arrays
holding every note, and that settings.json still reads as a whole object.

  crash_consistency.py loop <wispen_save_loop> [kills]
      the storage alone, saving in a tight loop: nearly every kill lands inside a write
  crash_consistency.py program <wispen> [runs]
      the real program with a few hundred notes, sync_interval 5 and a sync folder; each run
      is killed around its first autosave, after the notes file was hand-compacted so that the
      save really rewrites it
"""

import json
import os
import random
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


def leftovers(folder, names):
    return [n for n in os.listdir(folder) if n not in names and not n.startswith(".")]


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
        rounds_seen = set()
        for kill in range(kills):
            process = subprocess.Popen([helper, str(NOTES), sync], env=env, stdout=subprocess.PIPE, text=True)
            wait_for_line(process, "ready")
            time.sleep(random.uniform(0.0, 0.25))
            process.send_signal(signal.SIGKILL)
            process.wait()
            read_array(os.path.join(data, "notes.json"), ids, "notes.json")
            read_array(os.path.join(sync, "wispen.json"), ids, "wispen.json")
            read_object(os.path.join(data, "settings.json"), "settings.json")
            with open(os.path.join(data, "notes.json"), encoding="utf-8") as f:
                rounds_seen.add(json.load(f)[0]["content"].split("\n")[0])
        stray = leftovers(data, {"notes.json", "settings.json", "backups"}) + leftovers(sync, {"wispen.json"})
        print("kills survived: %d; distinct saved rounds seen: %d; temporary files left by kills: %d"
              % (kills, len(rounds_seen), len(stray)))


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
        rewritten = 0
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
            # The first autosave comes five seconds after the controller is built; building
            # the notes takes a moment of its own, so the kills are spread around that save.
            time.sleep(random.uniform(4.5, 6.5))
            if process.poll() is not None:
                fail("the program ended by itself with status %d" % process.returncode)
            process.send_signal(signal.SIGKILL)
            process.wait()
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
        stray = leftovers(data, {"notes.json", "settings.json", "backups"}) + leftovers(sync, {"wispen.json"})
        print("kills survived: %d of the real program with %d notes (%d after the autosave had rewritten "
              "notes.json, %d before it finished); temporary files left by kills: %d"
              % (runs, NOTES, rewritten, runs - rewritten, len(stray)))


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
