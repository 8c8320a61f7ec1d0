#!/usr/bin/env python3
"""The reach census: the functions of the project's own code that no shipped
program reaches from its main (nor from the tables and initialisers main's
code refers to), each on a shrink-only list with its reason.

Usage: reach_census.py --build DIR --source DIR --list FILE PROGRAM...

DIR is a Ninja build of GCC's Debug with every function in a section of
its own (the `asan` preset; globals keep their shared sections); each
PROGRAM is a program target's file. The census links each program once more
from its own objects and every object of the project's archives it links,
with the linker's garbage collection printing the sections it drops, and
joins the dropped functions of all programs: a function counts as reached
when one program keeps it.
Templates and inline functions (comdat sections, instantiated where they are
used) and the lambdas of a function are left out; so is code whose source
lies outside DIR's source tree or in the build folder.

AddressSanitizer registers each file's globals from a constructor, which
would keep every global and every function a table names: the census links
copies of the objects whose registration is no constructor any more.

The list holds one "FILE | FUNCTION | REASON" a line (FILE from the source
tree's top, FUNCTION demangled; '#' starts a comment line). REASON starts
with one of:
    seam           a test seam (its name or its header says it is for tests)
    surface        a library's public interface that no shipped program uses
    program NAME   what another program of the project (NAME, a target) uses
Lines only go: the census fails on a function not listed, on a line whose
function is reached (or gone), and on a line without a reason. With
FENNIK_CENSUS_REGENERATE set it rewrites the list instead (comments and
reasons kept, new functions with the reason "?") and passes.
"""
import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

REASON = re.compile(r"^(seam|surface|program ([A-Za-z0-9_.+-]+))\b")
SEPARATOR = " | "

SHT_PROGBITS, SHT_SYMTAB, SHT_RELA, SHT_INIT_ARRAY, SHT_FINI_ARRAY, SHT_SYMTAB_SHNDX = 1, 2, 4, 14, 15, 18
SHF_GROUP = 0x200
# GCC's AddressSanitizer constructor and destructor run at this priority.
SANITIZER_ARRAYS = {b".init_array.00099", b".fini_array.00099"}


class Object:
    """What the census reads of a relocatable ELF64 object: its function
    sections, the sanitizer arrays to patch and where its line tables are."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            head = f.read(64)
            if head[:4] != b"\x7fELF" or head[4] != 2 or head[5] != 1:
                raise ValueError(f"{path}: not a little-endian ELF64 object")
            shoff, = struct.unpack_from("<Q", head, 0x28)
            count, names_index = struct.unpack_from("<HH", head, 0x3C)
            f.seek(shoff)
            first = f.read(64)
            if count == 0:
                count, = struct.unpack_from("<Q", first, 0x20)
            if names_index == 0xFFFF:
                names_index, = struct.unpack_from("<I", first, 0x28)
            headers = first + f.read(64 * (count - 1))
            names_offset, names_size = struct.unpack_from("<QQ", headers, 64 * names_index + 24)
            f.seek(names_offset)
            names = f.read(names_size)
        # {section index: symbol} of the functions with sections of their
        # own outside comdat groups
        self.functions = {}
        self.patches = []  # (offset of a name's first letter, offset of a section's type)
        self.places = {}  # (offset, size) of the sections the line tables need
        line = None
        rela = []
        for index, (name, kind, flags, _, offset, size, _, info, _, _) in enumerate(
                struct.iter_unpack("<IIQQQQIIQQ", headers)):
            if kind == SHT_PROGBITS:
                if names.startswith(b".text.", name):
                    if not flags & SHF_GROUP:
                        self.functions[index] = names[name + 6:names.index(b"\0", name)].decode()
                elif names.startswith(b".debug_line\0", name):
                    line = index
                    self.places["line"] = (offset, size)
                elif names.startswith(b".debug_line_str\0", name):
                    self.places["strings"] = (offset, size)
            elif kind in (SHT_INIT_ARRAY, SHT_FINI_ARRAY):
                if names[name:names.index(b"\0", name)] in SANITIZER_ARRAYS:
                    self.patches.append((names_offset + name + 1, shoff + 64 * index + 4))
            elif kind == SHT_SYMTAB:
                self.places["symbols"] = (offset, size)
            elif kind == SHT_SYMTAB_SHNDX:
                self.places["extended"] = (offset, size)
            elif kind == SHT_RELA:
                rela.append((info, offset, size))
        self.places.update(("relocations", (o, s)) for i, o, s in rela if i == line)

    def read(self, place):
        if place not in self.places:
            return b""
        offset, size = self.places[place]
        with open(self.path, "rb") as f:
            f.seek(offset)
            return f.read(size)

    def copy_without_registration(self, target):
        """Copies the object with its sanitizer constructor and destructor
        arrays made plain data under another name, which the linker neither
        runs nor keeps."""
        shutil.copyfile(self.path, target)
        with open(target, "r+b") as f:
            for name, kind in self.patches:
                f.seek(name)
                f.write(b"x")  # ".init_array.00099" becomes ".xnit_array.00099"
                f.seek(kind)
                f.write(struct.pack("<I", SHT_PROGBITS))

    def function_files(self, build):
        """{section index: source file} of each function section, from the
        file of its first row in the line tables (DWARF 5, as GCC 12 writes
        them), in the clone of the build folder `build`."""
        if "line" not in self.places:
            return {}
        symbols, extended = self.read("symbols"), self.read("extended")
        relocations = {offset: (info >> 32, addend)
                       for offset, info, addend in struct.iter_unpack("<QQq", self.read("relocations"))}

        def section_of(symbol):
            index, = struct.unpack_from("<H", symbols, 24 * symbol + 6)
            if index == 0xFFFF:
                index, = struct.unpack_from("<I", extended, 4 * symbol)
            return index

        return read_line_programs(self.read("line"), relocations, section_of, self.read("strings"), build)


def uleb(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def read_line_programs(data, relocations, section_of, strings, build):
    """{section index: file} from a relocatable object's .debug_line: the
    file of the first row after each sequence's relocated start address.
    A path in the clone whose build folder the table records is taken in
    `build`'s clone instead: an object the compiler cache made for another
    clone of the tree names that clone's folders."""
    files = {}
    unit = 0
    while unit < len(data):
        length, version = struct.unpack_from("<IH", data, unit)
        if length >= 0xFFFFFFF0 or version != 5:
            raise ValueError(f"line table of DWARF {version} (or 64-bit): the census reads 32-bit DWARF 5")
        end = unit + 4 + length
        header_length, = struct.unpack_from("<I", data, unit + 8)
        program = unit + 12 + header_length
        opcode_base = data[unit + 17]
        lengths = data[unit + 18:unit + 17 + opcode_base]
        at = unit + 17 + opcode_base

        def entries(at):
            formats = []
            count = data[at]
            at += 1
            for _ in range(count):
                kind, at = uleb(data, at)
                form, at = uleb(data, at)
                formats.append((kind, form))
            number, at = uleb(data, at)
            rows = []
            for _ in range(number):
                row = {}
                for kind, form in formats:
                    if form == 0x1F:  # line_strp: an offset into .debug_line_str, relocated
                        offset = relocations.get(at, (0, struct.unpack_from("<I", data, at)[0]))[1]
                        row[kind] = strings[offset:strings.index(b"\0", offset)].decode()
                        at += 4
                    elif form == 0x08:  # string
                        stop = data.index(b"\0", at)
                        row[kind] = data[at:stop].decode()
                        at = stop + 1
                    elif form in (0x0F, 0x0B, 0x05):  # udata, data1, data2
                        if form == 0x0F:
                            row[kind], at = uleb(data, at)
                        else:
                            size = 1 if form == 0x0B else 2
                            row[kind] = int.from_bytes(data[at:at + size], "little")
                            at += size
                    elif form == 0x1E:  # data16 (an MD5)
                        at += 16
                    else:
                        raise ValueError(f"line table entry of form {form:#x}")
                rows.append(row)
            return rows, at

        directories, at = entries(at)
        names, at = entries(at)
        # Directory 0 is the compile folder the table records; the paths of
        # its clone (the folder above it) are taken from this one's.
        recorded = os.path.dirname(os.path.normpath(directories[0][1]))

        def here(path):
            path = os.path.normpath(os.path.join(directories[0][1], path))
            if path.startswith(recorded + os.sep):
                return os.path.join(os.path.dirname(build), path[len(recorded) + 1:])
            return path

        paths = [here(os.path.join(directories[n.get(2, 0)][1], n[1])) for n in names]
        at, file, pending = program, 1, None
        while at < end:
            op = data[at]
            at += 1
            if op >= opcode_base or op == 1:  # a row
                if pending is not None:
                    files.setdefault(pending, paths[file])
                    pending = None
            elif op == 0:
                size, at = uleb(data, at)
                sub = data[at]
                if sub == 1:
                    file = 1
                elif sub == 2 and at + 1 in relocations:
                    pending = section_of(relocations[at + 1][0])
                at += size
            elif op == 4:
                file, at = uleb(data, at)
            elif op == 9:
                at += 2
            else:
                for _ in range(lengths[op - 1]):
                    _, at = uleb(data, at)
        unit = end
    return files


def ninja(build, *arguments):
    return subprocess.run(["ninja", "-C", build, *arguments], check=True, capture_output=True, text=True).stdout


def link_command(build, program):
    """The last command Ninja runs to make a program: its link."""
    target = os.path.relpath(program, build)
    commands = ninja(build, "-t", "commands", "-s", target).strip().splitlines()
    if not commands:
        sys.exit(f"census: Ninja has no command that makes {target}")
    for part in commands[-1].split(" && "):
        words = shlex.split(part)
        if "-o" in words and words[words.index("-o") + 1] == target:
            return words
    sys.exit(f"census: no link of {target} in: {commands[-1]}")


def archive_members(build, archives):
    """Each archive of the build with the objects it is made from."""
    if not archives:
        return {}
    members, current, inputs = {}, None, False
    for line in ninja(build, "-t", "query", *archives).splitlines():
        if not line.startswith(" "):
            current, inputs = line.rstrip(":"), False
            members[current] = []
        elif line.strip().startswith("input:"):
            inputs = True
        elif line.strip().startswith("outputs:"):
            inputs = False
        elif inputs and not line.strip().startswith("|") and line.strip().endswith(".o"):
            members[current].append(line.strip())
    return members


def own_path(build, word):
    """A link word's path from the build folder when it names an object or an
    archive the build makes, else None."""
    if word.startswith("-") or not word.endswith((".o", ".a")):
        return None
    path = os.path.relpath(os.path.join(build, word), build)
    return None if path.startswith("..") else path


def demangle(symbols):
    if not symbols:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(symbols) + "\n", check=True, capture_output=True,
                         text=True).stdout.splitlines()
    return dict(zip(symbols, out))


def parameters_start(name):
    """Where a demangled function's parameter list begins (after its name)."""
    end = len(name)
    while True:
        stripped = re.sub(r"(\s+(const|volatile|&&|&)|\[abi:\w+\])$", "", name[:end])
        if len(stripped) == end:
            break
        end = len(stripped)
    if end == 0 or name[end - 1] != ")":
        return len(name)
    depth = 0
    for i in range(end - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(name[i], 0)
        if depth == 0:
            return i
    return len(name)


OPERATORS = re.compile(r"operator(<=>|<<=|>>=|<<|>>|<=|>=|<|>|->\*|->)")
GENERATED = ("_sub_I_", "_sub_D_", "_GLOBAL__", "__static_initialization_and_destruction", "virtual thunk to ",
             "non-virtual thunk to ", "covariant return thunk to ")


# A constructor, destructor or assignment of a file's own class: written or
# not, it follows the functions of the file that use it.
FILE_LOCAL_SPECIAL = re.compile(r"\(anonymous namespace\)::(?:.*::)?(\w+)::(?:~?\1|operator=)$")


def counted(name):
    """Whether a demangled function is one the census counts: no template's
    instance, no lambda, nothing the compiler made."""
    if name.startswith(GENERATED):
        return False
    head = OPERATORS.sub("operator", name[:parameters_start(name)])
    return "<" not in head and "{lambda" not in head and not FILE_LOCAL_SPECIAL.search(head)


def census(build, source, programs, listed_names=()):
    """{(file, function): (programs linking it, programs keeping it)} for the
    functions counted that some program drops, and for those named in
    listed_names."""
    build, source = os.path.abspath(build), os.path.abspath(source)
    commands = {p: link_command(build, p) for p in programs}
    archives = sorted({a for words in commands.values() for w in words
                       if (a := own_path(build, w)) and a.endswith(".a")})
    members = archive_members(build, archives)
    objects = {p: [] for p in programs}
    for p, words in commands.items():
        for w in words:
            path = own_path(build, w)
            if path and path.endswith(".o"):
                objects[p].append(path)
            elif path:
                objects[p] += [m for m in members.get(path, []) if m not in objects[p]]
    every = sorted({o for objs in objects.values() for o in objs})
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        read = dict(zip(every, pool.map(lambda o: Object(os.path.join(build, o)), every)))
    functions = {o: read[o].functions for o in every}
    with tempfile.TemporaryDirectory(prefix="reach_census.", dir=build) as scratch:
        copies = {o: os.path.join(scratch, "objects", o) for o in every}
        for c in copies.values():
            os.makedirs(os.path.dirname(c), exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
            list(pool.map(lambda o: read[o].copy_without_registration(copies[o]), every))
        back = {c: o for o, c in copies.items()}
        linking, keeping = {}, {}  # (object, section index) -> programs
        for p, words in commands.items():
            dropped = census_link(build, p, words, objects[p], copies, os.path.join(scratch, "programs"))
            name = os.path.basename(p)
            for o in objects[p]:
                gone = dropped.get(copies[o], ())
                for index, symbol in functions[o].items():
                    linking.setdefault((o, index), set()).add(name)
                    if symbol not in gone:
                        keeping.setdefault((o, index), set()).add(name)
    readable = demangle(sorted({s for f in functions.values() for s in f.values()}))
    wanted = set(listed_names) | {readable[functions[o][i]] for o, i in linking if (o, i) not in keeping}
    wanted = {n for n in wanted if counted(n)}
    # Only the objects holding a wanted function's name have their line
    # tables read (a file-local function of a header has a copy in each).
    look_up = sorted({o for o, i in linking if readable[functions[o][i]] in wanted})
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        files = dict(zip(look_up, pool.map(lambda o: read[o].function_files(build), look_up)))
    found = {}
    for (o, i), progs in linking.items():
        name = readable[functions[o][i]]
        if name not in wanted or i not in files[o]:
            continue
        where = files[o][i]
        if not where.startswith(source + os.sep) or where.startswith(build + os.sep):
            continue
        linked, kept = found.setdefault((os.path.relpath(where, source), name), (set(), set()))
        linked |= progs
        kept |= keeping.get((o, i), set())
    return found


def census_link(build, program, words, objects, copies, into):
    """Links a program from the copies of its objects and of every member of
    its archives, collecting garbage; returns {object: symbols of the
    function sections dropped}."""
    os.makedirs(into, exist_ok=True)
    out = os.path.join(into, os.path.basename(program))
    command, placed = [], False
    skip = False
    for w in words:
        if skip:
            skip = False
            continue
        if w == "-o":
            command += ["-o", out]
            skip = True
        elif own_path(build, w):
            if not placed:
                command += [copies[o] for o in objects]
                placed = True
        else:
            command.append(w)
    command += ["-Wl,--gc-sections", "-Wl,--print-gc-sections", "-Wl,--strip-debug", "-Wl,--no-fork"]
    run = subprocess.run(command, cwd=build, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"census: the census link of {program} failed:\n{run.stderr[-4000:]}")
    dropped = {}
    pattern = re.compile(r"^removing unused section (.+):\(\.text\.(.+)\)$")
    for line in (run.stdout + run.stderr).splitlines():
        m = pattern.match(line)
        if m:
            dropped.setdefault(m.group(1), set()).add(m.group(2))
    os.remove(out)
    return dropped


def unreached(found):
    """The keys of `found` that no program keeps."""
    return {k for k, (_, kept) in found.items() if not kept}


def read_list(path):
    """(entries {(file, function): (line number, reason)}, comment lines, faults)."""
    entries, head, faults = {}, [], []
    with open(path) as f:
        lines = f.read().splitlines()
    for number, text in enumerate(lines, 1):
        if not text.strip() or text.startswith("#"):
            if not entries:
                head.append(text)
            continue
        fields = text.split(SEPARATOR)
        if len(fields) != 3 or not all(x.strip() for x in fields):
            faults.append(f"{path} line {number} is not FILE | FUNCTION | REASON: {text}")
            continue
        key = (fields[0].strip(), fields[1].strip())
        if key in entries:
            faults.append(f"{path} line {number} repeats line {entries[key][0]}: {text}")
        entries[key] = (number, fields[2].strip())
    return entries, head, faults


def targets_named(build, names):
    """The names among these that Ninja knows as targets."""
    known = set()
    for name in names:
        if subprocess.run(["ninja", "-C", build, "-t", "query", name], capture_output=True).returncode == 0:
            known.add(name)
    return known


def check(path, build, found):
    """The faults of the list against the census, one message each."""
    entries, _, faults = read_list(path)
    missed = unreached(found)
    regenerate = "FENNIK_CENSUS_REGENERATE=1 ctest --preset asan -R ReachCensus rewrites the list"
    named = {m.group(2) for _, reason in entries.values() if (m := REASON.match(reason)) and m.group(2)}
    known = targets_named(build, named)
    for key, (number, reason) in sorted(entries.items(), key=lambda e: e[1][0]):
        where = f"{path} line {number} ({key[0]} | {key[1]})"
        if key not in missed:
            now = f"is reached by {', '.join(sorted(found[key][1]))}" if key in found else "is no longer defined"
            faults.append(f"{where} {now}: take the line out ({regenerate})")
            continue
        m = REASON.match(reason)
        if not m:
            faults.append(f"{where} has no reason: give it seam, surface or program NAME, or wire the function, "
                          f"or remove it")
        elif m.group(2) and m.group(2) not in known:
            faults.append(f"{where} names the program {m.group(2)}, which the build does not make")
    for key in sorted(missed - entries.keys()):
        faults.append(f"{key[0]} | {key[1]} is reached by no shipped program ({', '.join(sorted(found[key][0]))} "
                      f"link it): wire it, remove it, or list it in {path} with its reason ({regenerate})")
    return faults


def rewrite(path, found):
    entries, head, _ = read_list(path)
    missed = unreached(found)
    lines = {k: reason for k, (_, reason) in entries.items() if k in missed}
    # A function that moved to another file keeps its reason.
    moved = {k[1]: reason for k, (_, reason) in entries.items() if k not in missed}
    for key in missed - lines.keys():
        lines[key] = moved.get(key[1], "?")
    temporary = path + ".tmp"
    with open(temporary, "w") as f:
        for line in head:
            f.write(line + "\n")
        for key in sorted(lines):
            f.write(SEPARATOR.join((key[0], key[1], lines[key])) + "\n")
    os.replace(temporary, path)
    print(f"census: rewrote {path} with {len(lines)} lines")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--list", required=True)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    entries, _, _ = read_list(args.list)
    found = census(args.build, args.source, args.programs, {name for _, name in entries})
    print(f"census: {len(unreached(found))} functions of the project's code reached by no shipped program")
    if os.environ.get("FENNIK_CENSUS_REGENERATE"):
        rewrite(args.list, found)
        return 0
    faults = check(args.list, args.build, found)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
