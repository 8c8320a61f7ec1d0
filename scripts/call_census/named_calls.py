"""Whether each call a routine's description names is made through the
dispatch: the routines a function's code enters by their declarations, its
helpers' calls and those of the members it runs taken in (the pieces of its
own code), never the calls of a routine of the tables it reaches."""
from call_census.reading import c_string, matching, re

# A routine called by its declaration, or handed on by it (`pick(c, fn::a,
# fn::b)`, a helper's RoutineOf parameter, a table of handlers): called
# through the dispatch.
HANDED_ROUTINE = re.compile(r"(?<![\w:])(?:(?:::)?game::)?fn::(\w+)\b(?!\s*(?:\.|::|<))")


def handed_routines(census, text):
    return {census.declared[m.group(1)].address for m in HANDED_ROUTINE.finditer(text) if m.group(1) in census.declared}


def file_scope_tables(census):
    """{file: {name: (routines, functions, addresses)}}: the constants and
    tables outside any function that hold routines by their declarations,
    functions of the file by name (a table of handlers), or routines' entry
    addresses (a kit the code calls through at run time)."""
    bodies, local = {}, {}
    for f in census.functions:
        bodies.setdefault(f.source, []).append((f.body_start, f.body_start + len(f.body)))
        if not f.routine:
            local.setdefault(f.source, {}).setdefault(f.name, []).append(f)
    out = {}
    for s in census.sources:
        outside, at = [], 0
        for start, end in sorted(bodies.get(s, ())):
            if start >= at:
                outside.append(s.text[at:start])
                at = end
        outside.append(s.text[at:])
        text = "".join(outside)
        # (A table built by a lambda, `forwards = [] { ... }()`, counts too.)
        for m in re.finditer(r"\b(\w+)\s*(?:\[[^\]]*\])?\s*(?:=\s*(?:\[\]\s*)?)?\{", text):
            if re.search(r"\b(?:namespace|struct|class|union|enum)\s*$", text[max(0, m.start() - 12):m.start()]) or \
                    m.group(1) in ("namespace", "extern"):
                continue  # a scope, not a table
            close = matching(text, m.end() - 1, "{", "}")
            inside = text[m.end():close]
            held = handed_routines(census, inside) if "fn::" in inside else set()
            named = {f for n in re.findall(r"(?<![\w.>:])&?\s*(\w+)\b", inside) for f in local.get(s, {}).get(n, ())}
            addressed = {census.declared[a.group(1)].address for a in DISPATCHED_ADDRESS.finditer(inside)
                         if a.group(1) in census.declared}
            if held or named or addressed:
                entry = out.setdefault(s.rel, {}).setdefault(m.group(1), (set(), set(), set()))
                entry[0].update(held)
                entry[1].update(named)
                entry[2].update(addressed)
    return out, local


LOOKED_UP = re.compile(r"\bLOOKUP_FUNC\s*\(\s*(?:(?:::)?game::)?fn::(\w+)\s*\.\s*address\s*\)")
DISPATCHED_ADDRESS = re.compile(r"(?<![\w:])(?:(?:::)?game::)?fn::(\w+)\s*\.\s*address\b")


def reached_routines(census):
    """function -> the routines its code enters through the dispatch, its
    helpers' and members' calls taken in (the pieces of its own code), the
    callees' own calls not. A routine's address the code holds counts where
    the code also enters a routine known only at run time (a record or a
    table of addresses handed to a helper that calls through it)."""
    own, run_time = {}, set()
    for site in census.sites.values():
        through = site.form in ("declared", "call_address", "call_address_float", "table") or \
            site.form == "registers" and (site.target_text.startswith("fn::") or site.looked_up)
        if through and site.address:
            own.setdefault(site.fn, set()).add(site.address)
        elif through and site.form != "declared":
            run_time.add(site.fn)
    scoped, local = file_scope_tables(census)
    members = {}
    for f in census.functions:
        if f.owner:
            members.setdefault(f.owner, []).append(f)

    runs = {}  # the pieces it runs, and those it hands on as values (a callback, a table of handlers)
    kit_addresses = {}  # the entry addresses of the tables the code names
    for fn in census.functions:
        handed = handed_routines(census, fn.body)
        # A routine looked up by its declaration and run later (`recomp_func_t* q = LOOKUP_FUNC(fn::x.address)`).
        handed |= {census.declared[m.group(1)].address for m in LOOKED_UP.finditer(fn.body)
                   if m.group(1) in census.declared}
        pieces = set(census.runs.get(fn, ()))
        visible = set(census.constants.visible(fn.source.rel))
        # A list of helpers the code runs in turn through a pointer
        # (`for (Handler h : {first_kind, second_kind})`), the helpers
        # defined in other files it sees.
        for listed in re.findall(r"\{\s*([A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)+)\s*\}", fn.body):
            for name in re.split(r"\s*,\s*", listed):
                pieces.update(f for f in census.resolve_function(name, fn.source)
                              if f is not fn and not f.owner and not census.table_routine(f))
        # The members of a class the code builds or names that run for it:
        # its constructors and destructor, an override reached through its
        # base, and the members the code calls by name; the others are
        # another caller's (a helper's print is credited only where it prints).
        called = set(re.findall(r"(?:\.|->)\s*(\w+)\s*(?:<[^<>;{}()]*>)?\s*\(", fn.body))

        def members_run(cls):
            return {f for f in members.get(cls, ()) if (f.source is fn.source or f.source.rel in visible) and
                    (f.name.split("<")[0] == cls or f.overrides or f.name in called)}
        # A temporary of a class the code builds and runs (`Frame(rdram, ctx, b).step()`).
        for name in set(re.findall(r"(?<![\w.>:])([A-Z]\w*)\s*(?:\(|\{)", fn.body)):
            pieces.update(members_run(name))
        for name in set(re.findall(r"(?<![\w.>:])(\w+)\b(?!\s*[(<])", fn.body)):
            pieces.update(f for f in local.get(fn.source, {}).get(name, ()) if f is not fn)
            if name in members:
                # An object of a class the code names.
                pieces.update(members_run(name))
            if name in scoped.get(fn.source.rel, {}):
                held, named, addressed = scoped[fn.source.rel][name]
                handed |= held
                pieces |= named
                if addressed:
                    kit_addresses.setdefault(fn, set()).update(addressed)
        if handed:
            own.setdefault(fn, set()).update(handed)
        runs[fn] = pieces
    memo = {}

    def reach(fn):
        if fn not in memo:
            out, todo, seen = set(), [fn], {fn}
            while todo:
                f = todo.pop()
                out |= own.get(f, set())
                for piece in runs.get(f, ()):
                    # Not the dispatch: a routine of the tables is reached by its own calls.
                    if piece not in seen and not census.table_routine(piece):
                        seen.add(piece)
                        todo.append(piece)
            if seen & run_time:
                for f in seen:
                    out |= {census.declared[m.group(1)].address for m in DISPATCHED_ADDRESS.finditer(f.body)
                            if m.group(1) in census.declared}
                    out |= kit_addresses.get(f, set())
            memo[fn] = out
        return memo[fn]
    reach.runs = runs  # (for reading what the census followed)
    return reach


def named_calls(census, path, reach=None):
    """(list line, caller, callee, the caller's routine, whether its code
    reaches the callee through the dispatch) for each "caller callee" line of
    the list of calls the routines' descriptions name."""
    reach = reach or reached_routines(census)
    out = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        words = line.split("#")[0].split()
        if not words:
            continue
        caller, callee = words[0], words[1] if len(words) == 2 else ""
        d = census.declared.get(caller)
        fn = census.routine_of(d.address, d.name) if d is not None else None
        target = census.declared.get(callee)
        reached = fn is not None and target is not None and target.address in reach(fn)
        out.append((number, caller, callee, d, fn, target, reached))
    return out


def rows(census, path, reach=None):
    """A NAMED row for each line of the list of named calls."""
    return ["NAMED(%d, %s, %s, %s, %d, 0x%08Xu, 0x%08Xu, %d)\n" % (
        number, c_string(caller), c_string(callee), c_string(fn.source.rel if fn else ""), fn.line if fn else 0,
        d.address if d else 0, target.address if target else 0, 1 if reached else 0)
        for number, caller, callee, d, fn, target, reached in named_calls(census, path, reach)]
