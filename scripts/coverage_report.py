#!/usr/bin/env python3
"""Turns gcovr's JSON counts into the three text reports of coverage.sh:
folders.txt (lines and branches run per folder, game/ by its subfolders),
files.txt (per file, most lines not run first) and functions.txt (per
function, the lines it has that no test ran and the lines of its branches
not taken)."""
import json
import sys
from collections import defaultdict


def ranges(numbers):
    """[3, 4, 5, 9] -> "3-5, 9"."""
    spans = []
    for n in sorted(numbers):
        if spans and n == spans[-1][1] + 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    return ", ".join(str(a) if a == b else f"{a}-{b}" for a, b in spans)


def folder_of(path):
    parts = path.split("/")
    depth = 2 if parts[0] == "game" and len(parts) > 2 else 1
    return "/".join(parts[:depth]) + "/"


class Tally:
    def __init__(self):
        self.lines = self.lines_run = self.branches = self.branches_taken = 0

    def add(self, other):
        self.lines += other.lines
        self.lines_run += other.lines_run
        self.branches += other.branches
        self.branches_taken += other.branches_taken

    def row(self, name):
        def share(run, total):
            return f"{100.0 * run / total:5.1f} %" if total else "    - "
        return (f"{name:60} lines {self.lines - self.lines_run:6} not run of {self.lines:6} "
                f"({share(self.lines_run, self.lines)})  branches {self.branches - self.branches_taken:6} "
                f"not taken of {self.branches:6} ({share(self.branches_taken, self.branches)})")


def code_lines(entry):
    return [l for l in entry["lines"] if not l["gcovr/noncode"] and not l["gcovr/excluded"]]


def report(counts, out):
    files, folders, functions = [], defaultdict(Tally), []
    for entry in sorted(counts["files"], key=lambda e: e["file"]):
        path, lines = entry["file"], code_lines(entry)
        tally = Tally()
        not_run, untaken = [], []
        for line in lines:
            tally.lines += 1
            if line["count"]:
                tally.lines_run += 1
            else:
                not_run.append(line["line_number"])
            taken = sum(1 for b in line["branches"] if b["count"])
            tally.branches += len(line["branches"])
            tally.branches_taken += taken
            if taken < len(line["branches"]):
                untaken.append(line["line_number"])
        files.append((tally, path, not_run))
        folders[folder_of(path)].add(tally)
        # A function's lines run from its first line to the next function's.
        starts = sorted({(f["lineno"], f["name"]) for f in entry["functions"]})
        for i, (start, name) in enumerate(starts):
            end = starts[i + 1][0] if i + 1 < len(starts) else float("inf")
            missed = [n for n in not_run if start <= n < end]
            partial = [n for n in untaken if start <= n < end]
            if missed or partial:
                functions.append((path, start, name, missed, partial))

    total = Tally()
    with open(f"{out}/folders.txt", "w") as f:
        for name in sorted(folders):
            total.add(folders[name])
            f.write(folders[name].row(name) + "\n")
        f.write(total.row("all") + "\n")
    with open(f"{out}/files.txt", "w") as f:
        for tally, path, not_run in sorted(files, key=lambda t: (-(t[0].lines - t[0].lines_run), t[1])):
            f.write(tally.row(path) + "\n")
            if not_run:
                f.write(f"    not run: {ranges(not_run)}\n")
    with open(f"{out}/functions.txt", "w") as f:
        for path, start, name, missed, partial in functions:
            f.write(f"{path}:{start} {name}\n")
            if missed:
                f.write(f"    lines not run ({len(missed)}): {ranges(missed)}\n")
            if partial:
                f.write(f"    branches not all taken on lines: {ranges(partial)}\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: coverage_report.py COVERAGE.json OUT_FOLDER")
    with open(sys.argv[1]) as f:
        report(json.load(f), sys.argv[2])
