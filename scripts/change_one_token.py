#!/usr/bin/env python3
"""Changes one token on random lines of the game's routines that tests run, and sees whether a test notices.

Usage: change_one_token.py [--build DIR] [--lines N] [--seed S] [--under FOLDER]...
                           [--at FILE:LINE]... [--kind KIND]... [--map FILE] [--reach FILE] [--remap]
                           [--jobs J] [--timeout S] [--report FILE]

A test that plants values making a step invisible (0, 1, exact sums, equal
or symmetric values, one branch only) passes whatever that step computes.
This script measures how many one-token changes of the game's arithmetic
the tests catch:

1. Which test cases run each line: the call-place map of
   scripts/swap_same_kind_words.py (kept in --map) names the programs that
   reach a source file (a call place in it, or a routine of it named in the
   program's test sources; every program for a file without routines);
   the file is then built for coverage on its own, linked into each of
   those programs beside the original, and the programs run once with
   FENNIK_CASE_COVERAGE, which writes the file's line counts after each
   case. What gcov reads of them is kept in --reach, for as long as the
   source and the programs stay as they are.
2. The lines of game/ (or of the --under folders) that some case runs and
   that hold a token to change are drawn (N of them, by --seed), each with
   one of its changes at random (--kind keeps only those kinds):
     arithmetic   a binary + - * / or a compound *= /= for its opposite
     comparison   < <= > >= == != for its neighbour (< for <=, == for !=)
     constant     an integer one unit up, a float other than 0 one step of
                  its last place (one ulp) up
     shift        a shift amount one up (one down at 31)
     conversion   float_to_unsigned and truncation_to_unsigned for each other
     sign         += and -= for each other, a unary minus left out
   A change the compiler refuses is put back and another of the line's
   taken; a line none of whose changes compiles is left out and counted.
   --at FILE:LINE tries every change of that line instead.
3. Each change is tried on its own, --jobs at a time, as the swapped words
   are: the changed copy of the one file compiled with the build's own
   command, linked into the programs whose cases run the line, and those
   cases run (stopping at the first failure). A change no case catches is
   compiled once more, with its original, optimised and without the
   sanitizers: when both give the same code it cannot change a result.

It ends with a line per change (caught by which program and case, not
caught, or cannot change a result) and the counts, overall and by kind.
It runs by hand, never in CI. Use the `asan` build (the default,
build-asan/), with the game's test programs built.
"""
import argparse
import concurrent.futures
import hashlib
import json
import math
import os
import random
import re
import shlex
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from trial_builds import (TOP, Build, blank, case_filter, compile_copy, link_beside, make_map,  # noqa: E402
                          object_of, test_programs, try_copy)

KINDS = ("arithmetic", "comparison", "constant", "shift", "conversion", "sign")
ROUTINE = re.compile(r"^RECOMP_FUNC\s+void\s+(\w+)\s*\(", re.M)
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|(?:\d+\.\d*|\.\d+|\d+)(?:[eE][+-]?\d+)?)([uUlLfF]*)(?![\w.])")
OPERATOR = re.compile(r"<<=|>>=|->\*?|\+\+|--|&&|\|\||<<|>>|<=|>=|==|!=|\+=|-=|\*=|/=|%=|&=|\|=|\^=|::|[-+*/<>]")
CONVERSIONS = {"float_to_unsigned": "truncation_to_unsigned", "truncation_to_unsigned": "float_to_unsigned"}
CONVERSION = re.compile(r"\b(%s)\b" % "|".join(CONVERSIONS))
SWAPPED = {"+": "-", "-": "+", "*": "/", "/": "*", "*=": "/=", "/=": "*=", "+=": "-=", "-=": "+=",
           "<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
# Names before a * that make it a pointer's, not a product.
TYPE_NAME = re.compile(r"^(u?int\d+_t|u?intptr_t|size_t|float|double|int|unsigned|char|void|bool|auto|const|vaddr|gpr"
                       r"|recomp_context|[A-Z]\w*)$")
# Words after which an operator starts an operand rather than joining two.
LEADING_WORDS = {"return", "case", "else", "do", "throw", "co_return", "co_yield", "sizeof", "new", "delete"}
# Console addresses are named once and checked by the census; their digits are left alone.
ADDRESS_FLOOR = 0x10000000
COVERAGE_LINK = ("--coverage", "-Wl,-u,__gcov_dump", "-Wl,-u,__gcov_reset")


class Change:
    def __init__(self, kind, start, end, new, old):
        self.kind, self.start, self.end, self.new, self.old = kind, start, end, new, old

    def apply(self, line):
        return line[:self.start] + self.new + line[self.end:]

    def __str__(self):
        return "`%s` -> `%s`" % (self.old, self.new) if self.new else "`%s` left out" % self.old


def template_brackets(code):
    """The places of the < and > that open and close template arguments (a heuristic: a < whose run of
    names, scopes, commas, pointers and nested brackets ends in a >)."""
    marks = set()
    for m in re.finditer(r"(?<=\w)\s*<", code):
        i, depth, opened = m.end(), 1, [m.end() - 1]
        while i < len(code) and depth:
            c = code[i]
            if c == "<":
                depth += 1
                opened.append(i)
            elif c == ">":
                depth -= 1
                opened.append(i)
            elif not (c.isalnum() or c in "_:, *&") or code.startswith("&&", i):
                break
            i += 1
        if depth == 0:
            marks.update(opened)
    return marks


def previous_token(code, at):
    """The last significant text before `at`: a word, or one character."""
    i = at - 1
    while i >= 0 and code[i].isspace():
        i -= 1
    if i < 0:
        return ""
    if code[i].isalnum() or code[i] == "_":
        j = i
        while j >= 0 and (code[j].isalnum() or code[j] == "_"):
            j -= 1
        return code[j + 1:i + 1]
    return code[i]


def next_char(code, at):
    i = at
    while i < len(code) and code[i].isspace():
        i += 1
    return code[i] if i < len(code) else ""


def joins_operands(code, start, end):
    prev = previous_token(code, start)
    if not prev or prev in LEADING_WORDS:
        return False
    return prev[-1].isalnum() or prev[-1] in "_)]"


def float_step(text, suffix):
    """The literal one ulp above a float literal, spelled as a literal of its type."""
    value = float(text)
    if "f" in suffix.lower():
        bits = struct.unpack("<I", struct.pack("<f", value))[0] + 1
        up = struct.unpack("<f", struct.pack("<I", bits))[0]
        spelled = "%.9g" % up
    else:
        up = math.nextafter(value, math.inf)
        spelled = repr(up)
    if not re.search(r"[.eE]", spelled):
        spelled += ".0"
    return spelled + suffix


def integer_step(text, suffix, shift):
    value = int(text, 0)
    if shift and value >= 31:
        value -= 1
    else:
        value += 1
    spelled = "0x%0*X" % (len(text) - 2, value) if text[:2].lower() == "0x" else str(value)
    return spelled + suffix


def changes_of(code, original):
    """Every one-token change of a line: `code` the line with comments and literals blanked, `original` as
    it stands."""
    found = []
    if code.lstrip().startswith("#") or "static_assert" in code:
        return found
    # The head of a definition at the top level holds no arithmetic; a body on the same line does.
    if re.match(r"[A-Za-z_][^=]*\(", code):
        if "{" not in code:
            return found
        code = " " * code.index("{") + code[code.index("{"):]
    for m in CONVERSION.finditer(code):
        found.append(Change("conversion", m.start(), m.end(), CONVERSIONS[m.group(1)], m.group(1)))
    for m in NUMBER.finditer(code):
        text, suffix = m.group(1), m.group(2)
        shift = previous_token(code, m.start()) in ("<", ">") and code[:m.start()].rstrip()[-2:] in ("<<", ">>")
        if re.search(r"[.eE]", text) and not text.lower().startswith("0x") or "f" in suffix.lower():
            # One step above 0 is the smallest subnormal, which no result
            # keeps: the token counts for the draw but is not changed.
            new = float_step(text, suffix) if float(text) != 0.0 else None
        else:
            if int(text, 0) >= ADDRESS_FLOOR:
                continue
            new = integer_step(text, suffix, shift)
        found.append(Change("shift" if shift else "constant", m.start(), m.end(), new, original[m.start():m.end()]))
    brackets = template_brackets(code)
    for m in OPERATOR.finditer(code):
        op, start, end = m.group(0), m.start(), m.end()
        if op not in SWAPPED or any(i in brackets for i in range(start, end)):
            continue
        if op in ("+", "-", "*", "/"):
            if joins_operands(code, start, end):
                if op == "*" and (next_char(code, end) in ("", ")", ",", ">", ";", "=", "*", "&")
                                  or TYPE_NAME.match(previous_token(code, start))):
                    continue
                found.append(Change("arithmetic", start, end, SWAPPED[op], op))
            elif op == "-":
                found.append(Change("sign", start, end, "", op))
        elif op in ("+=", "-="):
            found.append(Change("sign", start, end, SWAPPED[op], op))
        elif op in ("*=", "/="):
            found.append(Change("arithmetic", start, end, SWAPPED[op], op))
        elif joins_operands(code, start, end):
            found.append(Change("comparison", start, end, SWAPPED[op], op))
    return found


def digest(text):
    return hashlib.sha1(text.encode()).hexdigest()


class Sources:
    """The game's sources: their text, blanked text and lines, and the routines each defines."""

    def __init__(self):
        self.text, self.code = {}, {}

    def files(self, folders):
        for root, dirs, names in os.walk(os.path.join(TOP, "game")):
            # The vector forms of game/rsp/ live in objects of their own, so a
            # counted copy of one of its files does not link.
            if os.path.relpath(root, TOP) == "game":
                dirs[:] = [d for d in dirs if d != "rsp"]
            dirs.sort()
            for name in sorted(names):
                rel = os.path.relpath(os.path.join(root, name), TOP)
                if name.endswith(".cpp") and (not folders or any(rel.startswith(f + "/") for f in folders)):
                    yield rel

    def load(self, rel):
        if rel not in self.text:
            self.text[rel] = open(os.path.join(TOP, rel), encoding="utf-8").read()
            self.code[rel] = blank(self.text[rel])
        return self.text[rel]

    def lines(self, rel):
        self.load(rel)
        return self.text[rel].split("\n"), self.code[rel].split("\n")

    def routines(self, rel):
        self.load(rel)
        return ROUTINE.findall(self.code[rel])


class TestSources:
    """The text of each test program's own sources (its unity files' members), for the names they use."""

    def __init__(self, build, programs):
        self.text = {}
        for source, entry in build.compiles.items():
            m = re.match(r"(.*)/CMakeFiles/(\w+)\.dir/", object_of(shlex.split(entry["command"])))
            if not m:
                continue
            program = m.group(1) + "/" + m.group(2)
            if program not in programs:
                continue
            members = [source]
            if "/Unity/unity_" in source:
                members = [inc for inc, unity in build.units.items() if unity == source]
            words = []
            for member in members:
                if os.path.exists(member):
                    words.append(open(member, encoding="utf-8", errors="replace").read())
            self.text[program] = self.text.get(program, "") + "\n".join(words)

    def naming(self, names):
        if not names:
            return set()
        pattern = re.compile(r"\b(%s)\b" % "|".join(map(re.escape, names)))
        return {p for p, text in self.text.items() if pattern.search(text)}


class Reach:
    """Which cases of which programs run each line of a file, by per-case coverage, kept in a file."""

    def __init__(self, path, build, programs, failing, timeout, jobs):
        self.path, self.build, self.programs, self.failing = path, build, programs, failing
        self.timeout, self.jobs = timeout, jobs
        self.known = json.load(open(path)).get("files", {}) if os.path.exists(path) else {}
        self.runs = 0

    def save(self):
        with open(self.path + ".new", "w") as f:
            json.dump({"files": self.known}, f)
        os.replace(self.path + ".new", self.path)

    def of(self, rel, text, candidates):
        """{line: {program: [cases]}} of the file, computed for the candidate programs it lacks."""
        entry = self.known.get(rel)
        if entry is None or entry["digest"] != digest(text):
            entry = self.known[rel] = {"digest": digest(text), "programs": {}}
        mtimes = {p: os.path.getmtime(os.path.join(self.build.build, p)) for p in candidates}
        todo = [p for p in sorted(candidates) if entry["programs"].get(p, {}).get("mtime") != mtimes[p]]
        if todo:
            self.runs += 1
            entry["programs"].update(self.count(rel, text, todo, mtimes))
            self.save()
        lines = {}
        for program in candidates:
            counts = entry["programs"][program]
            for line, cases in counts["lines"].items():
                lines.setdefault(int(line), {})[program] = [counts["cases"][i] for i in cases]
        return lines

    def count(self, rel, text, programs, mtimes):
        scratch = self.build.scratch("reach-")
        try:
            obj, original_obj = compile_copy(self.build, rel, text, scratch, ["--coverage"], name="counted.o")
            if obj is None:
                print("%s does not compile for coverage, no case counts as running it:\n%s" % (
                    rel, "\n".join(original_obj.splitlines()[:3])), flush=True)
                return {p: {"cases": [], "lines": {}, "mtime": mtimes[p]} for p in programs}
            with concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs) as pool:
                futures = {pool.submit(self.count_program, rel, scratch, obj, original_obj, p, k): p
                           for k, p in enumerate(programs)}
                done = {}
                for future in concurrent.futures.as_completed(futures):
                    program = futures[future]
                    done[program] = dict(future.result(), mtime=mtimes[program])
            return done
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def count_program(self, rel, scratch, obj, original_obj, program, k):
        run = os.path.join(scratch, "run-%d" % k)
        os.makedirs(run)
        target = os.path.join(self.build.build, program + ".reach-%d-%d" % (os.getpid(), k))
        try:
            failed = link_beside(self.build, program, obj, original_obj, target, COVERAGE_LINK)
            if failed is not None:
                # Its lines count as run by none of this program's cases.
                print("%s: the link of %s for coverage failed, its cases are left out:\n%s" % (
                    rel, program, "\n".join(failed.splitlines()[:3])), flush=True)
                return {"cases": [], "lines": {}}
            # Each program's counts go to a folder of its own: the object names one counts file.
            counts = run + os.path.splitext(obj)[0] + ".gcda"
            env = dict(os.environ, GCOV_PREFIX=run, GCOV_PREFIX_STRIP="0", FENNIK_CASE_COVERAGE=counts)
            try:
                subprocess.run([target, "--gtest_brief=1", "--gtest_filter=" + case_filter([""], self.failing.get(program, []))],
                               cwd=os.path.dirname(target), env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=self.timeout)
            except subprocess.TimeoutExpired:
                pass  # the cases counted before are still known
            names = []
            if os.path.exists(counts + ".cases"):
                names = open(counts + ".cases", encoding="utf-8", errors="replace").read().split("\n")[:-1]
            lines = {}
            for n, case in enumerate(names):
                for line in self.lines_run(rel, obj, counts + ".%d" % n, os.path.join(run, "case-%d" % n)):
                    lines.setdefault(str(line), []).append(n)
            return {"cases": names, "lines": lines}
        finally:
            if os.path.exists(target):
                os.remove(target)

    @staticmethod
    def lines_run(rel, obj, case_counts, folder):
        if not os.path.exists(case_counts):
            return []
        os.makedirs(folder)
        stem = os.path.splitext(os.path.basename(obj))[0]
        os.link(os.path.splitext(obj)[0] + ".gcno", os.path.join(folder, stem + ".gcno"))
        os.rename(case_counts, os.path.join(folder, stem + ".gcda"))
        r = subprocess.run(["gcov", "--json-format", "--stdout", "-o", folder, os.path.join(folder, stem + ".gcda")],
                           cwd=folder, capture_output=True, text=True)
        run = []
        for line in r.stdout.splitlines():
            if not line.startswith("{"):
                continue
            for f in json.loads(line).get("files", []):
                if f["file"].endswith("/" + rel):
                    run += [l["line_number"] for l in f["lines"] if l["count"] > 0]
        shutil.rmtree(folder, ignore_errors=True)
        return sorted(set(run))


def optimised_code(build, rel, text, scratch, name):
    """The disassembly and data of the file's object built optimised without the sanitizers."""
    def optimised(words):
        kept = [w for w in words if not (w.startswith("-fsanitize") or w.startswith("-g") or w.startswith("-O"))]
        return kept[:1] + ["-O2", "-g0"] + kept[1:]
    obj, _ = compile_copy(build, rel, text, scratch, transform=optimised, name=name)
    if obj is None:
        return None
    out = subprocess.run(["objdump", "-d", "-r", "-s", obj], capture_output=True, text=True).stdout
    return out.split("\n", 2)[-1]


def trial(build, job, timeout):
    """The first of the line's changes that compiles, tried: (its index, verdict), or (None, None) when
    none compiles."""
    for k, text in job["texts"]:
        verdict = try_copy(build, job["file"], text, job["programs"], job["failing"], timeout, job["n"] * 100 + k)
        if verdict == "caught by the build":
            continue
        if verdict is None:
            scratch = build.scratch("same-code-")
            try:
                same = optimised_code(build, job["file"], job["original"], scratch, "before.o")
                if same is not None and same == optimised_code(build, job["file"], text, scratch, "after.o"):
                    verdict = "cannot change a result (the same optimised code)"
            finally:
                shutil.rmtree(scratch, ignore_errors=True)
        return k, verdict
    return None, None


def main():
    a = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    a.add_argument("--build", default=os.path.join(TOP, "build-asan"))
    a.add_argument("--lines", type=int, default=100)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--under", action="append", default=[], metavar="FOLDER",
                   help="draw only lines of files under this folder (game/behaviours); may be repeated")
    a.add_argument("--at", action="append", default=[], metavar="FILE:LINE",
                   help="try every change of this line (game/x/y.cpp:123) in place of a draw")
    a.add_argument("--kind", action="append", default=[], choices=KINDS, help="only changes of this kind")
    a.add_argument("--map", default=None, help="the call-place map (default: BUILD/call_places.json)")
    a.add_argument("--reach", default=None, help="the lines each case runs (default: BUILD/line_reach.json)")
    a.add_argument("--remap", action="store_true")
    a.add_argument("--jobs", type=int, default=min(5, os.cpu_count() or 1))
    a.add_argument("--timeout", type=int, default=600, help="seconds a program's cases may run")
    a.add_argument("--report", default=None, help="also write the lines to this file")
    o = a.parse_args()
    build_dir = os.path.abspath(o.build)
    folders = [os.path.normpath(f).rstrip("/") for f in o.under]
    for f in folders:
        if not os.path.isdir(os.path.join(TOP, f)) or f.split("/")[0] != "game":
            a.error("--under %s: not a folder of game" % f)
    kinds = set(o.kind or KINDS)

    programs = test_programs(build_dir, r"^tests/game")
    places, failing = make_map(build_dir, programs, o.map or os.path.join(build_dir, "call_places.json"), o.jobs,
                               o.remap)
    build = Build(build_dir)
    rels = [os.path.relpath(p, build_dir) for p in programs]
    tests = TestSources(build, set(rels))
    reach = Reach(o.reach or os.path.join(build_dir, "line_reach.json"), build, rels, failing, o.timeout, o.jobs)
    sources = Sources()
    by_file = {}
    for place, progs in places.items():
        by_file.setdefault(place.rsplit(":", 1)[0], set()).update(progs)

    def candidates(rel):
        routines = sources.routines(rel)
        if not routines:
            return set(rels)
        return by_file.get(rel, set()) | tests.naming(routines)

    reached = {}

    def reached_lines(rel):
        if rel not in reached:
            reached[rel] = reach.of(rel, sources.load(rel), candidates(rel))
        return reached[rel]

    rng = random.Random(o.seed)
    draws = []  # (file, line, [changes in the order to try], {program: cases})
    unchanged = 0
    if o.at:
        for at in o.at:
            rel, _, line = at.rpartition(":")
            if not os.path.exists(os.path.join(TOP, rel)):
                a.error("--at %s: no such file" % at)
            text, code = sources.lines(rel)
            found = [c for c in changes_of(code[int(line) - 1], text[int(line) - 1]) if c.kind in kinds and c.new is not None]
            progs = reached_lines(rel).get(int(line), {})
            if not found or not progs:
                print("--at %s: %s" % (at, "no case runs the line" if found else "no token of the line to change"))
            else:
                draws += [(rel, int(line), [c], progs) for c in found]
    else:
        pool = []
        for rel in sources.files(folders):
            text, code = sources.lines(rel)
            for n, line in enumerate(code):
                if any(c.kind in kinds for c in changes_of(line, text[n])):
                    pool.append((rel, n + 1))
        rng.shuffle(pool)
        print("%d lines of %d files hold a token to change" % (len(pool), len({r for r, _ in pool})), flush=True)
        for rel, line in pool:
            if len(draws) >= o.lines:
                break
            progs = reached_lines(rel).get(line, {})
            if not progs:
                continue
            text, code = sources.lines(rel)
            found = [c for c in changes_of(code[line - 1], text[line - 1]) if c.kind in kinds and c.new is not None]
            if not found:
                continue
            # The line's own order of its changes: a draw keeps its lines and
            # their changes while other lines' tokens change.
            random.Random("%d %s:%d" % (o.seed, rel, line)).shuffle(found)
            draws.append((rel, line, found, progs))
        print("drawn %d lines some case runs (%d coverage runs)" % (len(draws), reach.runs), flush=True)

    jobs = []
    for rel, line, found, progs in draws:
        original = sources.load(rel)
        text, _ = sources.lines(rel)
        texts = []
        for k, change in enumerate(found):
            changed = list(text)
            changed[line - 1] = change.apply(text[line - 1])
            texts.append((k, "\n".join(changed)))
        jobs.append({"n": len(jobs), "file": rel, "line": line, "changes": found, "texts": texts, "original": original,
                     "programs": {p: sorted(c) for p, c in progs.items()}, "failing": failing})

    lines = [None] * len(jobs)
    tally = {k: [0, 0, 0] for k in KINDS}  # caught, not caught, cannot change a result
    began = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as pool:
        futures = {pool.submit(trial, build, job, o.timeout): job for job in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(futures)):
            job = futures[future]
            k, verdict = future.result()
            where = "%s:%d" % (job["file"], job["line"])
            if k is None:
                unchanged += 1
                line = "%s: no change of the line compiles" % where
            else:
                change = job["changes"][k]
                column = tally[change.kind]
                column[0 if verdict and verdict.startswith("caught") else 2 if verdict else 1] += 1
                line = "%s %s (%s): %s" % (where, change, change.kind,
                                           verdict or "NOT caught by " + ", ".join(job["programs"]))
            lines[job["n"]] = line
            print("%d/%d (%.0f s) %s" % (done + 1, len(jobs), time.time() - began, line), flush=True)
    caught, missed, same = (sum(t[i] for t in tally.values()) for i in range(3))
    summary = ["%d changes: %d caught, %d not caught, %d cannot change a result%s" % (
        caught + missed + same, caught, missed, same,
        "; %d drawn lines had no change that compiles" % unchanged if unchanged else "")]
    for kind in KINDS:
        if sum(tally[kind]):
            summary.append("  %-10s %d caught, %d not caught, %d cannot change a result" % ((kind,) + tuple(tally[kind])))
    print("\n".join(summary))
    if o.report:
        with open(o.report, "w") as f:
            f.write("\n".join(lines + summary) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
