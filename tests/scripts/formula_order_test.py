#!/usr/bin/env python3
"""Runs scripts/formula_order.py on a small description and game: a product
of three factors held as written with its sides swapped, one grouped
otherwise, a scaled sum on a base written with +=, a part a helper computes,
a half times a square, constants named by their addresses, a formula spread
over locals, an integer sum (exact in any grouping), a bracket the code
scales term by term and one the code does not hold; formulas told in words
(a row divided by its length and multiplied by a product, "times", "each
element divided by"), and a renderer's routine named with its class.

    formula_order_test.py SCRIPT
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "formula_order.py")

MOTIONS = """# Section 9.101: Fixture motions

**Algorithms**

`drift_update(o)`:
1. Accumulator += d x [0x800AA848] x `frame_time`.
2. V += (-v) x T x ((u2 x 202.0 + 208.0) x K2) per component, with T the float at 0x800BE9A8 and K2 the float at 0x800AA838.
3. y += v x dt + 0.5 x a x dt; count = 20 + head + tail.

`fall_update(o)`: drop = ½ g dt²; rest = g x w x 3.5; spread = (w - 7.0) x 1.5 x q; sway = 1.75 x (g - w).

`aim_update(o)`:
1. u = row 0 of J divided by its length and multiplied by `reach` × s; w = row 2 of J divided by its length, × 127.
2. k = t times `gain` times 0.25.

# Section 12.301: Fixture widening

`Prism::Widen::centre` (m): b = (u + l) x 0.125 / sx; then m = p x k, each element divided by `depth`.

# Section 9.102: Elsewhere

`host_only(x)`: x = a x b x c.
"""

HEADER = """#pragma once
inline constexpr vaddr rate_factor = 0x800AA848, push_factor = 0x800AA838;
inline constexpr vaddr frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8;
"""

SOURCE = """#include "game/fixture/motions.h"
namespace game {
namespace {
float scaled(float d) { return d * (read_f32(rdram, rate_factor) * read_f32(rdram, frame_time)); }
} // namespace

RECOMP_FUNC void drift_update(uint8_t* rdram, recomp_context* ctx) {
    const float d = ctx->f12.fl, u2 = ctx->f14.fl;
    const float ft = read_f32(rdram, frame_time);
    store(rdram, o, acc, load(rdram, o, acc) + scaled(d));
    const float t = read_f32(rdram, frame_time_inverse);
    const float push = (u2 * 202.0f + 208.0f) * read_f32(rdram, push_factor);
    write_vec3(rdram, at, {moving.x + -v.x * t * push, moving.y + (-v.y * t) * push, 0.0f});
    const float dt = ft, a = accel, y = height;
    store(rdram, o, height, y + v * dt + 0.5f * a * dt);
    const int32_t count = head + (20 + tail);
}

RECOMP_FUNC void fall_update(uint8_t* rdram, recomp_context* ctx) {
    const float g = ctx->f12.fl, dt = ctx->f14.fl, w = bits_float(ctx->r6);
    ctx->f0.fl = 0.5f * g * (dt * dt);
    ctx->f2.fl = g * (w * 3.5f);
    ctx->f4.fl = 1.75f * g - 1.75f * w;
}

RECOMP_FUNC void aim_update(uint8_t* rdram, recomp_context* ctx) {
    const float l = length_of(row), s = scale, t = turn;
    ctx->f6.fl = row[0] / l * (reach * s);
    ctx->f8.fl = row[2] * (127.0f / l);
    ctx->f10.fl = t * (gain * 0.25f);
}
} // namespace game
"""


RENDERER = """#include "prism/widen.h"
namespace Prism {
float Widen::centre(float4x4& m, float u, float l, float sx) {
    for (int i = 0; i < 4; i++) m[i] = p[i] * k / depth;
    return (u + l) * (0.125f / sx);
}
} // namespace Prism
"""


class FormulaOrder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        written, game = os.path.join(cls.dir.name, "descriptions"), os.path.join(cls.dir.name, "game")
        os.makedirs(written)
        os.makedirs(os.path.join(game, "include", "game", "fixture"))
        os.makedirs(os.path.join(game, "fixture"))
        renderer = os.path.join(cls.dir.name, "renderer")
        os.makedirs(os.path.join(renderer, "src"))
        for path, text in ((os.path.join(written, "motions.md"), MOTIONS),
                           (os.path.join(game, "include", "game", "fixture", "motions.h"), HEADER),
                           (os.path.join(game, "fixture", "motions.cpp"), SOURCE),
                           (os.path.join(renderer, "src", "widen.cpp"), RENDERER)):
            with open(path, "w") as f:
                f.write(text)
        run = subprocess.run([sys.executable, SCRIPT, written, game, renderer, "--all"], capture_output=True, text=True)
        cls.out, cls.err, cls.code = run.stdout, run.stderr, run.returncode
        cls.blocks = {}
        for block in cls.out.split("\n")[:-1]:
            if not block.startswith(" "):
                key = block
                cls.blocks[key] = []
            else:
                cls.blocks[key].append(block.strip())

    def verdict(self, text):
        """The verdict line and what follows it, for the formula written text."""
        found = [(k, v) for k, v in self.blocks.items() if k.endswith(") " + text)]
        self.assertEqual(len(found), 1, f"{text!r} in\n{self.out}{self.err}")
        return found[0][0].split()[0], found[0][1]

    def test_runs(self):
        self.assertEqual(self.code, 0, self.err)

    def test_a_part_in_a_helper_the_routine_calls(self):
        # The scaled term d x K x frame_time, which a helper computes as
        # d x (K x frame_time), is judged as a part of the whole.
        verdict, lines = self.verdict("Accumulator += d x the value at 0x800AA848 x `frame_time`")
        self.assertEqual(verdict, "DIFFERS")
        self.assertIn("written (Accumulator + ((d * the value at 0x800AA848) * `frame_time`))", lines)
        self.assertIn("part    ((d * the value at 0x800AA848) * `frame_time`)", lines)
        self.assertIn("code    (d * (read_f32(rdram,rate_factor) * read_f32(rdram,frame_time)))  "
                      "[game/fixture/motions.cpp:4 scaled]", lines)

    def test_names_tied_by_address_and_locals_read_in(self):
        # moving.x's push is (v x T) x bracket, as written; its y is the same
        # with brackets, so the formula matches in the routine.
        verdict, lines = self.verdict("V += ( - v ) x T x ( ( u2 x 202.0 + 208.0 ) x K2 )")
        self.assertEqual(verdict, "MATCHED")
        self.assertTrue(any("push_factor" in line and "frame_time_inverse" in line for line in lines), lines)

    def test_a_sum_on_a_base_adds_the_whole_right_side(self):
        verdict, lines = self.verdict("y += v x dt + 0.5 x a x dt")
        self.assertEqual(verdict, "DIFFERS")
        self.assertIn("written (y + ((v * dt) + ((0.5 * a) * dt)))", lines)

    def test_an_integer_sum_is_exact_in_any_grouping(self):
        verdict, lines = self.verdict("20 + head + tail")
        self.assertEqual(verdict, "MATCHED")
        self.assertIn("integer: exact in any grouping", lines)

    def test_the_square_before_the_product(self):
        verdict, lines = self.verdict("½ g dt ²")
        self.assertEqual(verdict, "MATCHED")
        self.assertIn("written ((½ * g) * (dt * dt))", lines)

    def test_a_product_grouped_otherwise_differs(self):
        verdict, lines = self.verdict("g x w x 3.5")
        self.assertEqual(verdict, "DIFFERS")
        self.assertIn("written ((g * w) * 3.5)", lines)
        self.assertIn("code    (g=ctx->f12.fl * (w=bits_float(ctx->r6) * 3.5f))  "
                      "[game/fixture/motions.cpp:19 fall_update]", lines)

    def test_a_bracket_scaled_term_by_term_differs(self):
        verdict, lines = self.verdict("1.75 x ( g - w )")
        self.assertEqual(verdict, "DIFFERS")
        self.assertIn("the code scales a bracket term by term", lines)

    def test_what_the_code_does_not_hold_is_listed_with_its_reason(self):
        verdict, lines = self.verdict("( w - 7.0 ) x 1.5 x q")
        self.assertEqual(verdict, "CANNOT")
        self.assertIn("code expressions of its shape, none of its operands", lines)

    def test_a_formula_told_in_words_applies_each_step_to_all_before_it(self):
        # (r / l) x (reach x s) as written; the second row's (r / l) x 127
        # the code takes as r x (127 / l), which differs in the last bit.
        verdict, lines = self.verdict("«row 0 of J» / length × `reach` × s")
        self.assertEqual(verdict, "MATCHED")
        self.assertIn("written ((«row 0 of J» / length) * (`reach` * s))", lines)
        verdict, lines = self.verdict("«row 2 of J» / length , × 127")
        self.assertEqual(verdict, "DIFFERS")
        self.assertIn("written ((«row 2 of J» / length) * 127)", lines)
        verdict, lines = self.verdict("t times `gain` times 0.25")
        self.assertEqual(verdict, "DIFFERS")
        self.assertIn("written ((t * `gain`) * 0.25)", lines)

    def test_a_renderer_routine_is_read_by_its_last_name(self):
        verdict, lines = self.verdict("( u + l ) x 0.125 / sx")
        self.assertEqual(verdict, "DIFFERS")
        self.assertIn("code    ((u + l) * (0.125f / sx))  [renderer/src/widen.cpp:3 centre]", lines)
        verdict, lines = self.verdict("p x k , / `depth`")
        self.assertEqual(verdict, "MATCHED")
        self.assertIn("written ((p * k) / `depth`)", lines)

    def test_counts_leave_out_sections_without_code(self):
        self.assertNotIn("host_only", self.out)
        self.assertNotIn("a x b x c", self.out)
        self.assertIn("formulas in the code's sections: 13; matched 5; differs 7; cannot judge 1; outside the code read 1\n"
                      "    of which told in words: 4; matched 2; differs 2; cannot judge 0", self.out)


if __name__ == "__main__":
    unittest.main()
