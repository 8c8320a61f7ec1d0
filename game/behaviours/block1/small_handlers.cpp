/*
 * Holds six short routines that other code calls through a function table: they spawn and serve an
 * owner-bound object, answer with a constant, copy a script result into a flag, build a matrix and
 * leave a mark on the floor. Arguments arrive in registers r4 to r7 and results go back in r2.
 * They share no state with each other; what they keep lives in the records passed to them.
 */
#include "game/behaviours/block1/small_handlers.h"

#include "burst_records.h"
#include "game/modes/object_lists.h"
#include "game/scripting/script_commands.h"
#include "game/tables.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/decals.h"
#include "game/behaviours/common/matrix_builders.h"

namespace game {

namespace {

namespace oh = owner_handler;
using block1_bursts::Fill;

} // namespace

RECOMP_FUNC void handler_object_random(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // The remainder makes the timer 15 to 23.
    const uint32_t timer = 15 + draw_u32(rdram, ctx) % 9;
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, timer, 0xFFFFFFFFu, uint32_t{oh::update_handler},
                                                0xFFFFFFFFu, 1u, uint32_t{oh::kind}, oh::payload_size, tag, group));
    // A refused spawn returns 0, and the writes below would then land at low addresses.
    if (o == 0) return;
    write_u32(rdram, o + oh::owner, c);
    // The whole word is cleared before its first byte takes the id, so the other three bytes are
    // zero.
    write_u32(rdram, o + oh::owner_id, 0);
    write_u8(rdram, o + oh::owner_id, read_u8(rdram, c + 0x3B));
    write_f32(rdram, o + 0x30, 0.0f);
}

// Passes on the message with the addresses of the owner word and id byte rather than their values;
// the message number is cut to 8 bits.
RECOMP_FUNC void owner_handler_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::effect_message_default(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(o + oh::owner),
                               into(o + oh::owner_id), into(o));
}

// Neither word is read.
// contract: 2 words -> v0
RECOMP_FUNC void handler_return_9(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 9; }

RECOMP_FUNC void script_flag_sync_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const bool set = fn::script_command_call_a(rdram, ctx, 1u, 0x4047u, 6u, 0x2000u) != 0;
    // The flags are read after the command has run, so a change the command makes to them is kept.
    // Just bit 0x1000 follows the result.
    const uint32_t flags = read_u32(rdram, r + 0x84);
    write_u32(rdram, r + 0x84, set ? flags | 0x1000 : flags & ~0x1000u);
}

RECOMP_FUNC void two_point_matrix_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), r = U32(ctx->r5);
    // The two points go as their floats: the first from +0x38, the second from +0x20.
    const auto w = [&](uint32_t off) { return read_f32(rdram, r + off); };
    // The argument order differs from the record order: two single floats, then the triples from
    // 0x2C, 0x38 and 0x20.
    fn::mtx_fixed_look_along(rdram, ctx, into(m), w(0x18), w(0x1C), w(0x2C), w(0x30), w(0x34), w(0x38), w(0x3C),
                             w(0x40), w(0x20), w(0x24), w(0x28));
    ctx->r2 = 1;
}

RECOMP_FUNC void quad_end_floor_mark(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    // Any other value here means no mark, and the exit comes before a draw is used up.
    if (read_s16(rdram, q + 0x98) != -1) return;
    StackFrame frame(rdram, ctx, 0x78);
    // The record takes 0x48 to 0x70 of the 0x78-byte frame.
    const Fill d(rdram, frame.at(0x48), 0x28);
    d.w(0x00, 0x11);
    d.h(0x04, 100);
    d.b(0x06, 4);  // the animation index byte
    d.bytes(0x10, {255, static_cast<int32_t>(read_u32(rdram, q + 0x90) & 0xFF), 0, 0, 0, 255});
    d.w(0x18, 0x00030001);
    // Drawn one by one in a fixed order, because the call below uses u3 before u2 and argument
    // evaluation has no set order.
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx), u3 = draw_u32(rdram, ctx);
    const float x = static_cast<float>(read_s16(rdram, q + 0x9C)), z = static_cast<float>(read_s16(rdram, q + 0xA0));
    // Raised by 2 so that the mark lies just above the floor height stored in the quad.
    const float floor = static_cast<float>(read_s16(rdram, q + 0xA6)) + 2.0f;
    const float size = static_cast<float>(read_s16(rdram, q + 0xA2));
    // Two random bits form a number from 0 to 3: u3 odd and u2 even give 2. The mark takes its tag
    // and group from the quad.
    fn::decal_free_lit(rdram, ctx, ptr(d.base), nullptr, 2u, 0u, x, floor, z, size, size, u1 & 0xFF, (u3 & 1) * 2 + (u2 & 1), 3u,
                       255u, 0u, uint32_t{load(rdram, q, listed_object::tag)},
                       uint32_t{load(rdram, q, listed_object::group)});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(two_point_matrix_cb, 0x150B9D14, 120),
    GAME_FUNC(quad_end_floor_mark, 0x150B9D8C, 324),
    GAME_FUNC(handler_object_random, 0x150BA4C0, 156),
    GAME_FUNC(owner_handler_message, 0x150BA8F0, 64),
    GAME_FUNC(handler_return_9, 0x150BAA00, 20),
    GAME_FUNC(script_flag_sync_b, 0x150BB700, 96),
};
} // namespace

extern const FunctionTable block1_small_handler_functions = functions;

} // namespace game
