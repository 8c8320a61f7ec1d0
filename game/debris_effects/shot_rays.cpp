/*
 * Turns a player's aim into a shot ray kept in the player state, and tells which characters lie
 * near a given ray. For a shot, char_muzzle_point supplies the muzzle and aim vectors,
 * aim_line_plane_point replaces the start and direction with the player's line of sight where it
 * can, and a cast from the muzzle towards the resulting end point fills the ray record. Positions
 * taken from a joint need the character's joint matrices; each routine that uses them has a
 * fallback built on the body position. The last routine makes an area attack midway between two
 * points.
 */
#include "game/debris_effects/shot_rays.h"

#include <algorithm>
#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/player/player_state.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/player/context_actions.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/shot_helpers.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace sd = shot_ray_data;


// Gives 0 when the character has no joint matrices, which callers take as the cue for their
// fallback. The joint number is cut to a byte but not checked against the skeleton's size.
vaddr joint_matrix(uint8_t* rdram, vaddr c, uint32_t joint) {
    const vaddr joints = load(rdram, c, cr::joints);
    return joints != 0 ? joints + character_record::joint_matrix_size * (joint & 0xFF) : 0;
}

} // namespace

RECOMP_FUNC void char_muzzle_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), muzzle = U32(ctx->r5), aim = U32(ctx->r6), aim_long = U32(ctx->r7);
    const vaddr third = arg_word(rdram, ctx, 4), offset = arg_word(rdram, ctx, 5);
    const uint32_t joint = arg_word(rdram, ctx, 6) & 0xFF;
    // This comes first because the fallback below reads the aim vector back from memory.
    fn::aim_offset_ahead(rdram, ctx, ptr(c), into(aim), into(aim_long), into(third),
                         read_f32(rdram, sd::third_aim_pitch));
    if (const vaddr m = joint_matrix(rdram, c, joint)) {
        StackFrame frame(rdram, ctx, 8);
        // The transform takes lists of addresses, so one-entry lists for the offset and the result
        // are built in the frame.
        write_u32(rdram, frame.at(0), offset);
        write_u32(rdram, frame.at(4), muzzle);
        fn::joint_points_to_world(rdram, ctx, ptr(frame.at(0)), ptr(frame.at(4)), ptr(m), 1u);
        return;
    }
    // No skeleton: a point at hand height beside the body, turned by the aim.
    const Vec3 v = read_vec3(rdram, aim), p = read_vec3(rdram, c + cr::pos);
    const float threshold = read_f32(rdram, sd::fallback_threshold);
    float u = 0.0f, w = 1.0f;
    // An aim that points almost straight up or down has no usable heading; skipping the division
    // then keeps the default (0, 1) and avoids dividing by a length near zero.
    if (std::fabs(v.x) > threshold || std::fabs(v.z) > threshold) {
        const float length = std::sqrt(v.x * v.x + v.z * v.z);
        // An aim of (3, 0, 4) has length 5 and gives u = -0.6 and w = 0.8, so the muzzle lies 0.6
        // of the reach towards negative x and 0.8 towards positive z.
        u = -v.x / length;
        w = v.z / length;
    }
    write_vec3(rdram, muzzle, {p.x + sd::fallback_reach * u, p.y + sd::fallback_height, p.z + sd::fallback_reach * w});
}

RECOMP_FUNC void player_weapon_ray(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t hand = U32(ctx->r5) & 0xFF;
    const vaddr state = load(rdram, c, cr::player_state);
    // Only players' characters cast shot rays; the hand tables hold two.
    if (!in_ram(state, ps::size) || hand > 1) return;
    const vaddr offset = read_u32(rdram, sd::hand_offsets + 4 * hand);
    const vaddr joint_at = read_u32(rdram, sd::hand_joints + 4 * hand);
    // The joint table holds addresses of bytes, not the joint numbers themselves; an address
    // outside memory selects joint 0.
    const uint32_t joint = in_ram(joint_at, 1) ? read_u8(rdram, joint_at) : 0;

    StackFrame frame(rdram, ctx, 0x70);
    const vaddr m = frame.at(0x00), v = frame.at(0x0C), v_long = frame.at(0x18), v_third = frame.at(0x24);
    const vaddr start = frame.at(0x30), dir = frame.at(0x3C), start_at = frame.at(0x48), dir_at = frame.at(0x4C);
    const vaddr d = frame.at(0x50), length = frame.at(0x5C);
    fn::char_muzzle_point(rdram, ctx, ptr(c), into(m), into(v), into(v_long), into(v_third), ptr(offset), joint);
    fn::aim_line_plane_point(rdram, ctx, ptr(c), ptr(m), ptr(v), ptr(v_long), ptr(v_third), into(start), into(dir),
                             into(start_at), into(dir_at), nullptr);
    // Set before the length test, so the flag is up even when the cast is skipped.
    write_u8(rdram, state + sd::shot_ray_cast, 1);
    const vaddr s_at = read_u32(rdram, start_at), d_at = read_u32(rdram, dir_at);
    // A null address means the aim line gave nothing, and the muzzle and plain aim vector serve
    // instead.
    const Vec3 s = read_vec3(rdram, s_at != 0 ? s_at : m), shot = read_vec3(rdram, d_at != 0 ? d_at : v);
    const float reach = read_f32(rdram, sd::shot_length);
    const Vec3 e{s.x + shot.x * reach, s.y + shot.y * reach, s.z + shot.z * reach};
    const vaddr ray = state + sd::shot_ray;
    write_vec3(rdram, ray + 0x08, e);  // a ray that meets nothing ends here
    const Vec3 muzzle = read_vec3(rdram, m);
    // The end point was measured from the sight line's start, which may lie away from the muzzle.
    // Taking the direction anew from the muzzle makes the shot leave the gun and still head for
    // the point aimed at.
    write_vec3(rdram, d, {e.x - muzzle.x, e.y - muzzle.y, e.z - muzzle.z});
    write_f32(rdram, length, 0.0f);
    fn::vec3_normalize(rdram, ctx, ptr(d), into(d), into(length), nullptr);
    const float l = read_f32(rdram, length);
    if (l != 0.0f) {
        const Vec3 n = read_vec3(rdram, d);
        fn::ray_cast_world_chars(rdram, ctx, ptr(c), muzzle.x, muzzle.y, muzzle.z, n.x, n.y, n.z, into(ray),
                                 l * read_f32(rdram, sd::ray_range_factor), 0u, 0u, 0u, 0xFFFFFFFFu, 0u, 0u);
    }
    fn::player_target_state(rdram, ctx, ptr(c));
}

// Starts with each bit set and clears the bit of each slot whose sphere the ray meets, so hits in
// slots 0 and 3 return 0xFFFFFFF6. One 32-bit word holds the result, so searched_slots must not
// exceed 32.
RECOMP_FUNC void ray_char_hit_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr origin = U32(ctx->r4), direction = U32(ctx->r5), shooter = U32(ctx->r6);
    // Read as a signed byte: 0xFF becomes -1 and turns filtering off, while 0 and up index the
    // table of filter routines.
    const int32_t filter = static_cast<int8_t>(U32(ctx->r7) & 0xFF);
    const uint32_t filter_word = arg_word(rdram, ctx, 4);
    const bool untyped_too = read_u32(rdram, sd::current_room) == sd::untyped_room;
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr centre = frame.at(0x00), hit1 = frame.at(0x0C), hit2 = frame.at(0x18), t1 = frame.at(0x24),
                t2 = frame.at(0x28);
    uint32_t mask = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < character_data::searched_slots; i++) {
        const vaddr r = character_of_slot(i);
        if (load(rdram, r, cr::class_word) == 0 || load(rdram, r, cr::sub_kind) == sd::ray_excluded_kind) continue;
        if (load(rdram, r, cr::type) == cr::no_type && !untyped_too) continue;
        if (r == shooter || (load(rdram, r, cr::flags) & sd::ray_hittable) == 0) continue;
        if (filter >= 0) {
            const vaddr routine = read_u32(rdram, sd::ray_filters + 4 * U32(filter));
            // The filter runs after the plain field tests, and a result of 0 drops the character.
            if (call_address(rdram, ctx, routine, r, shooter, filter_word) == 0) continue;
        }
        const Vec3 p = read_vec3(rdram, r + cr::pos);
        write_vec3(rdram, centre, {p.x, p.y + static_cast<float>(load(rdram, r, cr::bounds_b_centre)), p.z});
        // The sphere is generous: a radius of 40 and a height of 90 give 180. A cleared bit
        // therefore means the ray passes near the character, not that it strikes the body.
        const int32_t radius = 2 * std::max<int32_t>(load(rdram, r, cr::bounds_b_radius), load(rdram, r, cr::bounds_b_height));
        if (fn::ray_sphere_intersect(rdram, ctx, ptr(origin), ptr(direction), ptr(centre), static_cast<float>(radius),
                                     into(hit1), into(hit2), into(t1), into(t2)) != 0)
            mask &= ~(1u << i);
    }
    ctx->r2 = static_cast<gpr>(static_cast<int32_t>(mask));
}

RECOMP_FUNC void joint_world_pos_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5), offset = U32(ctx->r6);
    const uint32_t joint = U32(ctx->r7) & 0xFF;
    const float height = arg_float(rdram, ctx, 4);
    // The offset counts only with joint matrices and the height only without them.
    if (const vaddr m = joint_matrix(rdram, c, joint)) {
        fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out), ptr(m));
        return;
    }
    const Vec3 p = read_vec3(rdram, c + cr::pos);
    write_vec3(rdram, out, {p.x, p.y + height, p.z});
}

RECOMP_FUNC void area_attack_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Vec3 a = read_vec3(rdram, U32(ctx->r5)), b = read_vec3(rdram, U32(ctx->r6));
    const uint32_t kind = U32(ctx->r7);
    const Vec3 p{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f};
    const uint32_t slot = (c - character_data::character_records) / cr::size;
    uint32_t id = load(rdram, c, cr::heading);
    // For a player the aim's turn is taken off the heading, wrapping in 16 bits: 0x0100 less
    // 0x0200 gives 0xFF00. The result goes where the other area attacks pass their facing.
    if (const vaddr state = load(rdram, c, cr::player_state); in_ram(state, ps::size))
        id = (id - U32(static_cast<int32_t>(load(rdram, state, ps::aim_turn)))) & 0xFFFF;
    fn::area_attack_at(rdram, ctx, p.x, p.y, p.z, kind, slot, id, 0u, ptr(0u));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_world_pos_wrap, 0x151D3E04, 0),
    GAME_FUNC(area_attack_wrap, 0x151D3E6C, 0),
    GAME_FUNC(player_weapon_ray, 0x151D57F8, 0),
    GAME_FUNC(char_muzzle_point, 0x151D5A18, 0),
    GAME_FUNC(ray_char_hit_test, 0x151D5B6C, 0),
};
} // namespace

extern const FunctionTable shot_ray_functions = functions;

} // namespace game
