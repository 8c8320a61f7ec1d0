/*
 * Plays the impact of a character on the ground with a shake, a flash and fans of spawned effects
 * spread about the view's yaw. One entry point works at the character's floor point, adds a
 * positional rumble and stops after the shaking if no floor is found. The other works under one of
 * two foot joints; without a floor it leaves out only the decal. Both clear a contact block on the
 * stack before the floor search fills it. Random draws are kept in separate statements, which
 * fixes their order.
 */
#include "game/behaviours/block1/ground_impacts.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/joints.h"
#include "game/emitters/effect_queue.h"
#include "game/hud/floor_contact.h"
#include "game/lights/quad_effects.h"
#include "game/modes/object_lists.h"
#include "game/effects/decals.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {

namespace gd = ground_impact_data;
namespace chr = character_record;

constexpr uint32_t contact_triangle = 0x04;

// Writes whole words, so a size that is not a multiple of 4 would be rounded up; 0x28 clears ten
// words.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}

// The byte angle the view looks along, by the routine's scale.
int32_t camera_angle(uint8_t* rdram, vaddr scale) {
    const vaddr camera = read_u32(rdram, gd::camera_records) + read_u32(rdram, gd::current_view_index) * camera_record::size;
    // The result is not cut to a byte here; fan narrows the angles it derives from it to 16 bits.
    return trunc_w_s(read_f32(rdram, camera + gd::camera_yaw) * read_f32(rdram, scale));
}

// Searches from 100 above the point down to 100 below it: a height of 250 is probed from 350 with
// 150 as the limit. The contact block is prepared from the character before the search receives
// it.
bool floor_within_100(uint8_t* rdram, recomp_context* ctx, vaddr c, const Vec3& p, vaddr contact) {
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr probe = frame.at(0x18);
    write_vec3(rdram, probe, {p.x, p.y + 100.0f, p.z});
    return U32(fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, p.y - 100.0f, into(contact))) != 0;
}

// The flash takes whole-number coordinates. The 6 is added before the fraction is dropped, so a
// height of 10.7 becomes 16.
void ground_flash(uint8_t* rdram, recomp_context* ctx, const Vec3& p, uint32_t tag) {
    fn::effect_class4_create(rdram, ctx, 0xFFFFFFFFu, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y + 6.0f)),
                             U32(trunc_w_s(p.z)), 25u, 18u, 0u, tag, 1u);
}

// A fan of `count` spawns of `kind` between A - 60 and A + 60.
void fan(uint8_t* rdram, recomp_context* ctx, const Vec3& p, float radius, int32_t a, uint32_t count, uint32_t kind,
         uint32_t tag) {
    // The larger angle is passed first. Narrowing to signed 16 bits and widening again keeps the
    // sign, so a = 20 gives 80 and -40.
    const uint32_t from = U32(int32_t{static_cast<int16_t>(a + 60)}), to = U32(int32_t{static_cast<int16_t>(a - 60)});
    fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, radius, from, to, count, kind, 0u, 0.0f, 0u, tag);
}

} // namespace

// The fourth word is not read.
// contract: 4 words -> v0
RECOMP_FUNC void char_floor_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5), contact = U32(ctx->r6);
    const float floor = load(rdram, c, chr::floor_y);
    // The stored floor height counts only above the threshold; otherwise the character's own
    // height takes its place.
    const Vec3 p{load(rdram, c, chr::pos[0]), floor > read_f32(rdram, gd::floor_threshold) ? floor : load(rdram, c, chr::pos[1]),
                 load(rdram, c, chr::pos[2])};
    write_vec3(rdram, out, p);
    // Without a contact block no search is made and the result is 1. The point has been written by
    // now in either case, so a caller can use it even after a 0.
    ctx->r2 = contact == 0 || floor_within_100(rdram, ctx, c, p, contact) ? 1 : 0;
}

// Its byte goes on to the floor point, which ignores it; the third word is
// not read.
// contract: 3 words -> none
RECOMP_FUNC void type_spawn_ground_impact(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t spare = U32(ctx->r5) & 0xFF;
    // The null test has to come first, since the second test reads from the character.
    if (c == 0 || load(rdram, c, chr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr p_at = frame.at(0x18), contact = frame.at(0x28);
    zero(rdram, contact, floor_contact::size);
    const bool found = (U32(fn::char_floor_point(rdram, ctx, into(p_at), ptr(c), into(contact), spare)) & 0xFF) != 0;
    // Rumble and shake come before the test of found, so they are played even with no floor in
    // reach.
    fn::rumble_at_position(rdram, ctx, ptr(p_at), 1307.0f, 2000.0f, std::bit_cast<float>(0x3A03126Fu), 12u, 15u, 255u, 0u);
    fn::player_entity_shake_rumble(rdram, ctx, gd::shake_preset, gd::shake_entity);
    if (!found) return;
    const int32_t a = camera_angle(rdram, gd::spawn_yaw_scale);
    const Vec3 p = read_vec3(rdram, p_at);
    ground_flash(rdram, ctx, p, 255);
    const float r = draw_unit(rdram, ctx);
    // The remainder is 0 to 10, so the fan has 30 to 40 spawns: a draw of 25 gives 3 and thus 33.
    // A unit draw of 0.5 makes the radius 65.
    const uint32_t n = draw_u32(rdram, ctx) % 11;
    fan(rdram, ctx, p, r * 50.0f + 40.0f, a, n + 30, 5, 255);
}

RECOMP_FUNC void char_ground_impact(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF;
    const int32_t a = camera_angle(rdram, gd::step_yaw_scale);
    // Only feet 0 and 1 name a joint.
    if (c == 0 || foot > 1) return;
    // A first word of 0 or 8 ends the call before the shake or any effect.
    const uint32_t word = read_u32(rdram, c);
    if (word == 0 || word == 8 || load(rdram, c, chr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x88);
    const vaddr p_at = frame.at(0x18), contact = frame.at(0x28), d = frame.at(0x50);
    fn::joint_translation(rdram, ctx, ptr(load(rdram, c, chr::joints)), foot == 0 ? 17u : 26u, into(p_at));
    Vec3 p = read_vec3(rdram, p_at);
    // The joint supplies x and z only; the height is replaced by the stored floor height so that
    // the effects sit on the ground and not at the joint.
    p.y = load(rdram, c, chr::floor_y);
    write_vec3(rdram, p_at, p);
    fn::player_entity_shake_rumble(rdram, ctx, gd::shake_preset, gd::shake_entity);
    ground_flash(rdram, ctx, p, tag);
    {
        const float r = draw_unit(rdram, ctx);
        const uint32_t n = draw_u32(rdram, ctx) % 11;
        fan(rdram, ctx, p, r * 50.0f + 40.0f, a, n + 30, 5, tag);
    }
    zero(rdram, contact, floor_contact::size);
    if (floor_within_100(rdram, ctx, c, p, contact)) {
        const float size = draw_unit(rdram, ctx) * 200.0f + 200.0f;
        // The parameter block is cleared first because the writes below leave gaps, which would
        // otherwise keep old stack contents.
        zero(rdram, d, 0x28);
        write_u32(rdram, d + 0x00, 0x7340);
        write_u16(rdram, d + 0x04, 300);
        write_u8(rdram, d + 0x06, 42);
        // The remainder runs from 0 to 2000, so the stored value lies between 2000 and 4000, both
        // included.
        write_u32(rdram, d + 0x0C, draw_u32(rdram, ctx) % 2001 + 2000);
        const uint8_t bytes[] = {255, 255, 0, 0, 0, 255, 0, 13};
        for (uint32_t i = 0; i < 8; i++) write_u8(rdram, d + 0x10 + i, bytes[i]);
        write_u32(rdram, d + 0x18, 0x00170002);
        write_u8(rdram, d + 0x20, 255);
        // Drawing all three ahead of the call fixes their order, which C++ leaves open inside an
        // argument list. r1 supplies a byte, and r2 and r3 one bit each: an odd r2 with an even r3
        // gives 2.
        const uint32_t r1 = draw_u32(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        const uint32_t r3 = draw_u32(rdram, ctx);
        const vaddr decal = U32(fn::decal_on_surface_at(rdram, ctx, ptr(d), 0u, 0u, ptr(contact + contact_triangle), p.x,
                                                        read_f32(rdram, contact), p.z, size, size, r1 & 0xFF,
                                                        (r3 & 1) + 2 * (r2 & 1), 4u, tag, 0u));
        // A list that cannot take the decal hands it to its release routine
        // first; destroy it here only when no release routine took it, so it
        // goes exactly once.
        if (decal != 0 &&
            U32(fn::effect_queue_push(rdram, ctx, into(read_u32(rdram, gd::footprint_decal_list)), decal,
                                      gd::footprint_release_kind)) == 0 &&
            read_u32(rdram, gd::release_table + 4 * gd::footprint_release_kind) == 0) {
            fn::object_destroy(rdram, ctx, into(decal));
        }
    }
    // This last fan is made whether or not a floor was found. It is smaller in number, 6 to 12
    // spawns of kind 6, and a unit draw of 0.5 gives it a radius of 80.
    const float r = draw_unit(rdram, ctx);
    const uint32_t n = draw_u32(rdram, ctx) % 7;
    fan(rdram, ctx, p, r * 40.0f + 60.0f, a, n + 6, 6, tag);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_floor_point, 0x150BA930, 208),
    GAME_FUNC(type_spawn_ground_impact, 0x150BAA14, 460),
    GAME_FUNC(char_ground_impact, 0x150BABE0, 1036),
};
} // namespace

extern const FunctionTable ground_impact_functions = functions;

} // namespace game
