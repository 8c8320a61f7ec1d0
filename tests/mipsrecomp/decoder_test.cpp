/*
 * Decodes 32-bit MIPS instruction words and compares the id, operand fields, branch target and
 * assembly text with tables of expected results. A word is put together by r_type or i_type, or
 * written as hex, and goes into an Instruction along with the address it sits at. Special forms
 * such as beqz or move are renamed according to switches that live outside the Instruction
 * objects. Tests change those switches, and the fixture turns them on again afterwards, so the
 * tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <set>

#include "mipsrecomp/instruction.h"
#include "support/mips_assembler.h"

using namespace mipsrecomp;
using Id = InstructionId;
using test::mips::i_type;
using test::mips::r_type;

namespace {

// Restores the default (all pseudo-instructions on) around each test.
class Decoder : public ::testing::Test {
protected:
    // Runs after a test body even when an expectation in it failed, so a test may simply leave
    // switches off. A switch that a test turns off has to be in this list; otherwise it would stay
    // off for later tests in the same process, and PseudoInstructionsFollowTheSwitches would see
    // the wrong ids in its first loop.
    void TearDown() override {
        // The underscore in not_ is needed because "not" is an operator word in C++.
        for (Pseudo p : {Pseudo::nop, Pseudo::b, Pseudo::bal, Pseudo::beqz, Pseudo::bnez, Pseudo::move, Pseudo::not_,
                         Pseudo::negu}) {
            set_pseudo_instruction(p, true);
        }
    }
};


// The r_type arguments run opcode, rs, rt, rd, sa, function, and those of i_type run opcode, rs,
// rt, immediate. So r_type(0, 4, 5, 2, 0, 0x21) is 0x00851021, the addu that puts $a0 + $a1 into
// $v0.
TEST_F(Decoder, WordsToIdsFieldsAndQueries) {
    // This call leaves nop, b and negu on, which is why their rows expect the short names while
    // the beqz, bnez and bal forms decode to beq, bne and bgezal.
    disable_decoder_pseudo_instructions();
    struct Case {
        uint32_t word;
        Id id;
        const char* mnemonic;
        // The two write flags concern general registers named in the word. A store or mtc0 reads
        // rt, so its flag is false; bgezal links without naming a destination, and float
        // arithmetic writes an FPU register, so both flags are false there.
        bool branch, jump, writes_rd, writes_rt;
    };
    // Bits an instruction does not use must be zero: addu with sa 1 is invalid. In break the upper
    // bits carry a code instead, so 0x0007000D stays valid although its rt bits hold 7.
    const Case cases[] = {
        {r_type(0, 4, 5, 2, 0, 0x21), Id::cpu_addu, "addu", false, false, true, false},
        {r_type(0, 4, 5, 2, 0, 0x20), Id::cpu_add, "add", false, false, true, false},
        {r_type(0, 4, 0, 2, 0, 0x25), Id::cpu_or, "or", false, false, true, false},
        {r_type(0, 0, 5, 2, 0, 0x2F), Id::cpu_dsubu, "dsubu", false, false, true, false},
        {r_type(0, 0, 5, 2, 4, 0x3C), Id::cpu_dsll32, "dsll32", false, false, true, false},
        {r_type(0, 31, 0, 0, 0, 0x08), Id::cpu_jr, "jr", false, true, false, false},
        {r_type(0, 25, 0, 31, 0, 0x09), Id::cpu_jalr, "jalr", false, true, true, false},
        {r_type(0, 4, 5, 0, 0, 0x1A), Id::cpu_div, "div", false, false, false, false},
        {r_type(0, 4, 5, 0, 0, 0x1D), Id::cpu_dmultu, "dmultu", false, false, false, false},
        {r_type(0, 0, 0, 2, 0, 0x10), Id::cpu_mfhi, "mfhi", false, false, true, false},
        {0x0000000C, Id::cpu_syscall, "syscall", false, false, false, false},
        {0x0007000D, Id::cpu_break, "break", false, false, false, false},
        {i_type(0x0F, 0, 1, 0x8000), Id::cpu_lui, "lui", false, false, false, true},
        {i_type(0x09, 29, 29, 0xFFE8), Id::cpu_addiu, "addiu", false, false, false, true},
        {i_type(0x0B, 4, 2, 0xFFFF), Id::cpu_sltiu, "sltiu", false, false, false, true},
        {i_type(0x23, 29, 31, 0x14), Id::cpu_lw, "lw", false, false, false, true},
        {i_type(0x2B, 29, 31, 0x14), Id::cpu_sw, "sw", false, false, false, false},
        {i_type(0x37, 4, 2, 8), Id::cpu_ld, "ld", false, false, false, true},
        {i_type(0x3D, 4, 20, 8), Id::cpu_sdc1, "sdc1", false, false, false, false},
        {i_type(0x1A, 4, 2, 1), Id::cpu_ldl, "ldl", false, false, false, true},
        {i_type(0x04, 4, 5, 0x0003), Id::cpu_beq, "beq", true, false, false, false},
        {i_type(0x04, 4, 0, 0x0003), Id::cpu_beq, "beq", true, false, false, false},  // beqz switched off
        {i_type(0x05, 4, 0, 0xFFFF), Id::cpu_bne, "bne", true, false, false, false},  // bnez switched off
        {i_type(0x14, 4, 5, 0x0003), Id::cpu_beql, "beql", true, false, false, false},
        {i_type(0x01, 4, 0x11, 2), Id::cpu_bgezal, "bgezal", true, false, false, false},
        {i_type(0x01, 0, 0x11, 2), Id::cpu_bgezal, "bgezal", true, false, false, false},  // bal switched off
        {i_type(0x01, 4, 0x02, 2), Id::cpu_bltzl, "bltzl", true, false, false, false},
        {0x0C000400, Id::cpu_jal, "jal", false, true, false, false},
        {0x08000400, Id::cpu_j, "j", false, true, false, false},
        {r_type(0x10, 0, 2, 12, 0, 0), Id::cpu_mfc0, "mfc0", false, false, false, true},
        {r_type(0x10, 4, 2, 12, 0, 0), Id::cpu_mtc0, "mtc0", false, false, false, false},
        {r_type(0x11, 0, 2, 13, 0, 0), Id::cpu_mfc1, "mfc1", false, false, false, true},
        {r_type(0x11, 2, 2, 31, 0, 0), Id::cpu_cfc1, "cfc1", false, false, false, true},
        {r_type(0x11, 6, 2, 31, 0, 0), Id::cpu_ctc1, "ctc1", false, false, false, false},
        {r_type(0x11, 8, 1, 0, 0, 4), Id::cpu_bc1t, "bc1t", true, false, false, false},
        {r_type(0x11, 8, 2, 0, 0, 4), Id::cpu_bc1fl, "bc1fl", true, false, false, false},
        {r_type(0x11, 16, 4, 2, 0, 0), Id::cpu_add_s, "add.s", false, false, false, false},
        {r_type(0x11, 17, 0, 2, 0, 0x0D), Id::cpu_trunc_w_d, "trunc.w.d", false, false, false, false},
        {r_type(0x11, 20, 0, 2, 0, 0x21), Id::cpu_cvt_d_w, "cvt.d.w", false, false, false, false},
        {r_type(0x11, 21, 0, 2, 0, 0x20), Id::cpu_cvt_s_l, "cvt.s.l", false, false, false, false},
        {r_type(0x11, 17, 4, 2, 0, 0x3C), Id::cpu_c_lt_d, "c.lt.d", false, false, false, false},
        {r_type(0x11, 16, 4, 2, 0, 0x31), Id::cpu_c_un_s, "c.un.s", false, false, false, false},
        {0x00000000, Id::cpu_nop, "nop", false, false, false, false},
        {i_type(0x04, 0, 0, 0x0010), Id::cpu_b, "b", true, false, false, false},
        {r_type(0, 0, 5, 2, 0, 0x23), Id::cpu_negu, "negu", false, false, true, false},
        // Reserved encodings: unused fields set, opcodes the CPU lacks.
        {r_type(0, 4, 5, 2, 1, 0x21), Id::cpu_invalid, "invalid", false, false, false, false},
        {r_type(0, 1, 5, 2, 3, 0x00), Id::cpu_invalid, "invalid", false, false, false, false},
        {r_type(0, 31, 1, 0, 0, 0x08), Id::cpu_invalid, "invalid", false, false, false, false},
        {r_type(0, 4, 5, 2, 0, 0x0B), Id::cpu_invalid, "invalid", false, false, false, false},  // movn
        {i_type(0x12, 0, 0, 0), Id::cpu_invalid, "invalid", false, false, false, false},         // COP2
        {i_type(0x33, 4, 2, 0), Id::cpu_invalid, "invalid", false, false, false, false},         // pref
        {i_type(0x1C, 4, 2, 0), Id::cpu_invalid, "invalid", false, false, false, false},
        {r_type(0x11, 16, 0, 2, 0, 0x20), Id::cpu_invalid, "invalid", false, false, false, false},  // cvt.s.s
        {r_type(0x11, 16, 4, 2, 0, 0x04), Id::cpu_invalid, "invalid", false, false, false, false},  // sqrt with ft
        {r_type(0x11, 8, 5, 0, 0, 4), Id::cpu_invalid, "invalid", false, false, false, false},     // cc 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " " << c.mnemonic);
        Instruction in(c.word, 0x80001000);
        EXPECT_EQ(in.instruction_id(), c.id);
        EXPECT_EQ(in.mnemonic(), c.mnemonic);
        EXPECT_EQ(in.is_branch(), c.branch);
        EXPECT_EQ(in.is_jump(), c.jump);
        EXPECT_EQ(in.writes_rd(), c.writes_rd);
        EXPECT_EQ(in.writes_rt(), c.writes_rt);
        EXPECT_EQ(in.vram(), 0x80001000u);
    }
}

// The four five-bit fields hold different values (17, 0x1E, 0x15, 0x0A), so an accessor that reads
// its neighbour's bits fails. Names that share bits, such as rd, fs and cop_register, must agree.
TEST_F(Decoder, Fields) {
    Instruction r(r_type(0x11, 17, 0x1E, 0x15, 0x0A, 0x00), 0);
    EXPECT_EQ(r.rs(), 17u);
    EXPECT_EQ(r.rt(), 0x1Eu);
    EXPECT_EQ(r.ft(), 0x1Eu);
    EXPECT_EQ(r.rd(), 0x15u);
    EXPECT_EQ(r.fs(), 0x15u);
    EXPECT_EQ(r.cop_register(), 0x15u);
    EXPECT_EQ(r.sa(), 0x0Au);
    EXPECT_EQ(r.fd(), 0x0Au);
    // 0xBEEF has its top bit set, so this also shows that immediate() returns the raw 16 bits: a
    // sign-extended result would be negative and not match.
    EXPECT_EQ(Instruction(i_type(0x09, 1, 2, 0xBEEF), 0).immediate(), 0xBEEF);
}

// A branch counts words from its delay slot: offset 3 at 0x80001000 gives 0x80001000 + 4 + 3 * 4 =
// 0x80001010. A jump takes its upper four bits from the delay slot's address and the rest from its
// index times four, so index 0x400 gives 0x1000 within that region.
TEST_F(Decoder, BranchTargets) {
    struct Case {
        uint32_t word, vram, target;
    };
    // The offset is signed: 0x8000 is -32768 words, or -0x20000 bytes, which takes 0x80020004 back
    // to 0x80000004. In the last two rows just the address 0 is replaced by the 0x80000000 region;
    // 0x00400000 keeps region 0.
    const Case cases[] = {
        {i_type(0x04, 4, 5, 0x0003), 0x80001000, 0x80001010},
        {i_type(0x04, 4, 5, 0xFFFF), 0x80001000, 0x80001000},  // a branch to itself
        {i_type(0x01, 4, 0x00, 0x8000), 0x80020000, 0x80000004},
        {r_type(0x11, 8, 0, 0, 0, 2), 0x80001000, 0x8000100C},
        {0x0C000400, 0x80001000, 0x80001000},
        {0x0BFFFFFF, 0x80001000, 0x8FFFFFFC},
        {0x0C000400, 0x8FFFFFFC, 0x90001000},  // region of the delay slot
        {0x0C000400, 0x00000000, 0x80001000},  // unknown vram: the 0x80000000 region
        {0x0C000400, 0x00400000, 0x00001000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " at " << c.vram);
        EXPECT_EQ(Instruction(c.word, c.vram).branch_target(), c.target);
    }
}

// Instructions are built anew after a switch changes, so these checks do not tell whether one
// built earlier would keep its id.
TEST_F(Decoder, PseudoInstructionsFollowTheSwitches) {
    struct Case {
        uint32_t word;
        Id on, off;
    };
    // The short names stand for a zero register in a certain place: or with rt zero copies rs, nor
    // with rt zero inverts it, and bgezal with rs zero is taken whatever the registers hold.
    const Case cases[] = {
        {i_type(0x04, 4, 0, 1), Id::cpu_beqz, Id::cpu_beq},
        {i_type(0x05, 4, 0, 1), Id::cpu_bnez, Id::cpu_bne},
        {r_type(0, 4, 0, 2, 0, 0x25), Id::cpu_move, Id::cpu_or},
        {r_type(0, 4, 0, 2, 0, 0x27), Id::cpu_not, Id::cpu_nor},
        {i_type(0x01, 0, 0x11, 1), Id::cpu_bal, Id::cpu_bgezal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Instruction(c.word, 0).instruction_id(), c.on) << std::hex << c.word;
    }
    disable_decoder_pseudo_instructions();
    for (const Case& c : cases) {
        EXPECT_EQ(Instruction(c.word, 0).instruction_id(), c.off) << std::hex << c.word;
    }
    // These stay on: the translator handles them.
    EXPECT_EQ(Instruction(i_type(0x04, 0, 0, 1), 0).instruction_id(), Id::cpu_b);
    EXPECT_EQ(Instruction(r_type(0, 0, 5, 2, 0, 0x23), 0).instruction_id(), Id::cpu_negu);
    EXPECT_EQ(Instruction(0, 0).instruction_id(), Id::cpu_nop);
    // Only the exact forms are renamed.
    EXPECT_EQ(Instruction(r_type(0, 0, 0, 0, 1, 0), 0).instruction_id(), Id::cpu_sll);
    EXPECT_EQ(Instruction(r_type(0, 4, 5, 2, 0, 0x23), 0).instruction_id(), Id::cpu_subu);
    // Comparing $zero with $a0 means the same as beqz, but here the zero register is in rs and not
    // in rt, so the name stays beq even with the switch on.
    EXPECT_EQ(Instruction(i_type(0x04, 0, 4, 1), 0).instruction_id(), Id::cpu_beq);

    // These two have switches of their own outside the group call. The word for b also has rt
    // zero, but beqz is already off here, so it falls through to beq; the zero word becomes an
    // sll.
    set_pseudo_instruction(Pseudo::b, false);
    set_pseudo_instruction(Pseudo::nop, false);
    EXPECT_EQ(Instruction(i_type(0x04, 0, 0, 1), 0).instruction_id(), Id::cpu_beq);
    EXPECT_EQ(Instruction(0, 0).instruction_id(), Id::cpu_sll);
}

// The mnemonic is padded to twelve columns when operands follow and stands bare otherwise. Addends
// and load offsets print as signed decimals (0xFFE8 as -24), the ori mask as hex, and branch and
// jump targets as full addresses.
TEST_F(Decoder, AssemblyText) {
    disable_decoder_pseudo_instructions();
    struct Case {
        uint32_t word;
        const char* text;
    };
    const Case cases[] = {
        {r_type(0, 4, 5, 2, 0, 0x21), "addu        $v0, $a0, $a1"},
        {i_type(0x09, 29, 29, 0xFFE8), "addiu       $sp, $sp, -24"},
        {i_type(0x0D, 4, 2, 0x00FF), "ori         $v0, $a0, 0xFF"},
        {i_type(0x23, 29, 31, 0x14), "lw          $ra, 20($sp)"},
        {i_type(0x31, 4, 12, 0xFFFC), "lwc1        $f12, -4($a0)"},
        {i_type(0x04, 4, 0, 3), "beq         $a0, $zero, 0x80001010"},
        {0x0C000400, "jal         0x80001000"},
        {r_type(0, 31, 0, 0, 0, 8), "jr          $ra"},
        {r_type(0x11, 17, 4, 2, 0, 0), "add.d       $f0, $f2, $f4"},
        {r_type(0x10, 4, 2, 12, 0, 0), "mtc0        $v0, $12"},
        {0, "nop"},
        {0x0000000C, "syscall"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Instruction(c.word, 0x80001000).assembly_text(), c.text);
    }
    // A string argument takes the place of the immediate or the jump target, while the other
    // operands are still printed from the word.
    EXPECT_EQ(Instruction(i_type(0x0F, 0, 1, 0x8000), 0).assembly_text("%hi(sym)"), "lui         $at, %hi(sym)");
    EXPECT_EQ(Instruction(0x0C000400, 0).assembly_text("func"), "jal         func");
}

// The set holds views and not copies, so the names must stay alive until the loop ends. insert()
// reports false in second when a name is already there, and the loop relies on the ids running
// from 0 up to count without a gap.
TEST_F(Decoder, EveryIdHasItsOwnName) {
    std::set<std::string_view> names;
    for (uint32_t id = 0; id < uint32_t(Id::count); id++) {
        EXPECT_TRUE(names.insert(instruction_name(Id(id))).second) << instruction_name(Id(id));
    }
}

}  // namespace
