#!/usr/bin/env python3
"""The call-contract census's reading of small fixture games, read as it
reads the real one: what a routine gives (v0 counts as given only where every
path of the routine sets it, a call's result only where its declaration gives
one); where an address word goes (followed, handed on to a callee that
follows or writes through it); a result read after a call, judged by the
callee's declaration; calls that pass by the dispatch; fakes not made from
their declarations."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "list_call_contracts.py")

HEADER = """
#define GAME_ROUTINE(name, address, signature) \\
    namespace fn { inline constexpr ::game::Routine<address, signature> name{}; }
GAME_ROUTINE(gives_v0, 0x15000000, uint32_t(uint32_t a0));
GAME_ROUTINE(gives_nothing, 0x15000010, void());
"""

# (routine, body, v0 on every path, set by its own code on every path)
CASES = [
    ("both_branches", "if (ctx->r4) { ctx->r2 = 1; } else { ctx->r2 = 2; }", True, True),
    ("one_branch", "if (ctx->r4) { ctx->r2 = 1; }", False, False),
    ("else_if_chain", "if (ctx->r4 == 1) ctx->r2 = 1; else if (ctx->r4 == 2) ctx->r2 = 2; else ctx->r2 = 3;",
     True, True),
    ("chain_without_else", "if (ctx->r4 == 1) ctx->r2 = 1; else if (ctx->r4 == 2) ctx->r2 = 2;", False, False),
    ("early_return_through_helper", "if (ctx->r4) return set_zero(ctx); ctx->r2 = 1;", True, True),
    ("lambda_return_is_not_an_exit",
     "const auto twice = [&](uint32_t v) { return 2 * v; }; ctx->r2 = twice(U32(ctx->r4));", True, True),
    ("named_lambda_sets", "const auto none = [&] { ctx->r2 = 0; }; if (ctx->r4) return none(); ctx->r2 = 1;",
     True, True),
    ("loop_left_by_return", "for (;;) { if (ctx->r4) { ctx->r2 = 1; return; } ctx->r4 = ctx->r4 - 1; }", True, True),
    ("loop_left_by_break", "for (;;) { if (ctx->r4) { ctx->r2 = 1; break; } ctx->r4 = ctx->r4 - 1; }", True, True),
    ("loop_may_not_run", "for (int i = 0; i < 4; i++) { ctx->r2 = i; }", False, False),
    ("braceless_loop_over_a_loop",
     "for (int i = 0; i < 2; i++)\n for (int j = 0; j < 2; j++) { ctx->r3 = j; }\n ctx->r2 = 1;", True, True),
    ("braceless_if_over_an_if_else", "if (ctx->r4) if (ctx->r5) ctx->r2 = 1; else ctx->r2 = 2; else ctx->r2 = 3;",
     True, True),
    ("braceless_if_over_a_one_sided_if", "if (ctx->r4) if (ctx->r5) ctx->r2 = 1; else ctx->r2 = 3;", False, False),
    ("switch_with_default",
     "switch (ctx->r4) { case 0: ctx->r2 = 1; break; case 1: ctx->r2 = 2; break; default: ctx->r2 = 3; }", True, True),
    ("switch_without_default", "switch (ctx->r4) { case 0: ctx->r2 = 1; break; case 1: ctx->r2 = 2; break; }",
     False, False),
    ("case_falls_through", "switch (ctx->r4) { case 0: case 1: ctx->r2 = 2; break; default: ctx->r2 = 3; }", True, True),
    ("set_after_the_call_in_it", "ctx->r2 = ctx->r4 != 0 && calls_and_tests(rdram, ctx);", True, True),
    ("call_after_setting_leaves_its_own", "ctx->r2 = 1; fn::gives_nothing(rdram, ctx);", False, False),
    ("last_call_gives_it", "fn::gives_v0(rdram, ctx, 1u);", True, False),
    ("member_of_an_object_sets", "List list(rdram, ctx); if (ctx->r4) return list.finish(); list.finish();", True, True),
]

SOURCE = """
#include "game/fixture.h"
namespace game {
namespace {
void set_zero(recomp_context* ctx) { ctx->r2 = 0; }
bool calls_and_tests(uint8_t* rdram, recomp_context* ctx) { fn::gives_nothing(rdram, ctx); return true; }
struct List {
    List(uint8_t* rdram, recomp_context* ctx) : ctx_(ctx) {}
    void finish() { ctx_->r2 = 4; }
    recomp_context* ctx_;
};
} // namespace
%s
const GameFunction table[] = {
    GAME_FUNC(gives_v0, 0x15000000, 4),
    GAME_FUNC(gives_nothing, 0x15000010, 4),
%s
};
}
"""


def census_rows(cases):
    with tempfile.TemporaryDirectory() as top:
        game = os.path.join(top, "game")
        os.makedirs(os.path.join(game, "include", "game"))
        with open(os.path.join(game, "include", "game", "fixture.h"), "w") as f:
            f.write(HEADER + "".join("GAME_ROUTINE(%s, 0x%08X, uint32_t(uint32_t a0));\n" % (name, 0x15001000 + 16 * i)
                                     for i, (name, *_) in enumerate(cases)))
        bodies = "".join("RECOMP_FUNC void %s(uint8_t* rdram, recomp_context* ctx) { %s }\n" % (name, body)
                         for name, body, *_ in cases)
        bodies += ("RECOMP_FUNC void gives_v0(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 1; }\n"
                   "RECOMP_FUNC void gives_nothing(uint8_t* rdram, recomp_context* ctx) {}\n")
        rows = "".join("    GAME_FUNC(%s, 0x%08X, 4),\n" % (name, 0x15001000 + 16 * i) for i, (name, *_) in enumerate(cases))
        with open(os.path.join(game, "routines.cpp"), "w") as f:
            f.write(SOURCE % (bodies, rows))
        out = os.path.join(top, "out.inc")
        subprocess.run([sys.executable, SCRIPT, out, "--game", game], check=True)
        musts = {}
        with open(out) as f:
            lines = f.read().splitlines()
        for line in lines:
            m = re.match(r'DECL\(0x[0-9A-F]+u, "(\w+)",.*, (\d+), (\d+)\)$', line.strip())
            if m:
                musts[m.group(1)] = int(m.group(2))
        return musts


def run_census(top, files, extra=()):
    """Plants a fixture tree {path: text} (game/, host/, tests/) in top and
    runs the census on it; gives what it prints."""
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
        with open(os.path.join(top, path), "w") as f:
            f.write(text)
    for folder in ("game", "host", "tests"):
        os.makedirs(os.path.join(top, folder), exist_ok=True)
    return subprocess.run([sys.executable, SCRIPT, os.path.join(top, "out.inc"), "--game", os.path.join(top, "game"),
                           "--host", os.path.join(top, "host"), "--tests", os.path.join(top, "tests")] + list(extra),
                          check=True, capture_output=True, text=True).stdout


def census_of(files, named_calls=None):
    """The census's rows for a fixture tree {path: text} (game/, host/,
    tests/), by kind: {"WORD": [[fields...]], ...}; with named_calls, the
    path of the tree's list of named calls."""
    with tempfile.TemporaryDirectory() as top:
        run_census(top, files, ["--named-calls", os.path.join(top, named_calls)] if named_calls else [])
        out = os.path.join(top, "out.inc")
        rows = {}
        with open(out) as f:
            for line in f.read().splitlines():
                m = re.match(r"(\w+)\((.*)\)$", line.strip())
                if m:
                    rows.setdefault(m.group(1), []).append([x.strip().strip('"') for x in m.group(2).split(", ")])
        return rows


ROUTINES_HEADER = HEADER + """
GAME_ROUTINE(reads_through, 0x15002000, void(Ptr p));
GAME_ROUTINE(writes_through, 0x15002010, void(Out p));
GAME_ROUTINE(hands_on, 0x15002020, void(Ptr p));
GAME_ROUTINE(hands_to_a_writer, 0x15002030, void(Ptr p));
GAME_ROUTINE(keeps_an_index, 0x15002040, void(Ptr i));
GAME_ROUTINE(follows_an_integer, 0x15002050, void(uint32_t p));
GAME_ROUTINE(helper_follows, 0x15002060, void(Ptr p));
GAME_ROUTINE(leaves_v0, 0x15002070, void());
GAME_ROUTINE(reads_after_void, 0x15002080, void());
GAME_ROUTINE(runs_a_body, 0x15002090, void());
GAME_ROUTINE(enters_the_tail, 0x15002250, void(CallerRegisters));
GAME_ROUTINE(picks_a_body, 0x150020A0, void(uint32_t which));
GAME_ROUTINE(runs_a_piece, 0x150020B0, void());
GAME_ROUTINE(never_writes, 0x150020C0, void(Out p));
GAME_ROUTINE(a_handler_that_ignores_it, 0x150020D0, void(Ptr p));
GAME_ROUTINE(holds_a_picked_body, 0x150020E0, void(uint32_t which));
GAME_ROUTINE(hands_to_a_routine_it_reads, 0x150020F0, void(Ptr p));
GAME_ROUTINE(copies_from_it, 0x15002100, void(Ptr p));
GAME_ROUTINE(writes_the_one_chosen, 0x15002110, void(OutOrNull p));
GAME_ROUTINE(converts_into_a_copy, 0x15002120, void(Ptr p));
GAME_ROUTINE(writes_where_it_may_move, 0x15002130, void(Out p));
"""

# A helper of the header the routines include, and a file of the same stem
# with a helper of its own of the same name (its words the other way round).
BLOCKS_HEADER = """
inline void copy_block(uint8_t* rdram, vaddr to, vaddr from) { write_u32(rdram, to, read_u32(rdram, from)); }
"""

BLOCKS = """
#include "game/blocks.h"
namespace game {
namespace {
void copy_block(uint8_t* rdram, vaddr from, vaddr to) { write_u32(rdram, to, read_u32(rdram, from)); }
} // namespace
constexpr uint32_t picked = 10;
}
GAME_ROUTINE(follows_a_chosen_value, 0x15002140, void(Ptr p));
GAME_ROUTINE(writes_a_chosen_name, 0x15002150, void(Out p));
GAME_ROUTINE(forwards_to_its_kind, 0x15002160, void(Out p));
GAME_ROUTINE(copies_from, 0x15002170, void(Out to, Ptr from));
GAME_ROUTINE(calls_back, 0x15002180, void(uint32_t value));
GAME_ROUTINE(passes_a_value_back, 0x15002190, void(uint32_t value));
GAME_ROUTINE(fills_a_span, 0x150021A0, void(Out from));
GAME_ROUTINE(views_through_a_member, 0x150021B0, void(Out p));
GAME_ROUTINE(clears_a_slot, 0x150021C0, void(Out slot));
GAME_ROUTINE(fills_from_its_words, 0x150021D0, void(Ptr p, uint32_t n));
GAME_ROUTINE(an_index_out_of_sight, 0x150021E0, void(uint32_t slot));
GAME_ROUTINE(an_index_at_run_time, 0x150021F0, void(uint32_t slot));
GAME_ROUTINE(passes_an_index_on, 0x15002200, void(uint32_t slot));
GAME_ROUTINE(passes_an_address_on, 0x15002210, void(uint32_t p));
GAME_ROUTINE(names_it_only, 0x15002220, void(Ptr p));
GAME_ROUTINE(hands_to_one_that_names_it_only, 0x15002230, void(Ptr p));
GAME_ROUTINE(enters_a_routine, 0x15002240, void(uint32_t routine));
GAME_ROUTINE(writes_a_helpers_value, 0x150022B0, void(Out p));
GAME_ROUTINE(writes_a_lambdas_value, 0x150022C0, void(Out p));
GAME_ROUTINE(fills_from_a_later_word, 0x150022D0, void(uint32_t n, Ptr p));
GAME_ROUTINE(hands_a_record_whole, 0x150022E0, void(Out slot));
GAME_ROUTINE(copies_through_a_member, 0x150022F0, void(Ptr p));
GAME_ROUTINE(hands_a_braced_array, 0x15002300, void(Ptr triangle));
GAME_ROUTINE(ends_through_a_handed_routine, 0x15002310, void(Out p));
"""

ROUTINES = """
#include "game/fixture.h"
#include "game/blocks.h"
#include "game/copies.h"
namespace game {
namespace {
uint32_t first_word(uint8_t* rdram, vaddr at) { return read_u32(rdram, at); }
void piece(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 1; }
vaddr live_or_none(vaddr c) { return c > 0x80000000u ? c : 0; }
struct Span {
    vaddr from, to;
};
struct View {
    vaddr base;
    vaddr at() const { return base + 4; }
};
struct Slot {
    uint8_t* rdram;
    vaddr s;
    void clear() const { write_u32(rdram, s + 4, 0); }
};
Slot slot_of(uint8_t* rdram, recomp_context* ctx) { return {rdram, U32(ctx->r4)}; }
void fill(uint8_t* rdram, const uint32_t (&a)[2]) { write_u32(rdram, 0x80001000u, read_u32(rdram, a[0]) + a[1]); }
vaddr first_word_of(const recomp_context* ctx) { return U32(ctx->r4); }
void clear(const Slot& slot) { write_u32(slot.rdram, slot.s, 0); }
void fill_one(uint8_t* rdram, const uint32_t* a) { write_u32(rdram, 0x80001000u, read_u32(rdram, a[0])); }
struct Copier {
    uint8_t* rdram;
    vaddr to;
    void from(vaddr at) const { write_u32(rdram, to, read_u32(rdram, at)); }
};
void finish_with(uint8_t* rdram, recomp_context* ctx, const auto& finish) { finish(rdram, ctx, into(U32(ctx->r4))); }
uint32_t sum_of(uint8_t* rdram, const vaddr vertex[2]) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 2; i++) sum += read_u16(rdram, vertex[i]);
    return sum;
}
struct Slots {
    void clear(uint8_t* rdram, uint32_t slot) const { write_u8(rdram, 0x80001000 + slot, 0); }
};
} // namespace
RECOMP_FUNC void gives_v0(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 1; }
RECOMP_FUNC void gives_nothing(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void reads_through(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = read_u32(rdram, U32(ctx->r4) + 8); }
RECOMP_FUNC void writes_through(uint8_t* rdram, recomp_context* ctx) { write_u32(rdram, U32(ctx->r4), 0); }
RECOMP_FUNC void hands_on(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    fn::reads_through(rdram, ctx, ptr(p + 4));
}
RECOMP_FUNC void hands_to_a_writer(uint8_t* rdram, recomp_context* ctx) { fn::writes_through(rdram, ctx, into(U32(ctx->r4))); }
RECOMP_FUNC void keeps_an_index(uint8_t* rdram, recomp_context* ctx) { write_u32(rdram, 0x80001000 + 4 * U32(ctx->r4), 1); }
RECOMP_FUNC void follows_an_integer(uint8_t* rdram, recomp_context* ctx) { write_u8(rdram, U32(ctx->r4), 1); }
RECOMP_FUNC void helper_follows(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = first_word(rdram, U32(ctx->r4)); }
RECOMP_FUNC void leaves_v0(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 7; }
RECOMP_FUNC void reads_after_void(uint8_t* rdram, recomp_context* ctx) {
    fn::leaves_v0(rdram, ctx);
    write_u32(rdram, 0x80001000, U32(ctx->r2));
}
RECOMP_FUNC void runs_a_body(uint8_t* rdram, recomp_context* ctx) { leaves_v0(rdram, ctx); }
RECOMP_FUNC void enters_the_tail(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 1; }
RECOMP_FUNC void ends_through_the_tail(uint8_t* rdram, recomp_context* ctx) { fn::enters_the_tail(rdram, ctx); }
RECOMP_FUNC void picks_a_body(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, U32(ctx->r4) ? gives_nothing : leaves_v0);
}
RECOMP_FUNC void runs_a_piece(uint8_t* rdram, recomp_context* ctx) { piece(rdram, ctx); }
RECOMP_FUNC void holds_a_picked_body(uint8_t* rdram, recomp_context* ctx) {
    recomp_func_t* const picked = U32(ctx->r4) ? gives_v0 : piece;
    picked(rdram, ctx);
}
RECOMP_FUNC void never_writes(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = read_u32(rdram, U32(ctx->r4)); }
RECOMP_FUNC void a_handler_that_ignores_it(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void hands_to_a_routine_it_reads(uint8_t* rdram, recomp_context* ctx) {
    const vaddr picked = read_u32(rdram, 0x80001000);  // not the constant of that name
    call_address(rdram, ctx, picked, U32(ctx->r4));
}
RECOMP_FUNC void copies_from_it(uint8_t* rdram, recomp_context* ctx) { copy_block(rdram, 0x80001000, U32(ctx->r4)); }
RECOMP_FUNC void writes_the_one_chosen(uint8_t* rdram, recomp_context* ctx) {
    const vaddr given = U32(ctx->r4);
    const vaddr at = given != 0 ? given : 0x80001000;
    write_u32(rdram, at, 0);
}
RECOMP_FUNC void converts_into_a_copy(uint8_t* rdram, recomp_context* ctx) {
    vaddr m = U32(ctx->r4);
    if (read_u32(rdram, 0x80001000) != 0) {
        m = 0x80001100;
        fn::writes_through(rdram, ctx, into(m));
    }
    ctx->r2 = read_u32(rdram, m);
}
RECOMP_FUNC void writes_where_it_may_move(uint8_t* rdram, recomp_context* ctx) {
    vaddr p = U32(ctx->r4);
    if (read_u32(rdram, 0x80001000) != 0) p = 0x80001100;
    write_u32(rdram, p, 0);
}
RECOMP_FUNC void follows_a_chosen_value(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = live_or_none(U32(ctx->r4));
    if (c != 0) ctx->r2 = read_u32(rdram, c);
}
RECOMP_FUNC void writes_a_chosen_name(uint8_t* rdram, recomp_context* ctx) {
    const vaddr given = U32(ctx->r4);
    const vaddr p = given != 0 ? given : 0x80001000u;
    write_u32(rdram, p, 0);
}
RECOMP_FUNC void forwards_to_its_kind(uint8_t* rdram, recomp_context* ctx) {
    LOOKUP_FUNC(read_u32(rdram, 0x80001000u + 4 * read_u8(rdram, U32(ctx->r4))))(rdram, ctx);
}
RECOMP_FUNC void copies_from(uint8_t* rdram, recomp_context* ctx) { copy(rdram, U32(ctx->r4), U32(ctx->r5)); }
RECOMP_FUNC void calls_back(uint8_t* rdram, recomp_context* ctx) {
    call_address(rdram, ctx, read_u32(rdram, 0x80001000u), U32(ctx->r4));
}
RECOMP_FUNC void passes_a_value_back(uint8_t* rdram, recomp_context* ctx) { fn::calls_back(rdram, ctx, U32(ctx->r4)); }
RECOMP_FUNC void fills_a_span(uint8_t* rdram, recomp_context* ctx) {
    const Span s{U32(ctx->r4), 0};
    write_u32(rdram, s.from, 1);
}
RECOMP_FUNC void views_through_a_member(uint8_t* rdram, recomp_context* ctx) {
    const View v{U32(ctx->r4)};
    write_u32(rdram, v.at(), 0);
}
RECOMP_FUNC void clears_a_slot(uint8_t* rdram, recomp_context* ctx) {
    const Slot slot = slot_of(rdram, ctx);
    if (read_u32(rdram, slot.s) != 0) slot.clear();
}
RECOMP_FUNC void fills_from_its_words(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[2];
    for (uint32_t i = 0; i < 2; i++) a[i] = arg_word(rdram, ctx, i);
    fill(rdram, a);
}
RECOMP_FUNC void an_index_out_of_sight(uint8_t* rdram, recomp_context* ctx) {
    const Slots slots;
    slots.clear(rdram, U32(ctx->r4));
}
RECOMP_FUNC void an_index_at_run_time(uint8_t* rdram, recomp_context* ctx) {
    call_address(rdram, ctx, read_u32(rdram, 0x80001000), U32(ctx->r4));
}
RECOMP_FUNC void passes_an_index_on(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    fn::an_index_out_of_sight(rdram, ctx, slot);
    fn::an_index_at_run_time(rdram, ctx, slot);
}
RECOMP_FUNC void passes_an_address_on(uint8_t* rdram, recomp_context* ctx) { fn::follows_an_integer(rdram, ctx, U32(ctx->r4)); }
RECOMP_FUNC void names_it_only(uint8_t* rdram, recomp_context* ctx) { const vaddr p = U32(ctx->r4); }
RECOMP_FUNC void hands_to_one_that_names_it_only(uint8_t* rdram, recomp_context* ctx) {
    fn::names_it_only(rdram, ctx, ptr(U32(ctx->r4)));
}
RECOMP_FUNC void enters_a_routine(uint8_t* rdram, recomp_context* ctx) { call_address(rdram, ctx, U32(ctx->r4), 1u); }
RECOMP_FUNC void writes_a_helpers_value(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = first_word_of(ctx);
    write_u32(rdram, p, 0);
}
RECOMP_FUNC void writes_a_lambdas_value(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const auto at = [&](uint32_t i) { return p + 4 * i; };
    write_u32(rdram, at(1), 0);
}
RECOMP_FUNC void fills_from_a_later_word(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[2];
    for (uint32_t i = 0; i < 2; i++) a[i] = arg_word(rdram, ctx, i);
    fill_one(rdram, a + 1);
}
RECOMP_FUNC void hands_a_record_whole(uint8_t* rdram, recomp_context* ctx) {
    const Slot slot = slot_of(rdram, ctx);
    clear(slot);
}
RECOMP_FUNC void copies_through_a_member(uint8_t* rdram, recomp_context* ctx) {
    const Copier c{rdram, 0x80001000u};
    c.from(U32(ctx->r4));
}
RECOMP_FUNC void ends_through_a_handed_routine(uint8_t* rdram, recomp_context* ctx) {
    finish_with(rdram, ctx, fn::writes_through);
}
RECOMP_FUNC void hands_a_braced_array(uint8_t* rdram, recomp_context* ctx) {
    const vaddr triangle = U32(ctx->r4);
    const vaddr vertex[2] = {triangle, triangle + 6};
    ctx->r2 = sum_of(rdram, vertex);
}
const GameFunction table[] = {
    GAME_FUNC(gives_v0, 0x15000000, 4), GAME_FUNC(gives_nothing, 0x15000010, 4),
    GAME_FUNC(reads_through, 0x15002000, 4), GAME_FUNC(writes_through, 0x15002010, 4),
    GAME_FUNC(hands_on, 0x15002020, 4), GAME_FUNC(hands_to_a_writer, 0x15002030, 4),
    GAME_FUNC(keeps_an_index, 0x15002040, 4), GAME_FUNC(follows_an_integer, 0x15002050, 4),
    GAME_FUNC(helper_follows, 0x15002060, 4), GAME_FUNC(leaves_v0, 0x15002070, 4),
    GAME_FUNC(reads_after_void, 0x15002080, 4), GAME_FUNC(runs_a_body, 0x15002090, 4),
    GAME_FUNC(enters_the_tail, 0x15002250, 4), GAME_FUNC(ends_through_the_tail, 0x15002260, 4),
    GAME_FUNC(picks_a_body, 0x150020A0, 4), GAME_FUNC(runs_a_piece, 0x150020B0, 4),
    GAME_FUNC(never_writes, 0x150020C0, 4), GAME_FUNC(a_handler_that_ignores_it, 0x150020D0, 4),
    GAME_FUNC(holds_a_picked_body, 0x150020E0, 4), GAME_FUNC(hands_to_a_routine_it_reads, 0x150020F0, 4),
    GAME_FUNC(copies_from_it, 0x15002100, 4), GAME_FUNC(writes_the_one_chosen, 0x15002110, 4),
    GAME_FUNC(converts_into_a_copy, 0x15002120, 4), GAME_FUNC(writes_where_it_may_move, 0x15002130, 4),
    GAME_FUNC(follows_a_chosen_value, 0x15002140, 4),
    GAME_FUNC(writes_a_chosen_name, 0x15002150, 4), GAME_FUNC(forwards_to_its_kind, 0x15002160, 4),
    GAME_FUNC(copies_from, 0x15002170, 4), GAME_FUNC(calls_back, 0x15002180, 4),
    GAME_FUNC(passes_a_value_back, 0x15002190, 4), GAME_FUNC(fills_a_span, 0x150021A0, 4),
    GAME_FUNC(views_through_a_member, 0x150021B0, 4), GAME_FUNC(clears_a_slot, 0x150021C0, 4),
    GAME_FUNC(fills_from_its_words, 0x150021D0, 4),
    GAME_FUNC(an_index_out_of_sight, 0x150021E0, 4),
    GAME_FUNC(an_index_at_run_time, 0x150021F0, 4), GAME_FUNC(passes_an_index_on, 0x15002200, 4),
    GAME_FUNC(passes_an_address_on, 0x15002210, 4), GAME_FUNC(names_it_only, 0x15002220, 4),
    GAME_FUNC(hands_to_one_that_names_it_only, 0x15002230, 4), GAME_FUNC(enters_a_routine, 0x15002240, 4),
    GAME_FUNC(writes_a_helpers_value, 0x150022B0, 4),
    GAME_FUNC(writes_a_lambdas_value, 0x150022C0, 4), GAME_FUNC(fills_from_a_later_word, 0x150022D0, 4),
    GAME_FUNC(hands_a_record_whole, 0x150022E0, 4), GAME_FUNC(copies_through_a_member, 0x150022F0, 4),
    GAME_FUNC(hands_a_braced_array, 0x15002300, 4), GAME_FUNC(ends_through_a_handed_routine, 0x15002310, 4),
};
}
"""

# A helper the routines include, and a file beside a header of the same
# name whose helper of that name (its own, in its unnamed namespace) takes
# its words the other way round.
COPIES_HEADER = """
#pragma once
namespace game {
inline void copy(uint8_t* rdram, vaddr to, vaddr from) { write_u32(rdram, to, read_u32(rdram, from)); }
}
"""
COPIES_BESIDE = """
#include "game/fixture.h"
namespace game {
namespace {
void copy(uint8_t* rdram, vaddr from, vaddr to) { write_u32(rdram, to, read_u32(rdram, from)); }
} // namespace
}
"""

FAKES = """
#include "game/fixture.h"
void fakes(test::Neighbours& neighbours) {
    neighbours.fake(0x15002070);
    neighbours.fake(game::fn::gives_nothing, [](uint8_t*, recomp_context* c) { c->r2 = 1; });
    neighbours.fake(game::fn::gives_v0, [](uint8_t*, recomp_context* c) { c->r2 = 2; });
    neighbours.fake(game::fn::reads_through, [](uint8_t*, recomp_context* c) { c->f0.fl = 1.0f; });
    neighbours.fake(game::fn::gives_v0.address);
}
"""

HOST = """
#include "game/fixture.h"
constexpr uint32_t restated = 0x15002070;
void skip(uint8_t* rdram, recomp_context* ctx) { LOOKUP_FUNC(restated)(rdram, ctx); }
"""


class TheChecksBothWays(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = census_of({"game/include/game/fixture.h": ROUTINES_HEADER, "game/routines.cpp": ROUTINES,
                              "game/include/game/blocks.h": BLOCKS_HEADER, "game/blocks.cpp": BLOCKS,
                              "game/include/game/copies.h": COPIES_HEADER, "game/copies/copies.cpp": COPIES_BESIDE,
                              "tests/fakes_test.cpp": FAKES, "host/skip.cpp": HOST})
        cls.addresses = {r[1]: r[0] for r in cls.rows["DECL"]}

    def word(self, routine, k=0):
        address = self.addresses[routine]
        found = [r for r in self.rows.get("WORD", []) if r[0] == address and r[1] == str(k)]
        self.assertEqual(len(found), 1, routine)
        return found[0][4].split("::")[1], found[0][5].split("::")[1]

    def test_where_an_address_word_goes(self):
        for routine, reach, write in [
                ("reads_through", "followed", "none"),
                ("writes_through", "followed", "written"),
                ("hands_on", "handed", "none"),  # followed through its callee
                ("hands_to_a_writer", "handed", "written"),  # written through its callee: it is Out
                ("keeps_an_index", "unfollowed", "none"),
                ("follows_an_integer", "integer_followed", "none"),
                ("passes_an_address_on", "integer_followed", "none"),  # handed to a callee that follows it
                ("helper_follows", "followed", "none"),
                ("never_writes", "followed", "none"),
                ("a_handler_that_ignores_it", "unread", "none"),
                # a routine called at an address a local holds, though a constant shares its name
                ("hands_to_a_routine_it_reads", "handed", "maybe"),
                ("copies_from_it", "followed", "none"),  # the included header's helper, not its namesake
                ("writes_the_one_chosen", "followed", "written"),  # a branch of a choice a name is given
                ("converts_into_a_copy", "followed", "none"),  # the name holds another address once reassigned
                ("writes_where_it_may_move", "followed", "written"),  # ... but not where it may keep it
                # The value a helper gives back as a branch of a conditional,
                # and a name set from one, are the word's.
                ("follows_a_chosen_value", "followed", "none"),
                ("writes_a_chosen_name", "followed", "written"),
                # A routine looked up at run time gets the words as they came.
                ("forwards_to_its_kind", "followed", "maybe"),
                # Members of a record: set braced and read by name, given back
                # by a member, followed by the members of one a helper gives.
                ("fills_a_span", "followed", "written"),
                ("views_through_a_member", "out_of_sight", "maybe"),
                ("clears_a_slot", "followed", "maybe"),
                # An array of words handed whole to a helper: its elements are the words.
                ("fills_from_its_words", "followed", "none"),
                ("names_it_only", "unread", "none"),
                ("hands_to_one_that_names_it_only", "unread", "none"),  # its callee never uses it
                # A value a helper or a named lambda gives back is the word's.
                ("writes_a_helpers_value", "followed", "written"),
                ("writes_a_lambdas_value", "followed", "written"),
                # A record handed whole to a helper, and a member function of one the body builds.
                ("hands_a_record_whole", "followed", "written"),
                ("copies_through_a_member", "followed", "none"),
                # An array set braced and handed whole to a helper that reads it at a computed index.
                ("hands_a_braced_array", "followed", "none"),
                # A helper handed a declaration calls it with the word.
                ("ends_through_a_handed_routine", "handed", "written")]:
            with self.subTest(routine):
                self.assertEqual(self.word(routine), (reach, write))

    def test_an_array_handed_from_an_element_on(self):
        self.assertEqual(self.word("fills_from_a_later_word", 1), ("followed", "none"))

    def test_a_helper_the_file_includes_is_the_one_it_calls(self):
        self.assertEqual(self.word("copies_from", 1), ("followed", "none"))

    def test_a_value_handed_to_a_routine_known_at_run_time_is_no_address(self):
        self.assertEqual([r for r in self.rows.get("WORD", []) if r[0] == self.addresses["passes_a_value_back"]], [])

    def test_an_integer_handed_where_the_census_cannot_see_is_no_address(self):
        # Code out of sight, or a target known at run time, may take it as
        # anything: neither the routine nor its callers are contradicted. A
        # routine's address the body enters is no data address either.
        for routine in ("an_index_out_of_sight", "an_index_at_run_time", "passes_an_index_on", "enters_a_routine"):
            with self.subTest(routine):
                self.assertEqual([r for r in self.rows.get("WORD", []) if r[0] == self.addresses[routine]], [])

    def test_a_result_read_after_a_call_is_judged_by_the_declaration(self):
        reads = [(r[2], r[3], r[4]) for r in self.rows.get("RESULT_READ", [])]
        self.assertEqual(reads, [("reads_after_void", self.addresses["leaves_v0"], "v0")])

    def test_calls_that_pass_by_the_dispatch(self):
        found = sorted((r[2], r[3], r[4].split("::")[1]) for r in self.rows.get("BYPASS", []))
        self.assertEqual(found, sorted([
            ("runs_a_body", self.addresses["leaves_v0"], "registers"),
            ("picks_a_body", self.addresses["gives_nothing"], "ternary"),
            ("picks_a_body", self.addresses["leaves_v0"], "ternary"),
            ("holds_a_picked_body", self.addresses["gives_v0"], "ternary"),
            ("skip", self.addresses["leaves_v0"], "looked_up")]))

    def test_fakes_not_made_from_their_declarations(self):
        found = sorted((r[2].split("::")[1], r[3], r[4]) for r in self.rows.get("FAKE", []))
        self.assertEqual(found, sorted([
            ("literal", "0x15002070u", ""),
            ("address", self.addresses["gives_v0"], ""),
            ("result", self.addresses["gives_nothing"], "v0"),
            ("result", self.addresses["reads_through"], "f0")]))

    def test_the_host_is_read(self):
        self.assertIn(["host/skip.cpp", "3", "restated", self.addresses["leaves_v0"], "leaves_v0"],
                      self.rows.get("RESTATED", []))


NAMED_HEADER = HEADER + """
GAME_ROUTINE(callee_a, 0x15003000, void());
GAME_ROUTINE(callee_b, 0x15003010, uint32_t(uint32_t value));
GAME_ROUTINE(forwards_to_a, 0x15003020, void());
GAME_ROUTINE(calls_direct, 0x15003030, void());
GAME_ROUTINE(calls_through_helper, 0x15003040, void());
GAME_ROUTINE(bypasses_by_helper, 0x15003050, uint32_t(uint32_t value));
GAME_ROUTINE(hands_the_routine, 0x15003060, void());
GAME_ROUTINE(indexes_a_table, 0x15003070, void());
GAME_ROUTINE(looks_it_up, 0x15003080, void());
GAME_ROUTINE(runs_a_member, 0x15003090, void());
GAME_ROUTINE(calls_the_kit, 0x150030A0, void());
GAME_ROUTINE(calls_a_caller, 0x150030B0, void());
GAME_ROUTINE(writes_it_out, 0x150030C0, uint32_t(uint32_t value));
GAME_ROUTINE(runs_listed, 0x150030D0, void());
GAME_ROUTINE(runs_a_temporary, 0x150030E0, void());
GAME_ROUTINE(calls_through_a_kit, 0x150030F0, void());
GAME_ROUTINE(indexes_a_built_table, 0x15003100, void());
GAME_ROUTINE(callee_c, 0x15003110, void());
GAME_ROUTINE(prints_one_line, 0x15003120, void());
GAME_ROUTINE(writes_through_its_reader, 0x15003130, void());
GAME_ROUTINE(opens_a_frame, 0x15003140, void());
GAME_ROUTINE(steps_through_the_base, 0x15003150, void());
"""

# A helper of a kit namespace, declared in a header of another name.
NAMED_KIT_HEADER = """
#pragma once
namespace game::kit {
void run(uint8_t* rdram, recomp_context* ctx);
}
namespace game {
void first_listed(uint8_t* rdram, recomp_context* ctx);
void second_listed(uint8_t* rdram, recomp_context* ctx);
// A base whose override a kit runs for a class it cannot see.
struct Step {
    virtual void run(uint8_t* rdram, recomp_context* ctx) const {}
};
void run_step(uint8_t* rdram, recomp_context* ctx, const Step& step);
}
"""
NAMED_KIT = """
#include "game/named.h"
namespace game {
namespace kit {
void run(uint8_t* rdram, recomp_context* ctx) { fn::callee_a(rdram, ctx); }
} // namespace kit
void first_listed(uint8_t* rdram, recomp_context* ctx) {}
void second_listed(uint8_t* rdram, recomp_context* ctx) { fn::callee_a(rdram, ctx); }
void run_step(uint8_t* rdram, recomp_context* ctx, const Step& step) { step.run(rdram, ctx); }
}
"""

NAMED = """
#include "game/named.h"
#include "game/named_kit.h"
namespace game {
namespace {
void via_helper(uint8_t* rdram, recomp_context* ctx) { fn::callee_a(rdram, ctx); }
uint32_t core(uint32_t v) { return v + 1; }
struct Runner {
    uint8_t* rdram;
    recomp_context* ctx;
    void go() const { fn::callee_a(rdram, ctx); }
};
class Stepper {
public:
    Stepper(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx) {}
    void go() const { fn::callee_a(rdram_, ctx_); }
    void stop() const { fn::callee_c(rdram_, ctx_); }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
};
// A helper of several members: each caller is credited with the members it runs.
struct Lines {
    uint8_t* rdram;
    recomp_context* ctx;
    void print() const { fn::callee_a(rdram, ctx); }
    void pen() const { fn::callee_c(rdram, ctx); }
};
struct Reader {
    const Lines& lines;
    void read() const { lines.pen(); }
};
struct Frame {
    Frame(uint8_t* rdram, recomp_context* ctx) { fn::callee_c(rdram, ctx); }
    void close() const {}
};
struct ThirdStep final : Step {
    void run(uint8_t* rdram, recomp_context* ctx) const override { fn::callee_c(rdram, ctx); }
};
void run_handed(uint8_t* rdram, recomp_context* ctx, RoutineOf<void()> r) { r(rdram, ctx); }
constexpr RoutineOf<void()> handlers[] = {fn::callee_a};
constexpr auto built = [] {
    std::array<RoutineOf<void()>, 2> t{};
    t[1] = fn::callee_a;
    return t;
}();
struct Kit {
    vaddr copy_routine;
};
constexpr Kit kit = {.copy_routine = fn::callee_a.address};
void run_kit(uint8_t* rdram, recomp_context* ctx, const Kit& k) { call_address(rdram, ctx, k.copy_routine); }
} // namespace
RECOMP_FUNC void callee_a(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void callee_b(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = core(U32(ctx->r4)); }
RECOMP_FUNC void forwards_to_a(uint8_t* rdram, recomp_context* ctx) { fn::callee_a(rdram, ctx); }
RECOMP_FUNC void calls_direct(uint8_t* rdram, recomp_context* ctx) { fn::callee_a(rdram, ctx); }
RECOMP_FUNC void calls_through_helper(uint8_t* rdram, recomp_context* ctx) { via_helper(rdram, ctx); }
RECOMP_FUNC void bypasses_by_helper(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = core(U32(ctx->r4)); }
RECOMP_FUNC void hands_the_routine(uint8_t* rdram, recomp_context* ctx) { run_handed(rdram, ctx, fn::callee_a); }
RECOMP_FUNC void indexes_a_table(uint8_t* rdram, recomp_context* ctx) { handlers[0](rdram, ctx); }
RECOMP_FUNC void indexes_a_built_table(uint8_t* rdram, recomp_context* ctx) { built[1](rdram, ctx); }
RECOMP_FUNC void looks_it_up(uint8_t* rdram, recomp_context* ctx) {
    recomp_func_t* const f = LOOKUP_FUNC(fn::callee_a.address);
    f(rdram, ctx);
}
RECOMP_FUNC void runs_a_member(uint8_t* rdram, recomp_context* ctx) {
    const Runner r{rdram, ctx};
    r.go();
}
RECOMP_FUNC void calls_the_kit(uint8_t* rdram, recomp_context* ctx) { kit::run(rdram, ctx); }
RECOMP_FUNC void calls_a_caller(uint8_t* rdram, recomp_context* ctx) { fn::forwards_to_a(rdram, ctx); }
RECOMP_FUNC void writes_it_out(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = U32(ctx->r4) + 1; }
RECOMP_FUNC void calls_through_a_kit(uint8_t* rdram, recomp_context* ctx) { run_kit(rdram, ctx, kit); }
RECOMP_FUNC void runs_a_temporary(uint8_t* rdram, recomp_context* ctx) { Stepper(rdram, ctx).go(); }
RECOMP_FUNC void callee_c(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void prints_one_line(uint8_t* rdram, recomp_context* ctx) {
    const Lines text{rdram, ctx};
    text.print();
}
RECOMP_FUNC void writes_through_its_reader(uint8_t* rdram, recomp_context* ctx) {
    const Lines text{rdram, ctx};
    const Reader r{text};
    r.read();
}
RECOMP_FUNC void opens_a_frame(uint8_t* rdram, recomp_context* ctx) {
    const Frame f(rdram, ctx);
    f.close();
}
RECOMP_FUNC void steps_through_the_base(uint8_t* rdram, recomp_context* ctx) {
    const ThirdStep third;
    run_step(rdram, ctx, third);
}
RECOMP_FUNC void runs_listed(uint8_t* rdram, recomp_context* ctx) {
    for (void (*step)(uint8_t*, recomp_context*) : {first_listed, second_listed}) step(rdram, ctx);
}
const GameFunction table[] = {
    GAME_FUNC(callee_a, 0x15003000, 4), GAME_FUNC(callee_b, 0x15003010, 4), GAME_FUNC(forwards_to_a, 0x15003020, 4),
    GAME_FUNC(calls_direct, 0x15003030, 4), GAME_FUNC(calls_through_helper, 0x15003040, 4),
    GAME_FUNC(bypasses_by_helper, 0x15003050, 4), GAME_FUNC(hands_the_routine, 0x15003060, 4),
    GAME_FUNC(indexes_a_table, 0x15003070, 4), GAME_FUNC(looks_it_up, 0x15003080, 4),
    GAME_FUNC(runs_a_member, 0x15003090, 4), GAME_FUNC(calls_the_kit, 0x150030A0, 4),
    GAME_FUNC(calls_a_caller, 0x150030B0, 4), GAME_FUNC(writes_it_out, 0x150030C0, 4),
    GAME_FUNC(runs_listed, 0x150030D0, 4), GAME_FUNC(runs_a_temporary, 0x150030E0, 4),
    GAME_FUNC(calls_through_a_kit, 0x150030F0, 4), GAME_FUNC(indexes_a_built_table, 0x15003100, 4),
    GAME_FUNC(callee_c, 0x15003110, 4), GAME_FUNC(prints_one_line, 0x15003120, 4),
    GAME_FUNC(writes_through_its_reader, 0x15003130, 4), GAME_FUNC(opens_a_frame, 0x15003140, 4),
    GAME_FUNC(steps_through_the_base, 0x15003150, 4),
};
}
"""

# (caller, callee, reached through the dispatch)
NAMED_CASES = [
    ("calls_direct", "callee_a", True),
    ("calls_through_helper", "callee_a", True),  # a file-local helper's call is the caller's
    ("bypasses_by_helper", "callee_b", False),  # the helper callee_b's body wraps, run by the caller
    ("writes_it_out", "callee_b", False),  # callee_b's steps written out
    ("hands_the_routine", "callee_a", True),  # handed by its declaration to a helper that calls it
    ("indexes_a_table", "callee_a", True),  # a table of handlers by their declarations
    ("indexes_a_built_table", "callee_a", True),  # a table a lambda builds
    ("looks_it_up", "callee_a", True),  # looked up by its declaration, run later
    ("runs_a_member", "callee_a", True),  # a member of an object the code builds
    ("calls_the_kit", "callee_a", True),  # a kit namespace's helper, defined in a file of another name
    ("calls_a_caller", "callee_a", False),  # the callee's own calls are its own, not the caller's
    ("runs_listed", "callee_a", True),  # helpers of another file, listed and run in turn through a pointer
    ("runs_a_temporary", "callee_a", True),  # a member of a temporary the code builds
    ("runs_a_temporary", "callee_c", False),  # a member of its class it does not run
    ("prints_one_line", "callee_a", True),  # the member of a helper object the code calls
    ("prints_one_line", "callee_c", False),  # another member of that helper: another caller's call
    ("writes_through_its_reader", "callee_c", True),  # a member of an object a member holds
    ("writes_through_its_reader", "callee_a", False),
    ("opens_a_frame", "callee_c", True),  # a constructor runs without being named
    ("steps_through_the_base", "callee_c", True),  # an override reached through its base
    ("calls_through_a_kit", "callee_a", True),  # an entry address of a kit the code names and calls through
]


class NamedCalls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        listed = "".join("%s %s\n" % (caller, callee) for caller, callee, _ in NAMED_CASES)
        listed += "# a comment line\ncalls_direct no_such_routine\nno_such_routine callee_a\n"
        cls.rows = census_of({"game/include/game/fixture.h": HEADER, "game/include/game/named.h": NAMED_HEADER,
                              "game/include/game/named_kit.h": NAMED_KIT_HEADER, "game/named.cpp": NAMED,
                              "game/kit/named_kit.cpp": NAMED_KIT, "tests/named_calls.txt": listed},
                             named_calls="tests/named_calls.txt")

    def test_which_calls_the_code_reaches_through_the_dispatch(self):
        reached = {(r[1], r[2]): r[7] == "1" for r in self.rows.get("NAMED", [])}
        for caller, callee, expected in NAMED_CASES:
            with self.subTest(caller):
                self.assertEqual(reached.get((caller, callee)), expected)

    def test_each_row_names_the_callers_definition(self):
        row = next(r for r in self.rows["NAMED"] if r[1] == "bypasses_by_helper")
        self.assertEqual((row[0], row[3], row[5], row[6]), ("3", "game/named.cpp", "0x15003050u", "0x15003010u"))

    def test_a_name_no_declaration_has_is_told(self):
        rows = {(r[1], r[2]): (r[5], r[6]) for r in self.rows["NAMED"]}
        self.assertEqual(rows[("calls_direct", "no_such_routine")], ("0x15003030u", "0x00000000u"))
        self.assertEqual(rows[("no_such_routine", "callee_a")], ("0x00000000u", "0x15003000u"))
        self.assertEqual(len(self.rows["NAMED"]), len(NAMED_CASES) + 2)  # the comment line is no row


# The convention pairs: two services' sections of one file, the sections of
# their users, and the users' code.
DESCRIPTIONS = """# Overview

Nothing here is a section.

# Section 0.4: Services of the kernel

Subsystem: Neighbouring services. Builds on: none. Used by: Sections 7.101.

- `memcpy` (console address 0x10022EC0): (destination, source, length) -> destination; copies the bytes.
- `bzero` (console address 0x100226F0): (buffer, length) -> nothing; clears the bytes.

# Section 0.6: Services of the render primitives

Subsystem: Neighbouring services. Builds on: none. Used by: Sections 7.101, 7.102, 7.103.

- `fast_sinf` (console address 0x150AD78C): an angle in radians; result its sine.
- `rand_u32` (console address 0x150ADA20): no arguments; advances the random state.
- `rand_unit` (console address 0x150ADA68): no arguments; a float in [0, 1).
- `mtx_scale` (console address 0x150A7A00): a matrix and three floats; scales the matrix.
- `ViewRecord` (type; 384 bytes each, at console address 0x800BE628): not a routine.

# Section 7.101: Payload copies

Subsystem: Effects. Builds on: Sections 0.4, 0.6. Used by: none.

| function | console address | role |
|---|---|---|
| `copies_block` | 0x15004000 | copies a payload |
| `clears_by_words` | 0x15004010 | clears a block |
| `unlanded` | 0x15004030 | has no code |
| `rocks` | 0x15004050 | rocks the block |

**Algorithms**

`copies_block`(object):

1. Spawn the child; when one comes back, copy the 68 bytes to its payload.

`rocks(object, phase)`:

1. y = sin of the phase x 2.

`clears_by_words`(object):

1. Copy the position to the outputs.
2. Clear a 56-byte parameter block on the stack, then fill it.

**Edge cases worth testing**

- A clear of the 168-byte block is told here, not in any routine's steps.

# Section 7.102: Swaying

Subsystem: Effects. Builds on: Section 0.6. Used by: none.

**Interfaces**

- `sways` (console address 0x15004020): argument the object; no result.

**Algorithms**

- `rand_unit` (console address 0x150ADA68): the draw itself, told among its users.

`sways`(object):

1. y = sin a x 5, a the object's phase.
2. A random draw: r = `rand_unit`().

# Section 7.103: Ripples

Subsystem: Effects. Builds on: Section 0.6. Used by: none.

`ripples` (game function 0x15004040) raises a ripple at the rate `ripple_rate` (console address 0x15009990) gives.

**Algorithms**

1. Height = sin of the phase x 3.

**Edge cases worth testing**

- Two ripples at random phases stay apart.
"""

CONVENTION_HEADER = HEADER + """
GAME_ROUTINE(memcpy, 0x10022EC0, void());
GAME_ROUTINE(bzero, 0x100226F0, void());
GAME_ROUTINE(fast_sinf, 0x150AD78C, void());
GAME_ROUTINE(sinf, 0x15150000, void());
GAME_ROUTINE(rand_u32, 0x150ADA20, void());
GAME_ROUTINE(rand_unit, 0x150ADA68, void());
GAME_ROUTINE(mtx_scale, 0x150A7A00, void());
GAME_ROUTINE(copies_block, 0x15004000, void());
GAME_ROUTINE(clears_by_words, 0x15004010, void());
GAME_ROUTINE(sways, 0x15004020, void());
GAME_ROUTINE(unlanded, 0x15004030, void());
GAME_ROUTINE(ripples, 0x15004040, void());
GAME_ROUTINE(rocks, 0x15004050, void());
"""

CONVENTION_KIT = """
#include "game/conventions.h"
namespace game::kit {
void copy_payload(uint8_t* rdram, recomp_context* ctx) { fn::memcpy(rdram, ctx); }
}
"""

CONVENTION_CODE = """
#include "game/conventions.h"
namespace game {
namespace kit {
void copy_payload(uint8_t* rdram, recomp_context* ctx);
}
RECOMP_FUNC void copies_block(uint8_t* rdram, recomp_context* ctx) { kit::copy_payload(rdram, ctx); }
RECOMP_FUNC void clears_by_words(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < 56; i += 4) MEM_W(ctx->r29, 0x10 + i) = 0;
}
RECOMP_FUNC void ripples(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void rocks(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void sways(uint8_t* rdram, recomp_context* ctx) {
    fn::sinf(rdram, ctx);
    fn::rand_unit(rdram, ctx);
}
const GameFunction table[] = {
    GAME_FUNC(copies_block, 0x15004000, 4), GAME_FUNC(clears_by_words, 0x15004010, 4),
    GAME_FUNC(sways, 0x15004020, 4), GAME_FUNC(ripples, 0x15004040, 4), GAME_FUNC(rocks, 0x15004050, 4),
};
}
"""

NO_WORD = "no word of the service's kind in its steps"
# (caller, service, what the census makes of the pair)
CONVENTION_CASES = [
    ("copies_block", "memcpy", "called"),  # told as a copy of bytes, called by a kit helper
    ("copies_block", "fast_sinf", NO_WORD),  # the sine is the next routine's, whose title gives its arguments
    ("rocks", "fast_sinf", "not called"),
    ("clears_by_words", "bzero", "not called"),  # told as a clear, written out word by word
    ("clears_by_words", "memcpy", NO_WORD),  # a copy of fields, not of a block of bytes
    ("sways", "fast_sinf", "not called"),  # told as a sine; the code calls another sine
    ("sways", "rand_unit", "named in its steps (the named-call list's line)"),
    ("sways", "rand_u32", "its kind told in its steps by another service's name"),
    ("sways", "mtx_scale", "the service's work is of no kind the words tell"),
    ("unlanded", "memcpy", "the routine has no code"),
    # A routine told in a sentence; a section of one routine tells its steps, its asides not.
    ("ripples", "fast_sinf", "not called"),
    ("ripples", "rand_u32", NO_WORD),
    # A service told among its own users is no call of its own.
    ("rand_unit", "rand_unit", "the service itself (its own description names it)"),
]


def convention_pairs(printed):
    """{(caller, service): (what the census makes of it, the rest of its line)}."""
    out, heading = {}, None
    for line in printed.splitlines():
        if line.endswith(":"):
            heading = line
            continue
        if heading is None or line.startswith(" "):
            continue
        pair, _, note = line.partition("  # ")
        words = pair.split()
        if heading.startswith("drawn and called"):
            out[tuple(words)] = ("called", note)
        elif heading.startswith("drawn and not called"):
            out[tuple(words[1:])] = ("not called", words[0] + " " + note)
        else:
            out[tuple(words)] = (note.split(";")[0].replace(", called", ""), note)
    return out


CONVENTION_FILES = {
    "game/include/game/fixture.h": HEADER, "game/include/game/conventions.h": CONVENTION_HEADER,
    "game/conventions.cpp": CONVENTION_CODE, "game/kit/payloads.cpp": CONVENTION_KIT,
    "descriptions/effects.md": DESCRIPTIONS}


class ConventionPairs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as top:
            cls.printed = run_census(top, CONVENTION_FILES, ["--convention-pairs", os.path.join(top, "descriptions")])
        cls.pairs = convention_pairs(cls.printed)

    def test_what_each_pair_is(self):
        for caller, service, expected in CONVENTION_CASES:
            with self.subTest((caller, service)):
                self.assertEqual(self.pairs.get((caller, service), ("absent",))[0], expected)

    def test_a_pair_not_called_tells_its_file_and_what_the_code_calls_instead(self):
        _, note = self.pairs[("sways", "fast_sinf")]
        self.assertTrue(note.startswith("game/conventions.cpp "), note)
        self.assertIn('sine: "y = sin a x 5, a the object\'s phase"; calls sinf; 0.6 7.102 of effects.md', note)

    def test_only_declared_services_and_told_routines_pair(self):
        services = {service for _, service in self.pairs}
        self.assertEqual(services, {"memcpy", "bzero", "fast_sinf", "rand_u32", "rand_unit", "mtx_scale"})
        # Seven routines, each with the services of the sections that list its section among their users.
        self.assertEqual(len(self.pairs), 4 * 6 + 4 + 4 + 4)
        self.assertTrue(self.printed.startswith(
            "convention pairs: 5 drawn, 1 called through the dispatch, 4 not; 31 left out\n"
            # 0.4 with 7.101 (a kit's call), 0.6 with 7.101 and 7.103 (none), 0.6 with 7.102 (rand_unit).
            "convention sections and their users with code: 4, whose code calls none of the section's services: 2\n"),
            self.printed[:300])

    def test_with_the_named_calls_each_pair_not_called_tells_its_row_and_exception(self):
        # One pair not called is listed and excepted, one listed only, one neither.
        files = dict(CONVENTION_FILES)
        files["tests/named_calls.txt"] = "clears_by_words bzero\nsways fast_sinf\n"
        files["tests/named_calls_allowlist.txt"] = (
            "# FILE CALLER CALLEE reason\n"
            "game/conventions.cpp clears_by_words bzero no such call: the words are stored one by one\n"
            "game/other.cpp sways fast_sinf no such call: another file's routine of the same name\n")
        with tempfile.TemporaryDirectory() as top:
            printed = run_census(top, files, ["--convention-pairs", os.path.join(top, "descriptions"),
                                              "--named-calls", os.path.join(top, "tests/named_calls.txt")])
        pairs = convention_pairs(printed)
        for pair, expected in [(("clears_by_words", "bzero"), "; listed, excepted"),
                               (("sways", "fast_sinf"), "; listed, not excepted"),
                               (("ripples", "fast_sinf"), "; not listed, not excepted")]:
            with self.subTest(pair):
                self.assertTrue(pairs[pair][1].endswith(expected), pairs[pair][1])
        self.assertTrue(printed.startswith("convention pairs: 5 drawn, 1 called through the dispatch, 4 not, "
                                           "3 neither called nor excepted; 31 left out\n"), printed[:300])


# An owner's table of services with a "reached" column, a dispatcher whose
# tables give its callees, and a callee whose own line gives its users.
OWNER_DESCRIPTIONS = """# Section 7.100: Services

Subsystem: Services. Builds on: none. Used by: Sections 7.101, 8.101.

| console address | size | name | arguments | result | reached |
|---|---|---|---|---|---|
| 0x15005000 | 16 | `svc` | none | none | `told_caller` and 2 calling routines in subsystems 7 and 8 |

# Section 7.102: Script actions

Subsystem: Services. Builds on: Section 7.100. Used by: none.

| service | role |
|---|---|
| `listed_callee` | as called here |
| `table_callee` | as called here |

| code | argument | effect |
|---|---|---|
| 3 | a word | `action_callee` with the word |

| field | meaning |
|---|---|
| +0x00 | the routine `field_routine` |

# Section 7.103: Flag bits

Subsystem: Services. Builds on: none. Used by: none.

- `bit_locate` (console address 0x150050A0): the word and bit of a flag; used by `bit_test` and `bit_set`.
- `bit_clear` (console address 0x150050D0): the byte of its link id (signed, used by `bit_test`); called by `bit_set`.
"""

OWNER_INDEX = "address\tname\tother_names\tdefined_in\tmentioned_in\n" + "".join(
    "0x%08X\t%s\t\t%s\t%s\n" % row for row in [
        (0x15005000, "svc", "7.100", "7.100"), (0x15005010, "near_caller", "7.101", "7.101"),
        (0x15005020, "far_caller", "", "0.9"), (0x15005030, "helper_caller", "8.101", "8.101"),
        (0x15005040, "told_caller", "7.104", "7.100,7.104"), (0x15005050, "dispatcher", "7.102", "7.102"),
        (0x15005060, "listed_callee", "7.105", "7.102"), (0x15005070, "table_callee", "7.105", "7.102"),
        (0x15005080, "action_callee", "7.105", "7.102"), (0x15005090, "field_routine", "7.105", "7.102"),
        (0x150050A0, "bit_locate", "7.103", "7.103"), (0x150050B0, "bit_test", "7.106", "7.103"),
        (0x150050C0, "bit_set", "7.106", "7.103"), (0x150050D0, "bit_clear", "7.103", "7.103")])

OWNER_ROUTINES = [
    ("svc", ""), ("near_caller", "fn::svc(rdram, ctx);"), ("far_caller", "fn::svc(rdram, ctx);"),
    ("helper_caller", "through_helper(rdram, ctx);"), ("told_caller", "fn::svc(rdram, ctx);"),
    ("dispatcher", "fn::action_callee(rdram, ctx);"), ("listed_callee", ""), ("table_callee", ""),
    ("action_callee", ""), ("field_routine", ""), ("bit_locate", ""), ("bit_test", "fn::bit_locate(rdram, ctx);"),
    ("bit_set", ""), ("bit_clear", "")]

OWNER_FILES = {
    "game/include/game/fixture.h": HEADER,
    "game/include/game/owner.h": HEADER + "".join(
        "GAME_ROUTINE(%s, 0x%08X, void());\n" % (name, 0x15005000 + 0x10 * i)
        for i, (name, _) in enumerate(OWNER_ROUTINES)),
    "game/owner.cpp": '#include "game/owner.h"\nnamespace game {\nnamespace {\n'
                      "void through_helper(uint8_t* rdram, recomp_context* ctx) { fn::svc(rdram, ctx); }\n"
                      "} // namespace\n" + "".join(
                          "RECOMP_FUNC void %s(uint8_t* rdram, recomp_context* ctx) { %s }\n" % r
                          for r in OWNER_ROUTINES) +
                      "const GameFunction table[] = {\n" + "".join(
                          "    GAME_FUNC(%s, 0x%08X, 4),\n" % (name, 0x15005000 + 0x10 * i)
                          for i, (name, _) in enumerate(OWNER_ROUTINES)) + "};\n}\n",
    "descriptions/owners.md": OWNER_DESCRIPTIONS,
    "routines.tsv": OWNER_INDEX,
    "tests/named_calls.txt": "dispatcher listed_callee\n",
}


class OwnersTablesAndLines(unittest.TestCase):
    """The reached column's callers, held by CallContracts.EveryReachColumnHoldsItsCallers
    to the column's count and subsystems, and the calls tables and "used by"
    lines give (--described-calls)."""

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as top:
            descriptions, index = os.path.join(top, "descriptions"), os.path.join(top, "routines.tsv")
            cls.printed = run_census(top, OWNER_FILES, [
                "--named-calls", os.path.join(top, "tests/named_calls.txt"), "--routine-index", index,
                "--reach-columns", descriptions, "--reach-report", "--described-calls", descriptions])
            with open(os.path.join(top, "out.inc")) as f:
                cls.rows = {}
                for line in f.read().splitlines():
                    m = re.match(r"(REACH\w*)\((.*)\)$", line.strip())
                    if m:
                        cls.rows.setdefault(m.group(1), []).append([x.strip().strip('"') for x in m.group(2).split(", ")])

    def test_the_column_and_each_caller_with_its_subsystem(self):
        self.assertEqual(self.rows["REACH"], [["owners.md", "7", "svc", "0x15005000u", "2", "7 and 8", "0x180ull"]])
        callers = {r[2]: (r[5], r[6], r[7]) for r in self.rows["REACH_CALLER"]}
        self.assertEqual(callers, {
            "near_caller": ("0x80ull", "defined in 7.101", "0"),
            "far_caller": ("0x200ull", "named in 0.9", "0"),  # outside the column's 7 and 8: the case fails it
            "helper_caller": ("0x100ull", "defined in 8.101", "0"),  # a file-local helper's call is its own
            "told_caller": ("0x80ull", "defined in 7.104", "1"),  # the cell names it: neither counted nor held
        })

    def test_the_report_gives_both_counts_and_marks_a_caller_outside(self):
        report = self.printed[:self.printed.index("described calls:")]
        self.assertTrue(report.startswith('svc 2 3  # owners.md:7: "7 and 8"\n'), report)
        marks = {line.split()[1]: line.split()[0] for line in report.splitlines()[1:]}
        self.assertEqual(marks, {"near_caller": "ok", "far_caller": "OUTSIDE", "helper_caller": "ok",
                                 "told_caller": "named"})

    def test_the_calls_tables_and_used_by_lines_give(self):
        described = self.printed[self.printed.index("described calls:"):].splitlines()
        self.assertEqual(described[0], "described calls: 6, 1 already listed, 5 not")
        fresh = {tuple(line.split("  # ")[0].split()): line.split("; ")[-1].split(" (")[0] for line in described[1:]}
        # A field table's routine is no callee, nor is a user the brackets of
        # a field give; the list's last name counts; the listed pair is not printed.
        self.assertEqual(fresh, {("dispatcher", "table_callee"): "not reached",
                                 ("dispatcher", "action_callee"): "reached",
                                 ("bit_test", "bit_locate"): "reached",
                                 ("bit_set", "bit_locate"): "not reached",
                                 ("bit_set", "bit_clear"): "not reached"})


class ResultsOnEveryPath(unittest.TestCase):
    def test_each_case(self):
        musts = census_rows(CASES)
        for name, body, every, own in CASES:
            with self.subTest(name):
                self.assertIn(name, musts)
                self.assertEqual(bool(musts[name] & 1), every, body)
                self.assertEqual(bool(musts[name] & 4), own, body)


if __name__ == "__main__":
    unittest.main()
