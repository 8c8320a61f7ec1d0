/*
 * Turns the translator's stream of abstract operations into native code through the JIT compiler
 * held in a shared LiveGenerationState. A driver instantiated at the end of the code calls the
 * generate_ methods for one function at a time, between generate_function_start and
 * generate_function_end. Helpers map each operand kind to a register, a constant or a slot in ctx,
 * and the methods emit instructions on those operands. Labels, jump tables, call sites to patch
 * and switch errors gather in the state; labels and tables are settled when the function ends.
 * Anything without a native form calls fail, which records the first reason and leaves the state
 * marked failed.
 */
#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "live_state.h"
#include "translate_impl.h"

// Register plan inside every generated function:
//   S0  memory base, rdram + 0x80000000: a console address held sign-extended
//       in 64 bits is at S0 plus that value
//   S1  ctx
//   S2  the FPU condition flag, S3 hi, S4 lo (function-local, like the text's)
//   R0-R3 temporaries: R0 addresses and results, R1 and R2 second values and
//       the odd-register pointer, R3 call targets
//   FR0 argument and result of float support calls

namespace mipsrecomp {

namespace {

using namespace jit;
using O = OperandKind;
using U = UnaryOpKind;
using Bk = BinaryOpKind;

// Added to rdram on entry and taken off again before rdram is passed to a call. The address
// 0x80001000 sign-extends to -0x7FFFF000, so S0 plus that value is rdram + 0x1000.
constexpr int64_t memory_bias = 0x80000000;
// Byte offsets from ctx. The 32 general registers of 8 bytes come first, which puts the float
// registers at 32 * 8 = 256.
constexpr int32_t fpr_base = 256;
constexpr int32_t f_odd_offset = 528;
// Generated code reaches ctx through bare displacements that the C++ compiler can't check, so a
// change to the layout of recomp_context has to stop the build here.
static_assert(offsetof(recomp_context, f0) == fpr_base && offsetof(recomp_context, f_odd) == f_odd_offset);

// Placeholder call targets no function has, until the loader patches them.
constexpr uint64_t import_placeholder = ~uint64_t(0);
// Differs from the import placeholder, so the two kinds of unpatched call site stay distinct.
constexpr uint64_t reference_placeholder = ~uint64_t(0) - 1;

// The raw slot, register 5 being at ctx + 40. Code that writes through it must rule out register 0
// first, since that register has to keep reading as zero.
Operand gpr_slot(uint32_t reg) { return mem(Reg::S1, int32_t(8 * reg)); }
// Register 12, for example, lies at 256 + 96 = 352 bytes into ctx.
Operand fpr_slot(uint32_t fpr) { return mem(Reg::S1, fpr_base + int32_t(8 * fpr)); }
// Register 0 becomes the constant zero and its slot is not read. The result is then an immediate
// and can't be a destination, which is why the operations test writes_gpr0 before they ask for an
// output operand.
Operand gpr_read(uint32_t reg) { return reg == 0 ? imm(0) : gpr_slot(reg); }
// Needs the complete console address in R0 at the moment the instruction runs; nothing is added to
// it.
Operand memory_at_r0() { return mem(Reg::S0, Reg::R0); }

// The high-word views are left out on purpose: operand() refuses those itself.
bool is_word_view(O kind) { return kind == O::FdW || kind == O::FsW || kind == O::FtW; }
bool is_single(O kind) { return kind == O::Fd || kind == O::Fs || kind == O::Ft; }
bool is_immediate(O kind) { return kind == O::ImmU16 || kind == O::ImmS16; }


// Indexed by the enumerator's value, so the names must stay in the declaration order of
// OperandKind.
std::string_view name_of(O kind) {
    static constexpr std::string_view names[] = {
        "Rd", "Rs", "Rt", "Fd", "Fs", "Ft", "FdD", "FsD", "FtD", "FdW", "FsW", "FtW", "FdWHi", "FsWHi", "FtWHi",
        "FdL", "FsL", "FtL", "ImmU16", "ImmS16", "Sa", "Sa32", "FpuCondition", "Hi", "Lo", "Zero",
    };
    return names[size_t(kind)];
}

// Float support calls: the same forms the translated text uses, so both
// kinds of translation give the same integers for every input.
float sqrt_s(float x) { return std::sqrt(x); }
double sqrt_d(double x) { return std::sqrt(x); }
// These wrappers give every conversion an int64_t result, so the generated code can take all of
// them from R0 in the same way. Word results arrive sign-extended from 32 bits.
int64_t cvt_w_s_call(float x) { return cvt_w_s(x); }
int64_t cvt_w_d_call(double x) { return cvt_w_d(x); }
int64_t cvt_l_s_call(float x) { return cvt_l_s(x); }
int64_t cvt_l_d_call(double x) { return cvt_l_d(x); }
int64_t round_w_s_call(float x) { return round_w_s(x); }
int64_t round_w_d_call(double x) { return round_w_d(x); }
// Rounds first and truncates after: 2.25 becomes 3.0 and then 3, while -2.25 becomes -2.
int64_t ceil_w_s(float x) { return trunc_w_s(ceilf(x)); }
int64_t ceil_w_d(double x) { return trunc_w_d(ceil(x)); }
// The floor has to come before the truncation: -2.25 becomes -3, where truncation alone would give
// -2.
int64_t floor_w_s(float x) { return trunc_w_s(floorf(x)); }
int64_t floor_w_d(double x) { return trunc_w_d(floor(x)); }

// cfc1/ctc1: only the rounding field, kept as the host thread's rounding mode.
int32_t live_get_rounding_mode() { return int32_t(get_cop1_cs()); }
void live_set_rounding_mode(uint32_t value) { set_cop1_cs(value); }

// Turns a host function into a constant that is built into the code. Such code is therefore bound
// to the running process and can't be stored for another one.
template <typename F>
Operand address_of(F* function) {
    return imm(int64_t(reinterpret_cast<uintptr_t>(function)));
}

// Describes a conversion done by a C++ function: the argument travels in FR0 and the integer comes
// back in R0.
struct SupportCall {
    Operand function;
    // Picks both the width of the move into FR0 and the argument type in the call's signature, so
    // it must match the function's parameter.
    FType input;
    bool wide;  // a 64-bit integer result
};

// The rounding conversions to 64 bits have no entry in the operation tables
// (they are refused), so none of them reaches this generator.
std::optional<SupportCall> support_call(U kind) {
    switch (kind) {
        case U::CvtWS: return SupportCall{address_of(cvt_w_s_call), FType::F32, false};
        case U::CvtWD: return SupportCall{address_of(cvt_w_d_call), FType::F64, false};
        case U::CvtLS: return SupportCall{address_of(cvt_l_s_call), FType::F32, true};
        case U::CvtLD: return SupportCall{address_of(cvt_l_d_call), FType::F64, true};
        case U::RoundWS: return SupportCall{address_of(round_w_s_call), FType::F32, false};
        case U::RoundWD: return SupportCall{address_of(round_w_d_call), FType::F64, false};
        case U::CeilWS: return SupportCall{address_of(ceil_w_s), FType::F32, false};
        case U::CeilWD: return SupportCall{address_of(ceil_w_d), FType::F64, false};
        case U::FloorWS: return SupportCall{address_of(floor_w_s), FType::F32, false};
        case U::FloorWD: return SupportCall{address_of(floor_w_d), FType::F64, false};
        // An empty result makes generate_unary_op fail the translation.
        default: return std::nullopt;
    }
}

// Positions left at Arg::None are unused: signature(Arg::Word, Arg::Word) is one word argument
// with a word result, because the result comes first.
Signature signature(Arg result, Arg a = Arg::None, Arg b = Arg::None, Arg c = Arg::None) {
    return Signature{result, {a, b, c}};
}

}  // namespace

// Keeps only the first reason, as later failures are often consequences of it. It does not stop
// anything by itself: callers return on their own, and code emitted so far stays in the compiler.
// A function without a name is reported by its index.
void LiveGenerationState::fail(std::string_view why) {
    if (failed) return;
    failed = true;
    failure = function_name.empty() ? fmt::format("function {}: {}", function_index, why)
                                    : fmt::format("{}: {}", function_name, why);
}

// Creates the label on first use, whether that is a call or the function's own start. A call can
// thus be emitted before its target is translated. The index must be below the function count,
// which both callers check.
jit::Label LiveGenerationState::entry_label(size_t index) {
    if (!entry_labels[index].valid()) entry_labels[index] = jit->new_label();
    return entry_labels[index];
}

namespace {

using State = LiveGenerationState;

// The JIT operand of an operand kind; an odd FPR's word view first loads
// the odd-register pointer into `odd_pointer`. None for the high-word views.
std::optional<Operand> operand(State& s, O kind, const InstructionOperands& ops, Reg odd_pointer) {
    switch (kind) {
        // Also used for outputs, where register 0 would give a constant; callers have dropped
        // those writes already.
        case O::Rd: case O::Rs: case O::Rt: return gpr_read(gpr_of(kind, ops));
        case O::FdW: case O::FsW: case O::FtW: {
            const uint32_t fpr = fpr_of(kind, ops);
            if (fpr % 2 == 0) return fpr_slot(fpr);
            // This emits a load, so `odd_pointer` must not hold a live value at this point. It is
            // also why outputs are resolved late, after calls and address computations.
            s.jit->mov(Mov::U64, reg(odd_pointer), mem(Reg::S1, f_odd_offset));
            // The odd register's word is found from the even register below it: register 5 gives a
            // displacement of 8 * 4 = 32 from the pointer in ctx.
            return mem(odd_pointer, int32_t(8 * (fpr - 1)));
        }
        // The caller must test the optional and return, as the failure alone does not end its
        // work.
        case O::FdWHi: case O::FsWHi: case O::FtWHi:
            s.fail(fmt::format("operand {} has no native form", name_of(kind)));
            return std::nullopt;
        // Zero-extended, so 0xFFFC stays 65532. The signed form below turns the same bits into -4.
        case O::ImmU16: return imm(ops.imm16);
        case O::ImmS16: return imm(int16_t(ops.imm16));
        case O::Sa: return imm(ops.sa);
        // The doubleword shifts by 32 to 63 encode only the part above 32: a field of 4 means a
        // shift by 36.
        case O::Sa32: return imm(ops.sa + 32);
        case O::FpuCondition: return reg(Reg::S2);
        case O::Hi: return reg(Reg::S3);
        case O::Lo: return reg(Reg::S4);
        case O::Zero: return imm(0);
        // The slot is the same for the single, double and 64-bit integer views. How many bytes are
        // touched depends on the type given to the instruction.
        default: return fpr_slot(fpr_of(kind, ops));  // the FPR views of 32 and 64 bits
    }
}

// `dst` = the relocation target's address as the code runs: its section's
// load address (sign-extended) plus the offset.
bool load_relocated_address(State& s, const InstructionOperands& ops, Reg dst) {
    // Symbols of the reference context and sections of the code's own module have separate address
    // tables, and either pointer may be null.
    const int32_t* table = ops.reloc_references_symbol ? s.inputs.reference_section_addresses
                                                       : s.inputs.local_section_addresses;
    if (table == nullptr) {
        s.fail(ops.reloc_references_symbol ? "no game section addresses for a relocation"
                                           : "no section addresses for a relocation");
        return false;
    }
    // Reads the table entry when the generated code runs, not now, so a section may be given its
    // address later. The table has to stay at the same place for as long as the code can run. The
    // sign extension turns 0x80200000 into 0xFFFFFFFF80200000, the form console addresses take in
    // registers.
    s.jit->mov(Mov::S32, reg(dst), abs(table + ops.reloc_section_index));
    // The offset is added in 64 bits after the sign extension; a zero offset costs no instruction.
    if (ops.reloc_section_offset != 0) s.jit->op2(Op2::Add, Width::W64, reg(dst), reg(dst), imm(ops.reloc_section_offset));
    return true;
}

// R0 = the LO16 part of a relocated address, standing in for an immediate.
bool relocated_low_half(State& s, const InstructionOperands& ops) {
    if (!load_relocated_address(s, ops, Reg::R0)) return false;
    // Sign-extended like the immediate it replaces. The LO16 value 0xA004 becomes -0x5FFC, and the
    // HI16 side in generate_unary_op makes up for the borrow.
    s.jit->mov(Mov::S16, reg(Reg::R0), reg(Reg::R0));
    return true;
}

// Console memory at a + b: R0 = a, with b folded into the displacement when
// it is a constant.
Operand memory_at(Compiler& j, Operand a, Operand b) {
    // Folds only constants that fit a signed 32-bit displacement. A load at sp + 16 copies sp to
    // R0 and returns S0 + R0 + 16, so R0 then holds the base and not the whole address. Callers
    // must use the returned operand, or add its displacement themselves.
    if (b.kind == Operand::Kind::Imm && b.value == int64_t(int32_t(b.value))) {
        j.mov(Mov::U64, reg(Reg::R0), a);
        return mem(Reg::S0, Reg::R0, 0, int32_t(b.value));
    }
    // `b` may be R0 itself, holding a relocated low half. Adding in a single step reads it before
    // R0 is overwritten.
    j.op2(Op2::Add, Width::W64, reg(Reg::R0), a, b);
    return memory_at_r0();
}

// Calls a runtime entry point; one left empty makes the operation fail
// rather than call through it.
template <typename F>
bool call_entry(State& s, F* function, Signature call, std::string_view what) {
    // Tested during generation, so the emitted call itself needs no null check.
    if (function == nullptr) {
        s.fail(fmt::format("{} without the runtime entry point", what));
        return false;
    }
    // The arguments must already be in R0, R1 and R2, in that order.
    s.jit->icall(address_of(function), call);
    return true;
}

// Loads the first two arguments of a translated function or runtime call. It overwrites R0 and R1,
// so a call target has to be moved elsewhere, such as to R3, beforehand.
void pass_rdram_and_ctx(Compiler& j) {
    // Takes off the bias, because callees expect plain rdram; a generated callee adds the bias
    // again at its own start.
    j.op2(Op2::Add, Width::W64, reg(Reg::R0), reg(Reg::S0), imm(-memory_bias));
    j.mov(Mov::U64, reg(Reg::R1), reg(Reg::S1));
}

void call_hook(State& s, size_t slot) {
    pass_rdram_and_ctx(*s.jit);
    // The hook's slot number is the third argument, after rdram and ctx.
    s.jit->mov(Mov::U64, reg(Reg::R2), imm(int64_t(slot)));
    call_entry(s, s.inputs.run_hook, signature(Arg::None, Arg::Word, Arg::Word, Arg::Word), "a hook");
}

// The same comparison needs different host conditions by signedness: -1 is less than 1 when
// signed, but as an unsigned value it is the largest there is. Equality has no such split. The
// default stands for GreaterEqual, so pass integer comparisons only.
Cond integer_condition(Bk kind, bool is_signed) {
    switch (kind) {
        case Bk::Equal: return Cond::Equal;
        case Bk::NotEqual: return Cond::NotEqual;
        case Bk::Less: return is_signed ? Cond::Less : Cond::Below;
        case Bk::LessEqual: return is_signed ? Cond::LessEqual : Cond::BelowEqual;
        case Bk::Greater: return is_signed ? Cond::Greater : Cond::Above;
        default: return is_signed ? Cond::GreaterEqual : Cond::AboveEqual;
    }
}

// Lets a branch skip its block when the condition does not hold. It covers the conditions
// integer_condition returns, with the default standing for BelowEqual. Float conditions don't
// belong here, since a NaN makes both a less-than and a greater-or-equal false.
Cond inverse(Cond cond) {
    switch (cond) {
        case Cond::Equal: return Cond::NotEqual;
        case Cond::NotEqual: return Cond::Equal;
        case Cond::Less: return Cond::GreaterEqual;
        case Cond::GreaterEqual: return Cond::Less;
        case Cond::Greater: return Cond::LessEqual;
        case Cond::LessEqual: return Cond::Greater;
        case Cond::Below: return Cond::AboveEqual;
        case Cond::AboveEqual: return Cond::Below;
        case Cond::Above: return Cond::BelowEqual;
        default: return Cond::Above;
    }
}

// For the operations that act on all 64 bits; the default stands for Sra64, so the caller's case
// list must match this one.
Op2 whole_register_op(Bk kind) {
    switch (kind) {
        case Bk::Add64: return Op2::Add;
        case Bk::Sub64: return Op2::Sub;
        case Bk::And: return Op2::And;
        case Bk::Or: return Op2::Or;
        case Bk::Xor: return Op2::Xor;
        case Bk::Sll64: return Op2::Shl;
        case Bk::Srl64: return Op2::Lshr;
        default: return Op2::Ashr;
    }
}

// The host compare of a float compare kind and the condition its flag reads.
struct FloatCompare {
    // Given to fcompare, while the condition goes to set_flag; both must come from the same entry.
    FType type;
    Cond cond;
};
// The unordered kinds also hold when either input is a NaN, and the plain ones do not. Comparing
// 1.0 with a NaN for less-than gives 0, and for unordered-or-less gives 1.
FloatCompare float_compare(Bk kind) {
    switch (kind) {
        case Bk::EqualS: return {FType::F32, Cond::FEqual};
        case Bk::LessS: return {FType::F32, Cond::FLess};
        case Bk::LessEqualS: return {FType::F32, Cond::FLessEqual};
        case Bk::EqualD: return {FType::F64, Cond::FEqual};
        case Bk::LessD: return {FType::F64, Cond::FLess};
        case Bk::LessEqualD: return {FType::F64, Cond::FLessEqual};
        case Bk::UnorderedS: return {FType::F32, Cond::FUnordered};
        case Bk::UnorderedEqualS: return {FType::F32, Cond::FUnorderedOrEqual};
        case Bk::UnorderedLessS: return {FType::F32, Cond::FUnorderedOrLess};
        case Bk::UnorderedLessEqualS: return {FType::F32, Cond::FUnorderedOrLessEqual};
        case Bk::UnorderedD: return {FType::F64, Cond::FUnordered};
        case Bk::UnorderedEqualD: return {FType::F64, Cond::FUnorderedOrEqual};
        case Bk::UnorderedLessD: return {FType::F64, Cond::FUnorderedOrLess};
        default: return {FType::F64, Cond::FUnorderedOrLessEqual};  // UnorderedLessEqualD
    }
}

// Relies on the integer comparisons being declared in one run from Equal to GreaterEqual. An
// enumerator placed among them would be accepted as a comparison.
bool is_integer_comparison(Bk kind) { return kind >= Bk::Equal && kind <= Bk::GreaterEqual; }
// Relies on the loads being one run too, from Load64 to Load32Right.
bool is_load(Bk kind) { return kind >= Bk::Load64 && kind <= Bk::Load32Right; }

// ldl, ldr, lwl, lwr: merge the bytes of the aligned unit that the address
// selects into one end of the output's old value. R0 holds the address.
void unaligned_load(Compiler& j, Bk kind, Operand out) {
    const bool word = kind == Bk::Load32Left || kind == Bk::Load32Right;
    const bool left = kind == Bk::Load32Left || kind == Bk::Load64Left;
    const int64_t last = word ? 3 : 7;
    const Op2 shift = left ? Op2::Shl : Op2::Lshr;
    const Operand r0 = reg(Reg::R0), r1 = reg(Reg::R1), r2 = reg(Reg::R2);
    // Splits the address into the byte position within the unit, in R1, and the aligned start, in
    // R0.
    j.op2(Op2::And, Width::W64, r1, r0, imm(last));
    j.op2(Op2::And, Width::W64, r0, r0, imm(~last));
    if (word) {
        j.mov(Mov::S32, r0, memory_at_r0());
    } else {
        // Memory holds each 32-bit word in host order, with the high word of a doubleword first. A
        // 64-bit host read therefore swaps the halves: 0x1122334455667788 reads as
        // 0x5566778811223344, and the rotation by 32 restores it.
        j.op2(Op2::Rotl, Width::W64, r0, memory_at_r0(), imm(32));
    }
    // The right forms count from the unit's last byte. For lwr at position 1 that gives 3 - 1 = 2
    // bytes, a shift by 16.
    if (!left) j.op2(Op2::Sub, Width::W64, r1, imm(last), r1);
    j.op2(Op2::Shl, Width::W64, r1, r1, imm(3));
    if (word) {
        // Shifting all ones like the data marks the bits that come from memory. With the word
        // 0xAABBCCDD, lwl at position 1 shifts by 8: the data is 0xBBCCDD00 and the mask
        // 0xFFFFFF00, so the lowest byte of the old value survives.
        j.op2(shift, Width::W32, r2, imm(0xFFFFFFFF), r1);
        // Extends the mask to the register's upper half. If bit 31 comes from memory, the upper
        // half is replaced by the sign; otherwise, as in an lwr with a nonzero shift, the old
        // upper half is kept.
        j.mov(Mov::S32, r2, r2);
    } else {
        j.op2(shift, Width::W64, r2, imm(-1), r1);
    }
    j.op2(shift, Width::W64, r0, r0, r1);
    // The 64-bit left shift pushed old bits into the upper half, so the sign has to be taken anew
    // from the new bit 31. The right forms need no such step, as the mask removes what they leave
    // there.
    if (kind == Bk::Load32Left) j.mov(Mov::S32, r0, r0);
    j.op2(Op2::And, Width::W64, r0, r0, r2);
    j.op2(Op2::Xor, Width::W64, r2, r2, imm(-1));
    // The old output is read only here, and the address was taken into R0 earlier. An instruction
    // whose base and target are the same register therefore works.
    j.op2(Op2::And, Width::W64, r2, r2, out);
    j.op2(Op2::Or, Width::W64, out, r0, r2);
}

// sdl, sdr, swl, swr: replace the bytes of the aligned unit that the address
// selects with one end of the value. R0 holds the address.
void unaligned_store(Compiler& j, StoreOpKind kind, Operand value) {
    const bool word = kind == StoreOpKind::Store32Left || kind == StoreOpKind::Store32Right;
    const bool left = kind == StoreOpKind::Store32Left || kind == StoreOpKind::Store64Left;
    const int64_t last = word ? 3 : 7;
    const Op2 shift = left ? Op2::Lshr : Op2::Shl;
    const Operand r0 = reg(Reg::R0), r1 = reg(Reg::R1), r2 = reg(Reg::R2), r3 = reg(Reg::R3);
    // Same split as in the load: byte position in R1, aligned start in R0. R0 must last until the
    // final write.
    j.op2(Op2::And, Width::W64, r1, r0, imm(last));
    j.op2(Op2::And, Width::W64, r0, r0, imm(~last));
    if (word) {
        j.mov(Mov::S32, r2, memory_at_r0());
    } else {
        // Brings the doubleword into register order so that it can be merged; the final write
        // rotates it back.
        j.op2(Op2::Rotl, Width::W64, r2, memory_at_r0(), imm(32));
    }
    if (!left) j.op2(Op2::Sub, Width::W64, r1, imm(last), r1);
    j.op2(Op2::Shl, Width::W64, r1, r1, imm(3));
    // The value is shifted before R1 turns from a shift count into the mask. For a word, bits from
    // the register's upper half can slide down here; the mask clears them afterwards.
    j.op2(shift, Width::W64, r3, value, r1);
    if (word) {
        // For swl at position 1 the shift is 8: the value 0x11223344 becomes 0x00112233 under the
        // mask 0x00FFFFFF. Over an old word of 0xAABBCCDD the result is 0xAA112233.
        j.op2(shift, Width::W32, r1, imm(0xFFFFFFFF), r1);
    } else {
        j.op2(shift, Width::W64, r1, imm(-1), r1);
    }
    j.op2(Op2::And, Width::W64, r3, r3, r1);
    j.op2(Op2::Xor, Width::W64, r1, r1, imm(-1));
    j.op2(Op2::And, Width::W64, r2, r2, r1);
    j.op2(Op2::Or, Width::W64, r3, r3, r2);
    if (word) {
        // Writes 32 bits only, so whatever the inverted mask let through in the upper half of R3
        // does not reach memory.
        j.mov(Mov::U32, memory_at_r0(), r3);
    } else {
        j.op2(Op2::Rotl, Width::W64, memory_at_r0(), r3, imm(32));
    }
}

}  // namespace

LiveGenerator::LiveGenerator(size_t function_count, const LiveGeneratorInputs& inputs)
    : state_(std::make_unique<LiveGenerationState>()) {
    // The address tables in the inputs are held as pointers, so they must outlive both the
    // generator and the code that reads them.
    state_->inputs = inputs;
    // One empty label per function; entry_label fills each in when it is first needed.
    state_->entry_labels.resize(function_count);
}

LiveGenerator::~LiveGenerator() = default;

bool LiveGenerator::failed() const { return state_->failed; }
const std::string& LiveGenerator::failure() const { return state_->failure; }

// All refusals come before the first instruction. After that the inputs are resolved, then any
// relocation, and the output last.
void LiveGenerator::generate_binary_op(const BinaryOp& op, const InstructionOperands& ops) {
    State& s = *state_;
    Compiler& j = *s.jit;
    const U m1 = op.inputs.modifiers[0], m2 = op.inputs.modifiers[1];
    const O o1 = op.inputs.operands[0], o2 = op.inputs.operands[1];
    // The accepted modifiers emit no code of their own. Signed on the first input matters only to
    // the integer comparisons, where it picks the signed conditions; the other operations get
    // their width from the chosen instruction.
    if (m1 != U::None && m1 != U::U32 && m1 != U::Signed && m1 != U::U64) {
        return s.fail("a binary operation's first input has an unsupported modifier");
    }
    if (m2 != U::None && m2 != U::Signed && m2 != U::U64 && m2 != U::Mask5 && m2 != U::Mask6) {
        return s.fail("a binary operation's second input has an unsupported modifier");
    }
    // The one exception is a 32-bit load into a float register, which writes the word view
    // directly.
    if (is_word_view(o1) || is_word_view(o2) || (is_word_view(op.output) && op.kind != Bk::Load32)) {
        return s.fail("a binary operation on a 32-bit register view");
    }
    if (op.kind == Bk::True) return s.fail("the operation True has no native form");
    // Type 6 is LO16. It may stand in only for the immediate of an add or a load, where the low
    // half is added as a signed number.
    if (ops.reloc_type != 0 &&
        (ops.reloc_type != 6 || !is_immediate(o2) ||
         (op.kind != Bk::Add32 && op.kind != Bk::Add64 && !is_load(op.kind)))) {
        return s.fail(fmt::format("relocation type {} on a binary operation", ops.reloc_type));
    }
    // Drops the whole operation, a load's memory access included.
    if (writes_gpr0(op.output, ops)) return;

    // Both inputs can name R1 as their pointer register because word views were refused as inputs
    // above, so neither loads it.
    const std::optional<Operand> a = operand(s, o1, ops, Reg::R1);
    std::optional<Operand> b = operand(s, o2, ops, Reg::R1);
    if (!a || !b) return;
    if (ops.reloc_type != 0) {
        if (!relocated_low_half(s, ops)) return;
        // From here on R0 is an input, so it has to be consumed by the first instruction that
        // writes R0.
        b = reg(Reg::R0);
    }
    // The output last: an odd word view loads its pointer into R1 here.
    auto output = [&] { return operand(s, op.output, ops, Reg::R1); };
    const Operand r0 = reg(Reg::R0);

    switch (op.kind) {
        case Bk::Add32:
        case Bk::Sub32:
            // Adds in 32 bits and sign-extends the result: 0x7FFFFFFF + 1 gives
            // 0xFFFFFFFF80000000.
            if (auto out = output()) j.op2(op.kind == Bk::Add32 ? Op2::Add : Op2::Sub, Width::W32S, *out, *a, *b);
            return;
        case Bk::Add64: case Bk::Sub64: case Bk::And: case Bk::Or: case Bk::Xor: case Bk::Sll64: case Bk::Srl64:
        case Bk::Sra64:
            if (auto out = output()) j.op2(whole_register_op(op.kind), Width::W64, *out, *a, *b);
            return;
        case Bk::AddS: case Bk::AddD: case Bk::SubS: case Bk::SubD: case Bk::MulS: case Bk::MulD: case Bk::DivS:
        case Bk::DivD: {
            // Uses the declaration order AddS, AddD, SubS, SubD and so on: singles are at even
            // distances from AddS and doubles at odd ones. MulD is at distance 5 and so is F64.
            // The operation is picked by the same order.
            const FType type = (uint32_t(op.kind) - uint32_t(Bk::AddS)) % 2 == 0 ? FType::F32 : FType::F64;
            const FOp2 operation = op.kind <= Bk::AddD   ? FOp2::Add
                                   : op.kind <= Bk::SubD ? FOp2::Sub
                                   : op.kind <= Bk::MulD ? FOp2::Mul
                                                         : FOp2::Div;
            if (auto out = output()) j.fop2(operation, type, *out, *a, *b);
            return;
        }
        case Bk::Nor:
            // The inverted OR takes two instructions, with R0 holding the result in between so
            // that the output is written once.
            j.op2(Op2::Or, Width::W64, r0, *a, *b);
            if (auto out = output()) j.op2(Op2::Xor, Width::W64, *out, r0, imm(-1));
            return;
        case Bk::Sll32:
        case Bk::Srl32:
            if (auto out = output()) j.op2(op.kind == Bk::Sll32 ? Op2::Shl : Op2::Lshr, Width::W32S, *out, *a, *b);
            return;
        case Bk::Sra32:
            // The whole register shifts, as the text's S32(SIGNED(a) >> b) does.
            if (b->kind == Operand::Kind::Imm) {
                // With 0x0000000180000000 shifted by 4, bit 32 moves down and the result is
                // 0x18000000. A 32-bit shift would instead fill with copies of bit 31.
                j.op2(Op2::Ashr, Width::W64, r0, *a, imm(b->value & 31));
            } else {
                // The count is masked by hand because a 64-bit host shift would use six bits of
                // it. A count of 33 must shift by 1.
                j.op2(Op2::And, Width::W32, r0, *b, imm(31));
                j.op2(Op2::Ashr, Width::W64, r0, *a, r0);
            }
            if (auto out = output()) j.widen(Mov::S32, *out, r0);
            return;
        case Bk::Equal: case Bk::NotEqual: case Bk::Less: case Bk::LessEqual: case Bk::Greater: case Bk::GreaterEqual:
            // Compares whole 64-bit registers. Resolving the output between the compare and
            // set_flag emits no code, because word views were refused, so the flags are still
            // intact when they are read.
            j.compare(Width::W64, *a, *b);
            if (auto out = output()) j.set_flag(integer_condition(op.kind, m1 == U::Signed), *out);
            return;
        case Bk::EqualS: case Bk::LessS: case Bk::LessEqualS: case Bk::EqualD: case Bk::LessD: case Bk::LessEqualD:
        case Bk::UnorderedS: case Bk::UnorderedEqualS: case Bk::UnorderedLessS: case Bk::UnorderedLessEqualS:
        case Bk::UnorderedD: case Bk::UnorderedEqualD: case Bk::UnorderedLessD: case Bk::UnorderedLessEqualD: {
            const FloatCompare compare = float_compare(op.kind);
            // The same order holds here: nothing may be emitted between the compare and set_flag
            // that changes the flags.
            j.fcompare(compare.type, *a, *b);
            if (auto out = output()) j.set_flag(compare.cond, *out);
            return;
        }
        case Bk::False:
            if (auto out = output()) j.mov(Mov::U64, *out, imm(0));
            return;
        default: break;
    }

    // Loads from console memory at a + b.
    switch (op.kind) {
        case Bk::Load64: {
            const Operand at = memory_at(j, *a, *b);
            // Swaps the two words of the doubleword into register order while loading.
            if (auto out = output()) j.op2(Op2::Rotl, Width::W64, *out, at, imm(32));
            return;
        }
        case Bk::Load32:
        case Bk::Load32U: {
            const Operand at = memory_at(j, *a, *b);
            const std::optional<Operand> out = output();
            if (!out) return;
            // A float register's word takes the raw 32 bits and nothing around them changes; a
            // general register is filled to 64 bits by sign or zero extension.
            if (is_word_view(op.output)) return j.mov(Mov::U32, *out, at);
            return j.widen(op.kind == Bk::Load32 ? Mov::S32 : Mov::U32, *out, at);
        }
        case Bk::Load16:
        case Bk::Load16U:
        case Bk::Load8:
        case Bk::Load8U: {
            const bool half = op.kind == Bk::Load16 || op.kind == Bk::Load16U;
            // In the declaration order of Load16, Load16U, Load8 and Load8U, which the subtraction
            // below indexes by.
            static constexpr Mov widths[] = {Mov::S16, Mov::U16, Mov::S8, Mov::U8};
            j.op2(Op2::Add, Width::W64, r0, *a, *b);
            // Words are in host order, so bytes and halves sit mirrored within each word: byte 1
            // is at 1 ^ 3 = 2, and the half at 0 is at 2. The XOR needs the finished sum, so the
            // displacement can't be folded. With base 1 and offset 1 the right place is 2 ^ 3 = 1,
            // while (1 ^ 3) + 1 would give 3.
            j.op2(Op2::Xor, Width::W64, r0, r0, imm(half ? 2 : 3));
            if (auto out = output()) j.widen(widths[uint32_t(op.kind) - uint32_t(Bk::Load16)], *out, memory_at_r0());
            return;
        }
        default:
            // The unaligned forms take their shift from the low address bits, so the full sum has
            // to be in R0.
            j.op2(Op2::Add, Width::W64, r0, *a, *b);
            if (auto out = output()) unaligned_load(j, op.kind, *out);
            return;
    }
}

void LiveGenerator::generate_unary_op(const UnaryOp& op, const InstructionOperands& ops) {
    State& s = *state_;
    Compiler& j = *s.jit;
    if (is_word_view(op.input) && is_word_view(op.output)) {
        return s.fail("a unary operation between two 32-bit register views");
    }
    // Type 5 is HI16 and is accepted only for lui with its plain 16-bit immediate.
    if (ops.reloc_type != 0 && (ops.reloc_type != 5 || op.kind != U::LuiShift || op.input != O::ImmU16)) {
        return s.fail(fmt::format("relocation type {} on a unary operation", ops.reloc_type));
    }
    switch (op.kind) {
        case U::U32: case U::Signed: case U::U64: case U::Mask5: case U::Mask6:
            return s.fail("a modifier used as a unary operation");
        case U::LuiShift:
            if (!is_immediate(op.input)) return s.fail("lui of a value that is not an immediate");
            break;
        default: break;
    }
    if (writes_gpr0(op.output, ops)) return;

    // An odd word view as input leaves its pointer in R2, so R2 must stay untouched until the
    // input has been read.
    const std::optional<Operand> in = operand(s, op.input, ops, Reg::R2);
    if (!in) return;
    // The output last: an odd word view loads its pointer into R2 here, after
    // any support call.
    auto output = [&] { return operand(s, op.output, ops, Reg::R2); };
    const Operand r0 = reg(Reg::R0);
    const FType in_type = is_single(op.input) ? FType::F32 : FType::F64;
    const FType out_type = is_single(op.output) ? FType::F32 : FType::F64;

    switch (op.kind) {
        case U::None:
            // A single or a word writes only its 32 bits, as the text's assignment does.
            if (auto out = output()) {
                j.mov(is_word_view(op.output) || is_single(op.output) ? Mov::U32 : Mov::U64, *out, *in);
            }
            return;
        case U::S32:
        case U::Int32:
            // The copy may bring along 32 bits that don't belong to a word view; widen uses the
            // low half only.
            j.mov(Mov::U64, r0, *in);
            if (auto out = output()) j.widen(Mov::S32, *out, r0);
            return;
        case U::LuiShift:
            if (ops.reloc_type == 5) {
                // The HI16 part: adding the sign-extended LO16 part gives the address.
                if (!load_relocated_address(s, ops, Reg::R0)) return;
                j.mov(Mov::S16, reg(Reg::R1), r0);
                // Takes off the signed low half, so that the later add or load puts it back. For
                // 0x8012A004 the low half is -0x5FFC, giving 0x80130000 here, and 0x80130000 -
                // 0x5FFC is the address again.
                j.op2(Op2::Sub, Width::W64, r0, r0, reg(Reg::R1));
                if (auto out = output()) j.mov(Mov::U64, *out, r0);
            } else if (auto out = output()) {
                // Shifts as unsigned and then sign-extends from 32 bits: 0x8012 gives
                // 0xFFFFFFFF80120000.
                j.mov(Mov::U64, *out, imm(int32_t(uint32_t(in->value) << 16)));
            }
            return;
        case U::NegS: case U::NegD: case U::AbsS: case U::AbsD:
            if (auto out = output()) {
                j.fop1(op.kind == U::NegS || op.kind == U::NegD ? FOp1::Neg : FOp1::Abs, in_type, *out, *in);
            }
            return;
        case U::SqrtS:
        case U::SqrtD: {
            const bool single = op.kind == U::SqrtS;
            const Arg arg = single ? Arg::F32 : Arg::F64;
            // The argument enters the call in FR0 and the result comes back there. The output is
            // resolved only after the call, as the call may overwrite R2.
            j.fop1(FOp1::Mov, in_type, freg(FReg::FR0), *in);
            j.icall(single ? address_of(sqrt_s) : address_of(sqrt_d), signature(arg, arg));
            if (auto out = output()) j.fop1(FOp1::Mov, out_type, *out, freg(FReg::FR0));
            return;
        }
        case U::CvtSW: case U::CvtDW:
            if (auto out = output()) j.convert(Conv::FromS32, out_type, *out, *in);
            return;
        case U::CvtSL: case U::CvtDL:
            if (auto out = output()) j.convert(Conv::FromS64, out_type, *out, *in);
            return;
        case U::CvtDS:
            if (auto out = output()) j.convert(Conv::FromF32, FType::F64, *out, *in);
            return;
        case U::CvtSD:
            if (auto out = output()) j.convert(Conv::FromF64, FType::F32, *out, *in);
            return;
        case U::TruncWS: case U::TruncWD:
            // Truncation does not depend on the rounding mode, so it is done inline without a
            // support call.
            if (auto out = output()) j.convert(Conv::TruncToS32, in_type, *out, *in);
            return;
        default: break;
    }

    const std::optional<SupportCall> call = support_call(op.kind);
    if (!call) return s.fail("a unary operation without a native form");
    // The input has to reach FR0 before the call, while its pointer in R2 is still good.
    j.fop1(FOp1::Mov, call->input, freg(FReg::FR0), *in);
    j.icall(call->function, signature(Arg::Word, call->input == FType::F32 ? Arg::F32 : Arg::F64));
    const std::optional<Operand> out = output();
    if (!out) return;
    // A 64-bit result is stored whole. A word result is sign-extended when it goes to a register,
    // but goes to a float register as just 32 bits, leaving the neighbouring half alone.
    if (call->wide) {
        j.mov(Mov::U64, *out, r0);
    } else if (out->kind == Operand::Kind::Reg || is_gpr_operand(op.output)) {
        j.widen(Mov::S32, *out, r0);
    } else {
        j.mov(Mov::U32, *out, r0);
    }
}

void LiveGenerator::generate_store_op(const StoreOp& op, const InstructionOperands& ops) {
    State& s = *state_;
    Compiler& j = *s.jit;
    // Relies on StoreFpr32 being the last enumerator; a store kind added after it is refused until
    // this test changes.
    if (uint32_t(op.kind) > uint32_t(StoreOpKind::StoreFpr32)) return s.fail("an unknown store kind");
    if (ops.reloc_type != 0 && ops.reloc_type != 6) {
        return s.fail(fmt::format("relocation type {} on a store", ops.reloc_type));
    }
    const Operand r0 = reg(Reg::R0);
    // Right for the relocated path, where R0 gets the full address. The other path replaces it
    // with an operand that may carry a displacement.
    Operand at = memory_at_r0();
    if (ops.reloc_type == 6) {
        if (!relocated_low_half(s, ops)) return;
        // R0 holds the signed low half here, and adding the base register completes the address.
        j.op2(Op2::Add, Width::W64, r0, r0, gpr_read(ops.rs));
    } else {
        at = memory_at(j, gpr_read(ops.rs), imm(int16_t(ops.imm16)));
    }
    const std::optional<Operand> value = operand(s, op.value, ops, Reg::R1);
    if (!value) return;
    switch (op.kind) {
        case StoreOpKind::Store64:
        case StoreOpKind::StoreFpr64:
            // Swaps the words on the way to memory, matching the rotation in the 64-bit load.
            return j.op2(Op2::Rotl, Width::W64, at, *value, imm(32));
        case StoreOpKind::Store32:
        case StoreOpKind::StoreFpr32:
            return j.mov(Mov::U32, at, *value);
        default: break;
    }
    // The narrow and unaligned forms work on the whole address.
    if (at.value != 0) j.op2(Op2::Add, Width::W64, r0, r0, imm(at.value));
    switch (op.kind) {
        case StoreOpKind::Store16:
            // Mirrors the position within the word as the narrow loads do, so that a half or byte
            // is read back from where it was stored.
            j.op2(Op2::Xor, Width::W64, r0, r0, imm(2));
            return j.mov(Mov::U16, memory_at_r0(), *value);
        case StoreOpKind::Store8:
            j.op2(Op2::Xor, Width::W64, r0, r0, imm(3));
            return j.mov(Mov::U8, memory_at_r0(), *value);
        default:
            return unaligned_store(j, op.kind, *value);
    }
}

void LiveGenerator::generate_function_start(std::string_view function_name, size_t function_index) {
    State& s = *state_;
    if (s.spent) s.fail("translated after the output was finished");
    // Tested before the name below is replaced, so the message names the function that was left
    // open.
    if (s.in_function) s.fail("left unfinished");
    s.function_name = function_name;
    s.function_index = function_index;
    s.in_function = true;
    if (function_index >= s.entry_labels.size()) return s.fail("function index out of range");
    const jit::Label entry = s.entry_label(function_index);
    // The label may exist already through an earlier call, but it is bound only once the function
    // has been generated.
    if (s.jit->is_bound(entry)) return s.fail("translated twice");
    s.jit->bind(entry);
    // Puts the two arguments, rdram and ctx, into S0 and S1, which the rest of the function relies
    // on.
    s.jit->enter(ArgsIn::Saved);
    // Must come before the hook, because call_hook takes the bias off again.
    s.jit->op2(Op2::Add, Width::W64, reg(Reg::S0), reg(Reg::S0), imm(memory_bias));
    auto hook = s.inputs.entry_func_hooks.find(function_index);
    if (hook != s.inputs.entry_func_hooks.end()) call_hook(s, hook->second);
}

void LiveGenerator::generate_function_end() {
    State& s = *state_;
    s.in_function = false;
    if (s.open_branch) s.fail("a branch block left open");
    // A goto may come before its label, so only here is it certain that a target is missing.
    for (const auto& [name, label] : s.labels) {
        if (!label.defined) s.fail(fmt::format("goto to {}, which is never defined", name));
    }
    // Tables wait until now because case labels usually follow the switch. Each target name is
    // swapped for its JIT label, in table order and with duplicates kept.
    for (State::PendingTable& table : s.tables) {
        State::ResolvedTable resolved;
        for (const std::string& name : table.entry_labels) {
            auto found = s.labels.find(name);
            if (found == s.labels.end() || !found->second.defined) {
                s.fail(fmt::format("jump table entry {} is never defined", name));
                break;
            }
            resolved.labels.push_back(found->second.label);
        }
        // The generated code already contains this array's address. Moving the pointer keeps the
        // array in place, whereas a copy would leave the code reading the old one.
        resolved.targets = std::move(table.targets);
        s.resolved_tables.push_back(std::move(resolved));
    }
    // Label names belong to a single function; leftovers would link the next function's gotos into
    // this one.
    s.tables.clear();
    s.labels.clear();
    s.open_branch.reset();
}

void LiveGenerator::generate_call_by_address(uint32_t address) {
    State& s = *state_;
    Compiler& j = *s.jit;
    // Looks the function up each time the call runs, not during generation.
    j.mov(Mov::U64, reg(Reg::R0), imm(address));
    if (!call_entry(s, s.inputs.get_function, signature(Arg::Word, Arg::Word), "a call by address")) return;
    // Saves the looked-up function, since the next line overwrites R0.
    j.mov(Mov::U64, reg(Reg::R3), reg(Reg::R0));
    pass_rdram_and_ctx(j);
    j.icall(reg(Reg::R3), signature(Arg::None, Arg::Word, Arg::Word));
}

void LiveGenerator::generate_call_by_register(uint32_t reg_number) {
    State& s = *state_;
    Compiler& j = *s.jit;
    // Passes the low 32 bits only: 0xFFFFFFFF80001000 becomes 0x80001000, the same form a call by
    // address uses.
    j.mov(Mov::U32, reg(Reg::R0), gpr_read(reg_number));
    if (!call_entry(s, s.inputs.get_function, signature(Arg::Word, Arg::Word), "a call by register")) return;
    j.mov(Mov::U64, reg(Reg::R3), reg(Reg::R0));
    pass_rdram_and_ctx(j);
    j.icall(reg(Reg::R3), signature(Arg::None, Arg::Word, Arg::Word));
}

void LiveGenerator::generate_call_reference_symbol(const Context&, uint16_t section_index, size_t symbol_index,
                                                   uint32_t target_offset) {
    State& s = *state_;
    pass_rdram_and_ctx(*s.jit);
    const Signature call = signature(Arg::None, Arg::Word, Arg::Word);
    if (section_index == IMPORT_SECTION) {
        // Records the patchable call with its symbol, so the loader can put in the real target.
        s.import_calls.emplace_back(symbol_index, s.jit->call_patchable(call, import_placeholder));
    } else {
        // Reference calls are recorded by section and offset instead, as their address follows
        // from where that section is loaded.
        s.reference_calls.push_back(
            {{section_index, target_offset}, s.jit->call_patchable(call, reference_placeholder)});
    }
}

void LiveGenerator::generate_call_function(const Context&, size_t function_index) {
    State& s = *state_;
    if (function_index >= s.entry_labels.size()) return s.fail("a call to a function index out of range");
    pass_rdram_and_ctx(*s.jit);
    // The target's label may still be unbound, which allows calls to later functions and
    // recursion.
    s.jit->call(s.entry_label(function_index), signature(Arg::None, Arg::Word, Arg::Word));
    // One entry per call, so a function called twice appears twice.
    s.called_functions.push_back(function_index);
}

void LiveGenerator::generate_call_named(std::string_view function_name) {
    state_->fail(fmt::format("a call by name ({}) has no native form", function_name));
}

void LiveGenerator::generate_goto(std::string_view label) {
    State& s = *state_;
    // Whichever comes first, the goto or the label, creates the entry and the other one finds it.
    // An entry made here stays undefined until generate_label binds it.
    auto [entry, inserted] = s.labels.try_emplace(std::string(label));
    if (inserted) entry->second.label = s.jit->new_label();
    s.jit->jump(entry->second.label);
}

void LiveGenerator::generate_label(std::string_view label) {
    State& s = *state_;
    auto [entry, inserted] = s.labels.try_emplace(std::string(label));
    if (inserted) entry->second.label = s.jit->new_label();
    if (entry->second.defined) return;  // a name keeps its first place
    entry->second.defined = true;
    s.jit->bind(entry->second.label);
}

// Emits nothing, because generate_switch works out the table's address itself.
void LiveGenerator::generate_jump_table_addend(const JumpTable&, uint32_t) {}

void LiveGenerator::generate_branch_condition(const BranchOp& op, const InstructionOperands& ops) {
    State& s = *state_;
    const U m1 = op.inputs.modifiers[0], m2 = op.inputs.modifiers[1];
    const O o1 = op.inputs.operands[0], o2 = op.inputs.operands[1];
    // There is room for one open block only, so each must be closed before the next one starts.
    if (s.open_branch) return s.fail("a branch block inside another");
    if (!is_integer_comparison(op.comparison)) return s.fail("a branch on an unsupported comparison");
    if ((m1 != U::None && m1 != U::Signed) || m2 != U::None) return s.fail("a branch with an unsupported modifier");
    if (is_word_view(o1) || is_word_view(o2)) return s.fail("a branch on a 32-bit register view");
    if (ops.reloc_type != 0) return s.fail("a relocation on a branch");
    const std::optional<Operand> a = operand(s, o1, ops, Reg::R1);
    const std::optional<Operand> b = operand(s, o2, ops, Reg::R1);
    if (!a || !b) return;
    const jit::Label past = s.jit->new_label();
    // Jumps past the block when the condition fails: a branch on equal emits a jump on not equal.
    // What is generated up to generate_branch_close runs only if the branch is taken.
    s.jit->cmp_jump(inverse(integer_condition(op.comparison, m1 == U::Signed)), Width::W64, *a, *b, past);
    s.open_branch = past;
}

void LiveGenerator::generate_branch_close() {
    State& s = *state_;
    if (!s.open_branch) return s.fail("a branch block closed that was never opened");
    // Binds the label the inverted jump goes to, so both paths meet here.
    s.jit->bind(*s.open_branch);
    s.open_branch.reset();
}

void LiveGenerator::generate_switch(const Context& context, const JumpTable& table, uint32_t reg_number) {
    State& s = *state_;
    Compiler& j = *s.jit;
    if (table.section_index >= context.sections.size()) return s.fail("a jump table in a section that does not exist");
    const Section& section = context.sections[table.section_index];
    const size_t count = table.targets.size();

    State::PendingTable pending;
    pending.entry_labels.reserve(count);
    // The names must be the ones generate_label gets for these addresses, as the table is resolved
    // by name at the function's end.
    for (uint32_t target : table.targets) pending.entry_labels.emplace_back(translation::code_label(target));
    // Holds native code addresses, one of 8 bytes for each console entry of 4. The contents are
    // filled in later, but the array's address is fixed from here on.
    pending.targets = std::make_unique<uint64_t[]>(count);

    const Operand r0 = reg(Reg::R0), r1 = reg(Reg::R1);
    // The table load became an address computation: R0 = the entry's address.
    j.mov(Mov::U64, r0, gpr_read(reg_number));
    if (!section.relocatable) {
        // The cast sign-extends the table's address to match the register: 0x80100000 is
        // subtracted as -0x7FF00000. R0 is then the byte offset into the table.
        j.op2(Op2::Sub, Width::W64, r0, r0, imm(int32_t(table.vram)));
    } else {
        size_t index = table.section_index;
        // With a mapping present, the context's section number is translated to the one the
        // address table uses; without it the number is used as it is.
        if (!s.inputs.game_section_indices.empty()) {
            if (index >= s.inputs.game_section_indices.size()) return s.fail("a jump table's section has no index");
            index = uint16_t(s.inputs.game_section_indices[index]);
        }
        if (s.inputs.local_section_addresses == nullptr) return s.fail("no section addresses for a jump table");
        j.mov(Mov::S32, r1, abs(s.inputs.local_section_addresses + index));
        // The table's distance from its section's start is fixed, so adding it to the load address
        // read above gives the table's place at run time.
        j.op2(Op2::Add, Width::W64, r1, r1, imm(int64_t(table.vram) - int64_t(section.ram_address)));
        j.op2(Op2::Sub, Width::W64, r0, r0, r1);
    }
    const jit::Label out_of_bounds = j.new_label();
    // One unsigned test covers both ends, as an address below the table gives a huge offset. With
    // 5 entries the limit is 20, and offsets 0 to 16 pass.
    j.cmp_jump(Cond::AboveEqual, Width::W64, r0, imm(int64_t(4 * count)), out_of_bounds);
    // A function without a name is reported as func_XXXXXXXX.
    std::string name = s.function_name;
    if (name.empty() && s.function_index < context.functions.size()) {
        name = translation::display_name(context.functions[s.function_index]);
    }
    // Keeps the label with the name and addresses needed to report the failure. The label is not
    // bound here.
    s.switch_errors.push_back({std::move(name), table.jump_vram, table.vram, out_of_bounds});
    j.mov(Mov::U64, r1, imm(int64_t(reinterpret_cast<uintptr_t>(pending.targets.get()))));
    // The scale of 1 doubles the offset, from 4-byte console entries to 8-byte native ones: entry
    // 3 is at 12 in the console's table and at 24 here.
    j.mov(Mov::U64, r0, mem(Reg::R1, Reg::R0, 1));
    j.ijump(r0);
    s.tables.push_back(std::move(pending));
}

// Cases and the closing need no code, since the indirect jump goes straight to the labels of the
// targets.
void LiveGenerator::generate_switch_case(uint32_t, std::string_view) {}
void LiveGenerator::generate_switch_error(uint32_t, uint32_t) {}
void LiveGenerator::generate_switch_close() {}

void LiveGenerator::generate_return(const Context&, size_t function_index) {
    State& s = *state_;
    auto hook = s.inputs.return_func_hooks.find(function_index);
    // The hook runs before the frame is taken down, while S0 and S1 still hold rdram and ctx.
    if (hook != s.inputs.return_func_hooks.end()) call_hook(s, hook->second);
    s.jit->return_void();
}

void LiveGenerator::generate_fr_check(uint32_t) {}
void LiveGenerator::generate_nan_check(uint32_t, bool) {}

void LiveGenerator::generate_status_read(uint32_t reg_number) {
    State& s = *state_;
    // Has to be tested here, because the result is written through gpr_slot, which does not guard
    // register 0.
    if (reg_number == 0) return;
    s.jit->mov(Mov::U64, reg(Reg::R0), reg(Reg::S1));
    if (!call_entry(s, s.inputs.cop0_status_read, signature(Arg::Word, Arg::Word), "mfc0")) return;
    s.jit->mov(Mov::U64, gpr_slot(reg_number), reg(Reg::R0));
}

void LiveGenerator::generate_status_write(uint32_t reg_number) {
    State& s = *state_;
    s.jit->mov(Mov::U64, reg(Reg::R0), reg(Reg::S1));
    // Register 0 is a valid source and writes zero, so there is no early return as in the read.
    s.jit->mov(Mov::U64, reg(Reg::R1), gpr_read(reg_number));
    call_entry(s, s.inputs.cop0_status_write, signature(Arg::None, Arg::Word, Arg::Word), "mtc0");
}

void LiveGenerator::generate_fpu_control_read(uint32_t reg_number) {
    State& s = *state_;
    if (reg_number == 0) return;
    // The result is declared Int32 to match the function's return type, since all 64 bits of R0
    // are stored next.
    s.jit->icall(address_of(live_get_rounding_mode), signature(Arg::Int32));
    s.jit->mov(Mov::U64, gpr_slot(reg_number), reg(Reg::R0));
}

void LiveGenerator::generate_fpu_control_write(uint32_t reg_number) {
    State& s = *state_;
    // Passes only the low 32 bits, the width of the function's parameter.
    s.jit->mov(Mov::U32, reg(Reg::R0), gpr_read(reg_number));
    s.jit->icall(address_of(live_set_rounding_mode), signature(Arg::None, Arg::Word));
}

void LiveGenerator::generate_muldiv(InstructionId id, uint32_t rs, uint32_t rt) {
    using Id = InstructionId;
    Compiler& j = *state_->jit;
    const Operand r0 = reg(Reg::R0), r1 = reg(Reg::R1), hi = reg(Reg::S3), lo = reg(Reg::S4);
    switch (id) {
        case Id::cpu_mult:
        case Id::cpu_multu: {
            const Mov extend = id == Id::cpu_mult ? Mov::S32 : Mov::U32;
            // Both factors are extended to 64 bits, so the low 64 bits in R0 hold the full product
            // of two words.
            j.mov(extend, r0, gpr_read(rs));
            j.mov(extend, r1, gpr_read(rt));
            j.muldiv(id == Id::cpu_mult ? MulDiv::MulSigned : MulDiv::MulUnsigned, Width::W64);
            // Each half is kept sign-extended. For multu, 0xFFFFFFFF * 2 is 0x1FFFFFFFE, which
            // gives hi = 1 and lo = 0xFFFFFFFFFFFFFFFE.
            j.op2(Op2::Ashr, Width::W64, hi, r0, imm(32));
            j.mov(Mov::S32, lo, r0);
            return;
        }
        case Id::cpu_dmult:
        case Id::cpu_dmultu:
            j.mov(Mov::U64, r0, gpr_read(rs));
            j.mov(Mov::U64, r1, gpr_read(rt));
            j.muldiv(id == Id::cpu_dmult ? MulDiv::MulSigned : MulDiv::MulUnsigned, Width::W64);
            // The 128-bit product comes back with its high half in R1 and its low half in R0.
            j.mov(Mov::U64, hi, r1);
            j.mov(Mov::U64, lo, r0);
            return;
        case Id::cpu_div: case Id::cpu_divu: case Id::cpu_ddiv: case Id::cpu_ddivu: break;
        // Other instructions emit nothing and are not reported as a failure.
        default: return;
    }

    const bool word = id == Id::cpu_div || id == Id::cpu_divu;
    const bool is_signed = id == Id::cpu_div || id == Id::cpu_ddiv;
    const Mov extend = id == Id::cpu_div ? Mov::S32 : id == Id::cpu_divu ? Mov::U32 : Mov::U64;
    j.mov(extend, r0, gpr_read(rs));
    j.mov(extend, r1, gpr_read(rt));
    if (id == Id::cpu_ddiv) {
        // The most negative value over -1 would fault: over 1 it gives the
        // same quotient and remainder.
        const jit::Label fine = j.new_label();
        // Both tests must match before the divisor is changed; any other pair goes on to the
        // division as it is.
        j.cmp_jump(Cond::NotEqual, Width::W64, r1, imm(-1), fine);
        j.cmp_jump(Cond::NotEqual, Width::W64, r0, imm(INT64_MIN), fine);
        j.mov(Mov::U64, r1, imm(1));
        j.bind(fine);
    }
    const jit::Label by_zero = j.new_label(), done = j.new_label();
    // The host faults on a zero divisor, so this case has to leave before the division.
    j.cmp_jump(Cond::Equal, Width::W64, r1, imm(0), by_zero);
    // div divides in 64 bits, so its most negative value over -1 cannot fault.
    j.muldiv(is_signed ? MulDiv::DivModSigned : MulDiv::DivModUnsigned, id == Id::cpu_divu ? Width::W32 : Width::W64);
    // Word results are sign-extended even for divu: a quotient of 0x80000000 is kept as
    // 0xFFFFFFFF80000000. For div, -0x80000000 over -1 is 0x80000000 in 64 bits and ends up the
    // same way.
    const Mov result = word ? Mov::S32 : Mov::U64;
    // The division leaves the remainder in R1 and the quotient in R0.
    j.mov(result, hi, r1);
    j.mov(result, lo, r0);
    j.jump(done);

    // The processor's results for a zero divisor.
    j.bind(by_zero);
    // hi takes the dividend. lo is -1, except that a negative dividend in a signed division gives
    // 1: 7 over 0 leaves hi = 7 and lo = -1, and -7 over 0 leaves hi = -7 and lo = 1.
    j.mov(result, hi, r0);
    j.mov(Mov::U64, lo, imm(-1));
    if (is_signed) {
        // The 64-bit test is right for div too, because R0 was sign-extended when it was loaded.
        j.cmp_jump(Cond::GreaterEqual, Width::W64, r0, imm(0), done);
        j.mov(Mov::U64, lo, imm(1));
    }
    j.bind(done);
}

void LiveGenerator::generate_syscall(uint32_t vram) {
    State& s = *state_;
    pass_rdram_and_ctx(*s.jit);
    // The instruction's address is the third argument, set after rdram and ctx, which do not touch
    // R2.
    s.jit->mov(Mov::U64, reg(Reg::R2), imm(vram));
    call_entry(s, s.inputs.syscall_handler, signature(Arg::None, Arg::Word, Arg::Word, Arg::Word), "a syscall");
}

void LiveGenerator::generate_break(uint32_t vram) {
    State& s = *state_;
    // The handler takes only the address, so rdram and ctx are not passed.
    s.jit->mov(Mov::U64, reg(Reg::R0), imm(vram));
    call_entry(s, s.inputs.do_break, signature(Arg::None, Arg::Word), "a break");
}

void LiveGenerator::generate_pause_self() {
    State& s = *state_;
    // Only rdram is passed here, with the bias taken off as in pass_rdram_and_ctx.
    s.jit->op2(Op2::Add, Width::W64, reg(Reg::R0), reg(Reg::S0), imm(-memory_bias));
    call_entry(s, s.inputs.pause_self, signature(Arg::None, Arg::Word), "a jump to itself");
}

void LiveGenerator::generate_trigger_event(uint32_t event_index) {
    State& s = *state_;
    pass_rdram_and_ctx(*s.jit);
    // Event numbers count from the module's base, and the sum is cut to 32 bits before it is
    // passed.
    s.jit->mov(Mov::U64, reg(Reg::R2), imm(uint32_t(s.inputs.base_event_index + event_index)));
    call_entry(s, s.inputs.trigger_event, signature(Arg::None, Arg::Word, Arg::Word, Arg::Word), "an event");
}

void LiveGenerator::generate_comment(std::string_view) {}

// Instantiates the driver template for this generator, so that its code is produced here.
template bool drive_live_recompile<LiveGenerator>(LiveGenerator&, const Context&, size_t, std::ostream&,
                                                  StaticFunctionLists&, bool);

// The driver's result is returned unchanged. The generator keeps its state between calls, which
// lets functions translated one after another call each other through shared entry labels.
bool recompile_function_live(LiveGenerator& generator, const Context& context, size_t function_index,
                             std::ostream& text, StaticFunctionLists& static_functions, bool tag_reference_relocations) {
    return drive_live_recompile(generator, context, function_index, text, static_functions, tag_reference_relocations);
}

}  // namespace mipsrecomp
