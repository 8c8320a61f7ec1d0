#!/usr/bin/env python3
"""Runs a benchmark program's smoke run: each benchmark once, at its first case.

    bench_smoke.py PROGRAM [ARGUMENT...]

A benchmark with several cases (its arguments, its sizes) lists its
smallest first: the smoke run shows that its code still runs to its end,
which the first case does as the others would, so the rest are left to the
measured runs. The program is run with --benchmark_min_time=0 (a single
iteration each; FENNIK_BENCH_SMOKE tells it the same, see
bench/support/smoke_run.h) and a filter naming the first case of each
benchmark. Exits with the program's status; its output is passed on.
"""
import subprocess
import sys

# The characters a POSIX extended expression gives a meaning to: the
# benchmark library matches its filter with one.
SPECIAL = set(".[]()*+?{}|^$\\")


def literal(name):
    return "".join("\\" + c if c in SPECIAL else c for c in name)


def first_cases(names):
    """The first case listed of each benchmark, in the listed order."""
    seen = set()
    firsts = []
    for name in names:
        family = name.split("/", 1)[0]
        if family not in seen:
            seen.add(family)
            firsts.append(name)
    return firsts


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program, arguments = sys.argv[1], sys.argv[2:]
    listing = subprocess.run([program, "--benchmark_list_tests"] + arguments, capture_output=True, text=True)
    if listing.returncode != 0:
        sys.stdout.write(listing.stdout)
        sys.stderr.write(listing.stderr)
        return listing.returncode
    names = [line.strip() for line in listing.stdout.splitlines() if line.strip()]
    if not names:
        sys.exit(f"{program} lists no benchmark")
    chosen = "^(" + "|".join(literal(name) for name in first_cases(names)) + ")$"
    sys.stdout.flush()
    return subprocess.call([program, "--benchmark_min_time=0", "--benchmark_filter=" + chosen] + arguments)


if __name__ == "__main__":
    sys.exit(main())
