#!/usr/bin/env python3
"""Moves the game's routines onto typed declarations (game/routine.h).

    typed_calls.py draft           writes a declaration for every routine of the
                                   function tables that has none, in place of its
                                   header line, from what the census reads of its code
    typed_calls.py convert DIR...  rewrites the calls by known address in these
                                   folders of game/ as calls through declarations
    typed_calls.py into PATH...    respells the address words of the calls through
                                   declarations under these paths as their declared
                                   kinds take them: ptr(x), into(x), nullptr

Run from the repository's top. The draft's kinds are what the code shows (a
word followed is an address, one written through an Out, one read as a
float a float); read each against its owner before relying on it.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from call_census import census as cc_census, contracts, reading  # noqa: E402
from list_call_targets import split_args  # noqa: E402

V0, F0 = contracts.V0, contracts.F0


def census():
    sources = [reading.Source(".", p) for p in reading.source_files(["game", "runtime/src", "runtime/include"])]
    c = cc_census.Census(sources, os.path.abspath("game/include"))
    c.collect()
    for fn in c.functions:
        c.analyse(fn)
    return c


REGISTER_WORD = re.compile(r"(?:U32|S32|static_cast<\w+>)?\s*\(?\s*ctx\s*->\s*r([4-7])\s*\)?")
ARG_WORD = re.compile(r"arg_word\s*\(\s*\w+\s*,\s*\w+\s*,\s*(\d+)\s*\)")


def incoming_word(text, aliases):
    """The caller's own argument word an argument text hands on, or None."""
    t = text.strip()
    if t in aliases:
        return aliases[t]
    m = REGISTER_WORD.fullmatch(t)
    if m:
        return int(m.group(1)) - 4
    m = ARG_WORD.fullmatch(t)
    return int(m.group(1)) if m else None


def draft_kinds(c):
    """Each table routine's argument kinds and result, from its code, with
    addresses and floats handed on to callees counted as its own."""
    kinds, results, effects = {}, {}, {}
    for name, address in c.table.items():
        fn = c.routine_of(address, name)
        if fn is None:
            continue
        e = c.analyse(fn)
        r = fn.declared or e.reads
        effects[name] = e
        ks = []
        for k in range(max(r.words, 0)):
            bit = 1 << k
            if k < 2 and r.floats & bit:
                ks.append("FloatReg")
            elif r.float_bits & bit:
                ks.append("float")
            elif r.writes & bit:
                ks.append("Out")
            elif r.derefs & bit:
                ks.append("Ptr")
            else:
                ks.append("uint32_t")
        kinds[name] = ks
        own = e.own_results | e.forwards
        results[name] = "float" if own & F0 and not own & V0 else "uint32_t" if own & V0 else "void"
        if fn.declared is not None:
            results[name] = "float" if fn.declared.results == F0 else "uint32_t" if fn.declared.results & V0 else "void"
    # Words handed on to a callee that reads them as addresses or floats.
    changed = True
    while changed:
        changed = False
        for name, e in effects.items():
            for site in getattr(e, "site_list", []):
                callee = c.addresses.get(site.address) if site.address else site.target_name
                if callee not in kinds or callee == name:
                    continue
                for j, text in enumerate(site.arg_texts):
                    k = incoming_word(text, e.aliases) if text else None
                    if k is None or k >= len(kinds[name]) or j >= len(kinds[callee]):
                        continue
                    mine, theirs = kinds[name][k], kinds[callee][j]
                    if mine == "uint32_t" and theirs in ("Ptr", "Out"):
                        kinds[name][k] = "Ptr"
                        changed = True
                    elif mine == "uint32_t" and theirs in ("float", "FloatReg") and not (k < 2 and theirs == "FloatReg"):
                        kinds[name][k] = "float"
                        changed = True
    return kinds, results


HEADER_LINE = re.compile(r"^(\s*)RECOMP_FUNC void (\w+)\(uint8_t\* rdram, recomp_context\* ctx\);(.*)$")
NAME_OK = re.compile(r"[a-z_][a-z0-9_]*")


def word_names(e, count):
    names = {}
    for var, k in sorted(e.aliases.items(), key=lambda kv: len(kv[0])):
        if k < count and NAME_OK.fullmatch(var) and var not in ("ctx", "rdram", "r", "s", "p", "i", "k"):
            names.setdefault(k, var)
    out, used = [], set()
    for k in range(count):
        n = names.get(k, "a%d" % k if k < 4 else "w%d" % k)
        if n in used:
            n = "%s_%d" % (n, k)
        used.add(n)
        out.append(n)
    return out


def draft():
    c = census()
    kinds, results = draft_kinds(c)
    effects = {name: c.analyse(c.routine_of(a, name)) for name, a in c.table.items() if c.routine_of(a, name)}
    written = 0
    for path in sorted(set(p for p in reading.source_files(["game"]) if p.endswith(".h"))):
        lines = open(path, encoding="utf-8").read().split("\n")
        touched = False
        for i, line in enumerate(lines):
            m = HEADER_LINE.match(line)
            if not m or m.group(2) not in kinds or m.group(2) in c.declared:
                continue
            name = m.group(2)
            ks = kinds[name]
            names = word_names(effects[name], len(ks))
            sig = "%s(%s)" % (results[name], ", ".join("%s %s" % (k, n) for k, n in zip(ks, names)))
            lines[i] = "%sGAME_ROUTINE(%s, 0x%08X, %s);%s" % (m.group(1), name, c.table[name], sig, m.group(3))
            touched = True
            written += 1
        if touched:
            open(path, "w", encoding="utf-8").write("\n".join(lines))
    # Routines no header declares: beside the others of their file's own
    # subsystem header.
    declared_now = set()
    for path in reading.source_files(["game"]):
        if path.endswith(".h"):
            declared_now |= set(re.findall(r"\bGAME_ROUTINE\(\s*(\w+)\s*,", open(path, encoding="utf-8").read()))
    added = {}
    for name, address in sorted(c.table.items()):
        fn = c.routine_of(address, name)
        if fn is None or name in declared_now or name in c.declared or not fn.source.rel.endswith(".cpp"):
            continue
        folder = fn.source.rel.split("/")[1]
        headers = [h for h in re.findall(r'^#include "(game/%s/[^"]+\.h)"' % folder, fn.source.raw, re.M)]
        stem_h = [h for h in headers if os.path.basename(h)[:-2] == reading.stem(fn.source.rel)]
        header = (stem_h or headers or [None])[0]
        if header is None:
            print("no header for %s (%s)" % (name, fn.source.rel))
            continue
        ks = kinds.get(name, [])
        names = word_names(effects[name], len(ks)) if name in effects else []
        sig = "%s(%s)" % (results.get(name, "void"), ", ".join("%s %s" % (k, n) for k, n in zip(ks, names)))
        added.setdefault("game/include/" + header, []).append("GAME_ROUTINE(%s, 0x%08X, %s);" % (name, address, sig))
    for path, rows in added.items():
        text = open(path, encoding="utf-8").read()
        at = text.rfind("} // namespace game")
        text = text[:at] + "\n".join(rows) + "\n\n" + text[at:]
        open(path, "w", encoding="utf-8").write(text)
        written += len(rows)
    print("declarations written: %d" % written)


CALL = re.compile(r"(?<![\w.:>])(call_address_with_float_pair|call_address_float|call_address|call_with_float_pair|"
                  r"call_float|call)\s*\(")
FLOAT_BITS = re.compile(r"(?:game::)?float_bits\s*\((.*)\)", re.S)
ZERO = re.compile(r"0[uU]?|nullptr|vaddr\{0\}|0x0+[uU]?")
READ_WORD = re.compile(r"read_u32\s*\((.*)\)", re.S)
# Expressions whose type is float whatever the names in them hold.
FLOAT_VALUE = re.compile(r"read_f32\s*\(.*\)|load<float>\s*\(.*\)|static_cast<float>\s*\(.*\)|-?\d+\.\d*f|-?\d*\.\d+f", re.S)
FRAME_SLOT = re.compile(r"\w+\s*\.\s*at\s*\(.*\)", re.S)
# The forms that hand their words as floats in f12/f14 (the first two words).
FLOAT_FORMS = {"call_float", "call_address_float"}
PAIR_FORMS = {"call_with_float_pair", "call_address_with_float_pair"}


def argument_text(kind, text, passed_as_float):
    """The argument as a call through the declaration takes it, or None when
    the caller's word cannot be one of that kind without a reading."""
    t = text.strip()
    if kind in ("ptr", "out", "ptr_or_null", "out_or_null"):
        if ZERO.fullmatch(t):
            return "nullptr" if kind.endswith("or_null") else None
        spelling = "into" if kind.startswith("out") else "ptr"
        if t.startswith("ptr(") or t.startswith("into("):
            t = t[t.index("(") + 1:-1]
        return "%s(%s)" % (spelling, t)
    if kind in ("float_bits", "float_reg"):
        m = FLOAT_BITS.fullmatch(t)
        if m and split_args(m.group(1)) == [m.group(1).strip()]:
            return m.group(1).strip()
        if passed_as_float or FLOAT_VALUE.fullmatch(t):
            return t
        # A float's bits copied from memory, or a zero word: the same bits.
        m = READ_WORD.fullmatch(t)
        if m:
            return "read_f32(%s)" % m.group(1)
        return "0.0f" if ZERO.fullmatch(t) else None
    if FLOAT_BITS.fullmatch(t) or FRAME_SLOT.fullmatch(t):
        return None  # a float's bits, or an address of the caller's frame, where the routine takes an integer
    return t


def owner_include(decl):
    rel = decl.source.rel
    return rel[len("game/include/"):] if rel.startswith("game/include/") else None


WIDTH = 120


def wrapped(prefix, parts, closing, col, tail_len):
    """prefix(parts...) laid out as the code around it is: one line when it
    fits, else continued under the first argument."""
    parts = [" ".join(p.split()) for p in parts]
    one = prefix + ", ".join(parts) + closing
    if col + len(one) + tail_len <= WIDTH:
        return one
    indent = " " * (col + len(prefix))
    lines, cur, width_at = [], prefix, col
    for i, p in enumerate(parts):
        piece = p + ("," if i < len(parts) - 1 else closing)
        sep = "" if cur.endswith("(") or cur == indent else " "
        if width_at + len(cur) + len(sep) + len(piece) > WIDTH and cur not in (prefix, indent):
            lines.append(cur)
            cur, width_at, sep = indent, 0, ""
        cur += sep + piece
    lines.append(cur)
    return "\n".join(lines)


def convert_text(c, source, text, report, nullable):
    out, at, converted, includes = [], 0, 0, set()
    for m in CALL.finditer(text):
        if m.start() < at:
            continue
        close = reading.matching(text, m.end() - 1)
        args = split_args(text[m.end():close - 1])
        form = m.group(1)
        if len(args) < 3:
            continue
        target, words = args[2], args[3:]
        lookup = re.fullmatch(r"LOOKUP_FUNC\((.*)\)", target.strip(), re.S)
        if form.startswith("call_address") or lookup:
            address = c.resolve_address(lookup.group(1) if lookup else target, source)
            decl = c.declared_at.get(address) if address else None
        else:
            name = re.sub(r"^&?\s*(?:::)?(?:game::)?", "", target.strip())
            decl = c.declared.get(name)
        line = text.count("\n", 0, m.start()) + 1
        where = "%s:%d" % (source.rel, line)
        if decl is None:
            continue
        if any(w.endswith("...") for w in words):
            report.append("%s: %s forwards a pack to %s" % (where, form, decl.name))
            continue
        if len(words) != len(decl.kinds):
            report.append("%s: passes %d word(s) to %s, declared %d (%s)" %
                          (where, len(words), decl.name, len(decl.kinds), decl.signature))
            continue
        floats_passed = 1 if form in FLOAT_FORMS and words else 0
        texts, bad = [], None
        for k, (kind, w) in enumerate(zip(decl.kinds, words)):
            as_float = (form in FLOAT_FORMS) or (form in PAIR_FORMS and k < 2)
            if kind in ("ptr", "out") and ZERO.fullmatch(w.strip()):
                # A caller hands 0 for none: the routine takes none.
                kind = decl.kinds[k] = kind + "_or_null"
                nullable.add((decl.name, k))
            t = argument_text(kind, w, as_float)
            if t is None:
                bad = "word %d (%s) is %s where %s is declared" % (k, decl.names[k] or k, w.strip(), kind)
                break
            if as_float and kind not in ("float_bits", "float_reg"):
                bad = "word %d is passed as a float where %s is declared" % (k, kind)
                break
            texts.append(t)
        if bad:
            report.append("%s: %s: %s (%s)" % (where, decl.name, bad, decl.signature))
            continue
        before = text[max(0, m.start() - 40):m.start()]
        reads_f0 = form in FLOAT_FORMS
        if reads_f0 and decl.result != "f0":
            report.append("%s: reads f0 of %s, declared %s" % (where, decl.name, decl.signature))
            continue
        if not reads_f0 and decl.result == "f0" and not re.search(r"(?:^|[;{}]\s*|\(void\)\s*|\)\s*|\belse\s*)$", before):
            report.append("%s: reads v0 of %s, declared %s" % (where, decl.name, decl.signature))
            continue
        start = m.start()
        # ctx->r2 keeps the routine's v0 as the console would: sign-extended.
        r2 = re.search(r"(ctx\s*->\s*r2\s*=\s*)$", before)
        prefix = "fn::%s(" % decl.name
        if r2 and decl.result == "v0":
            prefix = "reg_of(" + prefix
        col = start - (text.rfind("\n", 0, start) + 1)
        tail = text.find("\n", close)
        tail_len = len(text[close:tail if tail >= 0 else len(text)].rstrip())
        if decl.result == "v0_v1" and re.search(r"\b(?:U32|S32)\s*\(\s*$", before):
            report.append("%s: narrows the 64-bit result of %s to a word" % (where, decl.name))
            continue
        call = wrapped(prefix, args[:2] + texts, ")" * prefix.count("("), col, tail_len)
        out.append(text[at:start])
        out.append(call)
        at = close
        converted += 1
        inc = owner_include(decl)
        if inc:
            includes.add(inc)
    out.append(text[at:])
    result = "".join(out)
    missing = sorted(i for i in includes if '#include "%s"' % i not in result and i != source.rel[len("game/include/"):])
    if missing:
        incs = list(re.finditer(r'^#include "game/[^"]+"\n', result, re.M))
        pos = incs[-1].end() if incs else 0
        result = result[:pos] + "".join('#include "%s"\n' % i for i in missing) + result[pos:]
    return result, converted


KIND_NAMES = {"ptr_or_null": "PtrOrNull", "out_or_null": "OutOrNull"}


def mark_nullable(c, nullable):
    """Rewrites the declarations' Ptr/Out words that callers pass 0 for as
    PtrOrNull/OutOrNull."""
    by_file = {}
    for name, k in nullable:
        by_file.setdefault(c.declared[name].source.rel, []).append((name, k))
    for path, words in by_file.items():
        text = open(path, encoding="utf-8").read()
        for name, k in words:
            m = re.search(r"GAME_ROUTINE\(\s*%s\s*," % name, text)
            close = reading.matching(text, m.end() - len(m.group(0)) + m.group(0).index("("))
            row = text[m.start():close]
            sig = row[row.index(",", row.index(",") + 1) + 1:-1]
            inner_at = sig.index("(") + 1
            params = split_args(sig[inner_at:sig.rindex(")")])
            kind, _, rest = params[k].partition(" ")
            params[k] = ("PtrOrNull" if kind == "Ptr" else "OutOrNull" if kind == "Out" else kind) + " " + rest
            new_sig = sig[:inner_at] + ", ".join(params) + ")"
            new_row = row[:row.index(",", row.index(",") + 1) + 1] + " " + new_sig.strip() + ")"
            text = text[:m.start()] + new_row + text[close:]
        open(path, "w", encoding="utf-8").write(text)


def convert(folders):
    c = census()
    report, total, nullable = [], 0, set()
    for folder in folders:
        for path in reading.source_files(["game/" + folder, "game/include/game/" + folder]):
            source = next(s for s in c.sources if s.rel == path)
            text = open(path, encoding="utf-8").read()
            new, n = convert_text(c, source, text, report, nullable)
            if n:
                open(path, "w", encoding="utf-8").write(new)
                total += n
    mark_nullable(c, nullable)
    for r in report:
        print(r)
    print("calls converted: %d; left for reading: %d" % (total, len(report)))


DECLARED_CALL = re.compile(r"\b(?:game::)?fn::(\w+)\s*\(")


def respelled_word(kind, word):
    """An address word spelled as its declared kind takes it (ptr(x), into(x),
    nullptr for 0 where 0 stands for none), or None when it already is."""
    t = word.strip()
    spelling = "into" if kind.startswith("out") else "ptr"
    if ZERO.fullmatch(t):
        return "nullptr" if kind.endswith("or_null") else None
    m = re.fullmatch(r"(?:game::)?(ptr|into)\((.*)\)", t, re.S)
    if m and split_args(m.group(2)) == [m.group(2).strip()]:
        return None if m.group(1) == spelling else "%s(%s)" % (spelling, m.group(2).strip())
    if t == "nullptr":
        return None
    return "%s(%s)" % (spelling, t)


def respell_into(paths):
    """Spells every address word of the calls through declarations as its
    declared kind takes it: for calls written against an older declaration."""
    c = census()
    changed = 0
    for path in reading.source_files(paths):
        if "/misuse/" in path:
            continue  # calls kept wrong on purpose: they must not build
        text = original = open(path, encoding="utf-8").read()
        for _ in range(8):  # calls inside calls: one level a pass
            edits, taken = [], []
            for m in DECLARED_CALL.finditer(text):
                decl = c.declared.get(m.group(1))
                if decl is None:
                    continue
                close = reading.matching(text, m.end() - 1)
                if any(a < close and m.start() < b for a, b in taken):
                    continue
                args = split_args(text[m.end():close - 1])
                at, mine = m.end(), []
                for k, word in enumerate(args):
                    at = text.index(word, at) if word else at
                    if k >= 2 and k - 2 < len(decl.kinds) and decl.kinds[k - 2] in ("ptr", "out", "ptr_or_null", "out_or_null"):
                        new = respelled_word(decl.kinds[k - 2], word)
                        if new is not None:
                            lead = len(word) - len(word.lstrip())
                            mine.append((at + lead, at + len(word.rstrip()), new))
                    at += len(word)
                if mine:
                    edits += mine
                    taken.append((m.start(), close))
            if not edits:
                break
            for a, b, new in sorted(edits, reverse=True):
                text = text[:a] + new + text[b:]
            changed += len(edits)
        if text != original:
            open(path, "w", encoding="utf-8").write(text)
    print("address words respelled: %d" % changed)


if __name__ == "__main__":
    if sys.argv[1:2] == ["draft"]:
        draft()
    elif sys.argv[1:2] == ["convert"] and sys.argv[2:]:
        convert(sys.argv[2:])
    elif sys.argv[1:2] == ["into"] and sys.argv[2:]:
        respell_into(sys.argv[2:])
    else:
        sys.exit(__doc__)
