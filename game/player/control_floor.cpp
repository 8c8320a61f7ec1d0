// Climbing, pushing and the floor: poles and ladders, pushing or turning
// other characters, ground alignment, drift and gravity, then the floor
// query, the wall and ledge probe, the bump rules of the path ride and of
// walking into a wall, the floor kind and the landing.
#include <algorithm>
#include <cmath>

#include "control_stages.h"
#include "game/collision/character_passes.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block2/death_explosion.h"
#include "game/behaviours/block2/special_items.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/motion.h"
#include "game/modes/scene_player.h"
#include "game/player/player_moves.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/collision/probe.h"
#include "game/collision/height_queries.h"
#include "game/hud/collision_probe.h"

namespace game {

namespace cf = character_frame;
using namespace player_control_data;

namespace control {
namespace {

inline constexpr uint16_t anim_pole_hang = 164, anim_pole_down = 362, anim_pole_up = 152;
inline constexpr uint16_t anim_ladder_still = 794, anim_ladder_top = 518, anim_ladder_up = 403, anim_ladder_down = 663;
inline constexpr uint16_t anim_climb_over = 610, anim_push = 24, anim_pull = 35, anim_turn_object = 122;
inline constexpr uint16_t anim_wall_bump = 122;
inline constexpr float no_ledge = -32768.0f;
inline constexpr uint8_t type_turned = 97, type_pulled = 52, type_heavy = 37, type_quiet = 23;

void pole(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    store(rdram, p, ps::air_mark, 0);
    store(rdram, r, cr::aim_pitch, 0.0f);
    store(rdram, r, cr::landing_marker, 255);
    store(rdram, r, cr::speed, load(rdram, r, cr::speed) * read_f32(rdram, pole_damping));
    store(rdram, r, cr::speed_y, 0.0f);
    store(rdram, r, cr::gravity, 0.0f);
    store(rdram, r, cr::motion_state, 1);
    int32_t s = 0, x = 0;
    if (camera_free(rdram, r) || load(rdram, r, cr::camera) == 0) {
        s = stick_y(rdram, f);
        x = stick_x(rdram, f);
    }
    uint16_t anim = anim_pole_hang;
    float rate = 40.0f;
    if (s < -40) s *= 2;
    else if (s < 0) anim = anim_pole_down, rate = static_cast<float>(-s);
    else if (s > 0) anim = anim_pole_up, rate = static_cast<float>(s);
    // A pole record the game data does not hand over leaves the hold where it is.
    if (const vaddr record = load(rdram, p, ps::pole); in_ram(record, 0x30)) {
        const float length = read_f32(rdram, record + 0x2C);
        float along = load(rdram, p, ps::pole_position) +
                      static_cast<float>(s) * (read_f32(rdram, pole_climb_rate) / length) * motion::frame_factor(rdram);
        if (along > 1.0f) along = 1.0f;
        store(rdram, p, ps::pole_position, along);
        if (along < 0.0f) {
            fn::rope_release(rdram, ctx, ptr(r));
            store(rdram, r, cr::gravity, 5.0f);
        }
    }
    store(rdram, r, cr::fall_start_y, load(rdram, r, cr::pos[1]));
    store(rdram, p, ps::pole_countdown, 8);
    const uint16_t yaw = static_cast<uint16_t>(load(rdram, r, cr::heading) + (x * motion::frame_step(rdram)) / 5);
    store(rdram, r, cr::heading, yaw);
    store(rdram, r, cr::yaw, yaw);
    store(rdram, r, cr::heading_target, yaw);
    motion::set_animation(rdram, ctx, r, anim, rate * read_f32(rdram, pole_anim_rate), 6.0f);
}

// The stick of a ladder climb: forced up while the climb-in frames last.
int32_t ladder_stick(uint8_t* rdram, const ControlFrame& f, bool count) {
    const uint8_t forced = load(rdram, f.p, ps::forced_climb);
    if (forced == 0) return stick_y(rdram, f);
    if (count) store(rdram, f.p, ps::forced_climb, forced - 1);
    return 60;
}

void ladder_move(uint8_t* rdram, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const vaddr e = ladder_entity(rdram, load(rdram, p, ps::ladder));
    if (e == 0) return;
    if (load(rdram, r, cr::water) != 0 && load(rdram, r, cr::pos[1]) < load(rdram, r, cr::water_y))
        store(rdram, p, ps::forced_climb, 8);
    const int32_t s = ladder_stick(rdram, f, true);
    store(rdram, p, ps::drift_target[0], static_cast<float>(read_s16(rdram, e)));
    store(rdram, p, ps::drift_target[1], static_cast<float>(read_s16(rdram, e + 4)));
    store(rdram, p, ps::drift_time, 10);
    store(rdram, p, ps::air_mark, 0);
    store(rdram, r, cr::speed, 0.0f);
    store(rdram, r, cr::aim_pitch, 0.0f);
    store(rdram, r, cr::landing_marker, 255);
    store(rdram, r, cr::gravity, 0.0f);
    store(rdram, r, cr::motion_state, 1);
    store(rdram, r, cr::turn_enable, 1);
    store(rdram, r, cr::heading, trunc_w_s(read_f32(rdram, e + 0x10) * read_f32(rdram, ladder_angle_units)) - 0x4000);
    store(rdram, r, cr::speed_y, load(rdram, p, ps::ladder_still) ? 0.0f : static_cast<float>(s) * read_f32(rdram, ladder_climb_speed));
    store(rdram, r, cr::fall_start_y, load(rdram, r, cr::pos[1]));
    store(rdram, p, ps::pole_countdown, 8);
}

void drift(uint8_t* rdram, vaddr r, vaddr p) {
    const int32_t time = static_cast<int8_t>(load(rdram, p, ps::drift_time));
    if (time <= 0) return;
    store(rdram, p, ps::drift_time, time - read_u8(rdram, cf::frame_ticks8));
    for (uint32_t axis = 0; axis < 2; axis++) {
        const float x = load(rdram, r, cr::pos[2 * axis]);
        store(rdram, r, cr::pos[2 * axis], x + (load(rdram, p, ps::drift_target[axis]) - x) * read_f32(rdram, drift_smoothing + 4 * axis));
    }
}

void push(uint8_t* rdram, recomp_context* ctx, ControlFrame& f, vaddr o) {
    const vaddr r = f.r, p = f.p;
    const uint8_t type = load(rdram, o, cr::type);
    if (type == type_turned) {
        if (load(rdram, r, cr::anim_id) != anim_turn_object) return;
        const uint16_t a = load(rdram, o, cr::yaw);
        const uint16_t q = (load(rdram, r, cr::heading) - a + 0x2000) & 0xC000;
        if (!(q & 0x4000)) return;
        store(rdram, o, cr::move_script, 0);
        store(rdram, o, cr::default_key, 2);
        store(rdram, o, cr::heading, a + q);
        store(rdram, r, cr::heading, a + q);
        store(rdram, p, ps::turn_boost, 1);
        store(rdram, r, cr::aim_pitch, load(rdram, r, cr::aim_pitch) * read_f32(rdram, turn_object_bank));
        return;
    }
    const float k = static_cast<float>(2 * load(rdram, o, cr::bounds_radius)) -
                    std::min(30.0f, std::fabs(load(rdram, r, cr::pos[1]) - load(rdram, o, cr::pos[1])));
    store(rdram, r, cr::aim_pitch, load(rdram, r, cr::aim_pitch) * read_f32(rdram, push_bank));
    store(rdram, r, cr::speed, load(rdram, o, cr::speed_target));
    store(rdram, p, ps::turn_boost,
          truncation_to_unsigned((32.0f - std::max(load(rdram, o, cr::speed_target), load(rdram, o, cr::speed))) * 0.125f));
    float pull = read_f32(rdram, push_pull);
    bool follow = true;
    f.request = anim_push;
    if (type == type_pulled) {
        follow = load(rdram, o, cr::shape_selector) == 1;
        f.request = anim_pull;
        store(rdram, p, ps::turn_boost, 2);
        pull = read_f32(rdram, load(rdram, r, cr::speed) > 5.0f ? pull_fast : pull_slow);
    }
    if (f.request != load(rdram, r, cr::anim_id) && type != type_quiet) {
        write_u32(rdram, cf::current_command_word, 0xFF08012B);
        fn::char_effect_cue_300_1800(rdram, ctx, 0);
    }
    const int16_t floor = load(rdram, o, cr::fixed_floor);
    const float u = floor != 0 ? static_cast<float>(floor) * read_f32(rdram, pushed_floor_scale) : read_f32(rdram, push_speed);
    if (follow) {
        const Vec3 d = motion::yaw_vector(rdram, ctx, load(rdram, r, cr::heading), k, 0.0f);
        const float x = load(rdram, r, cr::pos[0]), z = load(rdram, r, cr::pos[2]);
        store(rdram, r, cr::pos[0], x + ((load(rdram, o, cr::pos[0]) - d.x) + load(rdram, o, cr::pitch_rate) - x) * pull);
        store(rdram, r, cr::pos[2], z + ((load(rdram, o, cr::pos[2]) - d.z) + read_f32(rdram, o + 0x148) - z) * pull);
        store(rdram, o, cr::heading, load(rdram, r, cr::heading));
    }
    store(rdram, o, cr::turn_step_state, 1);
    float target = load(rdram, r, cr::speed_target) * u, rise = 0.5f;
    if (type == type_heavy) {
        target = load(rdram, r, cr::speed_target) * read_f32(rdram, push_speed_37);
        store(rdram, r, cr::speed, load(rdram, r, cr::speed) + 2.0f);
        store(rdram, p, ps::turn_boost, load(rdram, p, ps::turn_boost) + 3);
        rise = 1.0f;
    }
    if (type == type_pulled) store(rdram, r, cr::speed, load(rdram, o, cr::speed));
    else if (load(rdram, o, cr::speed) < target)
        store(rdram, o, cr::speed, load(rdram, o, cr::speed) + rise * read_f32(rdram, cf::frame_time));
}

void contact(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint8_t c = read_u8(rdram, motion_data::touch_pusher_slot);
    if (c == 0 || load(rdram, p, ps::wobble_timer) > 0 || load(rdram, r, cr::link) != 0) return;
    const vaddr o = character_of_slot(c);
    const uint16_t towards = motion::yaw_from_delta(rdram, ctx, load(rdram, o, cr::pos[0]) - load(rdram, r, cr::pos[0]),
                                                    load(rdram, r, cr::pos[2]) - load(rdram, o, cr::pos[2]));
    if (load(rdram, r, cr::floor_dist) == 0.0f && f.speed > 15.0f &&
        ((read_u16(rdram, steer_yaw) - towards - 0x4000) & 0x8000))
        push(rdram, ctx, f, o);
}

float floor_query(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr floor, float top, bool try_triangle, float query_arg) {
    const float x = load(rdram, r, cr::pos[0]), y = load(rdram, r, cr::pos[1]), z = load(rdram, r, cr::pos[2]);
    bool found = false;
    if (try_triangle)
        found = fn::col_tri_height_at(rdram, ctx, x, z, ptr(load(rdram, r, cr::floor_tri)), ptr(r + cr::floor_probe),
                                      into(floor)) != 0;
    if (!found)
        fn::col_find_floor(rdram, ctx, into(r + cr::floor_tri), into(r + cr::floor_probe), into(floor),
                           into(r + cr::water_y), into(r + cr::floor_word), into(r + cr::floor_set), x, y, z, top, 0u,
                           into(r), query_arg, y, load(rdram, r, cr::flags) & 0x04000000);
    const float lowest = static_cast<float>(read_s16(rdram, r + 0x120));
    if (load(rdram, r, cr::water_y) < lowest) store(rdram, r, cr::water_y, lowest);
    return read_f32(rdram, floor);
}

void ride_bump(uint8_t* rdram, recomp_context* ctx, ControlFrame& f, uint16_t w, uint16_t d) {
    const vaddr r = f.r, p = f.p;
    const uint16_t u = d - 0x8000;
    const uint16_t v = (u & 0x8000) ? (u >> 2) + 0x9800 : (u >> 2) + 0x2800;
    store(rdram, r, cr::heading, w - v);
    if (load(rdram, p, ps::bump_cooldown) <= 0) {
        const uint8_t life = load(rdram, r, cr::life);
        if (life == 1 || (d > 0x5E00 && d < 0xA200)) {
            store(rdram, r, cr::life, 0);
            fn::char_death_explosion(rdram, ctx, into(r), 255u, 1u);
            die(rdram, ctx, r, 8);
        } else if (life != 0) {
            if (read_u8(rdram, cf::multiplayer_active) == 0) {
                write_u32(rdram, cf::current_command_word, 0xFF0201D6);
                fn::char_effect_cue_700_4000(rdram, ctx, 0);
            }
            store(rdram, r, cr::life, life - 1);
        }
        store(rdram, p, ps::bump_cooldown, 20);
    }
    if (load(rdram, r, cr::speed) > 30.0f) {
        store(rdram, r, cr::landing_marker, 12);
        store(rdram, r, cr::speed, load(rdram, r, cr::speed) * read_f32(rdram, ride_bump_damping));
    }
    if (load(rdram, r, cr::life) != 0 && fn::sound_character_voice_active(rdram, ctx, into(r)) == 0) {
        write_u32(rdram, cf::current_command_word, 0xFF08030A);
        fn::char_voice_cue_300_1800(rdram, ctx, 0);
    }
}

void wall_bump(uint8_t* rdram, ControlFrame& f, uint16_t w, uint16_t d) {
    const vaddr r = f.r, p = f.p;
    const bool head_on = d > 0x5E00 && d < 0xA200;
    if (load(rdram, r, cr::floor_dist) > 60.0f) {
        if (head_on) store(rdram, r, cr::speed, std::min(load(rdram, r, cr::speed), 14.0f));
        return;
    }
    if (load(rdram, p, ps::slide_state) != 0 || load(rdram, p, ps::strafed) != 0 || load(rdram, r, cr::link) != 0 || !head_on) return;
    const float v = load(rdram, r, cr::speed);
    if (v <= 10.0f && (load(rdram, p, ps::sneaking) != 0 || v <= 2.0f)) return;
    store(rdram, r, cr::speed, std::min(v, 14.0f));
    if (load(rdram, p, ps::movement_mode) == 0 && load(rdram, p, ps::action_phase) == 0) f.request = anim_wall_bump;
    if (load(rdram, r, cr::motion_state) == 0 && load(rdram, r, cr::landing_stance) == 0)
        store(rdram, r, cr::facing, static_cast<float>(int32_t{w} - 0x4000) * 0.0054931640625f);
}

bool probe_skipped(uint8_t* rdram, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    if (!(load(rdram, r, cr::flags) & 4) || load(rdram, p, ps::pole_countdown) > 0 || load(rdram, p, ps::dive_state) != 0 ||
        load(rdram, r, cr::ledge_state) != 0 || load(rdram, r, cr::owner) != 0)
        return true;
    if (load(rdram, p, ps::scripted_control) == 0) return false;
    for (uint32_t axis = 0; axis < 3; axis++) {
        if (load(rdram, r, cr::pos[axis]) != load(rdram, r, cr::prev_pos[axis])) return false;
    }
    return true;
}

void ride_floor(uint8_t* rdram, recomp_context* ctx, ControlFrame& f, float floor) {
    const vaddr r = f.r, p = f.p;
    if (floor == read_f32(rdram, no_floor)) {
        store(rdram, r, cr::life, 0);
        fn::char_death_explosion(rdram, ctx, into(r), 255u, 1u);
        die(rdram, ctx, r, 8);
    }
    if (load(rdram, p, ps::boost_timer) <= 0) fn::char_ride_bob(rdram, ctx, into(r));
    store(rdram, r, cr::draw_offset, 30);
    store(rdram, r, cr::sink_target, 30);
    const uint16_t timer = load(rdram, p, ps::ride_timer);
    const uint32_t ticks = read_u32(rdram, cf::frame_ticks);
    if (timer > ticks) {
        store(rdram, p, ps::ride_timer, load(rdram, r, cr::life) == 0 ? 0 : timer - ticks);
        store(rdram, r, cr::speed, 254.0f);
    } else {
        store(rdram, p, ps::ride_timer, 0);
    }
    if ((load(rdram, p, ps::pressed_buttons) & button_z) && load(rdram, r, cr::life) != 0)
        fn::player_special_action_effect(rdram, ctx, into(r), uint32_t{load(rdram, p, ps::trigger[1]) & 0x7Fu});
}

void floor_and_walls(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr floor_out = frame.at(0x38);
    write_f32(rdram, floor_out, 0.0f);
    fn::char_zone_bounds(rdram, ctx, into(r), uint32_t{load(rdram, r, cr::placement_byte)});
    const float top = (load(rdram, r, cr::state_flags) & 0x100000) ? read_f32(rdram, raised_probe_top) : load(rdram, r, cr::prev_pos[1]);
    const bool remembered = load(rdram, r, cr::flags) & 2;
    const bool shortcut = load(rdram, r, cr::water_y) == read_f32(rdram, shortcut_water) && remembered;
    float floor = floor_query(rdram, ctx, r, floor_out, top, shortcut, read_f32(rdram, floor_query_arg));
    float margin = load(rdram, r, cr::pos[1]) < floor ? 30.0f : 15.0f;

    const float x = load(rdram, r, cr::pos[0]), z = load(rdram, r, cr::pos[2]);
    if (probe_skipped(rdram, f)) {
        write_f32(rdram, ledge_height_front, no_ledge);
        write_f32(rdram, ledge_height_back, no_ledge);
    } else {
        if (load(rdram, r, cr::flags) & 0x08000000) write_u8(rdram, col_wall_slope_push, 1);
        if (load(rdram, p, ps::movement_mode) == 2) write_u8(rdram, col_wall_no_clamp, 1);
        fn::char_col_probe_sets(rdram, ctx, load(rdram, r, cr::prev_pos[0]), load(rdram, r, cr::prev_pos[1]),
                                load(rdram, r, cr::prev_pos[2]), into(r), 1u, 1u);
        write_u8(rdram, col_wall_slope_push, 0);
        write_u8(rdram, col_wall_no_clamp, 0);
    }
    if (load(rdram, r, cr::pos[0]) != x || load(rdram, r, cr::pos[2]) != z) {
        store(rdram, r, cr::state_flags, load(rdram, r, cr::state_flags) | 0x10000);
        const float sc = read_f32(rdram, shortcut_floor);
        const bool retry_shortcut = load(rdram, r, cr::water_y) == sc && floor == sc && remembered;
        const float arg = read_f32(rdram, retry_shortcut ? floor_query_arg_retry : shortcut_floor);
        floor = floor_query(rdram, ctx, r, floor_out, top, retry_shortcut, arg);
        const uint16_t w = motion::yaw_from_delta(rdram, ctx, load(rdram, r, cr::pos[0]) - f.x0, f.z0 - load(rdram, r, cr::pos[2]));
        const uint16_t d = load(rdram, r, cr::heading) - w;
        if (load(rdram, p, ps::movement_mode) == 2) {
            if (d > 0x1E00 && d < 0xE200) ride_bump(rdram, ctx, f, w, d);
        } else if (load(rdram, r, cr::water) == 0) {
            wall_bump(rdram, f, w, d);
        }
    }
    uint8_t kind = (load(rdram, r, cr::floor_word) >> 28) & 7;
    write_u8(rdram, frame_pass_data::floor_kind, kind == 7 ? 0 : kind);
    store(rdram, r, cr::floor_y, floor);
    store(rdram, p, ps::deep_water, 0);

    const uint8_t mode = load(rdram, p, ps::movement_mode);
    if (mode == 1) {
        if (load(rdram, r, cr::gravity) < 1.0f) store(rdram, r, cr::gravity, 5.0f);
        if (floor + 45.0f < load(rdram, r, cr::water_y)) {
            store(rdram, p, ps::deep_water, 1);
            margin = 0.0f;
        }
    } else if (mode == 2) {
        ride_floor(rdram, ctx, f, floor);
    }
    if (load(rdram, r, cr::pos[1]) < floor + margin && load(rdram, r, cr::speed_y) < 0.0f &&
        (margin > 20.0f || load(rdram, r, cr::floor_dist) == 0.0f))
        store(rdram, r, cr::pos[1], floor - 1.0f);
    const vaddr landing = mode == 2 || load(rdram, p, ps::special_mode) != 0 ? fn::char_landing.address : fn::player_landing.address;
    call_address(rdram, ctx, landing, r, float_bits(load(rdram, r, cr::floor_y)));
}

void ladder_animation(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    store(rdram, r, cr::pitch, 0.0f);
    const vaddr e = ladder_entity(rdram, load(rdram, p, ps::ladder));
    if (load(rdram, r, cr::action_hold) == 0 && camera_free(rdram, r) && e != 0) {
        const int32_t s = ladder_stick(rdram, f, false);
        float rate = static_cast<float>(s) * read_f32(rdram, ladder_anim_rate);
        store(rdram, r, cr::fall_start_y, load(rdram, r, cr::pos[1]));
        const float bottom = static_cast<float>(read_s16(rdram, e + 2));
        const float top = bottom + static_cast<float>(read_s16(rdram, e + 8));
        const float y = load(rdram, r, cr::pos[1]);
        uint16_t anim;
        if (load(rdram, p, ps::ladder_still) != 0) {
            rate = 1.0f;
            store(rdram, r, cr::landing_stance, 255);
            store(rdram, r, cr::landing_marker, 12);
            store(rdram, r, cr::landing_flags, load(rdram, r, cr::landing_flags) | 0x20);
            anim = anim_ladder_still;
        } else {
            if (y >= top && s >= 0) {
                anim = anim_ladder_top;
                rate = 1.0f;
            } else {
                anim = s >= 0 ? anim_ladder_up : anim_ladder_down;
                rate = -rate;
            }
            const uint32_t floor_type = read_u32(rdram, control_data::current_room) == 0x23 ? 9 : 3;
            store(rdram, r, cr::floor_word, (load(rdram, r, cr::floor_word) & ~0x1Fu) | floor_type);
            const uint8_t ladder = load(rdram, p, ps::ladder);
            if (y >= top - 80.0f) {
                if (!(ladder & 0x80)) {
                    store(rdram, r, cr::ledge_state, 2);
                    anim = anim_climb_over;
                    rate = 3.0f;
                    store(rdram, p, ps::ladder, 0);
                } else if (y >= top) {
                    anim = anim_ladder_top;
                    rate = 1.0f;
                    store(rdram, r, cr::speed_y, 0.0f);
                    store(rdram, r, cr::pos[1], top);
                }
            } else if (y < bottom) {
                store(rdram, r, cr::landing_marker, 0);
                store(rdram, p, ps::ladder, 0);
                store(rdram, r, cr::gravity, 4.0f);
            }
            if (load(rdram, p, ps::ladder) == 0 && load(rdram, r, cr::water) != 0) store(rdram, r, cr::gravity, 0.0f);
        }
        motion::set_animation(rdram, ctx, r, anim, rate, 6.0f);
    }
    if (load(rdram, r, cr::floor_dist) == 0.0f && load(rdram, p, ps::ladder_still) == 0) {
        store(rdram, p, ps::ladder, 0);
        store(rdram, r, cr::landing_marker, 6);
        store(rdram, r, cr::gravity, 4.0f);
    }
}

} // namespace

void floor_stage(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const bool free = load(rdram, r, cr::action_hold) == 0;
    if (load(rdram, p, ps::on_pole) != 0 && free) pole(rdram, ctx, f);
    if (load(rdram, p, ps::ladder) != 0 && free && camera_free(rdram, r)) ladder_move(rdram, f);
    if (load(rdram, p, ps::dive_state) == 0) {
        fn::char_ground_align(rdram, ctx, into(r));
        drift(rdram, r, p);
        fn::scene_char_place(rdram, ctx, into(r), 0u, 0xFFFFFFFFu);
        fn::char_apply_gravity(rdram, ctx, into(r));
        fn::char_collide_chars(rdram, ctx, into(r), uint32_t{read_u8(rdram, character_data::current_slot)});
        contact(rdram, ctx, f);
        if (read_u8(rdram, cf::multiplayer_active) != 0 && read_u32(rdram, motion_data::touch_mask) != 0 &&
            load(rdram, p, ps::contact_hook) != 0)
            fn::players_contact_react(rdram, ctx, ptr(r));
    }
    // The yaw and the quarter turn are summed as words, not wrapped: 90 to
    // 450 degrees (and the wall's direction less a quarter turn, -90 to 270).
    store(rdram, r, cr::facing, static_cast<float>(int32_t{load(rdram, r, cr::yaw)} + 0x4000) * 0.0054931640625f);
    fn::scene_char_place(rdram, ctx, into(r), 0u, 0xFFFFFFFFu);
    f.x0 = load(rdram, r, cr::pos[0]);
    f.z0 = load(rdram, r, cr::pos[2]);
    if (load(rdram, r, cr::flags) & 0x8000) return;
    floor_and_walls(rdram, ctx, f);
    if (load(rdram, p, ps::ladder) != 0) ladder_animation(rdram, ctx, f);
}

} // namespace control
} // namespace game
