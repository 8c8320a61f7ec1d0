// The once-a-frame animation advance of the characters and model instances,
// and the players' size values kept in their PlayerState blocks.
#include <algorithm>

#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/modes/scene_player.h"

namespace game {

namespace as = anim_state;
namespace cr = character_record;
namespace cf = character_frame;
using namespace character_data;

namespace {

// State flags of the character that hold an animation on its last frame.
inline constexpr uint32_t hold_last = 0x2;
// With this flag the last frame is held for one advance, and the next advance goes back to the
// loop frame.
inline constexpr uint32_t hold_then_restart = 0x4;
inline constexpr uint32_t hold_and_freeze = 0x8;
// Animation flags.
inline constexpr uint8_t held_restarted = 0x2;
inline constexpr uint8_t wrapped = 0x4;
inline constexpr uint32_t not_animated = 0x200;  // CharacterRecord +0x25C
inline constexpr uint8_t restricted_sub_kind = 4;

// Runs the character's animation events up to time t; the time an event
// asked to jump to, or 0.
float run_events(uint8_t* rdram, recomp_context* ctx, float t) {
    fn::char_anim_events_run(rdram, ctx, into(read_u32(rdram, current_character)), t, 0u);
    return ctx->f0.fl;
}

// Clearing the rate is what keeps the animation still: later advances add nothing to the frame
// until a new start stores a rate.
void freeze(uint8_t* rdram, vaddr a, vaddr chr) {
    store(rdram, chr, cr::action_timer, 0);
    store(rdram, chr, cr::anim_events, 0u);
    store(rdram, a, as::rate, 0.0f);
}

} // namespace

// Moves one animation block on by one step. The block may belong to a character (chr) or to a
// model instance (chr 0), which has no events, flags or turning. The order matters: events first,
// then the end routine, then the choice of frame, because each of them can change the time the
// next one works with.
RECOMP_FUNC void char_animation_advance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4);
    const float speed = bits_float(ctx->r5);
    const vaddr chr = U32(ctx->r6);
    const uint32_t permission = U32(ctx->r7);
    // A zero key means nothing is playing, so not even the blend weight moves.
    if (load(rdram, a, as::data_key) == 0) return;

    const uint8_t scene = read_u8(rdram, cf::scene_running);
    const float frame_time = read_f32(rdram, cf::frame_time);
    // A model instance moves by its speed alone. A character outside a scene uses the frame time,
    // capped at 2, times its speed; in a scene it uses the whole frame time and ignores the speed.
    // With frame time 3 and speed 1.5 that gives 2 * 1.5 = 3.0 outside and 3.0 inside.
    float step = chr == 0 ? speed : scene == 0 ? std::min(frame_time, 2.0f) * speed : frame_time;
    if (read_u8(rdram, cf::time_divisor) != 0) step = 0.0f;

    const float rate = load(rdram, a, as::rate);
    float count = load(rdram, a, as::frame_count);
    // The forward step is limited to one whole length of the animation, so the wrap below has to
    // subtract the count only once.
    float t = load(rdram, a, as::frame) + std::min(rate * step, count);

    uint32_t hold = load(rdram, a, as::anim) & as::hold;
    uint32_t state = 0;
    if (chr != 0) {
        store(rdram, chr, cr::anim_flags, load(rdram, chr, cr::anim_flags) & ~wrapped);
        // The slot and character globals have to be set before run_events, which takes its
        // character from current_character.
        write_u8(rdram, current_slot, static_cast<uint8_t>(slot_of_character(chr)));
        state = load(rdram, chr, cr::state_flags);
        hold |= state & 0xE;
        write_u32(rdram, current_character, chr);
        // In a scene the permission argument picks a byte that can switch the events off for this
        // call.
        if (!(scene == 1 && read_u8(rdram, cf::scene_event_permission + permission) == 0)) {
            const float jump = run_events(rdram, ctx, t);
            if (jump != 0.0f) t = jump;
        }
    }

    bool restart = false;
    float loop = load(rdram, a, as::loop_frame);
    float frame;
    if (rate >= 0.0f) {
        // Read again rather than kept from above, since the events have run in between.
        const float stored = load(rdram, a, as::frame);
        const vaddr end = load(rdram, a, as::end_routine);
        // True only on the advance that reaches the last frame. With 20 frames, going from 18.5 to
        // 19.2 calls the routine; the next advance starts at 19.2 and does not call it again.
        if (t >= count - 1.0f && stored < count - 1.0f && end != 0) {
            // Done before the end routine, so that the rate of an animation started by the routine
            // is not the one cleared here.
            if (chr != 0 && (state & hold_and_freeze)) freeze(rdram, a, chr);
            if (scene == 0) {
                const uint32_t key = load(rdram, a, as::data_key);
                call_address(rdram, ctx, end);
                if (load(rdram, a, as::data_key) != key) {
                    // The end routine started another animation: go on with it.
                    t = load(rdram, a, as::frame);
                    count = load(rdram, a, as::frame_count);
                    loop = load(rdram, a, as::loop_frame);
                    restart = true;
                }
            }
        }
        const uint8_t turn = chr != 0 ? load(rdram, chr, cr::loop_turn_step) : 0;
        // A turning animation goes back to its loop frame one frame early and skips the hold and
        // wrap cases. The step is the high byte of the 16-bit heading, which wraps: 0xE000 with
        // step 0x40 becomes 0x2000.
        if (turn != 0 && t >= count - 1.0f) {
            const uint16_t heading = static_cast<uint16_t>(load(rdram, chr, cr::heading) + (turn << 8));
            store(rdram, chr, cr::heading, heading);
            store(rdram, chr, cr::yaw, heading);
            store(rdram, chr, cr::heading_target, heading);
            frame = loop;
            if (state & hold_then_restart) store(rdram, chr, cr::move_timer, 0);
        } else if (hold == 0 && t >= count) {
            // The overshoot is kept so that the speed stays even: t 23 with count 20 and loop
            // frame 4 gives frame 7.
            frame = (t - count) + loop;
            restart = true;
            if (chr != 0) store(rdram, chr, cr::anim_flags, load(rdram, chr, cr::anim_flags) | wrapped);
        } else if (hold != 0 && t >= count - 1.0f) {
            if ((state & (hold_last | hold_and_freeze)) || (load(rdram, a, as::anim) & as::hold)) {
                frame = count - 1.0f;
            } else if (stored < count - 1.0f) {
                // First arrival on the last frame. The stored frame then equals count - 1, which
                // sends the next advance to the restart below.
                frame = count - 1.0f;
                store(rdram, chr, cr::move_timer, 0);
            } else {
                // Held for one advance on the last frame: start again.
                frame = loop;
                store(rdram, chr, cr::anim_event_next, 0);
                store(rdram, chr, cr::anim_flags, load(rdram, chr, cr::anim_flags) | held_restarted);
            }
            if (chr != 0 && (state & hold_and_freeze)) freeze(rdram, a, chr);
            // A frame count of 0 would otherwise give frame -1.
            if (frame < 0.0f) frame = 0.0f;
        } else {
            frame = t;
        }
    } else {
        // Backward play wraps at the loop frame: t -1 with loop 0 and count 20 gives 19. This path
        // neither sets the wrapped flag nor runs the events again.
        frame = t < loop ? t - loop + count : t;
    }
    store(rdram, a, as::frame, frame);

    const int16_t weight = load(rdram, a, as::blend_weight);
    if (weight > 0) {
        const int32_t ticks = read_s32(rdram, cf::frame_ticks);
        // The blend runs on frame ticks, not on step, so it goes on even when the time divisor has
        // stopped the animation. The weight may end below zero, which counts as finished.
        store(rdram, a, as::blend_weight, weight - load(rdram, a, as::blend_step) * ticks);
    }
    if (chr != 0) {
        // After a wrap or a change of animation, the events up to the new frame still have to run.
        // A jump they ask for is ignored here.
        if (restart) run_events(rdram, ctx, frame);
        store(rdram, chr, cr::anim_frame, frame);
    }
}

// The argument does two jobs: nonzero limits the pass to one sub kind, and it is also handed on as
// the index of the scene's event permission.
RECOMP_FUNC void chars_animate_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t restrict_pass = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    for (uint32_t slot = 0; slot < searched_slots; slot++) {
        const vaddr r = character_of_slot(slot);
        if (load(rdram, r, cr::class_word) == 0) continue;
        if (load(rdram, r, cr::alert_flags) & not_animated) continue;
        if (restrict_pass != 0 && load(rdram, r, cr::sub_kind) != restricted_sub_kind) continue;
        // While the cast is locked without free play, only characters of the scene are animated.
        if (read_u8(rdram, cf::scene_cast_lock) != 0 && read_u8(rdram, cf::scene_free_play) == 0 &&
            U32(fn::scene_has_character(rdram, ctx, ptr(r))) == 0) {
            continue;
        }
        const vaddr a = load(rdram, r, cr::anim_state);
        if (a == 0 || load(rdram, r, cr::active) == 0) continue;
        fn::char_animation_advance(rdram, ctx, into(a), load(rdram, r, cr::anim_speed), into(r), restrict_pass);
    }
}

RECOMP_FUNC void players_size_update(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const int32_t players = read_s8(rdram, player_count);
    // Bounded by the slot array as well as by the player count; a negative count does nothing.
    for (int32_t slot = 0; slot < players && slot < static_cast<int32_t>(slot_count); slot++) {
        const vaddr r = character_of_slot(static_cast<uint32_t>(slot));
        const vaddr ps = load(rdram, r, cr::player_state);
        if (ps == 0) continue;
        fn::func_1507C3E0(rdram, ctx, ptr(r), into(ps + player_state::aim_height), into(ps + player_state::size_radius),
                          into(ps + player_state::size_radius_b));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_animation_advance, 0x1507BDB0, 0),
    GAME_FUNC(chars_animate_all, 0x1507C22C, 0),
    GAME_FUNC(players_size_update, 0x1507C370, 0),
};
} // namespace

// A const object is local to its file by default in C++, so extern is needed for other files to
// link to it.
extern const FunctionTable animation_advance_functions = functions;

} // namespace game
