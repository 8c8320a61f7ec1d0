#!/usr/bin/env python3
"""Swaps two argument words of one kind at random calls and sees whether a test notices.

Usage: swap_same_kind_words.py [--build DIR] [--sites N] [--seed S] [--under FOLDER]...
                               [--at FILE:LINE]... [--map FILE] [--remap] [--programs REGEX]
                               [--jobs J] [--timeout S] [--report FILE]

The compiler refuses a call whose words are of the wrong kinds, but not one
that hands two words of one kind in each other's places (two addresses, two
floats, two integers). Only a test that plants distinct values there can
tell. This script measures how many such swaps the tests catch:

1. It finds which test cases reach each call through a declaration: it
   runs every test program of the game and the host once with
   FENNIK_CALL_PLACES set (the debug and sanitizer builds then write each
   call place they reach, in a section for each case), and keeps the map
   in --map (a program newer than its entry runs again; --remap runs them
   all). A case that fails there is left out of the runs below.
2. It lists the calls through declarations in game/ and host/ (or only
   under the --under folders) whose callee takes two or more words of one
   kind where the caller hands two different expressions, and draws N of
   those some test reaches. --at FILE:LINE takes the calls that start on
   that line instead, each with every pair of words it can swap.
3. Each drawn call is tried on its own, --jobs at a time: the two words
   are swapped in a copy of the source file, that one file is compiled
   with the build's own command (the rest of the build is reused as it
   is), each program that reaches the call is linked with it beside the
   original program, and the cases that reach the call are run (stopping
   at the first failure). The source tree and the build are left as they
   are. A failed compile or a failed case catches the swap, and so does a
   run that does not end (--timeout).

It ends with one line per call (caught by which program and case, or not)
and the count caught. Use the `asan` build (the default, build-asan/): only
the debug and sanitizer builds write call places.
"""
import argparse
import concurrent.futures
import os
import random
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_call_targets import split_args  # noqa: E402
from trial_builds import TOP, Build, blank, make_map, test_programs, try_copy  # noqa: E402

DECL = re.compile(r'^DECL\(0x([0-9A-F]+)u, "(\w+)", "[^"]*", \d+, "((?:[^"\\]|\\.)*)"', re.M)
CALL = re.compile(r"\bfn::(\w+)\s*\(")
FORMS = ("game", "host")


def kinds_of(signature):
    """The kind of each argument word of a declaration's signature."""
    inside = signature[signature.index("(") + 1:signature.rindex(")")]
    kinds = []
    for p in split_args(inside):
        tokens = p.replace("*", " * ").split()
        kinds.append(" ".join(tokens[:-1]) if len(tokens) > 1 else p)
    return kinds


def declarations(build):
    text = open(os.path.join(build, "tests/game/call_contracts.inc"), encoding="utf-8").read()
    return {m.group(2): kinds_of(m.group(3).replace('\\"', '"')) for m in DECL.finditer(text)}


def closing(text, at):
    """The index of the parenthesis closing the one at `at`."""
    depth = 0
    for i in range(at, len(text)):
        if text[i] in "([{":
            depth += 1
        elif text[i] in ")]}":
            depth -= 1
            if depth == 0:
                return i
    return -1


def under(rel, folders):
    return not folders or any(rel == f or rel.startswith(f + "/") for f in folders)


def call_sites(decls, folders=()):
    """(file, first line, last line, callee, [(start, end) of each word]) of every call through a declaration."""
    for folder in FORMS:
        for root, dirs, files in os.walk(os.path.join(TOP, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(".cpp"):
                    continue
                path = os.path.join(root, name)
                rel = os.path.relpath(path, TOP)
                if not under(rel, folders):
                    continue
                text = blank(open(path, encoding="utf-8").read())
                for m in CALL.finditer(text):
                    if m.group(1) not in decls:
                        continue
                    end = closing(text, m.end() - 1)
                    if end < 0:
                        continue
                    spans, depth, start = [], 0, m.end()
                    for i in range(m.end(), end + 1):
                        c = text[i]
                        if c in "([{":
                            depth += 1
                        elif c in ")]}":
                            depth -= 1
                        if (c == "," and depth == 0) or i == end:
                            spans.append((start, i))
                            start = i + 1
                    words = spans[2:]  # rdram, ctx
                    if len(words) != len(decls[m.group(1)]):
                        continue
                    first = text.count("\n", 0, m.start()) + 1
                    yield rel, first, first + text.count("\n", m.start(), end), m.group(1), words


def swappable(site, decls, source):
    """The pairs of word indices of one kind whose expressions differ."""
    kinds = decls[site[3]]
    words = [source[s:e].strip() for s, e in site[4]]
    return [(i, j) for i in range(len(kinds)) for j in range(i + 1, len(kinds))
            if kinds[i] == kinds[j] and words[i] != words[j]]


def swapped_source(original, words, i, j):
    (si, ei), (sj, ej) = words[i], words[j]
    return original[:si] + original[sj:ej] + original[ei:sj] + original[si:ei] + original[ej:]


def reaching(site, places):
    """{program: sorted sections} of the cases that reach a call."""
    rel, first, last = site[0], site[1], site[2]
    programs = {}
    for line in range(first, last + 1):
        for program, sections in places.get("%s:%d" % (rel, line), {}).items():
            programs.setdefault(program, set()).update(sections)
    return {p: sorted(s) for p, s in sorted(programs.items())}


def main():
    a = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    a.add_argument("--build", default=os.path.join(TOP, "build-asan"))
    a.add_argument("--sites", type=int, default=60)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--under", action="append", default=[], metavar="FOLDER",
                   help="draw only calls in files under this folder (game/behaviours); may be repeated")
    a.add_argument("--at", action="append", default=[], metavar="FILE:LINE",
                   help="try every swap of the calls starting on this line (game/x/y.cpp:123) in place of a draw")
    a.add_argument("--map", default=None, help="the call-place map (default: BUILD/call_places.json)")
    a.add_argument("--remap", action="store_true")
    a.add_argument("--programs", default=r"^tests/(game|host(?!ui))", help="the test programs mapped (a regex on their path)")
    a.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    a.add_argument("--timeout", type=int, default=600, help="seconds a swapped program's cases may run")
    a.add_argument("--report", default=None, help="also write the lines to this file")
    o = a.parse_args()
    build_dir = os.path.abspath(o.build)
    map_path = o.map or os.path.join(build_dir, "call_places.json")
    folders = [os.path.normpath(f).rstrip("/") for f in o.under]
    for f in folders:
        if not os.path.isdir(os.path.join(TOP, f)) or f.split("/")[0] not in FORMS:
            a.error("--under %s: not a folder of %s" % (f, " or ".join(FORMS)))

    decls = declarations(build_dir)
    programs = test_programs(build_dir, o.programs)
    places, failing = make_map(build_dir, programs, map_path, o.jobs, o.remap)

    sources = {}
    candidates = []
    for site in call_sites(decls, folders):
        if site[0] not in sources:
            sources[site[0]] = open(os.path.join(TOP, site[0]), encoding="utf-8").read()
        pairs = swappable(site, decls, sources[site[0]])
        if pairs:
            candidates.append((site, pairs, reaching(site, places)))
    reached = [c for c in candidates if c[2]]
    print("%d calls hand two different words of one kind; tests reach %d of them" % (len(candidates), len(reached)))
    rng = random.Random(o.seed)
    if o.at:
        chosen = [(c, c[1]) for c in reached if "%s:%d" % (c[0][0], c[0][1]) in o.at]
        missing = set(o.at) - {"%s:%d" % (c[0][0], c[0][1]) for c, _ in chosen}
        if missing:
            a.error("no call some test reaches with two words of one kind to swap starts at " + ", ".join(sorted(missing)))
    else:
        chosen = [(c, [rng.choice(c[1])]) for c in rng.sample(reached, min(o.sites, len(reached)))]

    jobs = []
    for (site, _, progs), pairs in chosen:
        rel, first, _, callee, words = site
        original = sources[rel]
        for i, j in pairs:
            jobs.append({"n": len(jobs), "file": rel, "line": first, "callee": callee, "i": i, "j": j,
                         "wi": original[words[i][0]:words[i][1]].strip(),
                         "wj": original[words[j][0]:words[j][1]].strip(),
                         "text": swapped_source(original, words, i, j), "programs": progs, "failing": failing})

    build = Build(build_dir)
    lines = [None] * len(jobs)
    caught = done = 0
    began = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as pool:
        futures = {pool.submit(try_copy, build, job["file"], job["text"], job["programs"], job["failing"], o.timeout,
                               job["n"]): job for job in jobs}
        for future in concurrent.futures.as_completed(futures):
            job = futures[future]
            verdict = future.result()
            done += 1
            caught += verdict is not None
            line = "%s:%d %s words %d and %d (%s / %s): %s" % (
                job["file"], job["line"], job["callee"], job["i"], job["j"], job["wi"], job["wj"],
                verdict or "NOT caught by " + ", ".join(job["programs"]))
            lines[job["n"]] = line
            print("%d/%d (%.0f s) %s" % (done, len(jobs), time.time() - began, line), flush=True)
    summary = "%d of %d swaps caught" % (caught, len(jobs))
    print(summary)
    if o.report:
        with open(o.report, "w") as f:
            f.write("\n".join(lines + [summary]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
