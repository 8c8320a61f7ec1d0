"""Calls the routines' descriptions give outside their steps' sentences: the
callees of a description's tables, and the "used by X" or "called by X" a callee's
own line gives.

- A table's callees: the routines a description's tables name (a table of services
  "as called here", a table of action codes and their effects), each paired
  with the description's one routine: the one routine it defines, or, where it
  defines none, the routine its first paragraph names (the action codes of
  another description's dispatcher). The tables read are those of services ("|
  service | ...") and of action codes ("| code | ... | effect |"); other
  tables list a description's own routines, handlers it stores or data, and
  descriptions of several routines are left out.
- A callee's own line: a list item or table row opening with a routine's
  name that says it is "used by `X`" or "called by `X`" (X and the names
  joined to it by "and" or commas) gives the pair X -> the routine; words
  in brackets that open before them tell a field ("(signed byte, used by
  `X`)"), not the routine.

Both names are declared routines. The pairs print as named-call lines, with
whether the list holds each and whether the caller's code reaches the
callee through the dispatch.
"""
import collections

from call_census.conventions import sections_of
from call_census.reading import re

TABLE_ROW = re.compile(r"^\|.*\|\s*$", re.M)
NAME = re.compile(r"`(\w+)`")
OWN_LINE = re.compile(r"^(?:- |\| *)`(\w+)`[^\n]*", re.M)
USED_BY = re.compile(r"\b(?:used|called) by ((?:`\w+`(?: \([^)]*\))?(?:,? (?:and )?)?)+)")


def tables(text):
    """The tables of a section: lists of their rows' cells, header first."""
    out, rows = [], []
    for line in text.split("\n"):
        if TABLE_ROW.match(line):
            rows.append([c.strip() for c in line.strip().strip("|").split("|")])
        elif rows:
            out.append(rows)
            rows = []
    if rows:
        out.append(rows)
    return out


def part_routine(census, number, text, defined):
    """The one declared routine a description tells, or None."""
    own = {census.declared_at[a].name for a in defined.get(number, ()) if a in census.declared_at}
    if len(own) == 1:
        return next(iter(own))
    if own:
        return None
    purpose = re.search(r"\*\*Purpose[^\n]*\*\*\s*\n+([^\n]*)", text)
    for name in NAME.findall(purpose.group(1) if purpose else ""):
        if name in census.declared:
            return name
    return None


def pairs(census, folder, index_path):
    """{(caller, callee): (where, how)} of the calls described so."""
    defined = collections.defaultdict(set)
    # Another name a description gives a routine ("flag_bit_test"): the declared one, by its address.
    alias = {}
    with open(index_path, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            address = int(row["address"], 16)
            for part in filter(None, row.get("defined_in", "").split(",")):
                defined[part].add(address)
            if address in census.declared_at:
                for name in [row["name"]] + row.get("other_names", "").split(","):
                    if name:
                        alias.setdefault(name, census.declared_at[address].name)

    def declared(name):
        return name if name in census.declared else alias.get(name)
    out = {}
    for file, number, text in sections_of(folder):
        caller = part_routine(census, number, text, defined) if not number.startswith("0.") else None
        if caller:
            for rows in tables(text):
                heads = [h.lower() for h in rows[0]]
                if heads[0] != "service" and not (heads[0] == "code" and "effect" in heads):
                    continue
                for row in rows[2:]:
                    for name in filter(None, map(declared, NAME.findall(" ".join(row)))):
                        if name != caller:
                            out.setdefault((caller, name), ("%s %s" % (file, number), "a table's callee"))
        for m in OWN_LINE.finditer(text):
            callee = declared(m.group(1))
            if callee is None:
                continue
            for used in USED_BY.finditer(m.group(0)):
                before = m.group(0)[:used.start()]
                if before.count("(") > before.count(")") and not before.endswith("("):
                    continue  # "(signed byte, used by X)": said of a word the brackets tell
                for name in filter(None, map(declared, NAME.findall(used.group(1)))):
                    if name != callee:
                        out.setdefault((name, callee), ("%s %s" % (file, number), "its own line: " + used.group(0)[:60]))
    return out


def report(census, folder, index_path, reach, named_path):
    listed = set()
    if named_path:
        for line in open(named_path, encoding="utf-8"):
            words = line.split("#")[0].split()
            if len(words) == 2:
                listed.add(tuple(words))
    found = pairs(census, folder, index_path)
    fresh = [(k, v) for k, v in sorted(found.items()) if k not in listed]
    out = ["described calls: %d, %d already listed, %d not\n" % (len(found), len(found) - len(fresh), len(fresh))]
    for (caller, callee), (where, how) in fresh:
        d = census.declared[caller]
        fn = census.routine_of(d.address, d.name)
        reached = fn is not None and census.declared[callee].address in reach(fn)
        out.append("%s %s  # %s; %s; %s%s\n" % (caller, callee, where, how, "reached" if reached else "not reached",
                                                 "" if fn is None else " (%s:%d)" % (fn.source.rel, fn.line)))
    return "".join(out)
