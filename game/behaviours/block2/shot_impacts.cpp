/*
 * Plays the effects of a shot landing. Both entry points first run the same ring, view shake and
 * rumble through shared_impact, then build a spray descriptor on the stack and hand it on:
 * shot_impact_burst fills one with fixed ranges, while shot_impact_surface aims one against the
 * shot and picks its layout by whether a triangle was hit.
 */
#include "game/behaviours/block2/shot_impacts.h"

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/bursts.h"
#include "game/fire_effects/impact_effects.h"

namespace game {

namespace {

// Clears whole words, so a size that is not a multiple of 4 is rounded up: 10 clears 12 bytes.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}

void shared_impact(uint8_t* rdram, recomp_context* ctx, vaddr position, uint32_t tag, uint32_t group) {
    fn::particle_ring_random(rdram, ctx, ptr(position), tag, group);
    fn::view_shake_at_position_wrap(rdram, ctx, ptr(position), tag, group);
    fn::rumble_at_position_wrap(rdram, ctx, ptr(position), tag, group);
}

Vec3 negated(uint8_t* rdram, vaddr v) {
    const Vec3 d = read_vec3(rdram, v);
    return {-d.x, -d.y, -d.z};
}

} // namespace

RECOMP_FUNC void shot_impact_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    shared_impact(rdram, ctx, position, tag, group);
    StackFrame frame(rdram, ctx, 0x80);
    const vaddr d = frame.at(0x18);
    zero(rdram, d, angle_spray_ranges::size);
    const int16_t angles[] = {0, 255, -64, 71};
    // The cast keeps the bit pattern, so -64 is stored as 0xFFC0 and reads back as -64 when taken
    // as signed.
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, d + 2 * i, static_cast<uint16_t>(angles[i]));
    write_u32(rdram, d + 0x08, 6);
    write_u32(rdram, d + 0x0C, 4);
    write_vec3(rdram, d + 0x10, read_vec3(rdram, position));
    const float floats[] = {23.0f, 30.0f, 45.0f, 53.0f, 203.0f, 414.0f};
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, d + 0x1C + 4 * i, floats[i]);
    write_u32(rdram, d + 0x34, 7);
    write_u32(rdram, d + 0x38, 3);
    write_f32(rdram, d + 0x3C, 15.0f);
    // These floats are copied as raw words, so no conversion can alter them.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, d + 0x40 + 4 * i, read_u32(rdram, shot_impact_data::burst_floats + 4 * i));
    const int16_t halves[] = {25, 15, 100, 100, 12, 20};
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, d + 0x4C + 2 * i, static_cast<uint16_t>(halves[i]));
    write_u8(rdram, d + 0x58, 0);
    fn::burst_spawn_ranged(rdram, ctx, ptr(d), tag, group);
}

RECOMP_FUNC void shot_impact_surface(uint8_t* rdram, recomp_context* ctx) {
    const vaddr triangle = U32(ctx->r4), position = U32(ctx->r5), direction = U32(ctx->r6);
    // The fifth argument does not fit in r4 to r7 and is read from the caller's stack.
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    shared_impact(rdram, ctx, position, tag, group);
    StackFrame frame(rdram, ctx, 0x98);
    const vaddr r = frame.at(0x18);
    zero(rdram, r, surface_spray::size);
    // The direction is reversed, so the spray heads back the way the shot came.
    write_vec3(rdram, r, negated(rdram, direction));
    if (triangle != 0) {
        // With a triangle, its nine halfwords sit after the direction and push the remaining
        // fields 0x14 bytes further on: the position goes to 0x2C here and to 0x18 in the other
        // branch. Each layout must stay paired with the routine it is passed to.
        for (uint32_t i = 0; i < 18; i += 2) write_u16(rdram, r + 0x0C + i, read_u16(rdram, triangle + i));
        write_vec3(rdram, r + 0x2C, read_vec3(rdram, position));
        fn::impact_spray_desc_fill(rdram, ctx, into(r + 0x24), into(r + 0x20));
        fn::orient_from_triangle(rdram, ctx, ptr(r), tag, group);
    } else {
        fn::impact_spray_desc_fill(rdram, ctx, into(r + 0x10), into(r + 0x0C));
        write_vec3(rdram, r + 0x18, read_vec3(rdram, position));
        fn::effect_along_basis(rdram, ctx, into(r), tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(shot_impact_burst, 0x150D7120, 0),
    GAME_FUNC(shot_impact_surface, 0x150D728C, 0),
};
} // namespace

extern const FunctionTable shot_impact_functions = functions;

} // namespace game
