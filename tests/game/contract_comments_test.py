#!/usr/bin/env python3
"""How the call-contract census reads the argument lists that comments beside
routine addresses restate: every form it takes word for word, and the forms
it must leave unread rather than guess at."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import contract_comments as cc  # noqa: E402


def reading(text):
    c = cc.read(text)
    if c.description:
        return "description"
    if c.unread:
        return "unread"
    return (c.words, c.at_least, c.floats if c.registers else None, c.result, c.stack_from)


class Forms(unittest.TestCase):
    def test_forms(self):
        # text: (words, at least, floats where it names registers, result, "sp:" at a word other than 4),
        # or "unread" or "description"
        cases = {
            "(point, exclude, lowest, contact) -> found": (4, False, None, cc.ANY, None),
            "(x f12, z f14, tri, corners, sp: height*) -> 0 outside": (5, False, 3, cc.ANY, None),
            "(f12 angle, f14 radius, x*, z*)": (4, False, 3, cc.UNSTATED, None),
            "(x f12, y, z)": (3, False, 1, cc.UNSTATED, None),
            "(byte angle) -> f0": (1, False, None, cc.F0, None),
            "(samples a0, address of the command pointer a1) -> v0 non-zero": (2, False, 0, cc.V0, None),
            "() -> f0 in [0, 1)": (0, False, None, cc.F0, None),
            "(template, tag, group): no result": (3, False, None, cc.NONE, None),
            "(a, b) -> nothing": (2, False, None, cc.NONE, None),
            # Counts, alone or ahead of a list that trails off.
            "15 words": (15, False, None, cc.UNSTATED, None),
            "the random-life sprite effect, 18 words": (18, False, None, cc.UNSTATED, None),
            "12 arguments -> sprite or 0": (12, False, None, cc.ANY, None),
            "Eighteen words: count, set, x, y, z, ...": (18, False, None, cc.UNSTATED, None),
            "15 words: (caster, start xyz, dir xyz, RayHit, reach, ...)": (15, False, None, cc.UNSTATED, None),
            # Register forms without a list.
            "f12 radians -> f0": (1, False, 1, cc.F0, None),
            "-> 0..0x3FFFFFFF": (0, False, None, cc.ANY, None),
            # Items of several words.
            "(out, 3 angles, 3 scales, 3 translations)": (10, False, None, cc.UNSTATED, None),
            "(character, P1..P15)": (16, False, None, cc.UNSTATED, None),
            "(position, f32 x3, sp: height f32, tag, group)": (7, False, None, cc.UNSTATED, None),
            "(matrix, tx*, ty*, tz*, sp: 3 angle*, 3 scale*)": (10, False, None, cc.UNSTATED, None),
            # Words the routine does not read end the count; inner ones keep their places.
            "(character, tag, unused)": (2, False, None, cc.UNSTATED, None),
            "(unused, unused, low, high, unused, unused) -> (low + high) >> 1": (4, False, None, cc.ANY, None),
            "(unused character, unused 15)": (0, False, None, cc.UNSTATED, None),
            # Further words as the data says.
            "(x, y, flags, format, sp: arguments)": (4, True, None, cc.UNSTATED, None),
            "(out*, n, path...)": (2, True, None, cc.UNSTATED, None),
            "(n, word, first, further...)": (3, True, None, cc.UNSTATED, None),
            # Stack words marked from the wrong word: read, and the mark kept for the census to report.
            "(r, g, b, level, duration, sp: view, tag, group)": (8, False, None, cc.UNSTATED, 5),
            # Lists after a heading, a name or a routine's name.
            "The game's natural logarithm: (x f12) -> f0.": (1, False, 1, cc.F0, None),
            "Screen effects. (88-byte template, routine index, list or 0, count, sp: size, tag, group) -> effect or 0":
                (7, False, None, cc.ANY, None),
            "func_15152520: (descriptor, tag, group)": (3, False, None, cc.UNSTATED, None),
            "func_150859AC(player, field)": (2, False, None, cc.UNSTATED, None),
            "save-service request 3: (slot)": (1, False, None, cc.UNSTATED, None),
            # Contracts it leaves unread rather than guess at.
            "(0, from xyz, to xyz, four floats, life)": "unread",  # an item of an unknown number of words
            "(template, position ints, range)": "unread",
            "(matrix, rx, ry, rz f32 words)": "unread",
            "(template, light sets, [FloorContact,] payload size, tag)": "unread",  # an optional word
            "(ring, data, length) -> 1 when full; (ring, buffer, capacity) -> length": "unread",  # two lists
            "(a, f12 x)": "unread",  # a register for a word that cannot travel in it
            "(f12, f14, a3 dir)": "unread",
            "5 words: (a, b, c)": "unread",  # a count its list contradicts
            "s(a) of a byte angle -> f0": "unread",  # a result without a list
            "nine floats; the plane in 0x800CC210..": "unread",
            "(a, b": "unread",
            # Names and headings state no contract.
            "the game-mode request": "description",
            "cosf": "description",
            "4 routine addresses": "description",
            "The effect is a bound effect group (class 62), its followers the group's members.": "description",
        }
        for text, expected in cases.items():
            with self.subTest(text=text):
                self.assertEqual(reading(text), expected)


class Places(unittest.TestCase):
    def test_comments_beside_constants_and_table_rows(self):
        lines = [
            "inline constexpr vaddr floor_find = 0x15046C80;  // (point, mask) -> found",
            "constexpr vaddr sinf = 0x15047D60, cosf = 0x15047C00;  // f12 -> f0",
            "// Group heading.",
            "// (list) -> list",
            "inline constexpr vaddr hud_draw = 0x150918EC;",
            "inline constexpr vaddr quiet = 0x150918F0;",
            "    {0x15047C00, 1},  // cosf",
            "    call_address(rdram, ctx, 0x15047C00, x);  // (x)",
            "inline constexpr vaddr data_word = 0x800BE9A0;  // (not a routine address)",
        ]
        self.assertEqual(list(cc.comments_in(lines)), [
            (1, [("floor_find", 0x15046C80)], "(point, mask) -> found"),
            (2, [("sinf", 0x15047D60), ("cosf", 0x15047C00)], "f12 -> f0"),
            (5, [("hud_draw", 0x150918EC)], "Group heading. (list) -> list"),
            (7, [("", 0x15047C00)], "cosf"),
        ])


if __name__ == "__main__":
    unittest.main()
