// The source-text generator: the text of each table-driven instruction and
// of the operations with text of their own.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "mipsrecomp/c_generator.h"
#include "support/mips_assembler.h"

using namespace mipsrecomp;

namespace {

// Turns assembled MIPS instructions into C text and compares the result character for character
// with the expected string. A single instruction is decoded, has its operands copied out with a
// relocation if one is given, and goes to the generator operation whose lookup table knows its id.
// Operations that need more than one instruction word are called directly on a generator, with one
// stream cleared between groups so that each expected string covers a run of calls in order. The
// last tests put short functions in a context and translate them whole, which also fixes where
// delay slots, labels and returns go.
struct Relocation {
    uint8_t type;
    uint32_t section;
    uint32_t offset;
    bool reference;
};

// Register, shift and immediate fields are filled whatever the instruction's format; the table row
// chosen later decides which of them show up in the text.
InstructionOperands operands_of(const Instruction& in, std::optional<Relocation> relocation = std::nullopt) {
    InstructionOperands ops;
    ops.rd = in.rd();
    ops.rs = in.rs();
    ops.rt = in.rt();
    ops.sa = in.sa();
    ops.fd = in.fd();
    ops.fs = in.fs();
    ops.ft = in.ft();
    ops.cop1_control = in.cop_register();
    ops.imm16 = in.immediate();
    // With no relocation the four fields keep their defaults and the encoded immediate is printed.
    // With one, the section and offset are printed in its place, so the tests below can leave the
    // immediate at 0.
    if (relocation) {
        ops.reloc_type = relocation->type;
        ops.reloc_section_index = relocation->section;
        ops.reloc_section_offset = relocation->offset;
        ops.reloc_references_symbol = relocation->reference;
    }
    return ops;
}

// The text the generator writes for one assembled instruction, through the
// operation its table row names.
std::string text_of(std::string_view line, std::optional<Relocation> relocation = std::nullopt) {
    test::mips::RecompilerDecoding decoding;
    // A line that assembles to no words makes at(0) throw instead of reading past the vector;
    // words after the first are ignored.
    const Instruction in(test::mips::assemble(line).words.at(0), 0x80000000);
    const InstructionOperands ops = operands_of(in, relocation);
    std::ostringstream out;
    CGenerator generator(out);
    const InstructionId id = in.instruction_id();
    // Each lookup gives null for an id outside its table, so the chain falls through until one
    // matches, and the table entry itself tells the generator what to write.
    if (const BinaryOp* op = find_binary_op(id)) {
        generator.generate_binary_op(*op, ops);
    } else if (const UnaryOp* op = find_unary_op(id)) {
        generator.generate_unary_op(*op, ops);
    } else if (const BranchOp* op = find_branch_op(id)) {
        // Writes just the opening of the block, which is why the branch cases expect text ending
        // in an open brace and their target address appears nowhere in it.
        generator.generate_branch_condition(*op, ops);
    } else if (const StoreOp* op = find_store_op(id)) {
        generator.generate_store_op(*op, ops);
    } else {
        // Takes whatever no table claimed. An id that is neither a multiply nor a divide writes
        // nothing here, so such an instruction shows up as an empty string rather than as an
        // exception.
        generator.generate_muldiv(id, ops.rs, ops.rt);
    }
    return out.str();
}

}  // namespace

// The rows fix the spelling of operands. A signed immediate keeps its sign before the hex digits,
// so -16 becomes -0X10, while andi and lui print theirs unsigned, as 0XFF00 and 0X8010. Register 0
// is read as a literal 0. Loads name the base before the offset, stores the offset before the
// base, and swapping them in the generator would still look plausible in the output.
TEST(SourceText, TableDrivenInstructions) {
    // `text` is the complete output including its newline; an empty one means that the instruction
    // must write nothing at all.
    struct Case {
        const char* line;
        const char* text;
    };
    // Odd float registers are reached through f_odd when a single word is moved: $f5 gives index
    // (5 - 1) * 2 = 8, and $f13 gives 24. Even ones use a member of their own register, such as
    // f12.u32l.
    const Case cases[] = {
        {"addiu $4, $29, -16", "ctx->r4 = ADD32(ctx->r29, -0X10);\n"},
        {"sll $2, $3, 4", "ctx->r2 = S32(ctx->r3 << 4);\n"},
        {"srl $2, $3, 4", "ctx->r2 = S32(U32(ctx->r3) >> 4);\n"},
        {"sra $2, $3, 4", "ctx->r2 = S32(SIGNED(ctx->r3) >> 4);\n"},
        {"dsll32 $2, $3, 4", "ctx->r2 = ctx->r3 << (4 + 32);\n"},
        {"sllv $2, $3, $4", "ctx->r2 = S32(ctx->r3 << (ctx->r4 & 31));\n"},
        {"dsrav $2, $3, $4", "ctx->r2 = SIGNED(ctx->r3) >> (ctx->r4 & 63);\n"},
        {"lui $1, 0x8010", "ctx->r1 = S32(0X8010 << 16);\n"},
        {"slt $2, $4, $5", "ctx->r2 = SIGNED(ctx->r4) < SIGNED(ctx->r5) ? 1 : 0;\n"},
        {"sltiu $2, $4, -1", "ctx->r2 = ctx->r4 < -0X1 ? 1 : 0;\n"},
        {"nor $2, $3, $4", "ctx->r2 = ~(ctx->r3 | ctx->r4);\n"},
        {"or $2, $3, $0", "ctx->r2 = ctx->r3 | 0;\n"},
        {"andi $2, $3, 0xFF00", "ctx->r2 = ctx->r3 & 0XFF00;\n"},
        {"lw $2, 0x10($29)", "ctx->r2 = MEM_W(ctx->r29, 0X10);\n"},
        {"ld $2, 0x10($29)", "ctx->r2 = LD(ctx->r29, 0X10);\n"},
        {"lbu $2, -1($4)", "ctx->r2 = MEM_BU(ctx->r4, -0X1);\n"},
        {"lwl $2, 1($4)", "ctx->r2 = do_lwl(rdram, ctx->r2, ctx->r4, 0X1);\n"},
        {"lwc1 $f5, 0x10($29)", "ctx->f_odd[(5 - 1) * 2] = MEM_W(ctx->r29, 0X10);\n"},
        {"ldc1 $f4, 8($29)", "ctx->f4.u64 = LD(ctx->r29, 0X8);\n"},
        {"sw $2, 0x10($29)", "MEM_W(0X10, ctx->r29) = ctx->r2;\n"},
        {"sd $2, 0x10($29)", "SD(ctx->r2, 0X10, ctx->r29);\n"},
        {"sh $0, 2($4)", "MEM_H(0X2, ctx->r4) = 0;\n"},
        {"sb $2, -1($4)", "MEM_B(-0X1, ctx->r4) = ctx->r2;\n"},
        {"swl $2, 1($4)", "do_swl(rdram, 0X1, ctx->r4, ctx->r2);\n"},
        {"swr $2, 3($4)", "do_swr(rdram, 0X3, ctx->r4, ctx->r2);\n"},
        {"sdl $2, 0($4)", "do_sdl(rdram, 0X0, ctx->r4, ctx->r2);\n"},
        {"sdr $2, 7($4)", "do_sdr(rdram, 0X7, ctx->r4, ctx->r2);\n"},
        {"swc1 $f5, 0x10($29)", "MEM_W(0X10, ctx->r29) = ctx->f_odd[(5 - 1) * 2];\n"},
        {"sdc1 $f6, 0($29)", "SD(ctx->f6.u64, 0X0, ctx->r29);\n"},
        {"add.s $f0, $f2, $f4", "ctx->f0.fl = ctx->f2.fl + ctx->f4.fl;\n"},
        {"mul.d $f0, $f2, $f4", "ctx->f0.d = MUL_D(ctx->f2.d, ctx->f4.d);\n"},
        {"div.s $f0, $f2, $f4", "ctx->f0.fl = DIV_S(ctx->f2.fl, ctx->f4.fl);\n"},
        {"c.lt.s $f12, $f14", "c1cs = ctx->f12.fl < ctx->f14.fl;\n"},
        {"c.le.d $f12, $f14", "c1cs = ctx->f12.d <= ctx->f14.d;\n"},
        {"c.f.s $f12, $f14", "c1cs = 0;\n"},
        {"c.un.s $f12, $f14", "c1cs = UNORD(ctx->f12.fl, ctx->f14.fl);\n"},
        {"c.ueq.d $f12, $f14", "c1cs = UNORD_EQ(ctx->f12.d, ctx->f14.d);\n"},
        {"c.nge.s $f12, $f14", "c1cs = UNORD_LT(ctx->f12.fl, ctx->f14.fl);\n"},
        {"c.ule.d $f12, $f14", "c1cs = UNORD_LE(ctx->f12.d, ctx->f14.d);\n"},
        {"mfc1 $2, $f13", "ctx->r2 = (int32_t)ctx->f_odd[(13 - 1) * 2];\n"},
        {"mtc1 $2, $f12", "ctx->f12.u32l = ctx->r2;\n"},
        {"dmfc1 $2, $f12", "ctx->r2 = ctx->f12.u64;\n"},
        {"mflo $2", "ctx->r2 = lo;\n"},
        {"mthi $4", "hi = ctx->r4;\n"},
        {"neg.s $f0, $f12", "ctx->f0.fl = -ctx->f12.fl;\n"},
        {"sqrt.d $f0, $f12", "ctx->f0.d = sqrt(ctx->f12.d);\n"},
        {"cvt.s.w $f0, $f12", "ctx->f0.fl = CVT_S_W(ctx->f12.u32l);\n"},
        {"cvt.w.d $f0, $f12", "ctx->f0.u32l = CVT_W_D(ctx->f12.d);\n"},
        {"cvt.l.s $f0, $f12", "ctx->f0.u64 = CVT_L_S(ctx->f12.fl);\n"},
        {"trunc.w.s $f0, $f12", "ctx->f0.u32l = TRUNC_W_S(ctx->f12.fl);\n"},
        {"round.w.s $f0, $f12", "ctx->f0.u32l = ROUND_W_S(ctx->f12.fl);\n"},
        {"round.w.d $f0, $f12", "ctx->f0.u32l = ROUND_W_D(ctx->f12.d);\n"},
        {"ceil.w.d $f0, $f12", "ctx->f0.u32l = S32(ceil(ctx->f12.d));\n"},
        {"floor.w.s $f0, $f12", "ctx->f0.u32l = S32(floorf(ctx->f12.fl));\n"},
        // Branch conditions: a comparison with a plain zero stays a condition.
        {"beq $4, $0, 0x80000100", "if (ctx->r4 == 0) {\n"},
        {"bne $4, $5, 0x80000100", "if (ctx->r4 != ctx->r5) {\n"},
        {"bgez $4, 0x80000100", "if (SIGNED(ctx->r4) >= 0) {\n"},
        {"bltz $4, 0x80000100", "if (SIGNED(ctx->r4) < 0) {\n"},
        {"blezl $4, 0x80000100", "if (SIGNED(ctx->r4) <= 0) {\n"},
        {"bc1f 0x80000100", "if (!c1cs) {\n"},
        {"bc1t 0x80000100", "if (c1cs) {\n"},
        // Muldiv; the divides go through the runtime's forms, which never fault.
        {"mult $4, $5", "result = S64(S32(ctx->r4)) * S64(S32(ctx->r5)); lo = S32(result >> 0); hi = S32(result >> 32);\n"},
        {"multu $4, $0", "result = U64(U32(ctx->r4)) * U64(U32(0)); lo = S32(result >> 0); hi = S32(result >> 32);\n"},
        {"dmult $4, $5", "DMULT(S64(ctx->r4), S64(ctx->r5), &lo, &hi);\n"},
        {"dmultu $4, $5", "DMULTU(U64(ctx->r4), U64(ctx->r5), &lo, &hi);\n"},
        {"div $4, $5", "DIV(S32(ctx->r4), S32(ctx->r5), &lo, &hi);\n"},
        {"divu $4, $5", "DIVU(U32(ctx->r4), U32(ctx->r5), &lo, &hi);\n"},
        {"ddiv $4, $5", "DDIV(S64(ctx->r4), S64(ctx->r5), &lo, &hi);\n"},
        {"ddivu $4, $5", "DDIVU(U64(ctx->r4), U64(ctx->r5), &lo, &hi);\n"},
        // GPR 0 as an output: no statement, the register stays 0.
        {"addiu $0, $4, 1", ""},
        {"lw $0, 0($4)", ""},
        {"mfhi $0", ""},
    };
    // EXPECT keeps going after a mismatch, so one run lists all the rows that differ, each with
    // its assembly line.
    for (const Case& c : cases) EXPECT_EQ(text_of(c.line), c.text) << c.line;
}

// The relocation type picks the half, 5 for HI16 and 6 for LO16, and the reference flag picks the
// REF_ form. Section and offset are passed through as the macro's arguments: {5, 2, 0x100, true}
// becomes REF_RELOC_HI16(2, 0X100).
TEST(SourceText, RelocatedImmediates) {
    EXPECT_EQ(text_of("lui $1, 0", Relocation{5, 2, 0x100, true}), "ctx->r1 = S32(REF_RELOC_HI16(2, 0X100) << 16);\n");
    // The low half is cast to int16_t because addiu sign-extends its immediate: a low half of
    // 0xFFF8 has to add -8, not 65528.
    EXPECT_EQ(text_of("addiu $1, $1, 0", Relocation{6, 0, 0x24, false}),
              "ctx->r1 = ADD32(ctx->r1, (int16_t)RELOC_LO16(0, 0X24));\n");
    // A load offset is sign-extended in the same way, so the cast is needed inside the memory
    // macro as well.
    EXPECT_EQ(text_of("lw $2, 0($1)", Relocation{6, 1, 0x8, false}),
              "ctx->r2 = MEM_W(ctx->r1, (int16_t)RELOC_LO16(1, 0X8));\n");
    // FAIL returns from the test rather than throwing, so the handler below cannot swallow it. The
    // message is compared whole, trailing newline included.
    try {
        text_of("lui $1, 0", Relocation{4, 0, 0, false});
        FAIL() << "a jump relocation on an immediate was written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unexpected reloc type 4\n");
    }
}

// Calls the operations directly, in the order a translation would use them for a jump table. Since
// they append to one stream, moving a call also moves its line in the expected string.
TEST(SourceText, ChecksJumpTablesAndCalls) {
    std::ostringstream out;
    CGenerator g(out);
    // The register check ends its own line and then writes the indentation for what follows; a NaN
    // check ends in a space with no newline, so the checked statement can continue on that line.
    // The flag selects the double member: false gives f5.fl, true gives f6.d.
    g.generate_fr_check(5);
    g.generate_nan_check(5, false);
    g.generate_nan_check(6, true);
    EXPECT_EQ(out.str(), "CHECK_FR(ctx, 5);\n    NAN_CHECK(ctx->f5.fl); NAN_CHECK(ctx->f6.d); ");

    // Clearing the string leaves the stream object in place, so the generator's reference to it
    // stays valid and the next group starts from empty text.
    out.str("");
    Context context;
    JumpTable table;
    // The jump's address names the saved variable, jr_addend_80001234, which keeps the variables
    // of several tables in one function apart. The table's own address appears only in the error
    // call.
    table.vram = 0x80002000;
    table.jump_vram = 0x80001234;
    table.targets = {0x80001240, 0x80001250};
    // The index register is saved before the switch, and the switch then reads the saved copy, not
    // register 15. That copy is a byte offset into a table of 4-byte entries, hence the shift: an
    // offset of 4 selects case 1.
    g.generate_jump_table_addend(table, 14);
    g.generate_switch(context, table, 15);
    g.generate_switch_case(0, "L_80001240");
    g.generate_switch_case(1, "L_80001250");
    g.generate_switch_error(table.jump_vram, table.vram);
    g.generate_switch_close();
    EXPECT_EQ(out.str(),
              "gpr jr_addend_80001234; jr_addend_80001234 = ctx->r14;\n"
              "switch (jr_addend_80001234 >> 2) {\n"
              "case 0: goto L_80001240; break;\n"
              "case 1: goto L_80001250; break;\n"
              "default: switch_error(__func__, 0x80001234, 0x80002000);\n"
              "}\n");

    out.str("");
    // One import, one reference symbol and one function are registered, so index 0 is valid in
    // each table and index 1 is the first that is not.
    context.register_dependency("other_mod");
    context.register_import("imported_one", 0);
    context.register_event("my_event");
    context.reference_symbols.push_back({"game_function", 1, 0x40, true});
    context.functions.push_back({.words = {}, .name = "own_function"});
    // The section decides which table the index is looked up in: this call and the next both pass
    // index 0, yet one finds the import and the other the game's symbol.
    g.generate_call_reference_symbol(context, IMPORT_SECTION, 0, 0);
    g.generate_call_reference_symbol(context, 1, 0, 0x40);
    g.generate_call_by_address(0x80001000);
    g.generate_call_by_register(25);
    g.generate_call_function(context, 0);
    g.generate_syscall(0x80001008);
    g.generate_break(16);
    // The index is written relative to base_event_index and no context is passed, so 2 is accepted
    // although a single event was registered.
    g.generate_trigger_event(2);
    g.generate_status_write(4);
    // A read into register 0 leaves no line in the expected text, since that register cannot
    // change; the same goes for the float control read into 0 below.
    g.generate_status_read(0);
    g.generate_status_read(3);
    g.generate_fpu_control_read(2);
    g.generate_fpu_control_read(0);
    g.generate_fpu_control_write(5);
    g.generate_pause_self();
    EXPECT_EQ(out.str(),
              "imported_one(rdram, ctx);\n"
              "game_function(rdram, ctx);\n"
              "LOOKUP_FUNC(0x80001000)(rdram, ctx);\n"
              "LOOKUP_FUNC(ctx->r25)(rdram, ctx);\n"
              "own_function(rdram, ctx);\n"
              "recomp_syscall_handler(rdram, ctx, 0x80001008);\n"
              "do_break(16);\n"
              "recomp_trigger_event(rdram, ctx, base_event_index + 2);\n"
              "cop0_status_write(ctx, ctx->r4);\n"
              "ctx->r3 = cop0_status_read(ctx);\n"
              "ctx->r2 = get_cop1_cs();\n"
              "set_cop1_cs(ctx->r5);\n"
              "pause_self(rdram);\n");
    // Index 1 is one past the end of both tables, and the generator has to throw rather than read
    // beyond them.
    EXPECT_THROW(g.generate_call_reference_symbol(context, IMPORT_SECTION, 1, 0), std::runtime_error);
    EXPECT_THROW(g.generate_call_function(context, 1), std::runtime_error);
}

// The number is cast to an enumerator the generator does not handle. The stream is checked at the
// end, so a statement begun before the throw would be noticed.
TEST(SourceText, UnknownStoreKindThrowsAndWritesNothing) {
    std::ostringstream out;
    CGenerator g(out);
    try {
        g.generate_store_op(StoreOp{StoreOpKind(10), OperandKind::Rt}, InstructionOperands{});
        FAIL() << "an unknown store kind was written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unhandled store op");
    }
    // An id that is not a multiply or divide is ignored without an exception, unlike the store
    // above, and the empty stream checks both calls at once.
    g.generate_muldiv(InstructionId::cpu_addu, 4, 5);
    EXPECT_EQ(out.str(), "");
}

// The delay slot of a return is written twice: before the return, because the processor runs it
// first, and again at its own address. Control passes through the first copy and leaves, so the
// stack pointer goes down by 16 and up by 16 once.
TEST(SourceText, WholeFunction) {
    test::mips::RecompilerDecoding decoding;
    Context context;
    const auto code = test::mips::assemble(R"(
        addiu $sp, $sp, -16
        jr $ra
        addiu $sp, $sp, 16
    )");
    // The section must start at the same address as the function, whose length is counted in
    // words: three here, which covers the delay slot.
    const uint16_t section = test::mips::add_section(context, 0x80000000, code.words);
    test::mips::add_function(context, section, 0x80000000, code.words.size(), "frame");
    StaticFunctionLists statics;
    std::ostringstream out;
    ASSERT_TRUE(recompile_function_text(context, 0, out, statics));
    EXPECT_EQ(out.str(),
              "RECOMP_FUNC void frame(uint8_t* rdram, recomp_context* ctx) {\n"
              "    uint64_t hi = 0, lo = 0, result = 0;\n"
              "    int c1cs = 0;\n"
              "    // 0x80000000: addiu       $sp, $sp, -16\n"
              "    ctx->r29 = ADD32(ctx->r29, -0X10);\n"
              "    // 0x80000004: jr          $ra\n"
              "    // 0x80000008: addiu       $sp, $sp, 16\n"
              "    ctx->r29 = ADD32(ctx->r29, 0X10);\n"
              "    return;\n"
              "    // 0x80000008: addiu       $sp, $sp, 16\n"
              "    ctx->r29 = ADD32(ctx->r29, 0X10);\n"
              ";}\n");
}

// A loop: the branch's condition wraps its delay slot and the jump back to
// the label before the loop's first instruction.
TEST(SourceText, WholeFunctionWithALoop) {
    test::mips::RecompilerDecoding decoding;
    Context context;
    // The branch names its target by address, the function's first instruction, which is what
    // makes the translation place a label there. The function without a loop gets none.
    const auto code = test::mips::assemble(R"(
        addiu $4, $4, -1
        bne $4, $0, 0x80000000
        addiu $2, $2, 1
        jr $ra
        nop
    )");
    const uint16_t section = test::mips::add_section(context, 0x80000000, code.words);
    test::mips::add_function(context, section, 0x80000000, code.words.size(), "count_down");
    StaticFunctionLists statics;
    std::ostringstream out;
    ASSERT_TRUE(recompile_function_text(context, 0, out, statics));
    // Both ways out of the branch run the delay slot once: inside the block before the goto when
    // taken, after the block when not. Starting with $4 at 2, the first pass leaves 1 and jumps
    // back, the second leaves 0 and falls through, and $2 has grown by 2.
    EXPECT_EQ(out.str(),
              "RECOMP_FUNC void count_down(uint8_t* rdram, recomp_context* ctx) {\n"
              "    uint64_t hi = 0, lo = 0, result = 0;\n"
              "    int c1cs = 0;\n"
              "L_80000000:\n"
              "    // 0x80000000: addiu       $a0, $a0, -1\n"
              "    ctx->r4 = ADD32(ctx->r4, -0X1);\n"
              "    // 0x80000004: bne         $a0, $zero, L_80000000\n"
              "    if (ctx->r4 != 0) {\n"
              "        // 0x80000008: addiu       $v0, $v0, 1\n"
              "        ctx->r2 = ADD32(ctx->r2, 0X1);\n"
              "            goto L_80000000;\n"
              "    }\n"
              "    // 0x80000008: addiu       $v0, $v0, 1\n"
              "    ctx->r2 = ADD32(ctx->r2, 0X1);\n"
              "    // 0x8000000C: jr          $ra\n"
              "    // 0x80000010: nop\n"
              "\n"
              "    return;\n"
              "    // 0x80000010: nop\n"
              "\n"
              ";}\n");
}
