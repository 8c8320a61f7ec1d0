// Movement and turning: the desired heading and speed become the body's
// yaw, bank, speed and swim state; while a hit reaction runs the frame goes
// to the context actions and the reaction's whirl or throw instead.
#include <algorithm>
#include <cmath>

#include "control_stages.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/player/player_moves.h"

namespace game {

namespace cf = character_frame;
using namespace player_control_data;

namespace control {
namespace {

inline constexpr uint16_t anim_glide = 633, anim_squat = 22, anim_swim_turn = 0x262, anim_back_slide = 0xCD;
inline constexpr uint16_t anim_crumple_a = 0xF1, anim_crumple_b = 0xF6;
inline constexpr uint16_t dive_sound = 0x66F;

bool swimming(uint8_t* rdram, vaddr r) { return load(rdram, r, cr::water) != 0; }
bool in_slide(uint8_t* rdram, vaddr p) { return load(rdram, p, ps::slide_state) != 0; }

// The update leaves its speed in f0, which is read straight away, before another call can replace
// it.
float swim_step(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f) {
    fn::player_swim_update(rdram, ctx, into(f.r), f.water_change);
    return ctx->f0.fl;
}

// Works with a heading that already includes the camera, since normal_branch stored it in
// action_heading. That is why normal_branch adds the camera yaw only when not swimming.
void swim(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const float s = swim_step(rdram, ctx, f);
    f.heading = load(rdram, p, ps::action_heading);
    // The count jumps to 0 once it lands in 91 to 99. From 118 at 2 ticks a frame it passes 100 on
    // the ninth frame, and the tenth gives 98, stored as 0. A negative timer is left alone, and
    // the surfacing test accepts it as finished.
    if (const int8_t dive = load(rdram, p, ps::dive_timer); dive >= 0) {
        const int32_t left = dive - read_u8(rdram, cf::frame_ticks8);
        store(rdram, p, ps::dive_timer, left >= 91 && left <= 99 ? 0 : left);
    }
    const float y = load(rdram, r, cr::pos[1]), w = load(rdram, r, cr::water_y);
    if (load(rdram, p, ps::at_surface) == 0) {
        f.speed = s;
        f.heading = load(rdram, r, cr::heading);
        // Surfacing needs button_b released, the dive timer run out and a height less than 90
        // below the water. With water at 200, 111 surfaces and 110 does not.
        if (!held(rdram, f, button_b) && load(rdram, p, ps::dive_timer) <= 0 && y > w - 60.0f - 30.0f) {
            store(rdram, p, ps::at_surface, 1);
            store(rdram, r, cr::landing_marker, 12);
        }
        return;
    }
    if ((pressed(rdram) & button_b) && read_u8(rdram, cf::multiplayer_active) == 0 &&
        read_u32(rdram, control_data::current_room) != 0x29 && camera_free(rdram, r) &&
        !(load(rdram, p, ps::swim_flags) & 1)) {
        store(rdram, p, ps::at_surface, 0);
        // Without this delay, a dive begun near the surface would meet the surfacing test as soon
        // as the button was released.
        store(rdram, p, ps::dive_timer, 118);
        if (y > w - 90.0f) store(rdram, r, cr::pitch, 20.0f);
        fn::char_effect_sound(rdram, ctx, uint32_t{dive_sound}, into(r));
    }
    // Both values are used later in the same frame: turn reads the boost as its turning rate, and
    // normal_branch scales the wanted speed by hover_mark. The frame that starts a dive gets them
    // too.
    store(rdram, p, ps::turn_boost, 4);
    store(rdram, r, cr::hover_mark, 40);
}

// Returns the lean that bank eases towards, and sets divisor to say how slowly. While sliding in a
// glide it also writes gravity, lean, pitch and stance, so it should run only once a frame.
float bank_target(uint8_t* rdram, const ControlFrame& f, float& divisor) {
    const vaddr r = f.r, p = f.p;
    const uint8_t k = load(rdram, p, ps::action_kind);
    float b;
    if (swimming(rdram, r) && load(rdram, p, ps::at_surface) == 0) {
        b = load(rdram, r, cr::action_hold) != 0 || load(rdram, r, cr::anim_id) == anim_swim_turn ? 0.0f
                                                                                                 : static_cast<float>(stick_x(rdram, f) / 2);
    } else if (k == 2 || k == 0x13 || k == 10 || k == 0x34) {
        if (load(rdram, p, ps::aim_look) != 0) {
            const float pitch = load(rdram, p, ps::aim_pitch);
            // Kinds 2 and 0x13 use the aim pitch mirrored about 30, so 10 becomes 20. The other
            // two kinds use it unchanged.
            b = static_cast<float>(static_cast<int8_t>(trunc_w_s(k == 2 || k == 0x13 ? 30.0f - pitch : pitch)));
        } else {
            b = static_cast<float>(stick_y(rdram, f) / 2);
        }
    } else if (load(rdram, r, cr::landing_marker) == 0xFF) {
        b = 0.0f;
    } else {
        // The signed 16-bit difference takes the short way round: from 0xFF00 to 0x0100 it is 512,
        // not a nearly full turn back.
        const int16_t d = static_cast<int16_t>(f.heading - f.entry_heading);
        const float height = load(rdram, r, cr::floor_dist), wanted = load(rdram, r, cr::speed_target);
        if (height < 20.0f && load(rdram, r, cr::speed) < 1.5f) {
            b = wanted * read_f32(rdram, slow_bank);
        } else {
            // The lean grows with the turn but is capped twice. A difference of 0x2000 gives 160,
            // cut to 50; a wanted speed of 20 then limits it to 35. Turning the positive way makes
            // it -35.
            b = std::min(wanted * 1.75f, static_cast<float>(std::min(50, std::abs(d * 5 / 256))));
            if (height > 30.0f) b *= read_f32(rdram, airborne_bank);
            if (d >= 0) b = -b;
        }
        const uint8_t link = load(rdram, r, cr::link);
        // Links from 100 up name a character slot, so 103 is slot 3. The range is checked before
        // the slot is looked up. Any link other than one to a character of type 87 removes the
        // lean.
        const bool holder_in_slots = link >= 100 && link - 100u < character_data::slot_count;
        const bool held_by_other =
            link != 0 && !(holder_in_slots && load(rdram, character_of_slot(link - 100u), cr::type) == 87);
        if (held_by_other || load(rdram, p, ps::aim_look) != 0 || held(rdram, f, button_z)) b = 0.0f;
    }
    divisor = 4.0f;
    if (in_slide(rdram, p)) {
        if (load(rdram, r, cr::anim_id) == anim_glide && load(rdram, r, cr::landing_marker) == 0) {
            if (held(rdram, f, button_a)) {
                store(rdram, r, cr::gravity, read_f32(rdram, glide_gravity));
            } else {
                if (const float vy = load(rdram, r, cr::speed_y); vy > 0.0f)
                    store(rdram, r, cr::speed_y, vy * read_f32(rdram, glide_rise_damping));
                store(rdram, r, cr::gravity, 2.5f);
            }
            if (load(rdram, r, cr::floor_dist) > 0.0f) {
                const float lean = load(rdram, r, cr::lean_angle);
                store(rdram, r, cr::lean_angle,
                      lean + (4.0f * load(rdram, r, cr::aim_pitch) - lean) * read_f32(rdram, glide_bank_smoothing));
                store(rdram, r, cr::pitch, 1.5f * load(rdram, r, cr::speed));
            }
            store(rdram, r, cr::hover_mark, 60);
            store(rdram, r, cr::turn_enable, 1);
            // 255 is the value timers does not count down, so the stance lasts as long as the
            // glide.
            store(rdram, r, cr::landing_stance, 255);
        }
        // Three times the usual divisor, so the lean follows a third as fast while sliding.
        divisor = 12.0f;
        b *= read_f32(rdram, slide_bank);
    }
    if (load(rdram, r, cr::keep_knock) == 2 || load(rdram, r, cr::anim_id) == anim_back_slide) b = -b;
    return b;
}

// Moves aim_pitch part of the way to the target, more on longer frames. Near the floor or in a
// slide, the rate may change by only 2 a frame. For a target of 20 from rest, with divisor 4 and
// factor 1, the steps are 2, 4 and 3.5.
void bank(uint8_t* rdram, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    float divisor;
    const float b = bank_target(rdram, f, divisor);
    float e = (b - load(rdram, r, cr::aim_pitch)) / (divisor / motion::frame_factor(rdram));
    if (load(rdram, r, cr::floor_dist) < 30.0f || in_slide(rdram, p)) {
        float rate = load(rdram, p, ps::bank_rate);
        // A change of direction passes through one frame at rate 0 instead of swinging straight
        // across.
        if ((e < 0.0f && rate > 0.0f) || (e > 0.0f && rate < 0.0f)) {
            rate = 0.0f;
            e = 0.0f;
        } else {
            rate = std::fabs(e - rate) <= 2.0f ? e : rate + (e > rate ? 2.0f : -2.0f);
            e = rate;
        }
        store(rdram, p, ps::bank_rate, rate);
    } else {
        // Higher up the step is not limited, but it is still stored, so the limited case carries
        // on from the last rate.
        store(rdram, p, ps::bank_rate, e);
    }
    if (read_u8(rdram, game_paused) == 0 && read_u8(rdram, cf::time_divisor) == 0)
        store(rdram, r, cr::aim_pitch, load(rdram, r, cr::aim_pitch) + e);
}

// Moves the heading towards the wanted one in units of 256, a 256th of a turn. The rate n is
// chosen from speed and state, then scaled to the frame and capped by the angle left.
void turn(uint8_t* rdram, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint16_t heading = load(rdram, r, cr::heading);
    if (f.speed == 0.0f || heading == f.heading) return;
    const float v = load(rdram, r, cr::speed);
    const int32_t t = (static_cast<int32_t>(f.heading) - static_cast<int32_t>(heading)) >> 8;
    uint32_t a = t & 0xFF;
    // This gives the size of the angle the short way. From 0x1000 to 0xF000, t is 0xE0 and a is
    // 0x20; bit 0x80 of t then makes the heading go down.
    if (a > 0x7F) a = (0u - a) & 0xFF;
    const uint8_t air = load(rdram, p, ps::air_mark);
    int32_t n;
    if (v < 5.0f) {
        n = 25;
    } else {
        // Faster bodies turn more slowly: at speed 20 this gives 11. With motion_state set and a
        // low air mark, the next formula gives only 2.
        n = static_cast<int8_t>(trunc_w_s((64.0f - v) * 0.25f));
        if (air < 3 && load(rdram, r, cr::motion_state) != 0) {
            n = static_cast<int8_t>(trunc_w_s((51.0f - v) / 13.0f));
            if (load(rdram, r, cr::speed_y) < -10.0f) n = 0;
        }
    }
    if (air >= 3) n += 1;
    if (load(rdram, r, cr::bounce_flag) != 0) {
        // Above 0x50, about 112 degrees, the turn is a reversal. In the ordinary modes a speed of
        // 7 or more must first be braked, with no turning. Between 3 and 7 the body stops and
        // swings round by 12. At 3 or less the rate already chosen stands.
        n = 5;
    } else if (a > 0x50 && !swimming(rdram, r) && load(rdram, p, ps::stagger_timer) <= 0 && load(rdram, p, ps::wobble_timer) <= 0) {
        if ((load(rdram, p, ps::movement_mode) & 0x0F) == 1) {
            if (v > 7.0f) {
                n = 0;
                store(rdram, r, cr::speed, v - 3.5f);
            } else {
                n = 6;
            }
        } else if (v < 7.0f && v > 3.0f) {
            n = 12;
            store(rdram, r, cr::speed, 0.0f);
            const uint8_t phase = load(rdram, p, ps::action_phase);
            if (load(rdram, r, cr::landing_stance) > 4 && phase != 1 && phase != 3) store(rdram, r, cr::landing_stance, 4);
        } else if (v >= 7.0f) {
            n = 0;
            // A wanted speed of 0 also makes face keep to the present heading, unless one of its
            // special cases applies.
            f.speed = 0.0f;
            if (load(rdram, r, cr::brake_scale) == 0) store(rdram, r, cr::speed, v - 2.0f);
        }
    }
    const int32_t step = motion::frame_step(rdram);
    // A step of 100 leaves n as it is and 200 doubles it. The rate for keep_knock is set
    // afterwards, so it does not depend on the frame's length.
    n = static_cast<int8_t>(n * step / 100);
    if (load(rdram, r, cr::link) < 100) {
        if (load(rdram, r, cr::keep_knock) != 0) n = 2;
    } else {
        n = static_cast<int8_t>(2 * n / 3);
    }
    if (swimming(rdram, r)) n /= 4;
    // The boost replaces the rate worked out so far, including the division for swimming just
    // above, so it has to come last.
    if (const uint8_t boost = load(rdram, p, ps::turn_boost)) n = static_cast<int8_t>(boost * step / 100);
    // The cap at the angle left keeps a large rate from swinging past the target.
    const int32_t steps = std::min<int32_t>(n, static_cast<int32_t>(a));
    store(rdram, r, cr::heading, (t & 0x80) ? heading - 256 * steps : heading + 256 * steps);
}

// The routine's turn towards the facing target; the part of the turn left.
uint32_t face(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    // An odd keep_knock faces along the slope, an even one the opposite way: a slope of 0x3000
    // gives 0xB000 for 2.
    if (const uint8_t side = load(rdram, r, cr::keep_knock); side != 0) {
        f.turn_rate = 16;
        const uint16_t slope = load(rdram, p, ps::slope_direction);
        f.heading = (side & 1) ? slope : slope ^ 0x8000;
    } else if (f.speed == 0.0f || swimming(rdram, r) || in_slide(rdram, p) || load(rdram, r, cr::floor_dist) < 50.0f) {
        // Here the body follows its direction of travel. If none of these conditions holds,
        // f.heading stays as it came in, so high in the air the body faces where the stick points.
        f.heading = load(rdram, r, cr::heading);
    }
    bool turns = load(rdram, p, ps::strafe_latch) == 0;
    if (load(rdram, p, ps::special_mode) != 0) {
        f.heading = 0x4000;
        f.turn_rate = 20;
    } else if (in_slide(rdram, p) && load(rdram, r, cr::link) == 0) {
        const vaddr c = fn::char_lookup(rdram, ctx, 6u);
        if (c != 0) {
            fn::char_distance_xz(rdram, ctx, ptr(c), ptr(r));
            if (ctx->f0.fl < 600.0f) {
                f.heading = motion::yaw_from_delta(rdram, ctx, load(rdram, c, cr::pos[0]) - load(rdram, r, cr::pos[0]),
                                                   load(rdram, r, cr::pos[2]) - load(rdram, c, cr::pos[2]));
            } else {
                // normal_branch has already cleared the boost for this frame, so this value waits
                // for a later call of turn.
                store(rdram, p, ps::turn_boost, 5);
            }
            turns = false;
        }
    }
    // Returning 0 counts as no turn left, so the caller's test for 91 or more cannot stop the
    // body.
    if (!turns) return 0;
    return fn::char_turn_towards(rdram, ctx, into(r), uint32_t{f.turn_rate}, uint32_t{f.heading}) & 0xFF;
}

// Picks acceleration and brake by state, first match first: mode 1, squat, link, knock, then
// ordinary movement. Two later tests can replace the choice, and special_mode comes last so that
// its brake of 0 wins.
void speed_update(uint8_t* rdram, recomp_context* ctx, ControlFrame& f, uint32_t left) {
    const vaddr r = f.r, p = f.p;
    const uint8_t mode = load(rdram, p, ps::movement_mode);
    float accel, brake;
    if ((mode & 0x0F) == 1) {
        accel = read_f32(rdram, load(rdram, p, ps::deep_water) ? mode1_accel_deep : mode == 0x81 ? mode1_accel_arc : mode1_accel);
        brake = read_f32(rdram, mode1_brake);
    } else if (load(rdram, r, cr::anim_id) == anim_squat) {
        accel = 0.0f;
        brake = read_f32(rdram, squat_brake);
        if (held(rdram, f, button_z)) f.speed = 0.0f;
    } else if (load(rdram, r, cr::link) != 0) {
        accel = 0.75f;
        brake = load(rdram, r, cr::type) == 0x13 ? 0.75f : 2.5f;
    } else if (load(rdram, r, cr::keep_knock) != 0) {
        f.speed = 0.0f;
        accel = 0.0f;
        brake = 2.0f;
    } else {
        accel = load(rdram, p, ps::stagger_timer) > 0 ? 4.0f : 1.0f;
        brake = 2.5f;
    }
    // Only the rates are replaced. A wanted speed set to 0 by the squat or knock case stays 0.
    if ((mode & 0x0F) != 1 && load(rdram, p, ps::wobble_timer) > 0) {
        accel = 1.0f;
        brake = 2.0f;
    }
    if (load(rdram, p, ps::special_mode) != 0) brake = 0.0f;
    ctx->f12.fl = f.speed;
    fn::char_move_speed_update(rdram, ctx, f.speed, into(r), accel, brake, left);
    fn::player_jump_control(rdram, ctx, into(r), ptr(f.pad));
}

// The order carries the frame's data. The heading is settled first, the speed is recorded and then
// limited, bank and turn use the results, and face turns the body after turn has moved the
// heading.
void normal_branch(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint16_t camera = camera_yaw(rdram);
    if (load(rdram, p, ps::scripted_control) != 0) {
        f.heading = load(rdram, r, cr::heading_target);
        f.speed = load(rdram, r, cr::speed_target);
    }
    if (f.speed > 0.0f) {
        uint16_t target = static_cast<uint16_t>(f.heading + camera);
        if (load(rdram, p, ps::locomotion_flags) & 2) {
            const uint16_t a = load(rdram, p, ps::snap_direction);
            // A target within an eighth of a turn of the snap direction takes that direction; one
            // as close to the opposite takes the opposite. With 0x4000 as the direction, 0x5000
            // becomes 0x4000 and 0xB000 becomes 0xC000. Targets nearer to a right angle stay free.
            if (((a - target + 0x2000) & 0xC000) == 0) target = a;
            if (((a - target + 0xA000) & 0xC000) == 0) target = a + 0x8000;
        }
        store(rdram, p, ps::action_heading, target);
        f.heading = static_cast<uint16_t>(target - camera);
    } else {
        store(rdram, p, ps::action_heading, load(rdram, r, cr::yaw));
    }
    if (swimming(rdram, r)) swim(rdram, ctx, f);
    else f.heading = static_cast<uint16_t>(f.heading + camera);
    write_u16(rdram, steer_yaw, f.heading);
    // Stored before the limits below, so bank_target works from the full wanted speed and not the
    // reduced one.
    store(rdram, r, cr::speed_target, f.speed);

    // A hover_mark of 0 means no limit, which is why it is tested first: multiplying by it would
    // stop the player.
    if (const uint8_t limit = load(rdram, r, cr::hover_mark)) f.speed *= static_cast<float>(limit) * read_f32(rdram, speed_limit_factor);
    if (load(rdram, r, cr::link) >= 100) f.speed *= read_f32(rdram, held_speed_factor);
    if (load(rdram, r, cr::landing_marker) != 0 || load(rdram, r, cr::motion_state) > 120) f.speed = 0.0f;
    fn::player_timers_tick(rdram, ctx, into(r));
    bank(rdram, f);
    turn(rdram, f);
    // The boost is cleared between turn, which uses it, and face, which may set one for later.
    // Clearing it after face would lose that one.
    store(rdram, p, ps::turn_boost, 0);
    const uint32_t left = face(rdram, ctx, f);
    // A fast body on the ground with much of its turn left gets a wanted speed of 0, so it slows
    // before setting off the new way.
    if (left >= 91 && load(rdram, r, cr::speed) > 12.0f && !swimming(rdram, r) && load(rdram, r, cr::motion_state) == 0)
        f.speed = 0.0f;
    if (load(rdram, r, cr::yaw) == load(rdram, r, cr::heading)) store(rdram, r, cr::turn_enable, 0);
    speed_update(rdram, ctx, f, left);
}

// Carries the character round hit_origin on a circle that widens as it rises, since the height is
// also passed as the radius. hit_origin holds x, z and then height. At 400 above it, the character
// is let go with a fixed upward speed.
void whirl(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    float h = load(rdram, r, cr::pos[1]) - read_f32(rdram, hit_origin + 8);
    if (h >= 400.0f) {
        store(rdram, r, cr::hold_flags, load(rdram, r, cr::hold_flags) & ~0x40);
        store(rdram, r, cr::speed, 30.0f);
        store(rdram, r, cr::speed_y, 90.0f);
        store(rdram, r, cr::gravity, 4.0f);
        return;
    }
    // Keeps the radius at 10 or more, also when the character is below the origin.
    h = std::max(h, 10.0f);
    // Adds 0x1400, about 28 degrees, for a step of 100.
    const uint16_t heading = static_cast<uint16_t>(load(rdram, r, cr::heading) + (motion::frame_step(rdram) * 0x1400) / 100);
    store(rdram, r, cr::heading, heading);
    store(rdram, r, cr::speed, 3.0f);
    store(rdram, r, cr::speed_y, h * read_f32(rdram, whirl_rise) + 6.0f);
    const Vec3 d = motion::yaw_vector(rdram, ctx, heading, h, 0.0f);
    store(rdram, p, ps::drift_target[0], read_f32(rdram, hit_origin) + d.x);
    store(rdram, p, ps::drift_target[1], read_f32(rdram, hit_origin + 4) + d.z);
    store(rdram, p, ps::drift_time, 2);
}

// Renews the hit immunity every frame it runs, then lets the stick steer the push. At a stick
// speed of 5 or less the push is left unchanged.
void thrown(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    store(rdram, r, cr::landing_recovery, 0);
    store(rdram, r, cr::hit_immunity, 90);
    if (load(rdram, r, cr::floor_dist) == 0.0f && load(rdram, r, cr::speed_y) < 24.0f) {
        store(rdram, r, cr::action_timer, 0);
        if (load(rdram, r, cr::hold_flags) & 0x20) store(rdram, p, ps::stagger_timer, 4000);
    }
    if (f.speed <= 5.0f) return;
    // normal_branch did not run on this frame, so the camera yaw still has to be added here.
    f.heading = static_cast<uint16_t>(f.heading + camera_yaw(rdram));
    store(rdram, r, cr::turn_enable, 1);
    fn::char_turn_towards(rdram, ctx, into(r), 6u, uint32_t{f.heading});
    const Vec3 d = motion::yaw_vector(rdram, ctx, f.heading, f.speed, 0.0f);
    const float k = read_f32(rdram, push_smoothing);
    // Moves the push a fraction k of the way to the stick's vector each frame, so steering builds
    // up gradually.
    store(rdram, r, cr::push_vel[0], load(rdram, r, cr::push_vel[0]) + (d.x - load(rdram, r, cr::push_vel[0])) * k);
    store(rdram, r, cr::heading, load(rdram, r, cr::yaw));
    store(rdram, r, cr::push_vel[1], load(rdram, r, cr::push_vel[1]) + (d.z - load(rdram, r, cr::push_vel[1])) * k);
}

// Runs while action_hold is not zero. A swimming body still gets its swim update, though the speed
// it returns is not used here.
void reaction_branch(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r;
    if (swimming(rdram, r)) swim_step(rdram, ctx, f);
    if (load(rdram, r, cr::action_hold) == 0xFF) return;
    fn::player_action_dispatch(rdram, ctx, into(r), uint32_t{pad_buttons(rdram, f)}, pressed(rdram),
                               load(rdram, r, cr::floor_dist), 0u);
    store(rdram, r, cr::aim_pitch, 0.0f);
    store(rdram, r, cr::landing_marker, 0);
    store(rdram, r, cr::landing_stance, 0);
    const uint16_t anim = load(rdram, r, cr::anim_id);
    if ((anim == anim_crumple_a || anim == anim_crumple_b) && load(rdram, r, cr::floor_dist) == 0.0f) {
        store(rdram, r, cr::speed_y, 0.0f);
        store(rdram, r, cr::gravity, 0.0f);
        store(rdram, r, cr::flags, load(rdram, r, cr::flags) | 0x01008000);
    }
    // A body that has nearly come to rest close to the floor moves on to step 3 with a timer of 1.
    // This is set before char_hold_step, so that call already works with the new step.
    if (!(load(rdram, r, cr::hold_flags) & 1) && load(rdram, r, cr::speed) < 2.0f && load(rdram, r, cr::action_hold) < 210 &&
        load(rdram, r, cr::floor_dist) < 10.0f && load(rdram, r, cr::speed_y) < 0.5f) {
        store(rdram, r, cr::action_hold, 1);
        store(rdram, r, cr::action_timer, 1);
        store(rdram, r, cr::action_step, 3);
    }
    fn::char_hold_step(rdram, ctx, into(r));
    // hold_flags is read again for each test, since whirl clears bit 0x40 itself. With both bits
    // set, both run, whirl first.
    if (load(rdram, r, cr::hold_flags) & 0x40) whirl(rdram, ctx, f);
    if (load(rdram, r, cr::hold_flags) & 0x80) thrown(rdram, ctx, f);
}

} // namespace

// action_hold alone chooses the branch: 0 gives the player normal control, and any other value
// hands the frame to the reaction.
void movement_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    if (load(rdram, f.r, cr::action_hold) == 0) normal_branch(rdram, ctx, f);
    else reaction_branch(rdram, ctx, f);
}

} // namespace control
} // namespace game
