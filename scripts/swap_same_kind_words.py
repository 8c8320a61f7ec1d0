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
import json
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_call_targets import TOKEN, split_args  # noqa: E402
from reach_census import link_command  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DECL = re.compile(r'^DECL\(0x([0-9A-F]+)u, "(\w+)", "[^"]*", \d+, "((?:[^"\\]|\\.)*)"', re.M)
CALL = re.compile(r"\bfn::(\w+)\s*\(")
FORMS = ("game", "host")
# A program's cases are named on the command line while there are at most
# this many; past it the whole program runs.
MAX_FILTERED_CASES = 400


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


def test_programs(build, pattern):
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                         check=True).stdout
    programs = set()
    for t in json.loads(out)["tests"]:
        for word in t.get("command", []):
            if word.startswith(build) and os.access(word, os.X_OK) and re.search(pattern, os.path.relpath(word, build)):
                programs.add(word)
    return sorted(programs)


def read_sections(path):
    """{place: set of sections} from a call-place file ("" before the first section)."""
    reached, section = {}, ""
    if not os.path.exists(path):
        return reached
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("case "):
            section = line[5:]
        elif line:
            reached.setdefault(line, set()).add(section)
    return reached


def map_program(build, program):
    """What one program's run reaches: {"mtime", "seconds", "failing": [cases failing as the sources stand],
    "places": {place: [case, SUITE.* or "" for the whole program]}}."""
    scratch = tempfile.mkdtemp(prefix="call-places-")
    try:
        places, log = os.path.join(scratch, "places"), os.path.join(scratch, "cases")
        mtime, began = os.path.getmtime(program), time.time()
        env = dict(os.environ, FENNIK_CALL_PLACES=places, FENNIK_CASE_LOG=log)
        subprocess.run([program, "--gtest_brief=1"], env=env, cwd=os.path.dirname(program),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        verdicts = {}
        if os.path.exists(log):
            for line in open(log, encoding="utf-8", errors="replace"):
                what, _, name = line.rstrip("\n").partition(" ")
                verdicts[name] = what
        return {"mtime": mtime, "seconds": time.time() - began,
                "failing": sorted(n for n, what in verdicts.items() if what not in ("ok", "skipped")),
                "places": {p: sorted(s) for p, s in read_sections(places).items()}}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def make_map(build, programs, path, jobs, remap):
    """The map of every program, kept in `path`: a program is run again when it is newer than its entry."""
    known = {}
    if not remap and os.path.exists(path):
        known = json.load(open(path)).get("programs", {})
    rels = {os.path.relpath(p, build): p for p in programs}
    known = {r: e for r, e in known.items() if r in rels and e["mtime"] == os.path.getmtime(rels[r])}
    todo = [r for r in rels if r not in known]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(map_program, build, rels[r]): r for r in todo}
        for k, future in enumerate(concurrent.futures.as_completed(futures)):
            rel = futures[future]
            entry = known[rel] = future.result()
            print("map %d/%d %s: %d call places, %.0f s%s" % (
                k + 1, len(todo), rel, len(entry["places"]), entry["seconds"],
                ", %d case(s) failing as the sources stand" % len(entry["failing"]) if entry["failing"] else ""),
                flush=True)
    if todo:
        with open(path + ".new", "w") as f:
            json.dump({"programs": known}, f)
        os.replace(path + ".new", path)
    places = {}
    for rel, entry in known.items():
        for place, sections in entry["places"].items():
            places.setdefault(place, {})[rel] = sections
    return places, {rel: entry["failing"] for rel, entry in known.items()}


def reaching(site, places):
    """{program: sorted sections} of the cases that reach a call."""
    rel, first, last = site[0], site[1], site[2]
    programs = {}
    for line in range(first, last + 1):
        for program, sections in places.get("%s:%d" % (rel, line), {}).items():
            programs.setdefault(program, set()).update(sections)
    return {p: sorted(s) for p, s in sorted(programs.items())}


def case_filter(sections, failing):
    """The --gtest_filter of the cases in `sections`, or None for the whole program; the failing ones left out."""
    if "" in sections or len(sections) > MAX_FILTERED_CASES:
        positive = "*"
    else:
        positive = ":".join(sections)
    return positive + ("-" + ":".join(failing) if failing else "")


class Build:
    """The build's own commands for one source file's object and one program's link."""

    def __init__(self, build):
        self.build = build
        self.compiles = {}
        for e in json.load(open(os.path.join(build, "compile_commands.json"))):
            self.compiles.setdefault(os.path.realpath(e["file"]), e)
        self.units = {}  # a source a unity file includes -> that unity file
        for unity in self.compiles:
            if "/Unity/unity_" not in unity:
                continue
            for line in open(unity, encoding="utf-8"):
                m = re.match(r'#include "(.*)"', line)
                if m:
                    self.units[os.path.realpath(m.group(1))] = unity
        self.links = {}

    def compile_entry(self, source):
        source = os.path.realpath(source)
        if source in self.compiles:
            return self.compiles[source], None
        unity = self.units.get(source)
        if unity is None:
            raise KeyError("no compile command builds " + source)
        return self.compiles[unity], unity

    def link_command(self, program):
        if program not in self.links:
            self.links[program] = link_command(self.build, os.path.join(self.build, program))
        return self.links[program]


def object_of(words):
    return words[words.index("-o") + 1]


def try_swap(build, job, timeout):
    """Builds one swapped call into the programs that reach it and runs their cases: the verdict, or None."""
    rel, text, progs, failing = job["file"], job["text"], job["programs"], job["failing"]
    scratch = tempfile.mkdtemp(prefix="swap-", dir=os.path.join(build.build, "swap_scratch"))
    made = []
    try:
        source = os.path.join(TOP, rel)
        copy = os.path.join(scratch, rel)
        os.makedirs(os.path.dirname(copy))
        with open(copy, "w", encoding="utf-8") as f:
            f.write(text)
        entry, unity = build.compile_entry(source)
        words = shlex.split(entry["command"])
        compiled = words[words.index("-c") + 1]
        if unity is not None:
            # The unity file includes the copy in place of the source.
            unity_copy = os.path.join(scratch, os.path.basename(unity))
            with open(unity_copy, "w", encoding="utf-8") as f:
                f.write(open(unity, encoding="utf-8").read().replace('"%s"' % source, '"%s"' % copy))
            compiled_copy = unity_copy
        else:
            compiled_copy = copy
        obj = os.path.join(scratch, "swapped.o")
        original_obj = object_of(words)
        words[words.index("-c") + 1] = compiled_copy
        words[words.index("-o") + 1] = obj
        # The copy's includes and names as the source's own: __FILE__ and the
        # call places keep the source's path.
        words[1:1] = ["-iquote", os.path.dirname(source), "-fmacro-prefix-map=%s=%s" % (scratch, TOP)]
        r = subprocess.run(words, cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            return "caught by the build"
        for program in progs:
            link = list(build.link_command(program))
            target = os.path.join(build.build, program + ".swap-%d" % job["n"])
            link[link.index("-o") + 1] = target
            # The swapped object before the archives: the linker then takes
            # none of the original's members.
            if original_obj in link:
                link[link.index(original_obj)] = obj
            else:
                link.insert(link.index("-o"), obj)
            link.insert(1, "-Wl,--threads=1")
            made.append(target)
            r = subprocess.run(link, cwd=build.build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if r.returncode != 0:
                return "caught by the link of %s" % program
            cases = case_filter(progs[program], failing.get(program, []))
            try:
                r = subprocess.run([target, "--gtest_brief=1", "--gtest_fail_fast", "--gtest_filter=" + cases],
                                   cwd=os.path.dirname(target), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, errors="replace", timeout=timeout)
            except subprocess.TimeoutExpired:
                return "caught by %s (its cases did not end in %d s)" % (program, timeout)
            if r.returncode != 0:
                failed = re.findall(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)
                return "caught by %s%s" % (program, " (%s)" % failed[0] if failed else " (exit %d)" % r.returncode)
            os.remove(target)
        return None
    finally:
        for target in made:
            if os.path.exists(target):
                os.remove(target)
        shutil.rmtree(scratch, ignore_errors=True)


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
    os.makedirs(os.path.join(build_dir, "swap_scratch"), exist_ok=True)
    lines = [None] * len(jobs)
    caught = done = 0
    began = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as pool:
        futures = {pool.submit(try_swap, build, job, o.timeout): job for job in jobs}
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
