#!/usr/bin/env python3
"""Runs scripts/run_cases.py on the fixture's cases and checks what it says
of each: its exit status, the verdicts it appends for the run's summary and
the cases it names.

    run_cases_test.py RUNNER FIXTURE LEAKS_FAIL
"""
import os
import subprocess
import sys
import tempfile

runner, fixture, leaks_fail = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
failures = []


def run(cases):
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as verdicts:
        env = dict(os.environ, FENNIK_CASE_VERDICTS=verdicts.name)
        done = subprocess.run([sys.executable, runner, fixture] + ["Fixture." + c for c in cases],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return done.returncode, sorted(verdicts.read().split("\n")[:-1]), done.stdout


def expect(what, got, wanted, output):
    if got != wanted:
        failures.append(f"{what}: {got!r}, wanted {wanted!r}\n--- its output:\n{output}")


# A failure, a crash and a skip among passing cases: the case after the
# crash still runs, in a new process.
status, verdicts, output = run(["Passes", "Fails", "Crashes", "PassesAfterTheCrash", "Skips"])
expect("mixed batch's status", status, 1, output)
expect("mixed batch's verdicts", verdicts, ["crashed Fixture.Crashes", "failed Fixture.Fails", "skipped Fixture.Skips"],
       output)
expect("the case after the crash ran", "passes after the crash" in output, True, output)
expect("the failed case named", "case failed: Fixture.Fails" in output, True, output)

# A leak is reported when the process ends, outside every case: each case
# runs again alone, and only the leaking one fails.
status, verdicts, output = run(["Passes", "Leaks"])
expect("leak batch's status", status, 1 if leaks_fail else 0, output)
expect("leak batch's verdicts", verdicts, ["failed Fixture.Leaks"] if leaks_fail else [], output)

# A leak beside a failure is named too, though the failure alone explains
# the process's status.
status, verdicts, output = run(["Fails", "Leaks"])
expect("failure and leak batch's verdicts", verdicts,
       ["failed Fixture.Fails", "failed Fixture.Leaks"] if leaks_fail else ["failed Fixture.Fails"], output)

# A case the program does not have fails rather than passing unseen.
status, verdicts, output = run(["Passes", "NoSuchCase"])
expect("missing case's status", status, 1, output)
expect("missing case's verdicts", verdicts, ["missed Fixture.NoSuchCase"], output)

status, verdicts, output = run(["Passes", "PassesAfterTheCrash"])
expect("passing batch's status", status, 0, output)
expect("passing batch's verdicts", verdicts, [], output)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
