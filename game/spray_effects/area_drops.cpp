/*
 * Emits drops at random points inside a level entity's volume. Each update adds rate times area
 * times frame time to a budget on the emitter, and spends one unit of it per drop. A drop gets a
 * random point, if asked a floor height, and randomised figures, which go as a descriptor to the
 * ground sprite effect. The two destroy routines silence the emitter's sound before the object
 * goes.
 */
#include "game/spray_effects/area_drops.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/scripting/level_entity.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"

namespace game {

namespace {

namespace ar = area_drop;
namespace ard = area_drop_data;
namespace le = level_entity;
namespace fc = floor_contact;

constexpr vaddr frame_time = 0x800BE9A4;
constexpr vaddr simple_timer_at = 0x0E;

// The byte-angle wave routine (0x151423D8) the drop points are written in:
// wave(a) and wave(a - 64) are the two axes of the turn.
float sine(uint8_t* rdram, recomp_context* ctx, uint32_t a) { return cosine_of_byte_angle(rdram, ctx, a & 0xFF); }

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// The descriptor memory does double duty: it holds the search point for the floor query and is
// then cleared and filled for the effect.
void spawn_drop(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr entity, vaddr descriptor) {
    const float ex = load(rdram, entity, le::pos[0]), ey = load(rdram, entity, le::pos[1]), ez = load(rdram, entity, le::pos[2]);
    const float xext = load(rdram, entity, le::extent[0]), height = load(rdram, entity, le::extent[1]);
    const float zext = load(rdram, entity, le::extent[2]);
    const uint8_t shape = le::shape_of(rdram, entity);
    // A shape not handled below keeps the entity's centre as its point, with the height reaching
    // both ways.
    float x = ex, z = ez, bottom = ey - height, top = ey + height;
    if (shape == le::upright_cylinder || shape == le::sphere) {
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        // The distance grows in step with the draw, so an even draw puts half the drops within
        // half the radius, a quarter of the area.
        const float r = draw_unit(rdram, ctx) * xext;
        x = ex + r * sine(rdram, ctx, a);
        z = ez - r * sine(rdram, ctx, a - 64);
        // A cylinder stands on the entity's position, whereas a sphere keeps the span on both
        // sides of it.
        if (shape == le::upright_cylinder) bottom = ey, top = ey + height;
    } else if (shape == le::box) {
        const uint32_t b = truncation_to_unsigned(load(rdram, entity, le::yaw) * k(rdram, ard::box_turn)) & 0xFF;
        // A draw of 0.25 with extent 40 gives -20, so the range is centred on the entity.
        const float u = draw_unit(rdram, ctx) * (2.0f * xext) - xext;
        const float w = draw_unit(rdram, ctx) * (2.0f * zext) - zext;
        // These make two perpendicular axes, which turn the offset by the box's yaw.
        const float sb = sine(rdram, ctx, b), cb = sine(rdram, ctx, b - 64);
        x = ex + u * sb + w * cb;
        z = ez + w * sb - u * cb;
    }
    // The bottom stands as the drop's height unless a floor is wanted and found.
    float y = bottom;
    if (load(rdram, o, ar::on_floor) != 0) {
        write_vec3(rdram, descriptor, {x, top, z});
        // The search starts at the top of the volume and is limited by its bottom. The contact is
        // kept on the emitter, so the next search gets the previous result.
        if (U32(fn::floor_find_cached(rdram, ctx, ptr(descriptor), 0u, bottom, into(o + ar::contact.offset))) != 0) {
            y = load(rdram, o + ar::contact.offset, fc::height);
        }
    }
    // A figure is its base plus a draw times its range: base 10, range 5 and draw 0.4 give 12.
    // Separate statements fix the order of the draws, which C++ would leave open among function
    // arguments.
    const float s = load(rdram, o, ar::size_base) + draw_unit(rdram, ctx) * load(rdram, o, ar::size_range);
    const float v = load(rdram, o, ar::speed_base) + draw_unit(rdram, ctx) * load(rdram, o, ar::speed_range);
    const int32_t life = draw_range(rdram, ctx, load(rdram, o, ar::life_base), load(rdram, o, ar::life_range));
    const int32_t byte = draw_range(rdram, ctx, load(rdram, o, ar::byte_base), load(rdram, o, ar::byte_range));
    const float f38 = load(rdram, o, ar::spin_base) + draw_unit(rdram, ctx) * load(rdram, o, ar::spin_range);
    const float f40 = load(rdram, o, ar::drift_base) + draw_unit(rdram, ctx) * load(rdram, o, ar::drift_range);
    const float f44 = load(rdram, o, ar::sway_base) + draw_unit(rdram, ctx) * load(rdram, o, ar::sway_range);

    const vaddr d = descriptor;
    // Only now may the descriptor be cleared, as the floor search above read its point from it.
    for (uint32_t i = 0; i < ar::descriptor_size; i += 4) write_u32(rdram, d + i, 0);
    write_vec3(rdram, d, {x, y, z});
    // One size draw feeds two fields and one speed draw three, so their proportions are the same
    // for every drop.
    write_f32(rdram, d + 0x0C, s * k(rdram, ard::size_scale_a));
    write_f32(rdram, d + 0x10, v * k(rdram, ard::speed_scale_a));
    write_f32(rdram, d + 0x14, s * k(rdram, ard::size_scale_b));
    write_f32(rdram, d + 0x18, v * k(rdram, ard::speed_scale_b));
    write_f32(rdram, d + 0x1C, v * k(rdram, ard::speed_scale_c));
    write_u16(rdram, d + 0x20, 0x6231);
    write_u16(rdram, d + 0x22, 0x1A4D);
    write_u16(rdram, d + 0x24, static_cast<uint16_t>(life));
    write_u8(rdram, d + 0x29, 255);
    write_u16(rdram, d + 0x2A, 1);
    write_u8(rdram, d + 0x2C, static_cast<uint8_t>(byte));
    write_u8(rdram, d + 0x2D, 255);
    write_u8(rdram, d + 0x34, 16);
    write_f32(rdram, d + 0x38, f38);
    write_f32(rdram, d + 0x3C, load(rdram, o, ar::height));
    write_f32(rdram, d + 0x40, f40);
    write_f32(rdram, d + 0x44, f44);
    fn::ground_sprite_effect(rdram, ctx, ptr(d), 10u, 0u, 0u, uint32_t{read_u8(rdram, o + 0x0C)},
                             uint32_t{read_u8(rdram, o + 0x01)});
}

// A handle of 0 means no sound was started.
void stop_sound(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    const uint16_t handle = load(rdram, o, ar::sound);
    if (handle != 0) fn::sound_stop_handle(rdram, ctx, uint32_t{handle});
}

} // namespace

// With no entity left, the timer is set to 0xFFFF. The early returns come before the budget grows,
// so a paused or hidden emitter does not save up a burst.
RECOMP_FUNC void area_drop_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr entity = load(rdram, o, ar::entity);
    if (entity == 0) {
        write_u16(rdram, o + simple_timer_at, 0xFFFF);
        return;
    }
    if (load(rdram, entity, le::state) == 1) return;
    const vaddr region = load(rdram, o, ar::region);
    if (region != 0 && U32(fn::object_hidden_in_all_views(rdram, ctx, ptr(region))) != 0) return;
    float budget = load(rdram, o, ar::budget) + load(rdram, o, ar::rate) * load(rdram, o, ar::area) * read_f32(rdram, frame_time);
    store(rdram, o, ar::budget, budget);
    StackFrame frame(rdram, ctx, 0x10 + ar::descriptor_size);
    // A budget of 3.2 yields three drops and leaves 0.2 for the next update. What the spawn limit
    // cuts off also stays in the budget.
    for (uint32_t n = 0; budget > 1.0f && n < ar::spawn_limit; n++) {
        spawn_drop(rdram, ctx, o, entity, frame.at(0x10));
        // Read back from the object rather than from the local, so a change made during the spawn
        // is not overwritten.
        budget = load(rdram, o, ar::budget) - 1.0f;
        store(rdram, o, ar::budget, budget);
    }
}

// The sound goes first because its handle is stored in the object being retired.
RECOMP_FUNC void area_drop_emitter_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    stop_sound(rdram, ctx, o);
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

RECOMP_FUNC void area_drop_emitter_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    stop_sound(rdram, ctx, o);
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

// The sound handle is 16 bits wide, so the upper half of the register is dropped.
RECOMP_FUNC void sound_stop_handle(uint8_t* rdram, recomp_context* ctx) {
    fn::sound_stop(rdram, ctx, U32(ctx->r4) & 0xFFFF);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(area_drop_emitter_update, 0x151A5660, 1612),
    GAME_FUNC(area_drop_emitter_destroy_retire, 0x151A5CAC, 64),
    GAME_FUNC(area_drop_emitter_destroy_free, 0x151A5CEC, 64),
    GAME_FUNC(sound_stop_handle, 0x151A5D2C, 44),
};
} // namespace

extern const FunctionTable area_drop_functions = functions;

} // namespace game
