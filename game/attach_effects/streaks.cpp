/*
 * Moves sprites that are drawn as streaks and builds their camera-facing quads. The sprite's
 * position is the head, and its angles field holds the tail point instead of angles. Either move
 * routine steps the velocity and updates both points: one leaves the tail at the head's last
 * place, the other lets it trail by a set fraction. The vertex routine then reads the two points
 * and writes four corners for one view into scratch memory.
 */
#include <cmath>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/sprite_handlers.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/debris_effects/frame_scratch.h"

namespace game {

namespace {

namespace se = sprite_effect;
namespace st = streak_tail;

constexpr uint32_t quad_bytes = quad_vertex::size * quad_vertex::count;

float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }

// Damps the horizontal velocity, adds gravity to the vertical, and gives
// the step this frame moves the head by.
Vec3 streak_step(uint8_t* rdram, vaddr sprite) {
    const vaddr v_at = sprite + st::velocity;
    const float damping = load(rdram, sprite, st::damping), ft = frame_time(rdram);
    Vec3 v = read_vec3(rdram, v_at);
    // Damping applies once per call and is not scaled by frame time, whereas gravity is. The step
    // uses the new velocity: with v.y 10, gravity -20 and frame time 0.1, v.y becomes 8 and the
    // step is 0.8.
    v.x *= damping;
    v.y += load(rdram, sprite, st::gravity) * ft;
    v.z *= damping;
    write_vec3(rdram, v_at, v);
    return {v.x * ft, v.y * ft, v.z * ft};
}

// The side offset of one end: across the streak and the line of sight,
// size x long; none when the two are parallel.
Vec3 side_offset(const Vec3& along, const Vec3& from_eye, float half_width) {
    const Vec3 c = cross3(along, from_eye);
    const float length = std::sqrt(dot3(c, c));
    // Also true when head and tail coincide, as for a sprite that has not moved; the division
    // below needs a length above zero.
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
    const float s = half_width / length;
    return {c.x * s, c.y * s, c.z * s};
}

void put_vertex(uint8_t* rdram, vaddr vertex, const Vec3& p) {
    store(rdram, vertex, quad_vertex::x, static_cast<int16_t>(trunc_w_s(p.x)));
    store(rdram, vertex, quad_vertex::y, static_cast<int16_t>(trunc_w_s(p.y)));
    store(rdram, vertex, quad_vertex::z, static_cast<int16_t>(trunc_w_s(p.z)));
    store(rdram, vertex, quad_vertex::flag, 0);
}

} // namespace

RECOMP_FUNC void sprite_streak_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), p_at = sprite + se::position;
    const Vec3 p = read_vec3(rdram, p_at);
    // The old head becomes the tail, so the streak spans exactly one frame's step and shrinks as
    // the sprite slows.
    write_vec3(rdram, sprite + se::angles, p);
    const Vec3 step = streak_step(rdram, sprite);
    write_vec3(rdram, p_at, {p.x + step.x, p.y + step.y, p.z + step.z});
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_streak_move_lag(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), p_at = sprite + se::position, tail_at = sprite + se::angles;
    const Vec3 step = streak_step(rdram, sprite);
    const Vec3 before = read_vec3(rdram, p_at), tail_before = read_vec3(rdram, tail_at);
    const Vec3 p{before.x + step.x, before.y + step.y, before.z + step.z};
    const Vec3 tail{tail_before.x + step.x, tail_before.y + step.y, tail_before.z + step.z};
    const float f = load(rdram, sprite, st::follow);
    write_vec3(rdram, p_at, p);
    // Both points have made the same step; then the gap is multiplied by the follow value, so 1
    // keeps the length and 0 closes it. Head 0, tail -10, step 4 and follow 0.5 give head 4 and a
    // moved tail of -6, which is pulled in to -1: the gap goes from 10 to 5.
    write_vec3(rdram, tail_at, {p.x + (tail.x - p.x) * f, p.y + (tail.y - p.y) * f, p.z + (tail.z - p.z) * f});
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_streak_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const int16_t view = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 8);
    const vaddr out_at = frame.at(0), fresh_at = frame.at(4);
    fn::frame_scratch_get(rdram, ctx, into(sprite + se::scratch), static_cast<uint32_t>(int32_t{view}), quad_bytes,
                          into(out_at), into(fresh_at));
    const vaddr out = read_u32(rdram, out_at);
    ctx->r2 = 0;
    // The caller gets 0 when there is no buffer, otherwise the address of the four vertices.
    if (out == 0) return;
    if (read_u8(rdram, fresh_at) != 0) {
        // Both frames' halves carry the texture coordinates and colours.
        const vaddr block = read_u32(rdram, sprite + se::scratch + 4 * static_cast<uint32_t>(view));
        fn::memcpy(rdram, ctx, into(block), ptr(sprite + se::quad), quad_bytes);
        fn::memcpy(rdram, ctx, into(block + quad_bytes), ptr(sprite + se::quad), quad_bytes);
    }
    const Vec3 p = read_vec3(rdram, sprite + se::position), tail = read_vec3(rdram, sprite + se::angles);
    const float length = load(rdram, sprite, se::half_height), half_width = load(rdram, sprite, se::half_width);
    // Here half_height is a multiplier on the head-to-tail distance, not a size: 1 ends the quad
    // at the tail, 2 goes twice as far, and 0 collapses all four corners onto the head.
    const Vec3 q{p.x + (tail.x - p.x) * length, p.y + (tail.y - p.y) * length, p.z + (tail.z - p.z) * length};
    const Vec3 d = sub3(q, p);
    const vaddr camera = read_u32(rdram, camera_records) + camera_record_size * static_cast<uint32_t>(view);
    const Vec3 eye = read_vec3(rdram, camera + camera_record::eye);

    const Vec3 head = side_offset(d, sub3(p, eye), half_width);
    put_vertex(rdram, out, {p.x + head.x, p.y + head.y, p.z + head.z});
    put_vertex(rdram, out + quad_vertex::size, {p.x - head.x, p.y - head.y, p.z - head.z});
    // Reversing the direction makes this offset the opposite of the head's, so q + far lies on the
    // same side as p - head. The corners therefore run round the outline in order; with d
    // unreversed, the two long edges would cross.
    const Vec3 far = side_offset({-d.x, -d.y, -d.z}, sub3(q, eye), half_width);
    put_vertex(rdram, out + 2 * quad_vertex::size, {q.x + far.x, q.y + far.y, q.z + far.z});
    put_vertex(rdram, out + 3 * quad_vertex::size, {q.x - far.x, q.y - far.y, q.z - far.z});
    ctx->r2 = reg_of(out);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_streak_move, 0x1514A4EC, 168),
    GAME_FUNC(sprite_streak_move_lag, 0x1514A594, 268),
    GAME_FUNC(sprite_streak_vertices, 0x1514A6A0, 1212),
};
} // namespace

extern const FunctionTable streak_functions = functions;

} // namespace game
