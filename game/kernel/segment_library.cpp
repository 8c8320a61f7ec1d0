/*
 * Supplies small console services: vector normalising, a random step, formatted printing, video
 * feature flags, a clock reading, checksums and a controller query. Routines take arguments from
 * the registers in ctx and leave results there or in console memory. A nested fn:: call goes
 * through the same ctx, so arguments needed afterwards are copied to locals first. The controller
 * query has two halves that share one buffer: the request is built in it, and the reader later
 * decodes the replies in place.
 */
#include "game/kernel/segment_library.h"

#include <algorithm>
#include <cmath>

#include "game/kernel/interrupt_mask.h"
#include "game/kernel/print_engine.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/sections/console_library.h"

namespace game {

namespace {
namespace lib = console_library;

// Builder and reader both step by this size, so reply i is found where request i was written.
constexpr uint32_t request_record_bytes = 8;

// The clamp bounds the loops of both query routines, however large the stored count is.
uint32_t controllers(uint8_t* rdram) {
    return std::min<uint32_t>(read_u8(rdram, lib::controller_count), lib::max_controllers);
}
} // namespace

// Scales the vector in place by the reciprocal of its length: (3, 0, 4) has sum 25 and k 0.2,
// giving (0.6, 0, 0.8). The vector must not be zero, since k is then infinite and the products are
// NaN.
RECOMP_FUNC void util_normalize3(uint8_t* rdram, recomp_context* ctx) {
    const vaddr px = U32(ctx->r4);
    const vaddr py = U32(ctx->r5);
    const vaddr pz = U32(ctx->r6);
    const float x = read_f32(rdram, px);
    const float y = read_f32(rdram, py);
    const float z = read_f32(rdram, pz);
    float sum = x * x + y * y;
    sum = sum + z * z;
    const float k = 1.0f / fn::sqrtf(rdram, ctx, sum);
    write_f32(rdram, px, x * k);
    write_f32(rdram, py, y * k);
    write_f32(rdram, pz, z * k);
}

// Advances the shared seed and returns it. With seed 1, a is 4 and (6 * 7) >> 2 gives 10. The
// product wraps at 32 bits before the shift, so a result stays below 0x40000000.
RECOMP_FUNC void util_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t a = 4 * read_u32(rdram, util_random_seed);
    const uint32_t seed = ((a + 2) * (a + 3)) >> 2;
    write_u32(rdram, util_random_seed, seed);
    ctx->r2 = seed;
}

RECOMP_FUNC void util_sqrtf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = std::sqrt(ctx->f12.fl);
}

RECOMP_FUNC void sprintf(uint8_t* rdram, recomp_context* ctx) {
    // The engine is given sprintf_out by console address, the same constant the table below
    // registers it under.
    print_engine_parts::format_into_buffer(rdram, ctx, fn::print_engine, fn::sprintf_out.address);
}

// (buffer position, piece, length): the piece copied with the kernel's
// memcpy; v0 = the position after it.
RECOMP_FUNC void sprintf_out(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t length = U32(ctx->r6);
    fn::memcpy(rdram, ctx, into(position), ptr(U32(ctx->r5)), length);
    // Set after the copy, because memcpy leaves the destination's start in v0 and the next piece
    // must go after this one.
    ctx->r2 = reg_of(position + length);
}

RECOMP_FUNC void util_vi_set_special_features(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t bits = U32(ctx->r4);
    // The state pointer, control word and flags are read and written back as one unit, so an
    // interrupt handler cannot change them halfway.
    with_interrupts_disabled(rdram, ctx, [&] {
        const vaddr state = read_u32(rdram, lib::vi_next_state);
        const vaddr control_at = state + 0x0C;
        uint32_t control = read_u32(rdram, control_at);
        // Set and clear pairs: gamma, gamma dither, divot.
        constexpr uint32_t pairs[3][2] = {{0x01, 0x8}, {0x04, 0x4}, {0x10, 0x10}};
        // The bit above each set bit clears the same flag: 0x01 turns 0x8 on and 0x02 turns it
        // off. Clearing runs second, so it wins when both are given.
        for (const auto& pair : pairs) {
            if (bits & pair[0]) control |= pair[1];
            if (bits & (pair[0] << 1)) control &= ~pair[1];
        }
        constexpr uint32_t dither_filter = 0x10000;
        constexpr uint32_t anti_alias = 0x300;
        // The dither filter replaces anti-aliasing: control 0x311 becomes 0x10011. Bit 0x80 below
        // undoes this by taking the anti-alias bits from the mode's own control word, and wins if
        // both are given.
        if (bits & 0x40) control = (control | dither_filter) & ~anti_alias;
        if (bits & 0x80) {
            const vaddr mode = read_u32(rdram, state + 8);
            control = (control & ~dither_filter) | (read_u32(rdram, mode + 4) & anti_alias);
        }
        write_u32(rdram, control_at, control);
        write_u16(rdram, state, read_u16(rdram, state) | 0x8);
    });
}

RECOMP_FUNC void util_time_get(uint8_t* rdram, recomp_context* ctx) {
    uint64_t time = 0;
    with_interrupts_disabled(rdram, ctx, [&] {
        const uint32_t count = U32(fn::clock_get_count_recomp(rdram, ctx));
        // The 32-bit difference is taken before widening, so one wrap of the counter does no harm:
        // base 0xFFFFFFF0 and count 0x10 add 0x20.
        time = read_u64(rdram, lib::timer_base_time) + (count - read_u32(rdram, lib::timer_base_count));
    });
    // A 64-bit result is returned with its high word in v0 and its low word in v1.
    ctx->r2 = reg_of(U32(time >> 32));
    ctx->r3 = reg_of(U32(time));
}

// The boot segment carries the same two checksums as routines of its own.
RECOMP_FUNC void util_byte_sum16(uint8_t* rdram, recomp_context* ctx) {
    // The length is signed: zero or a negative value sums nothing and gives 0.
    ctx->r2 = byte_sum16_of(rdram, U32(ctx->r4), S32(ctx->r5));
}

RECOMP_FUNC void util_block_checksum(uint8_t* rdram, recomp_context* ctx) {
    halfword_checksums_of(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
    ctx->r2 = 0;
}

RECOMP_FUNC void util_controller_query_request(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t command = static_cast<uint8_t>(ctx->r4);
    for (vaddr i = 0; i < 16; i++) write_u32(rdram, lib::controller_buffer + 4 * i, 0);
    write_u32(rdram, lib::controller_control, 1);
    vaddr at = lib::controller_buffer;
    for (uint32_t i = 0; i < controllers(rdram); i++, at += request_record_bytes) {
        // One byte is sent (the command) and three are received. The 0xFF bytes after the command
        // hold the places where the reply arrives.
        const uint8_t record[request_record_bytes] = {0xFF, 0x01, 0x03, command, 0xFF, 0xFF, 0xFF, 0xFF};
        write_bytes(rdram, at, record, sizeof record);
    }
    // Ends the command list right after the last record, at byte 16 for two controllers.
    write_u8(rdram, at, 0xFE);
}

RECOMP_FUNC void util_controller_query_read(uint8_t* rdram, recomp_context* ctx) {
    const vaddr presence_out = U32(ctx->r4);
    const vaddr status_out = U32(ctx->r5);
    uint8_t presence = 0;
    for (uint32_t i = 0; i < controllers(rdram); i++) {
        uint8_t reply[request_record_bytes];
        read_bytes(rdram, lib::controller_buffer + request_record_bytes * i, reply, sizeof reply);
        // The top two bits of the receive-length byte report failure, moved down to 0x8 and 0x4.
        // The length itself, 3, is masked off.
        const uint8_t errors = static_cast<uint8_t>((reply[2] & 0xC0) >> 4);
        const vaddr status = status_out + 4 * i;
        // The reply carries the low byte first: 0x05 then 0x00 is stored as 0x0005.
        write_u16(rdram, status, static_cast<uint16_t>((reply[5] << 8) | reply[4]));
        write_u8(rdram, status + 2, reply[6]);
        write_u8(rdram, status + 3, errors);
        // Status is written for a failed controller too, so callers tell by this mask: replies
        // from 0 and 2 alone give 5.
        if (errors == 0) presence |= static_cast<uint8_t>(1u << i);
    }
    write_u8(rdram, presence_out, presence);
}

RECOMP_FUNC void util_controller_status_stub(uint8_t* rdram, recomp_context* ctx) {}

namespace {
// Sizes run to the next routine where one follows directly; 4 where the
// routine's end is not known.
const GameFunction functions[] = {
    GAME_FUNC(util_sqrtf, 0x151EF080, 4),
    GAME_FUNC(util_controller_query_read, 0x151EF288, 0xD0),
    GAME_FUNC(util_controller_query_request, 0x151EF358, 4),
    GAME_FUNC(util_controller_status_stub, 0x151EF504, 4),
    GAME_FUNC(util_random, 0x151EF610, 0x30),
    GAME_FUNC(util_vi_set_special_features, 0x151EF640, 4),
    GAME_FUNC(sprintf_out, fn::sprintf_out.address, 0x24),
    GAME_FUNC(sprintf, 0x151EFF94, 0x5C),
    GAME_FUNC(util_normalize3, 0x151EFFF0, 0x90),
    GAME_FUNC(util_time_get, 0x151F04C0, 0x90),
    GAME_FUNC(util_byte_sum16, 0x151F0550, 0x5C),
    GAME_FUNC(util_block_checksum, 0x151F05AC, 4),
};
} // namespace

// The extern is needed for use from other files, as a const at namespace scope is otherwise local
// to its file.
extern const FunctionTable segment_library_functions = functions;

} // namespace game
