#!/usr/bin/env python3
"""Abuses the instance port of the real program: hundreds of connections at once, random bytes,
peers that reset, silent peers that hang on, a peer that floods. Meanwhile the program must go
on saving on its autosave timer, its open files and threads must come back to where they were,
and a second start must still find the lock held and end at once with status 0."""

import os
import random
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_support import (fail, free_port, note_records, private_world, read_json, wait_until,  # noqa: E402
                             write_compact)

NOTES = 50
SYNC_INTERVAL_S = 5
ROUNDS = 10
BURST = 200


def count(pid, what):
    return len(os.listdir("/proc/%d/%s" % (pid, what)))


def peer(port, kind, rng):
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
    except OSError:
        return 0  # a full backlog may refuse; that is the system's right
    try:
        if kind == "random":
            s.sendall(bytes(rng.getrandbits(8) for _ in range(rng.randrange(0, 100))))
        elif kind == "reset":
            s.sendall(b"WISPEN_")
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif kind == "flood":
            try:
                s.sendall(b"W" * (1 << 20))
            except OSError:
                pass
        elif kind == "silent":
            time.sleep(3)
    except OSError:
        pass
    finally:
        s.close()
    return 1


def listener_alive(port):
    """The guard reads once from every connection and then resets it; a dead listener would
    leave the connection waiting in the backlog instead."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(b"x")
        s.settimeout(5)
        try:
            return s.recv(1) == b""
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False


def last_saved(data):
    try:
        return read_json(os.path.join(data, "settings.json"), "settings.json").get("last_saved")
    except SystemExit:
        return None


def main(program):
    with tempfile.TemporaryDirectory() as root:
        env = private_world(root)
        data = os.path.join(env["APPDATA"], "Wispen")
        os.makedirs(data)
        port = free_port()
        write_compact(os.path.join(data, "notes.json"), note_records(NOTES))
        write_compact(os.path.join(data, "settings.json"), {"sync_interval": SYNC_INTERVAL_S, "instance_port": port})
        process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_until(lambda: last_saved(data) is not None, 3 * SYNC_INTERVAL_S + 20):
                fail("the program never saved")
            files_before = count(process.pid, "fd")
            threads_before = count(process.pid, "task")
            rng = random.Random(11)
            saves = {last_saved(data)}
            connections = 0
            for round_number in range(ROUNDS):
                kinds = ["random", "reset", "empty"] * (BURST // 3) + ["silent"] * 3 + ["flood"] * 2
                results = []
                threads = [threading.Thread(target=lambda k=k: results.append(peer(port, k, random.Random(rng.random()))))
                           for k in kinds]
                for t in threads:
                    t.start()
                for t in threads:
                    t.join()
                connections += sum(results)
                saves.add(last_saved(data))
                if process.poll() is not None:
                    fail("the program ended under port abuse")
            if not listener_alive(port):
                fail("the guard no longer reads from its port after the abuse")
            second = subprocess.run([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=30)
            if second.returncode != 0:
                fail("a second start ended with status %d" % second.returncode)
            wait_until(lambda: count(process.pid, "fd") <= files_before, 10)
            files_after = count(process.pid, "fd")
            threads_after = count(process.pid, "task")
            if files_after > files_before:
                fail("open files grew from %d to %d" % (files_before, files_after))
            if threads_after > threads_before:
                fail("threads grew from %d to %d" % (threads_before, threads_after))
            if len(saves) < 3:
                fail("the program did not keep saving under abuse: %r" % saves)
            print("connections made: %d; autosaves seen meanwhile: %d; open files %d -> %d; threads %d -> %d"
                  % (connections, len(saves), files_before, files_after, threads_before, threads_after))
        finally:
            process.send_signal(signal.SIGKILL)
            process.wait()


if __name__ == "__main__":
    main(sys.argv[1])
