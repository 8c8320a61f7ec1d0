/*
 * Builds one code section of small MIPS functions inside a recompiler context, and supplies the
 * two host functions through which compiled corpus text reports an event and an import call. Some
 * assembly is written out and some is generated by loops over compare conditions and branch forms.
 * build_live_corpus joins the pieces, assembles them and cuts the result at the labels in
 * function_names, so that table and the text must keep the same order. The host functions append
 * to one shared log and also change a register, which leaves a trace of each call both in order
 * and in machine state.
 */
#include "live_corpus.h"

#include <algorithm>
#include <string>
#include <vector>

#include "live_corpus_text.h"
#include "support/mips_assembler.h"

namespace corpus_text {

uint32_t base_event_index = test::mips::corpus_base_event_index;

// The log is a function-local static, created on first use and returned by reference, so callers
// read or clear the same list the host functions append to. Entries pile up across runs until
// someone clears them.
std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

// Records the event with a1 (r5) and then folds the index into a3 (r7), so a missed or repeated
// event shows in the registers as well as in the log. With a3 = 1 and index 40, a3 becomes 41.
// corpus_calls sets a1 to 9 in the delay slot of its event call, so its entry ends in "a1=9" if
// that slot ran before the call.
void recomp_trigger_event(uint8_t*, recomp_context* ctx, uint32_t event_index) {
    calls().push_back("event " + std::to_string(event_index) + " a1=" + std::to_string(ctx->r5));
    ctx->r7 ^= event_index;
}

// Stands behind the import that corpus_calls reaches. The log takes v0 (r2) before the addition,
// so it shows the value passed in, while the returned v0 carries the extra 10.
void corpus_add_ten(uint8_t*, recomp_context* ctx) {
    calls().push_back("import v0=" + std::to_string(ctx->r2));
    ctx->r2 += 10;
}

}  // namespace corpus_text

namespace test::mips {

namespace {

// Functions in address order; each runs up to the next one's label.
const char* const function_names[] = {
    "corpus_integer",     "corpus_shifts",     "corpus_compare", "corpus_muldiv",     "corpus_memory",
    "corpus_float_arith", "corpus_float_convert", "corpus_float_memory", "corpus_float_compare", "corpus_nan",
    "corpus_round",       "corpus_conditions", "corpus_branches", "corpus_loop",   "corpus_jump_table",
    "corpus_calls",       "corpus_callee",
    "corpus_tail",        "corpus_status",     "corpus_kernel",
};

// Most results go to registers of their own, so that few are overwritten before the return.
// corpus_integer ends by writing the zero register, which must still read as 0. corpus_muldiv also
// divides by zero and by -1, where the quotient can overflow. In corpus_memory the mask 0x7F8
// keeps offsets multiples of 8 for the aligned accesses, while 0x7FF leaves the low bits free to
// exercise the left/right pairs. Its lb at 11($sp) reads the lowest byte of the big-endian word
// stored at 8($sp): a1 = 0x1234 gives 0x34.
const char* const fixed_functions = R"(
corpus_integer:
        add $v0, $a0, $a1
        addu $v1, $a2, $a3
        sub $t0, $a0, $a1
        subu $t1, $a2, $a3
        negu $t2, $a1
        dadd $t3, $a0, $a1
        daddu $t4, $a2, $a3
        dsub $t5, $a0, $a1
        dsubu $t6, $a2, $a3
        addi $t7, $a0, -300
        addiu $t8, $a1, 0x7FFF
        daddi $t9, $a2, -1
        daddiu $s0, $a3, 12345
        and $s1, $a0, $a1
        or $s2, $a0, $a2
        nor $s3, $a1, $a3
        xor $s4, $a2, $a3
        andi $s5, $a0, 0xF0F0
        ori $s6, $a1, 0x8001
        xori $s7, $a2, 0xFFFF
        lui $k0, 0x8765
        jr $ra
        addiu $zero, $a0, 1

corpus_shifts:
        sllv $v0, $a0, $a1
        dsllv $v1, $a0, $a1
        srlv $t0, $a2, $a1
        dsrlv $t1, $a2, $a1
        srav $t2, $a3, $a1
        dsrav $t3, $a3, $a1
        sll $t4, $a0, 7
        dsll $t5, $a0, 13
        dsll32 $t6, $a2, 3
        srl $t7, $a3, 9
        dsrl $t8, $a3, 31
        dsrl32 $t9, $a0, 5
        sra $s0, $a2, 17
        dsra $s1, $a3, 1
        jr $ra
        dsra32 $s2, $a0, 0

corpus_compare:
        slt $v0, $a0, $a1
        sltu $v1, $a0, $a1
        slti $t0, $a2, -5
        sltiu $t1, $a3, -5
        slt $t2, $a1, $a0
        sltiu $t3, $a0, 100
        jr $ra
        sltu $t4, $zero, $a3

corpus_muldiv:
        mult $a0, $a1
        mflo $v0
        mfhi $v1
        multu $a2, $a3
        mflo $t0
        mfhi $t1
        dmult $a0, $a2
        mflo $t2
        mfhi $t3
        dmultu $a1, $a3
        mflo $t4
        mfhi $t5
        div $a0, $a1
        mflo $t6
        mfhi $t7
        divu $a2, $a3
        mflo $t8
        mfhi $t9
        ddiv $a0, $a1
        mflo $s0
        mfhi $s1
        ddivu $a2, $a3
        mflo $s2
        mfhi $s3
        div $a0, $zero
        mflo $s4
        mfhi $s5
        addiu $at, $zero, -1
        ddiv $a3, $at
        mflo $s6
        mfhi $s7
        divu $a1, $zero
        mflo $k0
        mfhi $k1
        mthi $a0
        mtlo $a1
        mfhi $gp
        jr $ra
        mflo $fp

corpus_memory:
        lui $s0, 0x8001
        andi $t0, $a0, 0x7F8
        addu $s1, $s0, $t0
        ld $v0, 0($s1)
        lw $v1, 4($s1)
        lwu $t1, 8($s1)
        lh $t2, 2($s1)
        lhu $t3, 6($s1)
        lb $t4, 1($s1)
        lbu $t5, 3($s1)
        andi $t6, $a1, 0x7FF
        addu $s2, $s0, $t6
        lwl $t7, 0($s2)
        lwr $t7, 3($s2)
        ldl $t8, 0($s2)
        ldr $t8, 7($s2)
        andi $t9, $a2, 0x7FF
        addu $s3, $s0, $t9
        addiu $s3, $s3, 0x800
        swl $a3, 0($s3)
        swr $a3, 3($s3)
        sdl $a0, 8($s3)
        sdr $a0, 15($s3)
        andi $t0, $a3, 0x7F8
        addu $s4, $s0, $t0
        sd $a1, 0($s4)
        sw $a2, 8($s4)
        sh $a3, 12($s4)
        sb $a0, 15($s4)
        addiu $sp, $sp, -16
        sw $a1, 8($sp)
        lb $s5, 11($sp)
        jr $ra
        addiu $sp, $sp, 16

corpus_float_arith:
        add.s $f0, $f2, $f4
        sub.s $f6, $f8, $f10
        mul.s $f12, $f14, $f16
        div.s $f18, $f20, $f22
        add.d $f24, $f26, $f28
        sub.d $f30, $f2, $f4
        mul.d $f8, $f10, $f12
        div.d $f14, $f16, $f20
        mov.s $f1, $f3
        mov.d $f22, $f24
        neg.s $f5, $f7
        neg.d $f26, $f28
        abs.s $f9, $f11
        abs.d $f2, $f6
        sqrt.s $f13, $f15
        jr $ra
        sqrt.d $f4, $f10

corpus_float_convert:
        cvt.s.w $f0, $f2
        cvt.w.s $f4, $f6
        cvt.d.w $f8, $f10
        cvt.w.d $f12, $f14
        cvt.d.s $f16, $f18
        cvt.s.d $f20, $f22
        cvt.d.l $f24, $f26
        cvt.l.d $f28, $f30
        cvt.s.l $f1, $f3
        cvt.l.s $f5, $f7
        trunc.w.s $f9, $f11
        trunc.w.d $f13, $f14
        round.w.s $f15, $f16
        round.w.d $f17, $f18
        ceil.w.s $f19, $f20
        ceil.w.d $f21, $f22
        floor.w.s $f23, $f27
        floor.w.d $f25, $f26
        mtc1 $a0, $f27
        mfc1 $v0, $f29
        dmtc1 $a1, $f30
        jr $ra
        dmfc1 $v1, $f28

corpus_float_memory:
        lui $s0, 0x8001
        andi $t0, $a0, 0x7F8
        addu $s0, $s0, $t0
        lwc1 $f1, 0($s0)
        lwc1 $f2, 4($s0)
        ldc1 $f4, 8($s0)
        swc1 $f3, 16($s0)
        swc1 $f6, 20($s0)
        sdc1 $f8, 24($s0)
        mfc1 $v0, $f1
        mtc1 $a1, $f5
        dmfc1 $v1, $f4
        jr $ra
        dmtc1 $a2, $f10
)";

// corpus_float_compare: every compare on two operand pairs, each result
// collected by a likely branch into a bit of v0 (singles) or v1 (doubles).
std::string float_compares() {
    // The position in this table is also the result bit. Entry n + 8 has the same truth value as
    // entry n and differs in signalling an invalid operation on a quiet NaN.
    static const char* const conditions[] = {"f",  "un",   "eq",  "ueq", "olt", "ult", "ole", "ule",
                                             "sf", "ngle", "seq", "ngl", "lt",  "nge", "le",  "ngt"};
    // Picked by c % 4, so conditions 1, 5, 9 and 13 (un, ult, ngle, nge) compare $f6 with itself
    // and hold only when it is a NaN.
    static const char* const pairs[] = {"$f2, $f4", "$f6, $f6", "$f8, $f10", "$f12, $f14"};
    std::string s = "corpus_float_compare:\n        addiu $v0, $zero, 0\n        addiu $v1, $zero, 0\n";
    // Runs on across both formats, fc_0 to fc_31, because the whole corpus is assembled as one
    // source and a label must not repeat.
    int label = 0;
    for (const char* format : {".s", ".d"}) {
        const char* out = format[1] == 's' ? "$v0" : "$v1";
        for (int c = 0; c < 16; c++) {
            const std::string next = "fc_" + std::to_string(label++);
            s += std::string("        c.") + conditions[c] + format + " " + pairs[c % 4] + "\n";
            // The target is the instruction right after the delay slot, so control arrives there
            // either way. The only difference is that a likely branch cancels its slot when not
            // taken, so the bit below is set only if the compare held.
            s += "        bc1tl " + next + "\n";
            // The largest bit, 1 << 15 = 32768, still fits because ori zero-extends its 16-bit
            // immediate; addiu would sign-extend it.
            s += std::string("        ori ") + out + ", " + out + ", " + std::to_string(1 << c) + "\n";
            s += next + ":\n";
        }
    }
    return s + "        jr $ra\n        nop\n";
}

// Makes NaNs from 0/0 and branches on compares with them, so the path does not depend on $f12 or
// $f14. The eq fails, so bc1t falls through and bits 1 and 2 are set; lt fails, so bc1f is taken
// and only its slot sets 4; ule holds on unordered operands and sets 16; ole fails, so bc1fl is
// taken and sets 32; un holds and skips 64. v0 ends as 55. v1 and a0 return the raw NaN bits.
const char* const nan_function = R"(
corpus_nan:
        mtc1 $zero, $f0
        div.s $f2, $f0, $f0
        dmtc1 $zero, $f4
        div.d $f6, $f4, $f4
        addiu $v0, $zero, 0
        c.eq.s $f2, $f2
        bc1t nan_1
        ori $v0, $v0, 1
        ori $v0, $v0, 2
nan_1:  c.lt.s $f2, $f12
        bc1f nan_2
        ori $v0, $v0, 4
        ori $v0, $v0, 8
nan_2:  c.ule.d $f6, $f14
        bc1tl nan_3
        ori $v0, $v0, 16
nan_3:  c.ole.s $f12, $f2
        bc1fl nan_4
        ori $v0, $v0, 32
nan_4:  c.un.d $f6, $f6
        bc1t nan_5
        nop
        ori $v0, $v0, 64
nan_5:  c.ngle.s $f2, $f2
        mfc1 $v1, $f2
        jr $ra
        dmfc1 $a0, $f6
)";

// corpus_round: round.w of the single f12 into v0 and of the double f14
// into v1, with the rounding field set from a0.
const char* const round_function = R"(
corpus_round:
        ctc1 $a0, $31
        round.w.s $f0, $f12
        round.w.d $f2, $f14
        mfc1 $v0, $f0
        mfc1 $v1, $f2
        ctc1 $zero, $31
        jr $ra
        nop
)";

// corpus_conditions: the sixteen conditions on the singles f12, f14 and on
// the doubles f16, f18, each read by one of the four branch forms in turn:
// bit n of v0 (singles) and v1 (doubles) is set when condition n held, of a2
// and a3 when its branch's delay slot ran.
std::string conditions() {
    static const char* const conditions[] = {"f",  "un",   "eq",  "ueq", "olt", "ult", "ole", "ule",
                                             "sf", "ngle", "seq", "ngl", "lt",  "nge", "le",  "ngt"};
    std::string s = "corpus_conditions:\n";
    for (const char* r : {"$v0", "$v1", "$a2", "$a3"}) s += std::string("        addiu ") + r + ", $zero, 0\n";
    int label = 0;
    for (int format = 0; format < 2; format++) {
        const std::string held = format == 0 ? "$v0" : "$v1", slot = format == 0 ? "$a2" : "$a3";
        const std::string compare = format == 0 ? ".s $f12, $f14" : ".d $f16, $f18";
        for (int c = 0; c < 16; c++) {
            const std::string bit = std::to_string(1 << c), next = "cond_" + std::to_string(label++);
            // The shift by two for doubles gives each condition a branch-on-true form in one
            // format and a branch-on-false form in the other. For eq (c = 2), singles use bc1f and
            // doubles use bc1t.
            const std::string branch = condition_branches[(c + 2 * format) % 4];
            // The prefix matches both bc1t and bc1tl.
            const bool taken_when_held = branch.starts_with("bc1t");
            // A branch taken when the condition holds presumes it held and
            // clears the bit on falling through; the others set it there.
            if (taken_when_held) s += "        ori " + held + ", " + held + ", " + bit + "\n";
            s += std::string("        c.") + conditions[c] + compare + "\n";
            s += "        " + branch + " " + next + "\n";
            // This is the delay slot. The plain forms set the bit whatever the condition, the
            // likely forms only when the branch is taken.
            s += "        ori " + slot + ", " + slot + ", " + bit + "\n";
            // Reached only by falling through. For the true forms the bit was set beforehand, so
            // xori clears it; for the false forms falling through means the condition held, so ori
            // sets it.
            s += std::string("        ") + (taken_when_held ? "xori " : "ori ") + held + ", " + held + ", " + bit + "\n";
            s += next + ":\n";
        }
    }
    return s + "        jr $ra\n        nop\n";
}

// corpus_branches: every branch, each recording in v1 whether it was taken
// (a bit per branch) and in v0 whether its delay slot ran.
std::string branches() {
    // Comparing a register with itself fixes the outcome: beq $a2, $a2 is always taken and bne
    // $a3, $a3 never. The other register forms depend on the incoming arguments. The four bc1
    // forms read the single c.lt.s issued at the start, so exactly two of them are taken.
    static const char* const branches[] = {
        "beq $a0, $a1",  "beq $a2, $a2",  "beql $a0, $a0", "beql $a1, $a2", "bne $a0, $a1", "bne $a3, $a3",
        "bnel $a0, $a1", "bnel $a2, $a2", "bgez $a0",      "bgezl $a1",     "bgtz $a2",     "bgtzl $a3",
        "blez $a0",      "blezl $a1",     "bltz $a2",      "bltzl $a3",     "bc1f",         "bc1fl",
        "bc1t",          "bc1tl",
    };
    // corpus_callee adds 7 to t9, which starts at zero, so t9 ends as 7 times the number of these
    // branches taken.
    static const char* const links[] = {"bgezal $a0", "bgezall $a1", "bltzal $a2", "bltzall $a3"};
    std::string s = "corpus_branches:\n        addiu $v0, $zero, 0\n        addiu $v1, $zero, 0\n"
                    "        addiu $t9, $zero, 0\n        c.lt.s $f2, $f4\n";
    int n = 0;
    for (const char* branch : branches) {
        const std::string next = "br_" + std::to_string(n);
        // Makes room for this branch's bit, so the first branch ends up in the highest position.
        s += "        dsll $v1, $v1, 1\n";
        // The bc1 forms have no operands, so their label follows a space instead of a comma.
        const bool has_registers = std::string(branch).find(' ') != std::string::npos;
        s += std::string("        ") + branch + (has_registers ? ", " : " ") + next + "\n";
        // The delay slot adds a different amount for each branch, 1 for the first and 20 for the
        // last. A likely branch that is not taken adds nothing.
        s += "        addiu $v0, $v0, " + std::to_string(n + 1) + "\n";
        // Skipped when the branch is taken, so a 1 in v1 marks a fall-through and a 0 a taken
        // branch.
        s += "        ori $v1, $v1, 1\n";
        s += next + ":\n";
        n++;
    }
    // The and-link forms call a function and come back after the delay slot.
    for (const char* branch : links) {
        s += std::string("        ") + branch + ", corpus_callee\n";
        // n is 20 here, so the four slots add 2100, 2200, 2300 and 2400, well apart from the small
        // amounts above.
        s += "        addiu $v0, $v0, " + std::to_string(100 * ++n) + "\n";
        s += "        dsll $v1, $v1, 1\n";
    }
    return s + "        jr $ra\n        nop\n";
}

// corpus_loop tests at the bottom, so a count of 0 still reads one word; its second loop stops on
// the first even byte and returns that address. In corpus_jump_table, a0 = 13 masks to 5 and takes
// the default, while case 1 falls into case 2. corpus_calls reaches the callee twice (t9 = 14) and
// the import once, so v0 comes back 24 higher. corpus_status flips bit 26 of Status around two
// float moves, then restores it. corpus_kernel walks 1000 words, so its last store lands at offset
// 4000 of the 4096-byte data block.
const char* const other_functions = R"(
corpus_loop:
        lui $s0, 0x8001
        andi $t0, $a0, 0x1F
        addiu $v0, $zero, 0
loop_top:
        lw $t1, 0($s0)
        addu $v0, $v0, $t1
        addiu $t0, $t0, -1
        bgtz $t0, loop_top
        addiu $s0, $s0, 4
loop_odd:
        lbu $t2, 0($s0)
        andi $t3, $t2, 1
        bnel $t3, $zero, loop_odd
        addiu $s0, $s0, 1
        jr $ra
        addiu $v1, $s0, 0

corpus_jump_table:
        andi $t0, $a0, 7
        sltiu $at, $t0, 5
        beq $at, $zero, jt_default
        sll $t6, $t0, 2
        lui $at, %hi(jt_table)
        addu $at, $at, $t6
        lw $t6, %lo(jt_table)($at)
        jr $t6
        nop
jt_case0:
        b jt_done
        addiu $v0, $zero, 100
jt_case1:
        addiu $v0, $a1, 1
jt_case2:
        b jt_done
        addiu $v1, $zero, 22
jt_case3:
        daddu $v0, $a1, $a2
        b jt_done
        nop
jt_case4:
        jr $ra
        addiu $v0, $zero, 44
jt_default:
        addiu $v0, $zero, -1
jt_done:
        jr $ra
        nop

corpus_calls:
        addiu $sp, $sp, -32
        sw $ra, 16($sp)
        sd $a0, 24($sp)
        jal corpus_callee
        addiu $t9, $zero, 0
        lui $t8, %hi(corpus_callee)
        addiu $t8, $t8, %lo(corpus_callee)
        jalr $t8
        nop
calls_import:
        jal 0x80000000
        nop
calls_event:
        jal 0x80000000
        addiu $a1, $zero, 9
        ld $v1, 24($sp)
        lw $ra, 16($sp)
        j corpus_tail
        addiu $sp, $sp, 32

corpus_callee:
        jr $ra
        addiu $t9, $t9, 7

corpus_tail:
        jr $ra
        daddu $v0, $v0, $t9

corpus_status:
        mfc0 $v0, $12
        lui $t0, 0x0400
        xor $t1, $v0, $t0
        mtc0 $t1, $12
        mtc1 $a0, $f3
        mfc1 $v1, $f5
        mtc0 $v0, $12
        andi $t2, $a1, 3
        ctc1 $t2, $31
        cfc1 $t3, $31
        add.s $f0, $f2, $f4
        cvt.w.s $f6, $f8
        mul.d $f10, $f12, $f14
        cvt.s.w $f16, $f18
        ctc1 $zero, $31
        jr $ra
        nop

corpus_kernel:
        lui $s0, 0x8001
        addiu $t0, $zero, 1000
        addiu $v0, $zero, 0
        mtc1 $zero, $f0
kernel_loop:
        lw $t1, 0($s0)
        lbu $t2, 1($s0)
        sll $t3, $t1, 3
        xor $t3, $t3, $t2
        addu $v0, $v0, $t3
        srl $t4, $v0, 7
        subu $v0, $v0, $t4
        sw $v0, 0($s0)
        mtc1 $t2, $f2
        cvt.s.w $f2, $f2
        add.s $f0, $f0, $f2
        addiu $t0, $t0, -1
        bne $t0, $zero, kernel_loop
        addiu $s0, $s0, 4
        jr $ra
        swc1 $f0, 0($s0)

corpus_end:
jt_table: .word jt_case0, jt_case1, jt_case2, jt_case3, jt_case4
)";

}  // namespace

// Appends the section, its functions, one dependency, one import and one event to the context. The
// pieces must be joined in the order of function_names, since a function's length is the distance
// to the next label.
void build_live_corpus(mipsrecomp::Context& context) {
    const std::string source = std::string(fixed_functions) + float_compares() + nan_function + round_function +
                               conditions() + branches() + other_functions;
    const Assembly code = assemble(source, corpus_vram);
    const uint16_t section = add_section(context, corpus_vram, code.words);
    const size_t count = std::size(function_names);
    for (size_t i = 0; i < count; i++) {
        const uint32_t start = code.address(function_names[i]);
        // The last function ends at corpus_end, which stands before jt_table, so the table's words
        // are in the section but are not counted as instructions of corpus_kernel.
        const uint32_t end = code.address(i + 1 < count ? function_names[i + 1] : "corpus_end");
        add_function(context, section, start, (end - start) / 4, function_names[i]);
    }
    context.register_dependency("corpus_library");
    context.register_import("corpus_add_ten", 0);
    context.register_event("corpus_event");
    std::vector<mipsrecomp::Reloc>& relocs = context.sections[section].relocs;
    // Both jal instructions in the text name the same address, 0x80000000, so only these entries
    // tell them apart: the label gives the instruction, and the section constant says whether it
    // goes to the import or the event.
    relocs.push_back({code.address("calls_import"), 0, 0, mipsrecomp::IMPORT_SECTION, 4, true});
    relocs.push_back({code.address("calls_event"), 0, 0, mipsrecomp::EVENT_SECTION, 4, true});
    // Puts the two new entries in address order together with any the section already holds.
    std::sort(relocs.begin(), relocs.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
}

}  // namespace test::mips
