// Class-11 streaks: camera-facing ribbons that fly as bolts from a point to
// a target, or stay bound to a character's joint as a gun that flashes in a
// fixed rhythm and launches a bolt every third shot. Beams and streaks share
// the narrow-box hit test that strikes the nearest character on a line.
#include <cmath>

#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/tables.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/turning.h"
#include "game/collision/height_queries.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/hud/vectors.h"
#include "game/kernel/segment_library.h"
#include "game/modes/object_lists.h"
#include "game/collision/segment_test.h"
#include "game/characters/attacks.h"

namespace game {

namespace {

namespace sk = streak;
namespace sd = streak_data;
namespace cd = character_data;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_parity_vram = 0x800BE9C0, palette_word = 0x800D2C9C;
// The active collision set: triangle array, triangle count, surface words.
constexpr vaddr active_triangles = 0x800DBE3C, active_triangle_count = 0x800DBE4C, surface_words = 0x800DBE5C;

// Character fields.
constexpr uint32_t c_pos = 0x14, c_id = 0x3B, c_yaw = 0x76, c_anim = 0x84, c_radius = 0xD2, c_half_height = 0xD4,
                   c_centre = 0xD6, c_owner_slot = 0x124, c_reacting = 0x125, c_player = 0x127, c_life = 0x1CA,
                   c_lean = 0x1D1, c_joints = 0x1D4, c_state = 0x31C;
constexpr uint32_t ps_aim_yaw = 0x12;
// Value of the player byte for a character that no player controls; guns of such characters aim by
// the world test instead of an aim record.
constexpr uint8_t no_player = 0xFF;

uint32_t random_word(uint8_t* rdram, recomp_context* ctx) { return U32(fn::util_random(rdram, ctx)); }

void set_vec(uint8_t* rdram, vaddr at, const Vec3& v) {
    write_f32(rdram, at, v.x);
    write_f32(rdram, at + 4, v.y);
    write_f32(rdram, at + 8, v.z);
}
float length3(const Vec3& v) { return std::sqrt(dot3(v, v)); }

// Yaw and pitch of the line from the position to the target; the direction
// is worked out again at the next move.
void aim_angles(uint8_t* rdram, recomp_context* ctx, vaddr s) {
    // The signs match the ones in move: a target straight along +x gives a yaw whose sine is -1,
    // and move negates that back to +1.
    const Vec3 d = sub3(read_vec3(rdram, s + sk::target), read_vec3(rdram, s + sk::position));
    write_f32(rdram, s + sk::yaw, fn::atan2f_positive(rdram, ctx, -d.x, -d.z));
    write_f32(rdram, s + sk::pitch,
              fn::atan2f_positive(rdram, ctx, d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    // Until move fills the direction in, a zero direction makes streak_draw's cross product zero,
    // so it adds no ribbon for that frame.
    set_vec(rdram, s + sk::direction, {0.0f, 0.0f, 0.0f});
}

Vec3 joint_point(uint8_t* rdram, recomp_context* ctx, vaddr matrix, vaddr local) {
    // The three outputs are placed 4 bytes apart so that they can be read back as one vector,
    // which is copied out before the frame is released.
    StackFrame frame(rdram, ctx, 12);
    fn::mtx_xform_point(rdram, ctx, ptr(matrix), read_f32(rdram, local), read_f32(rdram, local + 4),
                        read_f32(rdram, local + 8), into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
    return read_vec3(rdram, frame.at(0));
}
// Turns the two joint-local points into world space. It leaves the angles alone, so a refresh
// between shots moves the gun but keeps the direction of its last shot.
void refresh_from_joint(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr matrix) {
    set_vec(rdram, s + sk::position, joint_point(rdram, ctx, matrix, s + sk::muzzle));
    set_vec(rdram, s + sk::target, joint_point(rdram, ctx, matrix, s + sk::aim));
}

// A bolt of class11_spawn_facing: everything past the attack flag is zero.
struct Bolt {
    Vec3 from, to;
    // An arrival of 0 means the bolt has no end point and flies until its life runs out; otherwise
    // it is the distance from the target at which the bolt ends.
    float speed, arrival, half_width, length;
    uint32_t life, sprite, owner, impact_kind, attacks;
};
void spawn_bolt(uint8_t* rdram, recomp_context* ctx, const Bolt& b) {
    // The mode passed is 0, so the spawn does not store the joint, timing and local-point
    // arguments, and zeros will do for them.
    const float zero = 0.0f;
    fn::class11_spawn_facing(rdram, ctx, 0u, b.from.x, b.from.y, b.from.z, b.to.x, b.to.y, b.to.z, b.speed, b.arrival,
                             b.half_width, b.length, b.life, b.sprite, 0, 0, 0, ptr(b.owner), 0u, 0u, 0, b.impact_kind,
                             b.attacks, zero, zero, zero, zero, zero, zero);
}

// A player's shot: the recorded impact when the aim record matches the
// pose (with a chance of a ricochet), else a point 2000 units along the pose.
void player_aim(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr owner, uint32_t p, float& arrival) {
    const vaddr state = read_u32(rdram, owner + c_state);
    // Falls back to no offset when the state pointer does not lead into memory.
    const int32_t aim_offset = in_ram(state + ps_aim_yaw, 2) ? read_s16(rdram, state + ps_aim_yaw) : 0;
    const int32_t key = int32_t{read_u16(rdram, owner + c_yaw)} - aim_offset;
    const int32_t lean = static_cast<int8_t>(read_u8(rdram, owner + c_lean));
    // One record for each player: the yaw at +0, the lean at +2, the ricochet chance in percent at
    // +3, the hit point at +4 and the surface normal at +0x10.
    const vaddr record = sd::player_aim_hits + sd::aim_hit_size * p;
    if (read_s16(rdram, record) == key && static_cast<int8_t>(read_u8(rdram, record + 2)) == lean) {
        const Vec3 target = read_vec3(rdram, record + 4);
        set_vec(rdram, s + sk::target, target);
        // Gives the shot an end point, so that a bolt launched from it stops at the recorded
        // impact instead of flying past.
        arrival = 1.0f;
        // A chance of 30 passes for remainders 0 to 29, 0 does not pass at all and 100 passes each
        // time. With the multiplayer flag set the random word is not drawn, so the sequence
        // advances differently.
        if (read_u8(rdram, sd::multiplayer_flag) == 0 && random_word(rdram, ctx) % 100 < read_u8(rdram, record + 3)) {
            // The line mirrored in the record's normal n: target + (d - 2 (n . d) n).
            StackFrame frame(rdram, ctx, 0x38);
            const vaddr d = frame.at(0x10), scaled = frame.at(0x1C), away_at = frame.at(0x28), n = record + 0x10;
            write_vec3(rdram, d, sub3(target, read_vec3(rdram, s + sk::position)));
            // For d = (1, -1, 0) and n = (0, 1, 0) the dot product is -1 and k is -2; taking away
            // (0, -2, 0) leaves (1, 1, 0), the bounced line. The formula relies on n having unit
            // length.
            const float k = 2.0f * fn::fast_vec3_dot(rdram, ctx, ptr(n), ptr(d));
            fn::vec3_scale(rdram, ctx, ptr(n), k, into(scaled));
            fn::vec3_sub(rdram, ctx, ptr(d), ptr(scaled), into(away_at));
            const Vec3 away = read_vec3(rdram, away_at);
            const Vec3 r = {target.x + away.x, target.y + away.y, target.z + away.z};
            const uint32_t speed = 20 + random_word(rdram, ctx) % 35;
            // The mirrored point only sets the direction: with arrival 0 the ricochet flies on
            // through it for its life of 30. It has no owner, no impact kind and no attack.
            spawn_bolt(rdram, ctx, {target, r, static_cast<float>(speed), 0.0f, 8.0f, 320.0f, 30, 35, 0, 0, 0});
            const uint32_t sound = 43 + random_word(rdram, ctx) % 6;
            fn::sound_play_3d(rdram, ctx, sound, 10000u, 0u, 0u, p, U32(trunc_w_s(target.x)), U32(trunc_w_s(target.y)),
                              U32(trunc_w_s(target.z)), 500u, 2000u);
        }
    } else {
        StackFrame frame(rdram, ctx, 12);
        // The lean counts in steps of 200 out of 65536 to a turn, converted to degrees: a lean of
        // 16 gives 3200 units, about 17.6 degrees.
        const float pitch = static_cast<float>(200 * lean) * 360.0f / 65536.0f;
        fn::vec_from_yaw16_pitch(rdram, ctx, U32(key) & 0xFFFF, 2000.0f, pitch, into(frame.at(0)), into(frame.at(4)),
                                 into(frame.at(8)));
        const Vec3 at = read_vec3(rdram, s + sk::position);
        // The outputs do not come in x, y, z order: the third one is added to y and the second to
        // z.
        set_vec(rdram, s + sk::target,
                {at.x + read_f32(rdram, frame.at(0)), at.y + read_f32(rdram, frame.at(8)),
                 at.z + read_f32(rdram, frame.at(4))});
    }
    // Gives the gun's own ribbon a random length of 80, 160 or 240 for this shot, whichever way
    // the aim was found.
    write_f32(rdram, s + sk::length, 80.0f * static_cast<float>(1 + random_word(rdram, ctx) % 3));
}

// Another owner's bolt goes to where its line meets the world, with the
// surface's impact kind.
void world_aim(uint8_t* rdram, recomp_context* ctx, vaddr s, float speed, float& arrival, uint32_t& kind) {
    StackFrame frame(rdram, ctx, 16);
    const vaddr triangle = frame.at(0), hit = frame.at(4);
    write_u32(rdram, triangle, 0);
    const Vec3 from = read_vec3(rdram, s + sk::position);
    Vec3 d = sub3(read_vec3(rdram, s + sk::target), from);
    const float len = fast_vec3_length_of(rdram, ctx, d);
    // With the muzzle on the target there is no direction to scale, and this skips the division by
    // zero.
    if (len != 0.0f) {
        // Stretches the line to 75 times the speed, the distance a bolt covers in the life of 75
        // that gun_shot gives it. A speed of 40 tests 3000 units.
        const float k = 75.0f * speed / len;
        d = {d.x * k, d.y * k, d.z * k};
    }
    ctx->f12.fl = from.x;
    ctx->f14.fl = from.y;
    const bool found = fn::col_segment_test(rdram, ctx, from.x, from.y, from.z, d.x, d.y, d.z, into(triangle), nullptr, into(hit),
                                            into(hit + 4), into(hit + 8), nullptr, nullptr, nullptr, 0.0f) != 0;
    // On a miss the arrival stays 0 and the kind stays 0, so the bolt keeps the joint's aim
    // direction and flies until its life ends.
    if (!found) return;
    set_vec(rdram, s + sk::target, read_vec3(rdram, hit));
    arrival = 1.0f;
    // Triangle records are 12 bytes, so one that starts 36 bytes into the array has index 3. The
    // 64-bit arithmetic keeps the subtraction from wrapping.
    const int64_t index = (int64_t{read_u32(rdram, triangle)} - int64_t{read_u32(rdram, active_triangles)}) / 12;
    const vaddr words = read_u32(rdram, surface_words);
    // An index outside the active set, or a missing word table, leaves the kind at 0, and move
    // then shows no impact effect.
    if (index >= 0 && index < int64_t{read_u32(rdram, active_triangle_count)} && words != 0) {
        kind = U32(fn::col_surface_kind(rdram, ctx, read_u32(rdram, words + 4 * U32(index))));
    }
}

// One shot of a gun; false when the gun has ended.
bool gun_shot(uint8_t* rdram, recomp_context* ctx, vaddr s) {
    // Restarts the rhythm: the countdown becomes positive, so the ribbon shows again until the
    // visible ticks have run out.
    write_u16(rdram, s + sk::countdown, read_u16(rdram, s + sk::visible_ticks));
    const vaddr owner = read_u32(rdram, s + sk::owner);
    const vaddr joints = owner != 0 ? read_u32(rdram, owner + c_joints) : 0;
    // The id check catches an owner record that now holds a different character; the gun ends
    // instead of attaching itself to the newcomer.
    if (joints == 0 || read_u8(rdram, owner + c_id) != read_u8(rdram, s + sk::owner_id)) {
        fn::object_destroy(rdram, ctx, into(s));
        return false;
    }
    refresh_from_joint(rdram, ctx, s, joints + 64 * uint32_t{read_u8(rdram, s + sk::joint)});
    const uint32_t p = read_u8(rdram, owner + c_player);
    // The counter starts at 0, so the first shot launches a bolt. It then goes 2, 1, 0, which
    // makes the fourth and seventh shots the next ones with a bolt.
    const bool bolt = read_u8(rdram, s + sk::shots) == 0;
    write_u8(rdram, s + sk::shots, bolt ? 2 : read_u8(rdram, s + sk::shots) - 1);
    float speed = read_f32(rdram, s + sk::speed);
    // A gun stored with speed 0 gets a random bolt speed from 40 to 109. The stored 0 is not
    // changed, so the gun's ribbon itself stays at the muzzle.
    if (speed == 0.0f) speed = static_cast<float>(40 + random_word(rdram, ctx) % 70);
    float arrival = 0.0f;
    uint32_t kind = 0, sprite = 35;
    // A player's gun is aimed on each shot, because its ribbon follows the aim record too. For
    // other owners the collision test runs only when a bolt is launched.
    if (p != no_player) {
        player_aim(rdram, ctx, s, owner, p, arrival);
    } else if (bolt) {
        world_aim(rdram, ctx, s, speed, arrival, kind);
        sprite = 67;
    }
    // Must follow the aiming above, which may have replaced the target; move flies along these
    // angles and not directly towards the target.
    aim_angles(rdram, ctx, s);
    if (bolt) {
        // The bolt is a separate mode 0 streak that starts where the gun is now. It takes over the
        // attack flag and carries the surface kind found for its end point.
        spawn_bolt(rdram, ctx,
                   {read_vec3(rdram, s + sk::position), read_vec3(rdram, s + sk::target), speed, arrival, 15.0f, 820.0f,
                    75, sprite, owner, kind, read_u8(rdram, s + sk::attacks)});
    }
    return true;
}

// Moves a visible streak; false when it arrived and ended.
bool move(uint8_t* rdram, recomp_context* ctx, vaddr s, int32_t ticks) {
    const float yaw = read_f32(rdram, s + sk::yaw), pitch = read_f32(rdram, s + sk::pitch);
    const float sy = fn::fast_sinf(rdram, ctx, yaw), cy = fn::fast_cosf(rdram, ctx, yaw);
    const float sp = fn::fast_sinf(rdram, ctx, pitch), cp = fn::fast_cosf(rdram, ctx, pitch);
    Vec3 dir = {-sy * cp, sp, -cy * cp};
    // Until the streak has been through a draw, the direction has half length, which halves both
    // this step and the drawn length of the ribbon.
    if (read_u8(rdram, s + sk::drawn) == 0) dir = {dir.x * 0.5f, dir.y * 0.5f, dir.z * 0.5f};
    set_vec(rdram, s + sk::direction, dir);
    const float arrival = read_f32(rdram, s + sk::arrival);
    const Vec3 at = read_vec3(rdram, s + sk::position), target = read_vec3(rdram, s + sk::target);
    // The distance left is worked out only for streaks with an end point; the others do not use
    // it.
    const float before = arrival != 0.0f ? vec3_length_of(rdram, ctx, sub3(target, at)) : 0.0f;
    const float step = read_f32(rdram, s + sk::speed) * static_cast<float>(ticks);
    float k = step;
    // A step that would pass the target is cut to the distance left, and the ribbon is shortened
    // to match. With 30 left and a step of 80, k becomes 30.
    if (arrival != 0.0f && before < step) {
        k = before;
        write_f32(rdram, s + sk::length, before);
    }
    const Vec3 to = {at.x + dir.x * k, at.y + dir.y * k, at.z + dir.z * k};
    if (read_u8(rdram, s + sk::attacks) == 1) {
        const vaddr owner = read_u32(rdram, s + sk::owner);
        // The slot comes from the owner's place in the character array and is passed as the slot
        // to skip, so a shot does not hit its own shooter. Without an owner it is slot 0 that gets
        // skipped.
        const uint32_t slot = owner != 0 ? (owner - cd::character_records) / character_record::size : 0;
        // The tested line runs from the old position to the new one, so successive moves join up
        // and leave no gap along the path.
        fn::area_attack_look(rdram, ctx, ptr(owner), at.x, at.y, at.z, to.x, to.y, to.z, slot, 0u);
    }
    set_vec(rdram, s + sk::position, to);
    if (arrival == 0.0f) return true;
    const float d = vec3_length_of(rdram, ctx, sub3(target, to));
    // The streak has arrived when it is within the arrival distance, or when this step took it
    // further from the target than it was before.
    if (d < arrival || d > before) {
        if (const uint32_t kind = read_u8(rdram, s + sk::impact_kind); kind != 0) {
            // Placed at the target rather than at the streak's position, which may still be a
            // little short of it.
            fn::surface_impact_effect(rdram, ctx, target.x, target.y, target.z, 1u, kind, nullptr, 255u);
        }
        fn::object_destroy(rdram, ctx, into(s));
        return false;
    }
    // The position is the rear end of the ribbon, so its length may not exceed the distance left:
    // with 100 to go, a ribbon of 320 is cut to 100 and its front stays at the target.
    if (d < read_f32(rdram, s + sk::length)) write_f32(rdram, s + sk::length, d);
    return true;
}

} // namespace

// Looks along the line from eye to target and strikes the nearest character inside a narrow box
// around it. Returns 0 when nobody is hit, otherwise the result of the attack.
RECOMP_FUNC void area_attack_look(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacker = arg_word(rdram, ctx, 0);
    const Vec3 eye = {arg_float(rdram, ctx, 1), arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3)};
    const Vec3 target = {arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5), arg_float(rdram, ctx, 6)};
    const int32_t skip = static_cast<int32_t>(arg_word(rdram, ctx, 7));
    const uint32_t kind = arg_word(rdram, ctx, 8);
    StackFrame frame(rdram, ctx, 64);
    const vaddr m = frame.at(0);
    fn::mtx_look_at(rdram, ctx, into(m), eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0f, 1.0f, 0.0f);
    const float length = length3(sub3(target, eye));
    // The owner slot byte counts from one. A 0 there, or no attacker at all, gives -1, which
    // matches no slot in the search.
    const int32_t owner_slot = attacker != 0 ? int32_t{read_u8(rdram, attacker + c_owner_slot)} - 1 : -1;
    int32_t best = -1;
    int32_t nearest = 0;
    for (uint32_t slot = 0; slot < cd::searched_slots; slot++) {
        const vaddr c = character_of_slot(slot);
        const auto s = static_cast<int32_t>(slot);
        if (read_u32(rdram, c) == 0 || s == skip || s == owner_slot) continue;
        // Characters with no life left, or already reacting, are passed over, so the line can
        // strike someone behind them.
        if (read_u8(rdram, c + c_life) == 0 || read_u8(rdram, c + c_reacting) != 0) continue;
        // The box is tested against the body's centre, which lies above or below the stored
        // position by the centre offset.
        const float y = read_f32(rdram, c + c_pos + 4) + static_cast<float>(read_s16(rdram, c + c_centre));
        const auto depth = static_cast<int32_t>(fn::view_cull_point(rdram, ctx, ptr(m), read_f32(rdram, c + c_pos), y,
                                                                    read_f32(rdram, c + c_pos + 8),
                                                                    static_cast<float>(read_s16(rdram, c + c_radius)),
                                                                    static_cast<float>(read_s16(rdram, c + c_half_height)),
                                                                    0.0f, length, 10.0f, 10.0f));
        // A depth of 0 means outside the box. The comparison is strict, so of two characters at
        // equal depth the one in the lower slot is struck.
        if (depth != 0 && (best < 0 || depth < nearest)) {
            best = s;
            nearest = depth;
        }
    }
    ctx->r2 = 0;
    if (best < 0) return;
    const vaddr victim = character_of_slot(U32(best));
    const float y = read_f32(rdram, victim + c_pos + 4) + static_cast<float>(read_s16(rdram, victim + c_centre));
    const gpr result = fn::area_attack_at(rdram, ctx, read_f32(rdram, victim + c_pos), y,
                                          read_f32(rdram, victim + c_pos + 8), kind,
                                          uint32_t{read_u8(rdram, cd::current_slot)}, 0u, 0u, ptr(0u));
    // Turns the victim to the same heading as the attacker, after the attack itself has been
    // handled.
    if (attacker != 0) write_u16(rdram, victim + c_yaw, read_u16(rdram, attacker + c_yaw));
    ctx->r2 = result;
}

RECOMP_FUNC void class11_spawn_facing(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[28];
    // All arguments are copied out first, because the calls below work through the same registers
    // and could overwrite them.
    for (unsigned n = 0; n < 28; n++) a[n] = arg_word(rdram, ctx, n);
    const vaddr s = U32(fn::object_create(rdram, ctx, sd::object_class, 0u, sd::object_size, 1u, 255u, 1u));
    if (s == 0) return;
    write_u16(rdram, s + sk::life, static_cast<uint16_t>(a[11]));
    for (uint32_t k = 0; k < 3; k++) {
        // Float arguments are stored as the raw words they arrived in, with no conversion.
        write_u32(rdram, s + sk::position + 4 * k, a[1 + k]);
        write_u32(rdram, s + sk::target + 4 * k, a[4 + k]);
    }
    write_u32(rdram, s + sk::speed, a[7]);
    write_u32(rdram, s + sk::arrival, a[8]);
    write_u32(rdram, s + sk::half_width, a[9]);
    write_u32(rdram, s + sk::length, a[10]);
    write_u16(rdram, s + sk::sprite, static_cast<uint16_t>(a[12]));
    write_u8(rdram, s + sk::mode, static_cast<uint8_t>(a[13]));
    write_u32(rdram, s + sk::owner, a[16]);
    write_u8(rdram, s + sk::impact_kind, static_cast<uint8_t>(a[20]));
    write_u8(rdram, s + sk::attacks, static_cast<uint8_t>(a[21]));
    write_u8(rdram, s + sk::refresh, 0);
    write_u8(rdram, s + sk::shots, 0);
    aim_angles(rdram, ctx, s);
    // Mode 0 is a free bolt. Its countdown stays at 1, since streak_update counts down only for
    // other modes, so it is visible for its whole life; 0xFFFF switches off the animation check.
    if (static_cast<uint8_t>(a[13]) == 0) {
        write_u16(rdram, s + sk::countdown, 1);
        write_u16(rdram, s + sk::required_anim, 0xFFFF);
    } else {
        // A bound streak cannot work without an owner, so the new object is given back before the
        // remaining fields are filled.
        if (a[16] == 0) {
            fn::object_free(rdram, ctx, into(s));
            return;
        }
        write_u16(rdram, s + sk::visible_ticks, static_cast<uint16_t>(a[14]));
        write_u16(rdram, s + sk::pause_ticks, static_cast<uint16_t>(a[15]));
        // Starting at minus the pause makes the first shot due at the first update: a pause of 6
        // starts at -6, and one tick later -7 is past the limit.
        write_u16(rdram, s + sk::countdown, static_cast<uint16_t>(-static_cast<int16_t>(a[15])));
        write_u8(rdram, s + sk::owner_id, static_cast<uint8_t>(a[17]));
        write_u8(rdram, s + sk::joint, static_cast<uint8_t>(a[18]));
        write_u16(rdram, s + sk::required_anim, static_cast<uint16_t>(a[19]));
        for (uint32_t k = 0; k < 3; k++) {
            write_u32(rdram, s + sk::muzzle + 4 * k, a[22 + k]);
            write_u32(rdram, s + sk::aim + 4 * k, a[25 + k]);
        }
    }
    // Texture coordinates from the sprite's size; the colour bytes are
    // cleared too, so the ribbon never draws with what the heap held before.
    const vaddr header = read_u32(rdram, sd::sprite_header_table + 4 * (a[12] & 0xFFFF));
    const bool sized = in_ram(header, 10);
    // A header outside memory counts as a sprite of 1 by 1, which makes both texture corners equal
    // at 0x2000.
    const int32_t w = sized ? read_u16(rdram, header + 6) : 1, h = sized ? read_u16(rdram, header + 8) : 1;
    // Texture coordinates have 32 steps to a texel, so a width of 32 ends at 0x2000 + 992 =
    // 0x23E0, on the last texel.
    const auto big_s = static_cast<uint16_t>(0x2000 + 32 * (w - 1)), big_t = static_cast<uint16_t>(0x2000 + 32 * (h - 1));
    // The order must match the corners in streak_draw: the first two are the front end, with the
    // large s, and the last two are the back end.
    const uint16_t st[4][2] = {{big_s, 0x2000}, {big_s, big_t}, {0x2000, 0x2000}, {0x2000, big_t}};
    // There are two sets of four 16-byte vertices, one for each frame parity. Drawing rewrites
    // only the positions, so both sets need their coordinates here.
    for (uint32_t buffer = 0; buffer < 2; buffer++) {
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr at = s + sk::vertices + 64 * buffer + 16 * v;
            write_u16(rdram, at + 6, 0);
            write_u16(rdram, at + 8, st[v][0]);
            write_u16(rdram, at + 10, st[v][1]);
            write_u32(rdram, at + 12, 0);
        }
    }
    write_u8(rdram, s + sk::drawn, 0);
}

RECOMP_FUNC void class11_spawn_facing_wrap(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    for (unsigned n = 0; n < 14; n++) a[n] = arg_word(rdram, ctx, n);
    const float z = 0.0f;
    const auto f = [&](uint32_t k) { return std::bit_cast<float>(a[k]); };
    // Spawns a bound gun with the points, speed and arrival at zero; the first shot fills the
    // points in from the joint. Words 4 to 6 are the muzzle and 7 to 9 the aim point, both local
    // to the joint.
    fn::class11_spawn_facing(rdram, ctx, 0u, z, z, z, z, z, z, z, z, 40.0f, 400.0f, a[12], 39u, 1, a[10], a[11],
                             ptr(a[0]), a[1], a[2], a[3], 0u, a[13], f(4), f(5), f(6), f(7), f(8), f(9));
}

RECOMP_FUNC void class11_spawn_facing_b(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[17];
    for (unsigned n = 0; n < 17; n++) a[n] = arg_word(rdram, ctx, n);
    const float z = 0.0f;
    const auto f = [&](uint32_t k) { return std::bit_cast<float>(a[k]); };
    // The same gun as in the wrapper above, except that the caller supplies the speed, half width
    // and length instead of 0, 40 and 400.
    fn::class11_spawn_facing(rdram, ctx, 0u, z, z, z, z, z, z, f(16), z, f(13), f(14), a[12], 39u, 1, a[10], a[11],
                             ptr(a[0]), a[1], a[2], a[3], 0u, a[15], f(4), f(5), f(6), f(7), f(8), f(9));
}

// Ages the streak, checks the owner's animation, runs the gun's rhythm and then moves the ribbon
// if it is visible. Each path that destroys the streak must return at once, because the later
// steps read its fields.
RECOMP_FUNC void streak_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const int32_t life = read_s16(rdram, s + sk::life) - ticks;
    write_u16(rdram, s + sk::life, static_cast<uint16_t>(life));
    // A life of 0 still lives: with one tick per update, a life of 30 lasts 30 updates and ends on
    // the 31st.
    if (static_cast<int16_t>(life) < 0) {
        fn::object_destroy(rdram, ctx, into(s));
        return;
    }
    const vaddr owner = read_u32(rdram, s + sk::owner);
    const int16_t required = read_s16(rdram, s + sk::required_anim);
    // The streak lasts only while its owner plays the required animation; -1 in the field turns
    // this check off.
    if (owner != 0 && required != -1 && read_u16(rdram, owner + c_anim) != static_cast<uint16_t>(required)) {
        fn::object_destroy(rdram, ctx, into(s));
        return;
    }
    if (read_u8(rdram, s + sk::mode) != 0) {
        // Between shots, a player's gun is put back on its joint at every fourth update: 3 is
        // stored and counted down to 0 first. Guns of other owners move to the joint only when
        // they fire.
        if (const uint8_t r = read_u8(rdram, s + sk::refresh); r != 0) {
            write_u8(rdram, s + sk::refresh, r - 1);
        } else if (owner != 0 && read_u32(rdram, owner + c_joints) != 0 &&
                   read_u8(rdram, owner + c_id) == read_u8(rdram, s + sk::owner_id) &&
                   read_u8(rdram, owner + c_player) != no_player) {
            refresh_from_joint(rdram, ctx, s, read_u32(rdram, owner + c_joints) + 64 * uint32_t{read_u8(rdram, s + sk::joint)});
            write_u8(rdram, s + sk::refresh, 3);
        }
        const int32_t countdown = read_s16(rdram, s + sk::countdown) - ticks;
        write_u16(rdram, s + sk::countdown, static_cast<uint16_t>(countdown));
        // With 4 visible ticks and a pause of 6 the countdown runs from 4 to -7, so shots are 11
        // ticks apart at one tick per update. A false result means the streak is gone.
        if (static_cast<int16_t>(countdown) < -int32_t{read_s16(rdram, s + sk::pause_ticks)} && !gun_shot(rdram, ctx, s)) {
            return;
        }
    }
    // Positive means visible. The result can be dropped because nothing touches the streak after
    // the move.
    if (read_s16(rdram, s + sk::countdown) > 0) move(rdram, ctx, s, ticks);
}

RECOMP_FUNC void streak_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), s = U32(ctx->r5);
    const uint32_t view = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r6)));
    // The caller continues its display list from this value, so the exits that draw nothing must
    // hand back the start unchanged.
    ctx->r2 = reg_of(start);
    if (read_s16(rdram, s + sk::countdown) <= 0) {
        // A hidden streak counts as drawn too, so a gun that has been through its pause makes its
        // first visible move at full length.
        write_u8(rdram, s + sk::drawn, 1);
        return;
    }
    const Vec3 back = read_vec3(rdram, s + sk::position), dir = read_vec3(rdram, s + sk::direction);
    const float length = read_f32(rdram, s + sk::length), half = read_f32(rdram, s + sk::half_width);
    const Vec3 front = {back.x + length * dir.x, back.y + length * dir.y, back.z + length * dir.z};
    const Vec3 eye = read_vec3(rdram, camera_of_view(rdram, view) + camera_record::eye.offset);
    Vec3 across[2];
    const Vec3 ends[2] = {front, back};
    for (int e = 0; e < 2; e++) {
        // The cross product is at right angles to both the line of sight and the ribbon, which
        // turns the flat side to the camera. Each end has its own, since the two are seen from
        // different angles.
        const Vec3 w = cross3(sub3(ends[e], eye), dir);
        const float n = vec3_length_of(rdram, ctx, w);
        if (n == 0.0f) {  // seen exactly along the ribbon: nothing this frame
            ctx->r2 = reg_of(start);
            return;
        }
        // Scales the vector to the half width, so a half width of 15 gives a ribbon 30 units
        // across.
        across[e] = {w.x * (half / n), w.y * (half / n), w.z * (half / n)};
    }
    // Alternates between the two vertex sets, so the vertices of the previous frame are not
    // overwritten while its display list may still be using them.
    const vaddr v = s + sk::vertices + 64 * (read_u8(rdram, frame_parity_vram) & 1);
    const Vec3 corners[4] = {{front.x + across[0].x, front.y + across[0].y, front.z + across[0].z},
                             {front.x - across[0].x, front.y - across[0].y, front.z - across[0].z},
                             {back.x + across[1].x, back.y + across[1].y, back.z + across[1].z},
                             {back.x - across[1].x, back.y - across[1].y, back.z - across[1].z}};
    for (uint32_t k = 0; k < 4; k++) {
        // Vertex positions are 16-bit whole numbers, so the fraction is cut off; the texture
        // coordinates beside them stay as the spawn wrote them.
        write_u16(rdram, v + 16 * k, static_cast<uint16_t>(trunc_w_s(corners[k].x)));
        write_u16(rdram, v + 16 * k + 2, static_cast<uint16_t>(trunc_w_s(corners[k].y)));
        write_u16(rdram, v + 16 * k + 4, static_cast<uint16_t>(trunc_w_s(corners[k].z)));
    }
    StackFrame frame(rdram, ctx, 8);
    write_u8(rdram, frame.at(0), 0);
    const vaddr header = read_u32(rdram, sd::sprite_header_table + 4 * uint32_t{read_u16(rdram, s + sk::sprite)});
    vaddr dl = U32(fn::sprite_draw(rdram, ctx, into(start), ptr(header), 0u, nullptr, 0u, 0u, 0u, 2u, 3u));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, palette_word) | 0x00082CA0u, 0x00504A50u,
                                  into(frame.at(0))));
    DisplayListWriter out(rdram, dl);
    out.put(dl::vertex(4, 0, v));
    // Corners 0 and 1 are at the front and 2 and 3 at the back, so the two triangles share the
    // diagonal from 0 to 3 and together fill the ribbon.
    out.put(dl::triangle(0, 1, 3));
    out.put(dl::triangle(0, 3, 2));
    write_u8(rdram, s + sk::drawn, 1);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void streak_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), data = U32(ctx->r5);
    // Message 45 carries two characters at +0 and +4 and their ids at +8 and +9. A streak owned by
    // either one is handed to the other.
    if ((U32(ctx->r6) & 0xFF) != 45) return;
    const vaddr owner = read_u32(rdram, s + sk::owner);
    const vaddr first = read_u32(rdram, data), second = read_u32(rdram, data + 4);
    if (owner == first) {
        write_u32(rdram, s + sk::owner, second);
        // The id must change together with the owner, or the next shot would find a mismatch and
        // destroy the gun.
        write_u8(rdram, s + sk::owner_id, read_u8(rdram, data + 9));
    } else if (owner == second) {
        write_u32(rdram, s + sk::owner, first);
        write_u8(rdram, s + sk::owner_id, read_u8(rdram, data + 8));
    }
}

RECOMP_FUNC void return_first_arg(uint8_t* rdram, recomp_context* ctx) {
    (void)rdram;
    ctx->r2 = ctx->r4;
}

// Passes the display list position straight back, so as a draw function it adds no commands.
RECOMP_FUNC void draw_nothing_b(uint8_t* rdram, recomp_context* ctx) { fn::return_first_arg(rdram, ctx, U32(ctx->r4)); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(area_attack_look, 0x150E1570, 0),
    GAME_FUNC(class11_spawn_facing, 0x150E1AB0, 0),
    GAME_FUNC(streak_update, 0x150E1D14, 0),
    GAME_FUNC(streak_draw, 0x150E28DC, 0),
    GAME_FUNC(return_first_arg, 0x150E2DA4, 0),
    GAME_FUNC(class11_spawn_facing_wrap, 0x150E2DB4, 0),
    GAME_FUNC(class11_spawn_facing_b, 0x150E2EA4, 0),
    GAME_FUNC(draw_nothing_b, 0x150E2F90, 0),
    GAME_FUNC(streak_message, 0x150E2FC0, 0),
};
} // namespace

extern const FunctionTable class11_streak_functions = functions;

} // namespace game
