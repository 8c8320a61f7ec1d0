"""Where each declared word goes: an address word read or written through
by its routine's code or its helpers, handed on to a callee that follows it,
kept or given back as a value, or handed to code out of the census's sight;
and a word of another kind that the code follows as an address."""
import functools

from call_census.contracts import CALL_FORMS, LOADS, STORES, slot_bit
from call_census.reading import (NAME_CHARS, balanced, c_string, call_head, matching, name_before, re, split_args,
                                 ternary_branches)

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


@functools.lru_cache(maxsize=None)
def assigned_names(body):
    """The names a body declares or assigns (a variable, never a constant of the same name)."""
    return frozenset(re.findall(r"\b(\w+)\s*(?:\[[^]]*\]\s*)?(?:=(?!=)|[-+*/|&^]=|\+\+|--)", body))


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


class WordCensus:
    """The census's reading of the words, followed to a fixed point over the
    routines and their callees (a mixin of Census)."""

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

    def read_word(self, fn, spans, names=()):
        key = (id(fn), spans, names)
        if key not in self.uses:
            self.uses[key] = WordReader(self, fn).read(list(spans), list(names))
        return self.uses[key]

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


def slot_text(k):
    """A word's place in the console's convention: a0-a3, then sp+0x10..."""
    return "a%d" % k if k < 4 else "sp+0x%X" % (0x10 + 4 * (k - 4))


def slot_text(k):
    """A word's place in the console's convention: a0-a3, then sp+0x10..."""
    return "a%d" % k if k < 4 else "sp+0x%X" % (0x10 + 4 * (k - 4))


def rows(census):
    """A WORD row for each declared word's verdict."""
    return ["WORD(0x%08Xu, %d, %s, Kind::%s, Reach::%s, Write::%s)\n" % (
        d.address, k, c_string(slot_text(k)), d.kinds[k] if d.kinds[k] in ADDRESS_KINDS else "integer", how, write)
        for d, k, how, write in census.word_verdicts()]
