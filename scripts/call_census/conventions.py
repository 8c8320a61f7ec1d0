"""The pairs the convention sections of the routines' descriptions draw.

A convention section ("# ... 0.N: Services of ...") tells the services of
one subsystem that other sections rely on: its "Used by" list names them,
and each service's line ("- `name` (console address 0x...)") says what the
service does. For each routine a user section tells (its function table and
its interface lines, by console address) and each service of the section,
the pair is drawn where the routine's own steps tell the service's work in
words (a copy of bytes, a clear, a sine, a random draw ...) without naming
it (a named call is the named-call list's own line); it is called where the
routine's code reaches the service through the dispatch, its helpers and
the kit's taken in. Every other pair is left out, with the reason's kind.
"""
import glob
import os

from call_census.reading import re

SECTION = re.compile(r"^# \w+ (\d+\.\d+)\b[^\n]*\n", re.M)
HEADING = re.compile(r"^# ", re.M)
USED_BY = re.compile(r"\bUsed by:([^\n]*)")
NUMBER = re.compile(r"\b\d+\.\d+\b")
SERVICE = re.compile(r"^- `(\w+)`[^\n]*?\b(0x[0-9A-Fa-f]{8})\b[^\n]*", re.M)
# A routine a section tells, by its entry address: a row of its function
# table, an interface line, or its name with its address in brackets in a
# sentence (a routine only where the code declares that address).
TOLD = re.compile(r"^\| *`(\w+)` *\| *(0x1[0-9A-Fa-f]{7})\b|^- `(\w+)` \((?:[a-z ]+ )?(0x1[0-9A-Fa-f]{7})\b|"
                  r"`(\w+)` \((?:[a-z ]+ )?(0x1[0-9A-Fa-f]{7})\b", re.M)
STEPS_START = re.compile(r"^`(\w+)(?:\([^`\n]*\))?`", re.M)
INTERFACE_LINE = re.compile(r"^- `(\w+)`[^\n]*", re.M)
BLOCK_TITLE = re.compile(r"^\*\*[^\n]*\*\*\s*$", re.M)
CODE_SPAN = re.compile(r"`[^`\n]*`")
# Titled blocks that tell no routine's steps: up to the next titled block.
ASIDE = re.compile(r"^\*\*(?:Edge cases worth testing|Left to the implementer|Performance constraints)\*\*.*?(?=^\*\*|\Z)",
                   re.M | re.S)

# A block of bytes: what a copy or a clear of one names.
_BLOCK = r"(?:\bbytes\b|-byte\b|\b(?:block|buffer|array|record|payload|words|matrix|template)\b)"
# (kind, the services' names of that kind, the words of steps that tell it)
KINDS = (
    # (A copy of one kind of record is told by its name.)
    ("copy", r"memcpy|bcopy|memmove|strcpy", r"\bcop(?:y|ies|ied|ying)\b[^.;:\n]{0,60}?" + _BLOCK),
    ("clear", r"(?:bzero|memset)", r"\b(?:clear|zero)\w*\b[^.;:\n]{0,60}?" + _BLOCK + "|" + _BLOCK +
     r"[^.;:\n]{0,40}?\b(?:cleared|zeroed)\b"),
    ("sine", r"(?:\w+_)?sinf|sin_\w+", r"\bsin(?:e|es)?\b"),
    ("cosine", r"(?:\w+_)?cosf|cos_\w+", r"\bcos(?:ine|ines)?\b"),
    ("square root", r"\w*sqrt\w*", r"\bsquare roots?\b|\bsqrt\b|\u221a"),
    ("string length", r"strlen", r"\b(?:string|text|name)(?:'s)? length\b|\blength of the (?:string|text|name)\b"),
    ("length", r"\w*vec\d?_length", r"\b(?:length|magnitude)s? of\b|\bits (?:length|magnitude)\b|\bvector length\b"),
    ("distance", r"dist\w*", r"\bdistances?\b"),
    ("normalisation", r"\w*normali[sz]e\w*", r"\bnormali[sz]\w*|\bunit (?:vector|length|direction)\b"),
    ("random draw", r"util_random|rand_(?!seed)\w+", r"\brandom(?:ly)?\b"),
    # (Not a name ending in _wrap: that is a wrapper of another routine.)
    ("angle wrap", r"wrap_\w+|\w*angle_wrap\w*", r"\bwrap\w*\b|\b(?:minus|plus|adds?|subtracts?) 360\b|\bmodulo 360\b"),
    ("arctangent", r"\w*atan\w*", r"\batan2?\b|\barc ?tangent\b"),
    ("dot product", r"\w*_dot", r"\bdot products?\b"),
    ("cross product", r"\w*_cross", r"\bcross products?\b"),
)
KIND_OF = [(kind, re.compile("(?:%s)$" % names), re.compile(words, re.I)) for kind, names, words in KINDS]
KIND_WORDS = {kind: words for kind, _, words in KIND_OF}

DRAWN = "drawn"
NO_CODE = "the routine has no code"
NAMED = "named in its steps (the named-call list's line)"
KIN_NAMED = "its kind told in its steps by another service's name"
NO_KIND = "the service's work is of no kind the words tell"
NO_WORD = "no word of the service's kind in its steps"


KIND_BY_NAME = {}


def service_kind(name):
    if name not in KIND_BY_NAME:
        KIND_BY_NAME[name] = next((kind for kind, names, _ in KIND_OF if names.match(name)), None)
    return KIND_BY_NAME[name]


def sections_of(folder):
    """(file, number, text) of each numbered section of the descriptions' files."""
    out = []
    for path in sorted(glob.glob(os.path.join(folder, "*.md"))):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in SECTION.finditer(text):
            end = HEADING.search(text, m.end())
            out.append((os.path.basename(path), m.group(1), text[m.start():end.start() if end else len(text)]))
    return out


def told_routines(text, declared):
    """{console address: name} of the routines a section tells."""
    out = {}
    for m in TOLD.finditer(text):
        name, address = m.group(1, 2) if m.group(1) else m.group(3, 4) if m.group(3) else m.group(5, 6)
        if m.group(5) is None or int(address, 16) in declared:
            out.setdefault(int(address, 16), name)
    return out


def steps_of(text, name, routines, starts, interface_lines):
    """A routine's own steps in its section: the whole section (but its
    asides) where it tells one routine, else the paragraphs that open with
    the routine's name (its arguments in the title or after it), each up to the next routine's or the next titled
    block, with its interface line (starts and interface_lines: the
    section's, by STEPS_START and INTERFACE_LINE)."""
    if len(routines) == 1:
        return ASIDE.sub("", text)
    starts = [m for m in starts if m.group(1) in routines]
    parts = []
    for i, m in enumerate(starts):
        if m.group(1) != name:
            continue
        end = starts[i + 1].start() if i + 1 < len(starts) else len(text)
        title = BLOCK_TITLE.search(text, m.end(), end)
        parts.append(text[m.start():title.start() if title else end])
    parts += [m.group(0) for m in interface_lines if m.group(1) == name]
    return "\n".join(parts)


class Steps:
    """A routine's steps as the pairs read them: the names and addresses they
    give, the kinds those names are of, and their words outside code spans."""

    def __init__(self, text):
        self.named = set(re.findall(r"`(\w+)`", text))
        self.addresses = {int(a, 16) for a in re.findall(r"\b0x[0-9A-Fa-f]{8}\b", text)}
        self.kinds_named = {service_kind(n) for n in self.named}
        self.words = CODE_SPAN.sub(" ", text)
        self.said = {}

    def telling(self, kind):
        """The first words that tell a service of the kind, or None."""
        if kind not in self.said:
            self.said[kind] = KIND_WORDS[kind].search(self.words)
        return self.said[kind]


def pairs(census, folder, reach):
    """[(section's file, convention number, user number, routine's name, its
    function or None, service's declaration, kind, reason, told as, called)]:
    each routine of each user section with each declared service of the
    convention section, once a pair (the first drawing of it kept); with the
    number of (convention section, user) with code, and of those whose code
    reaches none of the section's services."""
    sections = sections_of(folder)
    by_number = {}
    for file, number, text in sections:
        by_number.setdefault(number, []).append((file, text))
    readings = {}  # user section's text -> [(routine's name, function, Steps)]
    found = {}
    with_code = reaching_none = 0
    for file, number, text in sections:
        used_by = USED_BY.search(text)
        if not number.startswith("0.") or not used_by:
            continue
        services = [census.declared_at[a] for a in (int(a, 16) for _, a in SERVICE.findall(text))
                    if a in census.declared_at]
        for user in dict.fromkeys(NUMBER.findall(used_by.group(1))):
            told = by_number.get(user, [])
            # A user of the same file first: the numbers of the convention sections repeat from file to file.
            user_text = next((t for f, t in told if f == file), told[0][1] if told else "")
            if user_text not in readings:
                routines = told_routines(user_text, census.declared_at)
                names = set(routines.values())
                starts, interface_lines = list(STEPS_START.finditer(user_text)), list(INTERFACE_LINE.finditer(user_text))
                readings[user_text] = []
                for address, name in routines.items():
                    d = census.declared_at.get(address)
                    declared = d.name if d else name
                    readings[user_text].append((declared, census.routine_of(address, declared),
                                                Steps(steps_of(user_text, name, names, starts, interface_lines))))
            coded = [fn for _, fn, _ in readings[user_text] if fn is not None]
            if services and coded:
                with_code += 1
                addresses = {d.address for d in services}
                reaching_none += not any(addresses & reach(fn) for fn in coded)
            for name, fn, steps in readings[user_text]:
                for service in services:
                    key = (name, service.name)
                    if key in found and found[key][7] == DRAWN:
                        continue
                    kind = service_kind(service.name)
                    said = None
                    if fn is None:
                        reason = NO_CODE
                    elif service.name in steps.named or service.address in steps.addresses:
                        reason = NAMED
                    elif kind is None:
                        reason = NO_KIND
                    elif kind in steps.kinds_named:
                        reason = KIN_NAMED
                    elif said := steps.telling(kind):
                        reason = DRAWN
                    else:
                        reason = NO_WORD
                    if key not in found or reason == DRAWN:
                        found[key] = (file, number, user, name, fn, service, kind, reason,
                                      told_as(steps.words, said) if said else "",
                                      fn is not None and service.address in reach(fn))
    return list(found.values()), with_code, reaching_none


def told_as(words, said):
    """The words that tell the service's work, with the clause around them."""
    start = max(words.rfind(c, 0, said.start()) for c in ".;:\n") + 1
    ends = [e for e in (words.find(c, said.end()) for c in ".;\n") if e >= 0]
    return " ".join(words[start:min(ends) if ends else len(words)].split())[:160]


def instead(census, reached, kind, service):
    """The routines of the same kind the code calls in the service's place."""
    return sorted(d.name for d in map(census.declared_at.get, reached)
                  if d is not None and d is not service and service_kind(d.name) == kind)


def report(census, folder, reach, named_path=None):
    """The pairs drawn (a "CALLER SERVICE" line each, those the code does
    not call with the caller's file), and those left out, by kind and each."""
    listed, excepted = set(), set()
    if named_path:
        for line in open(named_path, encoding="utf-8"):
            words = line.split("#")[0].split()
            if len(words) == 2:
                listed.add(tuple(words))
        # The exceptions ("FILE CALLER CALLEE reason") stand beside the list.
        allowlist = os.path.join(os.path.dirname(named_path), "named_calls_allowlist.txt")
        if os.path.exists(allowlist):
            for line in open(allowlist, encoding="utf-8"):
                words = line.split()
                if len(words) >= 3 and not words[0].startswith("#"):
                    excepted.add((words[0], words[1], words[2]))
    every, with_code, reaching_none = pairs(census, folder, reach)
    drawn = [p for p in every if p[7] == DRAWN]
    left = [p for p in every if p[7] != DRAWN]
    not_called = [p for p in drawn if not p[9]]

    def is_excepted(p):
        return (p[4].source.rel, p[3], p[5].name) in excepted

    out = ["convention pairs: %d drawn, %d called through the dispatch, %d not%s; %d left out\n" % (
        len(drawn), len(drawn) - len(not_called), len(not_called),
        ", %d neither called nor excepted" % sum(1 for p in not_called if not is_excepted(p)) if named_path else "",
        len(left)),
           "convention sections and their users with code: %d, whose code calls none of the section's services: %d\n" % (
        with_code, reaching_none)]
    kinds = {}
    for p in left:
        key = (p[7], p[9])
        kinds[key] = kinds.get(key, 0) + 1
    out.append("left out, by kind:\n")
    out += ["  %6d  %s%s\n" % (n, reason, ", called" if called else "")
            for (reason, called), n in sorted(kinds.items(), key=lambda kv: -kv[1])]
    by_service = {}
    for p in drawn:
        by_service.setdefault((p[6], p[9]), []).append(p)
    out.append("drawn, by the service's kind:\n")
    out += ["  %6d  %s, %s\n" % (len(v), kind, "called" if called else "not called")
            for (kind, called), v in sorted(by_service.items())]
    out.append("drawn and called (CALLER SERVICE: told as; from):\n")
    out += ["%s %s  # %s: \"%s\"; %s %s of %s\n" % (p[3], p[5].name, p[6], p[8], p[1], p[2], p[0])
            for p in sorted(drawn, key=lambda p: (p[3], p[5].name)) if p[9]]
    out.append("drawn and not called (FILE CALLER SERVICE: told as; instead; from):\n")
    for p in sorted(drawn, key=lambda p: (p[4].source.rel, p[3], p[5].name)):
        if not p[9]:
            other = instead(census, reach(p[4]), p[6], p[5])
            note = ""
            if named_path:
                note = "; %s, %s" % ("listed" if (p[3], p[5].name) in listed else "not listed",
                                     "excepted" if is_excepted(p) else "not excepted")
            out.append("%s %s %s  # %s: \"%s\"%s; %s %s of %s%s\n" % (
                p[4].source.rel, p[3], p[5].name, p[6], p[8], "; calls " + ", ".join(other) if other else "",
                p[1], p[2], p[0], note))
    out.append("left out (CALLER SERVICE: reason; from):\n")
    for p in sorted(left, key=lambda p: (p[7], p[3], p[5].name)):
        note = ""
        if p[7] == NAMED and named_path:
            note = "; listed" if (p[3], p[5].name) in listed else "; not listed"
        out.append("%s %s  # %s%s%s; %s %s of %s\n" % (
            p[3], p[5].name, p[7], note, ", called" if p[9] else "", p[1], p[2], p[0]))
    return "".join(out)
