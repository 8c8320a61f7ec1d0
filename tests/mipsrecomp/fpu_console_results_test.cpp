// round.w and the sixteen compare conditions, through both generators, held
// to the console's own results, worked out by hand from the instruction set:
// round.w takes the nearest integer and a tie to the even one whatever the
// rounding field holds; a condition holds when the operands stand in a
// relation its number asks for (bit 0 unordered, bit 1 equal, bit 2 less).
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>

#include "corpus_fixture.h"

namespace {

class FpuConsoleResults : public test::mips::CorpusTest {
protected:
    void run_version(const Version& version, const char* name) {
        version.functions[index_of(name)](rdram, &ctx);
        std::fesetround(FE_TONEAREST);
    }
};

gpr sext(int32_t value) { return gpr(int64_t(value)); }


TEST_F(FpuConsoleResults, RoundWordTiesGoToEvenInEveryRoundingMode) {
    const struct {
        double value;
        int32_t console;
        bool single_too;  // exact as a single as well
    } cases[] = {
        {0.5, 0, true},           {-0.5, 0, true},          {1.5, 2, true},
        {-1.5, -2, true},         {2.5, 2, true},           {-2.5, -2, true},
        {3.5, 4, true},           {-3.5, -4, true},         {1234.5, 1234, true},
        {-1234.5, -1234, true},   {4194302.5, 4194302, true},
        {1.25, 1, true},          {-1.25, -1, true},        {1.75, 2, true},
        {-1.75, -2, true},        {-0.0, 0, true},
        {12345678.5, 12345678, false}, {-12345678.5, -12345678, false},
        {12345679.5, 12345680, false}, {2147483646.5, 2147483646, false},
    };
    static const char* const modes[] = {"to nearest", "toward zero", "toward +inf", "toward -inf"};
    for (const Version& version : versions()) {
        for (uint32_t mode = 0; mode < 4; mode++) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(version.generator) + ", " + modes[mode] + ", " + std::to_string(c.value));
                ctx.r4 = mode;
                ctx.f12.fl = c.single_too ? float(c.value) : 0.0f;
                ctx.f14.d = c.value;
                run_version(version, "corpus_round");
                EXPECT_EQ(ctx.r2, sext(c.single_too ? c.console : 0)) << "round.w.s";
                EXPECT_EQ(ctx.r3, sext(c.console)) << "round.w.d";
            }
        }
    }
    // The long forms the translators keep for no instruction round alike.
    for (int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
        std::fesetround(mode);
        EXPECT_EQ(round_l_d(-2.5), -2);
        EXPECT_EQ(round_l_d(1e15 + 0.5), int64_t(1e15));
        EXPECT_EQ(round_l_s(1234.5f), 1234);
    }
    std::fesetround(FE_TONEAREST);
}

TEST_F(FpuConsoleResults, EveryConditionOnSignedZerosInfinitiesAndNaN) {
    // -1, -0, +0, +1, -inf, +inf and the NaN the console's FPU writes.
    const uint32_t singles[] = {0xBF800000, 0x80000000, 0x00000000, 0x3F800000, 0xFF800000, 0x7F800000, 0x7FBFFFFF};
    const uint64_t doubles[] = {0xBFF0000000000000, 0x8000000000000000, 0x0000000000000000, 0x3FF0000000000000,
                                0xFFF0000000000000, 0x7FF0000000000000, 0x7FF7FFFFFFFFFFFF};
    // How the row's value stands to the column's: less, equal, greater or
    // unordered (-0 equals +0, NaN is unordered with everything).
    const char* const relations[] = {
        "=<<<><?",  // -1
        ">==<><?",  // -0
        ">==<><?",  // +0
        ">>>=><?",  // +1
        "<<<<=<?",  // -inf
        ">>>>>=?",  // +inf
        "???????",  // NaN
    };
    // The conditions that hold in each relation, a bit per condition number
    // (f un eq ueq olt ult ole ule, then sf ngle seq ngl lt nge le ngt):
    // less: olt ult ole ule lt nge le ngt; equal: eq ueq ole ule seq ngl le
    // ngt; unordered: un ueq ult ule ngle ngl nge ngt; greater: none.
    auto conditions_held = [](char relation) -> uint32_t {
        switch (relation) {
            case '<': return 0xF0F0;
            case '=': return 0xCCCC;
            case '?': return 0xAAAA;
            default: return 0;
        }
    };
    // The delay slots that run: every one of bc1t and bc1f, of bc1tl when
    // the condition holds, of bc1fl when it does not.
    auto slots_run = [](uint32_t held, int format) {
        uint32_t slots = 0;
        for (int c = 0; c < 16; c++) {
            const std::string form = test::mips::condition_branches[(c + 2 * format) % 4];
            const bool holds = held >> c & 1;
            if (form == "bc1t" || form == "bc1f" || (form == "bc1tl" && holds) || (form == "bc1fl" && !holds)) {
                slots |= 1u << c;
            }
        }
        return slots;
    };
    for (const Version& version : versions()) {
        for (int a = 0; a < 7; a++) {
            for (int b = 0; b < 7; b++) {
                SCOPED_TRACE(std::string(version.generator) + ": operand " + std::to_string(a) + " against " +
                             std::to_string(b));
                ctx.f12.u32l = singles[a];
                ctx.f14.u32l = singles[b];
                ctx.f16.u64 = doubles[a];
                ctx.f18.u64 = doubles[b];
                run_version(version, "corpus_conditions");
                const uint32_t held = conditions_held(relations[a][b]);
                EXPECT_EQ(ctx.r2, held) << "singles";
                EXPECT_EQ(ctx.r3, held) << "doubles";
                EXPECT_EQ(ctx.r6, slots_run(held, 0)) << "singles' delay slots";
                EXPECT_EQ(ctx.r7, slots_run(held, 1)) << "doubles' delay slots";
            }
        }
    }
}

}  // namespace
