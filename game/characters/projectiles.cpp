// Projectile characters: track projectiles riding the level's path movers
// (chasing the nearest character ahead), shots resolved along their ray,
// and ballistic ones that home, bounce, hit characters in reach, call out
// and expire.
#include <algorithm>

#include "game/characters/character_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block2/shot_impacts.h"
#include "game/behaviours/common/vectors.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/turning.h"
#include "game/framework/particle_clusters.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/kernel/segment_library.h"
#include "game/scripting/races.h"
#include "game/behaviours/block4/small_queries.h"
#include "motion_calls.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace kinds_data;

namespace {

// Bits of Event::flags. The character hit bit also decides which impact a kind 13 projectile shows
// when it ends.
inline constexpr uint32_t bounced = 1, on_floor = 2, hit_character = 8;
// wall_contact covers two bits, 0x10000 and 0x8000, and a test against it passes when either is
// set; side_contact is the upper one alone.
inline constexpr uint32_t wall_contact = 0x18000, side_contact = 0x10000;
inline constexpr uint32_t hit_busy_target = 0x01000000;
// path_step is cleared by storing -1, which reads as 0xFF once cast to an unsigned byte.
inline constexpr uint8_t no_chase = 0xFF;
inline constexpr uint32_t lane = 0x00, lane_group = 0x2F;  // path mover fields

// Collects what happened during one update. The steps only ever set these, so a later step cannot
// cancel an end asked for by an earlier one.
struct Event {
    bool end = false;
    uint32_t flags = 0;
};

// Slots are stored plus one so that 0 can mean nobody: a stored 3 is slot 2.
vaddr slot_record_or_none(uint32_t slot_plus_one) {
    return slot_plus_one == 0 ? 0 : character_of_slot(slot_plus_one - 1);
}

// Height is ignored and no root is taken, so the result must be compared with a squared limit.
float distance2_xz(uint8_t* rdram, vaddr a, vaddr b) {
    const float dx = load(rdram, a, cr::pos[0]) - load(rdram, b, cr::pos[0]);
    const float dz = load(rdram, a, cr::pos[2]) - load(rdram, b, cr::pos[2]);
    return dx * dx + dz * dz;
}

bool voice_playing(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    return fn::sound_character_voice_active(rdram, ctx, into(c)) != 0;
}

void voice(uint8_t* rdram, recomp_context* ctx, uint32_t id, vaddr c, uint32_t near_distance, uint32_t far_distance) {
    fn::sound_play_character_voice(rdram, ctx, id, into(c), 30000u, near_distance, far_distance);
}

uint32_t rand_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// Kinds 13 and 14 along their path mover's track.
void track_step(uint8_t* rdram, recomp_context* ctx, vaddr c, uint16_t kind, Event& ev) {
    // Without a mover (-1) the projectile is not moved here, but its lifetime, stop check and age
    // below still run.
    const int32_t m = static_cast<int32_t>(fn::path_mover_of_char(rdram, ctx, ptr(c)));
    if (m != -1) {
        const bool forwards = kind == 13;
        const float speed = forwards ? read_f32(rdram, track_speed) : 0.0f;
        const float largest = forwards ? 200.0f : 30.0f;
        fn::racer_update(rdram, ctx, m, 0u, speed);
        store(rdram, c, cr::respawn_keep, 1);

        // Lane value and group of the chase; a stored target out of range
        // leaves them at the no-target defaults.
        StackFrame frame(rdram, ctx, 0x20);
        // These two values live in game memory because the search below gets their addresses and
        // can write to them.
        const vaddr q_at = frame.at(0x10), g_at = frame.at(0x14);
        const uint32_t default_group = (read_u32(rdram, game_options) >> 6) & 1;
        write_f32(rdram, q_at, 0.5f);
        write_u32(rdram, g_at, default_group);
        vaddr t;
        // With no chase under way, kind 13 searches with direction 1 and kind 14 with -1. The
        // character named by the target field is rejected, so the projectile does not pick it.
        if (static_cast<uint8_t>(load(rdram, c, cr::path_step)) == no_chase) {
            t = U32(fn::racer_find_nearest_along(rdram, ctx, m, forwards ? 1u : 0xFFFFFFFFu, into(q_at), into(g_at)));
            if (t != 0 && t == slot_record_or_none(load(rdram, c, cr::target))) t = 0;
        } else {
            t = character_of_slot(static_cast<uint8_t>(load(rdram, c, cr::path_step)));
        }
        if (t != 0) {
            const vaddr tp = load(rdram, t, cr::player_state);
            // A target that is dying or immune to hits is given up, and clearing path_step makes
            // the next update search again.
            if ((tp != 0 && load(rdram, tp, ps::death_phase) != 0) || load(rdram, t, cr::hit_immunity) != 0) {
                t = 0;
                store(rdram, c, cr::path_step, -1);
            }
        }
        // The search may have filled in lane values for a target that was then rejected, so the
        // defaults are put back.
        if (t == 0) {
            write_u32(rdram, g_at, default_group);
            write_f32(rdram, q_at, 0.5f);
        }
        // A young projectile forgets the target itself but keeps the lane value and group found
        // for it, so it can shift lanes but not fly straight at anyone.
        if (load(rdram, c, cr::motion_state) < 10) t = 0;

        Vec3 goal;
        // Only kind 13 leaves the path for a nearby target. Storing the slot makes later updates
        // keep to that target instead of searching.
        if (t != 0 && forwards && distance2_xz(rdram, t, c) <= read_f32(rdram, chase_distance2)) {
            store(rdram, c, cr::path_step, static_cast<int8_t>(slot_of_character(t)));
            goal = motion::position(rdram, t);
        } else {
            goal = read_vec3(rdram, moving_path_point);
            goal.y += 100.0f;
            const vaddr mover = read_u32(rdram, path_movers) + path_mover_size * static_cast<uint32_t>(m);
            const float value = read_f32(rdram, mover + lane);
            // Closes an eighth of the gap per update, so the lane changes smoothly: from 0.5
            // towards 0.9 the first step gives 0.55.
            write_f32(rdram, mover + lane, value + (read_f32(rdram, q_at) - value) * 0.125f);
            write_u8(rdram, mover + lane_group, static_cast<uint8_t>(read_u32(rdram, g_at)));
        }
        Vec3 at = motion::position(rdram, c);
        Vec3 step{goal.x - at.x, goal.y - at.y, goal.z - at.z};
        const float d = fast_vec3_length_of(rdram, ctx, step);
        // Caps the move at the kind's largest step: a goal 500 away with a limit of 200 scales
        // each part by 0.4. At a distance of 1 or less the heading is kept, and the division by a
        // tiny length is avoided.
        if (d > 1.0f) {
            const float reach = std::min(d, largest);
            step = {step.x * reach / d, step.y * reach / d, step.z * reach / d};
            store(rdram, c, cr::heading, motion::yaw_from_delta(rdram, ctx, -step.x, step.z));
        }
        at = {at.x + step.x, at.y + step.y, at.z + step.z};
        const vaddr h_at = frame.at(0x18);
        ctx->f12.fl = at.x;
        ctx->f14.fl = at.z;
        // When a floor is found, the projectile is held at least 50 above it: over a floor at 100,
        // a height of 120 becomes 150.
        if (static_cast<int32_t>(fn::nearest_floor_height(rdram, ctx, at.x, at.z, at.y + 50.0f, into(h_at))) > 0 &&
            at.y < read_f32(rdram, h_at) + 50.0f)
            at.y = read_f32(rdram, h_at) + 50.0f;
        motion::set_position(rdram, c, at);
        store(rdram, c, cr::landing_marker, 1);
        store(rdram, c, cr::anim_restart, 1);
        store(rdram, c, cr::speed, 0.0f);
    }
    // carried flips between 0 and 1, and every second update adds one back to landing_stance. The
    // caller takes one off per update, so the lifetime runs at half speed: 20 stays 20 after one
    // update and is 19 after the next.
    const uint16_t parity = (load(rdram, c, cr::carried) + 1) & 1;
    store(rdram, c, cr::carried, parity);
    if (parity == 1) store(rdram, c, cr::landing_stance, load(rdram, c, cr::landing_stance) + 1);
    if (read_s8(rdram, track_stop) != 0 || read_u8(rdram, front_end_screen) != 0) {
        store(rdram, c, cr::landing_stance, 1);
        ev.end = true;
    }
    // The age stops at 10, the value that allows chasing above.
    if (const uint8_t age = load(rdram, c, cr::motion_state); age < 10) store(rdram, c, cr::motion_state, age + 1);
}

// Turns towards the character in homing_slot while it lies within a window around the heading.
// bounce_flag keeps the window wide and also allows climbing or diving; without it the caller's
// countdown narrows the window.
void homing_step(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    const bool enabled = load(rdram, c, cr::bounce_flag) != 0;
    if (enabled) store(rdram, c, cr::homing_window, 40);
    const vaddr t = character_of_slot(load(rdram, c, cr::homing_slot));
    const Vec3 at = motion::position(rdram, c), target = motion::position(rdram, t);
    const uint16_t yaw = motion::yaw_from_delta(rdram, ctx, target.x - at.x, at.z - target.z);
    store(rdram, c, cr::heading_target, yaw);
    const int32_t window = load(rdram, c, cr::homing_window);
    // Works in 256ths of a turn, where adding the window and masking to a byte handles the wrap
    // through zero. With a window of 40, differences from -40 to 39 pass. Heading 0xFF00 and yaw
    // 0x0100 give -254, which becomes 42 and passes as 2 steps apart.
    if (((((static_cast<int32_t>(yaw) - load(rdram, c, cr::heading)) >> 8) + window) & 0xFF) >= 2 * window) return;
    const float climb = (target.y + static_cast<float>(load(rdram, c, cr::fixed_floor)) - at.y) * read_f32(rdram, homing_climb);
    fn::char_turn_to_move_target(rdram, ctx, into(c), 0x300u);
    if (!enabled) return;
    fn::char_distance(rdram, ctx, ptr(t), ptr(c));
    // The distance is left in f0, so it must be read before another call. Height is corrected only
    // within sixteen times the current speed.
    if (ctx->f0.fl < load(rdram, c, cr::speed) * 16.0f) {
        const float vy = load(rdram, c, cr::speed_y);
        // The wanted climb is held to 90 either way and blended in, so the vertical speed does not
        // jump.
        store(rdram, c, cr::speed_y, vy + (std::clamp(climb, -90.0f, 90.0f) - vy) * read_f32(rdram, homing_climb_blend));
    }
}

void call_outs(uint8_t* rdram, recomp_context* ctx, vaddr c, uint16_t kind) {
    const uint32_t ticks = read_u32(rdram, cf::frame_ticks);
    switch (kind) {
    case 2:
    case 12:
    case 18:
        // These kinds tumble while moving: 15 per tick, so an update of 2 ticks adds 30.
        if (load(rdram, c, cr::speed) != 0.0f) store(rdram, c, cr::pitch, load(rdram, c, cr::pitch) + 15.0f * ticks);
        if (!voice_playing(rdram, ctx, c)) {
            // The remainder is signed, so a negative odd random number selects 0x22E rather than
            // 0x230.
            const int32_t wobble = static_cast<int32_t>(fn::util_random(rdram, ctx)) % 2;
            voice(rdram, ctx, static_cast<uint32_t>(0x22F + wobble), c, 500, 1000);
        }
        return;
    case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 13: case 15: case 17: break;
    default: return;
    }
    // Tilts the projectile along its flight, using the angle between its vertical and forward
    // speeds.
    store(rdram, c, cr::pitch,
          -fn::atan2f_positive(rdram, ctx, load(rdram, c, cr::speed_y), load(rdram, c, cr::speed)) *
              read_f32(rdram, flight_pitch));
    switch (kind) {
    case 3:
    case 6:
    case 11:
    case 17:
        // landing_state is set once the voice is requested, so a projectile calls out to a player
        // ahead a single time. The voice is one of four, 0x43E to 0x441.
        if (static_cast<int32_t>(fn::char_find_player_ahead(rdram, ctx, ptr(c), uint32_t{load(rdram, c, cr::target)},
                                                            0x200u, 15.0f)) != -1 &&
            load(rdram, c, cr::landing_state) == 0) {
            voice(rdram, ctx, 0x43E + (rand_u32(rdram, ctx) & 3), c, 2000, 2100);
            store(rdram, c, cr::landing_state, 1);
        }
        return;
    case 15: return;
    default:
        // Waits until 30 ticks have built up, then starts one of three voices whenever none is
        // playing, so the call repeats for the rest of the flight.
        if (const uint8_t delay = load(rdram, c, cr::awareness); delay < 30) store(rdram, c, cr::awareness, delay + ticks);
        else if (!voice_playing(rdram, ctx, c)) voice(rdram, ctx, 0x2EE + rand_u32(rdram, ctx) % 3, c, 500, 1000);
        return;
    }
}

// Covers the whole path since the previous position with one ray, so something between the two
// points is not stepped over.
void shot_step(uint8_t* rdram, recomp_context* ctx, vaddr c, uint16_t kind, Event& ev) {
    const vaddr p = load(rdram, c, cr::player_state);
    if (p == 0) return;  // a shot without its ray record cannot resolve
    const Vec3 start = read_vec3(rdram, c + cr::prev_pos), at = motion::position(rdram, c);
    const Vec3 v{at.x - start.x, at.y - start.y, at.z - start.z};
    const float length = fast_vec3_length_of(rdram, ctx, v);
    // A shot that has not moved has no length to divide by, so a fixed inverse is used.
    const float inv = length == 0.0f ? read_f32(rdram, zero_length_inverse) : 1.0f / length;
    const vaddr ray = p + ps::aim_ray;
    fn::ray_cast_world_chars(rdram, ctx, ptr(c), start.x, start.y, start.z, v.x * inv, v.y * inv, v.z * inv, into(ray),
                             length, 0u, 0u, 0u, 0xFFFFFFFFu, 0u, 0u);
    const uint32_t result = U32(fn::func_15081E78(rdram, ctx, ptr(c), ptr(ray), uint32_t{kind}));
    // Any nonzero result ends the shot, but only 1 can go on to make the owner speak.
    if (result != 0) ev.end = true;
    if (result != 1) return;
    const vaddr owner = slot_record_or_none(load(rdram, c, cr::target));
    if (owner == 0) return;
    const vaddr op = load(rdram, owner, cr::player_state);
    // The owner speaks only if it has a player state with taunt_cooldown running and no effect
    // sound already playing.
    if (op != 0 && load(rdram, op, ps::taunt_cooldown) != 0 &&
        fn::sound_character_effect_active(rdram, ctx, into(owner)) == 0)
        fn::char_effect_sound(rdram, ctx, 0x53B + rand_u32(rdram, ctx) % 3, into(owner));
}

// Handles wall contact, hits and floor contact in that order. y1 is the height before the ground
// probe, so a different height now means the probe or the landing moved the projectile.
void ballistic_step(uint8_t* rdram, recomp_context* ctx, vaddr c, uint16_t kind, float y1, Event& ev) {
    const uint32_t slot = read_u8(rdram, character_data::current_slot);
    const bool settled = load(rdram, c, cr::anim_restart) != 0;
    if (settled && ((load(rdram, c, cr::state_flags) & wall_contact) || load(rdram, c, cr::pos[1]) != y1) &&
        load(rdram, c, cr::speed) > 0.0f) {
        ev.flags |= bounced;
        store(rdram, c, cr::speed, load(rdram, c, cr::speed) * 0.5f);
        // Tests the speed after halving: arriving at 50 leaves 25 and makes the sound and puff,
        // while 40 leaves exactly 20 and stays quiet.
        if (kind == 0 && load(rdram, c, cr::speed) > 20.0f && (load(rdram, c, cr::state_flags) & side_contact)) {
            // Nine equally weighted picks from two ranges: 0 and 1 give sounds 0x18 and 0x19, and
            // 2 to 8 give 0x2B to 0x31.
            const uint32_t r = rand_u32(rdram, ctx) % 9;
            fn::char_sound_play_channel(rdram, ctx, r < 2 ? 0x18 + r : 0x29 + r, into(c), 30000u, 0u, 500u, 1500u, 5u);
            fn::char_spawn_puff_ahead(rdram, ctx, slot, 0u, 20u, 0u, 409u, 4u, 170u, 255u, 0u);
        }
    }
    if (load(rdram, c, cr::attack_no) != 0) {
        if (const uint32_t h = U32(fn::char_attack_reach(rdram, ctx, into(c), slot))) {
            write_u32(rdram, projectile_hit_result, h);
            store(rdram, c, cr::landing_marker, 1);
            ev.flags |= hit_character;
            store(rdram, c, cr::speed, load(rdram, c, cr::speed) * read_f32(rdram, hit_speed_factor));
            const Vec3 at = motion::position(rdram, c);
            // Kind 15 turns towards the character found by lookup 6 after a hit. Other kinds turn
            // away from the one they struck and pop upwards.
            if (kind == 15) {
                if (const vaddr six = U32(fn::char_lookup(rdram, ctx, 6u))) {
                    if (load(rdram, six, cr::action_hold) != 0) {
                        // The caller takes one off in this same update, leaving 5, so the
                        // projectile soon expires.
                        store(rdram, c, cr::landing_stance, 6);
                        store(rdram, c, cr::flags, load(rdram, c, cr::flags) | hit_busy_target);
                    }
                    store(rdram, c, cr::heading,
                          motion::yaw_from_delta(rdram, ctx, load(rdram, six, cr::pos[0]) - at.x, at.z - load(rdram, six, cr::pos[2])));
                    store(rdram, c, cr::speed_y, load(rdram, c, cr::speed_y) * read_f32(rdram, hit_rise_factor));
                }
            } else {
                // The low seven bits hold the struck slot; 25 or more names no usable slot, and
                // the heading is then left alone.
                const uint32_t j = load(rdram, c, cr::last_target) & 0x7F;
                if (j < 25) {
                    const vaddr struck = character_of_slot(j);
                    store(rdram, c, cr::heading,
                          motion::yaw_from_delta(rdram, ctx, load(rdram, c, cr::prev_pos[0]) - load(rdram, struck, cr::pos[0]),
                                                 load(rdram, struck, cr::pos[2]) - load(rdram, c, cr::prev_pos[2])));
                }
                store(rdram, c, cr::speed_y, 35.0f);
                store(rdram, c, cr::gravity, 6.0f);
            }
        }
    }
    if (kind == 15) {
        ctx->f12.fl = 0.0f;
        fn::char_move_speed_update(rdram, ctx, 0.0f, into(c), 1.0f, 1.0f, 0u);
        fn::char_collide_chars(rdram, ctx, into(c), slot);
        const uint32_t touched = read_u32(rdram, touch_mask);
        // Contact with slot 0 alone skips the lookup. Otherwise the found character's own bit must
        // be set before the projectile is thrown back from it.
        const vaddr six = (touched & ~1u) ? U32(fn::char_lookup(rdram, ctx, 6u)) : 0;
        if (six != 0 && (touched & (1u << slot_of_character(six)))) {
            write_u32(rdram, cf::current_command_word, 0xFF0100A7);
            fn::char_voice_cue_700_4000(rdram, ctx, 0);
            const Vec3 at = motion::position(rdram, c);
            store(rdram, c, cr::heading,
                  motion::yaw_from_delta(rdram, ctx, at.x - load(rdram, six, cr::pos[0]), load(rdram, six, cr::pos[2]) - at.z));
            store(rdram, c, cr::speed_y, 38.0f);
            store(rdram, c, cr::gravity, 5.0f);
            store(rdram, c, cr::speed, 40.0f);
        }
    }
    const bool floor = load(rdram, c, cr::floor_dist) == 0.0f;
    if (settled && floor) ev.flags |= on_floor;
    // For kind 17, and for every kind in multiplayer, the first bounce, floor contact or hit is
    // the last: the caller ends a projectile whose life is 0.
    if (ev.flags != 0 && (kind == 17 || read_u8(rdram, cf::multiplayer_active) != 0)) store(rdram, c, cr::life, 0);
    store(rdram, c, cr::facing, angle::facing_degrees(load(rdram, c, cr::heading)));
    if (floor) {
        store(rdram, c, cr::player_ground_frames, load(rdram, c, cr::player_ground_frames) + 1);
        // With default_key set, touching the floor ends the flight at once, at the previous
        // height. Otherwise floor updates are counted and the caller ends it at 31.
        if (load(rdram, c, cr::default_key) != 0) {
            store(rdram, c, cr::pos[1], load(rdram, c, cr::prev_pos[1]));
            ev.end = true;
        }
    }
}

// Shows the impact for kind 13, then stops the mover of a track projectile, and removes the
// character last because both earlier steps still use it.
void finish(uint8_t* rdram, recomp_context* ctx, vaddr c, uint16_t kind, const Event& ev) {
    if (kind == 13) {
        StackFrame frame(rdram, ctx, 0x20);
        const vaddr point = c + cr::pos, direction = frame.at(0x10);
        if (ev.flags & hit_character) {
            fn::shot_impact_burst(rdram, ctx, ptr(point), 255u, 1u);
        } else {
            // The direction runs from the previous position to the one saved before the ground
            // probe, so that correction does not bend it. A zero length has no direction and shows
            // no surface impact.
            const Vec3 last = read_vec3(rdram, projectile_last_pos), start = read_vec3(rdram, c + cr::prev_pos);
            write_vec3(rdram, direction, {last.x - start.x, last.y - start.y, last.z - start.z});
            if (fn::vec3_normalize(rdram, ctx, ptr(direction), into(direction), nullptr, nullptr) != 0)
                fn::shot_impact_surface(rdram, ctx, nullptr, ptr(point), ptr(direction), 255u, 1u);
        }
    }
    if (kind == 13 || kind == 14) fn::path_mover_stop(rdram, ctx, ptr(c));
    fn::char_remove(rdram, ctx, into(c), 1u);
}

} // namespace

// Runs one update: steering first, then gravity and ground, then the ray or ballistic step, and
// last the checks that end it. Steering must come first because it sets the heading and vertical
// speed used later.
void char_update_projectile(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint16_t kind = load(rdram, c, cr::spawn_kind);
    Event ev;
    if (kind == 2 || kind == 18) {
        if (const uint16_t delay = load(rdram, c, cr::look_time); delay != 0) {
            const uint32_t ticks = read_u32(rdram, cf::frame_ticks);
            // Comparing first keeps the unsigned delay from wrapping below zero. With 2 ticks per
            // update, a delay of 5 goes to 3, then 1, then 0, when gravity is set to 1.
            if (ticks >= delay) {
                store(rdram, c, cr::look_time, 0);
                store(rdram, c, cr::gravity, 1.0f);
            } else {
                store(rdram, c, cr::look_time, delay - ticks);
            }
        }
    }
    if (kind == 13 || kind == 14) track_step(rdram, ctx, c, kind, ev);
    if (load(rdram, c, cr::turn_enable) < 100) homing_step(rdram, ctx, c);
    // The window shrinks by one per update and stops at 8, so homing narrows but does not close.
    if (const uint8_t window = load(rdram, c, cr::homing_window); window >= 9) store(rdram, c, cr::homing_window, window - 1);
    // Read after the track step, which sets anim_restart itself. Other projectiles skip ground
    // alignment and gravity until an update has ended with it set.
    const bool settled = load(rdram, c, cr::anim_restart) != 0;
    if (settled) fn::char_ground_align(rdram, ctx, into(c));
    call_outs(rdram, ctx, c, kind);

    store(rdram, c, cr::action_hold, 1);
    if (settled) fn::char_apply_gravity(rdram, ctx, into(c));
    // Must be saved before the probe and landing, which may move the projectile; finish takes the
    // impact direction from it.
    write_vec3(rdram, projectile_last_pos, motion::position(rdram, c));
    const float y1 = load(rdram, c, cr::pos[1]);
    fn::char_ground_probe(rdram, ctx, into(c), load(rdram, c, cr::prev_pos[1]));
    fn::char_landing(rdram, ctx, into(c), load(rdram, c, cr::floor_y));

    if (load(rdram, c, cr::look_offsets[0]) != 0) shot_step(rdram, ctx, c, kind, ev);
    else ballistic_step(rdram, ctx, c, kind, y1, ev);

    if (load(rdram, c, cr::player_ground_frames) >= 31) ev.end = true;
    // landing_stance is the remaining lifetime in updates. It is an unsigned byte here, so a
    // stored 0 wraps to 255 instead of ending the projectile.
    const uint8_t life = load(rdram, c, cr::landing_stance) - 1;
    store(rdram, c, cr::landing_stance, life);
    if (life == 0 || load(rdram, c, cr::life) == 0) ev.end = true;
    // finish removes the character, so its record is written again only when it survives.
    if (ev.end) finish(rdram, ctx, c, kind, ev);
    else store(rdram, c, cr::anim_restart, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_update_projectile, 0x150538CC, 0),
};
} // namespace
extern const FunctionTable projectile_functions{functions};

} // namespace game
