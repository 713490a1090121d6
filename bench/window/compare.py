#!/usr/bin/env python3
"""The resistor program against the bare Qt window and Qt's floor, from outside.

Runs the programs in turn (the order reversed every other round, ABBA, so
that none always goes first) in one X session (Xvfb, a private bus, xfwm4
with compositing off), after two warm-up runs of each that are not counted: a
freshly started window manager loads its themes and icons for the first
window it maps, and a fresh session's first runs find every file cold. The
programs are the resistor program, the bare window (stock Qt with the same
controls: what the program is held against) and Qt's floor (one QWidget that
decodes and draws the same picture: what no Qt Widgets program can go below).
It measures for each run:

- exec -> first complete paint: from just before the fork to the first
  DAMAGE event after which the window reads back complete (xsession.py);
- peak RSS: VmHWM from /proc/PID/status once the program has settled (no CPU
  time for 0.3 s), just before it is asked to close;
- CPU time (utime + stime) used up to that point.

Each program is then closed through the window manager (_NET_CLOSE_WINDOW)
and must exit with code 0. The report gives the medians of each program and
the medians of the program's pairwise ratios to each reference (paint, RSS),
with their quartiles and extremes, and differences (RSS).

Wall-clock times on a shared machine are noisy; --callgrind adds one run of
each program under valgrind's callgrind, whose instruction counts do not
depend on the load: from exec to the first complete paint (callgrind_control
dumps the counts the moment the paint is seen; the program is idle by then)
and for the whole run. Its output files stay in build/bench/callgrind for
callgrind_annotate.

    bench/window/compare.py --pairs 30 --callgrind
    bench/window/compare.py --pairs 30 --callgrind --no-floor \
        --program NEW/app/resistor --baseline OLD/app/resistor
"""

import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the work tree
import xsession  # noqa: E402

PAINT_TARGET = 0.78  # ours shows in at most 78 % of the bare window's time
INSTRUCTIONS_TARGET = 0.50  # with at most half its instructions to the first paint
RSS_MARGIN_KIB = 0  # and no more memory at its peak


def measure(s, argv):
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


def total_instructions(path):
    summary = subprocess.run(["callgrind_annotate", "--threshold=100", path], capture_output=True, text=True,
                             check=True).stdout
    return int(re.search(r"^\s*([\d,]+).*PROGRAM TOTALS", summary, re.M).group(1).replace(",", ""))


def instructions(s, argv, out_dir, name):
    """Instructions executed under callgrind: (exec -> first paint, whole run)."""
    out = os.path.join(out_dir, f"callgrind.{name}")
    process = s.start(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *argv])
    s.first_paint(process, timeout=300)  # _NET_WM_PID is the program's: valgrind execs it in place
    subprocess.run(["callgrind_control", "--dump=first-paint", str(process.pid)], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    xsession.settle(process.pid, quiet=1.0, timeout=60)
    s.close_request(process)
    s.wait_exit(process, timeout=300)
    return total_instructions(f"{out}.1"), total_instructions(f"{out}.1") + total_instructions(out)


def spread(values):
    """'q1-q3, min-max' of a list of ratios."""
    q = statistics.quantiles(values, n=4)
    return f"quartiles {q[0]:.3f}-{q[2]:.3f}, range {min(values):.3f}-{max(values):.3f}"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pairs", type=int, default=25)
    parser.add_argument("--program", default=os.path.join(root, "build/bench/app/resistor"))
    parser.add_argument("--baseline", default=os.path.join(root, "build/bench/bench/window/bench_baseline_window"))
    parser.add_argument("--floor", default=os.path.join(root, "build/bench/bench/window/bench_floor_window"))
    parser.add_argument("--no-floor", action="store_true", help="only the program and the baseline")
    parser.add_argument("--callgrind", action="store_true", help="also count instructions of one run of each")
    args = parser.parse_args()
    if args.pairs < 20:
        parser.error("at least 20 pairs")
    if args.callgrind and not (shutil.which("valgrind") and shutil.which("callgrind_control")):
        parser.error("--callgrind needs valgrind: scripts/install-deps bench")

    with xsession.Session() as s:
        run(s, args, root)


def run(s, args, root):
    programs = [("resistor", args.program), ("baseline", args.baseline)]
    if not args.no_floor:
        programs.append(("floor", args.floor))
    for _ in range(2):
        for _, program in programs:
            measure(s, [program])
    results = {name: [] for name, _ in programs}
    for i in range(args.pairs):
        for name, program in programs if i % 2 == 0 else reversed(programs):
            results[name].append(measure(s, [program]))
        print(f"pair {i + 1:2}: " + "   ".join(f"{name} {results[name][-1]['paint'] * 1000:6.1f} ms "
                                                 f"{results[name][-1]['hwm'] / 1024:6.2f} MiB"
                                                 for name, _ in programs), flush=True)

    med = statistics.median
    ours = results["resistor"]
    print(f"\n{args.pairs} pairs, medians        " + "".join(f"{name:>10}" for name, _ in programs))
    for what, key, scale, unit in (("exec -> first complete paint", "paint", 1000, "ms"),
                                   ("peak RSS (VmHWM)", "hwm", 1 / 1024, "MiB"),
                                   ("CPU time until settled", "cpu", 1000, "ms")):
        print(f"{what:30}" + "".join(f"{med(r[key] for r in results[name]) * scale:10.1f}" for name, _ in programs)
              + f" {unit}")
    for name, _ in programs[1:]:
        other = results[name]
        paint_ratios = [a["paint"] / b["paint"] for a, b in zip(ours, other)]
        rss_ratio = med(a["hwm"] / b["hwm"] for a, b in zip(ours, other))
        rss_extra = med(a["hwm"] - b["hwm"] for a, b in zip(ours, other))
        print(f"\nagainst the {name}:")
        line = f"first paint, median of pairwise ratios: {med(paint_ratios):.3f}  ({spread(paint_ratios)}"
        if name == "baseline":
            line += f"; target <= {PAINT_TARGET}: {'met' if med(paint_ratios) <= PAINT_TARGET else 'MISSED'}"
        print(line + ")")
        print(f"peak RSS, median of pairwise ratios:    {rss_ratio:.3f}")
        line = f"peak RSS, median of pairwise excess:    {rss_extra / 1024:+.2f} MiB"
        if name == "baseline":
            line += f"  (target <= {RSS_MARGIN_KIB / 1024:+.1f} MiB: {'met' if rss_extra <= RSS_MARGIN_KIB else 'MISSED'})"
        print(line)

    if args.callgrind:
        out_dir = os.path.join(root, "build", "bench", "callgrind")
        os.makedirs(out_dir, exist_ok=True)
        for old in glob.glob(os.path.join(out_dir, "callgrind.*")):
            os.remove(old)
        counts = {name: instructions(s, [program], out_dir, name) for name, program in programs}
        for i, what in enumerate(("exec -> first paint", "whole run")):
            print(f"\ninstructions, {what:19}: " + ", ".join(f"{name} {counts[name][i] / 1e6:6.2f} M"
                                                           for name, _ in programs))
            for name, _ in programs[1:]:
                ratio = counts["resistor"][i] / counts[name][i]
                print(f"  ratio to the {name}: {ratio:.3f}", end="")
                if i == 0 and name == "baseline":
                    print(f"  (target <= {INSTRUCTIONS_TARGET}: {'met' if ratio <= INSTRUCTIONS_TARGET else 'MISSED'})",
                          end="")
                print()
        print(f"callgrind files in {out_dir}")


if __name__ == "__main__":
    main()
