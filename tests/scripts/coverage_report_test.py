#!/usr/bin/env python3
"""Runs scripts/coverage_report.py on a small gcovr JSON and checks its three
reports: a folder's and a file's totals, the line ranges not run, and each
line given to the function it lies in (not to the one before or after).

    coverage_report_test.py REPORT_SCRIPT
"""
import json
import os
import subprocess
import sys
import tempfile


def line(number, count, branches=(), noncode=False):
    return {"line_number": number, "count": count, "gcovr/noncode": noncode, "gcovr/excluded": False,
            "branches": [{"count": c, "fallthrough": False, "throw": False} for c in branches]}


counts = {"files": [
    {"file": "game/kernel/heap.cpp",
     "functions": [{"name": "first()", "lineno": 10, "execution_count": 1},
                   {"name": "second()", "lineno": 20, "execution_count": 0}],
     "lines": [line(10, 1), line(11, 3, (3, 0)), line(12, 0), line(13, 0), line(14, 2), line(15, 0, noncode=True),
               line(20, 0), line(21, 0), line(23, 0, (0, 0))]},
    {"file": "host/src/program.cpp",
     "functions": [{"name": "run()", "lineno": 5, "execution_count": 1}],
     "lines": [line(5, 1), line(6, 1, (1, 1))]},
]}

failures = []


def expect(what, text, wanted):
    if wanted not in text:
        failures.append(f"{what}: wanted {wanted!r} in\n{text}")


def unexpect(what, text, unwanted):
    if unwanted in text:
        failures.append(f"{what}: {unwanted!r} should not be in\n{text}")


with tempfile.TemporaryDirectory() as out:
    with open(os.path.join(out, "coverage.json"), "w") as f:
        json.dump(counts, f)
    subprocess.run([sys.executable, sys.argv[1], os.path.join(out, "coverage.json"), out], check=True)
    read = lambda name: open(os.path.join(out, name)).read()
    folders, files, functions = read("folders.txt"), read("files.txt"), read("functions.txt")

# 8 code lines in the game file (the non-code one left out), 5 not run; 4
# branches, 1 taken.
expect("folders", " ".join(folders.split()), "game/kernel/ lines 5 not run of 8 ( 37.5 %) branches 3 not taken of 4 ( 25.0 %)")
expect("folders", " ".join(folders.split()), "host/ lines 0 not run of 2 (100.0 %) branches 0 not taken of 2 (100.0 %)")
expect("folders", " ".join(folders.split()), "all lines 5 not run of 10 ( 50.0 %) branches 3 not taken of 6 ( 50.0 %)")
# The file with most lines not run comes first; runs of lines are ranges.
if files.find("game/kernel/heap.cpp") > files.find("host/src/program.cpp"):
    failures.append(f"files: the file with most lines not run is not first\n{files}")
expect("files", files, "    not run: 12-13, 20-21, 23\n")
# Each function keeps its own lines; a function with everything run is left out.
expect("functions", functions, "game/kernel/heap.cpp:10 first()\n    lines not run (2): 12-13\n"
       "    branches not all taken on lines: 11\n")
expect("functions", functions, "game/kernel/heap.cpp:20 second()\n    lines not run (3): 20-21, 23\n"
       "    branches not all taken on lines: 23\n")
unexpect("functions", functions, "run()")

if failures:
    print("\n".join(failures))
    sys.exit(1)
