/*
 * Records small functions with the jit Compiler, runs them on the host and checks what they leave
 * in a recomp_context and a 64-byte block of memory. A test emits operations after enter, calls
 * generate, and casts a bound label's address to a function pointer, which may be called as long
 * as the Code object holds the memory. Inside the generated code S0 holds rdram and S1 the
 * context, so inputs are put in context fields before the call and results are read from there
 * after it. Most tests go through build; those with several labels, patching or stubs drive a
 * Compiler themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "mipsrecomp/jit.h"
#include "recomp.h"

using namespace mipsrecomp::jit;

namespace {

// Context slots, addressed as generated code addresses them (S1 = ctx).
Operand gpr_slot(int n) { return mem(Reg::S1, 8 * n); }
// The 32 general registers take up 32 * 8 = 256 bytes at the start of the context, so f0 is at 256
// and f2 at 272. The offsets are plain numbers: a change to the field order of recomp_context has
// to be matched here.
Operand fpr_slot(int n) { return mem(Reg::S1, 256 + 8 * n); }

// A constant call target.
template <typename F>
Operand address_of(F* function) {
    // The function's type is lost here, so nothing checks that the signature given to icall fits
    // the function. The address becomes a constant in the generated code and holds for this
    // process only.
    return imm(int64_t(reinterpret_cast<uintptr_t>(function)));
}

// Builds one function of the translated shape around `body`, generates it
// and keeps the code alive for the test.
struct Built {
    Code code;
    // Points into the memory that code owns, and stays null when generation failed.
    recomp_func_t* func = nullptr;
    void operator()(uint8_t* rdram, recomp_context* ctx) const { func(rdram, ctx); }
};

// The label is bound before enter so that its address is the start of the prologue. The body adds
// just the middle part, as enter and return_void are emitted around it. label_address is asked for
// after generate has laid out the code and before the Compiler goes out of scope.
Built build(const std::function<void(Compiler&)>& body) {
    Compiler c;
    Label entry = c.new_label();
    c.bind(entry);
    c.enter();
    body(c);
    c.return_void();
    Built built;
    built.code = c.generate();
    // A fatal ASSERT cannot be used here, because it returns without a value and this function
    // returns a Built.
    EXPECT_TRUE(built.code) << "generation failed";
    if (built.code) built.func = reinterpret_cast<recomp_func_t*>(c.label_address(entry));
    return built;
}

// GoogleTest makes a new fixture object for each test, so ctx and memory start zeroed. Rows within
// one test share them, which is why some loops clear ctx themselves.
class Jit : public ::testing::Test {
protected:
    recomp_context ctx{};
    uint8_t memory[64]{};
    uint8_t* rdram = memory;
};


// The bytes are read in little-endian order, so the low four give 0x84838281. The sign bit is set
// at every width (0x81, 0x8281, 0x84838281), so a signed load that fails to extend, or an unsigned
// one that does, shows up.
TEST_F(Jit, LoadsExtendEveryWidth) {
    const uint8_t pattern[8] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0xF8};
    struct Case {
        Mov kind;
        uint64_t expected;
    };
    for (const Case& c : {Case{Mov::U64, 0xF887868584838281}, {Mov::S32, 0xFFFFFFFF84838281},
                          {Mov::U32, 0x0000000084838281}, {Mov::S16, 0xFFFFFFFFFFFF8281},
                          {Mov::U16, 0x0000000000008281}, {Mov::S8, 0xFFFFFFFFFFFFFF81}, {Mov::U8, 0x81}}) {
        SCOPED_TRACE(int(c.kind));
        // Needed for slot 3 below: a narrow move into memory leaves the upper bytes alone, and
        // they must read as zero rather than as the previous row's result.
        ctx = {};
        std::memcpy(memory + 8, pattern, 8);
        // Through a register, memory at base + index, and a constant address.
        Built f = build([&](Compiler& j) {
            j.mov(c.kind, reg(Reg::R0), mem(Reg::S0, 8));
            j.mov(Mov::U64, gpr_slot(2), reg(Reg::R0));
            j.mov(Mov::U64, reg(Reg::R1), imm(1));
            // The last argument is a shift applied to the index, so R1 = 1 gives 1 << 3 = 8 and
            // reaches the same bytes as the load above.
            j.mov(c.kind, gpr_slot(3), mem(Reg::S0, Reg::R1, 3));
            // The host address of the fixture's buffer is fixed in the code when it is built, so
            // the code is good only for this fixture object.
            j.mov(c.kind, reg(Reg::R2), abs(memory + 8));
            j.mov(Mov::U64, gpr_slot(4), reg(Reg::R2));
            j.mov(c.kind, reg(Reg::R3), imm(int64_t(0xF887868584838281)));
            j.mov(Mov::U64, gpr_slot(5), reg(Reg::R3));
        });
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, c.expected);
        EXPECT_EQ(ctx.r4, c.expected);
        EXPECT_EQ(ctx.r5, c.expected);
        // A memory destination takes the move's width only.
        uint64_t width_mask = c.kind == Mov::U64 ? ~0ull
                              : (c.kind == Mov::S32 || c.kind == Mov::U32) ? 0xFFFFFFFFull
                              : (c.kind == Mov::S16 || c.kind == Mov::U16) ? 0xFFFFull : 0xFFull;
        EXPECT_EQ(ctx.r3, c.expected & width_mask);
    }
}

TEST_F(Jit, StoresWriteOnlyTheirWidth) {
    for (Mov kind : {Mov::U8, Mov::U16, Mov::U32, Mov::U64}) {
        // The fill value makes a store that runs past its width visible in the neighbouring bytes
        // checked below.
        std::memset(memory, 0xAA, sizeof(memory));
        ctx.r4 = 0x1122334455667788;
        Built f = build([&](Compiler& j) {
            j.mov(Mov::U64, reg(Reg::R0), gpr_slot(4));
            j.mov(kind, mem(Reg::S0, 16), reg(Reg::R0));
            j.mov(kind, abs(memory + 32), imm(0x0102030405060708));
        });
        f(rdram, &ctx);
        size_t width = kind == Mov::U8 ? 1 : kind == Mov::U16 ? 2 : kind == Mov::U32 ? 4 : 8;
        // Both start at zero because memcpy fills just the low width bytes; for U16 the stored
        // bytes 88 77 read back as 0x7788.
        uint64_t stored = 0, constant = 0;
        std::memcpy(&stored, memory + 16, width);
        std::memcpy(&constant, memory + 32, width);
        // Width 8 is handled apart because shifting a 64-bit value by 64 is undefined in C++. For
        // width 2 the mask is (1 << 16) - 1 = 0xFFFF.
        EXPECT_EQ(stored, 0x1122334455667788 & (width == 8 ? ~0ull : (1ull << (8 * width)) - 1));
        EXPECT_EQ(constant, 0x0102030405060708 & (width == 8 ? ~0ull : (1ull << (8 * width)) - 1));
        EXPECT_EQ(memory[16 + width], 0xAA);
        EXPECT_EQ(memory[15], 0xAA);
    }
}

TEST_F(Jit, IntegerOperations) {
    struct Case {
        Op2 op;
        Width width;
        uint64_t a, b, expected;
    };
    // Shift amounts wrap at the operand size, so the W32S shift by 35 is a shift by 3: 0x10000000
    // becomes 0x80000000 and is then sign-extended. W32 looks at the low words alone, so
    // 0x100000000 - 1 gives 0xFFFFFFFF.
    const Case cases[] = {
        {Op2::Add, Width::W64, 0xFFFFFFFFFFFFFFFF, 2, 1},
        {Op2::Add, Width::W32, 0x7FFFFFFF, 1, 0x80000000},  // 32-bit: upper half clear
        {Op2::Sub, Width::W64, 1, 2, 0xFFFFFFFFFFFFFFFF},
        {Op2::Sub, Width::W32, 0x100000000, 1, 0xFFFFFFFF},
        {Op2::And, Width::W64, 0xF0F0F0F0F0F0F0F0, 0xFF00FF00FF00FF00, 0xF000F000F000F000},
        {Op2::Or, Width::W64, 0xF000000000000000, 0x0F, 0xF00000000000000F},
        {Op2::Xor, Width::W64, 0xFFFF0000FFFF0000, 0x123456789ABCDEF0, 0xEDCB56786543DEF0},
        {Op2::Shl, Width::W64, 1, 65, 2},  // amounts masked to the width
        {Op2::Shl, Width::W32, 1, 33, 2},
        {Op2::Shl, Width::W64, 1, 36, 0x1000000000},
        {Op2::Lshr, Width::W64, 0xFFFFFFFF80000000, 4, 0x0FFFFFFFF8000000},
        {Op2::Lshr, Width::W32, 0xFFFFFFFF80000000, 4, 0x08000000},
        {Op2::Ashr, Width::W64, 0xFFFFFFFF80000000, 4, 0xFFFFFFFFF8000000},
        {Op2::Ashr, Width::W32, 0x80000000, 4, 0xF8000000},
        {Op2::Rotl, Width::W64, 0x8000000000000001, 1, 3},
        // W32S: the 32-bit result sign-extended, written whole.
        {Op2::Add, Width::W32S, 0x7FFFFFFF, 1, 0xFFFFFFFF80000000},
        {Op2::Shl, Width::W32S, 0x10000000, 35, 0xFFFFFFFF80000000},
        {Op2::Lshr, Width::W32S, 0xFFFFFFFF80000000, 4, 0x08000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.op) << " width=" << int(c.width) << " b=" << c.b);
        ctx = {};  // a 32-bit result into memory writes one word
        ctx.r4 = c.a;
        ctx.r5 = c.b;
        // b from a register (shift through the count register), from an
        // immediate, and a 64-bit immediate that cannot be encoded inline.
        Built f = build([&](Compiler& j) {
            j.mov(Mov::U64, reg(Reg::R3), gpr_slot(5));
            // Source and destination are both in memory here, so the operation needs a working
            // register of its own, and a shift must also put its amount where the host expects it.
            // Slot 6 then shows that R3 still holds b.
            j.op2(c.op, c.width, gpr_slot(2), gpr_slot(4), reg(Reg::R3));
            j.mov(Mov::U64, gpr_slot(6), reg(Reg::R3));  // the count register survives
            j.op2(c.op, c.width, reg(Reg::R1), gpr_slot(4), imm(int64_t(c.b)));
            j.mov(Mov::U64, gpr_slot(3), reg(Reg::R1));
        });
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, c.expected);
        EXPECT_EQ(ctx.r3, c.expected);
        EXPECT_EQ(ctx.r6, c.b);
    }
    // A 64-bit immediate that does not fit 32 bits.
    ctx.r4 = 1;
    // 1 + 0x123456789 is 0x12345678A; a constant cut to its low word would give 0x2345678A.
    Built big = build([](Compiler& j) { j.op2(Op2::Add, Width::W64, gpr_slot(2), gpr_slot(4), imm(0x123456789)); });
    big(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x12345678Au);
}

// Unlike a narrow mov into memory, widen fills the whole slot. Slot 2 starts as all ones, so upper
// bytes left unwritten would spoil the U16 result 0x8281. The S8 value ~0 - 0x7E is
// 0xFFFFFFFFFFFFFF81.
TEST_F(Jit, WidenWritesTheWholeDestination) {
    for (auto [kind, expected] : {std::pair{Mov::S32, 0xFFFFFFFF84838281}, {Mov::U16, 0x8281}, {Mov::S8, ~0ull - 0x7E}}) {
        SCOPED_TRACE(int(kind));
        ctx = {};
        ctx.r2 = ~0ull;
        ctx.r4 = 0x1122334484838281;
        Built f = build([&](Compiler& j) {
            j.widen(kind, gpr_slot(2), gpr_slot(4));
            j.widen(kind, reg(Reg::R2), gpr_slot(4));
            j.mov(Mov::U64, gpr_slot(3), reg(Reg::R2));
        });
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, expected);
        EXPECT_EQ(ctx.r3, expected);
    }
}

// An operation reads a value the previous one just wrote without loading it
// again; a label in between (another way in) makes it load.
TEST_F(Jit, ValuesAreReadAgainAfterALabel) {
    ctx = {};
    Built f = build([](Compiler& j) {
        const Label again = j.new_label();
        j.mov(Mov::U64, gpr_slot(2), imm(5));
        // The first pass gets here with slot 2 at 5 and the second with 9. An add that reused the
        // remembered 5 would leave 6 in slot 3 after the second pass instead of 10.
        j.bind(again);
        j.op2(Op2::Add, Width::W64, gpr_slot(3), gpr_slot(2), imm(1));
        j.widen(Mov::S32, gpr_slot(5), gpr_slot(3));
        j.mov(Mov::U64, gpr_slot(2), imm(9));
        j.op2(Op2::Add, Width::W64, gpr_slot(4), gpr_slot(4), imm(1));
        // Slot 4 counts the passes from zero: it is 1 after the first, which jumps back, and 2
        // after the second, which falls through.
        j.cmp_jump(Cond::Less, Width::W64, gpr_slot(4), imm(2), again);
    });
    f(rdram, &ctx);
    EXPECT_EQ(ctx.r3, 10u);  // from slot 2 as the second pass found it
    EXPECT_EQ(ctx.r5, 10u);
    EXPECT_EQ(ctx.r4, 2u);
}

// muldiv takes its operands in R0 and R1 and leaves the low half or quotient in R0 and the high
// half or remainder in R1. Signed division truncates toward zero, so -7 / 2 gives -3 and remainder
// -1. The W32 results come back with a clear upper half.
TEST_F(Jit, FullWidthMultiplyAndDivide) {
    struct Case {
        MulDiv op;
        Width width;
        uint64_t a, b, r0, r1;
    };
    const Case cases[] = {
        {MulDiv::MulSigned, Width::W64, uint64_t(-3), 5, uint64_t(-15), ~0ull},
        {MulDiv::MulUnsigned, Width::W64, ~0ull, 2, ~0ull - 1, 1},
        {MulDiv::MulSigned, Width::W64, 0x7FFFFFFF, 2, 0xFFFFFFFE, 0},
        {MulDiv::MulUnsigned, Width::W64, 0x8000000000000000, 0x8000000000000000, 0, 0x4000000000000000},
        {MulDiv::DivModSigned, Width::W64, uint64_t(-7), 2, uint64_t(-3), uint64_t(-1)},
        {MulDiv::DivModUnsigned, Width::W64, ~0ull, 10, 0x1999999999999999, 5},
        {MulDiv::DivModSigned, Width::W32, 0xFFFFFFF9, 2, 0xFFFFFFFD, 0xFFFFFFFF},
        {MulDiv::DivModUnsigned, Width::W32, 0xFFFFFFF9, 2, 0x7FFFFFFC, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.op) << " " << c.a << " " << c.b);
        ctx.r4 = c.a;
        ctx.r5 = c.b;
        Built f = build([&](Compiler& j) {
            j.mov(Mov::U64, reg(Reg::R0), gpr_slot(4));
            j.mov(Mov::U64, reg(Reg::R1), gpr_slot(5));
            // Marker values in registers the operation is not given: if the host's multiply or
            // divide needs them internally, it has to put them back.
            j.mov(Mov::U64, reg(Reg::R2), imm(0x2222));
            j.mov(Mov::U64, reg(Reg::R3), imm(0x3333));
            j.muldiv(c.op, c.width);
            j.mov(Mov::U64, gpr_slot(2), reg(Reg::R0));
            j.mov(Mov::U64, gpr_slot(3), reg(Reg::R1));
            j.mov(Mov::U64, gpr_slot(6), reg(Reg::R2));
            j.mov(Mov::U64, gpr_slot(7), reg(Reg::R3));
        });
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, c.r0);
        EXPECT_EQ(ctx.r3, c.r1);
        EXPECT_EQ(ctx.r6, 0x2222u);  // other registers survive
        EXPECT_EQ(ctx.r7, 0x3333u);
    }
}

// Tries a condition in three ways: as a 0 or 1 in memory, as a choice between two values, and as a
// jump. The rows with -1 tell signed from unsigned, since all ones is less than 1 when signed and
// above it when unsigned.
TEST_F(Jit, ConditionsSetSelectAndBranch) {
    struct Case {
        Cond cond;
        Width width;
        uint64_t a, b;
        bool holds;
    };
    const uint64_t minus1 = ~0ull;
    const Case cases[] = {
        {Cond::Equal, Width::W64, 5, 5, true},
        {Cond::NotEqual, Width::W64, 5, 5, false},
        {Cond::Less, Width::W64, minus1, 1, true},
        {Cond::Below, Width::W64, minus1, 1, false},
        {Cond::GreaterEqual, Width::W64, 1, minus1, true},
        {Cond::AboveEqual, Width::W64, 1, minus1, false},
        {Cond::Greater, Width::W64, 2, 2, false},
        {Cond::LessEqual, Width::W64, 2, 2, true},
        {Cond::Above, Width::W64, minus1, 0, true},
        {Cond::BelowEqual, Width::W64, 0, 0, true},
        {Cond::Less, Width::W32, 0x1FFFFFFFF, 0, true},  // only the low words compare
        {Cond::Equal, Width::W32, 0x100000005, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.cond) << " " << c.a << " " << c.b);
        ctx.r4 = c.a;
        ctx.r5 = c.b;
        Built f = build([&](Compiler& j) {
            j.compare(c.width, gpr_slot(4), gpr_slot(5));
            j.set_flag(c.cond, gpr_slot(2));
            j.compare(c.width, gpr_slot(4), gpr_slot(5));
            // This move sits between the compare and the select that depends on it, so loading a
            // constant must not disturb the host's flags.
            j.mov(Mov::U64, reg(Reg::R1), imm(100));
            // The third argument is taken when the condition holds, giving 200, and the register
            // otherwise, giving 100.
            j.select(c.cond, Reg::R0, imm(200), Reg::R1);
            j.mov(Mov::U64, gpr_slot(3), reg(Reg::R0));
            Label skip = j.new_label();
            j.mov(Mov::U64, gpr_slot(6), imm(0));
            // cmp_jump does its own comparison, so no compare comes before it. When the jump is
            // taken the write of 1 is skipped and slot 6 keeps 0.
            j.cmp_jump(c.cond, c.width, gpr_slot(4), gpr_slot(5), skip);
            j.mov(Mov::U64, gpr_slot(6), imm(1));
            j.bind(skip);
        });
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, c.holds ? 1u : 0u);
        EXPECT_EQ(ctx.r3, c.holds ? 200u : 100u);
        EXPECT_EQ(ctx.r6, c.holds ? 0u : 1u);
    }
}

// Sums 10 + 9 + ... + 1 = 55. The counter is added before it is decremented and tested after that,
// so the body runs at least once and the start value must not be 0.
TEST_F(Jit, BackwardJumpsLoop) {
    ctx.r4 = 10;
    Built f = build([](Compiler& j) {
        j.mov(Mov::U64, reg(Reg::R0), imm(0));
        Label top = j.new_label();
        j.bind(top);
        j.op2(Op2::Add, Width::W64, reg(Reg::R0), reg(Reg::R0), gpr_slot(4));
        j.op2(Op2::Sub, Width::W64, gpr_slot(4), gpr_slot(4), imm(1));
        j.cmp_jump(Cond::NotEqual, Width::W64, gpr_slot(4), imm(0), top);
        j.mov(Mov::U64, gpr_slot(2), reg(Reg::R0));
    });
    f(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 55u);
}

TEST_F(Jit, FloatArithmetic) {
    ctx.f2.d = 6.0;
    ctx.f4.d = 1.5;
    ctx.f6.fl = 6.0f;
    ctx.f8.fl = 1.5f;
    struct Case {
        FOp2 op;
        double d;
        float s;
    };
    for (const Case& c : {Case{FOp2::Add, 7.5, 7.5f}, {FOp2::Sub, 4.5, 4.5f}, {FOp2::Mul, 9.0, 9.0f},
                          {FOp2::Div, 4.0, 4.0f}}) {
        Built f = build([&](Compiler& j) {
            j.fop2(c.op, FType::F64, fpr_slot(0), fpr_slot(2), fpr_slot(4));
            j.fop2(c.op, FType::F32, freg(FReg::FR0), fpr_slot(6), fpr_slot(8));
            j.fop1(FOp1::Mov, FType::F32, fpr_slot(10), freg(FReg::FR0));
        });
        // Presets the upper word of f10 so that the check below can tell a four-byte store from an
        // eight-byte one.
        ctx.f10.u64 = 0xDEADBEEF00000000;
        f(rdram, &ctx);
        EXPECT_EQ(ctx.f0.d, c.d);
        EXPECT_EQ(ctx.f10.fl, c.s);
        EXPECT_EQ(ctx.f10.u32h, 0xDEADBEEFu);  // a single writes only its word
    }

    // Negation and absolute value work on the sign bit: NaN keeps its payload.
    struct Sign {
        FOp1 op;
        uint64_t in, out;
    };
    // Negating zero must give -0, which a subtraction from zero would not: 0 - 0 is +0.
    for (const Sign& s : {Sign{FOp1::Neg, 0x0000000000000000, 0x8000000000000000},
                          {FOp1::Abs, 0xBFF0000000000000, 0x3FF0000000000000},
                          {FOp1::Neg, 0x7FF8000000000123, 0xFFF8000000000123},
                          {FOp1::Abs, 0xFFF8000000000123, 0x7FF8000000000123}}) {
        ctx.f2.u64 = s.in;
        // The upper word of each double pattern serves as the single, since both formats keep the
        // sign in the top bit: 0xBFF00000 becomes 0x3FF00000 under Abs.
        ctx.f6.u32l = uint32_t(s.in >> 32);
        Built f = build([&](Compiler& j) {
            j.fop1(s.op, FType::F64, fpr_slot(0), fpr_slot(2));
            j.fop1(s.op, FType::F32, fpr_slot(4), fpr_slot(6));
        });
        f(rdram, &ctx);
        EXPECT_EQ(ctx.f0.u64, s.out);
        EXPECT_EQ(ctx.f4.u32l, uint32_t(s.out >> 32));
    }
}

// Truncation drops the fraction toward zero, so -2.75 becomes -2 and 3.5 becomes 3. A 32-bit
// result is sign-extended in a register but takes one word in memory, where it leaves the preset
// upper half of f16 alone.
TEST_F(Jit, FloatConversions) {
    ctx.r4 = uint64_t(-7);
    ctx.f2.d = -2.75;
    ctx.f4.fl = 3.5f;
    ctx.f6.d = 1e20;
    Built f = build([](Compiler& j) {
        j.convert(Conv::FromS32, FType::F32, fpr_slot(8), gpr_slot(4));
        j.convert(Conv::FromS64, FType::F64, fpr_slot(10), gpr_slot(4));
        j.convert(Conv::FromF64, FType::F32, fpr_slot(12), fpr_slot(2));
        j.convert(Conv::FromF32, FType::F64, fpr_slot(14), fpr_slot(4));
        j.convert(Conv::TruncToS32, FType::F64, reg(Reg::R0), fpr_slot(2));  // sign-extended
        j.mov(Mov::U64, gpr_slot(2), reg(Reg::R0));
        j.convert(Conv::TruncToS64, FType::F32, gpr_slot(3), fpr_slot(4));
        j.convert(Conv::TruncToS32, FType::F64, fpr_slot(16), fpr_slot(2));  // into a word of memory
        j.convert(Conv::TruncToS32, FType::F64, gpr_slot(5), fpr_slot(6));   // out of range
    });
    ctx.f16.u64 = 0x1111111100000000;
    f(rdram, &ctx);
    EXPECT_EQ(ctx.f8.fl, -7.0f);
    EXPECT_EQ(ctx.f10.d, -7.0);
    EXPECT_EQ(ctx.f12.fl, -2.75f);
    EXPECT_EQ(ctx.f14.d, 3.5);
    EXPECT_EQ(ctx.r2, uint64_t(-2));
    EXPECT_EQ(ctx.r3, 3u);
    EXPECT_EQ(ctx.f16.u64, 0x11111111FFFFFFFE);
    // r5 was zero before the call, so its untouched upper word leaves exactly 0x80000000.
    EXPECT_EQ(ctx.r5, 0x80000000u);  // the host's integer indefinite, one word
}

TEST_F(Jit, FloatCompares) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Cond cond;
        double a, b;
        bool holds;
    };
    // With a NaN operand the plain relations are false, while FNotEqual, FUnordered and the
    // FUnorderedOr forms are true. A host compare may report equal and unordered through shared
    // flags, so the NaN rows matter as much as the numeric ones.
    const Case cases[] = {
        {Cond::FEqual, 1, 1, true},          {Cond::FEqual, nan, nan, false},
        {Cond::FNotEqual, 1, 2, true},       {Cond::FNotEqual, nan, 1, true},
        {Cond::FLess, 1, 2, true},           {Cond::FLess, 2, 1, false},
        {Cond::FLess, nan, 1, false},        {Cond::FLessEqual, 2, 2, true},
        {Cond::FLessEqual, 1, nan, false},   {Cond::FGreater, 2, 1, true},
        {Cond::FGreater, nan, 1, false},     {Cond::FGreaterEqual, 1, 1, true},
        {Cond::FGreaterEqual, nan, 1, false}, {Cond::FUnordered, nan, 1, true},
        {Cond::FUnordered, 1, 1, false},     {Cond::FOrdered, 1, 1, true},
        {Cond::FOrdered, 1, nan, false},
        {Cond::FUnorderedOrEqual, 1, 1, true},   {Cond::FUnorderedOrEqual, nan, 1, true},
        {Cond::FUnorderedOrEqual, 1, 2, false},  {Cond::FUnorderedOrLess, 1, 2, true},
        {Cond::FUnorderedOrLess, 1, nan, true},  {Cond::FUnorderedOrLess, 1, 1, false},
        {Cond::FUnorderedOrLessEqual, 2, 2, true}, {Cond::FUnorderedOrLessEqual, nan, nan, true},
        {Cond::FUnorderedOrLessEqual, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.cond) << " " << c.a << " " << c.b);
        ctx.f2.d = c.a;
        ctx.f4.d = c.b;
        // The numbers used are exact as singles and a NaN stays a NaN, so one expected result
        // serves both formats.
        ctx.f6.fl = float(c.a);
        ctx.f8.fl = float(c.b);
        Built f = build([&](Compiler& j) {
            j.fcompare(FType::F64, fpr_slot(2), fpr_slot(4));
            j.set_flag(c.cond, gpr_slot(2));
            j.fcompare(FType::F32, fpr_slot(6), fpr_slot(8));
            j.set_flag(c.cond, gpr_slot(3));
            j.fcompare(FType::F64, fpr_slot(2), fpr_slot(4));
            // Loading zero must leave the flags of the compare above intact; clearing the register
            // by an operation that sets flags would break the select that follows.
            j.mov(Mov::U64, reg(Reg::R1), imm(0));
            j.select(c.cond, Reg::R0, imm(1), Reg::R1);
            j.mov(Mov::U64, gpr_slot(4), reg(Reg::R0));
        });
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, c.holds ? 1u : 0u);
        EXPECT_EQ(ctx.r3, c.holds ? 1u : 0u);
        EXPECT_EQ(ctx.r4, c.holds ? 1u : 0u);
    }
}

float scale_float(float x) { return x * 4.0f; }
double add_half(double x) { return x + 0.5; }
// Combines the three arguments so that a wrong one changes the sum: 1 for a null rdram, plus 40
// from r4, plus -2 from the value, is 39.
int32_t sum_three(uint8_t* rdram, recomp_context* ctx, uint64_t value) {
    return int32_t(reinterpret_cast<uintptr_t>(rdram) == 0) + int32_t(ctx->r4) + int32_t(value);
}

TEST_F(Jit, CallsHostHelpers) {
    ctx.f12.fl = 2.5f;
    ctx.f14.d = 1.0;
    ctx.r4 = 40;
    Built f = build([](Compiler& j) {
        // FR0 carries the first float argument into a helper and also brings a float result back.
        j.fop1(FOp1::Mov, FType::F32, freg(FReg::FR0), fpr_slot(12));
        j.icall(address_of(&scale_float), {Arg::F32, {Arg::F32}});
        j.fop1(FOp1::Mov, FType::F32, fpr_slot(0), freg(FReg::FR0));
        j.fop1(FOp1::Mov, FType::F64, freg(FReg::FR0), fpr_slot(14));
        // This time the target is held in a register, the other form of operand icall is given
        // here.
        j.mov(Mov::U64, reg(Reg::R3), imm(int64_t(reinterpret_cast<uintptr_t>(&add_half))));
        j.icall(reg(Reg::R3), {Arg::F64, {Arg::F64}});
        j.fop1(FOp1::Mov, FType::F64, fpr_slot(2), freg(FReg::FR0));
        // Saved registers hold rdram and ctx across the calls.
        j.mov(Mov::U64, reg(Reg::R0), reg(Reg::S0));
        j.mov(Mov::U64, reg(Reg::R1), reg(Reg::S1));
        j.mov(Mov::U64, reg(Reg::R2), imm(-2));
        j.icall(address_of(&sum_three), {Arg::Int32, {Arg::Word, Arg::Word, Arg::Word}});
        j.mov(Mov::U64, gpr_slot(2), reg(Reg::R0));
    });
    // rdram may be null because the generated code passes it on without reading through it.
    f(nullptr, &ctx);
    EXPECT_EQ(ctx.f0.fl, 10.0f);
    EXPECT_EQ(ctx.f2.d, 1.5);
    EXPECT_EQ(ctx.r2, 39u);
}

void mark_a(uint8_t*, recomp_context* ctx) { ctx->r2 = 0xA; }
void mark_b(uint8_t*, recomp_context* ctx) { ctx->r2 = 0xB; }

TEST_F(Jit, PatchableCallTakesTheLastTarget) {
    Compiler j;
    Label entry = j.new_label();
    j.bind(entry);
    j.enter();
    j.mov(Mov::U64, reg(Reg::R0), reg(Reg::S0));
    j.mov(Mov::U64, reg(Reg::R1), reg(Reg::S1));
    // The call is emitted with an all-ones placeholder as its target, so a real target has to be
    // set before the function is run.
    CallSlot slot = j.call_patchable({Arg::None, {Arg::Word, Arg::Word}}, ~0ull);
    j.return_void();
    Code code = j.generate();
    ASSERT_TRUE(code);
    auto* f = reinterpret_cast<recomp_func_t*>(j.label_address(entry));
    // The slot's address is known after generate. The eight bytes there are copied out with
    // memcpy, which makes no assumption about alignment.
    uintptr_t where = j.slot_address(slot);
    uint64_t placeholder;
    std::memcpy(&placeholder, reinterpret_cast<void*>(where), 8);
    EXPECT_EQ(placeholder, ~0ull);

    set_call_target(where, reinterpret_cast<uint64_t>(&mark_a), code.executable_offset());
    f(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0xAu);
    // The same function pointer is used after the second patch, so a new target takes effect
    // without generating the code again.
    set_call_target(where, reinterpret_cast<uint64_t>(&mark_b), code.executable_offset());
    f(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0xBu);
}

TEST_F(Jit, JumpTableOfLabelAddresses) {
    // The table has its full size before the code is recorded because its data address becomes a
    // constant in that code; growing the vector later could move it. The entries are filled in
    // after generate, when the labels have addresses.
    std::vector<uint64_t> table(3);
    Compiler j;
    Label entry = j.new_label(), done = j.new_label();
    Label cases[3] = {j.new_label(), j.new_label(), j.new_label()};
    j.bind(entry);
    j.enter();
    j.mov(Mov::U64, reg(Reg::R0), gpr_slot(4));
    j.mov(Mov::U64, reg(Reg::R1), imm(int64_t(reinterpret_cast<uintptr_t>(table.data()))));
    // Jumps to the address stored at R1 + (R0 << 3), that is table[r4]. There is no range check,
    // so the index must be 0, 1 or 2.
    j.ijump(mem(Reg::R1, Reg::R0, 3));
    for (int i = 0; i < 3; i++) {
        j.bind(cases[i]);
        j.mov(Mov::U64, gpr_slot(2), imm(100 + i));
        // Without this jump the first case would run on through the next two and leave 102 in slot
        // 2.
        j.jump(done);
    }
    j.bind(done);
    j.return_void();
    Code code = j.generate();
    ASSERT_TRUE(code);
    for (int i = 0; i < 3; i++) table[i] = j.label_address(cases[i]);
    auto* f = reinterpret_cast<recomp_func_t*>(j.label_address(entry));
    for (uint64_t i : {2u, 0u, 1u}) {
        ctx.r4 = i;
        f(rdram, &ctx);
        EXPECT_EQ(ctx.r2, 100 + i);
    }
}

void take_value(uint8_t* rdram, recomp_context* ctx, uint64_t value) {
    ctx->r2 = value;
    ctx->r3 = reinterpret_cast<uintptr_t>(rdram);
}

// Rdram and ctx are not moved before the call, since ArgsIn::Scratch leaves them in the scratch
// registers where they arrived; the stub just adds the third argument in R2. The true passed to
// icall makes the call the end of the function, so no return_void follows, and take_value returns
// straight to the test.
TEST_F(Jit, StubPassesItsValueAndReturnsToTheCaller) {
    Compiler j;
    Label entry = j.new_label();
    j.bind(entry);
    j.enter(ArgsIn::Scratch);
    j.mov(Mov::U64, reg(Reg::R2), imm(0x1234));
    j.icall(address_of(&take_value), {Arg::None, {Arg::Word, Arg::Word, Arg::Word}}, true);
    Code code = j.generate();
    ASSERT_TRUE(code);
    auto* stub = reinterpret_cast<recomp_func_t*>(j.label_address(entry));
    stub(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x1234u);
    EXPECT_EQ(ctx.r3, reinterpret_cast<uintptr_t>(rdram));
}

TEST_F(Jit, ReleaseReturnsTheMemory) {
    // The baseline is taken first and compared again at the end, so no other Code object may be
    // created or released in between.
    size_t before = executable_memory_in_use();
    Built f = build([](Compiler& j) {
        for (int i = 0; i < 200; i++) j.mov(Mov::U64, gpr_slot(2), imm(i));
    });
    EXPECT_GT(executable_memory_in_use(), before);
    // Ownership passes to moved and f.code becomes empty. f.func still holds the old address and
    // must not be called once moved is released.
    Code moved = std::move(f.code);
    EXPECT_FALSE(f.code);
    moved.release();
    EXPECT_FALSE(moved);
    EXPECT_EQ(executable_memory_in_use(), before);
}

TEST_F(Jit, UnusableCodeIsNotGenerated) {
    {
        Compiler j;
        j.enter();
        j.return_void();
        Code first = j.generate();
        EXPECT_TRUE(first);
        EXPECT_FALSE(j.generate());  // a compiler lays out its code once
    }
    {
        Compiler j;
        j.enter();
        // The jump is accepted while recording; the missing target comes to light in generate,
        // which then returns an empty Code.
        j.jump(j.new_label());  // never bound
        j.return_void();
        EXPECT_FALSE(j.generate());
    }
    {
        Compiler j;
        j.enter();
        j.fop2(FOp2::Add, FType::F32, fpr_slot(0), imm(1), fpr_slot(2));  // floats have no immediates
        j.return_void();
        // A bad operand is noted at once, before generate, and later operations such as
        // return_void can still be recorded.
        EXPECT_TRUE(j.failed());
        EXPECT_FALSE(j.generate());
    }
}

// A type of its own, so that the catch in the test cannot be satisfied by some other
// runtime_error.
struct HelperError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void throw_from_helper(uint8_t*, recomp_context* ctx) {
    // Set before the throw so that the test can tell the helper was really reached.
    ctx->r2 = 1;
    throw HelperError("thrown by a helper");
}

TEST_F(Jit, ExceptionFromAHelperReachesTheCaller) {
    // outer calls inner directly; inner calls the throwing helper; both
    // frames are generated code and the exception passes through them.
    Compiler j;
    Label outer = j.new_label(), inner = j.new_label();
    j.bind(inner);
    j.enter();
    j.mov(Mov::U64, reg(Reg::S2), imm(0x5555));  // clobbered saved registers come back
    j.mov(Mov::U64, reg(Reg::R0), reg(Reg::S0));
    j.mov(Mov::U64, reg(Reg::R1), reg(Reg::S1));
    j.icall(address_of(&throw_from_helper), {Arg::None, {Arg::Word, Arg::Word}});
    j.mov(Mov::U64, gpr_slot(3), imm(1));  // never reached
    j.return_void();
    j.bind(outer);
    j.enter();
    j.mov(Mov::U64, reg(Reg::R0), reg(Reg::S0));
    j.mov(Mov::U64, reg(Reg::R1), reg(Reg::S1));
    // The unwinder has to walk through both generated frames to find the catch in the test; if it
    // could not, the program would be terminated instead of the test failing.
    j.call(inner, {Arg::None, {Arg::Word, Arg::Word}});
    j.return_void();
    Code code = j.generate();
    ASSERT_TRUE(code);
    auto* f = reinterpret_cast<recomp_func_t*>(j.label_address(outer));

    // Values the compiler may keep in callee-saved registers across the call.
    volatile uint64_t guard = 0x1234567890;
    bool caught = false;
    try {
        f(rdram, &ctx);
    } catch (const HelperError& e) {
        caught = true;
        EXPECT_STREQ(e.what(), "thrown by a helper");
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(ctx.r2, 1u);
    // Still the zero ctx started with, so the code after the throwing call did not run.
    EXPECT_EQ(ctx.r3, 0u);
    EXPECT_EQ(guard, 0x1234567890u);
}

// The inner function overwrites S2 to S4 with -1 and relies on its enter and return_void to save
// and restore them. The outer one adds them after the call: 2 + 3 + 4 = 9, where leaked values
// would give -3. It also writes the sum through S1, so that register has to survive as well.
TEST_F(Jit, DirectCallsBetweenGeneratedFunctionsKeepSavedRegisters) {
    Compiler j;
    Label outer = j.new_label(), inner = j.new_label();
    j.bind(inner);
    j.enter();
    for (Reg r : {Reg::S2, Reg::S3, Reg::S4}) j.mov(Mov::U64, reg(r), imm(-1));
    j.mov(Mov::U64, gpr_slot(3), imm(7));
    j.return_void();
    j.bind(outer);
    j.enter();
    j.mov(Mov::U64, reg(Reg::S2), imm(2));
    j.mov(Mov::U64, reg(Reg::S3), imm(3));
    j.mov(Mov::U64, reg(Reg::S4), imm(4));
    // The inner function receives rdram and ctx as ordinary arguments in R0 and R1, just as it
    // would from a C++ caller.
    j.mov(Mov::U64, reg(Reg::R0), reg(Reg::S0));
    j.mov(Mov::U64, reg(Reg::R1), reg(Reg::S1));
    j.call(inner, {Arg::None, {Arg::Word, Arg::Word}});
    j.op2(Op2::Add, Width::W64, reg(Reg::R0), reg(Reg::S2), reg(Reg::S3));
    j.op2(Op2::Add, Width::W64, gpr_slot(2), reg(Reg::R0), reg(Reg::S4));
    j.return_void();
    Code code = j.generate();
    ASSERT_TRUE(code);
    reinterpret_cast<recomp_func_t*>(j.label_address(outer))(rdram, &ctx);
    EXPECT_EQ(ctx.r3, 7u);
    EXPECT_EQ(ctx.r2, 9u);
}

}  // namespace
