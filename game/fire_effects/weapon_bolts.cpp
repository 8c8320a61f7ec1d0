/*
 * Fires straight-flying bolts, moves them each frame and ends them with an impact.
 * char_weapon_effects picks a start point and has bolt_ray_resolve trace the line against the
 * world once, through ray_cast_through_water; the trace and a flight time are stored in the
 * payload of a spawned particle. weapon_bolt_update then moves the particle and tests the path
 * ahead for characters, and uses the stored world hit when the time runs out. The payload also
 * holds the bolt's light, glow, sound, sprite and trail, which weapon_bolt_release must let go
 * before either destroy handler gives up the bolt.
 */
#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/fire_effects/gun_fire.h"
#include "game/fire_effects/impact_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/lights/timed_flash.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/particles.h"
#include "game/hud/trig.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/player/frame_pass.h"
#include "game/spray_effects/impact_rings.h"
#include "game/spray_effects/projectile_companions.h"

namespace game {

namespace {

namespace cr = character_record;
namespace rh = ray_hit;
namespace bp = bolt_payload;
namespace bd = bolt_data;

RefusalLog crossing_loop_log("bolt line crosses more pass-through surfaces than a line can: the rest are not followed");

constexpr uint32_t camera_view_index = 0x23D;
constexpr uint32_t aim_eye = 0x13C, aim_direction = 0x130, first_person = 0x197;  // PlayerState fields
// The limit counts crossings that were followed, so the 65th pass-through surface is reported and
// becomes the end of the line.
constexpr uint32_t crossing_limit = 64;  // a line crosses far fewer surfaces; stops a step of 0 from looping

// Exact on purpose: it asks whether the bolt starts at the very point the aim line starts from. A
// small difference counts as another point and costs one more cast.
bool same_point(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The three bools are widened to whole words of 0 or 1, the form in which the game's ray cast
// takes its arguments.
void cast(uint8_t* rdram, recomp_context* ctx, vaddr owner, const Vec3& start, const Vec3& d, vaddr record, float range,
          bool skip_world, bool skip_chars, bool plain, uint32_t filter, uint32_t argument, uint32_t mask) {
    fn::ray_cast_world_chars(rdram, ctx, ptr(owner), start.x, start.y, start.z, d.x, d.y, d.z, into(record), range,
                             uint32_t{skip_world}, uint32_t{skip_chars}, uint32_t{plain}, filter, argument, mask);
}

// View 2 gives 4. The mask of 7 keeps the shift within one byte, which is what the rumble block
// stores.
uint32_t view_bit(uint8_t* rdram, vaddr camera) { return 1u << (read_u8(rdram, camera + camera_view_index) & 7); }

// The start of a bolt without a first-person aim: the weapon's muzzle, or
// 65 above the position of a character without a pose.
Vec3 muzzle_or_chest(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr out) {
    if (load(rdram, c, cr::joints) != 0) {
        fn::char_weapon_muzzle_point(rdram, ctx, ptr(c), into(out));
        return read_vec3(rdram, out);
    }
    const Vec3 p = read_vec3(rdram, c + cr::pos);
    return {p.x, p.y + 65.0f, p.z};
}

// Answers 0 for a missing character, a missing state or one not wholly in memory. The checked
// 0x200 bytes cover the fields read here, the furthest of which is at 0x197.
vaddr player_state_of(uint8_t* rdram, vaddr c) {
    const vaddr s = c != 0 ? load(rdram, c, cr::player_state) : 0;
    return in_ram(s, 0x200) ? s : 0;
}

void light_position(uint8_t* rdram, vaddr at, const Vec3& p) {
    write_u32(rdram, at, U32(trunc_w_s(p.x)));
    write_u32(rdram, at + 4, U32(trunc_w_s(p.y)));
    write_u32(rdram, at + 8, U32(trunc_w_s(p.z)));
}

} // namespace

// c is the firing character. g, when given, is a character whose aim line is followed instead, and
// x is a 16-byte exclusion record. If the line cannot be resolved nothing is made at all, but if
// just the particle spawn fails the muzzle sprites and flash still appear.
RECOMP_FUNC void char_weapon_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), g = U32(ctx->r5), x = U32(ctx->r6);
    const uint32_t kind = U32(ctx->r7) & 0xFF, tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    // One frame holds three areas: 0x100 bytes of small work values, the payload as it is built,
    // and the 124-byte particle template. Each is cleared separately before use.
    StackFrame frame(rdram, ctx, 0x100 + bp::size + 124);
    const vaddr s_at = frame.at(0x00), p_at = frame.at(0x0C), q_at = frame.at(0x18), d_at = frame.at(0x24),
                u_at = frame.at(0x30), cp_at = frame.at(0x3C), c_at = frame.at(0x48), record_at = frame.at(0x4C),
                w1 = frame.at(0x70), w2 = frame.at(0x7C), sizes = frame.at(0x88), lists = frame.at(0x90),
                angles = frame.at(0xA0), light = frame.at(0xA8), light_at = frame.at(0xB0), payload = frame.at(0x100),
                templ = frame.at(0x100 + bp::size);
    zero_words(rdram, s_at, 0x100 / 4);

    const vaddr camera = load(rdram, c, cr::camera), own_state = player_state_of(rdram, c);
    Vec3 s;
    // The aim eye is used only outside multiplayer and with both a camera and a player state; any
    // other character fires from the muzzle.
    if (read_u8(rdram, gun_data::multiplayer) != 0 || camera == 0 || own_state == 0) {
        s = muzzle_or_chest(rdram, ctx, c, s_at);
    } else {
        const Vec3 a = read_vec3(rdram, own_state + aim_eye);
        if (load(rdram, c, cr::owner) != 0) {
            // A character with an owner starts its bolt 13 below the aim eye.
            s = {a.x, a.y - 13.0f, a.z};
        } else if (read_u8(rdram, own_state + first_person) != 0) {
            fn::camera_yaw_360(rdram, ctx, uint32_t{read_u8(rdram, camera + camera_view_index)});
            // The yaw comes back in f0, which the next call may overwrite, so it is read at once.
            const float angle = ctx->f0.fl * read_f32(rdram, bd::yaw_radians);
            const float co = fn::cosf(rdram, ctx, angle);
            const float si = fn::sinf(rdram, ctx, angle);
            // Moves the start 25 sideways from the eye in the level plane: an angle of 0 adds 25
            // to x, and a quarter turn takes 25 from z.
            s = {a.x + 25.0f * co, a.y, a.z - 25.0f * si};
        } else {
            s = muzzle_or_chest(rdram, ctx, c, s_at);
        }
    }
    write_vec3(rdram, s_at, s);

    // A line is an eye point with its own direction, used when g is given or the firer is in first
    // person. If the state it needs is missing, the bolt falls back to the character's own facing.
    const vaddr line_state = g != 0 ? player_state_of(rdram, g) : own_state;
    const bool line = (g != 0 || (own_state != 0 && read_u8(rdram, own_state + first_person) != 0)) && line_state != 0;
    if (line) {
        write_vec3(rdram, p_at, read_vec3(rdram, line_state + aim_eye));
        write_vec3(rdram, q_at, read_vec3(rdram, line_state + aim_direction));
    } else {
        fn::aim_offset_ahead(rdram, ctx, ptr(c), into(d_at), into(u_at), nullptr, 0.0f);
        const float k = read_f32(rdram, bd::aim_scale);
        const Vec3 d = read_vec3(rdram, d_at);
        write_vec3(rdram, d_at, {d.x * k, d.y * k, d.z * k});
    }
    // The mask found here goes into the resolve and is also kept in the payload, so the casts in
    // flight use the same one. In room 36 the test is skipped and the mask is 0.
    const uint32_t mask = read_s32(rdram, bd::current_room) == 36
                              ? 0u
                              : U32(fn::ray_char_hit_test(rdram, ctx, ptr(line ? p_at : s_at), ptr(line ? q_at : d_at),
                                                          ptr(c), 3u, x));
    zero_words(rdram, payload, bp::size / 4);
    write_f32(rdram, c_at, 0.0f);
    // Exactly one way of aiming is passed: either the direction, or the eye and direction of the
    // line, with 0 for the other. The resolve chooses its path by these zeros.
    const uint32_t ok = U32(fn::bolt_ray_resolve(rdram, ctx, into(payload + bp::trace), ptr(s_at), ptr(line ? 0u : d_at),
                                                 ptr(line ? p_at : 0u), ptr(line ? q_at : 0u), ptr(c), ptr(x), into(cp_at), into(c_at), into(record_at), mask));
    if (ok == 0) return;

    const float crossing = read_f32(rdram, c_at);
    // Flight time is distance times a stored factor, which has to agree with the speed of 200: a
    // distance of 1000 needs a time of 5. A change to one needs a change to the other.
    store(rdram, payload, bp::time_left, load(rdram, payload + bp::trace, rh::distance) * read_f32(rdram, bd::time_per_distance));
    store(rdram, payload, bp::speed, 200.0f);
    store(rdram, payload, bp::owner, c);
    // The exclusion is copied because the bolt outlives this call and reads it each frame. Without
    // a readable record the payload keeps its zeros.
    if (in_ram(x, 16)) copy_words(rdram, payload + bp::exclusion, x, 4);
    store(rdram, payload, bp::impact_kind, kind);
    // The point where the line passed through a surface is turned into a countdown, so its ring
    // appears as the bolt gets there. A distance of 0 means there was no crossing.
    store(rdram, payload, bp::crossing_time, crossing * read_f32(rdram, bd::crossing_per_distance));
    write_vec3(rdram, payload + bp::crossing_point, read_vec3(rdram, cp_at));
    copy_words(rdram, payload + bp::crossing_record, record_at, 36 / 4);
    store(rdram, payload, bp::crossing, crossing != 0.0f ? 1 : 0);
    store(rdram, payload, bp::skip_mask, mask);

    const Vec3 dir = read_vec3(rdram, payload + bp::trace + rh::direction);
    // The velocity repeats the payload's speed of 200. The update moves the bolt by this vector
    // but sizes its hit test by the payload's speed, so the two must match.
    const Vec3 velocity{dir.x * 200.0f, dir.y * 200.0f, dir.z * 200.0f};
    zero_words(rdram, templ, 124 / 4);
    write_vec3(rdram, templ + 0x34, velocity);
    // The vector has to be in the template before this call, which reads it from there. Yaw and
    // pitch come out in that order and are stored the other way round.
    fn::angles_from_vector(rdram, ctx, ptr(templ + 0x34), into(angles), into(angles + 4));
    write_f32(rdram, templ + 0x00, 1.0f);
    write_f32(rdram, templ + 0x04, 1.0f);
    write_u32(rdram, templ + 0x08, read_u32(rdram, bd::particle_size));
    write_u32(rdram, templ + 0x0C, read_u32(rdram, bd::particle_size));
    write_u32(rdram, templ + 0x10, read_u32(rdram, angles + 4));  // pitch
    write_u32(rdram, templ + 0x14, read_u32(rdram, angles));      // yaw
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, templ + 0x1C + 4 * i, 1.0f);
    write_vec3(rdram, templ + 0x28, s);
    write_u32(rdram, templ + 0x50, 0x00500920);
    write_u16(rdram, templ + 0x54, 300);
    write_u16(rdram, templ + 0x56, 47);
    write_u8(rdram, templ + 0x58, 1);
    write_u8(rdram, templ + 0x60, 255);
    write_u8(rdram, templ + 0x61, 10);
    write_u8(rdram, templ + 0x68, 2);
    write_u8(rdram, templ + 0x6A, 2);
    write_u16(rdram, templ + 0x72, 1);
    write_u16(rdram, templ + 0x74, 255);
    const vaddr bolt = U32(fn::particle_spawn_simple(rdram, ctx, ptr(templ), 3u, 255u, bp::size, tag, group));
    if (bolt != 0) {
        const vaddr p = bolt + bp::object_offset;
        // Copied before the companions are made: they are handed the bolt, and their links are
        // stored in this same payload, where a later copy would overwrite them with zeros.
        copy_words(rdram, p, payload, bp::size / 4);
        zero_words(rdram, light, 2);
        write_u8(rdram, light, 2);
        write_u8(rdram, light + 1, 0xFF);
        write_u16(rdram, light + 2, 300);
        light_position(rdram, light_at, s);
        store(rdram, p, bp::light,
              U32(fn::light_at_position(rdram, ctx, ptr(light), ptr(light_at), 40u, 255u, 255u, 255u, 255u, 0u, 0u, tag, group)));
        store(rdram, p, bp::glow, U32(fn::projectile_flash_spawn(rdram, ctx, ptr(bolt))));
        // Picks one of the three sound ids 750 to 752.
        const uint32_t id = 750 + draw_u32(rdram, ctx) % 3;
        // The follow callback and the bolt's address are what weapon_bolt_release later uses to
        // find and stop this sound.
        const uint32_t handle = U32(fn::sound_play_at_position(rdram, ctx, id, U32(trunc_w_s(s.x)) & 0xFFFF,
                                                               U32(trunc_w_s(s.y)) & 0xFFFF,
                                                               U32(trunc_w_s(s.z)) & 0xFFFF, 30000u, 1000u, 500u,
                                                               fn::bolt_sound_follow.address, bolt, 0u, 4u, 0u));
        store(rdram, p, bp::sound, handle);
        store(rdram, p, bp::sprite, U32(fn::tracer_sprite_spawn(rdram, ctx, ptr(bolt))));
        // The trail is left out with four or more players or with a last view index of 2 or more;
        // the link is then 0 and the release skips it.
        const bool trail = read_s32(rdram, gun_data::last_view_index) < 2 && read_s8(rdram, bd::player_count) < 4;
        store(rdram, p, bp::trail, trail ? U32(fn::projectile_trail_piece(rdram, ctx, ptr(bolt), tag, group)) : 0u);
    }

    const vaddr joints = load(rdram, c, cr::joints);
    const uint8_t type = load(rdram, c, cr::type);
    // The rest draws sprites at the weapon. It needs a pose, and it is skipped when all four low
    // idle bits are set and for types 119 and 40, which also have their own rows in the muzzle
    // tables.
    if (joints == 0 || (load(rdram, c, cr::idle_bits) & 15) == 15 || type == 119 || type == 40) return;
    write_f32(rdram, sizes, 25.0f + 10.0f * draw_unit(rdram, ctx));
    write_f32(rdram, sizes + 4, draw_unit(rdram, ctx) * read_f32(rdram, bd::sprite_b_scale) + read_f32(rdram, bd::sprite_b_base));
    // Two pairs of pointers: the first two name the points to convert, the last two say where the
    // results go.
    write_u32(rdram, lists + 0, bd::sprite_offsets);
    write_u32(rdram, lists + 4, bd::sprite_offsets + 12);
    write_u32(rdram, lists + 8, w1);
    write_u32(rdram, lists + 12, w2);
    // Joint matrices are 64 bytes apart, so 0x240 is joint 9, the same joint that the following
    // sprite is given below.
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 8), ptr(joints + 0x240), 2u);
    // The draws are put into named values because C++ does not fix the order in which call
    // arguments are worked out. They give 8 to 10 for one argument and 200 to 255 for the next.
    const uint32_t r3 = draw_u32(rdram, ctx), r4 = draw_u32(rdram, ctx);
    const float r5 = draw_unit(rdram, ctx);
    fn::sprite_follow_spawn(rdram, ctx, ptr(c), 9u, ptr(bd::sprite_offsets), ptr(bd::sprite_offsets + 24), ptr(sizes), 8 + r3 % 3,
                            200 + r4 % 56, r5 * 204.0f + read_f32(rdram, bd::sprite_angle_a), ptr(w1), 255u, 0u, 0xFFFFu,
                            tag, group);
    const uint32_t r6 = draw_u32(rdram, ctx), r7 = draw_u32(rdram, ctx);
    const float r8 = draw_unit(rdram, ctx);
    fn::follow_sprite_companion(rdram, ctx, 8 + r6 % 3, 200 + r7 % 56,
                                r8 * 204.0f + read_f32(rdram, bd::sprite_angle_b), ptr(w2), 255u, tag, group);
    // The light sits at the second converted point, where the companion sprite is.
    fn::bolt_flash_light(rdram, ctx, ptr(w2), tag, group);
}

// Works out where a bolt from s ends when it is aimed along another line. The aim line is cast
// first, with characters; the bolt's own line is then cast from s towards what was hit, without
// them. Characters are left to the per-frame test, since they can move while the bolt flies.
RECOMP_FUNC void bolt_ray_resolve(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[11];
    for (unsigned i = 0; i < 11; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr h = a[0], d_at = a[2], p_at = a[3], q_at = a[4], owner = a[5], x = a[6];
    const Vec3 s = read_vec3(rdram, a[1]);
    // Each run sets the crossing distance back to 0, but the crossing point and record keep what
    // an earlier run wrote. A distance of 0 therefore means that those two are not to be used.
    const auto through = [&](bool with_chars) {
        fn::ray_cast_through_water(rdram, ctx, ptr(owner), ptr(h + rh::start), ptr(h + rh::direction), into(h), 0.0f, 0u,
                                   with_chars ? 0u : 1u, 1u, 3u, ptr(x), into(a[7]), into(a[8]), into(a[9]), a[10]);
    };
    ctx->r2 = 0;
    bool second = true;
    if (p_at != 0 && q_at != 0) {
        write_vec3(rdram, h + rh::start, read_vec3(rdram, p_at));
        write_vec3(rdram, h + rh::direction, read_vec3(rdram, q_at));
        through(true);
        const bool at_start = same_point(s, read_vec3(rdram, h + rh::start));
        // An aim line that hit nothing from the same start would find nothing again, so the second
        // cast is skipped. From another start the bolt flies parallel to the aim line.
        if (load(rdram, h, rh::kind) == rh::nothing) {
            if (at_start) {
                second = false;
            } else {
                write_vec3(rdram, h + rh::start, s);
                write_vec3(rdram, h + rh::direction, read_vec3(rdram, q_at));
            }
        } else if (!at_start) {
            write_vec3(rdram, h + rh::start, s);
            // Turns the bolt towards the aimed point, so that a shot from the muzzle lands where
            // the eye looks. From (10, 0, 0) to a hit at (10, 0, -50) the direction is (0, 0, -1).
            write_vec3(rdram, h + rh::direction, sub3(read_vec3(rdram, h + rh::point), s));
            // A start lying on the hit point has no direction; the resolve then gives 0 and the
            // caller makes no bolt.
            if (fn::vec3_normalize(rdram, ctx, ptr(h + rh::direction), into(h + rh::direction), into(h + rh::distance),
                                   nullptr) ==
                0)
                return;
        }
    } else {
        write_vec3(rdram, h + rh::start, s);
        write_vec3(rdram, h + rh::direction, read_vec3(rdram, d_at));
    }
    if (second) {
        through(false);
        // A hit leaves the record as the cast filled it; everything below builds one for a miss.
        if (load(rdram, h, rh::kind) != rh::nothing) {
            ctx->r2 = 1;
            return;
        }
    }
    // A miss still answers 1, so the bolt is made and flies miss_range along its direction. The
    // end, zone and exit points are all set to that far point, and the fields that name a hit are
    // cleared so that nothing from the first cast remains.
    const float range = read_f32(rdram, bd::miss_range);
    const Vec3 d = read_vec3(rdram, q_at != 0 ? q_at : d_at);
    const Vec3 end{s.x + d.x * range, s.y + d.y * range, s.z + d.z * range};
    store(rdram, h, rh::character, 0);
    store(rdram, h, rh::distance, range);
    write_vec3(rdram, h + rh::start, s);
    write_vec3(rdram, h + rh::direction, d);
    write_vec3(rdram, h + rh::point, end);
    write_vec3(rdram, h + rh::zone_centre, end);
    write_vec3(rdram, h + rh::exit_point, end);
    store(rdram, h, rh::joint, 0);
    store(rdram, h, rh::priority, 0);
    store(rdram, h, rh::kind, 0);
    store(rdram, h, rh::zone, 0);
    store(rdram, h, rh::object, 0);
    store(rdram, h, rh::surface, 0);
    ctx->r2 = 1;
}

// Casts along a line and starts again just behind each pass-through surface, until something solid
// or nothing is met. Each crossing overwrites the one before, so the caller receives the last. The
// record is patched at the end to read as one unbroken cast from the first start.
RECOMP_FUNC void ray_cast_through_water(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    for (unsigned i = 0; i < 14; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr owner = a[0], h = a[3], cp = a[10], c_at = a[11], record = a[12];
    // These must be copies: bolt_ray_resolve passes points that lie inside h, and each cast writes
    // to h.
    const Vec3 start = read_vec3(rdram, a[1]), d = read_vec3(rdram, a[2]);
    const float range = bits_float(a[4]), step = read_f32(rdram, bd::crossing_step);
    write_f32(rdram, c_at, 0.0f);
    Vec3 cursor = start;
    float total = 0.0f;
    for (uint32_t crossings = 0;; crossings++) {
        cast(rdram, ctx, owner, cursor, d, h, range, a[5] != 0, a[6] != 0, a[7] != 0, a[8], a[9], a[13]);
        total += load(rdram, h, rh::distance);
        const vaddr object = load(rdram, h, rh::object);
        // Both bits are compared: 0x40 in this byte lets the line through, while 0x60 or 0x20
        // stops it. Without an object in memory there is nothing to pass through, and the cast
        // stands as it is.
        if (object == 0 || !in_ram(object, 0xA0) || (read_u8(rdram, object + 0x4F) & 0x60) != 0x40) break;
        if (crossings == crossing_limit) {
            crossing_loop_log.report();
            break;
        }
        const Vec3 hit = read_vec3(rdram, h + rh::point);
        // Moves a little past the surface so that the next cast does not meet it again.
        cursor = {hit.x + d.x * step, hit.y + d.y * step, hit.z + d.z * step};
        write_vec3(rdram, cp, hit);
        // Stored before the step is added, so it is the distance to the surface itself. If the
        // step were 2, a surface at 100 and a wall 50 further on would give a crossing at 100 and
        // a total of 152.
        write_f32(rdram, c_at, total);
        total += step;
        // Fills the 36-byte record that the ring takes when the bolt gets here: the height, 18
        // bytes of triangle in two copies, the surface, two fixed bytes and the object.
        write_f32(rdram, record, hit.y);
        copy_words(rdram, record + 0x04, h + rh::triangle, 4);
        write_u16(rdram, record + 0x14, read_u16(rdram, h + rh::triangle + 16));
        write_u32(rdram, record + 0x18, load(rdram, h, rh::surface));
        write_u8(rdram, record + 0x1C, 7);
        write_u8(rdram, record + 0x1D, 3);
        write_u32(rdram, record + 0x20, object);
    }
    write_vec3(rdram, h + rh::start, start);
    store(rdram, h, rh::distance, total);
}

// Takes a local offset and a joint number from the row for the character's type and carries the
// point through that joint's matrix. The joints pointer is not tested here, so a caller must first
// know that the character has a pose.
RECOMP_FUNC void char_weapon_muzzle_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    const uint8_t type = load(rdram, c, cr::type);
    const uint32_t row = type == 40 ? 2 : type == 119 ? 1 : 0;
    fn::joint_point_to_world(rdram, ctx, ptr(bd::muzzle_offsets + 12 * row), into(out),
                             ptr(load(rdram, c, cr::joints) + 64u * read_u8(rdram, bd::muzzle_joints + row)));
}

// Gives back the result of the flash call in r2, though char_weapon_effects makes no use of it.
RECOMP_FUNC void bolt_flash_light(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    ctx->r2 = timed_light_flash(rdram, ctx, position, {5, 5, 5, 11, 255, 255, 255}, tag, group);
}

// Adapts a single record to the list filter: its first word becomes one argument and the address
// right after it is passed as the list.
RECOMP_FUNC void ray_filter_not_listed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r6);
    ctx->r2 = reg_of(fn::char_filter_not_listed(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), read_u32(rdram, record),
                                                ptr(record + 4)));
}

RECOMP_FUNC void rumble_random(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), camera = load(rdram, c, cr::camera);
    // Without a camera there is no view to take the rumble's bit from, so nothing is started.
    if (camera == 0) return;
    StackFrame frame(rdram, ctx, 8);
    const vaddr d = frame.at(0);
    zero_words(rdram, d, 2);
    write_u8(rdram, d, 1);
    // Gives 13 to 20, and the next draw gives 6 to 8.
    write_u16(rdram, d + 2, static_cast<uint16_t>(13 + (draw_u32(rdram, ctx) & 7)));
    write_u8(rdram, d + 4, static_cast<uint8_t>(6 + draw_u32(rdram, ctx) % 3));
    write_u8(rdram, d + 5, static_cast<uint8_t>(view_bit(rdram, camera)));
    write_u8(rdram, d + 6, 255);
    fn::rumble_start(rdram, ctx, ptr(d), 0u, 255u, 1u);
}

// Answers 1 while the bolt flies on and 0 when it is finished. The order is hook, characters
// ahead, movement, crossing ring, then the end of the line, so a character in the way is hit
// before the stored wall is.
RECOMP_FUNC void weapon_bolt_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4), p = b + bp::object_offset;
    const float t = read_f32(rdram, bd::frame_time);
    const uint32_t tag = read_u8(rdram, b + 0x0C), group = read_u8(rdram, b + 0x01);
    const float left = load(rdram, p, bp::time_left), speed = load(rdram, p, bp::speed);
    // The test is cut to what is left of the flight: with 0.3 left, a frame of 1 and speed 200 it
    // reaches 60 and not 200, so nobody behind the end point is hit.
    const float s = left < t ? speed * left : speed * t;
    const vaddr dir = p + bp::trace + rh::direction, owner = load(rdram, p, bp::owner);
    const Vec3 d = read_vec3(rdram, dir);
    const uint32_t kind = load(rdram, p, bp::impact_kind);
    // This is 0 for a bolt whose line crossed a surface and 1 for any other, and is handed to each
    // burst.
    const uint32_t extras = (load(rdram, p, bp::crossing) & 1) ? 0u : 1u;
    StackFrame frame(rdram, ctx, 0x20 + rh::size);
    const vaddr v_at = frame.at(0), out = frame.at(0x0C), r = frame.at(0x20);
    write_vec3(rdram, v_at, {d.x * s, d.y * s, d.z * s});
    const auto sound_at = [&](vaddr point) {
        const Vec3 q = read_vec3(rdram, point);
        fn::sound_random_at(rdram, ctx, 0u, q.x, q.y, q.z, 0u);
    };
    ctx->r2 = 0;

    const vaddr hook = read_u32(rdram, bd::collide_hook);
    // When a hook address is set and the call answers non-zero, the point it leaves in out becomes
    // the impact and the normal test is not made.
    if (hook != 0 && call_address(rdram, ctx, hook, b + bp::position, v_at, out) != 0) {
        sound_at(out);
        fn::bolt_impact_attack(rdram, ctx, ptr(out), ptr(dir), owner, kind, 0u);
        fn::impact_burst_spray(rdram, ctx, ptr(out), ptr(dir), extras, tag, group);
        ctx->r2 = 0;
        return;
    }
    if (s != 0.0f) {
        // Skips the world and tests characters alone, since the wall at the end was found when the
        // bolt was fired. The saved exclusion and mask go in with it.
        cast(rdram, ctx, owner, read_vec3(rdram, b + bp::position), read_vec3(rdram, v_at), r, s, true, false, true, 3u,
             p + bp::exclusion, load(rdram, p, bp::skip_mask));
        if (load(rdram, r, rh::kind) >= rh::body) {
            sound_at(r + rh::point);
            fn::bolt_impact_attack(rdram, ctx, ptr(r + rh::point), ptr(dir), owner, kind, 0u);
            fn::group5_setpiece_burst(rdram, ctx, ptr(r + rh::point), ptr(load(rdram, r, rh::character)), extras, tag,
                                      group);
            ctx->r2 = 0;
            return;
        }
    }
    const Vec3 position = read_vec3(rdram, b + bp::position), velocity = read_vec3(rdram, b + bp::velocity);
    // This move is not cut to the time left, so the last one can pass the end. The final impact
    // therefore uses the stored hit point and not the bolt's position.
    const Vec3 moved{position.x + velocity.x * t, position.y + velocity.y * t, position.z + velocity.z * t};
    write_vec3(rdram, b + bp::position, moved);
    if ((load(rdram, p, bp::crossing) & 1) && load(rdram, p, bp::crossing_time) > 0.0f) {
        const float ct = load(rdram, p, bp::crossing_time) - t;
        // The ring appears once: the timer must be above 0 before this frame and at or below 0
        // after it. It comes before the end check, so a crossing in the last frame still shows.
        store(rdram, p, bp::crossing_time, ct);
        if (ct <= 0.0f)
            fn::ring_spawn_pair_variant(rdram,ctx,ptr(p + bp::crossing_point),ptr(p + bp::crossing_record),2u,tag,group);
    }
    const float remaining = left - t;
    store(rdram, p, bp::time_left, remaining);
    if (remaining <= 0.0f) {
        // Only a line that ended on the world has an impact; a bolt that missed just ends. The
        // triangle goes to the attack here, where the character and hook hits pass 0.
        if (load(rdram, p + bp::trace, rh::kind) == rh::world) {
            const vaddr end = p + bp::trace + rh::point, triangle = p + bp::trace + rh::triangle;
            sound_at(end);
            fn::bolt_impact_attack(rdram, ctx, ptr(end), ptr(dir), owner, kind, triangle);
            fn::impact_burst_surface(rdram, ctx, ptr(triangle), ptr(end), ptr(b + bp::velocity), extras, tag, group);
        }
        ctx->r2 = 0;
        return;
    }
    const vaddr light = load(rdram, p, bp::light);
    if (light != 0) {
        // The light keeps its position as halfwords in its record, which is checked to be in
        // memory before it is written.
        const vaddr record = read_u32(rdram, light + 0x14);
        if (in_ram(record, 0x14)) {
            write_u16(rdram, record + 0x0E, static_cast<uint16_t>(trunc_w_s(moved.x)));
            write_u16(rdram, record + 0x10, static_cast<uint16_t>(trunc_w_s(moved.y)));
            write_u16(rdram, record + 0x12, static_cast<uint16_t>(trunc_w_s(moved.z)));
        }
    }
    const vaddr glow = load(rdram, p, bp::glow);
    if (glow != 0) write_vec3(rdram, glow + 0x40, moved);
    ctx->r2 = 1;
}

// Turns an impact into an attack. Kinds 1 and 2 make a facing attack numbered 36 or 37; any other
// kind makes a pair, 22 with 38 for kind 3 and 22 with 21 for the rest. The hook, when set, is
// called first with the point in whole numbers and does not replace the attack.
RECOMP_FUNC void bolt_impact_attack(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), direction = U32(ctx->r5), owner = U32(ctx->r6);
    const uint32_t kind = U32(ctx->r7) & 0xFF, extra = arg_word(rdram, ctx, 4);
    const vaddr hook = read_u32(rdram, bd::impact_hook);
    if (hook != 0) {
        const Vec3 p = read_vec3(rdram, point);
        call_address(rdram, ctx, hook, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y)), U32(trunc_w_s(p.z)));
    }
    if (kind == 1 || kind == 2) {
        fn::area_attack_facing(rdram, ctx, ptr(point), ptr(direction), ptr(owner), extra, kind == 1 ? 36u : 37u);
        return;
    }
    fn::area_attack_pair(rdram, ctx, ptr(point), ptr(direction), ptr(owner), nullptr, extra, 22u, kind == 3 ? 38u : 21u, 0u);
}

// Lets go of what the bolt holds without touching the bolt itself, so it must come before the
// bolt's memory is given up.
RECOMP_FUNC void weapon_bolt_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4), p = b + bp::object_offset;
    const vaddr light = load(rdram, p, bp::light), glow = load(rdram, p, bp::glow), sprite = load(rdram, p, bp::sprite),
                trail = load(rdram, p, bp::trail);
    if (light != 0) fn::object_destroy(rdram, ctx, into(light));
    if (glow != 0) fn::object_destroy(rdram, ctx, into(glow));
    // Unlike the others the sprite is not destroyed here; its word at 0x110 is cleared and it is
    // left to itself.
    if (sprite != 0) write_u32(rdram, sprite + 0x110, 0);
    if (trail != 0) fn::object_destroy(rdram, ctx, into(trail));
    // The sound callback reads the bolt's position through its slot, so the sound has to stop
    // while the bolt still exists.
    fn::sound_stop_positional_by_owner(rdram, ctx, fn::bolt_sound_follow.address, b, 0u);
}

RECOMP_FUNC void weapon_bolt_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    // Kept in a local because the release call is free to change r4.
    const vaddr b = U32(ctx->r4);
    fn::weapon_bolt_release(rdram, ctx, ptr(b));
    fn::destroy_retire_group(rdram, ctx, into(b));
}

RECOMP_FUNC void weapon_bolt_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    fn::weapon_bolt_release(rdram, ctx, ptr(b));
    fn::destroy_free_group(rdram, ctx, into(b));
}

// Runs for the bolt's sound and moves its slot along with the bolt. A missing bolt or a volume of
// 0 clears the halfword at id instead.
RECOMP_FUNC void bolt_sound_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slot = U32(ctx->r4), volume = U32(ctx->r6), id = arg_word(rdram, ctx, 6);
    const vaddr bolt = read_u32(rdram, slot + 0x18);
    if (bolt == 0 || read_u32(rdram, volume) == 0) {
        write_u16(rdram, id, 0);
    } else {
        const Vec3 p = read_vec3(rdram, bolt + bp::position);
        write_u16(rdram, slot + 0x02, static_cast<uint16_t>(trunc_w_s(p.x)));
        write_u16(rdram, slot + 0x04, static_cast<uint16_t>(trunc_w_s(p.y)));
        write_u16(rdram, slot + 0x06, static_cast<uint16_t>(trunc_w_s(p.z)));
    }
    ctx->r2 = 0;
}

// Message 45 carries two characters that trade places. A bolt owned by either passes to the other,
// so that its later hit tests and attacks name the right one; a bolt owned by neither is left
// alone.
RECOMP_FUNC void bolt_owner_swap_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4), message = U32(ctx->r5), p = b + bp::object_offset;
    if ((U32(ctx->r6) & 0xFF) != 45) return;
    const vaddr a = read_u32(rdram, message), other = read_u32(rdram, message + 4), owner = load(rdram, p, bp::owner);
    if (owner == a) store(rdram, p, bp::owner, other);
    else if (owner == other) store(rdram, p, bp::owner, a);
}

namespace {
// Function, console address and length in bytes: 0x151C0698 plus 2676 is 0x151C110C, where
// bolt_sound_follow begins.
const GameFunction functions[] = {
    GAME_FUNC(char_weapon_effects, 0x151C0698, 2676),
    GAME_FUNC(bolt_sound_follow, 0x151C110C, 116),
    GAME_FUNC(weapon_bolt_update, 0x151C1180, 1008),
    GAME_FUNC(weapon_bolt_release, 0x151C1570, 140),
    GAME_FUNC(weapon_bolt_destroy_retire, 0x151C15FC, 44),
    GAME_FUNC(weapon_bolt_destroy_free, 0x151C1628, 44),
    GAME_FUNC(bolt_impact_attack, 0x151C1654, 324),
    GAME_FUNC(char_weapon_muzzle_point, 0x151C1798, 124),
    GAME_FUNC(bolt_owner_swap_message, 0x151C1814, 76),
    GAME_FUNC(bolt_flash_light, 0x151C1860, 224),
    GAME_FUNC(ray_filter_not_listed, 0x151C1940, 44),
    GAME_FUNC(bolt_ray_resolve, 0x151C196C, 1008),
    GAME_FUNC(ray_cast_through_water, 0x151C1D5C, 604),
    GAME_FUNC(rumble_random, 0x151C1FB8, 152),
};
} // namespace

extern const FunctionTable weapon_bolt_functions = functions;

} // namespace game
