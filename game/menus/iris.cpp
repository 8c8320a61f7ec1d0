/*
 * Runs a round mask for each view, whose closure goes from 0, fully open, to 1, fully closed.
 * iris_wipe_update is the per-frame step: a view with its death flag set follows the phases in its
 * player's PlayerState, one with an iris-in state follows that, and any other just moves at its
 * speed until it meets an end. The other entry points start, stop or preset these motions by
 * writing the same per-view arrays in game memory. The circle's centre is kept as an offset in
 * pixels, which the iris-in moves after the character.
 */
#include "game/menus/iris.h"

#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/kernel/scheduler.h"
#include "game/menus/screen_fades.h"
#include "game/player/player_state.h"
#include "game/kit.h"

namespace game {

namespace {

namespace vr = viewport_record;

// Bytes 0x800BE616 (the room is a multiplayer room) and 0x800BE9B4 (not 0
// on the frames right after a room change).
constexpr vaddr multiplayer_room = 0x800BE616;
constexpr vaddr room_change_flag = 0x800BE9B4;

// Death phases of a player's PlayerState that the iris moves on.
enum DeathPhase : uint8_t {
    // Values of the PlayerState's death phase byte. death_step moves 3 to 4 to 5, 6 to 7 and 8 to
    // 9; it doesn't leave 5, 7 or 9 by itself.
    closing = 3,
    wobbling = 4,
    holding = 5,
    closing_further = 6,
    held_further = 7,
    closing_fully = 8,
    black = 9,
};

// Iris-in states.
enum InState : uint8_t { none = 0, opening = 1, wobble = 2, hold = 3, opening_fully = 4 };

constexpr uint8_t wobble_ticks = 30;

// Closure and speed are one float per view, the centre two; the flags, states and wobble counters
// are single bytes per view.
vaddr closure_at(uint32_t v) { return iris_state::closure + 4 * v; }
vaddr speed_at(uint32_t v) { return iris_state::speed + 4 * v; }
vaddr centre_at(uint32_t v) { return iris_state::centre + 8 * v; }

void set_centre(uint8_t* rdram, uint32_t v, float x, float y) {
    write_f32(rdram, centre_at(v), x);
    write_f32(rdram, centre_at(v) + 4, y);
}

float data(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The called routine leaves its result in register f0, which must be read before another call can
// overwrite it.
float byte_sine(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    fn::byte_angle_sinf(rdram, ctx, angle & 0xFF);
    return ctx->f0.fl;
}

// The wobble shared by the death iris and the iris-in: the tick count runs
// down by ticks, the phase moves by step per tick, and the closure swings
// about rest by an amplitude that shrinks over the last 30 ticks.
void swing(uint8_t* rdram, recomp_context* ctx, uint32_t v, float rest, int32_t ticks, int32_t step) {
    // With 30 ticks left and 2 passed, 28 remain and the amplitude is 28/30 of full. At 0 the
    // closure is exactly rest, and the caller's next step sees the 0 and ends the wobble.
    const vaddr frames_at = iris_state::wobble_frames + v, angle_at = iris_state::wobble_angle + v;
    const int32_t left = read_u8(rdram, frames_at);
    const int32_t frames = left > ticks ? left - ticks : 0;
    write_u8(rdram, frames_at, static_cast<uint8_t>(frames));
    // The byte wraps, so a negative step works as well: from 0, two ticks of -20 give 216.
    const uint8_t angle = static_cast<uint8_t>(read_u8(rdram, angle_at) + step * ticks);
    write_u8(rdram, angle_at, angle);
    const float full = data(rdram, iris_data::wobble_amplitude);
    const float amplitude = frames < wobble_ticks ? static_cast<float>(frames) * full / 30.0f : full;
    write_f32(rdram, closure_at(v), rest + amplitude * byte_sine(rdram, ctx, angle));
}

// The caller has already added speed to the closure, so the stops are tested against this frame's
// value. layout picks the stops for the number of views.
void death_step(uint8_t* rdram, recomp_context* ctx, uint32_t v, uint32_t layout, int32_t ticks) {
    const vaddr state = read_u32(rdram, character_of_slot(v) + character_record::player_state);
    if (state == 0) {
        // Without a PlayerState there are no phases to follow, so the view is simply held closed.
        write_f32(rdram, closure_at(v), 1.0f);
        return;
    }
    const vaddr phase_at = state + player_state::death_phase;
    const float first = data(rdram, iris_data::first_stop + 4 * layout);
    const float second = data(rdram, iris_data::second_stop + 4 * layout);
    const float closure = read_f32(rdram, closure_at(v));
    switch (read_u8(rdram, phase_at)) {
        case closing:
            // The speed is not cleared here, so the caller goes on adding it; wobbling and holding
            // work only because they write the closure afresh every frame.
            if (closure >= first) {
                write_f32(rdram, closure_at(v), first);
                write_u8(rdram, phase_at, wobbling);
                write_u8(rdram, iris_state::wobble_frames + v, wobble_ticks);
                write_u8(rdram, iris_state::wobble_angle + v, 0);
            }
            break;
        case wobbling:
            if (read_u8(rdram, iris_state::wobble_frames + v) == 0) {
                write_f32(rdram, closure_at(v), first);
                write_u8(rdram, phase_at, holding);
            } else {
                swing(rdram, ctx, v, first, ticks, 20);
            }
            break;
        case holding: write_f32(rdram, closure_at(v), first); break;
        case closing_further:
            // Takes effect from the next update, as this frame's movement is already done.
            write_f32(rdram, speed_at(v), data(rdram, iris_data::death_speed_second));
            if (closure >= second) {
                write_f32(rdram, closure_at(v), second);
                write_u8(rdram, phase_at, held_further);
                // The countdown starts when the second stop is reached. With the speed at 0 the
                // closure then rests there, since the held phase writes nothing.
                store(rdram, state, player_state::death_countdown, 30);
                write_f32(rdram, speed_at(v), 0.0f);
            }
            break;
        case closing_fully:
            write_f32(rdram, speed_at(v), data(rdram, iris_data::death_speed_full));
            if (closure >= 1.0f) {
                write_f32(rdram, closure_at(v), 1.0f);
                write_u8(rdram, phase_at, black);
            }
            break;
        // Other phases keep the closure that the caller has just advanced.
        default: break;
    }
}

// Where the iris-in looks: 40 units up the character's scale from joint
// 12 of a player (joint 0 of others), or its position before it has joints.
void focus_point(uint8_t* rdram, recomp_context* ctx, vaddr character, float out[3]) {
    namespace cr = character_record;
    const vaddr joints = load(rdram, character, cr::joints);
    if (joints == 0) {
        for (uint32_t i = 0; i < 3; i++) out[i] = load(rdram, character, cr::pos[i]);
        return;
    }
    // Matrices are 64 bytes each, so joint 12 lies 768 bytes into the array.
    const vaddr matrix = joints + (load(rdram, character, cr::class_word) == 1 ? 12 * 64 : 0);
    StackFrame frame(rdram, ctx, 0x28);
    // The transform writes its results through game addresses, so they go to the game's stack
    // first and are then copied to out.
    const vaddr result = frame.at(0x18);
    fn::mtx_xform_point(rdram, ctx, ptr(matrix), 0.0f, 40.0f * load(rdram, character, cr::scale_y), 0.0f, into(result),
                        into(result + 4), into(result + 8));
    for (uint32_t i = 0; i < 3; i++) out[i] = read_f32(rdram, result + 4 * i);
}

// One axis of the eased centre: never more than limit behind the target,
// closing the rest by k.
float ease(float old, float target, float limit, float k) {
    // With old 0, target 100, limit 15 and k 0.5, old is first pulled up to 85 and the result is
    // 92.5. A k of 1 lands on the target whatever the distance.
    float d = target - old;
    if (std::fabs(d) > limit) {
        d = d > 0.0f ? limit : -limit;
        old = target - d;
    }
    return old + d * k;
}

void iris_in_step(uint8_t* rdram, recomp_context* ctx, uint32_t v, int32_t ticks) {
    float focus[3];
    focus_point(rdram, ctx, character_of_slot(v), focus);
    // The old centre must be read first: iris_set_center overwrites it with the target, which is
    // read back and replaced by the eased position.
    const float ox = read_f32(rdram, centre_at(v)), oy = read_f32(rdram, centre_at(v) + 4);
    fn::iris_set_center(rdram, ctx, 0, focus[0], focus[1], focus[2], v);
    const float tx = read_f32(rdram, centre_at(v)), ty = read_f32(rdram, centre_at(v) + 4);
    // Right after a room change the centre jumps straight to the character instead of gliding from
    // its old place.
    const float k = read_u8(rdram, room_change_flag) != 0 ? 1.0f : data(rdram, iris_data::easing);
    set_centre(rdram, v, ease(ox, tx, 15.0f, k), ease(oy, ty, 11.25f, k));

    const vaddr state_at = iris_state::in_state + v;
    const float small = data(rdram, iris_data::small_circle);
    const float closure = read_f32(rdram, closure_at(v));
    switch (read_u8(rdram, state_at)) {
        case opening:
            // The closure is falling here, so the stop is passed from above. Clearing the speed
            // keeps the circle still through the wobble and the hold, which, unlike the death
            // phases, don't rely on rewriting it.
            if (closure <= small) {
                write_u8(rdram, iris_state::wobble_frames + v, wobble_ticks);
                write_f32(rdram, closure_at(v), small);
                write_f32(rdram, speed_at(v), 0.0f);
                write_u8(rdram, state_at, wobble);
            }
            break;
        case wobble:
            if (read_u8(rdram, iris_state::wobble_frames + v) == 0) {
                write_f32(rdram, closure_at(v), small);
                write_u8(rdram, state_at, hold);
                write_u16(rdram, iris_state::hold_timer + 2 * v, 60);
            } else {
                swing(rdram, ctx, v, small, ticks, -20);
            }
            break;
        case hold: {
            const int32_t left = read_u16(rdram, iris_state::hold_timer + 2 * v);
            // The hold lasts 60 ticks; a frame with as many ticks as are left, or more, ends it,
            // so the unsigned timer can't go below 0.
            if (ticks < left) {
                write_u16(rdram, iris_state::hold_timer + 2 * v, static_cast<uint16_t>(left - ticks));
            } else {
                write_u8(rdram, state_at, opening_fully);
                write_f32(rdram, speed_at(v), data(rdram, iris_data::in_speed_final));
            }
            break;
        }
        // This is the opening_fully state. Once in_state is none the view falls to free_step,
        // which clears the speed still left from the opening.
        default:
            if (closure <= 0.0f) {
                write_u8(rdram, state_at, none);
                write_f32(rdram, closure_at(v), 0.0f);
            }
            break;
    }
}

void free_step(uint8_t* rdram, uint32_t v, float ticks) {
    float speed = read_f32(rdram, speed_at(v));
    // A resting view is left untouched, which keeps a closure preset by iris_scope_set in place.
    if (speed == 0.0f) return;
    float closure = read_f32(rdram, closure_at(v));
    // The ends are tested before the move, so the closure can overshoot for one update: 0.95 at
    // speed 0.1 becomes 1.05, and the next update sets 1.0 and stops.
    if (speed > 0.0f && closure >= 1.0f) {
        closure = 1.0f;
        speed = 0.0f;
    } else if (speed < 0.0f && closure <= 0.0f) {
        closure = 0.0f;
        speed = 0.0f;
    }
    write_f32(rdram, speed_at(v), speed);
    write_f32(rdram, closure_at(v), closure + speed * ticks);
}

void advance_closure(uint8_t* rdram, uint32_t v, float ticks) {
    write_f32(rdram, closure_at(v), read_f32(rdram, closure_at(v)) + read_f32(rdram, speed_at(v)) * ticks);
}

} // namespace

RECOMP_FUNC void iris_set_center(uint8_t* rdram, recomp_context* ctx) {
    // Mode 0 takes a point in the world and projects it into view v; other modes take x and y as
    // screen coordinates and ignore z.
    const uint32_t mode = U32(ctx->r4);
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6), z = bits_float(ctx->r7);
    const uint32_t v = arg_word(rdram, ctx, 4);
    const vaddr p = read_u32(rdram, viewports) + vr::size * v;
    const float half_w = read_f32(rdram, p + vr::half_width), half_h = read_f32(rdram, p + vr::half_height);
    float sx = x, sy = y;
    if (mode == 0) {
        StackFrame frame(rdram, ctx, 0x30);
        const vaddr out = frame.at(0x20);
        fn::mtx_xform_point_w(rdram, ctx, ptr(view_proj_matrices + 64 * v), x, y, z, into(out), into(out + 4),
                              into(out + 8), into(out + 12));
        float w = read_f32(rdram, out + 12);
        // Keeps the two divisions below from dividing by zero.
        if (w == 0.0f) w = 1.0f;
        // Maps the range -1 to 1 onto the view: with a half width of 160 and left at 0, 0.5
        // becomes 240. For y the sign is turned, since screen rows count downwards.
        sx = half_w * read_f32(rdram, out) / w + half_w + read_f32(rdram, p + vr::left);
        sy = half_h - half_h * read_f32(rdram, out + 4) / w + read_f32(rdram, p + vr::top);
    }
    // Both axes share one upper limit. The lower limit used for y depends on x: if x was cut to
    // the maximum, a different minimum applies.
    const float most = data(rdram, iris_data::centre_max);
    float least;
    if (sx > most) {
        sx = most;
        least = data(rdram, iris_data::centre_min_after_x_clamp);
    } else {
        least = data(rdram, iris_data::centre_min);
        if (sx < least) sx = least;
    }
    if (sy > most) sy = most;
    else if (sy < least) sy = least;
    // Stored less half the view's size, so a point in the middle of a view with left and top 0
    // gives 0, 0.
    set_centre(rdram, v, sx - half_w, sy - half_h);
}

RECOMP_FUNC void iris_wipe_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const uint32_t views = screen_fx_view_count(rdram);
    for (uint32_t v = 0; v < views; v++) {
        // Death wins over an iris-in under way, whose state then waits. Both advance the closure
        // before their step, while free_step does its own move last.
        if (read_u8(rdram, iris_state::death_flag + v) != 0) {
            advance_closure(rdram, v, static_cast<float>(ticks));
            // The stop tables are indexed by views less one: entry 0 for a single view, entry 3
            // for four.
            death_step(rdram, ctx, v, views - 1, ticks);
        } else if (read_u8(rdram, iris_state::in_state + v) != 0) {
            advance_closure(rdram, v, static_cast<float>(ticks));
            iris_in_step(rdram, ctx, v, ticks);
        } else {
            free_step(rdram, v, static_cast<float>(ticks));
        }
    }
}

RECOMP_FUNC void iris_is_clear(uint8_t* rdram, recomp_context* ctx) {
    // An exact comparison works because the steps that finish an opening write 0.0 itself, not a
    // value near it.
    ctx->r2 = read_f32(rdram, closure_at(U32(ctx->r4))) == 0.0f ? 1 : 0;
}

RECOMP_FUNC void iris_scope_set(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4), mode = U32(ctx->r5) & 0xFF;
    // Leaving the scope clears only the closure and the mode byte. Entering it also stops the
    // speed, or free_step would move the circle away from its fixed size.
    if (mode == 0) {
        write_f32(rdram, closure_at(v), 0.0f);
    } else {
        write_f32(rdram, speed_at(v), 0.0f);
        write_f32(rdram, closure_at(v), data(rdram, iris_data::scope_closure));
        set_centre(rdram, v, 0.0f, 0.0f);
    }
    write_u8(rdram, iris_state::scope + v, static_cast<uint8_t>(mode));
}

// Starts from a fully open circle. The player's death phase is not set here: the closure grows at
// this speed, but stops at the first stop only if the phase is closing.
RECOMP_FUNC void iris_death_start(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4);
    write_f32(rdram, speed_at(v), data(rdram, iris_data::death_speed_start));
    write_f32(rdram, closure_at(v), 0.0f);
    set_centre(rdram, v, 0.0f, 0.0f);
    write_u8(rdram, iris_state::death_flag + v, 1);
}

// Lowering the flag takes the view out of death_step; with the speed at 0 as well, the open circle
// stays open in free_step.
RECOMP_FUNC void iris_off(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4);
    write_f32(rdram, speed_at(v), 0.0f);
    write_f32(rdram, closure_at(v), 0.0f);
    set_centre(rdram, v, 0.0f, 0.0f);
    write_u8(rdram, iris_state::death_flag + v, 0);
}

RECOMP_FUNC void viewport_fx_reset(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4);
    // Multiplayer rooms get a plain fade and return early, so the iris fields keep what they held.
    if (read_u8(rdram, multiplayer_room) != 0) {
        // A fade-in from black written straight into the channel: no repeat
        // test.
        for (uint32_t i = 0; i < 3; i++) write_u8(rdram, fade_state::colour + 3 * v + i, 0);
        write_u32(rdram, fade_state::duration + 4 * v, 25);
        write_u32(rdram, fade_state::timer + 4 * v, 0);
        write_u8(rdram, fade_state::kind + v, 0);
        write_u8(rdram, fade_state::override + v, 0);
        return;
    }
    // The view starts black and the iris-in takes over at the next update. The centre of 0, 0 is
    // only a start value, which iris_in_step moves towards the character.
    write_u8(rdram, iris_state::in_state + v, opening);
    write_f32(rdram, closure_at(v), 1.0f);
    set_centre(rdram, v, 0.0f, 0.0f);
    write_f32(rdram, speed_at(v), data(rdram, iris_data::in_speed_start));
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(iris_set_center, 0x1517F814, 0x1E0),
    GAME_FUNC(iris_wipe_update, 0x151814FC, 0x7CC),
    GAME_FUNC(iris_is_clear, 0x15181CC8, 0x38),
    GAME_FUNC(iris_scope_set, 0x15181D00, 0x70),
    GAME_FUNC(iris_death_start, 0x15181D70, 0x58),
    GAME_FUNC(iris_off, 0x15181DC8, 0x50),
    GAME_FUNC(viewport_fx_reset, 0x15181E18, 0xC8),
};
} // namespace

extern const FunctionTable iris_functions = functions;

} // namespace game
