#!/usr/bin/env python3
"""Runs a batch of one test program's cases in one process, as CI's test
runs do (FENNIK_CASES_PER_PROCESS), and names every case that failed.

    run_cases.py [--yield] PROGRAM SUITE.CASE...

A process costs tens of milliseconds to start and end under the sanitizers,
and a run has thousands of cases: one process serves many of them. The
verdicts come from the program's case log (FENNIK_CASE_LOG, see
tests/support/test_main.cpp), not from its output. A process that dies in a
case fails that case, and the cases it had not reached run in a new
process. The cases that passed in a process that failed (a leak found at
its exit, a suite's set-up, or a crash or a failure that kept it from
checking for leaks) run again, each alone, so that every one at fault is
named as if each had run in a process of its own.

--yield runs the cases at the lowest priority: beside a case whose pace
depends on the cores it gets (a whole-game run, at the usual priority)
they take only the time it leaves.

Exits 0 when every case passed or skipped. The cases that did not pass are
appended to the file FENNIK_CASE_VERDICTS names, when it is set, as lines
"failed|crashed|missed|skipped SUITE.CASE", for the run's summary.
"""
import os
import subprocess
import sys
import tempfile


def run(program, cases):
    """Runs the cases in one process: its exit status and the verdicts in
    its case log, in order ("run" for a case it died in)."""
    with tempfile.NamedTemporaryFile(prefix="cases-", suffix=".log") as log:
        env = dict(os.environ, FENNIK_CASE_LOG=log.name)
        sys.stdout.flush()
        status = subprocess.call([program, "--gtest_filter=" + ":".join(cases)], env=env)
        verdicts = {}
        for line in open(log.name, encoding="utf-8", errors="replace"):
            what, _, name = line.rstrip("\n").partition(" ")
            verdicts[name] = what
    return status, verdicts


def run_batch(program, cases):
    """Every case's verdict: ok, failed, skipped, crashed or missed."""
    verdicts = {}
    suspects = []
    pending = list(cases)
    while pending:
        status, seen = run(program, pending)
        for name, what in seen.items():
            verdicts[name] = "crashed" if what == "run" else what
        reached = [c for c in pending if c in seen]
        # A failed process checks nothing more at its exit (leaks), and one
        # that died never reached it: its passed cases are suspects.
        if status != 0:
            suspects += [c for c in reached if seen[c] == "ok"]
        pending = [c for c in pending if c not in seen]
        # A process that ran none of the cases left will not run them either.
        if not reached:
            break
    for name in pending:
        verdicts[name] = "missed"
    # Alone, as in a process of its own: a case that fails so is at fault.
    if suspects:
        print(f"\na process failed: running the {len(suspects)} cases that passed in it again, each alone\n")
        for name in suspects:
            status, seen = run(program, [name])
            if status != 0:
                verdicts[name] = "failed" if seen.get(name, "run") in ("ok", "failed", "skipped") else "crashed"
    return verdicts, bool(suspects)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--yield"]:
        os.nice(19)
        args = args[1:]
    if len(args) < 2:
        sys.exit("usage: run_cases.py [--yield] PROGRAM SUITE.CASE...")
    program, cases = args[0], args[1:]
    verdicts, had_suspects = run_batch(program, cases)
    bad = [(c, verdicts[c]) for c in cases if verdicts[c] in ("failed", "crashed", "missed")]
    skipped = [c for c in cases if verdicts[c] == "skipped"]
    if os.environ.get("FENNIK_CASE_VERDICTS"):
        with open(os.environ["FENNIK_CASE_VERDICTS"], "a", encoding="utf-8") as out:
            out.writelines(f"{what} {c}\n" for c, what in bad + [(c, "skipped") for c in skipped])
    print()
    for name, what in bad:
        print(f"case {what}: {name}")
    if had_suspects and not bad:
        print("case failed: none alone, only these together: " + " ".join(cases))
        return 1
    print(f"cases: {len(cases)} in the batch, {len(bad)} failed, {len(skipped)} skipped")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
