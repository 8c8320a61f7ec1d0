#!/usr/bin/env python3
"""The call-contract census's reading of what a routine gives: v0 counts as
given only where every path of the routine sets it, a call's result only
where its declaration gives one. Each case is a small routine of a fixture
game, read by the census as it reads the real one."""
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
