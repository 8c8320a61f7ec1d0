#!/usr/bin/env python3
"""Lists the argument contract of every game routine and the words each call passes.

Usage: list_call_contracts.py OUT.inc --game DIR [--library DIR] [--host DIR ...] [--tests DIR ...]
                              [--named-calls LIST]

Reads every .h and .cpp under the game's sources (and the runtime's
console-library replacements, whose routines the game calls by address, and
the host's sources, which call game routines) and writes C++ initialiser
rows for the census test:

    ROUTINE(0x1515C0F8u, "char_find_attachment_kind22", "attach_effects/char_bounds.cpp", 156,
            words, floats, ints, results, writes, Origin::code, code words, code floats, code results, "why")
    CALL("behaviours/block1/wake_spray.cpp", 97, "wake_spray_update", 0x1515C0F8u,
         "at::char_find_attachment_kind22", Form::call_address, words, floats, ints, uses, literals)
    STALE("file", line, "routine", slot)
    HOOK("keep_4_3_fov", "game/include/game/host_hooks.h", 68, "host/hooks/src/rooms.cpp:224")

A routine's contract is read from its code: the argument words it reads
(a0-a3 through ctx->r4..r7 before it writes them, f12 and f14, stack words
through arg_word/arg_float or sp+0x10...), what it gives (its own writes of
v0 or f0, and what the last call it makes leaves there) and which argument
words it stores through. Helpers handed the routine's context are followed
as if their code stood where they are called (with the literal arguments
they are given), routines that function-like macros define are expanded,
and a branch's effect on the registers stays inside the branch. Where the
code cannot show the contract (a computed argument index, the context
handed to code the census cannot read), the routine is undetermined, unless
a declaration stands on the comment lines just above its definition:

    // contract: a0 a1 sp+0x10 -> v0; writes a1
    // contract: 17 words -> none

A call's words are read from its form: call and call_address pass their
words in a0-a3 and on the stack (with f12/f14 when the caller set them just
before), call_float its floats in f12/f14, call_with_float_pair both floats
(their bits also in a0/a1) and the words after them, call_function a
counted array; a routine run with the caller's own registers gets the
registers the caller set and the caller's incoming words it has not
touched. The rows of the character handlers' forwarding tables
(`call(target, args...)`) are calls of their own.

A RESTATED row is a constant of the game's code, its tests or its
benchmarks (--tests: of those only the constants are read) whose value is a
declared routine's entry address (a `constexpr`, an element of a constant array of
addresses, or an (name, address) row of an X-macro list the declaration is
not made from), with the declaration's name:
it copies the declaration, and the census test fails at each.

    RESTATED("game/menus/pause_menu.cpp", 19, "quit_at", 0x151DDBA0u, "pause_quit_to_frontend")

A WORD row is a declared word's verdict: how its routine's code takes an
address word (followed: read or written through by the code or its helpers;
handed: on to a callee's word that is followed in turn; unread; out_of_sight:
handed with console memory to code the census does not read; kept or
returned as a value only; unfollowed), or that it follows a word of another
kind (integer_followed), and whether the code or a callee writes through it:

    WORD(0x15095060u, 2, "a2", Kind::out, Reach::followed, Write::written)

A RESULT_READ row is a result register read after a call whose declaration
does not give it; a BYPASS row a call that reaches a routine of the tables
other than through the dispatch (How::registers, looked_up, body, ternary,
host); a FAKE row a fake of the tests at a literal address, or whose body
writes a result register its declaration does not give:

    RESULT_READ("game/x.cpp", 12, "caller", 0x15002070u, "v0")
    BYPASS("game/x.cpp", 14, "caller", 0x15002070u, How::registers)
    FAKE("tests/game/x_test.cpp", 30, FakeFault::literal, 0x15002070u, "")

A NAMED row is a line of the --named-calls list ("caller callee": a call a
routine's description names), with the caller's definition, both
declarations' addresses (0 for a name no declaration has) and whether the
caller's code reaches the callee through the dispatch: its declared calls,
the routines it hands on by their declarations (a RoutineOf word, a table of
handlers, a lookup), the calls of the helpers and members it runs (pieces of
its own code: a helper the file sees, one of a kit namespace or of its
folder, the members of a class it names), never the calls of a routine of
the tables it reaches. A routine's address it holds counts where it also
calls a routine known only at run time:

    NAMED(12, "arc_update", "arc_sample_curve", "game/behaviours/block4/arcs.cpp", 230,
          0x1510608Cu, 0x15106214u, 0)

A STALE row is an argument register read after a call has overwritten it,
or a stack argument read after the routine opened a frame of its own: the
word read is not the routine's argument.

Bit masks: `words` is the number of argument words (the highest read + 1,
f12 and f14 counting as words 0 and 1); `floats` bit 0 for f12, bit 1 for
f14; `ints` bit n for an integer register a0-a3; `results` bit 0 for v0,
bit 1 for f0 (a CALL's uses: bit 2 for v1 read after it; a DECL's code must:
those set on every path, bits 2 and 3 where the routine's own code sets them
there, not its last call; a path that never returns sets all); `writes` bit
n for a word stored through; `literals` bit n
for a word passed as a small non-zero constant (never an address of
console memory). `words` -1 is a count the census cannot work out.

The file is rewritten only when its content changes.
"""
import argparse
import functools
import os
import re as _re
import sys
import warnings


class _Patterns:
    """The re module with every pattern compiled once: the walk builds
    thousands of patterns from names, more than re's own cache keeps."""

    compile = staticmethod(functools.lru_cache(maxsize=None)(_re.compile))

    def __getattr__(self, name):
        return getattr(_re, name)

    def search(self, pattern, string, flags=0):
        return self.compile(pattern, flags).search(string)

    def match(self, pattern, string, flags=0):
        return self.compile(pattern, flags).match(string)

    def fullmatch(self, pattern, string, flags=0):
        return self.compile(pattern, flags).fullmatch(string)

    def finditer(self, pattern, string, flags=0):
        return self.compile(pattern, flags).finditer(string)

    def findall(self, pattern, string, flags=0):
        return self.compile(pattern, flags).findall(string)

    def sub(self, pattern, repl, string, count=0, flags=0):
        return self.compile(pattern, flags).sub(repl, string, count)

    def split(self, pattern, string, maxsplit=0, flags=0):
        return self.compile(pattern, flags).split(string, maxsplit)


re = _Patterns()

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_call_targets import split_args, strip  # noqa: E402

warnings.filterwarnings("ignore", category=SyntaxWarning)  # eval of expressions that are not
V0, F0 = 1, 2
V1 = 4  # a call's uses: v1 read after it (a 64-bit result's low word)
OWN = 2  # v0/f0 shifted by OWN: set by the routine's own code, not left by a call
EVERY = (V0 | F0) * 5  # what a path that never goes on "sets": it takes nothing from the paths that do
F12, F14 = 16, 17
ARG_REGS = (0, 1, 2, 3, F12, F14)
INCOMING, SET, GONE, OPAQUE = range(4)
MAX_WORDS = 64
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "static_assert", "decltype", "alignof",
            "defined", "noexcept", "requires", "operator", "else", "case", "do", "new", "delete", "throw"}
CASTS = {"static_cast", "uint32_t", "int32_t", "size_t", "unsigned", "vaddr", "uint16_t", "uint8_t", "int"}
# Read by events of their own.
ARGUMENT_READS = {"arg_word", "arg_float", "stack_arg", "LOOKUP_FUNC"}
CALL_FORMS = {"call", "call_address", "call_float", "call_with_float_pair", "call_address_float", "call_function"}
# Stores through the address in their second argument.
STORES = ("write_u8", "write_u16", "write_u32", "write_u64", "write_f32", "write_s8", "write_s16", "write_s32",
          "write_vec3", "write_vec2", "write_bytes", "store")
# Reads through the address in their second argument.
LOADS = ("read_u8", "read_u16", "read_u32", "read_u64", "read_f32", "read_s8", "read_s16", "read_s32", "read_vec3",
         "read_vec2", "read_bytes", "load")
HEAD = re.compile(r"\b([A-Za-z_]\w*)\s*(<[^<>;{}()]*>)?\s*\(")
AFTER_PARAMS = re.compile(
    r"\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->\s*[\w:<>*& ]+?\s*)?(?::[^;{}]*?)?\{")
# `ctx->r2 = call(...)`: v0 handed on from a call, not read.
FORWARD = re.compile(r"\s*(?:(?:U32|S32|reg_of|static_cast<\w+>)\s*\(\s*)*(?:(?:::)?game::)?"
                     r"(?:call|call_address|call_function|call_float|call_address_float|call_with_float_pair)\s*\(")
# A register read as a float's bits: `bits_float(ctx->r5)`, `bit_cast<float>(U32(ctx->r6))`.
FLOAT_BITS_BEFORE = re.compile(r"\b(?:bits_float|bit_cast\s*<\s*float\s*>)\s*\(\s*(?:U32\s*\(\s*)?$")
DECLARATION = re.compile(r"\s*//\s*contract:\s*(.*)$")


_patterns = {}


def compiled(pattern):
    if pattern not in _patterns:
        _patterns[pattern] = re.compile(pattern)
    return _patterns[pattern]


def matching(text, i, open_c="(", close_c=")"):
    """The index just past the bracket that closes the one at text[i]."""
    depth = 0
    for j in range(i, len(text)):
        c = text[j]
        if c == open_c:
            depth += 1
        elif c == close_c:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


LITERAL = re.compile(r"(?:uint32_t|int32_t|vaddr|unsigned|uint8_t|uint16_t)?\s*[{(]?\s*(0[xX][0-9A-Fa-f']+|\d[\d']*)"
                     r"[uUlL]*\s*[})]?")


def literal_value(text):
    m = LITERAL.fullmatch(text.strip())
    return int(m.group(1).replace("'", ""), 0) if m else None


def stem(rel):
    return os.path.splitext(os.path.basename(rel))[0]


# --- sources and macros -----------------------------------------------------

def source_files(roots):
    """The .h and .cpp files of folders (or the files themselves), in a fixed order."""
    for root in roots:
        if os.path.isfile(root):
            yield root
            continue
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp", ".inc")):
                    yield os.path.join(folder, name)


class Source:
    def __init__(self, top, path):
        self.path = os.path.normpath(os.path.abspath(path))
        self.rel = os.path.relpath(self.path, top).replace(os.sep, "/")
        self.dir = os.path.dirname(self.path)
        self.raw = open(path, encoding="utf-8").read()
        self.text = strip(self.raw)
        self.raw_lines = self.raw.split("\n")
        self.includes = re.findall(r'^\s*#\s*include\s+"([^"]+)"', self.raw, re.M)
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", self.text)]

    def line_of(self, pos):
        lo, hi = 0, len(self.line_starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.line_starts[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1


DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)(\(([^)]*)\))?", re.M)


def defines_of(text):
    """(name, params or None, body, start, end) of each #define, its continuation lines joined."""
    out = []
    for m in DEFINE.finditer(text):
        end = m.end()
        while True:
            nl = text.find("\n", end)
            nl = len(text) if nl < 0 else nl
            if text[end:nl].rstrip().endswith("\\") and nl < len(text):
                end = nl + 1
                continue
            end = nl
            break
        params = None if m.group(2) is None else [p.strip() for p in m.group(3).split(",") if p.strip()]
        out.append((m.group(1), params, text[m.end():end].replace("\\\n", " \n"), m.start(), end))
    return out


class Macros:
    """The function-like macros of the sources, enough to expand the rows that define routines."""

    def __init__(self, sources):
        self.defs = {}
        for s in sources:
            for name, params, body, _, _ in defines_of(s.text):
                if params is not None:
                    self.defs.setdefault(name, (params, body))
        self.cache = {}

    def defines_routines(self, name, seen=()):
        if name in self.cache:
            return self.cache[name]
        if name in seen or name not in self.defs:
            return False
        body = self.defs[name][1]
        found = bool(re.search(r"\bRECOMP_FUNC\b[^;{]*\{|\bGAME_FUNC\s*\(|\bGameFunction\s*\{|::game::Routine\s*<", body)) or any(
            self.defines_routines(w, seen + (name,)) for w in re.findall(r"\b([A-Z_][A-Z0-9_]*)\s*\(", body))
        self.cache[name] = found
        return found

    def expandable(self, name, args):
        return name in self.defs and (self.defines_routines(name) or any(
            a in self.defs and self.defines_routines(a) for a in args))

    def substitute(self, name, args):
        params, body = self.defs[name]
        binding = {}
        for i, p in enumerate(params):
            if p == "...":
                binding["__VA_ARGS__"] = ", ".join(args[i:])
            else:
                binding[p] = args[i] if i < len(args) else ""
        # A stringized parameter stands for a string literal, blanked as all are.
        body = re.sub(r"(?<!#)#(?!#)\s*(\w+)", lambda m: '""' if m.group(1) in binding else m.group(0), body)
        body = re.sub(r"\b\w+\b", lambda m: binding.get(m.group(0), m.group(0)), body)
        return re.sub(r"\s*##\s*", "", body)

    def expand(self, text, depth=0):
        if depth > 6:
            return text
        out, i = [], 0
        pattern = re.compile(r"\b([A-Z_][A-Z0-9_]*)\s*\(")
        while True:
            m = pattern.search(text, i)
            if not m:
                out.append(text[i:])
                return "".join(out)
            close = matching(text, m.end() - 1)
            args = split_args(text[m.end():close - 1])
            if not self.expandable(m.group(1), args):
                out.append(text[i:m.end()])
                i = m.end()
                continue
            out.append(text[i:m.start()])
            out.append(self.expand(self.substitute(m.group(1), args), depth + 1))
            i = close


# --- functions --------------------------------------------------------------

class Function:
    def __init__(self, name, source, start, line, params, body, routine, template, fragment):
        self.name = name
        self.source = source
        self.start = start
        self.line = line
        self.body = body
        self.routine = routine
        self.template = template
        self.fragment = fragment  # expanded from a macro row: every site is at the row's line
        self.body_start = 0
        m = re.search(r"recomp_context\s*\*\s*(\w+)", params)
        self.ctx = m.group(1) if m else None
        m = re.search(r"uint8_t\s*\*\s*(\w+)", params)
        self.rdram = m.group(1) if m else None
        self.params = []
        self.param_texts = split_args(params)
        self.hook_params = set()  # parameters that are host hooks
        for p in self.param_texts:
            # `uint32_t a`, `vaddr p = 0`, an array by reference `const uint32_t (&a)[16]`, or as a
            # pointer `const vaddr v[3]`.
            m = re.search(r"(\w+)\s*(?:=[^,]*)?$", p) or re.search(r"\(\s*[&*]\s*(\w+)\s*\)\s*\[[^\]]*\]$", p) or \
                re.search(r"(\w+)\s*\[[^\]]*\]$", p)
            self.params.append(m.group(1) if m else "")
            if m and re.search(r"\bHost\w*Hook\b", p):
                self.hook_params.add(m.group(1))
        self.declared = None
        self.owner = None  # the class it is a member of
        self.init_list = ""  # a constructor's member initialisers
        self.returns = None  # the name of the type it returns

    @property
    def index_names(self):
        """The names its argument indices, loop bounds and stack offsets use."""
        if not hasattr(self, "_index_names"):
            text = " ".join(re.findall(r"\b(?:arg_word|arg_float|stack_arg)\s*\([^;]*|\bfor\s*\([^;]*;[^;]*;|r29\b[^;]*",
                                       self.body))
            self._index_names = set(re.findall(r"\b[A-Za-z_]\w*\b", text))
        return self._index_names

    def line_at(self, pos):
        return self.line if self.fragment else self.source.line_of(self.body_start + pos)


def class_spans(text):
    """(start, end, name) of each class or struct body."""
    spans = []
    for m in re.finditer(r"\b(?:class|struct)\s+(\w+)[^;{}()]*\{", text):
        spans.append((m.end() - 1, matching(text, m.end() - 1, "{", "}"), m.group(1)))
    return spans


def functions_in(text, source, fragment_line=None):
    """Every function definition in text: those whose parameters hold a
    recomp_context (a routine's or a helper's), and the others, whose calls
    the census lists too."""
    found, seen = [], set()
    spans = class_spans(text)
    opens = []
    for ctx_m in re.finditer(r"\brecomp_context\b", text):
        # The parameter list around it.
        depth, i = 0, ctx_m.start()
        while i > 0:
            i -= 1
            c = text[i]
            if c == ")":
                depth += 1
            elif c == "(":
                if depth == 0:
                    break
                depth -= 1
            elif c in ";{}":
                i = -1
                break
        if i > 0:
            opens.append(i)
    for m in re.finditer(r"\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{|\)\s*:(?!:)\s*\w+\s*[({]", text):
        depth, i = 0, m.start() + 1
        while i > 0:
            i -= 1
            c = text[i]
            if c == ")":
                depth += 1
            elif c == "(":
                depth -= 1
                if depth == 0:
                    break
        if i > 0:
            opens.append(i)
    for i in sorted(set(opens)):
        if i in seen:
            continue
        seen.add(i)
        head = re.search(r"\b([A-Za-z_]\w*)\s*(<[^<>;{}()]*>)?\s*$", text[max(0, i - 200):i])
        if not head or head.group(1) in KEYWORDS:
            continue
        close_p = matching(text, i)
        after = AFTER_PARAMS.match(text, close_p)
        if not after:
            continue
        name_start = i - (len(text[max(0, i - 200):i]) - head.start())
        cut = max(text.rfind(";", 0, name_start), text.rfind("}", 0, name_start), text.rfind("{", 0, name_start))
        prefix = text[cut + 1:name_start]
        if re.search(r"(?:[=(,?]|\breturn)\s*$", prefix) or not re.search(r"(?:[\w*&>:]|^)\s*$", prefix):
            continue
        template = re.search(r"template\s*<([^>]*)>", prefix)
        body_open = after.end() - 1
        body_close = matching(text, body_open, "{", "}")
        name = head.group(1) + (re.sub(r"\s+", "", head.group(2)) if head.group(2) else "")
        line = fragment_line if fragment_line is not None else source.line_of(name_start)
        fn = Function(name, source, name_start, line, text[i + 1:close_p - 1], text[body_open + 1:body_close - 1],
                      "RECOMP_FUNC" in prefix, template.group(1) if template else None, fragment_line is not None)
        fn.body_start = body_open + 1
        fn.init_list = text[close_p:body_open]
        returns = re.search(r"([A-Za-z_]\w*)\s*(?:<[^<>]*>)?\s*[*&]?\s*$", prefix)
        fn.returns = returns.group(1) if returns else None
        qualifier = re.search(r"(\w+)\s*::\s*$", prefix)
        inside = [sp for sp in spans if sp[0] < name_start < sp[1]]
        fn.owner = qualifier.group(1) if qualifier else (max(inside)[2] if inside else None)
        if fn.ctx is None:
            # A member holding the routine's context.
            member = re.search(r"\b(ctx_?)\s*->", fn.body)
            fn.ctx = member.group(1) if member else None
        found.append(fn)
    return found


class Wrapper:
    """A template that forwards its parameter pack to a call form: its calls
    are made where it is used, with the words given there."""

    def __init__(self, name, source, params, pack, form, target, before, after):
        self.name = name
        self.source = source
        self.params = params  # the parameters before the pack
        self.pack = pack
        self.form = form
        self.target = target  # a parameter's name, or an expression of the wrapper's own
        self.before = before  # the words it passes ahead of the pack
        self.after = after


WRAPPER_HEAD = re.compile(r"template\s*<\s*typename\s*\.\.\.\s*\w+\s*>\s*[\w:<>*&\s]*?\b(\w+)\s*\(([^()]*)\)\s*"
                          r"(?:const\s*)?\{")


def wrappers_in(text, source):
    found = []
    for m in WRAPPER_HEAD.finditer(text):
        params = split_args(m.group(2))
        pack = re.search(r"\.\.\.\s*(\w+)\s*$", params[-1]) if params else None
        if not pack:
            continue
        names = [re.search(r"(\w+)\s*$", p).group(1) for p in params[:-1]]
        body = text[m.end():matching(text, m.end() - 1, "{", "}") - 1]
        for c in re.finditer(r"\b(call_address|call)\s*\(", body):
            args = split_args(body[c.end():matching(body, c.end() - 1) - 1])
            words = args[3:]
            packed = [i for i, w in enumerate(words) if re.fullmatch(r"(?:static_cast<\w+>\()?%s\)?\s*\.\.\." %
                                                                       re.escape(pack.group(1)), w)]
            if len(args) < 3 or len(packed) != 1:
                continue
            k = packed[0]
            found.append(Wrapper(m.group(1), source, names, pack.group(1), c.group(1), args[2], words[:k], words[k + 1:]))
    return found


# --- constants --------------------------------------------------------------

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


# --- contracts --------------------------------------------------------------

def slot_bit(k):
    return 1 << k


class Contract:
    def __init__(self):
        self.words = 0
        self.floats = 0
        self.ints = 0
        self.results = 0
        self.writes = 0
        self.derefs = 0  # bit n: a word read or written through as an address
        self.float_bits = 0  # bit n: a word read as a float's bits
        self.must = 0  # v0/f0 the routine sets on every path the census can follow
        self.raw = set()  # stack words read through sp itself (a frame's own words once one is open)
        self.stack = set()  # the stack words read
        self.complete = True
        self.why = ""
        self.where = None  # (file, line) of a declaration
        self.variadic = False  # further words as its data names them
        self.count_word = -1   # or as this word counts them

    def read(self, k, integer=True):
        self.words = max(self.words, k + 1)
        if k >= 4:
            self.stack.add(k)
        if k < 4 and integer:
            self.ints |= slot_bit(k)
        elif k < 2 and not integer:
            self.floats |= slot_bit(k)

    def undetermined(self, why):
        if self.complete:
            self.complete = False
            self.why = why


def parse_declaration(text, where):
    """'a0 a1 f12 sp+0x10 -> v0; writes a1', '17 words -> none'."""
    head, _, tail = text.partition(";")
    reads, _, result = head.partition("->")
    c = Contract()
    c.where = where
    for tok in re.findall(r"\d+\s+words?|sp\+0x[0-9A-Fa-f]+(?:\.\.(?:sp\+)?0x[0-9A-Fa-f]+)?|a[0-3]|f1[24]", reads):
        m = re.fullmatch(r"(\d+)\s+words?", tok)
        if m:
            for k in range(int(m.group(1))):
                c.read(k)
        elif tok[0] == "a":
            c.read(int(tok[1]))
        elif tok[0] == "f":
            c.read(0 if tok == "f12" else 1, integer=False)
        else:
            m = re.fullmatch(r"sp\+(0x[0-9A-Fa-f]+)(?:\.\.(?:sp\+)?(0x[0-9A-Fa-f]+))?", tok)
            lo = int(m.group(1), 16)
            for off in range(lo, (int(m.group(2), 16) if m.group(2) else lo) + 1, 4):
                c.read(4 + (off - 0x10) // 4)
    c.variadic = "..." in reads
    m = re.search(r"\.\.\.\s*(a[0-3])", reads)
    c.count_word = int(m.group(1)[1]) if m else -1  # the word that counts the further words
    c.results = (V0 if "v0" in result else 0) | (F0 if "f0" in result else 0)
    m = re.search(r"writes\s+(.*)", tail)
    if m:
        for tok in re.findall(r"a[0-3]|sp\+0x[0-9A-Fa-f]+", m.group(1)):
            c.writes |= slot_bit(int(tok[1]) if tok[0] == "a" else 4 + (int(tok[3:], 16) - 0x10) // 4)
    return c


def every(bits):
    """What every path of several sets."""
    out = EVERY
    for b in bits:
        out &= b
    return out


class Flow:
    """An open branch, loop, switch or lambda of a walk."""

    def __init__(self, kind, before, infinite):
        self.kind = kind
        self.before = before      # v0/f0 set on entry
        self.infinite = infinite  # a loop left only by a break
        self.outs = []            # what the earlier branches of its if-chain left
        self.breaks = []          # what each break out of it left
        self.exits = []           # a lambda's: what each of its returns left
        self.default = False      # a switch's: whether a default label is in it
        self.name = None          # a lambda's name
        self.assigns = 0


class Effect:
    """What running a function does to the registers of the routine that runs it."""

    def __init__(self):
        self.reads = Contract()
        self.calls = False    # it makes calls: a0-a3, f12, f14 hold nothing of the caller's afterwards
        self.own_results = 0  # v0/f0 it writes itself
        self.forwards = 0     # v0/f0 it hands on from a call (`ctx->r2 = call(...)`)
        self.v_state = 0      # v0/f0 the last event that set them left defined
        self.opaque = False   # it hands the context to code the census cannot read
        self.sets = 0         # argument registers it writes (bit per ARG_REGS value)
        self.moves_sp = False # it leaves sp moved: a frame opened for its caller
        self.stale = []       # (line, slot) of reads of words that are no longer the arguments
        self.word_uses = {}   # argument word -> WordUse: where the body takes it


class CallSite:
    def __init__(self, fn, pos, form, target_text):
        self.fn = fn
        self.pos = pos
        self.form = form
        self.target_text = " ".join(target_text.split())
        self.address = 0
        self.target_name = None
        self.words = 0
        self.floats = 0
        self.ints = 0
        self.uses = 0
        self.literals = 0
        self.float_words = 0  # bit n: a word passed as a float's bits
        self.arg_texts = []
        self.needed = 0       # the words a call of a counted variadic routine must pass
        self.looked_up = False  # a registers-form call of a routine looked up by its address

    def mark_literals(self):
        for k, t in enumerate(self.arg_texts[:32]):
            v = literal_value(t) if t else None
            if v is not None and 0 < v < 0x80000000:
                self.literals |= slot_bit(k)
            if t and re.match(r"(?:game::)?float_bits\(", t.strip()):
                self.float_words |= slot_bit(k)


# --- declarations -----------------------------------------------------------

WORD_KINDS = {"uint32_t": "u32", "int32_t": "s32", "uint16_t": "u16", "int16_t": "s16", "uint8_t": "u8",
              "int8_t": "s8", "float": "float_bits", "FloatReg": "float_reg", "Ptr": "ptr",
              "PtrOrNull": "ptr_or_null", "Out": "out", "OutOrNull": "out_or_null"}
RESULT_KINDS = {"void": "none", "float": "f0", "uint64_t": "v0_v1", "int64_t": "v0_v1"}


class Declaration:
    """A routine's typed declaration: GAME_ROUTINE(name, address, result(kind name, ...))."""

    def __init__(self, name, address, source, line, signature):
        self.name = name
        self.address = address
        self.source = source
        self.line = line
        self.signature = " ".join(signature.split())
        result, _, params = self.signature.partition("(")
        result = result.strip()
        self.result = RESULT_KINDS.get(result, "v0")
        self.results = {"none": 0, "f0": F0}.get(self.result, V0)
        self.kinds, self.names = [], []
        self.further = False  # a trailing Words: any number of further words
        self.caller_registers = False  # a hand-written entry run on its caller's registers
        for p in split_args(params.rsplit(")", 1)[0]):
            words = p.split()
            if not words:
                continue
            if words[0] == "CallerRegisters":
                self.caller_registers = True
                continue
            if words[0] == "Words":
                self.further = True
                continue
            self.kinds.append(WORD_KINDS.get(words[0], "unknown:" + words[0]))
            self.names.append(words[1] if len(words) > 1 else "")
        self.float_regs = sum(slot_bit(k) for k, kind in enumerate(self.kinds[:2]) if kind == "float_reg")

    def mask(self, *kinds):
        return sum(slot_bit(k) for k, kind in enumerate(self.kinds) if kind in kinds)


DECLARED = re.compile(r"::game::Routine\s*<\s*([^,<>]+?)\s*,")


# --- where the words go -----------------------------------------------------

# What a body does with the value of an argument word (or of a helper's
# parameter): reads or writes through it, keeps it in console memory as a
# value, gives it back in v0, or hands it with console memory to code the
# census cannot read.
FOLLOWED, WRITTEN, KEPT, RETURNED, OUT_OF_SIGHT = (1 << i for i in range(5))
# Reached through a callee: a routine's word that follows it, a body the
# census cannot read whose declaration takes an address, a target known only
# at run time, a word its callee never reads; and written, perhaps, where the
# census cannot see.
HANDED, BY_DECLARATION, RUN_TIME, NOT_READ, MAYBE_WRITTEN = (1 << i for i in range(5, 10))
USED = 1 << 10  # the value is used at all: more than assigned to a name or given back in a record
# Handed to a callee whose code (or a callee's in turn) follows it: what
# makes a word of another kind an address. Code out of the census's sight,
# or a target known only at run time, may take the word as anything.
HANDED_FOLLOWED = 1 << 11
# Entered: the word is the console address of code the body calls. It
# counts as followed for a word declared an address; a word of another kind
# (a callback's address, as the game keeps them) is no data address for it.
ENTERED = 1 << 12
FOLLOWS = FOLLOWED | ENTERED | OUT_OF_SIGHT | HANDED | BY_DECLARATION | RUN_TIME
ADDRESS_KINDS = ("ptr", "ptr_or_null", "out", "out_or_null")
OUT_KINDS = ("out", "out_or_null")
# Spellings that keep a word's value: the kit's casts and the address markers.
TRANSPARENT = {"U32", "S32", "reg_of", "vaddr", "uint32_t", "int32_t", "gpr", "ptr", "into", "Address", "Into"}
TRANSPARENT_CAST = re.compile(r"static_cast\s*<\s*(?:(?:game::)?vaddr|uint32_t|int32_t|gpr|uint64_t|int64_t)\s*>\s*$")
C_CAST = re.compile(r"\(\s*(?:(?:game::)?vaddr|uint32_t|int32_t)\s*\)\s*$")
# The end of an additive term: an offset added to an address stays an address into its block.
TERM_END = re.compile(r"[,;)\]}?:=!&|]|\s[<>]|<=|>=")
KIT_LOADS = set(LOADS) | {"MEM_W", "MEM_WU", "MEM_H", "MEM_HU", "MEM_B", "MEM_BU", "LD"}
KIT_STORES = set(STORES) | {"SD"}
MEMBER_AFTER = re.compile(r"\s*\.\s*(\w+)\b")
ELEMENT_AFTER = re.compile(r"\s*\[\s*([^\]]*?)\s*\]")
# The name a choice's value is given to, up to the word in its first or its second branch.
CHOICE_TRUE = re.compile(r"(?<![\w.>])(\w+)\s*=(?!=)([^;{}?]*)\?$")
CHOICE_FALSE = re.compile(r"(?<![\w.>])(\w+)\s*=(?!=)([^;{}?]*\?[^;{}?:]*):$")
STATEMENT_HEAD = re.compile(r"([;{}])((?:\s|[\w:*&<>])*)$")
REASSIGNED_AFTER = re.compile(r"\s*=(?!=)")
CASE_LABEL = re.compile(r"\b(?:case\b|default\s*:)")
ASSIGNED_AFTER = re.compile(r"\s*(?:\(|::|=(?!=)|[-+*/|&^]=|\+\+|--)")
CALL_FUNCTION_ARRAY = re.compile(r"\bcall_function\s*\(\s*\w+\s*,\s*\w+\s*,\s*([^,]+),\s*(\w+)\s*,")
LAMBDA_DEFINITION = re.compile(r"\b(\w+)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)[^{};]*\{")
# A call's head: an object's member, or a name (qualified, with template arguments).
NAME_CHARS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:~")


def balanced(text):
    """Whether every bracket opened in text closes there."""
    depth = 0
    for ch in text:
        depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(ch, 0)
        if depth < 0:
            return False
    return depth == 0


@functools.lru_cache(maxsize=None)
def assigned_names(body):
    """The names a body declares or assigns (a variable, never a constant of the same name)."""
    return frozenset(re.findall(r"\b(\w+)\s*(?:\[[^]]*\]\s*)?(?:=(?!=)|[-+*/|&^]=|\+\+|--)", body))


def name_before(text, end):
    """(start, the name, qualified by ::) that ends at text[end], skipping
    template arguments before it; (end, "") where there is none."""
    while end > 0 and text[end - 1].isspace():
        end -= 1
    if end > 0 and text[end - 1] == ">":
        depth, i = 0, end - 1
        while i >= 0:
            depth += {">": 1, "<": -1}.get(text[i], 0)
            if depth == 0:
                break
            if text[i] in ";{}()":
                return end, ""
            i -= 1
        end = i
        while end > 0 and text[end - 1].isspace():
            end -= 1
    start = end
    while start > 0 and text[start - 1] in NAME_CHARS:
        start -= 1
    name = text[start:end].lstrip(":") if start < end else ""
    return (start, name) if name[:1].isalpha() or name[:1] in "_~" else (end, "")


def call_head(head):
    """What stands before a call's bracket: (the object of a member call,
    the name called, whether template arguments follow it, the type of a
    declaration `Type name(...)`), or None."""
    start, name = name_before(head, len(head))
    if not name:
        return None
    templated = head.rstrip().endswith(">")
    i = start
    while i > 0 and head[i - 1].isspace():
        i -= 1
    if head[max(0, i - 1):i] == "." or head[max(0, i - 2):i] == "->":
        _, obj = name_before(head, i - (1 if head[i - 1] == "." else 2))
        return (obj or None), name, templated, None
    kind = name_before(head, i)[1] if i < start else ""
    return None, name, templated, (kind or None)
ALIAS_HEAD = re.compile(r"(?:(\b\w+)\s*->\s*r(\d+)|(?<![\w.>])([A-Za-z_]\w*(?:\.\w+)*))\s*=$")


class WordUse:
    """Where one word's value goes in one function."""

    def __init__(self, bits=0):
        self.bits = bits
        # ("routine", address, j): word j of a call by a known address;
        # ("code", fn, k): word k of a routine run with the caller's registers;
        # ("param", fn, j): a helper's parameter j; ("field", class, member);
        # ("run_time", 0, 0): a call whose target is known only at run time.
        self.onward = set()
        self.fields = set()  # given back as these members of a record the function returns
        self.given = False  # given back whole as the function's value (`return word;`)

    def merge(self, other):
        self.bits |= other.bits
        self.onward |= other.onward
        self.fields |= other.fields
        self.given |= other.given


class WordReader:
    """Follows a value through one function body's text: its spellings (the
    word itself, casts of it, an offset added to it, the names it is
    assigned to) and what each spelling is handed to."""

    def __init__(self, census, fn):
        self.census = census
        self.fn = fn
        self.body = fn.body

    def read(self, spans, names=()):
        use = WordUse()
        self.seen = set()
        self.extra = use.onward
        todo = list(spans)
        for name in names:
            todo.extend(self.occurrences(*name) if isinstance(name, tuple) else self.occurrences(name, 0))
        while todo:
            s, e = todo.pop()
            self.passed_on = False
            todo.extend(self.one(s, e, use))
            if not self.passed_on:
                use.bits |= USED
        return use

    def occurrences(self, name, after, until=None):
        """Where a name is read from `after` on (not where it is assigned),
        each name once: a plain name, a member `x.y`, an element `a[3]` or
        any element `a[]`."""
        if (name, after) in self.seen:
            return []
        self.seen.add((name, after))
        spelled = re.match(r"(\w+)(.*)", name)
        if not spelled:
            return []  # a parameter without a name
        base, rest = spelled.groups()
        body = self.body
        out = []
        replaced = []  # (from, to): where a later assignment of the name holds another value
        at = body.find(base, after)
        while at >= 0 and (until is None or at < until):
            s, e = at, at + len(base)
            at = body.find(base, e)
            if body[s - 1:s] in NAME_CHARS or body[s - 1:s] in (".", ">", "&") or body[e:e + 1].isalnum() or \
                    body[e:e + 1] == "_":
                continue  # a part of another name, a member of something else, an address taken
            if any(a <= s < b for a, b in replaced):
                continue
            if not rest and REASSIGNED_AFTER.match(body, e):
                replaced.extend(self.replaced_from(s, e))
            if rest.startswith("."):
                m = MEMBER_AFTER.match(body, e)
                if not m or m.group(1) != rest[1:]:
                    continue
                e = m.end()
            elif rest.startswith("["):
                m = ELEMENT_AFTER.match(body, e)
                # An element read at a loop's index (`for (i = 0; ...) a[i]`) may be any of them.
                if not m or rest != "[]" and m.group(1).rstrip("uU") != rest[1:-1] and \
                        not re.search(r"\bfor\s*\([^;]*\b%s\s*=" % re.escape(m.group(1)), body):
                    continue
                e = m.end()
            if not ASSIGNED_AFTER.match(body, e):
                out.append((s, e))
        if rest.startswith("[") and rest != "[]":
            # The array handed whole to call_function: element k is the callee's word k.
            for m in CALL_FUNCTION_ARRAY.finditer(body):
                if m.group(2) == base:
                    target = self.call_target("call", m.group(1))
                    self.extra.add(("routine", target, int(rest[1:-1])) if target else ("run_time", 0, 0))
        # The array or record handed whole to a helper (`fill(rdram, t, a)`, from an element on
        # `fill(rdram, a + 4)`, `hold(rdram, cells)`): its parameter's element or member.
        index = int(rest[1:-1]) if rest[1:-1].isdigit() else None
        if index is not None or rest.startswith("."):
            for m in re.finditer(r"(?<![\w.>])%s\b(?!\s*[\[.(])" % re.escape(base), body[after:]):
                at = self.enclosing(after + m.start())
                if at is None or body[at[0]] != "(":
                    continue
                close = matching(body, at[0])
                given = split_args(body[at[0] + 1:close - 1])[at[1]:at[1] + 1]
                offset = re.fullmatch(r"%s(?:\s*\+\s*(\d+))?" % re.escape(base), given[0]) if given else None
                if offset is None or offset.group(1) and (index is None or int(offset.group(1)) > index):
                    continue
                called = call_head(body[max(0, at[0] - 100):at[0]].rstrip())
                if called is None or called[0] is not None:
                    continue
                for h in self.census.resolve_function(called[1], self.fn.source):
                    if not h.routine and at[1] < len(h.params) and h.params[at[1]]:
                        self.extra.add(("member", h, at[1], rest[1:]) if index is None else
                                       ("element", h, at[1], index - int(offset.group(1) or 0)))
        return out

    def replaced_from(self, s, e):
        """The stretch where the value a plain assignment `name = ...;` at
        the level of its block's statements gives replaces the one before:
        from the statement's end to its block's end, or to the next case of
        a switch; none for an assignment inside brackets (a loop's header),
        the body of a braceless if, else or loop, or a value made from the
        name's own."""
        body = self.body
        at = self.enclosing(s)
        if at is not None and body[at[0]] != "{":
            return []
        # The statement's own start: not the body of a braceless if, else or loop.
        head = STATEMENT_HEAD.search(body, max(0, s - 200), s)
        if head is None or re.search(r"\b(?:else|do)\b", head.group(2)):
            return []
        depth, i = 0, e
        while i < len(body) and not (depth == 0 and body[i] == ";"):
            depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(body[i], 0)
            i += 1
        if re.search(r"(?<![\w.>])%s\b" % re.escape(body[s:e]), body[e:i]):
            return []  # a value made from the one before (aligned, advanced): still an address into its block
        depth, j = 0, s - 1
        while j >= 0 and not (depth == 0 and body[j] == "{"):
            depth += {"}": 1, "{": -1}.get(body[j], 0)
            j -= 1
        end = matching(body, j, "{", "}") if j >= 0 else len(body)
        label = CASE_LABEL.search(body, i, end)
        return [(i, label.start() if label else end)]

    def lambda_params(self, name, before):
        """(parameters, body start, body end) of the lambda of that name the body defines last before `before`."""
        found = [d for d in self.census.lambdas(self.body).get(name, ()) if d[1] <= before]
        return found[-1] if found else None

    def returning_lambda(self, s):
        """(name, body end) of the innermost named lambda whose body holds s, or None."""
        held = [(start, name, end) for name, found in self.census.lambdas(self.body).items()
                for _, start, end in found if start <= s < end]
        return max(held)[1:] if held else None

    def calls_of(self, name, after):
        """The spans of the calls of a name from `after` on."""
        return [(after + m.start(), matching(self.body, after + m.end() - 1))
                for m in re.finditer(r"(?<![\w.>])%s\s*\(" % re.escape(name), self.body[after:])]

    def widen(self, s, e):
        """The span grown over casts, brackets and offsets that keep the value."""
        body = self.body
        while True:
            before = body[max(0, s - 80):s]
            stripped = before.rstrip()
            rest = body[e:e + 8]
            closer = rest.lstrip()[:1]
            if stripped.endswith("(") and closer == ")" or stripped.endswith("{") and closer == "}":
                head = stripped[:-1]
                cast = TRANSPARENT_CAST.search(head)
                name = re.search(r"(\b[A-Za-z_][\w:]*)\s*$", head)
                if cast:
                    start = cast.start()
                elif name and name.group(1).split("::")[-1] in TRANSPARENT:
                    start = name.start(1)
                elif stripped.endswith("(") and not re.search(r"[\w)\]>]\s*$", head):
                    start = len(stripped) - 1  # brackets that only group
                else:
                    return s, e
                s -= len(before) - start
                e += rest.index(closer) + 1
                continue
            cast = C_CAST.search(before)
            if cast:
                s -= len(before) - cast.start()
                continue
            m = re.match(r"\s*[-+]\s*(?![-+=>])", rest)
            if m and not re.search(r"[-+*/%&|^<>~!]$", stripped):
                # An offset added: the span runs to the end of the additive term.
                depth, j = 0, e + m.end()
                while j < len(body):
                    ch = body[j]
                    if ch in "([{":
                        depth += 1
                    elif ch in ")]}":
                        if depth == 0:
                            break
                        depth -= 1
                    elif depth == 0 and TERM_END.match(body, j) and not (ch == ":" and ":" in body[j - 1:j + 2:2]) and \
                            not (ch == "=" and body[j - 1:j] in "<>"):
                        break
                    j += 1
                while j > e and body[j - 1].isspace():
                    j -= 1
                if j == e + m.end():
                    return s, e
                e = j
                continue
            chosen = self.conditional(s, e)
            if chosen:
                s, e = chosen
                continue
            return s, e

    def conditional(self, s, e):
        """The span of the `cond ? a : b` that chooses the value at [s, e)
        as one of its two branches (its value is the word's too), or None."""
        body = self.body

        def level(i, step, stops):
            # From i, the first character at the same bracket depth among stops.
            depth = 0
            while 0 <= i < len(body):
                ch = body[i]
                if ch in (")]}" if step > 0 else "([{"):
                    if depth == 0:
                        return i
                    depth -= 1
                elif ch in ("([{" if step > 0 else ")]}"):
                    depth += 1
                elif depth == 0 and ch in stops and not (ch == ":" and ":" in body[i - 1:i + 2:2]) and \
                        not (ch == "=" and (body[i - 1:i] in "=!<>" or body[i + 1:i + 2] == "=")):
                    return i
                i += step
            return i

        before = body[:s].rstrip()
        after = len(body) - len(body[e:].lstrip())
        if before.endswith("?") and body[after:after + 1] == ":" and body[after:after + 2] != "::":
            question, end = len(before) - 1, level(after + 1, 1, ",;:?")
        elif before.endswith(":") and not before.endswith("::") and body[after:after + 1] in (",", ";", ")", "]", "}"):
            question = level(len(before) - 2, -1, "?,;=")
            if body[question:question + 1] != "?":
                return None
            end = after
        else:
            return None
        start = level(question - 1, -1, ",;=?:") + 1
        keyword = re.match(r"\s*return\b", body[start:question])
        start += keyword.end() if keyword else 0
        while start < question and body[start].isspace():
            start += 1
        while end > start and body[end - 1].isspace():
            end -= 1
        return (start, end) if start < question < end else None

    def enclosing(self, s):
        """(the bracket that holds s, the index of s's argument in it), or
        None where s stands at a statement's level."""
        body = self.body
        depth, commas, i = 0, 0, s - 1
        floor = max(0, s - 4000)
        while i >= floor:
            ch = body[i]
            if ch in ")]}":
                depth += 1
            elif ch in "([{":
                if depth == 0:
                    return i, commas
                depth -= 1
            elif depth == 0:
                if ch == ",":
                    commas += 1
                elif ch == ";":
                    return None
            i -= 1
        return None

    def one(self, s, e, use):
        """Reads one spelling of the value; gives the further spellings it
        leads to (the name it is assigned to, a lambda's parameter)."""
        body = self.body
        s, e = self.widen(s, e)
        before = body[max(0, s - 160):s].rstrip()
        after = body[e:e + 3].lstrip()
        if after[:1] in ("[", ".") or after.startswith("->"):
            return []
        chosen = CHOICE_TRUE.search(before) if after[:1] == ":" and not after.startswith("::") else \
            CHOICE_FALSE.search(before) if after[:1] == ";" and not before.endswith("::") else None
        if chosen and balanced(chosen.group(2)):
            # A branch of a choice a name is given, `t = c ? word : other;`: the name holds the word too.
            self.passed_on = True
            return self.occurrences(chosen.group(1), e)
        m = ALIAS_HEAD.search(before[-80:]) if before.endswith("=") and before[-2:-1] not in "=!<>" else None
        if m and after[:1] in (";", ",", ")", "}"):
            if m.group(2) is not None:
                if m.group(2) in ("2", "3"):
                    use.bits |= RETURNED
                return []
            self.passed_on = True
            return self.occurrences(m.group(3), e)
        if before.endswith("return") and not before[-7:-6].isalnum() and before[-7:-6] != "_" and after[:1] == ";":
            lam = self.returning_lambda(s)
            if lam is not None:
                # Given back by a named lambda (`pixel = [&](x) { return word + 2 * x; }`): each call is a spelling.
                self.passed_on = True
                return self.calls_of(*lam)
            use.bits |= RETURNED
            use.given = True
            return []
        at = self.enclosing(s)
        if at is not None and body[at[0]] == "{" and re.search(r"\breturn$", body[max(0, at[0] - 20):at[0]].rstrip()):
            use.fields.add(at[1])  # given back as a member of a record
            self.passed_on = True
            return []
        at = self.enclosing(s)
        if at is None:
            return []
        open_at, index = at
        bracket = body[open_at]
        if bracket == "[":
            return []
        close = matching(body, open_at, bracket, ")" if bracket == "(" else "}")
        args = split_args(body[open_at + 1:close - 1])
        if index < len(args) and args[index] != body[s:e].strip() and body[s:e].strip() in ternary_branches(args[index]):
            return [(body.index(args[index], open_at), body.index(args[index], open_at) + len(args[index]))]
        if index >= len(args) or args[index] != body[s:e].strip():
            return []  # a part of a larger expression: arithmetic on the word, a test of it
        head = body[max(0, open_at - 100):open_at].rstrip()
        if bracket == "{":
            array = re.search(r"(?<![\w.>])(\w+)\s*\[[^\]]*\]\s*=$", head)
            if array:
                self.passed_on = True
                # An element of an array of words, set braced (`const vaddr v[3] = {word, word + 6, ...}`).
                return self.occurrences("%s[%d]" % (array.group(1), index), close)
            if head[-1:] in (",", "("):
                return self.braced_argument(open_at, index, use)
        called = call_head(head)
        if called is None:
            return []
        obj, qualified, templated, declared_as = called
        name = qualified.split("::")[-1]
        declared_as = declared_as.split("::")[-1] if declared_as else None
        if declared_as in ("vaddr", "uint32_t", "int32_t", "auto", "gpr") and len(args) == 1:
            self.passed_on = True
            return self.occurrences(name, close)  # `vaddr p{word}`
        memory = self.fn.rdram or "rdram"
        given_memory = any(re.fullmatch(r"(?:\w+(?:\.|->))?(?:%s|rdram)_?" % re.escape(memory), a) for a in args)
        if obj is not None:
            # A member function of a record the body builds (`Template t{rdram, at}; t.vec(0x30, word)`):
            # its parameter, as a helper's.
            cls = re.search(r"\b([A-Z]\w*)(?:<[^<>]*>)?\s+%s\s*[{(;=]" % re.escape(obj), body)
            members = [h for h in self.census.resolve_function("%s::%s" % (cls.group(1), name), self.fn.source)
                       if h.owner == cls.group(1) and not h.routine and index < len(h.params) and h.params[index]] \
                if cls else []
            for h in members:
                use.onward.add(("param", h, index))
            if members:
                return []
            # A member of an object: code the census follows no further.
            if name == "set" or obj == "frame":
                use.bits |= KEPT
            elif given_memory:
                use.bits |= OUT_OF_SIGHT
            return []
        if name in KIT_LOADS and index == 1:
            use.bits |= FOLLOWED
            return []
        if name in KIT_STORES:
            use.bits |= FOLLOWED | WRITTEN if index == 1 else KEPT if index >= 2 else 0
            return []
        if re.fullmatch(r"(?:(?:::)?game::)?fn::\w+", qualified):
            d = self.census.declared.get(name)
            if d is not None and index >= 2:
                use.onward.add(("routine", d.address, index - 2))
            return []
        if not self.fn.routine and name in self.fn.params and index >= 2:
            # A parameter its callers hand a declaration (`end(rdram, ctx, fn::object_retire)`,
            # `finish(rdram, ctx, into(w))`): the word goes to each routine so handed.
            for d in self.handed_declarations(self.fn.params.index(name)):
                use.onward.add(("routine", d.address, index - 2))
            return []
        if name in CALL_FORMS and len(args) >= 3 and index >= 2:
            if index == 2:
                if name in ("call_address", "call_address_float"):
                    use.bits |= ENTERED  # the routine at it is entered
                return []
            target = self.call_target(name, args[2])
            use.onward.add(("routine", target, index - 3) if target else ("run_time", 0, 0))
            return []
        cls = declared_as if declared_as and declared_as[:1].isupper() else name if name[:1].isupper() else None
        if cls is not None or bracket == "{":
            member = self.census.member_initialised(cls, index, len(args), bracket == "{", self.fn.source) if cls else None
            if member:
                use.onward.add(("field", cls, member))
                if declared_as:
                    # `Frame f{word, ...}`: the body's own `f.member` is a spelling too.
                    return self.occurrences("%s.%s" % (name, member), close)
            elif given_memory:
                use.bits |= OUT_OF_SIGHT
            return []
        lam = self.lambda_params(name, open_at) if not templated and "::" not in qualified else None
        if lam is not None:
            params, start, end = lam
            self.passed_on = True
            return self.occurrences(params[index], start, end) if index < len(params) and params[index] else []
        helpers = [h for h in self.census.resolve_function(qualified, self.fn.source)
                   if not h.routine and h is not self.fn and index < len(h.params)]
        if helpers:
            further = []
            for h in helpers:
                use.onward.add(("param", h, index))
                if self.census.local_use(self.census.onward_use("param", h, index))[0] & RETURNED:
                    # The helper gives the address back, or one into the same block: its value is a spelling too.
                    further.append((max(0, open_at - 100) + name_before(head, len(head))[0], close))
            return further
        elif given_memory and index == 1 and re.match(r"(?:read|load)_", name):
            use.bits |= FOLLOWED
        elif given_memory and index == 1 and re.match(r"(?:write|store)_", name):
            use.bits |= FOLLOWED | WRITTEN
        elif given_memory:
            use.bits |= OUT_OF_SIGHT
        return []

    def handed_declarations(self, k):
        """The declarations this helper's callers in its file hand it as parameter k."""
        text, found = self.fn.source.text, []
        for m in re.finditer(r"(?<![\w.>:])%s\s*\(" % re.escape(self.fn.name), text):
            args = split_args(text[m.end():matching(text, m.end() - 1) - 1])
            given = re.fullmatch(r"(?:(?:::)?game::)?fn::(\w+)", args[k].strip()) if k < len(args) else None
            if given and given.group(1) in self.census.declared:
                found.append(self.census.declared[given.group(1)])
        return found

    def braced_argument(self, open_at, index, use):
        """A member of a record handed braced to a helper: `fill(rdram, t, {a, word, b})`."""
        at = self.enclosing(open_at)
        if at is None or self.body[at[0]] != "(":
            return []
        called = call_head(self.body[max(0, at[0] - 100):at[0]].rstrip())
        if called is None or called[0] is not None:
            return []
        for h in self.census.resolve_function(called[1], self.fn.source):
            if h.routine or at[1] >= len(h.params) or not h.params[at[1]]:
                continue
            kind = re.sub(r"\b(?:const|struct)\b|[&*]|\b%s\s*$" % re.escape(h.params[at[1]]), "", h.param_texts[at[1]])
            fields = self.census.fields_of(kind.strip().split("::")[-1], h.source)
            if fields and index < len(fields):
                use.onward.add(("member", h, at[1], fields[index]))
        return []

    def call_target(self, form, text):
        if form in ("call_address", "call_address_float"):
            return self.census.resolve_address(text, self.fn.source, set(self.fn.params) | assigned_names(self.body))
        m = re.fullmatch(r"&?\s*((?:::)?(?:\w+::)*\w+)", text.strip())
        if not m:
            return 0
        return self.census.table.get(re.sub(r"^(?:::)?(?:game::)+", "", m.group(1)), 0)


def class_fields(text):
    """The data members of each class or struct in text, in their order."""
    out = {}
    for open_at, close, name in class_spans(text):
        inside = text[open_at + 1:close - 1]
        flat, depth = [], 0
        for ch in inside:
            if ch == "{":
                depth += 1
                if depth == 1:
                    flat.append(";")
            elif ch == "}":
                depth -= 1
            elif depth == 0:
                flat.append(ch)
        fields = []
        for piece in "".join(flat).split(";"):
            piece = re.sub(r"\b(?:public|private|protected)\s*:", "", piece).strip()
            if not piece or "(" in piece or re.match(
                    r"(?:using|static|friend|enum|struct|class|template|typedef|constexpr|union)\b", piece):
                continue
            for k, part in enumerate(split_args(piece)):
                m = re.search(r"(\w+)\s*(?:\[[^\]]*\]\s*)?(?:=.*)?$", part.split("=")[0].strip() if k else part.split("=")[0])
                if m:
                    fields.append(m.group(1))
        out.setdefault(name, fields)
    return out


# --- the census -------------------------------------------------------------

class Census:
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

    def known(self, fn):
        """Whether the census reads a routine's code whole."""
        return fn is not None and fn.declared is None and fn.source.rel.startswith("game/") and \
            self.analyse(fn).reads.complete

    def local_use(self, use, seen=None):
        """A word's use with its helpers' and classes' taken in (pieces of
        the same code): (bits, the calls it is handed to)."""
        seen = set() if seen is None else seen
        bits, calls = use.bits, set()
        for edge in use.onward:
            if edge[0] in ("param", "field", "member", "element"):
                index = edge[2:] if edge[0] in ("member", "element") else edge[2]
                key = (edge[0], edge[1] if isinstance(edge[1], str) else id(edge[1]), index)
                if key in seen:
                    continue
                seen.add(key)
                onward = self.onward_use(edge[0], edge[1], index)
                b, c = self.local_use(onward, seen)
                if onward.fields:
                    b |= OUT_OF_SIGHT  # a helper gives it back in a record the census does not follow
                bits |= b
                calls |= c
            else:
                calls.add(edge)
        return bits, calls

    def word_reach(self):
        """Each routine word's uses with its callees' taken in, to a fixed
        point: {(fn, k): (local bits, bits through callees too)}."""
        local = {}
        for fn in self.functions:
            if not fn.routine:
                continue
            for k, use in self.analyse(fn).word_uses.items():
                local[(fn, k)] = self.local_use(use)
        total = {key: bits for key, (bits, _) in local.items()}

        def through(edge):
            kind, target, j = edge
            if kind == "run_time":
                return RUN_TIME | MAYBE_WRITTEN
            d = None
            if kind == "routine":
                d = self.declared_at.get(target)
                target = self.routine_of(target)
            if not self.known(target):
                if kind == "code":
                    return HANDED | MAYBE_WRITTEN
                if d is None or j >= len(d.kinds) or d.kinds[j] not in ADDRESS_KINDS:
                    return 0
                return BY_DECLARATION | (WRITTEN if d.kinds[j] in OUT_KINDS else 0)
            t = total.get((target, j))
            if t is None:
                c = self.analyse(target).reads
                return 0 if (c.ints if j < 4 else 0) & slot_bit(j) or j in c.stack else NOT_READ
            if not t & USED and not local[(target, j)][1]:
                return NOT_READ  # read into a name that nothing uses
            bits = t & WRITTEN
            if t & (OUT_OF_SIGHT | RUN_TIME | MAYBE_WRITTEN):
                bits |= MAYBE_WRITTEN
            if t & (FOLLOWED | HANDED_FOLLOWED):
                bits |= HANDED_FOLLOWED
            if t & FOLLOWS & ~RUN_TIME:
                bits |= HANDED
            elif t & RUN_TIME:
                bits |= RUN_TIME  # handed on to a routine known at run time only: no address of its own
            elif t & NOT_READ:
                bits |= NOT_READ
            return bits

        changed = True
        while changed:
            changed = False
            for key, (bits, calls) in local.items():
                now = total[key]
                for edge in calls:
                    now |= through(edge)
                if now != total[key]:
                    total[key] = now
                    changed = True
        return {key: (local[key][0], total[key], bool(local[key][1])) for key in local}

    def word_verdicts(self):
        """(declaration, word, how its body takes it, whether it writes through it) for
        every address word of a declaration whose routine's code the census
        reads whole, and every other word its body follows as an address."""
        reach = self.word_reach()
        out = []
        for d in sorted(self.declared_at.values(), key=lambda d: d.address):
            fn = self.routine_of(d.address, d.name)
            if not self.known(fn):
                continue
            for k, kind in enumerate(d.kinds):
                local, total, calls = reach.get((fn, k), (0, 0, False))
                if kind not in ADDRESS_KINDS:
                    if kind not in ("float_bits", "float_reg") and (local & FOLLOWED or total & HANDED_FOLLOWED):
                        out.append((d, k, "integer_followed", "none"))
                    continue
                if not (local & USED or calls) or not local & (FOLLOWED | ENTERED | OUT_OF_SIGHT) and \
                        not total & (HANDED | BY_DECLARATION | RUN_TIME) and total & NOT_READ:
                    out.append((d, k, "unread", "none"))
                    continue
                how = "followed" if local & (FOLLOWED | ENTERED) else "handed" if total & (HANDED | BY_DECLARATION | RUN_TIME) else \
                    "out_of_sight" if local & OUT_OF_SIGHT else "kept" if local & KEPT else \
                    "returned" if local & RETURNED else "unfollowed"
                write = "written" if total & WRITTEN else "maybe" if total & MAYBE_WRITTEN or local & OUT_OF_SIGHT else "none"
                out.append((d, k, how, write))
        return out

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

    def read_word(self, fn, spans, names=()):
        key = (id(fn), spans, names)
        if key not in self.uses:
            self.uses[key] = WordReader(self, fn).read(list(spans), list(names))
        return self.uses[key]

    def fields_of(self, name, source):
        """The data members of the class of that name the file sees."""
        defined = self.class_fields.get(name, [])
        if len(defined) > 1 and source is not None:
            visible = set(self.constants.visible(source.rel))
            defined = [d for d in defined if d[0].rel in visible] or defined
        return defined[0][1] if defined else None

    def onward_use(self, kind, target, index):
        """Where a helper's parameter, or a class's member, goes."""
        key = (kind, target if isinstance(target, str) else id(target), index)
        if key not in self.uses:
            self.uses[key] = WordUse()  # a helper that calls itself adds nothing
            if kind == "param":
                self.uses[key] = WordReader(self, target).read([], [target.params[index]])
            elif kind == "member":
                param, member = index
                self.uses[key] = WordReader(self, target).read([], ["%s.%s" % (target.params[param], member)])
            elif kind == "element":
                param, k = index
                self.uses[key] = WordReader(self, target).read([], ["%s[%d]" % (target.params[param], k)])
            else:
                use = WordUse()
                for f in self.functions:
                    if f.owner == target:
                        use.merge(WordReader(self, f).read([], [index]))
                # A member a class writes through is written only where the
                # code that runs calls that member: the census says no more
                # than that it may be.
                if use.bits & WRITTEN:
                    use.bits = use.bits & ~WRITTEN | OUT_OF_SIGHT
                # A member that gives it back (`vaddr quad() { return object + 8; }`)
                # hands it to the class's own code.
                if use.bits & RETURNED:
                    use.bits = use.bits & ~RETURNED | OUT_OF_SIGHT
                self.uses[key] = use
        return self.uses[key]

    def site_contract(self, site):
        fn = self.routine_of(site.address, site.target_name)
        return self.contract(fn) if fn is not None else None

    def site_effect(self, site):
        fn = self.routine_of(site.address, site.target_name)
        return self.analyse(fn) if fn is not None and fn.declared is None else None


_walk_events = {}


def walk_events(body, ctx):
    """The events of a routine's walk in text order, and the names its body
    binds to argument words: the same for every walk of one body, whatever
    the literals a helper is followed with."""
    key = (body, ctx)
    if key in _walk_events:
        return _walk_events[key]
    c = re.escape(ctx)
    events, aliases = [], []

    def add(pattern, kind, at_end=False):
        for m in compiled(pattern).finditer(body):
            events.append((m.end() if at_end else m.start(), kind, m))
    # (`&ctx->f12` names the register file, it reads nothing.)
    add(r"(?<!&)\b%s\s*->\s*(r|f)(\d+)\b(\.\w+)?(\s*(?:=(?!=)|[-+*/|&^]=))?" % c, "reg")
    add(r"\b(?:arg_word|arg_float)\s*\(\s*\w+\s*,\s*%s\s*,\s*" % c, "arg")
    add(r"\bstack_arg\s*\(\s*\w+\s*,\s*%s\s*,\s*" % c, "stack_arg")
    # Stack words read through sp itself, or through a copy of it.
    add(r"MEM_\w+\(\s*([^,()]+?)\s*,\s*%s->r29\s*\)" % c, "sp")
    add(r"(?:U32\(\s*%s->r29\s*\)|\b%s->r29\b)\s*\+\s*" % (c, c), "sp")
    for m in re.finditer(r"\b(\w+)\s*=\s*(?:U32\(\s*)?%s->r29\s*\)?\s*;" % c, body):
        add(r"(?<![\w.>])%s\s*\+\s*" % re.escape(m.group(1)), "sp")
    add(r"\bStackFrame\s+\w+\s*[({]\s*%s\b" % c, "frame")
    add(r"\b\w+\.at\(\s*(0[xX][0-9A-Fa-f]+|\d+)\s*\)", "frame_at")
    add(r"\bLOOKUP_FUNC\s*\(", "lookup")
    add(r"[{}]", "brace")
    add(r"\breturn\b", "ret")
    add(r"\b(?:case\b[^:;{}]*[^:]|default\s*):(?!:)", "label")
    add(r"\b(?:break|continue)\s*;", "jump")
    for m in HEAD.finditer(body):
        if m.group(1) not in KEYWORDS and m.group(1) not in ARGUMENT_READS:
            events.append((m.start(), "invoke", m))
    for m in re.finditer(r"\b(?:if|for|while)\s*\(", body):
        close = matching(body, m.end() - 1)
        if not re.match(r"\s*\{", body[close:]):
            events.append((close, "braceless", m))
    add(r"\belse\b(?!\s*(?:\{|if\b))", "braceless", at_end=True)
    for m in re.finditer(r"(?<![\w.>])(\w+)\s*=\s*(?:U32|S32|static_cast<\w+>)?\s*\(?\s*%s\s*->\s*r([4-7])\b\s*\)?\s*[,;)]"
                         % c, body):
        aliases.append((m.group(1), int(m.group(2)) - 4))
    for m in re.finditer(r"(?<![\w.>])(\w+)\s*=\s*arg_word\s*\(\s*\w+\s*,\s*%s\s*,\s*(\d+)\s*\)" % c, body):
        aliases.append((m.group(1), int(m.group(2))))
    events.sort(key=lambda e: e[0])
    _walk_events[key] = (events, aliases)
    return events, aliases


class Analysis:
    """Walks one function body in text order, keeping what each argument register holds."""

    def __init__(self, census, fn, bindings):
        self.census = census
        self.fn = fn
        self.source = fn.source
        self.body = fn.body
        self.bindings = bindings  # parameters given literal values by the caller
        self.ctx = fn.ctx
        self.state = {}
        self.stack_open = False
        self.stack_set = set()
        self.pending = None
        self.effect = Effect()
        self.aliases = {}
        self.objects = set()
        self.blocks = []
        self.deferred = []
        self.sites = []
        self.forwarding = False
        self.pending_bits = 0
        self.must = 0     # v0/f0 set on the path being walked (EVERY where no path reaches)
        self.exits = []   # what `must` was at each return
        self.flow = []    # the open branches, loops, switches and lambdas, innermost last
        self.chain = None # what the branches of an if-chain left, for its else
        self.lambdas = {} # name -> (what a named lambda sets on every path, whether it makes calls)
        self.assigns = 0  # calls whose results have replaced v0/f0 so far
        self.object_class = {}  # objects built on the context -> their class
        self.word_spans = []    # (start, end, k): where the body reads argument word k
        self.word_onward = []   # (k, WordUse): where a helper run on the context, or a callee run with these registers, takes word k
        self.word_names = []    # (k, name, from): an array element that holds word k
        # Names the function declares or assigns: never the constants of the same names.
        self.locals = (set(fn.params) - set(bindings)) | assigned_names(self.body)

    # Registers.
    def reg(self, r):
        return self.state.get(r, INCOMING)

    def read_slot(self, k, integer=True, pos=None, raw=False, as_bits=False):
        e = self.effect
        if k >= 4:
            if not self.stack_open:
                e.reads.read(k)
                if as_bits:
                    e.reads.float_bits |= slot_bit(k)
                if raw:
                    e.reads.raw.add(k)
            elif not raw:
                e.stale.append((pos, k))
            return
        r = k if integer else (F12 if k == 0 else F14)
        state = self.reg(r)
        if state == INCOMING:
            e.reads.read(k, integer)
            if as_bits and integer:
                e.reads.float_bits |= slot_bit(k)
        elif state == GONE:
            e.stale.append((pos, k if integer else 100 + k))

    def set_reg(self, r):
        self.state[r] = SET
        self.effect.sets |= 1 << r

    def clobber(self, how=GONE):
        for r in ARG_REGS:
            self.state[r] = how
        self.effect.calls = True

    def opaque_call(self):
        self.clobber(OPAQUE)
        self.effect.opaque = True
        self.effect.v_state = V0 | F0

    # Values.
    def eval_int(self, expr):
        """An integer expression of literals and known constants, or None."""
        def token(m):
            if m.group(1):
                return "(%d)" % int(m.group(1).replace("'", ""), 0)
            name = m.group(2).split("::")[-1]
            if name in CASTS:
                return ""
            if name in self.bindings:
                return "(%s)" % self.bindings[name]
            v = None if name in self.locals else self.census.constants.value(self.source.rel, name)
            return "?" if v is None else "(%d)" % v
        t = re.sub(r"\b(0[xX][0-9A-Fa-f']+|\d[\d']*)[uUlL]*\b|((?:\w+::)*[A-Za-z_]\w*)(?:<\w+>)?", token, expr)
        if "?" in t or not re.fullmatch(r"[\s0-9+\-*/()<>]*", t) or not t.strip():
            return None
        try:
            return int(eval(t.replace("/", "//"), {"__builtins__": {}}))
        except Exception:
            return None

    def index_values(self, expr, pos):
        """The values an index takes: a constant, or an expression of one loop variable."""
        v = self.eval_int(expr)
        if v is not None:
            return [v]
        names = {n for n in re.findall(r"\b(?!0[xX])[A-Za-z_]\w*\b", expr)
                 if n not in self.bindings and (n in self.locals or self.census.constants.value(self.source.rel, n) is None)}
        names -= CASTS
        if len(names) != 1:
            return None
        var = names.pop()
        window = self.body[max(0, pos - 400):pos]
        loops = list(re.finditer(r"\bfor\s*\(\s*(?:\w+\s+)?%s\s*=\s*([^;]+);([^;]+);" % re.escape(var), window))
        if not loops:
            return None
        lo = self.eval_int(loops[-1].group(1))
        # The loop's bound: the least of the `var < bound` terms it can work out.
        bounds = []
        for term in loops[-1].group(2).split("&&"):
            t = re.fullmatch(r"\s*(?:static_cast<\w+>\()?%s\)?\s*(<=?)\s*(.+?)\s*" % re.escape(var), term)
            b = self.eval_int(t.group(2)) if t else None
            if b is not None:
                bounds.append(b + (1 if t.group(1) == "<=" else 0))
        if lo is None or not bounds or min(bounds) - lo > MAX_WORDS:
            return None
        values = []
        for i in range(lo, min(bounds)):
            v = self.eval_int(re.sub(r"\b%s\b" % re.escape(var), "(%d)" % i, expr))
            if v is None:
                return None
            values.append(v)
        return values

    def word_indices(self, expr, pos):
        values = self.index_values(expr, pos)
        return values if values is not None and all(0 <= v < MAX_WORDS for v in values) else None

    # The walk.
    def run(self):
        if self.ctx is None:
            self.ctx = "\0"  # no context of its own: only its calls are listed
        events, aliases = walk_events(self.body, self.ctx)
        for name, word in aliases:
            self.aliases.setdefault(name, word)
        for pos, kind, m in events:
            self.flush(pos)
            getattr(self, "on_" + kind)(pos, m)
        self.flush(len(self.body) + 1)
        self.exits.append(self.must)  # falling off the end, where a path reaches it
        return self.finish()

    def on_ret(self, pos, m):
        # What the statement sets is set once it has run; a lambda's return
        # ends the lambda, not the routine.
        lam = next((f for f in reversed(self.flow) if f.kind == "lambda"), None)

        def leave():
            (lam.exits if lam is not None else self.exits).append(self.must)
            self.must = EVERY
        self.defer(self.statement_end(pos) + 0.5, leave)

    def defer(self, end, handler):
        self.deferred.append((end, handler))
        self.deferred.sort(key=lambda d: d[0])

    def flush(self, pos):
        while self.deferred and self.deferred[0][0] <= pos:
            self.deferred.pop(0)[1]()

    def statement_end(self, pos):
        depth = 0
        for i in range(pos, len(self.body)):
            ch = self.body[i]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                depth -= 1
                if depth < 0:
                    return i
            elif ch == ";" and depth == 0:
                return i
        return len(self.body)

    # Branches: what a block does to the registers stays inside it, so the
    # code after an if, a loop or a case sees them as they were before it.
    def snapshot(self):
        return dict(self.state), self.stack_open, set(self.stack_set), self.pending, self.pending_bits

    def restore(self, snap):
        self.state, self.stack_open, self.stack_set = dict(snap[0]), snap[1], set(snap[2])
        self.pending, self.pending_bits = snap[3], snap[4]

    def on_brace(self, pos, m):
        if m.group(0) == "{":
            self.blocks.append(self.snapshot())
            self.open_flow(*self.block_kind(pos), pos)
        else:
            if self.blocks:
                self.restore(self.blocks.pop())
            if self.flow:
                self.close_flow(pos + 1)

    def on_label(self, pos, m):
        if self.blocks:
            self.restore(self.blocks[-1])
        if self.flow and self.flow[-1].kind == "switch":
            # Reached from the switch, or falling through from the case above.
            self.must &= self.flow[-1].before
            self.flow[-1].default |= m.group(0).startswith("default")

    def controlled_end(self, pos):
        """The index of the last character of the statement a braceless
        if, loop or else controls: a block, a control statement of its own
        (with its else), or a plain statement up to its `;`."""
        m = re.match(r"\s*", self.body[pos:])
        at = pos + m.end()
        if self.body.startswith("{", at):
            return matching(self.body, at, "{", "}") - 1
        head = re.match(r"(if|for|while|switch)\s*(?:constexpr\s*)?\(|else\b|do\b", self.body[at:])
        if not head:
            return self.statement_end(pos)
        word = head.group(1) or head.group(0)
        if word == "do":
            end = self.controlled_end(at + head.end())
            return self.statement_end(end + 1)  # through `while (...);`
        if word == "else":
            return self.controlled_end(at + head.end())
        end = self.controlled_end(matching(self.body, at + head.end() - 1))
        if word == "if" and re.match(r"\s*else\b", self.body[end + 1:]):
            return self.controlled_end(end + 1 + re.match(r"\s*else\b", self.body[end + 1:]).end())
        return end

    def on_braceless(self, pos, m):
        snap = self.snapshot()
        end = self.controlled_end(pos) + 1
        self.defer(end, lambda: self.restore(snap))
        word = m.group(0) if m.group(0) == "else" else re.match(r"\w+", m.group(0)).group(0)
        self.open_flow(*self.control_kind(word, m.end(), pos), pos)
        # An inner statement's branch closes before the outer one's.
        self.defer(end - 0.25 / len(self.flow), lambda: self.close_flow(end))

    # Results on every path: v0/f0 are set after a branch only where every
    # way through it sets them, and a path that cannot go on (a return, a
    # break, a loop with no way out) sets everything.
    def block_kind(self, pos):
        """(kind, infinite) of the block a `{` opens."""
        base = max(0, pos - 300)
        before = self.body[base:pos].rstrip()
        if re.search(r"\belse$", before):
            return "else", False
        if re.search(r"\bdo$", before):
            return "do", False
        if before.endswith("]"):
            return "lambda", False
        m = re.search(r"\)\s*(?:mutable\s*)?(?:constexpr\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>*&\s]+?)?$", before)
        if not m:
            return "plain", False
        close = base + m.start()
        depth, i = 0, close
        while i >= 0:
            depth += {")": 1, "(": -1}.get(self.body[i], 0)
            if depth == 0:
                break
            i -= 1
        head = self.body[max(0, i - 80):i].rstrip()
        if head.endswith("]"):
            return "lambda", False
        word = re.search(r"\b(if|for|while|switch)(?:\s+constexpr)?$", head)
        return self.control_kind(word.group(1), i + 1, close + 1) if word else ("plain", False)

    def control_kind(self, word, open_end, close):
        if word in ("if", "else", "switch"):
            return word, False
        inner = self.body[open_end:close - 1]
        if word == "for":
            return "loop", re.fullmatch(r"[^;]*;\s*;[^;]*", inner) is not None
        return "loop", inner.strip() in ("true", "1")

    def open_flow(self, kind, infinite, pos):
        f = Flow(kind, self.must, infinite)
        if kind in ("if", "else"):
            f.outs, self.chain = self.chain or [], None
        if kind == "lambda":
            name = re.search(r"\b(\w+)\s*=\s*\[[^\]]*\]\s*(?:\([^()]*\))?[^{};=]*$",
                             self.body[max(0, pos - 200):pos])
            f.name = name.group(1) if name else None
            f.assigns = self.assigns
            self.must = 0  # the lambda's own paths, as it runs when called
        self.flow.append(f)

    def close_flow(self, end):
        f = self.flow.pop()
        if f.kind == "if" and re.match(r"\s*else\b", self.body[end:]):
            self.chain = f.outs + [self.must]
            self.must = f.before
            return
        if f.kind == "if":
            self.must = every(f.outs + [self.must, f.before])
        elif f.kind == "else":
            self.must = every(f.outs + [self.must])
        elif f.kind == "loop":
            self.must = every(f.breaks) if f.infinite else f.before
        elif f.kind == "do":
            self.must = every(f.breaks + [self.must])
        elif f.kind == "switch":
            self.must = every(f.breaks + [self.must] + ([] if f.default else [f.before]))
        elif f.kind == "lambda":
            if f.name:
                self.lambdas[f.name] = (every(f.exits + [self.must]), self.assigns != f.assigns)
            self.must, self.assigns = f.before, f.assigns

    def on_jump(self, pos, m):
        kinds = ("loop", "do", "switch") if m.group(0) == "break" else ("loop", "do")
        target = next((f for f in reversed(self.flow) if f.kind in kinds or f.kind == "lambda"), None)
        if target is not None and target.kind != "lambda":
            if m.group(0) == "break":
                target.breaks.append(self.must)
            self.must = EVERY

    def set_must(self, bit):
        self.must |= bit | bit << OWN

    def assign(self, bits):
        """v0/f0 as a call leaves them (a declared call's are the callee's, not
        the routine's own)."""
        self.must = bits
        self.assigns += 1

    def run_member(self, effects):
        bits = every(e.reads.must for e in effects)
        if any(e.calls for e in effects):
            self.assign(bits)
        else:
            self.must |= bits

    def run_lambda(self, name):
        bits, calls = self.lambdas[name]
        if calls:
            self.assign(bits)
        else:
            self.must |= bits

    # Register and stack accesses.
    def on_reg(self, pos, m):
        kind, n, write = m.group(1), int(m.group(2)), m.group(4)
        compound = write is not None and write.strip() != "="
        if kind == "r" and 4 <= n <= 7 or kind == "f" and n in (12, 14):
            integer = kind == "r"
            k = n - 4 if integer else (0 if n == 12 else 1)
            if write is None or compound:
                if integer and write is None and self.reg(k) == INCOMING:
                    self.word_spans.append((pos, pos + len(m.group(0).rstrip()), k))
                self.read_slot(k, integer, pos, as_bits=integer and FLOAT_BITS_BEFORE.search(
                    self.body[max(0, pos - 40):pos]) is not None)
            if write is not None:
                r = k if integer else (F12 if n == 12 else F14)
                # The value is assigned once the right-hand side has been read.
                self.defer(self.statement_end(m.end()), lambda: self.set_reg(r))
        elif kind == "r" and n in (2, 3) or kind == "f" and n == 0:
            bit = F0 if kind == "f" else V0
            read_bit = V1 if kind == "r" and n == 3 else bit  # what a read of it takes from the last call
            if write is not None and not compound:
                # Set once the right-hand side, and any call in it, has run.
                self.defer(self.statement_end(m.end()) + 0.25, lambda: self.set_must(bit))
                if FORWARD.match(self.body, m.end()):
                    self.forwarding = True
                    self.effect.forwards |= bit
                    return
                self.effect.own_results |= bit
                self.effect.v_state |= bit
                self.pending_bits &= ~read_bit  # no longer the call's result
            elif self.pending is not None and self.pending_bits & read_bit:
                self.pending.uses |= read_bit
        elif kind == "r" and n == 29 and write is not None:
            self.stack_open = True
            self.effect.moves_sp = True

    def argument_list(self, m):
        open_p = self.body.rfind("(", 0, m.end())
        close = matching(self.body, open_p)
        return split_args(self.body[open_p + 1:close - 1])

    def on_arg(self, pos, m, first=0, what="an argument index"):
        """arg_word(rdram, ctx, k): word k; stack_arg's k counts from sp+0x10."""
        args = self.argument_list(m)
        values = self.word_indices(args[2], pos) if len(args) == 3 else None
        if values is None:
            self.effect.reads.undetermined(what + " the census cannot work out")
            return
        bits = self.body.startswith("arg_float", pos)
        if not bits and not self.array_of_words(pos, args[2], first):
            end = matching(self.body, self.body.index("(", pos))
            for k in values:
                if first + k >= 4 and not self.stack_open or first + k < 4 and self.reg(first + k) == INCOMING:
                    self.word_spans.append((pos, end, first + k))
        for k in values:
            self.read_slot(first + k, True, pos, as_bits=bits)

    def array_of_words(self, pos, index, first):
        """`a[i] = arg_word(rdram, ctx, i)`, in a loop or not: each element
        names its word. Whether the read is such an assignment."""
        window = self.body[max(0, pos - 80):pos]
        m = re.search(r"(?<![\w.>])(\w+)\s*\[([^\]]+)\]\s*=\s*$", window)
        if not m:
            return False
        element = self.eval_int(m.group(2))
        if element is not None:
            k = self.eval_int(index)
            if k is not None and 0 <= first + k < MAX_WORDS:
                self.word_names.append((first + k, "%s[%d]" % (m.group(1), element), pos))
            return True
        head = self.body[max(0, pos - 200):pos - (len(window) - m.start())].rstrip().rstrip("{").rstrip()
        loop = re.search(r"\bfor\s*\(\s*(?:\w+\s+)?(\w+)\s*=\s*([^;]+);\s*\1\s*(<=?)\s*([^;]+);[^{;]*\)$", head)
        if not loop:
            return True
        lo, hi = self.eval_int(loop.group(2)), self.eval_int(loop.group(4))
        if lo is None or hi is None or hi - lo > MAX_WORDS:
            return True
        var = re.escape(loop.group(1))
        for i in range(lo, hi + (1 if loop.group(3) == "<=" else 0)):
            k = self.eval_int(re.sub(r"\b%s\b" % var, "(%d)" % i, index))
            element = self.eval_int(re.sub(r"\b%s\b" % var, "(%d)" % i, m.group(2)))
            if k is not None and element is not None and 0 <= first + k < MAX_WORDS:
                self.word_names.append((first + k, "%s[%d]" % (m.group(1), element), pos))
        return True

    def on_stack_arg(self, pos, m):
        self.on_arg(pos, m, 4, "a stack argument index")

    def on_sp(self, pos, m):
        if self.stack_open:
            return  # the routine's own frame
        if m.lastindex:
            text = m.group(1)
        else:
            end = m.end()
            depth = 0
            while end < len(self.body):
                ch = self.body[end]
                if ch in "([{":
                    depth += 1
                elif ch in ")]}" or ch in ",;" and depth == 0:
                    if depth == 0:
                        break
                    depth -= 1
                end += 1
            text = self.body[m.end():end]
        offsets = self.index_values(text, pos)
        if offsets is None:
            self.effect.reads.undetermined("it reads its stack at an offset the census cannot work out")
            return
        # A word read whole through sp: `read_u32(rdram, sp + 0x10)`, `MEM_W(0x10, ctx->r29)`.
        load = re.search(r"\b(?:read_u32|read_s32)\s*\(\s*\w+\s*,\s*$", self.body[max(0, pos - 40):pos])
        start = pos - (len(self.body[max(0, pos - 40):pos]) - load.start()) if load else \
            pos if self.body.startswith("MEM_W", pos) else None
        for off in offsets:
            if 0x10 <= off < 0x10 + 4 * MAX_WORDS:
                if start is not None and off % 4 == 0:
                    self.word_spans.append((start, matching(self.body, self.body.index("(", start)),
                                            4 + (off - 0x10) // 4))
                self.read_slot(4 + (off - 0x10) // 4, True, pos, raw=True)

    def on_frame(self, pos, m):
        self.stack_open = True
        self.stack_set = set()

    def on_frame_at(self, pos, m):
        # A word stored at the new frame's sp+0x10... is a stack argument of
        # the next routine run with the caller's own registers.
        off = int(m.group(1), 0)
        if off >= 0x10 and re.search(r"\b(?:write_u32|write_f32)\s*\(\s*\w+\s*,\s*$", self.body[max(0, pos - 60):pos]):
            self.stack_set.add(4 + (off - 0x10) // 4)

    def on_lookup(self, pos, m):
        close = matching(self.body, m.end() - 1)
        after = re.match(r"\s*\(\s*\w+\s*,\s*%s\s*\)" % re.escape(self.ctx), self.body[close:])
        if after:
            target = self.body[m.end():close - 1]
            self.manual_call(pos, close + after.end(), self.census.resolve_address(target, self.source, self.locals),
                             None, target, looked_up=True)

    # Calls and helpers.
    def on_invoke(self, pos, m):
        name = m.group(1)
        open_p = m.end() - 1
        close = matching(self.body, open_p)
        inner = self.body[open_p + 1:close - 1]
        if name in self.lambdas and not re.search(r"(?:\.|->|::)\s*$", self.body[max(0, pos - 4):pos]):
            self.defer(close, lambda: self.run_lambda(name))
            return
        self.note_piece(pos, name)
        if name not in CALL_FORMS and name not in self.census.wrappers and self.ctx not in inner and \
                not re.search(r"(?:\.|->)\s*$", self.body[max(0, pos - 4):pos]):
            return  # neither a call nor anything handed the context
        args = split_args(inner)
        before = self.body[max(0, pos - 60):pos]
        if re.search(r"(?<![\w:])(?:(?:::)?game::)?fn::\s*$", before) and name in self.census.declared:
            d = self.census.declared[name]
            if d.caller_registers:
                # A hand-written entry runs on the registers its caller left.
                self.manual_call(pos, close, d.address, None, "fn::" + name)
            else:
                self.declared_call(pos, close, d, args)
            return
        member = re.search(r"(\w*)\s*(?:\.|->)\s*$", before)
        # A call of the kit: console memory and a context first.
        ctxish = len(args) >= 2 and (re.fullmatch(r"(?:\w+(?:\.|->))?\w*ctx_?", args[1]) is not None or
                                     re.fullmatch(r"(?:\w+(?:\.|->))?(?:rdram_?|rd|r)", args[0]) is not None)
        wrapper = self.wrapper_for(name, args)
        if wrapper is not None:
            self.wrapper_call(pos, close, wrapper, args)
            return
        if member:
            if self.ctx in args or member.group(1) in self.objects:
                self.defer(close, self.opaque_call)
            cls = self.object_class.get(member.group(1))
            if cls is not None:
                # A member of an object built on the context: what it sets, it sets.
                members = [f for f in self.census.resolve_function(cls + "::" + name, self.source) if f.owner == cls]
                self.census.runs.setdefault(self.fn, set()).update(members)
                effects = [self.census.analyse(f) for f in members]
                if effects:
                    self.defer(close, lambda: self.run_member(effects))
            return
        if name in CALL_FORMS and len(args) >= 3 and ctxish:
            self.call_form(pos, close, name, args)
            return
        if name == "call" and args and not ctxish:
            if self.census.resolve_address(args[0], self.source) != 0 or not re.fullmatch(r"0[xX]?0*", args[0]):
                self.table_call(pos, args)
            return
        if self.ctx not in args or re.search(r"\bStackFrame\s*$", before):
            return
        qualified = re.search(r"((?:\w+::)*)$", before).group(1) + name
        templated = qualified + (re.sub(r"\s+", "", m.group(2)) if m.group(2) else "")
        if qualified.split("::")[-1] in self.census.hook_names or name in self.fn.hook_params:
            return  # a host hook: it leaves the registers as its point names them
        declared_object = re.search(r"\b[A-Z]\w*(?:<[^<>]*>)?\s*$", before)
        if declared_object:
            # An object built on the context: its constructor is followed, its
            # members may run anything.
            self.objects.add(name)
            ctor = re.search(r"\b([A-Z]\w*)(?:<[^<>]*>)?\s*$", before).group(1)
            self.object_class[name] = ctor
            self.helper(close, ctor, None, args)
            self.defer(close, self.opaque_call)
            return
        if len(args) == 2 and args[1] == self.ctx:
            found = self.census.resolve_function(templated, self.source)
            target = [f for f in found if f.routine]
            bare = re.sub(r"^(?:::)?(?:game::)+", "", templated)
            if target or (bare in self.census.table and not found):
                self.manual_call(pos, close, self.census.table.get(bare, 0), target[0] if target else None, templated)
                return
        self.helper(close, templated, m.group(2), args, qualified)

    def note_piece(self, pos, name):
        """Notes the functions a call runs as pieces of this code, whatever
        it hands them: a helper the file sees, a member of its own class or
        of an object whose class the code names, a piece run with the
        caller's registers (`call(rdram, ctx, piece)`). The census of named
        calls follows them, never a routine of the tables."""
        runs = self.census.runs.setdefault(self.fn, set())
        opening = self.body.index("(", pos)

        def words():
            return split_args(self.body[opening + 1:matching(self.body, opening) - 1])
        if name in CALL_FORMS:
            args = words()
            if len(args) >= 3 and re.fullmatch(r"&?\s*[A-Za-z_]\w*", args[2].strip()):
                runs.update(f for f in self.census.resolve_function(args[2].strip(" &"), self.source)
                            if not self.census.table_routine(f))
            return
        before = self.body[max(0, pos - 60):pos]
        if re.search(r"(?:\.|->)\s*$", before):
            member = re.search(r"\b(\w+)\s*(?:\.|->)\s*$", before)
            cls = self.class_of(member.group(1)) if member else None
            if cls:
                runs.update(f for f in self.census.resolve_function(cls + "::" + name, self.source) if f.owner == cls)
            return
        qualified = re.search(r"((?:\w+::)*)$", before).group(1) + name
        if "fn" not in qualified.split("::")[:-1]:
            runs.update(f for f in self.pieces_named(qualified, words) if f is not self.fn)

    def pieces_named(self, qualified, words):
        """The definitions a call by that name (qualified or not) runs, the
        routines of the tables left out; words() gives the call's words."""
        key = ("pieces", self.source.rel, qualified, self.fn.owner)
        if key in self.census.uses:
            return self.census.uses[key]
        name = qualified.split("::")[-1]
        space = qualified.split("::")[-2] if "::" in qualified else None
        found = [f for f in self.census.resolve_function(qualified, self.source) if self.sees(f)]
        if space and space not in self.census.class_fields and all(f.source is self.source for f in found):
            # A helper of one of the kit's namespaces (`heap::alloc`): defined where that namespace opens.
            found = [f for f in self.census.by_name.get(name, ())
                     if re.search(r"\bnamespace\s+%s\b" % re.escape(space), f.source.text)] or found
        if not found and not space:
            # A helper of the folder's kit declared in a header of another name: the
            # one definition of that name and word count in the folder.
            count = len(words())
            kin = [f for f in self.census.by_name.get(name, ())
                   if f.owner is None and f.source.dir == self.source.dir and len(f.params) == count]
            if len(kin) == 1:
                return kin  # (the count is the call's own: not kept for other calls)
        if self.fn.owner and not space:
            found += [f for f in self.census.resolve_function(self.fn.owner + "::" + name, self.source)
                      if f.owner == self.fn.owner]
        found = [f for f in found if not self.census.table_routine(f)]
        self.census.uses[key] = found
        return found

    def sees(self, f):
        """Whether a definition is one this file can call: its own, one of a
        file it includes, or one beside a header it includes."""
        key = ("sees", self.source.rel)
        if key not in self.census.uses:
            visible = self.census.constants.visible(self.source.rel)
            self.census.uses[key] = (set(visible), {stem(r) for r in visible})
        files, stems = self.census.uses[key]
        return f.source is self.source or f.source.rel in files or stem(f.source.rel) in stems

    def class_of(self, name):
        """The class of an object the code declares or is handed by name
        (`const Piece& piece`, `Piece piece(...)`), or None."""
        key = ("class_of", id(self.fn), name)
        if key not in self.census.uses:
            found = None
            pattern = r"\b([A-Z]\w*)(?:<[^<>]*>)?\s*(?:const\s*)?[&*]?\s*%s\s*(?:[,)({=;]|$)" % re.escape(name)
            for text in self.fn.param_texts + [self.body]:
                m = re.search(pattern, text)
                if m and m.group(1) in self.census.class_fields:
                    found = m.group(1)
                    break
            self.census.uses[key] = found
        return self.census.uses[key]

    def wrapper_for(self, name, args):
        """The call wrapper a use of a name stands for: one the file can see,
        with no rdram or context among the words it is given."""
        cands = self.census.wrappers.get(name)
        if not cands or self.ctx in args or any(re.fullmatch(r"\w*ctx_?|rdram_?", a) for a in args[:2]):
            return None
        visible = set(self.census.constants.visible(self.source.rel))
        stems = {stem(r) for r in visible}
        for w in cands:
            if w.source.rel in visible or stem(w.source.rel) in stems:
                if len(args) >= len(w.params):
                    return w
        return None

    def wrapper_call(self, pos, close, w, args):
        bound = dict(zip(w.params, args))
        site = CallSite(self.fn, pos, "call_address" if w.form == "call_address" else "call", "")
        target = bound.get(w.target.strip(), w.target)
        source = self.source if w.target.strip() in bound else w.source
        if w.form == "call_address":
            site.target_text = target
            site.address = self.census.resolve_address(target, source, self.locals if source is self.source else ())
        else:
            saved, self.source = self.source, source
            self.resolve_callee(site, target)
            self.source = saved
        words = [bound.get(t, "") if t in bound else "" for t in w.before] + args[len(w.params):] + \
                [bound.get(t, "") for t in w.after]
        site.words = len(words)
        site.ints = (1 << min(len(words), 4)) - 1
        site.arg_texts = words
        site.mark_literals()
        if self.value_used(pos, close):
            site.uses = V0
        self.sites.append(site)

        self.defer(close, lambda: self.returned_from(site))

    def helper(self, close, name, template_args, args, plain=None):
        helpers = [h for h in (self.census.resolve_function(name, self.source) or
                               (self.census.resolve_function(plain, self.source) if plain else []))
                   if h is not self.fn and not h.routine]
        self.census.runs.setdefault(self.fn, set()).update(helpers)
        if not helpers:
            # Code the census cannot read, handed the context: with arguments
            # of its own it only makes calls; handed the registers alone it
            # may read any of them.
            if len(args) == 2 and args[1] == self.ctx:
                self.effect.reads.undetermined("it runs %s with its own registers, and the census cannot read that" %
                                               name)
            self.defer(close, self.opaque_call)
            return
        effects = []
        for h in helpers:
            bindings = {}
            if template_args and h.template:
                names = re.findall(r"(\w+)\s*(?:,|$)", h.template)
                bindings.update(zip(names, (a.strip() for a in template_args[1:-1].split(","))))
            for p, a in zip(h.params, args):
                # Only the values that can pick argument words matter.
                if not p or p in (h.ctx, h.rdram) or p not in h.index_names:
                    continue
                v = self.eval_int(a)
                if v is not None:
                    bindings[p] = str(v)
            effects.append(self.census.analyse(h, tuple(sorted(bindings.items()))))
            # Words the helper gives back in a record: `const Args a = read_args(rdram, ctx); ... a.out`.
            record = self.census.fields_of(h.returns or "", h.source)
            for k, use in self.census.analyse(h).word_uses.items():
                incoming = k < 4 and self.reg(k) == INCOMING or k >= 4
                for index in use.fields:
                    if record and index < len(record) and incoming:
                        self.returned_record(k, close, record[index], h.returns)
                # A word the helper gives back as its value (`vaddr arg(ctx) { return U32(ctx->r4); }`):
                # the call's value is a spelling of the word.
                if use.given and incoming:
                    self.word_spans.append((self.call_start(close), close, k))
        self.defer(close, lambda: [self.absorb(e, close) for e in effects])

    def call_start(self, close):
        """Where the call that ends at close starts: its name (qualified), or its bracket."""
        start, depth = close - 1, 0
        for i in range(close - 1, -1, -1):
            depth += {")": 1, "(": -1}.get(self.body[i], 0)
            if depth == 0:
                start = i
                break
        name = re.search(r"(?:\w+::)*\w+\s*$", self.body[max(0, start - 80):start])
        return start - (len(name.group(0)) if name else 0)

    def returned_record(self, k, close, field, cls):
        """Word k comes back from the call that ends at close as member `field` of a record of class cls."""
        start = self.call_start(close)
        member = re.match(r"\s*\.\s*%s\b" % re.escape(field), self.body[close:])
        if member:
            self.word_spans.append((start, close + member.end(), k))
            return
        held = re.search(r"(?<![\w.>])(\w+)\s*=\s*$", self.body[max(0, start - 120):start])
        if held:
            self.word_names.append((k, "%s.%s" % (held.group(1), field), close))
            # The record's own members may follow it too (`slot.set_user(v)`).
            if cls and self.census.local_use(self.census.onward_use("field", cls, field))[0] & FOLLOWS:
                use = WordUse()
                use.onward.add(("field", cls, field))
                self.word_onward.append((k, use))

    def absorb(self, e, pos):
        r = e.reads
        for k, use in e.word_uses.items():
            if k < 4 and self.reg(k) == INCOMING or k >= 4 and not self.stack_open:
                self.word_onward.append((k, use))
        for k in range(min(r.words, 4)):
            if r.ints & slot_bit(k):
                self.read_slot(k, True, pos, as_bits=bool(r.float_bits & slot_bit(k)))
            if k < 2 and r.floats & slot_bit(k):
                self.read_slot(k, False, pos)
        for k in sorted(r.stack):
            self.read_slot(k, True, pos, raw=k in r.raw, as_bits=bool(r.float_bits & slot_bit(k)))
        if not r.complete and not self.stack_open:
            self.effect.reads.undetermined(r.why)
        if e.calls:
            self.assign(e.reads.must)
        else:
            self.must |= e.reads.must
        self.effect.forwards |= e.forwards
        for r_ in ARG_REGS:
            if e.sets & (1 << r_):
                self.set_reg(r_)
        if e.calls:
            self.clobber(OPAQUE if e.opaque else GONE)
        if e.moves_sp:
            self.stack_open = True
            self.effect.moves_sp = True
        self.effect.own_results |= e.own_results
        if e.calls or e.own_results:
            self.effect.v_state = e.v_state
        self.effect.opaque |= e.opaque
        self.effect.calls |= e.calls

    def call_form(self, pos, close, form, args):
        site = CallSite(self.fn, pos, form, "")
        target, words = args[2], args[3:]
        if form in ("call_address", "call_address_float"):
            site.target_text = target
            site.address = self.census.resolve_address(target, self.source, self.locals)
        else:
            self.resolve_callee(site, target)
        if form in ("call", "call_address"):
            site.words, site.ints, site.arg_texts = len(words), (1 << min(len(words), 4)) - 1, words
        elif form in ("call_float", "call_address_float"):
            site.words, site.floats, site.arg_texts = len(words), (1 << len(words)) - 1, [""] * len(words)
        elif form == "call_with_float_pair":
            site.words, site.floats, site.ints = len(words), 3, (1 << min(len(words), 4)) - 1
            site.arg_texts = ["", ""] + words[2:]
        else:
            n = self.count_of(words[1] if len(words) > 1 else "")
            site.words = -1 if n is None else n
            if n is not None:
                site.ints = (1 << min(n, 4)) - 1
                site.arg_texts = self.array_items(words[0]) or [""] * n
        if any(w.endswith("...") for w in words):
            site.words = -1  # forwards a parameter pack
        # Registers the caller set itself just before a call that passes words only.
        if site.words >= 0:
            if form in ("call", "call_address", "call_function"):
                for r, k in ((F12, 0), (F14, 1)):
                    if self.reg(r) in (SET, OPAQUE):
                        site.floats |= slot_bit(k)
                        site.words = max(site.words, k + 1)
            for r in range(site.words, 4):
                if self.reg(r) == SET:
                    site.ints |= slot_bit(r)
                    site.words = r + 1
        site.mark_literals()
        if self.value_used(pos, close):
            site.uses |= F0 if form in ("call_float", "call_address_float") else V0
        self.sites.append(site)

        self.defer(close, lambda: self.returned_from(site))

    def returned_from(self, site):
        """The registers once a call by a kit form returns: a0-a3, f12 and
        f14 hold nothing of the caller's, v0/f0 what the callee gives."""
        self.clobber()
        self.pending = site
        self.pending_bits = V0 | F0 | V1
        c = self.census.site_contract(site)
        self.effect.v_state = c.results if c is not None else V0 | F0
        # What the last call leaves counts only where its declaration gives it.
        d = self.census.declared_at.get(site.address)
        self.assign(d.results if d is not None else 0)

    def declared_call(self, pos, close, d, args):
        """A call through a routine's declaration (fn::name): its words are
        the declaration's, in the registers its kinds name."""
        site = CallSite(self.fn, pos, "declared", "fn::" + d.name)
        site.address = d.address
        site.target_name = d.name
        words = args[2:]
        site.words = len(words)
        site.arg_texts = words
        site.floats = d.float_regs
        site.ints = ((1 << min(len(words), 4)) - 1) & ~d.float_regs
        site.mark_literals()
        if self.value_used(pos, close):
            site.uses = d.results
        self.sites.append(site)
        self.defer(close, lambda: self.returned_from(site))

    def value_used(self, pos, close):
        """Whether the value of the call spanning pos..close is used: not a
        statement of its own, not v0 handed on to the caller."""
        before = self.body[:pos].rstrip()
        # (The patterns look at the last words only: anchored at the end of
        # the whole text, they would scan all of it at every call.)
        split = max(0, len(before) - 200)
        head, tail = before[:split], before[split:]
        tail = re.sub(r"(?:(?:::)?game::)$", "", tail).rstrip()
        tail = re.sub(r"(?:\b\w+\s*(?:\.|->)\s*)$", "", tail).rstrip()  # the object of a member call
        before = (head + tail).rstrip()
        statement = (not before or before[-1] in ";{}:" or before.endswith("else") or before.endswith("(void)") or
                     before[-1] == ")" and self.closes_control(before) or
                     before[-1] == "," and self.statement_level(before))
        forwarded = self.forwarding or (re.search(r"\breturn\s*$", before) and not self.fn.routine)
        self.forwarding = False
        after = self.body[close:].lstrip()
        # A branch of a conditional that is a statement of its own.
        branch = (before[-1:] == "?" and after[:1] == ":" or
                  before[-1:] == ":" and before[-2:] != "::" and after[:1] == ";" and "?" in before[before.rfind(";"):])
        return not (statement and after[:1] in (";", ",")) and not branch and not forwarded

    def statement_level(self, before):
        """Whether a comma ending `before` is the comma operator of a statement."""
        depth = 0
        for i in range(len(before) - 1, -1, -1):
            c = before[i]
            if c in ")]}":
                depth += 1 if c != "}" or depth > 0 else 0
                if c == "}" and depth == 0:
                    return True
            elif c in "([{":
                if depth == 0:
                    return False
                depth -= 1
            elif c in ";:" and depth == 0:
                return True
        return True

    def closes_control(self, before):
        depth = 0
        for i in range(len(before) - 1, -1, -1):
            if before[i] == ")":
                depth += 1
            elif before[i] == "(":
                depth -= 1
                if depth == 0:
                    return bool(re.search(r"\b(?:if|for|while|switch)\s*$", before[:i]))
        return False

    def count_of(self, count_text):
        v = self.eval_int(count_text)
        if v is not None:
            return v
        m = re.fullmatch(r"(?:std::)?size\(\s*(\w+)\s*\)", count_text.strip())
        if not m:
            return None
        mm = re.search(r"\b%s\s*\[\s*(\w+)\s*\]" % re.escape(m.group(1)), self.body)
        if mm:
            return self.eval_int(mm.group(1))
        items = self.array_items(m.group(1))
        return len(items) if items is not None else None

    def array_items(self, name):
        m = re.search(r"\b%s\s*\[\s*\w*\s*\]\s*=?\s*\{" % re.escape(name.strip()), self.body)
        if not m:
            return None
        close = matching(self.body, m.end() - 1, "{", "}")
        return split_args(self.body[m.end():close - 1])

    def resolve_callee(self, site, target):
        t = target.strip()
        m = re.fullmatch(r"LOOKUP_FUNC\((.*)\)", t)
        if m:
            site.target_text = m.group(1).strip()
            site.address = self.census.resolve_address(m.group(1), self.source, self.locals)
            return
        site.target_text = t
        m = re.fullmatch(r"&?\s*((?:::)?(?:\w+::)*\w+(?:<[^<>]*>)?)", t)
        if m:
            name = re.sub(r"^(?:::)?(?:game::)+", "", re.sub(r"\s+", "", m.group(1)))
            if name in self.census.table:
                site.address = self.census.table[name]
                site.target_name = name
            elif any(f.routine for f in self.census.by_name.get(name.split("::")[-1], [])):
                site.target_name = name.split("::")[-1]
            elif self.source.rel.startswith("host/"):
                site.address = self.census.resolve_address(t, self.source, self.locals)

    def table_call(self, pos, args):
        site = CallSite(self.fn, pos, "table", args[0])
        site.address = self.census.resolve_address(args[0], self.source, self.locals)
        site.words = len(args) - 1
        site.ints = (1 << min(site.words, 4)) - 1
        # Only a row's n(value) words are constants.
        site.arg_texts = [a[2:-1] if re.fullmatch(r"n\(.*\)", a) else "" for a in args[1:]]
        site.mark_literals()
        self.sites.append(site)

    def manual_call(self, pos, end, address, target_fn, text, looked_up=False):
        """A routine run with the registers as the caller left them."""
        site = CallSite(self.fn, pos, "registers", text)
        site.address = address
        site.looked_up = looked_up
        if target_fn is not None:
            site.target_name = target_fn.name

        def done():
            for r in (0, 1, 2, 3):
                if self.reg(r) in (SET, OPAQUE):
                    site.ints |= slot_bit(r)
                    site.words = max(site.words, r + 1)
            for r, k in ((F12, 0), (F14, 1)):
                if self.reg(r) in (SET, OPAQUE):
                    site.floats |= slot_bit(k)
                    site.words = max(site.words, k + 1)
            for k in self.stack_set:
                site.words = max(site.words, k + 1)
            if self.reg(0) == OPAQUE:
                site.words = -1
            # What the callee reads of the caller's incoming words, the
            # caller passes on: they are its own arguments too.
            c = self.census.site_contract(site)
            callee_fn = self.census.routine_of(site.address, site.target_name)
            if c is not None and callee_fn is not None:
                # The callee takes the caller's own words where it reads registers the caller left as they came.
                for k in range(c.words):
                    if k < 4 and c.ints & slot_bit(k) and self.reg(k) == INCOMING or \
                            k >= 4 and k in c.stack and not self.stack_open:
                        use = WordUse()
                        use.onward.add(("code", callee_fn, k))
                        self.word_onward.append((k, use))
            elif looked_up and not address:
                # A routine known only at run time gets the caller's incoming words as they came.
                for k in (0, 1, 2, 3):
                    if self.reg(k) == INCOMING:
                        use = WordUse()
                        use.onward.add(("run_time", 0, 0))
                        self.word_onward.append((k, use))
            if c is not None and site.words >= 0:
                for k in range(min(c.words, 4)):
                    if c.ints & slot_bit(k) and self.reg(k) == INCOMING:
                        self.read_slot(k, True, pos)
                        site.ints |= slot_bit(k)
                        site.words = max(site.words, k + 1)
                    if k < 2 and c.floats & slot_bit(k) and self.reg(F12 if k == 0 else F14) == INCOMING:
                        self.read_slot(k, False, pos)
                        site.floats |= slot_bit(k)
                        site.words = max(site.words, k + 1)
                if not self.stack_open and c.words > 4:
                    for k in sorted(c.stack):
                        self.read_slot(k, True, pos, raw=k in c.raw)
                    site.words = max(site.words, c.words)
                # Inside a frame the caller opened, the callee's unknown stack
                # reads are of that frame: they say nothing of the arguments.
                if not c.complete and not self.stack_open:
                    self.effect.reads.undetermined(c.why)
            self.sites.append(site)
            callee = self.census.site_effect(site)
            if callee is None or callee.calls or callee.opaque:
                self.clobber()
            else:
                for r in ARG_REGS:
                    if callee.sets & (1 << r):
                        self.state[r] = SET
            self.pending = site
            self.effect.v_state = c.results if c is not None else V0 | F0
            # A piece that makes no call of its own leaves v0/f0 as it sets
            # them or found them; else the call's declaration says.
            d = self.census.declared_at.get(address) or self.census.declared.get(site.target_name or "")
            piece = self.census.routine_of(address, site.target_name)
            piece = self.census.analyse(piece) if piece is not None else None
            if piece is not None and not piece.calls and not piece.opaque:
                self.must |= piece.reads.must
            else:
                self.assign(d.results if d is not None else 0)
        self.defer(end, done)

    def finish(self):
        e = self.effect
        if e.opaque:
            e.v_state = V0 | F0
        e.reads.results = e.own_results | e.v_state
        e.reads.must = every(self.exits) if self.exits else 0
        # Argument words stored or read through, here or by a callee handed them.
        for var, k in self.aliases.items():
            through = r"\b(?:%s)\s*\(\s*\w+\s*,\s*%s\b\s*[,+)]"
            if re.search(through % ("|".join(STORES), re.escape(var)), self.body):
                e.reads.writes |= slot_bit(k)
                e.reads.derefs |= slot_bit(k)
            if re.search(through % ("|".join(LOADS), re.escape(var)), self.body):
                e.reads.derefs |= slot_bit(k)
            if re.search(r"\b(?:bits_float|bit_cast\s*<\s*float\s*>)\s*\(\s*%s\s*\)" % re.escape(var), self.body):
                e.reads.float_bits |= slot_bit(k)
        for site in self.sites:
            c = self.census.site_contract(site)
            if c is None or not (c.writes or c.derefs):
                continue
            for k, t in enumerate(site.arg_texts):
                if t.strip() in self.aliases:
                    if c.writes & slot_bit(k):
                        e.reads.writes |= slot_bit(self.aliases[t.strip()])
                    if c.derefs & slot_bit(k):
                        e.reads.derefs |= slot_bit(self.aliases[t.strip()])
        e.aliases = dict(self.aliases)
        e.site_list = list(self.sites)
        e.word_uses = {}
        by_word = {}
        for start, end, k in self.word_spans:
            by_word.setdefault(k, ([], []))[0].append((start, end))
        for k, name, after in self.word_names:
            by_word.setdefault(k, ([], []))[1].append((name, after))
        for k, (spans, names) in by_word.items():
            e.word_uses[k] = self.census.read_word(self.fn, tuple(spans), tuple(names))
        for k, use in self.word_onward:
            e.word_uses.setdefault(k, WordUse()).merge(use)
        for site in self.sites:
            self.census.sites.setdefault((site.fn.source.rel, site.fn.start, site.pos, site.fn.line), site)
        for pos, slot in e.stale:
            self.census.stale.setdefault((self.fn.source.rel, self.fn.line_at(pos) if pos is not None else self.fn.line,
                                          self.fn.name, slot), True)
        return e


# --- the checks both ways ----------------------------------------------------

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


def ternary_branches(text):
    """The two names a `cond ? a : b` chooses between, or none."""
    m = re.fullmatch(r"[^?]*\?\s*&?\s*((?:::)?[\w:]+)\s*:\s*&?\s*((?:::)?[\w:]+)\s*", text)
    return [re.sub(r"^(?:::)?(?:game::)+", "", n) for n in m.groups()] if m else []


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


# A routine called by its declaration, or handed on by it (`pick(c, fn::a,
# fn::b)`, a helper's RoutineOf parameter, a table of handlers): called
# through the dispatch.
HANDED_ROUTINE = re.compile(r"(?<![\w:])(?:(?:::)?game::)?fn::(\w+)\b(?!\s*(?:\.|::|<))")


def handed_routines(census, text):
    return {census.declared[m.group(1)].address for m in HANDED_ROUTINE.finditer(text) if m.group(1) in census.declared}


def file_scope_tables(census):
    """{file: {name: (addresses, functions)}}: the constants and tables
    outside any function that hold routines by their declarations, or
    functions of the file by name (a table of handlers)."""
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
        for m in re.finditer(r"\b(\w+)\s*(?:\[[^\]]*\])?\s*(?:=\s*)?\{", text):
            if re.search(r"\b(?:namespace|struct|class|union|enum)\s*$", text[max(0, m.start() - 12):m.start()]) or \
                    m.group(1) in ("namespace", "extern"):
                continue  # a scope, not a table
            close = matching(text, m.end() - 1, "{", "}")
            inside = text[m.end():close]
            held = handed_routines(census, inside) if "fn::" in inside else set()
            named = {f for n in re.findall(r"(?<![\w.>:])&?\s*(\w+)\b", inside) for f in local.get(s, {}).get(n, ())}
            if held or named:
                entry = out.setdefault(s.rel, {}).setdefault(m.group(1), (set(), set()))
                entry[0].update(held)
                entry[1].update(named)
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
    for fn in census.functions:
        handed = handed_routines(census, fn.body)
        # A routine looked up by its declaration and run later (`recomp_func_t* q = LOOKUP_FUNC(fn::x.address)`).
        handed |= {census.declared[m.group(1)].address for m in LOOKED_UP.finditer(fn.body)
                   if m.group(1) in census.declared}
        pieces = set(census.runs.get(fn, ()))
        visible = set(census.constants.visible(fn.source.rel))
        for name in set(re.findall(r"(?<![\w.>:])(\w+)\b(?!\s*[(<])", fn.body)):
            pieces.update(f for f in local.get(fn.source, {}).get(name, ()) if f is not fn)
            if name in members:
                # An object of a class the code names: its members may run (a
                # constructor, a destructor, an override reached through its base).
                pieces.update(f for f in members[name] if f.source is fn.source or f.source.rel in visible)
            if name in scoped.get(fn.source.rel, {}):
                held, named = scoped[fn.source.rel][name]
                handed |= held
                pieces |= named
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
            memo[fn] = out
        return memo[fn]
    reach.runs = runs  # (for reading what the census followed)
    return reach


def named_calls(census, path):
    """(list line, caller, callee, the caller's routine, whether its code
    reaches the callee through the dispatch) for each "caller callee" line of
    the list of calls the routines' descriptions name."""
    reach = reached_routines(census)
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


# --- the output -------------------------------------------------------------

def slot_text(k):
    """A word's place in the console's convention: a0-a3, then sp+0x10..."""
    return "a%d" % k if k < 4 else "sp+0x%X" % (0x10 + 4 * (k - 4))


def c_string(text):
    return '"%s"' % " ".join(text.split()).replace("\\", "").replace('"', "'")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--game", required=True)
    parser.add_argument("--library", action="append", default=[])
    parser.add_argument("--host", action="append", default=[])
    # Tests and benchmarks: only their constants are read, for the RESTATED rows.
    parser.add_argument("--tests", action="append", default=[])
    # "caller callee" a line: the calls the routines' descriptions name.
    parser.add_argument("--named-calls")
    a = parser.parse_args()
    # Paths are named from the folder that holds the game's sources.
    top = os.path.dirname(os.path.abspath(a.game))
    sources = [Source(top, path) for path in source_files([a.game] + a.library + a.host)]
    census = Census(sources, os.path.abspath(os.path.join(a.game, "include")))
    census.collect()
    rows = []
    listed = set()
    for fn, address in ((f, a) for f in census.functions if f.routine for a in census.all_addresses.get(f.name, [0])):
        if (fn.name, address) in listed:
            continue
        listed.add((fn.name, address))
        code = census.analyse(fn).reads
        c = fn.declared or code
        origin = "declared" if fn.declared else ("code" if code.complete else "undetermined")
        rows.append("ROUTINE(0x%08Xu, %s, %s, %d, %d, %d, %d, %d, %d, %d, Origin::%s, %d, %d, %d, %d, %d, %s)\n" % (
            address, c_string(fn.name), c_string(fn.source.rel), fn.line, c.words, c.floats, c.ints, c.results,
            c.writes, c.derefs | c.writes | (code.derefs if fn.declared else 0), origin, 1 if c.variadic else 0, code.words if code.complete else -1, code.floats, code.results,
            1 if code.complete else 0, c_string(code.why)))
    for fn in census.functions:
        census.analyse(fn)
    # Each declaration beside what its routine's code shows.
    for d in sorted(census.declared_at.values(), key=lambda d: d.address):
        fn = census.routine_of(d.address, d.name)
        code = census.analyse(fn).reads if fn is not None else Contract()
        # The runtime's replacements read their words through helpers of
        # their own: only the game's code is read against its declarations.
        # A hand-written entry reads whatever registers its caller left: no
        # count of words holds for it.
        known = (fn is not None and code.complete and fn.declared is None and fn.source.rel.startswith("game/") and
                 not d.caller_registers)
        float_kinds = d.mask("float_bits", "float_reg")
        address_kinds = d.mask("ptr", "ptr_or_null", "out", "out_or_null")
        rows.append("DECL(0x%08Xu, %s, %s, %d, %s, %s, %d, %d, %d, %d, %d, Given::%s, %s, %d, %d, %d, %d, %d, %d, %d, %d)\n" % (
            d.address, c_string(d.name), c_string(d.source.rel), d.line, c_string(d.signature),
            c_string(fn.source.rel if fn else ""), fn.line if fn else 0, len(d.kinds), d.float_regs, float_kinds,
            address_kinds, d.result, c_string(",".join(d.names)), 1 if known else 0, code.words, code.floats,
            code.float_bits, code.derefs, code.results, code.must, 1 if fn is not None and re.sub(r"[{}\s]", "", fn.body) == "" else 0))
    for site in census.sites.values():
        c = census.site_contract(site)
        if c is not None and c.count_word >= 0 and c.count_word < len(site.arg_texts):
            n = literal_value(site.arg_texts[c.count_word]) if site.arg_texts[c.count_word] else None
            site.needed = c.words + n if n is not None else 0
        rows.append("CALL(%s, %d, %s, 0x%08Xu, %s, Form::%s, %d, %d, %d, %d, %d, %d, %d)\n" % (
            c_string(site.fn.source.rel), site.fn.line_at(site.pos), c_string(site.fn.name), site.address,
            c_string(site.target_text), site.form, site.words, site.floats, site.ints, site.uses, site.literals,
            site.float_words, site.needed))
    for (rel, line, name, slot) in sorted(census.stale):
        # (The host's hook bodies set and read the registers of the hook point they run at.)
        if not rel.startswith("host/"):
            rows.append("STALE(%s, %d, %s, %d)\n" % (c_string(rel), line, c_string(name), slot))
    for d, k, how, write in census.word_verdicts():
        rows.append("WORD(0x%08Xu, %d, %s, Kind::%s, Reach::%s, Write::%s)\n" % (
            d.address, k, c_string(slot_text(k)), d.kinds[k] if d.kinds[k] in ADDRESS_KINDS else "integer", how, write))
    for site, d, register in result_reads(census):
        rows.append("RESULT_READ(%s, %d, %s, 0x%08Xu, %s)\n" % (
            c_string(site.fn.source.rel), site.fn.line_at(site.pos), c_string(site.fn.name), d.address, c_string(register)))
    seen = set()
    for rel, line, caller, address, how in bypasses(census) + host_address_calls(census):
        if (rel, line, address) not in seen:
            seen.add((rel, line, address))
            rows.append("BYPASS(%s, %d, %s, 0x%08Xu, How::%s)\n" % (c_string(rel), line, c_string(caller), address, how))
    test_sources = [Source(top, path) for path in source_files(a.tests)]
    for rel, line, what, address, register in fake_faults(census, test_sources):
        rows.append("FAKE(%s, %d, FakeFault::%s, 0x%08Xu, %s)\n" % (c_string(rel), line, what, address, c_string(register)))
    installs = {}
    for path in source_files(a.host):
        text = strip(open(path, encoding="utf-8").read())
        for m in re.finditer(r"\b(\w+)\s*\.\s*install\s*\(\s*(?!nullptr\b)|\bhooks::(\w+)\b", text):
            installs.setdefault(m.group(1) or m.group(2), "%s:%d" % (os.path.relpath(os.path.abspath(path), top).replace(os.sep, "/"),
                                                       text.count("\n", 0, m.start()) + 1))
    for name, rel, line in census.hooks:
        rows.append("HOOK(%s, %s, %d, %s)\n" % (c_string(name), c_string(rel), line, c_string(installs.get(name, ""))))
    # Constants that restate a declared routine's entry address. A list row
    # is the routine's own where its declaration is made from that list.
    for source in test_sources:
        census.constants.read(source, rows=True)
    for s, line, name, value, list_row in census.constants.named:
        d = census.declared_at.get(value)
        if d is None or s.rel.startswith("runtime/") or (list_row and d.source is s):
            continue
        rows.append("RESTATED(%s, %d, %s, 0x%08Xu, %s)\n" % (c_string(s.rel), line, c_string(name), value,
                                                         c_string(d.name)))
    for number, caller, callee, d, fn, target, reached in named_calls(census, a.named_calls) if a.named_calls else ():
        rows.append("NAMED(%d, %s, %s, %s, %d, 0x%08Xu, 0x%08Xu, %d)\n" % (
            number, c_string(caller), c_string(callee), c_string(fn.source.rel if fn else ""), fn.line if fn else 0,
            d.address if d else 0, target.address if target else 0, 1 if reached else 0))
    content = "// Generated by scripts/list_call_contracts.py; do not edit.\n" + "".join(rows)
    try:
        with open(a.out, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(a.out, "w", encoding="utf-8") as f:
        f.write(content)


if __name__ == "__main__":
    main()
