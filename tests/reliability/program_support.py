"""What the runs of the real program share: a private world of folders, a free port, a
tmpfs that can fill up or turn read-only, and readers of the files that fail loudly."""

import json
import os
import socket
import subprocess
import sys
import time

SKIP = 77


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def skip(message):
    """Ends the run as skipped, which CTest reads from status 77; in CI every test runs, so
    there it fails instead."""
    print("SKIP: " + message, flush=True)
    if os.environ.get("CI"):
        fail("CI is set, and in CI every test runs")
    sys.exit(SKIP)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def private_world(root):
    env = dict(os.environ)
    env["APPDATA"] = os.path.join(root, "AppData")
    env["HOME"] = os.path.join(root, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    env["QT_QPA_PLATFORM"] = "offscreen"
    for key in ("APPDATA", "HOME", "XDG_CONFIG_HOME"):
        os.makedirs(env[key], exist_ok=True)
    return env


def note_records(count, content_lines=20):
    records = []
    for i in range(count):
        records.append({
            "id": "00000000-0000-4000-8000-%012d" % i,
            "x": 100 + (i % 40) * 10, "y": 100 + (i // 40) * 10, "w": 270, "h": 260,
            "color": "#3d2e6e", "opacity": 0.92, "title": "Note %d" % i,
            "content": ("line of text %d\n" % i) * content_lines, "mode": "text" if i % 2 else "checklist",
            "checklist": [{"text": "item %d" % j, "checked": j % 2 == 0} for j in range(5)],
            "created": "2024-01-01T00:00:00", "visible": i % 3 != 0, "reminder": None,
            "reminder_fired": False,
        })
    return records


def write_compact(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, separators=(",", ":"))


def read_json(path, what):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError) as error:
        fail("%s does not read: %s" % (what, error))


def check_notes(path, ids, what):
    data = read_json(path, what)
    if not isinstance(data, list):
        fail("%s is not an array" % what)
    found = [record.get("id") for record in data if isinstance(record, dict)]
    if sorted(found) != sorted(ids):
        fail("%s holds %d of %d notes" % (what, len(set(found) & set(ids)), len(ids)))
    return data


def mount_tmpfs(folder, size):
    """Mounts a tmpfs over `folder`; ends the test as skipped when mounting is not allowed."""
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder],
                            capture_output=True, text=True)
    if result.returncode != 0:
        skip("cannot mount a tmpfs here (%s); run as root to test full and read-only disks"
             % result.stderr.strip())


def remount(folder, size, read_only):
    options = "remount,%s,size=%s" % ("ro" if read_only else "rw", size)
    if subprocess.run(["mount", "-o", options, folder]).returncode != 0:
        fail("cannot remount %s" % folder)


def unmount(folder):
    subprocess.run(["umount", "-l", folder], capture_output=True)


def fill_up(folder):
    path = os.path.join(folder, "filler")
    with open(path, "wb", buffering=0) as f:
        for block in (65536, 4096, 1):
            try:
                while True:
                    f.write(b"f" * block)
            except OSError:
                pass
    return path


def lines_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def wait_until(condition, limit_s, step_s=0.2):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step_s)
    return condition()
