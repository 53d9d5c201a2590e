#!/usr/bin/env python3
"""The real program with its data folder on a tiny tmpfs that is full, and its sync folder on
a tmpfs that is read-only: every autosave logs its failures, the program keeps running, the
previous files stay whole, and once space returns and the sync folder is writable again the
next autosave writes every note to both. Needs root for the mounts; skipped otherwise."""

import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_support import (check_notes, fail, fill_up, free_port, lines_of, mount_tmpfs, note_records,  # noqa: E402
                             private_world, read_json, remount, unmount, wait_until, write_compact)

NOTES = 60
DISK = "2m"
SYNC_INTERVAL_S = 5


def main(program):
    with tempfile.TemporaryDirectory() as root:
        env = private_world(root)
        mount_tmpfs(env["APPDATA"], DISK)
        sync = os.path.join(root, "sync")
        os.makedirs(sync)
        mount_tmpfs(sync, DISK)
        try:
            run(program, root, env, sync)
        finally:
            unmount(sync)
            unmount(env["APPDATA"])


def run(program, root, env, sync):
    data = os.path.join(env["APPDATA"], "Wispen")
    os.makedirs(data)
    records = note_records(NOTES)
    ids = [r["id"] for r in records]
    # Compact files hold the same notes in another layout, so every save wants to rewrite them.
    write_compact(os.path.join(data, "notes.json"), records)
    write_compact(os.path.join(data, "settings.json"),
                  {"sync_interval": SYNC_INTERVAL_S, "instance_port": free_port(), "sync_path": sync})
    write_compact(os.path.join(sync, "wispen.json"), records)
    before = {name: open(os.path.join(data, name), "rb").read() for name in ("notes.json", "settings.json")}
    sync_before = open(os.path.join(sync, "wispen.json"), "rb").read()
    remount(sync, DISK, read_only=True)
    filler = fill_up(env["APPDATA"])

    log_path = os.path.join(root, "stdout.txt")
    with open(log_path, "w") as log:
        process = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            def failures():
                return [line for line in lines_of(log_path) if line.startswith("[Storage] Failed to save")]

            if not wait_until(lambda: len(failures()) >= 6, 4 * SYNC_INTERVAL_S + 20):
                fail("two autosaves on a full disk did not log their failures: %r" % lines_of(log_path))
            if process.poll() is not None:
                fail("the program ended on a full disk")
            notes_lines = [l for l in failures() if l.startswith("[Storage] Failed to save notes: ")]
            settings_lines = [l for l in failures() if l.startswith("[Storage] Failed to save settings: ")]
            if not notes_lines or not settings_lines:
                fail("the failure lines are not the expected ones: %r" % failures())
            for name, content in before.items():
                if open(os.path.join(data, name), "rb").read() != content:
                    fail("%s changed on a full disk" % name)
            if open(os.path.join(sync, "wispen.json"), "rb").read() != sync_before:
                fail("the sync copy changed in a read-only folder")
            stray = [n for n in os.listdir(data) if n not in ("notes.json", "settings.json", "filler")]
            if stray:
                fail("failed saves left files behind: %r" % stray)

            os.remove(filler)
            remount(sync, DISK, read_only=False)

            def everything_written():
                try:
                    notes = read_json(os.path.join(data, "notes.json"), "notes.json")
                    copy = read_json(os.path.join(sync, "wispen.json"), "wispen.json")
                    settings = read_json(os.path.join(data, "settings.json"), "settings.json")
                except SystemExit:
                    return False
                return (len(notes) == NOTES and "id" in notes[0] and len(notes[0]) == 15
                        and copy == notes and settings.get("last_saved"))

            if not wait_until(everything_written, 2 * SYNC_INTERVAL_S + 10):
                fail("the autosave after space returned did not write everything")
            check_notes(os.path.join(data, "notes.json"), ids, "notes.json")
            check_notes(os.path.join(sync, "wispen.json"), ids, "wispen.json")
            if process.poll() is not None:
                fail("the program ended")
            print("failed saves logged: %d notes, %d settings; the program kept running; "
                  "%d notes written once space returned" % (len(notes_lines), len(settings_lines), NOTES))
        finally:
            process.send_signal(signal.SIGKILL)
            process.wait()


if __name__ == "__main__":
    main(sys.argv[1])
