// The combiner formulas and the blender lines of the draw-call details, and
// the blender analysis they summarise.
#include <gtest/gtest.h>

#include <string>

#include "imgui_harness.h"
#include "prism/combiner_blender.h"
#include "prism/debugger_inspector.h"
#include "prism/formula_text.h"
#include "support/combiner_words.h"

namespace formula_text_test {

using namespace Prism;

// The set-combine command's two words as the draw call carries them: the
// first word in the low half.
uint64_t combine(uint32_t w0, uint32_t w1) { return uint64_t(w1) << 32 | w0; }

// The blender inputs of both cycles in the other mode's low word.
uint32_t blenderWord(BlenderInputs c0, BlenderInputs c1) {
    // Each selector takes two bits, and the two cycles interleave, with cycle 0 in the upper pair
    // of each group of four. Braced inputs are in the order p, a, m, b. For example, {0, 0, 1, 0}
    // and {2, 1, 1, 2} set 1 << 22 for cycle 0 and 2 << 28, 1 << 24, 1 << 20 and 2 << 16 for cycle
    // 1, which gives 0x21520000.
    return c0.p << 30 | c1.p << 28 | c0.a << 26 | c1.a << 24 | c0.m << 22 | c1.m << 20 | c0.b << 18 | c1.b << 16;
}

constexpr uint32_t OneCycle = 0, TwoCycle = 1, Copy = 2, Fill = 3;
// Bit 14 lies below the blender selectors, which start at bit 16, so it can be ORed into a word
// from blenderWord without disturbing them.
constexpr uint32_t ForceBlend = 0x4000;

// The cycle type goes to bit 20 of the high word, which is bit 52 of the whole mode. TwoCycle, for
// example, sets bit 52 alone.
uint64_t otherMode(uint32_t cycleType, uint32_t low) { return uint64_t(cycleType << 20) << 32 | low; }

TEST(FormulaText, CombinerFormulasNameEveryInputWithItsSelector) {
    // The worked example: cycle 0 colour 1, 15, 4, 7.
    EXPECT_EQ(colorCombinerFormulaText(combine(1u << 20 | 4u << 15, 15u << 28 | 7u << 15), 0),
              "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)");
    // The same cycle laid out as the renderer's set-combine stores it.
    EXPECT_EQ(colorCombinerFormulaText(test::combineWord({.a = 1, .b = 15, .c = 4, .d = 7}, {}), 0),
              "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)");

    // Every other field of both words set to a distinct value, to pin each
    // selector's bits.
    const uint32_t w0 = 6u << 12 | 7u << 9 | 3u << 5 | 15u;
    // The first word holds the cycle 0 alpha terms 6 and 7 and the cycle 1 colour terms 3 and 15.
    // This word holds the remaining terms: 4 and 1 for cycle 0 alpha, 6 and 6 for cycle 1 colour,
    // and 2, 7, 6 and 5 for cycle 1 alpha. A shift that is off by a bit changes a number in the
    // expected texts.
    const uint32_t w1 = 4u << 12 | 1u << 9 | 6u << 24 | 2u << 21 | 6u << 18 | 6u << 6 | 7u << 3 | 5u;
    EXPECT_EQ(alphaCombinerFormulaText(combine(w0, w1), 0), "(A_ONE(6) - A_SHADE(4)) * A_ZERO(7) + A_TEXEL0(1)");
    EXPECT_EQ(colorCombinerFormulaText(combine(w0, w1), 1),
              "(C_PRIMITIVE(3) - C_KEY_CENTER(6)) * C_K5(15) + C_ONE(6)");
    EXPECT_EQ(alphaCombinerFormulaText(combine(w0, w1), 1),
              "(A_TEXEL1(2) - A_ZERO(7)) * A_PRIM_LOD_FRAC(6) + A_ENVIRONMENT(5)");
    EXPECT_EQ(alphaCombinerFormulaText(combine(w0, w1), 7), alphaCombinerFormulaText(combine(w0, w1), 1))
        << "any non-zero cycle is cycle 1";

    // Nothing is simplified away: zero terms and a zero selector stay.
    EXPECT_EQ(colorCombinerFormulaText(0, 0), "(C_COMBINED(0) - C_COMBINED(0)) * C_COMBINED(0) + C_COMBINED(0)");
    // Selector 0 has its own meaning in the alpha multiply position, while it is the combined
    // input in the other three.
    EXPECT_EQ(alphaCombinerFormulaText(0, 0),
              "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)")
        << "alpha multiply 0 is the LOD fraction";
}

TEST(FormulaText, DecodedSelectorsKeepTheirRawNumbers) {
    // The multiply selector of cycle 1 is the low five bits of the first word, so the loop value
    // can be passed as the word itself. These sixteen selectors all decode to zero, and only the
    // printed number keeps them apart.
    for (uint32_t multiply = 16; multiply < 32; multiply++) {
        EXPECT_EQ(colorCombinerFormulaText(combine(multiply, 0), 1),
                  "(C_COMBINED(0) - C_COMBINED(0)) * C_ZERO(" + std::to_string(multiply) + ") + C_COMBINED(0)");
    }
    // A raw selector names different inputs depending on its position, so each row lists the
    // decoded index per position. Selector 7, for instance, decodes to 16, 17, 8 or 20, where 20
    // is the zero input.
    const struct {
        uint32_t selector, subA, subB, multiply, add;
    } colour[] = {
        {6, 19, 6, 7, 19}, {7, 16, 17, 8, 20}, {8, 20, 20, 9, 20}, {14, 20, 20, 15, 20}, {15, 20, 20, 18, 20},
    };
    for (const auto& c : colour) {
        EXPECT_EQ(decodeColorCombinerSubA(c.selector), c.subA) << c.selector;
        EXPECT_EQ(decodeColorCombinerSubB(c.selector), c.subB) << c.selector;
        EXPECT_EQ(decodeColorCombinerMultiply(c.selector), c.multiply) << c.selector;
        // The add selector has only three bits, so larger values can't occur there and the rows
        // above 7 leave that column untested.
        if (c.selector < 8) {
            EXPECT_EQ(decodeColorCombinerAdd(c.selector), c.add) << c.selector;
        }
    }
    // Alpha multiply 6 decodes to index 7, the primitive LOD fraction, and 7 decodes to 9, the
    // zero input. Used directly as an index, raw 7 would name the wrong input.
    EXPECT_EQ(decodeAlphaCombinerMultiply(6), 7u);
    EXPECT_EQ(decodeAlphaCombinerMultiply(7), 9u);
}

TEST(FormulaText, NamesOutsideTheirTablesAreUnknown) {
    const struct {
        // All five name functions share this signature, which lets one table drive them.
        const char* (*name)(uint32_t);
        uint32_t last;
        const char* lastText;
        const char* unknown;
    } cases[] = {
        {colorInputName, 20, "C_ZERO", "C_UNKNOWN"},
        {alphaInputName, 9, "A_ZERO", "A_UNKNOWN"},
        {blenderColorInputText, 3, "FOG_COLOR", "Unknown"},
        {blenderAlphaInputText, 3, "ZERO", "Unknown"},
        {blenderFactorInputText, 3, "ZERO", "Unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.name(c.last), c.lastText);
        EXPECT_STREQ(c.name(c.last + 1), c.unknown);
        // Read as a signed number this value is -1, so a bounds test done on signed integers would
        // let it through and index before the table.
        EXPECT_STREQ(c.name(0xFFFFFFFFu), c.unknown);
    }
}

TEST(FormulaText, BlenderCyclesAndTheDivisionSuffix) {
    const uint32_t inputs = blenderWord({0, 0, 1, 0}, {2, 1, 1, 2});
    const std::string cycle0 = "Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A)";
    const std::string cycle1 = "Color = (BLEND_COLOR * FOG_ALPHA + FRAMEBUFFER_COLOR * ONE)";
    // The log separates same-line items with a space; the suffix has its own.
    const std::string suffix0 = "  / (CC_ALPHA + ONE_MINUS_A)", suffix1 = "  / (FOG_ALPHA + ONE)";
    // Copy and fill use no blender cycle, even with force blend set. One-cycle mode computes its
    // cycle only when forced. Two-cycle mode always computes the first cycle and needs the force
    // bit for the second. The division suffix belongs to the last computed cycle, so suffixAfter
    // is computed - 1.
    const struct {
        uint32_t cycleType, extraLow;
        int used, computed;
        int suffixAfter; // -1 none
    } cases[] = {
        {Fill, ForceBlend, 0, 0, -1}, {Copy, 0, 0, 0, -1},         {OneCycle, 0, 1, 0, -1},
        {OneCycle, ForceBlend, 1, 1, 0}, {TwoCycle, 0, 2, 1, 0}, {TwoCycle, ForceBlend, 2, 2, 1},
    };
    test::ImGuiHarness imgui;
    for (const auto& c : cases) {
        const uint64_t mode = otherMode(c.cycleType, inputs | c.extraLow);
        // The analysis is fixed instead of derived from the mode, with the fast path possible. The
        // checks below expect that to suppress the approximation and the lines for each cycle's
        // analysis.
        const std::string text = imgui.frame([&] { DebuggerInspector::printBlender(mode, BlenderAnalysis{{}, true, 0}); });
        SCOPED_TRACE(text);
        EXPECT_TRUE(test::contains(text, "Blender cycles used: " + std::to_string(c.used) + "\n"));
        EXPECT_TRUE(test::contains(text, "Blender cycles computed: " + std::to_string(c.computed) + "\n"));
        EXPECT_TRUE(test::contains(text, "Cycle #0:\n") && test::contains(text, "Cycle #1:\n")) << "always both";
        // The line break directly after the formula is what proves a missing suffix. Without it, a
        // line that wrongly carries the suffix would still contain the formula and pass.
        EXPECT_TRUE(test::contains(text, cycle0 + (c.suffixAfter == 0 ? suffix0 : "") + "\n"));
        EXPECT_TRUE(test::contains(text, cycle1 + (c.suffixAfter == 1 ? suffix1 : "") + "\n"));
        EXPECT_FALSE(test::contains(text, "approximation")) << "simple emulation prints no approximation";
        EXPECT_FALSE(test::contains(text, "Passthrough"));
    }
}

TEST(FormulaText, BlenderInputsAndTheAnalysisLines) {
    const uint64_t mode = otherMode(TwoCycle, blenderWord({3, 2, 2, 1}, {0, 1, 1, 2}) | ForceBlend);
    BlenderAnalysis analysis;
    // These flags are made up and don't follow from the mode. The two cycles hold opposite values,
    // so each printed flag is seen once as 0 and once as 1, and swapped cycles would show.
    analysis.cycles[0] = {true, false, true};
    analysis.cycles[1] = {false, true, false};
    analysis.fastPathKind = 2;
    test::ImGuiHarness imgui;
    const std::string text = imgui.frame([&] { DebuggerInspector::printBlender(mode, analysis); });
    // One unbroken string, so the order of the lines is checked as well as their contents. The
    // mode is two-cycle and forced, which puts the suffix on cycle 1 only.
    const std::string expected = "Blender simple emulation: 0\nBlender approximation: 2\n"
                                 "Cycle #0:\nP: FOG_COLOR\nM: BLEND_COLOR\nA: SHADE_ALPHA\nB: FRAMEBUFFER_ALPHA\n"
                                 "Color = (FOG_COLOR * SHADE_ALPHA + BLEND_COLOR * FRAMEBUFFER_ALPHA)\n"
                                 "Passthrough: 1\nNumerator can overflow: 0\nUses framebuffer color: 1\n"
                                 "Cycle #1:\nP: CC_OR_BLENDER\nM: FRAMEBUFFER_COLOR\nA: FOG_ALPHA\nB: ONE\n"
                                 "Color = (CC_OR_BLENDER * FOG_ALPHA + FRAMEBUFFER_COLOR * ONE)  / (FOG_ALPHA + ONE)\n"
                                 "Passthrough: 0\nNumerator can overflow: 1\nUses framebuffer color: 0\n";
    EXPECT_TRUE(test::contains(text, expected)) << text;
}

TEST(FormulaText, BlenderAnalysis) {
    const BlenderInputs alphaBlend{0, 0, 1, 0}; // colour by alpha over the framebuffer
    // The plain cases follow from the blend arithmetic. Inputs {1, 3, 1, 2} give framebuffer * 0 +
    // framebuffer * 1, which is plain yet still reads the framebuffer. Inputs {2, 1, 2, 0} give C
    // * a + C * (1 - a) = C. Empty inputs have the same shape with the combiner colour, so cycle 1
    // of the last row is plain too. The first two rows have equal inputs and differ only in the
    // force bit.
    const struct {
        const char* name;
        uint64_t mode;
        bool fastPath;
        int32_t kind;
        BlenderCycleAnalysis c0, c1;
    } cases[] = {
        {"one cycle, not forced: nothing computed", otherMode(OneCycle, blenderWord({1, 0, 0, 1}, {})), true, 0, {}, {}},
        {"framebuffer alpha factor reading the framebuffer",
         otherMode(OneCycle, blenderWord({1, 0, 0, 1}, {}) | ForceBlend), false, 0, {false, true, true}, {}},
        {"two alpha blends",
         otherMode(TwoCycle, blenderWord(alphaBlend, alphaBlend) | ForceBlend), false, 1, {false, false, true},
         {false, false, true}},
        {"fog alpha in cycle 1", otherMode(TwoCycle, blenderWord(alphaBlend, {0, 1, 1, 0}) | ForceBlend), false, 2,
         {false, false, true}, {false, false, true}},
        {"zero alpha makes cycle 0 plain", otherMode(TwoCycle, blenderWord({1, 3, 1, 2}, alphaBlend) | ForceBlend), true,
         0, {true, false, true}, {false, false, true}},
        {"equal inputs by one minus alpha are plain", otherMode(TwoCycle, blenderWord({2, 1, 2, 0}, {}) | ForceBlend),
         true, 0, {true, false, false}, {true, false, false}},
    };
    // Compares all three flags, so each cycle gives a single pass or fail under the name of its
    // case.
    const auto same = [](const BlenderCycleAnalysis& a, const BlenderCycleAnalysis& b) {
        return a.plain == b.plain && a.nonStandard == b.nonStandard && a.readsFramebuffer == b.readsFramebuffer;
    };
    for (const auto& c : cases) {
        const BlenderAnalysis result = analyzeBlender(c.mode);
        EXPECT_EQ(result.fastPathPossible, c.fastPath) << c.name;
        EXPECT_EQ(result.fastPathKind, c.kind) << c.name;
        EXPECT_TRUE(same(result.cycles[0], c.c0)) << c.name;
        EXPECT_TRUE(same(result.cycles[1], c.c1)) << c.name;
    }
}

} // namespace formula_text_test
