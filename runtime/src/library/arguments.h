#pragma once
// Reading console arguments and writing results, shared by the replacements.
#include <cstdint>

#include "recomp.h"

namespace recomp::library {

// Arguments 1-4 as 32-bit console values.
inline int32_t a0(const recomp_context* ctx) { return (int32_t)ctx->r4; }
inline int32_t a1(const recomp_context* ctx) { return (int32_t)ctx->r5; }
inline int32_t a2(const recomp_context* ctx) { return (int32_t)ctx->r6; }
inline int32_t a3(const recomp_context* ctx) { return (int32_t)ctx->r7; }

// Argument 5 + n: the word at sp + 0x10 + 4n.
inline uint32_t stack_arg(uint8_t* rdram, const recomp_context* ctx, uint32_t n) {
    return MEM_WU(0x10 + 4 * n, ctx->r29);
}

// A 64-bit value held as a high:low pair of 32-bit words.
inline uint64_t pair(gpr high, gpr low) { return ((uint64_t)(uint32_t)high << 32) | (uint32_t)low; }

inline void return_s32(recomp_context* ctx, int32_t value) { ctx->r2 = (gpr)(int64_t)value; }
inline void return_u32(recomp_context* ctx, uint32_t value) { ctx->r2 = (gpr)value; }
// High word to r2, low word to r3, each sign-extended.
inline void return_64(recomp_context* ctx, uint64_t value) {
    ctx->r2 = (gpr)(int64_t)(int32_t)(uint32_t)(value >> 32);
    ctx->r3 = (gpr)(int64_t)(int32_t)(uint32_t)value;
}

} // namespace recomp::library
