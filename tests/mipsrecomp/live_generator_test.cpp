// The live generator: assembled functions translated to native code and run
// on a console, the rules it fails on, and the calls it makes into the
// runtime.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "live_fixture.h"
#include "support/trap_seam.h"

using mipsrecomp::BinaryOpKind;
using mipsrecomp::InstructionOperands;
using mipsrecomp::LiveRecompilerOutput;
using mipsrecomp::OperandKind;
using mipsrecomp::UnaryOpKind;

// Checks generated code by assembling small MIPS functions, translating them with build(), setting
// registers and memory, and comparing both after run(). The usual order matters: section() and
// function() fill the context, the inputs are set before build() because the generator receives
// them there, and run() comes last. One test drives a generator directly instead, to reach
// operations it must refuse. Callbacks from native code are plain functions, so what they record
// lives in static or file-level variables that tests reset before a run.
class LiveGenerator : public test::mips::LiveTest {};

namespace {

// Scratch memory for loads and stores, at rdram offset 0x10000 and so clear of the short functions
// assembled at 0x80001000.
constexpr uint32_t data = 0x80010000;

// A 32-bit value sits sign-extended in a 64-bit register, addresses included: 0x80010000 becomes
// 0xFFFFFFFF80010000.
gpr sext(uint32_t value) { return gpr(int64_t(int32_t(value))); }

}  // namespace

// Each case: a function (ending in jr $ra), registers before, what must hold after.
TEST_F(LiveGenerator, ExecutionEdgeCases) {
    // The body is spliced between the label f and a return with an empty delay slot, so it must
    // not return by itself. Both closures capture the fixture and act on its ctx and rdram.
    struct Case {
        const char* name;
        const char* body;
        std::function<void()> before;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"addiu into GPR 0 changes nothing", "addiu $zero, $a0, 5\nlw $zero, 0($a1)",
         [this] { ctx.r4 = 7; ctx.r5 = sext(data); },
         [this] { EXPECT_EQ(ctx.r0, 0u); }},
        {"lb at 0x80000001 reads rdram offset 2", "lb $v0, 1($a0)",
         [this] { ctx.r4 = sext(0x80000000); rdram[2] = 0x85; },
         [this] { EXPECT_EQ(ctx.r2, 0xFFFFFFFFFFFFFF85u); }},
        {"sh at 0x80000002 writes rdram offset 0", "sh $a1, 2($a0)",
         [this] { ctx.r4 = sext(0x80000000); ctx.r5 = 0xABCD1234; rdram[2] = 0x77; },
         [this] {
             // Memory words are kept in little-endian host order, so a halfword address is XORed
             // with 2 and a byte address with 3. Offset 2 lands at 0, with the low byte 0x34
             // first.
             EXPECT_EQ(rdram[0], 0x34);
             EXPECT_EQ(rdram[1], 0x12);
             // The other halfword of the same word must survive a 16-bit store.
             EXPECT_EQ(rdram[2], 0x77);
         }},
        {"div 0x80000000 / -1", "div $a0, $a1\nmflo $v0\nmfhi $v1",
         [this] { ctx.r4 = sext(0x80000000); ctx.r5 = ~gpr(0); },
         [this] {
             // The true quotient, 2^31, does not fit in a signed word. LO gets the wrapped word,
             // sign-extended, where a plain 32-bit host division would overflow, and on x86 trap.
             EXPECT_EQ(ctx.r2, 0xFFFFFFFF80000000u);
             EXPECT_EQ(ctx.r3, 0u);
         }},
        {"ddiv INT64_MIN / -1", "ddiv $a0, $a1\nmflo $v0\nmfhi $v1",
         [this] { ctx.r4 = gpr(INT64_MIN); ctx.r5 = ~gpr(0); },
         [this] {
             // The same overflow at 64 bits, where dividing in the next wider integer register is
             // no way out.
             EXPECT_EQ(ctx.r2, gpr(INT64_MIN));
             EXPECT_EQ(ctx.r3, 0u);
         }},
        {"div 7 / 0", "div $a0, $zero\nmflo $v0\nmfhi $v1", [this] { ctx.r4 = 7; },
         [this] {
             // Division by zero does not trap on MIPS: a dividend that is not negative leaves -1
             // in LO, and HI takes the dividend.
             EXPECT_EQ(ctx.r2, ~gpr(0));
             EXPECT_EQ(ctx.r3, 7u);
         }},
        {"div -7 / 0", "div $a0, $a1\nmflo $v0\nmfhi $v1", [this] { ctx.r4 = sext(-7); ctx.r5 = 0; },
         [this] {
             // For a negative dividend the quotient left in LO is 1 instead of -1, so the signed
             // case has to look at the dividend's sign.
             EXPECT_EQ(ctx.r2, 1u);
             EXPECT_EQ(ctx.r3, sext(-7));
         }},
        {"divu 7 / 0", "divu $a0, $a1\nmflo $v0\nmfhi $v1", [this] { ctx.r4 = 7; ctx.r5 = 0; },
         [this] {
             // Unsigned division by zero gives all ones whatever the dividend is, and the 32-bit
             // result is still sign-extended to 64 bits.
             EXPECT_EQ(ctx.r2, ~gpr(0));
             EXPECT_EQ(ctx.r3, 7u);
         }},
        {"ddivu by 0", "ddivu $a0, $a1\nmflo $v0\nmfhi $v1",
         [this] { ctx.r4 = 0x123456789; ctx.r5 = 0; },
         [this] {
             // The dividend needs more than 32 bits, so a path that cut it to a word would return
             // 0x23456789 in HI.
             EXPECT_EQ(ctx.r2, ~gpr(0));
             EXPECT_EQ(ctx.r3, 0x123456789u);
         }},
        {"mult 0x7FFFFFFF * 2", "mult $a0, $a1\nmflo $v0\nmfhi $v1",
         [this] { ctx.r4 = 0x7FFFFFFF; ctx.r5 = 2; },
         [this] {
             // The product is 0xFFFFFFFE, a positive number, yet LO holds its low word
             // sign-extended like any other word.
             EXPECT_EQ(ctx.r2, 0xFFFFFFFFFFFFFFFEu);
             EXPECT_EQ(ctx.r3, 0u);
         }},
        {"multu of two large words", "multu $a0, $a1\nmflo $v0\nmfhi $v1",
         [this] { ctx.r4 = sext(0xFFFFFFFF); ctx.r5 = sext(0xFFFFFFFF); },
         [this] {
             // The unsigned product is 0xFFFFFFFE00000001. Multiplying the same registers as
             // signed values would be -1 * -1 and leave 0 in HI.
             EXPECT_EQ(ctx.r2, 1u);
             EXPECT_EQ(ctx.r3, sext(0xFFFFFFFE));
         }},
        {"dmult keeps the high half", "dmult $a0, $a1\nmflo $v0\nmfhi $v1",
         [this] { ctx.r4 = gpr(INT64_MIN); ctx.r5 = 2; },
         [this] {
             // -2^63 * 2 is -2^64: as a 128-bit number its low half is 0 and its high half is all
             // ones.
             EXPECT_EQ(ctx.r2, 0u);
             EXPECT_EQ(ctx.r3, ~gpr(0));
         }},
        {"sra and srl by 4", "sra $v0, $a0, 4\nsrl $v1, $a0, 4",
         [this] { ctx.r4 = 0xFFFFFFFF80000000; },
         [this] {
             // Both shifts work on the low word 0x80000000. The arithmetic one copies the sign
             // down; the logical one must not pull in ones from the upper half of the register.
             EXPECT_EQ(ctx.r2, 0xFFFFFFFFF8000000u);
             EXPECT_EQ(ctx.r3, 0x0000000008000000u);
         }},
        {"shift amounts from registers are masked", "sllv $v0, $a0, $a1\ndsllv $v1, $a0, $a2",
         [this] { ctx.r4 = 1; ctx.r5 = 33; ctx.r6 = 65; },
         [this] {
             // Word shifts use the low five bits of the amount and doubleword shifts the low six,
             // so 33 and 65 both shift by 1.
             EXPECT_EQ(ctx.r2, 2u);
             EXPECT_EQ(ctx.r3, 2u);
         }},
        {"sltiu compares with the sign-extended immediate", "sltiu $v0, $a0, -1\nsltiu $v1, $a1, -1",
         [this] { ctx.r4 = 0xFFFFFFFFFFFFFFFE; ctx.r5 = ~gpr(0); },
         [this] {
             // The immediate -1 is first widened to 64 ones and then compared as unsigned, so
             // every value except all ones is below it.
             EXPECT_EQ(ctx.r2, 1u);
             EXPECT_EQ(ctx.r3, 0u);
         }},
        {"addu sign-extends its word", "addu $v0, $a0, $a1",
         [this] { ctx.r4 = 0x7FFFFFFF; ctx.r5 = 1; },
         [this] { EXPECT_EQ(ctx.r2, 0xFFFFFFFF80000000u); }},
        {"ld and sd keep the more significant word first", "ld $v0, 0($a0)\nsd $v0, 8($a0)",
         [this] { write_u32(data, 0x11223344); write_u32(data + 4, 0x55667788); ctx.r4 = sext(data); },
         [this] {
             // The word at the lower address is the upper half. A plain 64-bit host load would
             // give 0x5566778811223344, because only the bytes within each word are in host order.
             EXPECT_EQ(ctx.r2, 0x1122334455667788u);
             EXPECT_EQ(read_u32(data + 8), 0x11223344u);
             EXPECT_EQ(read_u32(data + 12), 0x55667788u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context keeps each case's function at index 0, which run(0) calls, and lets
        // every case use the same code address.
        context = mipsrecomp::Context{};
        // Clears the result registers, so a value left by the previous case cannot satisfy this
        // one.
        ctx.r2 = ctx.r3 = 0;
        const auto code = section(std::string("f: ") + c.body + "\njr $ra\nnop\n");
        function(code, "f");
        ASSERT_TRUE(build()) << messages << generator->failure();
        c.before();
        run(0);
        c.check();
    }
}

TEST_F(LiveGenerator, UnalignedPairsEqualAlignedAccess) {
    // The second store of each pair sits in the delay slot of jr, so it must still run before the
    // function returns.
    const auto code = section(R"(
words:  lwl $v0, 0($a0)
        lwr $v0, 3($a0)
        swl $a2, 0($a1)
        jr $ra
        swr $a2, 3($a1)
dwords: ldl $v0, 0($a0)
        ldr $v0, 7($a0)
        sdl $a2, 0($a1)
        jr $ra
        sdr $a2, 7($a1)
)");
    function(code, "words", "dwords");
    function(code, "dwords");
    ASSERT_TRUE(build()) << messages << generator->failure();
    // The bytes all differ, so a wrong one is noticed. Words read at offsets 0 to 3 start with
    // 0x81 to 0xB4, which sets the sign bit and makes the load pair show its sign extension.
    const uint8_t bytes[16] = {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8,
                               0x09, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70};
    // wide is also the function index: 0 runs the word pairs, 1 the doubleword pairs.
    for (size_t wide = 0; wide < 2; wide++) {
        const uint32_t size = wide ? 8 : 4;
        for (uint32_t k = 0; k < size; k++) {
            SCOPED_TRACE(std::to_string(size) + "-byte unit at offset " + std::to_string(k));
            for (uint32_t i = 0; i < 16; i++) write_u8(data + i, bytes[i]);
            // The filler 0xEE marks bytes around the unit that the stores must leave alone.
            for (uint32_t i = 0; i < 32; i++) write_u8(data + 0x100 + i, 0xEE);
            // The load pair has to replace every byte of this pattern, the upper half included; a
            // 0x55 left over shows a gap between its two parts.
            ctx.r2 = 0x5555555555555555;
            ctx.r4 = sext(data + k);
            ctx.r5 = sext(data + 0x100 + k);
            ctx.r6 = 0x0102030405060708;
            run(wide);
            uint64_t expected = 0;
            // The lowest address holds the most significant byte: a word at offset 1 is
            // 0x92A3B4C5.
            for (uint32_t i = 0; i < size; i++) expected = expected << 8 | bytes[k + i];
            EXPECT_EQ(ctx.r2, wide ? expected : sext(uint32_t(expected)));
            for (uint32_t i = 0; i < 32; i++) {
                const bool inside = i >= k && i < k + size;
                // Byte i - k of the unit counts from the most significant end. For a word, the
                // first byte is shifted down by 24 and is 0x05, from the low word 0x05060708.
                const uint8_t stored = inside ? uint8_t(ctx.r6 >> (8 * (size - 1 - (i - k)))) : 0xEE;
                EXPECT_EQ(read_u8(data + 0x100 + i), stored) << "byte " << i;
            }
        }
    }
}

TEST_F(LiveGenerator, OddRegisterWordsFollowTheFrMode) {
    const auto code = section("f: lwc1 $f5, 0($a0)\nswc1 $f7, 4($a0)\njr $ra\nmfc1 $v0, $f7\n");
    function(code, "f");
    ASSERT_TRUE(build()) << messages << generator->failure();
    cop0_status_write(&ctx, 0);  // FR 0: odd registers are the high halves of even ones
    ctx.f4.u64 = 0x1111111122222222;
    ctx.f5.u64 = 0x3333333344444444;
    ctx.f6.u64 = 0x8765432155555555;
    ctx.r4 = sext(data);
    write_u32(data, 0xCAFEF00D);
    run(0);
    // With FR 0, loading $f5 replaces the upper word of f4 and keeps its lower word.
    EXPECT_EQ(ctx.f4.u64, 0xCAFEF00D22222222u);
    // The context's own slot for f5 plays no part in this mode and stays as it was.
    EXPECT_EQ(ctx.f5.u64, 0x3333333344444444u);
    EXPECT_EQ(read_u32(data + 4), 0x87654321u);
    // $f7 names the upper word of f6, and mfc1 sign-extends what it moves.
    EXPECT_EQ(ctx.r2, 0xFFFFFFFF87654321u);

    cop0_status_write(&ctx, RECOMP_STATUS_FR);  // FR 1: every register is its own
    // The same code runs again without a new build, so it must find odd registers by the mode at
    // run time, not by one fixed at translation.
    run(0);
    // Now the load goes to f5's own low word; its upper word stays, and f4 keeps what the first
    // run left.
    EXPECT_EQ(ctx.f5.u64, 0x33333333CAFEF00Du);
    EXPECT_EQ(ctx.f4.u64, 0xCAFEF00D22222222u);
}

TEST_F(LiveGenerator, FpuControlCarriesTheRoundingMode) {
    const auto code = section(R"(
f:      ctc1 $a0, $31
        cfc1 $v0, $31
        cvt.w.s $f0, $f12
        jr $ra
        mfc1 $v1, $f0
)");
    function(code, "f");
    ASSERT_TRUE(build()) << messages << generator->failure();
    ctx.f12.fl = 2.5f;
    // Mode 3 rounds down, 2 rounds up and 0 goes to the nearest, ties to even, so 2.5 converts to
    // 2, 3 and 2. The second row sets a higher bit too, which must not come back from cfc1.
    for (auto [written, read, converted] : {std::tuple{3u, 3u, 2u}, {0x1000003u, 3u, 2u}, {2u, 2u, 3u}, {0u, 0u, 2u}}) {
        SCOPED_TRACE(written);
        ctx.r4 = written;
        run(0);
        EXPECT_EQ(ctx.r2, read);
        EXPECT_EQ(ctx.r3, converted);
    }
    // The last row writes 0, so the host must end in its default mode; a leftover mode would
    // change conversions in later tests.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST_F(LiveGenerator, RelocatedImmediatesReadTheSectionAddressWhenTheCodeRuns) {
    // Every immediate to be relocated is 0 in the source, so the addresses can come only from the
    // relocations below.
    const auto code = section(R"(
f:      lui $a0, 0
        addiu $a0, $a0, 0
        lui $at, 0
        lw $v0, 0($at)
        lui $at, 0
        sw $v0, 0($at)
        lui $a1, 0
        addiu $a1, $a1, 0
        jr $ra
        nop
)",
                              0x80001000, true);
    function(code, "f");
    // Section 0 holds the code, section 1 is the data the code addresses;
    // the last pair addresses game section 2, whose place the game's table
    // gives (the mod's own table has an entry 2 as well, elsewhere).
    context.sections.push_back({});
    context.sections[1].relocatable = true;
    context.reference_sections_relocatable = true;
    // Types 5 and 6 are the upper and lower halves of one address. The lower half is added as a
    // signed number, so the upper half must be one higher when the lower has its top bit set.
    auto reloc = [&](uint32_t vram, uint8_t type, uint32_t offset, uint16_t section = 1, bool game = false) {
        context.sections[0].relocs.push_back({vram, offset, 0, section, type, game});
    };
    // With base 0x80020000 the sum is 0x80028010, so lui needs 0x8003 and addiu adds -0x7FF0.
    reloc(0x80001000, 5, 0x8010);
    reloc(0x80001004, 6, 0x8010);
    reloc(0x80001008, 5, 0x20);
    reloc(0x8000100C, 6, 0x20);
    reloc(0x80001010, 5, 0x24);
    reloc(0x80001014, 6, 0x24);
    reloc(0x80001018, 5, 0x9234, 2, true);
    reloc(0x8000101C, 6, 0x9234, 2, true);
    // Entry 2 here and entry 1 of the game's table are decoys: reading either table for the wrong
    // kind of section gives a different address.
    int32_t addresses[3] = {int32_t(0x80001000), 0, int32_t(0x80500000)};
    const int32_t game_addresses[3] = {int32_t(0x80200000), int32_t(0x80300000), int32_t(0x8047F000)};
    // The inputs keep a pointer, and the code reads the table while running, so the array must
    // outlive every run.
    inputs.local_section_addresses = addresses;
    inputs.reference_section_addresses = game_addresses;
    ASSERT_TRUE(build()) << messages << generator->failure();

    // The data section is placed after the code was made.
    for (uint32_t base : {0x80020000u, 0x80037FF0u}) {
        SCOPED_TRACE(base);
        // The carry depends on base and offset together. With 0x80037FF0, offset 0x20 gives
        // 0x80038010, which needs a carry though the offset alone does not, and offset 0x8010
        // gives 0x80040000, which needs none.
        addresses[1] = int32_t(base);
        write_u32(base + 0x20, base ^ 0x5A5A);
        run(0);
        EXPECT_EQ(ctx.r4, sext(base + 0x8010));
        EXPECT_EQ(ctx.r2, sext(base ^ 0x5A5A));
        EXPECT_EQ(read_u32(base + 0x24), base ^ 0x5A5A);
        EXPECT_EQ(ctx.r5, sext(0x8047F000u + 0x9234));
    }
}

namespace {

struct SwitchReport {
    std::string function;
    uint32_t jump, table;
};
std::vector<SwitchReport> switch_reports;
// Returns instead of stopping, which lets the tests see what the function does after a failed
// lookup.
void record_switch_error(const char* function, uint32_t jump, uint32_t table) {
    switch_reports.push_back({function, jump, table});
}

}  // namespace

TEST_F(LiveGenerator, JumpTableIndexOutOfBoundsReachesSwitchError) {
    const auto code = section(R"(
first:  jr $ra
        nop
second: sll $t6, $a0, 2
        lui $at, %hi(table)
        addu $at, $at, $t6
        lw $t6, %lo(table)($at)
        jr $t6
        nop
c0:     jr $ra
        addiu $v0, $zero, 10
c1:     jr $ra
        addiu $v0, $zero, 11
c2:     jr $ra
        addiu $v0, $zero, 12
end:
table:  .word c0, c1, c2
)");
    function(code, "first", "second");
    // The function ends before the table, so the table's words are not translated as instructions.
    function(code, "second", "end");
    inputs.switch_error = record_switch_error;
    ASSERT_TRUE(build()) << messages << generator->failure();
    for (uint32_t index = 0; index < 3; index++) {
        ctx.r4 = index;
        run(1);
        EXPECT_EQ(ctx.r2, 10u + index);
    }
    switch_reports.clear();
    // Zero is no case's result, so it shows below that no case ran.
    ctx.r2 = 0;
    ctx.r4 = 3;
    run(1);  // the recording handler returns: so does the function
    ASSERT_EQ(switch_reports.size(), 1u);
    EXPECT_EQ(switch_reports[0].function, "second");
    // The reported jump is the jr itself, the fifth instruction of second, hence 16 bytes in.
    EXPECT_EQ(switch_reports[0].jump, code.address("second") + 16);
    EXPECT_EQ(switch_reports[0].table, code.address("table"));
    EXPECT_EQ(ctx.r2, 0u);
    // An index of -1 scales to byte offset -4, just before the table, so the lower bound is
    // checked as well as the upper.
    ctx.r4 = uint64_t(-1);
    run(1);
    EXPECT_EQ(switch_reports.size(), 2u);

    // A function without a name is reported by its address.
    context.functions[1].name.clear();
    // Building again replaces the generator and the output, so run(1) now calls the code of the
    // nameless function.
    ASSERT_TRUE(build()) << messages << generator->failure();
    switch_reports.clear();
    ctx.r4 = 3;
    run(1);
    ASSERT_EQ(switch_reports.size(), 1u);
    // The expected name is written out as text, so this first pins the address it is made from:
    // two instructions after 0x80001000.
    ASSERT_EQ(code.address("second"), 0x80001008u);
    EXPECT_EQ(switch_reports[0].function, "func_80001008");
}

// Rebuilt game code: a relocatable section's jump table is placed through the
// entry of the address table that the section's game index names.
TEST_F(LiveGenerator, ARelocatableJumpTableReadsItsSectionsEntry) {
    constexpr std::string_view source = R"(
f:      sll $t6, $a0, 2
        lui $at, %hi(table)
        addu $at, $at, $t6
        lw $t6, %lo(table)($at)
        jr $t6
        nop
c0:     jr $ra
        addiu $v0, $zero, 10
c1:     jr $ra
        addiu $v0, $zero, 11
end:
table:  .word c0, c1
)";
    const auto code = section(source, code_vram, true);
    function(code, "f", "end");
    inputs.switch_error = record_switch_error;
    // Section 0 of the context uses entry 2 of the address table, which holds the address the code
    // was assembled for, so the table's words still match the case labels.
    inputs.game_section_indices = {2};
    // Entry 0 would place the section elsewhere.
    int32_t addresses[3] = {int32_t(code_vram + 0x1000), 0, int32_t(code_vram)};
    inputs.local_section_addresses = addresses;
    ASSERT_TRUE(build()) << messages << generator->failure();
    switch_reports.clear();
    for (uint32_t index = 0; index < 2; index++) {
        ctx.r4 = index;
        run(0);
        EXPECT_EQ(ctx.r2, 10u + index);
    }
    EXPECT_TRUE(switch_reports.empty());

    // The same code in a second section, which the index list lacks.
    context = {};
    // The padding takes section 0, which makes the relocatable code section 1, past the end of a
    // one-entry index list.
    section("pad: jr $ra\n nop\n");
    const auto again = section(source, code_vram + 0x100, true);
    function(again, "f", "end");
    EXPECT_FALSE(build());
    EXPECT_EQ(generator->failure(), "f: a jump table's section has no index");
}

TEST_F(LiveGenerator, ForwardGotosAndLikelyBranches) {
    // The first branch goes to a label the generator has not met yet and skips the load of 2. The
    // delay slot of beql runs only when the branch is taken, unlike that of b.
    const auto code = section(R"(
f:      b skip
        addiu $v0, $zero, 1
        addiu $v0, $zero, 2
skip:   beql $a0, $zero, zero
        addiu $v1, $zero, 3
        jr $ra
        nop
zero:   jr $ra
        addiu $v0, $v0, 100
)");
    function(code, "f");
    ASSERT_TRUE(build()) << messages << generator->failure();
    // With $a0 at 0, $v0 is 1 + 100 and $v1 is 3. With 5, $v0 stays 1 and the skipped delay slot
    // leaves $v1 at 0.
    for (auto [a0, v0, v1] : {std::tuple{0u, 101u, 3u}, {5u, 1u, 0u}}) {
        ctx.r4 = a0;
        // Otherwise the 3 from the first row would look as if the skipped delay slot had run in
        // the second.
        ctx.r3 = 0;
        run(0);
        EXPECT_EQ(ctx.r2, v0);
        EXPECT_EQ(ctx.r3, v1);
    }
}

// A mod's function as its compiler writes it: a frame, a call to the mod's own
// helper for the divisor, and c.un guarding the division: a NaN on either
// side, like a zero divisor, gives the fallback 1 instead of the quotient.
TEST_F(LiveGenerator, NanGuardedDivisionTakesTheFallbackOnNan) {
    // The dividend is saved on the stack because the delay slot of jal overwrites $f12 with the
    // helper's argument. The lui after the first bc1t runs on both paths, so $at holds 1.0 for
    // either jump to the fallback.
    const auto code = section(R"(
scaled_ratio:
        addiu $sp, $sp, -24
        sw $ra, 20($sp)
        swc1 $f12, 16($sp)
        jal ratio_divisor
        mov.s $f12, $f14
        lwc1 $f12, 16($sp)
        c.un.s $f12, $f0
        bc1t ratio_fallback
        lui $at, 0x3F80
        mtc1 $zero, $f2
        c.eq.s $f0, $f2
        bc1t ratio_fallback
        nop
        b ratio_done
        div.s $f0, $f12, $f0
ratio_fallback:
        mtc1 $at, $f0
ratio_done:
        lw $ra, 20($sp)
        jr $ra
        addiu $sp, $sp, 24
ratio_divisor:
        jr $ra
        add.s $f0, $f12, $f12
)");
    function(code, "scaled_ratio", "ratio_divisor");
    function(code, "ratio_divisor");
    ASSERT_TRUE(build()) << messages << generator->failure();
    constexpr uint32_t nan = 0x7FBFFFFF, one = 0x3F800000;
    // Floats are given as bit patterns. The helper doubles its argument, so the table lists half
    // of the real divisor.
    const struct {
        uint32_t dividend, divisor_half, result;
    } cases[] = {
        {0x40C00000, 0x3FC00000, 0x40000000},  // 6 / (2 * 1.5) = 2
        {nan, 0x40000000, one},
        {0x40000000, nan, one},
        {nan, nan, one},
        {0x3F800000, 0x00000000, one},          // 1 / 0: the zero guard
        {0x3F800000, 0x80000000, one},          // -0 is zero too
        {0xC0400000, 0x7F800000, 0x80000000},  // -3 / inf = -0
    };
    const gpr sp = ctx.r29;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dividend << " / 2 * " << c.divisor_half);
        ctx.f12.u32l = c.dividend;
        ctx.f14.u32l = c.divisor_half;
        run(0);
        // Compares bits, since as floats -0 would equal 0 and a NaN would not equal itself.
        EXPECT_EQ(ctx.f0.u32l, c.result);
        // The quotient and the fallback leave by the same epilogue, which must restore the stack
        // pointer on either path.
        EXPECT_EQ(ctx.r29, sp);
    }
}

TEST_F(LiveGenerator, OperationsWithoutANativeFormLeaveTheOutputNotGood) {
    struct Case {
        const char* name;
        std::function<void(mipsrecomp::LiveGenerator&)> body;
        const char* failure;
    };
    InstructionOperands ops;
    ops.rd = 2;
    ops.fs = 4;
    const Case cases[] = {
        {"a goto to a label never defined", [](mipsrecomp::LiveGenerator& g) { g.generate_goto("L_80001000"); },
         "f: goto to L_80001000, which is never defined"},
        {"a call by name", [](mipsrecomp::LiveGenerator& g) { g.generate_call_named("static_0_80001000"); },
         "f: a call by name (static_0_80001000) has no native form"},
        {"True", [&](mipsrecomp::LiveGenerator& g) { g.generate_binary_op({BinaryOpKind::True, OperandKind::Rd, {}}, ops); },
         "f: the operation True has no native form"},
        {"a high-word view",
         [&](mipsrecomp::LiveGenerator& g) { g.generate_unary_op({UnaryOpKind::None, OperandKind::Rd, OperandKind::FsWHi}, ops); },
         "f: operand FsWHi has no native form"},
        {"a modifier as a unary operation",
         [&](mipsrecomp::LiveGenerator& g) { g.generate_unary_op({UnaryOpKind::Mask5, OperandKind::Rd, OperandKind::Rs}, ops); },
         "f: a modifier used as a unary operation"},
        {"a HI16 relocation on an addition",
         [&](mipsrecomp::LiveGenerator& g) {
             // Works on a copy, because ops is shared by reference and the relocation would
             // otherwise reach other cases.
             InstructionOperands relocated = ops;
             relocated.reloc_type = 5;
             g.generate_binary_op({BinaryOpKind::Add32, OperandKind::Rd, {{}, {OperandKind::Rs, OperandKind::ImmS16}}},
                                  relocated);
         },
         "f: relocation type 5 on a binary operation"},
        {"a branch close with none open", [](mipsrecomp::LiveGenerator& g) { g.generate_branch_close(); },
         "f: a branch block closed that was never opened"},
        {"an event without an event runner", [](mipsrecomp::LiveGenerator& g) { g.generate_trigger_event(0); },
         "f: an event without the runtime entry point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own generator, so one failure cannot carry over into the next
        // message.
        mipsrecomp::LiveGenerator g(1, inputs);
        g.generate_function_start("f", 0);
        c.body(g);
        g.generate_return(context, 0);
        // The undefined label is known to be missing only once the function is complete, so the
        // failure is checked after this call.
        g.generate_function_end();
        EXPECT_TRUE(g.failed());
        EXPECT_EQ(g.failure(), c.failure);
        // Finishing a failed generator must still return, with neither code nor function pointers
        // that a caller could run.
        const LiveRecompilerOutput out = finish_live_output(g);
        EXPECT_FALSE(out.good);
        EXPECT_FALSE(out.code);
        EXPECT_TRUE(out.functions.empty());
    }
}

namespace {

std::vector<size_t> hook_slots;
std::vector<uint64_t> hook_a0;
// Stores $a0 as it is at the moment of the call, which tells where in the function the hook ran.
void record_hook(uint8_t*, recomp_context* ctx, size_t slot) {
    hook_slots.push_back(slot);
    hook_a0.push_back(ctx->r4);
}

}  // namespace

TEST_F(LiveGenerator, EntryAndReturnHooksRunAtTheirPlaces) {
    const auto code = section(R"(
f:      beq $a0, $zero, early
        addiu $a0, $a0, 1
        jr $ra
        addiu $a0, $a0, 10
early:  jr $ra
        addiu $a0, $a0, 100
)");
    function(code, "f");
    inputs.run_hook = record_hook;
    // The pair is the function's index and the slot number passed to the hook.
    inputs.entry_func_hooks = {{0, 7}};
    inputs.return_func_hooks = {{0, 9}};
    ASSERT_TRUE(build()) << messages << generator->failure();
    // The entry hook sees $a0 untouched. The return hook runs after the delay slot of jr, on both
    // exits: 0 + 1 + 100 is 101 and 5 + 1 + 10 is 16.
    for (auto [a0, at_return] : {std::pair{0u, 101u}, {5u, 16u}}) {
        hook_slots.clear();
        hook_a0.clear();
        ctx.r4 = a0;
        run(0);
        EXPECT_EQ(hook_slots, (std::vector<size_t>{7, 9}));
        EXPECT_EQ(hook_a0, (std::vector<uint64_t>{a0, at_return}));
    }
}

TEST_F(LiveGenerator, CallsReachTheRuntimeAndOtherFunctions) {
    // Three kinds of call in a row: jal to a function of the same context, jalr to an address
    // given by the test, and jalr to 0x80400000, built by lui.
    const auto code = section(R"(
caller: addiu $sp, $sp, -24
        sw $ra, 16($sp)
        jal callee
        addiu $a0, $zero, 5
        jalr $a1
        nop
        lui $t9, 0x8040
        jalr $t9
        nop
        mfc0 $v1, $12
        lw $ra, 16($sp)
        jr $ra
        addiu $sp, $sp, 24
callee: jr $ra
        addiu $v0, $a0, 1
)");
    function(code, "caller", "callee");
    function(code, "callee");
    ASSERT_TRUE(build()) << messages << generator->failure();
    // Static, because a lambda used as a plain function pointer cannot capture locals.
    static uint64_t seen_a0 = 0;
    static int native_calls = 0;
    native_calls = 0;
    enter(0x80400000, [](uint8_t*, recomp_context* c) {
        native_calls++;
        seen_a0 = c->r4;
    });
    // Adds 10 where the other handler adds 1, so a total of 11 shows one call of each. Copying $v0
    // to $a2 shows that the callee's result, 5 + 1, had reached ctx before this call.
    enter(0x80300000, [](uint8_t*, recomp_context* c) { native_calls += 10; c->r6 = c->r2; });
    ctx.r5 = sext(0x80300000);
    const gpr sp = ctx.r29;
    run(0);
    EXPECT_EQ(ctx.r2, 6u);
    EXPECT_EQ(ctx.r6, 6u);
    EXPECT_EQ(native_calls, 11);
    EXPECT_EQ(seen_a0, 5u);
    // Nothing in this test sets the status, so mfc0 reads the one the fixture starts with.
    EXPECT_EQ(ctx.r3, sext(RECOMP_STATUS_FR));
    EXPECT_EQ(ctx.r29, sp);
}

TEST_F(LiveGenerator, SyscallStopsThroughTheRuntimeHandler) {
    // $ra gets a recognisable value before the syscall, which is the second instruction and so
    // sits at f + 4.
    const auto code = section("f: addiu $ra, $zero, 0x44\nsyscall\njr $ra\nnop\n");
    function(code, "f");
    ASSERT_TRUE(build()) << messages << generator->failure();
    test::TrapSeam seam;
    try {
        run(0);
        // Reached only if the handler comes back; the jr after the syscall must never run.
        FAIL() << "the syscall returned";
    } catch (const test::GameStopped& stop) {
        // The handler's exception passed through the generated frame.
        EXPECT_EQ(stop.trap, code.address("f") + 4);
        EXPECT_EQ(stop.caller, 0x44u);
    }
}
