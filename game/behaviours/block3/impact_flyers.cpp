/*
 * Reacts to impacts inside listed volumes and sends sprites gliding between two other volumes. The
 * impact hook walks a table of rows and changes the state of an entity or of an object for a row
 * whose volume contains the point. The launcher counts down, then builds a template and a flight
 * block on the stack and copies the block into the new sprite. The step routine moves the sprite
 * by that block until its time runs out, and the quad routine draws it along the two axes stored
 * there.
 */
#include "game/behaviours/block3/room_scenery.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/standard_library.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/vectors.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/scripting/entity_volumes.h"

namespace game {

namespace {

namespace sd = block3_scenery_data;

// The launcher's payload.
constexpr uint32_t countdown = 0x28, start_entity = 0x2C, end_entity = 0x30;
constexpr uint32_t object_tag = 0x0C, object_group = 0x01;
// The launched sprite: its position and its 40-byte flight block.
constexpr uint32_t sprite_position = 0x34, flight = 0x110;
// These offsets mirror the block that launch fills: velocity at 0x00, time at 0x0C, side axis at
// 0x10 and travel axis at 0x1C. The two layouts have to change together.
constexpr uint32_t flight_velocity = 0x110, flight_time = 0x11C, side_axis = 0x120, travel_axis = 0x12C;
constexpr uint32_t step_callback = 40, quad_callback = 38;
constexpr uint8_t slow_sprite = 0xBF;

// The drawn value is left in f0 and has to be read before another call can overwrite it.
float rand_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}

// Clears the whole template first, so fields not set below are zero and not leftovers from the
// stack. The start point is taken from a.
void fill_template(uint8_t* rdram, vaddr p, uint8_t sprite, vaddr a) {
    for (uint32_t i = 0; i < sprite_template::size; i += 4) write_u32(rdram, p + i, 0);
    write_u8(rdram, p + 0x00, sprite);
    write_u16(rdram, p + 0x02, 0x3B03);
    write_u16(rdram, p + 0x04, 300);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, p + 0x10 + i, 255);
    // The second launcher float is the sprite's size, used for both dimensions; the first is the
    // speed factor that launch applies to slow_sprite.
    const float size = read_f32(rdram, sd::launcher_floats + 4);
    write_f32(rdram, p + 0x14, size);
    write_f32(rdram, p + 0x18, size);
    for (uint32_t k = 0; k < 3; k++) {
        write_u32(rdram, p + 0x1C + 4 * k, read_u32(rdram, a + 4 * k));
        write_u32(rdram, p + 0x28 + 4 * k, read_u32(rdram, sd::launcher_words + 4 * k));
        write_f32(rdram, p + 0x34 + 4 * k, 1.0f);
    }
    write_u32(rdram, p + 0x40, 0x065C0000);
    const uint8_t bytes[] = {255, 255, 0, 7};
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, p + 0x44 + i, bytes[i]);
    write_u8(rdram, p + 0x4C, 255);
    write_u16(rdram, p + 0x54, 1);
    write_u16(rdram, p + 0x56, 255);
}

// One glide from a random point of the start volume to one of the end
// volume; a launch whose two points coincide has no direction and is skipped.
void launch(uint8_t* rdram, recomp_context* ctx, vaddr launcher) {
    const uint32_t pick = U32(fn::rand_u32(rdram, ctx)) & 1;
    // Entries are four bytes long and the sprite number is the last byte, hence the + 3.
    const uint8_t sprite = read_u8(rdram, sd::launcher_sprites + 4 * pick + 3);
    StackFrame frame(rdram, ctx, 64 + sprite_flight::size + sprite_template::size);
    const vaddr a = frame.at(0), b = frame.at(12), d = frame.at(24), h = frame.at(36), length = frame.at(48);
    const vaddr block = frame.at(64), tmpl = frame.at(64 + sprite_flight::size);
    fn::func_1514470C(rdram, ctx, ptr(read_u32(rdram, launcher + start_entity)), into(a));
    fn::func_1514470C(rdram, ctx, ptr(read_u32(rdram, launcher + end_entity)), into(b));
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, d + 4 * k, read_f32(rdram, b + 4 * k) - read_f32(rdram, a + 4 * k));
    // The flattened direction is copied out before d is normalized in place, since it needs a unit
    // length of its own.
    write_f32(rdram, h + 0, read_f32(rdram, d + 0));
    write_f32(rdram, h + 4, 0.0f);
    write_f32(rdram, h + 8, read_f32(rdram, d + 8));
    // No sprite is made on this path, but sprite_launcher_update still sets a new countdown.
    if (fn::vec3_normalize(rdram, ctx, ptr(d), into(d), into(length), nullptr) == 0) return;
    fn::vec3_normalize(rdram, ctx, ptr(h), into(h), nullptr, nullptr);  // a vertical path keeps zero axes
    // A draw of 0.5 gives a speed of 40, out of a range from 25 to 55.
    float speed = rand_unit(rdram, ctx) * 30.0f + 25.0f;
    if (sprite == slow_sprite) speed *= read_f32(rdram, sd::launcher_floats);
    const float hx = read_f32(rdram, h), hz = read_f32(rdram, h + 8);
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, block + 4 * k, read_f32(rdram, d + 4 * k) * speed);
    // Time is distance over speed, so a path of 800 at speed 40 lasts 20 and the sprite ends at
    // the second point.
    write_f32(rdram, block + 0x0C, read_f32(rdram, length) / speed);
    // The side axis is the travel axis turned by a quarter in the horizontal plane: travel (0, 0,
    // 1) has side (-1, 0, 0).
    const float side[3] = {-hz, 0.0f, hx}, travel[3] = {hx, 0.0f, hz};
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(rdram, block + 0x10 + 4 * k, side[k]);
        write_f32(rdram, block + 0x1C + 4 * k, travel[k]);
    }
    fill_template(rdram, tmpl, sprite, a);
    // The sprite is created with sprite_flight::size extra bytes, which the copy below fills. When
    // creation returns 0 there is nothing to fill.
    const vaddr s = U32(fn::sprite_effect_create(rdram, ctx, ptr(tmpl), ptr(sd::sprite_vertices), step_callback, 0, 0,
                                                 quad_callback, 0, 3, 255, sprite_flight::size,
                                                 read_u8(rdram, launcher + object_tag),
                                                 read_u8(rdram, launcher + object_group)));
    if (s != 0) fn::memcpy(rdram, ctx, into(s + flight), ptr(block), sprite_flight::size);
}

} // namespace

// Tests the point against all rows without stopping at the first match, so one impact can set off
// several. The coordinates are passed on as raw register words.
RECOMP_FUNC void room_impact_entity_hook(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = U32(ctx->r4), y = U32(ctx->r5), z = U32(ctx->r6);
    for (uint32_t row = 0; row < sd::impact_rows; row++) {
        const uint32_t entity = read_u8(rdram, sd::impact_entities + row);
        const uint32_t object = read_u8(rdram, sd::impact_objects + row);
        // Entity records are 52 bytes apart, so entity 3 lies 156 bytes in.
        const vaddr record = read_u32(rdram, sd::level_entities) + 52 * entity;
        if (fn::entity_contains_object(rdram, ctx, ptr(record), x, y, z) == 0) continue;
        // Object 0 marks a row that acts on the entity itself, setting its state to 1. Other rows
        // look the object up and put it in state 3.
        if (object == 0) {
            fn::entity_set_state(rdram, ctx, entity, 1);
            continue;
        }
        const vaddr o = U32(fn::dbobj_find(rdram, ctx, object));
        if (o != 0) setpieces::Object{rdram, o}.state(3);  // a row without its object is skipped
    }
}

// Launches when the countdown falls below zero. At exactly 0 it waits for another update: 3 left
// and 3 ticks gives 0 and no launch.
RECOMP_FUNC void sprite_launcher_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr launcher = U32(ctx->r4);
    const int32_t left = read_s16(rdram, launcher + countdown) - read_s32(rdram, sd::frame_ticks);
    write_u16(rdram, launcher + countdown, static_cast<uint16_t>(left));
    // The test uses the value cut to 16 bits, the same one just stored, so the decision agrees
    // with what the next update will read.
    if (static_cast<int16_t>(left) >= 0) return;
    launch(rdram, ctx, launcher);
    // The next wait is 200 to 400 ticks, counted afresh; any overshoot below zero is dropped.
    const uint32_t next = 200 + U32(fn::rand_u32(rdram, ctx)) % 201;
    write_u16(rdram, launcher + countdown, static_cast<uint16_t>(next));
}

// Moves the sprite by its velocity, then takes the frame time off its remaining flight. The result
// turns from 1 to 0 once that time is below zero, so a remainder of exactly 0 gets one more step.
RECOMP_FUNC void flying_sprite_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float dt = read_f32(rdram, sd::frame_time);
    for (uint32_t k = 0; k < 3; k++) {
        const vaddr p = s + sprite_position + 4 * k;
        write_f32(rdram, p, read_f32(rdram, p) + read_f32(rdram, s + flight_velocity + 4 * k) * dt);
    }
    const float left = read_f32(rdram, s + flight_time) - dt;
    write_f32(rdram, s + flight_time, left);
    ctx->r2 = left < 0.0f ? 0 : 1;
}

// Builds the sprite's quad unless the camera value at 0x388 is under 5, in which case the result
// is 0. The camera record is picked by the last view index, while the view argument is just handed
// on.
RECOMP_FUNC void flying_sprite_quad(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5);
    const vaddr camera = read_u32(rdram, sd::camera_records) +
                         camera_record::size * U32(read_s32(rdram, sd::last_view_index));
    if (read_f32(rdram, camera + 0x388) < 5.0f) {
        ctx->r2 = 0;
        return;
    }
    // Both axes come from launch with y at 0, so the sprite lies flat along its path and does not
    // turn toward the camera.
    fn::quad_from_axes(rdram, ctx, into(s), ptr(s + side_axis), ptr(s + travel_axis), view);
}

RECOMP_FUNC void empty_handler(uint8_t* rdram, recomp_context* ctx) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(empty_handler, 0x150DE320, 0),
    GAME_FUNC(room_impact_entity_hook, 0x150DE32C, 0),
    GAME_FUNC(sprite_launcher_update, 0x150DE7C0, 0),
    GAME_FUNC(flying_sprite_step, 0x150DEACC, 0),
    GAME_FUNC(flying_sprite_quad, 0x150DEB58, 0),
};
} // namespace

extern const FunctionTable impact_flyer_functions = functions;

} // namespace game
