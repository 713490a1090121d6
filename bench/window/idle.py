#!/usr/bin/env python3
"""Does the program sleep when nothing happens?

Starts the program in a fresh X session (Xvfb, a private bus, xfwm4 with
compositing off, no input), waits for its first complete paint and for it to
settle, then measures a 10-second window with no input: for every thread,
the voluntary context switches (/proc/PID/task/TID/status) and the CPU time
(utime + stime, /proc/PID/task/TID/stat) added in that window. A thread that
wakes up in an idle window has a timer or a poll behind it.

Exit code 0 when no thread woke up, 1 when one did; either way the program is
then closed through the window manager and must exit with code 0.

    bench/window/idle.py [--program build/bench/app/resistor] [--seconds 10]
"""

import argparse
import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the work tree
import xsession  # noqa: E402


def threads(pid):
    """tid -> (name, voluntary switches, involuntary switches, CPU ticks)."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            out[int(tid)] = (name,
                             xsession.status_field(pid, "voluntary_ctxt_switches", tid),
                             xsession.status_field(pid, "nonvoluntary_ctxt_switches", tid),
                             xsession.cpu_ticks(pid, tid))
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended while we looked
    return out


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(root, "build/bench/app/resistor"))
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()

    with xsession.Session() as s:
        process = s.start([args.program])
        paint = s.first_paint(process)
        settled = xsession.settle(process.pid, quiet=1.0)
        before = threads(process.pid)
        time.sleep(args.seconds)  # the measurement window itself
        after = threads(process.pid)
        s.close_request(process)
        code = s.wait_exit(process)

    print(f"{args.program}: first paint after {paint * 1000:.0f} ms, "
          f"{'settled' if settled else 'did not settle'}; {args.seconds:g} idle seconds:")
    print(f"{'tid':>8}  {'thread':16} {'voluntary':>9} {'involuntary':>11} {'CPU ms':>7}")
    woke = False
    for tid in sorted(set(before) | set(after)):
        if tid not in before or tid not in after:
            print(f"{tid:>8}  {(before.get(tid) or after.get(tid))[0]:16} "
                  f"{'started' if tid in after else 'ended'} during the window")
            woke = True
            continue
        name, vol0, invol0, cpu0 = before[tid]
        _, vol1, invol1, cpu1 = after[tid]
        cpu_ms = (cpu1 - cpu0) * 1000 / xsession.CLOCK_TICK
        print(f"{tid:>8}  {name:16} {vol1 - vol0:>+9} {invol1 - invol0:>+11} {cpu_ms:>7.0f}")
        woke |= vol1 != vol0 or cpu1 != cpu0
    print(f"exit code after the close request: {code}")
    print("idle: no thread woke up" if not woke else "idle: WOKE UP (see the table)")
    return 0 if not woke and code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
