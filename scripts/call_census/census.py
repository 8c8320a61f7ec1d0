"""The program read whole: its functions, the rows of the function tables,
the typed declarations and the host's hook slots, with the lookups every
census shares (a name's definitions, a routine by address, a constant's
value as a file sees it)."""
from call_census.constants import Constants
from call_census.contracts import DECLARATION, Declaration, DECLARED, Effect, parse_declaration
from call_census.reading import (Macros, class_fields, class_spans, defines_of, functions_in, literal_value, matching, re, split_args,
                                 header_key, stem, wrappers_in)
from call_census.walk import Analysis
from call_census.words import LAMBDA_DEFINITION, WordCensus


class Census(WordCensus):
    def __init__(self, sources, include_root):
        self.sources = sources
        self.constants = Constants(sources, include_root)
        self.macros = Macros(sources)
        self.functions = []
        self.by_name = {}
        self.table = {}      # function name -> (first) address
        self.all_addresses = {}  # function name -> every address a table enters it at
        self.tabled_in = {}  # function name -> the files whose tables enter it
        self.addresses = {}  # address -> function name
        self.hooks = []      # (name, file, line)
        self.hook_names = set()
        self.memo = {}
        self.sites = {}
        self.stale = {}
        self.wrappers = {}   # name -> wrappers of that name
        self.declared = {}   # name -> its Declaration
        self.declared_at = {}  # address -> the Declaration of the routine there
        self.rows_by_declaration = []  # table rows naming their address as fn::X.address
        self.class_fields = {}  # class name -> [(the file defining it, its data members in order)]
        self.uses = {}       # memo of the word readings: a helper's parameter, a class's member, a body's lambdas
        self.runs = {}       # function -> the functions its calls run that are pieces of its own code

    def collect(self):
        for s in self.sources:
            text = s.text
            blanked = list(text)
            for _, _, _, start, end in defines_of(text):
                for i in range(start, end):
                    if blanked[i] != "\n":
                        blanked[i] = " "
            blanked = "".join(blanked)
            for fn in functions_in(blanked, s):
                self.add(fn)
            for name, fields in class_fields(blanked).items():
                self.class_fields.setdefault(name, []).append((s, fields))
            for w in wrappers_in(blanked, s):
                self.wrappers.setdefault(w.name, []).append(w)
            self.rows_in(blanked, s)
            # Each macro row that defines routines is expanded where it stands.
            for m in re.finditer(r"\b([A-Z_][A-Z0-9_]*)\s*\(", blanked):
                close = matching(blanked, m.end() - 1)
                args = split_args(blanked[m.end():close - 1])
                if m.group(1) == "GAME_FUNC" or not self.macros.expandable(m.group(1), args):
                    continue
                if self.inside_macro_arguments(blanked, m.start()):
                    continue
                expanded = self.macros.expand(blanked[m.start():close])
                for fn in functions_in(expanded, s, fragment_line=s.line_of(m.start())):
                    self.add(fn)
                self.rows_in(expanded, s)
                self.declarations_in(expanded, s, s.line_of(m.start()))
            for m in re.finditer(r"\bHost\w*Hook\s+(\w+)\s*\{", blanked):
                self.hook_names.add(m.group(1))
                self.hooks.append((m.group(1), s.rel, s.line_of(m.start())))
        for name, declared, source in self.rows_by_declaration:
            if d := self.declared.get(declared):
                self.enter(name, d.address, source)
        for fn in self.functions:
            fn.declared = self.declaration(fn)
            # A function a table enters is a routine, marked or not: in the
            # table's own file, or the one function of its name anywhere.
            if (not fn.routine and fn.name in self.tabled_in and fn.ctx and len(fn.params) == 2 and
                    (fn.source.rel in self.tabled_in[fn.name] or self.sole_entry_point(fn.name))):
                fn.routine = True

    def table_routine(self, fn):
        """Whether a function is a routine the tables enter (reached by the dispatch)."""
        return fn.routine and fn.name in self.tabled_in

    def sole_entry_point(self, name):
        """Whether exactly one function of this name takes the routine's two
        parameters: a table may enter a routine defined in another file."""
        return sum(1 for f in self.by_name.get(name, ()) if f.name == name and f.ctx and len(f.params) == 2) == 1

    def declarations_in(self, text, source, line):
        for m in DECLARED.finditer(text):
            address = m.group(1).strip()
            value = literal_value(address)
            if value is None:
                value = self.constants.value(source.rel, address.split("::")[-1])
            depth, i = 1, m.end()
            while i < len(text) and depth:
                depth += {"<": 1, ">": -1}.get(text[i], 0)
                i += 1
            name = re.match(r"\s*(\w+)", text[i:])
            if value is None or not name:
                continue
            d = Declaration(name.group(1), value, source, line, text[m.end():i - 1])
            self.declared.setdefault(d.name, d)
            self.declared_at.setdefault(d.address, d)

    def inside_macro_arguments(self, text, pos):
        depth, i = 0, pos - 1
        while i >= 0:
            c = text[i]
            if c == ")":
                depth += 1
            elif c == "(":
                if depth == 0:
                    m = re.search(r"\b([A-Z_][A-Z0-9_]*)\s*$", text[max(0, i - 80):i])
                    return bool(m and m.group(1) in self.macros.defs)
                depth -= 1
            elif c in ";{}" and depth == 0:
                return False
            i -= 1
        return False

    def add(self, fn):
        self.functions.append(fn)
        self.by_name.setdefault(fn.name, []).append(fn)
        base = re.sub(r"<.*", "", fn.name)
        if base != fn.name:
            self.by_name.setdefault(base, []).append(fn)

    def rows_in(self, text, source):
        for m in re.finditer(r"\bGAME_FUNC\(\s*(\w+)\s*,\s*(0[xX][0-9A-Fa-f]+|[A-Za-z_][\w:]*(?:\.address)?)", text):
            address = m.group(2)
            if named := re.fullmatch(r"(?:::)?(?:game::)?fn::(\w+)\.address", address):
                # The declaration's own address, known once every file is read.
                self.rows_by_declaration.append((m.group(1), named.group(1), source))
            elif address[0].isdigit():
                self.enter(m.group(1), int(address, 0), source)
            elif value := self.constants.value(source.rel, address.split("::")[-1]):
                self.enter(m.group(1), value, source)  # an address named once in the file
        for m in re.finditer(r"\bGAME_FUNC_BODY\(\s*(\w+)\s*,\s*(0[xX][0-9A-Fa-f]+)\s*,\s*[^,]+,\s*&?\s*([\w:<>]+)\s*\)",
                             text):
            self.enter(re.sub(r"^(::)?(game::)?", "", m.group(3)), int(m.group(2), 0), source)
        # The audio names list: each row names a routine of the audio table.
        for m in re.finditer(r"^AUDIO_ROUTINE\(\s*(0[xX][0-9A-Fa-f]+)\s*,\s*(\w+)", text, re.M):
            self.enter(m.group(2), int(m.group(1), 0), source)
        for m in re.finditer(r"GameFunction\s*\{\s*(?:\"[^\"]*\"\s*)+,\s*(?:(?:::)?(?:game::)?declared_address\s*\(\s*)?"
                             r"(0[xX][0-9A-Fa-f]+)\s*(?:,\s*[\w:]+\s*\))?\s*,\s*[^,]+,\s*&?\s*([\w:<>]+)\s*[,}]",
                             text):
            self.enter(re.sub(r"^(?:::)?(?:game::)?", "", m.group(2)), int(m.group(1), 0), source)

    def enter(self, name, address, source):
        self.tabled_in.setdefault(name, set()).add(source.rel)
        self.table.setdefault(name, address)
        self.addresses.setdefault(address, name)
        if address not in self.all_addresses.setdefault(name, []):
            self.all_addresses[name].append(address)

    def declaration(self, fn):
        """The contract declared on the comment lines just above a definition."""
        lines = fn.source.raw_lines
        i = fn.line - 2
        while i >= 0 and lines[i].strip().startswith("//"):
            m = DECLARATION.match(lines[i])
            if m:
                return parse_declaration(m.group(1), (fn.source.rel, i + 1))
            i -= 1
        return None

    def resolve_function(self, name, source):
        """The definitions a name used in source stands for."""
        name = re.sub(r"^(?:::)?(?:game::)+", "", name)
        cands = self.by_name.get(name.split("::")[-1]) or self.by_name.get(name) or []
        if "::" in name:
            # A member named with its class: that class's members only.
            owner = name.split("::")[-2]
            owned = [f for f in cands if f.owner == owner]
            cands = owned or [f for f in cands if f.owner is None]
        if not cands:
            return []
        same = [f for f in cands if f.source is source]
        if same:
            return same
        visible = self.constants.visible(source.rel)
        # A definition in a file it includes, before one beside a header it
        # includes (which may be another file's own helper of the same name).
        shown = [f for f in cands if f.source.rel in visible]
        if shown:
            return shown
        # The file a header it includes declares: game/include/game/x/y.h
        # is defined in game/x/y.cpp, before another folder's y.h or y.cpp
        # (a helper of the same name in another namespace).
        declared_in = {header_key(r) for r in visible}
        paired = [f for f in cands if header_key(f.source.rel) in declared_in]
        if paired:
            return paired
        stems = {stem(r) for r in visible}
        near = [f for f in cands if stem(f.source.rel) in stems]
        if near:
            return near
        routines = [f for f in cands if f.routine]
        if routines:
            return routines[:1]
        return cands if len({f.source.rel for f in cands}) == 1 else []

    def routine_of(self, address=0, name=None):
        if address and address in self.addresses:
            name = self.addresses[address]
        if not name:
            return None
        fns = [f for f in self.by_name.get(name, []) if f.routine] or self.by_name.get(name, [])
        return fns[0] if fns else None

    def resolve_address(self, expr, source, local_names=()):
        e = re.sub(r"^(?:static_cast<\w+>|vaddr|uint32_t)\((.*)\)$", r"\1", expr.strip())
        v = literal_value(e)
        if v is not None:
            return v
        # A declaration's own address: the call bypasses the declaration.
        m = re.fullmatch(r"(?:::)?(?:game::)?fn::(\w+)\.address", e)
        if m:
            d = self.declared.get(m.group(1))
            return d.address if d is not None else 0
        m = re.fullmatch(r"(?:::)?(?:\w+::)*(\w+)", e)
        if not m or ("::" not in e and m.group(1) in local_names):
            return 0  # a variable of the caller's: the target is known only at run time
        return self.constants.value(source.rel, m.group(1)) or 0

    def analyse(self, fn, bindings=()):
        key = (id(fn), bindings)
        if key not in self.memo:
            placeholder = Effect()
            placeholder.calls = True
            placeholder.opaque = True
            self.memo[key] = placeholder  # a recursive call sees an unknown routine
            self.memo[key] = Analysis(self, fn, dict(bindings)).run()
        return self.memo[key]

    def contract(self, fn):
        """A routine's contract: its declaration, or what its code shows."""
        if fn.declared is not None:
            return fn.declared
        return self.analyse(fn).reads

    def member_initialised(self, cls, index, count, braced, source):
        """The member a class's constructor (or, braced and without one, its
        order of members) sets from argument `index`."""
        ctors = [f for f in self.by_name.get(cls, ()) if f.owner == cls and f.name == cls]
        if len({f.source.rel for f in ctors}) > 1:
            visible = set(self.constants.visible(source.rel))
            ctors = [f for f in ctors if f.source.rel in visible]
        fields = self.fields_of(cls, source)
        if fields is not None and ctors and self.fields_of(cls, ctors[0].source) is not fields:
            ctors = []  # another class of that name
        for c in ctors:
            if len(c.params) != count or not c.params[index]:
                continue
            p = re.escape(c.params[index])
            m = re.search(r"\b(\w+)\s*[({]\s*%s\s*[)}]" % p, c.init_list) or \
                re.search(r"(?:\bthis\s*->\s*)?\b(\w+)\s*=\s*%s\s*;" % p, c.body)
            if m:
                return m.group(1)
        if braced and not ctors and fields and index < len(fields):
            return fields[index]
        return None

    def lambdas(self, body):
        """The named lambdas of a body: {name: [(parameters, body start, body end)]}."""
        key = ("lambdas", body)
        if key not in self.uses:
            found = {}
            for m in LAMBDA_DEFINITION.finditer(body):
                params = [re.search(r"(\w*)\s*$", p).group(1) for p in split_args(m.group(2))]
                found.setdefault(m.group(1), []).append((params, m.end(), matching(body, m.end() - 1, "{", "}")))
            self.uses[key] = found
        return self.uses[key]

    def fields_of(self, name, source):
        """The data members of the class of that name the file sees."""
        defined = self.class_fields.get(name, [])
        if len(defined) > 1 and source is not None:
            visible = set(self.constants.visible(source.rel))
            defined = [d for d in defined if d[0].rel in visible] or defined
        return defined[0][1] if defined else None

    def class_body(self, name, source):
        """The text of the body of the class of that name the file sees."""
        defined = self.class_fields.get(name, [])
        if len(defined) > 1 and source is not None:
            visible = set(self.constants.visible(source.rel))
            defined = [d for d in defined if d[0].rel in visible] or defined
        if not defined:
            return ""
        key = ("class_body", id(defined[0][0]), name)
        if key not in self.uses:
            text = defined[0][0].text
            self.uses[key] = next((text[start:end] for start, end, cls in class_spans(text) if cls == name), "")
        return self.uses[key]

    def site_contract(self, site):
        fn = self.routine_of(site.address, site.target_name)
        return self.contract(fn) if fn is not None else None

    def site_effect(self, site):
        fn = self.routine_of(site.address, site.target_name)
        return self.analyse(fn) if fn is not None and fn.declared is None else None
