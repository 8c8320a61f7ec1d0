/*
 * Per-frame routines for objects that move or fade by themselves, plus one contact routine. Each
 * takes its object's address from r4 and keeps its progress in the object's update_state words,
 * whose meaning changes from routine to routine. The tipping panel instead keeps a heap block's
 * address there. Motion is mostly scaled by frame time or elapsed ticks. contact_arm_command sets
 * the word that sinking_raft_update reads as its command, so the two work as a pair on one object.
 */
#include "game/setpieces/movers.h"

#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/setpieces/handler_fields.h"
#include "game/behaviours/common/angles.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"

namespace game {

using setpieces::Object;
namespace md = mover_data;

namespace {

constexpr uint32_t roll = dbobj::angles + 8;
constexpr float bob_phase_to_radians = 0.0054931640625f;

float sin_of(uint8_t* rdram, recomp_context* ctx, float radians) {
    return fn::sinf(rdram, ctx, radians);
}
float cos_of(uint8_t* rdram, recomp_context* ctx, float radians) {
    return fn::cosf(rdram, ctx, radians);
}

} // namespace

RECOMP_FUNC void dbobj_handler_none(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void dbobj_sway_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    float a = o.f32(dbobj::update_state), b = o.f32(dbobj::update_state_b);
    // Both tilts are taken from the phases before these advance, so they stay between -16 and 16.
    o.f32(dbobj::angles, 16.0f * sin_of(rdram, ctx, a));
    const float z = 16.0f * sin_of(rdram, ctx, b);
    o.f32(roll, z);
    const float t = read_f32(rdram, setpiece_at::frame_time);
    // Wrapping keeps the phases bounded however long the object lives.
    a = fn::wrap_angle_360(rdram, ctx, a + read_f32(rdram, md::sway_rate_a) * t);
    b = fn::wrap_angle_360(rdram, ctx, b + read_f32(rdram, md::sway_rate_b) * t);
    o.f32(dbobj::update_state, a);
    o.f32(dbobj::update_state_b, b);
    // z comes from the old phase b and b is the new one, so both are 0 mainly when that phase has
    // stayed at 0. A fixed tilt then replaces the sine results.
    if (z == 0.0f && b == 0.0f) {
        o.f32(dbobj::angles, 7.5f);
        o.f32(roll, 8.0f);
    }
}

// State 0 holds the panel upright, 2 tips it, 3 holds it down with a tremble, and other values
// turn it back. State 2 has to be set from outside, since this routine only moves on from it.
RECOMP_FUNC void tipping_panel_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // The block's address doubles as the first-call mark, so the block is made once per object.
    if (o.u32(dbobj::update_state_a) == 0) {
        const vaddr block = heap::alloc(rdram, ctx, {.size = md::panel::size, .owner = heap::Owner::level});
        write_f32(rdram, block + md::panel::phase, 0.0f);
        write_f32(rdram, block + md::panel::speed, 0.0f);
        write_f32(rdram, block + md::panel::acceleration, 0.0f);
        write_f32(rdram, block + md::panel::jerk, read_f32(rdram, md::panel_jerk));
        o.u32(dbobj::update_state_a, block);
    }
    const vaddr p = o.u32(dbobj::update_state_a);
    const int32_t ticks = setpieces::frame_ticks(rdram);
    uint32_t s = o.state();
    float z = o.f32(roll);
    switch (s) {
    case 0: z = 0.0f; break;
    case 2: {
        // Per call, not per tick; a tip from upright starts from rest.
        if (z == 0.0f) {
            write_f32(rdram, p + md::panel::speed, 0.0f);
            write_f32(rdram, p + md::panel::acceleration, 0.0f);
        }
        // The jerk feeds the acceleration, which feeds the speed. From rest with jerk j, three
        // calls give speeds j, 3j, 6j and rolls j, 4j, 10j.
        const float acc = read_f32(rdram, p + md::panel::acceleration) + read_f32(rdram, p + md::panel::jerk);
        const float speed = read_f32(rdram, p + md::panel::speed) + acc;
        write_f32(rdram, p + md::panel::acceleration, acc);
        write_f32(rdram, p + md::panel::speed, speed);
        z += speed;
        if (z >= 90.0f) {
            z = 90.0f;
            s = 3;
        }
        break;
    }
    case 3: {
        const float phase = read_f32(rdram, p + md::panel::phase);
        // The roll stays between 89.5 and 90.5.
        z = 90.0f + cos_of(rdram, ctx, phase * read_f32(rdram, md::tremble_factor)) * 0.5f;
        write_f32(rdram, p + md::panel::phase, phase + 3.0f * static_cast<float>(ticks));
        break;
    }
    default:
        // The last step lands on exactly 0, which the rest test in state 2 depends on.
        if (static_cast<float>(ticks) < z) {
            z -= static_cast<float>(ticks);
        } else {
            z = 0.0f;
            s = 0;
        }
    }
    o.f32(roll, z);
    o.state(s);
}

// update_state counts down the wait, then update_state_b counts down the fade; update_state_a
// marks the set-up as done. Params 0x00020003 give a wait of 120 ticks and a fade of 180.
RECOMP_FUNC void timed_fade_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.u32(dbobj::update_state_a) == 0) {
        o.u32(dbobj::update_state_a, 1);
        o.u32(dbobj::update_state, (o.params() >> 16) * 60);
    }
    const int32_t length = static_cast<int32_t>(o.params() & 0xFFFF) * 60;
    const int32_t ticks = setpieces::frame_ticks(rdram);
    const int32_t wait = o.s32(dbobj::update_state);
    if (wait != 0) {
        if (ticks < wait) {
            o.u32(dbobj::update_state, U32(wait - ticks));
        } else {
            o.u32(dbobj::update_state, 0);
            o.u32(dbobj::update_state_b, U32(length));
        }
        return;
    }
    const int32_t fade = o.s32(dbobj::update_state_b);
    // A fade of length 0 starts at 0 and ends at once; but with no wait the
    // count is whatever the object held (the level set-up's floor probe
    // writes this word), and the length then divides by 0: the game stops at
    // the division's break, as the console's code does.
    if (ticks < fade) {
        o.u32(dbobj::update_state_b, U32(fade - ticks));
        if (length == 0) do_break(fn::timed_fade_update.address);
        // Opacity follows the ticks left: 178 of 180 gives 178 * 255 / 180 = 252.
        o.u8(dbobj::opacity, U32(low32(int64_t{fade - ticks} * 255) / length));
    } else {
        o.u8(dbobj::no_collision, 1);
    }
}

RECOMP_FUNC void contact_arm_command(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // Only 0 becomes 1, so later contacts can't pull a raft that is already sinking back to
    // waiting.
    if (o.u32(dbobj::update_state) == 0) o.u32(dbobj::update_state, 1);
}

RECOMP_FUNC void sinking_raft_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // Height with the previous call's bob, taken before either part changes; the last statement
    // needs it to work out the movement.
    const int32_t h0 = setpieces::trunc(static_cast<float>(o.s16(dbobj::pos + 2)) + o.f32(dbobj::height_offset));
    // A random phase on room entry starts each raft at its own point of the bob.
    if (read_u8(rdram, setpiece_at::room_entry_frame) != 0) {
        o.u32(dbobj::update_state_a, U32(fn::rand_u32(rdram, ctx)) & 0xFFFF);
    }
    const int32_t phase = o.s32(dbobj::update_state_a);
    const float offset = 25.0f * cos_of(rdram, ctx, static_cast<float>(phase) * bob_phase_to_radians);
    o.f32(dbobj::height_offset, offset);
    const int32_t ticks = setpieces::frame_ticks(rdram);
    o.u32(dbobj::update_state_a, U32(phase) + 10 * U32(ticks));
    const int32_t command = o.s32(dbobj::update_state);
    if (command == 1) {
        const int32_t armed = o.s32(dbobj::update_state_b) + ticks;
        o.u32(dbobj::update_state_b, U32(armed));
        // The wait must be exceeded, not just reached: with a parameter of 60 and 2 ticks a call,
        // sinking is ordered at 62.
        if (armed > o.s32(dbobj::routine_params)) o.u32(dbobj::update_state, 2);
    } else if (command == 2) {
        o.s16(dbobj::pos + 2, o.s16(dbobj::pos + 2) - ticks);
        if (o.s16(dbobj::pos + 2) < -10000) o.u8(dbobj::no_collision, 1);
    }
    // Bob and sinking are reported together as one whole-number change: from 110 to 112.9 gives 2.
    o.s16(dbobj::pos_change + 2,
          setpieces::trunc((static_cast<float>(o.s16(dbobj::pos + 2)) + offset) - static_cast<float>(h0)));
}

RECOMP_FUNC void dbobj_follow_linked(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // The low byte of the parameters selects the object to follow; if none is found, this one
    // stays where it is.
    const vaddr other = U32(fn::dbobj_find(rdram, ctx, o.params() & 0xFF));
    if (other == 0) return;
    for (uint32_t k = 0; k < 3; k++) o.s16(dbobj::pos + 2 * k, read_s16(rdram, other + dbobj::pos + 2 * k));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_handler_none, 0x1511C540, 8),
    GAME_FUNC(dbobj_sway_update, 0x1511C548, 240),
    GAME_FUNC(tipping_panel_update, 0x1511DBC4, 468),
    GAME_FUNC(timed_fade_update, 0x1511F3E8, 232),
    GAME_FUNC(contact_arm_command, 0x1511F768, 32),
    GAME_FUNC(sinking_raft_update, 0x1511F788, 420),
    GAME_FUNC(dbobj_follow_linked, 0x1511F92C, 84),
};
} // namespace

extern const FunctionTable mover_functions = functions;

} // namespace game
