"""The walk of one function body in text order, keeping what each argument
register holds: the reads, results and writes that make a routine's
contract, and the calls it makes with the words each passes."""
import warnings

from call_census.contracts import (ARG_REGS, ARGUMENT_READS, CALL_FORMS, CASTS, EVERY, F0, F12, F14, FLOAT_BITS_BEFORE,
                                   FORWARD, GONE, INCOMING, LOADS, MAX_WORDS, OPAQUE, OWN, SET, STORES, V0, V1, CallSite,
                                   Effect, Flow, every, slot_bit)
from call_census.reading import HEAD, KEYWORDS, compiled, matching, re, split_args, stem
from call_census.words import FOLLOWS, WordUse, assigned_names

# eval_int evaluates C expressions, some of which Python warns about.
warnings.filterwarnings("ignore", category=SyntaxWarning)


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
        (`const Piece& piece`, `Piece piece(...)`), or of a data member of
        the function's own class (`const Fields& bits;`), or None."""
        key = ("class_of", id(self.fn), name)
        if key not in self.census.uses:
            found = None
            pattern = r"\b([A-Z]\w*)(?:<[^<>]*>)?\s*(?:const\s*)?[&*]?\s*%s\s*(?:[,)({=;]|$)" % re.escape(name)
            owner = self.fn.owner
            held = [self.census.class_body(owner, self.source)] \
                if owner and name in (self.census.fields_of(owner, self.source) or ()) else []
            for text in self.fn.param_texts + [self.body] + held:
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
        # A last argument that is the call's place (a helper's caller's, handed on) is no word.
        if words and words[-1].strip() == "where" and len(words) > len(d.kinds):
            words = words[:-1]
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
