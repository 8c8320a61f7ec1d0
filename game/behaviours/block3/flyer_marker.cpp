/*
 * Keeps a marker object tied to one flyer, which tints the flyer's current target and sends up to
 * three rings out of a joint whenever a new target appears. The marker's update watches the
 * owner's target slot and pays for rings with credit that grows with frame time. Each ring is a
 * sprite with its own payload, and its update makes it grow, fade and follow the joint. Marker and
 * rings both store the owner's address and id, and stop once the two no longer match.
 */
#include "game/behaviours/block3/flyer_marker.h"

#include <cmath>

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_messages.h"

namespace game {

namespace cr = character_record;
namespace fm = flyer_marker;
namespace jr = joint_ring;
using namespace flyer_marker_data;

namespace {

constexpr uint32_t object_timer = 0x0E;  // s16: negative ends a simple object
constexpr uint32_t slots = 25;

// The id is compared as well because a record can be in use again for another character at the
// same address.
bool owner_gone(uint8_t* rdram, vaddr owner, uint8_t id) {
    return load(rdram, owner, cr::class_word) == 0 || load(rdram, owner, cr::id) != id;
}
float unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}

// One ring out of the flyer's joint, along the joint's two points; false
// when the direction is zero.
bool emit_ring(uint8_t* rdram, recomp_context* ctx, vaddr marker, vaddr owner) {
    StackFrame frame(rdram, ctx, 0x120);
    const vaddr offsets = frame.at(0x20), outs = frame.at(0x28), j0 = frame.at(0x30), j1 = frame.at(0x3C);
    const vaddr dir = frame.at(0x48), ring = frame.at(0x58), tmpl = frame.at(0xA0);
    // The two offsets are three floats each, 12 bytes apart, and are transformed in one call into
    // j0 and j1.
    write_u32(rdram, offsets, joint_offsets);
    write_u32(rdram, offsets + 4, joint_offsets + 12);
    write_u32(rdram, outs, j0);
    write_u32(rdram, outs + 4, j1);
    const vaddr matrix = load(rdram, owner, cr::joints) + joint_block;
    fn::joint_points_to_world(rdram, ctx, ptr(offsets), ptr(outs), ptr(matrix), 2u);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, dir + 4 * i, read_f32(rdram, j1 + 4 * i) - read_f32(rdram, j0 + 4 * i));
    const vaddr payload = ring - jr::owner;  // ring fields by their sprite offsets
    // Two identical points give no direction to stand the ring across, so this leaves before any
    // random draw or sprite.
    if (fn::vec3_perpendicular_basis(rdram, ctx, ptr(dir), into(payload + jr::u), into(payload + jr::v)) == 0) return false;
    const float duration = unit(rdram, ctx) * 6.0f + 13.0f;
    const float alpha = unit(rdram, ctx) * 40.0f + 60.0f;
    write_u32(rdram, payload + jr::owner, owner);
    // Memory is big-endian, so the shift puts the id in the first byte, where owner_gone's callers
    // read it with read_u8.
    write_u32(rdram, payload + jr::owner_id, uint32_t{load(rdram, owner, cr::id)} << 24);
    write_f32(rdram, payload + jr::age, 0.0f);
    write_f32(rdram, payload + jr::duration, duration);
    write_f32(rdram, payload + jr::scale, read_f32(rdram, ring_scale));
    write_f32(rdram, payload + jr::alpha, alpha);
    // Chosen so that alpha - fade * t * t reaches 0 exactly at the end. With alpha 80 and duration
    // 16, fade is 0.3125: at t = 8 the alpha is 60, at t = 16 it is 0.
    write_f32(rdram, payload + jr::fade, alpha / (duration * duration));
    for (uint32_t i = 0; i < 88; i += 4) write_u32(rdram, tmpl + i, 0);
    write_u8(rdram, tmpl + 0x00, 121);
    write_u8(rdram, tmpl + 0x01, 12);
    write_u16(rdram, tmpl + 0x02, 0x4405);
    write_u16(rdram, tmpl + 0x04, 300);
    write_u32(rdram, tmpl + 0x10, 0xD5DBFFFF);  // 213, 219, 255, 255
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, tmpl + 0x1C + 4 * i, read_f32(rdram, j0 + 4 * i));
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, tmpl + 0x28 + 4 * i, read_u32(rdram, ring_motion + 4 * i));
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, tmpl + 0x34 + 4 * i, 1.0f);
    write_u32(rdram, tmpl + 0x40, 0x04EC0000);
    write_u8(rdram, tmpl + 0x44, static_cast<uint8_t>(trunc_w_s(alpha)));
    write_u8(rdram, tmpl + 0x45, 255);
    write_u8(rdram, tmpl + 0x47, 6);
    write_u8(rdram, tmpl + 0x4C, 255);
    write_u16(rdram, tmpl + 0x54, 1);
    write_u16(rdram, tmpl + 0x56, 255);
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(tmpl), ptr(ring_quad), 38u, 0u, 0u, 37u, 0u, 0u, 0u,
                                                      jr::payload_size, uint32_t{read_u8(rdram, marker + 0x0C)},
                                                      uint32_t{read_u8(rdram, marker + 0x01)}));
    if (sprite != 0) fn::memcpy(rdram, ctx, into(sprite + jr::owner), ptr(payload + jr::owner), jr::payload_size);
    // True even when no sprite was created, so the caller still counts the ring and its loop moves
    // on.
    return true;
}

} // namespace

RECOMP_FUNC void flyer_target_marker_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 16);
    const vaddr payload = frame.at(0) - fm::owner;  // the payload's fields by their object offsets
    write_u32(rdram, payload + fm::owner, c);
    write_u32(rdram, payload + fm::owner_id, uint32_t{load(rdram, c, cr::id)} << 24);  // the last target 0 after it
    write_f32(rdram, payload + fm::credit, 0.0f);
    write_u32(rdram, payload + fm::rings_left, 0);
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 92u, 0xFFFFFFFFu, 0u, 68u, 16u,
                                                     255u, 1u));
    // payload is biased by fm::owner, so the source is the start of the stack block and the fields
    // land at the same offsets in the object.
    if (object != 0) fn::memcpy(rdram, ctx, into(object + fm::owner), ptr(payload + fm::owner), 16u);
}

RECOMP_FUNC void flyer_target_marker_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (read_u8(rdram, cutscene_flag) == 1) return;
    const vaddr owner = read_u32(rdram, object + fm::owner);
    if (owner_gone(rdram, owner, read_u8(rdram, object + fm::owner_id))) {
        // 0xFFFF is -1 in the signed timer, which ends the object.
        write_u16(rdram, object + object_timer, 0xFFFF);
        return;
    }
    const uint8_t t = load(rdram, owner, cr::target_slot);
    // Only a change to a nonzero slot restarts the rings. Since 0 is remembered too, going from 5
    // to 0 and back to 5 counts as a new target, while losing a target lets the remaining rings
    // finish.
    if (t != read_u8(rdram, object + fm::last_target) && t != 0) {
        write_u8(rdram, object + fm::rings_left, 3);
        write_f32(rdram, object + fm::credit, 0.0f);
    }
    write_u8(rdram, object + fm::last_target, t);
    if (t != 0 && t < slots)
        fn::char_tint_set(rdram, ctx, into(character_of_slot(t)), 255u, 0u, 0u, 80u, 0u, 15u);
    if (load(rdram, owner, cr::joints) == 0 || read_s8(rdram, object + fm::rings_left) <= 0) return;
    float credit = read_f32(rdram, object + fm::credit) + read_f32(rdram, ring_rate) * read_f32(rdram, character_frame::frame_time);
    write_f32(rdram, object + fm::credit, credit);
    // A credit of 2.5 emits two rings and leaves 0.5 for the next update, if enough rings remain.
    while (credit > 1.0f && read_s8(rdram, object + fm::rings_left) > 0) {
        // The credit was saved above and is not spent here, so the same ring is tried again on the
        // next update.
        if (!emit_ring(rdram, ctx, object, owner)) return;
        credit -= 1.0f;
        write_f32(rdram, object + fm::credit, credit);
        write_u8(rdram, object + fm::rings_left, static_cast<uint8_t>(read_s8(rdram, object + fm::rings_left) - 1));
    }
}

RECOMP_FUNC void flyer_target_marker_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6), into(object + fm::owner),
                                    into(object + fm::owner_id), into(object));
}

RECOMP_FUNC void joint_ring_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const vaddr owner = read_u32(rdram, sprite + jr::owner);
    if (owner_gone(rdram, owner, read_u8(rdram, sprite + jr::owner_id)) || load(rdram, owner, cr::joints) == 0) {
        ctx->r2 = 0;
        return;
    }
    // Only the first joint point is needed here: the ring's centre follows the joint, while its
    // axes stay as emit_ring set them.
    fn::joint_point_to_world(rdram, ctx, ptr(joint_offsets), into(sprite + 0x34),
                             ptr(load(rdram, owner, cr::joints) + joint_block));
    const float t = read_f32(rdram, sprite + jr::age);
    // The square root makes the ring spread quickly at first: its size is 2 times the base at t =
    // 4 and 4 times at t = 16.
    const float scale = std::sqrt(t) * read_f32(rdram, sprite + jr::scale);
    write_f32(rdram, sprite + 0x2C, scale);
    write_f32(rdram, sprite + 0x30, scale);
    const float alpha = read_f32(rdram, sprite + jr::alpha) - read_f32(rdram, sprite + jr::fade) * t * t;
    write_u8(rdram, sprite + 0x5C, static_cast<uint8_t>(truncation_to_unsigned(alpha)));
    const float age = t + read_f32(rdram, character_frame::frame_time);
    write_f32(rdram, sprite + jr::age, age);
    // Size and alpha above use the age before this step, so a ring that goes on living has not
    // passed its duration and its alpha does not fall below 0.
    ctx->r2 = age > read_f32(rdram, sprite + jr::duration) ? 0 : 1;
}

RECOMP_FUNC void joint_ring_sprite_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6), into(sprite + jr::owner),
                                    into(sprite + jr::owner_id), into(sprite));
}

// Builds the corners from the two perpendicular axes in the payload, which lays the ring across
// the line between the joint's points.
RECOMP_FUNC void joint_ring_sprite_quad(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    fn::quad_from_axes(rdram, ctx, into(sprite), ptr(sprite + jr::u), ptr(sprite + jr::v),
                       static_cast<uint32_t>(static_cast<int16_t>(ctx->r5)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flyer_target_marker_create, 0x150F2C8C, 0),
    GAME_FUNC(flyer_target_marker_update, 0x150F2D14, 0),
    GAME_FUNC(flyer_target_marker_message, 0x150F3194, 0),
    GAME_FUNC(joint_ring_sprite_message, 0x150F31D4, 0),
    GAME_FUNC(joint_ring_sprite_update, 0x150F3214, 0),
    GAME_FUNC(joint_ring_sprite_quad, 0x150F337C, 0),
};
} // namespace

extern const FunctionTable flyer_marker_functions = functions;

} // namespace game
