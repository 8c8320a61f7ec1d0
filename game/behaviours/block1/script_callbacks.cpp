/*
 * Holds small routines with no shared state that send a fixed run of events, append pose data and
 * adjust a light. Those that take arguments find them in registers r4 and r5, and those with an
 * answer leave it in r2.
 */
#include "game/behaviours/block1/script_callbacks.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"

namespace game {

namespace {
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t slot_count = 26;
} // namespace

// Event 5 goes out once with a null pointer, then event 24 six times, with one stack byte
// rewritten before each send: the even values first, then the odd.
RECOMP_FUNC void script_broadcast_msg5_msg24(uint8_t* rdram, recomp_context* ctx) {
    fn::broadcast_event_b(rdram, ctx, ptr(0u), 5u);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr b = frame.at(0x18);
    for (const uint8_t v : {0, 2, 4, 1, 3, 5}) {
        write_u8(rdram, b, v);
        fn::broadcast_event(rdram, ctx, ptr(b), 24u);
    }
}

RECOMP_FUNC void type75_pose_joint26(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    // The answer is the next write position. It stays where it was if the flag byte is 1 or the
    // slot is 26 or more, and moves on 4 bytes once the two halfwords are written.
    ctx->r2 = ctx->r4;
    if (read_u8(rdram, cutscene_flag) == 1 || slot >= slot_count) return;
    write_u16(rdram, at, 26);
    write_u16(rdram, at + 2, read_u16(rdram, character_records + character_record::size * slot + 0x7A));
    ctx->r2 = at + 4;
}

RECOMP_FUNC void light_cb_range_by_owner(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    const vaddr owner = read_u32(rdram, controller + 0x18), light = read_u32(rdram, controller + 0x14);
    ctx->r2 = 1;
    // The answer is 1 even when this check fails. The sizes cover the highest bytes touched below,
    // 0x68 in the owner and 0x2F in the light.
    if (!in_ram(owner, 0x6C) || !in_ram(light, 0x30)) return;
    switch (read_u8(rdram, owner + 0x68)) {
    case 15: write_u8(rdram, light + 0x09, 1); break;
    case 16:
        write_u8(rdram, light + 0x09, 0);
        write_u8(rdram, light + 0x2F, 20);
        break;
    default:
        write_u8(rdram, light + 0x09, 0);
        write_u8(rdram, light + 0x2F, 40);
        break;
    }
}

// Neither word is read.
// contract: 2 words -> v0
RECOMP_FUNC void handler_return_10(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = 10; }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(handler_return_10, 0x150B2480, 20),
    GAME_FUNC(script_broadcast_msg5_msg24, 0x150B3DD0, 164),
    GAME_FUNC(type75_pose_joint26, 0x150B58F0, 96),
    GAME_FUNC(light_cb_range_by_owner, 0x150B66DC, 120),
};
} // namespace

extern const FunctionTable script_callback_functions = functions;

} // namespace game
