#pragma once
// A small emitter for x86-64 code with a portable register model: four
// scratch registers R0-R3, five saved registers S0-S4 that survive calls, one
// float scratch register FR0. Code is laid out into executable memory in one
// block, which later stays patchable through the call slots it recorded.
//
// Every function has one frame shape (all saved registers kept, frame
// pointer chained, stack aligned for calls), described to the unwinder, so
// that a C++ exception thrown by a called helper passes through generated
// code to the C++ caller.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mipsrecomp::jit {

enum class Reg : uint8_t { R0, R1, R2, R3, S0, S1, S2, S3, S4 };
enum class FReg : uint8_t { FR0 };

// A register, an immediate, or memory at a register plus a constant, at the
// sum of two registers (the second scaled by 1 << shift) plus a constant, or
// at a constant address.
struct Operand {
    enum class Kind : uint8_t { Reg, FReg, Imm, Mem, MemIndex, Abs };
    Kind kind;
    Reg base = Reg::R0;
    Reg index = Reg::R0;
    uint8_t shift = 0;
    int64_t value = 0;  // immediate, displacement or absolute address
};

inline Operand reg(Reg r) { return {Operand::Kind::Reg, r}; }
inline Operand freg(FReg) { return {Operand::Kind::FReg}; }
inline Operand imm(int64_t value) { return {Operand::Kind::Imm, Reg::R0, Reg::R0, 0, value}; }
inline Operand mem(Reg base, int32_t displacement = 0) {
    return {Operand::Kind::Mem, base, Reg::R0, 0, displacement};
}
inline Operand mem(Reg base, Reg index, uint8_t shift = 0, int32_t displacement = 0) {
    return {Operand::Kind::MemIndex, base, index, shift, displacement};
}
inline Operand abs(const void* address) {
    return {Operand::Kind::Abs, Reg::R0, Reg::R0, 0, int64_t(reinterpret_cast<uintptr_t>(address))};
}

// Moves: the width read and, into a register, how it is extended. A memory
// destination takes the move's width.
enum class Mov : uint8_t { U64, S32, U32, S16, U16, S8, U8 };

// Two-operand integer operations; shifts and rotates mask their amount to the
// operation's width.
enum class Op2 : uint8_t { Add, Sub, And, Or, Xor, Shl, Lshr, Ashr, Rotl };
// W32S: a 32-bit operation whose result is sign-extended to 64 bits, and
// written whole to a memory destination.
enum class Width : uint8_t { W64, W32, W32S };

// R0:R1 = R0 * R1 (low half in R0, high half in R1), or R0 = R0 / R1 and
// R1 = R0 % R1. The caller keeps divisors non-zero (and the signed minimum
// over -1 away); other registers are preserved.
enum class MulDiv : uint8_t { MulSigned, MulUnsigned, DivModSigned, DivModUnsigned };

enum class Cond : uint8_t {
    Equal, NotEqual,
    Less, GreaterEqual, Greater, LessEqual,                          // signed
    Below, AboveEqual, Above, BelowEqual,                            // unsigned
    FEqual, FNotEqual, FLess, FGreaterEqual, FGreater, FLessEqual,   // ordered, after fcompare
    FUnordered, FOrdered,
    FUnorderedOrEqual, FUnorderedOrLess, FUnorderedOrLessEqual,      // also hold when a NaN is compared
};

enum class FType : uint8_t { F32, F64 };
enum class FOp1 : uint8_t { Mov, Neg, Abs };
enum class FOp2 : uint8_t { Add, Sub, Mul, Div };
// Conversions into the float type given, or truncating out of it.
enum class Conv : uint8_t { FromF32, FromF64, FromS32, FromS64, TruncToS32, TruncToS64 };

// Call signatures: integer arguments in R0, R1, R2 in order, a float argument
// in FR0; an integer result in R0 (Int32 sign-extended), a float in FR0.
// Calls clobber R0-R3 and FR0.
enum class Arg : uint8_t { None, Word, Int32, F32, F64 };
struct Signature {
    Arg result = Arg::None;
    Arg args[3] = {Arg::None, Arg::None, Arg::None};
};

// How the two pointer arguments of a generated function arrive.
enum class ArgsIn : uint8_t { Saved, Scratch };  // S0, S1 or R0, R1

struct Label {
    uint32_t id = 0xFFFFFFFF;
    bool valid() const { return id != 0xFFFFFFFF; }
};

// A call whose 64-bit target is rewritten in place after generation.
struct CallSlot {
    Label label;
};

// A block of generated code. Releasing it (or destroying it) returns the
// memory and withdraws its unwind information.
class Code {
public:
    Code() = default;
    Code(Code&& other) noexcept;
    Code& operator=(Code&& other) noexcept;
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    ~Code();

    explicit operator bool() const { return base_ != nullptr; }
    uint8_t* base() const { return base_; }
    size_t size() const { return size_; }
    // Executable address minus the address through which the block is written.
    intptr_t executable_offset() const { return executable_offset_; }
    void release();

private:
    friend class Compiler;
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    intptr_t executable_offset_ = 0;
    std::unique_ptr<uint32_t[]> unwind_info_;
};

// Writes a new 64-bit target into a call slot of generated code.
void set_call_target(uintptr_t slot_address, uint64_t target, intptr_t executable_offset);

// Bytes of executable memory currently handed out by the shared allocator.
size_t executable_memory_in_use();

class Compiler {
public:
    Compiler();
    ~Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // An operation the emitter cannot encode marks the compiler failed; code
    // emission goes on, but generate() then gives no code.
    bool failed() const;

    // Frame: saves S0-S4, takes two pointer arguments.
    void enter(ArgsIn args = ArgsIn::Saved);
    void return_void();

    void mov(Mov kind, Operand dst, Operand src);
    // src read at the width `kind` names and extended to 64 bits, written
    // whole to dst (a register or 64 bits of memory).
    void widen(Mov kind, Operand dst, Operand src);
    void op2(Op2 op, Width width, Operand dst, Operand a, Operand b);
    void muldiv(MulDiv op, Width width);
    // Sets the flags for the conditions that follow: integer conditions
    // after compare, float conditions after fcompare.
    void compare(Width width, Operand a, Operand b);
    void fcompare(FType type, Operand a, Operand b);
    void set_flag(Cond cond, Operand dst);  // dst = 1 when cond holds, else 0
    void select(Cond cond, Reg dst, Operand if_true, Reg if_false);

    void fop1(FOp1 op, FType type, Operand dst, Operand src);
    void fop2(FOp2 op, FType type, Operand dst, Operand a, Operand b);
    // From*: src (a float of the named type, or a signed integer operand)
    // into a float of `type` in dst. TruncTo*: a float of `type` in src
    // rounded toward zero into an integer dst (S32 sign-extended into a
    // register, 32 bits wide into memory).
    void convert(Conv conv, FType type, Operand dst, Operand src);

    Label new_label();
    void bind(Label label);
    bool is_bound(Label label) const;
    void jump(Label target);
    void jump_if(Cond cond, Label target);
    void cmp_jump(Cond cond, Width width, Operand a, Operand b, Label target);
    void ijump(Operand target);

    void call(Label target, Signature signature);
    CallSlot call_patchable(Signature signature, uint64_t placeholder);
    // Through a register, memory or constant address; a tail call releases
    // the frame first and the callee returns to this function's caller.
    void icall(Operand target, Signature signature, bool tail = false);

    // Lays out everything emitted into one executable block, once. Empty
    // when the compiler failed, a label used was never bound, or no memory
    // is left.
    Code generate();
    // After generate(): final addresses.
    uintptr_t label_address(Label label) const;
    uintptr_t slot_address(CallSlot slot) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mipsrecomp::jit
