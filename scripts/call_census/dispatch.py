"""The checks of the dispatch both ways: a result register read after a call
whose declaration does not give it, a call that reaches a routine of the
tables other than through the dispatch, and a fake of the tests not made
from its routine's declaration."""
from call_census.contracts import F0, V0, V1
from call_census.reading import c_string, literal_value, matching, re, split_args, ternary_branches

# The result registers each declared result gives.
GIVES = {"none": 0, "v0": V0, "f0": F0, "v0_v1": V0 | V1}
# Forms that run a routine's C++ body, not the routine reached through the dispatch.
BODY_FORMS = ("call", "call_float", "call_with_float_pair", "call_function", "registers")
REGISTER_NAMES = ((V0, "v0"), (V1, "v1"), (F0, "f0"))


def result_reads(census):
    """(site, the callee's declaration, register) for each result register a
    caller reads after a call whose declaration does not give it."""
    out = []
    for site in census.sites.values():
        d = census.declared_at.get(site.address) if site.form not in ("registers", "table") else None
        if d is None:
            continue
        for bit, name in REGISTER_NAMES:
            if site.uses & bit & ~GIVES[d.result]:
                out.append((site, d, name))
    return out


def bypasses(census):
    """(file, line, caller, address, how) for each call that reaches a
    routine of the function tables other than through the dispatch."""
    out = []
    for site in census.sites.values():
        where = (site.fn.source.rel, site.fn.line_at(site.pos), site.fn.name)
        if site.form not in BODY_FORMS:
            continue
        # A hand-written entry called through its declaration runs on the
        # caller's registers by that declaration, through the dispatch.
        if site.form == "registers" and site.target_text.startswith("fn::"):
            continue
        if site.address and site.address in census.addresses:
            how = "looked_up" if site.looked_up else "registers" if site.form == "registers" else \
                "host" if site.fn.source.rel.startswith("host/") else "body"
            out.append(where + (site.address, how))
        for branch in ternary_branches(site.target_text):
            if branch in census.table:
                out.append(where + (census.table[branch], "ternary"))
    # A body picked by a ternary and run with the caller's registers, or
    # held for a later call: `(c ? a : b)(rdram, ctx)`, `recomp_func_t* f = c ? a : b;`.
    for fn in census.functions:
        for m in PICKED_BODY.finditer(fn.body):
            for branch in ternary_branches(m.group(1) or m.group(2)):
                if branch in census.table:
                    out.append((fn.source.rel, fn.line_at(m.start()), fn.name, census.table[branch], "ternary"))
    return out


PICKED_BODY = re.compile(r"\(([^()?;]+\?[^()?;:]+:[^()?;]+)\)\s*\(\s*\w+\s*,\s*\w+\s*\)|"
                         r"\brecomp_func_t\s*\*\s*(?:const\s+)?\w+\s*=\s*([^;?]+\?[^;?:]+:[^;?]+);")


HOST_CALL = re.compile(r"\b(\w*[Cc]all\w*|LOOKUP_FUNC)\s*\(|\.target\s*=\s*")


def host_address_calls(census):
    """(file, line, function, address, how) for each routine address the
    host hands to a call of its own making: its calls of game routines go
    through their declarations."""
    out = []
    for s in census.sources:
        if not s.rel.startswith("host/"):
            continue
        for m in HOST_CALL.finditer(s.text):
            if m.group(1):
                close = matching(s.text, m.end() - 1)
                words = split_args(s.text[m.end():close - 1])
            else:
                words = [re.match(r"[^,}]*", s.text[m.end():]).group(0)]
            caller = next((f.name for f in census.functions if f.source is s and
                           f.body_start <= m.start() <= f.body_start + len(f.body)), "")
            for w in words:
                for part in ternary_branches(w) or [w.strip()]:
                    value = census.resolve_address(part, s)
                    if value in census.declared_at:
                        out.append((s.rel, s.line_of(m.start()), caller, value, "host"))
    return out


FAKE = re.compile(r"(?:\.|->)\s*fake\s*\(")
LAMBDA = re.compile(r"\[[^\]]*\]\s*\(\s*(?:[\w:]+\s*\*\s*\w*\s*,\s*)?(?:const\s+)?recomp_context\s*\*\s*(\w+)\s*\)\s*(?:mutable\s*)?\{")
RESULT_WRITE = r"\b%s\s*->\s*(r2|r3|f0)\b(?:\.\w+)?\s*(?:=(?!=)|[-+*/|&^]=)"


def fake_faults(census, sources):
    """(file, line, what, address, register) for each fake of a test not
    made from its routine's declaration ("literal": by a literal address),
    or whose body writes a result register its declaration does not give."""
    out = []
    for source in sources:
        text = source.text
        spelled_bare = re.search(r"\busing\s+namespace\s+(?:::)?(?:game::)?fn\s*;", text) is not None
        for m in FAKE.finditer(text):
            close = matching(text, m.end() - 1)
            args = split_args(text[m.end():close - 1])
            if not args:
                continue
            first = args[0]
            line = source.line_of(m.start())
            if literal_value(first) is not None:
                out.append((source.rel, line, "literal", literal_value(first), ""))
                continue
            at_declared = re.fullmatch(r"(?:(?:::)?game::)?fn::(\w+)\s*\.\s*address", first)
            if at_declared and at_declared.group(1) in census.declared:
                out.append((source.rel, line, "address", census.declared[at_declared.group(1)].address, ""))
                continue
            named = re.fullmatch(r"(?:(?:::)?game::)?fn::(\w+)", first) or \
                (re.fullmatch(r"(\w+)", first) if spelled_bare or re.search(r"\busing\b[^;]*\bfn::%s\s*[,;]" %
                                                                         re.escape(first), text) else None)
            d = census.declared.get(named.group(1)) if named else None
            if d is None or len(args) < 2:
                continue
            body = LAMBDA.search(args[1])
            if not body:
                continue
            for w in re.finditer(RESULT_WRITE % re.escape(body.group(1)), args[1]):
                bit = {"r2": V0, "r3": V1, "f0": F0}[w.group(1)]
                if bit & ~GIVES[d.result]:
                    out.append((source.rel, line, "result", d.address, {V0: "v0", V1: "v1", F0: "f0"}[bit]))
    return out


def rows(census, test_sources):
    """A RESULT_READ row for each result read its callee's declaration does
    not give, a BYPASS row for each call around the dispatch, a FAKE row for
    each fake of the tests not made from its declaration."""
    rows = []
    for site, d, register in result_reads(census):
        rows.append("RESULT_READ(%s, %d, %s, 0x%08Xu, %s)\n" % (
            c_string(site.fn.source.rel), site.fn.line_at(site.pos), c_string(site.fn.name), d.address, c_string(register)))
    seen = set()
    for rel, line, caller, address, how in bypasses(census) + host_address_calls(census):
        if (rel, line, address) not in seen:
            seen.add((rel, line, address))
            rows.append("BYPASS(%s, %d, %s, 0x%08Xu, How::%s)\n" % (c_string(rel), line, c_string(caller), address, how))
    for rel, line, what, address, register in fake_faults(census, test_sources):
        rows.append("FAKE(%s, %d, FakeFault::%s, 0x%08Xu, %s)\n" % (c_string(rel), line, what, address, c_string(register)))
    return rows
