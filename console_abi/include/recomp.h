#pragma once
// The ground every translated routine stands on: the register context, the
// console-memory forms and the support routines for operations that take more
// than one host instruction. Every game routine includes this header, so it
// stays small: no streams, no containers, no formatting libraries.

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

typedef uint64_t gpr;

// Each aligned console word is one host integer; these views of the window
// may alias each other freely.
typedef int8_t __attribute__((may_alias)) recomp_s8;
typedef uint8_t __attribute__((may_alias)) recomp_u8;
typedef int16_t __attribute__((may_alias)) recomp_s16;
typedef uint16_t __attribute__((may_alias)) recomp_u16;
typedef int32_t __attribute__((may_alias)) recomp_s32;
typedef uint32_t __attribute__((may_alias)) recomp_u32;

// One floating-point register, read through any of its views.
typedef union {
    double d;
    struct {
        float fl;
        float fl_high;
    };
    struct {
        uint32_t u32l;
        uint32_t u32h;
    };
    uint64_t u64;
} fpr;

// The register state of one console thread. Mods and generated code reach
// fields by byte offset: the layout is fixed (see the asserts below).
typedef struct {
    gpr r0, r1, r2, r3, r4, r5, r6, r7,
        r8, r9, r10, r11, r12, r13, r14, r15,
        r16, r17, r18, r19, r20, r21, r22, r23,
        r24, r25, r26, r27, r28, r29, r30, r31;
    fpr f0, f1, f2, f3, f4, f5, f6, f7,
        f8, f9, f10, f11, f12, f13, f14, f15,
        f16, f17, f18, f19, f20, f21, f22, f23,
        f24, f25, f26, f27, f28, f29, f30, f31;
    uint64_t hi, lo;
    uint32_t* f_odd;
    uint32_t cop0_status;
    uint8_t fr_mode;
} recomp_context;

static_assert(offsetof(recomp_context, r0) == 0x000);
static_assert(offsetof(recomp_context, r29) == 0x0E8);
static_assert(offsetof(recomp_context, r31) == 0x0F8);
static_assert(offsetof(recomp_context, f0) == 0x100);
static_assert(offsetof(recomp_context, f31) == 0x1F8);
static_assert(offsetof(recomp_context, hi) == 0x200);
static_assert(offsetof(recomp_context, lo) == 0x208);
static_assert(offsetof(recomp_context, f_odd) == 0x210);
static_assert(offsetof(recomp_context, cop0_status) == 0x218);
static_assert(offsetof(recomp_context, fr_mode) == 0x21C);
static_assert(sizeof(fpr) == 8);

// The Status register's FR bit: odd float registers are registers of their own.
#define RECOMP_STATUS_FR 0x04000000u

typedef void(recomp_func_t)(uint8_t* rdram, recomp_context* ctx);

// Marks a routine with the translated-function shape. Such routines are
// entered by address and patched in place by mods, so the compiler must keep
// each one out of line and never merge two identical bodies into one. A mod's
// replacement overwrites a routine's first 16 bytes: the alignment keeps even
// a one-instruction routine's neighbour out of reach.
#define RECOMP_FUNC __attribute__((noipa, used, aligned(16)))

// ---------------------------------------------------------------------------
// Console memory. A console address held sign-extended in a 64-bit register
// maps to rdram + address + 0x80000000 (64-bit wrap-around). Words are host
// integers, so halfwords sit at address XOR 2 and bytes at address XOR 3.
//
// The sum is formed on integers (well defined mod 2^64) and cast once, base
// first: the compiler then keeps rdram + 0x80000000 in a register across a
// loop, so a byte or halfword access costs one XOR and a word nothing extra.

#define RECOMP_ADDR(addr) ((uint64_t)(addr) - 0xFFFFFFFF80000000ULL)
#define RECOMP_MEM(type, addr) (*(type*)((uintptr_t)rdram + 0x80000000ULL + (uint64_t)(addr)))

#define MEM_W(offset, reg) RECOMP_MEM(recomp_s32, (gpr)(reg) + (int64_t)(offset))
#define MEM_WU(offset, reg) RECOMP_MEM(recomp_u32, (gpr)(reg) + (int64_t)(offset))
#define MEM_H(offset, reg) RECOMP_MEM(recomp_s16, ((gpr)(reg) + (int64_t)(offset)) ^ 2)
#define MEM_HU(offset, reg) RECOMP_MEM(recomp_u16, ((gpr)(reg) + (int64_t)(offset)) ^ 2)
#define MEM_B(offset, reg) RECOMP_MEM(recomp_s8, ((gpr)(reg) + (int64_t)(offset)) ^ 3)
#define MEM_BU(offset, reg) RECOMP_MEM(recomp_u8, ((gpr)(reg) + (int64_t)(offset)) ^ 3)

static inline gpr load_doubleword(uint8_t* rdram, int64_t offset, gpr reg) {
    gpr hi = (gpr)(uint32_t)MEM_W(offset, reg);
    gpr lo = (gpr)(uint32_t)MEM_W(offset + 4, reg);
    return (hi << 32) | lo;
}

static inline void store_doubleword(uint8_t* rdram, gpr value, int64_t offset, gpr reg) {
    MEM_W(offset, reg) = (int32_t)(value >> 32);
    MEM_W(offset + 4, reg) = (int32_t)value;
}

#define LD(offset, reg) load_doubleword(rdram, (offset), (reg))
#define SD(val, offset, reg) store_doubleword(rdram, (gpr)(val), (offset), (reg))

// ---------------------------------------------------------------------------
// Integer forms.

#define S32(val) ((int32_t)(val))
#define U32(val) ((uint32_t)(val))
#define S64(val) ((int64_t)(val))
#define U64(val) ((uint64_t)(val))
#define ADD32(a, b) ((gpr)(int32_t)((uint32_t)(a) + (uint32_t)(b)))
#define SUB32(a, b) ((gpr)(int32_t)((uint32_t)(a) - (uint32_t)(b)))
#define SIGNED(val) ((int64_t)(val))

// 32-bit divides as the console leaves them in lo/hi. A zero divisor gives the
// processor's own result (quotient -1 or 1, remainder the dividend) instead of
// trapping; the game tests the divisor itself and breaks.
static inline void DIV(int32_t a, int32_t b, gpr* lo, gpr* hi) {
    if (b == 0) {
        *lo = (gpr)(int64_t)(a >= 0 ? -1 : 1);
        *hi = (gpr)(int64_t)a;
        return;
    }
    // Only -2^31 / -1 leaves 32 bits: its quotient wraps, nothing remains.
    // The rest divide in 32 bits, quicker than a 64-bit division.
    if (b == -1) {
        *lo = (gpr)(int64_t)(int32_t)(0u - (uint32_t)a);
        *hi = 0;
        return;
    }
    *lo = (gpr)(int64_t)(a / b);
    *hi = (gpr)(int64_t)(a % b);
}

static inline void DIVU(uint32_t a, uint32_t b, gpr* lo, gpr* hi) {
    if (b == 0) {
        *lo = (gpr)(int64_t)-1;
        *hi = (gpr)(int64_t)(int32_t)a;
        return;
    }
    *lo = (gpr)(int64_t)(int32_t)(a / b);
    *hi = (gpr)(int64_t)(int32_t)(a % b);
}

static inline void DDIV(int64_t a, int64_t b, gpr* lo, gpr* hi) {
    if (b == 0) {
        *lo = (gpr)(a >= 0 ? -1 : 1);
        *hi = (gpr)a;
    } else if (b == -1 && a == INT64_MIN) {
        *lo = (gpr)INT64_MIN;
        *hi = 0;
    } else {
        *lo = (gpr)(a / b);
        *hi = (gpr)(a % b);
    }
}

static inline void DDIVU(uint64_t a, uint64_t b, gpr* lo, gpr* hi) {
    if (b == 0) {
        *lo = ~(gpr)0;
        *hi = a;
    } else {
        *lo = a / b;
        *hi = a % b;
    }
}

static inline void DMULT(int64_t a, int64_t b, gpr* lo, gpr* hi) {
    __int128 product = (__int128)a * (__int128)b;
    *lo = (gpr)product;
    *hi = (gpr)(product >> 64);
}

static inline void DMULTU(uint64_t a, uint64_t b, gpr* lo, gpr* hi) {
    unsigned __int128 product = (unsigned __int128)a * (unsigned __int128)b;
    *lo = (gpr)product;
    *hi = (gpr)(product >> 64);
}

// ---------------------------------------------------------------------------
// Unaligned loads and stores, on big-endian console semantics.

static inline gpr do_lwl(uint8_t* rdram, gpr initial_value, gpr offset, gpr reg) {
    gpr address = reg + offset;
    uint32_t word = (uint32_t)MEM_W(0, address & ~(gpr)3);
    unsigned shift = 8 * (unsigned)(address & 3);
    uint32_t keep = (uint32_t)initial_value & ~(0xFFFFFFFFu << shift);
    return (gpr)(int64_t)(int32_t)((word << shift) | keep);
}

static inline gpr do_lwr(uint8_t* rdram, gpr initial_value, gpr offset, gpr reg) {
    gpr address = reg + offset;
    uint32_t word = (uint32_t)MEM_W(0, address & ~(gpr)3);
    unsigned shift = 8 * (3 - (unsigned)(address & 3));
    uint32_t keep = (uint32_t)initial_value & ~(0xFFFFFFFFu >> shift);
    return (gpr)(int64_t)(int32_t)((word >> shift) | keep);
}

static inline void do_swl(uint8_t* rdram, gpr offset, gpr reg, gpr value) {
    gpr address = reg + offset;
    gpr aligned = address & ~(gpr)3;
    uint32_t word = (uint32_t)MEM_W(0, aligned);
    unsigned shift = 8 * (unsigned)(address & 3);
    uint32_t keep = word & ~(0xFFFFFFFFu >> shift);
    MEM_W(0, aligned) = (int32_t)(keep | ((uint32_t)value >> shift));
}

static inline void do_swr(uint8_t* rdram, gpr offset, gpr reg, gpr value) {
    gpr address = reg + offset;
    gpr aligned = address & ~(gpr)3;
    uint32_t word = (uint32_t)MEM_W(0, aligned);
    unsigned shift = 8 * (3 - (unsigned)(address & 3));
    uint32_t keep = word & ~(0xFFFFFFFFu << shift);
    MEM_W(0, aligned) = (int32_t)(keep | ((uint32_t)value << shift));
}

static inline gpr do_ldl(uint8_t* rdram, gpr initial_value, gpr offset, gpr reg) {
    gpr address = reg + offset;
    gpr dword = load_doubleword(rdram, 0, address & ~(gpr)7);
    unsigned shift = 8 * (unsigned)(address & 7);
    gpr keep = initial_value & ~(~(gpr)0 << shift);
    return (dword << shift) | keep;
}

static inline gpr do_ldr(uint8_t* rdram, gpr initial_value, gpr offset, gpr reg) {
    gpr address = reg + offset;
    gpr dword = load_doubleword(rdram, 0, address & ~(gpr)7);
    unsigned shift = 8 * (7 - (unsigned)(address & 7));
    gpr keep = initial_value & ~(~(gpr)0 >> shift);
    return (dword >> shift) | keep;
}

static inline void do_sdl(uint8_t* rdram, gpr offset, gpr reg, gpr value) {
    gpr address = reg + offset;
    gpr aligned = address & ~(gpr)7;
    gpr dword = load_doubleword(rdram, 0, aligned);
    unsigned shift = 8 * (unsigned)(address & 7);
    gpr keep = dword & ~(~(gpr)0 >> shift);
    store_doubleword(rdram, keep | (value >> shift), 0, aligned);
}

static inline void do_sdr(uint8_t* rdram, gpr offset, gpr reg, gpr value) {
    gpr address = reg + offset;
    gpr aligned = address & ~(gpr)7;
    gpr dword = load_doubleword(rdram, 0, aligned);
    unsigned shift = 8 * (7 - (unsigned)(address & 7));
    gpr keep = dword & ~(~(gpr)0 << shift);
    store_doubleword(rdram, keep | (value << shift), 0, aligned);
}

// ---------------------------------------------------------------------------
// The FPU control word. Only the rounding field is kept, as the host
// thread's rounding mode, so every console thread has its own.

static inline uint32_t get_cop1_cs() {
    switch (fegetround()) {
        case FE_TOWARDZERO: return 1;
        case FE_UPWARD: return 2;
        case FE_DOWNWARD: return 3;
        default: return 0;
    }
}

static inline void set_cop1_cs(uint32_t value) {
    static const int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    fesetround(modes[value & 3]);
}

// Float-to-integer conversions use the processor's own instructions, which
// define every input (out-of-range values and NaN give the integer
// indefinite), never an out-of-range C++ cast.
static inline int32_t cvt_w_s(float value) { return _mm_cvtss_si32(_mm_set_ss(value)); }
static inline int32_t cvt_w_d(double value) { return _mm_cvtsd_si32(_mm_set_sd(value)); }
static inline int64_t cvt_l_s(float value) { return _mm_cvtss_si64(_mm_set_ss(value)); }
static inline int64_t cvt_l_d(double value) { return _mm_cvtsd_si64(_mm_set_sd(value)); }
static inline int32_t trunc_w_s(float value) { return _mm_cvttss_si32(_mm_set_ss(value)); }
static inline int32_t trunc_w_d(double value) { return _mm_cvttsd_si32(_mm_set_sd(value)); }
static inline int64_t trunc_l_s(float value) { return _mm_cvttss_si64(_mm_set_ss(value)); }
static inline int64_t trunc_l_d(double value) { return _mm_cvttsd_si64(_mm_set_sd(value)); }
// round.w and round.l: to the nearest integer, a tie to the even one, whatever
// rounding mode the control word holds; outside the range as the conversions.
static inline int32_t round_w_s(float value) { return trunc_w_s(roundevenf(value)); }
static inline int32_t round_w_d(double value) { return trunc_w_d(roundeven(value)); }
static inline int64_t round_l_s(float value) { return trunc_l_s(roundevenf(value)); }
static inline int64_t round_l_d(double value) { return trunc_l_d(roundeven(value)); }

#define CVT_W_S(val) cvt_w_s(val)
#define CVT_W_D(val) cvt_w_d(val)
#define CVT_L_S(val) cvt_l_s(val)
#define CVT_L_D(val) cvt_l_d(val)
#define TRUNC_W_S(val) trunc_w_s(val)
#define TRUNC_W_D(val) trunc_w_d(val)
#define TRUNC_L_S(val) trunc_l_s(val)
#define TRUNC_L_D(val) trunc_l_d(val)
#define ROUND_W_S(val) round_w_s(val)
#define ROUND_W_D(val) round_w_d(val)
#define ROUND_L_S(val) round_l_s(val)
#define ROUND_L_D(val) round_l_d(val)
#define FLOOR_W_S(val) trunc_w_s(floorf(val))
#define FLOOR_W_D(val) trunc_w_d(floor(val))
#define FLOOR_L_S(val) trunc_l_s(floorf(val))
#define FLOOR_L_D(val) trunc_l_d(floor(val))
#define CEIL_W_S(val) trunc_w_s(ceilf(val))
#define CEIL_W_D(val) trunc_w_d(ceil(val))
#define CEIL_L_S(val) trunc_l_s(ceilf(val))
#define CEIL_L_D(val) trunc_l_d(ceil(val))

// Integer-to-float and float-to-float conversions, in the current rounding mode.
#define CVT_S_W(val) ((float)(int32_t)(val))
#define CVT_D_W(val) ((double)(int32_t)(val))
#define CVT_S_L(val) ((float)(int64_t)(val))
#define CVT_D_L(val) ((double)(int64_t)(val))
#define CVT_D_S(val) ((double)(val))
#define CVT_S_D(val) ((float)(val))

// Float multiplication and division as translated text writes them.
#define MUL_S(a, b) ((float)(a) * (float)(b))
#define MUL_D(a, b) ((double)(a) * (double)(b))
#define DIV_S(a, b) ((float)(a) / (float)(b))
#define DIV_D(a, b) ((double)(a) / (double)(b))

// The float compares that also hold when either operand is NaN (the
// unordered conditions), for singles and doubles: unordered alone, or
// equal, less, less or equal. None raises a floating-point exception.
#define UNORD(a, b) std::isunordered(a, b)
#define UNORD_EQ(a, b) (!std::islessgreater(a, b))
#define UNORD_LT(a, b) (!std::isgreaterequal(a, b))
#define UNORD_LE(a, b) (!std::isgreater(a, b))

// The checks the console makes before a float operation (register usable in
// the current FR mode, operand not NaN). Like the native code translated at
// load time, translated text carries them as markers only: both kinds of
// translation must behave alike.
#define CHECK_FR(ctx, idx) ((void)(ctx), (void)(idx))
#define NAN_CHECK(val) ((void)(val))

// ---------------------------------------------------------------------------
// Runtime entry points translated code calls by name.

extern "C" {
[[noreturn]] void do_break(uint32_t vram);
[[noreturn]] void switch_error(const char* func, uint32_t vram, uint32_t jtbl);
gpr cop0_status_read(recomp_context* ctx);
void cop0_status_write(recomp_context* ctx, gpr value);
// The routine entered for exactly this console address; an unknown address
// ends the program.
recomp_func_t* get_function(uint32_t vram);
// A MIPS syscall at console address vram: the game stops on a fatal error.
// Reports the address and the caller (ra) and ends the program with status 1.
[[noreturn]] void recomp_syscall_handler(uint8_t* rdram, recomp_context* ctx, uint32_t vram);
// Stands in for a jump-to-self loop: lets external messages reach their
// queues and higher-priority threads run while this thread idles.
[[noreturn]] void pause_self(uint8_t* rdram);
}

namespace recomp {
// What recomp_syscall_handler does, replaceable by the host (its own message
// path) and by tests (which throw to observe the stop). A handler must not
// return; one that does is followed by the default stop. Returns the handler
// it replaces; nullptr installs the default again.
using SyscallHandler = void(uint8_t* rdram, recomp_context* ctx, uint32_t vram);
SyscallHandler* set_syscall_handler(SyscallHandler* handler);
} // namespace recomp

#define LOOKUP_FUNC(val) get_function((uint32_t)(val))
