"""A changed copy of one source file tried against the tests that reach it.

The pieces the change checks share (scripts/swap_same_kind_words.py,
scripts/change_one_token.py):

- the call-place map: which test cases reach each call through a
  declaration (one run of each program with FENNIK_CALL_PLACES, a section
  per case), kept in a file and run again for a program newer than its
  entry;
- `Build`: the build's own command for one source's object (the unity file
  that includes it, where there is one) and for one program's link;
- `try_copy`: a copy of one source, changed, compiled with the build's own
  command, linked into each program given beside the original program, and
  run on the given cases of each (stopping at the first failure). The
  source tree and the build are left as they are.
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_call_targets import TOKEN  # noqa: E402
from reach_census import link_command  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A program's cases are named on the command line while there are at most
# this many; past it the whole program runs.
MAX_FILTERED_CASES = 400


def blank(text):
    """Comments and literals blanked, every character kept in its place."""
    return TOKEN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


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
    """The map of every program, kept in `path`: a program is run again when it is newer than its entry.
    Gives ({place: {program: sections}}, {program: failing cases}) of the programs given; the entries
    of other programs stay in the file."""
    known = {}
    if not remap and os.path.exists(path):
        known = json.load(open(path)).get("programs", {})
    rels = {os.path.relpath(p, build): p for p in programs}
    current = {r: e for r, e in known.items() if r in rels and e["mtime"] == os.path.getmtime(rels[r])}
    todo = [r for r in rels if r not in current]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(map_program, build, rels[r]): r for r in todo}
        for k, future in enumerate(concurrent.futures.as_completed(futures)):
            rel = futures[future]
            entry = current[rel] = known[rel] = future.result()
            print("map %d/%d %s: %d call places, %.0f s%s" % (
                k + 1, len(todo), rel, len(entry["places"]), entry["seconds"],
                ", %d case(s) failing as the sources stand" % len(entry["failing"]) if entry["failing"] else ""),
                flush=True)
    if todo:
        with open(path + ".new", "w") as f:
            json.dump({"programs": known}, f)
        os.replace(path + ".new", path)
    places = {}
    for rel, entry in current.items():
        for place, sections in entry["places"].items():
            places.setdefault(place, {})[rel] = sections
    return places, {rel: entry["failing"] for rel, entry in current.items()}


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

    def scratch(self, prefix):
        top = os.path.join(self.build, "trial_scratch")
        os.makedirs(top, exist_ok=True)
        return tempfile.mkdtemp(prefix=prefix, dir=top)


def object_of(words):
    return words[words.index("-o") + 1]


def compile_copy(build, rel, text, scratch, extra=(), name="changed.o", transform=None):
    """The copy of source `rel` holding `text`, compiled in `scratch` with the build's own command (and
    `extra` words, or the command as `transform` gives it): (the object, the original object it stands
    for), or (None, the compiler's words)."""
    source = os.path.join(TOP, rel)
    copy = os.path.join(scratch, "src", rel)
    os.makedirs(os.path.dirname(copy), exist_ok=True)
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
        compiled = unity_copy
    else:
        compiled = copy
    obj = os.path.join(scratch, name)
    original_obj = object_of(words)
    words[words.index("-c") + 1] = compiled
    words[words.index("-o") + 1] = obj
    # The copy's includes and names as the source's own: __FILE__ and the
    # call places keep the source's path.
    words[1:1] = ["-iquote", os.path.dirname(source), "-fmacro-prefix-map=%s=%s" % (os.path.join(scratch, "src"), TOP)]
    words[1:1] = list(extra)
    if transform is not None:
        words = transform(words)
    r = subprocess.run(words, cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        return None, r.stdout
    return obj, original_obj


def link_beside(build, program, obj, original_obj, target, extra=()):
    """`program` linked again as `target` with `obj` in place of `original_obj`: None, or the linker's words."""
    link = list(build.link_command(program))
    link[link.index("-o") + 1] = target
    # The changed object before the archives: the linker then takes none
    # of the original's members.
    if original_obj in link:
        link[link.index(original_obj)] = obj
    else:
        link.insert(link.index("-o"), obj)
    link[1:1] = ["-Wl,--threads=1"] + list(extra)
    r = subprocess.run(link, cwd=build.build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return None if r.returncode == 0 else r.stdout


def try_copy(build, rel, text, progs, failing, timeout, n):
    """Builds the changed copy into the programs `progs` ({program: sections of the cases to run}) and runs
    their cases: the verdict ("caught by ..."), or None when every case passes."""
    scratch = build.scratch("trial-")
    made = []
    try:
        obj, original_obj = compile_copy(build, rel, text, scratch)
        if obj is None:
            return "caught by the build"
        for program in progs:
            target = os.path.join(build.build, program + ".trial-%d" % n)
            made.append(target)
            if link_beside(build, program, obj, original_obj, target) is not None:
                return "caught by the link of %s" % program
            cases = case_filter(progs[program], failing.get(program, []))
            try:
                r = subprocess.run([target, "--gtest_brief=1", "--gtest_fail_fast", "--gtest_filter=" + cases],
                                   cwd=os.path.dirname(target), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, errors="replace", timeout=timeout)
            except subprocess.TimeoutExpired:
                return "caught by %s (its cases did not end in %d s)" % (program, timeout)
            if r.returncode != 0:
                failed = re.findall(r"^\[  FAILED  \] ([^\s,]+)", r.stdout, re.M)
                return "caught by %s%s" % (program, " (%s)" % failed[0] if failed else " (exit %d)" % r.returncode)
            os.remove(target)
        return None
    finally:
        for target in made:
            if os.path.exists(target):
                os.remove(target)
        shutil.rmtree(scratch, ignore_errors=True)
