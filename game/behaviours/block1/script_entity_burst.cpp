/*
 * Bursts two entities of the room's table into particles and then template effects, and ends with
 * a view shake and a rumble at the first entity. One stack record serves both loops: fields set
 * before a loop carry over to all its pieces, and the loop rewrites just those that vary. The
 * loops feed different routines with different layouts, so the record is cleared between them.
 * Each piece picks one of the two entities at random, and the caller's tag and group go with
 * everything that is spawned.
 */
#include "game/behaviours/block1/script_entity_burst.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/framework/room_data.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/scripting/level_entity.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"

namespace game {

namespace {

namespace sd = script_burst_data;

// Clears whole words, so a size that is not a multiple of 4 would clear up to three bytes beyond
// it.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}
float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The entity at an index of the room's table, or 0 past its end: game data
// names the two, and a level whose table is shorter loses that entity's
// pieces rather than reading past the table.
vaddr entity(uint8_t* rdram, uint32_t index) {
    return index < read_u32(rdram, room_data::entity_count) ? level_entity_at(rdram, index) : 0;
}

} // namespace

RECOMP_FUNC void script_entity_burst(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = U32(ctx->r4) & 0xFF, group = U32(ctx->r5);
    const vaddr e0 = entity(rdram, read_u8(rdram, sd::entity_indices)), e1 = entity(rdram, read_u8(rdram, sd::entity_indices + 1));
    StackFrame frame(rdram, ctx, 0xB0);
    const vaddr t = frame.at(0x28);

    // The remainder gives 13 to 21 particles; the effects further down number 17 to 25 in the same
    // way.
    const uint32_t n = 13 + draw_u32(rdram, ctx) % 9;
    zero(rdram, t, 0x7C);
    write_f32(rdram, t + 0x00, 1.0f);
    write_f32(rdram, t + 0x04, 1.0f);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x1C + 4 * i, 1.0f);
    write_u32(rdram, t + 0x50, 0x12DE8);
    write_u16(rdram, t + 0x56, 1);
    write_u8(rdram, t + 0x60, 255);
    write_u8(rdram, t + 0x61, 8);
    write_u8(rdram, t + 0x68, 2);
    write_u8(rdram, t + 0x69, 0xFF);
    write_u8(rdram, t + 0x6A, 2);  // the light mode is a byte
    write_u16(rdram, t + 0x72, 12);
    write_u16(rdram, t + 0x74, 21);
    for (uint32_t i = 0; i < n; i++) {
        write_u16(rdram, t + 0x54, static_cast<uint16_t>(40 + draw_u32(rdram, ctx) % 26));
        const float size = draw_unit(rdram, ctx) * f(rdram, sd::particle_floats + 8) + f(rdram, sd::particle_floats + 12);
        write_f32(rdram, t + 0x08, size);
        write_f32(rdram, t + 0x0C, size);
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, t + 0x10 + 4 * k, draw_unit(rdram, ctx) * 360.0f);
        write_f32(rdram, t + 0x40, draw_unit(rdram, ctx) * f(rdram, sd::particle_floats + 4) + f(rdram, sd::particle_floats));
        write_f32(rdram, t + 0x48, draw_unit(rdram, ctx) * f(rdram, sd::particle_floats + 4) + f(rdram, sd::particle_floats));
        const vaddr e = (draw_u32(rdram, ctx) & 1) == 0 ? e0 : e1;
        if (e != 0) fn::func_1514470C(rdram, ctx, ptr(e), into(t + 0x28));
        // The draws are taken in separate statements because C++ leaves the order of evaluating
        // call arguments open, and a different order would give each angle another number from the
        // sequence.
        const uint32_t p = draw_u32(rdram, ctx);
        const uint32_t q = draw_u32(rdram, ctx);
        const float u = draw_unit(rdram, ctx);
        const float speed = u * f(rdram, sd::particle_floats + 16) + f(rdram, sd::particle_floats + 20);
        // The remainder is taken unsigned and the offset subtracted as signed, so the angles run
        // from -84 to -54 and from -45 to -20.
        fn::dir_from_angles(rdram, ctx, U32(S32(p % 31) - 84), U32(S32(q % 26) - 45), speed, into(t + 0x34));
        write_f32(rdram, t + 0x4C, draw_unit(rdram, ctx) * f(rdram, sd::particle_floats + 24) + f(rdram, sd::particle_floats + 28));
        // With no entity the piece is dropped only here, after the pass has made its own draws, so
        // a missing entity does not cut the draws in this loop short.
        if (e != 0) fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, nullptr, 0u, tag, group);
    }

    const uint32_t m = 17 + draw_u32(rdram, ctx) % 9;
    zero(rdram, t, 0x70);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x5103);
    // These seven bytes cover 0x14 to 0x1A. The next one, 0x1B, is left to the loop, which draws
    // 155 to 255 for each effect.
    const uint8_t colours[] = {212, 170, 8, 255, 21, 4, 0};
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 108);
    write_u16(rdram, t + 0x1E, 35);
    write_u16(rdram, t + 0x20, 7);
    write_f32(rdram, t + 0x24, f(rdram, sd::effect_size_factor));
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + 0x3C + i, read_u32(rdram, sd::effect_third_vector + i));
    const uint8_t ends[] = {8, 6, 16, 0xFF, 0xFF, 0, 255};
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x60 + i, ends[i]);
    uint32_t flags = 0x0082CE07;
    // Both coins are tossed once, before the loop, so the effects of one burst share the same
    // setting of bits 0x40 and 0x80, which are clear in the base value.
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    for (uint32_t i = 0; i < m; i++) {
        const uint16_t life = static_cast<uint16_t>(30 + draw_u32(rdram, ctx) % 31);
        write_u16(rdram, t + 0x0A, life);
        write_u16(rdram, t + 0x22, life);
        write_u8(rdram, t + 0x1B, static_cast<uint8_t>(155 + draw_u32(rdram, ctx) % 101));
        const float size = draw_unit(rdram, ctx) * f(rdram, sd::effect_size_range) + f(rdram, sd::effect_size_base);
        write_f32(rdram, t + 0x28, size);
        write_f32(rdram, t + 0x2C, size);
        const vaddr e = (draw_u32(rdram, ctx) & 1) == 0 ? e0 : e1;
        if (e != 0) fn::func_1514470C(rdram, ctx, ptr(e), into(t + 0x30));
        const uint32_t p = draw_u32(rdram, ctx);
        const uint32_t q = draw_u32(rdram, ctx);
        const float u = draw_unit(rdram, ctx);
        const float speed = u * f(rdram, sd::effect_speed_range) + f(rdram, sd::effect_speed_base);
        fn::dir_from_angles(rdram, ctx, U32(S32(p % 41) - 89), U32(S32(q % 51) - 64), speed, into(t + 0x48));
        write_f32(rdram, t + 0x54, draw_unit(rdram, ctx) * f(rdram, sd::effect_gravity_range) + f(rdram, sd::effect_gravity_base));
        if (e == 0) continue;
        const vaddr made = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 4u, tag, group));
        // This field is set on the finished effect, not in the template, so it needs a non-zero
        // handle.
        if (made != 0) write_f32(rdram, made + 0xA8, f(rdram, sd::effect_tail));
    }

    // The shake and rumble are centred on the first entity, so without it both are left out, even
    // if the second exists.
    if (e0 == 0) return;
    StackFrame centre(rdram, ctx, 0x20);
    const vaddr p0 = centre.at(0x10);
    namespace ent = level_entity;
    write_vec3(rdram, p0, {static_cast<float>(load(rdram, e0, ent::pos[0])), static_cast<float>(load(rdram, e0, ent::pos[1])),
                           static_cast<float>(load(rdram, e0, ent::pos[2]))});
    fn::view_shake_at_position(rdram, ctx, ptr(p0), 0.0f, 1000.0f, 0.001f, 5u, tag, group);
    // The bits are the float nearest to 1/1013, about 0.000987, matching the 1013 passed before
    // it, just as the shake pairs 1000 with 0.001.
    fn::rumble_at_position(rdram, ctx, ptr(p0), 506.0f, 1013.0f, std::bit_cast<float>(0x3A8163D3u), 15u, 20u, tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_entity_burst, 0x150BD070, 1744),
};
} // namespace

extern const FunctionTable script_entity_burst_functions = functions;

} // namespace game
