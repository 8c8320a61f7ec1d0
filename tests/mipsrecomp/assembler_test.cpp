// The test assembler against the decoder: what one encodes the other must
// print back, so fixtures written in assembler mean what they say.
#include <gtest/gtest.h>

#include <regex>

#include "mipsrecomp/instruction.h"
#include "support/mips_assembler.h"

using namespace mipsrecomp;
using namespace test::mips;

namespace {

std::string squeeze(const std::string& text) { return std::regex_replace(text, std::regex(" +"), " "); }

TEST(MipsAssembler, EncodesWhatTheDecoderPrintsBack) {
    RecompilerDecoding decoding;
    const char* lines[] = {
        "addu $v0, $a0, $a1",     "or $v0, $a0, $zero",      "dsubu $t0, $zero, $a1",  "sllv $v0, $a0, $a1",
        "dsll32 $v0, $a0, 4",     "sra $t9, $ra, 31",        "jr $ra",                 "jalr $t9",
        "jalr $a0, $t9",          "mfhi $v0",                "mtlo $a3",               "ddivu $a0, $a1",
        "syscall",                "break 0x7",               "addiu $sp, $sp, -24",    "ori $v0, $a0, 0xFF",
        "lui $at, 0x8001",        "sltiu $v0, $a0, -1",      "lw $ra, 20($sp)",        "sdl $a0, -3($t0)",
        "ldc1 $f12, 8($a0)",      "swc1 $f1, -4($sp)",       "beq $a0, $zero, 0x80001010",
        "bnel $a0, $a1, 0x80001000", "blez $a0, 0x80000FF0", "bgezal $zero, 0x80001008",
        "bltzall $a0, 0x80001004", "bc1t 0x80001008",        "bc1fl 0x80001008",       "b 0x80001020",
        "j 0x80001000",           "jal 0x80123450",          "mfc0 $v0, $12",          "mtc0 $a0, $12",
        "cfc1 $v0, $31",          "ctc1 $v0, $31",           "mfc1 $v0, $f13",         "dmtc1 $a0, $f2",
        "add.s $f0, $f2, $f4",    "div.d $f0, $f2, $f4",     "sqrt.d $f0, $f2",        "cvt.s.w $f0, $f2",
        "cvt.d.l $f0, $f2",       "trunc.w.s $f0, $f31",     "c.ult.d $f2, $f4",       "c.ngt.s $f2, $f4",
        "nop",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const Assembly a = assemble(line, 0x80001000);
        ASSERT_EQ(a.words.size(), 1u);
        const Instruction decoded(a.words[0], 0x80001000);
        EXPECT_TRUE(decoded.is_valid());
        EXPECT_EQ(squeeze(decoded.assembly_text()), line);
    }
}

TEST(MipsAssembler, LabelsDataAndAddressHalves) {
    const Assembly a = assemble(R"(
start:  lui   $at, %hi(table)      # a comment
        lw    $t6, %lo(table)($at)
back:   bne   $t6, $zero, back
        j     start
table:  .word start, 0x12345678
)", 0x8000FFF8);
    EXPECT_EQ(a.address("table"), 0x80010008u);
    ASSERT_EQ(a.words.size(), 6u);
    // %hi rounds up when the low half is negative as a signed offset.
    EXPECT_EQ(a.words[0], i_type(0x0F, 0, 1, 0x8001));
    EXPECT_EQ(a.words[1], i_type(0x23, 1, 14, 0x0008));
    EXPECT_EQ(a.words[2], i_type(0x05, 14, 0, 0xFFFF));
    EXPECT_EQ(a.words[3], j_type(2, 0x8000FFF8));
    EXPECT_EQ(a.words[4], 0x8000FFF8u);
    EXPECT_EQ(a.words[5], 0x12345678u);
}

TEST(MipsAssembler, RefusesWhatItCannotEncode) {
    for (const char* line : {"frob $a0", "addu $v0, $a0", "addiu $v0, $a0, 0x10000", "lw $v0, 4", "b nowhere",
                             "sll $v0, $a0, 32", "add.s $f0, $f2, $a0", "j 0x90000000", "x: nop\nx: nop"}) {
        EXPECT_THROW(assemble(line, 0x80000000), std::invalid_argument) << line;
    }
}

TEST(MipsAssembler, SectionsAndFunctionsInAContext) {
    Context context;
    const Assembly a = assemble("nop\nf: addiu $v0, $zero, 1\njr $ra\nnop\n", 0x80000100);
    add_section(context, 0x80000000, {0x11111111});
    const uint16_t s = add_section(context, 0x80000100, a.words, true);
    const size_t f = add_function(context, s, a.address("f"), 3, "f");
    EXPECT_EQ(s, 1);
    EXPECT_EQ(context.sections[s].rom_address, 4u);
    EXPECT_TRUE(context.sections[s].relocatable);
    EXPECT_EQ(context.functions[f].rom_address, 8u);
    ASSERT_EQ(context.functions[f].words.size(), 3u);
    // Image bytes are big-endian; function words hold them read little-endian.
    EXPECT_EQ(context.rom_image[8], 0x24);
    EXPECT_EQ(image_word(context.functions[f].words[0]), a.words[1]);
    EXPECT_EQ(context.function_indices_by_vram.at(0x80000104), std::vector<size_t>{f});
}

}  // namespace
