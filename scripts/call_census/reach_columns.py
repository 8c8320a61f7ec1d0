"""The callers an owner's table gives each of its routines, against the code.

An interface table of the routines' descriptions may say in its "reached"
column how many routines call a routine and the subsystems they are in
("24 callers, subsystems 21 and 35 to 48", "21 destroy handlers of
subsystems 38 to 41 and 45 to 48 end with it"), and may name further
callers beside them ("`segment_char_hit` and 1 calling routine of
subsystem 47"). For each such row the census counts the routines of the
tables whose code reaches the routine through the dispatch, their helpers
and members taken in (as the named calls count them), and the subsystem
each is in:

- the subsystems of the descriptions the index of routines says define it
  (a convention section 0.N speaks for subsystem N);
- else those of the convention sections that name it (a section 0.N lists
  what its file's routines use of subsystem N);
- else the subsystem of the routines on either side of its address, where
  both agree (the console lays each subsystem's code out in one run);
- else the subsystem most of the routines of its folder are in.

A REACH row is a column, a REACH_CALLER row one routine that calls it:

    REACH("services.md", 793, "vec3_length", 0x15143E64u, 24, "21 and 35 to 48", 0x...ull)
    REACH_CALLER(0x15143E64u, 0x1515A0E4u, "shot_update", "game/x.cpp", 120, 0x...ull, "defined in 47.104", 0)

The masks hold bit n for subsystem n; a caller's last word is 1 where the
cell names it, and such a caller is neither held to the subsystems nor
counted.
"""
import bisect
import collections
import glob
import os

from call_census.reading import c_string, re

HEADER = re.compile(r"^\|(.*\breached\b.*)\|\s*$")
ROW = re.compile(r"^\|(.*)\|\s*$")
# The count of callers and the subsystems they are in.
CALLERS = re.compile(r"\b(\d+) (?:calling routines?|callers?|[a-z]+ (?:handlers|routines))\b(?:,| in| of)? "
                     r"subsystems? (\d+(?:(?:, | and | to )\d+)*)")
ADDRESS = re.compile(r"^0x1[0-9A-Fa-f]{7}$")


def subsystems_in(text):
    """The subsystems a list names: "21 and 35 to 48" -> {21, 35, ..., 48}."""
    out = set()
    for item in re.split(r", | and ", text):
        ends = [int(n) for n in item.split(" to ")]
        out.update(range(ends[0], ends[-1] + 1))
    return out


def mask(subsystems):
    return sum(1 << n for n in subsystems)


def columns(folder):
    """(file, line, name, address, count, the subsystems' text, subsystems,
    names the cell gives) of each table row whose "reached" cell gives a
    count of callers and their subsystems."""
    out = []
    for path in sorted(glob.glob(os.path.join(folder, "*.md"))):
        reached = name = None
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            header = HEADER.match(line)
            if header:
                cells = [c.strip() for c in header.group(1).split("|")]
                if {"name", "console address", "reached"} <= set(cells):
                    reached, name, address = cells.index("reached"), cells.index("name"), cells.index("console address")
                    continue
            row = ROW.match(line)
            if not row:
                reached = None
                continue
            if reached is None:
                continue
            cells = [c.strip() for c in row.group(1).split("|")]
            if len(cells) <= reached or not ADDRESS.match(cells[address]):
                continue
            told = CALLERS.search(cells[reached])
            if told:
                out.append((os.path.basename(path), number, cells[name].strip("`"), int(cells[address], 16),
                            int(told.group(1)), told.group(2), subsystems_in(told.group(2)),
                            set(re.findall(r"`(\w+)`", cells[reached]))))
    return out


def part_subsystem(part):
    major, minor = part.split(".")
    return int(minor) if major == "0" else int(major)


class Subsystems:
    """The subsystem of each routine, by its console address (see above)."""

    def __init__(self, index_path, census):
        self.defined, self.named = {}, {}
        with open(index_path, encoding="utf-8") as f:
            columns_of = f.readline().rstrip("\n").split("\t")
            for line in f:
                row = dict(zip(columns_of, line.rstrip("\n").split("\t")))
                address = int(row["address"], 16)
                parts = [p for p in row.get("defined_in", "").split(",") if p]
                if parts:
                    self.defined[address] = ({part_subsystem(p) for p in parts}, "defined in " + ", ".join(parts))
                sections = [p for p in row.get("mentioned_in", "").split(",") if p.startswith("0.")]
                if sections:
                    self.named[address] = ({part_subsystem(p) for p in sections}, "named in " + ", ".join(sections))
        # Addresses of one known subsystem, in order, for the neighbours.
        single = {a: next(iter(s)) for a, (s, _) in {**self.named, **self.defined}.items() if len(s) == 1}
        self.known = sorted(single)
        self.known_subsystem = [single[a] for a in self.known]
        self.census = census
        self.folders = None

    def own(self, address):
        return self.defined.get(address) or self.named.get(address)

    def of(self, address, source_rel):
        """({subsystem}, how it was found) of the routine at an address."""
        found = self.own(address)
        if found:
            return found
        i = bisect.bisect_left(self.known, address)
        if 0 < i < len(self.known) and self.known_subsystem[i - 1] == self.known_subsystem[i]:
            s = self.known_subsystem[i]
            return {s}, "between 0x%08X and 0x%08X of subsystem %d" % (self.known[i - 1], self.known[i], s)
        folder = os.path.dirname(source_rel)
        counts = self.folder_subsystems().get(folder)
        if counts:
            s, n = counts.most_common(1)[0]
            return {s}, "%d of the routines of %s/ are of subsystem %d" % (n, folder, s)
        return set(), "no subsystem known"

    def folder_subsystems(self):
        if self.folders is None:
            self.folders = collections.defaultdict(collections.Counter)
            for fn in self.census.functions:
                if self.census.table_routine(fn):
                    for address in self.census.all_addresses.get(fn.name, ()):
                        found = self.own(address)
                        if found and len(found[0]) == 1:
                            self.folders[os.path.dirname(fn.source.rel)][next(iter(found[0]))] += 1
        return self.folders


def callers(census, reach):
    """{routine's address: {caller's address: its function}}: each routine of
    the tables, once an address it is entered at, with what its code reaches."""
    out = collections.defaultdict(dict)
    for fn in census.functions:
        if not census.table_routine(fn):
            continue
        reached = reach(fn)
        for address in census.all_addresses.get(fn.name, ()):
            for target in reached:
                out[target].setdefault(address, fn)
    return out


def rows(census, folder, index_path, reach):
    """The REACH and REACH_CALLER rows of every column with a count."""
    subsystems = Subsystems(index_path, census)
    by_target = callers(census, reach)
    out = []
    for file, line, name, address, count, text, allowed, named in columns(folder):
        declared = census.declared_at.get(address)
        out.append("REACH(%s, %d, %s, 0x%08Xu, %d, %s, 0x%Xull)\n" % (
            c_string(file), line, c_string(declared.name if declared else name), address, count, c_string(text),
            mask(allowed)))
        for caller, fn in sorted(by_target.get(address, {}).items()):
            if caller == address:
                continue  # a routine that calls itself is no caller of its own
            d = census.declared_at.get(caller)
            caller_name = d.name if d else fn.name
            found, how = subsystems.of(caller, fn.source.rel)
            out.append("REACH_CALLER(0x%08Xu, 0x%08Xu, %s, %s, %d, 0x%Xull, %s, %d)\n" % (
                address, caller, c_string(caller_name), c_string(fn.source.rel), fn.line, mask(found), c_string(how),
                1 if caller_name in named or fn.name in named else 0))
    return out


def report(census, folder, index_path, reach):
    """Each column with the code's count and callers (those outside the
    column's subsystems marked), for reading the differences."""
    subsystems = Subsystems(index_path, census)
    by_target = callers(census, reach)
    out = []
    for file, line, name, address, count, text, allowed, named in columns(folder):
        found = []
        for caller, fn in sorted(by_target.get(address, {}).items()):
            if caller == address:
                continue
            d = census.declared_at.get(caller)
            caller_name = d.name if d else fn.name
            s, how = subsystems.of(caller, fn.source.rel)
            found.append((caller_name in named or fn.name in named, caller_name, caller, fn, s, how))
        counted = sum(1 for f in found if not f[0])
        out.append("%s %d %d  # %s:%d: \"%s\"\n" % (name, count, counted, file, line, text))
        for is_named, caller_name, caller, fn, s, how in found:
            mark = "named" if is_named else "ok" if s & allowed else "OUTSIDE"
            out.append("    %-7s %s 0x%08X %s:%d  subsystem %s (%s)\n" % (
                mark, caller_name, caller, fn.source.rel, fn.line, ",".join(map(str, sorted(s))) or "?", how))
    return "".join(out)
