// Hovering characters: a target height from the room path, a followed
// character or an explicit height, capped by the path's ceiling; a spring
// towards it (or the riding bob when a player steers), the climb's tilt,
// the move program, the step, the turn lean and the death check.
#include <algorithm>
#include <cmath>

#include "game/characters/character_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/behaviours/block2/special_items.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "motion_calls.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace kinds_data;

namespace {

// A kind_factor of 255 is a marker and not a spring strength, so the strongest real spring is 254.
inline constexpr uint8_t steered = 255;
inline constexpr uint16_t special_ready = 0x2000;
inline constexpr uint32_t hovering_flag = 0x10000;

// With none, the spring acts on every update. With approach, the distance to the target is tested
// first, and arrived switches the spring off for that update.
enum class Approach { none, approach, arrived };

// The heights of the character's room path: its ceiling (the first point)
// and its current waypoint. A character without a path list keeps its height.
struct PathHeights {
    float ceiling, waypoint;
};
// Points are 8 bytes each with a signed 16-bit height at offset 2. Point 0 is the ceiling, so
// path_index counts from point 1: an index of 2 gives offset 24 and a height read at byte 26.
PathHeights path_heights(uint8_t* rdram, vaddr c) {
    const float y = load(rdram, c, cr::pos[1]);
    const vaddr table = read_u32(rdram, room_paths);
    const uint8_t placement = load(rdram, c, cr::placement);
    // An infinite ceiling makes the later std::min a no-op, and the character's own height as
    // waypoint leaves nothing to climb.
    if (!in_ram(table + 4u * placement, 4)) return {INFINITY, y};
    const vaddr points = read_u32(rdram, table + 4u * placement);
    const uint32_t waypoint = 8u * (load(rdram, c, cr::path_index) + 1u);
    // The range runs to the end of the waypoint's point, so it covers the ceiling point as well.
    if (!in_ram(points, waypoint + 8)) return {INFINITY, y};
    return {static_cast<float>(read_s16(rdram, points + 2)), static_cast<float>(read_s16(rdram, points + waypoint + 2))};
}

float y_of_slot(uint8_t* rdram, uint32_t slot) { return load(rdram, character_of_slot(slot), cr::pos[1]); }

void steered_hover(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    const bool alive = load(rdram, c, cr::life) != 0;
    // Without a player state only the bob and the tilt below are done.
    if (const vaddr p = load(rdram, c, cr::player_state)) {
        const uint32_t ticks = read_u32(rdram, cf::frame_ticks);
        // The strict comparison keeps the unsigned subtraction from wrapping. With 2 ticks a timer
        // of 5 drops to 3 and the speed is held at 254; a timer of 2 goes straight to 0 and the
        // speed is left alone.
        if (const uint16_t boost = load(rdram, p, ps::ride_timer); ticks < boost) {
            store(rdram, p, ps::ride_timer, boost - ticks);
            if (alive) store(rdram, c, cr::speed, 254.0f);
        } else {
            store(rdram, p, ps::ride_timer, 0);
        }
        if ((load(rdram, p, ps::pressed_buttons) & special_ready) && alive)
            fn::player_special_action_effect(rdram, ctx, into(c), load(rdram, p, ps::trigger[1]) & 0x7Fu);
    }
    fn::char_ride_bob(rdram, ctx, into(c));
    const float pitch = load(rdram, c, cr::pitch);
    // The nose tips against the vertical speed, limited on one side only: a speed_y of -12 aims at
    // 12, -50 aims at 30, and +50 aims at -50.
    const float target = std::min(-load(rdram, c, cr::speed_y), 30.0f);
    store(rdram, c, cr::pitch, pitch + (target - pitch) * read_f32(rdram, hover_steered_blend));
}

} // namespace

void char_update_hover(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Taken before the move program and the step can turn the character, because char_turn_step
    // needs the heading the update began with.
    const uint16_t start_heading = load(rdram, c, cr::heading);
    const float climb = load(rdram, c, cr::climb_rate);
    const PathHeights path = path_heights(rdram, c);
    const uint8_t type = load(rdram, c, cr::type);
    bool turns = true;
    Approach approach = Approach::none;

    // owner holds a slot plus one, with 0 for none, hence the subtraction. The height above the
    // carrier grows with the carrier's scale: at scale_y 0.5 it is 142 units.
    if (type == 79 && load(rdram, c, cr::owner) != 0 && load(rdram, c, cr::joints) != 0) {
        const vaddr carrier = character_of_slot(load(rdram, c, cr::owner) - 1u);
        store(rdram, c, cr::pos[1], load(rdram, carrier, cr::pos[1]) + load(rdram, carrier, cr::scale_y) * 284.0f);
    }
    store(rdram, c, cr::flags, load(rdram, c, cr::flags) | hovering_flag);
    store(rdram, c, cr::turn_enable, 10);

    // This one is a plain slot number, unlike owner and target, which are stored one higher.
    const uint8_t followed = load(rdram, c, cr::target_slot);
    const int16_t explicit_height = load(rdram, c, cr::fixed_floor);
    const uint8_t mode = load(rdram, c, cr::move_mode);
    // Later lines override earlier ones, and an explicit height of 0 means none is given. With a
    // followed character at 200, type 10 aims at 280, a nonzero fixed_floor replaces that, and
    // move mode 14 or 3 replaces both with 160.
    float target = type == 10 ? y_of_slot(rdram, followed) + 80.0f : path.waypoint;
    if (explicit_height != 0) target = explicit_height;
    if (mode == 14 || mode == 3) target = y_of_slot(rdram, followed) - 40.0f;

    if (type == 79 || type == 131) {
        // Here the pitch follows the direction of flight. yaw_from_delta gives a 16-bit angle,
        // 65536 to the full circle, so 16384 becomes -90 degrees. Clearing turns keeps the climb
        // tilt from overwriting this pitch and also skips char_turn_step.
        if (load(rdram, c, cr::shape_selector) == 1) {
            turns = false;
            const uint16_t path_yaw = motion::yaw_from_delta(rdram, ctx, load(rdram, c, cr::speed), load(rdram, c, cr::speed_y));
            store(rdram, c, cr::pitch, static_cast<float>(path_yaw) * (-360.0f / 65536.0f));
        } else {
            approach = Approach::approach;
            const uint8_t related = load(rdram, c, cr::target);
            // target is a slot plus one as well; the tilt is scaled down only when that slot holds
            // a character that is not a player.
            if (related != 0 && load(rdram, character_of_slot(related - 1u), cr::player) == cr::not_a_player)
                store(rdram, c, cr::pitch, load(rdram, c, cr::pitch) * read_f32(rdram, hover_carried_tilt));
        }
    }
    if (type == 8) {
        // For type 8 the explicit height wins even in modes 14 and 3, the reverse of the order
        // above, and the path's waypoint is not used.
        target = explicit_height != 0 ? explicit_height : y_of_slot(rdram, followed) - 40.0f;
        // Only upward speed is damped, so a character above the ceiling can still sink at its
        // normal rate.
        if (load(rdram, c, cr::pos[1]) > path.ceiling && load(rdram, c, cr::speed_y) > 0.0f)
            store(rdram, c, cr::speed_y, load(rdram, c, cr::speed_y) * read_f32(rdram, hover_ceiling_damping));
        if (mode != 3) approach = Approach::approach;
    }
    // Capped after every choice has been made, so no source of the target can get past the
    // ceiling.
    target = std::min(target, path.ceiling);

    const float y = load(rdram, c, cr::pos[1]);
    if (approach == Approach::approach) {
        // The reach is the distance covered at full climb rate in this frame. With a climb rate of
        // 10 and a frame time of 2 it is 20: a gap of 15 snaps, a gap of exactly 20 does not.
        // Vertical speed and gravity are zeroed so that the step below does not carry the
        // character off the height again.
        const float reach = climb * read_f32(rdram, cf::frame_time);
        if (target - y > -reach && target - y < reach) {
            approach = Approach::arrived;
            store(rdram, c, cr::speed_y, 0.0f);
            store(rdram, c, cr::gravity, 0.0f);
            store(rdram, c, cr::pos[1], y + (target - y) * read_f32(rdram, hover_snap));
        }
    }

    // 255 hands the height to the player's steering, 0 leaves the vertical speed without a spring,
    // and other values scale the spring.
    const uint8_t spring = load(rdram, c, cr::kind_factor);
    if (spring == steered) {
        steered_hover(rdram, ctx, c);
    } else {
        if (approach != Approach::arrived && spring != 0) {
            const float k = static_cast<float>(spring) * read_f32(rdram, hover_spring);
            // Strength and climb rate are passed with both signs, so rising and falling are
            // bounded alike.
            fn::char_clamp_motion(rdram, ctx, into(c), target, k, target, -k, climb, -climb);
        }
        if (turns && type != 73 && !(load(rdram, c, cr::move_flags) & 0x8)) {
            const float pitch = load(rdram, c, cr::pitch);
            // The tilt closes a fraction of the gap to -2.5 times the vertical speed: at a speed_y
            // of 4 it heads for -10.
            store(rdram, c, cr::pitch,
                  pitch + (load(rdram, c, cr::speed_y) * -2.5f - pitch) * read_f32(rdram, hover_climb_blend));
        }
    }

    // While action_hold is set the hold step replaces the move program; the two never run in the
    // same update.
    if (load(rdram, c, cr::action_hold) != 0) fn::char_hold_step(rdram, ctx, into(c));
    else fn::char_run_move(rdram, ctx, into(c));
    // Derived from yaw after the move has run, so that it matches any turn made there.
    store(rdram, c, cr::facing, angle::facing_degrees_signed(load(rdram, c, cr::yaw)));
    fn::char_step(rdram, ctx, into(c));
    if (turns) fn::char_turn_step(rdram, ctx, into(c), start_heading);
    if (type == 158) store(rdram, c, cr::held, 0);
    // In multiplayer the slots below match_players skip char_check_dead through the short circuit
    // and are always placed. The others are placed only when the check returns 0.
    const bool match_player = read_u8(rdram, cf::multiplayer_active) != 0 &&
                              static_cast<int32_t>(slot_of_character(c)) < read_s8(rdram, match_players);
    if (match_player || fn::char_check_dead(rdram, ctx, into(c)) == 0)
        fn::scene_char_place(rdram, ctx, into(c), 0u, 0xFFFFFFFFu);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_update_hover, 0x150528C8, 0),
};
} // namespace
// The extern gives this const table external linkage, so that other files can refer to it.
extern const FunctionTable hover_functions{functions};

} // namespace game
