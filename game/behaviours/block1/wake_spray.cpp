/*
 * Sprays water drops around a moving character from an attached handler object. The spawn
 * functions create the handler and record the owner with its id. wake_spray_update then checks the
 * owner, its rider's state and the speed, and adds to a fractional count kept in the handler. For
 * each whole unit it asks wake_spray_point for a place and heading on the outline, and creates one
 * drop there.
 */
#include "game/behaviours/block1/wake_spray.h"

#include <algorithm>

#include "burst_records.h"
#include "game/attach_effects/char_bounds.h"
#include "game/characters/character_record.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/drops.h"

namespace game {

namespace {

namespace ws = wake_spray;
namespace wd = wake_spray_data;
using block1_bursts::trunc32;

namespace at {
inline constexpr vaddr frame_time = 0x800BE9A4;
inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t slot_count = 26;
} // namespace at

float K(uint8_t* rdram, uint32_t offset) { return read_f32(rdram, wd::floats + offset); }
// The floats by their offsets from 0x8009F864.
constexpr uint32_t r_base = 0x00, r_range = 0x08, k_yaw = 0x0C, k_speed = 0x10, k_face = 0x14, v_range = 0x18,
                   spread = 0x1C, k_drift = 0x20, v_base = 0x24, a_k = 0x28, a_b = 0x2C, p_flag = 0x30;

// The rider of slot +0x124, or 0 when the slot names no character record.
vaddr rider_of(uint8_t* rdram, vaddr c) {
    const uint32_t slot = read_u8(rdram, c + 0x124);
    // The bound is checked before the slot is scaled into an address, so slots 0 to 25 give a
    // record and anything higher gives 0.
    return slot < at::slot_count ? at::character_records + character_record::size * slot : 0;
}

} // namespace

RECOMP_FUNC void wake_spray_spawn_default(uint8_t* rdram, recomp_context* ctx) {
    fn::wake_spray_spawn(rdram, ctx, ptr(U32(ctx->r4)), 255u, 1u);
}

RECOMP_FUNC void wake_spray_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr h = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{ws::update_handler},
                                                0xFFFFFFFFu, 0u, uint32_t{ws::kind}, ws::payload_size, tag, group));
    if (h == 0) return;
    write_u32(rdram, h + ws::owner, c);
    // The whole word is cleared before its first byte is written, which leaves the other three
    // bytes at zero.
    write_u32(rdram, h + ws::owner_id, 0);
    write_u8(rdram, h + ws::owner_id, read_u8(rdram, c + 0x3B));
    write_f32(rdram, h + ws::accumulator, 0.0f);
}

// Picks a random point on three sides of a 122 by 63 rectangle around the character, leaving one
// end open. a and b are its two horizontal axes. The position goes to out and the outward heading
// to yaw_out.
RECOMP_FUNC void wake_spray_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), q = U32(ctx->r5), a = U32(ctx->r6), b = U32(ctx->r7);
    const vaddr out = arg_word(rdram, ctx, 4), yaw_out = arg_word(rdram, ctx, 5);
    const float ax = read_f32(rdram, a), az = read_f32(rdram, a + 4), bx = read_f32(rdram, b), bz = read_f32(rdram, b + 4);
    int32_t yaw = static_cast<int16_t>(trunc32(read_f32(rdram, c + 0x40) * K(rdram, k_yaw) - 128.0f));
    // The range 248 is 122 + 63 + 63, the combined length of the three sides, so long sides get
    // more drops. A t of 100 falls on the end, 150 on the -61 side (28 left after 122) and 200 on
    // the +61 side (78 left).
    float t = draw_unit(rdram, ctx) * 248.0f;
    // u slides the point along the chosen side. From -0.5 to 0.5 it covers 61 or 31.5 either way,
    // which is where the sides meet.
    const float u = draw_unit(rdram, ctx) - 0.5f;
    float x, z;
    if (t < 122.0f) {
        x = bx * u * 122.0f + ax * -31.5f;
        z = bz * u * 122.0f + az * -31.5f;
    } else {
        t -= 122.0f;
        const bool near_side = t < 63.0f;
        const float side = near_side ? -61.0f : 61.0f;
        // The sides turn the heading by 64 in opposite directions, a quarter turn if a full turn
        // has 256 steps.
        yaw += near_side ? 64 : -64;
        x = bx * side + ax * 63.0f * u;
        z = bz * side + az * 63.0f * u;
    }
    write_vec3(rdram, out, {x + read_f32(rdram, c + 0x14), read_f32(rdram, q + 0x118), z + read_f32(rdram, c + 0x1C)});
    write_u16(rdram, yaw_out, static_cast<uint16_t>(yaw));
}

RECOMP_FUNC void wake_spray_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const vaddr c = read_u32(rdram, h + ws::owner);
    // A cleared record, or one whose id no longer matches, counts as a lost owner. Comparing the
    // id catches a record that has been given to another character.
    if (!in_ram(c, 0x128) || read_u32(rdram, c) == 0 || read_u8(rdram, h + ws::owner_id) != read_u8(rdram, c + 0x3B)) {
        write_u16(rdram, h + 0x0E, 0xFFFF);
        return;
    }
    const vaddr q = rider_of(rdram, c);
    if (q == 0) return;
    const vaddr state = read_u32(rdram, q + 0x31C);
    if (!in_ram(state, 0x50) || read_u8(rdram, state + 0x4F) != 2) return;
    // The larger of the owner's speed and the rider's scaled value is used, so either one can keep
    // the spray going.
    const float v = std::max(read_f32(rdram, c + 0x3C), read_f32(rdram, q + 0x44) * K(rdram, k_speed));
    if (!(v > ws::least_speed)) return;
    float acc = read_f32(rdram, h + ws::accumulator) +
                (K(rdram, r_base) + draw_unit(rdram, ctx) * K(rdram, r_range)) * read_f32(rdram, at::frame_time);
    // Saved before the test below, so the fraction survives a frame that makes no drop.
    write_f32(rdram, h + ws::accumulator, acc);
    if (!(acc > 1.0f)) return;
    const Vec3 drift = read_vec3(rdram, char_attachment_drift(rdram, ctx, c, wd::default_drift));
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr axis_a = frame.at(0x40), axis_b = frame.at(0x48), p = frame.at(0x50), yaw = frame.at(0x5C),
                velocity = frame.at(0x60);
    fn::polar_to_xz_rad(rdram, ctx, read_f32(rdram, c + 0x40) * K(rdram, k_face), 1.0f, into(axis_a), into(axis_a + 4));
    // The second axis is the first turned by a quarter: (x, z) becomes (z, -x).
    write_f32(rdram, axis_b, read_f32(rdram, axis_a + 4));
    write_f32(rdram, axis_b + 4, -read_f32(rdram, axis_a));
    const uint32_t tag = load(rdram, h, listed_object::tag), group = load(rdram, h, listed_object::group);
    const float f_spread = K(rdram, spread);
    for (; acc > 1.0f; acc -= 1.0f) {
        fn::wake_spray_point(rdram, ctx, ptr(c), ptr(q), ptr(axis_a), ptr(axis_b), into(p), into(yaw));
        // The remainder is 0 to 25, so the pitch runs from -41 to -16.
        const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) % 26) - 41;
        const float speed = draw_unit(rdram, ctx) * K(rdram, v_range) + K(rdram, v_base);
        fn::dir_from_angles(rdram, ctx, static_cast<uint32_t>(int32_t{read_s16(rdram, yaw)}),
                            static_cast<uint32_t>(pitch), speed, into(velocity));
        const Vec3 w = read_vec3(rdram, velocity);
        // The owner's scaled drift is subtracted horizontally, and the vertical speed is left as
        // drawn.
        write_vec3(rdram, velocity, {w.x - drift.x * K(rdram, k_drift), w.y, w.z - drift.z * K(rdram, k_drift)});
        // The random values are drawn into locals first because C++ doesn't fix the order in which
        // function arguments are evaluated.
        const float f = draw_unit(rdram, ctx);
        const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
        const float g = draw_unit(rdram, ctx), k = draw_unit(rdram, ctx);
        fn::drop_effect_create(rdram, ctx, ptr(p), ptr(velocity), 5u, f * K(rdram, a_k) + K(rdram, a_b), 20 + r1 % 21,
                               155 + r2 % 101, g * 50.0f + 80.0f, k < K(rdram, p_flag) ? 1u : 0u, f_spread, f_spread,
                               1u, nullptr, 1u, 0u, tag, group);
    }
    // Stores what is left after the whole units were spent. An accumulated 3.4 makes three drops
    // and leaves 0.4.
    write_f32(rdram, h + ws::accumulator, acc);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(wake_spray_point, 0x150B0A60, 468),
    GAME_FUNC(wake_spray_spawn_default, 0x150B0C34, 36),
    GAME_FUNC(wake_spray_spawn, 0x150B0C58, 136),
    GAME_FUNC(wake_spray_update, 0x150B0D20, 976),
};
} // namespace

extern const FunctionTable wake_spray_functions = functions;

} // namespace game
