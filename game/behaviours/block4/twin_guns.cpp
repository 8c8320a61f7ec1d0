// Twin guns: a character with a right and a left gun, such as a mounted gun
// worked by a rider. One shot leaves a joint's muzzle along the gun, or,
// for a rider aiming in first person, along the rider's aim line from where
// it crosses the muzzle plane. The auto-fire object keeps the gun firing
// alternate sides at random intervals with the rider's rumble and shake.
#include "game/behaviours/block4/twin_guns.h"

#include "game/behaviours/common/vectors.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/attach_effects/screen_template.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/debris_effects/rumble.h"
#include "game/fire_effects/impact_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/fire_effects/shot_trace.h"

namespace game {

namespace {

namespace tg = twin_gun_data;
namespace af = autofire;

// The widths differ: the room is read as a 32-bit word, the two flags as bytes, frame_time as a
// float and frame_ticks as a signed whole number. Shots are timed with frame_time, the rumble with
// frame_ticks.
constexpr vaddr current_room = 0x800BE9F0, multiplayer_room_flag = 0x800BE616, cutscene_flag = 0x800C35EA,
                frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
// Offsets into a character. Those starting with ps_ below apply to the block that c_state points
// to, and cam_index to the one that c_camera points to.
constexpr uint32_t c_type = 0x04, c_id = 0x3B, c_draw_flags = 0x74, c_anim = 0x84, c_player = 0x127, c_joints = 0x1D4,
                   c_camera = 0x318, c_state = 0x31C;
constexpr uint32_t ps_aim_direction = 0x130, ps_aim_origin = 0x13C, ps_aiming = 0x197, ps_shots = 0x1AA,
                   cam_index = 0x23D;

float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
Vec3 v3(uint8_t* rdram, vaddr a) { return read_vec3(rdram, a); }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

uint32_t view_mask_of(uint8_t* rdram, vaddr camera) {
    // A mask of eight views with the camera's own bit cleared: index 2 gives 0xFB. An index from 8
    // to 31 clears nothing within the low byte and gives 0xFF.
    return ~(1u << (read_u8(rdram, camera + cam_index) & 31)) & 0xFF;
}

void muzzle_light_and_streak(uint8_t* rdram, recomp_context* ctx, vaddr gun, uint32_t joint, vaddr s0, vaddr flash_row,
                             vaddr m, uint32_t view_mask, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 32);
    const vaddr lists = frame.at(0), sizes = frame.at(24);
    // Light and streak are decided by separate draws, one chance in eight for the light and one in
    // two for the streak, so a shot may show both, one or neither.
    if ((draw_u32(rdram, ctx) & 7) == 0) {
        // Two halfwords in one word: 0x03FF above and a random 4 to 8 below. The word after it is
        // zero and the position follows at +8.
        write_u32(rdram, lists, 0x03FF0000u | ((4 + draw_u32(rdram, ctx) % 5) & 0xFFFF));
        write_u32(rdram, lists + 4, 0);
        for (uint32_t k = 0; k < 3; k++) write_u32(rdram, lists + 8 + 4 * k, U32(trunc_w_s(f(rdram, m + 4 * k))));
        // The remainder gives a radius from 70 to 100.
        const uint32_t radius = 70 + draw_u32(rdram, ctx) % 31;
        fn::light_at_position(rdram, ctx, ptr(lists), ptr(lists + 8), radius, 255u, 255u, 255u, 255u, 0u, 0u, tag, group);
    }
    if ((draw_u32(rdram, ctx) & 1) == 0) {
        // The table holds a spread followed by a base for each of the two sizes, and a fifth value
        // that is the base for the 1012 spread further down.
        const float fraction = draw_unit(rdram, ctx) * f(rdram, tg::sprite_sizes) + f(rdram, tg::sprite_sizes + 4);
        const float half = draw_unit(rdram, ctx) * f(rdram, tg::sprite_sizes + 8) + f(rdram, tg::sprite_sizes + 12);
        // The value drawn second is stored first; the order of the draws and the order in memory
        // are separate matters here.
        write_f32(rdram, sizes, half);
        write_f32(rdram, sizes + 4, fraction);
        // The draws are made in statements of their own because the order in which call arguments
        // are evaluated is not fixed. The remainders give 4 to 6 and 155 to 255.
        const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
        const float c = draw_unit(rdram, ctx);
        fn::sprite_follow_spawn(rdram, ctx, ptr(gun), joint, ptr(s0), ptr(flash_row), ptr(sizes), 4 + a % 3, 155 + b % 101,
                                c * 1012.0f + f(rdram, tg::sprite_sizes + 16), ptr(m), view_mask, 0u, 0xFFFFu, tag, group);
    }
}

// The flash on the rider's own screen, and the event that tells the objects.
void first_person_flash(uint8_t* rdram, recomp_context* ctx, uint32_t side, vaddr camera, uint32_t group) {
    StackFrame frame(rdram, ctx, 88 + 8);
    const vaddr t = frame.at(0), event = frame.at(88);
    for (uint32_t k = 0; k < 88; k++) write_u8(rdram, t + k, 0);
    // The two sides mirror each other across the middle of the screen.
    write_f32(rdram, t + 0x00, side == 0 ? 59.0f : -59.0f);
    write_f32(rdram, t + 0x04, 68.0f);
    // With both draws at 0.5 these two fields come to 50 and 90.
    write_f32(rdram, t + 0x08, draw_unit(rdram, ctx) * 20.0f + 40.0f);
    write_f32(rdram, t + 0x0C, draw_unit(rdram, ctx) * 20.0f + 80.0f);
    write_u8(rdram, t + 0x10, 128);
    write_u16(rdram, t + 0x12, static_cast<uint16_t>(5 + (draw_u32(rdram, ctx) & 3)));
    write_u16(rdram, t + 0x14, side == 0 ? 0x39 : 0x3B);
    write_u16(rdram, t + 0x16, 3);
    write_u16(rdram, t + 0x18, 85);
    for (uint32_t k = 0; k < 3; k++) write_u8(rdram, t + 0x1B + k, 255);
    write_u8(rdram, t + 0x1E, static_cast<uint8_t>(200 + draw_u32(rdram, ctx) % 56));
    for (uint32_t k = 0; k < 4; k++) write_u8(rdram, t + 0x1F + k, 255);
    write_u8(rdram, t + 0x23, 255);
    write_u32(rdram, t + 0x28, 0x00200004);
    write_u32(rdram, t + 0x2C, 0x001F0601);
    write_u32(rdram, t + 0x30, 3);
    write_u8(rdram, t + 0x37, 34);
    write_u32(rdram, t + 0x38, 128);
    write_u32(rdram, t + 0x3C, 32);
    write_u8(rdram, t + 0x41, 7);
    // The flash belongs to this camera's view, the one that gun_fire_shot masks out of the streak
    // in the world, so the rider sees one flash and not two.
    write_u8(rdram, t + 0x44, read_u8(rdram, camera + cam_index));
    fn::effect_template_create(rdram, ctx, ptr(t), 0u, nullptr, 0u, 0u, 0u, group);
    // Clearing the whole word first leaves zeros in the three bytes after the side.
    write_u32(rdram, event, 0);
    write_u8(rdram, event, static_cast<uint8_t>(side));
    write_u32(rdram, event + 4, camera);
    fn::broadcast_event_table(rdram, ctx, ptr(event), 55u);
}

} // namespace

RECOMP_FUNC void gun_fire_shot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr gun = arg_word(rdram, ctx, 0);
    const uint32_t side = arg_word(rdram, ctx, 1) & 0xFF;
    const float lateness = arg_float(rdram, ctx, 2);
    const bool no_rider = (arg_word(rdram, ctx, 3) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    // The side picks one of two rows in each table below, so a value above 1 would read past them.
    if (gun == 0 || side > 1) return;
    vaddr rider = 0, state = 0;
    bool aiming = false;
    // With a rider expected, a gun whose rider or rider state is absent does not fire. With
    // no_rider set, rider and state stay 0 and aiming stays false, which the code below relies on.
    if (!no_rider) {
        rider = U32(fn::char_first_child(rdram, ctx, ptr(gun)));
        if (rider == 0) return;
        state = read_u32(rdram, rider + c_state);
        if (state == 0) return;
        aiming = read_u8(rdram, state + ps_aiming) != 0;
    }
    const vaddr joints = read_u32(rdram, gun + c_joints);
    if (joints == 0) return;
    const bool t35 = read_u8(rdram, gun + c_type) == 35;
    // The tables hold one joint byte and one 12-byte point per side, so side 1 reads at +1 and
    // +12. Type 35 has its own set.
    const uint32_t joint = read_u8(rdram, (t35 ? tg::joints_35 : tg::joints) + side);
    const vaddr s0 = (t35 ? tg::muzzle_35 : tg::muzzle) + 12 * side;
    const vaddr flash_row = (t35 ? tg::flash_35 : tg::flash) + 12 * side;
    StackFrame frame(rdram, ctx, 12 * 5 + 24);
    const vaddr built = frame.at(0), m = frame.at(12), p1 = frame.at(24), p2 = frame.at(36), dir = frame.at(48),
                lists = frame.at(60);
    // For other types this starts as the aiming point and is replaced by the built one below when
    // nobody is aiming.
    vaddr s1 = (t35 ? (aiming ? tg::second_aiming_35 : tg::second_35) : tg::second_aiming) + 12 * side;
    if (!t35) {
        // The second point of other types lies a random bit along the gun.
        const float x = (side == 0 ? 1.0f : -1.0f) * (13.0f - (1.0f + draw_unit(rdram, ctx) * 6.0f));
        // With a draw of 0.5 the x is 9 for side 0 and -9 for side 1. The random number is drawn
        // even for an aiming rider, who does not use the point, so both cases use up the same
        // number of draws.
        write_f32(rdram, built, x);
        write_u32(rdram, built + 4, read_u32(rdram, flash_row + 4));
        write_u32(rdram, built + 8, read_u32(rdram, flash_row + 8));
        if (!aiming) s1 = built;
    }
    const vaddr s2 = (t35 ? tg::third_35 : tg::third) + 12 * side;
    const vaddr locals[3] = {s0, s1, s2}, outs[3] = {m, p1, p2};
    for (uint32_t k = 0; k < 3; k++) {
        // The first three words hold the addresses of the local points and the next three, from
        // +12, those of the results, matching the two pointers passed to the call.
        write_u32(rdram, lists + 4 * k, locals[k]);
        write_u32(rdram, lists + 12 + 4 * k, outs[k]);
    }
    // The third point is converted just for an aiming rider; otherwise p2 is left unset and must
    // not be read. Joint matrices are 64 bytes each.
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 12), ptr(joints + 64 * joint), aiming ? 3u : 2u);

    const vaddr camera = rider != 0 ? read_u32(rdram, rider + c_camera) : 0;
    const Vec3 mv = v3(rdram, m);
    vaddr aim = 0, origin = 0, direction = 0;
    if (aiming) {
        // The normal of the plane through the three muzzle points. Its length and sign do not
        // matter, as it appears both above and below the division that gives t.
        const Vec3 n = cross(minus(v3(rdram, p1), mv), minus(v3(rdram, p2), mv));
        const Vec3 q = v3(rdram, state + ps_aim_origin), r = v3(rdram, state + ps_aim_direction);
        const float across = dot(n, r);
        // An aim line parallel to the muzzle plane never meets it: the shot
        // leaves along the gun instead.
        if (across != 0.0f) {
            // The distance along the aim line at which it meets the plane. With a normal of (0, 0,
            // 1), the muzzle at z 10, the line starting at z 4 and a direction z of 2, t is 3 and
            // the crossing lies at z 10.
            const float t = dot(n, minus(mv, q)) / across;
            write_f32(rdram, dir, q.x + t * r.x);
            write_f32(rdram, dir + 4, q.y + t * r.y);
            write_f32(rdram, dir + 8, q.z + t * r.z);
            origin = dir;
            direction = state + ps_aim_direction;
        }
    }
    // This covers shots without aiming as well as the parallel case. The slot dir then holds a
    // direction instead of a starting point, and it is not scaled to length 1.
    if (origin == 0) {
        const Vec3 d = minus(v3(rdram, p1), mv);
        write_f32(rdram, dir, d.x);
        write_f32(rdram, dir + 4, d.y);
        write_f32(rdram, dir + 8, d.z);
        aim = dir;
    }
    // An aiming rider's own view is left out, since that screen gets first_person_flash; otherwise
    // the mask takes in all eight views.
    const uint32_t view_mask = aiming && camera != 0 ? view_mask_of(rdram, camera) : 255;
    const uint32_t room = read_u32(rdram, current_room);
    const uint32_t end_callback = room == 52 || room == 38 ? 5 : 4;
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx);
    const vaddr owner = rider != 0 ? rider : gun;
    // Set when the multiplayer flag is zero.
    const uint32_t precise = read_u8(rdram, multiplayer_room_flag) == 0 ? 1 : 0;
    // Either aim is given, or origin and direction together, and the flag after them says which.
    // The lateness is passed on so that a shot due earlier in the frame can be told from one due
    // now.
    fn::ray_hit_trace(rdram, ctx, ptr(m), ptr(aim), ptr(origin), ptr(direction), origin != 0 ? 1u : 0u, nullptr, 252.0f,
                      read_f32(rdram, tg::hit_scale), r1 * 20.0f + 75.0f, r2 * 250.0f + 502.0f, 50.0f, 225 + r3 % 31,
                      ptr(owner), 1u, 1u, precise, 50u, 0u, 1u, end_callback, 44u, lateness, view_mask, 0u, 0u, tag, group);

    // Light and streak are skipped when the low four bits are all set. A value of 0x0F skips them,
    // 0x07 does not.
    if ((read_u8(rdram, gun + c_draw_flags) & 0xF) != 0xF) {
        muzzle_light_and_streak(rdram, ctx, gun, joint, s0, flash_row, m, view_mask, tag, group);
    }
    if (aiming && camera != 0) first_person_flash(rdram, ctx, side, camera, group);
}

RECOMP_FUNC void shot_hit_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tracer = U32(ctx->r4);
    const vaddr owner = read_u32(rdram, tracer + 0x1A0);
    uint32_t mask = 255;
    // The tracer keeps the owner's address and id byte. The memory may have been emptied or given
    // to another character since the shot, so the address counts when its first word is set, its
    // type is not 255 and the ids agree.
    if (owner != 0 && read_u32(rdram, owner) != 0 && read_u8(rdram, owner + c_type) != 255 &&
        read_u8(rdram, owner + c_id) == read_u8(rdram, tracer + 0x1A4)) {
        const vaddr state = read_u32(rdram, owner + c_state), camera = read_u32(rdram, owner + c_camera);
        if (state != 0 && read_u8(rdram, state + 0x84) == 0 && read_u8(rdram, owner + c_player) != 255 && camera != 0) {
            // The owner's own view is left out of the effects; if a check fails, the mask stays at
            // 255.
            mask = view_mask_of(rdram, camera);
        }
    }
    fn::surface_hit_effects(rdram, ctx, ptr(tracer), 1.0f, 1.0f, 0.6f, 0.0f, 255u, 255u, mask);
}

RECOMP_FUNC void shot_target_type_ok(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t type = read_u8(rdram, U32(ctx->r4) + c_type);
    // Types 18, 35, 115 and 138 return 0 and are refused as targets; other types return 1.
    ctx->r2 = type == 18 || type == 35 || type == 115 || type == 138 ? 0 : 1;
}

RECOMP_FUNC void shake_object_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr gun = U32(ctx->r4), rider = U32(ctx->r5);
    const uint32_t no_rider = U32(ctx->r6) & 0xFF, gun_check = U32(ctx->r7) & 0xFF;
    StackFrame frame(rdram, ctx, af::payload_size + 56);
    const vaddr p = frame.at(0), block = frame.at(af::payload_size);
    // One loop clears payload and block together, which works because the block directly follows
    // the payload in the frame.
    for (uint32_t k = 0; k < af::payload_size + 56; k++) write_u8(rdram, p + k, 0);
    const vaddr camera = rider != 0 ? read_u32(rdram, rider + c_camera) : 0;
    write_u32(rdram, p + af::gun, gun);
    write_u8(rdram, p + af::gun_id, read_u8(rdram, gun + c_id));
    write_u8(rdram, p + af::no_rider, static_cast<uint8_t>(no_rider));
    // 0xFF stands for no camera; autofire_update reads the byte as signed and compares it with -1.
    write_u8(rdram, p + af::camera, camera != 0 ? read_u8(rdram, camera + cam_index) : 0xFF);
    write_u32(rdram, p + af::rider, rider);
    write_u8(rdram, p + af::rider_id, rider != 0 ? read_u8(rdram, rider + c_id) : 255);
    write_u8(rdram, p + af::gun_check, static_cast<uint8_t>(gun_check));
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 39u, 0xFFFFFFFFu, 0u, 37u,
                                                af::payload_size, 255u, 1u));
    if (o == 0) return;
    // Time, side and rumble are still zero from the clearing, so the first update with a positive
    // frame time fires side 0 at once, and the first rumble does not wait either.
    for (uint32_t k = 0; k < af::payload_size; k++) write_u8(rdram, o + af::payload + k, read_u8(rdram, p + k));
    // Without a camera there is no view to shake, and the shake field stays 0, which
    // autofire_release_shake takes as nothing to destroy.
    if (camera == 0) return;
    write_u8(rdram, block, 4);
    write_u8(rdram, block + 1, 0xFF);
    write_u8(rdram, block + 2, 0xFF);
    write_u16(rdram, block + 4, 300);
    write_u8(rdram, block + 6, read_u8(rdram, camera + cam_index));
    write_f32(rdram, block + 8, 12.0f);
    write_f32(rdram, block + 12, 20.0f);
    write_f32(rdram, block + 16, 19.0f);
    for (uint32_t k = 0; k < 9; k++) write_u32(rdram, block + 20 + 4 * k, read_u32(rdram, tg::shake_values + 4 * k));
    // The shake is a separate object. Its address is kept so that it can be destroyed along with
    // the auto-fire object.
    write_u32(rdram, o + af::payload + af::shake, U32(fn::view_shake_create(rdram, ctx, ptr(block), 0u, 255u, 1u)));
}

RECOMP_FUNC void autofire_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + af::payload, gun = read_u32(rdram, p + af::gun);
    // Firing stops once the gun is gone, its id no longer matches, a cutscene runs or its c_anim
    // value has changed. That value is 16 bits and gun_check one byte, so a value above 255 can
    // never match.
    if (read_u32(rdram, gun) == 0 || read_u8(rdram, gun + c_type) == 255 ||
        read_u8(rdram, gun + c_id) != read_u8(rdram, p + af::gun_id) || read_u8(rdram, cutscene_flag) == 1 ||
        read_u16(rdram, gun + c_anim) != read_u8(rdram, p + af::gun_check)) {
        write_u16(rdram, o + 0x0E, 0xFFFF);
        return;
    }
    const uint32_t tag = read_u8(rdram, o + 0x0C), group = read_u8(rdram, o + 0x01);
    float time = f(rdram, p + af::time) - f(rdram, frame_time);
    // The time counts down to the next shot, and a long frame may owe several. With 1 left and a
    // frame of 6 it reaches -5: a shot goes out 5 late, and an interval of 5.5 brings it to 0.5,
    // ending the loop.
    while (time < 0.0f) {
        fn::gun_fire_shot(rdram, ctx, ptr(gun), uint32_t{read_u8(rdram, p + af::side)}, -time,
                          uint32_t{read_u8(rdram, p + af::no_rider)}, tag, group);
        // Flipping the lowest bit alternates between sides 0 and 1, which are the values
        // gun_fire_shot accepts.
        write_u8(rdram, p + af::side, read_u8(rdram, p + af::side) ^ 1);
        const vaddr rider = read_u32(rdram, p + af::rider);
        if (rider != 0) {
            if (const vaddr state = read_u32(rdram, rider + c_state); state != 0) {
                write_u16(rdram, state + ps_shots, static_cast<uint16_t>(read_u16(rdram, state + ps_shots) + 1));
            }
        }
        time += 4.0f + draw_unit(rdram, ctx) * 4.0f;
    }
    // Stored before the camera test, so that a gun without a camera also keeps its rhythm.
    write_f32(rdram, p + af::time, time);
    const auto camera = static_cast<int8_t>(read_u8(rdram, p + af::camera));
    if (camera == -1) return;
    // The rumble timer counts down in ticks: 250 less 3 gives 247. A new rumble starts when it
    // falls below zero, and the timer is then set back to 250.
    const int32_t left = read_s16(rdram, p + af::rumble) - read_s32(rdram, frame_ticks);
    write_u16(rdram, p + af::rumble, static_cast<uint16_t>(left));
    if (static_cast<int16_t>(left) >= 0) return;
    draw_u32(rdram, ctx);  // drawn and not used
    // The strength comes out from 3 to 8.
    const uint32_t strength = 3 + draw_u32(rdram, ctx) % 6;
    StackFrame frame(rdram, ctx, 8);
    const vaddr d = frame.at(0);
    write_u8(rdram, d, 1);
    write_u8(rdram, d + 1, 0);
    write_u16(rdram, d + 2, 30);
    write_u8(rdram, d + 4, static_cast<uint8_t>(strength));
    // One bit for the camera's index, so camera 2 gives 4.
    write_u8(rdram, d + 5, static_cast<uint8_t>(1u << (camera & 7)));
    write_u8(rdram, d + 6, 0xFF);
    write_u8(rdram, d + 7, 0);
    fn::rumble_start(rdram, ctx, ptr(d), 0u, tag, group);
    draw_u32(rdram, ctx);  // drawn and not used
    write_u16(rdram, p + af::rumble, 250);
}

RECOMP_FUNC void autofire_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5), p = o + af::payload;
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr rider = read_u32(rdram, p + af::rider);
    if (code == 0) {
        const vaddr who = read_u32(rdram, data);
        const uint8_t id = read_u8(rdram, data + 4);
        // Either the address or the id is enough for a match, which is looser than the checks in
        // autofire_update, where both have to fit.
        const bool gun_gone = who == read_u32(rdram, p + af::gun) || id == read_u8(rdram, p + af::gun_id);
        const bool rider_gone = rider != 0 && (who == rider || id == read_u8(rdram, p + af::rider_id));
        if (gun_gone || rider_gone) fn::object_destroy(rdram, ctx, into(o));
    } else if (code == 45) {
        const vaddr a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
        const uint8_t ida = read_u8(rdram, data + 8), idb = read_u8(rdram, data + 9);
        // Code 45 names two characters that trade places, with addresses at +0 and +4 and ids at
        // +8 and +9. Whichever of the two is held here is exchanged for the other, address and id
        // together, because later checks compare both.
        const auto swap = [&](uint32_t who, uint32_t id) {
            const vaddr current = read_u32(rdram, p + who);
            if (current == a) {
                write_u32(rdram, p + who, b);
                write_u8(rdram, p + id, idb);
                return true;
            }
            if (current == b) {
                write_u32(rdram, p + who, a);
                write_u8(rdram, p + id, ida);
                return true;
            }
            return false;
        };
        // The rider is looked at when the gun was neither of the pair.
        if (!swap(af::gun, af::gun_id) && rider != 0) swap(af::rider, af::rider_id);
    }
}

RECOMP_FUNC void autofire_release_shake(uint8_t* rdram, recomp_context* ctx) {
    // The field is 0 when no shake was made. It is not cleared afterwards, so this should run once
    // per object.
    const vaddr shake = read_u32(rdram, U32(ctx->r4) + af::payload + af::shake);
    if (shake != 0) fn::object_destroy(rdram, ctx, into(shake));
}

RECOMP_FUNC void autofire_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The shake goes first, while the payload that holds its address can still be read;
    // autofire_destroy_free keeps the same order.
    fn::autofire_release_shake(rdram, ctx, ptr(o));
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

RECOMP_FUNC void autofire_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::autofire_release_shake(rdram, ctx, ptr(o));
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

namespace {
// The third number is the function's length in bytes: 0x150FB8C0 plus 2728 is 0x150FC368, the
// address in the next row.
const GameFunction functions[] = {
    GAME_FUNC(gun_fire_shot, 0x150FB8C0, 2728),
    GAME_FUNC(shot_hit_effects, 0x150FC368, 208),
    GAME_FUNC(shake_object_spawn, 0x150FC438, 476),
    GAME_FUNC(autofire_update, 0x150FC614, 516),
    GAME_FUNC(autofire_message, 0x150FC818, 280),
    GAME_FUNC(shot_target_type_ok, 0x150FC930, 68),
    GAME_FUNC(autofire_release_shake, 0x150FC974, 48),
    GAME_FUNC(autofire_destroy_retire, 0x150FC9A4, 44),
    GAME_FUNC(autofire_destroy_free, 0x150FC9D0, 48),
};
} // namespace

extern const FunctionTable twin_gun_functions = functions;

} // namespace game
