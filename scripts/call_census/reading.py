"""The sources read as text: the files, their function-like macros, the
function definitions and the kit's call wrappers, with the bracket,
literal and name helpers the censuses share."""
import functools
import os
import re as _re
import sys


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

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from list_call_targets import split_args, strip  # noqa: E402,F401

KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "static_assert", "decltype", "alignof",
            "defined", "noexcept", "requires", "operator", "else", "case", "do", "new", "delete", "throw"}
HEAD = re.compile(r"\b([A-Za-z_]\w*)\s*(<[^<>;{}()]*>)?\s*\(")
AFTER_PARAMS = re.compile(
    r"\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->\s*[\w:<>*& ]+?\s*)?(?::[^;{}]*?)?\{")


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


def header_key(rel):
    """A header and the file that defines what it declares share this:
    game/include/game/x/y.h and game/x/y.cpp give game/x/y."""
    return re.sub(r"^[^/]+/include/", "", os.path.splitext(rel)[0])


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


def ternary_branches(text):
    """The two names a `cond ? a : b` chooses between, or none."""
    m = re.fullmatch(r"[^?]*\?\s*&?\s*((?:::)?[\w:]+)\s*:\s*&?\s*((?:::)?[\w:]+)\s*", text)
    return [re.sub(r"^(?:::)?(?:game::)+", "", n) for n in m.groups()] if m else []


def c_string(text):
    """The text as a C++ string literal of a row."""
    return '"%s"' % " ".join(text.split()).replace("\\", "").replace('"', "'")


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
        self.overrides = False  # virtual, or an override: reached through its base's name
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
        fn.overrides = re.search(r"\b(?:override|final)\b", fn.init_list) is not None or \
            re.search(r"\bvirtual\b", prefix) is not None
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
