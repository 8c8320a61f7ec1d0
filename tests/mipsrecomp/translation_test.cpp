/*
 * Feeds short pieces of MIPS assembly or raw instruction words to the recompiler and compares the
 * operations it emits with expected lists. The usual path is to assemble a source into a section,
 * register a range of it as function f, translate that by its index, and read the returned Result.
 * The tests read that Result through its success flag, error text, full log, operations without
 * the comments, and indented text. Sections, functions and relocations live in the shared context,
 * so tests that loop over cases either replace the context or undo their changes before the next
 * case. Later tests alter the context after assembly, to reach relocation handling and index
 * checks that source text alone does not trigger.
 */
#include <gtest/gtest.h>

#include <functional>

#include "recompiler_fixture.h"

using namespace mipsrecomp;
using Lines = std::vector<std::string>;

namespace {

// googletest builds a new fixture object for each TEST_F, but a loop inside one test keeps using
// the same object. That is why the loops below assign a fresh Context per case: otherwise sections
// and functions registered by one case would still be there for the next.
class FunctionTranslation : public test::mips::RecompilerTest {
protected:
    // Translates function "f" of the source (up to label "end", if any).
    Result translate_source(const std::string& source) {
        const test::mips::Assembly code = section(source);
        // The label "end" matters when something that is not part of f follows it, such as a
        // second function or a jump table. Without that label an empty name is passed as the end.
        return translate(function(code, "f", code.labels.count("end") ? "end" : ""));
    }
};

// A nop produces no operation, yet its address and text are still logged. Three nops from
// 0x80000000 therefore give three comments, four bytes apart, between start and end.
TEST_F(FunctionTranslation, NopsGiveOnlyTheFrameAndComments) {
    const Result r = translate_source("f: nop\nnop\nnop\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.log, (Lines{"start f 0", "comment 0x80000000: nop", "comment 0x80000004: nop",
                            "comment 0x80000008: nop", "end"}));
    // Joining the two strings checks in one step that both are empty.
    EXPECT_EQ(r.out + r.err, "");
}

// Each case is a function of a single instruction, so the expected list holds just what that
// instruction emits, and the test adds the start and end lines around it. Immediates are printed
// in hexadecimal: the 16 in "sw $a1, 16($sp)" comes out as ImmS16(0x10).
TEST_F(FunctionTranslation, InstructionsBecomeTheirOperations) {
    struct Case {
        const char* instruction;
        Lines ops;
    };
    // Order within a list counts, since the whole vectors are compared. For add.s $f0, $f2, $f4
    // the checks run 0, 2, 4 for FR, then 2 and 4 for NaN, and the arithmetic comes last. c.lt.s
    // writes the condition and not a register, so it has no output check, and mov.d copies without
    // a NaN check.
    const Case cases[] = {
        {"addu $v0, $a0, $a1", {"binary Add32 Rd(2) Rs(4) Rt(5)"}},
        {"srlv $v0, $a0, $a1", {"binary Srl32 Rd(2) U32(Rt(4)) Mask5(Rs(5))"}},
        {"lui $at, 0x8001", {"unary LuiShift Rt(1) ImmU16(0x8001)"}},
        {"sw $a1, 16($sp)", {"store Store32 Rt(5) Rs(29) ImmS16(0x10)"}},
        {"div $a0, $a1", {"muldiv div 4 5"}},
        {"dmultu $a0, $a1", {"muldiv dmultu 4 5"}},
        {"syscall", {"syscall 0x80000000", "return 0"}},
        {"break 7", {"break 0x80000000"}},
        {"mfc0 $v0, $12", {"status_read 2"}},
        {"mtc0 $a0, $12", {"status_write 4"}},
        {"cfc1 $v0, $31", {"fpu_control_read 2"}},
        {"ctc1 $a0, $31", {"fpu_control_write 4"}},
        // Floating-point checks: FR for output then inputs, NaN for inputs.
        {"add.s $f0, $f2, $f4",
         {"fr_check 0", "fr_check 2", "fr_check 4", "nan_check 2 single", "nan_check 4 single",
          "binary AddS Fd(0) Fs(2) Ft(4)"}},
        {"cvt.d.s $f0, $f3", {"fr_check 0", "fr_check 3", "nan_check 3 single", "unary CvtDS FdD(0) Fs(3)"}},
        {"cvt.s.d $f0, $f2", {"fr_check 0", "fr_check 2", "nan_check 2 double", "unary CvtSD Fd(0) FsD(2)"}},
        {"mov.d $f0, $f2", {"fr_check 0", "fr_check 2", "unary None FdD(0) FsD(2)"}},
        {"c.lt.s $f2, $f4", {"fr_check 2", "fr_check 4", "binary LessS FpuCondition Fs(2) Ft(4)"}},
        {"lwc1 $f1, 4($a0)", {"binary Load32 FtW(1) Rs(4) ImmS16(0x4)"}},
        {"ldc1 $f2, 8($a0)", {"fr_check 2", "binary Load64 FtL(2) Rs(4) ImmS16(0x8)"}},
        {"swc1 $f1, 4($a0)", {"store StoreFpr32 FtW(1) Rs(4) ImmS16(0x4)"}},
        {"sdc1 $f2, 8($a0)", {"fr_check 2", "store StoreFpr64 FtL(2) Rs(4) ImmS16(0x8)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction);
        context = Context{};
        const Result r = translate_source(std::string("f: ") + c.instruction + "\n");
        // The assertion ends the test at the first failing case and prints the error text; the
        // trace above names the instruction concerned.
        ASSERT_TRUE(r.ok) << r.err;
        Lines expected{"start f 0"};
        expected.insert(expected.end(), c.ops.begin(), c.ops.end());
        expected.push_back("end");
        EXPECT_EQ(r.ops, expected);
    }
}

// An unsupported control register is an error, and the message gives the register number in
// decimal. The failure discards the function instead of skipping the instruction.
TEST_F(FunctionTranslation, CoprocessorRegistersWithoutATranslationFail) {
    struct Case {
        const char* instruction;
        const char* message;
    };
    const Case cases[] = {
        {"mfc0 $v0, $9", "Unhandled cop0 register in mfc0: 9\n"},
        {"mtc0 $v0, $11", "Unhandled cop0 register in mtc0: 11\n"},
        {"cfc1 $v0, $0", "Invalid FP control register for cfc1: 0\n"},
        {"ctc1 $v0, $30", "Invalid FP control register for ctc1: 30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction);
        context = Context{};
        // The bad instruction comes second and a normal return follows it. If translation carried
        // on after the error, a "return 0" would show up in the operations.
        const Result r = translate_source(std::string("f: nop\n") + c.instruction + "\njr $ra\nnop\n");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, std::string(c.message) + "Error in recompiling f, clearing output file\n");
        // The leading nop adds only a comment to the log, so the start line is the sole operation
        // before the failure.
        EXPECT_EQ(r.ops, Lines{"start f 0"});  // and no end
    }
}

TEST_F(FunctionTranslation, WordsNothingHandlesAreNamed) {
    struct Case {
        uint32_t word;
        const char* mnemonic;
    };
    // These are given as encoded words, so the decoder is tested without the assembler having to
    // know the mnemonics. Words that decode to a known but untranslated instruction are reported
    // by name; the others are reported as "invalid".
    const Case cases[] = {
        {0x4C000000, "invalid"},  // COP3
        {test::mips::r_type(0, 4, 5, 2, 1, 0x21), "invalid"},  // addu with a shift amount
        {test::mips::r_type(0, 5, 4, 0, 0, 0x34), "teq"},
        {test::mips::cop1_type(16, 0, 2, 0, 9), "trunc.l.s"},
        {test::mips::i_type(0x2F, 4, 0, 0), "cache"},
        {test::mips::i_type(0x30, 4, 2, 0), "ll"},
        {0x42000018, "eret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mnemonic);
        context = Context{};
        // std::to_string writes the word in decimal, so the .word directive has to accept decimal
        // values.
        const Result r = translate_source("f: .word " + std::to_string(c.word) + "\n");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, std::string("Unhandled instruction: ") + c.mnemonic +
                             "\nError in recompiling f, clearing output file\n");
    }
}

// Here f starts at 0x80000004, one word into the section. Both branch targets lie at or before
// that address, so both labels have to be out before the first instruction's comment, lowest
// address first.
TEST_F(FunctionTranslation, LabelsComeBeforeTheirInstruction) {
    // The word before f is no function: branching there only warns, and its
    // label is placed with f's own before the first instruction.
    const test::mips::Assembly code = section(R"(
below:  nop
f:      bne   $a0, $zero, f
        nop
        beq   $a1, $zero, below
        nop
        jr    $ra
        nop
)");
    const Result r = translate(function(code, "f"));
    ASSERT_TRUE(r.ok);
    // Guards the indexing below: log[0] is skipped, and log[1] to log[3] must exist.
    ASSERT_GE(r.log.size(), 4u);
    EXPECT_EQ(r.log[1], "label L_80000000");
    EXPECT_EQ(r.log[2], "label L_80000004");
    EXPECT_TRUE(r.log[3].starts_with("comment 0x80000004: bne"));
    // The warning goes to the same error text as real failures, so non-empty error text does not
    // imply that ok is false.
    EXPECT_EQ(r.err, "[Warn] Function f is branching outside of the function (to 0x80000000)\n");
}

// A delay slot is emitted twice where control may also reach it in sequence: once before the
// transfer and once at its own address. The skip_N and after_N labels let the generated code jump
// over the second copy when it must not run again.
TEST_F(FunctionTranslation, DelaySlotsRunBeforeTheTransferOfControl) {
    struct Case {
        const char* name;
        const char* source;
        Lines ops;
    };
    // In the likely-branch case the taken path runs the first copy and goes to L_80000008, while
    // the path not taken goes to skip_0 and so runs neither copy. In the call case the counter
    // moves on with each call: the first jal uses after_0, the second after_1.
    const Case cases[] = {
        {"a branch as the last instruction has no delay slot inside",
         "f: addiu $v0, $zero, 1\nbne $a0, $zero, f\n",
         {"start f 0", "label L_80000000", "binary Add32 Rt(2) Rs(0) ImmS16(0x1)",
          "branch_condition NotEqual Rs(4) Rt(0)", "goto L_80000000", "branch_close", "end"}},
        {"a likely branch skips its delay slot when not taken", R"(
f:      beql  $a0, $zero, done
        addiu $v0, $zero, 1
done:   jr    $ra
        nop
)",
         {"start f 0", "branch_condition Equal Rs(4) Rt(0)", "binary Add32 Rt(2) Rs(0) ImmS16(0x1)",
          "goto L_80000008", "branch_close", "goto skip_0", "binary Add32 Rt(2) Rs(0) ImmS16(0x1)",
          "label skip_0", "label L_80000008", "return 0", "end"}},
        {"a call returns past the second copy of its delay slot", R"(
f:      jal   g
        addiu $a0, $zero, 1
        jal   g
        addiu $a0, $zero, 2
        jr    $ra
        nop
end:
g:      jr    $ra
        nop
)",
         {"start f 0", "binary Add32 Rt(4) Rs(0) ImmS16(0x1)", "call_function 1", "goto after_0",
          "binary Add32 Rt(4) Rs(0) ImmS16(0x1)", "label after_0", "binary Add32 Rt(4) Rs(0) ImmS16(0x2)",
          "call_function 1", "goto after_1", "binary Add32 Rt(4) Rs(0) ImmS16(0x2)", "label after_1", "return 0",
          "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context = Context{};
        const test::mips::Assembly code = section(c.source);
        const size_t f = function(code, "f", code.labels.count("end") ? "end" : "");
        // Registered after f, g gets index 1, which is the number expected in "call_function 1".
        // Swapping the two registrations would change the expected lists.
        if (code.labels.count("g")) function(code, "g");
        const Result r = translate(f);
        ASSERT_TRUE(r.ok) << r.err;
        EXPECT_EQ(r.ops, c.ops);
    }
}

// The return, the conditional branch and the call each carry the same undecodable word in their
// delay slot. The error has to come back through each kind of transfer, and it is reported once
// even where the slot would be emitted twice.
TEST_F(FunctionTranslation, FailureInADelaySlotFailsTheFunction) {
    for (const char* source : {"f: jr $ra\n.word 0x4C000000\n", "f: beq $a0, $zero, f\n.word 0x4C000000\n",
                               "f: jal f\n.word 0x4C000000\n"}) {
        SCOPED_TRACE(source);
        context = Context{};
        const Result r = translate_source(source);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, "Unhandled instruction: invalid\nError in recompiling f, clearing output file\n");
        EXPECT_NE(r.ops.back(), "end");
    }
}

TEST_F(FunctionTranslation, BranchInADelaySlotIsRefused) {
    // Undefined on the console; translating it would nest one delay slot in
    // another for as long as branches follow each other. (The first b is an
    // idle loop, which translates no delay slot.)
    std::string source = "f:\n";
    // Counting from 0x80000000, the branch at 0x80000004 is the first whose delay slot gets
    // translated. That slot is the branch at 0x80000008, and it is this address, not that of the
    // branch owning the slot, which the message below gives.
    for (int i = 0; i < 2000; i++) source += "b f\n";
    const Result r = translate_source(source);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "Branch or jump in a delay slot at 0x80000008 in f\nError in recompiling f, clearing output file\n");
}

// The bound of 2 in sltiu matches the two cases in the switch. The bounds branch is translated
// like any other, so an index out of range leaves through L_8000002C before the switch is reached.
TEST_F(FunctionTranslation, JumpTableDispatchUsesTheEntryAddress) {
    const test::mips::Assembly code = section(R"(
f:      sltiu $at, $a0, 2
        beq   $at, $zero, out
        sll   $t6, $a0, 2
        lui   $at, %hi(table)
        addu  $at, $at, $t6
        lw    $t6, %lo(table)($at)
        jr    $t6
        nop
c0:     jr    $ra
        addiu $v0, $zero, 1
c1:     addiu $v0, $zero, 2
out:    jr    $ra
        nop
end:
table:  .word c0, c1
)");
    const Result r = translate(function(code, "f", "end"));
    ASSERT_TRUE(r.ok) << r.err;
    const std::string table = "0x80000034";
    // Thirteen instructions of four bytes put the table at 0x34 past the start. The check fails
    // early if the source is edited and the literal addresses in the expected list no longer fit.
    ASSERT_EQ(code.address("table"), 0x80000034u);
    // For index 1, $t6 is 4 after the shift, $at becomes 0x80000004, and adding 0x34 gives
    // 0x80000038, the address of the second entry. Loading through it would give the address of c1
    // instead, which is not what the switch compares. switch_error carries 0x80000018, the address
    // of the jr. The delay slot of c0 appears both before its return and after it, and c1 falls
    // through into L_8000002C.
    const Lines expected{
        "start f 0",
        "binary Less Rt(1) U64(Rs(4)) ImmS16(0x2)",
        "branch_condition Equal Rs(1) Rt(0)",
        "binary Sll32 Rd(14) Rt(4) Sa(2)",
        "goto L_8000002C",
        "branch_close",
        "binary Sll32 Rd(14) Rt(4) Sa(2)",
        "unary LuiShift Rt(1) ImmU16(0x8000)",
        // The addend is kept before the addition that uses it.
        "jump_table_addend " + table + " 14",
        "binary Add32 Rd(1) Rs(1) Rt(14)",
        // The entry's load becomes an addition: the switch works on the address.
        "binary Add32 Rt(14) Rs(1) ImmS16(0x34)",
        "switch " + table + " 14",
        "switch_case 0 L_80000020",
        "switch_case 1 L_80000028",
        "switch_error 0x80000018 " + table,
        "switch_close",
        "label L_80000020",
        "binary Add32 Rt(2) Rs(0) ImmS16(0x1)",
        "return 0",
        "binary Add32 Rt(2) Rs(0) ImmS16(0x1)",
        "label L_80000028",
        "binary Add32 Rt(2) Rs(0) ImmS16(0x2)",
        "label L_8000002C",
        "return 0",
        "end",
    };
    EXPECT_EQ(r.ops, expected);
}

// A relocation tags the operand with its type, section and offset if the target can move;
// otherwise the immediate stays a plain number. One function is translated four times under
// different context settings, so the differences come from the context alone.
TEST_F(FunctionTranslation, RelocationsReachTheOperands) {
    // Section 0: this code; 1: a relocatable data section; 2: a fixed one.
    const test::mips::Assembly code = section(R"(
f:      lui   $a0, 0x8010
        addiu $a0, $a0, 0x20
        lw    $a1, 0x24($a0)
        sw    $a1, 0x28($a0)
        lui   $a2, 0
        lui   $a3, 0
        lui   $t0, 0x8020
        jr    $ra
        nop
)");
    const size_t f = function(code, "f");
    test::mips::add_section(context, 0x80100000, std::vector<uint32_t>(16), true);
    test::mips::add_section(context, 0x80200000, std::vector<uint32_t>(16), false);
    auto reloc = [](uint32_t address, uint8_t type, uint16_t section, uint32_t offset, bool reference = false,
                    uint32_t symbol = 0) {
        Reloc r;
        r.address = address;
        r.type = type;
        r.target_section = section;
        r.target_offset = offset;
        r.references_symbol = reference;
        r.symbol_index = symbol;
        return r;
    };
    // Addresses step by four along the source, and operation 0 is the start line, so the
    // relocation at 0x80000008 shows up in ops[3] and the one at 0x80000010 in ops[5]. Type 5 is
    // used on the lui instructions, type 6 on those that take the low half.
    context.sections[0].relocs = {
        reloc(0x80000000, 5, 1, 0x20),                    // local, relocatable
        reloc(0x80000004, 6, 1, 0x20),
        reloc(0x80000008, 6, 1, 0x24),
        reloc(0x8000000C, 6, 1, 0x28),
        reloc(0x80000010, 5, 3, 0x100, true, 7),           // a game section
        reloc(0x80000014, 5, ABSOLUTE_SECTION, 0, false),  // absolute: already final
        reloc(0x80000018, 5, 2, 0),                        // fixed section: already final
    };
    context.reference_sections_relocatable = true;

    Result r = translate(f);
    ASSERT_TRUE(r.ok) << r.err;
    const Lines tagged{
        "start f 0",
        "unary LuiShift Rt(4) ImmU16(0x8010 reloc 5 section 1+0x20)",
        "binary Add32 Rt(4) Rs(4) ImmS16(0x20 reloc 6 section 1+0x20)",
        "binary Load32 Rt(5) Rs(4) ImmS16(0x24 reloc 6 section 1+0x24)",
        "store Store32 Rt(5) Rs(4) ImmS16(0x28 reloc 6 section 1+0x28)",
        "unary LuiShift Rt(6) ImmU16(0x0 reloc 5 section 3+0x100 reference)",
        "unary LuiShift Rt(7) ImmU16(0x0)",
        "unary LuiShift Rt(8) ImmU16(0x8020)",
        "return 0",
        "end",
    };
    EXPECT_EQ(r.ops, tagged);

    // Section 1 as another section's uninitialised data: its relocations
    // name the owner, the immediates keep their offsets.
    context.bss_owner_by_section[1] = 2;
    r = translate(f);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.ops[1], "unary LuiShift Rt(4) ImmU16(0x8010 reloc 5 section 2+0x20)");
    EXPECT_EQ(r.ops[3], "binary Load32 Rt(5) Rs(4) ImmS16(0x24 reloc 6 section 2+0x24)");
    EXPECT_EQ(r.ops[5], tagged[5]);
    context.bss_owner_by_section.clear();

    // Untagged, the game section reference reads as a plain relocation.
    r = translate(f, false);
    EXPECT_EQ(r.ops[5], "unary LuiShift Rt(6) ImmU16(0x0 reloc 5 section 3+0x100)");

    // A game section that is not relocatable: the immediate is final.
    context.reference_sections_relocatable = false;
    // Once the flag is off, the section index is checked against this list. Four entries make
    // index 3 valid; with a shorter list the translation would fail as it does for section 9 in
    // the last test.
    context.reference_sections.resize(4);
    r = translate(f);
    EXPECT_EQ(r.ops[5], "unary LuiShift Rt(6) ImmU16(0x0)");
}

// The other tests compare operations without layout; this one pins the exact text. Statements sit
// one level in and the body of a branch two, address labels such as L_80000010 start at the
// margin, and after_0 is indented like a statement. The comment for a nop is followed by an empty
// line.
TEST_F(FunctionTranslation, TextIndentsEachLevel) {
    const test::mips::Assembly code = section(R"(
f:      beq   $a0, $zero, done
        addiu $v0, $zero, 1
        jal   g
        nop
done:   jr    $ra
        nop
end:
g:      jr    $ra
        nop
)");
    const size_t f = function(code, "f", "end");
    function(code, "g");
    const Result r = translate(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text,
              "start f 0\n"
              "    comment 0x80000000: beq         $a0, $zero, L_80000010\n"
              "    branch_condition Equal Rs(4) Rt(0)\n"
              "        comment 0x80000004: addiu       $v0, $zero, 1\n"
              "        binary Add32 Rt(2) Rs(0) ImmS16(0x1)\n"
              "        goto L_80000010\n"
              "    branch_close\n"
              "    comment 0x80000004: addiu       $v0, $zero, 1\n"
              "    binary Add32 Rt(2) Rs(0) ImmS16(0x1)\n"
              "    comment 0x80000008: jal         0x80000018\n"
              "    comment 0x8000000C: nop\n"
              "\n"
              "    call_function 1\n"
              "    goto after_0\n"
              "    comment 0x8000000C: nop\n"
              "\n"
              "    label after_0\n"
              "label L_80000010\n"
              "    comment 0x80000010: jr          $ra\n"
              "    comment 0x80000014: nop\n"
              "\n"
              "    return 0\n"
              "    comment 0x80000014: nop\n"
              "\n"
              "end\n");
}

// Each bad index must end in a message and a failed result rather than an access outside a list.
// The relocation cases fail while f is being translated, so the usual "Error in recompiling" line
// follows their message.
TEST_F(FunctionTranslation, IndicesOutsideTheContextFailWithAMessage) {
    const test::mips::Assembly code = section("f: lui $a0, 0\njal f\nnop\njr $ra\nnop\n");
    const size_t f = function(code, "f");
    auto reloc_at = [&](uint32_t address, uint8_t type, uint16_t section, bool reference, uint32_t symbol) {
        Reloc r;
        r.address = address;
        r.type = type;
        r.target_section = section;
        r.references_symbol = reference;
        r.symbol_index = symbol;
        // Replaces the whole list, so each case has exactly one relocation and the message can
        // come from nowhere else.
        context.sections[0].relocs = {r};
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* message;
    };
    // The lambdas capture by reference and do nothing until the loop calls them, so building this
    // array leaves the context untouched. Index 0 is already out of range for events because the
    // list is empty.
    const Case cases[] = {
        {"a local section past the list", [&] { reloc_at(0x80000000, 5, 4, false, 0); },
         "Relocation at 0x80000000 in f targets section 4, which does not exist\n"},
        {"an import past the list", [&] { reloc_at(0x80000004, 4, IMPORT_SECTION, true, 2); },
         "Relocation at 0x80000004 in f names import 2, which does not exist\n"},
        {"an event past the list", [&] { reloc_at(0x80000004, 4, EVENT_SECTION, true, 0); },
         "Relocation at 0x80000004 in f names event 0, which does not exist\n"},
        {"a game section past the reference list",
         [&] {
             // With the flag on, a reference section is emitted as a tagged operand and not looked
             // up in the list, so the range check applies with it off.
             context.reference_sections_relocatable = false;
             reloc_at(0x80000000, 5, 9, true, 0);
         },
         "Relocation at 0x80000000 in f targets section 9, which does not exist\n"},
        {"a bss owner past the list",
         [&] {
             context.sections[0].relocatable = true;
             // The relocation names section 0, which exists, but the message reports 7: the owner
             // takes the place of the target before the index is checked.
             context.bss_owner_by_section[0] = 7;
             reloc_at(0x80000000, 5, 0, false, 0);
         },
         "Relocation at 0x80000000 in f targets section 7, which does not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const Result r = translate(f);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, std::string(c.message) + "Error in recompiling f, clearing output file\n");
        // The assembled section and f are reused by the next case, so the context cannot simply be
        // replaced here. Whatever a case may have changed is put back by hand; a new case that
        // alters another field needs its own reset.
        context.sections[0].relocs.clear();
        context.sections[0].relocatable = false;
        context.bss_owner_by_section.clear();
        context.reference_sections_relocatable = false;
    }

    // Only f is registered, so index 5 is past the end. The empty log shows that this is rejected
    // before the start line, and the message stands without the "Error in recompiling" line.
    Result r = translate(5);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "Function index 5 does not exist (1 functions)\n");
    EXPECT_TRUE(r.log.empty());

    // This damages f itself and is not undone, so it has to stay last. With the name cleared, the
    // message falls back to func_ followed by the function's address.
    context.functions[f].section_index = 3;
    context.functions[f].name.clear();
    r = translate(f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "Function func_80000000 belongs to section 3, which does not exist\n");
}

}  // namespace
