#!/usr/bin/env python3
"""Runs one benchmark program of two builds in turn, round after round, and prints each
figure's median and spread per build and the median of the per-round ratios new/baseline.

The machines we measure on are shared: a figure taken alone says as much about the load at the
time as about the code. Alternating the builds in one loop lets the load weigh on both alike,
and the per-round ratio cancels most of it.

    scripts/bench-compare.py --baseline /tmp/old/build-rel --new build-rel \\
        --program bench_contact_search --filter 'First' --rounds 7 --cpu 2

Figures are every user counter of each benchmark (slowdown, cpu_per_entry_ns, p99_ms, ...)
and its real time. --ratio A B adds, per build, the per-round quotient A/B of two figures of
that build (say the 1M and the 10k run of one benchmark), for goals that are themselves ratios.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys


def run_once(build, program, bench_filter, cpu, extra):
    path = os.path.join(build, "bin", program)
    command = [path, "--benchmark_format=json", "--benchmark_filter=" + bench_filter] + extra
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{path} failed with exit code {done.returncode}")
    figures = {}
    for bench in json.loads(done.stdout)["benchmarks"]:
        if bench.get("run_type") == "aggregate" or "error_occurred" in bench:
            continue
        name = bench["name"]
        figures[f"{name} real_time"] = float(bench["real_time"])
        skipped = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                   "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit"}
        for key, value in bench.items():
            if key not in skipped and isinstance(value, (int, float)):
                figures[f"{name} {key}"] = float(value)
    return figures


def spread(values):
    return f"{statistics.median(values):.4g} ({min(values):.4g}-{max(values):.4g})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--baseline", required=True, help="build folder of the baseline (holds bin/)")
    parser.add_argument("--new", required=True, help="build folder of the change")
    parser.add_argument("--program", required=True, help="benchmark program in bin/, e.g. bench_resolve_map")
    parser.add_argument("--filter", default=".", help="--benchmark_filter for both")
    parser.add_argument("--rounds", type=int, default=7, help="rounds, each baseline then new (at least 5)")
    parser.add_argument("--cpu", type=int, help="pin both to this core with taskset")
    parser.add_argument("--ratio", action="append", default=[], nargs=2, metavar=("A", "B"),
                        help="also report figure A divided by figure B, per round and build")
    parser.add_argument("extra", nargs="*", help="more arguments for the program (after --)")
    args = parser.parse_args()
    if args.rounds < 5:
        parser.error("at least 5 rounds: a median of fewer says little on a shared machine")

    rounds = {"baseline": [], "new": []}
    for number in range(args.rounds):
        for side, build in (("baseline", args.baseline), ("new", args.new)):
            rounds[side].append(run_once(build, args.program, args.filter, args.cpu, args.extra))
        print(f"round {number + 1} of {args.rounds} done", file=sys.stderr)

    for top, bottom in args.ratio:
        for side in rounds:
            for figures in rounds[side]:
                if top in figures and bottom in figures and figures[bottom] != 0:
                    figures[f"[{top}] / [{bottom}]"] = figures[top] / figures[bottom]

    names = [name for name in rounds["new"][0] if all(name in r for r in rounds["baseline"] + rounds["new"])]
    width = max(len(name) for name in names) if names else 10
    print(f"{'figure':<{width}}  {'baseline':>28}  {'new':>28}  {'new/baseline per round':>28}")
    for name in names:
        old = [r[name] for r in rounds["baseline"]]
        new = [r[name] for r in rounds["new"]]
        ratios = [n / o for n, o in zip(new, old) if o != 0]
        shown = spread(ratios) if ratios else "-"
        print(f"{name:<{width}}  {spread(old):>28}  {spread(new):>28}  {shown:>28}")


if __name__ == "__main__":
    main()
