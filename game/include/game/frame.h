#pragma once
// What routines with float arguments and console stack locals need: float
// bit patterns in argument words, the arguments a routine finds on the
// stack, calls of routines that take their floats in f12/f14, and a console
// stack frame for locals whose address is passed on.
#include <bit>
#include <type_traits>

#include "game/kit.h"
#include "game/record_view.h"

namespace game {

inline uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }
inline float bits_float(gpr r) { return std::bit_cast<float>(U32(r)); }

// Argument word n (0-based) of the routine being run: a0-a3, then the words
// at sp+0x10, sp+0x14, ... Read stack arguments before opening a frame.
inline uint32_t arg_word(uint8_t* rdram, const recomp_context* ctx, unsigned n) {
    const gpr* const regs[4] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    return n < 4 ? U32(*regs[n]) : read_u32(rdram, U32(ctx->r29) + 0x10 + 4 * (n - 4));
}
inline float arg_float(uint8_t* rdram, const recomp_context* ctx, unsigned n) {
    return bits_float(arg_word(rdram, ctx, n));
}

// Runs a routine whose leading float arguments travel in f12 and f14;
// returns f0.
inline float call_float(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, float a) {
    ctx->f12.fl = a;
    func(rdram, ctx);
    return ctx->f0.fl;
}
inline float call_float(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, float a, float b) {
    ctx->f12.fl = a;
    ctx->f14.fl = b;
    func(rdram, ctx);
    return ctx->f0.fl;
}
// Runs a routine whose first two arguments are floats (f12, f14) and whose
// further argument words follow in a2, a3 and on the stack; returns v0. The
// float bits also go into a0 and a1, where the routine does not look.
template <typename... Args>
inline gpr call_with_float_pair(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, float a, float b,
                                Args... rest) {
    ctx->f12.fl = a;
    ctx->f14.fl = b;
    return call(rdram, ctx, func, float_bits(a), float_bits(b), rest...);
}
// The same for a routine whose address is held in game data: checked in the
// debug and sanitizer builds against the target's declaration, as
// call_address is.
template <typename... Floats>
    requires(sizeof...(Floats) == 1 || sizeof...(Floats) == 2)
inline float call_address_float(uint8_t* rdram, recomp_context* ctx, CallTarget target, Floats... args) {
#ifndef NDEBUG
    const uint32_t words[] = {float_bits(args)...};
    check_run_time_call(ctx, target, words, sizeof...(Floats), sizeof...(Floats) == 1 ? 1 : 3);
#endif
    return call_float(rdram, ctx, LOOKUP_FUNC(target.at), args...);
}
template <typename... Args>
inline gpr call_address_with_float_pair(uint8_t* rdram, recomp_context* ctx, CallTarget target, float a, float b,
                                        Args... rest) {
    ctx->f12.fl = a;
    ctx->f14.fl = b;
    const uint32_t words[] = {float_bits(a), float_bits(b), static_cast<uint32_t>(rest)...};
#ifndef NDEBUG
    check_run_time_call(ctx, target, words, 2 + sizeof...(Args), 3);
#endif
    return call_function(rdram, ctx, LOOKUP_FUNC(target.at), words, 2 + sizeof...(Args));
}
// The float forms take floats only: an integer (an address, a count) would
// reach the routine as a float value in f12 or f14, never as the word its
// owner reads. Such a call does not compile; pass words with call_address.
template <typename A, typename... B>
    requires(std::is_integral_v<A> || (std::is_integral_v<B> || ...))
float call_float(uint8_t*, recomp_context*, recomp_func_t*, A, B...) = delete;
template <typename A, typename B, typename... Rest>
    requires(std::is_integral_v<A> || std::is_integral_v<B>)
gpr call_with_float_pair(uint8_t*, recomp_context*, recomp_func_t*, A, B, Rest...) = delete;

// A 32-bit result as the console's integer unit leaves it: worked out in 64
// bits and cut to the low 32, so game data can never overflow C++ ints.
inline int32_t low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The game's float-to-unsigned conversion: truncation toward zero, all bits
// set for a negative value, and values of 2^31 or more keep their top bit.
// NaN gives the processor's indefinite integer, as every conversion does.
inline uint32_t float_to_unsigned(float f) {
    if (f < 0.0f) return 0xFFFFFFFF;
    if (f >= 2147483648.0f) return U32(trunc_w_s(f - 2147483648.0f)) | 0x80000000u;
    return U32(trunc_w_s(f));
}
// The same conversion where the code tests the truncated integer: a value
// between -1 and 0 truncates to 0 and gives 0; a negative truncation, NaN or
// a value past 2^32 gives all bits set. A double the code computes in double
// precision converts from the double (every float is a double exactly).
inline uint32_t truncation_to_unsigned(double d) {
    const bool high = d >= 2147483648.0;
    const int32_t t = trunc_w_d(high ? d - 2147483648.0 : d);
    return t < 0 ? 0xFFFFFFFF : U32(t) | (high ? 0x80000000u : 0u);
}
inline uint32_t truncation_to_unsigned(float f) { return truncation_to_unsigned(static_cast<double>(f)); }

#ifndef NDEBUG
// Bytes of a pattern the debug and sanitizer builds keep between a frame's
// slots and its caller's sp; none in the release build, whose frames are the
// console's.
inline constexpr uint32_t frame_guard_bytes = 16;
#else
inline constexpr uint32_t frame_guard_bytes = 0;
#endif
// How far below its caller's sp a frame of `size` bytes puts the routine's.
inline constexpr uint32_t stack_frame_bytes(uint32_t size) { return ((size + 7) & ~7u) + frame_guard_bytes; }

// Fills the bytes past a frame's slots with the guard pattern, and checks
// them when the frame ends: a write past the frame (by the routine or a
// callee it handed a slot to) stops the program, naming the routine and
// the bytes. A frame left by an exception is not checked.
#ifndef NDEBUG
void open_frame_guard(uint8_t* rdram, vaddr from, uint32_t bytes);
void close_frame_guard(uint8_t* rdram, vaddr from, uint32_t bytes, uint32_t slots, const CallPlace& where);
#endif

// A console stack frame of a routine: sp moves down by size (rounded to 8)
// for the frame's life and is restored when it ends. Its slots are named as
// record fields (RecordField<T> offsets from the new sp): outputs a callee writes
// through an address, and the values a host hook reads and changes. The
// debug and sanitizer builds keep guard bytes past the slots.
class StackFrame {
public:
    StackFrame(uint8_t* rdram, recomp_context* ctx, uint32_t size, CallPlace where = CallPlace::current())
        : ctx_(ctx), saved_sp_(ctx->r29) {
        ctx->r29 = saved_sp_ - stack_frame_bytes(size);
        base_ = U32(ctx->r29);
#ifndef NDEBUG
        rdram_ = rdram;
        size_ = size;
        where_ = where;
        open_frame_guard(rdram, base_ + size, stack_frame_bytes(size) - size);
#else
        (void)rdram;
        (void)where;
#endif
    }
    ~StackFrame() {
#ifndef NDEBUG
        close_frame_guard(rdram_, base_ + size_, stack_frame_bytes(size_) - size_, size_, where_);
#endif
        ctx_->r29 = saved_sp_;
    }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // The console address of the frame's byte at offset.
    vaddr at(uint32_t offset) const { return base_ + offset; }

    template <typename T>
    T get(uint8_t* rdram, RecordField<T> slot) const { return load(rdram, base_, slot); }
    template <typename T, typename V>
    void set(uint8_t* rdram, RecordField<T> slot, V value) const { store(rdram, base_, slot, value); }

private:
    recomp_context* ctx_;
    gpr saved_sp_;
    vaddr base_;
#ifndef NDEBUG
    uint8_t* rdram_;
    uint32_t size_;
    CallPlace where_;
#endif
};

} // namespace game
