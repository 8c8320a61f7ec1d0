"""The frame slots the game's routines hand their callees to fill: each
address word a call through a declaration writes through (Out, OutOrNull)
that the caller hands a slot of its own console stack frame, with the
slot's room (up to the next slot the caller uses, or the frame's end)
against the block the callee's declaration names behind the word
(OutTo<...>: a record of its view or elements of one form), and each read
of that block the caller makes after the call, in the form it reads it
against the form the declaration gives there.

A frame is a StackFrame the function opens (`StackFrame frame(rdram, ctx,
size)`) or a class's member frame opened by its constructors; a slot is its
`at(offset)`, or a name given one (`const vaddr hit = frame.at(0x40)`,
`point = hit + 12`). Offsets and sizes are constant expressions of
literals, the constants the file sees and the record views' sizes and
field offsets."""
import re as _re

from call_census.reading import c_string, matching, re, split_args

# A record view: `namespace ray_hit { inline constexpr uint32_t size = 100;
# GAME_RAY_HIT_FIELDS(GAME_RECORD_FIELD) ... }` over the rows of its list
# macro, `X(name, offset, type, count)`.
FIELD_LIST = re.compile(r"#\s*define\s+(\w+)\s*\(\s*(\w+)\s*\)((?:[^\n]*\\\n)*[^\n]*)")
NAMESPACE = re.compile(r"\bnamespace\s+(\w+)\s*\{")
ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?(?:game::)?([\w:]+)\s*;")
SIZE = re.compile(r"\bconstexpr\s+(?:uint32_t|size_t|int|unsigned)\b[^;{}()]*?[\s,]size\s*=\s*([^,;]+)[,;]")
FIELD_ROW = r"\b%s\s*\(\s*(\w+)\s*,\s*([^,]+?)\s*,\s*([\w:]+)\s*,\s*([^)]+?)\s*\)"

# The forms a value is read or written in, by the C++ type or kit reader.
TYPE_FORMS = {"float": "f32", "uint32_t": "u32", "int32_t": "s32", "vaddr": "u32", "uint16_t": "u16", "int16_t": "s16",
              "uint8_t": "u8", "int8_t": "s8", "gpr": "u32"}
WIDTH = {"f32": 4, "u32": 4, "s32": 4, "u16": 2, "s16": 2, "u8": 1, "s8": 1}
READERS = {"read_f32": ("f32", 1), "read_u32": ("u32", 1), "read_s32": ("s32", 1), "read_u16": ("u16", 1),
           "read_s16": ("s16", 1), "read_u8": ("u8", 1), "read_s8": ("s8", 1), "read_vec3": ("f32", 3)}
READ = re.compile(r"\b(read_(?:f32|u32|s32|u16|s16|u8|s8|vec3))\s*\(\s*\w+\s*,|\bload\s*(<\s*(\w+)\s*>)?\s*\(\s*\w+\s*,")
FRAME = re.compile(r"\bStackFrame\s+(\w+)\s*[({]")


class Block:
    """What a declaration names behind an address word: its bytes and the
    form at each offset."""

    def __init__(self, text, size, forms):
        self.text = text
        self.size = size
        self.forms = forms  # offset -> form of the value starting there

    def form_at(self, offset):
        """The form of the value at offset, or None where none starts there."""
        return self.forms.get(offset)


def record_fields(text):
    """{name: (offset, form)} of the RecordField constants a text names
    (`constexpr RecordField<int32_t> member_out{0x18}, room_out{0x1C}`)."""
    out = {}
    for m in re.finditer(r"\bRecordField\s*<\s*(\w+)\s*>\s+((?:\w+\s*\{[^{}]*\}\s*,?\s*)+)", text):
        for f in re.finditer(r"(\w+)\s*\{\s*(0[xX][0-9A-Fa-f]+|\d+)[uU]?\s*\}", m.group(2)):
            out[f.group(1)] = (int(f.group(2), 0), TYPE_FORMS.get(m.group(1)))
    return out


class Names(dict):
    """{name: (frame, offset)} of the names a body gives slots; `bound`
    keeps each binding with its place, a name given two slots in two blocks
    included."""


def blocks_of(body):
    """The spans (open, close) of a body's braced blocks, the body itself last."""
    spans, stack = [], []
    for i, c in enumerate(body):
        if c == "{":
            stack.append(i)
        elif c == "}" and stack:
            spans.append((stack.pop(), i))
    return spans + [(-1, len(body))]


def innermost(spans, pos):
    return min((s for s in spans if s[0] < pos <= s[1]), key=lambda s: s[1] - s[0])


def in_scope(spans, use, site):
    """Whether a slot named at `use` may be live while the call at `site`
    fills its slot: named in the call's block or one inside it, or in a
    block around it before that block closes. Slots named in two branches
    of a choice, or after a block ended, share their bytes."""
    u, c = innermost(spans, use), innermost(spans, site)
    if c[0] <= u[0] and u[1] <= c[1]:
        return True
    return u[0] <= c[0] and c[1] <= u[1] and use < c[1]


class FrameSlots:
    def __init__(self, census):
        self.census = census
        self.views = {}  # name -> [(size text or None, {field: (offset, form, count)}, file)]
        self.aliases = {}  # file -> {alias: view name}
        self.read_views()

    # --- the record views and the constants the expressions name ---

    def read_views(self):
        """The record views: namespaces that give a size or fields, through a
        list macro's rows or RecordField constants of their own."""
        lists = {}
        for s in self.census.sources:
            for m in FIELD_LIST.finditer(s.raw):
                rows = {}
                for r in re.finditer(FIELD_ROW % re.escape(m.group(2)), m.group(3)):
                    rows[r.group(1)] = (r.group(2), TYPE_FORMS.get(r.group(3).split("::")[-1]), r.group(4))
                lists[m.group(1)] = rows
        for s in self.census.sources:
            text = s.text
            for m in NAMESPACE.finditer(text):
                if m.group(1) == "game":
                    continue
                inside = text[m.end():matching(text, m.end() - 1, "{", "}") - 1]
                fields = {}
                for used in re.finditer(r"\b(\w+)\s*\(\s*GAME_RECORD_FIELD\s*\)", inside):
                    fields.update(lists.get(used.group(1), {}))
                fields.update({k: ("%d" % o, form, "1") for k, (o, form) in record_fields(inside).items()})
                size = SIZE.search(inside)
                if fields or size:
                    self.views.setdefault(m.group(1), []).append((size.group(1) if size else None, fields, s))
            for m in ALIAS.finditer(text):
                self.aliases.setdefault(s.rel, {})[m.group(1)] = m.group(2).split("::")[-1]

    def slot_fields(self, source):
        """{name: (offset, form)} of the record fields a file and those it
        includes name (a frame's named slots)."""
        key = ("slot_fields", source.rel)
        if key not in self.census.uses:
            out = {}
            by_rel = {s.rel: s for s in self.census.sources}
            for rel in reversed(self.census.constants.visible(source.rel)):
                if rel in by_rel:
                    out.update(record_fields(by_rel[rel].text))
            self.census.uses[key] = out
        return self.census.uses[key]

    def view(self, name, source, want_size=False):
        """(size text, fields, file) of the view a name (or an alias) stands
        for; with want_size, a view that declares its size (a declaration's
        record, which the header of its view holds)."""
        name = name.split("::")[-1]
        name = self.aliases.get(source.rel, {}).get(name, name)
        found = self.views.get(name)
        if not found:
            return None
        if want_size:
            found = [v for v in found if v[0] is not None and v[2].rel.startswith("game/include/")] or found
        if len(found) > 1 and not want_size:
            # The file's own view first (it hides the others), then one it includes.
            visible = set(self.census.constants.visible(source.rel))
            found = [v for v in found if v[2] is source] or [v for v in found if v[2].rel in visible] or found
        return found[0]

    def value(self, text, source, local=None):
        """The value of a constant expression, or None."""
        local = local or {}
        e = text.strip()
        e = re.sub(r"\b(?:static_cast|reinterpret_cast)\s*<[^<>]*>", "", e)
        e = re.sub(r"\b(?:uint32_t|int32_t|vaddr|U32|S32)\s*(?=[({])", "", e)
        e = re.sub(r"(?<=[0-9A-Fa-f])[uU]\b", "", e).replace("'", "")
        e = re.sub(r"\.\s*offset\b", "", e)

        def name(m):
            full = m.group(0)
            if re.fullmatch(r"0[xX][0-9A-Fa-f]+", full):
                return str(int(full, 16))
            if re.fullmatch(r"\d+", full):
                return full
            parts = full.split("::")
            if parts[0] in ("", "game"):
                parts = parts[1:] or parts
            if len(parts) >= 2:
                v = self.view(parts[-2], source)
                if v is not None:
                    if parts[-1] == "size" and v[0] is not None:
                        size = self.value(v[0], v[2])
                        return str(size) if size is not None else full
                    if parts[-1] in v[1]:
                        offset = self.value(v[1][parts[-1]][0], v[2])
                        return str(offset) if offset is not None else full
            if len(parts) == 1 and parts[0] in local:
                return str(local[parts[0]])
            if len(parts) == 1 and parts[0] in self.slot_fields(source):
                return str(self.slot_fields(source)[parts[0]][0])
            found = self.census.constants.value(source.rel, parts[-1])
            return str(found) if found is not None else full

        e = re.sub(r"(?:::)?[A-Za-z_]\w*(?:::\w+)*|0[xX][0-9A-Fa-f]+|\d+", name, e)
        if not re.fullmatch(r"[\d\s+\-*/()<>&|~^%]*", e) or not e.strip():
            return None
        try:
            v = eval(e.replace("/", "//"), {"__builtins__": {}})  # integers and operators only, checked above
        except Exception:
            return None
        return v if isinstance(v, int) else None

    def block(self, text, source):
        """The block a declaration's OutTo<...> names."""
        m = re.fullmatch(r"(\w+)\s*\[\s*([^\]]*)\]", text)
        if m and m.group(1) in TYPE_FORMS and not m.group(2).strip():
            # As many as the call's words say: elements of one form.
            return Block(text, 0, {})
        if m and m.group(1) in TYPE_FORMS:
            count = self.value(m.group(2), source)
            if count is None:
                return None
            form = TYPE_FORMS[m.group(1)]
            return Block(text, WIDTH[form] * count, {WIDTH[form] * k: form for k in range(count)})
        if text in TYPE_FORMS:
            return Block(text, WIDTH[TYPE_FORMS[text]], {0: TYPE_FORMS[text]})
        m = re.fullmatch(r"(?:::)?(?:game::)?([\w:]+)::record", text)
        v = self.view(m.group(1), source, want_size=True) if m else None
        if v is None or v[0] is None:
            return None
        size = self.value(v[0], v[2])
        forms = {}
        for _, (offset, form, count) in v[1].items():
            o, n = self.value(offset, v[2]), self.value(count, v[2])
            if o is None or n is None or form is None:
                continue
            for k in range(n):
                forms[o + WIDTH[form] * k] = form
        return Block(text, size, forms) if size is not None else None

    # --- the frames of a function and the slots it names ---

    def frames(self, fn):
        """[(name, position, size)] of the frames a function opens, in order,
        and its class's member frames (position -1); size None where the
        census cannot work it out."""
        out = []
        local = self.locals(fn)
        for m in FRAME.finditer(fn.body):
            close = matching(fn.body, m.end() - 1, fn.body[m.end() - 1], ")" if fn.body[m.end() - 1] == "(" else "}")
            args = split_args(fn.body[m.end():close - 1])
            out.append((m.group(1), m.start(), self.value(args[2], fn.source, local) if len(args) >= 3 else None))
        if fn.owner:
            out += [(member, -1, size) for member, size in self.member_frames(fn.owner, fn.source).items()]
        return out

    def member_frames(self, cls, source):
        """The sizes a class's constructors open its member frames with."""
        key = ("member_frames", cls, source.rel)
        if key not in self.census.uses:
            sizes = {}
            for c in self.census.by_name.get(cls, ()):
                if c.owner != cls or c.name != cls:
                    continue
                for m in re.finditer(r"\b(\w+)\s*\(\s*\w+\s*,\s*[\w.>-]+\s*,\s*", c.init_list):
                    close = matching(c.init_list, m.end() - 1 - len(m.group(0)) + m.group(0).index("("))
                    args = split_args(c.init_list[m.start() + m.group(0).index("(") + 1:close - 1])
                    fields = self.census.fields_of(cls, c.source) or []
                    if m.group(1) in fields and len(args) == 3 and re.search(r"\bStackFrame\s+%s\b" % m.group(1),
                                                                              c.source.text):
                        v = self.value(args[2], c.source, self.locals(c))
                        sizes[m.group(1)] = v if m.group(1) not in sizes or sizes[m.group(1)] == v else None
            self.census.uses[key] = sizes
        return self.census.uses[key]

    def locals(self, fn):
        """The function's own integer constants (`constexpr uint32_t n = 4;`)."""
        key = ("locals", id(fn))
        if key in self.census.uses:
            return self.census.uses[key]
        out = {}
        for m in re.finditer(r"\bconstexpr\s+[\w:]+\s+(\w+)\s*=\s*([^;,{}]+)[;,]", fn.body):
            v = self.value(m.group(2), fn.source, out)
            if v is not None:
                out[m.group(1)] = v
        for m in re.finditer(r"\benum\b[^;{}]*\{([^{}]*)\}", fn.body):
            for row in split_args(m.group(1)):
                named = re.fullmatch(r"(\w+)\s*=\s*(.+)", row.strip())
                v = self.value(named.group(2), fn.source, out) if named else None
                if v is not None:
                    out[named.group(1)] = v
        out.update({k: o for k, (o, _) in record_fields(fn.body).items()})
        self.census.uses[key] = out
        return out

    def slots(self, fn, frames):
        """{name: (frame, offset)} of the names the body gives slots, and a
        resolver of an expression at a position to (frame, offset): the
        frame is the index of the one of that name opened last before it."""
        local = self.locals(fn)
        names, bound = {}, {}
        frame_names = "|".join(re.escape(f[0]) for f in frames)
        at = re.compile(r"^(%s)\s*\.\s*at\s*\(" % frame_names) if frames else None

        def frame_at(name, pos):
            found = [k for k, (n, p, _) in enumerate(frames) if n == name and p <= pos]
            return max(found, key=lambda k: frames[k][1]) if found else None

        def resolve(text, pos):
            t = text.strip()
            while t.startswith("(") and matching(t, 0) == len(t):
                t = t[1:-1].strip()
            t = re.sub(r"^(?:ptr|into|U32|vaddr)\s*\((.*)\)$", r"\1", t).strip()
            base, rest = None, ""
            m = at.match(t) if at else None
            if m:
                close = matching(t, m.end() - 1)
                offset = self.value(t[m.end():close - 1], fn.source, local)
                frame = frame_at(m.group(1), pos)
                if offset is None or frame is None:
                    return None
                base, rest = (frame, offset), t[close:]
            else:
                m = re.match(r"(\w+)\b", t)
                if m and m.group(1) in names and not re.match(r"\s*[(\[.]", t[m.end():]):
                    base, rest = names[m.group(1)], t[m.end():]
            if base is None:
                return None
            rest = rest.strip()
            if not rest:
                return base
            m = re.fullmatch(r"([+-])\s*(.+)", rest)
            k = self.value(m.group(2), fn.source, local) if m else None
            if k is None:
                return None
            return base[0], base[1] + (k if m.group(1) == "+" else -k)

        if not frames:
            names = Names(names)
            names.bound = {}
            return names, resolve
        for _ in range(3):  # names given other names' slots
            for m in re.finditer(r"(?<![\w.>])(\w+)\s*(?:\[\s*\])?\s*=(?!=)\s*", fn.body):
                end = m.end()
                depth, i = 0, end
                while i < len(fn.body):
                    c = fn.body[i]
                    if c in "([{":
                        depth += 1
                    elif c in ")]}":
                        if depth == 0:
                            break
                        depth -= 1
                    elif c in ",;?:" and depth == 0:
                        break
                    i += 1
                if fn.body[i:i + 1] in ("?", ":"):
                    continue
                r = resolve(fn.body[end:i], m.start())
                if r is not None:
                    bound.setdefault(m.group(1), {})[m.start()] = r
                    if names.get(m.group(1), r) != r:
                        names[m.group(1)] = None  # a name given two slots: none
                    elif m.group(1) not in names:
                        names[m.group(1)] = r
            names = {k: v for k, v in names.items() if v is not None}
        names = Names(names)
        names.bound = {(k, p): (v, p) for k, places in bound.items() for p, v in places.items()}
        names.bound = {k[0] + "@%d" % k[1]: v for k, v in names.bound.items()}
        return names, resolve

    # --- the census ---

    def handed(self):
        """Each frame slot handed to a declared callee's written word:
        (site, declaration, word, frame size, offset, room, block or None,
        reads); and each slot a function names outside the frame it opens:
        (function, line, frame size, offset)."""
        out, outside = [], []
        by_fn = {}
        for site in self.census.sites.values():
            if site.form == "declared" and site.fn.source.rel.startswith("game/"):
                by_fn.setdefault(site.fn, []).append(site)
        for fn in self.census.functions:
            if not fn.source.rel.startswith("game/"):
                continue
            frames = self.frames(fn)
            if not frames:
                continue
            names, resolve = self.slots(fn, frames)
            used = self.used_offsets(fn, frames, names, resolve)
            spans = blocks_of(fn.body)
            for frame, offsets in sorted(used.items()):
                size = frames[frame][2]
                for offset, places in sorted(offsets.items()):
                    if size is not None and not 0 <= offset < size:
                        outside.append((fn, fn.line_at(min(places)), size, offset))
            for site in sorted(by_fn.get(fn, ()), key=lambda s: s.pos):
                d = self.census.declared_at.get(site.address)
                if d is None:
                    continue
                for k, text in enumerate(site.arg_texts[:len(d.kinds)]):
                    if d.kinds[k] not in ("out", "out_or_null") or not text:
                        continue
                    slot = resolve(text, site.pos)
                    if slot is None:
                        continue
                    frame, offset = slot
                    size = frames[frame][2]
                    later = [o for o, places in used.get(frame, {}).items()
                             if o > offset and any(in_scope(spans, q, site.pos) for q in places)]
                    end = min(later + ([size] if size is not None else []), default=None)
                    room = end - offset if end is not None else None
                    block = self.block(d.behind[k], d.source) if k in d.behind else None
                    reads = self.reads_after(fn, site, slot, block, resolve) if block is not None else []
                    out.append((site, d, k, size, offset, room, block, reads))
        return out, outside

    def used_offsets(self, fn, frames, names, resolve):
        """{frame: {offset: [positions]}} of every slot the body names."""
        used = {}

        def note(r, pos):
            if r is not None:
                used.setdefault(r[0], {}).setdefault(r[1], []).append(pos)

        # A slot's own place: `frame.at(N)` of one constant or name (a sum
        # reaches into a block, as the names' offsets do).
        for m in re.finditer(r"\b(%s)\s*\.\s*at\s*\(\s*[\w:]+\s*\)" % "|".join(re.escape(f[0]) for f in frames),
                             fn.body):
            note(resolve(m.group(0), m.start()), m.start())
        # A named slot set or read: `frame.set(rdram, fr::list, dl)`.
        for m in re.finditer(r"\b(%s)\s*\.\s*(?:get|set)\s*\(\s*\w+\s*,\s*([\w:]+)" %
                             "|".join(re.escape(f[0]) for f in frames), fn.body):
            note(resolve("%s.at(%s)" % (m.group(1), m.group(2)), m.start()), m.start())
        for name, (slot, pos) in names.bound.items():
            note(slot, pos)
        return used

    def reads_after(self, fn, site, slot, block, resolve):
        """(line, offset in the block, form read, form declared) of each read
        of the block the body makes after the call, up to the next call that
        hands the same slot."""
        frame, offset = slot
        body = fn.body
        end = len(body)
        for other in self.census.sites.values():
            if other.fn is fn and site.pos < other.pos < end:
                if any(resolve(t, other.pos) == slot for t in other.arg_texts if t):
                    end = other.pos
        out = []
        for m in READ.finditer(body, site.pos, end):
            opening = m.start() + m.group(0).index("(")
            inside = split_args(body[opening + 1:matching(body, opening) - 1])
            target = inside[1] if len(inside) > 1 else ""
            if m.group(1):
                form, count = READERS[m.group(1)]
            elif m.group(3):
                form, count = TYPE_FORMS.get(m.group(3)), 1
            elif len(inside) == 3:
                field = self.field_form(inside[2], fn.source)
                if field is None:
                    continue
                extra, form = field
                target, count = "%s + %d" % (target, extra), 1
            else:
                continue
            if form is None:
                continue
            r = resolve(target, m.start())
            if r is None or r[0] != frame or not offset <= r[1] < offset + block.size:
                continue
            for k in range(count):
                at = r[1] - offset + WIDTH[form] * k
                out.append((fn.line_at(m.start()), at, form, block.form_at(at)))
        return out

    def field_form(self, text, source):
        """(offset, form) of a view's field named `view::field` (or an element `view::field[k]`)."""
        m = re.fullmatch(r"(?:::)?(?:game::)?(\w+(?:::\w+)*)::(\w+)\s*(?:\[\s*([^\]]+)\])?", text.strip())
        if not m:
            return None
        v = self.view(m.group(1), source)
        if v is None or m.group(2) not in v[1]:
            return None
        offset, form, _ = v[1][m.group(2)]
        o = self.value(offset, v[2])
        k = self.value(m.group(3), source) if m.group(3) else 0
        if o is None or form is None or k is None:
            return None
        return o + WIDTH[form] * k, form


def rows(census):
    """A SLOT row for each frame slot handed to a callee's written word,
    a SLOT_READ row for each read of it after the call, and a SLOT_OUTSIDE
    row for each slot a function names outside the frame it opens:

        SLOT("game/x.cpp", 261, "char_gun_fire_b", "ray_cast_world_chars", "hit", 180, 64, 100, 100, "ray_hit::record")
        SLOT_READ("game/x.cpp", 52, "height_of", "func_1507C3E0", "height", 0, "f32", "s16")
        SLOT_OUTSIDE("game/x.cpp", 163, "seq_slot_start", 64, 64)

    with the frame's size, the slot's offset and room (-1 where the census
    cannot work one out), the block's size (-1 where the declaration names
    none, 0 where its words count it) and what it names; a read's offset in
    the block, the form it reads and the form declared there ("" where no
    value starts there)."""
    out = []
    handed, outside = FrameSlots(census).handed()
    for site, d, k, size, offset, room, block, reads in handed:
        common = (c_string(site.fn.source.rel), site.fn.line_at(site.pos), c_string(site.fn.name), c_string(d.name),
                  c_string(d.names[k]))
        out.append("SLOT(%s, %d, %s, %s, %s, %d, %d, %d, %d, %s)\n" % (
            common + (size if size is not None else -1, offset, room if room is not None else -1,
                      block.size if block is not None else -1, c_string(block.text if block is not None else ""))))
        for line, at, form, declared in reads:
            out.append("SLOT_READ(%s, %d, %s, %s, %s, %d, %s, %s)\n" % (
                c_string(site.fn.source.rel), line, c_string(site.fn.name), c_string(d.name), c_string(d.names[k]), at,
                c_string(form), c_string(declared or "")))
    for fn, line, size, offset in outside:
        out.append("SLOT_OUTSIDE(%s, %d, %s, %d, %d)\n" % (c_string(fn.source.rel), line, c_string(fn.name), size, offset))
    return out
