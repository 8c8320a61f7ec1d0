#!/usr/bin/env python3
"""Sets the float formulas of three or more terms a description writes against
the grouping the code computes them in.

Usage: formula_order.py DESCRIPTIONS_DIR CODE_DIR... [--section S.NNN] [--all]

Float sums and products do not reassociate: (a x b) x c and a x (b x c) may
differ in the last bit, so a formula is computed in the order it is written
(left to right where no brackets say otherwise, a power before the product
it stands in, a sum on a base adding its whole right side). The aid reads
every formula of three or more operands in the sections' lines (x, *, x
between operands, ·, ÷, /, +, −, -, ² and ³, with their brackets, and the
same told in words: "times", "plus", "minus", and "A divided by B and
multiplied by C", "scaled by", "each element divided by", "X's inverse",
each phrase applying to all before it), finds the code of the routines the
section names (the game's RECOMP_FUNC bodies, the functions of the other
CODE_DIRs, the helpers of the same file and of the headers it includes that
they call, with single-assignment locals read in), and sets the formula's
tree against every code expression of the same operators and as many
operands: two trees agree when one is the other with the operands of a sum
or a product swapped (a + b and b + a are exact). Operands are tied by value
(numbers), by the address or record offset a constant names (the float at
0x800BE9A8 -> frame_time_inverse) and by name; at least two of them, and
half, must tie for a judgement. A formula the code holds nowhere whole is
judged by its parts of three or more operands.

Printed: each formula whose grouping differs from every code expression of
its shape (DIFFERS), and, with --all, those it matched and those it cannot
judge with the reason (read them by hand); then the counts. A subtraction is
read as the sum of a negated term and a unary minus is dropped (both exact).
"""
import argparse
import collections
import functools
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_call_targets import strip  # noqa: E402

# ---------------------------------------------------------------- trees
# A tree is ("+" | "*" | "/", left, right) or ("leaf", text, kind, value):
# kind "num" (value the number), "addr" (value the address), "name".


def leaf(text, kind="name", value=None):
    return ("leaf", text, kind, value)


def is_leaf(t):
    return t[0] == "leaf"


def leaves(t):
    return [t] if is_leaf(t) else leaves(t[1]) + leaves(t[2])


def ops(t):
    return collections.Counter() if is_leaf(t) else ops(t[1]) + ops(t[2]) + collections.Counter(t[0])


def subtrees(t):
    yield t
    if not is_leaf(t):
        yield from subtrees(t[1])
        yield from subtrees(t[2])


def reorderable(t):
    """Whether another grouping of the same operands and operators could be
    read into the tree: a chain of sums or of products (a + b + c, a x b x c),
    products and quotients mixed (a / b x c). A sum of products alone
    (a + b x c) has one grouping."""
    if is_leaf(t):
        return False
    for child in (t[1], t[2]):
        if not is_leaf(child) and (child[0] == t[0] != "/" or {child[0], t[0]} == {"*", "/"} or
                                   child[0] == t[0] == "/"):
            return True
    return reorderable(t[1]) or reorderable(t[2])


def show(t):
    if is_leaf(t):
        return t[1]
    return f"({show(t[1])} {t[0]} {show(t[2])})"


def number(text):
    text = text.rstrip("fFuU")
    try:
        return float(int(text, 16)) if text.lower().startswith("0x") else float(text)
    except ValueError:
        return None


# ---------------------------------------------------------------- the descriptions
STOP = set("""an the of is are to and or with when by in at for from on as its it be that this each per than then
else if not no one two three four half all any both every which while until into onto over under
between after before times minus plus""".split())
WRITTEN_TOKEN = re.compile(r"""
    (?P<code>`[^`]*`(?:\[\w{1,8}\])?)
  | (?P<phrase>«[^»]*»)
  | (?P<wordop>[⊘⊗])
  | (?P<addr>(?:the\s+)?(?:game-data\s+)?(?:float\s+constant|float|f32|constant|word|s8|u8|s16|u16|s32|u32|byte|half|short|value)s?(?:\s+at)?\s+(?P<hex>0x[0-9A-Fa-f]{8}))
  | (?P<field>(?:(?!x\s)[A-Za-z_]\w*\s+)?\+0x[0-9A-Fa-f]+)
  | (?P<abs>\|[^|\s](?:[^|]{0,30}[^|\s])?\|)
  | (?P<num>\d+\.\d+|0x[0-9A-Fa-f]+|\d+(?![\w-])|\d+(?=[A-Za-z]\b)|½)
  | (?P<word>[A-Za-zθφ_](?:[^\W²³]|')*(?:-[A-Za-z]\w*)*(?:\.[a-z]\w*)?)
  | (?P<op>\+=|-=|−=|×|·|\*|÷|/|\+|−|-|²|³|\(|\)|√)
  | (?P<other>\S)
""", re.X)
MUL, DIV, ADD, SUB = {"×", "·", "*", "x"}, {"÷", "/"}, {"+"}, {"−", "-"}
# Operators told in words between operands ("i times L", "a plus b").
WORD_BINOPS = {"times": "×", "plus": "+", "minus": "−"}

# Formulas told in words. "A divided by B and multiplied by C" applies each
# step to all that comes before it: ((A) / (B)) x (C), its right side a
# product ("multiplied by `head_side` x s" is one factor); the phrases become
# operators of their own below the sums (⊘ divides, ⊗ multiplies), their
# operands of several words ("row 0 of J", "its length") one name each, and
# "X's inverse", "the inverse of X" 1 / X.
NOUN = r"(?:`[^`]+`|(?!(?:times|plus|minus|and|or|is|are|by|of|then|each|as)\b)[A-Za-z_][\w']*(?:\.[a-z]\w*)?)"
PHRASE = rf"(?:(?:the|its|their|this)\s+)?{NOUN}(?:\s+\d+)?(?:\s+of\s+(?:(?:the|its|their)\s+)?{NOUN})?"
WORD_OP = re.compile(r"\b(?:divided\s+by|multiplied\s+by|scaled\s+by)(?=\s)")
ARTICLE = re.compile(r"^(?:the|its|their|this)\s+")


def phrase(text):
    """A noun phrase as one operand: its article dropped, several words held
    together."""
    text = ARTICLE.sub("", text.strip())
    return f"«{text}»" if " " in text else text


def words_to_symbols(line):
    if not re.search(r"divided|multiplied|scaled|inverse", line):
        return line
    # "each element divided by d", "(all sixteen elements divided)": the
    # subject is the operand before.
    line = re.sub(r"\b(?:each|every|all(?:\s+\w+)?)\s+(?:elements?|components?|lanes?|coordinates?)\s+"
                  r"(?=(?:divided|multiplied|scaled)\b)", "", line)
    line = re.sub(rf"({NOUN})'s\s+inverse\b", lambda m: f"(1 ÷ {m.group(1)})", line)
    line = re.sub(rf"\bthe\s+inverse\s+of\s+({PHRASE})", lambda m: f"(1 ÷ {phrase(m.group(1))})", line)
    out, last = [], 0
    for m in WORD_OP.finditer(line):
        before = re.sub(r"(?:^|,?\s+)and\s*$", " ", line[last:m.start()])
        left = re.search(rf"\b({PHRASE})\s*$", before)
        if left:
            before = before[:left.start()] + phrase(left.group(1)) + " "
        out.append(before)
        out.append(" ⊘ " if m.group(0).startswith("divided") else " ⊗ ")
        rest = line[m.end():]
        right = re.match(rf"\s*({PHRASE})(?=[\s,;:.)]|$)", rest)
        if right and not re.match(r"\s*\d", rest):
            out.append(phrase(right.group(1)))
            last = m.end() + right.end()
        else:
            last = m.end()
    out.append(line[last:])
    return "".join(out)


def written_tokens(line):
    line = words_to_symbols(line)
    # "[0x800A1034]", "K(0x800AA2F4)": the word there.
    line = re.sub(r"\[(0x[0-9A-Fa-f]{8})\]|\b[KkFf]\((0x[0-9A-Fa-f]{8})\)",
                  lambda m: f"the value at {m.group(1) or m.group(2)}", line)
    out = []
    for m in WRITTEN_TOKEN.finditer(line):
        kind = m.lastgroup if m.lastgroup != "hex" else "addr"
        if m.group(0) == "(" and m.start() > 0 and (line[m.start() - 1].isalnum() or line[m.start() - 1] in "_`"):
            out.append(("call", "(", None))  # a function's arguments: sin(a), `f`(x)
        elif m.group("addr"):
            out.append(("addr", m.group(0), int(m.group("hex"), 16)))
        elif m.group("wordop"):
            out.append(("wordop", "/" if m.group(0) == "⊘" else "×", None))
        elif m.group("num"):
            text = m.group(0)
            value = 0.5 if text == "½" else number(text)
            out.append(("num", text, value) if value is not None else ("word", text, None))
        else:
            out.append((kind, m.group(0), None))
    return out


class Sums:
    """Sums of products left to right, the part both readers share: a reader
    says which token adds (adds) and reads the products."""

    def peek(self, i):
        return self.t[i] if i < len(self.t) else ("end", "", None)

    def sum(self, i):
        left, i = self.product(i)
        while left is not None and self.adds(i):
            right, j = self.product(i + 1)
            if right is None:
                break
            left, i = ("+", left, right), j
        return left, i

    def bracket(self, i):
        """The sum in the brackets opening at i, or None when they hold more
        (a list, a comparison)."""
        inner, j = self.sum(i + 1)
        if inner is not None and self.peek(j)[1] == ")":
            return inner, j + 1
        return None, i


class WrittenParser(Sums):
    """A greedy parser of one formula from a token position: ends at the first
    token that continues no formula (a word of the prose, a comma)."""

    def __init__(self, toks, aliases):
        self.t, self.aliases = toks, aliases

    def adds(self, i):
        return self.binop(i) in ADD | SUB

    def formula(self, i):
        """A sum, then the steps told in words that apply to all before them
        (⊘, ⊗, and after one of them ", x 127")."""
        left, i = self.sum(i)
        worded = False
        while left is not None:
            k, text, _ = self.peek(i)
            if k == "wordop":
                j = i + 1
            elif text == "," and self.peek(i + 1)[0] == "wordop":  # "p x k, each element divided by d"
                text, j = self.peek(i + 1)[1], i + 2
            elif worded and text == "," and self.peek(i + 1)[1] in MUL | DIV:
                text, j = self.peek(i + 1)[1], i + 2
            else:
                break
            right, j = self.sum(j)
            if right is None:
                break
            left, i, worded = ("/" if text in DIV else "*", left, right), j, True
        return left, i

    def operand_start(self, i):
        k, text, _ = self.peek(i)
        return k in ("code", "phrase", "addr", "field", "abs", "num") or (k == "word" and text.lower() not in STOP) \
            or text in ("(", "−", "-", "√")

    def binop(self, i):
        k, text, _ = self.peek(i)
        if k == "op" and text in MUL | DIV | ADD | SUB:
            return text
        if k == "word" and text == "x" and self.operand_start(i + 1):
            return "x"
        if k == "word" and text in WORD_BINOPS and i > 0 and self.operand_start(i + 1):
            return WORD_BINOPS[text]
        return None

    def juxtaposed(self, i):
        """A short name right after a number: its factor (½ a, 6 r, 0.75 F)."""
        k, text, _ = self.peek(i)
        return k == "word" and text.lower() not in STOP and text != "x" and (len(text) <= 2 or text[-1] == "'")

    def product(self, i):
        left, i = self.unary(i)
        side_by_side = left is not None and is_leaf(left) and left[2] == "num"
        while left is not None:
            op = self.binop(i)
            if op in MUL | DIV:
                right, j = self.unary(i + 1)
                side_by_side = False
            elif side_by_side and self.juxtaposed(i):
                right, j = self.unary(i)  # ½ a t², 6 r, 3 K3 t: the number times what follows
                op = "*"
            else:
                break
            if right is None:
                break
            left, i = ("/" if op in DIV else "*", left, right), j
        return left, i

    def unary(self, i):
        if self.peek(i)[1] in ("−", "-"):
            return self.unary(i + 1)
        t, i = self.atom(i)
        if t is not None and self.peek(i)[1] == "²":
            return ("*", t, t), i + 1
        if t is not None and self.peek(i)[1] == "³":
            return ("*", ("*", t, t), t), i + 1
        return t, i

    def atom(self, i):
        k, text, value = self.peek(i)
        if text == "(":
            return self.bracket(i)
        if text == "√":
            inner, j = self.atom(i + 1)
            return (leaf("√" + show(inner)), j) if inner is not None else (None, i)
        if k == "num":
            return leaf(text, "num", value), i + 1
        if k == "addr":
            return leaf(text, "addr", value), i + 1
        if k in ("code", "phrase", "field", "abs"):
            name = text.strip("`")
            if k == "code" and name in self.aliases:
                return leaf(text, "addr", self.aliases[name]), i + 1
            return leaf(text, "field" if k == "field" else "name"), i + 1
        if k == "word" and text.lower() not in STOP:
            j = i + 1
            if self.peek(j)[0] == "call":  # a function's call: one operand
                depth = 0
                while j < len(self.t):
                    depth += {"(": 1, ")": -1}.get(self.t[j][1], 0)
                    j += 1
                    if depth == 0:
                        break
                return leaf("".join(x[1] for x in self.t[i:j])), j
            # "p x", "N z": a point's coordinate, the x followed by no operand.
            if self.peek(j)[1] in ("x", "y", "z") and not self.operand_start(j + 1):
                return leaf(f"{text} {self.peek(j)[1]}"), j + 1
            if text in self.aliases:
                return leaf(text, "addr", self.aliases[text]), j
            return leaf(text), j
        return None, i


SECTION = re.compile(r"^# \w+ (\d+\.\d+)")  # "# Word 38.145: title"
# A routine is named by its last word: `Prism::ProjectionProcessor::process`.
ROUTINE_HEAD = re.compile(r"^(?:\d+\.\s+)?`(?:\w+::)*(\w+)(?:`?\s*\(|`:)")
ROUTINE_NAME = re.compile(r"`(?:\w+::)*(\w+)`")
# "K1 the float at 0x800AA834", "T the float at 0x...", "F1, F2, F3 the floats at A, B, C"
ALIAS = re.compile(r"(?<![\w`])((?:`?\w+`?,\s*)*`?\w+`?)\s+(?:is\s+|=\s+)?the\s+(?:float|word|value)s?\s+at\s+"
                   r"((?:0x[0-9A-Fa-f]{8},?\s*(?:and\s+)?)+)")
Formula = collections.namedtuple("Formula", "section file line text tree routine section_routines in_words")


def written_formulas(descriptions_dir):
    """Every formula of three or more operands in the descriptions' sections,
    with the routine whose steps it stands in (the last `name(...)` heading)
    and the section's other routines."""
    found = []
    for name in sorted(os.listdir(descriptions_dir)):
        if not name.endswith(".md"):
            continue
        path = os.path.join(descriptions_dir, name)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        section, start = None, 0
        for n, line in enumerate(lines + ["# End 0.0"]):  # the last section ends with the file
            m = SECTION.match(line)
            if m:
                if section:
                    found += section_formulas(section, name, lines, start, n)
                section, start = m.group(1), n
    return found


def section_formulas(section, file, lines, start, end):
    text = "\n".join(lines[start:end])
    routines = sorted(set(ROUTINE_NAME.findall(text)))
    aliases = {}
    for m in (m for line in lines[start:end] if " at 0x" in line for m in ALIAS.finditer(line)):
        names = [x.strip("` ") for x in m.group(1).split(",")]
        addresses = [int(a, 16) for a in re.findall(r"0x[0-9A-Fa-f]{8}", m.group(2))]
        if len(names) == len(addresses):
            aliases.update(zip(names, addresses))
    out, routine = [], None
    for n in range(start + 1, end):
        line = lines[n]
        if line.startswith("**"):
            routine = None
        m = ROUTINE_HEAD.match(line.lstrip("- "))
        if m:
            routine = m.group(1)
        if re.fullmatch(r"[|:\- ]*", line):
            continue  # a table's rule
        toks = written_tokens(line)
        parser = WrittenParser(toks, aliases)
        i = 0
        while i < len(toks):
            if not parser.operand_start(i):
                i += 1
                continue
            tree, j = parser.formula(i)
            k = toks[j][1] if j < len(toks) else ""
            if tree is not None and k in ("+=", "-=", "−=") and j > i:  # "A += formula"
                rhs, j2 = parser.sum(j + 1)
                if rhs is not None:
                    tree, j = ("+", tree, rhs), j2
            if tree is not None and len(leaves(tree)) >= 3 and sum(ops(tree).values()) >= 2 and \
                    any(x[2] != "field" for x in leaves(tree)):
                in_words = any(t[0] in ("wordop", "phrase") or t[1] in WORD_BINOPS for t in toks[i:j])
                out.append(Formula(section, file, n + 1, " ".join(t[1] for t in toks[i:j]), tree, routine, routines,
                                   in_words))
            i = max(j, i + 1)
    return out


# ---------------------------------------------------------------- the code
CPP_TOKEN = re.compile(r"""
    (?P<num>0[xX][0-9A-Fa-f']+[uUlL]*|(?:\d[\d']*\.?\d*|\.\d+)(?:[eE][-+]?\d+)?[fFuUlL]*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<op>->|::|\+\+|--|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|&=|\|=|\^=|[-+*/%<>=!~&|^?:;,.(){}\[\]])
""", re.X)
TYPES = {"float", "double", "Vec3", "f32", "int", "int32_t", "uint32_t", "int16_t", "uint16_t", "int64_t", "auto",
         "uint8_t", "int8_t", "vaddr", "size_t", "unsigned"}
FLOAT_TYPES = {"float", "double", "Vec3", "f32"}
FLOAT_WORDS = re.compile(r"read_f32|bits_float|arg_float|\.fl\b|load_f|_f32|float|sqrtf|sinf|cosf")
Function = collections.namedtuple("Function", "name file line body")


def cpp_tokens(text):
    return [(m.lastgroup, m.group(0), m.start()) for m in CPP_TOKEN.finditer(text)]


def block_end(text, i):
    """The index past the brace block opening at i."""
    depth = 0
    while i < len(text):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
        if depth == 0:
            break
    return i


def functions(path, text):
    """The function bodies of a source file (namespace, struct and class
    blocks are read through, initialisers and enums passed over): (name,
    file, line, body text)."""
    text = strip(text)
    out, head_start, i = [], 0, 0
    while i < len(text):
        c = text[i]
        if c in ";}":
            head_start = i + 1
        elif c == "{":
            head = text[head_start:i]
            call = re.search(r"(\w+)\s*\([^{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>]+\s*)?$", head)
            if re.search(r"\b(namespace|struct|class|union)\b[^=()]*$", head) or re.search(r'extern\s+"', head):
                head_start = i + 1
            else:
                end = block_end(text, i)
                if call and call.group(1) not in ("if", "for", "while", "switch", "catch", "return"):
                    out.append(Function(call.group(1), path, text.count("\n", 0, i) + 1, text[i:end]))
                i = head_start = end
                continue
        i += 1
    return out


class CodeParser(Sums):
    """Every arithmetic expression of a body: + - * / over operands (numbers,
    names and member chains, calls and casts as one operand each, whose
    arguments are read as expressions of their own), with x op= e read as
    x op e."""

    def __init__(self, body):
        self.t = cpp_tokens(body)
        self.exprs = []
        self.locals, self.assigned, self.float_names = {}, collections.Counter(), set()
        self.read_all()

    def read_all(self):
        i, decl_type = 0, None
        while i < len(self.t):
            k, text, _ = self.t[i]
            if text == ";" or text == "{" or text == "}":
                decl_type = None
            if k == "id" and text in TYPES and self.peek(i + 1)[0] == "id":
                decl_type = text
            if k == "id" and self.peek(i + 1)[1] in ("=", "+=", "-=", "*=", "/=", "++", "--"):
                self.assigned[text] += 1
                if decl_type and self.peek(i - 1)[1] in (decl_type, ",", "&") or self.peek(i - 1)[1] == decl_type:
                    if decl_type in FLOAT_TYPES:
                        self.float_names.add(text)
                    tree, _ = self.sum(i + 2)
                    if tree is not None and self.peek(i + 1)[1] == "=":
                        self.locals[text] = tree
            if self.starts(i):
                tree, j = self.sum(i)
                if tree is not None:
                    nk = self.peek(j)[1]
                    if nk in ("+=", "-=", "*=", "/="):
                        rhs, j2 = self.sum(j + 1)
                        if rhs is not None:
                            tree, j = ({"+=": "+", "-=": "+", "*=": "*", "/=": "/"}[nk], tree, rhs), j2
                    self.exprs.append(tree)
                    i = max(j, i + 1)
                    continue
            i += 1

    def starts(self, i):
        k, text, _ = self.peek(i)
        return k in ("num", "id") or text in ("(", "-")

    def adds(self, i):
        return self.peek(i)[1] in ("+", "-")

    def product(self, i):
        left, i = self.unary(i)
        while left is not None and self.peek(i)[1] in ("*", "/"):
            op = self.peek(i)[1]
            right, j = self.unary(i + 1)
            if right is None:
                break
            left, i = (op, left, right), j
        return left, i

    def unary(self, i):
        if self.peek(i)[1] in ("-", "+"):
            return self.unary(i + 1)
        return self.primary(i)

    def group_end(self, i):
        """The index past the bracket opening at i; its inside is read as
        expressions of their own."""
        depth, j = 0, i
        while j < len(self.t):
            depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(self.t[j][1], 0)
            j += 1
            if depth == 0:
                break
        return j

    def primary(self, i):
        k, text, _ = self.peek(i)
        if text == "(":
            return self.bracket(i)
        if k == "num":
            return leaf(text, "num", number(text.replace("'", ""))), i + 1
        if k != "id" or text in ("return", "if", "while", "for", "else", "case", "const", "auto") or \
                (text in TYPES and self.peek(i + 1)[0] == "id"):
            return None, i
        j = i + 1
        while True:
            nt = self.peek(j)[1]
            if nt in (".", "->", "::") and self.peek(j + 1)[0] == "id":
                j += 2
            elif nt == "<" and text.endswith("_cast"):
                while j < len(self.t) and self.t[j][1] != ">":
                    j += 1
                j += 1
            elif nt in ("(", "[", "{") and not (nt == "{" and j > i + 1 and self.peek(j - 1)[1] == ")"):
                self.read_inside(j)
                j = self.group_end(j)
            else:
                break
        words = [t[1] for t in self.t[i:j]]
        return leaf("".join(words)), j

    def read_inside(self, i):
        end = self.group_end(i)
        inner = CodeParser.__new__(CodeParser)
        inner.t, inner.exprs = self.t[i + 1:end - 1], self.exprs
        inner.locals, inner.assigned, inner.float_names = self.locals, self.assigned, self.float_names
        inner.read_all()


def expand(t, locals_, depth):
    """The tree with each local assigned once replaced by its value, to the
    given depth; a local holding one operand stays one, named by both
    (t=read_f32(rdram,cd::frame_time_inverse))."""
    if is_leaf(t):
        if t[1] in locals_:
            value = locals_[t[1]]
            if is_leaf(value):
                return leaf(f"{t[1]}={value[1]}", value[2], value[3])
            if depth > 0:
                return expand(value, locals_, depth - 1)
        return t
    return (t[0], expand(t[1], locals_, depth), expand(t[2], locals_, depth))


class Code:
    """The routines and helpers of the code folders read (the game's, the
    renderer's, the host's), the headers each file includes and the names
    every address constant is given. The game's routines are its RECOMP_FUNC
    bodies; elsewhere every function defined in a source file is one."""

    def __init__(self, code_dirs):
        self.by_name, self.file_functions, self.includes = collections.defaultdict(list), {}, {}
        self.addr_names = collections.defaultdict(set)
        self.field_names = collections.defaultdict(set)  # a record field's offset -> the names it is given
        self.routines, self.named = set(), set()  # RECOMP_FUNC bodies; every routine a section may name
        sources, headers = [], {}  # a header by its path below an include folder ("prism/vectors.h")
        for code_dir in code_dirs:
            for root, _, files in os.walk(code_dir):
                for f in files:
                    if f.endswith((".cpp", ".h")):
                        path = os.path.normpath(os.path.join(root, f))
                        sources.append(path)
                        below = re.search(r"[/\\]include[/\\](.+)$", path)
                        if below:
                            headers.setdefault(below.group(1).replace("\\", "/"), path)
        for path in sources:
            with open(path, encoding="utf-8", errors="replace") as fh:
                text = fh.read()
            funcs = functions(path, text)
            self.file_functions[path] = funcs
            for fn in funcs:
                self.by_name[fn.name].append(fn)
            recomp = re.findall(r"RECOMP_FUNC\s+void\s+(\w+)\s*\(", strip(text))
            self.routines.update(recomp)
            self.named.update(recomp)
            if path.endswith(".cpp") and "RECOMP_FUNC" not in text:
                self.named.update(fn.name for fn in funcs)
            self.includes[path] = [headers.get(inc, os.path.normpath(os.path.join(os.path.dirname(path), inc)))
                                   for inc in re.findall(r'#include\s+"([^"]+)"', text)]
            for name, value in re.findall(r"\b(\w+)\s*=\s*(0x80[0-9A-Fa-f]{6})\b", text):
                self.addr_names[int(value, 16)].add(name)
            for m in re.finditer(r"\b(\w+)\s*=\s*(0x[0-9A-Fa-f]{1,4})\b|\bX\((\w+),\s*(0x[0-9A-Fa-f]{1,4})\b", text):
                name, value = (m.group(1), m.group(2)) if m.group(1) else (m.group(3), m.group(4))
                self.field_names[int(value, 16)].add(name)
        self.parsed = {}

    @functools.lru_cache(maxsize=None)
    def region(self, routine):
        """The routine's body and the helpers it calls, of its own file and of
        the headers that file includes, followed through their calls."""
        todo = [fn for fn in self.by_name.get(routine, []) if fn.file.endswith(".cpp")]
        seen, out = set(), []
        while todo:
            fn = todo.pop()
            if (fn.file, fn.line) in seen:
                continue
            seen.add((fn.file, fn.line))
            out.append(fn)
            near = {}
            for path in [fn.file] + self.includes.get(fn.file, []):
                for other in self.file_functions.get(os.path.normpath(path), []):
                    near.setdefault(other.name, []).append(other)
            for called in set(re.findall(r"\b(\w+)\s*\(", fn.body)) - {fn.name}:
                if called not in self.routines:
                    todo += near.get(called, [])
        return out

    def expressions(self, fn):
        if (fn.file, fn.line) not in self.parsed:
            p = CodeParser(fn.body)
            trees = []
            for e in p.exprs:
                for depth in (0, 1, 4):
                    x = expand(e, {k: v for k, v in p.locals.items() if p.assigned[k] == 1}, depth)
                    trees += [s for s in subtrees(x) if not is_leaf(s)]
            by_shape = collections.defaultdict(list)
            for t in dict.fromkeys(trees):
                by_shape[shape(t)].append(t)
            self.parsed[(fn.file, fn.line)] = (by_shape, p.float_names)
        return self.parsed[(fn.file, fn.line)]


def shape(t):
    """A tree's operand count and operators, the key its like are found by."""
    return len(leaves(t)), tuple(sorted(ops(t).items()))


# ---------------------------------------------------------------- judging
# The random draws, which the code takes through helpers of its own.
DRAWS = {"rand_unit": {"draw_unit", "rand_unit_of"}, "rand_u32": {"draw_u32"}}


@functools.lru_cache(maxsize=None)
def written_name(text):
    return re.sub(r"[`|«»]", "", text).strip()


def first_word(name):
    """A written name's first word, its subscript dropped (`viewTransforms`[t])."""
    return re.split(r"[\s\[]", name)[0] if name else ""


@functools.lru_cache(maxsize=None)
def ties(s, c, code, others=frozenset()):
    """Whether the written operand s names the code's operand c, and how
    surely: 2 tied (a number, an address, a name), 1 free (any operand).
    A name ties in another case only where the formula's other operands
    (others, their first words) do not use that case (T and t, but V apart
    from v)."""
    if s[2] == "num":
        return 2 if c[2] == "num" and c[3] is not None and abs(c[3] - s[3]) < 1e-9 else 0
    if s[2] == "addr":
        names = code.addr_names.get(s[3], set())
        words = set(re.findall(r"\w+", c[1]))
        return 2 if words & names or f"{s[3]:08X}" in c[1].upper() else 1
    if c[2] == "num":
        return 1
    if s[2] == "field":
        offset = int(re.search(r"\+0x([0-9A-Fa-f]+)", s[1]).group(1), 16)
        words = set(re.findall(r"\w+", c[1]))
        held = {int(h, 16) for h in re.findall(r"\b0x([0-9A-Fa-f]{1,4})\b", c[1])}
        return 2 if words & code.field_names.get(offset, set()) or offset in held else 1
    name = written_name(s[1])
    words = re.findall(r"[A-Za-z]\w*", c[1])
    base = first_word(name)
    if base in words or set(words) & DRAWS.get(base, set()):
        return 2
    folded = base.lower()
    if folded not in others and \
            folded in (w.lower() for w in words):
        return 2
    return 1


def hard(s):
    """A number, an address or a name in backticks: the code must hold it."""
    return s[2] in ("num", "addr") or bool(re.match(r"`\w+`$", s[1]))


def same(s, c, code, named, env):
    """Whether the written tree s is the code's tree c, a sum's or a product's
    two sides taken in either order; env ties each written operand to one code
    operand, and a written operand the code expression names (named) goes to
    that operand only. Yields each way it holds."""
    if is_leaf(s):
        if not is_leaf(c):
            return
        key = s[1]
        if key in env:
            if env[key] == c[1]:
                yield env
            return
        tie = ties(s, c, code, named[1])
        if tie == 2 or (tie == 1 and not hard(s) and key not in named[0]):
            yield {**env, key: c[1]}
        return
    if is_leaf(c) or s[0] != c[0]:
        return
    orders = [(c[1], c[2])] + ([(c[2], c[1])] if s[0] in "+*" else [])
    for a, b in orders:
        for e1 in same(s[1], a, code, named, env):
            yield from same(s[2], b, code, named, e1)


def tied_operands(sl, cl, code, others):
    """How many of the written operands sl tie by number, address or name to
    distinct code operands cl when each goes to one (a number, an address, a
    name in backticks or a name the code expression holds only to its own),
    or None when they cannot all be placed."""
    named = [any(ties(x, y, code, others) == 2 for y in cl) for x in sl]
    best = [None]

    def place(i, free, tied):
        if i == len(sl):
            best[0] = tied if best[0] is None else max(best[0], tied)
            return
        must = hard(sl[i]) or named[i]
        for j in sorted(free):
            tie = ties(sl[i], cl[j], code, others)
            if tie == 2 or (tie == 1 and not must):
                place(i + 1, free - {j}, tied + (tie == 2))
    place(0, frozenset(range(len(cl))), 0)
    return best[0]


def distributed(t):
    """The trees with one product or quotient over a sum taken term by term:
    k x (a + b) as k x a + k x b, (a + b) / k as a / k + b / k."""
    if is_leaf(t):
        return
    op, left, right = t
    if op == "*" and not is_leaf(right) and right[0] == "+":
        yield ("+", (op, left, right[1]), (op, left, right[2]))
    if op in "*/" and not is_leaf(left) and left[0] == "+":
        yield ("+", (op, left[1], right), (op, left[2], right))
    for d in distributed(left):
        yield (op, d, right)
    for d in distributed(right):
        yield (op, left, d)


def candidates(s, names, formula, code):
    """The code expressions of the tree's shape in the routines' code: the
    one that holds its grouping with its function, or None; those whose
    operands are the tree's (at least two and half tied) but grouped
    otherwise; and how many had its shape, how many its operands."""
    sl = leaves(s)
    others = frozenset(first_word(written_name(x[1])) for x in sl if written_name(x[1]))
    shaped = held = 0
    near = []
    for routine in names:
        for fn in code.region(routine):  # the routine's own body first
            by_shape, float_names = code.expressions(fn)
            for c in by_shape.get(shape(s), []):
                shaped += 1
                cl = leaves(c)
                tied = tied_operands(sl, cl, code, others)
                if tied is None:
                    continue
                held += 1
                if tied < max(2, (len(sl) + 1) // 2):
                    continue
                named = {x[1] for x in sl if any(ties(x, y, code, others) == 2 for y in cl)}
                if next(same(s, c, code, (named, others), {}), None) is not None:
                    return (c, fn, float_names), [], shaped, held
                near.append((c, fn, float_names))
        if near and routine == formula.routine:
            break  # the steps' own routine decides where it holds the formula
    return None, near, shaped, held


def integer_only(found):
    return all(not any(is_float(x, fl) for x in leaves(c)) for c, _, fl in found)


def judge(formula, code):
    """("matched" | "differs" | "cannot", reason, code trees, function): the
    code expressions of the formula's operators and operand count whose
    operands are the formula's either hold its grouping (matched) or none
    does (differs); one that holds it with a bracket scaled term by term
    differs too."""
    names = [formula.routine] if formula.routine in code.named else []
    names += [r for r in formula.section_routines if r in code.named and r not in names]
    if not names:
        return "cannot", "no routine of its section in the code read", [], None
    s = formula.tree
    match, near, shaped, held = candidates(s, names, formula, code)
    if match:
        return "matched", "", [match[0]], match[1]
    if near:
        if integer_only(near) and "/" not in ops(s):
            return "matched", "integer: exact in any grouping", [near[0][0]], near[0][1]
        return "differs", "", list(dict.fromkeys(c for c, _, _ in near)), near[0][1]
    for variant in distributed(s):
        match = candidates(variant, names, formula, code)[0]
        if match and not (integer_only([match]) and "/" not in ops(s)):
            return "differs", "the code scales a bracket term by term", [match[0]], match[1]
    if held:
        return "cannot", "too few of its operands tied to the code's", [], None
    if shaped:
        return "cannot", "code expressions of its shape, none of its operands", [], None
    return "cannot", "no code expression of its operators and operand count", [], None


def judge_by_parts(formula, code):
    """The formula judged whole, else by its parts of three or more operands
    (a sum on a base whose scaled term a helper computes): a part that
    differs makes it differ, parts all matched match it. Gives the verdict,
    the reason, the code trees, the function and the tree judged."""
    verdict, reason, trees, fn = judge(formula, code)
    if verdict != "cannot" or reason == "no routine of its section in the code read":
        return verdict, reason, trees, fn, formula.tree
    parts = [t for t in (formula.tree[1], formula.tree[2]) if not is_leaf(t) and len(leaves(t)) >= 3]
    results = [judge_by_parts(formula._replace(tree=t), code) for t in parts]
    for r in results:
        if r[0] == "differs":
            return r
    if results and all(r[0] == "matched" for r in results):
        return "matched", "by its parts", results[0][2], results[0][3], results[0][4]
    return verdict, reason, trees, fn, formula.tree


def is_float(c, float_names):
    t = c[1]
    if c[2] == "num":
        return not t.lower().startswith("0x") and ("." in t or t.lower().endswith("f"))
    return bool(FLOAT_WORDS.search(t)) or t in float_names or bool(re.search(r"\.(x|y|z)$", t))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("descriptions_dir")
    ap.add_argument("code_dirs", nargs="+", metavar="code_dir")
    ap.add_argument("--section", action="append", help="only these sections (S.NNN)")
    ap.add_argument("--all", action="store_true", help="also print the formulas matched and those not judged")
    args = ap.parse_args(argv)
    code = Code(args.code_dirs)
    root = os.path.dirname(os.path.abspath(args.code_dirs[0]))
    formulas = [f for f in written_formulas(args.descriptions_dir) if not args.section or f.section in args.section]
    counts, reasons, chains, worded = (collections.Counter() for _ in range(4))
    for f in formulas:
        verdict, reason, trees, fn, part = judge_by_parts(f, code)
        if reason == "no routine of its section in the code read":
            counts["outside"] += 1
            continue
        counts[verdict] += 1
        chains[verdict] += reorderable(f.tree)
        worded[verdict] += f.in_words
        reasons[reason] += verdict == "cannot"
        if verdict == "differs" or args.all:
            where = f"{os.path.relpath(fn.file, root)}:{fn.line} " \
                    f"{fn.name}" if fn else ""
            print(f"{verdict.upper()} {f.section} ({f.file}:{f.line}) {f.text}")
            print(f"    written {show(f.tree)}")
            if part is not f.tree:
                print(f"    part    {show(part)}")
            for c in trees[:4]:
                print(f"    code    {show(c)}  [{where}]")
            if reason:
                print(f"    {reason}")
            if verdict == "differs" and f.section.startswith("0."):
                print("    a short account (a 0.N section): where the routine's own section says otherwise, that one holds")
    print(f"formulas in the code's sections: {counts['matched'] + counts['differs'] + counts['cannot']}; "
          f"matched {counts['matched']}; differs {counts['differs']}; cannot judge {counts['cannot']}; "
          f"outside the code read {counts['outside']}")
    print(f"    of which told in words: {sum(worded.values())}; matched {worded['matched']}; "
          f"differs {worded['differs']}; cannot judge {worded['cannot']}")
    print(f"    of which with more than one grouping (a chain of sums or products, products and quotients mixed): "
          f"{sum(chains.values())}; matched {chains['matched']}; differs {chains['differs']}; "
          f"cannot judge {chains['cannot']}")
    for reason, n in reasons.most_common():
        if n:
            print(f"    cannot judge, {reason}: {n}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
