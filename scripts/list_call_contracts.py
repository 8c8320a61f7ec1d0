#!/usr/bin/env python3
"""Lists the argument contract of every game routine and the words each call passes.

Usage: list_call_contracts.py OUT.inc --game DIR [--library DIR] [--host DIR ...] [--tests DIR ...]
                              [--named-calls LIST] [--convention-pairs DESCRIPTIONS]
                              [--reach-columns DESCRIPTIONS --routine-index TSV [--reach-report]]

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

A SLOT row is a slot of a routine's console stack frame handed to a
callee's word that the callee writes through, with the frame's size, the
slot's offset and room (up to the next slot the routine uses while the call
runs, or the frame's end) and the block the callee's declaration names
behind the word (OutTo<...>); a SLOT_READ row a read of that block after
the call, in the form read and the form declared there; a SLOT_OUTSIDE row
a slot a routine names outside the frame it opens
(scripts/call_census/frame_slots.py):

    SLOT("game/x.cpp", 261, "char_gun_fire_b", "ray_cast_world_chars", "hit", 180, 64, 100, 100, "ray_hit::record")
    SLOT_READ("game/x.cpp", 52, "height_of", "func_1507C3E0", "height", 0, "f32", "s16")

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

With --convention-pairs, the folder of the routines' descriptions, it
prints the pairs their convention sections draw: a routine of a user
section and a service of the section its steps tell in words, whether its
code calls it (with --named-calls, whether the list holds its row and the
exceptions beside it except it), and the pairs left out by kind
(scripts/call_census/conventions.py).

With --reach-columns, the folder of the routines' descriptions, and
--routine-index, the index of their routines by console address
(routines.tsv), a REACH row is each row of an interface table whose
"reached" column gives how many routines call the routine and the
subsystems they are in, and a REACH_CALLER row each routine of the tables
whose code reaches it through the dispatch as the named calls count it,
with the subsystem it is in (scripts/call_census/reach_columns.py says how
that is found):

    REACH("services.md", 793, "vec3_length", 0x15143E64u, 24, "21 and 35 to 48", 0x1FFFF800200000ull)
    REACH_CALLER(0x15143E64u, 0x151A1234u, "trail_lay", "game/x.cpp", 300, 0x200000000000ull, "defined in 45.217", 0)

--reach-report prints each column with the code's count and its callers.
--described-calls DESCRIPTIONS (with --routine-index) prints the calls the
descriptions give in their tables' callee columns and in a callee's own
"used by X" or "called by X", with whether the --named-calls list holds each
and whether the code reaches it (scripts/call_census/described_calls.py).

The file is rewritten only when its content changes. The censuses are the
modules of scripts/call_census/ (its __init__ says which rows each makes).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from call_census import constants, contracts, conventions, described_calls, dispatch, frame_slots, named_calls, reach_columns, words  # noqa: E402
from call_census.census import Census  # noqa: E402
from call_census.reading import Source, source_files  # noqa: E402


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
    # The folder of the routines' descriptions: prints the pairs its convention
    # sections draw (a routine and a service its steps tell in words) and
    # those left out, by kind and each.
    parser.add_argument("--convention-pairs")
    # The folder of the routines' descriptions and their index of routines:
    # the callers their tables' "reached" columns give (REACH rows).
    parser.add_argument("--reach-columns")
    parser.add_argument("--routine-index")
    parser.add_argument("--reach-report", action="store_true")
    parser.add_argument("--described-calls")
    a = parser.parse_args()
    # Paths are named from the folder that holds the game's sources.
    top = os.path.dirname(os.path.abspath(a.game))
    sources = [Source(top, path) for path in source_files([a.game] + a.library + a.host)]
    census = Census(sources, os.path.abspath(os.path.join(a.game, "include")))
    census.collect()
    test_sources = [Source(top, path) for path in source_files(a.tests)]
    rows = contracts.routine_rows(census) + contracts.call_rows(census) + words.rows(census) + \
        dispatch.rows(census, test_sources) + contracts.hook_rows(census, a.host, top) + \
        constants.restated_rows(census, test_sources) + frame_slots.rows(census)
    # What each function reaches is read from the calls and helpers the rows above have walked.
    if (a.reach_columns or a.described_calls) and not a.routine_index:
        parser.error("--reach-columns and --described-calls need --routine-index")
    reach = named_calls.reached_routines(census) \
        if a.named_calls or a.convention_pairs or a.reach_columns or a.described_calls else None
    if a.named_calls:
        rows += named_calls.rows(census, a.named_calls, reach)
    if a.convention_pairs:
        sys.stdout.write(conventions.report(census, a.convention_pairs, reach, a.named_calls))
    if a.reach_columns:
        rows += reach_columns.rows(census, a.reach_columns, a.routine_index, reach)
        if a.reach_report:
            sys.stdout.write(reach_columns.report(census, a.reach_columns, a.routine_index, reach))
    if a.described_calls:
        sys.stdout.write(described_calls.report(census, a.described_calls, a.routine_index, reach, a.named_calls))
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
