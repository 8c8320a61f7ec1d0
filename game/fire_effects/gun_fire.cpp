/*
 * Fires a character's guns: it turns joint-local offset tables into world-space muzzle and aim
 * points, plays the flash, spray and sprite, then traces the shot. Arguments arrive in the
 * emulated registers and stack words, and scratch vectors sit in a StackFrame because the called
 * functions take rdram addresses. A character with joints gets its points from the pose or an
 * attachment, and one without gets an estimate from its position and aim. Random draws are made in
 * a set sequence before the calls that use them, so reordering statements changes which value goes
 * where.
 */
#include "game/fire_effects/gun_fire.h"

#include <algorithm>
#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/fire_effects/shot_trace.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/lights/timed_flash.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/tracer_shots.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/particles.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"

namespace game {

namespace {

namespace cr = character_record;
namespace rh = ray_hit;
namespace gd = gun_data;

// Byte offset from the camera record. The low three bits of that byte pick one bit of the rumble's
// view mask in char_gun_fire.
constexpr uint32_t camera_view_index = 0x23D;

// The null test comes first, so the blending query is reached only with a real character. The hand
// test keeps hand_matrix and the 12 * hand table offsets inside two entries.
bool refused(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t hand) {
    return c == 0 || hand >= 2 || fn::char_anim_blending(rdram, ctx, ptr(c)) == 1;
}

// The table holds byte offsets into the joint matrices, not joint numbers; muzzle_sprite_spawn
// divides the same entries by 64 to get the number. With a zero joints field the sum is no matrix
// address, so char_gun_fire passes it on only after testing joints.
vaddr hand_matrix(uint8_t* rdram, vaddr c, uint32_t hand) {
    return load(rdram, c, cr::joints) + read_u32(rdram, gd::hand_joint_offsets + 4 * hand);
}

// Writes count address pairs {offset, output} as two lists in the frame at
// lists and returns the offsets list (the outputs follow it).
vaddr point_lists(uint8_t* rdram, vaddr lists, const vaddr* offsets, const vaddr* outputs, uint32_t count) {
    // With count 2 the offsets go to lists + 0 and + 4 and the outputs to lists + 8 and + 12.
    // Callers must therefore reserve 8 * count bytes and pass lists + 4 * count as the second
    // list.
    for (uint32_t i = 0; i < count; i++) {
        write_u32(rdram, lists + 4 * i, offsets[i]);
        write_u32(rdram, lists + 4 * (count + i), outputs[i]);
    }
    return lists;
}

// The shot arguments every gun fires with, after the three random draws.
struct Shot {
    // These are rdram addresses, not vectors, so the memory behind them must stay valid through
    // the trace. The direction may be 0: char_gun_fire_d passes no separate one.
    vaddr muzzle, direction, aim_origin, aim_direction;
    float time_scale;
    float miss_time;
    // The value sent is alpha_base + draw % alpha_span, so the span must not be zero. Both callers
    // choose pairs that add up to 256, which keeps the result at 255 or less: 100 and 156 give 100
    // to 255.
    uint32_t alpha_base, alpha_span;
    vaddr shooter;
    bool trace, test_chars, parts;
    uint32_t flyby;
    bool object_hook;
    // Signed because -1 is one of the values used; the cast in fire_shot turns it into 0xFFFFFFFF.
    int32_t filter;
};

// The draws are named locals because C++ leaves the evaluation order of call arguments open. Drawn
// inside the call, r1, r2 and r3 could swap roles. For r1 = r2 = 0.5 the two derived values are 30
// and 475.
uint32_t fire_shot(uint8_t* rdram, recomp_context* ctx, const Shot& s, uint32_t tag, uint32_t group) {
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx);
    return U32(fn::ray_hit_trace(rdram, ctx, ptr(s.muzzle), ptr(s.direction), ptr(s.aim_origin), ptr(s.aim_direction), 1u, nullptr, 300.0f,
                                 s.time_scale, 25.0f + 10.0f * r1, 400.0f + 150.0f * r2, s.miss_time,
                                 s.alpha_base + r3 % s.alpha_span, ptr(s.shooter), uint32_t{s.trace}, uint32_t{s.test_chars},
                                 uint32_t{s.parts}, s.flyby, uint32_t{s.object_hook}, 1u, 0u, 26u, 0.0f, 255u,
                                 static_cast<uint32_t>(s.filter), 0u, tag, group));
}

void spray_from_hand(uint8_t* rdram, recomp_context* ctx, vaddr from, vaddr direction, vaddr matrix, vaddr c, uint32_t tag,
                     uint32_t group) {
    fn::char_spray_effect(rdram, ctx, ptr(from), ptr(direction), ptr(matrix), ptr(c), 1.0f, tag, group);
}

struct SpriteSizes {
    float a, b;
};

// Shared by both sprite spawners, which differ only in the joint, offsets and size ranges they
// hand in. The scale is applied to the draw before the base is added, and the factor multiplies
// the sum.
uint32_t follow_sprite(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t joint, vaddr offset_a, vaddr offset_b,
                       float size_a_scale, float size_a_base, float size_a_factor, float size_b_scale, float size_b_base,
                       float size_b_factor, vaddr angle_base, vaddr position, uint32_t kind, uint32_t tag, uint32_t group) {
    const float r1 = draw_unit(rdram, ctx);
    const float a = (r1 * size_a_scale + size_a_base) * size_a_factor;
    const float r2 = draw_unit(rdram, ctx);
    const float b = (r2 * size_b_scale + size_b_base) * size_b_factor;
    const uint32_t r3 = draw_u32(rdram, ctx);
    // Removing this draw would shift the angle, and whatever is drawn afterwards, to a different
    // random value.
    draw_u32(rdram, ctx);  // drawn and not used
    const float angle = draw_unit(rdram, ctx) * 270.0f + read_f32(rdram, angle_base);
    StackFrame frame(rdram, ctx, 8);
    const vaddr sizes = frame.at(0);
    // The pair is stored in the reverse of the drawing order: the second size goes first. Swapping
    // the writes would exchange the two dimensions of the sprite.
    write_f32(rdram, sizes, b);
    write_f32(rdram, sizes + 4, a);
    // 6 + (r3 & 3) yields 6 to 9. The joint and kind are masked to the 8 and 16 bits that the
    // callee receives.
    return U32(fn::sprite_follow_spawn(rdram, ctx, ptr(c), joint & 0xFF, ptr(offset_a), ptr(offset_b), ptr(sizes), 6 + (r3 & 3), 255u,
                                       angle, ptr(position), 255u, 0u, kind & 0xFFFF, tag, group));
}

} // namespace

// Returns the trace result in r2, or 0 when the shot is refused. An attached gun takes its aim
// from two transformed points and needs joints; a gun in the hand takes it from aim_offset_ahead
// and can also fire without them.
RECOMP_FUNC void char_gun_fire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), attachment = U32(ctx->r7);
    const uint32_t hand = U32(ctx->r5) & 0xFF;
    const bool attached = (U32(ctx->r6) & 0xFF) != 0;
    const uint32_t kind = arg_word(rdram, ctx, 4) & 0xFFFF, tag = arg_word(rdram, ctx, 5) & 0xFF,
                   group = arg_word(rdram, ctx, 6);
    const auto refuse = [ctx] { ctx->r2 = 0; };
    if (refused(rdram, ctx, c, hand)) return refuse();
    // Runs before the attachment and joint checks below, so a shot they refuse has already passed
    // through it.
    fn::char_shot_count_tick(rdram, ctx, ptr(c));
    StackFrame frame(rdram, ctx, 0xC0);
    const vaddr p0 = frame.at(0x00), p1 = frame.at(0x0C), p2 = frame.at(0x18), p3 = frame.at(0x24), a = frame.at(0x30),
                u1 = frame.at(0x3C), u2 = frame.at(0x48), point = frame.at(0x54), direction = frame.at(0x60),
                e_at = frame.at(0x6C), de_at = frame.at(0x70), lists = frame.at(0x74), rumble = frame.at(0xA0);
    // The perpendiculars of an attached gun are not computed: zero.
    zero_words(rdram, p0, 0x74 / 4);
    // Fills the aim in a and its companions u1 and u2. An attached gun skips this and leaves all
    // three at zero until a is derived from its points.
    if (!attached)
        fn::aim_offset_ahead(rdram, ctx, ptr(c), into(a), into(u1), into(u2), read_f32(rdram, gd::aim_pitch));
    const vaddr joints = load(rdram, c, cr::joints);
    const vaddr matrix = hand_matrix(rdram, c, hand);
    if (joints != 0) {
        // The fifth point writes to a. Leaving it out for a gun in the hand preserves the aim that
        // aim_offset_ahead has just stored there.
        const uint32_t n = attached ? 5 : 4;
        const vaddr offsets[5] = {gd::hand_muzzle + 12 * hand, gd::hand_spray_origin + 12 * hand, gd::hand_spray_tip + 12 * hand,
                                  gd::hand_shot_start + 12 * hand, gd::hand_aim_point + 12 * hand};
        const vaddr outputs[5] = {p0, p1, p2, p3, a};
        point_lists(rdram, lists, offsets, outputs, n);
        // This choice depends on the attachment address alone, not on the attached flag. A failed
        // lookup refuses the shot before any effect is played.
        if (attachment != 0) {
            if (fn::char_attachment_world_positions(rdram, ctx, ptr(c), ptr(attachment), 0u, ptr(lists), ptr(lists + 4 * n), n) ==
                0)
                return refuse();
        } else {
            fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 4 * n), ptr(matrix), n);
        }
        // Turns the transformed tip into a vector from the spray origin, which is what
        // spray_from_hand passes as its direction. It must follow the transform, since both points
        // have to be in world space.
        write_vec3(rdram, p2, sub3(read_vec3(rdram, p2), read_vec3(rdram, p1)));
        if (attached) write_vec3(rdram, a, sub3(read_vec3(rdram, a), read_vec3(rdram, p0)));
    } else {
        // Without joints there are no transformed points to subtract, so an attached gun would be
        // left with a zero aim.
        if (attached) return refuse();
        const Vec3 aim = read_vec3(rdram, a), at = read_vec3(rdram, c + cr::pos);
        const float smallest = read_f32(rdram, gd::aim_smallest);
        // These defaults stand when the aim has almost no horizontal part. The test below also
        // keeps l away from zero, so the divisions stay finite.
        float fx = 0.0f, fz = 1.0f;
        if (std::fabs(aim.x) > smallest || std::fabs(aim.z) > smallest) {
            const float l = std::sqrt(aim.x * aim.x + aim.z * aim.z);
            fx = -aim.x / l;
            fz = aim.z / l;
        }
        const float side = hand == 0 ? -34.0f : 34.0f;
        write_vec3(rdram, p0, {at.x + side * fx, at.y + 49.0f, at.z + side * fz});
        // With no pose there is no separate start point, so the shot starts at the estimated
        // muzzle.
        write_vec3(rdram, p3, read_vec3(rdram, p0));
    }
    // e_at and de_at receive addresses rather than vectors: the final shot reads one word from
    // each and passes it as aim origin and aim direction. This call must come after p0, p3 and a
    // are settled.
    fn::aim_line_plane_point(rdram, ctx, ptr(c), ptr(p0), ptr(a), ptr(u1), ptr(u2), into(point), into(direction), into(e_at),
                             into(de_at), ptr(p3));

    const vaddr camera = load(rdram, c, cr::camera);
    // Only a character with a camera gets the rumble, so the two draws inside also happen only
    // then.
    if (camera != 0) {
        zero_words(rdram, rumble, 2);
        write_u8(rdram, rumble, 1);
        // Gives 11 to 21; a draw of 25 leaves remainder 3 and so 14.
        write_u16(rdram, rumble + 2, static_cast<uint16_t>(11 + draw_u32(rdram, ctx) % 11));
        // Turns the view index into a single mask bit: index 2 gives 4. The & 7 keeps the shifted
        // bit within the byte being written.
        write_u8(rdram, rumble + 5, static_cast<uint8_t>(1u << (read_u8(rdram, camera + camera_view_index) & 7)));
        draw_u32(rdram, ctx);  // drawn and not used
        write_u8(rdram, rumble + 4, 8);
        write_u8(rdram, rumble + 6, 255);
        fn::rumble_start(rdram, ctx, ptr(rumble), 0u, 255u, 1u);
    }
    // When all four low idle bits are set, the flash, spray and sprite are skipped, yet the shot
    // below is still traced.
    if (joints != 0 && (load(rdram, c, cr::idle_bits) & 15) != 15) {
        const bool few_views = read_s32(rdram, gd::last_view_index) < 2;
        // Short-circuiting decides whether a number is drawn at all: an attached gun flashes
        // without drawing, and with many views nothing is drawn either.
        if (attached || (few_views && (draw_u32(rdram, ctx) & 1) == 1))
            fn::light_flash_random_b(rdram, ctx, ptr(p0), tag, group);
        // Unlike the flash, the spray needs an odd draw even for an attached gun.
        if ((attached || few_views) && (draw_u32(rdram, ctx) & 1) == 1) spray_from_hand(rdram, ctx, p1, p2, matrix, c, tag, group);
        // A larger shift makes the sprite rarer: shift 0 gives mask 1, one shot in two, and shift
        // 2 gives mask 7, one in eight. An attached gun bypasses the draw.
        const uint32_t mask = (2u << (read_u8(rdram, gd::detail_shift) & 15)) - 1;
        if (attached || (draw_u32(rdram, ctx) & mask) == 0) fn::muzzle_sprite_spawn(rdram, ctx, ptr(c), hand, ptr(p0), kind, tag,
                                                                                    group);
    }
    // Switches four trace options together, so an attached gun still calls the trace but with
    // those options off.
    const bool traced = !attached;
    ctx->r2 = fire_shot(rdram, ctx,
                        {p3, a, read_u32(rdram, e_at), read_u32(rdram, de_at), read_f32(rdram, gd::shot_time_scale), 50.0f, 100,
                         156, c, traced, traced, traced, 8, traced, -1},
                        tag, group);
}

// Plays the muzzle effects first, then sends a tracer towards a hit already recorded in the
// character's kind 27 attachment. If that record cannot be found or used, the function returns
// with the effects already started.
RECOMP_FUNC void func_151C6A28(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t hand = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    if (refused(rdram, ctx, c, hand)) return;
    fn::char_shot_count_tick(rdram, ctx, ptr(c));
    if (load(rdram, c, cr::joints) == 0) return;
    StackFrame frame(rdram, ctx, 0x4C + rh::size);
    const vaddr p0 = frame.at(0x00), p1 = frame.at(0x0C), p2 = frame.at(0x18), target = frame.at(0x24),
                node_at = frame.at(0x30), lists = frame.at(0x34), copy = frame.at(0x4C);
    const vaddr matrix = hand_matrix(rdram, c, hand);
    const vaddr offsets[3] = {gd::hand_muzzle + 12 * hand, gd::hand_spray_origin + 12 * hand, gd::hand_spray_tip + 12 * hand};
    const vaddr outputs[3] = {p0, p1, p2};
    point_lists(rdram, lists, offsets, outputs, 3);
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 12), ptr(matrix), 3u);
    write_vec3(rdram, p2, sub3(read_vec3(rdram, p2), read_vec3(rdram, p1)));
    fn::light_flash_random_b(rdram, ctx, ptr(p0), tag, group);
    spray_from_hand(rdram, ctx, p1, p2, matrix, c, tag, group);
    fn::muzzle_sprite_spawn(rdram, ctx, ptr(c), hand, ptr(p0), 0xFFFFu, tag, group);

    // Cleared so that the test below sees zero if the search reports success without storing a
    // node.
    write_u32(rdram, node_at, 0);
    if (fn::char_attachment_find_kind(rdram, ctx, ptr(load(rdram, c, cr::effect_list)), 27u, into(node_at)) == 0) return;
    const vaddr node = read_u32(rdram, node_at);
    if (node == 0) return;
    const vaddr data = read_u32(rdram, node + 0x10);
    // The range of 0x9D bytes reaches just past offset 0x9C, the flag byte read next. The order
    // matters: the flag is read only once the address is known to lie in memory.
    if (!in_ram(data, 0x9D) || !(read_u8(rdram, data + 0x9C) & 1)) return;
    const vaddr line = data + 0x38;
    const uint8_t kind = load(rdram, line, rh::kind);
    if (kind == rh::nothing) return;
    const Vec3 hit = read_vec3(rdram, line + rh::point);
    // Kinds below 2 aim at the recorded point itself. Others stop part of the way from the muzzle:
    // with k at 0.5, a muzzle x of 100 and a hit x of 300 would give 200.
    if (kind < 2) {
        write_vec3(rdram, target, hit);
    } else {
        const Vec3 muzzle = read_vec3(rdram, p0);
        const float k = read_f32(rdram, gd::aim_fraction);
        write_vec3(rdram, target, {muzzle.x + (hit.x - muzzle.x) * k, muzzle.y + (hit.y - muzzle.y) * k,
                                   muzzle.z + (hit.z - muzzle.z) * k});
    }
    // The tracer gets a copy in the frame, so nothing it does through that pointer can alter the
    // attachment's own record.
    copy_words(rdram, copy, line, rh::size / 4);
    fn::tracer_shot_fire(rdram, ctx, ptr(target), nullptr, nullptr, nullptr, 0u, ptr(copy), read_f32(rdram, gd::beam_a),
                         read_f32(rdram, gd::beam_b), 500.0f, ptr(c), 0u, kind < 2 ? 1u : 0u, 1u, 0u, 26u, -1, 0, 1u, tag,
                         group);
}

// Fires the gun held as attachment kind 70. With joints that attachment must exist, otherwise
// nothing is fired; without joints the muzzle and rear points are estimated from the position.
RECOMP_FUNC void char_gun_fire_d(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr d = frame.at(0x00), u = frame.at(0x0C), p0 = frame.at(0x18), r = frame.at(0x24), lists = frame.at(0x30);
    zero_words(rdram, d, 0x30 / 4);
    fn::aim_offset_ahead(rdram, ctx, ptr(c), into(d), into(u), nullptr, 0.0f);
    // Changes the length of the aim vector and not its line. The scaled vector serves both the
    // estimate below and the trace.
    const float k = read_f32(rdram, gd::attached_aim_scale);
    const Vec3 aim = read_vec3(rdram, d);
    write_vec3(rdram, d, {aim.x * k, aim.y * k, aim.z * k});
    const bool posed = load(rdram, c, cr::joints) != 0;
    if (posed) {
        const vaddr attachment = U32(fn::char_find_attachment(rdram, ctx, ptr(c), 70u, 0u));
        if (attachment == 0) return;
        const vaddr offsets[2] = {gd::attached_muzzle, gd::attached_rear}, outputs[2] = {p0, r};
        point_lists(rdram, lists, offsets, outputs, 2);
        if (fn::char_attachment_world_positions(rdram, ctx, ptr(c), ptr(attachment), 0u, ptr(lists), ptr(lists + 8), 2u) == 0)
            return;
        fn::light_flash_at_pos_b(rdram, ctx, ptr(p0), tag, group);
        // The low bit of the draw lets the sprite appear on about half the shots, while the light
        // flash accompanies each posed shot.
        if (draw_u32(rdram, ctx) & 1) fn::muzzle_sprite_spawn_d(rdram, ctx, ptr(c), ptr(p0), 70u, tag, group);
    } else {
        const Vec3 at = read_vec3(rdram, c + cr::pos), dir = read_vec3(rdram, d);
        // Both points lie on the aim line through a spot 106 above the position. For a character
        // at the origin with dir (0, 0, 1), the rear is (0, 106, -82) and the muzzle (0, 106,
        // 120).
        const Vec3 b{at.x, at.y + 106.0f, at.z};
        write_vec3(rdram, r, {b.x - 82.0f * dir.x, b.y - 82.0f * dir.y, b.z - 82.0f * dir.z});
        write_vec3(rdram, p0, {b.x + 120.0f * dir.x, b.y + 120.0f * dir.y, b.z + 120.0f * dir.z});
    }
    const int32_t filter = read_u8(rdram, gd::multiplayer) != 0 ? -1 : 2;
    // The aim line starts at the rear point and runs along d, while the shot itself leaves from
    // the muzzle p0. The trace result is not stored in r2 here.
    fire_shot(rdram, ctx,
              {p0, 0, r, d, read_f32(rdram, gd::attached_time_scale), 80.0f, 200, 56, c, true, true, false,
               posed ? 255u : 128u, false, filter},
              tag, group);
}

RECOMP_FUNC void muzzle_sprite_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), position = U32(ctx->r6);
    const uint32_t hand = U32(ctx->r5) & 0xFF, kind = U32(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    const uint32_t h = hand & 1;  // the tables hold two hands
    // A 4x4 float matrix takes 64 bytes, so dividing the byte offset gives the joint's index: an
    // entry of 640 would be joint 10.
    const uint32_t joint = read_u32(rdram, gd::hand_joint_offsets + 4 * h) / 64;
    ctx->r2 = follow_sprite(rdram, ctx, c, joint, gd::hand_muzzle + 12 * h, gd::hand_aim_point + 12 * h,
                            read_f32(rdram, gd::sprite_a_scale), read_f32(rdram, gd::sprite_a_base), 1.0f,
                            read_f32(rdram, gd::sprite_b_scale), read_f32(rdram, gd::sprite_b_base), 1.0f, gd::sprite_angle,
                            position, kind, tag, group);
}

RECOMP_FUNC void muzzle_sprite_spawn_d(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), position = U32(ctx->r5);
    const uint32_t kind = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    ctx->r2 = follow_sprite(rdram, ctx, c, 0, gd::attached_muzzle, gd::attached_second, read_f32(rdram, gd::attached_a_scale),
                            604.0f, read_f32(rdram, gd::attached_a_factor), 59.0f, 141.0f,
                            read_f32(rdram, gd::attached_b_factor), gd::attached_angle, position, kind, tag, group);
}

RECOMP_FUNC void light_flash_at_pos_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = timed_light_flash(rdram, ctx, position, {3, 3, 6, 2, 255, 232, 171}, tag, group);
}

// Masking the hand keeps the table reads in range for any input. The joints field is not tested
// here, so the caller must have a posed character.
RECOMP_FUNC void gun_muzzle_world_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    const uint32_t hand = U32(ctx->r6) & 1;
    fn::joint_point_to_world(rdram, ctx, ptr(gd::hand_muzzle + 12 * hand), into(out), ptr(hand_matrix(rdram, c, hand)));
}

// The output address comes in r6, whereas gun_muzzle_world_point expects it in r5; r5 is ignored
// by this wrapper and the next.
RECOMP_FUNC void gun_muzzle_world_point_0(uint8_t* rdram, recomp_context* ctx) {
    fn::gun_muzzle_world_point(rdram, ctx, ptr(U32(ctx->r4)), into(U32(ctx->r6)), 0u);
}

RECOMP_FUNC void gun_muzzle_world_point_1(uint8_t* rdram, recomp_context* ctx) {
    fn::gun_muzzle_world_point(rdram, ctx, ptr(U32(ctx->r4)), into(U32(ctx->r6)), 1u);
}

// Returns 1 while the owner plays animation 233. For any other animation it returns 0 and leaves
// the object unchanged.
RECOMP_FUNC void owner_anim233_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), owner = read_u32(rdram, object + 0x7C);
    ctx->r2 = 0;
    if (load(rdram, owner, cr::anim_id) != 233) return;
    uint32_t word = read_u32(rdram, object + 0x60);
    // The bit is cleared as well as set, so it follows the blending state on each update, and the
    // other bits of the word are kept.
    if (fn::char_anim_blending(rdram, ctx, ptr(owner)) == 1) word |= 0x20000;
    else word &= ~0x20000u;
    write_u32(rdram, object + 0x60, word);
    // Clamping must precede the narrowing to a byte. A rate of 2 gives 70; a rate of 8 gives 280,
    // which is held at 255 instead of wrapping to 24.
    const float level = std::clamp(load(rdram, owner, cr::anim_rate) * 35.0f, 0.0f, 255.0f);
    write_u8(rdram, object + 0x70, static_cast<uint8_t>(trunc_w_s(level)));
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_spawn_wrap_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 124);
    const vaddr t = frame.at(0);
    // The settings block is cleared whole, so fields not written below reach the spawner as zero.
    zero_words(rdram, t, 124 / 4);
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, t + 4 * i, 1.0f);
    const Vec3 still = read_vec3(rdram, gd::still_vector);
    // These four vectors, with the three ones written at 0x1C, cover 0x10 to 0x4B without a gap.
    for (uint32_t at : {0x10u, 0x28u, 0x34u, 0x40u}) write_vec3(rdram, t + at, still);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x1C + 4 * i, 1.0f);
    write_u32(rdram, t + 0x50, 0x00011900);
    write_u16(rdram, t + 0x54, 300);
    write_u16(rdram, t + 0x56, 15);
    write_u8(rdram, t + 0x60, 100);
    write_u8(rdram, t + 0x61, 23);
    write_u8(rdram, t + 0x68, 5);
    write_u8(rdram, t + 0x69, 255);
    write_u8(rdram, t + 0x6A, 1);
    write_u32(rdram, t + 0x6C, c);
    write_u8(rdram, t + 0x70, load(rdram, c, cr::id));
    write_u16(rdram, t + 0x72, 1);
    write_u16(rdram, t + 0x74, 255);
    const vaddr particle = U32(fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, nullptr, 1u, tag, group));
    // The spawn can yield zero, so the result is tested before the byte inside the particle is
    // cleared.
    if (particle != 0) write_u8(rdram, particle + 0x170, 0);
}

namespace {
// The last number is the length in bytes: 0x151C6974 + 44 is 0x151C69A0, the address of the
// following entry.
const GameFunction functions[] = {
    GAME_FUNC(char_gun_fire_d, 0x151C5280, 776),
    GAME_FUNC(muzzle_sprite_spawn_d, 0x151C5588, 284),
    GAME_FUNC(light_flash_at_pos_b, 0x151C56A4, 216),
    GAME_FUNC(char_gun_fire, 0x151C62D0, 1700),
    GAME_FUNC(gun_muzzle_world_point_0, 0x151C6974, 44),
    GAME_FUNC(gun_muzzle_world_point_1, 0x151C69A0, 44),
    GAME_FUNC(gun_muzzle_world_point, 0x151C69CC, 92),
    GAME_FUNC(func_151C6A28, 0x151C6A28, 840),
    GAME_FUNC(muzzle_sprite_spawn, 0x151C6D70, 304),
    GAME_FUNC(particle_spawn_wrap_b, 0x151C6EA0, 408),
    GAME_FUNC(owner_anim233_effect_update, 0x151C7038, 360),
};
} // namespace

// A const at namespace scope is local to its source file by default; extern gives this table the
// linkage other files need.
extern const FunctionTable gun_fire_functions = functions;

} // namespace game
