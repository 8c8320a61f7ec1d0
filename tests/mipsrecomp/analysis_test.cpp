/*
 * Assembles small MIPS functions from text, runs the function analysis on them and checks the jump
 * tables it reports or the error it prints. The fixture turns source into a section of the
 * context, decodes the words between the labels "f" and "end", and collects the result together
 * with captured output. Expected addresses are written as label names and resolved through the
 * last assembled code, so they are looked up only after analyse() has run. Tests that loop over
 * cases start each one from a new context.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "mipsrecomp/analysis.h"
#include "recompiler_fixture.h"

using namespace mipsrecomp;
using test::mips::Assembly;

namespace {

class FunctionAnalysis : public test::mips::RecompilerTest {
protected:
    // What one run gave: the return value, the tables found and the text written to each stream.
    // The streams are kept apart because the two kinds of failure tested here print to different
    // ones.
    struct Analysis {
        bool ok = false;
        std::vector<JumpTable> tables;
        std::string out, err;
    };

    Analysis analyse(size_t function_index) {
        const Function& function = context.functions[function_index];
        std::vector<Instruction> instructions;
        for (size_t i = 0; i < function.words.size(); i++) {
            // The words are kept in the image's byte order and are swapped before decoding. Each
            // takes 4 bytes, so word 3 of a function at 0x80000000 is decoded as the instruction
            // at 0x8000000C.
            instructions.emplace_back(__builtin_bswap32(function.words[i]), function.vram + 4 * uint32_t(i));
        }
        Analysis a;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        a.ok = analyze_mips_function(context, function, instructions, a.tables);
        a.err = testing::internal::GetCapturedStderr();
        a.out = testing::internal::GetCapturedStdout();
        return a;
    }

    // Assembles one function from label "f" to label "end" (or the end).
    Analysis analyse(const std::string& source, uint32_t vram = 0x80000000) {
        code = section(source, vram);
        // The "end" label keeps table words that follow the code from being decoded as
        // instructions. Sources without that label have nothing but code after "f".
        return analyse(function(code, "f", code.labels.count("end") ? "end" : ""));
    }

    // Kept after analyse() so that tests can turn labels into addresses. The next call that takes
    // source text replaces it.
    Assembly code;
};

// Three cases a dispatch can land on, then the function's end.
const std::string cases = R"(
c0:     jr    $ra
        nop
c1:     jr    $ra
        nop
c2:     jr    $ra
        nop
end:
)";

// The basic dispatch: upper half of the table address, plus the index in $t6, then a load with the
// lower half. At 0x80000000 the eleven instructions take 0x2C bytes, so the table is at
// 0x8000002C, and an index of 4 loads the word at 0x80000030, which is c1.
const std::string lui_addu_lw_jr = R"(
f:      lui   $at, %hi(table)
add:    addu  $at, $at, $t6
load:   lw    $t6, %lo(table)($at)
jump:   jr    $t6
        nop
)" + cases + "table: .word c0, c1, c2\n";

// A table described by labels instead of addresses. The index register is given by its MIPS
// number, where $t6 is 14 and $t7 is 15.
struct ExpectedTable {
    const char* table;
    uint32_t index_register;
    const char* add;
    const char* load;
    const char* jump;
    std::vector<const char*> targets;
};

const ExpectedTable three_cases{"table", 14, "add", "load", "jump", {"c0", "c1", "c2"}};

TEST_F(FunctionAnalysis, FindsTablesThroughTheValuesItFollows) {
    struct Case {
        const char* name;
        std::string source;
        uint32_t vram;
        // An empty list means the jump is not recognised as a table. The analysis must still
        // succeed and print nothing.
        std::vector<ExpectedTable> tables;
    };
    // In the case with offset 0x9000, lui gives 0x80010000, and less 0x7000 that is 0x80009000.
    // The code starts at 0x80008FC0 and takes 0x1C bytes, and the nine zero words add 0x24, which
    // puts the table exactly there. Adding or removing a line in that source moves the table away
    // from the address.
    const Case table_cases[] = {
        {"lui, addu, lw with the low half, jr", lui_addu_lw_jr, 0x80000000, {three_cases}},
        {"addiu adds the low half, lw 0", R"(
f:      lui   $at, %hi(table)
        addiu $at, $at, %lo(table)
add:    addu  $at, $at, $t6
load:   lw    $t6, 0($at)
jump:   jr    $t6
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {three_cases}},
        {"addiu and an lw offset as well: not followed", R"(
f:      lui   $at, %hi(table)
        addiu $at, $at, %lo(table)
        addu  $at, $at, $t6
        lw    $t6, 4($at)
        jr    $t6
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {}},
        {"a second addiu clears the value", R"(
f:      lui   $at, %hi(table)
        addiu $at, $at, 0
        addiu $at, $at, %lo(table)
        addu  $at, $at, $t6
        lw    $t6, 0($at)
        jr    $t6
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {}},
        // lw offsets are signed: the table lies 0x7000 below the lui value.
        {"offset 0x9000 is -0x7000", R"(
f:      lui   $at, 0x8001
add:    addu  $at, $at, $t6
load:   lw    $t6, 0x9000($at)
jump:   jr    $t6
        nop
c0:     jr    $ra
        nop
end:    .word 0, 0, 0, 0, 0, 0, 0, 0, 0
table:  .word c0
)",
         0x80008FC0,
         {{"table", 14, "add", "load", "jump", {"c0"}}}},
        {"or with $zero moves the table address", R"(
f:      lui   $at, %hi(table)
        or    $v0, $at, $zero
add:    addu  $v0, $v0, $t6
load:   lw    $t6, %lo(table)($v0)
jump:   jr    $t6
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {three_cases}},
        {"addu with $zero moves the loaded entry", R"(
f:      lui   $at, %hi(table)
add:    addu  $at, $at, $t6
load:   lw    $t6, %lo(table)($at)
        addu  $t7, $zero, $t6
        or    $t8, $t7, $zero
jump:   jr    $t8
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {three_cases}},
        {"a value saved to the stack and loaded back", R"(
f:      lui   $at, %hi(table)
add:    addu  $at, $at, $t6
        sw    $at, 0x10($sp)
        lui   $at, 0
        lw    $v0, 0x10($sp)
load:   lw    $t6, %lo(table)($v0)
jump:   jr    $t6
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {three_cases}},
        {"another instruction writing the register clears it", R"(
f:      lui   $at, %hi(table)
        addu  $at, $at, $t6
        lw    $t6, %lo(table)($at)
        sll   $t6, $t6, 0
        jr    $t6
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {}},
        {"jr $ra is never a table", R"(
f:      lui   $at, %hi(table)
        addu  $at, $at, $t6
        lw    $ra, %lo(table)($at)
        jr    $ra
        nop
)" + cases + "table: .word c0, c1, c2\n",
         0x80000000,
         {}},
        // The first dispatch reads the later table: results come sorted, and
        // each table ends where the next begins although its words go on
        // naming code of the function.
        {"two tables bound each other", R"(
f:      lui   $at, %hi(t2)
add2:   addu  $at, $at, $t6
load2:  lw    $t6, %lo(t2)($at)
jump2:  jr    $t6
        nop
c0:     lui   $at, %hi(t1)
add1:   addu  $at, $at, $t7
load1:  lw    $t7, %lo(t1)($at)
jump1:  jr    $t7
        nop
c1:     jr    $ra
        nop
end:
t1:     .word c0, c1
t2:     .word c1, c0, c1
)",
         0x80000000,
         {{"t1", 15, "add1", "load1", "jump1", {"c0", "c1"}}, {"t2", 14, "add2", "load2", "jump2", {"c1", "c0", "c1"}}}},
    };
    for (const Case& c : table_cases) {
        SCOPED_TRACE(c.name);
        // Sections pile up in the context, so it is emptied for each case. The padding then
        // becomes section 0 and the analysed code section 1, as the checks below expect.
        context = Context{};
        // A section before the analysed one: its function lies at a non-zero
        // image offset in section 1, so the table's image address and the
        // entries read from it must start from the function's own place.
        section("pad: .word 0x80000000, 0x80000004, 0x80000008\n", 0x80400000);
        const Analysis a = analyse(c.source, c.vram);
        const Section& analysed = context.sections.at(1);
        ASSERT_TRUE(a.ok) << a.out << a.err;
        EXPECT_EQ(a.out + a.err, "");
        ASSERT_EQ(a.tables.size(), c.tables.size());
        for (size_t i = 0; i < c.tables.size(); i++) {
            const ExpectedTable& e = c.tables[i];
            const JumpTable& t = a.tables[i];
            EXPECT_EQ(t.vram, code.address(e.table));
            EXPECT_EQ(t.index_register, e.index_register);
            EXPECT_EQ(t.add_vram, code.address(e.add));
            EXPECT_EQ(t.load_vram, code.address(e.load));
            EXPECT_EQ(t.jump_vram, code.address(e.jump));
            // The image address is the section's place in the image plus the table's offset within
            // the section, 0x2C in the first case.
            EXPECT_EQ(t.rom_address, analysed.rom_address + (code.address(e.table) - c.vram));
            EXPECT_EQ(t.section_index, 1);
            std::vector<uint32_t> targets;
            for (const char* label : e.targets) targets.push_back(code.address(label));
            // With two tables, t1 is followed directly by t2. If it were not cut off there, it
            // would give five targets instead of c0 and c1.
            EXPECT_EQ(t.targets, targets);
        }
    }
}

TEST_F(FunctionAnalysis, StackAccessesItCannotFollowFail) {
    struct Case {
        const char* instruction;
        const char* message;
    };
    // -8 and -4 are multiples of 4, so they pass the alignment check and fail for being negative.
    // -6 breaks both rules and shows which one is reported.
    const Case stack_cases[] = {
        {"sw $at, -8($sp)", "Negative offset for sw to stack: -8\n"},
        {"lw $at, -4($sp)", "Negative offset for lw from stack: -4\n"},
        {"lw $at, 6($sp)", "Invalid alignment on offset for lw from stack: 6\n"},
        // Alignment is checked first.
        {"sw $at, -6($sp)", "Invalid alignment on offset for sw to stack: -6\n"},
    };
    for (const Case& c : stack_cases) {
        SCOPED_TRACE(c.instruction);
        context = Context{};
        const Analysis a = analyse(std::string("f: addiu $sp, $sp, -16\n") + c.instruction + "\njr $ra\nnop\n");
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.err, c.message);
        EXPECT_EQ(a.out, "");
    }
}

TEST_F(FunctionAnalysis, TableWithoutEntriesFailsWithItsAddresses) {
    // Reads the labels of the code assembled last, so it must be called after analyse(), not while
    // the cases are being built.
    auto message = [&](const char* table, const char* jump) {
        char text[128];
        std::snprintf(text, sizeof(text), "Failed to determine size of jump table at 0x%08X for instruction at 0x%08X\n",
                      code.address(table), code.address(jump));
        return std::string(text);
    };
    const char* dispatch = R"(
f:      lui   $at, %hi(table)
        addu  $at, $at, $t6
        lw    $t6, %lo(table)($at)
jump:   jr    $t6
        nop
)";
    struct Case {
        const char* name;
        std::string source;
        const char* jump;
    };
    // In the first case the valid c0 after the bad word does not help, since reading stops at the
    // first word that names no code. In the second the label stands at the very end of the image,
    // with no word left to read.
    const Case failures[] = {
        {"the first word names no code of the function", dispatch + cases + "table: .word 0x80100000, c0\n", "jump"},
        {"the table lies beyond the image", dispatch + cases + "table:\n", "jump"},
        // The table sorted first ends where the second begins: no entry.
        {"two dispatches through one table", R"(
f:      lui   $at, %hi(table)
        addu  $at, $at, $t6
        lw    $t6, %lo(table)($at)
j1:     jr    $t6
        nop
        lui   $at, %hi(table)
        addu  $at, $at, $t7
        lw    $t7, %lo(table)($at)
        jr    $t7
        nop
)" + cases + "table: .word c0, c1\n",
         "j1"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        context = Context{};
        const Analysis a = analyse(c.source);
        EXPECT_FALSE(a.ok);
        // This failure goes to standard output, whereas the stack errors go to standard error.
        EXPECT_EQ(a.out, message("table", c.jump));
        EXPECT_EQ(a.err, "");
    }
}

TEST_F(FunctionAnalysis, TableAtTheEndOfTheImageEndsThere) {
    // The last entry is the image's last word; nothing past it is read.
    const Analysis a = analyse(lui_addu_lw_jr);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.tables.size(), 1u);
    EXPECT_EQ(a.tables[0].targets.size(), 3u);
    // Three entries of 4 bytes make 12, so the table's end and the image's end are the same
    // offset.
    EXPECT_EQ(a.tables[0].rom_address + 12, context.rom_image.size());
}

}  // namespace
