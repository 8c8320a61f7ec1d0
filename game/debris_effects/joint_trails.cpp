/*
 * Leaves puff effects along the path of a point on a character. joint_trail_update refreshes the
 * point, compares it with the one kept from the run before and hands the step between them to
 * puff, which fills a template on the console stack and spawns one effect from it. The trail
 * object carries the state between runs: owner, last point, a valid flag and a fractional spawn
 * count. Event codes 60 and 4 reach it through func_151D4C38, to end the trail or break its path.
 */
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace pe = player_effect;
namespace td = joint_trail_data;
namespace bd = bound_group_data;


constexpr uint32_t char_id = 0x3B;
constexpr uint8_t code_stop = 60, code_restart = 4;
constexpr uint32_t puff_flags = 0x0090DE07, mirror_a = 1u << 7, mirror_b = 1u << 6;
constexpr uint32_t hand_trail_ticks = 80;

float rd(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// One puff somewhere on this frame's path, drifting along it.
void puff(uint8_t* rdram, recomp_context* ctx, vaddr trail, const Vec3& from, const Vec3& d) {
    StackFrame frame(rdram, ctx, 0x18 + effect_template::size + td::tail_size);
    const vaddr t = frame.at(0x18), tail = t + effect_template::size;
    zero_words(rdram, t, effect_template::size / 4);
    // One draw serves all three axes, which keeps the puff on the straight line of the step: from
    // x 0 with d.x 10 and r 0.25 it starts at x 2.5.
    const float r = draw_unit(rdram, ctx);
    write_vec3(rdram, t + 0x30, Vec3{from.x + d.x * r, from.y + d.y * r, from.z + d.z * r});
    // d x ticks x scale, each product rounded in that order.
    const float ticks = rd(rdram, td::ticks_per_time), k = rd(rdram, td::velocity_scale);
    write_vec3(rdram, t + 0x48, Vec3{d.x * ticks * k, d.y * ticks * k, d.z * ticks * k});
    // A unit draw of 0.5 gives size 60. Life falls in 70 to 80 and alpha in 60 to 120, as the
    // remainders run from 0 to 10 and 0 to 60.
    const float size = draw_unit(rdram, ctx) * 40.0f + 40.0f;
    const int32_t life = 70 + static_cast<int32_t>(draw_u32(rdram, ctx) % 11);
    const uint32_t alpha = 60 + draw_u32(rdram, ctx) % 61;
    const float drift = draw_unit(rdram, ctx) * rd(rdram, td::drift_random) + rd(rdram, td::drift_base);
    uint32_t flags = puff_flags & ~(mirror_a | mirror_b);
    if (draw_u32(rdram, ctx) & 1) flags |= mirror_a;
    if (draw_u32(rdram, ctx) & 1) flags |= mirror_b;
    fill_block(rdram, t,
               {block_word(0x00, 0x00200005), block_half(0x08, 0x5103), block_half(0x0A, life), block_byte(0x14, 221),
                block_byte(0x15, 211), block_byte(0x16, 205), block_byte(0x17, 255), block_byte(0x18, 87),
                block_byte(0x19, 85), block_byte(0x1A, 90), block_byte(0x1B, static_cast<int32_t>(alpha)),
                block_byte(0x1C, 255), block_byte(0x1D, 108), block_half(0x1E, 70), block_half(0x20, 3),
                block_half(0x22, 70), block_float(0x24, rd(rdram, td::size_factor)), block_float(0x28, size),
                block_float(0x2C, size), block_float(0x54, drift), block_word(0x58, flags), block_byte(0x60, 8),
                block_byte(0x61, 6), block_byte(0x62, 32), block_byte(0x63, 255), block_byte(0x64, 255)});
    zero_words(rdram, tail, td::tail_size / 4);
    // Two full-range bytes, two bytes from 4 to 8, two floats and the damping factor.
    // trail_puff_update finds them by fixed offset, so both layouts must change together.
    write_u8(rdram, tail, static_cast<uint8_t>(draw_u32(rdram, ctx)));
    write_u8(rdram, tail + 1, static_cast<uint8_t>(draw_u32(rdram, ctx)));
    write_u8(rdram, tail + 2, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
    write_u8(rdram, tail + 3, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
    write_f32(rdram, tail + 4, draw_unit(rdram, ctx) * 6.0f);
    write_f32(rdram, tail + 8, draw_unit(rdram, ctx) * 6.0f);
    write_f32(rdram, tail + 12, rd(rdram, td::damping));
    const vaddr effect = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, td::tail_size,
                                                      uint32_t{read_u8(rdram, trail + 0x0C)},
                                                      uint32_t{read_u8(rdram, trail + 0x01)}));
    // The tail can be filled only once the effect exists; a zero address means there is nothing to
    // fill.
    if (effect != 0) copy_words(rdram, effect + td::tail, tail, td::tail_size / 4);
}

} // namespace

RECOMP_FUNC void player_effect_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    for (uint32_t hand = 0; hand < 2; hand++) {
        fn::player_effect_spawn(rdram, ctx, ptr(c), hand, hand_trail_ticks, 0xFFu, 1u);
    }
}

RECOMP_FUNC void joint_trail_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Point and flag must be read before the getter and the store below change them. Read later,
    // the step would be zero and a first run would look like a continued path.
    const Vec3 before = read_vec3(rdram, o + pe::point);
    const bool was_valid = load(rdram, o, pe::flags) & pe::point_valid;
    const vaddr c = load(rdram, o, pe::owner);
    // The record may have been emptied or given to another character, so its id is compared with
    // the one the trail kept.
    if (!in_ram(c, character_record::size) || read_u32(rdram, c) == 0 || read_u8(rdram, c + char_id) != load(rdram, o, pe::owner_id)) {
        write_u16(rdram, o + 0x0E, 0xFFFF);
        return;
    }
    if (bound_owner_posed(rdram, c)) {
        // The table holds one 4-byte address per kind, so kind 3 is read 12 bytes in. The getter
        // is handed the address of the trail's own point; a zero entry is skipped.
        const vaddr getter = read_u32(rdram, bd::start_callbacks + 4 * load(rdram, o, pe::kind));
        if (getter != 0) {
            call_address(rdram, ctx, getter, c, static_cast<int32_t>(load(rdram, o, pe::selector)), o + pe::point);
        }
        store(rdram, o, pe::flags, static_cast<uint8_t>(load(rdram, o, pe::flags) | pe::point_valid));
    }
    // The first valid point only starts the path.
    if (!was_valid) return;
    const Vec3 now = read_vec3(rdram, o + pe::point);
    const Vec3 d{now.x - before.x, now.y - before.y, now.z - before.z};
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr d_at = frame.at(0x10);
    write_vec3(rdram, d_at, d);
    // A step longer than the jump limit leaves no puffs. The new point is already stored, so the
    // next run measures from there.
    if (fn::vec3_length(rdram, ctx, ptr(d_at)) > td::jump) return;
    float acc = load(rdram, o, pe::accumulator);
    acc += (draw_unit(rdram, ctx) * rd(rdram, td::rate_random) + rd(rdram, td::rate_base)) *
           rd(rdram, character_frame::frame_time);
    // The fraction carries over between runs: 2.4 spawns two puffs and stores 0.4. A count of
    // exactly 1.0 waits for the next run.
    while (acc > 1.0f) {
        puff(rdram, ctx, o, before, d);
        acc -= 1.0f;
    }
    store(rdram, o, pe::accumulator, acc);
}

RECOMP_FUNC void func_151D4C38(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Either the owner address or the id is enough for a match. The range test comes first, so
    // these two reads happen only inside RAM.
    const bool names = in_ram(data, 8) && (read_u32(rdram, data) == load(rdram, o, pe::owner) ||
                                           read_u8(rdram, data + 4) == load(rdram, o, pe::owner_id));
    if (code == code_stop) {
        if (names) fn::object_destroy(rdram, ctx, into(o));
    } else if (code == code_restart) {
        // With the flag clear, the next update that gets a point only starts a new path, so no
        // puffs bridge the gap.
        if (names) store(rdram, o, pe::flags, static_cast<uint8_t>(load(rdram, o, pe::flags) & ~pe::point_valid));
    } else {
        fn::effect_message_default(rdram, ctx, ptr(data), code, into(o + pe::owner.offset),
                                   into(o + pe::owner_id.offset), into(o));
    }
}

RECOMP_FUNC void trail_puff_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    // The offsets fit a tail that starts at 0xA8: byte pairs at 0xA8 and 0xAA, floats from 0xAC
    // and the damping factor at 0xB4.
    fn::wobble_2axis_update(rdram, ctx, into(p), ptr(p + 0xAC), into(p + 0xA8), ptr(p + 0xAA));
    fn::vec3_damp_per_tick(rdram, ctx, into(p + 0x58), read_f32(rdram, p + 0xB4));
    ctx->r2 = 1;
}

RECOMP_FUNC void broadcast_event_code60(uint8_t* rdram, recomp_context* ctx) {
    broadcast_char_event(rdram, ctx, U32(ctx->r4), code_stop);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(broadcast_event_code60, 0x151D4668, 0),
    GAME_FUNC(joint_trail_update, 0x151D4794, 0),
    GAME_FUNC(func_151D4C38, 0x151D4C38, 0),
    GAME_FUNC(trail_puff_update, 0x151D4D04, 0),
    GAME_FUNC(player_effect_pair, 0x151D4D58, 0),
};
} // namespace

extern const FunctionTable hand_trail_functions = functions;

} // namespace game
