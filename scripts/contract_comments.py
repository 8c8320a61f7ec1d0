"""Reads the argument lists that comments beside routine addresses restate.

A local address constant often carries its callee's contract for the reader:

    inline constexpr vaddr floor_find_cached = 0x15046C80;  // (point, exclude, lowest, contact) -> found
    inline constexpr vaddr col_tri_height_at = 0x150A3FC4;  // (x f12, z f14, tri, corners, sp: height*) -> 0 outside
    inline constexpr vaddr ray_cast_world_chars = 0x15081690;  // 15 words: (caster, start xyz, ...)
    // The game's natural logarithm: (x f12) -> f0.
    inline constexpr vaddr logf = 0x1504A620;

`comments_in` finds each such comment (on the constant's line, or on the
comment lines just above a constant that has none of its own; a table row
naming a routine address counts as a constant), and `read` turns its text
into a `Claim`: the argument words (up to the last one it does not call
unused), which of them it says travel in f12/f14, and what it says of a
result. A text that states a contract in a form this reader cannot take word
for word is `unread`, with the reason; a text that states none (a name, a
heading) is a `description`.
"""
import re

from list_call_targets import split_args

ADDRESS = r"0[xX]1[0-9A-Fa-f]{7}"
# `constexpr vaddr name = 0x1XXXXXXX[, other = 0x1XXXXXXX];  // comment`
CONSTANT_LINE = re.compile(r"\s*(?:inline\s+)?(?:static\s+)?constexpr\s+\w+\s+(\w+\s*=\s*%s[uU]?\s*"
                           r"(?:,\s*\w+\s*=\s*%s[uU]?\s*)*);\s*(?://\s*(.*))?$" % (ADDRESS, ADDRESS))
DECLARATOR = re.compile(r"(\w+)\s*=\s*(%s)" % ADDRESS)
# `{0x1XXXXXXX, ...},  // comment` or `.field = 0x1XXXXXXX,  // comment`
TABLE_ROW = re.compile(r"\s*(?:\{\s*|\.(\w+)\s*=\s*)(%s)[uU]?\b[^/]*//\s*(.*)$" % ADDRESS)

NUMBERS = {w: i + 1 for i, w in enumerate(
    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen "
    "eighteen nineteen twenty".split())}
COUNT = r"(\d+|%s)" % "|".join(NUMBERS)
# A whole argument list given as a count: "18 words", "11 arguments", "49 argument words".
COUNT_ONLY = re.compile(r"%s\s+(?:argument\s+)?(?:words|arguments)\b" % COUNT, re.I)
# An item standing for several words: "3 angles", "two floats", "seven outs", "3 angle*", "5 more", "f32 x3",
# "P1..P15".
SEVERAL = re.compile(r"%s\s+(?:[\w-]+\s+)?(?:\w+s|\w+\*|more)|\w+\s+x(\d+)|[A-Za-z]+(\d+)\s*\.\.\s*[A-Za-z]+(\d+)" %
                     COUNT, re.I)
# An item that may stand for one word or several: "start xyz", "position ints", "rz f32 words",
# "update and draw handler indices".
VAGUE = re.compile(r"\bxyz\b|\bx y z\b|\bints\b|(?<!\d)\.\.(?!\d)|\b(?:words|floats)\b|\band\b", re.I)
# Further words as the data says: "arguments", "further", "sp: more", "path...".
VARIADIC = re.compile(r"arguments|(?:\w+\s+)?further(?:\s+\w+)?|more|\w[^.]*\.\.\.|\.\.\.", re.I)
UNUSED = re.compile(r"\bunused\b|\bnot read\b", re.I)
# What an argument list may follow: the start, a sentence or "name: ", a routine's name.
LEAD = re.compile(r"(?:^|(?<=[.:;] )|^[a-z]\w*_\w+ ?)\(")
UNSTATED, NONE, V0, F0, ANY = "unstated", "none", "v0", "f0", "any"


class Claim:
    def __init__(self):
        self.words = 0
        self.at_least = False  # "...": the words listed and perhaps more
        self.registers = False  # it names the registers its words travel in (f12, f14, a0-a3)
        self.floats = 0  # bit 0 f12, bit 1 f14
        self.result = UNSTATED
        self.stack_from = None  # the word it marks "sp:" at, where that is not word 4
        self.unread = ""  # why a contract it states cannot be taken word for word
        self.description = False  # it states no contract


def number(text):
    return int(text) if text.isdigit() else NUMBERS[text.lower()]


def closing(text, i):
    """The index of the bracket that closes the one at text[i], or -1."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == "(":
            depth += 1
        elif text[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    return -1


def result_of(after, anywhere=False):
    """What the text after an argument list (or anywhere after a count) says of a result."""
    m = (re.search if anywhere else re.match)(r"\s*->\s*(.*)", after)
    if m:
        said = m.group(1)
        if re.match(r"(?:nothing|none)\b", said):
            return NONE
        if re.match(r"f0\b", said):
            return F0
        if re.match(r"v0\b", said):
            return V0
        return ANY
    return NONE if re.search(r"\bno result\b", after) else UNSTATED


def read(text):
    """The claim a comment's text makes."""
    claim = Claim()
    text = " ".join(text.split())
    starts = [m.end() - 1 for m in LEAD.finditer(text)]
    if starts:
        read_list(claim, text, starts)
    elif COUNT_ONLY.search(text):
        read_count(claim, text)
    else:
        read_bare(claim, text)
    return claim


def read_count(claim, text):
    """"18 words", "the random-life sprite effect, 18 words", "11 arguments -> object or 0"."""
    m = COUNT_ONLY.search(text)
    if not re.fullmatch(r"(?:[^,:()]*[,:]\s*)?", text[:m.start()]) or re.search(r"\b(?:f1[24]|a[0-3])\b",
                                                                             text[:m.start()]):
        claim.unread = "words ahead of its count"
        return
    claim.words = number(m.group(1))
    claim.result = result_of(text[m.end():], anywhere=True)


def read_bare(claim, text):
    """"f12 radians -> f0", "-> random word", or a description."""
    m = re.match(r"(f12)\b[\w\s]*?(?=->)", text) or re.match(r"()(?=->)", text)
    if m:
        claim.words = claim.floats = 1 if m.group(1) else 0
        claim.registers = bool(m.group(1))
        claim.result = result_of(text[m.end():])
    elif re.search(r"->|\bf1[24]\b|\bf0\b|\bv0\b|\bno result\b|\b%s\s+floats\b" % COUNT, text, re.I):
        claim.unread = "a contract without an argument list"
    else:
        claim.description = True


def read_list(claim, text, starts):
    """"(a, b, c, sp: d, e) -> result", optionally after "15 words: "."""
    m = re.search(r"%s\s*:\s*$" % COUNT_ONLY.pattern, text[:starts[0]], re.I)
    count = number(m.group(1)) if m else None
    if any(closing(text, s) >= 0 for s in starts[1:]):
        claim.unread = "more than one argument list"
        return
    close_at = closing(text, starts[0])
    if close_at < 0:
        claim.unread = "an argument list left open"
        return
    inside = text[starts[0] + 1:close_at].strip()
    claim.result = result_of(text[close_at + 1:])
    vague = read_items(claim, split_args(inside))
    if claim.unread:
        return
    if count is not None:
        if not claim.at_least and not vague and claim.words != count:
            claim.unread = "its count says %d words, its list %d" % (count, claim.words)
        claim.words, claim.at_least = count, False
    elif vague:
        claim.unread = vague


def read_items(claim, items):
    """Counts the words of a list's items; the reason a word's place is unknown, or ""."""
    vague = ""
    words = 0  # the words up to the last one it does not call unused
    for item in items:
        if item.startswith("sp:"):
            item = item[3:].strip()
            if claim.words != 4 and not vague and claim.stack_from is None:
                claim.stack_from = claim.words
        if VARIADIC.fullmatch(item):
            claim.at_least = True
            return vague
        if not item or item.startswith(("+", "[")):
            vague = vague or "an optional or unnamed word"
            continue
        several = SEVERAL.fullmatch(item)
        if several:
            first, times, low, high = several.groups()
            claim.words += number(first) if first else int(times) if times else int(high) - int(low) + 1
            words = claim.words
            continue
        if VAGUE.search(item) and not re.match(r"&|address of\b", item):
            vague = vague or "an item that may stand for several words (%s)" % item
            continue
        if vague:
            continue  # words past a vague item have no known place
        for reg in re.findall(r"\b(f1[24]|a[0-3])\b", item):
            claim.registers = True
            if reg not in (("f12", "a0"), ("f14", "a1"), ("a2",), ("a3",))[min(claim.words, 3)]:
                claim.unread = "%s named for word %d" % (reg, claim.words)
                return vague
            if reg[0] == "f":
                claim.floats |= 1 << claim.words
        claim.words += 1
        if not UNUSED.search(item):
            words = claim.words
    claim.words = words
    return vague


def lead_comment(lines, i):
    """The comment lines just above line i, joined, or None."""
    block = []
    j = i - 1
    while j >= 0 and lines[j].strip().startswith("//"):
        block.insert(0, lines[j].strip()[2:].strip())
        j -= 1
    return " ".join(block) if block else None


def comments_in(lines):
    """(line, [(name, address)], text) of each comment beside a routine address constant or table row."""
    for i, line in enumerate(lines):
        m = CONSTANT_LINE.match(line)
        if m:
            named = [(d.group(1), int(d.group(2), 16)) for d in DECLARATOR.finditer(m.group(1))]
            text = m.group(2) if m.group(2) is not None else lead_comment(lines, i)
            if text:
                yield i + 1, named, text
            continue
        m = TABLE_ROW.match(line)
        if m and len(re.findall(ADDRESS, line.split("//")[0])) == 1:
            yield i + 1, [(m.group(1) or "", int(m.group(2), 16))], m.group(3)
