/*
 * Gives the console program its basic memory, string, division, sine and checksum routines,
 * working on console memory through rdram. Arguments come from the registers in ctx, with further
 * words at sp + 0x10, and results go to v0, f0 or an address the caller passed. The plain helpers
 * hold loops shared with other routines, so both checksum entry points here are thin wrappers.
 * Copying comes in two kinds: memcpy runs upward byte by byte, while bcopy picks a direction that
 * suits overlap.
 */
#include "game/kernel/standard_library.h"

#include <cmath>

#include "game/kit.h"
#include "game/sections/console_library.h"

namespace game {

namespace {

// Takes the 64 bits as a double's pattern, with no numeric conversion.
double read_f64(uint8_t* rdram, vaddr a) {
    return __builtin_bit_cast(double, read_u64(rdram, a));
}

// Clears or copies whole words from `from` upward while at least 4 bytes
// remain; the caller has aligned both addresses.
void copy_words_up(uint8_t* rdram, vaddr& to, vaddr& from, uint32_t& left) {
    // The references are advanced for the caller, which then copies the remaining bytes: from 10
    // left, two words go and 2 bytes remain.
    for (; left >= 4; left -= 4, to += 4, from += 4) {
        write_u32(rdram, to, read_u32(rdram, from));
    }
}
} // namespace

RECOMP_FUNC void bzero(uint8_t* rdram, recomp_context* ctx) {
    vaddr a = U32(ctx->r4);
    const int32_t length = S32(ctx->r5);
    // The length is signed, so a negative one clears nothing instead of becoming a huge count.
    if (length <= 0) return;
    uint32_t left = U32(length);
    // Aligning uses up at most 3 bytes, so from 12 upward left cannot run below zero. An address
    // ending in 1 with length 14 takes 3 bytes, two words and 3 more bytes.
    if (left >= 12) {
        for (; (a & 3) != 0; a++, left--) write_u8(rdram, a, 0);
        for (; left >= 4; left -= 4, a += 4) write_u32(rdram, a, 0);
    }
    for (; left > 0; a++, left--) write_u8(rdram, a, 0);
}

// Overlap is safe only when to lies at or below from. With to one byte above from, each byte read
// was just written, so ABCD with length 3 becomes AAAA; bcopy handles that case.
void copy_bytes_upward(uint8_t* rdram, vaddr to, vaddr from, uint32_t length) {
    for (uint32_t i = 0; i < length; i++) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

// Has no upper limit, so the string must end in a zero byte.
uint32_t string_length(uint8_t* rdram, vaddr string) {
    uint32_t n = 0;
    while (read_u8(rdram, string + n) != 0) n++;
    return n;
}

RECOMP_FUNC void memcpy(uint8_t* rdram, recomp_context* ctx) {
    copy_bytes_upward(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
    // Returns the destination's start, unlike sprintf_out, which returns the end.
    ctx->r2 = ctx->r4;
}

RECOMP_FUNC void strlen(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = string_length(rdram, U32(ctx->r4)); }

RECOMP_FUNC void strchr(uint8_t* rdram, recomp_context* ctx) {
    // Only the low byte of the argument takes part in the search.
    const uint8_t wanted = static_cast<uint8_t>(ctx->r5);
    for (vaddr s = U32(ctx->r4);; s++) {
        const uint8_t c = read_u8(rdram, s);
        // Tested before the end of the string, so a search for 0 returns the terminator's address
        // rather than null.
        if (c == wanted) {
            ctx->r2 = reg_of(s);
            return;
        }
        if (c == 0) {
            ctx->r2 = 0;
            return;
        }
    }
}

RECOMP_FUNC void lldiv(uint8_t* rdram, recomp_context* ctx) {
    const vaddr result = U32(ctx->r4);
    // 64-bit arguments arrive high word first: the dividend in r6 and r7, the divisor in the stack
    // words at 0x10 and 0x14. Both are read before the helper calls below reuse the argument
    // registers.
    const uint64_t n = (U64(U32(ctx->r6)) << 32) | U32(ctx->r7);
    const uint64_t d = (U64(read_u32(rdram, U32(ctx->r29) + 0x10)) << 32) | read_u32(rdram, U32(ctx->r29) + 0x14);
    int64_t q = fn::int64_div_recomp(rdram, ctx, U32(n >> 32), U32(n), U32(d >> 32), U32(d));
    // The remainder is n - q * d, worked out unsigned so that wrapping is well defined.
    int64_t m = S64(n - U64(fn::int64_mul_recomp(rdram, ctx, U32(U64(q) >> 32), U32(U64(q)), U32(d >> 32), U32(d))));
    if (q < 0 && m > 0) {
        q = S64(U64(q) + 1);
        m = S64(U64(m) - d);
    }
    // The caller's result block is 16 bytes, quotient first and remainder second.
    write_u64(rdram, result, U64(q));
    write_u64(rdram, result + 8, U64(m));
}

RECOMP_FUNC void ldiv(uint8_t* rdram, recomp_context* ctx) {
    const vaddr result = U32(ctx->r4);
    const int32_t n = S32(ctx->r5);
    const int32_t d = S32(ctx->r6);
    // These two cases have no 32-bit quotient and would be undefined in C++, so they stop here
    // before the division.
    if (d == 0 || (n == INT32_MIN && d == -1)) do_break(fn::ldiv.address);
    int32_t q = n / d;
    int32_t m = n - q * d;
    if (q < 0 && m > 0) {
        q = q + 1;
        m = m - d;
    }
    write_u32(rdram, result, U32(q));
    write_u32(rdram, result + 4, U32(m));
}

// The source comes first and the destination second, the reverse of memcpy.
RECOMP_FUNC void bcopy(uint8_t* rdram, recomp_context* ctx) {
    vaddr from = U32(ctx->r4);
    vaddr to = U32(ctx->r5);
    uint32_t left = U32(ctx->r6);
    if (left == 0 || from == to) return;
    // Words can be used only if both addresses reach alignment together: 0x1001 and 0x2005 do,
    // 0x1001 and 0x2002 do not. The minimum of 16 also covers the bytes spent on aligning.
    const bool words = left >= 16 && ((from ^ to) & 3) == 0;
    // The subtraction is unsigned, so one test settles the direction. From 0x100 to 0x104 with 8
    // bytes gives 4, which is below 8; a destination under the source wraps to a huge value and is
    // copied upward.
    if (to - from < left) {
        // The destination starts inside the source: copy downward from the end.
        from += left;
        to += left;
        if (words) {
            // Both pointers now stand one past the end, so this aligns the end rather than the
            // start.
            for (; (from & 3) != 0; left--) write_u8(rdram, --to, read_u8(rdram, --from));
            for (; left >= 4; left -= 4) {
                from -= 4;
                to -= 4;
                write_u32(rdram, to, read_u32(rdram, from));
            }
        }
        for (; left > 0; left--) write_u8(rdram, --to, read_u8(rdram, --from));
        return;
    }
    if (words) {
        for (; (from & 3) != 0; left--) write_u8(rdram, to++, read_u8(rdram, from++));
        // Moves to, from and left onward, leaving at most 3 bytes for the loop below.
        copy_words_up(rdram, to, from, left);
    }
    for (; left > 0; left--) write_u8(rdram, to++, read_u8(rdram, from++));
}

RECOMP_FUNC void vi_current_state_get(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(read_u32(rdram, vi_current_state));
}

RECOMP_FUNC void sqrtf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = std::sqrt(ctx->f12.fl);
}

RECOMP_FUNC void sinf_boot(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl;
    // Exponent and top mantissa bit of |x|: 255 is 1.5, 230 is 2^-12, 310 is 2^28.
    const uint32_t k = (__builtin_bit_cast(uint32_t, x) >> 22) & 0x1FF;
    // Evaluates the series in z = r * r from its highest term down. The table is read from offset
    // 8 to 32.
    const auto poly = [&](double z) {
        double p = read_f64(rdram, sinf_boot_coefs + 32) * z;
        p = read_f64(rdram, sinf_boot_coefs + 24) + p;
        p = p * z;
        p = read_f64(rdram, sinf_boot_coefs + 16) + p;
        p = p * z;
        return read_f64(rdram, sinf_boot_coefs + 8) + p;
    };
    // Below 2^-12 the cubic term is too small to change a float, so the sine is x itself.
    if (k < 230) {
        ctx->f0.fl = x;
    } else if (k < 255) {
        const double dx = x;
        const double z = dx * dx;
        ctx->f0.fl = static_cast<float>(dx + (dx * z) * poly(z));
    } else if (k < 310) {
        const double dx = x;
        // The nearest whole number of half turns, a half away from zero.
        const double t = dx * read_f64(rdram, sinf_boot_inv_pi);
        // In this branch |x| is below 2^28, so n fits an int32. For x = 4, t is about 1.27 and n
        // is 1.
        const int32_t n = t >= 0.0 ? TRUNC_W_D(t + 0.5) : TRUNC_W_D(t - 0.5);
        const double dn = n;
        // Pi is subtracted in two parts, large then small, so that r keeps digits that a single
        // rounded pi would lose.
        double r = dx - read_f64(rdram, sinf_boot_pi_high) * dn;
        r = r - read_f64(rdram, sinf_boot_pi_low) * dn;
        const double z = r * r;
        const double result = r + (r * z) * poly(z);
        // The sine changes sign with each half turn. For x = 4, r is about 0.858 with sine 0.757,
        // and the odd n makes it -0.757.
        ctx->f0.fl = static_cast<float>((n & 1) ? -result : result);
    } else {
        // Only NaN differs from itself; infinities and values from 2^28 up take the other stored
        // result.
        ctx->f0.fl = read_f32(rdram, x != x ? sinf_boot_nan_result : sinf_boot_huge_result);
    }
}

RECOMP_FUNC void word_table_set(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r4);
    const uint32_t value = U32(ctx->r5);
    const uint32_t saved = U32(fn::disable_interrupts_recomp(rdram, ctx));
    write_u32(rdram, word_table + 4 * index, value);
    // Puts back the saved state instead of enabling interrupts outright, so a caller that already
    // had them off keeps them off. The index is not checked and must lie within the table.
    fn::restore_interrupts_recomp(rdram, ctx, saved);
}

uint32_t byte_sum16_of(uint8_t* rdram, vaddr bytes, int32_t length) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < length; i++) sum += read_u8(rdram, bytes + static_cast<vaddr>(i));
    // Keeps the total modulo 65536: 300 bytes of 0xFF add up to 76500, which returns 10964.
    return sum & 0xFFFF;
}

// Sums 14 halfwords, 28 bytes, and their complements, both modulo 65536. The two results always
// add up to 0xFFF2, as each h plus ~h is 0xFFFF; a zero block gives 0 and 0xFFF2.
void halfword_checksums_of(uint8_t* rdram, vaddr block, vaddr sum_at, vaddr complement_at) {
    uint16_t sum = 0;
    uint16_t complement = 0;
    // Cleared before the block is read, so if the results lie inside it their old values do not
    // count.
    write_u16(rdram, sum_at, 0);
    write_u16(rdram, complement_at, 0);
    for (vaddr i = 0; i < 14; i++) {
        const uint16_t h = read_u16(rdram, block + 2 * i);
        sum = static_cast<uint16_t>(sum + h);
        complement = static_cast<uint16_t>(complement + static_cast<uint16_t>(~h));
    }
    write_u16(rdram, sum_at, sum);
    write_u16(rdram, complement_at, complement);
}

RECOMP_FUNC void byte_sum16(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = byte_sum16_of(rdram, U32(ctx->r4), S32(ctx->r5));
}

RECOMP_FUNC void halfword_checksums(uint8_t* rdram, recomp_context* ctx) {
    halfword_checksums_of(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
    // The sums go out through the two addresses, and v0 is 0 whatever they are.
    ctx->r2 = 0;
}

namespace {
// MIPS sizes run to the next routine where one follows directly; 4 where
// the routine's end is not known.
const GameFunction functions[] = {
    GAME_FUNC(bzero, 0x100226F0, 0xA0),
    GAME_FUNC(memcpy, 0x10022EC0, 0x2C),
    GAME_FUNC(strlen, 0x10022EEC, 0x28),
    GAME_FUNC(strchr, 0x10022F14, 0x4C),
    GAME_FUNC(lldiv, fn::lldiv.address, 0x100),
    GAME_FUNC(ldiv, fn::ldiv.address, 0x90),
    GAME_FUNC(bcopy, 0x10023A10, 0x310),
    GAME_FUNC(vi_current_state_get, 0x10024400, 4),
    GAME_FUNC(sqrtf, 0x10026530, 0x10),
    GAME_FUNC(sinf_boot, 0x10026540, 0x2C0),
    GAME_FUNC(word_table_set, 0x10026AC0, 4),
    GAME_FUNC(byte_sum16, 0x10027910, 0x5C),
    GAME_FUNC(halfword_checksums, 0x1002796C, 4),
};
} // namespace

// As a namespace-scope const, the table needs extern to be linked from elsewhere.
extern const FunctionTable standard_library_functions = functions;

} // namespace game
