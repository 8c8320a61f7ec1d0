"""Integer constants by name, as each file sees them through its includes,
and those of the game's code, its tests or its benchmarks that restate a
declared routine's entry address."""
import os

from call_census.reading import c_string, defines_of, matching, re, split_args

# A constant: a `constexpr`/`const` declaration (each of its declarators) or
# an enumerator with a literal value.
CONSTANT_DECL = re.compile(r"\b(?:constexpr|const)\b[^;(){}]*?=[^;]*;|\benum\b[^;{]*\{[^}]*\}")
ARRAY_HEAD = re.compile(r"\b(\w+)\s*\[[^\]=;]*\]\s*=\s*\{")
ADDRESS = re.compile(r"\b(0[xX]1[0-9A-Fa-f]{7})[uU]?(?![\w.])")
CONSTANT = re.compile(r"\b(\w+)(?:\[\w*\])?\s*=\s*(0[xX][0-9A-Fa-f']+|\d[\d']*)[uU]?\s*(?=[,;}]|$)")


class Constants:
    """Integer constants by name, as each file sees them through its includes."""

    def __init__(self, sources, include_root):
        self.sources = {s.rel: s for s in sources}
        self.by_path = {s.path: s.rel for s in sources}
        self.include_root = include_root
        self.by_file = {}
        self.everywhere = {}
        self.named = []  # (source, line, name, value, a row of an X-macro list)
        for s in sources:
            table = self.read(s)
            self.by_file[s.rel] = table
            for k, v in table.items():
                self.everywhere.setdefault(k, set()).update(v)
        self.visible_cache = {}

    def read(self, s, rows=False):
        """The integer constants of one file by name; each also a row of
        self.named. An array's element is read where it is an address, or
        with rows anywhere in an element (a row of a table of structs)."""
        table = {}
        for d in CONSTANT_DECL.finditer(s.text):
            for part in split_args(d.group(0).rstrip(";").strip("{}")):
                m = CONSTANT.search(part.split("{")[-1])
                if m:
                    value = int(m.group(2).replace("'", ""), 0)
                    table.setdefault(m.group(1), set()).add(value)
                    line = s.line_of(d.start() + max(0, d.group(0).find(m.group(0))))
                    self.named.append((s, line, m.group(1), value, False))
            # An array of addresses, or of rows holding them: each address in
            # an element is a constant of its own, named by the element.
            for a in ARRAY_HEAD.finditer(d.group(0)):
                opening = d.start() + a.end() - 1
                inside = s.text[opening + 1:matching(s.text, opening, "{", "}") - 1]
                start = 0
                for k, element in enumerate(split_args(inside) if inside.strip() else []):
                    start = inside.index(element, start)
                    found = ADDRESS.finditer(element) if rows else filter(None, [ADDRESS.fullmatch(element)])
                    for e in found:
                        self.named.append((s, s.line_of(opening + 1 + start + e.start()), "%s[%d]" % (a.group(1), k),
                                           int(e.group(1), 16), False))
                    start += len(element)
        for m in re.finditer(r"^AUDIO_ROUTINE\(\s*(0[xX][0-9A-Fa-f]+)\s*,\s*(\w+)", s.text, re.M):
            table.setdefault(m.group(2), set()).add(int(m.group(1), 16))
        # The (name, address) rows of X-macro lists.
        for _, params, body, _, end in defines_of(s.text):
            for p in params or ():
                for m in re.finditer(r"\b%s\(\s*(\w+)\s*,\s*(0[xX][0-9A-Fa-f]+)[uU]?\s*[,)]" % re.escape(p), body):
                    table.setdefault(m.group(1), set()).add(int(m.group(2), 16))
                    self.named.append((s, s.line_of(end - len(body) + m.start()), m.group(1), int(m.group(2), 16), True))
        return table

    def visible(self, rel):
        """The file and every file it includes, directly or not."""
        if rel not in self.visible_cache:
            order, todo, seen = [], [rel], {rel}
            while todo:
                r = todo.pop(0)
                order.append(r)
                s = self.sources[r]
                for inc in s.includes:
                    for base in (self.include_root, s.dir):
                        t = self.by_path.get(os.path.normpath(os.path.join(base, inc)))
                        if t:
                            if t not in seen:
                                seen.add(t)
                                todo.append(t)
                            break
            self.visible_cache[rel] = order
        return self.visible_cache[rel]

    def value(self, rel, name):
        """The value of a constant as the file sees it; None when unknown or ambiguous."""
        own = self.by_file.get(rel, {}).get(name)
        if own and len(own) == 1:
            return next(iter(own))
        values = set()
        for r in self.visible(rel):
            values |= self.by_file[r].get(name, set())
        if not values:
            values = self.everywhere.get(name, set())
        return next(iter(values)) if len(values) == 1 else None


def restated_rows(census, test_sources):
    """A RESTATED row for each constant of the game's code, its tests or its
    benchmarks whose value is a declared routine's entry address. A list row
    is the routine's own where its declaration is made from that list."""
    rows = []
    for source in test_sources:
        census.constants.read(source, rows=True)
    for s, line, name, value, list_row in census.constants.named:
        d = census.declared_at.get(value)
        if d is None or s.rel.startswith("runtime/") or (list_row and d.source is s):
            continue
        rows.append("RESTATED(%s, %d, %s, 0x%08Xu, %s)\n" % (c_string(s.rel), line, c_string(name), value,
                                                         c_string(d.name)))
    return rows
