// The small routines of the player's control: scripted buttons expiring,
// pending flags, the floor's sink target, releasing a link, the short
// timers, the lean, the riding bob, the still pose and the logarithm.
#include "../characters/motion_calls.h"
#include "game/characters/character_frame.h"
#include "game/characters/motion.h"
#include "game/frame.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/idle_actions.h"
#include "game/gfx/leaf_maths.h"
#include "game/char_behaviours/launched_items.h"
#include "game/char_behaviours/state_handlers.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;
namespace cf = character_frame;
using namespace control_data;

namespace {

// Bits of alert_flags. Each stays set until char_pending_flags_apply has acted on it.
inline constexpr uint32_t pending_stagger = 0x10, pending_release = 0x2;
inline constexpr uint16_t anim_stagger = 214;

// A byte timer counted down by the frame's steps, stopping at 0.
template <typename T>
void count_down(uint8_t* rdram, vaddr record, RecordField<T> f, int32_t by, bool stops = true) {
    // With v at 5 and by at 8, stops stores 0. Without it the raw -5 is stored, and in a signed
    // field the test below then leaves it alone.
    const int32_t v = load(rdram, record, f);
    if (v <= 0) return;
    store(rdram, record, f, stops && by >= v ? 0 : v - by);
}

} // namespace

// Expiry is tested before the subtraction, so buttons outlast their count by one call: a held time
// of 8 at 4 ticks a call goes 8, 4, 0, and the third call clears them.
void player_timer_store(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = load(rdram, U32(ctx->r4), cr::player_state);
    const int32_t ticks8 = read_u8(rdram, cf::frame_ticks8);
    // Published before the expiry below, so the call that clears pressed_buttons still hands them
    // on once.
    write_u32(rdram, pad_pressed, load(rdram, p, ps::pressed_buttons));
    if (load(rdram, p, ps::buttons_held_time) < 1) store(rdram, p, ps::buttons, 0);
    else store(rdram, p, ps::buttons_held_time, load(rdram, p, ps::buttons_held_time) - ticks8);
    if (load(rdram, p, ps::pressed_held_time) < 1) store(rdram, p, ps::pressed_buttons, 0);
    else store(rdram, p, ps::pressed_held_time, load(rdram, p, ps::pressed_held_time) - ticks8);
}

void char_pending_flags_apply(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    uint32_t pending = load(rdram, r, cr::alert_flags);
    if (pending & pending_stagger) {
        store(rdram, r, cr::landing_stance, 255);
        store(rdram, r, cr::landing_marker, 255);
        if (load(rdram, r, cr::class_word) == 1)
            motion::set_animation(rdram, ctx, r, anim_stagger, 1.15f, 3.0f);
        // Loaded again after set_animation, so a flag raised during that call is kept. The result
        // also feeds the release test.
        pending = load(rdram, r, cr::alert_flags) & ~pending_stagger;
        store(rdram, r, cr::alert_flags, pending);
    }
    if (pending & pending_release) {
        // With link 0 there is nothing to release, but the bit is cleared all the same. The flags
        // are reloaded afterwards so that changes made during the release survive.
        if (load(rdram, r, cr::link) != 0) fn::char_release_link(rdram, ctx, ptr(r));
        store(rdram, r, cr::alert_flags, load(rdram, r, cr::alert_flags) & ~pending_release);
    }
}

void char_sink_target_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    if (load(rdram, r, cr::floor_dist) > 10.0f) {
        store(rdram, r, cr::sink_target, 0);
        return;
    }
    // The low five bits of the floor word pick one of 32 rows of three signed bytes.
    const vaddr row = floor_sink_table + 3 * (load(rdram, r, cr::floor_word) & 0x1F);
    const int8_t target = read_s8(rdram, row), factor = read_s8(rdram, row + 1), limit = read_s8(rdram, row + 2);
    // A hover_mark already set wins over the floor's; 0 counts as unset.
    if (limit != 0 && load(rdram, r, cr::hover_mark) == 0) store(rdram, r, cr::hover_mark, limit);
    // A non-zero factor makes the result proportional to the gap between target and current speed,
    // so it turns negative once the speed is above the target. A zero factor stores the target
    // byte as it is.
    if (factor != 0)
        store(rdram, r, cr::sink_target,
              trunc_w_s(static_cast<float>(factor) * read_f32(rdram, sink_factor) *
                        (static_cast<float>(target) - load(rdram, r, cr::speed))));
    else
        store(rdram, r, cr::sink_target, target);
}

void char_release_link(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // A link holds a slot number plus 100: 103 means slot 3. A link of 0 gives -100, which skips
    // the holder and goes straight to the drop.
    const int16_t holder = static_cast<int16_t>(load(rdram, r, cr::link) - 100);
    if (holder >= 0) {
        const vaddr h = character_of_slot(static_cast<uint32_t>(holder));
        const uint8_t type = load(rdram, h, cr::type);
        if (load(rdram, h, cr::link_back) >= 100 && (type == 0xA8 || type == 0xA9)) {
            write_u32(rdram, cf::current_command_word, 3);
            fn::linked_char_move_cancel(rdram, ctx, 0);
        }
    }
    fn::char_drop_carried(rdram, ctx, 0);
}

void player_timers_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr p = load(rdram, r, cr::player_state);
    const int32_t ticks8 = read_u8(rdram, cf::frame_ticks8);
    // Values from 250 up are held, so the 255 written by char_pending_flags_apply does not run out
    // here.
    if (const uint8_t lock = load(rdram, r, cr::landing_marker); lock >= 1 && lock <= 249)
        count_down(rdram, r, cr::landing_marker, ticks8);
    count_down(rdram, r, cr::landing_recovery, ticks8);
    // Counts calls and not ticks, as do catch_timer and landing_mark.
    count_down(rdram, r, cr::brake_scale, 1);
    // 255 is a lock without a time limit, here and in hit_immunity.
    if (load(rdram, r, cr::jump_lock) != 255) count_down(rdram, r, cr::jump_lock, ticks8);
    if (load(rdram, r, cr::hit_immunity) != 255) count_down(rdram, r, cr::hit_immunity, ticks8);
    count_down(rdram, p, ps::anim_timer_a, ticks8, false);
    count_down(rdram, p, ps::anim_timer_b, ticks8, false);
    count_down(rdram, p, ps::bump_cooldown, ticks8, false);
    count_down(rdram, r, cr::catch_timer, 1);
    count_down(rdram, r, cr::move_blend, ticks8, false);
    count_down(rdram, p, ps::pole_countdown, ticks8, false);
    count_down(rdram, p, ps::landing_mark, 1);
    // Strafing sets the latch to 2, so it passes through 1 and reaches 0 on the second tick
    // without strafing.
    store(rdram, p, ps::strafe_latch, load(rdram, p, ps::strafe_latch) >> 1);
    const int32_t ticks = read_s32(rdram, cf::frame_ticks);
    count_down(rdram, p, ps::fire_cooldown, ticks);
    count_down(rdram, p, ps::countdown_1a0, ticks);
}

void char_lean_towards(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const int8_t target = static_cast<int8_t>(ctx->r5);
    const int8_t lean = load(rdram, r, cr::lean);
    // The byte difference wraps, so values below 0x80 mean the lean is above the target and has to
    // come down.
    const uint8_t d = static_cast<uint8_t>(lean - target);
    if (d == 0) return;
    const int32_t step = static_cast<uint8_t>(ctx->r6) == 16 ? 6 : 3;
    const int8_t next = static_cast<int8_t>(d < 0x80 ? lean - step : lean + step);
    // A changed sign bit means the step jumped past the target. From 10 towards 8, d is 2, next is
    // 7 and the new difference is 0xFF, so 8 is stored and the lean does not oscillate.
    const bool crossed = ((static_cast<uint8_t>(next - target) ^ d) & 0x80) != 0;
    store(rdram, r, cr::lean, crossed ? target : next);
}

void char_ride_bob(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const float h = load(rdram, r, cr::floor_dist);
    // Rewritten on each call, so height lost while riding does not add up as a fall.
    store(rdram, r, cr::fall_start_y, load(rdram, r, cr::pos[1]));
    float low = load(rdram, r, cr::floor_y) + 20.0f;
    float drop = h > 30.0f ? 80.0f : 18.0f;
    if (load(rdram, r, cr::motion_state) == 0) {
        // One chance in 64 per call of a small hop; the random number is drawn only when close to
        // the floor.
        if (h < 20.0f && (fn::rand_u32(rdram, ctx) & 0x3F) == 0) store(rdram, r, cr::speed_y, 25.0f);
    } else {
        drop = 80.0f;
        // With the floor at 100, low is 90 here but 120 in state 0.
        low -= 30.0f;
        if (h < 5.0f && load(rdram, r, cr::speed_y) < 0.0f) {
            store(rdram, r, cr::motion_state, 0);
            store(rdram, r, cr::speed_y, 45.0f);
        }
    }
    fn::char_clamp_motion(rdram, ctx, into(r), low, 3.8f, low, -3.5f, 80.0f, -drop);
    store(rdram, r, cr::turn_enable, 1);
}

void player_still_pose(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = read_u32(rdram, character_data::current_character);
    if (const vaddr p = load(rdram, r, cr::player_state); p != 0 && load(rdram, p, ps::reaction_mark) != 1) {
        store(rdram, p, ps::reaction_absorb, 0);
        fn::func_1507F640(rdram, ctx);
    }
    ctx->r2 = 999;
}

void player_sneak_anim_id(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = read_u32(rdram, current_room);
    ctx->r2 = room == 0x1B || room == 0x1E ? 395 : 27;
}

void logf(uint8_t* rdram, recomp_context* ctx) {
    float x = ctx->f12.fl;
    // Written as a negated test so that NaN also returns 0, along with zero and negative input.
    if (!(x > 0.0f)) {
        ctx->f0.fl = 0.0f;
        return;
    }
    float s = 0.0f;
    while (x >= 2.0f) {
        x *= 0.5f;
        s += read_f32(rdram, logf_halving);
    }
    while (x < 1.0f) {
        x *= 2.0f;
        s -= read_f32(rdram, logf_doubling);
    }
    // x is now in [1, 2), so z is below 1/3 and the series 2(z + z^3/3 + z^5/5 ...) shrinks at
    // least ninefold per term. For 10, three halvings leave 1.25 and z = 0.111.
    const float z = (x - 1.0f) / (x + 1.0f);
    float t = 2.0f * z;
    float k = 1.0f;
    // Starting one below s forces a first pass; the loop ends when a term is too small to change
    // s.
    for (float previous = s - 1.0f; s != previous;) {
        previous = s;
        s += t / k;
        t *= z * z;
        k += 2.0f;
    }
    ctx->f0.fl = s;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(logf, 0x1504A620, 0),
    GAME_FUNC(char_sink_target_update, 0x1504BA38, 0),
    GAME_FUNC(char_release_link, 0x1504BAF0, 0),
    GAME_FUNC(char_pending_flags_apply, 0x1504BB88, 0),
    GAME_FUNC(player_timers_tick, 0x1504BC38, 0),
    GAME_FUNC(char_lean_towards, 0x1504C9E4, 0),
    GAME_FUNC(player_still_pose, 0x1504C078, 0),
    GAME_FUNC(player_sneak_anim_id, 0x1504C0B8, 0),
    GAME_FUNC(player_timer_store, 0x1504C854, 0),
    GAME_FUNC(char_ride_bob, 0x1504CA60, 0),
};
} // namespace
// A namespace-scope const is private to its file by default; extern makes the table linkable from
// elsewhere.
extern const FunctionTable control_service_functions{functions};

} // namespace game
