#!/usr/bin/env python3
"""The resistor program against the bare Qt window, from outside.

Runs the two programs alternately (ABBA order, so that neither always goes
first), each in a fresh X session of its own (Xvfb, a private bus, xfwm4 with
compositing off), and measures for each run:

- exec -> first complete paint: from just before the fork to the first
  DAMAGE event after which the window reads back complete (xsession.py);
- peak RSS: VmHWM from /proc/PID/status once the program has settled (no CPU
  time for 0.3 s), just before it is asked to close;
- CPU time (utime + stime) used up to that point.

Each program is then closed through the window manager (_NET_CLOSE_WINDOW)
and must exit with code 0. The report gives the medians of each program and
the medians of the pairwise ratios (paint, RSS) and differences (RSS).

Wall-clock times on a shared machine are noisy; --callgrind adds one run of
each program under valgrind's callgrind, whose instruction counts (start,
first paint, close, exit) do not depend on the load. Its output files stay in
build/bench/callgrind for callgrind_annotate.

    bench/window/compare.py --pairs 25 \
        --program build/bench/app/resistor \
        --baseline build/bench/bench/window/bench_baseline_window
"""

import argparse
import glob
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the work tree
import xsession  # noqa: E402

PAINT_TARGET = 1.05  # ours may take at most 5 % longer to show
RSS_MARGIN_KIB = 2048  # and use at most 2 MiB more at its peak


def measure(argv):
    with xsession.Session() as s:
        process = s.start(argv)
        paint = s.first_paint(process)
        if not xsession.settle(process.pid):
            print(f"  note: {argv[0]} did not settle within 5 s", file=sys.stderr)
        hwm = xsession.status_field(process.pid, "VmHWM")
        cpu = xsession.cpu_ticks(process.pid) / xsession.CLOCK_TICK
        s.close_request(process)
        code = s.wait_exit(process)
        if code != 0:
            raise RuntimeError(f"{argv[0]} exited with {code}: {s.log(process.log_name)}")
        return {"paint": paint, "hwm": hwm, "cpu": cpu}


def instructions(argv, out_dir, name):
    """Instructions executed by one whole run under callgrind."""
    out = os.path.join(out_dir, f"callgrind.{name}")
    with xsession.Session() as s:
        process = s.start(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *argv])
        s.first_paint(process, timeout=300)  # _NET_WM_PID is the program's: valgrind execs it in place
        xsession.settle(process.pid, quiet=1.0, timeout=60)
        s.close_request(process)
        s.wait_exit(process, timeout=300)
    summary = subprocess.run(["callgrind_annotate", "--threshold=100", out], capture_output=True, text=True,
                             check=True).stdout
    return int(re.search(r"^\s*([\d,]+).*PROGRAM TOTALS", summary, re.M).group(1).replace(",", ""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pairs", type=int, default=25)
    parser.add_argument("--program", default=os.path.join(root, "build/bench/app/resistor"))
    parser.add_argument("--baseline", default=os.path.join(root, "build/bench/bench/window/bench_baseline_window"))
    parser.add_argument("--callgrind", action="store_true", help="also count instructions of one run of each")
    args = parser.parse_args()
    if args.pairs < 20:
        parser.error("at least 20 pairs")

    ours, base = [], []
    for i in range(args.pairs):
        order = [(args.program, ours), (args.baseline, base)]
        for program, results in order if i % 2 == 0 else reversed(order):
            results.append(measure([program]))
        print(f"pair {i + 1:2}: resistor {ours[-1]['paint'] * 1000:6.1f} ms {ours[-1]['hwm'] / 1024:6.2f} MiB"
              f"   baseline {base[-1]['paint'] * 1000:6.1f} ms {base[-1]['hwm'] / 1024:6.2f} MiB", flush=True)

    med = statistics.median
    paint_ratio = med(a["paint"] / b["paint"] for a, b in zip(ours, base))
    rss_ratio = med(a["hwm"] / b["hwm"] for a, b in zip(ours, base))
    rss_extra = med(a["hwm"] - b["hwm"] for a, b in zip(ours, base))

    print(f"\n{args.pairs} pairs, medians          resistor   baseline")
    for name, key, scale, unit in (("exec -> first complete paint", "paint", 1000, "ms"),
                                   ("peak RSS (VmHWM)", "hwm", 1 / 1024, "MiB"),
                                   ("CPU time until settled", "cpu", 1000, "ms")):
        print(f"{name:30} {med(r[key] for r in ours) * scale:8.1f}   {med(r[key] for r in base) * scale:8.1f} {unit}")
    print(f"\nfirst paint, median of pairwise ratios: {paint_ratio:.3f}  (target <= {PAINT_TARGET}: "
          f"{'met' if paint_ratio <= PAINT_TARGET else 'MISSED'})")
    print(f"peak RSS, median of pairwise ratios:    {rss_ratio:.3f}")
    print(f"peak RSS, median of pairwise excess:    {rss_extra / 1024:+.2f} MiB  (target <= +2 MiB: "
          f"{'met' if rss_extra <= RSS_MARGIN_KIB else 'MISSED'})")

    if args.callgrind:
        out_dir = os.path.join(root, "build", "bench", "callgrind")
        os.makedirs(out_dir, exist_ok=True)
        for old in glob.glob(os.path.join(out_dir, "callgrind.*")):
            os.remove(old)
        ours_ir = instructions([args.program], out_dir, "resistor")
        base_ir = instructions([args.baseline], out_dir, "baseline")
        print(f"\ninstructions, whole run under callgrind: resistor {ours_ir / 1e6:.1f} M, "
              f"baseline {base_ir / 1e6:.1f} M, ratio {ours_ir / base_ir:.3f}  ({out_dir})")


if __name__ == "__main__":
    main()
