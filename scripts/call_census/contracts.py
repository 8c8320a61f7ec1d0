"""A routine's contract: the argument words it reads (a0-a3, f12 and f14,
stack words), what it gives (v0, f0) and which words it writes through, read
from its code (the walk) or from its declaration, and the words each call
passes."""
import os

from call_census.reading import c_string, literal_value, re, split_args, strip
from call_census.reading import source_files

V0, F0 = 1, 2
V1 = 4  # a call's uses: v1 read after it (a 64-bit result's low word)
OWN = 2  # v0/f0 shifted by OWN: set by the routine's own code, not left by a call
EVERY = (V0 | F0) * 5  # what a path that never goes on "sets": it takes nothing from the paths that do
F12, F14 = 16, 17
ARG_REGS = (0, 1, 2, 3, F12, F14)
INCOMING, SET, GONE, OPAQUE = range(4)
MAX_WORDS = 64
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
# `ctx->r2 = call(...)`: v0 handed on from a call, not read.
FORWARD = re.compile(r"\s*(?:(?:U32|S32|reg_of|static_cast<\w+>)\s*\(\s*)*(?:(?:::)?game::)?"
                     r"(?:call|call_address|call_function|call_float|call_address_float|call_with_float_pair)\s*\(")
# A register read as a float's bits: `bits_float(ctx->r5)`, `bit_cast<float>(U32(ctx->r6))`.
FLOAT_BITS_BEFORE = re.compile(r"\b(?:bits_float|bit_cast\s*<\s*float\s*>)\s*\(\s*(?:U32\s*\(\s*)?$")
DECLARATION = re.compile(r"\s*//\s*contract:\s*(.*)$")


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
BEHIND = re.compile(r"OutTo(OrNull)?<(.+)>")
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
        self.behind = {}  # word -> what its declaration names behind it (OutTo's argument)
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
            behind = BEHIND.fullmatch(words[0])
            if behind:
                # What lies behind an address word it writes through: OutTo<float[3]>.
                self.behind[len(self.kinds)] = behind.group(2)
                self.kinds.append("out_or_null" if behind.group(1) else "out")
            else:
                self.kinds.append(WORD_KINDS.get(words[0], "unknown:" + words[0]))
            self.names.append(words[1] if len(words) > 1 else "")
        self.float_regs = sum(slot_bit(k) for k, kind in enumerate(self.kinds[:2]) if kind == "float_reg")

    def mask(self, *kinds):
        return sum(slot_bit(k) for k, kind in enumerate(self.kinds) if kind in kinds)


DECLARED = re.compile(r"::game::Routine\s*<\s*([^,<>]+?)\s*,")


def routine_rows(census):
    """A ROUTINE row for each routine of the tables: its contract, declared
    or read from its code, beside what its code shows."""
    rows, listed = [], set()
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
    return rows


def call_rows(census):
    """A DECL row for each declaration beside what its routine's code shows,
    a CALL row for each call with the words it passes, a STALE row for each
    argument word read that is no longer the routine's argument."""
    rows = []
    for fn in census.functions:
        census.analyse(fn)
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
    return rows


def hook_rows(census, host_roots, top):
    """A HOOK row for each host hook slot, with where the host installs it."""
    installs = {}
    for path in source_files(host_roots):
        text = strip(open(path, encoding="utf-8").read())
        for m in re.finditer(r"\b(\w+)\s*\.\s*install\s*\(\s*(?!nullptr\b)|\bhooks::(\w+)\b", text):
            installs.setdefault(m.group(1) or m.group(2), "%s:%d" % (os.path.relpath(os.path.abspath(path), top).replace(os.sep, "/"),
                                                       text.count("\n", 0, m.start()) + 1))
    return ["HOOK(%s, %s, %d, %s)\n" % (c_string(name), c_string(rel), line, c_string(installs.get(name, "")))
            for name, rel, line in census.hooks]
