#!/usr/bin/env python3
"""Fails when a process that a test of this build started outlives the tests.

Every test runs with RESISTOR_TEST_RUN set to the build folder in its
environment, and the X harness hands it on to everything it starts; CTest
runs this once the tests are done. A process still ending is given a few
seconds. Only processes under the same root folder count: a run of the same
build folder in another Debian release's root (scripts/in-release) is not
this one.

    leftover_processes.py BUILD_FOLDER
"""

import os
import sys
import time

VARIABLE = "RESISTOR_TEST_RUN"


def same_file(a, b):
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


def leftovers(value):
    entry = f"{VARIABLE}={value}".encode()
    root = os.stat("/")
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            if not same_file(os.stat(f"/proc/{pid}/root"), root):
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if entry not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            with open(f"/proc/{pid}/stat") as f:
                parent = f.read().rsplit(")", 1)[1].split()[1]
        except OSError:  # gone meanwhile, or a zombie
            continue
        found.append(f"pid {pid} (parent {parent}): {command}")
    return found


def main():
    value = sys.argv[1]
    deadline = time.monotonic() + 10
    while (found := leftovers(value)) and time.monotonic() < deadline:
        time.sleep(0.1)  # the interval between two looks
    for line in found:
        print("left running:", line)
    print(f"{len(found)} process(es) of the tests left running")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
