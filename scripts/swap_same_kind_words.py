#!/usr/bin/env python3
"""Swaps two argument words of one kind at random calls and sees whether a test notices.

Usage: swap_same_kind_words.py [--build DIR] [--sites N] [--seed S] [--map FILE] [--remap]
                               [--programs REGEX] [--jobs J] [--report FILE]

The compiler refuses a call whose words are of the wrong kinds, but not one
that hands two words of one kind in each other's places (two addresses, two
floats, two integers). Only a test that plants distinct values there can
tell. This script measures how many such swaps the tests catch:

1. It finds which test programs reach each call through a declaration: it
   runs every test program of the game and the host once with
   FENNIK_CALL_PLACES set (the debug and sanitizer builds then write each
   call place they reach), and keeps the map in --map (made again with
   --remap, or when the build is newer than the map).
2. It lists the calls through declarations in game/ and host/ whose
   callee takes two or more words of one kind where the caller hands two
   different expressions, and draws N of those some test reaches.
3. For each drawn call it swaps the two words in the source, builds the
   programs that reach it, runs them (stopping at the first failure), and
   puts the source back. A failed build or a failed test catches the swap.

It ends with one line per call (caught by which program, or not) and the
count caught, and builds the programs once more from the sources as they
were. Use the `asan` build (the default, build-asan/): only the debug and
sanitizer builds write call places.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_call_targets import TOKEN, split_args  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DECL = re.compile(r'^DECL\(0x([0-9A-F]+)u, "(\w+)", "[^"]*", \d+, "((?:[^"\\]|\\.)*)"', re.M)
CALL = re.compile(r"\bfn::(\w+)\s*\(")
FORMS = ("game", "host")


def blank(text):
    """Comments and literals blanked, every character kept in its place."""
    return TOKEN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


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


def call_sites(decls):
    """(file, first line, last line, callee, [(start, end) of each word]) of every call through a declaration."""
    for folder in FORMS:
        for root, dirs, files in os.walk(os.path.join(TOP, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(".cpp"):
                    continue
                path = os.path.join(root, name)
                rel = os.path.relpath(path, TOP)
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


def test_programs(build, pattern):
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                         check=True).stdout
    programs = set()
    for t in json.loads(out)["tests"]:
        for word in t.get("command", []):
            if word.startswith(build) and os.access(word, os.X_OK) and re.search(pattern, os.path.relpath(word, build)):
                programs.add(word)
    return sorted(programs)


def make_map(build, programs, path, jobs):
    """Which programs reach each call place."""
    def run_one(program):
        scratch = "%s.%s.places" % (path, os.path.basename(program))
        if os.path.exists(scratch):
            os.remove(scratch)
        began = time.time()
        env = dict(os.environ, FENNIK_CALL_PLACES=scratch)
        subprocess.run([program, "--gtest_brief=1"], env=env, cwd=os.path.dirname(program),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        reached = set(open(scratch).read().split()) if os.path.exists(scratch) else set()
        if os.path.exists(scratch):
            os.remove(scratch)
        return program, reached, time.time() - began

    places = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for k, (program, reached, seconds) in enumerate(pool.map(run_one, programs)):
            for place in reached:
                places.setdefault(place, []).append(os.path.relpath(program, build))
            print("map %d/%d %s: %d call places, %.0f s" % (k + 1, len(programs), os.path.relpath(program, build),
                                                            len(reached), seconds), flush=True)
    with open(path, "w") as f:
        json.dump(places, f)
    return places


def reaching(site, places):
    rel, first, last = site[0], site[1], site[2]
    programs = set()
    for line in range(first, last + 1):
        programs.update(places.get("%s:%d" % (rel, line), ()))
    return sorted(programs)


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def main():
    a = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    a.add_argument("--build", default=os.path.join(TOP, "build-asan"))
    a.add_argument("--sites", type=int, default=60)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--map", default=None, help="the call-place map (default: BUILD/call_places.json)")
    a.add_argument("--remap", action="store_true")
    a.add_argument("--programs", default=r"^tests/(game|host(?!ui))", help="the test programs mapped (a regex on their path)")
    a.add_argument("--jobs", type=int, default=os.cpu_count())
    a.add_argument("--report", default=None, help="also write the lines to this file")
    o = a.parse_args()
    build = os.path.abspath(o.build)
    map_path = o.map or os.path.join(build, "call_places.json")

    decls = declarations(build)
    programs = test_programs(build, o.programs)
    stale = not os.path.exists(map_path) or any(os.path.getmtime(p) > os.path.getmtime(map_path) for p in programs)
    places = make_map(build, programs, map_path, o.jobs) if o.remap or stale else json.load(open(map_path))

    sources = {}
    candidates = []
    for site in call_sites(decls):
        if site[0] not in sources:
            sources[site[0]] = open(os.path.join(TOP, site[0]), encoding="utf-8").read()
        pairs = swappable(site, decls, sources[site[0]])
        if pairs:
            candidates.append((site, pairs, reaching(site, places)))
    reached = [c for c in candidates if c[2]]
    print("%d calls hand two different words of one kind; tests reach %d of them" % (len(candidates), len(reached)))
    rng = random.Random(o.seed)
    drawn = rng.sample(reached, min(o.sites, len(reached)))

    lines, caught, touched = [], 0, set()
    try:
        for n, (site, pairs, progs) in enumerate(drawn):
            rel, first, _, callee, words = site
            i, j = rng.choice(pairs)
            original = sources[rel]
            (si, ei), (sj, ej) = words[i], words[j]
            wi, wj = original[si:ei], original[sj:ej]
            swapped = original[:si] + wj + original[ei:sj] + wi + original[ej:]
            with open(os.path.join(TOP, rel), "w", encoding="utf-8") as f:
                f.write(swapped)
            touched.update(progs)
            try:
                targets = [os.path.basename(p) for p in progs]
                built = run(["cmake", "--build", build, "-j", str(o.jobs), "--target"] + targets)
                verdict = None
                if built.returncode != 0:
                    verdict = "caught by the build"
                else:
                    for p in progs:
                        path = os.path.join(build, p)
                        r = run([path, "--gtest_brief=1", "--gtest_fail_fast"], cwd=os.path.dirname(path))
                        if r.returncode != 0:
                            failed = re.findall(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)
                            verdict = "caught by %s%s" % (p, " (%s)" % failed[0] if failed else "")
                            break
            finally:
                with open(os.path.join(TOP, rel), "w", encoding="utf-8") as f:
                    f.write(original)
            caught += verdict is not None
            line = "%s:%d %s words %d and %d (%s / %s): %s" % (rel, first, callee, i, j, wi.strip(), wj.strip(),
                                                              verdict or "NOT caught by " + ", ".join(progs))
            lines.append(line)
            print("%d/%d %s" % (n + 1, len(drawn), line), flush=True)
    finally:
        if touched:
            run(["cmake", "--build", build, "-j", str(o.jobs), "--target"] + sorted(os.path.basename(p) for p in touched))
    summary = "%d of %d swaps caught" % (caught, len(drawn))
    print(summary)
    if o.report:
        with open(o.report, "w") as f:
            f.write("\n".join(lines + [summary]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
