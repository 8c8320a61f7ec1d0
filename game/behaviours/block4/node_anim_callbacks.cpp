/*
 * Drives a model node's texture from the time of its owner's current animation. One callback picks
 * a row of a frame table and stores its value in the node; the other rewrites a tile-size command
 * inside the node's display list. Both put 0 in r2 and leave the node alone when there is no
 * animation state. The scroll callback also keeps its progress in the node, so the texture holds
 * its place after the animation ends.
 */
#include "game/behaviours/block4/external_routines.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/frame.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"

namespace game {

namespace {

namespace ed = level_entity_handler_data;

constexpr uint32_t anim_id = 0x84, anim_state = 0x2D0, anim_time = 0x08;
constexpr uint32_t node_frame = 0x18, node_list = 0x24, node_state = 0x38;
constexpr uint32_t frame_anim = 174, scroll_anim = 5;
constexpr uint8_t g_settilesize = 0xF2, g_enddl = 0xDF;
constexpr uint32_t display_list_cap = 1024;  // commands scanned at most

int32_t tr(float f) { return setpieces::trunc(f); }

// The frame-table row for animation 174 at time t.
uint32_t frame_row(uint8_t* rdram, float t) {
    // Constants are numbered from 1, so k(1) is the first float of the table.
    auto k = [&](uint32_t i) { return read_f32(rdram, ed::frame_floats + 4 * (i - 1)); };
    if (t < 36.0f || t > 150.0f) return 6;
    // Counts down from row 6: t = 44 gives 6 * (1 - 0.5) = 3, and t = 51 truncates 0.375 to 0.
    if (t <= 51.0f) return U32(tr(6.0f * (1.0f - (t - 36.0f) * 0.0625f)));
    if (t <= 54.0f) return 0;
    if (t <= 60.0f) return U32(tr(6.0f * ((t - 54.0f) * k(1))));
    if (t <= 65.0f) return U32(tr(2.0f * ((t - 60.0f) * k(2))) + 7);
    if (t <= 67.0f) return U32(tr(2.0f * (1.0f - (t - 65.0f) * k(3))) + 7);
    if (t <= 70.0f) return U32(tr(2.0f * (1.0f - (t - 67.0f) * 0.25f)) + 4);
    if (t <= 74.0f) return U32(tr(2.0f * ((t - 70.0f) * k(4))) + 4);
    if (t <= 119.0f) return U32(tr(2.0f * ((t - 74.0f) * k(5))) + 7);
    return U32(tr(2.0f * (1.0f - (t - 119.0f) * 0.03125f)) + 7);
}

} // namespace

RECOMP_FUNC void node_texture_frame_by_anim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr node = U32(ctx->r4), c = U32(ctx->r5);
    ctx->r2 = 0;
    const vaddr anim = read_u32(rdram, c + anim_state);
    if (anim == 0) return;
    uint32_t k = 6;
    if (read_u16(rdram, c + anim_id) == frame_anim) k = frame_row(rdram, read_f32(rdram, anim + anim_time));
    if (k > 8) k = 6;  // game data beyond its ranges: the resting frame
    write_u16(rdram, node + node_frame, static_cast<uint16_t>(read_u32(rdram, ed::frame_table + 4 * k)));
}

RECOMP_FUNC void node_texture_scroll_by_anim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr node = U32(ctx->r4), c = U32(ctx->r5);
    ctx->r2 = 0;
    const vaddr anim = read_u32(rdram, c + anim_state);
    if (anim == 0) return;
    const bool playing = read_u16(rdram, c + anim_id) == scroll_anim;
    uint32_t state = read_u32(rdram, node + node_state);
    bool fixed = false;
    float f = 1.0f;
    if (state == 0) {
        // State 0 means the animation has not been seen yet, 1 that it has started and 2 that it
        // has run past time 84.
        if (playing) {
            state = 1;
        } else {
            fixed = true;
        }
    } else if (state == 2) {
        f = 0.0f;
    }
    if (playing) {
        const float t = read_f32(rdram, anim + anim_time);
        if (t < 69.0f) {
            f = 1.0f;
        } else if (t > 84.0f) {
            f = 0.0f;
            state = 2;
        } else {
            // Falls from 1 at 69 to 0 at 84. At 76.5 f is 0.5, which gives 58 * 0.5 + 44 = 73
            // below.
            f = 1.0f - (t - 69.0f) / 15.0f;
        }
    }
    // Stored before the list is looked at, so progress is kept even when the list cannot be read.
    write_u32(rdram, node + node_state, state);
    const vaddr holder = read_u32(rdram, node + node_list);
    if (!in_ram(holder, 4)) return;
    const vaddr list = read_u32(rdram, holder);
    // Only the first tile-size command is changed; the walk stops there, at the end command, at
    // the cap or on leaving RAM.
    for (uint32_t i = 0; i < display_list_cap && in_ram(list + 8 * i, 8); i++) {
        const vaddr command = list + 8 * i;
        const uint8_t op = read_u8(rdram, command);
        if (op == g_enddl) return;
        if (op != g_settilesize) continue;
        const uint32_t value = fixed ? 2 : U32(tr(58.0f * f + 44.0f));
        // Rewrites the command's first word: the upper-left s stays 2 and t takes the low 12 bits
        // of value. The second word is untouched.
        write_u32(rdram, command, 0xF2002000u | (value & 0xFFF));
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(node_texture_frame_by_anim, 0x150F56B0, 932),
    GAME_FUNC(node_texture_scroll_by_anim, 0x150F5A54, 436),
};
} // namespace

extern const FunctionTable node_anim_callback_functions = functions;

} // namespace game
